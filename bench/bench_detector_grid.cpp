// The reciprocal-space grid of the detector mode (Build_Reciprocal_Grid) over a numor of
// 100 frames of 256 x 256 pixels, against the floor: the bare 3 x 3 products UB^-1 z1
// over the same pixels, with the scattering vectors of the pixels given. The ratio is the
// price of turning each pixel into its scattering vector and of the binning.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "library/instrument/diffractometer_geometry.hpp"
#include "library/instrument/instrument.hpp"
#include "programs/zorvek/detector/detector.hpp"

namespace {

constexpr int32_t Frames = 100, Side = 256;

orvl::SXTAL_Numor_Type Synthetic_Numor() {
  orvl::SXTAL_Numor_Type n;
  n.Numor = 1;
  n.Scan_Type = "omega   ";
  n.Angles = {0.0f, 10.0f, 30.0f, 40.0f, 0.0f};
  n.UB = {{{0.2f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f}, {0.0f, 0.0f, 0.2f}}};
  n.Wave = 1.0f;
  n.Num_Frames = Frames;
  n.Num_Pixels = Side * Side;
  n.HKL_Min = n.HKL_Max = {1.0f, 1.0f, 0.0f};
  n.Counts.assign(Frames, std::vector<float>(static_cast<std::size_t>(Side * Side), 0.0f));
  n.Step_Params.assign(Frames, std::vector<float>(4, 0.0f));
  for (int32_t f = 0; f < Frames; ++f) {
    n.Step_Params[static_cast<std::size_t>(f)][3] = 25.0f + 0.1f * static_cast<float>(f);
    for (int32_t p = 0; p < Side * Side; ++p)
      n.Counts[static_cast<std::size_t>(f)][static_cast<std::size_t>(p)] = static_cast<float>((p * 7 + f * 13) % 97);
  }
  return n;
}

void Set_Up(zv::Det2D_State_Type& d) {
  d.Numors = {Synthetic_Numor()};
  d.CurNumor = 1;
  orvl::Update_Current_Instrm_UB(1.0f, d.Numors[0].UB);
  orvl::Set_PSD_Geometry(488.0f, 0.5f, 0.5f, Side, Side, 2);
}

void BM_Build_Reciprocal_Grid(benchmark::State& state) {
  zv::Det2D_State_Type d;
  Set_Up(d);
  std::string message;
  for (auto _ : state) {
    const bool ok = zv::Build_Reciprocal_Grid(d, message);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(d.Volume.data());
  }
  state.counters["bins"] = static_cast<double>(d.NH) * d.NK * d.NL;
  state.SetItemsProcessed(state.iterations() * Frames * Side * Side);
}

void BM_Bare_UB_Products(benchmark::State& state) {
  zv::Det2D_State_Type d;
  Set_Up(d);
  // The scattering vectors of the pixels of one frame, turned frame by frame by a small
  // shift so that each frame's products are new.
  std::vector<float> z1(static_cast<std::size_t>(3 * Side * Side));
  for (int32_t r = 1; r <= Side; ++r)
    for (int32_t c = 1; c <= Side; ++c) {
      orvl::Geometry_Vector v{};
      orvl::Get_Z1_From_Numor_Pixel(c, r, 1, d.Numors[0], v);
      const std::size_t p = static_cast<std::size_t>(3 * ((r - 1) * Side + c - 1));
      z1[p] = v[0], z1[p + 1] = v[1], z1[p + 2] = v[2];
    }
  const auto& m = orvl::Current_Orientation.ub_inv;
  for (auto _ : state) {
    float sum = 0.0f;
    for (int32_t f = 0; f < Frames; ++f) {
      const float shift = 1e-4f * static_cast<float>(f);
      for (std::size_t p = 0; p < z1.size(); p += 3) {
        const float x = z1[p] + shift, y = z1[p + 1], z = z1[p + 2];
        sum += m[0][0] * x + m[0][1] * y + m[0][2] * z;
        sum += m[1][0] * x + m[1][1] * y + m[1][2] * z;
        sum += m[2][0] * x + m[2][1] * y + m[2][2] * z;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Frames * Side * Side);
}

}  // namespace

BENCHMARK(BM_Build_Reciprocal_Grid)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Bare_UB_Products)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
