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

class WindowMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::Fresh_Test_Folder("kit_program_messages_");
  }
  void TearDown() override {
    orvl::Close_All_Units();
    if (kit::Kit_Started()) kit::Close_Kit();
    fs::remove_all(dir_);
  }
  void Start(std::vector<std::string> script) {
    kit::Start_Kit(kit::Headless_Backend(std::move(script), "test"), {"prog"});
    kit::Window_Layout main;
    main.Title = "prog";
    ASSERT_TRUE(kit::Open_Main_Window(main)) << kit::Kit_Error_Text();
  }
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
  fs::path dir_;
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

// The question before a window closes over its edits: Yes saves (and closes when the save
// did), No closes without saving, Cancel, Escape and the question closed keep the window.
TEST_F(WindowMessages, TheQuestionOverEditsHasACancelThatKeepsTheWindow) {
  struct Case {
    const char* Answer;
    bool Saves;   // the save is called and succeeds
    bool Closes;
  };
  for (const Case& c : {Case{"yes", true, true}, Case{"no", false, true}, Case{"cancel", false, false},
                        Case{"escape", false, false}, Case{"close", false, false}}) {
    SCOPED_TRACE(c.Answer);
    Start({std::string("answer ") + c.Answer});
    bool saved = false;
    EXPECT_EQ(May_Close_Over_Edits(true, [&] { return saved = true; }), c.Closes);
    EXPECT_EQ(saved, c.Saves);
    ASSERT_EQ(Boxes().size(), 1u);
    // Titled with the program's name, as every box of the rules is.
    EXPECT_EQ(Boxes()[0].rfind(std::string("box question|prog|") + Save_Modifications_Question + " -> ", 0), 0u)
        << Boxes()[0];
    kit::Close_Kit();
  }
  // A save that fails keeps the window; without edits nothing is asked.
  Start({"answer yes"});
  EXPECT_FALSE(May_Close_Over_Edits(true, [] { return false; }));
  Start({});
  EXPECT_TRUE(May_Close_Over_Edits(false, [] { return false; }));
}

// A write over the model's own file asks only when the file changed since it was seen: a
// model never read, another file, a file as seen or gone are written at once; a changed one
// is asked about with who changed it, and No says that nothing was written.
TEST_F(WindowMessages, AWriteOverAFileChangedSinceItWasSeenAsksFirst) {
  const fs::path file = dir_ / "model.txt", other = dir_ / "other.txt";
  std::ofstream(file) << "as read\n";
  std::ofstream(other) << "another file\n";
  const Model_File_Stamp_Type seen = Stamp_Of_Model_File(file.string());
  ASSERT_TRUE(seen.Exists);
  EXPECT_EQ(seen.Path, file.lexically_normal().string());
  EXPECT_FALSE(Stamp_Of_Model_File((dir_ / "none.txt").string()).Exists);
  EXPECT_FALSE(Stamp_Of_Model_File(dir_.string()).Exists);  // a folder is no model file
  Start({});
  EXPECT_TRUE(May_Write_Over_Newer(file.string(), {}));
  EXPECT_TRUE(May_Write_Over_Newer(file.string(), seen));
  EXPECT_TRUE(May_Write_Over_Newer(other.string(), seen));
  std::ofstream(file) << "as another program wrote it\n";
  kit::Close_Kit();
  struct Case {
    const char* Answer;
    bool Writes;
    std::string Who;
  };
  for (const Case& c : {Case{"yes", true, "another program changed it"}, Case{"no", false, "the run refined it"},
                        Case{"escape", false, "the run refined it"}}) {
    SCOPED_TRACE(c.Answer);
    std::vector<std::string> script = {std::string("answer ") + c.Answer};
    if (!c.Writes) script.push_back("answer ok");
    Start(script);
    EXPECT_EQ(May_Write_Over_Newer(file.string(), seen, c.Who == "the run refined it" ? c.Who : ""), c.Writes);
    ASSERT_EQ(Boxes().size(), c.Writes ? 1u : 2u);
    EXPECT_NE(Boxes()[0].find(file.string() + " was changed on disk since the model shown was read or saved: " + c.Who),
              std::string::npos)
        << Boxes()[0];
    if (!c.Writes) {
      EXPECT_NE(Boxes()[1].find("Nothing was written: " + file.string() + " is left as it is on disk"), std::string::npos)
          << Boxes()[1];
    }
    EXPECT_EQ(kit::Headless_Lines_Left(), 0);
    kit::Close_Kit();
  }
  fs::remove(file);
  Start({});
  EXPECT_TRUE(May_Write_Over_Newer(file.string(), seen));
}

// The run rule: a model without edits runs at once; with edits Yes saves first and runs
// when saved, No runs the file as it is on disk, Cancel runs nothing; a model with no file
// yet has no No.
TEST_F(WindowMessages, ARunOfAnEditedModelAsksToSaveItFirst) {
  struct Case {
    const char* Path;
    const char* Answer;
    bool Saved;  // what the save says
    bool Saves;
    bool Runs;
  };
  for (const Case& c : {Case{"m.pcr", "yes", true, true, true}, Case{"m.pcr", "yes", false, true, false},
                        Case{"m.pcr", "no", true, false, true}, Case{"m.pcr", "cancel", true, false, false},
                        Case{"m.pcr", "escape", true, false, false}, Case{"", "ok", true, true, true},
                        Case{"", "cancel", true, false, false}}) {
    SCOPED_TRACE(std::string(c.Path) + " " + c.Answer);
    Start({std::string("answer ") + c.Answer});
    bool saved = false;
    EXPECT_EQ(May_Run_Model(true, c.Path, [&] { saved = true; return c.Saved; }), c.Runs);
    EXPECT_EQ(saved, c.Saves);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind("box question|prog|", 0), 0u) << Boxes()[0];
    EXPECT_NE(Boxes()[0].find(*c.Path ? "not saved in m.pcr: the run reads the file as it is on disk" : "no file yet"),
              std::string::npos)
        << Boxes()[0];
    kit::Close_Kit();
  }
  Start({});
  EXPECT_TRUE(May_Run_Model(false, "m.pcr", [] { return false; }));
  EXPECT_TRUE(Boxes().empty());
}

// The write rule: a file its owner made read-only (mode 444 in a folder that may be written)
// is asked about whoever named it, and so is a file that exists under a name the program
// made or one typed in a form; No writes nothing and says so. Nothing is asked of a new file, of the model's own
// writable file, or of a name chosen in a selector.
TEST_F(WindowMessages, AWriteAsksBeforeItReplacesAReadOnlyFileOrOneThatExists) {
  const fs::path writable = dir_ / "writable.txt", read_only = dir_ / "read_only.txt", none = dir_ / "none.txt";
  std::ofstream(writable) << "a file\n";
  std::ofstream(read_only) << "kept as it is\n";
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(Is_Read_Only_File(read_only.string()));
  EXPECT_FALSE(Is_Read_Only_File(writable.string()));
  EXPECT_FALSE(Is_Read_Only_File(none.string()));
  EXPECT_FALSE(Is_Read_Only_File(dir_.string()));
  struct Case {
    fs::path Path;
    Written_Name Name;
    const char* Answer;  // blank: nothing is asked
    bool Writes;
    const char* Asked;
  };
  const std::vector<Case> cases = {
      {none, Written_Name::Program, "", true, ""},
      {writable, Written_Name::Own_File, "", true, ""},
      {writable, Written_Name::Chosen, "", true, ""},
      {writable, Written_Name::Program, "yes", true, " exists already."},
      {writable, Written_Name::Program, "no", false, " exists already."},
      {writable, Written_Name::Typed, "no", false, " exists already."},
      {none, Written_Name::Typed, "", true, ""},
      {read_only, Written_Name::Own_File, "yes", true, " is read-only: its owner took away the permission"},
      {read_only, Written_Name::Own_File, "no", false, " is read-only: its owner took away the permission"},
      {read_only, Written_Name::Chosen, "escape", false, " is read-only"},
      {read_only, Written_Name::Program, "no", false, " is read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path.string() + " " + c.Answer);
    std::vector<std::string> script;
    if (*c.Answer) script.push_back(std::string("answer ") + c.Answer);
    if (!c.Writes) script.emplace_back("answer ok");
    Start(script);
    EXPECT_EQ(May_Write_File(c.Path.string(), c.Name, "control file"), c.Writes);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), script.size());
    if (*c.Answer) {
      EXPECT_EQ(boxes[0].rfind("box exclamation|prog|The control file " + c.Path.string() + c.Asked, 0), 0u) << boxes[0];
      EXPECT_NE(boxes[0].find(std::string(" -> ") + (std::string(c.Answer) == "yes" ? "yes" : "no")), std::string::npos);
    }
    if (!c.Writes) {
      EXPECT_NE(boxes.back().find("Nothing was written: " + c.Path.string()), std::string::npos) << boxes.back();
    }
    kit::Close_Kit();
  }
  // The write over the model's own file asks first of a read-only one, before its stamps.
  const Model_File_Stamp_Type seen = Stamp_Of_Model_File(read_only.string());
  Start({"answer no", "answer ok"});
  EXPECT_FALSE(May_Write_Over_Newer(read_only.string(), seen));
  EXPECT_NE(Boxes()[0].find("is read-only"), std::string::npos);
  kit::Close_Kit();
  Start({"answer no", "answer ok"});
  EXPECT_FALSE(May_Write_Over_Newer(read_only.string(), {}));
  kit::Close_Kit();
  Start({"answer yes"});
  EXPECT_TRUE(May_Write_Over_Newer(read_only.string(), seen));
  EXPECT_EQ(Boxes().size(), 1u);
  kit::Close_Kit();
}

// A window's own outputs: a file that exists under a name the program made, or one typed in a
// form, is asked about until this window wrote it (a No leaves it the user's), then replaced
// again without a question; a name chosen in a selector is noted too. A read-only file is
// asked about whoever wrote it.
TEST_F(WindowMessages, AFileTheWindowWroteIsReplacedAgainWithoutAQuestion) {
  const fs::path listing = dir_ / "listing.txt", typed = dir_ / "typed.txt", chosen = dir_ / "chosen.txt";
  for (const fs::path& p : {listing, typed, chosen}) std::ofstream(p) << "the user's\n";
  struct Step {
    fs::path Path;
    Written_Name Name;
    const char* Answer;  // blank: nothing is asked
    bool Writes;
  };
  const std::vector<Step> steps = {
      {listing, Written_Name::Program, "no", false},  {listing, Written_Name::Program, "yes", true},
      {listing, Written_Name::Program, "", true},     {typed, Written_Name::Typed, "yes", true},
      {typed, Written_Name::Program, "", true},       {chosen, Written_Name::Chosen, "", true},
      {chosen, Written_Name::Program, "", true},      {dir_ / "new.txt", Written_Name::Program, "", true},
  };
  Written_Files_Type written;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Path.string() + " " + s.Answer);
    std::vector<std::string> script;
    if (*s.Answer) script.push_back(std::string("answer ") + s.Answer);
    if (!s.Writes) script.emplace_back("answer ok");
    Start(script);
    EXPECT_EQ(May_Write_File(written, s.Path.string(), s.Name, "listing"), s.Writes);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), script.size());
    if (*s.Answer) {
      EXPECT_EQ(boxes[0].rfind("box exclamation|prog|The listing " + s.Path.string() + " exists already.", 0), 0u);
    }
    kit::Close_Kit();
  }
  EXPECT_EQ(written.Paths.size(), 4u);
  // Relative names are the same file as their absolute ones.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  Start({});
  EXPECT_TRUE(May_Write_File(written, "listing.txt", Written_Name::Program));
  EXPECT_TRUE(Boxes().empty());
  kit::Close_Kit();
  fs::current_path(cwd);
  fs::permissions(listing, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Start({"answer no", "answer ok"});
  EXPECT_FALSE(May_Write_File(written, listing.string(), Written_Name::Program));
  EXPECT_NE(Boxes()[0].find(" is read-only"), std::string::npos);
  kit::Close_Kit();
}

// The save selector of a model offers its own file: taken as it was read or written, it is
// replaced with no question; changed on disk since, or read-only, it is asked about, as every
// other file that exists is (No gives no name).
TEST_F(WindowMessages, TheSaveSelectorAsksNoReplaceQuestionOfTheModelsOwnFileAsItWasSeen) {
  const fs::path own = dir_ / "pyrite.inp", other = dir_ / "other.inp", none = dir_ / "new.inp";
  struct Case {
    const char* What;
    std::function<void()> Change;  // of the model's own file once it was seen
    fs::path Chosen;
    bool Asked;
  };
  const std::vector<Case> cases = {
      {"own, as seen", [] {}, own, false},
      {"own, changed on disk", [&] { std::ofstream(own) << "another program's\n"; }, own, true},
      {"own, read-only", [&] { fs::permissions(own, fs::perms::owner_read); }, own, true},
      {"another file", [] {}, other, true},
      {"a new name", [] {}, none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove(own);
    std::ofstream(own) << "the job\n";
    std::ofstream(other) << "another job\n";
    const Model_File_Stamp_Type seen = Stamp_Of_Model_File(own.string());
    c.Change();
    std::vector<std::string> script = {"file " + c.Chosen.string()};
    if (c.Asked) script.emplace_back("answer no");
    Start(script);
    const std::vector<std::string> names =
        Ask_Model_File({File_Mode::Save, "Save Input Data", "Fourier Input File|*.inp|", own.string(), false}, seen);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.Asked ? 1u : 0u);
    if (c.Asked) {
      EXPECT_NE(boxes[0].find(c.Chosen.string() + " exists already. Replace it?"), std::string::npos) << boxes[0];
      EXPECT_TRUE(names.empty());
    } else {
      EXPECT_EQ(names, std::vector<std::string>{c.Chosen.string()});
    }
    kit::Close_Kit();
    fs::permissions(own, fs::perms::owner_all);
  }
}

// The write of a model: over its own file nothing is asked but of a change on disk; over
// another file that exists, where the form moved the model (its folder field, its code), the
// question comes first, until this window wrote that file; a name chosen in a selector asks
// nothing more.
TEST_F(WindowMessages, AModelMovedByItsFormAsksBeforeItReplacesAnotherFile) {
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  const fs::path own = dir_ / "a" / "job.smb", there = dir_ / "b" / "job.smb", chosen = dir_ / "b" / "chosen.smb";
  for (const fs::path& p : {own, there, chosen}) std::ofstream(p) << "the user's\n";
  const Model_File_Stamp_Type seen = Stamp_Of_Model_File(own.string());
  struct Step {
    fs::path Path;
    Written_Name Name;
    const char* Answer;  // blank: nothing is asked
    bool Writes;
  };
  const std::vector<Step> steps = {
      {own, Written_Name::Typed, "", true},      {there, Written_Name::Typed, "no", false},
      {there, Written_Name::Own_File, "yes", true}, {there, Written_Name::Typed, "", true},
      {chosen, Written_Name::Chosen, "", true},  {dir_ / "b" / "new.smb", Written_Name::Typed, "", true},
  };
  Written_Files_Type written;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Path.string() + " " + s.Answer);
    std::vector<std::string> script;
    if (*s.Answer) script.push_back(std::string("answer ") + s.Answer);
    if (!s.Writes) script.emplace_back("answer ok");
    Start(script);
    EXPECT_EQ(May_Write_Model(written, s.Path.string(), s.Name, seen, "input file"), s.Writes);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), script.size());
    if (*s.Answer) {
      EXPECT_EQ(boxes[0].rfind("box exclamation|prog|The input file " + s.Path.string() + " exists already.", 0), 0u)
          << boxes[0];
    }
    kit::Close_Kit();
  }
  // The own file changed on disk: the question of a newer file, not of one that exists.
  std::ofstream(own) << "another program's\n";
  Start({"answer no", "answer ok"});
  EXPECT_FALSE(May_Write_Model(written, own.string(), Written_Name::Typed, seen));
  EXPECT_NE(Boxes()[0].find("was changed on disk since the model shown was read or saved"), std::string::npos);
  kit::Close_Kit();
}

// The re-read rule: a model without edits is read again at once or after the window's own
// question; with edits the question says they would be lost and No keeps them.
TEST_F(WindowMessages, AReadAgainOverEditsAsksWithNoPreselected) {
  Start({});
  EXPECT_TRUE(May_Read_Again(false, "m.pcr"));
  kit::Close_Kit();
  Start({"answer no"});
  EXPECT_FALSE(May_Read_Again(false, "m.pcr", "Re-load?"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"box question|prog|Re-load? -> no"});
  kit::Close_Kit();
  for (const char* answer : {"yes", "no", "escape"}) {
    SCOPED_TRACE(answer);
    Start({std::string("answer ") + answer});
    EXPECT_EQ(May_Read_Again(true, "m.pcr"), std::string(answer) == "yes");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind("box question|prog|m.pcr was changed on disk.\r\nRead it again?\r\nThe edits not saved "
                               "would be lost",
                               0),
              0u)
        << Boxes()[0];
    kit::Close_Kit();
  }
  // No is preselected: an unattended box keeps the edits.
  EXPECT_FALSE(May_Read_Again(true, "m.pcr"));
}

// A save of the same size in the second of the read, which a file system of whole seconds
// shows with the size and time as they were, is a change all the same: the write asks.
TEST_F(WindowMessages, ASaveThatKeptSizeAndTimeIsAskedAbout) {
  const fs::path file = dir_ / "model.txt";
  std::ofstream(file) << "as read\n";
  const Model_File_Stamp_Type seen = Stamp_Of_Model_File(file.string());
  const auto then = fs::last_write_time(file);
  std::ofstream(file) << "as said\n";
  fs::last_write_time(file, then);
  Start({"answer no", "answer ok"});
  EXPECT_FALSE(May_Write_Over_Newer(file.string(), seen));
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_NE(Boxes()[0].find(file.string() + " was changed on disk since the model shown was read or saved"), std::string::npos)
      << Boxes()[0];
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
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
