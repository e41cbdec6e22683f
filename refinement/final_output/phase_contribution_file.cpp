// phase_contribution_file.cpp
// WRITE_PHASE_CONTRIBUTION: the calculated intensity that one phase alone gives at every
// point of a pattern (with the pattern's background when Ipr is above 2), in a file of its
// own that a plotting program draws beside the observed and calculated patterns. The peaks
// are those of the reflection files: the same positions, shapes and asymmetry factor.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflection_codes.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/background/background.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/profile/peak_shapes.hpp"
#include "refinement/results/profile_file.hpp"

namespace ks {
namespace {

// WRITE_PHASE_CONTRIBUTION fills one Contribution_Type and then builds the curve point by point:
// Point_Sum unpacks the range of reflections that reach a point, and Reflection_At gives the share
// of each one that belongs to the phase. The profile context inside that structure is shared by
// these calls and refilled for each reflection, so the shape values have to be set before the
// profile is evaluated. The sums go through the VAR column of the pattern and overwrite it; work
// that still needs the earlier values, as Partition_Observed does, has to run first.
constexpr int Sub_Unit = 23;
constexpr double Deg_To_Rad = 0.017453292519943295;

float Cosd(float a) { return static_cast<float>(std::cos(static_cast<double>(a) * Deg_To_Rad)); }
float Sind(float a) { return static_cast<float>(std::sin(static_cast<double>(a) * Deg_To_Rad)); }

float Global(const Model_Type& model, std::int32_t slot, std::int32_t p) { return model.GLOBAL_PARAMS(slot, p).Value; }

/// One phase in one pattern: what every reflection of the phase reads.
struct Contribution_Type {
  const Model_Type* Model = nullptr;  ///< the model of the run
  std::int32_t P = 0, Ph = 0;
  Peak_Shape Npr = Peak_Shape::Gaussian;
  bool Magnetic = false;  ///< the squared structure factor is the magnetic part kept in BK
  const Pattern_Items_Type* It = nullptr;
  // Scratch state: Reflection_At rewrites the arguments and shape values in it for every
  // reflection, which is why the structure is passed by non-const reference.
  Profile_Context_Type Ctx;
  float Value(std::int32_t slot) const { return Model->PHASE_PARAMS(Ph, slot, P).Value; }
};

/// The peak position of reflection i by the unit of the pattern; `asym` is cleared for time
/// of flight.
float Position(Model_Type& model, Reflections_Type& reflections, Profile_Work_Type& profile_work,
               const Contribution_Type& c, std::int32_t i, float t0, bool& asym) {
  const std::int32_t p = c.P;
  const auto& it = *c.It;
  switch (it.Uni) {
    case X_Unit::Two_Theta: {
      // The SyCos term follows cos(2theta) for a neutron-like pattern and cos(theta) otherwise.
      // With t0 = 60, Zero = 0.05, an SyCos sum of 0.1 and no other shift, the second case gives
      // 60 + 0.05 + 0.1 * 0.866 = 60.1366.
      const float cterm = model.NEUTRON_LIKE(p) ? Cosd(t0) : Cosd(0.5f * t0);
      return t0 + Global(model, Global_Slot::Zero, p) + c.Value(Phase_Slot::Zero_ph) +
             (Global(model, Global_Slot::SyCos, p) + c.Value(Phase_Slot::SyCos_ph)) * cterm +
             (Global(model, Global_Slot::SySin, p) + c.Value(Phase_Slot::SySin_ph)) * Sind(t0);
    }
    case X_Unit::Time_Of_Flight: {
      asym = false;
      // This shape takes the stored position as it is; the zero, Dtt2 and Zero_i terms are added
      // for the other shapes only.
      if (c.Npr == Peak_Shape::Back_To_Back_Crossover) return reflections.REFS(i, Refl_Col::Position, p);
      const float d = reflections.REFS(i, Refl_Col::D_Spacing, p);
      return reflections.REFS(i, Refl_Col::Position, p) + Global(model, Global_Slot::Zero, p) +
             Global(model, Global_Slot::Dtt2, p) * d * d + profile_work.RESOLUTION_DATA(p).Zero_i;
    }
    case X_Unit::Energy: {
      const float d = reflections.REFS(i, Refl_Col::D_Spacing, p);
      // In energy the Dtt2 term falls with the square of d: Dtt2 = 0.4 and d = 2 add 0.1. A
      // spacing of zero drops the term instead of dividing by it.
      return reflections.REFS(i, Refl_Col::Position, p) + Global(model, Global_Slot::Zero, p) +
             (d != 0.0f ? Global(model, Global_Slot::Dtt2, p) / (d * d) : 0.0f);
    }
    case X_Unit::Q_Value:
    case X_Unit::S_Value:
    case X_Unit::Laue: break;
  }
  return reflections.REFS(i, Refl_Col::Position, p) + Global(model, Global_Slot::Zero, p);
}

/// The intensity of reflection i at abscissa x; 0 beyond the peak range.
float Reflection_At(const Limits_Type& limits, Model_Type& model, const Patterns_Type& patterns,
                    Reflections_Type& reflections, Profile_Work_Type& profile_work, Contribution_Type& c,
                    std::int32_t i, float x) {
  const std::int32_t p = c.P;
  const float t0 = reflections.REFS(i, Refl_Col::Position, p), h = reflections.REFS(i, Refl_Col::Fwhm, p);
  // The limit is compared with the stored position, before any shift. Position may still clear the
  // flag, so AsymOn is set only after that call.
  bool asym = t0 <= c.It->AsyLim;
  const float tan_theta = static_cast<float>(std::tan(0.5 * static_cast<double>(t0) * Deg_To_Rad));
  Profile_Args_Type& a = c.Ctx.Args;
  a.Phase = c.Ph;
  a.Fwhm = h;
  // The phase and width are already in the arguments at this point, and PROFILE_FUNCTION below
  // reads the same context, so the values of the previous reflection must be replaced here.
  Set_Shape_Values(c.Npr, Stored_Shape_Reflection(model, reflections, profile_work, c.Ph, p, i), c.Ctx);
  const float t = Position(model, reflections, profile_work, c, i, t0, asym);
  a.AsymOn = asym;
  const float delta = x - t;
  // The split shape has its own width on the high side of the peak, kept in HALFL; the low side
  // and all other shapes use the stored width. The test below is written as a negation so that a
  // NaN width also gives 0.
  const float w = c.Npr == Peak_Shape::Split_Pseudo_Voigt && delta > 0.0f ? profile_work.HALFL(i, p) : h;
  if (!(w > 0.0f)) return 0.0f;
  // Both sides of the range test are squared, which saves a root and serves both flanks. With w =
  // 0.2 and Wdt = 8 the peak is cut where |delta| exceeds 1.6, that is where u exceeds 64.
  const float u = delta * delta / (w * w), wdt = c.It->Wdt;
  if (u > wdt * wdt) return 0.0f;
  const float tan_2theta = std::fabs(t0 - 90.0f) < 1.0e-5f
                               ? 1.0e37f
                               : static_cast<float>(std::tan(static_cast<double>(t0) * Deg_To_Rad));
  a.Delta = delta;
  a.TwoTheta = x;
  a.TwoTheta0 = t;
  const float omega = PROFILE_FUNCTION(model, c.Ctx, p, c.Npr, u, t);
  float factor = 1.0f;
  if (asym && h != 0.0f) {
    float fa = 0.0f, fb = 0.0f;
    ASYM_FUNCTIONS(delta / h, fa, fb);
    if (tan_theta != 0.0f)
      factor -= (c.Value(Phase_Slot::Asy1) * fa + c.Value(Phase_Slot::Asy2) * fb) / tan_theta;
    if (tan_2theta != 0.0f)
      factor -= (c.Value(Phase_Slot::Asy3) * fa + c.Value(Phase_Slot::Asy4) * fb) / tan_2theta;
    // A strong correction far from the centre could turn the factor negative; the small positive
    // floor keeps the peak from subtracting intensity.
    if (factor <= 0.0f) factor = 1.0e-4f;
  }
  float f2 = reflections.FF(i, p);
  if (c.Magnetic) {
    // The magnetic parts occupy the last MaxREFLX entries of the BK column, one for each
    // reflection. With MaxPOINT = 50000 and MaxREFLX = 10000, reflection 3 is at entry 40003; an
    // index outside the column counts as no magnetic part.
    const std::int64_t tail = std::int64_t{limits.MaxPOINT} - limits.MaxREFLX + i;
    f2 = tail >= 1 && tail <= patterns.BK.Extent(0) ? patterns.BK(tail, p) : 0.0f;
  }
  return c.Value(Phase_Slot::Scale) * reflections.REFS(i, Refl_Col::Geometric_Factor, p) * omega * factor *
         reflections.CORR(i, p) * f2;
}

/// The phase's peak intensity at point j.
float Point_Sum(const Limits_Type& limits, Model_Type& model, const Patterns_Type& patterns,
                Reflections_Type& reflections, Profile_Work_Type& profile_work, Contribution_Type& c, std::int32_t j,
                std::int32_t n_reflections) {
  const std::int64_t kr = profile_work.KR(j, c.P);
  if (kr == limits.MaxREFLX || limits.MaxREFLX <= 0) return 0.0f;
  // KR packs two reflection numbers as first + MaxREFLX * last. With MaxREFLX = 1000, the value
  // 12007 means reflections 7 to 12. A zero in either place, or a reversed pair, means that
  // nothing reaches the point.
  const std::int64_t first = kr % limits.MaxREFLX, last = (kr / limits.MaxREFLX) % limits.MaxREFLX;
  if (first == 0 || last == 0 || last < first) return 0.0f;
  float s = 0.0f;
  const float x = patterns.TXV(j, c.P);
  for (std::int64_t i = first; i <= std::min<std::int64_t>(last, n_reflections); ++i) {
    const auto k = static_cast<std::int32_t>(i);
    // The range covers whatever reflections lie near the point, so those of other phases have to
    // be passed over.
    if (Decode_Reflection(reflections.IREFS(k, c.P)).Phase != c.Ph) continue;
    s += Reflection_At(limits, model, patterns, reflections, profile_work, c, k, x);
  }
  return s;
}

}  // namespace

void WRITE_PHASE_CONTRIBUTION(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                              Reflections_Type& reflections, Profile_Work_Type& profile_work,
                              const Messages_Type& messages, Read_State_Type& read_state, Main_State_Type& main_state,
                              std::int32_t pat, std::int32_t ph, std::int32_t flag) {
  if (Open_Output(Run_File_Code::Phase_Reflections, {model, main_state, messages, pat, ph}, read_state, main_state) !=
      Output_Open::Opened)
    return;
  const auto& it = model.Pattern_Data_Set(pat).Items;
  // The name is padded before it is cut, so a short one still fills the thirty characters of the
  // A30 field.
  const std::string name = orvl::Pad_Text(model.Phase_Data_Set(ph).Name, 164).substr(0, 30);
  const float zero = Global(model, Global_Slot::Zero, pat);
  if (it.CONST_STEP == 1)
    (void)orvl::Unit_Write(Sub_Unit, "(F10.4,F10.6,F10.4,A,I3,1X,A30)", it.Thmin - zero, it.Step, it.Thmax - zero,
                           "   ! Phase No: ", ph, name);
  else
    (void)orvl::Unit_Write(Sub_Unit, "(A,I3,1X,A30)", "! Phase No.: ", ph, name);
  WRITE_MESSAGE_NUM(messages, " Contribution to Yi for phase: ", ph, 0.0f, 1);

  Contribution_Type c;
  c.Model = &model;
  c.P = pat;
  c.Ph = ph;
  c.Npr = model.Phase_Pattern_Data(ph, pat).Items.Npr;
  c.Ctx.Numerical = &profile_work.NUMERICAL_PROFILE;  // the table of the numerical shape
  // An odd flag asks for the magnetic part; comparing with 0 and not with 1 also accepts negative
  // odd values, whose remainder is -1.
  c.Magnetic = flag % 2 != 0;
  c.It = &it;
  const std::int32_t npts = std::clamp(
      it.NPTS, 0, std::min<std::int32_t>(limits.MaxPOINT, static_cast<std::int32_t>(patterns.TXV.Extent(0))));
  // Reflections of all phases share one numbering within the pattern, so the upper bound is the
  // sum over the phases and not the count of this phase alone.
  std::int32_t n_reflections = 0;
  for (std::int32_t q = 1; q <= std::clamp(model.NPHASE, 0, NPHT); ++q)
    n_reflections += std::max(reflections.NREF(q, pat), 0);
  n_reflections = std::min(n_reflections, limits.MaxREFLX);
  for (std::int32_t j = 1; j <= npts; ++j) patterns.VAR(j, pat) = Point_Sum(limits, model, patterns, reflections, profile_work, c, j, n_reflections);

  std::vector<float> w(static_cast<std::size_t>(npts), 0.0f);
  for (std::int32_t j = 1; j <= npts; ++j)
    w[static_cast<std::size_t>(j - 1)] =
        it.Ipr == Intensity_Output::Phase_Files ? patterns.VAR(j, pat) : BACKGROUND_AT_POINT(model, patterns, j, pat) + patterns.VAR(j, pat);

  if (it.CONST_STEP == 1) {
    std::vector<std::int64_t> counts(w.size());
    // The value is bounded before the conversion because converting a floating value that does not
    // fit the integer type is undefined. Halves round away from zero, so 12.5 is written as 13.
    for (std::size_t j = 0; j < w.size(); ++j)
      counts[j] = static_cast<std::int64_t>(std::clamp(std::round(static_cast<double>(w[j])), -1.0e15, 1.0e15));
    (void)orvl::Unit_Write(Sub_Unit, "(10I8)", counts);
  } else if (it.Uni == X_Unit::Two_Theta || it.Uni == X_Unit::Time_Of_Flight) {
    const bool cos2 = model.NEUTRON_LIKE(pat);
    for (std::int32_t j = 1; j <= npts; ++j) {
      const float x = patterns.TXV(j, pat);
      float x0 = x - zero;
      if (it.Uni == X_Unit::Two_Theta) {
        const float c2 = cos2 ? Cosd(x) : Cosd(0.5f * x);
        // The shifts of the pattern are taken off the abscissa, while those of the phase are left
        // in. The cosine follows the same choice of angle as in Position.
        x0 = x -
             (zero + Global(model, Global_Slot::SyCos, pat) * c2 + Global(model, Global_Slot::SySin, pat) * Sind(0.5f * x));
      }
      (void)orvl::Unit_Write(Sub_Unit, "(F14.6,F14.4)", x0, w[static_cast<std::size_t>(j - 1)]);
    }
  }
  Close_Output_Unit(messages, Sub_Unit);
}

}  // namespace ks
