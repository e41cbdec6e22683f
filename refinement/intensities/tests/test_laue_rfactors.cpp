// Agreement of Laue observations: groups of partners, excluded entries, twin domains, the
// weighting schemes, the guards of the quotients, and the files of the final pass.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "laue_fixture.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/intensity_output.hpp"

namespace {

using ks::Run_Job;
using ks::Data_Job;
using ks::Weight_Scheme;

using namespace laue_test;

// Feeds hand-made Laue reflection lists to RFACT_LAUE_INTENS and compares its R-factor, chi-square
// and stored sums with values worked out in the tests. A test fills the reflection columns through
// Entries, supplies the observed sums itself through Observed_Sums, then runs the routine and
// reads the results from the same run object. With the scale of 2 from SetUp, the calculated
// intensity of an ordinary entry is 2 * Corr * FF. Laue_Final_Pass builds on this setup and adds a
// scratch directory and output units for the pass that writes files.
class Laue_Rfactors : public Laue_Store {
 protected:
  // Fobs holds an observed intensity, not an amplitude; a negative value marks a partner that has
  // no observation of its own. Code 0 excludes the entry, 1 is the ordinary case, and -3 assigns
  // it to the third twin domain. The default Sigma of 2 is the source of the variance 4 in the
  // expected values.
  struct Entry {
    std::array<std::int32_t, 3> H;
    float Fobs, FF, Corr;
    std::int32_t Code = 1;
    float Sigma = 2.0f;
    float Lambda = 1.0f;
  };
  void Entries(const std::vector<Entry>& list) {
    run.Reflections.NREF_INT(1, 1) = static_cast<std::int32_t>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::int32_t r = At(i);
      const Entry& e = list[i];
      run.Reflections.IREFS(r, 1) = Packed(e.H[0], e.H[1], e.H[2]);
      run.Reflections.FOBS(r, 1) = e.Fobs;
      run.Reflections.FF(r, 1) = e.FF;
      run.Reflections.CORR(r, 1) = e.Corr;
      run.Reflections.ICOD(r, 1) = e.Code;
      run.Reflections.SIGM(r, 1) = e.Sigma;
      // The value grows by 0.1 per entry, so it identifies an entry in the output: the first
      // prints 0.1 and the 300th prints 30.
      run.Reflections.REFS(r, Refl_Col::Stl, 1) = 0.1f * static_cast<float>(i + 1);
      run.Reflections.REFS(r, Refl_Col::Wavelength, 1) = e.Lambda;
    }
  }
  // The list is stored from the top of the arrays downwards: entry 0 sits in slot Max_Reflections,
  // entry 1 one below it. Tests that read a column back must use the same mapping.
  static std::int32_t At(std::size_t i) { return Max_Reflections - static_cast<std::int32_t>(i); }
  // Nothing is derived from Entries, so a test has to keep both consistent. For intensities 100
  // and 50, SumF2 is their sum 150 and SumF is 10 + sqrt(50). SumF2 is the denominator of the
  // R-factor.
  void Observed_Sums(float sum_f2, float sum_f, std::int32_t nobs) {
    auto& d = run.Reflections.INT_FILE_DATA(1, 1);
    d.SumF2 = sum_f2;
    d.SumF = sum_f;
    d.Nobserv = nobs;
  }
  void SetUp() override {
    Laue_Store::SetUp();
    run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, 1).Value = 2.0f;
    // The routine reads the previous chi-square before it overwrites it, so each test needs a
    // known starting value.
    run.Intensities.INT_PHASE_CHI2(1, 1) = 0.0f;
    run.Cycle_Setup.NPAR_ATOMS(1) = 0;
  }
};

TEST_F(Laue_Rfactors, GroupOfPartnersComparesTheSumWithTheOneObservation) {
  // Partners (negative Iobs) and an excluded partner carry into the observation that follows.
  Entries({{{1, 0, 0}, -1.0f, 10.0f, 1.0f},
           {{2, 0, 0}, -1.0f, 99.0f, 1.0f, 0},
           {{3, 0, 0}, -1.0f, 5.0f, 2.0f},
           {{4, 0, 0}, 100.0f, 20.0f, 1.0f},
           {{5, 0, 0}, 50.0f, 30.0f, 1.0f},
           {{6, 0, 0}, 1.0f, 30.0f, 1.0f}});  // below Rmub sigma: not used
  // The cutoff is Rmub * Sigma = 3 * 2 = 6, which drops the last entry with intensity 1 and keeps
  // 100 and 50.
  run.Model.Phase_Pattern_Data(1, 1).Items.Rmub = 3.0f;
  Observed_Sums(150.0f, 10.0f + std::sqrt(50.0f), 2);
  RFACT_LAUE_INTENS(run, 1, 1, 2, 1);
  // The first group gives 2 * (10*1 + 5*2 + 20*1) = 80 against 100; the 99 of the excluded entry
  // must not show up. The second gives 60 against 50, so the differences are 20 and -10.
  const double g1 = 2.0 * (10 + 10 + 20), g2 = 2.0 * 30;
  const double d1 = 100 - g1, d2 = 50 - g2;
  EXPECT_NEAR(run.Cycle.RBRAGG_CURRENT(1, 1), 100.0 * (std::fabs(d1) + std::fabs(d2)) / 150.0, 1e-4);
  // (400 + 100) / 4 = 125, and over two observations the chi-square is 62.5: partners do not count
  // as observations.
  const double w = (d1 * d1 + d2 * d2) / 4.0;
  EXPECT_NEAR(run.Intensities.INT_PHASE_CHI2(1, 1), w / 2.0, 1e-4);
  // Weighting scheme 2 of this pass: sigma^2 + 0.04 G^2 with G = (Iobs + 2 Gsum) / 3.
  run.Model.Pattern_Data_Set(1).Items.Iwg = Weight_Scheme::Unit;
  RFACT_LAUE_INTENS(run, 1, 1, 2, 1);
  // G1 = 260 / 3 and G2 = 170 / 3 raise the variances from 4 to about 304.4 and 132.4, so the
  // chi-square falls from 62.5 to about 1.03.
  const double G1 = (100 + 2 * g1) / 3, G2 = (50 + 2 * g2) / 3;
  EXPECT_NEAR(run.Intensities.INT_PHASE_CHI2(1, 1),
              (d1 * d1 / (4 + 0.04 * G1 * G1) + d2 * d2 / (4 + 0.04 * G2 * G2)) / 2.0, 1e-5);
}

TEST_F(Laue_Rfactors, QuotientsWithoutObservationsOrDegreesOfFreedomStayFinite) {
  Entries({{{1, 0, 0}, 100.0f, 20.0f, 1.0f}});
  Observed_Sums(0.0f, 0.0f, 1);
  run.Cycle_Setup.NPAR_ATOMS(1) = 5;  // more parameters than observations
  RFACT_LAUE_INTENS(run, 1, 1, 2, 1);
  EXPECT_TRUE(std::isfinite(run.Intensities.INT_PHASE_CHI2(1, 1)));
  // One observation minus five parameters is -4, which would make the chi-square negative. The
  // expected 900 is the undivided sum, as with a divisor of 1.
  EXPECT_NEAR(run.Intensities.INT_PHASE_CHI2(1, 1), 60.0 * 60.0 / 4.0, 1e-3);
  EXPECT_EQ(run.Cycle.RBRAGG_CURRENT(1, 1), 0.0f);
}

TEST_F(Laue_Rfactors, TwinDomainsTakeTheRemainingFractionForTheLastDomain) {
  run.Model.Phase_Data_Set(1).Items.N_Domains = 3;
  // Only two fractions are stored for three domains, in the Bov and U slots. The third domain gets
  // 1 - 0.2 - 0.3 = 0.5, so the entry with code -3 has a calculated intensity of 2 * 0.5 * 20 = 20
  // and R is 80.
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Bov, 1).Value = 0.2f;
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::U, 1).Value = 0.3f;
  Entries({{{1, 0, 0}, 100.0f, 20.0f, 1.0f, -3}});
  Observed_Sums(100.0f, 10.0f, 1);
  RFACT_LAUE_INTENS(run, 1, 1, 2, 1);
  EXPECT_NEAR(run.Cycle.RBRAGG_CURRENT(1, 1), 100.0 * (100 - 2.0 * 0.5 * 20) / 100.0, 1e-4);
}

TEST_F(Laue_Rfactors, VariancesAreScaledOnlyAboveTheThresholdChiSquare) {
  Entries({{{1, 0, 0}, 100.0f, 20.0f, 1.0f}});
  Observed_Sums(100.0f, 10.0f, 1);
  auto& w = run.Patterns.WGHT(1).Coefficients;
  w = {0.0f, 0.0f, 0.00005f, 0.0f, 0.0f, 0.0f};
  run.Model.Pattern_Data_Set(1).Items.Iwg = Weight_Scheme::Function;  // c inside the band: q = 1
  run.Model.Phase_Pattern_Data(1, 1).Items.Rmuc = 1.0f;
  // This previous value lies below the threshold of 1, so the first call keeps the variance 4 and
  // gives 3600 / 4 = 900.
  run.Intensities.INT_PHASE_CHI2(1, 1) = 0.05f;
  RFACT_LAUE_INTENS(run, 1, 1, 2, 1);
  EXPECT_NEAR(run.Intensities.INT_PHASE_CHI2(1, 1), 60.0 * 60.0 / 4.0, 1e-2);
  RFACT_LAUE_INTENS(run, 1, 1, 2, 1);  // now the previous value 900 scales the variance
  // The variance is now 4 * 900 = 3600, equal to the squared difference 60 * 60, hence exactly
  // one.
  EXPECT_NEAR(run.Intensities.INT_PHASE_CHI2(1, 1), 1.0, 1e-5);
}

class Laue_Final_Pass : public Laue_Rfactors {
 protected:
  void SetUp() override {
    Laue_Rfactors::SetUp();
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = std::filesystem::temp_directory_path() / ("laue_rfactors_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    // Output names such as run_bad_refl.hkl are relative, so the directory has to change before a
    // unit is opened, and the old path has to be saved before that.
    std::filesystem::current_path(dir_);
    run.Model.JOB_CODE = "run";
    orvl::Open_Unit(7, "run.out", orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  }
  // The units are closed and the old directory restored before the scratch directory is deleted,
  // because some platforms refuse to remove open files or the current directory.
  void TearDown() override {
    orvl::Close_Unit(7);
    orvl::Close_Unit(9);
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
    run.Model.JOB_CODE.clear();
    Laue_Rfactors::TearDown();
  }
  // A file that cannot be opened yields an empty list, so callers assert the size before they
  // index.
  static std::vector<std::string> Lines(const std::string& name) {
    std::ifstream in(name);
    std::vector<std::string> v;
    for (std::string s; std::getline(in, s);) v.push_back(s);
    return v;
  }
  std::filesystem::path dir_, old_;
};

TEST_F(Laue_Final_Pass, ListsEntriesWorstReflectionsAndTheCorrectionsByWavelength) {
  Entries({{{1, 2, 3}, 100.0f, 20.0f, 1.0f, 1, 2.0f, 2.0f}, {{2, 0, 0}, 50.0f, 25.0f, 1.0f, 1, 2.0f, 1.0f}});
  Observed_Sums(150.0f, 17.07f, 2);
  RFACT_LAUE_INTENS(run, 1, 1, 0, 1);  // statistics pass: the largest |Dif/sig| is 30
  for (std::int32_t k = 1; k <= 3; ++k) {
    // The wavelengths are deliberately unsorted: the correction file must list 1.2 first, with the
    // indices of reflection 2, and 2.5 last, with those of reflection 1.
    run.Laue.LCORR_LAMBDA(k) = std::array<float, 3>{2.5f, 1.2f, 1.8f}[k - 1];
    run.Laue.LCORR_HKL(1, k) = k;
    run.Laue.LCORR_FLUX(k) = run.Laue.LCORR_EFF(k) = run.Laue.LCORR_EXT(k) = run.Laue.LCORR_ABS(k) = 1.0f;
  }
  run.Laue.N_LCORR = 3;
  orvl::Close_Unit(7);
  // Reopening with Replace discards what the first pass listed, so out[0] is the first line of the
  // final pass.
  orvl::Open_Unit(7, "run.out", orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  RFACT_LAUE_INTENS(run, 1, 1, 1, 1);
  orvl::Close_Unit(7);
  const auto out = Lines("run.out");
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out[0], " => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2");
  EXPECT_EQ(out[2], "   1   2   3   0     1     100.0000      40.0000        0.0000       30.0000     1.00000     "
                    "       0.10000       2.00000");
  const auto bad = Lines("run_bad_refl.hkl");
  ASSERT_EQ(bad.size(), 6u);  // header and the first observation only (30 > 0.6 * 30 fails for 0)
  EXPECT_EQ(bad[5], "   1   2   3   0     1     100.0000      40.0000       30.0000");
  const auto corr = Lines("correction_file.inf");
  ASSERT_EQ(corr.size(), 4u);
  EXPECT_EQ(corr[1].substr(0, 24), "   2   0   0     1.20000");
  EXPECT_EQ(corr[3].substr(0, 24), "   1   0   0     2.50000");
}

TEST_F(Laue_Final_Pass, CalculationRunsTakeTheCalculatedIntensitiesAsObserved) {
  run.Model.RUN_ITEMS.Cry = Run_Job::Single_Crystal;
  Entries({{{1, 0, 0}, 100.0f, 20.0f, 1.0f}, {{2, 0, 0}, 70.0f, 10.0f, 2.0f}});
  Observed_Sums(150.0f, 17.0f, 2);
  RFACT_LAUE_INTENS(run, 1, 1, 1, 1);
  // Both products are 40 (2 * 20 * 1 and 2 * 10 * 2), replacing the 100 and 70 given above; with
  // no difference left, the chi-square is zero.
  EXPECT_EQ(run.Reflections.FOBS(At(0), 1), 40.0f);
  EXPECT_EQ(run.Reflections.FOBS(At(1), 1), 40.0f);
  EXPECT_EQ(run.Intensities.INT_PHASE_CHI2(1, 1), 0.0f);
  EXPECT_FALSE(std::filesystem::exists("run_bad_refl.hkl"));
}

TEST_F(Laue_Final_Pass, FourierListHoldsLongGroupsAndObservationsOfZeroIntensity) {
  run.Model.Pattern_Data_Set(1).Items.Fou = ks::Fourier_Output::Merged;
  orvl::Open_Unit(9, "run.fou", orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  std::vector<Entry> list;
  // The indices repeat after 50 entries, yet 300 lines are expected, so the list keeps duplicates
  // as long as no merge runs.
  for (int i = 0; i < 299; ++i) list.push_back({{1, 0, i % 50}, -1.0f, 4.0f, 1.0f});
  list.push_back({{2, 0, 0}, 0.0f, 4.0f, 1.0f});
  Entries(list);
  Observed_Sums(1.0f, 1.0f, 1);
  run.Model.Phase_Pattern_Data(1, 1).Items.Rmub = -1.0f;  // the zero intensity counts as observed
  run.Model.NPHASE = 2;                                   // not the last phase: the file is neither merged nor closed
  RFACT_LAUE_INTENS(run, 1, 1, 1, 1);
  ASSERT_TRUE(orvl::Unit_Is_Connected(9));
  (void)orvl::Flush_Unit(9);
  const auto fou = Lines("run.fou");
  ASSERT_EQ(fou.size(), 300u);
  // Fcalc 2, Fobs 0, sigma(F) = sqrt(sigma / (scale * Corr)) = 1.
  EXPECT_EQ(fou.back(), "   2   0   0      2.000000      0.000000      0.000000      1.000000     30.000000");
}

TEST_F(Laue_Final_Pass, LastPhaseMergesTheFourierFileAndStoresTheWeightedSums) {
  run.Model.Pattern_Data_Set(1).Items.Fou = ks::Fourier_Output::Merged;
  run.Model.Pattern_Data_Set(1).Items.Job = Data_Job::Neutrons;
  orvl::Set_SpaceGroup("P m -3 m", run.Model.Phase_Data_Set(1).Space_Group);
  // The merge reads the records back from this unit, hence Readwrite instead of Write.
  ASSERT_EQ(orvl::Open_Unit(9, "run.fou", orvl::Unit_Status::Replace, orvl::Unit_Action::Readwrite), orvl::Iostat_OK);
  // Three reflections equivalent in the cubic group, one of them with sigma 4.
  Entries({{{1, 0, 0}, 100.0f, 50.0f, 1.0f}, {{0, 1, 0}, 100.0f, 50.0f, 1.0f}, {{0, 0, 1}, 100.0f, 50.0f, 1.0f, 1, 4.0f}});
  Observed_Sums(300.0f, 30.0f, 3);
  RFACT_LAUE_INTENS(run, 1, 1, 1, 1);
  ASSERT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
  EXPECT_FALSE(orvl::Unit_Is_Connected(9));
  EXPECT_EQ(Lines("run.fou").size(), 1u);
  EXPECT_TRUE(std::filesystem::exists("run.mrg"));
  // Sum of q Iobs^2 / v over the used observations, all of them fundamental.
  const float w = 2.0f * 100.0f * 100.0f / 4.0f + 100.0f * 100.0f / 16.0f;
  // The sum is 2 * 10000 / 4 + 10000 / 16 = 5625. Element 0 takes the total and element 1 the
  // fundamental part, which leaves element 2 at zero.
  EXPECT_FLOAT_EQ(run.Intensities.INT_WEIGHTED_FOBS2(1, 1)[0], w);
  EXPECT_FLOAT_EQ(run.Intensities.INT_WEIGHTED_FOBS2(1, 1)[1], w);
  EXPECT_EQ(run.Intensities.INT_WEIGHTED_FOBS2(1, 1)[2], 0.0f);
}

TEST_F(Laue_Final_Pass, MagneticPhaseAskingForItMergesItsObservedIntensities) {
  orvl::Set_SpaceGroup("P m -3 m", run.Model.Phase_Data_Set(1).Space_Group);
  Entries({{{1, 0, 0}, 100.0f, 50.0f, 1.0f}, {{0, 1, 0}, 90.0f, 50.0f, 1.0f}});
  Observed_Sums(190.0f, 20.0f, 2);
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(1);
  RFACT_LAUE_INTENS(run, 1, 1, 1, 1);
  EXPECT_FALSE(std::filesystem::exists("run_1_1_merged.int"));
  // The same input is run twice so that this flag alone decides whether the merged file appears.
  run.Model.Phase_Data_Set(1).Items.MAG_MERGE = 1;
  RFACT_LAUE_INTENS(run, 1, 1, 1, 1);
  orvl::Close_Unit(Int_File_Unit);
  EXPECT_TRUE(std::filesystem::exists("run_1_1_merged.int"));
  // The statistics pass sums only, and still stores the weighted sum.
  RFACT_LAUE_INTENS(run, 1, 1, 2, 1);
  EXPECT_FLOAT_EQ(run.Intensities.INT_WEIGHTED_FOBS2(1, 1)[0], (100.0f * 100.0f + 90.0f * 90.0f) / 4.0f);
}

}  // namespace
