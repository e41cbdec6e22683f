// Tests of the header records of the refined-parameter record file.
#include <string>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

// Checks the header that WRITE_RPA_HEADER writes to unit 2. One test fills a run with two patterns
// and compares chosen records at fixed positions; the other opens the record file by its code
// twice and checks that the second header follows the first. Unit 2 must be connected before the
// header is written.
class Rpa_Header : public results_test::Store_Test {};

TEST_F(Rpa_Header, RecordsOfATwoPatternRun) {
  run.Model.NPATTERNS = 2;
  // The work arrays are rebuilt after NPATTERNS becomes 2 and before pattern 2 is first touched.
  DEALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  run.Model.Pattern_Data_Set(2) = Pattern_Data_Type{};
  // A leading COMM is cut from the title and the rest is kept with its blanks, so two blanks plus
  // the one after TITL give three in the record.
  run.Model.RUN_ITEMS.Title = "COMM  Y2O3 at 300K";
  run.Model.RUN_ITEMS.Nre = 2;
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
  run.Model.RUN_ITEMS.Sho = 1;
  run.Model.JOB_CODE = "y2o3";
  run.Messages.DATE_TIME_STAMP = "    Date: 19/12/2026  Time: 10:00:00.000";
  run.Model.NPHASE = 1;
  auto& a = run.Model.Pattern_Data_Set(1);
  a.Data_File = "y2o3_a";
  a.Items.Job = Data_Job::X_Rays;
  a.Items.Npr = Shape_Of(7);
  Set_Background_Code(a.Items, -2);
  a.Items.Prf = Profile_File::Standard;
  auto& b = run.Model.Pattern_Data_Set(2);
  b.Data_File = "y2o3_b";
  b.Items.Job = Data_Job::Neutrons;
  b.Items.Iwg = Weight_Scheme::Calculated;
  b.Items.Uni = X_Unit::Time_Of_Flight;
  b.Items.Prf = Profile_File::Standard_Abscissae;
  Open(2, "run.rpa");
  WRITE_RPA_HEADER(run.Model, run.Messages);
  const auto l = Lines_Of(Text(2, "run.rpa"));
  ASSERT_EQ(l.size(), 26u);
  EXPECT_EQ(l[0], "TITL   Y2O3 at 300K");
  EXPECT_EQ(l[1], "FILES => PCR-file : y2o3");
  // Each file name is padded to 512 characters: 6 + 506.
  EXPECT_EQ(l[2], "FILES => DAT-files: y2o3_a" + std::string(506, ' ') + "y2o3_b" + std::string(506, ' '));
  // The stamp of 40 characters is padded to 70.
  EXPECT_EQ(l[3], "DATE & TIME     Date: 19/12/2026  Time: 10:00:00.000" + std::string(30, ' '));
  EXPECT_EQ(l[5], "GLB1     1       0       0       2       0");
  EXPECT_EQ(l[7], "GLB1     0       7      -2       0       0       0");
  EXPECT_EQ(l[8], "GLB1     1       0       0       0       0       0");
  EXPECT_EQ(l[11], "GLB2     1       0       0       0       1       0");
  EXPECT_EQ(l[12], "REM   IOT   IPL   IPC   MAT   NXT  lst1  lst2  lst3  NLIN  PL_PRF");
  // The last column is the profile-file kind, one line per pattern: 3 for Standard in pattern 1,
  // -3 for Standard_Abscissae in pattern 2.
  EXPECT_EQ(l[13], "OUT1    0     0     0     0     0     0     0     0     0     3");
  EXPECT_EQ(l[14], "OUT1    0     0     0     0     0     0     0     0     0    -3");
  EXPECT_EQ(l[16], "OUT2    0     1     0     0     0     1     0");
  EXPECT_EQ(l[19], "OUT1    0     0     0     1     0     1");
  EXPECT_EQ(l[25], "OUT3   -3     0     0     0     0");
  run.Model.JOB_CODE.clear();
}

TEST_F(Rpa_Header, RunsOfOneJobAppendTheirHeaders) {
  run.Model.JOB_CODE = (dir_ / "job").string();
  // One title without the COMM prefix and one with it, so both forms pass through the same file.
  for (const char* title : {"First run", "COMMSecond run"}) {
    run.Model.RUN_ITEMS.Title = title;
    OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, Run_File_Code::Record, 0, 0);
    ASSERT_TRUE(orvl::Unit_Is_Connected(2));
    WRITE_RPA_HEADER(run.Model, run.Messages);
    // The unit is closed in each pass so that the next one opens the existing file again, which is
    // where appending shows.
    orvl::Close_Unit(2);
  }
  const auto l = Lines_Of(results_test::Read_File(dir_ / "job.rpa"));
  // One header takes 20 records here, against 26 for the two-pattern run, so the second title
  // stands at index 20.
  ASSERT_EQ(l.size(), 2 * 20u);
  EXPECT_EQ(l[0], "TITL First run");
  EXPECT_EQ(l[20], "TITL Second run");
  // The job code holds a path in this test's directory and must not name files for a later test.
  run.Model.JOB_CODE.clear();
}

}  // namespace
}  // namespace ks
