// End-to-end runs of stravel on the bundled example of fcc copper with deformation faults:
// the fault-free pattern against cctbx's Bragg angles and relative intensities (pinned by
// tools/stravel/faulted_powder_oracle.py and pin_references.py), the fit of the fault
// probability to a pattern summed independently from the closed form, the refinement of the fault
// probability from a perturbed start against a pattern simulated with a known one plus
// Poisson noise, a refinement of an instrument term alone that computes the spectrum once,
// and the refusals that end a run with a non-zero status.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "library/text/tests/output_fault_support.hpp"
#include "programs/stravel/stravel_run.hpp"
#include "programs/stravel/engine/tests/data/references.inc"
#include "programs/stravel/tests/data/fault_streak.inc"
#include "programs/stravel/tests/data/fcc_bragg_cctbx.inc"

namespace stravel {
namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("stravel-run-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  Scratch() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Copy(const std::string& example) const {
    fs::copy_file(fs::path(STRAVEL_EXAMPLES_DIR) / example, dir / example, fs::copy_options::overwrite_existing);
  }
  std::string Text(const std::string& name) const {
    std::ifstream in(dir / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

/// Runs the executable in `dir` with the arguments, standard input empty, after the shell
/// command `before` (a limit, say); returns the exit status and the console text.
int Run_Program(const fs::path& dir, const std::string& args, std::string& console, const std::string& before = "") {
  const std::string command = "cd '" + dir.string() + "' && " + before + " KESTRANE='" + std::string(ORVL_SOURCE_DIR) +
                              "' '" + STRAVEL_EXE + "' " + args + " < /dev/null > console.txt 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(dir / "console.txt");
  std::stringstream s;
  s << in.rdbuf();
  console = s.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// The intensities of a powder .dat file: start, step and the values.
struct Dat {
  double start = 0, step = 0;
  std::vector<double> y;
};
Dat Read_Dat(const std::string& text) {
  std::istringstream in(text);
  std::string first;
  std::getline(in, first);
  Dat d;
  double end = 0;
  in >> d.start >> d.step >> end;
  double v;
  while (in >> v) d.y.push_back(v);
  return d;
}

/// The position of the peak near `guess`: the centroid above `base` over a window of half
/// width `half` centred on it, points cut by the window edges counted in part, repeated
/// until it stays. For a symmetric peak it is the centre, wherever the points fall.
double Peak_Centre(const Dat& d, double guess, double half, double base) {
  double c = guess;
  for (int pass = 0; pass < 50; ++pass) {
    double sum = 0, moment = 0;
    for (size_t i = 0; i < d.y.size(); ++i) {
      const double x = d.start + static_cast<double>(i) * d.step;
      const double inside = std::clamp((x + 0.5 * d.step - (c - half)) / d.step, 0.0, 1.0) *
                            std::clamp((c + half - (x - 0.5 * d.step)) / d.step, 0.0, 1.0);
      sum += inside * (d.y[i] - base);
      moment += inside * (d.y[i] - base) * x;
    }
    c = moment / sum;
  }
  return c;
}

TEST(StravelRuns, TheFaultFreeCrystalGivesTheBraggPeaksOfFccCopper) {
  Scratch s;
  s.Copy("fcc_ideal.svl");
  std::string console;
  ASSERT_EQ(Run_Program(s.dir, "fcc_ideal.svl", console), 0) << console;
  EXPECT_NE(console.find(" => STRAVEL ended normally...."), std::string::npos) << console;
  const Dat d = Read_Dat(s.Text("fcc_ideal.dat"));
  ASSERT_EQ(d.y.size(), 3501u);
  // Point i stands for start + (i - 1) step, and each sharp peak is shared between the
  // points around it: the centres of the peaks are cctbx's Bragg angles.
  for (double bragg : Fcc_Bragg_Cctbx) {
    size_t top = 0;
    for (size_t i = 0; i < d.y.size(); ++i)
      if (std::abs(d.start + static_cast<double>(i) * d.step - bragg) < 0.5 && d.y[i] > d.y[top]) top = i;
    EXPECT_NEAR(Peak_Centre(d, d.start + static_cast<double>(top) * d.step, 0.3, 0.0), bragg, 0.001)
        << "peak at " << bragg;
  }
  // The areas within 2.5 degrees of each peak (half the closest distance of two peaks)
  // against cctbx's relative intensities.
  std::vector<double> area;
  for (const auto& ref : Fcc_Peaks) {
    if (ref[0] < 30.0) continue;
    double a = 0;
    for (size_t i = 0; i < d.y.size(); ++i)
      if (std::abs(d.start + static_cast<double>(i) * d.step - ref[0]) < 2.5) a += d.y[i];
    area.push_back(a);
  }
  const double largest = *std::max_element(area.begin(), area.end());
  size_t k = 0;
  for (const auto& ref : Fcc_Peaks) {
    if (ref[0] < 30.0) continue;
    EXPECT_NEAR(area[k] / largest, ref[1], 0.015) << "peak at " << ref[0];
    ++k;
  }
}

// Under a limit of the address space (ulimit -v) that holds the run, the program runs whole
// on a machine of any number of processors: a linear-algebra library that starts a thread per
// processor as it is loaded ended it with SIGINT before its first line.
TEST(StravelRuns, RunsUnderALimitOfTheAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves far more address space than the limit";
#endif
  Scratch s;
  s.Copy("fcc_ideal.svl");
  std::string console;
  ASSERT_EQ(Run_Program(s.dir, "fcc_ideal.svl", console, "ulimit -v 300000 &&"), 0) << console;
  EXPECT_NE(console.find(" => STRAVEL ended normally...."), std::string::npos) << console;
  EXPECT_EQ(Read_Dat(s.Text("fcc_ideal.dat")).y.size(), 3501u);
}

TEST(StravelRuns, TheFaultedStreakFollowsTheIndependentShiftFormula) {
  Scratch s;
  s.Copy("fcc_faults_streak.svl");
  std::string console;
  ASSERT_EQ(Run_Program(s.dir, "fcc_faults_streak.svl", console), 0) << console;
  std::istringstream in(s.Text("fcc_faults_streak.dat"));
  std::string line;
  for (int k = 0; k < 6; ++k) std::getline(in, line);
  std::vector<double> y;
  for (double v; in >> v;) y.push_back(v);
  constexpr size_t n = std::size(Fault_Streak);
  ASSERT_GE(y.size(), n);
  // Both are normalised by their sum over the diffuse part of the streak (where the oracle
  // lies below its mean): there the shapes agree to 0.15 %; towards the tops of the
  // fault-broadened peaks, ten times higher, the engine's bins come out up to 1.5 % lower.
  double engine = 0, oracle = 0;
  for (size_t i = 0; i < n; ++i)
    if (Fault_Streak[i] < 1.0) engine += y[i], oracle += Fault_Streak[i];
  for (size_t i = 0; i < n; ++i) {
    const double ratio = (y[i] / engine) / (Fault_Streak[i] / oracle);
    EXPECT_NEAR(ratio, 1.0, Fault_Streak[i] < 1.0 ? 1.5e-3 : 1.5e-2) << "l = " << 0.01 * i;
  }
}

/// The refined value and standard deviation of `name` in the final report of a listing.
bool Refined(const std::string& listing, const std::string& name, double& value, double& sigma) {
  const std::regex row(name + R"(\s+\d+\s+([-0-9.Ee+]+)\s+([-0-9.Ee+]+))");
  std::smatch hit;
  std::string::const_iterator from = listing.begin();
  bool any = false;
  for (std::smatch m; std::regex_search(from, listing.end(), m, row); from = m.suffix().first) {
    hit = m;
    any = true;
  }
  if (!any) return false;
  value = std::stod(hit[1]);
  sigma = std::stod(hit[2]);
  return true;
}

TEST(StravelRuns, RefinesTheFaultProbabilityBackWithinThreeSigma) {
  Scratch s;
  s.Copy("fcc_faults_fit.svl");
  s.Copy("fcc_faults.dat");
  std::string console;
  const int status = Run_Program(s.dir, "fcc_faults_fit.svl", console);
  const std::string listing = s.Text("fcc_faults_fit.out");
  double alpha = 0, sigma = 0;
  ASSERT_TRUE(Refined(listing, "alpha0202", alpha, sigma)) << console;
  EXPECT_GT(sigma, 0.0);
  EXPECT_LT(sigma, 0.01);
  EXPECT_LT(std::abs(alpha - 0.1), 3.0 * sigma) << "alpha " << alpha << " +- " << sigma;
  // The refinement ends normally with its profile file and the updated input file.
  EXPECT_EQ(status, 0) << console;
  EXPECT_TRUE(fs::exists(s.dir / "fcc_faults_fit.prf"));
  EXPECT_TRUE(fs::exists(s.dir / "fcc_faults_fit_new.svl"));
}

TEST(StravelRuns, RefinesTheFaultProbabilityOfAnIndependentPatternExactly) {
  // The pattern of tools/stravel/faulted_powder_oracle.py: the faulted crystal of the
  // example seen by neutrons with alpha = 0.07, summed rod by rod from the closed form of
  // independent layer shifts, without noise. The fit from alpha = 0.1 returns 0.07 well
  // within its standard deviation, and the model meets the pattern to a small fraction of
  // the counting noise (points written at the lower edges of their bins gave 0.0702 and a
  // chi2 of 0.5).
  Scratch s;
  s.Copy("fcc_faults_fit.svl");
  fs::copy_file(fs::path(ORVL_TEST_DATA) / "fcc_alpha007.dat", s.dir / "fcc_alpha007.dat");
  std::string text = s.Text("fcc_faults_fit.svl");
  text = std::regex_replace(text, std::regex("RADIATION X-RAY"), "RADIATION NEUTRON");
  text = std::regex_replace(text, std::regex("LT 0.85"), "LT 0.9");
  text = std::regex_replace(text, std::regex("LT 0.15"), "LT 0.1");
  text = std::regex_replace(text, std::regex("FILE fcc_faults.dat 32 21"), "FILE fcc_alpha007.dat 40000 21");
  std::ofstream(s.dir / "alpha007.svl") << text;
  std::string console;
  EXPECT_EQ(Run_Program(s.dir, "alpha007", console), 0) << console;
  const std::string listing = s.Text("alpha007.out");
  double alpha = 0, sigma = 0;
  ASSERT_TRUE(Refined(listing, "alpha0202", alpha, sigma)) << console;
  EXPECT_GT(sigma, 0.0);
  EXPECT_LT(std::abs(alpha - 0.07), sigma) << "alpha " << alpha << " +- " << sigma;
  const size_t at = listing.rfind(" => Final value of Chi2:");
  ASSERT_NE(at, std::string::npos);
  EXPECT_LT(std::stod(listing.substr(at + 24)), 0.01);
}

/// Runs the fit of the example with alpha fixed at its true value and U refined instead,
/// from `u`, in this
/// process; the run record is returned for its counters.
std::unique_ptr<Stravel_Run_Type> Instrument_Fit(const Scratch& s, const std::string& u, std::string& console) {
  std::string text = s.Text("fcc_faults_fit.svl");
  text = std::regex_replace(text, std::regex("\n-11 0 0 0"), "\n0 0 0 0");
  text = std::regex_replace(text, std::regex("\n11 0 0 0"), "\n0 0 0 0");
  text = std::regex_replace(text, std::regex("TRIM\n0 0 0 0 0 0"), "TRIM\n11 0 0 0 0 0");
  text = std::regex_replace(text, std::regex("PSEUDO-VOIGT 0.01 "), "PSEUDO-VOIGT " + u + " ");
  text = std::regex_replace(text, std::regex("FILE fcc_faults.dat 32"), "FILE fcc_faults.dat 40");
  text = std::regex_replace(text, std::regex("LT 0.85"), "LT 0.9");
  text = std::regex_replace(text, std::regex("LT 0.15"), "LT 0.1");
  std::ofstream(s.dir / "fcc_u.svl") << text;
  const fs::path here = fs::current_path();
  fs::current_path(s.dir);
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  std::ostringstream out;
  std::istringstream in;
  auto run = std::make_unique<Stravel_Run_Type>();
  run->console = &out;
  run->console_input = &in;
  run->finish_prompt = [] {};
  Run_Stravel(*run, {"fcc_u.svl"});
  fs::current_path(here);
  console = out.str();
  return run;
}

TEST(StravelRuns, RefiningAnInstrumentTermAloneComputesTheSpectrumOnce) {
  Scratch s;
  s.Copy("fcc_faults_fit.svl");
  s.Copy("fcc_faults.dat");
  std::string console;
  auto run = Instrument_Fit(s, "0.013", console);
  const Refinement_State_Type& r = run->model.refinement;
  EXPECT_EQ(run->model.n_named, 2) << console;
  EXPECT_GE(r.n_evaluations, 3) << console;
  EXPECT_EQ(r.spectrum_calculations, 1);
  // The engine's own count of evaluated points: none after the first evaluation.
  EXPECT_GT(r.points_after_first, 0);
  EXPECT_EQ(run->engine.intensity_evaluations, r.points_after_first);
}

TEST(StravelRuns, NamesTheOutputsAfterTheWholeInputName) {
  const std::pair<const char*, const char*> cases[] = {
      {"model.svl", "model"},         {"model_new.svl", "model"},  {"dir/x.svl", "dir/x"},
      {"./x.svl", "./x"},             {"../a.b/x.svl", "../a.b/x"}, {"model", "model"},
      {"a_name_of_more_than_thirty_one_characters.svl", "a_name_of_more_than_thirty_one_characters"}};
  for (const auto& [input, base] : cases) EXPECT_EQ(Base_Name_Of(input), base) << input;
  // Without REPLACE_FILES the outputs take the first free number of the listing.
  Scratch s;
  s.Copy("fcc_ideal.svl");
  std::string text = std::regex_replace(s.Text("fcc_ideal.svl"), std::regex("REPLACE_FILES\n"), "");
  const std::string name = "a_name_of_more_than_thirty_one_characters";
  std::ofstream(s.dir / (name + ".svl")) << text;
  std::ofstream(s.dir / (name + "_1.out")) << "an older listing\n";
  std::string console;
  ASSERT_EQ(Run_Program(s.dir, name + ".svl", console), 0) << console;
  EXPECT_TRUE(fs::exists(s.dir / (name + "_2.out")));
  EXPECT_TRUE(fs::exists(s.dir / (name + "_2.dat")));
  EXPECT_EQ(s.Text(name + "_1.out"), "an older listing\n");
}

TEST(StravelRuns, EndsWithANonZeroStatusOnAMissingFileOrNoName) {
  Scratch s;
  std::string console;
  EXPECT_NE(Run_Program(s.dir, "absent.svl", console), 0);
  EXPECT_NE(console.find(" => ERROR in absent.svl: ERROR :  The file absent.svl doesn't exist"), std::string::npos)
      << console;
  EXPECT_NE(console.find(" => Press <Enter> to finish"), std::string::npos) << console;
  EXPECT_NE(Run_Program(s.dir, "", console), 0);
  EXPECT_NE(console.find(" => Enter the complete name of the structure input file: "), std::string::npos);
  EXPECT_NE(console.find("No input file was given"), std::string::npos) << console;
  EXPECT_NE(Run_Program(s.dir, "model.cif 3", console), 0);
  EXPECT_NE(console.find("a CIF file needs the number of layer types and the cutting value"), std::string::npos)
      << console;
}

// Interrupted from the keyboard (here while it waits for the name of its input file), the
// program says so and ends by the signal, as before (status 130 in a shell).
TEST(StravelRuns, AnInterruptionIsSaidAndEndsTheProgramByItsSignal) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    ::execl(STRAVEL_EXE, "stravel", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  std::string screen;
  const auto read_some = [&] {
    char buffer[4096];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) screen.append(buffer, static_cast<std::size_t>(n));
    return n > 0;
  };
  // The prompt shows that the handler is in place before the signal is sent.
  while (screen.find("Enter the complete name") == std::string::npos && read_some()) {
  }
  ASSERT_NE(screen.find("Enter the complete name"), std::string::npos) << screen;
  ::kill(pid, SIGINT);
  while (read_some()) {
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(in[1]);
  ::close(out[0]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_NE(screen.find(" => Run interrupted by SIGINT: stravel stopped before the end of the run"), std::string::npos)
      << screen;
}

TEST(StravelRuns, TakesTheJobNameWithoutItsExtension) {
  Scratch s;
  s.Copy("fcc_ideal.svl");
  std::string console;
  ASSERT_EQ(Run_Program(s.dir, "fcc_ideal", console), 0) << console;
  EXPECT_TRUE(fs::exists(s.dir / "fcc_ideal.dat"));
  EXPECT_TRUE(fs::exists(s.dir / "fcc_ideal.out"));
}

TEST(StravelRuns, AFailedRunLeavesOnlyItsListing) {
  Scratch s;
  std::string console;
  // No job: nothing is written.
  EXPECT_NE(Run_Program(s.dir, "absent", console), 0);
  EXPECT_NE(console.find("The file absent doesn't exist"), std::string::npos) << console;
  // A job that asks to replace its files and fails before that line is read: every run
  // rewrites the one listing.
  s.Copy("fcc_ideal.svl");
  const std::string text = std::regex_replace(s.Text("fcc_ideal.svl"), std::regex("NLAYERS 2"), "NLAYERS -2");
  std::ofstream(s.dir / "bad.svl") << text;
  EXPECT_NE(Run_Program(s.dir, "bad.svl", console), 0);
  EXPECT_NE(Run_Program(s.dir, "bad.svl", console), 0);
  std::vector<std::string> listings;
  for (const auto& e : fs::directory_iterator(s.dir))
    if (e.path().extension() == ".out") listings.push_back(e.path().filename().string());
  EXPECT_EQ(listings, std::vector<std::string>{"bad.out"});
  EXPECT_NE(s.Text("bad.out").find("ERROR reading number of layer types"), std::string::npos);
}

TEST(StravelRuns, AMissingDataBaseNamesTheVariableAndTheFolder) {
  Scratch s;
  s.Copy("fcc_ideal.svl");
  const std::string command = "cd '" + s.dir.string() + "' && env -u KESTRANE '" + STRAVEL_EXE +
                              "' fcc_ideal.svl < /dev/null > console.txt 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_NE(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  const std::string console = s.Text("console.txt");
  EXPECT_NE(console.find(" => ERROR: the scattering-factor data base data.sfc cannot be opened (looked for in " +
                         fs::canonical(s.dir).string() +
                         "; the environment variable KESTRANE (the installation folder that holds Databases) is "
                         "not set)"),
            std::string::npos)
      << console;
  EXPECT_FALSE(fs::exists(s.dir / "fcc_ideal.out"));
}

TEST(StravelRuns, NamesTheBadLineOfAnInputFile) {
  Scratch s;
  s.Copy("fcc_ideal.svl");
  std::string text = s.Text("fcc_ideal.svl");
  text = std::regex_replace(text, std::regex("NLAYERS 2"), "NLAYERS -2");
  std::ofstream(s.dir / "bad.svl") << text;
  std::string console;
  EXPECT_NE(Run_Program(s.dir, "bad.svl", console), 0);
  EXPECT_NE(console.find("ERROR in bad.svl (line 14): ERROR reading number of layer types"), std::string::npos)
      << console;
}

// A run that stops on its input, and a pattern or listing that cannot be written (a full
// device, a full file system), end with a non-zero status naming the reason; the pattern
// file of an earlier run stays as it was.
TEST(StravelRuns, FailedRunsKeepTheEarlierPatternFile) {
  namespace of = output_fault_test;
  struct Case {
    const char* What;
    bool Bad_Input;
    const char* Full;  // the output linked to a full device, "" for none
    const char* Console;
  };
  const Case cases[] = {
      {"a bad input line", true, "", "ERROR reading number of layer types"},
      {"a full device for the pattern", false, "fcc_ideal.dat", " => ERROR: Error writing file: fcc_ideal.dat (No space left on device)"},
      {"a full device for the listing", false, "fcc_ideal.out", " => ERROR: Write error on file \"fcc_ideal.out\": No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Scratch s;
    s.Copy("fcc_ideal.svl");
    if (c.Bad_Input) {
      const std::string bad = std::regex_replace(s.Text("fcc_ideal.svl"), std::regex("NLAYERS 2"), "NLAYERS -2");
      std::ofstream(s.dir / "fcc_ideal.svl") << bad;
    }
    if (*c.Full && !of::Link_To_Full_Device(s.dir / c.Full)) continue;
    if (std::string(c.Full) != "fcc_ideal.dat") std::ofstream(s.dir / "fcc_ideal.dat") << "earlier pattern\n";
    std::string console;
    EXPECT_EQ(Run_Program(s.dir, "fcc_ideal.svl", console), 1);
    EXPECT_NE(console.find(c.Console), std::string::npos) << console;
    if (!*c.Full) {
      EXPECT_EQ(s.Text("fcc_ideal.dat"), "earlier pattern\n");
    }
    for (const auto& e : fs::directory_iterator(s.dir)) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name.find("fcc_ideal.dat.") == std::string::npos || name == "fcc_ideal.dat.full-device") << name;
    }
  }
}

TEST(StravelRuns, AFullFileSystemEndsTheRunNamingThePatternFile) {
  namespace of = output_fault_test;
  Scratch s;
  of::Small_File_System disk(s.dir / "small");
  if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
  fs::copy_file(fs::path(STRAVEL_EXAMPLES_DIR) / "fcc_ideal.svl", s.dir / "small" / "fcc_ideal.svl");
  std::ofstream(s.dir / "small" / "fcc_ideal.dat") << "earlier pattern\n";
  disk.Fill();
  const std::string command = "cd '" + (s.dir / "small").string() + "' && KESTRANE='" + std::string(ORVL_SOURCE_DIR) +
                              "' '" + STRAVEL_EXE + "' fcc_ideal.svl < /dev/null > '" + (s.dir / "console.txt").string() +
                              "' 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << s.Text("console.txt");
  EXPECT_NE(s.Text("console.txt").find("fcc_ideal."), std::string::npos) << s.Text("console.txt");
  EXPECT_EQ(s.Text("small/fcc_ideal.dat"), "earlier pattern\n");
}

}  // namespace
}  // namespace stravel
