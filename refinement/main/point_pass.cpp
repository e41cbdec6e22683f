// point_pass.cpp
// The per-point pass of a cycle.
//
// The reflections are computed on the calling thread, in the order of the points that first
// reach them (the structure factors behind them keep module storage and write the
// reflection tables). The points are then computed block by block on all threads: a block
// is a run of consecutive points whose reflections fit the ring of the pass at once, so that
// every reflection a point reads is in place before the block starts and none of them is
// overwritten while it runs. Each thread adds its points' terms to a normal matrix of its
// own; the shares are summed into RJAC and VX in thread order once the pattern is done.
#include "refinement/main/point_pass.hpp"

#include <omp.h>

#include <algorithm>
#include <array>
#include <span>
#include <limits>
#include <string>
#include <vector>

#include "refinement/control_file/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/numerical_profile.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/main/background.hpp"
#include "refinement/main/messages.hpp"
#include "refinement/main/normal_equations.hpp"
#include "refinement/profile/cw_fast_profile.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/structure_factors/cycle_structure_factors.hpp"

namespace ks {
namespace {

/// One point of a block: its number, abscissa and reflection range (first 0: none).
struct Point_Job_Type {
  std::int32_t I = 0;
  float X = 0.0f;
  std::int32_t First = 0, Last = 0;
};

/// What one thread of the pass writes: its profile context and its share of the normal
/// equations, aligned apart so that two threads never write into one cache line.
struct alignas(128) Thread_Work_Type {
  CW_Context_Type Context;
  Normal_Equations_Type Share;
};

int Pass_Threads() { return POINT_PASS_THREADS > 0 ? POINT_PASS_THREADS : omp_get_max_threads(); }

/// Rows of the pass's ring: room for twice the overlap limit, and at least the widest range
/// of a single point, so that a block always holds one point.
std::int32_t Ring_Slots(std::int32_t pat, std::int32_t npts) {
  std::int32_t widest = 1;
  for (std::int32_t i = 1; i <= npts; ++i) {
    const std::int64_t c = KR(i, pat);
    if (c == MaxREFLX) continue;
    const Point_Contrib_Type r = Decode_KR(c);
    if (r.NRef1 > 0 && r.NRef2 >= r.NRef1) widest = std::max(widest, r.NRef2 - r.NRef1 + 1);
  }
  return std::max(2 * std::max(MaxOVERL, 1), widest);
}

}  // namespace

Profile_Pair Profile_Pair_Of(std::int32_t uni, std::int32_t calc_mode) {
  switch (uni) {
    case 0:
      if (calc_mode == 1 || calc_mode == 5) return Profile_Pair::CW_Fast;
      if (calc_mode >= 10) return Profile_Pair::CW_PV;
      return Profile_Pair::CW_General;
    case 1:
      return Profile_Pair::TOF;
    case 2:
      return Profile_Pair::Energy;
    default:
      return Profile_Pair::None;
  }
}

void CALC_POINTS_CW(std::int32_t pat, bool& negative_gaussian, bool& negative_lorentzian) {
  negative_gaussian = negative_lorentzian = false;
  if (pat < 1 || pat > NPATT || !KR.Allocated() || !TXV.Allocated()) return;
  const std::int32_t npts =
      std::min<std::int32_t>(Pattern_Data_Set(pat).Items.NPTS, static_cast<std::int32_t>(KR.Extent(0)));
  if (npts <= 0) return;
  // The reflection terms are those of the general pair in every mode; the point routine
  // is that of the pattern's calculation mode.
  const CW_Pattern_Type p = Load_CW_Pattern(pat);
  const CW_Point_Routine_Type point_routine = CW_Point_Routine(CalcMode(pat));
  const std::int32_t n = p.NPar;
  const bool sums = std::abs(p.S.Job) < 2 && n > 0 && RJAC.Allocated() && VX.Allocated() &&
                    RJAC.Extent(0) >= n && RJAC.Extent(1) >= n && VX.Size() >= static_cast<std::size_t>(n);
  const std::int32_t slots = Ring_Slots(pat, npts);

  CW_Context_Type reflections;  // the calling thread's: it fills the ring
  Prepare_CW_Context(p, reflections, slots);
  reflections.Shape.Numerical = &NUMERICAL_PROFILE;
  // The phases' atoms are gathered once for the cycle; the reflections, all on this thread,
  // take |F|^2 and its structural derivatives from them.
  Cycle_Structure_Factors_Type structure_factors;
  if (Load_Cycle_Structure_Factors(pat, structure_factors))
    reflections.Structure_Factor = [&structure_factors](std::int32_t, std::int32_t r, std::int32_t ph,
                                                        const std::array<float, 3>& h, float s2, std::span<float> d) {
      return Cycle_Structure_Factor(structure_factors, r, ph, h, s2, d);
    };

  const int threads = std::max(1, Pass_Threads());
  std::vector<Thread_Work_Type> work(static_cast<std::size_t>(threads));
  for (Thread_Work_Type& tw : work) {
    CW_Context_Type& c = tw.Context;
    Prepare_CW_Context(p, c, 1);
    c.Shape.Numerical = &NUMERICAL_PROFILE;
    c.Shared_Ring = &reflections.Ring;
    if (sums) {
      Size_Normal_Equations(tw.Share, n);
      c.Vx = std::span<float>(tw.Share.Vx);
      c.Rjac = tw.Share.Rjac.data();
      c.Rjac_Ld = tw.Share.Ld;
    }
  }

  const bool each_point = BKG_EACH_CYCLE(pat);
  std::vector<Point_Job_Type> block;
  std::int32_t next = 1;
  std::int32_t i = 1;
  while (i <= npts) {
    // The next block: consecutive points whose reflections span at most `slots` rows.
    block.clear();
    std::int32_t low = std::numeric_limits<std::int32_t>::max();
    for (; i <= npts; ++i) {
      const std::int64_t c = KR(i, pat);
      if (c == MaxREFLX) continue;
      const Point_Contrib_Type r = Decode_KR(c);
      if (r.NRef1 != 0 && r.NRef2 != 0) {
        const std::int32_t block_low = std::min(low, r.NRef1);
        const std::int32_t high = std::max(next - 1, r.NRef2);
        if (!block.empty() && high - block_low + 1 > slots) break;  // the point opens the next block
        low = block_low;
      }
      NRef1(pat) = r.NRef1;
      NRef2(pat) = r.NRef2;
      ++N_POINTS_CALC(pat);
      if (r.NRef1 != 0 && r.NRef2 != 0) {
        ++N_POINTS_REFL(pat);
        for (std::int32_t j = next; j <= r.NRef2; ++j) {
          reflections.Negative_HG = reflections.Negative_HL = false;
          const float placed_at = REFS(j, 2, pat);
          Ycalc_CW(p, reflections, j);
          Follow_Geometric_Factor(p, reflections, j, placed_at);
          negative_gaussian = negative_gaussian || reflections.Negative_HG;
          negative_lorentzian = negative_lorentzian || reflections.Negative_HL;
        }
        next = std::max(next, r.NRef2 + 1);
        block.push_back({i, TXV(i, pat), r.NRef1, r.NRef2});
      } else if (each_point) {
        block.push_back({i, TXV(i, pat), 0, r.NRef2});
      }
    }
    const std::int64_t m = static_cast<std::int64_t>(block.size());
#pragma omp parallel for schedule(static) num_threads(threads)
    for (std::int64_t b = 0; b < m; ++b) {
      const Point_Job_Type& job = block[static_cast<std::size_t>(b)];
      CW_Context_Type& c = work[static_cast<std::size_t>(omp_get_thread_num())].Context;
      point_routine(p, c, job.I, job.X, job.First, job.Last);
    }
  }
  if (!sums) return;
  std::vector<Normal_Equations_Type> shares;
  shares.reserve(work.size());
  for (Thread_Work_Type& tw : work) shares.push_back(std::move(tw.Share));
  Sum_Normal_Equations(shares, n, RJAC.Data(), RJAC.Extent(0), VX.Data());
}

void Calc_Pattern_Points(std::int32_t pat, bool& negative_width) {
  negative_width = false;
  if (pat < 1 || pat > NPATT) return;
  WRITE_MESSAGE_NUM(" Calculation for pattern:", pat, 0.0f, 1);
  bool g = false, l = false;
  const std::int32_t uni = Pattern_Data_Set(pat).Items.Uni;
  switch (Profile_Pair_Of(uni, CalcMode(pat))) {
    case Profile_Pair::CW_General:
    case Profile_Pair::CW_Fast:
    case Profile_Pair::CW_PV:
      CALC_POINTS_CW(pat, g, l);
      break;
    case Profile_Pair::TOF:
      CALC_POINTS_TOF(pat, g, l);
      break;
    case Profile_Pair::Energy:
      CALC_POINTS_ENERGY(pat, g, l);
      break;
    case Profile_Pair::None:
      break;
  }
  const char* again = " The program continue ... but check FWHM parameters next run!";
  if (g) {
    WRITE_MESSAGE_NUM(" W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern:", pat, 0.0f, 1);
    WRITE_MESSAGE(again);
  }
  if (l) {
    WRITE_MESSAGE_NUM(" W A R N I N G: negative LORENTZIAN FWHM somewhere in pattern:", pat, 0.0f, 1);
    WRITE_MESSAGE(again);
  }
  negative_width = g || l;
}

}  // namespace ks
