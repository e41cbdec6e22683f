// Tests of the Laue raw-data reader: storage from the top of the reflection arrays, use
// codes (absences, magnetic phases, wavelength range, monochromatic data), the d limit,
// statistics and weights, multiphase patterns and the files that end the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/laue_raw_data.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"
#include "refinement/profile/reflection_order.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;
// A unit apart from the listing on unit 7, so that messages and listing can be searched
// separately.
constexpr int Message_Unit = 34;

// Gives each test a fresh directory, one pattern and two phases. A test writes its raw files with
// Sets, runs READ_LAUE_INTENS, and checks the reflection arrays and the text of the listing or
// messages.
class Laue_Reader_Test : public ::testing::Test {
 protected:
  // A reference to the shared test record, not a copy. Whatever a test changes stays there for the
  // next one, which is why SetUp and TearDown both reset the fields used here.
  ks::Run_Type& run = ks::test::Test_Run();

  fs::path dir;
  void SetUp() override {
    // The process number and the test name keep directories apart when several test programs run
    // at once.
    dir = fs::temp_directory_path() /
          ("ks_laue_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Closes units that may still be open, because SetUp can also be called again in the middle of
    // a test.
    orvl::Close_All_Units();
    run.Limits.MaxPOINT = 200;
    // Raw reflections are stored from row MaxREFLX downwards, so the first record of a file is at
    // row 100, the second at 99 and so on. Both limits must be set before the arrays are
    // allocated.
    run.Limits.MaxREFLX = 100;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 2;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    static const auto empty = std::make_unique<Pattern_Data_Type>();
    run.Model.Pattern_Data_Set(1) = *empty;
    Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
    it.Uni = X_Unit::Laue;
    it.Inc_Spect = 1;
    // This range decides the use codes below: a wavelength of 3.2 is still inside and 4.0 is
    // outside.
    it.Lambda_min = 0.8f;
    it.Lambda_max = 3.2f;
    it.Iwg = Weight_Scheme::Variance;
    // The reader sets this flag when it has run, so it has to be cleared for the next test.
    run.Intensities.LAUE_FILES_READ(1) = false;
    for (std::int32_t k = 1; k <= 2; ++k) {
      run.Model.Phase_Data_Set(k).Items = Phase_Items_Type{};
      run.Model.Phase_Pattern_Data(k, 1).Items = Phase_Pattern_Items_Type{};
      run.Model.Phase_Pattern_Data(k, 1).Items.Irf = Reflection_List::Integrated;
      // The threshold in units of sigma from which an observation enters the statistics: an
      // intensity of 30 with sigma 10 just reaches it.
      run.Model.Phase_Pattern_Data(k, 1).Items.Rmub = 3.0f;
      run.Reflections.NREF(k, 1) = run.Reflections.NREF_INT(k, 1) = 0;
      run.Reflections.INT_FILE_DATA(k, 1) = Int_File_Data_Type{};
      // The screw axes of this group forbid h 0 0 with odd h, which supplies the tests with an
      // absent reflection, 1 0 0.
      orvl::Set_SpaceGroup("P 21 21 21", run.Model.Phase_Data_Set(k).Space_Group);
    }
    orvl::Open_Unit(7, (dir / "listing.txt").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    orvl::Open_Unit(Message_Unit, (dir / "messages.txt").string(), orvl::Unit_Status::Replace,
                    orvl::Unit_Action::Write);
    // Set after the unit is open, so that no message is directed to a unit without a file.
    run.Messages.MESSAGE_UNIT = Message_Unit;
  }
  void TearDown() override {
    // Messages go back to unit 6 before the file of the test is closed; otherwise a later message
    // would be sent to a closed unit.
    run.Messages.MESSAGE_UNIT = 6;
    orvl::Close_All_Units();
    for (std::int32_t k = 1; k <= 2; ++k) {
      run.Model.Phase_Data_Set(k).Items = Phase_Items_Type{};
      run.Model.Phase_Pattern_Data(k, 1).Items = Phase_Pattern_Items_Type{};
      run.Reflections.NREF(k, 1) = run.Reflections.NREF_INT(k, 1) = 0;
    }
    run.Intensities.LAUE_FILES_READ(1) = false;
    // Comes after all units are closed, as the listing and message files lie in this directory.
    fs::remove_all(dir);
  }
  /// Writes the raw files of the sets and names them in pattern 1.
  void Sets(std::initializer_list<std::string> bodies) {
    Pattern_Data_Type& d = run.Model.Pattern_Data_Set(1);
    d.Laue_Files.clear();
    // Files are numbered from 1 as set1.int, set2.int and so on; the expected error messages
    // contain these names.
    std::int32_t n = 0;
    for (const std::string& b : bodies) {
      const std::string name = (dir / ("set" + std::to_string(++n) + ".int")).string();
      // The unnamed stream is destroyed at the end of the statement, so the file is complete and
      // closed before the reader opens it. An existing file of that name is overwritten.
      std::ofstream(name) << b;
      d.Laue_Files.push_back(name);
    }
    // The count must agree with the list of names filled above, as both describe the same sets.
    d.Items.Laue_Sets = n;
  }
  // Both units are still open while a test looks at their files, so they are flushed first;
  // without this the last lines could be missing. A file that cannot be opened gives an empty
  // string.
  std::string Read(const std::string& name) {
    orvl::Flush_Unit(7);
    orvl::Flush_Unit(Message_Unit);
    std::ifstream in(dir / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Listing() { return Read("listing.txt"); }
};

//                      h  k  l     I    sigma  r3   d     r5  beta lambda r8  r9
const char* const Set_1 =
    "Laue set 1\n"
    "! comment\n"
    "   1  1  0   100.0  2.0   0.1  2.0   0.5  60.0  1.0   0.8  0.9\n"
    "#  another comment\n"
    "   1  0  0    50.0  1.0   0.0  3.0   0.0   0.0  1.5   0.0  0.0\n"
    "   2  1  1    40.0  0.0   0.0  1.5   0.0   0.0  2.0   0.0  0.0\n"
    "   1  2  3     9.0  1.0   0.0  1.2   0.0   0.0  4.0   0.0  0.0\n"
    "   0  0  0     0.0  0.0   0.0  1.0   0.0   0.0  1.0   0.0  0.0\n"
    "   3  3  3     9.0  1.0   0.0  1.0   0.0   0.0  1.0   0.0  0.0\n";

// Set_1 has one record for each outcome: used, absent, zero sigma, wavelength out of range, the
// end record, and one behind the end that must not be read.
TEST_F(Laue_Reader_Test, StoresReflectionsFromTheTopWithTheirUseCodes) {
  Sets({Set_1, "Laue set 2\n  -1  2  2  30.0  3.0  0  1.6  0  45.0  3.2  0  0\n"});
  READ_LAUE_INTENS(run, 1, 1);
  // Four records of set 1 stand before its 0 0 0 line and one comes from set 2. Excluded
  // reflections are stored too, with use code 0, so they are part of the 5.
  ASSERT_EQ(run.Reflections.NREF_INT(1, 1), 5);
  EXPECT_EQ(run.Reflections.IREFS(100, 1), Refl_Code(1, 1, 1, 0, 1));
  // Spells out the packing: h, k and l each take one byte with 128 added, so 1 1 0 becomes 129,
  // 129, 128 below the leading byte.
  EXPECT_EQ(run.Reflections.IREFS(100, 1), 9 * (1 << 24) + 129 * 65536 + 129 * 256 + 128);
  EXPECT_FLOAT_EQ(run.Reflections.FOBS(100, 1), 100.0f);
  EXPECT_FLOAT_EQ(run.Reflections.SIGM(100, 1), 2.0f);
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, Refl_Col::Inv_Sin2_Theta, 1), 16.0f);  // 4 (d/lambda)^2
  // sin(theta)/lambda is 1 / (2 d), which is 0.25 for d = 2.0.
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, Refl_Col::Stl, 1), 0.25f);
  EXPECT_FLOAT_EQ(run.Reflections.REFS(100, Refl_Col::Wavelength, 1), 1.0f);
  EXPECT_FLOAT_EQ(run.Profile_Work.HALFL(100, 1), 2.0f);
  // From here on the extra columns r3, r5, beta, r8 and r9 of the record are found again in arrays
  // of the profile work record.
  EXPECT_FLOAT_EQ(run.Profile_Work.HALFG(100, 1), 0.1f);
  EXPECT_FLOAT_EQ(run.Profile_Work.ALFI(100, 1), 0.5f);
  EXPECT_FLOAT_EQ(run.Profile_Work.BETI(100, 1), 60.0f);
  EXPECT_FLOAT_EQ(run.Profile_Work.SL_I(100, 1), 0.8f);
  EXPECT_FLOAT_EQ(run.Profile_Work.DL_I(100, 1), 0.9f);
  EXPECT_EQ(run.Reflections.ICOD(100, 1), 1);
  EXPECT_EQ(run.Reflections.ICOD(99, 1), 0);           // 1 0 0 is absent in P 21 21 21
  EXPECT_FLOAT_EQ(run.Reflections.SIGM(98, 1), 2.0f);  // sigma 0 replaced
  EXPECT_EQ(run.Reflections.ICOD(97, 1), 0);           // lambda 4.0 is beyond Lambda_max
  // IWW keeps the number of the set a reflection came from, 1 for this row and 2 for the row below
  // it.
  EXPECT_EQ(run.Patterns.IWW(97, 1), 1);
  // The end record closes set 1; set 2 follows below it; lambda = Lambda_max is inside.
  EXPECT_EQ(run.Reflections.IREFS(96, 1), Refl_Code(1, -1, 2, 2, 1));
  EXPECT_EQ(run.Reflections.ICOD(96, 1), 1);
  EXPECT_EQ(run.Patterns.IWW(96, 1), 2);
  const Int_File_Data_Type& st = run.Reflections.INT_FILE_DATA(1, 1);
  // Counted: 1 1 0 (100/2), 2 1 1 (40/2) and -1 2 2 (30/3, I = 10 sigma).
  EXPECT_EQ(st.Nobserv, 3);
  // The sum takes in the used observations only, 100 + 40 + 30. The absent 1 0 0 is left out
  // although its intensity is 50 sigma.
  EXPECT_FLOAT_EQ(st.SumF2, 170.0f);
  // With variance weights each term is (I / sigma)^2, here 50^2, 20^2 and 10^2.
  EXPECT_FLOAT_EQ(st.SumF2w, 2500.0f + 400.0f + 100.0f);
  EXPECT_FLOAT_EQ(st.SumF, 10.0f + std::sqrt(40.0f) + std::sqrt(30.0f));
  // The 4 in the middle comes from the sigma of 2 that replaced the zero in the file, so the
  // replaced value also enters the mean.
  EXPECT_FLOAT_EQ(st.Mean_Variance, (4.0f + 4.0f + 9.0f) / 3.0f);
  EXPECT_TRUE(run.Intensities.LAUE_FILES_READ(1));
  const std::string out = Listing();
  EXPECT_NE(out.find("\n => Reading Laue (or monochromatic) raw intensity data:\n"), std::string::npos);
  EXPECT_NE(out.find(" -> Reflection: (   1   0   0) with intensity:       50.00(        1.00)  of set  1 is "
                     "forbidden (excluded)"),
            std::string::npos);
  EXPECT_NE(out.find(" -> Reflection: (   1   2   3) with intensity:        9.00(        1.00)  of set  1 is "
                     "excluded\n    because it is outside then considered wavelength range. Observed Lambda = 4.00000"),
            std::string::npos);
  EXPECT_NE(out.find(" -> Reflections included only when F2> 3.0* sF2"), std::string::npos);
  EXPECT_NE(out.find(" -> Nobserv (I>n*sigma):      3 -> Total Number of reflections:          5"), std::string::npos);
  EXPECT_NE(out.find(" => Conventional weight: w(H)=1.0/Variance(GobsH)"), std::string::npos);
  // No limit on d was set for the phase, so the listing must not mention one.
  EXPECT_EQ(out.find("dmin"), std::string::npos);
  EXPECT_NE(Read("messages.txt").find(" => Reading Laue intensities from file "), std::string::npos);
}

// Monochromatic data carry no wavelength range: every wavelength is kept.
TEST_F(Laue_Reader_Test, MonochromaticDataKeepTheirReflections) {
  Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
  it.Inc_Spect = 0;
  it.Lambda_min = it.Lambda_max = 0.0f;
  // The second record has a wavelength of zero, which would be a division by zero in 4 (d /
  // lambda)^2.
  Sets({"mono\n 1 1 0  100 2  0 2.0 0 0 0.84 0 0\n 2 1 1  40 2  0 1.5 0 0 0.0 0 0\n"});
  READ_LAUE_INTENS(run, 1, 1);
  ASSERT_EQ(run.Reflections.NREF_INT(1, 1), 2);
  EXPECT_EQ(run.Reflections.ICOD(100, 1), 1);
  EXPECT_EQ(run.Reflections.ICOD(99, 1), 1);
  EXPECT_FLOAT_EQ(run.Reflections.REFS(99, Refl_Col::Inv_Sin2_Theta, 1), 0.0f);  // no wavelength, no 1/sin^2(theta)
  EXPECT_EQ(run.Reflections.INT_FILE_DATA(1, 1).Nobserv, 2);
  EXPECT_EQ(Listing().find("wavelength range"), std::string::npos);
}

// Absences by job and magnetic description; the d limit; Rmub * sigma exactly is counted.
TEST_F(Laue_Reader_Test, AbsencesFollowTheJobAndTheMagneticDescription) {
  // Each row gives the kind of phase, Ireps, Mag and the expected use code of the absent 1 0 0. It
  // stays 1 for kind 1, becomes -1 where Ireps or Mag describes a magnetic part, and is 0 where
  // the absence excludes it.
  const struct {
    std::int32_t jbt, ireps, mag, icod;
  } cases[] = {{1, 0, 0, 1}, {0, 2, 0, -1}, {0, 0, 1, -1}, {0, 0, 0, 0}, {10, 0, 0, 0}, {4, 1, 0, -1}};
  for (const auto& c : cases) {
    // Repeats the set-up for each case, which also replaces the listing; otherwise the word
    // forbidden from an earlier case would still be found in a later one.
    SetUp();
    run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(c.jbt);
    run.Model.Phase_Data_Set(1).Items.Ireps = c.ireps;
    run.Model.Phase_Data_Set(1).Items.Mag = c.mag;
    run.Model.Phase_Pattern_Data(1, 1).Items.Dmin_Nuc = 1.5f;
    // The first record has d exactly at the limit of 1.5 and an intensity of exactly 3 sigma, so
    // it tests both boundaries; the second lies just below the limit on d.
    Sets({"t\n 1 0 0  30 10  0 1.5 0 0 1.0 0 0\n 1 1 0  30 10  0 1.49 0 0 1.0 0 0\n"});
    READ_LAUE_INTENS(run, 1, 1);
    ASSERT_EQ(run.Reflections.NREF_INT(1, 1), 1) << c.jbt;  // d = 1.49 < dmin is skipped
    EXPECT_EQ(run.Reflections.ICOD(100, 1), c.icod) << c.jbt << " " << c.ireps << " " << c.mag;
    // A code of -1 still counts as an observation; only code 0 keeps a reflection out of the
    // statistics.
    EXPECT_EQ(run.Reflections.INT_FILE_DATA(1, 1).Nobserv, c.icod != 0 ? 1 : 0);
    const std::string out = Listing();
    EXPECT_EQ(out.find("forbidden") != std::string::npos, c.icod == 0);
    EXPECT_NE(out.find(" => Only reflections with d > dmin:  1.5000 Angstroms are considered"), std::string::npos);
    // Balances the SetUp of this pass. The framework runs TearDown once more at the end of the
    // test, which works because its resets and the removal of a missing directory can be repeated.
    TearDown();
  }
}

// Satellites: the nvk field, a 000 satellite is stored, the parts split, unit weights.
TEST_F(Laue_Reader_Test, SatellitesAndUnitWeights) {
  // With a nonzero Nvk each record has a fourth index after h, k and l.
  run.Model.Phase_Data_Set(1).Items.Nvk = 2;
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(1);
  run.Model.Pattern_Data_Set(1).Items.Iwg = Weight_Scheme::Calculated;
  // The end record needs all four indices to be zero: 0 0 0 2 is a satellite and is kept, while 0
  // 0 0 0 ends the set and hides the record behind it.
  Sets({"k\n 1 1 0 0  100 2  0 2 0 0 1 0 0\n 0 0 0 2  16 4  0 2 0 0 1 0 0\n 0 0 0 0 0 0 0 1 0 0 1 0 0\n"
        " 1 1 1 0  1 1 0 2 0 0 1 0 0\n"});
  READ_LAUE_INTENS(run, 1, 1);
  ASSERT_EQ(run.Reflections.NREF_INT(1, 1), 2);
  EXPECT_EQ(run.Reflections.IHKL(99, 1), 2);
  const Int_File_Data_Type& st = run.Reflections.INT_FILE_DATA(1, 1);
  // The fourth index splits the sums: 0 counts as nuclear and any other value here, such as 2, as
  // magnetic.
  EXPECT_EQ(st.Nobserv_Nuc, 1);
  EXPECT_EQ(st.Nobserv_Mag, 1);
  EXPECT_FLOAT_EQ(st.SumF_Mag, 4.0f);
  // The variances are 2^2 = 4 and 4^2 = 16, whose mean is 10.
  EXPECT_FLOAT_EQ(st.Mean_Variance, 10.0f);
  // The terms are (100 / 2)^2 = 2500 and (16 / 4)^2 = 16, and the mean variance of 10 divides
  // their sum, which gives the 251.6 looked for in the listing.
  EXPECT_FLOAT_EQ(st.SumF2w, (2500.0f + 16.0f) / 10.0f);
  EXPECT_FLOAT_EQ(st.SumF2w_Mag, 16.0f / 10.0f);
  const std::string out = Listing();
  EXPECT_NE(out.find(" => Normalized Unit(equal) weight for all reflections: w=1.0/MeanVariance\n"
                     "    Mean Variance for unit Weighting:        10.0"),
            std::string::npos);
  EXPECT_NE(out.find(" SumF2w:       251.6"), std::string::npos);
}

// A multiphase pattern: the first call takes every observation with its phase code, the
// second stores nothing; phases 9 to 16 carry negative codes.
TEST_F(Laue_Reader_Test, MultiphaseObservationsGoToTheFirstPhaseBlock) {
  run.Model.Pattern_Data_Set(1).Items.Multiphase = 1;
  run.Model.Phase_Data_Set(2).Items.Jbt = Kind_Of(1);
  // In a multiphase pattern each record ends with a phase code. It is read as a real number and
  // its fraction is dropped, so 1.9 means phase 1.
  Sets({"m\n 1 1 0  100 2  0 2 0 0 1 0 0  1.9\n 2 1 1  40 2  0 2 0 0 1 0 0  2\n"});
  READ_LAUE_INTENS(run, 1, 1);
  ASSERT_EQ(run.Reflections.NREF_INT(1, 1), 2);
  EXPECT_EQ(run.Reflections.Code_ph(100, 1), 1);
  EXPECT_EQ(run.Reflections.Code_ph(99, 1), 2);
  // The second call must leave phase 2 empty, because its observation is already stored under
  // phase 1 with code 2; storing it again would count it twice.
  READ_LAUE_INTENS(run, 1, 2);
  EXPECT_EQ(run.Reflections.NREF_INT(2, 1), 0);
  EXPECT_EQ(run.Reflections.INT_FILE_DATA(2, 1).Nobserv, 0);
  EXPECT_NE(Listing().find(" -> Nobserv (I>n*sigma):      0 -> Total Number of reflections:          0"),
            std::string::npos);
  // The packed code has room for eight phases, and the sign carries the rest: phase 9 has the same
  // digits as phase 1 with a minus sign.
  EXPECT_EQ(Refl_Code(9, 1, 1, 0, 1), -Refl_Code(1, 1, 1, 0, 1));
}

// A phase code outside the phases, however large, ends the run at its line.
TEST_F(Laue_Reader_Test, MultiphaseCodesOutsideThePhasesEndTheRun) {
  run.Model.Pattern_Data_Set(1).Items.Multiphase = 1;
  // With two phases the valid codes are 1 and 2. The huge values do not fit an integer, and
  // converting them would be undefined, so the range has to be tested on the real number first.
  for (const char* code : {"0", "3", "-1", "7.8e18", "1e30", "-1e30"}) {
    Sets({std::string("m\n 1 1 0  100 2  0 2 0 0 1 0 0  ") + code + "\n"});
    const test::Stop_Type stop = test::Stop_With_Messages([this] { READ_LAUE_INTENS(run, 1, 1); });
    EXPECT_TRUE(stop.Stopped) << code;
    EXPECT_THAT(stop.Messages, ::testing::HasSubstr("set1.int, line 2: the phase of an observation must lie between 1 and 2"))
        << code;
  }
}

// Reading stops at a line that is not a record; the lines lost after it are reported.
TEST_F(Laue_Reader_Test, AnUnreadableLineEndsTheFileAndIsReported) {
  // The second record breaks off before its wavelength. The third is complete but must not be
  // read, since reading does not resume after a bad line.
  Sets({"t\n 1 1 0  100 2  0 2 0 0 1 0 0\n 2 1 1  40 2  0 2 0 0\n 1 1 1  40 2  0 2 0 0 1 0 0\n"});
  READ_LAUE_INTENS(run, 1, 1);
  EXPECT_EQ(run.Reflections.NREF_INT(1, 1), 1);
  // Unlike a wrong phase code this does not stop the run, so the message is the only sign that
  // records were lost.
  EXPECT_NE(Read("messages.txt").find("set1.int: reading ended at line 3"), std::string::npos);
}

// Each body breaks one rule: no reflection after the title, no title at all, an index too large
// for its byte in the packed code (300 + 128 is over 255), and a negative d-spacing.
TEST_F(Laue_Reader_Test, FilesThatEndTheRun) {
  const struct {
    const char* body;
    const char* message;
  } cases[] = {
      {"title only\n", "Zero reflections!!"},
      {"", "has no title line"},
      {"t\n 1 1 300  1 1 0 2 0 0 1 0 0\n", "set1.int, line 2: Miller indices"},
      {"t\n 1 1 0  1 1 0 -2 0 0 1 0 0\n", "set1.int, line 2: the d-spacing"},
  };
  for (const auto& c : cases) {
    Sets({c.body});
    // Runs the reader so that its stop is caught and returned together with the messages, which
    // lets the loop go on to the next case.
    const test::Stop_Type stop = test::Stop_With_Messages([this] { READ_LAUE_INTENS(run, 1, 1); });
    EXPECT_TRUE(stop.Stopped) << c.body;
    EXPECT_THAT(stop.Messages, ::testing::HasSubstr(c.message)) << c.body;
  }
  // More reflections than the arrays hold beside the generated ones of phase 1.
  run.Reflections.NREF(1, 1) = 99;
  Sets({"t\n 1 1 0  100 2  0 2 0 0 1 0 0\n 2 1 1  40 2  0 2 0 0 1 0 0\n"});
  // Of the 100 rows 99 are taken by generated reflections, so the second of the two records has no
  // row left. The call is for phase 2, yet the rows of phase 1 set the limit.
  const test::Stop_Type stop = test::Stop_With_Messages([this] { READ_LAUE_INTENS(run, 1, 2); });
  EXPECT_TRUE(stop.Stopped);
  EXPECT_THAT(stop.Messages, ::testing::HasSubstr("Too many reflections"));
}

}  // namespace
}  // namespace ks
