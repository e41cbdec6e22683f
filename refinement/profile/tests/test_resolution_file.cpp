// The resolution-file reader: its three grammars, several patterns in one file, the
// instrumental terms of a reflection and the failures that end the control-file reading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/text/file_units.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/profile/profile_store.hpp"
#include "refinement/profile/peak_shapes.hpp"
#include "refinement/profile/resolution_file.hpp"

namespace {

using ks::X_Unit;
using ks::Data_Job;
using ks::Code_Number;

namespace fs = std::filesystem;

// Each test writes a small resolution file, points a pattern at it, calls READ_IRF and checks what
// landed in the run record. The record outlives a test, so SetUp puts back the parts that the
// reader's tests change.
class ResolutionFile : public testing::Test {
 protected:
  // Some tests clear the read state through Test_Run() and then check run.Read, so both must name
  // the same object.
  ks::Run_Type& run = ks::test::Test_Run();
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's files. Tests
    // within one process reuse the same directory one after another.
    dir_ = fs::temp_directory_path() / ("ks_irf_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    ks::Clear_Read_State(run.Read);
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 1;
    // Pattern numbers start at 1. Patterns beyond NPATTERNS are reset as well, because some tests
    // raise the count to 2 and would otherwise find settings or widths of an earlier test.
    for (int p = 1; p <= 3; ++p) {
      run.Model.Pattern_Data_Set(p).Items = {};
      run.Profile_Work.RESOLUTION_DATA(p) = {};
      run.Model.Pattern_Data_Set(p).Resolution_File.clear();
    }
  }
  void TearDown() override {
    // A failed ASSERT leaves a test early, possibly with the resolution file or the listing still
    // connected. Closing the units here, before their files are removed, keeps the next test from
    // inheriting an open unit.
    orvl::Close_All_Units();
    fs::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it. The default mode truncates, so a loop can reuse one name
    // for shorter texts.
    std::ofstream(p) << text;
    return p.string();
  }
  fs::path dir_;
};

TEST_F(ResolutionFile, TitleAndOneWidthLineGiveBothWavelengths) {
  run.Model.Pattern_Data_Set(1).Resolution_File = Write("a.irf", "My instrument\n 0.1 -0.2 0.3 0.01 0.02 0.03\n");
  run.Model.Pattern_Data_Set(1).Items.Res = ks::Resolution_Kind::Widths_Linear;
  ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const auto& r = run.Profile_Work.RESOLUTION_DATA(1);
  EXPECT_EQ(r.Title, "My instrument");
  EXPECT_FLOAT_EQ(r.Widths[0][1], -0.2f);
  // The file has one line of six widths, so the second wavelength takes the same six numbers
  // instead of staying at zero.
  EXPECT_EQ(r.Widths[1], r.Widths[0]);
  // No further pattern follows, so the reader has closed the file itself.
  EXPECT_FALSE(orvl::Unit_Is_Connected(ks::IRF_UNIT));
}

TEST_F(ResolutionFile, ConstantWavelengthKeywords) {
  // The keyword lines stand between the title and the widths. The comment line and the indented
  // JOBT check that neither disturbs the reading, and the two width lines differ in every number
  // so that a mixed-up row shows.
  run.Model.Pattern_Data_Set(1).Resolution_File = Write("b.irf",
                                                  "title\n"
                                                  "! comment\n"
                                                  "  JOBT xr\n"
                                                  "WAVE 1.54056 1.54439 0.5\n"
                                                  "THRG 10 0.02 120\n"
                                                  "GEOM psd 12.5\n"
                                                  "CTHM 0.8\n"
                                                  "PROF 5 0.4 0.01 0.02\n"
                                                  "ASYM 0.03 0.02\n"
                                                  "1 2 3 4 5 6\n"
                                                  "7 8 9 10 11 12\n");
  auto& s = run.Model.Pattern_Data_Set(1).Items;
  s.Res = ks::Resolution_Kind::Widths_Linear;
  s.Job = Data_Job::X_Ray_Calculation;
  ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const auto& r = run.Profile_Work.RESOLUTION_DATA(1);
  EXPECT_EQ(ks::Code_Number(s.Job), 0);  // "xr" sets 0 even on an X-ray pattern with Job 2
  EXPECT_FLOAT_EQ(s.Lambda2, 1.54439f);
  EXPECT_FLOAT_EQ(s.Lambda_Weight[1], 0.5f);
  // THRG holds first point, step and last point, so the step is the middle number.
  EXPECT_FLOAT_EQ(s.Step, 0.02f);
  EXPECT_EQ(ks::Code_Number(s.Ilo), 1);
  EXPECT_FLOAT_EQ(s.PSD, 12.5f);
  EXPECT_FLOAT_EQ(s.Cthm, 0.8f);
  EXPECT_EQ(s.Npr, ks::Shape_Of(5));
  // The number after PROF goes to the pattern, while the values behind it become parameters of
  // phase 1: the first is Shape1 and the last is Y.
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Shape1, 1).Value, 0.4f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Y, 1).Value, 0.02f);
  EXPECT_TRUE(r.Has_Wave && r.Has_Range && r.Has_Geom && r.Has_Cthm && r.Has_Asym);
  EXPECT_FLOAT_EQ(r.Widths[1][5], 12.0f);
  // Instrumental widths of Res = 1 with the S_L, D_L of ASYM.
  const auto w = ks::Instr_Resolution(r, ks::Resolution_Kind::Widths_Linear, 2, 30.0f, 0.25f, 0.5f, 0.9f);
  // Wavelength 2 selects the second width line, 7 to 12. Its first three numbers give the Gaussian
  // part, 1.75 + 4 + 9 = 14.75, and its last three the Lorentzian part; the position 30 does not
  // enter for this type.
  EXPECT_FLOAT_EQ(w.GGI, 7 * 0.25f + 8 * 0.5f + 9);
  EXPECT_FLOAT_EQ(w.CCI, 10 * 0.5f + 11 / 0.9f + 12);
  EXPECT_TRUE(w.Has_SL_DL);
  EXPECT_FLOAT_EQ(w.SL, 0.03f);
}

TEST_F(ResolutionFile, ProfileSevenNeedsNoShapeValues) {
  // PROF 7 is accepted with no values behind it. PROF 5 comes later and would replace the 7 if it
  // were accepted with one value where the full line has three.
  run.Model.Pattern_Data_Set(1).Resolution_File = Write("p7.irf", "t\nPROF 7\nPROF 5 0.5\n1 2 3 4 5 6\n");
  run.Model.Pattern_Data_Set(1).Items.Res = ks::Resolution_Kind::Widths_Linear;
  ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Items.Npr, ks::Shape_Of(7));  // the short "PROF 5" line is skipped
}

TEST_F(ResolutionFile, XrayWordsRespectTheJobOfThePattern) {
  // The case of the JOBT word matters. Upper-case XR and NEUT leave the calculation jobs 2 and 3
  // as they are, while lower-case xr and neut turn them into 0 and 1.
  struct Case {
    const char* word;
    int job_in, job_out;
  } cases[] = {{"XR", 2, 2}, {"xr", 2, 0}, {"xrc", 0, 2}, {"NEUT", 3, 3}, {"neut", 3, 1}, {"NEUC", 0, 3}};
  for (const auto& c : cases) {
    ks::Clear_Read_State(ks::test::Test_Run().Read);
    run.Model.Pattern_Data_Set(1).Resolution_File = Write("j.irf", std::string("t\nJOBT ") + c.word + "\n1 2 3 4 5 6\n");
    auto& s = run.Model.Pattern_Data_Set(1).Items;
    // The reader has just written Job for the previous word, so the items start afresh before Res
    // and Job are set. The file name is held outside Items and survives this reset.
    s = {};
    s.Res = ks::Resolution_Kind::Widths_Linear;
    s.Job = static_cast<Data_Job>(c.job_in);
    ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
    EXPECT_EQ(ks::Code_Number(s.Job), c.job_out) << c.word;
  }
}

TEST_F(ResolutionFile, ConsecutivePatternsReadConsecutiveSections) {
  // There is one title for the whole file, then two width lines per pattern: pattern 1 takes the
  // lines of 1 and 2, pattern 2 those of 3 and 4.
  const std::string f = Write("two.irf", "title\n1 1 1 1 1 1\n2 2 2 2 2 2\n3 3 3 3 3 3\n4 4 4 4 4 4\n");
  run.Model.NPATTERNS = 2;
  for (int p = 1; p <= 2; ++p) {
    run.Model.Pattern_Data_Set(p).Resolution_File = f;
    run.Model.Pattern_Data_Set(p).Items.Res = ks::Resolution_Kind::Widths_Linear;
  }
  ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
  // Pattern 2 names the same file, so the unit must stay connected: its position is what tells the
  // next call where the second section begins. The patterns therefore have to be read in ascending
  // order.
  EXPECT_TRUE(orvl::Unit_Is_Connected(ks::IRF_UNIT));
  ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 2);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_FLOAT_EQ(run.Profile_Work.RESOLUTION_DATA(1).Widths[1][0], 2.0f);
  EXPECT_FLOAT_EQ(run.Profile_Work.RESOLUTION_DATA(2).Widths[0][0], 3.0f);
  EXPECT_FLOAT_EQ(run.Profile_Work.RESOLUTION_DATA(2).Widths[1][0], 4.0f);
  EXPECT_FALSE(orvl::Unit_Is_Connected(ks::IRF_UNIT));
}

TEST_F(ResolutionFile, TimeOfFlightSectionsEndAtEnd) {
  // END closes the section of pattern 1, and the next section starts directly with a keyword,
  // without a title of its own. The last section needs no END, as the end of the file closes it.
  const std::string f = Write("tof.irf",
                              "tof title\n"
                              "NPROF 9\n"
                              "ZD2TOF 1.5 2000.0\n"
                              "TOFRG 1000 5 20000\n"
                              "SIGMA 1 2 3\n"
                              "LIST_SIG_GAM_ALF_BET_SHIFT 3\n"
                              "1.0 0.1 0.2 0.3 0.4 0.5\n"
                              "2.0 0.2 0.3 0.4 0.5 0.6\n"
                              "3.0 0.3 0.4 0.5 0.6 0.7\n"
                              "END\n"
                              "JOBT tofc\n"
                              "ZD2TOF 9 8 7\n");
  run.Model.NPATTERNS = 2;
  for (int p = 1; p <= 2; ++p) {
    run.Model.Pattern_Data_Set(p).Resolution_File = f;
    run.Model.Pattern_Data_Set(p).Items.Uni = X_Unit::Time_Of_Flight;
  }
  run.Model.Pattern_Data_Set(1).Items.Res = ks::Resolution_Kind::Tof_Crossover;
  run.Model.Pattern_Data_Set(2).Items.Res = ks::Resolution_Kind::Tof_Dtt2;
  ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
  ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 2);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const auto& r1 = run.Profile_Work.RESOLUTION_DATA(1);
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Items.Npr, ks::Shape_Of(9));
  EXPECT_FLOAT_EQ(r1.Dtt1_i, 2000.0f);
  // ZD2TOF has two numbers in the first section, so the third constant stays zero. In the second
  // section the third number, 7, is stored.
  EXPECT_FLOAT_EQ(r1.Dtt2_i, 0.0f);
  EXPECT_FLOAT_EQ(r1.Range_Last, 20000.0f);
  EXPECT_TRUE(r1.Has_Sig_Gam && r1.Has_Alf_Bet && r1.Has_Shift);
  // Below the first point the first values, at the last point the last values.
  EXPECT_FLOAT_EQ(ks::IRF_Interpolate(r1, 5, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(ks::IRF_Interpolate(r1, 5, 3.0f), 0.7f);
  // Column 1 is the first value after the position. At 1.5, halfway between the points 1.0 and
  // 2.0, it gives 0.1 + 0.5 * (0.2 - 0.1) = 0.15.
  EXPECT_FLOAT_EQ(ks::IRF_Interpolate(r1, 1, 1.5f), 0.15f);
  EXPECT_EQ(ks::Code_Number(run.Model.Pattern_Data_Set(2).Items.Job), -3);
  EXPECT_FLOAT_EQ(run.Profile_Work.RESOLUTION_DATA(2).Dtt2_i, 7.0f);
}

// A list whose count is still the placeholder word is passed over without an error, and so is the
// row of numbers below it. A count that is a number but out of range is refused instead, as the
// failure cases show.
TEST_F(ResolutionFile, UneditedPointCountGivesNoTable) {
  run.Model.Pattern_Data_Set(1).Resolution_File =
      Write("w.irf", "t\nLIST_SIG_GAM_ALF_BET_SHIFT    NPOINTS <- Put here the number\n1.0 1 2 3 4 5\n");
  run.Model.Pattern_Data_Set(1).Items.Uni = X_Unit::Time_Of_Flight;
  run.Model.Pattern_Data_Set(1).Items.Res = ks::Resolution_Kind::Tof_Dtt2;
  ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
  EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_FALSE(run.Profile_Work.RESOLUTION_DATA(1).Has_Sig_Gam);
}

TEST_F(ResolutionFile, TabulatedWidths) {
  // A comment line among the points (the column heading the editor's template writes) is skipped.
  run.Model.Pattern_Data_Set(1).Resolution_File =
      Write("t.irf", "t\nWAVE 1.5 1.5 0\n3\n!     2-Theta     Gaussian-HW   Lorentzian-HW\n10 0.1 0.01\n20 0.2 0.02 30 0.3\n0.03\n");
  // Points are read as a stream of numbers, not line by line: the third point starts on the line
  // of the second and gets its last number from the line after.
  run.Model.Pattern_Data_Set(1).Items.Res = ks::Resolution_Kind::Tabulated;
  ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const auto w = ks::Instr_Resolution(run.Profile_Work.RESOLUTION_DATA(1), ks::Resolution_Kind::Tabulated, 1, 15.0f, 0, 0, 1);
  // At 15, halfway between 10 and 20, the tabulated Gaussian width is 0.15 and GGI is its square.
  // The Lorentzian width 0.015 is returned unsquared.
  EXPECT_FLOAT_EQ(w.GGI, 0.15f * 0.15f);
  EXPECT_FLOAT_EQ(w.CCI, 0.015f);
}

TEST_F(ResolutionFile, FailuresSetTheReaderErrorAndNameTheFile) {
  // The codes res and uni are cast to the enumerations, and expect is a fragment the message must
  // contain. Among the rows, 5 after 10 breaks the order of positions, 401 is one above the limit,
  // and a count of 2 with one point runs into the end of the file.
  struct Case {
    const char* text;
    int res, uni;
    const char* expect;
  } cases[] = {
      {"t\nWAVE 1 1 0\nnot numbers here\n", 1, 0, "cannot be read"},
      {"t\n", 1, 0, "no instrumental widths"},
      {"t\n3\n10 1 1\n5 1 1\n20 1 1\n", 4, 0, "must increase"},
      {"t\n401\n", 4, 0, "1 to 400 points"},
      {"t\n2\n10 1 1\n", 4, 0, "cannot be read"},
      {"t\nLIST_SIG_GAM_ALF_BET 2\n1 2 3 4 5\n1 2 x\n", 5, 1, "sigma^2, gamma, alpha & beta"},
      // Counts beyond any integer are refused as read, not as a wrapped-around integer.
      {"t\n1e10\n10 1 1\n", 4, 0, "1 to 400 points, not 1e+10"},
      {"t\nLIST_SIG_GAM_ALF_BET -5e9\n1 2 3 4 5\n", 5, 1, "not -5e+09"},
  };
  for (const auto& c : cases) {
    ks::Clear_Read_State(ks::test::Test_Run().Read);
    const std::string f = Write("bad.irf", c.text);
    run.Model.Pattern_Data_Set(1).Resolution_File = f;
    run.Model.Pattern_Data_Set(1).Items = {};
    run.Model.Pattern_Data_Set(1).Items.Res = static_cast<ks::Resolution_Kind>(c.res);
    run.Model.Pattern_Data_Set(1).Items.Uni = static_cast<X_Unit>(c.uni);
    ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
    EXPECT_TRUE(run.Read.PCR_Error) << c.text;
    EXPECT_NE(run.Read.PCR_Error_Text.find(c.expect), std::string::npos) << run.Read.PCR_Error_Text;
    EXPECT_NE(run.Read.PCR_Error_Text.find(f), std::string::npos) << run.Read.PCR_Error_Text;
    // A failed read must release the unit too, otherwise the next case would meet a connection to
    // the old file.
    EXPECT_FALSE(orvl::Unit_Is_Connected(ks::IRF_UNIT));
  }
  // The last case left the error set. Without clearing it, the check for the missing file would
  // pass even if the reader reported nothing.
  ks::Clear_Read_State(ks::test::Test_Run().Read);
  run.Model.Pattern_Data_Set(1).Resolution_File = (dir_ / "missing.irf").string();
  ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
  EXPECT_TRUE(run.Read.PCR_Error);
  EXPECT_NE(run.Read.PCR_Error_Text.find("Error opening Instrumental Resolution File: "), std::string::npos);
  ks::Clear_Read_State(ks::test::Test_Run().Read);
  // Pattern 81 is one beyond the limit. The message is compared whole, as it names no file.
  ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 81);
  EXPECT_EQ(run.Read.PCR_Error_Text, "The external instrumental function can be given only for 80 patterns!");
}

TEST_F(ResolutionFile, TruncatedFilesEndInAResultOrAnError) {
  // Every cut of files of the three grammars: read, or refused with a message, never a crash.
  const std::string texts[] = {
      "title\nJOBT xr\nWAVE 1.54 1.54 0.5\nTHRG 10 0.02 120\nASYM 0.03 0.02\n1 2 3 4 5 6\n7 8 9 10 11 12\n",
      "t\nWAVE 1.5 1.5 0\n3\n10 0.1 0.01 1 2\n20 0.2 0.02 3 4 30 0.3 0.03 5 6\n",
      "t\nNPROF 9\nZD2TOF 1.5 2000.0 3\nLIST_SIG_GAM_ALF_BET_SHIFT 2\n1.0 0.1 0.2 0.3 0.4 0.5\n2.0 0.2 0.3 0.4 "
      "0.5 0.6\nLISTALFBET 2\n1 2 3 4 5 6\nEND\n",
  };
  // Resolution type and unit for each text, matched by index: widths, a table with axial terms,
  // and time of flight.
  const int res[] = {1, 8, 5}, uni[] = {0, 0, 1};
  for (int f = 0; f < 3; ++f) {
    // A cut of 0 gives an empty file. Later cuts can fall inside a keyword or a number, where the
    // remainder, such as "1." from "1.54", may still be readable.
    for (std::size_t cut = 0; cut <= texts[f].size(); cut += 3) {
      ks::Clear_Read_State(ks::test::Test_Run().Read);
      run.Model.Pattern_Data_Set(1).Items = {};
      run.Model.Pattern_Data_Set(1).Items.Res = static_cast<ks::Resolution_Kind>(res[f]);
      run.Model.Pattern_Data_Set(1).Items.Uni = static_cast<X_Unit>(uni[f]);
      // The point count and flags of the previous cut must not remain, or the range check on N
      // could be judging old data.
      run.Profile_Work.RESOLUTION_DATA(1) = {};
      run.Model.Pattern_Data_Set(1).Resolution_File = Write("cut.irf", texts[f].substr(0, cut));
      ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
      const auto& r = run.Profile_Work.RESOLUTION_DATA(1);
      EXPECT_TRUE(r.N >= 0 && r.N <= ks::IRF_MAX_POINTS);
      EXPECT_FALSE(orvl::Unit_Is_Connected(ks::IRF_UNIT));
      // Which cuts fail is left open. A refused file has to be named in the message, and the
      // checks above hold either way.
      if (run.Read.PCR_Error) {
        EXPECT_NE(run.Read.PCR_Error_Text.find("cut.irf"), std::string::npos) << run.Read.PCR_Error_Text;
      }
    }
  }
}

TEST_F(ResolutionFile, ListingClearsCoefficientsReplacedByTables) {
  const std::string out = (dir_ / "run.out").string();
  // The listing goes to unit 7, so it is connected to a file in the test directory that can be
  // read back afterwards.
  ASSERT_EQ(orvl::Open_Unit(7, out, orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
  ks::Pattern_Settings_Type s;
  s.Uni = X_Unit::Time_Of_Flight;
  s.Res = ks::Resolution_Kind::Tof_Dtt2;
  s.Npr = ks::Shape_Of(9);
  ks::Resolution_Data_Type r;
  r.Sig2_i = 1.0f;
  r.Alpha0_i = 2.0f;
  r.N = 1;
  // These flags say that the table supplies the widths and the exponential constants, so the
  // coefficients set above no longer apply.
  r.Has_Sig_Gam = r.Has_Alf_Bet = true;
  // The call writes the listing and also changes its argument r: the coefficients that the table
  // replaces are set to zero.
  ks::List_IRF(run.Model, 1, s, r);
  // Closing comes before reading back, so that buffered text has reached the file.
  orvl::Close_Unit(7);
  EXPECT_EQ(r.Sig2_i, 0.0f);
  EXPECT_EQ(r.Alpha0_i, 0.0f);
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("have been put to zero!"), std::string::npos);
  EXPECT_NE(text.find(" => The resolution function is IRESOL:  5 for profile function #  9"), std::string::npos);
}

}  // namespace

namespace {

TEST(InstrumentalTerms, WidthsOfEveryResolutionType) {
  ks::Resolution_Data_Type r;
  r.Widths[0] = {0.01f, -0.02f, 0.03f, 0.1f, 0.2f, 0.3f};
  // The last three are tan^2, tan and cos of 20 degrees, half of x, rounded to two decimals.
  const float x = 40.0f, s = 0.13f, t = 0.36f, c = 0.94f;
  auto w = ks::Instr_Resolution(r, ks::Resolution_Kind::Widths_Quadratic, 1, x, s, t, c);
  EXPECT_FLOAT_EQ(w.GGI, 0.01f * s - 0.02f * t + 0.03f);
  // The Lorentzian part of this type is a polynomial in x itself: 160 + 8 + 0.3 = 168.3.
  EXPECT_FLOAT_EQ(w.CCI, 0.1f * x * x + 0.2f * x + 0.3f);
  w = ks::Instr_Resolution(r, ks::Resolution_Kind::Widths_Quadratic_Alt, 1, x, s, t, c);
  // The alternative type uses x for the Gaussian part as well, in place of the tangents: 16 - 0.8
  // + 0.03 = 15.23.
  EXPECT_FLOAT_EQ(w.GGI, 0.01f * x * x - 0.02f * x + 0.03f);
  EXPECT_FALSE(w.Has_SL_DL);
  // Res = -1: the widths of the Voigt matching the pseudo-Voigt (H, eta0 + eta1 x).
  r.Widths[0] = {0.0f, 0.0f, 0.04f, 0.3f, 0.0f, 0.0f};
  w = ks::Instr_Resolution(r, ks::Resolution_Kind::Widths_Eta, 1, x, s, t, c);
  float hg = 0, hl = 0;
  // With the first two coefficients zero, H^2 is the third, 0.04, so H = 0.2. The slope of eta is
  // zero, so eta is 0.3 at any x.
  ks::PV_TO_VOIGT_WIDTHS(0.2f, 0.3f, hg, hl);
  EXPECT_FLOAT_EQ(w.GGI, hg * hg);
  EXPECT_FLOAT_EQ(w.CCI, hl);
  // Res = 8 interpolates S_L and D_L too; a Res without widths changes nothing.
  r.N = 2;
  r.Table[0] = {10.0f, 50.0f};
  r.Table[3] = {0.01f, 0.03f};
  r.Table[4] = {0.02f, 0.04f};
  w = ks::Instr_Resolution(r, ks::Resolution_Kind::Tabulated_Axial, 1, 30.0f, s, t, c);
  EXPECT_TRUE(w.Has_SL_DL);
  // The position 30 is halfway between 10 and 50, so S_L is the mean of 0.01 and 0.03, and D_L
  // that of 0.02 and 0.04.
  EXPECT_FLOAT_EQ(w.SL, 0.02f);
  EXPECT_FLOAT_EQ(w.DL, 0.03f);
  // r still holds coefficients and a two-point table here, so the zero width comes from the type
  // and not from empty data.
  w = ks::Instr_Resolution(r, static_cast<ks::Resolution_Kind>(7), 1, x, s, t, c);
  EXPECT_EQ(w.GGI, 0.0f);
}

TEST_F(ResolutionFile, ProfileNumbersBeyondAnyIntegerGiveAnUnknownShape) {
  // A shape number no integer holds is read as the nearest end of the range: a shape the
  // profile does not know, as any other unknown number, and the widths are still read.
  run.Model.Pattern_Data_Set(1).Resolution_File = Write("p.irf", "t\nPROF 1e20 0 0 0\n1 2 3 4 5 6\n");
  run.Model.Pattern_Data_Set(1).Items.Res = ks::Resolution_Kind::Widths_Linear;
  ks::READ_IRF(run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  // Converting 1e20 straight to an integer is undefined in C++, so the value has to be limited
  // first. The line carries all three shape values, so it is not skipped as too short.
  EXPECT_EQ(ks::Code_Number(run.Model.Pattern_Data_Set(1).Items.Npr), INT32_MAX);
  EXPECT_FLOAT_EQ(run.Profile_Work.RESOLUTION_DATA(1).Widths[0][5], 6.0f);
}

TEST_F(ResolutionFile, InterpolationAtNaNIsNaN) {
  ks::Resolution_Data_Type r;
  r.N = ks::IRF_MAX_POINTS;  // a full table: no point beyond the last one to step to
  // Both assignments belong to the loop, joined by the comma. Positions run from 0 to N - 1 and
  // every value is 1, so any interpolated point inside the table gives 1.
  for (int p = 0; p < r.N; ++p) r.Table[0][p] = static_cast<float>(p), r.Table[1][p] = 1.0f;
  // Every ordering comparison with NaN is false, so a search for the enclosing interval gets no
  // usable answer from it. The result must be NaN, without reading past the full table.
  EXPECT_TRUE(std::isnan(ks::IRF_Interpolate(r, 1, std::nanf(""))));
  EXPECT_FLOAT_EQ(ks::IRF_Interpolate(r, 1, 12.5f), 1.0f);
}

}  // namespace
