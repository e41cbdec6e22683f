// kit/menus.hpp
// Our windowing kit: menus from resources (grey, check, rename, entries added at
// run time, state read back), toolbars of 16 x 16 buttons whose tooltips a program swaps
// per mode, and status bars of parts with relative widths.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

/// Attaches menu resource `menu` (and the program's accelerators) to `window`, in place of
/// the menu bar it had.
bool Attach_Menu(int32_t window, int32_t menu);
/// Takes the menu bar (and the entries added to it) off `window`; entries that are also
/// buttons of its toolbars stay as buttons. False with the error state set when there is
/// no such window.
bool Remove_Menu(int32_t window);

/// Menu and toolbar entries are addressed by command; an entry's state holds for its
/// toolbar button too. A command may stand in several places of the menus, each entry with
/// the text its resource gives it; Rename_Item gives every entry of the command its text,
/// and Item_Text is the text given last (by the resource loaded last, or by Rename_Item).
void Grey_Item(int32_t command, bool greyed);
void Check_Item(int32_t command, bool checked);
void Rename_Item(int32_t command, const std::string& text);
bool Item_Greyed(int32_t command);
bool Item_Checked(int32_t command);
std::string Item_Text(int32_t command);
bool Item_Exists(int32_t command);
/// Adds an entry at the end of the popup that holds `beside` (or of the menu bar of
/// `window` when `beside` is 0).
bool Add_Menu_Item(int32_t window, int32_t beside, int32_t command, const std::string& text);
/// Removes an entry added or loaded; false when there is none.
bool Remove_Menu_Item(int32_t command);

/// Attaches toolbar resource `toolbar` to `window`, below the toolbars it holds (one row
/// each); a toolbar attached already (here or to another window) moves, and is never shown
/// twice.
bool Attach_Toolbar(int32_t window, int32_t toolbar);
/// Takes toolbar `toolbar` off `window`; its buttons' commands stay where the window's
/// menu or another toolbar holds them. False with the error state set when the window
/// does not hold it.
bool Remove_Toolbar(int32_t window, int32_t toolbar);
/// Replaces the tooltips of a toolbar's buttons, in button order (gaps skipped).
bool Set_Tooltips(int32_t toolbar, const std::vector<std::string>& tooltips);
std::string Tooltip(int32_t toolbar, int32_t command);

/// Gives `window` a status bar of parts whose widths are in proportion to `widths`.
bool Set_Status_Parts(int32_t window, const std::vector<int32_t>& widths);
/// Text of part `part` (from 1) of the status bar of `window`.
bool Set_Status_Text(int32_t window, int32_t part, const std::string& text);
std::string Status_Text(int32_t window, int32_t part);

}  // namespace kit
