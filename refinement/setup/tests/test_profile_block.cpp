// Tests of the profile-parameter block: the heading and value lines of each kind of
// pattern, the fix-ups of X and Y, Pref1 and the scale code, the scale, domain and
// extinction lines, the cell volume, the work matrices and the half-widths of the two
// wavelengths.
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/setup/profile_block.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "refinement/profile/geometric_factor.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/setup/tests/setup_test_support.hpp"

namespace ks {
namespace {

using test::Count_Containing;

// Runs PROFILE_BLOCK, LIST_PROFILE_CODES, SET_UVW_LAMBDA and Cell_Volume_Of on a small run record
// and compares the lines they list, and the parameters they change, with fixed expectations. A
// typical test marks a phase as contributing to a pattern, fills some slots, opens a
// Caught_Output, calls the routine and then reads the captured lines back. The run record is held
// by reference, so fix-ups made by a routine show up in the same slots the test filled. Tests that
// loop over cases call SetUp again first, and their own settings have to come after that call
// because it resets them.
class Profile_Block_Test : public ::testing::Test {
 protected:
  /// The run record the test sets up and passes to the routines it tests.
  ks::Run_Type& run = ks::test::Test_Run();

  // Resets two patterns and two phases: their items, 13 global slots per pattern and 100 slots per
  // phase and pattern. Other members that tests change, such as the metric cell of a phase or its
  // further names, are not put back here.
  void SetUp() override {
    run.Model.NPATTERNS = 2;
    run.Model.NPHASE = 2;
    // Tests of the single-crystal listing replace this job after SetUp; a repeated SetUp turns it
    // back to Profile, so they set it again in each pass of their loop.
    run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
    for (std::int32_t p = 1; p <= 2; ++p) {
      run.Model.Pattern_Data_Set(p).Items = Pattern_Items_Type{};
      for (std::int32_t s = 1; s <= 13; ++s) run.Model.GLOBAL_PARAMS(s, p) = Param_Slot_Type{};
    }
    for (std::int32_t k = 1; k <= 2; ++k) {
      run.Model.Phase_Data_Set(k).Items = Phase_Items_Type{};
      for (std::int32_t p = 1; p <= 2; ++p) {
        run.Model.Phase_Pattern_Data(k, p) = Phase_Pattern_Type{};
        // A cube of edge 5 gives the volume 125 that the constant-wavelength test expects in
        // CELL_VOL.
        run.Model.Phase_Pattern_Data(k, p).Pattern_Cell = {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f};
        for (std::int32_t s = 1; s <= 100; ++s) run.Model.PHASE_PARAMS(k, s, p) = Param_Slot_Type{};
      }
    }
  }
  // Call this after SetUp, which replaces the whole phase-pattern record and with it the
  // contribution flag and the shape. A phase without this call counts as not contributing, which
  // the tests of empty listings rely on.
  void Contributes(std::int32_t k, std::int32_t p, std::int32_t npr) {
    run.Model.Phase_Pattern_Data(k, p).Items.Contribution = 1;
    run.Model.Phase_Pattern_Data(k, p).Items.Npr = Shape_Of(npr);
  }
  // Returns a reference into the run record, so a test can fill a slot before the call and read
  // the repaired value or code from the same place afterwards.
  Param_Slot_Type& S(std::int32_t k, std::int32_t slot, std::int32_t p) { return run.Model.PHASE_PARAMS(k, slot, p); }
};

// SetUp leaves the contribution unset, so the loop over the patterns has nothing to list; even the
// blank line and the heading must be missing.
TEST_F(Profile_Block_Test, APhaseContributingToNoPatternWritesNothing) {
  test::Caught_Output out("pb_none");
  PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, 1);
  EXPECT_TRUE(test::Listing_Of(out).empty());
}

// Phase 1 contributes to pattern 2 but not to pattern 1, so the test also shows that the block
// skips a pattern without contribution and uses the slots and the cell of the right one.
TEST_F(Profile_Block_Test, ConstantWavelengthLinesOfEachContributingPattern) {
  Contributes(1, 2, 5);
  S(1, Phase_Slot::Scale, 2).Value = 0.25f;
  S(1, Phase_Slot::U, 2).Value = 0.01f;
  S(1, Phase_Slot::V, 2).Value = -0.02f;
  S(1, Phase_Slot::W, 2).Value = 0.03f;
  test::Caught_Output out("pb_cw");
  PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, 1);
  const auto lines = test::Listing_Of(out);
  // One blank line, one heading and ten labelled lines make 12; stopping here keeps the indexing
  // below, which reaches lines[11], inside the vector.
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[0], " ");
  EXPECT_EQ(lines[1], " =>-------> PROFILE PARAMETERS FOR PATTERN:  2");
  const char* labels[] = {" => Overall scale factor: ", " => ETA (p-Voigt) OR M (Pearson VII): ",
                          " => Overall temperature factor: ", " => Halfwidth U,V,W: ", " => X and Y parameters: ",
                          " => Direct cell parameters: ", " => Preferred orientation parameters: ",
                          " => Asymmetry parameters     : ", " => Strain parameters        : ",
                          " => Size   parameters        : "};
  for (std::size_t k = 0; k < std::size(labels); ++k) EXPECT_EQ(lines[2 + k].rfind(labels[k], 0), 0u) << lines[2 + k];
  EXPECT_NE(lines[2].find("0.250000"), std::string::npos) << lines[2];
  EXPECT_NE(lines[5].find("-0.200000E-01"), std::string::npos) << lines[5];
  EXPECT_EQ(Count_Containing(lines, "T.O.F."), 0);
  EXPECT_EQ(Count_Containing(lines, "PATTERN:  1"), 0);
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_VOL(1, 2)[0], 125.0f);
}

// Shape 10 on a time-of-flight axis lists variances, Lorentzian terms and the thermal line in
// place of the U, V, W line of a constant-wavelength pattern.
TEST_F(Profile_Block_Test, TimeOfFlightLinesAndTheThermalLine) {
  Contributes(1, 1, 10);
  run.Model.Pattern_Data_Set(1).Items.Uni = X_Unit::Time_Of_Flight;
  test::Caught_Output out("pb_tof");
  PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, 1);
  const auto lines = test::Listing_Of(out);
  EXPECT_EQ(Count_Containing(lines, " => T.O.F. Extinction parameter: "), 1);
  EXPECT_EQ(Count_Containing(lines, " => T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: "), 1);
  EXPECT_EQ(Count_Containing(lines, " => T.O.F. Lorentzian strain and size parameters (LStr,LSiz): "), 1);
  EXPECT_EQ(Count_Containing(lines, " => T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: "), 1);
  // The count stays at one although the block lists the codes as well, because the code line
  // starts with "Codewords - " before the same words and so does not contain this label.
  EXPECT_EQ(Count_Containing(lines, " => Strain parameters s2,s1,s0: "), 1);
  EXPECT_EQ(Count_Containing(lines, " => Thermal alpha0t,beta0t,alpha1t,beta1t ("), 1);
  EXPECT_EQ(Count_Containing(lines, "Halfwidth U,V,W"), 0);
}

// X = -0.1 and Y = 0.2 with the pseudo-Voigt function: both message lines once, X becomes
// 0.001 and Y stays; other functions list negative values unchanged; on a time-of-flight
// pattern the S_L and D_L lines are left out but the repair applies.
TEST_F(Profile_Block_Test, NegativeXAndYOfThePseudoVoigtFunction) {
  // The repair of X and the listing of S_L and D_L are expected separately, since they follow
  // different conditions: shape 12 lists the two parameters without repairing X, and shape 7 on a
  // time-of-flight axis does the reverse.
  struct Case {
    std::int32_t npr, uni;
    bool repaired, sl_lines;
  };
  for (const Case c : {Case{7, 0, true, true}, Case{7, 1, true, false}, Case{5, 0, false, false},
                       Case{12, 0, false, true}}) {
    SetUp();
    Contributes(1, 1, c.npr);
    run.Model.Pattern_Data_Set(1).Items.Uni = static_cast<X_Unit>(c.uni);
    S(1, Phase_Slot::X, 1).Value = -0.1f;
    S(1, Phase_Slot::Y, 1).Value = 0.2f;
    test::Caught_Output out("pb_xy");
    PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, 1);
    // The capture is closed first because both of its files, the listing and the messages, are
    // read back by name here.
    out.Close();
    const auto lines = test::Caught_Output::Read(test::Temp_Path("pb_xy.out"));
    const auto msg = test::Caught_Output::Read(test::Temp_Path("pb_xy.msg"));
    // The repair must reach the stored slot and not just the printed line, because later users of
    // the run record read the slot. Y is positive and keeps its value even though the message
    // names both parameters.
    EXPECT_EQ(S(1, Phase_Slot::X, 1).Value, c.repaired ? 0.001f : -0.1f) << c.npr << " " << c.uni;
    EXPECT_EQ(S(1, Phase_Slot::Y, 1).Value, 0.2f);
    EXPECT_EQ(Count_Containing(msg, " Input X and/or Y parameters negative!"), c.repaired ? 1 : 0);
    EXPECT_EQ(Count_Containing(msg, "(value fixed at 0.001)"), c.repaired ? 1 : 0);
    EXPECT_EQ(Count_Containing(lines, " => Further shape parameters (S_L and D_L):"), c.sl_lines ? 1 : 0);
    EXPECT_EQ(Count_Containing(lines, "    S_L is source width/detector distance"), c.sl_lines ? 1 : 0);
  }
}

// One call lists both patterns of the phase: shape 11 in pattern 1 brings the split pseudo-Voigt
// lines, and shape 4 in pattern 2 brings the further shape parameters.
TEST_F(Profile_Block_Test, ShapeLinesBySplitAndFurtherParameters) {
  Contributes(1, 1, 11);
  Contributes(1, 2, 4);
  test::Caught_Output out("pb_shape");
  PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, 1);
  const auto lines = test::Listing_Of(out);
  EXPECT_EQ(Count_Containing(lines, " => Split pV right halfwidth parameters Ur,Vr,Wr: "), 1);
  EXPECT_EQ(Count_Containing(lines, " => Split pV right EtaR0 and Xr parameters: "), 1);
  EXPECT_EQ(Count_Containing(lines, " => Left and right Par (FWHM ~ Par/tanT):"), 1);
  // The values of pattern 2 and, under the same label, their codes.
  EXPECT_EQ(Count_Containing(lines, " => Further shape parameters :"), 2);
}

TEST_F(Profile_Block_Test, RefinedPref1OfOneBecomesSlightlyLess) {
  struct Case {
    float code;
    std::int32_t nor;
    float pref1, listed;
  };
  // The value changes when three things hold together: an orientation model of 1, a code whose
  // magnitude counts as refined, and a value practically equal to one. The cases put the limit for
  // the code between 0.1, which leaves 1.0 alone, and 0.2, which gives 0.999. The value 1.000005
  // still counts as one, while 1.2 does not, and the sign of the code makes no difference.
  for (const Case c : {Case{21.0f, 1, 1.0f, 0.999f}, Case{-21.0f, 1, 1.000005f, 0.999f}, Case{0.1f, 1, 1.0f, 1.0f},
                       Case{21.0f, 0, 1.0f, 1.0f}, Case{21.0f, 1, 1.2f, 1.2f}, Case{0.2f, 1, 1.0f, 0.999f}}) {
    SetUp();
    Contributes(1, 1, 5);
    run.Model.Pattern_Data_Set(1).Items.Nor = static_cast<Orientation_Model>(c.nor);
    // The initialiser gives the value first and the code second; the other tests that fill whole
    // slots use the same order.
    S(1, Phase_Slot::Pref1, 1) = {c.pref1, c.code, 0};
    test::Caught_Output out("pb_pref");
    PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, 1);
    // Despite the name of the expected field, this checks the value stored in the slot, not the
    // text of the listing.
    EXPECT_EQ(S(1, Phase_Slot::Pref1, 1).Value, c.listed) << c.code << " " << c.nor << " " << c.pref1;
  }
}

// For the kinds 2 and -2 a refined scale code is set to zero, whatever its sign, while kind 0
// keeps its code. A code of 5.0e-8 is too small to count as refined, so it is left as it is and
// gives no message.
TEST_F(Profile_Block_Test, ScaleCodeOfAStoredIntensityPhaseIsFixed) {
  struct Case {
    std::int32_t jbt;
    float code, after;
  };
  for (const Case c : {Case{-2, 11.0f, 0.0f}, Case{2, -0.5f, 0.0f}, Case{0, 11.0f, 11.0f}, Case{2, 5.0e-8f, 5.0e-8f}}) {
    SetUp();
    // Phase 2 is used so that the phase number in the message is really tested; a fixed 1 in the
    // text would fail.
    Contributes(2, 1, 5);
    run.Model.Phase_Data_Set(2).Items.Jbt = Kind_Of(c.jbt);
    S(2, Phase_Slot::Scale, 1).Code = c.code;
    test::Caught_Output out("pb_scale");
    PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, 2);
    const auto msg = test::Messages_Of(out);
    EXPECT_EQ(S(2, Phase_Slot::Scale, 1).Code, c.after) << c.jbt;
    // The message is expected exactly when the code was changed, so after equal to code means no
    // message.
    EXPECT_EQ(Count_Containing(msg, " Scale factor fixed for phase:       2"), c.after == c.code ? 0 : 1) << c.jbt;
  }
}

TEST_F(Profile_Block_Test, SecondWavelengthAndMultiAxialLines) {
  Contributes(1, 1, 5);
  run.Model.Pattern_Data_Set(1).Items.Ratio_Sign = 1;
  run.Model.Pattern_Data_Set(1).Items.Nor = Orientation_Model::Multi_Axial;
  run.Model.Phase_Pattern_Data(1, 1).Items.naxes = 2;
  run.Model.Phase_Pattern_Data(1, 1).Items.N_Int_steps = 20;
  // PO_Axis counts from zero, so this is the direction of the second axis. The first is left unset
  // and appears as the row with the direction 0.00 0.00 0.00.
  run.Model.Phase_Pattern_Data(1, 1).PO_Axis[1] = {1.0f, 1.0f, 0.0f, 0.0f};
  // Axis 2: slots 87 and 88, where the control-file reader keeps them.
  S(1, Phase_Slot::MD_r + 4, 1) = {0.8f, 31.0f, 0};
  S(1, Phase_Slot::Fraction + 4, 1) = {0.4f, 41.0f, 0};
  // The slots of neighbouring axes lie two apart: offset 4 goes with the row of PO_Axis[1], and
  // offset 2 with the row of the first axis. Mixing up the offsets would swap 0.8 and 0.6 between
  // the two expected rows.
  S(1, Phase_Slot::MD_r + 2, 1) = {0.6f, 0.0f, 0};
  test::Caught_Output out("pb_md");
  PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, 1);
  const auto lines = test::Listing_Of(out);
  EXPECT_EQ(Count_Containing(lines, " => U2,V2,W2 for lambda(2) :"), 1);
  EXPECT_EQ(Count_Containing(lines, " =>  March-Dollase multi-axial model for preferred orientation (naxes, NOrstp)   2  20"),
            1);
  EXPECT_EQ(Count_Containing(lines, "!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)"), 1);
  // One row joins the direction, the March-Dollase value with its code, and the fraction with its
  // code: 0.8 and 31 come from the MD_r slot, 0.4 and 41 from the Fraction slot of the same axis.
  EXPECT_EQ(Count_Containing(lines, "  1.00  1.00  0.00     0.80000     31.00     0.40000     41.00"), 1);
  EXPECT_EQ(Count_Containing(lines, "  0.00  0.00  0.00     0.60000      0.00     0.00000      0.00"), 1);
}

// Seven domains: six fractions after "( 1: 6)" and a "( 7:12)" line without values; the
// fractions come from slots 2, 3, 4, 5, 12, 20 ...
TEST_F(Profile_Block_Test, DomainFractionLines) {
  struct Case {
    std::int32_t domains;
    std::vector<std::string> labels;
  };
  // Below seven domains there is one line with its own label. From seven on the labels go in
  // blocks of six up to 24, so 24 domains need four lines. With 25 no fraction line is listed at
  // all.
  const Case cases[] = {
      {3, {" => Domain Fractions ( 1: 5): "}},
      {7, {" => Domain Fractions ( 1: 6): ", "                     ( 7:12): "}},
      {24,
       {" => Domain Fractions ( 1: 6): ", "                     ( 7:12): ", "                     (13:18): ",
        "                     (19:24): "}},
      {25, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    Contributes(1, 1, 5);
    run.Model.RUN_ITEMS.Cry = Run_Job::Single_Crystal;
    run.Model.Phase_Data_Set(1).Items.N_Domains = c.domains;
    // The slots of the fractions are not contiguous. Giving them 0.125, 0.25 and so on up to 0.875
    // makes a wrong slot visible: the sixth fraction must be 0.75, which is stored in slot 20.
    const std::int32_t slots[] = {2, 3, 4, 5, 12, 20, 21};
    for (std::size_t k = 0; k < std::size(slots); ++k) S(1, slots[k], 1).Value = 0.125f * static_cast<float>(k + 1);
    test::Caught_Output out("pb_domains");
    PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, 1);
    out.Close();
    const auto listing = test::Caught_Output::Read(test::Temp_Path("pb_domains.out"));
    // The value lines come before the code words, which repeat the same fraction labels.
    const auto codes = std::find_if(listing.begin(), listing.end(),
                                    [](const std::string& l) { return l.rfind(" ==> CODEWORDS", 0) == 0; });
    // The value section is cut off at the code heading; without that heading the range below would
    // take in the whole listing and the counts would mean something else.
    ASSERT_NE(codes, listing.end());
    const std::vector<std::string> lines(listing.begin(), codes);
    // The search text occurs in the first line of a group but not in its continuation lines, so
    // the full listing has two hits, one for the values and one for the codes, however many lines
    // the fractions need.
    EXPECT_EQ(Count_Containing(listing, "Fractions ("), c.labels.empty() ? 0 : 2) << c.domains;
    EXPECT_EQ(lines[1], " =>-------> SCALE FACTORS, EXTINCTION AND CELL PARAMETERS FOR PATTERN:  1");
    EXPECT_EQ(Count_Containing(lines, " ==> Scale and Domain Fractions:"), 1);
    EXPECT_EQ(Count_Containing(lines, "Fractions ("), c.labels.empty() ? 0 : 1) << c.domains;
    std::size_t found = 0;
    for (const auto& l : lines)
      for (std::size_t k = 0; k < c.labels.size(); ++k)
        if (l.rfind(c.labels[k], 0) == 0) {
          ++found;
          // Each value takes 14 characters, so the text after the label gives the number of
          // values: 84 characters are six fractions.
          const std::size_t values = (l.size() - c.labels[k].size()) / 14;
          // N domains have N - 1 listed fractions, of which 6k are already on earlier lines. For
          // 24 domains the fourth line (k = 3) has 23 - 18 = 5 values; for 7 domains the second
          // line has 6 - 6 = 0. The unsigned difference does not wrap for these cases.
          const std::size_t left = static_cast<std::size_t>(c.domains - 1) - 6 * k;
          EXPECT_EQ(values, c.domains < 7 ? static_cast<std::size_t>(c.domains - 1) : std::min<std::size_t>(6, left))
              << c.domains << " line " << k;
          if (k == 0 && c.domains >= 7) {
            EXPECT_NE(l.find("0.750000"), std::string::npos) << l;  // slot 20
          }
        }
    // Without this count the checks inside the loop would pass unnoticed when no line matches a
    // label.
    EXPECT_EQ(found, c.labels.size()) << c.domains;
    EXPECT_EQ(Count_Containing(lines, " => Extinction  parameters: "), 1);
    EXPECT_EQ(Count_Containing(lines, " => Lambda/2    parameters: "), 1);
    EXPECT_EQ(Count_Containing(lines, "Overall scale factor"), 0);
  }
}

TEST_F(Profile_Block_Test, TwinScaleFactorLinesByTheirCount) {
  // The counts sit on and just past the limits of a line of six: 6 still fits on one line, while
  // 7, 13 and 19 each open another.
  for (std::int32_t nsc : {0, 6, 7, 13, 19, 24}) {
    SetUp();
    Contributes(1, 1, 5);
    run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Integrated_Partial;
    run.Model.Phase_Pattern_Data(1, 1).Items.Num_ScaleFact = nsc;
    test::Caught_Output out("pb_scales");
    PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, 1);
    const auto lines = test::Listing_Of(out);
    // One line is listed even for a count of zero; each exceeded multiple of six adds one. For 13
    // factors this gives 1 + 1 + 1 + 0 = 3 lines of values.
    const long want = 1 + (nsc > 6) + (nsc > 12) + (nsc > 18);
    // Each line of values has its line of codes.
    EXPECT_EQ(Count_Containing(lines, " => Scale factors ("), 2 * want) << nsc;
    // This label has a blank before the colon, which the matching line of codes lacks, so it is
    // found once and not twice.
    EXPECT_EQ(Count_Containing(lines, " => Scale factors (19:24) :"), nsc > 18 ? 1 : 0);
  }
}

TEST_F(Profile_Block_Test, CellVolumeOfObliqueCells) {
  struct Case {
    std::array<float, 6> cell;
  };
  for (const Case c : {Case{{5.0f, 6.0f, 7.0f, 90.0f, 100.0f, 90.0f}}, Case{{4.1f, 5.3f, 6.7f, 81.0f, 97.5f, 113.2f}},
                       Case{{3.0f, 3.0f, 3.0f, 60.0f, 60.0f, 60.0f}}}) {
    orvl::Cell_Type ref;
    orvl::Set_Cell_Metrics({c.cell[0], c.cell[1], c.cell[2]}, {c.cell[3], c.cell[4], c.cell[5]}, ref);
    // The limit is relative to the volume, about 0.002 for the rhombohedral case, whose volume is
    // 27 times the square root of 0.5, or about 19.09.
    EXPECT_NEAR(Cell_Volume_Of(c.cell), ref.Dir_Vol, 1e-4 * ref.Dir_Vol);
  }
  // No cell can have the angles 10, 10 and 170: the term under the square root, 1 minus the
  // squared cosines plus twice their product, is about -3.8. The function must return exactly zero
  // here and not a NaN.
  EXPECT_EQ(Cell_Volume_Of({1.0f, 1.0f, 1.0f, 10.0f, 10.0f, 170.0f}), 0.0f);
}

TEST_F(Profile_Block_Test, WorkMatricesAndCylindricalAbsorption) {
  Contributes(1, 1, 9);
  run.Model.Pattern_Data_Set(1).Items.Uni = X_Unit::Time_Of_Flight;
  run.Model.Pattern_Data_Set(1).Items.Iabscor = 2;
  run.Model.GLOBAL_PARAMS(Global_Slot::Lambda, 1).Value = 1.2f;
  // The angle of 105 degrees makes the orthogonalisation matrices unsymmetric; with a right-angled
  // cell the check of the transposed matrix could not tell it from the matrix itself.
  orvl::Set_Cell_Metrics({4.0f, 5.0f, 6.0f}, {90.0f, 105.0f, 90.0f}, run.Model.Phase_Data_Set(1).Cell);
  // The fill value marks the coefficients as not yet computed, so that results left from an
  // earlier run cannot satisfy the comparison at the end.
  run.Profile.CYL_ABS_K.fill(-1.0f);
  test::Caught_Output out("pb_matrices");
  PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, 1);
  const auto& c = run.Model.Phase_Data_Set(1).Cell;
  const auto& w = run.Cycle_Setup.PHASE_WORK_MATRICES(1);
  EXPECT_EQ(w.Cr_Orth, c.Cr_Orth_cel);
  EXPECT_EQ(w.Orth_Cr, c.Orth_Cr_cel);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(w.Orth_Cr_T[i][j], c.Orth_Cr_cel[j][i]);
  // The expected argument 0.6 is half of the wavelength 1.2 set above.
  EXPECT_EQ(run.Profile.CYL_ABS_K, Cyl_Absorption_Coeff(0.6f));
}

// The triples of the two wavelengths; a later phase overwrites those of an earlier one.
TEST_F(Profile_Block_Test, HalfWidthsOfTheTwoWavelengths) {
  // The numbers encode their origin: tens for U, V, W and hundreds for the second triple,
  // multiplied by the phase, plus the position. Thus 202 can only be the third half-width of the
  // second wavelength of phase 2.
  for (std::int32_t k = 1; k <= 2; ++k)
    for (std::int32_t s = 0; s < 3; ++s) {
      S(k, Phase_Slot::U + s, 1).Value = static_cast<float>(10 * k + s);
      S(k, Phase_Slot::U2 + s, 1).Value = static_cast<float>(100 * k + s);
    }
  SET_UVW_LAMBDA(run.Model, run.Profile_Work, 1, 1);
  EXPECT_EQ(run.Profile_Work.UVW_LAMBDA(1, 1), 10.0f);
  // Without a second wavelength, entries 4 to 6 repeat the first triple, so entry 6 is W = 12 and
  // not the 102 stored in the second triple.
  EXPECT_EQ(run.Profile_Work.UVW_LAMBDA(6, 1), 12.0f);
  run.Model.Pattern_Data_Set(1).Items.Ratio_Sign = 1;
  // The result is indexed by pattern and not by phase, so this call replaces the values of phase
  // 1. With Ratio_Sign set, entries 4 to 6 now come from the slots starting at U2.
  SET_UVW_LAMBDA(run.Model, run.Profile_Work, 2, 1);
  EXPECT_EQ(run.Profile_Work.UVW_LAMBDA(1, 1), 20.0f);
  EXPECT_EQ(run.Profile_Work.UVW_LAMBDA(3, 1), 22.0f);
  EXPECT_EQ(run.Profile_Work.UVW_LAMBDA(4, 1), 200.0f);
  EXPECT_EQ(run.Profile_Work.UVW_LAMBDA(6, 1), 202.0f);
}

// ---------------------------------------------------------------------------
// Refinement codes of the profile parameters
// ---------------------------------------------------------------------------

TEST_F(Profile_Block_Test, CodesOfAPhaseThatDoesNotContributeAreNotListed) {
  test::Caught_Output out("codes_none");
  LIST_PROFILE_CODES(run.Model, 1, 1);
  EXPECT_TRUE(test::Listing_Of(out).empty());
}

// The strain line carries the codes of Str1 to Str3 only with Str = 0; the cell line the
// codes of the internal cell slots.
TEST_F(Profile_Block_Test, ConstantWavelengthCodeLines) {
  for (std::int32_t str : {0, 1}) {
    SetUp();
    Contributes(1, 1, 5);
    run.Model.Phase_Data_Set(1).Items.Str = static_cast<Size_Strain>(str);
    // The code 10s + 1 shows the slot it comes from: slot 6 gives 61 and slot 11 gives 111, which
    // fixes both the range and the order on the cell line.
    for (std::int32_t s = 6; s <= 11; ++s) S(1, s, 1).Code = 10.0f * static_cast<float>(s) + 1.0f;
    for (std::int32_t s = 18; s <= 20; ++s) S(1, s, 1).Code = 10.0f * static_cast<float>(s) + 1.0f;
    S(1, Phase_Slot::Scale, 1).Code = 11.0f;
    test::Caught_Output out("codes_cw");
    LIST_PROFILE_CODES(run.Model, 1, 1);
    const auto lines = test::Listing_Of(out);
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0], " ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#  1");
    EXPECT_EQ(lines[1], " => Overall scale factor:          11.00");
    EXPECT_EQ(lines[6], " => Direct cell parameters:          61.00         71.00         81.00         91.00"
                        "        101.00        111.00");
    // With Str = 1 the strain line keeps its three columns but shows zeros, although slots 18 to
    // 20 hold codes; a generalized strain section is listed in addition.
    EXPECT_EQ(lines[9], str == 0 ? " => Strain parameters        :         181.00        191.00        201.00"
                                 : " => Strain parameters        :           0.00          0.00          0.00");
    EXPECT_EQ(lines[10], " => Size   parameters        :           0.00          0.00");
    EXPECT_EQ(Count_Containing(lines, "Generalized Strain"), str == 0 ? 0 : 1) << str;
  }
}

TEST_F(Profile_Block_Test, TimeOfFlightCodesWithTheThermalAndStrainLines) {
  Contributes(1, 1, 10);
  run.Model.Pattern_Data_Set(1).Items.Uni = X_Unit::Time_Of_Flight;
  ks::Set_Strain_Model(run.Model.Phase_Data_Set(1).Items, 9);
  S(1, Phase_Slot::Strain_Lorentzian, 1) = {0.5f, 71.0f, 0};
  S(1, Phase_Slot::Str4, 1) = {1.5f, 81.0f, 0};
  S(1, Phase_Slot::Alph0t, 1).Code = 91.0f;
  test::Caught_Output out("codes_tof");
  LIST_PROFILE_CODES(run.Model, 1, 1);
  const auto lines = test::Listing_Of(out);
  // One heading, twelve code lines, one thermal line, two lines of additional strain and two of
  // Lorentzian strain give 18, so the indices up to 17 used below exist.
  ASSERT_EQ(lines.size(), 1u + 12u + 1u + 2u + 2u);
  EXPECT_EQ(lines[1], " => Codeword - Overall scale factor:           0.00");
  EXPECT_EQ(lines[12], " => Codewords - Strain parameters s2,s1,s0:           0.00          0.00          0.00");
  EXPECT_EQ(lines[13].rfind(" => Codewords - Thermal alpha0t,beta0t,alpha1t,beta1t (", 0), 0u);
  EXPECT_NE(lines[13].find("):         91.00"), std::string::npos) << lines[13];
  // The additional strain parameters are listed with their values on the label line and their five
  // codes on the next one, unlike the lines above, which show codes alone.
  EXPECT_EQ(lines[14].rfind(" => Additional strain parameters and codes:    1.50000    ", 0), 0u) << lines[14];
  EXPECT_EQ(lines[15], "         81.00          0.00          0.00          0.00          0.00");
  EXPECT_EQ(lines[16], " =>  Lorentzian strain coeff.+ code ");
  EXPECT_EQ(lines[17], "  0.500000             71.00");
}

TEST_F(Profile_Block_Test, SecondWavelengthAndShapeCodes) {
  Contributes(1, 1, 11);
  run.Model.Pattern_Data_Set(1).Items.Ratio_Sign = 1;
  test::Caught_Output out("codes_shape");
  LIST_PROFILE_CODES(run.Model, 1, 1);
  const auto lines = test::Listing_Of(out);
  // The heading and ten common lines are followed by one line for the second wavelength and three
  // for the split shape, so the extra lines start at index 11.
  ASSERT_EQ(lines.size(), 1u + 10u + 4u);
  EXPECT_EQ(lines[11].rfind(" => CU2,CV2,CW2 for lambda(2) :", 0), 0u);
  EXPECT_EQ(lines[12].rfind(" => Split pV right halfwidth parameters CUr,CVr,CWr: ", 0), 0u);
  EXPECT_EQ(lines[13].rfind(" => Split pV right CEtaR0 and CXr parameters: ", 0), 0u);
  EXPECT_EQ(lines[14].rfind(" => Left and right CPar (FWHM~Par/TanT):", 0), 0u);
}

// The heading names the Laue class of |Strain-Model|; each label line is followed by as
// many values and codes as it names coefficients, from slot 18 on.
TEST_F(Profile_Block_Test, QuarticStrainCoefficientsByLaueClass) {
  struct Case {
    std::int32_t model;
    std::string symbol;
    std::vector<std::size_t> counts;
  };
  // The counts add up to the number of quartic coefficients of the class: 5 + 5 + 5 = 15 for -1, 5
  // + 4 = 9 for 2/m and 2 for m3m. The sign matters for model 1, where -1 lists the heading
  // without coefficients, but not for model 2. An unknown model such as 20 leaves five blanks in
  // place of the symbol.
  const Case cases[] = {
      {14, " m3m ", {2}}, {-1, " -1  ", {}}, {1, " -1  ", {5, 5, 5}}, {2, " 2/m ", {5, 4}},
      {-2, " 2/m ", {5, 4}}, {3, " mmm ", {6}},  {7, "-3m R", {4}},      {12, "6/mmm", {3}},
      {20, "     ", {}},
  };
  for (const Case& c : cases) {
    SetUp();
    Contributes(1, 1, 5);
    run.Model.Phase_Data_Set(1).Items.Str = Size_Strain::Laue_Strain;
    ks::Set_Strain_Model(run.Model.Phase_Data_Set(1).Items, c.model);
    // The code equals the slot number, so the first code of a group tells which slot it was read
    // from. The range covers 15 coefficients from slot 18 on, and slot 33.
    for (std::int32_t s = 18; s <= 33; ++s) S(1, s, 1) = {0.01f * static_cast<float>(s), static_cast<float>(s), 0};
    test::Caught_Output out("codes_shkl");
    LIST_PROFILE_CODES(run.Model, 1, 1);
    const auto lines = test::Listing_Of(out);
    const std::string heading = " => Generalized S_HKL Strain parameters and codes for Laue Class " + c.symbol;
    const auto h = std::find(lines.begin(), lines.end(), heading);
    ASSERT_NE(h, lines.end()) << c.model;
    EXPECT_EQ(*(h - 1), " ");
    EXPECT_EQ(*(h - 2), " ");
    auto l = h + 1;
    std::int32_t slot = 18;
    for (std::size_t n : c.counts) {
      ASSERT_LT(l + 2, lines.end() + 0) << c.model;
      EXPECT_EQ(l->find("S_"), l->find_first_not_of(' ')) << *l;
      // Each coefficient name contains one underscore, so counting them counts the names on the
      // label line.
      EXPECT_EQ(std::count(l->begin(), l->end(), '_'), static_cast<long>(n)) << *l;
      EXPECT_EQ((l + 1)->size(), 14 * n) << c.model;
      // The slot runs on across the groups: for model 1 the three code lines must contain 18, 23
      // and 28.
      EXPECT_NE((l + 2)->find(orvl::Fortran_Write("(f14.2)", static_cast<float>(slot))), std::string::npos);
      slot += static_cast<std::int32_t>(n);
      // A group takes three lines: names, values and codes.
      l += 3;
    }
    // Models with a Lorentzian part (Npr >= 7) list slot 33 after the coefficients;
    // here Npr is 5.
    EXPECT_EQ(l, lines.end()) << c.model;
  }
}

// Strain-Model above 8 names the special models with five additional strain parameters only
// when Str is 0; with Str 1 or 4 it is a Laue class, whose coefficients fill those slots.
TEST_F(Profile_Block_Test, AdditionalStrainLinesOnlyForTheSpecialModels) {
  struct Case {
    std::int32_t str, model;
    bool additional;
  };
  // Model 8 with Str 0 is the last one below the special models. The pair with model 9 differs in
  // Str alone and shows that the model number by itself does not decide.
  for (const Case c : {Case{0, 9, true}, Case{0, 11, true}, Case{0, 8, false}, Case{1, 12, false}, Case{1, 14, false},
                       Case{4, 9, false}}) {
    SetUp();
    Contributes(1, 1, 5);
    run.Model.Phase_Data_Set(1).Items.Str = static_cast<Size_Strain>(c.str);
    ks::Set_Strain_Model(run.Model.Phase_Data_Set(1).Items, c.model);
    test::Caught_Output out("codes_additional");
    LIST_PROFILE_CODES(run.Model, 1, 1);
    EXPECT_EQ(Count_Containing(test::Listing_Of(out), "Additional strain parameters"), c.additional ? 1 : 0)
        << "Str " << c.str << " Strain-Model " << c.model;
  }
}

TEST_F(Profile_Block_Test, GeneralisedStrainAndSizeByStr) {
  struct Case {
    std::int32_t str;
    bool strain, size;
  };
  // Str 2 lists the size section alone, 1 and -1 the strain section alone, and 3 and 4 both.
  for (const Case c : {Case{0, false, false}, Case{2, false, true}, Case{1, true, false}, Case{-1, true, false},
                       Case{3, true, true}, Case{4, true, true}}) {
    SetUp();
    Contributes(1, 1, 5);
    run.Model.Phase_Data_Set(1).Items.Str = static_cast<Size_Strain>(c.str);
    test::Caught_Output out("codes_str");
    LIST_PROFILE_CODES(run.Model, 1, 1);
    const auto lines = test::Listing_Of(out);
    // The whole line is compared, so the heading of the quartic S_HKL strain would not be taken
    // for this one.
    const auto strain = std::find(lines.begin(), lines.end(), " => Generalized Strain parameters and codes");
    const auto size = std::find(lines.begin(), lines.end(), " => Generalized Size parameters and codes");
    EXPECT_EQ(strain != lines.end(), c.strain) << c.str;
    EXPECT_EQ(size != lines.end(), c.size) << c.str;
    if (c.strain) {
      ASSERT_LT(strain + 4, lines.end());
      EXPECT_EQ((strain + 1)->size(), 5u * 14u);
      EXPECT_EQ((strain + 4)->size(), 5u * 14u);
    }
    if (c.size) {
      ASSERT_LT(size + 4, lines.end());
      EXPECT_EQ(*(size + 2), " ");
      EXPECT_EQ((size + 3)->size(), 6u * 14u);
      // The size section is the last of the listing and takes four lines after its heading, so
      // anything added behind it fails here.
      EXPECT_EQ(size + 5, lines.end());
    }
    if (c.strain && c.size) {
      EXPECT_LT(strain, size);
    }
  }
}

TEST_F(Profile_Block_Test, SymmetryModeAmplitudesAreKeptWithinTheirLimits) {
  Contributes(1, 1, 5);
  Phase_Items_Type& ph = run.Model.Phase_Data_Set(1).Items;
  ph.Jbt = Kind_Of(-6);
  // Four further parameters face two structural and one magnetic mode. The structural modes take
  // the first slots and the magnetic one follows, so the fourth slot belongs to no mode and must
  // keep its 7.0.
  ph.Furth = 4;
  ph.Modes_Limited = 1;
  ph.Max_Amplitude = 2.0f;
  ph.N_Modes = 2;
  ph.Mag_Modes_Limited = 1;
  ph.Mag_Max_Amplitude = 1.0f;
  ph.N_Mag_Modes = 1;
  S(1, Phase_Slot::Further + 1, 1).Value = 3.5f;
  S(1, Phase_Slot::Further + 2, 1).Value = -2.5f;
  S(1, Phase_Slot::Further + 3, 1).Value = -1.5f;
  S(1, Phase_Slot::Further + 4, 1).Value = 7.0f;  // beyond the modes
  test::Caught_Output out("codes_modes");
  // Despite its name this call also changes parameters: amplitudes outside the limits are moved to
  // the nearer limit before the checks below, so 3.5 becomes 2, -2.5 becomes -2 and the magnetic
  // -1.5 becomes -1.
  LIST_PROFILE_CODES(run.Model, 1, 1);
  const auto lines = test::Listing_Of(out);
  EXPECT_EQ(Count_Containing(lines, " => Amplitudes of symmetry modes limited to interval: (   -2.0000    2.0000 )"), 1);
  EXPECT_EQ(
      Count_Containing(lines, " => Amplitudes of magnetic symmetry modes limited to interval: (   -1.0000    1.0000 )"),
      1);
  EXPECT_EQ(S(1, Phase_Slot::Further + 1, 1).Value, 2.0f);
  EXPECT_EQ(S(1, Phase_Slot::Further + 2, 1).Value, -2.0f);
  EXPECT_EQ(S(1, Phase_Slot::Further + 3, 1).Value, -1.0f);
  EXPECT_EQ(S(1, Phase_Slot::Further + 4, 1).Value, 7.0f);
  // Without limits nothing is clamped; a structural-mode phase lists no magnetic line.
  ph.Jbt = Kind_Of(6);
  ph.Modes_Limited = 0;
  // The first call has already cut this amplitude to 2.0, so it has to be raised again to show
  // that it now stays.
  S(1, Phase_Slot::Further + 1, 1).Value = 3.5f;
  test::Caught_Output again("codes_modes_free");
  LIST_PROFILE_CODES(run.Model, 1, 1);
  const auto free_lines = test::Listing_Of(again);
  EXPECT_EQ(Count_Containing(free_lines, " => Amplitudes of symmetry modes not constrained "), 1);
  EXPECT_EQ(Count_Containing(free_lines, "magnetic"), 0);
  EXPECT_EQ(S(1, Phase_Slot::Further + 1, 1).Value, 3.5f);
}

TEST_F(Profile_Block_Test, TlsParametersWithTheirNames) {
  Contributes(1, 1, 5);
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(4);
  run.Model.Phase_Data_Set(1).Items.Furth = 2;
  // Names 97 and 98 go with the slots Further + 1 and Further + 2; the expected rows fix this
  // pairing.
  run.Model.Phase_Data_Set(1).Further_Names[97] = "T11";
  run.Model.Phase_Data_Set(1).Further_Names[98] = "L22";
  S(1, Phase_Slot::Further + 1, 1) = {0.02f, 41.0f, 0};
  S(1, Phase_Slot::Further + 2, 1) = {-1.25f, 0.0f, 0};
  test::Caught_Output out("codes_tls");
  LIST_PROFILE_CODES(run.Model, 1, 1);
  const auto lines = test::Listing_Of(out);
  const auto t = std::find(lines.begin(), lines.end(), " => TLS parameters : ");
  ASSERT_LT(t + 2, lines.end());
  EXPECT_EQ(*(t + 1), "T11             0.200000E-01         41.00");
  EXPECT_EQ(*(t + 2), "L22             -1.25000              0.00");
}

TEST_F(Profile_Block_Test, ScaleAndDomainCodes) {
  struct Case {
    std::int32_t domains;
    long fraction_lines;
  };
  // The limits match those of the value lines: 7 domains need a second line, and 30 is above 24,
  // so no fraction line appears although the heading still speaks of domains.
  for (const Case c : {Case{0, 0}, Case{3, 1}, Case{7, 2}, Case{30, 0}}) {
    SetUp();
    Contributes(1, 1, 5);
    run.Model.RUN_ITEMS.Cry = Run_Job::Single_Crystal;
    run.Model.Phase_Data_Set(1).Items.N_Domains = c.domains;
    S(1, Phase_Slot::Scale, 1).Code = 11.0f;
    S(1, Phase_Slot::Bov, 1).Code = 21.0f;
    test::Caught_Output out("codes_domains");
    LIST_PROFILE_CODES(run.Model, 1, 1);
    const auto lines = test::Listing_Of(out);
    ASSERT_GE(lines.size(), 3u);
    if (c.domains == 0) {
      EXPECT_EQ(lines[0], " ==> CODEWORDS FOR Scale and Extinction PARAMETERS for Pattern   1");
      // Without domains the codes are listed as six scale factors, and the Bov slot serves as the
      // second of them.
      EXPECT_EQ(lines[1], " => Scale factors ( 1: 6):          11.00         21.00          0.00          0.00"
                          "          0.00          0.00");
    } else {
      EXPECT_EQ(lines[0], " ==> CODEWORDS FOR Scale, Domain Fractons and Extinction PARAMETERS:");
      EXPECT_EQ(lines[1], " => Scale factor :          11.00");
    }
    EXPECT_EQ(Count_Containing(lines, "Domain Fractions ("), c.fraction_lines == 0 ? 0 : 1) << c.domains;
    // The heading, the scale line and the extinction line are there in each case, so 7 domains
    // give 3 + 2 = 5 lines.
    EXPECT_EQ(static_cast<long>(lines.size()), 3 + c.fraction_lines) << c.domains;
    EXPECT_EQ(lines.back().rfind(" => Extinction parameters: ", 0), 0u);
    EXPECT_EQ(Count_Containing(lines, "CODEWORDS FOR PROFILE"), 0);
  }
}

// The whole profile block of one phase in a constant-wavelength pattern, pinned character
// for character: values, codes, the size, strain and shift models, the cell line and the
// metric report.
TEST_F(Profile_Block_Test, PinnedSectionOfAConstantWavelengthPhase) {
  run.Model.NPATTERNS = 1;
  Contributes(1, 1, 7);
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  d.Items.Size_Model = ks::Size_Broadening::Conditions_2;
  ks::Set_Strain_Model(d.Items, 7);
  d.Items.Strain_Axis = {0.0f, 0.0f, 1.0f, 0.0f};
  d.Items.ModS = ks::Shift_Model::Conditions_2;
  d.Size_Cond[0] = {{0, 0, 0}, {0, 0, 1, 2, 0}};
  d.Size_Cond[1] = {{0, 0, 0}, {1, 1, 0, 2, 1}};
  d.Shift_Cond[0] = {0, 0, 1, 2, 1};
  d.Shift_Cond[1] = {0, 0, 0, 1, 0};
  d.Space_Group.Laue_Class = "m-3m";
  run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = {5.1f, 5.1f, 5.1f, 90.0f, 90.0f, 90.0f};
  orvl::Set_Cell_Metrics({5.1f, 5.1f, 5.1f}, {90.0f, 90.0f, 90.0f}, d.Cell, "A");
  S(1, Phase_Slot::Scale, 1) = {1.25f, 11.0f, 0};
  S(1, Phase_Slot::Bov, 1) = {0.35f, 0.0f, 0};
  S(1, Phase_Slot::U, 1) = {0.012f, 31.0f, 0};
  S(1, Phase_Slot::V, 1) = {-0.008f, 41.0f, 0};
  S(1, Phase_Slot::W, 1) = {0.004f, 51.0f, 0};
  // This slot holds the internal form of the cell and not the edge: 0.038447 is 1 / (5.1 x 5.1)
  // for the cubic cell set above. Change the two together.
  S(1, Phase_Slot::Cell_a, 1) = {0.038447f, 21.0f, 0};
  S(1, Phase_Slot::X, 1) = {0.015f, 61.0f, 0};
  S(1, Phase_Slot::Y, 1) = {-0.1f, 0.0f, 0};
  S(1, Phase_Slot::Str1, 1) = {0.2f, 71.0f, 0};
  S(1, Phase_Slot::Strain_Lorentzian, 1) = {0.05f, 81.0f, 0};
  S(1, Phase_Slot::Shift1, 1) = {0.01f, 0.0f, 0};
  S(1, Phase_Slot::S_L, 1) = {0.02f, 0.0f, 0};
  S(1, Phase_Slot::D_L, 1) = {0.03f, 0.0f, 0};
  S(1, Phase_Slot::LorSiz, 1) = {4.5f, 91.0f, 0};
  S(1, Phase_Slot::LorSiz + 1, 1) = {2.25f, 0.0f, 0};
  S(1, Phase_Slot::Shift_Coefficients, 1) = {0.125f, 101.0f, 0};
  S(1, Phase_Slot::Shift_Coefficients + 1, 1) = {-0.5f, 0.0f, 0};
  test::Caught_Output out("pinned_cw");
  PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, 1);
  const auto lines = test::Listing_Of(out);
  const auto want = test::Caught_Output::Read(std::string(ORVL_TEST_DATA) + "/profile_block_section.out");
  // An empty reference would match an empty listing, so the test stops here before comparing.
  ASSERT_FALSE(want.empty());
  // The lines are compared as a whole, so a change of a blank, of a number format or of the order
  // of the sections in either routine needs a new reference file.
  EXPECT_EQ(lines, want);
}

}  // namespace
}  // namespace ks
