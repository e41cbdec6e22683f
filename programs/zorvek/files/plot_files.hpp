// plot_files.hpp
// The plotting program's file openers: measured patterns of every reader format, profile
// files of the refinement program into the main window, buffer files listing patterns,
// the recent-file list with its file, and the reopening of a recent file.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "programs/zorvek/files/buffer_list.hpp"

namespace zv {

struct Zorvek_Type;
struct Config_Type;

/// The reader formats, by code 1..15, with the buttons of the format dialog 104.
inline const std::array<std::string, 15> Input_Format_Names{
    "FreeFormat", "Belsk", "NLS",  "Yarsk",       "Abrel",        "AbrelOLD", "DMC", "SOCABIM",
    "XYSIGMA",    "GSAS",  "GSASTOF", "PANALYTICAL", "TIMEVARIABLE", "ISIS",     "CIF"};
inline constexpr std::array<int32_t, 15> Format_Buttons{1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009,
                                                        1010, 1011, 1599, 1601, 1600, 1602, 1603};
inline constexpr int32_t Dialog_Format = 104;

/// Puts `name` at the head of the recent-file list (an exchange with entry 1 when it is
/// already in the list).
void Add_Recent_File(Zorvek_Type& z, const std::string& name);
/// The recent-files file in the start folder; a missing file leaves the list unchanged.
void Read_Recent_Files(Zorvek_Type& z);
void Write_Recent_Files(const Zorvek_Type& z);
std::string Recent_Files_Path(const Zorvek_Type& z);

/// Reads the named pattern file, or the files the user chooses when the name is blank,
/// into new slots, each admitted into the X space.
void Open_Pattern_Files(Zorvek_Type& z, const std::string& name);
/// Reads a profile file of the refinement program into the main window.
void Open_Prf_File(Zorvek_Type& z, const std::string& name);
/// Reads every pattern file a buffer file lists (the user chooses the buffer when blank).
void Open_Buffer_File(Zorvek_Type& z, const std::string& name);
/// Writes the measured profiles ("DATA") as a buffer file the user chooses.
void Save_Buffer_File(Zorvek_Type& z);
/// Reopens a recent-file entry by its extension.
void Open_Recent_File(Zorvek_Type& z, const std::string& name);

/// Writes the detected peaks in the format `format` ("FreeFormat", "DicvolFormat",
/// "ItoFormat", "dunvarelFormat", "TreorFormat") to a file the user chooses, whose name
/// comes back in `file`.
void Save_Peaks_File(Zorvek_Type& z, const std::string& format, bool& err, std::string& errmess, std::string& file);

/// Reads the preferences file `path` into the configuration and the drawing preferences.
void Read_Preferences_File(Zorvek_Type& z, const std::string& path, bool& err, std::string& errmess);
/// The preferences file "local" (the current folder) or "global" (the settings folder:
/// the suite folder on Windows, else HOME/.kst, created when missing).
std::string Preferences_File_Path(const Config_Type& c, const std::string& location);
/// Writes the preferences file "local" or "global".
void Write_Preferences_File(Zorvek_Type& z, const std::string& location, bool& err, std::string& errmess);

}  // namespace zv
