// unavailable.cpp
// Entries of the cycle listing and of the pattern files whose parameter families or
// layouts are not built yet. An entry whose family holds refined quantities refuses: it
// sets Results_Error with a message naming what is missing, since those quantities would
// otherwise not move.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "refinement/main/messages.hpp"
#include "refinement/results/agreement_factors.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/profile_file.hpp"

namespace ks {

namespace {

std::string Unavailable(std::string_view feature) {
  std::string t = " " + std::string(feature) + " is not available in this build";
  if (t.size() > 150) t.resize(150);
  return t;
}

void Refuse(Run_Type& run, std::string_view feature) {
  run.Results.Results_Error = true;
  run.Results.Results_Error_Text = Unavailable(feature);
  WRITE_MESSAGE(run.Messages, run.Results.Results_Error_Text);
}

}  // namespace

void Clear_Results_Error(Run_Type& run) {
  run.Results.Results_Error = false;
  run.Results.Results_Error_Text.clear();
}

void SUPERSPACE_MOMENT_RESULTS(Run_Type& run, std::int32_t, std::int32_t&, bool, bool, Recorded_Flags&) {
  Refuse(run, "The moment update of superspace phases");
}
void Refuse_Superspace_Reflections(Run_Type& run) { Refuse(run, "The profile-file rows of superspace reflections"); }

}  // namespace ks
