// One cycle of the plotting program's constant-wavelength profile fit: 50 pseudo-Voigt peaks
// over 5000 points (2theta 10 to 110 degrees, a peak every 2 degrees, 7 background points),
// every parameter refined. Cases:
//   Jacobian/points/params   the Jacobian sweep of the fitted range through the residual
//                            callback (profile and derivatives at every point)
//   Cycle/points/params      the sweep and the QR factorisation of the Jacobian that the
//                            Levenberg-Marquardt step works on (its normal matrix)
//   Asym_Jacobian/...        the sweep with axial-divergence asymmetry (S_L, D_L > 0)
//   Dsyrk/points/params      floor: the BLAS dsyrk forming the normal matrix A^T A of a dense
//                            Jacobian of the same shape.
// Ratio = case time / Dsyrk time at the same size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "library/numerics/axial_divergence.hpp"
#include "library/optimisation/optimization_lsq.hpp"
#include "programs/zorvek/profiles/fit_models.hpp"

#include "bench/dsyrk_floor.hpp"

namespace {

constexpr int Points = 5000, Peaks = 50, Nbac = 7;

struct Fit_Case {
  zv::Fit_Model_Type model;
  orvl::LSQ_Parameter_Vector_Type vector;
  orvl::LSQ_Observations_Type obs;
  orvl::LSQ_Control_Type control;
  std::vector<float> free;
  int n = 0;
};

Fit_Case Make_Case(bool asymmetry) {
  orvl::Set_Gauss_Legendre_Tables();
  Fit_Case c;
  zv::Fit_Model_Type& m = c.model;
  m.Nbac = Nbac;
  for (int i = 0; i < Nbac; ++i) m.Bgr_X.push_back(10.0f + 100.0f * static_cast<float>(i) / (Nbac - 1));
  m.Asym_On = asymmetry;
  orvl::LSQ_Parameter_Vector_Type& v = c.vector;
  v.count = Nbac + 4 * Peaks + 9;
  const float globals[9] = {0.0f, asymmetry ? 0.02f : 0.0f, asymmetry ? 0.01f : 0.0f, 0.002f, -0.002f, 0.005f,
                            0.0f, 0.5f, 0.0f};
  for (int k = 1; k <= 9; ++k) zv::Par(v, k) = globals[k - 1];
  for (int i = 1; i <= Nbac; ++i) zv::Par(v, 9 + i) = 100.0f;
  for (int j = 0; j < Peaks; ++j) {
    const int at = Nbac + 10 + 4 * j;
    zv::Par(v, at) = 11.0f + 2.0f * static_cast<float>(j);
    zv::Par(v, at + 1) = 500.0f;
  }
  // Every parameter refined but the ratio and Z (which the model holds still at 0).
  for (int k = 1; k <= v.count; ++k) zv::Code(v, k) = (k == 1 || k == 7) ? 0 : 1;
  for (int k = 1; k <= v.count; ++k)
    if (zv::Code(v, k) != 0) c.free.push_back(zv::Par(v, k));
  c.n = static_cast<int>(c.free.size());
  c.obs.nobs = Points;
  for (int i = 0; i < Points; ++i) {
    const float x = 10.0f + 100.0f * static_cast<float>(i) / Points;
    c.obs.x.push_back(x);
    c.obs.y_obs.push_back(100.0f);
    c.obs.y_calc.push_back(0.0f);
    c.obs.weight.push_back(1.0f);
    m.Sigma.push_back(10.0f);
  }
  m.CW_Point_Background.assign(Points, 0.0f);
  return c;
}

void Sweep(Fit_Case& c, orvl::Real_Matrix_Type& jac) {
  std::vector<float> residuals(Points);
  zv::Fit_Residuals(zv::Fit_Model_Kind::Constant_Wavelength, c.model, c.vector, c.obs, c.control, Points, c.n, c.free,
                    residuals, jac, 2);
}

void Jacobian(benchmark::State& state, bool asymmetry) {
  Fit_Case c = Make_Case(asymmetry);
  orvl::Real_Matrix_Type jac(Points, c.n);
  for (auto _ : state) {
    Sweep(c, jac);
    benchmark::DoNotOptimize(jac.Elements.data());
  }
  state.counters["params"] = c.n;
}

void BM_Jacobian(benchmark::State& state) { Jacobian(state, false); }
void BM_Asym_Jacobian(benchmark::State& state) { Jacobian(state, true); }

void BM_Cycle(benchmark::State& state) {
  Fit_Case c = Make_Case(false);
  orvl::Real_Matrix_Type jac(Points, c.n);
  std::vector<std::int32_t> ipvt;
  std::vector<float> rdiag, acnorm;
  for (auto _ : state) {
    Sweep(c, jac);
    orvl::QR_Factorization(Points, c.n, jac, true, ipvt, rdiag, acnorm);
    benchmark::DoNotOptimize(rdiag.data());
  }
  state.counters["params"] = c.n;
}

#ifdef ORVL_HAVE_CBLAS
void BM_Dsyrk(benchmark::State& state) {
  const int n = Make_Case(false).n;
  std::vector<double> a(static_cast<std::size_t>(orvl_bench::Dsyrk_Block) * n);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = std::sin(0.001 * static_cast<double>(i));
  std::vector<double> c(static_cast<std::size_t>(n) * n);
  for (auto _ : state) {
    orvl_bench::Dsyrk_Rows(a, n, Points, c);
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["params"] = n;
}
BENCHMARK(BM_Dsyrk)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_Jacobian)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cycle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Asym_Jacobian)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
