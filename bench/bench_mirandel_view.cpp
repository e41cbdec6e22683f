// The map view's filled contours of a 256 x 256 section at 20 levels (the section gathered
// from the map box, its levels, and the polygons of the 21 bands the kit fills), against
// gathering the same section alone as the floor. And the iso-surface of a 64^3 map of
// eight blobs: its picture (groups sorted far to near, painted into a bitmap of the
// headless kit) against building the mesh alone in the library as the floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/graphics.hpp"
#include "kit/headless.hpp"
#include "kit/presentation.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "programs/mirandel/isosurface.hpp"
#include "programs/mirandel/map_data.hpp"
#include "programs/mirandel/section_drawing.hpp"

namespace {

mv::Mirandel_Type Section_Map() {
  mv::Mirandel_Type m;
  m.input.nx = m.input.ny = 256;
  m.input.nz = 4;
  orvl::Set_Cell_Metrics({10.0f, 10.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, m.input.cell);
  mv::Allocate_Map_Arrays(m);
  const float t = 2.0f * 3.14159265f;
  for (int k = 1; k <= 4; ++k)
    for (int j = 1; j <= 256; ++j)
      for (int i = 1; i <= 256; ++i) {
        const float x = (i - 1) / 256.0f, y = (j - 1) / 256.0f;
        m.map.rho(i, j, k) = std::cos(3 * t * x) * std::cos(2 * t * y) + 0.5f * std::sin(t * (x + 2 * y)) + 0.1f * k;
      }
  m.map.x_range = m.map.y_range = m.map.z_range = {0.0f, 1.0f};
  m.map.step = {1.0f / 256, 1.0f / 256, 0.25f};
  mv::Build_Map_Box(m);
  mv::Section_Geometry(m);
  return m;
}

void BM_ViewFilledContours(benchmark::State& state) {
  mv::Mirandel_Type m = Section_Map();
  for (auto _ : state) {
    mv::Gather_Section(m);
    mv::Compute_Levels(m);
    kit::pg::Grid_Type g;
    g.Nx = m.view.s_nu;
    g.Ny = m.view.s_nv;
    g.Z.assign(m.view.S.begin(), m.view.S.end());
    const std::vector<double> levels(m.view.level_value.begin(), m.view.level_value.end());
    std::size_t n = 0;
    for (const auto& band : kit::pg::Filled_Bands(g, levels)) n += band.size();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ViewFilledContours)->Unit(benchmark::kMillisecond);

void BM_SampleSectionFloor(benchmark::State& state) {
  mv::Mirandel_Type m = Section_Map();
  for (auto _ : state) {
    mv::Gather_Section(m);
    benchmark::DoNotOptimize(m.view.S.data());
  }
}
BENCHMARK(BM_SampleSectionFloor)->Unit(benchmark::kMillisecond);

/// A cubic cell of 12 A on a 64^3 grid with Gaussian blobs at the eight points (1/4 or 3/4
/// on each axis), mean 0 and sigma 1.
mv::Mirandel_Type Blobs_Map() {
  mv::Mirandel_Type m;
  m.input.nx = m.input.ny = m.input.nz = 64;
  orvl::Set_Cell_Metrics({12.0f, 12.0f, 12.0f}, {90.0f, 90.0f, 90.0f}, m.input.cell);
  mv::Allocate_Map_Arrays(m);
  auto d = [](float u) {
    const float f = u - std::floor(u + 0.25f) - 0.25f;  // distance to the nearer of 1/4, 3/4
    return std::min(std::fabs(f), std::fabs(std::fabs(f) - 0.5f));
  };
  for (int k = 1; k <= 64; ++k)
    for (int j = 1; j <= 64; ++j)
      for (int i = 1; i <= 64; ++i) {
        const float x = 12 * d((i - 1) / 64.0f), y = 12 * d((j - 1) / 64.0f), z = 12 * d((k - 1) / 64.0f);
        m.map.rho(i, j, k) = std::exp(-(x * x + y * y + z * z) / 2.0f);
      }
  m.map.rho_mean = 0.0f;
  m.map.rho_sigma = 1.0f;
  m.view.iso_sigma = 0.3f;
  return m;
}

void BM_IsosurfacePicture(benchmark::State& state) {
  kit::Start_Kit(kit::Headless_Backend({}), {"bench"});
  kit::Window_Layout layout;
  layout.Width = 900;
  layout.Height = 640;
  kit::Open_Main_Window(layout);
  mv::Mirandel_Type m = Blobs_Map();
  mv::Build_Mesh(m);
  mv::Plot_Box_From_Mesh(m, 0.2f);
  const int32_t bitmap = kit::Create_Bitmap(kit::Main_Window);
  for (auto _ : state) {
    kit::Draw_On_Bitmap(bitmap);
    mv::Draw_Isosurface_Picture(m, 900, 640);
    benchmark::DoNotOptimize(kit::Bitmap_Image(bitmap).Pixels.data());
  }
  state.counters["records"] = m.view.mesh_count;
  kit::Close_Kit();
}
BENCHMARK(BM_IsosurfacePicture)->Unit(benchmark::kMillisecond);

void BM_IsosurfaceMeshFloor(benchmark::State& state) {
  mv::Mirandel_Type m = Blobs_Map();
  for (auto _ : state) {
    mv::Build_Mesh(m);
    benchmark::DoNotOptimize(m.view.mesh.data());
  }
  state.counters["records"] = m.view.mesh_count;
}
BENCHMARK(BM_IsosurfaceMeshFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
