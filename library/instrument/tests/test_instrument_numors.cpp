// Tests of the numor records: initialisers and arrays of records, the detector
// image of a frame, and the header and information reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/instrument/tests/instrument_test_support.hpp"

namespace orvl {
namespace {

namespace fs = std::filesystem;


// Checks how numor records are sized and cleared, how one frame of counts is laid out as a
// two-dimensional image, and what the text reports print. Records are built in memory by the Init
// functions, with frames as the outer index of Counts and Step_Params, and then altered by hand.
// Get_Counts reports refusals through the shared instrument error, so the loops clear it before
// each case. The reports are caught as lines by Captured, which passes the writer a unit number.
TEST(NumorRecords, InitialisersSizeTheTablesOnlyForPositiveSizes) {
  Powder_Numor_Type p;
  // Old contents are planted first, to show that initialising wipes them and doesn't merely
  // resize.
  p.Title = Pad_Text("old", 32);
  p.Counts.assign(2, std::vector<float>(2, 5.0f));
  // The sizes are angles, pixels and frames. With no number of angles the step table stays empty,
  // while Counts becomes 3 rows of 1600 zeros.
  Init_Powder_Numor(p, std::nullopt, 1600, 3);
  EXPECT_EQ(p.Title, std::string(32, ' '));
  EXPECT_EQ(p.Num_Angles, 0);
  EXPECT_TRUE(p.Step_Params.empty());
  ASSERT_EQ(p.Counts.size(), 3u);
  EXPECT_EQ(p.Counts[2], std::vector<float>(1600, 0.0f));
  // Zero frames leave both tables empty although angles and pixels are positive; the pixel number
  // is still recorded.
  Init_Powder_Numor(p, 4, 10, 0);
  EXPECT_TRUE(p.Counts.empty());
  EXPECT_TRUE(p.Step_Params.empty());
  EXPECT_EQ(p.Num_Pixels, 10);
  SXTAL_Numor_Type s;
  s.Selected_Frames = {1, 2};
  // Here the first size is the row length of Step_Params itself, giving 2 rows of 5, and zero
  // pixels suppress just the Counts table.
  Init_SXTAL_Numor(s, 5, 0, 2);
  EXPECT_TRUE(s.Selected_Frames.empty());
  ASSERT_EQ(s.Step_Params.size(), 2u);
  EXPECT_EQ(s.Step_Params[1].size(), 5u);
  EXPECT_TRUE(s.Counts.empty());
}

TEST(NumorRecords, AllocationReplacesTheWholeArray) {
  std::vector<SXTAL_Numor_Type> numors(3);
  numors[0].Counts.assign(1, std::vector<float>(4, 9.0f));
  // After the number of records come pixels, values per frame and frames, so pixels precede the
  // values, unlike in Init_SXTAL_Numor. The result is one frame of 4 zero counts and no step
  // table.
  Allocate_SXTAL_Numors(2, 4, 0, 1, numors);
  ASSERT_EQ(numors.size(), 2u);
  EXPECT_EQ(numors[0].Counts, std::vector<std::vector<float>>(1, std::vector<float>(4, 0.0f)));
  EXPECT_TRUE(numors[1].Step_Params.empty());
  std::vector<Powder_Numor_Type> powder(2);
  // A negative number of records empties the array instead of failing.
  Allocate_Powder_Numors(-1, 1, 1, 1, powder);
  EXPECT_TRUE(powder.empty());
}

// Builds a numor of two frames with six counts each and fills just the second, so reading the
// wrong frame would give zeros. The fraction .6 tells truncation from rounding: 1.6 becomes 1 or
// 2.
SXTAL_Numor_Type Frame_Numor(std::string_view header) {
  SXTAL_Numor_Type n;
  Init_SXTAL_Numor(n, 0, 6, 2);
  n.Header = Pad_Text(header, 32);
  for (int k = 0; k < 6; ++k) n.Counts[1][k] = static_cast<float>(k) + 0.6f;  // 0.6 1.6 ... 5.6
  return n;
}

TEST(NumorRecords, CountsOfAFrameFollowTheInstrumentLayout) {
  // image 2 x 3; year 98 at characters 22-23: first index fastest.
  const std::string year98 = std::string(21, ' ') + "98";
  // With 21 blanks in front, the two digits land on characters 22 and 23, counted from one.
  const std::string year05 = std::string(21, ' ') + "05";
  struct Case {
    std::string instrument, header;
    std::vector<std::vector<int32_t>> expected;
  };
  // With the first index fastest, count k goes to image[i][j] where k = i + 2j, so 2.6 at k = 2
  // lands in [0][1]. With the second fastest, k = 3i + j, and the same count lands in [0][2].
  const std::vector<Case> cases{
      {"K6  ", year98, {{0, 2, 4}, {1, 3, 5}}},     // truncated, first index fastest
      {"k23", year05, {{0, 1, 2}, {3, 4, 5}}},      // second index fastest
      {"k6", std::string(32, ' '), {{0, 1, 2}, {3, 4, 5}}},
      {"k27", year98, {{1, 3, 5}, {2, 4, 6}}},      // rounded, columns of the frame
  };
  for (const Case& c : cases) {
    Clear_Instrument_Error();
    // The value -1 can't come from the counts, so a pixel left unwritten would show.
    std::vector<std::vector<int32_t>> image(2, std::vector<int32_t>(3, -1));
    Get_Counts(2, Frame_Numor(c.header), c.instrument, image);
    EXPECT_FALSE(Instrument_Error()) << c.instrument;
    EXPECT_EQ(image, c.expected) << c.instrument;
  }
  std::vector<std::vector<float>> real(2, std::vector<float>(3));
  Get_Counts(2, Frame_Numor(year98), "k6", real);
  // A real image keeps the fraction: i = 1 and j = 2 select k = 1 + 2 * 2 = 5, whose count is 5.6.
  EXPECT_FLOAT_EQ(real[1][2], 5.6f);
}

TEST(NumorRecords, CountsRefuseUnknownInstrumentsBadFramesAndLargeImages) {
  struct Case {
    int32_t frame;
    std::string instrument;
    std::size_t ni, nj;
    std::string message;
  };
  // The leading blank in " k6" is enough to make the name unknown. Frames run from 1 to 2 here, so
  // 0 and 3 lie just outside, and 3 x 3 = 9 pixels exceed the 6 counts.
  const std::vector<Case> cases{
      {1, "k28_vb", 2, 3, "Can't read K28 Vertical Banana Detector data!"},
      {1, " k6", 2, 3, "Error in Get_Counts: Unknown machine!"},
      {0, "k27", 2, 3, "Error in Get_Counts: frame 0 is not a frame of numor 0"},
      {3, "k27", 2, 3, "Error in Get_Counts: frame 3 is not a frame of numor 0"},
      {1, "k6", 3, 3, "Error in Get_Counts: the image of 3 x 3 pixels is larger than a frame of 6 counts"},
  };
  for (const Case& c : cases) {
    Clear_Instrument_Error();
    // The image starts at 7, so the zeros checked below prove that a refusal clears it and leaves
    // no old picture behind.
    std::vector<std::vector<int32_t>> image(c.ni, std::vector<int32_t>(c.nj, 7));
    Get_Counts(c.frame, Frame_Numor(""), c.instrument, image);
    EXPECT_TRUE(Instrument_Error()) << c.instrument;
    EXPECT_EQ(Trim_Text(Instrument_Error_Text()), c.message);
    for (const auto& row : image) EXPECT_EQ(row, std::vector<int32_t>(c.nj, 0));
  }
}

TEST(NumorReports, PowderInformationWritesCountsTenALine) {
  Powder_Numor_Type p;
  Init_Powder_Numor(p, std::nullopt, 25, 2);
  p.Numor = 1234;
  p.Instrm = Pad_Text("K4", 12);
  p.Time = 2.5f;
  // This is the 25th count, the last of its frame. It prints as 3, where rounding half to even
  // would give 2.
  p.Counts[0][24] = 2.5f;  // half away from zero
  const auto info = Captured([&](int unit) { Write_Powder_Numor_Info(p, unit); });
  EXPECT_EQ(info[1], " ---  Information about the NUMOR:   1234 of instrument K4");
  EXPECT_EQ(info[6], "      INTRUMENT: K4          ");
  EXPECT_EQ(info[17], "    TIME(min):          2.500");
  // At ten counts a line, 25 counts take 3 lines and two frames take 6, after 31 lines of text.
  // The third line of frame 1 is therefore info[33], with five values.
  ASSERT_EQ(info.size(), 31u + 6u);
  EXPECT_EQ(info[33], "       0       0       0       0       3");
  const auto header = Captured([&](int unit) { Write_HeaderInfo_Powder_Numor(p, unit); });
  EXPECT_EQ(header[1], " ---  Header Information about the NUMOR:   1234 of instrument K4");
  EXPECT_EQ(header[11], "    TIME(seg):          2.500");
  EXPECT_EQ(header.size(), 17u);
}

TEST(NumorReports, SingleCrystalScanUnitsAndFrameLines) {
  Load_Default_Instrument();
  SXTAL_Numor_Type s;
  Init_SXTAL_Numor(s, 3, 2, 2);  // three values a frame: no motor positions
  s.Scan_Type = Pad_Text("phi", 8);
  s.Scans = {1.0f, 0.1f, 2.0f};
  s.UB[0] = {0.1f, 0.0f, 0.0f};
  // The third value equals the sum of the frame's counts, 20 + 21.5 = 41.5, so both whole-number
  // columns of the frame line print 42.
  s.Step_Params[0] = {1.0f, 1000.0f, 41.5f};
  s.Counts[0] = {20.0f, 21.5f};
  const auto header = Captured([&](int unit) { Write_HeaderInfo_SXTAL_Numor(s, unit); });
  EXPECT_EQ(header[10], "     SCAN_START:          1.000 r.l.u.");
  EXPECT_EQ(header[22], "     0.1000000   0.0000000   0.0000000");
  EXPECT_EQ(header.size(), 26u);
  // The unit beside the scan values follows the scan type, so the same record is reported again
  // with another type.
  s.Scan_Type = Pad_Text("omega", 8);
  const auto info = Captured([&](int unit) { Write_SXTAL_Numor_Info(s, unit); });
  EXPECT_EQ(info[12], "      ANGLE_PHI:          0.000 deg ");
  EXPECT_EQ(info[17], "     SCAN_START:          1.000 deg ");
  ASSERT_EQ(info.size(), 43u);  // the orientation block as in the header: eight lines
  EXPECT_EQ(info[41], "        1.00     1000.00      42      42");
  // The second frame was never filled and still gets its line, all zeros.
  EXPECT_EQ(info[42], "        0.00        0.00       0       0");
  // A null character would mean that unset text had reached the report.
  for (const auto& l : info) EXPECT_EQ(l.find('\0'), std::string::npos);
}

}  // namespace
}  // namespace orvl
