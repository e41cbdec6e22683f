// The pattern-data reader: choice of the layout, opening and keeping open the data file,
// the closing sequence, the point limit; the free and X-Y-sigma layouts.
#include <cmath>
#include <sstream>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/pattern_input/tests/pattern_test_support.hpp"

namespace ks {
namespace {

using testing_support::Pattern_Test;
using testing_support::Variant;

/// A "BANK" heading: index and count in columns 5 to 41, start and step in columns 47 to 90.
std::string Bank_Line(int index, int n, const std::string& start, const std::string& step) {
  // Padding to 46 characters puts the start value in column 47 whatever the number of digits in
  // index and count. The same call would cut a longer line, so those two must stay short enough
  // for the word CONST to end by column 46.
  std::string line = "BANK " + std::to_string(index) + "  " + std::to_string(n) + "  CONST";
  line.resize(46, ' ');
  return line + start + " " + step + "\n";
}

// Writes n consecutive whole numbers from first, ten to a line, as the intensities of a
// free-layout file. When n is a multiple of ten the closing line end adds an empty line:
// Counts(20) gives two full lines and a blank one, which the reader has to tolerate.
std::string Counts(int n, int first = 100) {
  std::ostringstream s;
  for (int i = 0; i < n; ++i) s << ' ' << first + i << (i % 10 == 9 ? "\n" : "");
  s << '\n';
  return s.str();
}

// The four variants hold the same data with different line ends, a byte order mark or trailing
// blanks, and must give identical results. Without sigmas in the layout the variances equal the
// intensities, hence the ratio of 1. The intensity expected at point 201 is 100 + 7400 % 250 = 100
// + 150 = 250.
TEST_F(Pattern_Test, FreeFormatWithCommentsAndTsamp) {
  for (Variant v : {Variant::Plain, Variant::Crlf, Variant::Bom, Variant::Trailing_Blanks}) {
    Data(1, testing_support::Fixture_Text("free_tsamp.dat"), ".dat", "free", v);
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    EXPECT_EQ(It(1).NPTS, 201);
    EXPECT_FLOAT_EQ(It(1).TSAMP, 295.0f);
    EXPECT_FLOAT_EQ(run.Patterns.TXV(201, 1), 20.0f);
    EXPECT_FLOAT_EQ(run.Patterns.Y(1, 1), 100.0f);
    EXPECT_FLOAT_EQ(run.Patterns.Y(201, 1), static_cast<float>(100 + (200 * 37) % 250));
    EXPECT_EQ(Vars(1), Ys(1));
    EXPECT_EQ(It(1).CONST_STEP, 1);
    EXPECT_FLOAT_EQ(It(1).VAR_RATIO, 1.0f);
    // Index 202 lies outside NPTS: the closing sequence fills one abscissa past the last point,
    // here 20.0 + 0.05.
    EXPECT_NEAR(run.Patterns.TXV(202, 1), 20.05f, 1e-4f) << "one step beyond the last point";
    // With no further pattern waiting for this file, the reader must release the data unit;
    // otherwise the next pass of the loop would start on a unit still connected.
    EXPECT_FALSE(orvl::Unit_Is_Connected(DATA_UNIT));
  }
}

// The range 10.0 to 19.99 holds 9.99 / 0.05 = 199.8 steps, so the count before rounding is 200.8.
// The reader must take the nearest whole number, 201; cutting off the fraction would give 200 and
// lose the last intensity.
TEST_F(Pattern_Test, FreeFormatCountRoundsTheRange) {
  Data(1, "10.0 0.05 19.99\n" + Counts(201));
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(It(1).NPTS, 201);
}

TEST_F(Pattern_Test, FreeFormatHeadingSearchGivesUpAtTheEighthLine) {
  std::string seven;
  for (int k = 0; k < 7; ++k) seven += "title line " + std::to_string(k) + "\n";
  Data(1, seven + "! a comment is not counted\n1.0 0.5 3.0\n 1 2 3 4 5\n");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(It(1).NPTS, 5);
  Data(1, seven + "eighth\n1.0 0.5 3.0\n1 2 3 4 5\n");
  Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); }, "Error on Intensity file, check your instr parameter!", 8);
}

TEST_F(Pattern_Test, FreeFormatBankHeading) {
  Data(1, Bank_Line(1, 2000, "1000.0", "5.0") + Counts(2000));
  run.Limits.MaxPOINT = 3000;
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(run.Pattern_Input.DATT_INDEX, 1);
  EXPECT_EQ(It(1).NPTS, 2000);
  EXPECT_FLOAT_EQ(It(1).Thmin, 1000.0f);
  EXPECT_FLOAT_EQ(It(1).Step, 5.0f);
  EXPECT_FLOAT_EQ(It(1).Thmax, 10995.0f);
  Data(1, "BANK  x y\n1 2 3\n");
  Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); }, "check your instr parameter!", 1);
}

TEST_F(Pattern_Test, FreeFormatMdiHeading) {
  std::string second = "  10.0  0.1";
  // The end of the range and the count belong to the second part of the line, so the text is
  // padded to 32 characters before they are added. The values agree with each other: 10.0 to 10.4
  // by 0.1 is 5 points.
  second.resize(32, ' ');
  second += " 10.4  5";
  Data(1, "an mdi title\n" + second + "\n1 2 3 4 5\n", ".MDI");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(It(1).NPTS, 5);
  EXPECT_FLOAT_EQ(It(1).Thmax, 10.4f);
  EXPECT_EQ(Ys(1), (std::vector<float>{1, 2, 3, 4, 5}));
}

TEST_F(Pattern_Test, FreeFormatFaults) {
  struct Case {
    const char* text;
    const char* message;
    long line;
  };
  const Case cases[] = {
      {"! only a comment\n", "End of file *.DAT", 1},
      {"", "End of file *.DAT", 0},
      {"10 0 20\n1 2 3\n", "check your instr parameter!", 1},      // zero step
      {"20 0.1 10\n1 2 3\n", "check your instr parameter!", 1},    // no point in the range
      {"10 0.1 10.5\n1 2 3\n", "check your instr parameter!", 2},  // too few intensities
      {"10 0.1 10.5\n1 2 x 4 5 6\n", "check your instr parameter!", 2},
      {"0 0.001 1000\n1\n", "Too many points", 1},
      {"0 1e-30 1\n1\n", "Too many points", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Data(1, c.text);
    Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); }, c.message, c.line);
  }
}

TEST_F(Pattern_Test, TooManyPointsIsReportedOnTheListingAndTheMessageUnit) {
  run.Limits.MaxPOINT = 50;
  // The work arrays are sized from the limits, so they have to be allocated again after MaxPOINT
  // changes; otherwise the limit and the arrays would disagree for the read that follows.
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  Data(1, "1 1 60\n" + Counts(60));
  const auto lines = Stop_Messages([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); });
  // Two lines are asserted first because the checks below index the first and the last: the first
  // gives the numbers, 60 points against a limit of 50, and the last is the stop message itself.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], " => Program can handle   50 points,    60 points were input");
  EXPECT_EQ(lines.back(), " =>  Too many points");
}

TEST_F(Pattern_Test, InvalidInstrAndUnopenableFile) {
  // The cast makes an enumeration value that stands for no layout. The reader must refuse it
  // although the data file itself is well formed.
  It(1).Ins = static_cast<Data_Format>(15);
  Data(1, "1 1 3\n1 2 3\n");
  Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); }, "Invalid INSTR parameter");
  It(1).Ins = Data_Format::Free;
  // The name is given without an extension, and the message must show the full name that was
  // tried, missing.dat, so that the user can see which file was looked for.
  run.Model.Pattern_Data_Set(1).Data_File = (dir / "missing").string();
  Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); }, "Error opening file: " + (dir / "missing.dat").string());
}

// The extension is blanked after the file is written, so the opener has to find the upper-case
// .UXD on its own. It stores the extension it found in the model, and a later open of this pattern
// can then go straight to the file.
TEST_F(Pattern_Test, OpenerTriesTheOtherExtensionsInEitherCase) {
  Data(1, "1 1 3\n1 2 3\n", ".UXD");
  run.Model.Pattern_Data_Set(1).Data_File_Ext = "";
  It(1).Ins = Data_Format::Free;
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(It(1).NPTS, 3);
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Data_File_Ext, ".UXD");
}

TEST_F(Pattern_Test, ClosingSequenceReducesZeroesAndExtends) {
  Data(1, "1 1 10\n 5 1 2 9 3 4 8 6 7 2\n");
  // With Ste = 3 the reader keeps the first point of every complete group of three: points 1, 4
  // and 7 with intensities 5, 9 and 8. Point 10 begins a group that is not complete, so 10 / 3 = 3
  // points remain. Step becomes 3 and Thmax 7, and the slot after the last point gets 7 + 3 = 10.
  It(1).Ste = 3;
  // The slot is filled with a value other than zero first, so that the zeroes checked below can
  // only come from the reader.
  for (float& c : run.Patterns.YC.Slot(1)) c = 7.0f;
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(It(1).NPTS, 3);
  EXPECT_EQ(Ys(1), (std::vector<float>{5, 9, 8}));
  EXPECT_EQ(Xs(1), (std::vector<float>{1, 4, 7}));
  EXPECT_FLOAT_EQ(It(1).Step, 3.0f);
  EXPECT_FLOAT_EQ(It(1).Thmax, 7.0f);
  EXPECT_FLOAT_EQ(It(1).YMAX, 9.0f) << "the largest of the points kept";
  EXPECT_FLOAT_EQ(run.Patterns.TXV(4, 1), 10.0f);
  for (float c : run.Patterns.YC.Slot(1)) ASSERT_EQ(c, 0.0f);
  // Both 0 and 1 mean no reduction. The same file is read again without being rewritten, which
  // works only if the preceding read closed it and the next one starts from its top.
  for (int ste : {0, 1}) {
    It(1).Ste = ste;
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    EXPECT_EQ(It(1).NPTS, 10);
  }
}

// Twenty points in arrays of twenty leave no element for the abscissa one step beyond the end, so
// the closing sequence must skip that extension here instead of writing past the array.
TEST_F(Pattern_Test, PatternThatFillsThePointArraysHasNoSlotBeyondItsLastPoint) {
  run.Limits.MaxPOINT = 20;
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  Data(1, "1 1 20\n" + Counts(20));
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(It(1).NPTS, 20);
  EXPECT_FLOAT_EQ(run.Patterns.TXV(20, 1), 20.0f);
}

// Patterns 1 and 2 name the same file and must be read in that order: the second read goes on from
// where the first stopped, at the second BANK heading. KEEP_OPEN is true only between the two,
// because pattern 3 has another extension and so counts as a different file even though the base
// name is the same.
TEST_F(Pattern_Test, PatternsOfOneFileReadOnWithoutReopening) {
  const std::string text = Bank_Line(1, 3, "100.0", "10.0") + "1 2 3\n" + Bank_Line(2, 2, "200.0", "20.0") + "4 5\n";
  Data(1, text, ".dat", "banks");
  Data(2, text, ".dat", "banks");
  Data(3, text, ".xy", "banks");  // same name, other extension: its own file
  // Opening the stream truncates the file, so this short text replaces what was there. The unnamed
  // stream is destroyed at the end of the statement, which flushes and closes the file before the
  // reader opens it.
  std::ofstream(dir / "banks.xy") << "1 1 2\n7 8\n";
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_TRUE(run.Patterns.KEEP_OPEN);
  EXPECT_EQ(Ys(1), (std::vector<float>{1, 2, 3}));
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 2);
  EXPECT_FALSE(run.Patterns.KEEP_OPEN);
  EXPECT_EQ(run.Pattern_Input.DATT_INDEX, 2);
  EXPECT_EQ(Ys(2), (std::vector<float>{4, 5}));
  EXPECT_FLOAT_EQ(It(2).Thmin, 200.0f);
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 3);
  EXPECT_FALSE(run.Patterns.KEEP_OPEN);
  EXPECT_EQ(Ys(3), (std::vector<float>{7, 8}));
  EXPECT_FALSE(orvl::Unit_Is_Connected(DATA_UNIT));
}

// The reader writes a DATT line only to an open keyword unit, so the unit is opened and the output
// switched on before the read. The run number 1234 is set by hand, while the temperature 4.5 comes
// from the words after the range on the heading line.
TEST_F(Pattern_Test, DattLineGoesToTheKeywordFile) {
  ASSERT_EQ(orvl::Open_Unit(KEYWORD_UNIT, (dir / "run.rpa").string(), orvl::Unit_Status::Replace,
                            orvl::Unit_Action::Write),
            orvl::Iostat_OK);
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
  It(1).NUMOR = 1234;
  Data(1, "1 1 3 TSAMP 4.5\n1 2 3\n");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  // The unit is closed before its file is read back, so that the line is on disk by then. The
  // switch is then turned off again, because its unit no longer exists for a later read.
  orvl::Close_Unit(KEYWORD_UNIT);
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(0);
  std::vector<std::string> lines;
  ASSERT_TRUE(orvl::Read_Text_File((dir / "run.rpa").string(), lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"DATT     1234   1        4.50"}));
}

// ---------------------------------------------------------------- X-Y-sigma

class XY_Test : public Pattern_Test {
 protected:
  // The layout is set after the base SetUp, so nothing the base does to the pattern can undo it.
  // The tests of this class can then call Data and the reader directly.
  void SetUp() override {
    Pattern_Test::SetUp();
    It(1).Ins = Data_Format::Xy_Sigma;
  }
};

// The points are evenly spaced, yet CONST_STEP is 0: this layout keeps the abscissae as read, and
// Step is their mean spacing, 0.98 / 49 = 0.02. The variance is the square of the sigma in the
// file, so it meets the intensity 253 only within a tolerance, since the sigma is written with few
// digits.
TEST_F(XY_Test, HeadingWithTemperatureAndSigmas) {
  for (Variant v : {Variant::Plain, Variant::Crlf, Variant::Bom, Variant::Trailing_Blanks}) {
    Data(1, testing_support::Fixture_Text("xy_sigma.dat"), ".dat", "xy", v);
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    ASSERT_EQ(It(1).NPTS, 50);
    EXPECT_FLOAT_EQ(It(1).TSAMP, 15.5f);
    EXPECT_EQ(It(1).NUMOR, 1);
    EXPECT_EQ(It(1).CONST_STEP, 0);
    EXPECT_FLOAT_EQ(It(1).Thmin, 10.0f);
    EXPECT_NEAR(It(1).Thmax, 10.98f, 1e-5f);
    EXPECT_NEAR(It(1).Step, 0.02f, 1e-5f);
    EXPECT_FLOAT_EQ(run.Patterns.Y(2, 1), 253.0f);
    EXPECT_NEAR(run.Patterns.VAR(2, 1), 253.0f, 1e-2f);
    EXPECT_NEAR(It(1).VAR_RATIO, 1.0f, 1e-4f);
  }
  EXPECT_TRUE(Listing_Has(" => Heading of input data file X,Y,sigma"));
}

// With two columns there is no sigma to square, so each point takes its intensity as its variance,
// and the ratio is exactly 1 where the three-column file gives it only approximately.
TEST_F(XY_Test, TwoColumnsWithoutHeading) {
  Data(1, testing_support::Fixture_Text("xy_two_columns.xy"), ".xy");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  ASSERT_EQ(It(1).NPTS, 50);
  EXPECT_EQ(Vars(1), Ys(1));
  EXPECT_FLOAT_EQ(It(1).VAR_RATIO, 1.0f);
  EXPECT_FLOAT_EQ(It(1).TSAMP, 77.0f);
  EXPECT_TRUE(Listing_Has(" -> No recognizable heading in input data file X,Y,sigma"));
}

std::string Six_Comments() { return "c1\nc2\nc3\nc4\nc5\nc6\n"; }

// The line of three zeroes is dropped, leaving abscissae 10.0, 10.1 and 10.3 and a mean step of
// 0.3 / 2 = 0.15. A zero intensity is raised to 1e-5 and its variance becomes 1, not 2 * 2 = 4
// from its sigma; the first point, with intensity 5, does get 4.
TEST_F(XY_Test, DroppedLinesAndSmallIntensities) {
  Data(1, Six_Comments() + "10.0 5 2\n0 0 0\n10.1 0 2\n10.3 7 1\n");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  ASSERT_EQ(It(1).NPTS, 3);
  EXPECT_FLOAT_EQ(run.Patterns.Y(2, 1), 1e-5f);
  EXPECT_FLOAT_EQ(run.Patterns.VAR(2, 1), 1.0f);
  EXPECT_FLOAT_EQ(run.Patterns.VAR(1, 1), 4.0f);
  EXPECT_NEAR(It(1).Step, 0.15f, 1e-6f);
  EXPECT_EQ(It(1).CONST_STEP, 0);
}

TEST_F(XY_Test, AbscissaRangeFilter) {
  const std::string text = Six_Comments() + "1 1 1\n2 2 1\n3 3 1\n4 4 1\n5 5 1\n";
  // Equal limits switch the filter off, whether both are 0 or both are 1, so all five points stay.
  // Otherwise both ends belong to the range: 2 to 4 keeps 2, 3 and 4.
  for (auto [low, high, n] : {std::tuple{0.0f, 0.0f, 5}, {1.0f, 1.0f, 5}, {2.0f, 4.0f, 3}, {1.0f, 3.0f, 3}}) {
    It(1).TOFRG = {low, high};
    Data(1, text);
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    EXPECT_EQ(It(1).NPTS, n) << low << " " << high;
  }
}

// The INTER line multiplies the abscissae by 2 and the intensities by 0.5, then interpolates to a
// step of 0.02. The input from 5.0 to 5.4 becomes 10.0 to 10.8 with a spacing of 0.04, and the new
// grid has 0.8 / 0.02 + 1 = 41 points. The sigmas scale with the intensities, so the variance is
// (20 * 0.5) squared = 100. Since the input is flat, every interpolated point must give the same
// 200 and 100.
TEST_F(XY_Test, InterLineScalesAndRegrids) {
  std::string points;
  for (int i = 0; i <= 20; ++i) points += std::to_string(5.0 + 0.02 * i) + " 400 20\n";
  Data(1, "XYDATA\nINTER 2.0 0.5 1 0.02\nx\nx\nx\n! before the data\n" + points);
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(It(1).CONST_STEP, 1);
  EXPECT_FLOAT_EQ(It(1).Thmin, 10.0f);
  EXPECT_NEAR(It(1).Thmax, 10.8f, 1e-4f);
  EXPECT_FLOAT_EQ(It(1).Step, 0.02f);
  EXPECT_EQ(It(1).NPTS, 41);
  for (std::int32_t i = 1; i <= 41; ++i) {
    EXPECT_NEAR(run.Patterns.Y(i, 1), 200.0f, 1e-3f);
    EXPECT_NEAR(run.Patterns.VAR(i, 1), 100.0f, 1e-3f);
    EXPECT_NEAR(run.Patterns.TXV(i, 1), 10.0f + 0.02f * static_cast<float>(i - 1), 1e-4f);
  }
  for (float b : run.Patterns.BK.Slot(1)) ASSERT_EQ(b, 0.0f);
  EXPECT_TRUE(Listing_Has(" -> Input X-values multiplied internally by       2.0000"));
  EXPECT_TRUE(Listing_Has(" -> Internal interpolation for constant STEP =  0.02000"));
}

TEST_F(XY_Test, Faults) {
  struct Case {
    std::string text;
    const char* message;
    long line;
  };
  const Case cases[] = {
      // the search for the first data line meets the end of the file
      {"XYDATA\nx\nx\nx\nx\nx\nno data\n", "End of file *.DAT", 7},
      {"XYDATA\nx\n", "End of file *.DAT", 2},
      // fewer than two points have no step
      {Six_Comments() + "10 5 1\n", "Fewer than two points", 0},
      {Six_Comments(), "Fewer than two points", 0},
      // a data line the line reader refuses
      {Six_Comments() + "10 5 1\n10.1 5x 1\n", "Program interrupted", 8},
      {"XYDATA\nINTER 1 1 1 0\nx\nx\nx\nx\n1 2\n2 3\n", "Interpolation step", 0},
      {"XYDATA\nINTER a b\nx\nx\nx\n1 2\n2 3\n", "Program interrupted", 2},
      // a first point with a word that is no number, which the search for the first data
      // line would pass over as a line of text
      {"XYDATA\nx\nx\nx\nx\nx\n10.0x 5 1\n10.1 6 1\n10.2 7 1\n", "The point 10.0x is not a number", 7},
      {"XYDATA\nx\nx\nx\nx\nx\n10.0 5.0.0 1\n10.1 6 1\n10.2 7 1\n", "The point 5.0.0 is not a number", 7},
      {"XYDATA\nx\nx\nx\nx\nx\n! c\nabc 5 1\n10.1 6 1\n10.2 7 1\n", "The point abc is not a number", 8},
      {"XYDATA\nTEMP 300x\nx\nx\nx\nx\n10.0 5 1\n10.1 6 1\n", "TEMP line 300x is not a number", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Data(1, c.text);
    Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); }, c.message, c.line);
  }
  // A line of text before the data is passed over as before, a line of words the same as
  // a line of as many words as the points with more than one that is no number.
  for (const std::string text : {"more words of the heading\n", "2theta counts sigma\n", "a 1 b\n"}) {
    SCOPED_TRACE(text);
    Data(1, "XYDATA\nx\nx\nx\nx\nx\n" + text + "10.0 5 1\n10.1 6 1\n");
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    EXPECT_EQ(It(1).NPTS, 2);
  }
}

// Points that are not numbers, out of order, or not times of flight are refused at their
// line and field; so is the last line of a file cut inside it. A complete last line without
// its line end is read.
TEST_F(XY_Test, PointsOutOfOrderOrNotNumbersAreRefusedNamingTheLineAndField) {
  struct Case {
    std::string text;
    // Cast to X_Unit before the read. It decides both the wording and the rule: 0 gives messages
    // about 2theta, and 1 gives times of flight, which must also be above 0.
    std::int32_t uni;
    const char* message;
    long line;
  };
  const std::string six = Six_Comments();
  // The bound 0.92e19 has a square of about 8.5e37, which fits a single-precision real, whose
  // largest value is about 3.4e38; 1e20 squared does not. The bound is on the intensity alone, so
  // 1e19 is refused even with a sigma of 1e9. An intensity of 1e10 with sigma 1 is below it, but
  // its weighted square of 1e20 would swallow the 25, 36 and 49 of its neighbours, as such a real
  // holds about seven digits.
  const Case cases[] = {
      {six + "10.0 5 1\n10.2 6 1\n10.1 7 1\n", 0, "The 2theta of this point, 10.1000, is not above that of the point before, 10.2000", 9},
      {six + "10.2 5 1\n10.1 6 1\n10.0 7 1\n", 0, "the points must come in increasing order", 8},
      {six + "10.0 5 1\n10.0 6 1\n", 0, "is not above that of the point before", 8},
      {six + "0.0 5 1\n4.0 6 1\n", 1, "The time of flight of this point, 0.00000, is not above 0", 7},
      {six + "-8.0 5 1\n4.0 6 1\n", 1, "The time of flight of this point, -8.00000, is not above 0", 7},
      {six + "10.0 5 1\n10.1 1e300 1\n", 0, "The intensity (field 2) of this line is not a number", 8},
      {six + "10.0 5 1\n10.1 6 1e40\n", 0, "The sigma (field 3) of this line is not a number", 8},
      // Intensities the single-precision sums of the fit cannot hold: a square beyond the
      // range of a real, a weighted square that leaves the others below its rounding.
      {six + "10.0 5 1\n10.1 1e20 1\n10.2 7 1\n", 0,
       "The intensity of this point, 0.100000E+21, is beyond +-0.920000E+19, the largest whose square the sums of the fit can hold", 8},
      {six + "10.0 5 1e9\n10.1 1e19 1e9\n10.2 7 1e9\n", 0, "The intensity of this point, 0.100000E+20, is beyond +-0.920000E+19", 8},
      // on either sign: a large negative count is not made a small one
      {six + "10.0 5 1\n10.1 -1e20 1\n10.2 7 1\n", 0, "The intensity of this point, -0.100000E+21, is beyond +-0.920000E+19", 8},
      {six + "10.0 5 1e9\n10.1 -1e19 1e9\n10.2 7 1e9\n", 0, "The intensity of this point, -0.100000E+20, is beyond +-0.920000E+19", 8},
      {six + "10.0 5 1\n10.1 6 1\n10.2 1e10 1\n10.3 7 1\n", 0,
       "The intensity of this point, 0.100000E+11, is beyond what the sums of the fit can hold", 9},
      {six + "10.0 5 1\n10.1 6 1\n10.2 71", 0, "The file ends inside this line: its sigma (field 3) is missing", 9},
      {six + "10.0 5 1\n10.1 6 1\n10.", 0, "The file ends inside this line: its intensity (field 2) is missing", 9},
      {six + "10.0 5 1\n10.1\n10.2 7 1\n", 0, "This data line holds its abscissa only: its intensity (field 2) is missing", 8},
      {six + "10.0 5 1\n10.1 6 1\n10.2\n", 0, "This data line holds its abscissa only", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Set anew for each case, since the unit of the case before would otherwise still be in force.
    It(1).Uni = static_cast<X_Unit>(c.uni);
    Data(1, c.text);
    Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); }, c.message, c.line);
  }
  It(1).Uni = X_Unit::Two_Theta;
  Data(1, six + "10.0 5 1\n10.1 6 1\n10.2 7 1");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(It(1).NPTS, 3);
  // A strong point with its counting error is no fault: the sums hold it with the rest.
  Data(1, six + "10.0 5 2.2\n10.1 1e6 1e3\n10.2 7 2.6\n");
  // The weighted square of the strong point is (1e6 / 1e3) squared = 1e6, and those of its
  // neighbours are about 5.2 and 7.2. Single precision still resolves sixteenths at 1e6, so
  // nothing is lost.
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(It(1).NPTS, 3);
}

// A sigma not above 0 gets the variance of the reading rule, and a warning names its line
// and the weight; twenty are named, the rest counted. A file without sigmas warns nothing.
TEST_F(XY_Test, SigmasNotAboveZeroAreWarnedWithTheWeightTheyGet) {
  std::string points = Six_Comments() + "10.0 5 2\n10.1 6 0\n10.2 9 -3\n";
  for (int i = 0; i < 21; ++i) points += orvl::Fortran_Write("(f6.2,a)", 10.3f + 0.1f * static_cast<float>(i), " 5 0") + "\n";
  Data(1, points);
  const std::string log = (dir / "warnings.log").string();
  // Reads the current file with the messages sent to a log and returns the lines of that log. The
  // unit is opened with Replace, so each call sees only its own warnings, and closed before the
  // log is read back. The message unit is set to 6 again afterwards.
  const auto warnings = [&] {
    orvl::Open_Unit(34, log, orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    run.Messages.MESSAGE_UNIT = 34;
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    orvl::Close_Unit(34);
    run.Messages.MESSAGE_UNIT = 6;
    std::vector<std::string> lines;
    orvl::Read_Text_File(log, lines);
    return lines;
  };
  // The range of the control file is that of the data: no line says it was replaced.
  It(1).Thmin = 10.0f;
  It(1).Thmax = 12.3f;
  std::vector<std::string> lines = warnings();
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_NE(lines[0].find("line 8: sigma 0.00000 is not above 0; the point gets the variance 1.00000 (weight 1.00000)"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("line 9: sigma -3.00000 is not above 0; the point gets the variance 9.00000 (weight 0.111111)"),
            std::string::npos)
      << lines[1];
  EXPECT_EQ(lines[20], " => Warning: ... and 3 more points with a sigma not above 0");
  EXPECT_FLOAT_EQ(Vars(1)[1], 1.0f);
  EXPECT_FLOAT_EQ(Vars(1)[2], 9.0f);
  Data(1, Six_Comments() + "10.0 5\n10.1 6\n");
  // The new file ends at 10.1, so the range must be changed to match, or the warning about a
  // replaced range would appear and the log would not be empty.
  It(1).Thmax = 10.1f;
  EXPECT_TRUE(warnings().empty());
  // Another range in the control file is replaced by the data's, and the screen says so.
  It(1).Thmin = 5.0f;
  It(1).Thmax = 100.0f;
  lines = warnings();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], " => The 2theta range of the control file, 5.00000 to 100.000, is replaced by that of the data: "
                      "10.0000 to 10.1000");
}

TEST_F(Pattern_Test, FreeFormatCountsThatAreNotNumbersOrARangeThatRunsBackAreRefused) {
  struct Case {
    const char* text;
    const char* message;
    long line;
  };
  const Case cases[] = {
      {"10 0.1 10.5\n1 2 3\n4 NaN 6\n", "The intensity of point 5 (field 2) is not a number", 3},
      {"10 0.1 10.5\n1 2 3\n4 5 1e300\n", "The intensity of point 6 (field 3) is not a number", 3},
      {"10 0.1 10.5\n1, 2*7, NaN 5 6\n", "The intensity of point 4 (field 3) is not a number", 2},
      {"10 0.1 10.5\n1 2 3\n4 1e20 6\n", "point 5, field 2)", 3},
      {"10 0.1 10.5\n1 2 3\n4 1e20 6\n", "The intensity of this point, 0.100000E+21, is beyond +-0.920000E+19", 3},
      {"10 0.1 10.5\n1 2 3\n4 5 1e10\n", "The intensity of this point, 0.100000E+11, is beyond what the sums of the fit can hold", 3},
      {"20 -0.1 10\n1 2 3\n", "its step must be above 0 and its end not below its start", 1},
      {"10 0 20\n1 2 3\n", "its step must be above 0 and its end not below its start", 1},
      {"10 0.1 10.5\n1 2 3\n4", "The file ends after 4 of the 6 intensities of its range", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Data(1, c.text);
    Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); }, c.message, c.line);
  }
}

TEST_F(XY_Test, MorePointsThanThePointArraysAreRefused) {
  run.Limits.MaxPOINT = 10;
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  std::string points = Six_Comments();
  for (int i = 0; i < 11; ++i) points += std::to_string(10 + i) + " 5 1\n";
  Data(1, points);
  Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); }, "Too many points", 17);
  // Cuts the text from the start of its last line, the point at 20, leaving ten points. A pattern
  // that fills the arrays exactly must be accepted.
  points.erase(points.rfind("20 5 1"));
  Data(1, points);
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(It(1).NPTS, 10);
}

}  // namespace
}  // namespace ks
