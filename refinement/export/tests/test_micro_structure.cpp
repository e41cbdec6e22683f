// Tests of the micro-structural analysis of a reflection: the analysis line against the
// widths, breadths, size and strain recomputed here in double precision (with the
// Thompson-Cox-Hastings rule written out), the resolution test, satellites, reflections
// without size broadening or without any sample broadening, time-of-flight patterns, the
// header of the .mic file; and the size and strain files over all directions with their
// deviations and diagrams.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/export/micro_structure.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

/// Thompson-Cox-Hastings total width and mixing of a Gaussian and a Lorentzian width.
void Tch(double g, double l, double& h, double& eta) {
  // Fifth root of the mixed fifth-order sum. With l = 0 it reduces to h = g, and with g = 0 to h =
  // l.
  h = std::pow(std::pow(g, 5) + 2.69269 * std::pow(g, 4) * l + 2.42843 * std::pow(g, 3) * l * l +
                   4.47163 * g * g * std::pow(l, 3) + 0.07842 * g * std::pow(l, 4) + std::pow(l, 5),
               0.2);
  // q runs from 0 for a pure Gaussian to 1 for a pure Lorentzian, where eta = 1.36603 - 0.47719 +
  // 0.11116 = 1. Two zero widths would give 0 / 0, so callers must pass at least one that is not
  // zero.
  const double q = l / h;
  eta = 1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q;
}

// Integral breadth of a pseudo-Voigt of full width h: peak area over peak height. For eta = 1 it
// is h x pi / 2, for eta = 0 it is about 1.0645 h. The result has the unit of h, so callers
// convert degrees to radians themselves.
double Breadth(double h, double eta) { return 0.5 * h / (eta / M_PI + (1.0 - eta) / std::sqrt(M_PI / std::log(2.0))); }

/// The fields of an analysis line: 11 values, three indices, 3 values, 2 intensities, Beta_TCH.
std::vector<double> Fields(const std::string& l, int index_width) {
  // Cuts the line by column and not at blanks, because neighbouring fields may touch. The results
  // are v[0] to v[10], the indices v[11] to v[13], then v[14] to v[16], the intensities v[17] and
  // v[18], and Beta_TCH in v[19]. A field that holds no number, such as one of asterisks, makes
  // std::stod throw and fails the test.
  std::vector<double> v;
  std::size_t c = 0;
  const auto take = [&](std::size_t w) {
    v.push_back(std::stod(l.substr(c, w)));
    c += w;
  };
  for (int i = 0; i < 11; ++i) take(10);
  for (int i = 0; i < 3; ++i) take(static_cast<std::size_t>(index_width));
  c += 2;
  for (int i = 0; i < 3; ++i) take(8);
  take(10), take(10), take(10);
  return v;
}

// Fixture with one cubic phase and one stored reflection, 1 1 1. Analyse runs the routine on it,
// Mic returns the text written so far to the unit that SetUp opened, and tests change single
// widths before they call Analyse.
class Micro_Analysis : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    Open(Micro_File_Unit, "run.mic");
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.Lambda1 = 1.5406f;
    run.Model.Phase_Data_Set(1).Name = "Cubic phase";
    // a = 4 angstroms, cubic: A = B = C = 1/16.
    for (int s = 0; s < 3; ++s) run.Model.PHASE_PARAMS(1, Phase_Slot::Cell + s, 1).Value = 1.0f / 16.0f;
    run.Model.PHASE_PARAMS(1, Phase_Slot::U, 1).Value = 0.01f;
    run.Model.PHASE_PARAMS(1, Phase_Slot::X, 1).Value = 0.02f;
    run.Model.PHASE_PARAMS(1, Phase_Slot::Y, 1).Value = 0.03f;
    run.Model.PHASE_PARAMS(1, Phase_Slot::GauSiz, 1).Value = 0.001f;
    // For 1 1 1 the cell terms give 1/d^2 = 3/16, so d = 4 / sqrt(3) = 2.3094. Bragg's law with
    // 1.5406 then puts the reflection at about 38.97 degrees two-theta.
    const double d = 4.0 / std::sqrt(3.0);
    Tth = static_cast<float>(2.0 * std::asin(1.5406 / (2.0 * d)) * 180.0 / M_PI);
    run.Reflections.IREFS(1, 1) = results_test::Pack(1, 1, 1, 0, 1);
    run.Reflections.REFS(1, Refl_Col::Fwhm, 1) = 0.12f;
    run.Reflections.REFS(1, Refl_Col::Position, 1) = Tth;
    run.Reflections.REFS(1, Refl_Col::D_Spacing, 1) = static_cast<float>(d);
    run.Profile_Work.GAM(1, 1) = 0.4f;
    // Observed Gaussian width, and below it the Lorentzian one. The instrumental counterparts
    // follow in GGI and CCI, where GGI is a squared width: 0.0036 stands for 0.06 degrees, while
    // CCI is the width itself.
    run.Profile_Work.HALFG(1, 1) = 0.09f;
    run.Profile_Work.HALFL(1, 1) = 0.05f;
    run.Profile_Work.GGI(1, 1) = 0.0036f;
    run.Profile_Work.CCI(1, 1) = 0.02f;
  }
  std::string Mic() { return Text(Micro_File_Unit, "run.mic"); }
  void Analyse() { SIZE_STRAIN_ANALYSIS(run.Limits, run.Model, run.Reflections, run.Profile_Work, 1, 1, 123.45f, 120.5f, S, E, S2, E2, No_Size, No_Strain); }
  float Tth = 0.0f;
  // These start at zero, so after one analysis S and E hold the size and strain of the reflection
  // and S2 and E2 belong to their squares.
  float S = 0, E = 0, S2 = 0, E2 = 0;
  // Starting at -1 lets a test tell a flag the routine set to 0 from one it never touched.
  std::int32_t No_Size = -1, No_Strain = -1;
};

TEST_F(Micro_Analysis, TheAnalysisLineMatchesAnIndependentComputation) {
  Analyse();
  EXPECT_EQ(No_Size, 0);
  EXPECT_EQ(No_Strain, 0);
  const auto l = Lines_Of(Mic());
  ASSERT_EQ(l.size(), 1u);
  const auto f = Fields(l[0], 6);
  const double d = run.Reflections.REFS(1, Refl_Col::D_Spacing, 1), th = Tth / 2.0 * M_PI / 180.0, c = std::cos(th),
               t = std::tan(th);
  // Observed and instrumental widths in degrees, as SetUp stored them, with hgi = sqrt(0.0036) =
  // 0.06.
  const double hgo = 0.09, hgi = 0.06, hlo = 0.05, hli = 0.02, lambda = 1.5406;
  // Since s = 2 sin(theta) / lambda, a breadth in two-theta, taken in radians, becomes a breadth
  // in s when multiplied by cos(theta) / lambda.
  const double k = c / lambda;
  // Lorentzian widths subtract linearly: 0.05 - 0.02 = 0.03 degrees. The factor pi / 2 turns full
  // width into integral breadth.
  const double beta_l = (hlo - hli) * M_PI / 2 * M_PI / 180 * k;
  const double g = 0.5 * std::sqrt(M_PI / std::log(2.0)) * M_PI / 180;
  // Gaussian widths subtract in squares: 0.0081 - 0.0036 = 0.0045, a width of about 0.067 degrees.
  const double beta_g = std::sqrt(std::fabs(g * g * (hgo * hgo - hgi * hgi))) * k;
  // Ratio of the Lorentzian to the Gaussian breadth. It feeds the closed approximation of the
  // Voigt breadth below, whose divisor is 1 at kap = 0, so that a pure Gaussian keeps beta =
  // beta_g.
  const double kap = beta_l / (std::sqrt(M_PI) * beta_g);
  const double beta = beta_g / ((-std::sqrt(M_PI) / 2 - 0.234 * std::exp(-2.176 * kap)) * kap +
                                0.5 * std::sqrt(M_PI * kap * kap + 4.0));
  double hs, es, hz, ez, ht, et;
  // Strain broadening grows with tan(theta) and comes from U and X; size broadening grows with 1 /
  // cos(theta) and comes from GauSiz and Y. U and GauSiz are squared widths, hence the roots. The
  // third pair is the whole sample broadening, from observed minus instrumental widths.
  Tch(t * std::sqrt(0.01), 0.02 * t, hs, es);
  Tch(std::sqrt(0.001) / c, 0.03 / c, hz, ez);
  Tch(std::sqrt(hgo * hgo - hgi * hgi), hlo - hli, ht, et);
  // Size is the inverse of the breadth in s. Strain below is half that breadth times d, scaled by
  // 10000 as printed in the file.
  const double size = 1.0 / (Breadth(hz, ez) * M_PI / 180 * k);
  const double strain = 0.5 * Breadth(hs, es) * M_PI / 180 * k * d * 1e4;
  // Expected values in the order of the printed columns, each with a tolerance that allows for the
  // rounding of the print. Breadths are printed times 1000.
  const std::vector<std::pair<double, double>> expected = {
      {1.0 / d, 1e-4},   {hgo, 1e-4},      {hgi, 1e-4},  {hlo, 1e-4},
      {hli, 1e-4},       {beta_g * 1000, 2e-4}, {beta_l * 1000, 2e-4}, {beta * 1000, 2e-4},
      {Breadth(0.12, 0.4) * M_PI / 180 * k * 1000, 2e-4}, {size, 0.02 + 2e-5 * size}, {strain, 2e-4 * strain}};
  for (std::size_t n = 0; n < expected.size(); ++n) EXPECT_NEAR(f[n], expected[n].first, expected[n].second) << n;
  EXPECT_EQ(f[11], 1.0);
  EXPECT_EQ(f[13], 1.0);
  EXPECT_NEAR(f[14], Tth, 1e-4);
  EXPECT_NEAR(f[16], 0.4, 1e-4);
  EXPECT_NEAR(f[17], 123.45, 1e-2);
  EXPECT_NEAR(f[19], Breadth(ht, et) * M_PI / 180 * k * 1000, 2e-4);
  // The values handed back to the caller must be those of the printed line.
  EXPECT_NEAR(S, size, 0.02 + 2e-5 * size);
  EXPECT_NEAR(S2, size * size, 2e-4 * size * size);
  EXPECT_NEAR(E, strain, 2e-4 * strain);
}

TEST_F(Micro_Analysis, BroadeningBelowTheResolutionWritesTheLimitedLineAndAddsNothing) {
  // 0.0199 - 0.02 = -0.0001. The Gaussian difference is still 0.0045, so one negative difference
  // is enough to make the reflection resolution limited.
  run.Profile_Work.HALFL(1, 1) = 0.0199f;  // HL slightly negative
  run.Reflections.IHKL(1, 1) = 1;
  run.Model.Phase_Data_Set(1).Items.Nvk = 1;  // a satellite: still the integer indices here
  Analyse();
  EXPECT_EQ(No_Size, 1);
  EXPECT_EQ(No_Strain, 1);
  EXPECT_EQ(S + E + S2 + E2, 0.0f);
  const auto l = Lines_Of(Mic());
  ASSERT_EQ(l.size(), 1u);
  // The root is taken and squared again in single precision, because the whole line is compared as
  // text and a differently rounded value could change the last printed digit.
  const float hg2 = 0.09f * 0.09f - std::sqrt(0.0036f) * std::sqrt(0.0036f);
  EXPECT_EQ(l[0], orvl::Fortran_Write("(7F8.4,3I6,I6,A)", 1.0f / run.Reflections.REFS(1, Refl_Col::D_Spacing, 1), 0.09f,
                                      std::sqrt(0.0036f), 0.0199f, 0.02f, hg2, 0.0199f - 0.02f, 1, 1, 1, 1,
                                      " <- Resolution limited"));
  EXPECT_NE(l[0].find(" -0.0001     1     1     1     1 <- Resolution limited"), std::string::npos);
}

TEST_F(Micro_Analysis, ASatelliteShowsItsRealIndicesAndZeroGaussianBroadeningPasses) {
  run.Model.Phase_Data_Set(1).Items.Nvk = 1;
  run.Model.KVEC_PARAMS(1, 1, 1).Value = 0.5f;
  run.Reflections.IHKL(1, 1) = 1;
  // Using the same single-precision root as the instrumental width makes the difference exactly 0.
  // That is the boundary of the resolution test: zero broadening of one kind passes, a negative
  // one does not.
  run.Profile_Work.HALFG(1, 1) = std::sqrt(0.0036f);  // HG^2 exactly 0
  Analyse();
  EXPECT_EQ(No_Size, 0);
  const auto f = Fields(Lines_Of(Mic())[0], 6);
  // The integer index 1 plus the propagation vector component 0.5.
  EXPECT_NEAR(f[11], 1.5, 1e-9);
  EXPECT_NEAR(f[12], 1.0, 1e-9);
  EXPECT_EQ(f[5], 0.0);        // betaG
  EXPECT_EQ(f[7], f[6]);       // beta = betaL
}

TEST_F(Micro_Analysis, NoSizeOrNoSampleBroadeningGivesSize99999AndAFiniteLine) {
  // With both size parameters at zero there is no size breadth to invert. The strain part from U
  // and X is left, so the strain flag stays 0.
  run.Model.PHASE_PARAMS(1, Phase_Slot::GauSiz, 1).Value = 0.0f;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Y, 1).Value = 0.0f;
  Analyse();
  EXPECT_EQ(No_Size, 1);
  EXPECT_EQ(No_Strain, 0);
  EXPECT_EQ(S, 0.0f);
  // No broadening of the sample at all: observed widths equal to the instrumental ones.
  run.Profile_Work.HALFG(1, 1) = std::sqrt(0.0036f);
  run.Profile_Work.HALFL(1, 1) = 0.02f;
  Analyse();
  const auto l = Lines_Of(Mic());
  // The second analysis appends to the same unit, so the line of each call is present.
  ASSERT_EQ(l.size(), 2u);
  for (const auto& line : l) {
    EXPECT_EQ(Fields(line, 6)[9], 99999.0);
    // An asterisk would mean a field too narrow for its value, an N a NaN from a division by a
    // zero breadth.
    EXPECT_EQ(line.find_first_of("*N"), std::string::npos) << line;
  }
  EXPECT_EQ(Fields(l[1], 6)[19], 0.0);  // Beta_TCH of no broadening
}

TEST_F(Micro_Analysis, TimeOfFlightGetsOnlyTheResolutionTest) {
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Uni = X_Unit::Time_Of_Flight;
  run.Profile_Work.HALFG(1, 1) = 4.0f;  // a Gaussian variance
  Analyse();
  EXPECT_EQ(No_Size, 0);
  EXPECT_EQ(No_Strain, 0);
  // A Lorentzian width below the instrumental 0.02 makes the second call fail the resolution test.
  // The first call passed it and printed nothing, so one line is expected in total.
  run.Profile_Work.HALFL(1, 1) = -1.0f;
  Analyse();
  EXPECT_EQ(No_Size, 1);
  const auto l = Lines_Of(Mic());
  ASSERT_EQ(l.size(), 1u);
  // The stored 4.0 is a variance, so the printed width is sqrt(8 ln 2) x 2 = 2.35482 x 2 = 4.7096.
  EXPECT_EQ(l[0].substr(8, 8), orvl::Fortran_Write("(F8.4)", 2.35482f * 2.0f));
}

TEST_F(Micro_Analysis, TheHeaderOfEachDataType) {
  run.Model.Phase_Data_Set(1).Name = "A phase name of more than thirty characters";
  run.Model.JOB_CODE = "abc";
  run.Messages.DATE_TIME_STAMP = "    Date: 19/12/2026  Time: 12:00:00.000";
  // Three headers go to the same unit one after the other, for angles, energy and time of flight,
  // and the 52 lines below are their sum.
  WRITE_MIC_HEADER(run.Model, run.Messages, 1, 1);
  run.Model.Pattern_Data_Set(1).Items.Uni = X_Unit::Energy;
  WRITE_MIC_HEADER(run.Model, run.Messages, 1, 1);
  run.Model.Pattern_Data_Set(1).Items.Uni = X_Unit::Time_Of_Flight;
  WRITE_MIC_HEADER(run.Model, run.Messages, 1, 1);
  const auto l = Lines_Of(Mic());
  ASSERT_EQ(l.size(), 52u);
  // The phase name is cut after 30 characters, while the job code on the next line is padded with
  // blanks to 512.
  EXPECT_EQ(l[2], "!  Pattern No:  1 Phase No.:   1 A phase name of more than thir");
  EXPECT_EQ(l[3], "!  Code of PCR-file: abc" + std::string(509, ' '));
  EXPECT_EQ(l[4].size(), 21u + 70u);
  EXPECT_EQ(l[7], "!  In some cases the comment \"<- Resolution limited\" appears, this means that the reflection is not broadened");
  EXPECT_EQ(l[15], "!  Strains are given in %% (x 10000) (Strain= e = 1/2 * beta * d)");
  EXPECT_EQ(l[50].substr(0, 20), "!    s=1/d     HGo  ");
  EXPECT_EQ(l[50].size(), 88u + 103u);
  EXPECT_EQ(l[51], "!   Microstructural analysis not available at present for T.O.F.");
}

// Fixture for the size and strain tables over directions. Phase 1 is cubic with a = 4 and has
// isotropic size parameters; the results go to files named after JOB_CODE in the test directory.
class Size_Strain_Files : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.JOB_CODE = (dir_ / "abc").string();
    Clear_Export_Error(run.Export);
    orvl::Set_Cell_Metrics({4.0f, 4.0f, 4.0f}, {90.0f, 90.0f, 90.0f}, run.Model.Phase_Data_Set(1).Cell, "A");
    run.Model.Pattern_Data_Set(1).Items.Lambda1 = 1.5406f;
    for (int s = 0; s < 3; ++s) run.Model.PHASE_PARAMS(1, Phase_Slot::Cell + s, 1).Value = 1.0f / 16.0f;
    // IG refined as parameter 1 with its deviation; Y fixed.
    run.Model.PHASE_PARAMS(1, Phase_Slot::GauSiz, 1) = {0.001f, 11.0f, 1};
    run.Model.PHASE_PARAMS(1, Phase_Slot::Y, 1).Value = 0.03f;
    run.Lsq.NAMPAR(1).Set("IG_ph1_pat1");
    // Deviation of refined parameter 1. It reaches the size through the code 11 stored with GauSiz
    // above, whereas Y has no code and adds no deviation.
    run.Lsq.SVALX(1) = 0.0001f;
  }
  std::vector<std::string> File(const std::string& name) { return Lines_Of(results_test::Read_File(dir_ / name)); }
  /// The diagram grid at the end of a binary map file.
  std::vector<float> Grid(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The grid is taken from the end of the file, so the length of the header need not be known. A
    // file too short for 61 x 61 x 61 values of four bytes gives an empty vector, which the size
    // checks of the tests catch.
    const std::size_t n = 61 * 61 * 61;
    std::vector<float> v(n);
    if (bytes.size() < 4 * n) return {};
    std::memcpy(v.data(), bytes.data() + bytes.size() - 4 * n, 4 * n);  // little-endian host
    return v;
  }
};

TEST_F(Size_Strain_Files, IsotropicSizeIsTheSameEverywhereWithItsPropagatedDeviation) {
  GEN_SIZEF(run.Limits, run.Model, run.Reflections, run.Codes, run.Lsq, run.Messages, run.Export, 1, 1, 50000.0f);
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  const auto l = File("abc_size_1.siz");
  // 26 lines come before the table, so l[26] is the first direction. The table has 91 x 361 =
  // 32851 rows: 361 azimuths for each of 91 values of theta.
  ASSERT_EQ(l.size(), 9u + 9u + 2u + 3u + 3u + 32851u);
  EXPECT_EQ(l[0], "  FILE containing size/correlation length (Angstroms) along any direction in space");
  EXPECT_EQ(l[4], "    4.0000    4.0000    4.0000   90.0000   90.0000   90.0000");
  EXPECT_EQ(l[6], "        Isotropic   Gaussian size parameter:   0.001000   +/-  0.000100");
  EXPECT_EQ(l[9], "             P( 1)  :     0.000000   +/-    0.000000                        ");
  EXPECT_EQ(l[19], "    Matrix converting Cartesian to Reciprocal components : ");
  EXPECT_EQ(l[20], "           4.000000      0.000000      0.000000");  // GD x Orth_Cr_cel = a I
  // Expected size and its deviation, in double precision.
  const double kappa = M_PI / 360.0 / 1.5406, hg = std::sqrt(0.001), s_hg = 0.0001 * 0.5 / hg, hl = 0.03;
  double h, e;
  Tch(hg, hl, h, e);
  // The factor cos(theta) of the conversion cancels the 1 / cos(theta) of the size broadening, so
  // the size depends on neither the angle nor the direction. Here it comes to about 1290
  // angstroms.
  const double size = 1.0 / (kappa * 2.0 * Breadth(h, e));
  // The deviations of H and eta, from that of HG, enter as independent terms.
  double h1, e1, h2, e2;
  // Central differences with a step of 1e-6 give the slopes of H and eta against HG. They are
  // multiplied by s_hg, which is 0.0001 x 0.5 / sqrt(0.001), the deviation of a square root.
  Tch(hg + 1e-6, hl, h1, e1);
  Tch(hg - 1e-6, hl, h2, e2);
  const double s_h = (h1 - h2) / 2e-6 * s_hg, s_e = (e1 - e2) / 2e-6 * s_hg;
  const double dd = e / M_PI + (1 - e) / std::sqrt(M_PI / std::log(2.0));
  // The size is dd / (kappa h), so its slope in h is dd / (kappa h^2). In eta it is (1/pi -
  // sqrt(ln 2 / pi)) / (kappa h), whose bracket has the magnitude 0.15140873.
  const double sigma = std::sqrt(std::pow(s_h * dd / (kappa * h * h), 2) + std::pow(s_e * 0.15140873 / (kappa * h), 2));
  // The first row, its neighbour in azimuth, the first row of the next theta and the last row of
  // the table.
  for (std::size_t n : {26u, 27u, 26u + 361u, 26u + 32850u}) {
    const std::string& line = l[n];
    EXPECT_NEAR(std::stod(line.substr(16, 10)), size, 2e-4 * size) << line;
    EXPECT_NEAR(std::stod(line.substr(26, 10)), sigma, 0.02 * sigma + 1e-4) << line;
  }
  // Theta 0: every azimuth along (0, 0, 1), reciprocal components (0, 0, a).
  EXPECT_EQ(l[26].substr(0, 16), "    0.00    0.00");
  EXPECT_EQ(l[27].substr(0, 16), "    0.00    1.00");
  EXPECT_EQ(l[27].substr(36), "   0.000   0.000   4.000        0.00000  0.00000  1.00000");
  // The diagram: a sphere of radius 1/1.05 in the 61^3 grid.
  const auto g = Grid("abc_size_1.bin");
  ASSERT_EQ(g.size(), 61u * 61u * 61u);
  std::size_t inside = 0, expected = 0;
  for (int i = 0; i < 61; ++i)
    for (int j = 0; j < 61; ++j)
      for (int k = 0; k < 61; ++k) {
        // Index 0 is -1, index 30 the centre and index 60 is +1, in steps of 1/30. The last index
        // runs fastest in the stored grid.
        const double x = -1 + i / 30.0, y = -1 + j / 30.0, z = -1 + k / 30.0;
        if (std::sqrt(x * x + y * y + z * z) <= 1.0 / 1.05) ++expected;
        if (g[static_cast<std::size_t>((i * 61 + j) * 61 + k)] == 20.0f) ++inside;
      }
  // Points close to the surface may fall on either side through rounding, hence a tolerance of 0.1
  // percent instead of equality.
  EXPECT_NEAR(static_cast<double>(inside), static_cast<double>(expected), 0.001 * expected);
  std::ifstream bin(dir_ / "abc_size_1.bin", std::ios::binary);
  // An 80-character title followed by five characters of version text.
  std::string head(85, ' ');
  bin.read(head.data(), 85);
  EXPECT_EQ(head, orvl::Pad_Text("Average-Size Diagram", 80) + "04.06");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "abc_size_1.vts"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "abc_size_1.ggrid"));
}

TEST_F(Size_Strain_Files, SizesAboveTheLimitAreCappedWithTheirDeviation) {
  GEN_SIZEF(run.Limits, run.Model, run.Reflections, run.Codes, run.Lsq, run.Messages, run.Export, 1, 1, 500.0f);
  const auto l = File("abc_size_1.siz");
  // Without the limit the size would be about 1290. Both size and deviation are replaced by the
  // limit of 500.
  EXPECT_EQ(l[26].substr(16, 20), "  500.0000  500.0000");
}

TEST_F(Size_Strain_Files, NoStrainLeavesTheTableUnscaledAndOnlyTheCentreInTheDiagram) {
  // Phase 12 gets just the cell and keeps its strain parameters at zero. It also gives a two-digit
  // number in the file names.
  run.Model.Phase_Data_Set(12).Cell = run.Model.Phase_Data_Set(1).Cell;
  GEN_STRAINF(run.Limits, run.Model, run.Codes, run.Lsq, run.Messages, run.Export, 12, 1);
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  const auto l = File("abc_strain_12.str");
  ASSERT_EQ(l.size(), 10u + 15u + 2u + 3u + 3u + 32851u);
  EXPECT_EQ(l[8], "    Anisotropic mixing parameter Xi:   0.000000   +/-  0.000000");
  EXPECT_EQ(l[9], "    Anisotropic strain parameters  : ");
  for (std::size_t n : {std::size_t{40}, std::size_t{1000}, l.size() - 1}) EXPECT_EQ(l[n].substr(16, 20), "    0.0000    0.0000");
  const auto g = Grid("abc_strain_12.bin");
  ASSERT_EQ(g.size(), 61u * 61u * 61u);
  // With no strain in any direction the surface shrinks to the origin, so one grid point is
  // marked, the one with all three indices at 30.
  EXPECT_EQ(std::count(g.begin(), g.end(), 20.0f), 1);
  EXPECT_EQ(g[(30u * 61u + 30u) * 61u + 30u], 20.0f);
  std::ifstream bin(dir_ / "abc_strain_12.bin", std::ios::binary);
  std::string head(80, ' ');
  bin.read(head.data(), 80);
  EXPECT_EQ(orvl::Trim_Text(head), " Micro-Strain Diagram");
}

TEST_F(Size_Strain_Files, IsotropicStrainFromUAndX) {
  run.Model.PHASE_PARAMS(1, Phase_Slot::U, 1).Value = 0.01f;
  run.Model.PHASE_PARAMS(1, Phase_Slot::X, 1).Value = 0.02f;
  GEN_STRAINF(run.Limits, run.Model, run.Codes, run.Lsq, run.Messages, run.Export, 1, 1);
  const auto l = File("abc_strain_1.str");
  double h, e;
  Tch(0.1, 0.02, h, e);
  // Half the breadth times d brings in tan(theta) cos(theta) / (4 sin(theta)) = 1/4 once d =
  // lambda / (2 sin(theta)) is put in, so wavelength and angle drop out. The 2 / 8 here is that
  // quarter.
  const double strain = M_PI / 180.0 * 1e4 / 8.0 * 2.0 * Breadth(h, e);
  EXPECT_NEAR(std::stod(l[40].substr(16, 10)), strain, 2e-4 * strain);
  EXPECT_EQ(l[6], "        Isotropic   Gaussian strain:   0.010000   +/-  0.000000");
}

}  // namespace
}  // namespace ks
