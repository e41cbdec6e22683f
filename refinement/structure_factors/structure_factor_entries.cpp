// structure_factor_entries.cpp
// Entries of the structure factors whose subsystems are not built yet: each refuses. (The
// magnetic entries are in magnetic_structure_factors_store.cpp.)
#include "refinement/structure_factors/structure_factor_entries.hpp"

#include <string_view>

namespace ks {
namespace {

void Refuse(Run_Type& run, std::string_view feature, float& result) {
  Structure_Factors_State_Type& sf = run.Structure_Factors;
  result = 0.0f;
  sf.Structure_Factor_Error = true;
  sf.Structure_Factor_Error_Text = " " + std::string(feature) + " are not available in this build";
  if (sf.Structure_Factor_Error_Text.size() > 150) sf.Structure_Factor_Error_Text.resize(150);
}

void Refuse(Run_Type& run, std::string_view feature, float& a, float& b) {
  b = 0.0f;
  Refuse(run, feature, a);
}

}  // namespace

void Clear_Structure_Factor_Error(Run_Type& run) {
  run.Structure_Factors.Structure_Factor_Error = false;
  run.Structure_Factors.Structure_Factor_Error_Text.clear();
}

void STFAC_MAG_MODES(Run_Type& run, const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type&, float& n,
                     float& m) {
  Refuse(run, "Magnetic symmetry-mode structure factors", n, m);
}

}  // namespace ks
