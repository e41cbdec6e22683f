// rigid_body_test_support.hpp
// What the rigid-body tests share: the text of a file, the reference values of
// tools/rigid_bodies/reference_values.py by key, and runs of the refinement program on a
// bundled example in a scratch folder.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/run_record.hpp"
#include "refinement/main/main_program.hpp"

namespace ks::test {

inline std::string Text_Of(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The lines "key value ..." of tests/data/reference_values.txt.
inline std::map<std::string, std::vector<double>> Reference() {
  std::map<std::string, std::vector<double>> m;
  std::istringstream in(Text_Of(std::filesystem::path(ORVL_TEST_DATA) / "reference_values.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    for (double v; s >> v;) m[key].push_back(v);
  }
  return m;
}

/// A scratch folder that holds the control file `code`.pcr and the intensities `code`.int of
/// one bundled example, fresh for every test, and runs of the refinement program in it.
class Example_Run : public ::testing::Test {
 protected:
  Example_Run(const std::string& example, const std::string& code)
      : example_(std::filesystem::path(ORVL_SOURCE_DIR) / "examples" / example), code_(code) {}
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("ks_" + example_.filename().string() + "_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    Fresh();
  }
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }
  /// The example's files, as they are before a run.
  void Fresh() {
    for (const std::string& f : {code_ + ".pcr", code_ + ".int"})
      std::filesystem::copy_file(example_ / f, dir_ / f, std::filesystem::copy_options::overwrite_existing);
  }
  int Run(const std::string& job) {
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    auto run = New_Run();
    const int status = KS2K_MAIN(*run, {job});
    std::filesystem::current_path(old);
    return status;
  }
  std::string Read(const std::string& name) { return Text_Of(dir_ / name); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  std::filesystem::path example_;
  std::string code_;
  std::filesystem::path dir_;
};

}  // namespace ks::test
