// Tests of the lettered blocks of numor files: separators, locating, and the
// decoding of each block kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {
namespace {

std::string Sep(char c) { return std::string(80, c); }
// A header line of I8 fields.
std::string Header(std::vector<int32_t> v) {
  std::string s;
  for (int32_t x : v) s += Fortran_Write("(i8)", x);
  return s;
}
std::string Reals(std::vector<float> v) {
  std::string s;
  for (float x : v) s += Fortran_Write("(f16.8)", x);
  return s;
}
std::string Message() { return Trim_Text(Instrument_Error_Text()); }

// R (numor 4711, two text lines), A (100 characters), F (12 values), I, J (16 values), V.
std::vector<std::string> Numor_Text() {
  return {Sep('R'), Header({4711, 2, 9}), "text one", "text two",
          Sep('A'), Header({100, 0}), std::string(80, 'x'), "tail of the text",
          Sep('F'), Header({12, 1}), "labels", Reals({1, 2, 3, 4, 5}), Reals({6, 7, 8, 9, 10}), Reals({11, 12}),
          Sep('I'), Header({3, 0}), "       1       2       3",
          Sep('J'), Header({16, 0}), std::string(8 * 10, ' '), std::string(8 * 10, ' '),
          "VVVVVVVVVV and more", "free line 1", "free line 2"};
}

TEST(InstrumentBlocks, SeparatorsCountAndLocate) {
  EXPECT_EQ(Numor_Block_Kind("RRRRRRRRRR anything"), Block_R);
  EXPECT_EQ(Numor_Block_Kind("RRRRRRRRR "), 0);
  EXPECT_EQ(Numor_Block_Kind("rrrrrrrrrr"), 0);
  auto text = Numor_Text();
  text.insert(text.begin() + 9, Sep('F'));  // two F separators in a row: an empty first block
  const int32_t n = static_cast<int32_t>(text.size());
  Count_Numor_Blocks(text, n);
  EXPECT_EQ(NBlocks_Numor, (std::array<int32_t, 7>{1, 1, 0, 2, 1, 1, 1}));
  Locate_Numor_Blocks(text, n);
  const auto& f = Numor_Block_Lines[Block_F - 1];
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0], (std::array<int32_t, 2>{9, 9}));  // its own separator is its last line
  EXPECT_EQ(f[1], (std::array<int32_t, 2>{10, 15}));
  EXPECT_EQ(Numor_Block_Lines[Block_R - 1][0], (std::array<int32_t, 2>{1, 4}));
  EXPECT_EQ(Numor_Block_Lines[Block_V - 1][0], (std::array<int32_t, 2>{n - 2, n}));  // to the end of the text
  EXPECT_EQ(Numor_Block_Lines[Block_S - 1][0], (std::array<int32_t, 2>{0, 0}));
  const std::vector<std::string> plain{"no", "separator"};
  Count_Numor_Blocks(plain, 2);
  Locate_Numor_Blocks(plain, 2);
  EXPECT_TRUE(Numor_Block_Lines[0].empty());
}

TEST(InstrumentBlocks, EachKindDecodes) {
  const auto text = Numor_Text();
  int32_t numor = 0, third = 0;
  Read_Block_R(text, 1, 4, numor, third);
  EXPECT_FALSE(Instrument_Error());
  EXPECT_EQ(numor, 4711);
  EXPECT_EQ(third, 9);
  ASSERT_EQ(NBlock_Text_Lines, 2);
  EXPECT_EQ(Block_Text_Lines[1], Pad_Text("text two", 80));
  int32_t chars = 0;
  std::string a;
  Read_Block_A(text, 5, 8, chars, a);  // 80 characters: the first data line only
  EXPECT_EQ(chars, 100);
  EXPECT_EQ(a, std::string(80, 'x'));
  Read_Block_A(text, 5, 8, chars, a, 1024);
  EXPECT_EQ(a.substr(0, 162), std::string(80, 'x') + "\n" + Pad_Text("tail of the text", 80) + "\n");
  EXPECT_EQ(a.size(), 1024u);
  Read_Block_F(text, 9, 14);
  EXPECT_EQ(NBlock_Real_Values, 12);
  EXPECT_EQ(Block_Real_Values, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(Block_Text_Lines[0], Pad_Text("labels", 80));
  Read_Block_F(text, 9, 13);  // the block ends at its second data line: 2 values there, the rest zero
  EXPECT_EQ(Block_Real_Values, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0}));
  Read_Block_I(text, 15, 17);
  EXPECT_EQ(Block_Int_Values, (std::vector<int32_t>{1, 2, 3}));
  auto j_text = text;
  j_text[19] = Fortran_Write("(8i10)", std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8});
  j_text[20] = Fortran_Write("(8i10)", std::vector<int32_t>{9, 10, 11, 12, 13, 14, 15, 16});
  Read_Block_J(j_text, 18, 21);
  ASSERT_EQ(Block_Int_Values.size(), 16u);
  EXPECT_EQ(Block_Int_Values[15], 16);  // the final line stores its eight
  const int32_t n = static_cast<int32_t>(text.size());
  Read_Block_V(text, n - 2, n);  // every line after the separator, the last one included
  ASSERT_EQ(NBlock_Text_Lines, 2);
  EXPECT_EQ(Block_Text_Lines[1], Pad_Text("free line 2", 80));
}

TEST(InstrumentBlocks, ShortHeadersAndFaults) {
  const std::vector<std::string> text{Sep('R'), "      12", "one", "two", Sep('A'), Header({0, 0})};
  int32_t numor = 0, third = 0;
  Read_Block_R(text, 1, 4, numor, third);
  EXPECT_EQ(numor, 12);
  EXPECT_EQ(NBlock_Text_Lines, 0);
  int32_t chars = 5;
  std::string a = "old";
  Read_Block_A(text, 5, 6, chars, a);
  EXPECT_EQ(chars, 0);
  EXPECT_EQ(a, std::string(80, ' '));
  // Three text lines announced in a block that holds two.
  const std::vector<std::string> shortr{Sep('R'), Header({88, 3}), "one", "two"};
  Read_Block_R(shortr, 1, 4, numor, third);
  EXPECT_TRUE(Instrument_Error());
  EXPECT_EQ(Message(), "  Impossible to read a line for this block!");
  EXPECT_EQ(numor, 88);
  EXPECT_EQ(Block_Text_Lines[1], Pad_Text("two", 80));
  Read_Block_F(text, 1, 4);  // an R separator
  EXPECT_TRUE(Instrument_Error());
  EXPECT_EQ(Message(), " A bad Block F-Type has been found");
  EXPECT_TRUE(Block_Text_Lines.empty());
  Read_Block_I(text, 0, 0);  // no such line
  EXPECT_EQ(Message(), " A bad Block I-Type has been found");
  Read_Block_V(text, 99, 120);
  EXPECT_EQ(Message(), " A bad Block V-Type has been found");
  std::array<int32_t, 5> s{};
  Read_Block_S(text, 1, 4, s);
  EXPECT_EQ(Message(), " A bad Block S-Type has been found");
  // A block whose values run past its announced count, and text lines past the text.
  const std::vector<std::string> over{Sep('F'), Header({3, 0}), Reals({1, 2, 3, 4, 5}), Reals({6, 7})};
  Read_Block_F(over, 1, 4);
  EXPECT_FALSE(Instrument_Error());
  EXPECT_EQ(Block_Real_Values, (std::vector<float>{1, 2, 3}));
  const std::vector<std::string> past{Sep('F'), Header({3, 4}), "label"};
  Read_Block_F(past, 1, 3);
  EXPECT_TRUE(Instrument_Error());  // the text ends before its values
  EXPECT_EQ(NBlock_Text_Lines, 4);
  EXPECT_EQ(Block_Text_Lines.size(), 1u);  // the text holds one of the four
  EXPECT_EQ(Block_Real_Values, (std::vector<float>{0, 0, 0}));
  // The last block of a text cut before its values: zeros, and the fault reported.
  const std::vector<std::string> cut{Sep('J'), Header({9, 0}), std::string(80, ' ')};
  Read_Block_J(cut, 1, 3);
  EXPECT_EQ(Message(), " The numor text ends inside a Block J-Type: its values are incomplete");
  EXPECT_EQ(Block_Int_Values.size(), 9u);
  // Counts no file of this size can hold: refused, nothing allocated for them.
  const std::vector<std::string> huge{Sep('I'), Header({99999999, 0}), "       1"};
  Read_Block_I(huge, 1, 3);
  EXPECT_EQ(Message(), " The Block I-Type announces more values than the numor holds");
  EXPECT_TRUE(Block_Int_Values.empty());
  const std::vector<std::string> many_lines{Sep('R'), Header({5, 40000000}), "one"};
  int32_t r_numor = 0, r_third = 0;
  Read_Block_R(many_lines, 1, 3, r_numor, r_third);
  EXPECT_EQ(NBlock_Text_Lines, 40000000);
  EXPECT_EQ(Block_Text_Lines.size(), 1u);
  const std::vector<std::string> bad{Sep('I'), Header({2, 0}), "   x   1"};
  Read_Block_I(bad, 1, 3);
  EXPECT_TRUE(Instrument_Error());
  EXPECT_EQ(Message(), " A bad value in the Block I-Type at line 3");
  // A header count with a letter after it, and a value with one past the fields of its line:
  // refused at their line, never read as an empty block or as the number before the letter.
  const std::string shifted = "      2x       0";
  for (const std::vector<std::string>& lines :
       {std::vector<std::string>{Sep('I'), shifted, Header({5, 6})}, std::vector<std::string>{Sep('R'), shifted}}) {
    int32_t numor = 0, third = 0;
    if (lines[0][0] == 'I') Read_Block_I(lines, 1, 3);
    else Read_Block_R(lines, 1, 2, numor, third);
    EXPECT_TRUE(Instrument_Error());
    EXPECT_EQ(Message(), std::string(" A bad value in the Block ") + lines[0][0] +
                             "-Type at line 2: its header holds no counts");
  }
  std::string long_line = Header({1, 2, 3, 4, 5, 6, 7, 8, 9, 378});
  long_line += "x";
  Read_Block_I({Sep('I'), Header({10, 0}), long_line}, 1, 3);
  EXPECT_EQ(Message(), " A bad value in the Block I-Type at line 3: characters past column 80");
}

}  // namespace
}  // namespace orvl
