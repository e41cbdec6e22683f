// configuration.hpp
// The plotting program's configuration: its identity texts, the operating-system tag and
// path separator, the outside and suite programs it starts, the preferences-file name,
// the settings folder with the last directory and the last control file, and the
// recent-files list shown in the File menu.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace zv {

struct Zorvek_Type;

inline constexpr int32_t N_Recent_Files = 5;
/// Commands of the five recent-file entries of the File menu.
inline constexpr std::array<int32_t, N_Recent_Files> Recent_File_Commands{40038, 40067, 40068, 40069, 40070};

struct Config_Type {
  std::string Prog_Title, Prog_Version, Prog_Date, Prog_Subtitle1, Prog_Subtitle2;
  std::string Prog_Notice, Prog_WebPage, Prog_DownloadPage, Prog_Mail;
  int32_t MainWin_Width = 800, MainWin_Height = 500;
  int32_t Blank_BackColour = 0, Blank_TextColour = 0;
  bool MainWin_Option = true;
  std::string OpSystem;   // 4: "WIND", "LINU", "MACO", "UNKN"
  char DirSep = '/';
  std::string NewLine = "\r\n";
  std::string StartDir;   // 512
  std::string setfilename;      // 20
  std::string RecentList_File;  // 20
  std::array<std::string, N_Recent_Files> Recent_Files{"-", "-", "-", "-", "-"};
  std::string Editor_Exe, Explorer_Exe, Browser_Exe, PDFViewer_Exe, CIFViewer_Exe, PSViewer_Exe;
  std::string Compress_Exe, Terminal_Exe, Console_Prefix;
  std::string Exe_Refinement, Exe_ControlEditor, Exe_StructureViewer, Exe_BondValence, Exe_Irreps;
  std::string Exe_FourierFront, Exe_DicVol, Exe_PropVector, Exe_Treor, Exe_Retrieval, Exe_Ito, Exe_PDF;
  std::string Kestrane_Dir, Settings_Dir, LastDir, LastPCR_File, LastDAT_File;  // 512
  std::string Seq_Script;  ///< 60: the sequential-mode script, named after the control file chosen
};

/// The texts of the running system, without a window: `os` is "WIND", "LINU", "MACO"
/// or anything else (refused with "Fault: Unknown Operating System "); `current` the
/// current folder. False with `fault` set when the configuration cannot be made.
bool Configure_For_System(Config_Type& c, const std::string& os, const std::string& current, std::string& fault);
/// Configures the program for the system the kit reports; a fault is shown and thrown.
void init_configure(Zorvek_Type& z);
/// Suite folder, settings folder, last directory and last control file. The last directory
/// is where the file selectors open; names keep resolving against the working folder.
void Settings_And_LastDir(Config_Type& c);
/// Writes the five recent-file entries into the File menu.
void Update_Recent_Files_Menu(const Config_Type& c);

/// The folder that holds "zorvek.dir", read at start and written at exit (blank: none).
std::string Last_Dir_Folder(const Config_Type& c);

}  // namespace zv
