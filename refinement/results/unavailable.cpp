// unavailable.cpp
// Entries of the cycle listing and of the pattern files whose parameter families or
// layouts are not built yet. An entry whose family holds refined quantities refuses: it
// sets Results_Error with a message naming what is missing, since those quantities would
// otherwise not move. An entry that would only list quantities that are not refined (or
// only list at all) writes once that its listing is missing and lets the cycle go on.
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

/// A missing listing: said once per run, the cycle goes on.
void Listing_Missing(Run_Type& run, std::string_view feature) {
  if (run.Results.said.count(feature) != 0) return;
  run.Results.said.emplace(feature);
  WRITE_MESSAGE(run.Messages, Unavailable(feature));
}

bool Slots_Refined(Run_Type& run, std::int32_t phase, std::int32_t pattern, std::int32_t first, std::int32_t last) {
  for (std::int32_t s = std::max(first, 1); s <= std::min(last, MPAR); ++s)
    if (run.Store.PHASE_PARAMS(phase, s, pattern).Number != 0) return true;
  return false;
}

}  // namespace

void Clear_Results_Error(Run_Type& run) {
  run.Results.Results_Error = false;
  run.Results.Results_Error_Text.clear();
}

void RIGID_BODY_RESULTS(Run_Type& run, std::int32_t, std::int32_t&, bool, bool, Recorded_Flags&) {
  Refuse(run, "The rigid-body parameter update");
}
void FURTHER_PARAMETER_RESULTS(Run_Type& run, std::int32_t pattern, std::int32_t phase, std::int32_t&, bool, bool,
                               Recorded_Flags&) {
  const std::int32_t furth = run.Store.Phase_Data_Set(phase).Items.Furth;
  if (Slots_Refined(run, phase, pattern, Phase_Slot::Further + 1, Phase_Slot::Further + furth))
    Refuse(run, "The update of TLS parameters and symmetry-mode amplitudes");
  else
    Listing_Missing(run, "The listing of TLS parameters and symmetry-mode amplitudes");
}

}  // namespace ks
