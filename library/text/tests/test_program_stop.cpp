// The top of every main: what each kind of error that ends a run says, the status it gives,
// whether the closing prompt is due, and that the run's unfinished replacements are dropped.
#include "library/text/program_stop.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <filesystem>
#include <functional>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"

namespace orvl {
namespace {

/// Whether the thread `id` of this process waits in a read, as its system call in /proc tells:
/// asked in steps of a millisecond for up to ten seconds.
bool Waits_In_Read(pid_t id) {
  const std::string call = "/proc/self/task/" + std::to_string(id) + "/syscall";
  for (int step = 0; step < 10000; ++step) {
    std::ifstream in(call);
    long number = -1;
    if (in >> number && number == SYS_read) return true;  // "running" while it runs
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(Program_Stop, EachErrorEndsTheRunWithItsMessageAndStatus) {
  struct Case {
    const char* What;
    std::function<int()> Body;
    int Status;
    std::vector<std::string> Said;
    std::vector<bool> Prompts;
  };
  const Case cases[] = {
      {"a normal end", [] { return 0; }, 0, {}, {}},
      {"a stop", []() -> int { throw Program_Stop(" => ERROR: the file x.kup cannot be written", 2); }, 2,
       {" => ERROR: the file x.kup cannot be written"}, {true}},
      {"a stop of several lines without its prompt",
       []() -> int { throw Program_Stop({"", " => bad", " => Program terminated! "}, 1, false); }, 1,
       {"\n => bad\n => Program terminated! "}, {false}},
      {"a silent stop with status 0", []() -> int { throw Program_Stop(std::vector<std::string>{}, 0, false); }, 0, {},
       {false}},
      {"a stop written already", []() -> int { throw Written_Stop({" => said"}, 3); }, 3, {}, {true}},
      {"the library's fatal error", []() -> int { throw Fatal_Library_Error(" => Entry 9 outside the table", 4); }, 4, {},
       {true}},
      {"another exception", []() -> int { throw std::runtime_error("bad number"); }, 1, {" => bad number"}, {true}},
      {"no memory", []() -> int { throw std::bad_alloc(); }, 1, {" => " + Out_Of_Memory_Text("the run")}, {true}},
      {"no memory in a step it named",
       []() -> int { return In_Step("reading the structure file nacl.cif", []() -> int { throw std::bad_alloc(); }); },
       1, {" => " + Out_Of_Memory_Text("reading the structure file nacl.cif")}, {true}},
      {"an unknown error", []() -> int { throw 42; }, 1, {" => The program stopped on an unknown error"}, {true}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> said;
    std::vector<bool> prompts;
    Program_End_Type end;
    end.Say = [&](const std::string& m) { said.push_back(m); };
    end.Finish = [&](bool prompt) { prompts.push_back(prompt); };
    EXPECT_EQ(Program_Main(c.Body, end), c.Status) << c.What;
    EXPECT_EQ(said, c.Said) << c.What;
    EXPECT_EQ(prompts, c.Prompts) << c.What;
  }
  EXPECT_EQ(Out_Of_Memory_Text("the run").rfind("Out of memory in the run: the run needs more memory than the process may have", 0), 0u);
}

TEST(Program_Stop, AnInterruptAfterTheRunIsCompleteEndsTheWaitAndKeepsTheStatus) {
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &before), 0);
  const int input = ::dup(STDIN_FILENO);  // the interrupt ends the standard input
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  for (const int status : {0, 2}) {
    std::vector<std::string> said;
    Program_End_Type end;
    end.Say = [&](const std::string& m) { said.push_back(m); };
    bool waited = false;
    const int got = Program_Main(
        [&] {
          Mark_Run_Complete();
          // The closing prompt: a read of the console that nobody answers, broken by the
          // interrupt, which another thread sends to this one once the read waits.
          const pthread_t reader = ::pthread_self();
          const pid_t reader_id = static_cast<pid_t>(::syscall(SYS_gettid));
          std::thread interrupt([reader, reader_id, &fds] {
            if (Waits_In_Read(reader_id))
              ::pthread_kill(reader, SIGINT);
            else
              (void)!::write(fds[1], "x", 1);  // the read ends, and the test fails instead of hanging
          });
          char c = 0;
          waited = ::read(fds[0], &c, 1) < 0 && errno == EINTR;
          interrupt.join();
          return status;
        },
        end);
    EXPECT_TRUE(waited) << "the interrupt ends the wait";
    EXPECT_EQ(got, status) << "the run's own status";
    EXPECT_EQ(said, std::vector<std::string>{Interrupt_After_Run_Text});
    EXPECT_EQ(Interrupt_After_Run(), 0) << "said once";
  }
  // An interrupt that comes before the wait begins ends it as soon as it begins.
  {
    std::vector<std::string> said;
    Program_End_Type end;
    end.Say = [&](const std::string& m) { said.push_back(m); };
    ASSERT_EQ(::dup2(fds[0], STDIN_FILENO), STDIN_FILENO);  // a console that nobody answers
    ssize_t got = -1;
    EXPECT_EQ(Program_Main(
                  [&] {
                    Mark_Run_Complete();
                    ::raise(SIGINT);
                    char c = 0;
                    got = ::read(STDIN_FILENO, &c, 1);
                    return 0;
                  },
                  end),
              0);
    EXPECT_EQ(got, 0) << "the end of the input";
    EXPECT_EQ(said, std::vector<std::string>{Interrupt_After_Run_Text});
  }
  // Without an interrupt nothing is said.
  std::vector<std::string> said;
  Program_End_Type end;
  end.Say = [&](const std::string& m) { said.push_back(m); };
  EXPECT_EQ(Program_Main(
                [] {
                  Mark_Run_Complete();
                  return 0;
                },
                end),
            0);
  EXPECT_TRUE(said.empty());
  ::close(fds[0]);
  ::close(fds[1]);
  ::dup2(input, STDIN_FILENO);
  ::close(input);
  ::sigaction(SIGINT, &before, nullptr);
}

/// What a child process came to: its status as waitpid gives it, and what it wrote on its
/// error stream and through the program's Say.
struct Child_Outcome {
  int Status = -1;
  std::string Said;
};

/// Runs `body` in a child process (its signals its own), its error stream and the lines its
/// program says on one pipe.
Child_Outcome In_Child(const std::function<int(Program_End_Type&)>& body) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    ::dup2(ends[1], STDERR_FILENO);
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, STDIN_FILENO);
    Program_End_Type end;
    end.Say = [](const std::string& m) { (void)!::write(STDERR_FILENO, (m + "\n").data(), m.size() + 1); };
    ::_exit(body(end));
  }
  ::close(ends[1]);
  Child_Outcome out;
  char buffer[1024];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) out.Said.append(buffer, static_cast<std::size_t>(n));
  ::close(ends[0]);
  ::waitpid(pid, &out.Status, 0);
  return out;
}

// Once a run is complete, every signal that asks a program to stop takes the same way to its
// end: the program ends with the run's own status, saying that the run was complete. A second
// one ends it by its default action, but SIGXCPU, which the kernel repeats past a soft limit.
// A program with no console to end (a window) ends at once with the status it gave. A signal
// that the run caught for itself after it last looked is taken the same way.
TEST(Program_Stop, EverySignalThatAsksAStopEndsACompleteRunTheSameWay) {
  const std::string said = std::string(Interrupt_After_Run_Text) + "\n";
  // A run of status 3 marked complete (with `end_status` for a window), then sent `signal`
  // `times` times.
  const auto complete_run = [](int signal, int times, std::optional<int> end_status) {
    return In_Child([=](Program_End_Type& end) {
      return Program_Main(
          [=] {
            Mark_Run_Complete(end_status);
            for (int k = 0; k < times; ++k) ::raise(signal);
            return 3;
          },
          end);
    });
  };
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU}) {
    SCOPED_TRACE(::sigabbrev_np(signal));
    const Child_Outcome once = complete_run(signal, 1, std::nullopt);
    ASSERT_TRUE(WIFEXITED(once.Status)) << once.Status;
    EXPECT_EQ(WEXITSTATUS(once.Status), 3);
    EXPECT_EQ(once.Said, said);
    const Child_Outcome twice = complete_run(signal, 2, std::nullopt);
    if (signal == SIGXCPU) {
      EXPECT_TRUE(WIFEXITED(twice.Status) && WEXITSTATUS(twice.Status) == 3) << twice.Status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(twice.Status) && WTERMSIG(twice.Status) == signal) << twice.Status;
    }
    const Child_Outcome window = complete_run(signal, 1, 0);
    EXPECT_TRUE(WIFEXITED(window.Status) && WEXITSTATUS(window.Status) == 0) << window.Status;
    EXPECT_EQ(window.Said, said);
  }
  const Child_Outcome caught = In_Child([](Program_End_Type& end) {
    return Program_Main(
        [] {
          Mark_Run_Complete();
          Take_Interrupt_After_Run(SIGTERM);
          return Run_Is_Complete() ? 4 : 9;
        },
        end);
  });
  EXPECT_TRUE(WIFEXITED(caught.Status) && WEXITSTATUS(caught.Status) == 4) << caught.Status;
  EXPECT_EQ(caught.Said, said);
  // Cleared for another run: the signals end the program by their default actions again.
  const Child_Outcome cleared = In_Child([](Program_End_Type& end) {
    return Program_Main(
        [] {
          Mark_Run_Complete();
          Clear_Run_Complete();
          ::raise(SIGTERM);
          return 0;
        },
        end);
  });
  EXPECT_TRUE(WIFSIGNALED(cleared.Status) && WTERMSIG(cleared.Status) == SIGTERM) << cleared.Status;
}

TEST(Program_Stop, ALibraryErrorIsRepeatedWhereTheProgramDoesSo) {
  std::vector<std::string> said;
  Program_End_Type end;
  end.Say = [&](const std::string& m) { said.push_back(m); };
  end.Repeat_Library_Errors = true;
  EXPECT_EQ(Program_Main([]() -> int { throw Fatal_Library_Error("no storage", 5); }, end), 5);
  EXPECT_EQ(said, std::vector<std::string>{" => no storage"});
}

TEST(Program_Stop, AStoppedRunLeavesTheFilesItWasReplacing) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("orvl_stop_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string out = (dir / "pyrite.int").string();
  std::ofstream(out) << "earlier results\n";
  const int status = Program_Main([&]() -> int {
    if (Open_Replacing_Unit(30, out) != Iostat_OK) return 9;
    Write_Record(30, "half of the new results");
    throw Program_Stop(" => too many atoms given!");
  });
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(Unit_Is_Connected(30));
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "earlier results");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file is left";
  fs::remove_all(dir);
}

// The warning of a CPU-time limit (SIGXCPU, as a batch system or `prlimit --cpu` sends it)
// is met as a termination is at that moment, in a program of its own: it ends a program that
// SIGTERM ends as SIGTERM does (not by SIGXCPU's own action, with its core dump), and it
// reaches the handler of a program that catches SIGTERM, which then goes on.
TEST(Program_Stop, TheWarningOfACpuTimeLimitIsMetAsATermination) {
  static std::atomic<int> seen{0};  // the signal the handler of SIGTERM was given
  const auto in_child = [](const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(Program_Main(body, {}));
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid ? status : -1;
  };
  const int ended = in_child([] {
    ::signal(SIGTERM, SIG_DFL);
    ::raise(SIGXCPU);
    return 0;
  });
  ASSERT_TRUE(WIFSIGNALED(ended)) << "the program went on";
  EXPECT_EQ(WTERMSIG(ended), SIGTERM);
  EXPECT_FALSE(WCOREDUMP(ended));
  const int caught_status = in_child([] {
    ::signal(SIGTERM, [](int signal) { seen = signal; });
    ::raise(SIGXCPU);
    return seen == SIGXCPU ? 7 : 8;
  });
  ASSERT_TRUE(WIFEXITED(caught_status)) << "ended by signal " << WTERMSIG(caught_status);
  EXPECT_EQ(WEXITSTATUS(caught_status), 7) << "the handler of SIGTERM is told of SIGXCPU";
}

// The main of a console program hands the body the words after the program's name, once a
// word too long to name a file was refused; the body never runs on a refused line.
TEST(Program_Stop, AConsoleMainRefusesANameTooLongBeforeTheRunAndHandsOnTheOtherWords) {
  std::string program = "prog", job = "pbso4", data = "pbso4.dat", too_long(300, 'x');
  std::vector<std::string> seen;
  bool ran = false;
  const auto body = [&](const std::vector<std::string>& words) {
    ran = true;
    seen = words;
    return 7;
  };
  char* line[] = {program.data(), job.data(), data.data()};
  EXPECT_EQ(Console_Main(3, line, body), 7);
  EXPECT_EQ(seen, (std::vector<std::string>{"pbso4", "pbso4.dat"}));
  char* alone[] = {program.data()};
  EXPECT_EQ(Console_Main(1, alone, body), 7);
  EXPECT_TRUE(seen.empty());
  ran = false;
  std::vector<std::string> said;
  Program_End_Type end;
  end.Say = [&](const std::string& m) { said.push_back(m); };
  char* refused[] = {program.data(), job.data(), too_long.data()};
  EXPECT_EQ(Console_Main(3, refused, body, end), 1);
  EXPECT_FALSE(ran);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], " => Error opening file: " + too_long + " (File name too long)");
}

// The end of a console program that waits at its close: a stop's message on the standard
// output, the prompt only when it is due, the library's errors repeated.
TEST(Program_Stop, AConsoleEndPromptsOnlyWhenThePromptIsDue) {
  int prompts = 0;
  const Program_End_Type end = Console_End([&] { ++prompts; });
  EXPECT_TRUE(end.Repeat_Library_Errors);
  end.Finish(false);
  EXPECT_EQ(prompts, 0);
  end.Finish(true);
  EXPECT_EQ(prompts, 1);
}

}  // namespace
}  // namespace orvl
