// Every console program on its example, ks2k among them, sent a signal that ends or stops a
// run (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGKILL) at a call that puts one of its
// files on the disk (failing_calls.hpp: at a stride over the creates, writes, syncs, closes
// and renames of the run, one signal each in turn), and each signal just after its last one
// and just after the last change of a signal's action (as a run hands its signals on once
// it has written everything), then run again as a user would after it. The interrupted run must end by the signal, or
// with a status and a last line that say what its files hold: a run that had written
// everything ends with status 0 (ks2k's, or the run's own) and the line "Interrupted after the
// run was complete: all its results are written", its files whole; ks2k stopped within its run
// ends with status 1 and " => Program interrupted", the line before saying where the refined
// model is, as its control file shows. Whatever the moment, every file is as it was or whole
// (a listing may hold part of its text), a run that ended without being killed leaves no
// temporary, and the next run is never stopped by what the interrupted one left: it ends with
// status 0, leaves no temporary anywhere (what a killed run left is cleared), and writes the
// results of a run that was never interrupted (for ks2k, which refines its control file
// again, its listing ends as a whole listing does). wks2k is swept the same way, started on
// the example of ks2k on the headless kit, whose script leaves its window once the run ended.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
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
#include "library/text/program_stop.hpp"
#include "library/text/tests/output_fault_support.hpp"
#include "listing_rule.hpp"

namespace {

namespace fs = std::filesystem;
namespace fc = failing_calls;
namespace oft = output_fault_test;
using console_programs::Program_Type;

/// The calls the signals are sent at, besides the last: about this many, at a stride.
constexpr std::size_t Points = 8;
/// The signals sent, one at each point in turn, and each after the last call.
constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGKILL};

using console_programs::Is_Listing;
using console_programs::Listed_Faults;
using console_programs::Sweep_Name;

/// A program of the sweep on its example; a windowed one (wks2k) runs on the headless kit,
/// its script leaving the window at once (Exit) once its run, which it starts on its
/// command line, has ended.
struct Signal_Sweep_Type {
  Program_Type Program;
  bool Window = false;
};

void PrintTo(const Signal_Sweep_Type& s, std::ostream* os) { *os << s.Program.Name << " on " << s.Program.Example; }

/// Every console program on its example, and wks2k on the example of ks2k.
std::vector<Signal_Sweep_Type> Sweeps() {
  std::vector<Signal_Sweep_Type> sweeps;
  for (const Program_Type& p : console_programs::Programs()) sweeps.push_back({p});
  sweeps.push_back({{"wks2k", WKS2K_EXE, "pbso4_xray", "pbso4", "", {"pbso4.out", "pbso4.sum", "pbso4.prf", "pbso4.pcr"},
                     {}, "pbso4.pcr", {"pbso4.out", "pbso4.sum"}},
                    true});
  return sweeps;
}

/// The texts of the regular files of `folder`, by name.
std::map<std::string, std::string> Texts_In(const fs::path& folder) {
  std::map<std::string, std::string> texts;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file() && !e.is_symlink()) texts[e.path().filename().string()] = oft::File_Text(e.path());
  return texts;
}

/// The temporaries below `folder` (files and folders), by their paths from it.
std::vector<std::string> Temporaries_Below(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (oft::Is_Temporary_Name(e.path().filename().string())) found.push_back(e.path().lexically_relative(folder).string());
  return found;
}

/// The results a run may leave whole but with other numbers than the run that was never
/// interrupted, by design: the structure-viewer file that tavrin rewrites whole at each step,
/// for a viewer to show the state so far (the last one written stays).
const std::set<std::pair<std::string, std::string>>& Whole_With_Other_Numbers() {
  static const std::set<std::pair<std::string, std::string>> files{{"tavrin", "sns.vtl"}};
  return files;
}

/// The last line of `text` that holds more than blanks.
std::string Last_Line(const std::string& text) {
  std::string last;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
  return last;
}

std::string Signal_Text(int signal) { return std::string(::sigabbrev_np(signal) ? ::sigabbrev_np(signal) : "?"); }

class Signal_Sweep : public testing::TestWithParam<Signal_Sweep_Type> {
 protected:
  void SetUp() override {
    ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
    // SIGQUIT's action dumps the core of a program that does not catch it: none is wanted.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    // The programs meet the signals with the actions a terminal's shell gives them, whatever
    // the test was started from (a shell's background job ignores SIGINT and SIGQUIT).
    for (const int signal : Signals)
      if (signal != SIGKILL) std::signal(signal, SIG_DFL);
    std::string folder = (fs::path(testing::TempDir()) / ("signal_sweep_" + Sweep_Name(Program()) + "_XXXXXX")).string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr) << folder << ": " << std::strerror(errno);
    root_ = folder;
    if (GetParam().Window) {
      // The headless kit plays the script; the window's settings go to a home of the test's own.
      fs::create_directories(root_ / "home");
      std::ofstream(root_ / "script.txt") << "window 0\nmenu 40004\n";
      ::setenv("KIT_BACKEND", "headless", 1);
      ::setenv("KIT_SCRIPT", (root_ / "script.txt").c_str(), 1);
      ::setenv("HOME", (root_ / "home").c_str(), 1);
    }
    const fs::path work = Lay_Out();
    before_ = Texts_In(work);
    const fc::Traced_Run_Type run = fc::Run_Signalled(Program(), work, root_ / "screen.txt", 0, 0, fc::Run_Bound);
    refusal_ = run.Refusal;
    if (!refusal_.empty()) return;
    ASSERT_TRUE(WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 0) << oft::File_Text(root_ / "screen.txt");
    calls_ = run.Calls.size();
    for (std::size_t n = 1; n <= calls_; ++n)
      if (run.Calls[n - 1].Kind != fc::Call_Kind::Signal_Action) last_write_ = n;
    after_ = Texts_In(work);
    // A run after a whole one may say what it found there (fourier names a listing that is
    // there already): the results of a second run are the next run's too.
    ASSERT_EQ(console_programs::Run_Program(Program(), work, root_ / "screen.txt", [] {}), 0);
    again_ = Texts_In(work);
  }
  void TearDown() override {
    ::unsetenv("KIT_BACKEND");
    ::unsetenv("KIT_SCRIPT");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const Program_Type& Program() const { return GetParam().Program; }
  fs::path Lay_Out() const {
    std::error_code ec;
    const fs::path work = console_programs::Lay_Out_Example(root_ / "run", Program(), ec);
    EXPECT_FALSE(ec) << ec.message();
    return work;
  }
  /// ks2k, or wks2k, which runs it in a window.
  bool Is_Ks2k() const { return std::string_view(Program().Name) == "ks2k" || GetParam().Window; }

  /// Whether `text`, a file `name` of a run, is as it was before the run or as the run that was
  /// never interrupted left it (its dates and times apart).
  bool As_Before_Or_Whole(const std::string& name, const std::string& text) const {
    const auto was = before_.find(name), whole = after_.find(name);
    if (whole != after_.end() && Whole_With_Other_Numbers().count({Program().Name, name}) &&
        listing_rule::Without_Digits(whole->second) == listing_rule::Without_Digits(text))
      return true;
    return (was != before_.end() && was->second == text) ||
           (whole != after_.end() && listing_rule::Masked(whole->second) == listing_rule::Masked(text));
  }

  /// Everything wrong with the interrupted run `run` of `p`, sent `signal`, in `work`.
  std::vector<std::string> Interrupted_Faults(const fc::Traced_Run_Type& run, int signal, const fs::path& work,
                                              const std::string& screen) const {
    const Program_Type& p = Program();
    std::vector<std::string> faults;
    if (run.Timed_Out) faults.push_back("did not end in time");
    const std::map<std::string, std::string> now = Texts_In(work);
    // SIGXCPU is met as SIGTERM is.
    const int as = signal == SIGXCPU ? SIGTERM : signal;
    const bool killed = (WIFSIGNALED(run.Status) && (WTERMSIG(run.Status) == as || WTERMSIG(run.Status) == signal)) ||
                        (WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 128 + as);
    const std::string pcr = p.Read, refined = after_.count(pcr) ? after_.at(pcr) : std::string();
    if (killed) {
      // A run that catches the signals for itself (ks2k) is ended by one only when it cannot
      // catch it, or before it has begun (nothing written: there is nothing to finish).
      const bool begun = std::any_of(now.begin(), now.end(), [&](const auto& file) {
        return !before_.count(file.first) || before_.at(file.first) != file.second;
      });
      if (Is_Ks2k() && signal != SIGKILL && begun) faults.push_back("ended by the signal, which the run catches");
      for (const auto& [name, text] : now)
        if (!oft::Is_Temporary_Name(name) && !Is_Listing(p, name) && !As_Before_Or_Whole(name, text))
          faults.push_back(name + " is neither as it was nor whole");
      return faults;
    }
    if (!WIFEXITED(run.Status)) {
      faults.push_back("ended by signal " + Signal_Text(WTERMSIG(run.Status)));
      return faults;
    }
    const int status = WEXITSTATUS(run.Status);
    for (const auto& [name, text] : now)
      if (oft::Is_Temporary_Name(name)) faults.push_back("left the temporary file " + name + ", not killed");
    const std::string last = Last_Line(screen);
    if (status == 0) {
      // The run had written everything: every file is the whole result, and the last line says
      // that the signal came then.
      if (last != orvl::Interrupt_After_Run_Text)
        faults.push_back("status 0, the last line \"" + last + "\" does not say that the run was complete");
      for (const auto& [name, text] : after_)
        if (!now.count(name) || listing_rule::Masked(now.at(name)) != listing_rule::Masked(text))
          faults.push_back("status 0, but " + name + " is not the whole result");
      return faults;
    }
    if (!Is_Ks2k() || status != 1) {
      faults.push_back("status " + std::to_string(status) + " after the signal: " + last);
      return faults;
    }
    // ks2k stopped: the last line says so, the line before it names the signal and says
    // where the refined model is, which the control file and the .new file show. A window
    // writes its messages on its pane, which closes with it: its listing says the same.
    const std::string& record = GetParam().Window && now.count(p.Followed.front()) ? now.at(p.Followed.front()) : screen;
    if (Last_Line(record) != " =>  Program interrupted") faults.push_back("the last line is \"" + Last_Line(record) + "\"");
    const std::string said = "Run interrupted by SIG" + Signal_Text(signal) + ": the listings are written, ";
    const std::size_t at = record.rfind(said);
    if (at == std::string::npos) {
      faults.push_back("no line \"" + said + "...\"");
      return faults;
    }
    const std::string fate = record.substr(at + said.size(), record.find('\n', at) - at - said.size());
    const std::string job = fs::path(pcr).stem().string();
    const bool saved = now.count(pcr) && now.at(pcr) == refined;
    const bool kept = now.count(pcr) && before_.count(pcr) && now.at(pcr) == before_.at(pcr);
    const bool in_new = now.count(job + ".new") && now.at(job + ".new") == refined;
    if (fate.rfind("the control file " + pcr + " holds the refined model", 0) == 0) {
      if (!saved) faults.push_back("said \"" + fate + "\", but " + pcr + " does not hold the refined model");
    } else if (fate.rfind("the control file is left as it was, the refined model is in", 0) == 0) {
      if (!kept || !in_new) faults.push_back("said \"" + fate + "\", but the files do not show it");
    } else if (fate.rfind("the control file is left as it was", 0) == 0) {
      if (!kept) faults.push_back("said \"" + fate + "\", but " + pcr + " is changed");
    } else {
      faults.push_back("the model's fate \"" + fate + "\" is no fate");
    }
    return faults;
  }

  /// Everything wrong with the run after the interrupted one, in `work`.
  std::vector<std::string> Next_Run_Faults(int status, const fs::path& work, const std::string& screen) const {
    const Program_Type& p = Program();
    std::vector<std::string> faults;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      faults.push_back("the next run ended with status " + std::to_string(status) + ": " + Last_Line(screen));
      return faults;
    }
    for (const std::string& t : Temporaries_Below(work)) faults.push_back("the next run left " + t);
    const std::map<std::string, std::string> now = Texts_In(work);
    for (const auto& [name, text] : after_) {
      if (!now.count(name)) {
        faults.push_back("the next run did not write " + name);
        continue;
      }
      // A log that grows from run to run holds the interrupted run's text too.
      if (std::find(p.Appended.begin(), p.Appended.end(), name) != p.Appended.end()) continue;
      // ks2k refines its control file again, from where the interrupted run left it: its
      // listing ends as the listing of a run that went well.
      if (Is_Ks2k()) {
        if (name == p.Followed.front() && listing_rule::Masked(Last_Line(now.at(name))) != listing_rule::Masked(Last_Line(text)))
          faults.push_back("the next run's " + name + " does not end as a whole listing");
        continue;
      }
      const std::string masked = listing_rule::Masked(now.at(name));
      if (masked != listing_rule::Masked(text) && (!again_.count(name) || masked != listing_rule::Masked(again_.at(name))))
        faults.push_back("the next run's " + name + " is not the result of a run that was never interrupted");
    }
    return faults;
  }

  fs::path root_;
  std::string refusal_;
  std::size_t calls_ = 0;
  std::size_t last_write_ = 0;  ///< the last call on a file (the calls that change a signal's action apart)
  std::map<std::string, std::string> before_, after_, again_;
};

TEST_P(Signal_Sweep, ASignalAtAnyWriteLeavesFilesStatusAndLastLineThatAgreeAndNeverStopsTheNextRun) {
  if (!refusal_.empty()) GTEST_SKIP() << "The calls of a program cannot be traced here: " << refusal_;
  ASSERT_GT(calls_, 0u);
  // The points: a stride over the calls, one signal each in turn; then every signal just
  // after the last call on a file, and just after the last call of all (the last change of a
  // signal's action, as a run hands its signals on once it has written everything).
  std::vector<std::pair<std::size_t, int>> points;
  const std::size_t stride = std::max<std::size_t>(1, calls_ / Points);
  std::size_t k = 0;
  for (std::size_t n = 1; n < last_write_; n += stride) points.emplace_back(n, Signals[k++ % std::size(Signals)]);
  for (const std::size_t last : std::set<std::size_t>{last_write_, calls_})
    for (const int signal : Signals) points.emplace_back(last, signal);
  std::vector<std::string> faults;
  std::size_t runs = 0;
  for (const auto& [n, signal] : points) {
    const fs::path work = Lay_Out();
    const fs::path screen = root_ / "screen.txt";
    const fc::Traced_Run_Type run = fc::Run_Signalled(Program(), work, screen, n, signal, fc::Run_Bound);
    if (run.Failed == 0) continue;  // this run made fewer calls
    ++runs;
    const std::string story = Signal_Text(signal) + " at call " + std::to_string(n) + " of " + std::to_string(calls_) +
                              " (" + fc::Kind_Name(run.Calls[run.Failed - 1].Kind) + " " +
                              fs::path(run.Calls[run.Failed - 1].Path).filename().string() + "): ";
    for (const std::string& f : Interrupted_Faults(run, signal, work, oft::File_Text(screen))) faults.push_back(story + f);
    if (std::getenv("SIGNAL_SWEEP_SCREEN")) std::cout << story << "\n" << oft::File_Text(screen) << "\n";
    const fs::path next_screen = root_ / "next_screen.txt";
    const int next = console_programs::Run_Program(Program(), work, next_screen, [] {});
    for (const std::string& f : Next_Run_Faults(next, work, oft::File_Text(next_screen))) faults.push_back(story + f);
  }
  std::cout << Sweep_Name(Program()) << ": " << runs << " interrupted runs (and as many runs after them) over "
            << calls_ << " calls\n";
  EXPECT_GT(runs, 0u);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults in " << runs << " runs:" << Listed_Faults(faults);
}

INSTANTIATE_TEST_SUITE_P(Examples, Signal_Sweep, testing::ValuesIn(Sweeps()),
                         [](const testing::TestParamInfo<Signal_Sweep_Type>& info) { return Sweep_Name(info.param.Program); });

}  // namespace
