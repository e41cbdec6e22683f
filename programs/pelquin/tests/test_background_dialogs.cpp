// Tests of the background dialogs: points typed or imported from a background file (within
// what a pattern holds, and with the points each interpolation needs), and the coefficients
// of the analytical models, headless on the bundled PbSO4 example.
#include "programs/pelquin/model_dialogs.hpp"
#include "programs/pelquin/tests/section_test.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace section_test;
namespace GS = ks::Global_Slot;

/// The PbSO4 example with a background of `n` points (linear when n > 0, splines when
/// n < 0) in place of its polynomial: point i at 10 i degrees, height 200 + i, code 31 for
/// point 2.
std::string Points_Pcr(std::int32_t n) {
  // Read from the examples folder, not from the working copy, so the result does not depend on
  // what a test has already written.
  std::string text = Read_All(fs::path(PELQUIN_EXAMPLES_DIR) / "pbso4_xray" / "pbso4.pcr");
  // Replaces the first occurrence and leaves the text alone when there is none. Points_Example
  // would notice that, because it asserts that the code read back is n.
  const auto replace = [&](const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
  };
  char job[64];
  // The count keeps its width of four, so 12 gives "  12" and -12 gives " -12", and the numbers
  // after it stay in their columns.
  std::snprintf(job, sizeof job, "   0   5   1%4d   0", n);
  replace("   0   5   1   0   0", job);
  // The polynomial block is cut out up to the next "!----" line, which itself stays.
  const std::size_t begin = text.find("!   Background coefficients");
  const std::size_t end = text.find("!----", begin);
  text.erase(begin, end - begin);
  std::string points = "!\n!2Theta/TOF/E(Kev) Background for Pattern#  1\n";
  for (std::int32_t i = 1; i <= std::abs(n); ++i) {
    char line[80];
    std::snprintf(line, sizeof line, "%12.4f%11.4f%9.2f\n", 10.0 * i, 200.0 + i, i == 2 ? 31.0 : 0.0);
    points += line;
  }
  // The points go in just before this block, whose text serves as the anchor and is therefore
  // written back after them.
  replace("!\n      30    !Number", points + "!\n      30    !Number");
  return text;
}

// Writes n points from 10.25 degrees in steps of 0.25, with height 300 - i. The comment and the
// blank line put point i on line i + 2 of the file, which the expected messages rely on.
std::string Points_File(std::int32_t n, bool codes) {
  std::string text = "! background of a test\n\n";
  for (std::int32_t i = 1; i <= n; ++i) {
    char line[80];
    std::snprintf(line, sizeof line, "  %8.3f  %8.2f%s\n", 10.0 + 0.25 * i, 300.0 - i, codes && i == 1 ? "  1.0" : "");
    text += line;
  }
  return text;
}

// Adds a short way to the points dialog: the example is rewritten with n points, and the dialog is
// called directly on the opened model without going through the hub. Tests that need the saved
// file use Edit and Saved of the base class instead.
class Background_Dialogs : public Section_Dialogs {
 protected:
  /// The points example saved as pbso4.pcr, read by the refinement program's reader.
  void Points_Example(std::int32_t n) {
    Copy_Example("pbso4_xray");
    Write_All("pbso4.pcr", Points_Pcr(n));
    code_ = "pbso4";
    std::string m;
    original_ = Read_As_Ks2k("pbso4", m);
    ASSERT_EQ(original_->Read.LINE_READ_STATUS, 0) << m;
    // The sign of n chooses between linear points and splines, so the whole code is checked before
    // a test builds on it.
    ASSERT_EQ(ks::Background_Code(original_->Model.Pattern_Data_Set(1).Items), n);
  }
  /// The editor on pbso4.pcr, the points dialog run on `script` (an error when it runs
  /// out before the dialog closes).
  bool Points_Dialog(std::vector<std::string> script) {
    Start_Kit({"pelquin"}, std::move(script));
    e_->State.Code = "pbso4";
    Open_Pcr_File(*e_);
    try {
      Dialog_RefPatBackPoints(*e_, 1);
      return true;
    } catch (const kit::Kit_Failure&) {
      // The script ran out with the dialog still open. Selecting it here lets the test read its
      // grids and fields straight away.
      kit::Select_Dialog(Dialog_Background_Points);
      return false;
    }
  }
  // Counts from 1 like the rows of the grid, and reads the editor's live model, not a saved file.
  const ks::Param_Slot_Type& Height(std::int32_t i) const { return e_->Run->Model.GLOBAL_PARAMS(GS::Background_Point + i, 1); }
};

TEST_F(Background_Dialogs, LinearPointsOpenWithRefineBoxes) {
  Points_Example(12);
  EXPECT_FALSE(Points_Dialog({}));
  EXPECT_EQ(kit::Grid_Rows(1201), 12);
  EXPECT_EQ(kit::Get_Radio(1198), 1198);
  EXPECT_EQ(kit::Get_Cell_State(1201, 3, 5), kit::Field_State::Enabled);
  // Column 3 holds the refine boxes. Point 2 is the one written with code 31, so its box opens
  // ticked.
  EXPECT_TRUE(kit::Get_Cell_Check(1201, 3, 2));
  EXPECT_EQ(kit::Get_Field_State(Id_Refine_All), kit::Field_State::Enabled);
  EXPECT_EQ(kit::Row_Label(1201, 7), "  7");
  EXPECT_EQ(kit::Dialog_Title(Dialog_Background_Points),
            "Linear interpolation between a set of Background Points: Pattern  1");
}

TEST_F(Background_Dialogs, SplinePointsOpenWithoutRefineBoxes) {
  Points_Example(-12);
  EXPECT_FALSE(Points_Dialog({}));
  EXPECT_EQ(kit::Grid_Rows(1201), 12);
  // The radio group answers with the chosen button: 1198 for linear interpolation, 1199 for
  // splines.
  EXPECT_EQ(kit::Get_Radio(1198), 1199);
  EXPECT_EQ(kit::Get_Cell_State(1201, 3, 5), kit::Field_State::Read_Only);
  EXPECT_EQ(kit::Get_Field_State(Id_Refine_All), kit::Field_State::Disabled);
  EXPECT_EQ(kit::Get_Field_State(Id_Fix_All), kit::Field_State::Disabled);
}

TEST_F(Background_Dialogs, OkStoresCodeOneForACheckedBoxAndTheCount) {
  Points_Example(6);
  ASSERT_TRUE(Points_Dialog({"cell 1201 2 4 250.5", "cell 1201 3 4 on", "button 1"}));
  EXPECT_FLOAT_EQ(Height(2).Code, 1.0f);  // was 31: numbering is given again later
  EXPECT_FLOAT_EQ(Height(4).Value, 250.5f);
  EXPECT_FLOAT_EQ(Height(4).Code, 1.0f);
  // Point 5 had no code and its box was not ticked, so it stays fixed.
  EXPECT_FLOAT_EQ(Height(5).Code, 0.0f);
  EXPECT_EQ(ks::Background_Code(e_->Run->Model.Pattern_Data_Set(1).Items), 6);
}

TEST_F(Background_Dialogs, SplinesNeedSixPoints) {
  // Five points of splines would be written as the code of the Chebychev series.
  Points_Example(5);
  // The choice of splines is refused at once, and the message is answered before OK. OK then
  // stores the five points with a positive code, still linear.
  ASSERT_TRUE(Points_Dialog({"radio 1199", "answer ok", "button 1"}));
  EXPECT_TRUE(Recorded("You need 6 points as minimum")) << Record_Text();
  EXPECT_EQ(ks::Background_Code(e_->Run->Model.Pattern_Data_Set(1).Items), 5);
}

TEST_F(Background_Dialogs, CountBeyondTheModelIsRefused) {
  Points_Example(6);
  // The count of 400 is turned down as soon as it is typed, so OK stores the six points that were
  // there before.
  ASSERT_TRUE(Points_Dialog({"field 1200 400", "answer ok", "button 1"}));
  EXPECT_TRUE(Recorded("A pattern holds at most 377 background points")) << Record_Text();
  EXPECT_EQ(ks::Background_Code(e_->Run->Model.Pattern_Data_Set(1).Items), 6);
  // 377 points fit.
  kit::Close_Kit();
  // The refused attempt was never saved, so this second session opens the same file with six
  // points and tries the largest count allowed.
  EXPECT_FALSE(Points_Dialog({"field 1200 377"}));
  EXPECT_EQ(kit::Grid_Rows(1201), 377);
}

TEST_F(Background_Dialogs, ImportTakesCommentsTwoAndThreeNumberLines) {
  Points_Example(6);
  Write_All("three.bgr", "! comment line\n   20.0   150.0\n   30.0   140.0   1.0\n");
  // The script stops before OK, so the expectations on the model show that an import is stored
  // there directly.
  EXPECT_FALSE(Points_Dialog({"button 1506", "file three.bgr"}));
  EXPECT_EQ(kit::Grid_Rows(1201), 2);
  EXPECT_EQ(kit::Get_Radio(1198), 1199);
  EXPECT_EQ(kit::Get_Cell_State(1201, 3, 1), kit::Field_State::Read_Only);
  EXPECT_FLOAT_EQ(e_->Run->Model.Pattern_Data_Set(1).Background_Position[2], 30.0f);
  EXPECT_FLOAT_EQ(Height(2).Value, 140.0f);
  EXPECT_FLOAT_EQ(Height(2).Code, 1.0f);
}

// A point with a number damaged ("150.0x", "1.9.0", "abc") is refused naming the file, the
// line and the word, instead of being passed over as a line of words is.
TEST(Background_File, DamagedPointsAreRefusedNamingTheLineAndTheWord) {
  // The process number in the name keeps test runs going on at the same time out of each other's
  // folder.
  const fs::path dir = fs::temp_directory_path() / ("pelquin_bgr_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "p.bgr").string();
  // Each case pairs a third line with the word the message must name. An empty word marks a line
  // made of words only, which is passed over without an error.
  const std::pair<const char*, const char*> cases[] = {
      {"   30.0   150.0x", "150.0x"},
      {"   30.0   140.0   1.9.0", "1.9.0"},
      {"   30.0   abc", "abc"},
      {"   end of the points", ""},
  };
  for (const auto& [line, said] : cases) {
    Write_All(file, std::string("! points\n   20.0   150.0\n") + line + "\n");
    std::vector<pelquin::Background_Point_Type> points;
    bool cubic = false;
    std::string message;
    const bool read = pelquin::Read_Background_File(file, 100, points, cubic, message);
    EXPECT_EQ(read, std::string(said).empty()) << line;
    if (read) {
      // Only the point at 20.0 counts; the line of words adds none.
      EXPECT_EQ(points.size(), 1u);
    } else {
      EXPECT_EQ(message, "The background point " + std::string(said) + " is not a number at line 3 of " + file);
      EXPECT_TRUE(points.empty());
    }
  }
  fs::remove_all(dir);
}

TEST_F(Background_Dialogs, ImportOfFourHundredPointsIsRefusedAndOfAHundredAccepted) {
  Points_Example(6);
  Write_All("many.bgr", Points_File(400, false));
  Write_All("hundred.bgr", Points_File(100, false));
  // The refused import leaves the dialog open, so the same session can go on to import the second
  // file. Ticking row 50 then shows that boxes work on imported points.
  ASSERT_TRUE(Edit({"button 1030", "button 1125", "button 1506", "file many.bgr", "answer ok", "button 1506",
                    "file hundred.bgr", "cell 1201 3 50 on", "button 1", "button 1"}))
      << failure_;
  // Point 378 is the first one too many, and two lines stand before the points: 378 + 2 = 380.
  EXPECT_TRUE(Recorded("many.bgr holds more than 377 points (line 380)")) << Record_Text();
  const auto saved = Saved();
  const ks::Model_Type& s = saved->Model;
  EXPECT_EQ(ks::Background_Code(s.Pattern_Data_Set(1).Items), 100);
  // Point 100 lies at 10 + 0.25 * 100 = 35 degrees with height 300 - 100 = 200.
  EXPECT_FLOAT_EQ(s.Pattern_Data_Set(1).Background_Position[100], 35.0f);
  EXPECT_FLOAT_EQ(s.GLOBAL_PARAMS(GS::Background_Point + 100, 1).Value, 200.0f);
  EXPECT_TRUE(Refined(s.GLOBAL_PARAMS(GS::Background_Point + 50, 1)));
  EXPECT_FALSE(Refined(s.GLOBAL_PARAMS(GS::Background_Point + 51, 1)));
}

TEST_F(Background_Dialogs, RefusedImportLeavesTheGrid) {
  Points_Example(6);
  // 378 points are one more than a pattern holds, the smallest number that must be refused.
  Write_All("many.bgr", Points_File(378, false));
  EXPECT_FALSE(Points_Dialog({"button 1506", "file many.bgr", "answer ok", "button 1506", "file missing.bgr",
                              "answer ok"}));
  EXPECT_TRUE(Recorded("Cannot open the background file missing.bgr")) << Record_Text();
  EXPECT_EQ(kit::Grid_Rows(1201), 6);
  EXPECT_FLOAT_EQ(e_->Run->Model.Pattern_Data_Set(1).Background_Position[1], 10.0f);
}

// ---- coefficients ----

struct Coefficient_Case {
  // The background code set in the model before the dialog opens; it decides which grids are in
  // use.
  std::int32_t nba;
  std::vector<bool> enabled;     // grids 1106, 1197, 1042, 1043
  // The test stores j in coefficient j, so the number shown is also the index of the coefficient
  // behind that cell.
  std::int32_t first_coefficient;  // shown in column 1 of grid 1106
  // The text expected in control 1202, a single blank when the model has none.
  const char* box;
};

// GoogleTest finds this by its name and uses it to print the case in messages, instead of the raw
// bytes of the struct.
void PrintTo(const Coefficient_Case& c, std::ostream* os) { *os << "Nba " << c.nba; }

class Coefficient_Layouts : public Background_Dialogs, public ::testing::WithParamInterface<Coefficient_Case> {};

TEST_P(Coefficient_Layouts, GridsFollowTheModel) {
  const Coefficient_Case& c = GetParam();
  Copy_Example("pbso4_xray");
  Start_Kit({"pelquin"}, {});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  ks::Model_Type& s = e_->Run->Model;
  ks::Set_Background_Code(s.Pattern_Data_Set(1).Items, c.nba);
  // Every coefficient holds its own index. For code -1 the first cell must show 13, since that
  // grid then begins at the thirteenth coefficient.
  for (std::int32_t j = 1; j <= 24; ++j) s.GLOBAL_PARAMS(GS::Background_Point + j, 1).Value = static_cast<float>(j);
  // With an empty script the dialog fails as soon as it asks for input, by which time its layout
  // is complete and can be read.
  EXPECT_THROW(Dialog_RefPatBackground(*e_, 1), kit::Kit_Failure);
  kit::Select_Dialog(Dialog_Background_Coefficients);
  const std::int32_t grids[4] = {1106, 1197, 1042, 1043};
  for (std::int32_t g = 0; g < 4; ++g) {
    EXPECT_EQ(kit::Get_Field_State(grids[g]) == kit::Field_State::Enabled, c.enabled[static_cast<std::size_t>(g)]) << g;
    EXPECT_EQ(kit::Row_Label(grids[g], 1), "Coefficients") << g;
  }
  double v = 0.0;
  ASSERT_TRUE(kit::Get_Cell_Real(1106, 1, 1, v));
  EXPECT_DOUBLE_EQ(v, c.first_coefficient);
  EXPECT_EQ(kit::Get_Text(1202), c.box);
  // Only code 1 locks the cells at columns 9 and 12; column 7 is open for every model.
  EXPECT_EQ(kit::Get_Cell_State(1106, 9, 1) == kit::Field_State::Read_Only, c.nba == 1);
  EXPECT_EQ(kit::Get_Cell_State(1106, 12, 1) == kit::Field_State::Read_Only, c.nba == 1);
  EXPECT_EQ(kit::Get_Cell_State(1106, 7, 1), kit::Field_State::Enabled);
}

const char* Debye = "Debye Polynomial (6 coeff + 6 dist. + 6 polyn. coeff.)";
INSTANTIATE_TEST_SUITE_P(Models, Coefficient_Layouts,
                         ::testing::Values(Coefficient_Case{0, {true, false, false, false}, 1, " "},
                                           Coefficient_Case{1, {true, false, false, false}, 1, Debye},
                                           Coefficient_Case{-1, {true, true, true, false}, 13, Debye},
                                           Coefficient_Case{-3, {true, true, false, false}, 1, "Background Polynomial"},
                                           Coefficient_Case{-4, {true, true, true, false}, 1, "Background Polynomial"},
                                           Coefficient_Case{-5, {true, true, true, true}, 1, "Background Polynomial"}),
                         [](const ::testing::TestParamInfo<Coefficient_Case>& i) {
                           // Test names may hold only letters, digits and underscores, so -3
                           // becomes "Nba_minus_3" and 1 becomes "Nba_1".
                           return "Nba" + std::string(i.param.nba < 0 ? "_minus_" : "_") + std::to_string(std::abs(i.param.nba));
                         });

TEST_F(Background_Dialogs, DebyeLeavesCoefficientsSevenToTwelve) {
  Copy_Example("pbso4_xray");
  Start_Kit({"pelquin"}, {"cell 1042 1 1 5.5", "cell 1197 11 1 9.25", "button 1"});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  ks::Model_Type& s = e_->Run->Model;
  ks::Set_Background_Code(s.Pattern_Data_Set(1).Items, -1);
  // Coefficient 7 has no cell in this layout. OK must leave it alone, while column 1 of grid 1042
  // goes to coefficient 1 and column 11 of grid 1197 to coefficient 24.
  s.GLOBAL_PARAMS(GS::Background_Point + 7, 1).Value = 77.0f;
  Dialog_RefPatBackground(*e_, 1);
  EXPECT_FLOAT_EQ(s.GLOBAL_PARAMS(GS::Background_Point + 1, 1).Value, 5.5f);
  EXPECT_FLOAT_EQ(s.GLOBAL_PARAMS(GS::Background_Point + 24, 1).Value, 9.25f);
  EXPECT_FLOAT_EQ(s.GLOBAL_PARAMS(GS::Background_Point + 7, 1).Value, 77.0f);
}

TEST_F(Background_Dialogs, RefineAllThenOkGivesZeroCodesOne) {
  Copy_Example("pbso4_xray");
  // The first cell is emptied, so the first OK is refused and its message answered. Button 1342
  // then marks everything for refinement, and the last OK is accepted.
  Start_Kit({"pelquin"}, {"cell 1106 1 1 none", "button 1", "answer ok", "button 1342", "button 1"});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  const ks::Model_Type& s = e_->Run->Model;
  const float code_1 = s.GLOBAL_PARAMS(GS::Background_First, 1).Code;
  ASSERT_GT(code_1, 1.0f);
  Dialog_RefPatBackground(*e_, 1);
  EXPECT_TRUE(Recorded("Some fields are undefined")) << Record_Text();
  // A coefficient that already had a code keeps it, and only those at zero are given 1. The
  // emptied cell does not reach the model either: the value is still 384.
  EXPECT_FLOAT_EQ(s.GLOBAL_PARAMS(GS::Background_First, 1).Code, code_1);
  EXPECT_FLOAT_EQ(s.GLOBAL_PARAMS(GS::Background_First, 1).Value, 384.0f);
  EXPECT_FLOAT_EQ(s.GLOBAL_PARAMS(GS::Background_First + 4, 1).Code, 1.0f);
  EXPECT_FLOAT_EQ(s.GLOBAL_PARAMS(GS::Background_First + 5, 1).Code, 1.0f);
}

// PbSO4 end to end: background points imported and edited, a size model of its Laue class
// and the zero shift typed in the dialogs, saved; the refinement program reads exactly those
// values and refines the file to its end.
TEST_F(Background_Dialogs, EditedPbso4ReadsBackAndRefines) {
  Points_Example(6);
  Write_All("pbso4.bgr",
            "! PbSO4 background\n  10.0  390.0\n  25.0  385.0\n  40.0  380.0\n  55.0  382.0\n  70.0  384.0\n"
            "  85.0  381.0\n 100.0  383.0\n 120.0  386.0\n");
  // One session passes through three dialogs of the hub: the background points by button 1125, the
  // zero shift by 1127 and the profile by 1346. The last button 1 closes the hub before the script
  // saves.
  ASSERT_TRUE(Edit({"button 1030", "button 1125", "button 1506", "file pbso4.bgr", "cell 1201 2 3 379.5",
                    "cell 1201 3 3 on", "button 1", "button 1127", "cell 1415 1 1 0.0125", "button 1", "button 1346",
                    "tab 1208 2", "option 1255 4", "option 1393 6", "cell 1391 1 1 0.0123", "cell 1391 3 1 0.0045", "cell 1391 5 1 0",
                    "cell 1391 7 1 0", "cell 1391 9 1 0", "cell 1391 11 1 -0.002", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const auto saved = Saved();
  const ks::Model_Type& s = saved->Model;
  const ks::Pattern_Data_Type& d = s.Pattern_Data_Set(1);
  ASSERT_EQ(ks::Background_Code(d.Items), 8);
  // The third height is the 379.5 typed over the imported 380; the others are as in the file.
  const float positions[8] = {10, 25, 40, 55, 70, 85, 100, 120}, heights[8] = {390, 385, 379.5f, 382, 384, 381, 383, 386};
  for (std::int32_t i = 1; i <= 8; ++i) {
    EXPECT_FLOAT_EQ(d.Background_Position[static_cast<std::size_t>(i)], positions[i - 1]) << i;
    EXPECT_FLOAT_EQ(s.GLOBAL_PARAMS(GS::Background_Point + i, 1).Value, heights[i - 1]) << i;
    // The imported lines have no third number, so only point 3, ticked by hand, is refined.
    EXPECT_EQ(Refined(s.GLOBAL_PARAMS(GS::Background_Point + i, 1)), i == 3) << i;
  }
  EXPECT_FLOAT_EQ(s.GLOBAL_PARAMS(GS::Zero, 1).Value, 0.0125f);
  // The script types a value but ticks no box here, so the refinement of the zero shift must
  // survive from the file.
  EXPECT_TRUE(Refined(s.GLOBAL_PARAMS(GS::Zero, 1)));
  EXPECT_EQ(s.Phase_Data_Set(1).Items.Size_Model, ks::Size_Broadening::Harmonics_Orthorhombic);
  const float size[6] = {0.0123f, 0.0045f, 0, 0, 0, -0.002f};
  for (std::int32_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::LorSiz + k, 1).Value, size[k]) << k;
  // The rest of the model is as it was.
  ks::Model_Type& o = original_->Model;
  // The intended edits are copied into the original, so that any difference left over is a change
  // nobody asked for.
  for (std::int32_t j = 1; j <= 8; ++j) o.GLOBAL_PARAMS(GS::Background_Point + j, 1) = s.GLOBAL_PARAMS(GS::Background_Point + j, 1);
  o.GLOBAL_PARAMS(GS::Zero, 1).Value = 0.0125f;
  for (std::int32_t k = 0; k < 6; ++k) o.PHASE_PARAMS(1, PS::LorSiz + k, 1).Value = size[k];
  EXPECT_EQ(First_Value_Difference(*original_, *saved), "");
  // Input comes from /dev/null, so a question from the program meets the end of input instead of
  // waiting for the keyboard.
  const std::string command = std::string(KS2K_EXE) + " pbso4 < /dev/null > ks2k.log 2>&1";
  const int status = std::system(command.c_str());
  // std::system returns a wait status: the program must have ended by itself, not by a signal,
  // before its exit code means anything.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read_All("ks2k.log");
  EXPECT_TRUE(fs::exists("pbso4.out"));
}

}  // namespace
