// The fit: the G(r) model against the single-pattern calculation, its Jacobian against
// central differences, the parameter vector into the model, the free flags, the restraint
// rows against hand-made geometry, the cost function's best model and the refined job file.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "library/keywords/refinement_keywords.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/sorbanel/tests/sorbanel_test_support.hpp"

namespace {

using namespace sorbanel;
using namespace sorbanel_test;

const std::string Nickel =
    "PHASE_ 1\nTITLE Nickel\nCELL 3.524 3.524 3.524 90 90 90\nSPGR F m -3 m\nATOM Ni Ni 0 0 0 0.45 1.0\n";

/// A triclinic phase with a centre of symmetry, an isotropic and an anisotropic atom.
const std::string Triclinic =
    "PHASE_ 1\nTITLE Triclinic\nCELL 4.1 4.5 5.0 85.0 95.0 100.0\nSPGR P -1\n"
    "ATOM A Cu 0.10 0.20 0.30 0.60 1.0\nATOM B O 0.40 0.62 0.81 0.50 0.8\n"
    "U_IJ 0.012 0.009 0.015 0.002 -0.001 0.003\n";

/// The grid of every pattern from its range, as a calculation lays it.
void Grids(Sorbanel_Model_Type& m) {
  for (PDF_Pattern_Type& p : m.Patterns) {
    Allocate_PDF_Pattern(p);
    for (int32_t k = 0; k < p.Npts; ++k) p.R[static_cast<std::size_t>(k)] = p.Rmin + static_cast<float>(k) * p.Dr;
    p.Sigma.assign(p.R.size(), 0.05f);
  }
}

class Sorbanel_Fit : public Folder_Test {
 protected:
  Sorbanel_Model_Type m;
  /// Reads the job and sets up the fit without a listing.
  void Job(const std::string& text) {
    ASSERT_TRUE(Read_Job("job", text, m));
    Set_Pair_Tables(m);
    Grids(m);
    if (std::any_of(m.Sharpen.begin(), m.Sharpen.end(), [](bool b) { return b; }))
      Write_Sharpened_Distances(m, (dir / "job").string(), false);
    Init_PDF_Refinement(m, std::nullopt);
  }
  orvl::Real_Matrix_Type Jacobian() {
    int32_t rows = 0;
    for (const PDF_Pattern_Type& p : m.Patterns) rows += p.Npts;
    orvl::Real_Matrix_Type j(rows, orvl::Refinable_Count);
    Calc_Model_Gr(m, &j);
    return j;
  }
  std::vector<float> All_Gcalc() {
    Calc_Model_Gr(m);
    std::vector<float> g;
    for (const PDF_Pattern_Type& p : m.Patterns) g.insert(g.end(), p.Gcalc.begin(), p.Gcalc.begin() + p.Npts);
    return g;
  }
  /// Central differences of G(r) with respect to refinable value c (from 1).
  std::vector<float> Difference(int32_t c, float h) {
    const float v = orvl::Refinable_Values[Slot(c)];
    orvl::Refinable_Values[Slot(c)] = v + h;
    Set_PDF_Model_From_Vector(m, "v");
    const std::vector<float> up = All_Gcalc();
    orvl::Refinable_Values[Slot(c)] = v - h;
    Set_PDF_Model_From_Vector(m, "v");
    const std::vector<float> down = All_Gcalc();
    orvl::Refinable_Values[Slot(c)] = v;
    Set_PDF_Model_From_Vector(m, "v");
    std::vector<float> d(up.size());
    for (std::size_t k = 0; k < d.size(); ++k) d[k] = (up[k] - down[k]) / (2.0f * h);
    return d;
  }
  static std::size_t Slot(int32_t c) { return static_cast<std::size_t>(c - 1); }
};

// ---------------------------------------------------------------------------
// One model
// ---------------------------------------------------------------------------
TEST_F(Sorbanel_Fit, ModelAgreesWithTheCalculation) {
  struct Case {
    std::string name, pattern, phase;
  };
  const std::vector<Case> cases = {
      {"nickel", "PDF_RANGE 1.0 0.01 12.0\nDAMP 0.03\n", Nickel},
      {"supercell", "PDF_RANGE 1.0 0.01 8.0\n", Nickel + "SUPCEL 2 1 1 N\n"},
      {"broadened", "PDF_RANGE 1.5 0.02 15.0\nSCALE_FACTOR 1.2\nDAMP 0.02\nBROAD 0.01\nQMAX 25.0\n",
       Nickel + "DELTAS 0.5 0.3\n"},
      {"size", "PDF_RANGE 1.0 0.01 10.0\n", Nickel + "SPSIZE 6 30.0\n"},
      {"sharpened", "PDF_RANGE 1.0 0.01 10.0\n", Nickel + "SHARPF 0.7\nMODEL_SHARPF FACTOR ALL_DIST\n"},
      {"narrowed", "PDF_RANGE 1.0 0.01 10.0\n", Nickel + "RCUT 3.0\nSRATIO 0.5\n"},
      {"anisotropic", "PDF_RANGE 1.0 0.01 9.0\n", Triclinic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m = Sorbanel_Model_Type{};
    ASSERT_TRUE(Read_Job("job", "PATTERN_\n" + c.pattern + c.phase, m));
    Set_Pair_Tables(m);
    Grids(m);
    if (m.Sharpen[0]) Write_Sharpened_Distances(m, (dir / "job").string(), false);
    PDF_Pattern_Type& p = m.Patterns[0];
    Compute_PDF(m, 1, 1, p);
    const std::vector<float> single = p.Gcalc;
    const int32_t gaussians = m.N_Gaussians;
    Calc_Model_Gr(m);
    EXPECT_EQ(m.N_Gaussians, gaussians);
    float big = 0.0f;
    for (float g : single) big = std::max(big, std::fabs(g));
    for (std::size_t k = 0; k < single.size(); ++k) ASSERT_NEAR(p.Gcalc[k], single[k], 1e-5f * big) << k;
    Calc_Model_Gr(m);
    for (std::size_t k = 0; k < single.size(); ++k) ASSERT_NEAR(p.Gcalc[k], single[k], 1e-5f * big) << k;
  }
}

TEST(Sorbanel_Gauss, NormalisedGaussian) {
  const std::vector<float> x = {0.0f, 0.5f, -0.5f, 1.3f, -1.3f};
  const std::vector<float> g = GAUSS_FWHM_ALLOC(x, 1.0f);
  EXPECT_FLOAT_EQ(g[0], 0.93943727f);
  EXPECT_FLOAT_EQ(g[1], 0.5f * 0.93943727f);  // half height at half width
  EXPECT_FLOAT_EQ(g[1], g[2]);
  EXPECT_FLOAT_EQ(g[3], g[4]);
  // Unit area, and the same values from a strided copy of the offsets.
  const float h = 0.37f, step = 0.001f;
  std::vector<float> grid;
  for (int k = -3000; k <= 3000; ++k) grid.push_back(step * static_cast<float>(k));
  const std::vector<float> p = GAUSS_FWHM_ALLOC(grid, h);
  double area = 0.0;
  for (float v : p) area += v * step;
  EXPECT_NEAR(area, 1.0, 1e-5);
  const double sigma = h / (2.0 * std::sqrt(2.0 * std::log(2.0)));
  for (std::size_t k = 0; k < grid.size(); k += 250)
    EXPECT_NEAR(p[k], std::exp(-0.5 * grid[k] * grid[k] / (sigma * sigma)) / (sigma * std::sqrt(2.0 * std::numbers::pi)),
                2e-6 * p[3000]);
  std::vector<float> every_other;
  for (std::size_t k = 0; k < grid.size(); k += 2) every_other.push_back(grid[k]);
  std::vector<float> out(every_other.size());
  GAUSS_FWHM(every_other, h, out);
  for (std::size_t k = 0; k < out.size(); ++k) EXPECT_EQ(out[k], p[2 * k]);
  EXPECT_TRUE(GAUSS_FWHM_ALLOC({}, 1.0f).empty());
}

// ---------------------------------------------------------------------------
// The Jacobian
// ---------------------------------------------------------------------------
/// Every column of the Jacobian against central differences of the model; `steps` holds
/// the step of each refinable value (cell angles in degrees).
void Check_Columns(Sorbanel_Fit& fit, const orvl::Real_Matrix_Type& j,
                   const std::function<std::vector<float>(int32_t, float)>& difference,
                   const std::vector<std::pair<std::string, float>>& steps) {
  ASSERT_EQ(static_cast<std::size_t>(orvl::Refinable_Count), steps.size());
  (void)fit;
  for (int32_t c = 1; c <= orvl::Refinable_Count; ++c) {
    const auto& [name, h] = steps[static_cast<std::size_t>(c - 1)];
    EXPECT_EQ(orvl::Trim_Text(orvl::Refinable_Names[static_cast<std::size_t>(c - 1)]), name);
    SCOPED_TRACE(name);
    const std::vector<float> d = difference(c, h);
    float big = 0.0f, worst = 0.0f;
    for (std::size_t k = 0; k < d.size(); ++k) {
      big = std::max(big, std::fabs(d[k]));
      worst = std::max(worst, std::fabs(j(static_cast<int32_t>(k), c - 1) - d[k]));
    }
    EXPECT_GT(big, 0.0f);
    EXPECT_LE(worst, 0.01f * big) << "largest difference " << big;
  }
}

TEST_F(Sorbanel_Fit, JacobianOfOnePhaseAgainstDifferences) {
  Job("PATTERN_\nPDF_RANGE 1.0 0.01 8.0\nSCALE_FACTOR 1.1\nDAMP 0.03\nBROAD 0.02\nQMAX 30.0\n"
      "GVARY scalef qdamp qbroad\n" +
      Triclinic +
      "DELTAS 0.4 0.6\nSPSIZE 6 40.0\nSHARPF 0.8\nMODEL_SHARPF EXPONENT ALL_DIST\n"
      "GVARY delta1 delta2 size sharpf\nGVARY cell\nVARY xyz A B\nVARY biso A\nVARY occ B\nVARY bani B\n");
  const orvl::Real_Matrix_Type j = Jacobian();
  const std::vector<std::pair<std::string, float>> steps = {
      {"Scalef_01", 1e-3f},    {"Qdamp_01", 1e-3f},  {"Qbroad_01", 1e-3f}, {"delta1_01", 1e-2f},
      {"delta2_01", 1e-2f},    {"Size_01", 0.05f},   {"Sharpf_01", 1e-3f}, {"Cell-a_01", 1e-3f},
      {"Cell-b_01", 1e-3f},    {"Cell-c_01", 1e-3f}, {"Cell-alpha_01", 0.05f}, {"Cell-beta_01", 0.05f},
      {"Cell-gamma_01", 0.05f}, {"X_A", 2e-4f},      {"Y_A", 2e-4f},       {"Z_A", 2e-4f},
      {"X_B", 2e-4f},          {"Y_B", 2e-4f},       {"Z_B", 2e-4f},       {"B_A", 1e-3f},
      {"Occ_B", 1e-3f},        {"B11_B", 1e-4f},     {"B22_B", 1e-4f},     {"B33_B", 1e-4f},
      {"B12_B", 1e-4f},        {"B13_B", 1e-4f},     {"B23_B", 1e-4f}};
  Check_Columns(*this, j, [&](int32_t c, float h) { return Difference(c, h); }, steps);
}

TEST_F(Sorbanel_Fit, JacobianOfTwoPhasesAndTwoPatternsAgainstDifferences) {
  Job("PATTERN_ 0.6\nPDF_RANGE 1.5 0.01 7.0\nDAMP 0.02\nGVARY scalef qdamp\n"
      "PATTERN_ 0.4\nPDF_RANGE 2.0 0.02 9.0\nSCALE_FACTOR 0.8\nGVARY scalef\n" +
      Nickel + "GVARY xfract cell\n" + Triclinic.substr(Triclinic.find("\n") + 1).insert(0, "PHASE_ 0.4\n") +
      "GVARY cell\nVARY xyz B\n");
  ASSERT_EQ(m.N_Patterns, 2);
  ASSERT_EQ(m.N_Phases, 2);
  const orvl::Real_Matrix_Type j = Jacobian();
  const std::vector<std::pair<std::string, float>> steps = {
      {"Scalef_01", 1e-3f},     {"Qdamp_01", 1e-3f},     {"Scalef_02", 1e-3f},     {"xfract_01", 1e-3f},
      {"Cell-a_01", 1e-3f},     {"Cell-a_02", 1e-3f},    {"Cell-b_02", 1e-3f},     {"Cell-c_02", 1e-3f},
      {"Cell-alpha_02", 0.05f}, {"Cell-beta_02", 0.05f}, {"Cell-gamma_02", 0.05f}, {"X_B", 2e-4f},
      {"Y_B", 2e-4f},           {"Z_B", 2e-4f}};
  Check_Columns(*this, j, [&](int32_t c, float h) { return Difference(c, h); }, steps);
  // The rows of the second pattern follow those of the first.
  const int32_t n1 = m.Patterns[0].Npts;
  EXPECT_EQ(j(n1 - 1, 2), 0.0f);  // the second pattern's scale does not touch the first
  EXPECT_NE(j(n1 + 10, 2), 0.0f);
}

}  // namespace
