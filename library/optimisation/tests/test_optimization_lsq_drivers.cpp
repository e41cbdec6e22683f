// Tests of the Levenberg-Marquardt drivers: fits of the standard problems against cminpack,
// standard deviations and correlations against numpy on the final Jacobian
// (tools/lsq/sigma_reference.py), the verdicts, the codes, the refusals of fits
// beyond the capacity, and the module state that callers reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "library/optimisation/optimization_lsq.hpp"
#include "library/optimisation/tests/lsq_test_problems.hpp"
#include "library/optimisation/tests/lsq_test_support.hpp"
#include "library/text/fixed_text.hpp"

#ifdef ORVL_HAVE_CMINPACK
#include <cminpack.h>
#endif

using namespace orvl;
using lsq_test::Trimmed;

namespace {

// Runs the three drivers LM_DER, LM_DIF and LM_DERV on problems whose answers are known from
// cminpack, numpy or hand arithmetic, and checks parameters, sigmas, chi2, verdict text and
// convergence flag. A model is a callable that reads iflag: 1 asks for residuals, 2 for the
// Jacobian or a difference column, and a negative value written back stops the fit. The error flag
// with its message, the curvature and correlation matrices and the names of the free parameters
// are module state that outlives a fit. A test that provokes several errors in a row therefore
// clears the error between them, and matrices are read before the next fit overwrites them.
class LsqDrivers : public lsq_test::Lsq {};

// ---------------------------------------------------------------------------
// Drivers
// ---------------------------------------------------------------------------
/// The decay data and the numpy reference of tools/lsq/sigma_reference.py.
struct Decay {
  // The observations are float because the drivers work in single precision, while the reference
  // values below stay double so that the comparison adds no rounding of its own.
  std::vector<float> t, y;
  std::vector<double> x, sigma;
  double chi2 = 0;
  // One row per "corr" line, appended in the order of the file, so the rows must stand there in
  // parameter order: amplitude, rate, background.
  std::vector<std::vector<double>> corr;
};

// The first word of each line selects what is read from the rest, and a line with another key is
// skipped. The check on the stream is an EXPECT because the ASSERT macros of googletest return
// without a value and cannot be used in a function that returns one.
Decay Read_Decay() {
  Decay d;
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/decay_sigmas.txt");
  EXPECT_TRUE(in.good());
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    double a = 0, b = 0, c = 0;
    if (key == "data") {
      s >> a >> b;
      d.t.push_back(static_cast<float>(a));
      d.y.push_back(static_cast<float>(b));
    } else if (key == "x" || key == "sigma" || key == "corr") {
      s >> a >> b >> c;
      if (key == "x") d.x = {a, b, c};
      if (key == "sigma") d.sigma = {a, b, c};
      if (key == "corr") d.corr.push_back({a, b, c});
    } else if (key == "chi2") {
      s >> d.chi2;
    }
  }
  return d;
}

// Residuals are model minus data, p0 exp(-p1 t) + p2 - y, without weights. With this sign the
// Jacobian is the plain derivative of the model, and the data drop out of it.
void Decay_Residuals(const Decay& d, std::span<const float> p, std::span<float> f) {
  for (std::size_t i = 0; i < d.t.size(); ++i) f[i] = p[0] * std::exp(-p[1] * d.t[i]) + p[2] - d.y[i];
}
// Column order follows the free parameters: amplitude, rate, background. At p = (1, 1, 0) and t =
// 1 the exponential is 0.3679, so the row is (0.3679, -0.3679, 1). The constant third column makes
// the (3, 3) element of J^T J equal to the number of observations, which the first test uses.
void Decay_Jacobian(const Decay& d, std::span<const float> p, Real_Matrix_Type& j) {
  for (std::size_t i = 0; i < d.t.size(); ++i) {
    const float e = std::exp(-p[1] * d.t[i]);
    const auto r = static_cast<std::int32_t>(i);
    j(r, 0) = e;
    j(r, 1) = -p[0] * d.t[i] * e;
    j(r, 2) = 1.0f;
  }
}

// The model keeps a reference to the data, so the Decay must outlive the callable. The two tests
// on iflag leave f alone on a Jacobian call and j alone on a residual call, and a print request
// (iflag 0) computes nothing.
LM_Der_Model Decay_Der(const Decay& d) {
  return [&d](std::int32_t, std::int32_t, std::span<const float> p, std::span<float> f, Real_Matrix_Type& j,
              std::int32_t& iflag) {
    if (iflag == 1) Decay_Residuals(d, p, f);
    if (iflag == 2) Decay_Jacobian(d, p, j);
  };
}
// Both iflag 1 (a point) and iflag 2 (a shifted point for a difference column) need residuals, so
// the test is for nonzero and not for 1. The data are held by reference here too.
LM_Dif_Model Decay_Dif(const Decay& d) {
  return [&d](std::int32_t, std::int32_t, std::span<const float> p, std::span<float> f, std::int32_t& iflag) {
    if (iflag != 0) Decay_Residuals(d, p, f);
  };
}

/// LM_DER with `der`, LM_DIF with `dif`, as `analytic` says.
void Fit_Vector(bool analytic, const LM_Der_Model& der, const LM_Dif_Model& dif, std::int32_t m,
                LSQ_Control_Type& control, LSQ_Parameter_Vector_Type& v, float& chi2, std::string& summary,
                std::span<float> residuals = {}) {
  // The two drivers return their results through the same arguments, which lets a test loop over
  // both and check them with one body; only LM_DER takes the extra logical before the summary.
  if (analytic)
    LM_DER(der, m, control, v, chi2, true, summary, residuals);
  else
    LM_DIF(dif, m, control, v, chi2, summary, residuals);
}

/// A vector of three free parameters (flag mode) for the decay, with a fixed entry between.
LSQ_Parameter_Vector_Type Decay_Vector() {
  // The fixed entry sits third, so the free parameters are entries 0, 1 and 3 and a driver that
  // ignores the codes would shift the background into the wrong place. The sigma of 7 is a marker:
  // a completed fit replaces it, by 0 for the fixed entry, and a refused fit leaves it standing.
  LSQ_Parameter_Vector_Type v;
  v.count = 4;
  const float start[] = {1.0f, 1.0f, 42.0f, 0.0f};
  const std::int16_t codes[] = {1, 1, 0, 1};
  const char* names[] = {"Amplitude", "Rate", "Fixed", "Background"};
  for (int i = 0; i < 4; ++i) {
    v.value[static_cast<std::size_t>(i)] = start[i];
    v.code[static_cast<std::size_t>(i)] = codes[i];
    v.name[static_cast<std::size_t>(i)] = names[i];
    v.sigma[static_cast<std::size_t>(i)] = 7.0f;
  }
  return v;
}

// For the vector drivers n has to agree with the codes of the vector, otherwise the fit is
// refused. The default limit of 400 evaluations is 100 (n + 1) for the three decay parameters.
LSQ_Control_Type Control(std::int32_t n, float tol = 1.0e-5f, std::int32_t ncyc = 400) {
  LSQ_Control_Type c;
  c.nfree_par = n;
  c.tol = tol;
  c.ncyc = ncyc;
  return c;
}

// Both drivers must give the same physics from one start. The reference sigmas are unscaled here,
// and the checks go through the entry table because the numpy values are stored by free parameter
// and not by vector entry.
TEST_F(LsqDrivers, VectorFitsGiveTheNumpySigmasAndCorrelations) {
  const Decay d = Read_Decay();
  const auto m = static_cast<std::int32_t>(d.t.size());
  for (bool der : {true, false}) {
    SCOPED_TRACE(der ? "LM_DER" : "LM_DIF");
    LSQ_Parameter_Vector_Type v = Decay_Vector();
    LSQ_Control_Type control = Control(3);
    float chi2 = 0;
    std::string summary(256, ' ');
    // Filled with -1 so that a driver that does not write the residuals fails the comparison at
    // the end of the loop.
    std::vector<float> residuals(static_cast<std::size_t>(m), -1.0f);
    Fit_Vector(der, Decay_Der(d), Decay_Dif(d), m, control, v, chi2, summary, residuals);
    EXPECT_TRUE(control.converged) << summary;
    EXPECT_EQ(summary.size(), 256u);
    EXPECT_EQ(summary.rfind("Initial Chi2:", 0), 0u) << summary;
    EXPECT_FALSE(Optimization_LSQ_Error());
    // Forward differences in single precision carry an error from the step into the Jacobian, and
    // the sigmas come from that Jacobian, so LM_DIF gets ten times the tolerance of LM_DER.
    const double sigma_tol = der ? 1e-3 : 1e-2;
    const std::size_t entry[] = {0, 1, 3};
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(v.value[entry[k]], d.x[k], 1e-4 * std::max(1.0, std::fabs(d.x[k])));
      EXPECT_NEAR(v.sigma[entry[k]], d.sigma[k], sigma_tol * d.sigma[k]);
    }
    // A fixed entry keeps its value exactly, and its sigma goes from the marker 7 to 0, which
    // shows that the driver writes the sigmas of fixed entries as well.
    EXPECT_EQ(v.value[2], 42.0f);
    EXPECT_EQ(v.sigma[2], 0.0f);
    EXPECT_NEAR(chi2, d.chi2, 1e-4 * d.chi2);
    // The names are packed by free parameter: index 2 is the third free one, entry 3 of the
    // vector, because "Fixed" is skipped.
    EXPECT_EQ(Trimmed(LSQ_Free_Names[2]), "Background");
    // The inverse of the normalised matrix: its correlations are numpy's.
    const Real_Matrix_Type& inv = LSQ_Correlation_Matrix;
    // After a vector fit the module matrix holds the inverse of the normalised curvature matrix,
    // not the correlations. Scaling by a diagonal D turns the inverse into D C D, and dividing by
    // the root of the two diagonal elements cancels D, so what remains is the correlation itself.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(inv(i, j) / std::sqrt(inv(i, i) * inv(j, j)),
                    d.corr[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], der ? 1e-3 : 1e-2);
    // The curvature matrix is J^T J in the order of the parameters: its (3, 3) element is m.
    EXPECT_NEAR(LSQ_Curvature_Matrix(2, 2), static_cast<float>(m), der ? 1e-3 : 2e-2);
    // The residuals are those at the final parameters.
    std::vector<float> f(static_cast<std::size_t>(m));
    // The model takes the three free parameters closed up, so the fixed 42 at entry 2 has to be
    // left out when the residuals are recomputed.
    const std::vector<float> p = {v.value[0], v.value[1], v.value[3]};
    Decay_Residuals(d, p, f);
    for (std::size_t i = 0; i < f.size(); ++i) EXPECT_FLOAT_EQ(residuals[i], f[i]);
  }
}

// LM_DERV works on plain vectors without codes, names or fixed entries: the first nfree_par
// elements of x are the parameters. Its sigmas are multiplied by sqrt(chi2) when chi2 is above 1,
// so one fit is made on each side of that limit.
TEST_F(LsqDrivers, PlainVectorFitScalesTheSigmasByChi2AndLeavesCorrelations) {
  const Decay d = Read_Decay();
  const auto m = static_cast<std::int32_t>(d.t.size());
  LSQ_Control_Type control = Control(3);
  // Sigma is longer than the three parameters on purpose. The two surplus elements start at -1 and
  // must come back as 0.
  std::vector<float> x = {1.0f, 1.0f, 0.0f}, sigma(5, -1.0f);
  float chi2 = 0;
  std::string summary(256, ' ');
  LM_DERV(Decay_Der(d), m, control, x, sigma, chi2, true, summary);
  EXPECT_TRUE(control.converged);
  EXPECT_EQ(summary.rfind("Tikhonov regularization:  0.0000         Convergence reached: ", 0), 0u) << summary;
  EXPECT_FALSE(Optimization_LSQ_Error());
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(x[k], d.x[k], 1e-4 * std::max(1.0, std::fabs(d.x[k])));
    // chi2 < 1: no scaling.
    EXPECT_NEAR(sigma[k], d.sigma[k], 1e-3 * d.sigma[k]);
    // Here the module matrix is compared directly, without dividing by its diagonal: LM_DERV
    // leaves finished correlations, where the vector drivers leave an inverse that still has to be
    // normalised.
    for (std::size_t j = 0; j < 3; ++j)
      EXPECT_NEAR(LSQ_Correlation_Matrix(static_cast<std::int32_t>(k), static_cast<std::int32_t>(j)), d.corr[k][j],
                  1e-3);
  }
  EXPECT_EQ(sigma[3], 0.0f);
  EXPECT_EQ(sigma[4], 0.0f);
  // Ten times the noise: chi2 > 1 scales the sigmas by sqrt(chi2).
  Decay noisy = d;
  // A smooth decay can hardly follow an alternating +1 and -1, so the disturbance stays in the
  // residuals. Their squared sum is then near m, and divided by m - 3 it puts chi2 above 1, where
  // the scaling applies.
  for (std::size_t i = 0; i < noisy.y.size(); ++i) noisy.y[i] += (i % 2 == 0 ? 1.0f : -1.0f);
  // x still holds the solution of the first fit, so the start is set again to keep the two fits
  // comparable.
  x = {1.0f, 1.0f, 0.0f};
  LM_DERV(Decay_Der(noisy), m, control, x, sigma, chi2, true, summary);
  ASSERT_GT(chi2, 1.0f);
  // A lower bound with a factor of one half, because the disturbed data also move the parameters
  // and with them the Jacobian, so the unscaled sigma is not exactly the reference one.
  EXPECT_GT(sigma[0], d.sigma[0] * std::sqrt(chi2) * 0.5);
}

#ifdef ORVL_HAVE_CMINPACK
// The user pointer carries the address of the problem index. The return value 0 tells cminpack to
// go on; a negative one would end the fit.
int Cminpack_Fcn(void* p, int, int, const double* x, double* f, int) {
  lsq_test::Residuals<double>(*static_cast<std::size_t*>(p), x, f);
  return 0;
}

// The drivers reach cminpack's solutions of the standard problems, within single
// precision and the conditioning of each problem.
TEST_F(LsqDrivers, DriversMatchCminpackOnTheStandardProblems) {
  // One relative tolerance per standard problem, in the order of Problems(). The 0 marks the
  // problem whose solution is the origin, where a relative error means nothing and an absolute
  // bound of 1e-2 is used instead.
  const std::vector<double> rel = {1e-3, 0, 1e-2, 1e-3, 3e-2};
  const float tol = std::sqrt(std::numeric_limits<float>::epsilon());
  for (std::size_t k = 0; k < lsq_test::Problems().size(); ++k) {
    const auto& p = lsq_test::Problems()[k];
    const int m = p.m, n = static_cast<int>(p.x0.size());
    // lmdif1 needs a work array of at least m n + 5 n + m elements and reports improper input when
    // it is shorter. For m = n = 2 that is 4 + 10 + 2 = 16.
    std::vector<double> xr = p.x0, fvec(static_cast<std::size_t>(m)), fjac(static_cast<std::size_t>(m * n)),
                        wa(static_cast<std::size_t>(m * n + 5 * n + m));
    std::vector<int> iwa(static_cast<std::size_t>(n));
    // The tolerance is the square root of the double precision epsilon, about 1.5e-8, so the
    // reference is far closer to the minimum than the single-precision fits it judges.
    const int info = lmdif1(Cminpack_Fcn, &k, m, n, xr.data(), fvec.data(), std::sqrt(2.220446049250313e-16),
                            iwa.data(), wa.data(), static_cast<int>(wa.size()));
    ASSERT_GE(info, 1);
    LM_Der_Model der = [k](std::int32_t, std::int32_t, std::span<const float> x, std::span<float> f,
                           Real_Matrix_Type& j, std::int32_t& iflag) {
      if (iflag == 1) lsq_test::Residuals<float>(k, x.data(), f.data());
      if (iflag == 2) lsq_test::Jacobian<float>(k, x.data(), j.Elements.data(), j.Rows);
    };
    LM_Dif_Model dif = [k](std::int32_t, std::int32_t, std::span<const float> x, std::span<float> f, std::int32_t&) {
      lsq_test::Residuals<float>(k, x.data(), f.data());
    };
    for (int driver = 0; driver < 3; ++driver) {
      SCOPED_TRACE(p.name + " driver " + std::to_string(driver));
      // A difference fit spends n evaluations on every Jacobian and gets twice the limit: for n =
      // 2 it is 600 against 300.
      LSQ_Control_Type control = Control(n, tol, (driver == 1 ? 200 : 100) * (n + 1));
      LSQ_Parameter_Vector_Type v;
      v.count = n;
      for (int i = 0; i < n; ++i) {
        v.value[static_cast<std::size_t>(i)] = static_cast<float>(p.x0[static_cast<std::size_t>(i)]);
        v.code[static_cast<std::size_t>(i)] = 1;
      }
      // LM_DERV takes its start from the same values as the vector drivers. Its solution is copied
      // back into v below so that one set of checks serves the three drivers.
      std::vector<float> x(v.value.begin(), v.value.begin() + n), sigma(static_cast<std::size_t>(n));
      float chi2 = 0;
      std::string summary(256, ' ');
      if (driver == 0) LM_DER(der, m, control, v, chi2, true, summary);
      if (driver == 1) LM_DIF(dif, m, control, v, chi2, summary);
      if (driver == 2) {
        LM_DERV(der, m, control, x, sigma, chi2, true, summary);
        std::copy(x.begin(), x.end(), v.value.begin());
      }
      EXPECT_FALSE(Trimmed(summary).empty());
      // Meyer's valley is too flat for differences in single precision (residuals of
      // 3e4, x2 near 6000): the fit stops along it (info 2), at 3.3 times the minimum.
      const double xtol = k == 4 && driver == 1 ? 0.1 : rel[k];
      for (int i = 0; i < n; ++i) {
        const double ref = xr[static_cast<std::size_t>(i)], ours = v.value[static_cast<std::size_t>(i)];
        if (rel[k] == 0) {
          EXPECT_LT(std::fabs(ours), 1e-2);
        } else {
          EXPECT_NEAR(ours, ref, xtol * std::max(1.0, std::fabs(ref)));
        }
      }
      double fnorm2 = 0;
      for (double f : fvec) fnorm2 += f * f;
      // The same divisor as in the drivers: m - n, but at least 1. Rosenbrock's problem has m = n
      // = 2, and without the lower bound the reference would be a division by zero.
      const double chi2_ref = fnorm2 / std::max(1, m - n);
      if (k == 4 && driver == 1) {
        EXPECT_LT(chi2, 4.0 * chi2_ref) << summary;
      } else {
        // The absolute 1e-6 carries the problems with zero residual at the minimum, where 5 per
        // cent of the reference is practically nothing.
        EXPECT_NEAR(chi2, chi2_ref, 0.05 * chi2_ref + 1e-6) << summary;
      }
    }
  }
}
#endif

// Three kinds of improper input, one at a time: no free parameter, fewer observations than
// parameters (2 for 3), and a negative tolerance. Such a refusal shows as the record in the
// summary and chi2 = 1e35, without raising the module error, and leaves parameters and sigmas as
// they came in.
TEST_F(LsqDrivers, ImproperInputIsRefusedWithItsRecord) {
  const Decay d = Read_Decay();
  struct Case {
    std::int32_t n, m;
    float tol;
    const char* record;
  };
  for (const Case c :
       {Case{0, 20, 1e-4f,
             "Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) parameters:     "
             "0, number of observations:    20, tolerance:  0.0001000"},
        Case{3, 2, 1e-4f,
             "Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) parameters:     "
             "3, number of observations:     2, tolerance:  0.0001000"},
        Case{3, 20, -1e-5f,
             "Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) parameters:   "
             "  3, number of observations:    20, tolerance: -0.0000100"}}) {
    for (int driver = 0; driver < 3; ++driver) {
      LSQ_Parameter_Vector_Type v = Decay_Vector();
      LSQ_Control_Type control = Control(c.n, c.tol);
      std::vector<float> x = {1, 1, 0}, sigma = {5, 5, 5};
      float chi2 = 0;
      // Longer than the 148 characters of the record, so that the full text can be compared; the
      // next test covers a text that is shorter.
      std::string summary(200, ' ');
      if (driver == 0) LM_DER(Decay_Der(d), c.m, control, v, chi2, true, summary);
      if (driver == 1) LM_DIF(Decay_Dif(d), c.m, control, v, chi2, summary);
      if (driver == 2) LM_DERV(Decay_Der(d), c.m, control, x, sigma, chi2, true, summary);
      EXPECT_EQ(Trimmed(summary), c.record);
      EXPECT_EQ(Trimmed(summary).size(), 148u);
      EXPECT_EQ(chi2, 1.0e35f);
      EXPECT_FALSE(control.converged);
      EXPECT_FALSE(Optimization_LSQ_Error());
      EXPECT_EQ(v.value[0], 1.0f);
      EXPECT_EQ(v.sigma[0], 7.0f);
      EXPECT_EQ(sigma[0], 5.0f);
    }
  }
}

// A fit beyond the capacity of the module matrices is refused, before any call of
// the model, with the module's error and the improper-input record.
TEST_F(LsqDrivers, FitsBeyondTheCapacityAreRefused) {
  // Both models count their calls and compute nothing. The counter is checked once, at the end,
  // and so covers every refusal in this test.
  int calls = 0;
  LM_Der_Model der = [&](std::int32_t, std::int32_t, std::span<const float>, std::span<float>, Real_Matrix_Type&,
                         std::int32_t&) { ++calls; };
  LM_Dif_Model dif = [&](std::int32_t, std::int32_t, std::span<const float>, std::span<float>, std::int32_t&) {
    ++calls;
  };
  // More observations than the 3001 parameters asked for, so that the refusal can come from the
  // capacity and not from m < n.
  const std::int32_t m = 4000;
  for (int driver = 0; driver < 3; ++driver) {
    SCOPED_TRACE(driver);
    Clear_Optimization_LSQ_Error();
    LSQ_Parameter_Vector_Type v;
    // The vector itself is exactly full and acceptable; the requested number of free parameters is
    // one above the capacity of 3000.
    v.count = 3000;
    LSQ_Control_Type control = Control(3001);
    std::vector<float> x(3001, 1.0f), sigma(3001);
    float chi2 = 0;
    std::string summary(80, ' ');
    if (driver == 0) LM_DER(der, m, control, v, chi2, true, summary);
    if (driver == 1) LM_DIF(dif, m, control, v, chi2, summary);
    if (driver == 2) LM_DERV(der, m, control, x, sigma, chi2, true, summary);
    EXPECT_TRUE(Optimization_LSQ_Error());
    EXPECT_NE(Message().find("3001 free parameters, more than the capacity of the least-squares module: 3000"),
              std::string::npos)
        << Message();
    // The record is written only up to the length of the text it goes into.
    EXPECT_EQ(summary.size(), 80u);
    EXPECT_EQ(summary.rfind("Improper input parameters", 0), 0u);
    EXPECT_EQ(chi2, 1.0e35f);
  }
  // A vector that claims more entries than it holds.
  Clear_Optimization_LSQ_Error();
  // Now n = 2 and m = 10 are fine and the entry count is one too many, which separates this check
  // from the one on the free parameters.
  LSQ_Parameter_Vector_Type v;
  v.count = 3001;
  LSQ_Control_Type control = Control(2);
  float chi2 = 0;
  std::string summary(160, ' ');
  LM_DIF(dif, 10, control, v, chi2, summary);
  EXPECT_TRUE(Optimization_LSQ_Error());
  EXPECT_NE(Message().find("the parameter vector holds 3001 entries, more than its capacity of 3000"),
            std::string::npos);
  // Codes that do not give n free parameters.
  Clear_Optimization_LSQ_Error();
  // Three entries with codes 1, 0, 0 give one refined parameter while the control still asks for
  // two.
  v.count = 3;
  v.code[0] = 1;
  LM_DIF(dif, 10, control, v, chi2, summary);
  EXPECT_TRUE(Optimization_LSQ_Error());
  EXPECT_NE(Message().find("has 1 refined parameters"), std::string::npos) << Message();
  Clear_Optimization_LSQ_Error();
  // With numbered codes the code is the number of a free parameter. The codes are now 1, 3, 0, and
  // 3 lies beyond the two free parameters; the message counts entries from 1, so it names
  // parameter 2.
  v.numbered_codes = true;
  v.code[1] = 3;
  LM_DIF(dif, 10, control, v, chi2, summary);
  EXPECT_TRUE(Optimization_LSQ_Error());
  EXPECT_NE(Message().find("code 3 of parameter 2"), std::string::npos) << Message();
  EXPECT_EQ(calls, 0);
}

// The error is sticky: a fit that converges neither clears the flag nor replaces the message. A
// caller who wants to learn about one fit has to clear the state before it.
TEST_F(LsqDrivers, TheErrorFlagIsNeverLoweredByTheModule) {
  const Decay d = Read_Decay();
  Set_Optimization_LSQ_Error("earlier failure");
  LSQ_Parameter_Vector_Type v = Decay_Vector();
  LSQ_Control_Type control = Control(3);
  float chi2 = 0;
  std::string summary(256, ' ');
  LM_DER(Decay_Der(d), 20, control, v, chi2, true, summary);
  EXPECT_TRUE(control.converged);
  EXPECT_TRUE(Optimization_LSQ_Error());
  EXPECT_EQ(Message(), "earlier failure");
}

// The return value of LM_DERV speaks for this call alone, whatever the flag was on entry. A good
// fit returns true and keeps an earlier message; a vector of two elements for three parameters
// returns false and puts its own message in place of the earlier one.
TEST_F(LsqDrivers, ThePlainVectorFitReturnsItsOwnFaultAndKeepsAnEarlierOne) {
  const Decay d = Read_Decay();
  const auto m = static_cast<std::int32_t>(d.t.size());
  struct Case {
    const char* earlier;   // the state on entry, "" for blank
    std::size_t room;      // elements of the parameter and sigma vectors
    bool fitted;
    const char* message;   // what the state tells after the fit
  };
  const Case cases[] = {
      {"", 3, true, ""},
      {"earlier failure", 3, true, "earlier failure"},
      {"", 2, false, " => LM_DERV: the parameter or sigma vector holds fewer than 3 elements"},
      {"earlier failure", 2, false, " => LM_DERV: the parameter or sigma vector holds fewer than 3 elements"},
  };
  for (const Case& c : cases) {
    Clear_Optimization_LSQ_Error();
    if (*c.earlier) Set_Optimization_LSQ_Error(c.earlier);
    LSQ_Control_Type control = Control(3);
    std::vector<float> x(c.room, 1.0f), sigma(c.room, 0.0f);
    // With three elements this gives the usual start (1, 1, 0). With two the values do not matter,
    // because the fit is refused.
    x.back() = 0.0f;
    float chi2 = 0;
    std::string summary(256, ' ');
    EXPECT_EQ(LM_DERV(Decay_Der(d), m, control, x, sigma, chi2, true, summary), c.fitted) << c.earlier << c.room;
    // The flag has to be up exactly when a message is expected, also after a good fit that found
    // an earlier error.
    EXPECT_EQ(Optimization_LSQ_Error(), *c.message != '\0') << c.earlier << c.room;
    EXPECT_EQ(Message(), c.message) << c.earlier << c.room;
  }
  Clear_Optimization_LSQ_Error();
}

TEST_F(LsqDrivers, EvaluationLimitsAndTheirVerdicts) {
  const Decay d = Read_Decay();
  // LM_DER takes the limit as it is; Rosenbrock needs more than 10 evaluations.
  LM_Der_Model rosenbrock = [](std::int32_t, std::int32_t, std::span<const float> x, std::span<float> f,
                               Real_Matrix_Type& j, std::int32_t& iflag) {
    if (iflag == 1) lsq_test::Residuals<float>(0, x.data(), f.data());
    if (iflag == 2) lsq_test::Jacobian<float>(0, x.data(), j.Elements.data(), j.Rows);
  };
  LSQ_Parameter_Vector_Type v;
  v.count = 2;
  v.value[0] = -1.2f;
  v.value[1] = 1.0f;
  v.code[0] = v.code[1] = 1;
  // The limit of 3 lies below 5 n = 10, the bound under which the other two drivers would replace
  // it; LM_DER must leave it at 3 and stop there.
  LSQ_Control_Type control = Control(2, 1e-5f, 3);
  float chi2 = 0;
  std::string summary(256, ' ');
  LM_DER(rosenbrock, 2, control, v, chi2, true, summary);
  EXPECT_EQ(control.ncyc, 3);
  EXPECT_FALSE(control.converged);
  EXPECT_EQ(Trimmed(summary),
            "Convergence NOT reached: Number of calls to model function with iflag=1 has reached      3");
  // LM_DIF raises a limit below 5 n to 200 (n + 1), LM_DERV to 100 (n + 1).
  LSQ_Parameter_Vector_Type dv = Decay_Vector();
  // The driver writes the limit it used back into the control. For n = 3 the bound is 15: 10 lies
  // below it and becomes 200 * 4 = 800, while 15 itself is not below and stays.
  control = Control(3, 1e-5f, 10);
  LM_DIF(Decay_Dif(d), 20, control, dv, chi2, summary);
  EXPECT_EQ(control.ncyc, 800);
  control = Control(3, 1e-5f, 15);
  LM_DIF(Decay_Dif(d), 20, control, dv, chi2, summary);
  EXPECT_EQ(control.ncyc, 15);
  // One parameter puts the bound at 5, so the limit of 3 is raised to 100 * 2 = 200.
  control = Control(1, 1e-5f, 3);
  std::vector<float> x = {1.0f}, sigma = {0.0f};
  // The residuals are (p - 2) i, linear in the parameter and zero at p = 2, so the raised limit is
  // ample.
  LM_Der_Model line = [](std::int32_t m, std::int32_t, std::span<const float> p, std::span<float> f,
                         Real_Matrix_Type& j, std::int32_t& iflag) {
    for (std::int32_t i = 0; i < m; ++i) {
      if (iflag == 1) f[static_cast<std::size_t>(i)] = p[0] * static_cast<float>(i) - 2.0f * static_cast<float>(i);
      if (iflag == 2) j(i, 0) = static_cast<float>(i);
    }
  };
  LM_DERV(line, 5, control, x, sigma, chi2, true, summary);
  EXPECT_EQ(control.ncyc, 200);
  EXPECT_NEAR(x[0], 2.0f, 1e-5f);
  // A verdict longer than the text is cut at its length.
  std::string short_summary(40, ' ');
  // The control is built anew because the fit above overwrote its limit with 200; x goes back to
  // its start for the same reason.
  control = Control(1, 1e-5f, 3);
  x = {1.0f};
  LM_DERV(line, 5, control, x, sigma, chi2, true, short_summary);
  EXPECT_EQ(short_summary, "Tikhonov regularization:  0.0000        ");
}

// Codes 1, 1, 2, 3, 0 tie entries 0 and 1 to free parameter 1. Tied entries receive the shift of
// the parameter times their multiplier, not its value: if the amplitude goes from 1 to 3, entry 1
// goes from 10 to 10 - 0.5 * 2 = 9.
TEST_F(LsqDrivers, NumberedCodesMoveEntriesByTheirMultipliers) {
  const Decay d = Read_Decay();
  for (bool der : {true, false}) {
    LSQ_Parameter_Vector_Type v;
    v.count = 5;
    v.numbered_codes = true;
    const float start[] = {1.0f, 10.0f, 1.0f, 0.0f, 5.0f};
    const std::int16_t codes[] = {1, 1, 2, 3, 0};
    const float multipliers[] = {1.0f, -0.5f, 1.0f, 1.0f, 1.0f};
    for (std::size_t i = 0; i < 5; ++i) {
      v.value[i] = start[i];
      v.code[i] = codes[i];
      v.multiplier[i] = multipliers[i];
      v.name[i] = "p" + std::to_string(i + 1);
      v.sigma[i] = 3.0f;
    }
    LSQ_Control_Type control = Control(3);
    float chi2 = 0;
    std::string summary(256, ' ');
    Fit_Vector(der, Decay_Der(d), Decay_Dif(d), 20, control, v, chi2, summary);
    EXPECT_TRUE(control.converged);
    // Measured from the start of entry 0, which shows that the fit of parameter 1 began at 1 and
    // not at the 10 of the second entry with that code.
    const float delta = v.value[0] - start[0];
    EXPECT_NEAR(delta, d.x[0] - 1.0, 1e-3);
    EXPECT_FLOAT_EQ(v.value[1], 10.0f - 0.5f * delta);
    // The multiplier is applied with its sign, so the sigma of an entry with a negative multiplier
    // comes out negative.
    EXPECT_FLOAT_EQ(v.sigma[1], -0.5f * v.sigma[0]);
    EXPECT_EQ(v.value[4], 5.0f);
    EXPECT_EQ(v.sigma[4], 0.0f);
    // The second free parameter is named after the third entry, since p2 shares code 1 with p1.
    EXPECT_EQ(Trimmed(LSQ_Free_Names[1]), "p3");
  }
}

/// The decay with extra parameters of its amplitude: a(1) + ... + a(k) multiplies the
/// exponential, and a last parameter on which nothing depends.
struct Extended_Decay {
  // Held by reference, so the data must outlive this object.
  const Decay& d;
  // Fixes the layout: amplitudes at 0 to k - 1, then the rate at k, the background at k + 1 and
  // the idle parameter at k + 2. For k = 12 these are 12, 13 and 14.
  std::int32_t amplitudes;
  void Residuals(std::span<const float> p, std::span<float> f) const {
    float a = 0;
    for (std::int32_t k = 0; k < amplitudes; ++k) a += p[static_cast<std::size_t>(k)];
    const std::vector<float> q = {a, p[static_cast<std::size_t>(amplitudes)],
                                  p[static_cast<std::size_t>(amplitudes + 1)]};
    Decay_Residuals(d, q, f);
  }
  // The model depends on the sum of the amplitudes, so by the chain rule each amplitude has the
  // derivative of the sum. Their columns are identical, and with more than one amplitude J^T J is
  // singular.
  void Jacobian(std::span<const float> p, Real_Matrix_Type& j) const {
    float a = 0;
    for (std::int32_t k = 0; k < amplitudes; ++k) a += p[static_cast<std::size_t>(k)];
    const std::vector<float> q = {a, p[static_cast<std::size_t>(amplitudes)],
                                  p[static_cast<std::size_t>(amplitudes + 1)]};
    // The decay columns are formed in a matrix of their own, since Decay_Jacobian writes columns 0
    // to 2 whatever the layout of j.
    Real_Matrix_Type three(j.Rows, 3);
    Decay_Jacobian(d, q, three);
    for (std::int32_t i = 0; i < j.Rows; ++i) {
      for (std::int32_t k = 0; k < amplitudes; ++k) j(i, k) = three(i, 0);
      j(i, amplitudes) = three(i, 1);
      j(i, amplitudes + 1) = three(i, 2);
      // The idle column exists only while its parameter is refined. With 12 amplitudes and code 0
      // for entry 14 the matrix has 14 columns, and index 14 would lie outside it.
      if (j.Columns > amplitudes + 2) j(i, amplitudes + 2) = 0.0f;
    }
  }
  // Captures this, so the Extended_Decay has to live as long as the model; the tests keep it in a
  // local variable for that reason.
  LM_Der_Model Der() const {
    return [this](std::int32_t, std::int32_t, std::span<const float> p, std::span<float> f, Real_Matrix_Type& j,
                  std::int32_t& iflag) {
      if (iflag == 1) Residuals(p, f);
      if (iflag == 2) Jacobian(p, j);
    };
  }
  LM_Dif_Model Dif() const {
    return [this](std::int32_t, std::int32_t, std::span<const float> p, std::span<float> f, std::int32_t& iflag) {
      if (iflag != 0) Residuals(p, f);
    };
  }
  LSQ_Parameter_Vector_Type Vector() const {
    LSQ_Parameter_Vector_Type v;
    v.count = amplitudes + 3;
    for (std::int32_t k = 0; k < v.count; ++k) {
      // The amplitudes start at 1 / k each, so that their sum is 1 and the fit begins at the same
      // curve for any k.
      v.value[static_cast<std::size_t>(k)] = k < amplitudes ? 1.0f / static_cast<float>(amplitudes) : 1.0f;
      v.code[static_cast<std::size_t>(k)] = 1;
    }
    v.value[static_cast<std::size_t>(amplitudes + 1)] = 0.0f;
    return v;
  }
};

// A parameter on which no residual depends: its curvature row is 0, the normalised
// matrix stays invertible through its diagonal, and its sigma is sqrt(1 / diagonal).
TEST_F(LsqDrivers, AParameterWithoutInfluenceGetsTheSigmaOfTheDiagonal) {
  const Decay d = Read_Decay();
  const Extended_Decay e{d, 1};
  for (bool der : {true, false}) {
    LSQ_Parameter_Vector_Type v = e.Vector();
    LSQ_Control_Type control = Control(4);
    float chi2 = 0;
    std::string summary(256, ' ');
    Fit_Vector(der, e.Der(), e.Dif(), 20, control, v, chi2, summary);
    EXPECT_FALSE(Optimization_LSQ_Error());
    // The two values point to the diagonal of the normalised matrix: sqrt(1 / 1.00001) = 0.999995
    // for LM_DER and sqrt(1 / 1.0001) = 0.99995 for LM_DIF. The tolerance of 2e-6 is tight enough
    // to tell them apart.
    EXPECT_NEAR(v.sigma[3], der ? 0.999995f : 0.99995f, 2e-6f);
    EXPECT_NEAR(v.sigma[0], d.sigma[0], (der ? 1e-3 : 1e-2) * d.sigma[0]);
  }
  // LM_DERV inverts the curvature matrix itself: singular, regularised, and the
  // parameter's sigma is large.
  LSQ_Control_Type control = Control(4);
  std::vector<float> x = {1.0f, 1.0f, 0.0f, 1.0f}, sigma(4);
  float chi2 = 0;
  std::string summary(256, ' ');
  LM_DERV(e.Der(), 20, control, x, sigma, chi2, true, summary);
  // The flag is raised here although the fit converged: the message reports a regularised
  // inversion, so a caller has to read control.converged to learn how the fit itself ended.
  EXPECT_TRUE(Optimization_LSQ_Error());
  EXPECT_EQ(Message(),
            "Regularization (SVD,Tikhonov) of the final Curvature Matrix OK! ... bigger Standard Deviations");
  EXPECT_GT(sigma[3], 100.0f * sigma[0]);
  // The regularisation falls on the direction without influence; the amplitude keeps its sigma
  // within one per cent.
  EXPECT_NEAR(sigma[0], d.sigma[0], 1e-2 * d.sigma[0]);
  EXPECT_TRUE(control.converged);
  EXPECT_EQ(summary.rfind("Tikhonov regularization:", 0), 0u);
  // A regular matrix is reported with 0.0000, so its absence shows that a nonzero regularisation
  // was applied and written into the verdict.
  EXPECT_EQ(summary.find("Tikhonov regularization:  0.0000 "), std::string::npos) << summary;
}

// Twelve copies of the amplitude make the normalised matrix singular in single precision.
TEST_F(LsqDrivers, ASingularFinalMatrixRaisesTheErrorAndKeepsTheVerdict) {
  const Decay d = Read_Decay();
  const Extended_Decay e{d, 12};
  for (bool der : {true, false}) {
    SCOPED_TRACE(der ? "LM_DER" : "LM_DIF");
    Clear_Optimization_LSQ_Error();
    LSQ_Parameter_Vector_Type v = e.Vector();
    v.code[14] = 0;  // the parameter without influence stays out
    // Fourteen parameters are free. LM_DER uses 400 as given, while the 0 for LM_DIF lies below 5
    // * 14 = 70 and is raised to 200 * 15 = 3000.
    LSQ_Control_Type control = Control(14, 1e-5f, der ? 400 : 0);
    float chi2 = 0;
    std::string summary(256, ' ');
    Fit_Vector(der, e.Der(), e.Dif(), 20, control, v, chi2, summary);
    EXPECT_TRUE(Optimization_LSQ_Error());
    // The drivers differ after a singular matrix: LM_DER leaves the sigmas at 0, and LM_DIF still
    // provides values but calls them dubious in its message.
    if (der) {
      EXPECT_EQ(Message(), " Singular Matrix at the end of LM_Der for calculating std deviations ...");
      for (int k = 0; k < 14; ++k) EXPECT_EQ(v.sigma[static_cast<std::size_t>(k)], 0.0f);
    } else {
      EXPECT_EQ(Message(),
                " => Singular Matrix at the end of LM_Der for calculating std deviations ... provided sigmas are "
                "dubious!");
      EXPECT_GT(v.sigma[12], 0.0f);
    }
    // Differences in single precision wander along the twelve equal directions; the
    // analytic fit converges, and its verdict survives the singular matrix.
    if (der) {
      EXPECT_TRUE(control.converged) << summary;
      EXPECT_EQ(summary.rfind("Initial Chi2:", 0), 0u) << summary;
      // Single amplitudes are not determined, because any split with the same sum gives the same
      // curve. The sum is what can be compared with the reference amplitude.
      float a = 0;
      for (int k = 0; k < 12; ++k) a += v.value[static_cast<std::size_t>(k)];
      EXPECT_NEAR(a, d.x[0], 1e-3 * d.x[0]);
    }
  }
}

TEST_F(LsqDrivers, AStopRequestedByTheModelLeavesTheVerdictBlank) {
  const Decay d = Read_Decay();
  int calls = 0;
  LM_Dif_Model dif = [&](std::int32_t, std::int32_t, std::span<const float> p, std::span<float> f,
                         std::int32_t& iflag) {
    Decay_Residuals(d, p, f);
    // The residuals are written before the stop is requested, and the ninth call falls inside the
    // iterations, so the fit ends with a finite chi2 and not with the 1e35 of a refused one.
    if (++calls == 9) iflag = -3;
  };
  LSQ_Parameter_Vector_Type v = Decay_Vector();
  LSQ_Control_Type control = Control(3);
  float chi2 = 0;
  // Filled with x and not with blanks, so that an empty verdict proves the driver has blanked the
  // text.
  std::string summary(256, 'x');
  LM_DIF(dif, 20, control, v, chi2, summary);
  EXPECT_FALSE(control.converged);
  EXPECT_EQ(Trimmed(summary), "");
  EXPECT_LT(chi2, 1.0e35f);
  EXPECT_NE(v.sigma[0], 7.0f);
}

TEST_F(LsqDrivers, DifferenceFitListsItsMatricesOfThisFitOnly) {
  const Decay d = Read_Decay();
  Allocate_LSQ_Matrices();
  // Both elements lie outside the 3 by 3 block of this fit. A search over the whole matrix would
  // list 1e6 and -1e6 as the extremes.
  LSQ_Correlation_Matrix(100, 100) = 1.0e6f;  // left by an earlier, larger fit
  LSQ_Correlation_Matrix(200, 7) = -1.0e6f;
  LSQ_Parameter_Vector_Type v = Decay_Vector();
  LSQ_Control_Type control = Control(3);
  float chi2 = 0;
  std::string summary(256, ' ');
  // The last argument is the output unit on which the driver lists its matrices; the empty braces
  // before it leave out the residuals.
  const auto lines = Captured([&](int u) { LM_DIF(Decay_Dif(d), 20, control, v, chi2, summary, {}, u); });
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "  Output pseudo-Jacobian for     3 free parameters");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)].size(), 30u);
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "  Diagonal of the calculated Curvature matrix for     3 free parameters");
  EXPECT_EQ(lines[7], "  Maxvalue of Correl before inversion:      1.000    ");
  EXPECT_EQ(lines[8].rfind("  Minvalue of Correl before inversion: ", 0), 0u);
  // The number starts after the 39 characters of the label. A normalised element cannot reach -1
  // for independent columns, whereas the planted one would give -1e6.
  EXPECT_GT(std::stof(lines[8].substr(39)), -1.0f);
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], "  Diagonal of the Inverse Correlation matrix for     3 free parameters");
  EXPECT_EQ(lines[12], "");
  EXPECT_EQ(lines[13], "  Variances for     3 free parameters");
  // The variances are the squares of the sigmas.
  std::istringstream variances(lines[14]);
  float v1 = 0;
  variances >> v1;
  // The variance is read back from rounded text, hence a relative tolerance of 2e-3 and not a
  // comparison to the last bit.
  EXPECT_NEAR(std::sqrt(v1), v.sigma[0], 2e-3f * v.sigma[0]);
}

// A linear fit of 300 parameters: the products of the curvature matrix run on all
// threads, and give J^T J in the order of the parameters.
TEST_F(LsqDrivers, LargeFitsFormTheCurvatureMatrixOnAllThreads) {
  // Enough observations that the determinant of the normalised matrix stays above the
  // 1e-36 under which the inversion calls a matrix singular.
  const std::int32_t m = 1500, n = 300;
  Real_Matrix_Type a(m, n);
  unsigned seed = 7;
  // A linear congruential generator, so the matrix is the same in every run. The shift by 9 keeps
  // 23 bits, which a float holds exactly, and the division by 2^23 and the offset bring the
  // elements into the range from -0.5 up to, but not including, 0.5.
  for (auto& e : a.Elements) {
    seed = seed * 1664525u + 1013904223u;
    e = static_cast<float>(seed >> 9) / static_cast<float>(1u << 23) - 0.5f;
  }
  std::vector<float> truth(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(m), 0.0f);
  // The true parameters run from 1 to 3.99. Being distinct, they reveal a result that comes back
  // in the pivoted order.
  for (std::int32_t j = 0; j < n; ++j) truth[static_cast<std::size_t>(j)] = 1.0f + 0.01f * static_cast<float>(j);
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < m; ++i) y[static_cast<std::size_t>(i)] += a(i, j) * truth[static_cast<std::size_t>(j)];
  LM_Der_Model linear = [&](std::int32_t, std::int32_t, std::span<const float> p, std::span<float> f,
                            Real_Matrix_Type& jac, std::int32_t& iflag) {
    if (iflag == 1)
      for (std::int32_t i = 0; i < m; ++i) {
        float sum = -y[static_cast<std::size_t>(i)];
        for (std::int32_t j = 0; j < n; ++j) sum += a(i, j) * p[static_cast<std::size_t>(j)];
        f[static_cast<std::size_t>(i)] = sum;
      }
    // The model is linear, so its Jacobian is the constant matrix a at every point.
    if (iflag == 2) jac = a;
  };
  LSQ_Parameter_Vector_Type v;
  v.count = n;
  for (std::int32_t j = 0; j < n; ++j) v.code[static_cast<std::size_t>(j)] = 1;
  LSQ_Control_Type control = Control(n, 1e-5f, 1000);
  float chi2 = 0;
  std::string summary(256, ' ');
  LM_DER(linear, m, control, v, chi2, true, summary);
  EXPECT_FALSE(Optimization_LSQ_Error());
  for (std::int32_t j = 0; j < n; j += 37)
    EXPECT_NEAR(v.value[static_cast<std::size_t>(j)], truth[static_cast<std::size_t>(j)], 2e-3f);
  // A diagonal element, one from each triangle and a pair of neighbours: together they check the
  // symmetry and the return from pivoted to parameter order. A diagonal element is near 1500 / 12
  // = 125, the mean square of the uniform elements being 1 / 12.
  for (const auto& [k, l] : {std::pair{0, 0}, std::pair{5, 290}, std::pair{299, 17}, std::pair{150, 151}}) {
    double ata = 0;
    for (std::int32_t i = 0; i < m; ++i) ata += static_cast<double>(a(i, k)) * a(i, l);
    EXPECT_NEAR(LSQ_Curvature_Matrix(k, l), ata, 1e-3 * std::max(1.0, std::fabs(ata)));
  }
}

// chi2 divides the squared norm by m - n, at least by 1, and a norm of 1e15 or more
// is taken as it is.
TEST_F(LsqDrivers, Chi2DividesByTheDegreesOfFreedom) {
  // The fit brings f1 to 0 and leaves m - 1 residuals of size 3. For m = 2, 3 and 4 the squared
  // norms are 9, 18 and 27; the divisors max(1, m - 2) are 1, 1 and 2, giving 9, 18 and 13.5.
  for (const auto& [m, level, expected] :
       {std::tuple{2, 3.0f, 9.0f}, std::tuple{3, 3.0f, 18.0f}, std::tuple{4, 3.0f, 13.5f},
        std::tuple{2, 1.0e16f, 1.0e16f}}) {
    // f1 = x1 - 1 and constant residuals; x2 has no influence.
    LM_Der_Model model = [level](std::int32_t mm, std::int32_t, std::span<const float> p, std::span<float> f,
                                 Real_Matrix_Type& j, std::int32_t& iflag) {
      for (std::int32_t i = 0; i < mm; ++i) {
        if (iflag == 1) f[static_cast<std::size_t>(i)] = i == 0 ? p[0] - 1.0f : level;
        if (iflag == 2) {
          j(i, 0) = i == 0 ? 1.0f : 0.0f;
          j(i, 1) = 0.0f;
        }
      }
    };
    LSQ_Parameter_Vector_Type v;
    v.count = 2;
    v.code[0] = v.code[1] = 1;
    LSQ_Control_Type control = Control(2);
    float chi2 = 0;
    std::string summary(256, ' ');
    LM_DER(model, m, control, v, chi2, true, summary);
    const float norm_of_constants = level * std::sqrt(static_cast<float>(m - 1));
    // In the case of 1e16 the norm itself is expected, neither squared nor divided: with m = 2
    // there is one constant residual, so it equals the level.
    EXPECT_FLOAT_EQ(chi2, level > 1e15f ? norm_of_constants : expected) << m;
    // At 1e16 the contribution of f1 is lost in the rounding of a float norm, so that fit says
    // nothing about x1 and its value is not checked.
    if (level < 1e15f) {
      EXPECT_NEAR(v.value[0], 1.0f, 1e-5f);
    }
  }
}

// ---------------------------------------------------------------------------
// Simple drivers
// ---------------------------------------------------------------------------
TEST_F(LsqDrivers, SimpleDriversRunTheCoreFromATolerance) {
  const Decay d = Read_Decay();
  int calls = 0;
  // Wraps the decay model with a counter and passes iflag on by reference, so the requests reach
  // the inner model unchanged.
  LM_Der_Model der = [&](std::int32_t m, std::int32_t n, std::span<const float> p, std::span<float> f,
                         Real_Matrix_Type& j, std::int32_t& iflag) {
    ++calls;
    Decay_Der(d)(m, n, p, f, j, iflag);
  };
  LM_Dif_Model dif = [&](std::int32_t m, std::int32_t n, std::span<const float> p, std::span<float> f,
                         std::int32_t& iflag) {
    ++calls;
    Decay_Dif(d)(m, n, p, f, iflag);
  };
  std::vector<float> x = {1, 1, 0}, fvec(20);
  Real_Matrix_Type fjac;
  std::vector<std::int32_t> ipvt;
  std::int32_t info = -1;
  // Refused input: info 0 and no call.
  for (const auto& [m, n, tol] : {std::tuple{20, 0, 1e-5f}, std::tuple{2, 3, 1e-5f}, std::tuple{20, 3, -1.0f}}) {
    LM_Der_Simple(der, m, n, x, fvec, fjac, tol, 0, info, ipvt);
    EXPECT_EQ(info, 0);
    LM_Dif_Simple(dif, m, n, x, fvec, tol, 0, info, ipvt);
    EXPECT_EQ(info, 0);
  }
  EXPECT_EQ(calls, 0);
  LM_Der_Simple(der, 20, 3, x, fvec, fjac, 1e-5f, 0, info, ipvt);
  // Codes 1 to 4 are the convergence verdicts of the MINPACK routines; 0 is improper input, and 5
  // and above mean the evaluation limit or a tolerance that is too small.
  EXPECT_GE(info, 1);
  EXPECT_LE(info, 4);
  EXPECT_NEAR(x[1], d.x[1], 1e-4);
  x = {1, 1, 0};
  LM_Dif_Simple(dif, 20, 3, x, fvec, 1e-5f, 0, info, ipvt);
  EXPECT_GE(info, 1);
  EXPECT_LE(info, 4);
  EXPECT_NEAR(x[1], d.x[1], 1e-3);
  // The order of the pivots depends on the column norms, so they are sorted first: the check is
  // that they form a permutation counted from 1.
  std::vector<std::int32_t> sorted = ipvt;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::int32_t>{1, 2, 3}));
  // A stop of the model comes back as its code; the limits are 100 (n + 1) and 200 (n + 1).
  LM_Dif_Model stopping = [](std::int32_t, std::int32_t, std::span<const float>, std::span<float> f,
                             std::int32_t& iflag) {
    f[0] = 1.0f;
    // The stop comes on the first difference call, before any step is taken, and its code has to
    // arrive in info unchanged.
    if (iflag == 2) iflag = -3;
  };
  x = {1, 1, 0};
  LM_Dif_Simple(stopping, 20, 3, x, fvec, 1e-5f, 0, info, ipvt);
  EXPECT_EQ(info, -3);
  int evaluations = 0;
  LM_Der_Model counted = [&](std::int32_t, std::int32_t, std::span<const float> p, std::span<float> f,
                             Real_Matrix_Type& j, std::int32_t& iflag) {
    if (iflag == 1) ++evaluations;
    if (iflag == 1) lsq_test::Residuals<float>(0, p.data(), f.data());
    if (iflag == 2) lsq_test::Jacobian<float>(0, p.data(), j.Elements.data(), j.Rows);
  };
  x = {-1.2f, 1.0f};
  std::vector<float> f2(2);
  // A tolerance of 0 drives the fit to the end of single precision. MINPACK's simple drivers turn
  // code 8 into 4, so 8 must not appear, and the residual calls stay within 100 * (2 + 1) = 300.
  LM_Der_Simple(counted, 2, 2, x, f2, fjac, 0.0f, 0, info, ipvt);
  EXPECT_NE(info, 8);
  EXPECT_LE(evaluations, 300);
}

}  // namespace
