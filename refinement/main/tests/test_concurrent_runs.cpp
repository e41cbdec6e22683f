// Runs of the program inside one process: each has its own run record and its own table of
// file units, so two runs at the same time on two threads, or a run after one that ended on
// a fatal input error, write exactly what a separate ks2k process writes for the same
// command line. The outputs are compared file by file with the lines that carry the date,
// the time or the CPU time masked, as tools/output_check/compare.sh masks them.
//
// The program names its files after the control file's code, with the folder it is given:
// `ks2k /some/dir/pbso4` reads and writes /some/dir/pbso4.* from any working directory, and
// lists that code. So every run here is given the full path of its job (the test never
// changes its working directory), and the reference run of the ks2k executable runs in the
// same folder first: its outputs are moved aside and the folder filled again with the
// example's files before the run in the process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "refinement/dims/run_record.hpp"
#include "refinement/main/main_program.hpp"

namespace {

namespace fs = std::filesystem;

std::string Read_File(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A line with its date, time and CPU time masked, by the rules of compare.sh.
std::string Masked_Line(std::string line) {
  // A date or a time takes the blanks before it: an hour written in two columns has one
  // more at 0 than at 23.
  static const std::regex date(R"( *[0-9]{1,2}[-/][A-Za-z0-9]{2,3}[-/][0-9]{2,4})");
  static const std::regex time(R"( *[0-9]{1,2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?)");
  static const std::regex cpu(R"((CPU(?:[^0-9]*[^0-9 ])?) *[0-9.]+)", std::regex::icase);
  static const std::regex seconds(R"( *[0-9.]+ (seconds|minutes))");
  static const std::regex stamp(R"((Date|Time)[^a-z]*:.*$)");
  line = std::regex_replace(line, date, " <date>");
  line = std::regex_replace(line, time, " <time>");
  line = std::regex_replace(line, cpu, "$1 <cpu>");
  line = std::regex_replace(line, seconds, " <cpu> $1");
  return std::regex_replace(line, stamp, "$1: <masked>", std::regex_constants::format_first_only);
}

std::vector<std::string> Masked_Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(Masked_Line(line));
  return lines;
}

/// Empty when the masked texts agree, else the first line where they differ.
std::string First_Difference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return {};
  const std::vector<std::string> a = Masked_Lines(expected), b = Masked_Lines(actual);
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "<end of file>", y = i < b.size() ? b[i] : "<end of file>";
    if (x != y) return "line " + std::to_string(i + 1) + ":\n  expected: " + x + "\n  actual:   " + y;
  }
  return {};
}

std::vector<std::string> File_Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

/// Every file of `expected` and `actual` the same, but for what the masks hide.
void Expect_Same_Outputs(const fs::path& expected, const fs::path& actual) {
  const std::vector<std::string> names = File_Names(expected);
  EXPECT_EQ(names, File_Names(actual)) << actual;
  for (const std::string& name : names) {
    if (!fs::exists(actual / name)) continue;
    EXPECT_EQ(First_Difference(Read_File(expected / name), Read_File(actual / name)), "") << (actual / name);
  }
}

/// A bundled example: its folder under examples/ and the code of its control file.
struct Example {
  const char* Folder;
  const char* Job;
};

/// A scratch folder of its own for each test, removed at its end.
class Runs_In_One_Process : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("ks_concurrent_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Where the program finds its data bases, as for the bundled examples.
    ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  /// `dir` holding the example's files only.
  static void Fill(const fs::path& dir, const Example& ex) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(fs::path(ORVL_SOURCE_DIR) / "examples" / ex.Folder))
      if (e.is_regular_file() && e.path().extension() != ".md" && e.path().extension() != ".json")
        fs::copy_file(e.path(), dir / e.path().filename());
  }

  /// Exit status of the ks2k executable run on `job` (a path), its screen into `screen`.
  static int Run_Program(const fs::path& job, const fs::path& screen) {
    const std::string cmd = "'" + std::string(KS2K_EXE) + "' '" + job.string() + "' < /dev/null > '" +
                            screen.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  /// Runs the ks2k executable in `dir` on `job`, then moves what it left to `reference` and
  /// fills `dir` again with the example's files. Returns the exit status of the run.
  int Reference_Run(const fs::path& dir, const Example& ex, const fs::path& reference) {
    Fill(dir, ex);
    const int status = Run_Program(dir / ex.Job, root_ / (reference.filename().string() + ".screen"));
    fs::remove_all(reference);
    fs::rename(dir, reference);
    Fill(dir, ex);
    return status;
  }

  /// Exit status of a run of the program in this process, with a record of its own.
  static int Run_In_Process(const fs::path& job) {
    auto run = ks::New_Run();
    return ks::KS2K_MAIN(*run, {job.string()});
  }

  fs::path root_;
};

const Example PbSO4{"pbso4_xray", "pbso4"};            // constant-wavelength X-ray powder pattern
const Example Spinel{"spinel_tof_neutron", "spinel"};  // time-of-flight neutron powder pattern

// Two different examples refined at the same time on two threads of this process give the
// outputs of two separate ks2k processes.
TEST_F(Runs_In_One_Process, TwoExamplesOnTwoThreadsWriteWhatTwoProcessesWrite) {
  const Example examples[] = {PbSO4, Spinel};
  std::vector<fs::path> dirs, references;
  for (const Example& ex : examples) {
    dirs.push_back(root_ / ex.Job);
    references.push_back(root_ / (std::string(ex.Job) + "_reference"));
    ASSERT_EQ(Reference_Run(dirs.back(), ex, references.back()), 0) << ex.Job;
  }
  int status[2] = {-1, -1};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < 2; ++i)
    threads.emplace_back([&, i] { status[i] = Run_In_Process(dirs[i] / examples[i].Job); });
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(status[i], 0) << examples[i].Job;
    Expect_Same_Outputs(references[i], dirs[i]);
  }
}

// A run that ends on a fatal input error (a control file cut short in its phase block) is
// followed, in the same process, by a good run that writes what a fresh ks2k process writes.
// The failed run itself writes what the executable writes for it, and fails as it does.
TEST_F(Runs_In_One_Process, AGoodRunAfterAFatalInputErrorWritesWhatAFreshProcessWrites) {
  const fs::path bad = root_ / "bad", bad_reference = root_ / "bad_reference";
  const fs::path good = root_ / "good", good_reference = root_ / "good_reference";
  const auto Cut_Control_File = [&] {
    const std::string pcr = Read_File(bad / "pbso4.pcr");
    std::size_t at = pcr.find("!Atom");
    ASSERT_NE(at, std::string::npos);
    std::ofstream(bad / "pbso4.pcr", std::ios::binary) << pcr.substr(0, at) << "Pb  PB  0.1876  x\n";
  };
  Fill(bad, PbSO4);
  Cut_Control_File();
  const int bad_status = Run_Program(bad / "pbso4", root_ / "bad_reference.screen");
  ASSERT_NE(bad_status, 0) << Read_File(root_ / "bad_reference.screen");
  fs::rename(bad, bad_reference);
  Fill(bad, PbSO4);
  Cut_Control_File();
  ASSERT_EQ(Reference_Run(good, PbSO4, good_reference), 0);

  EXPECT_EQ(Run_In_Process(bad / "pbso4"), bad_status);
  EXPECT_EQ(Run_In_Process(good / "pbso4"), 0);
  Expect_Same_Outputs(bad_reference, bad);
  Expect_Same_Outputs(good_reference, good);
}

// A FIFO that a run holds open for its profile file, from the look at its result files until
// it writes it, is let go when the run ends without writing it (refused for a later result
// file, a folder): its reader sees the end of the text then, not once the process that ran
// the run (a window, a sequential run) ends. The next run of the process finds no hold left.
TEST_F(Runs_In_One_Process, AFifoHeldForARunThatWasRefusedIsLetGoWhenTheRunEnds) {
  const fs::path dir = root_ / "held";
  Fill(dir, PbSO4);
  ASSERT_EQ(::mkfifo((dir / "pbso4.prf").c_str(), 0600), 0);
  const int reader = ::open((dir / "pbso4.prf").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  fs::create_directory(dir / "pbso41.vtl");  // the structure viewer's file, looked at after the profile file
  EXPECT_EQ(Run_In_Process(dir / "pbso4"), 1);
  char buffer[64];
  errno = 0;
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 0) << "a writer is still held: " << std::strerror(errno);
  ::close(reader);
  // No reader now: the next run refuses the FIFO at once, as a first run would.
  fs::remove(dir / "pbso41.vtl");
  EXPECT_EQ(Run_In_Process(dir / "pbso4"), 1);
}

}  // namespace
