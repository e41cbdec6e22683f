// Fuzz target: the refinement program's reader of resolution files (.irf), then the
// instrumental widths and look-up values it gives a few reflections. The first byte chooses
// the resolution kind (-1 to 8) and whether the pattern is in time of flight; the other
// bytes are the file. A file refused sets the reader's error with a text naming the file.
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "fuzz/fuzz_scratch.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/profile/resolution_file.hpp"

namespace {

std::unique_ptr<ks::Run_Type> Run;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0 || size > 100000) return 0;
  static const std::string path = (orvl_fuzz::Scratch_Folder() / "fuzz.irf").string();
  if (!orvl_fuzz::Write_Input(path, data + 1, size - 1)) return 0;
  if (!Run) {
    Run = ks::New_Run();
    orvl::Open_Unit(34, "/dev/null", orvl::Unit_Status::Unknown, orvl::Unit_Action::Write);
    Run->Messages.MESSAGE_UNIT = 34;
    Run->Read.CONSOLE_PROMPT = false;
  }
  ks::Run_Type& run = *Run;
  static constexpr std::array<std::int32_t, 10> kinds = {-1, 1, 2, 3, 4, 5, 6, 7, 8, 0};
  ks::Clear_Read_State(run.Read);
  run.Model.NPATTERNS = 1;
  run.Model.NPHASE = 1;
  auto& set = run.Model.Pattern_Data_Set(1);
  set.Items = {};
  set.Items.Res = static_cast<ks::Resolution_Kind>(kinds[(data[0] & 0x0f) % kinds.size()]);
  set.Items.Uni = (data[0] & 0x10) != 0 ? ks::X_Unit::Time_Of_Flight : ks::X_Unit::Two_Theta;
  set.Resolution_File = path;
  run.Profile_Work.RESOLUTION_DATA(1) = {};
  ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
  if (orvl::Unit_Is_Connected(ks::IRF_UNIT)) __builtin_trap();  // one pattern: the file is closed
  if (run.Read.PCR_Error) {
    if (run.Read.PCR_Error_Text.find(path) == std::string::npos) __builtin_trap();
    return 0;
  }
  const ks::Resolution_Data_Type& r = run.Profile_Work.RESOLUTION_DATA(1);
  if (r.N < 0 || r.N > ks::IRF_MAX_POINTS) __builtin_trap();
  for (const float x : {-1.0f, 0.0f, 0.5f, 10.0f, 45.0f, 1.0e4f, std::numeric_limits<float>::quiet_NaN()}) {
    for (std::int32_t k = 1; k <= 2; ++k) ks::Instr_Resolution(r, set.Items.Res, k, x, x * x, x, 1.0f);
    for (std::int32_t col = 1; col <= 5; ++col) ks::IRF_Interpolate(r, col, x);
  }
  return 0;
}
