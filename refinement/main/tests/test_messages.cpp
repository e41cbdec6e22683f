// Message rule and the unit the messages go to.
#include "refinement/main/messages.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"

namespace ks {
namespace {

TEST(Messages, RuleOfTheMessageLine) {
  struct Case {
    const char* text;
    const char* line;
  };
  // An equals sign among the first two characters leaves the text as it is ("x=", "=="); from the
  // third on it does not count, so "x =" becomes " => x =". Trailing blanks go, and a text of
  // blanks alone gives two blanks.
  const Case cases[] = {
      {"", "  "},
      {"      ", "  "},
      {" => Reading control file *.PCR ...   ", " => Reading control file *.PCR ..."},
      {"=>       WARNING: error opening file kestrane.dim", "=>       WARNING: error opening file kestrane.dim"},
      {" Program interrupted", " =>  Program interrupted"},
      {"END ", " => END"},
      {"  ==> arrow", " =>   ==> arrow"},
      {"==", "=="},
      {"x=", "x="},
      {"x =", " => x ="},
      {"=", "="},
  };
  for (const auto& c : cases) EXPECT_EQ(Message_Line(c.text), c.line) << '"' << c.text << '"';
}

TEST(Messages, OperatingSystemCodeOfThisSystem) { EXPECT_EQ(OS_CODE, "LIN"); }

TEST(Messages, LinesGoToTheMessageUnit) {
  namespace fs = std::filesystem;
  const fs::path log = fs::temp_directory_path() / ("ks_messages_" + std::to_string(::getpid()) + ".log");
  ASSERT_EQ(orvl::Open_Unit(34, log.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
  MESSAGE_UNIT = 34;
  WRITE_MESSAGE(" first");
  WRITE_MESSAGE(" ");
  WRITE_MESSAGE(" => last");
  // MESSAGE_UNIT is shared by the whole program: without setting it back, messages of later tests
  // would go to the closed unit 34.
  MESSAGE_UNIT = 6;
  orvl::Close_Unit(34);
  std::vector<std::string> lines;
  ASSERT_TRUE(orvl::Read_Text_File(log.string(), lines));
  fs::remove(log);
  // " first" keeps its own blank after the added " => ", hence two blanks after the arrow.
  EXPECT_EQ(lines, (std::vector<std::string>{" =>  first", "  ", " => last"}));
}

TEST(Messages, UnitThatCannotBeWrittenSendsTheLineToTheScreen) {
  namespace fs = std::filesystem;
  const std::string stem = "ks_messages_" + std::to_string(::getpid()) + "_";
  const fs::path in = fs::temp_directory_path() / (stem + "input.txt");
  // Makes an empty file, so that there is one to open as Old for reading.
  std::FILE* f = std::fopen(in.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ASSERT_EQ(orvl::Open_Unit(36, in.string(), orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
  ASSERT_FALSE(orvl::Unit_Is_Connected(37));
  ::testing::internal::CaptureStdout();
  MESSAGE_UNIT = 37;  // a log unit that was never opened
  WRITE_MESSAGE("   Standard dimensions are adopted");
  MESSAGE_UNIT = 36;  // a unit open for reading only
  WRITE_MESSAGE("=> read-only");
  MESSAGE_UNIT = 6;
  // Flushed before the capture ends, so that no line is still held in the unit's buffer.
  orvl::Flush_Unit(6);
  const std::string out = ::testing::internal::GetCapturedStdout();
  orvl::Close_Unit(36);
  fs::remove(in);
  EXPECT_EQ(out, " =>    Standard dimensions are adopted\n=> read-only\n");
  // The failed write must not have connected unit 37 as a side effect.
  EXPECT_FALSE(orvl::Unit_Is_Connected(37));
}

}  // namespace
}  // namespace ks

TEST(MessageStop, EndsTheProgramWithAFailureStatusOnlyWhenAsked) {
  // With 0 the call returns; reaching the next statement is the check.
  ks::WRITE_MESSAGE_STOP(" still running", 0);
  // The call ends its process, so EXPECT_EXIT runs it in a child and looks at that one's status.
  EXPECT_EXIT(ks::WRITE_MESSAGE_STOP(" Program interrupted", 1), ::testing::ExitedWithCode(1), "");
}
