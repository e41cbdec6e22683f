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
#include "kit/system.hpp"
#include "programs/pelquin/pelquin.hpp"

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
