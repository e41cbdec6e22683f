// programs/vantorel/unavailable.cpp
// Magnetic atoms and the magnetic symmetry store come with a later
// build. Until then the reader hands their lines here and each entry refuses: the model is
// left as it was and the refusal, with the file and line, joins the reading's messages.
#include "programs/vantorel/vantorel.hpp"

namespace vt {
namespace {

void Refuse(Viewer_Type& v, const std::string& feature, const std::string& where) {
  v.Reader_Messages.push_back(where + ": " + feature + " is not available in this build");
}

}  // namespace

void Add_Magnetic_Atom(Viewer_Type& v, const std::string& where) { Refuse(v, "Magnetic atoms", where); }
void Set_Magnetic_Symmetry(Viewer_Type& v, const std::string& where) { Refuse(v, "Magnetic symmetry", where); }

// Nothing of these kinds can exist yet: removing all of them and drawing them do nothing.
void Delete_All_Magnetic_Atoms(Viewer_Type&) {}
void Clear_Magnetic_Symmetry(Viewer_Type&) {}
void Draw_Moments(Viewer_Type&) {}

}  // namespace vt
