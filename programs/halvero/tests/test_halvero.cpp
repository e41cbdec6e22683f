// halvero's commands, driven headless: operators and centring in standard and transformed
// settings, special Wyckoff positions, reflection conditions and orbits against cctbx (with
// gemmi's second opinion, tools/halvero/make_halvero_reference.py); the layouts of the
// displays, the operator grid, the builds from generators, and the current group kept when
// a build fails.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/halvero/halvero.hpp"
#include "programs/quillon/tests/calculator_test_support.hpp"

namespace {

using namespace ql_test;
using orvl::Int_Matrix_3x3;
using orvl::Real_Vector_3;

const fs::path Reference = fs::path(ORVL_TEST_DATA) / "halvero_reference.txt";
// The coordinates avoid simple fractions and differ from each other, so that different position
// texts do not fall on the same point by chance.
constexpr Real_Vector_3 Sample = {0.0713f, 0.1931f, 0.3047f};

using Point_Key = std::vector<int>;

/// A point modulo 1 in 1e-4 steps.
Point_Key Key_Of(const Real_Vector_3& p) {
  Point_Key k;
  for (float v : p) {
    // Subtracting the floor brings negative values into the cell as well: -0.25 becomes 0.75 and
    // the key 7500.
    double r = v - std::floor(v);
    // A value just under 1, such as 0.99996, rounds to 10000; the remainder makes it 0, the same
    // key as the origin.
    k.push_back(static_cast<int>(std::lround(r * 10000.0)) % 10000);
  }
  return k;
}

// Takes three numbers separated by blanks, as both the fixture and the orbit listing write them.
Point_Key Key_Of_Text(const std::string& text) {
  std::istringstream in(text);
  Real_Vector_3 p{};
  in >> p[0] >> p[1] >> p[2];
  return Key_Of(p);
}

// A set drops order and repeats, so a test that cares about the number of points has to compare
// counts as well.
std::set<Point_Key> Point_Set(const std::string& field) {
  std::set<Point_Key> s;
  for (const std::string& p : Split(field, ';')) s.insert(Key_Of_Text(p));
  return s;
}

/// An operator (rotation, translation modulo 1 in 48ths) of an x,y,z text.
std::pair<std::vector<int>, std::vector<int>> Op_Of(const std::string& text) {
  Int_Matrix_3x3 r{};
  Real_Vector_3 t{};
  orvl::Read_Sym_Op_Text(text, 1, r, t);
  std::vector<int> rotation, translation;
  for (const auto& row : r)
    for (int v : row) rotation.push_back(v);
  // Going through 48ths makes the translations whole numbers: 1/4 is 12 and 1/3 is 16. The second
  // remainder makes negative values positive, so -1/2 gives -24 and then 24, equal to +1/2.
  for (float v : t) translation.push_back(((static_cast<int>(std::lround(v * 48.0f)) % 48) + 48) % 48);
  return {rotation, translation};
}

/// The point of a position text at the sample coordinates.
Real_Vector_3 Evaluate(const std::string& text) {
  Int_Matrix_3x3 r{};
  Real_Vector_3 t{};
  orvl::Read_Sym_Op_Text(text, 1, r, t, false);
  // An error left by reading the position text is cleared here, so that it cannot be taken for a
  // failure of a later command.
  orvl::Clear_Symmetry_Error();
  Real_Vector_3 p{};
  // Applies the matrix and translation to Sample: "x,0,1/4" gives (0.0713, 0, 0.25).
  for (std::size_t i = 0; i < 3; ++i) p[i] = r[i][0] * Sample[0] + r[i][1] * Sample[1] + r[i][2] * Sample[2] + t[i];
  return p;
}

/// The reflections (|h|,|k|,|l| <= 5) that the listed conditions make absent. A condition
/// line holds a zone "(  0  k  l)" (three or four indices, each 0 or a multiple of h, k or
/// l) and a rule such as "k+l=2n", "2h+l=4n" or "h,k,l same parity".
std::set<std::vector<int>> Absent_By_Conditions(const std::vector<std::string>& lines) {
  // Collects the union over all condition lines: a reflection is absent as soon as one line
  // forbids it.
  std::set<std::vector<int>> absent;
  for (const std::string& line : lines) {
    const std::size_t open = line.find('('), close = line.find(')');
    // Only a line with both a number sign and a bracket is read as a condition, so titles and
    // blank lines are passed over.
    if (line.find('#') == std::string::npos || open == std::string::npos) continue;
    std::istringstream zone(line.substr(open + 1, close - open - 1));
    std::vector<std::array<int, 3>> terms;  // each index as coefficients of h, k, l
    for (std::string w; zone >> w;) {
      std::array<int, 3> c{};
      // The last character is the letter and what precedes it the factor: "2h" gives 2 for h, "-h"
      // gives -1, a bare "h" gives 1, and "0" leaves all three coefficients at zero.
      if (w != "0") {
        const char letter = w.back();
        const std::string factor = w.substr(0, w.size() - 1);
        const int f = factor.empty() ? 1 : factor == "-" ? -1 : std::stoi(factor);
        c[letter == 'h' ? 0 : letter == 'k' ? 1 : 2] = f;
      }
      terms.push_back(c);
    }
    if (terms.size() == 4) terms.erase(terms.begin() + 2);  // (h k i l): i follows from h and k
    std::istringstream rest(line.substr(close + 1));
    std::string rule;
    // The rule is the first word after the closing bracket, so it must contain no blanks.
    rest >> rule;
    const bool parity = line.find("same parity") != std::string::npos;
    std::array<int, 3> coefficient{};
    int modulus = 1;
    if (!parity) {
      const std::size_t equal = rule.find('=');
      // std::stoi stops at the letter, so "4n" gives 4.
      modulus = std::stoi(rule.substr(equal + 1));
      int sign = 1, factor = 0;
      // Reads the left side one character at a time; a factor of 0 means that no digits came
      // before the letter, which then counts once. "2h+l=4n" gives the coefficients 2, 0, 1 and
      // the modulus 4.
      for (char c : rule.substr(0, equal)) {
        if (c == '+') sign = 1, factor = 0;
        else if (c == '-') sign = -1, factor = 0;
        else if (std::isdigit(static_cast<unsigned char>(c))) factor = factor * 10 + (c - '0');
        else coefficient[c == 'h' ? 0 : c == 'k' ? 1 : 2] += sign * (factor == 0 ? 1 : factor), factor = 0;
      }
    }
    // The loops run over the free letters, not over the indices. Each index is a whole multiple of
    // one letter, so a used letter beyond 5 gives an index beyond 5, and the range of 10 misses
    // nothing.
    for (int a = -10; a <= 10; ++a)
      for (int b = -10; b <= 10; ++b)
        for (int c = -10; c <= 10; ++c) {
          const std::array<int, 3> p{a, b, c};
          std::vector<int> hkl(3);
          // For the zone (0 k l), the letters 0, 1, 2 give the reflection 0 1 2.
          for (std::size_t i = 0; i < 3; ++i) hkl[i] = terms[i][0] * a + terms[i][1] * b + terms[i][2] * c;
          if (std::abs(hkl[0]) > 5 || std::abs(hkl[1]) > 5 || std::abs(hkl[2]) > 5) continue;
          // Only the letters that the zone uses are its free indices.
          bool used = true;
          // Letters that the zone does not use are held at 0. Otherwise the same reflection would
          // come up many times, and a parity rule would judge it by a letter that has no part in
          // it.
          for (std::size_t j = 0; j < 3; ++j) {
            const bool in_zone = terms[0][j] != 0 || terms[1][j] != 0 || terms[2][j] != 0;
            if (!in_zone && p[j] != 0) used = false;
          }
          if (!used) continue;
          bool allowed;
          if (parity) {
            // The absolute values are needed because the remainder of a negative odd number is -1
            // in C++, which would not equal 1.
            allowed = (std::abs(a) % 2 == std::abs(b) % 2) && (std::abs(b) % 2 == std::abs(c) % 2);
          } else {
            const int v = coefficient[0] * a + coefficient[1] * b + coefficient[2] * c;
            allowed = v % modulus == 0;
          }
          if (!allowed) absent.insert(hkl);
        }
  }
  return absent;
}

// Each test gets its own records and starts the kit itself through Start, with the script it
// needs. The records are large, so they are held on the heap as in the program.
class Halvero : public ::testing::Test {
 protected:
  void TearDown() override {
    // The kit is closed after each test so that the next can start it afresh; the check covers a
    // test that ended before starting it.
    if (kit::Kit_Started()) kit::Close_Kit();
  }
  std::unique_ptr<hv::Halvero_Type> h = std::make_unique<hv::Halvero_Type>();

  // The script supplies the answers to message boxes and the messages for Run_Halvero. A test that
  // expects a box has to give an answer for it here.
  void Start(std::vector<std::string> script = {}) {
    kit::Start_Kit(kit::Headless_Backend(std::move(script), "test.script"), {"halvero"});
    kit::Use_Resources(hv::Halvero_Resources());
    hv::Open_Halvero_Window(*h);
  }
  // Runs the command directly, without the message loop, so it uses up no message of the script.
  void Go(const std::string& group, const std::string& setting = "a,b,c;0,0,0") {
    kit::Select_Dialog(hv::Main_Dialog);
    kit::Put_Text(hv::Group_Field, group);
    kit::Put_Text(ql::Setting_Field, setting);
    hv::Symmetry_Dialog_Command(*h, hv::Go_Button);
  }
  std::vector<std::string> Lines() const { return Listing_Lines(h->Output.Text); }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    // A result of 0 from rfind with start 0 means that the entry begins with "box ", so other
    // entries of the record are left out.
    for (const std::string& r : kit::Headless_Record())
      if (r.rfind("box ", 0) == 0) boxes.push_back(r);
    return boxes;
  }
};

TEST_F(Halvero, OperatorsAndCentringAreThoseOfCctbxInEverySetting) {
  Start();
  const auto groups = Fixture_Lines(Reference, "group");
  // The exact count keeps the test from passing on a fixture that is empty or cut short, when the
  // loop would check too little.
  ASSERT_EQ(groups.size(), 21u);
  for (const auto& g : groups) {
    SCOPED_TRACE(g[1] + " in " + g[2]);
    Go(g[1], g[2]);
    std::set<std::pair<std::vector<int>, std::vector<int>>> ours, theirs;
    for (int i = 0; i < h->Group.Multiplicity; ++i) ours.insert(Op_Of(h->Group.Op_Texts[static_cast<std::size_t>(i)]));
    for (const std::string& op : Split(g[5], ';')) theirs.insert(Op_Of(op));
    EXPECT_EQ(ours, theirs);
    // The sets would hide an operator listed twice, so the number is compared as well.
    EXPECT_EQ(h->Group.Multiplicity, static_cast<int>(Split(g[5], ';').size()));
    std::set<Point_Key> centring;
    // Starts at 2 because the zero translation is not in the fixture, where a group without
    // centring has "-".
    for (int k = 2; k <= h->Group.Num_Lattice; ++k) centring.insert(Key_Of(h->Group.Centring_Vectors[orvl::Slot(k)]));
    std::set<Point_Key> wanted;
    if (g[6] != "-") {
      for (const std::string& v : Split(g[6], ';')) {
        std::istringstream in(v);
        Real_Vector_3 p{};
        for (float& x : p) {
          std::string w;
          in >> w;
          // The fixture may write a component as a fraction: "1/2" becomes 1 / 2 = 0.5, while a
          // word without a slash is read as it stands.
          const std::size_t slash = w.find('/');
          x = slash == std::string::npos ? std::stof(w) : std::stof(w.substr(0, slash)) / std::stof(w.substr(slash + 1));
        }
        wanted.insert(Key_Of(p));
      }
    }
    EXPECT_EQ(centring, wanted);
    // The group number is compared only in the untransformed setting.
    if (g[2] == "a,b,c;0,0,0") {
      EXPECT_EQ(h->Group.Number, std::stoi(g[4]));
    }
  }
}

TEST_F(Halvero, SpecialPositionsAreThoseOfCctbxWhateverTheGroupIsTypedAs) {
  Start();
  std::map<std::string, std::vector<std::vector<std::string>>> by_group;
  for (const auto& w : Fixture_Lines(Reference, "wyckoff")) by_group[w[1]].push_back(w);
  ASSERT_GE(by_group.size(), 14u);
  for (const auto& [typed, positions] : by_group) {
    SCOPED_TRACE(typed);
    Go(typed);
    hv::Symmetry_Dialog_Command(*h, hv::Wyckoff_Button);
    // Taken after Go has built the group, so it refers to the orbits that the listing was made
    // from.
    const orvl::Wyckoff_Type& w = h->Group.Wyckoff.Read();
    // The fixture lists them from the highest letter down, as the listing does.
    ASSERT_EQ(w.Num_Orbits, static_cast<int>(positions.size()));
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(lines[0], "Special Wyckoff Positions for " + orvl::Trim_Text(h->Group.HM_Symbol));
    EXPECT_EQ(lines[1], "    Multp    Site           Representative Coordinates (centring translations excluded)");
    // The multiplicity in columns 5 to 7 and the letter in column 15 of an orbit's first line.
    std::vector<std::string> sites;
    // Rows that continue an orbit have blanks in the first 15 columns, so only the first row of
    // each orbit adds a site.
    for (std::size_t i = 2; i < lines.size(); ++i)
      if (orvl::Len_Trim(lines[i].substr(0, 15)) > 0) sites.push_back(orvl::Strip_Text(lines[i].substr(4, 3)) + " " + lines[i].substr(14, 1));
    ASSERT_EQ(sites.size(), positions.size());
    for (std::size_t j = 0; j < positions.size(); ++j) {
      const auto& p = positions[j];
      // The fixture runs from the highest letter down while the orbits are stored from a up: with
      // three orbits, j = 0 gives k = 3, the letter c.
      const int k = w.Num_Orbits - static_cast<int>(j);
      const orvl::Wyck_Pos_Type& orbit = w.Orbits[orvl::Slot(k)];
      EXPECT_EQ(sites[j], p[3] + " " + p[2]);
      EXPECT_EQ(std::string(1, static_cast<char>('a' + k - 1)), p[2]);
      EXPECT_EQ(orbit.Multiplicity, std::stoi(p[3]));
      std::set<Point_Key> ours;
      for (int n = 0; n < orbit.Num_Points; ++n) {
        const Real_Vector_3 point = Evaluate(orbit.Points[static_cast<std::size_t>(n)]);
        // The listed points leave out the centring translations, whereas the fixture has the whole
        // orbit, so each vector is added here. Vector 1 is zero and keeps the point itself.
        for (int c = 1; c <= h->Group.Num_Lattice; ++c) {
          const Real_Vector_3& v = h->Group.Centring_Vectors[orvl::Slot(c)];
          ours.insert(Key_Of({point[0] + v[0], point[1] + v[1], point[2] + v[2]}));
        }
      }
      EXPECT_EQ(ours, Point_Set(p[5])) << p[2] << " " << orbit.Points[0];
    }
  }
}

TEST_F(Halvero, ListedConditionsMakeAbsentTheReflectionsCctbxAndGemmiFindAbsent) {
  Start();
  for (const auto& a : Fixture_Lines(Reference, "absent")) {
    SCOPED_TRACE(a[1]);
    Go(a[1]);
    hv::Symmetry_Dialog_Command(*h, hv::Extinctions_Button);
    // Built from the fixture as whole sets of indices, so the comparison finds both a missing
    // condition and one that forbids too much.
    std::set<std::vector<int>> wanted;
    for (const std::string& r : Split(a[2], ';')) {
      std::istringstream in(r);
      std::vector<int> hkl(3);
      in >> hkl[0] >> hkl[1] >> hkl[2];
      wanted.insert(hkl);
    }
    EXPECT_EQ(Absent_By_Conditions(Lines()), wanted);
  }
}

TEST_F(Halvero, OrbitsAreThoseOfCctbx) {
  Start();
  for (const auto& o : Fixture_Lines(Reference, "orbit")) {
    SCOPED_TRACE(o[1] + ": " + o[2]);
    Go(o[1]);
    kit::Put_Text(ql::Orbit_Field, o[2]);
    ASSERT_TRUE(hv::List_Site_Orbit(*h));
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(lines[0], "  Equivalent positions of the atom provided in Orbit of an Atom");
    EXPECT_EQ(lines[1], "  " + std::string(61, '='));
    std::set<Point_Key> ours;
    // Three lines of title, underline and blank precede the points, so the line with index 3 must
    // bear the number 1.
    for (std::size_t i = 3; i < lines.size(); ++i) {
      EXPECT_EQ(std::stoi(lines[i].substr(0, 3)), static_cast<int>(i) - 2);
      ours.insert(Key_Of_Text(lines[i].substr(5)));
    }
    // Compared apart from the sets, since a point listed twice would not show in them.
    EXPECT_EQ(lines.size() - 3, Split(o[3], ';').size());
    EXPECT_EQ(ours, Point_Set(o[3]));
  }
}

TEST_F(Halvero, TheGridShowsTheOperatorsTheRadioButtonsChoose) {
  // The two messages stay unread until Run_Halvero below: the first clicks "Reduced set", the
  // second ends the loop.
  Start({"radio 1046", "close"});
  Go("C m c m");  // C-centred, centrosymmetric, 4 reduced operators
  EXPECT_EQ(kit::Grid_Rows(hv::Operator_Grid), 16);
  EXPECT_EQ(kit::Get_Cell_Text(hv::Operator_Grid, 1, 16), orvl::Trim_Text(h->Group.Op_Texts[15]));
  EXPECT_EQ(kit::Row_Label(hv::Operator_Grid, 3), "  3");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Setting: " + orvl::Trim_Text(h->Group.Setting_Type), "",
                                               "   Lattice centring vector #   1   (1/2,1/2,0)"}));
  // Setting the button does not refill the grid by itself, hence the call that follows. Without
  // centring there are 2 * 4 = 8 operators.
  kit::Put_Radio(hv::No_Centring_Radio);
  hv::Show_Space_Group(*h);
  EXPECT_EQ(kit::Grid_Rows(hv::Operator_Grid), 8);
  // A click on "Reduced set" refills the grid through the message loop.
  hv::Run_Halvero(*h);
  kit::Select_Dialog(hv::Main_Dialog);
  // Four operators are left, so the grid falls back to its least height of six, with rows 5 and 6
  // blank and read-only.
  EXPECT_EQ(kit::Grid_Rows(hv::Operator_Grid), 6);
  EXPECT_EQ(kit::Get_Cell_Text(hv::Operator_Grid, 1, 4), orvl::Trim_Text(h->Group.Op_Texts[3]));
  EXPECT_EQ(kit::Get_Cell_State(hv::Operator_Grid, 1, 5), kit::Field_State::Read_Only);
  EXPECT_EQ(kit::Row_Label(hv::Operator_Grid, 5), " ");
}

TEST_F(Halvero, AnAcentricGroupOfTwoOperatorsShowsSixRowsWhateverIsChosen) {
  Start();
  Go("P 2");
  // With no centre and no centring, each of the three choices comes to 2 operators, and rows 3 to
  // 6 stay blank.
  for (const int radio : {hv::Full_List_Radio, hv::Reduced_Set_Radio, hv::No_Centring_Radio}) {
    kit::Put_Radio(radio);
    hv::Show_Space_Group(*h);
    EXPECT_EQ(kit::Grid_Rows(hv::Operator_Grid), 6);
    EXPECT_EQ(kit::Get_Cell_Text(hv::Operator_Grid, 1, 2), orvl::Trim_Text(h->Group.Op_Texts[1]));
    EXPECT_EQ(kit::Get_Cell_Text(hv::Operator_Grid, 1, 3), " ");
  }
  Go("I 2 2 2");
  // A body-centred group has one vector besides zero, so its line is the last of the listing.
  EXPECT_EQ(Lines().back(), "   Lattice centring vector #   1   (1/2,1/2,1/2)");
}

TEST_F(Halvero, TheOperatorListingHasItsLayout) {
  Start();
  Go("P n m a");
  hv::Symmetry_Dialog_Command(*h, hv::Operators_Button);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 8u);
  // The operator text ends in column 18 and 26 blanks follow, so "Symbol:" starts in column 45.
  EXPECT_EQ(lines[0], "SymmOp   1:  x,y,z" + std::string(26, ' ') + "Symbol: 1");
  // The listing must have no empty line between operators and no line end after the last one.
  EXPECT_EQ(h->Output.Text.find("\r\n\r\n"), std::string::npos);
  EXPECT_NE(h->Output.Text.substr(h->Output.Text.size() - 2), "\r\n");
}

TEST_F(Halvero, TheSameGroupFromItsNumberItsSymbolAndItsHallSymbol) {
  Start();
  Go("62");
  // A copy, because each later Go replaces h->Group.
  const orvl::Space_Group_Type by_number = h->Group;
  for (const std::string text : {"P n m a", "-P 2ac 2n"}) {
    Go(text);
    EXPECT_TRUE(orvl::Equal_SpaceGroups(h->Group, by_number)) << text;
    ASSERT_EQ(h->Group.Wyckoff.Read().Num_Orbits, by_number.Wyckoff.Read().Num_Orbits) << text;
    for (int k = 0; k < by_number.Wyckoff.Read().Num_Orbits; ++k)
      EXPECT_EQ(h->Group.Wyckoff.Read().Orbits[static_cast<std::size_t>(k)].Points[0],
                by_number.Wyckoff.Read().Orbits[static_cast<std::size_t>(k)].Points[0]);
  }
  // The resource's text of the setting is the identity once its blanks are removed.
  Go("62", "a,b,c ;  0,0,0");
  EXPECT_TRUE(orvl::Equal_SpaceGroups(h->Group, by_number));
  // The group of number 62 has three special orbits, a to c; the count shows that they are still
  // found when the setting is typed with blanks.
  EXPECT_EQ(h->Group.Wyckoff.Read().Num_Orbits, 3);
}

TEST_F(Halvero, GeneratorsAreSplitAtSemicolons) {
  Start();
  hv::Split_Generators(*h, "  x,y,z;-x,y,-z");
  EXPECT_EQ(h->Generator_Count, 2);
  EXPECT_EQ(h->Generators[1], "-x,y,-z");
  // The semicolon at the end must not add an empty third generator.
  hv::Split_Generators(*h, "x,y,z;-x,y,-z;");
  EXPECT_EQ(h->Generator_Count, 2);
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += (i ? ";" : "") + std::string(i % 2 ? "-x,-y,-z" : "x,y,z");
  // Twelve generators go in and ten are kept, the limit of the array.
  hv::Split_Generators(*h, twelve);
  EXPECT_EQ(h->Generator_Count, 10);
}

TEST_F(Halvero, AFailedBuildKeepsTheCurrentGroup) {
  // One answer for each box to come: the refused symbol, the refused generators and the empty
  // generator field.
  Start({"answer ok", "answer ok", "answer ok"});
  Go("P 42/m n m");
  const orvl::Space_Group_Type kept = h->Group;
  Go("Q 9 9 9");
  EXPECT_EQ(h->Group, kept);
  // Applied twice, the second operator gives a shift of 2/3 along y, which is no lattice
  // translation of a primitive cell, so the library refuses the set.
  kit::Put_Text(hv::Generators_Field, "x,y,z;-x,y+1/3,-z");
  hv::Symmetry_Dialog_Command(*h, hv::Generators_Button);
  EXPECT_TRUE(h->Generator_Build_Failed);
  EXPECT_EQ(h->Group, kept);
  // The listings still run on the group that was built.
  hv::Symmetry_Dialog_Command(*h, hv::Wyckoff_Button);
  EXPECT_EQ(Lines()[0], "Special Wyckoff Positions for P 42/m n m");
  // An empty generator field after the failure shows nothing; correct generators build.
  kit::Put_Text(hv::Generators_Field, "");
  // The marker text would be replaced by any new listing, so finding it unchanged proves that the
  // command did not redraw.
  h->Output.Text = "kept";
  hv::Symmetry_Dialog_Command(*h, hv::Generators_Button);
  EXPECT_EQ(h->Output.Text, "kept");
  kit::Put_Text(hv::Generators_Field, "-x,-y,z;-x,-y,-z");
  hv::Symmetry_Dialog_Command(*h, hv::Generators_Button);
  EXPECT_FALSE(h->Generator_Build_Failed);
  // A twofold axis and an inversion generate the identity, themselves and a mirror: four
  // operators.
  EXPECT_EQ(h->Group.Multiplicity, 4);
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2], "box information|Information Message|You need introduce generators separed by \";\" ! -> ok");
}

TEST_F(Halvero, AnEmptyGeneratorFieldShowsTheGroupAgainInTheTypedSetting) {
  Start({"answer ok"});
  Go("P n m a", "b,c,a;0,0,0");
  const orvl::Space_Group_Type transformed = h->Group;
  // No build has failed in this test, so the empty field leads to the setting step and not to
  // silence.
  kit::Put_Text(hv::Generators_Field, "");
  hv::Symmetry_Dialog_Command(*h, hv::Generators_Button);
  // The setting applies to the group as it was built, not a second time.
  EXPECT_TRUE(orvl::Equal_SpaceGroups(h->Group, transformed));
}

TEST_F(Halvero, ABadOrbitOrSettingShowsItsMessage) {
  Start({"answer ok", "answer ok"});
  Go("P n m a");
  // Two numbers where three are needed make the reading fail before a listing is started.
  kit::Put_Text(ql::Orbit_Field, "0.1 0.2");
  h->Output.Text = "kept";
  EXPECT_FALSE(hv::List_Site_Orbit(*h));
  EXPECT_EQ(h->Output.Text, "kept");
  // The setting lacks its origin part and is refused, but the symbol itself is good: the group is
  // kept as built, with number 62.
  Go("P n m a", "b,c,a");
  EXPECT_EQ(h->Group.Number, 62);
  EXPECT_EQ(Boxes()[0], "box exclamation|Error Message|The coordinates in (x,y,z)-field are not correct! -> ok");
  EXPECT_EQ(Boxes().size(), 2u);
  // Metrics Data with an empty axes field does nothing.
  kit::Put_Text(ql::Cell_Axes_Field, "");
  h->Output.Text = "kept";
  hv::Symmetry_Dialog_Command(*h, hv::Metrics_Button);
  EXPECT_EQ(h->Output.Text, "kept");
}

}  // namespace

namespace {

// Runs the built program as a user would, in a folder of its own, and compares its whole output
// with the pinned text before checking parts of it against the fixture.
TEST(Halvero_Program, TheExampleGivesItsPinnedListingsWhichAreThoseOfCctbx) {
  const fs::path example = fs::path(HV_EXAMPLES_DIR) / "halvero";
  Scratch_Folder folder("halvero_example");
  const std::string command = "cd '" + folder.path().string() + "' && KIT_SCRIPT='" +
                              (example / "p42mnm.script").string() + "' '" + HALVERO_EXE + "' > out.txt 2> err.txt";
  // The error output is added to the failure message, since the scratch folder may be gone by the
  // time the result is read.
  EXPECT_EQ(std::system(command.c_str()), 0) << File_Text(folder.path() / "err.txt");
  const std::string out = File_Text(folder.path() / "out.txt");
  EXPECT_EQ(out, File_Text(example / "expected_halvero.out"));

  // The pinned positions and conditions of P 4_2/mnm are those of cctbx.
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // std::getline removes only the newline, so the carriage return of the listings' line ends is
    // cut off here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::vector<std::string> sites;
  bool wyckoff = false;
  for (const std::string& line : lines) {
    // The output holds several listings one after another. Sites are collected from the Wyckoff
    // title up to the next line with ">>>", leaving out the column heads and the rows that
    // continue an orbit.
    if (line.rfind("Special Wyckoff Positions for P 42/m n m", 0) == 0) wyckoff = true;
    else if (line.find(">>>") != std::string::npos) wyckoff = false;
    else if (wyckoff && line.size() > 15 && line.rfind("    Multp", 0) != 0 && orvl::Len_Trim(line.substr(0, 15)) > 0)
      sites.push_back(orvl::Strip_Text(line.substr(4, 3)) + " " + line.substr(14, 1));
  }
  std::vector<std::string> wanted;
  for (const auto& w : Fixture_Lines(Reference, "wyckoff"))
    if (w[1] == "136") wanted.push_back(w[3] + " " + w[2]);
  // Vectors are compared, so the order from the highest letter down is checked too.
  EXPECT_EQ(sites, wanted);
  std::set<std::vector<int>> absent;
  for (const auto& a : Fixture_Lines(Reference, "absent"))
    if (a[1] == "136")
      for (const std::string& r : Split(a[2], ';')) {
        std::istringstream v(r);
        std::vector<int> hkl(3);
        v >> hkl[0] >> hkl[1] >> hkl[2];
        absent.insert(hkl);
      }
  // The whole output is passed in, as only lines with a number sign and a bracket are read. A
  // centring vector line has both too, but a primitive group such as this prints none.
  EXPECT_EQ(Absent_By_Conditions(lines), absent);
}

}  // namespace
