// Tests of the XY-sigma reader: free-header, "XYDATA" and G(r) files.
#include <gtest/gtest.h>

#include <cmath>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/tests/pattern_test_support.hpp"

using namespace orvl;
using pattern_test::Data;
using pattern_test::Error_Text;
using pattern_test::Scratch;

namespace {

void Read_XY(const std::string& path, Diffraction_Pattern_Type& pat, bool gr = false, std::string* header = nullptr) {
  pattern_test::Read_File(path, pat, [&](int u, Diffraction_Pattern_Type& p) { Read_Pattern_XYSigma(u, p, gr, header); });
}

std::string Points(int n, int columns, float x0 = 10.0f) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += std::to_string(x0 + 0.5f * static_cast<float>(i)) + " " + std::to_string(100 + i);
    if (columns > 2) s += " 2.0";
    s += "\n";
  }
  return s;
}

}  // namespace

TEST(XYSigma, FreeHeaderFileInBothLineEnds) {
  for (const char* name : {"xy_free.xys", "xy_free_crlf.xys"}) {
    Diffraction_Pattern_Type pat;
    std::string header;
    Read_XY(Data(name), pat, false, &header);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    EXPECT_EQ(pat.npts, 501);
    EXPECT_EQ(pat.title, "Quartz on the lab diffractometer");  // TITLE replaces the first line
    EXPECT_EQ(pat.scat_var, "2theta");
    EXPECT_EQ(pat.legend_y, "Counts");
    EXPECT_FLOAT_EQ(pat.xmin, 10.0f);
    EXPECT_FLOAT_EQ(pat.xmax, 20.0f);
    EXPECT_NEAR(pat.step, 0.02f, 1e-6);
    EXPECT_FLOAT_EQ(pat.sigma[0], 100.0f);  // the standard deviation 10 squared
    EXPECT_FALSE(pat.const_step);
    EXPECT_EQ(header, std::string("# Scattering variable: 2theta") + '\0' + "! Legend_Y: Counts" + '\0' +
                          "TITLE  Quartz on the lab diffractometer" + '\0');
  }
}

TEST(XYSigma, FirstLineOfNumbersIsAPoint) {
  // A first line of two to four numbers and nothing else is the file's first point; any
  // other first line is its title.
  struct Case {
    std::string first;
    std::int32_t npts;
    const char* title;
  };
  for (const Case& c : {Case{"10.0 100.0", 13, ""}, Case{"  10.0000\t100", 13, ""}, Case{"10.0 100.0 2.0 7", 13, ""},
                        Case{"+10.0 1e2", 13, ""}, Case{"10.0 100.0 Quartz", 12, "10.0 100.0 Quartz"},
                        Case{"1998", 12, "1998"}, Case{"10.0, 100.0", 12, "10.0, 100.0"},
                        Case{"2theta counts", 12, "2theta counts"}, Case{"1 2 3 4 5", 12, "1 2 3 4 5"}}) {
    Diffraction_Pattern_Type pat;
    pat.sigma_is_variance = false;  // the readers store variances and leave the flag as it is
    std::string header;
    Read_XY(Scratch("xy_first_line.xy", c.first + "\n! c\n" + Points(12, 3)), pat, false, &header);
    ASSERT_FALSE(Patterns_Error()) << c.first << Error_Text();
    EXPECT_EQ(pat.npts, c.npts) << c.first;
    EXPECT_EQ(pat.title, c.title) << c.first;
    EXPECT_FALSE(pat.sigma_is_variance);
    // Without a title line the file has no heading: the comment is skipped among the data.
    EXPECT_EQ(header, c.npts == 13 ? std::string() : std::string("! c") + '\0') << c.first;
    if (c.npts == 13) {
      EXPECT_FLOAT_EQ(pat.x[0], 10.0f) << c.first;
      EXPECT_FLOAT_EQ(pat.y[0], 100.0f) << c.first;
      EXPECT_FLOAT_EQ(pat.xmin, 10.0f) << c.first;
    }
    EXPECT_EQ(pat.sigma[c.npts - 1], 4.0f) << c.first;
  }
  // A file of 1,001 points and no other line keeps them all.
  Diffraction_Pattern_Type pat;
  Read_XY(Data("xy_no_title.xy"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.npts, 1001);
  EXPECT_FLOAT_EQ(pat.xmin, 10.0f);
  EXPECT_FLOAT_EQ(pat.xmax, 30.0f);
  EXPECT_EQ(pat.sigma[0], 100.0f);  // |y| without a third column
  // A bad second line is reported at its line number, the first line being data.
  Read_XY(Scratch("xy_bad_second.xy", "10 20\n11 x\n"), pat);
  EXPECT_EQ(Error_Text(), " Error reading X,Y, Sigma Ycalc in profile DATA file");
}

TEST(XYSigma, VariancesWithoutAndWithSmallSigmas) {
  Diffraction_Pattern_Type pat;
  Read_XY(Data("xy_two_columns.xy"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  for (std::int32_t i = 0; i < pat.npts; ++i) EXPECT_EQ(pat.sigma[i], std::fabs(pat.y[i]));
  Read_XY(Scratch("xy_zero_sigma.xy", "t\n" + Points(12, 3) + "16.0 50 0.0001\n"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.sigma[12], 1.0f);  // 1e-8 is below 1e-6: variance 1
  EXPECT_EQ(pat.sigma[0], 4.0f);
}

TEST(XYSigma, ZeroLineEndsDataOnlyAfterTenPoints) {
  Diffraction_Pattern_Type pat;
  Read_XY(Scratch("xy_zeros_early.xy", "t\n" + Points(3, 3) + "0 0 0\n" + Points(8, 3, 20.0f)), pat);
  EXPECT_EQ(pat.npts, 12);
  Read_XY(Scratch("xy_zeros_late.xy", "t\n" + Points(11, 3) + "0 0 0\n" + Points(8, 3, 20.0f)), pat);
  EXPECT_EQ(pat.npts, 11);
  EXPECT_FLOAT_EQ(pat.xmax, 15.0f);
}

TEST(XYSigma, XydataResamplesAndRewritesAbscissae) {
  Diffraction_Pattern_Type pat;
  Read_XY(Data("xydata_resample.dat"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.title, "Re-sampled quartz");
  EXPECT_EQ(pat.tsamp, 295.5f);
  EXPECT_EQ(pat.tset, 295.5f);
  EXPECT_TRUE(pat.const_step);
  EXPECT_EQ(pat.npts, 251);
  EXPECT_FLOAT_EQ(pat.step, 0.04f);
  EXPECT_NEAR(pat.xmax, 20.0f, 1e-4);
  for (std::int32_t i = 0; i < pat.npts; ++i) EXPECT_FLOAT_EQ(pat.x[i], 10.0f + static_cast<float>(i) * 0.04f);
  // The grid point at 15 is the peak top of the file (150 counts).
  EXPECT_NEAR(pat.y[125], 150.0f, 0.01);
  EXPECT_NEAR(pat.sigma[125], 100.0f, 1e-3);
}

TEST(XYSigma, InterLineCodesAndMultipliers) {
  const std::string head = "XYDATA\nTITLE t\nCOND\nFILE\nTEMP\n";
  Diffraction_Pattern_Type pat;
  Read_XY(Scratch("xy_inter2.dat", head + "INTER 1.0 1.0 2 0.05\n" + Points(12, 3)), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_TRUE(pat.const_step);
  EXPECT_FLOAT_EQ(pat.step, 0.5f);
  EXPECT_EQ(pat.tsamp, 0.0f);
  Read_XY(Scratch("xy_inter0.dat", head + "INTER 2.0 0.0 0 0\n" + Points(12, 3)), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_FALSE(pat.const_step);
  EXPECT_FLOAT_EQ(pat.x[1], 21.0f);
  EXPECT_FLOAT_EQ(pat.y[1], 101.0f);
  // A grid finer than the file has lines: as many points as were read, on the span.
  Read_XY(Scratch("xy_inter_fine.dat", head + "INTER 1.0 1.0 1 0.01\n" + Points(21, 3)), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.npts, 21);
  EXPECT_FLOAT_EQ(pat.step, 0.5f);
  // Re-sampling with a step of 0 or less is refused.
  for (const char* step : {"0.0", "-0.5"}) {
    Read_XY(Scratch("xy_inter_zero.dat", head + "INTER 1.0 1.0 1 " + step + "\n" + Points(21, 3)), pat);
    EXPECT_TRUE(Patterns_Error()) << step;
    EXPECT_EQ(Error_Text(), " Error in Intensity/Profile file, re-sampling step not above zero!");
  }
  Read_XY(Scratch("xy_inter_bad.dat", head + "INTER a b\n" + Points(12, 3)), pat);
  EXPECT_EQ(Error_Text(), " Error reading");
}

TEST(XYSigma, GrFile) {
  Diffraction_Pattern_Type pat;
  Read_XY(Data("nickel.gr"), pat, true);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.npts, 2000);
  EXPECT_EQ(pat.scat_var, "Distance");
  EXPECT_EQ(pat.title, "Nickel G(r) at 300 K");
  EXPECT_EQ(pat.legend_x, "Distance R(Angstroms)");
  EXPECT_FLOAT_EQ(pat.sigma[0], 0.02f * 0.02f);
}

TEST(XYSigma, Failures) {
  struct Case {
    std::string text;
    const char* error;
  };
  for (const Case& c :
       {Case{"", " Error in Intensity/Profile file, Number of points negative or zero!"},
        Case{"title only\n! comment\n", " Error reading a profile DATA file of XYSigma format"},
        Case{"t\n10 20 30\n11 x 1\n", " Error reading X,Y, Sigma Ycalc in profile DATA file"},
        Case{"t\n10, 20\n11 21\n", " Error reading X,Y, Sigma Ycalc in profile DATA file"}}) {
    Diffraction_Pattern_Type pat;
    Read_XY(Scratch("xy_fail.xy", c.text), pat);
    EXPECT_TRUE(Patterns_Error()) << c.text;
    EXPECT_EQ(Error_Text(), c.error) << c.text;
  }
  Diffraction_Pattern_Type pat;
  Read_XY(Data("xydata_truncated_header.dat"), pat);
  EXPECT_EQ(Error_Text(), " Error reading a profile DATA file of XYSigma format");
  Read_XY(Scratch("xy_gr_empty.gr", "#L r(A)\n"), pat, true);
  EXPECT_EQ(Error_Text(), " Error in Intensity/Profile file, Number of points negative or zero!");
  // An "XYDATA" file whose header takes every line has no point.
  Read_XY(Scratch("xy_no_points.dat", "XYDATA\na\nb\nc\nd\ne\n"), pat);
  EXPECT_EQ(Error_Text(), " Error in Intensity/Profile file, Number of points negative or zero!");
}
