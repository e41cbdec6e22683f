// run_outputs.hpp
// The conditions under which a run writes its output files. Each is asked by the file's
// writer, which writes the file when it holds, and by the run's list of outputs
// (main/run_file_list.cpp, a row per file), which checks every name before the run writes
// anything: the two cannot differ.
#pragma once
#include <cstdint>

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/messages/messages.hpp"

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

/// Whether the file of a row is written at `at`.
using Output_Condition = bool (*)(const Output_Place_Type& at);

/// The pattern that a global search fits, whose switches ask for its files.
inline constexpr std::int32_t Searched_Pattern = 1;

/// The listing (.anl) and the configurations (.cfg) of a simulated annealing.
bool Writes_Annealing_Logs(const Output_Place_Type& at);
/// The frames (.snl) of a simulated annealing of pattern at.Pattern.
bool Writes_Annealing_Frames(const Output_Place_Type& at);
/// The viewer file that a simulated annealing of pattern at.Pattern rewrites as it goes.
bool Writes_Annealing_Viewer(const Output_Place_Type& at);
/// The electron or spin density of flipping ratios (its coefficients, the instructions of
/// the outside Fourier program and the map), written with the first refined pattern.
bool Writes_Density_Files(const Output_Place_Type& at);
/// The calculated pattern that a run of a sequential series saves beside the data of
/// pattern at.Pattern.
bool Writes_Calculated_Pattern(const Output_Place_Type& at);

/// The profile files of pattern at.Pattern in a profile refinement (.prf, .agr or the plot
/// files, by Prf), for a measured pattern.
bool Writes_Profile_Files(const Output_Place_Type& at);
/// The profile decomposition (.spr) of pattern at.Pattern in a profile refinement.
bool Writes_Profile_Decomposition(const Output_Place_Type& at);
/// The look-up table of the resolution that a time-of-flight pattern without a resolution
/// file writes.
bool Writes_Tof_Resolution_Table(const Output_Place_Type& at);

/// The phase is described by a magnetic group: magnetic space group, magnetic modes or
/// superspace.
bool Magnetic_Group_Phase(const Phase_Items_Type& it);
/// The magnetic CIF of phase at.Phase, written with each refined pattern.
bool Writes_Magnetic_Cif(const Output_Place_Type& at);
/// The VESTA file that goes with the magnetic CIF of a phase of a magnetic group.
bool Writes_Phase_Vesta(const Output_Place_Type& at);
/// The listings of the reflections that a profile refinement generated for phase at.Phase
/// in pattern at.Pattern (the magnetic structure factors, the squared structure factors).
bool Writes_Generated_Listings(const Output_Place_Type& at);
/// Of those, the squared structure factors (code 10): not for a phase of a magnetic group.
bool Writes_Generated_Reflections(const Output_Place_Type& at);
/// The viewer file of single mode i (from 1) of a phase of symmetry modes: not for a mode
/// whose amplitude flag is negative.
bool Writes_Single_Mode_Viewer(const Phase_Data_Type& d, std::int32_t i);
/// The highest rank of a kept configuration that has a file (one digit in the file name).
inline constexpr std::int32_t Most_Configuration_Files = 9;
/// The number of configurations that a global search keeps in files (.so1, .so2, ...),
/// each written when the search found one for its rank.
std::int32_t Kept_Configuration_Files(const Model_Type& model);

}  // namespace ks
