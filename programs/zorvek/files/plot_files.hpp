// plot_files.hpp
// The plotting program's file openers: measured patterns of every reader format, profile
// files of the refinement program into the main window, buffer files listing patterns,
// the recent-file list with its file, and the reopening of a recent file.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

struct Zorvek_Type;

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

/// A buffer file as read: the caption of its header and its pattern files.
struct Buffer_Entry {
  std::string directory;  ///< blank for a line without a folder
  std::string name;
  std::string path;       ///< where the file is read from
};
struct Buffer_List_Type {
  bool ok = false;
  std::string error;
  bool has_caption = false;
  std::string caption;  // 50
  std::vector<Buffer_Entry> entries;
};
/// Reads the header and the file lines of a buffer file; names without a folder are taken
/// beside the buffer file. `separator` is the path separator of the running system.
Buffer_List_Type Read_Buffer_List(const std::string& buffer_file, char separator);

/// The preferences-file reader: not in this build; err stays set and errmess says so.
void Read_Preferences_File(Zorvek_Type& z, const std::string& path, bool& err, std::string& errmess);

}  // namespace zv
