// window_test_support.hpp
// What the tests of the windowed messages share: a fresh folder per test, the lines of a
// file, and the boxes the headless kit recorded.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/headless.hpp"

namespace kit::test {

inline std::vector<std::string> File_Lines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

/// The boxes the headless kit recorded, in order.
inline std::vector<std::string> Boxes() {
  std::vector<std::string> boxes;
  for (const std::string& line : kit::Headless_Record())
    if (line.rfind("box ", 0) == 0) boxes.push_back(line);
  return boxes;
}

/// A fresh folder for the running test, named after `prefix`, the process and the test.
inline std::filesystem::path Fresh_Test_Folder(const std::string& prefix) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace kit::test
