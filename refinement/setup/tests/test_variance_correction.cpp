// Tests of the variance correction from a weight file: the choice of the file, the table
// and its count, the interpolation between squared values in each scattering variable,
// the warnings that leave the variances as read, and the patterns the row of the corrected
// variances does not ask for, which keep them as read and write no table.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/setup/tests/run_setup_fixture.hpp"
#include "refinement/setup/variance_correction.hpp"

namespace ks {
namespace {

class Variance_Test : public testing_support::Setup_Test {
 protected:
  // The folder the tests started in: the correction reads and writes in the working folder.
  static inline const std::filesystem::path cwd = std::filesystem::current_path();
  void SetUp() override {
    std::filesystem::current_path(cwd);
    Prepare(50, 40, 0);
    std::filesystem::current_path(dir);
    Pattern_Data_Type& d = run.Model.Pattern_Data_Set(1);
    d.Data_File = (dir / "pat").string();
    d.Items.Uni = X_Unit::Two_Theta;
    d.Items.Iwg = Weight_Scheme::Function;
    d.Items.Lambda1 = 1.54f;
    // The table holds at most as many lines as the pattern has points.
    const float x[] = {5.0f, 15.0f, 25.0f, 45.0f, 55.0f, 60.0f, 70.0f, 80.0f};
    d.Items.NPTS = 8;
    for (int i = 1; i <= 8; ++i) {
      run.Patterns.TXV(i, 1) = x[i - 1];
      run.Patterns.VAR(i, 1) = 300.0f;
    }
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.0f;
    Open_Listing();
  }
  void TearDown() override {
    std::filesystem::current_path(cwd);
    Setup_Test::TearDown();
  }
  static constexpr const char* Table =
      "variance table\n"
      "0  1.0\n"
      "10 -3000\n20 3000\n30 6000\n40 6000\n50 0\n";
};

TEST_F(Variance_Test, CorrectionsAreInterpolatedBetweenSquaredValues) {
  Write("pat.wgt", std::string(Table) + "\n");  // the blank line ends the table and counts
  Write("corr_var.wgt", "other\n0 1.0\n");
  CORRECT_VARIANCES(run.Limits, run.Model, run.Patterns, run.Messages, run.Main, 1, 8);
  // corr: 0 below the table, 9e6 at 15, 2.25e7 at 25, 1.8e7 at 45 (segment 40-50), 0 above.
  const float corr[] = {0.0f, 9.0e6f, 2.25e7f, 1.8e7f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 1; i <= 8; ++i) EXPECT_FLOAT_EQ(run.Patterns.VAR(i, 1), 300.0f / (1.0f + corr[i - 1] / 3.0e7f)) << i;
  const std::string out = Read("listing.txt");
  EXPECT_NE(out.find(" => File for modifying variances => " + (dir / "pat.wgt").string()), std::string::npos) << out;
  EXPECT_NE(out.find(" => Header: variance table\n"), std::string::npos);
  EXPECT_NE(out.find("    Scattering variable: 2Theta \n"), std::string::npos);
  EXPECT_NE(out.find("    Where corr is interpolated between the SQUARES of the given values "), std::string::npos);
  std::vector<std::string> lines;
  orvl::Read_Text_File((dir / "test_var.xy").string(), lines);
  EXPECT_EQ(lines.size(), 8u);
  orvl::Read_Text_File((dir / "test_var2.xy").string(), lines);
  EXPECT_EQ(lines.size(), 3u);  // only the corrected points
}

TEST_F(Variance_Test, ScatteringVariablesOfTheTable) {
  // Code 2: s = 1/d = 2 sin(theta) / lambda; code 3: Q = 2 pi s; time of flight: Dtt1 / TOF.
  const struct {
    std::int32_t uni, code;
  } cases[] = {{0, 2}, {0, 3}, {1, 2}};
  for (const auto& c : cases) {
    SetUp();
    Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
    it.Uni = static_cast<X_Unit>(c.uni);
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 1.0f;
    run.Model.GLOBAL_PARAMS(Global_Slot::Dtt1, 1).Value = 5000.0f;
    run.Patterns.TXV(1, 1) = c.uni == 0 ? 61.0f : 10000.0f;
    const float s = c.uni == 0 ? 2.0f * std::sin(60.0f / 114.59156f) / 1.54f : 5000.0f / 10000.0f;
    const float h = c.code == 3 ? 6.2831855f * s : s;
    // A table linear in its squared values around h: v^2 = 1e7 (1 + x).
    std::string table = "t\n" + std::to_string(c.code) + " 1.0\n";
    for (int k = 0; k < 6; ++k) {
      const float x = h - 0.25f + 0.1f * static_cast<float>(k);
      table += std::to_string(x) + " " + std::to_string(std::sqrt(1.0e7 * (1.0 + x))) + "\n";
    }
    Write("corr_var.wgt", table);
    CORRECT_VARIANCES(run.Limits, run.Model, run.Patterns, run.Messages, run.Main, 1, 8);
    EXPECT_NEAR(run.Patterns.VAR(1, 1), 300.0f / (1.0f + (1.0f + h) / 3.0f), 0.01f) << c.uni << " " << c.code;
    TearDown();
  }
}

TEST_F(Variance_Test, WarningsLeaveTheVariancesAsRead) {
  const struct {
    const char* file;  // written as pat.wgt; nullptr: none
    std::int32_t uni;
    const char* warning;
  } cases[] = {
      {nullptr, 0, " => WARNING: File corr_var.wgt, for correcting variances, not found!"},
      {"header\n1.0 x\n", 0, " => WARNING: error reading file => "},
      {"variance table\n0 1.0\n10 -3000\n20 3000\n30 6000\n40 6000\n50 0\n", 0,
       " => WARNING: too small number of points in file => "},
      {"variance table\n0 1.0\n10 -3000\n20 3000\n30 6000\n40 6000\n50 0\n\n", 2, nullptr},
  };
  for (const auto& c : cases) {
    SetUp();
    run.Model.Pattern_Data_Set(1).Items.Uni = static_cast<X_Unit>(c.uni);
    if (c.file != nullptr) Write("pat.wgt", c.file);
    CORRECT_VARIANCES(run.Limits, run.Model, run.Patterns, run.Messages, run.Main, 1, 8);
    for (int i = 1; i <= 8; ++i) EXPECT_FLOAT_EQ(run.Patterns.VAR(i, 1), 300.0f) << i;
    const std::string out = Read("listing.txt");
    if (c.warning != nullptr) {
      EXPECT_NE(out.find(c.warning), std::string::npos) << out;
      EXPECT_NE(out.find(" => WARNING: corrected variances are not used!"), std::string::npos);
    } else {
      EXPECT_TRUE(std::filesystem::exists(dir / "test_var.xy"));  // energy: read, written, unchanged
      EXPECT_EQ(out.find("WARNING"), std::string::npos);
    }
    TearDown();
  }
}

TEST_F(Variance_Test, PatternsTheRowDoesNotAskForKeepTheirVariances) {
  const struct {
    const char* what;
    void (*Change)(Pattern_Items_Type&);
  } cases[] = {
      {"weights of the variances", [](Pattern_Items_Type& it) { it.Iwg = Weight_Scheme::Variance; }},
      {"unit weights", [](Pattern_Items_Type& it) { it.Iwg = Weight_Scheme::Unit; }},
      {"a Laue pattern", [](Pattern_Items_Type& it) { it.Uni = X_Unit::Laue; }},
      {"a calculated pattern", [](Pattern_Items_Type& it) { it.Job = Data_Job::X_Ray_Calculation; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Write("pat.wgt", std::string(Table) + "\n");
    c.Change(run.Model.Pattern_Data_Set(1).Items);
    CORRECT_VARIANCES(run.Limits, run.Model, run.Patterns, run.Messages, run.Main, 1, 8);
    for (int i = 1; i <= 8; ++i) EXPECT_FLOAT_EQ(run.Patterns.VAR(i, 1), 300.0f) << i;
    EXPECT_FALSE(std::filesystem::exists(dir / "test_var.xy"));
    EXPECT_FALSE(std::filesystem::exists(dir / "test_var2.xy"));
    TearDown();
  }
}

}  // namespace
}  // namespace ks
