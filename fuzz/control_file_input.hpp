// One input of the control-file fuzz target, shared with its benchmark
// (bench/bench_control_file_input.cpp): the files of the scratch folder that inputs name, and
// the reading of fuzz.pcr there into a record, as the run driver reads a control file.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "fuzz/fuzz_scratch.hpp"
#include "library/text/file_units.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"

namespace fuzz_input {

/// Writes a small dimension file and the data files that inputs name into the working folder,
/// and sends the messages of `run` to a discarded unit.
inline void Prepare_Control_File_Folder(ks::Messages_Type& messages, ks::Read_State_Type& read_state) {
  // Each line of the dimension file ends in a comment ("!"): a line without one is not read.
  std::ofstream("kestrane.dim") << "MaxPOINT  = 100 !\nMaxREFLX  = 100 !\nMaxPARAM  = 800 !\nMaxOVERL  = 100 !\n";
  for (const char* f : {"xray.dat", "neut.int", "pbso4.dat", "instrument.irf"}) std::ofstream(f) << "1\n";
  orvl::Open_Unit(34, "/dev/null", orvl::Unit_Status::Unknown, orvl::Unit_Action::Write);
  messages.MESSAGE_UNIT = 34;
  read_state.CONSOLE_PROMPT = false;
}

/// Reads fuzz.pcr of the working folder through unit 1 into `run`; a model that was read goes
/// on to the numbering of its parameters, as in a run.
inline void Read_Control_File_Input(ks::Run_Type& run) {
  run.Model.JOB_CODE = "fuzz";
  run.Model.Pattern_Data_Set(1).Data_File = "pbso4";
  run.Model.Pattern_Data_Set(1).Data_File_Ext = ".dat";
  if (orvl::Open_Unit(1, "fuzz.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read) != orvl::Iostat_OK) return;
  ks::READ_CONTROL_FILE(run);
  orvl::Close_Unit(1);
  if (run.Read.LINE_READ_STATUS == 0) {
    ks::ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
    ks::RESTORE_CODES(run.Model);
    ks::CHECK_FIXED_PHASES(run.Model);
  }
}

}  // namespace fuzz_input
