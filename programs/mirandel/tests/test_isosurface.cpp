// The iso-surface view: the mesh of a Gaussian blob against its analytic radius, the
// polygons painted from far to near, the level and box dialogs, and the mouse turns and
// zooms of the 3-D views.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "programs/mirandel/isosurface.hpp"
#include "programs/mirandel/map_data.hpp"
#include "programs/mirandel/map_view.hpp"
#include "programs/mirandel/tests/mirandel_test_support.hpp"
#include "programs/mirandel/view_geometry.hpp"

namespace {

using namespace mv_test;

constexpr float Cell = 10.0f, Width = 1.2f;

/// A cubic P 1 cell of 10 A on a 20^3 grid holding exp(-r^2 / 2 w^2) about (1/2, 1/2, 1/2),
/// with mean 0 and sigma 1, so that the iso-level is the sigma multiple itself.
mv::Mirandel_Type Blob() {
  mv::Mirandel_Type m;
  m.input.nx = m.input.ny = m.input.nz = 20;
  orvl::Set_Cell_Metrics({Cell, Cell, Cell}, {90.0f, 90.0f, 90.0f}, m.input.cell);
  mv::Allocate_Map_Arrays(m);
  for (int k = 1; k <= 20; ++k)
    for (int j = 1; j <= 20; ++j)
      for (int i = 1; i <= 20; ++i) {
        const float x = Cell * ((i - 1) / 20.0f - 0.5f), y = Cell * ((j - 1) / 20.0f - 0.5f),
                    z = Cell * ((k - 1) / 20.0f - 0.5f);
        m.map.rho(i, j, k) = std::exp(-(x * x + y * y + z * z) / (2 * Width * Width));
      }
  m.map.x_range = m.map.y_range = m.map.z_range = {0.0f, 1.0f};
  m.map.step = {0.05f, 0.05f, 0.05f};
  m.map.rho_mean = 0.0f;
  m.map.rho_sigma = 1.0f;
  mv::Build_Map_Box(m);
  m.view.iso_sigma = 0.5f;
  return m;
}

TEST(Isosurface, MeshOfABlobIsASphereOfTheAnalyticRadius) {
  mv::Mirandel_Type m = Blob();
  mv::Build_Mesh(m);
  ASSERT_GT(m.view.mesh_count, 100);
  // Centred on the blob, which lies at the Cartesian (5, 5, 5).
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(m.view.iso_centre[a], 5.0f, 0.05f);
  const float want = Width * std::sqrt(2.0f * std::log(2.0f));
  // The builder puts its points at the middles of cube edges: within half a grid step.
  for (int32_t k = 0; k < m.view.mesh_count; ++k) {
    const auto& p = m.view.mesh[static_cast<std::size_t>(k)].pos;
    EXPECT_NEAR(std::hypot(p[0], p[1], p[2]), want, 0.5f * Cell / 20.0f) << k;
  }
  // The groups follow one another with their sizes.
  int32_t k = 0;
  while (k < m.view.mesh_count) {
    const int32_t size = mv::Mesh_Group_Size(static_cast<int32_t>(std::lround(m.view.mesh[k].group)));
    ASSERT_GT(size, 0) << k;
    k += size;
  }
  EXPECT_EQ(k, m.view.mesh_count);
}

// Two triangles over one another: the near one (smaller z) is built first, and yet it is
// the one seen where they overlap.
TEST(Isosurface, PolygonsArePaintedFromFarToNear) {
  With_Window({}, [] {
    mv::Mirandel_Type m;
    auto& g = m.view;
    g.background = 0;
    g.foreground = 0xFFFFFF;
    g.mesh = {{{-1, -1, 0}, 1}, {{1, -1, 0}, 1}, {{0, 1, 0}, 1},     // near, depth 0
              {{-1, -1, 5}, 1}, {{1, -1, 5}, 1}, {{0, 1, 5}, 1},     // middle
              {{-1, -1, 9}, 1}, {{1, -1, 9}, 1}, {{0, 1, 9}, 1}};    // far, depth 9
    g.mesh_count = 9;
    g.plot_x_min = g.plot_y_min = -2;
    g.plot_x_max = g.plot_y_max = 2;
    mv::Draw_Isosurface(m);
    const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
    const kit::Point_Type centre = kit::User_To_Pixels(0.0, -0.3);
    const uint32_t pixel =
        image.Pixels[static_cast<std::size_t>(std::lround(centre.Y)) * image.Width + std::lround(centre.X)];
    const int32_t near = kit::Palette_Colour(95);
    const uint32_t want = 0xFF000000u | ((near & 0xFF) << 16) | (near & 0xFF00) | ((near >> 16) & 0xFF);
    EXPECT_EQ(pixel, want) << std::hex << pixel;
    EXPECT_NE(kit::Palette_Colour(95), kit::Palette_Colour(83));
  });
}

TEST(Isosurface, LevelChangesBelowATenThousandthChangeNothing) {
  mv::Mirandel_Type m = Blob();
  With_Window({"field 1256 0.50001", "button 1", "field 1256 0.3", "button 1"}, [&] {
    mv::Set_Isosurface_View(m);
    const int32_t before = m.view.mesh_count;
    const auto first = m.view.mesh.front().pos;
    mv::Isosurface_Level_Dialog(m);
    EXPECT_FLOAT_EQ(m.view.iso_sigma, 0.5f);
    EXPECT_EQ(m.view.mesh_count, before);
    EXPECT_EQ(m.view.mesh.front().pos, first);
    mv::Isosurface_Level_Dialog(m);
    EXPECT_FLOAT_EQ(m.view.iso_sigma, 0.3f);
    EXPECT_GT(m.view.mesh_count, before);  // a wider sphere
  });
}

TEST(Isosurface, BoxAroundAPointAndItsPlotBox) {
  mv::Mirandel_Type m = Blob();
  With_Window({"field 1261 0.5", "field 1262 0.5", "field 1263 0.5", "field 1260 3.0", "button 1",
               "field 1256 0.4", "button 1"},
              [&] {
                mv::Set_Isosurface_View(m);
                // Without a box: the mesh's extent with a fifth on each side.
                const float r = m.view.plot_x_max - m.view.plot_x_min;
                mv::Isosurface_Box_Dialog(m);
                const std::array<float, 6> want = {0.35f, 0.65f, 0.35f, 0.65f, 0.35f, 0.65f};
                for (int a = 0; a < 6; ++a) EXPECT_NEAR(m.view.iso_box[a], want[a], 1e-6) << a;
                EXPECT_TRUE(m.view.iso_keep_box);
                float x1 = 1e9f, x2 = -1e9f;
                for (int32_t k = 0; k < m.view.mesh_count; ++k) {
                  x1 = std::min(x1, m.view.mesh[k].pos[0]);
                  x2 = std::max(x2, m.view.mesh[k].pos[0]);
                }
                EXPECT_FLOAT_EQ(m.view.plot_x_min, x1);
                EXPECT_FLOAT_EQ(m.view.plot_x_max, x2);
                EXPECT_LT(x2 - x1, r);
                // A level change keeps the plot box of the dialog.
                mv::Isosurface_Level_Dialog(m);
                EXPECT_FLOAT_EQ(m.view.plot_x_min, x1);
                mv::Initialize_Graphics(m);
                EXPECT_FALSE(m.view.iso_keep_box);
                EXPECT_LT(m.view.plot_x_min, x1);
              });
}

// With the job's extended atoms the surface is centred on their centroid and the plot box
// is theirs; a level change turns mesh and atoms by the rotation of the view.
TEST(Isosurface, ExtendedAtomsCentreTheSurfaceAndTurnWithIt) {
  mv::Mirandel_Type m = Blob();
  orvl::Set_SpaceGroup("P 1", m.map.space_group);
  orvl::Allocate_Atom_List(2, m.input.atoms);
  m.input.atoms.Atoms[0].Pos = {0.5f, 0.5f, 0.5f};
  m.input.atoms.Atoms[1].Pos = {0.7f, 0.5f, 0.5f};
  const fs::path dir = Scratch("iso_enl");
  Write_Text(dir / "blob.enl", "! atom, operator, bonds\n1 1 1 2\n2 1 1 1\n");
  m.input.code = (dir / "blob").string();
  With_Window({"field 1256 0.4", "button 1"}, [&] {
    mv::Set_Isosurface_View(m);
    ASSERT_TRUE(m.view.iso_has_atoms);
    EXPECT_NEAR(m.view.iso_centre[0], 6.0f, 1e-4);
    EXPECT_NEAR(m.view.iso_centre[1], 5.0f, 1e-4);
    // The plot box: the atoms' x from -1 to 1 widened by a fifth of its width.
    EXPECT_NEAR(m.view.plot_x_min, -1.4f, 1e-4);
    EXPECT_NEAR(m.view.plot_x_max, 1.4f, 1e-4);
    // A quarter turn about the viewing axis with the right button, then a new level.
    auto& g = m.view;
    g.mouse_button = 3;
    g.mouse_x = 0.5, g.mouse_y = 0.5;
    mv::Pointer_Move(m, 0.5 + 2.0 * (g.last_area[2] - g.last_area[0]), 0.5);
    mv::Isosurface_Level_Dialog(m);
    EXPECT_FLOAT_EQ(g.iso_sigma, 0.4f);
    // The second atom, 1 A along x from the centroid, now lies along y.
    EXPECT_NEAR(std::fabs(g.ext[1].ext_cart[1]), 1.0f, 1e-4);
    EXPECT_NEAR(g.ext[1].ext_cart[0], 0.0f, 1e-4);
  });
}

TEST(Isosurface, DragsTurnAndZoomTheSurface) {
  mv::Mirandel_Type m = Blob();
  With_Window({}, [&] {
    mv::Set_Isosurface_View(m);
    auto& g = m.view;
    const auto p0 = g.mesh.front().pos;
    // Right button towards larger y: 5 % larger per move; the other way 5 % smaller.
    g.mouse_button = 3;
    g.mouse_x = 0.5, g.mouse_y = 0.5;
    mv::Pointer_Move(m, 0.5, 0.6);
    mv::Pointer_Move(m, 0.5, 0.7);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(g.mesh.front().pos[a], p0[a] * 1.05f * 1.05f, 1e-4);
    mv::Pointer_Move(m, 0.5, 0.6);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(g.mesh.front().pos[a], p0[a] * 1.05f * 1.05f * 0.95f, 1e-4);
    // Left button: a turn about Y, kept in the rotation record; no button: nothing.
    g.mouse_button = 1;
    const float across = static_cast<float>(g.last_area[2] - g.last_area[0]);
    mv::Pointer_Move(m, 0.5 + across * 2.0, 0.6);  // 90 degrees
    EXPECT_NEAR(g.rotation[0][0], 0.0f, 1e-5);
    EXPECT_NEAR(std::fabs(g.rotation[0][2]), 1.0f, 1e-5);
    g.mouse_button = 0;
    const auto turned = g.rotation;
    mv::Pointer_Move(m, 0.1, 0.1);
    EXPECT_EQ(g.rotation, turned);
    // Entering the mode again changes nothing, not even the turn.
    mv::Set_Isosurface_View(m);
    EXPECT_EQ(g.rotation, turned);
  });
}

TEST(Isosurface, TheContourSurfaceTurnsByDegreesWithinItsElevations) {
  mv::Mirandel_Type m = Blob();
  With_Window({}, [&] {
    auto& g = m.view;
    g.view_mode = 3;
    g.mouse_button = 1;
    g.mouse_x = g.mouse_y = 0.5;
    // A purely vertical drag still turns the azimuth down by a degree a move.
    for (int k = 1; k <= 4; ++k) mv::Pointer_Move(m, 0.5, 0.5 + 0.01 * k);
    EXPECT_FLOAT_EQ(g.view_azimuth, -94.0f);
    EXPECT_FLOAT_EQ(g.view_elevation, 22.5f + 3.0f);
    for (int k = 1; k <= 100; ++k) mv::Pointer_Move(m, 0.6 + 0.001 * k, 0.9 + 0.001 * k);
    EXPECT_FLOAT_EQ(g.view_elevation, 45.0f);
    EXPECT_FLOAT_EQ(g.view_azimuth, -94.0f + 100.0f);
    for (int k = 1; k <= 100; ++k) mv::Pointer_Move(m, 0.5, 0.8 - 0.001 * k);
    EXPECT_FLOAT_EQ(g.view_elevation, 0.0f);
    // The azimuth keeps the sign of its remainder modulo 360.
    g.view_azimuth = -359.5f;
    mv::Pointer_Move(m, 0.4, 0.6);
    EXPECT_FLOAT_EQ(g.view_azimuth, -0.5f);
  });
}

}  // namespace
