// Tests of the map view's coordinates, resampling, pointer read-out, depth colours and
// extended atom list. The plane samples and read-outs are pinned from numpy
// (tools/mirandel/view_sampling_fixture.py) on an analytic periodic density.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include <unistd.h>

#include "programs/mirandel/map_data.hpp"
#include "programs/mirandel/map_view.hpp"
#include "programs/mirandel/section_drawing.hpp"
#include "programs/mirandel/view_geometry.hpp"

namespace {

namespace fs = std::filesystem;
using mv::Vec3;

float Analytic_Density(float x, float y, float z) {
  const float t = 2.0f * 3.14159265358979f;
  return std::cos(t * x) * std::cos(t * y) + 0.5f * std::cos(t * z) + 0.3f * std::sin(t * (x + 2 * z)) + 0.1f;
}

/// The orthorhombic 5 x 6 x 7 cell and the 12 x 10 x 8 grid of the numpy fixture.
mv::Mirandel_Type Fixture_Map() {
  mv::Mirandel_Type m;
  orvl::Set_Cell_Metrics({5.0f, 6.0f, 7.0f}, {90.0f, 90.0f, 90.0f}, m.input.cell);
  m.map.rho = orvl::Map_Array_Type(12, 10, 8);
  for (int k = 1; k <= 8; ++k)
    for (int j = 1; j <= 10; ++j)
      for (int i = 1; i <= 12; ++i) m.map.rho(i, j, k) = Analytic_Density((i - 1) / 12.0f, (j - 1) / 10.0f, (k - 1) / 8.0f);
  m.view.plane_on = true;
  m.view.plane_theta = 35.0f;
  m.view.plane_phi = 20.0f;
  m.view.plane_offset = 0.7f;
  m.view.plane_box = {-4.0f, 4.0f, -3.0f, 5.0f};
  return m;
}

struct Fixture_Values {
  Vec3 normal{};
  std::map<std::tuple<std::string, int, int>, float> grid;
  std::vector<std::array<float, 3>> pointer;
  std::vector<std::array<float, 5>> position;  // p, q, x, y, z
  std::vector<std::array<float, 3>> layer;     // u, v, density of layer 3
};

Fixture_Values Read_Fixture() {
  Fixture_Values f;
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/plane_sampling.txt");
  EXPECT_TRUE(in.good());
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "#") {
      s >> kind >> f.normal[0] >> f.normal[1] >> f.normal[2];
    } else if (kind == "pointer") {
      std::array<float, 3> p{};
      s >> p[0] >> p[1] >> p[2];
      f.pointer.push_back(p);
    } else if (kind == "position") {
      std::array<float, 5> p{};
      for (float& v : p) s >> v;
      f.position.push_back(p);
    } else if (kind == "layer") {
      int k = 0;
      std::array<float, 3> p{};
      s >> k >> p[0] >> p[1] >> p[2];
      f.layer.push_back(p);
    } else {
      int i = 0, j = 0;
      float v = 0;
      s >> i >> j >> v;
      f.grid[{kind, i, j}] = v;
    }
  }
  return f;
}

TEST(ViewGeometry, ConversionsSnapSmallComponentsAndInvert) {
  mv::Mirandel_Type m;
  orvl::Set_Cell_Metrics({5.0f, 6.0f, 7.0f}, {90.0f, 104.0f, 90.0f}, m.input.cell);
  EXPECT_EQ(mv::Frac_To_Cart_Map(m.input.cell, {0, 0, 0}), (Vec3{0, 0, 0}));
  const Vec3 tiny = mv::Frac_To_Cart_Map(m.input.cell, {3e-6f, 0, 0});
  EXPECT_EQ(tiny, (Vec3{0, 0, 0}));
  const Vec3 x{0.3f, -0.2f, 0.45f};
  const Vec3 back = mv::Cart_To_Frac_Map(m.input.cell, mv::Frac_To_Cart_Map(m.input.cell, x));
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(back[a], x[a], 1e-5);
  // The length of c survives the conversion of a monoclinic cell.
  const Vec3 c = mv::Frac_To_Cart_Map(m.input.cell, {0, 0, 1});
  EXPECT_NEAR(std::hypot(c[0], c[1], c[2]), 7.0, 1e-4);
}

TEST(ViewGeometry, PlaneFrameRoundTripsAndMatchesNumpyNormal) {
  mv::Graphics_Parameters g;
  const Vec3 p{1.5f, -2.0f, 0.25f};
  EXPECT_EQ(mv::Plane_To_Cart(g, p), p);  // theta = phi = 0: the Cartesian frame
  g.plane_theta = 35.0f;
  g.plane_phi = 20.0f;
  const Vec3 q = mv::Cart_To_Plane(g, mv::Plane_To_Cart(g, p));
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(q[a], p[a], 1e-5);
  const Fixture_Values f = Read_Fixture();
  const Vec3 n = mv::Plane_Normal(g), n2 = mv::Plane_To_Cart(g, {0, 0, 1});
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(n[a], f.normal[a], 1e-6);
    EXPECT_NEAR(n2[a], f.normal[a], 1e-6);
  }
}

TEST(ViewGeometry, ElementaryRotationsTurnByMinusTheAngle) {
  const Vec3 z = mv::Rotate_Z({1, 0, 0}, 90.0f);
  EXPECT_NEAR(z[0], 0.0, 1e-6);
  EXPECT_NEAR(z[1], -1.0, 1e-6);
  const Vec3 x = mv::Rotate_X({0, 1, 0}, 90.0f);
  EXPECT_NEAR(x[2], -1.0, 1e-6);
  const Vec3 y = mv::Rotate_Y({0, 0, 1}, 90.0f);
  EXPECT_NEAR(y[0], -1.0, 1e-6);
}

TEST(ViewGeometry, DepthColourStaysOnItsRamp) {
  // depth, expected entry; beyond the far depth the ramp is clamped at 83.
  const std::vector<std::pair<float, int>> cases = {{0, 95}, {10, 83}, {5, 89}, {-3, 95}, {12, 83}, {1000, 83}};
  for (auto [p, want] : cases) EXPECT_EQ(mv::Depth_Colour(p, 0.0f, 10.0f), want) << "depth " << p;
  EXPECT_EQ(mv::Depth_Colour(3.0f, 2.0f, 2.0f), 95);  // no depth range: no division by zero
}

TEST(ViewGeometry, PlaneSectionAgreesWithNumpy) {
  const Fixture_Values f = Read_Fixture();
  mv::Mirandel_Type one = Fixture_Map();
  mv::Clear_Section_Grid(one.view, 50, 50);
  mv::Fill_Plane_Section(one);
  mv::Mirandel_Type sum = Fixture_Map();
  sum.view.sum_on = true;
  sum.view.sum_from_typed = -1.2f;  // taken by magnitude
  sum.view.sum_to_typed = 0.8f;
  mv::Clear_Section_Grid(sum.view, 50, 50);
  mv::Fill_Plane_Section(sum);
  int checked = 0;
  for (const auto& [key, want] : f.grid) {
    const auto& [kind, i, j] = key;
    const float got = (kind == "one" ? one : sum).view.S_At(i, j);
    EXPECT_NEAR(got, want, 2e-4) << kind << " " << i << " " << j;
    ++checked;
  }
  EXPECT_EQ(checked, 14);
}

TEST(ViewGeometry, PointerReadsTheSummedPlaneLikeNumpy) {
  const Fixture_Values f = Read_Fixture();
  mv::Mirandel_Type m = Fixture_Map();
  m.view.sum_on = true;
  m.view.sum_from_typed = 1.2f;
  m.view.sum_to_typed = 0.8f;
  mv::Clear_Section_Grid(m.view, 50, 50);
  mv::Fill_Plane_Section(m);
  ASSERT_EQ(f.pointer.size(), 4u);
  for (const auto& [p, q, want] : f.pointer) {
    const auto got = mv::Section_Value_At(m, p, q);
    ASSERT_TRUE(got.has_value()) << p << " " << q;
    EXPECT_NEAR(*got, want, 2e-3) << p << " " << q;
  }
  EXPECT_FALSE(mv::Section_Value_At(m, 4.5f, 0.0f).has_value());
  EXPECT_FALSE(mv::Section_Value_At(m, 0.0f, -3.5f).has_value());
}

/// The numbers of a pointer read-out "X: x Y: y Z: z Density: d".
std::array<float, 4> Readout_Numbers(const std::string& text) {
  std::array<float, 4> v{};
  const char* keys[4] = {"X:", "Y:", "Z:", "Density:"};
  for (int k = 0; k < 4; ++k) {
    const auto at = text.find(keys[k]);
    EXPECT_NE(at, std::string::npos) << text;
    if (at != std::string::npos) v[k] = std::stof(text.substr(at + std::string(keys[k]).size()));
  }
  return v;
}

// The read-out under the pointer of a summed plane: the fractional position of the point
// of the plane and the summed density there, as numpy has them; outside the plane square
// the caption of the section stands instead.
TEST(ViewGeometry, PointerReadoutOfAPlaneLikeNumpy) {
  const Fixture_Values f = Read_Fixture();
  mv::Mirandel_Type m = Fixture_Map();
  m.view.sum_on = true;
  m.view.sum_from_typed = 1.2f;
  m.view.sum_to_typed = 0.8f;
  m.view.pointer_on = true;
  mv::Clear_Section_Grid(m.view, 50, 50);
  mv::Fill_Plane_Section(m);
  // The plot of the last drawing: the whole window, in the plane square's units.
  m.view.last_area = {0.0, 0.0, 1.0, 1.0};
  m.view.last_units = {-4.0, -3.0, 4.0, 5.0};
  auto graphics = [](float p, float q) { return std::pair{(p + 4.0) / 8.0, (q + 3.0) / 8.0}; };
  ASSERT_EQ(f.position.size(), f.pointer.size());
  for (std::size_t k = 0; k < f.position.size(); ++k) {
    const auto& [p, q, x, y, z] = f.position[k];
    const auto [gx, gy] = graphics(p, q);
    const std::string text = mv::Pointer_Readout(m, gx, gy);
    EXPECT_EQ(text.size(), 80u);
    const auto v = Readout_Numbers(text);
    EXPECT_NEAR(v[0], x, 6e-4) << text;
    EXPECT_NEAR(v[1], y, 6e-4) << text;
    EXPECT_NEAR(v[2], z, 6e-4) << text;
    EXPECT_NEAR(v[3], f.pointer[k][2], 2e-3) << text;
  }
  const auto [ox, oy] = graphics(4.5f, 0.0f);
  EXPECT_EQ(mv::Pointer_Readout(m, ox, oy), mv::Section_Caption(m));
}

// The read-out of the grid layer z = 2/8 (layer 3) at chosen fractional points, against
// numpy's bilinear interpolation of the grid; off the map box, the caption.
TEST(ViewGeometry, PointerReadoutOfALayerLikeNumpy) {
  const Fixture_Values f = Read_Fixture();
  mv::Mirandel_Type m = Fixture_Map();
  m.view.plane_on = false;
  m.input.nx = 12, m.input.ny = 10, m.input.nz = 8;
  m.map.x_range = m.map.y_range = m.map.z_range = {0.0f, 1.0f};
  m.map.step = {1.0f / 12, 1.0f / 10, 1.0f / 8};
  m.map.rho_box = orvl::Map_Array_Type(13, 11, 9);
  mv::Build_Map_Box(m);
  m.view.layer_z = 3;
  mv::Section_Geometry(m);
  mv::Gather_Section(m);
  m.view.last_area = {0.2, 0.1, 0.8, 0.9};
  m.view.last_units = {0.0, 0.0, 1.0, 1.0};
  ASSERT_EQ(f.layer.size(), 4u);
  for (const auto& [u, v, want] : f.layer) {
    const std::string text = mv::Pointer_Readout(m, 0.2 + 0.6 * u, 0.1 + 0.8 * v);
    const auto r = Readout_Numbers(text);
    EXPECT_NEAR(r[0], u, 6e-4) << text;
    EXPECT_NEAR(r[1], v, 6e-4) << text;
    EXPECT_NEAR(r[2], 0.25f, 6e-4) << text;
    EXPECT_NEAR(r[3], want, 2e-3) << text;
  }
  EXPECT_EQ(mv::Pointer_Readout(m, 0.1, 0.5), mv::Section_Caption(m));
  EXPECT_NE(mv::Section_Caption(m).find("Layer Z:   3/  9"), std::string::npos) << mv::Section_Caption(m);
}

TEST(ViewGeometry, ObliqueLayerOfARectangularCellIsTheGridLayer) {
  // On a rectangular cell the resampled points at even spacing fall on grid points and
  // halfway between them, so the doubled grid must hold the layer and its midpoints.
  mv::Mirandel_Type m = Fixture_Map();
  m.view.plane_on = false;
  m.view.section_dir = 1;
  m.view.sec_w_min = 0.0f;
  m.view.step_w = 1.0f / 8.0f;
  m.view.plot_x_min = 0.0f;
  m.view.plot_y_min = 0.0f;
  m.view.half_step_x = 5.0f / 24.0f;
  m.view.half_step_y = 6.0f / 20.0f;
  mv::Clear_Section_Grid(m.view, 2 * 13 - 1, 2 * 11 - 1);
  mv::Add_Oblique_Layer(m, 3);
  EXPECT_NEAR(m.view.S_At(1, 1), m.map.rho(1, 1, 3), 1e-5);
  EXPECT_NEAR(m.view.S_At(5, 7), m.map.rho(3, 4, 3), 1e-5);
  EXPECT_NEAR(m.view.S_At(2, 1), 0.5f * (m.map.rho(1, 1, 3) + m.map.rho(2, 1, 3)), 1e-5);
  EXPECT_NEAR(m.view.S_At(25, 21), m.map.rho(1, 1, 3), 1e-5);  // x = 1 wraps to x = 0
  // The sign filter keeps only the negative values.
  mv::Mirandel_Type neg = m;
  neg.view.sum_all = false;
  neg.view.sum_negative = true;
  mv::Clear_Section_Grid(neg.view, 25, 21);
  mv::Add_Oblique_Layer(neg, 3);
  for (float v : neg.view.S) EXPECT_LE(v, 0.0f);
  // Layer n+1 is layer 1 again.
  mv::Mirandel_Type top = m, first = m;
  mv::Clear_Section_Grid(top.view, 25, 21);
  mv::Clear_Section_Grid(first.view, 25, 21);
  top.view.step_w = first.view.step_w = 1.0f / 8.0f;
  mv::Add_Oblique_Layer(top, 9);
  mv::Add_Oblique_Layer(first, 1);
  EXPECT_NEAR(top.view.S_At(7, 3), first.view.S_At(7, 3), 1e-5);
}

// ---- extended atom list ----

struct Enl_Job {
  fs::path dir;
  mv::Mirandel_Type m;
};

Enl_Job Enl(const std::string& text) {
  Enl_Job j;
  j.dir = fs::temp_directory_path() / ("mv_enl_" + std::to_string(::getpid()));
  fs::create_directories(j.dir);
  j.m.input.code = (j.dir / "job").string();
  std::ofstream(j.dir / "job.enl") << text;
  orvl::Set_Cell_Metrics({5.0f, 6.0f, 7.0f}, {90.0f, 90.0f, 90.0f}, j.m.input.cell);
  orvl::Set_SpaceGroup("P -1", j.m.map.space_group);
  j.m.input.atoms.Atom_Count = 2;
  j.m.input.atoms.Atoms.resize(2);
  j.m.input.atoms.Atoms[0].Pos = {0.1f, 0.2f, 0.3f};
  j.m.input.atoms.Atoms[1].Pos = {0.5f, 0.5f, 0.5f};
  return j;
}

TEST(ViewGeometry, ExtendedAtomsAreReadCentredAndBoxed) {
  Enl_Job j = Enl("! atom op bonds\n1 1 1 2\n1 2 1 1\n2 1 0\n");
  ASSERT_TRUE(mv::Read_Extended_Atoms(j.m)) << j.m.front.failure;
  ASSERT_EQ(j.m.view.n_ext, 3);
  EXPECT_TRUE(j.m.view.iso_has_atoms);
  EXPECT_NEAR(j.m.view.ext[0].ext_frac[2], 0.3f, 1e-6);   // the identity keeps the position
  EXPECT_NEAR(j.m.view.ext[1].ext_frac[0], -0.1f, 1e-6);  // the inversion
  EXPECT_EQ(j.m.view.ext[0].ext_bonded[0], 2);
  // Centroid of (0.5,1.2,2.1), (-0.5,-1.2,-2.1), (2.5,3,3.5).
  EXPECT_NEAR(j.m.view.iso_centre[0], 2.5f / 3, 1e-5);
  EXPECT_NEAR(j.m.view.plot_x_max - j.m.view.plot_x_min, 3.0f * 1.4f, 1e-4);
  // A second comment line leaves room for a fourth entry that stays at the origin.
  Enl_Job k = Enl("! a\n! b\n1 1 0\n1 2 0\n2 1 0\n");
  ASSERT_TRUE(mv::Read_Extended_Atoms(k.m));
  EXPECT_EQ(k.m.view.n_ext, 4);
  EXPECT_NEAR(k.m.view.iso_centre[0], 2.5f / 4, 1e-5);
  fs::remove_all(j.dir);
}

TEST(ViewGeometry, ShortOrMissingExtendedAtomFileChangesNothing) {
  Enl_Job j = Enl("! only a comment\n");
  EXPECT_TRUE(mv::Read_Extended_Atoms(j.m));
  EXPECT_FALSE(j.m.view.iso_has_atoms);
  fs::remove(j.dir / "job.enl");
  EXPECT_TRUE(mv::Read_Extended_Atoms(j.m));
  EXPECT_FALSE(j.m.view.iso_has_atoms);
  fs::remove_all(j.dir);
}

TEST(ViewGeometry, ExtendedAtomFilesBeyondTheirCountsAreRefusedByLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1 1 0\n2 1 0\n", "line 2:"},                // no comment line: no room for the second entry
      {"! c\n3 1 0\n", "line 2: atom number 3"},    // atom outside the list
      {"! c\n1 3 0\n", "line 2: operator number 3"},
      {"! c\n1 1 11 1 1 1 1 1 1 1 1 1 1 1\n", "line 2: the bond count"},
      {"! c\n1 1 2 1\n", "line 2: the line holds 1 bonded"},
      {"! c\n1 1 1 5\n", "line 2: bonded entry 5"},
      {"! c\n1 x 0\n", "line 2:"},
      {"! c\n1 1\n", "line 2:"},
  };
  for (const auto& [text, want] : cases) {
    Enl_Job j = Enl(text);
    j.m.view.n_ext = 7;  // an earlier list stays
    EXPECT_FALSE(mv::Read_Extended_Atoms(j.m)) << text;
    EXPECT_NE(j.m.front.failure.find("job.enl, " + want), std::string::npos) << j.m.front.failure;
    EXPECT_EQ(j.m.view.n_ext, 7);
    EXPECT_FALSE(j.m.view.iso_has_atoms);
    fs::remove_all(j.dir);
  }
}

TEST(ViewGeometry, ViewRotationTurnsAtomsAndMesh) {
  mv::Mirandel_Type m;
  m.view.iso_has_atoms = true;
  m.view.ext.resize(1);
  m.view.ext[0].ext_cart = {1, 2, 3};
  m.view.mesh = {{{1, 0, 0}, 0}, {{0, 1, 0}, 0}};
  m.view.mesh_count = 1;
  m.view.rotation = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  mv::Apply_View_Rotation(m);
  EXPECT_EQ(m.view.ext[0].ext_cart, (Vec3{-2, 1, 3}));
  EXPECT_EQ(m.view.mesh[0].pos, (Vec3{0, 1, 0}));
  EXPECT_EQ(m.view.mesh[1].pos, (Vec3{0, 1, 0}));  // beyond mesh_count: untouched
}

}  // namespace
