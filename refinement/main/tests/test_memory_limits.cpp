// ks2k under a limit of its address space (ulimit -v, set with setrlimit in the child that
// runs it): the run takes the threads that fit the limit rather than ending in the OpenMP run
// time's "Thread creation failed", and a run that runs out of memory says so and names the
// step it was in, with a failure status, never a bare "std::bad_alloc".
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Read_File(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Limited_Run {
  int Status = 0;      ///< as waitpid gives it
  std::string Screen;  ///< what the program wrote
};

/// Runs ks2k on `job` in `dir` with its address space limited to `kilobytes`, as
/// `ulimit -v` does, nothing to read and its screen in a file; `threads`, when given, is the
/// OMP_NUM_THREADS of its environment.
Limited_Run Run_Limited(const fs::path& dir, const std::string& job, rlim_t kilobytes, const char* threads = nullptr) {
  Limited_Run r;
  const fs::path screen = dir / "screen.txt";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit limit{kilobytes * 1024, kilobytes * 1024};
    const int out = ::open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_RDONLY);
    if (out < 0 || null < 0 || ::chdir(dir.c_str()) != 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    if (threads != nullptr) ::setenv("OMP_NUM_THREADS", threads, 1);
    ::execl(KS2K_EXE, "ks2k", job.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::waitpid(pid, &r.Status, 0);
  r.Screen = Read_File(screen);
  return r;
}

class MemoryLimit : public testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves far more address space than any limit here";
#endif
    dir_ = fs::temp_directory_path() / ("ks_memory_" + std::to_string(::getpid()) + "_" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* name : {"pbso4.pcr", "pbso4.dat"})
      fs::copy_file(fs::path(ORVL_SOURCE_DIR) / "examples" / "pbso4_xray" / name, dir_ / name);
    control_ = Read_File(dir_ / "pbso4.pcr");
  }
  void TearDown() override { fs::remove_all(dir_); }

  /// The example's pattern 20 times as finely stepped (its counts interpolated), refined
  /// over 3 cycles: a pattern long enough for the per-point pass to go on several threads.
  void Make_Long_Pattern() {
    std::istringstream in(Read_File(dir_ / "pbso4.dat"));
    std::ostringstream out;
    std::string line;
    std::vector<std::array<double, 3>> points;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::array<double, 3> p{};
      if (words >> p[0] >> p[1] >> p[2])
        points.push_back(p);
      else
        out << line << '\n';
    }
    ASSERT_GT(points.size(), 2000u);
    constexpr int Finer = 20;
    char text[96];
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
      for (int k = 0; k < Finer; ++k) {
        const double t = static_cast<double>(k) / Finer;
        std::snprintf(text, sizeof text, "%10.5f %11.1f %9.3f\n", points[i][0] + t * (points[i + 1][0] - points[i][0]),
                      points[i][1] + t * (points[i + 1][1] - points[i][1]), points[i][2] + t * (points[i + 1][2] - points[i][2]));
        out << text;
      }
    std::snprintf(text, sizeof text, "%10.5f %11.1f %9.3f\n", points.back()[0], points.back()[1], points.back()[2]);
    out << text;
    std::ofstream(dir_ / "pbso4.dat") << out.str();
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"   0.040000 ", "   0.002000 "},
                                   std::pair<std::string, std::string>{"\n 20  0.10", "\n  3  0.10"}}) {
      const std::size_t at = control_.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      control_.replace(at, from.size(), to);
    }
    std::ofstream(dir_ / "pbso4.pcr") << control_;
  }

  fs::path dir_;
  std::string control_;
};

// 250 MB hold the run on one thread with room to spare: it takes the threads that fit and
// says how many, where a team of every processor could not be started.
TEST_F(MemoryLimit, ARunTakesTheThreadsThatFitTheLimit) {
  Make_Long_Pattern();
  const Limited_Run r = Run_Limited(dir_, "pbso4", 250000);
  ASSERT_TRUE(WIFEXITED(r.Status)) << r.Screen;
  EXPECT_TRUE(WEXITSTATUS(r.Status) == 0 || WEXITSTATUS(r.Status) == 3) << r.Screen;
  EXPECT_EQ(r.Screen.find("Thread creation failed"), std::string::npos) << r.Screen;
  EXPECT_EQ(r.Screen.find("Out of memory"), std::string::npos) << r.Screen;
  EXPECT_NE(r.Screen.find(">>> CYCLE:       3"), std::string::npos) << r.Screen;
  if (const std::size_t at = r.Screen.find(" => The run takes "); at != std::string::npos) {
    EXPECT_NE(r.Screen.find("threads offered: the address space of the process is limited to 250000 kB (ulimit -v)", at),
              std::string::npos)
        << r.Screen;
  }
}

// A count of threads the environment names is an upper bound: under a limit the threads that
// fit it are fewer, and the run takes those, as it does without the count.
TEST_F(MemoryLimit, TheLimitDecidesTheThreadsAndOmpNumThreadsCapsThem) {
  const Limited_Run r = Run_Limited(dir_, "pbso4", 300000, "15");
  ASSERT_TRUE(WIFEXITED(r.Status)) << r.Screen;
  EXPECT_EQ(WEXITSTATUS(r.Status), 0) << r.Screen;
  const std::string lead = " => The run takes ";
  const std::size_t at = r.Screen.find(lead);
  ASSERT_NE(at, std::string::npos) << r.Screen;
  const int threads = std::stoi(r.Screen.substr(at + lead.size()));
  EXPECT_GE(threads, 1);
  EXPECT_LT(threads, 15);
  EXPECT_NE(r.Screen.find(" of the 15 threads offered: the address space of the process is limited to 300000 kB", at),
            std::string::npos)
      << r.Screen;
}

// From a limit below what the program needs to start up to one it runs in: every run ends
// normally or with status 1 and a message that says memory ran out, and in which step.
TEST_F(MemoryLimit, ARunOutOfMemorySaysSoAndNamesItsStep) {
  std::set<std::string> steps;
  bool ended_normally = false;
  // Fine steps up to what the run needs (some 150 MB), then one that it runs in.
  std::vector<rlim_t> limits;
  for (rlim_t kb = 60000; kb <= 170000; kb += 2000) limits.push_back(kb);
  limits.push_back(300000);
  for (const rlim_t kb : limits) {
    std::ofstream(dir_ / "pbso4.pcr") << control_;
    const Limited_Run r = Run_Limited(dir_, "pbso4", kb);
    SCOPED_TRACE(std::to_string(kb) + " kB\n" + r.Screen);
    ASSERT_TRUE(WIFEXITED(r.Status)) << "ended by signal " << WTERMSIG(r.Status);
    // Below what the loader needs for the program's libraries the program never starts.
    if (WEXITSTATUS(r.Status) == 127 && r.Screen.find("error while loading shared libraries") != std::string::npos) continue;
    EXPECT_EQ(r.Screen.find("std::bad_alloc"), std::string::npos);
    EXPECT_EQ(r.Screen.find("Thread creation failed"), std::string::npos);
    if (WEXITSTATUS(r.Status) == 0) {
      ended_normally = true;
      continue;
    }
    ASSERT_EQ(WEXITSTATUS(r.Status), 1);
    // The work arrays of the run too: memory that the limit keeps from them ran out in a
    // step, not a store beyond what the machine has.
    EXPECT_EQ(r.Screen.find(" => Error allocating "), std::string::npos);
    const std::string lead = " => Out of memory in ";
    const std::size_t at = r.Screen.find(lead);
    ASSERT_NE(at, std::string::npos);
    const std::size_t colon = r.Screen.find(": the run needs more memory than the process may have; the address space of "
                                            "the process is limited to " + std::to_string(kb) + " kB (ulimit -v)\n",
                                            at);
    ASSERT_NE(colon, std::string::npos);
    steps.insert(r.Screen.substr(at + lead.size(), colon - at - lead.size()));
  }
  EXPECT_TRUE(ended_normally);
  EXPECT_GE(steps.size(), 2u) << "steps named: " << steps.size();
  EXPECT_EQ(steps.count("making the run record"), 1u);
}

}  // namespace
