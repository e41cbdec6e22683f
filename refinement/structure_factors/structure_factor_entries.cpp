// structure_factor_entries.cpp
// The error state of the structure-factor entries of the phase kinds beyond the crystal one.
// (The magnetic entries are in magnetic_structure_factors_store.cpp, the symmetry-mode ones
// in mode_structure_factors.cpp and magnetic_mode_structure_factors.cpp.)
#include "refinement/structure_factors/structure_factor_entries.hpp"

namespace ks {

void Clear_Structure_Factor_Error(Structure_Factors_State_Type& sf) {
  sf.Structure_Factor_Error = false;
  sf.Structure_Factor_Error_Text.clear();
}

}  // namespace ks
