// point_blocks.hpp
// The block walk shared by the per-point passes of every kind of pattern.
//
// The points are computed block by block: a block is a run of consecutive points whose
// reflections fit the ring of the pass at once, so that every reflection a point reads is in
// place before the block starts and none of them is overwritten while it runs. Before a
// block, the reflections that its points are the first to reach are computed, on several
// threads when there are enough of them (Compute_Reflections): each reflection writes only
// its own rows of the reflection tables and its own slot of the ring, and takes its scratch
// (derivative vector, structure-factor work storage) from its thread's context, so the
// result does not depend on the threads.
//
// The points of a block are then shared out in Point_Shares runs of consecutive points of
// about equal work, the same runs whatever the number of threads, and computed on as many
// threads as their work pays for. Each run goes in chunks of at most Block_Points
// consecutive points: the points of a chunk fill a block of the Jacobian (a row per
// point), whose normal equations are then added, in double precision, to the normal
// matrix of the share; the shares are summed into RJAC and VX in share order once the
// pattern is done. So the sums, and with
// them the whole refinement, come out bit for bit the same on any number of threads. A
// point that stops the run (a fatal error) ends the pass once its block is done, with the
// error of the block's first such point, whatever the number of threads.
#pragma once
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "library/math/parallel_team.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/background/background.hpp"
#include "refinement/dims/cycle_phase_times.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/lsq/jacobian_block.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/lsq/normal_equations.hpp"
#include "refinement/main/point_pass.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/structure_factors/cycle_structure_factors.hpp"

namespace ks::point_blocks {

/// What one share of the points writes: its profile context, the block of the Jacobian of
/// its current chunk of points and its share of the normal equations, aligned apart so
/// that two threads never write into one cache line.
template <class Context_Type>
struct alignas(128) Thread_Work_Type {
  Context_Type Context;
  Jacobian_Block_Type Block;
  Normal_Equations_Type Share;
};

/// The shares of the points of a block: a fixed number, so that the sums are formed in the
/// same order on any number of threads.
inline constexpr int Point_Shares = 15;

/// Threads of the pass: |POINT_PASS_THREADS|, or all that the run time offers (0).
inline int Pass_Threads(const Main_State_Type& main_state) {
  const int wanted = main_state.POINT_PASS_THREADS;
  return std::max(1, wanted != 0 ? std::abs(wanted) : omp_get_max_threads());
}

/// The point-reflection pairs of a point, one for a point without reflections: the measure
/// of its work.
inline std::int64_t Job_Pairs(const Point_Job_Type& job) {
  return job.First > 0 ? std::max<std::int64_t>(job.Last - job.First + 1, 1) : 1;
}
inline std::int64_t Job_Pairs(std::span<const Point_Job_Type> jobs) {
  std::int64_t pairs = 0;
  for (const Point_Job_Type& job : jobs) pairs += Job_Pairs(job);
  return pairs;
}

/// The shares of a block of points: share s is points [Bounds[s], Bounds[s + 1]). The
/// points go in order, each share taking about an equal part of the block's pairs, so that
/// the threads finish together (the peaks widen along a pattern); the shares depend on the
/// block alone.
struct Shares_Type {
  std::array<std::int64_t, Point_Shares + 1> Bounds{};
  std::int64_t Pairs = 0;  ///< of the whole block
  int With_Points = 0;     ///< shares that are not empty
};

inline Shares_Type Share_Points(std::span<const Point_Job_Type> jobs) {
  Shares_Type sh;
  sh.Pairs = Job_Pairs(jobs);
  std::int64_t done = 0;
  std::size_t j = 0;
  for (int s = 1; s < Point_Shares; ++s) {
    const std::int64_t target = sh.Pairs * s / Point_Shares;
    while (j < jobs.size() && done < target) done += Job_Pairs(jobs[j++]);
    sh.Bounds[static_cast<std::size_t>(s)] = static_cast<std::int64_t>(j);
  }
  sh.Bounds[Point_Shares] = static_cast<std::int64_t>(jobs.size());
  for (int s = 0; s < Point_Shares; ++s)
    if (sh.Bounds[static_cast<std::size_t>(s) + 1] > sh.Bounds[static_cast<std::size_t>(s)]) ++sh.With_Points;
  return sh;
}

/// Time of one point-reflection pair of the pass on one thread, in nanoseconds: its profile
/// value, and with derivatives its chain factors and column terms for `n` refined
/// parameters (the cycle benchmark's scaled PbSO4 problem: some 4 ns alone, 13 ns with 30
/// parameters). The measure of a block's work, from which its team is chosen.
inline double Pair_Ns(bool derivatives, std::int32_t n) { return derivatives ? 4.0 + 0.3 * std::max(n, 0) : 4.0; }

/// The team of a block of points whose pairs take `pair_ns` each: as many threads as the
/// work pays for (orvl::Team_For_Large_Work), capped by the threads of the pass and by the shares
/// that have points (1: on the calling thread, no parallel region), and then the fewest
/// threads that finish as soon. The shares go to the threads in equal runs, so a block
/// takes as long as the ceil(Point_Shares / team) shares of its busiest thread: 8 threads
/// are as quick as 14 (two shares each), and the 6 spare ones would only be woken, wait
/// in the region's barrier and spin afterwards, taking processors from the working ones
/// on a loaded machine.
inline int Point_Team(const Shares_Type& shares, int threads, double pair_ns,
                      double share_ns = orvl::Thread_Share_Ns) {
  const int paid = std::max(1, std::min(orvl::Team_For_Large_Work(static_cast<double>(shares.Pairs) * pair_ns,
                                                                  threads, share_ns),
                                        shares.With_Points));
  const int per_thread = (Point_Shares + paid - 1) / paid;
  return (Point_Shares + per_thread - 1) / per_thread;
}

/// The work of one thread that pays for one more thread of the pass: orvl::Thread_Share_Ns,
/// or a nanosecond where POINT_PASS_THREADS asks for its threads whatever the work (< 0).
inline double Pass_Share_Ns(const Main_State_Type& main_state) {
  return main_state.POINT_PASS_THREADS < 0 ? 1.0 : orvl::Thread_Share_Ns;
}

/// Computes a chunk of points of one share: `points(jobs)` computes them in order, each
/// point adding a row to the block of the share when it has one (`sums`), whose normal
/// equations then go to the share.
template <class Context_Type, class Points>
void Compute_Chunk(Thread_Work_Type<Context_Type>& tw, std::span<const Point_Job_Type> jobs, bool sums,
                   Points&& points) {
  // What a chunk that stopped left behind is not carried into the next one.
  if (sums) tw.Block.Clear();
  points(jobs);
  if (sums) Add_Block_Terms(tw.Block, tw.Share);
}

/// Rows of the pass's ring: room for twice the overlap limit, and at least the widest range
/// of a single point, so that a block always holds one point.
inline std::int32_t Ring_Slots(const Limits_Type& limits, const Profile_Work_Type& profile_work, std::int32_t pat, std::int32_t npts) {
  const auto& kr = profile_work.KR;
  const std::int64_t none = limits.MaxREFLX;
  std::int32_t widest = 1;
  for (std::int32_t i = 1; i <= npts; ++i) {
    const std::int64_t c = kr(i, pat);
    if (c == none) continue;
    const Point_Contrib_Type r = Decode_KR(limits, c);
    if (r.NRef1 > 0 && r.NRef2 >= r.NRef1) widest = std::max(widest, r.NRef2 - r.NRef1 + 1);
  }
  return std::max(2 * std::max(limits.MaxOVERL, 1), widest);
}

/// Whether the pass forms normal equations of `n` parameters (and the arrays hold them).
inline bool Forms_Sums(const Lsq_Work_Type& lsq, Data_Job job, std::int32_t n) {
  const auto& rjac = lsq.RJAC;
  const auto& vx = lsq.VX;
  return Is_Measured(job) && n > 0 && rjac.Allocated() && vx.Allocated() && rjac.Extent(0) >= n &&
         rjac.Extent(1) >= n && vx.Size() >= static_cast<std::size_t>(n);
}

/// The structure factors of a pattern's reflection pass: the phases' atoms gathered once for
/// the cycle, and the threads that compute the reflections, each with the structure-factor
/// work storage of the run for its number (one thread when the phases need it).
struct Reflection_Pass_Type {
  Cycle_Structure_Factors_Type Structure_Factors;
  bool Crystal = false;
  int Threads = 1;
  std::span<Crystal_Sf_Work_Type> Work;

  Reflection_Pass_Type(Run_Type& run, std::int32_t pat) {
    Crystal = Load_Cycle_Structure_Factors(run, pat, Structure_Factors);
    Threads = Structure_Factors.One_Thread ? 1 : Pass_Threads(run.Main);
    Work = Cycle_Thread_Work(run.Structure_Factors, Threads);
  }
  Reflection_Pass_Type(const Reflection_Pass_Type&) = delete;
  Reflection_Pass_Type& operator=(const Reflection_Pass_Type&) = delete;

  /// Time of one reflection's terms on one thread, in nanoseconds: about a microsecond for
  /// its place, widths and derivative row, and for its structure factor some 80 ns per atom
  /// and operator of the largest phase (the scaled PbSO4 problem: 12,000 instructions a
  /// reflection). The measure of a run of reflections, from which its team is chosen.
  double Reflection_Ns() const {
    double atom_operators = 0.0;
    for (const Cycle_Sf_Phase_Type& ph : Structure_Factors.Phases)
      atom_operators = std::max(atom_operators, static_cast<double>(std::max<std::size_t>(ph.Atoms.size(), 1)) *
                                                    static_cast<double>(std::max(ph.Phase.NSYM, 1)));
    return 1000.0 + 80.0 * atom_operators;
  }

  /// |F|^2 and its derivatives for the reflections of thread t (none without crystal phases).
  Structure_Factor_Fn Of_Thread(int t) {
    if (!Crystal) return {};
    return [this, &w = Work[static_cast<std::size_t>(t)]](std::int32_t, std::int32_t r, std::int32_t ph,
                                                        const std::array<float, 3>& h, float s2, std::span<float> d) {
      return Cycle_Structure_Factor(Structure_Factors, w, r, ph, h, s2, d);
    };
  }
};

/// The first `threads` contexts of the reflection pass in `kept` (the run's, made on first
/// use), each with what an earlier pass left of its flags, lines and bindings cleared; `base`
/// gives a context's constant-wavelength part.
template <class Context_Type, class Base>
std::span<Context_Type> Reflection_Contexts(std::vector<Context_Type>& kept, int threads, Base&& base) {
  const std::size_t n = static_cast<std::size_t>(std::max(threads, 1));
  if (kept.size() < n) kept.resize(n);
  for (std::size_t t = 0; t < n; ++t) {
    CW_Context_Type& c = base(kept[t]);
    c.Negative_HG = c.Negative_HL = false;
    c.Keep_Notes = false;
    c.Notes.clear();
    c.Fill_Ring = nullptr;
    c.Structure_Factor = nullptr;
  }
  return std::span<Context_Type>(kept.data(), n);
}

/// Computes reflections first..last of a pattern whose ring has `slots` rows: `reflection(t,
/// j)` computes reflection j with the context of thread t (0..threads-1), `base(t)` is that
/// context's constant-wavelength part. The reflections go in runs of at most `slots`, each
/// on as many threads as its work pays for, a reflection taking `reflection_ns` (a
/// reflection and the one `slots` later share a slot: the later one must win). On several
/// threads the listing lines and
/// messages of the reflections are kept and written after the run in reflection order, and
/// a fatal error ends the pass with the error of the lowest reflection, after the lines of
/// those up to it, as on one thread.
template <class Reflection, class Base>
void Compute_Reflections(const Messages_Type& messages, const Main_State_Type& main_state, std::int32_t first, std::int32_t last, std::int32_t slots, int threads,
                         double reflection_ns, Reflection&& reflection, Base&& base) {
  const std::int32_t run_length = std::max(slots, 1);
  for (std::int32_t a = first; a <= last; a += run_length) {
    const std::int32_t b = std::min(last, a + run_length - 1);
    const int team = std::min(
        orvl::Team_For_Large_Work(static_cast<double>(b - a + 1) * reflection_ns, threads, Pass_Share_Ns(main_state)),
        b - a + 1);
    if (team <= 1) {
      for (std::int32_t j = a; j <= b; ++j) reflection(0, j);
      continue;
    }
    for (int t = 0; t < team; ++t) base(t).Keep_Notes = true;
    orvl::Parallel_Loop_Errors errors;
    std::atomic<std::int32_t> failed{std::numeric_limits<std::int32_t>::max()};
#pragma omp parallel for schedule(static) num_threads(team)
    for (std::int32_t j = a; j <= b; ++j)
      errors.Run(j, [&] {
        try {
          reflection(omp_get_thread_num(), j);
        } catch (...) {
          std::int32_t low = failed.load();
          while (j < low && !failed.compare_exchange_weak(low, j)) {
          }
          throw;
        }
      });
    std::vector<Reflection_Note_Type> notes;
    for (int t = 0; t < team; ++t) {
      CW_Context_Type& c = base(t);
      c.Keep_Notes = false;
      notes.insert(notes.end(), std::make_move_iterator(c.Notes.begin()), std::make_move_iterator(c.Notes.end()));
      c.Notes.clear();
    }
    // The lines of the reflections up to the one that stopped, as on one thread.
    const std::int32_t stopped = failed.load();
    Write_Reflection_Notes(messages, notes, stopped == std::numeric_limits<std::int32_t>::max() ? stopped : stopped + 1);
    Rethrow_Loop_Error(messages, errors);
  }
}

/// Walks the `npts` points of pattern `pat` block by block, counting the points calculated
/// and those that reflections reach: `reflections(first, last)` computes the reflections
/// first..last before the first block that needs them, `chunk(work, jobs)` computes the
/// consecutive points `jobs` (at most Block_Points of them) of the share owning `work`
/// (`work` holds Point_Shares of them), in point order; a point-reflection pair takes
/// `pair_ns`, which sizes the team of a block.
template <class Context_Type, class Reflections, class Chunk>
void Walk_Point_Blocks(const Limits_Type& limits, const Patterns_Type& patterns, Profile_Work_Type& profile_work, const Messages_Type& messages, const Main_State_Type& main_state, std::int32_t pat, std::int32_t npts, std::int32_t slots, double pair_ns,
                       std::vector<Thread_Work_Type<Context_Type>>& work, Reflections&& reflections,
                       Chunk&& chunk) {
  const auto& kr = profile_work.KR;
  const auto& txv = patterns.TXV;
  const std::int64_t none = limits.MaxREFLX;
  std::int32_t& nref1 = profile_work.NRef1(pat);
  std::int32_t& nref2 = profile_work.NRef2(pat);
  auto& points_calc = profile_work.N_POINTS_CALC(pat);
  auto& points_refl = profile_work.N_POINTS_REFL(pat);
  const bool each_point = main_state.BKG_EACH_CYCLE(pat);
  const int threads = std::min(Pass_Threads(main_state), Point_Shares);
  std::vector<Point_Job_Type> block;
  std::int32_t next = 1;
  std::int32_t i = 1;
  Cycle_Phase_Times_Type* const times = main_state.PHASE_TIMES;
  while (i <= npts) {
    // The next block: consecutive points whose reflections span at most `slots` rows.
    Phase_Timer walk(times, Cycle_Phase::Blocks);
    block.clear();
    const std::int32_t first_new = next;
    std::int32_t low = std::numeric_limits<std::int32_t>::max();
    for (; i <= npts; ++i) {
      const std::int64_t c = kr(i, pat);
      if (c == none) continue;
      const Point_Contrib_Type r = Decode_KR(limits, c);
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
        next = std::max(next, r.NRef2 + 1);
        block.push_back({i, txv(i, pat), r.NRef1, r.NRef2});
      } else if (each_point) {
        block.push_back({i, txv(i, pat), 0, r.NRef2});
      }
    }
    walk.Stop();
    if (next > first_new) {
      const Phase_Timer timer(times, Cycle_Phase::Reflections);
      reflections(first_new, next - 1);
    }
    if (block.empty()) continue;
    Phase_Timer shaping(times, Cycle_Phase::Blocks);
    const Shares_Type shares = Share_Points(block);
    const int team = Point_Team(shares, threads, pair_ns, Pass_Share_Ns(main_state));
    shaping.Stop();
    if (times != nullptr) ++times->Point_Regions, times->Widest_Team = std::max(times->Widest_Team, team);
    const Phase_Timer region(times, Cycle_Phase::Points);
    orvl::Parallel_Loop_Errors errors;
    // A chunk that stops goes no further; the first point that stops in the chunk that
    // starts lowest is the first of the block.
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
    for (int s = 0; s < Point_Shares; ++s) {
      const std::int64_t begin = shares.Bounds[static_cast<std::size_t>(s)];
      const std::int64_t end = shares.Bounds[static_cast<std::size_t>(s) + 1];
      for (std::int64_t b = begin; b < end; b += Block_Points) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(Block_Points, end - b));
        errors.Run(b, [&] {
          chunk(work[static_cast<std::size_t>(s)],
                std::span<const Point_Job_Type>(block.data() + static_cast<std::size_t>(b), count));
        });
      }
    }
    // A point that stopped the run ends the pass: the first of the block.
    Rethrow_Loop_Error(messages, errors);
  }
}

/// Adds the shares of the normal equations of `n` parameters into RJAC and VX of the run, in
/// share order.
template <class Context_Type>
void Sum_Thread_Shares(Lsq_Work_Type& lsq, const Main_State_Type& main_state, std::vector<Thread_Work_Type<Context_Type>>& work, std::int32_t n) {
  std::vector<Normal_Equations_Type> shares;
  shares.reserve(work.size());
  for (auto& tw : work) shares.push_back(std::move(tw.Share));
  Sum_Normal_Equations(shares, n, lsq.RJAC.Data(), lsq.RJAC.Extent(0), lsq.VX.Data(),
                       Pass_Threads(main_state));
}

}  // namespace ks::point_blocks
