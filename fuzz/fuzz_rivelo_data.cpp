// Fuzz target: the data files that the input of the viewer rivelo names. The first byte
// chooses the file (reflections, reciprocal points, angles of a geometry, or
// electron-diffraction planes); the rest is the file, read through a fixed input.
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_scratch.hpp"
#include "programs/rivelo/viewer_model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::string folder = orvl_fuzz::Scratch_Folder().string();
  const int kind = data[0] % 4;
  const int geometry = (data[0] / 4) % 7 - 1;
  {
    std::ofstream out(folder + "/data.txt", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  static const char* keywords[] = {"HKLFIL", "REFFIL", "ANGFIL", "ELDFIL"};
  {
    std::ofstream in(folder + "/in.qkd");
    in << "Cell 5.2 6.1 7.3 90 101 90\nSpgr P 1 21/c 1\nAtom Fe1 Fe 0.1 0.2 0.3 0.5 1.0\nD_MIN 2.5\n";
    if (kind == 2 && geometry >= 0) in << "DIFGEOM " << geometry << "\nDETSAMP 100\n";
    in << keywords[kind] << " data.txt\n";
  }
  std::ostringstream console;
  rivelo::Viewer_Model_Type model;
  model.Console = &console;
  model.Input_File = folder + "/in.qkd";
  rivelo::Read_Viewer_File(model);
  if (model.Read_Status != 0) return 0;
  if (model.Have_ED_Planes)
    rivelo::Make_ED_Spots(model, model.ED_Planes, model.N_ED_Planes, model.D_Min);
  else if (model.Dif_Geom >= 0)
    rivelo::Make_Angle_Spots(model);
  else
    rivelo::Build_Lattice_Spots(model);
  rivelo::Set_Index_Ranges(model);
  if (model.N_Spots <= 40) {
    bool ok = false;
    rivelo::Determine_Unit_Cell(model, ok);
    rivelo::Index_ED_Planes(model);
  }
  return 0;
}
