// Tests of the PANalytical CSV, JCAMP-DX, UDF and XRDML readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/tests/pattern_test_support.hpp"

using namespace orvl;
using pattern_test::Data;
using pattern_test::Error_Text;
using pattern_test::Read_With;
using pattern_test::Scratch;

// Runs small profile files in four formats through their readers and checks the pattern each one
// fills, or the error text it leaves on refusing. The input is either a stored file found through
// Data or a text that Scratch puts into a file, and Read_With runs the reader on the resulting
// path. The outcome lands in two places, the pattern passed in and an error state the readers
// share, so the tests query Patterns_Error or Error_Text before the next read replaces it. Some
// tests preset a field or reuse a pattern, which shows what a reader overwrites and what it leaves
// alone.
TEST(PanalyticalCsv, HeaderAndPoints) {
  for (const char* name : {"csv_small.csv", "csv_small_crlf.csv"}) {
    Diffraction_Pattern_Type pat;
    // Preset to the opposite of what is expected below, so that the false there proves the reader
    // wrote the field.
    pat.const_step = true;
    Read_With(Read_Pattern_Csv, Data(name), pat);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    EXPECT_EQ(pat.npts, 3);
    // The title is what follows the keyword with its separator still attached, hence the leading
    // comma.
    EXPECT_EQ(pat.title, ",Corundum test scan");
    EXPECT_FLOAT_EQ(pat.x[2], 10.04f);
    // This format has no error column here: sigma takes the size of the intensity itself, so 110
    // counts give a sigma of 110.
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
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.npts, 2);  // the file ends before the points announced
  // Sigma is the absolute value of the intensity: the point read as -7 gets 7, so a negative count
  // never makes a negative sigma.
  EXPECT_EQ(pat.sigma[1], 7.0f);
}

TEST(PanalyticalCsv, Failures) {
  // One pattern serves all the reads below, because only the error state is checked and each read
  // sets that anew. "After line N, the last" means that the file ended too early, while a bare
  // "line N" points at a line whose content was refused.
  Diffraction_Pattern_Type pat;
  // Each refusal names the line and what was expected there.
  Read_With(Read_Pattern_Csv, Data("csv_truncated.csv"), pat);
  EXPECT_EQ(Error_Text(),
            " Error reading a profile CSV-DATA file: after line 9, the last: expected the column titles after \"[Scan points]\"");
  // Without the "[Scan points]" marker the reader still accepts a plain table, which is why the
  // message names both possibilities.
  Read_With(Read_Pattern_Csv, Scratch("h.csv", "Title 1,x\nNo. of points,3\n"), pat);
  EXPECT_EQ(Error_Text(), " Error reading a profile CSV-DATA file: after line 2, the last: expected \"[Scan points]\" "
                          "or 2theta,intensity lines");
  // Ending with no point at all is an error, whereas ending after some of the announced points is
  // accepted with the smaller count, as the test above shows.
  Read_With(Read_Pattern_Csv, Scratch("p.csv", "No. of points,3\n[Scan points]\nAngle,Intensity\n"), pat);
  EXPECT_EQ(Error_Text(), " Error reading a profile CSV-DATA file: after line 3, the last: expected 2theta,intensity");
  Read_With(Read_Pattern_Csv, Scratch("q.csv", "No. of points,3\n[Scan points]\nAngle,Intensity\n10,x\n"), pat);
  EXPECT_EQ(Error_Text(), " Error reading a profile CSV-DATA file: line 4: expected 2theta,intensity");
  Read_With(Read_Pattern_Csv, Scratch("t.csv", "2theta,counts\n10.0,5\n10.1,7\n10.2,counts\n"), pat);
  EXPECT_EQ(Error_Text(), " Error reading a profile CSV-DATA file: line 4: expected 2theta,intensity");
  // A count of zero is refused although a valid point follows, so the announced number is judged
  // before the data.
  Read_With(Read_Pattern_Csv, Scratch("z.csv", "No. of points,0\n[Scan points]\nAngle,Intensity\n1,2\n"), pat);
  EXPECT_EQ(Error_Text(), " Error in (Csv)Intensity file, Number of points negative or zero!");
  Read_With(Read_Pattern_Csv, Data("csv_malformed.csv"), pat);
  EXPECT_EQ(Error_Text(), " Error reading a profile CSV-DATA file: wrong value in the line: No. of points,three");
  // The points are fine here and only the second angle of the range is damaged; that alone must
  // make the read fail. The wording of the message is left open.
  Read_With(Read_Pattern_Csv, Scratch("r.csv", "Data angle range,10.0,abc\nNo. of points,1\n[Scan points]\n-\n1,2\n"), pat);
  EXPECT_TRUE(Patterns_Error());
}

TEST(PanalyticalCsv, TableWithAHeadingLine) {
  // Column titles, then points; blank lines are passed over, further columns not read.
  for (const std::string& text : {std::string("2theta,counts\n10.00,100\n10.02,110\n\n10.04,90\n"),
                                 std::string("Angle,Intensity,ESD\n10.00,100,10\n10.02,110,11\n10.04,90,9\n"),
                                 pattern_test::Crlf("2theta,counts\n10.00,100\n10.02,110\n10.04,90\n"),
                                 std::string("10.00,100\n10.02,110\n10.04,90\n")}) {
    // A fresh pattern for each text, so that nothing from one layout can make the next one pass.
    Diffraction_Pattern_Type pat;
    pat.const_step = true;
    Read_With(Read_Pattern_Csv, Scratch("table.csv", text), pat);
    ASSERT_FALSE(Patterns_Error()) << text << Error_Text();
    EXPECT_EQ(pat.npts, 3) << text;
    EXPECT_FLOAT_EQ(pat.x[2], 10.04f);
    EXPECT_EQ(pat.y[1], 110.0f);
    // Still the intensity, 90, even for the text whose third column gives 9: that column is not
    // read.
    EXPECT_EQ(pat.sigma[2], 90.0f);
    EXPECT_FLOAT_EQ(pat.xmin, 10.0f);
    EXPECT_FLOAT_EQ(pat.xmax, 10.04f);
    // No step is written in these texts, so it has to come from the angles. Floats near 10 lie
    // about 1e-6 apart, and their difference carries that rounding, which is too coarse for
    // EXPECT_FLOAT_EQ at 0.02.
    EXPECT_NEAR(pat.step, 0.02f, 1e-6f);
    EXPECT_EQ(pat.ymin, 90.0f);
    EXPECT_FALSE(pat.const_step);
  }
}

TEST(PanalyticalJcamp, FivePointsALine) {
  for (const char* name : {"jcamp_small.jcp", "jcamp_small_crlf.jcp"}) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Jcamp, Data(name), pat);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    EXPECT_EQ(pat.title, "Corundum test scan");
    EXPECT_EQ(pat.npts, 10);
    EXPECT_FLOAT_EQ(pat.x[0], 20.0f);
    // Ten points make nine steps: 20 + 9 * 0.02 = 20.18. The angle is at the second line's last
    // value, so it also shows that the points inside a line are spaced by the step.
    EXPECT_FLOAT_EQ(pat.x[9], 20.18f);
    EXPECT_EQ(pat.y[9], 190.0f);
    EXPECT_FLOAT_EQ(pat.xmax, 20.18f);
    EXPECT_FLOAT_EQ(pat.conv_const[2], 0.5f);
    EXPECT_FALSE(pat.const_step);
  }
}

TEST(PanalyticalJcamp, NumbersAsWrittenLastLineAndLastx) {
  // Seven points: the second line holds five values, two of them past the points. A count
  // written 1234 is 1234: JCAMP-DX numbers have no implied decimals.
  const std::string text =
      "t\n##LASTX= 99\n## LASTX=  20.12\n## DELTAX= 0.02\n## NPOINTS= 7\n## XYDATA= X++<Y..Y>\n"
      "   20.000       1234    110.000    120.000    130.000    140.000\n"
      "   20.100    150.000    160.000    170.000    180.000    190.000\n## END=\n";
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Jcamp, Scratch("d.jcp", text), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  // The first line fills indexes 0 to 4 and the second fills 5 and 6, so 170, 180 and 190 are left
  // over and ignored. The leading number of each line is an angle and is not counted as an
  // intensity.
  EXPECT_EQ(pat.npts, 7);
  EXPECT_FLOAT_EQ(pat.y[0], 1234.0f);
  // Index 6 is the second intensity of the second line, after 150 at index 5.
  EXPECT_EQ(pat.y[6], 160.0f);
  // Lines of another writer: any spacing, commas, as many counts a line as it gives.
  Read_With(Read_Pattern_Jcamp, Scratch("w.jcp", "t\n## DELTAX= 0.02\n## NPOINTS= 7\n## XYDATA= X++<Y..Y>\n"
                                                  "20.00 1234 1250 1301\n20.06 1290,1275 1220 1200\n## END=\n"),
            pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.y, (std::vector<float>{1234, 1250, 1301, 1290, 1275, 1220, 1200}));
  // The second line opens at 20.06, which is also 20.00 + 3 * 0.02, so the angles stay continuous
  // although the first line holds three counts and not five.
  EXPECT_NEAR(pat.x[3], 20.06f, 1e-5f);
  EXPECT_NEAR(pat.x[6], 20.12f, 1e-5f);
  EXPECT_FLOAT_EQ(pat.xmax, 20.12f);
  // "## LASTX=" must be followed by a blank.
  Read_With(Read_Pattern_Jcamp, Scratch("l.jcp", "t\n## LASTX=5\n## NPOINTS= 1\n## XYDATA= X++<Y..Y>\n"
                                                  "    1.000      2.000\n## END=\n"),
            pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  // The pattern is reused on purpose: 20.12 occurs nowhere in this text, so it can only be what
  // the earlier reads left in xmax. Had "LASTX=5" been accepted, 5 would stand here.
  EXPECT_FLOAT_EQ(pat.xmax, 20.12f);
}

TEST(PanalyticalJcamp, Failures) {
  // One message covers every JCAMP-DX refusal below, whether the file really ends early, the count
  // is missing or zero, or a number is damaged.
  const std::string message = " Error reading a profile JCP-DATA file: end of file";
  for (const std::string& name : {std::string("jcamp_truncated.jcp"), std::string("jcamp_malformed.jcp")}) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Jcamp, Data(name), pat);
    EXPECT_EQ(Error_Text(), message) << name;
  }
  // Each text breaks one rule: the count must come before the data and be above zero, the words
  // must be numbers, and both the data and their "XYDATA" line must be there. The fourth text
  // already holds its two announced intensities, and the damaged word after them still refuses it,
  // whereas surplus words that are good numbers are passed over in the test above.
  for (const char* text : {
           // Data before the count.
           "t\n## XYDATA= X++<Y..Y>\n   20.000    150.000\n## NPOINTS= 1\n## END=\n",
           "t\n## NPOINTS= 0\n## XYDATA= X++<Y..Y>\n## END=\n",
           "t\n## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n   20.000    1x0.000\n## END=\n",
           // A damaged word after good intensities.
           "t\n## NPOINTS= 2\n## XYDATA= X++<Y..Y>\n   20.000    150.000 160.000 1x0.000\n## END=\n",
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
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    // The whole line is kept as the title, with its keyword, commas and closing slash.
    EXPECT_EQ(pat.title, "SampleIdent,Corundum test scan ,/");
    EXPECT_EQ(pat.npts, 11);  // (10.2 - 10) / 0.02 + 1.2 cut to an integer
    EXPECT_EQ(pat.y[10], 170.0f);
    EXPECT_FLOAT_EQ(pat.x[10], 10.2f);
    EXPECT_FLOAT_EQ(pat.conv_const[0], 1.5406f);
    EXPECT_TRUE(pat.const_step);
  }
}

TEST(PanalyticalUdf, ValuesAnywhereBetweenTheCommas) {
  // Keyword values right after the comma or far from it, intensities in any columns.
  const std::string text = "t\nLabdaAlpha1,1.5406,/\nRatioAlpha21,   0.5 ,/\nDataAngleRange,  10.0000 , 10.0400 ,/\n"
                           "ScanStepSize,0.020,/\nRawScan\n1,22,\n  333/\n";
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Udf, Scratch("free.udf", text), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  // The count comes from the angles and not from the data: (10.04 - 10) / 0.02 + 1.2 gives 3.2,
  // cut to 3. The three intensities are spread over two lines, so a line break after a comma does
  // not end the list; the slash does.
  EXPECT_EQ(pat.npts, 3);
  EXPECT_FLOAT_EQ(pat.conv_const[0], 1.5406f);
  EXPECT_FLOAT_EQ(pat.conv_const[2], 0.5f);
  EXPECT_EQ(pat.y[0], 1.0f);
  EXPECT_EQ(pat.y[2], 333.0f);
  EXPECT_FLOAT_EQ(pat.x[2], 10.04f);
}

TEST(PanalyticalUdf, Failures) {
  const std::string message = " Error reading a profile UDF-DATA file: ";
  // In the finished list `text` holds the path of a file to read; in the cases written out below
  // it first holds the content, which Scratch turns into such a path.
  struct Case {
    std::string text, error;
  };
  std::vector<Case> cases{
      {pattern_test::Data("udf_truncated.udf"), "after line 8, the last: expected \"RawScan\" and the intensities"},
      {pattern_test::Data("udf_malformed.udf"), "line 7: expected number after \"ScanStepSize,\""},
  };
  // Numbers the scratch files. All of them are written before the first is read, so under one
  // shared name each would overwrite the one before and only the last text would be tested.
  int32_t made = 0;
  // The range 20 to 10 gives a negative point count and is reported at the line of the step, where
  // the count can first be worked out. The range 10 to 10.04 asks for 3 intensities and 10 to 11
  // for 51, from 1 / 0.02 + 1.2 = 51.2. A list closed by a slash with too few values is reported
  // at its own line; one that runs out without a slash is reported as the end of the file.
  for (const Case& c : {
           Case{"t\nRawScan\n       1,       2/\n", "line 2: expected \"ScanStepSize,\" before \"RawScan\""},
           Case{"t\nDataAngleRange,20.0000,10.0000,/\nScanStepSize,0.020,/\nRawScan\n",
                "line 3: expected a step that gives points from the first angle to the last"},
           Case{"t\nDataAngleRange,10.0000,x,/\n", "line 2: expected numbers after \"DataAngleRange,\""},
           Case{"t\nDataAngleRange,10.0000,10.0400,/\nScanStepSize,0.020,/\nRawScan\n       1,      x2/\n",
                "line 5: expected intensities separated by commas"},
           Case{"t\nDataAngleRange,10.0000,10.0400,/\nScanStepSize,0.020,/\nRawScan\n       1 2 3/\n",
                "line 5: expected intensities separated by commas"},
           Case{"t\nDataAngleRange,10.0000,10.0400,/\nScanStepSize,0.020,/\nRawScan\n       1,,2/\n",
                "line 5: expected an intensity between two commas"},
           Case{"t\nDataAngleRange,10.0000,10.0400,/\nScanStepSize,0.020,/\nRawScan\n       1,       2/\n",
                "line 5: expected 3 intensities, found 2"},
           Case{"t\nDataAngleRange,10.0000,11.0000,/\nScanStepSize,0.020,/\nRawScan\n"
                "       1,       2,       3,       4,       5,       6,       7,       8,\n",
                "after line 5, the last: expected 51 intensities, found 8"},
       })
    cases.push_back({Scratch("f" + std::to_string(++made) + ".udf", c.text), c.error});
  for (const Case& c : cases) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Udf, c.text, pat);
    EXPECT_EQ(Error_Text(), message + c.error) << c.text;
  }
}

TEST(PanalyticalXrdml, ScansAreSummed) {
  Diffraction_Pattern_Type pat;
  pat.const_step = true;
  Read_With(Read_Pattern_Xrdml, Data("xrdml_three_scans.xrdml"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.npts, 10);
  // Three scans go into one pattern by adding their counts point by point, so the number of points
  // stays at 10 and does not become 30.
  EXPECT_EQ(pat.y[0], 3.0f);
  EXPECT_EQ(pat.y[9], 273.0f);
  EXPECT_NEAR(pat.step, 0.02f, 1e-6f);
  // The slots of conv_const are, in order, kAlpha1, kAlpha2, their ratio, an entry that stays 0
  // here, and kBeta.
  EXPECT_FLOAT_EQ(pat.conv_const[0], 1.540598f);
  EXPECT_FLOAT_EQ(pat.conv_const[1], 1.544426f);
  EXPECT_FLOAT_EQ(pat.conv_const[2], 0.5f);
  EXPECT_FLOAT_EQ(pat.conv_const[3], 0.0f);
  EXPECT_FLOAT_EQ(pat.conv_const[4], 1.39225f);
  EXPECT_TRUE(pat.const_step);  // left as it was
  Read_With(Read_Pattern_Xrdml, Data("xrdml_counts.xrdml"), pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  // The pattern still held the sums of the previous file, 273 at this point. Getting 190 shows
  // that a read starts its sums afresh and does not add to what the pattern contains.
  EXPECT_EQ(pat.y[9], 190.0f);
  EXPECT_EQ(pat.sigma[9], 190.0f);
}

namespace {

/// The line (from 1) of `text` on which `marker` first stands.
std::size_t Line_Of(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

std::string Xrdml(const std::string& wavelengths, const std::string& positions, const std::string& data) {
  return "<?xml version=\"1.0\"?>\n<xrdMeasurements>\n<xrdMeasurement>\n<usedWavelength>\n" + wavelengths +
         "</usedWavelength>\n<scan>\n<dataPoints>\n" + positions + data +
         "</dataPoints>\n</scan>\n</xrdMeasurement>\n</xrdMeasurements>\n";
}

}  // namespace

TEST(PanalyticalXrdml, EveryLayoutOfOneDocumentReadsTheSame) {
  Diffraction_Pattern_Type first;
  Read_With(Read_Pattern_Xrdml, Data("xrdml_layout_indented.xrdml"), first);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(first.npts, 20);
  EXPECT_FLOAT_EQ(first.conv_const[4], 1.39225f);
  for (const char* name : {"xrdml_layout_one_line.xrdml", "xrdml_layout_spread.xrdml", "xrdml_layout_prefixed.xrdml",
                           "xrdml_layout_crlf.xrdml"}) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Xrdml, Data(name), pat);
    ASSERT_FALSE(Patterns_Error()) << name << Error_Text();
    EXPECT_EQ(pat.npts, first.npts) << name;
    // Compared exactly, not within a tolerance: the layouts carry the same numbers, so the same
    // arithmetic must give identical floats.
    EXPECT_EQ(pat.x, first.x) << name;
    EXPECT_EQ(pat.y, first.y) << name;
    EXPECT_EQ(pat.sigma, first.sigma) << name;
    EXPECT_EQ(pat.conv_const, first.conv_const) << name;
    EXPECT_EQ(pat.step, first.step) << name;
  }
  // A monochromated beam has no kBeta: the other wavelengths are read, kBeta stays 0.
  Diffraction_Pattern_Type mono;
  Read_With(Read_Pattern_Xrdml, Data("xrdml_no_kbeta.xrdml"), mono);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  // The intensities equal those of the first document, so the absent wavelength changes nothing
  // but its own slot.
  EXPECT_EQ(mono.y, first.y);
  EXPECT_FLOAT_EQ(mono.conv_const[0], 1.540598f);
  EXPECT_FLOAT_EQ(mono.conv_const[1], 1.544426f);
  EXPECT_FLOAT_EQ(mono.conv_const[2], 0.5f);
  EXPECT_EQ(mono.conv_const[4], 0.0f);
  // Only kAlpha1 is needed.
  mono = Diffraction_Pattern_Type{};
  const std::string pos = "<positions axis=\"2Theta\" unit=\"deg\"><startPosition>10</startPosition>"
                          "<endPosition>10.2</endPosition></positions>\n";
  Read_With(Read_Pattern_Xrdml,
            Scratch("k1.xrdml", Xrdml("<kAlpha1 unit=\"Angstrom\">0.7093</kAlpha1>\n", pos,
                                      "<counts unit=\"counts\">1 2 3 4 5 6 7 8 9 10 11</counts>\n")),
            mono);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(mono.npts, 11);
  EXPECT_FLOAT_EQ(mono.conv_const[0], 0.7093f);
  // The pattern was emptied before this read, so the 1.544426 of the previous file cannot be left
  // here; 0 marks a wavelength the document does not give.
  EXPECT_EQ(mono.conv_const[1], 0.0f);
  // Eleven counts from 10 to 10.2 make ten steps, 0.2 / 10 = 0.02.
  EXPECT_NEAR(mono.step, 0.02f, 1e-6f);
}

TEST(PanalyticalXrdml, Failures) {
  // `marker` is a piece of `text` whose first occurrence stands on the line the message must name,
  // so the line number is computed and stays right if the sample document changes. `what` is the
  // end of the message, after "expected".
  struct Case {
    std::string text, marker, what;
  };
  const std::string alphas = "<kAlpha1 unit=\"Angstrom\">1.54</kAlpha1>\n<kAlpha2 unit=\"Angstrom\">1.544</kAlpha2>\n";
  const std::string wl = alphas + "<kBeta unit=\"Angstrom\">1.39</kBeta>\n<ratioKAlpha2KAlpha1>0.5</ratioKAlpha2KAlpha1>\n";
  const std::string pos = "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n"
                          "<endPosition>11</endPosition>\n</positions>\n";
  const std::string data = "<intensities unit=\"counts\">1 2 3</intensities>\n";
  const std::string omega = "<positions axis=\"Omega\" unit=\"deg\">\n<startPosition>5</startPosition>\n"
                            "<endPosition>6</endPosition>\n</positions>\n";
  // Something absent is reported at the line of the element that should contain it, and something
  // present but unusable at its own line.
  for (const Case& c : {
           Case{Xrdml("<kAlpha2 unit=\"Angstrom\">1.5</kAlpha2>\n", pos, data), "<usedWavelength>",
                "<kAlpha1 unit=\"Angstrom\"> in <usedWavelength>"},
           Case{Xrdml("<kAlpha1 unit=\"nm\">0.154</kAlpha1>\n", pos, data), "<usedWavelength>",
                "<kAlpha1 unit=\"Angstrom\"> in <usedWavelength>"},
           Case{Xrdml("<kAlpha1 unit=\"Angstrom\">x</kAlpha1>\n", pos, data), "<kAlpha1", "a number in <kAlpha1>"},
           Case{Xrdml(alphas + "<kBeta unit=\"Angstrom\"/>\n", pos, data), "<kBeta unit=\"Angstrom\"/>",
                "a number in <kBeta>"},
           Case{Xrdml(wl, omega, data), "<dataPoints>", "<positions axis=\"2Theta\" unit=\"deg\">"},
           Case{Xrdml(wl, "<positions axis=\"2Theta\" unit=\"deg\">\n<endPosition>11</endPosition>\n</positions>\n", data),
                "<positions", "<startPosition> in <positions axis=\"2Theta\">"},
           Case{Xrdml(wl, "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n</positions>\n", data),
                "<positions", "<endPosition> in <positions axis=\"2Theta\">"},
           Case{Xrdml(wl, pos + "<startPosition>10</startPosition>\n", ""), "<dataPoints>",
                "<intensities unit=\"counts\"> or <counts unit=\"counts\">"},
           Case{Xrdml(wl, pos, "<intensities unit=\"counts\"> </intensities>\n"), "<intensities",
                "intensities in <intensities>"},
           Case{Xrdml(wl, pos, data + "<intensities unit=\"counts\">1 2</intensities>\n"), "<intensities unit=\"counts\">1 2<",
                "3 numbers in <intensities>"},
       }) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Xrdml, Scratch("f.xrdml", c.text), pat);
    EXPECT_EQ(Error_Text(), " Error reading a profile XRDML-DATA file: line " + std::to_string(Line_Of(c.text, c.marker)) +
                                ": expected " + c.what)
        << c.text;
  }
  // Text that is not XML is refused at the line where the parser stopped.
  for (const auto& [text, line] : {std::pair<std::string, int>{Xrdml(wl + "<kBeta>1</kAlpha2>\n", pos, data), 9},
                                   std::pair<std::string, int>{wl + pos, 2},
                                   std::pair<std::string, int>{"", 1}}) {
    Diffraction_Pattern_Type pat;
    Read_With(Read_Pattern_Xrdml, Scratch("x.xrdml", text), pat);
    // Only the start is compared, since what follows "not XML: " is left open here.
    EXPECT_TRUE(Error_Text().starts_with(" Error reading a profile XRDML-DATA file: line " + std::to_string(line) +
                                         ": not XML: "))
        << Error_Text();
  }
  // An entity declaration is refused where it stands, before anything is expanded: one
  // entity of 100 kB used 10,000 times in a file of 130 kB would make a text of 1 GB. So is
  // an XML document of another kind.
  const std::string big(100000, '7');
  std::string uses;
  // Six characters a use add 60 kB to the file, while each use stands for 100 kB of digits.
  for (int i = 0; i < 10000; ++i) uses += "&big; ";
  const std::string doctype = "<?xml version=\"1.0\"?>\n<!DOCTYPE xrdMeasurements [\n";
  // The parameter entity p would declare a further entity once expanded, and it is p itself that
  // is named, so the refusal comes before the expansion. In the first <html> text the undeclared
  // &x; does not matter, because the root element is judged before it.
  for (const auto& [text, why] :
       {std::pair<std::string, std::string>{doctype + "<!ENTITY big \"" + big + " \">\n]>\n" +
                                                Xrdml(wl, pos, "<counts unit=\"counts\">" + uses + "</counts>\n"),
                                            "line 3: not an XRDML document: it declares the entity \"big\""},
        {doctype + "<!ENTITY % p \"<!ENTITY q 'x'>\">\n%p;\n]>\n" + Xrdml(wl, pos, data),
         "line 3: not an XRDML document: it declares the entity \"p\""},
        // an outside DTD is not read: the document is taken for what it is
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE html SYSTEM \"/etc/passwd\">\n<html>&x;</html>\n",
         "line 3: not an XRDML document: its root element is <html>, not <xrdMeasurements>"},
        {"<?xml version=\"1.0\"?>\n\n<html><body>1 2 3</body></html>\n",
         "line 3: not an XRDML document: its root element is <html>, not <xrdMeasurements>"}}) {
    Diffraction_Pattern_Type pat;
    const std::string path = Scratch("entities.xrdml", text);
    Read_With(Read_Pattern_Xrdml, path, pat);
    EXPECT_TRUE(Error_Text().starts_with(" Error reading a profile XRDML-DATA file: " + why)) << Error_Text();
    Xrdml_Measurement_Type m;
    // Reads the same file again one level down. The function returns the bare reason, without the
    // " Error reading a profile" opening that Read_Pattern_Xrdml puts before it.
    pattern_test::Read_File(path, pat, [&](int unit, Diffraction_Pattern_Type&) {
      EXPECT_TRUE(Read_Xrdml_Measurement(unit, false, m).starts_with(why));
    });
    // The flag tells a document of the wrong kind from a damaged one, and no counts may be left
    // behind by a refused read.
    EXPECT_TRUE(m.not_xrdml);
    EXPECT_TRUE(m.counts.empty());
  }
  Diffraction_Pattern_Type pat;
  Read_With(Read_Pattern_Xrdml, Data("xrdml_truncated.xrdml"), pat);
  EXPECT_TRUE(Error_Text().starts_with(" Error reading a profile XRDML-DATA file: line ")) << Error_Text();
  EXPECT_NE(Error_Text().find(": not XML: "), std::string::npos) << Error_Text();
  Read_With(Read_Pattern_Xrdml, Data("xrdml_malformed.xrdml"), pat);
  EXPECT_EQ(Error_Text(), " Error reading a profile XRDML-DATA file: line 21: expected 10 numbers in <intensities>");
  // One point: the step stays 0.
  Read_With(Read_Pattern_Xrdml, Scratch("one.xrdml", Xrdml(wl, pos, "<counts unit=\"counts\">7</counts>\n")), pat);
  // The same pattern has just been through two failed reads, so this also shows that an earlier
  // error does not stick to a later good read.
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.npts, 1);
  // With one point there are no gaps to divide the range 10 to 11 by, so the step cannot be
  // derived from it.
  EXPECT_EQ(pat.step, 0.0f);
}
