// sorbanel_test_support.hpp
// A private folder per test, files written into it, and a model read from a job text.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "programs/sorbanel/sorbanel.hpp"

namespace sorbanel_test {

namespace fs = std::filesystem;

inline std::string Read_File(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Write_File(const fs::path& p, const std::string& text) {
  std::ofstream out(p);
  out << text;
}

inline std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

/// A folder of the test's own, removed afterwards.
class Folder_Test : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("sorbanel_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  /// Reads the job text as `name`.qkd into `model` (listing on the screen).
  bool Read_Job(const std::string& name, const std::string& text, sorbanel::Sorbanel_Model_Type& model) {
    Write_File(dir / (name + ".qkd"), text);
    model.Listing = orvl::Std_Output_Unit;
    return sorbanel::Read_PDF_Input(model, (dir / name).string());
  }
};

}  // namespace sorbanel_test
