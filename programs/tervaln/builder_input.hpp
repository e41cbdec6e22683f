// builder_input.hpp
// The two text files that tell the builder what to build: the builder input file (the
// phase source, the number of patterns and a resolution line and a data line per pattern),
// and the phase-file list (.buf), one structure file per line. Both are read into plain
// records here; putting them into the refinement model is the builder's part.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tv {

inline constexpr std::int32_t Max_Builder_Patterns = 7;
inline constexpr std::int32_t Max_Builder_Phases = 16;
inline constexpr std::size_t Error_Text_Width = 180;

/// The builder's error state: set by the readers and the phase extraction, printed by the
/// main program after " => ERROR: ".
struct Builder_Error_Type {
  bool Flag = false;
  std::string Text;  ///< at most 180 characters
  void Set(const std::string& text) {
    Flag = true;
    Text = text.substr(0, Error_Text_Width);
  }
};

/// One pattern of a builder input file: its resolution line and its data line.
struct Pattern_Request_Type {
  std::string Irf_File;  ///< blank when the resolution line names none
  std::int32_t Res = 0;
  std::int32_t Job = 0;
  std::string Data_File;      ///< without its extension; blank: the pattern is a calculation
  std::string Data_File_Ext;  ///< with its dot, at most 6 characters
  std::int32_t Ins = 0;
  bool Int = false;  ///< integrated intensities
};

/// Kind of a phase source, from the extension of its name.
enum class Phase_Source_Kind { Phase_List, Pcr, Structure_File };

struct Builder_Input_Type {
  std::string Title_Source;  ///< line 1: the phase source
  Phase_Source_Kind Kind = Phase_Source_Kind::Structure_File;
  std::vector<std::string> Phase_Files;
  std::int32_t Declared_Patterns = 0;
  std::vector<Pattern_Request_Type> Patterns;  ///< at least one (a pattern with no lines read)
};

/// Reads a phase-file list: one name per line, at most 16; every name must be an existing
/// file. Writes a " => Phase #" line per name and the total to `out`.
void READ_PHASE_LIST(const std::string& list_name, std::vector<std::string>& phase_files, std::ostream& out,
                     Builder_Error_Type& error);

/// Reads the builder input file `input_name` (and the phase-file list it names).
void READ_BUILDER_INPUT(const std::string& input_name, Builder_Input_Type& input, std::ostream& out,
                        Builder_Error_Type& error);

/// Reads builder input already held as lines; `input_name` names the file in messages.
void Read_Builder_Input_Lines(const std::string& input_name, const std::vector<std::string>& lines,
                              Builder_Input_Type& input, std::ostream& out, Builder_Error_Type& error);

}  // namespace tv
