// Message rule and the unit the messages go to.
#include "refinement/main/messages.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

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
  MESSAGE_UNIT = 6;
  orvl::Close_Unit(34);
  std::vector<std::string> lines;
  ASSERT_TRUE(orvl::Read_Text_File(log.string(), lines));
  fs::remove(log);
  EXPECT_EQ(lines, (std::vector<std::string>{" =>  first", "  ", " => last"}));
}

}  // namespace
}  // namespace ks
