// Console messages: exact texts, units, waits at end of input, fatal stop.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "console_capture.hpp"
#include "library/numerics/console_io.hpp"
#include "library/text/file_units.hpp"

using namespace orvl;

namespace {

using test::With_Stdin;
const auto& Capture = test::Capture_Stdout;

std::filesystem::path Scratch_File(const std::string& stem) { return test::Scratch_Path(stem + ".txt"); }

// A file that cannot be opened reads as an empty string, so a missing report shows up as a text
// mismatch in the caller's check.
std::string Read_File(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(ConsoleIo, WriteConsoleLineTable) {
  struct Case { const char* in; const char* out; };
  // Trailing blanks are dropped first. Text containing "=" is then written as it stands, other
  // text gets " =>" in front, and blank or empty text becomes a line of two spaces: "abc   " gives
  // " =>abc", "x=1" stays "x=1".
  const Case cases[] = {
      {"abc", " =>abc\n"},        {" abc", " => abc\n"},  {"==> Title", "==> Title\n"},
      {"x=1", "x=1\n"},           {"   ", "  \n"},        {"", "  \n"},
      {"abc   ", " =>abc\n"},     {"=", "=\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Capture([&] { Write_Console_Line(c.in); }), c.out) << c.in;
}

TEST(ConsoleIo, InfoAndPrint) {
  // Info_Message keeps trailing blanks, while Print_Message drops them and keeps the leading ones.
  EXPECT_EQ(Capture([] { Info_Message("done  "); }), " => done  \n");
  EXPECT_EQ(Capture([] { Print_Message("  text   "); }), "  text\n");
}

TEST(ConsoleIo, InfoMessageOnListingUnit) {
  const auto path = Scratch_File("orvl_console_info");
  const int u = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(u, path.string(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  const std::string out = Capture([&] { Info_Message("to file", u); });
  // Closing the unit before the file is read back keeps the check independent of any output
  // buffering.
  Close_Unit(u);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Read_File(path), " => to file\n");
  std::filesystem::remove(path);
}

TEST(ConsoleIo, ErrorReportNotFatal) {
  EXPECT_EQ(Capture([] { Error_Message_Stop("bad value  "); }), " => Message Error: bad value\n");
  EXPECT_EQ(Capture([] { Error_Message_Stop("bad value", std::nullopt, "Read_It  "); }),
            " => Error in Subroutine: Read_It\n => Message Error: bad value\n");
  // Unit 6 gives the same screen text as no unit, and an explicit false the same as leaving the
  // last argument out.
  EXPECT_EQ(Capture([] { Error_Message_Stop("bad value", 6, "Read_It", false); }),
            " => Error in Subroutine: Read_It\n => Message Error: bad value\n");
}

TEST(ConsoleIo, ReportToUnclosedUnitFallsBackToScreen) {
  // Nothing here opens unit 321, so the report has to reach standard output instead of being lost.
  EXPECT_EQ(Capture([] { Error_Message_Stop("lost?", 321); }), " => Message Error: lost?\n");
}

TEST(ConsoleIo, WaitReturnsAtEndOfInput) {
  std::string out;
  With_Stdin("", [&] { out = Capture([] { Wait_Message("Press enter: "); }); });
  EXPECT_EQ(out, " \nPress enter: ");
  With_Stdin("", [&] { out = Capture([] { Wait_Message(); }); });
  EXPECT_EQ(out, " \n");
}

TEST(ConsoleIo, WaitConsumesExactlyOneLine) {
  std::string second;
  // A wait that read nothing would leave "first" for Read_Record, and one that read too much would
  // lose "second".
  With_Stdin("first\nsecond\n", [&] {
    Capture([] { Wait_Message("> "); });
    Read_Record(5, second);
  });
  EXPECT_EQ(second, "second");
}

TEST(ConsoleIoDeathTest, FatalReportStopsWithNonZeroStatus) {
  // In this style the child process runs the test again from its start, so Scratch_File must give
  // the same path in both processes for the parent to find the child's report.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto path = Scratch_File("orvl_console_fatal");
  EXPECT_EXIT(
      {
        std::freopen("/dev/null", "r", stdin);
        const int u = Find_Free_Unit_Number();
        Open_Unit(u, path.string(), Unit_Status::Replace, Unit_Action::Write);
        Error_Message_Stop("cannot go on", u, "Setup", true);
      },
      testing::ExitedWithCode(Fatal_Error_Exit_Status), "");
  // The child never calls Close_Unit, so the fatal stop itself must leave the complete text in the
  // file. The request to press enter is absent from it.
  EXPECT_EQ(Read_File(path),
            " => Error in Subroutine: Setup\n => Message Error: cannot go on\n => Fatal error: the program stops here.\n");
  std::filesystem::remove(path);
}

TEST(ConsoleIoDeathTest, FatalReportAsksForEnterOnScreen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The death-test child writes its standard output to a file we read back.
  const auto path = Scratch_File("orvl_console_screen");
  // With standard input at /dev/null the wait for enter meets end of input, so the child exits
  // instead of hanging. The empty pattern accepts whatever is on standard error.
  EXPECT_EXIT(
      {
        std::freopen("/dev/null", "r", stdin);
        std::freopen(path.c_str(), "w", stdout);
        Error_Message_Stop("stop", std::nullopt, std::nullopt, true);
      },
      testing::ExitedWithCode(Fatal_Error_Exit_Status), "");
  EXPECT_EQ(Read_File(path),
            " => Message Error: stop\n => Fatal error: the program stops here.\n\n => Press <enter> to finish \n");
  std::filesystem::remove(path);
}
