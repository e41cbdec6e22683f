// R-factors and listings of integrated-intensity phases: the sums and factors against hand
// computations, the observation threshold, clusters, twin-domain fractions, the λ/2 partners,
// the bad-reflection file, the calculated intensity file of a simulation, the reflection
// files of the final mode and the flipping-ratio factors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "library/text/fortran_format.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/tests/intensity_test_support.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {
namespace {

using intensity_test::Lines_Of;
using intensity_test::Read_File;

// Shared setup for the factor tests. Observations and calculated values go straight into the
// reflection slots with Put, and the sums a data reader would have gathered go into INT_FILE_DATA,
// so each expected factor can be worked out by hand. RFACT_INT_INTENS takes pattern, phase and
// mode among its last arguments: 0 gives the cycle block, 1 the final listings and files, 2 the
// factors alone.
class Rfact_Test : public intensity_test::Intensity_Test {
 protected:
  // The base setup runs first because the values below overwrite entries of the run record it
  // prepares. Rmub is the observation threshold in sigmas, and a unit scale makes the calculated
  // intensity equal the F2 given to Put unless a test changes it.
  void SetUp() override {
    Intensity_Test::SetUp();
    run.Model.Phase_Pattern_Data(1, 1).Items.Rmub = 3.0f;
    run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 1.0f;
    run.Cycle_Setup.NPAR_ATOMS(1) = 0;
  }
  /// Observations and their reader statistics for the slots set with Put.
  static void Statistics(float sumf2, float sumf, std::int32_t nobs) {
    // A static function has no access to the fixture's members, so the run record is fetched
    // through Test_Run. These sums are divisors of the factors and are not recomputed from the
    // slots, so they must agree with the observed reflections each test stores.
    ks::Run_Type& run = ks::test::Test_Run();
    auto& d = run.Reflections.INT_FILE_DATA(1, 1);
    d.SumF2 = sumf2;
    d.SumF = sumf;
    d.Nobserv = nobs;
  }
};

// Three reflections on either side of the 3 sigma limit. The second has 5.8 / 2 = 2.9 and drops
// out, while the third has exactly 6 / 2 = 3 and counts, so the comparison with the threshold is
// inclusive. The sums handed over therefore hold 100 + 6 = 106 and two observations.
TEST_F(Rfact_Test, SingleCrystalFactorsThresholdAndListing) {
  run.Reflections.NREF_INT(1, 1) = 3;
  Put(Slot(1), 1, 0, 0, 100.0f, 2.0f, 90.0f, 0.1f);  // observed, D = 10
  Put(Slot(2), 0, 1, 0, 5.8f, 2.0f, 4.0f, 0.1f);     // 2.9 sigma: not observed
  Put(Slot(3), 0, 0, 1, 6.0f, 2.0f, 4.0f, 0.1f);     // exactly 3 sigma: observed, D = 2
  Statistics(106.0f, 10.0f + std::sqrt(6.0f), 2);
  RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 0, 1);
  ASSERT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
  // The differences 10 and 2 add up to 12, so the factor is 1200 / 106 = 11.32 %. Had the
  // unobserved reflection been counted, its difference of 1.8 would have shifted the result well
  // outside the tolerance.
  EXPECT_NEAR(run.Cycle.RBRAGG_CURRENT(1, 1), 100.0f * 12.0f / 106.0f, 1e-4f);
  // Here Chi2 is the mean of (D/sigma)^2 over the two observations, (25 + 1) / 2 = 13, with no
  // parameters subtracted.
  EXPECT_NEAR(run.Intensities.INT_PHASE_CHI2(1, 1), (100.0f / 4.0f + 4.0f / 4.0f) / 2.0f, 1e-4f);
  // The largest |D/sigma| is 10 / 2 = 5. It is kept in the intensity record after this call, and
  // the final mode below takes its limit for bad reflections from it, so the mode 0 call has to
  // come first.
  EXPECT_NEAR(LARGEST_INT_D_SIGMA(run.Intensities), 5.0f, 1e-5f);
  // Sum of (I/sigma)^2 over the observed reflections: 50^2 + 3^2 = 2509. The excluded one would
  // add 2.9^2 = 8.41.
  EXPECT_NEAR(run.Intensities.INT_WEIGHTED_FOBS2(1, 1)[0], 10000.0f / 4.0f + 36.0f / 4.0f, 1e-2f);
  RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 1, 1);
  const std::string out = Out();
  const auto lines = Lines_Of(out);
  EXPECT_NE(out.find(" => F2cal= scale*Corr*F2"), std::string::npos);
  // The unobserved reflection is listed with its marker and a D/sigma of 0.
  EXPECT_NE(out.find(orvl::Fortran_Write("(4I4,I6,2F13.4,2F14.4,F12.5,A)", 0, 1, 0, 0, 1, 5.8f, 4.0f, 0.0f, 0.0f, 1.0f,
                                         " Excl")),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" =>    RF2 -factor :   11.3"), std::string::npos) << out;
  EXPECT_NE(out.find(" =>  N_eff Reflect.:      2 with I >  3.00 sigma"), std::string::npos);
  EXPECT_NE(Sum().find("     R-Factors and Chi2 for Integrated Intensity Pattern #  1"), std::string::npos);
  // Bad reflections: |D/sigma| above 0.6 x 5 (the last mode-0 call): only 100.
  const auto bad = Lines_Of(File("_bad_refl.hkl"));
  // Five heading lines and one record. The limit is 0.6 x 5 = 3, and the third reflection, with
  // D/sigma = 2 / 2 = 1, stays below it.
  ASSERT_EQ(bad.size(), 6u);
  EXPECT_EQ(bad[5], orvl::Fortran_Write("(4I4,I6,2F13.4,F14.4)", 1, 0, 0, 0, 1, 100.0f, 90.0f, 5.0f));
}

// A negative observation marks a member whose intensity is measured together with the reflections
// after it; the first positive one closes the group and holds the total. The three calculated
// values are summed to 50 + 60 + 100 = 210 and compared once with 250, which is why the statistics
// state a single observation.
TEST_F(Rfact_Test, ClusterOfPowderIntensitiesIsOneObservation) {
  run.Reflections.NREF_INT(1, 1) = 3;
  run.Model.Phase_Pattern_Data(1, 1).Items.INT_DATA_TYPE = Integrated_Data::Powder_Clusters;
  Put(Slot(1), 1, 0, 0, -1.0f, 1.0f, 50.0f, 0.1f);
  Put(Slot(2), 0, 1, 0, -1.0f, 1.0f, 60.0f, 0.1f);
  Put(Slot(3), 0, 0, 1, 250.0f, 5.0f, 100.0f, 0.1f);
  Statistics(250.0f, std::sqrt(250.0f), 1);
  RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 1, 1);
  // Gsum = 210: D = 40, RF2 = 16 %.
  EXPECT_NEAR(run.Cycle.RBRAGG_CURRENT(1, 1), 16.0f, 1e-4f);
  const std::string out = Out();
  EXPECT_NE(out.find(" => Ical= scale*j*LP*Corr*F2  (C.W.)"), std::string::npos);
  // The line that closes the group leaves the index columns blank and gives the observed total,
  // the calculated total and D/sigma = 40 / 5 = 8. The trailing blanks stand where an unobserved
  // entry would have its marker.
  EXPECT_NE(out.find(orvl::Fortran_Write("(22X,2F13.4,14X,F14.4,A)", 250.0f, 210.0f, 8.0f, "     ")), std::string::npos)
      << out;
  EXPECT_NE(out.find(" =>  N_eff Reflect.:      1"), std::string::npos);
  // The factor on F is left out of the listing for clusters.
  EXPECT_EQ(out.find(" =>    RF  -factor"), std::string::npos);
  // Two member lines, then the group end in two lines: nothing else between heading and block.
  const auto lines = Lines_Of(out);
  const auto head = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("   h   k   l ivk   Mult", 0) == 0; });
  ASSERT_NE(head, lines.end());
  // Seven lines are needed before head[6] may be read: the heading, three members, the group line,
  // an empty line and the rule.
  ASSERT_GE(lines.end() - head, 7);
  // The comparison stops after 22 columns, 4 x 4 for the indices and 6 for the multiplicity, so
  // the values that follow on the member lines are not tested here.
  EXPECT_EQ(head[1].substr(0, 22), orvl::Fortran_Write("(4I4,I6)", 1, 0, 0, 0, 0));
  EXPECT_EQ(head[3].substr(0, 22), orvl::Fortran_Write("(4I4,I6)", 0, 0, 1, 0, 0));
  EXPECT_EQ(head[4], orvl::Fortran_Write("(22X,2F13.4,14X,F14.4,A)", 250.0f, 210.0f, 8.0f, "     "));
  EXPECT_TRUE(head[5].empty());
  EXPECT_EQ(head[6].find("-----"), 5u);
  // The same values as single-crystal data: three observations, the first two not observed.
  run.Model.Phase_Pattern_Data(1, 1).Items.INT_DATA_TYPE = Integrated_Data::Single_Crystal;
  RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 0, 1);
  // Read as single crystals, the two values of -1 lie below 3 sigma and drop out instead of being
  // carried on. That leaves |250 - 100| / 250 = 60 %.
  EXPECT_NEAR(run.Cycle.RBRAGG_CURRENT(1, 1), 100.0f * 150.0f / 250.0f, 1e-3f);
}

// The code of a reflection selects the scale or domain fraction that multiplies its F2. The helper
// makes that visible by turning the R-factor back into the calculated intensity.
TEST_F(Rfact_Test, TwinDomainFractionsAndScaleSlots) {
  const auto g = [this](std::int32_t code) {
    run.Reflections.NREF_INT(1, 1) = 1;
    Put(Slot(1), 1, 0, 0, 100.0f, 1.0f, 10.0f, 0.1f, code);
    run.Reflections.INT_FILE_DATA(1, 1).SumF2 = 100.0f;
    RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 2, 1);
    // With the observation and SumF2 both 100, the factor is 100 x |100 - G| / 100, so 100 minus
    // it returns G. This holds only while G does not exceed 100; the largest value used here is
    // 40.
    return 100.0f - run.Cycle.RBRAGG_CURRENT(1, 1);  // = G, with F^2 = 10 and SumF2 = 100
  };
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 2.0f;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Pref1, 1).Value = 3.0f;  // Sc6
  run.Model.PHASE_PARAMS(1, Phase_Slot::Asy3, 1).Value = 4.0f;   // Sc22
  // Code 6 takes its scale from the Pref1 slot, 3 x 10 = 30, and code 22 from Asy3, 4 x 10 = 40.
  // The phase scale of 2 does not multiply either of them.
  EXPECT_NEAR(g(6), 30.0f, 1e-4f);
  EXPECT_NEAR(g(22), 40.0f, 1e-4f);
  // With three domains the slots Bov and U hold the first two fractions, and the last one is what
  // remains to 1.
  run.Model.Phase_Data_Set(1).Items.N_Domains = 3;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Bov, 1).Value = 0.2f;
  run.Model.PHASE_PARAMS(1, Phase_Slot::U, 1).Value = 0.3f;
  // The third fraction is 1 - 0.2 - 0.3 = 0.5, so with the phase scale G = 2 x 0.5 x 10 = 10. The
  // first domain gives 2 x 0.2 x 10 = 4.
  EXPECT_NEAR(g(3), 2.0f * 0.5f * 10.0f, 1e-4f);
  EXPECT_NEAR(g(1), 2.0f * 0.2f * 10.0f, 1e-4f);
}

TEST_F(Rfact_Test, HalfWavelengthPartnersFollowTheReflectionsThatHaveThem) {
  run.Reflections.NREF_INT(1, 1) = 2;
  Put(Slot(1), 1, 0, 0, 100.0f, 1.0f, 10.0f, 0.1f);
  Put(Slot(2), 0, 1, 0, 100.0f, 1.0f, 10.0f, 0.1f);
  run.Patterns.IWW(Slot(1), 1) = 0;  // no partner (its 2h absent): the partner of the second is the first below
  run.Patterns.IWW(Slot(2), 1) = 1;
  // Partners are stored downwards from just below the reflections of the pattern, in the order of
  // the reflections that have one. With two reflections and one partner that is MaxREFLX - 2 - 1.
  // Counting by reflection number would look one slot lower for the second reflection and miss the
  // 1000 stored here.
  const std::int32_t partner = run.Limits.MaxREFLX - 2 - 1;
  run.Reflections.FF(partner, 1) = 1000.0f;
  run.Reflections.CORR(partner, 1) = 1.0f;
  run.Reflections.INT_FILE_DATA(1, 1).SumF2 = 200.0f;
  // The two contributions lie on either side of 0.0001, below which the treatment is off. At
  // 0.00005 the sum remains 10 + 10 = 20; at 0.0002 the partner adds 1000 x 0.0002 = 0.2.
  for (const float x : {0.00005f, 0.0002f}) {
    run.Model.PHASE_PARAMS(1, Phase_Slot::Asy2, 1).Value = x;
    RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 2, 1);
    // The factor is 100 x (200 - Gsum) / 200, so twice its value taken from 200 gives back the sum
    // of both calculated intensities.
    const float gsum = 200.0f - run.Cycle.RBRAGG_CURRENT(1, 1) * 2.0f;
    EXPECT_NEAR(gsum, x > 0.0001f ? 20.0f + 1000.0f * x : 20.0f, 1e-3f) << x;
  }
}

TEST_F(Rfact_Test, SimulationWritesCalculatedIntensitiesAndNoBadReflections) {
  run.Model.RUN_ITEMS.Cry = Run_Job::Single_Crystal;
  run.Model.RUN_ITEMS.Title = "Simulated";
  run.Model.NPHASE = 2;
  run.Reflections.NREF_INT(1, 1) = 1;
  run.Reflections.NREF_INT(2, 1) = 2;
  Put(Slot(1), 1, 0, 0, 0.0f, 1.0f, 10.0f, 0.1f);
  // The second argument of Slot is the number of reflections held by earlier phases. The second
  // phase therefore starts one slot after the only reflection of the first.
  Put(Slot(1, 1), 2, 0, 0, 0.0f, 1.0f, 20.0f, 0.2f);
  Put(Slot(2, 1), 3, 0, 0, 0.0f, 1.0f, 30.0f, 0.3f);
  for (int r : {Slot(1), Slot(1, 1), Slot(2, 1)}) run.Profile_Work.GAM(r, 1) = 0.5f;
  run.Profile_Work.GAM(Slot(2, 1), 1) = 1.0f;  // q = 1: no record without propagation vectors
  run.Model.PHASE_PARAMS(2, Phase_Slot::Scale, 1).Value = 2.0f;
  RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 2, 1, 1);
  // The unit is closed before the file is read back, so that buffered records are on disk.
  orvl::Close_Unit(Int_File_Unit);
  // In a simulation the calculated intensity replaces the observation: scale 2 x F2 20 = 40, where
  // Put had stored 0.
  EXPECT_FLOAT_EQ(run.Reflections.FOBS(Slot(1, 1), 1), 40.0f);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "run_bad_refl.hkl"));
  const auto lines = Lines_Of(File(".int"));
  // Five heading lines and a single record, because the reflection with q = 1 is left out.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Simulated");
  EXPECT_EQ(lines[4], "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)");
  // The second phase writes its own reflections, not those of the first.
  EXPECT_EQ(lines[5], orvl::Fortran_Write("(3I4,2F13.4,I3,2F8.4)", 2, 0, 0, 40.0f, 0.1f, 1, 1.0f, 0.5f));
  // With a propagation vector every slot has a record, and the format text reads it.
  run.Model.Phase_Data_Set(2).Items.Nvk = 1;
  run.Model.KVEC_PARAMS(2, 1, 1).Value = 0.5f;
  run.Reflections.IHKL(Slot(2, 1), 1) = 1;
  WRITE_CALCULATED_INT_FILE(run.Limits, run.Model, run.Reflections, run.Profile_Work, run.Messages, run.Intensities, 1, 2);
  orvl::Close_Unit(Int_File_Unit);
  const auto k = Lines_Of(File(".int"));
  // The two heading lines added for the propagation vector and the record of the q = 1 reflection
  // bring the file from six lines to nine.
  ASSERT_EQ(k.size(), 9u);
  int h = 0, kk = 0, l = 0, ivk = 0, cod = 0;
  float g = 0, sig = 0, y = 0, q = 0, h1 = 0, h2 = 0, h3 = 0;
  // The second line of the file is itself the format of the records, so reading the last record
  // with it shows that the two agree. The three extra values are the indices with the vector
  // added, the first being 3 + 0.5 = 3.5.
  ASSERT_EQ(orvl::Fortran_Read(k[8], k[1], h, kk, l, ivk, g, sig, cod, y, q, h1, h2, h3), orvl::Iostat_OK);
  EXPECT_EQ(h, 3);
  EXPECT_FLOAT_EQ(q, 1.0f);
  EXPECT_FLOAT_EQ(h1, 3.5f);
  run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
}

// The first two reflections form a cluster, so its observed total has to be shared among the
// members. Every member's calculated F is multiplied by t = sqrt(100 / 25) = 2, which turns 4 into
// 8 and 3 into 6.
TEST_F(Rfact_Test, FourierRecordsOfAClusterAndSortedProfileFile) {
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Fou = Fourier_Output::Coefficients;
  it.Prf = Profile_File::Basic;
  ASSERT_EQ(orvl::Open_Unit(9, (dir_ / "run.fou").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Readwrite),
            orvl::Iostat_OK);
  run.Model.Phase_Pattern_Data(1, 1).Items.INT_DATA_TYPE = Integrated_Data::Powder_Clusters;
  run.Model.Phase_Pattern_Data(1, 1).Items.Rmub = 0.0f;
  run.Reflections.NREF_INT(1, 1) = 5;
  Put(Slot(1), 1, 0, 0, -1.0f, 1.0f, 16.0f, 0.5f);
  Put(Slot(2), 0, 1, 0, 100.0f, 4.0f, 9.0f, 0.5f);  // cluster: Gsum 25, t = 2
  Put(Slot(3), 2, 0, 0, 30.0f, 1.0f, 25.0f, 0.2f, 0);  // code 0: no record, not observed
  Put(Slot(4), 3, 0, 0, 20.0f, 1.0f, 16.0f, 0.3f);
  Put(Slot(5), 4, 0, 0, 10.0f, 1.0f, 9.0f, 0.2f);
  run.Model.Phase_Pattern_Data(1, 1).Items.INT_DATA_TYPE = Integrated_Data::Powder_Clusters;
  // The output files take their names from this entry, so it must be set before the call that
  // opens the profile file.
  CODEFIL(run.Model, run.Main, 0) = run.Model.JOB_CODE;
  RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 1, 1);
  ASSERT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
  orvl::Close_Unit(9);
  const auto fou = Lines_Of(Read_File(dir_ / "run.fou"));
  // One heading and four records: the two cluster members and the fourth and fifth reflections.
  // The third has code 0 and is skipped.
  ASSERT_EQ(fou.size(), 5u);
  // The sigma is 4 x 2 / 200 = 0.04, above the floor of 0.008, and the other member of the cluster
  // receives the same value.
  EXPECT_EQ(fou[1], orvl::Fortran_Write("(3I5,4F10.4)", 1, 0, 0, 4.0f, 0.0f, 8.0f, std::max(0.008f, 4.0f * 2.0f / 200.0f)));
  EXPECT_EQ(fou[2], orvl::Fortran_Write("(3I5,4F10.4)", 0, 1, 0, 3.0f, 0.0f, 6.0f, 0.04f));
  const auto prf = Lines_Of(Read_File(dir_ / "run.prf"));
  ASSERT_EQ(prf.size(), 5u);
  // The three entries after two heading lines come in ascending order of the last number given to
  // Put, not in slot order: the fifth reflection at 0.2, the fourth at 0.3, then the cluster at
  // 0.5. The third reflection, also at 0.2, adds no entry.
  EXPECT_EQ(prf[2].substr(0, 12), orvl::Fortran_Write("(F12.5)", 0.2f));
  EXPECT_EQ(prf[3].substr(0, 12), orvl::Fortran_Write("(F12.5)", 0.3f));
  EXPECT_EQ(prf[4].substr(0, 12), orvl::Fortran_Write("(F12.5)", 0.5f));
}

// For flipping ratios, SumF2 holds the sum of the observed ratios rather than of intensities. The
// deviations are 0.1 and 0.1, and since 0.4 is below 1 the divisor becomes 1, giving 100 x 0.2 =
// 20.
TEST_F(Rfact_Test, FlippingRatioFactorsAndListing) {
  run.Reflections.INT_FILE_DATA(1, 1).Itypdata = 2;
  run.Model.Phase_Pattern_Data(1, 1).Items.Rmub = 0.0f;
  run.Reflections.NREF_INT(1, 1) = 2;
  Put(Slot(1), 1, 0, 0, 1.2f, 0.1f, 1.1f, 0.1f);
  Put(Slot(2), 0, 0, 1, 0.2f, 0.0f, 0.1f, 0.2f);  // sigma 0: D' uses 0.00001
  for (int r : {Slot(1), Slot(2)}) run.Reflections.CORR(r, 1) = 1.0f;
  auto& d = run.Reflections.INT_FILE_DATA(1, 1);
  d.SumF2 = 0.4f;  // sum |R| below 1: RFlip is divided by 1
  d.Sum_Flip_Dev = 1.0f;
  d.Nobserv = 2;
  RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 1, 1);
  const std::string out = Out();
  EXPECT_NE(out.find(" => Flipping Ratios (I+/I-), Mag(A)&Mag(B) in 10^-12 cm:"), std::string::npos);
  EXPECT_NE(out.find(orvl::Fortran_Write("(A,G11.4)",
                                         " =>    RFlip-factor      = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |Flipobs|}        = ",
                                         100.0f * 0.2f)),
            std::string::npos)
      << out;
  // A zero sigma must not lead to a division by zero, so the listing shows 0.1 / 0.00001, about
  // 10000, for this reflection.
  EXPECT_NE(out.find(orvl::Fortran_Write("(4I4,I6,3F12.4)", 0, 0, 1, 0, 1, 0.2f, 0.1f, 0.1f / 0.00001f)),
            std::string::npos);
}


TEST_F(Rfact_Test, CalculatedFlippingRatiosAreComparedAsTheCycleFitsThem) {
  // A crystal-and-magnetic phase: the ratio carries its magnetic scale and extinction, so
  // neither the scale factor of the code nor the stored correction (0 where the ratio
  // routine had no extinction to leave) enters the comparison.
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(10);
  run.Reflections.INT_FILE_DATA(1, 1).Itypdata = 2;
  run.Model.Phase_Pattern_Data(1, 1).Items.Rmub = 0.0f;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 2.0f;
  run.Reflections.NREF_INT(1, 1) = 2;
  Put(Slot(1), 1, 0, 0, 1.2f, 0.1f, 1.1f, 0.1f);
  Put(Slot(2), 0, 0, 1, 0.8f, 0.1f, 0.9f, 0.2f);
  run.Reflections.CORR(Slot(1), 1) = 0.0f;
  run.Reflections.CORR(Slot(2), 1) = 0.5f;
  auto& d = run.Reflections.INT_FILE_DATA(1, 1);
  d.SumF2 = 2.0f;
  d.Sum_Flip_Dev = 0.4f;
  d.Nobserv = 2;
  RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 0, 1);
  ASSERT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
  // Both ratios miss by 0.1 at a sigma of 0.1, so Chi2 is 1. Applying the scale of 2 would compare
  // 2.2 with 1.2, and applying the stored correction of 0 would compare 0 with 1.2.
  EXPECT_NEAR(run.Intensities.INT_PHASE_CHI2(1, 1), (1.0f + 1.0f) / 2.0f, 1e-4f);
  RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 1, 1);
  // The listing must use the same unscaled ratios as the cycle. The observed sum of 2 is above 1
  // and divides as it stands, so the factor is 100 x 0.2 / 2 = 10.
  EXPECT_NE(Out().find(orvl::Fortran_Write("(A,G11.4)",
                                           " =>    RFlip-factor      = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |Flipobs|}        = ",
                                           100.0f * 0.2f / 2.0f)),
            std::string::npos)
      << Out();
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(0);
}

// One reflection with D = 10 and sigma 2 is run through the weighting schemes, so Chi2 exposes the
// weight directly. Scheme 0 uses the variance 4 and gives 25; scheme 1 uses the mean variance 25
// and gives 4.
TEST_F(Rfact_Test, WeightingSchemes) {
  run.Reflections.NREF_INT(1, 1) = 1;
  Put(Slot(1), 1, 0, 0, 100.0f, 2.0f, 90.0f, 0.5f);
  run.Reflections.INT_FILE_DATA(1, 1).Nobserv = 1;  // Chi2 = q D^2 / V
  run.Reflections.INT_FILE_DATA(1, 1).Mean_Variance = 25.0f;
  struct Case {
    std::int32_t Iwg;
    float C;
    double Expected;  // q D^2 / V
  };
  // These are the two weighted means of observed and calculated intensity: (100 + 2 x 90) / 3 =
  // 93.33 for scheme 2 and 0.5 x 100 + 0.5 x 90 = 95 for scheme 3. With the latter the variance of
  // scheme 3 comes to 4 + 1 + 0.25 + 90.25 + 19 = 114.5.
  const double p2 = (100.0 + 180.0) / 3.0, p3 = 0.5 * 100.0 + 0.5 * 90.0;
  const double v3 = 4.0 + 1.0 + 0.5 * 0.5 + (0.1 * p3) * (0.1 * p3) + 0.2 * p3;
  // The third coefficient selects the factor q of scheme 3. At 0, and at -0.00005, which is too
  // small to count, q is 1; at -2 it is 1 - exp(-0.5), and at 2 it is exp(0.5).
  for (const Case c : {Case{0, 0.0f, 100.0 / 4.0}, Case{1, 0.0f, 100.0 / 25.0},
                       Case{2, 0.0f, 100.0 / (4.0 + 0.04 * p2 * p2)}, Case{3, 0.0f, 100.0 / v3},
                       Case{3, -0.00005f, 100.0 / v3}, Case{3, -2.0f, (1.0 - std::exp(-0.5)) * 100.0 / v3},
                       Case{3, 2.0f, std::exp(0.5) * 100.0 / v3}}) {
    run.Model.Pattern_Data_Set(1).Items.Iwg = static_cast<Weight_Scheme>(c.Iwg);
    run.Patterns.WGHT(1).Coefficients = {0.1f, 0.2f, c.C, 1.0f, 0.5f, 0.5f};
    // Clearing the previous result means a call that stored nothing would fail the comparison
    // instead of passing on an old value.
    run.Intensities.INT_PHASE_CHI2(1, 1) = 0.0f;
    RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 2, 1);
    EXPECT_NEAR(run.Intensities.INT_PHASE_CHI2(1, 1), c.Expected, 1e-4 * c.Expected) << c.Iwg << " " << c.C;
  }
  // Rmuc above 0.9 scales the variance by the last Chi2 when that exceeds 0.1 only.
  run.Model.Pattern_Data_Set(1).Items.Iwg = Weight_Scheme::Variance;
  run.Model.Phase_Pattern_Data(1, 1).Items.Rmuc = 1.0f;
  for (const float last : {0.05f, 2.0f}) {
    // The call reads its previous Chi2 from the element it then overwrites, so the value is
    // planted anew for each pass. A last value of 2 doubles the variance to 8 and gives 100 / 8 =
    // 12.5, while 0.05 is ignored and leaves 25.
    run.Intensities.INT_PHASE_CHI2(1, 1) = last;
    RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 2, 1);
    EXPECT_NEAR(run.Intensities.INT_PHASE_CHI2(1, 1), last > 0.1f ? 25.0f / last : 25.0f, 1e-4f) << last;
  }
}

// The last argument of Put is the number of the propagation vector: 0 makes the first reflection
// fundamental, 1 makes the second a satellite. Each group has its own sums, and the satellites
// give 100 x 10 / 50 = 20 %.
TEST_F(Rfact_Test, FundamentalFactorsAreGatedBySumF) {
  run.Model.Phase_Data_Set(1).Items.Nvk = 1;
  run.Reflections.NREF_INT(1, 1) = 2;
  Put(Slot(1), 1, 0, 0, 100.0f, 2.0f, 90.0f, 0.1f, 1, 0);
  Put(Slot(2), 1, 0, 0, 50.0f, 2.0f, 40.0f, 0.12f, 1, 1);
  auto& d = run.Reflections.INT_FILE_DATA(1, 1);
  d.SumF2 = 150.0f;
  d.SumF = 17.0f;
  d.SumF_Nuc = 0.5f;  // below 1: the fundamental values are 0
  d.SumF_Mag = 7.0f;
  d.SumF2_Mag = 50.0f;
  d.Nobserv = 2;
  RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 1, 1);
  const std::string sum = Sum();
  EXPECT_NE(sum.find(orvl::Fortran_Write("(A,G10.3)", " =>    RF2 - fundamental reflections: ", 0.0f)), std::string::npos)
      << sum;
  EXPECT_NE(sum.find(orvl::Fortran_Write("(A,G10.3)", " =>    RF2 - satellite   reflections: ", 20.0f)), std::string::npos);
}

// Only the last of 300 reflections has a positive observation, so all of them form one cluster.
// Member 5 has code 0 and is absent from the calculated total, which is 299 x 4 = 1196.
TEST_F(Rfact_Test, LargeClusterAndCodeZeroMemberInTheFourierFile) {
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Fou = Fourier_Output::Shelx;
  ASSERT_EQ(orvl::Open_Unit(9, (dir_ / "run.fou").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Readwrite),
            orvl::Iostat_OK);
  run.Model.Phase_Pattern_Data(1, 1).Items.INT_DATA_TYPE = Integrated_Data::Powder_Clusters;
  const int n = 300;
  run.Limits.MaxREFLX = 400;
  run.Limits.MaxPOINT = 500;
  // The work arrays are sized from the limits, so they are allocated again after the limits grow
  // and before any reflection is stored in them.
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  run.Reflections.NREF_INT(1, 1) = n;
  for (int j = 1; j <= n; ++j) Put(Slot(j), j % 7, j / 7, 1, j < n ? -1.0f : 1200.0f, 1.0f, 4.0f, 0.3f, j == 5 ? 0 : 1);
  RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 1, 1);
  orvl::Close_Unit(9);
  const auto fou = Lines_Of(Read_File(dir_ / "run.fou"));
  // The heading and one record per member with a code: all 299 of them, each t = sqrt(1200/1196).
  ASSERT_EQ(fou.size(), 1u + 299u);
  const float fo = std::sqrt(1200.0f / 1196.0f) * 2.0f;
  EXPECT_EQ(fou[4].substr(0, 20), orvl::Fortran_Write("(3I4,F8.2)", 4, 0, 1, fo));
  // Member 5 has no record, so the line after member 4 belongs to member 6.
  EXPECT_EQ(fou[5].substr(0, 12), orvl::Fortran_Write("(3I4)", 6, 0, 1));
}

TEST_F(Rfact_Test, FlippingRatioHklFile) {
  run.Reflections.INT_FILE_DATA(1, 1).Itypdata = 2;
  run.Model.Phase_Pattern_Data(1, 1).Items.Rmub = 0.0f;
  run.Model.Pattern_Data_Set(1).Items.Hkl = Reflection_File::Squared_Factors;
  CODEFIL(run.Model, run.Main, 0) = run.Model.JOB_CODE;
  CODEFIL(run.Model, run.Main, 1) = run.Model.JOB_CODE;
  run.Reflections.NREF_INT(1, 1) = 1;
  Put(Slot(1), 1, 0, 0, 1.2f, 0.1f, 1.1f, 0.1f);
  RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 1, 1);
  ASSERT_TRUE(orvl::Unit_Is_Connected(10));
  // The name has to be asked for while the unit is connected, before it is closed.
  const std::string name = orvl::Unit_File_Name(10);
  orvl::Close_Unit(10);
  const auto hkl = Lines_Of(Read_File(name));
  ASSERT_EQ(hkl.size(), 3u);
  EXPECT_EQ(hkl[0], " => Flipping Ratios (I+/I-):");
  EXPECT_EQ(hkl[2].substr(0, 30), orvl::Fortran_Write("(3I4,I6,F12.4)", 1, 0, 0, 1, 1.2f));
}

// Both phases write to the same Fourier file, so it must stay open after the first and be merged
// when the last phase of the pattern is done. Merging earlier would miss the record of the second
// phase.
TEST_F(Rfact_Test, FourierMergeRunsOnceAfterTheLastPhase) {
  run.Model.Pattern_Data_Set(1).Items.Fou = Fourier_Output::Merged;
  run.Model.Pattern_Data_Set(1).Items.Job = Data_Job::Neutrons;
  orvl::Set_SpaceGroup("P m -3 m", run.Model.Phase_Data_Set(1).Space_Group);
  ASSERT_EQ(orvl::Open_Unit(9, (dir_ / "run.fou").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Readwrite),
            orvl::Iostat_OK);
  run.Model.NPHASE = 2;
  run.Reflections.NREF_INT(1, 1) = 2;
  run.Reflections.NREF_INT(2, 1) = 1;
  run.Model.PHASE_PARAMS(2, Phase_Slot::Scale, 1).Value = 1.0f;
  Put(Slot(1), 1, 0, 0, 100.0f, 1.0f, 100.0f, 0.1f);
  Put(Slot(2), 0, 1, 0, 100.0f, 1.0f, 100.0f, 0.1f);
  // The first phase holds two reflections, so the slots of the second start after an offset of 2.
  Put(Slot(1, 2), 0, 0, 1, 100.0f, 1.0f, 100.0f, 0.1f);
  RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 1, 1);
  EXPECT_TRUE(orvl::Unit_Is_Connected(9));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "run.mrg"));
  RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 2, 1, 1);
  ASSERT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
  EXPECT_FALSE(orvl::Unit_Is_Connected(9));
  // The three records of both phases are one unique reflection of the cubic group.
  EXPECT_EQ(Lines_Of(Read_File(dir_ / "run.fou")).size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "run.mrg"));
}

TEST_F(Rfact_Test, CalculatedIntensityFileWithOrientationMatrixAndNoReflections) {
  run.Model.RUN_ITEMS.Title = "UB run";
  run.Model.RUN_ITEMS.Polarp = 0.9f;
  run.Model.RUN_ITEMS.Polarm = 0.8f;
  auto& o = run.Reflections.PHASE_ORIENTATION(1);
  o.UB_mat = 1;
  o.UB = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  run.Model.Phase_Pattern_Data(1, 1).Items.Lambda = 0.84f;
  run.Reflections.INT_FILE_DATA(1, 1).Itypdata = 2;
  WRITE_CALCULATED_INT_FILE(run.Limits, run.Model, run.Reflections, run.Profile_Work, run.Messages, run.Intensities, 1, 1);
  orvl::Close_Unit(Int_File_Unit);
  const auto lines = Lines_Of(File(".int"));
  // No reflection is stored, so the file is headings alone: five lines as without a matrix, and
  // three more for its rows.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2], "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat ");
  EXPECT_EQ(lines[3], orvl::Fortran_Write("(F8.4,2I8,2F10.5,I5)", 0.84f, 2, 0, 0.9f, 0.8f, 1));
  EXPECT_EQ(lines[4], "   1.0000   0.0000   0.0000");
  EXPECT_EQ(lines[6], "   0.0000   0.0000   1.0000");
  EXPECT_EQ(lines[7], "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)");
}

// The only reflection is a satellite, with sums above the limit of 1, so the cycle block has a
// satellite factor to show. Mode 0 is expected to reach both the screen and the output listing.
TEST_F(Rfact_Test, CycleBlockGoesToTheScreenWithTheSatelliteFactors) {
  run.Model.Phase_Data_Set(1).Items.Nvk = 1;
  run.Reflections.NREF_INT(1, 1) = 1;
  Put(Slot(1), 1, 0, 0, 50.0f, 2.0f, 40.0f, 0.12f, 1, 1);
  auto& d = run.Reflections.INT_FILE_DATA(1, 1);
  d.SumF_Mag = 7.0f;
  d.SumF2_Mag = 50.0f;
  RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 0, 1);
  const std::string screen = Screen();
  EXPECT_NE(screen.find(" =>    RF2 -factor : "), std::string::npos) << screen;
  EXPECT_NE(screen.find(" => RF2-satellites : "), std::string::npos);
  EXPECT_NE(screen.find("* sigma < Int"), std::string::npos);
  EXPECT_NE(Out().find(" =>    Chi2(Intens): "), std::string::npos);
  // The cycle pass writes nothing.
  RFACT_INT_INTENS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, run.Intensities, run.Export, run.Main, 1, 1, 2, 1);
  EXPECT_TRUE(Sum().empty());
}

}  // namespace
}  // namespace ks
