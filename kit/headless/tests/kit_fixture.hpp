// Shared set-up of the kit's headless tests: a kit started on a script, and a small set
// of resources (a menu, a toolbar, accelerators, a dialog of every field kind).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kit/dialogs.hpp"
#include "kit/headless.hpp"
#include "kit/menus.hpp"
#include "kit/resources.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"

namespace kit_test {

inline constexpr int32_t Main_Menu = 30001;
inline constexpr int32_t Tools = 31001;
// Scripts and expected record lines spell these numbers out as text, for example "dialog 3001
// shown modeless", so a new value here has to be carried into those strings by hand.
inline constexpr int32_t Form = 3001;
inline constexpr int32_t Small = 3002;

// The values run on from 1001 in the order written: F_Text is 1002, F_Real 1004, F_Tree 1015,
// F_Grid 1016 and F_Apply 1017. Test scripts use the bare numbers, as in "field 1002 Fe2O3", so a
// new name belongs at the end; one put in the middle would shift every later field away from its
// script lines.
enum Field : int32_t {
  F_Label = 1001, F_Text, F_Integer, F_Real, F_Check, F_Radio_A, F_Radio_B, F_Combo, F_List, F_Spin,
  F_Track, F_Progress, F_Tabs, F_Picture, F_Tree, F_Grid, F_Apply, F_Other_Radio
};

/// The header of a PNG of `size` x `size` pixels: all the kit reads of an icon.
inline std::vector<uint8_t> Png_Header(uint8_t size) {
  // The argument fills the lowest byte of both four-byte dimensions, which PNG stores high byte
  // first; one byte holds sizes up to 255. No pixel data follows, so the result is of use only to
  // code that stops at the header.
  return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
          0,    0,   0,   size, 0,  0,    0,    size, 8, 6, 0, 0,  0};
}

// Each call builds a fresh set and returns it by value, so a test can alter its copy and hand that
// to Use_Resources. Such tests find things by position: Form has to stay the first dialog and
// F_Real its fourth field, since one test reaches it as Dialogs[0].Fields[3].
inline kit::Resources_Type Test_Resources() {
  using kit::Field_Kind;
  kit::Resources_Type r;
  r.Menus.push_back({Main_Menu,
                     {kit::Popup_Item("File", {kit::Command_Item(40001, "Load", "Load a control file"),
                                               kit::Command_Item(40002, "Save", "", false, true),
                                               kit::Separator_Item(), kit::Command_Item(40004, "Exit")}),
                      kit::Popup_Item("Mode", {kit::Command_Item(40005, "Sequential"),
                                               kit::Command_Item(40006, "Normal", "", true)})}});
  r.Accelerators = {{"Ctrl+O", 40001}, {"F5", 40005}};
  // Command 40010 stands on this toolbar alone; no menu item or accelerator carries it.
  r.Toolbars.push_back({Tools, {{40001, "open", "Open"}, {0, "", ""}, {40002, "save", "Save"}, {40010, "run", "Run"}}});
  kit::Dialog_Resource form{Form, "Form", 400, 300, {}};
  // The returned pointer refers to the element just appended and may dangle once another field is
  // added, as the vector can move its elements. Finish setting up a field before the next call.
  auto add = [&](int32_t id, Field_Kind kind, std::string caption = "") {
    form.Fields.push_back(kit::Field(id, kind, std::move(caption)));
    return &form.Fields.back();
  };
  add(F_Label, Field_Kind::Label, "Name");
  add(F_Text, Field_Kind::Text);
  auto* integer = add(F_Integer, Field_Kind::Integer);
  // The failed-read test leans on these limits: 0 and 801 are well-formed integers that a read
  // still has to refuse.
  integer->Min = 1;
  integer->Max = 800;
  auto* real = add(F_Real, Field_Kind::Real);
  real->Format = "F8.3";
  real->Real_Min = 0.0;
  real->Real_Max = 10.0;
  add(F_Check, Field_Kind::Check, "Refine");
  // Group 1 joins the first two buttons; the button of group 2 further down lets a test see that a
  // choice in one group leaves the other alone.
  add(F_Radio_A, Field_Kind::Radio, "X-rays")->Group = 1;
  add(F_Radio_B, Field_Kind::Radio, "Neutrons")->Group = 1;
  add(F_Combo, Field_Kind::Combo)->Items = {"Gauss", "Lorentz", "Pseudo-Voigt"};
  add(F_List, Field_Kind::List)->Items = {"one", "two"};
  auto* spin = add(F_Spin, Field_Kind::Spin);
  spin->Min = 0;
  spin->Max = 20;
  auto* track = add(F_Track, Field_Kind::Track_Bar);
  track->Min = 0;
  track->Max = 100;
  add(F_Progress, Field_Kind::Progress);
  add(F_Tabs, Field_Kind::Tabs)->Items = {"Cell", "Atoms", "Profile"};
  add(F_Picture, Field_Kind::Picture);
  add(F_Tree, Field_Kind::Tree);
  auto* grid = add(F_Grid, Field_Kind::Grid);
  grid->Columns = {kit::Column("Label", kit::Cell_Kind::Text), kit::Column("Count", kit::Cell_Kind::Integer),
                   kit::Column("X", kit::Cell_Kind::Real, "F8.4"), kit::Column("Fix", kit::Cell_Kind::Check),
                   kit::Column("Kind", kit::Cell_Kind::List, "", {"a", "b", "c"})};
  grid->Rows = 3;
  add(F_Apply, Field_Kind::Push_Button, "Apply");
  add(F_Other_Radio, Field_Kind::Radio, "Other group")->Group = 2;
  add(kit::Id_Ok, Field_Kind::Push_Button, "OK");
  add(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel");
  r.Dialogs.push_back(form);
  kit::Dialog_Resource small{Small, "Small", 200, 100, {}};
  small.Fields = {kit::Field(2001, Field_Kind::Text), kit::Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"),
                  kit::Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel")};
  r.Dialogs.push_back(small);
  r.Icons = {{"open", Png_Header(16)}, {"save", Png_Header(16)}, {"run", Png_Header(16)}, {"big", Png_Header(32)}};
  // These two toolbars stay apart from Tools, which Start_With_Window attaches: one uses the
  // 32-pixel icon, the other names an icon that Icons does not hold.
  r.Toolbars.push_back({Tools + 1, {{40001, "big", "Too big"}}});
  r.Toolbars.push_back({Tools + 2, {{40001, "none", "No icon"}}});
  r.Strings.push_back({501, "Open a file"});
  return r;
}

/// A dialog of `fields` text fields on `pages` tab pages (dialogs `Paged` + 1 ...), each page
/// a grid of two columns of captioned fields in a group box, with OK and Cancel below the
/// tab field. Pages hold fields 5001, 5002, ... of their own; field 4999 is on every page.
inline constexpr int32_t Paged = 3100;
inline constexpr int32_t Paged_Tabs = 3190;
inline constexpr int32_t On_Every_Page = 4999;
inline void Add_Paged_Dialog(kit::Resources_Type& r, int32_t fields, int32_t pages) {
  using kit::Field_Kind;
  std::vector<int32_t> ids;
  for (int32_t p = 1; p <= pages; ++p) {
    kit::Dialog_Resource page{Paged + p, "Page " + std::to_string(p), 0, 0, {}};
    page.Fields.push_back(kit::Placed(kit::Field(4000 + p, Field_Kind::Group_Box, "Values"), 1, 1, 1, 2));
    page.Fields.push_back(kit::Placed(kit::Field(On_Every_Page, Field_Kind::Check, "Refine"), 2, 1));
    // Multiplying before dividing spreads a remainder over the pages without losing a field: 10
    // fields on 3 pages give the ranges 0-3, 3-6 and 6-10, the end excluded. With 30 fields on 3
    // pages, page 2 gets 10-20, which are fields 5011 to 5020.
    const int32_t first = (p - 1) * fields / pages, last = p * fields / pages;
    for (int32_t i = first; i < last; ++i) {
      const int32_t n = i - first;
      // Cells fill row by row, two to a row: n = 0, 1, 2 go to row 1 column 1, row 1 column 2 and
      // row 2 column 1. They count within the group box, so the first does not clash with the
      // box's own cell on the page.
      page.Fields.push_back(kit::Inside(4000 + p, kit::Placed(kit::Field(5001 + i, Field_Kind::Real,
                                                                         "Parameter " + std::to_string(i + 1)),
                                                              n / 2 + 1, n % 2 + 1)));
    }
    r.Dialogs.push_back(page);
    ids.push_back(Paged + p);
  }
  kit::Dialog_Resource d{Paged, "Many fields", 600, 400, {}};
  d.Fields = {kit::Tab_Pages(Paged_Tabs, ids), kit::Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"),
              kit::Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel")};
  r.Dialogs.push_back(d);
}

/// A kit started headless on `lines`, with the test resources.
inline void Start(std::vector<std::string> lines, std::vector<std::string> arguments = {"test"}) {
  // The script name comes back in the record with a line number counted from 1, as in "dropped
  // test.script:2: ...", and tests compare that text.
  kit::Start_Kit(kit::Headless_Backend(std::move(lines), "test.script"), std::move(arguments));
  kit::Use_Resources(Test_Resources());
}

/// ... and a main window with the menu and toolbar.
inline void Start_With_Window(std::vector<std::string> lines) {
  Start(std::move(lines));
  kit::Window_Layout layout;
  layout.Title = "Test Program";
  layout.Width = 800;
  layout.Height = 600;
  layout.Menu = Main_Menu;
  // A failed ASSERT only leaves this function, which must return void for it; the calling test is
  // marked as failed but runs on.
  ASSERT_TRUE(kit::Open_Main_Window(layout));
  ASSERT_TRUE(kit::Attach_Toolbar(kit::Main_Window, Tools));
}

// The whole line has to match, numbers and spacing included; where in the record it stands is not
// checked.
inline bool Recorded(const std::string& line) {
  const auto& r = kit::Headless_Record();
  return std::find(r.begin(), r.end(), line) != r.end();
}

// Searching backwards from position 0 can match only at the start of the line, so a prefix further
// inside does not count. It suits lines whose ending a test leaves open.
inline bool Recorded_Prefix(const std::string& prefix) {
  const auto& r = kit::Headless_Record();
  return std::any_of(r.begin(), r.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// The kit is closed after each test, even when an ASSERT left the body early, so the next Start
// does not meet a running kit. Tests that start several kits in a loop also close each one
// themselves.
class Kit_Test : public ::testing::Test {
 protected:
  void TearDown() override { kit::Close_Kit(); }
};

}  // namespace kit_test
