// The program's text, number and pair-code utilities, and the chemical formula parser on a
// table of formulas, the malformed ones included.
#include <gtest/gtest.h>

#include <cmath>

#include "programs/sorbanel/sorbanel.hpp"

namespace {

using namespace sorbanel;

// The in-place routines treat a string as a fixed-length field: whatever they remove is made up
// with blanks at the end, and whatever no longer fits is cut off, so the length never changes.
TEST(Sorbanel_Text, EditingInPlace) {
  std::string t = "  a\t   b";
  COMPACT_BLANKS(t);
  EXPECT_EQ(t, std::string("a b") + std::string(5, ' '));
  std::string s = "abcd";
  SHIFT_TEXT(s, 2);
  EXPECT_EQ(s, "  ab");
  s = "abcd";
  SHIFT_TEXT(s, -1);
  EXPECT_EQ(s, "bcd ");
  s = "abcd";
  SHIFT_TEXT(s, 9);
  EXPECT_EQ(s, "    ");
  std::string m = "model_sharpf";
  DELETE_FIRST(m, "sharpf");
  EXPECT_EQ(m, "model_      ");
  std::string d = "a-b-c";
  DELETE_ALL(d, "-");
  EXPECT_EQ(d, "abc  ");
  std::string blank = "   ";
  DELETE_ALL(blank, " ");  // a blank sub would never stop
  EXPECT_EQ(blank, "   ");
  std::string ins = "abef";
  // The trailing blanks of the inserted text are dropped first, giving "ab" + "cd" + "ef"; the
  // result is cut back to four characters, so "ef" falls off the end.
  INSERT_TEXT(ins, "cd  ", 3);
  EXPECT_EQ(ins, "abcd");
  std::string e = "a\\(b\\\\";
  REMOVE_ESCAPES(e);
  EXPECT_EQ(e.substr(0, 4), "a(b\\");
  std::string k = "a1 b2";
  KEEP_LETTERS(k);
  EXPECT_EQ(k, "ab   ");
  // A quote of the other kind inside a quoted part is ordinary text. In the next check an unclosed
  // quote protects everything up to the end.
  EXPECT_EQ(UPPER_OUTSIDE_QUOTES("ab 'cd' \"e'f\" g"), "AB 'cd' \"e'f\" G");
  EXPECT_EQ(LOWER_OUTSIDE_QUOTES("AB 'CD"), "ab 'CD");
}

TEST(Sorbanel_Text, Words) {
  // The size of the vector is the number of places SPLIT_WORDS may fill. It does not grow, which
  // the five-word text at the end relies on.
  std::vector<std::string> w(4);
  int32_t n = 0;
  SPLIT_WORDS("a(b)c", "()", w, n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(w[0], "a");
  EXPECT_EQ(w[1], "b");
  EXPECT_EQ(w[2], "c");
  // A delimiter at the very start yields an empty first word, so the count is still 3.
  SPLIT_WORDS("(b)c", "()", w, n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(w[0], "");
  SPLIT_WORDS("a\\(b c", " ", w, n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(w[0], "a(b");
  SPLIT_WORDS("   ", " ", w, n);
  EXPECT_EQ(n, 0);
  SPLIT_WORDS("a b c d e", " ", w, n);
  EXPECT_EQ(n, -1);  // more words than places: refused
}

TEST(Sorbanel_Text, NumbersFromText) {
  int32_t i = 7, st = 0;
  TEXT_TO_INT4("2.5", i, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(i, 3);
  TEXT_TO_INT4("1.0E", i, st);
  EXPECT_EQ(st, 3);
  // The first read left 3 in `i`; it is set again to show that a refused read leaves the old value
  // alone.
  i = 7;
  TEXT_TO_INT4("3e10", i, st);
  EXPECT_EQ(st, 15);
  EXPECT_EQ(i, 7);
  float f = 1.5f;
  TEXT_TO_REAL4("abc", f, st);
  EXPECT_NE(st, 0);
  EXPECT_EQ(f, 1.5f);
  // The same text is refused for a float, whose largest value is about 3.4e38, and accepted for a
  // double below.
  TEXT_TO_REAL4("1e39", f, st);
  EXPECT_EQ(st, 15);
  double x = 0.0;
  TEXT_TO_REAL8("1e39", x, st);
  EXPECT_EQ(st, 0);
  EXPECT_DOUBLE_EQ(x, 1e39);
  int64_t l = 0;
  // Halves round away from zero: -2.5 gives -3, just as 2.5 gave 3 above.
  TEXT_TO_INT8("-2.5", l, st);
  EXPECT_EQ(l, -3);
}

TEST(Sorbanel_Text, NumbersToText) {
  // One digit always stays after the point, an exponent is carried over untouched, and a text of
  // nothing but zeros is left as it is.
  for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"1.500", "1.5"}, {"2.000", "2.0"}, {"1.500E+01", "1.5E+01"}, {"100.", "100.0"}, {"0.000", "0.0"}, {"000", "000"}}) {
    std::string t = in;
    TRIM_TRAILING_ZEROS(t);
    EXPECT_EQ(t, out) << in;
  }
  std::string t;
  REAL4_TO_TEXT(1.25f, t, "F10.4");
  EXPECT_EQ(t.substr(0, 6), "1.2500");
  INT4_TO_TEXT(100, t, "I5");
  EXPECT_EQ(t.substr(0, 3), "100");
}

TEST(Sorbanel_Text, MatchingDelimiters) {
  int32_t m = 0;
  // Positions count from 1, so 2 is the outer opening bracket and 8 its partner; the inner pair
  // must be skipped.
  MATCHING_DELIMITER("f(a(b)c)", 2, m);
  EXPECT_EQ(m, 8);
  MATCHING_DELIMITER("f(a(b)c)", 8, m);
  EXPECT_EQ(m, 2);
  // The marker -1 shows that neither an unmatched bracket nor a character that is no bracket
  // changes the result.
  m = -1;
  MATCHING_DELIMITER("f(a", 2, m);
  EXPECT_EQ(m, -1);
  MATCHING_DELIMITER("abc", 2, m);
  EXPECT_EQ(m, -1);
  EXPECT_TRUE(IS_LETTER('q'));
  EXPECT_FALSE(IS_LETTER('1'));
  EXPECT_TRUE(IS_DIGIT('7'));
}

TEST(Sorbanel_Text, PairCodesRoundTrip) {
  std::array<int32_t, 4> f{};
  UNPACK_PAIR_CODE(Pack_Pair_Code(5, 7, 1000, 12), f);
  EXPECT_EQ(f, (std::array<int32_t, 4>{5, 7, 1000, 12}));
  // Every field at its largest value: no field may spill into its neighbour, and the shift below
  // shows that nothing lies above bit 53.
  UNPACK_PAIR_CODE(Pack_Pair_Code(1023, 1023, 1048575, 16383), f);
  EXPECT_EQ(f, (std::array<int32_t, 4>{1023, 1023, 1048575, 16383}));
  EXPECT_EQ(Pack_Pair_Code(1023, 1023, 1048575, 16383) >> 54, 0u);
  std::vector<uint64_t> codes;
  const std::vector<int32_t> a = {1, 2}, b = {3, 4}, c = {5, 6}, d = {7, 8};
  Pack_Pair_Codes(codes, a, b, c, d);
  std::vector<std::array<int32_t, 4>> fields;
  UNPACK_PAIR_CODES(codes, fields);
  EXPECT_EQ(fields[1], (std::array<int32_t, 4>{2, 4, 6, 8}));
}

// Symbols are padded to two characters. `different` counts distinct symbols, not entries: CH3CH3
// has four entries but two different elements.
struct Formula_Case {
  const char* formula;
  std::vector<std::pair<std::string, float>> entries;
  int32_t different;
};

TEST(Sorbanel_Formula, TableOfFormulas) {
  // Repeated elements stay separate entries, as with O in (SiO2)3(H2O)0.5, where the group
  // multipliers give 2*3 = 6 and 1*0.5. The count 1.234567 is expected as 1.2345, cut and not
  // rounded.
  const std::vector<Formula_Case> cases = {
      {"Ca(OH)2", {{"Ca", 1}, {"O ", 2}, {"H ", 2}}, 3},
      {"Mg3(PO4)2", {{"Mg", 3}, {"P ", 2}, {"O ", 8}}, 3},
      {"(H2O)2", {{"H ", 4}, {"O ", 2}}, 2},
      {"CH3CH3", {{"C ", 1}, {"H ", 3}, {"C ", 1}, {"H ", 3}}, 2},
      {"CO", {{"C ", 1}, {"O ", 1}}, 2},
      {"Co", {{"Co", 1}}, 1},
      {"Fe0.5Ni1.234567", {{"Fe", 0.5f}, {"Ni", 1.2345f}}, 2},
      {"(SiO2)3(H2O)0.5", {{"Si", 3}, {"O ", 6}, {"H ", 1}, {"O ", 0.5f}}, 3},
      {"", {}, 0},
  };
  for (const Formula_Case& c : cases) {
    SCOPED_TRACE(c.formula);
    std::vector<std::string> sym(Formula_Capacity);
    std::vector<float> cnt(Formula_Capacity);
    // Starting at -1 makes the empty formula a real check, since its zeros must be written by the
    // parser.
    int32_t n = -1, d = -1;
    EXPECT_EQ(PARSE_FORMULA(c.formula, sym, cnt, &n, &d), "");
    ASSERT_EQ(n, static_cast<int32_t>(c.entries.size()));
    EXPECT_EQ(d, c.different);
    for (std::size_t k = 0; k < c.entries.size(); ++k) {
      EXPECT_EQ(sym[k], c.entries[k].first);
      EXPECT_FLOAT_EQ(cnt[k], c.entries[k].second);
    }
  }
}

TEST(Sorbanel_Formula, MalformedFormulasGetAMessage) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"Fe1.2.3O", "Not a number"},
      {"(CH3)2CO", "Elements after the multiplier"},
      {"2(H2O)", "A multiplier before any element"},
      {"2H2O", "Elements after the multiplier"},
      {"Ca3(Al(OH)2)2", "Nested groups"},
      {"Ca(OH2", "Unbalanced"},
      {"HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH", "longer than 40"},
      {"HHeLiBeBCNOFNeNaMgAlSiPSClArKCaSc", "Too many elements"},
      {"(H)(H)(H)(H)(H)(H)(H)(H)(H)(H)(H)(H)(H)(H)(H)(H)(H)(H)(H)(H)(H)", "Formula is too long! Limited to  20 elements"},
      {"Fe O", "Not an element symbol"},
  };
  for (const auto& [formula, text] : cases) {
    SCOPED_TRACE(formula);
    // The outputs are filled with recognisable values so that a refused formula can be shown to
    // leave them as they were.
    std::vector<std::string> sym(Formula_Capacity, "Xx");
    std::vector<float> cnt(Formula_Capacity, 9.0f);
    int32_t n = -1;
    const std::string message = PARSE_FORMULA(formula, sym, cnt, &n);
    EXPECT_NE(message.find(text), std::string::npos) << message;
    EXPECT_EQ(n, -1);
    EXPECT_EQ(sym[0], "Xx");  // outputs unchanged
  }
}

TEST(Sorbanel_Formula, PlainFormula) {
  std::vector<std::string> sym(3);
  std::vector<float> cnt(3);
  int32_t n = 0;
  // The formula is passed as a variable because the call uses it up: a successful parse leaves
  // blanks of the same length.
  std::string f = "Fe2O3";
  EXPECT_EQ(PARSE_PLAIN_FORMULA(f, sym, cnt, n), "");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(f, "     ");
  std::string g = "3Fe";
  EXPECT_NE(PARSE_PLAIN_FORMULA(g, sym, cnt, n), "");
}

}  // namespace
