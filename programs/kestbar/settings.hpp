// settings.hpp
// The toolbar's settings: defaults per system, the installation folders, the settings file
// qtk.set (read at start, written at the end and on request) and the settings dialog.
#pragma once
#include <string>
#include <vector>

#include "programs/kestbar/toolbar_state.hpp"

namespace kb {

/// Defaults of `os_code` ("WIND", "LINU" or "MACO"), the folders of the installation
/// directory `kestrane` (the value of KESTRANE, blank when undefined) and the settings file
/// under `home`.
void Set_Default_Settings(Toolbar_Settings_Type& s, const std::string& os_code, char separator,
                          const std::string& kestrane, const std::string& home);

/// Applies one line of qtk.set. A "LastDirectory" line also makes its folder the working
/// directory and the current folder.
void Apply_Settings_Line(Kestbar_Type& kb, const std::string& line);

/// The lines of qtk.set for `s`, as the writer writes them.
std::vector<std::string> Settings_Lines(const Toolbar_Settings_Type& s);

/// Defaults from the system and the environment, then qtk.set when it exists.
void Read_Toolbar_Settings(Kestbar_Type& kb);

/// Writes qtk.set, the last directory being the current folder; `how` "dialog_box" reports
/// the file written in a box. A file that cannot be written is reported (in a box, or on the
/// error stream when the write is silent).
void Write_Toolbar_Settings(Kestbar_Type& kb, const std::string& how);

/// Dialog 108: the settings, applied by OK and "Save settings".
void Settings_Dialog(Kestbar_Type& kb);

}  // namespace kb
