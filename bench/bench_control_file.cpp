// Control-file reader: a file of 16 phases and 830 atoms read into the store, beside the
// floor of reading the same file's lines without interpreting them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "library/text/file_units.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "bench/large_control_file.hpp"

namespace {

struct Setup {
  std::unique_ptr<ks::Run_Type> Run = ks::New_Run();  // the record the file is read into
  Setup() {
    ks::Run_Type& run = *Run;
    const auto dir = std::filesystem::temp_directory_path() / "ks_bench_control_file";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::ofstream("large.pcr") << bench_data::Large_Control_File();
    std::ofstream("kestrane.dim") << "MaxPOINT  = 70000\nMaxREFLX  = 20000\nMaxPARAM  = 800\nMaxOVERL  = 2024\n";
    orvl::Open_Unit(34, "/dev/null", orvl::Unit_Status::Unknown, orvl::Unit_Action::Write);
    run.Messages.MESSAGE_UNIT = 34;
    run.Read.CONSOLE_PROMPT = false;
    run.Model.JOB_CODE = "large";
  }
};

void BM_Read_Control_File_16_Phases_830_Atoms(benchmark::State& state) {
  static Setup setup;
  ks::Run_Type& run = *setup.Run;
  for (auto _ : state) {
    run.Model.Pattern_Data_Set(1).Data_File = "large";
    orvl::Open_Unit(1, "large.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read);
    ks::READ_CONTROL_FILE(run);
    orvl::Close_Unit(1);
    if (run.Read.LINE_READ_STATUS != 0) state.SkipWithError(run.Read.LINE_READ_MESSAGES.Line.front().c_str());
  }
  state.counters["atoms"] = 830;
}
BENCHMARK(BM_Read_Control_File_16_Phases_830_Atoms)->Unit(benchmark::kMillisecond);

// Floor: the lines of the same file read one by one through the same unit layer.
void BM_Floor_Read_Lines_Only(benchmark::State& state) {
  static Setup setup;
  for (auto _ : state) {
    orvl::Open_Unit(1, "large.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read);
    std::string line;
    long n = 0;
    while (orvl::Read_Record(1, line) == orvl::Iostat_OK) ++n;
    orvl::Close_Unit(1);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_Floor_Read_Lines_Only)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
