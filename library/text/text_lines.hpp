// text_lines.hpp
// The lines of a text file whatever ends them: a LF, a CR LF, or a CR alone (as older
// Macintosh editors write them). The end is not part of the line. Every reader of the
// suite's text files takes its lines through these, the records of a unit included.
#pragma once
#include <cstdio>
#include <iosfwd>
#include <string>
#include <string_view>

namespace orvl {

/// The most characters a line of the standard input may hold (an answer at a prompt, or a
/// line of a script read there), 1 MiB: a longer one is read no further than that, so that
/// an input without line ends (/dev/zero) cannot take the memory of the process.
inline constexpr std::size_t Max_Console_Line = std::size_t{1} << 20;

/// The first line of `rest`, which then begins after that line's end; `rest` should not
/// be empty (a text that ends with a line end has no empty line after it).
std::string_view Cut_Text_Line(std::string_view& rest);

/// Reads the next line of `in` into `line`, without its end, as std::getline does (false,
/// with the stream failed, at its end with nothing read) but ending it at a CR alone too;
/// a byte-order mark at the start of the stream is not part of its first line. With a
/// `limit` (not 0), a line longer than that is read no further than one character past it
/// (`line` then holds limit + 1 characters, and the rest of the line is left unread). A read
/// of the stream's buffer that fails gives false with the stream bad and `line` empty (what
/// was taken of the line is no line), errno the reason where the buffer gave one.
bool Get_Text_Line(std::istream& in, std::string& line, std::size_t limit = 0);

/// The same of a C stream: false at its end with nothing read, or on a read error (which
/// the stream's error flag tells, errno the reason): a line cut by a failed read is no line,
/// and `line` is then empty. `consumed` is the count of bytes taken, the end included.
bool Get_Text_Line(std::FILE* fp, std::string& line, long& consumed, std::size_t limit = 0);

}  // namespace orvl
