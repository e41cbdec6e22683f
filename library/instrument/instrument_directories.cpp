// instrument_directories.cpp
// The data and temporary folders of the raw data files, and the module's error state.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "library/instrument/instrument.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/path_names.hpp"
#include "library/text/system_utilities.hpp"

namespace orvl {
namespace {

// The value of an environment variable, "" when it is undefined or blank.
std::string Environment(const char* name) {
  const char* v = std::getenv(name);
  // getenv gives a null pointer for an undefined variable, and a string must not be built from
  // null, so this test comes before the trim.
  if (v == nullptr) return {};
  std::string s = Trim_Text(v);
  return s.find_first_not_of(' ') == std::string::npos ? std::string() : s;
}

// `folder` ending with one '/' ("" stays "").
std::string As_Folder(std::string folder) {
  // The empty test must come first because back() needs at least one character. "/tmp" becomes
  // "/tmp/", and "/tmp/" stays as it is.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

// VELDUINDATA names the data folder itself, whereas XDG_DATA_HOME and HOME only lead to the parent
// that receives "velduindata". With only HOME=/home/u set, the result is
// /home/u/.local/share/velduindata/.
void Init_Data_Directory() {
  std::string folder = Environment("VELDUINDATA");
  if (folder.empty()) {
    std::string share = Environment("XDG_DATA_HOME");
    if (share.empty()) {
      const std::string home = Environment("HOME");
      if (!home.empty()) share = Join_Path(Join_Path(home, ".local"), "share");
    }
    folder = share.empty() ? std::string() : Join_Path(share, "velduindata");
  }
  Data_Directory = As_Folder(folder);
  // A missing folder sets no error here. It shows only in this flag, which Locate_Numor_File tests
  // before it searches.
  Data_Directory_Exists = Directory_Exists(Data_Directory);
}

void Init_Temp_Directory() {
  std::string folder;
  // The first variable with a non-blank value wins. A blank TMPDIR counts as undefined, so TEMP is
  // tried next.
  for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
    folder = Environment(name);
    if (!folder.empty()) break;
  }
  if (folder.empty()) {
    // With an error_code the library call reports failure instead of throwing, and the folder then
    // stays empty.
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::temp_directory_path(ec);
    if (!ec) folder = p.string();
  }
  Temp_Directory = As_Folder(folder);
  Temp_Directory_Exists = Directory_Exists(Temp_Directory);
}

// Locate_Numor_File calls this whenever Data_Directory_Exists is false, so a folder that
// Set_Data_Directory could not find is replaced there by the one from the environment.
void Init_Instrm_Data_Directories() {
  Init_Data_Directory();
  Init_Temp_Directory();
}


void Set_Data_Directory(std::string_view folder) {
  Clear_Instrument_Error();
  const std::string f = Trim_Text(folder);
  if (f.empty()) {
    Data_Directory.clear();
    Data_Directory_Exists = true;  // paths relative to the working folder
    return;
  }
  Data_Directory = As_Folder(f);
  Data_Directory_Exists = Directory_Exists(Data_Directory);
  // The folder that was not found stays in Data_Directory, unlike in Set_Instrm_Directory, which
  // clears its path.
  if (!Data_Directory_Exists) Set_Instrument_Error("The VELDUIN directory: '" + Data_Directory + "' doesn't exist");
}

// A working folder takes precedence: when it is given, the instrument, year and cycle are not
// looked at.
void Set_Instrm_Directory(std::optional<std::string_view> working_folder, std::optional<std::string_view> instrument,
                          std::optional<int32_t> year, std::optional<int32_t> cycle) {
  Clear_Instrument_Error();
  if (working_folder) {
    Instrm_Directory = Trim_Text(*working_folder);
    if (Instrm_Directory.empty()) {
      Set_Instrument_Error("Provided working directory string is empty");
      return;
    }
    Instrm_Directory = As_Folder(Instrm_Directory);
  } else if (!instrument) {
    Set_Instrument_Error("A working directory or an instrument name must be at least provided.");
    return;
  } else if (Len_Trim(*instrument) == 0) {
    Set_Instrument_Error("An instrument name must be at least provided");
    return;
  } else {
    // Both year and cycle are needed to choose a cycle folder; one alone falls back to "data".
    // Year 1998 with cycle 3 gives "19983", cut to its last three characters, "983".
    const std::string tree = year && cycle ? Cycle_Text(*year, *cycle) : std::string("data");
    Instrm_Directory = As_Folder(Join_Path(Join_Path(Data_Directory, tree), Trim_Text(*instrument)));
  }
  Instrm_Directory_Exists = Directory_Exists(Instrm_Directory);
  if (!Instrm_Directory_Exists) {
    Set_Instrument_Error("The INSTRM directory: '" + Instrm_Directory + "' doesn't exist");
    // Cleared only after the message is built, since the message quotes the path.
    Instrm_Directory.clear();
  }
}

void Set_Instrm_Geometry_Directory(std::optional<std::string_view> folder) {
  if (!folder) {
    Instrm_Geometry_Directory.clear();
    Instrm_Geometry_Directory_Exists = true;
    return;
  }
  Instrm_Geometry_Directory = As_Folder(Trim_Text(*folder));
  Clear_Instrument_Error();
  Instrm_Geometry_Directory_Exists = Directory_Exists(Instrm_Geometry_Directory);
  // On failure the path is emptied just as for an omitted folder, but the flag stays false, so the
  // two cases can still be told apart.
  if (!Instrm_Geometry_Directory_Exists) {
    Set_Instrument_Error("The INSTRM Geometry directory doesn't exist, current directory assumed");
    Instrm_Geometry_Directory.clear();
  }
}

}  // namespace orvl
