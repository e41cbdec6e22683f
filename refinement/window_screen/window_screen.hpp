// window_screen.hpp
// The refinement's screen routines for the windowed program: the same names and
// arguments as the console routines of refinement/messages, with message lines appended to
// the text pane of the main window (or written to the sequential log), stops shown in a
// box, no line ever read from a console, and the run files opened as the console opens
// them. Only the windowed build links this; the console program keeps its own routines.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks::window {

/// Unit number of MESSAGE_UNIT that means the text pane of the main window.
inline constexpr int Text_Pane_Unit = 6;

/// The text pane that message lines go to (the first pane of the main window), set by the
/// windowed front once it has made the pane; -1 before.
void Set_Text_Pane(int32_t pane);
int32_t Text_Pane();

/// A message line already laid out: MESSAGE_UNIT 6 appends it to the text pane (a blank
/// line as an empty line), any other unit gets it as a record.
void Write_Screen_Line(const Messages_Type& messages, const std::string& line);

/// Leaves `text` blank: the windowed program never reads a line from a console.
void READ_LINE(Messages_Type& messages, std::string& text);

/// One message line. MESSAGE_UNIT 6: appended to the text pane with a line end (a blank
/// text gives an empty line); any other unit: written as the console writes it.
void WRITE_MESSAGE(const Messages_Type& messages, std::string_view text);

/// One message line with a number, laid out as the console lays it out (Message_Num_Line),
/// to the text pane or MESSAGE_UNIT as WRITE_MESSAGE.
void WRITE_MESSAGE_NUM(const Messages_Type& messages, std::string_view text, std::int32_t i, float x,
                       std::int32_t kind);
void WRITE_MESSAGE_NUM(const Messages_Type& messages, std::string_view text, std::int32_t i, float x,
                       std::int32_t kind, std::string_view tail);

/// The run clock: code 1 sets the start mark, code 2 reports the time elapsed since it (on
/// the steady clock of the console build, so it never runs backwards) to the messages and
/// the listings (units 7 and 8, when open), then sets a new mark.
void WRITE_CPU_TIME(Messages_Type& messages, std::int32_t code);

/// Shows the trimmed text in the box "Stop/Warning Box" (stop sign, OK). With `stop` not 0
/// every unit is then closed and the program ends: Fatal_Error with status 1 (already
/// written: the text goes to neither the pane nor the log). In an unattended run (a
/// headless script without an answer, or no kit) the box is logged and does not wait.
void WRITE_MESSAGE_STOP(const Messages_Type& messages, std::string_view text, int stop);

/// The start of a run: its end shows the lines of this run alone (Show_Run_Failure).
void Begin_Run_Screen();

/// The end of a run that failed without a stop box of its own (a stop that wrote its message
/// only, as a read that failed or a file that could not be written): the box "Stop/Warning
/// Box" (stop sign, OK) with the last three message lines of the run, which say why and what
/// the run was doing, for the pane they were written to closes with the program. Logged
/// without waiting in an unattended run.
void Show_Run_Failure();

/// The error box of the windowed front: the trimmed text, "Error Message" or the caller's
/// title (cut or padded to 80 characters), exclamation mark, OK. The program goes on.
void SHOW_ERROR_BOX(std::string_view text, std::optional<std::string_view> title = std::nullopt);

/// The error report of a calculation that goes on (the magnetic form factors and flipping
/// ratios): the box "Error Message" (exclamation mark, OK; logged without waiting in an
/// unattended run) and the framed error lines of the message module in the text pane.
void ERROR_REPORT(const Messages_Type& messages, std::string_view text);

/// The random seed is that of the console build: seed[0] 0 keeps the default seeding,
/// any other array gives the same sequence for the same leading values.
using ks::SET_RANDOM_SEED;

/// Opens the run file of option code `code` as the console opener does. A job code that
/// begins with "starting" may name a control file (Control, Control_From_New) that does not
/// exist yet: it is then created; an existing one is opened as it is and never emptied.
void OPEN_FILE_BY_CODE(Model_Type& model, Read_State_Type& read_state, Main_State_Type& main_state, Run_File_Code code,
                       std::int32_t n, std::int32_t k, bool alternative = false);

}  // namespace ks::window
