// Every console program on its example, and ks2k on every one of its examples, with each
// write, sync, close, rename and create of a file made to fail in turn, once with "No space
// left on device" and once with "Input/output error" (failing_calls.hpp). Whatever call
// fails, the run must end with a failure status and a message naming the file and the
// reason; every input must be as it was; every other file as it was before the run, or as a
// run without the failure leaves it, whole; a program's listing, the record of its run, may
// hold the run's text up to the failure (where a listing that grows in place, tail -f, ends)
// and say what failed, but never with a hole and never ending as a whole listing ends; no
// temporary file may be left; and every file the failed run put in place it synced and
// closed first. The short programs are swept at every call; ks2k and the long runs at a
// stride, with the first and the last call of each of their files, and for ks2k the first
// and the last of each kind of call of each file. ks2k's examples run three times: with an
// earlier text of each of its outputs in place, with none, and on a disk that stays full
// once the call fails (every later write fails too). A second test looks at the calls of the
// run without a failure: every file that takes its name by a rename is synced and closed
// before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "console_programs.hpp"
#include "failing_calls.hpp"
#include "listing_rule.hpp"
#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace fc = failing_calls;
namespace oft = output_fault_test;
using namespace listing_rule;
using console_programs::Program_Type;

/// What the disk holds and does in the runs of a sweep: each output of the program there
/// already (an earlier text of it), or none of them; and a disk on which only the call made
/// to fail fails, or one that stays full from that call on (every later write fails too).
enum class Disk_Mode { Earlier_Outputs, No_Earlier_Outputs, Stays_Full };

/// A change the sweep makes to a file of the example before each run: `From` replaced by `To`.
struct Example_Edit_Type {
  std::string File, From, To;
};

/// A program on an example and how densely its calls are swept: every call (1), or every
/// Stride-th call and the first and last of each file; 0: every call of a short run, and a
/// stride that keeps about Most_Calls of a long one.
struct Sweep_Type {
  Program_Type Program;
  std::size_t Stride = 0;
  /// The files a failed run may leave in place of another, whole, with the text the unfailed
  /// run gives that one: ks2k's .new file, the refined model of a control file it could not
  /// replace.
  std::map<std::string, std::string> Instead = {};
  Disk_Mode Mode = Disk_Mode::Earlier_Outputs;
  /// Beside the stride, every kind of call of each file at its first and its last: its
  /// create, first write, sync, close and rename.
  bool Every_Kind_Of_Each_File = false;
  std::vector<Example_Edit_Type> Edits = {};
  /// The numbers of every result differ from run to run (a search from a random start drawn
  /// from the clock): files and listings are compared with their numbers made alike.
  bool Random_Numbers = false;
};

/// ks2k makes about a hundred calls on each of its two examples: every seventh is enough
/// beside the first and the last of each file.
constexpr std::size_t Ks2k_Stride = 7;
constexpr std::size_t Most_Calls = 80;

/// ks2k's sweep of `p`: the refined model may go to the .new file.
Sweep_Type Ks2k_Sweep(const Program_Type& p) {
  const std::string job = p.Arguments.substr(0, p.Arguments.find(' '));
  return {p, Ks2k_Stride, {{job + ".new", job + ".pcr"}}};
}

/// ks2k on `example`, the job `job`: the files its run writes beside the control file, the
/// listing and the summary (each of its examples writes them all).
Program_Type Ks2k_On(const char* example, const std::string& job, std::vector<std::string> outputs) {
  outputs.insert(outputs.begin(), {job + ".out", job + ".sum", job + ".pcr"});
  return {"ks2k", KS2K_EXE, example, job, "", outputs, {}, job + ".pcr", {job + ".out", job + ".sum"}};
}

/// Every example of ks2k, with what its run writes beside its listings and control file.
const std::vector<Program_Type>& Ks2k_Examples() {
  static const std::vector<Program_Type> examples{
      Ks2k_On("pbso4_xray", "pbso4", {"pbso4.prf", "pbso41.vtl"}),
      Ks2k_On("antiferromagnet_mno_neutron", "mno", {"mno.prf", "mno1.vtl", "mno2.hkl", "mno2.mcif", "mno2.vtl"}),
      Ks2k_On("corundum_silicon_neutron", "al2o3_si", {"al2o3_si.prf", "al2o3_si1.vtl", "al2o3_si2.vtl"}),
      Ks2k_On("ferromagnet_flipping_ratios", "fe", {"fe1.mcif", "fe1.vtl", "fe_bad_refl.hkl"}),
      Ks2k_On("kso4_rigid_body_neutron", "kso4", {"kso4.prf", "kso41.ort", "kso41.vtl"}),
      Ks2k_On("mnf2_magnetic_modes_neutron", "mnf2",
              {"mnf2.prf", "mnf21.mcif", "mnf21.vesta", "mnf21.vtl", "mnf2_1.qkd", "mnf2_parent.cif"}),
      Ks2k_On("modulated_moment_neutron", "fe8", {"fe8.prf", "fe81.mcif", "fe81.vtl"}),
      Ks2k_On("pbso4_modes_xray", "pbso4m",
              {"pbso4m.prf", "pbso4m1.vtl", "pbso4m_1.qkd", "pbso4m_1_mode_1.vtl", "pbso4m_parent.cif"}),
      Ks2k_On("pyrite_montecarlo_search", "pyrite",
              {"pyrite.so1", "pyrite.so2", "pyrite.so3", "pyrite.so4", "pyrite.so5", "pyrite1.vtl",
               "pyrite_bad_refl.hkl"}),
      Ks2k_On("pyrite_simulated_annealing", "pyrite",
              {"pyrite.anl", "pyrite.cfg", "pyrite.so1", "pyrite.so2", "pyrite.so3", "pyrite.so4", "pyrite.so5",
               "pyrite1.vtl", "pyrite_bad_refl.hkl", "simann.vtl"}),
      Ks2k_On("pyrite_single_crystal_neutron", "pyrite", {"pyrite1.vtl", "pyrite_bad_refl.hkl"}),
      Ks2k_On("spinel_tof_neutron", "spinel", {"spinel.prf", "spinel1.vtl", "TOF_irf_file.irf"}),
  };
  return examples;
}

/// The sweeps of every example of ks2k in `mode`: each kind of call of each file failed at its
/// first and last, beside the stride. The annealing runs 4 temperatures of its 40: the same
/// files, each frame of the viewer as it is at every step, in a tenth of the calls.
std::vector<Sweep_Type> Ks2k_Example_Sweeps(Disk_Mode mode) {
  std::vector<Sweep_Type> sweeps;
  for (const Program_Type& p : Ks2k_Examples()) {
    Sweep_Type s = Ks2k_Sweep(p);
    s.Mode = mode;
    s.Every_Kind_Of_Each_File = true;
    s.Random_Numbers = std::string_view(p.Example) == "pyrite_montecarlo_search";
    if (std::string_view(p.Example) == "pyrite_simulated_annealing")
      s.Edits = {{"pyrite.pcr", "  5.00000   0.8500  0.01000       40 ", "  5.00000   0.8500  0.01000        4 "}};
    sweeps.push_back(s);
  }
  return sweeps;
}

std::vector<Sweep_Type> Sweeps() {
  std::vector<Sweep_Type> sweeps;
  for (const Program_Type& p : console_programs::Programs())
    if (std::string(p.Name) != "ks2k") sweeps.push_back(Sweep_Type{p});
  for (const Disk_Mode mode : {Disk_Mode::Earlier_Outputs, Disk_Mode::No_Earlier_Outputs, Disk_Mode::Stays_Full})
    for (const Sweep_Type& s : Ks2k_Example_Sweeps(mode)) sweeps.push_back(s);
  return sweeps;
}

std::string Sweep_Name(const Sweep_Type& s) {
  std::string name = std::string(s.Program.Name) + "_" + s.Program.Example;
  if (s.Mode == Disk_Mode::No_Earlier_Outputs) name += "_fresh";
  if (s.Mode == Disk_Mode::Stays_Full) name += "_disk_stays_full";
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

/// The sweeps that fail today for want of a mend in the program's own writes, with the
/// reason: the one list of them. A sweep listed here runs all the same and is skipped, saying
/// what it found, while it finds faults; once it finds none it fails, so that it leaves the
/// list with its mend.
const std::map<std::string, std::string>& Known_Failures() {
  static const std::map<std::string, std::string> known{
  };
  return known;
}

/// The texts of the regular files of `folder`, by name.
std::map<std::string, std::string> Texts_In(const fs::path& folder) {
  std::map<std::string, std::string> texts;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) texts[e.path().filename().string()] = oft::File_Text(e.path());
  return texts;
}

/// The start of the name of a temporary file that stands for its target (".oranvel-<tag>-").
std::string Temporary_Tag(const std::string& name) {
  if (!oft::Is_Temporary_Name(name)) return {};
  const std::size_t end = name.find('-', std::strlen(".oranvel-"));
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

/// What one sweep knows of the run without a failure.
struct Reference_Type {
  std::map<std::string, std::string> Before;  // every file of the work folder before the run
  std::map<std::string, std::string> After;   // and after it
  std::map<std::string, std::string> Targets; // the file each tag of a temporary stands for
  std::vector<fc::Call_Type> Calls;
};

/// The name a message gives for the file of `call`: the target of a temporary, the file
/// itself in the work folder; "" for a file elsewhere (a scratch file) or a folder.
std::string Named_File(const fc::Call_Type& call, const fs::path& work, const Reference_Type& ref) {
  const fs::path path(call.Path);
  const std::string name = path.filename().string();
  if (const std::string tag = Temporary_Tag(name); !tag.empty()) {
    const auto it = ref.Targets.find(tag);
    return it == ref.Targets.end() ? std::string() : it->second;
  }
  std::error_code ec;
  return fs::equivalent(path.parent_path(), work, ec) && !fs::is_directory(path, ec) ? name : std::string();
}

/// The calls to fail: all, or every Stride-th with the first and the last of each file (and,
/// where the sweep asks, of each kind of call of each file).
std::vector<std::size_t> Calls_To_Fail(const Sweep_Type& s, const fs::path& work, const Reference_Type& ref) {
  const std::size_t stride = s.Stride != 0 ? s.Stride : (ref.Calls.size() + Most_Calls - 1) / Most_Calls;
  std::set<std::size_t> chosen;
  std::map<std::pair<std::string, int>, std::pair<std::size_t, std::size_t>> of_file;
  for (std::size_t n = 1; n <= ref.Calls.size(); ++n) {
    if (stride <= 1 || n % stride == 1) chosen.insert(n);
    const std::string file = Named_File(ref.Calls[n - 1], work, ref);
    const int kind = s.Every_Kind_Of_Each_File ? static_cast<int>(ref.Calls[n - 1].Kind) : -1;
    for (const int k : {-1, kind}) {
      auto [it, added] = of_file.try_emplace({file, k}, n, n);
      it->second.second = n;
    }
  }
  for (const auto& [file, range] : of_file) chosen.insert({range.first, range.second});
  return {chosen.begin(), chosen.end()};
}

/// A listing of a console program, the record of its run, besides the ones that grow in place
/// from their first text (Program_Type::Followed, which are listings too): the file, whether
/// the program puts it in place at its first flush and lets it grow there (as the README
/// allows any listing that a program flushes while it runs), and the line by which a whole
/// listing says that its run ended well ("": its last line).
struct Listing_Row {
  const char* Program;
  const char* File;
  bool In_Place_At_Flush;
  const char* Whole_End;
};

/// The listings of the console programs: the one list of them.
const std::vector<Listing_Row>& Listings() {
  static const std::vector<Listing_Row> rows{
      {"fourier", "pyrite.fout", false, "Fourier Program finished OK"},
      {"sorbanel", "nickel_pdf.out", true, ""},
      {"sorvane", "pyrite.out", false, ""},
      {"obtaris", "obtaris.log", false, "Program Obtaris finished normally"},
  };
  return rows;
}

/// The listing `file` of the run of `p`, when it is one; null otherwise. A followed listing
/// is one that grows in place.
const Listing_Row* Listing_Of(const Program_Type& p, const std::string& file) {
  static const Listing_Row followed{"", "", true, ""};
  if (std::find(p.Followed.begin(), p.Followed.end(), file) != p.Followed.end()) return &followed;
  for (const Listing_Row& row : Listings())
    if (row.Program == std::string_view(p.Name) && row.File == file) return &row;
  return nullptr;
}

/// The results a failed run may leave whole but with other numbers than the unfailed run's,
/// by example, by design: the structure-viewer files that tavrin and ks2k's annealing rewrite
/// whole at each step, for a viewer to show the state so far (after a failure the last one
/// written stays); obtaris' sums of numors, which leave out a numor that could not be read
/// (here: not extracted, the disk full under the archiver), say so and fail the run.
const std::set<std::pair<std::string, std::string>>& Whole_With_Other_Numbers() {
  static const std::set<std::pair<std::string, std::string>> files{
      {"tavrin", "sns.vtl"},
      {"pyrite_simulated_annealing", "simann.vtl"},
      {"obtaris", "belsk_sum_0001.xys"},
      {"obtaris", "belsk_time_0001.dat"}};
  return files;
}

/// Everything wrong with the failed run `run` in `work`, one line each.
std::vector<std::string> Faults(const Sweep_Type& s, const fc::Traced_Run_Type& run, const fs::path& work,
                                const std::string& screen, int error, const Reference_Type& ref) {
  std::vector<std::string> faults;
  const Program_Type& p = s.Program;
  if (run.Timed_Out) faults.push_back("did not end in time");
  if (!WIFEXITED(run.Status))
    faults.push_back("ended by signal " + std::to_string(WIFSIGNALED(run.Status) ? WTERMSIG(run.Status) : -1));
  else if (WEXITSTATUS(run.Status) == 0)
    faults.push_back("exit status 0");
  const std::set<std::string> appended(p.Appended.begin(), p.Appended.end());
  // The message: the reason, and the file where the test can know its name.
  const std::string reason = std::strerror(error);
  const std::map<std::string, std::string> after = Texts_In(work);
  std::string said = screen;
  for (const std::string& l : p.Followed)
    if (after.count(l)) said += after.at(l);
  if (said.find(reason) == std::string::npos) faults.push_back("no message gives the reason \"" + reason + "\"");
  const std::string named = Named_File(run.Calls[run.Failed - 1], work, ref);
  // On a disk that stays full every later write fails too: the run may meet the failure of
  // another file first (the one whose buffer it wrote out first), and name that one.
  std::set<std::string> failed_files{named};
  if (s.Mode == Disk_Mode::Stays_Full)
    for (std::size_t i = run.Failed; i < run.Calls.size(); ++i)
      if (run.Calls[i].Kind == fc::Call_Kind::Write) failed_files.insert(Named_File(run.Calls[i], work, ref));
  const bool names_one = std::any_of(failed_files.begin(), failed_files.end(), [&](const std::string& f) {
    return !f.empty() && said.find(f) != std::string::npos;
  });
  if (!named.empty() && !names_one) faults.push_back("no message names " + named);
  // Every file: an input as it was; an output as it was or whole; a listing up to a point.
  std::set<std::string> names;
  for (const auto& [n, t] : after) names.insert(n);
  for (const auto& [n, t] : ref.After) names.insert(n);
  for (const auto& [n, t] : ref.Before) names.insert(n);
  for (const std::string& n : names) {
    if (oft::Is_Temporary_Name(n)) {
      faults.push_back("left the temporary file " + n);
      continue;
    }
    if (n == "screen.txt") continue;
    const auto now = after.find(n), before = ref.Before.find(n);
    auto whole = ref.After.find(n);
    const std::string was = before == ref.Before.end() ? std::string() : before->second;
    if (now == after.end()) {
      if (before != ref.Before.end()) faults.push_back(n + " is gone");
      continue;
    }
    if (now->second == was && before != ref.Before.end()) continue;
    if (whole == ref.After.end() && s.Instead.count(n)) whole = ref.After.find(s.Instead.at(n));
    if (whole == ref.After.end()) {
      faults.push_back(n + " is left, which the unfailed run does not leave");
      continue;
    }
    const auto alike = [&s](const std::string& text) { return s.Random_Numbers ? Numbers_Alike(text) : text; };
    if (const Listing_Row* listing = Listing_Of(p, n); listing || appended.count(n)) {
      if (std::string f = Listing_Fault(alike(now->second), alike(was), alike(whole->second),
                                        listing ? listing->Whole_End : "");
          !f.empty())
        faults.push_back(n + " " + f);
      continue;
    }
    if (Whole_With_Other_Numbers().count({p.Example, n}) && Without_Digits(now->second) == Without_Digits(whole->second)) continue;
    if (Masked(alike(now->second)) != Masked(alike(whole->second)))
      faults.push_back(n + " is neither as it was nor whole (" + std::to_string(now->second.size()) + " bytes of " +
                       std::to_string(whole->second.size()) + ")");
  }
  return faults;
}

/// The files renamed into place before all of them reached the disk, in the calls of a run
/// (fc::Renamed_Before_Done), the call `failed` left out. The listings that grow in place and
/// the files appended to are put in place while they are written, by design.
std::vector<std::string> Unsynced_Renames(const Program_Type& p, const std::vector<fc::Call_Type>& calls,
                                          std::size_t failed = 0) {
  const std::set<std::string> growing(p.Appended.begin(), p.Appended.end());
  return fc::Renamed_Before_Done(calls, failed, oft::Is_Temporary_Name, [&](const std::string& target) {
    const Listing_Row* listing = Listing_Of(p, target);
    return growing.count(target) > 0 || (listing && listing->In_Place_At_Flush);
  });
}

void PrintTo(const Sweep_Type& s, std::ostream* os) { *os << Sweep_Name(s); }

/// The most faults a failed test lists.
constexpr std::size_t Faults_Shown = 40;

class Write_Fault_Sweep : public testing::TestWithParam<Sweep_Type> {
 protected:
  /// Every test starts from the run without a failure.
  void SetUp() override {
    ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
    // A folder of this test's own: the two tests of a sweep, run at once by a parallel ctest
    // (or by another checkout on the machine), must not lay out, run or remove in the same one.
    const std::string name = std::string(testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string folder = (fs::path(testing::TempDir()) /
                          ("write_fault_sweep_" + Sweep_Name(GetParam()) + "_" + name.substr(0, name.find('/')) + "_XXXXXX"))
                             .string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr) << folder << ": " << std::strerror(errno);
    root_ = folder;
    std::string refusal;
    ASSERT_NO_FATAL_FAILURE(Reference_Run(refusal));
    if (!refusal.empty()) GTEST_SKIP() << "The calls of a program cannot be traced and failed here: " << refusal;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  /// Lays out the example in `folder` of the test's own, with the sweep's edits and, unless
  /// the sweep runs without them, an earlier text of each output.
  bool Lay_Out(const std::string& folder, fs::path& work) const {
    const Sweep_Type& s = GetParam();
    std::error_code ec;
    work = console_programs::Lay_Out_Example(root_ / folder, s.Program, ec);
    if (ec) return false;
    for (const Example_Edit_Type& e : s.Edits) {
      std::string text = oft::File_Text(work / e.File);
      const std::size_t at = text.find(e.From);
      if (at == std::string::npos) return false;
      text.replace(at, e.From.size(), e.To);
      std::ofstream(work / e.File, std::ios::binary | std::ios::trunc) << text;
    }
    if (s.Mode != Disk_Mode::No_Earlier_Outputs) (void)console_programs::Earlier_Outputs(work, s.Program);
    return true;
  }

  /// The run without a failure: what it reads, leaves and calls; the reason to skip ("" when
  /// the run could be traced) in `refusal`.
  void Reference_Run(std::string& refusal) {
    Reference_Type& ref = ref_;
    fs::path& work = work_;
    ASSERT_TRUE(Lay_Out("reference", work));
    ref.Before = Texts_In(work);
    const fc::Traced_Run_Type unfailed =
        fc::Run_Failing(GetParam().Program, work, root_ / "reference" / "screen.txt", 0, 0, fc::Run_Bound);
    refusal = unfailed.Refusal;
    if (!refusal.empty()) return;
    ASSERT_TRUE(WIFEXITED(unfailed.Status) && WEXITSTATUS(unfailed.Status) == 0)
        << oft::File_Text(root_ / "reference" / "screen.txt");
    ASSERT_FALSE(unfailed.Calls.empty());
    ref.After = Texts_In(work);
    ref.Calls = unfailed.Calls;
    for (const fc::Call_Type& c : ref.Calls)
      if (c.Kind == fc::Call_Kind::Rename)
        if (const std::string tag = Temporary_Tag(fs::path(c.From).filename().string()); !tag.empty())
          ref.Targets[tag] = fs::path(c.Path).filename().string();
  }

  /// The verdict on `faults`: none may be, unless the sweep is a known failure, which the sweep
  /// itself (`sweep`) must then still find.
  void Judge(const std::vector<std::string>& faults, const std::string& what, bool sweep) const {
    const std::string name = Sweep_Name(GetParam());
    std::string listed;
    for (std::size_t i = 0; i < faults.size() && i < Faults_Shown; ++i) listed += "\n  " + faults[i];
    if (faults.size() > Faults_Shown) listed += "\n  ... and " + std::to_string(faults.size() - Faults_Shown) + " more";
    const auto known = Known_Failures().find(name);
    if (known == Known_Failures().end()) {
      EXPECT_TRUE(faults.empty()) << faults.size() << " faults " << what << ":" << listed;
      return;
    }
    if (sweep) {
      EXPECT_FALSE(faults.empty()) << name << " passes the sweep now: take it off the list of known failures";
    }
    if (!faults.empty())
      GTEST_SKIP() << "Known failure (" << known->second << "), " << faults.size() << " faults " << what << ":" << listed;
  }

  fs::path root_;
  fs::path work_;       // the folder of the run without a failure
  Reference_Type ref_;  // and what it did
};

TEST_P(Write_Fault_Sweep, EachFailedCallEndsTheRunWithItsReasonAndLeavesEveryFileAsItWasOrWhole) {
  const Sweep_Type& s = GetParam();
  const Reference_Type& ref = ref_;
  const std::vector<std::size_t> to_fail = Calls_To_Fail(s, work_, ref);
  std::vector<std::string> faults;
  std::size_t runs = 0;
  const bool full = s.Mode == Disk_Mode::Stays_Full;
  // A disk that stays full says that it is full.
  const std::vector<int> errors = full ? std::vector<int>{ENOSPC} : std::vector<int>{ENOSPC, EIO};
  for (const int error : errors)
    for (const std::size_t n : to_fail) {
      fs::path here;
      ASSERT_TRUE(Lay_Out("failed", here));
      const fs::path screen = root_ / "failed" / "screen.txt";
      const fc::Traced_Run_Type run = fc::Run_Failing(s.Program, here, screen, n, error, fc::Run_Bound, full);
      if (run.Failed == 0) continue;  // this run made fewer calls
      ++runs;
      const fc::Call_Type& call = run.Calls[run.Failed - 1];
      std::vector<std::string> found = Faults(s, run, here, oft::File_Text(screen), error, ref);
      // What a run put in place, it synced and closed first, whatever failed.
      for (const std::string& f : Unsynced_Renames(s.Program, run.Calls, run.Failed)) found.push_back(f);
      for (const std::string& f : found)
        faults.push_back("call " + std::to_string(n) + " (" + fc::Kind_Name(call.Kind) + " " +
                         fs::path(call.Path).filename().string() + ") failed with \"" + std::strerror(error) +
                         "\": " + f);
    }
  EXPECT_GT(runs, 0u);
  Judge(faults, "in " + std::to_string(runs) + " runs of " + std::to_string(ref.Calls.size()) + " calls", true);
}

TEST_P(Write_Fault_Sweep, EveryFileIsOnTheDiskAndClosedBeforeItTakesItsName) {
  Judge(Unsynced_Renames(GetParam().Program, ref_.Calls), "in the " + std::to_string(ref_.Calls.size()) + " calls of the run",
        false);
}

/// The rule for a listing after a failed run, on a small listing: its cases.
TEST(Write_Fault_Listing_Rule, TellsAListingEndedAtTheFailureOrSayingWhatFailedFromOneWithAHole) {
  std::string whole;
  for (int k = 1; k <= 40; ++k) whole += " line " + std::to_string(k) + " of the run\n";
  whole += " => Run finished\n";
  const auto lines = [&](int first, int last) {
    std::string text;
    for (int k = first; k <= last; ++k) text += " line " + std::to_string(k) + " of the run\n";
    return text;
  };
  const std::string failed = " => Error writing the file x.dat: No space left on device\n";
  struct Case {
    const char* What;
    std::string Text;
    bool Sound;
  };
  const std::vector<Case> cases{
      {"as it was", "earlier listing\n", true},
      {"whole", whole, true},
      {"ended at the failure, mid-line", lines(1, 17) + " line 18 of t", true},
      {"ended at the failure, then what failed", lines(1, 17) + failed, true},
      {"what failed put in, the rest of the run after it", lines(1, 17) + failed + lines(18, 40) + failed, true},
      {"the whole run, then what failed", whole + failed, true},
      {"a hole of lines 10 to 12, the rest after it", lines(1, 9) + lines(13, 40) + " => Run finished\n", false},
      {"a hole of lines 10 to 37, ending as a whole listing does", lines(1, 9) + lines(38, 40) + " => Run finished\n",
       false},
      {"cut, ending as a whole listing does", lines(1, 17) + failed + " => Run finished\n", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Listing_Fault(c.Text, "earlier listing\n", whole, "").empty(), c.Sound)
        << c.What << ": " << Listing_Fault(c.Text, "earlier listing\n", whole, "");
  EXPECT_FALSE(Listing_Fault(lines(1, 5) + " => Run finished in error\n", "", whole, "Run finished").empty())
      << "the line by which a whole listing ends is looked for in every line of its own";
  EXPECT_TRUE(Listing_Fault(lines(1, 5) + " => Run failed\n", "", whole, "Run finished").empty());
}

INSTANTIATE_TEST_SUITE_P(Examples, Write_Fault_Sweep, testing::ValuesIn(Sweeps()),
                         [](const testing::TestParamInfo<Sweep_Type>& info) { return Sweep_Name(info.param); });

}  // namespace
