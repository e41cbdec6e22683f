// Tests of windows (main, children, panes, content, selection, closing) and of menus,
// toolbars and status bars.
#include "kit/messages.hpp"

#include "kit/backend.hpp"
#include "kit_fixture.hpp"

namespace {
using namespace kit_test;

// Adds nothing to the shared fixture; the derived name makes these tests a suite of their own, so
// they can be run by that name, and each test still gets a fresh fixture object.
class Kit_Windows : public Kit_Test {};

TEST_F(Kit_Windows, MainWindowAndChildrenHaveTheirIdsAndTitles) {
  // Starts the kit without opening a window, so that the test can open the main window itself from
  // its own layout.
  Start({});
  kit::Window_Layout layout;
  layout.Title = "Kestrane Program";
  layout.Width = 896;
  layout.Height = 717;
  layout.Style = kit::Style_Sizeable | kit::Style_On_Top;
  layout.Menu = Main_Menu;
  ASSERT_TRUE(kit::Open_Main_Window(layout));
  // A kit holds one main window: a second open is refused and sets the error state, and the checks
  // below read the title and width of the first.
  EXPECT_FALSE(kit::Open_Main_Window(layout));
  EXPECT_TRUE(kit::Kit_Error());
  EXPECT_EQ(kit::Window_Title(kit::Main_Window), "Kestrane Program");
  EXPECT_EQ(kit::Window_Width(kit::Main_Window), 896);
  EXPECT_TRUE(Recorded("title 0 Kestrane Program"));

  kit::Window_Layout child_layout;
  child_layout.Title = "Child";
  const int32_t child = kit::Open_Child_Window(child_layout);
  EXPECT_EQ(child, 1);
  // Opening a child also selects it, which is why the main window has to be selected explicitly
  // further down.
  EXPECT_EQ(kit::Selected_Window(), child);
  EXPECT_EQ(kit::Window_Width(child), 640);  // default: half the 1280 x 1024 screen
  kit::Set_Window_Title(child, "Renamed");
  EXPECT_TRUE(Recorded("title 1 Renamed"));
  EXPECT_TRUE(kit::Select_Window(kit::Main_Window));
  EXPECT_FALSE(kit::Select_Window(42));
  kit::Close_Window(child);
  EXPECT_FALSE(kit::Window_Exists(child));
  EXPECT_EQ(kit::Open_Child_Window(child_layout), 2);  // ids are not reused
}

TEST_F(Kit_Windows, AChildNeedsTheMainWindow) {
  Start({});
  EXPECT_EQ(kit::Open_Child_Window({}), -1);
  EXPECT_TRUE(kit::Kit_Error());
}

TEST_F(Kit_Windows, SplitIntoPanesInProportion) {
  Start_With_Window({});
  // The numbers are shares, not pixels: 1024 to 1024 is one to one, so a window 800 wide gives two
  // panes of 400. With false the panes stand side by side and each keeps the full height of 600.
  const auto panes = kit::Split_Window(kit::Main_Window, false, {1024, 1024});
  ASSERT_EQ(panes.size(), 2u);
  EXPECT_EQ(kit::Window_Width(panes[0]), 400);
  EXPECT_EQ(kit::Window_Height(panes[1]), 600);
  // With true the panes are stacked. Splitting a pane again works within that pane: its height of
  // 600 shared 1 to 2 gives rows of 200 and 400.
  const auto rows = kit::Split_Window(panes[1], true, {1, 2});
  EXPECT_EQ(kit::Window_Height(rows[1]), 400);
  // A refused split is reported as an empty vector, so a caller must test for that before indexing
  // the panes.
  EXPECT_TRUE(kit::Split_Window(kit::Main_Window, false, {1}).empty());
  EXPECT_TRUE(kit::Split_Window(kit::Main_Window, false, {1, 0}).empty());
  kit::Close_Window(panes[1]);
  EXPECT_FALSE(kit::Window_Exists(rows[0]));  // a pane's panes go with it
  EXPECT_TRUE(kit::Window_Exists(panes[0]));
  // The first pane was still there a line above, so its absence afterwards comes from closing the
  // window that holds it.
  kit::Close_Window(kit::Main_Window);
  EXPECT_FALSE(kit::Window_Exists(panes[0]));
}

TEST_F(Kit_Windows, AWindowIsPlacedAnewButNotAPaneOrAtNoSize) {
  Start_With_Window({});
  // The layout is filled by position: title, x, y, width, height, then style. Inserting or
  // reordering members of the type would shift these values without a compile error wherever the
  // types still fit.
  const int32_t child = kit::Open_Child_Window({"Child", 10, 20, 300, 200, kit::Style_Sizeable, 0});
  ASSERT_TRUE(kit::Place_Window(child, 400, 50, 520, 240));
  int32_t x = 0, y = 0;
  ASSERT_TRUE(kit::Window_Position(child, x, y));
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(kit::Window_Width(child), 520);
  EXPECT_EQ(kit::Window_Height(child), 240);
  const auto panes = kit::Split_Window(kit::Main_Window, false, {1, 1});
  // One refusal a round: a pane, a child at width 0, and an id no window has. The braced list
  // compiles because all three pairs deduce to the same type.
  for (const auto& [window, width] : {std::pair{panes[0], 100}, std::pair{child, 0}, std::pair{99, 100}}) {
    EXPECT_FALSE(kit::Place_Window(window, 0, 0, width, 100)) << window;
    EXPECT_TRUE(kit::Kit_Error()) << window;
  }
  // The refused call with width 0 must leave the child as the accepted placement set it, at 520.
  EXPECT_EQ(kit::Window_Width(child), 520);
}

TEST_F(Kit_Windows, DialogAsTheWindowsContentGetsItsEvents) {
  // The script presses the button by number, so 1017 has to stay equal to F_Apply, which the last
  // check compares.
  Start_With_Window({"button 1017"});
  ASSERT_TRUE(kit::Load_Dialog(Form));
  ASSERT_TRUE(kit::Set_Window_Content(kit::Main_Window, Form));
  EXPECT_TRUE(kit::Dialog_Shown(Form));
  kit::Message_Type m;
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, kit::Message_Kind::Push_Button);
  EXPECT_EQ(m.Window, Form);  // modeless dialogs are known by their resource number
  EXPECT_EQ(m.Value, F_Apply);
}

// A window whose size is left to the kit takes the size of the dialog it shows, as the
// dialog's layout gives it within the screen; a window given its size keeps it.
TEST_F(Kit_Windows, AWindowSizedByTheKitTakesTheSizeOfItsDialog) {
  for (const auto& [screen_w, screen_h] : {std::pair{1024, 768}, std::pair{800, 600}, std::pair{1600, 1200}}) {
    const std::string what = std::to_string(screen_w) + "x" + std::to_string(screen_h);
    // The backend is built here instead of through the fixture's start helpers, because the screen
    // size has to be set before Start_Kit receives it.
    kit::Backend_Type b = kit::Headless_Backend({}, "test.script");
    b.Screen_Width = screen_w;
    b.Screen_Height = screen_h;
    kit::Start_Kit(b, {"test"});
    kit::Resources_Type r = Test_Resources();
    Add_Paged_Dialog(r, 12, 2);
    // The resources, with the paged dialog added, must be handed over before Load_Dialog can find
    // that dialog by its number.
    kit::Use_Resources(r);
    kit::Window_Layout layout;
    layout.Title = "Sized by the kit";
    layout.X = layout.Y = 15;
    // Width and Height are left unset in the layout, so the window opens at half the screen: 512,
    // 400 and 800 wide in the three rounds.
    ASSERT_TRUE(kit::Open_Main_Window(layout));
    EXPECT_EQ(kit::Window_Width(kit::Main_Window), screen_w / 2) << what;
    ASSERT_TRUE(kit::Load_Dialog(Paged));
    ASSERT_TRUE(kit::Set_Window_Content(kit::Main_Window, Paged));
    int32_t width = 0, height = 0;
    bool scrolls = false;
    kit::Dialog_Size(Paged, width, height, scrolls);
    // On the 800 x 600 screen the window opened 400 wide, so a dialog of at least 600 proves that
    // the window was really resized to fit.
    EXPECT_GE(width, 600) << what;
    EXPECT_EQ(kit::Window_Width(kit::Main_Window), width) << what;
    EXPECT_EQ(kit::Window_Height(kit::Main_Window), height) << what;
    EXPECT_LE(width, screen_w) << what;
    EXPECT_LE(height, screen_h) << what;
    // A child given its size keeps it.
    const int32_t child = kit::Open_Child_Window({"Child", 10, 20, 300, 200, kit::Style_Sizeable, 0});
    ASSERT_TRUE(kit::Load_Dialog(Form));
    ASSERT_TRUE(kit::Set_Window_Content(child, Form));
    EXPECT_EQ(kit::Window_Width(child), 300) << what;
    EXPECT_EQ(kit::Window_Height(child), 200) << what;
    // Each round ends its own kit, so that the next one can start with a different screen.
    kit::Close_Kit();
  }
}

class Kit_Menus : public Kit_Test {};

TEST_F(Kit_Menus, StatesFromResourcesChangedAndRead) {
  Start_With_Window({});
  EXPECT_EQ(kit::Item_Text(40001), "Load");
  EXPECT_TRUE(kit::Item_Greyed(40002));
  EXPECT_TRUE(kit::Item_Checked(40006));
  kit::Check_Item(40006, false);
  kit::Check_Item(40005, true);
  kit::Grey_Item(40002, false);
  kit::Grey_Item(40001, true);
  kit::Grey_Item(40001, true);  // no change, not recorded twice
  kit::Rename_Item(40004, "Quit");
  EXPECT_FALSE(kit::Item_Checked(40006));
  EXPECT_TRUE(kit::Item_Checked(40005));
  EXPECT_FALSE(kit::Item_Greyed(40002));
  EXPECT_EQ(kit::Item_Text(40004), "Quit");
  // The whole record is compared, so both order and number count: the title from opening the
  // window, then one line for each real change in the order of the calls. The repeated greying of
  // 40001 adds no seventh line.
  const std::vector<std::string> expected = {"title 0 Test Program", "menu 40006 unchecked", "menu 40005 checked",
                                             "menu 40002 enabled",   "menu 40001 greyed",    "menu 40004 text Quit"};
  EXPECT_EQ(kit::Headless_Record(), expected);
}

TEST_F(Kit_Menus, ItemsAddedAtRunTimeGiveCommands) {
  Start_With_Window({"menu 40101", "menu 40102"});
  // 40001 only marks the popup that receives the entry; 40101 is the new command. The next two
  // calls fail because 40101 is already taken and because no menu holds 47777, so 40102 is never
  // created.
  EXPECT_TRUE(kit::Add_Menu_Item(kit::Main_Window, 40001, 40101, "run1.pcr"));
  EXPECT_FALSE(kit::Add_Menu_Item(kit::Main_Window, 40001, 40101, "again"));
  EXPECT_FALSE(kit::Add_Menu_Item(kit::Main_Window, 47777, 40102, "beside nothing"));
  kit::Message_Type m;
  kit::Wait_Message(m);
  EXPECT_EQ(m.Value, 40101);
  EXPECT_TRUE(kit::Remove_Menu_Item(40101));
  EXPECT_FALSE(kit::Item_Exists(40101));
  EXPECT_THROW(kit::Wait_Message(m), kit::Kit_Failure);  // 40102 never existed: dropped, then the end
}

TEST_F(Kit_Menus, ToolbarButtonsShareTheMenuStateAndSwapTooltips) {
  // A line is checked against the item's state when a wait reaches it. The first wait passes over
  // the greyed 40002 and returns 40010; the third line still lies ahead, so enabling 40002 before
  // the second wait lets it through.
  Start_With_Window({"tool 40002", "tool 40010", "tool 40002"});
  EXPECT_EQ(kit::Tooltip(Tools, 40002), "Save");
  kit::Message_Type m;
  kit::Wait_Message(m);  // 40002 is greyed in the menu: its button is too
  EXPECT_EQ(m.Value, 40010);
  kit::Grey_Item(40002, false);
  kit::Wait_Message(m);
  EXPECT_EQ(m.Value, 40002);
  // Tooltips go by button order, not by command: the three texts land on 40001, 40002 and 40010.
  ASSERT_TRUE(kit::Set_Tooltips(Tools, {"Open the map", "Save the map", "Draw"}));
  EXPECT_EQ(kit::Tooltip(Tools, 40001), "Open the map");
  EXPECT_EQ(kit::Tooltip(Tools, 40010), "Draw");
  EXPECT_FALSE(kit::Set_Tooltips(99, {}));
  EXPECT_FALSE(kit::Attach_Toolbar(kit::Main_Window, 99));
  // Attaching also checks the icons. The error text names the icon and the command it belongs to,
  // and the test looks for that part of the message.
  EXPECT_FALSE(kit::Attach_Toolbar(kit::Main_Window, Tools + 1));
  EXPECT_NE(kit::Kit_Error_Text().find("\"big\" of command 40001 is no 16 x 16 PNG"), std::string::npos);
  EXPECT_FALSE(kit::Attach_Toolbar(kit::Main_Window, Tools + 2));
}

TEST_F(Kit_Menus, ToolbarsAndTheMenuBarAreTakenOff) {
  Start_With_Window({"tool 40010", "menu 40004", "tool 40010", "menu 40001"});
  // A lambda, so that each use reads the model as it is then and not a copy taken before the
  // toolbar was removed.
  const auto toolbars = [] { return kit::Shown_Model()->Windows.at(kit::Main_Window).Toolbars; };
  // Attached again, a toolbar stays one row.
  ASSERT_TRUE(kit::Attach_Toolbar(kit::Main_Window, Tools));
  EXPECT_EQ(toolbars(), std::vector<int32_t>{Tools});
  kit::Message_Type m;
  kit::Wait_Message(m);
  EXPECT_EQ(m.Value, 40010);
  // Off: its own buttons go, those also in the menu stay.
  ASSERT_TRUE(kit::Remove_Toolbar(kit::Main_Window, Tools));
  EXPECT_TRUE(toolbars().empty());
  // A command lives as long as something holds it: 40010 stood only on the toolbar, while the menu
  // still holds 40001.
  EXPECT_FALSE(kit::Item_Exists(40010));
  EXPECT_TRUE(kit::Item_Exists(40001));
  EXPECT_FALSE(kit::Remove_Toolbar(kit::Main_Window, Tools));
  EXPECT_TRUE(kit::Kit_Error());
  kit::Wait_Message(m);
  EXPECT_EQ(m.Value, 40004);
  // The menu bar off: its entries go.
  ASSERT_TRUE(kit::Remove_Menu(kit::Main_Window));
  EXPECT_EQ(kit::Shown_Model()->Windows.at(kit::Main_Window).Menu, 0);
  EXPECT_FALSE(kit::Item_Exists(40001));
  // This one wait drops both remaining lines, finds the script at its end and throws; the two
  // records below show that the lines were dropped and not delivered.
  EXPECT_THROW(kit::Wait_Message(m), kit::Kit_Failure);
  EXPECT_TRUE(Recorded_Prefix("dropped test.script:3: no command 40010"));
  EXPECT_TRUE(Recorded_Prefix("dropped test.script:4: no command 40001"));
  EXPECT_FALSE(kit::Remove_Menu(77));
  // And back on.
  ASSERT_TRUE(kit::Attach_Menu(kit::Main_Window, Main_Menu));
  EXPECT_TRUE(kit::Item_Exists(40001));
}

// Plain TEST without the fixture: the size is read from the bytes alone, so no kit has to be
// started.
TEST(Kit_Icons, PngSizeFromItsHeader) {
  int32_t w = 0, h = 0;
  EXPECT_TRUE(kit::Png_Size(Png_Header(16), w, h));
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
  // One changed byte of the signature is enough for refusal, although the size fields further on
  // are intact.
  std::vector<uint8_t> bad = Png_Header(16);
  bad[1] = 'Q';
  EXPECT_FALSE(kit::Png_Size(bad, w, h));
  // The signature starts correctly here, but the data ends before the width and height, so a short
  // buffer must be refused and not read past its end.
  EXPECT_FALSE(kit::Png_Size({0x89, 'P', 'N', 'G'}, w, h));
}

TEST_F(Kit_Menus, AChildsOwnMenuAndStatusBar) {
  // Both windows carry the same menu, so the command number alone does not tell them apart; the
  // tests below go by the Window of each message.
  Start_With_Window({"menu 40005", "window 0", "menu 40005", "menu 40005"});
  kit::Window_Layout layout;
  layout.Title = "Editor";
  layout.Menu = Main_Menu;
  const int32_t child = kit::Open_Child_Window(layout);
  ASSERT_GT(child, 0);
  kit::Set_Status_Parts(child, {1, 1});
  kit::Set_Status_Text(child, 2, "Line 1");
  EXPECT_EQ(kit::Status_Text(child, 2), "Line 1");
  // Status texts are kept per window: the child's text must not show up under the same part number
  // of the main window.
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 2), "");
  kit::Message_Type m;
  kit::Wait_Message(m);
  EXPECT_EQ(m.Window, child);  // the child took the menu last
  kit::Wait_Message(m);
  EXPECT_EQ(m.Window, kit::Main_Window);  // "window 0" names the main window's menu
  kit::Close_Window(child);
  EXPECT_TRUE(kit::Item_Exists(40005));  // the main window still holds it
  kit::Wait_Message(m);
  EXPECT_EQ(m.Window, kit::Main_Window);
  kit::Close_Window(kit::Main_Window);
  EXPECT_FALSE(kit::Item_Exists(40005));
}

TEST_F(Kit_Menus, StatusPartsAndTexts) {
  Start_With_Window({});
  // Widths are proportions, here a half and two quarters. Parts count from 1, so 2 is the middle
  // one and 4 lies past the end.
  ASSERT_TRUE(kit::Set_Status_Parts(kit::Main_Window, {50, 25, 25}));
  EXPECT_TRUE(kit::Set_Status_Text(kit::Main_Window, 2, "Cycle 3"));
  EXPECT_FALSE(kit::Set_Status_Text(kit::Main_Window, 4, "no such part"));
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 2), "Cycle 3");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 1), "");
  // The record names the window, the part and then the text.
  EXPECT_TRUE(Recorded("status 0 2 Cycle 3"));
  EXPECT_FALSE(kit::Set_Status_Parts(kit::Main_Window, {50, 0}));
}

TEST_F(Kit_Menus, StringResources) {
  Start({});
  EXPECT_EQ(kit::Resource_String(501), "Open a file");
  EXPECT_EQ(kit::Resource_String(502), "");
  EXPECT_FALSE(kit::Attach_Menu(kit::Main_Window, Main_Menu));  // no window yet
}

}  // namespace
