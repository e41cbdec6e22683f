// angle_spots.cpp
// The spots of measured diffractometer angles: the scattering vector of every angle
// record for the measuring geometry (point detectors through the library's geometry,
// flat area detectors through the detector arm), and the spots of the 3-D view.
#include <cmath>
#include <string>

#include "library/atoms/structure_geometry.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/rivelo/viewer_internal.hpp"

namespace rivelo {

namespace {

using namespace internal;

/// The laboratory scattering vector of a spot at (x, y) on a flat detector at distance
/// D on the arm `arm`: the incident beam runs along +y.
Vec3 Area_Detector_Vector(const Angle_Rec& rec, float distance, const Mat3& arm, float lambda) {
  const float r = std::sqrt(rec.X * rec.X + distance * distance + rec.Y * rec.Y);
  const Vec3 d{rec.X / r, distance / r, rec.Y / r};
  const Vec3 t = Apply(arm, d);
  return {t[0] / lambda, (t[1] - 1.0f) / lambda, t[2] / lambda};
}

Mat3 Rot_Z(float angle) { return orvl::Rotation_Matrix_Z(angle, "D"); }

/// The scattering vector of one record for the geometry.
Vec3 Scattering_Vector(const Viewer_Model_Type& model, const Angle_Rec& rec) {
  const float lambda = model.Lambda;
  orvl::Geometry_Vector z{};
  switch (model.Dif_Geom) {
    case Geom_Bisecting:
      orvl::Get_Z1_From_Gam_Om_Chi_Phi(lambda, 2.0f * rec.Omega, rec.Omega, rec.Chi, rec.Phi, z);
      return z;
    case Geom_4C_0D:
      orvl::Get_Z1_From_Gam_Om_Chi_Phi(lambda, rec.Gamma, rec.Omega, rec.Chi, rec.Phi, z);
      return z;
    case Geom_4C_2D: {
      const Vec3 lab = Area_Detector_Vector(rec, model.Det_Dist, Rot_Z(rec.Gamma), lambda);
      const Mat3 goniometer = orvl::Multiply(orvl::Multiply(Rot_Z(rec.Omega), orvl::Rotation_Matrix_Y(rec.Chi, "D")),
                                             Rot_Z(rec.Phi));
      return Apply(orvl::Transposed(goniometer), lab);
    }
    case Geom_NB_0D:
      // The vector of a detector at (gamma, nu) turned back by omega into the crystal.
      orvl::Get_Z3_From_Gam_Om_Nu(lambda, rec.Gamma, rec.Omega, rec.Nu, z);
      return z;
    case Geom_NB_2D:
    case Geom_ED_Planes:
      return Area_Detector_Vector(rec, model.Det_Dist, orvl::Multiply(Rot_Z(rec.Gamma), Rot_Z(rec.Nu)), lambda);
    default:
      return {};
  }
}

}  // namespace

void Make_Angle_Spots(Viewer_Model_Type& model, const std::optional<Mat3>& rotation) {
  // N_Measured also counts reciprocal points: only the records the angle list holds.
  const auto n = static_cast<int32_t>(model.Angle_List.size());
  Reset_Spots(model, n);
  for (std::size_t k = 0; k < model.Angle_List.size(); ++k) {
    Angle_Rec& rec = model.Angle_List[k];
    rec.Z = Scattering_Vector(model, rec);
    const float len = orvl::Norm(rec.Z);
    std::array<float, 5>& s = model.Spot_Val[k];
    s = {rec.Z[0], rec.Z[1], rec.Z[2], rec.Intensity, 0.0f};
    if (!(len > 0.0f) || !std::isfinite(len)) {
      // A spot in the direct beam has no d-spacing: it stays out of use.
      *model.Console << orvl::Fortran_Write("(a,i6,a)", " => Angle record #", static_cast<int32_t>(k + 1),
                                            " has no scattering vector (direct beam): skipped")
                     << '\n';
      continue;
    }
    s[4] = 1.0f / len;
    model.Spot_Tag[k] = rec.Intensity >= model.Int_Min && rec.Intensity <= model.Int_Max &&
                        Inside_Limits(model, rec.Z);
  }
  if (rotation) Rotate_Spots(model, n, *rotation);
  model.N_Spots = n;
  model.Spot_Capacity = n;
}

}  // namespace rivelo
