// text_lines.cpp
// Lines ended by LF, CR LF or CR alone.
#include "library/text/text_lines.hpp"

#include "library/text/byte_order_mark.hpp"

#include <istream>
#include <streambuf>

namespace orvl {

std::string_view Cut_Text_Line(std::string_view& rest) {
  const std::size_t end = rest.find_first_of("\r\n");
  const std::string_view line = rest.substr(0, end);
  if (end == std::string_view::npos) {
    rest = {};
  } else {
    const bool pair = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
    rest.remove_prefix(end + (pair ? 2 : 1));
  }
  return line;
}

namespace {

/// The line of `in` as Get_Text_Line reads it; a failing buffer throws.
bool Read_Line(std::istream& in, std::string& line, std::size_t limit) {
  std::streambuf& buffer = *in.rdbuf();
  using traits = std::istream::traits_type;
  // A byte-order mark is nothing at the start of a stream: its position is asked only of a
  // line that begins as the mark does.
  const bool mark = traits::to_char_type(buffer.sgetc()) == Byte_Order_Mark[0] &&
                    buffer.pubseekoff(0, std::ios::cur, std::ios::in) == std::streampos(0);
  bool taken = false;
  for (;;) {
    const int c = buffer.sbumpc();
    if (traits::eq_int_type(c, traits::eof())) {
      in.setstate(taken ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
      if (!taken) return false;
      break;
    }
    if (c == '\n') break;
    if (c == '\r') {
      if (buffer.sgetc() == '\n') buffer.sbumpc();
      break;
    }
    line.push_back(traits::to_char_type(c));
    taken = true;
    if (limit != 0 && line.size() > limit) break;
  }
  if (mark && line.starts_with(Byte_Order_Mark)) line.erase(0, Byte_Order_Mark.size());
  return true;
}

}  // namespace

bool Get_Text_Line(std::istream& in, std::string& line, std::size_t limit) {
  line.clear();
  const std::istream::sentry ready(in, true);
  if (!ready) return false;
  try {
    return Read_Line(in, line, limit);
  } catch (...) {
    // As the stream's own readers do: a buffer that fails (a folder read as a file) leaves
    // the stream bad, and the line ends there.
    in.setstate(std::ios::badbit);
    return false;
  }
}

bool Get_Text_Line(std::FILE* fp, std::string& line, long& consumed, std::size_t limit) {
  line.clear();
  consumed = 0;
  // The stream is locked once for the line, and read a byte at a time under the lock.
  flockfile(fp);
  for (;;) {
    const int c = getc_unlocked(fp);
    if (c == EOF) break;
    ++consumed;
    if (c == '\n') break;
    if (c == '\r') {
      const int next = getc_unlocked(fp);
      if (next == '\n') ++consumed;
      else if (next != EOF) ungetc(next, fp);
      break;
    }
    line.push_back(static_cast<char>(c));
    if (limit != 0 && line.size() > limit) break;
  }
  funlockfile(fp);
  return consumed > 0;
}

}  // namespace orvl
