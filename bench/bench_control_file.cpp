// Control-file reader: a file of 16 phases and 830 atoms read into the store, beside the
// floor of reading the same file's lines without interpreting them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "library/text/file_units.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/main/messages.hpp"

namespace {

/// A single-pattern control file with 16 phases holding 830 atoms in all.
std::string Large_Control_File() {
  std::ostringstream f;
  f << "Sixteen phases, 830 atoms\n"
       "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
       "   0   5  16   6   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1\n"
       "   0   0   1   0   1   0   4   0   0   1   0   0   0   0   0   0   0\n"
       " 1.540560 1.544390  0.50000   60.000 10.0000  0.7998  0.0000   50.00    0.0000  0.0000\n"
       " 10  0.20  1.00  1.00  1.00  1.00     10.0000   0.050000   120.0000   0.000   0.000\n";
  for (int k = 0; k < 6; ++k) f << "  " << 10 + 20 * k << ".0  200.0  0.0\n";
  f << "  0 !Number of refined parameters\n -0.0200   0.0  0.0000  0.0  0.0000  0.0 0.000000  0.00   0\n";
  for (int p = 1; p <= 16; ++p) {
    const int nat = p <= 14 ? 52 : 51;
    f << "Phase " << p << "\n   " << nat << "   0   0 0.0 0.0 1.0   0   0   0   0   0  100.0   0   0   0\n"
      << "P n m a\n";
    for (int a = 1; a <= nat; ++a)
      f << "O" << a << "  O  0.1000 0.2000 0.3000 0.5000 1.0000 0 0 2 0\n"
        << "   0.00 0.00 0.00 0.00 0.00\n   0.001 0.002 0.003 0.0 0.0 0.0\n   0.0 0.0 0.0 0.0 0.0 0.0\n";
    f << "  1.0 0.0 0.0 0.0 0.0 0.0 0\n  11.0 0.0 0.0 0.0 0.0 0.0\n"
         "  0.1 -0.2 0.3 0.0 0.0 0.0 0.0 0\n  0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
         "  5.0 6.0 7.0 90.0 90.0 90.0\n  0.0 0.0 0.0 0.0 0.0 0.0\n"
         "  0.0 0.0 0.0 0.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0 0.0\n";
  }
  return f.str();
}

struct Setup {
  Setup() {
    const auto dir = std::filesystem::temp_directory_path() / "ks_bench_control_file";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::ofstream("large.pcr") << Large_Control_File();
    std::ofstream("kestrane.dim") << "MaxPOINT  = 70000\nMaxREFLX  = 20000\nMaxPARAM  = 800\nMaxOVERL  = 2024\n";
    orvl::Open_Unit(34, "/dev/null", orvl::Unit_Status::Unknown, orvl::Unit_Action::Write);
    ks::MESSAGE_UNIT = 34;
    ks::CONSOLE_PROMPT = false;
    ks::JOB_CODE = "large";
  }
};

void BM_Read_Control_File_16_Phases_830_Atoms(benchmark::State& state) {
  static Setup setup;
  for (auto _ : state) {
    ks::Pattern_Data_Set(1).Data_File = "large";
    orvl::Open_Unit(1, "large.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read);
    ks::READ_CONTROL_FILE();
    orvl::Close_Unit(1);
    if (ks::LINE_READ_STATUS != 0) state.SkipWithError(ks::LINE_READ_MESSAGES.Line.front().c_str());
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
