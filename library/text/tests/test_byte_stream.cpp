// Binary fields: the byte layout on the stream, the two rules of reading a
// logical word, and a short stream that stops the reader without touching the
// fields after the cut.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>

#include "library/text/byte_stream.hpp"

using namespace orvl;
using namespace orvl::byte_stream;

namespace {

// Writes two lowercase hex digits per byte, high half first, so the byte 0xfe becomes "fe". The
// loop variable is unsigned because a negative char would index before the start of digits.
std::string Bytes(const std::string& s) {
  std::string hex;
  for (unsigned char c : s) {
    static const char digits[] = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

TEST(ByteStream, FieldsAreLittleEndianAndFixedWidth) {
  std::ostringstream out;
  Field_Writer w(out);
  w.Int(-2);
  w.Real(1.0f);
  w.Logical(true);
  w.Logical(false);
  w.Text("ab", 4);
  w.Text("toolong", 3);
  Put_Double(out, -2.0);
  // Low bytes come first: -2 is 0xfffffffe and 1.0f is 0x3f800000. True is a word with all bits
  // set, a text is padded with blanks or cut to its width, and nothing marks where a field begins
  // or ends.
  EXPECT_EQ(Bytes(out.str()), "feffffff" "0000803f" "ffffffff" "00000000" "61622020" "746f6f" "00000000000000c0");
}

TEST(ByteStream, FieldSequencesReadBackAsWritten) {
  std::ostringstream out;
  Field_Writer w(out);
  w.Ints(std::array<int32_t, 3>{7, -1, 2147483647});
  w.Reals(std::array<float, 2>{0.25f, -3.5e-20f});
  w.Text("label  ", 10);
  w.Logical(true);
  std::istringstream in(out.str());
  Field_Reader r(in, Logical_Rule::Non_Zero);
  std::array<int32_t, 3> i{};
  std::array<float, 2> f{};
  std::string text;
  bool flag = false;
  r.Ints(i);
  r.Reals(f);
  r.Text(text, 10);
  r.Logical(flag);
  EXPECT_TRUE(r.Good());
  EXPECT_EQ(i, (std::array<int32_t, 3>{7, -1, 2147483647}));
  EXPECT_EQ(f, (std::array<float, 2>{0.25f, -3.5e-20f}));
  EXPECT_EQ(text, "label");  // trailing blanks dropped
  EXPECT_TRUE(flag);
}

TEST(ByteStream, EachFileKindKeepsItsLogicalRule) {
  struct Case {
    int32_t word;
    bool non_zero;
    bool lowest_bit;
  };
  // The word 2 separates the two rules: it is not zero, but its lowest bit is clear.
  const Case cases[] = {{0, false, false}, {1, true, true}, {-1, true, true}, {2, true, false}, {3, true, true}};
  for (const Case& c : cases) {
    std::ostringstream out;
    Put_Int32(out, c.word);
    for (Logical_Rule rule : {Logical_Rule::Non_Zero, Logical_Rule::Lowest_Bit}) {
      std::istringstream in(out.str());
      // Starts at the opposite of the Non_Zero answer, so under that rule a call that leaves v
      // unset fails.
      bool v = !c.non_zero;
      ASSERT_TRUE(Get_Logical(in, v, rule));
      EXPECT_EQ(v, rule == Logical_Rule::Non_Zero ? c.non_zero : c.lowest_bit) << c.word;
    }
  }
}

TEST(ByteStream, AShortStreamStopsTheReaderAndKeepsLaterFields) {
  std::ostringstream out;
  Put_Int32(out, 5);
  Put_Text(out, "xy", 2);  // the float below finds only these two bytes
  std::istringstream in(out.str());
  Field_Reader r(in, Logical_Rule::Lowest_Bit);
  int32_t n = 0, m = 9;
  float x = 4.0f;
  std::string s = "kept";
  r.Int(n);
  r.Real(x);
  EXPECT_FALSE(r.Good());
  r.Int(m);
  // A text of width 0 needs no bytes, so only the reader's stopped state can keep s from being
  // emptied.
  r.Text(s, 0);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(x, 4.0f);
  EXPECT_EQ(m, 9);
  EXPECT_EQ(s, "kept");
  // A reader told the stream is damaged reads nothing more.
  std::istringstream again(out.str());
  Field_Reader q(again, Logical_Rule::Non_Zero);
  // The stream still holds a whole 5 here, so m keeps 9 because of Fail and not for want of bytes.
  q.Fail();
  q.Int(m);
  EXPECT_EQ(m, 9);
}

}  // namespace
