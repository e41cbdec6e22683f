// kit/windows.hpp
// Our windowing kit: the main window, child windows with a menu and status bar
// of their own, panes of a split window, a dialog as a window's content, the selected
// window that drawing and text go to, and closing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

/// Style of a window, a sum of these.
inline constexpr int32_t Style_Sizeable = 1;
inline constexpr int32_t Style_Min_Max = 2;
inline constexpr int32_t Style_Status_Bar = 4;
inline constexpr int32_t Style_On_Top = 8;
inline constexpr int32_t Style_Maximised = 16;

struct Window_Layout {
  std::string Title;
  int32_t X = -1;       ///< -1: the kit places it
  int32_t Y = -1;
  int32_t Width = 0;    ///< 0: the kit's default
  int32_t Height = 0;
  int32_t Style = Style_Sizeable | Style_Min_Max;
  int32_t Menu = 0;     ///< menu resource, 0 none
};

/// Opens the main window (id Main_Window); a second call reports an error.
bool Open_Main_Window(const Window_Layout& layout);
/// Opens a child window of the main window; returns its id (from 1), -1 on failure.
int32_t Open_Child_Window(const Window_Layout& layout);
/// Splits a window's client area into `sizes.size()` panes side by side (`vertical`
/// false) or one above the other, in proportion to `sizes`; returns the panes' ids.
std::vector<int32_t> Split_Window(int32_t window, bool vertical, const std::vector<int32_t>& sizes);
/// Shows a loaded dialog as the whole client area of `window`.
bool Set_Window_Content(int32_t window, int32_t dialog);

/// The window that drawing, text and field calls go to.
bool Select_Window(int32_t window);
int32_t Selected_Window();

bool Window_Exists(int32_t window);
void Set_Window_Title(int32_t window, const std::string& title);
std::string Window_Title(int32_t window);
int32_t Window_Width(int32_t window);
int32_t Window_Height(int32_t window);
/// Where the window was put (its client area's top-left corner, screen pixels); false for
/// no window.
bool Window_Position(int32_t window, int32_t& x, int32_t& y);
/// Moves a main or child window so that its client area's top-left corner is at (x, y) and
/// gives that area width x height pixels. False with the error state set when there is no
/// such window, it is a pane, or the size is not above 0.
bool Place_Window(int32_t window, int32_t x, int32_t y, int32_t width, int32_t height);
/// Where one of a window's controls stands: its client area's pixels.
struct Control_Place {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
};
/// The controls in view in the dialog that `window` shows (its fields and push buttons), as
/// the backend lays them out; none when the backend does not tell or the window shows none.
std::vector<Control_Place> Window_Controls(int32_t window);
/// Closes a window and its panes; closing the main window closes every window.
void Close_Window(int32_t window);

}  // namespace kit
