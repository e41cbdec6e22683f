// The OpenMP run time of a program starts with its waiting threads asleep unless the
// program's environment chose otherwise: the run time reports no spinning, and threads that
// wait after a region take no processor time.
#include <gtest/gtest.h>
#include <omp.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "library/text/thread_wait.hpp"

namespace {

/// Whether the environment the process was started with (before any constructor ran) gives
/// the wait policy or the spin count a value of the user's own.
bool User_Chose_Wait() {
  std::ifstream in("/proc/self/environ", std::ios::binary);
  const std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t at = 0; at < env.size();) {
    std::size_t end = env.find('\0', at);
    if (end == std::string::npos) end = env.size();
    const std::string entry = env.substr(at, end - at);
    for (const char* name : {"OMP_WAIT_POLICY=", "GOMP_SPINCOUNT="})
      if (entry.rfind(name, 0) == 0 && entry.size() > std::string(name).size()) return true;
    at = end + 1;
  }
  return false;
}

/// What the run time says of its settings (omp_display_env, verbose), caught from the error
/// stream it writes to.
std::string Run_Time_Settings() {
  std::fflush(stderr);
  std::FILE* caught = std::tmpfile();
  if (caught == nullptr) return {};
  const int saved = ::dup(2);
  ::dup2(::fileno(caught), 2);
  omp_display_env(1);
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::string text;
  std::rewind(caught);
  for (int c; (c = std::fgetc(caught)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(caught);
  return text;
}

/// The processor time that the thread of `clock` (pthread_getcpuclockid) took, in milliseconds.
double Thread_Ms(clockid_t clock) {
  timespec t{};
  if (::clock_gettime(clock, &t) != 0) return 0.0;
  return 1.0e3 * static_cast<double>(t.tv_sec) + 1.0e-6 * static_cast<double>(t.tv_nsec);
}

TEST(ThreadWait, TheRunTimeStartsWithoutSpinning) {
  if (User_Chose_Wait()) GTEST_SKIP() << "the environment sets a wait policy of its own";
  EXPECT_STREQ(std::getenv("OMP_WAIT_POLICY"), orvl::Default_Wait_Policy);
  const std::string settings = Run_Time_Settings();
  EXPECT_NE(settings.find("OMP_WAIT_POLICY = 'PASSIVE'"), std::string::npos) << settings;
  EXPECT_NE(settings.find("GOMP_SPINCOUNT = '0'\n"), std::string::npos) << settings;
}

// Three threads wait after a region while the calling thread sleeps for 50 ms: spinning, as
// the run time's own default has them do, they would take milliseconds each (300,000 spins),
// after every region. The processor time of each waiting thread is its own (the calling
// thread's is not counted), and a machine under load may hand a thread its last steps into
// the wait late, once: the threads must be idle over the pause of one round of five at least.
TEST(ThreadWait, WaitingThreadsTakeNoProcessorTime) {
  if (User_Chose_Wait()) GTEST_SKIP() << "the environment sets a wait policy of its own";
  constexpr int Threads = 4;
  std::string rounds;
  bool idle_once = false;
  for (int round = 0; round < 5 && !idle_once; ++round) {
    std::array<clockid_t, Threads> clocks{};
    std::array<bool, Threads> known{};
    double sum = 0.0;
#pragma omp parallel num_threads(Threads) reduction(+ : sum)
    {
      const int me = omp_get_thread_num();
      if (me < Threads) known[static_cast<std::size_t>(me)] = ::pthread_getcpuclockid(::pthread_self(), &clocks[static_cast<std::size_t>(me)]) == 0;
      for (int i = 0; i < 100000; ++i) sum += 1.0 / (1.0 + i + me);
    }
    EXPECT_GT(sum, 0.0);
    std::array<double, Threads> before{};
    for (int t = 1; t < Threads; ++t) before[static_cast<std::size_t>(t)] = Thread_Ms(clocks[static_cast<std::size_t>(t)]);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    double most = 0.0;
    rounds += "round " + std::to_string(round) + ":";
    for (int t = 1; t < Threads; ++t) {
      const auto k = static_cast<std::size_t>(t);
      ASSERT_TRUE(known[k]) << "the processor clock of thread " << t;
      const double taken = Thread_Ms(clocks[k]) - before[k];
      most = std::max(most, taken);
      rounds += " " + std::to_string(taken) + " ms";
    }
    rounds += "\n";
    idle_once = most < 1.0;
  }
  EXPECT_TRUE(idle_once) << "the waiting threads took processor time in every round:\n" << rounds;
}

}  // namespace
