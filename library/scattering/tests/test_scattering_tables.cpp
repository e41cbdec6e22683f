// Tests of the scattering and chemical tables: their fill-and-release protocol,
// the rows that the table definitions fix, the invariants of every entry and
// the look-ups by element symbol.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "library/scattering/scattering_tables.hpp"

using namespace orvl;

namespace {

/// Every table released before and after each test.
class Tables : public ::testing::Test {
 protected:
  // The tables are thread-wide variables that outlive a test, so entries left by one test would
  // still be there for the next one in the same process. Starting from absent tables is what lets
  // a test check that a look-up fills its table, or that a search in an absent table gives 0.
  void SetUp() override { Release(); }
  void TearDown() override { Release(); }
  static void Release() {
    // The order of the four releases does not matter. Each one must accept an absent table,
    // because most of the tables were not filled by the test that has just run.
    Free_Chem_Info_Table();
    Free_Xray_Form_Table();
    Free_Anomalous_Scattering_Table();
    Remove_Magnetic_Form();
  }
};

/// The entry of a lower-case label padded to four characters, 0 when absent.
int32_t Xray_Position(const std::string& label) {
  // Pads a copy, so that the comparison below is over the full stored width: "cv" becomes "cv  ".
  // The resize also cuts, so a label of more than four characters would be searched by its first
  // four.
  std::string key = label;
  key.resize(4, ' ');
  // The table must be filled before the call, since the loop reads entries 1 to 214 without asking
  // whether they exist. The first match wins, and the labels are unique.
  for (int32_t i = 1; i <= Xray_Coeff_Table_Size; ++i)
    if (Xray_Coeff_Entry(i).Label == key) return i;
  return 0;
}

// Evaluates the four-Gaussian sum with s in reciprocal angstrom. At s = 0 every exponential is 1,
// so the result is the sum of the a values plus c, which is the number of electrons of the atom or
// ion.
float Form_Factor(const Xray_Coeff_Type& x, float s) {
  float f = x.c;
  for (int k = 0; k < 4; ++k) f += x.a[k] * std::exp(-x.b[k] * s * s);
  return f;
}

// ---------------------------------------------------------------------------
// Element table
// ---------------------------------------------------------------------------
struct Element_Row_Case {
  // Entry number counted from 1, as Element_Table_Entry takes it, not the position in the vector.
  int32_t index;
  const char* symbol;
  // Written without padding; the test pads it to the stored width before comparing.
  const char* name;
  int32_t z;
  // The rows are brace-initialised by position, so the order of these members has to stay the
  // order of the numbers in each row.
  float weight, cov, waals, vol;
  std::array<int32_t, 5> states;
  // Slot k is the radius of the ion whose state stands in slot k of states. A listed state may
  // have radius 0: uranium has four states but only the first two have a radius.
  std::array<float, 5> radii;
  float b, incoh, abs;
};

// Compares whole rows field by field, among them the three extra entries at the end. Entry 106
// repeats the atomic number 5 of boron, and entries 107 and 108 repeat the 1 of hydrogen, so an
// atomic number does not identify an entry.
TEST_F(Tables, ElementTellingRows) {
  const Element_Row_Case rows[] = {
      {1, "H ", "Hydrogen", 1, 1.00797f, 0.32f, 1.33f, 14.1f, {-1, 1, 0, 0, 0}, {2.08f, 0, 0, 0, 0}, -0.3739f, 80.26f, 0.3326f},
      {6, "C ", "Carbon", 6, 12.011f, 0.77f, 1.7f, 5.3f, {2, -4, 4, 0, 0}, {2.6f, 0.15f, 0, 0, 0}, 0.6646f, 0.001f, 0.0035f},
      {8, "O ", "Oxygen", 8, 15.9994f, 0.73f, 1.5f, 14.0f, {-2, 6, 0, 0, 0}, {1.4f, 0.09f, 0, 0, 0}, 0.5803f, 0.0f, 0.00019f},
      {26, "FE", "Iron", 26, 55.847f, 1.17f, 2.44f, 7.1f, {2, 3, 0, 0, 0}, {0.76f, 0.64f, 0, 0, 0}, 0.945f, 0.4f, 2.56f},
      {64, "GD", "Gadolinium", 64, 157.25f, 1.61f, 2.89f, 19.9f, {3, 0, 0, 0, 0}, {1.02f, 0, 0, 0, 0}, 0.65f, 0.0f, 49700.0f},
      {70, "YB", "Ytterbium", 70, 173.04f, 0.0f, 3.04f, 24.8f, {2, 3, 0, 0, 0}, {1.13f, 0.94f, 0, 0, 0}, 1.243f, 4.0f, 34.8f},
      {84, "PO", "Polonium", 84, 209.0f, 1.46f, 2.6f, 22.7f, {2, 4, 0, 0, 0}, {0, 0, 0, 0, 0}, 0.0f, 0.0f, 0.0f},
      {92, "U ", "Uranium", 92, 238.029f, 1.42f, 2.68f, 12.5f, {3, 4, 5, 6, 0}, {1.11f, 0.97f, 0, 0, 0}, 0.8417f, 0.005f, 7.57f},
      {104, "KU", "", 104, 261.0f, 0, 0, 0, {4, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, 0, 0},
      {106, "BS", "Boron-11", 5, 10.81f, 0.82f, 1.93f, 4.6f, {3, 0, 0, 0, 0}, {0.2f, 0, 0, 0, 0}, 0.665f, 1.7f, 767.0f},
      {107, "ZE", "Zero-scatter", 1, 0.0f, 0.82f, 1.93f, 4.6f, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, 0, 0},
      {108, "D ", "Deuterium", 1, 2.00797f, 0.32f, 1.33f, 14.1f, {-1, 1, 0, 0, 0}, {2.08f, 0, 0, 0, 0}, 0.6671f, 0, 0},
  };
  Set_Chem_Info();
  // An assertion that ends the test, because the loop below reads up to entry 108 and has no use
  // in a table of another size.
  ASSERT_EQ(Element_Table.size(), 108u);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.symbol);
    const Element_Data_Type& e = Element_Table_Entry(r.index);
    EXPECT_EQ(e.Symbol, r.symbol);
    std::string name = r.name;
    // "Iron" gains eight blanks, "Zero-scatter" already has twelve characters, and the empty name
    // of KU becomes twelve blanks.
    name.resize(12, ' ');
    EXPECT_EQ(e.Name, name);
    EXPECT_EQ(e.Atomic_Number, r.z);
    EXPECT_FLOAT_EQ(e.Atomic_Weight, r.weight);
    EXPECT_FLOAT_EQ(e.Covalent_Radius, r.cov);
    EXPECT_FLOAT_EQ(e.Waals_Radius, r.waals);
    EXPECT_FLOAT_EQ(e.Atomic_Volume, r.vol);
    // The states are integers and are compared exactly and in order, so a row with the same states
    // in other slots fails. The radii are compared slot by slot with the rounding tolerance of a
    // float.
    EXPECT_EQ(e.Oxidation_States, r.states);
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(e.Ionic_Radii[k], r.radii[k]);
    EXPECT_FLOAT_EQ(e.Scatt_Length, r.b);
    EXPECT_FLOAT_EQ(e.Incoh_Cross_Section, r.incoh);
    EXPECT_FLOAT_EQ(e.Abs_Cross_Section, r.abs);
  }
}

// Fixes the position of each symbol. Other code may number elements by position, so an inserted or
// moved row shows up here at the first entry that differs.
TEST_F(Tables, ElementOrderSymbolsAndNames) {
  const char* symbols =
      "H HE LI BE B C N O F NE NA MG AL SI P S CL AR K CA SC TI V CR MN FE CO NI CU ZN GA GE AS SE BR KR RB SR "
      "Y ZR NB MO TC RU RH PD AG CD IN SN SB TE I XE CS BA LA CE PR ND PM SM EU GD TB DY HO ER TM YB LU HF TA "
      "W RE OS IR PT AU HG TL PB BI PO AT RN FR RA AC TH PA U NP PU AM CM BK CF ES FM MD NO LR KU HA BS ZE D";
  Set_Chem_Info();
  std::vector<std::string> list;
  // Splits the list at single blanks. p marks the start of a symbol and q runs to the blank or the
  // final NUL; p then moves past the blank, or stays on the NUL and ends the loop. For "H HE" the
  // first pass yields "H" and the second "HE". The blank closing each line of the literal is
  // needed, or "SR" and "Y" would join into one symbol.
  for (const char *p = symbols, *q; *p; p = *q ? q + 1 : q) {
    for (q = p; *q && *q != ' '; ++q) {
    }
    std::string s(p, q);
    // One-letter symbols are stored with a blank, so "H" has to become "H " before it can equal an
    // entry.
    s.resize(2, ' ');
    list.push_back(s);
  }
  // Checks the expected list itself before it is indexed with i - 1 below.
  ASSERT_EQ(list.size(), 108u);
  std::set<std::string> unique;
  for (int32_t i = 1; i <= Element_Table_Size; ++i) {
    const auto& e = Element_Table_Entry(i);
    EXPECT_EQ(e.Symbol, list[static_cast<std::size_t>(i - 1)]) << i;
    // Up to entry 105 the position is the atomic number. The three extra entries break this: they
    // carry 5, 1 and 1.
    if (i <= 105) {
      EXPECT_EQ(e.Atomic_Number, i);
    }
    EXPECT_EQ(e.Name.size(), 12u);
    unique.insert(e.Symbol);
  }
  // The set drops repeats, so 108 members mean that no symbol occurs twice and that a search by
  // symbol has at most one answer.
  EXPECT_EQ(unique.size(), 108u);
  EXPECT_EQ(Element_Table_Entry(13).Name, "Aluminum    ");
  EXPECT_EQ(Element_Table_Entry(16).Name, "Sulfur      ");
  EXPECT_EQ(Element_Table_Entry(55).Name, "Cesium      ");
  EXPECT_EQ(Element_Table_Entry(59).Name, "Praseodymium");
  EXPECT_EQ(Element_Table_Entry(91).Name, "Protactinium");
  EXPECT_EQ(Element_Table_Entry(105).Name, std::string(12, ' '));
  EXPECT_EQ(Element_Table_Entry(106).Atomic_Number, 5);
}

// Each list names the elements whose field is exactly 0. The comparison is between two truth
// values, so it fails both ways: for a zero that is not listed and for a listed element that has a
// value. Filling in a missing constant therefore needs the matching list changed too.
TEST_F(Tables, ElementZeroLists) {
  const char* cov = "YB AT RN FR RA AC PA NP PU AM CM BK CF ES FM MD NO LR KU HA";
  const char* waals = "ES FM MD NO LR KU HA";
  const char* vol = "TC PM AT RN FR AC PU CM BK CF ES FM MD NO LR KU HA";
  const char* len = "PO AT RN FR AC BK CF ES FM MD NO LR KU HA ZE";
  const char* incoh = "HE O SB XE CE GD IR PO AT RN FR RA AC TH PU CM BK CF ES FM MD NO LR KU HA ZE D";
  const char* absn = "PO AT RN FR AC BK CF ES FM MD NO LR KU HA ZE D";
  // Tells whether a symbol stands in a list as a whole word. Both the list and the trimmed symbol
  // get a blank on each side, so "O " is searched as " O " and is not found inside " PO AT ",
  // where a plain search for "O" would succeed.
  auto in = [](const char* list, const std::string& sym) {
    std::string s = " " + std::string(list) + " ";
    std::string t = sym;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return s.find(" " + t + " ") != std::string::npos;
  };
  Set_Chem_Info();
  for (int32_t i = 1; i <= Element_Table_Size; ++i) {
    const auto& e = Element_Table_Entry(i);
    SCOPED_TRACE(e.Symbol);
    EXPECT_EQ(e.Covalent_Radius == 0.0f, in(cov, e.Symbol));
    EXPECT_EQ(e.Waals_Radius == 0.0f, in(waals, e.Symbol));
    EXPECT_EQ(e.Atomic_Volume == 0.0f, in(vol, e.Symbol));
    EXPECT_EQ(e.Scatt_Length == 0.0f, in(len, e.Symbol));
    EXPECT_EQ(e.Incoh_Cross_Section == 0.0f, in(incoh, e.Symbol));
    EXPECT_EQ(e.Abs_Cross_Section == 0.0f, in(absn, e.Symbol));
    // Entry 107 is the zero scatterer, whose weight is 0.
    if (i != 107) {
      EXPECT_GT(e.Atomic_Weight, 0.0f);
    }
  }
  // The neighbours of YB, the mass numbers of the radioactive elements.
  EXPECT_FLOAT_EQ(Element_Table_Entry(69).Covalent_Radius, 1.56f);
  EXPECT_FLOAT_EQ(Element_Table_Entry(71).Covalent_Radius, 1.56f);
  const std::pair<int32_t, float> masses[] = {{28, 58.7f}, {22, 47.867f}, {43, 97}, {61, 145}, {85, 210},
                                             {86, 222}, {87, 223}, {88, 226.0254f}, {89, 227}, {93, 237.0482f},
                                             {94, 244}, {95, 243}, {96, 247}, {97, 247}, {98, 251}, {99, 254},
                                             {100, 257}, {101, 258}, {102, 255}, {103, 260}, {105, 262}};
  // Entry numbers up to 105 equal atomic numbers, so the first member of each pair can be read as
  // either.
  for (auto [i, m] : masses) EXPECT_FLOAT_EQ(Element_Table_Entry(i).Atomic_Weight, m) << i;
}

TEST_F(Tables, ElementOxidationStatesAsListed) {
  Set_Chem_Info();
  auto ox = [](int32_t i) { return Element_Table_Entry(i).Oxidation_States; };
  // The order within a row is part of the check: nitrogen starts with 2, not with -3. Since radii
  // are matched to states by slot, sorting the states alone would assign radii to the wrong ions.
  EXPECT_EQ(ox(7), (std::array<int32_t, 5>{2, -3, 3, 4, 5}));   // N
  EXPECT_EQ(ox(25), (std::array<int32_t, 5>{2, 3, 4, 6, 7}));   // MN
  EXPECT_EQ(ox(75), (std::array<int32_t, 5>{1, 2, 4, 6, 7}));   // RE
  EXPECT_EQ(ox(85), (std::array<int32_t, 5>{-1, 1, 3, 5, 7}));  // AT
  EXPECT_FLOAT_EQ(Element_Table_Entry(14).Ionic_Radii[0], 2.71f);  // SI -1
  // Entries without any oxidation state hold 0 in all five slots. Entry 104 is not in this list
  // because it has the state 4.
  for (int32_t i : {2, 10, 18, 36, 54, 86, 99, 100, 101, 102, 103, 105, 107})
    EXPECT_EQ(ox(i), (std::array<int32_t, 5>{})) << i;
  // Pauling crystal radii of the alkali and halide ions.
  EXPECT_FLOAT_EQ(Element_Table_Entry(19).Ionic_Radii[0], 1.33f);
  EXPECT_FLOAT_EQ(Element_Table_Entry(53).Ionic_Radii[0], 2.16f);
}

TEST_F(Tables, ElementFillAndRelease) {
  Free_Chem_Info_Table();  // absent: nothing happens
  EXPECT_TRUE(Element_Table.empty());
  Set_Chem_Info();
  // The address of the first entry is kept to tell a refill in place from a new allocation. An
  // equal address after the second fill shows that the storage was kept.
  const Element_Data_Type* storage = Element_Table.data();
  // Spoils one entry, so that the next fill has something to restore. A fill that returned early
  // for a present table would leave -1 here.
  Element_Table_Entry(26).Atomic_Weight = -1.0f;
  Set_Chem_Info();
  EXPECT_EQ(Element_Table.data(), storage);
  EXPECT_FLOAT_EQ(Element_Table_Entry(26).Atomic_Weight, 55.847f);
  Free_Chem_Info_Table();
  EXPECT_TRUE(Element_Table.empty());
  float mass = 0.0f;
  Get_Atomic_Mass("Fe", mass);  // a look-up refills the table
  EXPECT_EQ(Element_Table.size(), 108u);
  EXPECT_FLOAT_EQ(mass, 55.847f);
}

TEST_F(Tables, FillsRestoreTablesWhoseSizeWasChanged) {
  // A caller that shortened or lengthened a present table gets the full table back
  // from the next fill (the fill never writes past the end).
  struct Case {
    const char* name;
    // Both magnetic cases use the same routine, since one call fills all four magnetic tables.
    std::function<void()> fill;
    // Changes the size of the table directly, behind the back of its fill routine. Lengthening
    // appends default entries, with empty texts and zeros; shortening drops the last rows.
    std::function<void(std::size_t)> resize;
    std::function<std::size_t()> size;
    // Number of entries the table must have after a fill, whatever its size was before.
    std::size_t expected;
  } cases[] = {
      {"elements", Set_Chem_Info, [](std::size_t n) { Element_Table.resize(n); }, [] { return Element_Table.size(); }, 108},
      {"xray", Set_Xray_Form_Table, [](std::size_t n) { Xray_Coeff_Table.resize(n); },
       [] { return Xray_Coeff_Table.size(); }, 214},
      {"dispersion", Set_Anomalous_Scattering_Table, [](std::size_t n) { Dispersion_Table.resize(n); },
       [] { return Dispersion_Table.size(); }, 98},
      {"j0", Set_Magnetic_Form_Table, [](std::size_t n) { Magnetic_Form.resize(n); }, [] { return Magnetic_Form.size(); }, 119},
      {"j6", Set_Magnetic_Form_Table, [](std::size_t n) { Magnetic_j6.resize(n); }, [] { return Magnetic_j6.size(); }, 39},
  };
  for (const Case& c : cases) {
    // One size below and one above the right one: for the elements, 3 and 113. The first needs
    // rows added again, the second needs the surplus removed.
    for (std::size_t n : {std::size_t{3}, c.expected + 5}) {
      // The first fill makes a complete table to be resized, so that the second one meets a
      // present table of the wrong size and not an absent one.
      c.fill();
      c.resize(n);
      c.fill();
      EXPECT_EQ(c.size(), c.expected) << c.name << " " << n;
    }
  }
  // The right size alone would not show that the added entries were written. The last entry of
  // each table is the one a fill with too short a loop would leave blank.
  EXPECT_EQ(Element_Table_Entry(108).Symbol, "D ");
  EXPECT_EQ(Xray_Coeff_Entry(214).Label, "d   ");
  EXPECT_EQ(Dispersion_Entry(98).Symbol, "ze");
  EXPECT_EQ(Magnetic_Form_Entry(Magnetic_Form, 119).Label, "JO1 ");
  EXPECT_EQ(Magnetic_Form_Entry(Magnetic_j6, 39).Label, "PR3 ");
}

TEST_F(Tables, ElementFirstByAtomicNumber) {
  Set_Chem_Info();
  // Returns the lowest entry number with the given atomic number, 0 when there is none. A search
  // that ran backwards would give 108 (D) for 1 and 106 (BS) for 5, not hydrogen and boron.
  auto first = [](int32_t z) {
    for (int32_t i = 1; i <= Element_Table_Size; ++i)
      if (Element_Table_Entry(i).Atomic_Number == z) return i;
    return 0;
  };
  EXPECT_EQ(first(1), 1);
  EXPECT_EQ(first(5), 5);
  int32_t count = 0;
  // The comparison adds 1 or 0. The three entries counted are H, ZE and D.
  for (const auto& e : Element_Table) count += e.Atomic_Number == 1;
  EXPECT_EQ(count, 3);
}

// ---------------------------------------------------------------------------
// Look-ups by symbol
// ---------------------------------------------------------------------------
TEST_F(Tables, ChemSymbolOfLabels) {
  struct Case {
    // The expected results show the rules. Leading blanks are skipped ("  Cu1"), a digit after the
    // first letter ends the symbol ("C1A" gives "C "), and case is set to capital then small. "CA"
    // gives "Ca", so such a label reads as calcium, not as carbon. A leading digit is kept: "3Fe"
    // gives "3f", which is no element.
    const char* label;
    const char* symbol;
    int32_t z;  // -7: left unchanged
  } cases[] = {{"fe3+", "Fe", 26}, {"O2-", "O ", 8}, {"  Cu1", "Cu", 29}, {"CA", "Ca", 20}, {"C1A", "C ", 6},
               {"D1", "D ", 1},    {"Ow1", "Ow", -7}, {"", "  ", -7},     {"3Fe", "3f", -7}};
  for (const auto& c : cases) {
    // Starts with a text that none of the cases expects, so the blanks expected for an empty label
    // must really have been written.
    std::string symbol = "xx";
    // No entry has a negative atomic number, so finding -7 afterwards proves that the look-up did
    // not write the number.
    int32_t z = -7;
    // No fill comes before this call. The first case gets its 26 only if the look-up fills the
    // absent table by itself.
    Get_Chem_Symbol(c.label, symbol, z);
    EXPECT_EQ(symbol, c.symbol) << c.label;
    EXPECT_EQ(z, c.z) << c.label;
  }
  std::string symbol;
  Get_Chem_Symbol("ni2+", symbol);
  EXPECT_EQ(symbol, "Ni");
}

TEST_F(Tables, ElementSymbolsInEveryCaseAndNoOtherWord) {
  // Every named row of the element table is an element, whatever the case of its letters
  // and the blanks around it; the rows without a name (KU, HA) and the zero scatterer are not.
  Set_Chem_Info();
  for (int32_t i = 1; i <= Element_Table_Size; ++i) {
    const auto& e = Element_Table_Entry(i);
    // Removes the padding. For a two-letter symbol find gives npos, and substr then takes the
    // whole text.
    const std::string symbol = e.Symbol.substr(0, e.Symbol.find(' '));
    // False for entries with a blank name and for the zero scatterer; rfind with position 0 tests
    // only the start of the name. BS counts as named, through "Boron-11", so it is expected to be
    // accepted.
    const bool named = e.Name != std::string(12, ' ') && e.Name.rfind("Zero-scatter", 0) != 0;
    std::string lower = symbol, mixed = symbol;
    // Plain arithmetic on the letters, valid only because the trimmed symbols consist of capitals.
    // A digit or blank in a symbol would turn into some other character.
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    // Starts at the second letter, so "FE" becomes "Fe" and a one-letter symbol stays as it is.
    for (std::size_t k = 1; k < mixed.size(); ++k) mixed[k] = static_cast<char>(mixed[k] - 'A' + 'a');
    for (const std::string& written : {symbol, lower, mixed, "  " + mixed + " "})
      EXPECT_EQ(Is_Element_Symbol(written), named) << "'" << written << "'";
  }
  // Unlike the property look-ups, this test takes the whole word and not its first two characters:
  // "Fe2" and "Fe+" are refused although they begin with an element, and so is "F e", with its
  // blank inside.
  for (const std::string_view word : {"", "   ", "X", "Q", "Fe2", "Fe+", "F e", "Wa", "Ow", "3F", "Mgo", "Si4+"})
    EXPECT_FALSE(Is_Element_Symbol(word)) << "'" << word << "'";
  // A NUL byte after a letter is no symbol of that letter.
  EXPECT_FALSE(Is_Element_Symbol(std::string_view("H\0", 2)));
  // The length has to be given. Built from the literal alone, the view would stop at the NUL and
  // be empty, and the case would only repeat the "" of the list above.
  EXPECT_FALSE(Is_Element_Symbol(std::string_view("\0H", 2)));
}

TEST_F(Tables, PropertyLookUps) {
  float v = -1.0f;
  // An unknown symbol gives the default radius 1.4. The next call shows the contrast: YB is found
  // and its stored 0 comes back, so a result of 0 means an entry without a value, not a missing
  // element.
  Get_Covalent_Radius("Xx", v);
  EXPECT_FLOAT_EQ(v, 1.4f);
  Get_Covalent_Radius("YB", v);
  EXPECT_FLOAT_EQ(v, 0.0f);
  Get_Covalent_Radius("h ", v);
  EXPECT_FLOAT_EQ(v, 0.32f);
  // The digit in second place is taken as a blank here, so the atom label "H1" finds hydrogen.
  Get_Covalent_Radius("H1", v);
  EXPECT_FLOAT_EQ(v, 0.32f);
  Get_Covalent_Radius("H", v);  // shorter than two characters: blank-padded
  EXPECT_FLOAT_EQ(v, 0.32f);

  // The mass look-up does not blank the digit: it searches for "H1" as written, finds nothing and
  // gives 0. Callers with atom labels must reduce them to a symbol first, or they get a zero mass
  // without any other sign.
  Get_Atomic_Mass("H1", v);
  EXPECT_FLOAT_EQ(v, 0.0f);
  Get_Atomic_Mass("h ", v);
  EXPECT_FLOAT_EQ(v, 1.00797f);
  Get_Atomic_Mass("D", v);
  EXPECT_FLOAT_EQ(v, 2.00797f);
  // This 0 is the stored weight of the zero scatterer. By the result alone it cannot be told from
  // a symbol that is not found.
  Get_Atomic_Mass("Ze", v);
  EXPECT_FLOAT_EQ(v, 0.0f);
  Get_Atomic_Volume("O2-", v);  // no blanking: not found
  EXPECT_FLOAT_EQ(v, 0.0f);
  Get_Atomic_Volume("Gd", v);
  EXPECT_FLOAT_EQ(v, 19.9f);

  Get_Neutron_Scatt_Length("D", v);
  EXPECT_FLOAT_EQ(v, 0.6671f);
  Get_Neutron_Scatt_Length("Bs", v);
  EXPECT_FLOAT_EQ(v, 0.665f);
  Get_Neutron_Scatt_Length("Ze", v);
  EXPECT_FLOAT_EQ(v, 0.0f);
  // Only "Fe" is read; the charge plays no part in the result.
  Get_Neutron_Scatt_Length("Fe3+", v);
  EXPECT_FLOAT_EQ(v, 0.945f);
  // Like the covalent radius, and unlike the mass, this look-up finds hydrogen under "h1".
  Get_Incoh_Cross_Section("h1", v);
  EXPECT_FLOAT_EQ(v, 80.26f);
  Get_Abs_Cross_Section("Gd", v);
  EXPECT_FLOAT_EQ(v, 49700.0f);
  // v still holds 49700 from the call before, so the 0 shows that the look-up writes its result
  // even when it finds nothing.
  Get_Abs_Cross_Section("Qq", v);
  EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST_F(Tables, IonicRadius) {
  struct Case {
    const char* symbol;
    int32_t valence;
    float radius;
  } cases[] = {{"Fe", 3, 0.64f}, {"Fe", 4, 0.0f}, {"C", -4, 0.15f}, {"C", 2, 2.6f}, {"Mn", 7, 0.46f},
               {"He", 2, 0.0f},  {"Fe", 0, 0.0f}, {"Xx", 1, 0.0f},  {"O2", -2, 1.4f}};
  for (const auto& c : cases) {
    // No expected radius is negative, so a look-up that left its output unwritten would fail in
    // every case.
    float r = -1.0f;
    // The slot of the state selects the radius. Iron has the states 2, 3 and the radii 0.76, 0.64,
    // so valence 3 is in the second slot and gives 0.64, while 4 is in no slot and gives 0.
    // Valence 0 equals the unused slots, whose radius is 0 as well. "O2" finds oxygen because its
    // digit is taken as a blank.
    Get_Ionic_Radius(c.symbol, c.valence, r);
    EXPECT_FLOAT_EQ(r, c.radius) << c.symbol << " " << c.valence;
  }
}

// ---------------------------------------------------------------------------
// X-ray form factors
// ---------------------------------------------------------------------------
TEST_F(Tables, XrayTellingRows) {
  struct Case {
    int32_t entry;
    const char* label;
    int32_t z;
    // Negative values are valid in both arrays. The last Gaussian of sr+2 has a = -34.193 and b =
    // -0.0138, balanced by the large constant 41.4025, so the terms are meaningful only together.
    std::array<float, 4> a, b;
    float c;
  } rows[] = {
      {1, "h   ", 1, {0.493002f, 0.322912f, 0.140191f, 0.04081f}, {10.5109f, 26.1257f, 3.14236f, 57.7997f}, 0.003038f},
      {10, "cv  ", 6, {2.26069f, 1.56165f, 1.05075f, 0.839259f}, {22.6907f, 0.656665f, 9.75618f, 55.5949f}, 0.286977f},
      {24, "siv ", 14, {5.66269f, 3.07164f, 2.62446f, 1.3932f}, {2.6652f, 38.6634f, 0.916946f, 93.5458f}, 1.24707f},
      {54, "fe+3", 26, {11.1764f, 7.3863f, 3.3948f, 0.0724f}, {4.6147f, 0.3005f, 11.6729f, 38.5566f}, 0.9707f},
      {78, "sr+2", 38, {18.0874f, 8.1373f, 2.5654f, -34.193f}, {1.4907f, 12.6963f, 24.5651f, -0.0138f}, 41.4025f},
      {212, "o-2 ", 8, {4.758f, 3.637f, 0, 0}, {7.831f, 30.05f, 0, 0}, 1.594f},
      {213, "ze  ", 1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f},
      {214, "d   ", 1, {0.493002f, 0.322912f, 0.140191f, 0.04081f}, {10.5109f, 26.1257f, 3.14236f, 57.7997f}, 0.003038f},
  };
  Set_Xray_Form_Table();
  ASSERT_EQ(Xray_Coeff_Table.size(), 214u);
  for (const auto& r : rows) {
    const auto& x = Xray_Coeff_Entry(r.entry);
    SCOPED_TRACE(r.label);
    EXPECT_EQ(x.Label, r.label);
    EXPECT_EQ(x.Z, r.z);
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(x.a[k], r.a[k]);
      EXPECT_FLOAT_EQ(x.b[k], r.b[k]);
    }
    EXPECT_FLOAT_EQ(x.c, r.c);
  }
  for (int32_t i : {98, 102, 104, 106, 112, 89})  // pd+2, ag+2, cd+2, in+3, sb+5, mo+6: no fourth Gaussian
    EXPECT_EQ(Xray_Coeff_Entry(i).a[3], 0.0f) << Xray_Coeff_Entry(i).Label;
}

// Checks every row against physics instead of a second copy of its numbers: at s = 0 a form factor
// must equal the electron count. A wrong digit in an a value or in c shows up here when it exceeds
// the tolerance; an error in a b value does not, as b has no effect at s = 0.
TEST_F(Tables, XrayElectronCountsAndOrder) {
  Set_Xray_Form_Table();
  std::set<std::string> labels;
  int32_t previous_z = 0;
  for (int32_t i = 1; i <= Xray_Coeff_Table_Size; ++i) {
    const auto& x = Xray_Coeff_Entry(i);
    labels.insert(x.Label);
    ASSERT_EQ(x.Label.size(), 4u);
    // Only the first 211 entries are in order of atomic number. The last three, o-2, ze and d,
    // stand outside it, so a search by atomic number must not stop at the first larger one.
    if (i <= 211) {
      EXPECT_GE(x.Z, previous_z) << i;
      previous_z = x.Z;
    }
    // The zero scatterer has Z = 1 but no electrons, so the count below would not hold for it.
    if (x.Label == "ze  ") continue;
    int32_t charge = 0;
    const auto sign = x.Label.find_first_of("+-");
    // Reads the one digit after the sign: "fe+3" gives 3 and "o-2" gives -2. Labels without a
    // sign, "cv  " and "siv " included, keep the charge 0.
    if (sign != std::string::npos) charge = (x.Label[sign] == '+' ? 1 : -1) * (x.Label[sign + 1] - '0');
    // For fe+3 the sum is 11.1764 + 7.3863 + 3.3948 + 0.0724 + 0.9707 = 23.0006, against 26 - 3 =
    // 23. For o-2 it is 9.989, against 8 + 2 = 10.
    const float f0 = x.a[0] + x.a[1] + x.a[2] + x.a[3] + x.c;
    EXPECT_NEAR(f0, static_cast<float>(x.Z - charge), 0.06f) << x.Label;
  }
  EXPECT_EQ(labels.size(), 214u);
  EXPECT_EQ(Xray_Coeff_Entry(211).Label, "cf  ");
}

TEST_F(Tables, XrayLabelMatching) {
  Set_Xray_Form_Table();
  EXPECT_EQ(Xray_Position("fe+3"), 54);
  // The table writes the sign before the digit, and the comparison is exact, so the usual spelling
  // of an ion has to be rearranged before a search.
  EXPECT_EQ(Xray_Position("fe3+"), 0);
  EXPECT_EQ(Xray_Position("cval"), 0);
  EXPECT_EQ(Xray_Position("cv"), 10);
  EXPECT_EQ(Xray_Position("o-2"), 212);
  // The padding makes this "o   ", so the neutral atom is found and not one of the ions that begin
  // with the same letter.
  EXPECT_EQ(Xray_Position("o"), 12);
  EXPECT_EQ(Xray_Position("o-1"), 13);
  EXPECT_EQ(Xray_Position("d"), 214);
  EXPECT_EQ(Xray_Position("fe"), 52);
  EXPECT_EQ(Xray_Position("fe+2"), 53);
  const auto& o2 = Xray_Coeff_Entry(212);
  EXPECT_NEAR(o2.a[0] + o2.a[1] + o2.a[2] + o2.a[3] + o2.c, 9.989f, 1e-5f);
  for (float s : {0.0f, 0.3f, 1.0f}) EXPECT_EQ(Form_Factor(Xray_Coeff_Entry(213), s), 0.0f);
  // Scandium has 21 electrons, so the triply charged ion must come out near 18.
  EXPECT_NEAR(Form_Factor(Xray_Coeff_Entry(36), 0.0f), 18.0f, 0.06f);  // sc+3
}

TEST_F(Tables, XrayFillAndRelease) {
  Free_Xray_Form_Table();
  EXPECT_TRUE(Xray_Coeff_Table.empty());
  Set_Xray_Form_Table();
  const auto* storage = Xray_Coeff_Table.data();
  // A changed coefficient must not survive the next fill, which rewrites the entries of a present
  // table too.
  Xray_Coeff_Entry(5).c = 99.0f;
  Set_Xray_Form_Table();
  EXPECT_EQ(Xray_Coeff_Table.data(), storage);
  EXPECT_NE(Xray_Coeff_Entry(5).c, 99.0f);
  Free_Xray_Form_Table();
  EXPECT_TRUE(Xray_Coeff_Table.empty());
  // A fill after a release has to build the table anew, not just rewrite it.
  Set_Xray_Form_Table();
  EXPECT_EQ(Xray_Coeff_Entry(54).Label, "fe+3");
}

// ---------------------------------------------------------------------------
// Anomalous dispersion and anodes
// ---------------------------------------------------------------------------
TEST_F(Tables, DispersionTellingRows) {
  struct Case {
    int32_t entry;
    const char* symbol;
    // Both arrays follow the anode order Cr, Fe, Cu, Mo, Ag. Index 2 is copper: iron has f' =
    // -1.179 and f'' = 3.204 there.
    std::array<float, 5> dfp, dfpp;
  } rows[] = {
      {3, "li", {0.002f, 0.002f, 0.001f, 0, 0}, {0.001f, 0.001f, 0, 0, 0}},
      {26, "fe", {-1.339f, -2.095f, -1.179f, 0.301f, 0.244f}, {0.764f, 0.566f, 3.204f, 0.845f, 0.545f}},
      {29, "cu", {-0.795f, -1.129f, -2.019f, 0.263f, 0.265f}, {1.196f, 0.888f, 0.589f, 1.266f, 0.826f}},
      {42, "mo", {-0.063f, -0.012f, -0.191f, -1.825f, -1.416f}, {5.353f, 4.043f, 2.735f, 0.688f, 3.103f}},
      {92, "u ", {-10.93f, -7.126f, -5.359f, -10.673f, -6.735f}, {23.121f, 18.879f, 13.409f, 9.654f, 10.637f}},
      {98, "ze", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {1, "h ", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {2, "he", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
  };
  Set_Anomalous_Scattering_Table();
  ASSERT_EQ(Dispersion_Table.size(), 98u);
  for (const auto& r : rows) {
    const auto& d = Dispersion_Entry(r.entry);
    SCOPED_TRACE(r.symbol);
    EXPECT_EQ(d.Symbol, r.symbol);
    for (int k = 0; k < 5; ++k) {
      EXPECT_FLOAT_EQ(d.Dfp[k], r.dfp[k]);
      EXPECT_FLOAT_EQ(d.Dfpp[k], r.dfpp[k]);
    }
  }
}

TEST_F(Tables, EveryElementHasADispersionRowOfItsOwn) {
  // Po, Fr, Pa, Np, Pu, Cm and Bk once held the rows of P, F, P, N, P, C and B: the
  // look-up of their sources fell back to a symbol's prefix. No two elements share a
  // row; only H, He and the zero scatterer have none.
  Set_Anomalous_Scattering_Table();
  // Keyed by the complete f' and f'' values, with the symbol that first had them. Two elements
  // with the same ten numbers meet at one key.
  std::map<std::pair<std::array<float, 5>, std::array<float, 5>>, std::string> seen;
  for (const auto& d : Dispersion_Table) {
    const std::array<float, 5> dfp{d.Dfp[0], d.Dfp[1], d.Dfp[2], d.Dfp[3], d.Dfp[4]};
    const std::array<float, 5> dfpp{d.Dfpp[0], d.Dfpp[1], d.Dfpp[2], d.Dfpp[3], d.Dfpp[4]};
    // H, He and the zero scatterer are all zero and would otherwise be reported as sharing a row.
    if (dfp == std::array<float, 5>{} && dfpp == std::array<float, 5>{}) continue;
    // emplace does not replace a present key. For a repeated row fresh is false and where points
    // to the earlier element, so the message can name both.
    const auto [where, fresh] = seen.emplace(std::make_pair(dfp, dfpp), d.Symbol);
    EXPECT_TRUE(fresh) << d.Symbol << " has the row of " << where->second;
  }
  // The 98 entries less the three zero rows. The count also fails if a further element has a row
  // of zeros, which the loop would skip in silence.
  EXPECT_EQ(seen.size(), 95u);
  // f'' at Cu K-alpha (anode 3) against periodictable's Henke values, an independent
  // source: 9.70 (Po), 11.49 (Fr), 14.05 (Pa), within the spread of the compilations.
  const std::vector<std::pair<int32_t, float>> henke = {{84, 9.70f}, {87, 11.49f}, {91, 14.05f}};
  // The tolerance is relative, 8 percent of the reference: for Po, 9.70 give or take 0.776.
  for (const auto& [z, fpp] : henke) EXPECT_NEAR(Dispersion_Entry(z).Dfpp[2], fpp, 0.08f * fpp) << z;
}

TEST_F(Tables, DispersionSymbolsFollowAtomicNumbers) {
  Set_Chem_Info();
  Set_Anomalous_Scattering_Table();
  // Stops at 97 because the two tables part there: element 98 is CF, while dispersion entry 98 is
  // the zero scatterer. Code that uses an atomic number as a dispersion entry must keep to 1 to
  // 97.
  for (int32_t z = 1; z <= 97; ++z) {
    std::string lower = Element_Table_Entry(z).Symbol;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(Dispersion_Entry(z).Symbol, lower) << z;
    for (float f : Dispersion_Entry(z).Dfpp) EXPECT_GE(f, 0.0f) << z;
  }
  // "cf" has no entry of its own: the symbol search finds nothing.
  for (const auto& d : Dispersion_Table) EXPECT_NE(d.Symbol, "cf");
  // The symbol must be lower-cased first.
  for (const auto& d : Dispersion_Table) EXPECT_NE(d.Symbol, "FE");
  // Two fills keep the storage; a free of an absent table does nothing.
  const auto* storage = Dispersion_Table.data();
  Set_Anomalous_Scattering_Table();
  EXPECT_EQ(Dispersion_Table.data(), storage);
  Free_Anomalous_Scattering_Table();
  // The second release meets an absent table and must leave it empty.
  Free_Anomalous_Scattering_Table();
  EXPECT_TRUE(Dispersion_Table.empty());
}

TEST_F(Tables, AnodeTable) {
  // No fill is needed: the anode table is a compile-time constant, which the releases of the
  // fixture do not touch.
  EXPECT_EQ(Anode_Table_Entry(1).Anode, "CR");
  EXPECT_FLOAT_EQ(Anode_Table_Entry(3).Kalpha1, 1.54059f);
  EXPECT_FLOAT_EQ(Anode_Table_Entry(3).Kalpha2, 1.54431f);
  EXPECT_FLOAT_EQ(Anode_Table_Entry(4).Kbeta, 0.63225f);
  // Entries 6 and 7 have wavelengths but no column in the dispersion table, so an anode number may
  // index Dfp and Dfpp only up to 5.
  EXPECT_EQ(Anode_Table_Entry(7).Anode, "NI");
  EXPECT_FLOAT_EQ(Anode_Table_Entry(7).Kbeta, 1.50017f);
}

// ---------------------------------------------------------------------------
// Magnetic form factors
// ---------------------------------------------------------------------------
float J0(const Magnetic_Form_Type& e, float s) {
  const float s2 = s * s;
  // Amplitudes stand at the even indices 0, 2 and 4, each followed by its exponent, and the
  // constant is at 6.
  const auto& c = e.Coeff;
  // Valid for Magnetic_Form entries only; the other three tables need the factor s squared in
  // front. At s = 0 it reduces to the sum of the amplitudes and the constant: for MFE2, 0.0263 +
  // 0.3668 + 0.6188 - 0.0119 = 1.
  return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) + c[6];
}

TEST_F(Tables, MagneticTellingRows) {
  using C = std::array<float, 7>;
  struct Case {
    // Points to the table itself and not to a copy, so the rows can be listed before the fill.
    // Magnetic_Form_Entry also recognises a table by its address.
    std::vector<Magnetic_Form_Type>* table;
    int32_t entry;
    const char* label;
    C coeff;
  } rows[] = {
      {&Magnetic_Form, 1, "MSC0", {0.2512f, 90.0296f, 0.3290f, 39.4021f, 0.4235f, 14.3222f, -0.0043f}},
      {&Magnetic_Form, 15, "MCR2", {1.2024f, -0.0055f, 0.4158f, 20.5475f, 0.6032f, 6.9560f, -1.2218f}},
      {&Magnetic_Form, 20, "MMN2", {0.4220f, 17.6840f, 0.5948f, 6.0050f, 0.0043f, -0.6090f, -0.0219f}},
      {&Magnetic_Form, 26, "MFE2", {0.0263f, 34.9597f, 0.3668f, 15.9435f, 0.6188f, 5.5935f, -0.0119f}},
      {&Magnetic_j2, 26, "FE2 ", {1.6490f, 16.559f, 1.9064f, 6.133f, 0.5206f, 2.137f, 0.0035f}},
      {&Magnetic_j2, 37, "NI3 ", {1.1612f, 7.700f, 1.0027f, 3.263f, 0.2719f, 1.378f, 0.0025f}},
      {&Magnetic_j2, 38, "NI4 ", {1.1612f, 7.700f, 1.0027f, 3.263f, 0.2719f, 1.378f, 0.0025f}},
      {&Magnetic_j4, 26, "FE2 ", {-0.5401f, 17.227f, 0.2865f, 3.742f, 0.2658f, 1.424f, 0.0076f}},
      {&Magnetic_j6, 19, "TM3 ", {-0.0727f, 4.073f, 0.0243f, 0.689f, 3.9459f, 0.002f, -3.9076f}},
      {&Magnetic_Form, 23, "MMN5", {0.7405f, 5.07409f, 0.29237f, 11.66547f, -1.78834f, 0.00593f, 1.75568f}},
      {&Magnetic_j2, 23, "MN5 ", {-0.11904f, 6.59893f, -0.23941f, 10.73086f, 0.35048f, 1.49116f, 0.00776f}},
      {&Magnetic_j4, 23, "MN5 ", {0.19236f, 0.32487f, 1.67062f, 6.65663f, -1.82036f, 6.19424f, -0.04334f}},
      {&Magnetic_Form, 97, "MPR3", {0.0504f, 24.9989f, 0.2572f, 12.0377f, 0.7142f, 5.0039f, -0.0219f}},
      {&Magnetic_j2, 97, "PR3 ", {0.8734f, 18.9876f, 1.5594f, 6.0872f, 0.8142f, 2.4150f, 0.0111f}},
      {&Magnetic_j4, 97, "PR3 ", {-0.3970f, 10.9919f, 0.0818f, 5.9897f, 0.3656f, 1.5021f, 0.0110f}},
      {&Magnetic_j6, 39, "PR3 ", {-0.0224f, 7.9931f, -0.1202f, 3.9406f, 0.1299f, 0.8938f, 0.0051f}},
      {&Magnetic_Form, 98, "MO1 ", {0.115285f, 85.1973f, 0.556229f, 25.2522f, 0.332476f, 6.36207f, -0.00460676f}},
      {&Magnetic_Form, 101, "JCE2", {0.031972f, 8.926222f, 0.265792f, 7.67851f, 0.682151f, 2.329783f, 0.020578f}},
      {&Magnetic_Form, 110, "JDY3", {0.146536f, 12.639305f, 0.375822f, 5.511785f, 0.515731f, 2.090789f, 0.093576f}},
      {&Magnetic_Form, 118, "JYB3", {0.09238f, 2.046342f, 0.258408f, 7.471918f, 0.609716f, 1.913869f, 0.038824f}},
      {&Magnetic_Form, 119, "JO1 ", {0.115285f, 85.1973f, 0.556229f, 25.2522f, 0.332476f, 6.36207f, -0.00460676f}},
  };
  Set_Magnetic_Form_Table();
  for (const auto& r : rows) {
    const auto& e = Magnetic_Form_Entry(*r.table, r.entry);
    SCOPED_TRACE(r.label);
    EXPECT_EQ(e.Label, r.label);
    for (int k = 0; k < 7; ++k) EXPECT_FLOAT_EQ(e.Coeff[k], r.coeff[k]) << k;
  }
  // These two entries carry the same coefficients, so an ion cannot be identified from its
  // coefficients alone.
  EXPECT_EQ(Magnetic_Form_Entry(Magnetic_Form, 111).Coeff, Magnetic_Form_Entry(Magnetic_Form, 112).Coeff);
}

// Checks that the four tables are aligned by position, which is how the higher orders of an ion
// are reached. A row inserted in one table only would pair every later ion with the coefficients
// of another.
TEST_F(Tables, MagneticPositionRules) {
  Set_Magnetic_Form_Table();
  ASSERT_EQ(Magnetic_Form.size(), 119u);
  ASSERT_EQ(Magnetic_j2.size(), 97u);
  ASSERT_EQ(Magnetic_j4.size(), 97u);
  ASSERT_EQ(Magnetic_j6.size(), 39u);
  for (int32_t i = 1; i <= 97; ++i) {
    // Drops the leading M and fills up with a blank: "MFE2" becomes "FE2 ", the form used in the
    // other three tables.
    std::string expected = Magnetic_Form_Entry(Magnetic_Form, i).Label.substr(1) + " ";
    EXPECT_EQ(Magnetic_Form_Entry(Magnetic_j2, i).Label, expected) << i;
    EXPECT_EQ(Magnetic_Form_Entry(Magnetic_j4, i).Label, expected) << i;
    // Entries 59 to 97 map to 1 to 39 of the <j6> table. Below 59 the difference would be 0 or
    // negative, which is no entry.
    if (i >= 59) {
      EXPECT_EQ(Magnetic_Form_Entry(Magnetic_j6, i - Magnetic_j6_Offset).Label, expected) << i;
    }
    EXPECT_EQ(Magnetic_Form_Entry(Magnetic_Form, i).Label[0], 'M') << i;
  }
  for (int32_t i = 101; i <= 119; ++i) EXPECT_EQ(Magnetic_Form_Entry(Magnetic_Form, i).Label[0], 'J') << i;
  // <j0>(0) is close to 1 for the ions of the published tables.
  for (int32_t i = 1; i <= 98; ++i) {
    EXPECT_NEAR(J0(Magnetic_Form_Entry(Magnetic_Form, i), 0.0f), 1.0f, 0.02f) << i;
  }
  EXPECT_NEAR(J0(Magnetic_Form_Entry(Magnetic_Form, 26), 0.0f), 1.0f, 1e-6f);
  for (float s : {0.0f, 0.5f, 2.0f}) {
    // Entries 99 and 100 give 0 at each s tried, so they are left out of the check for 1 above.
    EXPECT_EQ(J0(Magnetic_Form_Entry(Magnetic_Form, 99), s), 0.0f);
    EXPECT_EQ(J0(Magnetic_Form_Entry(Magnetic_Form, 100), s), 0.0f);
  }
}

TEST_F(Tables, MagneticLabelSearch) {
  // Relies on the release in SetUp. The search does not fill the table by itself, unlike the
  // element look-ups, so a caller that forgot the fill gets the same 0 as for an unknown label.
  EXPECT_EQ(Magnetic_Form_Position("MFE2"), 0);  // absent table
  Set_Magnetic_Form_Table();
  EXPECT_EQ(Magnetic_Form_Position("MFE2"), 26);
  // The first ion with a <j6> entry: 59 - 58 = 1. MPD1 at 58 is the last one without.
  EXPECT_EQ(Magnetic_Form_Position("MCE2"), 59);
  EXPECT_EQ(Magnetic_Form_Entry(Magnetic_j6, 1).Label, "CE2 ");
  EXPECT_EQ(Magnetic_Form_Position("MPD1"), 58);
  EXPECT_EQ(Magnetic_Form_Position("MPR3"), 97);
  // In Magnetic_Form this label stands at 98, beyond the 97 entries of <j2> and <j4>. The same
  // text in the <j2> table belongs to entry 50, so a label found in one table must not be used to
  // search another.
  EXPECT_EQ(Magnetic_Form_Position("MO1 "), 98);
  EXPECT_EQ(Magnetic_Form_Position("JO1 "), 119);
  EXPECT_EQ(Magnetic_Form_Position("MV0 "), 8);
  EXPECT_EQ(Magnetic_Form_Position("MV0"), 8);
  // The search does not change case, so the caller has to supply capitals.
  EXPECT_EQ(Magnetic_Form_Position("mfe2"), 0);
  EXPECT_EQ(Magnetic_Form_Position("JHO2"), 111);
  EXPECT_EQ(Magnetic_Form_Position("MXX9"), 0);
  EXPECT_EQ(Magnetic_Form_Entry(Magnetic_j2, 50).Label, "MO1 ");  // molybdenum, reached by position only
}

TEST_F(Tables, MagneticFillAndRelease) {
  Remove_Magnetic_Form();  // nothing to release
  Set_Magnetic_Form_Table();
  // Taken from the last of the four tables, while the entry spoiled next is in the first. Together
  // they show that one fill both keeps storage and restores values.
  const auto* storage = Magnetic_j6.data();
  Magnetic_Form_Entry(Magnetic_Form, 1).Coeff[0] = 7.0f;
  Set_Magnetic_Form_Table();
  EXPECT_EQ(Magnetic_j6.data(), storage);
  EXPECT_FLOAT_EQ(Magnetic_Form_Entry(Magnetic_Form, 1).Coeff[0], 0.2512f);
  Remove_Magnetic_Form();
  // One release must empty all four tables, as their entries are used together by position.
  EXPECT_TRUE(Magnetic_Form.empty() && Magnetic_j2.empty() && Magnetic_j4.empty() && Magnetic_j6.empty());
  Set_Magnetic_Form_Table();
  EXPECT_EQ(Magnetic_Form_Position("MFE2"), 26);
}

}  // namespace
