// program_stop.cpp
// The stop and the top of main.
#include "library/text/program_stop.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string_view>
#include <exception>
#include <new>
#include <iostream>

#include "library/math/error_state.hpp"
#include "library/text/memory_limit.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/path_names.hpp"

namespace orvl {

namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

void Say(const Program_End_Type& end, const std::string& message) {
  if (end.Say)
    end.Say(message);
  else
    std::cout << message << '\n' << std::flush;
}

void Finish(const Program_End_Type& end, bool prompt) {
  if (end.Finish) end.Finish(prompt);
}

// The interrupt that came once the run was complete: the handler can tell the program only
// through objects of this kind. The thread that marked the run complete is the one that
// waits for the console: the interrupt must break its wait.
std::atomic<int> After_Run_Signal{0};
std::atomic<bool> Sent_On{false};  // the waiting thread is sent the interrupt another one met
std::atomic<bool> Complete{false};  // Mark_Run_Complete, until Clear_Run_Complete
// For a program without a console: the status the first interrupt ends it with (-1: none).
std::atomic<int> End_Status{-1};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler needs lock-free flags");
pthread_t Waiting_Thread;

// The signals that ask a program to stop, which a complete run meets alike (SIGXCPU reaches
// SIGTERM's handler through On_Cpu_Time_Limit).
constexpr int Stop_Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

/// Writes Interrupt_After_Run_Text and a line feed on the error stream, as a handler may.
void Say_Interrupt_After_Run() {
  const std::string_view text = Interrupt_After_Run_Text;
  for (std::string_view rest = text;;) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
    if (rest.empty()) break;
  }
  (void)!::write(STDERR_FILENO, "\n", 1);
}

extern "C" void On_Interrupt_After_Run(int signal) {
  const bool waiting = ::pthread_equal(::pthread_self(), Waiting_Thread);
  // The interrupt sent on by another thread: its coming has broken the wait.
  if (waiting && Sent_On.exchange(false)) return;
  int none = 0;
  if (!After_Run_Signal.compare_exchange_strong(none, signal)) {
    // Past a soft CPU-time limit the kernel repeats SIGXCPU every second: no second interrupt.
    if (signal != SIGXCPU) End_By_Default_Action(signal);  // a second interrupt
    return;
  }
  if (const int status = End_Status.load(); status >= 0) {
    Say_Interrupt_After_Run();
    ::_exit(status);
  }
  // The console's input ends here, so that a wait that has not begun yet ends at once too.
  const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (nothing >= 0) {
    ::dup2(nothing, STDIN_FILENO);
    ::close(nothing);
  }
  // The kernel gives a signal sent to the process to any of its threads (those of OpenMP
  // too): one that met another thread is sent on to the waiting one, to break its read.
  if (!waiting) {
    Sent_On = true;
    ::pthread_kill(Waiting_Thread, signal);
  }
}

// Caught rather than ignored: a program started from this one gets the default action again.
extern "C" void On_Output_Signal(int) {}

// The warning of a CPU-time limit (SIGXCPU) does what a termination (SIGTERM) does now: it
// reaches the handler of a run that stops at the end of its cycle on SIGTERM, and ends a
// program that SIGTERM ends as SIGTERM ends it, without the core dump of SIGXCPU's own action.
extern "C" void On_Cpu_Time_Limit(int signal, siginfo_t* info, void* context) {
  struct sigaction term {};
  if (::sigaction(SIGTERM, nullptr, &term) != 0) return;
  if (term.sa_flags & SA_SIGINFO) {
    if (term.sa_sigaction) term.sa_sigaction(signal, info, context);
  } else if (term.sa_handler == SIG_DFL) {
    End_By_Default_Action(SIGTERM);
  } else if (term.sa_handler != SIG_IGN) {
    term.sa_handler(signal);
  }
}

}  // namespace

std::string Out_Of_Memory_Text(std::string_view step) {
  const std::string limit = Memory_Limit_Text();
  return "Out of memory in " + std::string(step) + ": the run needs more memory than the process may have" +
         (limit.empty() ? std::string() : "; " + limit);
}

void Set_Process_Signals() {
  struct sigaction action {};
  action.sa_handler = On_Output_Signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGXFSZ, SIGPIPE}) ::sigaction(signal, &action, nullptr);
  struct sigaction limit {};
  limit.sa_sigaction = On_Cpu_Time_Limit;
  sigemptyset(&limit.sa_mask);
  limit.sa_flags = SA_RESTART | SA_SIGINFO;
  ::sigaction(SIGXCPU, &limit, nullptr);
}

void End_By_Default_Action(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
}

void Mark_Run_Complete(std::optional<int> end_status) {
  After_Run_Signal = 0;
  Sent_On = false;
  End_Status = end_status.value_or(-1);
  Waiting_Thread = ::pthread_self();
  Complete = true;
  struct sigaction action {};
  action.sa_handler = On_Interrupt_After_Run;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read of the console that the interrupt breaks ends, as its end does.
  action.sa_flags = 0;
  for (const int signal : Stop_Signals) ::sigaction(signal, &action, nullptr);
}

void Take_Interrupt_After_Run(int signal) {
  if (signal != 0 && Complete) On_Interrupt_After_Run(signal);
}

bool Run_Is_Complete() { return Complete; }

void Clear_Run_Complete() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int signal : Stop_Signals) ::sigaction(signal, &action, nullptr);
  Complete = false;
  End_Status = -1;
  After_Run_Signal = 0;
  Sent_On = false;
}

int Interrupt_After_Run() { return After_Run_Signal; }

Program_Stop::Program_Stop(std::vector<std::string> lines, int status, bool finish_prompt)
    : std::runtime_error(Joined(lines)), Lines(std::move(lines)), Status(status), Finish_Prompt(finish_prompt) {}

Program_Stop Written_Stop(std::vector<std::string> lines, int status, bool finish_prompt) {
  Program_Stop stop(std::move(lines), status, finish_prompt);
  stop.Written = true;
  return stop;
}

int Program_Main(const std::function<int()>& body, const Program_End_Type& end) {
  Set_Process_Signals();
  try {
    const int status = body();
    if (After_Run_Signal.exchange(0) != 0) {
      // The line of its own, after a prompt that the interrupt left without its answer.
      (void)End_Record(Std_Output_Unit);
      Say(end, Interrupt_After_Run_Text);
    }
    return status;
  } catch (const Program_Stop& stop) {
    Abandon_Replacing_Units();
    if (!stop.Written && !stop.Lines.empty()) Say(end, stop.what());
    Finish(end, stop.Finish_Prompt);
    return stop.Status;
  } catch (const Fatal_Library_Error& e) {
    Abandon_Replacing_Units();
    if (end.Repeat_Library_Errors) Say(end, end.Error_Prefix + e.what());
    Finish(end, true);
    return e.Status;
  } catch (const std::bad_alloc&) {
    Abandon_Replacing_Units();
    Say(end, end.Error_Prefix + Out_Of_Memory_Text("the run"));
    Finish(end, true);
    return 1;
  } catch (const std::exception& e) {
    Abandon_Replacing_Units();
    Say(end, end.Error_Prefix + e.what());
    Finish(end, true);
    return 1;
  } catch (...) {
    Abandon_Replacing_Units();
    Say(end, end.Error_Prefix + "The program stopped on an unknown error");
    Finish(end, true);
    return 1;
  }
}

Program_End_Type Console_End(std::function<void()> prompt) {
  Program_End_Type end;
  end.Say = [](const std::string& message) { (void)Write_Record(Std_Output_Unit, message); };
  end.Finish = [prompt = std::move(prompt)](bool due) {
    if (due && prompt) prompt();
  };
  end.Repeat_Library_Errors = true;
  return end;
}

int Console_Main(int argc, char** argv, const std::function<int(const std::vector<std::string>&)>& body,
                 const Program_End_Type& end) {
  const std::vector<std::string> words(argv + std::min(argc, 1), argv + std::max(argc, 1));
  return Program_Main(
      [&] {
        Refuse_Names_Too_Long(words);
        return body(words);
      },
      end);
}

}  // namespace orvl
