// pattern_preparation.cpp
// Preparation of the points of every pattern in the run set-up.
#include "refinement/setup/pattern_preparation.hpp"

#include "refinement/main/messages.hpp"

namespace ks {

namespace {
[[noreturn]] void Not_Built(const char* what) {
  WRITE_MESSAGE_STOP(std::string(" => ") + what + " is not available in this build", 1);
  std::abort();
}
}  // namespace

void READ_INTENSITY_CORRECTIONS(std::int32_t) { Not_Built("The intensity-corrections file"); }
void CORR_PROF(std::int32_t, bool) { Not_Built("The point correction"); }
void PREPARE_PATTERN_DATA(std::int32_t) { Not_Built("The pattern data preparation"); }
std::int32_t Radiation_Index_Of(float) { Not_Built("The radiation index"); }
void SET_RADIATION_INDICES() { Not_Built("The radiation index"); }

}  // namespace ks
