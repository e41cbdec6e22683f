// Fuzz target of the rigid-body converter brimsel: the bytes are its QKD input. The scan reads
// the molecule blocks with their xyz_frame instructions and the cell lines; a scan that finds
// small molecules and a cell goes on to convert them and write their listing and blocks.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "library/text/file_units.hpp"
#include "programs/brimsel/brimsel.hpp"
#include "fuzz/fuzz_scratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string in = orvl_fuzz::Scratch_File("fuzz_brimsel.qkd");
  static const std::string out = orvl_fuzz::Scratch_File("fuzz_brimsel.tpcr");
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  brimsel::Brimsel_Run_Type run;
  std::ostringstream screen;
  run.Input_Name = in;
  run.Output_Name = out;
  try {
    brimsel::Open_Files(run);
    brimsel::Read_Molecules_And_Cell(run, screen);
    const auto n = static_cast<std::size_t>(run.Molecule_Count);
    if (run.Molecules.size() != n || run.Frame_Flag.size() != n || run.Frame_Points.size() != n) __builtin_trap();
    int64_t atoms = 0;
    for (const auto& m : run.Molecules) atoms += m.N_Atoms;
    if (n > 0 && n <= 4 && atoms <= 64) brimsel::Transform_Molecules(run, screen);
    brimsel::Close_Files(run);
  } catch (const brimsel::Brimsel_Error&) {
  }
  brimsel::Close_Files(run);
  std::remove(in.c_str());
  std::remove(out.c_str());
  return 0;
}
