// run_outputs.hpp
// The files a run writes, one row per file, keyed by its Run_File_Code: what it holds, where
// it belongs (the run, each pattern, each phase, ...), the condition that asks for it, the
// names it is written under and its writer. The writer opens its file through its row
// (Open_Output, Output_Name, Output_Asked), and the run driver's check reads the same rows
// (Run_Output_Files) before the run writes anything: the two read one condition and one name.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

/// Where an output file of the run belongs: the run, a pattern (from 1), a phase (from 1),
/// or a phase in a pattern; 0 where the file is not of one.
struct Output_Place_Type {
  const Model_Type& Model;
  const Main_State_Type& Main;
  const Messages_Type& Messages;
  std::int32_t Pattern = 0;
  std::int32_t Phase = 0;
};

/// A file the run writes. `Rewritten_Input` names the input that the run rewrites by design
/// in this file: the control file that takes the refined model, the background that Fourier
/// filtering adjusts in the .bac file it read, and the intensities of a profile-matching phase
/// written back to the .hkl file they came from; "" for every other file.
struct Run_Output_Type {
  std::string Name;
  std::string Rewritten_Input;
};

/// Whether the row of `code` asks for its file at `at`: the one place its condition is
/// decided, for its writer and for the run's list alike.
bool Output_Asked(Run_File_Code code, const Output_Place_Type& at);

/// The names the row of `code` writes at `at` when it asks for its file there, none when it
/// does not; a row of several files gives them in the order its comment in run_outputs.cpp
/// lists them.
std::vector<std::string> Output_Names(Run_File_Code code, const Output_Place_Type& at);

/// The name of the file of the row of `code` at `at` when the row asks for it there (the
/// first of its names), else none.
std::optional<std::string> Output_Name(Run_File_Code code, const Output_Place_Type& at);

/// What Open_Output did: the row does not ask for its file here (nothing is opened and no
/// error set), the file is open, or the open failed (PCR_Error holds the opener's message).
enum class Output_Open { Not_Asked, Opened, Failed };

/// Opens the file of the row of `code` at `at` through the opener (OPEN_FILE_BY_CODE), when
/// the row asks for it there: on Opened, CURRENT_UNIT of `main_state` (the state that `at`
/// reads) is connected to CURRENT_FILE_NAME. A code whose row has no opener's call (its
/// writer opens the file itself), or that has no row, is refused with PCR_Error.
Output_Open Open_Output(Run_File_Code code, const Output_Place_Type& at, Read_State_Type& read_state,
                        Main_State_Type& main_state);

/// The files the run writes once its control file is read, as the control file asks for
/// them, from every row: the listings and the log, the control file or the .new file that
/// takes the model, and the files of the set-up, the cycles, the searches and the final
/// output, of every pattern and phase; for a run of a sequential series, the copies the series
/// keeps of them. A file that the run writes only when it comes to it (a reflection far from
/// its calculation, a configuration kept) is among them whenever the control file asks for it.
std::vector<Run_Output_Type> Run_Output_Files(const Model_Type& model, const Main_State_Type& main_state,
                                              const Messages_Type& messages);

/// The codes of every row, in the order of the table.
std::vector<Run_File_Code> Output_Codes();
/// The codes of the rows that ask for their file at some place of the run.
std::vector<Run_File_Code> Asked_Output_Codes(const Model_Type& model, const Main_State_Type& main_state,
                                              const Messages_Type& messages);
/// What the row of `code` holds, for messages and tests ("symmetry listing (.sym)"); "" for
/// a code without a row.
std::string Output_File_Text(Run_File_Code code);

/// The reflections of phase ph in pattern p come from a file: a list of reflections (|Irf|
/// 1 to 3) or integrated intensities (|Irf| 4).
bool Reads_Reflection_File(const Model_Type& model, std::int32_t ph, std::int32_t p);
/// The file that the reflections of phase ph in pattern p are read from: the one the control
/// file names for a list, else the first of the opener's names that is there.
std::optional<std::string> Reflection_File_Of(const Model_Type& model, const Main_State_Type& main_state, std::int32_t ph,
                                              std::int32_t p);

/// The CIFs of the final output, when the run writes structure files: the structure CIF of
/// each pattern (of the one phase file when there is no pattern) and the profile CIF of each
/// measured pattern of a profile refinement, named after its data file.
std::vector<std::string> Final_Cif_Names(const Model_Type& model, const Main_State_Type& main_state);

/// The reference of the anomalous pairs: the last refined pattern that is one, 0 when none is.
std::int32_t Anomalous_Reference(const Model_Type& model);

/// The pattern that a global search fits, whose switches ask for its files.
inline constexpr std::int32_t Searched_Pattern = 1;

/// The phase is described by a magnetic group: magnetic space group, magnetic modes or
/// superspace.
bool Magnetic_Group_Phase(const Phase_Items_Type& it);
/// The viewer file of single mode i (from 1) of a phase of symmetry modes: not for a mode
/// whose amplitude flag is negative.
bool Writes_Single_Mode_Viewer(const Phase_Data_Type& d, std::int32_t i);
/// The highest rank of a kept configuration that has a file (one digit in the file name).
inline constexpr std::int32_t Most_Configuration_Files = 9;
/// The number of configurations that a global search keeps in files (.so1, .so2, ...),
/// each written when the search found one for its rank.
std::int32_t Kept_Configuration_Files(const Model_Type& model);

}  // namespace ks
