// console_io.hpp
// Console messages of the console programs: information lines, plain lines,
// a pause that waits for the user, and the error report that can stop the
// program. Everything is written through the numbered file units (6 is the
// standard output); the waits read one line of the standard input and return
// at once at its end, so that scripted runs never hang.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvl {

/// Exit status of a program ended by a fatal error report.
inline constexpr int Fatal_Error_Exit_Status = 1;

/// Writes " => " and `text` (trailing blanks kept) as one line on `unit`.
void Info_Message(std::string_view text, int32_t unit = 6);

/// Writes `text` on the standard output: a blank text as two blanks, a text whose
/// first or second character is "=" trimmed and unchanged, any other as " =>" + trimmed text.
void Write_Console_Line(std::string_view text);

/// Writes a line of one blank on the standard output and waits for a line of input.
void Wait_Message();
/// As above, with `text` left open on the line as a prompt.
void Wait_Message(std::string_view text);

/// Writes `text` without its trailing blanks as one line on the standard output.
void Print_Message(std::string_view text);

/// Error report on `unit` (standard output when absent): the routine line when a
/// routine name is given, then the message line. With `fatal`, after the request to
/// press <enter>, every unit is closed and Fatal_Library_Error (error_state.hpp) is
/// thrown with the message and Fatal_Error_Exit_Status: the program stops at its top.
void Error_Message_Stop(std::string_view message, std::optional<int32_t> unit = std::nullopt,
                        std::optional<std::string_view> routine = std::nullopt, bool fatal = false);

}  // namespace orvl
