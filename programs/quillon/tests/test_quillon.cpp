// quillon's commands, driven headless: the summary, operators and orbits of magnetic groups
// of every type against pymatgen and spglib (tools/quillon/make_quillon_reference.py), the
// family and crystal-system catalogues against the fixture of every group pinned for
// pellmor, the layouts of the listings, the output file and the error boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <tuple>

#include "kit/backend.hpp"
#include "kit/dialogs.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "library/metrics/magnetic_group_data.hpp"
#include "programs/quillon/quillon.hpp"
#include "programs/quillon/tests/calculator_test_support.hpp"

namespace {

using namespace ql_test;
using orvl::Int_Matrix_3x3;
using orvl::Real_Vector_3;

/// The data base of the source tree, read once for the test program.
void Read_Source_Database() {
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  // The variable is set before the read because the data base is looked for through it. The flag
  // spares a second read when the data are already in memory.
  if (!orvl::Magnetic_Data_Allocated) orvl::Read_Magnetic_Database();
}

/// The kit started headless on `script` with quillon's resources and window.
void Start(ql::Quillon_Type& q, std::vector<std::string> script) {
  // The order matters: the resources need a started kit, and the window needs the resources for
  // its dialog. The script supplies the user's actions and the answers to message boxes; tests
  // that call the commands directly and expect no box pass an empty one.
  kit::Start_Kit(kit::Headless_Backend(std::move(script), "test.script"), {"quillon"});
  kit::Use_Resources(ql::Quillon_Resources());
  ql::Open_Quillon_Window(q);
}

// In a "group" line the tests use field 1 as the serial number, 2 and 3 as the BNS and OG numbers,
// 4 and 5 as the symbols, 7 as the crystal system, 8 as the operators, 9 and 10 as the centring
// and anti-centring vectors. An "orbit" line has the group, the typed text and the expected atoms
// in fields 1 to 3.
const fs::path Reference = fs::path(ORVL_TEST_DATA) / "quillon_reference.txt";
// Here a line starts with the serial number, the BNS label, the OG label and the type; field 8 is
// the transformation that is compared for type 4.
const fs::path Pellmor_Reference = fs::path(ORVL_SOURCE_DIR) / "programs/pellmor/tests/data/magnetic_reference.txt";

using Op_Key = std::tuple<std::vector<int>, std::vector<int>, int>;

/// An operator as a comparable key: rotation, translation in 48ths modulo 1, time inversion.
Op_Key Key_Of(const std::string& xyz, int time_inversion) {
  Int_Matrix_3x3 r{};
  Real_Vector_3 t{};
  orvl::Read_Sym_Op_Text(xyz, 1, r, t);
  std::vector<int> rotation, translation;
  for (const auto& row : r)
    for (int v : row) rotation.push_back(v);
  // Rounding to whole 48ths removes the float error, so that 1/3 is exactly 16. C++ keeps the sign
  // of a remainder, hence the added 48: -1/4 gives -12, then 36, the same key as 3/4.
  for (float v : t) translation.push_back(((static_cast<int>(std::lround(v * 48.0f)) % 48) + 48) % 48);
  return {rotation, translation, time_inversion};
}

/// "x,y,z,+1" of the fixture.
Op_Key Key_Of_Reference(const std::string& text) {
  // The operator has commas of its own, so the cut is at the last one: "x,y,z,+1" gives "x,y,z"
  // and 1.
  const std::size_t comma = text.rfind(',');
  return Key_Of(text.substr(0, comma), std::stoi(text.substr(comma + 1)));
}

/// A vector of fractions "1/2 0 1/2" (or a listing's "(1/2,0,1/2)") in 48ths.
std::vector<int> Fraction_Key(std::string text) {
  // Brackets and commas become blanks, which lets one reader take both spellings: "(1/2,0,1/2)"
  // and "1/2 0 1/2" both give 24, 0, 24.
  for (char& c : text)
    if (c == '(' || c == ')' || c == ',') c = ' ';
  std::istringstream in(text);
  std::vector<int> v;
  for (std::string word; in >> word;) {
    const std::size_t slash = word.find('/');
    const double value = slash == std::string::npos ? std::stod(word)
                                                    : std::stod(word.substr(0, slash)) / std::stod(word.substr(slash + 1));
    // This is the same reduction as in Key_Of, so vectors that differ by whole cells are equal.
    v.push_back(((static_cast<int>(std::lround(value * 48.0)) % 48) + 48) % 48);
  }
  return v;
}

// The fixture writes "-" for a group without such vectors; the empty set then equals what is
// gathered from a listing with no vector lines. As a set, the result does not depend on the order
// in which the vectors are written.
std::set<std::vector<int>> Vector_Set(const std::string& field) {
  std::set<std::vector<int>> s;
  if (field == "-") return s;
  for (const std::string& v : Split(field, ';')) s.insert(Fraction_Key(v));
  return s;
}

// The data base is read once for the whole suite, while each test starts the kit with a script of
// its own and has a fresh q.
class Quillon : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Read_Source_Database(); }
  void TearDown() override {
    // A test can end before it has started the kit, for instance when its scratch folder fails, so
    // the state is asked first.
    if (kit::Kit_Started()) kit::Close_Kit();
  }
  ql::Quillon_Type q;

  /// Go! with `group` in `setting`.
  void Go(const std::string& group, const std::string& setting = "a,b,c;0,0,0") {
    // The fields are filled in the selected dialog and the button is then passed to the same
    // function that the message loop calls, so the whole path of Go! is run without a script.
    kit::Select_Dialog(ql::Main_Dialog);
    kit::Put_Text(ql::Group_Field, group);
    kit::Put_Text(ql::Setting_Field, setting);
    ql::Magnetic_Dialog_Command(q, ql::Go_Button);
  }
  std::vector<std::string> Lines() const { return Listing_Lines(q.Output.Text); }
};

// Each group is entered by its serial number, and the fields, the vectors of the summary and the
// full operator list are compared with the fixture.
TEST_F(Quillon, GroupsOfEveryTypeHaveTheOperatorsAndVectorsOfPymatgenAndSpglib) {
  Start(q, {});
  const auto groups = Fixture_Lines(Reference, "group");
  ASSERT_GE(groups.size(), 37u);
  for (const auto& g : groups) {
    SCOPED_TRACE(g[1] + " " + g[4]);
    Go(g[1]);
    EXPECT_EQ(kit::Get_Text(ql::BNS_Symbol_Field), g[4]);
    EXPECT_EQ(kit::Get_Text(ql::OG_Symbol_Field), g[5]);
    // Both sides are put in upper case, so a difference in case alone does not count.
    EXPECT_EQ(orvl::Upper_Case(kit::Get_Text(ql::Crystal_System_Field)), orvl::Upper_Case(g[7]));
    const std::vector<std::string> ops = Split(g[8], ';');
    EXPECT_EQ(kit::Get_Text(ql::Multiplicity_Field), std::to_string(ops.size()));
    EXPECT_EQ(kit::Get_Text(ql::Number_Field), g[1]);
    // The centring and anti-centring vectors of the summary.
    std::set<std::vector<int>> centring, anti;
    for (const std::string& line : Lines()) {
      const std::size_t open = line.find('(');
      // rfind with position 0 asks whether the line starts with the text. The position of the
      // bracket is used just in lines that pass, and these have one.
      if (line.rfind("   Lattice centring vector # ", 0) == 0) centring.insert(Fraction_Key(line.substr(open)));
      if (line.rfind("   Anti-centring vector # ", 0) == 0) anti.insert(Fraction_Key(line.substr(open)));
    }
    EXPECT_EQ(centring, Vector_Set(g[9]));
    EXPECT_EQ(anti, Vector_Set(g[10]));
    // The operator listing: every operator with its time inversion, once.
    ql::Magnetic_Dialog_Command(q, ql::Operators_Button);
    const std::vector<std::string> lines = Lines();
    // Five lines of heading come before the first operator, so the operators start at index 5.
    ASSERT_EQ(lines.size(), ops.size() + 5);
    std::multiset<Op_Key> listed;
    for (std::size_t i = 5; i < lines.size(); ++i) {
      // "SymmOp   1:  " is 13 characters long and the operator with its time inversion fills the
      // next 31, before the symbol. For "x,y,z, 1" the cut at the last comma leaves " 1", whose
      // blank stoi skips.
      const std::string text = orvl::Trim_Text(lines[i].substr(13, 31));
      const std::size_t comma = text.rfind(',');
      listed.insert(Key_Of(text.substr(0, comma), std::stoi(text.substr(comma + 1))));
    }
    // A multiset keeps repeats, so an operator listed twice in place of another is found, while
    // the order of the two lists has no effect.
    std::multiset<Op_Key> expected;
    for (const std::string& op : ops) expected.insert(Key_Of_Reference(op));
    EXPECT_EQ(listed, expected);
  }
}

TEST_F(Quillon, BnsAndOgNumbersNameTheirGroupAsTheSerialNumberDoes) {
  // The group field takes a BNS symbol, an OG symbol or a number: the serial, the BNS
  // number and the OG number of each group of the reference give the same group.
  Start(q, {});
  const auto groups = Fixture_Lines(Reference, "group");
  ASSERT_GE(groups.size(), 37u);
  for (const auto& g : groups) {
    // Both numbers contain points, which makes Group_Identifier look them up and hand the serial
    // number to the data base. The fields of the summary must then be those of the serial number.
    for (const std::string& typed : {g[2], g[3]}) {
      SCOPED_TRACE(typed);
      Go(typed);
      EXPECT_EQ(kit::Get_Text(ql::Number_Field), g[1]);
      EXPECT_EQ(kit::Get_Text(ql::BNS_Symbol_Field), g[4]);
    }
  }
  // A message box is recorded as a line that begins with "box ", so this shows that no number was
  // refused on the way.
  EXPECT_TRUE(kit::Headless_Record().empty() ||
              std::none_of(kit::Headless_Record().begin(), kit::Headless_Record().end(),
                           [](const std::string& r) { return r.rfind("box ", 0) == 0; }));
}

TEST_F(Quillon, OrbitsCarryTheMomentsAsPymatgenDoes) {
  Start(q, {});
  for (const auto& o : Fixture_Lines(Reference, "orbit")) {
    SCOPED_TRACE(o[1] + ": " + o[2]);
    Go(o[1]);
    kit::Put_Text(ql::Orbit_Field, o[2]);
    ASSERT_TRUE(ql::List_Magnetic_Orbit(q));
    const std::vector<std::string> expected = Split(o[3], ';');
    const std::vector<std::string> lines = Lines();
    // Four lines of heading come first, so the atom at index 4 is number 1; the check of the first
    // three columns below subtracts 3 for that reason.
    ASSERT_EQ(lines.size(), expected.size() + 4);
    EXPECT_EQ(lines[1], "  Equivalent positions and moments of the atom provided in Orbit of an Atom");
    EXPECT_EQ(lines[2], "  " + std::string(73, '='));
    std::vector<std::vector<double>> listed, wanted;
    for (std::size_t i = 4; i < lines.size(); ++i) {
      std::string line = lines[i];
      EXPECT_EQ(std::stoi(line.substr(0, 3)), static_cast<int>(i) - 3);
      line = line.substr(5);
      // With the number cut off and "M=" blanked, the line is six plain numbers, three coordinates
      // and three moment components, which one loop can read.
      line.replace(line.find("M="), 2, "  ");
      std::istringstream in(line);
      std::vector<double> v(6);
      for (double& x : v) in >> x;
      listed.push_back(v);
    }
    for (const std::string& e : expected) {
      std::istringstream in(e);
      std::vector<double> v(6);
      for (double& x : v) in >> x;
      wanted.push_back(v);
    }
    // The first line is the typed position with its allowed moment; the others in any order.
    const auto near = [](const std::vector<double>& a, const std::vector<double>& b) {
      // Coordinates are equal up to whole cells: 0.999999 against 0 leaves -0.000001 once the
      // nearest integer is taken off, within the limit of 0.000002. Moments (k from 3) are
      // compared as they stand, since a shift by a cell does not change them.
      for (std::size_t k = 0; k < 6; ++k) {
        double d = a[k] - b[k];
        if (k < 3) d -= std::round(d);
        if (std::fabs(d) > 2e-6) return false;
      }
      return true;
    };
    EXPECT_TRUE(near(listed[0], wanted[0]));
    // Each expected atom must match exactly one listed atom. Together with the equal counts
    // asserted above, this leaves no room for a repeated or a foreign line.
    for (const auto& w : wanted)
      EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [&](const auto& l) { return near(l, w); }), 1);
  }
}

// The fixture of 1651 groups is filtered here by family, or by system and type, and the listing
// must give the same serial numbers in the same order.
TEST_F(Quillon, FamiliesAndCataloguesListTheGroupsOfTheReference) {
  Start(q, {});
  const auto all = Fixture_Lines(Pellmor_Reference, "");
  ASSERT_EQ(all.size(), 1651u);
  // The family is the part of a label before its first point: "62.448" gives 62.
  const auto label_part = [](const std::string& label) { return std::stoi(label.substr(0, label.find('.'))); };
  // Listed positions with the transformation line after each type-4 group.
  const auto listed = [this](std::vector<std::string>& transformations) {
    std::vector<int> positions;
    for (const std::string& line : Lines()) {
      const std::size_t arrow = line.find("Number: ");
      if (line.rfind("  #", 0) == 0) positions.push_back(std::stoi(line.substr(arrow + 8, 4)));
      if (line.rfind("           OG-BNS transformation: ", 0) == 0) transformations.push_back(line.substr(34));
    }
    return positions;
  };
  for (int family = 1; family <= 230; ++family) {
    for (const bool og : {false, true}) {
      SCOPED_TRACE(std::to_string(family) + (og ? " OG" : " BNS"));
      ql::List_Family_Groups(q, std::to_string(family), og);
      std::vector<int> wanted;
      std::vector<std::string> wanted_transformations;
      for (const auto& g : all) {
        // The BNS and OG labels of a group can start with different family numbers, so the label
        // of the convention being listed decides whether the group belongs.
        if (label_part(og ? g[2] : g[1]) != family) continue;
        wanted.push_back(std::stoi(g[0]));
        if (g[3] == "4") wanted_transformations.push_back(g[8]);
      }
      std::vector<std::string> transformations;
      EXPECT_EQ(listed(transformations), wanted);
      // "(0,0,1/2; a,b,2c)" in the listing is "a,b,2c;0,0,1/2" in the reference.
      ASSERT_EQ(transformations.size(), wanted_transformations.size());
      for (std::size_t k = 0; k < transformations.size(); ++k) {
        const std::string& t = transformations[k];
        const std::size_t semicolon = t.find(';');
        // For "(0,0,1/2; a,b,2c)", 17 characters with the semicolon at 8, the first piece is the 6
        // characters from 10, "a,b,2c", and the second the 7 from 1, "0,0,1/2".
        EXPECT_EQ(t.substr(semicolon + 2, t.size() - semicolon - 3) + ";" + t.substr(1, semicolon - 1),
                  wanted_transformations[k]);
      }
    }
  }
  // First and last serial number of each crystal system, from triclinic to cubic in the order of
  // the radio buttons. The ranges join without gaps and cover 1 to 1651.
  const std::array<std::pair<int, int>, 7> ranges = {
      {{1, 7}, {8, 98}, {99, 660}, {661, 1230}, {1231, 1338}, {1339, 1502}, {1503, 1651}}};
  for (int system = 1; system <= 7; ++system) {
    for (int type = 1; type <= 5; ++type) {
      SCOPED_TRACE(std::to_string(system) + " " + std::to_string(type));
      ql::List_Groups_By_Type(q, system, type);
      std::vector<int> wanted;
      for (const auto& g : all) {
        const int w = std::stoi(g[0]);
        // The type counts from 1 as the radio buttons do: 1 takes all types, and 2 to 5 stand for
        // the magnetic types 1 to 4, hence the subtraction.
        if (w >= ranges[system - 1].first && w <= ranges[system - 1].second &&
            (type == 1 || std::stoi(g[3]) == type - 1))
          wanted.push_back(w);
      }
      std::vector<std::string> transformations;
      EXPECT_EQ(listed(transformations), wanted);
    }
  }
}

TEST_F(Quillon, ListingsHaveTheirLayouts) {
  Start(q, {});
  Go("Pn'ma'");
  // A group with neither centring nor anti-centring vectors leaves just the setting between two
  // blank lines.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"", "Setting: a,b,c;0,0,0", ""}));
  ql::Magnetic_Dialog_Command(q, ql::Operators_Button);
  std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines[1], " Full List of Symmetry Operators and Symbols of Group: Pn'ma'");
  EXPECT_EQ(lines[2], " " + std::string(66, '='));
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "");
  // This fixes the columns that the other tests cut by: the operator at 13, padded to 31
  // characters, then "Symbol: ", and the symbol itself at 52.
  EXPECT_EQ(lines[5], "SymmOp   1:  x,y,z, 1" + std::string(23, ' ') + "Symbol: 1");
  // The operators with time inversion -1 have a primed first word; the others not.
  for (std::size_t i = 5; i < lines.size(); ++i) {
    const std::string symbol = lines[i].substr(52);
    const bool primed = lines[i].substr(13, 31).find(",-1") != std::string::npos;
    // The first word ends at the first blank, or at the end of the line if there is none; its last
    // character is a prime exactly when the operator carries ",-1".
    EXPECT_EQ(symbol.substr(0, symbol.find(' ')).back() == '\'', primed) << lines[i];
  }
  // The operator listing has no closing CR LF. If it had one, Listing_Lines would drop it and the
  // last two characters of the text would differ from those of the last line.
  EXPECT_EQ(q.Output.Text.substr(q.Output.Text.size() - 2), lines.back().substr(lines.back().size() - 2));

  // A C-centred group with anti-centring vectors.
  Go("C_c2");
  // The two kinds of vector are numbered separately from 1. The second anti-centring vector is the
  // first one plus the centring vector: (0,0,1/2) + (1/2,1/2,0).
  EXPECT_EQ(Lines(), (std::vector<std::string>{"", "Setting: a,b,c;0,0,0", "",
                                               "   Lattice centring vector #   1   (1/2,1/2,0)",
                                               "   Anti-centring vector #   1   (0,0,1/2)",
                                               "   Anti-centring vector #   2   (1/2,1/2,1/2)"}));
  // Go! by number, by BNS symbol and by OG symbol build the same group.
  Go("3");
  const std::string by_number = q.Output.Text;
  Go("P_S1");
  EXPECT_EQ(q.Output.Text, by_number);
  Go("P_2s1");
  EXPECT_EQ(q.Output.Text, by_number);
  EXPECT_EQ(kit::Get_Text(ql::Number_Field), "3");
}

TEST_F(Quillon, FullInformationFramesTheReportOfTheDataBase) {
  // One answer for each of the two boxes that the refused numbers bring up.
  Start(q, {"answer ok", "answer ok"});
  kit::Select_Dialog(ql::Main_Dialog);
  // The valid numbers are 1 to 1651, so these are the nearest ones outside at either end. The text
  // "kept" shows that the command returns before it touches the output.
  for (const std::string bad : {"0", "1652"}) {
    kit::Put_Text(ql::Number_Field, bad);
    q.Output.Text = "kept";
    ql::Magnetic_Dialog_Command(q, ql::Full_Info_Button);
    EXPECT_EQ(q.Output.Text, "kept");
  }
  int boxes = 0;
  for (const std::string& r : kit::Headless_Record())
    if (r == "box exclamation|Error Message|Bad Magnetic Space Group Number -> ok") ++boxes;
  EXPECT_EQ(boxes, 2);
  // A hexagonal group is reported with the hexagonal operator table.
  for (const int number : {546, 1651, 1400}) {
    SCOPED_TRACE(number);
    kit::Put_Integer(ql::Number_Field, number);
    ql::Magnetic_Dialog_Command(q, ql::Full_Info_Button);
    // The folder is made anew in each pass and removed at its end, so the comparison report never
    // meets the one of the previous number.
    Scratch_Folder folder("full_info");
    const int unit = orvl::Find_Free_Unit_Number();
    orvl::Open_Unit(unit, "report.txt", orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    // Full_Info_Command switches this global table for OG families 143 to 194, and the direct call
    // has to do the same to give equal text. Of the three numbers just 1400 is hexagonal. The flag
    // is cleared afterwards because it would carry over into later passes and tests.
    orvl::Current_Hexagonal = number == 1400;
    orvl::write_magnetic_data(number, unit);
    orvl::Current_Hexagonal = false;
    orvl::Close_Unit(unit);
    std::vector<std::string> report;
    orvl::Read_Text_File("report.txt", report);
    const std::vector<std::string> lines = Lines();
    // The command adds four lines of heading to the report, so line i of the report is line i + 4
    // of the listing.
    ASSERT_EQ(lines.size(), report.size() + 4);
    EXPECT_EQ(lines[1], " Full information on Magnetic Space Group: " +
                            orvl::Pad_Text(orvl::BNS_Number_Text[orvl::Slot(number)], 12));
    EXPECT_EQ(lines[2], " " + std::string(49, '='));
    for (std::size_t i = 0; i < report.size(); ++i) EXPECT_EQ(lines[i + 4], orvl::Trim_Text(report[i]));
  }
}

TEST_F(Quillon, RefusedInputShowsItsMessageAndKeepsTheGroup) {
  // Five inputs are refused below, and each box takes one answer from the script.
  Start(q, {"answer ok", "answer ok", "answer ok", "answer ok", "answer ok"});
  Go("Pn'ma'");
  const std::string shown = q.Output.Text;
  Go("");
  Go("Pxyz");
  // After a refused symbol Go! still shows a group, but the kept one, so the output equals that of
  // the last accepted group.
  EXPECT_EQ(q.Output.Text, shown);
  EXPECT_EQ(q.Kept_Group.BNS_Symbol, "Pn'ma'");
  // An orbit needs six numbers, and here the moments are absent.
  kit::Put_Text(ql::Orbit_Field, "0.1 0.2 0.3");
  q.Output.Text = "kept";
  EXPECT_FALSE(ql::List_Magnetic_Orbit(q));
  EXPECT_EQ(q.Output.Text, "kept");
  kit::Put_Text(ql::Group_Field, "");
  ql::Magnetic_Dialog_Command(q, ql::Family_OG_Button);
  kit::Put_Text(ql::Cell_Axes_Field, "");
  ql::Magnetic_Dialog_Command(q, ql::Metrics_Button);
  EXPECT_EQ(q.Output.Text, "kept");
  const std::vector<std::string> want = {
      "box exclamation|Error Message|The symbol or the number of a group must be given -> ok",
      "box exclamation|Error Message| => The BNS symbol: Pxyz is illegal! -> ok",
      "box exclamation|Error Message|The coordinates in (x,y,z)-field are not correct! -> ok",
      "box exclamation|Error Message|The symbol of a Crystallographic Space Group must be given! -> ok",
      "box exclamation|Error Message|The unit cell parameters must be given -> ok"};
  std::vector<std::string> boxes;
  for (const std::string& r : kit::Headless_Record())
    if (r.rfind("box ", 0) == 0) boxes.push_back(r);
  // Comparing the whole list also fixes the order of the boxes and shows that no input brought up
  // a second one.
  EXPECT_EQ(boxes, want);
}

TEST_F(Quillon, MetricsDataListsTheCellInTheTypedSetting) {
  Start(q, {});
  kit::Select_Dialog(ql::Main_Dialog);
  kit::Put_Text(ql::Cell_Axes_Field, "5 6 7");
  // Axes without angles list nothing, and the text set below stays in the output.
  kit::Put_Text(ql::Cell_Angles_Field, "");
  q.Output.Text = "kept";
  ql::Magnetic_Dialog_Command(q, ql::Metrics_Button);
  EXPECT_EQ(q.Output.Text, "kept");
  kit::Put_Text(ql::Cell_Angles_Field, "90,90,120");
  kit::Put_Text(ql::Setting_Field, "");
  ql::Magnetic_Dialog_Command(q, ql::Metrics_Button);
  // An empty setting is replaced in the field itself by the identity setting, so the user sees
  // what was used.
  EXPECT_EQ(kit::Get_Text(ql::Setting_Field), "a,b,c;0,0,0");
  EXPECT_EQ(Lines()[1], "         a =       5.0000      b =       6.0000      c =       7.0000");
  kit::Put_Text(ql::Setting_Field, "b,c,a;0,0,0");
  ql::Magnetic_Dialog_Command(q, ql::Metrics_Button);
  // In b,c,a the new axes are the old b, c and a, hence 6, 7, 5. The angle of 120 between old a
  // and b now lies between the new c and a, which makes it beta.
  EXPECT_EQ(Lines()[1], "         a =       6.0000      b =       7.0000      c =       5.0000");
  EXPECT_EQ(Lines()[2], "     alpha =       90.000   beta =      120.000  gamma =       90.000");
}

// Ticked, the box gives the output file at its own name at once, with the banner, and each
// listing as soon as it is made: no empty temporary stands beside it until Exit.
TEST_F(Quillon, TheOutputFileHoldsEachListingWhenItIsMade) {
  Scratch_Folder folder("output_now");
  Start(q, {"check 1027 on", "field 1001 546", "button 1009", "button 1006"});
  // The script has no "close", so the loop fails when the actions run out. The output unit is then
  // still open, and the file is seen as it is during a session.
  EXPECT_THROW(ql::Run_Quillon(q), kit::Kit_Failure);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Pellmor.txt"});
  const std::string text = File_Text("Pellmor.txt");
  EXPECT_EQ(text.rfind("  " + std::string(45, '-') + "\n        Output of the program Quillon\n", 0), 0u) << text;
  EXPECT_NE(text.find(" Full List of Symmetry Operators and Symbols of Group: Pn'ma'"), std::string::npos) << text;
  // The unit was left open by the failed run and is closed here. The text must not change, which
  // shows that the listings had been written out before.
  EXPECT_EQ(orvl::Close_All_Units(), orvl::Iostat_OK);
  EXPECT_EQ(File_Text("Pellmor.txt"), text);
}

// The listings go after what the file holds: a Pellmor.txt of an earlier session keeps its
// listings, and this session's banner and listings follow them.
TEST_F(Quillon, TheOutputFileIsAppendedToNotReplaced) {
  Scratch_Folder folder("output_append");
  const std::string earlier = "  An earlier session's listing\n   kept by the user\n";
  {
    // Binary mode writes the line ends as given, and the block closes the stream before the
    // program opens the file.
    std::ofstream out("Pellmor.txt", std::ios::binary);
    out << earlier;
  }
  Start(q, {"check 1027 on", "field 1001 546", "button 1009", "button 1006", "close"});
  // Run_Quillon leaves the closing of the file to Quillon_Main, so what is read next got there by
  // the flush after each listing.
  ASSERT_TRUE(ql::Run_Quillon(q));
  const std::string text = File_Text("Pellmor.txt");
  ASSERT_EQ(text.substr(0, earlier.size()), earlier) << text;
  const std::string rest = text.substr(earlier.size());
  EXPECT_EQ(rest.rfind("  " + std::string(45, '-') + "\n        Output of the program Quillon\n", 0), 0u) << rest;
  EXPECT_NE(rest.find(" Full List of Symmetry Operators and Symbols of Group: Pn'ma'"), std::string::npos) << rest;
}

// The box is ticked for the first Go! and operator listing, cleared, and ticked again. Opening the
// file disarms it, so the second tick does not open it and the second operator listing is not
// written.
TEST_F(Quillon, TheOutputFileKeepsTheBannerAndTheListingsOfOneOpening) {
  Scratch_Folder folder("output_file");
  Start(q, {"check 1027 on", "field 1001 546", "button 1009", "button 1006", "field 1001 62", "button 1008",
            "check 1027 off", "check 1027 on", "button 1006", "button 1004", "radio 1039", "radio 1047",
            "button 2", "close"});
  ASSERT_TRUE(ql::Run_Quillon(q));
  const std::string text = File_Text("Pellmor.txt");
  const std::string banner = "  " + std::string(45, '-') +
                             "\n        Output of the program Quillon\n     (Version: 1.1, December 2017, "
                             "Tamsen-Velduin)\n  " + std::string(45, '-') + "\n\n";
  ASSERT_EQ(text.substr(0, banner.size()), banner);
  const std::string rest = text.substr(banner.size());
  EXPECT_NE(rest.find("Setting: a,b,c;0,0,0"), std::string::npos);
  EXPECT_NE(rest.find(" Full List of Symmetry Operators and Symbols of Group: Pn'ma'"), std::string::npos);
  // The BNS family listing and the listings after the box was cleared stay out of the file.
  EXPECT_EQ(rest.find("Family"), std::string::npos);
  // The first and the last occurrence coincide, so the operator listing is in the file once
  // although it was asked for twice.
  EXPECT_EQ(rest.find("Full List"), rest.rfind("Full List"));
  // Cancel in dialog 103 lists the groups chosen, here the grey cubic groups.
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines[1], " List of Magnetic Space Group of type: 2 for Crystal System: Cubic       ");
  EXPECT_EQ(lines[2], " " + std::string(71, '='));
  EXPECT_EQ(lines[4].substr(0, 23), "  #   1 -> Number: 1504");
}

}  // namespace

namespace {

/// Runs the program in `folder` on a script; returns its standard output.
std::string Run_Program(const fs::path& folder, const fs::path& script, int& status) {
  // The variables are set for the child process alone. The change of folder makes the output file
  // and the two redirected streams land in the scratch folder.
  const std::string command = "cd '" + folder.string() + "' && KESTRANE='" + std::string(ORVL_SOURCE_DIR) +
                              "' KIT_SCRIPT='" + script.string() + "' '" + QUILLON_EXE + "' > out.txt 2> err.txt";
  status = std::system(command.c_str());
  return File_Text(folder / "out.txt");
}

TEST(Quillon_Program, TheExampleGivesItsPinnedListingsWhichAreThoseOfPymatgen) {
  const fs::path example = fs::path(QL_EXAMPLES_DIR) / "quillon";
  Scratch_Folder folder("example");
  int status = -1;
  const std::string out = Run_Program(folder.path(), example / "pnma_magnetic.script", status);
  EXPECT_EQ(status, 0) << File_Text(folder.path() / "err.txt");
  EXPECT_EQ(out, File_Text(example / "expected_quillon.out"));
  EXPECT_EQ(File_Text(folder.path() / "Pellmor.txt"), File_Text(example / "expected_Pellmor.txt"));

  // The pinned operators and orbit are pymatgen's: 62.448 Pn'ma' and its 4c orbit.
  std::multiset<Op_Key> listed, wanted;
  std::vector<std::vector<double>> orbit;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // The text is read in binary and split at LF, so the CR of a listing's line end is still
    // there.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("SymmOp", 0) == 0) {
      const std::string text = orvl::Trim_Text(line.substr(13, 31));
      const std::size_t comma = text.rfind(',');
      listed.insert(Key_Of(text.substr(0, comma), std::stoi(text.substr(comma + 1))));
    }
    if (line.find("  M= ") != std::string::npos) {
      std::string values = line.substr(5);
      values.replace(values.find("M="), 2, "  ");
      std::istringstream v(values);
      std::vector<double> p(6);
      for (double& x : p) v >> x;
      orbit.push_back(p);
    }
  }
  // From the reference just group 546 is used, and of its orbits the one with the typed text
  // compared below.
  for (const auto& g : Fixture_Lines(Reference, "group"))
    if (g[1] == "546") {
      EXPECT_EQ(g[2], "62.448");
      for (const std::string& op : Split(g[8], ';')) wanted.insert(Key_Of_Reference(op));
    }
  EXPECT_EQ(listed, wanted);
  std::vector<std::vector<double>> expected;
  for (const auto& o : Fixture_Lines(Reference, "orbit"))
    if (o[1] == "546" && o[2] == "0.38 0.25 0.02 1 3 0")
      for (const std::string& e : Split(o[3], ';')) {
        std::istringstream v(e);
        std::vector<double> p(6);
        for (double& x : p) v >> x;
        expected.push_back(p);
      }
  ASSERT_EQ(orbit.size(), expected.size());
  // The two sources may order the atoms differently, so both are sorted before they are compared
  // one by one. Whole cells are not taken off here, so the coordinates must lie in the same cell.
  std::sort(orbit.begin(), orbit.end());
  std::sort(expected.begin(), expected.end());
  for (std::size_t i = 0; i < orbit.size(); ++i)
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(orbit[i][k], expected[i][k], 2e-6);
}

TEST(Quillon_Program, AMissingDataBaseIsShownAndEndsTheRun) {
  // The data base is looked for in this folder, which holds nothing but the script, so the read
  // fails. The script answers the one box; Run_Quillon then returns false, and Quillon_Main turns
  // that into status 1.
  Scratch_Folder folder("no_database");
  std::ofstream(folder.path() / "script.txt") << "answer ok\n";
  const std::string command = "cd '" + folder.path().string() + "' && KESTRANE='" + folder.path().string() +
                              "' KIT_SCRIPT=script.txt '" + QUILLON_EXE + "' > out.txt 2> err.txt";
  EXPECT_NE(std::system(command.c_str()), 0);
  // The run writes its record of boxes to standard output, where the message can be found after
  // the program has ended.
  EXPECT_NE(File_Text(folder.path() / "out.txt").find("record: box exclamation|Error Message|     Error opening the data base:"),
            std::string::npos);
}

}  // namespace
