// profile_decomposition.cpp
// WRITE_SPR: the profile-decomposition file (.spr) of a pattern fitted with a fixed-scale
// profile-matching phase. For the points nearest the peaks of that phase it lists the
// observed and calculated intensities, the background and, for every reflection of the
// phase that reaches the point, its profile contribution jLPC x Omega. A later simulated-
// annealing run reads the file back (READ_SPR_FILE of the control-file reader).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/background/background.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/profile/peak_shapes.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/dims/reflection_codes.hpp"

namespace ks {
namespace {

// Lists, point by point, how much each reflection of one phase adds to the profile. The entry
// function fills a small record with the pattern and its counts; a first pass then numbers the
// reflections, picks the points nearest their peaks and sets the phase and its peak shape in that
// record. A second pass takes the reflection range kept for each of those points and asks the
// constant-wavelength or the time-of-flight routine for every contribution. The first pass must
// therefore come before any contribution, and the widths, corrections and reflection ranges must
// already stand in the work arrays.
constexpr double Deg_To_Rad = 0.017453292519943295;

float Global(Model_Type& model, std::int32_t slot, std::int32_t n) { return model.GLOBAL_PARAMS(slot, n).Value; }
float Phase(Model_Type& model, std::int32_t ph, std::int32_t slot, std::int32_t n) {
  return model.PHASE_PARAMS(ph, slot, n).Value;
}

// The angle is in degrees; the cosine is taken in double precision and only the result is rounded
// to float.
float Cosd(float a) { return static_cast<float>(std::cos(static_cast<double>(a) * Deg_To_Rad)); }
float Sind(float a) { return static_cast<float>(std::sin(static_cast<double>(a) * Deg_To_Rad)); }

/// What one call reads of pattern n and of the decomposed phase.
struct Spr_Pattern_Type {
  // Phase stays 0 when the pattern has no phase of the wanted kind; Npr then keeps its default.
  // The counts are set by the entry function, Phase and Npr by the first pass.
  std::int32_t N = 0, Points = 0, Reflections = 0, Phase = 0;
  Peak_Shape Npr = Peak_Shape::Gaussian;
  // Points into the model and owns nothing, so the record must not outlive the model.
  const Pattern_Data_Type* D = nullptr;
};

/// Position of reflection k of phase ph in pattern n, with the pattern's and the phase's
/// zero and displacement terms (constant wavelength) or the time-of-flight terms.
float Peak_Position(Model_Type& model, const Reflections_Type& reflections, const Spr_Pattern_Type& s, std::int32_t k, std::int32_t ph) {
  const auto& it = s.D->Items;
  const std::int32_t n = s.N;
  const float x = reflections.REFS(k, Refl_Col::Position, n);
  switch (it.Uni) {
    case X_Unit::Two_Theta: {
      // The cosine term uses the full angle for a neutron-like pattern and half of it otherwise.
      // With x = 60, a zero of 0.02 and a SyCos sum of 0.1, the position is 60.07 in the first
      // case and about 60.1066 in the second, the SySin terms being 0.
      const float t = model.NEUTRON_LIKE(n) ? Cosd(x) : Cosd(0.5f * x);
      return x + Global(model, Global_Slot::Zero, n) + Phase(model, ph, Phase_Slot::Zero_ph, n) +
             (Global(model, Global_Slot::SyCos, n) + Phase(model, ph, Phase_Slot::SyCos_ph, n)) * t +
             (Global(model, Global_Slot::SySin, n) + Phase(model, ph, Phase_Slot::SySin_ph, n)) * Sind(x);
    }
    case X_Unit::Time_Of_Flight: {
      // Shapes of this kind have their position returned unchanged, and the time-of-flight
      // contribution leaves out the same terms for them. The shape is read from the model and not
      // from s.Npr, because the first pass calls this before it has set s.Npr.
      if (Has_Placed_Tof_Position(model.Phase_Pattern_Data(ph, n).Items.Npr)) return x;
      const float d = reflections.REFS(k, Refl_Col::D_Spacing, n);
      return x + Global(model, Global_Slot::Zero, n) + Global(model, Global_Slot::Dtt2, n) * d * d;
    }
    // These units have no displacement terms and leave the switch for the return below, which adds
    // the pattern's zero alone.
    case X_Unit::Energy:
    case X_Unit::Q_Value:
    case X_Unit::S_Value:
    case X_Unit::Laue: break;
  }
  return x + Global(model, Global_Slot::Zero, n);
}

bool Excluded(const Pattern_Data_Type& d, float pos) {
  for (std::int32_t r = 0; r < std::clamp(d.Items.Nex, 0, IEXCL); ++r)
    if (d.Excluded_Low[static_cast<std::size_t>(r)] <= pos && pos <= d.Excluded_High[static_cast<std::size_t>(r)])
      return true;
  return false;
}

/// The point nearest `pos`; 0 when it lies outside the pattern.
std::int32_t Nearest_Point(Patterns_Type& patterns, const Spr_Pattern_Type& s, float pos) {
  const auto& it = s.D->Items;
  std::int32_t p = 0;
  if (it.CONST_STEP == 1 && it.Step != 0.0f) {
    // The added 1.5 rounds to the nearest point and counts from 1: with Thmin = 10 and Step =
    // 0.02, 10.045 gives 2.25 + 1.5 = 3.75, so point 3, which lies at 10.04.
    const double v = std::trunc(static_cast<double>((pos - it.Thmin) / it.Step) + 1.5);
    // Limited before the conversion, since a double outside the integer's range has no defined
    // result. A value far below the pattern ends at -1 and is turned into 0 by the last line.
    p = static_cast<std::int32_t>(std::clamp(v, -1.0, 2.0e9));
  } else if (s.Points > 0) {
    // Without a constant step the stored abscissas are searched. They are passed as one contiguous
    // run, so the points of a pattern must lie next to each other in TXV and be in sorted order.
    p = orvl::Locate_In_Sorted(std::span<const float>(&patterns.TXV(1, s.N), static_cast<std::size_t>(s.Points)),
                               s.Points, pos);
  }
  return p >= 1 && p <= s.Points ? p : 0;
}

/// Pass 1: running numbers of the reflections of every Jbt = 2 phase and the points nearest
/// their peaks. Sets the decomposed phase (the last such phase).
std::vector<std::int32_t> Select_Points(Model_Type& model, Patterns_Type& patterns, const Reflections_Type& reflections,
                                        Spr_Pattern_Type& s, std::vector<std::int32_t>& number) {
  std::vector<std::int32_t> points;
  for (std::int32_t ph = 1; ph <= std::clamp(model.NPHASE, 0, NPHT); ++ph) {
    if (model.Phase_Data_Set(ph).Items.Jbt != Phase_Kind::Profile_Matching_Fixed) continue;
    s.Phase = ph;
    // The numbering starts again at 1 for each phase of this kind.
    std::int32_t count = 0;
    for (std::int32_t k = 1; k <= s.Reflections; ++k) {
      const Reflection_Code_Type c = Decode_Reflection(reflections.IREFS(k, s.N));
      if (c.Phase != ph || c.Code != 1) continue;
      // The number is given before the position is tested. Of three reflections with the second in
      // an excluded region, all get numbers 1 to 3, but only the first and third can bring a
      // point.
      number[static_cast<std::size_t>(k)] = ++count;
      const float pos = Peak_Position(model, reflections, s, k, ph);
      // Written as a negated comparison so that a position that is not a number is dropped too.
      if (!(pos <= s.D->Items.Thmax) || Excluded(*s.D, pos)) continue;
      const std::int32_t p = Nearest_Point(patterns, s, pos);
      if (p == 0) continue;
      bool seen = false;
      // Two close peaks can share their nearest point, which is then listed once. The search runs
      // backwards and stops at the first entry below p, so it relies on the list rising; for peaks
      // in ascending order it looks at few entries.
      for (auto e = points.rbegin(); e != points.rend() && *e >= p; ++e)
        if (*e == p) {
          seen = true;
          break;
        }
      if (!seen) points.push_back(p);
    }
  }
  // Read only after the loop, when the last matching phase is known.
  if (s.Phase != 0) s.Npr = model.Phase_Pattern_Data(s.Phase, s.N).Items.Npr;
  return points;
}

/// jLPC x Omega of reflection k at point p, constant wavelength.
float Contribution_CW(Model_Type& model, const Patterns_Type& patterns, const Reflections_Type& reflections,
                      const Profile_Work_Type& profile_work, const Spr_Pattern_Type& s, std::int32_t k, std::int32_t p,
                      Profile_Context_Type& ctx) {
  const std::int32_t n = s.N, ph = s.Phase;
  const auto& it = s.D->Items;
  const float h = reflections.REFS(k, Refl_Col::Fwhm, n), x = reflections.REFS(k, Refl_Col::Position, n), theta = 0.5f * x;
  // Stops at a zero, negative or undefined width, since delta is divided by h further down.
  if (!(h > 0.0f)) return 0.0f;
  const float pos = Peak_Position(model, reflections, s, k, ph), delta = patterns.TXV(p, n) - pos;
  // The asymmetry correction applies only up to AsyLim, compared with the stored position and not
  // with the shifted one.
  const bool asym = x <= it.AsyLim;
  Profile_Args_Type& a = ctx.Args;
  // The context is shared by all points and reflections, so the arguments are reset here;
  // otherwise a field not set below would keep the value of the reflection before.
  a = Profile_Args_Type{};
  a.Phase = ph;
  a.AsymOn = asym;
  a.Delta = delta;
  a.Fwhm = h;
  a.TwoTheta = patterns.TXV(p, n);
  a.TwoTheta0 = pos;
  Set_Shape_Values(s.Npr, Stored_Shape_Reflection(model, reflections, profile_work, ph, n, k), ctx);
  float factor = 1.0f;
  if (asym) {
    float fa = 0.0f, fb = 0.0f;
    ASYM_FUNCTIONS(delta / h, fa, fb);
    const float t1 = Sind(theta) / Cosd(theta);
    // With t1 the tangent of theta, this is the tangent of two theta: for theta = 22.5, t1 is
    // about 0.4142 and t2 about 1.
    const float t2 = static_cast<float>(std::tan(2.0 * std::atan(static_cast<double>(t1))));
    // Asy1 and Asy2 are divided by the tangent of theta, Asy3 and Asy4 by that of two theta. A
    // tangent of 0 skips its term instead of dividing by it.
    if (t1 != 0.0f)
      factor -= (Phase(model, ph, Phase_Slot::Asy1, n) * fa + Phase(model, ph, Phase_Slot::Asy2, n) * fb) / t1;
    if (t2 != 0.0f)
      factor -= (Phase(model, ph, Phase_Slot::Asy3, n) * fa + Phase(model, ph, Phase_Slot::Asy4, n) * fb) / t2;
    // A large correction could turn the contribution to zero or below; it is held at a small
    // positive factor instead.
    if (factor <= 0.0f) factor = 0.0001f;
  }
  // The high-angle side of the split pseudo-Voigt has its own width.
  const float w = s.Npr == Peak_Shape::Split_Pseudo_Voigt && delta > 0.0f ? profile_work.HALFL(k, n) : h;
  // Tested again because w may be the separate high-angle width, which the first test did not
  // cover.
  if (!(w > 0.0f)) return 0.0f;
  // The profile is asked for with the squared distance in units of the width: delta = 0.03 and w =
  // 0.06 give 0.25.
  const float omega = PROFILE_FUNCTION(model, ctx, n, s.Npr, delta * delta / (w * w), pos);
  return omega * factor * reflections.REFS(k, Refl_Col::Geometric_Factor, n) * reflections.CORR(k, n);
}

/// jLPC x Omega of reflection k at point p, time of flight. The value comes from the shape's
/// row; a shape without a decomposition value there (all but the back-to-back exponentials)
/// contributes 0.
float Contribution_TOF(Model_Type& model, const Patterns_Type& patterns, const Reflections_Type& reflections,
                       const Profile_Work_Type& profile_work, const Spr_Pattern_Type& s, std::int32_t k,
                       std::int32_t p) {
  const Shape_Profile_Row* row = Find_Shape_Profile(s.Npr);
  if (row == nullptr || row->Decomposition == nullptr) return 0.0f;
  const std::int32_t n = s.N, ph = s.Phase;
  const float t = patterns.TXV(p, n), tk = reflections.REFS(k, Refl_Col::Position, n);
  Tof_Decomposition_Input_Type in;
  // Lorentzian broadening counts only above this small width; a smaller one is treated as none.
  in.Lorentzian = profile_work.HALFL(k, n) > 0.001f;
  in.D = reflections.REFS(k, Refl_Col::D_Spacing, n);
  in.Alpha = reflections.REFS(k, Refl_Col::Tof_Alpha, n);
  in.Beta = reflections.REFS(k, Refl_Col::Tof_Beta, n);
  in.H = reflections.REFS(k, Refl_Col::Fwhm, n);
  in.Eta = profile_work.GAM(k, n);
  // Takes the zero, the quadratic term and the instrument's zero off the distance, unless the
  // stored position already stands as placed. With t = 10100, a zero of 20, Dtt2 = 5, d = 2,
  // Zero_i = 10 and tk = 10000, the distance is 50.
  in.Delta = Has_Placed_Tof_Position(s.Npr)
                 ? t - tk
                 : t - Global(model, Global_Slot::Zero, n) - Global(model, Global_Slot::Dtt2, n) * in.D * in.D -
                       profile_work.RESOLUTION_DATA(n).Zero_i - tk;
  // The Asy4 slot serves here as an addition to the instrument's Beta1_i, whereas at constant
  // wavelength it is an asymmetry coefficient.
  in.Kappa = profile_work.RESOLUTION_DATA(n).Beta1_i + Phase(model, ph, Phase_Slot::Asy4, n);
  in.Lambda = Global(model, Global_Slot::Lambda, n);
  return Tof_Decomposition_Value(*row, in) * reflections.CORR(k, n) * reflections.REFS(k, Refl_Col::Geometric_Factor, n);
}

/// First and last contributing reflection of point p as its KR word holds them.
std::pair<std::int64_t, std::int64_t> Range_Of(const Limits_Type& limits, const Profile_Work_Type& profile_work, std::int32_t p, std::int32_t n) {
  // The word packs both numbers with the reflection limit as base: with a limit of 1000, 57012
  // stands for first 12 and last 57. The base must equal the one used when the word was packed.
  // The lower bound of 1 avoids a division by zero.
  const std::int64_t kr = profile_work.KR(p, n), m = std::max<std::int64_t>(limits.MaxREFLX, 1);
  return {kr % m, (kr / m) % m};
}

}  // namespace

void WRITE_SPR(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
               const Reflections_Type& reflections, Profile_Work_Type& profile_work, const Messages_Type& messages,
               Export_State_Type& export_state, std::int32_t pattern, std::int32_t n_points) {
  // A pattern number outside the model ends the call without a file and without an error mark.
  if (pattern < 1 || pattern > model.NPATTERNS) return;
  Spr_Pattern_Type s;
  s.N = pattern;
  s.D = &model.Pattern_Data_Set(pattern);
  s.Points = std::clamp(n_points, 0,
                        std::min<std::int32_t>(limits.MaxPOINT, static_cast<std::int32_t>(patterns.TXV.Extent(0))));
  for (std::int32_t ph = 1; ph <= std::clamp(model.NPHASE, 0, NPHT); ++ph)
    s.Reflections += std::max(reflections.NREF(ph, pattern), 0);
  // Held to the limit because the reflection arrays are walked up to this count.
  s.Reflections = std::min(s.Reflections, limits.MaxREFLX);
  const X_Unit uni = s.D->Items.Uni;

  // One entry more than there are reflections, as the index starts at 1; 0 marks a reflection that
  // was given no number.
  std::vector<std::int32_t> number(static_cast<std::size_t>(s.Reflections) + 1, 0);
  const std::vector<std::int32_t> points = Select_Points(model, patterns, reflections, s, number);
  // The last point of the list is not written: the file holds one point fewer.
  const std::int32_t npoi = std::max(static_cast<std::int32_t>(points.size()) - 1, 0);
  // The last contributing reflection of the last written point. It is an index into the reflection
  // list, not a running number.
  const std::int32_t neff = npoi > 0 ? static_cast<std::int32_t>(Range_Of(limits, profile_work, points[npoi - 1], pattern).second) : 0;

  const std::string name = Spr_File_Name(model, pattern);
  const int unit = orvl::Find_Free_Unit_Number();
  if (unit < 0 || orvl::Open_Unit(unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write,
                                  orvl::Unit_Position::Rewind) != orvl::Iostat_OK) {
    // A failed open is reported to the caller through the export state, with the text limited to
    // 150 characters; nothing is written.
    export_state.Export_Error = true;
    export_state.Export_Error_Text =
        orvl::Message_Within(" Error opening the profile-decomposition file: " + name + Unit_Failure_Reason_Text(), 150);
    return;
  }
  (void)orvl::Unit_Write(unit, "(A)", "! Npoi  Neff x-unit");
  (void)orvl::Unit_Write(unit, "(3I6)", npoi, neff, Code_Number(uni));
  // For the other units the file ends after the line of counts, and the unit must be closed here
  // as well.
  if (uni != X_Unit::Two_Theta && uni != X_Unit::Time_Of_Flight) {
    Close_Output_Unit(messages, unit);
    return;
  }
  (void)orvl::Unit_Write(unit, "(A,A)",
                         "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      ",
                         uni == X_Unit::Two_Theta ? "2theta     2theta1     2theta2" : "   TOF        TOF1        TOF2");
  (void)orvl::Unit_Write(unit, "(A)",
                         "!            jLPC_x_Omega(i)(Nref1:Nref2)   ->       Blocks of eight contributions");

  // The reflection of each running number, for the positions of the point records.
  std::vector<std::int32_t> reflection_of(static_cast<std::size_t>(s.Reflections) + 1, 0);
  // Inverts the numbering: if reflection 9 has running number 4, entry 4 holds 9.
  for (std::int32_t k = 1; k <= s.Reflections; ++k)
    if (number[static_cast<std::size_t>(k)] > 0) reflection_of[static_cast<std::size_t>(number[static_cast<std::size_t>(k)])] = k;
  // A number outside the list, such as the end of an empty range, gives the position 0.
  const auto position_of = [&](std::int32_t r) {
    return r >= 1 && r <= s.Reflections && reflection_of[static_cast<std::size_t>(r)] > 0
               ? reflections.REFS(reflection_of[static_cast<std::size_t>(r)], Refl_Col::Position, pattern)
               : 0.0f;
  };

  Profile_Context_Type ctx;
  ctx.Numerical = &profile_work.NUMERICAL_PROFILE;  // the table of the numerical shape
  const bool single_tof = uni == X_Unit::Time_Of_Flight && model.NPHASE == 1;
  // Without a decomposed phase the scale is 0, but then no points were selected either and the
  // loop below does not run.
  const float scale = s.Phase != 0 ? Phase(model, s.Phase, Phase_Slot::Scale, pattern) : 0.0f;
  std::vector<float> contributions;
  // Kept across points: a point without contributions shows the previous start. With 7 kept and a
  // count of 0, the range reads 7 to 6 and is empty.
  std::int32_t nref1 = 0;
  for (std::int32_t N = 1; N <= npoi; ++N) {
    const std::int32_t p = points[static_cast<std::size_t>(N - 1)];
    const auto [k1, k2] = Range_Of(limits, profile_work, p, pattern);
    const float bg = POINT_BACKGROUND(model, patterns, p, pattern);
    // The observed intensity has the background taken off and is not let below 0: 120 over a
    // background of 130 gives 0.
    const float yobs = std::max(0.0f, patterns.Y(p, pattern) - bg);
    const float sigma2 = patterns.VAR(p, pattern);
    contributions.clear();
    double sum = 0.0;
    // The range is cut to the reflections in use, since a word of 0 would otherwise start at index
    // 0.
    for (std::int64_t k = std::max<std::int64_t>(k1, 1); k <= std::min<std::int64_t>(k2, s.Reflections); ++k) {
      const auto kk = static_cast<std::int32_t>(k);
      const Reflection_Code_Type c = Decode_Reflection(reflections.IREFS(kk, pattern));
      // Passes over reflections of other phases within the range. At constant wavelength it also
      // asks for code 1, as the numbering did, so the kept reflections have consecutive numbers
      // and the end of the range follows from the count.
      if (c.Phase != s.Phase || (uni == X_Unit::Two_Theta && c.Code != 1)) continue;
      if (contributions.empty()) nref1 = number[static_cast<std::size_t>(kk)];
      const float v = uni == X_Unit::Two_Theta
                          ? Contribution_CW(model, patterns, reflections, profile_work, s, kk, p, ctx)
                          : Contribution_TOF(model, patterns, reflections, profile_work, s, kk, p);
      contributions.push_back(v);
      // Adds up the calculated intensity of this phase alone, without background: with a scale of
      // 2, contributions of 0.5 and 0.1 and FF values of 100 and 50 give 100 + 10 = 110.
      sum += scale * v * reflections.FF(kk, pattern);
    }
    const std::int32_t count = static_cast<std::int32_t>(contributions.size());
    const std::int32_t nref2 = nref1 + count - 1;
    // A single time-of-flight phase gets the net observed intensity first and the stored profile
    // YC third. In the other cases the phase's own sum comes first and the net observed intensity
    // third.
    if (single_tof)
      (void)orvl::Unit_Write(unit, "(4I6,7F12.3)", N, p, nref1, nref2, yobs, sigma2, patterns.YC(p, pattern), bg,
                             patterns.TXV(p, pattern), position_of(nref1), position_of(nref2));
    else
      (void)orvl::Unit_Write(unit, "(4I6,7F12.3)", N, p, nref1, nref2, static_cast<float>(sum), sigma2, yobs, bg,
                             patterns.TXV(p, pattern), position_of(nref1), position_of(nref2));
    // The format holds eight values and starts again for the rest, so ten contributions take two
    // lines of eight and two. A point without any has no such line.
    if (count > 0) (void)orvl::Unit_Write(unit, "(24X,8F12.4)", contributions);
  }
  Close_Output_Unit(messages, unit);
}

}  // namespace ks
