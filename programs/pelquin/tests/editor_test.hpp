// editor_test.hpp
// The scratch folder, home folder and headless kit of the editor's tests.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/headless.hpp"
#include "library/text/file_units.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin_test {

namespace fs = std::filesystem;

inline std::string Read_All(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Write_All(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

inline std::string Record_Text() {
  std::string all;
  for (const std::string& l : kit::Headless_Record()) all += l + "\n";
  return all;
}

inline bool Recorded(const std::string& text) {
  const auto& r = kit::Headless_Record();
  return std::any_of(r.begin(), r.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

/// `s` without its blanks.
inline std::string No_Blanks(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

/// The model the refinement program's reader makes of `code`.pcr in the current folder.
inline std::unique_ptr<ks::Run_Type> Read_As_Ks2k(const std::string& code, std::string& messages) {
  auto run = ks::New_Run();
  run->Read.CONSOLE_PROMPT = false;
  run->Model.JOB_CODE = code;
  run->Model.Pattern_Data_Set(1).Data_File = code;
  if (orvl::Open_Unit(1, code + ".pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read) != orvl::Iostat_OK) {
    messages = "cannot open " + code + ".pcr";
    run->Read.LINE_READ_STATUS = -1;
    return run;
  }
  ks::READ_CONTROL_FILE(*run);
  orvl::Close_Unit(1);
  for (const auto& l : run->Read.LINE_READ_MESSAGES.Line) messages += l + "\n";
  return run;
}

/// The first value of the model that differs between two reads by more than `tolerance`
/// (relative, at least an absolute one; 0: any difference), or blank.
inline std::string First_Value_Difference(const ks::Run_Type& a, const ks::Run_Type& b, float tolerance = 2e-5f) {
  const ks::Model_Type &s = a.Model, &t = b.Model;
  if (s.NPATTERNS != t.NPATTERNS || s.NPHASE != t.NPHASE) return "counts";
  const auto same = [tolerance](const ks::Param_Slot_Type& x, const ks::Param_Slot_Type& y) {
    // Values as written (the writer's formats) and whether the slot is refined.
    return std::fabs(x.Value - y.Value) <= tolerance * std::max(1.0f, std::fabs(x.Value)) &&
           (std::fabs(x.Code) > 0.0f) == (std::fabs(y.Code) > 0.0f);
  };
  std::int32_t atom = 0;
  for (std::int32_t p = 1; p <= s.NPHASE; ++p) {
    if (s.NATM(p) != t.NATM(p)) return "atoms of phase " + std::to_string(p);
    if (s.Phase_Data_Set(p).Space_Group_Symbol != t.Phase_Data_Set(p).Space_Group_Symbol) return "group";
    for (std::int32_t i = 1; i <= s.NATM(p); ++i) {
      ++atom;
      if (s.Atom_Data_Set(atom).Label != t.Atom_Data_Set(atom).Label) return "label of atom " + std::to_string(atom);
      for (std::int32_t k = 1; k <= ks::NAT_P; ++k)
        if (!same(s.ATOM_PARAMS(atom, k), t.ATOM_PARAMS(atom, k)))
          return "atom " + std::to_string(atom) + " slot " + std::to_string(k);
    }
  }
  for (std::int32_t n = 1; n <= s.NPATTERNS; ++n) {
    for (std::int32_t k = 1; k <= ks::NGL; ++k)
      if (!same(s.GLOBAL_PARAMS(k, n), t.GLOBAL_PARAMS(k, n))) return "pattern slot " + std::to_string(k);
    for (std::int32_t p = 1; p <= s.NPHASE; ++p)
      for (std::int32_t k = 1; k <= ks::MPAR; ++k)
        if (!same(s.PHASE_PARAMS(p, k, n), t.PHASE_PARAMS(p, k, n)))
          return "phase " + std::to_string(p) + " slot " + std::to_string(k);
  }
  return "";
}

/// Each test in a folder of its own, with a home folder of its own for the settings file.
class Editor_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    scratch_ = fs::temp_directory_path() / ("pelquin_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(scratch_);
    fs::create_directories(scratch_ / "home");
    fs::current_path(scratch_);
    const char* home = std::getenv("HOME");
    old_home_ = home ? home : "";
    ::setenv("HOME", (scratch_ / "home").c_str(), 1);
    ::unsetenv("KESTRANE");
  }
  void TearDown() override {
    if (kit::Kit_Started()) kit::Close_Kit();
    ::setenv("HOME", old_home_.c_str(), 1);
    fs::current_path(start_);
    std::error_code ec;
    fs::remove_all(scratch_, ec);
  }
  /// The kit headless on `script`, the editor's resources and a new editor.
  void Start_Kit(std::vector<std::string> arguments, std::vector<std::string> script) {
    kit::Start_Kit(kit::Headless_Backend(std::move(script), "pelquin.script"), std::move(arguments));
    pelquin::Use_Pelquin_Resources();
    e_ = pelquin::New_Pelquin();
  }
  /// The whole editor on `script`; true when it left by Exit, false when the script ran out
  /// first (its windows then still stand for inspection).
  bool Run(std::vector<std::string> arguments, std::vector<std::string> script) {
    Start_Kit(std::move(arguments), std::move(script));
    try {
      pelquin::EDITOR_MAIN(*e_);
      return true;
    } catch (const kit::Kit_Failure& f) {
      failure_ = f.what();
      return false;
    }
  }
  /// The files of examples/<folder> copied into the scratch folder.
  void Copy_Example(const std::string& folder) {
    for (const auto& f : fs::directory_iterator(fs::path(PELQUIN_EXAMPLES_DIR) / folder))
      if (f.is_regular_file()) fs::copy_file(f.path(), scratch_ / f.path().filename(), fs::copy_options::overwrite_existing);
  }
  /// A settings file in the home folder.
  void Settings(const std::string& text) {
    fs::create_directories(scratch_ / "home" / ".kst");
    Write_All(scratch_ / "home" / ".kst" / "pelquin.set", text);
  }
  fs::path start_, scratch_;
  std::string old_home_, failure_;
  std::unique_ptr<pelquin::Pelquin_Type> e_;
};

}  // namespace pelquin_test
