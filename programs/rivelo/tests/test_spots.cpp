// Spots of the 3-D view: scattering vectors of angle records against a numpy
// transcription of the diffractometer geometry for every geometry, the spots in use,
// records without a scattering vector, and the spots of electron-diffraction planes.
#include <cmath>

#include "programs/rivelo/tests/rivelo_test_support.hpp"

namespace rivelo {
namespace {

class Spots : public test::Viewer_Test {};

TEST_F(Spots, ScatteringVectorsOfEveryGeometryAgreeWithNumpy) {
  // The wavelength and the detector distance belong to the reference values: changing either here
  // breaks the comparison for the geometries that use it.
  model_.Lambda = 1.2f;
  model_.Det_Dist = 120.0f;
  int32_t checked = 0;
  for (const std::string& line : test::Reference_Lines("angles_reference.txt")) {
    const auto parts = test::Split_Bars(line);
    const auto w = test::Numbers_Of(parts[1]), z = test::Numbers_Of(parts[2]);
    SCOPED_TRACE(line);
    model_.Dif_Geom = static_cast<int32_t>(test::Numbers_Of(parts[0])[0]);
    Angle_Rec r;
    // Angle_Word counts the words of a record from 1, the numbers of the reference line from 0.
    for (int32_t k = 1; k <= 7; ++k) Angle_Word(r, k) = static_cast<float>(w[static_cast<std::size_t>(k - 1)]);
    model_.Angle_List = {r};
    Make_Angle_Spots(model_);
    // Make_Angle_Spots writes the scattering vector back into the record, so it is read from
    // Angle_List and not from r, which was copied.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(model_.Angle_List[0].Z[i], z[i], 2e-6);
    ++checked;
  }
  // Guards against a reference file that is empty or cut short.
  EXPECT_EQ(checked, 24);
}

TEST_F(Spots, ABisectingRecordGivesItsSpotAndDSpacing) {
  model_.Lambda = 1.0f;
  model_.Dif_Geom = Geom_Bisecting;
  Angle_Rec r;
  r.Omega = 10.0f;
  r.Intensity = 50.0f;
  Angle_Rec weak = r;
  weak.Intensity = 5.0f;
  model_.Angle_List = {r, weak};
  // The window lies between the two intensities, 50 and 5, and the records are otherwise equal.
  // The tags can therefore differ only because of it.
  model_.Int_Min = 10.0f;
  Make_Angle_Spots(model_);
  ASSERT_EQ(model_.N_Spots, 2);
  EXPECT_NEAR(orvl::Norm(model_.Angle_List[0].Z), 2.0f * std::sin(10.0f * 3.14159265f / 180.0f), 1e-6);
  // |Z| = 2 sin(10 deg)/1.0 = 0.3473, and its inverse is the d-spacing 2.8794.
  EXPECT_NEAR(model_.Spot_Val[0][4], 2.8794f, 1e-4);
  EXPECT_EQ(model_.Spot_Val[0][3], 50.0f);
  EXPECT_TRUE(model_.Spot_Tag[0]);
  EXPECT_FALSE(model_.Spot_Tag[1]);  // below the intensity window, still a spot
  EXPECT_EQ(model_.Spot_Capacity, 2);
}

TEST_F(Spots, ARecordInTheDirectBeamIsSkippedWithALine) {
  model_.Dif_Geom = Geom_NB_2D;
  model_.Det_Dist = 100.0f;
  // All angles are left at their defaults, so the diffracted beam would coincide with the direct
  // one and the scattering vector is zero. The other record has the same intensity and differs
  // only in Gamma.
  Angle_Rec beam;
  beam.Intensity = 100.0f;
  Angle_Rec off = beam;
  off.Gamma = 30.0f;
  model_.Angle_List = {off, beam};
  Make_Angle_Spots(model_);
  // The skipped record keeps its slot, so spot i still belongs to record i; it is only left
  // untagged. The line on the console counts records from 1.
  ASSERT_EQ(model_.N_Spots, 2);
  EXPECT_TRUE(model_.Spot_Tag[0]);
  EXPECT_FALSE(model_.Spot_Tag[1]);
  // The inverse of a zero length must not get into the d-spacing.
  EXPECT_TRUE(std::isfinite(model_.Spot_Val[1][4]));
  EXPECT_TRUE(Console_Has(" => Angle record #     2 has no scattering vector (direct beam): skipped"));
}

TEST_F(Spots, OnlyTheAngleRecordsHeldMakeSpotsAndTheReflectionCountStays) {
  // Points of a REFFIL file count in N_Measured, but there are no angle records.
  model_.Dif_Geom = Geom_4C_0D;
  model_.N_Measured = 5;
  model_.Point_List.resize(5);
  // Three reflections that the call must neither clear nor resize, although it makes no spots.
  orvl::Init_Hkl_List(model_.Refl_List, 3);
  Make_Angle_Spots(model_);
  EXPECT_EQ(model_.N_Spots, 0);
  EXPECT_EQ(model_.Refl_List.NRef, 3);
  EXPECT_EQ(model_.Refl_List.Ref.size(), 3u);
}

TEST_F(Spots, ASquarePlaneGivesTwelveSpotsAndItsBasisSpots) {
  model_.N_ED_Planes = 1;
  // A reference into the model: the spot numbers that Make_ED_Spots stores are seen through p, and
  // the change of Ref_Angle below reaches the model.
  ED_Plane& p = model_.ED_Planes[0];
  p = {0.5f, 0.5f, 90.0f, 0.0f, {}, {}, 'P', -1, 0, 0};
  orvl::Init_Hkl_List(model_.Refl_List, 4);
  Make_ED_Spots(model_, model_.ED_Planes, 1, 1.0f);
  // Points m, n of a square net with 0.5 * sqrt(m*m + n*n) <= 1, without the origin: four each for
  // the sums 1, 2 and 4. Spot_Capacity is the room set aside, which is larger than the number of
  // spots filled.
  ASSERT_EQ(model_.N_Spots, 12);
  EXPECT_EQ(model_.Spot_Capacity, 49);
  EXPECT_EQ(model_.Refl_List.NRef, 4);
  // Spot1 and Spot2 are the spots at the ends of the two basis vectors. Spot_Index turns the
  // stored number into a position in the array, as 0 is taken for "no spot".
  const auto& s1 = model_.Spot_Val[Spot_Index(p.Spot1)];
  const auto& s2 = model_.Spot_Val[Spot_Index(p.Spot2)];
  EXPECT_NEAR(s1[0], 0.5f, 1e-6);
  EXPECT_NEAR(s1[1], 0.0f, 1e-6);
  EXPECT_NEAR(s2[0], 0.0f, 1e-6);
  EXPECT_NEAR(s2[1], 0.5f, 1e-6);
  EXPECT_EQ(s1[3], 10.0f);
  EXPECT_FLOAT_EQ(s1[4], 2.0f);
  EXPECT_TRUE(Console_Has(" => D_min=   1.000   N_refobs=    12"));

  // Tilted by 90 degrees the plane lies in the x-z plane.
  p.Ref_Angle = 90.0f;
  Make_ED_Spots(model_, model_.ED_Planes, 1, 1.0f);
  for (int32_t i = 0; i < model_.N_Spots; ++i) EXPECT_NEAR(model_.Spot_Val[static_cast<std::size_t>(i)][1], 0.0f, 1e-6);
  // The tilt is about x, the direction of the first basis vector, so the second one moves from y
  // to z. Its spot is looked up again because the call has rebuilt the spots.
  EXPECT_NEAR(model_.Spot_Val[Spot_Index(p.Spot2)][2], 0.5f, 1e-6);
}

TEST_F(Spots, HiddenPlanesAndPlanesWithoutALengthGiveNoSpots) {
  model_.N_ED_Planes = 2;
  // The first plane is switched off by the 0 after 'P' and starts with the old spot numbers 3 and
  // 4, which must be cleared. The second is switched on, but its first basis vector has no length.
  model_.ED_Planes[0] = {0.5f, 0.5f, 90.0f, 0.0f, {}, {}, 'P', 0, 3, 4};
  model_.ED_Planes[1] = {0.0f, 0.5f, 90.0f, 0.0f, {}, {}, 'P', -1, 0, 0};
  Make_ED_Spots(model_, model_.ED_Planes, 2, 1.0f);
  EXPECT_EQ(model_.N_Spots, 0);
  EXPECT_EQ(model_.Spot_Capacity, 0);
  EXPECT_EQ(model_.ED_Planes[0].Spot1, 0);
  EXPECT_TRUE(Console_Has(" => Reciprocal plane #  2 has a basis vector of zero length: skipped"));
}

}  // namespace
}  // namespace rivelo
