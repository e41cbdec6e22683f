// Runs ks2k on every bundled example on 1, 2, 6 and 15 threads: every file the run writes
// (listing, summary, profile and reflection files, the rewritten control file) is the same
// byte for byte, but for the lines that carry the date, the time or the CPU time, and the
// refinement takes the same number of cycles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "listing_values.hpp"

namespace {

namespace fs = std::filesystem;
using examples_test::Read;

struct Example {
  std::string Name, Job;
};
void PrintTo(const Example& e, std::ostream* os) { *os << e.Name; }

/// The text of a written file with its date, time and CPU-time fields masked.
std::string Masked(const std::string& text) {
  static const std::vector<std::pair<std::regex, std::string>> masks = {
      {std::regex(R"([0-9]{1,2}[-/][A-Za-z0-9]{2,3}[-/][0-9]{2,4})"), "<date>"},
      {std::regex(R"([0-9]{1,2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?)"), "<time>"},
      // The field's blanks go with it: a time of 10 s or more is a digit wider.
      {std::regex(R"((CPU[^0-9]*?) *[0-9.]+)", std::regex::icase), "$1<cpu>"},
      {std::regex(R"( *[0-9.]+ (seconds|minutes))"), " <cpu> $1"},
  };
  std::string s = text;
  for (const auto& [re, by] : masks) s = std::regex_replace(s, re, by);
  return s;
}

/// The files a run left in `dir` (all but its screen log), masked, by name.
std::map<std::string, std::string> Written_Files(const fs::path& dir, const std::string& log) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename() != log) files[e.path().filename().string()] = Masked(Read(e.path()));
  return files;
}

/// The number of cycles the listing reports.
int Cycles(const std::string& out) {
  static const std::regex line(R"(=> CYCLE No\.: +\d+)");
  return static_cast<int>(std::distance(std::sregex_iterator(out.begin(), out.end(), line), std::sregex_iterator()));
}

class ThreadCount : public testing::TestWithParam<Example> {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ks_thread_count_" + std::to_string(::getpid()) + "_" + GetParam().Name);
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root_);
  }
  /// Runs the example on `threads` threads in a fresh copy of its folder; that folder.
  fs::path Run(int threads) {
    const fs::path dir = root_ / std::to_string(threads);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(fs::path(KS_EXAMPLES_DIR) / GetParam().Name))
      fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
    const std::string job = GetParam().Job;
    const std::string cmd = "cd '" + dir.string() + "' && OMP_NUM_THREADS=" + std::to_string(threads) + " '" KS2K_EXE
                            "' " + job + " > " + job + ".log 2>&1 < /dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << Read(dir / (job + ".log"));
    return dir;
  }
  fs::path root_;
};

TEST_P(ThreadCount, RefinementWritesTheSameFilesOnAnyNumberOfThreads) {
  const std::string job = GetParam().Job;
  const fs::path one = Run(1);
  const std::map<std::string, std::string> reference = Written_Files(one, job + ".log");
  const int cycles = Cycles(reference.at(job + ".out"));
  EXPECT_GT(cycles, 1);
  for (int threads : {2, 6, 15}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const std::map<std::string, std::string> files = Written_Files(Run(threads), job + ".log");
    ASSERT_EQ(files.size(), reference.size());
    for (const auto& [name, text] : reference) {
      ASSERT_TRUE(files.count(name)) << name;
      EXPECT_TRUE(files.at(name) == text) << name << " differs from the run on one thread";
    }
    EXPECT_EQ(Cycles(files.at(job + ".out")), cycles);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ThreadCount,
                         testing::Values(Example{"pbso4_xray", "pbso4"}, Example{"corundum_silicon_neutron", "al2o3_si"},
                                         Example{"spinel_tof_neutron", "spinel"},
                                         Example{"pyrite_single_crystal_neutron", "pyrite"}),
                         [](const testing::TestParamInfo<Example>& i) { return i.param.Job; });

}  // namespace
