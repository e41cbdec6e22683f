// kit/program_messages.hpp
// Messages of the windowed programs: modal boxes for information, questions, warnings,
// stops and errors, and lines scrolled into an "Info Window". Given a file unit, a box's
// message is also written into that file in a framed layout, so that a listing keeps what
// the user was shown. Every windowed program takes its boxes from here.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kit/processes.hpp"
#include "kit/selectors.hpp"
#include "library/text/program_stop.hpp"

namespace kit {

/// The end of a windowed program asked for by a message (an error with its stop flag):
/// every unit has been closed and the box has shown the message; the program's main
/// (orvl::Program_Main) returns `Status` (never 0) without saying more.
struct Window_Stop : orvl::Program_Stop {
  Window_Stop(const std::string& message, int status)
      : orvl::Program_Stop(message, status != 0 ? status : 1, false) {
    Written = true;
  }
};

/// Title "Information Message", information icon, OK. With a unit: "  ", "  " and the
/// trimmed text, "  ".
void Info_Message(std::string_view text, std::optional<int32_t> unit = std::nullopt);

/// The caller's title (blank when absent), question-mark icon, Yes and No with Yes
/// preselected. The answer is read with kit::Dialog_Result() (1 is Yes).
void Question_Message(std::string_view text, std::optional<std::string_view> title = std::nullopt);

/// Appends the trimmed text as a line of the "Info Window", opened at the first call with
/// half the screen's height: kind 1 an editable pane, any other kind a read-only one. Later
/// calls only append; their kind is not looked at.
void Write_Scroll_Text(std::string_view text, int32_t kind = 0);

/// Closes the "Info Window" when it is open; the next Write_Scroll_Text opens a new one.
void Close_Scroll_Window();

/// Title "Warning Message", exclamation-mark icon, OK. With a unit: " ****",
/// " **** WARNING: " and the trimmed text, " ****".
void Warning_Message(std::string_view text, std::optional<int32_t> unit = std::nullopt);

/// The caller's title (blank when absent), stop-sign icon, Yes and No with Yes
/// preselected. The answer is read with kit::Dialog_Result() (1 is Yes).
void Stop_Message(std::string_view text, std::optional<std::string_view> title = std::nullopt);

/// Title "Error Message", exclamation-mark icon, OK. With a unit: " ****",
/// " **** ERROR: " and the trimmed text, " ****", "  ", then " **** Subroutine: " and the
/// routine when named. With `stop` true (with or without a unit): an empty record and
/// " **** The Program Will Stop Here." on the unit, every unit closed, then Window_Stop.
void Error_Message(std::string_view text, std::optional<int32_t> unit = std::nullopt,
                   std::optional<std::string_view> routine = std::nullopt, bool stop = false);

/// Titles of the last question and stop boxes, 80 characters (blank when none was given).
const std::string& Question_Title();
const std::string& Stop_Title();
/// The Info Window, -1 before the first Write_Scroll_Text (or after the kit was restarted).
int32_t Info_Window();

/// Shows a box. Without a kit to show it (a program started without a display) the box is
/// written as a line "box ICON|TITLE|TEXT" on the error stream and its preselected button
/// is the answer. With `unattended_ok`, a headless script that gives no answer is treated
/// the same way, so that a stop in an unattended run does not wait.
kit::Box_Answer Show_Message_Box(const kit::Box_Request& request, bool unattended_ok = false);

/// A console program's message as a box shows it: each line without its indentation and
/// its " => " mark, blank lines dropped.
std::string Console_Message_Text(std::string_view screen);

/// How many of the last lines of a child program's output give the reason it ended on.
inline constexpr std::size_t Child_Reason_Lines = 5;

/// Why the child program of `run` ended badly, in its own words: the last lines of its kept
/// output that are not blank (at most Child_Reason_Lines), as a box shows them
/// (Console_Message_Text); "" when it wrote nothing or its output was not kept. Every front's
/// box after a failed run adds it to what the front says of the run.
std::string Child_Reason(const Run_Result& run);

/// Closes every unit (after writing out what they hold) and throws Window_Stop with
/// status 1 and `message`.
[[noreturn]] void Stop_Window_Program(const std::string& message);

}  // namespace kit
