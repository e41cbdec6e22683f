// Tests of the views of all loaded profiles: the intensity grid and its refusals, the
// contour styles of the preferences, the recorded pictures of the contour map, the stacked
// 3-D plot and the surface, the plot-view and navigation commands with the toolbars they
// leave, and the pointer in the contour and 3-D views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "kit/gfx/gfx_state.hpp"
#include "kit/gfx/tests/gfx_fixture.hpp"
#include "kit/headless.hpp"
#include "kit/menus.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/engine/views.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/shell/plot_view_commands.hpp"
#include "programs/zorvek/tests/mouse_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using kit::gfx::Item_Kind;
using kit::gfx::Item_Type;
using zv_test::Make_Profile;

// Swaps the lowest and third bytes and keeps the middle one, so 0x0000FF becomes 0xFF0000. Without
// it a comparison of a preference colour with a display item would match only colours whose red
// and blue are equal.
uint32_t Item_Colour(int32_t rgb) {  // the display list holds 0xRRGGBB
  return static_cast<uint32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// Starts the kit with an empty script and fills the store with computed profiles, so a grid value
// can be worked out by hand. Tests read what was drawn from the display list of the main window's
// bitmap rather than from pixels. A test that needs answers closes the kit and starts it again
// with its own script.
class Views : public ::testing::Test {
 protected:
  void SetUp() override { zv_test::Start(z, {}, 1200, 800); }
  void TearDown() override { kit::Close_Kit(); }
  /// n profiles of 51 points over 10..60 with temperatures `t` (the first ones).
  void Profiles(int32_t n, const std::vector<float>& t = {}, float step = 1.0f) {
    for (int32_t k = 1; k <= n; ++k) {
      // The points run from 10 to 60 whatever the step: 1.0 gives 51 points and 0.1 gives 501. The
      // quotient is rounded because 0.1 is not exact in binary. Intensity is 10k + x, so it rises
      // with both the profile number and the abscissa; profile 2 at x = 20 holds 40.
      Make_Profile(z, k, 10.0f, step, static_cast<int32_t>(std::lround(50.0f / step)) + 1,
                   [k](float x) { return 10.0f * k + x; });
      // Profiles beyond the end of `t` get temperature 0. With no list at all the temperatures are
      // equal, and the grid then labels its rows by pattern number.
      zv::Slot_Pattern(z.Store, k).tsamp = k <= static_cast<int32_t>(t.size()) ? t[static_cast<std::size_t>(k - 1)] : 0.0f;
    }
    zv::Plot_ReMake(z);
  }
  bool Grid(float x1, float x2, int32_t first, int32_t last, std::string& msg, bool log = false) {
    bool err = false;
    zv::Prepare_Profiles_Grid(z, x1, x2, first, last, err, msg, log);
    // Turns the error flag round, so that a test can assert the call directly and print `msg` when
    // it fails.
    return !err;
  }
  // Refers to the list of the bitmap on show now. Call it again after a redraw instead of keeping
  // the reference, since the bitmap or its list may have been replaced.
  const kit::gfx::Display_List& Bitmap_List() { return kit::gfx::Gfx().Bitmaps.at(z.Plot.WinBitmap).List; }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const Item_Type& i : Bitmap_List())
      if (i.Kind == Item_Kind::Text) out.push_back(i.Text);
    return out;
  }
  // Compares whole texts: a part of a title does not count as found, which keeps "2" from matching
  // inside a longer label.
  bool Has_Text(const std::string& t) {
    const auto texts = Texts();
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  }
  std::set<uint32_t> Fill_Colours() {
    std::set<uint32_t> out;
    for (const Item_Type& i : Bitmap_List())
      if (i.Kind == Item_Kind::Path && i.Fill == kit::Fill_Kind::Solid) out.insert(i.Colour);
    return out;
  }
  std::unique_ptr<zv::Zorvek_Type> owner_ = std::make_unique<zv::Zorvek_Type>();
  zv::Zorvek_Type& z = *owner_;
};

TEST_F(Views, GridRefusalsLeaveTheGridAsItWas) {
  Profiles(5);
  std::string msg;
  // The range 9 to 61 lies outside the data at both ends, so the 51 points of each profile enter
  // the grid that the refusals must leave alone.
  ASSERT_TRUE(Grid(9.0f, 61.0f, 1, 5, msg)) << msg;
  const std::vector<float> before = z.Views.GridZ;
  struct Case {
    const char* what;
    std::function<void(zv::Zorvek_Type&)> change;
    float x1, x2;
    int32_t first, last;
    const char* text;
  };
  // The cases sit just past a limit. A shift of 1e-4 at one point is enough, so abscissae must be
  // equal exactly, and two NaN never are. Rows 3 to 40 of a store of five leave only 3, 4 and 5.
  // The range 10 to 20 leaves 11 to 19, nine columns, because its ends do not count.
  const std::vector<Case> cases{
      {"d-space", [](zv::Zorvek_Type& s) { s.Plot.xspace = "d-space"; }, 9, 61, 1, 5,
       "Graphic type not permitted in present xspace"},
      {"sizes", [](zv::Zorvek_Type& s) { zv::Slot_Pattern(s.Store, 3).npts = 50; }, 9, 61, 1, 5, "X Size mismatch data"},
      {"abscissa", [](zv::Zorvek_Type& s) { zv::Slot_Pattern(s.Store, 4).x[7] += 1e-4f; }, 9, 61, 1, 5,
       "X-values of different patterns are not equal "},
      {"nan", [](zv::Zorvek_Type& s) { zv::Slot_Pattern(s.Store, 1).x[2] = zv::Slot_Pattern(s.Store, 2).x[2] = NAN; },
       9, 61, 1, 5, "X-values of different patterns are not equal "},
      {"three rows", [](zv::Zorvek_Type&) {}, 9, 61, 2, 4, "Data points along Y < 4"},
      {"rows past the store", [](zv::Zorvek_Type&) {}, 9, 61, 3, 40, "Data points along Y < 4"},
      {"nine columns", [](zv::Zorvek_Type&) {}, 10, 20, 1, 5, "Data points along X < 10"},
      {"inverted", [](zv::Zorvek_Type&) {}, 50, 20, 1, 5, "Data points along X < 10"},
  };
  for (const Case& c : cases) {
    // The profiles are made anew before each change, so the points damaged by one case do not
    // reach the next.
    Profiles(5);
    c.change(z);
    std::string m;
    EXPECT_FALSE(Grid(c.x1, c.x2, c.first, c.last, m)) << c.what;
    EXPECT_EQ(m, c.text) << c.what;
    // A refusal has to come before the first write to the grid, or a picture drawn later would mix
    // old and new values.
    EXPECT_EQ(z.Views.GridZ, before) << c.what;
  }
}

TEST_F(Views, GridColumnsRowsLogarithmsAndSaturation) {
  struct Case {
    std::vector<float> t;
    std::vector<float> rows;
    const char* title;
  };
  // Temperatures become the row values only when they run in one direction. 300, 250, 260, 150
  // turns back and falls back to 1 to 4. A repeated value is accepted, as in 10, 10, 5, 1, but
  // four equal ones give no axis at all and fall back too.
  for (const Case& c : {Case{{300, 250, 200, 150}, {300, 250, 200, 150}, "Temperature"},
                        Case{{300, 250, 260, 150}, {1, 2, 3, 4}, "Pattern"},
                        Case{{10, 10, 5, 1}, {10, 10, 5, 1}, "Temperature"},
                        Case{{10, 10, 10, 10}, {1, 2, 3, 4}, "Pattern"}}) {
    Profiles(4, c.t);
    std::string msg;
    ASSERT_TRUE(Grid(9.0f, 61.0f, 1, 4, msg)) << msg;
    EXPECT_EQ(z.Views.GridY, c.rows);
    EXPECT_EQ(z.Views.GridYTitle, c.title);
  }
}

TEST_F(Views, GridStrictRangeLogAndSaturationValues) {
  Profiles(4);
  std::string msg;
  // Both ends are strict: of the points 1 apart, 20 to 29 remain. These are ten columns, the
  // fewest the grid accepts.
  ASSERT_TRUE(Grid(19.0f, 30.0f, 1, 4, msg)) << msg;
  EXPECT_EQ(z.Views.GridX.front(), 20.0f);
  EXPECT_EQ(z.Views.GridX.back(), 29.0f);
  // Grid_Z takes the column first and then the row, both counted from 1.
  EXPECT_EQ(zv::Grid_Z(z.Views, 1, 2), 40.0f);  // profile 2 at x = 20
  // Logarithms of values below one are those of one; saturation cuts the logarithms.
  zv::Slot_Pattern(z.Store, 1).y[10] = 0.5f;
  // Index 11 is x = 21 and so column 2 of this range; index 10, set to 0.5 above, is x = 20 and
  // column 1.
  zv::Slot_Pattern(z.Store, 1).y[11] = 100.0f;
  ASSERT_TRUE(Grid(19.0f, 30.0f, 1, 4, msg, true));
  // The logarithm of 0.5 would be negative; the value is raised to 1 first, which gives 0.
  EXPECT_EQ(zv::Grid_Z(z.Views, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(zv::Grid_Z(z.Views, 2, 1), std::log(100.0f));
  z.Plot.Prefs.Saturation_Apply = true;
  // The limit applies to the logarithm, not to the intensity: log(100), about 4.61, is cut to 4,
  // while log(40), about 3.69, stays below it and is kept.
  z.Plot.Prefs.Saturation_Value = 4.0f;
  ASSERT_TRUE(Grid(19.0f, 30.0f, 1, 4, msg, true));
  EXPECT_EQ(zv::Grid_Z(z.Views, 2, 1), 4.0f);
  EXPECT_FLOAT_EQ(zv::Grid_Z(z.Views, 1, 2), std::log(40.0f));
}

TEST_F(Views, ContourStylesOfTheFiveTypes) {
  zv::Preferences_Type& p = z.Plot.Prefs;
  struct Clamp {
    int32_t colours, levels, colours_after, levels_after;
  };
  // The function corrects the preferences passed to it, so the caller's own values change. The
  // colours do not follow a plain upper bound: 13 falls to 12, yet 20 is kept. The levels go from
  // 60 to 50 and from 1 to 3.
  for (const Clamp& c : {Clamp{13, 60, 12, 50}, Clamp{2, 1, 4, 3}, Clamp{20, 30, 20, 30}}) {
    p.Contour_Type = 5;
    p.Contour_NColours = c.colours;
    p.Contour_Levels = c.levels;
    const auto st = zv::Contour_Style(p, 0.0, 100.0);
    EXPECT_EQ(p.Contour_NColours, c.colours_after);
    EXPECT_EQ(p.Contour_Levels, c.levels_after);
    EXPECT_EQ(st.Key_Labels.size(), static_cast<std::size_t>(c.colours_after));
  }
  p.Contour_NColours = 4;
  const auto st = zv::Contour_Style(p, 0.0, 100.0);
  // Four classes over 0 to 100 are 25 wide and need only the three boundaries between them, while
  // the key has one label per class.
  EXPECT_EQ(st.Levels, (std::vector<double>{25.0, 50.0, 75.0}));  // classes end at 25, 50, 75, 100
  EXPECT_EQ(st.Key_Labels, (std::vector<std::string>{"1 Min", "2", "3", "4 Max"}));
  EXPECT_EQ(st.Colours, (std::vector<int32_t>(p.Contour_Palette.begin(), p.Contour_Palette.begin() + 4)));
  EXPECT_TRUE(st.Filled && st.Granulated);
  struct Type {
    int32_t type;
    bool filled, lines, fine, granulated;
    std::size_t levels;
  };
  // Types 1 and 2 draw lines and get nine levels over 0 to 10, although the last clamp case left
  // Contour_Levels at 30. Types 3 and 4 fill and get a single level. The four share the lowest and
  // highest colours of the preferences as their first two colours.
  for (const Type& t : {Type{1, false, true, true, false, 9}, Type{2, false, true, false, false, 9},
                        Type{3, true, false, false, true, 1}, Type{4, true, false, false, false, 1}}) {
    p.Contour_Type = t.type;
    const auto s = zv::Contour_Style(p, 0.0, 10.0);
    EXPECT_EQ(s.Filled, t.filled) << t.type;
    EXPECT_EQ(s.Lines, t.lines) << t.type;
    EXPECT_EQ(s.Fine, t.fine) << t.type;
    EXPECT_EQ(s.Granulated, t.granulated) << t.type;
    EXPECT_EQ(s.Levels.size(), t.levels) << t.type;
    EXPECT_EQ(s.Colours.front(), p.Contour_MinZColour) << t.type;
    EXPECT_EQ(s.Colours[1], p.Contour_MaxZColour) << t.type;
  }
  EXPECT_EQ(zv::Surface_Kind_Of(1), kit::pg::Surface_Kind::Contoured);
  EXPECT_EQ(zv::Surface_Kind_Of(3), kit::pg::Surface_Kind::Height_Colours);
  EXPECT_EQ(zv::Surface_Kind_Of(4), kit::pg::Surface_Kind::Smooth);
  // Type 2 has one colour, while type 3 runs from the lowest colour to the highest, both ends
  // included.
  EXPECT_EQ(zv::Surface_Colours(p, 2), std::vector<int32_t>{p.Surf_MinZColour});
  const auto ramp = zv::Surface_Colours(p, 3);
  EXPECT_EQ(ramp.front(), p.Surf_MinZColour);
  EXPECT_EQ(ramp.back(), p.Surf_MaxZColour);
}

TEST_F(Views, ContourPictureHoldsItsBandsKeyAndTitle) {
  Profiles(6);
  z.Plot.Prefs.Contour_Type = 5;
  z.Plot.Prefs.Contour_NColours = 8;
  zv_test::Command(z, 40227);
  ASSERT_EQ(z.Plot.PlotMode, "graph2dcontour_log");
  EXPECT_TRUE(z.Views.LogScale);
  EXPECT_TRUE(Has_Text("Plot 2D contour multi file (Log-Scale)"));
  for (const char* label : {"1 Min", "2", "7", "8 Max", "Pattern"}) EXPECT_TRUE(Has_Text(label)) << label;
  // Solid fills are gathered once after the drawing; a missing band then shows as a colour absent
  // from the set.
  const std::set<uint32_t> fills = Fill_Colours();
  // The intensities rise with the profile number and the abscissa: every band is drawn.
  for (int32_t k = 0; k < 8; ++k)
    EXPECT_TRUE(fills.count(Item_Colour(z.Plot.Prefs.Contour_Palette[static_cast<std::size_t>(k)]))) << k;
  // With eight classes the palette is used from 0 to 7. The ninth colour must stay out, which
  // holds only while it differs from the other fills of the picture.
  EXPECT_FALSE(fills.count(Item_Colour(z.Plot.Prefs.Contour_Palette[8])));
  // The linear map has to switch the logarithms off again, or the next grid would still be built
  // from them.
  zv_test::Command(z, 40031);
  EXPECT_EQ(z.Plot.PlotMode, "graph2dcontour");
  EXPECT_FALSE(z.Views.LogScale);
  EXPECT_TRUE(Has_Text("Plot 2D contour multi file"));
}

TEST_F(Views, ThreeDCurvesUseThePointsAllProfilesHave) {
  Make_Profile(z, 1, 10.0f, 0.05f, 1000, [](float x) { return x; });
  Make_Profile(z, 2, 10.0f, 0.05f, 800, [](float x) { return 2 * x; });
  zv::Plot_ReMake(z);
  zv_test::Command(z, 40028);
  ASSERT_EQ(z.Plot.PlotMode, "graph3d");
  // A curve is recognised by its 800 points and its profile's line colour. Profile 1 has 1000
  // points and must be cut to the 800 that both have; a count of 2 also shows that the points were
  // not thinned out.
  std::size_t curves = 0;
  for (const Item_Type& i : Bitmap_List())
    if (i.Kind == Item_Kind::Path && i.Points.size() == 800 &&
        (i.Colour == Item_Colour(z.Plot.Prefs.ProfileStyle[0].line_colour) ||
         i.Colour == Item_Colour(z.Plot.Prefs.ProfileStyle[1].line_colour)))
      ++curves;
  EXPECT_EQ(curves, 2u);
  for (const char* t : {"Patterns", "Intensity (arb. units)", "Plot 3D multi file"}) EXPECT_TRUE(Has_Text(t)) << t;
  // The angles a view starts with before a drag, 0 and 22 degrees; the drag tests below count from
  // them.
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 3), " Rotation :     0.00");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 4), " Elevation :    22.00");
}

// The stacked curves and the surface fill the plot area, turned as the user turns them,
// and no axis legend runs into the numbers of an edge (text boxes from the display
// list: the anchor on the baseline, the cap height above it, descenders below).
TEST_F(Views, ThreeDPicturesFillThePlotAreaAndKeepLegendsClearOfNumbers) {
  std::vector<float> t;
  for (int32_t k = 1; k <= 6; ++k) t.push_back(100.0f * k);
  Profiles(6, t);
  const auto& a = z.Limits.PlotArea;
  // The plot area is held as fractions with y upwards, in the order left, bottom, right, top. The
  // display list uses pixels with y downwards, so the area's top edge gives the smaller row, ay1.
  const double ax1 = a[0] * 1200, ax2 = a[2] * 1200, ay1 = (1 - a[3]) * 800, ay2 = (1 - a[1]) * 800;
  struct Box {
    double x1, y1, x2, y2;
  };
  // Estimates the box of a text from its character width and count. The anchor is the left end,
  // the middle or the right end according to the alignment: ten characters 8 wide, centred at 100,
  // cover 60 to 140.
  const auto text_box = [](const Item_Type& i) {
    const double w = i.Char_Width * static_cast<double>(i.Text.size());
    double x1 = i.Points[0].X;
    if (i.Align == kit::Text_Align::Centre) x1 -= w / 2;
    if (i.Align == kit::Text_Align::Right) x1 -= w;
    return Box{x1, i.Points[0].Y - 0.73 * i.Char_Height, x1 + w, i.Points[0].Y + 0.2 * i.Char_Height};
  };
  // The comparisons are strict, so boxes that only touch do not overlap.
  const auto overlap = [](const Box& p, const Box& q) {
    return p.x1 < q.x2 && q.x1 < p.x2 && p.y1 < q.y2 && q.y1 < p.y2;
  };
  for (int32_t command : {40028, 40125})
    for (float rotation : {0.0f, 45.0f, -120.0f}) {
      zv_test::Command(z, command);
      // The angles are set after the command and the picture is drawn again, so the measurements
      // belong to these angles whatever the command left in the view state.
      z.Views.View3D_Rotation = rotation;
      z.Views.View3D_Elevation = 22.0f;
      zv::Plot_Draw_Mode(z);
      double x1 = 1e30, x2 = -1e30, y1 = 1e30, y2 = -1e30;
      std::vector<Box> legends, numbers;
      for (const Item_Type& i : Bitmap_List()) {
        if (i.Kind == Item_Kind::Path)
          for (const auto& p : i.Points) x1 = std::min(x1, p.X), x2 = std::max(x2, p.X), y1 = std::min(y1, p.Y), y2 = std::max(y2, p.Y);
        if (i.Kind != Item_Kind::Text || i.Text.empty()) continue;
        // A text counts as an axis number when it holds nothing but digits, signs, points, E and
        // blanks, so "-1.5E+02" is one and "Patterns" is not.
        const bool number = i.Text.find_first_not_of("0123456789.-+E ") == std::string::npos;
        if (number) numbers.push_back(text_box(i));
        if (i.Text == "Patterns" || i.Text == "Temperature" || i.Text == orvl::Trim_Text(z.Plot.xlegend))
          legends.push_back(text_box(i));
      }
      const std::string where = std::to_string(command) + " at " + std::to_string(rotation);
      // Inside the area, and at least 60 % of its height (and 70 % of its width when
      // turned by 45 degrees, where the floor is widest); at the kit's own scale the
      // pictures took some 40 %.
      EXPECT_GE(x1, ax1 - 1) << where;
      EXPECT_LE(x2, ax2 + 1) << where;
      EXPECT_GE(y1, ay1 - 1) << where;
      EXPECT_LE(y2, ay2 + 1) << where;
      EXPECT_GE(y2 - y1, 0.6 * (ay2 - ay1)) << where;
      if (rotation == 45.0f) {
        EXPECT_GE(x2 - x1, 0.7 * (ax2 - ax1)) << where;
      }
      // Without a legend or a number the loops below would compare nothing and pass, so both lists
      // must hold something first.
      ASSERT_FALSE(legends.empty()) << where;
      ASSERT_FALSE(numbers.empty()) << where;
      for (const Box& l : legends)
        for (const Box& n : numbers) EXPECT_FALSE(overlap(l, n)) << where;
    }
}

TEST_F(Views, ModeCommandsSwitchToolbarsAndRefuseBadGrids) {
  // SetUp started the kit with an empty script; a script is handed over at the start, so the kit
  // is closed and started again with these lines.
  kit::Close_Kit();
  // The model window is left by its Exit command; the second line answers the error box.
  zv_test::Start(z, {"menu 40041", "answer ok"}, 1200, 800);
  Profiles(5);
  ASSERT_EQ(z.Plot.PlotMode, "multi");
  EXPECT_EQ(z.Plot.Toolbars_Shown, (std::vector<int32_t>{30103, 30104}));
  for (int32_t c : {40031, 40227, 40028, 40125}) {
    // Every mode in this loop leaves only toolbar 30103. The command is sent straight after
    // another of these modes, so the second toolbar must neither come back nor be removed twice.
    zv_test::Command(z, c);
    EXPECT_EQ(z.Plot.Toolbars_Shown, std::vector<int32_t>{30103}) << c;
    EXPECT_FALSE(kit::Item_Exists(40133)) << c;  // the navigation bar's rows are off the window
  }
  EXPECT_EQ(z.Plot.PlotMode, "graph3dsurf");
  zv_test::Command(z, 40226);
  EXPECT_EQ(z.Plot.PlotMode, "multi_log");
  EXPECT_TRUE(z.Views.LogScale);
  EXPECT_EQ(z.Plot.Toolbars_Shown, (std::vector<int32_t>{30103, 30104}));
  // The navigation rows must return with the 2-D modes, not only disappear when they are left.
  EXPECT_TRUE(kit::Item_Exists(40133));
  zv_test::Command(z, 40027);
  EXPECT_EQ(z.Plot.PlotMode, "multi");
  EXPECT_FALSE(z.Views.LogScale);
  // The model window after the log plot is built from logarithms.
  zv_test::Command(z, 40226);
  zv_test::Command(z, 40022);
  // Column 1 is x = 11, not 10, because a point on the limit itself is left out. Profile 1 holds
  // 10 + 11 = 21 there.
  EXPECT_FLOAT_EQ(zv::Grid_Z(z.Views, 1, 1), std::log(21.0f));  // profile 1 at x = 11
  ASSERT_FALSE(z.Grid.I.empty());
  EXPECT_FLOAT_EQ(z.Grid.I.front(), std::log(21.0f));
  // Unequal abscissae: the error is shown and the mode and picture stay.
  zv::Slot_Pattern(z.Store, 2).x[3] += 0.5f;
  // The 2-D plot accepts profiles with different abscissae, so this redraw succeeds and gives the
  // picture that the refused contour command must leave untouched, pixel for pixel.
  zv_test::Command(z, 40027);
  const auto before = kit::Window_Image(kit::Main_Window).Pixels;
  zv_test::Command(z, 40031);
  EXPECT_EQ(z.Plot.PlotMode, "multi");
  EXPECT_TRUE(zv_test::Recorded("box exclamation|Error Message|ERROR: X-values of different patterns are not equal -> ok"));
  EXPECT_EQ(kit::Window_Image(kit::Main_Window).Pixels, before);
}

TEST_F(Views, NavigationStepsAndTheirFaultOutsideTwoD) {
  Profiles(5);
  zv::Plot_Limits_Type& l = z.Limits;
  struct Step {
    int32_t command;
    std::array<float, 4> before, after;  // x1, x2, y1, y2
  };
  l.XminAll = 5.0f;
  l.XmaxAll = 120.0f;
  // The window of 10 to 60 is 50 wide. 40116 and 40133 take it to the ends of 5 to 120 with its
  // width kept. 40137 cuts 5 % of the width, 2.5, from either side. 40136 adds 5 % of the present
  // width, so from 45 it adds 2.25 a side and does not lead back to 10 and 60. The vertical steps
  // are 5 % of 1000.
  for (const Step& s : {Step{40106, {10, 60, 0, 1000}, {5, 55, 0, 1000}}, Step{40109, {5, 55, 0, 1000}, {10, 60, 0, 1000}},
                        Step{40116, {10, 60, 0, 1000}, {70, 120, 0, 1000}}, Step{40133, {10, 60, 0, 1000}, {5, 55, 0, 1000}},
                        Step{40137, {10, 60, 0, 1000}, {12.5, 57.5, 0, 1000}},
                        Step{40136, {12.5, 57.5, 0, 1000}, {10.25, 59.75, 0, 1000}},
                        Step{40118, {10, 60, 0, 1000}, {10, 60, -50, 950}}, Step{40119, {10, 60, 0, 1000}, {10, 60, 50, 1050}}}) {
    l.XminPlot = s.before[0], l.XmaxPlot = s.before[1], l.YminPlot = s.before[2], l.YmaxPlot = s.before[3];
    zv_test::Command(z, s.command);
    EXPECT_FLOAT_EQ(l.XminPlot, s.after[0]) << s.command;
    EXPECT_FLOAT_EQ(l.XmaxPlot, s.after[1]) << s.command;
    EXPECT_FLOAT_EQ(l.YminPlot, s.after[2]) << s.command;
    EXPECT_FLOAT_EQ(l.YmaxPlot, s.after[3]) << s.command;
    // The frame limits are set when a picture is drawn, so their agreement shows that the command
    // redrew and did not only change numbers.
    EXPECT_EQ(l.FrameXmin, l.XminPlot) << s.command;  // the 2-D picture was drawn anew
  }
  zv_test::Command(z, 40031);
  // In the contour mode these commands are faults, not silent refusals, so nothing may send them
  // there; the modes that cannot take them have the navigation toolbar removed.
  for (int32_t c : {40106, 40137, 40021}) EXPECT_THROW(zv_test::Command(z, c), zv::Zorvek_Fault) << c;
}

/// A pointer line at user point (x, y) of the contour map drawn last.
std::string Contour_At(const zv::Zorvek_Type& z, const std::string& verb, double x, double y) {
  const auto& v = z.Views;
  // The map's x axis spans the columns of the grid, which can be narrower than the requested
  // limits, so the ends come from GridX. A grid must have been built before: with no columns there
  // is nothing to dereference. The y range comes from the drawn frame.
  const auto [xl, xh] = std::minmax_element(v.GridX.begin(), v.GridX.end());
  return zv_test::At(verb, {*xl, *xh, z.Limits.FrameYmin, z.Limits.FrameYmax}, x, y);
}

class Pointer_Views : public Views {
 protected:
  /// The kit started again on `lines` over the present state, the picture of the mode
  /// drawn, and the lines played through the main window's routing.
  void Play(const std::vector<std::string>& lines) {
    // The order matters. The old bitmap number belongs to the kit just closed and is dropped
    // before drawing. Move reports are switched on so that drags arrive, and the picture is drawn
    // before the lines are played, because a pointer position is turned into axis values through
    // the frame of the last picture.
    kit::Close_Kit();
    zv_test::Start(z, lines, 1200, 800);
    z.Plot.WinBitmap = 0;
    kit::Set_Report(kit::Report_Kind::Move, true);
    zv::Plot_Draw_Mode(z);
    zv_test::Pump(z);
  }
};

TEST_F(Pointer_Views, ContourBandZoomsClickRestoresAndRightShowsAll) {
  Profiles(6, {}, 0.1f);
  zv_test::Command(z, 40031);
  ASSERT_EQ(z.Views.GridYTitle, "Pattern");
  // The ends of the band are rounded to the nearest profile: 2.4 gives 2 and 4.6 gives 5, so four
  // rows remain.
  const std::vector<std::string> drag{Contour_At(z, "press 1", 12.0, 2.4), Contour_At(z, "move", 14.0, 4.0),
                                      Contour_At(z, "move", 15.0, 4.6), Contour_At(z, "release 1", 15.0, 4.6)};
  // The lines were worked out from the frame drawn before the restart; Play draws the same limits
  // again, so the fractions still point at the same values.
  Play(drag);
  EXPECT_NEAR(z.Limits.XminPlot, 12.0f, 1e-3);
  EXPECT_NEAR(z.Limits.XmaxPlot, 15.0f, 1e-3);
  EXPECT_EQ(z.Limits.ContourPattFirst, 2);
  EXPECT_EQ(z.Limits.ContourPattLast, 5);
  EXPECT_EQ(z.Views.ContourDrawnFirst, 2);
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 4), " Pattern: 5");
  ASSERT_EQ(z.Views.GridY.size(), 4u);
  // A click (abscissae 0.01 apart) redraws the view drawn last.
  const float x1 = z.Limits.FrameXmin, x2 = z.Limits.FrameXmax;
  // The pointer moves a whole row, from 3 to 4, but only 0.01 along x. The abscissa alone decides
  // that this is a click.
  Play({Contour_At(z, "press 1", 13.0, 3.0), Contour_At(z, "release 1", 13.01, 4.0)});
  EXPECT_EQ(z.Limits.XminPlot, x1);
  EXPECT_EQ(z.Limits.XmaxPlot, x2);
  EXPECT_EQ(z.Limits.ContourPattFirst, 2);
  EXPECT_EQ(z.Limits.ContourPattLast, 5);
  // A band beyond the frame is cut to the frame and the profiles.
  Play({zv_test::At("press 1", {0, 1, 0, 1}, -0.2, -1.0), zv_test::At("release 1", {0, 1, 0, 1}, 1.2, 2.0)});
  // The two directions are cut differently: x stops at the frame on show, while the rows stop at
  // the loaded profiles. The band therefore widens the view from rows 2 to 5 back to 1 to 6.
  EXPECT_EQ(z.Limits.XminPlot, x1);
  EXPECT_EQ(z.Limits.XmaxPlot, x2);
  EXPECT_EQ(z.Limits.ContourPattFirst, 1);
  EXPECT_EQ(z.Limits.ContourPattLast, 6);
  // The right button: the whole grid.
  Play({Contour_At(z, "press 3", 20.0, 3.0)});
  EXPECT_EQ(z.Limits.ContourPattFirst, 1);
  EXPECT_EQ(z.Limits.ContourPattLast, 6);
  EXPECT_EQ(z.Views.GridY.size(), 6u);
  // Outside the rows the status is blank.
  Play({Contour_At(z, "move", 20.0, 0.5)});
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 4), "");
}

TEST_F(Pointer_Views, ContourBandOnTemperatureRowsFindsTheProfiles) {
  Profiles(6, {100, 150, 200, 250, 300, 350});
  zv_test::Command(z, 40031);
  ASSERT_EQ(z.Views.GridYTitle, "Temperature");
  // The rows are now temperatures, so the band is compared with them and not with profile numbers.
  // 90 lies below the lowest and gives the first profile; 260 lies nearest to 250 and gives the
  // fourth.
  Play({Contour_At(z, "press 1", 20.0, 90.0), Contour_At(z, "release 1", 40.0, 260.0)});
  EXPECT_EQ(z.Limits.ContourPattFirst, 1);  // below the lowest temperature
  EXPECT_EQ(z.Limits.ContourPattLast, 4);
  EXPECT_EQ(z.Views.GridY, (std::vector<float>{100, 150, 200, 250}));
  // Falling temperatures (patterns opened together are stored last first): the same band
  // finds the same temperatures.
  Profiles(6, {350, 300, 250, 200, 150, 100});
  zv_test::Command(z, 40031);
  Play({Contour_At(z, "press 1", 20.0, 90.0), Contour_At(z, "release 1", 40.0, 260.0)});
  // With falling temperatures the lower edge of the band belongs to the higher profile number. The
  // pair has to be swapped so that the first does not exceed the last: 260 gives 3 and 90 gives 6.
  EXPECT_EQ(z.Limits.ContourPattFirst, 3);
  EXPECT_EQ(z.Limits.ContourPattLast, 6);
  EXPECT_EQ(z.Views.GridY, (std::vector<float>{250, 200, 150, 100}));
}

TEST_F(Pointer_Views, ThreeDDragTurnsOneDegreeAMoveWithinBounds) {
  Profiles(5);
  zv_test::Command(z, 40028);
  const int32_t pictures = z.Views.Pictures_3D;
  // Straight up ten moves: the rotation falls (x not greater), the elevation rises.
  std::vector<std::string> lines{"press 1 0.5 0.5"};
  // Each move turns the view by one degree whatever its length. x does not grow, which counts as a
  // turn to the left, so ten vertical moves take the rotation from 0 to -10 and the elevation from
  // 22 to 32.
  for (int32_t k = 1; k <= 10; ++k) lines.push_back("move 0.5 " + std::to_string(0.5 + 0.01 * k));
  lines.push_back("release 1 0.5 0.6");
  lines.push_back("move 0.9 0.9");  // no button: nothing
  Play(lines);
  EXPECT_EQ(z.Views.View3D_Rotation, -10.0f);
  EXPECT_EQ(z.Views.View3D_Elevation, 32.0f);
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 3), " Rotation :   -10.00");
  // The queued moves were drawn as one picture.
  EXPECT_GE(z.Views.Pictures_3D, pictures + 1);
  // Ten moves may not cost ten pictures. The count also includes the picture that Play draws
  // before it plays the lines.
  EXPECT_LT(z.Views.Pictures_3D, pictures + 10);
  // Bounds: 45 going up, 0 going down, 180 and -180.
  struct Bound {
    float rotation, elevation;
    double dx, dy;
    float rotation_after, elevation_after;
  };
  // The first two cases start on a bound and must stay there; the third is one degree short and
  // must reach the bound exactly.
  for (const Bound& b : {Bound{180, 45, 0.01, 0.01, 180, 45}, Bound{-180, 0, -0.01, -0.01, -180, 0},
                         Bound{179, 44, 0.01, 0.01, 180, 45}}) {
    z.Views.View3D_Rotation = b.rotation;
    z.Views.View3D_Elevation = b.elevation;
    // The release at (0, 0) is far from the last move and yet changes no angle: only moves turn
    // the view.
    Play({"press 1 0.5 0.5", "move " + std::to_string(0.5 + b.dx) + " " + std::to_string(0.5 + b.dy), "release 1 0 0"});
    EXPECT_EQ(z.Views.View3D_Rotation, b.rotation_after);
    EXPECT_EQ(z.Views.View3D_Elevation, b.elevation_after);
  }
  // A wheel turn is a press: it starts a drag.
  z.Views.View3D_Rotation = 0;
  // No release follows the wheel, so the drag it began is still open at the end, and the one move
  // to the right adds one degree.
  Play({"wheel up 0.5 0.5", "move 0.6 0.5"});
  EXPECT_EQ(z.Views.View3D_Rotation, 1.0f);
  EXPECT_TRUE(z.Views.Dragging_3D);
}

TEST_F(Pointer_Views, SurfaceDragRedrawsTheSurface) {
  Profiles(5);
  zv_test::Command(z, 40125);
  ASSERT_EQ(z.Plot.PlotMode, "graph3dsurf");
  Play({"press 1 0.5 0.5", "move 0.6 0.4", "release 1 0.6 0.4"});
  // Right adds one degree to the rotation and down takes one from the elevation, 22 to 21, as in
  // the view of stacked curves.
  EXPECT_EQ(z.Views.View3D_Rotation, 1.0f);
  EXPECT_EQ(z.Views.View3D_Elevation, 21.0f);
  EXPECT_TRUE(Has_Text("Plot 3D surface multi file"));
}

}  // namespace

namespace {

constexpr double Lambda = 1.54056;

/// 2theta of reflection hkl of the scan's cubic cell at temperature t (K).
double Scan_Two_Theta(int32_t h, int32_t k, int32_t l, double t) {
  // The cell edge is 5.64 at 100 K and grows linearly by 1.2e-5 of itself per kelvin: at 300 K it
  // is 5.64 * 1.0024, about 5.6535. Warmer rows therefore have their peaks at smaller angles.
  const double a = 5.64 * (1.0 + 1.2e-5 * (t - 100.0));
  // Bragg's law with the plane spacing a / sqrt(h² + k² + l²), turned from radians to degrees.
  // Reflection 111 at 100 K gives asin(0.2366), about 13.68 degrees, and so a 2theta of about
  // 27.37.
  return 2.0 * std::asin(Lambda * std::sqrt(h * h + k * k + l * l) / (2.0 * a)) * 180.0 / M_PI;
}

TEST(Scan_Views, ContourRidgesLieAtTheTwoThetaOfEachTemperature) {
  auto owner = std::make_unique<zv::Zorvek_Type>();
  zv::Zorvek_Type& z = *owner;
  zv_test::Start(z, {}, 1200, 800);
  for (int32_t k = 1; k <= 10; ++k) {
    char name[40];
    std::snprintf(name, sizeof name, "/zorvek/scan/scan_%02d.xys", k);
    // The files are opened one at a time, so a profile's slot follows the number in its name.
    zv::Open_Pattern_Files(z, std::string(ZV_EXAMPLES_DIR) + name);
  }
  ASSERT_EQ(z.Store.N_Profiles, 10);
  zv::Plot_ReMake(z);
  zv_test::Command(z, 40031);
  ASSERT_EQ(z.Plot.PlotMode, "graph2dcontour");
  const zv::Views_State_Type& v = z.Views;
  ASSERT_EQ(v.GridYTitle, "Temperature");
  ASSERT_EQ(zv::Grid_Ny(v), 10);
  const int32_t hkl[7][3] = {{1, 1, 1}, {2, 0, 0}, {2, 2, 0}, {3, 1, 1}, {2, 2, 2}, {4, 0, 0}, {3, 3, 1}};
  int32_t ridges = 0;
  for (int32_t j = 1; j <= zv::Grid_Ny(v); ++j) {
    // The temperature is read from the row itself, so the check does not depend on the order in
    // which the scans are stored.
    const double t = v.GridY[static_cast<std::size_t>(j - 1)];
    for (const auto& h : hkl) {
      const double expected = Scan_Two_Theta(h[0], h[1], h[2], t);
      // A peak closer than half a degree to the last column would have its search window cut off.
      // This drops 400 and 331, which lie near 66 and 73 degrees at 100 K, and leaves five
      // reflections.
      if (expected > v.GridX.back() - 0.5) continue;
      // The highest point of the row within half a degree of the peak: the ridge.
      int32_t best = 0;
      for (int32_t i = 1; i <= zv::Grid_Nx(v); ++i)
        if (std::abs(v.GridX[static_cast<std::size_t>(i - 1)] - expected) < 0.5 &&
            (best == 0 || zv::Grid_Z(v, i, j) > zv::Grid_Z(v, best, j)))
          best = i;
      // 0 means that no column lay in the window; the index below would then reach before the
      // first column.
      ASSERT_GT(best, 0);
      EXPECT_LE(std::abs(v.GridX[static_cast<std::size_t>(best - 1)] - expected), 0.1) << t << " K, " << h[0] << h[1] << h[2];
      ++ridges;
    }
  }
  // Fixes the number of comparisons made, since the loop skips peaks: a grid that ended too early
  // would otherwise pass with fewer of them.
  EXPECT_EQ(ridges, 50);  // five reflections below 60 degrees in each of the ten rows
  // The map drawn: the ridges' highest band in the colour of the maximum.
  const auto& list = kit::gfx::Gfx().Bitmaps.at(z.Plot.WinBitmap).List;
  EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const Item_Type& i) {
    return i.Colour == Item_Colour(z.Plot.Prefs.Contour_MaxZColour);
  }));
  kit::Close_Kit();
}

TEST(Scan_Views, ScriptedSessionShowsEveryViewZoomedAndTurned) {
  zv_test::Scratch scratch("views_script");
  const fs::path scan = fs::path(ZV_EXAMPLES_DIR) / "zorvek" / "scan";
  // The program gets copies in a scratch folder that is its working folder and its HOME at once,
  // so what it writes there stays out of the examples.
  for (const auto& e : fs::directory_iterator(scan)) fs::copy_file(e.path(), scratch.path() / e.path().filename());
  const std::string script = std::string(ZV_EXAMPLES_DIR) + "/zorvek/views.script";
  const std::string cmd = "cd '" + scratch.path().string() + "' && HOME='" + scratch.path().string() +
                          "' KIT_SCRIPT='" + script + "' '" + ZORVEK_EXE + "' > out.txt 2> err.txt";
  // system gives 0 only when the folder was entered and the program ended normally with status 0.
  // On failure the number of lines in err.txt is printed.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << zv_test::Read_Lines(scratch.path() / "err.txt").size();
  const std::vector<std::string> out = zv_test::Read_Lines(scratch.path() / "out.txt");
  auto has = [&out](const std::string& l) { return std::find(out.begin(), out.end(), l) != out.end(); };
  for (const char* mode : {"graph2dcontour", "graph2dcontour_log", "graph3d", "graph3dsurf", "multi"})
    EXPECT_TRUE(has(std::string("record: status 0 5 ") + mode)) << mode;
  // The angles after both drags.
  EXPECT_TRUE(has("record: status 0 3  Rotation :     3.00"));
  EXPECT_TRUE(has("record: status 0 4  Elevation :    25.00"));
  EXPECT_TRUE(has("record: status 0 3  Rotation :    -2.00"));
  EXPECT_TRUE(has("record: status 0 4  Elevation :    20.00"));
  EXPECT_FALSE(std::any_of(out.begin(), out.end(), [](const std::string& l) { return l.find("ERROR") != std::string::npos; }));
}

TEST(Scan_Views, ContourMapAndSurfaceMatchTheirGoldenPictures) {
  auto owner = std::make_unique<zv::Zorvek_Type>();
  zv::Zorvek_Type& z = *owner;
  zv_test::Start(z, {}, 1200, 800);
  for (int32_t k = 1; k <= 10; ++k) {
    char name[40];
    std::snprintf(name, sizeof name, "/zorvek/scan/scan_%02d.xys", k);
    zv::Open_Pattern_Files(z, std::string(ZV_EXAMPLES_DIR) + name);
  }
  zv::Plot_ReMake(z);
  z.Plot.Prefs.Contour_Type = 5;
  z.Plot.Prefs.Contour_NColours = 12;
  // A fixed range, so that the picture does not depend on the limits the loading of the files
  // happened to leave.
  z.Limits.XminPlot = 25.0f;
  z.Limits.XmaxPlot = 50.0f;
  const auto compare = [&](const std::string& name) {
    const std::string golden = std::string(ORVL_TEST_DATA) + "/" + name;
    // With this variable set the present picture first replaces the stored one, so the comparison
    // that follows is of the picture with itself and proves nothing; the new file has to be looked
    // at by eye.
    if (std::getenv("ZV_WRITE_GOLDEN")) {
      ASSERT_TRUE(kit::Save_Window_Png(kit::Main_Window, golden));
    }
    const kit::Image_Type expected = gfx_test::Read_Png(golden);
    // Ends only the lambda when the picture has another width; the test itself goes on to the next
    // picture.
    ASSERT_EQ(expected.Width, 1200) << golden;
    EXPECT_LT(gfx_test::Mean_Difference(kit::Window_Image(kit::Main_Window), expected), 1.0) << name;
  };
  zv_test::Command(z, 40031);
  compare("scan_contour_golden.png");
  // The contour picture is kept before the next command draws over the window; the last check
  // needs it.
  const kit::Image_Type contour = kit::Window_Image(kit::Main_Window);
  zv_test::Command(z, 40125);
  z.Views.View3D_Rotation = 30.0f;
  z.Views.View3D_Elevation = 30.0f;
  // The command drew the surface with the angles it found, so the picture is drawn again with the
  // fixed ones before it is compared.
  zv::Plot_Draw_Mode(z);
  compare("scan_surface_golden.png");
  zv_test::Screenshot(kit::Main_Window, "scan_surface.png");
  zv_test::Command(z, 40028);
  zv_test::Screenshot(kit::Main_Window, "scan_graph3d.png");
  // A map of other classes is far outside the tolerance.
  z.Plot.Prefs.Contour_NColours = 4;
  zv_test::Command(z, 40031);
  // Guards the tolerance itself: four classes in place of twelve must exceed the 1.0 that the
  // golden pictures stay under, or that comparison could not tell different maps apart.
  EXPECT_GT(gfx_test::Mean_Difference(kit::Window_Image(kit::Main_Window), contour), 1.0);
  kit::Close_Kit();
}

}  // namespace
