// The map view's filled contours of a 256 x 256 section at 20 levels (the section gathered
// from the map box, its levels, and the polygons of the 21 bands the kit fills), against
// gathering the same section alone as the floor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>

#include "kit/presentation.hpp"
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

}  // namespace

BENCHMARK_MAIN();
