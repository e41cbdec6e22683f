// thread_wait.hpp
// How the OpenMP run time's threads wait between parallel regions. Every program and test of
// the suite starts with its waiting threads asleep (the passive policy) unless the environment
// names a policy or a spin count of its own. A spinning thread answers the next region some
// microseconds sooner, but spins for milliseconds of processor time after every region; on a
// loaded machine the spinning threads take the processors that the working threads and the
// serial work after the region need, and a run on all threads becomes slower than on one.
// The regions of the suite are sized to at least milliseconds of work (parallel_team.hpp),
// against which a sleeping thread's wake-up is small.
#pragma once

namespace orvl {

/// The wait policy (OMP_WAIT_POLICY) a program starts with when neither OMP_WAIT_POLICY nor
/// GOMP_SPINCOUNT is set to a value in its environment; the program's own child processes
/// inherit it.
inline constexpr const char* Default_Wait_Policy = "passive";

/// Under a limit of the address space (ulimit -v) too small for the stacks of a thread per
/// processor, the count of threads the run time would have offered (the processors of the
/// process, or the count OMP_NUM_THREADS names) when the start-up lowered it to the threads
/// that fit; 0 when it did not.
int Threads_Offered_At_Start();

// Set_Default_Thread_Wait (thread_wait.cpp) sets Default_Wait_Policy in the environment
// unless OMP_WAIT_POLICY or GOMP_SPINCOUNT has a value there and, under a limit of the address
// space, sets OMP_NUM_THREADS to the threads whose stacks fit it (Threads_Within_Limit), at
// most the count OMP_NUM_THREADS names (a list of counts it leaves as it is), so that no program ends in the run time's "Thread
// creation failed" at its first parallel region. It runs by itself as one of the
// first constructors of every program linked with OpenMP (cmake/openmp.cmake), before the run
// time reads its environment, and is declared nowhere else: GCC drops the priority of a
// constructor whose earlier declaration lacks it.

}  // namespace orvl
