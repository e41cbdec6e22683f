// Tests of the message loop: kinds and values, pointer units, switched reports, timers,
// peeking, timed waits, and a script that runs out or holds a bad line.
#include "kit/backend.hpp"
#include "kit/messages.hpp"
#include "kit/selectors.hpp"

#include "kit_fixture.hpp"

namespace {
using namespace kit_test;
using kit::Message_Kind;
using kit::Message_Type;

// Runs the message loop on short scripts and checks what each wait or peek hands back. Script
// lines are read one at a time as messages are asked for, so a call made between two waits, such
// as switching a report or stopping a timer, decides what becomes of the lines after it. A line
// that yields no message is passed over within the same wait, and several tests then look up the
// recorded reason. The clock timer test supplies a backend of its own instead of a script, and the
// last test loads its script from a file.
TEST(Kit_Message_Kinds, HaveTheNumbersProgramsCompare) {
  EXPECT_EQ(static_cast<int>(Message_Kind::None), -1);
  EXPECT_EQ(static_cast<int>(Message_Kind::Command), 2);
  EXPECT_EQ(static_cast<int>(Message_Kind::Push_Button), 3);
  EXPECT_EQ(static_cast<int>(Message_Kind::Press), 4);
  EXPECT_EQ(static_cast<int>(Message_Kind::Release), 5);
  EXPECT_EQ(static_cast<int>(Message_Kind::Move), 6);
  EXPECT_EQ(static_cast<int>(Message_Kind::Expose), 7);
  EXPECT_EQ(static_cast<int>(Message_Kind::Resize), 8);
  EXPECT_EQ(static_cast<int>(Message_Kind::Close_Request), 9);
  EXPECT_EQ(static_cast<int>(Message_Kind::Field_Changed), 10);
}

class Kit_Messages : public Kit_Test {};

TEST_F(Kit_Messages, CommandsFromMenuToolbarAndKeys) {
  Start_With_Window({"menu 40005", "tool 40001", "key ctrl+o", "key F5", "# a comment", "", "close"});
  Message_Type m;
  // The menu and tool lines carry their numbers, while ctrl+o and F5 are looked up as accelerators
  // and give 40001 and 40005. The comment and the blank line yield nothing, so the fifth wait gets
  // the close.
  for (int32_t expected : {40005, 40001, 40001, 40005}) {
    kit::Wait_Message(m);
    EXPECT_EQ(m.Kind, Message_Kind::Command);
    EXPECT_EQ(m.Value, expected);
    EXPECT_EQ(m.Window, kit::Main_Window);
  }
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Close_Request);
}

TEST_F(Kit_Messages, GreyedOrUnknownCommandsAreDroppedAndRecorded) {
  Start_With_Window({"menu 40002", "menu 49999", "key Alt+Q", "menu 40001"});
  Message_Type m;
  // One wait passes over three dropped lines and returns the fourth. The records name the script
  // and count its lines from 1.
  kit::Wait_Message(m);
  EXPECT_EQ(m.Value, 40001);
  EXPECT_TRUE(Recorded("dropped test.script:1: command 40002 is greyed"));
  EXPECT_TRUE(Recorded("dropped test.script:2: no command 49999"));
  EXPECT_TRUE(Recorded("dropped test.script:3: no accelerator Alt+Q"));
}

TEST_F(Kit_Messages, PointerInGraphicsUnitsAndPixelsWithKeyState) {
  Start_With_Window({"press 1 0.25 0.75 5", "wheel down 0.5 0.5", "press 3 1 0"});
  Message_Type m;
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Press);
  EXPECT_EQ(m.Value, kit::Button_Left);
  EXPECT_DOUBLE_EQ(m.X, 0.25);
  EXPECT_DOUBLE_EQ(m.Y, 0.75);
  // X is 0.25 * 800 = 200. Y runs upwards in graphics units, so its pixel is (1 - 0.75) * 600 =
  // 150.
  EXPECT_EQ(m.Pixel_X, 200);  // 800 x 600 window, pixels counted downwards
  EXPECT_EQ(m.Pixel_Y, 150);
  // The last number of the press line, 5, is the key state. The other two pointer lines leave it
  // out and are still accepted.
  EXPECT_EQ(m.State, kit::State_Ctrl + kit::State_Left);
  kit::Wait_Message(m);
  EXPECT_EQ(m.Value, kit::Wheel_Down);
  kit::Wait_Message(m);
  EXPECT_EQ(m.Value, kit::Button_Right);
  // The corner 1 0 maps to the full window size, 800 and 600, not to 799 and 599.
  EXPECT_EQ(m.Pixel_X, 800);
  EXPECT_EQ(m.Pixel_Y, 600);
}

TEST_F(Kit_Messages, MovesAndReleasesOnlyWhileSwitchedOn) {
  Start_With_Window({"move 0.1 0.1", "release 1 0.1 0.1", "menu 40001", "move 0.2 0.3", "release 1 0.4 0.5",
                     "menu 40001", "move 0.9 0.9", "menu 40005"});
  Message_Type m;
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Command);  // the move and release went unreported
  // The switch acts on lines not yet read. The first move and release were consumed by the wait
  // above and do not come back.
  kit::Set_Report(kit::Report_Kind::Move, true);
  kit::Set_Report(kit::Report_Kind::Release, true);
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Move);
  EXPECT_DOUBLE_EQ(m.Y, 0.3);
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Release);
  kit::Wait_Message(m);
  // The second command has just been taken and the move to 0.9 is still unread, so switching off
  // here makes the next wait skip to 40005.
  kit::Set_Report(kit::Report_Kind::Move, false);
  EXPECT_FALSE(kit::Report_On(kit::Report_Kind::Move));
  kit::Wait_Message(m);
  EXPECT_EQ(m.Value, 40005);
}

TEST_F(Kit_Messages, ResizeChangesTheWindowAndExposeFollows) {
  Start_With_Window({"resize 1024 700", "expose"});
  Message_Type m;
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Resize);
  // The window already has its new size when the wait returns the Resize message.
  EXPECT_EQ(kit::Window_Width(kit::Main_Window), 1024);
  EXPECT_EQ(kit::Window_Height(kit::Main_Window), 700);
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Expose);
}

TEST_F(Kit_Messages, ScriptedTimersOnlyWhileRunning) {
  Start_With_Window({"timer 3", "timer 3", "timer 4", "menu 40001"});
  kit::Start_Timer(3, 500);
  Message_Type m;
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Timer);
  EXPECT_EQ(m.Value, 3);
  // The second "timer 3" line is still unread here, so it is dropped. Timer 4 was not started, so
  // one wait passes both lines and reaches the command.
  kit::Stop_Timer(3);
  EXPECT_FALSE(kit::Timer_Running(3));
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Command);
  EXPECT_TRUE(Recorded("dropped test.script:2: timer 3 is not running"));
}

TEST_F(Kit_Messages, ClockTimersFireInAnInteractiveBackend) {
  // A backend with no events of its own: only the clock gives messages.
  kit::Backend_Type b;
  // An empty optional means that no event is at hand, which is not the end of the input: the wait
  // below goes on until the timer is due.
  b.Next_Event = [](bool) { return std::optional<kit::Event_Type>{}; };
  kit::Start_Kit(b, {"x"});
  kit::Start_Timer(7, 20);
  Message_Type m;
  // The peek comes right after the start, before the interval of 20 has run out, and returns
  // without waiting for it.
  EXPECT_EQ(kit::Peek_Message(m), Message_Kind::None);
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Timer);
  EXPECT_EQ(m.Value, 7);
}

TEST_F(Kit_Messages, PeekReportsAnEmptyQueueAndWaitFailsAtTheEnd) {
  Start_With_Window({"menu 40001"});
  Message_Type m;
  EXPECT_EQ(kit::Peek_Message(m), Message_Kind::Command);
  EXPECT_EQ(kit::Peek_Message(m), Message_Kind::None);
  // An empty queue also resets the message passed in, so the command of the first peek does not
  // linger in it.
  EXPECT_EQ(m.Kind, Message_Kind::None);
  try {
    // Nothing more can arrive once the script is used up, so the wait throws instead of blocking
    // the test run.
    kit::Wait_Message(m);
    FAIL() << "a wait after the last line must fail";
  } catch (const kit::Kit_Failure& e) {
    EXPECT_NE(std::string(e.what()).find("script ended"), std::string::npos);
  }
}

TEST_F(Kit_Messages, AMessageReturnedComesAgainBeforeTheRest) {
  Start_With_Window({"move 0.1 0.2", "menu 40001", "move 0.3 0.4"});
  kit::Set_Report(kit::Report_Kind::Move, true);
  Message_Type m;
  ASSERT_EQ(kit::Peek_Message(m), Message_Kind::Move);
  ASSERT_EQ(kit::Peek_Message(m), Message_Kind::Command);
  // Both the move and the command have been taken by now. Only the command is given back, so it
  // comes next, ahead of the unread move to 0.3.
  kit::Return_Message(m);
  kit::Return_Message(Message_Type{});  // nothing to give back
  Message_Type again;
  kit::Wait_Message(again);
  EXPECT_EQ(again.Kind, Message_Kind::Command);
  EXPECT_EQ(again.Value, 40001);
  kit::Wait_Message(again);
  EXPECT_EQ(again.Kind, Message_Kind::Move);
  EXPECT_DOUBLE_EQ(again.X, 0.3);
  EXPECT_EQ(kit::Peek_Message(again), Message_Kind::None);
}

TEST_F(Kit_Messages, TimedWaitDispatchesWhatArrives) {
  Start_With_Window({"menu 40001", "expose"});
  std::vector<Message_Kind> seen;
  // The handler gets the messages in script order. Running out of lines here ends quietly, unlike
  // in Wait_Message.
  kit::Timed_Wait(30, [&](const Message_Type& m) { seen.push_back(m.Kind); });
  EXPECT_EQ(seen, (std::vector<Message_Kind>{Message_Kind::Command, Message_Kind::Expose}));
}

TEST_F(Kit_Messages, BadScriptLinesFailWithTheirLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"menu x", "test.script:1: \"x\" is not an integer"},
      {"jump 3", "unknown event \"jump\""},
      {"press 1 0.5", "a number is missing"},
      {"check 1005 maybe", "check wants on or off"},
      {"answer yes", "an answer, but no box or selector is shown"},
  };
  for (const auto& [line, message] : cases) {
    // Each case starts the kit afresh with one line. The bad line is reported by the wait that
    // reads it, not by the start.
    Start_With_Window({line});
    Message_Type m;
    try {
      kit::Wait_Message(m);
      // ADD_FAILURE lets the remaining cases run, where FAIL would leave the test.
      ADD_FAILURE() << line;
    } catch (const kit::Kit_Failure& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

TEST_F(Kit_Messages, WindowLineAimsLaterPointerEvents) {
  Start_With_Window({"window 4", "press 1 0.5 0.5", "close"});
  Message_Type m;
  // The window line gives no message itself. It stays in force for the lines after it, and here
  // the close carries window 4 too.
  kit::Wait_Message(m);
  EXPECT_EQ(m.Window, 4);
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Close_Request);
  EXPECT_EQ(m.Window, 4);
}

TEST_F(Kit_Messages, RepaintsServedWhileBusyKeepOnlyExposeAndResize) {
  kit::Serve_Repaints();  // before the kit is started: nothing
  Start_With_Window({"expose", "resize 640 480", "menu 40001", "expose"});
  kit::Serve_Repaints();  // a busy program: the repaints up to the command are taken
  // The first expose and the resize were taken and kept. The command stops the serving, so it and
  // the expose behind it remain.
  EXPECT_EQ(kit::Headless_Lines_Left(), 2);
  Message_Type m;
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Expose);
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Resize);
  // The value of a Resize message is the new width.
  EXPECT_EQ(m.Value, 640);
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Command);
}

TEST_F(Kit_Messages, InputServedWhileBusyIsPolledAtCheckpoints) {
  kit::Serve_Input();  // before the kit is started: nothing
  EXPECT_FALSE(kit::Take_Command(40001));
  Start_With_Window({"expose", "menu 40005", "key Ctrl+O", "answer ok", "menu 40004"});
  // A checkpoint of a long run: the commands and repaints up to the box's answer are taken.
  kit::Serve_Input();
  // The expose, 40005 and the key's 40001 were taken. The answer line stops the reading, which
  // leaves it and 40004.
  EXPECT_EQ(kit::Headless_Lines_Left(), 2);
  // Take_Command finds its command behind the expose and 40005 and removes that one alone, so the
  // others keep their order.
  EXPECT_TRUE(kit::Take_Command(40001)) << "polled by the computation";
  EXPECT_FALSE(kit::Take_Command(40001)) << "once";
  EXPECT_FALSE(kit::Take_Command(40004)) << "not yet given";
  // The box uses up the answer line, which clears the way to 40004 for the waits below.
  EXPECT_EQ(kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Information, "done", "Run"), kit::Box_Answer::Ok);
  // What the computation did not take reaches the program's loop, in order.
  Message_Type m;
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, Message_Kind::Expose);
  kit::Wait_Message(m);
  EXPECT_EQ(m.Value, 40005);
  kit::Wait_Message(m);
  EXPECT_EQ(m.Value, 40004);
}

TEST_F(Kit_Messages, ScriptFromAFileNamedByTheEnvironment) {
  const std::string path = ::testing::TempDir() + "kit_env_script.txt";
  { std::ofstream(path) << "menu 40001\r\nclose\r\n"; }
  ::setenv("KIT_SCRIPT", path.c_str(), 1);
  // The stream was closed at the end of its block, so the file is complete before it is read here.
  kit::Start_Headless_From_Environment({"prog"});
  kit::Use_Resources(Test_Resources());
  kit::Window_Layout layout;
  layout.Menu = Main_Menu;
  kit::Open_Main_Window(layout);
  Message_Type m;
  kit::Wait_Message(m);
  // The line ends in a carriage return, which must be stripped or the number would not parse.
  EXPECT_EQ(m.Value, 40001);
  // Only the close is left: the line end after it does not count as another line.
  EXPECT_EQ(kit::Headless_Lines_Left(), 1);
  ::unsetenv("KIT_SCRIPT");
  EXPECT_THROW(kit::Start_Headless_From_Environment({"prog"}), kit::Kit_Failure);
  EXPECT_THROW(kit::Headless_Backend_From_File(path + ".missing"), kit::Kit_Failure);
  std::remove(path.c_str());
}

}  // namespace
