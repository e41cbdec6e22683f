// Fuzz target: one obtaris command line parsed into the run settings. An accepted line must
// leave settings the numor walk can use: one to five blocks of positive six-digit numors, a
// positive step, and an instrument and data folder.
#include <cstdlib>
#include <sstream>
#include <string>

#include "programs/obtaris/obtaris.hpp"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  if (line.find('\n') != std::string::npos) return 0;  // one line of a console or of a file
  obtaris::Obtaris_Run_Type run;
  std::ostringstream screen;
  std::istringstream console;
  run.Screen = &screen;
  run.Console = &console;
  int32_t error = -1;
  obtaris::Process_Command_Line(run, line, error);
  Check(error == 0 || error == 1);
  if (error != 0) return 0;
  const auto& s = run.Run_Settings;
  Check(s.n_blocks >= 1 && s.n_blocks <= obtaris::Max_Numor_Blocks);
  for (int32_t k = 0; k < s.n_blocks; ++k) {
    const auto i = static_cast<std::size_t>(k);
    Check(s.numor_first[i] >= 1 && s.numor_first[i] <= s.numor_last[i] && s.numor_last[i] <= 999999);
  }
  Check(s.numor_step >= 1);
  Check(!s.skip_multiples || s.skip_step >= 1);
  Check(!s.instrm_name.empty() && !s.data_dir.empty() && !s.file_code.empty());
  return 0;
}
