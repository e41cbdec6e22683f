// Tests of the main picture: the bundled refinement profile drawn headless and read
// from the bitmap's display list (one curve per shown profile, the marks at the file's
// reflection positions, the frame and the legends), the picture against its golden
// copy, the redraw dispatch and the overlays of the calculation tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <tuple>

#include "kit/gfx/gfx_state.hpp"
#include "kit/gfx/tests/gfx_fixture.hpp"
#include "kit/menus.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/engine/plot_graph2d.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using kit::gfx::Item_Kind;
using kit::gfx::Item_Type;

constexpr int32_t W = 1200, H = 800;

using zv_test::Bundled_Prf;

std::string Data(const std::string& name) { return std::string(ORVL_TEST_DATA) + "/" + name; }

uint32_t Item_Colour(int32_t rgb) {  // the display list holds 0xRRGGBB
  return static_cast<uint32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

class Picture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Bundled_Prf().empty()) << "the refinement program did not run";
    zv_test::Start(z, {}, W, H);
  }
  void TearDown() override { kit::Close_Kit(); }
  const kit::gfx::Display_List& Bitmap_List() { return kit::gfx::Gfx().Bitmaps.at(z.Plot.WinBitmap).List; }
  std::vector<const Item_Type*> Paths(uint32_t colour, std::size_t points) {
    std::vector<const Item_Type*> out;
    for (const Item_Type& i : Bitmap_List())
      if (i.Kind == Item_Kind::Path && i.Colour == colour && (points == 0 || i.Points.size() == points))
        out.push_back(&i);
    return out;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const Item_Type& i : Bitmap_List())
      if (i.Kind == Item_Kind::Text) out.push_back(i.Text);
    return out;
  }
  void Load_Bundled() {
    zv::Open_Prf_File(z, Bundled_Prf());
    ASSERT_EQ(z.Store.N_Profiles, 1);
    zv::Plot_ReMake(z);
  }
  double Pixel_X(double x) const {
    const auto& l = z.Limits;
    return (0.15 + 0.7 * (x - l.FrameXmin) / (l.FrameXmax - l.FrameXmin)) * W;
  }
  std::unique_ptr<zv::Zorvek_Type> owner_ = std::make_unique<zv::Zorvek_Type>();
  zv::Zorvek_Type& z = *owner_;
};

// Relative luminance of an RGB value (red + 256 green + 65536 blue), as contrast is rated.
double Luminance(int32_t rgb) {
  const auto channel = [](int32_t c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(rgb & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel((rgb >> 16) & 0xFF);
}

TEST(Profile_Colours, EveryDefaultCurveIsDarkerThanTheFrameAndTheYellowOnesReadable) {
  zv::Preferences_Type p;
  zv::Init_Plot_Colours(p);
  const double frame = Luminance(p.Graph2D_ForeColour);
  for (std::size_t i = 0; i < p.ProfileStyle.size(); ++i) {
    EXPECT_LT(Luminance(p.ProfileStyle[i].line_colour), frame) << "profile " << i + 1;
    EXPECT_EQ(p.ProfileStyle[i].marker_colour, p.ProfileStyle[i].line_colour);
  }
  for (std::size_t i : {2u, 8u})
    EXPECT_GE((frame + 0.05) / (Luminance(p.ProfileStyle[i].line_colour) + 0.05), 3.0) << "profile " << i + 1;
}

TEST_F(Picture, BundledProfileHoldsItsCurvesMarksFrameAndLegend) {
  Load_Bundled();
  EXPECT_EQ(z.Plot.PlotMode, "single");
  EXPECT_EQ(z.Store.Main_PRF_Slot, 1);
  const orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z.Store, 1);
  const zv::Profile_Info_Type& info = zv::Slot_Info(z.Store, 1);
  const auto npts = static_cast<std::size_t>(p.npts);
  const zv::Preferences_Type& pr = z.Plot.Prefs;
  // Observed (style 1), calculated and difference curves, one path each.
  EXPECT_EQ(Paths(Item_Colour(pr.ProfileStyle[0].line_colour), npts).size(), 1u);
  EXPECT_EQ(Paths(Item_Colour(pr.Ycalc_Colour), npts).size(), 1u);
  EXPECT_EQ(Paths(Item_Colour(pr.Ydiff_Colour), npts).size(), 1u);
  // One mark per reflection of the file, at its position, in the row of its phase.
  std::vector<double> marks;  // below the pattern (the legend shows two more)
  for (const Item_Type* i : Paths(Item_Colour(pr.Refl_Colour), 2))
    if (std::fabs(i->Points[0].X - i->Points[1].X) < 1e-6 && i->Points[0].Y > 0.5 * H) marks.push_back(i->Points[0].X);
  ASSERT_GT(info.n_reflections, 100);
  ASSERT_EQ(marks.size(), static_cast<std::size_t>(info.n_reflections));
  for (int32_t j = 0; j < info.n_reflections; ++j)
    EXPECT_NEAR(marks[static_cast<std::size_t>(j)], Pixel_X(info.refl_position[static_cast<std::size_t>(j)]), 1e-3);
  // The frame: a closed black path of width 2 round the plot area.
  bool frame = false;
  for (const Item_Type& i : Bitmap_List())
    if (i.Kind == Item_Kind::Path && i.Closed && i.Colour == 0 && i.Width == 2.0 && i.Points.size() == 4) {
      double x1 = W, x2 = 0, y1 = H, y2 = 0;
      for (const auto& q : i.Points) {
        x1 = std::min(x1, q.X), x2 = std::max(x2, q.X), y1 = std::min(y1, q.Y), y2 = std::max(y2, q.Y);
      }
      frame = std::fabs(x1 - 180) < 0.5 && std::fabs(x2 - 1020) < 0.5 && std::fabs(y1 - 120) < 0.5 &&
              std::fabs(y2 - 680) < 0.5;
    }
  EXPECT_TRUE(frame);
  const std::vector<std::string> texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "pbso4_excluded.prf"), texts.end()) << "the legend";
  EXPECT_NE(std::find(texts.begin(), texts.end(), zv::Title_Without_Cell(p.title)), texts.end()) << "the title";
  EXPECT_NE(std::find(texts.begin(), texts.end(), orvl::Trim_Text(z.Plot.xlegend)), texts.end());
  // The window shows the bitmap, and the frame limits are the window's.
  EXPECT_EQ(kit::Window_Image(kit::Main_Window).Pixels, kit::Bitmap_Image(z.Plot.WinBitmap).Pixels);
  EXPECT_EQ(z.Limits.FrameXmin, z.Limits.XminPlot);
  EXPECT_EQ(z.Limits.FrameYmin, z.Limits.YminPRF);
}

TEST(Small_Window, TheTextsOfThePlotStayReadableInAWindowTwoHundredPixelsHigh) {
  ASSERT_FALSE(Bundled_Prf().empty()) << "the refinement program did not run";
  auto owner = std::make_unique<zv::Zorvek_Type>();
  zv::Zorvek_Type& z = *owner;
  zv_test::Start(z, {}, 900, 200);
  zv::Open_Prf_File(z, Bundled_Prf());
  zv::Plot_ReMake(z);
  int texts = 0, numbers = 0;
  for (const Item_Type& i : kit::gfx::Gfx().Bitmaps.at(z.Plot.WinBitmap).List) {
    if (i.Kind != Item_Kind::Text || i.Text.empty()) continue;
    ++texts;
    numbers += i.Text.find_first_not_of("0123456789.-+ ") == std::string::npos;
    EXPECT_GE(i.Char_Height, 9.0 - 1e-9) << "\"" << i.Text << "\"";
  }
  EXPECT_GT(numbers, 5) << "the tick labels";
  EXPECT_GT(texts, numbers);
  kit::Close_Kit();
}

TEST_F(Picture, BundledProfileMatchesItsGoldenPicture) {
  Load_Bundled();
  const std::string golden = Data("pbso4_excluded_golden.png");
  if (std::getenv("ZV_WRITE_GOLDEN")) {
    ASSERT_TRUE(kit::Save_Window_Png(kit::Main_Window, golden));
  }
  const kit::Image_Type expected = gfx_test::Read_Png(golden);
  ASSERT_EQ(expected.Width, W) << golden;
  const kit::Image_Type shown = kit::Window_Image(kit::Main_Window);
  EXPECT_LT(gfx_test::Mean_Difference(shown, expected), 1.0);
  // A plot drawn wrong (here: no curves) is far outside the tolerance.
  z.Store.Profile_Shown[0] = false;
  z.Plot.ShowYcalc = z.Plot.ShowYdiff = z.Plot.ShowRefl = false;
  zv::Plot_Draw_Mode(z);
  EXPECT_GT(gfx_test::Mean_Difference(kit::Window_Image(kit::Main_Window), expected), 1.0);
}

TEST_F(Picture, TheTitleIsWrittenAboveTheFrameWhateverTheUnitsOfTheData) {
  Load_Bundled();
  orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z.Store, 1);
  const std::string plain = p.title;
  const std::string long_title =
      "MnO antiferromagnet (type II, k = 1/2 1/2 1/2), neutrons 1.54 A, simulated, a title longer than the frame";
  struct Case {
    const char* what;
    float y1, y2;
    const std::string* title;
  };
  const auto& l = z.Limits;
  for (const Case& c : {Case{"2theta counts", l.YminPRF, l.YmaxPlot, &plain}, Case{"unit range", 0.0f, 1.0f, &plain},
                        Case{"time-of-flight counts", -2.0e5f, 3.0e6f, &plain},
                        Case{"long title", l.YminPRF, l.YmaxPlot, &long_title}}) {
    SCOPED_TRACE(c.what);
    p.title = *c.title;
    zv::plot_graph2d(z, 1, l.XminPlot, l.XmaxPlot, c.y1, c.y2);
    const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
    // The title's colour (128, 0, 64) is its own: every pixel of it lies above the frame
    // (from row 0.15 H down) and between its sides (0.15 W to 0.85 W).
    int inside = 0, outside = 0, left = W, right = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if ((gfx_test::Pixel(image, x, y) & 0xFFFFFF) == 0x800040u) {
          const bool in = y < 0.15 * H && x >= 0.15 * W && x <= 0.85 * W;
          ++(in ? inside : outside);
          left = std::min(left, x), right = std::max(right, x);
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    EXPECT_NEAR(0.5 * (left + right), 0.5 * W, 0.02 * W) << "centred over the frame";
  }
}

TEST_F(Picture, TheLegendNamesEachCurveAndPhaseAndStaysInsideTheFrame) {
  zv_test::Scratch scratch("two_phases");
  const std::string two = zv_test::Refine_Example(scratch.path(), "corundum_silicon_neutron", "al2o3_si.pcr",
                                                  "al2o3_si.dat");
  ASSERT_FALSE(two.empty());
  const zv::Preferences_Type& pr = z.Plot.Prefs;
  struct Case {
    std::string prf;
    std::vector<std::string> marks;  // the legend's lines of the reflections
  };
  for (const Case& c : {Case{two, {"Reflections, phase 1", "Reflections, phase 2"}},
                        Case{Data("layout_a.prf"), {"Reflections, phase 1", "Nuclear + magnetic"}}}) {
    SCOPED_TRACE(c.prf);
    zv::Clear_All_Profiles(z);
    zv::Open_Prf_File(z, c.prf);
    ASSERT_EQ(zv::Slot_Info(z.Store, 1).n_phases, 2);
    zv::Plot_ReMake(z);
    z.Plot.ShowBackg = true;
    std::vector<std::string> expected{"Ycalc", "Yobs-Ycalc", "Background"};
    expected.insert(expected.end(), c.marks.begin(), c.marks.end());
    // In the frame on the left, on the right, with a long name; right of the frame.
    for (const auto& [position, file, left, right] :
         {std::tuple{3, std::string("a.prf"), 0.15 * W, 0.85 * W}, {2, std::string("a.prf"), 0.15 * W, 0.85 * W},
          {3, std::string(90, 'n') + ".prf", 0.15 * W, 0.85 * W}, {4, std::string("a.prf"), 0.85 * W, 1.0 * W}}) {
      SCOPED_TRACE(std::to_string(position) + " " + file.substr(0, 8));
      z.Plot.Prefs.Legend_Position = position;
      zv::Slot_Info(z.Store, 1).file_name = file;
      zv::Plot_Draw_Mode(z);
      std::vector<std::string> names;
      for (const Item_Type& i : Bitmap_List()) {
        // The legend's texts: upright and left-aligned, between the title and the x axis.
        if (i.Kind != Item_Kind::Text || i.Align != kit::Text_Align::Left ||
            i.Direction != kit::Text_Direction::Upright || i.Points[0].Y < 0.15 * H || i.Points[0].Y > 0.85 * H)
          continue;
        names.push_back(i.Text);
        EXPECT_GE(i.Points[0].X, left) << i.Text;
        EXPECT_LE(i.Points[0].X + static_cast<double>(i.Text.size()) * i.Char_Width, right) << i.Text;
      }
      ASSERT_EQ(names.size(), expected.size() + 1);
      EXPECT_EQ(names[0].substr(names[0].size() - 4), ".prf");
      if (position != 4) {
        EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.end()), expected);
      }
    }
    // The background is a thin dashed line, not markers that hide the foot of the peaks.
    const auto npts = static_cast<std::size_t>(zv::Slot_Pattern(z.Store, 1).npts);
    int dashed = 0;
    for (const Item_Type* i : Paths(Item_Colour(pr.Ydiff_Colour), npts)) dashed += i->Style == kit::Line_Style::Dashed;
    EXPECT_EQ(dashed, 1);
    EXPECT_EQ(std::count_if(Bitmap_List().begin(), Bitmap_List().end(),
                            [&](const Item_Type& i) {
                              return i.Kind == Item_Kind::Ellipse && i.Colour == Item_Colour(pr.Ydiff_Colour);
                            }),
              0);
  }
  // The marks of the two phases differ in colour, phase 1's that of the preference.
  zv::Clear_All_Profiles(z);
  zv::Open_Prf_File(z, two);
  zv::Plot_ReMake(z);
  std::set<uint32_t> first, second;
  const zv::Profile_Info_Type& info = zv::Slot_Info(z.Store, 1);
  for (const Item_Type& i : Bitmap_List())
    if (i.Kind == Item_Kind::Path && i.Points.size() == 2 && std::fabs(i.Points[0].X - i.Points[1].X) < 1e-6 &&
        i.Points[0].Y > 0.5 * H)
      for (int32_t j = 0; j < info.n_reflections; ++j)
        if (std::fabs(i.Points[0].X - Pixel_X(info.refl_position[static_cast<std::size_t>(j)])) < 1e-3 &&
            i.Colour != 0)  // not a tick of the axis
          (info.refl_phase[static_cast<std::size_t>(j)] == 1 ? first : second).insert(i.Colour);
  EXPECT_EQ(first, (std::set<uint32_t>{Item_Colour(pr.Refl_Colour)}));
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(*second.begin(), *first.begin());
}

// In a window of any size the legend's rows stand at least a line of their characters
// apart as they are drawn: in a small window (or on a screen of large pixels, where the
// window has few) the names keep a readable size and must not run into each other.
TEST_F(Picture, TheLegendRowsNeverOverlapWhateverTheWindowsSize) {
  kit::Close_Kit();
  struct Case {
    int32_t width, height;
  };
  for (const Case& c : {Case{1200, 800}, Case{640, 300}, Case{1500, 260}, Case{400, 220}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    zv_test::Start(z, {}, c.width, c.height);
    zv::Clear_All_Profiles(z);
    Load_Bundled();
    z.Plot.Prefs.Legend_Position = 3;
    zv::Plot_Draw_Mode(z);
    const std::vector<std::string> names{"pbso4_excluded.prf", "Ycalc", "Yobs-Ycalc"};
    std::vector<const Item_Type*> rows;
    for (const std::string& name : names)
      for (const Item_Type& i : Bitmap_List())
        if (i.Kind == Item_Kind::Text && i.Text == name && i.Align == kit::Text_Align::Left) rows.push_back(&i);
    ASSERT_EQ(rows.size(), names.size());
    for (std::size_t k = 1; k < rows.size(); ++k)
      EXPECT_GE(rows[k]->Points[0].Y - rows[k - 1]->Points[0].Y, rows[k]->Char_Height) << rows[k]->Text;
    kit::Close_Kit();
  }
  zv_test::Start(z, {}, W, H);
}

TEST_F(Picture, HiddenProfilesKeepTheirLegendLine) {
  zv::Open_Prf_File(z, Bundled_Prf());
  // The observed curve again as a measured pattern in slot 2.
  zv::Copy_Profile_Pattern(zv::Slot_Pattern(z.Store, 1), zv::Slot_Pattern(z.Store, 2));
  zv::Slot_Info(z.Store, 2).kind = "DATA";
  zv::Slot_Info(z.Store, 2).file_name = "pbso4.dat";
  z.Store.N_Profiles = 2;
  zv::Plot_ReMake(z);
  EXPECT_EQ(z.Plot.PlotMode, "multi");
  const auto npts2 = static_cast<std::size_t>(zv::Slot_Pattern(z.Store, 2).npts);
  z.Plot.Prefs.ProfileStyle[1].line_colour = zv::RGB(10, 20, 30);  // apart from the difference curve's blue
  zv::Plot_Draw_Mode(z);
  const uint32_t second = Item_Colour(z.Plot.Prefs.ProfileStyle[1].line_colour);
  EXPECT_EQ(Paths(second, npts2).size(), 1u);
  zv::Slot_Flag(z.Store.Profile_Shown, 2) = false;
  zv::Plot_Draw_Mode(z);
  EXPECT_EQ(Paths(second, npts2).size(), 0u);
  const std::vector<std::string> texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "pbso4.dat"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Plot multi file"), texts.end()) << "the title of several";
}

/// `n` small profiles of the same space in the store.
void Put_Profiles(zv::Zorvek_Type& z, int32_t n, const std::string& scat_var = "2theta") {
  for (int32_t k = 1; k <= n; ++k) {
    orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z.Store, k);
    p.npts = 5;
    p.x = {10, 20, 30, 40, 50};
    p.y = {0.5f, 10, 1000, 10, 0.5f};
    p.xmin = 10, p.xmax = 50, p.ymin = 0.5f, p.ymax = 1000;
    p.scat_var = scat_var;
    p.title = "Profile " + std::to_string(k) + " CELL: 1 2 3";
    zv::Slot_Info(z.Store, k).kind = "DATA";
    zv::Slot_Info(z.Store, k).file_name = "p" + std::to_string(k) + ".dat";
  }
  z.Store.N_Profiles = n;
}

TEST_F(Picture, RemakeFollowsTheProfileSet) {
  Put_Profiles(z, 2);
  zv::Slot_Pattern(z.Store, 2).scat_var = "TOF";
  zv::Plot_ReMake(z);
  EXPECT_TRUE(z.Plot.diff_scat_var);
  EXPECT_TRUE(kit::Item_Greyed(40042));
  EXPECT_TRUE(kit::Item_Greyed(40043));
  zv::Slot_Pattern(z.Store, 2).scat_var = "2theta";
  zv::Plot_ReMake(z);
  EXPECT_FALSE(z.Plot.diff_scat_var);
  EXPECT_FALSE(kit::Item_Greyed(40042));
  EXPECT_TRUE(kit::Item_Greyed(40043));
  // A logarithmic multi view stays logarithmic, drawn over 0 .. ln(YmaxPlot), stored linear.
  z.Plot.PlotMode = "multi_log";
  Put_Profiles(z, 3);
  zv::Plot_ReMake(z);
  EXPECT_EQ(z.Plot.PlotMode, "multi_log");
  EXPECT_FLOAT_EQ(z.Limits.YmaxPlot, 1000.0f + 0.05f * 999.5f);
  EXPECT_EQ(z.Limits.FrameYmin, 0.0f);
  EXPECT_FLOAT_EQ(z.Limits.FrameYmax, std::log(z.Limits.YmaxPlot));
  // Logarithmic values: ln y above 1, 0 at and below.
  const auto& list = Bitmap_List();
  const uint32_t first = Item_Colour(z.Plot.Prefs.ProfileStyle[0].line_colour);
  const auto curve = std::find_if(list.begin(), list.end(), [&](const Item_Type& i) {
    return i.Kind == Item_Kind::Path && i.Colour == first && i.Points.size() == 5;
  });
  ASSERT_NE(curve, list.end());
  const double bottom = 0.85 * H;  // pixel row of the value 0
  EXPECT_NEAR(curve->Points[0].Y, bottom, 1e-6);
  EXPECT_NEAR(curve->Points[2].Y, bottom - 0.7 * H * std::log(1000.0) / z.Limits.FrameYmax, 1e-3);
  // A single profile: mode single, tool 0, empty overlays; a MONO profile counts as PRF.
  z.Tables.N_Peaks = 3;
  z.Plot.HKLGen_NRefl = 1;
  Put_Profiles(z, 1);
  zv::Slot_Info(z.Store, 1).kind = "MONO";
  zv::Plot_ReMake(z);
  EXPECT_EQ(z.Plot.PlotMode, "single");
  EXPECT_EQ(z.Plot.CalcTool, 0);
  EXPECT_EQ(z.Tables.N_Peaks, 0);
  EXPECT_EQ(z.Plot.HKLGen_NRefl, 0);
  EXPECT_TRUE(z.Store.PRF_In_Main);
  EXPECT_EQ(z.Limits.YminPlot, z.Limits.YminPRF);
  for (int32_t c : {40095, 40099, 40154}) EXPECT_TRUE(kit::Item_Greyed(c)) << c;
  // The title of one profile stops before "CELL:", unless Title_Single has 5 characters.
  std::vector<std::string> texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Profile 1"), texts.end());
  z.Plot.Prefs.Title_Single = "My own";
  zv::Plot_Draw_Mode(z);
  texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "My own"), texts.end());
  // No profile: the start screen, and the mode stays.
  z.Store.N_Profiles = 0;
  zv::Plot_ReMake(z);
  texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Zorvek-2006"), texts.end());
  EXPECT_EQ(z.Plot.PlotMode, "single");
}

TEST_F(Picture, ThirteenProfilesReuseTheFirstStyleAndThirtyThreeHaveNoLegend) {
  Put_Profiles(z, 13);
  zv::Plot_ReMake(z);
  const uint32_t first = Item_Colour(z.Plot.Prefs.ProfileStyle[0].line_colour);
  // The six default colours repeat; profile 13 takes entry 1 as profiles 1 and 7 do.
  EXPECT_EQ(Paths(first, 5).size(), 3u);
  const auto legend_lines = [this] {
    const std::vector<std::string> texts = Texts();
    return std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind(".dat") != std::string::npos; });
  };
  EXPECT_EQ(legend_lines(), 13);
  Put_Profiles(z, 33);
  zv::Plot_ReMake(z);
  EXPECT_EQ(legend_lines(), 0);
}

TEST_F(Picture, OtherModesAndToolOverlays) {
  Put_Profiles(z, 1);
  zv::Plot_ReMake(z);
  // The views of all profiles draw their pictures (without a grid, their frame alone).
  for (const auto& [mode, title] : {std::pair{"graph2dcontour", "Plot 2D contour multi file"},
                                    std::pair{"graph3d", "Plot 3D multi file"},
                                    std::pair{"graph3dsurf", "Plot 3D surface multi file"}}) {
    z.Plot.PlotMode = mode;
    zv::Plot_Draw_Mode(z);
    const std::vector<std::string> texts = Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), title), texts.end()) << mode;
  }
  z.Plot.PlotMode = "unknown";
  const auto before = kit::Window_Image(kit::Main_Window).Pixels;
  zv::Plot_Draw_Mode(z);
  EXPECT_EQ(kit::Window_Image(kit::Main_Window).Pixels, before);
  // Tool 3: one background point draws nothing, two draw a line and two marker pairs,
  // on the window over the picture, gone at the next repaint.
  z.Plot.PlotMode = "calculation";
  z.Plot.CalcTool = 3;
  z.Tables.N_Bgr_Points = 1;
  z.Tables.Bgr_Points[0] = 20, z.Tables.Bgr_Points[1] = 100;
  z.Tables.Bgr_Points[2] = 40, z.Tables.Bgr_Points[3] = 200;
  auto window_items = [] { return kit::gfx::Window_Picture(kit::Main_Window)->List; };
  zv::Plot_Draw_Mode(z);
  const std::size_t plain = window_items().size();
  z.Tables.N_Bgr_Points = 2;
  zv::Plot_Restore_Bitmap(z);
  auto items = window_items();
  ASSERT_EQ(items.size(), plain + 1 + 4);
  EXPECT_EQ(items[plain].Colour, 0x0000FFu);
  EXPECT_EQ(items[plain].Points.size(), 2u);
  EXPECT_EQ(std::count_if(items.begin() + static_cast<std::ptrdiff_t>(plain), items.end(),
                          [](const Item_Type& i) { return i.Kind == Item_Kind::Ellipse; }),
            4);
  EXPECT_EQ(kit::Bitmap_Image(z.Plot.WinBitmap).Pixels.size(), kit::Window_Image(kit::Main_Window).Pixels.size());
  // Tool 2 and tool 4: a stroke per peak or reflection from the bottom of the window.
  z.Plot.CalcTool = 2;
  z.Tables.N_Peaks = 2;
  z.Tables.Peaks[0] = 30, z.Tables.Peaks[1] = 500, z.Tables.Peaks[3] = 45, z.Tables.Peaks[4] = 50;
  zv::Plot_Restore_Bitmap(z);
  items = window_items();
  ASSERT_EQ(items.size(), plain + 2);
  EXPECT_EQ(items[plain].Width, 2.0);
  EXPECT_NEAR(items[plain].Points[0].Y, 0.85 * H, 1e-6);
  z.Plot.CalcTool = 4;
  z.Plot.HKLGen_Refl = {{25, 300, " 1 0 0"}};
  z.Plot.HKLGen_NRefl = 1;
  zv::Plot_Restore_Bitmap(z);
  items = window_items();
  ASSERT_EQ(items.size(), plain + 1);
  EXPECT_EQ(items[plain].Colour, 0x008000u);
  // Tool 1: the fitting overlay until the fit is done.
  z.Plot.CalcTool = 1;
  z.Fit.Fit_MinSet = z.Fit.Fit_MaxSet = true;
  z.Fit.Fit_Xmin = 15, z.Fit.Fit_Bmin = 10, z.Fit.Fit_Xmax = 45, z.Fit.Fit_Bmax = 40;
  z.Tables.N_Bgr_Points = 0;
  z.Fit.Fit_Peaks[0].mark_a = true;
  z.Fit.Fit_Peaks[0].position = 30, z.Fit.Fit_Peaks[0].intensity = 900;
  z.Fit.Fit_Peaks[0].mark_b = true;
  z.Fit.Fit_Peaks[0].aux1 = 28, z.Fit.Fit_Peaks[0].aux2 = 450;
  z.Fit.Fit_Peaks[2].mark_a = true;  // after a record not in use: not drawn
  zv::Plot_Restore_Bitmap(z);
  items = window_items();
  // Range end pair; the peak's pair, stroke, the two half-width pairs and their bar.
  ASSERT_EQ(items.size(), plain + 2 + 2 + 1 + 4 + 1);
  const Item_Type& stroke = items[plain + 4];
  const auto& l = z.Limits;
  EXPECT_NEAR(stroke.Points[1].Y, H - (0.15 + 0.7 * (25 - l.YminPlot) / (l.YmaxPlot - l.YminPlot)) * H, 1e-3)
      << "down to the background line";
  z.Plot.FitDone = true;
  zv::Plot_Restore_Bitmap(z);
  EXPECT_EQ(window_items().size(), plain);
}

}  // namespace
