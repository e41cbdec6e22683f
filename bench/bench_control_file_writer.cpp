// Control-file writer: the model of a file of 16 phases and 830 atoms written back as a
// control file, beside the floor of writing the same lines, already formatted, to the same
// file in the same way (temporary file renamed over the target).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/writer/control_file_writer.hpp"
#include "bench/large_control_file.hpp"

namespace {

/// Reads the large file once; the model is then written over and over to large.new.
struct Setup {
  std::unique_ptr<ks::Run_Type> Run = ks::New_Run();  // the record the model is read into
  std::vector<std::string> lines;
  Setup() {
    ks::Run_Type& run = *Run;
    const auto dir = std::filesystem::temp_directory_path() / "ks_bench_control_file_writer";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::ofstream("large.pcr") << bench_data::Large_Control_File();
    std::ofstream("large.dat") << "data\n";
    std::ofstream("kestrane.dim") << "MaxPOINT  = 70000\nMaxREFLX  = 20000\nMaxPARAM  = 800\nMaxOVERL  = 2024\n";
    orvl::Open_Unit(34, "/dev/null", orvl::Unit_Status::Unknown, orvl::Unit_Action::Write);
    run.Messages.MESSAGE_UNIT = 34;
    run.Read.CONSOLE_PROMPT = false;
    run.Model.JOB_CODE = "large";
    run.Model.Pattern_Data_Set(1).Data_File = "large";
    run.Model.Pattern_Data_Set(1).Data_File_Ext = ".dat";
    orvl::Open_Unit(1, "large.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read);
    ks::READ_CONTROL_FILE(run);
    orvl::Close_Unit(1);
    run.Model.RUN_ITEMS.Pcr = 2;  // written to large.new, the control file stays
    ks::WRITE_PCR(run);
    std::ifstream in("large.new");
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
};

Setup& Model() {
  static Setup setup;
  return setup;
}

void BM_Write_Control_File_16_Phases_830_Atoms(benchmark::State& state) {
  ks::Run_Type& run = *Model().Run;
  if (run.Read.LINE_READ_STATUS != 0 || run.Read.PCR_Error)
    state.SkipWithError("the model could not be read or written");
  for (auto _ : state) ks::WRITE_PCR(run);
  state.counters["lines"] = static_cast<double>(Model().lines.size());
}
BENCHMARK(BM_Write_Control_File_16_Phases_830_Atoms)->Unit(benchmark::kMillisecond);

// Floor: the same lines, already formatted, written through the same temporary-file replacement.
void BM_Floor_Write_Formatted_Lines(benchmark::State& state) {
  const auto& lines = Model().lines;
  std::string error;
  for (auto _ : state) benchmark::DoNotOptimize(orvl::Replace_File("large.new", lines, error));
}
BENCHMARK(BM_Floor_Write_Formatted_Lines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
