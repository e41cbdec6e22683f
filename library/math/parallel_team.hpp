// parallel_team.hpp
// How many threads a parallel region takes: as many as its work pays for. A thread that
// joins a region costs more than it seems: it has to be woken and scheduled, and once its
// share is done it waits in the region's barrier and for the next region (asleep, as the
// suite starts the run time: library/text/thread_wait.hpp; where the environment sets a spin count, it
// spins for milliseconds and on a loaded machine takes the processors the working ones
// need). A region therefore goes on one more thread only for every
// Thread_Share_Ns of its work, and short work stays on the calling thread, where no
// thread waits at all.
#pragma once

namespace orvl {

/// Work, in nanoseconds of one thread, that pays for one thread of a parallel region: at
/// this share a region of 15 threads is faster than one thread even on a machine loaded two
/// to three times over (the control loop of bench_refinement_cycle, Region/...).
inline constexpr double Thread_Share_Ns = 4.0e6;

/// The threads of a region whose work takes `work_ns` nanoseconds on one thread, at most
/// `threads`: one per `share_ns` of the work; 1 (the calling thread, no region) below two
/// shares.
constexpr int Team_For_Work(double work_ns, int threads, double share_ns = Thread_Share_Ns) {
  if (threads <= 1 || !(share_ns > 0.0) || !(work_ns >= 2.0 * share_ns)) return 1;
  const double shares = work_ns / share_ns;
  return shares >= static_cast<double>(threads) ? threads : static_cast<int>(shares);
}

/// Work, in nanoseconds of one thread, that pays for one more thread of a region large
/// enough to go on several threads at all. What a region loses on a loaded machine is
/// mostly the wait for its threads to be scheduled, which a region pays once whatever its
/// team: once its work is two shares, the threads of the region are woken anyway, and with
/// them asleep between regions (library/text/thread_wait.hpp) a region of 15 threads was faster than one
/// of fewer threads from some 0.4 ms of work a thread on even on a machine loaded four
/// times over (the control loop of bench_refinement_cycle, Region/work/15/threads).
inline constexpr double Added_Thread_Ns = 0.5e6;

/// The threads of a large region (the per-point pass of a long pattern, the search of a large
/// map): the calling thread alone as for Team_For_Work, below two shares of `share_ns`;
/// above, one thread per Added_Thread_Ns of the work (or per share where that is smaller),
/// at most `threads`.
constexpr int Team_For_Large_Work(double work_ns, int threads, double share_ns = Thread_Share_Ns) {
  if (Team_For_Work(work_ns, threads, share_ns) <= 1) return 1;
  return Team_For_Work(work_ns, threads, share_ns < Added_Thread_Ns ? share_ns : Added_Thread_Ns);
}

/// Work, in nanoseconds of one thread, below which a short loop between the regions of a
/// long calculation (the ordering of a long pattern's reflections, the gather of its
/// partition sums) stays on the calling thread: a few milliseconds on one thread, such a
/// loop is far below two shares, yet on all threads it holds the whole calculation up while
/// the others wait. Its floor is many times the loops of the bundled examples (at most a
/// few thousand points and a few hundred reflections: some 0.1 ms), whose runs keep one thread.
inline constexpr double Short_Loop_Floor_Ns = 0.5e6;

/// Work, in nanoseconds of one thread, that pays for a thread of a short loop above its
/// floor: the control region of bench_refinement_cycle (Region/work/15/threads) at a load of
/// 7 on 15 processors took 0.22 ms on 15 threads for 0.6 ms of work, 0.44 ms for 2 ms.
inline constexpr double Short_Loop_Thread_Ns = 0.1e6;

/// The threads of a short loop whose work takes `work_ns` nanoseconds on one thread, at most
/// `threads`: the calling thread alone below Short_Loop_Floor_Ns, above one per `thread_ns`
/// of the work (a thread's own cost added where each thread has some).
constexpr int Team_For_Short_Loop(double work_ns, int threads, double thread_ns = Short_Loop_Thread_Ns) {
  return work_ns >= Short_Loop_Floor_Ns ? Team_For_Work(work_ns, threads, thread_ns) : 1;
}

}  // namespace orvl
