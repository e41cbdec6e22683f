// mirandel.hpp
// The windowed front mirandel of the Fourier program: its resources, its main window and
// commands (new, open, save, run fourier, its listing, printing), the Input Data dialog
// with its eight pages, the map loader, the settings kept between runs, and the About box,
// the help file and the start screen.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kit/resources.hpp"
#include "programs/mirandel/mirandel_ids.hpp"
#include "programs/mirandel/mirandel_state.hpp"

namespace mv {

kit::Resources_Type Mirandel_Resources();

/// Start-up, the event loop until the user quits, and the quit: the whole run.
int32_t Mirandel_Main(Mirandel_Type& m);
/// Start-up alone: the job reset, the main window, and a file named on the command line
/// opened (with its map loaded). False when the main window cannot be opened.
bool Start_Mirandel(Mirandel_Type& m);
/// The event loop; returns when the user quits.
void Run_Mirandel(Mirandel_Type& m);
/// Carries out one command of the menu or toolbar; false when it ends the program.
bool Mirandel_Command(Mirandel_Type& m, int32_t command);

// The commands of the main window.
void New_Job(Mirandel_Type& m);
void Open_Input_File(Mirandel_Type& m);
/// The file named in `code` (the command line): its folder, code, name and kind.
void Open_Named_File(Mirandel_Type& m);
void Save_Job(Mirandel_Type& m);
/// Writes the job as an instruction file, asking for its name (and for the reflection
/// file when the job names none).
void Save_Input_Data(Mirandel_Type& m);
/// Starts fourier on the job's instruction file and waits for it.
void Run_Fourier(Mirandel_Type& m);
void View_Fourier_Output(Mirandel_Type& m);
void Print_Files(Mirandel_Type& m);
/// Reads the map of the job: after running fourier for an instruction file, after the
/// import of a MAP-format map, or the binary map file itself. False when no map was read.
bool Load_Map(Mirandel_Type& m);

/// The Input Data dialog: without `page` for a new job (every page initialised), with
/// Title_Page from Title, otherwise opened on that page.
void Input_Data_Dialog(Mirandel_Type& m, std::optional<int32_t> page = std::nullopt);

/// The actions of a page, by the first letter of their word.
enum class Page_Action { Init, Write, Read, Modify, Button };
/// The action named by `word` ("init", "write", "read", "modify", "button"; the first
/// letter counts, in any case); Init for an unknown word.
Page_Action Page_Action_Of(const std::string& word);
/// Runs `action` of page `page` (one of Page_Order); `field` is the field that changed
/// or the button pressed.
void Run_Page(Mirandel_Type& m, int32_t page, Page_Action action, int32_t field = 0);

/// The program started for the maps: fourier beside this program, else found on PATH.
std::string Fourier_Program();

/// The map view on the loaded map; returns when the user leaves it.
bool Map_View(Mirandel_Type& m);
/// The default state of the map view (start-up, Open, every map loaded), then the
/// drawing area reset.
bool Reset_Map_View(Mirandel_Type& m);
/// The whole main window as drawing area, units 0 to 1 both ways, cleared.
bool Reset_Drawing_Area(Mirandel_Type& m);
/// Colour set 1 in palette entries 197 .. 216, every level style 0 and width 1.
bool Install_Level_Colours(Mirandel_Type& m);
/// Reads the settings file when there is one (~/.kst/mirandel.set on Unix); what it cannot
/// read keeps its built-in value.
bool Read_Settings(Mirandel_Type& m);
/// Writes the settings file; `variable` names the folder on Windows when the installation
/// folder is not set. False with `failure` set when it cannot be written.
bool Write_Settings(Mirandel_Type& m, const std::string& variable);
/// The last working directory: "r" (read, from the toolbar's qtk.set or the front's own
/// file, and made the folder the file selectors open in) or "w" (the folder of the last file
/// chosen, else the current folder, written); the first letter counts.
bool Last_Directory(Mirandel_Type& m, const std::string& mode = "r");
/// The start screen of the main window: the program's name, version and purpose.
bool Draw_Start_Screen(Mirandel_Type& m);
/// The About box, modal.
bool Show_About(Mirandel_Type& m);
/// Help: the help file under the installation folder; nothing when that is not set.
bool Show_Help(Mirandel_Type& m);
/// The help file opened whether or not the installation folder is set (the help button);
/// false with `failure` set when it cannot be shown.
bool Open_Help_File(Mirandel_Type& m);
/// The help file of the system: Help/fourier.chm on Windows, Html/fourier.html elsewhere.
std::string Help_File(const Mirandel_Type& m);
/// The release record: "March - 2007" in 20 characters, then the version "04.06".
std::string Release_Record();
std::string Release_Date();
std::string Release_Version();

}  // namespace mv
