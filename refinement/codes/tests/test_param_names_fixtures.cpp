// The names of the refined parameters of every control file of the reader's fixtures parse
// back to the slot they were named after.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "library/text/file_units.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/codes/param_names.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

const fs::path Fixtures = fs::path(ORVL_SOURCE_DIR) / "refinement/control_file/tests/data";

/// The slot of every table that carries a number, in the order in which the names are
/// given, with what the parser must return for it (kind 0: a magnetic-domain population,
/// which no parameter reference describes).
template <class F>
void For_Each_Numbered_Slot(F&& f) {
  Run_Type& run = test::Test_Run();
  std::int32_t base = 0;
  for (std::int32_t p = 1; p <= run.Model.NPHASE; ++p) {
    for (std::int32_t a = base + 1; a <= base + run.Model.NATM(p); ++a)
      for (std::int32_t s = 1; s <= NAT_P; ++s) f(run.Model.ATOM_PARAMS(a, s).Number, PARAM_REF{2, s, a, 0, p, 0});
    for (std::int32_t v = 1; v <= run.Model.Phase_Data_Set(p).Items.Nvk; ++v)
      for (std::int32_t c = 1; c <= 3; ++c) f(run.Model.KVEC_PARAMS(p, v, c).Number, PARAM_REF{4, c, 0, v, p, 0});
    if (const std::int32_t r = run.Model.Phase_Data_Set(p).Items.Magdom_Set; r >= 1)
      for (std::int32_t d = 0; d < run.Model.MAGDOM_PARAMS(r).N_Domains; ++d)
        for (std::size_t k = 0; k < 2; ++k)
          f(static_cast<std::int32_t>(run.Model.MAGDOM_PARAMS(r).Number[k][d]), PARAM_REF{});
    base += run.Model.NATM(p);
  }
  for (std::int32_t q = 1; q <= run.Model.NPATTERNS; ++q) {
    for (std::int32_t p = 1; p <= run.Model.NPHASE; ++p)
      for (std::int32_t s = 1; s <= MPAR; ++s) f(run.Model.PHASE_PARAMS(p, s, q).Number, PARAM_REF{3, s, 0, 0, p, q});
    for (std::int32_t s = 1; s <= NGL; ++s) f(run.Model.GLOBAL_PARAMS(s, q).Number, PARAM_REF{1, s, 0, 0, 0, q});
  }
}

class Fixture_Names : public ::testing::TestWithParam<std::string> {
 protected:
  Run_Type& run = test::Test_Run();
  fs::path old_cwd, dir;
  void SetUp() override {
    old_cwd = fs::current_path();
    dir = fs::temp_directory_path() / ("ks_names_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    for (const char* f : {"xray.dat", "neut.int", "set1.int", "set2.int"}) std::ofstream(f) << "data\n";
  }
  void TearDown() override {
    orvl::Close_All_Units();
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.CODES_SPLIT = false;
    fs::current_path(old_cwd);
    fs::remove_all(dir);
  }
};

TEST_P(Fixture_Names, EveryRefinedParameterParsesBackToItsSlot) {
  {
    std::ifstream in(Fixtures / GetParam());
    std::stringstream s;
    s << in.rdbuf();
    std::ofstream("job.pcr", std::ios::binary) << s.str();
  }
  run.Model.JOB_CODE = "job";
  run.Read.CONSOLE_PROMPT = false;
  run.Model.Pattern_Data_Set(1).Data_File = "pbso4";
  run.Model.Pattern_Data_Set(1).Data_File_Ext = ".dat";
  ASSERT_EQ(orvl::Open_Unit(1, "job.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
  READ_CONTROL_FILE(run);
  orvl::Close_Unit(1);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
  // Number every code as the run set-up does, automatic numbering included.
  run.Model.RUN_ITEMS.Aut = true;
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
  ASSERT_GT(run.Model.NPAR_REFINED, 0);
  for (std::int32_t k = 1; k <= run.Model.NPAR_REFINED; ++k) run.Lsq.NAMPAR(k).Set("");
  SET_PARAM_NAMES(run.Limits, run.Model, run.Lsq, run.Model.NPAR_REFINED);

  // Names the parser cannot bring back, as documented: magnetic-domain populations (no
  // reference kind describes them), names cut by the 20-character field (marked " ..?"),
  // and slots that have no name.
  std::vector<char> done(static_cast<std::size_t>(run.Model.NPAR_REFINED) + 1, 0);
  std::int32_t checked = 0, excepted = 0;
  For_Each_Numbered_Slot([&](std::int32_t k, const PARAM_REF& slot) {
    if (k < 1 || k > run.Model.NPAR_REFINED || done[static_cast<std::size_t>(k)]) return;
    done[static_cast<std::size_t>(k)] = 1;
    const std::string name = run.Lsq.NAMPAR(k).Text();
    if (slot.kind == 0 || name.empty()) {
      ++excepted;
      return;
    }
    std::string full(run.Lsq.NAMPAR(k).View());
    if (name.find(" ..?") != std::string::npos) {
      // A name cut by the name table comes back in the full width of the name list.
      ++excepted;
      if (slot.kind == 2) ATOM_PARAM_NAME(run.Model, slot.atom, slot.slot, slot.phase, full, Param_List_Name_Length);
      if (slot.kind == 3) PROFILE_PARAM_NAME(run.Model, slot.phase, slot.slot, slot.pattern, full, Param_List_Name_Length);
      ASSERT_EQ(full.find(" ..?"), std::string::npos) << full;
    }
    PARAM_REF r;
    std::int32_t status = -1;
    PARSE_PARAM_NAME(run.Model, run.Codes, full, r, status);
    EXPECT_EQ(status, 0) << name;
    EXPECT_EQ(r, slot) << name << " slot " << slot.slot;
    ++checked;
  });
  EXPECT_EQ(std::count(done.begin() + 1, done.end(), 1), run.Model.NPAR_REFINED);  // every number was met
  RecordProperty("names_checked", checked);
  EXPECT_GT(checked, 0);
  RecordProperty("names_excepted", excepted);
}

/// Every control file among the reader's fixtures.
std::vector<std::string> Fixture_Files() {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(Fixtures))
    if (e.path().extension() == ".pcr") files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Fixture_Files, AllAreFound) { EXPECT_GE(Fixture_Files().size(), 5u); }

INSTANTIATE_TEST_SUITE_P(Control_Files, Fixture_Names, ::testing::ValuesIn(Fixture_Files()),
                         [](const auto& info) {
                           std::string n = info.param.substr(0, info.param.find('.'));
                           std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return n;
                         });

}  // namespace
}  // namespace ks
