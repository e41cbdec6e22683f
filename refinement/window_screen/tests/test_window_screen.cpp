// The refinement's screen routines in the windowed build: message lines in the text
// pane (each append shown at once), the sequential log, the stop box, the error box, the
// run clock, the random seed and the opening of a starting control file.
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/window_screen/window_screen.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/numerics/random_deviates.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/run_files/run_files.hpp"

#include "kit/program_messages/tests/window_test_support.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

using kit::test::File_Lines;
using kit::test::Boxes;

class WindowScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = kit::test::Fresh_Test_Folder("ks_window_screen_");
    fs::current_path(dir_);
  }
  void TearDown() override {
    orvl::Close_All_Units();
    window::Set_Text_Pane(-1);
    if (kit::Kit_Started()) kit::Close_Kit();
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  /// The kit on `script` with a main window split into a text pane and a plot pane; every
  /// change of the text pane the backend is told of is counted.
  void Start(std::vector<std::string> script) {
    kit::Backend_Type backend = kit::Headless_Backend(std::move(script), "test");
    auto told = backend.Changed;
    backend.Changed = [this, told](const kit::Change_Type& c) {
      if (c.Kind == kit::Change_Kind::Text_Window && c.Window == pane_) ++repaints_;
      if (told) told(c);
    };
    kit::Start_Kit(std::move(backend), {"wprog"});
    kit::Window_Layout main;
    main.Title = "wprog";
    ASSERT_TRUE(kit::Open_Main_Window(main));
    const std::vector<int32_t> panes = kit::Split_Window(kit::Main_Window, true, {1, 1});
    ASSERT_EQ(panes.size(), 2u);
    ASSERT_TRUE(kit::Make_Text_Pane(panes[0], "", true));
    pane_ = panes[0];
    window::Set_Text_Pane(pane_);
    repaints_ = 0;
  }
  fs::path home_, dir_;
  int32_t pane_ = -1;
  int repaints_ = 0;
  Messages_Type messages;
};

TEST_F(WindowScreen, MessageLinesGoToThePaneInOrderEachShownAtOnce) {
  Start({});
  messages.MESSAGE_UNIT = 6;
  const std::vector<std::string> expected = {
      " => Reading the control file",
      "",
      "==> Phase 1",
      " = second character",
      " => Cycle:    1234",
      " =>Chi2:  0.5000    ",
      " =>Chi2:  0.5000     of pattern 1",  // G12.4 ends in four blanks, then one
      " =>Cycles:      12 and   0.1234E+05",
      " =>Done",
  };
  window::WRITE_MESSAGE(messages, "Reading the control file   ");
  window::WRITE_MESSAGE(messages, " ");
  window::WRITE_MESSAGE(messages, "==> Phase 1");
  window::WRITE_MESSAGE(messages, " = second character");
  window::WRITE_MESSAGE_NUM(messages, " Cycle: ", 1234, 0.0f, 1);
  window::WRITE_MESSAGE_NUM(messages, "Chi2:", 0, 0.5f, 2);
  window::WRITE_MESSAGE_NUM(messages, "Chi2:", 0, 0.5f, 2, "of pattern 1");
  window::WRITE_MESSAGE_NUM(messages, "Cycles:", 12, 12344.0f, 3);
  window::WRITE_MESSAGE_NUM(messages, "Done", 5, 1.0f, 7, "ignored");
  std::string text;
  for (const std::string& line : expected) text += orvl::Trim_Text(line) + "\n";
  EXPECT_EQ(kit::Window_Text(pane_), text);
  EXPECT_EQ(repaints_, static_cast<int>(expected.size()));
}

TEST_F(WindowScreen, WithTheLogAsMessageUnitLinesAreFileRecords) {
  Start({});
  ASSERT_EQ(orvl::Open_Unit(34, (dir_ / "seq.log").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
            orvl::Iostat_OK);
  messages.MESSAGE_UNIT = 34;
  window::WRITE_MESSAGE(messages, " ");
  window::WRITE_MESSAGE(messages, "File 3");
  window::WRITE_MESSAGE_NUM(messages, " Cycle:", 7, 0.0f, 1);
  orvl::Close_Unit(34);
  EXPECT_EQ(File_Lines(dir_ / "seq.log"), (std::vector<std::string>{"  ", " => File 3", " => Cycle:       7"}));
  EXPECT_EQ(kit::Window_Text(pane_), "");
}

TEST_F(WindowScreen, NoLineIsReadFromAConsole) {
  std::string text = "old answer";
  window::READ_LINE(messages, text);
  EXPECT_TRUE(text.empty());
}

TEST_F(WindowScreen, TheStopBoxEndsTheProgramOnlyWithItsFlag) {
  Start({"answer ok", "answer ok"});
  messages.MESSAGE_UNIT = 6;
  ASSERT_EQ(orvl::Open_Unit(7, (dir_ / "run.out").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
            orvl::Iostat_OK);
  orvl::Write_Record(7, " listing so far");
  window::WRITE_MESSAGE_STOP(messages, "Check the cell   ", 0);
  EXPECT_TRUE(orvl::Unit_Is_Connected(7));
  try {
    window::WRITE_MESSAGE_STOP(messages, "No reflections", 1);
    FAIL() << "the program went on";
  } catch (const Fatal_Error& e) {
    EXPECT_NE(e.Status, 0);
    EXPECT_TRUE(e.Written);  // nothing more is to be written by the run driver
  }
  EXPECT_FALSE(orvl::Unit_Is_Connected(7));
  EXPECT_EQ(File_Lines(dir_ / "run.out"), std::vector<std::string>{" listing so far"});
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"box stop|Stop/Warning Box|Check the cell -> ok",
                                               "box stop|Stop/Warning Box|No reflections -> ok"}));
  EXPECT_EQ(kit::Window_Text(pane_), "");  // the text of a stop goes to neither pane nor log
}

// A stop that ends the program (and its window with the pane) says why: the box holds the
// message lines the run ended on, as a box shows a console message.
TEST_F(WindowScreen, AStopThatEndsTheProgramShowsTheLinesItEndedOn) {
  Start({"answer ok"});
  messages.MESSAGE_UNIT = 6;
  for (const char* line : {"START Date:01/01/2027", "Reading control file *.PCR ...", " ",
                           " Error reading the PCR file: pbso4.pcr", " The data file: pbso4.dat does not exist! -> Pattern#  1",
                           "'pbso4.dat'", "Please check your input file at line:     11 !"})
    window::WRITE_MESSAGE(messages, line);
  EXPECT_THROW(window::WRITE_MESSAGE_STOP(messages, " Program interrupted", 1), Fatal_Error);
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "box stop|Stop/Warning Box|Reading control file *.PCR ...\nError reading the PCR file: pbso4.pcr\n"
                         "The data file: pbso4.dat does not exist! -> Pattern#  1\n'pbso4.dat'\n"
                         "Please check your input file at line:     11 !\nProgram interrupted -> ok"});
}

TEST_F(WindowScreen, AnUnattendedStopDoesNotWait) {
  Start({});
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(window::WRITE_MESSAGE_STOP(messages, "No data", 1), Fatal_Error);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "box stop|Stop/Warning Box|No data\n");
}

TEST_F(WindowScreen, TheErrorBoxTakesTheCallersTitleAndGoesOn) {
  Start({"answer ok", "answer ok"});
  window::SHOW_ERROR_BOX("No file chosen  ");
  window::SHOW_ERROR_BOX("Bad number", "Input  ");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"box exclamation|Error Message|No file chosen -> ok",
                                               "box exclamation|Input|Bad number -> ok"}));
}

TEST_F(WindowScreen, TheRunClockReportsSecondsAndMinutesOnThePaneAndTheListings) {
  Start({});
  messages.MESSAGE_UNIT = 6;
  ASSERT_EQ(orvl::Open_Unit(7, (dir_ / "run.out").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
            orvl::Iostat_OK);
  window::WRITE_CPU_TIME(messages, 1);
  // A run that started 90 s ago on the steady clock, whatever the calendar did meanwhile.
  messages.Start_Mark -= std::chrono::seconds(90);
  window::WRITE_CPU_TIME(messages, 2);
  window::WRITE_CPU_TIME(messages, 3);  // any other code: nothing
  orvl::Close_Unit(7);
  const std::string text = kit::Window_Text(pane_);
  EXPECT_EQ(text.substr(0, 2), "\n\n");
  const std::string seconds = std::string(14, ' ') + "CPU Time:    90.0";
  const std::string minutes = std::string(28, ' ') + "1.500 minutes";
  EXPECT_NE(text.find("\n => " + seconds), std::string::npos) << text;
  EXPECT_NE(text.find(" seconds\n => " + minutes + "\n"), std::string::npos) << text;
  const std::vector<std::string> out = File_Lines(dir_ / "run.out");
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "");
  EXPECT_EQ(out[1], " ");
  EXPECT_EQ(out[2].substr(0, seconds.size()), seconds);
  EXPECT_EQ(out[3], minutes);
}

TEST_F(WindowScreen, TheRandomSeedIsReproducible) {
  const std::array<std::int32_t, 4> seed = {12345, 678, 9, 10};
  auto draw = [&] {
    window::SET_RANDOM_SEED(seed);
    std::vector<float> v;
    for (int i = 0; i < 5; ++i) v.push_back(orvl::Random_Uniform());
    return v;
  };
  const std::vector<float> first = draw();
  EXPECT_EQ(draw(), first);
  const std::array<std::int32_t, 4> other = {12346, 678, 9, 10};
  window::SET_RANDOM_SEED(other);
  EXPECT_NE(orvl::Random_Uniform(), first[0]);
}

TEST_F(WindowScreen, AStartingControlFileIsNeverEmptied) {
  Run_Type& run = test::Test_Run();
  run.Model.JOB_CODE = "starting_model";
  run.Main.MULTI_PATTERN_NAMING = false;
  { std::ofstream("starting_model.pcr") << "COMM a control file\n! Nph\n"; }
  Clear_Read_State(run.Read);
  window::OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, Run_File_Code::Control, 0, 0);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  std::string line;
  ASSERT_EQ(orvl::Read_Record(1, line), orvl::Iostat_OK);
  EXPECT_EQ(line, "COMM a control file");
  orvl::Close_Unit(1);
  EXPECT_EQ(File_Lines("starting_model.pcr"), (std::vector<std::string>{"COMM a control file", "! Nph"}));

  // A starting code may name a control file that is not there yet: it is made.
  Clear_Read_State(run.Read);
  window::OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, Run_File_Code::Control_From_New, 0, 0);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_TRUE(orvl::Unit_Is_Connected(1));
  orvl::Close_Unit(1);
  EXPECT_TRUE(fs::exists("starting_model.new"));

  // Any other code opens as the console opener does: a missing control file is an error.
  run.Model.JOB_CODE = "model";
  Clear_Read_State(run.Read);
  window::OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, Run_File_Code::Control, 0, 0);
  EXPECT_TRUE(run.Read.PCR_Error);
  EXPECT_FALSE(fs::exists("model.pcr"));
}

}  // namespace
}  // namespace ks
