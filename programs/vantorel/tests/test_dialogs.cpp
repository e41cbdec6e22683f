// The viewer's dialogs on the headless backend: what the refresh routines put in them and
// what their fields and buttons change in the model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/headless.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/vantorel/shell.hpp"
#include "programs/vantorel/tests/viewer_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using vt::Vec3;

// The tests below lean on these counts: two atoms, one bond rule by species and three propagation
// vectors, the third a repeat of the first. Ti1 gives no colour while O1 brings its own red, so
// both colour modes are at hand.
const char* const Perovskite =
    "CELL 3.9 3.9 3.9 90 90 90\nSPACEG P m -3 m\nATOM Ti1 Ti 0 0 0\nATOM O1 O 0.5 0 0 COLOR 1 0 0 1\n"
    "CONN Ti O 0 2.1\n{\nK 0.5 0 0\nK 0 0.5 0\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Ti1 Ti 0 0 0\n"
    "SKP 1 1 1 0 0 0 0 0 0\n}\n";

// Each test drives a whole viewer through a script. Start writes the model text to a file, starts
// the kit with the script and opens the viewer; Play then hands over a set number of messages, and
// the test looks at the model or the dialogs between calls. Start has to come first, because M and
// Play go through the shell it creates.
class Dialogs : public ::testing::Test {
 protected:
  void Start(const std::string& text, std::vector<std::string> script) {
    // The process number keeps test processes that run at the same time out of each other's
    // directory, which TearDown removes whole.
    dir_ = fs::temp_directory_path() / ("vantorel_dialogs_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    const fs::path file = dir_ / "d.vtl";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the viewer opens the file.
    std::ofstream(file) << text;
    kit::Start_Kit(kit::Headless_Backend(std::move(script), "dialogs.script"), {"vantorel", file.string()});
    kit::Use_Resources(vt::Viewer_Resources());
    s_ = std::make_unique<vt::Shell_Type>();
    s_->Splash_Milliseconds = 0;
    ASSERT_TRUE(vt::Start_Viewer(*s_));
  }
  // Takes exactly n messages and handles each before waiting for the next. The n values in a test
  // must follow the script: a line added there that gives a message shifts every later check,
  // while "tab" lines do not count.
  void Play(int n) {
    for (int k = 0; k < n; ++k) {
      kit::Message_Type m;
      kit::Wait_Message(m);
      vt::Handle_Message(*s_, m);
    }
  }
  // The order matters. The record is read while the kit is still up, the viewer is ended before
  // its shell is destroyed, and the kit closes after both. A record line containing "dropped"
  // fails the test even if all its own checks passed.
  void TearDown() override {
    for (const std::string& r : kit::Headless_Record())
      if (r.find("dropped") != std::string::npos) ADD_FAILURE() << r;
    if (s_) vt::End_Viewer(*s_);
    s_.reset();
    kit::Close_Kit();
    fs::remove_all(dir_);
  }
  vt::Viewer_Type& M() { return s_->Model; }
  // Leaves the given dialog selected, so kit calls that follow without a Select_Dialog of their
  // own read from that one.
  std::string Text(int32_t dialog, int32_t field) {
    kit::Select_Dialog(dialog);
    return orvl::Trim_Text(kit::Get_Text(field));
  }
  fs::path dir_;
  std::unique_ptr<vt::Shell_Type> s_;
};

TEST_F(Dialogs, AfterOpenTheLastAtomIsChosenAndItsPagesFilled) {
  Start(Perovskite, {});
  kit::Select_Dialog(vt::Dialog_Atoms);
  EXPECT_EQ(kit::Get_Items(vt::Field_Atom_List).size(), 3u);
  // List choices count from one, and 0 means nothing is chosen. With two atoms and the
  // placeholder, 2 is O1 and 3 would be the placeholder.
  EXPECT_EQ(kit::Get_Option(vt::Field_Atom_List), 2);
  EXPECT_EQ(Text(vt::Page_Atom_General, vt::Field_Atom_Label), "O1");
  int32_t mult = 0;
  kit::Select_Dialog(vt::Page_Atom_General);
  ASSERT_TRUE(kit::Get_Integer(vt::Field_Atom_Multiplicity, mult));
  // The cubic group takes (0.5, 0, 0) to (0, 0.5, 0) and (0, 0, 0.5) as well, which makes three
  // positions.
  EXPECT_EQ(mult, 3);
  kit::Select_Dialog(vt::Page_Atom_Display);
  EXPECT_EQ(kit::Get_Radio(vt::Field_Atom_Own_Colour), vt::Field_Atom_Own_Colour);  // O1 has its own colour
  int32_t red = 0;
  ASSERT_TRUE(kit::Get_Integer(vt::Fields_Atom_Colour[0], red));
  // Colour fields show percentages: the 1 in the model text appears as 100.
  EXPECT_EQ(red, 100);
  // The propagation vectors: "nn- " and three numbers of seven characters, then the placeholder.
  kit::Select_Dialog(vt::Dialog_K_Vectors);
  const auto ks = kit::Get_Items(vt::Field_K_List);
  ASSERT_EQ(ks.size(), 4u);
  EXPECT_EQ(ks[2], " 3-   0.500  0.000  0.000");
  EXPECT_EQ(orvl::Trim_Text(ks[3]), "-New k vector-");
  // Unlike the atom list, this one starts on its placeholder, so an Insert straight after opening
  // appends a vector.
  EXPECT_EQ(kit::Get_Option(vt::Field_K_List), 4);
  // The symmetry dialog lists the 48 operators of P m -3 m.
  kit::Select_Dialog(vt::Dialog_Symmetry);
  EXPECT_EQ(kit::Grid_Rows(vt::Field_Operators), 48);
  EXPECT_EQ(Text(vt::Dialog_Symmetry, vt::Field_Group_Symbol), "P m -3 m");
  EXPECT_EQ(Text(vt::Dialog_Symmetry, vt::Field_Crystal_System), "Cubic");
}

TEST_F(Dialogs, NoAtomsNothingChosen) {
  Start("CELL 5 5 5 90 90 90\n", {});
  kit::Select_Dialog(vt::Dialog_Atoms);
  // The one entry is there without any atom, yet it is not chosen on its own.
  EXPECT_EQ(kit::Get_Items(vt::Field_Atom_List).size(), 1u);
  EXPECT_EQ(kit::Get_Option(vt::Field_Atom_List), 0);
}

TEST_F(Dialogs, AtomPagesChangeTheChosenAtom) {
  // Choosing a tab page gives no message: only the lines that do are counted below.
  Start(Perovskite, {"menu 40015", "option 1069 1", "tab 1072 2", "check 1101 off", "radio 1108", "field 1126 50",
                     "tab 1072 1", "field 1080 Ti9", "field 1082 0.25", "button 1070 107", "tab 1072 2", "radio 1107",
                     "option 1069 3", "tab 1072 1", "field 1080 Ba1", "field 1081 Ba", "field 1082 0.5",
                     "field 1083 0.5", "field 1084 0.5", "tab 1072 2", "check 1101 on", "button 1070 107"});
  Play(2);
  EXPECT_EQ(Text(vt::Page_Atom_General, vt::Field_Atom_Label), "Ti1");
  Play(1);
  // The check box has the opposite sense to the flag: switching it off sets Hidden, and the atom
  // inserted later with the box on has Hidden false.
  EXPECT_TRUE(M().Atoms.Objects[0].Hidden);
  const vt::Rgba before = M().Atoms.Objects[0].Colour;
  Play(1);  // user defined: the colour stays until a trackbar moves
  EXPECT_EQ(M().Atoms.Objects[0].Colour, before);
  Play(1);
  EXPECT_FALSE(M().Atoms.Objects[0].Colour_From_Species);
  // The field's 50 percent is stored as 0.5, and the change reaches the atom without an Insert.
  EXPECT_FLOAT_EQ(M().Atoms.Objects[0].Colour[2], 0.5f);
  Play(3);  // Insert on a real entry replaces it
  EXPECT_EQ(vt_test::Trim(M().Atoms.Objects[0].Label), "Ti9");
  EXPECT_FLOAT_EQ(M().Atoms.Objects[0].Position[0], 0.25f);
  // The list is refilled with the last atom chosen: "From table" now acts on O1.
  Play(1);
  EXPECT_TRUE(M().Atoms.Objects[1].Colour_From_Species);
  EXPECT_EQ(M().Atoms.Objects[1].Colour, vt::Species_Colour("O "));
  Play(8);  // Insert on the placeholder appends
  ASSERT_EQ(M().Atoms.Objects.size(), 3u);
  EXPECT_EQ(vt_test::Trim(M().Atoms.Objects[2].Label), "Ba1");
  EXPECT_EQ(vt_test::Trim(M().Atoms.Objects[2].Species), "Ba");
  EXPECT_FALSE(M().Atoms.Objects[2].Hidden);
  kit::Select_Dialog(vt::Dialog_Atoms);
  EXPECT_EQ(kit::Get_Option(vt::Field_Atom_List), 3);
}

// The radius spinner of the atom page steps by 0.1 and by 0.5 a page; the box limits by 0.1.
TEST_F(Dialogs, RadiusAndBoxSpinnersStepByTheirSteps) {
  // The trailing "large" asks for a page step. For the radius the steps add 2 x 0.1, then 0.5,
  // then take off 0.1, giving the offsets 0.2, 0.7 and 0.6 checked in turn.
  Start(Perovskite, {"menu 40015", "option 1069 1", "tab 1072 2", "step 1103 2", "step 1103 1 large",
                     "step 1103 -1", "menu 40025", "step 1017 3", "step 1017 -1 large", "button 1 103"});
  Play(2);
  const float r0 = M().Atoms.Objects[0].Radius;
  Play(1);
  EXPECT_NEAR(M().Atoms.Objects[0].Radius, r0 + 0.2f, 1e-5f);
  Play(1);
  EXPECT_NEAR(M().Atoms.Objects[0].Radius, r0 + 0.7f, 1e-5f);
  Play(1);
  EXPECT_NEAR(M().Atoms.Objects[0].Radius, r0 + 0.6f, 1e-5f);
  const float b0 = (*M().Frame.Box_Limits)[1];
  Play(4);
  // Three small steps up and one page down: 0.3 - 0.5 = -0.2.
  EXPECT_NEAR((*M().Frame.Box_Limits)[1], b0 - 0.2f, 1e-5f);
}

TEST_F(Dialogs, DeleteOnTheAtomPageDeletesTheAtomAndInTheVectorDialogTheVector) {
  // Both dialogs use button number 1112. The second number on the line, 114 or 110, tells which
  // dialog it was pressed in and so whether an atom or a vector goes.
  Start(Perovskite, {"menu 40015", "option 1069 1", "tab 1072 2", "button 1112 114", "menu 40012",
                     "option 1113 2", "button 1112 110"});
  Play(3);
  ASSERT_EQ(M().Atoms.Objects.size(), 1u);
  EXPECT_EQ(vt_test::Trim(M().Atoms.Objects[0].Label), "O1");
  EXPECT_EQ(M().Magnetic_Symmetry.K_Vectors.size(), 3u);  // the vectors are untouched
  Play(3);
  ASSERT_EQ(M().Magnetic_Symmetry.K_Vectors.size(), 2u);
  // Removing the second vector moves the third, (0.5, 0, 0), into its place. Had the last one gone
  // instead, (0, 0.5, 0) would still stand here.
  EXPECT_EQ(M().Magnetic_Symmetry.K_Vectors[1], (Vec3{0.5f, 0, 0}));
  ASSERT_EQ(M().Atoms.Objects.size(), 1u);
}

TEST_F(Dialogs, VectorsAreAppendedAndReplaced) {
  // The components are sums of powers of two, so they survive the trip through text and the exact
  // comparisons below hold.
  Start(Perovskite, {"menu 40012", "field 1117 0.25", "field 1118 0", "field 1119 0.125", "button 1120 110",
                     "option 1113 1", "field 1119 1", "button 1120 110"});
  Play(5);
  ASSERT_EQ(M().Magnetic_Symmetry.K_Vectors.size(), 4u);
  EXPECT_EQ(M().Magnetic_Symmetry.K_Vectors[3], (Vec3{0.25f, 0, 0.125f}));
  Play(1);
  kit::Select_Dialog(vt::Dialog_K_Vectors);
  float kx = 0;
  ASSERT_TRUE(kit::Get_Real(vt::Fields_K[0], kx));
  EXPECT_FLOAT_EQ(kx, 0.5f);  // the chosen vector's components
  Play(2);
  // Only the third field was edited after choosing vector 1; the 0.5 and 0 come from the fields
  // that the choice had filled.
  EXPECT_EQ(M().Magnetic_Symmetry.K_Vectors[0], (Vec3{0.5f, 0, 1}));
}

TEST_F(Dialogs, BondsAreInsertedOnlyOnThePlaceholderAndDeleted) {
  // With one rule in the list, entry 1 is that rule and entry 2 the placeholder. The first Insert
  // is pressed on entry 1 and the second on entry 2.
  Start(Perovskite, {"menu 40016", "option 1139 1", "button 1142 112", "option 1139 2", "radio 1145",
                     "field 1168 Ti1", "field 1169 O1", "field 1150 2.5", "button 1142 112", "option 1139 1",
                     "button 1140 112"});
  Play(3);
  EXPECT_EQ(M().Bonds.Rules.size(), 1u);  // an existing rule chosen: Insert does nothing
  Play(6);
  ASSERT_EQ(M().Bonds.Rules.size(), 2u);
  EXPECT_FALSE(M().Bonds.Rules[1].By_Species);
  EXPECT_EQ(vt_test::Trim(M().Bonds.Rules[1].First_Name), "Ti1");
  EXPECT_FLOAT_EQ(M().Bonds.Rules[1].Max_Distance, 2.5f);
  Play(2);
  ASSERT_EQ(M().Bonds.Rules.size(), 1u);
  // The rule left is the one by label, which shows that the chosen rule was deleted and not the
  // newest.
  EXPECT_FALSE(M().Bonds.Rules[0].By_Species);
}

TEST_F(Dialogs, SymmetryCellBoxLampGraphicsAndArrows) {
  Start(Perovskite, {"menu 40013", "field 1008 X q 9", "button 1 102", "field 1008 P 4/m m m", "button 1 102",
                     "menu 40021", "field 1029 4.1", "field 1035 0", "button 1 105", "field 1035 91", "button 1 105",
                     "menu 40025", "field 1017 2", "button 1 103", "menu 40026", "field 1196 50", "field 1189 10",
                     "menu 40029", "field 1175 20", "field 1171 30", "field 1182 40", "menu 40014", "field 1202 40",
                     "field 1207 3", "button 2 120"});
  Play(3);  // a symbol the builder rejects
  EXPECT_EQ(Text(vt::Dialog_Symmetry, vt::Field_Group_Symbol), "--Non valid--");
  EXPECT_EQ(Text(vt::Dialog_Symmetry, vt::Field_HM_Symbol), "-NA-");
  kit::Select_Dialog(vt::Dialog_Symmetry);
  // After a rejected symbol the grid holds just the identity, not the 48 operators of the group
  // before it.
  ASSERT_EQ(kit::Grid_Rows(vt::Field_Operators), 1);
  EXPECT_EQ(kit::Get_Cell_Text(vt::Field_Operators, 1, 1), "X,Y,Z");
  Play(2);
  EXPECT_EQ(M().Frame.View_Space_Group->Multiplicity, 16);
  Play(4);  // an angle of 0 is not a cell: unchanged
  // The 4.1 typed for the edge is held back too: one bad value stops the whole cell from being
  // applied.
  EXPECT_FLOAT_EQ(M().Frame.View_Cell->a, 3.9f);
  Play(2);
  // The 4.1 was still in its field, so correcting the angle to 91 and pressing the button again
  // applies both.
  EXPECT_FLOAT_EQ(M().Frame.View_Cell->a, 4.1f);
  EXPECT_FLOAT_EQ(M().Frame.View_Cell->alpha, 91.0f);
  Play(3);
  EXPECT_FLOAT_EQ((*M().Frame.Box_Limits)[1], 2.0f);
  Play(3);
  // No button is pressed for the lamp or the graphics settings; their fields act as they change.
  // Colours are given in percent, so 50 becomes 0.5, but the lamp position is taken as typed.
  EXPECT_FLOAT_EQ(M().View.Lamp_Colour[0], 0.5f);
  EXPECT_FLOAT_EQ(M().View.Lamp_Position[0], 10.0f);
  Play(4);
  EXPECT_EQ(M().View.Shininess, 20);
  EXPECT_EQ(M().Glyphs.Sphere_Subdivisions, 30);
  EXPECT_FLOAT_EQ(M().View.Specular_Colour[1], 0.4f);
  Play(3);
  EXPECT_DOUBLE_EQ(M().Glyphs.Arrow_Shaft_Length, 0.6);
  EXPECT_DOUBLE_EQ(M().Glyphs.Arrow_Shaft_Radius, 0.07);  // below 5: refused
  Play(1);
  EXPECT_FALSE(kit::Dialog_Shown(vt::Dialog_Moment));
}

}  // namespace
