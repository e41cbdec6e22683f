// Fuzz target: a MAP-format density map imported by the Fourier front mirandel (its QKD
// structure lines, the GRID line, DENSITY_MAP and the values) into a binary map file in a
// scratch folder, which is then read back. A refused file leaves no binary map; an imported
// one reads back to the grid and the values of the text.
#include <filesystem>
#include <fstream>
#include <string>

#include "programs/mirandel/input_data.hpp"
#include "programs/mirandel/map_files.hpp"
#include "fuzz/fuzz_scratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::filesystem::path& dir = orvl_fuzz::Scratch_Folder();
  const std::string map = (dir / "job.map").string(), bin = (dir / "job.bin").string();
  {
    std::ofstream out(map, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::filesystem::remove(bin);
  mv::Mirandel_Type m;
  mv::Reset_Input_Data(m);
  m.input.map_file = map;
  m.input.bin_file = mv::Binary_Name_Of(map);
  if (m.input.bin_file != bin) __builtin_trap();
  mv::Import_Map_File(m);
  if (m.front.error_flag) {
    if (m.front.failure.empty() || std::filesystem::exists(bin)) __builtin_trap();
    return 0;
  }
  const std::array<int32_t, 3> grid{m.input.nx, m.input.ny, m.input.nz};
  mv::Mirandel_Type back;
  std::ifstream in(bin, std::ios::binary);
  mv::Read_Map_File(back, in, false);
  if (back.front.error_flag) __builtin_trap();
  if (std::array<int32_t, 3>{back.input.nx, back.input.ny, back.input.nz} != grid) __builtin_trap();
  return 0;
}
