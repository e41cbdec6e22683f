// The top of every main: what each kind of error that ends a run says, the status it gives,
// whether the closing prompt is due, and that the run's unfinished replacements are dropped.
#include "library/text/program_stop.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"

namespace orvl {
namespace {

TEST(Program_Stop, EachErrorEndsTheRunWithItsMessageAndStatus) {
  struct Case {
    const char* What;
    std::function<int()> Body;
    int Status;
    std::vector<std::string> Said;
    std::vector<bool> Prompts;
  };
  const Case cases[] = {
      {"a normal end", [] { return 0; }, 0, {}, {}},
      {"a stop", []() -> int { throw Program_Stop(" => ERROR: the file x.kup cannot be written", 2); }, 2,
       {" => ERROR: the file x.kup cannot be written"}, {true}},
      {"a stop of several lines without its prompt",
       []() -> int { throw Program_Stop({"", " => bad", " => Program terminated! "}, 1, false); }, 1,
       {"\n => bad\n => Program terminated! "}, {false}},
      {"a silent stop with status 0", []() -> int { throw Program_Stop(std::vector<std::string>{}, 0, false); }, 0, {},
       {false}},
      {"a stop written already", []() -> int { throw Written_Stop({" => said"}, 3); }, 3, {}, {true}},
      {"the library's fatal error", []() -> int { throw Fatal_Library_Error(" => Entry 9 outside the table", 4); }, 4, {},
       {true}},
      {"another exception", []() -> int { throw std::runtime_error("bad number"); }, 1, {" => bad number"}, {true}},
      {"no memory", []() -> int { throw std::bad_alloc(); }, 1, {" => std::bad_alloc"}, {true}},
      {"an unknown error", []() -> int { throw 42; }, 1, {" => The program stopped on an unknown error"}, {true}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> said;
    std::vector<bool> prompts;
    Program_End_Type end;
    end.Say = [&](const std::string& m) { said.push_back(m); };
    end.Finish = [&](bool prompt) { prompts.push_back(prompt); };
    EXPECT_EQ(Program_Main(c.Body, end), c.Status) << c.What;
    EXPECT_EQ(said, c.Said) << c.What;
    EXPECT_EQ(prompts, c.Prompts) << c.What;
  }
}

TEST(Program_Stop, ALibraryErrorIsRepeatedWhereTheProgramDoesSo) {
  std::vector<std::string> said;
  Program_End_Type end;
  end.Say = [&](const std::string& m) { said.push_back(m); };
  end.Repeat_Library_Errors = true;
  EXPECT_EQ(Program_Main([]() -> int { throw Fatal_Library_Error("no storage", 5); }, end), 5);
  EXPECT_EQ(said, std::vector<std::string>{" => no storage"});
}

TEST(Program_Stop, AStoppedRunLeavesTheFilesItWasReplacing) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("orvl_stop_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string out = (dir / "pyrite.int").string();
  std::ofstream(out) << "earlier results\n";
  const int status = Program_Main([&]() -> int {
    if (Open_Replacing_Unit(30, out) != Iostat_OK) return 9;
    Write_Record(30, "half of the new results");
    throw Program_Stop(" => too many atoms given!");
  });
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(Unit_Is_Connected(30));
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "earlier results");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file is left";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orvl
