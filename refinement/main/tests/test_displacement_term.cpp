// The displacement term of constant-wavelength patterns in whole refinements. SyCos shifts a
// peak at 2theta by SyCos cos(theta); on a Debye-Scherrer pattern (neutrons, Job 1, and the
// geometries -2 and 3) by SyCos cos(2theta). Each case makes its pattern from the program's
// own peaks with no shift (a first run on the abscissae the shift maps to), moves them by
// the term the case stands for, adds a flat background and Poisson counts of a fixed seed.
// Refined from the true values, the fit keeps the chi-square of the truth, Zero and SyCos
// stay within two standard deviations of their true values, the listing names the term, and
// the reflection marks of the profile file stand where the term puts the peaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_runs.hpp"

namespace {

namespace fs = std::filesystem;
using ks_runs::Read;
using ks_runs::Tail;

constexpr double Deg = 57.29577951308232;
constexpr double A = 3.524;  // nickel, F m -3 m
constexpr double Zero = 0.03, SyCos = 0.08, Background = 300.0;
constexpr double Thmin = 10.0, Step = 0.05, Thmax = 150.0;
constexpr int Points = 2801;
constexpr int Refined = 4;  // Zero, SyCos, the background and the scale

struct Displacement_Case {
  std::string Name;
  int Job, Ilo;
  double Lambda;
  bool Cos2Theta;  ///< the pattern's peaks are shifted by SyCos cos(2theta)
};

void PrintTo(const Displacement_Case& c, std::ostream* os) { *os << c.Name; }

/// The factor of SyCos at a peak of 2theta `t` degrees.
double Term(const Displacement_Case& c, double t) { return c.Cos2Theta ? std::cos(t / Deg) : std::cos(t / (2.0 * Deg)); }

std::string Fixed(double v, int width, int decimals) {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(decimals);
  s.width(width);
  s << v;
  return s.str();
}

/// The control file of a case: the pattern's zero and SyCos, the nickel phase at `scale` on a
/// flat background; `refine` refines Zero, SyCos, the background and the scale.
std::string Control_File(const Displacement_Case& c, double zero, double sycos, double scale, bool refine) {
  const auto code = [&](int n) { return refine ? Fixed(10.0 * n + 1.0, 8, 2) : std::string("    0.00"); };
  std::ostringstream f;
  f << "Nickel, " << c.Name << "\n"
    << "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
    << "   " << c.Job << "   7   1   0   0   0   0   0   0" << Fixed(c.Ilo, 4, 0)
    << "   1   0   0   0   0   0   0   0   0\n!\n"
    << "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
    << "   0   0   0   0   1   0   0   0   0   3  10   0   0   0   0   0   0\n!\n"
    << "! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#  1\n"
    << Fixed(c.Lambda, 9, 6) << Fixed(c.Lambda, 9, 6) << "  0.00000   80.000 20.0000  0.0000  0.0000    0.00    0.0000  0.0000\n!\n"
    << "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n"
    << " 30  0.02  1.00  1.00  1.00  1.00" << Fixed(Thmin, 12, 4) << Fixed(Step, 11, 6) << Fixed(Thmax, 12, 4)
    << "   0.000   0.000\n!\n"
    << Fixed(refine ? Refined : 0, 8, 0) << "    !Number of refined parameters\n!\n"
    << "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1\n"
    << Fixed(zero, 9, 4) << code(1) << Fixed(sycos, 9, 4) << code(2) << "   0.0000    0.00 0.000000    0.00   0\n"
    << "!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)\n"
    << Fixed(refine ? Background : 0.0, 12, 4) << "      0.0000      0.0000      0.0000      0.0000      0.0000\n"
    << (refine ? "       31.00" : "        0.00") << "        0.00        0.00        0.00        0.00        0.00\n"
    << "!-------------------------------------------------------------------------------\n"
    << "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00\n"
    << "!-------------------------------------------------------------------------------\n"
    << "Ni\n!\n"
    << "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
    << "   1   0   0 0.0 0.0 1.0   0   0   0   0   0       234.760    0   7   0\n!\n"
    << "F m -3 m                 <--Space group symbol\n"
    << "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
    << "Ni     NI      0.00000  0.00000  0.00000   0.4000  0.020833   0   0   0    0\n"
    << "                 0.00     0.00     0.00     0.00     0.00\n"
    << "!-------> Profile Parameters for Pattern #  1\n"
    << "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n"
    << "  " << std::defaultfloat << std::setprecision(9) << scale << "   0.00000   0.00000   0.00000   0.00000   0.00000       0\n"
    << (refine ? "       41.00" : "        0.00") << "        0.00        0.00        0.00        0.00        0.00\n"
    << "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n"
    << "   0.120000  -0.250000   0.200000   0.050000   0.020000   0.000000   0.000000    0\n"
    << "       0.00       0.00       0.00       0.00       0.00       0.00       0.00\n"
    << "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
    << "   3.524000   3.524000   3.524000  90.000000  90.000000  90.000000\n"
    << "       0.00       0.00       0.00       0.00       0.00       0.00\n"
    << "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L\n"
    << "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
    << "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
    << "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n"
    << Fixed(Thmin, 11, 3) << Fixed(Thmax, 13, 3) << "       1\n";
  return f.str();
}

/// A data file of x, y and sigma per point.
void Write_Data(const fs::path& p, const std::vector<double>& x, const std::vector<double>& y) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p);
  f << "XYDATA\nTITLE nickel\nCOMMENT x, y, sigma\nCOMMENT\nCOMMENT\nCOMMENT\n";
  for (std::size_t i = 0; i < x.size(); ++i)
    f << Fixed(x[i], 12, 6) << Fixed(y[i], 14, 3) << Fixed(std::sqrt(std::max(y[i], 1.0)), 12, 4) << "\n";
}

/// What one run left.
struct Run_Result {
  int Status = -1;
  std::string Log, Out, Prf;
};

Run_Result Run_Job(const fs::path& dir, const std::string& job, const std::string& pcr) {
  fs::create_directories(dir);
  std::ofstream(dir / (job + ".pcr")) << pcr;
  Run_Result r;
  r.Status = ks_runs::Run_Ks2k(dir, job, job + ".dat");
  r.Log = Read(dir / (job + ".log"));
  r.Out = Read(dir / (job + ".out"));
  r.Prf = Read(dir / (job + ".prf"));
  return r;
}

/// Value and standard deviation of a refined parameter, from the last list of the listing.
std::pair<double, double> Refined_Value(const std::string& out, const std::string& name) {
  const std::regex line("Parameter number +\\d+ : " + name + R"( +(\S+)\( \+/- +(\S+) \))");
  std::pair<double, double> v{0.0, 0.0};
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
    v = {std::stod((*it)[1]), std::stod((*it)[2])};
  return v;
}

struct Folder : ks_runs::Folder {
  Folder() : ks_runs::Folder("ks_displacement_") {}
};

class Displacement_Term : public ::testing::TestWithParam<Displacement_Case> {};

TEST_P(Displacement_Term, RefinedFromTheTruthTheFitStaysThereAndTheMarksStandAtThePeaks) {
  const Displacement_Case& c = GetParam();
  const Folder dir;
  // The peaks without shift at the abscissae that the shift of the case moves to the points.
  std::vector<double> x(Points), u(Points);
  for (int i = 0; i < Points; ++i) {
    x[i] = Thmin + Step * i;
    u[i] = x[i] - Zero - SyCos * Term(c, x[i]);
  }
  Write_Data(dir.Root() / "peaks" / "peaks.dat", u, std::vector<double>(Points, 100.0));
  const Run_Result peaks = Run_Job(dir.Root() / "peaks", "peaks", Control_File(c, 0.0, 0.0, 1.0, false));
  ASSERT_EQ(peaks.Status, 0) << Tail(peaks.Log);
  const std::vector<double> bragg = ks_runs::Points_Of(peaks.Prf).Calc;
  ASSERT_EQ(bragg.size(), static_cast<std::size_t>(Points)) << Tail(peaks.Prf);
  // The true pattern, with peaks of about 5000 counts, and its counts.
  const double scale = 5000.0 / *std::max_element(bragg.begin(), bragg.end());
  std::mt19937 random(2214);
  std::vector<double> truth(Points), counts(Points);
  for (int i = 0; i < Points; ++i) {
    truth[i] = Background + scale * bragg[static_cast<std::size_t>(i)];
    counts[i] = std::poisson_distribution<int>(truth[i])(random);
  }
  Write_Data(dir.Root() / "fit" / "fit.dat", x, counts);
  const Run_Result fit = Run_Job(dir.Root() / "fit", "fit", Control_File(c, Zero, SyCos, scale, true));
  ASSERT_EQ(fit.Status, 0) << Tail(fit.Log);
  EXPECT_NE(fit.Log.find("Convergence reached"), std::string::npos) << Tail(fit.Log);

  const ks_runs::Profile_Points fitted = ks_runs::Points_Of(fit.Prf);
  ASSERT_EQ(fitted.Calc.size(), static_cast<std::size_t>(Points));
  const double chi2_truth = ks_runs::Chi2(counts, truth, Refined), chi2 = ks_runs::Chi2(counts, fitted.Calc, Refined);
  EXPECT_LT(chi2, chi2_truth + 0.002) << "truth " << chi2_truth;
  EXPECT_GT(chi2, chi2_truth - 0.01) << "truth " << chi2_truth;
  const auto [zero, zero_sd] = Refined_Value(fit.Out, "Zero_pat1");
  const auto [sycos, sycos_sd] = Refined_Value(fit.Out, "SyCos_pat1");
  ASSERT_GT(zero_sd, 0.0) << Tail(fit.Out);
  ASSERT_GT(sycos_sd, 0.0) << Tail(fit.Out);
  EXPECT_LT(std::fabs(zero - Zero), 2.0 * zero_sd) << zero << " +- " << zero_sd;
  EXPECT_LT(std::fabs(sycos - SyCos), 2.0 * sycos_sd) << sycos << " +- " << sycos_sd;

  // The listing calls SyCos by its term.
  const std::string label = c.Cos2Theta ? " => Cos(2theta)-shift parameter : " : " => Cos( theta)-shift parameter : ";
  const std::string other = c.Cos2Theta ? " => Cos( theta)-shift parameter : " : " => Cos(2theta)-shift parameter : ";
  EXPECT_NE(fit.Out.find(label), std::string::npos);
  EXPECT_EQ(fit.Out.find(other), std::string::npos);

  // Each reflection mark of the profile file at 2theta of its d-spacing, shifted by the refined
  // Zero and SyCos (the values of the file's header line) with the term of the case.
  std::istringstream head(fit.Prf);
  std::string line;
  std::getline(head, line);
  std::getline(head, line);
  double nph = 0, n = 0, l1 = 0, l2 = 0, prf_zero = 0, prf_sycos = 0;
  std::istringstream(line) >> nph >> n >> l1 >> l2 >> prf_zero >> prf_sycos;
  const std::regex mark(R"(\n +(\d+\.\d+)[\t ]+[^\n(]*\( *(-?\d+) +(-?\d+) +(-?\d+)\))");
  int marks = 0;
  for (auto it = std::sregex_iterator(fit.Prf.begin(), fit.Prf.end(), mark); it != std::sregex_iterator(); ++it) {
    const double h = std::stod((*it)[2]), k = std::stod((*it)[3]), l = std::stod((*it)[4]);
    const double t = 2.0 * std::asin(c.Lambda * std::sqrt(h * h + k * k + l * l) / (2.0 * A)) * Deg;
    EXPECT_NEAR(std::stod((*it)[1]), t + prf_zero + prf_sycos * Term(c, t), 2.0e-4) << (*it)[0];
    ++marks;
  }
  EXPECT_GE(marks, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Displacement_Term,
    ::testing::Values(Displacement_Case{"xrays_bragg_brentano", 0, 0, 1.5406, false},
                      Displacement_Case{"neutrons", 1, 0, 1.594, true},
                      Displacement_Case{"xrays_debye_scherrer", 0, -2, 1.5406, true}),
    [](const ::testing::TestParamInfo<Displacement_Case>& info) { return info.param.Name; });

}  // namespace
