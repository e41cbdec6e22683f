// Tests of the run-condition, run-control and pattern-range listings of the run set-up.
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/setup/pattern_range.hpp"
#include "refinement/setup/run_conditions.hpp"
#include "refinement/setup/run_control.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/numerics/axial_divergence.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/setup/tests/run_setup_fixture.hpp"
#include "refinement/setup/tests/setup_test_support.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {
namespace {

using test::Caught_Output;
using test::Count_Containing;
using Lines = std::vector<std::string>;

// Checks, line by line, the text that the WRITE_ and LIST_ calls put out for pattern 1, and the
// model fields that some of these calls change on the way. A test sets fields of the inherited
// `run`, opens a Caught_Output, makes the call and reads the lines back through Summary_Of or
// Listing_Of, two outputs that need not hold the same lines. SetUp brings the run back to a plain
// powder job, so several of the table-driven tests call it again for each case. Block cuts a
// stretch of consecutive lines out of a listing when only that part matters.
class Listing_Test : public testing_support::Setup_Test {
 protected:
  void SetUp() override {
    Prepare(3000, 100, 1);
    // Clears what an earlier case left in the run items, such as Cry or NCY; the title must be set
    // after this, or it would be wiped too.
    run.Model.RUN_ITEMS = {};
    run.Model.RUN_ITEMS.Title = "Corundum test";
    run.Model.INTEGRATED_DATA(1) = false;
    // Starts from 0, so that a 1 found after a call was put there by that call.
    run.Cycle_Setup.RADIATION_FLAG(1) = 0;
    Pattern_Items_Type& it = Items();
    it.Npr = Shape_Of(0);
  }
  void TearDown() override {
    run.Model.INTEGRATED_DATA(1) = false;
    Setup_Test::TearDown();
  }
  // Gives a reference into the model, so a value assigned through it changes pattern 1 itself.
  Pattern_Items_Type& Items() { return run.Model.Pattern_Data_Set(1).Items; }
};

/// The lines of `all` from the first one equal to `from`, `n` of them.
Lines Block(const Lines& all, const std::string& from, std::size_t n) {
  // The match is on the whole line, not on a part of it. A missing first line gives an empty
  // block, which then fails the comparison with the expected lines.
  auto it = std::find(all.begin(), all.end(), from);
  if (it == all.end()) return {};
  // The distance to the end is compared with `n` before anything is added, because moving the
  // iterator past the end is undefined. With 3 lines left and n = 5 the block is just those 3
  // lines.
  const auto end = static_cast<std::size_t>(all.end() - it) < n ? all.end() : it + static_cast<std::ptrdiff_t>(n);
  return Lines(it, end);
}

TEST_F(Listing_Test, TitleLosesALeadingCommEverywhere) {
  // The blank after COMM survives: the expected line reads "Title: Alumina", while a title without
  // COMM appears as "Title:Corundum test" in the condition block.
  run.Model.RUN_ITEMS.Title = "COMM Alumina at room temperature";
  Caught_Output c("title");
  WRITE_RUN_TITLE(run.Model);
  WRITE_RUN_CONDITIONS(run.Model, run.Patterns, run.Cycle_Setup, run.Messages, 1);
  const Lines sum = test::Summary_Of(c);
  EXPECT_EQ(sum[0], " => Title: Alumina at room temperature");
  // This capture opens after WRITE_RUN_TITLE has run, so the title line counted below comes from
  // WRITE_RUN_CONDITIONS alone.
  Caught_Output d("title2");
  WRITE_RUN_CONDITIONS(run.Model, run.Patterns, run.Cycle_Setup, run.Messages, 1);
  EXPECT_EQ(Count_Containing(test::Listing_Of(d), " => Title: Alumina at room temperature"), 1);
}

TEST_F(Listing_Test, DataFileLineCarriesExtensionAndContribution) {
  // The extension is expected twice in the line: in upper case without its dot as the kind of
  // file, and unchanged after the file code.
  run.Model.Pattern_Data_Set(1).Data_File = "al2o3";
  run.Model.Pattern_Data_Set(1).Data_File_Ext = ".dat";
  Items().W_PAT = 0.5f;
  Caught_Output c("datafile");
  WRITE_DATA_FILE_LINES(run.Model);
  const Lines expected{" => DAT file code: al2o3.dat -> Relative contribution: 0.5000"};
  EXPECT_EQ(test::Summary_Of(c), expected);
}

// The block of one pattern from its heading, for the kinds of job that change its lines.
TEST_F(Listing_Test, ConditionBlockFollowsTheJobAndTheKindOfData) {
  // `lines` holds what must directly follow the heading. The wording depends on job, cry, uni and
  // the integrated flag together: uni 2 puts an extra line on energy-dispersive data after the
  // first one, while cry 1 leaves a single line in place of the whole block.
  const struct {
    const char* tag;
    std::int32_t job, cry, uni;
    bool integrated;
    Lines lines;
  } cases[] = {
      {"xray", 0, 0, 0, false,
       {" => Global Refinement of X-ray powder diffraction data",
        "    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)", " => Title:Corundum test"}},
      {"edx", 0, 0, 2, false,
       {" => Global Refinement of X-ray powder diffraction data", " => Energy Dispersive X-ray data",
        "    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)", " => Abcisa variable is Energy in Kev"}},
      {"tof", -1, 0, 1, false,
       {" => Global Refinement of neutron powder data ", " => Neutron Time-Of-Flight data",
        " => Abcisa variable is T.O.F. in microsecs", " => Title:Corundum test"}},
      {"xcalc", 2, 0, 0, false,
       {" => Pattern calculation, X-ray", "    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)",
        " => Title:Corundum test"}},
      {"ncalc", -3, 0, 0, false, {" => Pattern calculation, Neutrons", " => Title:Corundum test"}},
      {"integrated", 1, 1, 0, false,
       {" => Refinement/Calculation of Neutron integrated intensity(Laue or monochromatic) data or Flipping Ratios"}},
      {"single", 0, 0, 0, true,
       {" => Refinement/Calculation of X-ray integrated intensity data (Laue or Monochromatic)",
        "    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)", " => Title:Corundum test"}},
  };
  for (const auto& k : cases) {
    // The calls write into the run, for example the radiation flag. Without a new SetUp a 1 left
    // by an X-ray case could reach the neutron cases, where 0 is expected.
    SetUp();
    Items().Job = static_cast<Data_Job>(k.job);
    Items().Uni = static_cast<X_Unit>(k.uni);
    run.Model.RUN_ITEMS.Cry = static_cast<Run_Job>(k.cry);
    run.Model.INTEGRATED_DATA(1) = k.integrated;
    Caught_Output c(k.tag);
    WRITE_RUN_CONDITIONS(run.Model, run.Patterns, run.Cycle_Setup, run.Messages, 1);
    const Lines out = test::Listing_Of(c);
    Lines expected{" ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1"};
    expected.insert(expected.end(), k.lines.begin(), k.lines.end());
    // Only the start of the listing is compared, as more lines follow in a powder job. The minimum
    // keeps the slice inside a listing that is too short, so that case shows up as a failed
    // comparison and not as a read past the end.
    EXPECT_EQ(Lines(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(out.size(), expected.size()))),
              expected)
        << k.tag;
    // With a nonzero cry nothing may follow the expected lines, so here the total length is
    // checked as well.
    if (k.cry != 0) {
      EXPECT_EQ(out.size(), expected.size()) << k.tag;
    }
    // A single-crystal pattern gets no asymmetry, background or profile lines.
    EXPECT_EQ(Count_Containing(out, "Asymmetry correction"), k.integrated || k.cry != 0 ? 0 : 1) << k.tag;
    // The conditional operator binds more weakly than `||`, so the whole test on the job chooses
    // the value: jobs 0 and 2 expect 1, jobs -1, -3 and 1 expect 0.
    EXPECT_EQ(run.Cycle_Setup.RADIATION_FLAG(1), k.job == 0 || k.job == 2 ? 1 : 0) << k.tag;
  }
}

TEST_F(Listing_Test, InvalidJobTypeEndsThePowderRun) {
  Items().Job = static_cast<Data_Job>(5);
  EXPECT_TRUE(test::Stops([&] {
        Caught_Output c("jobtyp");
        WRITE_RUN_CONDITIONS(run.Model, run.Patterns, run.Cycle_Setup, run.Messages, 1);
      }));
  // In a job on integrated intensities the job type is not tested here.
  run.Model.RUN_ITEMS.Cry = Run_Job::Integrated;
  // The job is still 5 here. One line is expected, against two for the integrated case with job 1
  // in the test above, so the unknown job neither stops the run nor adds a text.
  Caught_Output c("jobtyp_cry");
  WRITE_RUN_CONDITIONS(run.Model, run.Patterns, run.Cycle_Setup, run.Messages, 1);
  EXPECT_EQ(test::Listing_Of(c).size(), 1u);
}

TEST_F(Listing_Test, BackgroundModelTexts) {
  // `nba` and `sign` make up the background code, and `ppl` is the output option expected after
  // the call.
  const struct {
    std::int32_t nba, sign;
    const char* text;
    std::int32_t ppl;
  } cases[] = {
      {0, -1, " => Background refined by polynomial function", 0},
      {1, 1, " => Background read from file", 0},
      {1, -1, " => Background refined by Debye-like and Polynomial functions", 0},
      {2, 1, " => Background linearly interpolated between the    2 points given", 0},
      {2, -1, " => Background adjusted by Fourier filtering ", 2},
      {3, -1, " => Background adjusted by 12-terms polynomial function ", 0},
      {4, -1, " => Background adjusted by 12/18-terms cosine Fourier series ", 0},
      {5, -1, " => Background adjusted by 24-terms Chebychev polynomials ", 0},
      {7, -1, " => Background interpolated by cubic splines between the    7 points given", 0},
  };
  for (const auto& k : cases) {
    SetUp();
    // The sign selects between models of the same number: {2, 1} gives code 2, interpolation
    // between 2 points, and {2, -1} gives -2, Fourier filtering. For nba 0 the sign has no effect,
    // since an integer has no negative zero.
    Set_Background_Code(Items(), (k.sign) < 0 ? -(k.nba) : (k.nba));
    Caught_Output c("bkg");
    WRITE_RUN_CONDITIONS(run.Model, run.Patterns, run.Cycle_Setup, run.Messages, 1);
    EXPECT_EQ(Count_Containing(test::Listing_Of(c), k.text), 1) << k.nba << " " << k.sign;
    // Listing the conditions also changes the model: after code -2 Ppl reads 2, and for the other
    // codes it reads 0. The test of the output options below relies on this.
    EXPECT_EQ(Code_Number(Items().Ppl), k.ppl) << k.nba << " " << k.sign;
  }
}

TEST_F(Listing_Test, ProfileFunctionBlocksAndTheirQuadratureTables) {
  // `first` is the line right after the heading of the profile block, and `lines` the number of
  // lines from there to the end of the listing. Shape 7 appears twice because its text and its
  // length depend on the abscissa too: 2 lines for uni 1, 8 lines for uni 0.
  const struct {
    std::int32_t npr, uni;
    const char* first;
    std::size_t lines;
  } cases[] = {
      {4, 0, " => Tripled pseudo-Voigt function (ETA unique)", 4},
      {5, 0, " => Pseudo-Voigt function (ETA variable)", 3},
      {7, 1, " => T-C-H Pseudo-Voigt function for Time-of-flight", 2},
      {7, 0, " => T-C-H Pseudo-Voigt function ", 8},
      {12, 0, " => Pseudo-Voigt function (ETA variable)", 10},
      {13, 1, " => T.O.F Profile Function #3 ", 3},
  };
  for (const auto& k : cases) {
    SetUp();
    Items().Npr = Shape_Of(k.npr);
    Items().Uni = static_cast<X_Unit>(k.uni);
    Caught_Output c("npr");
    WRITE_RUN_CONDITIONS(run.Model, run.Patterns, run.Cycle_Setup, run.Messages, 1);
    const Lines out = test::Listing_Of(c);
    const auto at = std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.find("default profile function") != std::string::npos; });
    // Has to end the test at once: without the heading the distance below would be -1, which turns
    // into a huge unsigned number, and the line after it would not exist.
    ASSERT_NE(at, out.end());
    // The 1 taken off is the heading itself. The count runs to the end of the listing, so it holds
    // only while the profile block comes last; a line added after that block would change the
    // count of every case.
    EXPECT_EQ(static_cast<std::size_t>(out.end() - at - 1), k.lines) << k.npr;
    EXPECT_EQ(*(at + 1), k.first) << k.npr;
    // Besides writing text, the call must have the quadrature tables ready for the shapes with
    // axial divergence.
    if (Has_Axial_Divergence(Shape_Of(k.npr))) {
      EXPECT_TRUE(orvl::GL_Tables_Set) << k.npr;
    }
  }
}

TEST_F(Listing_Test, ShelxWeightsListTheirCoefficients) {
  Items().Iwg = Weight_Scheme::Function;
  // Six different values, so that the listing shows which ones were picked. A powder pattern lists
  // the first, second, fourth and sixth, leaving out 0.3 and 0.5; with the integrated flag set all
  // six are listed in order.
  run.Patterns.WGHT(1).Coefficients = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  Caught_Output c("wght");
  WRITE_RUN_CONDITIONS(run.Model, run.Patterns, run.Cycle_Setup, run.Messages, 1);
  const Lines out = test::Listing_Of(c);
  EXPECT_EQ(Count_Containing(out, "    WGHT                               0.1000   0.2000   0.4000   0.6000"), 1);
  run.Model.INTEGRATED_DATA(1) = true;
  Caught_Output d("wght2");
  WRITE_RUN_CONDITIONS(run.Model, run.Patterns, run.Cycle_Setup, run.Messages, 1);
  EXPECT_EQ(Count_Containing(test::Listing_Of(d),
                             "    WGHT                               0.1000   0.2000   0.3000   0.4000   0.5000   0.6000"),
            1);
}

TEST_F(Listing_Test, SearchWithoutParametersEndsTheRun) {
  // With no parameters to search over, both kinds of job must end the run instead of listing a
  // count of 0.
  for (std::int32_t cry : {2, 3}) {
    run.Model.RUN_ITEMS.Cry = static_cast<Run_Job>(cry);
    run.Model.RUN_ITEMS.Nre = 0;
    EXPECT_TRUE(test::Stops([&] {
          Caught_Output c("search");
          WRITE_SEARCH_COUNTS(run.Limits, run.Model, run.Lsq, run.Messages);
        }))
        << cry;
  }
  // With a positive number of parameters the call returns normally and writes a single summary
  // line.
  run.Model.RUN_ITEMS.Cry = Run_Job::Annealing;
  run.Model.RUN_ITEMS.Nre = 12;
  Caught_Output c("search_ok");
  WRITE_SEARCH_COUNTS(run.Limits, run.Model, run.Lsq, run.Messages);
  EXPECT_EQ(test::Summary_Of(c), Lines{" => Simulated Annealing for a number of  12 parameters"});
}

TEST_F(Listing_Test, RestraintWithAParameterTargetListsItsCurrentValue) {
  // NLI says how many entries of Linear_Restraints are in use, so it has to agree with the two
  // filled in below.
  run.Model.RUN_ITEMS.NLI = 2;
  Linear_Restraint_Type& a = run.Model.RUN_ITEMS.Linear_Restraints[0];
  a.Identifier = "occ_sum";
  // Count tells how many pairs are listed. Coefficient and Parameter run in parallel: 1.0 belongs
  // to parameter 3 and -0.5 to parameter 12.
  a.Count = 2;
  a.Coefficient = {1.0f, -0.5f};
  a.Parameter = {3, 12};
  // A target written as 1000000 plus a number points to a parameter: 1000007 is listed as Par(
  // 7) together with the current value VALX(7) = 0.25. A float holds 1000007 exactly, as it does
  // all whole numbers up to 16777216.
  a.Value = 1000007.0f;
  a.Sigma = 0.01f;
  run.Lsq.VALX(7) = 0.25f;
  Linear_Restraint_Type& b = run.Model.RUN_ITEMS.Linear_Restraints[1];
  b.Identifier = "fixed";
  b.Count = 1;
  b.Coefficient = {2.0f};
  b.Parameter = {4};
  // A small value is an ordinary target and is listed as it stands, without a Par() in front of
  // it.
  b.Value = 1.5f;
  b.Sigma = 0.1f;
  Caught_Output c("restraints");
  WRITE_SEARCH_COUNTS(run.Limits, run.Model, run.Lsq, run.Messages);
  const Lines expected{"",
                       " ==>  GLOBAL LINEAR RESTRAINTS",
                       "",
                       " =>  A set of  2 linear restraints have been provided:",
                       "    Restraint named: \"occ_sum\" with   2 coefficients",
                       "  1.0000 * Par(  3) + -0.5000 * Par( 12) -> Par(   7) =   0.25000+/-   0.01000",
                       "    Restraint named: \"fixed\" with   1 coefficients",
                       "  2.0000 * Par(  4) ->   1.50000+/-   0.10000"};
  EXPECT_EQ(test::Listing_Of(c), expected);
}

TEST_F(Listing_Test, OnePhaseRunPrintsNoMergedListAndForgetsIt) {
  Items().Ls3 = 1;
  Caught_Output c("ls3");
  WRITE_RUN_CONTROL(run.Model, run.Cycle_Setup, run.Messages, run.Structure_Factors);
  EXPECT_EQ(Count_Containing(test::Listing_Of(c), "merged reflection list"), 0);
  // The request itself is reset, not just left unprinted, which is why Ls3 has to be set to 1
  // again for the run with two phases.
  EXPECT_EQ(Items().Ls3, 0);
  run.Model.NPHASE = 2;
  Items().Ls3 = 1;
  Caught_Output d("ls3b");
  WRITE_RUN_CONTROL(run.Model, run.Cycle_Setup, run.Messages, run.Structure_Factors);
  EXPECT_EQ(Count_Containing(test::Listing_Of(d), " => Print merged reflection list"), 1);
}

TEST_F(Listing_Test, DataFormatLinesByInstrumentCode) {
  // `listing` tells whether the line must be in the listing as well as in the summary. For the
  // invalid code 99 it is expected in the summary alone.
  const struct {
    std::int32_t ins;
    const char* text;
    bool listing;
  } cases[] = {{0, " => Data supplied in free format for pattern:  1", true},
               {-4, " => Data in BNBL(Synchrotron) format for pattern:  1", true},
               {10, " => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:  1", true},
               {-11, " => Variable time data collection (format as LHPM) for pattern:  1", true},
               {99, " => Invalid instr parameter for pattern:  1", false}};
  for (const auto& k : cases) {
    SetUp();
    Items().Ins = static_cast<Data_Format>(k.ins);
    Caught_Output c("ins");
    WRITE_RUN_CONTROL(run.Model, run.Cycle_Setup, run.Messages, run.Structure_Factors);
    const Lines sum = test::Summary_Of(c);
    const Lines out = test::Listing_Of(c);
    // The format line must be the first of the summary. With at() an empty summary raises an
    // exception and fails the test, where [] would read outside the vector.
    EXPECT_EQ(sum.at(0), k.text) << k.ins;
    EXPECT_EQ(Count_Containing(out, k.text), k.listing ? 1 : 0) << k.ins;
  }
  // The readers that list no line of their own (PANalytical files, ISIS banks) read valid
  // codes: nothing calls them invalid.
  for (const std::int32_t ins : {13, 14, -14}) {
    SetUp();
    Items().Ins = static_cast<Data_Format>(ins);
    Caught_Output c("ins");
    WRITE_RUN_CONTROL(run.Model, run.Cycle_Setup, run.Messages, run.Structure_Factors);
    EXPECT_EQ(Count_Containing(test::Summary_Of(c), "Invalid instr parameter"), 0) << ins;
    EXPECT_EQ(Count_Containing(test::Listing_Of(c), "Invalid instr parameter"), 0) << ins;
  }
}

TEST_F(Listing_Test, RadiationLinesOfATwoThetaPattern) {
  Pattern_Items_Type& it = Items();
  it.Lambda1 = 1.54056f;
  it.Lambda2 = 1.54439f;
  it.Lambda_Weight = {1.0f, 0.5f};
  it.Cthm = 0.7998f;
  it.Rpolarz = 0.95f;
  it.AsyLim = 40.0f;
  it.Wdt = 20.0f;
  // The second case, with ins 4, abs 1 and muR 0.3, adds a polarization line and a transmission
  // geometry line; the third has the same muR with ins 0 and abs 3 and shows neither. With uni 1
  // the wavelength and monochromator lines disappear, and the absorption line names the type of
  // correction in place of muR.
  const struct {
    std::int32_t ins, uni, abs;
    float mur;
    Lines summary;
  } cases[] = {
      {0, 0, 2, 0.0f,
       {" => Data supplied in free format for pattern:  1", " => Wavelengths:  1.54056 1.54439",
        " => Cos(Monochromator angle)=   0.7998", " => Absorption correction (AC), muR-eff =   0.0000  0.0000",
        " => Base of peaks: 2.0*HW*  20.000"}},
      {4, 0, 1, 0.3f,
       {" => Data in BNBL(Synchrotron) format for pattern:  1", " => Wavelengths:  1.54056 1.54439",
        " => Cos(Monochromator angle)=   0.7998", " => Polarization=   0.9500",
        " => Absorption correction (AC), muR-eff =   0.3000  0.0000", " => AC : Transmission geometry (STOE)",
        " => Base of peaks: 2.0*HW*  20.000"}},
      {0, 0, 3, 0.3f,
       {" => Data supplied in free format for pattern:  1", " => Wavelengths:  1.54056 1.54439",
        " => Cos(Monochromator angle)=   0.7998", " => Absorption correction (AC), muR-eff =   0.3000  0.0000",
        " => Base of peaks: 2.0*HW*  20.000"}},
      {0, 1, 2, 0.3f,
       {" => Data supplied in free format for pattern:  1", " => Absorption correction type:  2",
        " => Base of peaks: 2.0*HW*  20.000"}},
  };
  // SetUp is not called again in this loop, since the wavelengths and other values set above serve
  // all cases. Each case therefore writes all four fields that vary: Ins, Uni, Iabscor and muR.
  for (const auto& k : cases) {
    it.Ins = static_cast<Data_Format>(k.ins);
    it.Uni = static_cast<X_Unit>(k.uni);
    it.Iabscor = k.abs;
    it.muR = {k.mur, 0.0f};
    Caught_Output c("radiation");
    WRITE_RUN_CONTROL(run.Model, run.Cycle_Setup, run.Messages, run.Structure_Factors);
    EXPECT_EQ(test::Summary_Of(c), k.summary) << k.ins << " " << k.uni;
  }
}

TEST_F(Listing_Test, CyclesOfCalculationsAndSearchesAndRelaxationFactors) {
  // `ncy` is the number of cycles listed, although 7 are requested each time: job 3 and the
  // searches with cry 2, 3 and 4 must come down to 1. `four` tells whether the factor for lattice
  // constants is listed, which needs cry 0.
  const struct {
    std::int32_t job, cry, ncy;
    bool four;
  } cases[] = {{0, 0, 7, true}, {3, 0, 1, true}, {0, 2, 1, false}, {0, 3, 1, false}, {0, 4, 1, false}, {1, 1, 7, false}};
  for (const auto& k : cases) {
    SetUp();
    Items().Job = static_cast<Data_Job>(k.job);
    run.Model.RUN_ITEMS.Cry = static_cast<Run_Job>(k.cry);
    run.Model.RUN_ITEMS.NCY = 7;
    run.Model.RUN_ITEMS.R_at = 1.0f;
    Caught_Output c("cycles");
    WRITE_RUN_CONTROL(run.Model, run.Cycle_Setup, run.Messages, run.Structure_Factors);
    const Lines out = test::Listing_Of(c);
    // The number takes four places, so the blanks in front of the digit are part of the text that
    // is looked for.
    EXPECT_EQ(Count_Containing(out, " => Number of cycles: " + std::string(k.ncy == 1 ? "   1" : "   7")), 1) << k.job;
    EXPECT_EQ(Count_Containing(out, " => for lattice constants and propagation vectors: "), k.four ? 1 : 0) << k.cry;
    // The convergence value goes by a different rule than the lattice line: the job with cry 1
    // lists it although it has no lattice line, and the searches list neither.
    EXPECT_EQ(Count_Containing(out, " => EPS-value for convergence: "), std::abs(k.cry) < 2 ? 1 : 0) << k.cry;
  }
}

TEST_F(Listing_Test, BackgroundPointsInExcludedRegionsAreFixed) {
  Pattern_Data_Type& d = run.Model.Pattern_Data_Set(1);
  // A positive code above 1 means interpolation between that many given points, so the six points
  // set below must all be there.
  Set_Background_Code(Items(), 6);
  Items().Nex = 1;
  Items().BKG_REFINED = 1;
  d.Excluded_Low[0] = 0.0f;
  d.Excluded_High[0] = 20.0f;
  // The points count from 1 in both arrays, unlike the excluded regions, which start at 0. Point j
  // lies at 10*j with height 100 + j, so point 2 is at 20 with height 102; all six start with code
  // 11.
  for (std::int32_t j = 1; j <= 6; ++j) {
    d.Background_Position[static_cast<std::size_t>(j)] = 10.0f * static_cast<float>(j);
    run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + j, 1) = {100.0f + static_cast<float>(j), 11.0f, 1};
  }
  Caught_Output c("excluded");
  WRITE_RUN_CONTROL(run.Model, run.Cycle_Setup, run.Messages, run.Structure_Factors);
  const Lines out = test::Listing_Of(c);
  // 20.0 lies on the boundary of the region: fixed too.
  EXPECT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 1, 1).Code, 0.0f);
  // Point 2 sits exactly at the upper limit of the region from 0 to 20, so the limit counts as
  // excluded. Point 3 at 30 lies outside and keeps its code.
  EXPECT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 2, 1).Code, 0.0f);
  EXPECT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 3, 1).Code, 11.0f);
  const Lines block = Block(out, " => Background ==> ", 4);
  // The table still shows code 11.00 for the points at 10 and 20, although their codes are 0 after
  // the call. The points must therefore be listed before they are fixed; the other order would
  // print 0.00 here.
  const Lines expected{" => Background ==> ", "    Position   Intensity", "       10.00      101.00       11.00",
                       "       20.00      102.00       11.00"};
  EXPECT_EQ(block, expected);
  EXPECT_EQ(Count_Containing(out, " => Background height fixed to      102.00 at point (in excluded region):        20.00"), 1);
  const Lines regions{" => Excluded regions for Pattern#  1", "    From     to", "      0.0000     20.0000"};
  EXPECT_EQ(Block(out, " => Excluded regions for Pattern#  1", 3), regions);
}

TEST_F(Listing_Test, ScatteringDataAreListedAndPrepared) {
  Pattern_Data_Type& d = run.Model.Pattern_Data_Set(1);
  // Emptied first, so that the values checked later can only have come from the calls. The slots
  // count species from 1, while the Scattering_ arrays of the pattern start at 0.
  run.Structure_Factors.SPECIES_SLOTS(1) = {};
  // Neutron scattering lengths only.
  Items().Job = Data_Job::Neutrons;
  Items().Nsc = 1;
  d.Scattering_Name[0] = "V";
  d.Scattering_Value_1[0] = -0.0382f;
  d.Scattering_Value_2[0] = 0.0f;
  d.Scattering_Kind[0] = 0;
  // A coefficient that must be ignored: with scattering lengths only, Coef(1)[0] has to stay 0 and
  // not become 9.
  d.Scattering_Table_X[0][0] = 9.0f;
  {
    Caught_Output c("lengths");
    WRITE_RUN_CONTROL(run.Model, run.Cycle_Setup, run.Messages, run.Structure_Factors);
    const Lines expected{" => Scattering lengths (real & imaginary parts) ==>", "    For V  -0.038200  0.000000"};
    EXPECT_EQ(Block(test::Listing_Of(c), expected[0], 2), expected);
    EXPECT_EQ(run.Structure_Factors.SPECIES_SLOTS(1).Coef(1)[0], 0.0f);
    EXPECT_EQ(run.Structure_Factors.SPECIES_SLOTS(1).Fp(1), -0.0382f);
  }
  // Electron diffraction: the anomalous values are dropped and the Mott lines written.
  Items().Job = Data_Job::Electrons;
  d.Scattering_Kind[0] = 1;
  // An anomalous value of 0.5 goes in, but both the listing and the slot must show 0 for
  // electrons.
  d.Scattering_Value_1[0] = 0.5f;
  // The nine coefficients are 1 to 9 in order, so a shifted or swapped copy would show; the last
  // one, at index 8, is checked as 9.
  for (std::size_t j = 0; j < 9; ++j) d.Scattering_Table_X[0][j] = static_cast<float>(j + 1);
  Caught_Output c("electron");
  WRITE_RUN_CONTROL(run.Model, run.Cycle_Setup, run.Messages, run.Structure_Factors);
  const Lines out = test::Listing_Of(c);
  const Lines expected{
      " => Scattering factors ==>",
      " => Electron diffraction, scattering factors calculated using the Mott formula fe=(Z-fx(s))/s^2",
      "    The coefficients below correspond to the calculation of fx(s)= Sum{a(i)exp(-b(i)*s^2)}+c  ",
      " -> For V Dfp=  0.000000 Dfpp=  0.000000",
      "    Coefficients:   1.000000  2.000000  3.000000  4.000000  5.000000  6.000000  7.000000  8.000000  9.000000"};
  EXPECT_EQ(Block(out, expected[0], 5), expected);
  EXPECT_EQ(run.Structure_Factors.SPECIES_SLOTS(1).Fp(1), 0.0f);
  EXPECT_EQ(run.Structure_Factors.SPECIES_SLOTS(1).Coef(1)[8], 9.0f);
}

TEST_F(Listing_Test, TabulatedScatteringFactorsKeepTheirAnomalousValues) {
  Pattern_Data_Type& d = run.Model.Pattern_Data_Set(1);
  run.Structure_Factors.SPECIES_SLOTS(1) = {};
  Items().Job = Data_Job::Electrons;
  // The negative count announces a table in place of coefficients. Scattering_Count gives its
  // length, here the two points (0, 8) and (500, 2.5); with R* = 1000/d the second one belongs to
  // d = 2.
  Items().Nsc = -1;
  d.Scattering_Name[0] = "O";
  d.Scattering_Value_1[0] = 0.25f;
  d.Scattering_Value_2[0] = 0.5f;
  d.Scattering_Kind[0] = 1;
  d.Scattering_Count[0] = 2;
  d.Scattering_Table_X[0][0] = 0.0f;
  d.Scattering_Table_Y[0][0] = 8.0f;
  d.Scattering_Table_X[0][1] = 500.0f;
  d.Scattering_Table_Y[0][1] = 2.5f;
  Caught_Output c("tables");
  WRITE_RUN_CONTROL(run.Model, run.Cycle_Setup, run.Messages, run.Structure_Factors);
  const Lines expected{" => Scattering factors ==>", "", "     *(Tables for Linear Interpolation)*", "",
                       " => For O Dfp=  0.250000 Dfpp=  0.500000", " =>  R*=1000/d       F(R*)   ", "",
                       "       0.00000       8.00000", "     500.00000       2.50000", ""};
  EXPECT_EQ(Block(test::Listing_Of(c), expected[0], expected.size()), expected);
  EXPECT_EQ(run.Structure_Factors.SPECIES_SLOTS(1).Tab_N(1), 2);
  // The job is electron diffraction as in the test before, yet here the anomalous value 0.25 must
  // reach the slot: it is dropped for coefficients but not for tables.
  EXPECT_EQ(run.Structure_Factors.SPECIES_SLOTS(1).Fp(1), 0.25f);
}

TEST_F(Listing_Test, OutputOptionsOfAPowderPattern) {
  Pattern_Items_Type& it = Items();
  it.Ipr = Intensity_Output::Listing;
  it.Prf = Profile_File::Basic;
  it.Ioc = Reflection_Output::Integrated;
  it.Ls1 = 1;
  run.Model.RUN_ITEMS.Mat = 1;
  run.Model.RUN_ITEMS.Pcr = 1;
  // The Fourier-filtered background asks for the background file in the options.
  Set_Background_Code(it, -2);
  // Mat is 1, so the correlation matrix is requested, but with a single refined parameter its line
  // must be missing from the block below.
  run.Model.NPAR_REFINED = 1;
  Caught_Output c("options");
  // Has to run before WRITE_RUN_CONTROL: it turns the background code -2 into Ppl = 2, and the
  // line on the background file depends on that option.
  WRITE_RUN_CONDITIONS(run.Model, run.Patterns, run.Cycle_Setup, run.Messages, 1);
  WRITE_RUN_CONTROL(run.Model, run.Cycle_Setup, run.Messages, run.Structure_Factors);
  const Lines expected{" => Output Obs and Calc intensities on last cycle", " => Generate bacground file *.bac",
                       " => Generate file *.PRF for plot", " => Output Integrated Intensities",
                       " => Print reflection list", " => Generate new input file *.PCR"};
  EXPECT_EQ(Block(test::Listing_Of(c), expected[0], expected.size()), expected);
  // The correlation matrix needs two refined parameters at least.
  run.Model.NPAR_REFINED = 2;
  Caught_Output d("options2");
  WRITE_RUN_CONTROL(run.Model, run.Cycle_Setup, run.Messages, run.Structure_Factors);
  EXPECT_EQ(Count_Containing(test::Listing_Of(d), " => Output Correlation Matrix"), 1);
  run.Model.NPAR_REFINED = 0;
}

TEST_F(Listing_Test, LowAngleScaleFactorOfXrayPatterns) {
  Items().Sent0 = 12.5f;
  // The line is expected for job 0 with geometries 0, 3 and -1. Geometry 1 suppresses it, and so
  // does job 1 even with geometry 0.
  const struct {
    std::int32_t job, ilo;
    long lines;
  } cases[] = {{0, 0, 1}, {0, 3, 1}, {0, -1, 1}, {0, 1, 0}, {1, 0, 0}};
  for (const auto& k : cases) {
    Items().Job = static_cast<Data_Job>(k.job);
    Items().Ilo = static_cast<ks::Pattern_Geometry>(k.ilo);
    Caught_Output c("t0");
    WRITE_RUN_CONDITIONS(run.Model, run.Patterns, run.Cycle_Setup, run.Messages, 1);
    WRITE_RUN_CONTROL(run.Model, run.Cycle_Setup, run.Messages, run.Structure_Factors);
    // The capture covers both calls, so a count of 1 also means that the line is not written
    // twice.
    EXPECT_EQ(Count_Containing(test::Listing_Of(c),
                               " => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=  12.500"),
              k.lines)
        << k.job << " " << k.ilo;
  }
}

TEST_F(Listing_Test, SpeciesOfTypeTwoTakeTheBuiltInCoefficients) {
  // The built-in table must be filled before the call, because a species of kind 2 brings no
  // coefficients of its own: the value near 3.0485 can only come from there.
  orvl::Set_Xray_Form_Table();
  Pattern_Data_Type& d = run.Model.Pattern_Data_Set(1);
  run.Structure_Factors.SPECIES_SLOTS(1) = {};
  Items().Job = Data_Job::X_Rays;
  Items().Nsc = 1;
  // The lower-case name must still be found in the table, and the listing shows it as it was
  // given.
  d.Scattering_Name[0] = "o";
  d.Scattering_Kind[0] = 2;
  d.Scattering_Value_1[0] = 0.047f;
  Caught_Output c("type2");
  WRITE_RUN_CONTROL(run.Model, run.Cycle_Setup, run.Messages, run.Structure_Factors);
  EXPECT_NEAR(run.Structure_Factors.SPECIES_SLOTS(1).Coef(1)[0], 3.0485f, 1e-4f);
  EXPECT_EQ(run.Structure_Factors.SPECIES_SLOTS(1).Fp(1), 0.047f);
  EXPECT_EQ(Count_Containing(test::Listing_Of(c), " -> For o    Dfp=  0.047000 Dfpp=  0.000000"), 1);
}

TEST_F(Listing_Test, RangeLinesByAbscissa) {
  Pattern_Items_Type& it = Items();
  it.Thmin = 10.0f;
  it.Step = 0.02f;
  it.Thmax = 100.0f;
  // Agrees with the limits and the step: (100 - 10) / 0.02 = 4500 steps, and one more point for
  // the start.
  it.NPTS = 4501;
  // Codes 0 and 3 share the 2theta wording, which includes the step; time of flight and energy
  // list only the limits and the number of points.
  const struct {
    std::int32_t uni;
    Lines lines;
  } cases[] = {
      {0, {" ==> Angular range, step and number of points:", "     2Thmin:    10.0000  2Thmax:   100.0000  Step:   0.020000  No. of points:    4501"}},
      {3, {" ==> Angular range, step and number of points:", "     2Thmin:    10.0000  2Thmax:   100.0000  Step:   0.020000  No. of points:    4501"}},
      {1, {" ==> T.O.F. range, and number of points:", "    TOFmin:      10.0000  TOFmax:     100.0000    No. of points:    4501"}},
      {2, {" ==> Energy range, and number of points:", "   Emin:    10.0000  Emax:   100.0000    No. of points:    4501"}},
  };
  for (const auto& k : cases) {
    it.Uni = static_cast<X_Unit>(k.uni);
    Caught_Output c("range");
    LIST_PATTERN_RANGE(run.Model, 1);
    EXPECT_EQ(test::Summary_Of(c), k.lines) << k.uni;
    // The same lines must go to the listing as to the summary; the call is repeated under a new
    // capture to read them from there.
    Caught_Output d("range2");
    LIST_PATTERN_RANGE(run.Model, 1);
    EXPECT_EQ(test::Listing_Of(d), k.lines) << k.uni;
  }
}

TEST_F(Listing_Test, ConversionCoefficientsOfTimeOfFlight) {
  Items().Uni = X_Unit::Time_Of_Flight;
  Items().Npr = Shape_Of(9);
  Items().Bank_Angle = 145.0f;
  // The first number is the value and the second its code, printed side by side as 7476.50000 and
  // 21.00; the third does not appear in the line.
  run.Model.GLOBAL_PARAMS(Global_Slot::Dtt1, 1) = {7476.5f, 21.0f, 1};
  run.Model.GLOBAL_PARAMS(Global_Slot::Dtt2, 1) = {-1.25f, 0.0f, 0};
  Caught_Output c("tof");
  LIST_CONVERSION_COEFFICIENTS(run.Model, 1);
  const Lines expected{" => D-spacing to T.O.F. coefficient dtt1 and code:   7476.50000   21.00",
                       " => D-spacing to T.O.F. coefficient dtt2 and code:     -1.25000    0.00",
                       " => T.O.F. 2theta average detector angle      :    145.00000"};
  EXPECT_EQ(test::Listing_Of(c), expected);
  // For shape 10 the list grows from three lines to eight; only their number is checked.
  Items().Npr = Shape_Of(10);
  Caught_Output d("tof10");
  LIST_CONVERSION_COEFFICIENTS(run.Model, 1);
  EXPECT_EQ(test::Listing_Of(d).size(), 8u);
}

TEST_F(Listing_Test, MicroabsorptionOnlyForItsGeometries) {
  Items().MORE = 1;
  run.Model.GLOBAL_PARAMS(Global_Slot::P0, 1) = {0.5f, 31.0f, 1};
  for (std::int32_t ilo : {0, 1}) {
    Items().Ilo = static_cast<ks::Pattern_Geometry>(ilo);
    Caught_Output c("micro");
    LIST_MICROABSORPTION(run.Model, 1);
    const Lines sum = test::Summary_Of(c);
    const Lines out = test::Listing_Of(c);
    // Geometry 1 must write nothing to either output, even though MORE is set and P0 has a value
    // and a code.
    if (ilo == 1) {
      EXPECT_TRUE(sum.empty());
      EXPECT_TRUE(out.empty());
      continue;
    }
    EXPECT_EQ(sum, Lines{" => Microabsorption is refined"});
    // Values and codes alternate: 0.5 and 31 belong to P0, and the zeros to the two parameters
    // that this test leaves unset.
    EXPECT_EQ(out, Lines{" => Microabsorption parameters P0,Cp,Tau:    0.50000   31.00   0.00000    0.00   0.00000    0.00"});
  }
}

}  // namespace
}  // namespace ks
