// The OpenMP run time of a program starts with its waiting threads asleep unless the
// program's environment chose otherwise: the run time reports no spinning, and threads that
// wait after a region take no processor time.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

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

/// The processor time of the whole process (every thread's), in milliseconds.
double Process_Ms() { return 1.0e3 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

TEST(ThreadWait, TheRunTimeStartsWithoutSpinning) {
  if (User_Chose_Wait()) GTEST_SKIP() << "the environment sets a wait policy of its own";
  EXPECT_STREQ(std::getenv("OMP_WAIT_POLICY"), orvl::Default_Wait_Policy);
  const std::string settings = Run_Time_Settings();
  EXPECT_NE(settings.find("OMP_WAIT_POLICY = 'PASSIVE'"), std::string::npos) << settings;
  EXPECT_NE(settings.find("GOMP_SPINCOUNT = '0'\n"), std::string::npos) << settings;
}

// Three threads wait after a region while the calling thread sleeps for 50 ms: spinning, as
// the run time's own default has them do, they would take milliseconds each (300,000 spins).
TEST(ThreadWait, WaitingThreadsTakeNoProcessorTime) {
  if (User_Chose_Wait()) GTEST_SKIP() << "the environment sets a wait policy of its own";
  for (int round = 0; round < 3; ++round) {
    double sum = 0.0;
#pragma omp parallel num_threads(4) reduction(+ : sum)
    for (int i = 0; i < 100000; ++i) sum += 1.0 / (1.0 + i + omp_get_thread_num());
    EXPECT_GT(sum, 0.0);
    const double before = Process_Ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LT(Process_Ms() - before, 1.0) << "round " << round;
  }
}

}  // namespace
