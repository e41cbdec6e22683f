// launching.hpp
// How the toolbar starts programs, documents and its text editor. A program gets its
// arguments as a list, never through a shell: names from the settings and file names are
// data. A program that cannot be started, or a waited one that fails, is said in a box.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "programs/kestbar/toolbar_state.hpp"

namespace kb {

/// Launch flags: start and return at once, hide the program's output, wait for its end.
inline constexpr int32_t Launch_Return = 0;
inline constexpr int32_t Launch_Hidden = 1;
inline constexpr int32_t Launch_Wait = 2;
inline constexpr int32_t Launch_Wait_Hidden = Launch_Hidden | Launch_Wait;

/// The words of a program as the settings name it: a text holding a double quote is split
/// by the kit's quoting rule (a quoted group is one word), any other text is one program
/// path, blanks included. Blank: no words.
std::vector<std::string> Program_Words(const std::string& program);

/// The words of a command text (a console prefix): blanks separate them, a double-quoted
/// group is one word.
std::vector<std::string> Command_Words(const std::string& command);

/// A program of the suite named `name` as it is started: beside this program (or in the
/// build tree, kit::Program_Beside_Self), else in the installation directory, else `name`
/// itself, looked up on PATH. A name with a folder is kept.
std::string Suite_Program(const Toolbar_Settings_Type& s, const std::string& name);

/// The words that run `program` (the program first) in the terminal of the console prefix,
/// kept open with a message when it cannot be started or does not end well.
std::vector<std::string> Console_Words(const Toolbar_Settings_Type& s, const std::vector<std::string>& program);

/// The argument list with which `program` is started: in the plain form the program and
/// `arguments`; in the console form the same in the terminal of the prefix
/// (Console_Words). A waited console program runs without the terminal, its output shown
/// in a text window afterwards.
std::vector<std::string> Launch_Words(const Toolbar_Settings_Type& s, const std::string& program, int32_t flags,
                                      const std::vector<std::string>& arguments, bool console);

/// Starts `program` (blank: nothing) with `flags` and `arguments` (blank ones dropped), in
/// the plain or the console form, in the current folder.
void Launch_Program(Kestbar_Type& kb, const std::string& program, int32_t flags,
                    const std::vector<std::string>& arguments = {}, bool console = false);

/// Starts an argument list as it stands; false (and a box) when it could not be started or,
/// waited for, did not end well.
bool Start_Words(const std::vector<std::string>& words, int32_t flags, bool console = false);

/// The browser of the settings on `target`, not waited for; nothing when it is blank.
void Open_In_Browser(Kestbar_Type& kb, const std::string& target);

/// Dialog 103: a script or program, run behind the console prefix.
void Run_Script_Dialog(Kestbar_Type& kb);

/// A text file in the editor of the settings, or in the kit's editor window when none is
/// set (one window at a time).
void Edit_Text_File(Kestbar_Type& kb, const std::string& file);

/// The words of the outside editor's command on `file`.
std::vector<std::string> Editor_Words(const std::string& editor, const std::string& file);

/// A help document (HTML page, PDF or compiled help in its HTML form) in the system's
/// viewer; a PDF in the PDF viewer of the settings when one is set.
void Help_Display(Kestbar_Type& kb, const std::string& file);

/// A document handed to the system's viewer; a missing one is said in a box.
void Open_Document(const std::string& document);

/// Serves the push buttons of the shown dialog `dialog` until `on_button` returns true or
/// the dialog is closed; the dialog is selected again for each button.
void Serve_Dialog(int32_t dialog, const std::function<bool(int32_t button)>& on_button);

/// The kit's file selector for loading: the chosen name, blank when cancelled.
std::string Choose_File(const std::string& title, const std::string& filter, const std::string& name,
                        bool change_folder);

}  // namespace kb
