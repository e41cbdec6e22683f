// The TOF resolution look-up file of the final output: its exact layout, the d-spacing rule
// that merges coincident reflections, the shift column of profile 10 and of special
// reflections, and no file for runs without a time-of-flight pattern lacking a resolution file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/final_output/final_output_internal.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

// Checks the time-of-flight look-up file, which is built up over several calls. WRITE_TOF_IRF_FILE
// is called with step 0 first, step 1 to begin the block of a pattern, step 2 to close that block
// and step 3 at the end; between steps 1 and 2, Tof_Irf_Table_Line is offered one reflection at a
// time. The fixture supplies four reflections and moves into the test folder, since the file name
// has no path.
class Tof_Irf_File : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    // The working folder belongs to the whole process, so TearDown has to put it back.
    before_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);  // the file is written in the working folder
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.Uni = X_Unit::Time_Of_Flight;
    // A time-of-flight pattern without a resolution file is the case in which the file is written.
    it.Res = Resolution_Kind::None;
    it.Thmin = 4000.0f, it.Step = 4.0f, it.Thmax = 19800.0f;
    it.Bank_Angle = 145.0f;
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 4.5f;
    run.Model.GLOBAL_PARAMS(Global_Slot::Dtt1, 1).Value = 7500.0f;
    run.Model.GLOBAL_PARAMS(Global_Slot::Dtt2, 1).Value = -1.5f;
    run.Model.Phase_Pattern_Data(1, 1).Items.Npr = Shape_Of(9);
    // The third value is only 0.0003 from the second but 0.0011 from the first. It is still
    // listed, so the distance counts from the listed 2.0000 and not from the skipped 2.0008.
    const float d[4] = {2.0f, 2.0008f, 2.0011f, 2.5f};
    for (int i = 1; i <= 4; ++i) {
      run.Reflections.REFS(i, Refl_Col::D_Spacing, 1) = d[i - 1];
      // Each position lies 3 above Dtt1 * d, which becomes the shift for profile 10: 15003 - 7500
      // * 2 = 3.
      run.Reflections.REFS(i, Refl_Col::Position, 1) = 7500.0f * d[i - 1] + 3.0f;
      // Alpha identifies the reflection in the table: 0.03, 0.09 and 0.12 stand for reflections 1,
      // 3 and 4.
      run.Reflections.REFS(i, Refl_Col::Tof_Alpha, 1) = 0.03f * static_cast<float>(i);
      run.Reflections.REFS(i, Refl_Col::Tof_Beta, 1) = 0.02f;
      // Goes into the Sigma^2 column unchanged; HALFL likewise fills the Gamma column.
      run.Profile_Work.HALFG(i, 1) = 250.0f;
      run.Profile_Work.HALFL(i, 1) = 6.0f;
    }
  }
  void TearDown() override {
    // Closes the unit even when a test stopped early, and before the working folder changes back.
    orvl::Close_Unit(Tof_Irf_Unit);
    std::filesystem::current_path(before_);
    Store_Test::TearDown();
  }
  // Closing the unit first makes sure that all written lines are in the file before it is read. It
  // also ends the writing, so this is called after the last step of a test.
  static std::vector<std::string> File_Lines() {
    orvl::Close_Unit(Tof_Irf_Unit);
    return results_test::Lines_Of(results_test::Read_File("TOF_irf_file.irf"));
  }
  std::filesystem::path before_;
};

TEST_F(Tof_Irf_File, BankBlockWithOneLinePerDistinctDSpacing) {
  WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 0, 0);
  WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 1, 1);
  // All four reflections are offered, but only three lines result, and NPOINTS counts the lines,
  // not the calls.
  for (int i = 1; i <= 4; ++i) Tof_Irf_Table_Line(run.Model, run.Reflections, run.Profile_Work, run.Final_Output, 1, 1, i);
  WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 2, 1);
  WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 3, 0);
  const std::vector<std::string> expected = {
      "  Instrumental Resolution Parameters for TOF (numerical look-up table)",
      "! To be used with function NPROF=9 in Kestrane (Res=5)",
      "! ----------------------------------------------------  Bank 1",
      "!  Type of profile function: back-to-back expon * pseudo-Voigt",
      "NPROF   9",
      "!       Tof-min(us)       step      Tof-max(us)",
      "TOFRG    4000.00000       4.00000   19800.00000",
      "!             Zero        Dtt1              Dtt2",
      "ZD2TOF       4.50000    7500.00000      -1.50000",
      "!     TOF-TWOTH of the bank",
      "TWOTH     145.000",
      "!  d-spacing       Sigma^2         Gamma         Alpha          Beta        Shift    for pattern # 1",
      "LIST_SIG_GAM_ALF_BET_SHIFT    NPOINTS <- Put here the number of points by editing NPOINTS below",
      // 2.0008 lies within 0.001 of 2.0000; 2.0011 does not.
      "     2.00000     250.00000       6.00000       0.03000       0.02000       0.00000",
      "     2.00110     250.00000       6.00000       0.09000       0.02000       0.00000",
      "     2.50000     250.00000       6.00000       0.12000       0.02000       0.00000",
      "NPOINTS     3   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET",
      "END",
  };
  EXPECT_EQ(File_Lines(), expected);
}

TEST_F(Tof_Irf_File, ShiftOfProfileTenAndOfSpecialReflections) {
  run.Model.Phase_Pattern_Data(1, 1).Items.Npr = Shape_Of(10);
  run.Reflections.SPEC_REF(4, 1) = true;
  run.Reflections.ICOD(4, 1) = 100;
  // With code 100 this parameter is added to the shift of the special reflection 4, giving 3 +
  // 0.25 = 3.25, while reflection 1 keeps 3.
  run.Model.PHASE_PARAMS(1, Phase_Slot::Further + 5, 1).Value = 0.25f;
  WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 0, 0);
  WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 1, 1);
  Tof_Irf_Table_Line(run.Model, run.Reflections, run.Profile_Work, run.Final_Output, 1, 1, 1);
  Tof_Irf_Table_Line(run.Model, run.Reflections, run.Profile_Work, run.Final_Output, 1, 1, 4);
  WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 2, 1);
  const auto lines = File_Lines();
  // Thirteen heading lines, two reflections, NPOINTS and END.
  ASSERT_EQ(lines.size(), 17u);
  // The shift column starts after 12 + 4 * 14 = 68 characters.
  EXPECT_EQ(lines[13].substr(68), "       3.00000");
  EXPECT_EQ(lines[14].substr(68), "       3.25000");
  EXPECT_EQ(lines[15].substr(0, 13), "NPOINTS     2");
}

TEST_F(Tof_Irf_File, NoFileWithoutATimeOfFlightPatternLackingAResolutionFile) {
  // Each pair breaks one of the two conditions: the first is no time-of-flight pattern, the second
  // is one but has a resolution file.
  for (const auto& [uni, res] : {std::pair{0, 0}, std::pair{1, 5}}) {
    run.Model.Pattern_Data_Set(1).Items.Uni = static_cast<X_Unit>(uni);
    run.Model.Pattern_Data_Set(1).Items.Res = static_cast<Resolution_Kind>(res);
    WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 0, 0);
    WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 1, 1);
    // The table line must also do nothing when no file was opened.
    Tof_Irf_Table_Line(run.Model, run.Reflections, run.Profile_Work, run.Final_Output, 1, 1, 1);
    WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 2, 1);
    // Checked before step 3, so that a unit opened by mistake is still seen.
    EXPECT_FALSE(orvl::Unit_Is_Connected(Tof_Irf_Unit));
    WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 3, 0);
    EXPECT_FALSE(std::filesystem::exists("TOF_irf_file.irf")) << uni << " " << res;
  }
}

TEST_F(Tof_Irf_File, PatternWithoutListedReflectionsClosesWithZeroPoints) {
  WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 0, 0);
  WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 1, 1);
  WRITE_TOF_IRF_FILE(run.Model, run.Messages, run.Read, run.Final_Output, run.Main, 2, 1);
  const auto lines = File_Lines();
  ASSERT_EQ(lines.size(), 15u);
  // With no reflection offered, the count still appears, as 0, right after the thirteen heading
  // lines.
  EXPECT_EQ(lines[13].substr(0, 13), "NPOINTS     0");
}

}  // namespace
}  // namespace ks
