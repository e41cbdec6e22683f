// kit/core/windows.cpp
// Main, child and pane windows, window content, selection and closing.
#include "kit/windows.hpp"

#include <algorithm>
#include <numeric>

#include "kit/core/kit_state.hpp"
#include "kit/menus.hpp"

namespace kit {

namespace {
using detail::Kit;
using detail::Kit_Type;
using detail::Find_Window;
using detail::Window_Record;

// Keeps the window records of the kit's model, stored by number: Make_Window adds one and
// Drop_Window removes one with its panes, and both tell the backend. The main window has to come
// first, since a child window is refused without it. Child windows and panes draw their numbers
// from one counter. Opening a main or child window selects it, and dropping the selected window
// hands the selection to the main window's number.
Window_Record& Make_Window(Kit_Type& kit, int32_t id, int32_t parent, const Window_Layout& layout) {
  Window_Record w;
  w.Id = id;
  w.Parent = parent;
  w.Title = layout.Title;
  w.Style = layout.Style;
  // The kit's defaults: half the screen, centred.
  w.Width = layout.Width > 0 ? layout.Width : kit.Backend.Screen_Width / 2;
  w.Height = layout.Height > 0 ? layout.Height : kit.Backend.Screen_Height / 2;
  // True when the layout gave neither width nor height; Set_Window_Content may then fit the window
  // to its dialog. One given dimension is enough to prevent that.
  w.Kit_Size = layout.Width <= 0 && layout.Height <= 0;
  // A negative coordinate asks for centring: a window 960 wide on a screen of 1920 gets X = 480.
  w.X = layout.X >= 0 ? layout.X : (kit.Backend.Screen_Width - w.Width) / 2;
  w.Y = layout.Y >= 0 ? layout.Y : (kit.Backend.Screen_Height - w.Height) / 2;
  // Stored before the notices go out, so a backend that looks the window up in answer finds it.
  Window_Record& stored = kit.Model.Windows[id] = std::move(w);
  detail::Notify(Change_Kind::Window_Opened, id, parent, stored.Style, stored.Title);
  if (!stored.Title.empty()) detail::Notify(Change_Kind::Title, id, 0, 0, stored.Title);
  return stored;
}

void Drop_Window(Kit_Type& kit, int32_t window) {
  const auto it = kit.Model.Windows.find(window);
  // A number already gone is passed over, so a pane dropped earlier may still stand in its
  // parent's list.
  if (it == kit.Model.Windows.end()) return;
  // The panes go before their window. The walk uses a copy, so it does not depend on the record
  // while the backend hears of each closing.
  const std::vector<int32_t> panes = it->second.Panes;
  for (int32_t pane : panes) Drop_Window(kit, pane);
  for (auto& [id, d] : kit.Model.Dialogs) {
    // The dialog's record outlives the window and is merely detached from it.
    if (d.Window == window) d.Window = -1;
  }
  // An item left without a window is erased. The loop takes its next place from erase, because the
  // erased iterator can no longer be advanced.
  for (auto item = kit.Model.Items.begin(); item != kit.Model.Items.end();) {
    auto& holders = item->second.Windows;
    holders.erase(std::remove(holders.begin(), holders.end(), window), holders.end());
    item = holders.empty() ? kit.Model.Items.erase(item) : std::next(item);
  }
  kit.Model.Windows.erase(window);
  detail::Notify(Change_Kind::Window_Closed, window, 0, 0, "");
  if (kit.Selected_Window == window) kit.Selected_Window = Main_Window;
}
}  // namespace

namespace detail {
// Gives null for an unknown number and leaves the kit's error alone, so the caller words its own.
Window_Record* Find_Window(int32_t window) {
  Kit_Type& kit = Kit();
  const auto it = kit.Model.Windows.find(window);
  return it == kit.Model.Windows.end() ? nullptr : &it->second;
}
}  // namespace detail

bool Open_Main_Window(const Window_Layout& layout) {
  Clear_Kit_Error();
  Kit_Type& kit = Kit();
  if (kit.Model.Windows.count(Main_Window)) {
    Set_Kit_Error("the main window is open already");
    return false;
  }
  Make_Window(kit, Main_Window, -1, layout);
  kit.Selected_Window = Main_Window;
  return layout.Menu == 0 || Attach_Menu(Main_Window, layout.Menu);
}

int32_t Open_Child_Window(const Window_Layout& layout) {
  Clear_Kit_Error();
  Kit_Type& kit = Kit();
  if (!kit.Model.Windows.count(Main_Window)) {
    Set_Kit_Error("a child window needs the main window");
    return -1;
  }
  // Counted up and not down again when a window closes, so an old number does not come to mean a
  // new window here.
  const int32_t id = kit.Next_Child++;
  Make_Window(kit, id, Main_Window, layout);
  kit.Selected_Window = id;
  if (layout.Menu != 0 && !Attach_Menu(id, layout.Menu)) return -1;
  return id;
}

std::vector<int32_t> Split_Window(int32_t window, bool vertical, const std::vector<int32_t>& sizes) {
  Clear_Kit_Error();
  Kit_Type& kit = Kit();
  Window_Record* parent = Find_Window(window);
  // The int64_t start value makes the whole sum 64 bits wide, so large shares do not overflow it.
  const int64_t total = std::accumulate(sizes.begin(), sizes.end(), int64_t{0});
  if (!parent || sizes.size() < 2 || total <= 0 ||
      std::any_of(sizes.begin(), sizes.end(), [](int32_t s) { return s <= 0; })) {
    Set_Kit_Error("cannot split window " + std::to_string(window));
    return {};
  }
  // Copied now because the loop adds records to the same container; the parent is looked up again
  // afterwards.
  const int32_t width = parent->Width, height = parent->Height;
  std::vector<int32_t> panes;
  for (int32_t size : sizes) {
    Window_Layout layout;
    // The shares are relative: {2, 1} of a width of 760 gives 506 and 253, rounded down. The
    // product is formed in 64 bits, and vertical shares out the height instead.
    layout.Width = vertical ? width : static_cast<int32_t>(int64_t{width} * size / total);
    layout.Height = vertical ? static_cast<int32_t>(int64_t{height} * size / total) : height;
    layout.X = layout.Y = 0;
    layout.Style = 0;
    const int32_t id = kit.Next_Child++;
    Make_Window(kit, id, window, layout);
    panes.push_back(id);
  }
  Find_Window(window)->Panes = panes;
  return panes;
}

bool Set_Window_Content(int32_t window, int32_t dialog) {
  Clear_Kit_Error();
  Window_Record* w = Find_Window(window);
  detail::Dialog_Record* d = detail::Find_Dialog(dialog);
  if (!w || !d || d->Owner != 0) {
    Set_Kit_Error("cannot show dialog " + std::to_string(dialog) + " in window " + std::to_string(window));
    return false;
  }
  // A window whose size was left to the kit takes the size of the dialog it shows (within
  // the screen, as the dialog's layout gave it), so that its fields are seen whole.
  if (w->Kit_Size && d->Width > 0 && d->Height > 0) {
    w->Width = d->Width;
    w->Height = d->Height;
  }
  // Window and dialog refer to each other by number; Drop_Window resets the dialog's side when the
  // window goes.
  w->Content_Dialog = dialog;
  d->Window = window;
  d->Mode = Show_Mode::Modeless;
  detail::Mark_Shown(Kit(), *d, true);
  detail::Notify(Change_Kind::Dialog_Shown, dialog, window, 0, "content");
  return true;
}

bool Select_Window(int32_t window) {
  Clear_Kit_Error();
  if (!Find_Window(window)) {
    Set_Kit_Error("no window " + std::to_string(window));
    return false;
  }
  Kit().Selected_Window = window;
  return true;
}

int32_t Selected_Window() { return Kit().Selected_Window; }

bool Window_Exists(int32_t window) { return Find_Window(window) != nullptr; }

void Set_Window_Title(int32_t window, const std::string& title) {
  // An unknown window is passed over without setting an error.
  if (Window_Record* w = Find_Window(window)) {
    w->Title = title;
    detail::Notify(Change_Kind::Title, window, 0, 0, title);
  }
}

std::string Window_Title(int32_t window) {
  const Window_Record* w = Find_Window(window);
  return w ? w->Title : "";
}

int32_t Window_Width(int32_t window) {
  const Window_Record* w = Find_Window(window);
  return w ? w->Width : 0;
}

int32_t Window_Height(int32_t window) {
  const Window_Record* w = Find_Window(window);
  return w ? w->Height : 0;
}

bool Window_Position(int32_t window, int32_t& x, int32_t& y) {
  const Window_Record* w = Find_Window(window);
  // x and y keep their values when there is no such window.
  if (!w) return false;
  x = w->X;
  y = w->Y;
  return true;
}

std::vector<Control_Place> Window_Controls(int32_t window) {
  const Kit_Type& kit = Kit();
  // The backend may leave this function unset; the list is then empty, as it is for an unknown
  // window.
  if (!Find_Window(window) || !kit.Backend.Window_Controls) return {};
  return kit.Backend.Window_Controls(window);
}

bool Place_Window(int32_t window, int32_t x, int32_t y, int32_t width, int32_t height) {
  Clear_Kit_Error();
  Window_Record* w = Find_Window(window);
  // The main window's parent is -1, so it gets no parent record here. w may still be null and is
  // tested below.
  const Window_Record* parent = w && w->Parent >= 0 ? Find_Window(w->Parent) : nullptr;
  // A child window has a parent too, but only a pane stands in the parent's Panes. Panes take
  // their place from the split and are refused here.
  const bool pane = parent && std::find(parent->Panes.begin(), parent->Panes.end(), window) != parent->Panes.end();
  if (!w || pane || width <= 0 || height <= 0) {
    Set_Kit_Error("cannot place window " + std::to_string(window) + " at " + std::to_string(x) + "," +
                  std::to_string(y) + " " + std::to_string(width) + " x " + std::to_string(height));
    return false;
  }
  // Negative coordinates are stored as given, while in a layout they ask for centring.
  w->X = x;
  w->Y = y;
  w->Width = width;
  w->Height = height;
  detail::Notify(Change_Kind::Placed, window, 0, 0, "");
  return true;
}

void Close_Window(int32_t window) {
  Kit_Type& kit = Kit();
  if (window == Main_Window) {
    // The numbers are gathered first because Drop_Window erases from the container that would
    // otherwise be walked.
    std::vector<int32_t> ids;
    for (const auto& entry : kit.Model.Windows) ids.push_back(entry.first);
    std::reverse(ids.begin(), ids.end());
    for (int32_t id : ids) Drop_Window(kit, id);
    return;
  }
  Drop_Window(kit, window);
}

}  // namespace kit
