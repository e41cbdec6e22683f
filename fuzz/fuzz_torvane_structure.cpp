// Fuzz target of the formal-charges program torvane: the bytes are a QKD structure, treated
// as the program treats one (the reading and its limits, the distances to 4 angstrom, the
// charges, the .fch and _fch.qkd files in the target's scratch folder). The program refuses
// cells beyond its limit of atoms; the harness skips cells of more than 400 atoms, whose
// search is valid but takes seconds.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_input.hpp"
#include "fuzz/fuzz_scratch.hpp"
#include "programs/torvane/torvane.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  constexpr int64_t Harness_Cell_Atoms = 400;
  orvl_fuzz::Structure_Read s;
  if (!orvl_fuzz::Read_Structure(data, size, "QKD", std::nullopt, s) || orvl::Formats_Error()) return 0;
  int64_t in_cell = 0;
  for (const auto& a : s.atoms.Atoms) in_cell += std::max(a.Mult, 1);
  if (in_cell > Harness_Cell_Atoms) return 0;
  static const std::string code = orvl_fuzz::Scratch_File("torvane_structure");
  std::ofstream(code + ".qkd", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  torvane::Torvane_Run_Type run;
  run.Code = run.Output_Name = code;
  run.File_Given = true;
  std::ostringstream screen;
  try {
    torvane::Treat_Structure(run, screen);
  } catch (const orvl::Program_Stop&) {
  }
  return 0;
}
