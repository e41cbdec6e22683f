// Tests of the toolbar's settings: defaults per system, the grammar of qtk.set, the file
// written and read back, and the settings dialog.
#include <gtest/gtest.h>

#include "kit/menus.hpp"
#include "programs/kestbar/command_tables.hpp"
#include "programs/kestbar/settings.hpp"
#include "programs/kestbar/tests/kestbar_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using kb_test::Read_Lines;

// One settings object goes through all three calls, so each later group of checks also shows that
// the values of the system before it were replaced. The folders are derived from the install
// folder: "/opt/kst" first gains its separator, and "/opt/kst/" then carries kestrane.dim, Html/
// and Docs/.
TEST(Toolbar_Settings, DefaultsOfEachSystem) {
  kb::Toolbar_Settings_Type s;
  kb::Set_Default_Settings(s, "LINU", '/', "/opt/kst", "/home/u");
  EXPECT_EQ(s.install_dir, "/opt/kst/");
  EXPECT_EQ(s.dim_file, "/opt/kst/kestrane.dim");
  EXPECT_EQ(s.help_dir, "/opt/kst/Html/");
  EXPECT_EQ(s.docs_dir, "/opt/kst/Docs/");
  EXPECT_EQ(s.settings_file, "/home/u/.kst/qtk.set");
  EXPECT_EQ(s.prefix, "xterm -geometry 140 -bg black -fg green -e");
  // The Windows interpreter is no terminal here: the second prefix keeps xterm open.
  EXPECT_EQ(s.keep_prefix, "xterm -hold -e");
  EXPECT_EQ(s.file_manager, "xdg-open");
  EXPECT_EQ(s.terminal_program, "xterm");
  EXPECT_EQ(s.browser, "firefox");
  EXPECT_EQ(s.refinement_program, "wks2k");
  // With an empty install folder and home, the paths must stay bare relative names. A separator
  // joined to an empty folder would give "\qtk.set", a file at the root of the drive.
  kb::Set_Default_Settings(s, "WIND", '\\', "", "");
  EXPECT_EQ(s.settings_file, "qtk.set");
  EXPECT_EQ(s.dim_file, "kestrane.dim");
  EXPECT_EQ(s.help_dir, "Help\\");
  EXPECT_EQ(s.prefix, "cmd /t:0e /c");
  // "/k/" already ends in the separator, which must not be doubled.
  kb::Set_Default_Settings(s, "MACO", '/', "/k/", "/Users/u");
  EXPECT_EQ(s.install_dir, "/k/");
  EXPECT_EQ(s.editor, "open -e");
  EXPECT_EQ(s.file_manager, "");
}

TEST(Toolbar_Settings, LinesAreRecognisedByTheirFirstFiveCharacters) {
  kb_test::Sandbox box("grammar");
  kb::Kestbar_Type kb;
  // The defaults have to be in place before the lines are applied: the blank Browser and Prefix
  // lines are checked by the default values that survive them.
  kb::Set_Default_Settings(kb.Toolbar_Settings, "LINU", '/', "", box.path().string());
  // In a tool line the text before "Text=" is the command and the text after it the label; without
  // "Text=" the command serves as label too, as for C:\bin\t.exe.
  for (const char* line : {"r_ks2k = F", "r_ks3", "r_vtl", "  Browser = ", "  Editor = ", "Behaviour = onTop",
                           "! r_fourier", "  Tools Defined = /usr/bin/gnuplot -p Text= Gnuplot",
                           "  Tools Defined = C:\\bin\\t.exe", "  Tools Defined = abc", "  Tools Defined = fourth",
                           "Prefix =    ", "PSViewer = gv"})
    kb::Apply_Settings_Line(kb, line);
  const kb::Toolbar_Settings_Type& s = kb.Toolbar_Settings;
  // The presence of the name turns a flag on; the "= F" after it is not read as a value. The same
  // line also switches the refinement program from wks2k to ks2k.
  EXPECT_TRUE(s.r_ks2k);
  EXPECT_EQ(s.refinement_program, "ks2k");
  EXPECT_TRUE(s.r_vtl);
  EXPECT_FALSE(s.r_win);
  EXPECT_FALSE(s.r_fourier);
  EXPECT_EQ(s.browser, "firefox");  // a blank browser keeps the default
  // A blank editor, unlike a blank browser or prefix, is taken as it stands and empties the field.
  EXPECT_EQ(s.editor, "");
  EXPECT_EQ(s.behaviour, "onTop");
  EXPECT_EQ(s.prefix, "xterm -geometry 140 -bg black -fg green -e");
  EXPECT_EQ(s.ps_viewer, "gv");
  ASSERT_EQ(s.tool_count, 3);  // the fourth line is ignored
  EXPECT_EQ(s.tools[0].command, "/usr/bin/gnuplot -p");
  EXPECT_EQ(s.tools[0].label, "Gnuplot");
  EXPECT_EQ(s.tools[1].command, "C:\\bin\\t.exe");
  EXPECT_EQ(s.tools[1].label, "C:\\bin\\t.exe");
  EXPECT_EQ(s.tools[2].command, "abc");
  // A long command is cut to 80 characters, a long label to 20.
  kb::Kestbar_Type k2;
  // The label starts at column 114 (16 characters of keyword, 90 of command, 7 of " Text= "), so
  // the line has to be split before its parts are cut to length.
  kb::Apply_Settings_Line(k2, "Tools Defined = " + std::string(90, 'c') + " Text= " + std::string(30, 'l'));
  EXPECT_EQ(k2.Toolbar_Settings.tools[0].command, std::string(80, 'c'));
  EXPECT_EQ(k2.Toolbar_Settings.tools[0].label, std::string(20, 'l'));
}

TEST(Toolbar_Settings, WrittenAndReadBackTheSame) {
  kb_test::Sandbox box("roundtrip");
  kb::Kestbar_Type kb;
  kb_test::Start(kb, {});
  kb::Toolbar_Settings_Type& s = kb.Toolbar_Settings;
  s.editor = "gedit -s";
  s.vesta_program = "/opt/VESTA/VESTA";
  s.dysnomia_program = "/opt/dys/Dysnomia";
  s.browser = "/usr/bin/firefox esr";
  s.pdf_viewer = "evince";
  s.ps_viewer = "gv";
  s.behaviour = "onTop";
  s.prefix = "xterm -e";
  // The flag r_ks2k and the program name are set as a pair, because reading the r_ks2k line sets
  // both; with one of them alone, the comparison after reading back would fail.
  s.r_vtl = s.r_fourier = s.r_ks2k = true;
  s.refinement_program = "ks2k";
  s.tool_count = 2;
  // The initialiser takes the label first and the command second, the reverse of their order in
  // the file.
  s.tools[0] = {"Plot", "gnuplot"};
  s.tools[1] = {"Calc", "/usr/bin/bc -l"};
  kb::Write_Toolbar_Settings(kb, "");
  const std::string file = (box.path() / "home" / ".kst" / "qtk.set").string();
  const std::vector<std::string> lines = Read_Lines(file);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "! Behaviour of programs after running Kestrane from the Toolbar");
  // The flags come out in the writer's own order, and a flag that is off leaves no line: the blank
  // line follows directly after the three that are on.
  EXPECT_EQ(lines[1], "r_fourier     !Run Fourier after Kestrane");
  EXPECT_EQ(lines[2], "r_vtl         !Run Vantorel after Kestrane");
  EXPECT_EQ(lines[3], "r_ks2k        !Run ks2k (Kestrane console) instead of wks2k");
  EXPECT_EQ(lines[4], " ");
  EXPECT_EQ(lines[5], "! External ASCII Editor for the Toolbar");
  EXPECT_EQ(lines[6], "  Editor = gedit -s");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  Tools Defined = /usr/bin/bc -l Text= Calc"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  LastDirectory = " + box.path().string()), lines.end());
  kit::Close_Kit();

  // Read back from elsewhere: every setting, and the last directory becomes the current folder.
  fs::current_path("/");
  kb::Kestbar_Type back;
  kb_test::Start(back, {});
  const kb::Toolbar_Settings_Type& r = back.Toolbar_Settings;
  for (auto field : {&kb::Toolbar_Settings_Type::editor, &kb::Toolbar_Settings_Type::vesta_program,
                     &kb::Toolbar_Settings_Type::dysnomia_program, &kb::Toolbar_Settings_Type::browser,
                     &kb::Toolbar_Settings_Type::pdf_viewer, &kb::Toolbar_Settings_Type::ps_viewer,
                     &kb::Toolbar_Settings_Type::behaviour, &kb::Toolbar_Settings_Type::prefix,
                     &kb::Toolbar_Settings_Type::refinement_program})
    EXPECT_EQ(r.*field, s.*field);
  // The three flags left off are compared as well, so a reader that turned one on by mistake would
  // show here.
  for (auto flag : {&kb::Toolbar_Settings_Type::r_fourier, &kb::Toolbar_Settings_Type::r_z2006,
                    &kb::Toolbar_Settings_Type::r_win, &kb::Toolbar_Settings_Type::r_vtl,
                    &kb::Toolbar_Settings_Type::r_vesta, &kb::Toolbar_Settings_Type::r_ks2k})
    EXPECT_EQ(r.*flag, s.*flag);
  ASSERT_EQ(r.tool_count, 2);
  EXPECT_EQ(r.tools[1].command, "/usr/bin/bc -l");
  EXPECT_EQ(r.tools[1].label, "Calc");
  // The folder is written without its final separator and gets it back on reading.
  EXPECT_EQ(r.last_directory, box.path().string() + "/");
  EXPECT_EQ(fs::current_path(), box.path());
  EXPECT_EQ(back.Current_File.working_directory, box.path().string() + "/");
  kit::Close_Kit();
}

TEST(Toolbar_Settings, DialogPacksTheToolsAndSaves) {
  kb_test::Sandbox box("dialog");
  kb::Kestbar_Type kb;
  // Script lines are used up in order, so "answer ok" stands right after the button whose message
  // box it answers, and before button 1, which accepts the dialog.
  kb_test::Start(kb, {"field 1005", "field 1020 gnuplot", "field 1023 Plot", "check 1029 on", "check 1030 on",
                      "check 1032 on", "button 1033", "answer ok", "button 1"});
  kb::Settings_Dialog(kb);
  const kb::Toolbar_Settings_Type& s = kb.Toolbar_Settings;
  ASSERT_EQ(s.tool_count, 1);
  EXPECT_EQ(s.tools[0].command, "gnuplot");
  EXPECT_EQ(s.tools[0].label, "Plot");
  EXPECT_TRUE(s.r_vtl);
  EXPECT_EQ(s.refinement_program, "ks2k");
  EXPECT_EQ(s.behaviour, "onTop");
  // The dialog also has to renew the menu: a defined tool shows its label there, an unused place
  // the fixed text.
  EXPECT_EQ(kit::Item_Text(kb::Cmd_Tools[0]), "Plot");
  EXPECT_EQ(kit::Item_Text(kb::Cmd_Tools[1]), "---- Not Defined ----");
  const std::string file = (box.path() / "home" / ".kst" / "qtk.set").string();
  EXPECT_TRUE(kb_test::Recorded("box information|Information Message| Preferences have been saved in " + file +
                                " setting file -> ok"));
  EXPECT_TRUE(fs::exists(file));
  kit::Close_Kit();
  // Cancel applies nothing.
  kb::Kestbar_Type k2;
  // This start finds the settings saved above in the same home. Box 1011 was not ticked then, so
  // r_fourier could come on here only through the cancelled tick.
  kb_test::Start(k2, {"check 1011 on", "button 2"});
  kb::Settings_Dialog(k2);
  EXPECT_FALSE(k2.Toolbar_Settings.r_fourier);
  kit::Close_Kit();
}

TEST(Toolbar_Settings, AFileThatCannotBeWrittenIsSaid) {
  kb_test::Sandbox box("unwritable");
  // HOME is a file: the folder .kst cannot be made in it.
  const std::string home = box.File("not_a_folder");
  ::setenv("HOME", home.c_str(), 1);
  kb::Kestbar_Type kb;
  // The start has to follow the change of HOME, from which the path of the settings file is made.
  kb_test::Start(kb, {"answer ok"});
  kb::Write_Toolbar_Settings(kb, "dialog_box");
  const std::vector<std::string> boxes = kb_test::Recorded_With("box exclamation|Error Message|");
  // Exactly one error box and no information box: a failed write must not be announced as saved as
  // well. The count is asserted first because boxes[0] is read next.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(home + "/.kst/qtk.set"), std::string::npos) << boxes[0];
  EXPECT_TRUE(kb_test::Recorded_With("box information").empty());
  kit::Close_Kit();
}

}  // namespace
