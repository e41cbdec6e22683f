// Benchmark of the scattering vectors of an area detector: Get_Z1_From_Pixel
// over every pixel of a 1024 x 1024 flat detector, against the floor of one
// 3 x 3 matrix product per pixel, run in the same program. The ratio of the
// two times is the cost of the pixel geometry over the bare rotation.
#include <benchmark/benchmark.h>

#include "library/instrument/diffractometer_geometry.hpp"

using namespace orvl;

namespace {

constexpr int32_t Side = 1024;

void Set_Detector() { Set_PSD_Geometry(500.0f, 0.4f, 0.4f, Side, Side, 2); }

}  // namespace

static void BM_Get_Z1_From_Pixel_1024x1024(benchmark::State& state) {
  Set_Detector();
  Geometry_Vector z1, sum{};
  for (auto _ : state) {
    for (int32_t px = 0; px < Side; ++px)
      for (int32_t pz = 0; pz < Side; ++pz) {
        Get_Z1_From_Pixel(1.2f, px, pz, 35.0f, 12.0f, 41.0f, -73.0f, z1);
        sum[0] += z1[0];
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Side * Side);
}
BENCHMARK(BM_Get_Z1_From_Pixel_1024x1024)->Unit(benchmark::kMillisecond);

// The floor: one 3 x 3 product per pixel on a vector that changes with the pixel.
static void BM_Floor_One_Matrix_Product_Per_Pixel(benchmark::State& state) {
  Geometry_Matrix m;
  Chi_Matrix(41.0f, m);
  Geometry_Vector sum{};
  for (auto _ : state) {
    for (int32_t px = 0; px < Side; ++px)
      for (int32_t pz = 0; pz < Side; ++pz) {
        const Geometry_Vector v{static_cast<float>(px), static_cast<float>(pz), 1.0f};
        const Geometry_Vector z = Multiply(m, v);
        sum[0] += z[0];
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Side * Side);
}
BENCHMARK(BM_Floor_One_Matrix_Product_Per_Pixel)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
