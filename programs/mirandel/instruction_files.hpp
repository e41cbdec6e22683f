// instruction_files.hpp
// The front's job as a Fourier instruction file (.inp): written in commented sections,
// one instruction a line, always in the same order, and read back keeping what the job
// holds (the files it names are neither checked nor opened).
#pragma once
#include <istream>
#include <string>
#include <vector>

#include "programs/mirandel/mirandel_state.hpp"

namespace mv {

/// The lines of the instruction file of the job.
std::vector<std::string> Instruction_Lines(const Input_Data& d);
/// The column text of the "Form" line: the codes of the quantities in column order.
std::string Column_Text(const Input_Data& d);
/// Writes the instruction lines into `file` (replacing it); false with `failure` set to
/// "Cannot open the input file" when it cannot be written.
bool Write_Instruction_File(const Input_Data& d, const std::string& file, std::string& failure);

/// Reads an open instruction file into the job; a line that cannot be read shows
/// "Reading instructions on Input File" (left in `failure`), a malformed instruction ends
/// the reading with `error_flag` set and no message.
void Read_Input_Data(Mirandel_Type& m, std::istream& in);

}  // namespace mv
