// command_line.hpp
// The builder's command line: the mode of the run (a builder input file after "-file", a
// CIF file or a phase-file list), the root that names the output, and the optional
// resolution number and resolution file of the first pattern.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tv {

enum class Builder_Mode { Input_File, Cif, Phase_List };

/// What the command line asks for. `Message` is blank when the line is usable; otherwise it
/// is the one message to print, and the run ends in error.
struct Builder_Command_Type {
  Builder_Mode Mode = Builder_Mode::Cif;
  std::string Input_Name;      ///< input-file mode: the text after "-file "
  std::string First_Argument;  ///< CIF or phase-list file as given
  std::string Root;            ///< the first argument without its extension: names the output
  std::int32_t Resolution_Number = 0;
  std::string Resolution_File;  ///< third argument, blank when absent
  std::string Message;
};

inline constexpr const char* Invocation_Message =
    " => The program should be invoked with the name of a CIF file or a buffer file!";
inline constexpr const char* Bad_Irf_Number_Message = " => Bad number for the IRF file !";

/// Reads the arguments (program name excluded). The mode comes from the extension of the
/// base name of the first argument, ".buf" or ".cif" in lower case: a dot in a folder name
/// does not count.
Builder_Command_Type Read_Command_Line(const std::vector<std::string>& args);

}  // namespace tv
