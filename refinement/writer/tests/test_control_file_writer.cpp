// The control-file writer against the control-file reader: every fixture control file read,
// written and read again gives the same model and, written once more, the same bytes; the
// choice of the output file, the replacement that never loses the file, and the lines of
// the layouts that the reader fixtures do not hold.
#include "refinement/writer/control_file_writer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/control_file/read_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/main/messages.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

const fs::path Reader_Data = fs::path(ORVL_SOURCE_DIR) / "refinement/control_file/tests/data";
const fs::path Writer_Data = fs::path(ORVL_TEST_DATA);

std::string File_Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The model as the reader leaves it, for comparisons of whole stores.
struct Store_Copy {
  decltype(Pattern_Data_Set.Elements) patterns;
  decltype(Phase_Data_Set.Elements) phases;
  decltype(Phase_Pattern_Data.Elements) phase_patterns;
  decltype(Atom_Data_Set.Elements) atoms;
  decltype(NATM.Elements) nat;
  decltype(GLOBAL_PARAMS.Elements) global;
  decltype(PHASE_PARAMS.Elements) profile;
  decltype(ATOM_PARAMS.Elements) atom_params;
  decltype(MAGDOM_PARAMS.Elements) domains;
  Run_Items_Type run;
  std::int32_t npatterns = 0, nphase = 0, refined = 0;
  static std::unique_ptr<Store_Copy> Take() {
    auto s = std::make_unique<Store_Copy>();
    s->patterns = Pattern_Data_Set.Elements;
    s->phases = Phase_Data_Set.Elements;
    s->phase_patterns = Phase_Pattern_Data.Elements;
    s->atoms = Atom_Data_Set.Elements;
    s->nat = NATM.Elements;
    s->global = GLOBAL_PARAMS.Elements;
    s->profile = PHASE_PARAMS.Elements;
    s->atom_params = ATOM_PARAMS.Elements;
    s->domains = MAGDOM_PARAMS.Elements;
    s->run = RUN_ITEMS;
    s->npatterns = NPATTERNS;
    s->nphase = NPHASE;
    s->refined = NPAR_REFINED;
    return s;
  }
};

/// Names the first table in which two stores differ (empty when they agree).
std::string First_Difference(const Store_Copy& a, const Store_Copy& b) {
  if (a.npatterns != b.npatterns || a.nphase != b.nphase || a.refined != b.refined) return "counts";
  if (!(a.run == b.run)) return "run items";
  if (a.patterns != b.patterns) {
    for (std::size_t k = 0; k < a.patterns.size(); ++k)
      if (!(a.patterns[k] == b.patterns[k])) return "pattern " + std::to_string(k + 1);
  }
  if (a.phases != b.phases) return "phases";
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
  Run_Items_Type& r = read.run;
  if (r.SINGLE_PATTERN_LAYOUT && r.Title.substr(0, 4) != "COMM") {
    EXPECT_FALSE(back.run.SINGLE_PATTERN_LAYOUT);
    r.SINGLE_PATTERN_LAYOUT = false;
  }
  bool matching = false;
  for (std::int32_t ph = 1; ph <= read.nphase; ++ph)
    for (std::int32_t k = 1; k <= read.npatterns; ++k)
      matching = matching || (read.phases[static_cast<std::size_t>(ph - 1)].Items.Jbt == 2 &&
                              Phase_Pattern_Data(ph, k).Items.Irf == 2 && r.Aut);
  if (matching) {
    EXPECT_FALSE(back.run.Aut);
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
      EXPECT_EQ(back.phase_patterns[i].Items.Irf, 2);
      q.Irf = 2;
    }
  }
}

/// Runs each test in a fresh folder; the control file is job.pcr there.
class Writer_Test : public ::testing::Test {
 protected:
  fs::path old_cwd, dir;
  void SetUp() override {
    old_cwd = fs::current_path();
    dir = fs::temp_directory_path() / ("ks_pcw_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    SEQ_MODE = 0;
    SEQ_MULTI_PATTERN = false;
    GLOBAL_CHI2 = 0.0f;
    Touch("pbso4.dat");  // the data file of the single-pattern fixtures
  }
  void TearDown() override {
    orvl::Close_All_Units();
    fs::current_path(old_cwd);
    fs::remove_all(dir);
  }
  static void Touch(const std::string& name) { std::ofstream(name) << "data\n"; }
  /// Reads job.pcr into the store, as the run driver does (unit 1 closed afterwards).
  static void Read_Job() {
    JOB_CODE = "job";
    CONSOLE_PROMPT = false;
    Pattern_Data_Set(1).Data_File = "pbso4";
    Pattern_Data_Set(1).Data_File_Ext = ".dat";
    ASSERT_EQ(orvl::Open_Unit(1, "job.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
    READ_CONTROL_FILE();
    orvl::Close_Unit(1);
  }
  static void Read(const std::string& text) {
    std::ofstream("job.pcr", std::ios::binary) << text;
    Read_Job();
  }
  static std::string Messages() {
    std::string s;
    for (const auto& l : LINE_READ_MESSAGES.Line) s += l + "\n";
    return s;
  }
  /// Writes the store over job.pcr and returns what was written.
  static std::string Write() {
    Clear_Read_State();
    WRITE_PCR();
    EXPECT_FALSE(PCR_Error) << PCR_Error_Text;
    return File_Text("job.pcr");
  }
};

struct Fixture_Case {
  const char* file;
  bool reader_fixture;
  std::vector<const char*> data_files;
};

class Round_Trip : public Writer_Test, public ::testing::WithParamInterface<Fixture_Case> {};

TEST_P(Round_Trip, ReadWriteReadKeepsTheModelAndWritesTheSameBytes) {
  const Fixture_Case& c = GetParam();
  for (const char* f : c.data_files) Touch(f);
  Read(File_Text((c.reader_fixture ? Reader_Data : Writer_Data) / c.file));
  ASSERT_EQ(LINE_READ_STATUS, 0) << Messages();
  // The final Chi2 of the run goes into the file: take the one that was read.
  GLOBAL_CHI2 = RUN_ITEMS.PREVIOUS_CHI2 < 1.0e8f ? RUN_ITEMS.PREVIOUS_CHI2 : 0.0f;
  const auto as_read = Store_Copy::Take();
  const std::string first = Write();
  Read_Job();
  ASSERT_EQ(LINE_READ_STATUS, 0) << Messages() << first;
  const auto after_first = Store_Copy::Take();
  Expect_Written_Changes(*as_read, *after_first);
  EXPECT_EQ(First_Difference(*as_read, *after_first), "") << first;
  const std::string second = Write();
  EXPECT_EQ(first, second);
  Read_Job();
  ASSERT_EQ(LINE_READ_STATUS, 0) << Messages() << second;
  const auto after_second = Store_Copy::Take();
  EXPECT_EQ(First_Difference(*after_first, *after_second), "") << second;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Round_Trip,
                         ::testing::Values(Fixture_Case{"single_pattern.pcr", true, {}},
                                           Fixture_Case{"multi_pattern.pcr", true, {"xray.dat", "neut.int"}},
                                           Fixture_Case{"tof_neutron.pcr", true, {}},
                                           Fixture_Case{"magnetic_soft.pcr", true, {}},
                                           Fixture_Case{"laue.pcr", true, {"set1.int", "set2.int"}},
                                           Fixture_Case{"comm_single.pcr", false, {}},
                                           Fixture_Case{"multi_mixed.pcr", false,
                                                        {"ni_tof.dat", "ni_xray.dat", "ni_edx.dat"}}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace ks
