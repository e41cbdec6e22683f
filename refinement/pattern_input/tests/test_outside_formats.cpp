// Readers of the outside formats: GSAS, UXD, XRDML, UDF, and the PANalytical family with
// its csv and JCP layouts.
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/pattern_input/tests/pattern_test_support.hpp"

namespace ks {
namespace {

using testing_support::Fixture_Text;
using testing_support::Pattern_Test;
using testing_support::Variant;

// Reads GSAS, UXD, XRDML, UDF, csv and JCP texts, from fixtures, built records or literals, and
// compares points, variances, positions and messages. Data writes the file and ties it to a
// pattern, Ins picks the format, and for the PANalytical family the file's extension picks the
// reader. Refusals go through Expect_Stop or Stop_Messages, while Said_Test collects the warnings
// of reads that succeed. Patterns that share a GSAS file are read in bank order, since the file
// stays open between them. The closing test opens the data unit itself and calls two readers
// directly.
constexpr Variant All_Variants[] = {Variant::Plain, Variant::Crlf, Variant::Bom, Variant::Trailing_Blanks};

// ---------------------------------------------------------------- GSAS

std::string Rec80(const std::string& s) {
  // GSAS records have a fixed length of 80 characters. The resize pads a short text with blanks
  // and would cut a longer one without notice, so callers keep within 80.
  std::string r = s;
  r.resize(80, ' ');
  return r + "\n";
}

TEST_F(Pattern_Test, GsasBanksOfOneFile) {
  for (Variant v : All_Variants) {
    const std::string text = Fixture_Text("cw_std.gsas");
    // Both patterns name the same file, so the first read takes bank 1 and the second bank 2.
    Data(1, text, ".gsa", "cw", v);
    Data(2, text, ".gsa", "cw", v);
    It(1).Ins = It(2).Ins = Data_Format::Gsas;
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    ASSERT_EQ(It(1).NPTS, 25);
    EXPECT_FLOAT_EQ(It(1).Thmin, 10.0f);
    EXPECT_FLOAT_EQ(It(1).Step, 0.02f);
    EXPECT_FLOAT_EQ(run.Patterns.Y(2, 1), 129.0f);
    EXPECT_FLOAT_EQ(run.Patterns.VAR(25, 1), run.Patterns.Y(25, 1));
    // 25 points from 10.0 in steps of 0.02 end at 10 + 24 * 0.02 = 10.48.
    EXPECT_NEAR(run.Patterns.TXV(25, 1), 10.48f, 1e-5f);
    EXPECT_TRUE(run.Patterns.KEEP_OPEN);
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 2);
    ASSERT_EQ(It(2).NPTS, 12);
    EXPECT_FLOAT_EQ(It(2).Thmin, 11.0f);
    EXPECT_FLOAT_EQ(run.Patterns.Y(12, 2), 233.0f);
    // This bank gives its own sigmas: 15.1 squared is 228.01, close to the intensity 233, which is
    // why the mean ratio below is expected near 1.
    EXPECT_NEAR(run.Patterns.VAR(12, 2), 15.1f * 15.1f, 1e-3f);
    EXPECT_NEAR(It(2).VAR_RATIO, 1.0f, 0.05f);
  }
}

TEST_F(Pattern_Test, GsasStandardAndTimeOfFlightUnits) {
  It(1).Ins = Data_Format::Gsas;
  // Each point is a two-column number followed by a six-column count. The angle 1000 in the BANK
  // line is in hundredths of a degree, giving 10.0.
  Data(1, Rec80("title") + Rec80("BANK 1 3 1 CONST 1000 2 0 0 STD") + Rec80(" 0     0 2   100 1    50"));
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_FLOAT_EQ(It(1).Thmin, 10.0f);
  EXPECT_EQ(Ys(1), (std::vector<float>{1.0f, 100.0f, 50.0f}));
  // The variance is the count over the number before it: 100 / 2 = 50 and 50 / 1 = 50. The zero
  // count gets intensity 1 and variance 1.
  EXPECT_EQ(Vars(1), (std::vector<float>{1.0f, 50.0f, 50.0f}));
  // For time-of-flight data the same BANK numbers are taken as they stand, 1000 and 2, with no
  // division by 100.
  It(1).Job = Data_Job::Neutrons_Tof;
  Data(1, Rec80("BANK 1 3 1 CONST 1000 2 0 0") + Rec80("      10      20      30"));
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_FLOAT_EQ(It(1).Thmin, 1000.0f);
  EXPECT_FLOAT_EQ(It(1).Step, 2.0f);
  EXPECT_EQ(Ys(1), (std::vector<float>{10, 20, 30}));
}

TEST_F(Pattern_Test, GsasAltRalfAndTheRangeCut) {
  It(1).Ins = Data_Format::Gsas;
  It(1).Job = Data_Job::Neutrons_Tof;
  // Time of flight in 1/32 microsecond: 32000, 32320, 32960, 33920, 35200 = 1000, 1010, 1030, 1060, 1100.
  std::string rec;
  // Each triplet is 20 characters wide, so four of them fill a record of 80 and the fifth time
  // needs a record of its own.
  for (int t : {32000, 32320, 32960, 33920}) rec += "   " + std::to_string(t) + " 1.0000 1.00";
  const std::string text = Rec80("BANK 1 5 2 RALF 32000 320 0 0 ALT") + Rec80(rec) + Rec80("   35200 1.0000 1.00");
  Data(1, text);
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  ASSERT_EQ(It(1).NPTS, 4);
  EXPECT_EQ(It(1).CONST_STEP, 0);
  // Values are scaled by 1000 over the distance to the next time, 1000/10 = 100 at the first point
  // and 1000/40 = 25 at the fourth. The fifth time only closes the last interval.
  EXPECT_NEAR(run.Patterns.Y(1, 1), 100.0f, 1e-3f);
  EXPECT_NEAR(run.Patterns.Y(4, 1), 25.0f, 1e-3f);
  // The sigma is scaled like the intensity, 1.00 * 1000 / 20 = 50, and then squared.
  EXPECT_NEAR(run.Patterns.VAR(2, 1), 2500.0f, 1e-2f);
  EXPECT_FLOAT_EQ(It(1).Thmin, 1000.0f);
  EXPECT_FLOAT_EQ(It(1).Thmax, 1060.0f);
  // The cut keeps the points inside the range: of 1000, 1010, 1030 and 1060 the two middle ones
  // remain, and Thmin and Thmax move to them.
  It(1).TOFRG = {1005.0f, 1050.0f};
  Data(1, text);
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(Xs(1), (std::vector<float>{1010.0f, 1030.0f}));
  EXPECT_FLOAT_EQ(It(1).Thmin, 1010.0f);
  EXPECT_FLOAT_EQ(It(1).Thmax, 1030.0f);
}

TEST_F(Pattern_Test, GsasFaults) {
  It(1).Ins = Data_Format::Gsas;
  struct Case {
    std::string text;
    const char* message;
    long line;
  };
  const Case cases[] = {
      {"a\nb\nc\nd\ne\nf\ng\nBANK 1 2\n", "BANK not found!", 7},
      {"a\n", "BANK not found!", 1},
      {Rec80("BANK 1 2"), "Only BINTYP=CONST is allowed for standard data", 1},
      {Rec80("BANK 1 2 1 LOG 1 2 3 4 ESD"), "Only BINTYP=CONST is allowed for ESD data", 1},
      {Rec80("BANK 1 2 1 LOG 1 2 3 4 ALT"), "Only BINTYP=RALF or CONST is allowed for ALT data", 1},
      {Rec80("BANK 1 x 1 CONST 1 2 3 4"), "unreadable item in the BANK line: x", 1},
      {Rec80("BANK 1 -5 1 CONST 1 2 3 4"), "negative number of points", 1},
      {Rec80("BANK 1 5000 1 CONST 1 2 3 4"), "Too many points", 1},
      {Rec80("BANK 1 2 1 CONST 1 2 3 4") + Rec80("BANK 2 2 1 CONST 1 2 3 4"), "holds no point: its BANK line (line 1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Data(1, c.text);
    Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); }, c.message, c.line);
  }
}

TEST_F(Pattern_Test, GsasBadRecordStopsTheBankWhereTheNextOneBegins) {
  It(1).Ins = It(2).Ins = Data_Format::Gsas;
  // The first bank announces 20 points but its single record holds two before the next BANK line
  // begins.
  const std::string text = Rec80("BANK 1 20 2 CONST 1000 2 0 0") + Rec80(" 1    10 1    20") +
                           Rec80("BANK 2 2 1 CONST 1000 2 0 0") + Rec80(" 1     7 1     8");
  Data(1, text);
  Data(2, text);
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(Ys(1), (std::vector<float>{10, 20})) << "the points the bank gives, no more";
  EXPECT_TRUE(Listing_Has(": its BANK line (line 1: BANK 1 20 2 CONST 1000 2 0 0) gives 20 points, the data 2 points,"
                          " which end at line 2, a record cut short"));
  // The short bank must not use up the BANK line that ended it, or this second read would miss its
  // own bank.
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 2);
  EXPECT_EQ(Ys(2), (std::vector<float>{7, 8}));
}

/// One bank of tools/patterns/make_gsas_banks.py: the points it gives, or its refusal.
struct Gsas_Bank_Row {
  std::string file;
  // `bank` is also the number of the pattern that reads it. `given` counts the points the data
  // hold, `announced` those the BANK line states; in a refused row both stay zero.
  std::int32_t bank = 0, given = 0, announced = 0;
  // Positions of the first and last point given.
  float first = 0, last = 0;
  double sum_y = 0, sum_var = 0;
  std::string refused;  // the type of a refused bank
};

// Turns the table into rows, split at '|': file, bank, given, announced, first, last and the two
// sums, or file, bank, the word "refused" and the type. A row with too few columns throws from
// at() instead of passing with default values.
std::vector<Gsas_Bank_Row> Gsas_Bank_Rows() {
  std::vector<Gsas_Bank_Row> rows;
  std::istringstream in(Fixture_Text("gsas/gsas_points.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string part; std::getline(s, part, '|');) f.push_back(part);
    Gsas_Bank_Row r;
    r.file = f.at(0);
    r.bank = std::stoi(f.at(1));
    if (f.at(2) == "refused") {
      r.refused = f.at(3);
    } else {
      r.given = std::stoi(f.at(2));
      r.announced = std::stoi(f.at(3));
      r.first = std::stof(f.at(4));
      r.last = std::stof(f.at(5));
      r.sum_y = std::stod(f.at(6));
      r.sum_var = std::stod(f.at(7));
    }
    rows.push_back(r);
  }
  return rows;
}

TEST_F(Pattern_Test, GsasBanksOfEveryTypeAndCutShortAsWritten) {
  // Each bank of each file in turn, the banks of one file as patterns of one run: the
  // points the bank gives (never one made up for a point it announces and does not give),
  // both counts said where they differ, and a bank of a type not read refused by name.
  const std::vector<Gsas_Bank_Row> rows = Gsas_Bank_Rows();
  // A fixture that cannot be opened reads as empty text and gives no rows; without this check the
  // loop would then pass having tested nothing.
  ASSERT_EQ(rows.size(), 9u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const Gsas_Bank_Row& r = rows[k];
    SCOPED_TRACE(r.file + " bank " + std::to_string(r.bank));
    // Relies on the table keeping the banks of a file on neighbouring rows, in order.
    const bool next_too = k + 1 < rows.size() && rows[k + 1].file == r.file;
    const std::int32_t p = r.bank;
    // Set up at the first bank of a file only: the second bank goes on in the file that the first
    // read left open, so writing or closing it in between would lose the place.
    if (p == 1) {
      for (std::int32_t q = 1; q <= 2; ++q) {
        Data(q, Fixture_Text("gsas/" + r.file), ".gsa", "bank");
        It(q).Ins = Data_Format::Gsas;
        It(q).Job = r.file.starts_with("alt") ? Data_Job::Neutrons_Tof : Data_Job::X_Rays;
      }
      // As many patterns as the file has banks in the table, so that no pattern of an earlier file
      // is waited for.
      run.Model.NPATTERNS = next_too ? 2 : 1;
      // The file before may have left the unit open, for instance after a refusal; the flag and
      // the unit are both cleared so that this one starts at its beginning.
      run.Patterns.KEEP_OPEN = false;
      (void)orvl::Close_Unit(DATA_UNIT);
    }
    const auto read = [this, p] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, p); };
    if (!r.refused.empty()) {
      Expect_Stop(read, "The GSAS bank of this BANK line is of the type " + r.refused + ", which is not read", 3);
      // The stop closed the listing: the next banks write a new one.
      ASSERT_EQ(orvl::Open_Unit(LISTING_UNIT, (dir / "run.out").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
                orvl::Iostat_OK);
      continue;
    }
    read();
    ASSERT_EQ(It(p).NPTS, r.given);
    EXPECT_NEAR(run.Patterns.TXV(1, p), r.first, 1e-3f);
    EXPECT_NEAR(run.Patterns.TXV(r.given, p), r.last, 1e-3f);
    double sum_y = 0, sum_var = 0;
    for (std::int32_t i = 1; i <= r.given; ++i) {
      sum_y += run.Patterns.Y(i, p);
      sum_var += run.Patterns.VAR(i, p);
    }
    // The tolerance is relative, one part in a million of the expected sum, and the sums run in
    // double so that adding many floats loses little.
    EXPECT_NEAR(sum_y, r.sum_y, 1e-6 * r.sum_y);
    EXPECT_NEAR(sum_var, r.sum_var, 1e-6 * r.sum_var);
    // Compares two truth values: the message must be there when the data fall short of the BANK
    // line and must be absent when the counts agree.
    EXPECT_EQ(Listing_Has("gives " + std::to_string(r.announced) + " points, the data " + std::to_string(r.given) + " points"),
              r.given < r.announced);
  }
}

// ---------------------------------------------------------------- UXD

TEST_F(Pattern_Test, UxdCountsBlock) {
  for (Variant v : All_Variants) {
    It(1).Ins = Data_Format::Uxd;
    Data(1, Fixture_Text("counts.uxd"), ".uxd", "counts", v);
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    ASSERT_EQ(It(1).NPTS, 30);
    EXPECT_FLOAT_EQ(It(1).Thmin, 10.0f);
    EXPECT_FLOAT_EQ(It(1).Step, 0.02f);
    EXPECT_FLOAT_EQ(It(1).TSAMP, 298.5f);
    // 29 * 71 = 2059, which leaves 259 modulo 300, so the last of the 30 counts is 379.
    EXPECT_FLOAT_EQ(run.Patterns.Y(30, 1), static_cast<float>(120 + (29 * 71) % 300));
    EXPECT_NEAR(run.Patterns.TXV(30, 1), 10.58f, 1e-5f);
    EXPECT_EQ(Vars(1), Ys(1));
  }
}

TEST_F(Pattern_Test, UxdLayoutsOfTheDataLines) {
  It(1).Ins = Data_Format::Uxd;
  struct Case {
    std::string text;
    std::vector<float> y;
    float thmin;
  };
  // No start angle is given here, so the rows built on this heading alone expect Thmin to stay at
  // the 0 set before each read, even where the data lines carry angles from 10.0.
  const std::string head = "_STEPSIZE=0.02\n_STEPCOUNT=3\n_STEPTIME=2\n";
  // With _2THETACPS the rates are multiplied by the step time 2, so 5, 6, 7 become 10, 12, 14,
  // while _CPS without angles leaves them as written. An empty data line ends the block, so the 9
  // after it is not read, and an empty _START= leaves the 13 of the line before.
  const Case cases[] = {
      {head + "_2THETACOUNTS\n10.0 5\n10.02 6\n10.04 7\n", {5, 6, 7}, 0.0f},
      {head + "_2THETACPS\n10.0 5\n10.02 6\n10.04 7\n", {10, 12, 14}, 0.0f},
      {head + "_CPS\n5\n6\n7\n", {5, 6, 7}, 0.0f},
      {head + "_2THETACOUNTS\n10.0;5;6\n10.04;7;8\n", {5, 6, 7, 8}, 0.0f},
      {head + "_COUNTS\n5\t6\t7\n", {5, 6, 7}, 0.0f},
      {head + "_COUNTS\n5,6\n", {5}, 0.0f},  // one separator: the line is one value
      {head + "_COUNTS\n0\n4\n\n9\n", {0, 4}, 0.0f},
      {head + "_COUNTS = x\nskipped line\n1 2\n", {1, 2}, 0.0f},
      {"_2THETA=12\n2THETA = 11\n" + head + "_COUNTS\n1\n", {1}, 11.0f},
      {"_START = 13\n_START=\n" + head + "_COUNTS\n1\n", {1}, 13.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A heading without a start leaves Thmin untouched, so the value of the row before has to be
    // cleared.
    It(1).Thmin = 0.0f;
    Data(1, c.text, ".uxd");
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    EXPECT_EQ(Ys(1), c.y);
    EXPECT_FLOAT_EQ(It(1).Thmin, c.thmin);
    // The end comes from the number of points read: three points from 0 in steps of 0.02 end at
    // 0.04.
    EXPECT_FLOAT_EQ(It(1).Thmax, c.thmin + 0.02f * static_cast<float>(c.y.size() - 1));
    for (std::int32_t i = 1; i <= It(1).NPTS; ++i)
      EXPECT_FLOAT_EQ(run.Patterns.VAR(i, 1), run.Patterns.Y(i, 1) > 0 ? run.Patterns.Y(i, 1) : 1.0f);
  }
}

/// The pattern tests that read what the reader says.
class Said_Test : public Pattern_Test {
 protected:
  /// The warnings on the data file of pattern 1 read with `instr` from `text` (extension `ext`).
  std::vector<std::string> Messages_Of(Data_Format instr, const std::string& text, const std::string& ext) {
    // Sends the messages of one read to a log file and returns just the warning lines about the
    // data file. Any other message is dropped, so an empty result means no such warning, not
    // silence.
    It(1).Ins = instr;
    Data(1, text, ext);
    const std::string log = (dir / "messages.log").string();
    orvl::Open_Unit(34, log, orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    run.Messages.MESSAGE_UNIT = 34;
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    // Closed before the log is read back, so that what was written has reached the file; the
    // message unit then returns to its usual number 6.
    orvl::Close_Unit(34);
    run.Messages.MESSAGE_UNIT = 6;
    std::vector<std::string> lines, warnings;
    orvl::Read_Text_File(log, lines);
    for (const std::string& l : lines)
      if (l.starts_with(" => Warning: data file ")) warnings.push_back(l);
    return warnings;
  }
};

TEST_F(Said_Test, UxdCommentsAmongTheDataAndCountsTheDataDoNotGive) {
  // A comment line among the data, as multi-range files put one between their ranges, is
  // passed over: the 2751 points of the heading are read.
  std::string text = "_STEPSIZE=0.02\n_START=10\n_STEPCNT=2751\n_COUNTS\n";
  // Point i + 1 has the value 100 + i % 50. The comment lines come before points 102 and 2502, one
  // bare and one indented, so a reader that stopped or counted them as data would miss the total
  // or shift the values.
  for (int i = 0; i < 2751; ++i) {
    if (i == 101 || i == 2501) text += i == 101 ? ";\n" : "   ; (Data for Range number 2)\n";
    text += std::to_string(100 + i % 50) + "\n";
  }
  EXPECT_TRUE(Messages_Of(Data_Format::Uxd, text, ".uxd").empty());
  ASSERT_EQ(It(1).NPTS, 2751);
  EXPECT_FLOAT_EQ(run.Patterns.Y(2751, 1), static_cast<float>(100 + 2750 % 50));
  // Fewer points than the heading counts: both numbers are said, and where the data end.
  const std::string head = "_STEPSIZE=0.02\n_STEPCOUNT=5\n_COUNTS\n";
  std::vector<std::string> said = Messages_Of(Data_Format::Uxd, head + "1 2 3\nend of data\n", ".uxd");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find(": its heading gives 5 points (_STEPCOUNT), the data 3 points, which end at line 5: end of data"),
            std::string::npos)
      << said[0];
  said = Messages_Of(Data_Format::Uxd, head + "1 2 3\n", ".uxd");
  ASSERT_EQ(said.size(), 1u);
  // Here the file simply ends after the counts, and ends_with makes sure that no line is named.
  EXPECT_TRUE(said[0].ends_with("its heading gives 5 points (_STEPCOUNT), the data 3 points")) << said[0];
}

TEST_F(Said_Test, CsvWithoutItsCountReadsTheBlockAndACountTheDataDoNotGiveIsSaid) {
  // The angle range and step would make five points, yet three are read without a warning: only
  // the line "No. of points" counts as an announced number.
  const std::string head = "[Measurement conditions]\nData angle range,10.0000,10.0800\nScan step size,0.020\n";
  // The empty line between the points is passed over, unlike in a UXD block, where it ends the
  // data.
  const std::string points = "[Scan points]\nAngle,Intensity\n10.00,5\n10.02,6\n\n10.04,7\n";
  EXPECT_TRUE(Messages_Of(Data_Format::Panalytical, head + points + "[End]\n", ".csv").empty());
  EXPECT_EQ(Ys(1), (std::vector<float>{5, 6, 7}));
  const std::vector<std::string> said =
      Messages_Of(Data_Format::Panalytical, head + "No. of points,4\n" + points, ".csv");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(said[0].ends_with("its heading gives 4 points (No. of points), the data 3 points")) << said[0];
  EXPECT_EQ(Ys(1), (std::vector<float>{5, 6, 7}));
}

TEST_F(Said_Test, XySigmaWithoutHeadingSaysThePointsItTakesForCommentsAndTheCountsMadeSmall) {
  // A plain two-column file of another program: its first six lines, five of them points,
  // are comments; said with the way to keep them. With the XYDATA heading nothing is lost.
  std::string points;
  for (int i = 0; i < 10; ++i) points += std::to_string(10.0 + 0.02 * i) + " " + std::to_string(100 + i) + "\n";
  // One comment line and five points make up the six lines taken as heading, which leaves five of
  // the ten points.
  const std::vector<std::string> said = Messages_Of(Data_Format::Xy_Sigma, "# from another program\n" + points, ".xy");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("has no XYDATA heading: its first 6 lines are read as comments, though 5 of them hold points"
                         " (x, y), which are not kept; to keep them, put a heading of six lines before the points, its"
                         " first line beginning with XYDATA"),
            std::string::npos)
      << said[0];
  EXPECT_EQ(It(1).NPTS, 5);
  EXPECT_TRUE(Listing_Has("though 5 of them hold points"));
  const std::string heading = "XYDATA\nTITLE t\nCOMMENT c\n!\n!\n!\n";
  EXPECT_TRUE(Messages_Of(Data_Format::Xy_Sigma, heading + points, ".xy").empty());
  EXPECT_EQ(It(1).NPTS, 10);
  // Counts below 1e-5 (three negative, one zero) become 1e-5 with the variance 1: said once.
  const std::vector<std::string> floored =
      Messages_Of(Data_Format::Xy_Sigma, heading + "10.00 5 2\n10.02 -3 2\n10.04 -1 1\n10.06 0 1\n10.08 -7 3\n10.10 4 2\n", ".xy");
  ASSERT_EQ(floored.size(), 1u);
  EXPECT_TRUE(floored[0].ends_with(": 4 points with an intensity below 1e-5 (3 of them negative, the first at line 8) get"
                                   " the intensity 1e-5 and the variance 1"))
      << floored[0];
  EXPECT_EQ(Ys(1), (std::vector<float>{5, 1e-5f, 1e-5f, 1e-5f, 1e-5f, 4}));
  // The outer points keep their own variance, 2 squared = 4, although the floored ones between
  // them had sigmas too.
  EXPECT_EQ(Vars(1), (std::vector<float>{4, 1, 1, 1, 1, 4}));
}

TEST_F(Pattern_Test, UxdFaults) {
  It(1).Ins = Data_Format::Uxd;
  run.Limits.MaxPOINT = 10;
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  const std::string eleven = "1 2 3 4 5 6 7 8 9 10 11\n";
  // The limit of 10 is tested twice: a heading that announces 11 is refused though the data hold
  // one value, and 11 values are refused without an announced count.
  const std::pair<std::string, const char*> cases[] = {
      {"_STEPSIZE=1\n", "Error on Socabim UXD Intensity file"},
      {"; TSAMP x\n_COUNTS\n1\n", "Error on Socabim UXD Intensity file"},
      {"_COUNTS\n", "Error on Socabim UXD Intensity file"},
      {"_COUNTS = 1\n", "Error on Socabim UXD Intensity file"},
      {"_STEPCOUNT=11\n_COUNTS\n1\n", "Too many points"},
      {"_COUNTS\n" + eleven, "Too many points"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    Data(1, text, ".uxd");
    Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); }, message, 0);
  }
}

// ---------------------------------------------------------------- XRDML

TEST_F(Pattern_Test, XrdmlScansAreSummed) {
  for (Variant v : All_Variants) {
    It(1).Ins = Data_Format::Panalytical;
    // Set anew for each variant, so that 300.5 afterwards proves that the temperature was read
    // from this file and not left by the variant before.
    It(1).TSAMP = 9.0f;
    Data(1, Fixture_Text("two_scans.xrdml"), ".XRDML", "scans", v);
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    ASSERT_EQ(It(1).NPTS, 11);
    EXPECT_FLOAT_EQ(It(1).Thmin, 10.0f);
    EXPECT_NEAR(It(1).Step, 0.02f, 1e-6f);
    EXPECT_FLOAT_EQ(run.Patterns.Y(1, 1), 105.0f);
    EXPECT_FLOAT_EQ(run.Patterns.Y(11, 1), 215.0f);
    EXPECT_EQ(Vars(1), Ys(1));
    EXPECT_FLOAT_EQ(It(1).TSAMP, 300.5f);
  }
}

/// A small XY file (six points).
std::string Six_Points_Xy() { return "XYDATA\nx\nx\nx\nx\nx\n10 5 1\n10.1 6 1\n10.2 7 1\n10.3 8 1\n10.4 9 1\n10.5 9 1\n"; }

// A measurement whose scan elements start on line 6.
std::string Xrdml(const std::string& scans, const std::string& tail = "") {
  // The opening part takes five lines and fixes the range 10 to 20, so the step follows from the
  // number of counts alone. Each scan given on its own line then has a predictable line number for
  // the fault messages.
  return "<xrdMeasurement>\n<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n"
         "<endPosition>20</endPosition>\n</positions>\n" +
         scans + tail + "</xrdMeasurement>\n";
}

std::string Library_Fixture(const std::string& name) {
  // Reads from the library's source folder instead of the test data folder. A missing file gives
  // an empty string, which the caller has to check.
  std::ifstream in(std::string(ORVL_SOURCE_DIR) + "/library/patterns/tests/data/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One document in every layout the library's XRDML fixtures give it (indented, on one line,
// spread over lines, with namespace prefixes, CRLF, without kBeta) reads the same points.
TEST_F(Pattern_Test, XrdmlLayoutsOfOneDocumentReadTheSame) {
  const std::string one_line = Library_Fixture("xrdml_layout_one_line.xrdml");
  std::string hot = one_line;
  const std::size_t end = hot.find("</xrdMeasurement>");
  // Without this an absent closing tag would make the insert below throw instead of reporting a
  // failed check.
  ASSERT_NE(end, std::string::npos);
  // Two values are put in, and the first, 300.5, is the one expected as the sample temperature.
  hot.insert(end, "<nonAmbientPoints><nonAmbientValues>\n 300.5\n 301</nonAmbientValues></nonAmbientPoints>");
  const struct {
    const char* name;
    std::string text;
    float tsamp;
  } cases[] = {
      {"indented", Library_Fixture("xrdml_layout_indented.xrdml"), 9.0f},
      {"one line", one_line, 9.0f},
      {"spread", Library_Fixture("xrdml_layout_spread.xrdml"), 9.0f},
      {"prefixed", Library_Fixture("xrdml_layout_prefixed.xrdml"), 9.0f},
      {"crlf", Library_Fixture("xrdml_layout_crlf.xrdml"), 9.0f},
      {"no kBeta", Library_Fixture("xrdml_no_kbeta.xrdml"), 9.0f},
      {"one line, non-ambient", hot, 300.5f},
  };
  const std::vector<float> y = {100, 100, 100, 103, 116, 155, 252, 431, 677, 905,
                                1000, 905, 677, 431, 252, 155, 116, 103, 100, 100};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.text.empty());
    It(1).Ins = Data_Format::Panalytical;
    // A marker value: documents without a temperature must leave it at 9, while the last case must
    // replace it.
    It(1).TSAMP = 9.0f;
    Data(1, c.text, ".xrdml");
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    ASSERT_EQ(It(1).NPTS, 20);
    EXPECT_FLOAT_EQ(It(1).Thmin, 10.0f);
    EXPECT_FLOAT_EQ(It(1).Thmax, 10.38f);
    // Twenty points from 10.0 to 10.38 give 0.38 / 19 = 0.02.
    EXPECT_NEAR(It(1).Step, 0.02f, 1e-6f);
    EXPECT_EQ(Ys(1), y);
    EXPECT_EQ(Vars(1), y);
    EXPECT_NEAR(Xs(1).back(), 10.38f, 1e-5f);
    EXPECT_FLOAT_EQ(It(1).TSAMP, c.tsamp);
  }
}

TEST_F(Pattern_Test, XrdmlVariants) {
  It(1).Ins = Data_Format::Panalytical;
  It(1).TSAMP = 7.0f;
  std::string many;
  // The zero stands at index 3, which is point 4, and is there to show that a zero count gets the
  // variance 1.
  for (int i = 0; i < 501; ++i) many += i == 3 ? " 0" : " 4";
  Data(1, Xrdml("<counts unit=\"counts\">" + many + "</counts>\n"), ".xrdml");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(It(1).NPTS, 501);
  // The range 10 to 20 over 501 counts has 500 intervals, so the step is 10 / 500 = 0.02.
  EXPECT_FLOAT_EQ(It(1).Step, 0.02f);
  EXPECT_FLOAT_EQ(run.Patterns.VAR(4, 1), 1.0f);
  EXPECT_FLOAT_EQ(It(1).TSAMP, 7.0f) << "no temperature in the file";
  // Both kinds of tag: the scans come from the intensities lines only.
  Data(1, Xrdml("<counts unit=\"counts\">9 9 9</counts>\n<intensities unit=\"counts\">1 2 3</intensities>\n"),
       ".xrdml");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(Ys(1), (std::vector<float>{1, 2, 3}));
}

TEST_F(Pattern_Test, XrdmlFaults) {
  It(1).Ins = Data_Format::Panalytical;
  run.Limits.MaxPOINT = 10;
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  const std::string scan = "<counts unit=\"counts\">1 2 3</counts>\n";
  const std::string error = " Error reading a profile XRDML-DATA file: ";
  const std::pair<std::string, std::string> cases[] = {
      {"<xrdMeasurement>\n" + scan + "</xrdMeasurement>\n",
       error + "line 1: expected <positions axis=\"2Theta\" unit=\"deg\">"},
      {"<xrdMeasurement>\n<positions axis=\"2Theta\" unit=\"deg\">\n</positions>\n" + scan + "</xrdMeasurement>\n",
       error + "line 2: expected <startPosition> in <positions axis=\"2Theta\">"},
      {"<xrdMeasurement>\n<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>1</startPosition>\n</positions>\n" +
           scan + "</xrdMeasurement>\n",
       error + "line 2: expected <endPosition> in <positions axis=\"2Theta\">"},
      {Xrdml(""), error + "line 1: expected <intensities unit=\"counts\"> or <counts unit=\"counts\">"},
      {Xrdml("<counts unit=\"counts\">5</counts>\n"), error + "line 6: expected at least two intensities in <counts>"},
      {Xrdml(scan + "<counts unit=\"counts\">1 2</counts>\n"), error + "line 7: expected 3 numbers in <counts>"},
      {Xrdml("<counts unit=\"counts\">1 2 x</counts>\n"), error + "line 6: expected 3 numbers in <counts>"},
      {Xrdml("<counts unit=\"counts\">1 2 3 4 5 6 7 8 9 10 11</counts>\n"), "Too many points"},
      // Text that is not XML is refused where the parser stopped.
      {"<xrdMeasurement>\n" + scan, error + "line 3: not XML: "},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    Data(1, text, ".xrdml");
    // The line number is part of the XRDML text itself, so no separate location line is asked for.
    Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); }, message, 0);
  }
}

// The PANalytical layout is read by the extension of its file: a data file named without
// one is the PANalytical file beside it, not the .dat of the same name; a file of another
// extension, or one that is not XRDML under that extension, is refused naming it.
TEST_F(Pattern_Test, PanalyticalDataFileIsTheOneOfItsExtension) {
  It(1).Ins = Data_Format::Panalytical;
  Data(1, Six_Points_Xy(), ".dat", "scan");
  const std::string xrdml = Data(1, Fixture_Text("two_scans.xrdml"), ".xrdml", "scan");
  // With the extension empty the reader has to find the file. Both scan.dat and scan.xrdml exist
  // at this point, and it must take the second and store its extension in the pattern.
  run.Model.Pattern_Data_Set(1).Data_File_Ext.clear();
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(It(1).NPTS, 11);
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Data_File_Ext, ".xrdml");

  // Writes the .dat again and makes its extension the stated one: a stated extension is not
  // replaced by the .xrdml beside it, the file is refused.
  const std::string dat = Data(1, Six_Points_Xy(), ".dat", "scan");
  Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); },
              "The data file " + dat + " is not a PANalytical file: with Ins = 13 the layout is that of the extension of "
              "the file (.csv, .udf, .jcp or .xrdml)");
  // Now only the .dat is left under this name. It must not be taken in place of a PANalytical
  // file, so the error names the stem and the four extensions tried.
  std::filesystem::remove(xrdml);
  run.Model.Pattern_Data_Set(1).Data_File_Ext.clear();
  Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); },
              "Error opening file: " + (dir / "scan").string() + " (.csv, .udf, .jcp or .xrdml)");

  // Text under the extension that is not an XRDML document: named as such.
  const struct {
    std::string text, why;
  } not_xrdml[] = {
      {Six_Points_Xy(), "line 1: not XML: "},
      {"<?xml version=\"1.0\"?>\n<html><body>1 2 3</body></html>\n",
       "line 2: not an XRDML document: its root element is <html>, not <xrdMeasurements>"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE x [\n<!ENTITY e \"1 2 3 \">\n]>\n" +
           Xrdml("<counts unit=\"counts\">&e;&e;</counts>\n"),
       "line 3: not an XRDML document: it declares the entity \"e\", and a pattern file is read without entity "
       "declarations"},
  };
  for (const auto& c : not_xrdml) {
    SCOPED_TRACE(c.text);
    const std::string path = Data(1, c.text, ".xrdml", "scan");
    // The expected text spans two messages, so it also checks their order: first the file and that
    // it is not XRDML, directly after it the reason with its line.
    Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); },
                " Data file: " + path + " is not an XRDML document\n =>  Error reading a profile XRDML-DATA file: " + c.why);
  }
}

// ---------------------------------------------------------------- UDF

TEST_F(Pattern_Test, UdfScan) {
  for (Variant v : All_Variants) {
    It(1).Ins = Data_Format::Panalytical;
    Data(1, Fixture_Text("scan.udf"), ".UDF", "scan", v);
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    ASSERT_EQ(It(1).NPTS, 21);
    EXPECT_EQ(It(1).CONST_STEP, 1);
    EXPECT_FLOAT_EQ(It(1).Thmin, 20.0f);
    EXPECT_FLOAT_EQ(It(1).Thmax, 20.4f);
    EXPECT_FLOAT_EQ(run.Patterns.Y(1, 1), 500.0f);
    // 20 * 37 = 740 leaves 140 modulo 200, so the last of the 21 counts is 640.
    EXPECT_FLOAT_EQ(run.Patterns.Y(21, 1), static_cast<float>(500 + (20 * 37) % 200));
    EXPECT_EQ(Vars(1), Ys(1));
  }
  EXPECT_TRUE(Listing_Has(" -> Sample Identification: quartz sample ,/"));
}

TEST_F(Pattern_Test, UdfCountsAndRanges) {
  It(1).Ins = Data_Format::Panalytical;
  std::string lines;
  // After every eighth count a line end stands where the comma would, so a line end has to
  // separate counts just as a comma does. Each count at an index ending in 3 is zero, which makes
  // point 4 the one with the variance 1.
  for (int i = 0; i < 501; ++i) lines += std::string("       ") + (i % 10 == 3 ? "0" : "2") + (i % 8 == 7 ? "\n" : ",");
  Data(1, "DataAngleRange,  10.0000,  20.0000,/\nScanStepSize,    0.020,/\nRawScan\n" + lines + "\n", ".udf");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(It(1).NPTS, 501);
  EXPECT_FLOAT_EQ(run.Patterns.Y(501, 1), 2.0f);
  EXPECT_FLOAT_EQ(run.Patterns.VAR(4, 1), 1.0f);
  // The next heading gives a single angle. It is taken as the end of the range and the start stays
  // at this 3, so with step 1 there are (10 - 3) / 1 + 1 = 8 points.
  It(1).Thmin = 3.0f;
  Data(1, "DataAngleRange,  10.0000 ,/\nScanStepSize,    1.0,/\nRawScan\n       1,       2,3,4,5,6,7,8/\n", ".udf");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_FLOAT_EQ(It(1).Thmin, 3.0f);
  EXPECT_FLOAT_EQ(It(1).Thmax, 10.0f);
  EXPECT_EQ(It(1).NPTS, 8);
}

TEST_F(Pattern_Test, UdfCountsAreReadBetweenTheirCommasInAnyColumns) {
  // Counts as another writer spaces them, the last one touching the closing "/" (xyconv
  // reads 318, 313, ..., 342): none of them is read from fixed columns.
  It(1).Ins = Data_Format::Panalytical;
  // The grid has (10.14 - 10.00) / 0.02 + 1 = 8 points, matching the eight counts.
  Data(1, "DataAngleRange,10.0000,10.1400,/\nScanStepSize,0.020,/\nRawScan\n318,  313,  307,\n 301,295,  338,  340,342/\n",
       ".udf");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(Ys(1), (std::vector<float>{318, 313, 307, 301, 295, 338, 340, 342}));
  // A file that gives fewer counts than its grid has points is refused, naming both.
  Data(1, "DataAngleRange,10.0000,10.1400,/\nScanStepSize,0.020,/\nRawScan\n318,  313,  307/\n", ".udf");
  Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); },
              "its heading gives 8 points (DataAngleRange, ScanStepSize), the data 3, which end with \"/\"", 4);
}

TEST_F(Pattern_Test, UdfFaults) {
  It(1).Ins = Data_Format::Panalytical;
  // The second text asks for (100 - 1) / 0.001 + 1 = 99001 points and is refused on the limit; the
  // third has a grid of 11 points but gives two counts.
  const std::pair<std::string, const char*> cases[] = {
      {"SampleIdent,x,/\n", "Program interrupted"},
      {"DataAngleRange, 1, 100,/\nScanStepSize, 0.001,/\nRawScan\n", "Too many points"},
      {"DataAngleRange, 1, 2,/\nScanStepSize, 0.1,/\nRawScan\n       1,       2,/\n", "Program interrupted"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    Data(1, text, ".udf");
    Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); }, message, 0);
  }
}

// ---------------------------------------------------------------- csv and JCP

TEST_F(Pattern_Test, CsvScanPoints) {
  for (Variant v : All_Variants) {
    It(1).Ins = Data_Format::Panalytical;
    // The mixed case of the extension is deliberate: the reader has to be chosen without regard to
    // upper and lower case.
    Data(1, Fixture_Text("scan.csv"), ".Csv", "scan", v);
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    ASSERT_EQ(It(1).NPTS, 10);
    EXPECT_EQ(It(1).CONST_STEP, 0);
    EXPECT_FLOAT_EQ(It(1).Thmin, 10.0f);
    EXPECT_FLOAT_EQ(It(1).Thmax, 10.18f);
    EXPECT_NEAR(run.Patterns.TXV(10, 1), 10.18f, 1e-5f);
    // 9 * 71 = 639 leaves 39 modulo 300, so the last count is 159.
    EXPECT_FLOAT_EQ(run.Patterns.Y(10, 1), static_cast<float>(120 + (9 * 71) % 300));
  }
  EXPECT_TRUE(Listing_Has(" -> Title of data file: hand-written csv"));
}

TEST_F(Pattern_Test, CsvShortFileAndBlankSeparatedPoints) {
  It(1).Ins = Data_Format::Panalytical;
  // Reading ends at the first intensity that is not a number, so the good point after it is not
  // taken and two points remain of the 1000 announced. The first point is separated by blanks, the
  // second by a comma.
  Data(1, "No. of points,1000\n[Scan points]\nAngle,Intensity\n10.0  5\n10.1,0\n10.2,x\n10.3,4\n", ".csv");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(It(1).NPTS, 2);
  EXPECT_EQ(Ys(1), (std::vector<float>{5, 0}));
  // The zero intensity is kept as it is, and just its variance is raised to 1.
  EXPECT_FLOAT_EQ(run.Patterns.VAR(2, 1), 1.0f);
}

TEST_F(Pattern_Test, JcpDataBlock) {
  It(1).Ins = Data_Format::Panalytical;
  std::string text = "## TITLE= a JCP file\n##$WAVELENGTH ALPHA1= 1.5406\n## FIRSTX= 10.0\n## LASTX=10.4\n"
                     "## DELTAX= 0.04\n## NPOINTS= 11\n## XYDATA= X++<Y..Y>\n";
  // Three lines of five counts hold 15 values, more than the 11 of NPOINTS; the four left over
  // must be ignored. Each line starts 0.2 further on, five steps of 0.04.
  for (int k = 0; k < 3; ++k) {
    // A record takes 9 + 1 + 5 * 11 + 1 = 66 characters and the closing zero, so 80 is enough for
    // these small numbers.
    char rec[80];
    std::snprintf(rec, sizeof rec, "%9.3f %11.3f%11.3f%11.3f%11.3f%11.3f\n", 10.0 + 0.2 * k, 1.0 + 5 * k, 2.0 + 5 * k,
                  3.0 + 5 * k, 4.0 + 5 * k, 5.0 + 5 * k);
    text += rec;
  }
  text += "## END=\n";
  for (Variant v : All_Variants) {
    Data(1, text, ".JCP", "jcp", v);
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    ASSERT_EQ(It(1).NPTS, 11);
    EXPECT_FLOAT_EQ(It(1).Thmax, 10.4f);
    EXPECT_NEAR(run.Patterns.TXV(2, 1), 10.04f, 1e-5f);
    EXPECT_NEAR(run.Patterns.TXV(5, 1), 10.16f, 1e-5f);
    EXPECT_NEAR(run.Patterns.TXV(11, 1), 10.4f, 1e-5f);
    // Point 11 is the first count of the third line, 1 + 5 * 2 = 11.
    EXPECT_FLOAT_EQ(run.Patterns.Y(11, 1), 11.0f);
    EXPECT_EQ(Vars(1), Ys(1));
  }
  EXPECT_TRUE(Listing_Has(" -> Title: a JCP file"));
}

TEST_F(Pattern_Test, JcpCountsAreReadAsWrittenAsManyALineAsItHolds) {
  // 1234 is 1234 (no implied decimals), and a line holds as many counts as it gives.
  It(1).Ins = Data_Format::Panalytical;
  // Three counts on the first line and four on the second, separated by blanks or a comma. The
  // second line starts at 10.06, which is 10.00 + 3 * 0.02, so its angle and the running number of
  // the point agree.
  Data(1,
       "## DELTAX= 0.02\n## NPOINTS= 7\n## XYDATA= X++<Y..Y>\n10.00 1234 1250 1301\n10.06 1290,1275 1220 1200\n## END=\n",
       ".jcp");
  READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
  EXPECT_EQ(Ys(1), (std::vector<float>{1234, 1250, 1301, 1290, 1275, 1220, 1200}));
  EXPECT_NEAR(run.Patterns.TXV(4, 1), 10.06f, 1e-5f);
  EXPECT_NEAR(run.Patterns.TXV(7, 1), 10.12f, 1e-5f);
}

TEST_F(Pattern_Test, JcpAndCsvFaults) {
  It(1).Ins = Data_Format::Panalytical;
  const std::tuple<std::string, const char*, const char*> cases[] = {
      {"## TITLE= x\n", ".jcp", "Program interrupted"},
      {"## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n   10.000 bad\n## END=\n", ".jcp", "Program interrupted"},
      {"## NPOINTS= 9999\n", ".jcp", "Too many points"},
      {"Title 1,x\n", ".csv", "Program interrupted"},
      {"No. of points,2\n[Scan points]\n", ".csv", "Program interrupted"},
  };
  for (const auto& [text, ext, message] : cases) {
    SCOPED_TRACE(text);
    Data(1, text, ext);
    const auto lines = Stop_Messages([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); });
    ASSERT_FALSE(lines.empty());
    // Looks at the last message alone, so the expected text has to be what the run ends with, not
    // something said on the way.
    EXPECT_NE(lines.back().find(message), std::string::npos) << lines.back();
  }
}

// A file of no PANalytical extension would give no points: it is refused, naming it.
TEST_F(Pattern_Test, PanalyticalExtensionOutsideTheFamilyIsRefused) {
  It(1).Ins = Data_Format::Panalytical;
  It(1).NPTS = 0;
  const std::string path = Data(1, "1 2 3\n", ".txt");
  Expect_Stop([this] { READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1); },
              "The data file " + path + " is not a PANalytical file");
  // The listing is read after the stop, which shows that the extension was written there before
  // the run ended.
  EXPECT_TRUE(Listing_Has("      Extension:  .txt  "));
}

TEST_F(Pattern_Test, StandAloneCsvAndJcpReaders) {
  Data(1, "No. of points,2\n[Scan points]\nAngle,Intensity\n1,5\n2,6\n", ".csv");
  // These readers work on a unit that is already open. READ_PATTERN_DATA is bypassed here, so the
  // test opens the file itself and sets no Ins.
  ASSERT_EQ(orvl::Open_Unit(DATA_UNIT, (dir / "data.csv").string(), orvl::Unit_Status::Old, orvl::Unit_Action::Read),
            orvl::Iostat_OK);
  READ_CSV_DATA(run.Limits, run.Model, run.Patterns, run.Messages, 1);
  EXPECT_EQ(Ys(1), (std::vector<float>{5, 6}));
  // The same unit number serves the next file, so it is closed before that one is opened.
  orvl::Close_Unit(DATA_UNIT);
  Data(1, "## NPOINTS= 2\n## DELTAX= 1\n## XYDATA= X++<Y..Y>\n    1.000       7.000      8.000\n## END=\n", ".jcp");
  ASSERT_EQ(orvl::Open_Unit(DATA_UNIT, (dir / "data.jcp").string(), orvl::Unit_Status::Old, orvl::Unit_Action::Read),
            orvl::Iostat_OK);
  READ_JCP_DATA(run.Limits, run.Model, run.Patterns, run.Messages, 1);
  EXPECT_EQ(Ys(1), (std::vector<float>{7, 8}));
  EXPECT_TRUE(Listing_Has(" => Reading a profile DATA file in format: PANalytical-JCP"));
}

}  // namespace
}  // namespace ks
