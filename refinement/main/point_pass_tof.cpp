// point_pass_tof.cpp
// The per-point pass of time-of-flight and energy-dispersive patterns.
//
// As for constant wavelength, the reflections are computed on the calling thread in the
// order of the points that first reach them, and the points block by block on all threads:
// a block is a run of consecutive points whose reflections fit the ring at once. Each
// thread adds its points' terms to a normal matrix of its own; the shares are summed into
// RJAC and VX in thread order once the pattern is done.
#include <omp.h>

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/main/background.hpp"
#include "refinement/main/normal_equations.hpp"
#include "refinement/main/point_pass.hpp"
#include "refinement/profile/energy_profile.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/profile/tof_profile.hpp"
#include "refinement/structure_factors/cycle_structure_factors.hpp"

namespace ks {
namespace {

struct Point_Job_Type {
  std::int32_t I = 0;
  float X = 0.0f;
  std::int32_t First = 0, Last = 0;
};

struct alignas(128) Thread_Work_Type {
  TOF_Context_Type Context;
  Normal_Equations_Type Share;
};

/// Rows of the ring: twice the overlap limit, and at least the widest range of one point.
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

using Ycalc_Fn = void (*)(const TOF_Pattern_Type&, TOF_Context_Type&, std::int32_t);
using Deriv_Fn = float (*)(const TOF_Pattern_Type&, TOF_Context_Type&, std::int32_t, float, std::int32_t, std::int32_t);

void Dispersive_Pass(std::int32_t pat, Ycalc_Fn ycalc, Deriv_Fn deriv, bool& negative_gaussian,
                     bool& negative_lorentzian) {
  negative_gaussian = negative_lorentzian = false;
  if (pat < 1 || pat > NPATT || !KR.Allocated() || !TXV.Allocated()) return;
  const std::int32_t npts =
      std::min<std::int32_t>(Pattern_Data_Set(pat).Items.NPTS, static_cast<std::int32_t>(KR.Extent(0)));
  if (npts <= 0) return;
  const TOF_Pattern_Type p = Load_TOF_Pattern(pat);
  const std::int32_t n = p.Base.NPar;
  const bool sums = std::abs(p.Base.S.Job) < 2 && n > 0 && RJAC.Allocated() && VX.Allocated() &&
                    RJAC.Extent(0) >= n && RJAC.Extent(1) >= n && VX.Size() >= static_cast<std::size_t>(n);
  const std::int32_t slots = Ring_Slots(pat, npts);

  TOF_Context_Type reflections;
  Prepare_TOF_Context(p, reflections, slots);
  Cycle_Structure_Factors_Type structure_factors;
  if (Load_Cycle_Structure_Factors(pat, structure_factors))
    reflections.Base.Structure_Factor = [&structure_factors](std::int32_t, std::int32_t r, std::int32_t ph,
                                                             const std::array<float, 3>& h, float s2,
                                                             std::span<float> d) {
      return Cycle_Structure_Factor(structure_factors, r, ph, h, s2, d);
    };

  const int threads = std::max(1, POINT_PASS_THREADS > 0 ? POINT_PASS_THREADS : omp_get_max_threads());
  std::vector<Thread_Work_Type> work(static_cast<std::size_t>(threads));
  for (Thread_Work_Type& tw : work) {
    TOF_Context_Type& c = tw.Context;
    Prepare_TOF_Context(p, c, 1);
    c.Shared_Slots = &reflections.Slots;
    if (sums) {
      Size_Normal_Equations(tw.Share, n);
      c.Base.Vx = std::span<float>(tw.Share.Vx);
      c.Base.Rjac = tw.Share.Rjac.data();
      c.Base.Rjac_Ld = tw.Share.Ld;
    }
  }

  const bool each_point = BKG_EACH_CYCLE(pat);
  std::vector<Point_Job_Type> block;
  std::int32_t next = 1;
  std::int32_t i = 1;
  while (i <= npts) {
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
          reflections.Base.Negative_HG = reflections.Base.Negative_HL = false;
          ycalc(p, reflections, j);
          negative_gaussian = negative_gaussian || reflections.Base.Negative_HG;
          negative_lorentzian = negative_lorentzian || reflections.Base.Negative_HL;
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
      TOF_Context_Type& c = work[static_cast<std::size_t>(omp_get_thread_num())].Context;
      deriv(p, c, job.I, job.X, job.First, job.Last);
    }
  }
  if (!sums) return;
  std::vector<Normal_Equations_Type> shares;
  shares.reserve(work.size());
  for (Thread_Work_Type& tw : work) shares.push_back(std::move(tw.Share));
  Sum_Normal_Equations(shares, n, RJAC.Data(), RJAC.Extent(0), VX.Data());
}

}  // namespace

void CALC_POINTS_TOF(std::int32_t pat, bool& negative_gaussian, bool& negative_lorentzian) {
  Dispersive_Pass(pat, &Ycalc_TOF, &Deriv_TOF, negative_gaussian, negative_lorentzian);
}

void CALC_POINTS_ENERGY(std::int32_t pat, bool& negative_gaussian, bool& negative_lorentzian) {
  Dispersive_Pass(pat, &Ycalc_Energy, &Deriv_Energy, negative_gaussian, negative_lorentzian);
}

}  // namespace ks
