// Tests of the integrated-intensity file reader: storage from the top of the reflection
// arrays, codes and absences, the format completed, F converted to F^2, the extinction and
// powder factors, statistics, propagation vectors, and the files that end the run.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/setup/integrated_intensity_file.hpp"
#include "refinement/setup/reflection_generation.hpp"
#include "refinement/setup/reflection_sources.hpp"
#include "refinement/setup/tests/run_setup_fixture.hpp"
#include "refinement/setup/tests/setup_test_support.hpp"

using namespace ks;

namespace {

constexpr int Message_Unit = 34;

class Int_File_Test : public ks::testing_support::Setup_Test {
 protected:
  void SetUp() override {
    Prepare(120, 100, 2);
    for (std::int32_t k = 1; k <= 10; ++k) {
      run.Model.Phase_Data_Set(k).Items = Phase_Items_Type{};
      run.Model.Phase_Pattern_Data(k, 1).Items = Phase_Pattern_Items_Type{};
      run.Model.Phase_Pattern_Data(k, 1).Items.Irf = Reflection_List::Integrated;
      run.Model.Phase_Pattern_Data(k, 1).Items.Jtyp = ks::Data_Job::Neutrons;
      run.Model.Phase_Pattern_Data(k, 1).Items.Rmub = 3.0f;
      run.Reflections.NREF(k, 1) = 0;
      run.Reflections.NREF_INT(k, 1) = 0;
      run.Reflections.INT_FILE_DATA(k, 1) = Int_File_Data_Type{};
      run.Model.PHASE_PARAMS(k, Phase_Slot::X_Lambda_Half, 1) = Param_Slot_Type{0.0f, 0.0f, 0};
      Set_Phase(k, "P 21 21 21", 5.0f, 6.0f, 7.0f);
    }
    run.Model.INTEGRATED_DATA(1) = true;
    CODEFIL(run.Model, run.Main, 1) = (dir / "data").string();
    DATA_FILE_EXT(run.Model, run.Main, 1) = ".int";
    Open_Listing();
    orvl::Open_Unit(Message_Unit, (dir / "messages.txt").string(), orvl::Unit_Status::Replace,
                    orvl::Unit_Action::Write);
    run.Messages.MESSAGE_UNIT = Message_Unit;
  }
  void TearDown() override {
    run.Messages.MESSAGE_UNIT = 6;
    // The store is shared by the tests of the program: leave it as the others expect it.
    run.Model.INTEGRATED_DATA(1) = false;
    for (std::int32_t k = 1; k <= 10; ++k) {
      run.Model.Phase_Data_Set(k).Items = Phase_Items_Type{};
      run.Model.Phase_Pattern_Data(k, 1).Items = Phase_Pattern_Items_Type{};
      run.Reflections.NREF(k, 1) = run.Reflections.NREF_INT(k, 1) = 0;
    }
    Setup_Test::TearDown();
  }
  void Set_Phase(std::int32_t k, const std::string& symbol, float a, float b, float c) {
    orvl::Set_SpaceGroup(symbol, run.Model.Phase_Data_Set(k).Space_Group);
    orvl::Set_Cell_Metrics({a, b, c}, {90.0f, 90.0f, 90.0f}, run.Model.Phase_Data_Set(k).Cell);
  }
  void Write_Int(const std::string& body) { Write("data.int", body); }
  std::string Messages() {
    orvl::Flush_Unit(Message_Unit);
    return Read("messages.txt");
  }
  static float S(float h, float k, float l) { return 0.5f * std::sqrt(h * h / 25.0f + k * k / 36.0f + l * l / 49.0f); }
};

const char* const Basic_File =
    "Test crystal\n"
    "! comment before the format\n"
    "(3i4,2f8.2,i4,3f8.4)\n"
    "  0.8000  0  0\n"
    "   1   1   0  100.00    2.00   1  0.1000  0.2000  0.3000 first\n"
    "   1   0   0   50.00    1.00   1  0.0000  0.0000  0.0000\n"
    "   2   1   1   40.00    0.00   1  0.0000  0.0000  0.0000\n"
    "   1   2   3    9.00    1.00  30  0.0000  0.0000  0.0000\n"
    "   0   0   0    0.00    0.00   0  0.0000  0.0000  0.0000\n"
    "   3   3   3    9.00    1.00   1  0.0000  0.0000  0.0000\n";

// Reflections go from MaxREFLX down; absences, sigma 0, codes above 24 and the zero line.
TEST_F(Int_File_Test, StoresSingleCrystalReflectionsFromTheTop) {
  Write_Int(Basic_File);
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_EQ(run.Reflections.NREF_INT(1, 1), 4);
  EXPECT_EQ(run.Reflections.IREFS(100, 1), Reflection_Code(1, 1, {1, 1, 0}));
  EXPECT_EQ(run.Reflections.IREFS(99, 1), Reflection_Code(1, 1, {1, 0, 0}));
  EXPECT_FLOAT_EQ(run.Reflections.FOBS(100, 1), 100.0f);
  EXPECT_FLOAT_EQ(run.Reflections.SIGM(100, 1), 2.0f);
  EXPECT_EQ(run.Reflections.ICOD(100, 1), 1);
  EXPECT_EQ(run.Reflections.ICOD(99, 1), 0);  // 1 0 0 is absent in P 21 21 21
  EXPECT_FLOAT_EQ(run.Reflections.SIGM(98, 1), 2.0f);  // sigma 0
  EXPECT_EQ(run.Reflections.ICOD(97, 1), 0);           // code 30 of single-crystal data
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, Refl_Col::Stl, 1), S(1, 1, 0));
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, Refl_Col::Extinction_Factor, 1), 0.1f);
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, Refl_Col::Extinction_B, 1), 0.3f);
  EXPECT_EQ(run.Reflections.extraSXinfo(100, 1).Text(), " first");
  EXPECT_FLOAT_EQ(run.Model.Phase_Pattern_Data(1, 1).Items.Lambda, 0.8f);
  // Observed (F2 >= 3 sigma, code not 0): 1 1 0 and 2 1 1.
  const Int_File_Data_Type& st = run.Reflections.INT_FILE_DATA(1, 1);
  EXPECT_EQ(st.Nobserv, 2);
  EXPECT_FLOAT_EQ(st.SumF2, 140.0f);
  EXPECT_FLOAT_EQ(st.SumF, 10.0f + std::sqrt(40.0f));
  EXPECT_FLOAT_EQ(st.SumF2w, 2500.0f + 400.0f);
  EXPECT_FLOAT_EQ(st.Mean_Variance, 4.0f);
  const std::string out = Read("listing.txt");
  EXPECT_NE(out.find(" => Header of the Integrated Intensity file:"), std::string::npos);
  EXPECT_NE(out.find(" -> Title: Test crystal"), std::string::npos);
  EXPECT_NE(out.find(" -> Format of data: (3i4,2f8.2,i4,3f8.4)"), std::string::npos);
  EXPECT_NE(out.find(" -> Reflection: (   1   0   0)  of domain   1 is forbidden (excluded)"), std::string::npos);
  EXPECT_NE(out.find(" -> Nobserv (I>n*sigma):      2 -> Total Number of reflections:          4"), std::string::npos);
  EXPECT_NE(out.find(" => Conventional weight: w(H)=1.0/Variance(GobsH)"), std::string::npos);
}

// A second phase continues below the first; phase 10 stores negative codes.
TEST_F(Int_File_Test, PhasesFillDownwardsAndHighPhasesGetNegativeCodes) {
  Write_Int(Basic_File);
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  READ_INTEGRATED_INTENSITIES(run, 1, 2);
  EXPECT_EQ(run.Reflections.NREF_INT(2, 1), 4);
  EXPECT_EQ(run.Reflections.IREFS(96, 1), Reflection_Code(2, 1, {1, 1, 0}));
  run.Reflections.NREF_INT(2, 1) = 0;
  READ_INTEGRATED_INTENSITIES(run, 1, 10);
  EXPECT_LT(run.Reflections.IREFS(96, 1), 0);
  EXPECT_EQ(Decode_Reflection_Code(run.Reflections.IREFS(96, 1)).Phase, 10);
}

// A sigma below 1e-8 is taken as the rule says (2.0, or 0.001 with propagation vectors):
// a warning names the line, the reflection and its weight. A complete last line without its
// line end is read.
TEST_F(Int_File_Test, SigmasBelowTheLimitAreWarnedWithTheSigmaTaken) {
  Write_Int("t\n(3i4,2f8.2,i4)\n0.8 0 0\n   1   1   0  100.00    0.00   1\n   2   1   1   40.00   -3.00   1\n"
            "   1   2   1   40.00    2.00   1");
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_EQ(run.Reflections.NREF_INT(1, 1), 3);
  EXPECT_FLOAT_EQ(run.Reflections.SIGM(100, 1), 2.0f);
  EXPECT_FLOAT_EQ(run.Reflections.SIGM(99, 1), 2.0f);
  const std::string msg = Messages();
  EXPECT_NE(msg.find("data.int, line 4: the sigma 0.0000 of reflection (1 1 0) is below 1e-8; it is taken as 2.0000 "
                     "(weight 1/sigma^2 0.25000)"),
            std::string::npos)
      << msg;
  EXPECT_NE(msg.find("line 5: the sigma -3.0000 of reflection (2 1 1) is below 1e-8"), std::string::npos) << msg;
}

// A line of no number after the reflections ends their list, as the line 0 0 0 does: the
// listing and the screen say where.
TEST_F(Int_File_Test, ALineOfNoNumberEndsTheList) {
  Write_Int("t\n(3i4,2f8.2,i4)\n0.8 0 0\n   1   1   0  100.00    2.00   1\nend of the reflections\n"
            "   2   1   1   40.00    1.00   1\n");
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_EQ(run.Reflections.NREF_INT(1, 1), 1);
  EXPECT_NE(Messages().find(" => Reading of reflections ended at line 5 of file "), std::string::npos) << Messages();
}

// Two real items: the format gets ",3f8.0)" and the warning.
TEST_F(Int_File_Test, ShortFormatIsCompleted) {
  Write_Int("t\n(3i4,2f8.2,i4)\n0.8 0 0\n   1   1   0  100.00    2.00   1\n");
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  EXPECT_EQ(run.Reflections.NREF_INT(1, 1), 1);
  const std::string msg = Messages();
  EXPECT_NE(msg.find("WARNING: For integrated intensity data the program expect to read 3 final real numbers"),
            std::string::npos);
  EXPECT_NE(msg.find("(3i4,2f8.2,i4,3f8.0)"), std::string::npos);
}

// F and sigma(F) become F^2 and 2 F sigma(F); a negative F stays and is excluded.
TEST_F(Int_File_Test, StructureFactorsAreSquared) {
  Write_Int("t\n(3i4,2f8.2,i4,3f8.4)\n0.8 1 0\n"
            "   1   1   0    3.00    0.50   1\n"
            "   2   1   1   -1.00    0.50   1\n");
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  EXPECT_FLOAT_EQ(run.Reflections.FOBS(100, 1), 9.0f);
  EXPECT_FLOAT_EQ(run.Reflections.SIGM(100, 1), 3.0f);
  EXPECT_FLOAT_EQ(run.Reflections.FOBS(99, 1), -1.0f);
  EXPECT_EQ(run.Reflections.ICOD(99, 1), 0);
  EXPECT_EQ(run.Reflections.INT_FILE_DATA(1, 1).Itypdata, 1);
  EXPECT_FLOAT_EQ(run.Reflections.INT_FILE_DATA(1, 1).SumF, 3.0f);  // the F read
  EXPECT_FLOAT_EQ(run.Reflections.INT_FILE_DATA(1, 1).SumF2, 9.0f);
  EXPECT_NE(Read("listing.txt").find(" is excluded because fobs <  3.0*sigma"), std::string::npos);
}

// Extinction model 1 of the file: the factor of 2theta, Becker-Coppens with |cos 2theta|;
// a model outside 0..4 acts as 0.
TEST_F(Int_File_Test, ExtinctionFactorsOfTheFile) {
  const std::string body = "(3i4,2f8.2,i4,3f8.4)\n   4   5   6  100.00    2.00   1  0.1000  0.2000  0.3000\n";
  Write_Int("t\n" + body.substr(0, 21) + "1.2 0 0 0 0 0 1\n" + body.substr(21));
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  const float s = S(4, 5, 6), sn = 1.2f * s;
  ASSERT_LT(sn, 1.0f);
  ASSERT_GT(sn, std::sqrt(0.5f));  // 2theta above 90 degrees
  const float s2t = 2.0f * sn * std::sqrt(1.0f - sn * sn);
  const float vol = 5.0f * 6.0f * 7.0f;
  EXPECT_NEAR(run.Reflections.REFS(100, Refl_Col::Extinction_Factor, 1), 2000.0f * 1.2f * 1.2f * 1.2f / (vol * vol * s2t),
              1e-6f);
  const float c = std::fabs(1.0f - 2.0f * sn * sn);
  EXPECT_NEAR(run.Reflections.REFS(100, Refl_Col::Extinction_A, 1), 0.58f + 0.48f * c + 0.24f * c * c, 1e-5f);
  EXPECT_NEAR(run.Reflections.REFS(100, Refl_Col::Extinction_B, 1), 0.02f - 0.025f * c, 1e-6f);
  Write_Int("t\n" + body.substr(0, 21) + "1.2 0 0 0 0 0 7\n" + body.substr(21));
  run.Reflections.NREF_INT(1, 1) = 0;
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, Refl_Col::Extinction_Factor, 1), 0.1f);
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, Refl_Col::Extinction_A, 1), 0.2f);
}

// Time-of-flight single-crystal lines: wavelength, 2theta and the factor of each reflection;
// the phase's Becker-Coppens model takes cos 2theta; the UB matrix is kept and listed.
TEST_F(Int_File_Test, TimeOfFlightLinesAndOrientationMatrix) {
  run.Model.Phase_Pattern_Data(1, 1).Items.Jtyp = ks::Data_Job::Neutrons_Tof;
  run.Model.Phase_Data_Set(1).Items.Ext_Model = 2;
  Write_Int("t\n(3i4,2f8.2,i4,4f8.4)\n1.0 0 0 0 0 1\n0.1 0 0\n0 0.2 0\n0 0 0.3\n"
            "   1   1   0  100.00    2.00   1  1.2000 90.0000  0.5000  2.0000\n");
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  ASSERT_EQ(run.Reflections.NREF_INT(1, 1), 1);
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, Refl_Col::Wavelength, 1), 1.2f);
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, Refl_Col::Tof_Factor, 1), 0.5f);
  const float vol = 5.0f * 6.0f * 7.0f, l4 = 1.2f * 1.2f * 1.2f * 1.2f;
  EXPECT_NEAR(run.Reflections.REFS(100, Refl_Col::Extinction_Factor, 1), 1000.0f * 2.0f * l4 / (vol * vol * 0.5f),
              1e-6f);                                               // sin^2(45 deg) = 0.5
  EXPECT_NEAR(run.Reflections.REFS(100, Refl_Col::Extinction_A, 1), 0.58f, 1e-5f);  // cos 90 deg = 0
  EXPECT_NEAR(run.Reflections.REFS(100, Refl_Col::Extinction_B, 1), 0.02f, 1e-6f);
  EXPECT_EQ(run.Reflections.PHASE_ORIENTATION(1).UB_mat, 1);
  EXPECT_FLOAT_EQ(run.Reflections.PHASE_ORIENTATION(1).UB[2][2], 0.3f);
  const std::string out = Read("listing.txt");
  EXPECT_NE(out.find(" -> T.O.F. Single Xtal data "), std::string::npos);
  EXPECT_NE(out.find(" -> Extinction correction of type: Becker-Coppens Gaussian"), std::string::npos);
  EXPECT_NE(out.find(" -> Orientation Matrix (UB):   0.100000  0.000000  0.000000"), std::string::npos);
  run.Reflections.PHASE_ORIENTATION(1) = Phase_Orientation_Type{};
}

// Powder peak clusters of X-rays: the powder line, code 0 made 1, multiplicity and factor.
TEST_F(Int_File_Test, PowderClustersTakeMultiplicityAndLpaFactor) {
  run.Model.Phase_Pattern_Data(1, 1).Items.Jtyp = ks::Data_Job::X_Rays;
  Write_Int("t\n(3i4,2f8.2,i4,3f8.4)\n1.5406 0 2 0.2\n0.8 0.0 0.2\n"
            "   1   1   0  100.00    2.00   0\n"
            "   1   2   3   50.00    2.00  30\n");
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  EXPECT_EQ(run.Model.Phase_Pattern_Data(1, 1).Items.INT_DATA_TYPE, Integrated_Data::Powder_Clusters);
  EXPECT_EQ(run.Reflections.ICOD(100, 1), 1);
  EXPECT_EQ(run.Reflections.ICOD(99, 1), 1);
  EXPECT_EQ(run.Reflections.MLT(100, 1), 4);  // 1 1 0 in mmm
  EXPECT_EQ(run.Reflections.MLT(99, 1), 8);
  const float s = S(1, 1, 0), s2 = 1.5406f * 1.5406f * s * s;
  const float a = std::exp(((0.375f * s2 + 0.0927f) * 0.2f - (1.7133f - 0.0368f * s2)) * 0.2f);
  const float c2 = (1.0f - 2.0f * s2) * (1.0f - 2.0f * s2);
  EXPECT_NEAR(run.Reflections.REFS(100, Refl_Col::Intensity_Factor, 1),
              4.0f * a / (2.0f * s2 * std::sqrt(1.0f - s2)) * (1.0f + 0.8f * c2), 1e-3f);
  EXPECT_NE(Read("listing.txt").find("             Absorption correction(muR)=   0.20000"), std::string::npos);
}

// Satellites: the vector number is stored, sigma 0 becomes 0.001 and the sums split.
TEST_F(Int_File_Test, SatellitesOfPropagationVectors) {
  run.Model.Phase_Data_Set(1).Items.Nvk = 1;
  run.Model.KVEC_PARAMS(1, 1, 1).Value = 0.5f;
  Write_Int("t\n(4i4,2f8.2,i4,3f8.4)\n0.8 0 0\n1\n1 0.5 0 0\n"
            "   0   0   0   1  100.00    2.00   1\n"
            "   1   1   0   0   40.00    0.00   1\n");
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  EXPECT_EQ(run.Reflections.NREF_INT(1, 1), 2);
  EXPECT_EQ(run.Reflections.IHKL(100, 1), 1);
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, Refl_Col::Stl, 1), S(0.5f, 0, 0));
  EXPECT_FLOAT_EQ(run.Reflections.SIGM(99, 1), 0.001f);
  const Int_File_Data_Type& st = run.Reflections.INT_FILE_DATA(1, 1);
  EXPECT_EQ(st.Nobserv_Nuc, 1);
  EXPECT_EQ(st.Nobserv_Mag, 1);
  EXPECT_FLOAT_EQ(st.SumF2_Mag, 100.0f);
  EXPECT_FLOAT_EQ(st.SumF2_Nuc, 40.0f);
}

// Flipping ratios: q and the extinction record from the line, the polarisations (a zero
// one taken as full), the statistics of |R - 1| against n sigma and the header lines.
TEST_F(Int_File_Test, FlippingRatiosGiveQAndTheirStatistics) {
  Write_Int("Ferromagnet\n(3i4,2f8.4,i4,5f8.4)\n0.8 2 1 0.95 0 0 0 0\n"
            "   1   1   0  1.2000  0.0100   1  0.8000  0.1000  0.2000  0.3000  9.0000\n"
            "   0   0   2  1.0100  0.0100   1  0.5000  0.0000  0.0000  0.0000  0.0000\n"
            "   2   0   0  0.7000  0.0200   1  1.0000  0.0000  0.0000  0.0000  0.0000\n");
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_EQ(run.Reflections.NREF_INT(1, 1), 3);
  EXPECT_EQ(run.Reflections.INT_FILE_DATA(1, 1).Itypdata, 2);
  EXPECT_EQ(run.Model.Phase_Pattern_Data(1, 1).Items.INT_DATA_TYPE, Integrated_Data::Single_Crystal);  // iPow forced to 0
  EXPECT_FLOAT_EQ(run.Reflections.FOBS(100, 1), 1.2f);
  EXPECT_FLOAT_EQ(run.Profile_Work.GAM(100, 1), 0.8f);
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, Refl_Col::Extinction_Factor, 1), 0.1f);
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, Refl_Col::Extinction_B, 1), 0.3f);
  EXPECT_FLOAT_EQ(run.Profile_Work.GAM(99, 1), 0.5f);
  EXPECT_FLOAT_EQ(run.Model.RUN_ITEMS.Polarp, 0.95f);
  EXPECT_FLOAT_EQ(run.Model.RUN_ITEMS.Polarm, 1.0f);
  // 1 1 0 (0.2 >= 0.03) and 2 0 0 (0.3 >= 0.06) count; 0 0 2 (0.01 < 0.03) does not.
  const Int_File_Data_Type& st = run.Reflections.INT_FILE_DATA(1, 1);
  EXPECT_EQ(st.Nobserv, 2);
  EXPECT_FLOAT_EQ(st.SumF2, 1.9f);
  EXPECT_NEAR(st.SumF, 0.5f, 1e-6f);
  EXPECT_NEAR(st.Sum_Flip_Dev_w, 400.0f + 225.0f, 1e-2f);
  EXPECT_NEAR(st.SumF2w, 14400.0f + 1225.0f, 1e-1f);
  const std::string out = Read("listing.txt");
  EXPECT_NE(out.find(" => Header of the Flipping Ratios file:"), std::string::npos) << out;
  EXPECT_NE(out.find(" -> Type of data:  Flipping Ratios  R= I+/I- have been input"), std::string::npos) << out;
  EXPECT_NE(out.find("   Polarization degree of beam +:   0.9500"), std::string::npos) << out;
  EXPECT_NE(out.find("   Polarization degree of beam -:   1.0000"), std::string::npos) << out;
  EXPECT_EQ(out.find("Nuclear structure factors read"), std::string::npos);
}

// With nuclear structure factors and an orientation matrix: FN in items 5 and 6, q from
// the field direction along the third Cartesian axis of UB h; a short format is completed.
TEST_F(Int_File_Test, FlippingRatiosWithNuclearFactorsAndAnOrientationMatrix) {
  Write_Int("t\n(3i4,2f8.4,i4,3f8.4)\n0.8 2 0 0.9 0.9 1 0 1\n0.2 0 0\n0 0.2 0\n0 0 0.1\n"
            "   1   0   1  1.5000  0.0100   1  2.0000 -0.5000  0.1000  0.2000  0.3000\n");
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, 5, 1), 2.0f);
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, 6, 1), -0.5f);
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, Refl_Col::Extinction_Factor, 1), 0.1f);
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, Refl_Col::Extinction_B, 1), 0.3f);
  // u = (0.2, 0, 0.1): q = 1 - 0.01 / 0.05.
  EXPECT_FLOAT_EQ(run.Profile_Work.GAM(100, 1), 0.8f);
  EXPECT_EQ(run.Reflections.NUCLEAR_SF, 1);
  const std::string out = Read("listing.txt");
  EXPECT_NE(out.find("   Nuclear structure factors read from input flipping-ratios file "), std::string::npos);
  const std::string screen = Messages();
  EXPECT_NE(screen.find(" WARNING: For flipping ratio data the program expect to read 6 final real numbers"),
            std::string::npos) << screen;
  EXPECT_NE(screen.find("(3i4,2f8.4,i4,3f8.4,3f8.0)"), std::string::npos) << screen;
}

TEST(Int_File_Factors, BeckerCoppensLorentzianBranches) {
  EXPECT_FLOAT_EQ(BC_LORENTZ_B(0.5f), 0.15f - 0.2f * 0.25f * 0.25f);
  EXPECT_FLOAT_EQ(BC_LORENTZ_B(-0.5f), 0.225f);
  EXPECT_FLOAT_EQ(BC_LORENTZ_A(1.0f), 0.31f);
  // Neutrons take no polarisation term.
  EXPECT_FLOAT_EQ(POWDER_LPA_FACTOR(ks::Data_Job::Neutrons, 0.8f, 0.0f, 0.0f, 0.25f, 0.5f), std::exp(-0.0f) / (2.0f * 0.25f * 0.5f));
}

// A phase with a magnetic space group (BNS 62.448 of the data base): each reflection is
// tagged nuclear and magnetic (2) or magnetic only (1, its nuclear part extinct) by the
// extinctions of the group.
TEST_F(Int_File_Test, MagneticSpaceGroupTagsTheReflections) {
  setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  Phase_Data_Type& pd = run.Model.Phase_Data_Set(1);
  pd.Items.Jbt = Kind_Of(10);
  pd.Items.Isy = Symmetry_Input::Magnetic_Group;
  pd.Items.Magnetic_Group = -1;
  orvl::Set_Magnetic_Group_From_Database("546", "", pd.Magnetic_Group.Group);
  ASSERT_FALSE(orvl::Magnetic_Symmetry_Error()) << orvl::Magnetic_Symmetry_Error_Text();
  ASSERT_EQ(orvl::Trim_Text(pd.Magnetic_Group.Group.BNS_Number), "62.448");
  Write_Int(
      "Magnetic crystal\n(3i4,2f8.2,i4)\n  0.8000  0  0\n"
      "   0   1   0  100.00    2.00   1\n"
      "   1   1   1   50.00    1.00   1\n"
      "   0   0   0    0.00    0.00   0\n");
  READ_INTEGRATED_INTENSITIES(run, 1, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_EQ(run.Reflections.NREF_INT(1, 1), 2);
  EXPECT_EQ(run.Reflections.IHKL(100, 1), 1);  // 0 1 0: 0k0 with k odd is extinct for the nuclei
  EXPECT_EQ(run.Reflections.ICOD(100, 1), -1);
  EXPECT_EQ(run.Reflections.IHKL(99, 1), 2);
  EXPECT_EQ(run.Reflections.ICOD(99, 1), 1);
  pd = Phase_Data_Type{};
  Set_Phase(1, "P 21 21 21", 5.0f, 6.0f, 7.0f);
}

// Files that end the run: each stop names what went wrong, and the file and its line.
struct Stop_Case {
  const char* name;
  std::int32_t generated;  // NREF of phase 1 before phase 2 reads
  const char* file;
  const char* message;
};

class Int_File_Stop_Test : public Int_File_Test, public ::testing::WithParamInterface<Stop_Case> {};

TEST_P(Int_File_Stop_Test, EndsTheRun) {
  const Stop_Case& c = GetParam();
  run.Reflections.NREF(1, 1) = c.generated;
  if (c.file != nullptr) Write_Int(c.file);
  const std::string text =
      ks::test::Messages_Of_Stopped_Run(Message_Unit, [&] { READ_INTEGRATED_INTENSITIES(run, 1, 2); });
  EXPECT_TRUE(std::regex_search(text, std::regex(c.message))) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, Int_File_Stop_Test,
    ::testing::Values(
        Stop_Case{"NoFormat", 0, "title\n0.8 0 0\n", "Error reading the format item"},
        Stop_Case{"BadWavelength", 0, "t\n(3i4,2f8.2,i4)\nlambda\n", "data.int, at line 3"},
        Stop_Case{"NoReflection", 0, "t\n(3i4,2f8.2,i4)\n0.8 0 0\n   0   0   0\n", "Zero reflections"},
        // 98 generated reflections leave room for two: the third line is refused as it comes.
        Stop_Case{"TooMany", 98,
                  "t\n(3i4,2f8.2,i4)\n0.8 0 0\n   1   1   0    1.00    1.00   1\n   1   1   1    1.00    1.00   1\n   1   2   1    1.00    1.00   1\n"
                  "   2   2   1    1.00    1.00   1\n",
                  "Too many reflections, more than :(.|\n)*data.int, at line 6(.|\n)*Too many reflections"},
        Stop_Case{"IndexBeyondCode", 0, "t\n(3i4,2f8.2,i4)\n0.8 0 0\n 200   1   0    1.00    1.00   1\n", "beyond 127"},
        // Values that are not numbers are refused where they are read.
        Stop_Case{"WavelengthZero", 0, "t\n(3i4,2f8.2,i4)\n0.0 0 0\n   1   1   0    1.00    1.00   1\n",
                  "data.int, at line 3(.|\n)*The wavelength \\(Lambda, field 1\\) of the integrated intensity file is not above 0"},
        Stop_Case{"NegativeWavelength", 0, "t\n(3i4,2f8.2,i4)\n-0.8 0 0\n   1   1   0    1.00    1.00   1\n",
                  "is not above 0: -0.80000"},
        // A value of the wavelength line that is no number, which would leave it and those
        // after it at 0.
        Stop_Case{"WavelengthWordNoNumber", 0, "t\n(3i4,2f8.2,i4)\n0.8 0 0 0.5x\n   1   1   0    1.00    1.00   1\n",
                  "data.int, at line 3(.|\n)*The value of the wavelength line 0.5x is not a number"},
        Stop_Case{"NaNIntensity", 0, "t\n(3i4,2f8.2,i4)\n0.8 0 0\n   1   1   0    1.00    1.00   1\n   1   2   0     NaN    1.00   1\n",
                  "data.int, at line 5(.|\n)*The F\\^2 of this reflection is not a number"},
        Stop_Case{"HugeIntensity", 0, "t\n(3i4,2f8.2,i4)\n0.8 0 0\n   1   1   0   1e300    1.00   1\n",
                  "data.int, at line 4(.|\n)*The F\\^2 of this reflection is not a number or beyond the range of a real"},
        Stop_Case{"NaNSigma", 0, "t\n(3i4,2f8.2,i4)\n0.8 0 0\n   1   1   0    1.00     NaN   1\n",
                  "The sigma of the F\\^2 of this reflection is not a number"},
        // A number damaged, with its sign doubled or a sign alone, which a formatted read
        // takes for 0, or so that the line no longer reads: refused, not the end of the list.
        Stop_Case{"DoubledSign", 0, "t\n(3i4,2f8.2,i4)\n0.8 0 0\n   1   1   0     --1    1.00   1\n",
                  "data.int, at line 4(.|\n)*The reflection line does not read with the format "
                  "\\(3i4,2f8.2,i4,3f8.0\\): --1 is not a number"},
        Stop_Case{"LoneSign", 0, "t\n(3i4,2f8.2,i4)\n0.8 0 0\n   1   1   0    1.00    1.00   1\n   1   2   0    1.00       -   1\n",
                  "data.int, at line 5(.|\n)*: - is not a number"},
        Stop_Case{"LoneSignTheColumnsRead", 0, "t\n(3i4,2f8.2,i4)\n0.8 0 0\n   1   1   0    1.00   -   1\n",
                  "data.int, at line 4(.|\n)*The value of the reflection line - is not a number"},
        Stop_Case{"LetterAfterANumber", 0,
                  "t\n(3i4,2f8.2,i4)\n0.8 0 0\n   1   1   0    1.00    1.00   1\n   1   2   0   3.00x    1.00   1\n",
                  "data.int, at line 5(.|\n)*: 3.00x is not a number"},
        // A file cut inside its last reflection line.
        Stop_Case{"CutLine", 0, "t\n(3i4,2f8.2,i4)\n0.8 0 0\n   1   1   0    1.00    1.00   1\n   1   2   0    3.0",
                  "data.int, at line 5(.|\n)*ends inside this reflection line"},
        Stop_Case{"MissingFile", 0, nullptr, "Error opening a \\(hkl\\)-file"}),
    [](const ::testing::TestParamInfo<Stop_Case>& i) { return std::string(i.param.name); });

}  // namespace
