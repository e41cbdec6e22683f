// Message rule, the unit the messages go to, and the fatal stop.
#include "refinement/messages/messages.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "library/numerics/random_deviates.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"

namespace ks {
namespace {

// An "=" among the first two characters marks a text as already begun, and it keeps its start.
// Other texts get " => " in front, and trailing blanks go. So "x=" stays, while "x =", with its
// "=" third, becomes " => x =". A text that is empty or all blanks becomes two blanks.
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
  // The process number in the name keeps test processes running side by side off each other's
  // file.
  const fs::path log = fs::temp_directory_path() / ("ks_messages_" + std::to_string(::getpid()) + ".log");
  ASSERT_EQ(orvl::Open_Unit(34, log.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
  Messages_Type& messages = test::Test_Run().Messages;
  messages.MESSAGE_UNIT = 34;
  WRITE_MESSAGE(messages, " first");
  WRITE_MESSAGE(messages, " ");
  WRITE_MESSAGE(messages, " => last");
  // The message object belongs to the shared test run, so the unit goes back to 6, the screen, for
  // the tests that follow.
  messages.MESSAGE_UNIT = 6;
  // Closed before the file is read back, so that no line is still waiting in a buffer.
  orvl::Close_Unit(34);
  std::vector<std::string> lines;
  ASSERT_TRUE(orvl::Read_Text_File(log.string(), lines));
  fs::remove(log);
  // The middle line shows that a blank message still takes a line of its own, and that its two
  // blanks survive the reading.
  EXPECT_EQ(lines, (std::vector<std::string>{" =>  first", "  ", " => last"}));
}

TEST(Messages, UnitThatCannotBeWrittenSendsTheLineToTheScreen) {
  namespace fs = std::filesystem;
  const std::string stem = "ks_messages_" + std::to_string(::getpid()) + "_";
  const fs::path in = fs::temp_directory_path() / (stem + "input.txt");
  // Creates an empty file, since the unit is next opened with status Old, for a file that already
  // exists.
  std::FILE* f = std::fopen(in.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ASSERT_EQ(orvl::Open_Unit(36, in.string(), orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
  // The first case rests on unit 37 having no file, so a connection left by another test ends this
  // one here.
  ASSERT_FALSE(orvl::Unit_Is_Connected(37));
  ::testing::internal::CaptureStdout();
  Messages_Type& messages = test::Test_Run().Messages;
  messages.MESSAGE_UNIT = 37;  // a log unit that was never opened
  WRITE_MESSAGE(messages, "   Standard dimensions are adopted");
  messages.MESSAGE_UNIT = 36;  // a unit open for reading only
  WRITE_MESSAGE(messages, "=> read-only");
  messages.MESSAGE_UNIT = 6;
  // Pushes out what unit 6 still holds while the capture is on; text flushed later would miss
  // `out`.
  orvl::Flush_Unit(6);
  const std::string out = ::testing::internal::GetCapturedStdout();
  orvl::Close_Unit(36);
  fs::remove(in);
  // The message rule holds on the fallback path too: the first line gains its arrow, the second
  // has its "=" in front and stays as given.
  EXPECT_EQ(out, " =>    Standard dimensions are adopted\n=> read-only\n");
  // Falling back to the screen must not connect the unit as a side effect.
  EXPECT_FALSE(orvl::Unit_Is_Connected(37));
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

// A stop writes its message, closes every unit and throws the fatal error that the run
// driver turns into the exit status.
TEST(MessageStop, StopsTheRunWithAFailureStatusOnlyWhenAsked) {
  // Refers to the same object whose unit Stop_With_Messages switches, so the calls in the lambdas
  // write to its file although the reference is taken earlier.
  const Messages_Type& messages = test::Test_Run().Messages;
  // A last argument of 0 writes the line and returns; with 1 below, the same call throws.
  const test::Stop_Type going_on =
      test::Stop_With_Messages([&] { WRITE_MESSAGE_STOP(messages, " still running", 0); });
  EXPECT_FALSE(going_on.Stopped);
  EXPECT_EQ(going_on.Messages, " =>  still running\n");
  const std::string other = ::testing::TempDir() + "ks_message_stop_" + std::to_string(::getpid()) + ".txt";
  // Unit 41 has no part in the messages. It is open only to show, once the stop is over, that
  // units other than the message unit are closed too.
  ASSERT_EQ(orvl::Open_Unit(41, other, orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
  const test::Stop_Type stop =
      test::Stop_With_Messages([&] { WRITE_MESSAGE_STOP(messages, " Program interrupted", 1); });
  EXPECT_TRUE(stop.Stopped);
  EXPECT_EQ(stop.Status, 1);
  EXPECT_EQ(stop.Lines, std::vector<std::string>{" =>  Program interrupted"});
  // Stop_With_Messages hands the caught error to Write_Fatal_Error as well, so a single line here
  // also shows that a message already written is not repeated.
  EXPECT_EQ(stop.Messages, " =>  Program interrupted\n");
  EXPECT_FALSE(orvl::Unit_Is_Connected(41));
  std::remove(other.c_str());
}

// Iterations 20, 21, 60 and 99 of a parallel loop stop the run: the message of 20 alone is
// written, once the loop is done, on any number of threads; the error then leaves the loop.
TEST(MessageStop, AStopInsideAParallelLoopIsWrittenOnceForItsLowestIteration) {
  const Messages_Type& messages = test::Test_Run().Messages;
  // The thread count changes which stops meet. With 1 thread one block holds all four; with 4,
  // blocks of 25 put 20 and 21 in the first, 60 in the third and 99 in the last, so three threads
  // can stop at once.
  for (const int threads : {1, 2, 4, 7}) {
    const test::Stop_Type stop = test::Stop_With_Messages([&] {
      // An exception may not leave an OpenMP region, so each iteration runs through this object,
      // which holds the errors until the loop is over.
      orvl::Parallel_Loop_Errors errors;
#pragma omp parallel for schedule(static) num_threads(threads)
      for (int i = 0; i < 100; ++i)
        errors.Run(i, [&] {
          if (i == 20 || i == 21 || i == 60 || i == 99) Fatal_Stop(messages, " Stop at point " + std::to_string(i));
        });
      // Back on one thread, outside the region, the error can be written and thrown on to
      // Stop_With_Messages.
      Rethrow_Loop_Error(messages, errors);
    });
    EXPECT_TRUE(stop.Stopped) << threads;
    EXPECT_EQ(stop.Lines, std::vector<std::string>{" =>  Stop at point 20"}) << threads;
    EXPECT_EQ(stop.Messages, " =>  Stop at point 20\n") << threads;
  }
  // A loop without a stop goes on.
  orvl::Parallel_Loop_Errors none;
#pragma omp parallel for schedule(static) num_threads(4)
  for (int i = 0; i < 100; ++i) none.Run(i, [] {});
  // With no error recorded the call simply returns, so it can follow every such loop
  // unconditionally.
  EXPECT_NO_THROW(Rethrow_Loop_Error(messages, none));
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

// `kind` picks the numbers: 0 none, and the tail is dropped too; 1 the integer, 8 wide; 2 the
// real, 12 wide; 3 both, joined by " and ". The arrow here is " =>" with no blank after it, so the
// blank in " => Cycle:" comes from the text itself. A text starting with "==>" gets three blanks
// instead.
TEST(Messages, LineWithANumber) {
  struct Case {
    const char* text;
    std::int32_t i;
    float x;
    std::int32_t kind;
    const char* tail;
    const char* line;
  };
  const Case cases[] = {
      {" Cycle:", 12, 0.0f, 1, nullptr, " => Cycle:      12"},
      {" Cycle:", 12, 0.0f, 0, nullptr, " => Cycle:"},
      {" Cycle:", 12, 0.0f, 1, "done", " => Cycle:      12 done"},
      {" Cycle:", 12, 0.0f, 0, "done", " => Cycle:"},
      {" Values:", 5, 0.25f, 3, nullptr, " => Values:       5 and   0.2500    "},
      {" Chi2:", 0, 1234.5f, 2, nullptr, " => Chi2:   1234."},
      {"==> Chi2:", 0, 1.0e-6f, 2, nullptr, "   ==> Chi2:  0.1000E-05"},
  };
  for (const auto& c : cases) {
    const std::string got = c.tail ? Message_Num_Line(c.text, c.i, c.x, c.kind, c.tail, true)
                                   : Message_Num_Line(c.text, c.i, c.x, c.kind);
    // Only the expected text is trimmed, so the function itself must drop the blanks that end the
    // real's field, such as the four after 0.2500.
    EXPECT_EQ(got, orvl::Trim_Text(c.line)) << c.text << " kind " << c.kind;
  }
}

TEST(Messages, RunClockLines) {
  EXPECT_EQ(Cpu_Time_Seconds_Line(75.0f), "              CPU Time:    75.000 seconds");
  // 75 s / 60 = 1.250 minutes.
  EXPECT_EQ(Cpu_Time_Minutes_Line(75.0f), "                            1.250 minutes");
}

TEST(Messages, RunClockReportGoesToTheMessageUnitAndBothListings) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("ks_clock_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ASSERT_EQ(orvl::Open_Unit(7, (dir / "a.out").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write), 0);
  ASSERT_EQ(orvl::Open_Unit(8, (dir / "a.sum").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write), 0);
  Messages_Type& messages = test::Test_Run().Messages;
  ::testing::internal::CaptureStdout();
  WRITE_CPU_TIME(messages, 1);
  WRITE_CPU_TIME(messages, 2);
  orvl::Flush_Unit(6);
  const std::string screen = ::testing::internal::GetCapturedStdout();
  orvl::Close_Unit(7);
  orvl::Close_Unit(8);
  // The searched text stops at "0.0", leaving the later decimals free to vary; a time of 0.1 s or
  // more would not match.
  EXPECT_NE(screen.find("  \n  \n =>               CPU Time:     0.0"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" minutes\n"), std::string::npos);
  for (const char* f : {"a.out", "a.sum"}) {
    std::vector<std::string> lines;
    ASSERT_TRUE(orvl::Read_Text_File((dir / f).string(), lines));
    // Both calls together leave four lines in each listing. The assertion ends the test before the
    // indexing below could run past a shorter file.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], " ");
    EXPECT_EQ(lines[2].substr(0, 23), "              CPU Time:");
    EXPECT_EQ(lines[3].substr(lines[3].size() - 8), " minutes");
  }
  fs::remove_all(dir);
}

TEST(Messages, DateAndTimeTexts) {
  // The date is eight digits, year first, filled to ten characters; the stamp turns it to
  // day/month/year and is itself filled to 70.
  EXPECT_EQ(Date_Time_Stamp_Of("20190523  ", "134502.125"),
            orvl::Pad_Text("    Date: 23/05/2019  Time: 13:45:02.125", 70));
  Messages_Type& messages = test::Test_Run().Messages;
  std::string date, time;
  DATE_TIME_TEXT(messages, date, time);
  ASSERT_EQ(date.size(), 10u);
  ASSERT_EQ(time.size(), 10u);
  EXPECT_EQ(date.substr(8), "  ");
  EXPECT_EQ(time[6], '.');
  // Equal to the millisecond only if the stamp is made from the same clock reading as the two
  // texts returned.
  EXPECT_EQ(messages.DATE_TIME_STAMP, Date_Time_Stamp_Of(date, time));
}

TEST(Messages, SameSeedGivesTheSameNumbers) {
  const std::int32_t seed[] = {123, 456};
  const auto draw = [&] {
    // Seeding inside the lambda restarts the sequence at each draw, so the two sets of five must
    // agree exactly, without a tolerance.
    SET_RANDOM_SEED(seed);
    std::vector<float> v;
    for (int i = 0; i < 5; ++i) v.push_back(orvl::Random_Uniform());
    return v;
  };
  EXPECT_EQ(draw(), draw());
  // A first element of 0 is not taken as the seed itself: the generator must end up with a nonzero
  // one.
  const std::int32_t clock_seed[] = {0, 7};
  SET_RANDOM_SEED(clock_seed);
  EXPECT_NE(orvl::Get_Random_Seed()[0], 0);
}

TEST(Messages, HooksLeaveTheCycleAlone) {
  std::int32_t cycle = 7;
  CHECK_STOP_REQUEST(cycle);
  CYCLE_HOOK(cycle);
  EXPECT_EQ(cycle, 7);
}

// What the screen routines of a front received.
std::vector<std::string> Front_Lines;
// At namespace scope, like the lines above, so that the lambdas of the test can fill it without
// capturing anything.
std::vector<std::int32_t> Front_Cycles;

TEST(Messages, AFrontsScreenRoutinesTakeTheLinesTheStopsAndTheHooks) {
  Screen_Routines_Type r;
  r.Write_Line = [](const Messages_Type&, const std::string& line) { Front_Lines.push_back(line); };
  r.Read_Line = [](Messages_Type&, std::string& text) { text = "from the front"; };
  r.Cycle_Hook = [](std::int32_t n) { Front_Cycles.push_back(n); };
  r.Check_Stop_Request = [](std::int32_t& cycle) { cycle = 99; };
  r.Error_Report = [](std::string_view text) { Front_Lines.push_back("error " + std::string(text)); };
  Set_Screen_Routines(r);
  // A fresh object, not the shared run's: the routines are set apart from it and still receive its
  // messages.
  Messages_Type m;
  WRITE_MESSAGE(m, "one");
  WRITE_MESSAGE(m, " ");
  WRITE_MESSAGE_NUM(m, "Cycle:", 3, 0.0f, 1);
  WRITE_PROMPT(m, " ==> Code: ");
  std::string answer;
  READ_LINE(m, answer);
  // The front gets the stop's line before the error is thrown, which is why " => stopped" is among
  // the lines compared below.
  EXPECT_THROW(WRITE_MESSAGE_STOP(m, "stopped", 1), Fatal_Error);
  std::int32_t cycle = 4;
  // Runs ahead of the stop request, which overwrites `cycle` through its reference; the hook
  // therefore records 4, not 99.
  CYCLE_HOOK(cycle);
  CHECK_STOP_REQUEST(cycle);
  ERROR_REPORT("Zero norm of an orbital, nothing is calculated");
  // Reset before the checks, as the routines outlast this test and would otherwise take the
  // messages of later ones.
  Set_Screen_Routines({});
  // Messages arrive already shaped by the line rules, whereas the prompt comes through untouched,
  // its closing blank included.
  EXPECT_EQ(Front_Lines, (std::vector<std::string>{" => one", "  ", " =>Cycle:       3", " ==> Code: ", " => stopped",
                                                   "error Zero norm of an orbital, nothing is calculated"}));
  EXPECT_EQ(answer, "from the front");
  EXPECT_EQ(Front_Cycles, std::vector<std::int32_t>{4});
  EXPECT_EQ(cycle, 99);
  // Unset again: the console's routines.
  CHECK_STOP_REQUEST(cycle);
  EXPECT_EQ(cycle, 99);
}

}  // namespace
}  // namespace ks

TEST(MessageStop, NormalEndHasStatusZeroAndClosesTheUnits) {
  const std::string other = ::testing::TempDir() + "ks_program_end_" + std::to_string(::getpid()) + ".txt";
  ASSERT_EQ(orvl::Open_Unit(41, other, orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
  // Starts at a value the normal end does not return, so the 0 checked below must come from the
  // call.
  int status = -1;
  const ks::test::Stop_Type end =
      ks::test::Stop_With_Messages([&] { status = ks::END_PROGRAM(ks::test::Test_Run().Messages, "END "); });
  // The normal end hands its status back as a return value, where a stop throws; both close the
  // open units, as unit 41 shows.
  EXPECT_FALSE(end.Stopped);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(end.Messages, " => END\n");
  EXPECT_FALSE(orvl::Unit_Is_Connected(41));
  std::remove(other.c_str());
}
