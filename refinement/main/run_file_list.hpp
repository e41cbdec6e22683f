// run_file_list.hpp
// The files of a run as its control file asks for them: every file the run reads besides
// the control file, and every file it writes once the control file is read. The run driver
// compares the two, by device and inode, before the run writes anything, so that no input
// is ever replaced by an output under any name, a symbolic or a hard link.
#pragma once
#include <string>
#include <vector>

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// A file the run writes. `Rewritten_Input` names the input that the run rewrites by design
/// in this file: the control file that takes the refined model, the background that Fourier
/// filtering adjusts in the .bac file it read, and the intensities of a profile-matching phase
/// written back to the .hkl file they came from; "" for every other file.
struct Run_Output_Type {
  std::string Name;
  std::string Rewritten_Input;
};

/// The files the run reads besides its control file, each under the name its reader opens
/// (of names tried in turn, the first that is there): the data, resolution, background,
/// correction, weighting, temperature and profile-intensity files of each pattern, the
/// numerical profile, the reflection and intensity files of each phase, the Laue files and
/// the dimension file. Names of files that are not there are left out.
std::vector<std::string> Run_Input_Files(const Model_Type& model, const Main_State_Type& main_state);

/// The CIFs of the final output, when the run writes structure files: the structure CIF of
/// each pattern (of the one phase file when there is no pattern) and the profile CIF of each
/// measured pattern of a profile refinement, named after its data file.
std::vector<std::string> Final_Cif_Names(const Model_Type& model, const Main_State_Type& main_state);

/// The files the run writes once its control file is read, as the control file asks for
/// them, from the table of the run's outputs (a row per file: its names, the condition its
/// writer asks too, and the writer): the listings and the log, the control file or the .new file that takes the model,
/// and the files of the set-up, the cycles, the searches and the final output, of every
/// pattern and phase; for a run of a sequential series, the copies the series keeps of
/// them. A file that the run writes only when it comes to it (a reflection far from its
/// calculation, a configuration kept) is among them whenever the control file asks for it.
std::vector<Run_Output_Type> Run_Output_Files(const Model_Type& model, const Main_State_Type& main_state,
                                              const Messages_Type& messages);

/// The refusal of a run that would write one of the files it reads: "" when no output of
/// Run_Output_Files is the file (device and inode) of the control file or of an input of
/// Run_Input_Files, except the input that it rewrites by design; else the refusal of
/// Input_Output_Refusal, naming both.
std::string Run_Files_Refusal(const Model_Type& model, const Main_State_Type& main_state, const Messages_Type& messages);

/// Whether the log of the run (the file its messages go to: a sequential series', or the one
/// the command line asks for) is the control file or one of the files of Run_Input_Files: a
/// refused run drops it then, rather than put it in place over the input.
bool Log_Is_Input(const Model_Type& model, const Main_State_Type& main_state, const Messages_Type& messages);

}  // namespace ks
