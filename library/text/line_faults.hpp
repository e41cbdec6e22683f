// line_faults.hpp
// Lines of a text file that no reader of the suite takes: a line that holds a NUL byte,
// which no text holds, a number written with a decimal comma, which a reader of numbers
// apart by blanks or commas would take as two numbers, and a line longer than its reader
// keeps. Such a line is refused at its line, never cut or split; every reader asks here.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvl {

/// True when `word` is a number written with a decimal comma: digits, one comma and digits,
/// with a sign, an exponent or a standard deviation in brackets ("5,417", "-0,25e-3",
/// "3,524(2)"). A list of numbers apart by commas ("1,0,0", "0.5,0.5") is none.
bool Decimal_Comma_Word(std::string_view word);

/// What keeps `line` from being read, or "" when nothing does: "it holds a NUL byte at
/// column 12, which no text holds"; when `length` is not 0, "it holds 1048600 characters,
/// more than the 132 a line of this file may hold" (trailing blanks aside); when `numbers`,
/// "the number 5,417 at column 6 is written with a decimal comma: numbers take a decimal
/// point". Text from a '!' or a '#' on is a comment, which a reader may cut and which may say
/// anything: it is looked at for NUL bytes only. A line of the user's own words (a title, a
/// name) is looked at without `numbers`.
std::string Text_Line_Problem(std::string_view line, std::size_t length = 0, bool numbers = true);

/// The problem of a line read no further than one character past `length` (its end was not
/// in reach): "it holds more than the 1048576 characters a line of this file may hold".
std::string Line_Past_Length_Problem(std::size_t length);

/// What keeps a file whose lines are `lines` from being read as text, or "": "Line 3 of
/// <name> cannot be read: it holds a NUL byte at column 1, which no text holds", at its first
/// line that holds one (a binary file, or one a failed copy filled with zeros). `name` is the
/// file as the user finds it (Shown_File_Name). Every window asks here before its reader
/// takes the lines of a file it opens, so that such a file is refused alike everywhere.
std::string Nul_Byte_Refusal(const std::vector<std::string>& lines, std::string_view name);
/// The same of the text of a file read whole (its lines as the readers cut them).
std::string Nul_Byte_Text_Refusal(std::string_view text, std::string_view name);
/// The same of the file `path`, read whole. A regular file that is there but cannot be opened
/// or read whole is refused with the reason ("Cannot open file "<path>": Permission denied",
/// "Read error on file "<path>": Input/output error"); "" where no regular file is (its
/// reader says why).
std::string Nul_Byte_File_Refusal(const std::string& path, std::string_view name);

}  // namespace orvl
