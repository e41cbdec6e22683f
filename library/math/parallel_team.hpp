// parallel_team.hpp
// How many threads a parallel region takes: as many as its work pays for. A thread that
// joins a region costs more than it seems: it has to be woken and scheduled, and once its
// share is done it waits in the region's barrier and for the next region (asleep, as the
// suite starts the run time: thread_wait.hpp; where the environment sets a spin count, it
// spins for milliseconds and on a loaded machine takes the processors the working ones
// need). A region therefore goes on one more thread only for every
// Thread_Share_Ns of its work, and short work stays on the calling thread, where no
// thread waits at all.
#pragma once

namespace orvl {

/// Work, in nanoseconds of one thread, that pays for one thread of a parallel region. With
/// the waiting threads asleep, a region of 15 threads was faster than one thread from some
/// 0.4 ms of work on even on a machine loaded four times over (load 60 on 15 processors: the
/// control loop of bench_refinement_cycle, Region/work/15/threads, 300,000 units); at this
/// share a region of 15 threads has more than ten times that work, and one of two threads
/// a millisecond.
inline constexpr double Thread_Share_Ns = 0.5e6;

/// The threads of a region whose work takes `work_ns` nanoseconds on one thread, at most
/// `threads`: one per `share_ns` of the work; 1 (the calling thread, no region) below two
/// shares.
constexpr int Team_For_Work(double work_ns, int threads, double share_ns = Thread_Share_Ns) {
  if (threads <= 1 || !(share_ns > 0.0) || !(work_ns >= 2.0 * share_ns)) return 1;
  const double shares = work_ns / share_ns;
  return shares >= static_cast<double>(threads) ? threads : static_cast<int>(shares);
}

}  // namespace orvl
