// console_io.hpp
// The console of the console programs: information lines, plain lines, a pause that waits
// for the user, the error report that can stop the program, the closing prompt, and the
// answers read at their prompts. Messages are written through the numbered file units (6 is
// the standard output); every wait and every answer reads one line of the standard input and
// returns at once at its end, so that scripted runs never hang, and no further than
// Max_Console_Line characters of it, so that an input without line ends (/dev/zero, a stuck
// pipe) is refused saying so instead of taking the memory of the process.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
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

inline constexpr const char* Finish_Prompt_Text = " => Press <Enter> to finish ...";

/// The closing prompt of the console programs that wait for the user before they close:
/// an empty line and Finish_Prompt_Text on the standard output, then one line of the
/// standard input read and dropped. The caller then ends the program.
void FINISH_PROMPT();

/// Error report on `unit` (standard output when absent): the routine line when a
/// routine name is given, then the message line. With `fatal`, after the request to
/// press <enter>, every unit is closed and Fatal_Library_Error (error_state.hpp) is
/// thrown with the message and Fatal_Error_Exit_Status: the program stops at its top.
void Error_Message_Stop(std::string_view message, std::optional<int32_t> unit = std::nullopt,
                        std::optional<std::string_view> routine = std::nullopt, bool fatal = false);

/// "Error reading the answer on the standard input: " + Line_Past_Length_Problem: what a
/// program says of an answer longer than Max_Console_Line.
std::string Answer_Too_Long_Text();

/// Reads the answer of a prompt from `in` (the console) as Get_Text_Line does: false at the
/// end of the input. An answer longer than Max_Console_Line stops the program: Program_Stop
/// of status 1, " => " and Answer_Too_Long_Text on a line of its own, without the closing
/// prompt; so does a read of the input that fails, with " => Read error on the standard
/// input: " and the reason ("Input/output error"): it is no end of the input.
bool Get_Answer_Line(std::istream& in, std::string& line);

/// The same of a record of the standard input's unit (file_units.hpp): Read_Record's status
/// (a read that fails stops the program as above).
int Read_Answer_Record(std::string& line);

/// A wait for Enter on `in`: one line read and dropped, at most Max_Console_Line characters
/// of it, so that the wait ends at the end of the input and at an endless line alike.
void Wait_For_Enter(std::istream& in);

}  // namespace orvl
