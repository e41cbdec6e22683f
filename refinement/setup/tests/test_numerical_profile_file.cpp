// Tests of the numerical-profile file: the table and its records over several lines, the
// file read once per run, the point limit and the files that end the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "refinement/dims/read_state.hpp"
#include "refinement/dims/numerical_profile.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/setup/numerical_profile_file.hpp"
#include "refinement/setup/tests/run_setup_fixture.hpp"
#include "refinement/setup/tests/setup_test_support.hpp"

namespace ks {
namespace {

class Numerical_Profile_Test : public testing_support::Setup_Test {
 protected:
  void SetUp() override {
    Prepare(50, 40, 0);
    run.Profile_Work.NUMERICAL_PROFILE_READ = false;
    run.Profile_Work.NUMERICAL_PROFILE = Numerical_Profile_Type{};
    Open_Listing();
  }
  void TearDown() override {
    run.Profile_Work.NUMERICAL_PROFILE_READ = false;
    run.Profile_Work.NUMERICAL_PROFILE = Numerical_Profile_Type{};
    Setup_Test::TearDown();
  }
  /// A file of n points and one profile: point k at -1 + k / n with values k and -k.
  static std::string Points(int n) {
    std::string s = "title\n" + std::to_string(n) + " 1 20.0\n";
    for (int k = 1; k <= n; ++k)
      s += std::to_string(-1.0 + static_cast<double>(k) / n) + " " + std::to_string(k) + " " + std::to_string(-k) + "\n";
    return s;
  }
};

TEST_F(Numerical_Profile_Test, ReadsTheTableOnceWithRecordsOverSeveralLines) {
  Write("run.shp",
        "Two profiles measured at 20 and 80 degrees\n"
        "3 2 20.0\n"
        "    80.0\n"
        "-1.0  0.1 0.01  0.2\n"
        "     0.02\n"
        " 0.0  1.0 0.10  2.0 0.20\n"
        " 1.0  0.3 0.03  0.4 0.04\n");
  READ_NUMERICAL_PROFILE(run.Model, run.Profile_Work, run.Messages, run.Read, run.Main);
  const Numerical_Profile_Type& t = run.Profile_Work.NUMERICAL_PROFILE;
  ASSERT_EQ(t.N_Grid, 3);
  ASSERT_EQ(t.N_Profiles, 2);
  EXPECT_FLOAT_EQ(t.Abscissae[1], 80.0f);
  EXPECT_FLOAT_EQ(t.Grid[0], -1.0f);
  EXPECT_FLOAT_EQ(t.Grid[2], 1.0f);
  EXPECT_FLOAT_EQ(t.Values[0][1], 1.0f);
  EXPECT_FLOAT_EQ(t.Values_2[0][1], 0.1f);
  EXPECT_FLOAT_EQ(t.Values[1][0], 0.2f);
  EXPECT_FLOAT_EQ(t.Values_2[1][0], 0.02f);
  EXPECT_FLOAT_EQ(t.Values[1][2], 0.4f);
  EXPECT_TRUE(run.Profile_Work.NUMERICAL_PROFILE_READ);
  // A second pattern with shape 8 reads nothing: the table stays as it is.
  Write("run.shp", Points(5));
  READ_NUMERICAL_PROFILE(run.Model, run.Profile_Work, run.Messages, run.Read, run.Main);
  EXPECT_EQ(run.Profile_Work.NUMERICAL_PROFILE.N_Grid, 3);
}

TEST_F(Numerical_Profile_Test, TheGlobalFileServesWhenTheRunHasNone) {
  Write("run.shp", "");
  std::filesystem::remove(dir / "run.shp");
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  Write("global.shp", Points(150));
  READ_NUMERICAL_PROFILE(run.Model, run.Profile_Work, run.Messages, run.Read, run.Main);
  std::filesystem::current_path(cwd);
  EXPECT_EQ(run.Profile_Work.NUMERICAL_PROFILE.N_Grid, 150);
  EXPECT_FLOAT_EQ(run.Profile_Work.NUMERICAL_PROFILE.Values_2[0][149], -150.0f);
}

TEST_F(Numerical_Profile_Test, FilesThatEndTheRun) {
  const auto stopped = [&] { return test::Messages_Of_Stopped_Run(34, [&] { READ_NUMERICAL_PROFILE(run.Model, run.Profile_Work, run.Messages, run.Read, run.Main); }); };
  EXPECT_THAT(stopped(), ::testing::HasSubstr("Error opening file: global.shp"));  // neither run.shp nor global.shp
  const struct {
    std::string body;
    const char* message;
  } cases[] = {
      {Points(151), "Too many points in numerical profile!"},
      {"t\n2 26 1.0\n", "run.shp, line 2: the number of profiles must lie between 1 and 25"},
      {"t\n2 1 1.0\n0.0 1.0 1.0\n0.5 x 1.0\n", "run.shp, line 4: cannot read the values of point 2"},
      {"t\n2 1 1.0\n0.0 1.0 1.0\n", "the file ends before the values of point 2"},
  };
  for (const auto& c : cases) {
    Write("run.shp", c.body);
    Clear_Read_State(ks::test::Test_Run().Read);  // the opener's failure of the case before
    EXPECT_THAT(stopped(), ::testing::HasSubstr(c.message));
  }
}

}  // namespace
}  // namespace ks
