// Tests of the powder-CIF and Socabim UXD readers.
#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <sstream>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/tests/pattern_test_support.hpp"
#include "library/text/tests/cif_number_forms.hpp"
#include "library/text/tests/damaged_numbers_support.hpp"

using namespace orvl;
using pattern_test::Data;
using pattern_test::Error_Text;
using pattern_test::Read_With;
using pattern_test::Scratch;

// The same six points come once with line feeds and once with carriage returns, and both passes
// must give equal fields; a carriage return kept on the last word of a line would show here.
TEST(PowderCif, ReadsTheFirstLoop) {
  for (const char* name : {"cif_small.cif", "cif_small_crlf.cif"}) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Cif, Data(name), pat);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    EXPECT_EQ(pat.npts, 6);
    EXPECT_EQ(pat.scat_var, "2theta");
    EXPECT_EQ(pat.legend_x, "2theta(degrees)");
    EXPECT_EQ(pat.probe_kind, "x-ray");
    // The last block identifier; ((y - yc) / s)^2 = 0.04, 16/121, 1, 1, 0.25, 1/81.
    const double chi2 = (0.04 + 16.0 / 121 + 1.0 + 1.0 + 0.25 + 1.0 / 81) / 6;
    // The compared part is exactly 34 characters long, so the Chi2 figure starts at position 34,
    // and std::stod skips the blanks in front of it.
    EXPECT_EQ(pat.title.substr(0, 34), "small_pattern|final   Chi2(free) =");
    // The six terms add up to 2.4346, which over six points is 0.4058. The title holds a rounded
    // figure, hence the tolerance.
    EXPECT_NEAR(std::stod(pat.title.substr(34)), chi2, 1e-3);
    EXPECT_FLOAT_EQ(pat.sigma[3], 30.0f);  // standard deviations, as written
    EXPECT_FLOAT_EQ(pat.ycalc[2], 380.0f);
    EXPECT_FLOAT_EQ(pat.bgr[5], 92.0f);
    EXPECT_FLOAT_EQ(pat.xmin, 10.0f);
    EXPECT_FLOAT_EQ(pat.xmax, 10.25f);
    EXPECT_FLOAT_EQ(pat.step, 0.05f);
    EXPECT_FLOAT_EQ(pat.ymin, 81.0f);
    EXPECT_FLOAT_EQ(pat.ymax, 900.0f);
    EXPECT_EQ(pat.scale, 1.0f);
    EXPECT_FALSE(pat.sigma_is_variance);  // deviations, not variances
  }
}

TEST(PowderCif, EveryNumberReadsInEveryLegalFormOfCifAndAWordThatIsNoneIsRefusedAtItsLine) {
  // Each number of the points and the count of points, in each form CIF gives a number (the
  // count a whole number), reads as the plain number; written as a word that is no number, it
  // is refused naming its line and the word.
  std::stringstream file;
  file << std::ifstream(Data("cif_small.cif")).rdbuf();
  const std::string text = file.str();
  const auto read = [](const std::string& t, Diffraction_Pattern_Type& pat) {
    Read_With(Read_Pattern_Cif, Scratch("forms.cif", t), pat);
  };
  // The untouched text goes through the same scratch file as the variants, so a later difference
  // can only come from the one word that was changed.
  Diffraction_Pattern_Type plain;
  read(text, plain);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  const std::vector<std::string> lines = damaged_numbers_test::Lines_Of(text);
  const auto numbers = damaged_numbers_test::Numbers_Of(text, "", 0);
  // Six rows of five columns are 30 numbers, and the announced count is the 31st. The fixed total
  // keeps the loops below from passing on too few words.
  ASSERT_EQ(numbers.size(), 31u);
  for (const auto& n : numbers) {
    const bool count = lines[n.Line - 1].starts_with("_pd_proc_number_of_points");
    for (const auto& form : count ? cif_number_forms_test::Integer_Forms() : cif_number_forms_test::Number_Forms()) {
      const std::string written = form.Write(n.Word);
      SCOPED_TRACE("line " + std::to_string(n.Line) + ": " + n.Word + " written " + written);
      Diffraction_Pattern_Type pat;
      read(damaged_numbers_test::Text_With(lines, n, written), pat);
      ASSERT_FALSE(Patterns_Error()) << Error_Text();
      // The comparisons are exact. The title takes part because its Chi2 figure depends on the
      // observed, calculated and sigma columns together.
      EXPECT_EQ(pat.npts, plain.npts);
      EXPECT_EQ(pat.x, plain.x);
      EXPECT_EQ(pat.y, plain.y);
      EXPECT_EQ(pat.sigma, plain.sigma);
      EXPECT_EQ(pat.ycalc, plain.ycalc);
      EXPECT_EQ(pat.bgr, plain.bgr);
      EXPECT_EQ(pat.title, plain.title);
    }
    for (const auto& d : cif_number_forms_test::Damaged_Words()) {
      SCOPED_TRACE("line " + std::to_string(n.Line) + ": " + n.Word + " written " + d.Written);
      Diffraction_Pattern_Type pat;
      read(damaged_numbers_test::Text_With(lines, n, d.Written), pat);
      ASSERT_TRUE(Patterns_Error());
      EXPECT_NE(Error_Text().find("line " + std::to_string(n.Line)), std::string::npos) << Error_Text();
      // The message is searched for Named and not for Written, so a table entry may have the
      // reader name something other than the full text put into the file.
      EXPECT_NE(Error_Text().find(d.Named), std::string::npos) << Error_Text();
    }
  }
}

// The names here have a point after the category, and one is in capitals, so the reader must also
// compare names without regard to case.
TEST(PowderCif, NamesOfTheCurrentDictionaryReadAsTheOlderOnes) {
  // The small file with every data name in the spelling of the current dictionaries.
  const std::string text =
      "data_small\n_pd_block.id  small_pattern|final\n_diffrn_radiation.probe   x-ray\n"
      "_pd_meas.scan_method  step\n\nloop_\n_pd_proc.point_id\n_PD_PROC.2THETA_CORRECTED\n_pd_proc.intensity_total\n"
      "_pd_calc.intensity_total\n_pd_proc.intensity_bkg_calc\n\n"
      "     1    10.0000    100(10)      98.0000     90.0000\n     2    10.0500    121(11)     125.0000     90.0000\n"
      "     3    10.1000    400(20)     380.0000     91.0000\n     4    10.1500    900(30)     930.0000     91.0000\n"
      "     5    10.2000    144(12)     150.0000     92.0000\n     6    10.2500     81(9)       80.0000     92.0000\n"
      "_pd_proc.number_of_points      6\n";
  Diffraction_Pattern_Type dotted, older;
  Read_With(Read_Pattern_Cif, Scratch("dotted.cif", text), dotted);
  // The first read is checked before the second starts, because Patterns_Error speaks for the
  // latest read and a later success would hide this failure.
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  Read_With(Read_Pattern_Cif, Data("cif_small.cif"), older);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(dotted.npts, 6);
  EXPECT_EQ(dotted.title, older.title);
  EXPECT_EQ(dotted.probe_kind, older.probe_kind);
  EXPECT_EQ(dotted.scat_var, older.scat_var);
  EXPECT_EQ(dotted.x, older.x);
  EXPECT_EQ(dotted.y, older.y);
  EXPECT_EQ(dotted.sigma, older.sigma);
  EXPECT_EQ(dotted.ycalc, older.ycalc);
  EXPECT_EQ(dotted.bgr, older.bgr);
}

TEST(PowderCif, RefinementExportReadsBack) {
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Cif, Data("pbso4_prof.cif"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.npts, 501);
  EXPECT_EQ(pat.title.substr(0, 5), "pbso4");
  EXPECT_EQ(pat.probe_kind, "x-rays");
  EXPECT_GT(pat.ycalc[0], 0.0f);
  EXPECT_FLOAT_EQ(pat.bgr[0], 384.0f);
}

// The # lines bring the text to 13 lines. They matter because the reader refuses files with too
// few lines, and nine are too few in the Failures test.
TEST(PowderCif, DSpacingAndMissingDeviations) {
  const std::string text =
      "data_d\n_diffrn_radiation_probe  x-ray\n#\n#\n#\nloop_\n_pd_proc_d_spacing\n_pd_proc_intensity_total\n\n"
      "2.5 100\n2.4 200\n2.3 300\n_pd_proc_number_of_points 3\n";
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Cif, Scratch("d.cif", text), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.scat_var, "d-spacing");
  EXPECT_EQ(pat.legend_x, "d-spacing(Angstroms)");
  // The abscissa decides the probe here: the file says x-ray, yet a d-spacing pattern gets the
  // time-of-flight label.
  EXPECT_EQ(pat.probe_kind, "Neutrons (TOF)");
  // An intensity written as 200 and not as 200(14) has no deviation, which is stored as 0. Chi2
  // must not divide by it, so the title shows 0.000 and not an infinity.
  EXPECT_EQ(pat.sigma[1], 0.0f);
  EXPECT_NE(pat.title.find("Chi2(free) =    0.000"), std::string::npos) << pat.title;
}

TEST(PowderCif, ShortFileUsesThePointsRead) {
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Cif, Data("cif_truncated.cif"), pat);
  // A file shorter than announced sets the error and still leaves its points in the record, so an
  // error does not mean an empty pattern.
  EXPECT_TRUE(Patterns_Error());
  EXPECT_EQ(Error_Text(), " Only 4 of the 6 points announced were read, check your CIF file!");
  EXPECT_EQ(pat.npts, 4);
  EXPECT_FLOAT_EQ(pat.xmax, 10.15f);
  EXPECT_NEAR(pat.step, 0.05f, 1e-6f);
  // The mean runs over the four points read: 2.1722 / 4 = 0.5431. Dividing by the six announced
  // would give 0.3620 and fail.
  const double chi2 = (0.04 + 16.0 / 121 + 1.0 + 1.0) / 4;
  EXPECT_NEAR(std::stod(pat.title.substr(pat.title.find('=') + 1)), chi2, 1e-3);
}

TEST(PowderCif, Failures) {
  struct Case {
    std::string text, message;
  };
  const std::string head = "data_x\n#\n#\n#\n#\n#\n#\n#\n#\n";
  const std::string loop = "loop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n\n10 1\n11 2\n";
  // Each message is compared whole, blanks included. The count 99999999999 is made of digits only
  // but exceeds 2147483647, the largest 32-bit value, so it is refused in the same way as the word
  // "many".
  for (const Case& c : {
           Case{"data_x\n#\n#\n#\n#\n#\n#\n#\n_pd_proc_number_of_points 3\n",
                " Number of lines too small to hold a diffraction pattern, check your CIF file!"},
           Case{head + loop, " No line with the number of points in the pattern, check your CIF file!"},
           Case{head + loop + "_pd_proc_number_of_points  many\n",
                " Error reading the number of points in the pattern at line 16: many is no number of points, check "
                "your CIF file!"},
           Case{head + loop + "_pd_proc_number_of_points  99999999999\n",
                " Error reading the number of points in the pattern at line 16: 99999999999 is no number of points, "
                "check your CIF file!"},
           Case{head + "loop_\n_pd_proc_2theta_corrected\n\n10 1\n_pd_proc_number_of_points 1\n",
                " Error: experimental data are lacking, check your CIF file!"},
           // Names not ended by a blank line within ten lines.
           Case{head + "loop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_a\n_b\n_c\n_d\n_e\n_f\n_g\n_h\n_i\n"
                       "10 1\n_pd_proc_number_of_points 1\n",
                " Error: experimental data are lacking, check your CIF file!"},
           // A point with a word that is no number, which would end the points there or be
           // read as 0.
           Case{head + "loop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n\n10 1\n11x 2\n12 3\n"
                       "_pd_proc_number_of_points 3\n",
                " Error: the point 11x is not a number at line 15, check your CIF file!"},
           Case{head + "loop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n\n10 1\n11 2.0.0\n12 3\n"
                       "_pd_proc_number_of_points 3\n",
                " Error: the point 2.0.0 is not a number at line 15, check your CIF file!"},
       }) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Cif, Scratch("bad.cif", c.text), pat);
    EXPECT_TRUE(Patterns_Error());
    EXPECT_EQ(Error_Text(), c.message) << c.text;
  }
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Cif, Data("cif_no_observed.cif"), pat);
  EXPECT_EQ(Error_Text(), " Error: experimental data are lacking, check your CIF file!");
}

TEST(SocabimUxd, CountsBlock) {
  for (const char* name : {"uxd_counts.uxd", "uxd_counts_crlf.uxd"}) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Uxd, Data(name), pat);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    EXPECT_EQ(pat.npts, 12);
    EXPECT_FLOAT_EQ(pat.xmin, 10.0f);
    // Twelve points have eleven steps, so 0.22 / 11 gives a step of 0.02.
    EXPECT_FLOAT_EQ(pat.xmax, 10.22f);
    // For counts the sigma array holds the variance, which is the count itself, whereas the CIF
    // reader above stores deviations.
    EXPECT_FLOAT_EQ(pat.sigma[11], 210.0f);
    EXPECT_FLOAT_EQ(pat.conv_const[0], 1.5406f);
    EXPECT_FLOAT_EQ(pat.conv_const[1], 1.54439f);
    EXPECT_FLOAT_EQ(pat.conv_const[2], 0.5f);
    EXPECT_EQ(pat.ymin, 100.0f);
    EXPECT_EQ(pat.ymax, 210.0f);
  }
}

TEST(SocabimUxd, RatesWithTwoThetaColumnEndAtTheNextRange) {
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Uxd, Data("uxd_theta_cps.uxd"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  // No count: nint(140 / 0.05 + 1) = 2801 points allocated, four read.
  EXPECT_EQ(pat.npts, 4);
  // Only npts tells how many points are valid. The arrays keep the length estimated for a scan
  // from 20 to 160 degrees, so a loop over y.size() would run past the data.
  EXPECT_EQ(pat.y.size(), 2801u);
  // A rate of n / t has the variance n / t^2, which is the rate divided by the time: 30 / 2 = 15.
  EXPECT_FLOAT_EQ(pat.sigma[2], 15.0f);  // 30 counts per second over 2 s
  EXPECT_FLOAT_EQ(pat.x[3], 20.15f);
}

TEST(SocabimUxd, SeparatedFields) {
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Uxd, Data("uxd_tabs.uxd"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.npts, 18);
  EXPECT_EQ(pat.y[17], 18.0f);
  // A field that is not a number ends the data after the fields before it.
  Read_With(Read_Pattern_Uxd, Scratch("semi.uxd", "_STEPSIZE=0.1\n_STEPCOUNT=10\n_COUNTS\n1;2;3\n4;x;6\n7;8;9\n"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.npts, 4);
  // Counts per second without a counting time keep the rate as the variance.
  Read_With(Read_Pattern_Uxd, Scratch("cps.uxd", "_STEPSIZE=0.1\n_STEPCOUNT=3\n_CPS\n4 -5 6\n"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  // The intensity is -5, and its absolute value is taken so that the variance stays positive.
  EXPECT_EQ(pat.sigma[1], 5.0f);
  // A blank-separated line with a word that is not a number ends the data before it.
  Read_With(Read_Pattern_Uxd, Scratch("words.uxd", "_STEPSIZE=0.1\n_STEPCOUNT=9\n_COUNTS\n1 2 3\n4 x 6\n"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  // A blank-separated line counts whole or not at all, so the 4 in front of the x is dropped,
  // unlike the semicolon case above.
  EXPECT_EQ(pat.npts, 3);
}

TEST(SocabimUxd, AScanWithoutItsCountIsReadToItsEnd) {
  // 1000 points from 5 degrees at a step of 0.001: without _STEPCOUNT the scan runs as far
  // as its data, neither refused as too long for its file nor cut at 160 degrees.
  std::string text = "_START=5.000\n_STEPSIZE=0.001\n_COUNTS\n";
  // Eight values to a line fill 125 lines. The values repeat only after 37, so one lost value or
  // line would shift the rest and show at the last point.
  for (int i = 0; i < 1000; ++i) text += std::to_string(100 + i % 37) + (i % 8 == 7 ? "\n" : " ");
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Uxd, Scratch("fine.uxd", text), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  ASSERT_EQ(pat.npts, 1000);
  // 999 is 27 times 37, so the last value is 100, and its abscissa is 5 + 999 * 0.001 = 5.999.
  EXPECT_EQ(pat.y[999], static_cast<float>(100 + 999 % 37));
  EXPECT_NEAR(pat.x[999], 5.999f, 1e-4f);
  EXPECT_NEAR(pat.xmax, 5.999f, 1e-4f);
  // A scan that runs past 160 degrees keeps its points.
  text = "_START=150\n_STEPSIZE=1\n_COUNTS\n";
  for (int i = 0; i < 20; ++i) text += "7\n";
  Read_With(Read_Pattern_Uxd, Scratch("wide.uxd", text), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  // From 150 to 160 degrees there are only 11 points at this step; all 20 stay, the last one at
  // 169.
  EXPECT_EQ(pat.npts, 20);
}

TEST(SocabimUxd, Failures) {
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Uxd, Data("uxd_truncated.uxd"), pat);
  EXPECT_EQ(Error_Text(), " Error on Socabim UXD Intensity file, check your mode parameter!");
  Read_With(Read_Pattern_Uxd, Scratch("noblock.uxd", "_STEPSIZE=0.1\n_COUNTS=\n"), pat);
  EXPECT_EQ(Error_Text(), " Error on Socabim UXD Intensity file, check your mode parameter!");
  // Without a step size no number of points can be worked out, and the reader reports that instead
  // of taking the three values.
  Read_With(Read_Pattern_Uxd, Scratch("nostep.uxd", "_START=10\n_COUNTS\n1 2 3\n"), pat);
  EXPECT_EQ(Error_Text(), " Error in Intensity file, Number of points negative or zero!");
  // A _COUNTS block that opens and holds only an empty line gets the "instr" message, while a file
  // ending at "_COUNTS=" gets the "mode" message above.
  Read_With(Read_Pattern_Uxd, Scratch("nodata.uxd", "_STEPSIZE=0.1\n_STEPCOUNT=3\n_COUNTS\n\n"), pat);
  EXPECT_EQ(Error_Text(), " Error on Socabim UXD Intensity file, check your instr parameter!");
  // More intensities than the header's count: cut there and reported.
  Read_With(Read_Pattern_Uxd, Data("uxd_overlong.uxd"), pat);
  // The surplus is reported as an error, but the ten points that fit the header remain, and the
  // last of them is checked below.
  EXPECT_TRUE(Patterns_Error());
  EXPECT_EQ(Error_Text(),
            " Error on Socabim UXD Intensity file: more intensities than the 10 points of the header, the data were cut there");
  EXPECT_EQ(pat.npts, 10);
  EXPECT_EQ(pat.y[9], 190.0f);
}
