// The rules of a window's commands: the question before a model is dropped, run, written or
// read again, the files a window wrote, and what it noted of its model's file to tell that
// file from another one and a change on disk from none.
#include "kit/window_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kit/headless.hpp"
#include "kit/system.hpp"

#include "kit/program_messages/tests/window_test_support.hpp"
#include "library/text/tests/failing_reads.hpp"

namespace kit {
namespace {

namespace fs = std::filesystem;

using test::Boxes;

class WindowCommands : public test::Headless_Window_Test {
 protected:
  WindowCommands() : Headless_Window_Test("kit_window_commands_") {}
};

// The question before a window closes over its edits: Yes saves (and closes when the save
// did), No closes without saving, Cancel, Escape and the question closed keep the window.
TEST_F(WindowCommands, TheQuestionOverEditsHasACancelThatKeepsTheWindow) {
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
TEST_F(WindowCommands, AWriteOverAFileChangedSinceItWasSeenAsksFirst) {
  const fs::path file = dir_ / "model.txt", other = dir_ / "other.txt";
  std::ofstream(file) << "as read\n";
  std::ofstream(other) << "another file\n";
  const Model_File_Stamp_Type seen = Stamp_Of_Model_File(file.string());
  ASSERT_TRUE(seen.Stamp.Exists);
  EXPECT_EQ(seen.Path, file.lexically_normal().string());
  EXPECT_FALSE(Stamp_Of_Model_File((dir_ / "none.txt").string()).Stamp.Exists);
  EXPECT_FALSE(Stamp_Of_Model_File(dir_.string()).Stamp.Exists);  // a folder is no model file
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

// A model's file that cannot be looked at (it may not be read, the disk failed) says why: at
// its read (Unstamped_File_Text, which a window takes as a file it cannot read), after a write
// (in a box), and before a write over it, whose question names the file and the reason; it is
// never taken for a file that is gone.
TEST_F(WindowCommands, AModelsFileThatCannotBeLookedAtSaysWhy) {
  const fs::path file = dir_ / "model.txt";
  std::ofstream(file) << "as read\n";
  const Model_File_Stamp_Type seen = Stamp_Of_Model_File(file.string());
  EXPECT_EQ(Unstamped_File_Text(seen), "");
  EXPECT_EQ(Unstamped_File_Text(Stamp_Of_Model_File((dir_ / "none.txt").string())), "");
  const std::string reason = "Cannot open file \"" + file.string() + "\": Permission denied";
  EXPECT_EQ(failing_reads::With_Failing_Opens(EACCES, [&] { return Unstamped_File_Text(Stamp_Of_Model_File(file.string())); }),
            reason);
  // A file whose every read fails: a link to the process's own memory, which the kernel
  // refuses to read at its start, for root too.
  const fs::path unreadable = dir_ / "unreadable.txt";
  fs::create_symlink("/proc/self/mem", unreadable);
  EXPECT_EQ(Unstamped_File_Text(Stamp_Of_Model_File(unreadable.string())),
            "Read error on file \"" + unreadable.string() + "\": Input/output error");
  Start({"answer ok", "answer no", "answer ok"});
  const std::string said = failing_reads::With_Failing_Opens(EACCES, [&] {
    (void)Stamp_Of_Written_Model_File(file.string());
    const bool written = May_Write_Over_Newer(file.string(), seen);
    std::string boxes = written ? "written" : "not written";
    for (const std::string& b : Boxes()) boxes += "|" + b;
    return boxes;
  });
  EXPECT_EQ(said.rfind("not written|", 0), 0u) << said;
  EXPECT_NE(said.find(file.string() + " was written, but could not be read back to tell later whether it changes on disk (" +
                      reason + ")"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find(file.string() + " could not be read to tell whether it was changed on disk since the model shown was "
                                      "read or saved (" + reason + ")"),
            std::string::npos)
      << said;
  kit::Close_Kit();
}

// The run rule: a model without edits runs at once; with edits Yes saves first and runs
// when saved, No runs the file as it is on disk, Cancel runs nothing; a model with no file
// yet has no No.
TEST_F(WindowCommands, ARunOfAnEditedModelAsksToSaveItFirst) {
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
TEST_F(WindowCommands, AWriteAsksBeforeItReplacesAReadOnlyFileOrOneThatExists) {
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
TEST_F(WindowCommands, AFileTheWindowWroteIsReplacedAgainWithoutAQuestion) {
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
TEST_F(WindowCommands, TheSaveSelectorAsksNoReplaceQuestionOfTheModelsOwnFileAsItWasSeen) {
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
TEST_F(WindowCommands, AModelMovedByItsFormAsksBeforeItReplacesAnotherFile) {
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
TEST_F(WindowCommands, AReadAgainOverEditsAsksWithNoPreselected) {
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
TEST_F(WindowCommands, ASaveThatKeptSizeAndTimeIsAskedAbout) {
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

// The model's own file is the file seen, whatever path leads to it (a hard link, a link to its
// folder), or the file that took its place (saved over by a rename, as editors save): a write
// there asks when it changed since, and one as seen is the own file that a Save replaces with
// no question, whatever the name came from. Another file is not the model's.
TEST_F(WindowCommands, TheModelsFileIsToldByItsDeviceAndInodeWhateverPathLeadsThere) {
  const fs::path own = dir_ / "job.pcr", other = dir_ / "other.pcr", alias = dir_ / "alias.pcr";
  const fs::path linked = dir_ / "linked";
  const auto in_place = [&] { std::ofstream(own) << "another program's\n"; };
  const auto by_rename = [&] {
    std::ofstream(dir_ / "job.tmp") << "the editor's\n";
    fs::rename(dir_ / "job.tmp", own);
  };
  struct Case {
    const char* What;
    fs::path Path;                 // the path written
    std::function<void()> Change;  // once the model was seen
    bool Own_Unchanged;
    bool Asked;  // of a newer file
  };
  const std::vector<Case> cases = {
      {"its own path, as seen", own, [] {}, true, false},
      {"a hard link, as seen", alias, [] {}, true, false},
      {"a link to its folder, as seen", linked / "job.pcr", [] {}, true, false},
      {"a hard link, changed in place", alias, in_place, false, true},
      {"a link to its folder, changed in place", linked / "job.pcr", in_place, false, true},
      {"its own path, saved over by a rename", own, by_rename, false, true},
      {"another file", other, [] {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    for (const fs::path& p : {own, other, alias, linked}) fs::remove(p);
    std::ofstream(own) << "the job\n";
    std::ofstream(other) << "another job\n";
    fs::create_hard_link(own, alias);
    fs::create_directory_symlink(dir_, linked);
    const Model_File_Stamp_Type seen = Stamp_Of_Model_File(own.string());
    c.Change();
    EXPECT_EQ(Is_Own_Unchanged_File(c.Path.string(), seen), c.Own_Unchanged);
    Start(c.Asked ? std::vector<std::string>{"answer no", "answer ok"} : std::vector<std::string>{});
    EXPECT_EQ(May_Write_Over_Newer(c.Path.string(), seen), !c.Asked);
    ASSERT_EQ(Boxes().size(), c.Asked ? 2u : 0u);
    if (c.Asked) {
      EXPECT_NE(Boxes()[0].find(c.Path.string() + " was changed on disk since the model shown was read or saved"),
                std::string::npos)
          << Boxes()[0];
    }
    kit::Close_Kit();
    if (!c.Own_Unchanged) continue;
    // The model's own file under a name typed in its form: no question of a file that exists.
    Written_Files_Type written;
    Start({});
    EXPECT_TRUE(May_Write_Model(written, c.Path.string(), Written_Name::Typed, seen));
    EXPECT_TRUE(Boxes().empty());
    kit::Close_Kit();
  }
}

}  // namespace
}  // namespace kit
