// final_output.cpp
// The steps of the final output. Until they are built each entry refuses the run.
#include "refinement/main/final_output.hpp"

#include <string>

#include "refinement/control_file/read_state.hpp"
#include "refinement/main/job_stages.hpp"

namespace ks {
namespace {

void Refuse(std::string_view feature) {
  Set_PCR_Error(" => " + std::string(feature) + " is not available in this build");
}

}  // namespace

void Clear_Final_Tables() {
  FINAL_RBRAGG.Elements.fill(0.0f);
  FINAL_RF.Elements.fill(0.0f);
  FINAL_SUM_IOBS.Elements.fill(0.0f);
  FINAL_CHI2_INTENS.Elements.fill(0.0f);
}

Weight_Fractions_Type WEIGHT_FRACTIONS(std::int32_t) {
  Refuse("The weight fractions");
  return {};
}

Reflection_Sums_Type REFLECTION_PASS(std::int32_t, std::int32_t, float) {
  Refuse("The reflection pass of the final output");
  return {};
}

void FINAL_PHASE_RFACTORS(std::int32_t, std::int32_t, Reflection_Sums_Type) { Refuse("The final R-factors"); }

void LIST_CORRELATIONS() { Refuse("The correlation listing"); }

void LIST_BRAGG_BLOCK(std::int32_t, const Weight_Fractions_Type&) { Refuse("The Bragg R-factor block"); }

void LIST_FINAL_PARAMETERS() { Refuse("The final parameter list"); }

void WRITE_BACKGROUND_FILE(std::int32_t) { Refuse("The background file"); }

void WRITE_SIMULATED_PATTERN(std::int32_t) { Refuse("The simulated pattern"); }

void EXPUT(std::int32_t) { Refuse("The final output"); }

}  // namespace ks
