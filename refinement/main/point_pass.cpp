// point_pass.cpp
// The per-point pass of a cycle.
#include "refinement/main/point_pass.hpp"

#include <string>

#include "refinement/control_file/read_state.hpp"

namespace ks {
namespace {

void Refuse(const char* feature) { Set_PCR_Error(" => " + std::string(feature) + " is not available in this build"); }

}  // namespace

void CALC_POINTS_CW(std::int32_t, bool& g, bool& l) {
  g = l = false;
  Refuse("The per-point pass");
}

void CALC_POINTS_TOF(std::int32_t, bool& g, bool& l) {
  g = l = false;
  Refuse("The per-point pass");
}

void CALC_POINTS_ENERGY(std::int32_t, bool& g, bool& l) {
  g = l = false;
  Refuse("The per-point pass");
}

void Calc_Pattern_Points(std::int32_t, bool& negative_width) {
  negative_width = false;
  Refuse("The per-point pass");
}

}  // namespace ks
