// The console: exact texts of the messages, units, waits at end of input, the fatal report;
// an answer of up to 1 MiB is an answer, a longer one stops the program saying so (read no
// further than one character past the bound), and a wait for Enter ends at such a line as at
// a short one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/text/console_io.hpp"
#include "library/text/file_units.hpp"
#include "library/text/program_stop.hpp"
#include "library/text/text_lines.hpp"
#include "library/text/tests/console_capture.hpp"

using namespace orvl;

namespace {

using test::With_Stdin;
const auto& Capture = test::Capture_Stdout;

std::filesystem::path Scratch_File(const std::string& stem) { return test::Scratch_Path(stem + ".txt"); }

std::string Read_File(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The error `report` throws, with an empty standard input for its wait and its screen
/// lines dropped; a report that returns is a failure.
Fatal_Library_Error Fatal_Report(const std::function<void()>& report) {
  Fatal_Library_Error error("returned", 1);
  bool thrown = false;
  With_Stdin("", [&] {
    Capture([&] {
      try {
        report();
      } catch (const Fatal_Library_Error& e) {
        error = e;
        thrown = true;
      }
    });
  });
  EXPECT_TRUE(thrown) << "the fatal report returned";
  return error;
}

}  // namespace

TEST(ConsoleIo, WriteConsoleLineTable) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"abc", " =>abc\n"},        {" abc", " => abc\n"},  {"==> Title", "==> Title\n"},
      {"x=1", "x=1\n"},           {"   ", "  \n"},        {"", "  \n"},
      {"abc   ", " =>abc\n"},     {"=", "=\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Capture([&] { Write_Console_Line(c.in); }), c.out) << c.in;
}

TEST(ConsoleIo, InfoAndPrint) {
  EXPECT_EQ(Capture([] { Info_Message("done  "); }), " => done  \n");
  EXPECT_EQ(Capture([] { Print_Message("  text   "); }), "  text\n");
}

TEST(ConsoleIo, InfoMessageOnListingUnit) {
  const auto path = Scratch_File("orvl_console_info");
  const int u = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(u, path.string(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  const std::string out = Capture([&] { Info_Message("to file", u); });
  Close_Unit(u);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Read_File(path), " => to file\n");
  std::filesystem::remove(path);
}

TEST(ConsoleIo, ErrorReportNotFatal) {
  EXPECT_EQ(Capture([] { Error_Message_Stop("bad value  "); }), " => Message Error: bad value\n");
  EXPECT_EQ(Capture([] { Error_Message_Stop("bad value", std::nullopt, "Read_It  "); }),
            " => Error in Subroutine: Read_It\n => Message Error: bad value\n");
  EXPECT_EQ(Capture([] { Error_Message_Stop("bad value", 6, "Read_It", false); }),
            " => Error in Subroutine: Read_It\n => Message Error: bad value\n");
}

TEST(ConsoleIo, ReportToUnclosedUnitFallsBackToScreen) {
  EXPECT_EQ(Capture([] { Error_Message_Stop("lost?", 321); }), " => Message Error: lost?\n");
}

TEST(ConsoleIo, WaitReturnsAtEndOfInput) {
  std::string out;
  With_Stdin("", [&] { out = Capture([] { Wait_Message("Press enter: "); }); });
  EXPECT_EQ(out, " \nPress enter: ");
  With_Stdin("", [&] { out = Capture([] { Wait_Message(); }); });
  EXPECT_EQ(out, " \n");
}

TEST(ConsoleIo, TheClosingPromptReturnsAtTheEndOfInputAndAfterOneLine) {
  std::string out, second;
  With_Stdin("", [&] { out = Capture([] { FINISH_PROMPT(); }); });
  EXPECT_EQ(out, "\n => Press <Enter> to finish ...\n");
  With_Stdin("first\nsecond\n", [&] {
    Capture([] { FINISH_PROMPT(); });
    Read_Record(5, second);
  });
  EXPECT_EQ(second, "second");
}

TEST(ConsoleIo, WaitConsumesExactlyOneLine) {
  std::string second;
  With_Stdin("first\nsecond\n", [&] {
    Capture([] { Wait_Message("> "); });
    Read_Record(5, second);
  });
  EXPECT_EQ(second, "second");
}

// The fatal report: the program stops at its top, which catches the error the report
// throws once every unit is closed.
TEST(ConsoleIo, FatalReportThrowsWithNonZeroStatus) {
  const auto path = Scratch_File("orvl_console_fatal");
  const int u = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(u, path.string(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  const Fatal_Library_Error error = Fatal_Report([&] { Error_Message_Stop("cannot go on  ", u, "Setup", true); });
  EXPECT_EQ(error.Status, Fatal_Error_Exit_Status);
  EXPECT_STREQ(error.what(), "cannot go on");
  EXPECT_FALSE(Unit_Is_Connected(u));
  EXPECT_EQ(Read_File(path),
            " => Error in Subroutine: Setup\n => Message Error: cannot go on\n => Fatal error: the program stops here.\n");
  std::filesystem::remove(path);
}

TEST(ConsoleIo, FatalReportAsksForEnterOnScreen) {
  std::string screen;
  With_Stdin("", [&] {
    screen = Capture([] {
      try {
        Error_Message_Stop("stop", std::nullopt, std::nullopt, true);
        ADD_FAILURE() << "the fatal report returned";
      } catch (const Fatal_Library_Error& e) {
        EXPECT_EQ(e.Status, Fatal_Error_Exit_Status);
      }
    });
  });
  EXPECT_EQ(screen, " => Message Error: stop\n => Fatal error: the program stops here.\n\n => Press <enter> to finish \n");
}

TEST(ConsoleIo, AnAnswerIsBoundedAsALineOfAFile) {
  const std::string longest(Max_Console_Line, 'x');
  std::istringstream in(longest + "\nnext\n" + longest + "y" + std::string(100, 'z') + "\nlast\n");
  std::string line;
  ASSERT_TRUE(Get_Answer_Line(in, line));
  EXPECT_EQ(line, longest);
  ASSERT_TRUE(Get_Answer_Line(in, line));
  EXPECT_EQ(line, "next");
  try {
    Get_Answer_Line(in, line);
    ADD_FAILURE() << "an answer past the bound is refused";
  } catch (const Program_Stop& stop) {
    EXPECT_EQ(stop.Status, 1);
    EXPECT_FALSE(stop.Finish_Prompt);
    EXPECT_EQ(stop.Lines, (std::vector<std::string>{"", " => " + Answer_Too_Long_Text()}));
  }
  EXPECT_EQ(line.size(), Max_Console_Line + 1) << "read no further than one past the bound";
  EXPECT_EQ(Answer_Too_Long_Text(),
            "Error reading the answer on the standard input: it holds more than the 1048576 characters a line of this "
            "file may hold");
}

// The answer of a prompt read from the standard input's unit is bounded as one from a stream.
TEST(ConsoleIo, AnAnswerOfTheStandardInputsUnitIsBoundedToo) {
  const std::string longest(Max_Console_Line, 'x');
  With_Stdin(longest + "\n" + longest + "y\nlast\n", [&] {
    std::string line;
    EXPECT_EQ(Read_Answer_Record(line), Iostat_OK);
    EXPECT_EQ(line, longest);
    try {
      Read_Answer_Record(line);
      ADD_FAILURE() << "an answer past the bound is refused";
    } catch (const Program_Stop& stop) {
      EXPECT_EQ(stop.Status, 1);
      EXPECT_FALSE(stop.Finish_Prompt);
      EXPECT_EQ(stop.Lines, (std::vector<std::string>{"", " => " + Answer_Too_Long_Text()}));
    }
    // What is left of the input is read, so that no later read of the process takes it.
    while (Read_Record(Std_Input_Unit, line) == Iostat_OK) {
    }
  });
}

TEST(ConsoleIo, AWaitEndsAtALineOfAnyLength) {
  std::istringstream in(std::string(3 * Max_Console_Line, 'x'));
  Wait_For_Enter(in);
  EXPECT_TRUE(in.good()) << "the wait read no further than the bound";
  std::istringstream none("");
  Wait_For_Enter(none);
}
