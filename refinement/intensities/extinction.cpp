// extinction.cpp
// Extinction factors of integrated intensities.
#include "refinement/intensities/extinction.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "library/text/fortran_format.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflection_kinds.hpp"

namespace ks {
namespace {

/// The multiplier of the factor: the expanded propagation vectors of a satellite of an
/// EFF_MOMENT phase given in +k/-k pairs, and the own factor of a time-of-flight reflection.
float Multiplier(Model_Type& model, Reflections_Type& reflections, std::int32_t K, std::int32_t r, std::int32_t ph) {
  const Phase_Items_Type& it = model.Phase_Data_Set(ph).Items;
  float d = 1.0f;
  // Reflections with IHKL of 0 keep 1, even in a phase that qualifies.
  if (it.Nvk_Marker == 1 && it.EFF_MOMENT != 0 && reflections.IHKL(r, K) != 0) d = static_cast<float>(it.Nvk);
  // The two factors multiply: with Nvk = 4 and a stored factor of 1.5 the result is 6. A stored
  // factor of zero or below is ignored, so it cannot wipe out the intensity.
  if (model.Phase_Pattern_Data(ph, K).Items.Jtyp == Data_Job::Neutrons_Tof && reflections.REFS(r, Refl_Col::Tof_Factor, K) > 0.0f)
    d *= reflections.REFS(r, Refl_Col::Tof_Factor, K);
  return d;
}

// Records the message and raises the flag, but prints nothing itself. Each call replaces the text,
// so only the latest reflection is named.
void Warn_Beyond_Sphere(Main_State_Type& main_state, const std::array<float, 3>& H) {
  main_state.EXTINCTION_WARNING_TEXT =
      orvl::Fortran_Write("(A,3F8.2,A)", " ----> WARNING!: Extinction correction fixed to 1.0 for reflection: ", H,
                          "  Check cell parameters !!!");
  if (main_state.EXTINCTION_WARNING_TEXT.size() > 120) main_state.EXTINCTION_WARNING_TEXT.resize(120);
  main_state.EXTINCTION_WARNING = true;
}

// Takes the parameter slot by reference because a negative value is corrected in the model itself,
// not just for this reflection. Example: lambda = 2, ff = 100 and sin2t = 0.8 give o = 1; a
// parameter of 3 then gives Y = 1/sqrt(4) = 0.5 and Dy[0] = -0.5 * 0.125 = -0.0625.
Extinction_Factor_Type Isotropic(Param_Slot_Type& e1, float lambda, float ff, float sin2t) {
  // A negative parameter has no meaning here: it is set to the smallest positive value.
  if (e1.Value < 0.0f) e1.Value = 1.0e-5f;
  const float o = 0.001f * lambda * lambda * lambda * ff / sin2t;
  Extinction_Factor_Type f;
  f.Y = 1.0f / std::sqrt(1.0f + e1.Value * o);
  f.Dy[0] = -0.5f * o * f.Y * f.Y * f.Y;
  f.Used = 1;
  return f;
}

Extinction_Factor_Type Anisotropic(Model_Type& model, std::int32_t K, std::int32_t ph, const std::array<float, 3>& H,
                                   float s2, float lambda, float ff, float sin2t) {
  const float eps = Is_X_Ray_Job(model.Phase_Pattern_Data(ph, K).Items.Jtyp) ? 1.0e-6f : 1.0e-3f;
  // With s2 at zero or below, t is 0, which avoids the division and leaves Y = 1 with zero
  // derivatives.
  const float t = s2 > 0.0f ? eps * lambda * lambda * lambda * ff / (4.0f * s2 * sin2t) : 0.0f;
  // The order of the products fixes which of the six consecutive parameters from Ext1 goes with
  // which term: hh, kk, ll, hk, hl, kl. For H = (1, 2, 0) they are 1, 4, 0, 2, 0, 0.
  const std::array<float, 6> q{H[0] * H[0], H[1] * H[1], H[2] * H[2], H[0] * H[1], H[0] * H[2], H[1] * H[2]};
  float Q = 0.0f;
  for (std::int32_t i = 0; i < 6; ++i)
    Q += model.PHASE_PARAMS(ph, Phase_Slot::Ext1 + i, K).Value * q[static_cast<std::size_t>(i)];
  Extinction_Factor_Type f;
  f.Y = 1.0f / std::sqrt(1.0f + t * Q);
  const float y3 = f.Y * f.Y * f.Y;
  for (std::size_t i = 0; i < 6; ++i) f.Dy[i] = -0.5f * t * y3 * q[i];
  f.Used = 6;
  return f;
}

}  // namespace

// Handles models 1 and 4 only. EXTINCTION_CORR reads a Used of 0 as "no factor", and otherwise as
// the number of leading Dy entries to use.
Extinction_Factor_Type SHELX_EXTINCTION(Model_Type& model_record, Main_State_Type& main_state, std::int32_t K, std::int32_t ph, const std::array<float, 3>& H,
                                        float s2, float lambda, float ff) {
  const std::int32_t model = model_record.Phase_Data_Set(ph).Items.Ext_Model;
  if (model != 1 && model != 4) return {};
  const float sint = lambda * std::sqrt(std::max(s2, 0.0f));
  // The negated test also catches NaN, which a plain "> 1" would let through to asin. With s2 =
  // 0.25, lambda = 1.5 gives 0.75 and passes, while lambda = 2.5 gives 1.25 and is refused.
  if (!(std::fabs(sint) <= 1.0f)) {
    Warn_Beyond_Sphere(main_state, H);
    return {};
  }
  const float sin2t = std::sin(2.0f * std::asin(sint));
  if (model == 1) return Isotropic(model_record.PHASE_PARAMS(ph, Phase_Slot::Ext1, K), lambda, ff, sin2t);
  return Anisotropic(model_record, K, ph, H, s2, lambda, ff, sin2t);
}

void EXTINCTION_CORR(Model_Type& model_record, Reflections_Type& reflections, Lsq_Work_Type& lsq,
                     Main_State_Type& main_state, std::int32_t K, std::int32_t r, std::int32_t ph,
                     const std::array<float, 3>& H, float s2, float lambda) {
  const float d = Multiplier(model_record, reflections, K, r, ph);
  // Stored before any test, so the early returns for zero indices, other models or a failed sine
  // check leave the bare multiplier, as if Y were 1.
  reflections.CORR(r, K) = d;
  if (std::fabs(H[0]) + std::fabs(H[1]) + std::fabs(H[2]) <= 1.0e-5f) return;
  if (!Is_Separate_Reflections(model_record.Phase_Pattern_Data(ph, K).Items.INT_DATA_TYPE)) {
    // Here the stored intensity factor replaces the multiplier d rather than being scaled by it.
    reflections.CORR(r, K) = reflections.REFS(r, Refl_Col::Intensity_Factor, K);
    return;
  }
  const std::int32_t model = model_record.Phase_Data_Set(ph).Items.Ext_Model;
  if (model < 1 || model > 4) return;
  const float ff = reflections.FF(r, K);
  Extinction_Factor_Type f;
  if (model == 1 || model == 4) {
    f = SHELX_EXTINCTION(model_record, main_state, K, ph, H, s2, lambda, ff);
    if (f.Used == 0) return;
  } else {
    const float sint = lambda * std::sqrt(s2);
    if (!(std::fabs(sint) <= 1.0f)) {
      Warn_Beyond_Sphere(main_state, H);
      return;
    }
    f.Used = 2;
    const bool tof = model_record.Phase_Pattern_Data(ph, K).Items.Jtyp == Data_Job::Neutrons_Tof;
    // As sint is lambda * sqrt(s2), the time-of-flight form equals 1/s2.
    const float w = tof ? (lambda / sint) * (lambda / sint) : lambda / std::sin(2.0f * std::asin(sint));
    const std::int32_t n1 = model_record.PHASE_PARAMS(ph, Phase_Slot::Ext1, K).Number;
    const std::int32_t n2 = model_record.PHASE_PARAMS(ph, Phase_Slot::Ext1 + 1, K).Number;
    const bool derivatives = n1 != 0 || n2 != 0;
    // Models 2 and 3 arrive here and are passed on as 1 and 2. Null derivative pointers are passed
    // when neither parameter has a number.
    BECKER_COPPENS_EXT(ff,
                       {reflections.REFS(r, Refl_Col::Extinction_Factor, K), w,
                        reflections.REFS(r, Refl_Col::Extinction_A, K), reflections.REFS(r, Refl_Col::Extinction_B, K)},
                       model_record.PHASE_PARAMS(ph, Phase_Slot::Ext1, K).Value,
                       model_record.PHASE_PARAMS(ph, Phase_Slot::Ext1 + 1, K).Value, model - 1, f.Y,
                       derivatives ? &f.Dy[0] : nullptr, derivatives ? &f.Dy[1] : nullptr);
  }
  reflections.CORR(r, K) = d * f.Y;
  for (std::int32_t i = 0; i < f.Used; ++i) {
    const std::int32_t n = model_record.PHASE_PARAMS(ph, Phase_Slot::Ext1 + i, K).Number;
    // Numbers count from 1, and a parameter without one has no derivative to store. Dividing by Y
    // makes the entry relative to the corrected value: ff = 100, Dy = -0.0625 and Y = 0.5 give
    // -12.5.
    if (n >= 1 && lsq.DERIV.Allocated() && n <= lsq.DERIV.Extent(0))
      lsq.DERIV(n) = ff * f.Dy[static_cast<std::size_t>(i)] / f.Y;
  }
}

}  // namespace ks
