// The control-file writer against the control-file reader: every fixture control file read,
// written and read again gives the same model and, written once more, the same bytes; the
// choice of the output file, the replacement that never loses the file, and the lines of
// the layouts that the reader fixtures do not hold.
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/writer/control_file_writer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/tests/output_fault_support.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/writer/pcr_blocks.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

const fs::path Reader_Data = fs::path(ORVL_SOURCE_DIR) / "refinement/control_file/tests/data";
/// The rigid-body control files, beside the rigid-body tests.
constexpr const char* Rigid_Body_Data = "refinement/rigid_bodies/tests/data";
const fs::path Writer_Data = fs::path(ORVL_TEST_DATA);

std::string File_Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The model as the reader leaves it, for comparisons of whole stores; the tables by
/// pattern can be taken for the patterns in use only (the pattern is their last index).
struct Store_Copy {
  template <class Table>
  using Copy_Of = std::vector<typename decltype(std::remove_reference_t<Table>::Elements)::value_type>;
  Copy_Of<decltype(Model_Type::Pattern_Data_Set)> patterns;
  Copy_Of<decltype(Model_Type::Phase_Data_Set)> phases;
  Copy_Of<decltype(Model_Type::Phase_Pattern_Data)> phase_patterns;
  Copy_Of<decltype(Model_Type::Atom_Data_Set)> atoms;
  Copy_Of<decltype(Model_Type::NATM)> nat;
  Copy_Of<decltype(Model_Type::GLOBAL_PARAMS)> global;
  Copy_Of<decltype(Model_Type::PHASE_PARAMS)> profile;
  Copy_Of<decltype(Model_Type::ATOM_PARAMS)> atom_params;
  Copy_Of<decltype(Model_Type::MAGDOM_PARAMS)> domains;
  Run_Items_Type run_items;
  std::int32_t npatterns = 0, nphase = 0, refined = 0;
  static std::unique_ptr<Store_Copy> Take() {
    auto s = std::make_unique<Store_Copy>();
    s->Take_Again(NPATT);
    return s;
  }
  /// Takes the store again into the same copy (its storage kept), the tables by pattern
  /// for the first `patterns` patterns.
  void Take_Again(std::int32_t patterns_taken) {
    const Run_Type& live = test::Test_Run();
    const auto n = static_cast<std::size_t>(std::clamp(patterns_taken, 1, NPATT));
    const auto prefix = [n](auto& to, const auto& table) {
      const std::size_t per_pattern = table.Elements.size() / static_cast<std::size_t>(NPATT);
      to.assign(table.Elements.begin(), table.Elements.begin() + static_cast<std::ptrdiff_t>(per_pattern * n));
    };
    const auto all = [](auto& to, const auto& table) { to.assign(table.Elements.begin(), table.Elements.end()); };
    prefix(patterns, live.Model.Pattern_Data_Set);
    all(phases, live.Model.Phase_Data_Set);
    prefix(phase_patterns, live.Model.Phase_Pattern_Data);
    all(atoms, live.Model.Atom_Data_Set);
    all(nat, live.Model.NATM);
    prefix(global, live.Model.GLOBAL_PARAMS);
    prefix(profile, live.Model.PHASE_PARAMS);
    all(atom_params, live.Model.ATOM_PARAMS);
    all(domains, live.Model.MAGDOM_PARAMS);
    run_items = live.Model.RUN_ITEMS;
    npatterns = live.Model.NPATTERNS;
    nphase = live.Model.NPHASE;
    refined = live.Model.NPAR_REFINED;
  }
};

/// Names the first table in which two stores differ (empty when they agree).
std::string First_Difference(const Store_Copy& a, const Store_Copy& b) {
  if (a.npatterns != b.npatterns || a.nphase != b.nphase || a.refined != b.refined) return "counts";
  if (!(a.run_items == b.run_items)) return "run items";
  if (a.patterns != b.patterns) {
    for (std::size_t k = 0; k < a.patterns.size(); ++k)
      if (!(a.patterns[k] == b.patterns[k])) return "pattern " + std::to_string(k + 1);
  }
  if (a.phases != b.phases) {
    for (std::size_t k = 0; k < a.phases.size(); ++k) {
      const Phase_Data_Type &p = a.phases[k], &q = b.phases[k];
      const std::string n = "phase " + std::to_string(k + 1) + ": ";
      if (!(p.Items == q.Items)) return n + "items";
      if (!(p.Space_Group == q.Space_Group)) return n + "space group";
      if (!(p.Cell == q.Cell)) return n + "cell";
      if (p.Symmetry_Lines != q.Symmetry_Lines) return n + "symmetry lines";
      if (!(p.Magnetic_Group == q.Magnetic_Group)) return n + "magnetic group";
      if (p.Operator_Items != q.Operator_Items || p.Operator_Vectors != q.Operator_Vectors ||
          p.Operator_Matrices != q.Operator_Matrices)
        return n + "operator table";
      if (p.Time_Reversal != q.Time_Reversal || p.Basis_Functions != q.Basis_Functions) return n + "magnetic data";
      if (p.Space_Group_Symbol != q.Space_Group_Symbol || p.Name != q.Name || p.Commands != q.Commands)
        return n + "texts";
      if (!(p == q)) return n + "other fields";
    }
    return "phases";
  }
  if (a.phase_patterns != b.phase_patterns) return "phase-pattern items";
  if (a.atoms != b.atoms || a.nat != b.nat) return "atoms";
  if (a.global != b.global) {
    for (std::size_t k = 0; k < a.global.size(); ++k)
      if (!(a.global[k] == b.global[k])) return "pattern slot " + std::to_string(k);
  }
  if (a.profile != b.profile) {
    for (std::size_t k = 0; k < a.profile.size(); ++k)
      if (!(a.profile[k] == b.profile[k])) return "profile slot " + std::to_string(k);
  }
  if (a.atom_params != b.atom_params) return "atom slots";
  if (a.domains != b.domains) return "magnetic domains";
  return {};
}

/// Takes into `read` what writing the model changes by design, after checking each change:
/// the single-pattern layout is kept only under a title beginning "COMM"; with automatic
/// numbering a profile-matching phase with Irf 0 writes Aut 0 and a count of 0; the weights
/// of the patterns come back with the three decimals of their field.
void Expect_Written_Changes(Store_Copy& read, const Store_Copy& back) {
  Run_Type& run = test::Test_Run();
  Run_Items_Type& r = read.run_items;
  if (r.SINGLE_PATTERN_LAYOUT && r.Title.substr(0, 4) != "COMM") {
    EXPECT_FALSE(back.run_items.SINGLE_PATTERN_LAYOUT);
    r.SINGLE_PATTERN_LAYOUT = false;
  }
  // The populations and codes of MAGDOM commands are written back in their own fields.
  for (std::size_t p = 0; p < read.phases.size(); ++p)
    for (std::size_t c = 0; c < read.phases[p].Commands.size(); ++c) {
      std::string& line = read.phases[p].Commands[c];
      const std::string& written = back.phases[p].Commands[c];
      if (line.rfind("MAGDOM", 0) != 0) continue;
      EXPECT_EQ(line.substr(0, line.find(':')), written.substr(0, written.find(':')));
      line = written;
    }
  bool matching = false;
  for (std::int32_t ph = 1; ph <= read.nphase; ++ph) {
    const Phase_Kind kind = read.phases[static_cast<std::size_t>(ph - 1)].Items.Jbt;
    for (std::int32_t k = 1; k <= read.npatterns; ++k)
      matching = matching || (kind == Phase_Kind::Profile_Matching_Fixed &&
                              run.Model.Phase_Pattern_Data(ph, k).Items.Irf == Reflection_List::File_Intensities && r.Aut);
  }
  if (matching) {
    EXPECT_FALSE(back.run_items.Aut);
    EXPECT_EQ(back.refined, 0);
    r.Aut = false;
    read.refined = 0;
  }
  for (std::size_t k = 0; k < read.patterns.size(); ++k) {
    float& w = read.patterns[k].Items.W_PAT;
    EXPECT_NEAR(w, back.patterns[k].Items.W_PAT, 5.0e-4f);
    w = back.patterns[k].Items.W_PAT;
  }
  // Texts are fixed fields: their trailing blanks are not written.
  for (std::size_t i = 0; i < read.atoms.size(); ++i) {
    read.atoms[i].Remark = orvl::Trim_Text(read.atoms[i].Remark);
    EXPECT_EQ(read.atoms[i].Remark, orvl::Trim_Text(back.atoms[i].Remark));
  }
  // Irf of a profile-matching phase becomes 2 in the multi-pattern layout.
  for (std::size_t i = 0; i < read.phase_patterns.size(); ++i) {
    auto& q = read.phase_patterns[i].Items;
    if (q.Irf != back.phase_patterns[i].Items.Irf) {
      EXPECT_EQ(Code_Number(back.phase_patterns[i].Items.Irf), 2);
      q.Irf = Reflection_List::File_Intensities;
    }
  }
}

/// Runs each test in a fresh folder; the control file is job.pcr there.
class Writer_Test : public ::testing::Test {
 protected:
  Run_Type& run = test::Test_Run();
  fs::path old_cwd, dir;
  /// The folder in which the test folders are made.
  virtual fs::path Base_Folder() const { return fs::temp_directory_path(); }
  void SetUp() override {
    old_cwd = fs::current_path();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir = Base_Folder() / ("ks_pcw_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    run.Messages.SEQ_MODE = 0;
    run.Model.SEQ_MULTI_PATTERN = false;
    run.Cycle.GLOBAL_CHI2 = 0.0f;
    Touch("pbso4.dat");  // the data file of the single-pattern fixtures
  }
  void TearDown() override {
    orvl::Close_All_Units();
    fs::current_path(old_cwd);
    fs::remove_all(dir);
  }
  void Touch(const std::string& name) { std::ofstream(name) << "data\n"; }
  /// Reads job.pcr into the store, as the run driver does (unit 1 closed afterwards).
  void Read_Job() {
    run.Model.JOB_CODE = "job";
    run.Read.CONSOLE_PROMPT = false;
    run.Model.Pattern_Data_Set(1).Data_File = "pbso4";
    run.Model.Pattern_Data_Set(1).Data_File_Ext = ".dat";
    ASSERT_EQ(orvl::Open_Unit(1, "job.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
    READ_CONTROL_FILE(run);
    orvl::Close_Unit(1);
  }
  void Read(const std::string& text) {
    std::ofstream("job.pcr", std::ios::binary) << text;
    Read_Job();
  }
  std::string Messages() {
    std::string s;
    for (const auto& l : run.Read.LINE_READ_MESSAGES.Line) s += l + "\n";
    return s;
  }
  /// Writes the store over job.pcr and returns what was written.
  std::string Write() {
    Clear_Read_State(run.Read);
    WRITE_PCR(run);
    EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    return File_Text("job.pcr");
  }
};

struct Fixture_Case {
  const char* file;
  bool reader_fixture;
  std::vector<const char*> data_files;  ///< touched
  std::vector<const char*> copies = {};  ///< copied from the writer's fixtures
  const char* folder = nullptr;          ///< the fixture's folder under the source tree, when neither
};

void PrintTo(const Fixture_Case& c, std::ostream* os) { *os << c.file; }

class Round_Trip : public Writer_Test, public ::testing::WithParamInterface<Fixture_Case> {};

/// Puts the data files of the fixture in the folder; the text of its control file.
std::string Prepare_Fixture(const Fixture_Case& c) {
  for (const char* f : c.data_files) std::ofstream(f) << "data\n";
  for (const char* f : c.copies) fs::copy_file(Writer_Data / f, f);
  if (c.folder) return File_Text(fs::path(ORVL_SOURCE_DIR) / c.folder / c.file);
  return File_Text((c.reader_fixture ? Reader_Data : Writer_Data) / c.file);
}

TEST_P(Round_Trip, ReadWriteReadKeepsTheModelAndWritesTheSameBytes) {
  const Fixture_Case& c = GetParam();
  Read(Prepare_Fixture(c));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // The final Chi2 of the run goes into the file: take the one that was read.
  run.Cycle.GLOBAL_CHI2 = run.Model.RUN_ITEMS.PREVIOUS_CHI2 < 1.0e8f ? run.Model.RUN_ITEMS.PREVIOUS_CHI2 : 0.0f;
  const auto as_read = Store_Copy::Take();
  const std::string first = Write();
  Read_Job();
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages() << first;
  const auto after_first = Store_Copy::Take();
  Expect_Written_Changes(*as_read, *after_first);
  EXPECT_EQ(First_Difference(*as_read, *after_first), "") << first;
  const std::string second = Write();
  EXPECT_EQ(first, second);
  Read_Job();
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages() << second;
  const auto after_second = Store_Copy::Take();
  EXPECT_EQ(First_Difference(*after_first, *after_second), "") << second;
}

/// The control files of the round trips: every layout and block the writer writes.
const std::vector<Fixture_Case>& Fixture_Cases() {
  static const std::vector<Fixture_Case> cases = {
      Fixture_Case{"single_pattern.pcr", true, {}},
      Fixture_Case{"multi_pattern.pcr", true, {"xray.dat", "neut.int"}},
      Fixture_Case{"tof_neutron.pcr", true, {}},
      Fixture_Case{"magnetic_soft.pcr", true, {}},
      Fixture_Case{"laue.pcr", true, {"set1.int", "set2.int"}},
      Fixture_Case{"comm_single.pcr", false, {}},
      Fixture_Case{"multi_mixed.pcr", false, {"ni_tof.dat", "ni_xray.dat", "ni_edx.dat"}},
      Fixture_Case{"tof_resolution.pcr", false, {}, {"tof.irf"}},
      Fixture_Case{"annealing.pcr", false, {}},
      Fixture_Case{"monte_carlo.pcr", false, {}},
      Fixture_Case{"single_crystal.pcr", false, {"set1.int"}},
      Fixture_Case{"laue_models.pcr", false, {"set1.int"}},
      Fixture_Case{"laue_histogram.pcr", false, {"set1.int", "flux.dat"}},
      Fixture_Case{"size_strain_shift.pcr", true, {}},
      Fixture_Case{"model_blocks.pcr", false, {}},
      Fixture_Case{"mag_matrices.pcr", true, {}},
      Fixture_Case{"mag_shubnikov_ops.pcr", true, {}},
      Fixture_Case{"mag_basis.pcr", true, {}},
      Fixture_Case{"mag_conical.pcr", true, {}},
      Fixture_Case{"mag_time_reversal.pcr", true, {}},
      Fixture_Case{"mag_shubnikov_group.pcr", true, {}},
      Fixture_Case{"mag_crystal_matrices.pcr", true, {}},
      Fixture_Case{"mag_conical_forms.pcr", true, {}},
      Fixture_Case{"mag_spherical_conical_forms.pcr", true, {}},
      Fixture_Case{"mag_group_symbols.pcr", true, {}},
      Fixture_Case{"mag_displacement_matrices.pcr", true, {}},
      Fixture_Case{"mag_displacement_texts.pcr", true, {}},
      Fixture_Case{"rbg_spherical.pcr", false, {}, {}, Rigid_Body_Data},
      Fixture_Case{"rbg_cartesian.pcr", false, {}, {}, Rigid_Body_Data},
      Fixture_Case{"rbg_cylindrical.pcr", false, {}, {}, Rigid_Body_Data},
      Fixture_Case{"rbg_zmatrix.pcr", false, {}, {}, Rigid_Body_Data},
      Fixture_Case{"modes_nuclear.pcr", true, {}},
      Fixture_Case{"modes_magnetic.pcr", true, {}},
      Fixture_Case{"mod_superspace.pcr", true, {}},
      Fixture_Case{"mod_spherical.pcr", false, {}},
      // Occupancies of 1/48 given with six decimals, which the layout's five would change.
      Fixture_Case{"mno.pcr", false, {}, {}, "examples/antiferromagnet_mno_neutron"}};
  return cases;
}

std::string Fixture_Name(const ::testing::TestParamInfo<Fixture_Case>& info) {
  std::string n = info.param.file;
  return n.substr(0, n.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Round_Trip, ::testing::ValuesIn(Fixture_Cases()), Fixture_Name);

}  // namespace
}  // namespace ks

namespace ks {
namespace {

/// The lines of a text.
std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> v;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

bool Has_Line(const std::string& text, const std::string& line) {
  for (const auto& l : Lines_Of(text))
    if (l == line) return true;
  return false;
}

bool Has_Text(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Output_Test : public Writer_Test {
 protected:
  std::string original;
  void Read_Single() {
    original = File_Text(Reader_Data / "single_pattern.pcr");
    Read(original);
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  }
};

TEST_F(Output_Test, PcrZeroWritesNoFile) {
  Read_Single();
  run.Model.RUN_ITEMS.Pcr = 0;
  Clear_Read_State(run.Read);
  WRITE_PCR(run);
  EXPECT_FALSE(run.Read.PCR_Error);
  EXPECT_EQ(File_Text("job.pcr"), original);
  EXPECT_FALSE(fs::exists("job.new"));
}

TEST_F(Output_Test, PcrTwoWritesTheNewFileAndLeavesTheControlFile) {
  Read_Single();
  run.Model.RUN_ITEMS.Pcr = 2;
  Clear_Read_State(run.Read);
  WRITE_PCR(run);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_EQ(File_Text("job.pcr"), original);
  const std::string written = File_Text("job.new");
  EXPECT_TRUE(Has_Line(written, "   0   2   0   0   0   0")) << written;  // Mat Pcr NLI Rpa Sym Sho
}

TEST_F(Output_Test, InPlaceRewriteKeepsTheFileModeAndLeavesNoTemporaryFile) {
  Read_Single();
  fs::permissions("job.pcr", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::string written = Write();
  EXPECT_NE(written, original);
  EXPECT_EQ(fs::status("job.pcr").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::int32_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(".")) ++files;
  EXPECT_EQ(files, 2);  // job.pcr and the data file
}

TEST_F(Output_Test, ControlFileOpenOnUnitOneIsReplacedWhileOpen) {
  fs::create_directories("runs");
  std::ofstream("runs/pbso4.dat") << "data\n";
  Read_Single();
  fs::rename("job.pcr", "runs/other.pcr");
  // The run driver keeps the control file open on unit 1 while the run goes on.
  ASSERT_EQ(orvl::Open_Unit(1, "runs/other.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Readwrite), orvl::Iostat_OK);
  Clear_Read_State(run.Read);
  WRITE_PCR(run);
  orvl::Close_Unit(1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_FALSE(fs::exists("job.pcr"));
  EXPECT_TRUE(Has_Text(File_Text("runs/other.pcr"), "NPATT      1       1"));
}

TEST_F(Output_Test, WritingTwiceGivesTheSameFile) {
  Touch("xray.dat");
  Touch("neut.int");
  Read(File_Text(Reader_Data / "multi_pattern.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  // The signs put back into the store are not put back a second time.
  EXPECT_EQ(Write(), Write());
  // The background keeps its count and its model: the sign is written from the model.
  EXPECT_EQ(run.Model.Pattern_Data_Set(2).Items.Nba, 5);
  EXPECT_EQ(Background_Code(run.Model.Pattern_Data_Set(2).Items), -5);
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(1).Items.Lambda_Weight[1], -0.5f);
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(1).Items.muR[0], -0.3f);
}

TEST_F(Output_Test, NewFileThatCannotBeOpenedIsReportedAndNothingIsWritten) {
  Read_Single();
  Touch("blocker");  // a file where the folder of the job should be: fails as root too
  run.Model.JOB_CODE = "blocker/job";
  run.Model.RUN_ITEMS.Pcr = 2;
  Clear_Read_State(run.Read);
  WRITE_PCR(run);
  EXPECT_TRUE(run.Read.PCR_Error);
  EXPECT_EQ(run.Read.PCR_Error_Text.rfind("Error opening file: blocker/job.new", 0), 0u) << run.Read.PCR_Error_Text;
  EXPECT_EQ(run.Model.RUN_ITEMS.Run_Error, 100);
  EXPECT_EQ(File_Text("blocker"), "data\n");
  EXPECT_EQ(File_Text("job.pcr"), original);
}

TEST_F(Output_Test, AControlFileOfTheLongestNameIsRewritten) {
  Read_Single();
  // 255 characters, the most a name may have: the temporary file beside it has a short
  // name of its own.
  const std::string stem(251, 'j');
  fs::rename("job.pcr", stem + ".pcr");
  run.Model.JOB_CODE = stem;
  Clear_Read_State(run.Read);
  WRITE_PCR(run);
  EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_NE(File_Text(stem + ".pcr"), original);
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_FALSE(output_fault_test::Is_Temporary_Name(e.path().filename().string())) << "no temporary file is left";
}

TEST_F(Output_Test, FailedInPlaceRewriteLeavesTheControlFileIntact) {
  Read_Single();
  // A folder in which nothing can be created: the write fails before the control file is
  // touched.
  output_fault_test::Unwritable_Folder unwritable(dir);
  if (!unwritable.Made()) GTEST_SKIP() << "no folder can be made unwritable here";
  Clear_Read_State(run.Read);
  WRITE_PCR(run);
  EXPECT_TRUE(run.Read.PCR_Error);
  EXPECT_EQ(run.Read.PCR_Error_Text.rfind("Error opening file: job.pcr", 0), 0u) << run.Read.PCR_Error_Text;
  EXPECT_EQ(File_Text("job.pcr"), original);
}

TEST_F(Output_Test, ModelWithABlockThatCannotBeWrittenIsRefusedAndTheFileKept) {
  struct Case {
    const char* what;
    void (*change)();
  };
  const Case cases[] = {
      {"size lines of Size-Model 25", [] { test::Test_Run().Model.Phase_Data_Set(1).Items.Size_Model = static_cast<ks::Size_Broadening>(25); }},
      {"more than ten selective shift conditions",
       [] {
         test::Test_Run().Model.Phase_Data_Set(1).Items.Sol = 1;
         test::Test_Run().Model.Phase_Data_Set(1).Items.ModS = static_cast<ks::Shift_Model>(-11);
       }},
      {"special reflections that the reflection table",
       [] { test::Test_Run().Model.Phase_Pattern_Data(1, 1).Items.Nsp_Ref = 1000000; }},
  };
  for (const Case& c : cases) {
    Read_Single();
    c.change();
    Clear_Read_State(run.Read);
    WRITE_PCR(run);
    EXPECT_TRUE(run.Read.PCR_Error) << c.what;
    EXPECT_TRUE(Has_Text(run.Read.PCR_Error_Text, c.what)) << run.Read.PCR_Error_Text;
    EXPECT_TRUE(Has_Text(run.Read.PCR_Error_Text, "is not available in this build")) << run.Read.PCR_Error_Text;
    EXPECT_EQ(File_Text("job.pcr"), original) << c.what;
  }
}

TEST_F(Output_Test, ValueWithoutReadableFormKeepsTheControlFileAndGoesToTheNewFile) {
  Read_Single();
  orvl::Open_Unit(34, "messages.txt", orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  const int unit = run.Messages.MESSAGE_UNIT;
  run.Messages.MESSAGE_UNIT = 34;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = std::numeric_limits<float>::quiet_NaN();
  Clear_Read_State(run.Read);
  WRITE_PCR(run);
  run.Messages.MESSAGE_UNIT = unit;
  orvl::Close_Unit(34);
  EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_EQ(File_Text("job.pcr"), original);
  const std::string written = File_Text("job.new");
  EXPECT_TRUE(Has_Text(written, "NaN")) << written;
  const std::string messages = File_Text("messages.txt");
  EXPECT_TRUE(Has_Text(messages, "A value of the model is not a number that the control file can hold: line")) << messages;
  EXPECT_TRUE(Has_Text(messages, "of job.new")) << messages;
  EXPECT_TRUE(Has_Text(messages, "Current parameters are saved in a file of extension NEW")) << messages;
  // The program's last line and exit status say that the model is not in the control file.
  EXPECT_EQ(run.Main.MODEL_NEW_FILE, "job.new");
  EXPECT_TRUE(Has_Text(run.Main.MODEL_NEW_REASON, "not a number that the control file can hold")) << run.Main.MODEL_NEW_REASON;
}

/// The control file as the run driver leaves it open on unit 1 while the run goes on, with the
/// digest of what was read.
void Open_As_The_Run_Does() {
  ASSERT_EQ(orvl::Open_Unit(1, "job.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Readwrite), orvl::Iostat_OK);
  ASSERT_TRUE(orvl::Keep_Unit_File_Digest(1));
}

/// Whether a temporary file of the replacement was left in the run's folder.
bool Temporary_Left() {
  for (const auto& e : fs::directory_iterator("."))
    if (e.path().filename().string().starts_with(".oranvel-")) return true;
  return false;
}

// An editor's save planted at the last moment before the new control file takes the control
// file's name, where a save by a rename was once lost between the last look and the rename:
// the edit is kept and the model goes to the .new file, for a save in place (also one of the
// same size in the same second, which leaves size and time as they were on a file system of
// whole seconds) or by a rename, as editors save; with the names exchanged in one step, and
// on the way of a file system that cannot exchange them.
TEST_F(Output_Test, AnEditSavedAtTheLastMomentIsKept) {
  struct Save_Case {
    const char* What;
    std::function<std::string()> Save;  // saves the edit, and gives the text saved
  };
  static const std::string Edit = "! a note the user added while the run went\n";
  const Save_Case cases[] = {
      {"saved in place",
       [] {
         std::ofstream("job.pcr", std::ios::app) << Edit;
         return File_Text("job.pcr");
       }},
      {"saved in place, the same size in the same second",
       [] {
         std::string text = File_Text("job.pcr");
         const auto then = fs::last_write_time("job.pcr");
         text.replace(0, 5, "PbSe4");
         std::ofstream("job.pcr", std::ios::binary) << text;
         fs::last_write_time("job.pcr", then);
         return text;
       }},
      {"saved by a rename, as editors save",
       [] {
         const std::string text = File_Text("job.pcr") + Edit;
         std::ofstream(".job.pcr.swp", std::ios::binary) << text;
         fs::rename(".job.pcr.swp", "job.pcr");
         return text;
       }},
  };
  for (const bool exchange : {true, false})
    for (const Save_Case& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (exchange ? "" : ", without an exchange of names"));
      fs::remove("job.new");
      Read_Single();
      run.Main.MODEL_NEW_FILE.clear();
      Open_As_The_Run_Does();
      std::string saved;
      orvl::Replacement_Seam_Type seam;
      seam.Before_Swap = [&] { saved = c.Save(); };
      seam.Without_Exchange = !exchange;
      Clear_Read_State(run.Read);
      WRITE_PCR(run, Pcr_Layout_Rule::Title_Comm, seam);
      orvl::Close_Unit(1);
      EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
      EXPECT_EQ(File_Text("job.pcr"), saved) << "the edit is kept";
      EXPECT_TRUE(Has_Text(File_Text("job.new"), "NPATT      1       1")) << "the model is in the .new file";
      EXPECT_EQ(run.Main.MODEL_NEW_FILE, "job.new");
      EXPECT_EQ(run.Main.MODEL_NEW_REASON, "the control file job.pcr was changed during the run and was not replaced");
      EXPECT_FALSE(Temporary_Left());
    }
}

// A control file that the run cannot replace, or may not, keeps what it holds and the model
// goes to the .new file in the run's folder, saying why: a file its owner made read-only, and
// a link (of the user) into a folder that may not be written.
TEST_F(Output_Test, AControlFileThatCannotBeReplacedSendsTheModelToTheNewFile) {
  struct Case_Type {
    const char* What;
    std::function<bool()> Make;  // false where the case cannot be made here
    const char* Reason;
    const char* Said;
  };
  std::unique_ptr<output_fault_test::Unwritable_Folder> unwritable;
  const Case_Type cases[] = {
      {"read-only",
       [] {
         fs::permissions("job.pcr", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return true;
       },
       "is read-only and was not replaced", "The control file job.pcr is read-only: it is not replaced"},
      {"a link into a folder that may not be written",
       [&] {
         fs::create_directories("kept");
         fs::rename("job.pcr", "kept/job.pcr");
         fs::create_symlink("kept/job.pcr", "job.pcr");
         unwritable = std::make_unique<output_fault_test::Unwritable_Folder>(dir / "kept");
         return unwritable->Made();
       },
       "could not be replaced", "Refused to write file: job.pcr (a link to kept/job.pcr, in the folder kept, which may not be written)"},
  };
  for (const Case_Type& c : cases) {
    SCOPED_TRACE(c.What);
    unwritable.reset();
    fs::remove_all("kept");
    fs::remove("job.pcr");
    fs::remove("job.new");
    Read_Single();
    run.Main.MODEL_NEW_FILE.clear();
    if (!c.Make()) {
      std::cout << "skipped (" << c.What << "): no folder can be made unwritable here\n";
      continue;
    }
    Open_As_The_Run_Does();
    orvl::Open_Unit(34, "messages.txt", orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    const int unit = run.Messages.MESSAGE_UNIT;
    run.Messages.MESSAGE_UNIT = 34;
    Clear_Read_State(run.Read);
    WRITE_PCR(run);
    run.Messages.MESSAGE_UNIT = unit;
    orvl::Close_Unit(34);
    orvl::Close_Unit(1);
    EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    EXPECT_EQ(File_Text("job.pcr"), original);
    EXPECT_TRUE(Has_Text(File_Text("job.new"), "NPATT      1       1")) << "the model is in the .new file";
    EXPECT_EQ(run.Main.MODEL_NEW_FILE, "job.new");
    EXPECT_EQ(run.Main.MODEL_NEW_REASON, std::string("the control file job.pcr ") + c.Reason);
    const std::string messages = File_Text("messages.txt");
    EXPECT_TRUE(Has_Text(messages, c.Said)) << messages;
    EXPECT_TRUE(Has_Text(messages, "Current parameters are saved in a file of extension NEW")) << messages;
    EXPECT_FALSE(Temporary_Left());
    fs::permissions("job.pcr", fs::perms::owner_write, fs::perm_options::add);
  }
  unwritable.reset();
}

TEST_F(Output_Test, ChiSquareRuleSendsTheModelToTheNewFile) {
  Read_Single();
  const float ref = run.Model.RUN_ITEMS.PREVIOUS_CHI2;  // 2.345 from the file
  const float limit = 1.2f * ref;
  struct Case {
    const char* what;
    void (*change)();
    float chi2;
    bool to_new;
  };
  const Case cases[] = {
      {"equal to 1.2 times the reference", [] {}, limit, true},
      {"just below", [] {}, std::nextafter(limit, 0.0f), false},
      {"not a number", [] {}, std::numeric_limits<float>::quiet_NaN(), true},
      {"Monte-Carlo job", [] { test::Test_Run().Model.RUN_ITEMS.Cry = Run_Job::Montecarlo; }, 10 * limit, false},
      {"Pcr already 2", [] { test::Test_Run().Model.RUN_ITEMS.Pcr = 2; }, 10 * limit, false},
      {"a pattern in use with Job 2", [] { test::Test_Run().Model.Pattern_Data_Set(1).Items.Job = Data_Job::X_Ray_Calculation; }, 10 * limit,
       false},
      {"an excluded pattern with Job 2",
       [] {
         test::Test_Run().Model.Pattern_Data_Set(1).Items.Job = Data_Job::X_Ray_Calculation;
         test::Test_Run().Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 0;
       },
       10 * limit, true},
      {"sequential mode", [] { test::Test_Run().Messages.SEQ_MODE = 1; }, 10 * limit, false},
      {"a reference of 1.0e8, below 1.2e8", [] { test::Test_Run().Model.RUN_ITEMS.PREVIOUS_CHI2 = 1.0e8f; }, 1.1e8f,
       false},
      {"a reference of 1.0e8, at 1.2e8", [] { test::Test_Run().Model.RUN_ITEMS.PREVIOUS_CHI2 = 1.0e8f; }, 1.2f * 1.0e8f,
       true},
  };
  const Run_Items_Type items = run.Model.RUN_ITEMS;
  const Pattern_Items_Type pattern = run.Model.Pattern_Data_Set(1).Items;
  for (const Case& c : cases) {
    run.Model.RUN_ITEMS = items;
    run.Model.Pattern_Data_Set(1).Items = pattern;
    run.Messages.SEQ_MODE = 0;
    c.change();
    EXPECT_EQ(Pcr_Goes_To_New_File(run.Model, run.Messages, c.chi2), c.to_new) << c.what;
  }
  run.Messages.SEQ_MODE = 0;
  EXPECT_EQ(New_File_Warning_Lines().size(), 3u);
}

TEST_F(Output_Test, GlobalLinesCarryTheRestoredSignsAndTheLayout) {
  Touch("xray.dat");
  Touch("neut.int");
  Read(File_Text(Reader_Data / "multi_pattern.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(-3);
  const std::string w = Write();
  EXPECT_TRUE(Has_Line(w, "   0   1   1  -2   0   0")) << w;  // Rpa -3 is written -2
  EXPECT_TRUE(Has_Line(w, "NPATT      2       1 1 <- Flags for patterns (1:refined, 0: excluded)")) << w;
  EXPECT_TRUE(Has_Line(w, "W_PAT   0.667 0.333")) << w;
  // Nba read as -5 is written -5; the ratio and muR read negative come back negative.
  EXPECT_TRUE(Has_Line(w, "   1   5  -5   0   1   1   0   0   0   0   0   0   0   0  !-> Patt#: 2")) << w;
  EXPECT_TRUE(Has_Text(w, " 1.540560 1.544390 -0.50000")) << w;
  EXPECT_TRUE(Has_Text(w, " -0.3000")) << w;
  // Automatic numbering with a profile-matching phase of Irf 0: Aut 0, no refined count.
  EXPECT_TRUE(Has_Line(w, "   2   1   1   1   0   0   0")) << w;
  EXPECT_TRUE(Has_Line(w, "       0    !Number of refined parameters")) << w;
  EXPECT_EQ(Code_Number(run.Model.Phase_Pattern_Data(2, 2).Items.Irf), 2);
  EXPECT_FALSE(Has_Text(w, "! Current global Chi2"));
  EXPECT_FALSE(Has_Text(w, "! Files => DAT-file:"));
}

// A code the program has no name for is kept as the number read and written back as it.
TEST_F(Output_Test, CodesWithoutANameAreWrittenAndReadAsTheirNumbers) {
  Touch("xray.dat");
  Touch("neut.int");
  Read(File_Text(Reader_Data / "multi_pattern.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  run.Model.Pattern_Data_Set(2).Items.Iwg = static_cast<Weight_Scheme>(9);
  run.Model.Pattern_Data_Set(2).Items.Cor = static_cast<Correction_File>(7);
  const std::string w = Write();
  EXPECT_TRUE(Has_Line(w, "   1   5  -5   0   1   1   9   0   0   0   0   7   0   0  !-> Patt#: 2")) << w;
  Read_Job();
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages() << w;
  EXPECT_EQ(Code_Number(run.Model.Pattern_Data_Set(2).Items.Iwg), 9);
  EXPECT_EQ(Code_Number(run.Model.Pattern_Data_Set(2).Items.Cor), 7);
  EXPECT_EQ(run.Model.Pattern_Data_Set(2).Items.Job, Data_Job::Neutrons);
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Items.Job, Data_Job::X_Rays);
}

TEST_F(Output_Test, SinglePatternLayoutNeedsATitleBeginningComm) {
  Read_Single();
  run.Cycle.GLOBAL_CHI2 = 2.345f;
  std::string w = Write();
  EXPECT_TRUE(Has_Line(w, "NPATT      1       1 <- Flags for patterns (1:refined, 0: excluded)")) << w;
  EXPECT_TRUE(Has_Line(w, "! Current global Chi2 (Bragg contrib.) =      2.345    ")) << w;
  EXPECT_FALSE(run.Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT);
  Read(File_Text(Writer_Data / "comm_single.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  w = Write();
  EXPECT_TRUE(Has_Line(w, "! Files => DAT-file: pbso4.dat,  PCR-file: job")) << w;
  EXPECT_TRUE(Has_Line(w, "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut")) << w;
  EXPECT_TRUE(Has_Line(w, "   0   7   2  -5   0   0   1   0   3   0   0   0   0   0   0   0   0   1   0")) << w;
  EXPECT_TRUE(Has_Line(w, "WGHT    0.1000   0.0000   0.0000   0.0000   0.0000   0.3333  fixed")) << w;
  // The .spr name is written as its whole field of 512 characters.
  EXPECT_TRUE(Has_Line(w, orvl::Pad_Text("pbso4_points", 512))) << w;
  // An atom without a comment ends with its Spc field.
  EXPECT_TRUE(Has_Line(w, "O1     O       0.09500  0.25000  0.59500  2.00000   0.50000   0   0   2    0")) << w;
  // A Hall symbol is written once after its keyword.
  EXPECT_TRUE(Has_Line(w, "HALL -I 4 2 3            ")) << w;
  // An empty cell remark leaves three blanks.
  EXPECT_TRUE(Has_Line(w, "   8.480000   5.398000   6.958000  90.000000  90.000000  90.000000   ")) << w;
}

TEST_F(Output_Test, BackgroundPointsOfANegativeCountKeepOnlyTheirRefinedCodes) {
  const std::string text = File_Text(Reader_Data / "single_pattern.pcr");
  const std::string job = "   0   5   1   6   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1";
  const std::string negative = "   0   5   1  -6   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1";
  std::string edited = text;
  edited.replace(edited.find(job), job.size(), negative);
  Read(edited);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  std::string w = Write();
  EXPECT_TRUE(Has_Line(w, "        30.0000       210.0000         11.00")) << w;  // a refined point keeps its code
  for (std::int32_t j = 1; j <= 6; ++j) run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + j, 1).Code = 0.0f;
  w = Write();
  EXPECT_TRUE(Has_Line(w, "        30.0000       210.0000")) << w;
  EXPECT_TRUE(Has_Text(w, "   0   5  -6   1")) << w;
}

TEST_F(Writer_Test, NextNameOfANumberedSeries) {
  for (const char* f : {"run_009.dat", "run_011.dat", "long_0000000005.xy", "other_008.xy"}) Touch(f);
  fs::create_directories("sub");
  Touch("sub/scan_12.dat");
  struct Case {
    const char* name;
    const char* ext;
    const char* next;
  };
  const Case cases[] = {
      {"run_007", ".dat", "run_009"},              // 008 missing, 009 there
      {"run_009", ".dat", "run_011"},
      {"run_011", ".dat", "run_011"},              // nothing after: unchanged
      {"run_007", ".xy", "run_007"},               // another extension
      {"long_0000000001", ".xy", "long_0000000005"},  // more digits than one figure counts
      {"sub/scan_03", ".dat", "sub/scan_12"},
      {"nonumber", ".dat", "nonumber"},
      {"run_x7", ".dat", "run_x7"},
      {"run_", ".dat", "run_"},
  };
  for (const Case& c : cases) EXPECT_EQ(Next_Sequence_Name(c.name, c.ext), c.next) << c.name;
}

TEST_F(Writer_Test, SequentialSeriesAdvancesTheWrittenAndStoredNames) {
  Touch("xray.dat");
  Touch("neut.int");
  Touch("xray_02.dat");
  std::string text = File_Text(Reader_Data / "multi_pattern.pcr");
  text.replace(text.find("xray.dat"), 8, "xray_01.dat");
  Touch("xray_01.dat");
  Read(text);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  run.Messages.SEQ_MODE = 1;
  run.Model.SEQ_MULTI_PATTERN = true;
  const std::string w = Write();
  run.Messages.SEQ_MODE = 0;
  run.Model.SEQ_MULTI_PATTERN = false;
  EXPECT_TRUE(Has_Line(w, "xray_02.dat")) << w;
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Data_File, "xray_02");
}

TEST_F(Writer_Test, SplitCodesAreComposedBeforeWriting) {
  Read(File_Text(Reader_Data / "single_pattern.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  ASSERT_TRUE(run.Model.CODES_SPLIT);
  const Param_Slot_Type zero = run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1);
  const Param_Slot_Type scale = run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1);
  ASSERT_GT(zero.Number, 0);
  const std::string w = Write();
  EXPECT_FALSE(run.Model.CODES_SPLIT);
  Read_Job();
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages() << w;
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Code, Compose_Code(zero.Number, zero.Code));
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Code, Compose_Code(scale.Number, scale.Code));
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

class Block_Test : public Writer_Test {
 protected:
  void Read_Fixture(const fs::path& file) {
    Read(File_Text(file));
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  }
  void Read_Laue() {
    Touch("set1.int");
    Touch("set2.int");
    Read_Fixture(Reader_Data / "laue.pcr");
  }
};

TEST_F(Block_Test, DomainFractionsOfIntegratedIntensities) {
  Read_Laue();
  Phase_Items_Type& it = run.Model.Phase_Data_Set(1).Items;
  const auto slot = [&](std::int32_t i) -> Param_Slot_Type& {
    return run.Model.PHASE_PARAMS(1, Phase_Slot::Scale_Factors[static_cast<std::size_t>(i - 1)], 1);
  };
  slot(1) = {2.0f, 11.0f, 0};
  // One domain: its fraction is 1 and only the scale has a code.
  it.N_Domains = 1;
  Pcr_Lines_Type one;
  Write_Integrated_Scale_Block(run.Model, one, 1, 1);
  ASSERT_GE(one.Lines.size(), 5u);
  EXPECT_EQ(one.Lines[1], "!  Scale Factor + Domain Fractions ");
  EXPECT_EQ(one.Lines[2], "!    Scale           Dom1");
  EXPECT_EQ(one.Lines[3], "    2.000        1.000000");
  EXPECT_EQ(one.Lines[4], "        11.00");
  // Nineteen domains: four groups; the last holds DF(18), DF(19) and the six last codes.
  it.N_Domains = 19;
  float sum = 0.0f;
  for (std::int32_t i = 1; i <= 18; ++i) {
    slot(i + 1) = {0.01f * static_cast<float>(i), 0.0f, 0};
    sum += 0.01f * static_cast<float>(i);
  }
  for (std::int32_t i = 19; i <= 24; ++i) slot(i).Code = static_cast<float>(10 * i + 1);
  Pcr_Lines_Type many;
  Write_Integrated_Scale_Block(run.Model, many, 1, 1);
  std::vector<std::string> headers;
  for (const auto& l : many.Lines)
    if (l.rfind("!    Scale", 0) == 0 || l.rfind("!       Dom", 0) == 0) headers.push_back(l);
  ASSERT_EQ(headers.size(), 4u);
  EXPECT_EQ(headers[0], "!    Scale           Dom1        Dom2        Dom3        Dom4        Dom5");
  EXPECT_EQ(headers[3], "!       Dom18       Dom19");
  const auto at = std::find(many.Lines.begin(), many.Lines.end(), headers[3]) - many.Lines.begin();
  EXPECT_EQ(many.Lines[static_cast<std::size_t>(at + 1)], orvl::Fortran_Write("(1X,7F12.6)", 0.18f, 1.0f - sum));
  EXPECT_EQ(many.Lines[static_cast<std::size_t>(at + 2)], "       191.00      201.00      211.00      221.00      231.00      241.00");
  // Beyond 24 domains only the heading is written, then the extinction lines.
  it.N_Domains = 25;
  Pcr_Lines_Type none;
  Write_Integrated_Scale_Block(run.Model, none, 1, 1);
  ASSERT_EQ(none.Lines.size(), 6u);
  EXPECT_EQ(none.Lines[1], "!  Scale Factor + Domain Fractions ");
  EXPECT_EQ(none.Lines[2], "!  Extinction Parameters ");
}

TEST_F(Block_Test, DomainFractionsReadBack) {
  Read_Laue();
  Phase_Items_Type& it = run.Model.Phase_Data_Set(1).Items;
  it.More = 1;
  it.N_Domains = 8;
  for (std::int32_t i = 2; i <= 8; ++i)
    run.Model.PHASE_PARAMS(1, Phase_Slot::Scale_Factors[static_cast<std::size_t>(i - 1)], 1).Value = 0.1f;
  const std::string first = Write();
  Read_Job();
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages() << first;
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.N_Domains, 8);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Scale_Factors[6], 1).Value, 0.1f);  // DF(6), slot 20
  EXPECT_EQ(Write(), first);
}

TEST_F(Block_Test, MagneticDomainPopulationsGoBackIntoTheirCommands) {
  std::string text = File_Text(Reader_Data / "single_pattern.pcr");
  text.replace(text.find("PbSO4\n"), 6,
               "PbSO4\nCOMMANDS\nMAGDOM u,v,w,0 : 0.6 0.0 TWIN\nMAGDOM -u,-v,w,0 : 0.4 0.0\nEND COMMANDS\n");
  Read(text);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  ASSERT_EQ(d.Items.N_Commands, 2);
  Magdom_Record_Type& m = run.Model.MAGDOM_PARAMS(d.Items.Magdom_Set);
  ASSERT_EQ(m.N_Domains, 2);
  m.Population[0][0] = 0.7f;
  m.Code[0][0] = 21.0f;
  m.Code[0][1] = 31.0f;
  // A line that names MAGDOM in other letters without a colon stays as it is.
  d.Commands[2] = "magdom populations refined";
  d.Items.N_Commands = 3;
  const std::string w = Write();
  EXPECT_TRUE(Has_Line(w, "MAGDOM u,v,w,0 :   0.70000   21.00    TWIN")) << w;
  EXPECT_TRUE(Has_Line(w, "MAGDOM -u,-v,w,0 :   0.40000    0.00    TWIN")) << w;
  EXPECT_TRUE(Has_Line(w, "magdom populations refined")) << w;
  EXPECT_FLOAT_EQ(m.Code[0][1], 0.0f);  // the last domain takes what the others leave
}

TEST_F(Block_Test, StackingAxisOfALayeredPhaseIsWrittenInLengths) {
  Read_Fixture(Reader_Data / "single_pattern.pcr");
  run.Model.Phase_Data_Set(1).Items.Layer_Type = 3;
  run.Model.Phase_Data_Set(1).Cell.Cell_Len[2] = 10.0;
  const std::string w = Write();
  EXPECT_TRUE(Has_Line(w, "Pb     PB      0.18750  0.25000  1.67100  1.30000   0.50000   0   0   0    0  # CONN Pb   O")) << w;
  EXPECT_TRUE(Has_Line(w, "                 41.00     0.00    51.00    61.00      0.00")) << w;
}

TEST_F(Block_Test, MagneticAtomHeadersFollowTheKindOfMoment) {
  Read_Fixture(Reader_Data / "magnetic_soft.pcr");
  struct Case {
    std::int32_t jbt, isy, hel;
    const char* first_tail;
    const char* second;
  };
  const Case cases[] = {
      {1, -2, 0, "   Biso    Occ      C1      C2      C3", "!     C4     C5     C6      C7      C8      C9      MagPh"},
      {1, 0, 0, "   Biso    Occ      Rx      Ry      Rz", "!     Ix     Iy     Iz    beta11  beta22  beta33    MagPh"},
      {-1, 0, 2, "   Biso    Occ      Mr       Mi     Chi", "!   Phi    Theta  unused  beta11  beta22  beta33    MagPh"},
      {-1, 0, 0, "   Biso    Occ      Rm      Rphi  Rtheta", "!     Im   Iphi   Itheta  beta11  beta22  beta33    MagPh"},
      {5, 0, 0, "   Biso    Occ      Mom     Phic   Phase", "!   Phi & Theta  of Cone-axis + unused params"},
  };
  for (const Case& c : cases) {
    Phase_Items_Type& it = run.Model.Phase_Data_Set(1).Items;
    it.Jbt = Kind_Of(c.jbt);
    it.Isy = static_cast<Symmetry_Input>(c.isy);
    it.Hel = static_cast<Helix_Model>(c.hel);
    Pcr_Lines_Type out;
    Phase_Writing_Context_Type ctx;
    ctx.Unit = &out;
    ctx.Phase = 1;
    ctx.Nat = 1;
    WRITE_ATOMS_MAG(run.Model, ctx);
    ASSERT_EQ(out.Lines.size(), 6u);
    EXPECT_EQ(out.Lines[0], std::string("!Atom   Typ  Mag Vek    X      Y      Z    ") + c.first_tail);
    EXPECT_EQ(out.Lines[1], c.second);
    EXPECT_EQ(out.Lines[2].substr(0, 17), "Fe     MFE3  1  0");
  }
}

TEST_F(Block_Test, SymmetryOperatorsOfAPhaseGivenAsMatrices) {
  Read_Fixture(Reader_Data / "single_pattern.pcr");
  Phase_Items_Type& it = run.Model.Phase_Data_Set(1).Items;
  it.Isy = Symmetry_Input::Operators;
  const std::string w = Write();
  const auto lines = Lines_Of(w);
  const auto head = std::find(lines.begin(), lines.end(), "!Nsym Cen Laue MagMat");
  ASSERT_NE(head, lines.end()) << w;
  EXPECT_EQ(*(head + 1), "   4   2   3   0");
  EXPECT_EQ(*(head + 2), "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3");
  EXPECT_EQ(*(head + 3), "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000");
  EXPECT_EQ((head + 7)->substr(0, 7), "!Atom  ");  // four operators, then the atoms
  // A magnetic phase writes each operator of its table followed by its magnetic matrices,
  // each the signed reference rotation of its index with its phase.
  Read_Fixture(Reader_Data / "magnetic_soft.pcr");
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  d.Items.Isy = Symmetry_Input::Operators;
  d.Items.Ireps = 1;
  for (auto& matrices : d.Operator_Matrices[0]) matrices[0].I = 1;  // the identity, but
  d.Operator_Matrices[0][0][0].I = -3;  // -(-x,y,-z)
  d.Operator_Matrices[1][0][0].R = 0.5f;
  const auto m = Lines_Of(Write());
  const auto mhead = std::find(m.begin(), m.end(), "!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
  ASSERT_NE(mhead, m.end());
  EXPECT_EQ(*(mhead + 1), "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000");
  EXPECT_EQ(*(mhead + 2), "   1   0   0   0  -1   0   0   0   1    0.500000");
  EXPECT_EQ((mhead + 2 * d.Items.Nsym + 1)->substr(0, 7), "!Atom  ");
}

// A phase with displacement matrices writes the five counts, the S header and the magnetic
// header before the displacement one, then per operator its S line, its displacement
// matrices and its magnetic matrices. The lines are those that gfortran prints with the
// edit descriptors of the block (tools/displacement_matrices/block_lines.f90).
TEST_F(Block_Test, SymmetryBlockOfAPhaseWithDisplacementMatrices) {
  Read_Fixture(Reader_Data / "mag_displacement_matrices.pcr");
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  d.Operator_Matrices[2][1][0].I = 26;  // -y,x-y,z
  d.Operator_Matrices[3][1][0].R = 0.25f;
  d.Operator_Matrices[0][1][0].I = 3;  // -x,y,-z
  d.Operator_Matrices[1][1][0].R = -0.333333f;
  const std::string w = Write();
  const auto lines = Lines_Of(w);
  const auto head = std::find(lines.begin(), lines.end(), "!Nsym Cen Laue DepMat MagMat");
  ASSERT_NE(head, lines.end()) << w;
  ASSERT_LT(head + 15, lines.end());
  const std::vector<std::string> expected = {
      "!Nsym Cen Laue DepMat MagMat",
      "   4   1   2   1   1",
      "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3",
      "!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph",
      "!D11 D12 D13  D21 D22 D23  D31 D32 D33     Ph",
      "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000",
      "   1   0   0   0   1   0   0   0   1    0.000000",
      "   1   0   0   0   1   0   0   0   1    0.000000",
      "  -1   0   0    0.000000   0   1   0    0.500000   0   0  -1    0.500000",
      "   0  -1   0   1  -1   0   0   0   1    0.250000",
      "  -1   0   0   0   1   0   0   0  -1   -0.333333",
  };
  EXPECT_EQ(std::vector<std::string>(head, head + static_cast<std::ptrdiff_t>(expected.size())), expected);
  EXPECT_EQ((head + 17)->substr(0, 7), "!Atom  ");  // four operators of three lines each
  // The texts of a block given as SYMM, MSYM and DSYM lines go back as they were read.
  Read_Fixture(Reader_Data / "mag_displacement_texts.pcr");
  const auto t = Lines_Of(Write());
  const auto thead = std::find(t.begin(), t.end(), "!Nsym Cen Laue DepMat MagMat");
  ASSERT_NE(thead, t.end());
  ASSERT_LT(thead + 9, t.end());
  EXPECT_EQ(*(thead + 1), "   2   2   2   1   1");
  EXPECT_EQ(*(thead + 4), "MSYM  u,v,w,0.0");
  EXPECT_EQ(*(thead + 7), "DSYM  -u,v,-w,0.25");
}

// The single-crystal fixture (hexagonal operators, integrated intensities): read, written and
// read again, its phase and its atom are those that were read, and a second writing gives the
// same bytes.
TEST_F(Block_Test, SingleCrystalPhaseWithDisplacementMatricesReadsBackWhole) {
  Touch("job.int");
  Read_Fixture(Reader_Data / "mag_displacement_single_crystal.pcr");
  const auto phase = std::make_unique<Phase_Data_Type>(run.Model.Phase_Data_Set(1));
  const Atom_Data_Type atom = run.Model.Atom_Data_Set(1);
  std::vector<float> values;
  for (std::int32_t s = Atom_Slot::X; s <= Atom_Slot::Moment_1 + 2; ++s) values.push_back(run.Model.ATOM_PARAMS(1, s).Value);
  ASSERT_EQ(phase->DepMat, 1);
  ASSERT_EQ(phase->Items.Nsym, 6);
  const std::string first = Write();
  Read_Job();
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages() << first;
  EXPECT_TRUE(run.Model.Phase_Data_Set(1) == *phase) << first;
  EXPECT_TRUE(run.Model.Atom_Data_Set(1) == atom);
  for (std::int32_t s = Atom_Slot::X; s <= Atom_Slot::Moment_1 + 2; ++s)
    EXPECT_EQ(run.Model.ATOM_PARAMS(1, s).Value, values[static_cast<std::size_t>(s - Atom_Slot::X)]) << s;
  EXPECT_EQ(Write(), first);
}

/// The matrices of the codes of the reference rotation table, from cctbx
/// (tools/displacement_matrices/make_reference_rotations.py): code and nine integers.
std::vector<std::pair<std::int32_t, std::array<int, 9>>> Reference_Rotations() {
  std::vector<std::pair<std::int32_t, std::array<int, 9>>> table;
  std::stringstream in(File_Text(Writer_Data / "reference_rotations.txt"));
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::stringstream f(l);
    std::int32_t code = 0;
    std::string symbol;
    std::array<int, 9> m{};
    f >> code >> symbol;
    for (int& v : m) f >> v;
    EXPECT_FALSE(f.fail()) << l;
    table.push_back({code, m});
  }
  return table;
}

// Every signed code of the table, cubic and hexagonal, written as a displacement or as a
// magnetic matrix, is the rotation that cctbx gives for the operator of that code, sign
// included.
TEST_F(Block_Test, MatrixLinesAreTheRotationsOfTheirCodes) {
  const auto table = Reference_Rotations();
  ASSERT_EQ(table.size(), 72u);
  Read_Fixture(Reader_Data / "mag_displacement_matrices.pcr");
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  d.DepMat = 8;
  d.Items.Ireps = 8;
  // Four operators of 8 + 8 matrices: the codes in that order, two files for the table.
  for (std::size_t first = 0; first < table.size(); first += 64) {
    for (std::size_t n = 0; n < 64; ++n) {
      const auto& [code, m] = table[(first + n) % table.size()];
      d.Operator_Matrices[n % 16 < 8 ? 2 : 0][n / 16][n % 8].I = code;
    }
    const std::string w = Write();
    const auto lines = Lines_Of(w);
    auto at = std::find(lines.begin(), lines.end(), "!D11 D12 D13  D21 D22 D23  D31 D32 D33     Ph");
    ASSERT_NE(at, lines.end()) << w;
    ASSERT_LT(at + 4 * 17, lines.end());
    for (std::size_t n = 0; n < 64; ++n) {
      const auto& [code, m] = table[(first + n) % table.size()];
      const std::string& line = *(at + 2 + static_cast<std::ptrdiff_t>((n / 16) * 17 + n % 16));
      std::stringstream f(line);
      std::array<int, 9> written{};
      for (int& v : written) f >> v;
      EXPECT_EQ(written, m) << "code " << code << ": " << line;
    }
  }
}

// A code outside the table has no matrix: the file is not written, and the message names the
// matrix, the operator and the phase.
TEST_F(Block_Test, MatrixCodeOutsideTheTableIsRefusedNamingItsOperator) {
  struct Case {
    std::size_t table;
    std::int32_t code;
    const char* message;
  };
  for (const Case& c : {Case{2, 37, "The displacement matrix 1 of operator  2 of phase  1 has the code 37"},
                        Case{2, -37, "The displacement matrix 1 of operator  2 of phase  1 has the code -37"},
                        Case{0, 0, "The magnetic matrix 1 of operator  2 of phase  1 has the code 0"}}) {
    SCOPED_TRACE(c.message);
    const std::string original = File_Text(Reader_Data / "mag_displacement_matrices.pcr");
    Read_Fixture(Reader_Data / "mag_displacement_matrices.pcr");
    run.Model.Phase_Data_Set(1).Operator_Matrices[c.table][1][0].I = c.code;
    Clear_Read_State(run.Read);
    WRITE_PCR(run);
    EXPECT_TRUE(run.Read.PCR_Error);
    EXPECT_TRUE(Has_Text(run.Read.PCR_Error_Text, c.message)) << run.Read.PCR_Error_Text;
    EXPECT_TRUE(Has_Text(run.Read.PCR_Error_Text, "job.pcr is not written")) << run.Read.PCR_Error_Text;
    EXPECT_EQ(File_Text("job.pcr"), original);
  }
}

TEST_F(Block_Test, PropagationVectorsOfASuperspacePhaseCarryTheirHarmonics) {
  Read_Fixture(Reader_Data / "magnetic_soft.pcr");
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  d.Items.Nvk = 1;
  d.Items.Superspace = 1;
  d.Kvect_Info.Nk = 1;
  d.Kvect_Info.Nharm = {2};
  d.Kvect_Info.Sintl_Lim = {0.55f};
  run.Model.KVEC_PARAMS(1, 1, 1).Value = 0.25f;
  run.Model.KVEC_PARAMS(1, 1, 3).Code = 41.0f;
  Pcr_Lines_Type out;
  WRITE_PHASE_TRAILING_LINES(run.Model, out, 1);
  ASSERT_GE(out.Lines.size(), 3u);
  EXPECT_EQ(out.Lines[0], "! Propagation vectors: ");
  EXPECT_EQ(out.Lines[1], "   0.2500000   0.0000000   0.0000000      2    0.5500  <-- Propagation Vector, nharm, sintl_lim  1");
  EXPECT_EQ(out.Lines[2], "    0.000000    0.000000   41.000000");
  EXPECT_TRUE(out.Refusal.empty());
}

TEST_F(Block_Test, SwitchesOfMoreThanAHundredAmplitudesAreAllWritten) {
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  d.Items.Jbt = Kind_Of(6);
  d.V_MODES = {{1, "O1", "GM1+", 0.5f, 1.0f, 0.0f, 0.0f}};
  d.Items.N_Modes = 120;
  d.Amplitude_Flags.assign(830, 0);
  for (std::int32_t k = 1; k <= 120; ++k) d.Amplitude_Flags[static_cast<std::size_t>(k - 1)] = k % 2;
  Pcr_Lines_Type out;
  Phase_Writing_Context_Type w;
  w.Unit = &out;
  w.Phase = 1;
  WRITE_MODES(run.Model, w);
  ASSERT_GE(out.Lines.size(), 6u);
  std::string expected = "A_MODES  120    ";
  for (std::int32_t k = 1; k <= 120; ++k) expected += k % 2 == 1 ? " 1" : " 0";
  EXPECT_EQ(out.Lines[5], expected);
  d = Phase_Data_Type{};
}

TEST_F(Block_Test, AmplitudeSwitchesTakeTheShortestFormThatReadsBack) {
  struct Case {
    std::vector<std::int32_t> switches;
    const char* line;
  } cases[] = {
      {{1, 0, 1}, "A_MODES    3     1 0 1"},
      {{1, 2, 0}, "A_MODES    3        1    1    0   -3"},
      {{-1, 1}, "A_MODES    2    -1 1"},
      {{1, 1, 1}, "A_MODES    3        3"},
      {{1, 1}, "A_MODES    2     1 1"},
      {{0, 0, 0}, "A_MODES    3       -3"},
      {{-1, -1, 5}, "A_MODES    3    -3"},
      {{2, 0, 0}, "A_MODES    3     2"},
      {{}, "A_MODES    0        0"},
      // more than a hundred switches: one field per amplitude, as the reader takes them
      {std::vector<std::int32_t>(120, 1), "A_MODES  120      120"},
  };
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  d.Items.Jbt = Kind_Of(6);
  d.V_MODES = {{1, "O1", "GM1+", 0.5f, 1.0f, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    d.Items.N_Modes = static_cast<std::int32_t>(c.switches.size());
    d.Amplitude_Flags = c.switches;
    d.Amplitude_Flags.resize(830, 0);
    Pcr_Lines_Type out;
    Phase_Writing_Context_Type w;
    w.Unit = &out;
    w.Phase = 1;
    WRITE_MODES(run.Model, w);
    ASSERT_GE(out.Lines.size(), 6u);
    EXPECT_EQ(out.Lines[1], "V_MODES    1");
    EXPECT_EQ(out.Lines[3], "   1  O1      GM1+            1.000000  0.000000  0.000000    0.500000");
    EXPECT_EQ(out.Lines[5], c.line);
    EXPECT_TRUE(out.Refusal.empty());
  }
}

TEST_F(Block_Test, ShapeRecordsKeepTheirIndicesOnOneLine) {
  run.Model.RUN_ITEMS.N_Shapes = 2;
  Shape_Record_Type& a = run.Model.RUN_ITEMS.Shapes[0];
  a = {};
  a.Kind = "klj";
  a.N_Terms = 12;
  for (std::size_t t = 0; t < 12; ++t) a.Index[t] = {static_cast<std::int32_t>(t), 1, 0};
  Shape_Record_Type& b = run.Model.RUN_ITEMS.Shapes[1];
  b = {};
  b.Kind = "ylmp";
  run.Writer.SHAPE_RECORD_COUNTER = 0;
  Pcr_Lines_Type out;
  Write_Shape_Record(run.Model, run.Writer, out);
  Write_Shape_Record(run.Model, run.Writer, out);
  Write_Shape_Record(run.Model, run.Writer, out);  // a third SASH atom has no record
  ASSERT_EQ(out.Lines.size(), 4u);
  EXPECT_EQ(out.Lines[0].substr(0, 7), "klj  12");
  EXPECT_EQ(out.Lines[1], "    0  1    1  1    2  1    3  1    4  1    5  1    6  1    7  1    8  1    9  1   10  1   11  1");
  EXPECT_EQ(out.Lines[3], "   0  0  0");
  EXPECT_FALSE(out.Refusal.empty());
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

class Model_Block_Test : public Writer_Test {
 protected:
  void SetUp() override {
    Writer_Test::SetUp();
    Read(File_Text(Writer_Data / "model_blocks.pcr"));
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
  }
  Phase_Items_Type& Items(std::int32_t phase) { return run.Model.Phase_Data_Set(phase).Items; }
};

TEST_F(Model_Block_Test, ShiftLinesFollowTheShiftModel) {
  struct Case {
    std::int32_t sol, mods;
    std::vector<std::string> after_codes;  ///< the lines after the codes of Shift1 to Shift3
    std::size_t lines;
  };
  const Case cases[] = {
      {0, 101, {}, 0},
      {2, 101, {}, 0},  // the reader takes shift lines with Sol 1 only
      {1, 0, {}, 3},
      {1, -1, {"  0.0000  0.0000  1.0000             Shift-cos(1) or Shift-sin(-1) axis"}, 4},
      {1, 7, {}, 3},
      {1, 115, {}, 3},
      {1, -3, {"! Shift integers (n1.h + n2.k + n3.l = n4.n + n5)   Shift-par    Code ",
               "                   1      0      0      2      0     0.01100   161.000"}, 7},
      {1, -102, {"!   D2_200      D2_020      D2_002      D2_110   (Laue:2/m||c)"}, 12},
      {1, 113, {"!   D2_200     (Laue: m3)", "     0.70000", "        0.00", "!   D4_400      D4_220    ",
                "     3.10000     3.20000", "        0.00        0.00"}, 9},
      {1, 101, {"!   D2_200      D2_020      D2_002      D2_011      D2_101      D2_110   (Laue: -1)"}, 15},
  };
  // Phase 4 holds the selective conditions, phase 2 the c-unique coefficients.
  for (std::int32_t s = 64; s <= 84; ++s) run.Model.PHASE_PARAMS(4, s, 1).Value = run.Model.PHASE_PARAMS(2, s, 1).Value;
  run.Model.PHASE_PARAMS(4, Phase_Slot::Shift_Coefficients, 1).Value = 0.011f;
  run.Model.PHASE_PARAMS(4, Phase_Slot::Shift_Coefficients, 1).Code = 161.0f;
  Items(4).Shift_Axis = {0.0f, 0.0f, 1.0f, 0.0f};
  run.Model.PHASE_PARAMS(4, Phase_Slot::Shift_Coefficients, 1) = {0.7f, 0.0f, 0};
  for (const Case& c : cases) {
    Items(4).Sol = c.sol;
    Items(4).ModS = static_cast<ks::Shift_Model>(c.mods);
    if (c.mods == -3) run.Model.PHASE_PARAMS(4, Phase_Slot::Shift_Coefficients, 1) = {0.011f, 161.0f, 0};
    Pcr_Lines_Type out;
    WRITE_PEAK_SHIFTS(run.Model, out, 4, 1);
    run.Model.PHASE_PARAMS(4, Phase_Slot::Shift_Coefficients, 1) = {0.7f, 0.0f, 0};
    EXPECT_TRUE(out.Refusal.empty()) << c.mods;
    ASSERT_EQ(out.Lines.size(), c.lines) << c.mods;
    if (c.lines == 0) continue;
    EXPECT_EQ(out.Lines[0], "!   Shift1    Shift2    Shift3    ModS");
    EXPECT_EQ(out.Lines[1], orvl::Fortran_Write("(3F10.5,i8)", 0.01f, 0.0f, 0.0f, c.mods));
    for (std::size_t i = 0; i < c.after_codes.size(); ++i) EXPECT_EQ(out.Lines[3 + i], c.after_codes[i]) << c.mods;
  }
}

TEST_F(Model_Block_Test, SizeAndStrainLinesFollowTheModels) {
  struct Case {
    const char* what;
    std::int32_t str, strain, size, npr;
    std::vector<std::string> lines;  ///< the first lines written
    std::size_t count;
  };
  const Case cases[] = {
      {"6/mmm harmonics: Y66+ alone", 4, 12, 0, 5,
       {"!       Y00           Y20           Y40           Y60      (Strain)",
        "      7.100000      7.200000      7.300000      7.400000", "        181.00          0.00          0.00          0.00",
        "!       Y66+                                               (Strain)", "      7.500000", "          0.00"}, 6},
      {"6/m harmonics: Y66+ and Y66-", 4, 11, 0, 5,
       {"!       Y00           Y20           Y40           Y60     (Strain)"}, 6},
      {"2/m, b unique: codes of six decimals", 1, 2, 0, 5,
       {"!   S_400         S_040         S_004         S_220         S_202",
        "      7.100000      7.200000      7.300000      7.400000      7.500000",
        "    181.000000      0.000000      0.000000      0.000000      0.000000"}, 6},
      {"twelve general strains, no Lorentzian line without a model", 1, 0, 0, 7, {"! 12 General strain parameters:"}, 5},
      {"no Laue class: only the Lorentzian line", 1, 15, 0, 7, {"!  Lorentzian strain coeff.+ code "}, 2},
      {"five additional strains", 0, 9, 0, 7, {"! 5 additional strain parameters (IstrainModel>8)"}, 5},
      {"axial vector only", 0, 7, 0, 5, {"  0.0000  0.0000  1.0000             Axial vector for microstrains"}, 1},
      {"nothing", 0, 0, 0, 7, {}, 0},
      {"platelet line", 0, 0, -1, 5, {"  0.0000  0.0000  1.0000             Platelet-Needle vector (Size)"}, 1},
      {"no size lines where the reader takes none", 2, 0, -1, 5,
       {"! Generalised size parameters (quadratic form): ",
        "!      h2           k2           l2          2hk          2hl          2kl"}, 4},
      {"quadratic form twice", 3, 0, 30, 5, {"! Generalised size parameters (quadratic form): "}, 12},
      {"K harmonics of -17", 0, 0, -17, 5, {"!   K00        K41         K61        K62         K81 "}, 3},
      {"no size line for 14", 0, 0, 14, 5, {}, 0},
  };
  for (std::int32_t s = 18; s <= 22; ++s) run.Model.PHASE_PARAMS(3, s, 1) = run.Model.PHASE_PARAMS(4, s, 1);
  Items(3).Strain_Axis = {0.0f, 0.0f, 1.0f, 0.0f};
  Items(3).Size_Axis = {0.0f, 0.0f, 1.0f, 0.0f};
  for (const Case& c : cases) {
    Items(3).Str = static_cast<Size_Strain>(c.str);
    ks::Set_Strain_Model(Items(3), c.strain);
    Items(3).Size_Model = static_cast<ks::Size_Broadening>(c.size);
    run.Model.Phase_Pattern_Data(3, 1).Items.Npr = Shape_Of(c.npr);
    Pcr_Lines_Type out;
    WRITE_SIZE_STRAIN(run.Model, out, 3, 1);
    EXPECT_TRUE(out.Refusal.empty()) << c.what;
    ASSERT_EQ(out.Lines.size(), c.count) << c.what;
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(out.Lines[i], c.lines[i]) << c.what;
  }
}

TEST_F(Model_Block_Test, TlsParametersAndSpecialReflections) {
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  d.Items.Jbt = Kind_Of(-4);
  d.Items.Furth = 2;
  d.Further_Names[97] = "T11";
  d.Further_Names[98] = "L22";
  run.Model.PHASE_PARAMS(1, Phase_Slot::Further + 1, 1) = {0.5f, 191.0f, 0};
  run.Model.PHASE_PARAMS(1, Phase_Slot::Further + 2, 1) = {-0.25f, 0.0f, 0};
  Pcr_Lines_Type tls;
  WRITE_PATTERN_TRAILING_LINES(run.Model, run.Reflections, tls, 1, 1);
  ASSERT_EQ(tls.Lines.size(), 3u);
  EXPECT_EQ(tls.Lines[0], "! TLS parameters: ");
  EXPECT_EQ(tls.Lines[1], "T11                 0.500000    191.000000");
  EXPECT_EQ(tls.Lines[2], "L22                -0.250000      0.000000");
  // Special reflections: the constant-wavelength and the time-of-flight layouts.
  Touch("pbso4.dat");
  Read(File_Text(Reader_Data / "size_strain_shift.pcr"));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
  Pcr_Lines_Type cw;
  WRITE_PATTERN_TRAILING_LINES(run.Model, run.Reflections, cw, 2, 1);
  ASSERT_EQ(cw.Lines.size(), 4u);
  EXPECT_EQ(cw.Lines[0], "! Special reflections: ");
  EXPECT_EQ(cw.Lines[2], "   0   0   1    0   5.1000           0.000     5.20000       0.000     5.30000       0.000"
                         "     5.40000       0.000     5.50000       0.000");
  run.Model.Pattern_Data_Set(1).Items.Uni = X_Unit::Time_Of_Flight;
  Pcr_Lines_Type tof;
  WRITE_PATTERN_TRAILING_LINES(run.Model, run.Reflections, tof, 2, 1);
  ASSERT_EQ(tof.Lines.size(), 4u);
  EXPECT_EQ(tof.Lines[3].substr(0, 41), "  -1   1   0    1       6.100       0.000");
}

TEST_F(Model_Block_Test, PropagationVectorsAndChiralFractions) {
  Phase_Items_Type& it = Items(1);
  it.Nvk = 1;
  run.Model.KVEC_PARAMS(1, 1, 1) = {0.5f, 0.0f, 0};
  run.Model.KVEC_PARAMS(1, 1, 2) = {0.0f, 0.0f, 0};
  run.Model.KVEC_PARAMS(1, 1, 3) = {0.1f, 201.0f, 0};
  Pcr_Lines_Type plain;
  WRITE_PHASE_TRAILING_LINES(run.Model, plain, 1);
  ASSERT_EQ(plain.Lines.size(), 3u);
  EXPECT_EQ(plain.Lines[0], "! Propagation vectors: ");
  EXPECT_EQ(plain.Lines[1], "   0.5000000   0.0000000   0.1000000          Propagation Vector  1");
  EXPECT_EQ(plain.Lines[2], "    0.000000    0.000000  201.000000");
  // A magnetic phase whose vector is not equivalent to its opposite: a fraction per pattern.
  it.Jbt = Kind_Of(1);
  run.Model.PHASE_PARAMS(1, Phase_Slot::Shift2, 1) = {0.3f, 211.0f, 0};
  Pcr_Lines_Type chiral;
  WRITE_PHASE_TRAILING_LINES(run.Model, chiral, 1);
  ASSERT_EQ(chiral.Lines.size(), 5u);
  EXPECT_EQ(chiral.Lines[3], "! Chiral fraction + code");
  EXPECT_EQ(chiral.Lines[4], "       0.30000     211.00000");
  // (1/2, 0, 0) is equivalent to its opposite: no fraction.
  run.Model.KVEC_PARAMS(1, 1, 3).Value = 0.0f;
  Pcr_Lines_Type equivalent;
  WRITE_PHASE_TRAILING_LINES(run.Model, equivalent, 1);
  EXPECT_EQ(equivalent.Lines.size(), 3u);
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

/// Every size, strain and shift model that has lines reads back as written: write, read and
/// write again give the same bytes.
TEST_F(Model_Block_Test, EveryModelReadsBackAsWritten) {
  struct Model {
    std::int32_t str, strain, size, sol, mods;
  };
  std::vector<Model> models;
  for (std::int32_t strain : {-2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})
    for (std::int32_t str : {1, -1, 4}) models.push_back({str, strain, 0, 0, 0});
  for (std::int32_t size : {1, -1, -2, -5, -9, 15, 16, 17, 18, 19, 20, 21, 22, -15, -22, 30})
    for (std::int32_t str : {0, 2}) models.push_back({str, 0, size, 0, 0});
  for (std::int32_t mods : {1, -1, -2, -10, 101, 102, -102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 0})
    models.push_back({0, 0, 0, 1, mods});
  models.push_back({0, 7, 0, 0, 0});
  models.push_back({0, 9, 0, 0, 0});
  models.push_back({3, 0, 30, 0, 0});
  models.push_back({1, 0, 0, 0, 0});
  models.push_back({3, 0, 0, 0, 0});
  for (const Model& m : models) {
    Read(File_Text(Writer_Data / "model_blocks.pcr"));
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
    Phase_Items_Type& it = Items(3);
    it.Str = static_cast<Size_Strain>(m.str);
    ks::Set_Strain_Model(it, m.strain);
    it.Size_Model = static_cast<ks::Size_Broadening>(m.size);
    it.Sol = m.sol;
    it.ModS = static_cast<ks::Shift_Model>(m.mods);
    for (std::int32_t i = 0; i < 10; ++i) {
      run.Model.Phase_Data_Set(3).Size_Cond[static_cast<std::size_t>(i)] = {
          {1, 0, 0}, {1.0f, 0.0f, 0.0f, 2.0f, static_cast<float>(i)}};
      run.Model.Phase_Data_Set(3).Shift_Cond[static_cast<std::size_t>(i)] = {1, 1, 0, 2, i};
    }
    for (std::int32_t s = 18; s <= 84; ++s)
      if (s != 34 && (s < 35 || s > 37) && s != 41 && s != 42 && (s < 43 || s > 50))
        run.Model.PHASE_PARAMS(3, s, 1) = {0.001f * static_cast<float>(s), 0.0f, 0};
    const std::string first = Write();
    Read_Job();
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << m.str << " " << m.strain << " " << m.size << " " << m.mods << "\n"
                                            << first;
    EXPECT_EQ(Write(), first) << m.str << " " << m.strain << " " << m.size << " " << m.mods;
  }
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

/// A number of a written control file: its line (from 0), where its word begins and ends,
/// and its place among the words of the line.
struct Number_Place {
  std::size_t line, begin, end, word;
  bool integer;
};

/// The words of the data part of a line (before a "!"), split at blanks.
std::vector<std::string> Data_Words(const std::string& line) {
  std::vector<std::string> words;
  std::stringstream in(line.substr(0, line.find('!')));
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool Is_Number(const std::string& word, double& value) {
  char* stop = nullptr;
  value = std::strtod(word.c_str(), &stop);
  return !word.empty() && *stop == '\0' && word.find_first_of("0123456789") != std::string::npos;
}

/// The numbers of the data lines of a written control file, each a word between blanks;
/// the title, comment lines and the text after a "!" are left out, and so are the pattern
/// weights, which the reader takes as shares of their sum.
std::vector<Number_Place> Numbers_Of(const std::vector<std::string>& lines) {
  std::vector<Number_Place> places;
  for (std::size_t l = 1; l < lines.size(); ++l) {
    const std::string& t = lines[l];
    if (t.rfind("W_PAT", 0) == 0) continue;
    const std::size_t end_of_data = std::min(t.find('!'), t.size());
    std::size_t word = 0;
    for (std::size_t b = t.find_first_not_of(' '); b < end_of_data; ++word) {
      const std::size_t e = std::min(t.find(' ', b), end_of_data);
      double v = 0.0;
      if (Is_Number(t.substr(b, e - b), v))
        places.push_back({l, b, e, word, t.substr(b, e - b).find_first_of(".eEdD") == std::string::npos});
      b = t.find_first_not_of(' ', e);
    }
  }
  return places;
}

/// The first line in which two texts differ, both versions, for the messages.
std::string First_Different_Line(const std::string& a, const std::string& b) {
  std::stringstream x(a), y(b);
  std::string l, m;
  for (std::int32_t n = 1;; ++n) {
    const bool more_a = static_cast<bool>(std::getline(x, l)), more_b = static_cast<bool>(std::getline(y, m));
    if (!more_a && !more_b) return "";
    if (!more_a || !more_b || l != m) return "line " + std::to_string(n) + ": '" + l + "' / '" + m + "'";
  }
}

/// The file of `lines` with the number at `at` replaced by `text`, set off by blanks.
std::string With_Number(std::vector<std::string> lines, const Number_Place& at, const std::string& text) {
  std::string& t = lines[at.line];
  t = t.substr(0, at.begin) + " " + text + (at.end < t.size() ? " " : "") + t.substr(at.end);
  std::string file;
  for (const auto& l : lines) file += l + "\n";
  return file;
}

/// The number at the place of `at` in the text of a file, when the file has that line with
/// that many words and the word is a number.
std::optional<double> Number_At(const std::string& file, const Number_Place& at) {
  std::stringstream in(file);
  std::string line;
  for (std::size_t l = 0; l <= at.line; ++l)
    if (!std::getline(in, line)) return std::nullopt;
  const auto words = Data_Words(line);
  double v = 0.0;
  if (at.word >= words.size() || !Is_Number(words[at.word], v)) return std::nullopt;
  return v;
}

/// The round trip at extreme values: every number of every block that the writer wrote for
/// a fixture is given, one at a time, a value far beyond its field: integers of ten digits
/// or a negative one of seven, reals of eight digits or of 1e30, with few significant
/// digits, so that every field of its kind holds them exactly. Wherever the reader takes
/// such a file, the file written from it reads back, with the value in its place, and the
/// next round writes that value again. (Where the reader makes another value of a number,
/// by its rules, the written one is that value.)
class Extreme_Values : public Writer_Test, public ::testing::WithParamInterface<Fixture_Case> {
 protected:
  // Every write ends with a sync to the disk: in memory where the system has such a folder.
  fs::path Base_Folder() const override {
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : Writer_Test::Base_Folder();
  }
  void SetUp() override {
    Writer_Test::SetUp();
    // Small work arrays: the table reads each fixture some thousand times.
    std::ofstream("kestrane.dim") << "MaxPOINT = 2000 !\nMaxREFLX = 2000 !\nMaxPARAM = 800 !\nMaxOVERL = 200 !\n";
  }
  /// Writes the model read (to job.pcr, whatever file its Pcr names); the file written, or
  /// nothing when this build cannot write a block of the model.
  std::optional<std::string> Write_Back(const std::string& where) {
    Clear_Read_State(run.Read);
    WRITE_PCR(run);
    if (run.Read.PCR_Error) return std::nullopt;
    const bool in_place = run.Model.RUN_ITEMS.Pcr == 1;
    EXPECT_EQ(fs::exists("job.new"), !in_place) << where;
    if (!in_place) fs::rename("job.new", "job.pcr");
    return File_Text("job.pcr");
  }
};

TEST_P(Extreme_Values, EveryNumberOfTheWrittenFileReadsBackAtAnyMagnitude) {
  const Fixture_Case& c = GetParam();
  Read(Prepare_Fixture(c));
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
  const std::string written = Write();
  std::vector<std::string> lines;
  {
    std::stringstream in(written);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  const std::vector<Number_Place> numbers = Numbers_Of(lines);
  ASSERT_FALSE(numbers.empty());
  std::int32_t tried = 0, taken = 0;
  for (std::size_t n = 0; n < numbers.size(); ++n) {
    const Number_Place& at = numbers[n];
    // The two values of each kind take turns from one number to the next.
    const char* value = at.integer ? (n % 2 == 0 ? "2000000000" : "-1000000") : (n % 2 == 0 ? "-12500000.0" : "1.0E30");
    ++tried;
    const std::string file = With_Number(lines, at, value);
    const std::string where = std::string(c.file) + " line " + std::to_string(at.line + 1) + " '" + lines[at.line] +
                              "', number " + lines[at.line].substr(at.begin, at.end - at.begin) + " -> " + value;
    try {
      Read(file);
    } catch (const std::exception& e) {
      ADD_FAILURE() << where << ": " << e.what();
      continue;
    }
    if (run.Read.LINE_READ_STATUS != 0) continue;  // refused by the reader: nothing to write back
    const auto first = Write_Back(where);
    if (!first) continue;  // a block that this build cannot write
    Read_Job();
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << where << "\n" << Messages() << First_Different_Line(file, *first);
    ++taken;
    const auto second = Write_Back(where);
    ASSERT_TRUE(second) << where;
    const auto x = Number_At(*first, at), y = Number_At(*second, at);
    // (A model that writes other lines, as a changed model number does, has nothing at the place.)
    EXPECT_TRUE(x.has_value() == y.has_value() && (!x || *x == *y)) << where << "\n" << First_Different_Line(*first, *second);
  }
  EXPECT_GT(taken, 0) << tried << " files tried";
  std::printf("%s: %d of %d files with an extreme value read\n", c.file, taken, tried);
}

/// The fixtures of the extreme values: the modulated phases are left out, since the
/// superspace keywords size their tables by the counts they read (a count of 2e9 takes
/// the memory of the machine before the reader can refuse it).
std::vector<Fixture_Case> Extreme_Cases() {
  std::vector<Fixture_Case> cases;
  for (const Fixture_Case& c : Fixture_Cases())
    if (std::string(c.file).rfind("mod_", 0) != 0) cases.push_back(c);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Extreme_Values, ::testing::ValuesIn(Extreme_Cases()), Fixture_Name);

}  // namespace
}  // namespace ks
