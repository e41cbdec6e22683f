// Tests of the size, strain and shift model listings of a phase in a pattern: which
// model writes which description, axis, condition and coefficient lines, the count of
// shift conditions that hold for every reflection, and how the profile block chooses them.
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/setup/profile_models.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refinement/profile/profile_store.hpp"
#include "refinement/setup/profile_block.hpp"
#include "refinement/setup/tests/setup_test_support.hpp"

namespace ks {
namespace {

using test::Count_Containing;

// The tests set fields of phase 1 and pattern 1 in the run record that Test_Run returns, run a
// listing routine through Listing, and compare the lines it wrote. The record is held by
// reference, so its contents outlast a test object and SetUp has to put back whatever a test may
// have changed.
class Profile_Models_Test : public ::testing::Test {
 protected:
  /// The run record the test sets up and passes to the routines it tests.
  ks::Run_Type& run = ks::test::Test_Run();

  // Tests that loop over a table call this by hand before each case, because the framework runs it
  // once per test. It assigns whole default values, so it can be repeated at any point.
  void SetUp() override {
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 1;
    run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
    run.Model.Pattern_Data_Set(1).Items = Pattern_Items_Type{};
    run.Model.Phase_Data_Set(1).Items = Phase_Items_Type{};
    run.Model.Phase_Data_Set(1).Size_Cond = {};
    run.Model.Phase_Data_Set(1).Shift_Cond = {};
    run.Model.Phase_Pattern_Data(1, 1) = Phase_Pattern_Type{};
    run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
    run.Model.Phase_Pattern_Data(1, 1).Items.Npr = Shape_Of(5);
    run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f};
    // The listings print the values and codes of these slots, so a coefficient left by one case
    // would turn up in the lines of another.
    for (std::int32_t s = 1; s <= 100; ++s) run.Model.PHASE_PARAMS(1, s, 1) = Param_Slot_Type{};
  }
  Phase_Items_Type& Ph() { return run.Model.Phase_Data_Set(1).Items; }
  // The first number put in a slot is printed as the parameter and the second as its code: {0.5,
  // 11, 0} in LorSiz gives "Size-param: 0.500000" and "Code: 11.00".
  Param_Slot_Type& S(std::int32_t slot) { return run.Model.PHASE_PARAMS(1, slot, 1); }
  // Runs f while a Caught_Output is open and returns what was written as separate lines. They are
  // taken as soon as f returns, so f must finish its writing before that.
  template <class F>
  static std::vector<std::string> Listing(const std::string& tag, F&& f) {
    test::Caught_Output out(tag);
    f();
    return test::Listing_Of(out);
  }
};

TEST_F(Profile_Models_Test, SizeModelLinesByModel) {
  struct Case {
    std::int32_t model;
    std::size_t lines;        // lines written in all
    const char* description;  // first description line, or nullptr
  };
  // The totals are sums of the parts of a listing. For -3 these are the model line and empty line,
  // seven description lines, one heading and three conditions, 13 in all. For the harmonic models
  // 17 and 15 the last term stands for one or two groups of three lines: labels, values and codes.
  const Case cases[] = {
      {0, 0, nullptr},
      {30, 2, nullptr},  // the model line and the empty line only
      {-14, 4, " => Only (HKL) of the same parity are free "},
      {14, 4, " => Only (HKL) with h=2n+1 or k=2m+1 and l=2n+1 "},
      {8, 3, " => Only satellites are broadened by size effects"},
      {1, 7, " => Platelet-like size effect: Lorentzian FWHM"},
      {-1, 7, " => Needle-like size effect: Lorentzian FWHM"},
      {-3, 2 + 7 + 1 + 3, " =>  Broadening of Bragg reflections according to the expressions: "},
      {-9, 2 + 7 + 1 + 9, " =>  Broadening of Bragg reflections according to the expressions: "},
      {17, 2 + 6 + 2 + 3, " => Cubic Anisotropic Broadening using Cubic Harmonics up"},
      {15, 2 + 4 + 2 + 6, " => Lorentzian broadening for Monoclinic with b-axis up to"},
  };
  for (const Case& c : cases) {
    SetUp();
    Ph().Size_Model = static_cast<ks::Size_Broadening>(c.model);
    const auto lines = Listing("size_" + std::to_string(c.model), [&] { PROFILE_SIZE_LISTING(run.Model, 1, 1); });
    EXPECT_EQ(lines.size(), c.lines) << c.model;
    // Model 0 writes nothing, so the checks below would index an empty vector.
    if (c.lines == 0) continue;
    EXPECT_EQ(lines[0], " => The " + std::to_string(c.model) + "th model for size is used");
    EXPECT_EQ(lines[1], " ");
    if (c.description) {
      ASSERT_GE(lines.size(), 3u);
      EXPECT_EQ(lines[2], c.description) << c.model;
    }
  }
}

TEST_F(Profile_Models_Test, SizeConditionsListTheirParameters) {
  Ph().Size_Model = ks::Size_Broadening::Conditions_3;
  auto& cond = run.Model.Phase_Data_Set(1).Size_Cond;
  // The first triple is printed as the additional condition, and the five numbers are the factors
  // of H, K, L and n and the remainder. This entry therefore reads 1 H + 0 K + 0 L = 2 n +/- 1
  // with the additional condition 0 0 0.
  cond[0] = {{0, 0, 0}, {1, 0, 0, 2, 1}};
  cond[1] = {{1, 2, 3}, {0, 1, 1, 2, 0}};
  cond[2] = {{0, 0, 0}, {0, 0, 1, 3, 0}};
  cond[3] = {{0, 0, 0}, {9, 9, 9, 9, 9}};  // beyond the model's three conditions
  // Four slots are filled for a model of three conditions, with values 0.5, 1.0, 1.5 and 2.0. A
  // loop that ran one step too far would add a fourteenth line holding 2.0 and code 44.
  for (std::int32_t i = 0; i < 4; ++i)
    S(Phase_Slot::LorSiz + i) = {0.5f * static_cast<float>(i + 1), 11.0f * static_cast<float>(i + 1), 0};
  const auto lines = Listing("size_cond", [&] { PROFILE_SIZE_LISTING(run.Model, 1, 1); });
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[9], " => Size-Broadening hkl-conditions and corresponding size parameter (p=1000/D): ");
  EXPECT_EQ(lines[10],
            "  1 H +   0 K +   0 L =   2 n +/-   1 ;    Size-param:    0.500000  Code:      11.00  Additional condition:"
            "   0   0   0");
  EXPECT_EQ(lines[11],
            "  0 H +   1 K +   1 L =   2 n +/-   0 ;    Size-param:    1.000000  Code:      22.00  Additional condition:"
            "   1   2   3");
  EXPECT_NE(lines[12].find("Size-param:    1.500000  Code:      33.00"), std::string::npos) << lines[12];
  // The fourth condition is the one that holds nines, so this text would show it had been listed.
  EXPECT_EQ(Count_Containing(lines, "   9 n"), 0);
}

TEST_F(Profile_Models_Test, HarmonicSizeCoefficients) {
  Ph().Size_Model = ks::Size_Broadening::Harmonics_Trigonal_3m;
  // Nine slots are filled but the value line ends at 0.750000, which is 0.125 * 6: this model
  // lists seven coefficients, and the last two slots show up if it reads further.
  for (std::int32_t i = 0; i < 9; ++i)
    S(Phase_Slot::LorSiz + i) = {0.125f * static_cast<float>(i), static_cast<float>(i), 0};
  const auto lines = Listing("size_16", [&] { PROFILE_SIZE_LISTING(run.Model, 1, 1); });
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[6], " => Coefficients of Spherical Harmonics for anisotropic size ");
  EXPECT_EQ(lines[7], "    broadening for a trigonal lattice (hexagonal setting)");
  // Just the end of the label line is compared: the last label belongs to the seventh coefficient.
  EXPECT_EQ(lines[8].substr(lines[8].size() - 4), "Y66+");
  EXPECT_EQ(lines[9], "    0.000000    0.125000    0.250000    0.375000    0.500000    0.625000    0.750000");
  EXPECT_EQ(lines[10], "      0.0000      1.0000      2.0000      3.0000      4.0000      5.0000      6.0000");
  // Model 21: a second label line with the two coefficients of slots 57 and 58.
  SetUp();
  Ph().Size_Model = ks::Size_Broadening::Harmonics_Tetragonal;
  // This is the second slot of the second group, so 2.5 and 81 must stand below Y64- while the
  // first column, left at zero by SetUp, stays 0.
  S(Phase_Slot::LorSiz + 7) = {2.5f, 81.0f, 0};
  const auto t = Listing("size_21", [&] { PROFILE_SIZE_LISTING(run.Model, 1, 1); });
  // Two opening lines, six of description and two of heading put the first group at indices 10 to
  // 12 and the second at 13 to 15.
  ASSERT_EQ(t.size(), 2u + 6u + 2u + 6u);
  EXPECT_EQ(t[13], "    Y64+       Y64-");
  EXPECT_EQ(t[14], "    0.000000    2.500000");
  EXPECT_EQ(t[15], "      0.0000     81.0000");
}

TEST_F(Profile_Models_Test, StrainModelLinesByModel) {
  struct Case {
    std::int32_t str, model;
    std::size_t lines;
  };
  // Str and the model number decide together: model 7 gives eight lines with Str 0 and none with
  // Str 1.
  const Case cases[] = {
      {0, 0, 0},          // nothing
      {0, 7, 2 + 4 + 2},  // model line, empty line, four lines, axis line, empty line
      {0, 12, 2},         // only the model line and the empty line
      {0, 9, 2 + 7},
      {0, 11, 2 + 10},
      {1, 7, 0},  // the generalised form is listed with the codes
  };
  for (const Case& c : cases) {
    SetUp();
    Ph().Str = static_cast<Size_Strain>(c.str);
    ks::Set_Strain_Model(Ph(), c.model);
    // The axis is set for all the cases, yet the line counts leave room for it with model 7 alone.
    Ph().Strain_Axis = {1.0f, 0.0f, 1.0f, 0.0f};
    const auto lines = Listing("strain", [&] { PROFILE_STRAIN_LISTING(run.Model, 1, 1); });
    ASSERT_EQ(lines.size(), c.lines) << c.str << " " << c.model;
    if (c.lines == 0) continue;
    EXPECT_EQ(lines[0], " => The " + std::to_string(c.model) + "th model for strain is used");
    if (c.model == 7) {
      EXPECT_EQ(lines[2], " => Uniaxial strain along a direction [S1,S2,S3] ");
      EXPECT_EQ(lines[6], " => Microstrain axis:     1.0000    0.0000    1.0000");
      EXPECT_EQ(lines[7], " ");
    }
  }
}

TEST_F(Profile_Models_Test, ShiftListingByModel) {
  struct Case {
    std::int32_t model;
    const char* description;  // first line after the model line
    std::size_t lines;
  };
  // The terms are the model line, the description, the two lines of parameters and codes, and for
  // -1 one axis line. A number without a model still gets its parameter and code lines after the
  // "Sorry" line, hence 1 + 1 + 2.
  const Case cases[] = {
      {-1, " => Uniaxial shifts along a direction [S1,S2,S3] ", 1 + 5 + 2 + 1},
      {2, " =>  Shift of Bragg reflections of the form (Ishif= 2): ", 1 + 4 + 2},
      {-102, " =>  Shifts of Bragg reflections according to the expressions: ", 1 + 8 + 2},
      {114, " =>  Shifts of Bragg reflections according to the expressions: ", 1 + 8 + 2},
      {50, " ==> Sorry, no shift model available!     50", 1 + 1 + 2},
      {-11, " ==> Sorry, no shift model available!    -11", 1 + 1 + 2},
  };
  for (const Case& c : cases) {
    SetUp();
    Ph().ModS = static_cast<ks::Shift_Model>(c.model);
    Ph().Shift_Axis = {0.0f, 0.0f, 1.0f, 0.0f};
    S(Phase_Slot::Shift1) = {0.25f, 31.0f, 0};
    const auto lines = Listing("shift", [&] { PROFILE_SHIFT_LISTING(run.Model, 1, 1); });
    ASSERT_EQ(lines.size(), c.lines) << c.model;
    EXPECT_EQ(lines[0], " => The " + std::to_string(c.model) + "th model for hkl-dependent Shift is used");
    EXPECT_EQ(lines[1], c.description) << c.model;
    EXPECT_EQ(Count_Containing(lines, " => Shift parameters:   0.250000       0.00000       0.00000    "), 1);
    EXPECT_EQ(Count_Containing(lines, "              Codes :          31.00          0.00          0.00"), 1);
    EXPECT_EQ(Count_Containing(lines, " => Shift-cos(1) or Shift-sin(-1) axis:     0.0000    0.0000    1.0000"),
              c.model == -1 ? 1 : 0);
    EXPECT_EQ(Count_Containing(lines, "Shift conditions"), 0);
  }
}

// Conditions whose n1, n2 and n3 are all 0 hold for every reflection: they are counted
// for the peak-shift routine, which reads the count through the phase's settings.
TEST_F(Profile_Models_Test, ShiftConditionsAndTheirZeroCount) {
  Ph().ModS = ks::Shift_Model::Conditions_3;
  // The count starts from a wrong value on purpose. Ending at 2 shows that the listing counts
  // afresh: adding to the old value would give 9, and leaving it would give 7.
  Ph().N_ZERO_SHIFT_COND = 7;
  // The five numbers are the factors of H, K, L and n and the remainder. The first and third
  // conditions have three zero factors and make the count 2. The fourth lies beyond the model's
  // three conditions and would show as an extra line.
  run.Model.Phase_Data_Set(1).Shift_Cond[0] = {0, 0, 0, 1, 0};
  run.Model.Phase_Data_Set(1).Shift_Cond[1] = {1, 0, 0, 2, 0};
  run.Model.Phase_Data_Set(1).Shift_Cond[2] = {0, 0, 0, 1, 1};
  run.Model.Phase_Data_Set(1).Shift_Cond[3] = {1, 1, 1, 1, 1};
  S(Phase_Slot::Shift_Coefficients) = {0.1f, 51.0f, 0};
  S(Phase_Slot::Shift_Coefficients + 1) = {-0.2f, 61.0f, 0};
  const auto lines = Listing("shift_cond", [&] { PROFILE_SHIFT_LISTING(run.Model, 1, 1); });
  ASSERT_EQ(lines.size(), 1u + 7u + 2u + 1u + 3u);
  EXPECT_EQ(lines[10], " => Shift conditions and shift parameters");
  EXPECT_EQ(lines[11], "  0H +   0K +   0L =   1n +/-   0 ;    Shift-param:    0.100000  Code:      51.00");
  EXPECT_EQ(lines[12], "  1H +   0K +   0L =   2n +/-   0 ;    Shift-param:   -0.200000  Code:      61.00");
  EXPECT_EQ(Ph().N_ZERO_SHIFT_COND, 2);
  // The settings loaded for the phase must carry the same count, because that is where the
  // peak-shift routine finds it.
  EXPECT_EQ(Load_Phase_Settings(run.Model, 1, 1).Shift_Zero_Lines, 2);
}

// The profile block lists the size model for Str 0 and 1 only, and the strain model for
// Str 0 only.
TEST_F(Profile_Models_Test, ProfileBlockChoosesTheModelListings) {
  struct Case {
    std::int32_t str;
    long size, strain;
  };
  for (const Case c : {Case{0, 1, 1}, Case{1, 1, 0}, Case{2, 0, 0}, Case{3, 0, 0}}) {
    SetUp();
    Ph().Str = static_cast<Size_Strain>(c.str);
    // All three models are set in every case, so a listing that is absent can be put down to Str
    // and not to a model number of 0.
    Ph().Size_Model = ks::Size_Broadening::Only_00l;
    ks::Set_Strain_Model(Ph(), 2);
    Ph().ModS = ks::Shift_Model::Coefficient_File;
    const auto lines = Listing("block_models", [&] { PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, 1); });
    EXPECT_EQ(Count_Containing(lines, "th model for size is used"), c.size) << c.str;
    EXPECT_EQ(Count_Containing(lines, "th model for strain is used"), c.strain) << c.str;
    EXPECT_EQ(Count_Containing(lines, "th model for hkl-dependent Shift is used"), 1) << c.str;
  }
}

// The description routines are called directly here, so the "th model" line and the empty line
// that the listings put first are not part of the counts.
TEST_F(Profile_Models_Test, ModelDescriptionsAlone) {
  const auto size = Listing("desc_size", [] {
    LIST_SIZE_MODEL(-5);
    LIST_SIZE_MODEL(23);
  });
  EXPECT_EQ(size.size(), 7u);
  const auto strain = Listing("desc_strain", [] {
    LIST_STRAIN_MODEL(9);
    LIST_STRAIN_MODEL(12);
  });
  // Model 9 gives all seven lines and model 12 none, in step with the totals 2 + 7 and 2 in
  // StrainModelLinesByModel.
  ASSERT_EQ(strain.size(), 7u);
  // With a start position of 0, rfind can match only at the beginning of the string, so this asks
  // whether the line starts with four blanks.
  EXPECT_EQ(strain[1].rfind("    ", 0), 0u);  // the reference line
  EXPECT_NE(strain[1].find("(1987)"), std::string::npos);
  const auto shift = Listing("desc_shift", [] { LIST_SHIFT_MODEL(-10); });
  EXPECT_EQ(shift.size(), 7u);
}

}  // namespace
}  // namespace ks
