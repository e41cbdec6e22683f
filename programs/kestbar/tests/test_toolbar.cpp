// Tests of the toolbar program: the current file from the command line and the selectors,
// the status bar, the menus that follow the files and the settings, and the message loop.
#include <gtest/gtest.h>

#include "kit/menus.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "programs/kestbar/command_tables.hpp"
#include "programs/kestbar/commands.hpp"
#include "programs/kestbar/tests/kestbar_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

TEST(Toolbar_Program, CurrentFileFromTheCommandLine) {
  kb_test::Sandbox box("command_line");
  fs::create_directories("data");
  const std::string data = (box.path() / "data").string() + "/";
  struct Case {
    Words arguments;
    std::string folder, name, code, type;
  };
  const std::vector<Case> cases{
      {{"kestbar", data + "run1.pcr"}, data, "run1.pcr", "run1", "pcr"},
      {{"kestbar", data + "a.b.pcr", "second"}, data, "a.b.pcr", "a.b", "pcr"},
      {{"kestbar", "noext"}, data, "noext", "noext", ""},
      {{"kestbar", "x.abcdefg"}, data, "x.abcdefg", "x", "abcde"},
      {{"kestbar", "a", "b", "c"}, data, "", "", ""},
  };
  for (const Case& c : cases) {
    kb::Kestbar_Type kb;
    kb::Read_Command_Line(kb, c.arguments);
    EXPECT_EQ(kb.Current_File.working_directory, c.folder) << c.arguments[1];
    EXPECT_EQ(kb.Current_File.file_name, c.name);
    EXPECT_EQ(kb.Current_File.code, c.code);
    EXPECT_EQ(kb.Current_File.file_type, c.type);
    EXPECT_EQ(fs::current_path().string() + "/", data);  // the first case moved there
  }
}

TEST(Toolbar_Program, StatusBarAndShortenedFolder) {
  const std::string eighty = "/" + std::string(78, 'd') + "/";
  ASSERT_EQ(eighty.size(), 80u);
  const std::string shown = kb::Shown_Directory(eighty);
  EXPECT_EQ(shown.size(), 75u);
  EXPECT_EQ(shown, eighty.substr(0, 5) + "..." + eighty.substr(13));
  EXPECT_EQ(kb::Shown_Directory("/short/"), "/short/");

  kb_test::Sandbox box("status");
  box.File("run1.pcr");
  kb::Kestbar_Type kb;
  kb_test::Start(kb, {"file " + (box.path() / "run1.pcr").string()}, {"kestbar", "run1.pcr"});
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 1), "Working Directory:");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 2), box.path().string() + "/");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 4), "run1");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 6), "pcr");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 8).size(), 10u);  // dd/mm/yyyy
  EXPECT_EQ(kit::Window_Title(kit::Main_Window), "Kestrane Suite ToolBar");
  // Chosen through a selector, the type is in upper case.
  kb::Toolbar_Command(kb, 40018);
  EXPECT_EQ(kb.Current_File.file_type, "PCR");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 6), "PCR");
  kb::Toolbar_Command(kb, kb::Cmd_Clear_File);
  EXPECT_EQ(kb.Current_File.code, "");
  EXPECT_EQ(kb.Current_File.file_name, "run1.pcr");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 4), "");
  kit::Close_Kit();
}

TEST(Toolbar_Program, FileTypeMenusFollowTheFolder) {
  kb_test::Sandbox box("menus");
  kb::Kestbar_Type kb;
  kb_test::Start(kb, {});
  kb::Update_File_Type_Menus(kb);
  for (const kb::File_Type_Pattern& p : kb::File_Type_Patterns) EXPECT_TRUE(kit::Item_Greyed(p.id)) << p.pattern;
  box.File("x.xy");
  kb::Update_File_Type_Menus(kb);
  EXPECT_TRUE(kit::Item_Greyed(40059));
  box.File("x.xys");
  kb::Update_File_Type_Menus(kb);
  EXPECT_FALSE(kit::Item_Greyed(40059));
  // No program defined: the entries stay at hand, to say where they are defined.
  kb::Refresh_Tools_Menu(kb);
  EXPECT_FALSE(kit::Item_Greyed(kb::Cmd_External_Menu));
  for (int32_t id : kb::Cmd_Tools) EXPECT_EQ(kit::Item_Text(id), "---- Not Defined ----");
  kit::Close_Kit();
}

TEST(Toolbar_Program, MessageLoopEditorWindowsAndLeaving) {
  kb_test::Sandbox box("loop");
  box.File("notes.txt", {"first"});
  kb::Kestbar_Type kb;
  // The built-in editor: one window at a time; closing it allows a new one. Closing the main
  // window asks; No goes on, Yes ends.
  kb_test::Start(kb, {"menu 40003", "menu 40003", "window 1", "close", "menu 40003", "window 0", "close", "answer no", "close",
                      "answer yes"},
                 {"kestbar", "notes.txt"});
  kb::Toolbar_Main_Loop(kb);
  EXPECT_EQ(kb_test::Recorded_With("box question|Exit|Do you really want to quit the Kestrane Suite toolbar ? -> ").size(),
            2u);
  EXPECT_GE(kb.Editor_Window, 0);
  EXPECT_EQ(kit::Window_Title(kb.Editor_Window), "Kestrane Suite Editor");
  EXPECT_EQ(kit::Window_Text(kb.Editor_Window), "first\n");
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  kit::Close_Kit();
  // Exit ends at once and the settings are saved.
  kb::Kestbar_Type k2;
  kit::Start_Kit(kit::Headless_Backend({"menu 40009"}), {"kestbar"});
  kit::Use_Resources(kb::Kestbar_Resources());
  EXPECT_EQ(kb::Kestbar_Main(k2, {"kestbar"}), 0);
  EXPECT_TRUE(fs::exists(box.path() / "home" / ".kst" / "qtk.set"));
  kit::Close_Kit();
}

TEST(Toolbar_Program, AboutBox) {
  kb_test::Sandbox box("about");
  kb::Kestbar_Type kb;
  kb_test::Start(kb, {"button 1"});
  kb::Toolbar_Command(kb, kb::Cmd_About);
  EXPECT_TRUE(kb_test::Recorded("dialog 102 shown modal"));
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  kit::Close_Kit();
}

}  // namespace
