// main_program.hpp
// The main program of ks2k: the command line turned into the job code, the data file of
// pattern 1 and a third word; messages to the screen or to the log {code}.log; the banner;
// then one problem after another through the run driver, or the sequential mode.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/run_fwd.hpp"

namespace ks {

/// The parts of a command line: the job code (without its extension), the data file of
/// pattern 1 (without its extension), that extension with its point (or empty) and what
/// follows them.
struct Command_Line_Type {
  std::string Code;
  std::string Data_File;
  std::string Data_Ext;
  std::string Rest;
};

/// The arguments joined by one blank each; an argument holding a blank is put in double quotes.
std::string Join_Arguments(const std::vector<std::string>& args);

/// Why the command line `args` cannot be run as given, or nothing: a job or data-file name
/// (the first two words, after the word of the sequential mode) that is empty or begins or
/// ends with a blank, or any word holding a double quote, would be read as another name.
std::string Command_Line_Refusal(const std::vector<std::string>& args);

/// Splits a joined command line (not a sequential one) into its parts.
Command_Line_Type Split_Command_Line(std::string_view line);

/// `name` without the extension of its file name (from the last point after the last folder
/// separator on); `ext` receives that extension with its point, or nothing.
std::string Without_Extension(std::string_view name, std::string* ext = nullptr);

/// The eight banner lines, as they are passed to WRITE_MESSAGE, for the system `os_code`.
std::vector<std::string> Banner_Lines(std::string_view os_code);

/// The program: runs the command line `args` (without the program name) and returns the
/// exit status of the process: 0 on a normal end, Model_Not_Saved_Status on a normal end
/// whose model went to the .new file, 1 (or another status) on a fatal error (its messages
/// written, every unit closed).
[[nodiscard]] int KS2K_MAIN(Run_Type& run, const std::vector<std::string>& args);

/// The program on a run record of its own (New_Run): KS2K_MAIN, or status 1 with the line
/// "Out of memory in making the run record: ..." when the record cannot be had.
[[nodiscard]] int KS2K_PROGRAM(const std::vector<std::string>& args);

}  // namespace ks
