// Text utilities: words, substrings, numbers in text, keyword readers, the
// free-format line reader, symbol and setting texts, fraction and matrix texts.
#include "library/text/text_utilities.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {
namespace {

using Matrix3 = std::array<std::array<float, 3>, 3>;
// The letters that stand for the three columns of a matrix row: entry k of a row is the
// coefficient of letter k, so "x-y" stands for {1, -1, 0}.
constexpr std::array<char, 3> XYZ = {'x', 'y', 'z'};
// The same for texts written in a, b and c. A text must be read back with the letters it was
// written with, as the matrix tests do.
constexpr std::array<char, 3> ABC = {'a', 'b', 'c'};

// ORVL_TEST_DATA has to be defined by the build as a string that names the folder of the test
// files; without it this file does not compile.
std::string Data(const char* name) { return std::string(ORVL_TEST_DATA) + "/" + name; }
/// A message as the error state holds it: blank-padded to 150 characters.
std::string Msg(std::string_view text) { return Pad_Text(text, Text_Error_Text_Length); }
/// A line of the FindFMT messages: blank-padded to 132 characters.
std::string Line(std::string_view text) { return Pad_Text(text, FindFMT_Message_Length); }

// ============================================================================
// Case, blanks and words
// ============================================================================
TEST(Text_Basics, CaseChangesOnlyAsciiLetters) {
  // The byte 0xC9 is a letter in some 8-bit character sets. It must come through unchanged, so the
  // conversion may not depend on the locale, and texts in UTF-8 are not damaged by it.
  EXPECT_EQ(Upper_Case("ab1 z"), "AB1 Z");
  EXPECT_EQ(Upper_Case(""), "");
  EXPECT_EQ(Lower_Case("AbC\tZ\xC9"), "abc\tz\xC9");
  std::string s = "x-Y,z ";
  Upper_Case_In_Place(s);
  EXPECT_EQ(s, "X-Y,Z ");
  Lower_Case_In_Place(s);
  EXPECT_EQ(s, "x-y,z ");
}

TEST(Text_Basics, RemoveBlanksKeepsTheTrimmedLength) {
  // The blanks taken out are put back at the end, up to the length of the text without its
  // trailing blanks. " a b  c" has 7 characters, so the result is "abc" and 4 blanks; the two
  // blanks that followed the c are gone.
  EXPECT_EQ(Remove_Blanks(" a b  c  "), "abc    ");
  EXPECT_EQ(Remove_Blanks("    "), "");
  EXPECT_EQ(Remove_Blanks("a\tb"), "a\tb");  // a tab is no blank
}

TEST(Text_Basics, CutFirstWordWalksALine) {
  std::string line = "  abc def  ";
  std::string word;
  // Both counts start at -1, a value the function does not give here, so a count it left unwritten
  // would show.
  int32_t remaining = -1, length = -1;
  Cut_First_Word(line, remaining, word, length);
  EXPECT_EQ(word, "abc");
  EXPECT_EQ(length, 3);
  // What remains is counted without trailing blanks: 3 for "def", although the line still has its
  // 11 characters. A remainder of 0 therefore tells a caller that walks the line that no word is
  // left.
  EXPECT_EQ(remaining, 3);
  EXPECT_EQ(line, "def        ");  // the line keeps its length
  Cut_First_Word(line, remaining, word, length);
  EXPECT_EQ(word, "def");
  EXPECT_EQ(length, 3);
  EXPECT_EQ(remaining, 0);
  EXPECT_EQ(line, std::string(11, ' '));
  // Cutting from an exhausted line is allowed: the word comes back empty and both counts are 0,
  // with no error to handle.
  Cut_First_Word(line, remaining, word, length);
  EXPECT_EQ(word, "");
  EXPECT_EQ(length, 0);
  EXPECT_EQ(remaining, 0);
}

TEST(Text_Basics, CutFirstWordOfALineWithoutBlank) {
  std::string line = "abcde";
  std::string word;
  int32_t remaining = -1, length = -1;
  Cut_First_Word(line, remaining, word, length);
  EXPECT_EQ(word, "abcde");
  EXPECT_EQ(length, 5);
  EXPECT_EQ(remaining, 0);
  EXPECT_EQ(line, "     ");
  // Commas, tabs and quotes belong to words.
  line = "a,\"b\tc d";
  // The word runs to the first blank, so the tab stays inside it, and only the "d" remains. The
  // overloads without the length, and without any result but the line, cut in the same way.
  Cut_First_Word(line, remaining, word);
  EXPECT_EQ(word, "a,\"b\tc");
  EXPECT_EQ(remaining, 1);
  line = "x";
  Cut_First_Word(line);
  EXPECT_EQ(line, " ");
}

TEST(Text_Basics, SplitWordsKeepsQuotedGroups) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  // A quoted group is one word without its quotes, and keeps its leading blanks. Its closing quote
  // also ends the word, so the d in "b c"d is a word of its own although no blank stands before
  // it.
  const Case cases[] = {
      {"a \"b c\" d", {"a", "b c", "d"}},
      {"a \"b c\"d", {"a", "b c", "d"}},
      {"a \"\" d", {"a"}},          // an empty pair of quotes ends the line
      {"a \"   \" d", {"a"}},       // so do quotes holding only blanks
      {"\"  lead\" x", {"  lead", "x"}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    // Five elements are more than any case here needs, so the error for too many words cannot
    // interfere; that one is tested with the failures.
    std::vector<std::string> dire(5);
    int32_t n = -1;
    Split_Words(c.line, dire, n);
    EXPECT_FALSE(Text_Error()) << c.line;
    ASSERT_EQ(n, static_cast<int32_t>(c.words.size())) << c.line;
    for (std::size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(dire[i], c.words[i]) << c.line;
  }
}

// The error state belongs to the thread that set it: a failure on another thread, at the
// same time, neither sets nor clears it here.
TEST(Text_Basics, TheErrorStateIsThatOfTheThread) {
  std::vector<std::string> dire(3);
  int32_t n = 0;
  // The state may still hold an error from an earlier test on this thread. It is cleared so that
  // the error asserted next is known to come from the split below.
  Clear_Text_Error();
  Split_Words("a \"b c", dire, n);
  ASSERT_TRUE(Text_Error());
  // Both flags start with the opposite of what is expected, so a thread body that did not set them
  // would fail the test.
  bool other_before = true, other_after = false;
  std::string other_message;
  std::thread other([&] {
    other_before = Text_Error();
    std::vector<std::string> words(3);
    int32_t m = 0;
    Split_Words("w1 w2 w3 w4", words, m);
    other_after = Text_Error();
    other_message = Text_Error_Text();
  });
  // The join comes before the captured variables are read. It orders the other thread's writes
  // before these reads; without it they would be a data race.
  other.join();
  EXPECT_FALSE(other_before);
  EXPECT_TRUE(other_after);
  EXPECT_EQ(other_message, Msg("Dimension of DIRE exceeded"));
  EXPECT_TRUE(Text_Error());
  EXPECT_EQ(Text_Error_Text(), Msg("Non balanced quotes!"));
  Clear_Text_Error();
}

TEST(Text_Basics, SplitWordsFailures) {
  std::vector<std::string> dire(3);
  int32_t n = 0;
  Split_Words("a \"b c", dire, n);
  EXPECT_TRUE(Text_Error());
  EXPECT_EQ(Text_Error_Text(), Msg("Non balanced quotes!"));
  // The words before the unclosed quote are kept and counted: "a" is word 1, and the group that
  // began at "b c" adds nothing.
  EXPECT_EQ(n, 1);
  EXPECT_EQ(dire[0], "a");

  Split_Words("w1 w2 w3 w4", dire, n);
  EXPECT_TRUE(Text_Error());
  EXPECT_EQ(Text_Error_Text(), Msg("Dimension of DIRE exceeded"));
  // The count includes the word that found no place: 4 for an array of 3. After this error a loop
  // up to n would run past the end of `dire`, so the error has to be tested before the count is
  // used.
  EXPECT_EQ(n, 4);
  EXPECT_EQ(dire[2], "w3");

  // A good split clears the state again; words are cut or padded to the element length.
  Split_Words("abcdef g", dire, n, 4);
  EXPECT_FALSE(Text_Error());
  EXPECT_EQ(Text_Error_Text(), Msg(""));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(dire[0], "abcd");
  EXPECT_EQ(dire[1], "g   ");
}

// ============================================================================
// Positions and substrings
// ============================================================================
TEST(Text_Basics, CharPositionsSkipQuotedGroups) {
  std::vector<int32_t> pos;
  int32_t n = 0;
  // Positions count from 1. In a,"b,c",d the commas stand at 2, 5 and 8, and the one at 5 lies
  // inside the quoted group, which leaves 2 and 8.
  Get_Char_Positions("a,\"b,c\",d", ',', pos, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(pos, (std::vector<int32_t>{2, 8}));
  // A sought quote matches closing quotes only; an open group runs to the end.
  Get_Char_Positions("a\"b\"c\"d", '"', pos, n);
  // The quotes stand at 2, 4 and 6. The one at 2 opens a group, the one at 4 closes it, and the
  // one at 6 opens a group that is not closed, so 4 is the sole answer.
  EXPECT_EQ(pos, (std::vector<int32_t>{4}));
  Get_Char_Positions("x,y,\"z,", ',', pos, n);
  // The third comma, at 7, comes after a quote that is not closed and is therefore skipped; 2 and
  // 4 remain.
  EXPECT_EQ(n, 2);
  Get_Char_Positions("", ',', pos, n);
  EXPECT_EQ(n, 0);
}

TEST(Text_Basics, SubstringCountsAndPositions) {
  // Counting goes on after the end of each occurrence, so those in "aaaa" do not overlap and there
  // are 2. The search for positions below moves on by one character and finds 3, at 1, 2 and 3.
  // The count of one function can therefore not be used to size the result of the other.
  EXPECT_EQ(Count_Substring("aaaa", "aa"), 2);
  EXPECT_EQ(Count_Substring("x.y.z  ", ". "), 2);  // the substring without its trailing blanks
  EXPECT_EQ(Count_Substring("abc", "d"), 0);
  std::vector<int32_t> pos;
  int32_t n = 0;
  Get_Substring_Positions("aaaa", "aa", pos, n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(pos, (std::vector<int32_t>{1, 2, 3}));
  Get_Substring_Positions("ab  ", "  ", pos, n);
  EXPECT_EQ(pos, (std::vector<int32_t>{1, 2}));  // all-blank: every position of the trimmed text
}

TEST(Text_Basics, TextBeforeLast) {
  // When the separator is found, the result is padded to the length of the text given: "a.b" and 2
  // blanks make 5. When it is not found, as in the next call, the text comes back without its
  // trailing blanks instead.
  EXPECT_EQ(Text_Before_Last("a.b.c", "."), "a.b  ");
  EXPECT_EQ(Text_Before_Last("a.b.c   ", "x"), "a.b.c");
  EXPECT_EQ(Text_Before_Last("dir/file.dat", "/"), "dir         ");
}

TEST(Text_Basics, ReplaceSubstringSearchesAgainFromTheStart) {
  // The warning starts with a text in it to show that a replacement without trouble empties it;
  // callers need not clear it themselves.
  std::string warning = "old";
  std::string t = "a.b.c     ";
  Replace_Substring(t, ".", "--", warning);
  // The text keeps its length of 10: each replacement makes it one character longer, and the
  // padding at the end gives way, from 5 blanks to 3.
  EXPECT_EQ(t, "a--b--c   ");
  EXPECT_EQ(warning, "");
  // An occurrence formed by a replacement and its neighbours is replaced too.
  t = "aab ";
  Replace_Substring(t, "ab", "b", warning);
  // "aab" becomes "ab" when its last two letters are replaced by "b". That "ab" is found when the
  // search starts again at the beginning, and "b" is left.
  EXPECT_EQ(t, "b   ");
  // The text is cut at its length.
  t = "x.y";
  Replace_Substring(t, ".", "...", warning);
  // The replacement would give "x...y", five characters for a text of three, so the y is lost
  // without a warning. A caller who needs the whole result has to pass a text with enough blanks
  // at its end.
  EXPECT_EQ(t, "x..");
}

TEST(Text_Basics, ReplaceSubstringByPiecesWhenTheNewTextHoldsTheOld) {
  std::string warning;
  std::string t = "xax a   ";
  // The new text "ab" holds the old "a", so a search that starts again from the beginning would
  // find its own replacement without end. Here the text is cut at the occurrences and joined again
  // with the new text between the pieces.
  Replace_Substring(t, "a", "ab", warning);
  EXPECT_EQ(t, "xabxab  ");  // the blank before an occurrence is lost in this mode
  EXPECT_EQ(warning, "");

  // The two occurrences have 1100 characters between them, a piece too long for this mode, which
  // leads to the warning. The text still has its 1112 characters (1 + 1100 + 1 + 10), and the
  // first occurrence is replaced.
  std::string big = "a" + std::string(1100, 'x') + "a" + std::string(10, ' ');
  Replace_Substring(big, "a", "[a]", warning);
  EXPECT_EQ(warning, " => Warning! ... string too long to be fetch into the splitted_string");
  EXPECT_EQ(big.size(), 1112u);
  EXPECT_EQ(big.substr(0, 4), "[a]x");
}

TEST(Text_Basics, ReplaceSubstringWithoutOccurrenceKeepsALongText) {
  std::string warning;
  // Longer than the piece that gives a warning in the test above, but with nothing to replace the
  // text is not cut at all: it stays whole and the warning stays empty.
  const std::string original = std::string(1500, 'a') + "b";
  std::string t = original;
  Replace_Substring(t, "x", "[x]", warning);
  EXPECT_EQ(t, original);
  EXPECT_EQ(warning, "");
  t = original;
  Replace_Substring(t, "  ", "   ", warning);  // an all-blank old text occurs nowhere
  EXPECT_EQ(t, original);
}

TEST(Text_Basics, ReplaceSubstringEndsWhenAReplacementGivesTheSameText) {
  std::string warning;
  std::string t = "a b    ";
  // Taking one blank out of the padding leaves 6 characters, and padding to 7 restores the text as
  // it was, with the same occurrence in it. The replacement has to notice that nothing changed, or
  // it would go on without end.
  Replace_Substring(t, "  ", " ", warning);  // two blanks by one: the padding brings them back
  EXPECT_EQ(t, "a b    ");
}

TEST(Text_Basics, EqualStringSets) {
  const std::vector<std::string> ab = {"A", "B"}, ba = {"B", "A"}, aa = {"A", "A"};
  EXPECT_TRUE(Equal_String_Sets(ab, 2, ba, 2));
  // Each string of the first list has to be in the second, but not the reverse: {A, A} lies within
  // {A, B}, while the B of {A, B} is not in {A, A}, as the next line shows. The order of the
  // arguments matters when a list holds duplicates.
  EXPECT_TRUE(Equal_String_Sets(aa, 2, ab, 2));  // one way only
  EXPECT_FALSE(Equal_String_Sets(ab, 2, aa, 2));
  EXPECT_TRUE(Equal_String_Sets(ab, 0, ba, 0));
  EXPECT_FALSE(Equal_String_Sets(ab, 2, ba, 1));
  // Trailing blanks do not count in the comparison, and a comma is a character like others.
  EXPECT_TRUE(Equal_String_Sets({"x,y,z   "}, 1, {"x,y,z"}, 1));
  // `ab` has two elements but the count says three. The answer is false, and the missing element
  // must not be read.
  EXPECT_FALSE(Equal_String_Sets(ab, 3, {"A", "B", "C"}, 3));  // a count beyond an array
}

TEST(Text_Basics, FindFreeUnit) {
  // A unit that an earlier test left open would change the number found below, so the units are
  // closed first. The search starts at 7.
  Close_All_Units();
  int32_t unit = 0;
  Find_Free_Unit(unit);
  EXPECT_EQ(unit, 7);
  ASSERT_EQ(Open_Unit(7, Data("five_lines.txt"), Unit_Status::Old, Unit_Action::Read), Iostat_OK);
  Find_Free_Unit(unit);
  EXPECT_EQ(unit, 8);
  Close_All_Units();
}

// ============================================================================
// Numbers in text
// ============================================================================
TEST(Numbers_In_Text, GetnumReadsEveryWord) {
  // The arrays start full of nines, so that the zeros after the third number show that the
  // function clears the elements it does not fill.
  std::vector<float> v(4, 9.0f);
  std::vector<int32_t> iv(4, 9);
  int32_t n = -1;
  GETNUM("1 2.5 -3", v, iv, n);
  EXPECT_FALSE(Text_Error());
  EXPECT_EQ(n, 3);
  EXPECT_EQ(v, (std::vector<float>{1.0f, 2.5f, -3.0f, 0.0f}));
  EXPECT_EQ(iv, (std::vector<int32_t>{1, 2, -3, 0}));

  // A blank line is no error here: it holds 0 numbers. Get_Values_With_Std reports the same line
  // as "Blank line".
  GETNUM("   ", v, iv, n);
  EXPECT_FALSE(Text_Error());
  EXPECT_EQ(n, 0);
  EXPECT_EQ(v[0], 0.0f);

  // The arrays grow when the line holds more numbers than they have elements.
  std::vector<float> small;
  std::vector<int32_t> ismall;
  // Both arrays come in empty and leave with 6 elements, so a caller need not size them, but must
  // not keep pointers into them across the call.
  GETNUM("1 2 3 4 5 6", small, ismall, n);
  EXPECT_EQ(n, 6);
  ASSERT_EQ(small.size(), 6u);
  EXPECT_EQ(ismall[5], 6);
}

/// The real and the integer GETNUM reads from a line of one word, which must read
/// without error.
struct Getnum_Word {
  float real = 0.0f;
  int32_t integer = 0;
};
Getnum_Word Getnum_Of_Word(const char* word) {
  std::vector<float> v(1);
  // One element in each array is room for the single word.
  std::vector<int32_t> iv(1);
  int32_t n = 0;
  GETNUM(word, v, iv, n);
  EXPECT_FALSE(Text_Error()) << word;
  EXPECT_EQ(n, 1) << word;
  // The checks above do not stop the function when they fail, so an array left empty is answered
  // with 0 instead of being read.
  return {v.empty() ? 0.0f : v[0], iv.empty() ? 0 : iv[0]};
}

TEST(Numbers_In_Text, GetnumWordForms) {
  struct Case {
    const char* word;
    float real;
    int32_t integer;
  };
  // The integer is made of the digits before the decimal point and the sign; the exponent does not
  // act on it. "2E3" gives the real 2000 but the integer 2, "1.5e-3" gives 1, and ".5" gives 0.
  const Case cases[] = {
      {"1.5e-3", 0.0015f, 1}, {"12", 12.0f, 12}, {"2E3", 2000.0f, 2}, {"-0.25", -0.25f, 0},
      {"7.", 7.0f, 7},        {".5", 0.5f, 0},   {"-.5e-1", -0.05f, 0},
  };
  for (const Case& c : cases) {
    const Getnum_Word w = Getnum_Of_Word(c.word);
    EXPECT_FLOAT_EQ(w.real, c.real) << c.word;
    EXPECT_EQ(w.integer, c.integer) << c.word;
  }
}

// Numbers whose power of ten alone would overflow single precision, but which do not.
TEST(Numbers_In_Text, GetnumPowersBeyondSinglePrecision) {
  struct Case {
    const char* word;
    float real;
  };
  // Single precision ends near 3.4e38, so 1e41 alone is infinite although -0.0001e41 is just
  // -1e37. In the other direction 1e-42 has lost most of its digits, while 12345.678e-42 is still
  // a normal number. 1e-39 is below the normal range but not zero; 1e-50 is too small for any
  // single and gives 0.
  const Case cases[] = {
      {"12345.678e-42", 1.2345678e-38f}, {"-0.0001e41", -1.0e37f}, {"250e-40", 2.5e-38f},
      {"1e-39", 1.0e-39f},               {"1e-50", 0.0f},
  };
  for (const Case& c : cases) {
    const Getnum_Word w = Getnum_Of_Word(c.word);
    // The values are compared by their ratio, because near 1e-38 an absolute tolerance would
    // accept anything, zero included. A ratio to an expected 0 does not exist, hence the separate
    // case.
    if (c.real == 0.0f)
      EXPECT_EQ(w.real, 0.0f) << c.word;
    else
      EXPECT_NEAR(w.real / c.real, 1.0f, 2e-6f) << c.word;
  }
  // Too large a number gives infinity and no error; the helper has already checked that the error
  // state is clear. A caller who needs finite values has to test for that.
  EXPECT_TRUE(std::isinf(Getnum_Of_Word("1e39").real));
}

TEST(Numbers_In_Text, GetnumFailures) {
  struct Case {
    const char* line;
    const char* message;
    int32_t count;
  };
  // The count is that of the good numbers before the word that failed, so "7 x 8" gives 1 and the
  // 8 is not read. A plus sign is refused, both before a number and in an exponent. A minus sign
  // or second exponent in the wrong place gives the message about limits.
  const Case cases[] = {
      {"+5", "The variable cannot be computed as a number in GETNUM ", 0},
      {"1E+3", "The variable cannot be computed as a number in GETNUM ", 0},
      {"1-2", "Limits of digit variable exceeded in GETNUM", 0},
      {"1E3.5", "Limits of digit variable exceeded in GETNUM", 0},
      {"1e3E2", "Limits of digit variable exceeded in GETNUM", 0},
      {"2.5 1e3e2", "Limits of digit variable exceeded in GETNUM", 1},
      {"7 x 8", "The variable cannot be computed as a number in GETNUM ", 1},
      // A word that is not one whole number: a second point, a trailing letter, letters
      // alone, a mantissa of no digit, an exponent of no digit.
      {"1.2.3", "The variable cannot be computed as a number in GETNUM ", 0},
      {"4 0..5", "The variable cannot be computed as a number in GETNUM ", 1},
      {"90.000.0", "The variable cannot be computed as a number in GETNUM ", 0},
      {"0.5x", "The variable cannot be computed as a number in GETNUM ", 0},
      {"abc", "The variable cannot be computed as a number in GETNUM ", 0},
      {"E", "The variable cannot be computed as a number in GETNUM ", 0},
      {"-", "The variable cannot be computed as a number in GETNUM ", 0},
      {".", "The variable cannot be computed as a number in GETNUM ", 0},
      {"-.E5", "The variable cannot be computed as a number in GETNUM ", 0},
      {"1E", "Limits of digit variable exceeded in GETNUM", 0},
      {"2 1e-", "Limits of digit variable exceeded in GETNUM", 1},
  };
  for (const Case& c : cases) {
    // Prefilled with fives, so that the zeros checked at index 1 show that the arrays are cleared
    // on failure too. When one good number was read, index 1 is the place of the word that failed.
    std::vector<float> v(3, 5.0f);
    std::vector<int32_t> iv(3, 5);
    int32_t n = -1;
    GETNUM(c.line, v, iv, n);
    EXPECT_TRUE(Text_Error()) << c.line;
    EXPECT_EQ(Text_Error_Text(), Msg(c.message)) << c.line;
    EXPECT_EQ(n, c.count) << c.line;
    EXPECT_EQ(v[1], 0.0f) << c.line;
    EXPECT_EQ(iv[1], 0) << c.line;
  }
}

// The reals of single words, to the bit: the digits are summed in single precision from
// the first, so a reader that summed them otherwise (or rounded the decimal correctly)
// would give other bits for the long ones. The one-number reader agrees with GETNUM on
// every word, and on lines that are not one number.
TEST(Numbers_In_Text, OneNumberReadsTheBitsOfGetnum) {
  struct Case {
    const char* word;
    uint32_t bits;
    int32_t integer;
  };
  // 0x7f800000 is infinity: 45 digits reach about 1.2e44. The integer of that word stops at
  // 2147483647, the largest int32_t, instead of wrapping round. "3.3E38" lies just below the limit
  // of single precision and stays finite.
  const Case cases[] = {
      {"0.123456789012", 0x3dfcd6eau, 0},
      {"-1234567.891", 0xc996b43fu, -1234567},
      {"0.33333333", 0x3eaaaaabu, 0},
      {"1.5e-3", 0x3ac49ba6u, 1},
      {"3.3E38", 0x7f7843b1u, 3},
      {"-2.7182818e0", 0xc02df854u, -2},
      // Digits beyond the tabled powers of ten, both ways.
      {"123456789012345678901234567890123456789012345", 0x7f800000u, 2147483647},
      {".0000000000000000000000000000000000000000000000000000012", 0x00000000u, 0},
  };
  for (const Case& c : cases) {
    const Getnum_Word w = Getnum_Of_Word(c.word);
    // Comparing the bits leaves no tolerance: a result that differs in its last binary digit
    // fails, and so would a zero of the wrong sign.
    EXPECT_EQ(std::bit_cast<uint32_t>(w.real), c.bits) << c.word;
    EXPECT_EQ(w.integer, c.integer) << c.word;
    float one = 5.0f;
    EXPECT_TRUE(Read_One_Getnum_Number(c.word, one)) << c.word;
    EXPECT_EQ(std::bit_cast<uint32_t>(one), c.bits) << c.word;
  }
  // Not one number: none, two, a bad word (alone or after a good one); the error state
  // is GETNUM's.
  for (const char* line : {"", "   ", "1 2", " 7 ", "x", "1 x", "1-2", "1e3e2"}) {
    std::vector<float> v;
    std::vector<int32_t> iv;
    int32_t n = 0;
    GETNUM(line, v, iv, n);
    // The state is copied before Read_One_Getnum_Number runs, because that call sets the same
    // state again and the comparison would otherwise be of the state with itself.
    const bool error = Text_Error();
    const std::string message = Text_Error_Text();
    const bool one = !error && n == 1;
    float x = 5.0f;
    EXPECT_EQ(Read_One_Getnum_Number(line, x), one) << line;
    EXPECT_EQ(Text_Error(), error) << line;
    EXPECT_EQ(Text_Error_Text(), message) << line;
    if (one) {
      EXPECT_EQ(x, v[0]) << line;
    }
  }
}

TEST(Numbers_In_Text, ValuesWithStd) {
  std::vector<float> v(3), s(3);
  int32_t n = 0;
  // The digits in parentheses count in units of the value's last decimal: 1.234(5) means 5 times
  // 0.001, or 0.005. A value without parentheses has a deviation of 0, and what follows the "!" is
  // not read.
  Get_Values_With_Std("1.234(5) 2.0 ! c", v, s, n);
  EXPECT_FALSE(Text_Error());
  ASSERT_EQ(n, 2);
  EXPECT_FLOAT_EQ(v[0], 1.234f);
  EXPECT_FLOAT_EQ(s[0], 0.005f);
  EXPECT_FLOAT_EQ(v[1], 2.0f);
  EXPECT_EQ(s[1], 0.0f);

  // 12.5(12) has one decimal, so its deviation is 12 times 0.1, or 1.2. 7(2) has none, and the
  // deviation is 2 itself. The "#" ends the data even when it stands directly after a number.
  Get_Values_With_Std("12.5(12) 7(2) 3# x", v, s, n);
  EXPECT_FALSE(Text_Error());
  ASSERT_EQ(n, 3);
  EXPECT_FLOAT_EQ(s[0], 1.2f);
  EXPECT_FLOAT_EQ(v[1], 7.0f);
  EXPECT_FLOAT_EQ(s[1], 2.0f);

  // A line that holds a comment and nothing else gives 0 values without an error, unlike the blank
  // line in the failures below.
  Get_Values_With_Std("! only a comment", v, s, n);
  EXPECT_FALSE(Text_Error());
  EXPECT_EQ(n, 0);
}

TEST(Numbers_In_Text, ValuesWithStdFailures) {
  struct Case {
    const char* line;
    const char* message;
    int32_t count;
  };
  // The count tells how far the reading came. Wrong parentheses are found before their value is
  // counted, so "1.5(2" gives 0 and "2 1.5)2(" gives 1 for the 2. A deviation that is no number is
  // found later, so "0.53(2.1.)" gives 1.
  const Case cases[] = {
      {"   ", "Blank line", 0},
      {"1.5(2", "Wrong format using Standard values", 0},
      {"2 1.5)2(", "Wrong format using Standard values", 1},
      {"1 abc", "Bad format", 1},
      {"1.5(x)", "Bad format", 1},  // the value is counted before its deviation fails
      {"(3)", "Bad format", 0},
      {"1.234(5)x", "Wrong format using Standard values", 0},  // nothing after the deviation
      {"2 1.2(3)(4)", "Wrong format using Standard values", 1},
      {"0.5.3(2)", "Bad format", 0},
      {"0.53(2.1.)", "Bad format", 1},
  };
  for (const Case& c : cases) {
    std::vector<float> v(2), s(2);
    int32_t n = -1;
    Get_Values_With_Std(c.line, v, s, n);
    EXPECT_TRUE(Text_Error()) << c.line;
    EXPECT_EQ(Text_Error_Text(), Msg(c.message)) << c.line;
    EXPECT_EQ(n, c.count) << c.line;
  }
}

TEST(Numbers_In_Text, SetNumStd) {
  struct Case {
    float value, std_dev;
    const char* text;
  };
  // In these cases a deviation that begins with 1 keeps two digits and others keep one: 0.0012
  // becomes (12) and 0.0023 becomes (2). The value is then written to the same decimal, so 1.2345
  // with 0.0023 gives 1.235(2). A deviation of 0 gives the value alone, and a blank holds the
  // place of the sign of a positive value.
  const Case cases[] = {
      {1.2345f, 0.0023f, " 1.235(2)"}, {-1.5f, 0.3f, "-1.5(3)"},        {10.0f, 2.5f, " 10(3)"},
      {10.0f, 0.0f, " 10.0000"},       {0.12345f, 0.00012f, " 0.12345(12)"}, {0.12341f, 0.0012f, " 0.1234(12)"},
      {-0.25f, 0.003f, "-0.250(3)"},   {0.5f, 0.0f, " 0.50000"},        {10.5f, 0.0f, " 10.5000"},
      {-0.25f, 0.0f, "-0.2500"},       {123.0f, 4.0f, " 123(4)"},       {5.4321f, 0.0012f, " 5.4321(12)"},
  };
  for (const Case& c : cases) {
    std::string t = "junk";
    SetNum_Std(c.value, c.std_dev, t);
    EXPECT_EQ(t, c.text) << c.value << " " << c.std_dev;
  }
  // Cleared so that the error expected next can come from no other call than the one with the
  // negative deviation. That call also empties the text, so "junk" does not survive as if it were
  // a result.
  Clear_Text_Error();
  std::string t = "junk";
  SetNum_Std(1.0f, -0.1f, t);
  EXPECT_TRUE(Text_Error());
  EXPECT_EQ(Text_Error_Text(), Msg("A negative standard deviation was passed on SetNum_Std procedure!"));
  EXPECT_EQ(t, "");
  // Without room for all the deviation's digits the value loses its last digit.
  SetNum_Std(0.12345f, 0.00012f, t, 10);
  // The full text " 0.12345(12)" needs 12 characters and the limit here is 10. One digit goes from
  // the value and one from the deviation, which keeps both ending at the same decimal: 1 in units
  // of 0.0001.
  EXPECT_EQ(t, " 0.1234(1)");
}

TEST(Numbers_In_Text, SetNumStdKeepsTheDigitsOfLargeValues) {
  // Values whose fixed form with the deviation's decimals is wider than their own
  // seven-digit form are written in full, never as asterisks.
  struct Case {
    float value, std_dev;
    const char* text;
  };
  // The single nearest to 1.0e11 is 99999997952, and its digits are written as they are. The
  // deviations here are in tenths: 0.5 gives (5), 1.0 gives (10), and 0.25, which is 2.5 tenths,
  // gives (3).
  const Case cases[] = {
      {1234567.0f, 0.5f, " 1234567.0(5)"},
      {-2345678.0f, 0.25f, "-2345678.0(3)"},
      {1.0e11f, 1.0f, " 99999997952.0(10)"},
      {123456.7f, 0.5f, " 123456.7(5)"},  // fits its own width as before
  };
  for (const Case& c : cases) {
    std::string t;
    SetNum_Std(c.value, c.std_dev, t);
    EXPECT_EQ(t, c.text) << c.value << " " << c.std_dev;
  }
}

TEST(Numbers_In_Text, RealToText) {
  // The function returns 40 characters whatever the width, with the number in the first `w` of
  // them; the helper cuts off the blank rest, which is checked on its own below.
  auto field = [](float v, int w) { return Real_To_Text(v, w).substr(0, static_cast<std::size_t>(w)); };
  EXPECT_EQ(field(1.2345f, 8), " 1.23450");
  EXPECT_EQ(field(-12.5f, 8), " -12.500");
  EXPECT_EQ(field(0.0f, 8), " 0.00000");
  // Written out, 150000000 has nine digits and does not fit a width of 8, so the exponent form is
  // used: 0.15 times 10 to the 9th. Smaller values use the width for as many decimals as it
  // allows, after one place for the sign.
  EXPECT_EQ(field(1.5e8f, 8), "0.15E+09");
  EXPECT_EQ(field(std::numeric_limits<float>::quiet_NaN(), 8), "     NaN");
  EXPECT_EQ(field(std::numeric_limits<float>::infinity(), 8), "     INF");
  EXPECT_EQ(Real_To_Text(1.0f, 8).size(), 40u);
  EXPECT_EQ(Real_To_Text(1.0f, 8).substr(8), std::string(32, ' '));
}

TEST(Numbers_In_Text, NumColFromNumFmt) {
  struct Case {
    const char* format;
    int32_t columns;
    bool error;
  };
  // The columns are the repeat count times the width, summed: 3 times 10, 2 skipped and 5 make 37.
  // Case and blanks do not matter. A text field, or an X without a count, makes the whole format
  // illegal, and the result is 0 even when a good I5 came before it.
  const Case cases[] = {
      {"(3F10.4,2X,I5)", 37, false}, {"(2I5)", 10, false}, {" ( 2x , f8.3 ) ", 10, false},
      {"(A10)", 0, true},            {"(X)", 0, true},     {"(I5,A3)", 0, true},
  };
  for (const Case& c : cases) {
    // The state is cleared for each case, so that the error of one case cannot be taken for that
    // of the next.
    Clear_Text_Error();
    int32_t n = -1;
    NumCol_from_NumFmt(c.format, n);
    EXPECT_EQ(n, c.columns) << c.format;
    EXPECT_EQ(Text_Error(), c.error) << c.format;
    if (c.error) {
      EXPECT_EQ(Text_Error_Text(), Msg("Illegal format string passed to subroutine:  NumCol_from_NumFmt"));
    }
  }
}

// ============================================================================
// Files of lines and keyword readers
// ============================================================================
const std::vector<std::string> Block = {"title Test", "! cell 9 9 9", "Cell 5.0 6.0 7.0"};

TEST(Keyword_Readers, ValuesAfterAKeyword) {
  std::vector<float> v(6, 1.0f);
  std::vector<int32_t> iv(6, 1);
  int32_t n = -1, first = 1;
  Read_Keyword_Values(Block, first, 3, "cell", v, iv, n);
  EXPECT_FALSE(Text_Error());
  EXPECT_EQ(n, 3);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(v, (std::vector<float>{5.0f, 6.0f, 7.0f, 0.0f, 0.0f, 0.0f}));
  std::string text;
  first = 1;
  Read_Keyword_Values(Block, first, 3, "CELL", v, iv, n, ' ', text);
  EXPECT_EQ(text, "5.0 6.0 7.0");
}

TEST(Keyword_Readers, TextAfterAKeyword) {
  std::string text = "x";
  int32_t first = 1;
  Read_Keyword_Text(Block, first, 3, "title", text);
  EXPECT_EQ(text, "Test");
  EXPECT_EQ(first, 1);
  // A keyword that is not there is no error: the text comes back empty and `first` stays where it
  // was, so the next search can start from the same line.
  Read_Keyword_Text(Block, first, 3, "spgr", text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(first, 1);
  // The keyword may stand inside a longer word; the case of the rest is kept.
  const std::vector<std::string> lines = {"  supercell 1 2 3", "# cell 1 2 3", "CELL A B"};
  first = 1;
  Read_Keyword_Text(lines, first, 99, "cell", text);  // a last line beyond the array
  EXPECT_EQ(text, "1 2 3");
  first = 2;
  Read_Keyword_Text(lines, first, 99, "cell", text, '#');
  EXPECT_EQ(text, "A B");
  EXPECT_EQ(first, 3);
  // Trailing blanks of the keyword must match too.
  first = 1;
  Read_Keyword_Text({"cells 4", "cell 5"}, first, 2, "cell ", text);
  EXPECT_EQ(text, "5");
  EXPECT_EQ(first, 2);
}

TEST(Keyword_Readers, LinesOpenedByAKeywordKeepTheirPlaces) {
  // A line is kept when its first word begins with the keyword, whatever the case, so "CELLS 2"
  // stays. The others become empty lines instead of being removed, because line numbers found in
  // the result have to be valid for the original list too.
  const std::vector<std::string> lines = {"TITLE cell of salt", "  Cell 5 5 5", "! cell 9", "supercell 1",
                                          "CELLS 2", "", "ce"};
  EXPECT_EQ(Lines_Opened_By(lines, "cell"),
            (std::vector<std::string>{"", "  Cell 5 5 5", "", "", "CELLS 2", "", ""}));
  // Read through them, the keyword is its line's first word: the title is passed over.
  std::string text;
  int32_t first = 1;
  Read_Keyword_Text(Lines_Opened_By(lines, "cell"), first, 7, "cell", text);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(text, "5 5 5");
  EXPECT_TRUE(Lines_Opened_By({}, "cell").empty());
}

TEST(Keyword_Readers, KeywordAtTheEndOfALeftAdjustedLine) {
  std::string text = "x";
  int32_t first = 1;
  // The blanks that left adjustment moves to the end, and those that pad the line, match
  // a keyword's trailing blanks; a blank or comment line holds no keyword.
  Read_Keyword_Text({"   ", "! cell ", "  Ce  CELL", "cell 9"}, first, 4, "cell  ", text);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(text, "");
  first = 1;
  // "_CELL_a" agrees with the keyword up to its last character. The search has to go on in the
  // same line after such a near match, where it finds "_cell_b" and the 6 behind it.
  Read_Keyword_Text({"_CELL_a 5 _cell_b 6"}, first, 1, "_cell_B", text);
  EXPECT_EQ(text, "6");
  first = 1;
  text = "x";
  Read_Keyword_Text({"_cell_b 6", " x _CELL_B"}, first, 2, "  _cell_b", text);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(text, "");
  first = 1;
  // The first line is shorter than the keyword and the second has a blank inside it, so neither
  // matches; the search may not read past the end of the short one.
  Read_Keyword_Text({"cel", "ce ll 2"}, first, 2, "cell", text);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(text, "");
}

TEST(Keyword_Readers, TextValuesLeaveTheNumberError) {
  std::vector<float> v(3, 2.0f);
  std::vector<int32_t> iv(3, 2);
  int32_t n = -1, first = 1;
  std::string text;
  // The rest of the line is given as text first and then read as numbers. "P 21/c" is no list of
  // numbers, so the error state is set although the text is right. A caller who wants the text has
  // to disregard or clear that error.
  Read_Keyword_Text_Values({"spgr P 21/c"}, first, 1, "spgr", text, v, iv, n);
  EXPECT_EQ(text, "P 21/c");
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(Text_Error());
  EXPECT_EQ(v[0], 0.0f);
  // The next call that reads its numbers well clears the error left by the one before.
  Read_Keyword_Text_Values({"ncells 2 3"}, first, 1, "ncells", text, v, iv, n);
  EXPECT_FALSE(Text_Error());
  EXPECT_EQ(n, 2);
  EXPECT_EQ(iv[1], 3);
}

TEST(Keyword_Readers, ValuesWithStdAfterAKeyword) {
  const std::vector<std::string> lines = {"cell 5.4321(12) 90", "occ", "bad 1.5(2"};
  std::vector<float> v(2), s(2);
  int32_t n = 0, first = 1;
  Read_Keyword_Values_Std(lines, first, 3, "cell", v, s, n);
  EXPECT_FALSE(Text_Error());
  EXPECT_EQ(n, 2);
  EXPECT_FLOAT_EQ(s[0], 0.0012f);
  EXPECT_EQ(first, 1);
  first = 1;
  Read_Keyword_Values_Std(lines, first, 3, "occ", v, s, n);
  EXPECT_EQ(Text_Error_Text(), Msg("Blank line"));
  EXPECT_EQ(first, 1);
  Read_Keyword_Values_Std(lines, first, 3, "bad", v, s, n);
  EXPECT_EQ(Text_Error_Text(), Msg("Wrong format using Standard values"));
  EXPECT_EQ(first, 1);  // not moved after an error
}

TEST(File_Lines, CountLines) {
  int32_t n = -1;
  Count_File_Lines(Data("five_lines.txt"), n);
  EXPECT_EQ(n, 5);
  // A third argument ends the counting early: with "end" the count is 3 of the 5 lines. One made
  // of blanks gives 0.
  Count_File_Lines(Data("five_lines.txt"), n, "end");
  EXPECT_EQ(n, 3);
  Count_File_Lines(Data("five_lines.txt"), n, "   ");
  EXPECT_EQ(n, 0);
  // A file that does not exist also gives 0, so the count alone does not tell a missing file from
  // one in which nothing was counted.
  Count_File_Lines(Data("no_such_file.txt"), n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Find_Free_Unit_Number(), 7);  // the file was closed again
}

TEST(File_Lines, ReadLinesAndSearchThem) {
  int32_t n = 0;
  // The lines are counted first because Read_File_Lines has to be told how many to read; the same
  // count is then the last line of the keyword search.
  Count_File_Lines(Data("keyword_block.txt"), n);
  ASSERT_EQ(n, 3);
  std::vector<std::string> lines;
  Read_File_Lines(Data("keyword_block.txt"), n, lines);
  EXPECT_FALSE(Text_Error());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "Cell 5.0 6.0 7.0");  // CR LF line ends removed
  std::vector<float> v(3);
  std::vector<int32_t> iv(3);
  int32_t first = 1, count = 0;
  Read_Keyword_Values(lines, first, n, "cell", v, iv, count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(first, 3);
}

TEST(File_Lines, ReadLinesFailures) {
  std::vector<std::string> lines;
  Read_File_Lines("abc.txt", 3, lines);
  EXPECT_TRUE(Text_Error());
  EXPECT_EQ(Text_Error_Text(), Msg("The fileabc.txt does not exist "));
  // Seven lines are asked of a file of five. The error is set, but the lines that were read are
  // kept and the list has the length asked for, its last two elements empty.
  Read_File_Lines(Data("five_lines.txt"), 7, lines);
  EXPECT_TRUE(Text_Error());
  EXPECT_NE(Text_Error_Text().find("five_lines.txt"), std::string::npos);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[4], "line five");
  EXPECT_EQ(lines[5], "");
  // Unit 7 being free again shows that the failed read did not leave its file open.
  EXPECT_EQ(Find_Free_Unit_Number(), 7);
}

TEST(File_Lines, AConnectedFileStaysConnected) {
  Close_All_Units();
  ASSERT_EQ(Open_Unit(9, Data("five_lines.txt"), Unit_Status::Old, Unit_Action::Read), Iostat_OK);
  std::string rec;
  // One record is read so that the unit stands after line one. If the calls below started from
  // there, they would miss that line; instead they start at the beginning of the file.
  Read_Record(9, rec);
  int32_t n = 0;
  Count_File_Lines(Data("five_lines.txt"), n);
  EXPECT_EQ(n, 5);
  EXPECT_TRUE(Unit_Is_Connected(9));
  std::vector<std::string> lines;
  Read_File_Lines(Data("five_lines.txt"), 2, lines);
  EXPECT_EQ(lines[0], "line one");
  // The connection survives but the place in the file does not: after the first record the next
  // would have been line two, and it is now line three. Code that shares a file with these
  // functions has to set its place again.
  ASSERT_EQ(Read_Record(9, rec), Iostat_OK);  // positioned after the lines read
  EXPECT_EQ(rec, "line three");
  Close_All_Units();
}

// ============================================================================
// Free-format line reader
// ============================================================================
TEST(FindFMT, FormatsOfGivenLines) {
  struct Case {
    const char* templ;
    const char* line;
    const char* format;
  };
  // A numeric field takes the blanks before it into its width, while those before a text field are
  // skipped by tr. In the first case "12" is i2, "  3.5" is f5.0, " -0.25" is f6.0, then one blank
  // and a3, together the 17 characters of the line. A digit gives the width of a text field, and B
  // stands for 11. A sign can start the next number without a blank, as in "1.0-2.0".
  const Case cases[] = {
      {"IFF3", "12  3.5 -0.25 abc", "(i2,f5.0,f6.0,tr1,a3)"},
      {"ii", "1 2", "(i1,i2)"},
      {"IFF", "7", "(i1,f1.0,f1.0)"},  // the missing fields read as zero
      {"FF", "1.0-2.0", "(f3.0,f4.0)"},
      {"FF", "1.0E-2 3", "(f6.0,f2.0)"},
      {"F", "-1.5d+03", "(f8.0)"},
      {"I2", "5", "(i1,tr1,a2)"},
      {"5ffif", "INTER 1.5 2 1 0.5", "(a5,f4.0,f2.0,i2,f4.0)"},
      {"I", "   42", "(i5)"},          // a line passed in is not left-adjusted
      {"IB", "3 abcdefghijklmn", "(i1,tr1,a11)"},
      {"I", "1 2 3", "(i1)"},          // data beyond the last field is ignored
  };
  for (const Case& c : cases) {
    // The reset puts the line counter back to 0. Unit 0 means that the line is passed in and not
    // read from a file, and it still counts as one, hence the 1 expected below.
    FindFMT_Reset();
    std::string line = c.line, format;
    FindFMT(0, line, c.templ, format);
    EXPECT_EQ(FindFMT_Error_Code, 0) << c.templ << " " << c.line;
    EXPECT_EQ(format, c.format) << c.templ << " " << c.line;
    EXPECT_EQ(FindFMT_Line_Number, 1);
  }
}

TEST(FindFMT, TheFormatReadsTheLine) {
  std::string line = "12\t3.5 -0.25   abc", format;
  FindFMT(0, line, "IFF3", format);
  ASSERT_EQ(FindFMT_Error_Code, 0);
  EXPECT_EQ(line, "12 3.5 -0.25   abc");  // the separating tab became a blank
  EXPECT_EQ(format, "(i2,f4.0,f6.0,tr3,a3)");
  int32_t i = 0;
  float a = 0, b = 0;
  std::string word;
  // The format fits the line as FindFMT left it, since the tab was changed in place. Line and
  // format have to be used together; the widths 2, 4, 6, 3 and 3 add up to the line's 18
  // characters.
  ASSERT_EQ(Fortran_Read(line, format, i, a, b, word), Iostat_OK);
  EXPECT_EQ(i, 12);
  EXPECT_FLOAT_EQ(a, 3.5f);
  EXPECT_FLOAT_EQ(b, -0.25f);
  EXPECT_EQ(word, "abc");

  // A blank and a tab between two numbers separate them like blanks.
  line = "1 \t2";
  FindFMT(0, line, "II", format);
  ASSERT_EQ(FindFMT_Error_Code, 0);
  int32_t j = 0;
  ASSERT_EQ(Fortran_Read(line, format, i, j), Iostat_OK);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(j, 2);
}

TEST(FindFMT, ErrorCodesOfFields) {
  struct Case {
    const char* templ;
    const char* line;
    int32_t code;
  };
  // Code 3 is a real in an integer field, 4 a repeated point, sign or exponent letter, 5 an
  // exponent in an integer, and 6 an unknown template letter. 7 is a character that does not
  // belong in a number, 8 a field without characters, 10 a text wider than its field, 11 an
  // exponent letter out of place, and 12 a sign without a digit after it.
  const Case cases[] = {
      {"I", "1.5", 3},   {"F", "1..5", 4},  {"F", "--1", 4},  {"F", "1EE5", 4},   {"I", "E5", 5},
      {"IX", "5 6", 6},  {"F", "1.5x", 7},  {"I", "a", 7},    {"1", "\t\tab", 8}, {"I1", "5 \tab", 8},
      {"I1", "5 ab", 0}, {"11", "ab", 10},  {"F", ".E5", 0},  {"F", "E5", 11},    {"F", "1E-E", 11},
      {"F", "- 5", 12},  {"F", "1E- 5", 12}, {"FFF", "1 2-", 12}, {"AI", "abcdefghijklmnop 3", 10},
      {"3I", "abcdef 3", 10},
  };
  for (const Case& c : cases) {
    FindFMT_Reset();
    std::string line = c.line, format;
    FindFMT(0, line, c.templ, format);
    EXPECT_EQ(FindFMT_Error_Code, c.code) << c.templ << " '" << c.line << "'";
  }
}

TEST(FindFMT, ALineWithoutCharactersFailsOnItsFirstField) {
  // A numeric field with nothing left: error 8 without messages.
  for (const char* templ : {"I", "FI", "IFF3"}) {
    FindFMT_Reset();
    std::string line, format;
    FindFMT(0, line, templ, format);
    EXPECT_EQ(FindFMT_Error_Code, 8) << templ;
    EXPECT_EQ(FindFMT_Message_Count, 0) << templ;
    EXPECT_EQ(format, "()") << templ;
  }
  // A text field without characters: error 8 with the messages.
  FindFMT_Reset();
  std::string line = "   ", format;
  FindFMT(0, line, "3I", format);
  EXPECT_EQ(FindFMT_Error_Code, 8);
  ASSERT_EQ(FindFMT_Message_Count, 4);
  EXPECT_EQ(FindFMT_Messages[0], Line(" FindFMT: 0 character in current field !"));
  EXPECT_EQ(FindFMT_Messages[1], Line(" ' '"));
  EXPECT_EQ(FindFMT_Messages[3], Line(" => Please check your input file at line:      1 !"));
  EXPECT_EQ(format, "()");
}

TEST(FindFMT, MessagesPointAtTheFault) {
  // The counter starts at 10, as if ten lines had been read by other means, so the line given here
  // is number 11 in the last message.
  FindFMT_Reset(10);
  std::string line = "1.5", format;
  FindFMT(0, line, "I", format);
  ASSERT_EQ(FindFMT_Error_Code, 3);
  ASSERT_EQ(FindFMT_Message_Count, 4);
  EXPECT_EQ(FindFMT_Messages[0], Line(" FindFMT: integer field found real !"));
  EXPECT_EQ(FindFMT_Messages[1], Line(" '1.5'"));
  // The pointer line allows for the blank and the quote that stand before the text in the message
  // above it: the fault is in column 2, and two dashes put the caret under the point of 1.5.
  EXPECT_EQ(FindFMT_Messages[2], Line(" --^"));
  EXPECT_EQ(FindFMT_Messages[3], Line(" => Please check your input file at line:     11 !"));

  FindFMT_Reset();
  line = "5 6";
  FindFMT(0, line, "IX", format);
  EXPECT_EQ(FindFMT_Error_Code, 6);
  EXPECT_EQ(FindFMT_Messages[0], Line(" FindFMT: invalid field in format descriptor !"));
  // The format stops at the field that failed, without a closing parenthesis, so it must not be
  // used for reading while the error code is not 0.
  EXPECT_EQ(format, "(i1,");  // left unfinished

  FindFMT_Reset();
  FindFMT(0, line, "   ", format);
  EXPECT_EQ(FindFMT_Error_Code, 1);
  EXPECT_EQ(format, "()");
  ASSERT_EQ(FindFMT_Message_Count, 4);  // no column to point at: the pointer line is blank
  EXPECT_EQ(FindFMT_Messages[2], Line(""));
  EXPECT_EQ(FindFMT_Messages[0], Line(" FindFMT: empty format descriptor (0 field) !"));
}

TEST(FindFMT, BuildMessagesOfEveryKind) {
  FindFMT_Reset();
  FindFMT_Error_Code = 0;
  // With an error code of 0 the call leaves no messages, whatever line and column it is given.
  Build_FindFMT_Messages("x", 1);
  EXPECT_EQ(FindFMT_Message_Count, 0);

  // A code below -100 carries the number of a read error: -105 stands for number 5, which is what
  // the message shows.
  FindFMT_Error_Code = -105;
  Build_FindFMT_Messages("abc", 1);
  ASSERT_EQ(FindFMT_Message_Count, 3);
  EXPECT_EQ(FindFMT_Messages[0], Line(" FindFMT: data line FORTRAN read error nber:   5"));
  EXPECT_EQ(FindFMT_Messages[2], Line("  ^----"));

  FindFMT_Error_Code = 2;
  Build_FindFMT_Messages("abc", 3);
  EXPECT_EQ(FindFMT_Messages[0], Line(" FindFMT: data string, read error !"));
  EXPECT_EQ(FindFMT_Messages[2], Line(" ---^"));

  FindFMT_Error_Code = 15;
  // A line of 140 characters does not fit a message of 132, so it is written without quotes after
  // one blank and cut to 131. With no quote before it, column 5 needs four dashes, where column 3
  // of the quoted text above needed three.
  const std::string long_line(140, 'q');
  Build_FindFMT_Messages(long_line, 5);
  EXPECT_EQ(FindFMT_Messages[0], Line(" FMT decode error number:15"));
  EXPECT_EQ(FindFMT_Messages[1], Line(" " + std::string(131, 'q')));
  EXPECT_EQ(FindFMT_Messages[2], Line(" ----^"));

  // A column far beyond the line still gives a pointer line of the message length.
  FindFMT_Error_Code = 7;
  // The largest int32_t shows that the column is limited before it is used as a length, and that
  // adding to it does not overflow. The caret would lie outside the message, so dashes fill the
  // line.
  Build_FindFMT_Messages("abc", std::numeric_limits<int32_t>::max());
  EXPECT_EQ(FindFMT_Messages[2], " " + std::string(131, '-'));
  // The error code is shared with the tests that follow, and this one set it by hand, so it is put
  // back to 0.
  FindFMT_Error_Code = 0;
}

TEST(FindFMT, ReadsDataLinesOfAFile) {
  Close_All_Units();
  const int unit = 12;
  ASSERT_EQ(Open_Unit(unit, Data("findfmt_lines.txt"), Unit_Status::Old, Unit_Action::Read), Iostat_OK);
  FindFMT_Reset();
  std::string line, format;
  // One call may read several lines: comments and blank lines are passed over until a line with
  // data comes, and each of them is counted. The data line is therefore number 3, the number to
  // give a user who looks for it in the file.
  FindFMT(unit, line, "IFF3", format);
  ASSERT_EQ(FindFMT_Error_Code, 0);
  EXPECT_EQ(FindFMT_Line_Number, 3);
  EXPECT_EQ(line, "12  3.5 -0.25 abc");
  EXPECT_EQ(format, "(i2,f5.0,f6.0,tr1,a3)");

  FindFMT(unit, line, "I", format);
  ASSERT_EQ(FindFMT_Error_Code, 0);
  EXPECT_EQ(FindFMT_Line_Number, 5);  // the indented comment line counts
  EXPECT_EQ(line, "7");

  // Lines read by other means are added to the counter, 5 + 10 = 15, so that the numbers in later
  // messages still agree with the file.
  FindFMT_Count_Lines(10);
  EXPECT_EQ(FindFMT_Line_Number, 15);
  FindFMT(unit, line, "I", format);
  // The end of the file is reported as -1 with a single message that calls it not fatal. A loop
  // that reads to the end has to tell it from the positive codes, which stand for faults in the
  // data.
  EXPECT_EQ(FindFMT_Error_Code, -1);
  ASSERT_EQ(FindFMT_Message_Count, 1);
  EXPECT_EQ(FindFMT_Messages[0], Line(" => Non FATAL End of file !,  logical unit:   12"));
  Close_All_Units();
}

TEST(FindFMT, EchoesEveryLineRead) {
  Close_All_Units();
  // The name of the test and the process number make the path differ between test processes that
  // run at the same time, so one does not overwrite or remove the echo of another.
  const std::string echo = (std::filesystem::temp_directory_path() /
      ("orvl_findfmt_echo_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
       std::to_string(::getpid()) + ".txt")).string();
  ASSERT_EQ(Open_Unit(8, Data("findfmt_lines.txt"), Unit_Status::Old, Unit_Action::Read), Iostat_OK);
  ASSERT_EQ(Open_Unit(9, echo, Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  FindFMT_Reset();
  std::string line, format;
  FindFMT(8, line, "I", format, 9);
  // The echo is closed before it is counted, so that what was written is in the file by then.
  Close_All_Units();
  int32_t n = 0;
  Count_File_Lines(echo, n);
  EXPECT_EQ(n, 3);  // the comment, the blank line and the data line
  std::filesystem::remove(echo);
}

TEST(FindFMT, FormatLengthExceeded) {
  FindFMT_Reset();
  std::string line = "1 2 3", format;
  // The last argument limits the length of the format. "(i1,i2,i2)" has 10 characters, so with a
  // limit of 8 the third field finds no room, and the 7 characters built so far remain. With 11 it
  // fits, and the second call clears the error code itself.
  FindFMT(0, line, "III", format, 0, 8);
  EXPECT_EQ(FindFMT_Error_Code, 9);
  EXPECT_EQ(format, "(i1,i2,");
  FindFMT(0, line, "III", format, 0, 11);
  EXPECT_EQ(FindFMT_Error_Code, 0);
  EXPECT_EQ(format, "(i1,i2,i2)");
}

// ============================================================================
// Symbol and setting texts
// ============================================================================
TEST(Symbol_Texts, Coefficients) {
  struct Case {
    const char* text;
    float value;
    bool error;
  };
  // The text is what stands beside a letter in a symbol. Nothing or a sign alone means 1 or -1, as
  // in "x" and "-x". Division by 0 is reported as an error with the value 0, so no infinity enters
  // a matrix.
  const Case cases[] = {
      {"", 1.0f, false},    {"+", 1.0f, false},     {"-", -1.0f, false},   {"1/2", 0.5f, false},
      {"-1/4", -0.25f, false}, {"+1/4", 0.25f, false}, {"3", 3.0f, false}, {"-0.5", -0.5f, false},
      {"a", 0.0f, true},    {"q/2", 0.0f, true},    {"1/0", 0.0f, true},
  };
  for (const Case& c : cases) {
    Clear_Text_Error();
    float v = 99.0f;
    Get_Symbol_Coefficient(c.text, v);
    EXPECT_FLOAT_EQ(v, c.value) << c.text;
    EXPECT_EQ(Text_Error(), c.error) << c.text;
  }
  Clear_Text_Error();
  float v = 0;
  Get_Symbol_Coefficient("1/b", v);
  // The message names the part that could not be read, here the denominator, and not the whole
  // text.
  EXPECT_EQ(Text_Error_Text(), Msg(" The provided symbol is illegal: b"));
}

TEST(Symbol_Texts, Rows) {
  struct Case {
    const char* text;
    std::array<float, 3> row;
    bool error;
  };
  // Each letter may occur once: "x+x" is refused and not summed to 2. A term without a letter adds
  // nothing to the row, so "-x+1/2" gives {-1, 0, 0}. The divisor may stand on either side of the
  // letter: "2x/3" is 2/3 and "1/2x" is 1/2.
  const Case cases[] = {
      {"x-y", {1, -1, 0}, false},        {"-x+1/2", {-1, 0, 0}, false},    {"2x/3", {2.0f / 3, 0, 0}, false},
      {"-y/2", {0, -0.5f, 0}, false},    {"x+x", {1, 0, 0}, true},         {"-x-y-z-1", {0, 0, 0}, false},
      {"", {0, 0, 0}, false},            {"-x+y-z", {-1, 1, -1}, false},   {"1/2x+0.5z", {0.5f, 0, 0.5f}, false},
      {"x-y+z-", {0, 0, 0}, false},      {"+x", {1, 0, 0}, false},         {"2y+1/4", {0, 2, 0}, false},
  };
  for (const Case& c : cases) {
    Clear_Text_Error();
    // The nines show whether each entry of the row is written, the zeros included.
    std::array<float, 3> row = {9, 9, 9};
    Get_Symbol_Row(c.text, row, XYZ);
    EXPECT_EQ(Text_Error(), c.error) << c.text;
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(row[k], c.row[k]) << c.text << " " << k;
  }
  Clear_Text_Error();
  std::array<float, 3> row{};
  Get_Symbol_Row("x+x", row, XYZ);
  EXPECT_EQ(Text_Error_Text(), Msg(" The provided symbol is illegal: x+x"));
}

TEST(Symbol_Texts, Matrices) {
  Matrix3 m{};
  Get_Symbol_Matrix("x,y,z", m, XYZ);
  EXPECT_FALSE(Text_Error());
  EXPECT_EQ(m, (Matrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  // Each part between commas is one row of the matrix. Blanks do not matter, and the 1/2 in the
  // last part is dropped, since a row holds nothing but the coefficients of the letters.
  Get_Symbol_Matrix("x-y, x, z+1/2", m, XYZ);
  EXPECT_EQ(m, (Matrix3{{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}));
  // The part before the first comma is row 1 and the part after the last comma is row 3. With a
  // single comma nothing lies between them, so y lands in the third row and the second is zero,
  // with no error to warn the caller.
  Get_Symbol_Matrix("x,y", m, XYZ);  // one comma: the middle component is empty
  EXPECT_EQ(m, (Matrix3{{{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}}));
  Get_Symbol_Matrix("x,y/q,z", m, XYZ);
  EXPECT_TRUE(Text_Error());
  EXPECT_EQ(m[2], (std::array<float, 3>{0, 0, 1}));  // later rows are still read
}

TEST(Symbol_Texts, Transformations) {
  Matrix3 m{};
  std::array<float, 3> o{9, 9, 9};
  Get_Transformation_From_Text("a,b,c;0,0,0", m, o);
  EXPECT_FALSE(Text_Error());
  EXPECT_EQ(m, (Matrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  EXPECT_EQ(o, (std::array<float, 3>{0, 0, 0}));

  // Capitals and enclosing parentheses are accepted. The first half gives the rows, {1, 1, 0} for
  // "A+B", and the second half the origin.
  Get_Transformation_From_Text("(A+B,B,C;1/2,0,0)", m, o);
  EXPECT_FALSE(Text_Error());
  EXPECT_EQ(m, (Matrix3{{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}}));
  EXPECT_EQ(o, (std::array<float, 3>{0.5f, 0, 0}));

  // The halves may come in either order; the one with the letters is taken as the matrix.
  Get_Transformation_From_Text("0,0,0;a,b,c", m, o);
  EXPECT_EQ(m, (Matrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  // An empty origin component gives 1, not 0, because it is read as a coefficient, and an empty
  // coefficient means 1. A zero has to be written out.
  Get_Transformation_From_Text("a,b,c;0,,0", m, o);
  EXPECT_FALSE(Text_Error());
  EXPECT_EQ(o, (std::array<float, 3>{0, 1, 0}));
  // The fourth code is the separator between the halves, here "|" in place of ";".
  Get_Transformation_From_Text("-c,b,a | 1/4,0,0", m, o, {'a', 'b', 'c', '|'});
  EXPECT_EQ(m, (Matrix3{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}));
  EXPECT_EQ(o, (std::array<float, 3>{0.25f, 0, 0}));
}

TEST(Symbol_Texts, TransformationFailures) {
  Matrix3 m{};
  std::array<float, 3> o{9, 9, 9};
  Get_Transformation_From_Text("a,b,c", m, o);
  EXPECT_EQ(Text_Error_Text(), Msg(" No appropriate separator (;) is present in the input string:a,b,c"));
  Get_Transformation_From_Text("a,b,c;0,0", m, o);
  EXPECT_EQ(Text_Error_Text(), Msg(" Bad origin setting...: 0,0"));
  // The nines are still there: neither a missing separator nor an origin with too few components
  // changes the origin passed in.
  EXPECT_EQ(o, (std::array<float, 3>{9, 9, 9}));
  Get_Transformation_From_Text("a+a,b,c;0,0,0", m, o);
  EXPECT_EQ(Text_Error_Text(), Msg(" Bad matrix setting...:  The provided symbol is illegal: a+a"));
  Get_Transformation_From_Text("a,b,c;0,w,0", m, o);
  EXPECT_EQ(Text_Error_Text(), Msg(" Bad origing setting...:  The provided symbol is illegal: w :: 0,w,0"));
  // Here the origin has its three components and one of them is bad. Unlike the case above, the
  // origin is written, with 0 in the place of the component that could not be read.
  EXPECT_EQ(o[1], 0.0f);
  // Codes given by the caller are not lowered.
  Get_Transformation_From_Text("a,b,c;0,0,0", m, o, {'A', 'B', 'C', ';'});
  EXPECT_TRUE(Text_Error());
}

TEST(Symbol_Texts, FileNamePieces) {
  std::string r;
  Get_File_Extension("data.dat", r);
  EXPECT_EQ(r, ".dat");
  Get_File_Extension("data.dat", r, false);
  EXPECT_EQ(r, "dat");
  Get_File_Extension("data", r);
  EXPECT_EQ(r, "");
  // The point belongs to a folder name and not to the file, so there is no extension. Searching
  // for the last point alone would give ".v2/data".
  Get_File_Extension("./run.v2/data", r);
  EXPECT_EQ(r, "");
  Get_Directory_Part("C:\\x\\y.dat", r);
  EXPECT_EQ(r, "C:\\x");
  Get_Directory_Part("/home/u/y.dat", r);
  EXPECT_EQ(r, "/home/u");
  // A name without a folder comes back whole, so the result must not be taken for a folder without
  // a check. Get_Text_After_Separator does the same when the separator does not occur.
  Get_Directory_Part("y.dat", r);
  EXPECT_EQ(r, "y.dat");
  Get_Text_After_Separator("C:\\x\\y.dat", "\\", r);
  EXPECT_EQ(r, "y.dat");
  Get_Text_After_Separator("abc", ":", r);
  EXPECT_EQ(r, "abc");
}

// ============================================================================
// Fraction and matrix texts
// ============================================================================
TEST(Fraction_Texts, OneAndTwoDigits) {
  using Writer = void (*)(float, std::string&);
  struct Case {
    Writer writer;
    float value;
    const char* text;
  };
  const Writer one = Fraction_Text_OneDigit, two = Fraction_Text_TwoDigit;
  // One digit is the limit for both numerator and denominator in the first writer: 9.5 is 19/2, so
  // it is written as a decimal there and as a fraction by the second. The second finds 1/24, but
  // 0.04, which is 1/25, stays a decimal. An integer too wide for the first writer gives
  // asterisks, as 100 does. Positive values carry a plus sign.
  const Case cases[] = {
      {one, 0.0f, "0"},      {one, 1e-7f, "+0"},        {one, -1e-7f, "0"},      {one, 1.0f, "+1"},
      {one, -1.0f, "-1"},    {one, 0.5f, "+1/2"},       {one, -0.75f, "-3/4"},   {one, 1.5f, "+3/2"},
      {one, 0.1f, "+0.100"}, {one, -0.1f, "-0.1000"},   {one, 9.5f, "+9.500"},   {one, 100.0f, "+**"},
      {one, -3.0f, "-3"},    {one, 2.0f / 3, "+2/3"},   {two, 0.1f, "+1/10"},    {two, 9.5f, "+19/2"},
      {two, 1.0f / 24, "+1/24"}, {two, 0.04f, "+0.0400"}, {two, 12.5f, "+12.5000"}, {two, -2.0f, "-2"},
      {two, 5.0f / 12, "+5/12"}, {two, -13.0f / 24, "-13/24"}, {two, 0.0f, "0"}, {two, -0.04f, "-0.0400"},
  };
  for (const Case& c : cases) {
    std::string t;
    c.writer(c.value, t);
    EXPECT_EQ(t, c.text) << c.value << (c.writer == one ? " one digit" : " two digits");
  }
}

TEST(Fraction_Texts, NonFiniteValuesAreNoFractions) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::string t;
  Fraction_Text_OneDigit(nan, t);
  EXPECT_EQ(t, "NaN");
  Fraction_Text_OneDigit(inf, t);
  EXPECT_EQ(t, "+Inf");
  Fraction_Text_OneDigit(-inf, t);
  EXPECT_EQ(t, "-Inf");
  Fraction_Text_TwoDigit(nan, t);
  EXPECT_EQ(t, "NaN");
  Fraction_Text_TwoDigit(inf, t);
  EXPECT_EQ(t, "+Infinity");
  // The vector text drops the plus signs, and an entry that is not a number does not disturb the
  // entries after it.
  Fraction_Vector_Text_TwoDigit({nan, 0.5f, 1.0f}, t);
  EXPECT_EQ(t, "(NaN,1/2,1)");
}

TEST(Fraction_Texts, FollowTheMathsTolerance) {
  std::string t;
  // 0.34 differs from 1/3 by about 0.0067. That is within the tolerance of 0.01 set here, so the
  // value counts as the fraction; with the usual tolerance it is written as a decimal.
  Set_Tolerance_sp(0.01f);
  Fraction_Text_OneDigit(0.34f, t);
  EXPECT_EQ(t, "+1/3");
  // The tolerance is shared by the code that compares reals, so it has to be put back, or later
  // tests would accept fractions that are too far off.
  Reset_Tolerance_sp();
  Fraction_Text_OneDigit(0.34f, t);
  EXPECT_EQ(t, "+0.340");
}

TEST(Fraction_Texts, Vectors) {
  std::string t;
  Fraction_Vector_Text_OneDigit({0.5f, -0.25f, 1.0f}, t);
  EXPECT_EQ(t, "(1/2,-1/4,1)");
  // The last value is about -0.33337, some 3e-5 away from -1/3. That is too far to count as the
  // fraction, so four decimals are written.
  Fraction_Vector_Text_OneDigit({0.1f, 0.0f, -1.0f / 3.0f * 1.0001f}, t);
  EXPECT_EQ(t, "(0.100,0,-0.3334)");
  Fraction_Vector_Text_TwoDigit({0.0f, 5.0f / 12, -1.0f}, t);
  EXPECT_EQ(t, "(0,5/12,-1)");
  Fraction_Vector_Text_TwoDigit({2.0f / 3, 1.0f / 3, 1.0f / 12}, t);
  EXPECT_EQ(t, "(2/3,1/3,1/12)");
}

TEST(Fraction_Texts, MatrixRows) {
  struct Case {
    Matrix3 m;
    const char* text;
  };
  // A coefficient of 1 is left out, a zero term disappears, and a fraction is written around its
  // letter: 1.5 gives "3a/2" and -0.5 gives "-b/2". A row of zeros leaves nothing between its
  // commas, which Get_Symbol_Matrix reads back as zeros.
  const Case cases[] = {
      {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, "a,b,c"},
      {{{{1, 1, 0}, {-1, 0, 0}, {0, 0, 2}}}, "a+b,-a,2c"},
      {{{{1, 0, -1}, {0, 1, 0}, {1, 0, -1}}}, "a-c,b,a-c"},
      {{{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}}, "a,,c"},
      {{{{0.5f, -0.5f, 0}, {1.5f, 0, 2}, {-2, 11.0f / 12, 1}}}, "a/2-b/2,3a/2+2c,-2a+11b/12+c"},
      {{{{0, -1, 1}, {2, -3, 0}, {0, 0, -1}}}, "-b+c,2a-3b,-c"},
  };
  for (const Case& c : cases) {
    std::string t;
    Matrix_Rows_To_Text(c.m, t, ABC);
    EXPECT_EQ(t, c.text);
    // The text reads back into the matrix.
    Matrix3 back{};
    // The reader needs the same letters as the writer. The matrix starts at zero, so an entry that
    // was not read shows wherever the original is not zero.
    Get_Symbol_Matrix(t, back, ABC);
    EXPECT_FALSE(Text_Error()) << t;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(back[i][j], c.m[i][j], 1e-6) << t;
  }
}

TEST(Fraction_Texts, MatrixTextsReadBack) {
  // Entries n/d with |n| <= 4 and d <= 6 in every combination the generator gives.
  uint32_t seed = 12345;
  // The comma operator first stores the new seed and then returns 15 of its upper bits. The
  // arithmetic is unsigned, so it wraps round without undefined behaviour, and the fixed seed
  // makes a failure repeatable.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int k = 0; k < 400; ++k) {
    Matrix3 m{}, back{};
    // next() % 9 - 4 runs from -4 to 4 and 1 + next() % 6 from 1 to 6: draws of 7 and 2 give 3/3,
    // or 1. The language does not fix which side of the division is drawn first, so another
    // compiler may test other matrices.
    for (auto& row : m)
      for (float& x : row) x = static_cast<float>(static_cast<int>(next() % 9) - 4) / static_cast<float>(1 + next() % 6);
    std::string t;
    Matrix_Rows_To_Text(m, t, XYZ);
    Get_Symbol_Matrix(t, back, XYZ);
    // ASSERT ends the test at the first text that fails and prints it, which is enough to repeat
    // the case by hand; EXPECT could repeat the same fault for hundreds of matrices.
    ASSERT_FALSE(Text_Error()) << t;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) ASSERT_NEAR(back[i][j], m[i][j], 1e-5) << t;
  }
}

}  // namespace
}  // namespace orvl
