// The run's list of its outputs against what the run writes: for each bundled example and
// the fixtures of the rows no example asks for, the control file is read here, in a copy of
// its folder, and its Run_Output_Files taken; then ks2k runs on the same copy, and every file
// that it made or changed must be in the list, and every file of the list must have been
// written, but for the few that the run writes only when it comes to it (the model aside,
// when the control file cannot take it; one of the two names of generated reflections). A
// fixture's files are pinned besides, and every row of the outputs must be asked for by a
// case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/main/run_file_list.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/main/tests/program_runs.hpp"
#include "refinement/run_files/run_files.hpp"

namespace {

namespace fs = std::filesystem;

struct Output_Case {
  const char* Folder;   // below the source tree
  const char* Job;
  const char* Example;  // an example whose data files the fixture takes, or ""
  const char* Data;     // the data file the command line names, or ""
  // What a fixture's run writes, each name once, in order, "~" standing for the job code;
  // "" for an example, whose files are not pinned here.
  const char* Writes = "";
};

/// The names of a case's pinned files.
std::set<std::string> Pinned_Files(const Output_Case& c) {
  std::set<std::string> names;
  std::istringstream in(c.Writes);
  for (std::string name; in >> name;) {
    if (const auto at = name.find('~'); at != std::string::npos) name.replace(at, 1, c.Job);
    names.insert(name);
  }
  return names;
}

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
    // Fixtures of the rows that no example asks for.
    {"refinement/main/tests/data/output_rows", "pbso4_xray_files", "pbso4_xray", "pbso4",
     "ORVL_Restraints_1.tpcr ~.bac ~.fou ~.hkl ~.ins ~.out ~.pcr ~.prf ~.rpa ~.sav ~.sum ~.sym ~1.atm "
     "~1.sub ~1.vtl ~2.hkl ~2.sub ~2_cltr.int ~_1.dis ~_1.qkd ~_1_sum.bvs"},
    {"refinement/main/tests/data/output_rows", "pbso4_xray_structure", "pbso4_xray", "pbso4",
     "edma.input pbso4_prof.cif ~.cdr ~.cif ~.fou ~.out ~.pcr ~.pow ~.prf ~.spf ~.spr ~.sum ~.vesta "
     "~1.atm ~1.sch ~1.vtl ~2.hkl ~2.vtl ~_1.dis ~_1.qkd ~_1_dis.cif ~_1_sum.bvs"},
    {"refinement/main/tests/data/output_rows", "pbso4_xray_series", "pbso4_xray", "pbso4",
     "~.fou ~.inp ~.out ~.pcr ~.prf ~.seq ~.sum ~1.mic ~1.vtl ~_dys_01.mem ~_dys_01.prf ~_size_1.bin "
     "~_size_1.ggrid ~_size_1.siz ~_size_1.vts ~_strain_1.bin ~_strain_1.ggrid ~_strain_1.str "
     "~_strain_1.vts test_var.xy test_var2.xy"},
    {"refinement/main/tests/data/output_rows", "pbso4_xray_unrefined", "pbso4_xray", "",
     "~.out ~.pcr ~.sum ~1.vtl ~1_2.sub ~_1.prf ~_21.pgf"},
    {"refinement/main/tests/data/output_rows", "pbso4_xray_simulated", "pbso4_xray", "pbso4",
     "~.out ~.pcr ~.prf ~.sim ~.sum ~1.vtl"},
    {"refinement/main/tests/data/output_rows", "pyrite_single_crystal_neutron_files", "pyrite_single_crystal_neutron", "pyrite",
     "~.fou ~.inp ~.mrg ~.out ~.pcr ~.prf ~.sum ~1.vtl ~_bad_refl.hkl"},
    {"refinement/main/tests/data/output_rows", "pyrite_simulated_annealing_frames", "pyrite_simulated_annealing", "pyrite",
     "~.anl ~.cfg ~.out ~.pcr ~.snl ~.so1 ~.so2 ~.so3 ~.so4 ~.so5 ~.sum ~1.vtl ~_bad_refl.hkl"},
    {"refinement/main/tests/data/output_rows", "ferromagnet_flipping_ratios_density", "ferromagnet_flipping_ratios", "fe",
     "do_fft_Kestrane.inf ~.fou ~.inp ~.int ~.out ~.pcr ~.sum ~1.mcif ~1.vtl ~_dens.fou ~_dens.pgrid"},
    {"refinement/main/tests/data/output_rows", "antiferromagnet_mno_neutron_domains", "antiferromagnet_mno_neutron", "mno",
     "~.out ~.pcr ~.prf ~.sum ~1.vtl ~2.hkl ~2.mcif ~2.vtl ~_mdom.hkl ~_ph2_dom1.vtl ~_ph2_dom2.vtl"},
};

/// The control files of the rows that no run of this test can make, read as a run reads them
/// and never run: a run started with a log code (its messages on the log), a run of a
/// sequential series (test_sequential_mode.cpp runs one and reads its copies), a Laue pattern
/// and the integrated intensities of a magnetic phase, whose data files are not bundled. The
/// state the run's start gives them (and the data files the reader looks for, empty) is set
/// before the control file is read.
struct Read_Only_Case {
  Output_Case Case;
  void (*Start)(ks::Run_Type& run, const fs::path& dir);
};

const Read_Only_Case Read_Only_Cases[] = {
    {{"examples/pbso4_xray", "pbso4", "", ""}, [](ks::Run_Type& run, const fs::path&) { run.Messages.MESSAGE_UNIT = 34; }},
    {{"refinement/main/tests/data/sequential", "series", "", "series_1"},
     [](ks::Run_Type& run, const fs::path&) {
       run.Messages.SEQ_MODE = 1;
       run.Messages.SEQ_SAVE_XY = true;
       run.Main.SEQ_SAVE_PRF = true;
     }},
    {{"refinement/control_file/tests/data", "laue", "", ""},
     [](ks::Run_Type&, const fs::path& dir) {
       for (const char* name : {"set1.int", "set2.int"}) std::ofstream(dir / name) << "";
     }},
    {{"refinement/main/tests/data/output_rows", "antiferromagnet_mno_neutron_merged", "antiferromagnet_mno_neutron", "mno"},
     [](ks::Run_Type&, const fs::path&) {}},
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

/// A copy of the folder of a case in a folder of its own: the case's files, with the data
/// files of the example it takes them from. Removed unless the test failed.
class Case_Folder {
 public:
  explicit Case_Folder(const Output_Case& c) {
    std::string pattern = (fs::temp_directory_path() / "ks_run_outputs_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp: " + pattern);
    dir_ = pattern;
    Copy_Files(fs::path(ORVL_SOURCE_DIR) / c.Folder, dir_);
    if (*c.Example) {
      const fs::path example = fs::path(KS_EXAMPLES_DIR) / c.Example;
      for (const fs::directory_entry& e : fs::directory_iterator(example))
        if (e.is_regular_file() && e.path().extension() != ".pcr")
          fs::copy_file(e.path(), dir_ / e.path().filename(), fs::copy_options::overwrite_existing);
    }
  }
  Case_Folder(const Case_Folder&) = delete;
  Case_Folder& operator=(const Case_Folder&) = delete;
  ~Case_Folder() {
    if (!::testing::Test::HasFailure()) fs::remove_all(dir_);
  }
  const fs::path& Dir() const { return dir_; }

 private:
  fs::path dir_;
};

/// What the control file of case `c` asks for, read in its folder as the run reads it: the
/// outputs it lists, and the rows of the outputs that ask for a file.
struct Asked_Type {
  std::set<std::string> Listed;
  std::set<ks::Run_File_Code> Rows;
};

Asked_Type Read_Case(ks::Run_Type& run, const fs::path& dir, const Output_Case& c) {
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir);
  const std::string job = c.Job, data = *c.Data ? c.Data : c.Job;
  ks::CODEFIL(run.Model, run.Main, 0) = job;
  ks::CODEFIL(run.Model, run.Main, 1) = data;
  run.Read.CONSOLE_PROMPT = false;
  EXPECT_EQ(orvl::Open_Unit(ks::Pcr_Unit, job + ".pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
  // The listings as the run opens them, dropped unwritten.
  for (const auto& [unit, ext] : {std::pair{ks::Out_Unit, ".out"}, std::pair{ks::Sum_Unit, ".sum"}})
    EXPECT_EQ(orvl::Open_Unit(unit, job + ext, orvl::Unit_Status::Unknown, orvl::Unit_Action::Write), orvl::Iostat_OK);
  ks::READ_CONTROL_FILE(run);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 0) << c.Job;
  if (run.Model.NPATTERNS > 1) ks::OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, ks::Run_File_Code::Pattern_Suffixes, 1, 1);
  Asked_Type asked;
  for (const ks::Run_Output_Type& o : ks::Run_Output_Files(run.Model, run.Main, run.Messages)) asked.Listed.insert(o.Name);
  for (const ks::Run_File_Code code : ks::Asked_Output_Codes(run.Model, run.Main, run.Messages)) asked.Rows.insert(code);
  for (int unit : {ks::Out_Unit, ks::Sum_Unit}) (void)orvl::Close_Unit(unit, true);
  orvl::Close_All_Units();
  fs::current_path(old_cwd);
  return asked;
}

class Run_Output_Files_Of : public ::testing::TestWithParam<Output_Case> {
 protected:
  void TearDown() override { orvl::Close_All_Units(); }
};

TEST_P(Run_Output_Files_Of, ExampleAreTheFilesItsRunWrites) {
  const Output_Case& c = GetParam();
  const Case_Folder folder(c);
  const fs::path& dir = folder.Dir();
  const std::set<std::string> listed = Read_Case(ks::test::Test_Run(), dir, c).Listed;
  const auto before = Files_Of(dir);
  ASSERT_EQ(ks_runs::Run_Ks2k(dir, c.Job, c.Data), 0) << ks_runs::Tail(ks_runs::Read(dir / (std::string(c.Job) + ".log")));
  std::set<std::string> written;
  for (const auto& [name, file] : Files_Of(dir)) {
    const auto was = before.find(name);
    if (name != std::string(c.Job) + ".log" && (was == before.end() || was->second != file)) written.insert(name);
  }
  for (const std::string& name : written) EXPECT_TRUE(listed.count(name)) << name << " is written but not listed";
  // The fixtures' files pin the rows' conditions: a condition that lost a test (the profile
  // matching of a viewer file) changes the row and its writer alike.
  if (*c.Writes) {
    EXPECT_EQ(written, Pinned_Files(c));
  }
  for (const std::string& name : listed)
    if (!Written_When_Met(name)) {
      EXPECT_TRUE(written.count(name)) << name << " is listed but not written";
    }
}

// Every row of the run's outputs is asked for by a case: a row that no case asks for (or that
// asks at no place) could name a file differently from its writer and pass.
TEST(Run_Output_Rows, EveryRowIsAskedForByACase) {
  std::set<ks::Run_File_Code> asked;
  for (const Output_Case& c : Output_Cases) {
    const Case_Folder folder(c);
    const std::unique_ptr<ks::Run_Type> run = ks::New_Run();
    for (const ks::Run_File_Code code : Read_Case(*run, folder.Dir(), c).Rows) asked.insert(code);
  }
  for (const Read_Only_Case& c : Read_Only_Cases) {
    const Case_Folder folder(c.Case);
    const std::unique_ptr<ks::Run_Type> run = ks::New_Run();
    c.Start(*run, folder.Dir());
    for (const ks::Run_File_Code code : Read_Case(*run, folder.Dir(), c.Case).Rows) asked.insert(code);
  }
  for (const ks::Run_File_Code code : ks::Output_Codes())
    EXPECT_TRUE(asked.count(code)) << "no case asks for the " << ks::Output_File_Text(code);
}

INSTANTIATE_TEST_SUITE_P(Cases, Run_Output_Files_Of, ::testing::ValuesIn(Output_Cases),
                         [](const ::testing::TestParamInfo<Output_Case>& info) {
                           std::string name = fs::path(info.param.Folder).filename().string() + "_" + info.param.Job;
                           std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                           return name;
                         });

}  // namespace
