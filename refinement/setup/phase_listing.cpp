// phase_listing.cpp
// The listing of a phase in the run set-up.
#include "refinement/setup/phase_listing.hpp"

#include <string>

#include "refinement/control_file/read_state.hpp"

namespace ks {

namespace {
void Refuse(const char* feature) { Set_PCR_Error(std::string(" => ") + feature + " is not available in this build"); }
}  // namespace

void LIST_PHASE_BANNER(std::int32_t) { Refuse("The phase listing"); }
void LIST_PHASE_PATTERN_HEADER(std::int32_t, std::int32_t) { Refuse("The phase listing"); }
void LIST_PHASE_PROFILE_CHOICE(std::int32_t, std::int32_t) { Refuse("The phase listing"); }
void LIST_PHASE_DATA(std::int32_t) { Refuse("The atom table"); }
void LIST_PHASE_SYMMETRY(std::int32_t, std::int32_t) { Refuse("The symmetry listing"); }
void LIST_SITE_SYMMETRY(std::int32_t, std::int32_t, std::int32_t, bool) { Refuse("The site-symmetry listing"); }
void LIST_CELL_CONTENT(std::int32_t) { Refuse("The cell-content listing"); }

}  // namespace ks
