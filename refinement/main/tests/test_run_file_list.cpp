// The run's list of its outputs against what the run writes: for each bundled example and
// a few fixtures, the control file is read here, in a copy of its folder, and its
// Run_Output_Files taken; then ks2k runs on the same copy, and every file that it made or
// changed must be in the list, and every file of the list must have been written, but for
// the few that the run writes only when it comes to it (the model aside, when the control
// file cannot take it; one of the two names of generated reflections).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/main/run_file_list.hpp"
#include "refinement/main/tests/program_runs.hpp"
#include "refinement/run_files/run_files.hpp"

namespace {

namespace fs = std::filesystem;

struct Output_Case {
  const char* Folder;   // below the source tree
  const char* Job;
  const char* Example;  // an example whose data files the fixture takes, or ""
  const char* Data;     // the data file the command line names, or ""
};

/// What every run lists and writes only when it comes to it: the model aside, when the
/// control file cannot take it, and the other name of generated reflections.
bool Written_When_Met(const std::string& name) {
  const auto ends = [&](const std::string& end) {
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  return ends(".new") || name.rfind("hkl_out", 0) == 0;
}

std::ostream& operator<<(std::ostream& os, const Output_Case& c) { return os << c.Job; }

const Output_Case Output_Cases[] = {
    {"examples/antiferromagnet_mno_neutron", "mno", "", ""},
    {"examples/corundum_silicon_neutron", "al2o3_si", "", ""},
    {"examples/ferromagnet_flipping_ratios", "fe", "", ""},
    {"examples/kso4_rigid_body_neutron", "kso4", "", ""},
    {"examples/mnf2_magnetic_modes_neutron", "mnf2", "", ""},
    {"examples/modulated_moment_neutron", "fe8", "", ""},
    {"examples/pbso4_modes_xray", "pbso4m", "", ""},
    {"examples/pbso4_xray", "pbso4", "", ""},
    {"examples/pyrite_montecarlo_search", "pyrite", "", ""},
    {"examples/pyrite_simulated_annealing", "pyrite", "", ""},
    {"examples/pyrite_single_crystal_neutron", "pyrite", "", ""},
    {"examples/spinel_tof_neutron", "spinel", "", ""},
    {"examples/zorvek", "pbso4_excluded", "", ""},
    {"refinement/examples_check/tests/data", "pbso4_xray_fixed_cif", "pbso4_xray", ""},
    {"refinement/main/tests/data/superspace_two", "ss2", "", ""},
    {"refinement/main/tests/data/range_guards", "rejoin_guarded", "", "rejoin"},
    {"refinement/main/tests/data/range_guards", "rejoin_texture_md_start", "", "rejoin"},
    {"refinement/main/tests/data/range_guards", "scale_guarded", "", "scale"},
    {"refinement/main/tests/data/magnetic_mno", "mno", "", ""},
};

/// The regular files of `dir` (not of its subfolders), by inode and bytes: a file that the
/// run rewrote with the same bytes was put in place under a new inode.
std::map<std::string, std::pair<ino_t, std::string>> Files_Of(const fs::path& dir) {
  std::map<std::string, std::pair<ino_t, std::string>> files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    struct stat st {};
    if (e.is_regular_file() && ::stat(e.path().c_str(), &st) == 0)
      files[e.path().filename().string()] = {st.st_ino, ks_runs::Read(e.path())};
  }
  return files;
}

void Copy_Files(const fs::path& from, const fs::path& to) {
  for (const fs::directory_entry& e : fs::directory_iterator(from))
    if (e.is_regular_file()) fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
}

class Run_Output_Files_Of : public ::testing::TestWithParam<Output_Case> {
 protected:
  fs::path old_cwd, dir;
  void SetUp() override {
    old_cwd = fs::current_path();
    dir = fs::temp_directory_path() / ("ks_run_outputs_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const Output_Case& c = GetParam();
    Copy_Files(fs::path(ORVL_SOURCE_DIR) / c.Folder, dir);
    if (*c.Example) {
      const fs::path example = fs::path(KS_EXAMPLES_DIR) / c.Example;
      for (const fs::directory_entry& e : fs::directory_iterator(example))
        if (e.is_regular_file() && e.path().extension() != ".pcr")
          fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
    }
  }
  void TearDown() override {
    orvl::Close_All_Units();
    fs::current_path(old_cwd);
    if (!HasFailure()) fs::remove_all(dir);
  }

  /// The outputs that the control file of `job` asks for, read as the run reads it.
  std::set<std::string> Listed_Outputs(const std::string& job, const std::string& data) {
    fs::current_path(dir);
    ks::Run_Type& run = ks::test::Test_Run();
    ks::CODEFIL(run.Model, run.Main, 0) = job;
    ks::CODEFIL(run.Model, run.Main, 1) = data.empty() ? job : data;
    run.Read.CONSOLE_PROMPT = false;
    std::set<std::string> listed;
    EXPECT_EQ(orvl::Open_Unit(ks::Pcr_Unit, job + ".pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
    // The listings as the run opens them, dropped unwritten.
    for (const auto& [unit, ext] : {std::pair{ks::Out_Unit, ".out"}, std::pair{ks::Sum_Unit, ".sum"}})
      EXPECT_EQ(orvl::Open_Unit(unit, job + ext, orvl::Unit_Status::Unknown, orvl::Unit_Action::Write), orvl::Iostat_OK);
    ks::READ_CONTROL_FILE(run);
    EXPECT_EQ(run.Read.LINE_READ_STATUS, 0);
    if (run.Model.NPATTERNS > 1) ks::OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, 1000, 1, 1);
    for (const ks::Run_Output_Type& o : ks::Run_Output_Files(run.Model, run.Main, run.Messages)) listed.insert(o.Name);
    for (int unit : {ks::Out_Unit, ks::Sum_Unit}) (void)orvl::Close_Unit(unit, true);
    orvl::Close_All_Units();
    fs::current_path(old_cwd);
    return listed;
  }
};

TEST_P(Run_Output_Files_Of, ExampleAreTheFilesItsRunWrites) {
  const Output_Case& c = GetParam();
  const std::set<std::string> listed = Listed_Outputs(c.Job, c.Data);
  const auto before = Files_Of(dir);
  ASSERT_EQ(ks_runs::Run_Ks2k(dir, c.Job, c.Data), 0) << ks_runs::Tail(ks_runs::Read(dir / (std::string(c.Job) + ".log")));
  std::set<std::string> written;
  for (const auto& [name, file] : Files_Of(dir)) {
    const auto was = before.find(name);
    if (name != std::string(c.Job) + ".log" && (was == before.end() || was->second != file)) written.insert(name);
  }
  for (const std::string& name : written) EXPECT_TRUE(listed.count(name)) << name << " is written but not listed";
  for (const std::string& name : listed)
    if (!Written_When_Met(name)) {
      EXPECT_TRUE(written.count(name)) << name << " is listed but not written";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Run_Output_Files_Of, ::testing::ValuesIn(Output_Cases),
                         [](const ::testing::TestParamInfo<Output_Case>& info) {
                           std::string name = fs::path(info.param.Folder).filename().string() + "_" + info.param.Job;
                           std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                           return name;
                         });

}  // namespace
