// settings.cpp
// The settings file of rivelo: the folder last worked in, kept between runs.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "kit/program_messages.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/text/rewritten_file.hpp"
#include "library/text/input_file_stream.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"
#include "library/text/text_utilities.hpp"
#include "library/text/text_lines.hpp"

namespace rivelo {
namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string Settings_File_Path(const std::string& home, char separator) {
  return home + separator + ".kst" + separator + "rivs.set";
}

std::optional<std::string> Read_Settings_Text(std::istream& in) {
  std::optional<std::string> dir;
  std::string line;
  while (orvl::Get_Text_Line(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::replace(line.begin(), line.end(), '\t', ' ');
    // The whole line counts: a folder longer than a fixed record would come back cut.
    if (line.size() > 512) line.resize(512);
    const auto b = line.find_first_not_of(' ');
    if (b == std::string::npos) continue;
    line = line.substr(b);
    if (line[0] == '!') continue;
    std::string key = line.substr(0, 5);
    for (char& c : key) c = orvl::Lower_Char(c);
    if (key != "lastd") continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string value = Trim(line.substr(eq + 1));
    if (!value.empty()) dir = value;
  }
  return dir;
}

void Read_Settings(Rivelo_Type& r) {
  Shell_State_Type& s = r.Shell;
  s.Kestrane_Dir = kit::Environment_Variable("KESTRANE");
  s.Settings_Path = Settings_File_Path(kit::Environment_Variable("HOME"), kit::Path_Separator());
  s.Start_Dir = kit::Current_Folder();
  orvl::Input_File_Stream in(s.Settings_Path);
  if (!in) return;
  // The folder of the last run is where the file selector opens; names keep resolving
  // against the working folder.
  const std::optional<std::string> dir = Read_Settings_Text(in);
  if (dir && kit::Folder_Exists(*dir)) {
    s.Last_Dir = *dir;
    kit::Set_Selector_Folder(*dir);
  }
}

std::string Start_Argument() {
  if (kit::Argument_Count() < 1) return {};
  return Trim(kit::Argument(1));
}

bool Write_Settings(Rivelo_Type& r) {
  Shell_State_Type& s = r.Shell;
  const std::string home = kit::Environment_Variable("HOME");
  s.Settings_Path = Settings_File_Path(home, kit::Path_Separator());
  kit::Make_Folder(home + kit::Path_Separator() + ".kst");
  const std::string chosen = kit::Selector_Folder();
  s.Last_Dir = chosen.empty() ? kit::Current_Folder() : chosen;
  // Written beside and moved over the old file, so that a run stopped while writing
  // never leaves a truncated settings file.
  orvl::Rewritten_File out(s.Settings_Path);
  out.Stream() << "! Last Working Directory \n"
               << "  LastDirectory = " << Trim(s.Last_Dir) << "\n"
               << "   \n";
  const bool ok = out.Close();
  if (!ok) kit::Error_Message("The settings were not saved: " + out.Error());
  if (!Trim(s.Start_Dir).empty()) kit::Change_Folder(s.Start_Dir);
  return ok;
}

}  // namespace rivelo
