// cycle_phase_times.hpp
// Where the time of a least-squares cycle goes. A caller that wants to know (the cycle
// benchmark) points Main_State_Type::PHASE_TIMES at a record of its own; the cycle then adds
// the wall time of each of its phases, as the calling thread sees it, and within the
// regions of the per-point pass each thread's busy time per step, so that a region's wall
// time can be set against the work of its busiest thread. With no record (every run of the
// program) nothing is timed.
#pragma once
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace ks {

/// The phases of a cycle, in the order the cycle runs them.
enum class Cycle_Phase {
  Order,        ///< reflection order and windows of the points (ORDER_REFLECTIONS)
  Background,   ///< the background of every point
  Set_Up,       ///< the pass's set-up: contexts, ring, structure factors gathered, partition cleared
  Reflections,  ///< the reflections' terms before each block (positions, widths, |F|^2, rows)
  Blocks,       ///< the block walk itself: the points' jobs and chunks, on the calling thread
  Points,       ///< the regions of the points: profile, derivatives, block normal equations
  Partition,    ///< the partition sums closed (the chunks' are added inside the regions of the points)
  Sums,         ///< the chunks' normal equations summed into RJAC and VX
  Agreement,    ///< chi-square and the agreement sums (Cycle_Chi2)
  Solution,     ///< restraints and the solution of the normal equations
  Results,      ///< the cycle's results: shifts, listings
};
inline constexpr std::size_t Cycle_Phase_Count = static_cast<std::size_t>(Cycle_Phase::Results) + 1;

/// The steps of a thread's sub-blocks of points inside a region of the points.
enum class Thread_Step {
  Profile,     ///< profile windows, pairs and column terms of the sub-block
  Finish,      ///< each point's background, weight, residual and row of the block
  Block_Sums,  ///< the block's normal equations added to the chunk's
  Partition,   ///< the sub-block's pair values added to the chunk's partition sums
};
inline constexpr std::size_t Thread_Step_Count = static_cast<std::size_t>(Thread_Step::Partition) + 1;

/// Seconds spent, added over every cycle run while the record was set.
struct Cycle_Phase_Times_Type {
  std::array<double, Cycle_Phase_Count> Seconds{};
  /// Per thread of the regions of the points (at most Threads of them), per step: aligned
  /// apart, since each is timed by its own thread.
  static constexpr std::size_t Threads = 64;
  struct alignas(64) Thread_Times_Type {
    std::array<double, Thread_Step_Count> Seconds{};
  };
  std::array<Thread_Times_Type, Threads> Thread{};
  /// Regions of the points run, and the largest team they had.
  long Point_Regions = 0;
  int Widest_Team = 0;

  void Clear() { *this = Cycle_Phase_Times_Type(); }
};

using Phase_Clock_Type = std::chrono::steady_clock;

/// Seconds since `start`.
inline double Seconds_Since(Phase_Clock_Type::time_point start) {
  return std::chrono::duration<double>(Phase_Clock_Type::now() - start).count();
}

/// Adds the time of its scope to phase `phase` of `times` (nothing without a record).
class Phase_Timer {
 public:
  Phase_Timer(Cycle_Phase_Times_Type* times, Cycle_Phase phase) : times_(times), phase_(phase) {
    if (times_ != nullptr) start_ = Phase_Clock_Type::now();
  }
  ~Phase_Timer() { Stop(); }
  /// Ends the timing before the scope does.
  void Stop() {
    if (times_ != nullptr) times_->Seconds[static_cast<std::size_t>(phase_)] += Seconds_Since(start_);
    times_ = nullptr;
  }
  Phase_Timer(const Phase_Timer&) = delete;
  Phase_Timer& operator=(const Phase_Timer&) = delete;

 private:
  Cycle_Phase_Times_Type* times_;
  Cycle_Phase phase_;
  Phase_Clock_Type::time_point start_{};
};

/// The steps of one sub-block of points, timed lap by lap on the thread that runs it
/// (nothing without a record, or for a thread past the record's).
class Thread_Clock {
 public:
  Thread_Clock(Cycle_Phase_Times_Type* times, std::int32_t thread)
      : thread_(times != nullptr && thread >= 0 && static_cast<std::size_t>(thread) < Cycle_Phase_Times_Type::Threads
                    ? &times->Thread[static_cast<std::size_t>(thread)]
                    : nullptr) {
    if (thread_ != nullptr) lap_ = Phase_Clock_Type::now();
  }
  /// Adds the time since the last lap to `step`.
  void Lap(Thread_Step step) {
    if (thread_ == nullptr) return;
    const Phase_Clock_Type::time_point now = Phase_Clock_Type::now();
    thread_->Seconds[static_cast<std::size_t>(step)] += std::chrono::duration<double>(now - lap_).count();
    lap_ = now;
  }

 private:
  Cycle_Phase_Times_Type::Thread_Times_Type* thread_;
  Phase_Clock_Type::time_point lap_{};
};

}  // namespace ks
