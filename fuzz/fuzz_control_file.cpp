// Fuzz target: the refinement program's control-file reader on any bytes, and the
// numbering of the parameters of every model it reads. The input is written to a control
// file in a scratch folder and read through unit 1, as the run driver does; the store is
// sized by a small dimension file there, and the messages go to a discarded unit.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/text/file_units.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/main/messages.hpp"

namespace {

void Prepare_Folder() {
  static bool done = false;
  if (done) return;
  done = true;
  const auto dir = std::filesystem::temp_directory_path() / ("ks_fuzz_pcr_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::ofstream("kestrane.dim") << "MaxPOINT  = 100\nMaxREFLX  = 100\nMaxPARAM  = 800\nMaxOVERL  = 100\n";
  for (const char* f : {"xray.dat", "neut.int", "pbso4.dat", "instrument.irf"}) std::ofstream(f) << "1\n";
  orvl::Open_Unit(34, "/dev/null", orvl::Unit_Status::Unknown, orvl::Unit_Action::Write);
  ks::MESSAGE_UNIT = 34;
  ks::CONSOLE_PROMPT = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Prepare_Folder();
  {
    std::ofstream out("fuzz.pcr", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ks::JOB_CODE = "fuzz";
  ks::Pattern_Data_Set(1).Data_File = "pbso4";
  ks::Pattern_Data_Set(1).Data_File_Ext = ".dat";
  if (orvl::Open_Unit(1, "fuzz.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read) != orvl::Iostat_OK) return 0;
  ks::READ_CONTROL_FILE();
  orvl::Close_Unit(1);
  // A model that was read goes on to the numbering of its parameters, as in a run.
  if (ks::LINE_READ_STATUS == 0) {
    ks::ASSIGN_PARAMETER_NUMBERS();
    ks::RESTORE_CODES();
    ks::CHECK_FIXED_PHASES();
  }
  return 0;
}
