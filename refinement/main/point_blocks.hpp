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
// The points of a block are then cut into chunks: runs of consecutive whole sub-blocks of
// Block_Points points (counted from the block's start), of about equal work, at most
// Chunk_Count of them, the same chunks whatever the number of threads. The chunks are many
// more than the threads, and a thread that comes free takes the next chunk, so that a slow
// core holds a block up by one chunk at most. The points of a sub-block fill a block of the
// Jacobian (a row per point), whose normal equations are then added, in double precision,
// to those of its chunk: chunk c of every block of the pattern adds to the same equations,
// and the chunks are summed into RJAC and VX in chunk order once the pattern is done. Their
// partition sums are added into the pattern's in chunk order as the chunks are done, by the
// thread that finds a chunk done and every chunk before it added. So the sums,
// and with them the whole refinement, come out bit for bit the same on any number of
// threads. A point that stops the run (a fatal error) ends the pass once its block is done,
// with the error of the block's first such point, whatever the number of threads.
#pragma once
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "library/math/parallel_team.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/pattern_kinds.hpp"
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

/// What one thread of a region of points works with: its profile context, the block of the
/// Jacobian of the sub-block it computes and the room in which the block's normal equations
/// are formed, aligned apart so that two threads never write into one cache line.
template <class Context_Type>
struct alignas(128) Thread_Work_Type {
  Context_Type Context;
  Jacobian_Block_Type Block;
  Block_Columns_Type Columns;
};

/// The most chunks of a block of points: several for each thread (four for each of 15), and
/// few enough that a chunk of a long pattern's block holds several sub-blocks, whose sums
/// it adds up before they are summed with the others'.
inline constexpr int Point_Chunks = 64;
/// The fewest, where the normal equations of many parameters would take too much room.
inline constexpr int Fewest_Point_Chunks = 16;
/// The room that the chunks' normal equations may take together, in bytes.
inline constexpr double Chunk_Equations_Bytes = 16.0 * 1024 * 1024;

/// The chunks of the blocks of a pass that forms the normal equations of `n` parameters (0:
/// none): Point_Chunks, or as many as fit Chunk_Equations_Bytes, but Fewest_Point_Chunks at
/// least. It depends on the problem alone, never on the threads.
inline int Chunk_Count(std::int32_t n) {
  const double bytes = 8.0 * (static_cast<double>(std::max(n, 0)) + 1.0) * static_cast<double>(std::max(n, 0));
  if (bytes <= 0.0) return Point_Chunks;
  return static_cast<int>(std::clamp(Chunk_Equations_Bytes / bytes, double{Fewest_Point_Chunks}, double{Point_Chunks}));
}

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

/// The chunks of a block of points: chunk c is points [Bounds[c], Bounds[c + 1]), for c below
/// Count. The points go in order in sub-blocks of Block_Points (the last one shorter), each
/// chunk taking whole sub-blocks up to about an equal part of the block's pairs (the peaks
/// widen along a pattern); the chunks depend on the block and their count alone.
struct Chunks_Type {
  std::array<std::int64_t, Point_Chunks + 1> Bounds{};
  int Count = 0;
  std::int64_t Pairs = 0;  ///< of the whole block
  int With_Points = 0;     ///< chunks that are not empty
};

inline Chunks_Type Chunk_Points(std::span<const Point_Job_Type> jobs, int count) {
  Chunks_Type ch;
  ch.Count = std::clamp(count, 1, Point_Chunks);
  ch.Pairs = Job_Pairs(jobs);
  const std::int64_t m = static_cast<std::int64_t>(jobs.size());
  std::int64_t done = 0, at = 0;
  for (int c = 1; c < ch.Count; ++c) {
    const std::int64_t target = ch.Pairs * c / ch.Count;
    while (at < m && done < target) {
      const std::int64_t end = std::min<std::int64_t>(m, at + Block_Points);
      done += Job_Pairs(jobs.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at)));
      at = end;
    }
    ch.Bounds[static_cast<std::size_t>(c)] = at;
  }
  ch.Bounds[static_cast<std::size_t>(ch.Count)] = m;
  for (int c = 0; c < ch.Count; ++c)
    if (ch.Bounds[static_cast<std::size_t>(c) + 1] > ch.Bounds[static_cast<std::size_t>(c)]) ++ch.With_Points;
  return ch;
}

/// Time of one point-reflection pair of the pass on one thread, in nanoseconds: its profile
/// value, and with derivatives its chain factors and column terms for `n` refined
/// parameters (the cycle benchmark's scaled PbSO4 problem: some 4 ns alone, 13 ns with 30
/// parameters). The measure of a block's work, from which its team is chosen.
inline double Pair_Ns(bool derivatives, std::int32_t n) { return derivatives ? 4.0 + 0.3 * std::max(n, 0) : 4.0; }

/// The team of a block of points whose pairs take `pair_ns` each: as many threads as the
/// work pays for (orvl::Team_For_Large_Work), capped by the threads of the pass and by the
/// chunks that have points (1: on the calling thread, no parallel region). The threads take
/// the chunks as they come free, so every thread of the team shortens the block.
inline int Point_Team(const Chunks_Type& chunks, int threads, double pair_ns,
                      double share_ns = orvl::Thread_Share_Ns) {
  return std::max(1, std::min(orvl::Team_For_Large_Work(static_cast<double>(chunks.Pairs) * pair_ns, threads,
                                                        share_ns),
                              chunks.With_Points));
}

/// The work of one thread that pays for one more thread of the pass: orvl::Thread_Share_Ns,
/// or a nanosecond where POINT_PASS_THREADS asks for its threads whatever the work (< 0).
inline double Pass_Share_Ns(const Main_State_Type& main_state) {
  return main_state.POINT_PASS_THREADS < 0 ? 1.0 : orvl::Thread_Share_Ns;
}

/// The threads that may work on a region of points of the pass: those of the pass, but no
/// more than a block has chunks. The pass has a Thread_Work_Type for each.
inline int Region_Threads(const Main_State_Type& main_state, int chunks) {
  return std::clamp(Pass_Threads(main_state), 1, std::max(chunks, 1));
}

/// Computes a sub-block of points of a chunk with the work of its thread: `points(jobs)`
/// computes them in order, each point adding a row to the thread's block when it has one
/// (`sums`), whose normal equations then go to the chunk's, `equations`.
template <class Context_Type, class Points>
void Compute_Sub_Block(Thread_Work_Type<Context_Type>& tw, Normal_Equations_Type& equations,
                       std::span<const Point_Job_Type> jobs, bool sums, Points&& points) {
  // What a sub-block that stopped left behind is not carried into the next one.
  if (sums) tw.Block.Clear();
  points(jobs);
  if (sums) Add_Block_Terms(tw.Block, equations, tw.Columns);
}

/// The reflections of each point of a pattern as KR holds them, read once for the pass:
/// point i at [i - 1], NRef1 -1 where the point is left out of the cycle (KR = MaxREFLX).
using Point_Ranges_Type = std::vector<Point_Contrib_Type>;

/// Reads the ranges of points 1..npts of pattern `pat` into `ranges`.
inline void Read_Point_Ranges(const Limits_Type& limits, const Profile_Work_Type& profile_work, std::int32_t pat,
                              std::int32_t npts, Point_Ranges_Type& ranges) {
  const auto& kr = profile_work.KR;
  const std::int64_t none = limits.MaxREFLX;
  ranges.resize(static_cast<std::size_t>(std::max(npts, 0)));
  if (npts <= 0) return;
  // Points 1 .. npts of the column: the last is read through the array, which stops the run
  // on a point outside it; those before lie in one column.
  (void)kr(npts, pat);
  const std::int64_t* c = &kr(1, pat);
  for (std::size_t i = 0; i < ranges.size(); ++i)
    ranges[i] = c[i] == none ? Point_Contrib_Type{-1, 0} : Decode_KR(limits, c[i]);
}

/// Rows of the pass's ring: room for twice the overlap limit, and at least the widest range
/// of a single point, so that a block always holds one point.
inline std::int32_t Ring_Slots(const Limits_Type& limits, const Point_Ranges_Type& ranges) {
  std::int32_t widest = 1;
  for (const Point_Contrib_Type& r : ranges)
    if (r.NRef1 > 0 && r.NRef2 >= r.NRef1) widest = std::max(widest, r.NRef2 - r.NRef1 + 1);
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

/// The lots of reflections that each thread of a run takes, about.
inline constexpr std::int32_t Reflection_Lots_Per_Thread = 8;

/// Computes reflections first..last of a pattern whose ring has `slots` rows: `reflection(t,
/// j)` computes reflection j with the context of thread t (0..threads-1), `base(t)` is that
/// context's constant-wavelength part. The reflections go in runs of at most `slots`, each
/// on as many threads as its work pays for, a reflection taking `reflection_ns` (a
/// reflection and the one `slots` later share a slot: the later one must win). Each
/// reflection writes only its own rows and slot, so the threads take the reflections of a
/// run in small lots as they come free. On several threads the listing lines and messages
/// of the reflections are kept and written after the run in reflection order, and a fatal
/// error ends the pass with the error of the lowest reflection, after the lines of those up
/// to it, as on one thread.
template <class Reflection, class Base>
void Compute_Reflections(const Messages_Type& messages, const Main_State_Type& main_state, std::int32_t first,
                         std::int32_t last, std::int32_t slots, int threads, double reflection_ns,
                         Reflection&& reflection, Base&& base) {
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
    // Some eight lots a thread: a thread held up by its core leaves the rest of its lots
    // to the others.
    const std::int32_t lot = std::max<std::int32_t>(1, (b - a + 1) / (Reflection_Lots_Per_Thread * team));
#pragma omp parallel for schedule(dynamic, lot) num_threads(team)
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

/// Walks the points of pattern `pat` (their `ranges`) block by block, counting the points
/// calculated and those that reflections reach: `reflections(first, last)` computes the reflections
/// first..last before the first block that needs them; the points of a block then go in at
/// most `chunk_count` chunks (Chunk_Points), and `points(work, c, jobs)` computes the
/// consecutive points `jobs` (a sub-block: at most Block_Points of them) of chunk c, in
/// point order, with the work of the thread that runs it (one of `work`). Once chunk c of a
/// block is done, `chunk_done(c)` takes its sums: for every chunk of every block once, in
/// chunk order and never two at a time, on the thread that finds it done and every chunk
/// before it taken (the sums of a chunk are taken while the threads compute later chunks;
/// it must not throw). A point-reflection pair takes `pair_ns`, which sizes the team of a
/// block.
template <class Context_Type, class Reflections, class Points, class Chunk_Done>
void Walk_Point_Blocks(const Patterns_Type& patterns, Profile_Work_Type& profile_work, const Messages_Type& messages,
                       const Main_State_Type& main_state, std::int32_t pat, const Point_Ranges_Type& ranges,
                       std::int32_t slots, double pair_ns, int chunk_count,
                       std::vector<Thread_Work_Type<Context_Type>>& work, Reflections&& reflections, Points&& points,
                       Chunk_Done&& chunk_done) {
  const std::int32_t npts = static_cast<std::int32_t>(ranges.size());
  if (npts <= 0) return;
  const auto& txv = patterns.TXV;
  (void)txv(npts, pat);  // the last point through the array, which stops the run outside it
  const float* x = &txv(1, pat);
  std::int32_t& nref1 = profile_work.NRef1(pat);
  std::int32_t& nref2 = profile_work.NRef2(pat);
  auto& points_calc = profile_work.N_POINTS_CALC(pat);
  auto& points_refl = profile_work.N_POINTS_REFL(pat);
  const bool each_point = main_state.BKG_EACH_CYCLE(pat);
  const int threads = std::max(1, std::min(Pass_Threads(main_state), static_cast<int>(work.size())));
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
      const Point_Contrib_Type r = ranges[static_cast<std::size_t>(i - 1)];
      if (r.NRef1 < 0) continue;  // left out of the cycle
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
        block.push_back({i, x[i - 1], r.NRef1, r.NRef2});
      } else if (each_point) {
        block.push_back({i, x[i - 1], 0, r.NRef2});
      }
    }
    walk.Stop();
    if (next > first_new) {
      const Phase_Timer timer(times, Cycle_Phase::Reflections);
      reflections(first_new, next - 1);
    }
    if (block.empty()) continue;
    Phase_Timer shaping(times, Cycle_Phase::Blocks);
    const Chunks_Type chunks = Chunk_Points(block, chunk_count);
    const int team = Point_Team(chunks, threads, pair_ns, Pass_Share_Ns(main_state));
    shaping.Stop();
    if (times != nullptr) ++times->Point_Regions, times->Widest_Team = std::max(times->Widest_Team, team);
    const Phase_Timer region(times, Cycle_Phase::Points);
    orvl::Parallel_Loop_Errors errors;
    // The chunks done, and the first whose sums are not taken yet.
    std::array<bool, Point_Chunks> done{};
    int next_taken = 0;
    std::mutex taking;
    // A sub-block that stops goes no further; the first point that stops in the sub-block
    // that starts lowest is the first of the block. The chunks are handed out in order, one
    // at a time, to the thread that asks first.
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (team > 1)
    for (int c = 0; c < chunks.Count; ++c) {
      Thread_Work_Type<Context_Type>& tw = work[static_cast<std::size_t>(omp_get_thread_num())];
      const std::int64_t begin = chunks.Bounds[static_cast<std::size_t>(c)];
      const std::int64_t end = chunks.Bounds[static_cast<std::size_t>(c) + 1];
      for (std::int64_t b = begin; b < end; b += Block_Points) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(Block_Points, end - b));
        errors.Run(b, [&] {
          points(tw, c, std::span<const Point_Job_Type>(block.data() + static_cast<std::size_t>(b), count));
        });
      }
      const std::lock_guard<std::mutex> lock(taking);
      done[static_cast<std::size_t>(c)] = true;
      while (next_taken < chunks.Count && done[static_cast<std::size_t>(next_taken)]) chunk_done(next_taken++);
    }
    // A point that stopped the run ends the pass: the first of the block.
    Rethrow_Loop_Error(messages, errors);
  }
}

/// Adds the chunks' normal equations of `n` parameters into RJAC and VX of the run, in chunk
/// order.
inline void Sum_Chunk_Equations(Lsq_Work_Type& lsq, const Main_State_Type& main_state,
                                std::span<const Normal_Equations_Type> equations, std::int32_t n) {
  Sum_Normal_Equations(equations, n, lsq.RJAC.Data(), lsq.RJAC.Extent(0), lsq.VX.Data(), Pass_Threads(main_state));
}

}  // namespace ks::point_blocks
