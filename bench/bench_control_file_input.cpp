// The control-file fuzz target's body as a benchmark: one record read again and again, each
// input written to a control file in a scratch folder, read through unit 1 and, when it was
// read, numbered, as fuzz/fuzz_control_file.cpp does it. Items per second are the fuzzer's
// inputs per second without its instrumentation. The inputs are seeds of that target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/control_file_input.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

namespace fs = std::filesystem;

std::string Read_File(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The scratch folder of the fuzz target (its dimension file and the data files that seeds
/// name) as the working folder, and the record, whose messages go to a discarded unit.
struct Fuzz_Setup {
  std::unique_ptr<ks::Run_Type> Run = ks::New_Run();
  fs::path Seeds = fs::path(ORVL_SOURCE_DIR) / "fuzz" / "seeds" / "control_file";

  Fuzz_Setup() {
    const fs::path dir = orvl_fuzz::Scratch_Root() / "ks_bench_control_file_input";
    fs::create_directories(dir);
    fs::current_path(dir);
    fuzz_input::Prepare_Control_File_Folder(Run->Messages, Run->Read);
  }

  /// One input through the fuzz target's body.
  void Read_Input(const std::string& bytes) {
    std::ofstream("fuzz.pcr", std::ios::binary | std::ios::trunc) << bytes;
    fuzz_input::Read_Control_File_Input(*Run);
  }
};

// One seed: a single-pattern model of one phase, read and numbered without error.
void BM_Fuzz_Input_Single_Pattern(benchmark::State& state, Fuzz_Setup& s) {
  const std::string bytes = Read_File(s.Seeds / "single_pattern.pcr");
  for (auto _ : state) s.Read_Input(bytes);
  state.SetItemsProcessed(state.iterations());
}

// Every seed in turn, the mix of good and refused inputs that a fuzzing run starts from.
void BM_Fuzz_Input_All_Seeds(benchmark::State& state, Fuzz_Setup& s) {
  std::vector<std::string> inputs;
  for (const auto& e : fs::directory_iterator(s.Seeds)) inputs.push_back(Read_File(e.path()));
  std::size_t k = 0;
  for (auto _ : state) s.Read_Input(inputs[k++ % inputs.size()]);
  state.SetItemsProcessed(state.iterations());
  state.counters["seeds"] = static_cast<double>(inputs.size());
}

// Creating and releasing a run record, as every run of the program does once.
void BM_New_Run(benchmark::State& state) {
  for (auto _ : state) {
    auto run = ks::New_Run();
    benchmark::DoNotOptimize(run.get());
  }
}
BENCHMARK(BM_New_Run)->Unit(benchmark::kMillisecond);

}  // namespace

// The set-up is made once, by main, and shared by the cases that read inputs: a fuzzing
// run reuses one record for all its inputs too.
int main(int argc, char** argv) {
  try {
    Fuzz_Setup setup;
    benchmark::RegisterBenchmark("BM_Fuzz_Input_Single_Pattern", [&setup](benchmark::State& state) {
      BM_Fuzz_Input_Single_Pattern(state, setup);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Fuzz_Input_All_Seeds", [&setup](benchmark::State& state) {
      BM_Fuzz_Input_All_Seeds(state, setup);
    })->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_control_file_input: %s\n", e.what());
    return 2;
  }
}
