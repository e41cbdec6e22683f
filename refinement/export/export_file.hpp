// export_file.hpp
// The last step of the export writers that build their file in memory: the lines written
// on the unit that the run-file opener connected, and the unit closed.
#pragma once
#include <string>
#include <vector>

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {

/// The run title as the structure files give it: without a leading "COMM", trailing blanks
/// removed.
std::string Structure_File_Title(Model_Type& model);

/// Opens the file of the run's output `code` at `at` through its row (Open_Output), writes
/// `lines` and closes it. False when the row does not ask for the file there, or when the
/// open or a write fails: the opener's error state (PCR_Error) is then set with the message
/// naming the file.
bool Write_Export_File(const Output_Place_Type& at, Read_State_Type& read_state, Main_State_Type& main_state,
                       Run_File_Code code, const std::vector<std::string>& lines);

}  // namespace ks
