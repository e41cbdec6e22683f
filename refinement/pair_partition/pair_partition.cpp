// pair_partition.cpp
// The partition sums of a pattern gathered from the pairs its per-point pass records.
#include "refinement/pair_partition/pair_partition.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/background/background.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {

void Lay_Out_Pairs(Pair_Values_Type& pairs, std::span<const Point_Job_Type> jobs) {
  pairs.Clear();
  std::int32_t low = std::numeric_limits<std::int32_t>::max(), high = 0;
  // With both ends of the ranges rising from point to point, the rows that hold a
  // reflection follow each other and are found in one sweep; otherwise pair by pair.
  bool rising = true;
  std::int32_t last_first = 0, last_last = 0;
  for (const Point_Job_Type& job : jobs) {
    if (job.First <= 0 || job.Last < job.First) continue;
    rising = rising && job.First >= last_first && job.Last >= last_last;
    last_first = job.First, last_last = job.Last;
    low = std::min(low, job.First);
    high = std::max(high, job.Last);
  }
  if (high < low) return;
  const std::size_t n = static_cast<std::size_t>(high - low + 1);
  constexpr std::int32_t none = std::numeric_limits<std::int32_t>::max();
  std::vector<std::int32_t> row_lo(n, none), row_hi(n, -1);
  const std::int32_t rows = static_cast<std::int32_t>(jobs.size());
  if (rising) {
    std::int32_t opened = low - 1, closed = low, prev = -1;
    for (std::int32_t j = 0; j < rows; ++j) {
      const Point_Job_Type& job = jobs[static_cast<std::size_t>(j)];
      if (job.First <= 0 || job.Last < job.First) continue;
      for (; closed < job.First; ++closed) row_hi[static_cast<std::size_t>(closed - low)] = prev;
      for (; opened < job.Last; ++opened) row_lo[static_cast<std::size_t>(opened + 1 - low)] = j;
      prev = j;
    }
    for (; closed <= high; ++closed) row_hi[static_cast<std::size_t>(closed - low)] = prev;
  } else {
    for (std::int32_t j = 0; j < rows; ++j) {
      const Point_Job_Type& job = jobs[static_cast<std::size_t>(j)];
      if (job.First <= 0) continue;
      for (std::int32_t r = job.First; r <= job.Last; ++r) {
        const std::size_t q = static_cast<std::size_t>(r - low);
        row_lo[q] = std::min(row_lo[q], j);
        row_hi[q] = std::max(row_hi[q], j);
      }
    }
  }
  pairs.Segments.resize(n);
  std::int64_t offset = 0;
  for (std::size_t q = 0; q < n; ++q) {
    Pair_Values_Type::Segment_Type& s = pairs.Segments[q];
    s.R = low + static_cast<std::int32_t>(q);
    const bool held = row_hi[q] >= row_lo[q];
    s.Row = held ? row_lo[q] : 0;
    s.Count = held ? row_hi[q] - row_lo[q] + 1 : 0;
    s.Offset = offset;
    offset += s.Count;
  }
  pairs.Values.assign(static_cast<std::size_t>(offset), 0.0f);
}

std::int32_t Partition_Reflections(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections, std::int32_t pat) {
  std::int32_t nref = 0;
  for (std::int32_t ph = 1; ph <= std::min(model.NPHASE, NPHT); ++ph) nref += reflections.NREF(ph, pat);
  return std::min(nref, limits.MaxREFLX);
}

float Partition_Point_Step(const Model_Type& model, const Patterns_Type& patterns, std::int32_t pat, std::int32_t i) {
  const auto& txv = patterns.TXV;
  const Pattern_Items_Type& it = model.Pattern_Data_Set(pat).Items;
  if (i < it.NPTS) return txv(i + 1, pat) - txv(i, pat);
  if (i > 1) return txv(i, pat) - txv(i - 1, pat);
  return it.Step;
}

float Partition_Point_Share(Model_Type& model, const Patterns_Type& patterns, std::int32_t pat, std::int32_t i) {
  const float net = patterns.Y(i, pat) - POINT_BACKGROUND(model, patterns, i, pat);
  const float yc = patterns.YC(i, pat);
  return std::fabs(yc) > 1.0e-6f * model.Pattern_Data_Set(pat).Items.YMAX ? net / yc : net;
}

namespace {

/// Extends the reflections of `chunk` to low..high, the sums of those it had kept, those of
/// the others zero. The blocks of a chunk follow each other in point order, their
/// reflections mostly rising: most blocks extend the chunk at its end, or not at all.
void Reach_Reflections(Chunk_Partition_Type& chunk, std::int32_t low, std::int32_t high) {
  if (chunk.Last < chunk.First) {
    chunk.First = low, chunk.Last = high;
    chunk.Sums.assign(2 * static_cast<std::size_t>(high - low + 1), 0.0);
    return;
  }
  if (low < chunk.First) {
    chunk.Sums.insert(chunk.Sums.begin(), 2 * static_cast<std::size_t>(chunk.First - low), 0.0);
    chunk.First = low;
  }
  if (high > chunk.Last) {
    chunk.Sums.resize(2 * static_cast<std::size_t>(high - chunk.First + 1), 0.0);
    chunk.Last = high;
  }
}

Partition_Sums_Type* Sums_Of(Cycle_State_Type& cycle, std::int32_t pat) {
  auto& all = cycle.PARTITION_SUMS;
  if (pat < 1 || static_cast<std::size_t>(pat) >= all.size()) return nullptr;
  return &all[static_cast<std::size_t>(pat)];
}

/// The sum of the calculated counts of the pattern's points, in point order.
double Counts_Sum(const Patterns_Type& patterns, std::int32_t pat, std::int32_t npts) {
  double s = 0.0;
  for (std::int32_t i = 1; i <= npts; ++i) s += patterns.YC(i, pat);
  return s;
}

std::int32_t Points_Of(const Model_Type& model, const Patterns_Type& patterns, std::int32_t pat) {
  if (!patterns.YC.Allocated()) return 0;
  return std::min<std::int32_t>(model.Pattern_Data_Set(pat).Items.NPTS,
                                static_cast<std::int32_t>(patterns.YC.Extent(0)));
}

}  // namespace

void Begin_Partition(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections, Cycle_State_Type& cycle, std::int32_t pat) {
  if (pat < 1 || pat > NPATT) return;
  auto& all = cycle.PARTITION_SUMS;
  if (all.size() < static_cast<std::size_t>(NPATT) + 1) all.resize(static_cast<std::size_t>(NPATT) + 1);
  Partition_Sums_Type& ps = all[static_cast<std::size_t>(pat)];
  ps.Complete = false;
  ps.Reflections = Partition_Reflections(limits, model, reflections, pat);
  ps.Points = 0;
  ps.Counts_Sum = 0.0;
  const std::size_t n = static_cast<std::size_t>(std::max(ps.Reflections, 0)) + 1;
  ps.Omega_Sum.assign(n, 0.0);
  ps.Pobs.assign(n, 0.0);
  ps.Open = true;
}

void Partition_Chunk(Model_Type& model, const Patterns_Type& patterns, const Cycle_State_Type& cycle, std::int32_t pat,
                     Chunk_Partition_Type& chunk, const Pair_Values_Type& pairs, std::span<const Point_Job_Type> jobs) {
  const auto& all = cycle.PARTITION_SUMS;
  if (pat < 1 || static_cast<std::size_t>(pat) >= all.size()) return;
  const Partition_Sums_Type& ps = all[static_cast<std::size_t>(pat)];
  if (!ps.Open) return;
  // The reflections of the block that the sums hold, to which the chunk is extended first.
  const std::size_t rows = jobs.size();
  const auto counted = [&](const Pair_Values_Type::Segment_Type& s) {
    return s.R >= 1 && s.R <= ps.Reflections && s.Count > 0 && s.Row >= 0 &&
           static_cast<std::size_t>(s.Row) + static_cast<std::size_t>(s.Count) <= rows;
  };
  std::int32_t low = std::numeric_limits<std::int32_t>::max(), high = 0;
  for (const Pair_Values_Type::Segment_Type& s : pairs.Segments)
    if (counted(s)) low = std::min(low, s.R), high = std::max(high, s.R);
  if (low > high) return;
  Reach_Reflections(chunk, low, high);
  // What each point gives every pair, whatever the reflection: its width, and its width
  // times its observed share.
  std::array<double, Block_Points> step_small{}, obs_small{};
  std::vector<double> step_large, obs_large;
  double* step = step_small.data();
  double* obs = obs_small.data();
  if (rows > step_small.size()) {
    step_large.assign(rows, 0.0), obs_large.assign(rows, 0.0);
    step = step_large.data(), obs = obs_large.data();
  }
  for (std::size_t j = 0; j < rows; ++j) {
    const Point_Job_Type& job = jobs[j];
    if (job.First <= 0) {
      step[j] = obs[j] = 0.0;  // a point without reflections has no pairs
      continue;
    }
    step[j] = Partition_Point_Step(model, patterns, pat, job.I);
    obs[j] = step[j] * static_cast<double>(Partition_Point_Share(model, patterns, pat, job.I));
  }
  double* acc = chunk.Sums.data();
  for (const Pair_Values_Type::Segment_Type& s : pairs.Segments) {
    if (!counted(s)) continue;
    const float* v = pairs.Values.data() + s.Offset;
    const double* w = step + s.Row;
    const double* o = obs + s.Row;
    // Four partial sums of each, taken in a fixed order: the rows do not wait on each other.
    std::array<double, 4> omega{}, pobs{};
    std::int32_t k = 0;
    for (; k + 4 <= s.Count; k += 4)
      for (int l = 0; l < 4; ++l) {
        const double value = v[k + l];
        omega[static_cast<std::size_t>(l)] += value * w[k + l];
        pobs[static_cast<std::size_t>(l)] += value * o[k + l];
      }
    for (; k < s.Count; ++k) {
      const double value = v[k];
      omega[0] += value * w[k];
      pobs[0] += value * o[k];
    }
    const std::size_t q = 2 * static_cast<std::size_t>(s.R - chunk.First);
    acc[q] += (omega[0] + omega[1]) + (omega[2] + omega[3]);
    acc[q + 1] += (pobs[0] + pobs[1]) + (pobs[2] + pobs[3]);
  }
}

void Gather_Partition_Chunks(Cycle_State_Type& cycle, std::int32_t pat, std::span<Chunk_Partition_Type> chunks) {
  Partition_Sums_Type* ps = Sums_Of(cycle, pat);
  const bool open = ps != nullptr && ps->Open && ps->Omega_Sum.size() == ps->Pobs.size();
  // Each chunk over the reflections it reached: outside, it would add +0, which changes no
  // sum (a sum begun at +0 that adds +0 stays what it is).
  for (Chunk_Partition_Type& c : chunks) {
    if (open && c.Last >= c.First) {
      const std::int32_t last = std::min<std::int32_t>(c.Last, static_cast<std::int32_t>(ps->Omega_Sum.size()) - 1);
      const double* s = c.Sums.data();
      for (std::int32_t k = c.First; k <= last; ++k, s += 2) {
        ps->Omega_Sum[static_cast<std::size_t>(k)] += s[0];
        ps->Pobs[static_cast<std::size_t>(k)] += s[1];
      }
    }
    c.Clear();
  }
}

void End_Partition(const Model_Type& model, Patterns_Type& patterns, Cycle_State_Type& cycle, std::int32_t pat) {
  Partition_Sums_Type* ps = Sums_Of(cycle, pat);
  if (ps == nullptr || !ps->Open) return;
  ps->Points = Points_Of(model, patterns, pat);
  ps->Counts_Sum = Counts_Sum(patterns, pat, ps->Points);
  ps->Open = false;
  ps->Complete = true;
}

void Drop_Partition(Cycle_State_Type& cycle, std::int32_t pat) {
  Partition_Sums_Type* ps = Sums_Of(cycle, pat);
  if (ps == nullptr) return;
  ps->Open = ps->Complete = false;
}

const Partition_Sums_Type* Gathered_Partition(const Model_Type& model, const Patterns_Type& patterns,
                                              const Cycle_State_Type& cycle, std::int32_t pat, std::int32_t nref) {
  const auto& all = cycle.PARTITION_SUMS;
  if (pat < 1 || static_cast<std::size_t>(pat) >= all.size()) return nullptr;
  const Partition_Sums_Type& ps = all[static_cast<std::size_t>(pat)];
  if (!ps.Complete || ps.Reflections != nref || ps.Points != Points_Of(model, patterns, pat)) return nullptr;
  // Counts written since (a point routine called outside a gathering pass) void the sums.
  if (Counts_Sum(patterns, pat, ps.Points) != ps.Counts_Sum) return nullptr;
  return &ps;
}

}  // namespace ks
