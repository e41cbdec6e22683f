// refinement_runs.hpp
// Runs of the refinement program from the plotting program: the control file is chosen,
// its data file found, the program run in the control file's folder and waited for, and
// the profile file it wrote read into a new slot.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace zv {

struct Zorvek_Type;
struct Config_Type;

/// The program `name` of the suite: in the suite folder when it is there, else beside the
/// running zorvek, else the bare name (looked up on PATH when started). A name with a
/// folder is kept as it is.
std::string Suite_Program(const Config_Type& c, const std::string& name);

/// True when the control file `pcr` runs without a data-file argument: its head, read as
/// the refinement reads it, opens the multi-pattern layout ("NPATT") or gives a single
/// pattern calculated from the model alone (Job 2, -2, 3 or -3).
bool Control_File_Needs_No_Data(const std::string& pcr);

/// Lets the user choose a control file, runs the refinement program on it and reads the
/// profile file it wrote into a new slot; err is false only when that profile was read.
void Run_Refinement_PCR(Zorvek_Type& z, bool& err);

/// Runs the PDF program in its calculation mode on the QKD file `qkdfile`, in that file's
/// folder, and reads the profile file it wrote into a new slot; `qkdfile` is left without
/// its folder. err is false only when that profile was read.
void Run_PDF_Calculation(Zorvek_Type& z, std::string& qkdfile, bool& err);

/// What the commands that run a program and load its profile do afterwards: on failure
/// "Error loading PRF file ..."; on success mode "single" and the new pattern admitted
/// into the X space (back to the empty state when it is refused); a full redraw either way.
void Show_Run_Profile(Zorvek_Type& z, bool err);

inline constexpr int32_t Cmd_Run_Sequential = 40161;
inline constexpr int32_t Dialog_Sequential = 151;
inline constexpr int32_t Seq_Code = 1326, Seq_Select_Pcr = 1400, Seq_Data_Code = 1407, Seq_First = 1401,
                         Seq_Last = 1402, Seq_Temperatures = 1674, Seq_Select_Temperatures = 1711,
                         Seq_Script_Option = 1736;
/// The five "Save ..." and "Generate CALC files" boxes, in the order of their flags.
inline constexpr std::array<int32_t, 5> Seq_Flags{1403, 1404, 1405, 1406, 1710};

/// The arguments of a sequential refinement from dialog 151 into `seqcmd`, and the
/// one-line script when asked for; err true with "Cancelled" after Cancel, or with a
/// message when the script is asked for before a control file was chosen.
void Sequential_Mode_Dialog(Zorvek_Type& z, std::string& seqcmd, bool& err, std::string& errmess);
/// Command 40161: the dialog, then the refinement program on its arguments, waited for.
void Run_Sequential_Refinement(Zorvek_Type& z);

}  // namespace zv
