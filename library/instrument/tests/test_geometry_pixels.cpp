// Tests of the area-detector geometry: pixels to angles and back for the three
// detector shapes, the scattering vector of a pixel of a frame, and the
// time-of-flight detector.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/instrument/diffractometer_geometry.hpp"

namespace orvl {
namespace {

// Sends pixels through the detector geometry to angles and back, and compares the results with
// hand-computed distances and with the scattering-vector routines. The conversions read global
// state, PSD_Geometry or the time-of-flight detector, so each test sets its geometry before
// converting. A direction argument of 1 goes from pixel to angles and -1 from angles to pixel,
// through the same reference arguments. Error codes start from values such as 9 or 77, to tell a
// written code from one left alone.
struct Pixel_Angles {
  float gamma = 0, nu = 0, x_mm = 0, z_mm = 0;
  int32_t ierr = 9;
};

// Converts with the geometry in force at the time of the call, so Set_PSD_Geometry has to come
// first; gamma_c is the gamma of the detector arm.
Pixel_Angles Angles_Of(float gamma_c, float px, float pz) {
  Pixel_Angles a;
  Convert_PSD_Pixel(1, gamma_c, a.gamma, a.nu, a.x_mm, a.z_mm, px, pz, a.ierr);
  return a;
}

TEST(GeometryPixels, FlatDetectorCentreAndColumn) {
  Set_PSD_Geometry(100.0f, 1.0f, 1.0f, 101, 101, 2);
  // Pixels count from 0, so the middle of 101 is (101 - 1) / 2 = 50, where the angles are those of
  // the arm.
  const Pixel_Angles c = Angles_Of(30.0f, 50.0f, 50.0f);
  EXPECT_EQ(c.ierr, 0);
  EXPECT_NEAR(c.gamma, 30.0f, 1e-5f);
  EXPECT_NEAR(c.nu, 0.0f, 1e-6f);
  const Pixel_Angles p = Angles_Of(30.0f, 40.0f, 50.0f);
  // Ten pixels of 1 mm at 100 mm give atan(0.1) = 5.71 degrees. Gamma grows as px falls, hence
  // 35.71 for px 40.
  EXPECT_NEAR(p.gamma, 30.0f + std::atan(0.1f) * 57.29578f, 1e-4f);
  EXPECT_NEAR(p.x_mm, 10.0f, 1e-6f);
  const Pixel_Angles up = Angles_Of(30.0f, 50.0f, 60.0f);  // on a flat detector pz grows upwards
  EXPECT_GT(up.nu, 0.0f);
}

TEST(GeometryPixels, EveryShapeGivesItsPixelBack) {
  for (const int32_t code : {1, 2, 3}) {
    for (const bool offsets : {false, true}) {
      // Spacings and pixel counts differ between the two directions, so exchanged axes cannot
      // cancel out. The call with a detector code also zeroes the offsets, which is why they are
      // assigned after it.
      Set_PSD_Geometry(480.0f, 2.5f, 1.7f, 160, 120, code);
      if (offsets) {
        PSD_Geometry.x_offset = 3.0f;
        PSD_Geometry.y_offset = -12.0f;
        PSD_Geometry.z_offset = 5.0f;
      }
      for (const auto& [px, pz] : std::vector<std::pair<float, float>>{{12.5f, 7.0f}, {80.0f, 60.0f}, {151.0f, 103.2f}}) {
        const Pixel_Angles a = Angles_Of(41.0f, px, pz);
        // Only the two angles are handed back; the pixel starts at -1 and the distances at 0, so
        // they must be recomputed.
        float gamma = a.gamma, nu = a.nu, x_mm = 0, z_mm = 0, bx = -1, bz = -1;
        int32_t ierr = 9;
        Convert_PSD_Pixel(-1, 41.0f, gamma, nu, x_mm, z_mm, bx, bz, ierr);
        EXPECT_EQ(ierr, 0) << code;
        EXPECT_NEAR(bx, px, 2e-3f) << code << offsets << " " << px;
        EXPECT_NEAR(bz, pz, 2e-3f) << code << offsets << " " << pz;
        EXPECT_NEAR(x_mm, a.x_mm, 5e-3f);
        EXPECT_NEAR(z_mm, a.z_mm, 5e-3f);
      }
    }
  }
}

TEST(GeometryPixels, AnglesOffTheDetector) {
  Set_PSD_Geometry(100.0f, 1.0f, 1.0f, 101, 101, 2);
  float gamma = 30.0f + 60.0f, nu = 0.0f, x_mm, z_mm, px = 7, pz = 7;
  int32_t ierr = 0;
  Convert_PSD_Pixel(-1, 30.0f, gamma, nu, x_mm, z_mm, px, pz, ierr);
  EXPECT_EQ(ierr, -1);
  // 60 degrees from the centre is 100 tan(60) = 173.2 mm, which puts px at about -123, off the
  // detector. The caller gets this value together with the error code.
  EXPECT_NEAR(px, 50.0f - 100.0f * std::tan(60.0f * 3.14159265f / 180.0f), 1e-3f);  // still computed
  EXPECT_NEAR(pz, 50.0f, 1e-4f);
  PSD_Geometry.detector_code = 9;  // an unknown shape leaves the pixel alone
  px = pz = 7;
  Convert_PSD_Pixel(-1, 30.0f, gamma, nu, x_mm, z_mm, px, pz, ierr);
  EXPECT_EQ(px + pz, 14.0f);
}

TEST(GeometryPixels, MissingValuesTakeTheCurrentInstrument) {
  Reset_Current_Instrument();
  Current_Instrument.dist_det = 488.0f;
  Current_Instrument.cathode_gap = 2.0f;
  Current_Instrument.anode_gap = 1.5f;
  Current_Instrument.num_horiz_pixels = 64;
  Current_Instrument.num_vert_pixels = 32;
  Current_Instrument.ipsd = 3;
  Current_Instrument.det_offsets = {1.0f, 2.0f, 3.0f};
  // Without the detector code the five values given are ignored altogether: the distance becomes
  // 488, not 100.
  Set_PSD_Geometry(100.0f, 1.0f, 1.0f, 101, 101);  // five of six
  // This is a reference to the global, so the checks after the second call see the new values.
  const PSD_Geometry_Type& g = PSD_Geometry;
  EXPECT_EQ(g.distance, 488.0f);
  EXPECT_EQ(g.horiz_spacing, 2.0f);
  EXPECT_EQ(g.vert_spacing, 1.5f);
  EXPECT_EQ(g.num_horiz, 64);
  EXPECT_EQ(g.num_vert, 32);
  EXPECT_EQ(g.detector_code, 3);
  EXPECT_EQ(g.x_offset, 1.0f);
  EXPECT_EQ(g.y_offset, 2.0f);
  EXPECT_EQ(g.z_offset, 3.0f);
  Set_PSD_Geometry(100.0f, 1.0f, 1.0f, 101, 101, 2);  // all six: offsets 0
  EXPECT_EQ(g.x_offset + g.y_offset + g.z_offset, 0.0f);
  Reset_Current_Instrument();
}

TEST(GeometryPixels, ColumnOfTheArm) {
  Set_PSD_Geometry(480.0f, 2.5f, 1.7f, 160, 120, 1);
  PSD_Geometry.x_offset = 5.0f;
  PSD_Geometry.y_offset = -10.0f;
  PSD_Geometry.z_offset = 4.0f;
  float gamma = 0, nu = 6.0f, px = 0, pz = 0;
  int32_t ierr = 9;
  Convert_PSD_Column(-1, gamma, nu, px, pz, ierr);
  EXPECT_EQ(ierr, 0);
  // The centre column is (160 - 1) / 2 = 79.5, and the offset of 5 mm at 2.5 mm per pixel adds 2.
  EXPECT_NEAR(px, 79.5f + 2.0f, 1e-5f);
  float g = 20.0f, n = 0.0f;  // that pixel lies at the arm's gamma and elevation nu
  ierr = 77;
  Convert_PSD_Column(1, g, n, px, pz, ierr);
  EXPECT_NEAR(g, 20.0f, 1e-4f);
  EXPECT_NEAR(n, 6.0f, 1e-4f);
  // In this direction the column routine leaves the error code as it was.
  EXPECT_EQ(ierr, 77);
  nu = 80.0f;  // far above the detector
  Convert_PSD_Column(-1, gamma, nu, px, pz, ierr);
  EXPECT_EQ(ierr, -1);
}

TEST(GeometryPixels, PixelOfAFrameAndItsScatteringVector) {
  Set_PSD_Geometry(480.0f, 2.5f, 1.7f, 160, 120, 2);
  // The numor routine takes wavelength and UB from the current instrument, so 1.3 here must match
  // the value passed to Get_Z1_From_Pixel below.
  Update_Current_Instrm_UB(1.3f, Identity_3x3_sp);
  SXTAL_Numor_Type numor;
  Init_SXTAL_Numor(numor, 4, 0, 3);
  numor.Angles = {10.0f, 20.0f, 30.0f, 40.0f, 0.0f};  // phi, chi, omega, gamma
  numor.Scan_Type = "phi     ";
  // Frames are numbered from 1, so index 1 is frame 2. In a phi scan the fourth value, 17,
  // replaces the phi of 10, and the other angles stay those of the header.
  numor.Step_Params[1] = {1.0f, 1000.0f, 5.0f, 17.0f};
  Geometry_Vector z1, expected;
  Clear_Diffractometer_Geometry_Error();
  Get_Z1_From_Numor_Pixel(33, 71, 7, numor, z1);  // no frame 7
  EXPECT_TRUE(Diffractometer_Geometry_Error());
  EXPECT_EQ(z1, (Geometry_Vector{0, 0, 0}));
  Get_Z1_From_Numor_Pixel(33, 71, 2, numor, z1);  // a success clears the failure
  EXPECT_FALSE(Diffractometer_Geometry_Error());
  Get_Z1_From_Pixel(1.3f, 33, 71, 40.0f, 30.0f, 20.0f, 17.0f, expected);
  EXPECT_EQ(z1, expected);
  // The vector is the pixel's: back in the laboratory it lies at the pixel's angles.
  const Pixel_Angles a = Angles_Of(40.0f, 33.0f, 71.0f);
  Geometry_Vector z4, detector;
  Get_Z4_From_Z1(z1, 30.0f, 20.0f, 17.0f, z4);
  Get_Z4_From_Gam_Nu(1.3f, a.gamma, a.nu, detector);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(z4[k], detector[k], 1e-6f);
  numor.Scan_Type = "q-scan  ";
  // A q-scan frame carries its own gamma, omega, chi and phi after the first three values, and the
  // header angles are not used.
  numor.Step_Params[1] = {1.0f, 1000.0f, 5.0f, 41.0f, 31.0f, 21.0f, 11.0f};
  Get_Z1_From_Numor_Pixel(33, 71, 2, numor, z1);
  Get_Z1_From_Pixel(1.3f, 33, 71, 41.0f, 31.0f, 21.0f, 11.0f, expected);
  EXPECT_EQ(z1, expected);
  // Five values leave only gamma and omega, so the frame has to be refused instead of read past
  // its end.
  numor.Step_Params[1].resize(5);  // a q-scan frame without its four angles
  Get_Z1_From_Numor_Pixel(33, 71, 2, numor, z1);
  EXPECT_TRUE(Diffractometer_Geometry_Error());
}

TEST(GeometryPixels, TimeOfFlightDetector) {
  // An empty description stands for a detector that was never set.
  Set_TOF_Detector({});
  float wave = 2.0f, nu = 5.0f, gamma = 50.0f, x_mm, z_mm, px = 3, time = 1000, pz = 4;
  int32_t ierr = 0;
  Convert_TOF_Pixel(1, 45.0f, wave, nu, gamma, x_mm, z_mm, px, time, pz, ierr);  // never set
  EXPECT_EQ(ierr, -1);
  TOF_Detector_Type d;
  d.L0 = 2000.0f;
  d.distance = 600.0f;
  d.width = 400.0f;
  d.height = 300.0f;
  d.x_offset = 4.0f;
  d.y_offset = -3.0f;
  d.z_offset = 2.0f;
  d.t0 = 10.0f;
  d.C = 0.00395f;
  d.num_horiz = 256;
  d.num_vert = 128;
  Set_TOF_Detector(d);
  ierr = 0;
  px = -37.0f;
  pz = 21.0f;
  time = 5000.0f;
  Convert_TOF_Pixel(1, 45.0f, wave, nu, gamma, x_mm, z_mm, px, time, pz, ierr);
  EXPECT_EQ(ierr, 0);
  // Pixels count from the centre here: x = 4 - 57.81 = -53.81, depth 600 - 3 = 597 and z = 2 +
  // 49.22 = 51.22, a flight path of 601.6 mm after L0. With t0 added, 5010 * 0.00395 / 2601.6 =
  // 0.0076.
  EXPECT_NEAR(wave, 5010.0f * 0.00395f / (std::sqrt(std::pow(4 - 37 * 400 / 256.0f, 2) + 597.0f * 597.0f +
                                                     std::pow(2 + 21 * 300 / 128.0f, 2)) + 2000.0f), 1e-5f);
  float bx = 0, bz = 0, bt = 0;
  Convert_TOF_Pixel(-1, 45.0f, wave, nu, gamma, x_mm, z_mm, bx, bt, bz, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(bx, -37.0f, 1e-3f);
  EXPECT_NEAR(bz, 21.0f, 1e-3f);
  EXPECT_NEAR(bt, 5000.0f, 0.05f);
  // 256 columns reach 128 on either side of the centre.
  px = 200.0f;  // beyond the half width
  Convert_TOF_Pixel(1, 45.0f, wave, nu, gamma, x_mm, z_mm, px, time, pz, ierr);
  EXPECT_EQ(ierr, -1);
  ierr = 0;
  // 95 degrees from the arm exceeds 90, so the ray never meets the detector plane in front of the
  // sample.
  gamma = 45.0f + 95.0f;  // behind the detector
  Convert_TOF_Pixel(-1, 45.0f, wave, nu, gamma, x_mm, z_mm, bx, bt, bz, ierr);
  EXPECT_EQ(ierr, -1);
  // Clears the global detector again for whatever runs next.
  Set_TOF_Detector({});
}

}  // namespace
}  // namespace orvl
