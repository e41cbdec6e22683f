// Fuzz target: the input file of the reciprocal-space viewer rivelo (a QKD structure with
// the viewer's keywords), then what the viewer computes after opening it: the net or the
// spots, the cell axes and, for a few spots, the cell search.
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_scratch.hpp"
#include "programs/rivelo/viewer_model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = orvl_fuzz::Scratch_File("rivelo_fuzz_input.qkd");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::ostringstream console;
  rivelo::Viewer_Model_Type model;
  model.Console = &console;
  model.Input_File = path;
  rivelo::Read_Viewer_File(model);
  if (model.Read_Status != 0) return 0;
  if (model.Dif_Geom == rivelo::Geom_None) {
    rivelo::Build_Net(model, {1, 0, 0}, {0, 1, 0}, model.D_Min);
    rivelo::Set_Index_Ranges(model);
    return 0;
  }
  if (model.Have_ED_Planes)
    rivelo::Make_ED_Spots(model, model.ED_Planes, model.N_ED_Planes, model.D_Min);
  else
    rivelo::Make_Angle_Spots(model);
  rivelo::Build_Cell_Axes(model);
  if (model.N_Spots <= 40) {
    bool ok = false;
    rivelo::Determine_Unit_Cell(model, ok);
  }
  return 0;
}
