// reflection_order.cpp
// Sorting the reflection list and the contribution range of every point.
#include "refinement/profile/reflection_order.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/math/parallel_team.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/superspace_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/profile/profile_listing.hpp"
#include "refinement/profile/profile_store.hpp"
#include "refinement/profile/tof_profile.hpp"

namespace ks {

std::int32_t Refl_Code(std::int32_t q, std::int32_t h, std::int32_t k, std::int32_t l, std::int32_t w) {
  const std::int32_t base = (l + 128) + 256 * (k + 128) + 65536 * (h + 128) + (1 << 24) * w;
  return q <= 8 ? base + (1 << 27) * q : -(base + (1 << 27) * (q - 8));
}

Point_Contrib_Type Decode_KR(const Limits_Type& limits, std::int64_t kr) {
  const std::int64_t m = limits.MaxREFLX > 0 ? limits.MaxREFLX : 1;
  // A range whose first reflection is MaxREFLX itself packs to a multiple of MaxREFLX above
  // the excluded-point code: read it back instead of losing its reflections.
  if (kr % m == 0 && kr > m) return {static_cast<std::int32_t>(m), static_cast<std::int32_t>(kr / m - 1)};
  return {static_cast<std::int32_t>(kr % m), static_cast<std::int32_t>(kr / m)};
}

namespace {

// Moves the elements offset+1 .. offset+count of column `col` of a (R, N) array by idx.
template <class A, class... I>
void Permute(A& a, std::int32_t offset, const std::vector<std::int32_t>& idx, I... rest) {
  using T = typename A::Value_Type;
  if (!a.Allocated()) return;
  std::vector<T> t(idx.size());
  for (std::size_t k = 0; k < idx.size(); ++k) t[k] = a(offset + idx[k], rest...);
  for (std::size_t k = 0; k < idx.size(); ++k) a(offset + static_cast<std::int32_t>(k) + 1, rest...) = t[k];
}

std::int32_t Reflection_Count(const Model_Type& model, const Reflections_Type& reflections, std::int32_t pat) {
  std::int32_t n = 0;
  for (std::int32_t ph = 1; ph <= std::min(model.NPHASE, NPHT); ++ph) n += reflections.NREF(ph, pat);
  return n;
}

// First point whose abscissa range reaches `value`, by the step or by bisection.
/// Time of one reflection's reach on one thread, in nanoseconds: two searches of the
/// abscissae of a pattern of some 70,000 points, most of their steps missing the caches.
constexpr double Reach_Ns = 200.0;

std::int32_t Point_Index(const Patterns_Type& patterns, const Pattern_Settings_Type& s, std::int32_t pat, std::int32_t npts, float value) {
  if (s.Equal_Step && s.Step != 0.0f) return orvl::Saturated_Int32((value - s.Thmin) / s.Step + 1.5);
  std::span<const float> x(&patterns.TXV(1, pat), static_cast<std::size_t>(npts));
  return orvl::Locate_In_Sorted(x, npts, value);
}

void Message_Num(const Messages_Type& messages, const std::string& text, std::int32_t n) { WRITE_MESSAGE(messages, text + orvl::Fortran_Write("(i6)", n)); }

void List_Reflections(const Messages_Type& messages, const Superspace_State_Type& superspace_record,
                      const Model_Type& model, const Reflections_Type& reflections, std::int32_t pat,
                      std::int32_t nref) {
  for (std::int32_t i = 1; i <= nref; ++i) {
    const std::int32_t code = reflections.IREFS(i, pat);
    const std::int32_t ph = Refl_Phase(code);
    const auto hkl = Refl_Indices(code);
    const bool kvec = ph >= 1 && ph <= NPHT && model.Phase_Data_Set(ph).Items.Nvk != 0;
    // A superspace reflection lists the 3 + d indices and the code of its own record.
    const bool superspace = ph >= 1 && ph <= NPHT && model.Phase_Data_Set(ph).Items.Superspace == 1;
    const SREFLECT_TYPE* rec = superspace ? superspace_record.Record(ph, pat, reflections.IHKL(i, pat)) : nullptr;
    const std::size_t nidx = rec ? rec->Indices.size() : 0;
    std::array<float, Refl_Col::Count> refs{};
    for (int c = 0; c < Refl_Col::Count; ++c) refs[c] = reflections.REFS(i, c + 1, pat);
    if (nidx >= 4 && nidx <= 6) {
      if ((i - 1) % 100 == 0) {
        static const char* extra[] = {"   M", "   M   N", "   M   N   P"};
        Write_Listing(std::string("   No.  Code       H   K   L") + extra[nidx - 4] +
                      "    Phase      Hw           2THETA/TOF    jLpAbs  d-spacing   tof_alfa  tof_beta");
        Write_Listing("");
      }
      Write_Listing(orvl::Fortran_Write("(1X,2I6,3X," + std::to_string(nidx) + "I4,i8,6F12.3)", i, rec->Scatter_Kind,
                                        rec->Indices, ph, refs));
      continue;
    }
    if ((i - 1) % 100 == 0) {
      Write_Listing(kvec ? "   No.  Code       H   K   L  IVK   Phase      Hw           2THETA/TOF    jLpAbs  d-spacing   tof_alfa  tof_beta"
                         : "   No.  Code       H   K   L  Phase      Hw           2THETA/TOF    jLpAbs  d-spacing   tof_alfa  tof_beta");
      Write_Listing("");
    }
    if (kvec)
      Write_Listing(orvl::Fortran_Write("(1X,2I6,3X,4I4,I8,6F12.3)", i, hkl.Component, hkl.H, hkl.K, hkl.L,
                                        reflections.IHKL(i, pat), ph, refs));
    else
      Write_Listing(orvl::Fortran_Write("(1X,2I6,3X,3I4,I6,6F12.3)", i, hkl.Component, hkl.H, hkl.K, hkl.L, ph, refs));
  }
  if (orvl::Unit_Is_Connected(LISTING_UNIT)) Flush_Output_Unit(messages, LISTING_UNIT);
}

void List_Points(const Messages_Type& messages, const Patterns_Type& patterns, const Pattern_Settings_Type& s, std::int32_t pat, std::int32_t npts,
                 const std::vector<std::array<std::int32_t, 2>>& nr) {
  const std::string label = X_Unit_Label(s.Uni);
  Write_Listing("");
  if (s.Equal_Step)
    Write_Listing(orvl::Fortran_Write("(a,f15.6,a,f15.6,a,f11.6,a,a)", " Pattern from ", s.Thmin, " to", s.Thmax,
                                      " in steps of ", s.Step, " ", label));
  else
    Write_Listing(orvl::Fortran_Write("(a,f15.6,a,f15.6,a,a)", "Pattern from ", s.Thmin, " to ", s.Thmax, " in ",
                                      label));
  Write_Listing("   " + label + "       Ytotal         Backg" + "         Ynet      Variance    K11    K21");
  for (std::int32_t p = 1; p <= npts; ++p) {
    const float b = patterns.BK(p, pat);
    Write_Listing(orvl::Fortran_Write("(1X,F12.3,3F14.2,F12.3,2I7)", patterns.TXV(p, pat), patterns.Y(p, pat), b, patterns.Y(p, pat) - b,
                                      patterns.VAR(p, pat), nr[p][0], nr[p][1]));
  }
  if (orvl::Unit_Is_Connected(LISTING_UNIT)) Flush_Output_Unit(messages, LISTING_UNIT);
}

[[noreturn]] void Overlap_Stop(const Messages_Type& messages, const Limits_Type& limits, const Pattern_Settings_Type& s,
                               std::int32_t pat, std::int32_t p, std::int32_t n) {
  Write_Listing(orvl::Fortran_Write("(a,i3)", " => Excessive peak overlap for pattern ", pat));
  Write_Listing(orvl::Fortran_Write("(a,i5,a,i5,a)", "    at the ", p, "th step there are ", n, " reflections"));
  Write_Listing(" => Solutions: ");
  Write_Listing(orvl::Fortran_Write("(a,f8.3)", "    Decrease the value of *WDT* which is now ", s.Wdt));
  Write_Listing("    Perhaps the FWHM parameters give too broad peaks");
  Write_Listing("    Change the starting values of FWHM parameters!");
  Write_Listing("    The maximun allowed number of reflections contributing");
  Write_Listing(orvl::Fortran_Write("(a,i6)", "    to a single point is: ", limits.MaxOVERL));
  WRITE_MESSAGE(messages, " Excessive peak overlap! (see *.OUT)");
  Profile_Stop(" Excessive peak overlap");
}

/// The range of each point lo..hi in nr: [0] the lowest reflection 1..nref whose reach
/// reach[i] = {first, last} holds the point, [1] the highest (both 0 where none does), in
/// time linear in the reflections and points: each sweep fills only the points that no
/// reflection before it in the sweep has filled, skipping the filled ones by a chain of
/// next-unfilled points (`chain`, room for hi - lo + 2 entries, that of point p at p - lo).
void Cover_Point_Run(const std::vector<std::array<std::int32_t, 2>>& reach, std::int32_t nref, std::int32_t lo,
                     std::int32_t hi, std::vector<std::array<std::int32_t, 2>>& nr, std::vector<std::int32_t>& chain) {
  const auto next = [&chain, lo](std::int32_t p) -> std::int32_t& { return chain[static_cast<std::size_t>(p - lo)]; };
  const auto unfilled = [&next](std::int32_t p) {
    std::int32_t q = p;
    while (next(q) != q) q = next(q);
    // Shorten the chain that was walked.
    while (next(p) != q) p = std::exchange(next(p), q);
    return q;
  };
  const auto sweep = [&](int column, std::int32_t from, std::int32_t to, std::int32_t step) {
    for (std::int32_t p = lo; p <= hi + 1; ++p) next(p) = p;
    for (std::int32_t i = from; i != to; i += step) {
      const auto [first, last] = reach[static_cast<std::size_t>(i)];
      if (last < lo || first > hi) continue;
      for (std::int32_t p = unfilled(std::max(first, lo)), end = std::min(last, hi); p <= end; p = unfilled(p + 1)) {
        nr[static_cast<std::size_t>(p)][column] = i;
        next(p) = p + 1;
      }
    }
  };
  sweep(0, 1, nref + 1, 1);   // the first reflection to reach a point is its lowest
  sweep(1, nref, 0, -1);      // the last one, its highest
}

/// Time of one point of a pattern in Cover_Point_Run on one thread, in nanoseconds, and of
/// a reflection that reaches none of the points of its run (two comparisons, twice): what
/// sizes the team of Cover_Points.
constexpr double Cover_Point_Ns = 30.0, Cover_Skip_Ns = 4.0;

/// Cover_Point_Run over every point 1..npts: the points in runs, one a thread, each run
/// going through every reflection. A point's lowest and highest reflection do not depend on
/// the runs, so the ranges are the same on any number of threads. Each run has a chain of
/// its own, of its points and one past the last.
void Cover_Points(const std::vector<std::array<std::int32_t, 2>>& reach, std::int32_t nref, std::int32_t npts,
                  std::vector<std::array<std::int32_t, 2>>& nr) {
  const int team = Order_Teams(nref, npts, omp_get_max_threads()).Cover;
  if (team <= 1) {
    std::vector<std::int32_t> chain(static_cast<std::size_t>(npts) + 1);
    Cover_Point_Run(reach, nref, 1, npts, nr, chain);
    return;
  }
  orvl::Parallel_Loop_Errors errors;
#pragma omp parallel for schedule(static) num_threads(team)
  for (int t = 0; t < team; ++t)
    errors.Run(t, [&] {
      const std::int32_t lo = 1 + static_cast<std::int32_t>(static_cast<std::int64_t>(npts) * t / team),
                         hi = static_cast<std::int32_t>(static_cast<std::int64_t>(npts) * (t + 1) / team);
      if (lo > hi) return;
      std::vector<std::int32_t> chain(static_cast<std::size_t>(hi - lo) + 2);
      Cover_Point_Run(reach, nref, lo, hi, nr, chain);
    });
  errors.Rethrow();
}

}  // namespace

Order_Teams_Type Order_Teams(std::int32_t nref, std::int32_t npts, int threads) {
  // A few milliseconds on one thread for a pattern of some 70,000 points and 20,000
  // reflections: short loops (orvl::Team_For_Short_Loop). A thread of the cover also sweeps
  // every reflection.
  const double reflections = static_cast<double>(std::max(nref, 0)), points = static_cast<double>(std::max(npts, 0));
  Order_Teams_Type t;
  t.Reach = std::min(orvl::Team_For_Short_Loop(Reach_Ns * reflections, threads), std::max(nref, 1));
  t.Cover = std::min(orvl::Team_For_Short_Loop(Cover_Point_Ns * points, threads,
                                               orvl::Short_Loop_Thread_Ns + Cover_Skip_Ns * reflections),
                     std::max(npts, 1));
  return t;
}

void SORT_REFLECTIONS(const Limits_Type& limits, const Model_Type& model, Reflections_Type& reflections,
                      Profile_Work_Type& profile_work, std::int32_t pat, std::int32_t maxsweeps, std::int32_t which) {
  std::int32_t offset = 0, count = 0;
  if (which == 1000) {
    count = Reflection_Count(model, reflections, pat);
  } else {
    for (std::int32_t ph = 1; ph < which && ph <= NPHT; ++ph) offset += reflections.NREF(ph, pat);
    if (which >= 1 && which <= NPHT) count = reflections.NREF(which, pat);
  }
  count = std::min(count, maxsweeps);
  if (count < 2 || offset + count > limits.MaxREFLX) return;
  // A stable sort gives the order of the odd-even transposition sort: equal positions keep
  // their order. Positions that are not numbers go last. The keys are taken out of the
  // reflection arrays once; a block already in order is left as it is.
  std::vector<std::pair<float, std::int32_t>> key(static_cast<std::size_t>(count));
  for (std::int32_t a = 1; a <= count; ++a)
    key[static_cast<std::size_t>(a - 1)] = {reflections.REFS(offset + a, Refl_Col::Position, pat), a};
  const auto before = [](const std::pair<float, std::int32_t>& a, const std::pair<float, std::int32_t>& b) {
    return !std::isnan(a.first) && (std::isnan(b.first) || a.first < b.first);
  };
  if (std::is_sorted(key.begin(), key.end(), before)) return;
  std::stable_sort(key.begin(), key.end(), before);
  std::vector<std::int32_t> idx(static_cast<std::size_t>(count));
  for (std::size_t a = 0; a < key.size(); ++a) idx[a] = key[a].second;
  // Every per-reflection array moves with its reflection, so that no flag, individual set
  // or instrumental term stays behind at the old place.
  Permute(reflections.IREFS, offset, idx, pat);
  for (int c = 1; c <= Refl_Col::Count; ++c) Permute(reflections.REFS, offset, idx, c, pat);
  Permute(reflections.MLT, offset, idx, pat);
  Permute(reflections.IHKL, offset, idx, pat);
  Permute(reflections.ICOD, offset, idx, pat);
  Permute(profile_work.GAM, offset, idx, pat);
  Permute(profile_work.HALFL, offset, idx, pat);
  Permute(profile_work.HALFG, offset, idx, pat);
  Permute(reflections.SPEC_REF, offset, idx, pat);
  for (auto* a : {&profile_work.GGI, &profile_work.CCI, &profile_work.ALFI, &profile_work.BETI, &profile_work.SL_I,
                  &profile_work.DL_I, &reflections.FF, &reflections.CORR, &reflections.ASFA, &reflections.BSFA,
                  &reflections.FHASEN})
    Permute(*a, offset, idx, pat);
}

void ORDER_REFLECTIONS(Run_Type& run, std::int32_t pat, std::int32_t npts) {
  Limits_Type& limits = run.Limits;
  Model_Type& model = run.Model;
  Patterns_Type& patterns = run.Patterns;
  Reflections_Type& reflections = run.Reflections;
  Profile_Work_Type& profile_work = run.Profile_Work;
  const Pattern_Settings_Type s = Load_Pattern_Settings(run.Model, run.Patterns, run.Profile_Work, pat);
  npts = std::clamp(npts, 0, limits.MaxPOINT);
  const std::int32_t nref = std::min(Reflection_Count(model, reflections, pat), limits.MaxREFLX);
  Message_Num(run.Messages, " Ordering reflections contributing to each point for pattern:", pat);
  if (model.NPHASE >= 2) SORT_REFLECTIONS(run.Limits, run.Model, run.Reflections, run.Profile_Work, pat, limits.MaxREFLX, 1000);
  // A time-of-flight or energy reflection reaches as far as its width (and exponential
  // tails): they are formed from the current parameters before the points take their
  // reflections.
  if (s.Uni == X_Unit::Time_Of_Flight || s.Uni == X_Unit::Energy) Place_Dispersive_Reflections(run, pat, nref);
  std::vector<std::array<std::int32_t, 2>> nr(static_cast<std::size_t>(npts) + 1, {0, 0});
  if (s.Ls3 != 0) {
    if (nref >= 1) List_Reflections(run.Messages, run.Superspace, model, reflections, pat, nref);
  }
  const float zero = model.GLOBAL_PARAMS(Global_Slot::Zero, pat).Value, sycos = model.GLOBAL_PARAMS(Global_Slot::SyCos, pat).Value,
              sysin = model.GLOBAL_PARAMS(Global_Slot::SySin, pat).Value;
  std::vector<std::array<std::int32_t, 2>> reach(static_cast<std::size_t>(std::max(nref, 0)) + 1, {1, 0});
  // Each reflection's reach on its own (two searches of the abscissae): on as many threads
  // as the reflections pay for, in runs taken as the threads come free, so that a thread
  // the machine schedules late holds the others up less.
  const int team = Order_Teams(nref, npts, omp_get_max_threads()).Reach;
  orvl::Parallel_Loop_Errors errors;
#pragma omp parallel for schedule(dynamic, 128) num_threads(team) if (team > 1)
  for (std::int32_t i = 1; i <= nref; ++i) errors.Run(i, [&] {
    const std::int32_t ph = std::clamp(Refl_Phase(reflections.IREFS(i, pat)), 1, NPHT);
    const Peak_Shape shape = model.Phase_Pattern_Data(ph, pat).Items.Npr;
    const float hw = reflections.REFS(i, Refl_Col::Fwhm, pat);
    float wl = s.Wdt * hw, wr = wl;
    if (shape == Peak_Shape::Split_Pseudo_Voigt) wr = s.Wdt * profile_work.HALFL(i, pat);
    const float x = reflections.REFS(i, Refl_Col::Position, pat);
    float shift = 0.0f;
    if (s.Uni == X_Unit::Two_Theta) {
      const float zph = model.PHASE_PARAMS(ph, Phase_Slot::Zero_ph, pat).Value,
                  cph = model.PHASE_PARAMS(ph, Phase_Slot::SyCos_ph, pat).Value,
                  sph = model.PHASE_PARAMS(ph, Phase_Slot::SySin_ph, pat).Value;
      const float g = s.NEUTRON_LIKE ? std::cos(x / 57.2958f) : std::cos(x / 2.0f / 57.2958f);
      shift = (zero + zph) + (sycos + cph) * g + (sysin + sph) * std::sin(x / 57.2958f);
    } else if (s.Uni == X_Unit::Time_Of_Flight) {
      const float d = reflections.REFS(i, Refl_Col::D_Spacing, pat);
      shift = zero + s.Zero_Irf + s.Dtt2_Fix * d * d;
      if (shape != Peak_Shape::TCH_Pseudo_Voigt) {
        wl = s.Wdt * (hw + 1.3862944f / reflections.REFS(i, Refl_Col::Tof_Alpha, pat));
        wr = s.Wdt * (hw + 1.3862944f / reflections.REFS(i, Refl_Col::Tof_Beta, pat));
      }
    } else if (s.Uni == X_Unit::Energy) {
      const float d = reflections.REFS(i, Refl_Col::D_Spacing, pat);
      shift = zero + s.Dtt2_Fix / (d * d);
    }
    std::int32_t first = Point_Index(patterns, s, pat, npts, x - wl + shift);
    std::int32_t last = Point_Index(patterns, s, pat, npts, x + wr + shift);
    first = std::min(std::max(first, 1), npts);
    last = std::min(last, npts);
    reach[static_cast<std::size_t>(i)] = {first, last};
  });
  Rethrow_Loop_Error(run.Messages, errors);
  // Each point's range: the lowest and the highest reflection whose reach holds it.
  Cover_Points(reach, nref, npts, nr);
  for (std::int32_t j = 0; j < std::min(s.Nex, IEXCL); ++j) {
    const auto [lo_x, hi_x] = std::pair{s.Excluded[j][0], s.Excluded[j][1]};
    if (s.Thmin >= hi_x) continue;
    const std::int32_t lo = std::max(Point_Index(patterns, s, pat, npts, lo_x), 1);
    const std::int32_t hi = std::min(Point_Index(patterns, s, pat, npts, hi_x), npts);
    for (std::int32_t p = lo; p <= hi; ++p) nr[p] = {0, 1};
    if (hi == npts) break;
  }
  for (std::int32_t p = 1; p <= npts; ++p) {
    if (nr[p][0] > 1) {
      nr[p][0] = 1;
      break;
    }
  }
  const std::int64_t mx = limits.MaxREFLX;
  for (std::int32_t p = 1; p <= npts; ++p) profile_work.KR(p, pat) = nr[p][0] + mx * nr[p][1];
  if (s.Ls2 == Cycle_Output::Corrected_Points) List_Points(run.Messages, patterns, s, pat, npts, nr);
  for (std::int32_t p = 1; p <= npts; ++p) {
    if (nr[p][0] < 1) continue;
    const std::int32_t n = nr[p][1] - nr[p][0] + 1;
    if (n > limits.MaxOVERL) Overlap_Stop(run.Messages, limits, s, pat, p, n);
  }
  std::int32_t found = 0;
  for (std::int32_t p = 1; p <= npts; ++p) {
    if (profile_work.KR(p, pat) != 0 && profile_work.KR(p, pat) != mx) {
      found = p;
      break;
    }
  }
  if (found == 0) Profile_Stop(" NO REFLECTIONS FOUND -> Check your input data");
  const std::int32_t r1 = Decode_KR(run.Limits, profile_work.KR(found, pat)).NRef1;
  if (r1 >= 1 && reflections.REFS(r1, Refl_Col::Position, pat) >= s.AsyLim && model.PHASE_PARAMS(1, Phase_Slot::Asy1, pat).Number != 0 &&
      s.Uni == X_Unit::Two_Theta) {
    Write_Listing(" => Asymmetry parameters usage invalid !!");
    WRITE_MESSAGE(run.Messages, " Asymmetry parameters usage invalid !! ... Check RLIM or diminish WDT!");
    Profile_Stop(" Asymmetry parameters usage invalid !!");
  }
  for (std::int32_t ph = 1; ph <= std::min(model.NPHASE, NPHT); ++ph) {
    const auto& p1 = model.PHASE_PARAMS(ph, Phase_Slot::Pref1, pat);
    const auto& p2 = model.PHASE_PARAMS(ph, Phase_Slot::Pref2, pat);
    if (std::fabs(p1.Value) <= 1.0e-7f && std::fabs(p2.Value) <= 1.0e-7f && p2.Number != 0) {
      Write_Listing(" => Preferred orientation usage invalid !!");
      WRITE_MESSAGE(run.Messages, " Preferred orientation usage invalid !!");
      Profile_Stop(" Preferred orientation usage invalid !!");
    }
  }
}

}  // namespace ks
