// pair_partition.hpp
// The Rietveld partition of a pattern gathered during its per-point pass, from the profile
// values of the point-reflection pairs that the point routines record block by block of
// points (Pair_Values_Type, jacobian_block.hpp).
//
// Before a block's points, a pass whose point routine records one point at a time lays the
// record out (Lay_Out_Pairs); the routine writes each pair's value through a
// Point_Pair_Recorder. Once the block's points are complete (calculated counts and
// background known), Partition_Chunk turns the block's pairs into per-reflection sums of the
// chunk of points it belongs to, over the reflections the chunk reaches only. Once a region
// of chunks is done, Gather_Partition_Chunks adds them into the pattern's sums in chunk order.
// The phase R-factors then take the sums (Gathered_Partition) instead of forming every pair's
// profile again.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/lsq/jacobian_block.hpp"

namespace ks {

// ----------------------------------------------------------------------------
// The record of a block's pairs, point by point
// ----------------------------------------------------------------------------

/// Lays out the record of the pairs of the block of points `jobs` (row j: jobs[j]): one
/// segment for every reflection from the lowest to the highest the jobs name, in increasing
/// number, spanning the rows from the first to the last job whose range holds it; every
/// value zero, no point recorded yet.
void Lay_Out_Pairs(Pair_Values_Type& pairs, std::span<const Point_Job_Type> jobs);

/// The values of one point's reflections first..last in a record laid out by Lay_Out_Pairs,
/// at the row of the next point (pairs->Rows). Without a record, or where the lay-out holds
/// no row for the point or not all its reflections, it records nothing. Finish moves the
/// record on to the next row.
class Point_Pair_Recorder {
 public:
  Point_Pair_Recorder(Pair_Values_Type* pairs, std::int32_t first, std::int32_t last) : pairs_(pairs) {
    if (pairs == nullptr || first <= 0 || last < first || pairs->Segments.empty()) return;
    const std::int64_t q0 = std::int64_t{first} - pairs->Segments.front().R;
    const std::int64_t q1 = std::int64_t{last} - pairs->Segments.front().R;
    if (q0 < 0 || q1 >= static_cast<std::int64_t>(pairs->Segments.size())) return;
    segments_ = pairs->Segments.data() + q0;
    first_ = first;
    row_ = pairs->Rows;
  }
  /// Records value v of reflection r (first..last).
  void Set(std::int32_t r, float v) const {
    if (segments_ == nullptr) return;
    const Pair_Values_Type::Segment_Type& s = segments_[r - first_];
    const std::int32_t k = row_ - s.Row;
    if (k >= 0 && k < s.Count) pairs_->Values[static_cast<std::size_t>(s.Offset + k)] = v;
  }
  /// The point is done: the next one records at the next row.
  void Finish() const {
    if (pairs_ != nullptr) ++pairs_->Rows;
  }

 private:
  Pair_Values_Type* pairs_ = nullptr;
  const Pair_Values_Type::Segment_Type* segments_ = nullptr;
  std::int32_t first_ = 0, row_ = 0;
};

// ----------------------------------------------------------------------------
// The partition sums of a pattern
// ----------------------------------------------------------------------------

/// Reflections of pattern `pat` that the partition covers: those of all its phases, at most
/// MaxREFLX.
std::int32_t Partition_Reflections(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections, std::int32_t pat);

/// Width of point i for the partition: x(i+1) - x(i), the last point taking its left step.
float Partition_Point_Step(const Model_Type& model, const Patterns_Type& patterns, std::int32_t pat, std::int32_t i);

/// The observed share of the calculated counts at point i: net counts / YC, or the net
/// counts where YC is nil.
float Partition_Point_Share(Model_Type& model, const Patterns_Type& patterns, std::int32_t pat, std::int32_t i);

/// The partition sums of one chunk of a region's points, over the reflections First..Last
/// that its pairs reached: reflection First + q at Sums[2 q] (its Omega sum) and
/// Sums[2 q + 1] (its Pobs sum). Aligned apart: the chunks of a region lie side by side,
/// each written by the thread that computes it.
struct alignas(64) Chunk_Partition_Type {
  std::int32_t First = 1, Last = 0;  ///< none while Last < First
  std::vector<double> Sums;
  /// No reflections; the room is kept for the next region.
  void Clear() {
    First = 1, Last = 0;
    Sums.clear();
  }
};

/// Starts gathering the partition sums of pattern `pat`: every sum zero, those of an
/// earlier pass dropped. Called before the pass's first point, on one thread.
void Begin_Partition(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections, Cycle_State_Type& cycle, std::int32_t pat);

/// Adds the pairs of one block of points (`jobs`, row j = jobs[j], all of them computed)
/// into the sums of `chunk`, per reflection in double precision, the chunk's reflections
/// extended to those of the block. The blocks of a chunk come in point order; different
/// chunks may run at the same time on different threads. Does nothing when no gathering
/// was begun for the pattern.
void Partition_Chunk(Model_Type& model, const Patterns_Type& patterns, const Cycle_State_Type& cycle, std::int32_t pat,
                     Chunk_Partition_Type& chunk, const Pair_Values_Type& pairs, std::span<const Point_Job_Type> jobs);

/// Adds the sums of the chunks of a region of points into those of pattern `pat`, in chunk
/// order, each over its own reflections, and clears the chunks. Called after the region, on
/// one thread; does nothing to the pattern when no gathering was begun for it.
void Gather_Partition_Chunks(Cycle_State_Type& cycle, std::int32_t pat, std::span<Chunk_Partition_Type> chunks);

/// Ends the pass: the sums kept for the phase R-factors of the pattern. Called after the
/// last point, on one thread.
void End_Partition(const Model_Type& model, Patterns_Type& patterns, Cycle_State_Type& cycle, std::int32_t pat);

/// Drops the sums of pattern `pat`: the phase R-factors form the profile values again.
void Drop_Partition(Cycle_State_Type& cycle, std::int32_t pat);

/// The sums of pattern `pat` when its last pass gathered them to its end and the pattern
/// still holds the calculated counts of that pass with `nref` reflections; otherwise none.
const Partition_Sums_Type* Gathered_Partition(const Model_Type& model, const Patterns_Type& patterns,
                                              const Cycle_State_Type& cycle, std::int32_t pat, std::int32_t nref);

}  // namespace ks
