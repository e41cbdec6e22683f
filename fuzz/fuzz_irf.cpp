// Fuzz target of the fit dialogs' reader of resolution files (.irf): the bytes are the
// file. A file read holds at most 60 table rows and two six-number lines, each mark 0 or
// 1; a refused one says why and leaves the record reset.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_scratch.hpp"
#include "programs/zorvek/profiles/irf_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = orvl_fuzz::Scratch_File("fuzz.irf");
  if (!orvl_fuzz::Write_Input(path, data, size)) return 0;
  zv::IRF_Data_Type irf;
  int32_t status = -1;
  std::string message;
  zv::Read_IRF_File(irf, path, status, message);
  std::remove(path.c_str());
  if (status == 1) {
    if (message.empty() || irf.n_rows != 0 || irf.n_six != 0 || irf.has_six != 0) __builtin_trap();
    return 0;
  }
  if (status != 0) __builtin_trap();
  if (irf.n_rows < 0 || irf.n_rows > zv::Max_IRF_Rows || irf.n_six < 0 || irf.n_six > zv::Max_IRF_Six) __builtin_trap();
  if (irf.has_six != (irf.n_six > 0 ? 1 : 0)) __builtin_trap();
  for (int32_t m : {irf.has_jobt, irf.has_prof, irf.has_geom, irf.has_thrg, irf.has_wave, irf.has_cthm, irf.has_rkk,
                    irf.has_asym, irf.has_tofrg, irf.has_sigma, irf.has_d2tot, irf.has_alfbe, irf.has_alfbt,
                    irf.has_twoth, irf.has_d2tof, irf.has_gamma})
    if (m != 0 && m != 1) __builtin_trap();
  if (irf.title.size() > 150) __builtin_trap();
  return 0;
}
