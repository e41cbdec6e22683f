// Fuzz target of the plotting program's reader of peak files (.pik): the bytes are the
// file. A file read without an error holds counts within the tables (at most 120
// background points and 400 peaks) that the peak list and the background points take
// over; a refused one says why.
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz/fuzz_scratch.hpp"
#include "programs/zorvek/profiles/pik_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = orvl_fuzz::Scratch_File("fuzz.pik");
  if (!orvl_fuzz::Write_Input(path, data, size)) return 0;
  static auto fit = std::make_unique<zv::Fit_Setup_Type>();
  *fit = zv::Fit_Setup_Type{};
  zv::Peak_Tables_Type tables;
  bool error = false;
  std::string message;
  zv::Read_PIK_File(*fit, tables, path, error, message);
  std::remove(path.c_str());
  if (error) {
    if (message.empty() || fit->Pik_Loaded) __builtin_trap();
    return 0;
  }
  if (!fit->Pik_Loaded) __builtin_trap();
  if (fit->Nbac < 0 || fit->Nbac > zv::Max_Pik_Background || fit->Npeak < 0 || fit->Npeak > zv::Max_Peaks)
    __builtin_trap();
  if (tables.N_Peaks != fit->Npeak || tables.N_Bgr_Points != fit->Nbac) __builtin_trap();
  for (int32_t j = 0; j < fit->Npeak; ++j)
    if (fit->Fit_Peaks[static_cast<std::size_t>(j)].use != 1) __builtin_trap();
  return 0;
}
