// kit/core/menus.cpp
// Resources, menus, toolbars and status bars.
#include "kit/menus.hpp"

#include <algorithm>

#include "kit/core/kit_state.hpp"
#include "kit/resources.hpp"
#include "kit/windows.hpp"

namespace kit {

namespace {
using detail::Find_Window;
using detail::Item_Record;
using detail::Kit;
using detail::Kit_Type;

// Items are keyed by command alone, so one entry serves all the windows, menus and toolbars that
// use the command. Null when there is none, with no error set.
Item_Record* Find_Item(int32_t command) {
  Kit_Type& kit = Kit();
  const auto it = kit.Model.Items.find(command);
  return it == kit.Model.Items.end() ? nullptr : &it->second;
}

// Window `window` lets go of the commands that `drops` says it no longer holds; an entry
// that no window holds any more is gone.
template <class Drops>
void Let_Go(Kit_Type& kit, int32_t window, Drops drops) {
  // The iterator moves on only at the foot of the loop, because an entry may be erased there and
  // its iterator lost with it.
  for (auto it = kit.Model.Items.begin(); it != kit.Model.Items.end();) {
    Item_Record& item = it->second;
    const bool held = std::find(item.Windows.begin(), item.Windows.end(), window) != item.Windows.end();
    if (held && drops(it->first, item)) {
      item.Windows.erase(std::remove(item.Windows.begin(), item.Windows.end(), window), item.Windows.end());
      item.Menu_Windows.erase(std::remove(item.Menu_Windows.begin(), item.Menu_Windows.end(), window),
                              item.Menu_Windows.end());
      // Menu follows Menu_Windows: it is true just as long as some window still has the command in
      // its menu bar.
      item.Menu = !item.Menu_Windows.empty();
    }
    // The test covers every entry passed, not only those just released, so an entry without any
    // window goes whatever `drops` says of it.
    it = item.Windows.empty() ? kit.Model.Items.erase(it) : std::next(it);
  }
}

// True when a toolbar of `window` other than `except` holds `command`.
bool On_Toolbar(const Kit_Type& kit, const detail::Window_Record& window, int32_t command, int32_t except) {
  for (int32_t bar : window.Toolbars) {
    const auto it = kit.Model.Toolbars.find(bar);
    // Leaving out `except` lets Remove_Toolbar ask about the other bars while the one being
    // removed is still listed in the window.
    if (bar == except || it == kit.Model.Toolbars.end()) continue;
    for (const Tool_Button_Resource& b : it->second.Buttons) {
      if (b.Command == command) return true;
    }
  }
  return false;
}

// The word names the state that changed, while the value carries both: 1 for greyed plus 2 for
// checked. Greying an item that is already checked sends "greyed" with 3. The notice goes to the
// window that took hold of the item last.
void Tell_State(int32_t command, const Item_Record& item, bool greyed_changed) {
  const char* word = greyed_changed ? (item.Greyed ? "greyed" : "enabled")
                                    : (item.Checked ? "checked" : "unchecked");
  detail::Notify(Change_Kind::Menu_State, item.Windows.empty() ? Main_Window : item.Windows.back(), command,
                 (item.Greyed ? 1 : 0) + (item.Checked ? 2 : 0), word);
}

}  // namespace

namespace detail {
void Hold_Item(Item_Record& item, int32_t window) {
  // A window is listed once however many times it holds the command, so a menu entry and a button
  // with the same command share one hold.
  if (std::find(item.Windows.begin(), item.Windows.end(), window) == item.Windows.end()) item.Windows.push_back(window);
}

// A menu hold implies a plain hold: each window in Menu_Windows is put in Windows too, or Let_Go
// would pass the entry over for that window.
void Hold_Menu_Item(Item_Record& item, int32_t window) {
  Hold_Item(item, window);
  item.Menu = true;
  if (std::find(item.Menu_Windows.begin(), item.Menu_Windows.end(), window) == item.Menu_Windows.end())
    item.Menu_Windows.push_back(window);
}

void Load_Menu_Items(Kit_Type& kit, int32_t window, const std::vector<Menu_Item_Resource>& items) {
  for (const Menu_Item_Resource& r : items) {
    // Entries without a positive command are not recorded, but the recursion below still loads the
    // entries under them.
    if (r.Command > 0) {
      // If another window already holds the command, its entry is reused and overwritten, so text,
      // help and states come from the menu loaded last. An earlier Rename_Item is undone here.
      Item_Record& item = kit.Model.Items[r.Command];
      item.Text = r.Text;
      item.Renamed = false;
      item.Help = r.Help;
      item.Greyed = r.Greyed;
      item.Checked = r.Checked;
      Hold_Menu_Item(item, window);
    }
    Load_Menu_Items(kit, window, r.Items);
  }
}
}  // namespace detail

// Only the table of resources is replaced. Menus and toolbars already attached keep the entries
// and buttons they were loaded with.
void Use_Resources(const Resources_Type& resources) { Kit().Model.Resources = resources; }

std::string Resource_String(int32_t id) {
  for (const String_Resource& s : Kit().Model.Resources.Strings) {
    if (s.Id == id) return s.Text;
  }
  return "";
}

bool Attach_Menu(int32_t window, int32_t menu) {
  Clear_Kit_Error();
  Kit_Type& kit = Kit();
  detail::Window_Record* w = Find_Window(window);
  const auto& menus = kit.Model.Resources.Menus;
  const auto it = std::find_if(menus.begin(), menus.end(), [&](const Menu_Resource& m) { return m.Id == menu; });
  // Both the window and the menu are checked before anything changes, so a failed call leaves the
  // present menu bar standing.
  if (!w || it == menus.end()) {
    Set_Kit_Error("cannot attach menu " + std::to_string(menu) + " to window " + std::to_string(window));
    return false;
  }
  // A window holds one menu bar: the one before goes.
  if (w->Menu != 0) Remove_Menu(window);
  // This must come after Remove_Menu, which sets the window's menu back to 0 and would otherwise
  // also take away the entries loaded below.
  w->Menu = menu;
  detail::Load_Menu_Items(kit, window, it->Items);
  detail::Notify(Change_Kind::Toolbars, window, menu, 0, "menu");
  return true;
}

bool Remove_Menu(int32_t window) {
  Clear_Kit_Error();
  Kit_Type& kit = Kit();
  detail::Window_Record* w = Find_Window(window);
  if (!w) {
    Set_Kit_Error("no window " + std::to_string(window));
    return false;
  }
  // A window can have menu entries without a menu resource, through Add_Menu_Item, so the entries
  // are searched as well as the menu id. The answer has to be taken now, before the steps below
  // clear both.
  const bool had = w->Menu != 0 || std::any_of(kit.Model.Items.begin(), kit.Model.Items.end(), [&](const auto& e) {
    const auto& holders = e.second.Menu_Windows;
    return std::find(holders.begin(), holders.end(), window) != holders.end();
  });
  w->Menu = 0;
  // Entries also on one of the window's toolbars stay as its buttons.
  Let_Go(kit, window, [&](int32_t command, const Item_Record& item) {
    const auto& holders = item.Menu_Windows;
    return std::find(holders.begin(), holders.end(), window) != holders.end() && !On_Toolbar(kit, *w, command, 0);
  });
  // Let_Go passed over the entries that stay as toolbar buttons. They lose their menu hold here
  // but remain in Windows, so their texts and states live on.
  for (auto& entry : kit.Model.Items) {
    auto& holders = entry.second.Menu_Windows;
    holders.erase(std::remove(holders.begin(), holders.end(), window), holders.end());
    entry.second.Menu = !holders.empty();
  }
  // A window that had no menu entries is no failure: the call returns true and the backend is told
  // nothing.
  if (had) detail::Notify(Change_Kind::Toolbars, window, 0, 0, "menu");
  return true;
}

void Grey_Item(int32_t command, bool greyed) {
  // Setting the state an item already has sends no notice, and an unknown command is passed over
  // without an error. Check_Item works the same way.
  if (Item_Record* item = Find_Item(command); item && item->Greyed != greyed) {
    item->Greyed = greyed;
    Tell_State(command, *item, true);
  }
}

void Check_Item(int32_t command, bool checked) {
  if (Item_Record* item = Find_Item(command); item && item->Checked != checked) {
    item->Checked = checked;
    Tell_State(command, *item, false);
  }
}

void Rename_Item(int32_t command, const std::string& text) {
  if (Item_Record* item = Find_Item(command)) {
    item->Text = text;
    // The mark stays until a menu with this command is loaded again, which puts the resource's
    // text back. Unlike greying and checking, a rename is told to the backend even when the text
    // is the same.
    item->Renamed = true;
    detail::Notify(Change_Kind::Menu_Text, item->Windows.empty() ? Main_Window : item->Windows.back(), command, 0,
                   text);
  }
}

bool Item_Greyed(int32_t command) {
  const Item_Record* item = Find_Item(command);
  return item && item->Greyed;
}

bool Item_Checked(int32_t command) {
  const Item_Record* item = Find_Item(command);
  return item && item->Checked;
}

std::string Item_Text(int32_t command) {
  const Item_Record* item = Find_Item(command);
  return item ? item->Text : "";
}

bool Item_Exists(int32_t command) { return Find_Item(command) != nullptr; }

bool Add_Menu_Item(int32_t window, int32_t beside, int32_t command, const std::string& text) {
  Clear_Kit_Error();
  Kit_Type& kit = Kit();
  const Item_Record* old = Find_Item(command);
  // The command may exist already, but not in this window. Held by another window, it is accepted
  // and its shared entry takes the new text.
  const bool held = old && std::find(old->Windows.begin(), old->Windows.end(), window) != old->Windows.end();
  // `beside` may be 0 for no neighbour; otherwise it must be a known command. It is checked
  // against the whole item table, not against this window's entries.
  if (!Find_Window(window) || command <= 0 || held || (beside != 0 && !Find_Item(beside))) {
    Set_Kit_Error("cannot add menu command " + std::to_string(command));
    return false;
  }
  Item_Record& item = kit.Model.Items[command];
  item.Text = text;
  detail::Hold_Menu_Item(item, window);
  // The model keeps no order of entries, so the neighbour's command travels to the backend as the
  // notice's value.
  detail::Notify(Change_Kind::Menu_Text, window, command, beside, text);
  return true;
}

bool Remove_Menu_Item(int32_t command) {
  Item_Record* item = Find_Item(command);
  if (!item) return false;
  // The window is read before the erase, because `item` points into the table and is dead
  // afterwards. The entry goes for every window that held it, not just the one named in the
  // notice.
  const int32_t window = item->Windows.empty() ? Main_Window : item->Windows.back();
  Kit().Model.Items.erase(command);
  detail::Notify(Change_Kind::Toolbars, window, command, 0, "item");
  return true;
}

bool Attach_Toolbar(int32_t window, int32_t toolbar) {
  Clear_Kit_Error();
  Kit_Type& kit = Kit();
  detail::Window_Record* w = Find_Window(window);
  const auto& bars = kit.Model.Resources.Toolbars;
  const auto it = std::find_if(bars.begin(), bars.end(), [&](const Toolbar_Resource& t) { return t.Id == toolbar; });
  if (!w || it == bars.end()) {
    Set_Kit_Error("cannot attach toolbar " + std::to_string(toolbar) + " to window " + std::to_string(window));
    return false;
  }
  // Toolbar buttons are 16 x 16 icons of the program's resources.
  for (const Tool_Button_Resource& b : it->Buttons) {
    // Buttons without a positive command are skipped, both in this check and when the items are
    // held below, so they need no icon.
    if (b.Command <= 0) continue;
    const auto& icons = kit.Model.Resources.Icons;
    const auto icon = std::find_if(icons.begin(), icons.end(), [&](const Icon_Resource& i) { return i.Name == b.Icon; });
    int32_t width = 0, height = 0;
    // All icons are checked before the model is touched. One that is missing, unreadable or of
    // another size refuses the whole toolbar, and a bar already standing stays where it is.
    if (icon == icons.end() || !Png_Size(icon->Png, width, height) || width != 16 || height != 16) {
      Set_Kit_Error("toolbar " + std::to_string(toolbar) + ": the icon \"" + b.Icon + "\" of command " +
                    std::to_string(b.Command) + " is no 16 x 16 PNG");
      return false;
    }
  }
  // A toolbar stands once in one window: attached again, it moves (and keeps no copy).
  if (const auto old = kit.Model.Toolbars.find(toolbar); old != kit.Model.Toolbars.end()) {
    // The old bar has to go before the new one is entered: removal erases the toolbar's record and
    // its id from the window, and would undo the steps below if it came later.
    Remove_Toolbar(old->second.Window, toolbar);
    w = Find_Window(window);
  }
  w->Toolbars.push_back(toolbar);
  // The window gets its own copy of the buttons, so Set_Tooltips changes the standing bar and not
  // the resource. Attaching the bar again brings the resource's tooltips back.
  kit.Model.Toolbars[toolbar] = {window, it->Buttons};
  for (const Tool_Button_Resource& b : it->Buttons) {
    if (b.Command <= 0) continue;
    // This must be asked before the next line, where the subscript creates a missing entry. A
    // command already known, say from a menu, keeps its help text; a new one takes the button's
    // tooltip.
    const bool known = kit.Model.Items.count(b.Command) != 0;
    Item_Record& item = kit.Model.Items[b.Command];
    if (!known) item.Help = b.Tooltip;
    detail::Hold_Item(item, window);
  }
  detail::Notify(Change_Kind::Toolbars, window, toolbar, 1, "toolbar");
  return true;
}

bool Remove_Toolbar(int32_t window, int32_t toolbar) {
  Clear_Kit_Error();
  Kit_Type& kit = Kit();
  detail::Window_Record* w = Find_Window(window);
  const auto bar = kit.Model.Toolbars.find(toolbar);
  // The toolbar must stand in the very window named; a bar held by another window is refused and
  // stays.
  if (!w || bar == kit.Model.Toolbars.end() || bar->second.Window != window) {
    Set_Kit_Error("window " + std::to_string(window) + " holds no toolbar " + std::to_string(toolbar));
    return false;
  }
  const std::vector<Tool_Button_Resource> buttons = bar->second.Buttons;
  // Buttons whose command is also in the window's menu or on another of its toolbars stay held.
  Let_Go(kit, window, [&](int32_t command, const Item_Record& item) {
    const bool on_bar = std::any_of(buttons.begin(), buttons.end(),
                                    [command](const Tool_Button_Resource& b) { return b.Command == command; });
    const auto& menus = item.Menu_Windows;
    const bool in_menu = std::find(menus.begin(), menus.end(), window) != menus.end();
    // A command is released only if it was on this bar and nothing else in the window uses it.
    // With commands 10 and 20 on the bar and 10 also in the menu, only 20 is let go.
    return on_bar && !in_menu && !On_Toolbar(kit, *w, command, toolbar);
  });
  // The bar leaves the window's list only after Let_Go, whose test reads that list and leaves this
  // bar out by its id.
  w->Toolbars.erase(std::remove(w->Toolbars.begin(), w->Toolbars.end(), toolbar), w->Toolbars.end());
  kit.Model.Toolbars.erase(toolbar);
  detail::Notify(Change_Kind::Toolbars, window, toolbar, 0, "toolbar");
  return true;
}

bool Set_Tooltips(int32_t toolbar, const std::vector<std::string>& tooltips) {
  Clear_Kit_Error();
  Kit_Type& kit = Kit();
  const auto it = kit.Model.Toolbars.find(toolbar);
  if (it == kit.Model.Toolbars.end()) {
    Set_Kit_Error("no toolbar " + std::to_string(toolbar));
    return false;
  }
  std::size_t next = 0;
  for (Tool_Button_Resource& b : it->second.Buttons) {
    // Texts are dealt out to the buttons with a command, and the others use none up. For commands
    // 10, 0, 20 and the texts "Open", "Save", 10 gets "Open" and 20 gets "Save". With too few
    // texts the last buttons keep theirs; spare ones are ignored.
    if (b.Command > 0 && next < tooltips.size()) b.Tooltip = tooltips[next++];
  }
  detail::Notify(Change_Kind::Tooltips, it->second.Window, toolbar, 0, "");
  return true;
}

std::string Tooltip(int32_t toolbar, int32_t command) {
  Kit_Type& kit = Kit();
  const auto it = kit.Model.Toolbars.find(toolbar);
  if (it == kit.Model.Toolbars.end()) return "";
  for (const Tool_Button_Resource& b : it->second.Buttons) {
    // The first button with the command answers. This reads the standing bar, so it gives the
    // texts set by Set_Tooltips; a bar that is not attached gives blank.
    if (b.Command == command) return b.Tooltip;
  }
  return "";
}

bool Set_Status_Parts(int32_t window, const std::vector<int32_t>& widths) {
  Clear_Kit_Error();
  detail::Window_Record* w = Find_Window(window);
  // At least one part is needed and each width must be above zero; one bad width refuses the whole
  // list and leaves the old parts as they were.
  if (!w || widths.empty() || std::any_of(widths.begin(), widths.end(), [](int32_t x) { return x <= 0; })) {
    Set_Kit_Error("cannot give window " + std::to_string(window) + " these status parts");
    return false;
  }
  w->Status_Widths = widths;
  // Texts stay as many as the widths. Parts that remain keep their text: going from 3 parts to 2
  // drops the third, and going back adds a blank one.
  w->Status_Texts.resize(widths.size());
  return true;
}

bool Set_Status_Text(int32_t window, int32_t part, const std::string& text) {
  Clear_Kit_Error();
  detail::Window_Record* w = Find_Window(window);
  // A window without parts gets a single one when part 1 is first written, so simple programs need
  // not call Set_Status_Parts. Asking for part 2 of such a window still fails below.
  if (w && w->Status_Texts.empty() && part == 1) Set_Status_Parts(window, {1});
  if (!w || part < 1 || part > static_cast<int32_t>(w->Status_Texts.size())) {
    Set_Kit_Error("window " + std::to_string(window) + " has no status part " + std::to_string(part));
    return false;
  }
  w->Status_Texts[static_cast<std::size_t>(part - 1)] = text;
  detail::Notify(Change_Kind::Status_Text, window, part, 0, text);
  return true;
}

std::string Status_Text(int32_t window, int32_t part) {
  const detail::Window_Record* w = Find_Window(window);
  // Reading makes no part and sets no error: a missing window or part simply gives blank.
  if (!w || part < 1 || part > static_cast<int32_t>(w->Status_Texts.size())) return "";
  return w->Status_Texts[static_cast<std::size_t>(part - 1)];
}

}  // namespace kit
