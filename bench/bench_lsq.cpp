// LM_DER on a profile of 5000 points made of ten pseudo-Voigt peaks (height, position
// and width of each: 30 free parameters), against cminpack's lmder on the same model in
// the same run. The time reported is the time of one outer iteration (one Jacobian)
// outside the model function: the whole fit, less the time spent in the model, divided
// by the number of Jacobians. Ratio = Ours / Cminpack.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "library/optimisation/optimization_lsq.hpp"

#ifdef ORVL_HAVE_CMINPACK
#include <cminpack.h>
#endif

namespace {

// The abscissae run from 0 to 99.98 in steps of 0.02, which holds all ten peak centres, from 5 to
// 86.
constexpr int Points = 5000;
constexpr int Peaks = 10;
constexpr int Parameters = 3 * Peaks;
constexpr double Eta = 0.5;

using Clock = std::chrono::steady_clock;

/// The observed profile: the peaks at their true parameters, with a small ripple.
struct Profile {
  std::vector<double> x, y, truth, start;
  Profile() {
    for (int k = 0; k < Peaks; ++k) {
      // Parameters are stored in threes: height, position, width. The start is off by -20, +0.3
      // and +0.2 in each, so peak 0 is fitted from (80, 5.3, 1.0) towards (100, 5, 0.8).
      const double position = 5.0 + 9.0 * k;
      truth.insert(truth.end(), {100.0 + 10.0 * k, position, 0.8 + 0.05 * k});
      start.insert(start.end(), {80.0 + 10.0 * k, position + 0.3, 1.0 + 0.05 * k});
    }
    for (int i = 0; i < Points; ++i) {
      x.push_back(0.02 * i);
      // The zeros must be in place before Residuals runs below: it subtracts y, so it then returns
      // the bare model, to which the ripple is added.
      y.push_back(0.0);
    }
    std::vector<double> f(Points);
    Residuals(truth.data(), f.data());
    for (int i = 0; i < Points; ++i)
      y[static_cast<std::size_t>(i)] = f[static_cast<std::size_t>(i)] + 0.5 * std::sin(0.7 * i);
  }
  /// f = model - y (y = 0 while the profile is made).
  template <class T>
  void Residuals(const T* p, T* f) const {
    for (int i = 0; i < Points; ++i) {
      const auto xi = static_cast<T>(x[static_cast<std::size_t>(i)]);
      T sum = 0;
      for (int k = 0; k < Peaks; ++k) {
        const T u = (xi - p[3 * k + 1]) / p[3 * k + 2];
        // The constant is ln 2, so at u = 1 both the Lorentzian and the Gaussian are one half. The
        // width is therefore the half width at half maximum, and at u = 0 the peak equals its
        // height whatever Eta is.
        sum += p[3 * k] * (T(Eta) / (1 + u * u) + T(1 - Eta) * std::exp(-T(0.6931471805599453) * u * u));
      }
      f[i] = sum - static_cast<T>(y[static_cast<std::size_t>(i)]);
    }
  }
  // Analytic derivatives of Residuals, stored by columns: point i of parameter c is at jac[i + c *
  // ld], so ld must be at least Points. The chain rule goes through u, with du/dposition = -1/w
  // and du/dw = -u/w. A change to the peak shape in Residuals must be repeated here, or the fits
  // are led by wrong slopes.
  template <class T>
  void Jacobian(const T* p, T* jac, int ld) const {
    for (int i = 0; i < Points; ++i) {
      const auto xi = static_cast<T>(x[static_cast<std::size_t>(i)]);
      for (int k = 0; k < Peaks; ++k) {
        const T h = p[3 * k], w = p[3 * k + 2];
        const T u = (xi - p[3 * k + 1]) / w;
        const T l = 1 / (1 + u * u), g = std::exp(-T(0.6931471805599453) * u * u);
        const T shape = T(Eta) * l + T(1 - Eta) * g;
        // d shape / d u
        const T ds = -T(Eta) * 2 * u * l * l - T(1 - Eta) * 2 * T(0.6931471805599453) * u * g;
        jac[i + (3 * k) * ld] = shape;
        jac[i + (3 * k + 1) * ld] = h * ds * (-1 / w);
        jac[i + (3 * k + 2) * ld] = h * ds * (-u / w);
      }
    }
  }
};

// Built on the first call and shared by both fits, which fetch it before their timed loops.
const Profile& The_Profile() {
  static const Profile p;
  return p;
}

// Times whole fits in single precision and reports the solver's own share per Jacobian. The
// callback adds up its own time and counts the Jacobians through captured references, so both are
// reset before each fit.
void Ours(benchmark::State& state) {
  const Profile& p = The_Profile();
  double model_seconds = 0;
  std::int32_t njev = 0;
  orvl::LM_Der_Model model = [&](std::int32_t, std::int32_t, std::span<const float> x, std::span<float> f,
                                 orvl::Real_Matrix_Type& j, std::int32_t& iflag) {
    const auto t0 = Clock::now();
    // The solver asks for one thing a call: flag 1 for the residuals, flag 2 for the Jacobian.
    // Only the latter is counted.
    if (iflag == 1) p.Residuals<float>(x.data(), f.data());
    if (iflag == 2) {
      p.Jacobian<float>(x.data(), j.Elements.data(), j.Rows);
      ++njev;
    }
    model_seconds += std::chrono::duration<double>(Clock::now() - t0).count();
  };
  orvl::LSQ_Parameter_Vector_Type start;
  start.count = Parameters;
  for (int k = 0; k < Parameters; ++k) {
    start.value[static_cast<std::size_t>(k)] = static_cast<float>(p.start[static_cast<std::size_t>(k)]);
    start.code[static_cast<std::size_t>(k)] = 1;
  }
  orvl::LSQ_Control_Type control;
  control.nfree_par = Parameters;
  control.tol = 1.0e-5f;
  // The limit is 100 * 31 = 3100, the same figure that the peer passes to lmder, and the tolerance
  // of 1e-5 matches too.
  control.ncyc = 100 * (Parameters + 1);
  bool converged = false;
  for (auto _ : state) {
    model_seconds = 0;
    njev = 0;
    // Each fit gets a new copy of the start, made before the clock is read, so every iteration
    // solves the same problem.
    orvl::LSQ_Parameter_Vector_Type v = start;
    float chi2 = 0;
    std::string summary(256, ' ');
    const auto t0 = Clock::now();
    orvl::LM_DER(model, Points, control, v, chi2, true, summary);
    const double total = std::chrono::duration<double>(Clock::now() - t0).count();
    // A fit of 30 ms with 10 ms in the model and 8 Jacobians is reported as 2.5 ms. The max avoids
    // a division by zero if no Jacobian was asked for.
    state.SetIterationTime((total - model_seconds) / std::max(njev, 1));
    converged = control.converged;
  }
  state.counters["jacobians"] = njev;
  state.counters["converged"] = converged;
}
BENCHMARK(Ours)->Name("Lm_Der_Outer_Iteration/Ours")->UseManualTime()->Unit(benchmark::kMicrosecond);

#ifdef ORVL_HAVE_CMINPACK
// Reaches Peer_Model through lmder's untyped data pointer, in place of the captures used in Ours.
struct Peer_Context {
  const Profile* p = nullptr;
  double model_seconds = 0;
};

// The same model in double precision. It returns 0 because lmder stops the fit on a negative
// value.
int Peer_Model(void* data, int, int, const double* x, double* f, double* jac, int ld, int iflag) {
  auto* c = static_cast<Peer_Context*>(data);
  const auto t0 = Clock::now();
  if (iflag == 1) c->p->Residuals<double>(x, f);
  if (iflag == 2) c->p->Jacobian<double>(x, jac, ld);
  c->model_seconds += std::chrono::duration<double>(Clock::now() - t0).count();
  return 0;
}

void Cminpack(benchmark::State& state) {
  Peer_Context c{&The_Profile(), 0};
  int njev = 0, info = 0;
  for (auto _ : state) {
    c.model_seconds = 0;
    // Starting point and work arrays are made anew for each fit, before the clock is read, so
    // their allocation is not timed.
    std::vector<double> x = c.p->start, fvec(Points), fjac(static_cast<std::size_t>(Points) * Parameters),
                        diag(Parameters), qtf(Parameters), wa1(Parameters), wa2(Parameters), wa3(Parameters),
                        wa4(Points);
    std::vector<int> ipvt(Parameters);
    int nfev = 0;
    const auto t0 = Clock::now();
    // The leading dimension of fjac is Points, matching the column layout of Jacobian. Mode 1 lets
    // lmder scale the variables itself, and nprint 0 means no extra calls for printing.
    info = lmder(Peer_Model, &c, Points, Parameters, x.data(), fvec.data(), fjac.data(), Points, 1.0e-5, 1.0e-5, 0.0,
                 100 * (Parameters + 1), diag.data(), 1, 100.0, 0, &nfev, &njev, ipvt.data(), qtf.data(), wa1.data(),
                 wa2.data(), wa3.data(), wa4.data());
    const double total = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime((total - c.model_seconds) / std::max(njev, 1));
  }
  // These counters describe the last fit only.
  state.counters["jacobians"] = njev;
  state.counters["info"] = info;
}
BENCHMARK(Cminpack)->Name("Lm_Der_Outer_Iteration/Cminpack")->UseManualTime()->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
