// The plotting program's full redraw (Plot_ReMake) of 200 profiles of 5000 points on a
// 1200 x 800 bitmap, against drawing the same polylines straight with cairo (the floor).
// The profiles are drawn as lines without markers, so that both draw the same strokes;
// the redraw adds the limits, the frame, the axes and the copy to the window.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/zorvek_bench_window.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/engine/plot_state.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace {

constexpr int32_t Width = 1200, Height = 800, Profiles = 200, Points = 5000;

float Intensity(int32_t p, int32_t k) {
  return static_cast<float>(1000.0 * (1.2 + std::sin(0.01 * k + 0.1 * p)) + 50.0 * std::sin(1.7 * k));
}

std::unique_ptr<zv::Zorvek_Type> Loaded_Store() {
  auto z = std::make_unique<zv::Zorvek_Type>();
  zv::Init_Plot_Colours(z->Plot.Prefs);
  for (auto& style : z->Plot.Prefs.ProfileStyle) style.marker_type = 1;  // "-none-"
  for (int32_t p = 1; p <= Profiles; ++p) {
    orvl::Diffraction_Pattern_Type& pat = zv::Slot_Pattern(z->Store, p);
    pat.npts = Points;
    pat.x.resize(Points);
    pat.y.resize(Points);
    for (int32_t k = 0; k < Points; ++k) {
      pat.x[k] = 10.0f + 0.02f * k;
      pat.y[k] = Intensity(p, k);
    }
    pat.xmin = pat.x.front();
    pat.xmax = pat.x.back();
    pat.ymin = 0.0f;
    pat.ymax = 2300.0f;
    pat.scat_var = "2theta";
    zv::Slot_Info(z->Store, p).kind = "DATA";
  }
  z->Store.N_Profiles = Profiles;
  return z;
}

void BM_Plot_ReMake(benchmark::State& state) {
  zv_bench::Start_Window(Width, Height);
  std::unique_ptr<zv::Zorvek_Type> z = Loaded_Store();
  for (auto _ : state) zv::Plot_ReMake(*z);
  kit::Close_Kit();
}
BENCHMARK(BM_Plot_ReMake)->Unit(benchmark::kMillisecond);

void BM_Cairo_Floor(benchmark::State& state) {
  // The same strokes in the pixels of the plot frame (0.15 to 0.85 of the window).
  std::vector<std::vector<std::pair<double, double>>> curves(Profiles);
  const double y1 = -0.05 * 2300.0, y2 = 1.05 * 2300.0;
  for (int32_t p = 1; p <= Profiles; ++p)
    for (int32_t k = 0; k < Points; ++k)
      curves[p - 1].emplace_back((0.15 + 0.7 * k / (Points - 1.0)) * Width,
                                 (0.85 - 0.7 * (Intensity(p, k) - y1) / (y2 - y1)) * Height);
  std::vector<uint32_t> pixels(static_cast<size_t>(Width) * Height);
  for (auto _ : state) {
    std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                             CAIRO_FORMAT_ARGB32, Width, Height, Width * 4);
    cairo_t* cr = cairo_create(s);
    cairo_set_line_width(cr, 1.0);
    for (std::size_t i = 0; i < curves.size(); ++i) {
      cairo_set_source_rgb(cr, (i % 3) / 2.0, (i % 5) / 4.0, (i % 7) / 6.0);
      cairo_move_to(cr, curves[i][0].first, curves[i][0].second);
      for (std::size_t k = 1; k < curves[i].size(); ++k) cairo_line_to(cr, curves[i][k].first, curves[i][k].second);
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_Cairo_Floor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
