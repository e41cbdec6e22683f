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
// Beside each cycle, the pattern calculation of the same problem: one pass over the points
// without derivatives or normal equations (a run of job 2). Every case runs on one thread
// and on all the threads the process starts with (threads 0), the thread count set for the
// case alone and restored after it. The counter s_per_pair is the time per point-reflection
// pair of the pass: the pairs are the reflection ranges of the points (KR), summed.
//
// Beside them, the floor: the BLAS dsyrk rank-k update of a dense Jacobian of the same
// points x parameters, on all threads (optional: skipped without a BLAS).
//
// And the smallest work worth a parallel region; its largest cases (30 and 100 million units,
// some 40 and 130 ms on one thread) are the control of known perfect scaling for the pattern
// calculation of the scaled problem: run in the same process, interleaved
// (--benchmark_enable_random_interleaving), their one-thread/all-threads ratio tells a loaded
// machine from a pass that does not scale. Region/work/items/threads runs `work` units
// of a fixed arithmetic (a chain of dependent multiply-adds) split evenly into `items`
// iterations of a parallel loop (15: one a thread of this machine; 64: the most chunks of a
// block of points) on `threads` (0: all), or on the calling thread (1); the work where the
// region starts to pay is the threshold, in time. Reflections/count/units/threads runs the
// reflection pass's own region, `units` per reflection, and Sum_Chunks/n the sum of the
// point chunks' normal equations, giving what an element of it costs. With what a pair costs (s_per_pair of the pattern and cycle
// cases), each threshold in time becomes one in pairs, reflections or elements.
//
// Region_Then_Serial/work/serial/threads follows such a region with serial units on the
// calling thread alone and counts the processor time of the whole process (cpu_ms): what
// the region's waiting threads cost after it, and what they take from the serial part.
//
// Cycle_Phases/problem/params/threads runs the cycle with its phases timed (reflection order,
// background, the pass's set-up, the reflections' terms, the block walk, the regions of the
// points, the partition sums, the normal-equation sums, the agreement sums, the solution and
// the results; within the regions of the points each thread's busy time): at 1, 2, 4, 8 and
// all threads, and Pattern_Phases/problem/threads the pattern calculation so (the phases it
// has, up to the partition sums), as are the scaled problem's Pattern and Cycle with all its parameters and
// the control region of 30 million units; Bandwidth/threads measures the machine's memory
// bandwidth in the same run, against which the bytes a phase moves are set.
//
// Cases: Pattern/problem/threads, Cycle/problem/params/threads (problem 0 the example, 1 the
// scaled model), Cycle_Phases/problem/params/threads, Pattern_Phases/problem/threads, Bandwidth/threads,
// Dsyrk/points/params, Region/work/items/threads, Reflections/count/units/threads,
// Region_Then_Serial/work/serial/threads,
// Sum_Chunks/n (the chunks' normal equations summed: the cost of an element),
// Dense_Columns/reflections/groups (the cycle's column kernel alone on one batch of a block)
// beside its floor Fma_Floor/reflections/groups (as many multiply-adds in registers),
// Dense_Columns_One_Record/reflections/groups (the kernel with every reflection's rows in one
// record, held in the first-level cache), Dense_Columns_Avx2/reflections/groups (the kernel
// in 256-bit registers on a processor where Dense_Columns takes the 512-bit one) and
// Pairs/factors/asym (the pairs kernel alone on one block, the pattern's and
// the cycle's form).
// The counter first_cycle_digest of a cycle case is a digest of the normal equations of its
// first cycle in the run, bit for bit: the same in two builds that sum the same way, for the
// cases that run first on their problem's record (the one-thread ones; a later case starts
// from the parameters that the earlier one's iterations, as many as its timing asked for,
// left).
// Ratios: Cycle / Pattern at the same problem and threads; Dense_Columns / Fma_Floor at the
// same arguments (s_per_fma); one thread / all threads
// (bench_refinement_cycle_ratios.py prints them from the JSON of one or several runs).
#include <benchmark/benchmark.h>
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif
#include <omp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/math/parallel_team.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/cycle_phase_times.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/main/point_blocks.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/profile/cw_pv_block.hpp"
#include "refinement/profile/cw_pv_block_kernels.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/setup/setup.hpp"

#include "bench/dsyrk_floor.hpp"

namespace {

constexpr int Listing_Unit = 7, Summary_Unit = 8, Log_Unit = 34;

/// The shares of the control region (Region/work/15/threads): one a thread of this machine.
constexpr int Control_Items = 15;

/// The thread counts of the scaling cases (0: all the threads the process starts with).
constexpr std::array<int, 5> Thread_Counts{1, 2, 4, 8, 0};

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
  run.Model.RUN_ITEMS.NCY = 1;
  std::int32_t result = 0;
  ks::ITER(run, result, run.Model.NPAR_REFINED);
  if (result != 0 || run.Read.PCR_Error) Fail(run, "the cycle failed");
}

/// What the cases of a run share: the record of the problem set up last, its number, and
/// the working folder of the problems. Owned by main and handed to the cases.
struct Bench_Session_Type {
  std::unique_ptr<ks::Run_Type> Record;
  int Current = -1;
  std::string Root;
  std::map<std::array<int, 3>, double> Digests;  ///< per cycle case (problem, parameters, threads): Normal_Equations_Digest of its first cycle
};

/// Reads and sets up problem `id` (problem * 2 + atoms fixed) in a working folder of its own,
/// as the run driver does before the cycles, on a record of its own.
ks::Run_Type& Set_Up(Bench_Session_Type& session, int id) {
  if (id == session.Current) return *session.Record;
  session.Record = ks::New_Run();
  ks::Run_Type& run = *session.Record;
  const bool scaled = id / 2 == 1, atoms_fixed = id % 2 == 1;
  for (int unit : {Listing_Unit, Summary_Unit, Log_Unit})
    if (orvl::Unit_Is_Connected(unit)) (void)orvl::Close_Unit(unit);
  if (session.Root.empty()) {
    char tmpl[] = "/tmp/bench_refinement_cycle_XXXXXX";
    if (!mkdtemp(tmpl)) Fail(run, "cannot make a working folder");
    session.Root = tmpl;
  }
  const std::string dir = session.Root + "/" + std::to_string(id);
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  if (made || chdir(dir.c_str()) != 0) Fail(run, "cannot enter the working folder");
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
  ks::CODEFIL(run.Model, run.Main, 0) = "pbso4";
  ks::CODEFIL(run.Model, run.Main, 1) = "pbso4";
  ks::DATA_FILE_EXT(run.Model, run.Main, 1).clear();
  ks::OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, ks::Run_File_Code::Control, 1, 1);
  ks::OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, ks::Run_File_Code::Listings, 1, 1);
  if (run.Read.PCR_Error) Fail(run, "cannot open the listings");
  ks::READ_CONTROL_FILE(run);
  if (run.Read.PCR_Error || run.Read.LINE_READ_STATUS != 0) Fail(run, "the control file was refused");
  ks::WRITE_OUT(run);
  if (run.Read.PCR_Error || run.Read.LINE_READ_STATUS > 0) Fail(run, "the set-up was refused");
  if (scaled) {
    // The observed pattern: the model's calculated pattern on its background.
    auto& items = run.Model.Pattern_Data_Set(1).Items;
    const auto job = items.Job;
    items.Job = ks::Data_Job::X_Ray_Calculation;
    run.Model.RUN_ITEMS.NCY = 1;
    std::int32_t result = 0;
    ks::ITER(run, result, run.Model.NPAR_REFINED);
    items.Job = job;
    if (result != 0 || run.Read.PCR_Error) Fail(run, "the pattern calculation failed");
    for (int i = 1; i <= run.Patterns.NPTS(1); ++i) {
      run.Patterns.Y(i, 1) = run.Patterns.YC(i, 1) + run.Patterns.BK(i, 1);
      run.Patterns.VAR(i, 1) = std::max(run.Patterns.Y(i, 1), 1.0f);
    }
  }
  session.Current = id;
  return run;
}

/// All the threads the process starts with (OMP_NUM_THREADS, or every core).
int All_Threads() {
  static const int all = std::max(1, omp_get_max_threads());
  return all;
}

/// The thread count of one case: `threads` (0: all) for the OpenMP runtime and the point
/// pass while it lives, what they were before once it ends.
class Case_Threads {
 public:
  Case_Threads(ks::Run_Type& run, int threads)
      : run_(run), pass_(run.Main.POINT_PASS_THREADS), count_(threads > 0 ? threads : All_Threads()) {
    omp_set_num_threads(count_);
    run.Main.POINT_PASS_THREADS = count_;
  }
  ~Case_Threads() {
    omp_set_num_threads(All_Threads());
    run_.Main.POINT_PASS_THREADS = pass_;
  }
  Case_Threads(const Case_Threads&) = delete;
  Case_Threads& operator=(const Case_Threads&) = delete;
  int Count() const { return count_; }

 private:
  ks::Run_Type& run_;
  int pass_;
  int count_;
};

/// The point-reflection pairs of pattern 1: the length of every point's reflection range.
double Pattern_Pairs(const ks::Limits_Type& limits, const ks::Patterns_Type& patterns, const ks::Profile_Work_Type& profile_work) {
  const auto& kr = profile_work.KR;
  const std::int64_t none = limits.MaxREFLX;
  double pairs = 0.0;
  for (std::int32_t i = 1; i <= patterns.NPTS(1); ++i) {
    const std::int64_t c = kr(i, 1);
    if (c == none) continue;
    const ks::Point_Contrib_Type r = ks::Decode_KR(limits, c);
    if (r.NRef1 > 0 && r.NRef2 >= r.NRef1) pairs += r.NRef2 - r.NRef1 + 1;
  }
  return pairs;
}

/// The counters every case of a problem reports.
void Problem_Counters(benchmark::State& state, const ks::Limits_Type& limits, const ks::Model_Type& model, const ks::Patterns_Type& patterns, const ks::Reflections_Type& reflections, const ks::Profile_Work_Type& profile_work, int threads) {
  state.counters["points"] = patterns.NPTS(1);
  state.counters["reflections"] = reflections.NREF(1, 1);
  state.counters["params"] = model.NPAR_REFINED;
  state.counters["threads"] = threads;
  state.counters["pairs"] = Pattern_Pairs(limits, patterns, profile_work);
  state.counters["s_per_pair"] = benchmark::Counter(Pattern_Pairs(limits, patterns, profile_work), benchmark::Counter::kIsIterationInvariantRate |
                                                                             benchmark::Counter::kInvert);
}

/// The pattern calculation of a problem with all its parameters: one pass of job 2.
void Pattern(benchmark::State& state, Bench_Session_Type& session) {
  const int problem = static_cast<int>(state.range(0));
  ks::Run_Type& run = Set_Up(session, problem * 2);
  const Case_Threads threads(run, static_cast<int>(state.range(1)));
  auto& items = run.Model.Pattern_Data_Set(1).Items;
  const auto job = items.Job;
  items.Job = ks::Data_Job::X_Ray_Calculation;
  try {
    One_Cycle(run);  // the first pass orders the reflections once
    for (auto _ : state) One_Cycle(run);
  } catch (...) {
    items.Job = job;
    throw;
  }
  items.Job = job;
  Problem_Counters(state, run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, threads.Count());
}

/// A digest of the normal equations the last cycle left (the upper triangle of RJAC and VX,
/// bit for bit), in the 52 bits a counter holds exactly: two builds that sum alike give the
/// same digest for the same cases run in the same order (the record is shared by the cases
/// of a problem).
double Normal_Equations_Digest(const ks::Model_Type& model, const ks::Lsq_Work_Type& lsq) {
  std::uint64_t h = 1469598103934665603ull;
  const auto add = [&h](float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int b = 0; b < 4; ++b) h = (h ^ ((bits >> (8 * b)) & 0xffu)) * 1099511628211ull;
  };
  const std::int32_t n = model.NPAR_REFINED;
  for (std::int32_t l = 1; l <= n; ++l) {
    for (std::int32_t k = 1; k <= l; ++k) add(lsq.RJAC(k, l));
    add(lsq.VX(l));
  }
  return static_cast<double>(h & ((std::uint64_t{1} << 52) - 1));
}

/// The record of a cycle case's problem (problem, parameters) set up, or none (the case
/// skipped) where it has not the parameters asked for.
ks::Run_Type* Cycle_Problem(benchmark::State& state, Bench_Session_Type& session) {
  const int problem = static_cast<int>(state.range(0)), params = static_cast<int>(state.range(1));
  ks::Run_Type& run = Set_Up(session, problem * 2 + (params == 30 ? 0 : 1));
  if (run.Model.NPAR_REFINED == params) return &run;
  state.SkipWithError("unexpected count of refined parameters");
  return nullptr;
}

void Cycle(benchmark::State& state, Bench_Session_Type& session) {
  const int problem = static_cast<int>(state.range(0)), params = static_cast<int>(state.range(1));
  ks::Run_Type* const record = Cycle_Problem(state, session);
  if (record == nullptr) return;
  ks::Run_Type& run = *record;
  const Case_Threads threads(run, static_cast<int>(state.range(2)));
  One_Cycle(run);  // the first cycle orders the reflections once
  // The digest of the case's first cycle in the run (the case is run several times, each
  // time refining further).
  const double digest = session.Digests.try_emplace({problem, params, static_cast<int>(state.range(2))}, Normal_Equations_Digest(run.Model, run.Lsq)).first->second;
  for (auto _ : state) One_Cycle(run);
  Problem_Counters(state, run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, threads.Count());
  state.counters["first_cycle_digest"] = digest;
}

/// The counter name of each phase of a cycle (ms_<name>: milliseconds a cycle).
constexpr std::array<const char*, ks::Cycle_Phase_Count> Phase_Names{
    "order", "background", "set_up", "reflections", "blocks", "points", "partition", "sums", "agreement", "solution", "results"};
constexpr std::array<const char*, ks::Thread_Step_Count> Step_Names{"profile", "finish", "block_sums", "partition"};

/// A cycle case with its phases timed (refinement/dims/cycle_phase_times.hpp): per cycle, the
/// wall milliseconds of each phase on the calling thread (ms_<phase>), those of the whole
/// cycle outside them (ms_other), the busy milliseconds of the threads of the regions of the
/// points summed over the threads per step (busy_<step>), of each thread (busy_thread_<t>),
/// and of the busiest and the idlest thread (busy_max, busy_min): against ms_points,
/// busy_max is what the regions would take if nothing but their busiest thread held them
/// up, and ms_points - busy_max what they lost to waking, waiting and memory.
/// serial_ms is the cycle's time outside the regions of the points and the reflections.
void Timed_Cycles(benchmark::State& state, ks::Run_Type& run, const Case_Threads& threads) {
  One_Cycle(run);  // the first cycle orders the reflections once
  ks::Cycle_Phase_Times_Type times;
  run.Main.PHASE_TIMES = &times;
  double wall = 0.0;
  try {
    for (auto _ : state) {
      const auto start = ks::Phase_Clock_Type::now();
      One_Cycle(run);
      wall += ks::Seconds_Since(start);
    }
  } catch (...) {
    run.Main.PHASE_TIMES = nullptr;
    throw;
  }
  run.Main.PHASE_TIMES = nullptr;
  const double per = 1.0e3 / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  double timed = 0.0;
  for (std::size_t k = 0; k < ks::Cycle_Phase_Count; ++k) {
    state.counters[std::string("ms_") + Phase_Names[k]] = times.Seconds[k] * per;
    timed += times.Seconds[k];
  }
  state.counters["ms_other"] = (wall - timed) * per;
  const double parallel = times.Seconds[static_cast<std::size_t>(ks::Cycle_Phase::Points)] +
                          times.Seconds[static_cast<std::size_t>(ks::Cycle_Phase::Reflections)];
  state.counters["serial_ms"] = (wall - parallel) * per;
  std::array<double, ks::Thread_Step_Count> busy{};
  double busiest = 0.0, idlest = 1.0e300;
  for (std::size_t s = 0; s < times.Thread.size(); ++s) {
    double all = 0.0;
    for (std::size_t k = 0; k < ks::Thread_Step_Count; ++k) busy[k] += times.Thread[s].Seconds[k], all += times.Thread[s].Seconds[k];
    busiest = std::max(busiest, all);
    if (s < static_cast<std::size_t>(threads.Count())) {
      idlest = std::min(idlest, all);
      state.counters["busy_thread_" + std::to_string(s)] = all * 1.0e3 / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    }
  }
  state.counters["busy_min"] = idlest * 1.0e3 / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  for (std::size_t k = 0; k < ks::Thread_Step_Count; ++k) state.counters[std::string("busy_") + Step_Names[k]] = busy[k] * per;
  state.counters["busy_max"] = busiest * per;
  state.counters["regions"] = static_cast<double>(times.Point_Regions) * per * 1.0e-3;
  state.counters["team"] = times.Widest_Team;
  Problem_Counters(state, run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, threads.Count());
}

void Cycle_Phases(benchmark::State& state, Bench_Session_Type& session) {
  ks::Run_Type* const record = Cycle_Problem(state, session);
  if (record == nullptr) return;
  const Case_Threads threads(*record, static_cast<int>(state.range(2)));
  Timed_Cycles(state, *record, threads);
}

/// The pattern calculation of a problem (as Pattern) with its phases timed as Cycle_Phases
/// times a cycle's: the phases it has (up to the partition sums) and the threads' busy time.
void Pattern_Phases(benchmark::State& state, Bench_Session_Type& session) {
  ks::Run_Type& run = Set_Up(session, static_cast<int>(state.range(0)) * 2);
  const Case_Threads threads(run, static_cast<int>(state.range(1)));
  auto& items = run.Model.Pattern_Data_Set(1).Items;
  const auto job = items.Job;
  items.Job = ks::Data_Job::X_Ray_Calculation;
  try {
    Timed_Cycles(state, run, threads);
  } catch (...) {
    items.Job = job;
    throw;
  }
  items.Job = job;
}

/// One unit of the work of the region cases: a link of a chain of dependent arithmetic that
/// the compiler can neither shorten nor vectorise.
inline double Work_Units(std::int64_t units, double x) {
  for (std::int64_t u = 0; u < units; ++u) x = x * 0.999999 + 1.0e-7;
  return x;
}

/// The time of `units` units on one thread, in nanoseconds (a dependent multiply-add takes
/// some 4 cycles): what the reflection pass is told a reflection of them costs.
inline double Units_Ns(std::int64_t units) { return 1.3 * static_cast<double>(units); }

/// `work` units in `items` even shares, added into out[0..items-1]: in a parallel loop over
/// the shares on `threads`, or on the calling thread (1).
void Shared_Units(std::int64_t work, int items, int threads, std::vector<double>& out) {
  const auto share = [&](int s) {
    const std::int64_t b = work * s / items, e = work * (s + 1) / items;
    out[static_cast<std::size_t>(s)] = Work_Units(e - b, out[static_cast<std::size_t>(s)]);
  };
  if (threads == 1) {
    for (int s = 0; s < items; ++s) share(s);
  } else {
#pragma omp parallel for schedule(static) num_threads(std::min(threads, items))
    for (int s = 0; s < items; ++s) share(s);
  }
}

/// `work` units in `items` even shares on `threads` (0: all), or on the calling thread (1).
void Region(benchmark::State& state) {
  const std::int64_t work = state.range(0);
  const int items = static_cast<int>(state.range(1));
  const int threads = state.range(2) > 0 ? static_cast<int>(state.range(2)) : All_Threads();
  std::vector<double> out(static_cast<std::size_t>(items));
  for (auto _ : state) {
    Shared_Units(work, items, threads, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["threads"] = threads;
}

/// The processor time of the whole process so far, in seconds (every thread's).
double Process_Seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1.0e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

/// What the waiting threads of a region cost the serial work after it: a region of
/// `work` units in Control_Items shares on `threads` (0: all; 1: no region), then `serial`
/// units on the calling thread alone, as the serial parts of a pass follow its regions.
/// Counter cpu_ms: the processor time of the process per iteration, that of the units
/// themselves in the one-thread case. The suite's programs start with waiting threads asleep
/// (library/text/thread_wait.hpp); with a spin count (GOMP_SPINCOUNT=300000 is the run
/// time's own default) each waiting thread spins for milliseconds after the region, and on a
/// loaded machine the spinning threads take processors from the serial part.
void Region_Then_Serial(benchmark::State& state) {
  const std::int64_t work = state.range(0), serial = state.range(1);
  const int threads = state.range(2) > 0 ? static_cast<int>(state.range(2)) : All_Threads();
  const int items = Control_Items;
  std::vector<double> out(static_cast<std::size_t>(items) + 1);
  // The threads of an earlier case stop spinning before the count starts.
  usleep(100000);
  const double cpu0 = Process_Seconds();
  for (auto _ : state) {
    Shared_Units(work, items, threads, out);
    out.back() = Work_Units(serial, out.back());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["threads"] = threads;
  state.counters["cpu_ms"] = 1.0e3 * (Process_Seconds() - cpu0) / static_cast<double>(state.iterations());
}

/// The sum of the chunks' normal equations of `n` parameters, as many as the pass has, as it
/// sums them (on all threads when the matrix is large enough).
void Sum_Chunks(benchmark::State& state) {
  const std::int32_t n = static_cast<std::int32_t>(state.range(0));
  std::vector<ks::Normal_Equations_Type> parts(static_cast<std::size_t>(ks::point_blocks::Chunk_Count(n)));
  for (auto& p : parts) {
    ks::Size_Normal_Equations(p, n);
    for (std::size_t i = 0; i < p.Rjac.size(); ++i) p.Rjac[i] = 1.0e-3f * static_cast<float>(i % 97);
  }
  std::vector<float> rjac(static_cast<std::size_t>(n) * static_cast<std::size_t>(n)), vx(static_cast<std::size_t>(n));
  for (auto _ : state) {
    ks::Sum_Normal_Equations(parts, n, rjac.data(), n, vx.data());
    benchmark::DoNotOptimize(rjac.data());
  }
  // The elements added: the upper triangle of every chunk.
  state.counters["s_per_element"] =
      benchmark::Counter(0.5 * n * (n + 1) * static_cast<double>(parts.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// `count` reflections of `units` units each through the reflection pass of the point
/// blocks, on `threads` (0: all; the pass stays on one thread below its own threshold).
void Reflections(benchmark::State& state) {
  const std::int32_t count = static_cast<std::int32_t>(state.range(0));
  const std::int64_t units = state.range(1);
  const int threads = state.range(2) > 0 ? static_cast<int>(state.range(2)) : All_Threads();
  const std::unique_ptr<ks::Run_Type> run = ks::New_Run();
  std::vector<ks::CW_Context_Type> contexts(static_cast<std::size_t>(threads));
  std::vector<double> out(static_cast<std::size_t>(count) + 1);
  for (auto _ : state) {
    ks::point_blocks::Compute_Reflections(
        run->Messages, run->Main, 1, count, count, threads, Units_Ns(units),
        [&](int, std::int32_t j) {
          double& x = out[static_cast<std::size_t>(j)];
          x = Work_Units(units, x);
        },
        [&](int t) -> ks::CW_Context_Type& { return contexts[static_cast<std::size_t>(t)]; });
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["threads"] = threads;
  state.counters["team"] = orvl::Team_For_Work(count * Units_Ns(units), threads);
}

/// The column kernel of a dense batch alone (the AVX2 one, where the processor has it): the
/// batch of the scaled problem's blocks, `reflections` reflections that reach `groups` groups
/// of eight rows each, and the 26 columns of its 30 parameters that act on the profile (the
/// zero and the cell on the position factor, 17 atom terms and the scale on the intensity,
/// U, V, W on the width, eta and X on the mixing). Counter s_per_fma: the time of one
/// multiply-add of eight lanes.
///
/// Beside it, its floor: the same number of multiply-adds on values held in registers, in
/// ten independent chains (the processor's two multiply-add units at their full rate).
/// The column kernel on one batch; with one_record every reflection reads the same record, so
/// that its rows stay in the first-level cache: against Dense_Columns, what the rows' loads
/// from the second-level cache cost, and against Fma_Floor, what the kernel costs in the core.
void Dense_Columns_Of(benchmark::State& state, bool one_record, bool wide = true) {
  namespace d = ks::cw_pv_detail;
  const std::int32_t count = static_cast<std::int32_t>(state.range(0)), groups = static_cast<std::int32_t>(state.range(1));
  const d::Kernels_Type kernels = d::Avx2_Kernels(wide);
  if (!ks::CW_PV_Avx2_Available() || kernels.Dense_Columns == nullptr) {
    state.SkipWithError("no AVX2 kernels on this processor");
    return;
  }
  if (count > d::Dense_Batch_Size) {
    state.SkipWithError("more reflections than a dense batch holds");
    return;
  }
  constexpr std::int32_t params = 30;
  std::vector<d::Pair_Rows_Type> rows(static_cast<std::size_t>(count));
  std::vector<std::vector<float>> deriv(static_cast<std::size_t>(count), std::vector<float>(params + 1));
  std::vector<const float*> row(static_cast<std::size_t>(count));
  d::Batch_Type b;
  b.Count = count;
  for (std::int32_t q = 0; q < count; ++q) {
    for (auto& f : rows[static_cast<std::size_t>(q)].F)
      for (std::int32_t j = 0; j < ks::Block_Points; ++j) f[j] = 1.0e-3f * std::cos(0.1f * static_cast<float>(j + 7 * q));
    for (std::int32_t k = 1; k <= params; ++k)
      deriv[static_cast<std::size_t>(q)][static_cast<std::size_t>(k)] = 1.0e-2f * std::sin(static_cast<float>(k + q));
    row[static_cast<std::size_t>(q)] = deriv[static_cast<std::size_t>(q)].data();
    b.Rows[q] = &rows[one_record ? 0 : static_cast<std::size_t>(q)];
    b.Lo[q] = ks::Block_Points - 8 * groups, b.Hi[q] = ks::Block_Points - 1;
  }
  ks::Jacobian_Block_Type block;
  block.Size(params);
  std::vector<d::Dense_Column_Type> cols;
  const auto add = [&](std::int32_t k, std::int32_t f) { cols.push_back({block.Column(k), k, f}); };
  add(1, d::Position);
  for (std::int32_t k = 6; k <= 22; ++k) add(k, d::One);
  for (std::int32_t k = 23; k <= 25; ++k) add(k, d::Width);
  add(26, d::Eta), add(27, d::Eta);
  for (std::int32_t k = 28; k <= 30; ++k) add(k, d::Half_Position);
  for (auto _ : state) {
    kernels.Dense_Columns(cols.data(), static_cast<std::int32_t>(cols.size()), row.data(), b);
    benchmark::DoNotOptimize(block.J.data());
    benchmark::ClobberMemory();
  }
  state.counters["s_per_fma"] =
      benchmark::Counter(static_cast<double>(cols.size()) * count * groups,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Dense_Columns(benchmark::State& state) { Dense_Columns_Of(state, false); }
void Dense_Columns_One_Record(benchmark::State& state) { Dense_Columns_Of(state, true); }
void Dense_Columns_Avx2(benchmark::State& state) {
  if (!ks::CW_PV_Avx512_Tiles_Available()) {
    state.SkipWithError("Dense_Columns runs in 256-bit registers on this processor");
    return;
  }
  Dense_Columns_Of(state, false, false);
}

/// The pairs kernel alone on one block of Block_Points rows that all hold the reflections, in
/// the pattern's form (factors 0: the values and yc) and the cycle's (factors 1: the factor
/// rows too), with the asymmetry off or on. Eight reflections a pass, their peaks spread over
/// the block and past it (|delta|/H from 0 to about 20), each reaching every row: the work of
/// a block in the middle of the scaled problem's pattern. Counter s_per_group: the time of
/// one group of eight rows of one reflection.
void Pairs(benchmark::State& state) {
  namespace d = ks::cw_pv_detail;
  const bool factors = state.range(0) != 0, asym = state.range(1) != 0;
  const d::Kernels_Type kernels = d::Avx2_Kernels();
  if (!ks::CW_PV_Avx2_Available() || kernels.Pairs == nullptr) {
    state.SkipWithError("no AVX2 kernels on this processor");
    return;
  }
  constexpr std::int32_t reflections = 8, r0 = 500;
  auto rows = std::make_unique<d::Chunk_Rows_Type>();
  for (std::int32_t j = 0; j < ks::Block_Points; ++j) {
    rows->X[j] = 40.0f + 0.002f * static_cast<float>(j);
    rows->First[j] = r0 - 600 + j, rows->Last[j] = r0 + 600 + j;
  }
  std::vector<d::Reflection_Terms_Type> terms(reflections);
  for (std::int32_t q = 0; q < reflections; ++q) {
    d::Reflection_Terms_Type& t = terms[static_cast<std::size_t>(q)];
    t.R = r0 + q, t.Pos = 40.128f + 0.55f * static_cast<float>(q), t.H = 0.2f, t.Ih = 1.0f / t.H;
    t.Reach2 = 25.0f, t.Wdt2 = 625.0f, t.Eta = 0.35f, t.Weight = 0.8f, t.Intensity = 1.0e3f, t.Mix = 0.02f;
    t.Tn = 0.36f, t.Tn2 = 0.84f, t.Itn = 1.0f / t.Tn, t.Itn2 = 1.0f / t.Tn2;
    t.A1 = 0.02f, t.A2 = 0.01f, t.A3 = -0.005f, t.A4 = 0.003f;
    t.Asym = asym, t.Factors = factors;
  }
  auto out = std::make_unique<d::Pair_Rows_Type>();
  alignas(32) float yc[ks::Block_Points] = {}, value[ks::Block_Points] = {};
  std::int32_t first = 0, last = 0;
  for (auto _ : state) {
    for (const d::Reflection_Terms_Type& t : terms)
      kernels.Pairs(t, *rows, 0, ks::Block_Points - 1, yc, *out, value, first, last);
    benchmark::DoNotOptimize(yc);
    benchmark::DoNotOptimize(out->F[0]);
    benchmark::ClobberMemory();
  }
  state.counters["s_per_group"] = benchmark::Counter(reflections * ks::Block_Points / 8.0,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

/// The memory bandwidth of the machine in the same run: a = b + 3 c over arrays of 32 M
/// floats each (128 MB, four times the last-level cache), on `threads` (0: all) threads in
/// even runs. Counter bytes_per_second: the bytes read and written (12 a value).
void Bandwidth(benchmark::State& state) {
  const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : All_Threads();
  constexpr std::size_t n = std::size_t{32} << 20;
  const auto a = std::make_unique_for_overwrite<float[]>(n), b = std::make_unique_for_overwrite<float[]>(n),
             c = std::make_unique_for_overwrite<float[]>(n);
  // First touched by the threads that use them.
#pragma omp parallel for schedule(static) num_threads(threads)
  for (std::size_t i = 0; i < n; ++i) a[i] = 0.0f, b[i] = 1.0f, c[i] = 2.0f;
  for (auto _ : state) {
#pragma omp parallel for schedule(static) num_threads(threads)
    for (std::size_t i = 0; i < n; ++i) a[i] = b[i] + 3.0f * c[i];
    benchmark::DoNotOptimize(a.get());
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = threads;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(12 * n));
}

/// The floor of Dense_Columns: as many multiply-adds of eight lanes, in registers (none where
/// the compiler does not target AVX2 with FMA).
#if defined(__GNUC__) && defined(__x86_64__)
[[gnu::target("avx2,fma")]] float Fma_Chains(std::int64_t rounds) {
  __m256 acc[10];
  for (int c = 0; c < 10; ++c) acc[c] = _mm256_set1_ps(0.1f * static_cast<float>(c));
  const __m256 w = _mm256_set1_ps(0.999f), b = _mm256_set1_ps(1.0e-3f);
  for (std::int64_t i = 0; i < rounds; ++i)
#pragma GCC unroll 10
    for (int c = 0; c < 10; ++c) acc[c] = _mm256_fmadd_ps(acc[c], w, b);
  __m256 s = acc[0];
  for (int c = 1; c < 10; ++c) s = _mm256_add_ps(s, acc[c]);
  return _mm256_cvtss_f32(s);
}
#endif

void Fma_Floor(benchmark::State& state) {
  const std::int64_t rounds = 26 * state.range(0) * state.range(1) / 10;  // ten multiply-adds a round
#if defined(__GNUC__) && defined(__x86_64__)
  if (!ks::CW_PV_Avx2_Available()) {
    state.SkipWithError("no AVX2 with FMA on this processor");
    return;
  }
  std::int64_t n = rounds;
  for (auto _ : state) {
    benchmark::DoNotOptimize(n);  // read afresh: the call is not hoisted out of the loop
    benchmark::DoNotOptimize(Fma_Chains(n));
  }
#else
  state.SkipWithError("no AVX2 with FMA built");
  return;
#endif
  state.counters["s_per_fma"] = benchmark::Counter(static_cast<double>(rounds * 10),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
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

BENCHMARK(Region)
    ->ArgNames({"work", "items", "threads"})
    ->ArgsProduct({{1000, 3000, 10000, 30000, 100000, 300000, 1000000, 3000000, 10000000, 30000000, 100000000},
                   {15, 64},
                   {1, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
// The control at the thread counts between one and all.
BENCHMARK(Region)
    ->ArgNames({"work", "items", "threads"})
    ->ArgsProduct({{30000000}, {15}, {2, 4, 8}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(Region_Then_Serial)
    ->ArgNames({"work", "serial", "threads"})
    ->ArgsProduct({{30000000}, {3000000, 15000000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Reflections)
    ->ArgNames({"count", "units", "threads"})
    ->ArgsProduct({{32, 64, 128}, {300, 3000}, {1, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(Dense_Columns)->ArgNames({"reflections", "groups"})->ArgsProduct({{8, 4, 32, 64}, {15, 16, 4}});
BENCHMARK(Dense_Columns_One_Record)->ArgNames({"reflections", "groups"})->ArgsProduct({{32}, {16}});
BENCHMARK(Dense_Columns_Avx2)->ArgNames({"reflections", "groups"})->ArgsProduct({{32}, {16}});
BENCHMARK(Pairs)->ArgNames({"factors", "asym"})->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(Fma_Floor)->ArgNames({"reflections", "groups"})->ArgsProduct({{8, 4, 32, 64}, {15, 16, 4}});
BENCHMARK(Bandwidth)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sum_Chunks)->ArgName("n")->Arg(30)->Arg(100)->Arg(250)->Arg(300)->Arg(600)->Unit(benchmark::kMicrosecond);
#ifdef ORVL_HAVE_CBLAS
BENCHMARK(Dsyrk)
    ->Args({2751, 14})
    ->Args({2751, 30})
    ->Args({69996, 14})
    ->Args({69996, 30})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

/// The cases of a problem, registered together so that the problem is set up once for all.
void Register_Problem(int problem, Bench_Session_Type& session) {
  benchmark::RegisterBenchmark("Pattern", [&session](benchmark::State& state) { Pattern(state, session); })
      ->ArgNames({"problem", "threads"})
      ->Args({problem, 1})
      ->Args({problem, 0})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("Cycle", [&session](benchmark::State& state) { Cycle(state, session); })
      ->ArgNames({"problem", "params", "threads"})
      ->Args({problem, 30, 1})
      ->Args({problem, 30, 0})
      ->Args({problem, 14, 1})
      ->Args({problem, 14, 0})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  auto* phases = benchmark::RegisterBenchmark("Cycle_Phases", [&session](benchmark::State& state) { Cycle_Phases(state, session); })
                     ->ArgNames({"problem", "params", "threads"})
                     ->Unit(benchmark::kMillisecond)
                     ->UseRealTime();
  for (const int t : Thread_Counts) phases->Args({problem, 30, t});
  auto* pattern_phases =
      benchmark::RegisterBenchmark("Pattern_Phases", [&session](benchmark::State& state) { Pattern_Phases(state, session); })
          ->ArgNames({"problem", "threads"})
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  for (const int t : Thread_Counts) pattern_phases->Args({problem, t});
  if (problem == 1) {
    // The scaled problem at the thread counts between one and all, beside the control region.
    auto* pattern = benchmark::RegisterBenchmark("Pattern", [&session](benchmark::State& state) { Pattern(state, session); })
                        ->ArgNames({"problem", "threads"})
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
    auto* cycle = benchmark::RegisterBenchmark("Cycle", [&session](benchmark::State& state) { Cycle(state, session); })
                      ->ArgNames({"problem", "params", "threads"})
                      ->Unit(benchmark::kMillisecond)
                      ->UseRealTime();
    for (const int t : Thread_Counts)
      if (t != 1 && t != 0) pattern->Args({problem, t}), cycle->Args({problem, 30, t});
  }
}

}  // namespace

// A problem that cannot be set up, or a run that stops on a fatal error, ends the program
// with its message and status 2.
int main(int argc, char** argv) {
  try {
    (void)All_Threads();  // before any case sets its own count
    Bench_Session_Type session;
    Register_Problem(0, session);
    Register_Problem(1, session);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // How the run time's threads wait between regions in this run: what the environment set,
    // or the suite's start-up default (library/text/thread_wait.hpp).
    for (const char* name : {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT"}) {
      const char* value = std::getenv(name);
      benchmark::AddCustomContext(name, value != nullptr ? value : "(not set)");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_refinement_cycle: %s\n", e.what());
    return 2;
  }
}
