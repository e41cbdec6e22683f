// The structure-viewer file of a phase: the lines of a whole mode-0 file, the view,
// background, box and colour rules, and the failures it reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/export/result_files.hpp"

namespace ks {
namespace {

/// A file name of this test alone: tests run side by side in separate processes.
std::string Unique_Name(const std::string& stem, const std::string& ext = "") {
  return stem + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(::getpid()) + ext;
}


class ViewerFile : public testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();

  std::string Path = (std::filesystem::temp_directory_path() / Unique_Name("ks_viewer_file_", ".vtl")).string();
  void SetUp() override {
    Clear_Export_Error(run);
    run.Store.NATM(1) = 2;
    run.Store.NATM(2) = 1;
    auto& ph = run.Store.Phase_Data_Set(2);
    ph.Name = "LaMnO3 VIEW 1 0 0";
    ph.Space_Group_Symbol = "P n m a";
    ph.Cell_Info = "# BOX -0.1 1.1 -0.1 1.1 -0.1 1.1";
    const float cell[6] = {5.5f, 7.7f, 5.6f, 90.0f, 90.0f, 90.0f};
    for (std::int32_t k = 0; k < 6; ++k) run.Store.PHASE_PARAMS(2, Phase_Slot::Cell + k, 1).Value = cell[k];
    run.Store.Atom_Data_Set(3).Label = "Fe1";
    run.Store.Atom_Data_Set(3).Typ = "FE3+";
    run.Store.Atom_Data_Set(3).Remark = "# COLOR RED BOND Fe O 0.0 2.2";
    for (std::int32_t q = 1; q <= 3; ++q) run.Store.ATOM_PARAMS(3, q).Value = 0.0f;
    run.Store.ATOM_PARAMS(3, Atom_Slot::Y).Value = 0.25f;
  }
  void TearDown() override {
    std::filesystem::remove(Path);
    run.Store.Phase_Data_Set(2) = Phase_Data_Type{};
    run.Store.Atom_Data_Set(3) = Atom_Data_Type{};
    run.Store.NATM(1) = run.Store.NATM(2) = 0;
    Clear_Export_Error(run);
  }
  std::vector<std::string> Write(std::int32_t mode = 0) {
    orvl::Open_Unit(133, Path, orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    WRITE_VTL(run, 2, 2, 133, mode);
    orvl::Close_Unit(133);
    std::ifstream in(Path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

TEST_F(ViewerFile, WholeFileOfAPhaseInItsOwnFile) {
  const auto lines = Write();
  const std::vector<std::string> expected = {
      "!   FILE for Vantorel: generated automatically by Kestrane ",
      "!Title: LaMnO3 VIEW 1 0 0",
      "SPACEG P n m a             ",
      "CELL     5.500000    7.700000    5.600000  90.0000  90.0000  90.0000  ",
      "BOX -0.1 1.1 -0.1 1.1 -0.1 1.1",
      "VIEW 1 0 0",
      "ATOM Fe1     Fe      0.00000  0.25000  0.00000   COLOR  1.00 0.00 0.00 1.00",
      "BOND Fe O 0.0 2.2",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_FALSE(run.Export.Export_Error);
}

TEST_F(ViewerFile, ViewBackgroundAndCellInfoRules) {
  struct Case {
    std::string Name, Info;
    std::vector<std::string> Lines;  // lines 4 on up to the atoms
  };
  const std::string default_box = "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ";
  const std::string cell = "CELL     5.500000    7.700000    5.600000  90.0000  90.0000  90.0000  ";
  const std::vector<Case> cases = {
      {"x view 1 0 0 rotxyz 10 20 30", "", {cell + " DISPLAY MULTIPLE", default_box, "rotxyz 10 20 30"}},
      {"x SVIEW 0 1 0", "#MULTCELL 2 2 1", {cell, default_box, "SVIEW 0 1 0"}},
      {"x VIEW 0 0 1 BKG 0.2 0.2 0.2 1.0", "", {cell + " DISPLAY MULTIPLE", default_box, "VIEW 0 0 1",
                                                "BKG  0.2 0.2 0.2 1.0"}},
      {"x bkg gold", "# DISPLAY", {cell + " DISPLAY", default_box, "BKG  1.00 0.84 0.00 1.00"}},
      {"x bkg seagreen", "", {cell + " DISPLAY MULTIPLE", default_box, "BKG  0.18 0.54 0.34 1.00"}},
  };
  for (const auto& c : cases) {
    run.Store.Phase_Data_Set(2).Name = c.Name;
    run.Store.Phase_Data_Set(2).Cell_Info = c.Info;
    const auto lines = Write();
    ASSERT_GE(lines.size(), 3 + c.Lines.size()) << c.Name;
    for (std::size_t i = 0; i < c.Lines.size(); ++i) EXPECT_EQ(lines[3 + i], c.Lines[i]) << c.Name;
    EXPECT_EQ(lines[3 + c.Lines.size()].substr(0, 4), "ATOM") << c.Name;
  }
}

TEST_F(ViewerFile, AtomOptionsSymbolsAndConnectivity) {
  struct Case {
    std::string Typ, Remark, Atom_Tail;
    std::vector<std::string> Connectivity;
  };
  const std::vector<Case> cases = {
      {"FE3+", "# COLOR RED RADIUS 0.4", " COLOR RED RADIUS 0.4", {}},
      {"O2- ", "# BOND Fe O 0.0 2.2 COLOR RED", "", {"BOND Fe O 0.0 2.2 COLOR RED"}},
      {"MN", "# BOND Mn O 0 2 POLY Mn", "", {"BOND Mn O 0 2 POLY Mn", "POLY Mn"}},
      {"ni", "#color darkgreen", "color  0.00 0.39 0.00 1.00", {}},
  };
  const std::vector<std::string> symbols = {"Fe  ", "O   ", "Mn  ", "Ni  "};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    run.Store.Atom_Data_Set(3).Typ = cases[i].Typ;
    run.Store.Atom_Data_Set(3).Remark = cases[i].Remark;
    const auto lines = Write();
    ASSERT_EQ(lines.size(), 7 + cases[i].Connectivity.size());
    EXPECT_EQ(lines[6], "ATOM Fe1     " + symbols[i] + "    0.00000  0.25000  0.00000  " + cases[i].Atom_Tail)
        << cases[i].Remark;
    for (std::size_t j = 0; j < cases[i].Connectivity.size(); ++j) EXPECT_EQ(lines[7 + j], cases[i].Connectivity[j]);
  }
}

TEST_F(ViewerFile, MagneticBlockIsRefusedAfterTheNuclearPart) {
  run.Store.Phase_Data_Set(2).Items.Cen = 1;
  const auto own = Write(-1);
  ASSERT_EQ(own.size(), 6u);  // header to view; no atoms in a magnetic phase of its own
  EXPECT_EQ(own[2], "SPACEG P 1");
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("magnetic block"), std::string::npos);
  Clear_Export_Error(run);
  EXPECT_TRUE(Write(1).empty());
  EXPECT_TRUE(run.Export.Export_Error);
}

TEST_F(ViewerFile, WriteToAnUnconnectedUnitIsAnError) {
  WRITE_VTL(run, 2, 2, 177, 0);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("Error writing the structure-viewer file"), std::string::npos);
  EXPECT_NE(run.Export.Export_Error_Text.find("177"), std::string::npos);
  Clear_Export_Error(run);
  WRITE_VTL(run, 17, 0, 133, 0);
  EXPECT_TRUE(run.Export.Export_Error);
}

}  // namespace
}  // namespace ks
