// output_test_support.hpp
// What the tests of the output stages of obtaris share: a run record whose screen and console
// are strings, run in a scratch folder of its own, and synthetic numors built in memory.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/obtaris/obtaris.hpp"
#include "library/text/tests/scratch_root.hpp"

namespace obtaris_test {

/// A scratch folder made the working folder for the life of the test.
class Scratch_Folder_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    folder_ = scratch_root::Scratch_Root() /
              ("obtaris_out_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    run_.Screen = &screen_;
    run_.Console = &console_;
  }
  void TearDown() override {
    if (run_.Log_Open) (void)run_.Log->Close();
    if (run_.Buffer_File_Open) (void)run_.Buffer_File->Close();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  /// Opens the run's log in the scratch folder.
  void Open_Log() {
    run_.Log = std::make_unique<orvl::Rewritten_File>(obtaris::Log_File_Name);
    run_.Log_Open = true;
  }
  std::string Log_Text() {
    // The log is put in place and goes on growing at its end.
    (void)run_.Log->Close();
    run_.Log = std::make_unique<orvl::Rewritten_File>(obtaris::Log_File_Name, true);
    std::ifstream in(obtaris::Log_File_Name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path previous_, folder_;
  std::ostringstream screen_;
  std::istringstream console_;
  obtaris::Obtaris_Run_Type run_;
};

/// The little-endian 32-bit words of a binary file.
inline std::vector<int32_t> Read_Words(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<int32_t> w;
  unsigned char b[4];
  while (in.read(reinterpret_cast<char*>(b), 4))
    w.push_back(static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24)));
  return w;
}

inline std::vector<float> Read_Floats(const std::string& path, std::size_t skip_bytes) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(skip_bytes));
  std::vector<float> v;
  float x;
  while (in.read(reinterpret_cast<char*>(&x), 4)) v.push_back(x);
  return v;
}

/// The lines of a pinned oracle file, by their first word (comment lines left out).
inline std::multimap<std::string, std::vector<double>> Read_Pinned(const std::string& path) {
  std::multimap<std::string, std::vector<double>> m;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string key;
    s >> key;
    std::vector<double> v;
    double x;
    while (s >> x) v.push_back(x);
    m.emplace(key, v);
  }
  return m;
}

}  // namespace obtaris_test
