// Helpers of the instrument tests: the lines a routine writes on a unit.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"

namespace orvl {

/// What `write(unit)` writes on a unit connected to a scratch file, as lines.
template <class F>
std::vector<std::string> Captured(F write) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("orvl_instrument_" + std::to_string(::getpid()) + ".txt");
  const int unit = Find_Free_Unit_Number();
  EXPECT_EQ(Open_Unit(unit, path.string(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  write(unit);
  EXPECT_EQ(Close_Unit(unit), Iostat_OK);
  std::vector<std::string> lines;
  EXPECT_TRUE(Read_Text_File(path.string(), lines));
  std::filesystem::remove(path);
  return lines;
}

}  // namespace orvl
