// instrument_blocks.cpp
// The lettered blocks of numor files: counting and locating them, and
// decoding one block into the module's block storage.
#include <algorithm>
#include <string>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/instrument/numor_reading_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_faults.hpp"

namespace orvl {
namespace {

constexpr char Block_Letters[Numor_Block_Kinds] = {'R', 'A', 'S', 'F', 'I', 'J', 'V'};

std::size_t Kind_Index(int32_t kind) { return static_cast<std::size_t>(kind - 1); }

// Line j (from 1) of the text, blank-padded to 80; blank outside the text.
std::string Line_At(const std::vector<std::string>& lines, int32_t j) {
  if (j < 1 || static_cast<std::size_t>(j) > lines.size()) return std::string(Numor_Line_Length, ' ');
  const std::string& l = lines[static_cast<std::size_t>(j - 1)];
  return l.size() >= Numor_Line_Length ? l : Pad_Text(l, Numor_Line_Length);
}

// The common first steps: storage released, the separator checked.
bool Start_Block(const std::vector<std::string>& lines, int32_t first, int32_t kind) {
  Instrument_Error_Record.Flag = false;
  NBlock_Text_Lines = 0;
  Block_Text_Lines.clear();
  if (Numor_Block_Kind(Line_At(lines, first)) == kind) return true;
  Set_Instrument_Error(std::string(" A bad Block ") + Block_Letters[Kind_Index(kind)] + "-Type has been found");
  return false;
}

/// The counts of the header line after the separator at `first`; a line that does not read
/// as them (a count with a letter, a point or a word of letters) gives zeros with the error
/// of a bad value at its line, which would otherwise read the block as empty.
std::array<int32_t, 10> Header_Fields(const std::vector<std::string>& lines, int32_t first) {
  std::array<int32_t, 10> h{};
  if (Fortran_Read(Line_At(lines, first + 1), "(10i8)", h) == Iostat_OK) return h;
  h.fill(0);
  const int32_t kind = Numor_Block_Kind(Line_At(lines, first));
  Set_Instrument_Error(std::string(numor_detail::Bad_Block_Value_Text) +
                       (kind > 0 ? Block_Letters[Kind_Index(kind)] : '?') + "-Type at line " +
                       std::to_string(first + 1) + ": its header holds no counts");
  return h;
}

// Copies the t text lines after the header; with `bounded` a line after `last`
// stops the copy with `message`. False when stopped.
bool Copy_Text_Lines(const std::vector<std::string>& lines, int32_t first, int32_t last, int32_t t, bool bounded,
                     std::string_view message) {
  NBlock_Text_Lines = t;
  if (t <= 0) return true;
  // Only lines of the text are kept: a header may announce more than the file holds.
  const int32_t kept = std::min<int64_t>(t, std::max<int64_t>(int64_t{static_cast<int64_t>(lines.size())} - first - 1, 0));
  Block_Text_Lines.assign(static_cast<std::size_t>(kept), std::string(Numor_Line_Length, ' '));
  for (int32_t i = 1; i <= t; ++i) {
    if (bounded && first + 1 + i > last) {
      Set_Instrument_Error(message);
      return false;
    }
    if (i > kept) break;  // past the end of the text
    Block_Text_Lines[static_cast<std::size_t>(i - 1)] = Line_At(lines, first + 1 + i).substr(0, Numor_Line_Length);
  }
  return true;
}

// The values of an F, I or J block: k fields of `format` a line from line
// first + t + 2 to `last` (within the text), the last line storing the rest of
// the announced m values; values past m are not stored.
/// The first field of `width` columns of `line` whose non-blank characters stand apart (a
/// value written shorter than its field, so that the fields after it are shifted): blanks
/// inside it would join two numbers into one. -1 when there is none.
int32_t Split_Field(std::string_view line, int32_t k, int32_t width) {
  for (int32_t f = 0; f < k; ++f) {
    const std::size_t start = static_cast<std::size_t>(f * width);
    if (start >= line.size()) break;
    const std::string_view field = line.substr(start, static_cast<std::size_t>(width));
    const std::size_t a = field.find_first_not_of(' '), b = field.find_last_not_of(' ');
    if (a != std::string_view::npos && field.substr(a, b - a + 1).find(' ') != std::string_view::npos) return f;
  }
  return -1;
}

template <class T>
void Read_Block_Values(const std::vector<std::string>& lines, int32_t first, int32_t last, int32_t t, int32_t m,
                       int32_t k, int32_t width, std::string_view format, std::vector<T>& values, char letter) {
  if (m <= 0) return;
  // More values than the whole text could hold is no count of this file.
  if (int64_t{m} > int64_t{k} * (static_cast<int64_t>(lines.size()) + 1)) {
    Set_Instrument_Error(std::string(" The Block ") + letter + "-Type announces more values than the numor holds");
    return;
  }
  values.assign(static_cast<std::size_t>(m), T(0));
  const int32_t end = std::min<int32_t>(last, static_cast<int32_t>(lines.size()));
  // The last block of a text that ends before the lines of its announced
  // values: the file was cut short.
  const int32_t needed = (m + k - 1) / k;
  if (last >= static_cast<int32_t>(lines.size()) && end - (first + t + 1) < needed) {
    Set_Instrument_Error(std::string(" The numor text ends inside a Block ") + letter +
                         "-Type: its values are incomplete");
  }
  std::vector<T> buffer(static_cast<std::size_t>(k));
  std::size_t p = 0;
  for (int32_t j = first + t + 2; j <= end; ++j) {
    std::fill(buffer.begin(), buffer.end(), T(0));
    const std::string line = Line_At(lines, j);
    // A decimal comma would end the field of a value early and shift the values after it.
    if (const std::string problem = Text_Line_Problem(line); !problem.empty()) {
      Set_Instrument_Error(std::string(numor_detail::Bad_Block_Value_Text) + letter + "-Type at line " +
                           std::to_string(j) + ": " + problem);
      return;
    }
    if (Fortran_Read(line, format, buffer) != Iostat_OK) {
      Set_Instrument_Error(std::string(numor_detail::Bad_Block_Value_Text) + letter + "-Type at line " +
                           std::to_string(j));
      return;
    }
    // Characters past the fields of the line would be a value cut from its number ("378x").
    if (Len_Trim(line) > static_cast<std::size_t>(k * width)) {
      Set_Instrument_Error(std::string(numor_detail::Bad_Block_Value_Text) + letter + "-Type at line " +
                           std::to_string(j) + ": characters past column " + std::to_string(k * width));
      return;
    }
    if (const int32_t f = Split_Field(line, k, width); f >= 0) {
      Set_Instrument_Error(std::string(numor_detail::Bad_Block_Value_Text) + letter + "-Type at line " +
                           std::to_string(j) + ": field " + std::to_string(f + 1) + " holds no number of its " +
                           std::to_string(width) + " columns");
      return;
    }
    const int32_t final_count = m - k * ((m + k - 1) / k - 1);
    const std::size_t take = static_cast<std::size_t>(j == last ? final_count : k);
    for (std::size_t q = 0; q < take && p < values.size(); ++q) values[p++] = buffer[q];
  }
}

}  // namespace

int32_t Numor_Block_Kind(std::string_view line) {
  if (line.size() < 10) return 0;
  for (int32_t k = 1; k <= Numor_Block_Kinds; ++k)
    if (line.substr(0, 10) == std::string(10, Block_Letters[Kind_Index(k)])) return k;
  return 0;
}

void Count_Numor_Blocks(const std::vector<std::string>& lines, int32_t n) {
  NBlocks_Numor.fill(0);
  const int32_t count = std::min<int32_t>(n, static_cast<int32_t>(lines.size()));
  for (int32_t j = 1; j <= count; ++j)
    if (const int32_t k = Numor_Block_Kind(lines[static_cast<std::size_t>(j - 1)]); k > 0) ++NBlocks_Numor[Kind_Index(k)];
}

void Locate_Numor_Blocks(const std::vector<std::string>& lines, int32_t n) {
  for (auto& v : Numor_Block_Lines) v.clear();
  const int32_t most = *std::max_element(NBlocks_Numor.begin(), NBlocks_Numor.end());
  if (most <= 0) return;
  for (auto& v : Numor_Block_Lines) v.assign(static_cast<std::size_t>(most), {0, 0});
  const int32_t count = std::min<int32_t>(n, static_cast<int32_t>(lines.size()));
  for (int32_t k = 1; k <= Numor_Block_Kinds; ++k) {
    const int32_t c = NBlocks_Numor[Kind_Index(k)];
    if (c <= 0) continue;
    auto& table = Numor_Block_Lines[Kind_Index(k)];
    int32_t i = 1;
    for (int32_t j = 1; j <= count; ++j) {
      const int32_t kind = Numor_Block_Kind(lines[static_cast<std::size_t>(j - 1)]);
      auto& entry = table[static_cast<std::size_t>(i - 1)];
      if (entry[0] == 0) {
        if (kind == k) entry[0] = j;
        continue;
      }
      if (kind == 0) continue;
      entry[1] = j - 1;
      if (c < i + 1 || i >= most) break;
      ++i;
      if (kind == k) table[static_cast<std::size_t>(i - 1)][0] = j;
    }
    for (auto& e : table)
      if (e[0] > 0 && e[1] == 0) {
        e[1] = count;
        break;
      }
  }
}

void Read_Block_R(const std::vector<std::string>& lines, int32_t first, int32_t last, int32_t& numor,
                  int32_t& third) {
  numor = third = 0;
  if (!Start_Block(lines, first, Block_R)) return;
  const auto h = Header_Fields(lines, first);
  numor = h[0];
  third = h[2];
  Copy_Text_Lines(lines, first, last, h[1], true, "  Impossible to read a line for this block!");
}

void Read_Block_A(const std::vector<std::string>& lines, int32_t first, int32_t last, int32_t& num_chars,
                  std::string& text, std::size_t text_length) {
  num_chars = 0;
  text.assign(text_length, ' ');
  if (!Start_Block(lines, first, Block_A)) return;
  const auto h = Header_Fields(lines, first);
  num_chars = h[0];
  const int32_t t = h[1];
  Copy_Text_Lines(lines, first, last, t, true, " Impossible to read a line for this block!");
  if (num_chars < 1) return;
  std::string joined;
  const int32_t data_lines = (num_chars + 79) / 80;
  for (int32_t d = 0; d < data_lines; ++d) {
    const int32_t j = first + t + 2 + d;
    if (j > static_cast<int32_t>(lines.size())) break;  // no line to take beyond the text
    joined = Trim_Text(joined) + Line_At(lines, j) + '\n';
    if (joined.size() > text_length) joined.resize(text_length);
  }
  text = Pad_Text(joined, text_length);
}

void Read_Block_S(const std::vector<std::string>& lines, int32_t first, int32_t last,
                  std::array<int32_t, 5>& values) {
  values.fill(0);
  if (!Start_Block(lines, first, Block_S)) return;
  const auto h = Header_Fields(lines, first);
  values = {h[0], h[1], h[2], h[3], h[5]};
  Copy_Text_Lines(lines, first, last, h[4], true, " Impossible to read a line for this block!");
}

void Read_Block_F(const std::vector<std::string>& lines, int32_t first, int32_t last) {
  NBlock_Real_Values = 0;
  Block_Real_Values.clear();
  if (!Start_Block(lines, first, Block_F)) return;
  const auto h = Header_Fields(lines, first);
  Copy_Text_Lines(lines, first, last, h[1], false, "");
  NBlock_Real_Values = h[0];
  Read_Block_Values(lines, first, last, h[1], h[0], 5, 16, "(5f16.8)", Block_Real_Values, 'F');
}

void Read_Block_I(const std::vector<std::string>& lines, int32_t first, int32_t last) {
  NBlock_Int_Values = 0;
  Block_Int_Values.clear();
  if (!Start_Block(lines, first, Block_I)) return;
  const auto h = Header_Fields(lines, first);
  Copy_Text_Lines(lines, first, last, h[1], false, "");
  NBlock_Int_Values = h[0];
  Read_Block_Values(lines, first, last, h[1], h[0], 10, 8, "(10i8)", Block_Int_Values, 'I');
}

void Read_Block_J(const std::vector<std::string>& lines, int32_t first, int32_t last) {
  NBlock_Int_Values = 0;
  Block_Int_Values.clear();
  if (!Start_Block(lines, first, Block_J)) return;
  const auto h = Header_Fields(lines, first);
  Copy_Text_Lines(lines, first, last, h[1], false, "");
  NBlock_Int_Values = h[0];
  Read_Block_Values(lines, first, last, h[1], h[0], 8, 10, "(8i10)", Block_Int_Values, 'J');
}

void Read_Block_V(const std::vector<std::string>& lines, int32_t first, int32_t last) {
  if (!Start_Block(lines, first, Block_V)) return;
  // The text is every line after the separator through the block's last line.
  const int32_t end = std::min<int32_t>(last, static_cast<int32_t>(lines.size()));
  if (end <= first) return;
  Copy_Text_Lines(lines, first - 1, end, end - first, false, "");
}

}  // namespace orvl
