// Layouts of the instruments: the block layouts with a range heading, the numor layouts of
// the institute's diffractometers and the ISIS multi-bank time-of-flight layout.
#include <cmath>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/pattern_input/tests/pattern_test_support.hpp"

namespace ks {
namespace {

using testing_support::Fixture_Text;
using testing_support::Pattern_Test;
using testing_support::Variant;

// Writes fixture files or short inline texts as the data file of a pattern, reads them with
// READ_PATTERN_DATA under a given layout number, and compares points, variances, positions and
// messages with known values. Read_Fixture covers good files in the four text variants;
// Expect_Fault covers refusals. Both go through the shared run record, which SetUp resets before
// each test, so within one test the values of an earlier read remain until the reader overwrites
// them. A test that changes MaxPOINT allocates the work arrays again before it reads.
constexpr Variant All_Variants[] = {Variant::Plain, Variant::Crlf, Variant::Bom, Variant::Trailing_Blanks};

// Layouts are passed as plain integers and cast to Data_Format, so that a table can hold them and
// signed numbers such as -4 and -11 work in the same way.
class Layout_Test : public Pattern_Test {
 protected:
  /// Reads the fixture `name` as pattern 1 with layout `instr`, in each variant; `check` runs after each.
  template <class F>
  void Read_Fixture(const std::string& name, std::int32_t instr, F check) {
    for (Variant v : All_Variants) {
      // The trace shows the index of the variant: 0 plain, 1 CR LF, 2 byte-order mark, 3 trailing
      // blanks. A failure from 1 on with 0 passing points at the text handling, not at the layout.
      SCOPED_TRACE(static_cast<int>(v));
      It(1).Ins = static_cast<Data_Format>(instr);
      Data(1, Fixture_Text(name), ".dat", "fixture", v);
      READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
      // An ASSERT inside `check` leaves only that lambda, so the loop still goes on to the next
      // variant.
      check();
    }
  }
  // `message` may stand anywhere in the lines written before the stop. With `line` 0 no location
  // is checked; otherwise one line must name the data file and that line number.
  void Expect_Fault(std::int32_t instr, const std::string& text, const std::string& message, long line = 0) {
    SCOPED_TRACE(text);
    It(1).Ins = static_cast<Data_Format>(instr);
    Data(1, text);
    Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); }, message, line);
  }
};

const std::string Instr_Error = "Error on Intensity file, check your instr parameter!";

// ---------------------------------------------------------------- block layouts

// An intensity that the sums of the fit cannot hold is refused on either sign, naming its
// point, in the layouts that read their points in blocks and then put a floor under small
// and negative counts: -1e20 must not be read as a count of 1.
TEST_F(Layout_Test, AnIntensityBeyondTheSumsOfTheFitIsRefusedOnEitherSign) {
  struct Case {
    const char* Fixture;
    std::int32_t Instr;
    const char* Count;  ///< the first occurrence is the intensity of point `Point`
    std::int32_t Point;
  };
  // Each Count keeps its leading blanks, because they belong to the fixed-width field: eight
  // columns in the first two fixtures, six in the others. It must be at least as long as "-1e20",
  // since the padding below is a difference of unsigned sizes.
  const Case cases[] = {{"synchrotron.dat", 4, "     110", 2}, {"blocks_8.dat", 8, "      51", 2},
                        {"numor_abrel.dat", 1, "   100", 1},   {"numor_summed.dat", 6, "   101", 2},
                        {"cw_std.gsas", 12, "   129", 2}};
  for (const Case& c : cases) {
    for (const char* huge : {"-1e20", "1e20"}) {
      SCOPED_TRACE(std::string(c.Fixture) + " " + huge);
      std::string text = Fixture_Text(c.Fixture);
      const std::size_t at = text.find(c.Count);
      ASSERT_NE(at, std::string::npos);
      // Pads the huge value to the width of the field it replaces, so that later columns do not
      // move: "     110" becomes "   -1e20", both eight characters.
      const std::string field = std::string(std::string(c.Count).size() - std::string(huge).size(), ' ') + huge;
      text.replace(at, field.size(), field);
      It(1).Ins = static_cast<Data_Format>(c.Instr);
      Data(1, text);
      const std::vector<std::string> lines =
          Stop_Messages([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); });
      std::string all;
      for (const std::string& l : lines) all += l + "\n";
      // The message prints 1e20 with a mantissa below one, 0.1 x 10^21, and carries a minus only
      // for the negative case.
      EXPECT_NE(all.find("The intensity of this point, " + std::string(huge[0] == '-' ? "-" : "") +
                         "0.100000E+21, is beyond +-0.920000E+19"),
                std::string::npos)
          << all;
      EXPECT_NE(all.find(", point " + std::to_string(c.Point)), std::string::npos) << all;
    }
  }
}

TEST_F(Layout_Test, SynchrotronIntensityAndSigmaRecords) {
  Read_Fixture("synchrotron.dat", 4, [&] {
    ASSERT_EQ(It(1).NPTS, 15);
    EXPECT_FLOAT_EQ(run.Patterns.Y(7, 1), run.Patterns.Y(6, 1)) << "a zero intensity takes its neighbour's";
    EXPECT_FLOAT_EQ(run.Patterns.VAR(7, 1), 1.0f);
    EXPECT_FLOAT_EQ(run.Patterns.VAR(1, 1), 100.0f);
    EXPECT_NEAR(run.Patterns.TXV(15, 1), 10.7f, 1e-5f);
    EXPECT_GT(It(1).VAR_RATIO, 0.0f);
  });
}

TEST_F(Layout_Test, SynchrotronZeroFirstIntensityHasADefinedRatio) {
  It(1).Ins = Data_Format::Synchrotron;
  // The heading gives (2 - 1) / 1 + 1 = 2 points. The zero at the first point has no earlier
  // neighbour to copy, so it becomes 1; the ratio is then the mean of variance over intensity,
  // (4/1 + 9/5) / 2 = 2.9, and not a division by zero.
  Data(1, "1 1 2\n       0       5\n     2.0     3.0\n");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_FLOAT_EQ(run.Patterns.Y(1, 1), 1.0f);
  EXPECT_TRUE(std::isfinite(It(1).VAR_RATIO));
  EXPECT_FLOAT_EQ(It(1).VAR_RATIO, (4.0f + 9.0f / 5.0f) / 2.0f);
}

TEST_F(Layout_Test, SynchrotronRecordPairsFor1005Points) {
  run.Limits.MaxPOINT = 1100;
  // SetUp allocated the arrays under MaxPOINT 3000. After a change of the limit they are allocated
  // again, so that the limit and the arrays agree.
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  std::string text = "0 1 1004\n";
  for (int r = 0; r < 101; ++r) {
    // 100 record pairs of ten values and a last pair of five give the 1005 points of the heading.
    // In each record just the last eight-column field is filled, the others are blank.
    const int k = r < 100 ? 10 : 5;
    text += std::string(static_cast<std::size_t>(8 * k - 1), ' ') + "7\n";
    text += std::string(static_cast<std::size_t>(8 * k - 1), ' ') + "2\n";
  }
  It(1).Ins = Data_Format::Synchrotron;
  Data(1, text);
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(It(1).NPTS, 1005);
  EXPECT_FLOAT_EQ(run.Patterns.Y(1005, 1), 7.0f);
  // The sigma field holds "2", read as 0.2, and 0.2 squared is 0.04.
  EXPECT_FLOAT_EQ(run.Patterns.VAR(1005, 1), 0.04f) << "a sigma without a point has one implied decimal";
}

TEST_F(Layout_Test, SynchrotronBlocksWithMonitors) {
  Read_Fixture("synchrotron_blocks.dat", -4, [&] {
    ASSERT_EQ(It(1).NPTS, 41);
    // 100 / (1 - 2.4621e-4) is 100.0246, and times 10000 / 20000 it is 50.0123. The next check
    // states that number outright, so the formula here is itself checked.
    EXPECT_NEAR(run.Patterns.Y(1, 1), 10000.0f * (100.0f / (1.0f - 2.4621e-4f)) / 20000.0f, 1e-3f);
    EXPECT_NEAR(run.Patterns.Y(1, 1), 50.0123f, 1e-3f);
    EXPECT_FLOAT_EQ(It(1).Thmax, 12.0f);
  });
  std::string text = Fixture_Text("synchrotron_blocks.dat");
  // Overwrites the five-character date tag at the start of the file. An unlisted date puts a
  // question in the listing, but the read still returns.
  text.replace(0, 5, "MAY99");
  It(1).Ins = Data_Format::Synchrotron_Blocks;
  Data(1, text);
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_TRUE(Listing_Has("     When was this data taken. OCT85,FEB86 or AUG86 ?"));
}

TEST_F(Layout_Test, SynchrotronBlocksRefuseMorePointsThanTheArrays) {
  // One below the 41 points of the fixture, so the smallest possible excess is already refused.
  run.Limits.MaxPOINT = 40;
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  Expect_Fault(-4, Fixture_Text("synchrotron_blocks.dat"), "Too many points", 3);
}

TEST_F(Layout_Test, TwoAxisLayout) {
  Read_Fixture("two_axis.dat", 5, [&] {
    ASSERT_EQ(It(1).NPTS, 6);
    EXPECT_FLOAT_EQ(It(1).TSAMP, 295.0f);
    EXPECT_FLOAT_EQ(run.Patterns.Y(3, 1), 1e-4f);
    EXPECT_FLOAT_EQ(run.Patterns.VAR(6, 1), 900.0f);
    EXPECT_FLOAT_EQ(run.Patterns.VAR(5, 1), 1.0f);
    EXPECT_NEAR(run.Patterns.TXV(6, 1), 20.5f, 1e-5f);
  });
  It(1).Ins = Data_Format::Two_Axis;
  // With 1.0 as the fifth number of the fourth line the variances equal the intensities. With 1000
  // there and 2000 after it, as in the next text, the ratio is 0.5 and the third point, 16, gets
  // the variance 8.
  Data(1, "t\nt\nt\n3 1 1 0 1.0 2000\n1 1 3\n4 9 16\n");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(Vars(1), Ys(1));
  EXPECT_TRUE(Listing_Has("   -> Standard deviations of Yi assumed SQRT(Yi) "));
  Data(1, "t\nt\nt\n3 1 1 0 1000 2000\n1 1 3\n4 9 16\n");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_FLOAT_EQ(It(1).VAR_RATIO, 0.5f);
  EXPECT_FLOAT_EQ(run.Patterns.VAR(3, 1), 8.0f);
}

TEST_F(Layout_Test, IntensityAndSigmaBlocks) {
  Read_Fixture("blocks_8.dat", 8, [&] {
    ASSERT_EQ(It(1).NPTS, 20);
    EXPECT_FLOAT_EQ(It(1).TSAMP, 10.5f);
    EXPECT_FLOAT_EQ(run.Patterns.VAR(20, 1), 25.0f);
    EXPECT_FLOAT_EQ(run.Patterns.Y(20, 1), 69.0f);
  });
  // A file that ends inside the sigma block keeps the points with both values.
  std::string text = Fixture_Text("blocks_8.dat");
  // The search starts before the final newline, so it finds the end of the last line but one, and
  // the erase removes the last line. That takes the sigmas of ten of the 20 points, leaving 10
  // with both values.
  text.erase(text.rfind('\n', text.size() - 2) + 1);
  It(1).Ins = Data_Format::Intensity_Sigma_Blocks;
  Data(1, text);
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(It(1).NPTS, 10);
  Expect_Fault(8, "t\nt\n5.0 0.1 6.8\n", Instr_Error, 3);  // 19 points
}

TEST_F(Layout_Test, VariableCountingTime) {
  Read_Fixture("variable_time.dat", 11, [&] {
    ASSERT_EQ(It(1).NPTS, 6);
    EXPECT_FLOAT_EQ(run.Patterns.Y(1, 1), 200.0f);  // mean time 2
    // Counts are brought to the mean time: 800 counted in time 4 become 800 * 2 / 4 = 400.
    EXPECT_FLOAT_EQ(run.Patterns.Y(4, 1), 400.0f);
    EXPECT_EQ(Vars(1), Ys(1));
    for (std::int32_t i = 1; i <= 6; ++i) EXPECT_EQ(run.Patterns.BK(i, 1), 0.0f);
  });
  std::string text = Fixture_Text("variable_time.dat");
  // The first six columns of the record hold the time; writing zero there in the same width leaves
  // the count in its place.
  text.replace(text.find("     4       800"), 6, "     0");
  Expect_Fault(-11, text, "Zero time in *.DAT", 7);
}

TEST_F(Layout_Test, BlockLayoutFaults) {
  Expect_Fault(4, "! only comments\n", Instr_Error, 1);
  Expect_Fault(4, "1 0 2\n", Instr_Error, 1);
  Expect_Fault(4, "1 1 3\n       1       2       3\n", Instr_Error, 2);
  Expect_Fault(5, "t\nt\nt\n3 1 1 0 1 1\n1 1 3\n4 x\n", Instr_Error, 6);
  Expect_Fault(11, "t\nt\nt\nt\n1 1 3\n     x        1\n", Instr_Error, 6);
  Expect_Fault(-4, "OCT85\n       1     100         0\n", Instr_Error, 2);
}

// ---------------------------------------------------------------- numor layouts

TEST_F(Layout_Test, NumorAbrelCounters) {
  Read_Fixture("numor_abrel.dat", 1, [&] {
    ASSERT_EQ(It(1).NPTS, 12);
    EXPECT_EQ(run.Patterns.IWW(4, 1), 1);
    EXPECT_FLOAT_EQ(run.Patterns.Y(4, 1), 1.0f);
    EXPECT_FLOAT_EQ(run.Patterns.VAR(4, 1), 1.0f);
    // The intensity of this point is 100, so its variance is half of it and not the plain count.
    EXPECT_FLOAT_EQ(run.Patterns.VAR(1, 1), 50.0f);
  });
}

TEST_F(Layout_Test, NumorLayoutsRefuseMorePointsThanTheArrays) {
  run.Limits.MaxPOINT = 11;
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  Expect_Fault(1, Fixture_Text("numor_abrel.dat"), "Too many points", 1);
  Expect_Fault(3, Fixture_Text("numor_multi.dat"), "Too many points", 5);
}

TEST_F(Layout_Test, NumorBelsk) {
  Read_Fixture("numor_belsk.dat", 2, [&] {
    ASSERT_EQ(It(1).NPTS, 400);
    EXPECT_FLOAT_EQ(It(1).Thmin, 10.0f);
    // 400 points from 10.0 to 89.8 correspond to a step of 79.8 / 399 = 0.2.
    EXPECT_FLOAT_EQ(It(1).Thmax, 89.8f);
    EXPECT_EQ(It(1).NUMOR, 4711);
    EXPECT_FLOAT_EQ(It(1).TSAMP, 4711.0f);
    EXPECT_FLOAT_EQ(run.Patterns.Y(1, 1), 2.0f);
    EXPECT_FLOAT_EQ(run.Patterns.Y(400, 1), 399.0f);
    EXPECT_FLOAT_EQ(run.Patterns.Y(200, 1), 200.0f);
  });
  run.Limits.MaxPOINT = 399;
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  Expect_Fault(2, Fixture_Text("numor_belsk.dat"), "Too many points");
}

TEST_F(Layout_Test, NumorMultidetector) {
  Read_Fixture("numor_multi.dat", 3, [&] {
    ASSERT_EQ(It(1).NPTS, 25);
    EXPECT_EQ(It(1).NUMOR, 5678);
    EXPECT_FLOAT_EQ(It(1).Thmin, 10.0f);
    EXPECT_FLOAT_EQ(It(1).Step, 0.05f);
    EXPECT_FLOAT_EQ(It(1).TSAMP, 300.0f);
    // The index starts at 1 and is not reset between the variants, so a reader that added to it
    // instead of setting it would fail from the second variant on.
    EXPECT_EQ(run.Pattern_Input.DATT_INDEX, 3);
    EXPECT_EQ(run.Patterns.IWW(5, 1), 1);
    EXPECT_FLOAT_EQ(run.Patterns.VAR(1, 1), 50.0f);
    EXPECT_FLOAT_EQ(run.Patterns.Y(25, 1), 124.0f);
  });
  EXPECT_TRUE(Listing_Has(" => Number of data lines:     3"));
}

TEST_F(Layout_Test, NumorSummed) {
  Read_Fixture("numor_summed.dat", 6, [&] {
    EXPECT_EQ(It(1).NPTS, 40) << "the record before the ending one is not used";
    EXPECT_FLOAT_EQ(It(1).TSAMP, 12.5f);
    EXPECT_FLOAT_EQ(It(1).VAR_RATIO, 2.0f);
    EXPECT_FLOAT_EQ(run.Patterns.VAR(1, 1), 200.0f);
    // The end follows from the 40 points kept, 5 + 39 * 0.05 = 6.95, so a wrongly counted last
    // record would show here too.
    EXPECT_FLOAT_EQ(It(1).Thmax, 5.0f + 39 * 0.05f);
  });
  Expect_Fault(6, "t\n                   0.000\n   5.000\n       1       1\n", Instr_Error);
  run.Limits.MaxPOINT = 30;
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  Expect_Fault(6, Fixture_Text("numor_summed.dat"), "Too many points", 7);
}

TEST_F(Layout_Test, NumorTriplets) {
  Read_Fixture("numor_triplets.dat", 7, [&] {
    ASSERT_EQ(It(1).NPTS, 7);
    EXPECT_EQ(It(1).CONST_STEP, 0);
    EXPECT_FLOAT_EQ(It(1).TSAMP, 4.5f);
    EXPECT_FLOAT_EQ(run.Patterns.VAR(3, 1), 50.0f);
    // Step is filled in although CONST_STEP is 0 and the positions come with the points.
    EXPECT_NEAR(It(1).Step, 0.1f, 1e-5f);
    EXPECT_NEAR(It(1).Thmax, 10.6f, 1e-5f);
  });
  // A record that does not read stops the run instead of leaving points undefined.
  std::string text = Fixture_Text("numor_triplets.dat");
  // Swaps one digit for a letter at the same length, so the columns hold and the number alone
  // becomes unreadable.
  text.replace(text.rfind("106.0"), 5, "10x.0");
  Expect_Fault(7, text, Instr_Error, 3);
  run.Limits.MaxPOINT = 6;
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  Expect_Fault(7, Fixture_Text("numor_triplets.dat"), "Too many points", 1);
}

// ---------------------------------------------------------------- ISIS

TEST_F(Layout_Test, IsisBanksOfOneFile) {
  for (Variant v : All_Variants) {
    SCOPED_TRACE(static_cast<int>(v));
    // The three patterns name the same file. They must be read in the order 1, 2, 3, because each
    // read takes the next bank of the file left open by the one before.
    for (std::int32_t p = 1; p <= 3; ++p) {
      It(p).Ins = Data_Format::Isis_Banks;
      Data(p, Fixture_Text("banks.isis"), ".dat", "banks", v);
    }
    run.Pattern_Input.RALF_FLAG = false;
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    EXPECT_TRUE(run.Patterns.KEEP_OPEN);
    ASSERT_EQ(It(1).NPTS, 5);
    EXPECT_FLOAT_EQ(It(1).TSAMP, 4.2f);
    EXPECT_EQ(It(1).NUMOR, 12345);
    EXPECT_FLOAT_EQ(run.Patterns.Y(1, 1), 2.0f);
    EXPECT_FLOAT_EQ(run.Patterns.VAR(1, 1), 1.0f);
    EXPECT_EQ(run.Patterns.IWW(1, 1), 2);
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 2);
    ASSERT_EQ(It(2).NPTS, 4);
    EXPECT_FLOAT_EQ(run.Patterns.TXV(1, 2), 1100.0f);
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 3);
    ASSERT_EQ(It(3).NPTS, 4);
    EXPECT_FLOAT_EQ(run.Patterns.TXV(1, 3), 1200.0f);
    // Pattern 3 is the last of the NPATTERNS = 3 that SetUp gives, so the file is released; the
    // next variant can then write it anew and start at bank 1.
    EXPECT_FALSE(run.Patterns.KEEP_OPEN);
  }
  EXPECT_TRUE(Listing_Has(" -> Temperature read in Kelvin:    4.20"));
}

TEST_F(Layout_Test, IsisRalfBankAndMissingSigmas) {
  It(1).Ins = Data_Format::Isis_Banks_Alt;
  // Intensities are 1000 times the value over the distance to the next time: 1000/10 = 100,
  // 1000/20 = 50 and 1000/40 = 25. The fifth record just closes the last interval, so five records
  // give four points.
  Data(1, "title T=300\nBANK 1 5 5 RALF\n1000 1 0.1\n1010 1 0.1\n1030 1 0.1\n1060 1 0.1\n1100 1 0.1\n");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  ASSERT_EQ(It(1).NPTS, 4);
  EXPECT_TRUE(run.Pattern_Input.RALF_FLAG);
  EXPECT_FLOAT_EQ(run.Patterns.Y(1, 1), 100.0f);
  EXPECT_FLOAT_EQ(run.Patterns.Y(2, 1), 50.0f);
  EXPECT_NEAR(run.Patterns.Y(4, 1), 25.0f, 1e-4f);
  EXPECT_FLOAT_EQ(It(1).TSAMP, 0.0f) << "T= without a K after it";
  // The first read has set this flag, and it outlives the read; cleared here so that the second
  // file is not read as RALF data.
  run.Pattern_Input.RALF_FLAG = false;
  Data(1, "title\nfac_y 1\nBANK 1\n1 5\n2 6\n3 7\n");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(Vars(1), Ys(1));
  EXPECT_TRUE(Listing_Has("    Warning! Problem reading variances! => Variance assumed to be equal to Intensity "));
}

TEST_F(Layout_Test, IsisFaults) {
  Expect_Fault(14, "title\nno bank line\n", Instr_Error, 2);  // the heading loop ends at the end of the file
  Expect_Fault(14, "title\nBANK 1\n1000 1 1\n", "Fewer than two points", 0);
  Expect_Fault(14, "title\nBANK 1\n1000 1 1\n1010 1x 1\n", "Program interrupted", 4);
  run.Limits.MaxPOINT = 2;
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  Expect_Fault(14, "title\nBANK 1\n1 1 1\n2 1 1\n3 1 1\n", "Too many points", 5);
}

}  // namespace
}  // namespace ks
