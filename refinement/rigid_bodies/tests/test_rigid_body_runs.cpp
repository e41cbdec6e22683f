// test_rigid_body_runs.cpp
// The refinement program on each rigid-body control file of the tests: it reads the file,
// sets up and lists the groups in its listing, refines its cycles and ends normally (its model
// saved, or in the .new file when the fit got worse).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "refinement/dims/run_record.hpp"
#include "refinement/main/main_program.hpp"
#include "refinement/rigid_bodies/tests/rigid_body_test_support.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

class Rigid_Body_Run : public ::testing::TestWithParam<const char*> {};

TEST_P(Rigid_Body_Run, ListsTheGroupsAndRefinesItsCycles) {
  const std::string name = GetParam();
  const fs::path old_cwd = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("ks_rbg_run_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(ORVL_TEST_DATA) / (name + ".pcr"), dir / "job.pcr");
  {
    // The pattern of the control file: 10 to 120 degrees in steps of 0.05.
    std::ofstream dat(dir / "job.dat");
    dat << " 10.0 0.05 120.0\n";
    for (int i = 0; i < 2201; ++i) dat << (200 + i % 7) << ((i % 10 == 9) ? "\n" : " ");
    dat << "\n";
  }
  fs::current_path(dir);
  auto run = New_Run();
  const int status = KS2K_MAIN(*run, {"job"});
  fs::current_path(old_cwd);
  const std::string out = test::Text_Of(dir / "job.out");
  fs::remove_all(dir);
  // A normal end: the model saved, or, as a fit of this flat pattern may end worse than it
  // started, written to job.new with the control file left as it was.
  EXPECT_TRUE(status == 0 || status == Model_Not_Saved_Status) << status << "\n" << out;
  EXPECT_NE(out.find(test::Text_Of(fs::path(ORVL_TEST_DATA) / (name + ".lst"))), std::string::npos) << out;
  EXPECT_NE(out.find(" => CYCLE No.:   10"), std::string::npos) << out;
  EXPECT_EQ(out.find("not available in this build"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Rigid_Body_Run,
                         ::testing::Values("rbg_spherical", "rbg_cartesian", "rbg_cylindrical", "rbg_zmatrix"));

}  // namespace
}  // namespace ks
