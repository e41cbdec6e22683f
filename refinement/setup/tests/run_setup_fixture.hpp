// run_setup_fixture.hpp
// The run record and a temporary folder for the run set-up tests: the store's arrays
// allocated for the limits given, pattern 1 cleared, the run files named in the folder, and
// files of the folder written and read back.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "library/text/file_units.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/run_files/run_files.hpp"
#include "library/text/tests/scratch_root.hpp"

namespace ks::testing_support {

namespace fs = std::filesystem;

class Setup_Test : public ::testing::Test {
 protected:
  /// The run record the test sets up and passes to the routines it tests.
  Run_Type& run = test::Test_Run();
  fs::path dir;

  /// Folder, store and run names for a test; the run's files are "run.*" in the folder.
  void Prepare(std::int32_t max_point, std::int32_t max_reflx, std::int32_t phases) {
    dir = scratch_root::Scratch_Root() / ("ks_setup_" + std::to_string(::geteuid()) + "_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    orvl::Close_All_Units();
    Clear_Read_State(run.Read);
    run.Limits.MaxPOINT = max_point;
    run.Limits.MaxREFLX = max_reflx;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = phases;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    static const auto empty = std::make_unique<Pattern_Data_Type>();
    run.Model.Pattern_Data_Set(1) = *empty;
    CODEFIL(run.Model, run.Main, 0) = (dir / "run").string();
    run.Main.MULTI_PATTERN_NAMING = false;
  }
  void TearDown() override {
    orvl::Close_All_Units();
    fs::remove_all(dir);
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  /// The file as it stands: the units writing to it are flushed first.
  std::string Read(const std::string& name) {
    for (int unit : {3, 7, 8}) orvl::Flush_Unit(unit);
    std::ifstream in(dir / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  /// Opens the listing on unit 7 in `name` of the folder, empty.
  void Open_Listing(const std::string& name = "listing.txt") {
    orvl::Close_Unit(7);
    orvl::Open_Unit(7, (dir / name).string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  }
};

}  // namespace ks::testing_support
