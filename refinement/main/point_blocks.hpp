// point_blocks.hpp
// The block walk shared by the per-point passes of every kind of pattern.
//
// The reflections are computed on the calling thread, in the order of the points that first
// reach them (the structure factors behind them keep module storage and write the
// reflection tables). The points are then computed block by block on all threads: a block
// is a run of consecutive points whose reflections fit the ring of the pass at once, so that
// every reflection a point reads is in place before the block starts and none of them is
// overwritten while it runs. Each thread adds its points' terms to a normal matrix of its
// own; the shares are summed into RJAC and VX in thread order once the pattern is done. A
// point that stops the run (a fatal error) ends the pass once its block is done, with the
// error of the block's first such point, whatever the number of threads.
#pragma once
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/main/background.hpp"
#include "refinement/main/messages.hpp"
#include "refinement/main/normal_equations.hpp"
#include "refinement/main/point_pass.hpp"
#include "refinement/profile/reflection_order.hpp"

namespace ks::point_blocks {

/// One point of a block: its number, abscissa and reflection range (first 0: none).
struct Point_Job_Type {
  std::int32_t I = 0;
  float X = 0.0f;
  std::int32_t First = 0, Last = 0;
};

/// What one thread of the pass writes: its profile context and its share of the normal
/// equations, aligned apart so that two threads never write into one cache line.
template <class Context_Type>
struct alignas(128) Thread_Work_Type {
  Context_Type Context;
  Normal_Equations_Type Share;
};

inline int Pass_Threads(const Run_Type& run) {
  const int wanted = run.Main.POINT_PASS_THREADS;
  return std::max(1, wanted > 0 ? wanted : omp_get_max_threads());
}

/// Rows of the pass's ring: room for twice the overlap limit, and at least the widest range
/// of a single point, so that a block always holds one point.
inline std::int32_t Ring_Slots(const Run_Type& run, std::int32_t pat, std::int32_t npts) {
  const auto& kr = run.Store.KR;
  const std::int64_t none = run.Store.MaxREFLX;
  std::int32_t widest = 1;
  for (std::int32_t i = 1; i <= npts; ++i) {
    const std::int64_t c = kr(i, pat);
    if (c == none) continue;
    const Point_Contrib_Type r = Decode_KR(run, c);
    if (r.NRef1 > 0 && r.NRef2 >= r.NRef1) widest = std::max(widest, r.NRef2 - r.NRef1 + 1);
  }
  return std::max(2 * std::max(run.Store.MaxOVERL, 1), widest);
}

/// Whether the pass forms normal equations of `n` parameters (and the arrays hold them).
inline bool Forms_Sums(const Run_Type& run, std::int32_t job, std::int32_t n) {
  const auto& rjac = run.Store.RJAC;
  const auto& vx = run.Store.VX;
  return std::abs(job) < 2 && n > 0 && rjac.Allocated() && vx.Allocated() && rjac.Extent(0) >= n &&
         rjac.Extent(1) >= n && vx.Size() >= static_cast<std::size_t>(n);
}

/// Walks the `npts` points of pattern `pat` block by block, counting the points calculated
/// and those that reflections reach: `reflection(j)` computes reflection j on the calling
/// thread before the first block that needs it, `point(work, job)` computes a point on the
/// thread owning `work`.
template <class Context_Type, class Reflection, class Point>
void Walk_Point_Blocks(Run_Type& run, std::int32_t pat, std::int32_t npts, std::int32_t slots,
                       std::vector<Thread_Work_Type<Context_Type>>& work, Reflection&& reflection,
                       Point&& point) {
  Store_Type& store = run.Store;
  const auto& kr = store.KR;
  const auto& txv = store.TXV;
  const std::int64_t none = store.MaxREFLX;
  std::int32_t& nref1 = store.NRef1(pat);
  std::int32_t& nref2 = store.NRef2(pat);
  auto& points_calc = store.N_POINTS_CALC(pat);
  auto& points_refl = store.N_POINTS_REFL(pat);
  const bool each_point = run.Main.BKG_EACH_CYCLE(pat);
  const int threads = static_cast<int>(work.size());
  std::vector<Point_Job_Type> block;
  std::int32_t next = 1;
  std::int32_t i = 1;
  while (i <= npts) {
    // The next block: consecutive points whose reflections span at most `slots` rows.
    block.clear();
    std::int32_t low = std::numeric_limits<std::int32_t>::max();
    for (; i <= npts; ++i) {
      const std::int64_t c = kr(i, pat);
      if (c == none) continue;
      const Point_Contrib_Type r = Decode_KR(run, c);
      if (r.NRef1 != 0 && r.NRef2 != 0) {
        const std::int32_t block_low = std::min(low, r.NRef1);
        const std::int32_t high = std::max(next - 1, r.NRef2);
        if (!block.empty() && high - block_low + 1 > slots) break;  // the point opens the next block
        low = block_low;
      }
      nref1 = r.NRef1;
      nref2 = r.NRef2;
      ++points_calc;
      if (r.NRef1 != 0 && r.NRef2 != 0) {
        ++points_refl;
        for (std::int32_t j = next; j <= r.NRef2; ++j) reflection(j);
        next = std::max(next, r.NRef2 + 1);
        block.push_back({i, txv(i, pat), r.NRef1, r.NRef2});
      } else if (each_point) {
        block.push_back({i, txv(i, pat), 0, r.NRef2});
      }
    }
    const std::int64_t m = static_cast<std::int64_t>(block.size());
    orvl::Parallel_Loop_Errors errors;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (std::int64_t b = 0; b < m; ++b)
      errors.Run(b, [&] {
        point(work[static_cast<std::size_t>(omp_get_thread_num())], block[static_cast<std::size_t>(b)]);
      });
    // A point that stopped the run ends the pass: the first of the block.
    Rethrow_Loop_Error(run.Messages, errors);
  }
}

/// Adds the threads' shares of the normal equations of `n` parameters into RJAC and VX of the
/// run, in thread order.
template <class Context_Type>
void Sum_Thread_Shares(Run_Type& run, std::vector<Thread_Work_Type<Context_Type>>& work, std::int32_t n) {
  std::vector<Normal_Equations_Type> shares;
  shares.reserve(work.size());
  for (auto& tw : work) shares.push_back(std::move(tw.Share));
  Sum_Normal_Equations(shares, n, run.Store.RJAC.Data(), run.Store.RJAC.Extent(0), run.Store.VX.Data());
}

}  // namespace ks::point_blocks
