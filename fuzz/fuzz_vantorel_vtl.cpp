// Fuzz target: a structure-viewer (.vtl) or QKD file read into the viewer's model, without
// an OpenGL view (the display lists wait for one), then the bond rules it made searched again.
#include <string>

#include "programs/vantorel/vantorel.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 200000) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  vt::Viewer_Type v;
  vt::Quaternion view{1, 0, 0, 0};
  vt::Read_Viewer_Text(v, "fuzz.vtl", text, &view);
  // What was read must stand a second reading into the same model.
  vt::Read_Viewer_Text(v, "fuzz.vtl", text);
  for (int32_t n = 1; n <= static_cast<int32_t>(v.Atoms.Objects.size()) && n <= 4; ++n) vt::Get_Atom(v, n);
  vt::Atom_Names(v);
  vt::Bond_Rule_Names(v);
  return 0;
}
