// kit/core/text_windows.cpp
// Editor and viewer windows, text panes and the info window.
#include "kit/text_windows.hpp"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/core/kit_state.hpp"
#include "kit/messages.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"

namespace kit {

namespace {
using detail::Kit;
using detail::Window_Record;

// Keeps the text of editors, viewers and text panes in the window records of the kit's model and
// tells the backend when a text is replaced or added to. A window becomes a text window when it is
// given a file's text, or an empty text for an empty file name. The calls that later read or
// change the text find the record by its number, and fail with the kit's error set when the window
// holds no text. Positions and lengths count bytes. The info window is a child window opened when
// a line is written and none is open.
Window_Record* Find_Text_Window(int32_t window) {
  Clear_Kit_Error();
  Window_Record* w = detail::Find_Window(window);
  if (!w || !w->Text_Pane) {
    Set_Kit_Error("window " + std::to_string(window) + " holds no text");
    return nullptr;
  }
  return w;
}

// Tells the backend that the text of `w` was replaced.
void Tell(const Window_Record& w) { detail::Notify(Change_Kind::Text_Window, w.Id, 0, -1, w.File); }

// ... that `length` characters were inserted at `position`.
void Tell_Insert(const Window_Record& w, std::size_t position, std::size_t length) {
  // The notice carries position and length as int32_t, so an insertion beyond that range is told
  // as a replaced text instead.
  constexpr std::size_t most = INT32_MAX;
  if (position > most || length > most) return Tell(w);
  detail::Notify(Change_Kind::Text_Window, w.Id, static_cast<int32_t>(position), static_cast<int32_t>(length), w.File);
}

int32_t Open_Text_Child(const std::string& file, bool read_only) {
  Clear_Kit_Error();
  std::string text;
  // The file is read before a window is opened, so an unreadable file leaves no empty window
  // behind.
  if (!file.empty() && !orvl::Read_Whole_File(file, text)) {
    Set_Kit_Error(orvl::Unread_File_Text(file, "cannot read " + file));
    return -1;
  }
  Window_Layout layout;
  layout.Title = file.empty() ? "Untitled" : std::filesystem::path(file).filename().string();
  const int32_t id = Open_Child_Window(layout);
  if (id < 0) return -1;
  // Open_Child_Window has just stored the record under this id, so the lookup finds it and makes
  // no new one.
  Window_Record& w = Kit().Model.Windows[id];
  w.Text_Pane = true;
  w.Read_Only = read_only;
  w.File = file;
  w.Text = std::move(text);
  Tell(w);
  return id;
}
}  // namespace

int32_t Open_Editor(const std::string& file) { return Open_Text_Child(file, false); }
int32_t Open_Viewer(const std::string& file) { return Open_Text_Child(file, true); }

bool Make_Text_Pane(int32_t window, const std::string& file, bool read_only) {
  Clear_Kit_Error();
  Window_Record* w = detail::Find_Window(window);
  std::string text;
  if (!w || (!file.empty() && !orvl::Read_Whole_File(file, text))) {
    Set_Kit_Error(!w ? "no window " + std::to_string(window) : orvl::Unread_File_Text(file, "cannot read " + file));
    return false;
  }
  // Nothing in the record changes until the file has been read, so a failed read leaves the window
  // as it was.
  w->Text_Pane = true;
  w->Read_Only = read_only;
  w->File = file;
  w->Text = std::move(text);
  Tell(*w);
  return true;
}

bool Show_File_Until_Closed(const std::string& file, const Window_Layout& layout, View_Ends_On ends_on) {
  const int32_t window = Open_Child_Window(layout);
  if (window < 0) return false;
  if (!Make_Text_Pane(window, file)) {
    // The reason is kept while the window is closed and set again last, so the caller learns why
    // the file was not shown.
    const std::string why = Kit_Error_Text();
    Close_Window(window);
    Set_Kit_Error(why);
    return false;
  }
  // Messages other than close requests are taken and dropped here. Unless Any_Close was asked for,
  // a close request for another window is dropped too.
  for (;;) {
    Message_Type m;
    Wait_Message(m);
    if (m.Kind != Message_Kind::Close_Request) continue;
    if (ends_on == View_Ends_On::Any_Close || m.Window == window) break;
  }
  Close_Window(window);
  return true;
}

bool Save_Editor(int32_t window) {
  Window_Record* w = Find_Text_Window(window);
  if (!w) return false;
  if (w->File.empty()) {
    Set_Kit_Error("window " + std::to_string(window) + " has no file");
    return false;
  }
  // The file is replaced only once the text is written whole, so a failed write loses nothing.
  std::string why;
  if (!orvl::Replace_File(w->File, w->Text, why)) {
    Set_Kit_Error("cannot write " + w->File + ": " + why);
    return false;
  }
  return true;
}

bool Is_Text_Window(int32_t window) {
  const Window_Record* w = detail::Find_Window(window);
  return w && w->Text_Pane;
}

// Zero stands for an empty text and for a window without one; the kit's error, cleared on success,
// tells them apart.
int64_t Text_Length(int32_t window) {
  const Window_Record* w = Find_Text_Window(window);
  return w ? static_cast<int64_t>(w->Text.size()) : 0;
}

bool Insert_Text(int32_t window, int64_t position, const std::string& text) {
  Window_Record* w = Find_Text_Window(window);
  if (!w) return false;
  // A position outside the text moves to the nearer end: in a text of 10 bytes, -1 inserts at 0
  // and 99 at 10.
  const auto at = static_cast<std::size_t>(std::clamp<int64_t>(position, 0, static_cast<int64_t>(w->Text.size())));
  w->Text.insert(at, text);
  Tell_Insert(*w, at, text.size());
  return true;
}

std::string Window_Text(int32_t window) {
  const Window_Record* w = Find_Text_Window(window);
  return w ? w->Text : "";
}

bool Put_Window_Text(int32_t window, const std::string& text) {
  Window_Record* w = Find_Text_Window(window);
  if (!w) return false;
  w->Text = text;
  Tell(*w);
  return true;
}

int32_t Text_Pane_Width(int32_t columns) {
  // A text pane's font is 10 points of a fixed-width face, whose advance is 0.6 of its em:
  // 8 pixels on a screen of 96 dots an inch, a little more allowed for rounding.
  constexpr int32_t Quarter_Pixels_A_Character = 33, Margins_And_Scroll_Bar = 40;
  // 33 quarters make 8.25 pixels a character, and the added 3 rounds up. 80 columns give (2640 +
  // 3) / 4 = 660, and 700 with the margins.
  return (std::max(columns, 0) * Quarter_Pixels_A_Character + 3) / 4 + Margins_And_Scroll_Bar;
}

int32_t Write_Info_Line(const std::string& line, const std::string& title, int32_t height) {
  detail::Kit_Type& kit = Kit();
  if (!Window_Exists(kit.Info_Window)) {
    Window_Layout layout;
    layout.Title = title;
    layout.Height = height;
    // Open_Child_Window selects what it opens, so the former selection is put back.
    const int32_t selected = kit.Selected_Window;
    kit.Info_Window = Open_Child_Window(layout);
    kit.Selected_Window = selected;
    if (kit.Info_Window < 0 || !Make_Text_Pane(kit.Info_Window, "", true)) return -1;
  }
  Window_Record& w = kit.Model.Windows[kit.Info_Window];
  // Taken before the line is added, because the notice needs the place where the new text begins.
  const std::size_t end = w.Text.size();
  w.Text += line + "\n";
  Tell_Insert(w, end, line.size() + 1);
  return kit.Info_Window;
}

}  // namespace kit
