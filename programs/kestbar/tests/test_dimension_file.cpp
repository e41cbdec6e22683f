// Tests of the dimension-file dialog: what it reads and shows, what it writes back, and
// that the refinement program's own reader (READ_DIM_FILE) finds the dialog's values.
#include <gtest/gtest.h>

#include "kit/dialogs.hpp"
#include "programs/kestbar/command_tables.hpp"
#include "programs/kestbar/commands.hpp"
#include "programs/kestbar/dimension_file.hpp"
#include "programs/kestbar/tests/kestbar_test_support.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

namespace fs = std::filesystem;
using kb_test::Read_Lines;

/// The four limits as the refinement program reads them from kestrane.dim in the current folder.
std::array<int32_t, 4> Refinement_Limits() {
  std::unique_ptr<ks::Run_Type> run = ks::New_Run();
  ks::READ_DIM_FILE(run->Limits, run->Messages);
  return {run->Limits.MaxPOINT, run->Limits.MaxREFLX, run->Limits.MaxPARAM, run->Limits.MaxOVERL};
}

class Dimension_File : public ::testing::Test {
 protected:
  void TearDown() override { kit::Close_Kit(); }
  /// The dialog through its command, with `script` playing the user.
  void Dialog(std::vector<std::string> script) {
    kb_ = kb::Kestbar_Type{};
    kb_test::Start(kb_, std::move(script));
    kb::Toolbar_Command(kb_, kb::Cmd_Dimensions);
  }
  kb_test::Sandbox box_{"dim"};
  kb::Kestbar_Type kb_;
};

TEST_F(Dimension_File, NewFileFromTheTemplateReadByTheRefinementProgram) {
  // KESTRANE undefined: the file is kestrane.dim in the current folder.
  Dialog({"field 1048 90000", "field 1049 25000", "field 1050 950", "field 1051 2500", "field 1052 0.65", "button 1"});
  const std::vector<std::string> lines = Read_Lines("kestrane.dim");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "MaxPOINT  =  90000    ! Maximum number of data points per pattern");
  EXPECT_EQ(lines[2], "MaxPARAM  =    950    ! Maximum number of free parameters");
  EXPECT_EQ(lines[4], "shorten   = 0.650     ! Control the size of the window corresponding to the wks2k program");
  EXPECT_EQ(Refinement_Limits(), (std::array<int32_t, 4>{90000, 25000, 950, 2500}));
  // Read again by the dialog: the five values.
  std::vector<std::string> again = lines;
  const kb::Dimension_Values_Type v = kb::Read_Dimension_Lines(again);
  EXPECT_EQ(v.MaxPOINT, 90000);
  EXPECT_EQ(v.MaxOVERL, 2500);
  EXPECT_FLOAT_EQ(v.shorten, 0.65f);
}

// The dialog's defaults are the limits the refinement program takes without a file, so that
// a file written from them never makes it refuse what it would take without one.
TEST_F(Dimension_File, TheDialogShowsTheDefaultsAndTheTemplateColumns) {
  std::vector<std::string> none;
  const kb::Dimension_Values_Type v = kb::Read_Dimension_Lines(none);
  EXPECT_EQ(v.MaxPOINT, 70000);
  EXPECT_EQ(v.MaxREFLX, 20000);
  EXPECT_EQ(v.MaxPARAM, 800);
  EXPECT_EQ(v.MaxOVERL, 2024);
  EXPECT_FLOAT_EQ(v.shorten, 0.7f);
  EXPECT_EQ((std::array<int32_t, 4>{v.MaxPOINT, v.MaxREFLX, v.MaxPARAM, v.MaxOVERL}), Refinement_Limits());
  const std::vector<std::string> lines = kb::Write_Dimension_Lines(none, v);
  EXPECT_EQ(lines[0], "MaxPOINT  =  70000    ! Maximum number of data points per pattern");
  EXPECT_EQ(lines[2], "MaxPARAM  =    800    ! Maximum number of free parameters");
  EXPECT_EQ(lines[4], "shorten   = 0.700     ! Control the size of the window corresponding to the wks2k program");
  Dialog({"button 2"});
  EXPECT_FALSE(fs::exists("kestrane.dim"));  // Cancel writes nothing
}

// The dialog names the file that OK writes, in full, and why it is there.
TEST_F(Dimension_File, TheDialogSaysWhereItWritesTheFile) {
  fs::create_directories(box_.path() / "suite");
  const std::string suite = (box_.path() / "suite" / "kestrane.dim").string();
  struct Case {
    const char* kestrane;  // nullptr: not set
    std::string shown;
  };
  for (const Case& c : {Case{nullptr, "File: " + (box_.path() / "kestrane.dim").string() +
                                          " (the working folder: KESTRANE is not set)"},
                        Case{"suite", "File: " + suite + " ($KESTRANE)"}}) {
    SCOPED_TRACE(c.shown);
    if (c.kestrane) ::setenv("KESTRANE", c.kestrane, 1);
    else ::unsetenv("KESTRANE");
    kb_ = kb::Kestbar_Type{};
    kb_test::Start(kb_, {});
    EXPECT_EQ(kb::Dimension_File_Place(kb_.Toolbar_Settings), c.shown);
    ASSERT_TRUE(kb::Show_Dimension_Dialog(kb_.Toolbar_Settings, kb::Dimension_Values_Type{}));
    kit::Select_Dialog(kb::Dimension_Dialog);
    EXPECT_EQ(kit::Get_Text(kb::Dim_File), c.shown);
    int32_t points = 0;
    EXPECT_TRUE(kit::Get_Integer(kb::Dim_Max_Point, points));
    EXPECT_EQ(points, 70000);
    kit::Close_Kit();
  }
}

TEST_F(Dimension_File, EveryOtherLineOfALongFileIsKept) {
  std::vector<std::string> file{"MaxPOINT = 10 ! a", "MaxREFLX = abc ! b", "MaxPARAM = 13 ! c", "MaxOVERL = 14 ! d",
                                "! a comment", "shorten = 0.55 ! fraction"};
  for (int k = 7; k <= 40; ++k) file.push_back("! line " + std::to_string(k));
  kb_test::Write_Lines("kestrane.dim", file);
  ::setenv("KESTRANE", box_.path().c_str(), 1);
  Dialog({"field 1048 70000", "field 1050 900", "field 1051 3000", "button 1"});
  const std::vector<std::string> lines = Read_Lines("kestrane.dim");
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines[0], "MaxPOINT = 70000 ! a");  // a span too narrow: free-format
  EXPECT_EQ(lines[1], "MaxREFLX = 20000 ! b");  // did not read: its default, written back
  EXPECT_EQ(lines[4], "! a comment");
  EXPECT_EQ(lines[5], "shorten = 0.550 ! fraction");  // the comment is not overwritten
  EXPECT_EQ(lines[39], "! line 40");
  EXPECT_EQ(Refinement_Limits(), (std::array<int32_t, 4>{70000, 20000, 900, 3000}));
}

TEST_F(Dimension_File, NumbersThatDoNotFitTheirSpanAreWrittenFreeFormat) {
  std::vector<std::string> lines{"MaxPOINT=120000!", "MaxREFLX = 20000 ! r", "MaxPARAM   300", "MaxOVERL = 2000 ! o"};
  kb::Dimension_Values_Type v = kb::Read_Dimension_Lines(lines);
  EXPECT_EQ(v.MaxPOINT, 120000);
  EXPECT_EQ(v.MaxPARAM, 800);  // no "=": the default
  EXPECT_FLOAT_EQ(v.shorten, 0.7f);
  v.MaxPOINT = 1234567;
  v.MaxPARAM = 600;
  const std::vector<std::string> out = kb::Write_Dimension_Lines(lines, v);
  ASSERT_EQ(out.size(), 4u);  // four lines: no "shorten" line is added
  EXPECT_EQ(out[0], "MaxPOINT= 1234567 !");
  EXPECT_EQ(out[2], "MaxPARAM  = 600 !");
  kb_test::Write_Lines("kestrane.dim", out);
  EXPECT_EQ(Refinement_Limits(), (std::array<int32_t, 4>{1234567, 20000, 600, 2000}));
  // A fraction too wide for its six columns.
  std::vector<std::string> five = kb::Dimension_Template();
  v.shorten = 1234.5f;
  const std::vector<std::string> wide = kb::Write_Dimension_Lines(five, v);
  std::vector<std::string> back = wide;
  EXPECT_FLOAT_EQ(kb::Read_Dimension_Lines(back).shorten, 1234.5f);
}

// OK with a limit below the refinement program's own is refused with a message, the file
// left as it was; the values raised, the file is written.
TEST_F(Dimension_File, LimitsBelowTheRefinementProgramsOwnAreNotWritten) {
  const std::vector<std::string> low{"MaxPOINT  =  50000    ! p", "MaxREFLX  =  20000    ! r",
                                     "MaxPARAM  =    300    ! f", "MaxOVERL  =   2000    ! o"};
  kb_test::Write_Lines("kestrane.dim", low);
  Dialog({"button 1", "answer ok", "field 1048 60000", "field 1050 900", "field 1051 2500", "button 1", "answer ok",
          "field 1048 80000", "button 1"});
  const auto boxes = kb_test::Recorded_With("box exclamation|Error Message|");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "box exclamation|Error Message|MaxPOINT must be at least 70000, the value that the refinement "
                      "program takes without the file: the file was not written -> ok");
  const std::vector<std::string> lines = Read_Lines("kestrane.dim");
  EXPECT_EQ(lines[0], "MaxPOINT  =  80000    ! p");
  EXPECT_EQ(Refinement_Limits(), (std::array<int32_t, 4>{80000, 20000, 900, 2500}));
}

// Starting the toolbar and leaving it writes no dimension file, in the installation folder
// or the working one; only the dialog's OK does.
TEST_F(Dimension_File, StartingTheToolbarWritesNoDimensionFile) {
  const fs::path suite = box_.path() / "suite";
  fs::create_directories(suite);
  const std::string script = box_.File("exit.script", {"menu 40009"});
  const std::string command = "cd '" + box_.path().string() + "' && KESTRANE='" + suite.string() + "' KIT_SCRIPT='" +
                              script + "' '" + KESTBAR_EXE + "' > kestbar.out 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_FALSE(fs::exists(suite / "kestrane.dim"));
  EXPECT_FALSE(fs::exists(box_.path() / "kestrane.dim"));
}

}  // namespace
