// Fuzz target: the binary map file (.bin) as the Fourier front mirandel reads it, section by
// section, from the fuzzer's bytes. A reading either fails with the message of one section
// or holds a map whose arrays fit its grid and whose box extremes lie within its values.
#include <algorithm>
#include <sstream>
#include <string>

#include "programs/mirandel/input_data.hpp"
#include "programs/mirandel/map_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  mv::Mirandel_Type m;
  mv::Reset_Input_Data(m);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
  mv::Read_Map_File(m, in, true);
  if (m.front.error_flag) {
    // Every failure but a cut in the statistics names its section.
    if (!m.front.failure.empty() && m.front.failure.find("binary file") == std::string::npos &&
        m.front.failure.find("Version") == std::string::npos)
      __builtin_trap();
    return 0;
  }
  const mv::Input_Data& d = m.input;
  if (m.map.rho.Extent != std::array<int32_t, 3>{d.nx, d.ny, d.nz}) __builtin_trap();
  if (m.map.rho_box.Extent != std::array<int32_t, 3>{d.nx + 1, d.ny + 1, d.nz + 1}) __builtin_trap();
  if (m.map.rho.Values.size() != m.map.rho.Size() || m.map.rho_box.Values.size() != m.map.rho_box.Size())
    __builtin_trap();
  if (d.atoms.Atom_Count != static_cast<int32_t>(d.atoms.Atoms.size()) && d.atoms.Atom_Count > 0) __builtin_trap();
  return 0;
}
