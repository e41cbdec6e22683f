// window_screen.cpp
// The windowed program's message lines, run clock, stop box, error box and run-file
// opener.
#include "refinement/window_screen/window_screen.hpp"

#include <chrono>
#include <deque>
#include <fstream>

#include "kit/messages.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/rewritten_file.hpp"
#include "refinement/run_files/run_files.hpp"
#include "kit/program_messages.hpp"

namespace ks::window {
namespace {

// The text pane of the main window. One per windowed process, like the kit's own state:
// the screen routines keep the console's arguments, so the pane cannot be handed to them.
int32_t Pane = -1;

constexpr std::size_t Title_Width = 80;

/// The last message lines that were not blank, which a stop that ends the run shows as its
/// reason: the pane they were written to closes with the program.
constexpr std::size_t Reason_Lines = 5;
/// The text of a stop that ends the run for a reason given before it.
constexpr std::string_view Interrupted = "Program interrupted";
std::deque<std::string> Recent_Lines;
/// A stop box has been shown since the run began: the run's end shows no other.
bool Stop_Shown = false;

/// Keeps `line` as a box shows a console message: without its indentation and "=>" mark.
void Note_Line(const std::string& line) {
  const std::string shown = orvl::Strip_Text(kit::Console_Message_Text(line));
  if (shown.empty()) return;
  Recent_Lines.push_back(shown);
  if (Recent_Lines.size() > Reason_Lines) Recent_Lines.pop_front();
}

/// Appends `line` and a line end to the text pane. The kit tells the backend of the
/// change at once, so the pane is redrawn while a run keeps the message loop waiting.
void Append_To_Pane(const std::string& line) {
  if (Pane < 0 || !kit::Kit_Started() || !kit::Is_Text_Window(Pane)) {
    // No pane to write to (a run before the window is up): the line goes to the screen.
    (void)orvl::Write_Record(orvl::Std_Output_Unit, line);
    return;
  }
  kit::Insert_Text(Pane, kit::Text_Length(Pane), line + "\n");
  // A run keeps the program's loop waiting: the backend shows the line and serves the
  // user meanwhile (what the user asks waits for the run's checkpoints or the loop).
  kit::Serve_Input();
}

/// A message line for the pane or the unit of MESSAGE_UNIT.
void Write_Line(const Messages_Type& messages, const std::string& line) {
  Note_Line(line);
  if (messages.MESSAGE_UNIT == Text_Pane_Unit) {
    Append_To_Pane(line);
    return;
  }
  if (orvl::Write_Record(messages.MESSAGE_UNIT, line) != orvl::Iostat_OK) Append_To_Pane(line);
}

void Write_Listing(int unit, const std::string& line) {
  if (orvl::Unit_Is_Connected(unit)) (void)orvl::Write_Record(unit, line);
}

bool Starting_Code(const Model_Type& model) {
  return orvl::Trim_Text(model.JOB_CODE).rfind("starting", 0) == 0;
}

}  // namespace

void Set_Text_Pane(int32_t pane) {
  Pane = pane;
  Recent_Lines.clear();
}
int32_t Text_Pane() { return Pane; }

void Write_Screen_Line(const Messages_Type& messages, const std::string& line) {
  // On the pane a blank message is an empty line, not the two blanks of a file record.
  if (messages.MESSAGE_UNIT == Text_Pane_Unit && orvl::Len_Trim(line) == 0) {
    Append_To_Pane("");
    return;
  }
  Write_Line(messages, line);
}

void READ_LINE(Messages_Type&, std::string& text) { text.clear(); }

void WRITE_MESSAGE(const Messages_Type& messages, std::string_view text) {
  Write_Screen_Line(messages, Message_Line(text));
}

void WRITE_MESSAGE_NUM(const Messages_Type& messages, std::string_view text, std::int32_t i, float x,
                       std::int32_t kind) {
  Write_Line(messages, Message_Num_Line(text, i, x, kind));
}

void WRITE_MESSAGE_NUM(const Messages_Type& messages, std::string_view text, std::int32_t i, float x,
                       std::int32_t kind, std::string_view tail) {
  Write_Line(messages, Message_Num_Line(text, i, x, kind, tail, true));
}

void WRITE_CPU_TIME(Messages_Type& messages, std::int32_t code) {
  using Clock = std::chrono::steady_clock;
  if (code == 1) {
    messages.Start_Mark = Clock::now();
    return;
  }
  if (code != 2) return;
  const float t = std::chrono::duration<float>(Clock::now() - messages.Start_Mark).count();
  const std::string sec = Cpu_Time_Seconds_Line(t), min = Cpu_Time_Minutes_Line(t);
  window::WRITE_MESSAGE(messages, " ");
  window::WRITE_MESSAGE(messages, " ");
  window::WRITE_MESSAGE(messages, sec);
  for (int unit : {7, 8}) {
    Write_Listing(unit, "");
    Write_Listing(unit, " ");
    Write_Listing(unit, sec);
  }
  window::WRITE_MESSAGE(messages, min);
  for (int unit : {7, 8}) Write_Listing(unit, min);
  messages.Start_Mark = Clock::now();
}

void WRITE_MESSAGE_STOP(const Messages_Type&, std::string_view text, int stop) {
  std::string shown = orvl::Trim_Text(text);
  if (stop != 0 && orvl::Strip_Text(shown) == Interrupted && !Recent_Lines.empty()) {
    // The program ends at OK with its window, and the stop's own text says not why: the box
    // adds the lines the run ended on (a reader's message names the file and its line).
    std::string reason;
    for (const std::string& line : Recent_Lines) reason += line + "\n";
    shown = reason + orvl::Strip_Text(kit::Console_Message_Text(shown));
  }
  Recent_Lines.clear();
  if (stop != 0) Stop_Shown = true;
  kit::Show_Message_Box({kit::Box_Buttons::Ok, kit::Box_Icon::Stop, shown, "Stop/Warning Box", 1}, true);
  if (stop == 0) return;
  (void)orvl::Close_All_Units();
  throw Fatal_Error({Message_Line(text)}, 1);
}

void Begin_Run_Screen() {
  Stop_Shown = false;
  Recent_Lines.clear();
}

void Show_Run_Failure() {
  if (Stop_Shown || Recent_Lines.empty()) return;
  // The stop's own message and what the run was doing: its last lines.
  constexpr std::size_t Failure_Lines = 3;
  std::string reason;
  const std::size_t first = Recent_Lines.size() > Failure_Lines ? Recent_Lines.size() - Failure_Lines : 0;
  for (std::size_t i = first; i < Recent_Lines.size(); ++i) reason += (reason.empty() ? "" : "\n") + Recent_Lines[i];
  Recent_Lines.clear();
  Stop_Shown = true;
  kit::Show_Message_Box({kit::Box_Buttons::Ok, kit::Box_Icon::Stop, reason, "Stop/Warning Box", 1}, true);
}

void SHOW_ERROR_BOX(std::string_view text, std::optional<std::string_view> title) {
  const std::string t = title ? orvl::Pad_Text(*title, Title_Width) : std::string("Error Message");
  kit::Show_Message_Box({kit::Box_Buttons::Ok, kit::Box_Icon::Exclamation, orvl::Trim_Text(text), orvl::Trim_Text(t), 1});
}

void ERROR_REPORT(const Messages_Type& messages, std::string_view text) {
  kit::Show_Message_Box({kit::Box_Buttons::Ok, kit::Box_Icon::Exclamation, orvl::Trim_Text(text), "Error Message", 1}, true);
  for (const std::string& line : {std::string("****"), "**** ERROR: " + orvl::Trim_Text(text), std::string("****")})
    Write_Screen_Line(messages, " " + line);
}

void OPEN_FILE_BY_CODE(Model_Type& model, Read_State_Type& read_state, Main_State_Type& main_state, Run_File_Code code,
                       std::int32_t n, std::int32_t k, bool alternative) {
  const bool control = code == Run_File_Code::Control;
  if ((control || code == Run_File_Code::Control_From_New) && Starting_Code(model)) {
    // A fresh control file for a starting code: made only when it is missing, so that the
    // file a user wrote is read as it is and never emptied before the run reads it.
    const std::string name = orvl::Trim_Text(model.JOB_CODE) + (control ? ".pcr" : ".new");
    if (!Existing_File_Name(name)) orvl::Rewritten_File(name, true).Close();
  }
  ks::OPEN_FILE_BY_CODE(model, read_state, main_state, code, n, k, alternative);
}

}  // namespace ks::window
