// ks2k interrupted by real signals during a cycle of the largest bundled example: the run
// stops at the end of the cycle, writes its listings, leaves its control file as it was and
// ends with a failure status; a second signal ends it at once; and a signal that comes
// after the refined model was written says so; one that comes once the run is complete, at
// its closing prompt, fails nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/text/file_replacement.hpp"
#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;

std::string Read_File(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The number after the first (or with `last` the last) occurrence of `text`, 0 if none.
int Number_After(const std::string& s, const std::string& text, bool last = false) {
  const std::size_t at = last ? s.rfind(text) : s.find(text);
  return at == std::string::npos ? 0 : std::atoi(s.c_str() + at + text.size());
}

struct Run_Result {
  int Status = 0;      ///< as waitpid gives it
  std::string Screen;  ///< what the program wrote to its terminal, carriage returns removed
};

/// Starts ks2k on `job` in `dir` with the slave side of the pseudo-terminal `master` as its
/// screen and nothing to read; the child closes `master` and `other` (when not -1).
pid_t Start_Ks2k(const fs::path& dir, const std::string& job, int master, int other = -1) {
  const std::string slave = ::ptsname(master);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int s = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    const int null = ::open("/dev/null", O_RDONLY);
    if (s < 0 || null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(s, 1);
    ::dup2(s, 2);
    ::close(master);
    if (other >= 0) ::close(other);
    ::execl(KS2K_EXE, "ks2k", job.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

/// Runs ks2k on `job` in `dir` with a pseudo-terminal as its screen, as in a terminal (its
/// messages then come line by line), and sends `signals` one after the other as soon as
/// `marker` (by default the line of the first cycle) appears.
Run_Result Run_And_Interrupt(const fs::path& dir, const std::string& job, const std::vector<int>& signals,
                             const std::string& marker = ">>> CYCLE:") {
  Run_Result r;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return r;
  }
  const pid_t pid = Start_Ks2k(dir, job, master);
  bool sent = false;
  std::string pending;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // A bound on a run that hangs, never reached by one that works.
    if (::poll(&p, 1, 300000) <= 0) {
      ADD_FAILURE() << "no output from ks2k for 300 s";
      ::kill(pid, SIGKILL);
      break;
    }
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // the program closed its terminal (EIO)
    for (ssize_t i = 0; i < n; ++i)
      if (buffer[i] != '\r') pending += buffer[i];
    if (!sent && pending.find(marker) != std::string::npos) {
      for (int sig : signals) ::kill(pid, sig);
      sent = true;
    }
  }
  ::close(master);
  ::waitpid(pid, &r.Status, 0);
  EXPECT_TRUE(sent) << "no \"" << marker << "\" seen:\n" << pending;
  r.Screen = pending;
  return r;
}

/// Runs ks2k on `job` in `dir` as Run_And_Interrupt does, with a FIFO planted at the name of
/// the output `fifo`, which the run opens after it has written the control file: `sig` is
/// sent when the first bytes of that output arrive, so that the signal comes after the
/// model was written, at a moment fixed by the run and not by the clock. With `at_cycle`,
/// that signal is sent first, when the line of the first cycle appears.
Run_Result Run_And_Interrupt_At_Output(const fs::path& dir, const std::string& job, const std::string& fifo, int sig,
                                       int at_cycle = 0) {
  Run_Result r;
  const fs::path pipe = dir / fifo;
  fs::remove(pipe);
  if (::mkfifo(pipe.c_str(), 0644) != 0) {
    ADD_FAILURE() << "no FIFO can be made";
    return r;
  }
  // Opened without waiting for the writer; the reads wait for its first bytes.
  const int output = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (output < 0 || master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal or FIFO";
    return r;
  }
  const pid_t pid = Start_Ks2k(dir, job, master, output);
  bool sent = false, screen_open = true, output_open = true;
  std::string pending;
  while (screen_open) {
    pollfd p[2] = {{master, POLLIN, 0}, {output_open ? output : -1, POLLIN, 0}};
    // A bound on a run that hangs, never reached by one that works.
    if (::poll(p, 2, 300000) <= 0) {
      ADD_FAILURE() << "no output from ks2k for 300 s";
      ::kill(pid, SIGKILL);
      break;
    }
    char buffer[4096];
    if (p[1].revents != 0) {
      const ssize_t n = ::read(output, buffer, sizeof buffer);
      if (n > 0 && !sent) {
        ::kill(pid, sig);
        sent = true;
      }
      if (n == 0) output_open = false;  // the run closed the file
    }
    if (p[0].revents != 0) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) screen_open = false;  // the program closed its terminal (EIO)
      for (ssize_t i = 0; i < n; ++i)
        if (buffer[i] != '\r') pending += buffer[i];
      if (at_cycle != 0 && pending.find(">>> CYCLE:") != std::string::npos) {
        ::kill(pid, at_cycle);
        at_cycle = 0;
      }
    }
  }
  ::close(master);
  ::close(output);
  ::waitpid(pid, &r.Status, 0);
  EXPECT_TRUE(sent) << "the run never wrote " << fifo << ":\n" << pending;
  r.Screen = pending;
  return r;
}

class InterruptedRun : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ks_interrupt_" + std::to_string(::getpid()) + "_" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path example = fs::path(ORVL_SOURCE_DIR) / "examples" / "spinel_tof_neutron";
    for (const auto& e : fs::directory_iterator(example)) fs::copy_file(e.path(), dir_ / e.path().filename());
    control_ = Read_File(dir_ / "spinel.pcr");
  }
  void TearDown() override { fs::remove_all(dir_); }

  /// The control file is as it was, and no other control file or temporary one was left.
  void Expect_Control_File_Kept() {
    EXPECT_EQ(Read_File(dir_ / "spinel.pcr"), control_);
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "spinel.pcr" || name.find(".pcr") == std::string::npos) << name;
      EXPECT_NE(e.path().extension(), ".new") << name;
    }
  }

  fs::path dir_;
  std::string control_;
};

TEST_F(InterruptedRun, StopsAtTheEndOfTheCycleWithItsListings) {
  const std::pair<int, std::string> signals[] = {
      {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}, {SIGXCPU, "SIGXCPU"}};
  for (const auto& [sig, name] : signals) {
    SCOPED_TRACE(name);
    for (const char* f : {"spinel.out", "spinel.sum", "spinel.prf"}) fs::remove(dir_ / f);
    const Run_Result r = Run_And_Interrupt(dir_, "spinel", {sig});
    ASSERT_TRUE(WIFEXITED(r.Status)) << r.Screen;
    EXPECT_EQ(WEXITSTATUS(r.Status), 1) << r.Screen;
    // The cycle during which the signal came was the last one.
    const int cycle = Number_After(r.Screen, "Run interrupted (" + name + ") at cycle");
    ASSERT_GT(cycle, 0) << r.Screen;
    EXPECT_EQ(Number_After(r.Screen, ">>> CYCLE:", true), cycle);
    EXPECT_NE(r.Screen.find("Run interrupted by " + name), std::string::npos) << r.Screen;
    EXPECT_NE(r.Screen.find("Program interrupted"), std::string::npos);
    EXPECT_EQ(r.Screen.find("Convergence reached"), std::string::npos);

    // The listings are whole: the results of the cycle, the final listing and pattern files.
    const std::string out = Read_File(dir_ / "spinel.out"), sum = Read_File(dir_ / "spinel.sum"),
                      prf = Read_File(dir_ / "spinel.prf");
    ASSERT_FALSE(out.empty());
    ASSERT_FALSE(sum.empty());
    ASSERT_FALSE(prf.empty());
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(prf.back(), '\n');
    EXPECT_EQ(Number_After(out, "=> CYCLE No.:", true), cycle);
    EXPECT_NE(sum.find(" => Rp:"), std::string::npos);
    EXPECT_NE(out.find("Run interrupted by " + name), std::string::npos);
    EXPECT_NE(sum.find("Run interrupted by " + name), std::string::npos);
    Expect_Control_File_Kept();
  }
}

TEST_F(InterruptedRun, SecondSignalEndsTheRunAtOnce) {
  // Two signals of different kinds, so that the second cannot merge with the first while
  // it is pending.
  const Run_Result r = Run_And_Interrupt(dir_, "spinel", {SIGINT, SIGTERM});
  // Either may be handled first, on whichever thread: the other ends the run at once, with
  // the status and the last line of an interrupted run, before the end of its cycle.
  ASSERT_TRUE(WIFEXITED(r.Status)) << "ended by signal " << WTERMSIG(r.Status) << "\n" << r.Screen;
  EXPECT_EQ(WEXITSTATUS(r.Status), 1) << r.Screen;
  const bool term_second = r.Screen.find("Run interrupted again by SIGTERM: the run ends at once, the control file is "
                                         "left as it was\n") != std::string::npos;
  const bool int_second = r.Screen.find("Run interrupted again by SIGINT: the run ends at once, the control file is "
                                        "left as it was\n") != std::string::npos;
  EXPECT_TRUE(term_second || int_second) << r.Screen;
  EXPECT_TRUE(r.Screen.ends_with(" => Program interrupted\n")) << r.Screen;
  EXPECT_EQ(r.Screen.find("Writing results for cycle"), std::string::npos) << r.Screen;
  Expect_Control_File_Kept();
}

TEST_F(InterruptedRun, ASecondSignalWhileTheInterruptedRunWritesItsFilesEndsItTheSameWay) {
  // The first signal stops the run at the end of its cycle; the second comes while the run
  // writes its profile file, at a moment fixed by the run (a FIFO at spinel.prf).
  const Run_Result r = Run_And_Interrupt_At_Output(dir_, "spinel", "spinel.prf", SIGTERM, SIGINT);
  ASSERT_TRUE(WIFEXITED(r.Status)) << "ended by signal " << WTERMSIG(r.Status) << "\n" << r.Screen;
  EXPECT_EQ(WEXITSTATUS(r.Status), 1) << r.Screen;
  EXPECT_NE(r.Screen.find("Run interrupted (SIGINT) at cycle"), std::string::npos) << r.Screen;
  EXPECT_NE(r.Screen.find(" => Run interrupted again by SIGTERM: the run ends at once, the control file is left as it was\n"),
            std::string::npos)
      << r.Screen;
  EXPECT_TRUE(r.Screen.ends_with(" => Program interrupted\n")) << r.Screen;
  Expect_Control_File_Kept();
}

TEST_F(InterruptedRun, TheCpuLimitsRepeatedWarningIsNoSecondInterrupt) {
  // Past a soft CPU-time limit the kernel sends SIGXCPU once a second: the first stops the
  // run at the end of its cycle, and one more, while the run writes its profile file, lets
  // it finish writing its files as after one signal.
  const Run_Result r = Run_And_Interrupt_At_Output(dir_, "spinel", "spinel.prf", SIGXCPU, SIGXCPU);
  ASSERT_TRUE(WIFEXITED(r.Status)) << "ended by signal " << WTERMSIG(r.Status) << "\n" << r.Screen;
  EXPECT_EQ(WEXITSTATUS(r.Status), 1) << r.Screen;
  EXPECT_NE(r.Screen.find("Run interrupted (SIGXCPU) at cycle"), std::string::npos) << r.Screen;
  EXPECT_EQ(r.Screen.find("interrupted again"), std::string::npos) << r.Screen;
  EXPECT_NE(r.Screen.find("Run interrupted by SIGXCPU: the listings are written, the control file is left as it was"),
            std::string::npos)
      << r.Screen;
  EXPECT_NE(Read_File(dir_ / "spinel.sum").find("Run interrupted by SIGXCPU"), std::string::npos);
  Expect_Control_File_Kept();
}

TEST_F(InterruptedRun, ASignalAfterTheModelWasWrittenSaysTheControlFileHoldsIt) {
  // The profile file is written after the control file: a signal that comes while it is
  // written finds the refined model in place, and the message says so, not that the
  // control file was left as it was.
  const Run_Result r = Run_And_Interrupt_At_Output(dir_, "spinel", "spinel.prf", SIGINT);
  ASSERT_TRUE(WIFEXITED(r.Status)) << r.Screen;
  EXPECT_EQ(WEXITSTATUS(r.Status), 1) << r.Screen;
  const std::string pcr = Read_File(dir_ / "spinel.pcr");
  EXPECT_NE(pcr, control_) << "the model was written before the signal";
  const std::string said = "Run interrupted by SIGINT: the listings are written, the control file spinel.pcr holds the refined model";
  EXPECT_NE(r.Screen.find(said), std::string::npos) << r.Screen;
  EXPECT_EQ(r.Screen.find("the control file is left as it was"), std::string::npos) << r.Screen;
  for (const char* listing : {"spinel.out", "spinel.sum"})
    EXPECT_NE(Read_File(dir_ / listing).find(said), std::string::npos) << listing;
}

// A search of starting configurations (Monte-Carlo, annealing) far too long to end by itself
// stops at the end of the configuration, or of the annealing cycle, in which the signal came,
// as a refinement stops at the end of its cycle: it says so, lists and writes the
// configurations kept so far and its listings, leaves its control file as it was and ends
// with status 1 and "Program interrupted".
TEST(InterruptedSearch, StopsAtTheEndOfItsStepWritingItsFiles) {
  struct Case {
    const char* Example;
    const char* Line;      ///< the line of the control file that sets the length of the search
    const char* Longer;    ///< that line for a search of 3 million steps
    const char* Started;   ///< what the search writes once it runs
    const char* Stopped;   ///< the message of the step it stopped at
    int Signal;
  };
  const Case cases[] = {
      {"pyrite_montecarlo_search", "\n     300       5       0       1\n", "\n 3000000       5       0       1\n",
       "MONTECARLO SEARCH FOR STARTING CONFIGURATION", "Run interrupted (SIGINT) at configuration ", SIGINT},
      {"pyrite_simulated_annealing", "\n      20       5       0       1       0\n", "\n 3000000       5       0       1       0\n",
       "Initial configuration state vector", "Run interrupted (SIGTERM) at temperature 1, cycle ", SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Example);
    const fs::path dir = fs::temp_directory_path() / ("ks_search_" + std::to_string(::getpid()) + "_" + c.Example);
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(fs::path(ORVL_SOURCE_DIR) / "examples" / c.Example))
      fs::copy_file(e.path(), dir / e.path().filename());
    std::string pcr = Read_File(dir / "pyrite.pcr");
    const std::size_t at = pcr.find(c.Line);
    ASSERT_NE(at, std::string::npos);
    pcr.replace(at, std::string(c.Line).size(), c.Longer);
    std::ofstream(dir / "pyrite.pcr") << pcr;
    const Run_Result r = Run_And_Interrupt(dir, "pyrite", {c.Signal}, c.Started);
    ASSERT_TRUE(WIFEXITED(r.Status)) << r.Screen;
    EXPECT_EQ(WEXITSTATUS(r.Status), 1) << r.Screen;
    const std::size_t said = r.Screen.find(c.Stopped);
    ASSERT_NE(said, std::string::npos) << r.Screen;
    EXPECT_LT(Number_After(r.Screen, c.Stopped), 3000000);
    const std::string name = c.Signal == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_NE(r.Screen.find("Run interrupted by " + name + ": the listings are written, the control file is left as it was"),
              std::string::npos)
        << r.Screen;
    EXPECT_TRUE(r.Screen.ends_with(" Program interrupted\n")) << r.Screen;
    // The configurations kept so far are listed and written.
    EXPECT_NE(r.Screen.find("Sol#: 1", said), std::string::npos) << r.Screen;
    EXPECT_FALSE(Read_File(dir / "pyrite.so1").empty());
    for (const char* listing : {"pyrite.out", "pyrite.sum"}) {
      const std::string text = Read_File(dir / listing);
      EXPECT_NE(text.find(c.Stopped), std::string::npos) << listing;
      EXPECT_NE(text.find("Run interrupted by " + name), std::string::npos) << listing;
    }
    EXPECT_EQ(Read_File(dir / "pyrite.pcr"), pcr);
    fs::remove_all(dir);
  }
}

// A run killed (SIGKILL: nothing can be done) while it replaced the control file left its
// temporary file beside it; the next run that writes the control file removes it.
TEST_F(InterruptedRun, ARunThatWritesTheControlFileRemovesTheTemporaryAKilledRunLeft) {
  const fs::path pcr = dir_ / "spinel.pcr";
  const pid_t killed = ::fork();
  if (killed == 0) {
    orvl::File_Replacement_Type r;
    std::string error;
    if (orvl::Begin_File_Replacement(pcr.string(), r, error) && orvl::Write_Replacement(r, control_.substr(0, 100), error))
      ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(killed, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto temporaries = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      if (output_fault_test::Is_Temporary_Name(e.path().filename().string())) names.push_back(e.path().filename().string());
    return names;
  };
  ASSERT_EQ(temporaries().size(), 1u) << "the killed run left its temporary";
  const std::string cmd = "cd '" + dir_.string() + "' && '" KS2K_EXE "' spinel > screen.txt 2>&1 < /dev/null";
  const int run = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(run)) << Read_File(dir_ / "screen.txt");
  EXPECT_NE(Read_File(pcr), control_) << "the control file was written";
  EXPECT_TRUE(temporaries().empty()) << temporaries().front();
}

TEST(CompleteRun, AnInterruptAtTheClosingPromptEndsTheProgramWithoutFailingTheRun) {
  const fs::path dir = fs::temp_directory_path() / ("ks_complete_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(fs::path(ORVL_SOURCE_DIR) / "examples" / "pbso4_xray"))
    fs::copy_file(e.path(), dir / e.path().filename());
  // A few cycles: the run need not converge.
  std::string pcr = Read_File(dir / "pbso4.pcr");
  pcr.replace(pcr.find("\n 20  0.10"), 10, "\n  2  0.10");
  std::ofstream(dir / "pbso4.pcr") << pcr;
  const output_fault_test::Signalled_Run_Type r =
      output_fault_test::Run_Then_Signal(dir, KS2K_EXE, {"pbso4", "pbso4", "lprompt"}, "Please press <Enter> to finish", SIGINT);
  EXPECT_TRUE(r.Sent) << "never waited at its end:\n" << r.Screen;
  ASSERT_TRUE(WIFEXITED(r.Status)) << "ended by the signal\n" << r.Screen;
  EXPECT_EQ(WEXITSTATUS(r.Status), 0) << r.Screen;
  EXPECT_NE(r.Screen.find("Interrupted after the run was complete: all its results are written"), std::string::npos)
      << r.Screen;
  EXPECT_NE(Read_File(dir / "pbso4.pcr"), pcr) << "the refined model is written";
  EXPECT_NE(Read_File(dir / "pbso4.sum").find("Run finished at"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
