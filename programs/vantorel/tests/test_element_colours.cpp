// The default colour and radius of every species, hydrogen to radon, and the forms of a
// symbol that match.
#include <gtest/gtest.h>

#include <fstream>

#include "programs/vantorel/element_colours.hpp"

namespace {

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF, which a plain char may hold.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Rows must stand in order of atomic number, since z counts them and is used to ask for the
// symbol.
TEST(Species_Table, EveryRowInBothForms) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/element_colour_rows.txt");
  std::string symbol;
  float r = 0, g = 0, b = 0, radius = 0;
  int32_t z = 0;
  while (in >> symbol >> r >> g >> b >> radius) {
    ++z;
    EXPECT_EQ(vt::Species_Symbol(z), symbol);
    // A one-letter symbol is tried with a trailing blank and without, as "H " and "H"; a
    // two-letter one as written and in capitals, as "Fe" and "FE".
    const std::vector<std::string> forms = symbol.size() == 1 ? std::vector<std::string>{symbol + " ", symbol}
                                                              : std::vector<std::string>{symbol, Upper(symbol)};
    for (const std::string& form : forms) {
      EXPECT_EQ(vt::Species_Colour(form), (vt::Rgba{r, g, b, 1.0f})) << form;
      EXPECT_EQ(vt::Species_Radius(form), radius) << form;
    }
  }
  // Reading stops at the first row that does not parse, and without this count a file that yields
  // no rows would pass.
  EXPECT_EQ(z, vt::Species_Count);
}

TEST(Species_Table, OtherFormsGetTheDefaultRow) {
  const vt::Rgba grey{0.5f, 0.5f, 0.5f, 1.0f};
  // Matching is strict about the first letter's case, leading blanks and trailing digits or signs.
  // "U " is well formed, but uranium lies beyond radon, where the table ends.
  for (const char* s : {"fe", "O2", "U ", " O", "Xx", "", "o ", "C+"}) {
    EXPECT_EQ(vt::Species_Colour(s), grey) << '"' << s << '"';
    EXPECT_EQ(vt::Species_Radius(s), 1.0f) << '"' << s << '"';
  }
  // A one-letter symbol followed by a lower-case letter is another element, or none.
  EXPECT_EQ(vt::Species_Radius("Ti"), vt::Species_Radius("TI"));
  EXPECT_NE(vt::Species_Radius("Ti"), vt::Species_Radius("T "));
  EXPECT_EQ(vt::Species_Colour("Fe"), (vt::Rgba{0.62f, 0.31f, 0.01f, 1.0f}));
  EXPECT_EQ(vt::Species_Radius("FE"), 0.75f);
  EXPECT_EQ(vt::Species_Colour("O "), (vt::Rgba{0.80f, 0.10f, 0.10f, 1.0f}));
  EXPECT_EQ(vt::Species_Radius("O "), 1.26f);
  EXPECT_EQ(vt::Species_Colour("RB"), (vt::Rgba{0.55f, 0.05f, 0.59f, 1.0f}));
}

TEST(Species_Table, PairsThatShareAColour) {
  const std::pair<const char*, const char*> pairs[] = {{"H", "He"}, {"Ne", "Ar"}, {"Cu", "Ir"}, {"Zn", "Eu"},
                                                       {"Rb", "Pt"}, {"Y", "Bi"},  {"Nb", "Cs"}, {"Pm", "Hg"},
                                                       {"Re", "Au"}, {"Po", "Rn"}};
  for (const auto& [a, b] : pairs) EXPECT_EQ(vt::Species_Colour(a), vt::Species_Colour(b)) << a << " " << b;
  // Neon has the same grey as the default row, so a colour alone cannot tell whether a species was
  // found.
  EXPECT_EQ(vt::Species_Colour("Ne"), vt::Species_Colour("Xx"));
}

}  // namespace
