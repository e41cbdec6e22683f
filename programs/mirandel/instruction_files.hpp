// instruction_files.hpp
// The front's job as a Fourier instruction file (.inp): written in commented sections,
// one instruction a line, always in the same order, with the user's comments of the file
// it was read from beside their instructions; and read back keeping what the job holds
// (the files it names are neither checked nor opened).
#pragma once
#include <istream>
#include <string>
#include <vector>

#include "programs/mirandel/mirandel_state.hpp"

namespace mv {

/// The columns of a line that fourier reads; the rest is cut off.
inline constexpr std::size_t Instruction_Width = 80;
/// The words of a "Form" line that fourier reads.
inline constexpr int32_t Max_Form_Words = 15;

/// The lines of the instruction file of the job.
std::vector<std::string> Instruction_Lines(const Input_Data& d);
/// The column text of the "Form" line: the codes of the quantities in column order, a
/// column between them that holds none taking the code of the next one.
std::string Column_Text(const Input_Data& d);
/// `value` in F format with `decimals` decimals, or with the fewest more (up to 9) that
/// read back, as fourier reads a number, as the same value; without blanks.
std::string Number_Text(float value, int32_t decimals);
/// Whether the job's map comes from a maximum-entropy density file (a fobs synthesis with
/// the option "mem"), so that fourier reads no reflection file for it.
bool Uses_Mem_Map(const Input_Data& d);
/// Writes the instruction lines into `file` (replacing it); false with `failure` saying that
/// the instruction file cannot be written, naming it and why, when it cannot be written.
bool Write_Instruction_File(const Input_Data& d, const std::string& file, std::string& failure);

/// Why the lines `lines` of the file `name` (as the user finds it) cannot be a job, or "": a
/// line that holds a NUL byte, or no line that is an instruction (an empty file, one of another
/// program or of bytes). A file is looked at before it is read into the job, so that a file
/// refused leaves the job shown as it was.
std::string Instruction_File_Refusal(const std::vector<std::string>& lines, const std::string& name);

/// Reads an open instruction file into the job; a line that cannot be read shows
/// "Reading instructions on Input File" (left in `failure`), a malformed instruction ends
/// the reading with `error_flag` set and no message.
void Read_Input_Data(Mirandel_Type& m, std::istream& in);

}  // namespace mv
