// toolbar.hpp
// The toolbar program: start-up from the command line, its main window with menu, tool bar
// and status bar, the current file and how it is chosen, the menus that follow the files
// and the settings, and the message loop.
#pragma once
#include <string>
#include <vector>

#include "programs/kestbar/toolbar_state.hpp"

namespace kb {

/// The current file from the first of one or two arguments (the program's name first in
/// `arguments`); the working directory becomes the current folder.
void Read_Command_Line(Kestbar_Type& kb, const std::vector<std::string>& arguments);

/// The main window "Kestrane Suite ToolBar" with its menu, tool bar and eight panes.
bool Open_Main_Window(Kestbar_Type& kb);

/// The message loop, until Exit or a confirmed close of the main window.
void Toolbar_Main_Loop(Kestbar_Type& kb);

/// The whole program: settings, command line, window, loop, settings saved.
int Kestbar_Main(Kestbar_Type& kb, const std::vector<std::string>& arguments);

/// Enables the file-type entries of the File menu whose files the current folder holds.
void Update_File_Type_Menus(Kestbar_Type& kb);
/// The "External Programs" entries from the tool slots of the settings.
void Refresh_Tools_Menu(Kestbar_Type& kb);
/// What an external program button not yet defined says (slot from 0), and its tooltip.
std::string Undefined_Tool_Text(std::size_t slot);

/// The file selector of the suite's input files, then the settings saved silently.
void Select_Suite_File(Kestbar_Type& kb);
/// The file selector with `filter`; the chosen file becomes the current file.
void Select_File_Of_Type(Kestbar_Type& kb, const std::string& filter);
/// Forgets the code and type of the current file.
void Clear_Current_File(Kestbar_Type& kb);
/// Dialog 102.
void About_Dialog();

/// A folder as pane 2 shows it: whole up to 75 characters, else its first 5, "..." and
/// its last 67.
std::string Shown_Directory(const std::string& folder);
/// Pane 2 from the working directory.
void Show_Working_Directory(const Kestbar_Type& kb);
/// Splits `name` at its last "." into code and type (five characters) of the current file.
void Split_File_Name(Current_File_Type& f, const std::string& name);

}  // namespace kb
