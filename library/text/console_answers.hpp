// console_answers.hpp
// The answers the console programs read at their prompts, and their waits for Enter: lines
// of the standard input bounded as the lines of a file are (Max_Console_Line), so that an
// input without line ends (/dev/zero, a stuck pipe) is refused saying so instead of taking
// the memory of the process.
#pragma once
#include <iosfwd>
#include <string>

namespace orvl {

/// "Error reading the answer on the standard input: " + Line_Past_Length_Problem: what a
/// program says of an answer longer than Max_Console_Line.
std::string Answer_Too_Long_Text();

/// Reads the answer of a prompt from `in` (the console) as Get_Text_Line does: false at the
/// end of the input. An answer longer than Max_Console_Line stops the program: Program_Stop
/// of status 1, " => " and Answer_Too_Long_Text on a line of its own, without the closing
/// prompt.
bool Get_Answer_Line(std::istream& in, std::string& line);

/// The same of a record of the standard input's unit (file_units.hpp): Read_Record's status.
int Read_Answer_Record(std::string& line);

/// A wait for Enter on `in`: one line read and dropped, at most Max_Console_Line characters
/// of it, so that the wait ends at the end of the input and at an endless line alike.
void Wait_For_Enter(std::istream& in);

}  // namespace orvl
