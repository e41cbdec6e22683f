// Tests of the settings file: its grammar on a table of lines, the lines written at exit,
// the file of the home folder read at start, a file that cannot be read, and the tools menu.
#include <cerrno>
#include <cstring>

#include "kit/menus.hpp"
#include "library/text/tests/output_fault_support.hpp"
#include "programs/pelquin/tests/editor_test.hpp"

namespace {

using namespace pelquin_test;
using namespace pelquin;

TEST(Settings_Grammar, KeysValuesAndTools) {
  Settings_Type s;
  Read_Settings_Lines({"! comment", "   Kestrane = /opt/bin/ks2k", "kestrane = lower case is no key",
                       "Editor", "  Browser=firefox", "LastDirectory = /data/runs\r",
                       "Tools Defined = xterm -e top Text= Top", "Tools without an equals sign",
                       "Tools = gnuplot plot.gp", "Editor = gedit"},
                      s);
  EXPECT_EQ(s.Kestrane, "/opt/bin/ks2k");
  EXPECT_EQ(s.Editor, "gedit");  // the last one wins
  EXPECT_EQ(s.Browser, "firefox");
  EXPECT_EQ(s.LastDirectory, "/data/runs");
  ASSERT_EQ(s.Tools.size(), 2u);
  EXPECT_EQ(s.Tools[0].Command_Line, "xterm -e top");
  EXPECT_EQ(s.Tools[0].Text, "Top");
  EXPECT_EQ(s.Tools[1].Command_Line, "gnuplot plot.gp");
  EXPECT_EQ(s.Tools[1].Text, "gnuplot plot.gp");
}

TEST(Settings_Grammar, TheEleventhToolEndsTheReading) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 12; ++i) lines.push_back("Tools = tool" + std::to_string(i) + " Text= a very long menu text indeed");
  lines.push_back("Editor = never read");
  Settings_Type s;
  Read_Settings_Lines(lines, s);
  ASSERT_EQ(s.Tools.size(), 10u);
  EXPECT_EQ(s.Tools[9].Command_Line, "tool10");
  EXPECT_EQ(s.Tools[0].Text, "a very long menu tex");
  EXPECT_EQ(s.Editor, "");
}

TEST(Settings_Grammar, WrittenLinesReadBack) {
  Settings_Type s;
  s.Kestrane = "ks2k";
  s.LastDirectory = "/data";
  s.Tools = {{Tool_Command(1), "Top", "xterm -e top"}};
  const std::vector<std::string> lines = Settings_Lines(s);
  const std::vector<std::string> expected = {"! External ASCII Editor for Pelquin", "  Editor =", " ",
                                             "! Executable Kestrane program", "  Kestrane = ks2k", " ",
                                             "! Browser for Linux version", "  Browser =", " ",
                                             "! Last Directory Worked", "  LastDirectory = /data", " ",
                                             "! External Programs", "  Tools Defined = xterm -e top Text= Top", " "};
  EXPECT_EQ(lines, expected);
  Settings_Type back;
  Read_Settings_Lines(lines, back);
  EXPECT_EQ(back.Kestrane, "ks2k");
  EXPECT_EQ(back.Editor, "");
  EXPECT_EQ(back.LastDirectory, "/data");
  ASSERT_EQ(back.Tools.size(), 1u);
  EXPECT_EQ(back.Tools[0].Command_Line, "xterm -e top");
  EXPECT_EQ(back.Tools[0].Text, "Top");
  EXPECT_EQ(Tool_Command(1), 40043);
  EXPECT_EQ(Tool_Command(2), 40145);
  EXPECT_EQ(Tool_Command(10), 40153);
}

class Settings_File : public Editor_Test {};

TEST_F(Settings_File, MissingGivesTheDefaultsAndExitWritesTheCurrentFolder) {
  EXPECT_TRUE(Run({"pelquin"}, {"menu 40005"})) << failure_;
  EXPECT_EQ(e_->State.Settings.Kestrane, "ks2k");
  EXPECT_EQ(e_->State.Settings.Help_Folder, "/pelquin_htman/");
  const std::string text = Read_All(scratch_ / "home" / ".kst" / "pelquin.set");
  EXPECT_NE(text.find("  Kestrane = ks2k\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  LastDirectory = " + fs::current_path().string() + "\n"), std::string::npos) << text;
}

TEST_F(Settings_File, ToolsOfTheFileInTheMenuAndStarted) {
  Settings("  Kestrane = /opt/ks2k\nTools = touch one.txt Text= One\nTools = touch two.txt Text= Two\n"
           "Tools = touch three.txt Text= Three\n");
  EXPECT_TRUE(Run({"pelquin"}, {"menu 40146", "menu 40043", "menu 40005"})) << failure_;
  EXPECT_EQ(e_->State.Settings.Kestrane, "/opt/ks2k");
  EXPECT_TRUE(Recorded("menu 40043 text One")) << Record_Text();
  // The tools are not waited for: give them a moment.
  for (int i = 0; i < 50 && !(fs::exists("one.txt") && fs::exists("three.txt")); ++i) ::usleep(100000);
  EXPECT_TRUE(fs::exists("one.txt"));
  EXPECT_TRUE(fs::exists("three.txt"));
  EXPECT_FALSE(fs::exists("two.txt"));
}

// A home folder where the settings cannot be kept (a plain file named as the home, or its
// .kst a file, or a home folder that may not be written): the program ends by Exit as it
// would, saying in a box that the settings are not kept, naming the file and why.
TEST_F(Settings_File, AHomeWhereTheSettingsCannotBeWrittenEndsTheProgramWithAWord) {
  const auto exits = [&](const std::string& reason) {
    SCOPED_TRACE(reason);
    const bool left = Run({"pelquin"}, {"menu 40005", "answer ok"});
    EXPECT_TRUE(left) << failure_ << Record_Text();
    const std::string said = Record_Text();
    const std::size_t box = said.find("|Error Message|");
    ASSERT_NE(box, std::string::npos) << said;
    const std::string line = said.substr(box, said.find('\n', box) - box);
    EXPECT_NE(line.find("pelquin.set"), std::string::npos) << line;
    EXPECT_NE(line.find("the settings are not kept"), std::string::npos) << line;
    EXPECT_NE(line.find(reason), std::string::npos) << line;
    kit::Close_Kit();
  };
  {
    // Read-only: immutable for root, without write permission for another user.
    output_fault_test::Unwritable_Folder read_only(scratch_ / "home");
    if (read_only.Made()) exits(std::strerror(::geteuid() == 0 ? EPERM : EACCES));
  }
  Write_All(scratch_ / "home" / ".kst", "a file\n");
  exits(std::strerror(ENOTDIR));
  fs::remove(scratch_ / "home" / ".kst");
  fs::remove(scratch_ / "home");
  Write_All(scratch_ / "home", "a file\n");
  exits(std::strerror(ENOTDIR));
  EXPECT_EQ(Read_All(scratch_ / "home"), "a file\n");
}

TEST_F(Settings_File, AFileThatCannotBeReadIsSaidAndTheDefaultsServe) {
  fs::create_directories(scratch_ / "home" / ".kst" / "pelquin.set");
  Start_Kit({"pelquin"}, {"answer ok"});
  Read_Settings_File(*e_);
  EXPECT_TRUE(Recorded("cannot be read: the default settings are used")) << Record_Text();
  EXPECT_EQ(e_->State.Settings.Kestrane, "ks2k");
}

}  // namespace
