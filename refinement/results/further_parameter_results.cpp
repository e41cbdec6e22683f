// further_parameter_results.cpp
// The further parameters of a phase after a cycle: the TLS parameters of a rigid-body phase
// and the amplitudes of a symmetry-mode phase, which the cycle keeps in the profile slots 98
// on of pattern 1. The mode amplitudes are kept within the phase's limits; both kinds are
// listed in the listing with their shifts and in the summary, with a hint on amplitudes that
// are not significant.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/cycle_results.hpp"

namespace ks {

namespace {


/// The remark of the summary on an amplitude of value v and standard deviation s: twice the
/// deviation exceeds a small value.
std::string Amplitude_Remark(float v, float s) {
  const float M = std::abs(v);
  const float r = (M > 0.0001f && M < 0.07f && s > 0.0001f) ? 2.0f * s / M : 0.0f;
  return r > 1.0f ? " => Amplitude candidate to be nullified" : "";
}

}  // namespace

void FURTHER_PARAMETER_RESULTS(Model_Type& model_record, Cycle_State_Type& cycle, const Results_State_Type& results,
                               std::int32_t pattern, std::int32_t phase, std::int32_t&, bool write_long,
                               bool final_cycle, Recorded_Flags&) {
  if (pattern != 1 || phase < 1 || phase > NPHT) return;
  Phase_Data_Type& d = model_record.Phase_Data_Set(phase);
  const Phase_Items_Type& it = d.Items;
  const std::int32_t furth = std::clamp(it.Furth, 0, MPAR - Phase_Slot::Further);
  if (furth == 0) return;
  const Phase_Kind model = Model_Of(it.Jbt);
  const bool modes = model == Phase_Kind::Symmetry_Modes;
  if (model == Phase_Kind::Rigid_Body) {
    if (write_long)
      orvl::Unit_Write(Out_Unit, "(/,/,A,/,A)", " => TLS parameters ==>", "     Name            Value         Shift         Sigma");
    if (final_cycle)
      orvl::Unit_Write(Sum_Unit, "(/,A,/,A)", " => TLS parameters  ==>", "        Name               Value         Sigma");
  } else if (modes) {
    if (write_long)
      orvl::Unit_Write(Out_Unit, "(/,/,A,/,A)", " => Amplitudes of symmetry modes ==>",
                       "        Name             Value         Shift         Sigma");
    if (final_cycle)
      orvl::Unit_Write(Sum_Unit, "(/,A,/,A)", " => Amplitudes of symmetry modes  ==>",
                       "          Name            Value         Sigma");
  }
  // Structural amplitudes 1..n, magnetic ones n+1..n+nm (Jbt = -6), then the occupational ones.
  const std::int32_t n = modes ? std::max(it.N_Modes, 0) : furth;
  const std::int32_t nm = modes && it.Jbt == Phase_Kind::Magnetic_Symmetry_Modes ? std::max(it.N_Mag_Modes, 0) : 0;
  for (std::int32_t k = 1; k <= furth; ++k) {
    const std::int32_t slot = Phase_Slot::Further + k;
    float& value = model_record.PHASE_PARAMS(phase, slot, 1).Value;
    if (modes) {
      // The clamp follows the per-slot step, so VALX keeps this cycle's unclamped value.
      if (it.Modes_Limited != 0 && k <= n) value = std::clamp(value, -it.Max_Amplitude, it.Max_Amplitude);
      if (it.Mag_Modes_Limited != 0 && k > n && k <= n + nm)
        value = std::clamp(value, -it.Mag_Max_Amplitude, it.Mag_Max_Amplitude);
      if (nm > 0 && k == n + 1) {
        if (write_long) orvl::Unit_Write(Out_Unit, "(/,A,/)", " => Amplitudes of magnetic symmetry modes ==>");
        if (final_cycle) orvl::Unit_Write(Sum_Unit, "(/,A,/)", " => Amplitudes of magnetic symmetry modes ==>");
      }
    }
    const float shift = results.PROFILE_SHIFT[static_cast<std::size_t>(slot - 1)];
    const float sigma = results.PROFILE_SIGMA[static_cast<std::size_t>(slot - 1)];
    const std::string name = orvl::Pad_Text(d.Further_Names[static_cast<std::size_t>(slot - 1)], 14);
    if (write_long) orvl::Unit_Write(Out_Unit, "(4X,A,3F14.6)", name, value, shift, sigma);
    if (final_cycle)
      orvl::Unit_Write(Sum_Unit, "(5X,A,2F14.6,A)", name, value, sigma, modes ? Amplitude_Remark(value, sigma) : "");
  }
  if (final_cycle) orvl::Unit_Write(Sum_Unit, "(/,A)", " ");
  // The geometry built from the amplitudes is rebuilt at the next call.
  if (modes) cycle.MODES_READY(phase) = cycle.MODES_ND_READY(phase) = 0;
}

}  // namespace ks
