// The lattice vectors of a plane, the Cartesian frame of the plane and the angles between
// its vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "programs/denvaro/geometry/plane_vectors.hpp"

namespace {

using namespace orvl;
using dv::Plane_Vector_List;

Cell_Type Cell(float a, float b, float c, float alpha, float beta, float gamma) {
  Cell_Type cell;
  Set_Cell_Metrics({a, b, c}, {alpha, beta, gamma}, cell);
  return cell;
}

float Metric_Length(const Cell_Int_Vector& v, const Cell_Matrix& g) {
  float s = 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s += static_cast<float>(v[i]) * g[i][j] * static_cast<float>(v[j]);
  return std::sqrt(s);
}

// The whole list, in order, for limits at, just below and above the length of a vector: a
// vector at the limit is listed, multiples of a listed vector never are, and -v follows v in
// the order of the loops.
TEST(Plane_Lattice_Vectors, Lists_The_Primitive_Vectors_Up_To_The_Limit_In_Loop_Order) {
  struct Case {
    Cell_Type Cell;
    Cell_Int_Vector A2;
    float Limit;
    std::vector<Cell_Int_Vector> Listed;
  };
  const Cell_Type orthorhombic = Cell(5, 6, 7, 90, 90, 90), square = Cell(5, 5, 7, 90, 90, 90);
  const Case cases[] = {
      {orthorhombic, {0, 1, 0}, 6.0f, {{-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}}},
      {orthorhombic, {0, 1, 0}, 5.999f, {{-1, 0, 0}, {1, 0, 0}}},
      {orthorhombic, {0, 1, 0}, 4.9f, {}},
      {orthorhombic,
       {0, 1, 0},
       10.5f,
       {{-1, -1, 0}, {-1, 0, 0}, {-1, 1, 0}, {0, -1, 0}, {0, 1, 0}, {1, -1, 0}, {1, 0, 0}, {1, 1, 0}}},
      // A skew basis: W / |a1| = 2.5 makes i run from -4 to 4 and W / |a2| = 1.12 makes j run
      // from -2 to 2, so that [2 -1 0] = 4 a1 - a2 is found and [1 -2 0] = 5 a1 - 2 a2 is not.
      {square,
       {2, 1, 0},
       12.5f,
       {{-2, 1, 0}, {-1, 1, 0}, {1, 2, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 1, 0}, {-2, -1, 0}, {2, 1, 0}, {-1, -1, 0},
        {1, 0, 0}, {0, -1, 0}, {-1, -2, 0}, {1, -1, 0}, {2, -1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Limit);
    Plane_Vector_List list;
    ASSERT_TRUE(dv::Plane_Lattice_Vectors({1, 0, 0}, c.A2, c.Limit, c.Cell, list, true));
    EXPECT_EQ(list.Nvec, static_cast<int32_t>(c.Listed.size()));
    EXPECT_EQ(list.Vec_Uvw, c.Listed);
    EXPECT_EQ(list.Vec_Cart.size(), c.Listed.size());
    EXPECT_EQ(list.Vec_Length.size(), c.Listed.size());
  }
}

// In a triclinic cell, on a skew basis of the face (1 1 0): every vector lies in the xy plane
// of the frame, a1 along x, a2 on the positive-y side, lengths and angles those of the metric.
TEST(Plane_Lattice_Vectors, Frame_Keeps_Lengths_And_Angles_Of_The_Metric) {
  const Cell_Type cell = Cell(5.1f, 6.3f, 7.7f, 81, 97, 106);
  struct Case {
    Cell_Int_Vector A1, A2;
    bool Direct;
    float Limit;
  };
  const Case cases[] = {{{1, -1, 0}, {1, -1, 1}, true, 25.0f}, {{0, 0, 1}, {1, -1, 1}, true, 25.0f},
                        {{1, 0, 0}, {1, 1, 0}, false, 1.2f}, {{0, 1, -1}, {1, 0, 0}, false, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Direct ? "direct" : "reciprocal");
    const Cell_Matrix& g = c.Direct ? cell.GD : cell.GR;
    Plane_Vector_List list;
    ASSERT_TRUE(dv::Plane_Lattice_Vectors(c.A1, c.A2, c.Limit, cell, list, c.Direct));
    ASSERT_GT(list.Nvec, 4);
    const float w = c.Direct ? c.Limit : 1.0f / c.Limit;
    for (int32_t m = 0; m < list.Nvec; ++m) {
      const auto& v = list.Vec_Uvw[static_cast<std::size_t>(m)];
      const auto& x = list.Vec_Cart[static_cast<std::size_t>(m)];
      const float length = Metric_Length(v, g);
      EXPECT_NEAR(list.Vec_Length[static_cast<std::size_t>(m)], length, 2e-4f * length);
      EXPECT_LE(length, w * 1.00001f);
      EXPECT_NEAR(x[2], 0.0f, 1e-4f * length);
    }
    Cell_Matrix m{};
    dv::Plane_Cartesian_Frame({static_cast<float>(c.A1[0]), static_cast<float>(c.A1[1]), static_cast<float>(c.A1[2])},
                              {static_cast<float>(c.A2[0]), static_cast<float>(c.A2[1]), static_cast<float>(c.A2[2])}, cell,
                              m, c.Direct);
    const auto image = [&m](const Cell_Int_Vector& v) {
      Cell_Vector r{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i] += m[i][j] * static_cast<float>(v[j]);
      return r;
    };
    const Cell_Vector x1 = image(c.A1), x2 = image(c.A2);
    const float l1 = Metric_Length(c.A1, g), l2 = Metric_Length(c.A2, g);
    EXPECT_NEAR(x1[0], l1, 1e-4f * l1);
    EXPECT_NEAR(x1[1], 0.0f, 1e-4f * l1);
    EXPECT_GT(x2[1], 0.0f);
    float s12 = 0.0f;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s12 += static_cast<float>(c.A1[i]) * g[i][j] * static_cast<float>(c.A2[j]);
    const float metric_angle = std::acos(s12 / l1 / l2) * 57.29578f;
    EXPECT_NEAR(dv::Angle_Cart_Vectors(x1, std::hypot(x1[0], x1[1]), x2, std::hypot(x2[0], x2[1])), metric_angle, 2e-3f);
  }
}

// In reciprocal space the limit is a d-spacing: a plane is listed when 1/|h| is at least the limit.
TEST(Plane_Lattice_Vectors, Reciprocal_Limit_Is_A_D_Spacing) {
  const Cell_Type cell = Cell(4, 5, 6, 90, 90, 90);
  Plane_Vector_List list;
  ASSERT_TRUE(dv::Plane_Lattice_Vectors({1, 0, 0}, {0, 1, 0}, 2.0f, cell, list));
  // d(100) = 4, d(010) = 5, d(110) = 3.12, d(210) = 1.86, d(120) = 2.22
  const std::vector<Cell_Int_Vector> listed{{-1, -2, 0}, {-1, -1, 0}, {-1, 0, 0}, {-1, 1, 0}, {-1, 2, 0}, {0, -1, 0},
                                            {0, 1, 0},   {1, -2, 0},  {1, -1, 0}, {1, 0, 0},  {1, 1, 0},  {1, 2, 0}};
  EXPECT_EQ(list.Vec_Uvw, listed);
}

// A limit of zero or less, one that makes the search box too large, or parallel basis vectors
// give an empty list.
TEST(Plane_Lattice_Vectors, Limits_Without_A_Usable_Search_Give_No_List) {
  const Cell_Type cell = Cell(5, 6, 7, 90, 90, 90);
  struct Case {
    float Limit;
    bool Direct;
    Cell_Int_Vector A2 = {0, 1, 0};
  };
  const Case cases[] = {{0.0f, true},   {-3.0f, true},  {0.0f, false}, {-1.0f, false},
                        {1.0e6f, true}, {1.0e-6f, false}, {std::numeric_limits<float>::quiet_NaN(), true},
                        {std::numeric_limits<float>::infinity(), true}, {20.0f, true, {-2, 0, 0}},
                        {1.0f, false, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Limit);
    Plane_Vector_List list;
    list.Nvec = 3;
    list.Vec_Uvw.assign(3, {1, 0, 0});
    EXPECT_FALSE(dv::Plane_Lattice_Vectors({1, 0, 0}, c.A2, c.Limit, cell, list, c.Direct));
    EXPECT_EQ(list.Nvec, 0);
    EXPECT_TRUE(list.Vec_Uvw.empty() && list.Vec_Cart.empty() && list.Vec_Length.empty());
  }
}

TEST(Angle_Cart_Vectors, Gives_0_To_180_Also_For_Rounded_Cosines) {
  const std::vector<float> u{3, 4, 0}, minus_u{-3, -4, 0}, v{0, 0, 2};
  struct Case {
    const std::vector<float>* A;
    float La;
    const std::vector<float>* B;
    float Lb;
    float Angle;
  };
  const Case cases[] = {{&u, 5.0f, &u, 5.0f, 0.0f},        {&u, 5.0f, &minus_u, 5.0f, 180.0f},
                        {&u, 4.999f, &u, 4.999f, 0.0f},    {&u, 4.999f, &minus_u, 4.999f, 180.0f},
                        {&u, 5.0f, &v, 2.0f, 90.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(dv::Angle_Cart_Vectors(*c.A, c.La, *c.B, c.Lb), c.Angle);
}

}  // namespace
