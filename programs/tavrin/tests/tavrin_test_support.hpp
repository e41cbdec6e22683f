// tavrin_test_support.hpp
// A working folder of its own for each test, with copies of the fixture files, and the
// set-up of a run on one of them.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/keywords/refinement_keywords.hpp"
#include "library/text/file_units.hpp"
#include "programs/tavrin/tavrin.hpp"

namespace tavrin_test {

namespace fs = std::filesystem;

inline std::string Read_File(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Write_File(const fs::path& p, const std::string& text) {
  std::ofstream out(p);
  out << text;
}

/// The lines of a text.
inline std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

/// The pinned values of tools/tavrin/cost_terms_oracle.py.
inline std::map<std::string, double> Expected_Terms() {
  std::map<std::string, double> v;
  std::istringstream in(Read_File(fs::path(ORVL_TEST_DATA) / "terms_expected.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream l(line);
    std::string k;
    double x = 0.0;
    l >> k >> x;
    v[k] = x;
  }
  return v;
}

/// A test run in a fresh folder holding copies of the fixture files.
class Run_Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("tavrin_") + info->test_suite_name() + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& e : fs::directory_iterator(ORVL_TEST_DATA))
      if (e.is_regular_file()) fs::copy_file(e.path(), dir_ / e.path().filename());
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    if (run_.Listing > 0 && orvl::Unit_Is_Connected(run_.Listing)) orvl::Close_Unit(run_.Listing);
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  /// Sets up a run of `code`.qkd (the listing on `code`.out).
  void Set_Up(const std::string& code) {
    run_ = tavrin::Tavrin_Run_Type{};
    run_.File_Code = code;
    run_.Listing = orvl::Find_Free_Unit_Number();
    ASSERT_EQ(orvl::Open_Unit(run_.Listing, code + ".out", orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
              orvl::Iostat_OK);
    tavrin::Set_Up_Run(run_);
  }
  /// The current values of the refinable parameters, as the drivers pass them.
  static std::vector<float> Values() {
    std::vector<float> v(orvl::SAnn_Max_Par, 0.0f);
    for (int32_t i = 0; i < orvl::Refinable_Count; ++i) v[static_cast<std::size_t>(i)] = orvl::Refinable_Values[static_cast<std::size_t>(i)];
    return v;
  }
  fs::path dir_, old_;
  tavrin::Tavrin_Run_Type run_;
};

}  // namespace tavrin_test
