// Tests of text windows: an editor on a file, a pane's length and insertion, a viewer,
// and the info window.
#include "kit/text_windows.hpp"

#include <filesystem>
#include <fstream>

#include "kit_fixture.hpp"

namespace {
using namespace kit_test;
namespace fs = std::filesystem;

class Kit_Text : public Kit_Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kit_text_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    Kit_Test::TearDown();
  }
  fs::path folder_;
};

TEST_F(Kit_Text, EditorOnAFileIsEditedAndSaved) {
  Start_With_Window({});
  const std::string file = (folder_ / "run.out").string();
  std::ofstream(file) << "line 1\nline 2\n";
  const int32_t editor = kit::Open_Editor(file);
  ASSERT_GT(editor, 0);
  EXPECT_EQ(kit::Window_Title(editor), "run.out");
  EXPECT_EQ(kit::Text_Length(editor), 14);
  EXPECT_TRUE(kit::Insert_Text(editor, 7, "new\n"));
  EXPECT_TRUE(kit::Insert_Text(editor, 1000, "end\n"));  // past the end: appended
  EXPECT_TRUE(kit::Save_Editor(editor));
  std::ifstream in(file);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "line 1\nnew\nline 2\nend\n");
  EXPECT_EQ(kit::Open_Editor((folder_ / "missing.out").string()), -1);
  EXPECT_TRUE(kit::Kit_Error());
}

TEST_F(Kit_Text, PaneOfASplitWindowTakesMessages) {
  Start_With_Window({});
  const auto panes = kit::Split_Window(kit::Main_Window, false, {1024, 1024});
  ASSERT_TRUE(kit::Make_Text_Pane(panes[0]));
  // Messages are appended at the end, as the windowed programs do.
  for (const char* line : {" CYCLE 1\n", " CYCLE 2\n"}) kit::Insert_Text(panes[0], kit::Text_Length(panes[0]), line);
  EXPECT_EQ(kit::Window_Text(panes[0]), " CYCLE 1\n CYCLE 2\n");
  EXPECT_FALSE(kit::Is_Text_Window(panes[1]));
  EXPECT_FALSE(kit::Insert_Text(panes[1], 0, "x"));
  EXPECT_TRUE(kit::Kit_Error());
  EXPECT_FALSE(kit::Save_Editor(panes[0]));  // no file behind it
}

TEST_F(Kit_Text, ViewerAndInfoWindow) {
  Start_With_Window({});
  const std::string file = (folder_ / "a.int").string();
  std::ofstream(file) << "1 0 0 12.5\n";
  const int32_t viewer = kit::Open_Viewer(file);
  EXPECT_EQ(kit::Window_Text(viewer), "1 0 0 12.5\n");
  const int32_t selected = kit::Selected_Window();
  const int32_t info = kit::Write_Info_Line("first");
  EXPECT_EQ(kit::Write_Info_Line("second"), info);
  EXPECT_EQ(kit::Window_Title(info), "Info Window");
  EXPECT_EQ(kit::Window_Text(info), "first\nsecond\n");
  EXPECT_EQ(kit::Selected_Window(), selected);
  kit::Close_Window(info);
  EXPECT_NE(kit::Write_Info_Line("again"), info);  // reopened
}

}  // namespace

// The modal view of a file: its own close request ends it (one of the program's window is
// passed over), or with Any_Close the first close request of any window; the view is closed
// after. A file that cannot be read leaves no window behind.
TEST_F(Kit_Text, ViewOfAFileWaitsForTheCloseItEndsOn) {
  const std::string file = (folder_ / "run.out").string();
  std::ofstream(file) << "listing\n";
  kit::Window_Layout layout;
  layout.Title = "Listing";
  layout.Width = 700;
  layout.Height = 500;
  struct Case {
    kit::View_Ends_On ends_on;
    std::vector<std::string> script;
    bool ends;  // false: the script runs out while the view still waits
  };
  const std::vector<Case> cases = {
      {kit::View_Ends_On::Own_Close, {"close", "window 1", "close"}, true},
      {kit::View_Ends_On::Own_Close, {"close"}, false},
      {kit::View_Ends_On::Any_Close, {"close"}, true},
      {kit::View_Ends_On::Any_Close, {"window 1", "close"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script.size());
    Start_With_Window(c.script);
    if (c.ends) {
      EXPECT_TRUE(kit::Show_File_Until_Closed(file, layout, c.ends_on)) << kit::Kit_Error_Text();
      EXPECT_FALSE(kit::Window_Exists(1));
      EXPECT_TRUE(kit::Window_Exists(kit::Main_Window));
    } else {
      EXPECT_THROW(kit::Show_File_Until_Closed(file, layout, c.ends_on), kit::Kit_Failure);
      ASSERT_TRUE(kit::Is_Text_Window(1));
      EXPECT_EQ(kit::Window_Title(1), "Listing");
      EXPECT_EQ(kit::Window_Text(1), "listing\n");
    }
    EXPECT_TRUE(Recorded("title 1 Listing"));
    kit::Close_Kit();
  }
  Start_With_Window({"close"});
  EXPECT_FALSE(kit::Show_File_Until_Closed((folder_ / "missing.out").string(), layout));
  EXPECT_EQ(kit::Kit_Error_Text(), "cannot read " + (folder_ / "missing.out").string());
  EXPECT_FALSE(kit::Window_Exists(1));
}
