// Fuzz target: the input of the irreps program tessivar (.smb or QKD keywords, the block of
// listed representations, ATOM and SUBL sites), up to the group of k and the atom report.
#include "fuzz/fuzz_input.hpp"
#include "library/text/file_units.hpp"
#include "programs/tessivar/tessivar.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  tessivar::Tessivar_Run_Type run;
  run.Input_File_Name = "fuzz.smb";
  run.Lines = orvl_fuzz::Lines_Of(data, size);
  run.Lun = orvl::Find_Free_Unit_Number();
  if (orvl::Open_Unit(run.Lun, "fuzz_tessivar.qnr", orvl::Unit_Status::Scratch, orvl::Unit_Action::Write) !=
      orvl::Iostat_OK)
    return 0;
  try {
    tessivar::Process_Input(run);
  } catch (const tessivar::Tessivar_Error&) {
  }
  orvl::Close_Unit(run.Lun);
  return 0;
}
