// thread_wait.cpp
// The start-up defaults of the OpenMP run time: its wait policy and, under a limit of the
// address space, its count of threads (thread_wait.hpp).
#include "library/text/thread_wait.hpp"

#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "library/text/memory_limit.hpp"

namespace orvl {

namespace {

/// Whether the environment gives `name` a value (an empty one counts as none).
bool Has_Value(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

/// The threads the run time would offer when the start-up lowered them, else 0.
int Offered_At_Start = 0;

/// The count of OMP_NUM_THREADS when it is one positive number (blanks around it allowed).
std::optional<int> Named_Thread_Count(const char* value) {
  std::string_view t(value);
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  int n = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (ec != std::errc() || end != t.data() + t.size() || n < 1) return std::nullopt;
  return n;
}

/// The processors the run time offers a thread each by default: those the process may run on.
int Processors_Of_The_Process() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

/// Under a limit of the address space (ulimit -v) one heap for all threads, where glibc gives
/// each thread that allocates a heap of its own (64 MB of address space each), and the threads
/// whose stacks fit the limit, unless the environment names a count: the run time takes each
/// thread's whole stack of address space at once and ends the process when a thread of a team
/// cannot start.
void Fit_Threads_To_Address_Space() {
  const auto limit = Address_Space_Limit();
  if (!limit) return;
  (void)::mallopt(M_ARENA_MAX, 1);
  // A count the environment names is an upper bound that the limit may lower; a list of
  // counts (nested teams) is the user's own to fit.
  int offered = Processors_Of_The_Process();
  if (Has_Value("OMP_NUM_THREADS")) {
    const std::optional<int> named = Named_Thread_Count(std::getenv("OMP_NUM_THREADS"));
    if (!named) return;
    offered = *named;
  }
  const int threads = Threads_Within_Limit(*limit, Address_Space_In_Use(), Thread_Stack_Size(), offered);
  if (threads >= offered) return;
  setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
  Offered_At_Start = offered;
}

}  // namespace

int Threads_Offered_At_Start() { return Offered_At_Start; }

// The first priority open to programs: this runs before the constructors of default priority,
// among them the statically linked run time's, which reads the environment once. C linkage
// gives the link option that keeps this object a plain name.
extern "C" __attribute__((constructor(101))) void Set_Default_Thread_Wait() {
  if (!Has_Value("OMP_WAIT_POLICY") && !Has_Value("GOMP_SPINCOUNT")) setenv("OMP_WAIT_POLICY", Default_Wait_Policy, 1);
  Fit_Threads_To_Address_Space();
}

}  // namespace orvl
