// outside_programs.hpp
// The plotting program as the launch pad of the suite: the suite's programs, the outside
// indexing programs, a terminal, the file browser, a text editor (its own or an outside
// one), the user's guides and the web pages, each started from an argument list in the
// commands of the Ext. Applications and Help menus and of the toolbars.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

struct Zorvek_Type;
struct Config_Type;

// Ext. Applications menu and toolbar.
inline constexpr int32_t Cmd_Terminal = 40128, Cmd_Explorer = 40132, Cmd_Text_Editor = 40107, Cmd_Edit_Pcr = 40104,
                         Cmd_Edit_Pik = 40225, Cmd_Run_Pelquin = 40117, Cmd_Run_GValdrin = 40129,
                         Cmd_Run_Tessivar = 40142, Cmd_Run_Mirandel = 40134, Cmd_Run_Vantorel = 40108,
                         Cmd_Run_DicVol = 40188, Cmd_Run_Treor = 40193, Cmd_Run_Ito = 40192,
                         Cmd_Run_Dunvarel = 40178, Cmd_Run_Obtaris = 40197, Cmd_Run_Sorbacalc = 40207,
                         Cmd_Prepare_QKD = 40213;
// Save peaks submenu: save, then offer to run the indexing program.
inline constexpr int32_t Cmd_Peaks_Free = 40010, Cmd_Peaks_DicVol = 40098, Cmd_Peaks_Ito = 40160,
                         Cmd_Peaks_Dunvarel = 40177, Cmd_Peaks_Treor = 40191;
// Help menu.
inline constexpr int32_t Cmd_Guide_Ascii = 40082, Cmd_Manual_Pdf = 40085, Cmd_Manual_Html = 40084,
                         Cmd_Vantorel_Guide = 40086, Cmd_Zorvek_News = 40076, Cmd_KS_News_Text = 40121,
                         Cmd_KS_News_Html = 40156, Cmd_Web_Site = 40130, Cmd_Download_Zorvek = 40080,
                         Cmd_Download_Suite = 40079;

/// The file beside the last control file with its extension replaced by `ext` ("abc.pcr"
/// gives "abc" + ext); blank when there is no last control file, it has no extension, or
/// that file does not exist.
std::string Control_File_Companion(const Config_Type& c, const std::string& ext);

/// The help document `name` in the folder "Docs" of the suite folder.
std::string Help_Document(const Config_Type& c, const std::string& name);

/// Starts the program of `words` (the program first), waiting for it when `wait`; a
/// program that cannot be started, or one waited for that fails, is reported by name.
/// True when it started.
bool Start_Program(const std::vector<std::string>& words, bool wait, const std::string& folder = "");

/// The program's own text editor on `file` (blank: an empty text) in a child window, or
/// the outside editor when the internal one is not chosen.
void Open_Text_Editor(Zorvek_Type& z, const std::string& file);

/// Serves a command of the Ext. Applications and Help menus, the Save peaks submenu or
/// the toolbars that starts another program; false when `command` is none of them.
bool Outside_Program_Command(Zorvek_Type& z, int32_t command);

}  // namespace zv
