// reflection_terms.hpp
// The point-independent terms of one reflection, formed by one routine for every kind of
// data: constant wavelength, time of flight and energy-dispersive. What every kind does
// the same way is here: the reflection's phase, its indices with the propagation vector,
// 1/d^2 and its individual parameter set, the strain, size and shift terms, the structure
// factor, the intensity correction, and the derivatives of the scale, the shift model and
// the cell. What differs is supplied by a geometry per kind, a class whose member
// functions the routine calls directly (no virtual call): the angles, the factors of the
// broadening models, the position from the d-spacing, the width laws, the wavelength
// components, the slot the point loop reads and the derivatives of these.
//
// A geometry G provides, with `g` an object of G built for one pattern and one context:
//   static constexpr Data_Kind Kind;                      the corrections' data kind
//   const CW_Pattern_Type& Pattern() const;
//   std::span<float> Deriv();                             the reflection's derivative vector
//   void Clear_Slot(std::int32_t r);                      the slot of r, as not placed
//   bool Angles(const Reflection_Base_Type& b);           false: the reflection gives nothing
//   Broadening_Geometry_Type Broadening_Factors(const Reflection_Base_Type& b);
//   void Place(std::int32_t r, const Reflection_Base_Type& b);  position and widths
//   float Structure_Factor(std::int32_t r, const Reflection_Base_Type& b, float s2, std::span<float> deriv);
//   Correction_Reflection_Type Correction(const Reflection_Base_Type& b, float s2);
//   void Fill_Slot(std::int32_t r, const Reflection_Base_Type& b, float f2);
//   std::span<float> Intensity_Derivs();                  where the intensity's derivatives go
//   void Derivatives(std::int32_t r, const Reflection_Base_Type& b, float f2);
// The routine calls them in this order; a geometry keeps what it computes for a reflection
// as its own members, for the calls that follow.
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "library/text/fortran_format.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/profile/broadening.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/intensity_corrections.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/profile/tof_profile.hpp"

namespace ks::profile_internal {

/// What every kind of data takes first of a reflection: its phase, its indices with the
/// propagation vector, 1/d^2, the individual parameter set, and the strain, size and shift
/// terms with their derivatives.
struct Reflection_Base_Type {
  std::int32_t Phase = 0;
  const CW_Phase_Type* Ph = nullptr;
  std::int32_t Component = 1;  ///< wavelength component
  std::array<float, 3> Hr{};
  std::int32_t Ivk = 0;
  std::array<std::int32_t, 3> M{};  ///< satellite indices m1..md of a superspace reflection
  float Q = 0.0f;
  std::array<float, 5> Set{};  ///< DHG2, DHLo, Shft, DUS1, DYG2 of the reflection
  std::array<std::int32_t, 5> Set_No{};
  float Es = 0.0f, Size = 0.0f, Shift = 0.0f;
  Model_Derivs_Type DStr{}, DSiz{}, DShf{};
};

/// The data-type factors of the size and shift models and the tangent the shift model 2
/// reads, as the geometry gives them for a reflection.
struct Broadening_Geometry_Type {
  float Size_Factor = 0.0f, Shift_Factor = 0.0f, Tan_Theta = 0.0f;
};

/// Fills `b` from the store but for the broadening terms; false when the reflection gives
/// nothing (no phase, the phase not used in the pattern, 1/d^2 not positive).
inline bool Read_Reflection(const CW_Pattern_Type& p, std::int32_t r, Reflection_Base_Type& b) {
  const Model_Type& model = p.Run->Model;
  const Reflections_Type& reflections = p.Run->Reflections;
  const std::int32_t pat = p.Pat;
  const std::int32_t code = reflections.IREFS(r, pat);
  b.Phase = Refl_Phase(code);
  if (b.Phase < 1 || b.Phase >= static_cast<std::int32_t>(p.Phases.size())) return false;
  b.Ph = &p.Phases[static_cast<std::size_t>(b.Phase)];
  const CW_Phase_Type& ph = *b.Ph;
  const Phase_Settings_Type& st = ph.Settings;
  if (!st.Contributes) return false;
  if (reflections.SPEC_REF(r, pat)) {
    const std::int32_t e = reflections.ICOD(r, pat);
    for (int k = 0; k < 5; ++k) {
      if (e + k < 1 || e + k > MPAR) continue;
      b.Set[k] = model.PHASE_PARAMS(b.Phase, e + k, pat).Value;
      b.Set_No[k] = model.PHASE_PARAMS(b.Phase, e + k, pat).Number;
    }
  }
  const auto hkl = Refl_Indices(code);
  b.Component = hkl.Component;
  b.Hr = {static_cast<float>(hkl.H), static_cast<float>(hkl.K), static_cast<float>(hkl.L)};
  b.Ivk = reflections.IHKL(r, pat);
  if (!st.Superspace && b.Ivk > 0 && b.Ivk < static_cast<std::int32_t>(st.Kvec.size()))
    for (int c = 0; c < 3; ++c) b.Hr[c] += st.Kvec[b.Ivk][c];
  // A superspace reflection adds its modulation vectors times its satellite indices.
  if (const SREFLECT_TYPE* rec = st.Superspace ? p.Run->Superspace.Record(b.Phase, pat, b.Ivk) : nullptr)
    for (std::size_t j = 3; j < rec->Indices.size() && j - 2 < st.Kvec.size(); ++j) {
      if (j < 6) b.M[j - 3] = rec->Indices[j];
      for (int c = 0; c < 3; ++c) b.Hr[c] += static_cast<float>(rec->Indices[j]) * st.Kvec[j - 2][c];
    }
  const float* m = &ph.V[Phase_Slot::Cell];  // A, B, C, D, E, F
  const float h = b.Hr[0], k = b.Hr[1], l = b.Hr[2];
  b.Q = m[0] * h * h + m[1] * k * k + m[2] * l * l + m[3] * k * l + m[4] * h * l + m[5] * h * k;
  return b.Q > 0.0f;
}

/// The strain, size and shift terms of the reflection, with their derivatives when `want`.
inline void Broadening_Terms(const CW_Pattern_Type& p, std::int32_t r, Reflection_Base_Type& b,
                             const Broadening_Geometry_Type& g, bool want) {
  const CW_Phase_Type& ph = *b.Ph;
  const Phase_Settings_Type& st = ph.Settings;
  const Broadening_Reflection_Type br{b.Hr[0], b.Hr[1], b.Hr[2], b.Q, b.Ivk, p.Run->Reflections.FHASEN(r, p.Pat)};
  std::array<float, 15> cs_str{};
  std::array<float, 9> cs_siz{};
  std::array<float, 21> cs_shf{};
  for (int n = 0; n < 15; ++n) cs_str[n] = ph.V[static_cast<std::size_t>(Phase_Slot::Str1 + n)];
  for (int n = 0; n < 9; ++n) cs_siz[n] = ph.V[static_cast<std::size_t>(Phase_Slot::LorSiz + n)];
  for (int n = 0; n < 21; ++n) cs_shf[n] = ph.V[static_cast<std::size_t>(Phase_Slot::Shift_Coefficients + n)];
  b.Es = Strain_Value(st, cs_str, Strain_Factor(p.S.Uni, p.S.Dtt1_Fix), br, want ? &b.DStr : nullptr);
  b.Size = Size_Value(st, cs_siz, g.Size_Factor, br, want ? &b.DSiz : nullptr);
  b.Shift = Shift_Value(st, ph.V[Phase_Slot::Shift1], cs_shf, g.Shift_Factor, g.Tan_Theta, br,
                        want ? &b.DShf : nullptr);
}

/// The factors of the size and shift models for time-of-flight and energy data: no
/// wavelength, the shift model reading d (time of flight) or 1/d (energy).
inline Broadening_Geometry_Type Dispersive_Broadening_Factors(const CW_Pattern_Type& p, float q) {
  const X_Unit uni = p.S.Uni;
  const float dtt1 = p.S.Dtt1_Fix, glb2 = p.Run->Model.GLOBAL_PARAMS(Global_Slot::Dtt1, p.Pat).Value;
  const float x = uni == X_Unit::Time_Of_Flight ? 1.0f / std::sqrt(q) : std::sqrt(q);  // d, or 1/d for energy
  return {Size_Factor(uni, 0.0f, dtt1, glb2), Shift_Factor(uni, x, q, dtt1, glb2), 0.0f};
}

/// The slot of reflection r of a time-of-flight or energy context, cleared to not placed.
inline TOF_Slot_Type& Clear_Dispersive_Slot(TOF_Context_Type& ctx, std::int32_t r) {
  TOF_Slot_Type& sd = ctx.Reflection_Slot(r);
  sd.Placed = false;
  sd.Params.clear();
  sd.Partials.clear();
  return sd;
}

/// What the geometries of time-of-flight and energy data have in common: the pattern and
/// context they work on, the slot of the reflection, no angles to check, and the factors of
/// the broadening models.
struct Dispersive_Geometry {
  const TOF_Pattern_Type& Tp;
  TOF_Context_Type& Ctx;
  TOF_Slot_Type* Sd = nullptr;

  const CW_Pattern_Type& Pattern() const { return Tp.Base; }
  std::span<float> Deriv() { return Ctx.Base.Shape.Deriv; }
  void Clear_Slot(std::int32_t r) { Sd = &Clear_Dispersive_Slot(Ctx, r); }
  bool Angles(const Reflection_Base_Type&) { return true; }
  Broadening_Geometry_Type Broadening_Factors(const Reflection_Base_Type& b) const {
    return Dispersive_Broadening_Factors(Tp.Base, b.Q);
  }
};

/// The derivatives of the quantities of a time-of-flight or energy reflection, cleared, with
/// those of its intensity from the derivative vector; returns the intensity's.
inline std::span<float> Begin_Partials(TOF_Context_Type& ctx) {
  auto& J = ctx.Scratch;
  for (auto& v : J) std::fill(v.begin(), v.end(), 0.0f);
  const std::vector<float>& d = ctx.Base.Shape.Deriv;
  std::copy(d.begin(), d.end(), J[Q_Int].begin());
  return J[Q_Int];
}

/// The structure factor of a reflection by the phase's job code: |F|^2 with its structural
/// derivatives in deriv (1-based), the stored FF for profile matching or without a
/// structure-factor routine; phases of a kind without a routine give none, and the run is
/// told once through `told`.
inline float Reflection_Structure_Factor(const Reflections_Type& reflections, const Messages_Type& messages, CW_Context_Type& ctx, std::int32_t pat,
                                         std::int32_t r, const Reflection_Base_Type& b, float s2,
                                         std::span<float> deriv, std::atomic<bool>& told) {
  const Phase_Settings_Type& st = b.Ph->Settings;
  const Phase_Kind kind = st.Jbt;
  if (Is_Profile_Matching(kind)) return reflections.FF(r, pat);
  if (kind == Phase_Kind::Crystal)
    return ctx.Structure_Factor ? ctx.Structure_Factor(pat, r, b.Phase, b.Hr, s2, deriv) : reflections.FF(r, pat);
  // Magnetic phases (Fourier components, basis functions, helices, cones, nuclear and
  // magnetic in one phase) have their routine in the same structure factors.
  const Phase_Kind model = Model_Of(kind);
  if ((model == Phase_Kind::Magnetic || model == Phase_Kind::Conical || model == Phase_Kind::Crystal_Magnetic ||
       model == Phase_Kind::Modulated) &&
      ctx.Structure_Factor)
    return ctx.Structure_Factor(pat, r, b.Phase, b.Hr, s2, deriv);
  // Phases described by symmetry modes (Jbt = 6, and -6 with their magnetic part) have theirs there too.
  if ((kind == Phase_Kind::Symmetry_Modes || kind == Phase_Kind::Magnetic_Symmetry_Modes) && ctx.Structure_Factor)
    return ctx.Structure_Factor(pat, r, b.Phase, b.Hr, s2, deriv);
  // Rigid-body phases have theirs there too, their groups placed for the cycle.
  if (kind == Phase_Kind::Rigid_Body && ctx.Structure_Factor) return ctx.Structure_Factor(pat, r, b.Phase, b.Hr, s2, deriv);
  if (!told)
    Reflection_Note(messages, ctx, r,
                    " => The structure factor of phases with Jbt =" + orvl::Fortran_Write("(i4)", Code_Number(st.Jbt)) +
                        " is not available in this build: their reflections get no intensity",
                    &told);
  return 0.0f;
}

/// Calls each(ref, value) for the parameters of the phase's peak-shift model, value being
/// the derivative of the shift.
template <class Each>
inline void Shift_Model_Terms(const CW_Phase_Type& ph, const Model_Derivs_Type& dshf, Each&& each) {
  const Shift_Model_Form form = Form_Of(ph.Settings.ModS);
  if (form == Shift_Model_Form::Axis || form == Shift_Model_Form::File) {
    each(ph.R[Phase_Slot::Shift1], dshf[0]);
  } else if (form != Shift_Model_Form::None) {
    for (int n = 0; n < 21; ++n) each(ph.R[static_cast<std::size_t>(Phase_Slot::Shift_Coefficients + n)], dshf[n]);
  }
}

/// Calls each(ref, sign, g) for what moves 1/d^2 of the reflection: the six metric terms
/// A..F of the cell (g the monomial of the indices, sign 1) and, for a satellite, the
/// components of its propagation vector (g the derivative of 1/d^2 by the component over
/// 2, sign that of the component's multiplier, ref with the multiplier's magnitude). A
/// superspace satellite moves with every modulation vector i by its satellite index m_i,
/// which then multiplies the sign.
template <class Each>
inline void Metric_Terms(const CW_Phase_Type& ph, const Reflection_Base_Type& b, Each&& each) {
  const float* m = &ph.V[Phase_Slot::Cell];
  const float h = b.Hr[0], k = b.Hr[1], l = b.Hr[2];
  const float mono[6] = {h * h, k * k, l * l, k * l, h * l, h * k};
  for (int n = 0; n < 6; ++n) each(ph.R[static_cast<std::size_t>(Phase_Slot::Cell + n)], 1.0f, mono[n]);
  const float comp[3] = {2 * m[0] * h + m[5] * k + m[4] * l, m[5] * h + 2 * m[1] * k + m[3] * l,
                         m[4] * h + m[3] * k + 2 * m[2] * l};
  const auto vector = [&](std::size_t v, float times) {
    for (int c = 0; c < 3; ++c) {
      const Param_Ref_Type& kr = ph.Kvec_Ref[v][c];
      // The component enters with the sign of its multiplier; Add applies the multiplier.
      each(Param_Ref_Type{kr.Number, kr.Mult < 0.0f ? -kr.Mult : kr.Mult}, (kr.Mult < 0.0f ? -times : times), comp[c]);
    }
  };
  if (ph.Settings.Superspace) {
    for (std::size_t v = 1; v <= b.M.size() && v < ph.Kvec_Ref.size(); ++v)
      if (b.M[v - 1] != 0) vector(v, static_cast<float>(b.M[v - 1]));
    return;
  }
  if (b.Ivk > 0 && b.Ivk < static_cast<std::int32_t>(ph.Kvec_Ref.size())) vector(static_cast<std::size_t>(b.Ivk), 1.0f);
}

/// The point-independent terms of reflection r (1-based) of the pattern of geometry g.
template <class Geometry>
inline void Reflection_Terms(Geometry& g, std::int32_t r) {
  const CW_Pattern_Type& p = g.Pattern();
  Reflections_Type& reflections = p.Run->Reflections;
  const std::span<float> d = g.Deriv();
  std::fill(d.begin(), d.end(), 0.0f);
  // Until the reflection is placed its slot is not read by any point.
  g.Clear_Slot(r);
  Reflection_Base_Type b;
  if (!Read_Reflection(p, r, b) || !g.Angles(b)) return;
  const bool want = p.NPar > 0;
  Broadening_Terms(p, r, b, g.Broadening_Factors(b), want);
  g.Place(r, b);
  const float s2 = b.Q / 4.0f;
  const std::span<float> dw = want ? d : std::span<float>();
  float f2 = g.Structure_Factor(r, b, s2, dw);
  reflections.FF(r, p.Pat) = f2;
  reflections.CORR(r, p.Pat) = Intensity_Correction(Geometry::Kind, p.S, b.Ph->Settings, b.Ph->Corr, g.Correction(b, s2), f2, dw);
  g.Fill_Slot(r, b, f2);
  if (!want) return;
  // The scale acts on the intensity alone.
  const CW_Phase_Type& ph = *b.Ph;
  const std::span<float> di = g.Intensity_Derivs();
  if (ph.V[Phase_Slot::Scale] != 0.0f) Add_Derivative(di, ph.R[Phase_Slot::Scale], f2 / ph.V[Phase_Slot::Scale]);
  g.Derivatives(r, b, f2);
}

}  // namespace ks::profile_internal
