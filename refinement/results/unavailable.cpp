// unavailable.cpp
// Entries of the cycle listing and of the pattern files whose parameter families or
// layouts are not built yet: each refuses with a message naming what is missing.
#include <string>
#include <string_view>

#include "refinement/main/messages.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/agreement_factors.hpp"
#include "refinement/results/profile_file.hpp"

namespace ks {

namespace {
void Refuse(std::string_view feature) {
  Results_Error = true;
  Results_Error_Text = " " + std::string(feature) + " is not available in this build";
  if (Results_Error_Text.size() > 150) Results_Error_Text.resize(150);
  WRITE_MESSAGE(Results_Error_Text);
}
}  // namespace

void Clear_Results_Error() {
  Results_Error = false;
  Results_Error_Text.clear();
}

void MAG_WRITE(std::int32_t, std::int32_t&, bool, bool, Recorded_Flags&) {
  Refuse("The magnetic moment update");
}
void RIGID_BODY_RESULTS(std::int32_t, std::int32_t&, bool, bool, Recorded_Flags&) {
  Refuse("The rigid-body parameter update");
}
void SUPERSPACE_MOMENT_RESULTS(std::int32_t, std::int32_t&, bool, bool, Recorded_Flags&) {
  Refuse("The moment update of superspace phases");
}
void FORM_FACTOR_RESULTS(std::int32_t, std::int32_t&, bool, bool, Recorded_Flags&) {
  Refuse("The form-factor coefficient update");
}
void RESTRAINT_RESULTS(std::int32_t, bool, bool) { Refuse("The restraints listing"); }
void GLOBAL_RESULTS(std::int32_t, std::int32_t&, bool, bool, Recorded_Flags&) {
  Refuse("The global-parameter update");
}
void LINEAR_RESTRAINT_RESULTS(bool, bool) { Refuse("The linear restraints listing"); }
void GLOBAL_CHI2_RESULTS(std::int32_t, bool, bool) { Refuse("The global Chi2 listing"); }
void FURTHER_PARAMETER_RESULTS(std::int32_t, std::int32_t, std::int32_t&, bool, bool, Recorded_Flags&) {
  Refuse("The update of TLS parameters and symmetry-mode amplitudes");
}
void PROFILE_LISTINGS(std::int32_t, std::int32_t, std::int32_t&, bool, bool, Recorded_Flags&) {
  Refuse("The cell update and the profile-parameter listing");
}


void Refuse_Superspace_Reflections() { Refuse("The profile-file rows of superspace reflections"); }
void WRITE_PRF_BASIC(std::int32_t, std::int32_t, std::int32_t, float, float) { Refuse("The short profile file"); }
void WRITE_IGOR(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { Refuse("The IGOR text-wave file"); }
void WRITE_PL_FORMAT4(std::int32_t, std::int32_t, float, float) { Refuse("The .pl1 and .pl2 plot files"); }
void WRITE_PL_FORMAT5(std::int32_t, std::int32_t, float, float) { Refuse("The .pl1 and .pl2 plot files"); }
void WRITE_PL_FORMAT6(std::int32_t, std::int32_t, float, float) { Refuse("The .pl1 and .pl2 plot files"); }
void WRITE_AGR(std::int32_t, std::int32_t, float, std::int32_t) { Refuse("The Grace project file"); }
void WRITE_CALC_XY(std::int32_t, float) { Refuse("The calculated-pattern file"); }
void WRITE_PATTERN_BLOCKS(std::int32_t) { Refuse("The pattern listing in blocks"); }

}  // namespace ks
