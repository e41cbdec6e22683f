// The line readers: LF, CR LF and CR alone end a line, mixed in one text too; a last line
// without an end is a line, and none follows a text that ends with its line's end; a
// byte-order mark is nothing at the start of a stream and text elsewhere. The three readers
// (a text in memory, a C++ stream, a C stream) cut every text into the same lines, and the
// reader of a text in memory, which looks at many bytes at once, cuts where a reading byte by
// byte cuts. A read that fails in a line makes no line of what was read of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ios>
#include <sstream>
#include <streambuf>
#include <system_error>
#include <string>
#include <string_view>
#include <vector>

#include "library/text/byte_order_mark.hpp"
#include "library/text/text_lines.hpp"

using namespace orvl;

namespace {

using Lines = std::vector<std::string>;

Lines Cut_All(std::string_view text) {
  Lines lines;
  while (!text.empty()) lines.emplace_back(Cut_Text_Line(text));
  return lines;
}

Lines Stream_All(const std::string& text) {
  std::istringstream in(text);
  Lines lines;
  std::string line;
  while (Get_Text_Line(in, line)) lines.push_back(line);
  return lines;
}

/// The lines of a C stream over `text`, and the bytes each took, summed.
Lines File_All(const std::string& text, long& consumed) {
  Lines lines;
  consumed = 0;
  std::FILE* fp = std::tmpfile();
  if (fp == nullptr) return lines;
  std::fwrite(text.data(), 1, text.size(), fp);
  std::rewind(fp);
  std::string line;
  long n = 0;
  while (Get_Text_Line(fp, line, n)) {
    lines.push_back(line);
    consumed += n;
  }
  std::fclose(fp);
  return lines;
}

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

struct Case {
  std::string text;
  Lines lines;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"", {}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"one\ntwo", {"one", "two"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"one\r\rtwo", {"one", "", "two"}},
      {"one\n\r\ntwo", {"one", "", "two"}},
      {"one\n\rtwo", {"one", "", "two"}},
      {"\n\n", {"", ""}},
      {"\r\n", {""}},
      {"a\r\n\nb\rc\n", {"a", "", "b", "c"}},
      {std::string("nul\0byte\nx", 10), {std::string("nul\0byte", 8), "x"}},
      {"tab\tand  blanks  \n", {"tab\tand  blanks  "}},
      {std::string(5000, 'x') + "\r" + std::string(3, 'y'), {std::string(5000, 'x'), "yyy"}},
  };
  return cases;
}

TEST(TextLines, EveryLineEndCutsTheSameLinesInTheThreeReaders) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 40)));
    EXPECT_EQ(Cut_All(c.text), c.lines);
    EXPECT_EQ(Stream_All(c.text), c.lines);
    long consumed = -1;
    EXPECT_EQ(File_All(c.text, consumed), c.lines);
    EXPECT_EQ(consumed, static_cast<long>(c.text.size())) << "every byte, the ends included, is taken once";
  }
}

TEST(TextLines, ACrAtTheEndOfTheTextEndsTheLastLineAlone) {
  std::string_view rest = "last\r";
  EXPECT_EQ(Cut_Text_Line(rest), "last");
  EXPECT_TRUE(rest.empty());
  std::istringstream in("last\r");
  std::string line;
  ASSERT_TRUE(Get_Text_Line(in, line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(Get_Text_Line(in, line));
  EXPECT_TRUE(line.empty());
}

TEST(TextLines, AByteOrderMarkIsNothingAtTheStartOfAStreamAndTextElsewhere) {
  const std::string mark(Byte_Order_Mark);
  EXPECT_EQ(Stream_All(mark + "first\r\n" + mark + "second\n"), (Lines{"first", mark + "second"}));
  EXPECT_EQ(Stream_All(mark), (Lines{""}));
  // A stream read from its middle keeps a mark that stands there.
  std::istringstream in("x\n" + mark + "y\n");
  std::string line;
  ASSERT_TRUE(Get_Text_Line(in, line));
  ASSERT_TRUE(Get_Text_Line(in, line));
  EXPECT_EQ(line, mark + "y");
}

TEST(TextLines, AStreamAtItsEndFailsAndAFailedStreamGivesNoLine) {
  std::istringstream in("only\n");
  std::string line = "stale";
  ASSERT_TRUE(Get_Text_Line(in, line));
  EXPECT_FALSE(in.fail());
  EXPECT_FALSE(Get_Text_Line(in, line));
  EXPECT_TRUE(in.fail());
  EXPECT_TRUE(line.empty());
  EXPECT_FALSE(Get_Text_Line(in, line)) << "a failed stream stays failed";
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

namespace {

/// A C stream that gives `first`, then fails its next read with "Input/output error" (as a
/// disk or a network mount that times out), then gives `after`: what the C library would
/// read past the failure.
struct Failing_Source {
  std::string first, after;
  int reads = 0;
};

ssize_t Failing_Read(void* cookie, char* buffer, std::size_t size) {
  auto& source = *static_cast<Failing_Source*>(cookie);
  const int n = source.reads++;
  if (n == 1) {
    errno = EIO;
    return -1;
  }
  const std::string& text = n == 0 ? source.first : n == 2 ? source.after : std::string();
  const std::size_t count = std::min(size, text.size());
  std::memcpy(buffer, text.data(), count);
  return static_cast<ssize_t>(count);
}

/// A stream buffer that gives `first`, then fails as a file's buffer fails on a read that
/// fails (libstdc++'s basic_filebuf throws ios_base::failure with the reason).
class Failing_Buffer : public std::streambuf {
 public:
  explicit Failing_Buffer(std::string first) : first_(std::move(first)) {
    setg(first_.data(), first_.data(), first_.data() + first_.size());
  }

 protected:
  int_type underflow() override {
    throw std::ios_base::failure("error reading the file", std::error_code(EIO, std::system_category()));
  }

 private:
  std::string first_;
};

}  // namespace

TEST(TextLines, ALineCutByAFailedReadIsNoLine) {
  struct Case {
    const char* What;
    std::string First, After;
    Lines Read;  // the lines read before the failure
  };
  // The number 356.00 split by the failure would read as 3.00 and 56.00.
  const Case cases[] = {
      {"inside the first line", "3", "56.00\n", {}},
      {"inside a later line", "1.0 2.0\n3", "56.00 7.0\n", {"1.0 2.0"}},
      {"at a line's end", "1.0 2.0\n", "3.0\n", {"1.0 2.0"}},
      // Whether the CR ends the line or begins a CR LF is not known: the LF after the
      // failure would give an empty line.
      {"between the CR and the LF of a line end", "1.0\r", "\n2.0\n", {}},
  };
  for (const Case& c : cases) {
    Failing_Source source{c.First, c.After};
    std::FILE* fp = ::fopencookie(&source, "r", {Failing_Read, nullptr, nullptr, nullptr});
    ASSERT_NE(fp, nullptr);
    Lines lines;
    std::string line;
    long consumed = 0;
    while (Get_Text_Line(fp, line, consumed)) lines.push_back(line);
    EXPECT_EQ(lines, c.Read) << c.What;
    EXPECT_TRUE(line.empty()) << c.What << ": the part of the line before the failure is no line";
    EXPECT_TRUE(std::ferror(fp)) << c.What;
    std::fclose(fp);
  }
  // A C++ stream alike: the stream is bad, errno gives the reason.
  Failing_Buffer buffer("1.0 2.0\n3");
  std::istream in(&buffer);
  std::string line;
  ASSERT_TRUE(Get_Text_Line(in, line));
  EXPECT_EQ(line, "1.0 2.0");
  errno = 0;
  EXPECT_FALSE(Get_Text_Line(in, line));
  EXPECT_TRUE(line.empty());
  EXPECT_TRUE(in.bad());
  EXPECT_EQ(errno, EIO);
}
