// Tests of the peak files of the profile fitting: both layouts written and read back give
// the same fit set, the names of the written files, and the reader's refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "library/text/tests/damaged_numbers_support.hpp"

#include "programs/zorvek/profiles/pik_file.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

namespace fs = std::filesystem;

// Checks the peak file writers and reader against each other and against hand-written files,
// working in a scratch folder that is made the current directory. Fill lays out a small fit set, a
// writer turns it into text, and Read_PIK_File must bring the same numbers back into fresh
// structures. Separate tests pin down the names the writers choose, the reader's choice of layout
// and its error messages. The last test feeds damaged copies of the example file through the
// reader.
class Pik_File : public ::testing::Test {
 protected:
  // The fixture's members are built before SetUp runs, so scratch_ is ready here. The tests rely
  // on this change of folder: relative names such as "x.dat" and "x_99.pik" refer to files in the
  // scratch folder.
  void SetUp() override { fs::current_path(scratch_.path()); }
  // Members are destroyed in reverse order of declaration, so guard_ outlives scratch_.
  zv_test::Environment_Guard guard_;
  zv_test::Scratch scratch_{"pik"};
};

/// A fit set of three background points and two peaks with its parameter vector laid out
/// as the fit of `cw` (constant wavelength) or time of flight lays it out.
void Fill(zv::Fit_Setup_Type& f, zv::Peak_Tables_Type& t, bool cw) {
  f.Fit_X_Init = cw ? 10.5f : 5000.25f;
  f.Fit_X_Fin = cw ? 120.25f : 18000.5f;
  f.Nbac = 3;
  f.Fit_Control.ncyc = 25;
  f.Fit_Control.weighting = 1;
  f.Fit_Control.corrmax = 70;
  f.Fit_Control.constr = true;
  f.Fit_Control.percent = 12.5f;
  f.CW_Lambda1 = 1.540560f;
  f.CW_Lambda2 = 1.544390f;
  f.D2TOF_Coeff = 7250.125f;
  t.N_Bgr_Points = 3;
  const float bx[3] = {cw ? 11.0f : 5100.0f, cw ? 60.0f : 9000.0f, cw ? 119.5f : 17900.0f};
  // Only the even entries, the positions, are set. The heights go into the parameter vector after
  // the globals, and the read-back test expects the file to carry those.
  for (int i = 0; i < 3; ++i) t.Bgr_Points[static_cast<std::size_t>(2 * i)] = bx[i];
  orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
  // The vector holds the globals, then three background heights, then the peaks one after another.
  // Constant wavelength has three globals of its own ahead of the six common ones, hence 9. The
  // count is 9 + 3 + 2 * 4 = 20 there and 6 + 3 + 2 * 6 = 21 for time of flight.
  const int32_t globals = cw ? 9 : 6, per_peak = cw ? 4 : 6;
  v.count = globals + 3 + 2 * per_peak;
  for (int32_t i = 0; i < v.count; ++i) {
    // Multiples of 0.125 are exact in binary and need three decimals at most, so they survive
    // being written as text. The values all differ and the codes alternate between 0 and 1, so an
    // entry read from the neighbouring place shows up.
    v.value[static_cast<std::size_t>(i)] = 0.125f * static_cast<float>(i + 1);
    v.code[static_cast<std::size_t>(i)] = static_cast<int16_t>(i % 2);
  }
  // Peak positions inside the range, intensities of their own size.
  v.value[static_cast<std::size_t>(globals + 3)] = cw ? 20.5f : 6000.5f;
  // The second peak starts per_peak entries after the first: index 16 for constant wavelength, 15
  // for time of flight.
  v.value[static_cast<std::size_t>(globals + 3 + per_peak)] = cw ? 33.25f : 7000.25f;
  // This is the first peak's intensity. The second keeps its small value from the loop, 2.25 or
  // 2.125, so the file has to carry intensities of very different size.
  v.value[static_cast<std::size_t>(globals + 4)] = 1234.5f;
}

TEST_F(Pik_File, BothLayoutsReadBackAsTheyWereWritten) {
  for (bool cw : {true, false}) {
    SCOPED_TRACE(cw ? "constant wavelength" : "time of flight");
    zv::Fit_Setup_Type f;
    zv::Peak_Tables_Type t;
    Fill(f, t, cw);
    std::string written, message;
    const auto write = cw ? zv::Write_CW_Peak_File : zv::Write_TOF_Peak_File;
    ASSERT_TRUE(write(f, t, scratch_.path().string() + "/x.dat", "A title  ", 2.5f, written, message))
        << message;
    // The constant wavelength name carries the range in tenths with the rest cut off: 10.5 gives
    // 0105 and 120.25 gives 1202. The time of flight name is just the stem of the data file.
    EXPECT_EQ(fs::path(written).filename(), cw ? "x-0105-1202.pik" : "x.pik");
    const auto lines = zv_test::Read_Lines(written);
    // The title was passed with two trailing blanks, which the writer removes.
    EXPECT_EQ(lines[0], "A title");
    // Ten integers of six columns each follow the two range limits, which take 20 columns in one
    // layout and 30 in the other. Fill sets neither Npeak nor N_Peaks; the 2 agrees with the
    // vector's length, (20 - 9 - 3) / 4 or (21 - 6 - 3) / 6. The percentage 12.5 is a tie and must
    // go up to 13.
    EXPECT_EQ(lines[2].substr(cw ? 20 : 30, 60), cw ? "     3     2    25     0     0     0     1    70     1    13"
                                                     : "     3     2    25     0     0     0     1    70     1    13");
    // Reading into new structures makes sure that what is compared below came from the file and
    // not from the set that was written.
    zv::Fit_Setup_Type r;
    zv::Peak_Tables_Type rt;
    bool error = false;
    zv::Read_PIK_File(r, rt, written, error, message);
    ASSERT_FALSE(error) << message;
    EXPECT_TRUE(r.Pik_Loaded);
    const orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
    EXPECT_FLOAT_EQ(r.Fit_X_Init, f.Fit_X_Init);
    EXPECT_FLOAT_EQ(r.Fit_X_Fin, f.Fit_X_Fin);
    EXPECT_EQ(r.Nbac, 3);
    EXPECT_EQ(r.Npeak, 2);
    EXPECT_EQ(rt.N_Peaks, 2);
    EXPECT_EQ(rt.N_Bgr_Points, 3);
    EXPECT_EQ(r.Fit_Control.ncyc, 25);
    EXPECT_EQ(r.Fit_Control.weighting, 1);
    EXPECT_EQ(r.Fit_Control.corrmax, 70);
    EXPECT_TRUE(r.Fit_Control.constr);
    EXPECT_FLOAT_EQ(r.Fit_Control.percent, 13.0f);  // written as the nearest integer
    const int32_t globals = cw ? 9 : 6, per_peak = cw ? 4 : 6;
    if (cw) {
      EXPECT_FLOAT_EQ(r.CW_Lambda1, f.CW_Lambda1);
      EXPECT_FLOAT_EQ(r.CW_Lambda2, f.CW_Lambda2);
      // Fill puts the ratio and the two asymmetries only into the vector, as entries 0 to 2; the
      // reader hands them back in fields of their own.
      EXPECT_FLOAT_EQ(r.CW_Ka_Ratio, v.value[0]);
      EXPECT_EQ(r.CW_Ka_Ratio_Code, v.code[0]);
      for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_FLOAT_EQ(r.CW_Asym[k], v.value[1 + k]);
        EXPECT_EQ(r.CW_Asym_Codes[k], v.code[1 + k]);
      }
    } else {
      EXPECT_FLOAT_EQ(r.D2TOF_Coeff, f.D2TOF_Coeff);
    }
    // The six common globals start after the three constant wavelength ones, or at the very front
    // for time of flight.
    const std::size_t g0 = cw ? 3 : 0;
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_FLOAT_EQ(r.Fit_Global_Values[k], v.value[g0 + k]);
      EXPECT_EQ(r.Fit_Global_Codes[k], v.code[g0 + k]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(rt.Bgr_Points[2 * i], t.Bgr_Points[2 * i]);
      EXPECT_FLOAT_EQ(rt.Bgr_Points[2 * i + 1], v.value[static_cast<std::size_t>(globals) + i]);
      EXPECT_EQ(r.Bgr_Codes[i], v.code[static_cast<std::size_t>(globals) + i]);
    }
    for (std::size_t k = 0; k < 2; ++k) {
      const zv::Fit_Peak_Type& p = r.Fit_Peaks[k];
      // Index of the peak's first entry: 12 and 16 for constant wavelength, 9 and 15 for time of
      // flight.
      const std::size_t at = static_cast<std::size_t>(globals + 3 + per_peak * static_cast<int32_t>(k));
      EXPECT_FLOAT_EQ(p.position, v.value[at]);
      EXPECT_FLOAT_EQ(p.intensity, v.value[at + 1]);
      EXPECT_FLOAT_EQ(p.width, v.value[at + 2]);
      // The fourth number of a peak means different things in the two layouts: shift_eta for
      // constant wavelength, aux1 for time of flight, where shift_eta comes last.
      EXPECT_FLOAT_EQ(cw ? p.shift_eta : p.aux1, v.value[at + 3]);
      if (!cw) {
        EXPECT_FLOAT_EQ(p.aux2, v.value[at + 4]);
        EXPECT_FLOAT_EQ(p.shift_eta, v.value[at + 5]);
      }
      // Only the first per_peak codes are compared, as a constant wavelength peak has four and a
      // time of flight peak six.
      for (std::size_t c = 0; c < static_cast<std::size_t>(per_peak); ++c) EXPECT_EQ(p.codes[c], v.code[at + c]);
      EXPECT_EQ(p.use, 1);
    }
  }
}

TEST_F(Pik_File, TimeOfFlightNamesCountUpAndStopAt99) {
  zv::Fit_Setup_Type f;
  zv::Peak_Tables_Type t;
  Fill(f, t, false);
  std::string written, message;
  for (const char* want : {"x.pik", "x_01.pik", "x_02.pik"}) {
    ASSERT_TRUE(zv::Write_TOF_Peak_File(f, t, "x.dat", "t", 1.0f, written, message));
    EXPECT_EQ(written, want);
  }
  // A data name without an extension simply gets .pik added. It also leaves a non-empty name in
  // `written`, so the check after the refusal shows that the writer clears it.
  ASSERT_TRUE(zv::Write_TOF_Peak_File(f, t, "name", "t", 1.0f, written, message));
  EXPECT_EQ(written, "name.pik");
  // x.pik, x_01.pik and x_02.pik exist from the writes above, so filling 03 to 99 uses up the
  // remaining names.
  for (int k = 3; k <= 99; ++k) std::ofstream("x_" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".pik") << "old\n";
  EXPECT_FALSE(zv::Write_TOF_Peak_File(f, t, "x.dat", "t", 1.0f, written, message));
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(message, "The peak files x.pik and x_01.pik to x_99.pik exist already: none of them is overwritten");
  EXPECT_EQ(zv_test::Read_Lines("x_99.pik"), std::vector<std::string>{"old"});
}

TEST_F(Pik_File, ConstantWavelengthNamesFromTheRange) {
  zv::Fit_Setup_Type f;
  zv::Peak_Tables_Type t;
  Fill(f, t, true);
  std::string written, message;
  struct Case {
    float xi, xf, last_bgr;
    const char* name;  // blank: refused
  };
  // Both ends share one scale. From 10 to 120 they are in tenths, 0100 and 1200; from 2000 to
  // 9999.9 they are whole units with the fraction cut off. The range 10 to 1000 is refused because
  // 1000 in tenths is 10000, five digits, and a negative start is refused too. The second case
  // repeats the first name: an existing file neither stops this writer nor makes it count up.
  for (const Case& c : {Case{10.0f, 120.0f, 119.0f, "x-0100-1200.pik"}, Case{10.0f, 120.0f, 180.0f, "x-0100-1200.pik"},
                        Case{2000.0f, 9999.9f, 9999.0f, "x-2000-9999.pik"}, Case{10.0f, 1000.0f, 119.0f, ""},
                        Case{-1.0f, 12.0f, 11.0f, ""}}) {
    f.Fit_X_Init = c.xi;
    f.Fit_X_Fin = c.xf;
    // Entry 4 is the position of the third background point. Moving it to 180, beyond the range,
    // must leave the name alone, which follows the fit range only.
    t.Bgr_Points[4] = c.last_bgr;
    const bool ok = zv::Write_CW_Peak_File(f, t, "x.dat", "t", 1.0f, written, message);
    EXPECT_EQ(ok, *c.name != 0) << c.xf;
    EXPECT_EQ(written, c.name);
    if (!ok) {
      EXPECT_NE(message.find("does not fit the four digits"), std::string::npos);
    }
  }
}

TEST_F(Pik_File, ReaderSkipsCommentsAndTellsTheLayoutByTheHeader) {
  zv_test::Scratch& s = scratch_;
  // The range line mixes commas and blanks and ends in extra text, which the reader passes over.
  // The 9s on either side of the 4 would show up in CW_Wave_Mode if the fields were read one place
  // off. Comment lines also stand between the data lines, even between the background and the
  // peak.
  const std::string file = s.File("c.pik", {"  ! a comment before the title", "  My title", "! TOF_init but Ang_init here",
                                            "! between", "  1.0, 2.0  2 1 10 9 4 9 0 0 0 -12.5  extra", "1.5 1.6",
                                            "0.5 1", "0.01 0", "0.02 1", "1 1", "2 0", "3 1", "4 0", "5 1", "6 0",
                                            "0.5 100 1", "! peaks", "3.0 200 0", "2.5 50 0.1 0.2 1 1 0 0"});
  zv::Fit_Setup_Type r;
  zv::Peak_Tables_Type t;
  bool error = false;
  std::string message;
  zv::Read_PIK_File(r, t, file, error, message);
  ASSERT_FALSE(error) << message;
  EXPECT_FLOAT_EQ(r.CW_Lambda1, 1.5f);  // "Ang_init" in the header: constant wavelength
  EXPECT_EQ(r.CW_Wave_Mode, 4);
  EXPECT_EQ(r.Fit_Control.corrmax, 50);  // a correlation threshold below 1 becomes 50
  EXPECT_FALSE(r.Fit_Control.constr);
  // Background points outside the stated range widen it.
  EXPECT_FLOAT_EQ(r.Fit_X_Init, 0.5f);
  // The stated range 1 to 2 grows to 0.5 to 3 through the background points at those positions,
  // and so takes in the peak at 2.5.
  EXPECT_FLOAT_EQ(r.Fit_X_Fin, 3.0f);
  EXPECT_FLOAT_EQ(r.Fit_Peaks[0].position, 2.5f);
}

TEST_F(Pik_File, RefusalsNameTheFileAndTheLine) {
  // A time of flight file with one background point and one peak: title, header, range and counts,
  // conversion factor, six globals, then the background and the peak. The cases below refer to
  // these twelve lines by number.
  const std::vector<std::string> good{"title", "! TOF", "1000 2000 1 1 10 0 0 0 0 50 1 5", "7000 <= d to T.O.F.",
                                      "1 0", "2 0", "3 0", "4 0", "5 0", "6 0", "1500 10 1", "1200 500 0 0 0 0 1 1 0 0 0 0"};
  struct Case {
    std::size_t line;     // from 1; 0: the file ends after `keep` lines
    std::string text;
    std::size_t keep;
    std::string message;  // its start
  };
  // The counts 121 and 401 must be refused at the line that states them, before the few lines that
  // follow are read as data. In the last case the file ends before its peak, and the message
  // quotes the last line that was read, the background point.
  const std::vector<Case> cases{
      {0, "", 0, "  => Error in pik input file at reading TITLE !"},
      {3, "1000 2000 1", 12, " => Error at reading: tof/2theta_ini, tof/2theta_fin, n_ba, etc ! \rFile: "},
      {3, "1000 2000 121 1 10 0 0 0 0 50 1 5", 12, " => Error: too many background parameters ! "},
      {3, "1000 2000 1 401 10 0 0 0 0 50 1 5", 12, " => Error: 401 peaks, from 0 to 400 can be fitted, in the pik file "},
      {4, "", 12, " => Error at reading: Lambda1,Lambda2 or d2tof ! "},
      {7, "3 x", 12, " => Error at reading global parameter: 3 x\rFile: "},
      {11, "1500", 12, " => Error at reading background parameter: 1500"},
      {12, "1200 500 0 0 0", 12, " => Error at reading peak parameter: 1200 500 0 0 0"},
      {0, "", 11, " => Error at reading peak parameter: 1500 10 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> lines(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.keep));
    // Line numbers start at 1, and 0 means that nothing is replaced; without this test, 0 - 1
    // would wrap around to a huge index.
    if (c.line > 0) lines[c.line - 1] = c.text;
    const std::string file = scratch_.File("bad.pik", lines);
    zv::Fit_Setup_Type r;
    zv::Peak_Tables_Type t;
    bool error = false;
    std::string message;
    zv::Read_PIK_File(r, t, file, error, message);
    EXPECT_TRUE(error);
    // Just the start is compared, since the file name and line number that follow depend on the
    // scratch folder.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    EXPECT_NE(message.find("File: " + file + ", line "), std::string::npos) << message;
    EXPECT_FALSE(r.Pik_Loaded);
  }
  zv::Fit_Setup_Type r;
  zv::Peak_Tables_Type t;
  bool error = false;
  std::string message;
  // A file that cannot be opened has no line to name, so its message has a form of its own.
  zv::Read_PIK_File(r, t, "missing.pik", error, message);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "ERROR opening the file: missing.pik");
}

// Every number of the example's peak file, damaged ("0.5x", "0.9.5", "abc"), is refused
// naming the file and the line, or is a number the reader does not take.
TEST_F(Pik_File, EveryNumberOfTheExampleIsReadWholeOrTheFileIsRefusedAtItsLine) {
  std::ifstream in(std::string(ZV_EXAMPLES_DIR) + "/zorvek/tof/tof_three_peaks_start.pik");
  // If the example cannot be opened, this gives an empty text without any error of its own.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string file = (scratch_.path() / "start.pik").string();
  EXPECT_GT(damaged_numbers_test::Expect_Every_Number_Read_Whole(
                file, text, "^Synthetic", 0,
                [&](const std::string& t) {
                  // The temporary stream is closed at the end of this statement, so the whole text
                  // is on disk before the reader opens the file. Binary mode keeps the line ends
                  // as they are.
                  std::ofstream(file, std::ios::binary) << t;
                  zv::Fit_Setup_Type f;
                  zv::Peak_Tables_Type tables;
                  damaged_numbers_test::Reading_Type r;
                  zv::Read_PIK_File(f, tables, file, r.Refused, r.Message);
                  std::ostringstream out;
                  const orvl::LSQ_Control_Type& c = f.Fit_Control;
                  // The numbers taken from the file are put into one text, the only view of them
                  // the helper gets. A field missing here would look like a number the reader does
                  // not take, so one newly read from the file belongs here too.
                  out << f.Fit_X_Init << ' ' << f.Fit_X_Fin << ' ' << f.Nbac << ' ' << f.Npeak << ' ' << c.ncyc << ' '
                      << f.CW_Wave_Mode << ' ' << c.weighting << ' ' << c.corrmax << ' ' << c.constr << ' '
                      << c.percent << ' ' << f.D2TOF_Coeff << '\n';
                  for (std::size_t k = 0; k < 6; ++k) out << f.Fit_Global_Values[k] << ' ' << f.Fit_Global_Codes[k] << '\n';
                  for (int32_t i = 0; i < f.Nbac; ++i)
                    out << tables.Bgr_Points[static_cast<std::size_t>(2 * i)] << ' '
                        << tables.Bgr_Points[static_cast<std::size_t>(2 * i + 1)] << ' '
                        << f.Bgr_Codes[static_cast<std::size_t>(i)] << '\n';
                  for (int32_t j = 0; j < f.Npeak; ++j) {
                    const zv::Fit_Peak_Type& p = f.Fit_Peaks[static_cast<std::size_t>(j)];
                    out << p.position << ' ' << p.intensity << ' ' << p.width << ' ' << p.aux1 << ' ' << p.aux2 << ' '
                        << p.shift_eta;
                    for (int32_t k : p.codes) out << ' ' << k;
                    out << '\n';
                  }
                  r.Result = out.str();
                  return r;
                }),
            10);
}

}  // namespace
