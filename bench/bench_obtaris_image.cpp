// Timings of the image of the high-resolution powder instrument: Build_Cadro_Image of ten
// numors of 25 frames (frames x 16384 cells put on the two-theta grid at their tube angles,
// normalised to monitor and efficiency), against one pass that reads the same counts and
// adds them up as the floor.
#include <benchmark/benchmark.h>

#include <vector>

#include "programs/obtaris/cadro_image.hpp"

namespace {

constexpr int Numors = 10;
constexpr int Frames = 25;

const std::vector<orvl::Powder_Numor_Type>& Numor_List() {
  static const std::vector<orvl::Powder_Numor_Type> list = [] {
    std::vector<orvl::Powder_Numor_Type> v;
    for (int a = 0; a < Numors; ++a) {
      orvl::Powder_Numor_Type m;
      m.Numor = 1000 + a;
      m.Num_Frames = Frames;
      for (int k = 0; k < Frames; ++k) {
        m.Step_Params.push_back({1.0f, 1000.0f + static_cast<float>(k), 0.0f,
                                 158.8f + 0.002f * static_cast<float>(a) + 0.05f * static_cast<float>(k)});
        std::vector<float> c(obtaris::Cadro_Cells_Per_Frame);
        for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<float>((i * 7 + static_cast<std::size_t>(k * 13 + a)) % 211);
        m.Counts.push_back(std::move(c));
      }
      v.push_back(std::move(m));
    }
    return v;
  }();
  return list;
}

void BM_Cadro_Image(benchmark::State& state) {
  const auto& numors = Numor_List();
  obtaris::Obtaris_Run_Type run;
  const std::vector<bool> active(Numors, true), excluded(128, false);
  obtaris::Cadro_Image_Type image;
  for (auto _ : state) {
    obtaris::Build_Cadro_Image(run, numors, Numors, active, excluded, std::nullopt, nullptr, image);
    benchmark::DoNotOptimize(image.G.data());
  }
  state.SetItemsProcessed(state.iterations() * Numors * Frames * obtaris::Cadro_Cells_Per_Frame);
}
BENCHMARK(BM_Cadro_Image)->Unit(benchmark::kMillisecond);

// The floor: every count read once, normalised and added.
void BM_One_Pass_Over_Counts(benchmark::State& state) {
  const auto& numors = Numor_List();
  for (auto _ : state) {
    float total = 0.0f;
    for (const auto& m : numors)
      for (int k = 0; k < Frames; ++k) {
        const float f = 1000.0f / m.Step_Params[static_cast<std::size_t>(k)][1];
        for (float c : m.Counts[static_cast<std::size_t>(k)]) total += c * f;
      }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * Numors * Frames * obtaris::Cadro_Cells_Per_Frame);
}
BENCHMARK(BM_One_Pass_Over_Counts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
