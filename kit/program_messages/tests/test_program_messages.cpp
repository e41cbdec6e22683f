// The windowed programs' messages: the boxes with their titles, icons, buttons and
// answers, the framed records on a unit, the stop that ends the program, and the Info
// Window.
#include "kit/program_messages.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kit/backend.hpp"
#include "kit/dialogs.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/file_units.hpp"

#include "kit/program_messages/tests/window_test_support.hpp"

namespace kit {
namespace {

namespace fs = std::filesystem;

using test::File_Lines;
using test::Boxes;

class WindowMessages : public test::Headless_Window_Test {
 protected:
  WindowMessages() : Headless_Window_Test("kit_program_messages_") {}
  /// The kit on a screen of screen_w x screen_h with the program's window main_w x main_h
  /// (0: the kit's default), placed by the kit.
  static void Start_On_Screen(int32_t screen_w, int32_t screen_h, int32_t main_w, int32_t main_h) {
    kit::Backend_Type b = kit::Headless_Backend({}, "test");
    b.Screen_Width = screen_w;
    b.Screen_Height = screen_h;
    kit::Start_Kit(b, {"prog"});
    kit::Window_Layout main;
    main.Title = "prog";
    main.Width = main_w;
    main.Height = main_h;
    ASSERT_TRUE(kit::Open_Main_Window(main));
  }
  /// Where the Info Window opens, and where the program's window stands (x, y, width and
  /// height of each), on a screen of screen_w x screen_h beside a window main_w x main_h.
  static std::array<int32_t, 8> Info_Beside(int32_t screen_w, int32_t screen_h, int32_t main_w, int32_t main_h) {
    Start_On_Screen(screen_w, screen_h, main_w, main_h);
    Write_Scroll_Text("a line", 0);
    std::array<int32_t, 8> at{};
    const int32_t w = Info_Window();
    EXPECT_GE(w, 1);
    EXPECT_TRUE(kit::Window_Position(w, at[0], at[1]));
    at[2] = kit::Window_Width(w);
    at[3] = kit::Window_Height(w);
    EXPECT_TRUE(kit::Window_Position(kit::Main_Window, at[4], at[5]));
    at[6] = kit::Window_Width(kit::Main_Window);
    at[7] = kit::Window_Height(kit::Main_Window);
    return at;
  }
  /// A listing on `unit` in the test's folder.
  fs::path Open_Listing(int unit, const std::string& name) {
    const fs::path p = dir_ / name;
    EXPECT_EQ(orvl::Open_Unit(unit, p.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
              orvl::Iostat_OK);
    return p;
  }
};

TEST_F(WindowMessages, EachBoxShowsItsTitleIconAndButtonsAndLeavesTheAnswer) {
  struct Case {
    std::function<void()> Show;
    const char* Answer;
    const char* Record;
    int32_t Result;
  };
  const std::vector<Case> cases = {
      {[] { Info_Message("Run finished  "); }, "ok", "box information|Information Message|Run finished   -> ok", 1},
      {[] { Warning_Message("Low counts"); }, "ok", "box exclamation|Warning Message|Low counts -> ok", 1},
      {[] { Error_Message("No phase"); }, "ok", "box exclamation|Error Message|No phase -> ok", 1},
      {[] { Question_Message("Go on?", "Convergence"); }, "yes", "box question|Convergence|Go on? -> yes", 1},
      {[] { Question_Message("Go on?", "Convergence"); }, "no", "box question|Convergence|Go on? -> no", 2},
      {[] { Question_Message("Go on?"); }, "yes", "box question||Go on? -> yes", 1},
      {[] { Stop_Message("Stop the run?", "Stop"); }, "yes", "box stop|Stop|Stop the run? -> yes", 1},
      {[] { Stop_Message("Stop the run?"); }, "no", "box stop||Stop the run? -> no", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Record);
    Start({std::string("answer ") + c.Answer});
    c.Show();
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.Record});
    EXPECT_EQ(kit::Dialog_Result(), c.Result);
    kit::Close_Kit();
  }
}

TEST_F(WindowMessages, ButtonSetsRefuseAnswersTheyDoNotHave) {
  // An OK box has no Yes; a Yes/No box has no OK.
  Start({"answer yes"});
  EXPECT_THROW(Info_Message("x"), kit::Kit_Failure);
  Start({"answer ok"});
  EXPECT_THROW(Question_Message("x"), kit::Kit_Failure);
  Start({"answer ok"});
  EXPECT_THROW(Stop_Message("x", "T"), kit::Kit_Failure);
}

TEST_F(WindowMessages, TitlesAreKeptInEightyColumns) {
  Start({"answer yes", "answer no"});
  const std::string long_title(100, 'T');
  Question_Message("q", long_title);
  EXPECT_EQ(Question_Title(), std::string(80, 'T'));
  Stop_Message("s");
  EXPECT_EQ(Stop_Title(), std::string(80, ' '));
  EXPECT_EQ(Boxes()[0], "box question|" + std::string(80, 'T') + "|q -> yes");
}

TEST_F(WindowMessages, FramedRecordsOnTheUnit) {
  struct Case {
    std::function<void(int32_t)> Write;
    std::vector<std::string> Lines;
  };
  const std::vector<Case> cases = {
      {[](int32_t u) { Info_Message("Done.   ", u); }, {"  ", "  Done.", "  "}},
      {[](int32_t u) { Warning_Message("Few points ", u); }, {" ****", " **** WARNING: Few points", " ****"}},
      {[](int32_t u) { Error_Message("Bad cell", u); }, {" ****", " **** ERROR: Bad cell", " ****", "  "}},
      {[](int32_t u) { Error_Message("Bad cell", u, "READ_CELL  "); },
       {" ****", " **** ERROR: Bad cell", " ****", "  ", " **** Subroutine: READ_CELL"}},
      {[](int32_t) { Info_Message("nothing written"); }, {}},
      {[](int32_t) { Error_Message("nothing written", std::nullopt, "R"); }, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    Start({"answer ok"});
    const fs::path p = Open_Listing(41, "case" + std::to_string(n++) + ".out");
    c.Write(41);
    orvl::Close_Unit(41);
    EXPECT_EQ(File_Lines(p), c.Lines);
    kit::Close_Kit();
  }
}

TEST_F(WindowMessages, AnErrorWithTheStopFlagEndsTheProgramWithItsFilesIntact) {
  Start({"answer ok"});
  const fs::path out = Open_Listing(41, "run.out");
  const fs::path other = Open_Listing(42, "run.sum");
  orvl::Write_Record(42, " summary line");
  try {
    Error_Message("Fatal", 41, "SETUP", true);
    FAIL() << "the program went on";
  } catch (const Window_Stop& stop) {
    EXPECT_NE(stop.Status, 0);
    EXPECT_STREQ(stop.what(), "Fatal");
  }
  EXPECT_FALSE(orvl::Unit_Is_Connected(41));
  EXPECT_FALSE(orvl::Unit_Is_Connected(42));
  EXPECT_EQ(File_Lines(out), (std::vector<std::string>{" ****", " **** ERROR: Fatal", " ****", "  ",
                                                       " **** Subroutine: SETUP", "",
                                                       " **** The Program Will Stop Here."}));
  EXPECT_EQ(File_Lines(other), std::vector<std::string>{" summary line"});
  EXPECT_EQ(Boxes(), std::vector<std::string>{"box exclamation|Error Message|Fatal -> ok"});
}

TEST_F(WindowMessages, TheStopFlagIsHonouredWithoutAUnit) {
  Start({"answer ok"});
  EXPECT_THROW(Error_Message("Fatal", std::nullopt, std::nullopt, true), Window_Stop);
  Start({"answer ok"});
  EXPECT_NO_THROW(Error_Message("Not fatal", std::nullopt, std::nullopt, false));
}

TEST_F(WindowMessages, AnUnattendedStopIsLoggedAndDoesNotWait) {
  // A script without an answer: the stop still ends the program; a box that does not stop
  // it is a fault of the script.
  Start({});
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(Error_Message("Fatal", std::nullopt, std::nullopt, true), Window_Stop);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "box exclamation|Error Message|Fatal\n");
  EXPECT_THROW(Error_Message("Not fatal"), kit::Kit_Failure);
  kit::Close_Kit();
  // Without a kit at all every box is logged and answered by its preselected button.
  ::testing::internal::CaptureStderr();
  Question_Message("Go on?", "Q");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "box question|Q|Go on?\n");
}

TEST_F(WindowMessages, TheInfoWindowOpensOnceAtHalfTheScreenAndOnlyGrows) {
  Start({});
  EXPECT_EQ(Info_Window(), -1);
  Write_Scroll_Text("first line   ", 0);
  const int32_t w = Info_Window();
  ASSERT_GE(w, 1) << kit::Kit_Error_Text();
  EXPECT_EQ(kit::Window_Title(w), "Info Window");
  EXPECT_EQ(kit::Selected_Window(), kit::Main_Window);
  EXPECT_EQ(kit::Window_Height(w), (kit::Screen_Height() + 1) / 2);
  Write_Scroll_Text("second line", 1);  // the kind of a later call is not applied
  Write_Scroll_Text("", 0);
  EXPECT_EQ(Info_Window(), w);
  EXPECT_EQ(kit::Window_Text(w), "first line\nsecond line\n\n");
  // A kit started afresh has no Info Window: the next line opens one again.
  kit::Close_Kit();
  Start({});
  EXPECT_EQ(Info_Window(), -1);
  Write_Scroll_Text("again", 7);
  ASSERT_GE(Info_Window(), 1);
  EXPECT_EQ(kit::Window_Text(Info_Window()), "again\n");
}

// The Info Window opens beside the program's window, within the screen, hiding at most a
// strip of it (a quarter at most): for the main windows of rivelo (the kit's default, half the screen, centred)
// and grivane (660 x 640, centred) on screens of 1024 x 768 and 1600 x 1000.
TEST_F(WindowMessages, TheInfoWindowOpensBesideTheProgramsWindow) {
  struct Case {
    int32_t screen_w, screen_h, main_w, main_h;
  };
  for (const Case& c : {Case{1024, 768, 0, 0}, Case{1600, 1000, 0, 0}, Case{1024, 768, 660, 640},
                        Case{1600, 1000, 660, 640}}) {
    const auto [x, y, iw, ih, mx, my, mw, mh] = Info_Beside(c.screen_w, c.screen_h, c.main_w, c.main_h);
    const std::string what = std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h) + " main " +
                             std::to_string(mw) + "x" + std::to_string(mh);
    EXPECT_GE(x, 0) << what;
    EXPECT_GE(y, 0) << what;
    EXPECT_LE(x + iw, c.screen_w) << what;
    EXPECT_LE(y + ih, c.screen_h) << what;
    EXPECT_EQ(ih, (c.screen_h + 1) / 2) << what;
    EXPECT_GE(iw, 360) << what;
    const int64_t dx = std::max(0, std::min(x + iw, mx + mw) - std::max(x, mx));
    const int64_t dy = std::max(0, std::min(y + ih, my + mh) - std::max(y, my));
    EXPECT_LE(dx * dy, int64_t{mw} * mh / 4) << what << ": the Info Window at " << x << "," << y;
    kit::Close_Kit();
  }
}

// A program's window that leaves no room beside it on the screen (zorvek's 800 x 500 plot
// on 1024 x 768): the Info Window stands at a lower corner of the screen, where it hides the
// least, and the upper third of the window (its bars, a plot's title and legend) stays in view.
TEST_F(WindowMessages, TheInfoWindowKeepsClearOfTheTopOfAWindowThatFillsTheScreen) {
  struct Case {
    int32_t screen_w, screen_h, main_w, main_h;
  };
  for (const Case& c : {Case{1024, 768, 800, 500}, Case{1024, 768, 900, 600}, Case{1280, 1024, 1100, 800}}) {
    const auto [x, y, iw, ih, mx, my, mw, mh] = Info_Beside(c.screen_w, c.screen_h, c.main_w, c.main_h);
    const std::string what = std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h) + " main " +
                             std::to_string(mw) + "x" + std::to_string(mh) + ": the Info Window at " +
                             std::to_string(x) + "," + std::to_string(y);
    EXPECT_GE(y, my + mh / 3) << what;
    EXPECT_LE(y + ih, c.screen_h) << what;
    EXPECT_LE(x + iw, c.screen_w) << what;
    EXPECT_GE(x, 0) << what;
    kit::Close_Kit();
  }
}

// A form that leaves no room beside it (grivane's 660 x 640 on 1024 x 768, its fields in a
// right-hand column and its push buttons in the bottom row): the Info Window, opened and
// widened by a long line, stands where it hides none of the controls, within the screen;
// narrower than its lines where no wider place keeps off them.
TEST_F(WindowMessages, TheInfoWindowKeepsOffTheControlsOfAForm) {
  struct Case {
    int32_t screen_w, screen_h;
  };
  const std::vector<kit::Control_Place> controls{
      {330, 10, 320, 24}, {330, 40, 320, 24}, {330, 300, 320, 24}, {330, 380, 320, 24}, {310, 600, 340, 30}};
  for (const Case& c : {Case{1024, 768}, Case{1280, 1024}}) {
    kit::Backend_Type b = kit::Headless_Backend({}, "test");
    b.Screen_Width = c.screen_w;
    b.Screen_Height = c.screen_h;
    b.Window_Controls = [&controls](int32_t window) {
      return window == kit::Main_Window ? controls : std::vector<kit::Control_Place>{};
    };
    kit::Start_Kit(b, {"prog"});
    kit::Window_Layout main;
    main.Title = "prog";
    main.Width = 660;
    main.Height = 640;
    ASSERT_TRUE(kit::Open_Main_Window(main));
    int32_t mx = 0, my = 0;
    ASSERT_TRUE(kit::Window_Position(kit::Main_Window, mx, my));
    const std::string what = std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h);
    for (const std::size_t columns : {std::size_t{20}, std::size_t{100}}) {
      Write_Scroll_Text(std::string(columns, 'a'), 0);
      const int32_t w = Info_Window();
      ASSERT_GE(w, 1);
      int32_t x = 0, y = 0;
      ASSERT_TRUE(kit::Window_Position(w, x, y));
      const int32_t iw = kit::Window_Width(w), ih = kit::Window_Height(w);
      const std::string at = what + ", lines of " + std::to_string(columns) + ": the Info Window at " +
                             std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(iw) + " x " +
                             std::to_string(ih);
      EXPECT_GE(x, 0) << at;
      EXPECT_GE(y, 0) << at;
      EXPECT_LE(x + iw, c.screen_w) << at;
      EXPECT_LE(y + ih, c.screen_h) << at;
      EXPECT_GE(iw, 360) << at;
      for (const kit::Control_Place& p : controls) {
        const bool apart = x + iw <= mx + p.X || mx + p.X + p.Width <= x || y + ih <= my + p.Y || my + p.Y + p.Height <= y;
        EXPECT_TRUE(apart) << at << " hides the control at " << p.X << "," << p.Y;
      }
    }
    kit::Close_Kit();
  }
}

// The Info Window is as wide as its lines need, up to the screen's width: it opens at the
// width of its first line, and a wider line widens it, within the screen.
TEST_F(WindowMessages, TheInfoWindowIsAsWideAsItsLinesUpToTheScreen) {
  struct Case {
    int32_t screen_w, screen_h;
    std::size_t first, later;  // characters of the first line and of a later one
  };
  for (const Case& c : {Case{1024, 768, 10, 64}, Case{1024, 768, 72, 72}, Case{1600, 1000, 10, 90},
                        Case{1024, 768, 10, 400}}) {
    Start_On_Screen(c.screen_w, c.screen_h, 0, 0);
    const std::string what = std::to_string(c.screen_w) + " wide, lines of " + std::to_string(c.first) + " and " +
                             std::to_string(c.later);
    Write_Scroll_Text(std::string(c.first, 'a'), 0);
    const int32_t w = Info_Window();
    ASSERT_GE(w, 1);
    EXPECT_GE(kit::Window_Width(w), std::min(kit::Text_Pane_Width(static_cast<int32_t>(c.first)), c.screen_w)) << what;
    Write_Scroll_Text(std::string(c.later, 'b'), 0);
    EXPECT_EQ(Info_Window(), w) << what;
    const int32_t iw = kit::Window_Width(w);
    EXPECT_GE(iw, std::min(kit::Text_Pane_Width(static_cast<int32_t>(c.later)), c.screen_w - 24)) << what;
    int32_t x = 0, y = 0;
    ASSERT_TRUE(kit::Window_Position(w, x, y));
    EXPECT_GE(x, 0) << what;
    EXPECT_LE(x + iw, c.screen_w) << what;
    EXPECT_EQ(kit::Window_Height(w), (c.screen_h + 1) / 2) << what;
    EXPECT_EQ(kit::Window_Text(w), std::string(c.first, 'a') + "\n" + std::string(c.later, 'b') + "\n");
    kit::Close_Kit();
  }
}

}  // namespace
}  // namespace kit

namespace {

// What a console program said, as a front's box shows it.
TEST(WindowMessagesText, ConsoleMessagesLoseTheirMarksAndBlankLines) {
  EXPECT_EQ(kit::Console_Message_Text(" => Error in line 3 of a.smb: KVEC\n\n   => stopped  \n"),
            "Error in line 3 of a.smb: KVEC\nstopped");
  EXPECT_EQ(kit::Console_Message_Text(" ==> Error: file\n"), "==> Error: file");
  EXPECT_EQ(kit::Console_Message_Text(""), "");
}

}  // namespace
