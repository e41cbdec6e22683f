// phase_rfactors.cpp
// The phase R-factors of a cycle: the Rietveld partition of the observed profile among the
// reflections of each phase, from the profile sums that the pattern's point pass gathered
// (pair_partition.hpp), or, for a pattern whose pass gathered none, from the profile values
// formed again here from the stored reflections.
#include "refinement/phase_rfactors/phase_rfactors.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/math/parallel_team.hpp"
#include "library/math/run_sums.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/numerical_profile.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/superspace_state.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/background/background.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/pair_partition/pair_partition.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/profile_listing.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/profile/tof_profile.hpp"

namespace ks {
namespace {

/// Reflections of a phase whose sums are formed apart: the sums of a phase with many
/// reflections add those of its runs of this many reflections in order, each run summed
/// reflection after reflection on the thread that takes it. A phase of no more reflections
/// (every bundled example) is summed one reflection after the other.
constexpr std::int32_t Phase_Run_Reflections = 4096;

/// Time of one reflection's terms of the sums on one thread, in nanoseconds (the scaled
/// PbSO4 problem of the cycle benchmark: some 1.2 ms for 19,000 reflections): the measure of
/// the sums' work, from which their team is chosen.
constexpr double Phase_Reflection_Ns = 60.0;

/// Sums of one phase over its reflections in one pattern.
struct Phase_Sums_Type {
  float I = 0.0f, dI = 0.0f, F = 0.0f, dF = 0.0f;  // Iobs, |Iobs - Icalc|, Fobs, |Fobs - Fcalc|
  float Mag_dI = 0.0f, Mag_C = 0.0f;               // reflections with a magnetic part
  float Pure_dI = 0.0f, Pure_C = 0.0f;             // pure magnetic reflections
  float Nuc_dI = 0.0f, Nuc_I = 0.0f;               // reflections with a nuclear part
};

bool Nuclear_And_Magnetic(const Phase_Items_Type& ph) {
  return Model_Of(ph.Jbt) == Phase_Kind::Crystal_Magnetic && ph.Isy == Symmetry_Input::Magnetic_Group;
}
bool Magnetic_Only(const Phase_Items_Type& ph) { return Is_Magnetic_Only(ph.Jbt); }

/// 0 nuclear, 1 magnetic, 2 both; a reflection of a superspace phase by the satellite indices
/// of its record: a satellite is magnetic, a main reflection nuclear.
std::int32_t Nuclear_Magnetic_Code(const Model_Type& model, const Reflections_Type& reflections,
                                   const Superspace_State_Type& superspace, std::int32_t phase, std::int32_t k,
                                   std::int32_t pat) {
  if (model.Phase_Data_Set(phase).Items.Superspace == 1) {
    const SREFLECT_TYPE* rec = superspace.Record(phase, pat, reflections.IHKL(k, pat));
    if (!rec) return 0;
    return std::any_of(rec->Indices.begin() + std::min<std::ptrdiff_t>(3, std::ssize(rec->Indices)), rec->Indices.end(),
                       [](std::int32_t m) { return m != 0; })
               ? 1
               : 0;
  }
  return reflections.Code_ph.Allocated() ? reflections.Code_ph(k, pat) : 0;
}

/// The magnetic part of |F|^2 of reflection k, kept by the point calculation in the tail of BK.
float Magnetic_F2(const Limits_Type& limits, const Patterns_Type& patterns, std::int32_t k, std::int32_t pat) {
  const std::int64_t i = std::int64_t{limits.MaxPOINT} - limits.MaxREFLX + k;
  return i >= 1 && i <= patterns.BK.Extent(0) ? patterns.BK(i, pat) : 0.0f;
}

/// Point of abscissa x: int((x - x1)/step + 1.5) on equal steps, else by bisection; 1..n.
std::int32_t Point_At(const Patterns_Type& patterns, const Pattern_Items_Type& it, std::int32_t pat, float x) {
  const std::int32_t n = it.NPTS;
  std::int64_t i = 1;
  if (it.CONST_STEP == 1 && it.Step != 0.0f) {
    const double v = std::floor(static_cast<double>((x - patterns.TXV(1, pat)) / it.Step) + 1.5);
    i = static_cast<std::int64_t>(std::clamp(v, -1.0e9, 1.0e9));
  } else {
    i = orvl::Locate_In_Sorted(std::span<const float>(&patterns.TXV(1, pat), static_cast<std::size_t>(n)), n, x);
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(i, 1, n));
}

bool Excluded(const Pattern_Data_Type& d, float pos) {
  for (std::int32_t r = 0; r < std::min(d.Items.Nex, IEXCL); ++r)
    if (pos >= d.Excluded_Low[static_cast<std::size_t>(r)] && pos <= d.Excluded_High[static_cast<std::size_t>(r)])
      return true;
  return false;
}

/// One reflection as the partition reads it: its position, the abscissae it reaches, its
/// weight (scale times geometric factor), intensity and what its profile is formed from.
struct Reflection_View_Type {
  bool Placed = false;
  float Pos = 0.0f, Lo = 0.0f, Hi = 0.0f, Weight = 0.0f, Intensity = 0.0f;
  Slot_Data_Type Cw;   ///< constant wavelength
  TOF_Slot_Type Tof;   ///< time of flight and energy
};

/// The profiles of a pattern as the point loop formed them: constant wavelength, time of
/// flight or energy.
struct Pattern_Profiles_Type {
  X_Unit Uni = X_Unit::Two_Theta;
  CW_Pattern_Type Cw;
  CW_Context_Type Ctx;
  TOF_Pattern_Type Tof;
};

Reflection_View_Type View_Of(const Model_Type& model, const Pattern_Profiles_Type& pp, std::int32_t k) {
  Reflection_View_Type v;
  const float w = model.Pattern_Data_Set(pp.Cw.Pat).Items.Wdt;
  if (pp.Uni == X_Unit::Two_Theta) {
    v.Cw = CW_Stored_Slot(pp.Cw, k);
    const Slot_Data_Type& sd = v.Cw;
    if (!std::isfinite(sd.Pos)) return v;
    v.Placed = true;
    v.Pos = sd.Pos, v.Lo = sd.Pos - w * sd.H, v.Hi = sd.Pos + w * sd.H;
    v.Weight = sd.Weight, v.Intensity = sd.Intensity;
    return v;
  }
  v.Tof = TOF_Stored_Slot(pp.Tof, k);
  const TOF_Slot_Type& sd = v.Tof;
  if (!sd.Placed) return v;
  const auto reach = TOF_Reach(pp.Tof, sd);
  v.Placed = true;
  v.Pos = sd.T, v.Lo = reach[0], v.Hi = reach[1];
  v.Weight = sd.Weight, v.Intensity = sd.Intensity;
  return v;
}

/// The normalised profile of the reflection at abscissa x (shape `profile`, reach `wdt` widths):
/// -1 beyond the reflection's range of a constant-wavelength pattern.
float Profile_At(const Pattern_Profiles_Type& pp, Profile_Context_Type& shape, const Reflection_View_Type& v,
                 Peak_Shape profile, float wdt, float x) {
  if (pp.Uni != X_Unit::Two_Theta) return TOF_Reflection_Profile(pp.Tof, shape, v.Tof, x);
  const Slot_Data_Type& sd = v.Cw;
  const float dd = x - sd.Pos;
  const float hs = profile == Peak_Shape::Split_Pseudo_Voigt && dd > 0.0f ? sd.HL : sd.H;
  if (!(hs > 0.0f) || (dd / hs) * (dd / hs) > wdt * wdt) return -1.0f;
  return CW_Reflection_Profile(pp.Cw, shape, sd, x);
}

/// The profile sums of one reflection of the partition.
struct Partition_Type {
  bool Used = false;
  float Omega_Sum = 0.0f, Pobs = 0.0f;
  Reflection_View_Type View;
};

/// What the sums of a phase take of one reflection: whether it takes part in the partition,
/// its weight and intensity (those of its view) and its profile sums.
struct Reflection_Sums_Type {
  bool Used = false;
  float Weight = 0.0f, Intensity = 0.0f, Omega_Sum = 0.0f, Pobs = 0.0f;
};

/// Whether reflection k of phase nph takes part in the partition (placed, outside the
/// excluded regions); its view in `part`.
bool Partitioned(const Model_Type& model, const Reflections_Type& reflections, const Pattern_Profiles_Type& pp, std::int32_t nph, std::int32_t k,
                 Partition_Type& part) {
  const std::int32_t pat = pp.Cw.Pat;
  if (Refl_Phase(reflections.IREFS(k, pat)) != nph) return false;
  const Pattern_Data_Type& d = model.Pattern_Data_Set(pat);
  part.View = View_Of(model, pp, k);
  if (!part.View.Placed) return false;
  return !(d.Items.Nex >= 1 && Excluded(d, part.View.Pos));
}

/// The profile sums of every reflection of phase nph, each pair's profile formed again from
/// the stored reflections: for a pattern whose point pass gathered no sums.
void Form_Partition(const Limits_Type& limits, Model_Type& model, const Patterns_Type& patterns,
                    const Reflections_Type& reflections, const Profile_Work_Type& profile_work,
                    const Messages_Type& messages, Pattern_Profiles_Type& pp, std::int32_t nph, std::int32_t nref,
                    std::vector<Partition_Type>& parts) {
  const std::int32_t pat = pp.Cw.Pat;
  const auto& txv = patterns.TXV;
  const Pattern_Items_Type& it = model.Pattern_Data_Set(pat).Items;
  const Peak_Shape profile = pp.Cw.Phases[nph].Settings.Npr;
  // What the partition takes of each point, whatever the reflection: its width, the
  // observed share of its calculated profile, and whether any reflection reaches it at all.
  const std::int32_t npts = it.NPTS;
  std::vector<float> step(static_cast<std::size_t>(npts) + 1, 0.0f), share(step.size(), 0.0f);
  std::vector<char> reached(step.size(), 0);
  for (std::int32_t i = 1; i <= npts; ++i) {
    const std::int64_t c = profile_work.KR(i, pat);
    if (c == limits.MaxREFLX) continue;
    const Point_Contrib_Type pc = Decode_KR(limits, c);
    if (pc.NRef1 == 0 || pc.NRef2 == 0) continue;
    reached[static_cast<std::size_t>(i)] = 1;
    step[static_cast<std::size_t>(i)] = Partition_Point_Step(model, patterns, pat, i);
    share[static_cast<std::size_t>(i)] = Partition_Point_Share(model, patterns, pat, i);
  }
  // The profile sums of every reflection of the phase, on all threads (each with a shape
  // context of its own).
  // A reflection's profile over its points costs some microseconds: the team is what that
  // work pays for.
  constexpr double Reflection_Ns = 3000.0;
  const int team = orvl::Team_For_Work(static_cast<double>(nref) * Reflection_Ns, omp_get_max_threads());
  std::vector<Profile_Context_Type> shapes(static_cast<std::size_t>(team), pp.Ctx.Shape);
  orvl::Parallel_Loop_Errors errors;
#pragma omp parallel num_threads(team) if (team > 1)
  {
    Profile_Context_Type& shape = shapes[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(dynamic, 16)
    for (std::int32_t k = 1; k <= nref; ++k)
      errors.Run(k, [&] {
        Partition_Type& part = parts[static_cast<std::size_t>(k)];
        if (!Partitioned(model, reflections, pp, nph, k, part)) return;
        const Reflection_View_Type& sd = part.View;
        const std::int32_t i1 = Point_At(patterns, it, pat, sd.Lo), i2 = Point_At(patterns, it, pat, sd.Hi);
        float omega_sum = 0.0f, pobs = 0.0f;
        for (std::int32_t i = i1; i <= i2; ++i) {
          const std::size_t ii = static_cast<std::size_t>(i);
          if (!reached[ii]) continue;
          const float value = Profile_At(pp, shape, sd, profile, it.Wdt, txv(i, pat));
          if (value < 0.0f) continue;  // beyond the reflection's range
          const float omega = value * step[ii];
          omega_sum += omega;
          pobs += share[ii] * omega;
        }
        part.Used = true;
        part.Omega_Sum = omega_sum;
        part.Pobs = pobs;
      });
  }
  Rethrow_Loop_Error(messages, errors);
}

/// The sums of phase nph in one pattern from the profile sums of its reflections: those the
/// point pass gathered (`gathered`), or else formed again here.
void Phase_Pass(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
                Profile_Work_Type& profile_work, const Messages_Type& messages, Superspace_State_Type& superspace,
                Pattern_Profiles_Type& pp, std::int32_t nph, std::int32_t nref, const Partition_Sums_Type* gathered,
                Phase_Sums_Type& s) {
  const std::int32_t pat = pp.Cw.Pat;
  const auto& irefs = reflections.IREFS;
  const Pattern_Items_Type& it = model.Pattern_Data_Set(pat).Items;
  const Phase_Items_Type& phi = model.Phase_Data_Set(nph).Items;
  const bool nucmag = Nuclear_And_Magnetic(phi);
  const bool stored = Model_Of(phi.Jbt) == Phase_Kind::Profile_Matching_Fixed;
  // The sums formed here are kept for every reflection; those the point pass gathered are
  // taken one reflection at a time (a reflection's view reads only its own entries of the
  // store, which the loop below changes after it).
  std::vector<Partition_Type> parts;
  if (gathered == nullptr) {
    parts.resize(static_cast<std::size_t>(std::max(nref, 0)) + 1);
    Form_Partition(limits, model, patterns, reflections, profile_work, messages, pp, nph, nref, parts);
  }
  const Pattern_Data_Type& data = model.Pattern_Data_Set(pat);
  // What the sums take of reflection k; `taken` is the caller's room for its view.
  const auto part_of = [&](std::int32_t k, Partition_Type& taken) -> Reflection_Sums_Type {
    if (gathered == nullptr) {
      const Partition_Type& part = parts[static_cast<std::size_t>(k)];
      return {part.Used, part.View.Weight, part.View.Intensity, part.Omega_Sum, part.Pobs};
    }
    Reflection_Sums_Type r;
    if (pp.Uni == X_Unit::Two_Theta) {
      // Of the stored reflection only what the sums take: not its widths and shape values.
      if (Refl_Phase(irefs(k, pat)) != nph) return r;
      const Stored_Reflection_Type sd = CW_Stored_Reflection(pp.Cw, k);
      if (!std::isfinite(sd.Pos) || (data.Items.Nex >= 1 && Excluded(data, sd.Pos))) return r;
      r.Weight = sd.Weight, r.Intensity = sd.Intensity;
    } else {
      taken = Partition_Type{};
      if (!Partitioned(model, reflections, pp, nph, k, taken)) return r;
      r.Weight = taken.View.Weight, r.Intensity = taken.View.Intensity;
    }
    r.Used = true;
    r.Omega_Sum = static_cast<float>(gathered->Omega_Sum[static_cast<std::size_t>(k)]);
    r.Pobs = static_cast<float>(gathered->Pobs[static_cast<std::size_t>(k)]);
    return r;
  };
  // Adds reflection k, whose partition is `part` and nuclear-magnetic code nm, into `sums`;
  // the observed over calculated intensity comes back.
  const auto add = [&](std::int32_t k, const Reflection_Sums_Type& part, std::int32_t nm, Phase_Sums_Type& sums) {
    const float omega_sum = part.Omega_Sum, pobs = part.Pobs;
    const float dscale = part.Weight;  // scale x Lorentz-polarisation
    const float kk = dscale * part.Intensity;
    const float icalc = std::max(kk * omega_sum, 1.0e-8f);
    float iobs = kk > 1.0e-4f ? kk * pobs : pobs;
    iobs = std::max(iobs, 1.0e-8f);
    const float fobs = dscale != 0.0f ? std::sqrt(std::fabs(iobs / dscale)) : 0.0f;
    const float fcalc = dscale != 0.0f ? std::sqrt(std::fabs(icalc / dscale)) : 0.0f;
    sums.I += iobs;
    sums.dI += std::fabs(iobs - icalc);
    sums.F += fobs;
    sums.dF += std::fabs(fobs - fcalc);
    if (nucmag) {
      const float km = dscale * reflections.CORR(k, pat) * Magnetic_F2(limits, patterns, k, pat);
      const float mobs = km * pobs, mcalc = km * omega_sum;
      if (nm != 0) sums.Mag_dI += std::fabs(mobs - mcalc), sums.Mag_C += mcalc;
      if (nm == 1) sums.Pure_dI += std::fabs(mobs - mcalc), sums.Pure_C += mcalc;
      if (nm != 1) sums.Nuc_dI += std::fabs(iobs - icalc), sums.Nuc_I += iobs;
    }
    return kk * omega_sum <= 1.0e-8f ? 1.0f : iobs / icalc;
  };
  if (stored) {
    // The stored intensities become the observed ones, each reflection after the one before
    // it: the second wavelength's copy of a reflection takes the first one's.
    Partition_Type taken;
    std::map<std::tuple<int, int, int, int>, std::int32_t> first_of;
    for (std::int32_t k = 1; k <= nref; ++k) {
      const Reflection_Sums_Type part = part_of(k, taken);
      if (!part.Used) continue;
      const std::int32_t code = irefs(k, pat);
      const std::int32_t nm = Nuclear_Magnetic_Code(model, reflections, superspace, nph, k, pat);
      const float g = add(k, part, nm, s);
      const auto hkl = Refl_Indices(code);
      const auto key = std::make_tuple(hkl.H, hkl.K, hkl.L, nm);
      const std::int32_t g3 = (code / (1 << 24)) % 8;
      const auto found = first_of.find(key);
      if (g3 >= 2 && it.Uni == X_Unit::Two_Theta && found != first_of.end()) {
        reflections.FF(k, pat) = reflections.FF(found->second, pat);
      } else {
        reflections.FF(k, pat) *= g;
      }
      first_of.emplace(key, k);
    }
    return;
  }
  // The reflections in runs, each summed in reflection order on its own, on as many threads
  // as their work pays for; the runs' sums are then added in run order, so that they do not
  // depend on the threads.
  orvl::Parallel_Loop_Errors errors;
  const std::vector<Phase_Sums_Type> run_sums = orvl::Sums_Of_Runs<Phase_Sums_Type>(
      nref, Phase_Run_Reflections, Phase_Reflection_Ns, errors,
      [&](std::int32_t first, std::int32_t last, Phase_Sums_Type& sums) {
        Partition_Type taken;
        for (std::int32_t k = first; k <= last; ++k) {
          const Reflection_Sums_Type part = part_of(k, taken);
          if (part.Used) (void)add(k, part, Nuclear_Magnetic_Code(model, reflections, superspace, nph, k, pat), sums);
        }
      });
  Rethrow_Loop_Error(messages, errors);
  for (std::size_t r = 0; r < run_sums.size(); ++r) {
    const Phase_Sums_Type& b = run_sums[r];
    if (r == 0) {
      s = b;
      continue;
    }
    s.I += b.I, s.dI += b.dI, s.F += b.F, s.dF += b.dF;
    s.Mag_dI += b.Mag_dI, s.Mag_C += b.Mag_C, s.Pure_dI += b.Pure_dI, s.Pure_C += b.Pure_C;
    s.Nuc_dI += b.Nuc_dI, s.Nuc_I += b.Nuc_I;
  }
}

void Listing_Record(std::string_view format, auto... v) {
  if (orvl::Unit_Is_Connected(LISTING_UNIT)) (void)orvl::Unit_Write(LISTING_UNIT, format, v...);
}

void Report_Phase(const Model_Type& model, const Cycle_State_Type& cycle, const Messages_Type& messages, std::int32_t ph, std::int32_t pat, bool listing) {
  const Phase_Items_Type& phi = model.Phase_Data_Set(ph).Items;
  const float rb = cycle.RBRAGG_CURRENT(ph, pat), rf = cycle.RF_CURRENT(ph, pat);
  if (Magnetic_Only(phi)) {
    if (listing) Listing_Record("(A,I3,/,A,E10.3)", " => Phase:", ph, " => Magnetic R-factor:", rb);
    WRITE_MESSAGE_NUM(messages, " => Phase:", ph, 0.0f, 1);
    WRITE_MESSAGE_NUM(messages, " => Magnetic R-factor:", 0, rb, 2);
    return;
  }
  if (listing)
    Listing_Record("(A,I3,2(/,A,E10.3))", " => Phase:", ph, " =>    Bragg R-factor:", rb, " =>    RF-factor     :", rf);
  WRITE_MESSAGE_NUM(messages, " => Phase:", ph, 0.0f, 1);
  WRITE_MESSAGE_NUM(messages, " =>    Bragg R-factor:", 0, rb, 2);
  WRITE_MESSAGE_NUM(messages, " =>    RF-factor     :", 0, rf, 2);
  if (!Nuclear_And_Magnetic(phi)) return;
  const float rn = cycle.R_NUCLEAR(ph, pat), rm = cycle.R_MAGNETIC(ph, pat), rp = cycle.R_PURE_MAGNETIC(ph, pat);
  WRITE_MESSAGE_NUM(messages, " =>      Nuclear  R-factor:", 0, rn, 2);
  WRITE_MESSAGE_NUM(messages, " =>      Magnetic R-factor:", 0, rm, 2);
  WRITE_MESSAGE_NUM(messages, " => Pure Magnetic R-factor:", 0, rp, 2);
  if (listing)
    Listing_Record("(A,I3,3(/,A,E10.3))", " => Phase:", ph, " =>       Nuclear R-factor:", rn,
                   " =>      Magnetic R-factor:", rm, " => Pure Magnetic R-factor:", rp);
}

}  // namespace

void PHASE_RFACTORS(Run_Type& run, std::int32_t flags, std::int32_t q) {
  const bool listing = (flags & 1) != 0;
  const Run_Job cry = run.Model.RUN_ITEMS.Cry;
  const std::int32_t nphase = std::min(run.Model.NPHASE, NPHT);
  for (std::int32_t pat = 1; pat <= std::min(run.Model.NPATTERNS, NPATT); ++pat) {
    const Pattern_Items_Type& it = run.Model.Pattern_Data_Set(pat).Items;
    if (it.PATTERN_REFINED != 1) continue;
    if (listing) Listing_Record("(/,A,I3)", " => ---------> Pattern#", pat);
    WRITE_MESSAGE_NUM(run.Messages, " => ---------> Pattern#", pat, 0.0f, 1);
    const std::int32_t nref = Partition_Reflections(run.Limits, run.Model, run.Reflections, pat);
    // The profile sums that the pattern's point pass gathered, if it did.
    const Partition_Sums_Type* gathered = Gathered_Partition(run.Model, run.Patterns, run.Cycle, pat, nref);
    bool loaded = false;
    Pattern_Profiles_Type prof;
    for (std::int32_t ph = 1; ph <= nphase; ++ph) {
      const Phase_Pattern_Items_Type& pp = run.Model.Phase_Pattern_Data(ph, pat).Items;
      const bool contributes = pp.Contribution == 1;
      if ((Is_Integrated_List(pp.Irf) && contributes) || cry == Run_Job::Single_Crystal) {
        if (run.Model.Pattern_Data_Set(pat).Items.Uni == X_Unit::Laue)
          RFACT_LAUE_INTENS(run, pat, ph, 0, q);
        else
          RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup,
                           run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export,
                           run.Main, pat, ph, 0, q);
        continue;
      }
      // A phase marked idle contributes to no refined pattern.
      if (!contributes || run.Model.INTEGRATED_DATA(pat) || run.Model.Phase_Data_Set(ph).Items.PHASE_IDLE != 0) continue;
      if (!loaded) {
        prof.Uni = it.Uni;
        if (it.Uni == X_Unit::Time_Of_Flight || it.Uni == X_Unit::Energy) {
          prof.Tof = Load_TOF_Pattern(run, pat);
          prof.Cw = prof.Tof.Base;
        } else {
          prof.Cw = Load_CW_Pattern(run, pat);
        }
        Prepare_CW_Context(prof.Cw, prof.Ctx, 1);
        prof.Ctx.Shape.Numerical = &run.Profile_Work.NUMERICAL_PROFILE;
        loaded = true;
      }
      Phase_Sums_Type s;
      Phase_Pass(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Superspace, prof, ph, nref, gathered, s);
      run.Cycle.RBRAGG_CURRENT(ph, pat) = 100.0f * s.dI / std::max(1.0f, s.I);
      run.Cycle.RF_CURRENT(ph, pat) = 100.0f * s.dF / std::max(1.0f, s.F);
      const Phase_Items_Type& phi = run.Model.Phase_Data_Set(ph).Items;
      if (Nuclear_And_Magnetic(phi)) {
        run.Cycle.R_MAGNETIC(ph, pat) = 100.0f * s.Mag_dI / std::max(1.0f, s.Mag_C);
        run.Cycle.R_PURE_MAGNETIC(ph, pat) = 100.0f * s.Pure_dI / std::max(1.0f, s.Pure_C);
        run.Cycle.R_NUCLEAR(ph, pat) = phi.MAG_ONLY != 0 ? 0.0f : 100.0f * s.Nuc_dI / std::max(1.0f, s.Nuc_I);
      }
      Report_Phase(run.Model, run.Cycle, run.Messages, ph, pat, listing);
    }
  }
}

}  // namespace ks
