// Fuzz target: the job file of the PDF program sorbanel, read whole (pattern and phase
// blocks, structures, super-cells) and, when it reads, its pair tables built. The bytes are
// the file, written to a temporary file because the reader opens its job by name.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "library/text/file_units.hpp"
#include "programs/sorbanel/sorbanel.hpp"
#include "fuzz/fuzz_scratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string code = orvl_fuzz::Scratch_File("fuzz_sorbanel_job");
  {
    std::ofstream out(code + ".qkd", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  sorbanel::Sorbanel_Model_Type model;
  model.Listing = orvl::Find_Free_Unit_Number();
  orvl::Open_Unit(model.Listing, "/dev/null", orvl::Unit_Status::Unknown, orvl::Unit_Action::Write);
  try {
    if (sorbanel::Read_PDF_Input(model, code)) sorbanel::Set_Pair_Tables(model);
  } catch (const sorbanel::Sorbanel_Stop&) {
    // A stop of the run (a bad number, a missing restraint file) is a fine answer.
  }
  orvl::Close_Unit(model.Listing);
  std::remove((code + ".qkd").c_str());
  return 0;
}
