// The line readers: LF, CR LF and CR alone end a line, mixed in one text too; a last line
// without an end is a line, and none follows a text that ends with its line's end; a
// byte-order mark is nothing at the start of a stream and text elsewhere. The three readers
// (a text in memory, a C++ stream, a C stream) cut every text into the same lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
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
