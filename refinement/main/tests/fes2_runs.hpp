// fes2_runs.hpp
// What the tests that refine pyrite (FeS2, P a -3) from neutron powder patterns share: the
// control file of one or more patterns sharing the structure (cell, x of S, the two B's; each
// pattern its own scale, background and W), with or without an Fe-S distance restraint; the
// patterns the model gives (a pattern calculation of the program itself) with Gaussian noise
// of their counts' square root; the program run in-process in a fresh folder; and the refined
// values and esd's of its listing.
#pragma once
#include <gtest/gtest.h>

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

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/main/main_program.hpp"
#include "refinement/main/tests/program_runs.hpp"

namespace fes2_runs {

/// The true Fe-S distance of the model: Fe at 0,0,0, S at x,x,x (x = 0.385) by -x+1/2,-y,z-1/2.
inline constexpr double Fe_S_Distance = 2.264366;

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
inline std::string Control_File(const std::vector<Pattern_Spec>& patterns, int job, int cycles,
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

/// One refined parameter as the listing gives it.
struct Refined_Type {
  double Value = 0.0, Esd = 0.0;
  std::string Line;
};

/// The final values and esd's of the listing, by name: "->  Parameter number k : name value( +/- esd )".
inline std::map<std::string, Refined_Type> Refined_Of(const std::string& out) {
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


/// A test in a fresh folder of its own, the working folder while it runs, with work arrays of
/// the size of these patterns.
class Fes2_Test : public testing::Test {
 protected:
  ks_runs::Folder folder{"ks_fes2_"};
  std::filesystem::path old_cwd = std::filesystem::current_path();
  std::map<double, Pattern_Type> truth;

  void SetUp() override {
    std::filesystem::create_directories(folder.Root());
    std::filesystem::current_path(folder.Root());
    // Work arrays of the size of these patterns, not of the standard limits.
    std::ofstream("kestrane.dim") << "MaxPOINT =   2000 !\nMaxREFLX =    400 !\nMaxPARAM =     40 !\nMaxOVERL =    400 !\n";
  }
  void TearDown() override { std::filesystem::current_path(old_cwd); }

  /// What a run left: its exit status, the screen and the listing.
  struct Run_Result {
    int Status = -1;
    std::string Screen, Out;
  };
  /// Runs ks2k in-process on `control` as job.pcr, with the words `args` after the code.
  Run_Result Run_Job(const std::string& control, const std::vector<std::string>& args = {}) {
    std::ofstream("job.pcr") << control;
    std::vector<std::string> line{"job"};
    line.insert(line.end(), args.begin(), args.end());
    testing::internal::CaptureStdout();
    Run_Result r;
    auto run = ks::New_Run();
    r.Status = ks::KS2K_MAIN(*run, line);
    r.Screen = testing::internal::GetCapturedStdout();
    r.Out = ks_runs::Read("job.out");
    return r;
  }
  /// Runs ks2k on `control`, which must end normally; its listing.
  std::string Run(const std::string& control) {
    const Run_Result r = Run_Job(control);
    EXPECT_TRUE(r.Status == 0 || r.Status == ks::Model_Not_Saved_Status) << r.Status << "\n" << ks_runs::Tail(r.Screen);
    return r.Out;
  }

  /// The counts the model gives at wavelength `lambda`, from a pattern calculation.
  const Pattern_Type& Truth(double lambda) {
    if (const auto it = truth.find(lambda); it != truth.end()) return it->second;
    (void)Run(Control_File({{lambda, 1.0, ""}}, 3, 1));
    const ks_runs::Profile_Points points = ks_runs::Points_Of(ks_runs::Read("job.prf"));
    Pattern_Type p{points.X, points.Calc};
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
};

}  // namespace fes2_runs
