// Whole least-squares cycles of the refinement program, as its cycle driver runs them: the
// reflection order and background, the per-point pass with structure factors and
// derivatives, the normal equations, their solution, the shifts and the cycle listings.
//
// Problems: the bundled PbSO4 X-ray example as it is (2751 points, Cu Ka1/Ka2), and the
// same model scaled to about 70000 points and 20000 reflections (the cell edges three
// times as long, 2theta 10 to 150 degrees in steps of 0.002), whose observed pattern is
// the model's own calculated pattern plus its background, made in-process before timing.
// Each is run with every parameter of the example refined (30) and with the atoms fixed
// (14: scale, zero, background, profile and cell).
//
// Beside them, the floor: the BLAS dsyrk rank-k update of a dense Jacobian of the same
// points x parameters, on all threads (optional: skipped without a BLAS).
//
// Cases: Cycle/problem/params (problem 0 the example, 1 the scaled model) and
// Dsyrk/points/params. Ratio = Cycle time / Dsyrk time at the same points and parameters.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/control_file/read_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/main/messages.hpp"
#include "refinement/main/run_files.hpp"
#include "refinement/setup/setup.hpp"

#include "bench/dsyrk_floor.hpp"

namespace {

constexpr int Listing_Unit = 7, Summary_Unit = 8, Log_Unit = 34;

/// A problem that cannot be set up: the program ends with its message (main).
struct Bench_Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Read_All(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Bench_Failure("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write_All(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  if (!out) throw Bench_Failure("cannot write " + path);
}

/// Replaces the line that follows the comment line starting with `head` by `line`.
void Replace_After(std::string& text, const std::string& head, const std::string& line) {
  const std::size_t h = text.find("\n" + head);
  const std::size_t b = h == std::string::npos ? h : text.find('\n', h + 1);
  const std::size_t e = b == std::string::npos ? b : text.find('\n', b + 1);
  if (e == std::string::npos) throw Bench_Failure("no line after \"" + head + "\" in the control file");
  text.replace(b + 1, e - b - 1, line);
}

/// The control file of a problem: the example as it is or scaled, with all 30 parameters
/// refined or the atoms fixed (their code lines zeroed, the others renumbered).
std::string Control_File(bool scaled, bool atoms_fixed) {
  std::string pcr = Read_All(std::string(ORVL_EXAMPLES_DIR) + "/pbso4_xray/pbso4.pcr");
  if (scaled) {
    Replace_After(pcr, "!NCY", " 20  0.10  1.00  1.00  1.00  1.00     10.0000   0.002000    149.9900   0.000   0.000");
    Replace_After(pcr, "!     a ", "  25.461267  16.203717  20.889525  90.000000  90.000000  90.000000");
    Replace_After(pcr, "!  2Th1", "     10.000      149.990       1");
  }
  if (atoms_fixed) {
    std::istringstream in(pcr);
    std::string out, line;
    bool atom_block = false, after_atom = false;
    while (std::getline(in, line)) {
      if (line.rfind("!Atom", 0) == 0) atom_block = true;
      else if (line.rfind("!---", 0) == 0) atom_block = false;
      if (atom_block && after_atom) line = "                  0.00     0.00     0.00     0.00     0.00";
      after_atom = atom_block && !after_atom && line[0] != '!';
      if (line.find("!Number of refined parameters") != std::string::npos) line = "      14    !Number of refined parameters";
      out += line + "\n";
    }
    // The parameters after the atoms are renumbered 6 to 14, so that the numbers have no holes.
    const std::size_t profile = out.find("!------->");
    for (int k = 22; k <= 30; ++k) {
      const std::string from = std::to_string(k * 10 + 1) + ".00", to = " " + std::to_string((k - 16) * 10 + 1) + ".00";
      const std::size_t at = out.find(from, profile);
      if (at != std::string::npos) out.replace(at, from.size(), to.substr(to.size() - from.size()));
    }
    pcr = out;
  }
  return pcr;
}

/// The data file of the scaled problem: the abscissae with placeholder counts, replaced by
/// the model's pattern once the run is set up.
std::string Scaled_Data_File() {
  std::string dat = "XYDATA\nTITLE scaled PbSO4 model\nCOMMENT calculated in-process\nCOMMENT\nCOMMENT\n";
  char line[64];
  for (int i = 0;; ++i) {
    const double t = 10.0 + 0.002 * i;
    if (t > 149.9905) break;
    std::snprintf(line, sizeof line, "%10.4f %11.1f %9.3f\n", t, 100.0, 10.0);
    dat += line;
  }
  return dat;
}

[[noreturn]] void Fail(const ks::Run_Type& run, const char* what) {
  throw Bench_Failure(std::string(what) + ": " + orvl::Trim_Text(run.Read.PCR_Error_Text));
}

/// One least-squares cycle on the store as it stands.
void One_Cycle(ks::Run_Type& run) {
  run.Store.RUN_ITEMS.NCY = 1;
  std::int32_t result = 0;
  ks::ITER(run, result, run.Store.NPAR_REFINED);
  if (result != 0 || run.Read.PCR_Error) Fail(run, "the cycle failed");
}

int Current_Problem = -1;

/// Reads and sets up problem `id` (problem * 2 + atoms fixed) in a working folder of its own,
/// as the run driver does before the cycles, on a record of its own.
ks::Run_Type& Set_Up(int id) {
  static std::unique_ptr<ks::Run_Type> record;
  if (id == Current_Problem) return *record;
  record = ks::New_Run();
  ks::Run_Type& run = *record;
  const bool scaled = id / 2 == 1, atoms_fixed = id % 2 == 1;
  for (int unit : {Listing_Unit, Summary_Unit, Log_Unit})
    if (orvl::Unit_Is_Connected(unit)) (void)orvl::Close_Unit(unit);
  static std::string root;
  if (root.empty()) {
    char tmpl[] = "/tmp/bench_refinement_cycle_XXXXXX";
    if (!mkdtemp(tmpl)) Fail(run, "cannot make a working folder");
    root = tmpl;
  }
  const std::string dir = root + "/" + std::to_string(id);
  (void)std::system(("mkdir -p " + dir).c_str());
  if (chdir(dir.c_str()) != 0) Fail(run, "cannot enter the working folder");
  Write_All("pbso4.pcr", Control_File(scaled, atoms_fixed));
  if (scaled) {
    // Room for the pattern and its reflections together, and for the overlaps of the
    // dense pattern.
    Write_All("kestrane.dim", "MaxPOINT = 100000 !\nMaxREFLX = 30000 !\nMaxPARAM = 500 !\nMaxOVERL = 8000 !\n");
    Write_All("pbso4.dat", Scaled_Data_File());
  }
  else
    Write_All("pbso4.dat", Read_All(std::string(ORVL_EXAMPLES_DIR) + "/pbso4_xray/pbso4.dat"));
  if (orvl::Open_Unit(Log_Unit, "pbso4.log", orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != 0)
    Fail(run, "cannot open the log");
  run.Messages.MESSAGE_UNIT = Log_Unit;
  ks::CODEFIL(run, 0) = "pbso4";
  ks::CODEFIL(run, 1) = "pbso4";
  ks::DATA_FILE_EXT(run, 1).clear();
  ks::OPEN_FILE_BY_CODE(run, 1, 1, 1);
  ks::OPEN_FILE_BY_CODE(run, 2, 1, 1);
  if (run.Read.PCR_Error) Fail(run, "cannot open the listings");
  ks::READ_CONTROL_FILE(run);
  if (run.Read.PCR_Error || run.Read.LINE_READ_STATUS != 0) Fail(run, "the control file was refused");
  ks::WRITE_OUT(run);
  if (run.Read.PCR_Error || run.Read.LINE_READ_STATUS > 0) Fail(run, "the set-up was refused");
  if (scaled) {
    // The observed pattern: the model's calculated pattern on its background.
    auto& items = run.Store.Pattern_Data_Set(1).Items;
    const auto job = items.Job;
    items.Job = 2;
    run.Store.RUN_ITEMS.NCY = 1;
    std::int32_t result = 0;
    ks::ITER(run, result, run.Store.NPAR_REFINED);
    items.Job = job;
    if (result != 0 || run.Read.PCR_Error) Fail(run, "the pattern calculation failed");
    for (int i = 1; i <= run.Store.NPTS(1); ++i) {
      run.Store.Y(i, 1) = run.Store.YC(i, 1) + run.Store.BK(i, 1);
      run.Store.VAR(i, 1) = std::max(run.Store.Y(i, 1), 1.0f);
    }
  }
  Current_Problem = id;
  return run;
}

void Cycle(benchmark::State& state) {
  const int problem = static_cast<int>(state.range(0)), params = static_cast<int>(state.range(1));
  ks::Run_Type& run = Set_Up(problem * 2 + (params == 30 ? 0 : 1));
  if (run.Store.NPAR_REFINED != params) {
    state.SkipWithError("unexpected count of refined parameters");
    return;
  }
  One_Cycle(run);  // the first cycle orders the reflections once
  for (auto _ : state) One_Cycle(run);
  state.counters["points"] = run.Store.NPTS(1);
  state.counters["reflections"] = run.Store.NREF(1, 1);
  state.counters["params"] = run.Store.NPAR_REFINED;
  state.counters["threads"] = omp_get_max_threads();
}

#ifdef ORVL_HAVE_CBLAS
void Dsyrk(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
#ifdef ORVL_HAVE_OPENBLAS
  openblas_set_num_threads(omp_get_max_threads());
#endif
  std::vector<double> a(static_cast<std::size_t>(orvl_bench::Dsyrk_Block) * n);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = std::cos(0.001 * static_cast<double>(i)) + 0.1;
  std::vector<double> c(static_cast<std::size_t>(n) * n);
  for (auto _ : state) {
    orvl_bench::Dsyrk_Rows(a, n, points, c);
    benchmark::DoNotOptimize(c.data());
  }
}
#endif

BENCHMARK(Cycle)->Args({0, 14})->Args({0, 30})->Args({1, 14})->Args({1, 30})->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef ORVL_HAVE_CBLAS
BENCHMARK(Dsyrk)
    ->Args({2751, 14})
    ->Args({2751, 30})
    ->Args({69996, 14})
    ->Args({69996, 30})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace

// A problem that cannot be set up, or a run that stops on a fatal error, ends the program
// with its message and status 2.
int main(int argc, char** argv) {
  try {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_refinement_cycle: %s\n", e.what());
    return 2;
  }
}
