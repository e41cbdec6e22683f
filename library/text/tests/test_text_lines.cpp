// Tests of the line reader of a text held whole: lines ended by LF, CR LF or CR alone.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "library/text/text_lines.hpp"

using namespace orvl;

namespace {

/// The lines of a text cut one byte at a time, as the reader must cut them.
std::vector<std::string> Lines_Byte_By_Byte(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\n' && c != '\r') {
      line += c;
      continue;
    }
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty() || text.empty() || (text.back() != '\n' && text.back() != '\r')) lines.push_back(line);
  return lines;
}

std::vector<std::string> Lines_Cut(std::string_view text) {
  std::vector<std::string> lines;
  std::string_view rest = text;
  do {
    const std::string_view line = Cut_Text_Line(rest);
    // A line is a view into the text, never a copy.
    EXPECT_TRUE(line.empty() || (line.data() >= text.data() && line.data() + line.size() <= text.data() + text.size()));
    lines.emplace_back(line);
  } while (!rest.empty());
  return lines;
}

}  // namespace

// Every end, at every place of the sixteen bytes the reader looks at together, of the next
// sixteen and of the last bytes it reads one by one, among bytes that differ from an end by
// one bit (VT, FF, SO, 0x8A, 0x8D), a NUL and bytes of the high half, cuts the lines where a
// reading byte by byte cuts them.
TEST(TextLines, CutAtEveryEndWhereverItFallsInAWord) {
  const std::string fillers[] = {"a", std::string("\0", 1), "\x0b", "\x0c", "\x0e", "\x8a", "\x8d", "\xff", "\x01"};
  for (const std::string end : {"\n", "\r", "\r\n", "\n\r", "\r\r", "\n\n"})
    for (const std::string& filler : fillers)
      for (std::size_t before = 0; before <= 35; ++before)
        for (std::size_t after = 0; after <= 17; ++after) {
          std::string text;
          for (std::size_t k = 0; k < before; ++k) text += filler;
          text += end;
          for (std::size_t k = 0; k < after; ++k) text += (k % 2 ? filler : std::string("b"));
          EXPECT_EQ(Lines_Cut(text), Lines_Byte_By_Byte(text))
              << "end " << static_cast<int>(end[0]) << "," << end.size() << " after " << before << " bytes of "
              << static_cast<int>(static_cast<unsigned char>(filler[0])) << ", " << after << " after it";
        }
}

TEST(TextLines, CutTheLinesOfATextWhateverEndsThem) {
  struct Case {
    std::string_view text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"one\r\rtwo", {"one", "", "two"}},
      {"a line of more than eight bytes\r\nand a last one without its end", {"a line of more than eight bytes", "and a last one without its end"}},
      {"\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"no end", {"no end"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines_Cut(c.text), c.lines) << c.text;
  // The last line's end leaves nothing to cut.
  std::string_view rest = "last\r\n";
  EXPECT_EQ(Cut_Text_Line(rest), "last");
  EXPECT_TRUE(rest.empty());
}
