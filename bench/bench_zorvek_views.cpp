// The surface view of the plotting program: one step of a 3-D drag redraws the surface of
// 200 profiles of 2000 points (plot_graph3dsurf on a 1200 x 800 bitmap), against sorting
// the same facets back to front (the floor: the painter's order every redraw needs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "bench/zorvek_bench_window.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/engine/views.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace {

constexpr int32_t Width = 1200, Height = 800, Profiles = 200, Points = 2000;

float Intensity(int32_t p, int32_t k) {
  return static_cast<float>(50.0 + 1000.0 * std::exp(-0.5 * std::pow((k - 800.0 - 2.0 * p) / 12.0, 2)) +
                            400.0 * std::exp(-0.5 * std::pow((k - 1500.0 + p) / 15.0, 2)));
}

std::unique_ptr<zv::Zorvek_Type> Loaded_Grid() {
  auto z = std::make_unique<zv::Zorvek_Type>();
  zv::Init_Plot_Colours(z->Plot.Prefs);
  for (int32_t p = 1; p <= Profiles; ++p) {
    orvl::Diffraction_Pattern_Type& pat = zv::Slot_Pattern(z->Store, p);
    pat.npts = Points;
    pat.x.resize(Points);
    pat.y.resize(Points);
    for (int32_t k = 0; k < Points; ++k) {
      pat.x[k] = 10.0f + 0.025f * k;
      pat.y[k] = Intensity(p, k);
    }
    pat.tsamp = 10.0f + p;
    pat.scat_var = "2theta";
  }
  z->Store.N_Profiles = Profiles;
  z->Plot.xspace = "2theta";
  bool err = true;
  std::string message;
  zv::Prepare_Profiles_Grid(*z, 0.0f, 100.0f, 1, Profiles, err, message);
  return err ? nullptr : std::move(z);
}

void BM_Surface_Drag_Step(benchmark::State& state) {
  zv_bench::Start_Window(Width, Height);
  std::unique_ptr<zv::Zorvek_Type> z = Loaded_Grid();
  if (!z) {
    state.SkipWithError("the grid of the profiles was refused");
    kit::Close_Kit();
    return;
  }
  float rotation = 0.0f;
  for (auto _ : state) {
    rotation = rotation >= 180.0f ? -180.0f : rotation + 1.0f;
    zv::plot_graph3dsurf(*z, rotation, 22.0f);
  }
  kit::Close_Kit();
}
BENCHMARK(BM_Surface_Drag_Step)->Unit(benchmark::kMillisecond);

void BM_Facet_Sort_Floor(benchmark::State& state) {
  // The depth of each facet's centre in the turned view, and the facets sorted by it.
  const int32_t nx = Points - 1, ny = Profiles - 1;
  std::vector<int32_t> order(static_cast<std::size_t>(nx) * ny);
  std::vector<double> depth(order.size());
  double rotation = 0.0;
  for (auto _ : state) {
    rotation = rotation >= 180.0 ? -180.0 : rotation + 1.0;
    const double a = rotation * M_PI / 180.0, e = 22.0 * M_PI / 180.0;
    for (int32_t j = 0; j < ny; ++j)
      for (int32_t i = 0; i < nx; ++i) {
        const double ux = (i + 0.5) / nx - 0.5, uy = (j + 0.5) / ny - 0.5;
        depth[static_cast<std::size_t>(j) * nx + i] = (ux * std::sin(a) + uy * std::cos(a)) * std::cos(e) + 0.5 * std::sin(e);
      }
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t p, int32_t q) { return depth[p] > depth[q]; });
    benchmark::DoNotOptimize(order.data());
  }
}
BENCHMARK(BM_Facet_Sort_Floor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
