// The kit's pictures: playing a display list of 200 polylines of 5000 points onto a
// 1200 x 800 image, against the same polylines drawn straight with cairo (the floor).
// A third run draws them through the kit's calls onto a headless window, recording
// and playing each polyline as a program does.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

#include "kit/gfx/gfx_internal.hpp"
#include "kit/graphics.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"

namespace {

// Draws one picture of 200 * 5000 = 1000000 points by three routes, all fed by Curve. Scene wraps
// the curves as path items, which one benchmark hands to the kit's renderer and another strokes
// itself with cairo. The window benchmark splits them into coordinate arrays and needs the kit
// started, a main window opened, a target chosen and units set, in that order. Points are computed
// before the timed loops.
constexpr int32_t Width = 1200, Height = 800, Lines = 200, Points = 5000;

// Pixel coordinates of polyline i: a noisy sine across the image.
std::vector<kit::Point_Type> Curve(int32_t i) {
  std::vector<kit::Point_Type> points;
  points.reserve(Points);
  for (int32_t k = 0; k < Points; ++k) {
    // Dividing by Points - 1 puts the last point exactly at x = Width.
    const double x = Width * k / double(Points - 1);
    // The two sines add up to at most 0.42 around the middle, so y stays between 64 and 736 and no
    // curve leaves the image.
    const double y = Height * (0.5 + 0.4 * std::sin(0.01 * k + 0.1 * i) + 0.02 * std::sin(1.7 * k));
    points.push_back({x, y});
  }
  return points;
}

kit::gfx::Display_List Scene() {
  kit::gfx::Display_List list;
  for (int32_t i = 0; i < Lines; ++i) {
    kit::gfx::Item_Type item;
    item.Kind = kit::gfx::Item_Kind::Path;
    // Seven colours repeat along the lines, starting with black for i = 0 and 0x102030 for i = 1.
    item.Colour = static_cast<uint32_t>(0x102030 * (i % 7));
    item.Points = Curve(i);
    list.push_back(std::move(item));
  }
  return list;
}

void BM_Play_List(benchmark::State& state) {
  const kit::gfx::Display_List list = Scene();
  for (auto _ : state) {
    kit::gfx::Raster_Type image = kit::gfx::Render(list, Width, Height);
    benchmark::DoNotOptimize(image.Pixels.data());
  }
}
BENCHMARK(BM_Play_List)->Unit(benchmark::kMillisecond);

void BM_Cairo_Floor(benchmark::State& state) {
  const kit::gfx::Display_List list = Scene();
  std::vector<uint32_t> pixels(static_cast<size_t>(Width) * Height);
  for (auto _ : state) {
    std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
    // The surface only borrows the pixel buffer, which must outlive it; a row takes 1200 * 4 =
    // 4800 bytes.
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                             CAIRO_FORMAT_ARGB32, Width, Height, Width * 4);
    cairo_t* cr = cairo_create(s);
    cairo_set_line_width(cr, 1.0);
    for (const auto& item : list) {
      const uint32_t c = item.Colour;
      cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
      cairo_move_to(cr, item.Points[0].X, item.Points[0].Y);
      for (size_t k = 1; k < item.Points.size(); ++k) cairo_line_to(cr, item.Points[k].X, item.Points[k].Y);
      // Stroking also clears the current path, so the next polyline starts empty.
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
    // Pending drawing must reach the buffer before its pixels are read directly.
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_Cairo_Floor)->Unit(benchmark::kMillisecond);

void BM_Draw_On_Window(benchmark::State& state) {
  kit::Start_Kit(kit::Headless_Backend({}, "bench"), {"bench"});
  kit::Window_Layout layout;
  layout.Width = Width;
  layout.Height = Height;
  kit::Open_Main_Window(layout);
  kit::Draw_On_Window(kit::Main_Window);
  kit::Set_Units(0, Height, Width, 0);  // user units are the pixels
  std::vector<std::vector<double>> xs, ys;
  for (int32_t i = 0; i < Lines; ++i) {
    xs.emplace_back();
    ys.emplace_back();
    for (const auto& p : Curve(i)) {
      xs.back().push_back(p.X);
      ys.back().push_back(p.Y);
    }
  }
  for (auto _ : state) {
    kit::Clear_Target(kit::Rgb(255, 255, 255));
    for (int32_t i = 0; i < Lines; ++i) {
      // The product is formed before the mask, which keeps each channel in one byte: 6 * 0x30 =
      // 0x120 becomes 0x20.
      kit::Set_Colour(kit::Rgb((i % 7) * 0x30 & 0xFF, (i % 7) * 0x20 & 0xFF, (i % 7) * 0x10 & 0xFF));
      kit::Polyline(xs[i], ys[i]);
    }
  }
  // The benchmark library may enter this function again, and each entry starts the kit afresh.
  kit::Close_Kit();
}
BENCHMARK(BM_Draw_On_Window)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
