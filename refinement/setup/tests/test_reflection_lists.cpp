// The reflection lists of the run set-up: the choice of the source, the Laue mode, the
// plotting range, the radiation index of a phase, the reflection-list table and the
// L-factors with their multiplicities.
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/setup/reflection_lists.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/setup/reflection_generation.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"
#include "refinement/setup/tests/run_setup_fixture.hpp"

namespace ks {
namespace {

// Puts phases 1 and 2 and pattern 1 into a known state before each test, then gives the tests
// small builders for a contributing phase and for a ready-made stretch of the list. The tests call
// the set-up routines on the shared run and check the list arrays or the text of the listing.
class Lists_Test : public testing_support::Setup_Test {
 protected:
  void SetUp() override {
    Prepare(3000, 400, 2);
    // The default phase is built once on the heap and copied over both phases before each test, so
    // nothing an earlier test stored in them carries over.
    static const auto phase = std::make_unique<Phase_Data_Type>();
    for (std::int32_t k = 1; k <= 2; ++k) {
      run.Model.Phase_Data_Set(k) = *phase;
      run.Model.Phase_Pattern_Data(k, 1) = {};
      // Empty lists matter here: the first entry of a phase is found by adding up the NREF of the
      // phases before it.
      run.Reflections.NREF(k, 1) = 0;
      run.Model.NATM(k) = 0;
    }
    for (std::int32_t s = 1; s <= 97; ++s) run.Model.PHASE_PARAMS(1, s, 1) = {};
    run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
    Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
    it.PATTERN_REFINED = 1;
    // With both wavelengths equal there is no second component to shift or broaden the expected
    // positions and widths.
    it.Lambda1 = it.Lambda2 = 1.5406f;
    it.Thmin = 10.0f;
    it.Thmax = 120.0f;
    it.Step = 0.05f;
    it.Wdt = 8.0f;
    it.Cthm = 0.8f;
    // Starts an empty listing. Tests that compare the beginning of the text call it again before
    // each new table.
    Open_Listing();
  }
  std::string Listing() { return Read("listing.txt"); }
  /// Phase k contributes to pattern 1 with profile-matching job 3 (no scattering factors).
  void Contributing(std::int32_t k, std::int32_t irf) {
    run.Model.Phase_Pattern_Data(k, 1).Items.Contribution = 1;
    run.Model.Phase_Pattern_Data(k, 1).Items.Irf = static_cast<Reflection_List>(irf);
    run.Model.Phase_Data_Set(k).Items.Jbt = Kind_Of(3);
  }
  /// A segment of n entries of phase k already in the list, L-factor 2 and multiplicity 3.
  void Segment(std::int32_t k, std::int32_t n) {
    // Segments lie one after another in phase order, so the phases must be filled in rising order.
    // After 60 entries of phase 1, phase 2 starts at 61.
    std::int32_t first = 1;
    for (std::int32_t q = 1; q < k; ++q) first += run.Reflections.NREF(q, 1);
    run.Reflections.NREF(k, 1) = n;
    for (std::int32_t i = first; i < first + n; ++i) {
      // The last index cycles through 0 to 6 with the list position, so entry 1 is 1 0 1 and entry
      // 7 is 1 0 0.
      run.Reflections.IREFS(i, 1) = Reflection_Code(k, 1, {1, 0, i % 7});
      run.Reflections.MLT(i, 1) = 3;
      run.Reflections.REFS(i, Refl_Col::Geometric_Factor, 1) = 2.0f;
    }
  }
};

TEST_F(Lists_Test, PlottingRangeIsClampedToTheData) {
  struct Case {
    float thmin, thmax, x1, x2;
    std::int32_t nex;
    float lo1, hi1, lon, hin;
    float p1, p2;
  };
  // Each row gives the data range, the requested plot range, the number of excluded regions, the
  // first and the last region, and the expected limits. In the first row the request spans 0.05,
  // below 1.2, which is 1 % of 120, so the whole range 10 to 120 comes back. In the fourth, the
  // region 0 to 8 covers the start of the data and moves the lower limit to 8.
  const Case cases[] = {
      {10, 120, 10, 10.05f, 0, 0, 0, 0, 0, 10, 120},  // narrower than 1 % of Thmax: the data range
      {10, 120, 0, 50, 0, 0, 0, 0, 0, 10, 50},        // P1 at 0 takes T1
      {10, 120, 20, 150, 0, 0, 0, 0, 0, 20, 120},     // P2 beyond the end takes T2
      {0, 120, 0, 200, 1, 0, 8, 0, 8, 8, 120},        // first region holds Thmin
      {1, 120, 0, 200, 1, 2, 8, 2, 8, 1, 120},        // first region above Thmin
      {10, 120, 0, 200, 2, 0, 5, 115, 120, 10, 115},  // last region holds Thmax
      {10, 120, 0, 200, 2, 0, 5, 120, 125, 10, 120},  // last region starts at Thmax
  };
  for (const auto& c : cases) {
    Pattern_Data_Type& d = run.Model.Pattern_Data_Set(1);
    d.Items.Thmin = c.thmin;
    d.Items.Thmax = c.thmax;
    // The routine overwrites the two limits in place, so each case has to store its request
    // afresh.
    d.Items.PLOT_XMIN = c.x1;
    d.Items.PLOT_XMAX = c.x2;
    d.Items.Nex = c.nex;
    d.Excluded_Low[0] = c.lo1;
    d.Excluded_High[0] = c.hi1;
    // With a single region the last one is the first one; the row merely repeats its bounds and
    // the second element is left alone.
    if (c.nex > 1) d.Excluded_Low[1] = c.lon, d.Excluded_High[1] = c.hin;
    CLAMP_PLOT_RANGE(run.Model, 1);
    EXPECT_FLOAT_EQ(d.Items.PLOT_XMIN, c.p1) << c.thmin << " " << c.x1 << " " << c.x2;
    EXPECT_FLOAT_EQ(d.Items.PLOT_XMAX, c.p2) << c.thmin << " " << c.x1 << " " << c.x2;
  }
}

TEST_F(Lists_Test, RadiationIndexOfIntegratedIntensitiesComesFromTheirWavelength) {
  // The pattern's index 4 differs from the 3, 5 and 1 expected from the wavelengths, so a result
  // of 4 shows that the pattern's value was taken. That happens for list switch 0 and, with switch
  // 4, for job type 1.
  run.Model.Pattern_Data_Set(1).Items.RAD_INDEX = 4;
  Phase_Pattern_Items_Type& pp = run.Model.Phase_Pattern_Data(1, 1).Items;
  const struct {
    std::int32_t irf, jtyp;
    float lambda;
    std::int32_t r;
  } cases[] = {{4, 0, 1.54f, 3}, {-4, 2, 0.5f, 5}, {4, 4, 2.3f, 1}, {4, 1, 1.54f, 4}, {0, 0, 1.54f, 4}};
  for (const auto& c : cases) {
    pp.Irf = static_cast<Reflection_List>(c.irf);
    pp.Jtyp = static_cast<ks::Data_Job>(c.jtyp);
    pp.Lambda = c.lambda;
    EXPECT_EQ(Phase_Radiation_Index(run.Model, 1, 1), c.r) << c.irf << " " << c.jtyp;
  }
}

TEST_F(Lists_Test, TableRowsAndHeadersFollowTheListPositions) {
  // One row more than the 60 that fit under a header, so a second header must come directly before
  // row 61.
  Segment(1, 61);
  WRITE_REFLECTION_TABLE(run.Model, run.Reflections, run.Profile_Work, 1, 1, 1, 61);
  const std::string header =
      " No.  Code    H   K   L   Mult       Hw     2theta/TOF       L-factor    d-spacing      TOF_alpha      TOF_Beta";
  std::string text = Listing();
  std::size_t n = 0;
  // The search resumes one character after the last hit, which counts each header once and ends
  // when no more is found.
  for (std::size_t at = text.find(header); at != std::string::npos; at = text.find(header, at + 1)) ++n;
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(text.substr(0, header.size() + 2), "\n" + header + "\n");
  EXPECT_NE(text.find(header + "\n   61   1"), std::string::npos);
  // A second phase starting at entry 61 writes its own header and then the one of row 61.
  Open_Listing();
  // Phase 1 now fills entries 1 to 60, which puts the start of phase 2 exactly on a position that
  // calls for a header of its own.
  Segment(1, 60);
  Segment(2, 2);
  run.Reflections.IREFS(61, 1) = Reflection_Code(2, 2, {1, -2, 3});
  run.Reflections.MLT(61, 1) = 8;
  run.Reflections.REFS(61, Refl_Col::Fwhm, 1) = 0.123f;
  run.Reflections.REFS(61, Refl_Col::Position, 1) = 45.678f;
  run.Reflections.REFS(61, Refl_Col::Geometric_Factor, 1) = 12.5f;
  run.Reflections.REFS(61, Refl_Col::Sin2_Theta, 1) = 0.25f;
  WRITE_REFLECTION_TABLE(run.Model, run.Reflections, run.Profile_Work, 2, 1, 61, 62);
  text = Listing();
  // Both headers come before any row, each with a newline before and after it, which gives the 4
  // extra characters in the length.
  EXPECT_EQ(text.substr(0, 2 * header.size() + 4), "\n" + header + "\n\n" + header + "\n");
  EXPECT_NE(text.find("\n   61   2      1  -2   3     8       0.123      45.678       12.5000        0.2500        "
                      "0.0000        0.0000\n   62"),
            std::string::npos)
      << text;
}

TEST_F(Lists_Test, TableLayoutsOfTheProfileAndTheVectors) {
  Segment(1, 1);
  run.Profile_Work.HALFL(1, 1) = 0.05f;
  run.Profile_Work.HALFG(1, 1) = 0.07f;
  run.Profile_Work.GAM(1, 1) = 0.4f;
  // This value must appear between L and the multiplicity when Nvk is not zero, and be absent when
  // it is zero. Being different from the multiplicity 3, it also shows the order of the two
  // columns.
  run.Reflections.IHKL(1, 1) = 2;
  run.Reflections.REFS(1, Refl_Col::Geometric_Factor, 1) = 1.0f;
  const struct {
    std::int32_t npr, nvk;
    const char* row;
  } cases[] = {
      {7, 0, "    1   1      1   0   1     3       0.000       0.000        1.0000   0.050   0.070   0.400"},
      {7, 1, "    1   1      1   0   1    2     3       0.000       0.000        1.0000   0.050   0.070   0.400"},
      {5, 1, "    1   1      1   0   1     2    3       0.000       0.000        1.0000        0.0000"},
  };
  for (const auto& c : cases) {
    Open_Listing();
    run.Model.Phase_Pattern_Data(1, 1).Items.Npr = Shape_Of(c.npr);
    run.Model.Phase_Data_Set(1).Items.Nvk = c.nvk;
    WRITE_REFLECTION_TABLE(run.Model, run.Reflections, run.Profile_Work, 1, 1, 1, 1);
    EXPECT_NE(Listing().find(std::string("\n") + c.row), std::string::npos) << c.npr << " " << c.nvk << "\n"
                                                                             << Listing();
  }
}

TEST_F(Lists_Test, IllegalReflectionSwitchEndsTheRun) {
  // The cast in the helper lets a switch of 5 through, a value the builder does not accept and
  // must answer by stopping the run.
  Contributing(1, 5);
  EXPECT_TRUE(test::Stops([&] { BUILD_PATTERN_REFLECTIONS(run, 1, 1); }));
}

TEST_F(Lists_Test, LaueModeTakesOnePhasePerPatternAndIgnoresTheSwitch) {
  run.Model.RUN_ITEMS.Cry = Run_Job::Single_Crystal;
  run.Model.RUN_ITEMS.SX_Lambda = 0.0f;  // the pattern's wavelength gives the limits
  // The same switch that stops a profile run is stored on purpose, to show that this mode never
  // acts on it.
  Contributing(1, 5);
  orvl::Set_SpaceGroup("P m -3 m", run.Model.Phase_Data_Set(1).Space_Group);
  orvl::Set_Cell_Metrics({4.0f, 4.0f, 4.0f}, {90.0f, 90.0f, 90.0f}, run.Model.Phase_Data_Set(1).Cell);
  run.Setup.SETUP_PATTERN = 0;  // the set-up names the pattern it builds
  BUILD_PATTERN_REFLECTIONS(run, 1, 1);  // no illegal-switch stop: the Laue generator builds the list
  EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_GT(run.Reflections.NREF(1, 1), 0);
  EXPECT_NE(Listing().find(" => Laue symmetry m-3m  will be used to generate HKL for pattern#   1"), std::string::npos);
  // Phase 1 still contributes to pattern 1, so adding phase 2 makes the second build stop. The
  // message must name both phases and the pattern.
  Contributing(2, 0);
  EXPECT_TRUE(test::Stops([&] { BUILD_PATTERN_REFLECTIONS(run, 2, 1); }));
  EXPECT_NE(Listing().find("takes one phase per pattern: phases  1 and  2 both contribute to pattern  1"),
            std::string::npos)
      << Listing();
  run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
}

TEST_F(Lists_Test, InactivePatternBuildsNothingButTakesTheMultiplicities) {
  run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 0;
  run.Model.Pattern_Data_Set(1).Items.Ls1 = 2;
  // The two phases carry different list switches, 0 and -2, yet neither may generate or read a
  // list while the pattern is inactive.
  Contributing(1, 0);
  Contributing(2, -2);
  Segment(1, 3);
  Segment(2, 2);
  BUILD_PATTERN_REFLECTIONS(run, 1, 1);
  BUILD_PATTERN_REFLECTIONS(run, 2, 1);
  EXPECT_FALSE(run.Read.PCR_Error);
  EXPECT_EQ(run.Reflections.NREF(1, 1), 3);
  // Entries 1 to 3 belong to phase 1 and 4 to 5 to phase 2. Each factor is 2 times 3, applied
  // once: if the second build also touched the entries of phase 1, they would hold 18.
  for (std::int32_t i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(run.Reflections.REFS(i, Refl_Col::Geometric_Factor, 1), 6.0f) << i;
  EXPECT_EQ(Listing(), "");  // Ls1 = 2 writes no table
}

/// A cubic phase generated in the pattern with the given profile.
void Cubic_Phase(std::int32_t npr) {
  ks::Run_Type& run = ks::test::Test_Run();
  Phase_Data_Type& pd = run.Model.Phase_Data_Set(1);
  orvl::Set_SpaceGroup("P m -3 m", pd.Space_Group);
  orvl::Set_Cell_Metrics({4.0f, 4.0f, 4.0f}, {90.0f, 90.0f, 90.0f}, pd.Cell);
  pd.Items.Isy = Symmetry_Input::Symbol;
  pd.Items.Jbt = Kind_Of(3);
  run.Model.Phase_Pattern_Data(1, 1).Items = {};
  run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
  run.Model.Phase_Pattern_Data(1, 1).Items.Npr = Shape_Of(npr);
  run.Model.Pattern_Data_Set(1).Items.Lambda2 = run.Model.Pattern_Data_Set(1).Items.Lambda1;
  // U, V, W of both wavelengths and the Lorentzian terms, as the set-up loads them.
  const float uvw[6] = {0.02f, -0.03f, 0.04f, 0.02f, -0.03f, 0.04f};
  for (std::int32_t c = 1; c <= 6; ++c) run.Profile_Work.UVW_LAMBDA(c, 1) = uvw[c - 1];
  // These two terms scale with the tangent and with the reciprocal cosine of theta in the
  // Lorentzian width.
  run.Setup.PATTERN_WORK_XY(1) = {0.05f, 0.03f};
  // Emptying the list lets the phase be built repeatedly within one test, starting at entry 1 each
  // time.
  run.Reflections.NREF(1, 1) = 0;
}

TEST_F(Lists_Test, GeneratedListCarriesWidthsAndLFactorTimesMultiplicity) {
  for (std::int32_t npr : {5, 7}) {
    Cubic_Phase(npr);
    BUILD_PATTERN_REFLECTIONS(run, 1, 1);
    ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    const std::int32_t n = run.Reflections.NREF(1, 1);
    // Guards against a short or empty list, for which the loop below would check little or
    // nothing.
    ASSERT_GT(n, 20);
    for (std::int32_t i = 1; i <= n; ++i) {
      // Positions are stored as 2theta in degrees, so multiplying by pi/360 gives theta in
      // radians: 90 becomes 0.7854.
      const double th = run.Reflections.REFS(i, Refl_Col::Position, 1) * M_PI / 360.0, s = std::sin(th), c = std::cos(th),
                   t = s / c;
      const double c2 = std::cos(2 * th) * std::cos(2 * th);
      // Lorentz-polarisation factor, with 0.8 being the Cthm of the fixture. At 2theta = 90 the
      // cosine term vanishes and the factor is 1 / (2 * 0.5 * 0.7071) = 1.414. The list holds it
      // already multiplied by the multiplicity.
      const double lp = (1.0 + 0.8 * c2) / (2.0 * s * s * c);
      EXPECT_NEAR(run.Reflections.REFS(i, Refl_Col::Geometric_Factor, 1), run.Reflections.MLT(i, 1) * lp,
                  2e-4 * run.Reflections.MLT(i, 1) * lp)
          << i;
      // Gaussian width from U, V and W. At theta = 45 the tangent is 1 and the width is the root
      // of 0.02 - 0.03 + 0.04, or 0.173.
      const double hg = std::sqrt(0.02 * t * t - 0.03 * t + 0.04);
      EXPECT_NEAR(run.Profile_Work.HALFG(i, 1), hg, 2e-5) << i;
      // Profile 7 adds a Lorentzian part, at theta = 45 about 0.05 + 0.03 * 1.414 = 0.092, so the
      // total width must exceed the Gaussian one. For profile 5 the two are equal.
      if (npr == 7) {
        EXPECT_NEAR(run.Profile_Work.HALFL(i, 1), 0.05 * t + 0.03 / c, 2e-5) << i;
        EXPECT_GT(run.Profile_Work.GAM(i, 1), 0.0f);
        EXPECT_GT(run.Reflections.REFS(i, Refl_Col::Fwhm, 1), run.Profile_Work.HALFG(i, 1));
      } else {
        EXPECT_FLOAT_EQ(run.Reflections.REFS(i, Refl_Col::Fwhm, 1), run.Profile_Work.HALFG(i, 1));
      }
      // The list is sorted by position. Equality is allowed because different reflections can
      // coincide in a cubic cell, as 3 0 0 and 2 2 1 do.
      if (i > 1) {
        EXPECT_LE(run.Reflections.REFS(i - 1, Refl_Col::Position, 1), run.Reflections.REFS(i, Refl_Col::Position, 1));
      }
    }
  }
}

// A profile-matching phase with atoms starts from |F|^2 of its structure, formed with the
// pattern's form factors and whatever its scale: the profile multiplies the stored intensity
// by the scale, so that the first cycle draws what a Rietveld refinement of the structure
// would. One Na at the origin of P m -3 m with occupancy 1 gets f from each of the 24
// operators the structure factor sums over: |F|^2 = (24 f(s))^2.
TEST_F(Lists_Test, ProfileMatchingPhaseWithAtomsStartsFromItsStructure) {
  orvl::Set_Chem_Info();
  orvl::Set_Xray_Form_Table();
  orvl::Set_Anomalous_Scattering_Table();
  std::int32_t na = 0;
  // Looks the element up by its label instead of relying on a fixed position; na stays 0 if no
  // label matches, which the assertion below catches.
  for (std::int32_t e = 1; e <= orvl::Xray_Coeff_Table_Size; ++e)
    if (orvl::Trim_Text(orvl::Xray_Coeff_Entry(e).Label) == "na") na = e;
  ASSERT_GT(na, 0);
  const auto& c = orvl::Xray_Coeff_Entry(na);
  const orvl::Dispersion_Type& dispersion = orvl::Dispersion_Entry(11);
  ASSERT_EQ(dispersion.Symbol, "na");
  // The argument is (sin theta / lambda) squared. The real part is the sum of four Gaussians plus
  // the constant and f', the imaginary part is f''. Index 2 counts from zero and so matches the
  // radiation index 3 set below.
  const auto f2 = [&](double s2) {
    double v = c.c + dispersion.Dfp[2];
    for (int j = 0; j < 4; ++j) v += c.a[j] * std::exp(-c.b[j] * s2);
    return 24.0 * 24.0 * (v * v + double(dispersion.Dfpp[2]) * dispersion.Dfpp[2]);
  };
  // The expected value contains no scale, so all three runs must give the same intensities.
  for (const float scale : {2.0f, 0.5f, 7.5e-4f}) {
    SCOPED_TRACE(scale);
    Cubic_Phase(5);
    Phase_Data_Type& pd = run.Model.Phase_Data_Set(1);
    // Replaces the job 3 just set by the helper; the order of the two steps matters.
    pd.Items.Jbt = Kind_Of(2);
    pd.Items.Multiplicity_1 = 1;
    pd.Items.Multiplicity_2 = 1.0f;
    pd.Items.Multiplicity_3 = 1;
    run.Model.NATM(1) = 1;
    run.Model.Atom_Data_Set(1).Typ = "NA";
    run.Model.Atom_Data_Set(1).Label = "Na";
    run.Model.Atom_Data_Set(1).Items.N_t = 0;
    // Clearing every parameter puts the atom at the origin and leaves no thermal damping, which is
    // why the expected value has no such factor.
    for (std::int32_t q = 1; q <= NAT_P; ++q) run.Model.ATOM_PARAMS(1, q) = {};
    run.Model.ATOM_PARAMS(1, Atom_Slot::Occ).Value = 1.0f;  // occupancy
    run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = scale;
    run.Model.Pattern_Data_Set(1).Items.RAD_INDEX = 3;  // copper: the third pair of f', f''
    BUILD_PATTERN_REFLECTIONS(run, 1, 1);
    ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    const std::int32_t n = run.Reflections.NREF(1, 1);
    ASSERT_GT(n, 10);
    const double lambda = run.Model.Pattern_Data_Set(1).Items.Lambda1;
    for (std::int32_t i = 1; i <= n; ++i) {
      // The column holds sin squared of theta, so dividing by the squared wavelength gives the
      // argument of the form factor.
      const double s2 = run.Reflections.REFS(i, Refl_Col::Sin2_Theta, 1) / (lambda * lambda);
      EXPECT_NEAR(run.Reflections.FF(i, 1), f2(s2), 2e-4 * f2(s2)) << i;
    }
  }
  orvl::Free_Chem_Info_Table();
  orvl::Free_Xray_Form_Table();
  orvl::Free_Anomalous_Scattering_Table();
}

// A profile-matching phase without atoms starts from the counts above the background at
// the point nearest to each reflection, per unit of its scale.
TEST_F(Lists_Test, ProfileMatchingPhaseWithoutAtomsStartsFromTheCounts) {
  Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
  // From 10 to 120 in steps of 0.05 there are 110 / 0.05 + 1 = 2201 points, so the last one falls
  // on Thmax.
  it.NPTS = 2201;
  it.CONST_STEP = 1;
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    run.Patterns.TXV(i, 1) = it.Thmin + static_cast<float>(i - 1) * it.Step;
    run.Patterns.BK(i, 1) = 100.0f;
  }
  // Builds the list on a flat pattern lying the given counts above a background of 100, and
  // returns a copy of the starting intensities, since the next call overwrites them. The phase has
  // no atoms because the fixture set their number to 0.
  const auto factors = [&](float counts, float scale) {
    for (std::int32_t i = 1; i <= it.NPTS; ++i) run.Patterns.Y(i, 1) = 100.0f + counts;
    Cubic_Phase(5);
    run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(2);
    run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = scale;
    BUILD_PATTERN_REFLECTIONS(run, 1, 1);
    std::vector<float> ff;
    for (std::int32_t i = 1; i <= run.Reflections.NREF(1, 1); ++i) ff.push_back(run.Reflections.FF(i, 1));
    return ff;
  };
  const std::vector<float> base = factors(1000.0f, 1.0f), half = factors(1000.0f, 2.0f), twice = factors(2000.0f, 1.0f);
  ASSERT_GT(base.size(), 10u);
  for (std::size_t i = 0; i < base.size(); ++i) {
    // Without this check, a list of zeros would satisfy both proportions below.
    EXPECT_GT(base[i], 0.001f) << i;
    // Doubling the scale halves the starting intensity, while doubling the net counts doubles it.
    // The background has to be subtracted first: raw counts would go from 1100 to 2100, which is
    // not a factor of 2.
    EXPECT_FLOAT_EQ(half[i], 0.5f * base[i]) << i;
    EXPECT_FLOAT_EQ(twice[i], 2.0f * base[i]) << i;
  }
}

}  // namespace
}  // namespace ks
