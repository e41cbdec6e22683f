// Tests of the powder spectrum and its instrumental broadening: fcc and hcp stackings
// against pymatgen and cctbx, the periodicity of the stacking, the kernels against a
// numpy convolution and the pseudo-Voigt against its full sum.
#include <gtest/gtest.h>

#include <sstream>

#include "programs/stravel/engine/tests/data/references.inc"
#include "programs/stravel/engine/tests/engine_fixture.hpp"

namespace stravel {
namespace {

using testing::Bin_Two_Theta;
using testing::Peak_Area;
using testing::Powder_Range;

// Runs the powder calculation on small layer models and compares it with stored reference peaks,
// then tests the broadening routines alone on spectra written by hand. Each test builds its own
// Layer_Engine_State and points st.console at a string stream, because refusals are checked by
// their text as well as by the returned flag. For a full run the radiation and wavelength come
// first, then Read_Data_File, Set_Up, the angular range and finally GOSPEC or GETSPC. Spectrum
// points count from 1, while the reference arrays count from 0.
void Simulate(Layer_Engine_State& st, std::ostringstream& out) {
  st.console = &out;
  st.radiation = X_RAY;
  st.wavelength = 1.5406;
  // ASSERT_TRUE returns from the enclosing function when it fails, so this helper has to return
  // void. The console text is appended because the engine explains its refusals there.
  ASSERT_TRUE(testing::Read_Data_File(st)) << out.str();
  ASSERT_TRUE(testing::Set_Up(st)) << out.str();
  Powder_Range(st, 10.0, 100.0, 0.02);
  bool ok = true;
  GOSPEC(st, "test.svl", "test.out", ok);
  ASSERT_TRUE(ok) << out.str();
}

// N is deduced from the reference array, whose rows hold a two-theta position and an area relative
// to the strongest peak. Position, relative area and the emptiness of the gaps are checked
// separately, so a failure shows which of them is off.
template <size_t N>
void Expect_Peaks(Layer_Engine_State& st, const double (&peaks)[N][2]) {
  double areas[N], top = 0.0;
  for (size_t p = 0; p < N; ++p) {
    // The largest bin near the reference lies on it.
    int32_t best = 1;
    // Bin 1 is only the starting candidate. If no bin within 0.3 degrees exceeds it, best stays 1
    // and the position check below fails instead of passing on a missing peak.
    for (int32_t i = 1; i <= st.n_points; ++i)
      if (std::abs(Bin_Two_Theta(st, i) - peaks[p][0]) < 0.3 && st.spectrum(i) > st.spectrum(best)) best = i;
    EXPECT_NEAR(Bin_Two_Theta(st, best), peaks[p][0], 0.03) << "peak " << peaks[p][0];
    areas[p] = Peak_Area(st, peaks[p][0], 0.6);
    top = std::max(top, areas[p]);
  }
  // The ratios need a second pass, since the largest area is known only after all peaks are
  // summed. Areas of 50 and 20, for example, become 1.0 and 0.4.
  for (size_t p = 0; p < N; ++p) EXPECT_NEAR(areas[p] / top, peaks[p][1], 0.02) << "peak " << peaks[p][0];
  // Nothing between the peaks.
  double stray = 0.0;
  // A bin counts as stray only if it is more than 0.6 degrees from all reference peaks, the same
  // distance as is given to Peak_Area. An extra reflection outside these windows would show up
  // here.
  for (int32_t i = 1; i <= st.n_points; ++i) {
    bool near = false;
    for (size_t p = 0; p < N; ++p) near = near || std::abs(Bin_Two_Theta(st, i) - peaks[p][0]) <= 0.6;
    if (!near) stray = std::max(stray, st.spectrum(i));
  }
  EXPECT_LT(stray, 1e-2 * top);
}

TEST(PowderSpectrum, FccStackingGivesTheFccPattern) {
  Layer_Engine_State st;
  std::ostringstream out;
  testing::Fcc_Model(st);
  Simulate(st, out);
  Expect_Peaks(st, Fcc_Peaks);
  // The reflection list holds the integer-l crossings of the rods, once each.
  ASSERT_FALSE(st.reflections.empty());
  // Starting b after a compares each pair once and no entry with itself: three reflections give
  // (0,1), (0,2) and (1,2).
  for (size_t a = 0; a < st.reflections.size(); ++a)
    for (size_t b = a + 1; b < st.reflections.size(); ++b)
      EXPECT_FALSE(st.reflections[a].h == st.reflections[b].h && st.reflections[a].k == st.reflections[b].k &&
                   st.reflections[a].l == st.reflections[b].l);
}

TEST(PowderSpectrum, HcpStackingGivesTheHcpPattern) {
  Layer_Engine_State st;
  std::ostringstream out;
  testing::Hcp_Model(st);
  Simulate(st, out);
  Expect_Peaks(st, Hcp_Peaks);
}

TEST(PowderSpectrum, AxialSymmetryKeepsOnlyThe00lRodAndElectronsMissTheOrigin) {
  Layer_Engine_State st;
  std::ostringstream out;
  testing::Fcc_Model(st);
  // The code is set before Set_Up and should confine the integration to the 00l rod. Both the
  // console message and the reflection list are checked for it.
  st.symmetry_code = 11;
  st.console = &out;
  st.radiation = ELECTRON;
  st.wavelength = 0.0251;
  ASSERT_TRUE(testing::Read_Data_File(st));
  ASSERT_TRUE(testing::Set_Up(st)) << out.str();
  // The range starts at zero, so bin 1 is the origin itself. It must hold exactly 0, and the last
  // loop catches an infinity or NaN that the small angles could produce in the other bins.
  Powder_Range(st, 0.0, 3.0, 0.002);
  ASSERT_TRUE(GETSPC(st, AGLQ16, "x"));
  EXPECT_NE(out.str().find(" => Axial integration only selected."), std::string::npos);
  for (const Reflection_Type& r : st.reflections) EXPECT_TRUE(r.h == 0 && r.k == 0);
  EXPECT_EQ(st.spectrum(1), 0.0);
  for (int32_t i = 1; i <= st.n_points; ++i) ASSERT_TRUE(std::isfinite(st.spectrum(i))) << i;
}

TEST(PowderSpectrum, IllegalCellAndZeroStackingVector) {
  Layer_Engine_State st;
  std::ostringstream out;
  ASSERT_TRUE(testing::Xray_Fcc(st, out));
  Powder_Range(st, 10.0, 20.0, 0.05);
  // Both refusals use the same state. The z component is put back to 1.0 before the second call,
  // as otherwise the stacking vector would still be refused.
  st.stack_vector(1, 1)[2] = 0.0;
  EXPECT_FALSE(GETSPC(st, AGLQ16, "x"));
  EXPECT_NE(out.str().find(" L_STEP: Non-physical z-component of stacking vector.\n Rz( 1, 1) = 0.0"), std::string::npos);
  st.stack_vector(1, 1)[2] = 1.0;
  // This value makes 4*s_hh*s_kk - s_hk*s_hk vanish up to rounding: s_hh = 4 and s_kk = 9 would
  // give s_hk = 12, and 144 - 144 = 0.
  st.s_hk = 2.0 * std::sqrt(st.s_hh * st.s_kk);
  EXPECT_FALSE(GETSPC(st, AGLQ16, "x"));
  EXPECT_NE(out.str().find(" Illegal cell parameters in GETSPC.\n 4*a0*b0-d0*d0 = "), std::string::npos);
}

// One stacking and what L_STEP should make of it. A null message means that the call must succeed;
// otherwise ok must turn false and the text must appear on the console. The period is the inverse
// of the common repeat along z, and 0 where there is none.
struct Period_Case {
  const char* name;
  int32_t n;
  std::vector<std::array<double, 3>> transitions;  // i, j, Rz of the allowed i -> j
  bool periodic;
  double period;
  const char* message;
};

// The expected periods follow from the z steps. Self transitions of 3.35 and 6.70 share the repeat
// 6.70, since 6.70 / 3.35 = 2, whereas 5.0 / 3.35 is not whole and gives no period. A closed cycle
// repeats after the sum of its steps: 1.0 + 1.5 = 2.5 gives 0.4, and three steps of 1.0 give 1/3.
// A pair adding up to zero has no inverse and is refused.
TEST(PowderSpectrum, PeriodicityOfTheStacking) {
  const Period_Case cases[] = {
      {"commensurate self transitions", 2, {{1, 1, 3.35}, {2, 2, 6.70}}, true, 1.0 / 6.70, nullptr},
      {"incommensurate self transitions", 2, {{1, 1, 3.35}, {2, 2, 5.0}}, false, 0.0, nullptr},
      {"pair cycle", 2, {{1, 2, 1.0}, {2, 1, 1.5}}, true, 1.0 / 2.5, nullptr},
      {"zero pair", 2, {{1, 2, 1.0}, {2, 1, -1.0}}, false, 0.0, " Rz( 1, 2) + Rz( 2, 1) = 0.0"},
      {"triple cycle", 3, {{1, 2, 1.0}, {2, 3, 1.0}, {3, 1, 1.0}}, true, 1.0 / 3.0, nullptr},
  };
  for (const Period_Case& c : cases) {
    Layer_Engine_State st;
    std::ostringstream out;
    st.console = &out;
    st.n_layer_types = c.n;
    for (const auto& t : c.transitions) {
      // The layer numbers are stored as doubles beside Rz and are converted back here. The tables
      // take the destination first, so a transition i -> j is stored at (j, i).
      const int32_t i = static_cast<int32_t>(t[0]), j = static_cast<int32_t>(t[1]);
      st.allowed_transition(j, i) = 1;
      st.stack_vector(j, i)[2] = t[2];
    }
    bool ok = true;
    const double period = L_STEP(st, ok);
    EXPECT_EQ(ok, c.message == nullptr) << c.name;
    EXPECT_EQ(st.l_periodic, c.periodic) << c.name;
    EXPECT_NEAR(period, c.period, 1e-12) << c.name;
    if (c.message) {
      EXPECT_NE(out.str().find(c.message), std::string::npos) << out.str();
    }
  }
}

/// A spectrum of three spikes at points 50, 80 and 83 on a 0.02-degree grid.
void Spikes(Layer_Engine_State& st) {
  st.th2_min = 10.0 * st.DEG2RAD;
  // 120 points span 119 steps, so the range ends at 12.38 degrees. d_theta is a step in theta,
  // half the two-theta step of 0.02, and point 50 lies at 10 + 49 * 0.02 = 10.98 degrees.
  st.th2_max = (10.0 + 119 * 0.02) * st.DEG2RAD;
  st.d_theta = 0.01 * st.DEG2RAD;
  st.n_points = 120;
  st.spectrum.Fill(0.0);
  st.spectrum(50) = 1.0;
  st.spectrum(80) = 2.0;
  st.spectrum(83) = 0.5;
}

TEST(Broadening, GaussianKernelIsTheNumpyConvolution) {
  Layer_Engine_State st;
  std::ostringstream out;
  st.console = &out;
  Spikes(st);
  // A width of 0.3 degrees covers 15 points. The spikes at 80 and 83 are only 0.06 degrees apart,
  // so their broadened lines overlap and the sum of contributions is tested too.
  st.fwhm = 0.3;
  double c = 0.0;
  ASSERT_TRUE(GAUSSN(st, c));
  EXPECT_EQ(st.broadened_spectrum(1), 0.0);
  for (int32_t i = 2; i <= 120; ++i) EXPECT_NEAR(st.broadened_spectrum(i), Gauss_Convolution[i - 1], 1e-12) << i;
}

TEST(Broadening, KernelsKeepTheArea) {
  for (int32_t kind : {GAUSSIAN_FWHM, LORENTZIAN_FWHM}) {
    Layer_Engine_State st;
    std::ostringstream out;
    st.console = &out;
    Powder_Range(st, 10.0, 60.0, 0.01);
    st.spectrum.Fill(0.0);
    // A single spike of height 1 makes the broadened sum equal to the area of the kernel. Point
    // 2500 lies at 34.99 degrees, close to the middle of the range, so both tails have about 25
    // degrees of room.
    st.spectrum(2500) = 1.0;
    st.fwhm = 0.1;
    double c = 0.0;
    ASSERT_TRUE(kind == GAUSSIAN_FWHM ? GAUSSN(st, c) : LORNZN(st, c));
    double sum = 0.0;
    for (int32_t i = 1; i <= st.n_points; ++i) sum += st.broadened_spectrum(i);
    // The Lorentzian's tails beyond the 25-degree half range hold 2/pi * 0.05/25 of it.
    EXPECT_NEAR(sum, kind == GAUSSIAN_FWHM ? 1.0 : 1.0 - 2.0 / testing::Pi * 0.05 / 25.0, 2e-4) << kind;
  }
}

/// A pseudo-Voigt set-up over `n` points with a peak every 97 points, from 5 degrees on in
/// steps of 0.01 degree, or (wide) up to 165 degrees, where the widths grow tenfold.
void PV_Case(Layer_Engine_State& st, int32_t n, bool two_lines, bool wide = false) {
  st.th2_min = 5.0 * st.DEG2RAD;
  // The wide case spreads 80 degrees of theta over n - 1 steps, which is 160 degrees in two-theta.
  // The narrow one with 3000 points ends at 5 + 2999 * 0.01 = 34.99 degrees.
  st.d_theta = wide ? 80.0 / (n - 1) * st.DEG2RAD : 0.005 * st.DEG2RAD;
  st.th2_max = st.th2_min + 2.0 * (n - 1) * st.d_theta;
  st.n_points = n;
  st.spectrum.Fill(0.0);
  // The heights vary between 1 and 7, so a contribution taken from the wrong peak changes the
  // result. Point 40 gets 1 + 5 = 6 and point 137 gets 1 + 4 = 5.
  for (int32_t i = 40; i <= n; i += 97) st.spectrum(i) = 1.0 + (i % 7);
  st.wavelength = 1.5406;
  st.wavelength2 = two_lines ? 1.5444 : 0.0;
  st.wavelength_ratio = 0.5;
  st.U = 0.01;
  st.V = -0.005;
  st.W = 0.004;
  st.x = 0.02f;
  st.Dg = 2000.0f;
  st.Dl = 1500.0f;
  st.pv_gamma = 0.5f;
}

// Variant 0 has one wavelength, variant 1 two, and variant 2 two over the wide range. PV and
// PV_Direct_Sum get separate but equal states because each writes its result into
// broadened_spectrum. The largest difference at any point is measured against the highest point of
// the full sum.
TEST(Broadening, PseudoVoigtEqualsTheFullSum) {
  for (int variant = 0; variant < 3; ++variant) {
    const bool two_lines = variant > 0, wide = variant == 2;
    Layer_Engine_State fast, full;
    std::ostringstream out;
    fast.console = full.console = &out;
    PV_Case(fast, 3000, two_lines, wide);
    PV_Case(full, 3000, two_lines, wide);
    double c1 = 0.0, c2 = 0.0;
    ASSERT_TRUE(PV(fast, c1));
    ASSERT_TRUE(PV_Direct_Sum(full, c2));
    double top = 0.0, worst = 0.0;
    for (int32_t i = 1; i <= 3000; ++i) top = std::max(top, full.broadened_spectrum(i));
    for (int32_t i = 1; i <= 3000; ++i)
      worst = std::max(worst, std::abs(fast.broadened_spectrum(i) - full.broadened_spectrum(i)));
    EXPECT_LT(worst, 1e-5 * top) << "variant " << variant;
    EXPECT_EQ(fast.pv_gamma, full.pv_gamma);
  }
}

// Each case starts from a valid set-up and spoils one aspect of it, so the message found can be
// tied to that one cause. In the last case W = -50 outweighs the small U and V, which leaves the
// squared width negative.
TEST(Broadening, RefusedParametersFailTheCalculationAndKeepTheKind) {
  struct Case {
    const char* name;
    int32_t kind;
    void (*spoil)(Layer_Engine_State&);
    const char* message;
  };
  const Case cases[] = {
      {"zero fwhm", GAUSSIAN_FWHM, [](Layer_Engine_State& s) { s.fwhm = 0.0; }, " Illegal FWHM   0.0000     in GAUSSN."},
      {"negative fwhm", LORENTZIAN_FWHM, [](Layer_Engine_State& s) { s.fwhm = -1.0; }, " Illegal FWHM  -1.0000     in LORNZN()"},
      {"zero uvw", PSEUDO_VOIGT, [](Layer_Engine_State& s) { s.U = s.V = s.W = 0.0; }, "  pseudo-Voigt parameters are zero in PV()"},
      {"gamma", GAUSSIAN_UVW, [](Layer_Engine_State& s) { s.pv_gamma = 1.5f; }, "  Illegal pseudo-Voigt gamma value in PV()"},
      {"zero Dg", LORENTZIAN_UVW, [](Layer_Engine_State& s) { s.Dg = 0.0f; }, "  pseudo-Voigt size parameters Dg and Dl must not be zero in PV()"},
      {"zero Dl", PSEUDO_VOIGT, [](Layer_Engine_State& s) { s.Dl = 0.0f; }, "  pseudo-Voigt size parameters Dg and Dl must not be zero in PV()"},
      {"complex width", PSEUDO_VOIGT, [](Layer_Engine_State& s) { s.W = -50.0; }, " ERROR: pseudo-Voigt spread function is complex at theta = "},
  };
  for (const Case& c : cases) {
    Layer_Engine_State st;
    std::ostringstream out;
    st.console = &out;
    PV_Case(st, 300, false);
    st.fwhm = 0.1;
    st.broadening = c.kind;
    // The spoiling has to come after PV_Case and the fwhm assignment, which would otherwise
    // overwrite the bad value.
    c.spoil(st);
    st.front.evaluation_count = 3;  // a later evaluation of a refinement: the spectrum is kept
    bool ok = true;
    GOSPEC(st, "a.svl", "a.out", ok);
    EXPECT_FALSE(ok) << c.name;
    // The broadening kind must survive the failure, so that a caller can correct the parameters
    // and run again with the same kind.
    EXPECT_EQ(st.broadening, c.kind) << c.name;
    EXPECT_NE(out.str().find(c.message), std::string::npos) << c.name << "\n" << out.str();
  }
}

TEST(Broadening, UnknownKindStopsTheRunAndNoneLeavesTheResult) {
  Layer_Engine_State st;
  std::ostringstream out;
  st.console = &out;
  PV_Case(st, 100, false);
  st.front.evaluation_count = 1;
  // The value 7 is a marker: if it is still there after the call, NO_BROADENING has not written to
  // the broadened spectrum.
  st.broadened_spectrum.Fill(7.0);
  st.broadening = NO_BROADENING;
  bool ok = true;
  GOSPEC(st, "a", "b", ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(st.broadened_spectrum(50), 7.0);
  st.broadening = 6;
  EXPECT_THROW(GOSPEC(st, "a", "b", ok), Engine_Stop);
  EXPECT_NE(out.str().find(" Instrumental broadening type is undefined in GOSPEC."), std::string::npos);
}

TEST(Broadening, CutOffAngleNearTheOrigin) {
  Layer_Engine_State st;
  std::ostringstream out;
  st.console = &out;
  st.th2_min = 0.0;
  st.th2_max = 10.0 * st.DEG2RAD;
  st.d_theta = 0.01 * st.DEG2RAD;
  st.spectrum.Fill(0.0);
  // Points 1 to 20 fall from 99 to 80, and points 21 to 29 are zero. The spike at 30 is thus the
  // first rise, and its angle is (30 - 1) * d_theta because point 1 lies at zero.
  for (int32_t i = 1; i <= 20; ++i) st.spectrum(i) = 100.0 - i;  // falls from the origin
  st.spectrum(30) = 5.0;
  double c = -1.0;
  EXPECT_TRUE(FIND_CUTOFF_ANGLE(st, c));
  EXPECT_NEAR(c, 29 * st.d_theta, 1e-15);  // the first rise: from point 29 to 30
  // A flat spectrum has no rise. The angle passed in must then keep its value, and only the
  // console message tells that nothing was found.
  st.spectrum.Fill(1.0);
  double unchanged = 3.0;
  FIND_CUTOFF_ANGLE(st, unchanged);
  EXPECT_EQ(unchanged, 3.0);
  EXPECT_NE(out.str().find(" No peaks were found in spectrum."), std::string::npos);
}

}  // namespace
}  // namespace stravel
