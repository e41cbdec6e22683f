// numors.cpp
// The numors of one instruction: the walk over the numor blocks, the location of each numor in
// the data folder, the extraction of a compressed copy with the outside archiver, the reading
// into the next numor record and the removal of the extracted copy.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/obtaris/obtaris.hpp"
#include "library/text/text_lines.hpp"

extern char** environ;

namespace obtaris {
namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

/// What `path` is when it is there but is no file (a FIFO, a device, a folder); "" when it
/// is a file or nothing is there.
std::string Not_A_File(const std::string& path) {
  const std::string problem = orvl::Input_File_Problem(path);
  return problem == orvl::Missing_Input_Text ? std::string() : problem;
}

bool In_Blocks(const Run_Settings_Type& s, int32_t numor) {
  for (int32_t k = 0; k < s.n_blocks; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (numor >= s.numor_first[i] && numor <= s.numor_last[i]) return true;
  }
  return false;
}

/// With a negative step after the range, the numors whose number is a multiple of that step
/// are left out, as the usage text says.
bool Skipped(const Run_Settings_Type& s, int32_t numor) {
  return s.skip_multiples && s.skip_step > 0 && numor % s.skip_step == 0;
}

bool Same_Folder(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

/// The archiver's words: its program and switches.
std::vector<std::string> Command_Words(const std::string& command) {
  std::vector<std::string> words;
  std::string rest = command;
  for (;;) {
    std::string word;
    int32_t remaining = 0;
    orvl::Cut_First_Word(rest, remaining, word);
    if (word.empty()) break;
    words.push_back(word);
  }
  return words;
}

/// The most of the archiver's error stream that is kept: its last bytes, where it says why it
/// stopped.
/// Whether a folder of the search path holds a file `name` (a name with a slash: that file).
bool On_Search_Path(const std::string& name) {
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), F_OK) == 0;
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (::access(((folder.empty() ? std::string(".") : folder) + "/" + name).c_str(), F_OK) == 0) return true;
  return false;
}

constexpr std::size_t Archiver_Words_Kept = 4096;

/// What the archiver wrote on its error stream `fd` until it closed it: the lines that hold
/// more than blanks of its last Archiver_Words_Kept bytes, after ": " and one from the next
/// by a blank.
std::string Archiver_Words(int fd) {
  std::string text;
  char buffer[1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > 2 * Archiver_Words_Kept) text.erase(0, text.size() - Archiver_Words_Kept);
  }
  if (text.size() > Archiver_Words_Kept) text.erase(0, text.size() - Archiver_Words_Kept);
  std::string words;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (const std::string said = orvl::Trim_Text(line); !said.empty()) words += (words.empty() ? ": " : " ") + said;
  return words;
}

/// Runs the archiver on the compressed file in the folder `into` (where it extracts), without a
/// shell, its output discarded and its error stream taken through a pipe, and waits for it.
/// Returns an empty text on success, else what went wrong, with the archiver's own words on
/// why.
std::string Run_Archiver(const std::string& command, const std::string& compressed, const std::string& into) {
  std::vector<std::string> words = Command_Words(command);
  if (words.empty()) return "The archiver command is empty";
  std::error_code ec;
  const fs::path whole = fs::absolute(compressed, ec);
  words.push_back(ec ? compressed : whole.string());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int ends[2] = {-1, -1};
  const bool piped = ::pipe2(ends, O_CLOEXEC) == 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, into.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (piped)
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (piped) ::close(ends[1]);
  const std::string said = piped && rc == 0 ? Archiver_Words(ends[0]) : std::string();
  if (piped) ::close(ends[0]);
  if (rc != 0) {
    // A folder of the search path that may not be entered makes the search end with EACCES
    // where no folder holds the program: that program is missing all the same.
    if (rc == ENOENT || (rc == EACCES && !On_Search_Path(words.front())))
      return "The archiver program " + words.front() +
             " was not found: install it (Debian package p7zip-full) to read compressed numors";
    return "The archiver program " + words.front() + " could not be started (" +
           std::generic_category().message(rc) + ")";
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return "The archiver program " + words.front() + " could not be waited for";
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
    return "The archiver program " + words.front() +
           " was not found: install it (Debian package p7zip-full) to read compressed numors";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "The archiver failed to extract " + compressed + " (exit status " +
           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")" + said;
  return "";
}

void Allocate_Records(Obtaris_Run_Type& run, int32_t count) {
  try {
    if (run.Run_Settings.powder_instrm) {
      orvl::Allocate_Powder_Numors(count, 0, 0, 0, run.Powder_Numors);
    } else {
      orvl::Allocate_SXTAL_Numors(count, 0, 0, 0, run.SXTAL_Numors);
    }
    run.Numor_Status.assign(static_cast<std::size_t>(count), false);
  } catch (const std::bad_alloc&) {
    const std::string message = "The numor records of " + std::to_string(count) + " numors cannot be allocated";
    Info_Error_Line(run, message);
    Error_Message(run, message);
    if (run.Info_File_Open) (void)run.Info_File->Close();
    run.Info_File_Open = false;
    Finish_Program(run, true);
  }
}

/// Extracts `name`.Z of the data folder into a folder of the run's own in the working folder
/// (a temporary, which a run killed meanwhile leaves for the next extraction of the numor to
/// remove, so that it never stands in a later run's way): the path of the copy, or "" after a
/// failure, reported, with nothing left behind. `folder` is the folder made, to be removed
/// once the copy is read.
std::string Extract_Numor(Obtaris_Run_Type& run, const std::string& path, const std::string& name, std::string& folder) {
  // A file of the user's own under the numor's name in the working folder is not the copy of
  // the compressed numor: it is left as it is, and the numor is not taken for it.
  if (Exists(name) && !run.data_in_working_folder) {
    Error_Message(run, "The working folder already holds a file " + name + ": the compressed numor " + path +
                           ".Z is not extracted over it");
    return {};
  }
  std::string why;
  folder = orvl::Make_Temporary_Folder(name, why);
  if (folder.empty()) {
    Error_Message(run, "The compressed numor " + path + ".Z cannot be extracted: " + why);
    return {};
  }
  const std::string failure = Run_Archiver(run.Archiver_Command, path + ".Z", folder);
  const std::string copy = (fs::path(folder) / name).string();
  if (failure.empty() && Exists(copy)) return copy;
  Error_Message(run, failure.empty() ? "The archiver left no file " + name + " from " + path + ".Z" : failure);
  orvl::Remove_Temporary_Folder(folder);
  folder.clear();
  return {};
}

/// The line (from 1) of the numor file that holds the first number that is not finite; 0
/// when none does.
long Non_Finite_Line(const std::string& path) {
  orvl::Input_File_Stream in(path);
  std::string line;
  for (long n = 1; orvl::Get_Text_Line(in, line); ++n) {
    std::istringstream words(line);
    for (std::string w; words >> w;) {
      float x = 0.0f;
      if (orvl::List_Read(w, x) == orvl::Iostat_OK && !std::isfinite(x)) return n;
    }
  }
  return 0;
}

/// A temperature of the numor (set point, regulation, sample) that is no finite number would
/// be written as the temperature of its patterns, and group nothing: the read fails, naming
/// the line. The fault, or blank when every temperature is a number.
std::string Temperature_Fault(const std::array<float, 5>& conditions, const std::string& path) {
  if (std::all_of(conditions.begin(), conditions.begin() + 3, [](float t) { return std::isfinite(t); })) return {};
  const long line = Non_Finite_Line(path);
  return " A temperature of the numor is not a finite number" +
         (line > 0 ? " (line " + std::to_string(line) + ")" : std::string());
}

/// Reads the numor at `path` into record j (1 to N); the reader's fault, or the numor's,
/// blank when it was read.
std::string Read_Record(Obtaris_Run_Type& run, const std::string& path, int32_t j) {
  const Run_Settings_Type& s = run.Run_Settings;
  const std::string key = Reader_Key(s.instrm_name);
  const auto r = static_cast<std::size_t>(j - 1);
  std::string fault;
  if (s.powder_instrm) {
    orvl::Read_Powder_Numor(path, key, run.Powder_Numors.at(r), s.info_only);
    fault = orvl::Instrument_Error() ? orvl::Instrument_Error_Text()
                                     : Temperature_Fault(run.Powder_Numors.at(r).Conditions, path);
  } else {
    orvl::Read_SXTAL_Numor(path, key, run.SXTAL_Numors.at(r), s.info_only);
    fault = orvl::Instrument_Error() ? orvl::Instrument_Error_Text()
                                     : Temperature_Fault(run.SXTAL_Numors.at(r).Conditions, path);
  }
  const bool failed = !fault.empty();
  if (s.info_only) Write_Info_Numor_Line(run, j, failed);
  return fault;
}

}  // namespace

void Set_Archiver_Command(Obtaris_Run_Type& run, std::optional<std::string> command) {
  if (!command) {
    run.Archiver_Command = Default_Archiver_Command;
    return;
  }
  const std::string c = orvl::Strip_Text(*command);
  run.Archiver_Command = c.substr(0, std::min(c.size(), Archiver_Command_Length));
}

std::string Numor_Name(int32_t numor) { return orvl::Fortran_Write("(i6.6)", numor); }

void Read_Instruction_Numors(Obtaris_Run_Type& run) {
  const Run_Settings_Type& s = run.Run_Settings;
  run.data_in_working_folder = Same_Folder(s.data_dir, ".");
  int32_t first = s.numor_first[0], last = s.numor_last[0];
  for (int32_t k = 0; k < s.n_blocks; ++k) {
    const auto i = static_cast<std::size_t>(k);
    first = std::min({first, s.numor_first[i], s.numor_last[i]});
    last = std::max({last, s.numor_first[i], s.numor_last[i]});
  }
  run.Walk_First = first;
  run.Walk_Last = last;
  run.Numor_Files.clear();
  if (s.info_only) {
    Open_Info_File(run);
    Write_Info_Header(run);
  }
  const int32_t step = std::max(s.numor_step, 1);
  // One record for every numor the walk can take: those of the blocks on the step, so that
  // blocks far apart do not ask for the records of the numors between them.
  int32_t count = 0;
  for (int32_t numor = first; numor <= last; numor += step)
    if (In_Blocks(s, numor)) ++count;
  Allocate_Records(run, std::max(count, 1));
  int32_t j = 0;
  for (int32_t numor = first; numor <= last; numor += step) {
    if (!In_Blocks(s, numor) || Skipped(s, numor)) continue;
    ++j;
    run.Numor_Status.at(static_cast<std::size_t>(j - 1)) = false;
    const std::string name = Numor_Name(numor);
    std::string path = s.data_dir + name;
    // The copy of a compressed numor, and the folder of the run's own it is extracted into.
    std::string read_from, extracted;
    if (!Exists(path)) {
      // A numor that is there but is no file (a FIFO, a device) is refused, saying what it is.
      const std::string found = Not_A_File(path).empty() ? path + ".Z" : path;
      if (const std::string what = Not_A_File(found); !what.empty()) {
        Error_Message(run, "The Numor " + found + " cannot be read: " + what);
        --j;
        continue;
      }
      if (!Exists(path + ".Z")) {
        Error_Message(run, "The Numor " + path + " doesn't exist");
        --j;
        continue;
      }
      read_from = Extract_Numor(run, path, name, extracted);
      if (read_from.empty()) {
        --j;
        continue;
      }
      run.Numor_Status.at(static_cast<std::size_t>(j - 1)) = true;
      path = name;
    }
    const std::string fault = Read_Record(run, read_from.empty() ? path : read_from, j);
    // Only the copy this run extracted is removed, whether or not it could be read.
    if (run.Numor_Status.at(static_cast<std::size_t>(j - 1)))
      orvl::Remove_Temporary_Folder(extracted);
    else
      run.Numor_Files.push_back(path);
    if (!fault.empty()) {
      Error_Message(run, orvl::Trim_Text(fault));
      Warning_Message(run, "  in the numor file " + (run.Numor_Status.at(static_cast<std::size_t>(j - 1))
                                                         ? path + " extracted from " + s.data_dir + name + ".Z"
                                                         : path));
      --j;
      continue;
    }
  }
  run.N_Numors = j;
}

}  // namespace obtaris
