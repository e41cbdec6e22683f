// refinement_analysis.cpp
// The analysis of a refined powder pattern after the last cycle, in the summary listing:
// global indicators, an expected Rp from simulated counting noise, effective numbers of
// reflections that account for overlap, counts of refined parameters by class, indicators
// of each phase, estimates of the factor by which standard deviations should be
// multiplied, parameters sharing a refinement code, warnings and a verdict.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/numerics/random_deviates.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflection_codes.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/background/background.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/profile_file.hpp"

namespace ks {

namespace {

/// a / b, and 0 when b is 0 (no points, no net intensity, no phase fractions).
float Quotient(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// Degrees per radian (180/pi): dividing an angle in degrees by it gives the radians that std::sin
// and std::cos take.
constexpr float Deg = 57.29578f;

/// Position of reflection j of pattern p corrected for the zero and displacement terms.
float Corrected_Position(const Model_Type& model, const Reflections_Type& reflections,
                         const Profile_Work_Type& profile_work, std::int32_t j, std::int32_t p, std::int32_t ph) {
  const auto& it = model.Pattern_Data_Set(p).Items;
  const float t = reflections.REFS(j, Refl_Col::Position, p), d = reflections.REFS(j, Refl_Col::D_Spacing, p);
  const float zero = model.GLOBAL_PARAMS(Global_Slot::Zero, p).Value;
  if (it.Uni == X_Unit::Time_Of_Flight) return t + zero + it.Dtt2_Total * d * d + profile_work.RESOLUTION_DATA(p).Zero_i;
  if (it.Uni == X_Unit::Energy) return t + zero + Quotient(it.Dtt2_Total, d * d);
  // Reads a phase's own correction term. A phase number outside 1 to NPHASE yields 0, so such a
  // reflection gets the pattern-wide terms alone and PHASE_PARAMS is not read out of range.
  const auto slot = [&](std::int32_t s) {
    return ph >= 1 && ph <= model.NPHASE ? model.PHASE_PARAMS(ph, s, p).Value : 0.0f;
  };
  // The displacement term follows cos(t) for neutron-like patterns and cos(t/2) for the others,
  // with t the full scattering angle in degrees. The sine term further down uses the full angle in
  // both cases.
  const float c = model.NEUTRON_LIKE(p) ? std::cos(t / Deg) : std::cos(t / 2.0f / Deg);
  return t + zero + (model.GLOBAL_PARAMS(Global_Slot::SyCos, p).Value + slot(Phase_Slot::SyCos_ph)) * c +
         slot(Phase_Slot::Zero_ph) +
         (model.GLOBAL_PARAMS(Global_Slot::SySin, p).Value + slot(Phase_Slot::SySin_ph)) * std::sin(t / Deg);
}

/// Point index of abscissa x in pattern p (npts points), limited to 1 .. npts.
std::int32_t Point_Index(const Model_Type& model, Patterns_Type& patterns, std::int32_t p, std::int32_t npts, float x) {
  const auto& it = model.Pattern_Data_Set(p).Items;
  std::int32_t i;
  if (it.CONST_STEP == 1 && it.Step != 0.0f) {
    // The 1.5 is 1 for the 1-based index plus 0.5 so that truncation rounds to the nearest point.
    // With Thmin 10, Step 0.05 and x 10.12, f is 2.4 + 1.5 = 3.9, which gives point 3 at 10.10.
    const float f = (x - it.Thmin) / it.Step + 1.5f;
    // Converting a float that does not fit into int32 is undefined behaviour, so large values are
    // replaced by plus or minus 2000000000 first. A NaN fails both comparisons and takes the
    // positive value.
    i = std::fabs(f) < 2.0e9f ? static_cast<std::int32_t>(f) : (f < 0.0f ? -2000000000 : 2000000000);
  } else {
    i = orvl::Locate_In_Sorted(patterns.TXV.Slot(p), npts, x);
  }
  // The upper bound is kept at 1 or more because std::clamp needs ordered bounds even when npts is
  // 0.
  return std::clamp(i, 1, std::max(npts, 1));
}

/// Unclamped point index of an excluded-region limit.
std::int32_t Limit_Index(const Model_Type& model, Patterns_Type& patterns, std::int32_t p, std::int32_t npts, float x) {
  // The result stays unclamped so that, on a constant-step pattern, a region lying wholly outside
  // the measured range matches no point. Clamping both its ends would turn it into 1..1 or
  // npts..npts and wrongly drop an end point.
  const auto& it = model.Pattern_Data_Set(p).Items;
  if (it.CONST_STEP == 1 && it.Step != 0.0f) {
    const float f = (x - it.Thmin) / it.Step + 1.5f;
    return std::fabs(f) < 2.0e9f ? static_cast<std::int32_t>(f) : (f < 0.0f ? -2000000000 : 2000000000);
  }
  return orvl::Locate_In_Sorted(patterns.TXV.Slot(p), npts, x);
}

/// Reflection phase and Code field of a packed reflection code.
std::int32_t Phase_Of(std::int32_t c) { return Decode_Reflection(c).Phase; }
std::int32_t Code_Of(std::int32_t c) { return Decode_Reflection(c).Code; }

/// Work data of one analysis, shared by both halves of the listing.
struct Analysis {
  // Vectors indexed by phase have nph + 1 elements and those indexed by refined parameter nfit +
  // 1, so the 1-based numbers index them directly and element 0 is unused.
  std::int32_t p = 0, nph = 0, nfit = 0;
  std::vector<float> x, fwhm_min, pos_min;
  std::vector<std::int32_t> nref, nprofp, nintdp;
  // Three values per phase for the windows of 1, 1/2 and 1/4 FWHM. The listing reuses this storage
  // in place: for a listed phase it holds effective numbers, then their ratio to the intensity
  // parameters, then degrees of freedom, then chi2. Moving one of those loops changes what the
  // later ones read.
  std::vector<std::array<float, 3>> enref;
  // cls holds 1 for global parameters, 2 for phase profile slots, 3 for propagation vectors and 4
  // for parameters that affect intensities. distinct counts the later uses of a code whose class
  // differs from the first.
  std::vector<std::int32_t> cls, occurrences, distinct;
  float rb_av = 0, rf_av = 0, E[3] = {0, 0, 0}, fwhm_step = 0, R[3] = {0, 0, 0};
  std::int32_t ntot = 0, nglob = 0, nprof = 0, nint = 0, po = 0;
  std::vector<bool> listed;
};

// Selects the phases that appear in the per-phase tables. The phase fractions test Irf alone, so a
// phase can have a share of the total area without being listed.
bool Listed_Phase(const Model_Type& model, std::int32_t ph, std::int32_t p) {
  const auto& pp = model.Phase_Pattern_Data(ph, p).Items;
  return pp.Contribution == 1 && pp.Irf != Reflection_List::Integrated;
}

/// Step 4 and 5: class of every refined parameter and how often its code occurs.
void Classify(Model_Type& model, Analysis& an) {
  // Walks through the parameter tables in a fixed order and lets the first use of a code decide
  // its class. Each refined code therefore enters at most one of the counters nglob, nprof and
  // nint, however many parameters share it. Changing the order of the loops changes these counts.
  const std::int32_t p = an.p, nfit = an.nfit;
  an.cls.assign(nfit + 1, 0);
  an.occurrences.assign(nfit + 1, 0);
  an.distinct.assign(nfit + 1, 0);
  std::vector<bool> seen(nfit + 1, false);
  const auto add = [&](std::int32_t k, std::int32_t cls, std::int32_t ph, bool profile) {
    // Numbers outside 1 to nfit, such as the 0 of an unrefined parameter, are ignored; this also
    // keeps the vector indices in range.
    if (k < 1 || k > nfit) return;
    ++an.occurrences[k];
    if (!seen[k]) {
      seen[k] = true;
      an.cls[k] = cls;
      if (cls == 1) ++an.nglob;
      if (ph >= 1 && cls > 1) {
        if (profile) {
          ++an.nprof;
          ++an.nprofp[ph];
        } else {
          ++an.nint;
          ++an.nintdp[ph];
        }
      }
    } else if (an.cls[k] != cls) {
      // A code used first by a global parameter and then by a phase slot ends with class 1, two
      // occurrences and distinct 1. It is counted in nglob but not in nprof.
      ++an.distinct[k];
    }
  };
  // The first match wins: global codes, then per phase its slots (preferred orientation,
  // slots 12 and 13, affects the intensities), propagation vectors and atoms.
  for (std::int32_t s = 1; s <= NGL; ++s) add(model.GLOBAL_PARAMS(s, p).Number, 1, 0, false);
  // Atoms of all phases stand in one table, phase after phase, and off is the number of atoms
  // before the current phase. With 10 atoms in phase 1 and 4 in phase 2, phase 2 reads rows 11 to
  // 14.
  std::int32_t off = 0;
  for (std::int32_t ph = 1; ph <= an.nph; ++ph) {
    for (std::int32_t s = 1; s <= MPAR; ++s) {
      const std::int32_t k = model.PHASE_PARAMS(ph, s, p).Number;
      const bool po = s == 12 || s == 13;
      // This test must come before add, which marks the code as seen. The flag is thus raised only
      // when a preferred-orientation slot is the first user of its code, not when it shares one
      // met earlier.
      if (po && k >= 1 && k <= nfit && !seen[k]) an.po = 1;
      add(k, po ? 4 : 2, ph, !po);
    }
    // Limiting the count to N_EQ bounds the vector index used in KVEC_PARAMS. The components are
    // added with profile set to true, so they count in nprof although their class is 3.
    const std::int32_t nvk = std::min(model.Phase_Data_Set(ph).Items.Nvk, N_EQ);
    for (std::int32_t v = 1; v <= nvk; ++v)
      for (std::int32_t c = 1; c <= 3; ++c) add(model.KVEC_PARAMS(ph, v, c).Number, 3, ph, true);
    for (std::int32_t a = off + 1; a <= off + model.NATM(ph); ++a)
      for (std::int32_t s = 1; s <= NAT_P; ++s) add(model.ATOM_PARAMS(a, s).Number, 4, ph, false);
    off += model.NATM(ph);
  }
}

void Write(const char* layout, const auto&... v) { orvl::Unit_Write(Sum_Unit, layout, v...); }

}  // namespace

// Computes all figures first and then writes the listing in order, since the later sections
// transform the per-phase numbers of the earlier ones. The spans are 0-based by phase while phases
// are numbered from 1. sum_iobs is both input and output: it enters with integrated intensities
// and leaves with fractions of their total, except for phases with Irf Integrated, which keep
// their input value.
void REFINEMENT_ANALYSIS(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                         Reflections_Type& reflections, const Profile_Work_Type& profile_work,
                         const Cycle_Setup_Type& cycle_setup, const Main_State_Type& main_state, std::int32_t pattern,
                         std::int32_t n_phases, std::int32_t n_refined, std::span<const float> chi2_intens,
                         std::span<const float> rbragg, std::span<const float> rf, std::span<float> sum_iobs) {
  if (pattern < 1 || pattern > NPATT) return;
  Analysis an;
  const std::int32_t p = pattern;
  an.p = p;
  // The phase count is limited by the size of sum_iobs because the fractions are written back
  // through that span without a further check.
  an.nph = std::clamp<std::int32_t>(n_phases, 0, std::min<std::int32_t>(NPHT, static_cast<std::int32_t>(sum_iobs.size())));
  an.nfit = std::max(n_refined, 0);
  const std::int32_t nph = an.nph;
  const auto& pd = model.Pattern_Data_Set(p);
  const auto& it = pd.Items;
  const auto& ag = pd.Agreement;
  // Without an allocated Y array the point count is 0, which skips both the noise simulation and
  // the search for overlapping neighbours.
  const std::int32_t npts = patterns.Y.Allocated()
                                ? std::clamp<std::int32_t>(it.NPTS, 0, static_cast<std::int32_t>(patterns.Y.Extent(0)))
                                : 0;
  // Looks up a per-phase value by 1-based phase number and gives 0 when the span is too short, so
  // callers may pass spans shorter than the number of phases.
  const auto at = [](std::span<const float> s, std::int32_t ph) {
    return ph >= 1 && static_cast<std::size_t>(ph) <= s.size() ? s[static_cast<std::size_t>(ph - 1)] : 0.0f;
  };
  an.x.assign(nph + 1, 0.0f);
  an.fwhm_min.assign(nph + 1, 1000.0f);
  an.pos_min.assign(nph + 1, 0.0f);
  an.nref.assign(nph + 1, 0);
  an.nprofp.assign(nph + 1, 0);
  an.nintdp.assign(nph + 1, 0);
  an.enref.assign(nph + 1, {0.0f, 0.0f, 0.0f});
  an.listed.assign(nph + 1, false);
  for (std::int32_t ph = 1; ph <= nph; ++ph) an.listed[ph] = Listed_Phase(model, ph, p);

  // 1. Phase fractions; with every phase of Irf 4 the fractions stay 0.
  float T = 0.0f;
  for (std::int32_t ph = 1; ph <= nph; ++ph)
    if (model.Phase_Pattern_Data(ph, p).Items.Irf != Reflection_List::Integrated) T += sum_iobs[ph - 1];
  for (std::int32_t ph = 1; ph <= nph; ++ph) {
    if (model.Phase_Pattern_Data(ph, p).Items.Irf == Reflection_List::Integrated) continue;
    // Areas of 300 and 100 give fractions 0.75 and 0.25. With Bragg R-factors of 4 and 8 the
    // weighted average is then 0.75 * 4 + 0.25 * 8 = 5.
    an.x[ph] = Quotient(sum_iobs[ph - 1], T);
    sum_iobs[ph - 1] = an.x[ph];
    an.rb_av += at(rbragg, ph) * an.x[ph];
    an.rf_av += at(rf, ph) * an.x[ph];
  }

  // 2 and 3. Expected R-factors from simulated counting noise; residual sums of four regions.
  const std::array<std::int32_t, 8> seed{};
  SET_RANDOM_SEED(seed);
  const std::int32_t nex = std::min(it.Nex, IEXCL);
  std::vector<std::pair<std::int32_t, std::int32_t>> excl;
  for (std::int32_t r = 0; r < nex; ++r)
    excl.emplace_back(Limit_Index(model, patterns, p, npts, pd.Excluded_Low[r]), Limit_Index(model, patterns, p, npts, pd.Excluded_High[r]));
  // When this flag is set, points whose KR is 0 also enter the sums; otherwise they are left out.
  // Points whose KR equals MaxREFLX are left out in both cases.
  const bool all_points = main_state.BKG_EACH_CYCLE(p);
  // Integer division leaves the remainder to the fourth region: 10 points give q = 2 and the
  // regions 1-2, 3-4, 5-6 and 7-10.
  const std::int32_t q = npts / 4;
  double A = 0.0;
  float S[4] = {0, 0, 0, 0};
  for (std::int32_t i = 1; i <= npts; ++i) {
    const std::int64_t kr = profile_work.KR(i, p);
    if (kr == limits.MaxREFLX || (kr == 0 && !all_points)) continue;
    bool skip = false;
    for (const auto& [lo, hi] : excl)
      if (lo <= i && i <= hi) skip = true;
    if (skip) continue;
    const float y = patterns.Y(i, p);
    // Intensity over variance is the factor that turns y into a counting scale, where the variance
    // equals the count. For y = 200 with variance 50, a is 4: a Poisson value is drawn around 800
    // and divided by 4 again, which restores a variance of 800 / 16 = 50.
    float a = Quotient(y, patterns.VAR(i, p));
    // A zero variance makes the quotient 0, and a negative intensity can make it negative. Using 1
    // instead keeps the division by a below well defined.
    if (a < 1e-4f) a = 1.0f;
    const float n = static_cast<float>(orvl::Random_Poisson(y * a));
    A += std::fabs(y - n / a);
    // The difference keeps its sign, so positive and negative misfits cancel within a region. A
    // large sum therefore points to a one-sided misfit there, such as a background set too low or
    // too high.
    const float d = y - patterns.YC(i, p);
    S[i <= q ? 0 : i <= 2 * q ? 1 : i <= 3 * q ? 2 : 3] += d;
  }
  const float exp_rp = 100.0f * Quotient(static_cast<float>(A), ag.All.SumYobs);
  const float exp_crp = 100.0f * Quotient(static_cast<float>(A), ag.All.SumYnet);

  // 4 and 5. Classes of the refined parameters.
  Classify(model, an);

  // 6. Reflections and effective numbers.
  std::int32_t K = 0;
  for (std::int32_t ph = 1; ph <= nph; ++ph) K += std::max(reflections.NREF(ph, p), 0);
  // The total over phases is limited to the rows that IREFS really has, and is 0 when the array is
  // not allocated, so that the loops below cannot index past its end.
  K = std::min(K, static_cast<std::int32_t>(reflections.IREFS.Allocated() ? reflections.IREFS.Extent(0) : 0));
  // W is the margin, in FWHM, by which excluded regions are widened for the reflection count. It
  // is 0 when the Dum setting does not ask for this; then only reflections centred inside a region
  // are dropped.
  const float W = it.Wdt * (Counts_Excluded_Peak_Range(model.RUN_ITEMS.Dum) ? 1.0f : 0.0f);
  std::int32_t first = 0, last = 0;
  float fwhm_sum = 0.0f;
  const float widths[3] = {1.0f, 0.5f, 0.25f};
  for (std::int32_t k = 1; k <= K; ++k) {
    const std::int32_t ph = Phase_Of(reflections.IREFS(k, p));
    const float F = reflections.REFS(k, Refl_Col::Fwhm, p), t = reflections.REFS(k, Refl_Col::Position, p);
    // The corrected position serves the exclusion test and the overlap search, which compare it
    // with measured abscissae and other corrected positions. The listing keeps the uncorrected
    // position t.
    const float P = Corrected_Position(model, reflections, profile_work, k, p, ph);
    bool skip = false;
    // With a region from 30 to 32, F = 0.1 and W = 5, reflections between 29.5 and 32.5 are
    // skipped.
    for (std::int32_t r = 0; r < nex; ++r)
      if (pd.Excluded_Low[r] - W * F <= P && P <= pd.Excluded_High[r] + W * F) skip = true;
    if (skip || Code_Of(reflections.IREFS(k, p)) != 1) continue;
    ++an.ntot;
    // A reflection whose phase number is outside 1 to nph still counts in ntot and in the average
    // width, but has no per-phase entry and a weight of 0.
    const bool own = ph >= 1 && ph <= nph;
    if (own) ++an.nref[ph];
    if (first == 0) first = k;
    last = k;
    fwhm_sum += F;
    if (own && F < an.fwhm_min[ph]) {
      an.fwhm_min[ph] = F;
      an.pos_min[ph] = t;
    }
    float G[3] = {0, 0, 0}, H[3] = {0, 0, 0};
    if (npts >= 1) {
      const std::int64_t kr = profile_work.KR(Point_Index(model, patterns, p, npts, P), p);
      // KR packs the first and last reflection numbers at a point as first + MaxREFLX * last. If
      // MaxREFLX were 1000, 15012 would unpack to 12 and 15. A KR of 0 gives a = 1 and b = 0, so
      // the loop does not run and the reflection counts as isolated.
      const std::int32_t a = std::max<std::int32_t>(static_cast<std::int32_t>(kr % limits.MaxREFLX), 1);
      const std::int32_t b =
          std::min<std::int32_t>(static_cast<std::int32_t>(kr / limits.MaxREFLX % limits.MaxREFLX), K);
      for (std::int32_t j = a; j <= b; ++j) {
        if (Code_Of(reflections.IREFS(j, p)) != 1) continue;
        const std::int32_t phj = Phase_Of(reflections.IREFS(j, p));
        const float Pj = Corrected_Position(model, reflections, profile_work, j, p, phj);
        const float xj = phj >= 1 && phj <= nph ? an.x[phj] : 0.0f;
        for (int c = 0; c < 3; ++c) {
          // The window is set by the width of reflection k, not that of its neighbour j. When k
          // lies in a..b it falls in its own window, so its own fraction is part of both G and H.
          if (P - widths[c] * F <= Pj && Pj <= P + widths[c] * F) {
            G[c] += xj;
            if (phj == ph) H[c] += xj;
          }
        }
      }
    }
    const float xk = own ? an.x[ph] : 0.0f;
    for (int c = 0; c < 3; ++c) {
      // Each reflection adds its phase fraction divided by the summed fractions in its window,
      // with a divisor of at least 1. In a single-phase pattern three coincident reflections add
      // 1/3 each, so together they count as one. An isolated reflection of a phase with fraction
      // 0.75 adds 0.75, not 1.
      an.E[c] += xk / std::max(G[c], 1.0f);
      // The per-phase number uses H, the neighbours of the same phase, so overlap with other
      // phases does not lower it.
      if (own) an.enref[ph][c] += xk / std::max(H[c], 1.0f);
    }
  }

  // 7. Averages and conversions of the first and last counted reflections.
  const float fwhm_av = Quotient(fwhm_sum, static_cast<float>(an.ntot));
  // With variable steps the mean step, (last - first) / (npts - 1), takes the place of Step. The
  // result is the average number of steps across one FWHM.
  if (it.CONST_STEP == 1)
    an.fwhm_step = Quotient(fwhm_av, it.Step);
  else if (npts >= 2)
    an.fwhm_step = Quotient(static_cast<float>(npts - 1) * fwhm_av, patterns.TXV(npts, p) - patterns.TXV(1, p));
  const float C1 = it.Dtt1_Total;
  // Converts a position to s = 1/d: C1/t for time of flight, t/C1 for energy and 2
  // sin(theta)/lambda for angles. A zero divisor gives 0.
  const auto s_of = [&](float t) {
    if (it.Uni == X_Unit::Time_Of_Flight) return Quotient(C1, t);
    if (it.Uni == X_Unit::Energy) return Quotient(t, C1);
    return Quotient(2.0f * std::sin(t / 2.0f / Deg), it.Lambda1);
  };
  // These are the first and last counted reflections in storage order. With none counted the
  // positions are 0, and the quotients derived from them are 0 too.
  const float t1 = first > 0 ? reflections.REFS(first, Refl_Col::Position, p) : 0.0f,
              t2 = last > 0 ? reflections.REFS(last, Refl_Col::Position, p) : 0.0f;
  const float s1 = s_of(t1), s2 = s_of(t2);
  const float D1 = Quotient(1.0f, s1), D2 = Quotient(1.0f, s2);
  const float st1 = Quotient(0.5f, D1), st2 = Quotient(0.5f, D2);

  // 8. Ratios.
  for (int c = 0; c < 3; ++c) an.R[c] = an.E[c] / static_cast<float>(std::max(an.nint, 1));

  // Listing, first half.
  Write("(/,/,A)", "       ----------------------------------------------------");
  Write("(A,I2,A)", "       -    ANALYSIS OF THE REFINEMENT FOR PATTERN # ", p, "   -");
  Write("(A,/,/)", "       ----------------------------------------------------");
  Write("(A,/)", " => GLOBAL INDICATORS:");
  Write("(A)", "    The first and last reflections appears at:");
  Write("(A,2F14.3)", "    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) => ", t1, t2);
  Write("(A,2F10.4)", "    s (angstroms-1) => ", s1, s2);
  Write("(A,2F10.4)", "    D (angstroms  ) => ", D1, D2);
  Write("(A,2F10.4)", "    sin(theta/lamb) => ", st1, st2);
  Write("(A,2F10.4,/)", "    Q (angstroms-1) => ", 25.132742f * st1, 25.132742f * st2);
  Write("(2(A,F8.4))", "    The average FWHM is: ", fwhm_av, "  Fwhm(av)/step = ", an.fwhm_step);
  Write("(/,A,4F11.2,A,/,A,F11.2,/)", " => Sum(Yiobs-Yical): ", S[0], S[1], S[2], S[3], " <- Four regions",
        "            Total ->  ", S[0] + S[1] + S[2] + S[3]);
  Write("(A,F8.2,A,F8.2)", "  Expected Rp (background uncorrected): ", exp_rp, " Observed-> ", ag.All.Rp);
  Write("(A,F8.2,A,F8.2)", "  Expected cRp(background   corrected): ", exp_crp, " Observed-> ", ag.All.RpConv);
  Write("(A,F8.2)", "  -> Ratio Rp/Exp=cRp/cExp: ", Quotient(ag.All.Rp, exp_rp));
  Write("(A,F8.2)", "  Weighted Average Bragg R-factor: ", an.rb_av);
  Write("(A,F8.2)", "  Weighted Average      RF-factor: ", an.rf_av);
  const float chi2 = ag.Chi2_Bragg;
  Write("(A,F8.2,/)", "  Reduced Chi-square : ", chi2);
  Write("(A,I6)", " => Total number of \"independent\" reflections: ", an.ntot);
  Write("(A,/,3(A,F6.1,/))", "    Effective number (account for resolution) of reflections: ",
        "                      at level p=1.00  :", an.E[0], "                      at level p=0.50  :", an.E[1],
        "                      at level p=0.25  :", an.E[2]);
  Write("(A,/,A,/,A,/,/,A,/,/,A,/)", "    A reflection contributes as x/(x+nearest), where \"x\"  ",
        "    is the fraction of the total area of the current phase and ",
        "   \"nearest\" is the number of adjacent reflections verifying the formula:",
        "    Postn-p*FWHM <= Postn(adjacent) <= Postn+p*FWHM ", "   \"nearest\" is weighted by the corresponding \"x(s)\" ");
  Write("(3(A,I6,/),A)", " =>             Number of global  refined parameters: ", an.nglob,
        "                Number of profile refined parameters: ", an.nprof,
        "    Number of intensity-affecting refined parameters: ", an.nint,
        "      (Preferred orientation belongs to this class)   ");
  Write("(/,A,3(/,A,F6.1))", " => (Effective Number of reflections)/(Number of intensity parameters)= refni",
        "      Ratio ( Optimistic view,p=0.25): ", an.R[2], "      Ratio (Pessimistic view,p=1.00): ", an.R[0],
        "      Ratio (   Eclectic view,p=0.50): ", an.R[1]);
  const bool rpa = Writes_Record_File(model.RUN_ITEMS.Rpa);
  if (rpa) {
    orvl::Unit_Write(Rpa_Unit, "(A,2F8.3)", "EXRP ", exp_rp, Quotient(ag.All.Rp, exp_rp));
    orvl::Unit_Write(Rpa_Unit, "(A,I5,3F8.2)", "REFL ", an.ntot, an.E[0], an.E[1], an.E[2]);
    orvl::Unit_Write(Rpa_Unit, "(A,3I5)", "REFP ", an.nglob, an.nprof, an.nint);
    orvl::Unit_Write(Rpa_Unit, "(A,3F8.2)", "SOLV ", an.R[0], an.R[1], an.R[2]);
  }
  Write("(/,A,/)", " => PHASE DEPENDENT INDICATORS:");
  Write("(A)", " => Positions and FWHM of the sharpest reflection");
  Write("(/,A,/)", "     Phase  2Theta/TOF  FWHM     Q       DQ      Delta   Dd/d(%)");
  for (std::int32_t ph = 1; ph <= nph; ++ph) {
    if (!an.listed[ph]) continue;
    // A phase without a counted reflection, or a data type without these figures, lists 0.
    const float t = an.pos_min[ph], F = an.fwhm_min[ph];
    float Q = 0, DQ = 0, dd = 0;
    if (t != 0.0f && (it.Uni == X_Unit::Time_Of_Flight || it.Uni == X_Unit::Energy)) {
      Q = it.Uni == X_Unit::Time_Of_Flight ? 12.566371f * Quotient(C1, t) : 12.566371f * Quotient(t, C1);
      DQ = F * Q / t;
      dd = 100.0f * F / t;
    } else if (t != 0.0f && it.Uni == X_Unit::Two_Theta) {
      Q = 12.566371f * Quotient(std::sin(t / 2.0f / Deg), it.Lambda1);
      // This is the derivative of Q = 4 pi sin(theta)/lambda with respect to two-theta in degrees,
      // times the width F. The factor is 2 pi * pi / 180 = 0.1096622.
      DQ = 0.1096622f * Quotient(F * std::cos(t / 2.0f / Deg), it.Lambda1);
      dd = 100.0f * Quotient(DQ, Q);
    }
    const float n_ops = static_cast<float>(model.Phase_Data_Set(ph).Space_Group.Multiplicity);
    // The factor is 2 pi squared. A shell of thickness dQ holds V * Q^2 * dQ / (2 pi^2) reciprocal
    // lattice points; dividing by the number of symmetry operations estimates the distinct
    // reflections, and the inverse of their density is the step. Q = 0 gives 0.
    const float delta = Quotient(n_ops * 19.739208f, cycle_setup.CELL_VOL(ph, p)[0] * Q * Q);
    Write("(I8,TR2,F9.2,F9.4,F9.4,2F9.5,F7.3)", ph, t, F, Q, DQ, delta, dd);
  }
  Write("(/,A,/,A,/)", "   Q ,DQ(FWHM in Q-space) and Delta are given in 1/angstroms",
        " Delta is the expected step between consecutive reflections at Q");
  Write("(A)", " Phase    %Cont  Nintdp  Nprofp   Nref      Enref(Effective)");
  Write("(A)", "                                         R:p=1  R:p=1/2  R:p=1/4");
  for (std::int32_t ph = 1; ph <= nph; ++ph) {
    if (!an.listed[ph]) continue;
    auto& e = an.enref[ph];
    Write("(TR1,I5,F8.2,3I8,3F8.2)", ph, 100.0f * an.x[ph], an.nintdp[ph], an.nprofp[ph], an.nref[ph], e[0], e[1],
          e[2]);
    // Turns the effective numbers into ratios in place. The degrees of freedom further down
    // multiply by the same max(nintdp, 1) to recover them, so both divisors must stay equal.
    for (auto& v : e) v /= static_cast<float>(std::max(an.nintdp[ph], 1));
    Write("(TR38,3F8.2)", e[0], e[1], e[2]);
  }
  Write("(7(A,/))", "  Where:", "  %Cont: percentage of the total integrated intensity (100x)",
        " Nintdp: Number of intensity-affecting refined parameters", " Nprofp: Number of profile refined parameters",
        "   Nref: Number \"independent\" contributing reflections",
        "  Enref: Effective Number of reflections for each p-value",
        "R:p=1/n: Ratio Enref(Effective)/Nintdp <- \"Solvability Index\" ");

  // Second half: standard deviations.
  Write("(/,A,/)", " => ANALYSIS OF STANDARD DEVIATIONS");
  for (std::int32_t ph = 1; ph <= nph; ++ph) {
    if (!an.listed[ph]) continue;
    auto& e = an.enref[ph];
    const float ni = static_cast<float>(an.nintdp[ph]), m = static_cast<float>(std::max(an.nintdp[ph], 1));
    // Recovers the effective number and subtracts the intensity parameters. From 60 reflections
    // and 20 parameters the ratio is 3, and 3 * 20 - 20 = 40. The floor of 1 keeps the chi2
    // division below from using zero or negative degrees of freedom.
    for (auto& v : e) v = std::max(1.0f, v * m - ni);
    Write("(A,I2,A,3F8.2)", "    Phase: ", ph, " Degrees of freedom for p=1, 1/2, 1/4: ", e[0], e[1], e[2]);
    for (auto& v : e) v = at(chi2_intens, ph) / v;
    Write("(A,A,3F8.2)", "             ", " Chi2 based on integrated intensities: ", e[0], e[1], e[2]);
  }
  // std::trunc drops the fraction towards zero. With 3 global and 12 profile parameters, 2000
  // points and a residual of 5000.7, the sum 3015.7 becomes 3015.
  const float X = std::trunc(static_cast<float>(an.nglob + an.nprof - ag.NPoints_Bragg) + ag.Bragg.Residual);
  // A zero denominator (E equal to Nint, chi2 = 0) lists 0 rather than an undefined figure.
  float Sc[3];
  // Continuing with X = 3015, an effective number of 120 and 20 intensity parameters give 3015 /
  // 100 + 1 = 31.15. The absolute value keeps the later square root real when there are more
  // parameters than effective reflections.
  for (int c = 0; c < 3; ++c) Sc[c] = std::fabs(Quotient(X, an.E[c] - static_cast<float>(an.nint)) + 1.0f);
  Write("(A,A,3F8.2)", "             ", " Calculated with Scott'S FORMULA     : ", Sc[0], Sc[1], Sc[2]);
  Write("(/,A,/,A,/,A,/,A)", " => Standard deviations concern the PRECISION of parameters and",
        "    represent ACCURACY only if there is no systematic errors",
        "    A better estimate of the accuracy of structural parameters",
        "    is obtained multiplying sigmas by the parameter SCOR");
  Write("(A,F8.4,A)", " -> SCOR = ", ag.Scor, " { Berar'S FORMULA}");
  Write("(A,F8.4,A)", " -> SCOR = ", std::sqrt(an.fwhm_step), " {Pawley'S FORMULA}");
  if (rpa) orvl::Unit_Write(Rpa_Unit, "(A,F10.4)", "SCOR ", ag.Scor);
  Write("(A)", " -> Application of modified Scott'S FORMULA");
  for (std::int32_t ph = 1; ph <= nph; ++ph) {
    if (model.Phase_Pattern_Data(ph, p).Items.Irf == Reflection_List::Integrated) continue;
    auto& e = an.enref[ph];
    for (auto& v : e) v = std::sqrt(std::fabs(Quotient(v, chi2)));
    Write("(A,3F8.4)", "    SCOR(p=1,1/2,1/4) = ", e[0], e[1], e[2]);
    // Phases 10 to 16 take two digits, as in the other per-phase records.
    if (rpa) orvl::Unit_Write(Rpa_Unit, ph < 10 ? "(A,I1,TR2,3F8.2)" : "(A,I2,TR2,3F8.2)", "SCOR", ph, e[0], e[1], e[2]);
  }
  Write("(A,3F8.4)", "    SCOR(expected Si) = ", std::sqrt(Quotient(Sc[0], chi2)),
        std::sqrt(Quotient(Sc[1], chi2)), std::sqrt(Quotient(Sc[2], chi2)));
  Write("(A,/,A)", "   Warning! Do not take into account Scott'S SCOR", "            These indicators are under test....");

  // Parameters sharing a code.
  Write("(/,A,/)", " => ANALYSIS OF CORRELATED PARAMETERS ");
  std::int32_t shared = 0, kinds = 0;
  for (std::int32_t k = 1; k <= an.nfit; ++k)
    if (an.occurrences[k] > 1) {
      Write("(A,I4,A,I4,A)", "  -> The parameter: ", k, " appears", an.occurrences[k], " times");
      ++shared;
    }
  Write("(A,I4,/)", "  -> The number of correlated parameters is :", shared);
  for (std::int32_t k = 1; k <= an.nfit; ++k)
    if (an.distinct[k] > 0) {
      Write("(A,I4,A)", " => WARNING!!!  Parameter: ", k, " -> correlation of distinct kind");
      ++kinds;
    }

  // Warnings and verdict.
  std::int32_t w = 4 * kinds, a = 0, b = 0;
  const float rb = an.rb_av;
  if (chi2 < 0.9f) {
    Write("(A,/,A,/,A,/,A)", " => WARNING!:", "  Reduced Chi-square  TOO LOW, probably the standard deviations",
          "  of the data are not correct and/or you are using an excessive", "  number of parameters");
    ++w;
  }
  if (an.po == 1 && (it.Job == Data_Job::Neutrons || it.Job == Data_Job::Neutrons_Tof)) {
    Write("(A,/,A)", " => WARNING!:", "  Are you really dealing with a preferred orientation problem?");
    ++w;
  }
  if (chi2 > 10.0f) {
    if (rb < 8.0f) {
      Write("(A,/,A,/,A)", " => WARNING!:", "  Reduced Chi-square  TOO HIGH, the model is probably good but",
            "  the residuals are dominated by systematic errors in profile.");
      if (rb > 5.0f) Write("(A)", "  Try to improve the peak shape model!");
    } else {
      Write("(A,/,A,/,A)", " => WARNING!:", "  Reduced Chi-square and average R-Bragg are TOO HIGH",
            "  the model should be improved  ");
      ++w;
    }
  } else if (rb < 5.0f) {
    // A chi2 of exactly 3 satisfies neither comparison and falls to 1, the verdict that the
    // refinement could still be improved.
    b = chi2 < 3.0f ? 10 : chi2 > 3.0f ? 5 : 1;
  } else if (rb < 8.0f) {
    b = 1;
  } else if (rb < 15.0f) {
    a = chi2 < 3.0f ? 5 : 1;
  } else {
    a = 1;
  }
  // Tests the ratio for the half-FWHM window. As the divisor is at least 1, a run without
  // intensity parameters is judged by its effective number of reflections alone.
  if (an.R[1] < 4.0f) {
    Write("(A,/,A)", " => WARNING!:", "  Eclectic-view-ratio is TOO LOW (<4), if there is no constraint");
    Write("(A)", "  your intensity-affecting parameters could be rather inaccurate !");
    ++w;
  }
  // Two or three warnings print no closing verdict. One warning still allows the sentences for b
  // of 1 or 5 and for a, but the very good verdict also requires w to be 0.
  if (w >= 4) {
    Write("(A)", " => Please, check carefully what are you doing!");
  } else if (w <= 1) {
    if (b == 1) Write("(A)", " => Your refinement could still be improved!");
    if (b == 5) Write("(A)", " => Your refinement seems to be rather good!");
    if (w == 0 && b == 10) Write("(A)", " => Your refinement seems to be very good!");
    if (a == 1)
      Write("(A,/,A)", " => Your Chi-square is NOT HIGH but the model could be improved", "    if the statistic is good enough!");
    if (a == 5)
      Write("(A,/,A)", " => Chi-square is LOW but the HIGH R-Bragg factor can be due to",
            "    a bad structural model and/or a rather poor statistic");
  }
}

}  // namespace ks
