// pcr_rewrite_driver.cpp
// The control-file reader and writer as a command, for the format checks of
// gfortran_formats.py:
//   pcr_rewrite_driver DIR      reads DIR/job.pcr and writes the model back over it
// The pattern's data file is taken as DIR/pbso4.dat (any content). The exit status is 0
// when the file was read and written, 1 otherwise, with the messages of the reader.
#include <cstdio>
#include <filesystem>
#include <string>

#include "library/text/file_units.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/writer/control_file_writer.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pcr_rewrite_driver DIR\n");
    return 2;
  }
  std::filesystem::current_path(argv[1]);
  auto run = ks::New_Run();
  run->Messages.SEQ_MODE = 0;
  run->Store.SEQ_MULTI_PATTERN = false;
  run->Store.JOB_CODE = "job";
  run->Read.CONSOLE_PROMPT = false;
  run->Store.Pattern_Data_Set(1).Data_File = "pbso4";
  run->Store.Pattern_Data_Set(1).Data_File_Ext = ".dat";
  if (orvl::Open_Unit(1, "job.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read) != orvl::Iostat_OK) return 1;
  ks::READ_CONTROL_FILE(*run);
  orvl::Close_Unit(1);
  if (run->Read.LINE_READ_STATUS != 0) {
    for (const auto& l : run->Read.LINE_READ_MESSAGES.Line) std::fprintf(stderr, "%s\n", l.c_str());
    return 1;
  }
  const float chi2 = run->Store.RUN_ITEMS.PREVIOUS_CHI2;
  run->Cycle.GLOBAL_CHI2 = chi2 < 1.0e8f ? chi2 : 0.0f;
  ks::Clear_Read_State(run->Read);
  ks::WRITE_PCR(*run);
  if (run->Read.PCR_Error) {
    std::fprintf(stderr, "%s\n", run->Read.PCR_Error_Text.c_str());
    return 1;
  }
  orvl::Close_All_Units();
  return 0;
}
