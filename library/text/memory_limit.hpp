// memory_limit.hpp
// The limit a user or a batch system sets on the address space of a process (ulimit -v,
// RLIMIT_AS) and what it leaves for threads: every thread the OpenMP run time starts takes
// its whole stack of address space at once, so that a team sized to the processors alone
// can fail to start under a limit that one thread runs in easily. The run time ends the
// process when it cannot start a thread: a program sizes its teams before its first
// parallel region.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace orvl {

/// The soft limit of the address space of the process in bytes; nothing when it has none.
std::optional<std::uint64_t> Address_Space_Limit();

/// The address space the process holds now in bytes (0 where the system does not say).
std::uint64_t Address_Space_In_Use();

/// The stack of each thread the OpenMP run time starts, in bytes: OMP_STACKSIZE, else
/// GOMP_STACKSIZE (a number with an optional unit B, K, M or G, kilobytes without one), else
/// the system's default for a new thread.
std::uint64_t Thread_Stack_Size();

/// Part of the address space left free under a limit that the stacks of the threads may take;
/// the rest is for the data of the run, which grows once the threads run.
inline constexpr double Thread_Stack_Share = 0.25;

/// Address space that the stacks of the threads leave free under a limit for the data the run
/// allocates once it runs, beyond what it holds at start: a second thread is taken only when
/// the run, which on one thread fits where this much is left, still fits beside its stack.
inline constexpr std::uint64_t Run_Data_Reserve = 32u * 1024 * 1024;

/// The threads, at most `offered` and at least 1, whose stacks of `stack` bytes (and a guard
/// page each) beside the calling thread take at most Thread_Stack_Share of what `in_use` leaves
/// of `limit`, and leave Run_Data_Reserve of it free.
int Threads_Within_Limit(std::uint64_t limit, std::uint64_t in_use, std::uint64_t stack, int offered);

/// "the address space of the process is limited to <n> kB (ulimit -v)", or nothing when it
/// has no limit: said where memory ran out.
std::string Memory_Limit_Text();

}  // namespace orvl
