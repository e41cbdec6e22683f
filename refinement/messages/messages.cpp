// messages.cpp
// The message writers, the console line reader, the run clock, the date and time texts
// and the random seed of the refinement program.
#include "refinement/messages/messages.hpp"

#include <omp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

#include "library/numerics/random_deviates.hpp"
#include "library/text/console_io.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/program_stop.hpp"
#include "library/text/text_lines.hpp"
#include "library/text/unit_write_failure.hpp"

namespace ks {
namespace {

using Clock = std::chrono::steady_clock;

// The signal handler can tell the run only through an object of this kind: the signal
// caught, 0 before one is. The actions of the two signals before CATCH_INTERRUPTS.
std::atomic<int> Caught_Signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
// The signals that ask a run to stop: an interrupt from the keyboard, a termination, the
// end of the terminal session, a quit from the keyboard and the CPU-time limit's warning
// (a batch system's, before it ends the process); and the actions they had.
constexpr std::array<int, 5> Stop_Signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU};
std::array<struct sigaction, Stop_Signals.size()> Previous_Actions;
// The runs of the process that catch the signals now (runs on other threads may): the
// first installs the handler, the last puts back the actions it found. A signal is meant
// for the whole process, so every run that catches sees it.
std::mutex Interrupts_Lock;
int Runs_Catching = 0;
thread_local bool Run_Catching = false;  // the run of this thread is one of them

// The model files a second interrupt names: those of the one run catching, null when no run
// or several do (the handler then cannot tell whose model it would name).
std::atomic<const Model_Files_Type*> Watched_Files{nullptr};
static_assert(std::atomic<const Model_Files_Type*>::is_always_lock_free, "the signal handler reads the pointer");
std::atomic<int> Catching_Count{0};  // Runs_Catching, for the handler

/// A text built in a fixed buffer, as a signal handler may build one.
struct Handler_Text {
  char Buffer[2 * sizeof(Model_Files_Type::Control_File) + 512];
  std::size_t Size = 0;
  Handler_Text& operator<<(const char* s) {
    while (s && *s && Size + 1 < sizeof Buffer) Buffer[Size++] = *s++;
    return *this;
  }
};

/// The name of a stop signal, null for another one.
const char* Signal_Text(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGXCPU: return "SIGXCPU";
    default: return nullptr;
  }
}

/// The fate of the model as Model_Fate says it, into `t`.
void Add_Model_Fate(Handler_Text& t, const Model_Files_Type& files) {
  switch (Where_Model_Is(files)) {
    case Model_Place::Control_File: t << "the control file " << files.Control_File << " holds the refined model"; return;
    case Model_Place::New_File: t << "the control file is left as it was, the refined model is in " << files.New_File; return;
    case Model_Place::Neither: t << "the control file is left as it was"; return;
  }
}

void Write_Fully(const Handler_Text& t) {
  const char* p = t.Buffer;
  std::size_t n = t.Size;
  while (n > 0) {
    const ssize_t w = ::write(STDOUT_FILENO, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

/// A second interrupt: the run ends now, saying so and where its model is, with the status
/// of an interrupted run. Only what is safe in a signal handler is done here; files the run
/// was writing are left as the output rule leaves a run that stops (the earlier file kept,
/// its temporary removed by the next run that writes it).
[[noreturn]] void End_On_Second_Interrupt(int signal) {
  Handler_Text t;
  const char* name = Signal_Text(signal);
  t << "\n => Run interrupted again by " << (name ? name : "a signal") << ": the run ends at once, ";
  const Model_Files_Type* files = Catching_Count.load() == 1 ? Watched_Files.load() : nullptr;
  if (files)
    Add_Model_Fate(t, *files);
  else
    t << "its control file left as it was unless it had written the refined model";
  t << "\n => Program interrupted\n";
  Write_Fully(t);
  ::_exit(1);
}

extern "C" void On_Interrupt(int signal) {
  int none = 0;
  if (Caught_Signal.compare_exchange_strong(none, signal)) return;
  // Past the soft CPU-time limit the kernel sends SIGXCPU again at every further second,
  // until the hard limit ends the process: only the first asks the run to stop.
  if (signal == SIGXCPU) return;
  End_On_Second_Interrupt(signal);
}

File_Identity_Type Identity_Of(const char* path) {
  File_Identity_Type id;
  struct stat st {};
  if (path[0] == '\0' || ::stat(path, &st) != 0) return id;
  id.Exists = true;
  id.Device = st.st_dev;
  id.Inode = st.st_ino;
  id.Seconds = st.st_mtim.tv_sec;
  id.Nanoseconds = st.st_mtim.tv_nsec;
  return id;
}

bool Changed_Since(const char* path, const File_Identity_Type& before) {
  const File_Identity_Type now = Identity_Of(path);
  return now.Exists && (!before.Exists || now.Device != before.Device || now.Inode != before.Inode ||
                        now.Seconds != before.Seconds || now.Nanoseconds != before.Nanoseconds);
}

void Copy_Name(char (&to)[4096], const std::string& name) {
  const std::size_t n = std::min(name.size(), sizeof to - 1);
  std::copy_n(name.data(), n, to);
  to[n] = '\0';
}

// The screen routines of the program: those of the windowed front when it set them, else
// none (the console's). One table per process, as a program is built with one kind of
// screen; set before the first run and only read afterwards.
Screen_Routines_Type Screen;

bool Begins_With_Equal(std::string_view t) { return !t.empty() && (t[0] == '=' || (t.size() > 1 && t[1] == '=')); }

void Write_Line(int unit, const std::string& line) {
  // A message must not be lost because the message unit is not open for writing (a log
  // file that could not be opened or was closed): it goes to the screen instead.
  if (orvl::Write_Record(unit, line) != orvl::Iostat_OK && unit != orvl::Std_Output_Unit)
    (void)orvl::Write_Record(orvl::Std_Output_Unit, line);
}

/// A message line to MESSAGE_UNIT, or to the front's screen when it has one.
void Message_Out(const Messages_Type& messages, const std::string& line) {
  if (Screen.Write_Line) {
    Screen.Write_Line(messages, line);
    return;
  }
  Write_Line(messages.MESSAGE_UNIT, line);
}

/// The units of the run's listings, the .out and the .sum file.
constexpr int Listing_Units[] = {7, 8};

/// Writes `line` to a listing unit when it is open; the listings are optional here.
void Write_Listing(int unit, const std::string& line) {
  if (orvl::Unit_Is_Connected(unit)) (void)orvl::Write_Record(unit, line);
}

}  // namespace

std::string Message_Line(std::string_view text) {
  std::string_view t = text.substr(0, orvl::Len_Trim(text));
  if (t.empty()) return "  ";
  if (Begins_With_Equal(t)) return std::string(t);
  std::string line = " => ";
  line += t;
  return line;
}

void Set_Screen_Routines(const Screen_Routines_Type& routines) { Screen = routines; }

void WRITE_MESSAGE(const Messages_Type& messages, std::string_view text) {
  Message_Out(messages, Message_Line(text));
}

namespace {

/// " => Error writing file: <file> Unit:<unit> (<reason>)": a file the run could not write
/// out, and why (a full disk, a file too large).
std::string Write_Failure_Text(int unit, std::string_view file) {
  return " => Error writing file: " + orvl::Trim_Text(file) + " Unit:" + std::to_string(unit) + Unit_Failure_Reason_Text();
}

/// Closes every unit at the end of the program; a file whose last records did not reach it
/// is said on the screen, or on the error stream when the screen itself could not be written.
bool Closed_All_Units() {
  if (orvl::Close_All_Units() == orvl::Iostat_OK) return true;
  const std::string line = Message_Line(" => " + orvl::Fortran_Io_Message());
  if (orvl::Write_Record(orvl::Std_Output_Unit, line) != orvl::Iostat_OK || std::fflush(stdout) != 0)
    std::fprintf(stderr, "%s\n", line.c_str());
  return false;
}

}  // namespace

namespace {

/// What a stop does once its message is written: the result files the run had not finished
/// (not yet in place) dropped, so that the files of the last run stay as they were; every
/// other unit (the listings and the log, the record of the run) closed, the screen written out.
void Close_After_Stop(const Messages_Type& messages) {
  orvl::Abandon_Units_Not_In_Place({Listing_Units[0], Listing_Units[1], messages.MESSAGE_UNIT});
  (void)Closed_All_Units();
  std::fflush(stdout);
}

}  // namespace

void Fatal_Stop(const Messages_Type& messages, std::string_view text) {
  const std::string line = Message_Line(text);
  // Threads of a parallel region may stop at once: the region carries the error out and
  // writes the one of its lowest iteration (Rethrow_Loop_Error).
  if (omp_in_parallel()) throw Fatal_Error({line}, 1, false);
  Message_Out(messages, line);
  Close_After_Stop(messages);
  throw Fatal_Error({line}, 1);
}

void WRITE_MESSAGE_STOP(const Messages_Type& messages, std::string_view text, int stop) {
  if (Screen.Write_Message_Stop) {
    Screen.Write_Message_Stop(messages, text, stop);
    return;
  }
  if (stop != 0) Fatal_Stop(messages, text);
  WRITE_MESSAGE(messages, text);
}

void Write_Fatal_Error(const Messages_Type& messages, Fatal_Error& error) {
  if (error.Written) return;
  for (const std::string& line : error.Lines) Message_Out(messages, line);
  Close_After_Stop(messages);
  error.Written = true;
}

void Rethrow_Loop_Error(const Messages_Type& messages, const orvl::Parallel_Loop_Errors& errors) {
  try {
    errors.Rethrow();
  } catch (Fatal_Error& e) {
    Write_Fatal_Error(messages, e);
    throw;
  }
}

int END_PROGRAM(const Messages_Type& messages, std::string_view text) {
  WRITE_MESSAGE(messages, text);
  // A run whose files were not all written out has failed, whatever it did before.
  const bool written = Closed_All_Units();
  std::fflush(stdout);
  return written ? 0 : 1;
}

void Close_Output_Unit(const Messages_Type& messages, int unit) {
  const std::string file = orvl::Unit_File_Name(unit);
  if (orvl::Close_Unit(unit) != orvl::Iostat_OK) Fatal_Stop(messages, Write_Failure_Text(unit, file));
}

void Flush_Output_Unit(const Messages_Type& messages, int unit) {
  if (!orvl::Unit_Is_Connected(unit)) return;
  if (orvl::Flush_Unit(unit) != orvl::Iostat_OK)
    Fatal_Stop(messages, Write_Failure_Text(unit, orvl::Unit_File_Name(unit)));
}

std::string Message_Num_Line(std::string_view text, std::int32_t i, float x, std::int32_t kind,
                             std::string_view tail, bool has_tail) {
  const std::string_view t = text.substr(0, orvl::Len_Trim(text));
  std::string line = Begins_With_Equal(t) ? "   " : " =>";
  line += t;
  switch (kind) {
    case 1: line += orvl::Fortran_Write("(i8)", i); break;
    case 2: line += orvl::Fortran_Write("(g12.4)", x); break;
    case 3: line += orvl::Fortran_Write("(i8,a,g12.4)", i, " and ", x); break;
    default: break;
  }
  if (has_tail && kind >= 1 && kind <= 3) {
    line += ' ';
    line += tail.substr(0, orvl::Len_Trim(tail));
  }
  return orvl::Trim_Text(line);
}

void WRITE_MESSAGE_NUM(const Messages_Type& messages, std::string_view text, std::int32_t i, float x,
                       std::int32_t kind) {
  Message_Out(messages, Message_Num_Line(text, i, x, kind));
}

void WRITE_MESSAGE_NUM(const Messages_Type& messages, std::string_view text, std::int32_t i, float x,
                       std::int32_t kind, std::string_view tail) {
  Message_Out(messages, Message_Num_Line(text, i, x, kind, tail, true));
}

namespace {

/// A line of the front's screen, or of the console (bounded, see Read_Record).
void Read_Screen_Line(Messages_Type& messages, std::string& text) {
  if (Screen.Read_Line) {
    Screen.Read_Line(messages, text);
    messages.Prompt_Open = false;
    return;
  }
  text.clear();
  const int ios = orvl::Read_Record(orvl::Std_Input_Unit, text);
  // A read of the console that failed is no answer: the answers after it answer other
  // questions. Before a run is complete it stops the program; after (the closing question),
  // it ends the answers as the end of the input does, saying why, and the program ends with
  // the status of the run whose results are all written.
  if (ios == orvl::Iostat_System && !orvl::Run_Is_Complete()) Fatal_Stop(messages, " => " + orvl::Fortran_Io_Message());
  if (ios == orvl::Iostat_System) {
    if (messages.Prompt_Open) (void)orvl::Write_Record(orvl::Std_Output_Unit, "");
    messages.Prompt_Open = false;
    WRITE_MESSAGE(messages, " => " + orvl::Fortran_Io_Message() +
                                ": no more answers are read; the run was complete, its results are all written");
  }
  if (ios != orvl::Iostat_OK) {
    text.clear();
    // No answer will end the prompt's line: end it here, so that what follows starts a line.
    if (messages.Prompt_Open) (void)orvl::Write_Record(orvl::Std_Output_Unit, "");
  }
  messages.Prompt_Open = false;
}

}  // namespace

void READ_LINE(Messages_Type& messages, std::string& text) {
  const bool prompt = messages.Prompt_Open;
  Read_Screen_Line(messages, text);
  // An answer without its end in reach (an input of no line ends, /dev/zero) is refused, on
  // a line of its own.
  if (text.size() > orvl::Max_Console_Line) {
    if (prompt) (void)orvl::Write_Record(orvl::Std_Output_Unit, "");
    throw Fatal_Error({Message_Line(orvl::Answer_Too_Long_Text())}, 1, false);
  }
}

void WAIT_FOR_ENTER(Messages_Type& messages) {
  std::string line;
  Read_Screen_Line(messages, line);
}

void WRITE_PROMPT(Messages_Type& messages, std::string_view text) {
  if (Screen.Write_Line) {
    // No console to wait at: the prompt is a line of the front's screen.
    Screen.Write_Line(messages, std::string(text));
    return;
  }
  (void)orvl::Write_Partial(orvl::Std_Output_Unit, text);
  orvl::Flush_Unit(orvl::Std_Output_Unit);
  messages.Prompt_Open = true;
}

std::string Cpu_Time_Seconds_Line(float seconds) {
  return orvl::Fortran_Write("(a,f10.3,a)", "              CPU Time:", seconds, " seconds");
}

std::string Cpu_Time_Minutes_Line(float seconds) {
  return orvl::Fortran_Write("(a,f10.3,a)", std::string(23, ' '), seconds / 60.0f, " minutes");
}

void WRITE_CPU_TIME(Messages_Type& messages, std::int32_t code) {
  if (code == 1) {
    messages.Start_Mark = Clock::now();
    return;
  }
  if (code != 2) return;
  const float t = std::chrono::duration<float>(Clock::now() - messages.Start_Mark).count();
  const std::string sec = Cpu_Time_Seconds_Line(t), min = Cpu_Time_Minutes_Line(t);
  WRITE_MESSAGE(messages, " ");
  WRITE_MESSAGE(messages, " ");
  WRITE_MESSAGE(messages, sec);
  for (int unit : Listing_Units) {
    Write_Listing(unit, "");
    Write_Listing(unit, " ");
    Write_Listing(unit, sec);
  }
  WRITE_MESSAGE(messages, min);
  for (int unit : Listing_Units) Write_Listing(unit, min);
  messages.Start_Mark = Clock::now();
}

std::string Date_Time_Stamp_Of(std::string_view date, std::string_view time) {
  const std::string d = orvl::Pad_Text(date, 10), t = orvl::Pad_Text(time, 10);
  return orvl::Pad_Text("    Date: " + d.substr(6, 2) + "/" + d.substr(4, 2) + "/" + d.substr(0, 4) + "  Time: " +
                            t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 6),
                        70);
}

void DATE_TIME_TEXT(Messages_Type& messages, std::string& date, std::string& time) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t tt = std::chrono::system_clock::to_time_t(now);
  std::tm lt{};
  localtime_r(&tt, &lt);
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  date = orvl::Fortran_Write("(i4.4,2i2.2)", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) + "  ";
  time = orvl::Fortran_Write("(3i2.2,a,i3.3)", lt.tm_hour, lt.tm_min, lt.tm_sec, ".", ms);
  messages.DATE_TIME_STAMP = Date_Time_Stamp_Of(date, time);
}

void SET_RANDOM_SEED(std::span<const std::int32_t> seed) {
  std::array<std::int32_t, orvl::Random_Seed_Size> s{};
  if (seed.empty() || seed[0] == 0) {
    const auto ticks = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                       static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
    s[0] = static_cast<std::int32_t>(ticks & 0x7fffffff) | 1;
    s[1] = static_cast<std::int32_t>((ticks >> 31) & 0x7fffffff);
  } else {
    for (std::size_t i = 0; i < s.size() && i < seed.size(); ++i) s[i] = seed[i];
  }
  orvl::Put_Random_Seed(s);
}

void Record_Model_Files(Model_Files_Type& files, const std::string& control_file, const std::string& new_file) {
  Copy_Name(files.Control_File, control_file);
  Copy_Name(files.New_File, new_file);
  files.Control_Before = Identity_Of(files.Control_File);
  files.New_Before = Identity_Of(files.New_File);
}

Model_Place Where_Model_Is(const Model_Files_Type& files) {
  if (files.Control_File[0] != '\0' && Changed_Since(files.Control_File, files.Control_Before)) return Model_Place::Control_File;
  if (Changed_Since(files.New_File, files.New_Before)) return Model_Place::New_File;
  return Model_Place::Neither;
}

std::string Model_Fate(const Model_Files_Type& files) {
  Handler_Text t;
  Add_Model_Fate(t, files);
  return std::string(t.Buffer, t.Size);
}

void Watch_Model_Files(const Model_Files_Type& files) {
  if (Run_Catching) Watched_Files = &files;
}

void CATCH_INTERRUPTS() {
  const std::lock_guard<std::mutex> lock(Interrupts_Lock);
  // A signal caught for a run of another thread still stands.
  if (Runs_Catching == (Run_Catching ? 1 : 0)) Caught_Signal = 0;
  if (Run_Catching) return;
  Run_Catching = true;
  Catching_Count = Runs_Catching + 1;
  if (Runs_Catching++ > 0) return;
  // A run after one that was complete (another at the console's prompt, another in a
  // window): the signals are this run's again, and after it what it leaves them.
  if (orvl::Run_Is_Complete()) orvl::Clear_Run_Complete();
  struct sigaction action {};
  action.sa_handler = On_Interrupt;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes of the screen and the files go on.
  action.sa_flags = SA_RESTART;
  for (std::size_t s = 0; s < Stop_Signals.size(); ++s) ::sigaction(Stop_Signals[s], &action, &Previous_Actions[s]);
}

void RELEASE_INTERRUPTS(After_Run_Signals after) {
  const std::lock_guard<std::mutex> lock(Interrupts_Lock);
  if (!Run_Catching) return;
  Run_Catching = false;
  Watched_Files = nullptr;
  Catching_Count = Runs_Catching - 1;
  if (--Runs_Catching > 0) return;
  // The signals pass from this run's handler to what they do after a complete run in one
  // step: one that comes meanwhile is either caught here, and taken below, or met there.
  switch (after) {
    case After_Run_Signals::Default: break;
    case After_Run_Signals::Console: orvl::Mark_Run_Complete(); break;
    case After_Run_Signals::Window: orvl::Mark_Run_Complete(0); break;
  }
  // Only what still has this run's handler gets its earlier action back.
  for (std::size_t s = 0; s < Stop_Signals.size(); ++s) {
    struct sigaction now {};
    if (::sigaction(Stop_Signals[s], nullptr, &now) == 0 && now.sa_handler == On_Interrupt)
      ::sigaction(Stop_Signals[s], &Previous_Actions[s], nullptr);
  }
  if (after != After_Run_Signals::Default) orvl::Take_Interrupt_After_Run(Caught_Signal.exchange(0));
}

int Interrupt_Signal() { return Caught_Signal; }

std::string Signal_Name(int signal) {
  const char* name = Signal_Text(signal);
  return name ? std::string(name) : "signal " + std::to_string(signal);
}

void ERROR_REPORT(std::string_view text) {
  if (Screen.Error_Report) {
    Screen.Error_Report(text);
    return;
  }
  orvl::Error_Message_Stop(text);
}

void CYCLE_HOOK(std::int32_t n) {
  if (Screen.Cycle_Hook) Screen.Cycle_Hook(n);
}

void CHECK_STOP_REQUEST(std::int32_t& cycle) {
  if (Screen.Check_Stop_Request) Screen.Check_Stop_Request(cycle);
}

}  // namespace ks
