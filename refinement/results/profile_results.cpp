// profile_results.cpp
// The profile parameters of a phase in a pattern after a cycle: the shift of every slot,
// the range guards that fix a parameter leaving its physical range and halve its
// multiplier, and the order of the sections that list them.
#include <cstdlib>
#include <string>
#include <string_view>

#include "library/text/file_units.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

namespace {

Param_Slot_Type& Slot(Model_Type& model, std::int32_t phase, std::int32_t s, std::int32_t pattern) {
  return model.PHASE_PARAMS(phase, s, pattern);
}

/// A guard of one slot in the per-slot update: below zero the value is fixed (to `fixed`,
/// or back to the value before the shift) and the multiplier halved.
struct Slot_Guard_Type {
  std::int32_t Slot;
  bool To_Previous;
  float Fixed;
  float Sigma;
  const char* Message;
};

constexpr Slot_Guard_Type Shape_Guards[] = {
    {Phase_Slot::X, false, 0.0001f, 1.0f, " WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2"},
    {Phase_Slot::Strain_Lorentzian, false, 0.00001f, 1.0f,
     " WARNING, parameter L_Aniso_Strain < 0, fixed to 0.00001: Multiplier divided by 2"},
    {Phase_Slot::Y, false, 0.0001f, 1.0f, " WARNING, parameter Y < 0, fixed to 0.0001: Multiplier divided by 2"},
};
constexpr Slot_Guard_Type Absorption_Guard = {
    Phase_Slot::Shp1, false, 0.0001f, 1.0f,
    " WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2"};
constexpr Slot_Guard_Type Tof_Width_Guards[] = {
    {Phase_Slot::Vr, true, 0.0f, 0.0f,
     " WARNING, Lorentzian gamma-1 < 0, fixed to previous value: Multiplier divided by 2"},
    {Phase_Slot::V, true, 0.0f, 0.0f,
     " WARNING, Gaussian sigma-1 < 0, fixed to previous value: Multiplier divided by 2"},
};

/// Writes a guard warning to the screen (or log) and to .out.
void Warn(Messages_Type& messages, std::string_view screen, std::string_view out) {
  WRITE_MESSAGE(messages, screen);
  orvl::Write_Record(Out_Unit, out);
}

/// A refined slot that a guard fixed stays where the guard left it, out of the normal
/// equations, while the solved shift would carry it outside [0, high] again.
void Hold_Slot(Model_Type& model, Cycle_State_Type& cycle, Codes_State_Type& codes, const Refined_Slot_Type& where, float high = Unbounded) {
  Hold_Carrier(model, cycle, codes, where, model.RUN_ITEMS.R_pr, 0.0f, high);
}

/// Where slot s of the phase in the pattern stands in the set of the refined parameters.
Refined_Slot_Type Phase_Where(std::int32_t phase, std::int32_t s, std::int32_t pattern) {
  return {Refined_Slot_Type::Table::Phase, phase, s, pattern};
}

void Fire(Model_Type& model, Cycle_State_Type& cycle, Messages_Type& messages, Codes_State_Type& codes,
          const Slot_Guard_Type& g, Param_Slot_Type& slot, const Refined_Slot_Type& where, float shift, float& sigma) {
  if (!(slot.Value < 0.0f)) return;
  slot.Value = g.To_Previous ? slot.Value - shift : g.Fixed;
  sigma = g.Sigma;
  slot.Code *= 0.5f;
  Hold_Slot(model, cycle, codes, where);
  Warn(messages, g.Message, g.Message);
}

/// The slot guards that apply to slot s of the phase in the pattern.
void Slot_Guards(Model_Type& model, Cycle_State_Type& cycle, Messages_Type& messages, Codes_State_Type& codes,
                 std::int32_t s, Peak_Shape shape, const Pattern_Items_Type& pat, Param_Slot_Type& slot,
                 const Refined_Slot_Type& where, float shift, float& sigma) {
  if (shape == Peak_Shape::TCH_Pseudo_Voigt || shape == Peak_Shape::Tripled_Pseudo_Voigt)
    for (const auto& g : Shape_Guards)
      if (g.Slot == s) Fire(model, cycle, messages, codes, g, slot, where, shift, sigma);
  if (pat.Uni != X_Unit::Time_Of_Flight) return;
  if (pat.Iabscor == 4 && s == Absorption_Guard.Slot) Fire(model, cycle, messages, codes, Absorption_Guard, slot, where, shift, sigma);
  if (!Has_Resolution_File(pat.Res))
    for (const auto& g : Tof_Width_Guards)
      if (g.Slot == s) Fire(model, cycle, messages, codes, g, slot, where, shift, sigma);
}

/// Step 1: every slot takes its shift; slot guards where the limits do not decide.
void Update_Slots(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Messages_Type& messages,
                  Codes_State_Type& codes, Results_State_Type& results, std::int32_t pattern, std::int32_t phase,
                  std::int32_t& n, Recorded_Flags& recorded) {
  const auto& pat = model.Pattern_Data_Set(pattern).Items;
  const Peak_Shape shape = model.Phase_Pattern_Data(phase, pattern).Items.Npr;
  for (std::int32_t s = 1; s <= MPAR; ++s) {
    auto& slot = Slot(model, phase, s, pattern);
    const Shift_Carrier_Type carrier = Carrier_Of(model, codes, {Refined_Slot_Type::Table::Phase, phase, s, pattern});
    const std::int32_t k = carrier.Number;
    float& shift = results.PROFILE_SHIFT[s - 1];
    float& sigma = results.PROFILE_SIGMA[s - 1];
    shift = sigma = 0.0f;
    if (k == 0) continue;
    const bool limits_decide = model.RUN_ITEMS.Nre != 0 && k <= model.NPAR_REFINED;
    const Shift_Sigma_Type moved = Shift_Quantity(model, lsq, cycle, codes, carrier.Value, k, carrier.Multiplier, model.RUN_ITEMS.R_pr, n);
    shift = moved.Shift;
    sigma = moved.Sigma;
    if (!limits_decide) Slot_Guards(model, cycle, messages, codes, s, shape, pat, slot, carrier.Where, shift, sigma);
    // A slot guard may have halved the multiplier: the record takes the one the slot now has.
    Record_Carrier(lsq, codes, recorded, carrier.Where, k, Refined_Multiplier(model, carrier.Where), carrier.Value, {shift, sigma});
  }
}

/// A phase guard: below zero (or above one) the value is set and the multiplier halved;
/// `high` is the upper end of the slot's range.
bool Below_Zero_Fixed(Model_Type& model, Cycle_State_Type& cycle, Codes_State_Type& codes,
                      const Refined_Slot_Type& where, float fixed, float high = Unbounded) {
  Param_Slot_Type& slot = model.PHASE_PARAMS(where.A, where.B, where.C);
  if (!(slot.Value < 0.0f)) return false;
  slot.Value = fixed;
  slot.Code *= 0.5f;
  Hold_Slot(model, cycle, codes, where, high);
  return true;
}

constexpr const char* Scale_Fix_Text =
    " Program is fixing SCALE to 1.E-10 and dividing by 2 the multiplier of shifts";
constexpr const char* Scale_Out_Text = " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2";

/// Step 4: the guards of the phase, on the values whether refined or not.
void Phase_Guards(Model_Type& model, Cycle_State_Type& cycle, Messages_Type& messages, Codes_State_Type& codes, std::int32_t pattern, std::int32_t phase) {
  const auto& pat = model.Pattern_Data_Set(pattern).Items;
  const Reflection_List irf = model.Phase_Pattern_Data(phase, pattern).Items.Irf;
  if (Is_Integrated_List(irf)) {
    for (std::int32_t s : Phase_Slot::Scale_Factors) {
      if (!Below_Zero_Fixed(model, cycle, codes, Phase_Where(phase, s, pattern), 1.0e-10f)) continue;
      WRITE_MESSAGE_NUM(messages, " WARNING, Negative Scale factor number:", s == Phase_Slot::Pref1 ? 6 : s, 0.0f, 1);
      WRITE_MESSAGE(messages, Scale_Fix_Text);
      orvl::Write_Record(Out_Unit, Scale_Out_Text);
    }
    return;
  }
  if (Below_Zero_Fixed(model, cycle, codes, Phase_Where(phase, Phase_Slot::Scale, pattern), 1.0e-10f)) {
    WRITE_MESSAGE_NUM(messages, " WARNING, Negative Scale factor for phase:", phase, 0.0f, 1);
    WRITE_MESSAGE(messages, Scale_Fix_Text);
    orvl::Write_Record(Out_Unit, Scale_Out_Text);
  }
  if (pat.Uni == X_Unit::Time_Of_Flight) {
    if (Below_Zero_Fixed(model, cycle, codes, Phase_Where(phase, Phase_Slot::Shape1, pattern), 0.0001f)) {
      WRITE_MESSAGE_NUM(messages, " WARNING, Negative Extinction for phase:", phase, 0.0f, 1);
      WRITE_MESSAGE(messages, " Program is fixing Extinction to 0.0001 and dividing by 2 the multiplier of shifts");
      orvl::Write_Record(Out_Unit, " WARNING, Extinction <0, fixed to 0.0001: Multiplier divided by 2");
    }
    if (pat.Iabscor == 4 && Below_Zero_Fixed(model, cycle, codes, Phase_Where(phase, Phase_Slot::Shp1, pattern), 0.0001f))
      Warn(messages, " WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2",
           " WARNING, Absorption <0, fixed to 0.0001: Multiplier divided by 2");
  }
  auto& pref2 = Slot(model, phase, Phase_Slot::Pref2, pattern);
  if (Below_Zero_Fixed(model, cycle, codes, Phase_Where(phase, Phase_Slot::Pref2, pattern), 0.0f, 1.0f)) {
    constexpr const char* t = " WARNING, Pref. Or. parameter < 0, fixed to 0.0: Multiplier divided by 2";
    Warn(messages, t, t);
  }
  if (pref2.Value > 1.0f) {
    pref2.Value = 1.0f;
    pref2.Code *= 0.5f;
    Hold_Slot(model, cycle, codes, Phase_Where(phase, Phase_Slot::Pref2, pattern), 1.0f);
    constexpr const char* t = " WARNING, Fraction Pref. Or. parameter > 1, fixed to 1.0: Multiplier divided by 2";
    Warn(messages, t, t);
  }
  if (pat.Nor == Orientation_Model::March_Dollase && Below_Zero_Fixed(model, cycle, codes, Phase_Where(phase, Phase_Slot::Pref1, pattern), 1.0f)) {
    constexpr const char* t = " WARNING, M-D Pref. Or. parameter < 0, fixed to 1.0: Multiplier divided by 2";
    Warn(messages, t, t);
  }
}

}  // namespace

void PROFILE_RESULTS(Model_Type& model, const Reflections_Type& reflections, Cycle_Setup_Type& cycle_setup,
                     Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Messages_Type& messages, Codes_State_Type& codes,
                     Results_State_Type& results, std::int32_t pattern, std::int32_t phase,
                     std::int32_t& n_out_of_limits, bool write_long, bool final_cycle, Recorded_Flags& recorded) {
  if (pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT) return;
  Update_Slots(model, lsq, cycle, messages, codes, results, pattern, phase, n_out_of_limits, recorded);
  if (pattern == 1 && model.Phase_Data_Set(phase).Items.Furth > 0)
    FURTHER_PARAMETER_RESULTS(model, cycle, results, pattern, phase, n_out_of_limits, write_long, final_cycle, recorded);
  const char* head = model.Phase_Pattern_Data(phase, pattern).Items.Irf == Reflection_List::Integrated
                         ? " ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#"
                         : " ==> PROFILE PARAMETERS FOR PATTERN#";
  if (write_long) orvl::Unit_Write(Out_Unit, "(/,A,I3)", head, pattern);
  if (final_cycle) orvl::Unit_Write(Sum_Unit, "(/,A,I3)", head, pattern);
  Phase_Guards(model, cycle, messages, codes, pattern, phase);
  PROFILE_LISTINGS(model, reflections, cycle_setup, lsq, cycle, messages, codes, results, pattern, phase, n_out_of_limits, write_long, final_cycle, recorded);
}

}  // namespace ks
