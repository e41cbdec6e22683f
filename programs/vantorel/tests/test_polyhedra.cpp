// Convex hulls against qhull's qconvex (pinned by tools/vantorel/hull_qconvex.py), the hull's
// failure states, and the coordination polyhedra built from the bond rules and drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "library/text/fixed_text.hpp"
#include "programs/vantorel/tests/viewer_test_support.hpp"

namespace {

using vt::Vec3;
using vt_test::Viewer_GL;

struct Hull_Sizes {
  double Area = 0, Volume = 0;
};

/// Area and enclosed volume of the hull's triangles, in double precision; the volume is
/// positive only when every face is turned outwards.
Hull_Sizes Sizes(const vt::Hull_Type& h) {
  Hull_Sizes s;
  for (const vt::Hull_Face& f : h.Faces) {
    std::array<std::array<double, 3>, 3> c{};
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) c[i][k] = f.Corners[i]->Position[k];
    const std::array<double, 3> u{c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]},
        w{c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
    const std::array<double, 3> n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    s.Area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    s.Volume += (c[0][0] * n[0] + c[0][1] * n[1] + c[0][2] * n[2]) / 6.0;
  }
  return s;
}

/// Every point lies on the inner side of every face (or in its plane).
bool All_Inside(const vt::Hull_Type& h, const std::vector<Vec3>& points) {
  for (const vt::Hull_Face& f : h.Faces) {
    const Vec3 n = vt::Hull_Face_Normal(f);
    const Vec3& a = f.Corners[0]->Position;
    for (const Vec3& p : points)
      if (n[0] * (p[0] - a[0]) + n[1] * (p[1] - a[1]) + n[2] * (p[2] - a[2]) > 1e-4f) return false;
  }
  return true;
}

std::vector<Vec3> Points(const std::string& text) {
  const std::vector<float> x = vt_test::Floats(text);
  std::vector<Vec3> p;
  for (std::size_t i = 0; i + 2 < x.size(); i += 3) p.push_back({x[i], x[i + 1], x[i + 2]});
  return p;
}

TEST(Convex_Hull, AgreesWithQconvexInEveryInputOrder) {
  const auto rows = vt_test::Reference_Rows("hull_qconvex.txt");
  ASSERT_EQ(rows.size(), 6u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    std::vector<Vec3> points = Points(row[4]);
    const double area = std::stod(row[2]), volume = std::stod(row[3]);
    // As given, reversed, and with the first point moved to the end.
    for (int order = 0; order < 3; ++order) {
      SCOPED_TRACE(order);
      if (order == 1) std::reverse(points.begin(), points.end());
      if (order == 2) std::rotate(points.begin(), points.begin() + 1, points.end());
      vt::Hull_Type h;
      vt::Build_Hull(h, points);
      EXPECT_FALSE(h.Error) << h.Error_Text;
      EXPECT_EQ(h.Faces.size(), static_cast<std::size_t>(std::stoi(row[1])));
      EXPECT_EQ(2 * h.Edges.size(), 3 * h.Faces.size());
      for (const vt::Hull_Edge& e : h.Edges) EXPECT_TRUE(e.Faces[0] && e.Faces[1]);
      // Euler: a closed triangulated surface of genus 0.
      EXPECT_EQ(h.Vertices.size() + h.Faces.size(), h.Edges.size() + 2);
      const Hull_Sizes s = Sizes(h);
      EXPECT_NEAR(s.Area, area, 1e-5 * area);
      EXPECT_NEAR(s.Volume, volume, 1e-5 * volume);
      EXPECT_TRUE(All_Inside(h, points));
    }
  }
}

TEST(Convex_Hull, OutlinesTheFacesNotTheirDiagonals) {
  const auto rows = vt_test::Reference_Rows("hull_qconvex.txt");
  for (const auto& row : rows) {
    vt::Hull_Type h;
    vt::Build_Hull(h, Points(row[4]));
    const std::size_t lines = vt::Hull_Outline_Edges(h).size();
    // The cube's 6 face diagonals and the pyramid's base diagonal are left out.
    const std::map<std::string, std::size_t> expected = {{"octahedron", 12}, {"cube", 12}, {"square_pyramid", 8}};
    const auto it = expected.find(row[0]);
    if (it != expected.end()) {
      EXPECT_EQ(lines, it->second) << row[0];
    }
  }
}

TEST(Convex_Hull, InnerAndRepeatedPointsLeaveTheVertexList) {
  std::vector<Vec3> p = {{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, 2}, {0, 0, -2}};
  p.insert(p.begin() + 3, Vec3{0.1f, 0.2f, -0.3f});  // inside
  p.push_back({0, 2, 0});                              // a repeat
  vt::Hull_Type h;
  vt::Build_Hull(h, p);
  EXPECT_EQ(h.Faces.size(), 8u);
  EXPECT_EQ(h.Vertices.size(), 6u);
  for (const vt::Hull_Vertex& x : h.Vertices) EXPECT_NE(x.Index, 4);
  EXPECT_NEAR(Sizes(h).Volume, 32.0 / 3.0, 1e-5);
}

TEST(Convex_Hull, DegenerateSetsSetTheErrorState) {
  struct Case {
    std::vector<Vec3> points;
    std::string text;
    bool faces;
  };
  const std::vector<Case> cases = {
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, " At least 4 points are required for 3D convex Hull", false},
      {{}, " At least 4 points are required for 3D convex Hull", false},
      {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3.5f, 3.5f, 3.5f}}, "All points are colinear.", false},
      {{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, "The Hull is coplanar.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    vt::Hull_Type h;
    vt::Build_Hull(h, c.points);
    EXPECT_TRUE(h.Error);
    EXPECT_EQ(h.Error_Text, c.text);
    EXPECT_EQ(!h.Faces.empty(), c.faces);
  }
  // The next sound call clears the flag and keeps the last text.
  vt::Hull_Type h;
  vt::Build_Hull(h, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  vt::Build_Hull(h, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  EXPECT_FALSE(h.Error);
  EXPECT_EQ(h.Error_Text, " At least 4 points are required for 3D convex Hull");
  EXPECT_EQ(h.Faces.size(), 4u);
  // Points far from every plane, infinite or not numbers, end the call without a hang.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  vt::Build_Hull(h, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {inf, 0, 0}, {nan, nan, nan}});
  EXPECT_GE(h.Faces.size(), 4u);
}

// SrTiO3 as cubic perovskite: every Ti has six O at a/2 = 1.9525 A.
const char* const Perovskite =
    "CELL 3.905 3.905 3.905 90 90 90\n"
    "SPACEG P m -3 m\n"
    "ATOM Ti1 Ti 0 0 0\n"
    "ATOM O1 O 0.5 0 0\n";

TEST_F(Viewer_GL, AnOctahedronAroundEveryTitanium) {
  vt::Read_Viewer_Text(M(), "sto.vtl",
                       std::string(Perovskite) + "BOND Ti1 O1 1.8 2.1\nPOLY Ti1 COLOR 0 0.5 1 0.5 EDGE EDGECOL 1 1 0 RADIUS 2\n");
  EXPECT_TRUE(M().Reader_Messages.empty());
  ASSERT_EQ(M().Polyhedra.Sets.size(), 1u);
  const vt::Poly_Set_Type& s = M().Polyhedra.Sets[0];
  EXPECT_EQ(s.Label, orvl::Pad_Text("Ti1", 10));
  ASSERT_EQ(s.Polyhedra.size(), 1u);
  const vt::Polyhedron_Type& p = s.Polyhedra[0];
  EXPECT_EQ(p.Corner_Count, 6);
  ASSERT_EQ(p.Centres.size(), 1u);
  EXPECT_EQ(p.Colour, (vt::Rgba{0, 0.5f, 1, 0.5f}));
  EXPECT_EQ(p.Edge_Colour, (Vec3{1, 1, 0}));
  EXPECT_EQ(p.Edge_Width, 2.0f);
  EXPECT_TRUE(p.Show_Edges);
  for (const Vec3& c : p.Cartesian_Corners[0]) EXPECT_NEAR(vt::Vector_Length(c), 1.9525f, 1e-5f);
  // The hull last built is this octahedron: 8 triangles.
  EXPECT_EQ(M().Hull.Faces.size(), 8u);
  EXPECT_NEAR(Sizes(M().Hull).Volume, 4.0 / 3.0 * std::pow(1.9525, 3), 1e-4);
  EXPECT_NE(s.List, 0u);
  EXPECT_NE(M().Polyhedra.Master, 0u);
  // A CONN rule from the species gives the same corners; without EDGE, no edges.
  vt::Read_Viewer_Text(M(), "sto.vtl", std::string(Perovskite) + "CONN Ti O 1.8 2.1\nPOLY Ti1\n");
  ASSERT_EQ(M().Polyhedra.Sets.size(), 1u);
  EXPECT_EQ(M().Polyhedra.Sets[0].Polyhedra[0].Corner_Count, 6);
  EXPECT_FALSE(M().Polyhedra.Sets[0].Polyhedra[0].Show_Edges);
  // The edge width is the radius in force: the last atom line's, its species radius.
  EXPECT_EQ(M().Polyhedra.Sets[0].Polyhedra[0].Edge_Width, M().Atoms.Objects[1].Radius);
  // The polyhedron takes the centre's colour without one of its own.
  EXPECT_EQ(M().Polyhedra.Sets[0].Polyhedra[0].Colour, M().Atoms.Objects[0].Colour);
}

TEST_F(Viewer_GL, NoSetWithoutAtomsOrBondsBeforeThePolyLine) {
  for (const char* tail : {"POLY Ti1\nBOND Ti1 O1 1.8 2.1\n", "BOND Ti1 O1 1.8 2.1\nPOLY Sr1\n",
                                  "BOND Ti1 O1 2.5 2.6\nPOLY Ti1\n", "POLY\n"}) {
    SCOPED_TRACE(tail);
    vt::Read_Viewer_Text(M(), "sto.vtl", std::string(Perovskite) + tail);
    EXPECT_TRUE(M().Polyhedra.Sets.empty());
    EXPECT_TRUE(M().Reader_Messages.empty());
  }
}

TEST_F(Viewer_GL, HiddenSetsAreLeftOutAndANewReadingStartsAfresh) {
  vt::Read_Viewer_Text(M(), "sto.vtl", std::string(Perovskite) + "BOND Ti1 O1 1.8 2.1\nPOLY Ti1 NODISPLAY\n");
  ASSERT_EQ(M().Polyhedra.Sets.size(), 1u);
  EXPECT_TRUE(M().Polyhedra.Sets[0].Hidden);
  EXPECT_NE(M().Polyhedra.Sets[0].List, 0u);
  vt::Delete_All_Poly_Sets(M());
  EXPECT_EQ(M().Polyhedra.Master, 0u);
  EXPECT_TRUE(vt::Add_Poly_Set(M(), "Ti1", false, std::nullopt).empty());
  EXPECT_NE(M().Polyhedra.Master, 0u);
}

/// A model whose centre has two positions (P -1) and hand-made bond groups around them.
class Hand_Made : public Viewer_GL {
 protected:
  void SetUp() override {
    Viewer_GL::SetUp();
    vt::Set_Cell(M(), {10, 10, 10}, {90, 90, 90});
    vt::Set_Group_From_Symbol(M(), "P -1");
    vt::Add_Atom(M(), "Cu1", "Cu", {0.2f, 0.3f, 0.4f}, 0.5f, 1, false, std::nullopt);
    ASSERT_EQ(M().Atoms.Objects[0].Positions.size(), 2u);
  }
  /// A BOND rule from Cu1 with `first` corners around position 1 and `second` around 2.
  void Rule(std::size_t first, std::size_t second) {
    const auto& pos = M().Atoms.Objects[0].Positions;
    vt::Bond_Rule_Type r;
    r.First_Name = orvl::Pad_Text("Cu1", 10);
    r.Second_Name = orvl::Pad_Text("O1", 10);
    r.Min_Distance = 1.0f;
    r.Max_Distance = 2.5f;
    vt::Bond_Group_Type g;
    const Vec3 d[6] = {{0.2f, 0, 0}, {-0.2f, 0, 0}, {0, 0.2f, 0}, {0, -0.2f, 0}, {0, 0, 0.2f}, {0, 0, -0.2f}};
    for (std::size_t p = 0; p < 2; ++p)
      for (std::size_t k = 0; k < (p == 0 ? first : second); ++k) {
        const Vec3& c = pos[p];
        const Vec3 e = d[k % 6];
        const float s = 1.0f + 0.001f * static_cast<float>(k / 6);
        g.Segments.push_back({c[0], c[1], c[2], c[0] + s * e[0], c[1] + s * e[1], c[2] + s * e[2]});
      }
    r.Groups.push_back(g);
    M().Bonds.Rules.push_back(r);
  }
};

TEST_F(Hand_Made, APositionKeepsOnlyTheCornersItFound) {
  Rule(6, 4);
  ASSERT_TRUE(vt::Add_Poly_Set(M(), "Cu1", false, std::nullopt).empty());
  const vt::Polyhedron_Type& p = M().Polyhedra.Sets.at(0).Polyhedra.at(0);
  EXPECT_EQ(p.Corner_Count, 6);
  ASSERT_EQ(p.Corners.size(), 2u);
  EXPECT_EQ(p.Corners[0].size(), 6u);
  ASSERT_EQ(p.Corners[1].size(), 4u);
  // Nothing of the first position's octahedron stays with the second.
  const Vec3& c = M().Atoms.Objects[0].Positions[1];
  for (const Vec3& x : p.Corners[1]) EXPECT_NEAR(vt::Vector_Length({x[0] - c[0], x[1] - c[1], x[2] - c[2]}), 0.2f, 1e-5f);
  EXPECT_EQ(p.Cartesian_Corners[1].size(), 4u);
}

TEST_F(Hand_Made, MoreThanAThousandCornersAreRefusedWithAMessage) {
  Rule(6, 1000);
  EXPECT_TRUE(vt::Add_Poly_Set(M(), "Cu1", false, std::nullopt).empty());
  ASSERT_EQ(M().Polyhedra.Sets.size(), 1u);
  // Corners beyond the first position's count are not kept.
  EXPECT_EQ(M().Polyhedra.Sets[0].Polyhedra[0].Corners[1].size(), 6u);
  vt::Delete_All_Poly_Sets(M());
  M().Bonds.Rules.clear();
  Rule(1001, 4);
  const std::string refusal = vt::Add_Poly_Set(M(), "Cu1", false, std::nullopt);
  EXPECT_EQ(refusal, "more than 1000 corners around one position of Cu1; no polyhedra are drawn for it");
  EXPECT_TRUE(M().Polyhedra.Sets.empty());
}

TEST_F(Viewer_GL, SpinelTetrahedraAndOctahedraAgreeWithPymatgen) {
  vt::Read_Viewer_File(M(), std::string(VT_EXAMPLES_DIR) + "/vantorel/spinel_polyhedra.vtl");
  EXPECT_TRUE(M().Reader_Messages.empty());
  ASSERT_EQ(M().Polyhedra.Sets.size(), 2u);
  const auto rows = vt_test::Reference_Rows("spinel_coordination.txt");
  ASSERT_EQ(rows.size(), 2u);
  for (std::size_t n = 0; n < 2; ++n) {
    const auto& row = rows[n];
    SCOPED_TRACE(row[0]);
    const vt::Poly_Set_Type& set = M().Polyhedra.Sets[n];
    EXPECT_EQ(vt_test::Trim(set.Label), row[0]);
    ASSERT_EQ(set.Polyhedra.size(), 1u);
    const vt::Polyhedron_Type& p = set.Polyhedra[0];
    ASSERT_EQ(p.Centres.size(), static_cast<std::size_t>(std::stoi(row[1])));
    const std::vector<float> distances = vt_test::Floats(row[3]);
    for (std::size_t q = 0; q < p.Centres.size(); ++q) {
      // The label's rule and the species' rule are one here: each corner comes twice.
      std::vector<Vec3> unique;
      for (const Vec3& c : p.Cartesian_Corners[q])
        if (std::none_of(unique.begin(), unique.end(), [&](const Vec3& u) {
              return vt::Vector_Length({u[0] - c[0], u[1] - c[1], u[2] - c[2]}) < 1e-4f;
            }))
          unique.push_back(c);
      ASSERT_EQ(unique.size(), static_cast<std::size_t>(std::stoi(row[2])));
      const Vec3 centre = vt::Frac_To_Cart(M().Frame, p.Centres[q]);
      // The viewer lifts coordinates 0 of a position to 1e-4 (0.8 mA in this cell).
      for (const Vec3& c : unique) {
        const float d = vt::Vector_Length({c[0] - centre[0], c[1] - centre[1], c[2] - centre[2]});
        EXPECT_TRUE(std::any_of(distances.begin(), distances.end(), [&](float x) { return std::fabs(x - d) < 1.5e-3f; }))
            << d;
      }
      vt::Hull_Type h;
      vt::Build_Hull(h, p.Cartesian_Corners[q]);
      EXPECT_EQ(h.Vertices.size(), unique.size());
      EXPECT_NEAR(Sizes(h).Volume, std::stod(row[4]), 2e-4);
    }
  }
}

class Poly_Scene : public Viewer_GL {
 protected:
  struct Pixel {
    int r, g, b;
  };
  Pixel At(const kit::Image_Type& image, int x, int y) {
    const uint32_t p = image.Pixels.at(static_cast<std::size_t>(y * image.Width + x));
    return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
  }
  bool Red(const Pixel& p) { return p.r > 100 && p.r > p.g + 60 && p.r > p.b + 60; }
  bool Background(const Pixel& p) { return std::abs(p.r - 230) < 4 && std::abs(p.g - 230) < 4 && std::abs(p.b - 230) < 4; }
  kit::Image_Type Frame(const std::string& text) {
    vt::Read_Viewer_Text(M(), "poly.vtl", text);
    M().Frame.View_Axes->Hidden = true;
    vt::Draw_Scene(M());
    return kit::Read_GL_Frame();
  }
};

// A 10 A cubic cell shown from 0 to 1 at 10 pixels an Angstrom, the cell centre at (100, 100);
// hidden atoms, a red octahedron of 2 A around each centre.
const char* const Octahedra =
    "CELL 10 10 10 90 90 90 NODISPLAY\nBOX 0 1 0 1 0 1\n"
    "ATOM M1 Mn 0.5 0.5 0.5 NODISPLAY\nATOM N1 Ni 0 0.5 0.5 NODISPLAY\n"
    "ATOM O1 O 0.7 0.5 0.5 NODISPLAY\nATOM O2 O 0.3 0.5 0.5 NODISPLAY\nATOM O3 O 0.5 0.7 0.5 NODISPLAY\n"
    "ATOM O4 O 0.5 0.3 0.5 NODISPLAY\nATOM O5 O 0.5 0.5 0.7 NODISPLAY\nATOM O6 O 0.5 0.5 0.3 NODISPLAY\n"
    "ATOM O7 O 0.2 0.5 0.5 NODISPLAY\nATOM O8 O 0 0.7 0.5 NODISPLAY\nATOM O9 O 0 0.3 0.5 NODISPLAY\n"
    "ATOM P1 O 0 0.5 0.7 NODISPLAY\nATOM P2 O 0 0.5 0.3 NODISPLAY\nATOM P3 O 0.8 0.5 0.5 NODISPLAY\n"
    "CONN Mn O 1.9 2.1\nCONN Ni O 1.9 2.1\n";

TEST_F(Poly_Scene, TheOctahedraAreDrawnWhereTheirCentresLieInTheBox) {
  const kit::Image_Type f = Frame(std::string(Octahedra) + "POLY M1 COLOR 1 0 0 1\nPOLY N1 COLOR 1 0 0 1\n");
  ASSERT_EQ(M().Polyhedra.Sets.size(), 2u);
  EXPECT_EQ(M().Polyhedra.Sets[1].Polyhedra[0].Corner_Count, 6);
  EXPECT_TRUE(Red(At(f, 108, 104)));
  EXPECT_TRUE(Red(At(f, 94, 95)));
  EXPECT_TRUE(Background(At(f, 116, 116)));
  // The centre on the face x = 0 is drawn whole at x = 0 and at x = 1.
  EXPECT_TRUE(Red(At(f, 45, 104)));
  EXPECT_TRUE(Red(At(f, 155, 96)));
  EXPECT_TRUE(Background(At(f, 75, 100)));
  // A box that leaves the face x = 0 out drops that copy, on the next frame.
  vt::Set_Box_Limits(M(), 0.01f, 1, 0, 1, 0, 1);
  vt::Draw_Scene(M());
  const kit::Image_Type g = kit::Read_GL_Frame();
  EXPECT_TRUE(Red(At(g, 108, 104)));
  EXPECT_TRUE(Background(At(g, 45, 104)));
  EXPECT_TRUE(Red(At(g, 155, 96)));
}

}  // namespace
