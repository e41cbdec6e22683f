// structure_factor_entries.cpp
// Entries of the structure factors whose subsystems are not built yet: each refuses.
#include "refinement/structure_factors/structure_factor_entries.hpp"

#include <string_view>

namespace ks {
namespace {

void Refuse(std::string_view feature, float& result) {
  result = 0.0f;
  Structure_Factor_Error = true;
  Structure_Factor_Error_Text = " " + std::string(feature) + " are not available in this build";
  if (Structure_Factor_Error_Text.size() > 150) Structure_Factor_Error_Text.resize(150);
}

void Refuse(std::string_view feature, float& a, float& b) {
  b = 0.0f;
  Refuse(feature, a);
}

constexpr std::string_view Magnetic = "Magnetic structure factors";

}  // namespace

void Clear_Structure_Factor_Error() {
  Structure_Factor_Error = false;
  Structure_Factor_Error_Text.clear();
}

void STFAC_MAG(const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type&, float& r, std::int32_t) {
  Refuse(Magnetic, r);
}
void STFAC_MAG_BASIS(const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type&, float& r, std::int32_t) {
  Refuse(Magnetic, r);
}
void STFAC_MAG_HELICAL(const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type&, float& r) {
  Refuse(Magnetic, r);
}
void STFAC_MAG_CONICAL(const Sf_Reflection_Call_Type&, float& r) { Refuse(Magnetic, r); }
void STFAC_MAG_ND(const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type&, float& r) { Refuse(Magnetic, r); }
void STFAC_MAG_BASIS_ND(const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type&, float& r) {
  Refuse(Magnetic, r);
}
void STFAC_MAG_MODES(const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type&, float& n, float& m) {
  Refuse("Magnetic symmetry-mode structure factors", n, m);
}
void STFAC_CRYST_MAG(const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type&, float& n, float& m) {
  Refuse(Magnetic, n, m);
}
void STFAC_SUPERSPACE(const Sf_Reflection_Call_Type&, float& n, float& m) {
  Refuse("Superspace structure factors", n, m);
}
void STFAC_MODES(const Sf_Reflection_Call_Type&, float& r) { Refuse("Symmetry-mode structure factors", r); }
void STFAC_MODES_ND(const Sf_Reflection_Call_Type&, float& r) { Refuse("Symmetry-mode structure factors", r); }
void STFAC_RBG(const Sf_Reflection_Call_Type&, float& r) { Refuse("Rigid-body structure factors", r); }
void UPDATE_RBG_ATOMS(const Sf_Reflection_Call_Type&, float& r) { Refuse("Rigid-body structure factors", r); }
void FLIPR(const Sf_Reflection_Call_Type&, float& r) { Refuse("Flipping ratios", r); }

}  // namespace ks
