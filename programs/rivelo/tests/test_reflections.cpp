// Reflections and the reciprocal lattice: the generated reflections with their d-spacings
// and |F| against cctbx, the file's reflections with |F|^2, the whole lattice within the
// resolution limit, the reflection spots and the index ranges.
#include <cmath>
#include <map>

#include "programs/rivelo/tests/rivelo_test_support.hpp"

namespace rivelo {
namespace {

using test::Make_Cell;

class Reflections : public test::Viewer_Test {};

TEST_F(Reflections, GeneratedReflectionsAgreeWithCctbx) {
  model_.Input_File = std::string(ORVL_TEST_DATA) + "/reflections.qkd";
  Read_Viewer_File(model_);
  ASSERT_EQ(model_.Read_Status, 0) << console_.str();
  const auto ref = test::Reference_Lines("reflections_reference.txt");
  ASSERT_GT(ref.size(), 5u);
  EXPECT_EQ(model_.Rad_Code, "XRA");
  // The first reference line gives the number of reflections after five leading characters; the
  // lines after it give h, k, l, d and |F|.
  EXPECT_EQ(model_.Refl_List.NRef, static_cast<int32_t>(test::Numbers_Of(ref[0].substr(5))[0]));
  EXPECT_EQ(model_.Refl_List.Ref.size(), static_cast<std::size_t>(model_.Refl_List.NRef));
  // Looking reflections up by their indices makes the test independent of the order of the
  // generated list. The map holds pointers into Refl_List.Ref, so that vector must not be resized
  // while the map is in use.
  std::map<std::array<int32_t, 3>, const orvl::Hkl_Refl_Type*> by_hkl;
  for (const orvl::Hkl_Refl_Type& r : model_.Refl_List.Ref) by_hkl[{r.H[0], r.H[1], r.H[2]}] = &r;
  for (std::size_t i = 1; i < ref.size(); ++i) {
    const auto v = test::Numbers_Of(ref[i]);
    SCOPED_TRACE(ref[i]);
    const auto it = by_hkl.find({int32_t(v[0]), int32_t(v[1]), int32_t(v[2])});
    ASSERT_NE(it, by_hkl.end());
    // S is sin(theta)/lambda = 1/(2d) in this list, so 0.5/S gives d.
    EXPECT_NEAR(0.5 / it->second->S, v[3], 2e-4);
    // The relative part of the tolerance suits strong reflections; the absolute part keeps it
    // above zero where |F| is close to zero. Fc is |F| for generated reflections, but |F|^2 for
    // those of a file.
    EXPECT_NEAR(it->second->Fc, v[4], 2e-3 * v[4] + 1e-3);
  }
}

TEST_F(Reflections, FileReflectionsOfFiveNumbersKeepTheirValuesAndGetTheirSquaredModulus) {
  // The five numbers are h, k, l, the observed value and its sigma; the last two end up in Fo and
  // SFo unchanged.
  Write("r.hkl", {"1 0 0 10.0 1.0", "0 2 0 20.0 2.0", "1 1 0 30.0 3.0"});
  Read({"Cell 6.1 8.3 9.7 90 113.4 90", "Spgr P 1 21/c 1", "Atom Fe1 Fe 0.1234 0.2210 0.3456 0.45 1.0",
        "HKLFIL r.hkl", "RADIATION neutrons"});
  ASSERT_EQ(model_.Read_Status, 0);
  EXPECT_EQ(model_.Rad_Code, "NUC");
  ASSERT_EQ(model_.Refl_List.NRef, 3);
  // One iron atom in general position of P21/c: |F(0 2 0)|^2 = (4 b cos(2 pi 2 y))^2.
  const orvl::Hkl_Refl_Type& r = model_.Refl_List.Ref[1];
  EXPECT_EQ(r.Fo, 20.0f);
  EXPECT_EQ(r.SFo, 2.0f);
  // With y = 0.2210 the cosine is about -0.934, and with d = 4.15 the displacement factor is about
  // 0.993. The term is then near -3.51 and Fc near 12.3; squaring removes the sign.
  const float b = 0.945f, term = 4.0f * b * std::cos(2.0f * 3.14159265f * 2.0f * 0.2210f) *
                                  std::exp(-0.45f * r.S * r.S);
  EXPECT_NEAR(r.Fc, term * term, 0.02f * term * term);
}

TEST_F(Reflections, FileReflectionsOfSixNumbersAreReplacedByTheGeneratedList) {
  Write("r.hkl", {"1 0 0 10.0 9.0 1.0", "0 2 0 20.0 19.0 2.0"});
  Read({"Cell 5 5 5 90 90 90", "Spgr P 1", "Atom C1 C 0 0 0 0.5 1.0", "HKLFIL r.hkl", "D_MIN 2.4"});
  ASSERT_EQ(model_.Read_Status, 0);
  // The file has two reflections, so a longer list can only be the generated one. The sphere for
  // this cell and D_MIN holds 32 points, 16 even if only one of each pair h and -h is kept.
  EXPECT_GT(model_.Refl_List.NRef, 2);
}

TEST_F(Reflections, TheLatticeOfACubicCellHoldsThePointsOfTheSphere) {
  model_.Cells[0] = Make_Cell(5, 5, 5, 90, 90, 90);
  model_.D_Min = 2.4f;
  Build_Lattice_Spots(model_);
  // The condition 5/sqrt(n2) >= 2.4 allows n2 up to 4: 6 points with n2 = 1, 12 with 2, 8 with 3
  // and 6 with 4. The origin is left out.
  EXPECT_EQ(model_.Net_List.NRef, 32);
  for (std::size_t i = 0; i < model_.Net_List.Ref.size(); ++i) {
    const orvl::Hkl_Refl_Type& r = model_.Net_List.Ref[i];
    const int32_t n2 = r.H[0] * r.H[0] + r.H[1] * r.H[1] + r.H[2] * r.H[2];
    EXPECT_LE(n2, 4);
    // S is 1/d in the lattice list, twice the value that the reflection list holds for the same
    // indices.
    EXPECT_NEAR(r.S, 0.2f * std::sqrt(float(n2)), 1e-6);
    // Called without a rotation, the frame of a cubic cell is diagonal and z is simply l times
    // 0.2.
    EXPECT_NEAR(model_.Net_Xyz[i][2], 0.2f * float(r.H[2]), 1e-6);
  }
  EXPECT_EQ(model_.N_Spots, 0);  // no reflections: the spots stay
}

TEST_F(Reflections, ReflectionSpotsCarryTheChosenValue) {
  model_.Cells[0] = Make_Cell(5, 5, 5, 90, 90, 90);
  orvl::Init_Hkl_List(model_.Refl_List, 2);
  model_.Refl_List.Ref[0].H = {1, 0, 0};
  model_.Refl_List.Ref[0].S = 0.1f;
  // Fo and Fc differ on purpose, so that the spot's value shows which one was taken: with
  // Int_Source at 1 it is Fc, 4 and not 3.
  model_.Refl_List.Ref[0].Fo = 3.0f;
  model_.Refl_List.Ref[0].Fc = 4.0f;
  model_.Refl_List.Ref[1].H = {0, -2, 1};
  model_.Refl_List.Ref[1].S = std::sqrt(5.0f) * 0.1f;
  model_.Refl_List.Ref[1].Fc = 7.0f;
  model_.Int_Source = 1;
  // A quarter turn about z that takes x to y. It acts on the positions of the spots; their indices
  // stay as they are.
  const Mat3 turn{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  Build_Lattice_Spots(model_, turn);
  ASSERT_EQ(model_.N_Spots, 2);
  EXPECT_EQ(model_.Spot_Val[0][3], 4.0f);
  EXPECT_EQ(model_.Spot_Val[1][3], 7.0f);
  EXPECT_NEAR(model_.Spot_Val[0][4], 10.0f, 1e-5);  // 1/s
  EXPECT_NEAR(model_.Spot_Val[0][0], 0.0f, 1e-6);   // a* turned onto y
  EXPECT_NEAR(model_.Spot_Val[0][1], 0.2f, 1e-6);
  EXPECT_EQ(model_.Spot_Hkl[1], (Hkl_Vector{0, -2, 1}));
  EXPECT_TRUE(model_.Spot_Tag[0] && model_.Spot_Tag[1]);

  Set_Index_Ranges(model_);
  // The ranges are the lowest and highest index in the list: h runs over 1 and 0, k over 0 and -2.
  EXPECT_EQ(model_.Index_Range[0], (std::array<int32_t, 2>{0, 1}));
  EXPECT_EQ(model_.Index_Range[1], (std::array<int32_t, 2>{-2, 0}));
  EXPECT_EQ(model_.Layer_Index, (Hkl_Vector{0, 0, 0}));
}

TEST_F(Reflections, NoAtomsNoStructureFactors) {
  // A value that neither XRA nor NUC could be mistaken for: without atoms no structure factors are
  // calculated, and the RADIATION line must leave the code alone.
  model_.Rad_Code = "ELE";
  Read({"Cell 5 5 5 90 90 90", "Spgr P 1", "RADIATION neutrons"});
  ASSERT_EQ(model_.Read_Status, 0);
  EXPECT_EQ(model_.Refl_List.NRef, 0);
  EXPECT_EQ(model_.Rad_Code, "ELE");
  Set_Index_Ranges(model_);
  // An empty reflection list gives the range 0 to 0, not the start values of a search for
  // extremes.
  EXPECT_EQ(model_.Index_Range[2], (std::array<int32_t, 2>{0, 0}));
}

}  // namespace
}  // namespace rivelo
