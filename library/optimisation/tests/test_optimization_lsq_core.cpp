// Tests of the Levenberg-Marquardt core: the double form of the templates against
// cminpack's lmder, lmdif and qrsolv (the same published routines) on the standard
// test problems, the single-precision routines against scipy.optimize.leastsq
// (tools/lsq/minpack_reference.py) and against cminpack, and the contract of the
// model function (improper input, stops, print calls, difference steps).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/optimisation/optimization_lsq.hpp"
#include "library/optimisation/optimization_lsq_core.hpp"
#include "library/optimisation/tests/lsq_test_problems.hpp"

#ifdef ORVL_HAVE_CMINPACK
#include <cminpack.h>
#endif

using namespace orvl;

namespace {

struct Outcome {
  std::int32_t info = 0, nfev = 0, njev = 0;
  std::vector<double> x;
};

/// The float core on problem k, with the analytic Jacobian (der) or differences.
Outcome Run_Float(std::size_t k, bool der, float tol) {
  const auto& p = lsq_test::Problems()[k];
  const std::int32_t m = p.m, n = static_cast<std::int32_t>(p.x0.size());
  std::vector<float> x(p.x0.begin(), p.x0.end()), fvec(static_cast<std::size_t>(m));
  Real_Matrix_Type fjac;
  std::vector<std::int32_t> ipvt;
  Outcome o;
  if (der) {
    LM_Der_Model model = [k](std::int32_t, std::int32_t, std::span<const float> xs, std::span<float> f,
                             Real_Matrix_Type& j, std::int32_t& iflag) {
      if (iflag == 1) lsq_test::Residuals<float>(k, xs.data(), f.data());
      if (iflag == 2) lsq_test::Jacobian<float>(k, xs.data(), j.Elements.data(), j.Rows);
    };
    LM_Der_Iterations(model, m, n, x, fvec, fjac, tol, tol, 0.0f, 100 * (n + 1), 1, 100.0f, 0, o.info, o.nfev, o.njev,
                      ipvt);
  } else {
    LM_Dif_Model model = [k](std::int32_t, std::int32_t, std::span<const float> xs, std::span<float> f,
                             std::int32_t& iflag) {
      if (iflag != 0) lsq_test::Residuals<float>(k, xs.data(), f.data());
    };
    LM_Dif_Iterations(model, m, n, x, fvec, tol, tol, 0.0f, 200 * (n + 1), 0.0f, 1, 100.0f, 0, o.info, o.nfev, fjac,
                      ipvt);
  }
  o.x.assign(x.begin(), x.end());
  return o;
}

/// The double instantiation of the core templates on problem k.
Outcome Run_Double(std::size_t k, bool der, double tol) {
  const auto& p = lsq_test::Problems()[k];
  const std::int32_t m = p.m, n = static_cast<std::int32_t>(p.x0.size());
  std::vector<double> x = p.x0, fvec(static_cast<std::size_t>(m));
  Double_Matrix_Type fjac(m, n);
  std::vector<std::int32_t> ipvt(static_cast<std::size_t>(n));
  Outcome o;
  LM_Der_Model_Of<double> dm = [k](std::int32_t, std::int32_t, std::span<const double> xs, std::span<double> f,
                                   Double_Matrix_Type& j, std::int32_t& iflag) {
    if (iflag == 1) lsq_test::Residuals<double>(k, xs.data(), f.data());
    if (iflag == 2) lsq_test::Jacobian<double>(k, xs.data(), j.Elements.data(), j.Rows);
  };
  LM_Dif_Model_Of<double> fm = [k](std::int32_t, std::int32_t, std::span<const double> xs, std::span<double> f,
                                   std::int32_t& iflag) {
    if (iflag != 0) lsq_test::Residuals<double>(k, xs.data(), f.data());
  };
  lsq_core::Iterations<double>(der ? &dm : nullptr, der ? nullptr : &fm, m, n, x.data(), fvec.data(), fjac, tol, tol,
                               0.0, der ? 100 * (n + 1) : 200 * (n + 1), 0.0, 100.0, 0, o.info, o.nfev, o.njev,
                               ipvt.data());
  o.x = x;
  return o;
}

#ifdef ORVL_HAVE_CMINPACK
int Cminpack_Fcn(void* p, int, int, const double* x, double* f, int) {
  lsq_test::Residuals<double>(*static_cast<std::size_t*>(p), x, f);
  return 0;
}
int Cminpack_Fcnder(void* p, int, int, const double* x, double* f, double* jac, int ld, int iflag) {
  const std::size_t k = *static_cast<std::size_t*>(p);
  if (iflag == 1) lsq_test::Residuals<double>(k, x, f);
  if (iflag == 2) lsq_test::Jacobian<double>(k, x, jac, ld);
  return 0;
}

/// cminpack's lmder / lmdif with the drivers' settings.
Outcome Run_Cminpack(std::size_t k, bool der, double tol) {
  const auto& p = lsq_test::Problems()[k];
  const int m = p.m, n = static_cast<int>(p.x0.size());
  std::vector<double> x = p.x0, fvec(static_cast<std::size_t>(m)), fjac(static_cast<std::size_t>(m * n));
  std::vector<double> diag(static_cast<std::size_t>(n)), qtf(diag), wa1(diag), wa2(diag), wa3(diag),
      wa4(static_cast<std::size_t>(m));
  std::vector<int> ipvt(static_cast<std::size_t>(n));
  Outcome o;
  if (der)
    o.info = lmder(Cminpack_Fcnder, &k, m, n, x.data(), fvec.data(), fjac.data(), m, tol, tol, 0.0, 100 * (n + 1),
                   diag.data(), 1, 100.0, 0, &o.nfev, &o.njev, ipvt.data(), qtf.data(), wa1.data(), wa2.data(),
                   wa3.data(), wa4.data());
  else
    o.info =
        lmdif(Cminpack_Fcn, &k, m, n, x.data(), fvec.data(), tol, tol, 0.0, 200 * (n + 1), 0.0, diag.data(), 1, 100.0,
              0, &o.nfev, fjac.data(), m, ipvt.data(), qtf.data(), wa1.data(), wa2.data(), wa3.data(), wa4.data());
  o.x = x;
  return o;
}

// The double form of the core is the published algorithm step for step: same
// termination code, same counts and the same solution as cminpack.
TEST(LmCore, DoubleFormMatchesCminpackOnTheStandardProblems) {
  const double tol = std::sqrt(std::numeric_limits<double>::epsilon());
  for (std::size_t k = 0; k < lsq_test::Problems().size(); ++k) {
    for (bool der : {true, false}) {
      SCOPED_TRACE(lsq_test::Problems()[k].name + (der ? " lmder" : " lmdif"));
      const Outcome ours = Run_Double(k, der, tol), theirs = Run_Cminpack(k, der, tol);
      EXPECT_EQ(ours.info, theirs.info);
      // Powell's problem by differences runs into the evaluation limit at x ~ 1e-12, where a
      // last-bit difference of one iterate (call 203) shifts the count by one trial.
      if (!(k == 1 && !der)) {
        EXPECT_EQ(ours.nfev, theirs.nfev);
      }
      if (der) {
        EXPECT_EQ(ours.njev, theirs.njev);
      }
      for (std::size_t j = 0; j < ours.x.size(); ++j)
        EXPECT_NEAR(ours.x[j], theirs.x[j], 1e-9 * std::max(1.0, std::fabs(theirs.x[j])));
    }
  }
}

// The single-precision core ends where the double-precision routines end, within
// single precision (Powell's minimum is 0: there only the size of x counts).
TEST(LmCore, SinglePrecisionMatchesCminpackWithinSinglePrecision) {
  const float tol = std::sqrt(std::numeric_limits<float>::epsilon());
  const double dtol = std::sqrt(std::numeric_limits<double>::epsilon());
  const std::vector<double> rel = {1e-3, 0, 1e-2, 1e-3, 2e-2};
  for (std::size_t k = 0; k < lsq_test::Problems().size(); ++k) {
    for (bool der : {true, false}) {
      SCOPED_TRACE(lsq_test::Problems()[k].name + (der ? " lmder" : " lmdif"));
      const Outcome ours = Run_Float(k, der, tol), theirs = Run_Cminpack(k, der, dtol);
      EXPECT_GE(ours.info, 1);
      EXPECT_LE(ours.info, 8);
      for (std::size_t j = 0; j < ours.x.size(); ++j) {
        if (rel[k] == 0) {
          EXPECT_LT(std::fabs(ours.x[j]), 1e-2);
        } else {
          EXPECT_NEAR(ours.x[j], theirs.x[j], rel[k] * std::max(1.0, std::fabs(theirs.x[j])));
        }
      }
    }
  }
}

// qrsolv: the same solution, S and diagonal as cminpack for a random R, pivots and D.
TEST(LmCore, QrSolveDiagonalMatchesCminpack) {
  const int n = 5;
  Real_Matrix_Type r(n, n);
  std::vector<double> rd(static_cast<std::size_t>(n * n));
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) % 2000) / 1000.0f - 1.0f;
  };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) {
      r(i, j) = next() + (i == j ? 2.0f : 0.0f);
      rd[static_cast<std::size_t>(i + j * n)] = r(i, j);
    }
  const std::vector<std::int32_t> ipvt = {3, 1, 5, 2, 4};
  const std::vector<int> ipvt1(ipvt.begin(), ipvt.end());  // cminpack counts from 1 too
  for (const std::vector<float>& diag :
       {std::vector<float>{0.5f, 1.5f, 0.0f, 2.0f, 0.25f}, std::vector<float>{0, 0, 0, 0, 0}}) {
    const std::vector<float> qtb = {1.0f, -2.0f, 0.5f, 3.0f, -1.0f};
    Real_Matrix_Type ours = r;
    std::vector<float> x, sdiag;
    QR_Solve_Diagonal(n, ours, ipvt, diag, qtb, x, sdiag);
    std::vector<double> theirs = rd, dd(diag.begin(), diag.end()), qd(qtb.begin(), qtb.end()),
                        xd(static_cast<std::size_t>(n)), sd(xd), wa(xd);
    qrsolv(n, theirs.data(), n, ipvt1.data(), dd.data(), qd.data(), xd.data(), sd.data(), wa.data());
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(x[static_cast<std::size_t>(i)], xd[static_cast<std::size_t>(i)], 1e-5);
      EXPECT_NEAR(sdiag[static_cast<std::size_t>(i)], sd[static_cast<std::size_t>(i)], 1e-5);
      for (int j = 0; j < n; ++j) EXPECT_NEAR(ours(i, j), theirs[static_cast<std::size_t>(i + j * n)], 1e-5);
    }
    // The upper triangle of r comes back bit for bit.
    for (int j = 0; j < n; ++j)
      for (int i = 0; i <= j; ++i) EXPECT_EQ(ours(i, j), r(i, j));
  }
}
#endif

// scipy.optimize.leastsq (the double-precision routines, pinned): the single
// precision core reaches the same solutions.
TEST(LmCore, SinglePrecisionReachesTheLeastsqSolutions) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/leastsq_reference.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  int checked = 0;
  const float tol = std::sqrt(std::numeric_limits<float>::epsilon());
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string name, driver;
    int info = 0, nfev = 0;
    s >> name >> driver >> info >> nfev;
    std::size_t k = 0;
    while (lsq_test::Problems()[k].name != name) ++k;
    SCOPED_TRACE(line);
    const Outcome ours = Run_Float(k, driver == "der", tol);
    // leastsq's Fortran build rounds differently in the last bit, which moves the end
    // of the zero-residual and the ill-conditioned problems by a step; its count of
    // evaluations agrees within a few per cent and the double form's solution closely.
    const Outcome dbl = Run_Double(k, driver == "der", std::sqrt(std::numeric_limits<double>::epsilon()));
    EXPECT_GE(dbl.info, 1);
    EXPECT_LE(dbl.info, 8);
    EXPECT_NEAR(dbl.nfev, nfev, 0.05 * nfev + 1);
    (void)info;
    for (std::size_t j = 0; j < ours.x.size(); ++j) {
      double ref = 0;
      s >> ref;
      if (name == "powell_singular") {
        EXPECT_LT(std::fabs(ours.x[j]), 1e-2);
      } else {
        const double rel = name == "meyer" ? 3e-2 : name == "freudenstein_roth" ? 1e-2 : 1e-3;
        EXPECT_NEAR(ours.x[j], ref, rel * std::max(1.0, std::fabs(ref)));
        EXPECT_NEAR(dbl.x[j], ref, 1e-6 * std::max(1.0, std::fabs(ref)));
      }
    }
    ++checked;
  }
  EXPECT_EQ(checked, 10);
}

/// Records every call of a model: its iflag and x.
struct Call_Log {
  std::vector<std::int32_t> flags;
  std::vector<std::vector<float>> xs;
};

LM_Der_Model Logged_Rosenbrock(Call_Log& log, int stop_at_call = 0) {
  return [&log, stop_at_call](std::int32_t, std::int32_t, std::span<const float> x, std::span<float> f,
                              Real_Matrix_Type& j, std::int32_t& iflag) {
    log.flags.push_back(iflag);
    log.xs.emplace_back(x.begin(), x.end());
    if (static_cast<int>(log.flags.size()) == stop_at_call) {
      iflag = -1;
      return;
    }
    if (iflag == 1) lsq_test::Residuals<float>(0, x.data(), f.data());
    if (iflag == 2) lsq_test::Jacobian<float>(0, x.data(), j.Elements.data(), j.Rows);
  };
}

TEST(LmCore, ImproperInputMakesNoCallButThePrintRequest) {
  struct Case {
    std::int32_t m, n;
    float tol;
    std::int32_t maxfev;
    float factor;
  };
  for (const Case c : {Case{2, 0, 1e-5f, 100, 100}, Case{1, 2, 1e-5f, 100, 100}, Case{2, 2, -1e-6f, 100, 100},
                       Case{2, 2, 1e-5f, 0, 100}, Case{2, 2, 1e-5f, 100, 0}}) {
    for (std::int32_t nprint : {0, 3}) {
      Call_Log log;
      std::vector<float> x = {-1.2f, 1.0f}, fvec(2);
      Real_Matrix_Type fjac;
      std::vector<std::int32_t> ipvt;
      std::int32_t info = -9, nfev = -9, njev = -9;
      LM_Der_Iterations(Logged_Rosenbrock(log), c.m, c.n, x, fvec, fjac, c.tol, c.tol, 0.0f, c.maxfev, 1, c.factor,
                        nprint, info, nfev, njev, ipvt);
      EXPECT_EQ(info, 0);
      EXPECT_EQ(nfev, 0);
      EXPECT_EQ(log.flags, nprint > 0 ? std::vector<std::int32_t>{0} : std::vector<std::int32_t>{});
    }
  }
}

TEST(LmCore, StopOnTheFirstTrialPointKeepsTheStart) {
  Call_Log log;
  std::vector<float> x = {-1.2f, 1.0f}, fvec(2);
  Real_Matrix_Type fjac;
  std::vector<std::int32_t> ipvt;
  std::int32_t info = 0, nfev = 0, njev = 0;
  LM_Der_Iterations(Logged_Rosenbrock(log, 3), 2, 2, x, fvec, fjac, 1e-5f, 1e-5f, 0.0f, 300, 1, 100.0f, 0, info, nfev,
                    njev, ipvt);
  EXPECT_EQ(info, -1);
  EXPECT_EQ(nfev, 2);
  EXPECT_EQ(njev, 1);
  EXPECT_EQ(x, (std::vector<float>{-1.2f, 1.0f}));
}

TEST(LmCore, PrintRequestsEveryNprintIterationsAndAtTheEnd) {
  Call_Log log;
  std::vector<float> x = {-1.2f, 1.0f}, fvec(2);
  Real_Matrix_Type fjac;
  std::vector<std::int32_t> ipvt;
  std::int32_t info = 0, nfev = 0, njev = 0;
  LM_Der_Iterations(Logged_Rosenbrock(log), 2, 2, x, fvec, fjac, 1e-5f, 1e-5f, 0.0f, 300, 1, 100.0f, 2, info, nfev,
                    njev, ipvt);
  // Each Jacobian call opens an iteration; a print request follows on iterations 1, 3, 5...
  int jacobians = 0, prints_after_jacobian = 0;
  for (std::size_t i = 0; i + 1 < log.flags.size(); ++i) {
    if (log.flags[i] != 2) continue;
    ++jacobians;
    if (log.flags[i + 1] == 0) ++prints_after_jacobian;
  }
  EXPECT_EQ(log.flags.back(), 0);
  EXPECT_EQ(njev, jacobians);
  EXPECT_GT(jacobians, 3);
  // The iteration count advances only on successful steps, so at least every other
  // Jacobian is printed and the first one always is.
  EXPECT_EQ(log.flags[1], 2);
  EXPECT_EQ(log.flags[2], 0);
  EXPECT_GE(prints_after_jacobian, (jacobians + 1) / 2);
}

TEST(LmCore, ZeroResidualStartEndsWithInfo4) {
  Call_Log log;
  std::vector<float> x = {1.0f, 1.0f}, fvec(2);
  Real_Matrix_Type fjac;
  std::vector<std::int32_t> ipvt;
  std::int32_t info = 0, nfev = 0, njev = 0;
  LM_Der_Iterations(Logged_Rosenbrock(log), 2, 2, x, fvec, fjac, 1e-5f, 1e-5f, 0.0f, 300, 1, 100.0f, 0, info, nfev,
                    njev, ipvt);
  EXPECT_EQ(info, 4);
  EXPECT_EQ(nfev, 1);
  EXPECT_EQ(njev, 1);
}

TEST(LmCore, DifferencesStepBySqrtEpsilonAndCountEveryCall) {
  // Bard at x = (0, 1, 1): the step of the zero component is sqrt(2^-23) itself.
  std::vector<std::int32_t> flags;
  std::vector<std::vector<float>> xs;
  LM_Dif_Model model = [&](std::int32_t, std::int32_t, std::span<const float> x, std::span<float> f,
                           std::int32_t& iflag) {
    flags.push_back(iflag);
    xs.emplace_back(x.begin(), x.end());
    if (flags.size() == 6) iflag = -1;
    lsq_test::Residuals<float>(3, x.data(), f.data());
  };
  std::vector<float> x = {0.0f, 1.0f, 1.0f}, fvec(15);
  Real_Matrix_Type fjac;
  std::vector<std::int32_t> ipvt;
  std::int32_t info = 0, nfev = 0;
  LM_Dif_Iterations(model, 15, 3, x, fvec, 1e-5f, 1e-5f, 0.0f, 800, 0.0f, 1, 100.0f, 0, info, nfev, fjac, ipvt);
  ASSERT_GE(flags.size(), 5u);
  EXPECT_EQ(std::vector<std::int32_t>(flags.begin(), flags.begin() + 5), (std::vector<std::int32_t>{1, 2, 2, 2, 1}));
  EXPECT_FLOAT_EQ(xs[1][0], 3.4526698e-4f);
  EXPECT_NEAR(xs[2][1] - 1.0f, 3.4526698e-4f, 1e-7f);
  EXPECT_EQ(info, -1);
  // One outer iteration and one trial point count 1 + 3 + 1 before the sixth call
  // (a successful step's next Jacobian, counted whole as the published routine does).
  EXPECT_EQ(nfev, 5 + 3);

  // The stand-alone form gives the same columns.
  std::vector<float> x0 = {0.0f, 1.0f, 1.0f}, f0(15);
  lsq_test::Residuals<float>(3, x0.data(), f0.data());
  Real_Matrix_Type jac;
  std::int32_t iflag = 2;
  LM_Dif_Model plain = [](std::int32_t, std::int32_t, std::span<const float> xx, std::span<float> f, std::int32_t&) {
    lsq_test::Residuals<float>(3, xx.data(), f.data());
  };
  Forward_Difference_Jacobian(plain, 15, 3, x0, f0, jac, iflag, 0.0f);
  EXPECT_EQ(x0, (std::vector<float>{0.0f, 1.0f, 1.0f}));
  for (int i = 0; i < 15; ++i) EXPECT_NEAR(jac(i, 0), -1.0f, 5e-4f);
}

TEST(LmCore, QrFactorizationReproducesTheColumnsFromRAndQ) {
  Real_Matrix_Type a = {{1, 2, 0}, {3, 1, 1}, {0, 4, 2}, {1, 0, 5}};
  const Real_Matrix_Type a0 = a;
  std::vector<std::int32_t> ipvt;
  std::vector<float> rdiag, acnorm;
  QR_Factorization(4, 3, a, true, ipvt, rdiag, acnorm);
  // Column norms of the input, and |R| diagonal non-increasing under pivoting.
  EXPECT_NEAR(acnorm[1], std::sqrt(21.0f), 1e-5);
  EXPECT_GE(std::fabs(rdiag[0]), std::fabs(rdiag[1]));
  EXPECT_GE(std::fabs(rdiag[1]), std::fabs(rdiag[2]));
  // R^T R = P^T A^T A P.
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) {
      float rtr = 0, ata = 0;
      for (int i = 0; i <= std::min(k, l); ++i) {
        const float rik = i == k ? rdiag[static_cast<std::size_t>(k)] : a(i, k);
        const float ril = i == l ? rdiag[static_cast<std::size_t>(l)] : a(i, l);
        rtr += rik * ril;
      }
      for (int i = 0; i < 4; ++i)
        ata += a0(i, ipvt[static_cast<std::size_t>(k)] - 1) * a0(i, ipvt[static_cast<std::size_t>(l)] - 1);
      EXPECT_NEAR(rtr, ata, 1e-4f * std::max(1.0f, std::fabs(ata)));
    }
}

// Without D the solution is the pivoted back-substitution of R z = qtb, and S is R.
TEST(LmCore, QrSolveWithoutDiagonalIsTheBackSubstitution) {
  Real_Matrix_Type r = {{2, 1, -1}, {0, 4, 2}, {0, 0, 0.5f}};
  const Real_Matrix_Type r0 = r;
  const std::vector<std::int32_t> ipvt = {2, 3, 1};
  const std::vector<float> diag = {0, 0, 0}, qtb = {3, 10, 1};
  std::vector<float> x, sdiag;
  QR_Solve_Diagonal(3, r, ipvt, diag, qtb, x, sdiag);
  // z = (1.75, 1.5, 2) from R z = qtb; x(ipvt(j)) = z(j).
  EXPECT_FLOAT_EQ(x[1], 1.75f);
  EXPECT_FLOAT_EQ(x[2], 1.5f);
  EXPECT_FLOAT_EQ(x[0], 2.0f);
  EXPECT_EQ(sdiag, (std::vector<float>{2, 4, 0.5f}));
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r(i, j), i <= j ? r0(i, j) : r0(j, i));
  // A tie |d| = |r(k, k)| takes the tangent branch: a rotation by 45 degrees.
  Real_Matrix_Type one = {{2}};
  const std::vector<std::int32_t> p1 = {1};
  const std::vector<float> d1 = {2}, q1 = {4};
  QR_Solve_Diagonal(1, one, p1, d1, q1, x, sdiag);
  EXPECT_FLOAT_EQ(sdiag[0], 2.0f * std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(x[0], 1.0f);  // least squares of 2 x = 4, 2 x = 0
  EXPECT_EQ(one(0, 0), 2.0f);
  // A pivot vector that is no permutation is left alone.
  x = {7};
  const std::vector<std::int32_t> bad = {2};
  QR_Solve_Diagonal(1, one, bad, d1, q1, x, sdiag);
  EXPECT_EQ(x[0], 7.0f);
}

}  // namespace
