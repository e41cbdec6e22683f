// window_test_support.hpp
// What the tests of the windowed messages share: a fresh folder per test, the lines of a
// file, the boxes the headless kit recorded, and a headless kit with a program's window.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/file_units.hpp"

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

/// A test on the headless kit, in a fresh folder of its own (`dir_`): Start plays `script`
/// with the main window of a program "prog" open.
class Headless_Window_Test : public ::testing::Test {
 protected:
  explicit Headless_Window_Test(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override { dir_ = Fresh_Test_Folder(prefix_); }
  void TearDown() override {
    orvl::Close_All_Units();
    if (kit::Kit_Started()) kit::Close_Kit();
    std::filesystem::remove_all(dir_);
  }
  void Start(std::vector<std::string> script) {
    kit::Start_Kit(kit::Headless_Backend(std::move(script), "test"), {"prog"});
    kit::Window_Layout main;
    main.Title = "prog";
    ASSERT_TRUE(kit::Open_Main_Window(main)) << kit::Kit_Error_Text();
  }
  std::string prefix_;
  std::filesystem::path dir_;
};

}  // namespace kit::test
