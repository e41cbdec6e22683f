// The standard deviations that a refinement lists, against the scatter of its results over
// noise seeds: pyrite (FeS2, P a -3) from neutron powder patterns made by the program itself
// (a pattern calculation), each seed's pattern its counts with Gaussian noise of their square
// root, refined in-process from the true model. The pooled RMS of (refined - true) / esd must
// be 1 within 15 %, for the structure's parameters (cell, x of S, the two B's) and for each
// pattern's own ones (scale, background, W): one pattern; two patterns (1.594 and 2.41
// angstrom) sharing the structure; one pattern measured twice; unequal weights of the
// patterns; one and two patterns with a distance restraint, whose observed distance is drawn
// with its sigma. Beside them, the rules the scatter cannot tell: the same data file given
// twice shrinks the shared esd's by 1/sqrt(2) and keeps each copy's own, and weights scaled by
// one number give the same esd's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/run_record.hpp"
#include "refinement/main/main_program.hpp"
#include "refinement/main/tests/program_runs.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int Seeds = 80;
constexpr double Tolerance = 0.15;
/// The true Fe-S distance of the model: Fe at 0,0,0, S at x,x,x (x = 0.385) by -x+1/2,-y,z-1/2.
constexpr double Fe_S_Distance = 2.264366;

/// One pattern of a control file: its wavelength, weight (W_PAT) and data file.
struct Pattern_Spec {
  double Lambda = 1.594;
  double Weight = 1.0;
  std::string File;
};

/// A distance restraint Fe-S: observed distance and sigma.
struct Restraint_Spec {
  double Distance = Fe_S_Distance, Sigma = 0.001;
};

/// The control file: the structure shared by every pattern (cell 1, x of S 2, B's 3 and 4),
/// each pattern with its own scale, background and W (5 + 3 (p - 1) on). A job of 3 is a
/// pattern calculation, written to the profile file.
std::string Control_File(const std::vector<Pattern_Spec>& patterns, int job, int cycles,
                         const std::optional<Restraint_Spec>& restraint = std::nullopt) {
  const std::size_t n = patterns.size();
  std::ostringstream f;
  char line[200];
  f << "FeS2 neutron powder\nNPATT " << n;
  for (std::size_t p = 0; p < n; ++p) f << " 1";
  f << "\nW_PAT";
  for (const Pattern_Spec& p : patterns) f << " " << p.Weight;
  f << "\n!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   0   0   0   0\n";
  f << "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n";
  for (std::size_t p = 0; p < n; ++p) f << "   " << job << "   0   0   0   0   0   0   0   0   0   0   0   0   0\n";
  if (job < 2) {
    f << "!File names of data(patterns) files\n";
    for (const Pattern_Spec& p : patterns) f << p.File << "\n";
  }
  f << "!Mat Pcr NLI Rpa Sym Sho\n   0   1   0   0   0   1\n!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n";
  for (std::size_t p = 0; p < n; ++p) f << "   0   0   0   0   0   0   " << (job < 2 ? 0 : 3) << "  10   0   0   0\n";
  for (const Pattern_Spec& p : patterns) {
    std::snprintf(line, sizeof line, " %8.6f %8.6f  0.00000   60.000 12.0000  0.0000  0.0000    0.00    0.0000  0.0000\n",
                  p.Lambda, p.Lambda);
    f << "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR\n" << line;
  }
  f << "!NCY  Eps  R_at  R_an  R_pr  R_gl\n" << cycles << "  0.01  1.00  1.00  1.00  1.00\n";
  for (std::size_t p = 0; p < n; ++p) f << "!  Thmin  Step  Thmax  PSD  Sent0\n    10.0000   0.100000   150.0000   0.000   0.000\n";
  f << "      " << 4 + 3 * n << "    !Number of refined parameters\n";
  for (std::size_t p = 0; p < n; ++p) {
    f << "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE\n";
    f << "  0.00000    0.0  0.00000    0.0  0.00000    0.0 0.000000    0.00   0\n";
    f << "!   Background coefficients/codes\n     100.000       0.000       0.000       0.000       0.000       0.000\n";
    f << "   " << 10 * (6 + 3 * p) + 1 << ".00        0.00        0.00        0.00        0.00        0.00\n";
  }
  f << "!-------------------------------------------------------------------------------\nFeS2\n";
  f << "!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More\n   2   " << (restraint ? 1 : 0)
    << "   0   0   0   0   0        479.9091   0   0\n!Contributions (0/1) of this phase to the patterns\n";
  for (std::size_t p = 0; p < n; ++p) f << " 1";
  f << "\n";
  for (std::size_t p = 0; p < n; ++p)
    f << "!Irf Npr Jtyp  Nsp_Ref Ph_Shift\n   0   0    1      0      0\n"
      << "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc\n  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n";
  f << "P a -3                   <--Space group symbol\n"
    << "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
    << "Fe     FE      0.00000  0.00000  0.00000  0.40000  0.166667   0   0   0    0\n"
    << "                  0.00     0.00     0.00    31.00      0.00\n"
    << "S      S       0.38500  0.38500  0.38500  0.50000  0.333333   0   0   0    0\n"
    << "                 21.00    21.00    21.00    41.00      0.00\n";
  for (std::size_t p = 0; p < n; ++p) {
    f << "!-------> Profile Parameters for Pattern # " << p + 1 << "\n"
      << "  1.0000       0.00000   0.00000   0.00000   0.00000   0.00000       0\n"
      << "  " << 10 * (5 + 3 * p) + 1 << ".000     0.000     0.000     0.000     0.000     0.000\n"
      << "   0.100000  -0.200000   0.200000   0.000000   0.000000   0.000000   0.000000    0\n"
      << "      0.000      0.000   " << 10 * (7 + 3 * p) + 1 << ".000      0.000      0.000      0.000      0.000\n"
      << "   5.417900   5.417900   5.417900  90.000000  90.000000  90.000000\n"
      << "   11.00000   11.00000   11.00000    0.00000    0.00000    0.00000\n"
      << "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n     0.00     0.00     0.00     0.00     0.00     0.00\n";
  }
  if (restraint) {
    std::snprintf(line, sizeof line, "Fe    S       2  0.5 0.0 -0.5  %.6f  %.6f\n", restraint->Distance, restraint->Sigma);
    f << "! Soft distance constraints:\n" << line;
  }
  return f.str();
}

/// The true values of the parameters, by the beginning of their names.
double True_Value(const std::string& name) {
  const std::vector<std::pair<std::string, double>> values = {{"Scale", 1.0},   {"Cell_A", 5.4179}, {"X_S", 0.385},
                                                              {"Biso_Fe", 0.4}, {"Biso_S", 0.5},    {"Bck", 100.0},
                                                              {"W-", 0.2}};
  for (const auto& [prefix, v] : values)
    if (name.rfind(prefix, 0) == 0) return v;
  ADD_FAILURE() << "no true value for " << name;
  return 0.0;
}

/// The structure's parameters, shared by the patterns (the cell is named after the first).
bool Shared(const std::string& name) { return name.rfind("Cell_A", 0) == 0 || name.find("_pat") == std::string::npos; }

/// One refined parameter as the listing gives it.
struct Refined_Type {
  double Value = 0.0, Esd = 0.0;
  std::string Line;
};

/// The final values and esd's of the listing, by name: "->  Parameter number k : name value( +/- esd )".
std::map<std::string, Refined_Type> Refined_Of(const std::string& out) {
  std::map<std::string, Refined_Type> r;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const auto at = line.find("Parameter number");
    if (at == std::string::npos) continue;
    std::istringstream w(line.substr(line.find(':', at) + 1));
    std::string name, rest;
    w >> name;
    std::getline(w, rest);
    const auto open = rest.find('('), pm = rest.find("+/-"), close = rest.find(')');
    if (open == std::string::npos || pm == std::string::npos || close == std::string::npos) continue;
    Refined_Type v;
    v.Value = std::stod(rest.substr(0, open));
    v.Esd = std::stod(rest.substr(pm + 3, close - pm - 3));
    v.Line = line;
    r[name] = v;
  }
  return r;
}

/// A counts pattern: abscissae and the counts the model gives there.
struct Pattern_Type {
  std::vector<double> X, Y;
};

/// Gaussian deviates of the seed's generator (Box-Muller), the same on every platform.
class Noise {
 public:
  explicit Noise(std::uint64_t seed) : gen_(seed) {}
  double Next() {
    const double u1 = (static_cast<double>(gen_() >> 11) + 0.5) * 0x1.0p-53;
    const double u2 = (static_cast<double>(gen_() >> 11) + 0.5) * 0x1.0p-53;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }

 private:
  std::mt19937_64 gen_;
};

/// The figures of a case: the pooled RMS of z = (refined - true) / esd of the shared and of
/// the patterns' own parameters, with their counts.
struct Scatter_Type {
  double Shared_Sum = 0.0, Own_Sum = 0.0;
  int Shared_Count = 0, Own_Count = 0;
  void Add(const std::string& name, const Refined_Type& v) {
    const double z = (v.Value - True_Value(name)) / v.Esd;
    (Shared(name) ? Shared_Sum : Own_Sum) += z * z;
    ++(Shared(name) ? Shared_Count : Own_Count);
  }
  double Shared_Rms() const { return std::sqrt(Shared_Sum / std::max(Shared_Count, 1)); }
  double Own_Rms() const { return std::sqrt(Own_Sum / std::max(Own_Count, 1)); }
};

class JointEsds : public testing::Test {
 protected:
  ks_runs::Folder folder{"ks_joint_esds_"};
  fs::path old_cwd = fs::current_path();
  std::map<double, Pattern_Type> truth;

  void SetUp() override {
    fs::create_directories(folder.Root());
    fs::current_path(folder.Root());
    // Work arrays of the size of these patterns, not of the standard limits.
    std::ofstream("kestrane.dim") << "MaxPOINT =   2000 !\nMaxREFLX =    400 !\nMaxPARAM =     40 !\nMaxOVERL =    400 !\n";
  }
  void TearDown() override { fs::current_path(old_cwd); }

  /// Runs ks2k in-process on job.pcr; its listing.
  std::string Run(const std::string& control) {
    std::ofstream("job.pcr") << control;
    testing::internal::CaptureStdout();
    auto run = ks::New_Run();
    const int status = ks::KS2K_MAIN(*run, {"job"});
    const std::string screen = testing::internal::GetCapturedStdout();
    const std::string out = ks_runs::Read("job.out");
    EXPECT_TRUE(status == 0 || status == ks::Model_Not_Saved_Status) << status << "\n" << ks_runs::Tail(screen);
    return out;
  }

  /// The counts the model gives at wavelength `lambda`, from a pattern calculation.
  const Pattern_Type& Truth(double lambda) {
    if (const auto it = truth.find(lambda); it != truth.end()) return it->second;
    (void)Run(Control_File({{lambda, 1.0, ""}}, 3, 1));
    std::istringstream in(ks_runs::Read("job.prf"));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    int n = 0;
    std::istringstream(line) >> n >> n;
    while (std::getline(in, line) && line.find("2Theta") == std::string::npos) {
    }
    Pattern_Type p;
    for (int i = 0; i < n && std::getline(in, line); ++i) {
      double x = 0.0, yo = 0.0, yc = 0.0;
      std::istringstream(line) >> x >> yo >> yc;
      p.X.push_back(x);
      p.Y.push_back(yc);
    }
    EXPECT_EQ(static_cast<int>(p.X.size()), 1401);
    return truth[lambda] = p;
  }

  /// Writes the data file `name`: the counts at `lambda` with Gaussian noise of their square
  /// root (none without `noise`), as x, y, sigma.
  void Write_Data(const std::string& name, double lambda, Noise* noise) {
    const Pattern_Type& t = Truth(lambda);
    std::ofstream f(name);
    f << "XYDATA\nTITLE FeS2\nCOMMENT\nCOMMENT\nCOMMENT\nCOMMENT\n";
    char line[80];
    for (std::size_t i = 0; i < t.X.size(); ++i) {
      const double sigma = std::sqrt(t.Y[i]);
      std::snprintf(line, sizeof line, "%10.4f %14.4f %10.4f\n", t.X[i], t.Y[i] + (noise ? sigma * noise->Next() : 0.0), sigma);
      f << line;
    }
  }

  /// Refines the patterns once: each data file written first (once when patterns share it).
  std::map<std::string, Refined_Type> Refine(const std::vector<Pattern_Spec>& patterns, Noise* noise,
                                             const std::optional<Restraint_Spec>& restraint = std::nullopt) {
    std::vector<std::string> written;
    for (const Pattern_Spec& p : patterns) {
      if (std::find(written.begin(), written.end(), p.File) != written.end()) continue;
      Write_Data(p.File, p.Lambda, noise);
      written.push_back(p.File);
    }
    const std::string out = Run(Control_File(patterns, 1, 10, restraint));
    const auto refined = Refined_Of(out);
    EXPECT_EQ(refined.size(), 4 + 3 * patterns.size()) << ks_runs::Tail(out);
    return refined;
  }

  /// The scatter over the seeds; a restraint's observed distance drawn with its sigma.
  void Expect_Honest(const char* what, const std::vector<Pattern_Spec>& patterns,
                     const std::optional<Restraint_Spec>& restraint = std::nullopt) {
    Scatter_Type s;
    for (int seed = 0; seed < Seeds; ++seed) {
      Noise noise(1000 + static_cast<std::uint64_t>(seed));
      std::optional<Restraint_Spec> r = restraint;
      if (r) r->Distance = Fe_S_Distance + r->Sigma * noise.Next();
      for (const auto& [name, v] : Refine(patterns, &noise, r)) s.Add(name, v);
    }
    std::printf("%s: RMS z %.3f of the structure (%d values), %.3f of the patterns' own parameters (%d values)\n", what,
                s.Shared_Rms(), s.Shared_Count, s.Own_Rms(), s.Own_Count);
    EXPECT_NEAR(s.Shared_Rms(), 1.0, Tolerance) << what;
    EXPECT_NEAR(s.Own_Rms(), 1.0, Tolerance) << what;
  }
};

TEST_F(JointEsds, OnePatternMatchesTheScatter) { Expect_Honest("one pattern", {{1.594, 1.0, "a.dat"}}); }

TEST_F(JointEsds, TwoPatternsSharingTheStructureMatchTheScatter) {
  Expect_Honest("two patterns", {{1.594, 1.0, "a.dat"}, {2.41, 1.0, "b.dat"}});
}

TEST_F(JointEsds, OnePatternMeasuredTwiceMatchesTheScatter) {
  Expect_Honest("one pattern measured twice", {{1.594, 1.0, "a.dat"}, {1.594, 1.0, "b.dat"}});
}

TEST_F(JointEsds, UnequalWeightsMatchTheScatter) {
  Expect_Honest("weights 1 and 0.25", {{1.594, 1.0, "a.dat"}, {2.41, 0.25, "b.dat"}});
}

TEST_F(JointEsds, RestrainedPatternMatchesTheScatter) {
  Expect_Honest("one pattern and a restraint", {{1.594, 1.0, "a.dat"}}, Restraint_Spec{});
}

TEST_F(JointEsds, TwoRestrainedPatternsMatchTheScatter) {
  Expect_Honest("two patterns and a restraint", {{1.594, 1.0, "a.dat"}, {2.41, 1.0, "b.dat"}}, Restraint_Spec{});
}

// The same data twice (two files of the same counts: two patterns that name one file read it
// as one file of two patterns, one after the other): the data say nothing new, but the
// equations cannot know it; they weigh each copy by half, so the shared parameters' esd's are
// those of twice the data (1/sqrt(2) of one copy's), and each copy's own parameters keep the
// esd's they have alone, less what they gain from the better shared ones they correlate with
// (the scale, with the B's). Without noise Chi2 is below 1, and the esd's are those of the
// equations alone.
TEST_F(JointEsds, TheSameDataTwiceShrinksTheSharedEsdsByTheRootOfTwo) {
  const auto one = Refine({{1.594, 1.0, "a.dat"}}, nullptr);
  const auto two = Refine({{1.594, 1.0, "a.dat"}, {1.594, 1.0, "copy.dat"}}, nullptr);
  int shared = 0, own = 0;
  for (const auto& [name, v] : two) {
    std::string single = name;
    if (const auto at = name.find("_pat2"); at != std::string::npos) single.replace(at, 5, "_pat1");
    ASSERT_TRUE(one.count(single)) << name;
    const double ratio = v.Esd / one.at(single).Esd;
    if (Shared(name)) {
      EXPECT_NEAR(ratio, 1.0 / std::sqrt(2.0), 2e-4) << name;
      ++shared;
    } else {
      EXPECT_GT(ratio, 0.75) << name;
      EXPECT_LE(ratio, 1.0 + 2e-4) << name;
      if (name.rfind("Scale", 0) != 0) {
        EXPECT_NEAR(ratio, 1.0, 5e-3) << name;
      }
      ++own;
    }
  }
  EXPECT_EQ(shared, 4);
  EXPECT_EQ(own, 6);
}

// The weights are shares of the chi-square: multiplied by one number they are the same shares.
TEST_F(JointEsds, WeightsScaledByOneNumberGiveTheSameEsds) {
  for (const auto& [a, b] : {std::pair{std::pair{1.0, 1.0}, std::pair{2.0, 2.0}}, {{1.0, 0.25}, {4.0, 1.0}}}) {
    Noise n1(7), n2(7);
    const auto first = Refine({{1.594, a.first, "a.dat"}, {2.41, a.second, "b.dat"}}, &n1);
    const auto second = Refine({{1.594, b.first, "a.dat"}, {2.41, b.second, "b.dat"}}, &n2);
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, v] : first) EXPECT_EQ(v.Line, second.at(name).Line) << a.first << " " << a.second;
  }
}

}  // namespace
