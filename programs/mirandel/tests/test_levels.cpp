// The contour-level dialogs of the map view, driven headless: bounds as densities or as
// multiples of sigma, Cancel, the colour sets and the user's colours, the line styles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kit/graphics.hpp"
#include "kit/windows.hpp"
#include "programs/mirandel/levels.hpp"
#include "programs/mirandel/map_data.hpp"
#include "programs/mirandel/tests/mirandel_test_support.hpp"

namespace {

using namespace mv_test;

/// A 4 x 4 x 4 map of a cubic cell, values from -1.5 to 3.5 by layer and column, with
/// the sigma given.
mv::Mirandel_Type Small_Map(float sigma) {
  mv::Mirandel_Type m;
  m.input.nx = m.input.ny = m.input.nz = 4;
  orvl::Set_Cell_Metrics({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, m.input.cell);
  mv::Allocate_Map_Arrays(m);
  for (int k = 1; k <= 4; ++k)
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 4; ++i) m.map.rho(i, j, k) = (k - 2.5f) + 0.5f * (i - 1);
  m.map.x_range = m.map.y_range = m.map.z_range = {0.0f, 1.0f};
  m.map.step = {0.25f, 0.25f, 0.25f};
  m.map.rho_sigma = sigma;
  mv::Build_Map_Box(m);
  return m;
}

TEST(Levels, AFreshMapShowsTheBoundsOfItsBox) {
  mv::Mirandel_Type m = Small_Map(0.25f);
  With_Window({"button 1"}, [&] { mv::Levels_Dialog(m); });
  EXPECT_TRUE(m.view.levels_set);
  EXPECT_FALSE(m.view.levels_by_sigma);
  EXPECT_FLOAT_EQ(m.view.level_rho_min, -1.5f);
  EXPECT_FLOAT_EQ(m.view.level_rho_max, 3.0f);
  // The sigma bounds start as the same densities.
  EXPECT_FLOAT_EQ(m.view.level_sigma_min, -1.5f);
  EXPECT_FLOAT_EQ(m.view.level_sigma_max, 3.0f);
  // The section is redrawn with levels over the bounds (20 levels, 21 parts).
  EXPECT_NEAR(m.view.level_value[0], -1.5f + 4.5f / 21.0f, 1e-5);
}

TEST(Levels, SigmaBoundsAreKeptInDensityUnitsAndShownAgainInSigmas) {
  mv::Mirandel_Type m = Small_Map(0.25f);
  With_Window({"radio 1180", "field 1089 1.0", "field 1090 3.0", "field 1088 10", "button 1"},
              [&] { mv::Levels_Dialog(m); });
  EXPECT_TRUE(m.view.levels_by_sigma);
  EXPECT_EQ(m.view.n_levels, 10);
  EXPECT_FLOAT_EQ(m.view.level_sigma_min, 0.25f);
  EXPECT_FLOAT_EQ(m.view.level_sigma_max, 0.75f);
  // Shown again as 1 and 3, after a density choice in between: OK on the sigma choice
  // without typing stores the same bounds.
  With_Window({"radio 1179", "field 1089 0.5", "field 1090 2.5", "button 1", "radio 1180", "button 1"}, [&] {
    mv::Levels_Dialog(m);
    EXPECT_FALSE(m.view.levels_by_sigma);
    EXPECT_FLOAT_EQ(m.view.level_rho_min, 0.5f);
    mv::Levels_Dialog(m);
  });
  EXPECT_TRUE(m.view.levels_by_sigma);
  EXPECT_FLOAT_EQ(m.view.level_sigma_min, 0.25f);
  EXPECT_FLOAT_EQ(m.view.level_sigma_max, 0.75f);
  EXPECT_NEAR(m.view.level_value[0], 0.25f + 0.5f / 11.0f, 1e-5);
}

// A flat map has sigma 0: its sigma bounds are shown and taken as densities, never as
// the quotients of a division by zero.
TEST(Levels, AFlatMapTakesSigmaBoundsAsDensities) {
  mv::Mirandel_Type m = Small_Map(0.0f);
  With_Window({"radio 1180", "button 1"}, [&] { mv::Levels_Dialog(m); });
  EXPECT_TRUE(m.view.levels_by_sigma);
  EXPECT_FLOAT_EQ(m.view.level_sigma_min, -1.5f);
  EXPECT_FLOAT_EQ(m.view.level_sigma_max, 3.0f);
  for (int32_t k = 0; k < 20; ++k) EXPECT_TRUE(std::isfinite(m.view.level_value[static_cast<std::size_t>(k)]));
}

TEST(Levels, CancelPutsEverythingBack) {
  mv::Mirandel_Type m = Small_Map(0.25f);
  m.view.n_levels = 7;
  With_Window({"field 1088 3", "radio 1180", "field 1089 2", "button 2"}, [&] { mv::Levels_Dialog(m); });
  EXPECT_EQ(m.view.n_levels, 7);
  EXPECT_FALSE(m.view.levels_set);
  EXPECT_FALSE(m.view.levels_by_sigma);
}

TEST(Levels, ColourSetTwoAndTheUsersColours) {
  mv::Mirandel_Type m = Small_Map(0.25f);
  With_Window({"button 1243", "radio 1221", "button 1", "button 1"}, [&] { mv::Levels_Dialog(m); });
  EXPECT_EQ(m.view.colour_set, 2);
  EXPECT_TRUE(m.front.settings_changed);
  m.front.settings_changed = false;
  // The user's set: a press on field 4 while "Use Set User" is chosen opens the chooser;
  // a press before that choice is ignored.
  With_Window({"button 1243", "button 1225", "radio 1242", "button 1225", "colour 10 20 30", "button 1", "button 1"},
              [&] {
                mv::Levels_Dialog(m);
                EXPECT_EQ(kit::Palette_Colour(200), kit::Rgb(10, 20, 30));
                EXPECT_EQ(kit::Palette_Colour(197), kit::Rgb(0, 0, 0));  // no user colour 1 yet
              });
  EXPECT_EQ(m.view.colour_set, 3);
  EXPECT_TRUE(m.view.user_colours_set);
  EXPECT_EQ(m.view.user_colour[3], (std::array<int32_t, 3>{10, 20, 30}));
  EXPECT_TRUE(m.front.settings_changed);
  // Back to set 1 and then to the user's set unedited: the stored user colours apply.
  With_Window({"button 1243", "radio 1198", "button 1", "button 1243", "radio 1242", "button 1", "button 1"}, [&] {
    mv::Levels_Dialog(m);
    EXPECT_EQ(kit::Palette_Colour(200), kit::Rgb(10, 20, 30));
    EXPECT_EQ(m.view.colour_set, 3);
  });
  // Cancel of the colour dialog takes nothing.
  With_Window({"button 1243", "radio 1221", "button 2", "button 1"}, [&] { mv::Levels_Dialog(m); });
  EXPECT_EQ(m.view.colour_set, 3);
}

TEST(Levels, StylesStoredByOkStayAfterCancel) {
  mv::Mirandel_Type m = Small_Map(0.25f);
  With_Window({"button 1244", "field 1246 4", "field 1245 3", "radio 1249", "button 1", "field 1246 5",
               "field 1245 2", "button 2", "button 2"},
              [&] { mv::Levels_Dialog(m); });
  EXPECT_EQ(m.view.level_style[3][2], 3);
  EXPECT_EQ(m.view.level_style[3][1], 3);  // Dashes
  EXPECT_EQ(m.view.level_style[4][2], 1);  // shown but cancelled
  EXPECT_TRUE(m.front.settings_changed);
  // Finish stores the level shown and closes.
  With_Window({"button 1244", "field 1246 20", "field 1245 5", "radio 1248", "button 1254", "button 1"},
              [&] { mv::Levels_Dialog(m); });
  EXPECT_EQ(m.view.level_style[19][2], 5);
  EXPECT_EQ(m.view.level_style[19][1], 2);
}

TEST(Levels, StyleIsNotOfferedForFilledOr3dContours) {
  for (int32_t mode : {2, 3}) {
    mv::Mirandel_Type m = Small_Map(0.25f);
    m.view.view_mode = mode;
    With_Window({"button 1244", "button 1"}, [&] { mv::Levels_Dialog(m); });
    EXPECT_TRUE(Was_Recorded("dropped")) << Record_Text();
    EXPECT_FALSE(Was_Recorded("dialog 117 shown")) << Record_Text();
  }
}

}  // namespace
