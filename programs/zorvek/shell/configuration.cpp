// configuration.cpp
// Operating-system configuration, the settings step and the recent-files menu.
#include "programs/zorvek/shell/configuration.hpp"

#include <filesystem>
#include <fstream>

#include "kit/menus.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/text_lines.hpp"
#include "programs/zorvek/zorvek_state.hpp"
#include "library/text/text_utilities.hpp"

namespace zv {

namespace {

namespace fs = std::filesystem;

// A blank name is no folder, and the error_code overload makes a failed query count as false
// instead of throwing.
bool Is_Folder(const std::string& name) {
  if (orvl::Len_Trim(name) == 0) return false;
  std::error_code ec;
  return fs::is_directory(orvl::Trim_Text(name), ec);
}

bool Is_File(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Adds the separator itself, so the folder should come without one; Settings_And_LastDir strips it
// first.
std::string In_Folder(const Config_Type& c, const std::string& folder, const std::string& name) {
  return orvl::Trim_Text(folder) + c.DirSep + name;
}

/// The text after the first "=" (the whole line without one), left-adjusted.
std::string Value_After_Equals(const std::string& line) {
  const std::size_t eq = line.find('=');
  return orvl::Strip_Text(eq == std::string::npos ? line : line.substr(eq + 1));
}

// Takes off one separator, "/" also where sep is a backslash. The size test keeps a bare "/" from
// becoming blank.
void Strip_Trailing_Separator(std::string& folder, char sep) {
  folder = orvl::Trim_Text(folder);
  if (folder.size() > 1 && (folder.back() == sep || folder.back() == '/')) folder.pop_back();
}

}  // namespace

bool Configure_For_System(Config_Type& c, const std::string& os, const std::string& current, std::string& fault) {
  c.Prog_Title = "Zorvek-2006";
  c.Prog_Version = "Version: 0.50";
  c.Prog_Date = "June 2013";
  c.Prog_Subtitle1 = "a Powder Diffraction graphic tool";
  c.Prog_Subtitle2 = "for Windows, Linux and MacOS";
  c.Prog_Notice = "(C) The Kestrane suite authors 2006-2013";
  c.Prog_WebPage = "https://kestrane.example.org/";
  c.Prog_DownloadPage = "https://kestrane.example.org/download/";
  c.Prog_Mail = "kestrane@example.org";
  c.MainWin_Width = 800;
  c.MainWin_Height = 500;
  c.Blank_BackColour = RGB(130, 200, 130);
  c.Blank_TextColour = RGB(0, 0, 255);
  c.MainWin_Option = true;
  // An unknown system stops here with the identity texts set but the separator and the program
  // names not yet chosen.
  c.OpSystem = os == "WIND" || os == "LINU" || os == "MACO" ? os : "UNKN";
  if (c.OpSystem == "UNKN") {
    fault = "Fault: Unknown Operating System ";
    return false;
  }
  c.NewLine = "\r\n";
  const bool win = c.OpSystem == "WIND";
  const bool mac = c.OpSystem == "MACO";
  c.DirSep = win ? '\\' : '/';
  // On Linux the desktop's own opener stands for the file browser (on the current folder)
  // and the PDF reader, and Debian's Firefox for the browser.
  c.Editor_Exe = win ? "notepad.exe" : mac ? "bbedit" : "gedit";
  c.Explorer_Exe = win ? "explorer.exe" : mac ? "open ." : "xdg-open .";
  c.Browser_Exe = win ? "C:\\Program Files\\Internet Explorer\\iexplore.exe" : mac ? "open -a firefox" : "firefox-esr";
  c.PDFViewer_Exe = win ? "" : mac ? "open -a acroread" : "xdg-open";
  c.CIFViewer_Exe.clear();
  c.PSViewer_Exe.clear();
  c.Compress_Exe = win ? "7zFM " : mac ? "" : "gzip";
  c.Terminal_Exe = win ? "cmd.exe" : "xterm";
  c.Console_Prefix = win ? "cmd /t:0e /c" : "xterm -e";
  // Suite programs whose name differs between systems just by the extension go through this; the
  // others are spelled out below.
  auto exe = [win](const std::string& name) { return win ? name + ".exe" : name; };
  c.Exe_Refinement = exe("wks2k");
  c.Exe_ControlEditor = exe("pelquin");
  c.Exe_StructureViewer = exe("vantorel");
  c.Exe_BondValence = exe("gvaldrin");
  c.Exe_Irreps = exe("gtessivar");
  c.Exe_FourierFront = exe("mirandel");
  c.Exe_DicVol = win ? "wdicvol06.exe" : "dicvol06";
  c.Exe_PropVector = exe("dunvarel");
  c.Exe_Treor = win ? "wtreor90.exe" : "treor90";
  c.Exe_Retrieval = "obtaris";
  c.Exe_Ito = win ? "wito15.exe" : "ito15";
  c.Exe_PDF = "sorbanel";
  c.StartDir = current;
  // The name of the preferences file carries the version: "Version: 0.50" gives "0" before the
  // last dot and "50" after it, hence "zorv050.set". The check demands one character before the
  // dot and two after it, so that both substr calls find their digits. A new version number
  // therefore means a new preferences file.
  const std::size_t dot = c.Prog_Version.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 2 >= c.Prog_Version.size()) {
    fault = "Fault: /vkz_initialize/init_configure/03 bad setfilename";
    return false;
  }
  c.setfilename = "zorv" + c.Prog_Version.substr(dot - 1, 1) + c.Prog_Version.substr(dot + 1, 2) + ".set";
  c.RecentList_File = "zorvek.mlf";
  c.Recent_Files.fill("-");
  return true;
}

void init_configure(Zorvek_Type& z) {
  std::string fault;
  z.Plot.ClipBoard_Open = false;
  if (!Configure_For_System(z.Config, kit::OS_Kind(), kit::Current_Folder(), fault)) {
    // The fault is shown and then thrown, so the caller does not go on with a half-filled
    // configuration.
    Error_Message(fault);
    throw Zorvek_Fault(fault);
  }
}

// Needs OpSystem and DirSep, so Configure_For_System has to run first. A suite folder already set
// is kept if it exists; otherwise the environment variable is tried, and a name that is no folder
// is cleared.
void Settings_And_LastDir(Config_Type& c) {
  if (!Is_Folder(c.Kestrane_Dir)) {
    c.Kestrane_Dir = kit::Environment_Variable("KESTRANE");
    if (!Is_Folder(c.Kestrane_Dir)) c.Kestrane_Dir.clear();
  }
  if (c.OpSystem == "WIND") {
    c.Settings_Dir = c.Kestrane_Dir;
  } else {
    // Outside Windows the settings live in the user's home and the folder is made when it is
    // absent; on Windows they share the suite folder.
    c.Settings_Dir = orvl::Trim_Text(kit::Environment_Variable("HOME")) + c.DirSep + ".kst";
    if (!Is_Folder(c.Settings_Dir)) kit::Make_Folder(c.Settings_Dir);
  }
  c.LastDir.clear();
  c.LastPCR_File.clear();
  c.LastDAT_File.clear();
  // Without a suite folder no settings are read, even if the settings folder exists;
  // Last_Dir_Folder follows the same rule.
  if (orvl::Len_Trim(c.Kestrane_Dir) == 0) return;
  Strip_Trailing_Separator(c.Kestrane_Dir, c.DirSep);
  Strip_Trailing_Separator(c.Settings_Dir, c.DirSep);

  const std::string qtk = In_Folder(c, c.Settings_Dir, "qtk.set");
  const std::string dir = In_Folder(c, c.Settings_Dir, "zorvek.dir");
  // "qtk.set" takes precedence: "zorvek.dir" is read only when it is absent, not when it merely
  // lacks the entry.
  if (Is_File(qtk)) {
    orvl::Input_File_Stream in(qtk);
    if (!in) return;
    for (std::string line; orvl::Get_Text_Line(in, line);) {
      line = orvl::Strip_Text(line);
      if (line.empty() || line[0] == '!') continue;
      // Five letters in any case decide, and the first match wins: "LastDir = /data" has the key
      // "LASTD" and gives "/data". A shorter line yields a shorter key and is passed over.
      std::string key = line.substr(0, 5);
      for (char& ch : key) ch = orvl::Upper_Char(ch);
      if (key != "LASTD") continue;
      c.LastDir = Value_After_Equals(line);
      break;
    }
  } else if (Is_File(dir)) {
    orvl::Input_File_Stream in(dir);
    if (!in) return;
    std::string line;
    if (orvl::Get_Text_Line(in, line)) {
      c.LastDir = orvl::Trim_Text(line);
    }
  }
  // The first line is a folder and the second a control file. A second line with a separator is
  // taken as a full path; otherwise the two are joined as they stand, so "/data/" and "a.pcr" give
  // "/data/a.pcr" and the folder must bring its own separator. Without a second line the file
  // stays blank.
  const std::string kdir = In_Folder(c, c.Settings_Dir, "kestrane.dir");
  if (Is_File(kdir)) {
    orvl::Input_File_Stream in(kdir);
    if (!in) return;
    std::string line1, line2;
    if (!orvl::Get_Text_Line(in, line1)) line1.clear();
    const bool has2 = orvl::Get_Text_Line(in, line2);
    line1 = orvl::Strip_Text(line1);
    line2 = orvl::Strip_Text(line2);
    if (!has2 || line2.empty())
      c.LastPCR_File.clear();
    else if (line2.find(c.DirSep) != std::string::npos)
      c.LastPCR_File = line2;
    else
      c.LastPCR_File = line1 + line2;
  }
}

// An entry "-" marks a free place: in the third position it shows as "3. <Empty>" and is greyed.
// The list itself is not changed, so this has to be called again after the list changes.
void Update_Recent_Files_Menu(const Config_Type& c) {
  for (int32_t i = 0; i < N_Recent_Files; ++i) {
    const int32_t command = Recent_File_Commands[static_cast<std::size_t>(i)];
    const std::string prefix = std::to_string(i + 1) + ". ";
    const std::string& entry = c.Recent_Files[static_cast<std::size_t>(i)];
    const bool empty = orvl::Trim_Text(entry) == "-";
    kit::Rename_Item(command, prefix + (empty ? std::string("<Empty>") : orvl::Trim_Text(entry)));
    kit::Grey_Item(command, empty);
  }
}

std::string Last_Dir_Folder(const Config_Type& c) {
  // The settings step reads "zorvek.dir" from the settings folder; the exit writes it there
  // too, so that the two always meet.
  if (orvl::Len_Trim(c.Kestrane_Dir) == 0) return {};
  return orvl::Trim_Text(c.Settings_Dir);
}

}  // namespace zv
