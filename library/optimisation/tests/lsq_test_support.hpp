// lsq_test_support.hpp
// What the least-squares tests share: a scratch folder, the capture of what a
// routine writes on a unit, and the reset of the module state.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "library/optimisation/optimization_lsq.hpp"
#include "library/text/file_units.hpp"

namespace lsq_test {

/// Resets the module state before each test (the module itself never lowers Optimization_LSQ_Error()).
class Lsq : public ::testing::Test {
 protected:
  void SetUp() override {
    orvl::Clear_Optimization_LSQ_Error();
    orvl::LSQ_Free_Names.assign(orvl::LSQ_Capacity, std::string());
    dir = std::filesystem::temp_directory_path() / ("orvl_lsq_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  /// The lines that `write` puts on a unit.
  std::vector<std::string> Captured(const std::function<void(int)>& write) {
    const std::string path = (dir / "listing.txt").string();
    const int u = orvl::Find_Free_Unit_Number();
    EXPECT_EQ(orvl::Open_Unit(u, path, orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
    write(u);
    orvl::Close_Unit(u);
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string Message() const {
    std::string s = orvl::Optimization_LSQ_Error_Text();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  std::filesystem::path dir;
};

inline std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace lsq_test
