// run_sums.hpp
// Sums of a long list taken in runs of a fixed length: each run is summed on its own, on as
// many threads as the work pays for, and the runs' sums come back in run order, so that the
// caller adds them in that order and the total does not depend on the number of threads.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "library/math/error_state.hpp"
#include "library/math/parallel_team.hpp"

namespace orvl {

/// The sums of the runs of items 1 .. `items`, `run_length` items a run: `sum_run(first,
/// last, sums)` sums one run into a `Sums` of its own (summed apart from the other runs',
/// which lie beside it, and stored once). The team is the one Team_For_Short_Loop gives for
/// `item_ns` nanoseconds an item, at most one thread a run. An exception of a run is kept in
/// `errors`, which the caller rethrows after the call.
template <class Sums, class Sum_Run>
std::vector<Sums> Sums_Of_Runs(std::int32_t items, std::int32_t run_length, double item_ns, Parallel_Loop_Errors& errors,
                               Sum_Run&& sum_run) {
  const std::int32_t runs = (std::max(items, 0) + run_length - 1) / run_length;
  std::vector<Sums> run_sums(static_cast<std::size_t>(runs));
#ifdef _OPENMP
  const int threads = omp_get_max_threads();
#else
  const int threads = 1;
#endif
  const int team = std::min(Team_For_Short_Loop(static_cast<double>(items) * item_ns, threads), std::max(runs, 1));
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (team > 1)
  for (std::int32_t r = 0; r < runs; ++r)
    errors.Run(r, [&] {
      Sums sums{};
      const std::int32_t first = 1 + r * run_length;
      sum_run(first, std::min(items, first + run_length - 1), sums);
      run_sums[static_cast<std::size_t>(r)] = std::move(sums);
    });
  return run_sums;
}

}  // namespace orvl
