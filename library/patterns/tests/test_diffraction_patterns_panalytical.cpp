// Tests of the PANalytical CSV, JCAMP-DX, UDF and XRDML readers.
#include <gtest/gtest.h>

#include <cmath>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/tests/pattern_test_support.hpp"

using namespace orvl;
using pattern_test::Data;
using pattern_test::Error_Text;
using pattern_test::Read_With;
using pattern_test::Scratch;

TEST(PanalyticalCsv, HeaderAndPoints) {
  for (const char* name : {"csv_small.csv", "csv_small_crlf.csv"}) {
    Diffraction_Pattern_Type pat;
    pat.const_step = true;
    Read_With(Read_Pattern_Csv, Data(name), pat);
    ASSERT_FALSE(Patterns_Error_Flag) << Error_Text();
    EXPECT_EQ(pat.npts, 3);
    EXPECT_EQ(pat.title, ",Corundum test scan");
    EXPECT_FLOAT_EQ(pat.x[2], 10.04f);
    EXPECT_EQ(pat.sigma[1], 110.0f);
    EXPECT_EQ(pat.ymin, 90.0f);
    EXPECT_EQ(pat.ymax, 110.0f);
    EXPECT_FALSE(pat.const_step);
    EXPECT_FLOAT_EQ(pat.xmax, 10.04f);
    EXPECT_FLOAT_EQ(pat.step, 0.02f);
    EXPECT_FLOAT_EQ(pat.conv_const[2], 0.5f);
  }
}

TEST(PanalyticalCsv, BlankSeparatedAndShortData) {
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Csv, Scratch("b.csv", "No. of points,4\n[Scan points]\nAngle Intensity\n10.0 5\n10.1 -7\n"), pat);
  ASSERT_FALSE(Patterns_Error_Flag) << Error_Text();
  EXPECT_EQ(pat.npts, 2);  // the file ends before the points announced
  EXPECT_EQ(pat.sigma[1], 7.0f);
}

TEST(PanalyticalCsv, Failures) {
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Csv, Data("csv_truncated.csv"), pat);
  EXPECT_EQ(Error_Text(), " Error reading a profile CSV-DATA file: end of file");
  Read_With(Read_Pattern_Csv, Scratch("h.csv", "Title 1,x\nNo. of points,3\n"), pat);
  EXPECT_EQ(Error_Text(), " Error reading a profile CSV-DATA file: end of file");
  Read_With(Read_Pattern_Csv, Scratch("z.csv", "No. of points,0\n[Scan points]\nAngle,Intensity\n1,2\n"), pat);
  EXPECT_EQ(Error_Text(), " Error in (Csv)Intensity file, Number of points negative or zero!");
  Read_With(Read_Pattern_Csv, Data("csv_malformed.csv"), pat);
  EXPECT_EQ(Error_Text(), " Error reading a profile CSV-DATA file: wrong value in the line: No. of points,three");
  Read_With(Read_Pattern_Csv, Scratch("r.csv", "Data angle range,10.0,abc\nNo. of points,1\n[Scan points]\n-\n1,2\n"), pat);
  EXPECT_TRUE(Patterns_Error_Flag);
}

TEST(PanalyticalJcamp, FivePointsALine) {
  for (const char* name : {"jcamp_small.jcp", "jcamp_small_crlf.jcp"}) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Jcamp, Data(name), pat);
    ASSERT_FALSE(Patterns_Error_Flag) << Error_Text();
    EXPECT_EQ(pat.title, "Corundum test scan");
    EXPECT_EQ(pat.npts, 10);
    EXPECT_FLOAT_EQ(pat.x[0], 20.0f);
    EXPECT_FLOAT_EQ(pat.x[9], 20.18f);
    EXPECT_EQ(pat.y[9], 190.0f);
    EXPECT_FLOAT_EQ(pat.xmax, 20.18f);
    EXPECT_FLOAT_EQ(pat.conv_const[2], 0.5f);
    EXPECT_FALSE(pat.const_step);
  }
}

TEST(PanalyticalJcamp, ImpliedDecimalsLastLineAndLastx) {
  // Seven points: the second line holds five values, two of them past the points.
  const std::string text =
      "t\n##LASTX= 99\n## LASTX=  20.12\n## DELTAX= 0.02\n## NPOINTS= 7\n## XYDATA= X++<Y..Y>\n"
      "   20.000       1234    110.000    120.000    130.000    140.000\n"
      "   20.100    150.000    160.000    170.000    180.000    190.000\n## END=\n";
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Jcamp, Scratch("d.jcp", text), pat);
  ASSERT_FALSE(Patterns_Error_Flag) << Error_Text();
  EXPECT_EQ(pat.npts, 7);
  EXPECT_FLOAT_EQ(pat.y[0], 1.234f);
  EXPECT_EQ(pat.y[6], 160.0f);
  EXPECT_FLOAT_EQ(pat.xmax, 20.12f);
  // "## LASTX=" must be followed by a blank.
  Read_With(Read_Pattern_Jcamp, Scratch("l.jcp", "t\n## LASTX=5\n## NPOINTS= 1\n## XYDATA= X++<Y..Y>\n"
                                                  "    1.000      2.000\n## END=\n"),
            pat);
  ASSERT_FALSE(Patterns_Error_Flag) << Error_Text();
  EXPECT_FLOAT_EQ(pat.xmax, 20.12f);
}

TEST(PanalyticalJcamp, Failures) {
  const std::string message = " Error reading a profile JCP-DATA file: end of file";
  for (const std::string& name : {std::string("jcamp_truncated.jcp"), std::string("jcamp_malformed.jcp")}) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Jcamp, Data(name), pat);
    EXPECT_EQ(Error_Text(), message) << name;
  }
  for (const char* text : {
           // Data before the count.
           "t\n## XYDATA= X++<Y..Y>\n   20.000    150.000\n## NPOINTS= 1\n## END=\n",
           "t\n## NPOINTS= 0\n## XYDATA= X++<Y..Y>\n## END=\n",
           "t\n## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n   20.000    1x0.000\n## END=\n",
           "t\n## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n",
           "t\n## NPOINTS= 5\n## END=\n",
       }) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Jcamp, Scratch("f.jcp", text), pat);
    EXPECT_EQ(Error_Text(), message) << text;
  }
}

TEST(PanalyticalUdf, EightIntensitiesALine) {
  for (const char* name : {"udf_small.udf", "udf_small_crlf.udf"}) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Udf, Data(name), pat);
    ASSERT_FALSE(Patterns_Error_Flag) << Error_Text();
    EXPECT_EQ(pat.title, "SampleIdent,Corundum test scan ,/");
    EXPECT_EQ(pat.npts, 11);  // (10.2 - 10) / 0.02 + 1.2 cut to an integer
    EXPECT_EQ(pat.y[10], 170.0f);
    EXPECT_FLOAT_EQ(pat.x[10], 10.2f);
    EXPECT_FLOAT_EQ(pat.conv_const[0], 1.5406f);
    EXPECT_TRUE(pat.const_step);
  }
}

TEST(PanalyticalUdf, Failures) {
  const std::string message = " Error reading a profile UDF-DATA file: end of file";
  for (const char* name : {"udf_truncated.udf", "udf_malformed.udf"}) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Udf, Data(name), pat);
    EXPECT_EQ(Error_Text(), message) << name;
  }
  for (const char* text : {
           "t\nRawScan\n       1,       2/\n",  // no step, no count
           "t\nDataAngleRange,20.0000,10.0000,/\nScanStepSize,0.020,/\nRawScan\n",
           "t\nDataAngleRange,10.0000,10.0400,/\nScanStepSize,0.020,/\nRawScan\n       1,      x2/\n",
           "t\nDataAngleRange,10.0000,11.0000,/\nScanStepSize,0.020,/\nRawScan\n"
           "       1,       2,       3,       4,       5,       6,       7,       8,\n",
       }) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Udf, Scratch("f.udf", text), pat);
    EXPECT_EQ(Error_Text(), message) << text;
  }
}

TEST(PanalyticalXrdml, ScansAreSummed) {
  Diffraction_Pattern_Type pat;
  pat.const_step = true;
  Read_With(Read_Pattern_Xrdml, Data("xrdml_three_scans.xrdml"), pat);
  ASSERT_FALSE(Patterns_Error_Flag) << Error_Text();
  EXPECT_EQ(pat.npts, 10);
  EXPECT_EQ(pat.y[0], 3.0f);
  EXPECT_EQ(pat.y[9], 273.0f);
  EXPECT_NEAR(pat.step, 0.02f, 1e-6f);
  EXPECT_FLOAT_EQ(pat.conv_const[0], 1.540598f);
  EXPECT_FLOAT_EQ(pat.conv_const[1], 1.544426f);
  EXPECT_FLOAT_EQ(pat.conv_const[2], 0.5f);
  EXPECT_FLOAT_EQ(pat.conv_const[3], 0.0f);
  EXPECT_FLOAT_EQ(pat.conv_const[4], 1.39225f);
  EXPECT_TRUE(pat.const_step);  // left as it was
  Read_With(Read_Pattern_Xrdml, Data("xrdml_counts.xrdml"), pat);
  ASSERT_FALSE(Patterns_Error_Flag) << Error_Text();
  EXPECT_EQ(pat.y[9], 190.0f);
  EXPECT_EQ(pat.sigma[9], 190.0f);
}

TEST(PanalyticalXrdml, Failures) {
  struct Case {
    std::string text, what;
  };
  const std::string wl = "<kAlpha1 unit=\"Angstrom\">1.54</kAlpha1>\n<kAlpha2 unit=\"Angstrom\">1.544</kAlpha2>\n"
                         "<kBeta unit=\"Angstrom\">1.39</kBeta>\n<ratioKAlpha2KAlpha1>0.5</ratioKAlpha2KAlpha1>\n";
  const std::string pos = "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n"
                          "<endPosition>11</endPosition>\n";
  const std::string data = "<intensities unit=\"counts\">1 2 3</intensities>\n";
  for (const Case& c : {
           Case{"<kAlpha1 unit=\"Angstrom\">1.54</kAlpha1>\n<other/>\n<kAlpha2 unit=\"Angstrom\">1.5</kAlpha2>\n",
                "Wavelength"},
           Case{"<kAlpha1 unit=\"Angstrom\">x</kAlpha1>\n", "Wavelength"},
           Case{wl, "positions axis=\"2Theta\" "},
           Case{wl + "<positions axis=\"2Theta\" unit=\"deg\">\n", "2Theta_min"},
           Case{wl + "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n", "<endPosition>"},
           Case{wl + pos, "<intensities unit=\"counts\">"},
           Case{wl + pos + data + "<intensities unit=\"counts\">1 2</intensities>\n", "\"counts\""},
       }) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Xrdml, Scratch("f.xrdml", c.text), pat);
    EXPECT_EQ(Error_Text(), Trim_Text(" Error reading a profile XRDML-DATA file: end of file while trying to read " + c.what))
        << c.text;
  }
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Xrdml, Data("xrdml_truncated.xrdml"), pat);
  EXPECT_EQ(orvl::Patterns_Error_Text.substr(0, 99),
            " Error reading a profile XRDML-DATA file: end of file while trying to read positions axis=\"2Theta\" ");
  Read_With(Read_Pattern_Xrdml, Data("xrdml_malformed.xrdml"), pat);
  EXPECT_EQ(Error_Text(), " Error reading a profile XRDML-DATA file: end of file while trying to read \"counts\"");
  // One point: the step stays 0.
  Read_With(Read_Pattern_Xrdml, Scratch("one.xrdml", wl + pos + "<counts unit=\"counts\">7</counts>\n"), pat);
  ASSERT_FALSE(Patterns_Error_Flag) << Error_Text();
  EXPECT_EQ(pat.npts, 1);
  EXPECT_EQ(pat.step, 0.0f);
}
