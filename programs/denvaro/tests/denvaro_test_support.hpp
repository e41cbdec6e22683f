// denvaro_test_support.hpp
// What the calculator's tests read back: a whole file, lines expected in order, and a
// screen run in process with its console connected to files.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "programs/denvaro/calculator.hpp"

namespace dv_test {

inline std::string File_Text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// True when every line of `wanted` is found in `text`, in this order.
inline ::testing::AssertionResult Holds_In_Order(const std::string& text, const std::vector<std::string>& wanted) {
  std::size_t at = 0;
  for (const auto& w : wanted) {
    const std::size_t p = text.find(w, at);
    if (p == std::string::npos) return ::testing::AssertionFailure() << "missing \"" << w << "\" in:\n" << text;
    at = p + w.size();
  }
  return ::testing::AssertionSuccess();
}

/// One screen run: what it showed (the clearing sequence as a line "<clear>"), the log, and
/// the first line of the script it left unread ("<end>" when it read the whole script).
struct Screen_Result {
  std::string Screen;
  std::string Log;
  std::string Unread;
};

/// Runs `screen` on `calc` in the folder `dir`, with the console read from `input` and written
/// to screen.txt there, and the log Denvaro.log opened there as the program opens it; the
/// standard units and the working folder are given back afterwards.
inline Screen_Result Run_Screen(const std::filesystem::path& dir, dv::Calculator_Type& calc,
                                void (*screen)(dv::Calculator_Type&), const std::string& input) {
  using namespace orvl;
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::ofstream("input.txt", std::ios::binary) << input;
  Screen_Result r;
  EXPECT_EQ(Open_Unit(Std_Input_Unit, "input.txt", Unit_Status::Old, Unit_Action::Read), Iostat_OK);
  EXPECT_EQ(Open_Unit(Std_Output_Unit, "screen.txt", Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  dv::Open_Log(calc);
  EXPECT_TRUE(calc.Log_Open);
  screen(calc);
  if (!dv::Read_Answer(calc, 80, r.Unread)) r.Unread = "<end>";
  if (calc.Log_Open) Close_Unit(calc.Log_Unit);
  EXPECT_EQ(Close_Unit(Std_Output_Unit), Iostat_OK);
  EXPECT_EQ(Close_Unit(Std_Input_Unit), Iostat_OK);
  r.Screen = File_Text("screen.txt");
  for (std::size_t p; (p = r.Screen.find("\x1b[H\x1b[2J")) != std::string::npos;) r.Screen.replace(p, 7, "\n<clear>\n");
  r.Log = File_Text("Denvaro.log");
  std::filesystem::current_path(home);
  return r;
}

}  // namespace dv_test
