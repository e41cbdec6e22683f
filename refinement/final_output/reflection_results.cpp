// reflection_results.cpp
// The reflection pass of the final output: each reflection of a phase is placed, its
// observed integrated intensity is taken from the observed profile by the Rietveld partition
// (the observed counts above the background shared among the reflections in the ratio of
// their calculated contributions), observed and calculated moduli are derived, and the
// Fourier, reflection, profile-matching and saved-intensity files get their records.
#include <algorithm>
#include <cmath>
#include <string>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/background/background.hpp"
#include "refinement/dims/reflection_codes.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/superspace_state.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/final_output/final_output_internal.hpp"
#include "refinement/profile/peak_shapes.hpp"
#include "refinement/profile/tof_profile.hpp"
#include "refinement/results/profile_file.hpp"

namespace ks {
namespace {

// REFLECTION_PASS drives everything: it loads what is common to the pass into a Pass_Type, then
// takes the reflections of one phase in index order. Place fills a Reflection_Result_Type and the
// profile context, Reflection_Intensities completes the result and adds to the sums, and the
// record writers then only read that result. The order within the loop matters, because later
// steps overwrite FHASEN, FOBS, SIGM and BSFA entries that earlier ones read. A reflection that
// Place rejects leaves no record and adds nothing to the sums.
constexpr float Deg = 57.29578f;

float Phase_Value(const Model_Type& model, std::int32_t ph, std::int32_t slot, std::int32_t pat) {
  return model.PHASE_PARAMS(ph, slot, pat).Value;
}
float Global_Value(const Model_Type& model, std::int32_t slot, std::int32_t pat) {
  return model.GLOBAL_PARAMS(slot, pat).Value;
}

/// Observed data: the pattern was measured (not a pure calculation).
bool Observed(const Pattern_Items_Type& it) { return Is_Measured(it.Job) || it.Job == Data_Job::Electrons; }

bool In_Excluded_Region(const Pattern_Data_Type& d, float t) {
  // Both ends of a region count as excluded. The number of regions is held to IEXCL so that a bad
  // count cannot run past the arrays.
  for (std::int32_t r = 0; r < std::clamp(d.Items.Nex, 0, IEXCL); ++r)
    if (t >= d.Excluded_Low[static_cast<std::size_t>(r)] && t <= d.Excluded_High[static_cast<std::size_t>(r)])
      return true;
  return false;
}

/// First or last point of the integration range of abscissa x.
std::int32_t Point_Of(const Patterns_Type& patterns, const Pattern_Items_Type& it, std::int32_t pat, float x) {
  if (it.CONST_STEP == 1 && it.Step != 0.0f) {
    // Points are numbered from 1, and the added 1.5 combines that offset with rounding to the
    // nearest point. With Thmin = 10 and Step = 0.02, x = 10.04 gives 2 + 1.5 = 3.5 and so point
    // 3. The clamp keeps the conversion to an integer defined; the result may still lie outside
    // the pattern, so the caller has to bound it.
    const double v = std::trunc(static_cast<double>((x - it.Thmin) / it.Step) + 1.5);
    return static_cast<std::int32_t>(std::clamp(v, -1.0e9, 1.0e9));
  }
  // The span runs over the column from its first point, so NPTS must be positive; REFLECTION_PASS
  // leaves before any reflection is handled when it is not.
  return orvl::Locate_In_Sorted(std::span<const float>(&patterns.TXV(1, pat), static_cast<std::size_t>(it.NPTS)),
                                it.NPTS, x);
}

/// Width of the interval of point j: TXV(j + 1) - TXV(j); the last point takes the step
/// before it, so that the sum never reads past the pattern.
float Interval(const Patterns_Type& patterns, const Pattern_Items_Type& it, std::int32_t pat, std::int32_t j) {
  if (j < it.NPTS) return patterns.TXV(j + 1, pat) - patterns.TXV(j, pat);
  if (j > 1) return patterns.TXV(j, pat) - patterns.TXV(j - 1, pat);
  // Reached only by a pattern of a single point, which has no neighbour to measure an interval
  // from.
  return it.Step;
}

std::string Phase_Name(const Model_Type& model, std::int32_t ph, std::size_t n) {
  return orvl::Pad_Text(model.Phase_Data_Set(ph).Name, 164).substr(0, n);
}

std::array<float, 6> Cell_Of(const Model_Type& model, std::int32_t ph, std::int32_t pat) {
  const auto& pc = model.Phase_Pattern_Data(ph, pat).Pattern_Cell;
  // A positive first length marks a cell given for this pattern, which then takes precedence over
  // the cell of the phase.
  if (pc[0] > 0.0f) return pc;
  const auto& c = model.Phase_Data_Set(ph).Cell;
  return {c.Cell_Len[0], c.Cell_Len[1], c.Cell_Len[2], c.Cell_Ang[0], c.Cell_Ang[1], c.Cell_Ang[2]};
}

template <class... A>
void Write_To(int unit, std::string_view format, const A&... a) {
  // A unit that is not connected is passed over silently, so the writers below can be called
  // without knowing which files the run has opened.
  if (orvl::Unit_Is_Connected(unit)) (void)orvl::Unit_Write(unit, format, a...);
}

// ----------------------------------------------------------------------------
// Headers of the reflection files (once per phase and pattern)
// ----------------------------------------------------------------------------

void Hkl_Header(const Model_Type& model, const Reflections_Type& reflections, std::int32_t pat, std::int32_t ph) {
  const auto& it = model.Pattern_Data_Set(pat).Items;
  const auto& phi = model.Phase_Data_Set(ph).Items;
  // The short form has this single heading and leaves before the pattern, cell and vector lines,
  // which is why its case in the switch below is empty.
  if (it.Hkl == Reflection_File::Squared_Factors_Short) {
    Write_To(Hkl_Unit, "(A)", ">  h   k   l          Fwhm         F2 ");
    return;
  }
  Write_To(Hkl_Unit, "(2(A,I3),1X,A15,1X,I6,A,I8,F8.2,A)", " Pattern#", pat, " Phase No.:", ph, Phase_Name(model, ph, 15),
           reflections.NREF(ph, pat), " reflections, N&T: ", it.NUMOR, it.TSAMP,
           "    (The # of eff. reflections may be lower)");
  const auto cell = Cell_Of(model, ph, pat);
  Write_To(Hkl_Unit, "(A,6F12.5)",
           "!  SPGR: " + orvl::Trim_Text(model.Phase_Data_Set(ph).Space_Group_Symbol) + ";  CELL: ", cell[0],
           cell[1], cell[2], cell[3], cell[4], cell[5]);
  // The count sizes the loop over KVEC_PARAMS in the lambda, so it is held within 0 and N_EQ.
  const std::int32_t nk = std::clamp(phi.Nvk, 0, N_EQ);
  const auto vectors = [&](std::string_view layout) {
    for (std::int32_t n = 1; n <= nk; ++n)
      Write_To(Hkl_Unit, layout, n, model.KVEC_PARAMS(ph, n, 1).Value, model.KVEC_PARAMS(ph, n, 2).Value,
               model.KVEC_PARAMS(ph, n, 3).Value);
  };
  switch (it.Hkl) {
    case Reflection_File::Intensities:
      Write_To(Hkl_Unit, "(A)",
               Observed(it) ? " Code h   k   l  Mult     D(A)      2T         HW          Iobs       Icalc     io-ic"
                            : "   h   k   l Mult    Intensity    S.Factor      2T         D(A)    Q(A-1 )");
      break;
    case Reflection_File::Squared_Factors: Write_To(Hkl_Unit, "(A)", "   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2"); break;
    case Reflection_File::Structure_Factors:
    case Reflection_File::Structure_Factors_Negative:
      Write_To(Hkl_Unit, "(A)", "   h   k   l    Mult    Freal       Fimag        2T            Intensity  Code");
      break;
    case Reflection_File::Integrated_Input:
      // The text in format notation is data here: it goes out through (A) as a line of the file
      // and does not format anything in this call. Phases with propagation vectors get four
      // integer columns instead of three.
      Write_To(Hkl_Unit, "(A)", nk != 0 ? "(4i4,2f12.4,i4,3f8.0)" : "(3i4,2f12.4,i4,3f8.4)");
      Write_To(Hkl_Unit, "(F8.4,A)", it.Lambda1, "   0   0");
      if (nk != 0) {
        Write_To(Hkl_Unit, "(I4)", nk);
        vectors("(I3,3F10.5)");
      }
      break;
    case Reflection_File::Integrated_Input_Vectors:
      if (nk != 0) {
        Write_To(Hkl_Unit, "(A)",
                 "   h   k   l ivk Mult     S.Factor        2T             D(A)        Q(A-1)         F^2");
        Write_To(Hkl_Unit, "(A,I3)", " Number of propagation vectors:", nk);
        vectors("(I3,2X,3F10.5)");
      } else {
        Write_To(Hkl_Unit, "(A,F15.4)",
                 "   h   k   l  Mult     S.Factor        2T             D(A)        Q(A-1)         F^2    ATZ:", phi.ATZ);
      }
      break;
    case Reflection_File::None:
    case Reflection_File::Squared_Factors_Short:
    case Reflection_File::Domain_Contributions: break;
  }
}

// ----------------------------------------------------------------------------
// One reflection
// ----------------------------------------------------------------------------

struct Pass_Type {
  // Pat, Ph, Npr, G, D, Dispersive and Tof are set once for the pass. Ctx and Slot belong to the
  // reflection in hand and are refilled by Place, so Partition_Observed is only valid directly
  // after Place has accepted that same reflection. Sums gathers over the whole pass.
  std::int32_t Pat = 0, Ph = 0;
  Peak_Shape Npr = Peak_Shape::Gaussian;
  float G = 0.0f;  // relative variance of the scale
  const Pattern_Data_Type* D = nullptr;
  Profile_Context_Type Ctx;
  bool Dispersive = false;  ///< time of flight or energy: the profiles of tof_profile
  TOF_Pattern_Type Tof;
  TOF_Slot_Type Slot;       ///< the reflection being placed, as the point loop read it
  std::int32_t Listed = 0;
  Reflection_Sums_Type Sums;
};

/// Places the reflection: indices, position, asymmetry, shape values. False when skipped.
bool Place(Model_Type& model, Reflections_Type& reflections, Profile_Work_Type& profile_work,
           Superspace_State_Type& superspace, Pass_Type& ps, std::int32_t i, Reflection_Result_Type& r) {
  const std::int32_t pat = ps.Pat, ph = ps.Ph;
  const auto& it = ps.D->Items;
  const auto& phi = model.Phase_Data_Set(ph).Items;
  const Reflection_Code_Type c = Decode_Reflection(reflections.IREFS(i, pat));
  r.I = i;
  r.H = c.H, r.K = c.K, r.L = c.L, r.Code = c.Code;
  r.Ivk = reflections.IHKL(i, pat);
  r.Mult = reflections.MLT(i, pat);
  r.Hp = static_cast<float>(c.H), r.Kp = static_cast<float>(c.K), r.Lp = static_cast<float>(c.L);
  // H, K and L stay the integer indices of the code, while Hp, Kp and Lp become the real ones. In
  // superspace, the indices from the fourth on multiply the modulation vectors in turn: 1 0 2 -1
  // with a first vector of (0, 0, 0.3) gives Lp = 2 - 0.3 = 1.7. Without a record the integer
  // indices are kept.
  if (phi.Superspace == 1) {
    // The indices of the reflection's record, and its real indices with the modulation vectors.
    if (const SREFLECT_TYPE* rec = superspace.Record(ph, pat, r.Ivk)) {
      r.Superspace_Indices = rec->Indices;
      // Entry 3 of the record belongs to vector 1, hence the offset of 2; the second condition
      // stops at the last vector that KVEC_PARAMS is indexed for.
      for (std::size_t j = 3; j < rec->Indices.size() && j - 2 <= static_cast<std::size_t>(N_EQ); ++j) {
        const auto m = static_cast<float>(rec->Indices[j]);
        const auto v = static_cast<std::int32_t>(j - 2);
        r.Hp += m * model.KVEC_PARAMS(ph, v, 1).Value;
        r.Kp += m * model.KVEC_PARAMS(ph, v, 2).Value;
        r.Lp += m * model.KVEC_PARAMS(ph, v, 3).Value;
      }
    }
  } else if (phi.Nvk > 0 && r.Ivk > 0 && r.Ivk <= N_EQ) {
    // Here Ivk numbers the propagation vector, which is added once: 1 0 0 with (0.5, 0, 0) becomes
    // 1.5 0 0. An Ivk of 0 or above N_EQ leaves the indices as they are.
    r.Hp += model.KVEC_PARAMS(ph, r.Ivk, 1).Value;
    r.Kp += model.KVEC_PARAMS(ph, r.Ivk, 2).Value;
    r.Lp += model.KVEC_PARAMS(ph, r.Ivk, 3).Value;
  }
  const float t0 = reflections.REFS(i, Refl_Col::Position, pat);
  r.T0 = t0;
  r.Fwhm = reflections.REFS(i, Refl_Col::Fwhm, pat);
  r.D = reflections.REFS(i, Refl_Col::D_Spacing, pat);
  if (ps.Dispersive) {
    // The position comes ready from the slot, so none of the shifts of the angular branch are
    // added. The slot is kept in the pass because Partition_Observed needs it for the reach and
    // the profile.
    ps.Slot = TOF_Stored_Slot(ps.Tof, i);
    if (!ps.Slot.Placed) return false;
    r.T = ps.Slot.T;
    r.Asym = false;
    if (r.T > it.Thmax) return false;
    if (it.Nex > 0 && In_Excluded_Region(*ps.D, r.T)) return false;
    r.HG = profile_work.HALFG(i, pat), r.HL = profile_work.HALFL(i, pat);
    Set_Shape_Values(ps.Npr, Stored_Shape_Reflection(model, reflections, profile_work, ph, pat, i), ps.Ctx);
    r.Eta = ps.Ctx.Shape.SHAPE1;
    return true;
  }
  // A pattern in Q or in s (1/d) takes the zero shift alone: the displacement and
  // transparency terms and the asymmetry correction are functions of the scattering angle.
  const bool angular = it.Uni == X_Unit::Two_Theta;
  r.Asym = angular && t0 <= it.AsyLim;
  // Half the stored angle in radians: 60 degrees gives 0.5236.
  const float th = t0 / (2.0f * Deg);
  if (angular) {
    // The same shifts as in Position of the phase contribution, so both outputs put a peak at the
    // same place.
    const float cterm = model.NEUTRON_LIKE(pat) ? std::cos(t0 / Deg) : std::cos(th);
    r.T = t0 + Global_Value(model, Global_Slot::Zero, pat) + Phase_Value(model, ph, Phase_Slot::Zero_ph, pat) +
          (Global_Value(model, Global_Slot::SyCos, pat) + Phase_Value(model, ph, Phase_Slot::SyCos_ph, pat)) * cterm +
          (Global_Value(model, Global_Slot::SySin, pat) + Phase_Value(model, ph, Phase_Slot::SySin_ph, pat)) *
              std::sin(t0 / Deg);
  } else {
    r.T = t0 + Global_Value(model, Global_Slot::Zero, pat);
  }
  // A position that is not finite would pass the comparison with Thmax when it is NaN, so it is
  // tested first. There is no lower limit here: a peak centred before Thmin goes on, and the
  // partition brings its range up to the first point.
  if (!std::isfinite(r.T) || r.T > it.Thmax) return false;
  if (it.Nex > 0 && In_Excluded_Region(*ps.D, r.T)) return false;
  // Shape values where the profile reads them.
  Profile_Args_Type& a = ps.Ctx.Args;
  // The reset clears the Delta and TwoTheta left by the last point of the previous reflection. The
  // arguments are filled before Set_Shape_Values, and the point loop later changes only those two.
  a = Profile_Args_Type{};
  a.Phase = ph;
  a.AsymOn = r.Asym;
  a.Fwhm = r.Fwhm;
  a.TwoTheta0 = r.T;
  r.HG = profile_work.HALFG(i, pat), r.HL = profile_work.HALFL(i, pat);
  Set_Shape_Values(ps.Npr, Stored_Shape_Reflection(model, reflections, profile_work, ph, pat, i), ps.Ctx);
  const Shape_Values_Type& s = ps.Ctx.Shape;
  r.Eta = s.SHAPE1;
  r.EtaR = s.SHAPE2;
  return true;
}

/// The Rietveld partition of the observed profile over the reflection's range.
void Partition_Observed(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                        const Profile_Work_Type& profile_work, Pass_Type& ps, Reflection_Result_Type& r) {
  const std::int32_t pat = ps.Pat, ph = ps.Ph, i = r.I;
  const auto& it = ps.D->Items;
  const float wdt = it.Wdt;
  const bool split = ps.Npr == Peak_Shape::Split_Pseudo_Voigt;
  // The range reaches Wdt widths to each side, as far as the calculated peak does. With Wdt = 8
  // and a width of 0.2 that is 1.6 on each side; the split shape takes its right width from HALFL.
  const float left = wdt * r.Fwhm, right = wdt * (split ? profile_work.HALFL(i, pat) : r.Fwhm);
  const std::array<float, 2> reach =
      ps.Dispersive ? TOF_Reach(ps.Tof, ps.Slot) : std::array<float, 2>{r.T - left, r.T + right};
  std::int32_t j1 = Point_Of(patterns, it, pat, reach[0]), j2 = Point_Of(patterns, it, pat, reach[1]);
  // The lower end is forced into the pattern, but the upper end is only limited from above. A
  // range that ends before the first point therefore has j2 below j1, the loop does not run, and
  // the fallback values after it apply.
  j1 = std::max(j1, 1);
  j1 = std::min(j1, it.NPTS);
  j2 = std::min(j2, it.NPTS);
  // Net calculated counts below this level are too small to divide by. It scales with the highest
  // count: a YMAX of 50000 gives 0.05.
  const float threshold = 1.0e-6f * it.YMAX;
  const float th = r.T0 / (2.0f * Deg);
  // These tangents have a meaning for scattering angles only; they are used below under Asym,
  // which Place sets for no other unit.
  const float tn = std::tan(th), tn2 = std::tan(2.0f * th);
  const float a1 = Phase_Value(model, ph, Phase_Slot::Asy1, pat), a2 = Phase_Value(model, ph, Phase_Slot::Asy2, pat);
  const float a3 = Phase_Value(model, ph, Phase_Slot::Asy3, pat), a4 = Phase_Value(model, ph, Phase_Slot::Asy4, pat);
  // S collects the observed share, V its variance and C the area of the profile itself. The sums
  // are in double because a wide peak adds many small terms.
  double S = 0.0, V = 0.0, C = 0.0;
  for (std::int32_t j = j1; j <= j2; ++j) {
    const std::int64_t kr = profile_work.KR(j, pat);
    // Both values mean that no reflection reaches the point, so its calculated counts hold no peak
    // to share out.
    if (kr == 0 || kr == limits.MaxREFLX) continue;
    const float xj = patterns.TXV(j, pat), dl = xj - r.T;
    float p = 0.0f;
    if (ps.Dispersive) {
      p = TOF_Reflection_Profile(ps.Tof, ps.Ctx, ps.Slot, xj);
    } else {
      const float w2 = split && dl > 0.0f ? profile_work.HALFL(i, pat) * profile_work.HALFL(i, pat) : r.Fwhm * r.Fwhm;
      // A width of zero or NaN would make u meaningless, so the point is left out of all three
      // sums.
      if (!(w2 > 0.0f)) continue;
      const float u = dl * dl / w2;
      if (u > wdt * wdt) continue;
      ps.Ctx.Args.Delta = dl;
      ps.Ctx.Args.TwoTheta = xj;
      p = PROFILE_FUNCTION(model, ps.Ctx, pat, ps.Npr, u, r.T);
    }
    if (r.Asym && r.Fwhm != 0.0f) {
      float fa = 0.0f, fb = 0.0f;
      ASYM_FUNCTIONS(dl / r.Fwhm, fa, fb);
      float am = 1.0f;
      if (tn != 0.0f) am -= (a1 * fa + a2 * fb) / tn;
      if (tn2 != 0.0f) am -= (a3 * fa + a4 * fb) / tn2;
      // The same floor as in Reflection_At, so that the share agrees with the calculated peak and
      // no weight turns negative.
      p *= am <= 0.0f ? 1.0e-4f : am;
    }
    const float w = p * Interval(patterns, it, pat, j);
    const float b = BACKGROUND_AT_POINT(model, patterns, j, pat);
    // Both profiles are taken above the same background, so their ratio compares peak counts only.
    const float n = patterns.YC(j, pat) - b, o = patterns.Y(j, pat) - b;
    if (std::fabs(n) >= threshold && n != 0.0f) {
      // The share of the reflection is scaled by observed over calculated at each point. With w =
      // 0.1, o = 110 and n = 100, S grows by 0.11 and C by 0.1, so S / C = 1.1 says that the
      // observed intensity is 10 percent above the calculated one.
      S += w * o / n;
      // VAR is read as the variance of the observed counts and enters with the square of the
      // factor that multiplies o in S. With w / n = 0.001 and a variance of 144 it adds 0.000144.
      V += (w / n) * (w / n) * patterns.VAR(j, pat);
    } else {
      // With next to no calculated counts there is no ratio to form, so the net observed counts
      // are integrated directly.
      S += w * o;
      V += w * w * patterns.VAR(j, pat);
    }
    C += w;
  }
  // The floor keeps the coverage usable as a divisor even when no point contributed.
  r.Coverage = static_cast<float>(std::max(C, 1.0e-8));
  V = std::fabs(V);
  float s = static_cast<float>(S);
  const float v = static_cast<float>(V);
  // Nothing was observed above the background, or no point lay in the range. A ratio of 1 then
  // makes the observed modulus equal to the calculated one instead of dividing by almost zero.
  if (s <= 1.0e-8f) {
    r.SigmaFactor = std::sqrt(v);
    s = 1.0e-8f;
    r.Ratio = 1.0f;
  } else {
    // The ratio is that of calculated to observed modulus, hence the root: a coverage of 1 and S =
    // 1.21 give 0.909, and a calculated modulus divided by it rises by 10 percent. The factor 0.5
    // in the next line is there because a modulus has half the relative deviation of its square.
    r.Ratio = std::sqrt(r.Coverage / s);
    r.SigmaFactor = 0.5f * std::sqrt(ps.G * s / r.Coverage + v);
  }
  r.S = s;
  r.V = v;
}

void Reflection_Intensities(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                            const Reflections_Type& reflections, const Profile_Work_Type& profile_work, Pass_Type& ps,
                            Reflection_Result_Type& r) {
  const std::int32_t pat = ps.Pat, ph = ps.Ph, i = r.I;
  const auto& it = ps.D->Items;
  const float lp = reflections.REFS(i, Refl_Col::Geometric_Factor, pat),
              scale = Phase_Value(model, ph, Phase_Slot::Scale, pat);
  const float ff = reflections.FF(i, pat), corr = reflections.CORR(i, pat);
  const float ls = lp * scale;
  r.F2 = ff;
  r.Corr = corr;
  r.LP = lp;
  // The same tail of the BK column that Reflection_At reads for the magnetic part, with the same
  // guard on the index.
  const std::int64_t tail = std::int64_t{limits.MaxPOINT} - limits.MaxREFLX + i;
  const float fmag = tail >= 1 && tail <= patterns.BK.Extent(0) ? patterns.BK(tail, pat) : 0.0f;
  if (Observed(it)) {
    Partition_Observed(limits, model, patterns, profile_work, ps, r);
    r.Icalc0 = std::fabs(ls * ff * corr);
    // The observed sum covers only the points within the range, so the calculated intensity is
    // reduced by the same coverage before the two are compared.
    r.Icalc = r.Coverage * r.Icalc0;
    r.Imag = r.Coverage * std::fabs(ls * fmag * corr);
    // S is relative to the calculated profile, so it is multiplied by the full intensity: S = 1.1
    // and Icalc0 = 200 give 220. For a vanishing Icalc0 the product would be close to nothing
    // whatever was measured, and S itself is taken.
    r.Iobs = r.Icalc0 > 1.0e-4f ? r.S * r.Icalc0 : r.S;
    // With a zero scale or geometric factor the moduli cannot be formed and keep their initial
    // values. CORR is not part of ls, so it stays inside Fo and Fc, whereas Sigma_F2 divides it
    // out.
    if (ls != 0.0f) {
      r.Fo = std::sqrt(std::fabs(r.Iobs / ls));
      r.Fc = std::sqrt(std::fabs(r.Icalc / ls));
      r.SigmaF = std::sqrt(std::fabs(r.V / ls + r.Fc * r.Fc)) - r.Fc;
    }
    r.SigmaI = std::sqrt(r.S * r.S * ps.G + r.V * r.Icalc * r.Icalc);
    auto& s = ps.Sums;
    s.Sum_Iobs += r.Iobs;
    // A reflection with almost no deviation is left out of chi-squared, where it would divide by
    // nearly zero, but it still counts in the other sums.
    if (r.SigmaI > 1.0e-6f) {
      const float q = (r.Iobs - r.Icalc) / r.SigmaI;
      s.Sum_Chi2 += q * q;
    }
    s.Sum_Fobs += r.Fo;
    s.Sum_dF += std::fabs(r.Fo - r.Fc);
    s.Sum_dI += std::fabs(r.Iobs - r.Icalc);
    // The number of Jbt turns into two weights that choose between intensity and modulus. Jbt = 2
    // gives t = 0.5 and weights 1 and 0, so Ipm is the intensity; Jbt = -2 gives weights 0 and 1,
    // so it is the modulus. The deviation below uses the same weights and is held to twice the
    // value.
    const float t = static_cast<float>(model.Phase_Data_Set(ph).Items.Jbt) / 4.0f;
    r.Ipm = std::min(std::max(r.Icalc0 / r.Ratio, 1.0e-6f) * (t + 0.5f) + std::sqrt(std::fabs(ff / r.Ratio)) * (0.5f - t),
                     1.0e10f);
    r.SigmaPm = std::min(2.0f * r.Ipm, (t + 0.5f) * r.SigmaI + (0.5f - t) * r.SigmaF);
  } else {
    r.Icalc = r.Iobs = scale * corr * lp * ff;
    r.Icalc0 = r.Icalc;
    r.Imag = std::fabs(ls * fmag * corr);
    r.Fc = r.Fo = ff;
    r.SigmaF = 0.5f * std::sqrt(std::fabs(ff));
    r.SigmaFactor = 0.5f * std::sqrt(std::fabs(r.Icalc));
    // A ratio of 1 lets the record writers divide by it without changing a purely calculated
    // value.
    r.Ratio = 1.0f;
    r.SigmaI = 0.0f;
    auto& s = ps.Sums;
    // The sums are assigned and not accumulated: totals of 1 with differences of 0 let an
    // agreement factor come out as 0 without a division by zero.
    s.Sum_Iobs = 1.0f, s.Sum_Fobs = 1.0f, s.Sum_dF = 0.0f, s.Sum_dI = 0.0f;
    r.Ipm = std::max(r.Icalc, 1.0e-6f);
    r.SigmaPm = 0.0f;
  }
  // With d = 2 these are 1 / (2d) = 0.25 and 2 pi / d = 3.1416; a spacing of zero gives 0 for
  // both.
  r.StL = r.D != 0.0f ? 0.5f / r.D : 0.0f;
  r.Q = r.D != 0.0f ? 6.2831855f / r.D : 0.0f;
}

/// Standard deviation of the observed squared structure factor: sigma(I)/(L Scale CORR).
float Sigma_F2(const Model_Type& model, const Pass_Type& ps, const Reflection_Result_Type& r) {
  const float d = r.LP * Phase_Value(model, ps.Ph, Phase_Slot::Scale, ps.Pat) * r.Corr;
  return d != 0.0f ? r.SigmaI / d : 0.0f;
}

void Fourier_Record(const Model_Type& model, const Reflections_Type& reflections, const Pass_Type& ps, const Reflection_Result_Type& r) {
  const auto& it = ps.D->Items;
  // Only reflections with code 1 enter the file, so a reflection repeated for a second wavelength
  // does not appear twice.
  if (r.Code != 1 || !Writes_Fourier_File(it.Fou) || !orvl::Unit_Is_Connected(Fourier_Unit)) return;
  const std::int32_t i = r.I, pat = ps.Pat;
  float A = reflections.ASFA(i, pat), B = reflections.BSFA(i, pat), fmod = 0.0f, fo = 0.0f, s = 0.0f;
  if (Is_Profile_Matching(model.Phase_Data_Set(ps.Ph).Items.Jbt)) {
    // A profile-matching phase takes its modulus from F2 and not from the parts A and B. Its
    // deviation s stays 0 here.
    fmod = fo = std::sqrt(std::fabs(r.F2 / r.Ratio));
  } else {
    if (std::fabs(A) < 1.0e-5f) A = 0.0f;
    if (std::fabs(B) < 1.0e-5f) B = 0.0f;
    fmod = std::sqrt(A * A + B * B);
    // With A = 3 and B = 4 the calculated modulus is 5; a ratio of 0.909 makes the observed one
    // 5.5, and a SigmaFactor of 0.02 gives a deviation of 0.1.
    fo = fmod / r.Ratio;
    s = r.SigmaFactor * fmod;
  }
  // A reflection with neither modulus nor deviation would otherwise carry a deviation near zero,
  // which reads as a very exact measurement.
  if (s < 0.01f && fo < 0.01f) s = 1.0f;
  // FHASEN has to be read before Grouping_Entry runs for this reflection, since that step reuses
  // the column. The value is in radians; only the density forms convert it to degrees.
  const float phi = reflections.FHASEN(i, pat);
  switch (it.Fou) {
    // Coefficients and Shelx print the moduli that Reflection_Intensities derived from the
    // intensities, while their negative forms print those worked out above from the structure
    // factor.
    case Fourier_Output::Coefficients: Write_To(Fourier_Unit, "(3I5,4F10.4)", r.H, r.K, r.L, r.Fc, phi, r.Fo, r.SigmaF); break;
    case Fourier_Output::Coefficients_Negative: Write_To(Fourier_Unit, "(3I5,4F10.4)", r.H, r.K, r.L, fmod, phi, fo, s); break;
    case Fourier_Output::Shelx:
    case Fourier_Output::Charge_Flipping: Write_To(Fourier_Unit, "(3I4,2F8.2)", r.H, r.K, r.L, r.Fo, r.SigmaF); break;
    case Fourier_Output::Shelx_Negative: Write_To(Fourier_Unit, "(3I4,2F8.2)", r.H, r.K, r.L, fo, s); break;
    case Fourier_Output::Components:
    case Fourier_Output::Components_Negative: Write_To(Fourier_Unit, "(3I4,3F12.4,F8.5)", r.H, r.K, r.L, A, B, fo, r.StL); break;
    case Fourier_Output::Density:
    case Fourier_Output::Density_Negative:
    case Fourier_Output::Maximum_Entropy_Negative: Write_To(Fourier_Unit, "(3I4,3F12.4)", r.H, r.K, r.L, fo, fmod, phi * Deg); break;
    case Fourier_Output::None:
    case Fourier_Output::Merged:
    case Fourier_Output::Merged_Negative:
    case Fourier_Output::Maximum_Entropy:
    case Fourier_Output::Charge_Flipping_Negative: break;
  }
}

void Hkl_Record(const Model_Type& model, const Reflections_Type& reflections, const Pass_Type& ps, const Reflection_Result_Type& r) {
  const auto& it = ps.D->Items;
  if (it.Hkl == Reflection_File::None || !orvl::Unit_Is_Connected(Hkl_Unit)) return;
  const std::int32_t i = r.I, pat = ps.Pat;
  const bool nk = model.Phase_Data_Set(ps.Ph).Items.Nvk != 0;
  const bool obs = Observed(it);
  // The list of observed and calculated intensities is the only form that also takes reflections
  // with a code other than 1; its record without propagation vectors shows that code in the first
  // column.
  if (!(it.Hkl == Reflection_File::Intensities && obs) && r.Code != 1) return;
  const float sf = std::sqrt(std::fabs(r.F2));
  switch (it.Hkl) {
    case Reflection_File::Intensities:
      if (!obs) {
        Write_To(Hkl_Unit, "(3I4,I5,F13.2,F12.4,F12.4,2F10.6)", r.H, r.K, r.L, r.Mult, r.Icalc, sf, r.T0, r.D, r.Q);
      } else if (nk) {
        // The first column holds the vector number here, not the code, and the indices are the
        // real ones with the vector added. Time of flight changes the decimals to suit its larger
        // positions and widths.
        Write_To(Hkl_Unit, it.Uni == X_Unit::Time_Of_Flight ? "(I3,3F8.4,I8,F9.5,2F10.3,2F9.2)" : "(I3,3F8.4,I8,F9.5,F10.3,F10.6,2F9.2)",
                 r.Ivk, r.Hp, r.Kp, r.Lp, r.Mult, r.D, r.T0, r.Fwhm, r.Iobs, r.Icalc);
      } else {
        Write_To(Hkl_Unit, it.Uni == X_Unit::Time_Of_Flight ? "(I3,3I4,I6,F10.6,2F10.3,3F9.1)" : "(I3,3I4,I6,F10.6,F10.3,F10.6,3F12.1)",
                 r.Code, r.H, r.K, r.L, r.Mult, r.D, r.T0, r.Fwhm, r.Iobs, r.Icalc, r.Iobs - r.Icalc);
      }
      break;
    case Reflection_File::Squared_Factors:
      Write_To(Hkl_Unit, "(3I4,I8,F10.5,F10.4,F10.5,F12.3,F12.3)", r.H, r.K, r.L, r.Mult, r.StL, r.T0, r.Fwhm, r.F2,
               Sigma_F2(model, ps, r));
      break;
    case Reflection_File::Squared_Factors_Short: Write_To(Hkl_Unit, "(3I4,F15.6,F15.4)", r.H, r.K, r.L, r.Fwhm, r.F2); break;
    case Reflection_File::Structure_Factors:
    case Reflection_File::Structure_Factors_Negative:
      // BSFA is printed as the imaginary part, so this must run before REFLECTION_PASS stores an
      // observed value in the same entry.
      Write_To(Hkl_Unit, "(3I4,I8,3F12.4,F16.4,I5)", r.H, r.K, r.L, r.Mult, reflections.ASFA(i, pat),
               reflections.BSFA(i, pat), r.T0, r.Icalc, reflections.ICOD(i, pat));
      break;
    case Reflection_File::Integrated_Input:
      if (nk)
        Write_To(Hkl_Unit, "(4I4,2F14.4,A)", r.H, r.K, r.L, r.Ivk, r.F2, Sigma_F2(model, ps, r), "   1");
      else
        Write_To(Hkl_Unit, "(3I4,2F14.4,A)", r.H, r.K, r.L, r.F2, Sigma_F2(model, ps, r), "   1");
      break;
    case Reflection_File::Integrated_Input_Vectors:
      if (nk)
        Write_To(Hkl_Unit, "(4I4,I5,F14.5,F14.4,2F14.5,F14.5)", r.H, r.K, r.L, r.Ivk, r.Mult, sf, r.T0, r.D, r.Q, r.F2);
      else
        Write_To(Hkl_Unit, "(3I4,I5,F14.5,F14.4,2F14.6,F14.5)", r.H, r.K, r.L, r.Mult, sf, r.T0, r.D, r.Q, r.F2);
      break;
    case Reflection_File::None:
    case Reflection_File::Domain_Contributions: break;
  }
}

void Profile_Matching_Records(const Model_Type& model, const Pass_Type& ps, const Reflection_Result_Type& r) {
  if (r.Code != 1 || Model_Of(model.Phase_Data_Set(ps.Ph).Items.Jbt) != Phase_Kind::Profile_Matching_Fixed) return;
  // The floor of 0.001 is the last decimal of the F15.3 field, so a vanishing intensity is not
  // written as zero.
  const float ip = std::max(r.Ipm, 0.001f), sp = std::max(r.SigmaPm, 0.002f);
  if (model.Phase_Data_Set(ps.Ph).Items.Nvk != 0)
    Write_To(Pm_Unit, "(4I4,I5,2F15.3,2(1X,F12.4))", r.H, r.K, r.L, r.Ivk, r.Mult, ip, sp, r.T0, r.Fwhm);
  else
    Write_To(Pm_Unit, "(3I4,I5,2F15.3,2(1X,F12.4))", r.H, r.K, r.L, r.Mult, ip, sp, r.T0, r.Fwhm);
  const auto& it = ps.D->Items;
  // The saved list is limited by the stored position T0, while Place judged the shifted position
  // T; a reflection near an end of the pattern can pass one test and fail the other.
  if (Writes_Saved_Reflections(model.RUN_ITEMS.Rpa) && r.T0 >= it.Thmin && r.T0 <= it.Thmax)
    Write_To(Sav_Unit, "(4I4,F14.3,F12.4,F12.6)", r.H, r.K, r.L, r.Mult, std::max(r.Iobs, 0.001f), r.T0, r.D);
}

/// Entry k of the grouped intensities of a profile-matching phase: the reflection number in
/// FHASEN(k), the intensity in FOBS(k) and its deviation in SIGM(k), by Jtyp and Jvi.
void Grouping_Entry(const Limits_Type& limits, const Model_Type& model, Reflections_Type& reflections, Pass_Type& ps, const Reflection_Result_Type& r) {
  const auto& phi = model.Phase_Data_Set(ps.Ph).Items;
  if (r.Code != 1 || Model_Of(phi.Jbt) != Phase_Kind::Profile_Matching_Fixed ||
      !Writes_Grouped_Intensities(phi.Jvi))
    return;
  // The entries share the length of the reflection arrays; once these are full, further
  // reflections are left out of the groups.
  if (ps.Sums.Grouped >= limits.MaxREFLX) return;
  const std::int32_t k = ++ps.Sums.Grouped, pat = ps.Pat;
  const float ratio = r.Ratio != 0.0f ? r.Ratio : 1.0f;
  const float f2 = std::max(r.F2 / ratio, 1.0e-4f), sf2 = std::max(Sigma_F2(model, ps, r), 2.0e-4f);
  // The entries are packed, so k never runs ahead of the reflection being handled, and the phases
  // that Fourier_Record still has to read in this pass are not overwritten. The number is kept as
  // a float, which is exact up to 16777216.
  reflections.FHASEN(k, pat) = static_cast<float>(r.I);
  // Time of flight is tested first and so gets the squared factor whatever Jvi asks for.
  if (model.Phase_Pattern_Data(ps.Ph, pat).Items.Jtyp == Data_Job::Neutrons_Tof) {
    reflections.FOBS(k, pat) = f2;
    reflections.SIGM(k, pat) = sf2;
  } else if (phi.Jvi == Phase_Files::Groups_Amplitudes) {
    const float f = std::sqrt(f2);
    reflections.FOBS(k, pat) = f;
    // The deviation of a root is that of the square divided by twice the root: f2 = 100 with 4
    // gives 10 with 0.2.
    reflections.SIGM(k, pat) = sf2 * 0.5f / f;
  } else if (Groups_As_Pattern(phi.Jvi)) {
    // The value stands for all equivalent reflections together: f2 = 100 with a multiplicity of 8
    // gives 800, and the deviation grows by the same factor.
    reflections.FOBS(k, pat) = f2 * static_cast<float>(r.Mult);
    reflections.SIGM(k, pat) = sf2 * static_cast<float>(r.Mult);
  } else {
    reflections.FOBS(k, pat) = std::max(r.Icalc0 / ratio, 1.0e-4f);
    reflections.SIGM(k, pat) = std::max(r.SigmaI, 2.0e-4f);
  }
}

}  // namespace

Reflection_Sums_Type REFLECTION_PASS(Run_Type& run, std::int32_t pat, std::int32_t ph, float scale_rel_var) {
  Pass_Type ps;
  ps.Pat = pat;
  ps.Ph = ph;
  ps.G = scale_rel_var;
  ps.D = &run.Model.Pattern_Data_Set(pat);
  ps.Ctx.Numerical = &run.Profile_Work.NUMERICAL_PROFILE;  // the table of the numerical shape
  const auto& it = ps.D->Items;
  const auto& phi = run.Model.Phase_Data_Set(ph).Items;
  // The headings are written before the test for an empty pattern below, so a phase without
  // reflections still leaves them in its files. The charge-flipping form gets no heading.
  if (Writes_Fourier_File(it.Fou) && Form_Of(it.Fou) != Fourier_Form::Charge_Flipping)
    Write_To(Fourier_Unit, "(A,I3,1X,A30)", " Phase No.: ", ph, Phase_Name(run.Model, ph, 30));
  if (it.Hkl != Reflection_File::None) Hkl_Header(run.Model, run.Reflections, pat, ph);
  // The count covers the reflections of the whole pattern, which is why the loop has to pick out
  // those of this phase by their code.
  const std::int32_t nref = Pattern_Reflections(run.Limits, run.Model, run.Reflections, pat);
  if (nref <= 0 || it.NPTS <= 0) return ps.Sums;
  ps.Dispersive = it.Uni == X_Unit::Time_Of_Flight || it.Uni == X_Unit::Energy;
  if (ps.Dispersive) ps.Tof = Load_TOF_Pattern(run, pat);
  // The shape is settled once from the phase and the pattern, before the listing and the loop that
  // both depend on it.
  ps.Npr = Phase_Npr(run.Model.Phase_Pattern_Data(ph, pat).Items.Npr, it.Npr);
  Reflection_Listing_Type listing(run, pat, ph, ps.Npr);
  for (std::int32_t i = 1; i <= nref; ++i) {
    if (Decode_Reflection(run.Reflections.IREFS(i, pat)).Phase != ph) continue;
    Reflection_Result_Type r;
    if (!Place(run.Model, run.Reflections, run.Profile_Work, run.Superspace, ps, i, r)) continue;
    // This fills the ratio, intensities and deviations that all the records below read, and it
    // needs the profile context that Place has just set.
    Reflection_Intensities(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, ps, r);
    Fourier_Record(run.Model, run.Reflections, ps, r);
    Hkl_Record(run.Model, run.Reflections, ps, r);
    Profile_Matching_Records(run.Model, ps, r);
    Grouping_Entry(run.Limits, run.Model, run.Reflections, ps, r);
    if (phi.Isy != Symmetry_Input::Symbol) {
      const Reflection_List irf = run.Model.Phase_Pattern_Data(ph, pat).Items.Irf;
      const float d = r.LP * Phase_Value(run.Model, ph, Phase_Slot::Scale, pat) * r.Corr;
      if ((irf == Reflection_List::Generated ||
           (Is_Negative_List(irf) && irf != Reflection_List::Integrated_Partial)) &&
          d != 0.0f)
        run.Reflections.BSFA(i, pat) = r.Iobs / d;
    }
    // Reflections with code 2 that are not listed take no row number, but they have already passed
    // through the record writers and entered the sums.
    if (r.Code == 2 && !Lists_Second_Wavelength(it.Ioc)) continue;
    ++ps.Sums.Count;
    // The count goes up before this test, so the caller gets the number of reflections even when
    // no listing is asked for. The steps below, including the one that stores FOBS, are then
    // skipped.
    if (it.Ioc == Reflection_Output::None) continue;
    listing.Row(ps.Sums.Count, r);
    if (Has_Resolution_File(it.Res))
      MICRO_STRUCTURE_REFLECTION(run.Limits, run.Model, run.Reflections, run.Profile_Work, run.Final_Output, pat, i,
                                 r.Icalc, r.Iobs);
    if (it.Uni == X_Unit::Time_Of_Flight) Tof_Irf_Table_Line(run.Model, run.Reflections, run.Profile_Work, run.Final_Output, pat, ph, i);
    // For a phase of the excluded kind, FOBS may already hold the packed entries of
    // Grouping_Entry, numbered by k and not by i; writing here would overwrite them.
    if (Model_Of(phi.Jbt) != Phase_Kind::Profile_Matching_Fixed)
      run.Reflections.FOBS(i, pat) = run.Reflections.FF(i, pat) / r.Ratio;
  }
  return ps.Sums;
}

}  // namespace ks
