// messages.hpp
// The refinement program's message writers and console routines: the message line
// writer and its stopping and numeric variants, the fatal error that a stop throws to
// the run driver, the console line reader, the run clock, the date and time texts, the
// random seed and the two hooks through which a windowed front follows the cycles; with
// the messages' part of the run record that every subsystem reads (the unit that receives
// the messages, the sequential mode, the date stamp, the run clock) and the code of the
// operating system the program runs on.
#pragma once
#include <chrono>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/text/program_stop.hpp"
#include "library/text/unit_write_failure.hpp"

namespace ks {

/// The run state of the messages, a member of the run record (run_record.hpp). It is defined
/// here because this target sits below the parameter store.
/// What a signal that asks a run to stop does once the run has written all its results, until
/// the program ends: its default action (a run of a series, after which the next comes), or
/// what it does after a program's complete run (orvl::Mark_Run_Complete): the console's
/// closing prompt ends and the program ends with the run's status, saying so; a window, which
/// has no console to end, ends at once with status 0, saying so on its error stream.
enum class After_Run_Signals { Default, Console, Window };

struct Messages_Type {
  /// Unit of all messages: 6 (the screen), or 34 once the main program has opened the run's log file.
  int MESSAGE_UNIT = 6;

  /// The sequential mode: 1 while it runs, 0 otherwise (read by the control-file reader and
  /// writer, the run set-up and the final output); the number of data files processed; the
  /// calculated pattern of each run is to be written as an XY file. Its multi-pattern form
  /// and the job code are in the parameter store (model_items.hpp).
  std::int32_t SEQ_MODE = 0;
  std::int32_t SEQ_COUNT = 0;
  bool SEQ_SAVE_XY = false;

  /// "    Date: dd/mm/yyyy  Time: hh:mm:ss.sss" of the last DATE_TIME_TEXT call, blank-padded
  /// to 70 characters.
  std::string DATE_TIME_STAMP;

  /// The mark of the run clock (WRITE_CPU_TIME), first set when the record is made.
  std::chrono::steady_clock::time_point Start_Mark = std::chrono::steady_clock::now();
  bool Prompt_Open = false;  ///< a prompt waits on the screen for its answer
  /// What the stop signals do once a run has written everything (RELEASE_INTERRUPTS).
  After_Run_Signals After_Run = After_Run_Signals::Default;
};

/// The screen routines of a windowed front, in place of the console's: where message lines
/// go, the stop with its message, the line reader and the two hooks between cycles. The
/// windowed program sets them once, before its first run (Set_Screen_Routines); the console
/// program leaves them unset. An unset entry keeps the console's routine.
struct Screen_Routines_Type {
  void (*Write_Line)(const Messages_Type& messages, const std::string& line) = nullptr;
  void (*Write_Message_Stop)(const Messages_Type& messages, std::string_view text, int stop) = nullptr;
  void (*Read_Line)(Messages_Type& messages, std::string& text) = nullptr;
  void (*Cycle_Hook)(std::int32_t n) = nullptr;
  void (*Check_Stop_Request)(std::int32_t& cycle) = nullptr;
  void (*Error_Report)(std::string_view text) = nullptr;
};
/// Makes `routines` the screen routines of the process.
void Set_Screen_Routines(const Screen_Routines_Type& routines);

/// Operating-system code of the running system: "WIN", "LIN", "MAC" or "SOL".
inline const std::string OS_CODE =
#if defined(_WIN32)
    "WIN";
#elif defined(__APPLE__)
    "MAC";
#elif defined(__sun)
    "SOL";
#else
    "LIN";
#endif

/// The line that the message rule makes of `text`: trailing blanks removed; two blanks for a
/// blank text; unchanged when its first or second character is "="; otherwise " => " in front.
std::string Message_Line(std::string_view text);

/// Writes `text` as one record to MESSAGE_UNIT by the message rule (to the screen when
/// MESSAGE_UNIT cannot be written). Never stops the program and reports no failure.
void WRITE_MESSAGE(const Messages_Type& messages, std::string_view text);

/// The fatal error of a run: its stop wrote the message `Lines` (by the message rule) and
/// closed every unit, and the program is to end with `Status` (never 0). Thrown by the
/// stops below, caught by the run driver (RUN_PROBLEM), which returns the status; only
/// the program's main turns it into the exit status. A stop inside a parallel region
/// writes nothing (`Written` false): the region carries the error out, and
/// Rethrow_Loop_Error writes it, once, for the lowest failing iteration. So does a stop
/// that has no messages record at hand (the table bounds checks, the allocation failure of
/// the work arrays): the run driver writes it (Write_Fatal_Error).
struct Fatal_Error : orvl::Program_Stop {
  Fatal_Error(std::vector<std::string> lines, int status, bool written = true)
      : orvl::Program_Stop(std::move(lines), status != 0 ? status : 1) {
    Written = written;
  }
};

/// The stop on a fatal error: writes `text` as WRITE_MESSAGE does, closes every unit
/// (naming a file whose last records could not be written out), then throws Fatal_Error
/// with status 1.
[[noreturn]] void Fatal_Stop(const Messages_Type& messages, std::string_view text);

/// Writes `text` as WRITE_MESSAGE does; when `stop` is not 0 the run then ends on a fatal
/// error (Fatal_Stop).
void WRITE_MESSAGE_STOP(const Messages_Type& messages, std::string_view text, int stop);

/// Writes a fatal error that was stopped without writing (`Written` false: inside a parallel
/// region, or where no messages record was at hand, as in the table bounds checks), as
/// Fatal_Stop writes it, and marks it written; nothing when it was written already.
void Write_Fatal_Error(const Messages_Type& messages, Fatal_Error& error);

/// After a parallel loop: throws the error that its lowest failing iteration raised, if
/// any; a fatal error stopped inside the loop is written first, as Fatal_Stop writes it.
void Rethrow_Loop_Error(const Messages_Type& messages, const orvl::Parallel_Loop_Errors& errors);

/// The normal end of the program after writing `text` by the message rule: closes every
/// unit and returns the exit status, 0, or 1 when a file whose last records could not be
/// written out had to be named.
int END_PROGRAM(const Messages_Type& messages, std::string_view text);

/// The end of a message about a result file that the run could not open, write or close:
/// " (<reason>)" (unit_write_failure.hpp).
using orvl::Unit_Failure_Reason_Text;

/// Closes `unit`, a file the run has written. When what it wrote did not all reach the file
/// (a full disk, a closed pipe) the run stops as on any fatal error, naming the file: the
/// files it was still to replace, the control file among them, stay as they were.
void Close_Output_Unit(const Messages_Type& messages, int unit);
/// Writes out what is buffered for `unit`, stopping the run as Close_Output_Unit does when
/// that fails.
void Flush_Output_Unit(const Messages_Type& messages, int unit);

/// The line WRITE_MESSAGE_NUM writes (see there).
std::string Message_Num_Line(std::string_view text, std::int32_t i, float x, std::int32_t kind,
                             std::string_view tail = {}, bool has_tail = false);

/// One message line with a number: " =>" (three blanks when the first or second character
/// of `text` is "="), the text, then by `kind` 1 the integer (I8), 2 the real (G12.4),
/// 3 both joined by " and ", other kinds nothing; then a blank and the tail when given.
void WRITE_MESSAGE_NUM(const Messages_Type& messages, std::string_view text, std::int32_t i, float x,
                       std::int32_t kind);
void WRITE_MESSAGE_NUM(const Messages_Type& messages, std::string_view text, std::int32_t i, float x,
                       std::int32_t kind, std::string_view tail);

/// Reads one line of standard input into `text` (empty at the end of input or on a read
/// error: a prompt never waits on a closed input). An answer longer than a line of the
/// standard input may be (Max_Console_Line) stops the run: Fatal_Error of status 1 with
/// Answer_Too_Long_Text.
void READ_LINE(Messages_Type& messages, std::string& text);

/// A wait for Enter: one line of standard input read and dropped, whatever its length.
void WAIT_FOR_ENTER(Messages_Type& messages);

/// Writes a prompt to the screen without ending the line.
void WRITE_PROMPT(Messages_Type& messages, std::string_view text);

/// The run clock: code 1 sets the start mark; code 2 reports the elapsed wall time since the
/// mark to MESSAGE_UNIT and to the listings (units 7 and 8, when open), then sets a new mark.
void WRITE_CPU_TIME(Messages_Type& messages, std::int32_t code);

/// The two lines of each kind WRITE_CPU_TIME(2) writes for `seconds`: the seconds line and
/// the minutes line, without the message lead.
std::string Cpu_Time_Seconds_Line(float seconds);
std::string Cpu_Time_Minutes_Line(float seconds);

/// Current local date as CCYYMMDD followed by two blanks, time as hhmmss.sss; rebuilds
/// DATE_TIME_STAMP.
void DATE_TIME_TEXT(Messages_Type& messages, std::string& date, std::string& time);

/// DATE_TIME_STAMP built from a date text CCYYMMDD and a time text hhmmss.sss (70 characters).
std::string Date_Time_Stamp_Of(std::string_view date, std::string_view time);

/// Seeds the program's uniform random source: from the clock when seed[0] is 0, otherwise
/// from the first values of the array (missing values count as 0).
void SET_RANDOM_SEED(std::span<const std::int32_t> seed);

/// A file as it is on disk (following links): what tells whether the run replaced it.
struct File_Identity_Type {
  bool Exists = false;
  std::uint64_t Device = 0, Inode = 0;
  std::int64_t Seconds = 0, Nanoseconds = 0;  ///< of its last change
};

/// The control file of a run and the .new file beside it, as they were when the run
/// started: a signal that comes after the refined model was written cannot take that back,
/// and the message of an interrupted run says where the model is. Names of fixed arrays, so
/// that a signal handler may read them.
struct Model_Files_Type {
  char Control_File[4096] = {};  ///< empty until the control file is open
  char New_File[4096] = {};
  File_Identity_Type Control_Before, New_Before;
};

/// Records `control_file` and `new_file` in `files` as they are now (names cut at 4095 bytes).
void Record_Model_Files(Model_Files_Type& files, const std::string& control_file, const std::string& new_file);

/// Where the refined model of the run is: in the control file once the run replaced it, in
/// the .new file once the run wrote that, or in neither. Safe in a signal handler.
enum class Model_Place { Neither, Control_File, New_File };
Model_Place Where_Model_Is(const Model_Files_Type& files);

/// "the control file <name> holds the refined model", "the control file is left as it was,
/// the refined model is in <name>.new" or "the control file is left as it was".
std::string Model_Fate(const Model_Files_Type& files);

/// Catches SIGINT and SIGTERM (and SIGHUP, SIGQUIT, and SIGXCPU, the warning of a CPU-time
/// limit) while a run lasts: the first one is only remembered (Interrupt_Signal), so that the
/// run stops at the end of its current cycle, writes its listings and says where its model
/// is; a second one, of any of them but SIGXCPU (which the kernel repeats every second past
/// the limit), ends the program at once with status 1, after the lines "Run interrupted
/// again by <signal>: the run ends at once, <Model_Fate>" (the files named by
/// Watch_Model_Files; without them, or with several runs catching, what it can say) and
/// "Program interrupted" on the screen. Clears a signal remembered before.
void CATCH_INTERRUPTS();

/// The model files of the run of this thread, which a second interrupt names until
/// RELEASE_INTERRUPTS: `files` must stay until then.
void Watch_Model_Files(const Model_Files_Type& files);

/// Restores the actions of the signals that CATCH_INTERRUPTS found. With `after` other than
/// Default, for the run that has written everything, the signals go straight (no moment with
/// their default actions between) to what they do after a complete run, and a signal caught
/// since the run last looked is taken as one that came after it.
void RELEASE_INTERRUPTS(After_Run_Signals after = After_Run_Signals::Default);

/// The signal caught since CATCH_INTERRUPTS (SIGINT, SIGTERM, ...), 0 when none was.
int Interrupt_Signal();

/// "SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT", "SIGXCPU", or "signal <number>" of another one.
std::string Signal_Name(int signal);

/// The error report of a calculation that goes on (the magnetic form factors and flipping
/// ratios): the console's error lines on the screen, or the front's error message.
void ERROR_REPORT(std::string_view text);

/// Called after each cycle when pattern 1 asks for it; nothing in the console program, the
/// front's hook in a windowed one.
void CYCLE_HOOK(std::int32_t n);

/// Called after a cycle so that a front can end the refinement by raising `cycle` above the
/// number of cycles; the console program leaves it unchanged, a windowed one asks its hook.
void CHECK_STOP_REQUEST(std::int32_t& cycle);

}  // namespace ks
