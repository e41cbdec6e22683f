// Fuzz target of the plotting program's reader of the second laboratory's raw data files
// (20 detectors, as a ".ombrelo" file): the bytes are the file. A file read without an
// error gives every detector a profile of the same number of points, titled by its
// number; a refused file writes no slot.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_scratch.hpp"
#include "programs/zorvek/files/raw_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = orvl_fuzz::Scratch_File("fuzz_raw.ombrelo");
  if (!orvl_fuzz::Write_Input(path, data, size)) return 0;
  zv::Profile_Store_Type store;
  int32_t count = 2;
  bool failed = false;
  std::string message;
  zv::Slot_Pattern(store, 3).title = "untouched";
  zv::Read_Raw_Data_File(store, size % 2 == 0, path, 20, count, failed, message);
  std::remove(path.c_str());
  if (failed) {
    if (message.empty() || count != 2 || zv::Slot_Pattern(store, 3).title != "untouched") __builtin_trap();
    return 0;
  }
  if (count != 22) __builtin_trap();
  const std::size_t m = zv::Slot_Pattern(store, 3).x.size();
  for (int32_t k = 3; k <= 22; ++k) {
    const orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(store, k);
    if (p.x.size() != m || p.y.size() != m || p.npts != static_cast<int32_t>(m)) __builtin_trap();
    if (p.title.compare(0, 13, "Detector No. ") != 0) __builtin_trap();
  }
  return 0;
}
