// The order of the run set-up: its files, the steps it runs or skips by the kind of the
// patterns, and its return on the first step that leaves the run's error state.
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/setup/setup.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "library/text/file_units.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/numerical_profile.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/setup/tests/run_setup_fixture.hpp"

namespace ks {
namespace {

// Pattern 1 keeps the job X_Rays while pattern 2 runs through the jobs, so a true answer comes
// from pattern 2 alone. Jobs 2, 3 and -3 end the set-up early, but 4 and -4 do not, so the rule is
// not simply a size of 2 or more.
TEST(Setup, OnlyPatternCalculationsEndTheSetUpEarly) {
  ks::Run_Type& run = ks::test::Test_Run();
  const std::pair<std::int32_t, bool> cases[] = {{0, false}, {1, false}, {-1, false}, {2, true},
                                                 {3, true},  {-3, true}, {4, false},  {-4, false}};
  run.Model.NPATTERNS = 2;
  run.Model.Pattern_Data_Set(1).Items.Job = Data_Job::X_Rays;
  for (const auto& [job, early] : cases) {
    run.Model.Pattern_Data_Set(2).Items.Job = static_cast<Data_Job>(job);
    EXPECT_EQ(Setup_Ends_Early(run.Model), early) << job;
  }
  // The run is held by reference and outlives the test, so the count of patterns goes back to one.
  run.Model.NPATTERNS = 1;
}

class Sequence_Test : public testing_support::Setup_Test {
 protected:
  void SetUp() override {
    Prepare(3000, 100, 0);
    // The title is set after this line, since clearing the items would blank it.
    run.Model.RUN_ITEMS = {};
    run.Model.RUN_ITEMS.Title = "A title";
    Open_Listing("run.out");
  }
};

TEST_F(Sequence_Test, OptionsOpenTheSymmetryAndKeywordFilesBeforeTheListings) {
  run.Model.NPATTERNS = 0;
  run.Model.RUN_ITEMS.Sym = 1;
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
  run.Model.RUN_ITEMS.Title = "COMMA title";  // the title loses its "COMM" on the symmetry file too
  WRITE_OUT(run);
  EXPECT_TRUE(std::filesystem::exists(dir / "run.rpa"));
  const std::string out = Read("run.out");
  const std::size_t options = out.find(" ==> INPUT/OUTPUT OPTIONS:\n");
  const std::size_t varied = out.find(" => Number of Least-Squares parameters varied:     0\n");
  // Both positions are asserted first: a missing `varied` would be npos, the largest size_t, and
  // the order check below would pass without it.
  ASSERT_NE(options, std::string::npos) << out;
  ASSERT_NE(varied, std::string::npos) << out;
  EXPECT_LT(options, varied);
  // Without its first four letters "COMMA title" is "A title"; with the leading blank and the line
  // end that makes the 9 characters compared.
  EXPECT_EQ(Read("run.sym").substr(0, 9), " A title\n");
}

TEST_F(Sequence_Test, AFileThatCannotBeOpenedReturnsWithTheOpenersMessage) {
  // The folder does not exist, so run.sym cannot be created. The listing was already opened by
  // SetUp in the existing folder and can still be read below to show that no options were written.
  CODEFIL(run.Model, run.Main, 0) = (dir / "no_such_folder" / "run").string();
  run.Model.RUN_ITEMS.Sym = 1;
  WRITE_OUT(run);
  EXPECT_TRUE(run.Read.PCR_Error);
  EXPECT_NE(run.Read.PCR_Error_Text.find("run.sym"), std::string::npos) << run.Read.PCR_Error_Text;
  EXPECT_EQ(Read("run.out").find("INPUT/OUTPUT OPTIONS"), std::string::npos);
}

TEST_F(Sequence_Test, PatternCalculationsAndSearchesMakeOneCycle) {
  const struct {
    std::int32_t job, cry, ncy;
  } cases[] = {{0, 0, 10}, {2, 0, 1}, {-3, 0, 1}, {0, 2, 1}, {0, -3, 1}, {4, 0, 10}, {0, 1, 10}};
  for (const auto& c : cases) {
    // WRITE_OUT changes NCY and other run state, so each case starts from a fresh set-up.
    SetUp();
    // A pattern of integrated intensities reads no points here: only the job counts.
    run.Model.INTEGRATED_DATA(1) = true;
    run.Model.Pattern_Data_Set(1).Items.Job = static_cast<Data_Job>(c.job);
    run.Model.RUN_ITEMS.Cry = static_cast<Run_Job>(c.cry);
    // Ten differs from the one cycle that is forced, so a case that keeps its cycles can be told
    // from one that loses them.
    run.Model.RUN_ITEMS.NCY = 10;
    run.Model.RUN_ITEMS.Nre = 1;  // a search needs a parameter to search
    WRITE_OUT(run);
    EXPECT_EQ(run.Model.RUN_ITEMS.NCY, c.ncy) << c.job << " " << c.cry;
  }
  run.Model.INTEGRATED_DATA(1) = false;
}

TEST_F(Sequence_Test, NumericalProfileIsReadOnceInEachRun) {
  Write("run.shp", "profile\n2 1 30.0\n-1.0 0.0 0.0\n1.0 0.0 0.0\n");
  run.Profile_Work.NUMERICAL_PROFILE_READ = false;
  // The count is raised before the allocation, which takes the model and so sees two patterns.
  run.Model.NPATTERNS = 2;
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  run.Model.Pattern_Data_Set(2) = run.Model.Pattern_Data_Set(1);
  for (std::int32_t p = 1; p <= 2; ++p) {
    Pattern_Items_Type& it = run.Model.Pattern_Data_Set(p).Items;
    it.Npr = Shape_Of(8);
    it.Job = Data_Job::X_Ray_Calculation;  // calculated patterns: no data file is read
    // From 10 to 20 in steps of 0.5 gives (20 - 10) / 0.5 + 1 = 21 points.
    it.Thmin = 10.0f;
    it.Step = 0.5f;
    it.Thmax = 20.0f;
  }
  WRITE_OUT(run);
  EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_TRUE(run.Profile_Work.NUMERICAL_PROFILE_READ);
  EXPECT_EQ(run.Profile_Work.NUMERICAL_PROFILE.N_Grid, 2);
  EXPECT_FLOAT_EQ(run.Profile_Work.NUMERICAL_PROFILE.Abscissae[0], 30.0f);
  EXPECT_NE(Read("run.out").find("INPUT/OUTPUT OPTIONS"), std::string::npos);
  // The next run of a sequential series reads the file again.
  Write("run.shp", "profile\n3 1 40.0\n-1.0 0.0 0.0\n0.0 1.0 0.0\n1.0 0.0 0.0\n");
  Open_Listing("run.out");
  // The flag is still true from the first run and is not cleared here, so a grid of 3 shows that
  // WRITE_OUT does not let an old flag keep the new file from being read.
  WRITE_OUT(run);
  EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_EQ(run.Profile_Work.NUMERICAL_PROFILE.N_Grid, 3);
  // The profile and its flag live in the shared run, so both are emptied for the tests that
  // follow.
  run.Profile_Work.NUMERICAL_PROFILE_READ = false;
  run.Profile_Work.NUMERICAL_PROFILE = Numerical_Profile_Type{};
}

}  // namespace
}  // namespace ks
