// Tests of the common dialogs: file selectors with filters and the overwrite prompt,
// folder and colour choosers, and boxes with their answers; a box or selector the script
// does not answer fails at once.
#include "kit/selectors.hpp"

#include <filesystem>
#include <fstream>

#include "kit/messages.hpp"
#include "kit_fixture.hpp"

namespace {
using namespace kit_test;
using kit::Box_Answer;
using kit::Box_Buttons;
using kit::Box_Icon;

class Kit_Selectors : public Kit_Test {};

TEST_F(Kit_Selectors, FiltersSplitIntoDescriptionsAndPatterns) {
  Start({});
  std::vector<kit::Filter_Entry> entries;
  ASSERT_TRUE(kit::Parse_Filter("Control files|*.pcr|Data|*.dat;*.xy|", entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].Description, "Data");
  EXPECT_EQ(entries[1].Patterns, (std::vector<std::string>{"*.dat", "*.xy"}));
  ASSERT_TRUE(kit::Parse_Filter("All|*", entries));
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_FALSE(kit::Parse_Filter("Control files|*.pcr|Data|", entries));
  EXPECT_TRUE(kit::Kit_Error());
}

TEST_F(Kit_Selectors, OpenOneOrManyAndCancel) {
  Start({"file /data/a.pcr", "file /data/a.dat /data/b.dat", "file /data/x.pcr /data/y.pcr", "cancel"});
  kit::File_Request r{kit::File_Mode::Open, "Load a control file", "Control files|*.pcr|", "", false};
  EXPECT_EQ(kit::Ask_File(r), (std::vector<std::string>{"/data/a.pcr"}));
  EXPECT_EQ(kit::Dialog_Result(), 1);
  r.Mode = kit::File_Mode::Open_Many;
  EXPECT_EQ(kit::Ask_File(r).size(), 2u);
  r.Mode = kit::File_Mode::Open;
  EXPECT_EQ(kit::Ask_File(r).size(), 1u);  // one name only, however many were given
  EXPECT_TRUE(kit::Ask_File(r).empty());
  EXPECT_EQ(kit::Dialog_Result(), 2);
  EXPECT_TRUE(Recorded("file Load a control file -> /data/a.pcr"));
  EXPECT_TRUE(Recorded("file Load a control file -> cancel"));
}

TEST_F(Kit_Selectors, SaveAsksBeforeReplacingAndChangesFolderWhenAsked) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("kit_select_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string existing = (folder / "old.pcr").string();
  std::ofstream(existing) << "x";
  const fs::path saved = fs::current_path();
  Start({"file " + existing, "answer no", "file " + existing, "answer yes", "file " + (folder / "new.pcr").string()});
  kit::File_Request r{kit::File_Mode::Save, "Save as", "Control files|*.pcr|", "", true};
  EXPECT_TRUE(kit::Ask_File(r).empty());
  EXPECT_EQ(kit::Dialog_Result(), 2);
  EXPECT_EQ(fs::current_path(), saved);
  EXPECT_EQ(kit::Ask_File(r), (std::vector<std::string>{existing}));
  EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(folder));
  EXPECT_EQ(kit::Ask_File(r).size(), 1u);  // a new file: no question
  EXPECT_TRUE(Recorded("box question|Save as|" + existing + " exists already. Replace it? -> no"));
  fs::current_path(saved);
  fs::remove_all(folder);
}

// A name chosen relative to the current folder comes back absolute when the selector makes
// its folder the current one: relative to the new folder it would name another file. The
// name offered is recorded.
TEST_F(Kit_Selectors, ANameChosenRelativeComesBackAbsoluteWhenTheFolderChanges) {
  namespace fs = std::filesystem;
  const fs::path saved = fs::current_path();
  const fs::path folder = fs::temp_directory_path() / ("kit_relative_" + std::to_string(::getpid()));
  fs::create_directories(folder / "sub");
  fs::current_path(folder);
  Start({"file sub/a.pcr", "file sub/b.pcr"});
  kit::File_Request r{kit::File_Mode::Open, "Load a control file", "Control files|*.pcr|", "start.pcr", false};
  EXPECT_EQ(kit::Ask_File(r), (std::vector<std::string>{"sub/a.pcr"}));  // the folder stays: as given
  EXPECT_EQ(fs::current_path(), folder);
  r.Change_Folder = true;
  EXPECT_EQ(kit::Ask_File(r), (std::vector<std::string>{(folder / "sub" / "b.pcr").string()}));
  EXPECT_EQ(fs::current_path(), folder / "sub");
  EXPECT_TRUE(Recorded("selector Load a control file offers start.pcr"));
  fs::current_path(saved);
  fs::remove_all(folder);
}

TEST_F(Kit_Selectors, FolderAndColour) {
  Start({"folder /work/runs", "cancel", "colour 255 128 0", "cancel"});
  EXPECT_EQ(kit::Ask_Folder("Working folder"), "/work/runs");
  EXPECT_FALSE(kit::Ask_Folder("Working folder").has_value());
  EXPECT_EQ(kit::Dialog_Result(), 2);
  EXPECT_EQ(kit::Ask_Colour(0), 0xFF8000);
  EXPECT_FALSE(kit::Ask_Colour(0).has_value());
  // A part that is no number stops the script rather than being read as its digits.
  for (const char* part : {"128x", "1.9.", "abc"}) {
    Start({std::string("colour 255 ") + part + " 0"});
    EXPECT_THROW(kit::Ask_Colour(0), kit::Kit_Failure) << part;
  }
}

TEST_F(Kit_Selectors, BoxesTakeTheAnswersTheirButtonsAllow) {
  Start({"answer ok", "answer cancel", "answer yes", "answer no", "answer cancel"});
  EXPECT_EQ(kit::Message_Box(Box_Buttons::Ok, Box_Icon::Information, "Done", "Information Message"), Box_Answer::Ok);
  EXPECT_EQ(kit::Dialog_Result(), 1);
  EXPECT_EQ(kit::Message_Box(Box_Buttons::Ok_Cancel, Box_Icon::Exclamation, "Go on?", "W"), Box_Answer::Cancel);
  EXPECT_EQ(kit::Message_Box(Box_Buttons::Yes_No, Box_Icon::Question, "Save?", "", 1), Box_Answer::Yes);
  EXPECT_EQ(kit::Message_Box(Box_Buttons::Yes_No, Box_Icon::Stop, "Stop?", "", 2), Box_Answer::No);
  EXPECT_EQ(kit::Dialog_Result(), 2);
  EXPECT_EQ(kit::Message_Box(Box_Buttons::Yes_No_Cancel, Box_Icon::Question, "Keep?", "Q"), Box_Answer::Cancel);
  EXPECT_EQ(kit::Dialog_Result(), 0);
  EXPECT_TRUE(Recorded("box information|Information Message|Done -> ok"));
  EXPECT_TRUE(Recorded("box stop||Stop? -> no"));
}

// Escape, or a box closed by its frame, gives the box's last button, as on the screen.
TEST_F(Kit_Selectors, EscapeAndCloseGiveTheLastButton) {
  struct Case {
    Box_Buttons Buttons;
    Box_Answer Answer;
    const char* Word;
  };
  for (const Case& c : {Case{Box_Buttons::Ok, Box_Answer::Ok, "ok"}, Case{Box_Buttons::Ok_Cancel, Box_Answer::Cancel, "cancel"},
                        Case{Box_Buttons::Yes_No, Box_Answer::No, "no"},
                        Case{Box_Buttons::Yes_No_Cancel, Box_Answer::Cancel, "cancel"}}) {
    for (const char* closing : {"escape", "close"}) {
      SCOPED_TRACE(std::string(c.Word) + " " + closing);
      Start({std::string("answer ") + closing});
      EXPECT_EQ(kit::Message_Box(c.Buttons, Box_Icon::Question, "Keep?", "Q"), c.Answer);
      EXPECT_TRUE(Recorded(std::string("box question|Q|Keep? -> ") + c.Word));
    }
  }
}

// An answer given "if" its question comes: taken by that box, passed over by another box
// (which the next line answers) and by the wait for the next event, so that one script
// serves a first run and a second one that finds the files of the first.
TEST_F(Kit_Selectors, AnAnswerIfAskedIsTakenOnlyByItsQuestion) {
  const std::string question = "pyrite_z0.ps exists already. Replace it?";
  Start_With_Window({"answer yes if pyrite_z0.ps exists already", "answer no if pyrite_z0.ps exists already",
                     "answer ok", "answer yes if exists already", "menu 40001", "answer yes if exists already",
                     "answer cancel if exists already"});
  EXPECT_EQ(kit::Message_Box(Box_Buttons::Yes_No, Box_Icon::Question, question, "Save"), Box_Answer::Yes);
  EXPECT_EQ(kit::Message_Box(Box_Buttons::Ok, Box_Icon::Information, "Done", "Save"), Box_Answer::Ok);
  kit::Message_Type m;
  kit::Wait_Message(m);
  EXPECT_EQ(m.Value, 40001);
  // At the end of the script a wait finds no event: the answers not asked are no event.
  EXPECT_EQ(kit::Peek_Message(m), kit::Message_Kind::None);
  EXPECT_EQ(kit::Headless_Lines_Left(), 2);
  EXPECT_THROW(kit::Wait_Message(m), kit::Kit_Failure);
  EXPECT_TRUE(Recorded("box question|Save|" + question + " -> yes"));
  EXPECT_TRUE(Recorded("box information|Save|Done -> ok"));
  // A box that holds none of the texts is not answered by them.
  Start({"answer yes if exists already"});
  EXPECT_THROW(kit::Message_Box(Box_Buttons::Yes_No, Box_Icon::Question, "Save the edits?", "Q"), kit::Kit_Failure);
}

TEST_F(Kit_Selectors, AnUnansweredBoxOrSelectorFailsAtOnce) {
  const std::vector<std::vector<std::string>> scripts = {{"menu 40001"}, {}, {"answer yes"}, {"answer maybe"}};
  for (const auto& script : scripts) {
    Start(script);
    EXPECT_THROW(kit::Message_Box(Box_Buttons::Ok, Box_Icon::Information, "Hello", "T"), kit::Kit_Failure);
  }
  Start({"answer ok"});
  EXPECT_THROW(kit::Ask_File({kit::File_Mode::Open, "Load", "", "", false}), kit::Kit_Failure);
  Start({"file"});
  EXPECT_THROW(kit::Ask_File({kit::File_Mode::Open, "Load", "", "", false}), kit::Kit_Failure);
  Start({"file a.pcr"});
  try {
    kit::Ask_Folder("Folder");
    FAIL();
  } catch (const kit::Kit_Failure& e) {
    EXPECT_NE(std::string(e.what()).find("test.script:1: folder selector \"Folder\" was not answered"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
