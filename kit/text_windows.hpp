// kit/text_windows.hpp
// Our windowing kit: text in windows. An editor child window on a file, a text
// pane (of a split window) with its length queried and text inserted at a position, a
// read-only viewer, and an info window that lines are appended to.
#pragma once
#include <cstdint>
#include <string>

#include "kit/windows.hpp"

namespace kit {

/// Opens a child window titled with the file's name holding an editor on `file` (a
/// blank name: an empty editor); returns its id, -1 with the error state set when the
/// file cannot be read.
int32_t Open_Editor(const std::string& file);
/// A read-only viewer of `file`; as Open_Editor.
int32_t Open_Viewer(const std::string& file);
/// Makes `window` (a pane or child) a text pane, empty or holding `file`.
bool Make_Text_Pane(int32_t window, const std::string& file = "", bool read_only = false);
/// Which close request ends Show_File_Until_Closed: only one of its own window, or the first
/// one of any window (the program's window among them).
enum class View_Ends_On : int32_t { Own_Close, Any_Close };
/// Shows `file` in an editor pane of a child window laid out by `layout` and takes the
/// messages until the window is asked to close (see View_Ends_On), then closes it: the
/// modal view of a listing or an input file. False, with the error state set and no window
/// left open, when the window cannot be opened or the file cannot be read.
bool Show_File_Until_Closed(const std::string& file, const Window_Layout& layout,
                            View_Ends_On ends_on = View_Ends_On::Own_Close);
/// Writes an editor's text back to its file; false with the error state set on failure.
bool Save_Editor(int32_t window);

bool Is_Text_Window(int32_t window);
/// Length of a text pane's text, in characters.
int64_t Text_Length(int32_t window);
/// Inserts `text` before character `position` (from 0; past the end appends).
bool Insert_Text(int32_t window, int64_t position, const std::string& text);
std::string Window_Text(int32_t window);
/// Replaces a text pane's text.
bool Put_Window_Text(int32_t window, const std::string& text);
/// The width of a text pane's client area that shows lines of `columns` characters whole:
/// the advance of its fixed-width font, its margins and its vertical scroll bar, pixels.
int32_t Text_Pane_Width(int32_t columns);

/// The info window: a scrolling read-only text window opened on first use, with
/// `title` and `height` in pixels; each call appends one line. Returns its id.
int32_t Write_Info_Line(const std::string& line, const std::string& title = "Info Window",
                        int32_t height = 0);

}  // namespace kit
