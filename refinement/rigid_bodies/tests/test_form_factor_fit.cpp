// Tests of the fit of four Gaussians and a constant to a tabulated form factor: the table of
// O built from the library's X-ray coefficients against the one pinned by
// tools/rigid_bodies/form_factor_fit.py, the fitted curve against scipy's curve_fit on it,
// the gradient against central differences and the degenerate tables.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "library/scattering/scattering_tables.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/rigid_bodies/form_factor_fit.hpp"

namespace ks {
namespace {

// Checks the fit from three sides: the curve of a real table against pinned results, the gradient
// on a synthetic curve, and inputs at the edge of what the fit takes. Read_Pinned turns the data
// file into parallel vectors and Model_Value evaluates a set of coefficients, so the first test
// compares curves and not coefficients: quite different sets of Gaussians can give nearly the same
// curve. The tests share no state; those that need species slots ask New_Run for a record.
struct Pinned {
  std::vector<float> S, F, Scipy;
  double Scipy_Chi2 = 0.0;
};

Pinned Read_Pinned() {
  std::ifstream in(std::filesystem::path(ORVL_TEST_DATA) / "form_factor_fit.txt");
  Pinned p;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    float a = 0.0f, b = 0.0f;
    s >> key;
    if (key == "scipy_chi2") {
      s >> p.Scipy_Chi2;
      continue;
    }
    s >> a >> b;
    if (key == "table") {
      p.S.push_back(a);
      p.F.push_back(b);
    } else if (key == "scipy_fit") {
      // The s of the line is dropped, so the scipy_fit lines must follow the order of the table
      // lines for Scipy[i] to belong to S[i].
      p.Scipy.push_back(b);
    }
  }
  return p;
}

// Amplitudes sit at the even indices 0 to 6, each followed by its exponent, and the constant at 8.
// At s = 0 every exponential is 1, so the result is c[0] + c[2] + c[4] + c[6] + c[8], the sum the
// fit leaves in c[9].
float Model_Value(const std::array<float, N_FORM>& c, float s) {
  const float x = s * s;
  return c[0] * std::exp(-c[1] * x) + c[2] * std::exp(-c[3] * x) + c[4] * std::exp(-c[5] * x) +
         c[6] * std::exp(-c[7] * x) + c[8];
}

TEST(Form_Factor_Fit, TableOfTheLibraryFitsAsScipyFitsIt) {
  const Pinned p = Read_Pinned();
  ASSERT_EQ(p.S.size(), 40u);
  orvl::Set_Xray_Form_Table();
  const orvl::Xray_Coeff_Type* o = nullptr;
  for (const auto& e : orvl::Xray_Coeff_Table)
    if (e.Label == "o   ") o = &e;
  ASSERT_NE(o, nullptr);
  Form_Factor_Table_Type table;
  for (float s : p.S) {
    float f = o->c;
    for (std::size_t i = 0; i < 4; ++i) f += o->a[i] * std::exp(-o->b[i] * s * s);
    table.S.push_back(s);
    table.F.push_back(f);
  }
  // The input is checked before the fit, so that a later mismatch with scipy points to the fit and
  // not to the table.
  for (std::size_t i = 0; i < p.S.size(); ++i) ASSERT_NEAR(table.F[i], p.F[i], 2.0e-3f) << p.S[i];
  auto run = New_Run();
  ASSERT_TRUE(FIT_FF_COEFF(run->Structure_Factors, 3, table, 1));
  const auto& c = run->Structure_Factors.SPECIES_SLOTS(1).Coef(3);
  for (std::size_t i = 0; i < p.S.size(); ++i) EXPECT_NEAR(Model_Value(c, p.S[i]), p.Scipy[i], 0.01f) << p.S[i];
  EXPECT_FLOAT_EQ(c[9], c[0] + c[2] + c[4] + c[6] + c[8]);
  EXPECT_NEAR(c[9], table.F[0], 0.01f);
}

TEST(Form_Factor_Fit, GradientIsTheDerivativeOfChi2) {
  Form_Factor_Fit_Type fit;
  for (int i = 0; i < 12; ++i) {
    const float s = 0.1f * static_cast<float>(i);
    // The fit takes s squared as its abscissa: s from 0 to 1.1 gives X from 0 to 1.21.
    fit.X.push_back(s * s);
    fit.Y.push_back(4.0f * std::exp(-3.0f * s * s) + 1.5f * std::exp(-0.5f * s * s) + 0.2f);
  }
  const std::array<float, 10> c{3.0f, 2.5f, 2.0f, 0.8f, 0.5f, 7.0f, 0.3f, 12.0f, 0.1f, 0.0f};
  std::array<float, 10> g{};
  GRAD(fit, c, g);
  for (std::size_t k = 0; k < 9; ++k) {
    auto up = c, down = c;
    up[k] += 1.0e-3f;
    down[k] -= 1.0e-3f;
    float fu = 0.0f, fd = 0.0f;
    FF_FIT_CHI2(fit, up, fu);
    FF_FIT_CHI2(fit, down, fd);
    // The absolute term of the tolerance covers components near zero, where the difference of two
    // single-precision sums keeps few digits.
    EXPECT_NEAR(g[k], (fu - fd) / 2.0e-3f, 2.0e-3f * std::fabs(g[k]) + 2.0e-3f) << k;
  }
  // The constant's exponent never moves.
  EXPECT_EQ(g[9], 0.0f);
}

TEST(Form_Factor_Fit, DegenerateTables) {
  Form_Factor_Fit_Type empty;
  std::array<float, 10> c{1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  float chi2 = -1.0f;
  FF_FIT_CHI2(empty, c, chi2);
  EXPECT_EQ(chi2, 0.0f);
  std::array<float, 10> g{};
  GRAD(empty, c, g);
  for (float v : g) EXPECT_EQ(v, 0.0f);
  // No iterations: nothing moves.
  Form_Factor_Fit_Type four;
  four.X = {0.0f, 0.1f, 0.2f, 0.3f};
  four.Y = {3.0f, 2.0f, 1.5f, 1.2f};
  const auto before = c;
  STEEP(four, c, 0, 10);
  EXPECT_EQ(c, before);
  // Four points use four coefficients: two pairs, the rest stays.
  STEEP(four, c, 50, 10);
  for (std::size_t k = 4; k < 10; ++k) EXPECT_EQ(c[k], before[k]) << k;
  float fitted = 0.0f;
  FF_FIT_CHI2(four, c, fitted);
  EXPECT_LT(fitted, 1.0e-2f);
  // Tables the species slots cannot take.
  auto run = New_Run();
  EXPECT_FALSE(FIT_FF_COEFF(run->Structure_Factors, 1, Form_Factor_Table_Type{}, 1));
  Form_Factor_Table_Type long_table;
  // 61 points are refused, while the 40 of the first test are accepted.
  long_table.S.assign(61, 0.1f);
  long_table.F.assign(61, 1.0f);
  EXPECT_FALSE(FIT_FF_COEFF(run->Structure_Factors, 1, long_table, 1));
  // The table four.X is filled, so the one-point table is chosen; what is new in this call is slot
  // number 0, as slots count from 1.
  EXPECT_FALSE(FIT_FF_COEFF(run->Structure_Factors, 0, four.X.empty() ? long_table : Form_Factor_Table_Type{{0.1f}, {1.0f}}, 1));
}

}  // namespace
}  // namespace ks
