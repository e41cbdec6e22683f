// instrument_locate.cpp
// Finding a numor in the data tree, and extracting a compressed one with an
// outside program started without a shell.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/path_names.hpp"

extern char** environ;

namespace orvl {
namespace {

constexpr const char* Default_Uncompress_Command = "7z e -y -so";
constexpr int32_t Last_Cycle_Year = 72;  // the tree holds no cycle before 1973

int32_t Current_Year() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return (t.tm_year + 1900) % 100;
}

void Step_Back_Cycle() {
  if (Cycle_Number == 1) {
    Cycle_Number = 7;
    Cycle_Year = Cycle_Year == 0 ? 99 : Cycle_Year - 1;
  } else {
    --Cycle_Number;
  }
}

bool Is_File(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The folders and name of a numor below a tree folder: instrument key in
// lower case, and the sub-folder of the instruments that split theirs.
struct Numor_Name {
  std::string number, key, sub;
  std::string Path(const std::string& tree) const {
    return Join_Path(Join_Path(Join_Path(Join_Path(Data_Directory, tree), key), sub), number);
  }
};

Numor_Name Name_Of(int32_t numor, std::string_view instrument) {
  Numor_Name n;
  n.number = Fortran_Write("(i6.6)", numor);
  n.key = Trim_Text(Adjust_Left(instrument).substr(0, std::min<std::size_t>(8, instrument.size())));
  for (char& c : n.key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const char* split : {"k3r", "k74", "k6", "k26", "k28", "k27"})
    if (n.key == split) n.sub = n.key + "_" + n.number.substr(1, 1);
  return n;
}

// Runs `words` (program first) with standard output sent to `output`; the
// exit status, or a message for a program that cannot be started.
bool Run_To_File(const std::vector<std::string>& words, const std::string& output, std::string& message) {
  std::vector<char*> argv;
  for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  // The program's output is a file written as every output is: into a replacement of
  // `output`, put in place only when the program succeeded.
  File_Replacement_Type file;
  std::string why;
  if (!Begin_File_Replacement(output, file, why)) {
    message = " " + why;
    return false;
  }
  file.Sync = false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, file.Descriptor, 1);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  struct Abandoned {
    File_Replacement_Type& file;
    ~Abandoned() { Abandon_File_Replacement(file); }
  } abandoned{file};
  if (failed != 0) {
    message = " The program '" + words[0] + "' to uncompress numors cannot be started (" +
              std::generic_category().message(failed) + ")";
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      message = " The program '" + words[0] + "' to uncompress numors did not end normally";
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    message = " The program '" + words[0] + "' to uncompress numors cannot be started";
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    message = " The program '" + words[0] + "' failed to uncompress the numor";
    return false;
  }
  if (!Finish_File_Replacement(file, why)) {
    message = " " + why;
    return false;
  }
  return true;
}

// Extracts `compressed` into `folder` as the file `number`; the path of the
// extracted file, or "" (error state set) when the extraction failed.
std::string Extract(const std::string& compressed, const std::string& number,
                    const std::string& folder = Temp_Directory) {
  std::istringstream in(Trim_Text(Uncompress_Command));
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  words.push_back(compressed);
  const std::string target = Join_Path(folder, number);
  std::string message;
  if (!Run_To_File(words, target, message)) {
    std::error_code ec;
    std::filesystem::remove(target, ec);
    Set_Instrument_Error(message);
    return {};
  }
  Extracted_Numor_File = target;
  return target;
}

}  // namespace

std::string Cycle_Text(int32_t year, int32_t cycle) {
  // The year in four digits and the cycle in one, of which the last three characters.
  const std::string t = Fortran_Write("(i4.4,i1)", year, cycle);
  return t.substr(t.size() - 3);
}

std::string Extract_Numor_File(const std::string& compressed, const std::string& folder) {
  Clear_Instrument_Error();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    Set_Instrument_Error(" No temporary folder to extract " + compressed + " into");
    return {};
  }
  if (Len_Trim(Uncompress_Command) == 0) Uncompress_Command = Default_Uncompress_Command;
  std::string name = Split_Path(compressed).name;
  if (const std::size_t z = name.rfind(".Z"); z != std::string::npos && z > 0) name.erase(z);
  if (name.empty() || name == "." || name == "..") {
    Set_Instrument_Error(" The compressed numor " + compressed + " has no name to extract");
    return {};
  }
  return Extract(compressed, name, folder);
}

void Set_Uncompress_Command(std::string_view command) { Uncompress_Command = Trim_Text(command); }

void Locate_Numor_File(int32_t numor, std::string_view instrument, std::string& path, std::optional<int32_t> year,
                       std::optional<int32_t> cycle, std::string* compressed_path) {
  path.clear();
  if (compressed_path != nullptr) compressed_path->clear();
  if (!Data_Directory_Exists) Init_Instrm_Data_Directories();
  if (!Data_Directory_Exists || !Temp_Directory_Exists) return;
  if (Len_Trim(Uncompress_Command) == 0) Uncompress_Command = Default_Uncompress_Command;
  if (numor < 0 || numor > 999999) return;  // no six-digit name
  const Numor_Name name = Name_Of(numor, instrument);
  // A plain file is taken as it is; with `compressed`, a ".Z" one is extracted.
  const auto found = [&](const std::string& tree, bool compressed) {
    path = name.Path(tree);
    if (compressed_path != nullptr) *compressed_path = path;
    if (Is_File(path)) return true;
    if (!compressed || !Is_File(path + ".Z")) return false;
    if (compressed_path != nullptr) *compressed_path = path + ".Z";
    path = Extract(path + ".Z", name.number);
    return true;
  };
  if (year && cycle && found(Cycle_Text(*year, *cycle), true)) return;
  if (found("data", false) || found("data-1", false)) return;
  Cycle_Year = Current_Year();
  Cycle_Number = 7;
  while (Cycle_Year != Last_Cycle_Year) {
    if (found(Cycle_Text(Cycle_Year, Cycle_Number), true)) return;
    Step_Back_Cycle();
  }
  path.clear();
  if (compressed_path != nullptr) compressed_path->clear();
}

void Get_Cycle_Name(std::string& name, std::optional<bool> restart) {
  if (restart && *restart) {
    Cycle_Year = Current_Year();
    Cycle_Number = 7;
  } else if (!restart) {
    Step_Back_Cycle();
  }
  name = Cycle_Year == Last_Cycle_Year ? std::string() : Cycle_Text(Cycle_Year, Cycle_Number);
}

}  // namespace orvl
