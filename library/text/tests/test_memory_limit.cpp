// The address-space limit of a process and the threads it leaves room for.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "library/text/memory_limit.hpp"

namespace {

constexpr std::uint64_t MB = 1024 * 1024;

TEST(MemoryLimit, ThreadsWhoseStacksTakeAQuarterOfWhatIsLeftAndLeaveTheRunItsData) {
  struct Case {
    std::uint64_t Limit, In_Use, Stack;
    int Offered, Threads;
  };
  const Case cases[] = {
      {250 * MB, 92 * MB, 8 * MB, 15, 5},    // 158 MB left: 39.5 MB for stacks, 4 beside the caller
      {250 * MB, 92 * MB, 8 * MB, 3, 3},     // fewer offered than fit
      {4096 * MB, 100 * MB, 8 * MB, 15, 15},
      {100 * MB, 99 * MB, 8 * MB, 15, 1},    // nothing left for a second thread
      {100 * MB, 120 * MB, 8 * MB, 15, 1},   // over the limit already
      {250 * MB, 92 * MB, 64 * MB, 15, 1},   // stacks larger than the share
      {250 * MB, 92 * MB, 2 * MB, 15, 15},
      {250 * MB, 92 * MB, 8 * MB, 1, 1},
      // 33 MB left: a quarter holds a second stack, but the run would not have its data beside it
      {152 * MB, 119 * MB, 8 * MB, 15, 1},
      {160 * MB, 119 * MB, 8 * MB, 15, 2},   // 41 MB: the reserve and one stack
      {140 * MB, 100 * MB, 2 * MB, 15, 4},   // 40 MB: the reserve leaves room for 3 stacks of 2 MB, not 4
      {130 * MB, 100 * MB, 2 * MB, 15, 1},   // less left than the reserve
  };
  for (const Case& c : cases)
    EXPECT_EQ(orvl::Threads_Within_Limit(c.Limit, c.In_Use, c.Stack, c.Offered), c.Threads)
        << c.Limit / MB << " " << c.In_Use / MB << " " << c.Stack / MB << " " << c.Offered;
}

TEST(MemoryLimit, StackOfTheRunTimesThreadsAsItsEnvironmentSetsIt) {
  struct Case {
    const char* Omp;
    const char* Gomp;
    std::uint64_t Bytes;  ///< 0: the system's default
  };
  const Case cases[] = {{"16M", nullptr, 16 * MB}, {"512", nullptr, 512 * 1024}, {" 100 k ", nullptr, 100 * 1024},
                        {"2G", nullptr, 2048 * MB}, {"4096B", nullptr, 4096}, {nullptr, "3000", 3000 * 1024},
                        {"1M", "3000", 1 * MB}, {"x", nullptr, 0}, {"12Q", nullptr, 0}, {"0", nullptr, 0}};
  ::unsetenv("OMP_STACKSIZE");
  ::unsetenv("GOMP_STACKSIZE");
  const std::uint64_t system = orvl::Thread_Stack_Size();
  EXPECT_GT(system, 0u);
  for (const Case& c : cases) {
    if (c.Omp) ::setenv("OMP_STACKSIZE", c.Omp, 1);
    if (c.Gomp) ::setenv("GOMP_STACKSIZE", c.Gomp, 1);
    EXPECT_EQ(orvl::Thread_Stack_Size(), c.Bytes != 0 ? c.Bytes : system) << (c.Omp ? c.Omp : "") << " " << (c.Gomp ? c.Gomp : "");
    ::unsetenv("OMP_STACKSIZE");
    ::unsetenv("GOMP_STACKSIZE");
  }
}

TEST(MemoryLimit, TheLimitOfTheProcessAndItsText) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs the whole address space";
#endif
  EXPECT_GT(orvl::Address_Space_In_Use(), 0u);
  // A child process sets a limit, as ulimit -v does, and reports what it reads.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit r{200000u * 1024, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(2);
    const std::optional<std::uint64_t> limit = orvl::Address_Space_Limit();
    const bool ok = limit && *limit == 200000u * 1024 &&
                    orvl::Memory_Limit_Text() == "the address space of the process is limited to 200000 kB (ulimit -v)";
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  rlimit now{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &now), 0);
  if (now.rlim_cur == RLIM_INFINITY) {
    EXPECT_FALSE(orvl::Address_Space_Limit());
    EXPECT_EQ(orvl::Memory_Limit_Text(), "");
  }
}

}  // namespace
