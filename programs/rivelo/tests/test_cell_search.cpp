// The cell search from spots: its listing, the cell and indices it finds for a lattice
// in any orientation, what it does without enough spots, the plane indexing with its
// zone axes, the "Calculate Cell" command and the plane-based search.
#include <algorithm>
#include <cmath>

#include "library/numerics/geometry_3d.hpp"

#include "programs/rivelo/tests/rivelo_test_support.hpp"

namespace rivelo {
namespace {

class Cell_Search : public test::Viewer_Test {
 protected:
  /// Spots at UB h for every h of the box with |UB h| <= s_max, all in use.
  void Lattice_Spots(const Mat3& ub, int32_t m, float s_max) {
    std::vector<std::array<float, 5>> spots;
    for (int32_t h = -m; h <= m; ++h)
      for (int32_t k = -m; k <= m; ++k)
        for (int32_t l = -m; l <= m; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          const Vec3 g = orvl::Multiply(ub, Vec3{float(h), float(k), float(l)});
          if (orvl::Norm(g) > s_max) continue;
          spots.push_back({g[0], g[1], g[2], 100.0f, 1.0f / orvl::Norm(g)});
        }
    model_.Spot_Val = spots;
    model_.N_Spots = static_cast<int32_t>(spots.size());
    model_.Spot_Tag.assign(spots.size(), true);
    model_.Spot_Hkl.assign(spots.size(), Hkl_Vector{});
  }
};

Mat3 Turned_Orthorhombic() {
  // An orthorhombic reciprocal basis 1/4, 1/5, 1/6 turned about a general axis.
  const Mat3 b{{{0.25f, 0, 0}, {0, 0.2f, 0}, {0, 0, 1.0f / 6.0f}}};
  const Mat3 u = orvl::Rotation_Matrix_Axis({1.0f, 2.0f, 3.0f}, 37.0f);
  return orvl::Multiply(u, b);
}

TEST_F(Cell_Search, WithoutSpotsNothingIsFound) {
  bool ok = true;
  Determine_Unit_Cell(model_, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Console_Lines(), (std::vector<std::string>{" => Number of spot + inter-spot vectors:      0",
                                                       " => There are      0 non-parallel vectors",
                                                       " => A total of    0 different cells has been found"}));
}

TEST_F(Cell_Search, AFriedelPairIsOneDirectionOfMultiplicityTwo) {
  model_.Spot_Val = {{0.2f, 0, 0, 10, 5}, {-0.2f, 0, 0, 10, 5}};
  model_.N_Spots = 2;
  model_.Spot_Tag = {true, true};
  bool ok = true;
  Determine_Unit_Cell(model_, ok);
  EXPECT_FALSE(ok);
  const auto lines = Console_Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], " => Number of spot + inter-spot vectors:      3");
  EXPECT_EQ(lines[1], " => There are      1 non-parallel vectors");
  EXPECT_TRUE(lines[2] == "       2    0.2000: [    0.2000    0.0000    0.0000]   d-spacing:   5.00000" ||
              lines[2] == "       2    0.2000: [   -0.2000    0.0000    0.0000]   d-spacing:   5.00000")
      << lines[2];
}

TEST_F(Cell_Search, FindsAnOrthorhombicCellInAnyOrientationAndIndexesEverySpot) {
  const Mat3 ub = Turned_Orthorhombic();
  Lattice_Spots(ub, 3, 0.62f);
  model_.D_Min = 1.6f;
  // A spot out of use takes no part but is indexed too.
  model_.Spot_Tag[5] = false;
  bool ok = false;
  Determine_Unit_Cell(model_, ok);
  ASSERT_TRUE(ok) << console_.str();
  const orvl::Cell_Type& c = model_.Cells[0];
  std::array<float, 3> len = {c.Cell_Len[0], c.Cell_Len[1], c.Cell_Len[2]};
  std::sort(len.begin(), len.end());
  EXPECT_NEAR(len[0], 4.0f, 1e-3);
  EXPECT_NEAR(len[1], 5.0f, 1e-3);
  EXPECT_NEAR(len[2], 6.0f, 1e-3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.Cell_Ang[i], 90.0f, 0.01f);
  // Every spot is a whole combination of the found basis: |h| agrees with the spot.
  const orvl::Real_Matrix_Type gr(c.GR);
  for (std::size_t s = 0; s < model_.Spot_Val.size(); ++s) {
    const float len_h = orvl::Norm_With_MetricI(model_.Spot_Hkl[s], gr);
    EXPECT_NEAR(len_h, 1.0f / model_.Spot_Val[s][4], 1e-4) << s;
  }
  EXPECT_TRUE(Console_Has(" => Printing the list of distinct cells"));
  EXPECT_TRUE(Console_Has("        Best Cell: Orthorhombic, Primitive cell")) << console_.str();
}

TEST_F(Cell_Search, PlanesGetTheirBasisIndicesAndZoneAxes) {
  struct Case {
    Hkl_Vector H1, H2, Zone;
  };
  const std::vector<Case> cases = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{2, 0, 0}, {0, 2, 0}, {0, 0, 1}},
      {{1, 1, 0}, {2, 2, 0}, {0, 0, 0}},
      {{1, -1, 2}, {0, 1, 1}, {-3, -1, 1}},
  };
  model_.N_ED_Planes = static_cast<int32_t>(cases.size()) + 2;
  model_.Spot_Hkl.clear();
  for (const Case& c : cases) {
    model_.Spot_Hkl.push_back(c.H1);
    model_.Spot_Hkl.push_back(c.H2);
  }
  model_.Spot_Tag.assign(model_.Spot_Hkl.size(), true);
  for (std::size_t p = 0; p < cases.size(); ++p) {
    model_.ED_Planes[p].Spot1 = static_cast<int32_t>(2 * p + 1);
    model_.ED_Planes[p].Spot2 = static_cast<int32_t>(2 * p + 2);
  }
  // A plane whose second spot is out of use, and one without its basis spots.
  model_.Spot_Hkl.push_back({3, 3, 3});
  model_.Spot_Tag.push_back(false);
  model_.ED_Planes[cases.size()].Spot1 = 1;
  model_.ED_Planes[cases.size()].Spot2 = static_cast<int32_t>(model_.Spot_Hkl.size());
  model_.ED_Zone_Axes[cases.size()] = {7, 7, 7};
  Index_ED_Planes(model_);
  for (std::size_t p = 0; p < cases.size(); ++p) {
    EXPECT_EQ(model_.ED_Planes[p].H1, cases[p].H1);
    EXPECT_EQ(model_.ED_Planes[p].H2, cases[p].H2);
    EXPECT_EQ(model_.ED_Zone_Axes[p], cases[p].Zone) << p;
  }
  EXPECT_EQ(model_.ED_Zone_Axes[cases.size()], (Hkl_Vector{7, 7, 7}));
  EXPECT_EQ(model_.ED_Zone_Axes[cases.size() + 1], (Hkl_Vector{0, 0, 0}));
  EXPECT_TRUE(Console_Has("  Reciprocal plane #  2  basis indices: (    0    1    0)  (    1    0    0)    uvw =[    0"
                          "    0   -1]"));
  EXPECT_EQ(Console_Lines().size(), cases.size());
}

TEST_F(Cell_Search, CalculateCellShowsItsErrorWhenTheSearchFails) {
  bool ok = true;
  EXPECT_TRUE(Calculate_Cell_From_Planes(model_, ok).empty());
  EXPECT_FALSE(ok);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"box exclamation|Error Message| Problem! The unit cell has not been "
                                              "determined!  -> ok"});
}

TEST_F(Cell_Search, ThePlaneSearchWithoutAPlaneIsRefused) {
  model_.Have_ED_Planes = true;
  model_.N_ED_Planes = 0;
  Lattice_Spots(Turned_Orthorhombic(), 2, 0.5f);
  bool ok = true;
  Determine_Unit_Cell_Planes(model_, ok);
  EXPECT_FALSE(ok);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("No electron diffraction plane has been read"), std::string::npos);
  EXPECT_TRUE(Console_Lines().empty());
}

TEST_F(Cell_Search, ThePlaneSearchListsEveryDirectionInTheOrderFound) {
  Lattice_Spots(Turned_Orthorhombic(), 2, 0.45f);
  model_.D_Min = 2.0f;
  bool ok = false;
  Determine_Unit_Cell_Planes(model_, ok);
  ASSERT_TRUE(ok) << console_.str();
  const auto lines = Console_Lines();
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[2].substr(0, 6), "     1");
  EXPECT_FALSE(Console_Has(" Best UB-matrix: "));
  EXPECT_NEAR(model_.Cells[0].Dir_Vol, 120.0f, 0.1f);
}

TEST_F(Cell_Search, AConventionalCellFromAGivenBasis) {
  // The reciprocal vectors (1 1 1), (1 1 -1) and (1 -1 1) of a cubic F cell of 4 angstrom
  // are a primitive basis of its reciprocal lattice.
  const float s3 = std::sqrt(3.0f), deg = 57.2957795f;
  const Vec3 x{1 / s3, 1 / s3, 1 / s3};
  Vec3 y = orvl::Sub(Vec3{1 / s3, 1 / s3, -1 / s3}, Vec3{x[0] / 3, x[1] / 3, x[2] / 3});
  const float ny = orvl::Norm(y);
  for (float& q : y) q /= ny;
  const Vec3 third{1 / s3, -1 / s3, 1 / s3};
  const float r = 0.25f * s3;
  orvl::Cell_Type conv;
  Mat3 T{};
  bool ok = false;
  std::string text;
  Conventional_Cell_From_Basis(model_, r, r, r, std::acos(orvl::Dot(third, x)) * deg,
                               std::acos(orvl::Dot(third, y)) * deg, std::acos(1.0f / 3.0f) * deg, {1, 0, 0},
                               {0, 1, 0}, {0, 0, 1}, conv, T, ok, text);
  ASSERT_TRUE(ok) << text;
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(conv.Cell_Len[i], 4.0f, 2e-3);
    EXPECT_NEAR(conv.Cell_Ang[i], 90.0f, 0.05f);
  }
  EXPECT_NE(orvl::Trim_Text(text).find("F-centred"), std::string::npos) << text;
  EXPECT_NEAR(std::fabs(orvl::Determ_3x3R(T)), 4.0f, 1e-3);
  EXPECT_TRUE(Console_Lines().empty());
}

TEST_F(Cell_Search, ABasisWhoseNiggliReductionFailsGivesNoCell) {
  // A basis so skewed that the reduction reaches its limit of iterations: the search
  // drops such a candidate instead of going on with a cell that was never made.
  orvl::Cell_Type conv;
  conv.Dir_Vol = -1.0f;
  Mat3 T{};
  bool ok = true;
  std::string text;
  Conventional_Cell_From_Basis(model_, 0.25f, 0.2f, 0.17f, 90, 90, 90, {1, 0, 0}, {10000000, 1, 0}, {0, 0, 1}, conv,
                               T, ok, text);
  EXPECT_FALSE(ok);
  EXPECT_EQ(orvl::Trim_Text(text), " The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
  EXPECT_EQ(conv.Dir_Vol, -1.0f);
}

}  // namespace
}  // namespace rivelo
