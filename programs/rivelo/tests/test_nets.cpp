// Reciprocal nets and frames: the frame of a net against numpy's Gram-Schmidt frames of
// triclinic, monoclinic and hexagonal cells, the net points through the origin, the
// reciprocal axes of the cells, and the mirrored lattice of a cell whose c* leans away
// from b*.
#include <cmath>

#include "programs/rivelo/tests/rivelo_test_support.hpp"

namespace rivelo {
namespace {

using test::Make_Cell;

// Treats v as a column, so the columns of a frame are the Cartesian images of a*, b* and c*, and
// Apply(F, h) is the Cartesian position of the indices h.
Vec3 Apply(const Mat3& m, const Vec3& v) { return orvl::Multiply(m, v); }

TEST(Net_Frame, AgreesWithNumpyFramesOfTriclinicMonoclinicAndHexagonalCells) {
  Viewer_Model_Type model;
  int32_t checked = 0;
  // Each reference line has four fields between bars: a label with the six cell parameters, the
  // vectors u and v, and the nine frame elements. The label ends at the first blank, which is
  // where the numbers of the first field start.
  for (const std::string& line : test::Reference_Lines("frames_reference.txt")) {
    const auto parts = test::Split_Bars(line);
    ASSERT_EQ(parts.size(), 4u);
    const auto cell = test::Numbers_Of(parts[0].substr(parts[0].find(' ')));
    const auto u = test::Numbers_Of(parts[1]), v = test::Numbers_Of(parts[2]), f = test::Numbers_Of(parts[3]);
    SCOPED_TRACE(line);
    const orvl::Cell_Type c = Make_Cell(float(cell[0]), float(cell[1]), float(cell[2]), float(cell[3]),
                                        float(cell[4]), float(cell[5]));
    const Mat3 F = Net_Frame(model, {float(u[0]), float(u[1]), float(u[2])}, {float(v[0]), float(v[1]), float(v[2])}, c);
    // The reference frame is stored row by row: F[1][2] is compared with f[5].
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(F[i][j], f[3 * i + j], 2e-6);
    ++checked;
  }
  // Without the count, an empty or shortened reference file would pass with nothing compared.
  EXPECT_EQ(checked, 12);
}

TEST(Net_Frame, IsDiagonalForAnOrthogonalCellAndSetsTheAxisScale) {
  Viewer_Model_Type model;
  const orvl::Cell_Type c = Make_Cell(2.0f, 4.0f, 5.0f, 90, 90, 90);
  const Mat3 F = Net_Frame(model, {1, 0, 0}, {0, 1, 0}, c);
  // With all angles at 90 degrees the reciprocal lengths are the inverses of the cell lengths:
  // 1/2, 1/4 and 1/5.
  const Mat3 expected{{{0.5f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.2f}}};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(F[i][j], expected[i][j], 1e-6);
  // Net_Frame does more than return the frame: it also writes Axis_Scale into the model it is
  // given.
  EXPECT_FLOAT_EQ(model.Axis_Scale, 0.35f);
  // The third argument of the second entry is not used.
  EXPECT_EQ(Net_Frame(model, {1, 0, 0}, {0, 1, 0}, {7, 7, 7}, c), F);
}

TEST(Net_Frame, PutsTheFirstVectorAlongXAndTheSecondInTheXYPlane) {
  Viewer_Model_Type model;
  const orvl::Cell_Type c = Make_Cell(4.0f, 5.0f, 6.0f, 80, 95, 100);
  const Mat3 F = Net_Frame(model, {1, 1, 0}, {0, 0, 1}, c);
  // The reciprocal metric tensor gives the length of u without any frame, so it is an independent
  // check of F.
  const orvl::Real_Matrix_Type gr(c.GR);
  const Vec3 fu = Apply(F, {1, 1, 0}), fv = Apply(F, {0, 0, 1});
  EXPECT_NEAR(fu[0], orvl::Norm_With_MetricR(Vec3{1, 1, 0}, gr), 1e-6);
  EXPECT_NEAR(fu[1], 0.0f, 1e-6);
  EXPECT_NEAR(fu[2], 0.0f, 1e-6);
  // The sign matters: a frame with y reversed would still put v in the x-y plane and keep its
  // length.
  EXPECT_GT(fv[1], 0.0f);
  EXPECT_NEAR(fv[2], 0.0f, 1e-6);
}

TEST(Net_Frame, KeepsTheLatticeOfACellWhoseCStarLeansAwayFromBStar) {
  // cos(alpha*) < cos(beta*) cos(gamma*): c* has a negative y component in the frame of
  // a* and b*. A frame that took it positive would put c* at the wrong angle to b*.
  Viewer_Model_Type model;
  const orvl::Cell_Type c = Make_Cell(5.2f, 6.3f, 7.4f, 65, 70, 75);
  const float ca = orvl::Cos_Deg_sp(c.Rec_Ang[0]), cb = orvl::Cos_Deg_sp(c.Rec_Ang[1]),
              cg = orvl::Cos_Deg_sp(c.Rec_Ang[2]);
  // Guards the choice of the cell: here cos(alpha*) is about -0.368 and cos(beta*) cos(gamma*)
  // about 0.036. If the cell is changed and this no longer holds, the test would not reach the
  // case it is for.
  ASSERT_LT(ca, cb * cg);
  const Mat3 F = Net_Frame(model, {1, 0, 0}, {0, 1, 0}, c);
  const Vec3 as = orvl::Column(F, 0), bs = orvl::Column(F, 1), cs = orvl::Column(F, 2);
  EXPECT_LT(cs[1], 0.0f);
  // This is the product that detects a mirrored c*. Since a* lies along x, reversing the y
  // component of c* changes neither its length nor its product with a*, only the one with b*.
  EXPECT_NEAR(orvl::Dot(bs, cs), c.GR[1][2], 1e-6);
  EXPECT_NEAR(orvl::Dot(as, cs), c.GR[0][2], 1e-6);
  EXPECT_NEAR(orvl::Norm(cs), c.Rec_Len[2], 1e-6);
  // Every lattice vector keeps its length.
  const orvl::Real_Matrix_Type gr(c.GR);
  // All three vectors have nonzero k and l, so their lengths depend on b*.c* and would change with
  // a mirrored c*.
  for (const Vec3& h : {Vec3{1, -2, 3}, Vec3{0, 1, 1}, Vec3{2, 2, -1}})
    EXPECT_NEAR(orvl::Norm(Apply(F, h)), orvl::Norm_With_MetricR(h, gr), 2e-6);
}

TEST(Build_Net, GivesTheTwelvePointsOfACubicNetWithTheirSpacings) {
  Viewer_Model_Type model;
  model.Cells[0] = Make_Cell(2, 2, 2, 90, 90, 90);
  // The points satisfy 2/sqrt(h*h + k*k) >= 1, so h*h + k*k is at most 4: four points each with
  // the sums 1, 2 and 4. The limit itself is included, as (2 0 0) has a spacing of exactly 1, and
  // the origin is not.
  Build_Net(model, {1, 0, 0}, {0, 1, 0}, 1.0f);
  ASSERT_EQ(model.Net_List.NRef, 12);
  ASSERT_EQ(model.Net_List.Ref.size(), 12u);
  ASSERT_EQ(model.Net_Xyz.size(), 12u);
  int32_t n2 = 0, n14 = 0, n1 = 0;
  for (std::size_t i = 0; i < 12; ++i) {
    const orvl::Hkl_Refl_Type& r = model.Net_List.Ref[i];
    EXPECT_EQ(r.H[2], 0);
    // In a net S holds the d-spacing itself, unlike the list of Build_Lattice_Spots, where it is
    // 1/d, and the reflection list, where it is 1/(2d).
    const float d = r.S;
    if (std::fabs(d - 2.0f) < 1e-5f) ++n2;
    if (std::fabs(d - std::sqrt(2.0f)) < 1e-5f) ++n14;
    if (std::fabs(d - 1.0f) < 1e-5f) ++n1;
    // Net_Xyz runs parallel to Net_List.Ref: entry i is the position of reflection i, 0.5 for each
    // step in h or k.
    EXPECT_NEAR(model.Net_Xyz[i][0], 0.5f * static_cast<float>(r.H[0]), 1e-6);
    EXPECT_NEAR(model.Net_Xyz[i][1], 0.5f * static_cast<float>(r.H[1]), 1e-6);
  }
  EXPECT_EQ(n2, 4);
  EXPECT_EQ(n14, 4);
  EXPECT_EQ(n1, 4);
  EXPECT_EQ(model.Read_Status, 0);
}

TEST(Build_Cell_Axes, GivesEachCellsReciprocalAxesInItsOwnFrame) {
  Viewer_Model_Type model;
  model.Cells[0] = Make_Cell(2, 4, 5, 90, 90, 90);
  model.Cells[1] = Make_Cell(3, 3, 3, 90, 90, 90);
  model.N_Cells = 1;
  // A marker in a slot of the second cell. That cell is filled in but N_Cells is 1, so the marker
  // must survive the call.
  model.Cell_Axes[5] = {9, 9, 9};
  Build_Cell_Axes(model);
  // Slot 0 is the origin, and a*, b* and c* of the first cell follow in slots 1 to 3.
  EXPECT_EQ(model.Cell_Axes[0], (Vec3{0, 0, 0}));
  EXPECT_NEAR(model.Cell_Axes[1][0], 0.5f, 1e-6);
  EXPECT_NEAR(model.Cell_Axes[2][1], 0.25f, 1e-6);
  EXPECT_NEAR(model.Cell_Axes[3][2], 0.2f, 1e-6);
  EXPECT_EQ(model.Cell_Axes[5], (Vec3{9, 9, 9}));  // the second cell is not in use
  EXPECT_EQ(model.Cell_Axes_View, model.Cell_Axes);
  // Cart_To_Hkl leads back from Cartesian coordinates to indices: 0.5/0.5 = 1, 0.5/0.25 = 2 and
  // 0.4/0.2 = 2.
  const Vec3 h = Apply(model.Cart_To_Hkl, {0.5f, 0.5f, 0.4f});
  EXPECT_NEAR(h[0], 1.0f, 1e-5);
  EXPECT_NEAR(h[1], 2.0f, 1e-5);
  EXPECT_NEAR(h[2], 2.0f, 1e-5);
}

class Nets : public test::Viewer_Test {};

TEST_F(Nets, RefusesANetOfAZeroVectorOrOfTooManyPoints) {
  model_.Cells[0] = Make_Cell(2, 2, 2, 90, 90, 90);
  Build_Net(model_, {0, 0, 0}, {0, 1, 0}, 1.0f);
  EXPECT_EQ(model_.Read_Status, -1);
  // The status is cleared by hand so that the next check sees only what Build_Lattice_Spots does.
  model_.Read_Status = 0;
  Build_Lattice_Spots(model_);
  EXPECT_EQ(model_.Read_Status, 0);
  // A sphere of radius 1/0.001 holds about 4.19e9 * 8 = 3.4e10 points of this cell, far above the
  // limit of 16777216.
  model_.D_Min = 0.001f;
  Build_Lattice_Spots(model_);
  EXPECT_EQ(model_.Read_Status, -1);
  // Just two boxes, in the order of the refusals: the lattice built in between with the model's
  // own D_Min opened none.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "box exclamation|Error Message|Number of estimated reflections was zero! -> ok",
                         "box exclamation|Error Message|Too many reflections estimated: more than 16777216. Please "
                         "increase the minimum d-spacing! -> ok"}));
}

}  // namespace
}  // namespace rivelo
