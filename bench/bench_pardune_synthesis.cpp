// The calculated powder pattern of pardune: a 70000-point 2theta grid and 5000 reflections
// (a synthetic list spread over the range, multiplicities and |F| varied), each summed over
// its window found by bisection. The floor is the bare cost of the same work: one
// pseudo-Voigt evaluation per point-reflection pair of the same windows, with the windows
// and widths computed beforehand. The ratio synthesis/floor is the overhead of the widths,
// the bisections and the bookkeeping.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "library/math/general_maths.hpp"
#include "programs/pardune/pardune.hpp"
#include "programs/stravel/profile_functions/profile_functions.hpp"

namespace {

pd::Pattern_Conditions_Type Conditions() {
  pd::Pattern_Conditions_Type c;
  c.Title = "benchmark";
  c.Thmin = 5.0f;
  c.Step = 0.002f;
  c.Thmax = 5.0f + 0.002f * 69999.0f;
  c.Lambda = 1.54056f;
  c.Scale = 1.0e-3f;
  return c;
}

orvl::Hkl_List_Type Reflections(const pd::Pattern_Conditions_Type& c) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> tt(c.Thmin, c.Thmax), f(1.0f, 100.0f);
  orvl::Hkl_List_Type list;
  list.NRef = 5000;
  list.Ref.resize(5000);
  for (orvl::Hkl_Refl_Type& r : list.Ref) {
    r.S = std::sin(tt(random) * 0.5f * 3.14159265f / 180.0f) / c.Lambda;
    r.Mult = 2 + static_cast<int32_t>(random() % 46);
    r.Fc = f(random);
  }
  return list;
}

void BM_Synthesise_Pattern(benchmark::State& state) {
  const pd::Pattern_Conditions_Type c = Conditions();
  const orvl::Hkl_List_Type list = Reflections(c);
  orvl::Diffraction_Pattern_Type pattern;
  for (auto _ : state) {
    pd::Synthesise_Pattern(c, list, pattern);
    benchmark::DoNotOptimize(pattern.y.data());
  }
  state.counters["points"] = pattern.npts;
}
BENCHMARK(BM_Synthesise_Pattern)->Unit(benchmark::kMillisecond);

void BM_Floor_PseudoVoigt_In_Windows(benchmark::State& state) {
  const pd::Pattern_Conditions_Type c = Conditions();
  const orvl::Hkl_List_Type list = Reflections(c);
  const int32_t npts = pd::Pattern_Points(c);
  std::vector<float> x(static_cast<std::size_t>(npts)), y(x.size());
  for (int32_t i = 0; i < npts; ++i) x[static_cast<std::size_t>(i)] = c.Thmin + static_cast<float>(i) * c.Step;
  const double r = c.Lambda * orvl::Rad_To_Deg;
  const float cl = static_cast<float>(r / c.Ls), cg = static_cast<float>(r / c.Gs);
  struct Window {
    int32_t i1, i2;
    float tt, h, eta, in;
  };
  std::vector<Window> w;
  long pairs = 0;
  for (const orvl::Hkl_Refl_Type& ref : list.Ref) {
    const pd::Peak_Type pk = pd::Reflection_Peak(c, ref.S, ref.Mult, ref.Fc, cl, cg * cg);
    const int32_t i1 = std::max(1, orvl::Locate_In_Sorted(x, npts, pk.Two_Theta - pk.Half_Width));
    const int32_t i2 = std::min(npts, orvl::Locate_In_Sorted(x, npts, pk.Two_Theta + pk.Half_Width));
    w.push_back({i1, i2, pk.Two_Theta, pk.H, pk.Eta, pk.Intensity * c.Scale});
    pairs += i2 - i1 + 1;
  }
  for (auto _ : state) {
    std::fill(y.begin(), y.end(), 0.0f);
    for (const Window& k : w) {
      const std::array<float, 2> par{k.h, k.eta};
      for (int32_t j = k.i1; j <= k.i2; ++j) {
        const std::size_t q = static_cast<std::size_t>(j - 1);
        y[q] += k.in * profiles::PseudoVoigt_Profile(x[q] - k.tt, par);
      }
    }
    benchmark::DoNotOptimize(y.data());
  }
  state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_Floor_PseudoVoigt_In_Windows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
