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

Item_Record* Find_Item(int32_t command) {
  Kit_Type& kit = Kit();
  const auto it = kit.Items.find(command);
  return it == kit.Items.end() ? nullptr : &it->second;
}

void Tell_State(int32_t command, const Item_Record& item, bool greyed_changed) {
  const char* word = greyed_changed ? (item.Greyed ? "greyed" : "enabled")
                                    : (item.Checked ? "checked" : "unchecked");
  detail::Notify(Change_Kind::Menu_State, item.Windows.empty() ? Main_Window : item.Windows.back(), command,
                 (item.Greyed ? 1 : 0) + (item.Checked ? 2 : 0), word);
}

}  // namespace

namespace detail {
void Hold_Item(Item_Record& item, int32_t window) {
  if (std::find(item.Windows.begin(), item.Windows.end(), window) == item.Windows.end()) item.Windows.push_back(window);
}

void Load_Menu_Items(Kit_Type& kit, int32_t window, const std::vector<Menu_Item_Resource>& items) {
  for (const Menu_Item_Resource& r : items) {
    if (r.Command > 0) {
      Item_Record& item = kit.Items[r.Command];
      item.Text = r.Text;
      item.Help = r.Help;
      item.Greyed = r.Greyed;
      item.Checked = r.Checked;
      item.Menu = true;
      Hold_Item(item, window);
    }
    Load_Menu_Items(kit, window, r.Items);
  }
}
}  // namespace detail

void Use_Resources(const Resources_Type& resources) { Kit().Resources = resources; }

std::string Resource_String(int32_t id) {
  for (const String_Resource& s : Kit().Resources.Strings) {
    if (s.Id == id) return s.Text;
  }
  return "";
}

bool Attach_Menu(int32_t window, int32_t menu) {
  Clear_Kit_Error();
  Kit_Type& kit = Kit();
  detail::Window_Record* w = Find_Window(window);
  const auto& menus = kit.Resources.Menus;
  const auto it = std::find_if(menus.begin(), menus.end(), [&](const Menu_Resource& m) { return m.Id == menu; });
  if (!w || it == menus.end()) {
    Set_Kit_Error("cannot attach menu " + std::to_string(menu) + " to window " + std::to_string(window));
    return false;
  }
  w->Menu = menu;
  detail::Load_Menu_Items(kit, window, it->Items);
  return true;
}

void Grey_Item(int32_t command, bool greyed) {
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
  const bool held = old && std::find(old->Windows.begin(), old->Windows.end(), window) != old->Windows.end();
  if (!Find_Window(window) || command <= 0 || held || (beside != 0 && !Find_Item(beside))) {
    Set_Kit_Error("cannot add menu command " + std::to_string(command));
    return false;
  }
  Item_Record& item = kit.Items[command];
  item.Text = text;
  item.Menu = true;
  detail::Hold_Item(item, window);
  detail::Notify(Change_Kind::Menu_Text, window, command, beside, text);
  return true;
}

bool Remove_Menu_Item(int32_t command) { return Kit().Items.erase(command) != 0; }

bool Attach_Toolbar(int32_t window, int32_t toolbar) {
  Clear_Kit_Error();
  Kit_Type& kit = Kit();
  detail::Window_Record* w = Find_Window(window);
  const auto& bars = kit.Resources.Toolbars;
  const auto it = std::find_if(bars.begin(), bars.end(), [&](const Toolbar_Resource& t) { return t.Id == toolbar; });
  if (!w || it == bars.end()) {
    Set_Kit_Error("cannot attach toolbar " + std::to_string(toolbar) + " to window " + std::to_string(window));
    return false;
  }
  // Toolbar buttons are 16 x 16 icons of the program's resources.
  for (const Tool_Button_Resource& b : it->Buttons) {
    if (b.Command <= 0) continue;
    const auto& icons = kit.Resources.Icons;
    const auto icon = std::find_if(icons.begin(), icons.end(), [&](const Icon_Resource& i) { return i.Name == b.Icon; });
    int32_t width = 0, height = 0;
    if (icon == icons.end() || !Png_Size(icon->Png, width, height) || width != 16 || height != 16) {
      Set_Kit_Error("toolbar " + std::to_string(toolbar) + ": the icon \"" + b.Icon + "\" of command " +
                    std::to_string(b.Command) + " is no 16 x 16 PNG");
      return false;
    }
  }
  w->Toolbars.push_back(toolbar);
  kit.Toolbars[toolbar] = {window, it->Buttons};
  for (const Tool_Button_Resource& b : it->Buttons) {
    if (b.Command <= 0) continue;
    const bool known = kit.Items.count(b.Command) != 0;
    Item_Record& item = kit.Items[b.Command];
    if (!known) item.Help = b.Tooltip;
    detail::Hold_Item(item, window);
  }
  return true;
}

bool Set_Tooltips(int32_t toolbar, const std::vector<std::string>& tooltips) {
  Clear_Kit_Error();
  Kit_Type& kit = Kit();
  const auto it = kit.Toolbars.find(toolbar);
  if (it == kit.Toolbars.end()) {
    Set_Kit_Error("no toolbar " + std::to_string(toolbar));
    return false;
  }
  std::size_t next = 0;
  for (Tool_Button_Resource& b : it->second.Buttons) {
    if (b.Command > 0 && next < tooltips.size()) b.Tooltip = tooltips[next++];
  }
  detail::Notify(Change_Kind::Tooltips, it->second.Window, toolbar, 0, "");
  return true;
}

std::string Tooltip(int32_t toolbar, int32_t command) {
  Kit_Type& kit = Kit();
  const auto it = kit.Toolbars.find(toolbar);
  if (it == kit.Toolbars.end()) return "";
  for (const Tool_Button_Resource& b : it->second.Buttons) {
    if (b.Command == command) return b.Tooltip;
  }
  return "";
}

bool Set_Status_Parts(int32_t window, const std::vector<int32_t>& widths) {
  Clear_Kit_Error();
  detail::Window_Record* w = Find_Window(window);
  if (!w || widths.empty() || std::any_of(widths.begin(), widths.end(), [](int32_t x) { return x <= 0; })) {
    Set_Kit_Error("cannot give window " + std::to_string(window) + " these status parts");
    return false;
  }
  w->Status_Widths = widths;
  w->Status_Texts.resize(widths.size());
  return true;
}

bool Set_Status_Text(int32_t window, int32_t part, const std::string& text) {
  Clear_Kit_Error();
  detail::Window_Record* w = Find_Window(window);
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
  if (!w || part < 1 || part > static_cast<int32_t>(w->Status_Texts.size())) return "";
  return w->Status_Texts[static_cast<std::size_t>(part - 1)];
}

}  // namespace kit
