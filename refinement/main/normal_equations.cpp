// normal_equations.cpp
// The least-squares numerics of a cycle.
#include "refinement/main/normal_equations.hpp"

namespace ks {
namespace {

// Records the refusal in LSQ_Error and its text, then returns normally, so a caller learns of it
// only by testing the flag; a later refusal replaces the text.
void Refuse(const char* feature) {
  LSQ_Error = true;
  LSQ_Error_Text = std::string(feature) + " is not available in this build";
}

}  // namespace

// Flag and text are reset together, so no old text outlives its flag.
void Clear_LSQ_Error() {
  LSQ_Error = false;
  LSQ_Error_Text.clear();
}

void Size_Normal_Equations(Normal_Equations_Type&, std::int32_t) { Refuse("The normal equations"); }

void Gather_Nonzero(std::span<const float>, std::int32_t, Point_Derivs_Type&) { Refuse("The normal equations"); }

void Add_Point_Terms(const Point_Derivs_Type&, float, float, float*, float*, std::int64_t) {
  Refuse("The normal equations");
}

void Sum_Normal_Equations(std::span<const Normal_Equations_Type>, std::int32_t, float*, std::int64_t, float*) {
  Refuse("The normal equations");
}

// The matrix, the vector and the last reference argument keep the values they came with.
void SOLVE_NORMAL_EQUATIONS(float*, std::int64_t, float*, std::int32_t, float&) {
  Refuse("The solution of the normal equations");
}

Solution_Status Solve_Cycle_Equations(std::int32_t, float, std::span<float>) {
  Refuse("The solution of the normal equations");
  // The span is not written, so the status must not report a solution.
  return Solution_Status::Singular;
}

}  // namespace ks
