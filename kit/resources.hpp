// kit/resources.hpp
// Resources of a windowed program, as data: menus, toolbars, accelerators, the string
// table, dialogs with their fields, and icons as PNG. Each program fills one
// Resources_Type in its resources.cpp and hands it to Use_Resources after Start_Kit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

/// One menu entry: a command (Command > 0), a separator (Command 0, blank text) or a
/// popup with entries of its own.
struct Menu_Item_Resource {
  int32_t Command = 0;
  std::string Text;
  std::string Help;            ///< shown in the status bar while the entry is under the pointer
  bool Checked = false;
  bool Greyed = false;
  std::vector<Menu_Item_Resource> Items;  ///< entries of a popup
};

struct Menu_Resource {
  int32_t Id = 0;
  std::vector<Menu_Item_Resource> Items;
};

/// A key that gives a command: "Ctrl+O", "F5", "Ctrl+Shift+S".
struct Accelerator_Resource {
  std::string Key;
  int32_t Command = 0;
};

/// A toolbar of 16 x 16 buttons; a button gives the command of the same number as the
/// menu entry, and is greyed and checked with it. Command 0 is a gap.
struct Tool_Button_Resource {
  int32_t Command = 0;
  std::string Icon;     ///< name of an icon resource
  std::string Tooltip;
};

struct Toolbar_Resource {
  int32_t Id = 0;
  std::vector<Tool_Button_Resource> Buttons;
};

enum class Field_Kind {
  Label, Text, Integer, Real, Check, Radio, Combo, List, Spin, Track_Bar, Progress,
  Tabs, Picture, Tree, Grid, Push_Button, Group_Box
};

/// True for the kinds of field whose caption stands beside them as a label of its own.
constexpr bool Has_Caption(Field_Kind kind) {
  switch (kind) {
    case Field_Kind::Text:
    case Field_Kind::Integer:
    case Field_Kind::Real:
    case Field_Kind::Combo:
    case Field_Kind::List:
    case Field_Kind::Spin:
    case Field_Kind::Track_Bar:
    case Field_Kind::Progress:
    case Field_Kind::Tree:
    case Field_Kind::Grid: return true;
    case Field_Kind::Label:
    case Field_Kind::Check:
    case Field_Kind::Radio:
    case Field_Kind::Tabs:
    case Field_Kind::Picture:
    case Field_Kind::Push_Button:
    case Field_Kind::Group_Box: return false;
  }
  return false;
}

/// Kinds of the cells of a grid column.
enum class Cell_Kind { Text, Integer, Real, Check, List };

struct Grid_Column_Resource {
  std::string Label;
  Cell_Kind Kind = Cell_Kind::Text;
  int32_t Width = 10;                ///< characters
  std::vector<std::string> Items;    ///< choices of a List column
  std::string Format;                ///< of a Real column, as for Field_Resource
};

/// Where a field stands in the grid of its container (the dialog, a tab page or a group
/// box): row and column from 1, and how many rows and columns it spans. Row 0: not placed.
/// A container none of whose fields is placed shows them one a row in resource order,
/// captions on the left and push buttons in a row at the bottom; in a container with placed
/// fields the fields not placed follow in rows of their own below them, and its push
/// buttons not placed stay in the bottom row.
struct Cell_Resource {
  int32_t Row = 0;
  int32_t Column = 1;
  int32_t Row_Span = 1;
  int32_t Column_Span = 1;
};

/// A dialog field. Min/Max bound integers, spins and track bars (and reals when
/// Real_Min < Real_Max); Format writes reals ("F10.4", "E12.5", "G12.5"; blank: shortest);
/// Items are the choices of combos and lists, the pages of tabs; Group ties radio buttons.
/// A tab field with Pages shows on page i the dialog resource Pages[i], whose fields are
/// its own (addressed with Select_Dialog of the page); its Items are the page titles (blank:
/// the titles of the page dialogs). A group box that fields name as their Container is a
/// frame around them.
/// A Text field with Multi_Line holds lines (ended by CR LF or LF) in a box with scroll
/// bars, in a fixed-pitch font so that the columns of a listing line up.
struct Field_Resource {
  int32_t Id = 0;
  Field_Kind Kind = Field_Kind::Text;
  std::string Caption;
  int32_t Min = 0;
  int32_t Max = 0;
  double Real_Min = 0.0;
  double Real_Max = 0.0;
  std::string Format;
  std::vector<std::string> Items;
  int32_t Group = 0;
  std::vector<Grid_Column_Resource> Columns;  ///< of a grid
  int32_t Rows = 0;                           ///< of a grid, at load
  bool Multi_Line = false;                    ///< of a Text field
  Cell_Resource Cell;                         ///< where it stands in its container
  int32_t Container = 0;                      ///< the group box that holds it; 0 none
  std::vector<int32_t> Pages;                 ///< of a tab field: the dialog of each page
  int32_t Width = 0, Height = 0;              ///< of a picture: its size in pixels (0: an icon's)
  /// A Real field with a step above 0 is a spinner: its arrows add or take away the step,
  /// the page keys the large step (the step when 0), kept within Real_Min..Real_Max when
  /// those bound it.
  double Real_Step = 0.0, Real_Large_Step = 0.0;
};

/// A dialog: its fields laid out as their cells say. Width and Height are the size it asks
/// for; it grows to hold its fields, and is never larger than the screen: content taller or
/// wider than the screen scrolls, with the bottom row of push buttons kept in view.
struct Dialog_Resource {
  int32_t Id = 0;
  std::string Title;
  int32_t Width = 0;   ///< pixels
  int32_t Height = 0;
  std::vector<Field_Resource> Fields;
};

struct Icon_Resource {
  std::string Name;
  std::vector<uint8_t> Png;  ///< contents of a PNG file
};

struct String_Resource {
  int32_t Id = 0;
  std::string Text;
};

struct Resources_Type {
  std::vector<Menu_Resource> Menus;
  std::vector<Accelerator_Resource> Accelerators;
  std::vector<Toolbar_Resource> Toolbars;
  std::vector<Dialog_Resource> Dialogs;
  std::vector<Icon_Resource> Icons;
  std::vector<String_Resource> Strings;
};

/// Builders of resource entries, so that a program's resources.cpp reads as a table.
Menu_Item_Resource Command_Item(int32_t command, std::string text, std::string help = "", bool checked = false,
                                bool greyed = false);
Menu_Item_Resource Popup_Item(std::string text, std::vector<Menu_Item_Resource> items);
Menu_Item_Resource Separator_Item();
Field_Resource Field(int32_t id, Field_Kind kind, std::string caption = "");
Grid_Column_Resource Column(std::string label, Cell_Kind kind, std::string format = "",
                            std::vector<std::string> items = {});
/// `field` placed at `row`, `column` (from 1) of its container, spanning rows and columns.
Field_Resource Placed(Field_Resource field, int32_t row, int32_t column, int32_t row_span = 1,
                      int32_t column_span = 1);
/// `field` held by group box `group`.
Field_Resource Inside(int32_t group, Field_Resource field);
/// A tab field whose pages are the dialog resources `pages`, titled `titles` (blank: the
/// titles of the page dialogs).
Field_Resource Tab_Pages(int32_t id, std::vector<int32_t> pages, std::vector<std::string> titles = {});

/// Width and height of a PNG from its header; false when `png` is no PNG.
bool Png_Size(const std::vector<uint8_t>& png, int32_t& width, int32_t& height);
/// The same for a BMP (a picture stored bottom-up or top-down); false when `bmp` is no BMP.
bool Bmp_Size(const std::vector<uint8_t>& bmp, int32_t& width, int32_t& height);

/// Makes `resources` the program's resources (copied).
void Use_Resources(const Resources_Type& resources);
/// Text of a string resource; blank when there is none with that id.
std::string Resource_String(int32_t id);

/// Standard push-button ids that end a modal dialog: OK and Cancel.
inline constexpr int32_t Id_Ok = 1;
inline constexpr int32_t Id_Cancel = 2;

}  // namespace kit
