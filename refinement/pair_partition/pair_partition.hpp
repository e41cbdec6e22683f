// pair_partition.hpp
// The Rietveld partition of a pattern gathered during its per-point pass, from the profile
// values of the point-reflection pairs that the point routines record block by block of
// points (Pair_Values_Type, jacobian_block.hpp).
//
// Before a block's points, a pass whose point routine records one point at a time lays the
// record out (Lay_Out_Pairs); the routine writes each pair's value through a
// Point_Pair_Recorder. Once the block's points are complete (calculated counts and
// background known), Partition_Chunk turns the block's pairs into per-reflection sums of its
// share; End_Partition adds the shares in share order. The phase R-factors then take the sums
// (Gathered_Partition) instead of forming every pair's profile again.
#pragma once
#include <cstdint>
#include <span>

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

/// Starts gathering the partition sums of pattern `pat` in `shares` shares of the points
/// (shares 0..shares-1): every sum zero, those of an earlier pass dropped. Called before the
/// pass's first point, on one thread.
void Begin_Partition(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections, Cycle_State_Type& cycle, std::int32_t pat, std::int32_t shares);

/// Adds the pairs of one block of points (`jobs`, row j = jobs[j], all of them computed)
/// into the sums of share `share`, per reflection in double precision. Blocks of one share
/// come in point order; different shares may run at the same time on different threads.
/// Does nothing when no gathering was begun for the pattern.
void Partition_Chunk(Model_Type& model, const Patterns_Type& patterns, Cycle_State_Type& cycle, std::int32_t pat, std::int32_t share, const Pair_Values_Type& pairs,
                     std::span<const Point_Job_Type> jobs);

/// Ends the pass: the shares' sums added in share order, the sums kept for the phase
/// R-factors of the pattern. Called after the last point, on one thread.
void End_Partition(const Model_Type& model, Patterns_Type& patterns, Cycle_State_Type& cycle, std::int32_t pat);

/// Drops the sums of pattern `pat`: the phase R-factors form the profile values again.
void Drop_Partition(Cycle_State_Type& cycle, std::int32_t pat);

/// The sums of pattern `pat` when its last pass gathered them to its end and the pattern
/// still holds the calculated counts of that pass with `nref` reflections; otherwise none.
const Partition_Sums_Type* Gathered_Partition(const Model_Type& model, const Patterns_Type& patterns, const Cycle_State_Type& cycle, std::int32_t pat, std::int32_t nref);

}  // namespace ks
