// refinement_runs.hpp
// Runs of the refinement program from the plotting program: the control file is chosen,
// its data file found, the program run in the control file's folder and waited for, and
// the profile file it wrote read into a new slot.
#pragma once
#include <string>

namespace zv {

struct Zorvek_Type;
struct Config_Type;

/// The program `name` of the suite: in the suite folder when it is there, else beside the
/// running zorvek, else the bare name (looked up on PATH when started). A name with a
/// folder is kept as it is.
std::string Suite_Program(const Config_Type& c, const std::string& name);

/// True when the control file `pcr` runs without a data-file argument: "NPATT" in one of
/// its first four lines, or a "!Job" line within the first six whose next line starts with
/// a job code of magnitude 2 or 3.
bool Control_File_Needs_No_Data(const std::string& pcr);

/// Lets the user choose a control file, runs the refinement program on it and reads the
/// profile file it wrote into a new slot; err is false only when that profile was read.
void Run_Refinement_PCR(Zorvek_Type& z, bool& err);

}  // namespace zv
