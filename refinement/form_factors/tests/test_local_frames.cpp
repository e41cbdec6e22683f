// Local frames of a set from an angle and an axis (the rotation by minus the angle about
// the axis in the cell's Cartesian frame) and from four atoms (with the warning and the unit
// matrix when the atoms cannot give one).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "refinement/form_factors/local_frames.hpp"

namespace ks {
namespace {

orvl::Cell_Type Cell(float a, float b, float c, float gamma) {
  orvl::Cell_Type cell;
  orvl::Set_Cell_Metrics({a, b, c}, {90.0f, 90.0f, gamma}, cell);
  return cell;
}

TEST(LocalFrames, AngleAndAxisGiveTheRotationByMinusTheAngle) {
  const orvl::Cell_Type cell = Cell(4.0f, 4.0f, 6.0f, 90.0f);
  Local_Frame_Type f;
  f.Angle = 30.0f;
  f.Axis = {0.0f, 0.0f, 2.0f};  // along c, any length
  orvl::Cell_Matrix m{};
  std::vector<std::string> warning;
  ASSERT_TRUE(LOCAL_FRAME_MATRIX(f, {}, {}, cell, m, warning));
  const float c = std::cos(30.0f * 0.017453292f), s = std::sin(30.0f * 0.017453292f);
  const float want[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], want[i][j], 1e-6f) << i << j;
  EXPECT_TRUE(warning.empty());
  // The axis is taken in the cell: [1 1 0] of a hexagonal cell is Cartesian (a/2, a sqrt3/2, 0)
  // for a along x: the rotation leaves that direction where it is.
  const orvl::Cell_Type hex = Cell(3.0f, 3.0f, 5.0f, 120.0f);
  f.Axis = {1.0f, 2.0f, 0.0f};
  f.Angle = 77.0f;
  ASSERT_TRUE(LOCAL_FRAME_MATRIX(f, {}, {}, hex, m, warning));
  std::array<float, 3> axis{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) axis[i] += hex.Cr_Orth_cel[i][j] * f.Axis[j];
  for (std::size_t i = 0; i < 3; ++i) {
    float r = 0.0f;
    for (std::size_t j = 0; j < 3; ++j) r += m[i][j] * axis[j];
    EXPECT_NEAR(r, axis[i], 1e-5f) << i;
  }
}

TEST(LocalFrames, FrameFromAtomsAndItsFailure) {
  const orvl::Cell_Type cell = Cell(5.0f, 5.0f, 5.0f, 90.0f);
  const std::vector<std::string> labels{"Cu1", "O1", "O2"};
  const std::vector<std::array<float, 3>> x{{0, 0, 0}, {0.2f, 0, 0}, {0, 0.3f, 0}};
  Local_Frame_Type f;
  f.From_Atoms = true;
  f.Info = "1 2 Cu1 O1 Cu1 O2";
  orvl::Cell_Matrix m{};
  std::vector<std::string> warning;
  ASSERT_TRUE(LOCAL_FRAME_MATRIX(f, labels, x, cell, m, warning));
  const float unit[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], unit[i][j], 1e-6f);
  f.Info = "1 2 Cu1 O1 Cu1 N9";
  EXPECT_FALSE(LOCAL_FRAME_MATRIX(f, labels, x, cell, m, warning));
  ASSERT_EQ(warning.size(), 2u);
  EXPECT_EQ(warning[1], "     The input line is:1 2 Cu1 O1 Cu1 N9 -> The rotation matrix is fixed to be the unit matrix");
}

}  // namespace
}  // namespace ks
