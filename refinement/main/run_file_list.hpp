// run_file_list.hpp
// The files of a run as its control file asks for them: every file the run reads besides
// the control file, and every file it writes once the control file is read (the rows of
// run_files/run_outputs.hpp). The run driver compares the two, by device and inode, before the run writes anything, so that no input
// is ever replaced by an output under any name, a symbolic or a hard link.
#pragma once
#include <string>
#include <vector>

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {

/// The files the run reads besides its control file, each under the name its reader opens
/// (of names tried in turn, the first that is there): the data, resolution, background,
/// correction, weighting, temperature and profile-intensity files of each pattern, the
/// numerical profile, the reflection and intensity files of each phase, the Laue files and
/// the dimension file. Names of files that are not there are left out.
std::vector<std::string> Run_Input_Files(const Model_Type& model, const Main_State_Type& main_state);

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
