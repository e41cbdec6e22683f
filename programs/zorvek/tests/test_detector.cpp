// Tests of the detector-image mode: the (h,k,l) of pixels and the reciprocal-space grid
// of the synthetic numors against numpy, the refusals of grids that cannot be set up, the
// images of frames, projections and reciprocal cuts, the cross section and omega scan,
// the typed UB matrix, the zone surface, and the mode driven by a script from its menu
// command to its exit.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "kit/dialogs.hpp"
#include "kit/headless.hpp"
#include "kit/menus.hpp"
#include "kit/opengl.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/instrument/diffractometer_geometry.hpp"
#include "programs/zorvek/detector/detector.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace {

#include "programs/zorvek/tests/data/detector_reference.inc"
#include "programs/zorvek/tests/data/model3d_reference.inc"

namespace fs = std::filesystem;
using zv_test::Recorded;

// Three zeros are put in front, so the six-digit file name comes out right for three-digit
// numbers: 101 gives "000101".
std::string Numor_Path(int number) {
  return std::string(ORVL_TEST_DATA) + "/detector/000" + std::to_string(number);
}

// Holds the whole program state behind owner_, because Start replaces it with a new one. z() and
// d() are functions for that reason: a reference kept from before a second Start would point to a
// destroyed object.
class Detector : public ::testing::Test {
 protected:
  void SetUp() override { Start({}); }
  void TearDown() override { kit::Close_Kit(); }
  // SetUp has already run this with an empty script, so a test that needs answers calls it again,
  // before Show_Numor, whose work would otherwise be lost with the old state. The dialog is loaded
  // here because these tests call the mode's functions directly and not through its menu command.
  void Start(std::vector<std::string> script) {
    kit::Close_Kit();
    owner_ = std::make_unique<zv::Zorvek_Type>();
    zv_test::Start(z(), std::move(script), 1200, 800);
    kit::Load_Dialog(zv::Dialog_Det2D);
  }
  zv::Zorvek_Type& z() { return *owner_; }
  zv::Det2D_State_Type& d() { return owner_->Det2D; }
  /// Numor `number` read as the mode reads it, shown on the Fenlo detector.
  void Show_Numor(int number) {
    // Instrument names are padded with blanks to twelve characters, as "Istrel      " further down
    // is too.
    d().Instrument = "Fenlo       ";
    d().NPixX = d().NPixY = 32;
    d().HasDetector = true;
    // The image takes its size from NPixX and NPixY, so these must be set first.
    zv::Set_Det2D_Image_Size(d());
    d().Numors.resize(1);
    orvl::Read_SXTAL_Numor(Numor_Path(number), zv::Det2D_Reader_Name("Fenlo"), d().Numors[0]);
    ASSERT_FALSE(orvl::Instrument_Error()) << orvl::Instrument_Error_Text();
    // Looks the numor up by its number and leaves its place in CurNumor, counted from 1; 0 means
    // that none is current. Once Show_Numor is through, the library's global geometry and
    // orientation describe this numor, which Hkl_Of and the grid depend on.
    zv::Locate_Numor_In_List(d(), number);
    ASSERT_EQ(d().CurNumor, 1);
    zv::Show_Numor_Info(d());
  }
  std::unique_ptr<zv::Zorvek_Type> owner_;
};

// Takes the library's vector z1 for a pixel of a frame and multiplies it by the inverse UB matrix,
// which gives (h,k,l). The matrix comes from the global Current_Orientation, so a numor must have
// been shown before. Column, row and frame count from 1.
std::array<float, 3> Hkl_Of(const orvl::SXTAL_Numor_Type& n, int column, int row, int frame) {
  orvl::Geometry_Vector z1{};
  orvl::Get_Z1_From_Numor_Pixel(column, row, frame, n, z1);
  const auto& m = orvl::Current_Orientation.ub_inv;
  std::array<float, 3> h{};
  for (std::size_t i = 0; i < 3; ++i) h[i] = m[i][0] * z1[0] + m[i][1] * z1[1] + m[i][2] * z1[2];
  return h;
}

TEST_F(Detector, PixelsTurnIntoTheHklOfNumpy) {
  Show_Numor(101);
  EXPECT_EQ(orvl::PSD_Geometry.num_horiz, 32);
  EXPECT_FLOAT_EQ(orvl::PSD_Geometry.distance, 488.0f);
  for (const Pixel_Hkl& p : Ref_Pixels) {
    const auto h = Hkl_Of(d().Numors[0], p.column, p.row, p.frame);
    EXPECT_NEAR(h[0], p.h, 2e-4) << p.column << " " << p.row << " " << p.frame;
    EXPECT_NEAR(h[1], p.k, 2e-4) << p.column << " " << p.row << " " << p.frame;
    EXPECT_NEAR(h[2], p.l, 2e-4) << p.column << " " << p.row << " " << p.frame;
  }
}

// Builds the grid from the numor's frames and compares its limits, steps and bin counts with the
// reference. The brightest pixel is then followed by hand, from pixel to (h,k,l) to bin to place
// in Volume, so that an error in any of these steps shows up.
TEST_F(Detector, GridOfTheSyntheticNumorIsThatOfNumpyAndTheSpotLandsInItsBin) {
  Show_Numor(101);
  std::string message;
  ASSERT_TRUE(zv::Build_Reciprocal_Grid(d(), message)) << message;
  EXPECT_EQ(d().NH, Ref_Bins[0]);
  EXPECT_EQ(d().NK, Ref_Bins[1]);
  EXPECT_EQ(d().NL, Ref_Bins[2]);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(d().HklMin[i], Ref_Hkl_Min[i], 2e-4);
    EXPECT_NEAR(d().HklMax[i], Ref_Hkl_Max[i], 2e-4);
    EXPECT_NEAR(d().HklStep[i], Ref_Hkl_Step[i], 1e-5);
  }
  // Bin i holds the points nearest its own axis value.
  const auto spot = Hkl_Of(d().Numors[0], Ref_Spot[0], Ref_Spot[1], Ref_Spot[2]);
  EXPECT_EQ(zv::Det2D_Bin_Of(spot[0], d().HklMin[0], d().HklStep[0]), Ref_Spot_Bin[0]);
  EXPECT_EQ(zv::Det2D_Bin_Of(spot[1], d().HklMin[1], d().HklStep[1]), Ref_Spot_Bin[1]);
  EXPECT_EQ(zv::Det2D_Bin_Of(spot[2], d().HklMin[2], d().HklStep[2]), Ref_Spot_Bin[2]);
  // Volume runs fastest along h, then k, then l, while bins count from 1. In a grid of 3 x 4 x 2,
  // bin (2, 3, 2) lies at 1 + 3 * (2 + 4 * 1) = 19.
  const std::size_t at = static_cast<std::size_t>(Ref_Spot_Bin[0] - 1) +
                         static_cast<std::size_t>(d().NH) * (static_cast<std::size_t>(Ref_Spot_Bin[1] - 1) +
                                                            static_cast<std::size_t>(d().NK) * (Ref_Spot_Bin[2] - 1));
  // A bin holds the mean of the counts that fall into it, not their sum, so bins that catch many
  // points do not look brighter for it.
  EXPECT_NEAR(d().Volume.at(at), Ref_Spot_Mean, 1e-3);
  const auto brightest = std::max_element(d().Volume.begin(), d().Volume.end());
  EXPECT_EQ(static_cast<std::size_t>(brightest - d().Volume.begin()), at);
  // The axes start at the lower limits and reach the upper ones.
  EXPECT_FLOAT_EQ(d().AxisH.front(), d().HklMin[0]);
  // The axis has a whole number of steps, so its last value may miss the upper limit by up to half
  // a step.
  EXPECT_NEAR(d().AxisH.back(), d().HklMax[0], 0.5 * d().HklStep[0]);
  EXPECT_NEAR(d().AxisL.back(), d().HklMax[2], 0.5 * d().HklStep[2]);
}

TEST_F(Detector, FramesTurnedByMatrixGiveTheGridOfThePixelByPixelConversion) {
  Show_Numor(101);
  std::string message;
  ASSERT_TRUE(zv::Build_Reciprocal_Grid(d(), message)) << message;
  // A copy, because the second Build_Reciprocal_Grid writes its grid into the same state.
  const zv::Det2D_State_Type by_matrix = d();
  // The same frames as a q-scan, whose frames give all four angles: every pixel converted
  // by the instrument-data library.
  orvl::SXTAL_Numor_Type& n = d().Numors[0];
  n.Scan_Type = "q-scan  ";
  for (auto& row : n.Step_Params) {
    // Kept aside before the row is refilled: row[3] holds omega in the original layout, and the
    // q-scan layout puts another angle there and moves omega to row[4].
    const float omega = row[3];
    row.resize(7);
    row[3] = n.Angles[3], row[4] = omega, row[5] = n.Angles[1], row[6] = n.Angles[0];
  }
  ASSERT_TRUE(zv::Build_Reciprocal_Grid(d(), message)) << message;
  EXPECT_EQ(d().NH, by_matrix.NH);
  EXPECT_EQ(d().NK, by_matrix.NK);
  EXPECT_EQ(d().NL, by_matrix.NL);
  ASSERT_EQ(d().Volume.size(), by_matrix.Volume.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < d().Volume.size(); ++i) differ += std::fabs(d().Volume[i] - by_matrix.Volume[i]) > 1e-3f;
  // Rounding apart (a point on the edge of two bins), the grids are one.
  EXPECT_LE(differ, d().Volume.size() / 1000);
}

// Draws the surface of a zone around the spot, reads the finished frame back and measures the box
// of the pixels that differ from the background. Position and size are compared with the reference
// projection, and the number of tones shows that lighting was applied.
TEST_F(Detector, TheZoneSurfaceReadBackFillsTheBoxOfItsProjectionLit) {
  Start({});
  Show_Numor(101);
  d().CurFrame = Ref_Spot[2];
  d().IntensityScale = 1;
  zv::Fill_Detector_Image(z());
  kit::Window_Layout layout;
  layout.Width = 220;
  layout.Height = 280;
  d().SurfaceWindow = kit::Open_Child_Window(layout);
  // The zone is given as first and last column, then first and last row: here columns 12 to 20 and
  // rows 12 to 20.
  z().Plot.PlotZone = {12.0f, 20.0f, 12.0f, 20.0f};
  // The script is empty: the surface is drawn once, then its loop finds no message.
  EXPECT_THROW(zv::Show_Zone_Surface_GL(z()), kit::Kit_Failure);
  ASSERT_GT(d().SurfaceView, 0);
  const kit::Image_Type frame = kit::Shown_GL_Frame(d().SurfaceView);
  ASSERT_EQ(frame.Width, 220);
  ASSERT_EQ(frame.Height, 280);
  // The first pixel of the frame serves as background, so the surface must not reach that corner.
  // The mask drops the top byte and leaves the colour.
  const uint32_t background = frame.Pixels.front() & 0xFFFFFFu;
  double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
  std::set<uint32_t> tones;
  for (int32_t y = 0; y < frame.Height; ++y)
    for (int32_t x = 0; x < frame.Width; ++x) {
      const uint32_t p = frame.Pixels[static_cast<std::size_t>(y * frame.Width + x)] & 0xFFFFFFu;
      if (p == background) continue;
      // The right and bottom edges are taken one past the pixel, so that the box has the extent of
      // what is drawn: a single pixel at x = 10 gives 10 to 11, not a width of zero.
      left = std::min<double>(left, x), right = std::max<double>(right, x + 1);
      top = std::min<double>(top, y), bottom = std::max<double>(bottom, y + 1);
      tones.insert(p);
      // The material is blue: lit, its tones keep red and green below blue.
      EXPECT_LE((p >> 16) & 255u, p & 255u) << std::hex << p;
    }
  EXPECT_NEAR(left, Ref_Zone_Box[0], 1.5);
  EXPECT_NEAR(right, Ref_Zone_Box[1], 1.5);
  EXPECT_NEAR(top, Ref_Zone_Box[2], 1.5);
  EXPECT_NEAR(bottom, Ref_Zone_Box[3], 1.5);
  // A surface without lighting would come out in a single tone, and so pass the colour check above
  // but not this one.
  EXPECT_GT(tones.size(), 3u);
  zv::Close_Det2D_Surface_Window(d());
}

// The bin is the distance from the first axis value in steps, rounded, plus 1. For 1.051 that is
// 0.51 steps, rounded to 1, so bin 2; for 0.94 it is -0.6, rounded to -1, so bin 0. The result is
// not held to the grid: values below it give 0 or less, and the caller must check before using it
// as an index.
TEST(Detector_Bins, EachBinHoldsThePointsNearestItsAxisValue) {
  struct Case {
    float value;
    int32_t bin;
  };
  // Axis values 1.0, 1.1, 1.2 ...: halves go up.
  for (const Case& c : {Case{1.0f, 1}, Case{1.049f, 1}, Case{1.051f, 2}, Case{1.1f, 2}, Case{0.96f, 1},
                        Case{0.94f, 0}, Case{1.31f, 4}})
    EXPECT_EQ(zv::Det2D_Bin_Of(c.value, 1.0f, 0.1f), c.bin) << c.value;
}

TEST_F(Detector, GridsThatCannotBeSetUpAreRefusedWithAMessage) {
  Show_Numor(101);
  std::string message;
  // One frame: the centre frame is that frame, and the grid is built from it.
  orvl::SXTAL_Numor_Type one = d().Numors[0];
  // The frame count, the counts and the step parameters describe the same frames and are cut down
  // together.
  one.Num_Frames = 1;
  one.Counts.resize(1);
  one.Step_Params.resize(1);
  d().Numors[0] = one;
  ASSERT_TRUE(zv::Build_Reciprocal_Grid(d(), message)) << message;
  EXPECT_GT(d().NH * d().NK * d().NL, 1);
  // One pixel of one frame spreads nowhere: a step of 0 is refused.
  orvl::Set_PSD_Geometry(488.0f, 2.0f, 2.0f, 1, 1, 2);
  // The numor and NPixX are unchanged here; only the library's geometry was set to one pixel. That
  // the grid is now refused shows that the pixel counts are taken from PSD_Geometry, not from the
  // state.
  EXPECT_FALSE(zv::Build_Reciprocal_Grid(d(), message));
  EXPECT_NE(message.find("cannot be built"), std::string::npos) << message;
  // No numor, or a detector without pixels.
  d().CurNumor = 0;
  EXPECT_FALSE(zv::Build_Reciprocal_Grid(d(), message));
  // Made current again, so that the next refusal is due to the missing pixels alone.
  d().CurNumor = 1;
  orvl::Set_PSD_Geometry(488.0f, 2.0f, 2.0f, 0, 0, 2);
  EXPECT_FALSE(zv::Build_Reciprocal_Grid(d(), message));
}

// The list opens with "----" and then runs from 1973 to the year given. For 2026 that is 1 + 54 =
// 55 entries, for 2080 it is 1 + 108 = 109.
TEST(Detector_Years, TheYearListReachesThePresentYear) {
  const auto years = zv::Det2D_Year_List(2026);
  ASSERT_EQ(years.size(), 55u);
  EXPECT_EQ(years.front(), "----");
  EXPECT_EQ(years[1], "1973");
  EXPECT_EQ(years.back(), "2026");
  // Past 2071 the list goes on.
  EXPECT_EQ(zv::Det2D_Year_List(2080).back(), "2080");
  EXPECT_EQ(zv::Det2D_Year_List(2080).size(), 109u);
}

TEST_F(Detector, FramesProjectionsAndScalesMakeTheImage) {
  Show_Numor(101);
  d().CurFrame = Ref_Spot[2];
  zv::Fill_Detector_Image(z());
  // Column i and row j count from 1, and the image is stored row after row with 32 columns: pixel
  // (1, 2) is at index 32.
  const auto at = [&](int i, int j) { return d().Image[static_cast<std::size_t>(i - 1 + (j - 1) * 32)]; };
  EXPECT_EQ(at(Ref_Spot[0], Ref_Spot[1]), Ref_Bright);
  EXPECT_EQ(at(1, 1), Ref_Background);
  // The synthetic background rises by one count every eight rows; 31 / 8 is an integer division,
  // so row 32 has 3 more than row 1.
  EXPECT_EQ(at(1, 32), Ref_Background + 31 / 8);
  d().Projection = true;
  zv::Fill_Detector_Image(z());
  // A projection adds up the five frames of the numor.
  EXPECT_EQ(at(1, 1), 5 * Ref_Background);
  // The spot is bright in one frame; the other four add the background of its row.
  EXPECT_EQ(at(Ref_Spot[0], Ref_Spot[1]), Ref_Bright + 4 * (Ref_Background + (Ref_Spot[1] - 1) / 8));
  d().Projection = false;
  struct Case {
    int32_t scale;
    float expected;
  };
  // Scale 1 is the natural logarithm, 2 the square root and 0 the plain counts. The last case
  // leaves the scale at 0, so the checks that follow set their own.
  for (const Case& c : {Case{1, std::log(5000.0f)}, Case{2, std::sqrt(5000.0f)}, Case{0, 5000.0f}}) {
    d().IntensityScale = c.scale;
    zv::Fill_Detector_Image(z());
    EXPECT_FLOAT_EQ(at(Ref_Spot[0], Ref_Spot[1]), c.expected) << c.scale;
  }
  // The logarithm of counts below 1 and the root of counts of 0 or less are 0.
  d().Numors[0].Counts[2][0] = 0.5f;
  // Pixel (1, 1) of the third frame now holds 0.5, whose logarithm is about -0.69. The image gets
  // 0 instead, so no value on this scale is negative.
  d().IntensityScale = 1;
  zv::Fill_Detector_Image(z());
  EXPECT_EQ(at(1, 1), 0.0f);
  d().Numors[0].Counts[2][0] = -3.0f;
  // The root of -3 would be NaN and spread into whatever is worked out from the image.
  d().IntensityScale = 2;
  zv::Fill_Detector_Image(z());
  EXPECT_EQ(at(1, 1), 0.0f);
}

// The grid is made by hand so that a value tells its own place: 100 h + 10 k + l with indices from
// 0. A cut perpendicular to k then has h across and l upwards, and CurFrame picks the slice.
TEST_F(Detector, ReciprocalCutsAndProjectionsFollowTheView) {
  d().NH = 3, d().NK = 4, d().NL = 2;
  d().AxisH = {0.0f, 0.1f, 0.2f};
  d().AxisK = {1.0f, 1.5f, 2.0f, 2.5f};
  d().AxisL = {-1.0f, 1.0f};
  d().Volume.resize(24);
  for (int l = 0; l < 2; ++l)
    for (int k = 0; k < 4; ++k)
      for (int h = 0; h < 3; ++h) d().Volume[static_cast<std::size_t>(h + 3 * (k + 4 * l))] = 100.0f * h + 10.0f * k + l;
  d().Reciprocal = true;
  d().ViewH = d().ViewL = false;
  d().ViewK = true;
  d().CurFrame = 3;
  zv::Build_Reciprocal_Image(d());
  ASSERT_EQ(d().Image_NX, 3);
  ASSERT_EQ(d().Image_NY, 2);
  EXPECT_EQ(d().PixelsPerFrame, 6);
  // The limits are the first and last axis values of h, then those of l.
  EXPECT_EQ(d().ImageLimits, (std::array<float, 4>{0.0f, 0.2f, -1.0f, 1.0f}));
  EXPECT_EQ(d().Image[1 + 3 * 1], 100.0f + 20.0f + 1.0f);  // (h 2, l 2) of the slice k 3
  d().Projection = true;
  zv::Build_Reciprocal_Image(d());
  // The sum over the four k slices at h index 1 and l index 1: four times 101, and 10 * (0 + 1 + 2
  // + 3) = 60 on top.
  EXPECT_EQ(d().Image[1 + 3 * 1], 4 * 101.0f + 60.0f);
  // A grid not built gives an empty image, and a block of it reads nothing.
  d().Volume.clear();
  zv::Build_Reciprocal_Image(d());
  EXPECT_EQ(d().Image_NX, 0);
  int32_t i1 = 0, i2 = 0, j1 = 0, j2 = 0;
  zv::Det2D_Image_Block(d(), 0.0f, 1.0f, 0.0f, 1.0f, i1, i2, j1, j2);
  // An empty block is reported as a last index below the first, so that a loop from i1 to i2 does
  // not run at all.
  EXPECT_LT(i2, i1);
}

// Limits go to the nearest pixel and are then held to the image. 3.4 to 7.6 gives columns 3 to 8,
// and 2.5 goes up to row 3; -5 to 40 becomes 1 to 32.
TEST_F(Detector, ImageBlocksNeverLeaveTheImage) {
  struct Case {
    std::array<float, 4> limits;
    std::array<int32_t, 4> block;
  };
  d().NPixX = 32, d().NPixY = 16;
  zv::Set_Det2D_Image_Size(d());
  for (const Case& c : {Case{{1, 32, 1, 16}, {1, 32, 1, 16}}, Case{{-5, 40, 0.2f, 99}, {1, 32, 1, 16}},
                        Case{{3.4f, 7.6f, 2.5f, 9}, {3, 8, 3, 9}}}) {
    int32_t i1 = 0, i2 = 0, j1 = 0, j2 = 0;
    zv::Det2D_Image_Block(d(), c.limits[0], c.limits[1], c.limits[2], c.limits[3], i1, i2, j1, j2);
    EXPECT_EQ((std::array<int32_t, 4>{i1, i2, j1, j2}), c.block);
  }
  // No detector: the image has no pixels, the block none.
  d().NPixX = d().NPixY = 0;
  d().Image_NX = d().Image_NY = 0;
  d().Image.clear();
  int32_t i1 = 0, i2 = 0, j1 = 0, j2 = 0;
  // Even with the limits the wrong way round, an image without pixels gives an empty block and not
  // pixel 1.
  zv::Det2D_Image_Block(d(), 1.0f, 0.0f, 1.0f, 0.0f, i1, i2, j1, j2);
  EXPECT_LT(i2, i1);
}

TEST_F(Detector, CrossSectionsInterpolateInsideTheImageOnly) {
  d().Instrument = "Fenlo       ";
  d().NPixX = d().NPixY = 8;
  zv::Set_Det2D_Image_Size(d());
  // A plane z = 10 x + y: the bilinear interpolation is exact.
  for (int j = 1; j <= 8; ++j)
    for (int i = 1; i <= 8; ++i) d().Image[static_cast<std::size_t>(i - 1 + 8 * (j - 1))] = 10.0f * i + j;
  // Fifty points from (1, 2) to (7.5, 5), within the 8 x 8 image, so that each lies in a cell with
  // four corners to interpolate between.
  for (std::size_t p = 0; p < 50; ++p) d().CutPoints[p] = {1.0f + 6.5f * p / 49.0f, 2.0f + 3.0f * p / 49.0f};
  zv::Calc_Det2D_Cut(d());
  for (std::size_t p = 0; p < 50; ++p)
    EXPECT_NEAR(d().CutProfile[p], 10.0f * d().CutPoints[p][0] + d().CutPoints[p][1], 1e-3) << p;
  // The profile array is longer than the fifty samples; what lies behind them stays 0.
  EXPECT_EQ(d().CutProfile[55], 0.0f);
  // A line of zero length: its points lie in no cell.
  for (auto& c : d().CutPoints) c = {0.0f, 0.0f};
  zv::Calc_Det2D_Cut(d());
  // The zeros must be written: the profile still held the values of the line before.
  for (std::size_t p = 0; p < 50; ++p) EXPECT_EQ(d().CutProfile[p], 0.0f);
  // Reciprocal bins are cells of their own width.
  d().AxisX = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f};
  d().CutPoints[0] = {0.25f, 1.0f};
  zv::Calc_Det2D_Cut(d());
  // x = 0.25 lies halfway between the axis values 0 and 0.5, that is between columns 1 and 2. In
  // row 1 these hold 11 and 21, so the result is 16.
  EXPECT_NEAR(d().CutProfile[0], 0.5f * (11.0f + 21.0f), 1e-4);
  // Another instrument keeps the profile of the last computation.
  d().Instrument = "Istrel      ";
  d().CutPoints[0] = {3.0f, 3.0f};
  zv::Calc_Det2D_Cut(d());
  // The cut point has moved, but for this instrument the computation leaves the profile alone, so
  // the 16 from before is still there.
  EXPECT_NEAR(d().CutProfile[0], 16.0f, 1e-4);
}

// With ViewKind 1 the same function fills OmegaScan in place of a cut. The intensity of a frame is
// read from the third of its step parameters and goes through the same scales as the image: 0, 4
// and 9 give the roots 0, 2 and 3.
TEST_F(Detector, OmegaScansTakeTheFrameIntensitiesOnEveryScale) {
  Show_Numor(101);
  d().NFrames = 3;
  d().ViewKind = 1;
  d().Numors[0].Step_Params[0][2] = 0.0f;
  d().Numors[0].Step_Params[1][2] = 4.0f;
  d().Numors[0].Step_Params[2][2] = 9.0f;
  d().IntensityScale = 2;
  zv::Calc_Det2D_Cut(d());
  EXPECT_EQ(d().OmegaScan, (std::vector<float>{0.0f, 2.0f, 3.0f}));
  d().IntensityScale = 1;
  d().Numors[0].Step_Params[1][2] = 1.0f;
  zv::Calc_Det2D_Cut(d());
  EXPECT_EQ(d().OmegaScan[0], 0.0f);
  // The logarithm of 1 is 0 by itself; the intensity 0 before it is below 1 and is set to 0.
  EXPECT_EQ(d().OmegaScan[1], 0.0f);
  // A frame count past the numor's frames reads no frame that is not there.
  d().NFrames = 9;
  zv::Calc_Det2D_Cut(d());
  // The scan keeps the length asked for, and the places beyond the numor's five frames are filled
  // with 0.
  EXPECT_EQ(d().OmegaScan.size(), 9u);
  EXPECT_EQ(d().OmegaScan[8], 0.0f);
}

// Writes a matrix as text and reads it back. Both line ends must be accepted, and UB is emptied in
// between so that old values cannot make the comparison pass.
TEST_F(Detector, TypedUBMatricesAreReadRowByRow) {
  const orvl::Matrix_3<float> ub{{{0.1f, 0.2f, 0.3f}, {-0.4f, 0.5f, 0.6f}, {0.7f, 0.8f, -0.9f}}};
  for (const char* end : {"\n", "\r\n"}) {
    const std::string text = zv::Det2D_UB_Text(ub, end);
    // Three numbers of ten characters with six decimals make up a row. That is enough for these
    // elements to come back as exactly the same floats.
    EXPECT_EQ(text.substr(0, 30), "  0.100000  0.200000  0.300000");
    d().UB = {};
    ASSERT_TRUE(zv::Read_Det2D_UB_Text(d(), text)) << text;
    EXPECT_EQ(d().UB, ub);
  }
  // A row that fails keeps its old values; the others are read.
  d().UB = ub;
  // A false result does not mean that nothing was changed: rows 1 and 3 are already in UB, so a
  // caller that wants all or nothing has to keep a copy.
  EXPECT_FALSE(zv::Read_Det2D_UB_Text(d(), "1 2 3\nx y z\n7 8 9"));
  EXPECT_EQ(d().UB[0], (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(d().UB[1], ub[1]);
  EXPECT_EQ(d().UB[2], (std::array<float, 3>{7, 8, 9}));
}

TEST_F(Detector, ZoneSurfacesNeedFourPixelsEachWayAndKeepToTheDetector) {
  // The answer is for the message box of the refused zone at the end. This call makes a new state,
  // so it has to come before the numor is shown.
  Start({"answer ok"});
  Show_Numor(101);
  d().CurFrame = 3;
  zv::Fill_Detector_Image(z());
  const int32_t view = kit::Open_GL_Offscreen(220, 280);
  ASSERT_GT(view, 0);
  int32_t nv = 0, nf = 0;
  z().Plot.PlotZone = {3.0f, 6.0f, 10.0f, 13.0f};
  ASSERT_TRUE(zv::Build_Zone_Surface(z(), nv, nf));
  // Columns 3 to 6 and rows 10 to 13 are 4 x 4 pixels, one vertex for each; between them lie 3 x 3
  // cells, one facet for each.
  EXPECT_EQ(nv, 16);
  EXPECT_EQ(nf, 9);
  z().Plot.PlotZone = {-4.0f, 5.0f, 28.0f, 40.0f};
  ASSERT_TRUE(zv::Build_Zone_Surface(z(), nv, nf));
  // Cut to the detector, the zone is columns 1 to 5 and rows 28 to 32.
  EXPECT_EQ(nv, 5 * 5);
  z().Plot.PlotZone = {3.0f, 5.0f, 10.0f, 20.0f};
  // Columns 3 to 5 are three pixels, one too few, although there are rows enough.
  EXPECT_FALSE(zv::Build_Zone_Surface(z(), nv, nf));
  EXPECT_TRUE(Recorded("box information|Information Message|You need to increase the zone to PLOT -> ok"));
  kit::Release_GL(view);
}

}  // namespace

namespace {

// Runs the mode from its menu command. The kit is not started in SetUp, since each test brings its
// own script. z is bound once to the first state: a test that puts a new one into owner_ must not
// use z afterwards.
class Detector_Mode : public ::testing::Test {
 protected:
  void TearDown() override { kit::Close_Kit(); }
  /// A folder holding the two synthetic numors and a file whose name is no number.
  fs::path Data_Folder() {
    const fs::path f = scratch_.path() / "numors";
    fs::create_directories(f);
    for (const char* n : {"000101", "000102"}) fs::copy_file(fs::path(ORVL_TEST_DATA) / "detector" / n, f / n);
    std::ofstream(f / "notes.txt") << "not a numor\n";
    return f;
  }
  zv_test::Environment_Guard guard_;
  zv_test::Scratch scratch_{"detector_mode"};
  std::unique_ptr<zv::Zorvek_Type> owner_ = std::make_unique<zv::Zorvek_Type>();
  zv::Zorvek_Type& z = *owner_;
};

// A whole session in one script: numors 101 and 102 are read, frame and numor are stepped forward
// and back, the grid is built, a line is dragged for the cut, and the main window is closed. Since
// the mode ends by itself, Command returns here, unlike in the tests whose scripts run out.
TEST_F(Detector_Mode, ScriptedNumorsAreSteppedGriddedAndCut) {
  const fs::path folder = Data_Folder();
  zv_test::Start(z, {"option 1577 3", "answer ok",                       // Fenlo, no instrument folder
                     "button 1578", "folder " + folder.string(),          // the data directory
                     "field 1583 102", "button 1584",                     // read 101 to 102
                     "button 2018", "button 2016", "button 2019", "button 2017",
                     "option 1648 2",                                     // reciprocal space
                     "button 2024",                                       // the brightest slice
                     "tool 40181", "window 3", "press 1 0.3 0.5", "move 0.5 0.55", "release 1 0.7 0.6",
                     "move 0.5 0.5",
                     "window 1", "close", "answer ok"},
                 1200, 800);
  std::vector<int32_t> frames;
  zv_test::Command(z, zv::Cmd_Detector_Mode);
  const zv::Det2D_State_Type& d = z.Det2D;
  EXPECT_TRUE(Recorded("box information|Information Message| Leaving 2D mode -> ok"));
  // The kit's record is printed on failure only, as it shows how far the script got.
  if (::testing::Test::HasFailure())
    for (const std::string& l : kit::Headless_Record()) std::cerr << l << "\n";
  ASSERT_EQ(d.Numors.size(), 2u);
  EXPECT_EQ(d.Numors[1].Numor, 102);
  EXPECT_TRUE(d.NumorsRead);
  EXPECT_EQ(d.NumorNo, 101);
  // Stepping to 102 and back leaves the first numor current, which is the one the grid below is
  // made from.
  EXPECT_EQ(d.CurNumor, 1);
  // The grid of numor 101, as numpy made it; the slice shown is the spot's.
  EXPECT_TRUE(d.Reciprocal);
  EXPECT_TRUE(d.GridReady);
  EXPECT_EQ(d.NH, Ref_Bins[0]);
  EXPECT_EQ(d.NK, Ref_Bins[1]);
  EXPECT_EQ(d.NL, Ref_Bins[2]);
  // In reciprocal space CurFrame counts the slices of the grid, no longer the frames of the scan.
  // The button for the brightest slice has set it to the l bin of the spot.
  EXPECT_EQ(d.CurFrame, Ref_Spot_Bin[2]);
  EXPECT_NE(z.Plot.PlotTitle.find("Reciprocal Space contour plot cut at qL:"), std::string::npos) << z.Plot.PlotTitle;
  // The cut along the dragged line: 50 samples inside the picture.
  const auto& p = d.CutPoints;
  EXPECT_LT(p.front()[0], p.back()[0]);
  // Only the first fifty values are samples of the cut.
  EXPECT_GT(*std::max_element(d.CutProfile.begin(), d.CutProfile.begin() + 50), 0.0f);
  // The mode left everything as it found it.
  EXPECT_EQ(d.CutWindow, -1);
  EXPECT_FALSE(kit::Window_Exists(1));
  EXPECT_EQ(z.Plot.PlotMode, "none");
}

}  // namespace

namespace {

// Each case reads the same two numors, applies its steps and looks at the numor and frame reached.
// Steps past an end stay there: the next frame after the last of five is still 5, the one before
// the first is still 1, and the numor after 102 is still 102.
TEST_F(Detector_Mode, NumorsAndFramesStepWithinWhatWasRead) {
  struct Case {
    std::vector<std::string> steps;
    int32_t numor, frame;
  };
  const fs::path folder = Data_Folder();
  for (const Case& c : {Case{{}, 101, Ref_Spot[2]}, Case{{"button 2018"}, 101, Ref_Spot[2] + 1},
                        Case{{"button 2020", "button 2018"}, 101, 5}, Case{{"button 2018", "button 2022", "button 2016"}, 101, 1},
                        Case{{"button 2019", "button 2019"}, 102, Ref_Spot[2]}, Case{{"button 2021", "button 2023"}, 101, 3},
                        Case{{"button 2019", "button 2018", "button 2024"}, 102, Ref_Spot[2]}}) {
    std::vector<std::string> script{"option 1577 3", "answer ok", "button 1578", "folder " + folder.string(),
                                    "field 1583 102", "button 1584"};
    script.insert(script.end(), c.steps.begin(), c.steps.end());
    // Each case gets a new state, so nothing carries over from the steps before.
    owner_ = std::make_unique<zv::Zorvek_Type>();
    zv::Zorvek_Type& zz = *owner_;
    zv_test::Start(zz, script, 1200, 800);
    // The script ends inside the mode: its state is what the steps left.
    EXPECT_THROW(zv_test::Command(zz, zv::Cmd_Detector_Mode), kit::Kit_Failure);
    EXPECT_EQ(zz.Det2D.NumorNo, c.numor) << c.steps.size();
    EXPECT_EQ(zz.Det2D.CurFrame, c.frame) << c.steps.size();
    EXPECT_EQ(zz.Det2D.NFrames, 5);
    kit::Close_Kit();
  }
}

// A numor with a number damaged is refused naming the numor and its line.
TEST_F(Detector_Mode, ADamagedNumorIsRefusedNamingItsFileAndLine) {
  const fs::path folder = scratch_.path() / "damaged";
  fs::create_directories(folder);
  std::ifstream in(fs::path(ORVL_TEST_DATA) / "detector" / "000101");
  std::ofstream out(folder / "000101");
  int line = 0;
  for (std::string l; std::getline(in, l);) {
    // Lines count from 1. The character right after the ten of "2.00000000" is overwritten, so the
    // line keeps its length and just this one number becomes unreadable.
    if (++line == 19) l.replace(l.find("2.00000000") + 10, 1, "x");  // "2.00000000x"
    out << l << "\n";
  }
  // Closed by hand, so that the copy is completely on disk before the mode reads it.
  out.close();
  zv_test::Start(z, {"option 1577 3", "answer ok", "button 1578", "folder " + folder.string(), "button 1584",
                     "answer ok"},
                 1200, 800);
  // The mode does not end on a refused numor: it shows the message and waits for the next event,
  // which the script no longer has.
  EXPECT_THROW(zv_test::Command(z, zv::Cmd_Detector_Mode), kit::Kit_Failure);
  EXPECT_FALSE(z.Det2D.NumorsRead);
  const std::vector<std::string> boxes = zv_test::Recorded_With("box information|Information Message|");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find((folder / "000101").string() + ": "), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("line 19"), std::string::npos) << boxes[0];
}

// The pointer events come before any data is chosen, so there is no picture to read a position or
// an intensity from, and no status text may be written. Choosing a folder with a single file then
// fills both ends of the range with its number.
TEST_F(Detector_Mode, AOneFileFolderPresetsItsNumorAndThePointerReadsNothingBeforeAPicture) {
  const fs::path folder = scratch_.path() / "one";
  fs::create_directories(folder);
  fs::copy_file(fs::path(ORVL_TEST_DATA) / "detector" / "000101", folder / "000101");
  zv_test::Start(z, {"window 3", "move 0.5 0.5", "press 1 0.5 0.5", "release 1 0.5 0.5", "option 1577 3",
                     "answer ok", "button 1578", "folder " + folder.string()},
                 1200, 800);
  EXPECT_THROW(zv_test::Command(z, zv::Cmd_Detector_Mode), kit::Kit_Failure);
  EXPECT_FALSE(z.Det2D.Drawn);
  EXPECT_TRUE(zv_test::Recorded_With("status 3 ").empty());
  // The script ran out inside the mode, so its dialog is still there; it is selected because
  // Get_Integer names just the control.
  kit::Select_Dialog(zv::Dialog_Det2D);
  int32_t from = 0, to = 0;
  ASSERT_TRUE(kit::Get_Integer(zv::Det2D_Read_From, from));
  ASSERT_TRUE(kit::Get_Integer(zv::Det2D_Read_To, to));
  EXPECT_EQ(from, 101);
  EXPECT_EQ(to, 101);
  EXPECT_EQ(z.Det2D.FileCount, 1);
}

// The range asked for reaches 125, but the list holds no numor of a number above 102. The first
// step goes to 102; the second looks for the following numbers, finds none and ends in the error
// message.
TEST_F(Detector_Mode, StepsToNumorsNeverReadGiveUpAfterElevenLookUps) {
  // A third file carries numor 101 again under the name 125: numbers 103 to 125 are never read.
  const fs::path folder = Data_Folder();
  fs::copy_file(folder / "000101", folder / "000125");
  zv_test::Start(z, {"option 1577 3", "answer ok", "button 1578", "folder " + folder.string(), "field 1583 125",
                     "button 1584", "button 2019", "button 2019", "answer ok"},
                 1200, 800);
  EXPECT_THROW(zv_test::Command(z, zv::Cmd_Detector_Mode), kit::Kit_Failure);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Searched Numor is not loaded in the list, change the range and "
                       "re-start reading! -> ok"));
  EXPECT_EQ(z.Det2D.NumorNo, 125);
  // No numor is current after the failed search, the state in which Build_Reciprocal_Grid refuses
  // to work.
  EXPECT_EQ(z.Det2D.CurNumor, 0);
  if (::testing::Test::HasFailure())
    for (const std::string& l : kit::Headless_Record()) std::cerr << l << "\n";
}

}  // namespace

namespace {

// The program itself on the bundled scripts: the detector mode prints the grid that numpy
// made, and the 3-D model of the scan is saved, printed and read back.
TEST(Detector_Program, BundledScriptsGridTheNumorsAndSaveTheModelOfTheScan) {
  // Starts the program itself through the shell, with KIT_SCRIPT naming the script it plays. It
  // works on a copy of the examples and with HOME set to the scratch folder, so that its output
  // and settings do not land among the sources or in the user's home.
  zv_test::Environment_Guard guard;
  zv_test::Scratch scratch("detector_program");
  fs::copy(fs::path(ZV_EXAMPLES_DIR) / "zorvek", scratch.path(), fs::copy_options::recursive);
  const std::string run = "cd '" + scratch.path().string() + "' && HOME='" + scratch.path().string() +
                          "' KIT_SCRIPT=detector.script '" + ZORVEK_EXE + "' > out.txt 2> err.txt";
  ASSERT_EQ(std::system(run.c_str()), 0) << zv_test::Read_Lines(scratch.path() / "err.txt").size();
  const auto out = zv_test::Read_Lines(scratch.path() / "out.txt");
  bool seen = false;
  for (const std::string& l : out) {
    if (l.rfind("        h-min(r.l.u.) : ", 0) != 0) continue;
    // The label searched for is 24 characters long; behind it stand the three lower limits.
    std::istringstream in(l.substr(24));
    double h = 0, k = 0, m = 0;
    in >> h >> k >> m;
    EXPECT_NEAR(h, Ref_Hkl_Min[0], 2e-4);
    EXPECT_NEAR(k, Ref_Hkl_Min[1], 2e-4);
    EXPECT_NEAR(m, Ref_Hkl_Min[2], 2e-4);
    seen = true;
  }
  // Without this flag, output that lacks the line would pass, since the comparisons above would
  // never run.
  EXPECT_TRUE(seen);
  EXPECT_NE(std::find(out.begin(), out.end(), "record: box information|Information Message| Leaving 2D mode -> ok"),
            out.end());
  const fs::path scan = scratch.path() / "scan";
  // The second run works inside the scan folder, so its script is named one level up and the model
  // files are written beside the data.
  const std::string model = "cd '" + scan.string() + "' && HOME='" + scratch.path().string() +
                            "' KIT_SCRIPT=../model3d.script '" + ZORVEK_EXE + "' scan_01.xys > out.txt 2> err.txt";
  ASSERT_EQ(std::system(model.c_str()), 0);
  ASSERT_TRUE(fs::exists(scan / "scan_model.w3d"));
  EXPECT_GT(fs::file_size(scan / "scan_model.ps"), 1000u);
  kit::Start_Kit(kit::Headless_Backend({}, "test"), {"zorvek"});
  // The model is read into a GL view, so one has to be open before Load_W3d.
  const int32_t view = kit::Open_GL_Offscreen(64, 64);
  ASSERT_TRUE(kit::Load_W3d((scan / "scan_model.w3d").string())) << kit::Kit_Error_Text();
  // A surface of 499 x 10 points has 4990 vertices and 498 x 9 = 4482 cells, each a facet. The 16
  // vertices and 12 facets on top belong to the rest of the model, making 5006 and 4494.
  EXPECT_EQ(kit::Model3D_Info().Vertices, 499 * 10 + 16);
  EXPECT_EQ(kit::Model3D_Info().Facets, 498 * 9 + 12);
  kit::Release_GL(view);
  kit::Close_Kit();
}

}  // namespace
