// The structure exports of each phase in the final output: cell multipliers, which drawing
// file a phase gets and where a magnetic phase's viewer description goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "library/text/file_units.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/final_output/structure_exports.hpp"

namespace {

using namespace ks;

TEST(StructureExports, CellMultipliersAfterKeyword) {
  using M = std::optional<std::array<std::int32_t, 3>>;
  struct Case {
    const char* Text;
    M Expected;
  };
  const Case cases[] = {
      {"#MULTCELL 2 2 1", M{{2, 2, 1}}},
      {"# box 0 1 multcell 3,1,2", M{{3, 1, 2}}},
      {"# MULTCELL 2 a", M{{1, 1, 1}}},
      {"# MULTCELL", M{{1, 1, 1}}},
      {"# BOX -0.1 1.1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Cell_Multipliers(c.Text), c.Expected) << c.Text;
}

class PhaseExports : public ::testing::Test {
 protected:
  Run_Type& run = ks::test::Test_Run();  ///< the run record of the test
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("ks_exports_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    // Own viewer files go to a folder that does not exist: an attempt to open one fails and
    // names the file, so the tests see which phase asked for a file of its own.
    CODEFIL(run.Model, run.Main, 0) = (dir_ / "none" / "abc").string();
    run.Model.NPHASE = 12;
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;  // a refined pattern, whose files the run writes
    for (int ph = 1; ph <= NPHT; ++ph) {
      run.Model.Phase_Data_Set(ph).Items = Phase_Items_Type{};
      run.Model.Phase_Data_Set(ph).Name.clear();
      run.Model.NATM(ph) = 0;
    }
    Clear_Export_Error(run.Export);
    Clear_Read_State(run.Read);
    ASSERT_EQ(orvl::Open_Unit(34, (dir_ / "run.log").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
              orvl::Iostat_OK);
    run.Messages.MESSAGE_UNIT = 34;
  }
  void TearDown() override {
    run.Messages.MESSAGE_UNIT = 6;
    orvl::Close_All_Units();
    run.Model.NPHASE = 0;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  /// Opens the viewer file of phase k on its unit, as the phase loop leaves it.
  void Open_Viewer(int k) {
    ASSERT_EQ(orvl::Open_Unit(130 + k, (dir_ / ("v" + std::to_string(k))).string(), orvl::Unit_Status::Replace,
                              orvl::Unit_Action::Write),
              orvl::Iostat_OK);
  }
  /// The viewer file that phase ph tried to open on its own, or "" when it opened none.
  std::string Own_File_Tried(int ph) {
    Clear_Export_Error(run.Export);
    Clear_Read_State(run.Read);
    PHASE_STRUCTURE_EXPORTS(run, 1, ph);
    if (!run.Export.Export_Error) return "";
    // The message names the file, then gives the reason ("(No such file or directory)").
    const std::string& text = run.Export.Export_Error_Text;
    const auto at = text.find("structure-viewer file: ");
    if (at == std::string::npos) return text;
    const auto reason = text.find(" (", at);
    EXPECT_NE(reason, std::string::npos) << "no reason: " << text;
    return std::filesystem::path(text.substr(at + 23, reason - at - 23)).filename().string();
  }
  std::filesystem::path dir_;
};

TEST_F(PhaseExports, MagneticPhaseJoinsTheFileOfItsLowerPartner) {
  // More than two propagation vectors: no P1 magnetic CIF comes first.
  run.Model.Phase_Data_Set(3).Items.Jbt = Kind_Of(1);
  run.Model.Phase_Data_Set(3).Items.Nvk = 3;
  run.Model.Phase_Data_Set(1).Items.Nvk = 3;
  run.Model.Phase_Data_Set(1).Name = "Nuclear part magph3 partner";
  Open_Viewer(1);
  EXPECT_EQ(Own_File_Tried(3), "");
  // A key held by a higher phase, or followed by another digit, is not the partner's.
  run.Model.Phase_Data_Set(1).Name = "Nuclear part magph31";
  run.Model.Phase_Data_Set(4).Name = "magph3";
  EXPECT_EQ(Own_File_Tried(3), "abc3.vtl");
  // A partner without an open viewer file (an intensity phase) cannot take it.
  run.Model.Phase_Data_Set(2).Name = "magph3";
  run.Model.Phase_Data_Set(2).Items.Jbt = Kind_Of(2);
  EXPECT_EQ(Own_File_Tried(3), "abc3.vtl");
  // A magnetic phase 1 always gets its own file.
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(-5);
  EXPECT_EQ(Own_File_Tried(1), "abc1.vtl");
}

TEST_F(PhaseExports, DrawingFileByPhaseKind) {
  EXPECT_EQ(Own_File_Tried(12), "abc12.vtl");
  run.Model.Phase_Data_Set(12).Items.Jbt = Kind_Of(2);  // given by its intensities: no drawing file
  EXPECT_EQ(Own_File_Tried(12), "");
  EXPECT_FALSE(run.Read.PCR_Error);
  run.Model.Phase_Data_Set(12).Items.Jbt = Kind_Of(0);
  run.Model.Phase_Data_Set(12).Items.Jvi = Phase_Files::Structure_Plot_Operators;  // the structure-plot file instead of the viewer file
  EXPECT_EQ(Own_File_Tried(12), "");
  EXPECT_TRUE(run.Read.PCR_Error);
  EXPECT_NE(run.Read.PCR_Error_Text.find("abc12.sch"), std::string::npos) << run.Read.PCR_Error_Text;
}

TEST_F(PhaseExports, ViewerWriterNotBuiltLeavesNoFileAndRunGoesOn) {
  CODEFIL(run.Model, run.Main, 0) = (dir_ / "abc").string();
  PHASE_STRUCTURE_EXPORTS(run, 1, 2);
  if (run.Export.Export_Error) GTEST_SKIP() << "the viewer writer is built: " << run.Export.Export_Error_Text;
  // A unit left open gives its file when it is closed, as the phase loop closes it.
  const bool open = orvl::Unit_Is_Connected(132);
  EXPECT_EQ(orvl::Close_Unit(132), orvl::Iostat_OK);
  if (!std::filesystem::exists(dir_ / "abc2.vtl")) {
    EXPECT_FALSE(open);
  }
}

}  // namespace
