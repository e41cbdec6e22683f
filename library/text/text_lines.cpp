// text_lines.cpp
// Lines ended by LF, CR LF or CR alone.
#include "library/text/text_lines.hpp"

#include "library/text/byte_order_mark.hpp"

#include <bit>
#include <cerrno>
#include <istream>
#include <streambuf>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvl {

namespace {

/// The first LF or CR of [at, end), or end. Each byte is looked at once: sixteen at a time
/// where the processor compares them together (the bits of the mask are the bytes that
/// are an end, the lowest the first), one at a time in the last bytes of the text.
const char* Line_End(const char* at, const char* const end) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  while (end - at >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const int ends = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, cr)));
    if (ends != 0) return at + std::countr_zero(static_cast<unsigned>(ends));
    at += 16;
  }
#endif
  while (at != end && *at != '\n' && *at != '\r') ++at;
  return at;
}

}  // namespace

std::string_view Cut_Text_Line(std::string_view& rest) {
  const char* const begin = rest.data();
  const char* const end = begin + rest.size();
  const char* const stop = Line_End(begin, end);
  const std::string_view line(begin, static_cast<std::size_t>(stop - begin));
  if (stop == end) {
    rest = {};
  } else {
    const bool pair = *stop == '\r' && stop + 1 != end && stop[1] == '\n';
    rest = std::string_view(stop + (pair ? 2 : 1), static_cast<std::size_t>(end - stop) - (pair ? 2 : 1));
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
  } catch (const std::system_error& failure) {
    // As the stream's own readers do: a buffer whose read fails leaves the stream bad, and
    // what was taken of the line is no line. errno keeps the reason the buffer gives.
    line.clear();
    if (failure.code().category() == std::generic_category() || failure.code().category() == std::system_category())
      errno = failure.code().value();
    in.setstate(std::ios::badbit);
    return false;
  } catch (...) {
    // Any other failure of the buffer (a folder read as a file) alike.
    line.clear();
    in.setstate(std::ios::badbit);
    return false;
  }
}

bool Get_Text_Line(std::FILE* fp, std::string& line, long& consumed, std::size_t limit) {
  line.clear();
  consumed = 0;
  // The stream is locked once for the line, and read a byte at a time under the lock.
  flockfile(fp);
  bool failed = false;
  for (;;) {
    const int c = getc_unlocked(fp);
    if (c == EOF) {
      failed = ferror_unlocked(fp) != 0;
      break;
    }
    ++consumed;
    if (c == '\n') break;
    if (c == '\r') {
      const int next = getc_unlocked(fp);
      if (next == '\n') ++consumed;
      else if (next != EOF) ungetc(next, fp);
      else failed = ferror_unlocked(fp) != 0;
      break;
    }
    line.push_back(static_cast<char>(c));
    if (limit != 0 && line.size() > limit) break;
  }
  funlockfile(fp);
  // A line cut by a failed read is no line: what the stream gives after the failure would
  // join its start to a later part of the file.
  if (failed) line.clear();
  return consumed > 0 && !failed;
}

}  // namespace orvl
