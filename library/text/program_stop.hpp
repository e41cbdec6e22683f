// program_stop.hpp
// The one fatal stop of every program and the top of its main. A run that cannot go on
// throws Program_Stop (its message and exit status) to main, which runs the program through
// Program_Main: the stop, the library's Fatal_Library_Error and any other exception end the
// run there with a message and their exit status, after what the run's replacing units had
// written is dropped (file_units.hpp), so that no earlier result is lost to a stopped run.
//
//   int main(int argc, char** argv) {
//     orvl::Program_End_Type end;
//     end.Finish = [](bool prompt) { if (prompt) Wait_For_Enter(); };
//     return orvl::Program_Main([&] { return Run(...); }, end);
//   }
#pragma once
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvl {

/// The stop of a run below main: the lines of its message (what() joins them with line
/// feeds), the exit status, whether the program's closing prompt is due, and whether the
/// message is written already (main then says nothing more).
struct Program_Stop : std::runtime_error {
  std::vector<std::string> Lines;
  int Status = 1;
  bool Finish_Prompt = true;
  bool Written = false;

  explicit Program_Stop(std::vector<std::string> lines, int status = 1, bool finish_prompt = true);
  /// A message of one text (a braced list of lines takes the constructor above).
  template <class Text, class = std::enable_if_t<std::is_convertible_v<const Text&, std::string_view>>>
  explicit Program_Stop(const Text& message, int status = 1, bool finish_prompt = true)
      : Program_Stop(std::vector<std::string>{std::string(std::string_view(message))}, status, finish_prompt) {}
};

/// A stop whose message has been written where it belongs.
Program_Stop Written_Stop(std::vector<std::string> lines, int status = 1, bool finish_prompt = true);

/// How a program ends after a stop: where the message goes, and what the program does last.
struct Program_End_Type {
  /// Writes the message of a stop (a line feed ends it); by default on standard output.
  std::function<void(const std::string&)> Say;
  /// The program's end after a stop, told whether its closing prompt is due (by default
  /// nothing). Exceptions other than a Program_Stop always have the prompt due.
  std::function<void(bool prompt)> Finish;
  /// The library writes the report of its fatal error itself; true when this program
  /// repeats it as " => <message>".
  bool Repeat_Library_Errors = false;
  /// What stands before the text of any other error (and of a repeated library error).
  std::string Error_Prefix = " => ";
};

/// For a signal handler (it is safe there): ends the program by the default action of
/// `signal` once the handler returns, as a second interrupt does.
void End_By_Default_Action(int signal);

/// Marks the run of the program complete: every result it was to write is written. From here
/// until Program_Main returns, a signal that asks a program to stop (SIGINT from the keyboard,
/// SIGTERM, SIGHUP, SIGQUIT, and SIGXCPU, which is met as SIGTERM) no longer ends the program
/// as failed: it ends the standard input, and with it a wait for the console (the closing
/// prompt) that is going on or comes later, and Program_Main says so and returns the run's
/// own status. A second one ends the program at once by its default action (SIGXCPU, which
/// the kernel repeats every second past a soft limit, is no second one). With `end_status`,
/// for a program that has no console to end (a window), the first ends the program at once
/// with that status, after the line Interrupt_After_Run_Text on the error stream.
void Mark_Run_Complete(std::optional<int> end_status = std::nullopt);

/// Takes `signal`, which the run had caught for itself after it last looked (and which so
/// came once its results were all written), as an interrupt that came after
/// Mark_Run_Complete.
void Take_Interrupt_After_Run(int signal);

/// True from Mark_Run_Complete until Clear_Run_Complete.
bool Run_Is_Complete();

/// Ends what Mark_Run_Complete began, before another run of the same program: the signals
/// get their default actions back (SIGXCPU keeps Set_Process_Signals's), and no interrupt
/// after a run is kept.
void Clear_Run_Complete();

/// The interrupt that came after Mark_Run_Complete, 0 when none did.
int Interrupt_After_Run();

/// What Program_Main says after an interrupt that came once the run was complete.
inline constexpr const char* Interrupt_After_Run_Text =
    " => Interrupted after the run was complete: all its results are written";

/// "Out of memory in <step>: the run needs more memory than the process may have", with the
/// limit of its address space where it has one.
std::string Out_Of_Memory_Text(std::string_view step);

/// Does `work`, the step of a run that `step` names ("reading the structure file nacl.cif"):
/// memory that runs out in it stops the run with "<prefix>" and Out_Of_Memory_Text(step)
/// (a Program_Stop of status 1), so that the message names the step.
template <class Work>
decltype(auto) In_Step(std::string_view step, Work&& work, std::string_view prefix = " => ") {
  try {
    return std::forward<Work>(work)();
  } catch (const std::bad_alloc&) {
    throw Program_Stop(std::string(prefix) + Out_Of_Memory_Text(step));
  }
}

/// Makes a write past the limit of a file's size (ulimit -f) fail with its reason ("File too
/// large"), as a full disk does, so that the program says so and removes its temporary files,
/// instead of being ended by SIGXFSZ without a word; and a write to a console pipe whose
/// reader has gone (`ks2k job | head -1`, a pager quit early) fail with "Broken pipe", so that
/// the console output ends and the run goes on to write its files, instead of being ended by
/// SIGPIPE. Both signals are caught and do nothing (a program started from here gets their
/// default actions back). And meets the warning of a CPU-time limit (SIGXCPU, which a batch
/// system or `prlimit --cpu` sends before the hard limit ends the process) as SIGTERM is met
/// at that moment: a run that catches SIGTERM to stop at the end of its cycle (ks2k) stops so,
/// and a program that SIGTERM ends is ended by SIGTERM. Program_Main calls it first.
void Set_Process_Signals();

/// Runs `body`, the work of main, and returns its exit status, or ends the run on the first
/// error it throws: a Program_Stop with its message and status, a Fatal_Library_Error with
/// its status (its report is written), memory that ran out (std::bad_alloc) with
/// " => " and Out_Of_Memory_Text of the whole run (In_Step names a step) and 1, any other
/// std::exception with " => <what>" and 1,
/// anything else with " => The program stopped on an unknown error" and 1 (" => " being
/// the program's Error_Prefix). A normal end after an interrupt that came once the run was
/// complete says Interrupt_After_Run_Text first. SIGXFSZ, SIGPIPE and SIGXCPU keep the
/// actions of Set_Process_Signals after it returns.
int Program_Main(const std::function<int()>& body, const Program_End_Type& end = {});

/// The end of a console program that waits at its close: the message of a stop on the
/// standard output, then `prompt` when the closing prompt is due; the library's fatal errors
/// are repeated.
Program_End_Type Console_End(std::function<void()> prompt);

/// The main of a console program: Program_Main runs `body` on the words of the command line
/// (the arguments after the program's name), once a word that is too long to name a file here
/// has been refused (Refuse_Names_Too_Long, path_names.hpp).
int Console_Main(int argc, char** argv, const std::function<int(const std::vector<std::string>&)>& body,
                 const Program_End_Type& end = {});

}  // namespace orvl
