// geometry_pixels.cpp
// Area detectors: pixel positions to detector angles and back for vertically
// curved, flat and horizontally curved detectors, the scattering vector of a
// pixel of a frame, and the pixels of a time-of-flight detector.
#include <cmath>
#include <numbers>

#include "library/instrument/diffractometer_geometry.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

constexpr float Rad = std::numbers::pi_v<float> / 180.0f;

// Pixels count from zero, so the centre of n pixels is (n - 1) / 2: 256 columns give 127.5,
// halfway between 127 and 128.
float Centre(int32_t n) { return static_cast<float>(n - 1) / 2.0f; }

// The limits are exclusive, so positions 0 and num - 1 count as off the detector. A NaN fails the
// comparisons too, so an inverse conversion without a solution ends with ierr = -1.
bool On_Detector(float px, float pz) {
  return px > 0.0f && px < static_cast<float>(PSD_Geometry.num_horiz - 1) && pz > 0.0f &&
         pz < static_cast<float>(PSD_Geometry.num_vert - 1);
}

// Angles of the point (X, Y, Z) of the detector frame, Y along the arm at gamma_c.
void Angles_Of_Point(float x, float y, float z, float gamma_c, float& gamma, float& nu) {
  // x comes first in the arc tangent because the angle is measured from the arm: x = 0 gives
  // gamma_c itself.
  gamma = Atan2_Deg_sp(x, y) + gamma_c;
  nu = Atan2_Deg_sp(z, std::sqrt(x * x + y * y));
}

// Pixel to angles on a vertically curved detector.
void Vertical_Curve_Pixel(const PSD_Geometry_Type& d, float gamma_c, float px, float pz, float& gamma, float& nu,
                          float& x_mm, float& z_mm) {
  // Column numbers run against X: with 128 columns of spacing 2 the centre is 63.5, and px = 60
  // gives x_mm = +7.
  x_mm = (Centre(d.num_horiz) - px) * d.horiz_spacing;
  z_mm = (Centre(d.num_vert) - pz) * d.vert_spacing;
  // z_mm is a length along the curved surface, so dividing it by the radius gives an angle in
  // radians.
  const float beta = z_mm / d.distance;
  // The offsets are added after the curve is evaluated, so they shift the whole arc without
  // changing its radius. Curve_Angle inverts exactly this form.
  Angles_Of_Point(d.x_offset + x_mm, d.distance * std::cos(beta) + d.y_offset, d.distance * std::sin(beta) + d.z_offset,
                  gamma_c, gamma, nu);
}

// The angle b (radians) with r sin(b) - t (r cos(b) + o_t) = o_s, the point of a
// circle of radius r about the sample whose two offsets are o_t (along the
// arm) and o_s (across it) seen at slope t.
float Curve_Angle(float t, float r, float o_t, float o_s) {
  // Solves (r sin(b) + o_s) / (r cos(b) + o_t) = t. Rearranged, r sin(b - atan(t)) = (t o_t - o_s)
  // / sqrt(1 + t t), hence an arc tangent plus an arc sine. Zero offsets leave b = atan(t);
  // offsets too large for the radius take the arc sine argument beyond 1 and give NaN.
  return std::atan(t) + std::asin((t * o_t - o_s) / (r * std::sqrt(1.0f + t * t)));
}

}  // namespace

// The six values are used only when all are given, and the offsets are then zero. If even one is
// absent the others are ignored and everything comes from Current_Instrument. The pixel
// conversions read the geometry stored here, so it has to be set before they run.
void Set_PSD_Geometry(std::optional<float> distance, std::optional<float> horiz_spacing,
                      std::optional<float> vert_spacing, std::optional<int32_t> num_horiz,
                      std::optional<int32_t> num_vert, std::optional<int32_t> detector_code) {
  PSD_Geometry_Type& g = PSD_Geometry;
  if (distance && horiz_spacing && vert_spacing && num_horiz && num_vert && detector_code) {
    g = {0.0f, 0.0f, *distance, 0.0f, *horiz_spacing, *vert_spacing, *num_horiz, *num_vert, *detector_code};
    return;
  }
  const Diffractometer_Type& c = Current_Instrument;
  // The list is positional and takes offset 2 before offset 1; it must stay in step with the field
  // order of PSD_Geometry_Type.
  g = {c.det_offsets[0], c.det_offsets[2],  c.dist_det,         c.det_offsets[1], c.cathode_gap,
       c.anode_gap,      c.num_horiz_pixels, c.num_vert_pixels, c.ipsd};
}

// A mode of zero or more turns px, pz into angles without testing that the pixel is on the
// detector; a negative mode goes from angles to pixel and does test it.
void Convert_PSD_Pixel(int32_t mode, float gamma_c, float& gamma, float& nu, float& x_mm, float& z_mm, float& px,
                       float& pz, int32_t& ierr) {
  const PSD_Geometry_Type& d = PSD_Geometry;
  const float r = d.distance, xc = Centre(d.num_horiz), zc = Centre(d.num_vert);
  if (mode >= 0) {
    ierr = 0;
    switch (d.detector_code) {
      case 1:
        Vertical_Curve_Pixel(d, gamma_c, px, pz, gamma, nu, x_mm, z_mm);
        break;
      case 2:
        x_mm = (xc - px) * d.horiz_spacing;
        z_mm = (pz - zc) * d.vert_spacing;  // the vertical pixel axis runs upwards here
        Angles_Of_Point(d.x_offset + x_mm, r + d.y_offset, d.z_offset + z_mm, gamma_c, gamma, nu);
        break;
      case 3: {
        x_mm = (xc - px) * d.horiz_spacing;
        z_mm = (zc - pz) * d.vert_spacing;
        const float alpha = x_mm / r;
        Angles_Of_Point(r * std::sin(alpha) + d.x_offset, r * std::cos(alpha) + d.y_offset, d.z_offset + z_mm, gamma_c,
                        gamma, nu);
        break;
      }
      default:
        break;
    }
    return;
  }
  // Both slopes are taken relative to the arm, which undoes the gamma_c added by Angles_Of_Point.
  const float tg = std::tan((gamma - gamma_c) * Rad), tn = std::tan(nu * Rad);
  switch (d.detector_code) {
    case 1: {
      // tan(nu) is z over the horizontal distance, and that distance is y sqrt(1 + tg tg). The
      // product is therefore z over y, the slope Curve_Angle needs: tg = 0.75 and tn = 0.4 give
      // 0.5.
      const float beta = Curve_Angle(tn * std::sqrt(1.0f + tg * tg), r, d.y_offset, d.z_offset);
      z_mm = r * beta;
      x_mm = tg * (d.y_offset + r * std::cos(beta)) - d.x_offset;
      pz = zc - z_mm / d.vert_spacing;
      break;
    }
    case 2: {
      const float l = d.y_offset + r;
      x_mm = tg * l - d.x_offset;
      // l / cos is the horizontal distance to the point, which tan(nu) turns into a height.
      z_mm = tn * l / std::cos((gamma - gamma_c) * Rad) - d.z_offset;
      pz = zc + z_mm / d.vert_spacing;
      break;
    }
    case 3: {
      // The horizontal angle of the curve follows from gamma alone; the height
      // from the horizontal distance of that point of the curve.
      const float alpha = Curve_Angle(tg, r, d.y_offset, d.x_offset);
      x_mm = r * alpha;
      const float x = r * std::sin(alpha) + d.x_offset, y = r * std::cos(alpha) + d.y_offset;
      z_mm = tn * std::sqrt(x * x + y * y) - d.z_offset;
      pz = zc - z_mm / d.vert_spacing;
      break;
    }
    default:
      ierr = On_Detector(px, pz) ? 0 : -1;
      return;
  }
  px = xc - x_mm / d.horiz_spacing;
  // px and pz are already stored here, so a caller still gets the computed position when ierr is
  // -1.
  ierr = On_Detector(px, pz) ? 0 : -1;
}

void Convert_PSD_Column(int32_t mode, float& gamma, float& nu, float& px, float& pz, int32_t& ierr) {
  const PSD_Geometry_Type& d = PSD_Geometry;
  if (mode >= 0) {
    float x_mm, z_mm;
    // The centre angle is passed by value, so gamma can serve as both input and output of this
    // call.
    Vertical_Curve_Pixel(d, gamma, px, pz, gamma, nu, x_mm, z_mm);
    return;
  }
  const float xc = Centre(d.num_horiz), zc = Centre(d.num_vert);
  px = xc + d.x_offset / d.horiz_spacing;  // the column where X = 0
  if (!(px > 0.0f && px < static_cast<float>(d.num_horiz - 1))) {
    ierr = -1;
    return;
  }
  // This is the Curve_Angle solution for X = 0, written with the sine and cosine of nu instead of
  // its tangent; the angle along the curve is nu - a.
  const float a = std::asin((d.z_offset * std::cos(nu * Rad) - d.y_offset * std::sin(nu * Rad)) / d.distance);
  pz = zc - d.distance * (nu * Rad - a) / d.vert_spacing;
  ierr = (pz > 0.0f && pz < static_cast<float>(d.num_vert - 1)) ? 0 : -1;
}

void Get_Z1_From_Pixel(float wave, int32_t px, int32_t pz, float gamma, float omega, float chi, float phi,
                       Geometry_Vector& z1) {
  float gp = 0.0f, np = 0.0f, x_mm = 0.0f, z_mm = 0.0f, fx = static_cast<float>(px), fz = static_cast<float>(pz);
  int32_t ierr = 0;
  Convert_PSD_Pixel(1, gamma, gp, np, x_mm, z_mm, fx, fz, ierr);
  Geometry_Vector z4;
  Get_Z4_From_Gam_Nu(wave, gp, np, z4);
  Get_Z1_From_Z4(z4, omega, chi, phi, z1);
}

void Get_Z1_From_Numor_Pixel(int32_t px, int32_t pz, int32_t frame, const SXTAL_Numor_Type& numor,
                             Geometry_Vector& z1) {
  Clear_Diffractometer_Geometry_Error();
  float phi = numor.Angles[0], chi = numor.Angles[1], omega = numor.Angles[2], gamma = numor.Angles[3];
  const std::string scan = Pad_Text(numor.Scan_Type, 8);
  // The number of values a frame must hold follows from the highest index read below: f[6] needs
  // 7, f[3] needs 4. Other scan types need none and keep the angles of the numor header.
  const std::size_t needed = scan == "q-scan  " ? 7 : (scan == "omega   " || scan == "phi     " ? 4 : 0);
  if (needed > 0) {
    // Frames count from 1. The range tests come first so that frame - 1 is a valid index when the
    // last test uses it.
    const bool present = frame >= 1 && frame <= numor.Num_Frames &&
                         static_cast<std::size_t>(frame) <= numor.Step_Params.size() &&
                         numor.Step_Params[static_cast<std::size_t>(frame - 1)].size() >= needed;
    if (!present) {
      z1 = {0.0f, 0.0f, 0.0f};
      Set_Diffractometer_Geometry_Error(" => Frame " + std::to_string(frame) + " is not in the numor " +
                                        std::to_string(numor.Numor) + ", no scattering vector");
      return;
    }
    const std::vector<float>& f = numor.Step_Params[static_cast<std::size_t>(frame - 1)];
    if (scan == "omega   ") {
      omega = f[3];
    } else if (scan == "phi     ") {
      phi = f[3];
    } else {
      // A q-scan frame stores gamma, omega, chi, phi, the reverse of the order in numor.Angles.
      gamma = f[3];
      omega = f[4];
      chi = f[5];
      phi = f[6];
    }
  }
  Get_Z1_From_Pixel(Current_Orientation.wave, px, pz, gamma, omega, chi, phi, z1);
}

void Set_TOF_Detector(const TOF_Detector_Type& detector) { TOF_Detector = detector; }

// Pixel coordinates here are signed and count from the detector centre, unlike those of
// Convert_PSD_Pixel. ierr is written only on failure, so it must be cleared before the call.
void Convert_TOF_Pixel(int32_t mode, float gamma_c, float& wave, float& nu, float& gamma, float& x_mm, float& z_mm,
                       float& px, float& time, float& pz, int32_t& ierr) {
  const TOF_Detector_Type& d = TOF_Detector;
  if (d.num_horiz <= 0 || d.num_vert <= 0 || d.width <= 0.0f || d.height <= 0.0f || d.C == 0.0f) {
    ierr = -1;  // no detector: the conversions would divide by zero
    return;
  }
  const float nx = static_cast<float>(d.num_horiz), nz = static_cast<float>(d.num_vert);
  // The halves are integer divisions: 5 columns allow px from -2 to 2. The capture by reference
  // lets the inverse branch test the px and pz it has just computed.
  const auto valid = [&] {
    return std::fabs(px) <= static_cast<float>(d.num_horiz / 2) && std::fabs(pz) <= static_cast<float>(d.num_vert / 2);
  };
  if (mode >= 0) {
    x_mm = px * d.width / nx;
    z_mm = pz * d.height / nz;
    const float x = d.x_offset + x_mm, y = d.distance + d.y_offset, z = d.z_offset + z_mm;
    const float h = std::sqrt(x * x + y * y);
    gamma = Atan2_Deg_sp(x, y) + gamma_c;
    nu = Atan2_Deg_sp(z, h);
    // The path is the distance to the pixel plus L0; the inverse branch solves this same relation
    // for time.
    wave = (d.t0 + time) * d.C / (std::sqrt(z * z + h * h) + d.L0);
    if (!valid()) ierr = -1;
    return;
  }
  // The tangent repeats every 180 degrees, so a direction behind the detector would otherwise land
  // on a pixel in front. The negated test also rejects NaN.
  if (!(std::fabs(gamma - gamma_c) < 90.0f)) {
    ierr = -1;
    return;
  }
  const float tg = std::tan((gamma - gamma_c) * Rad);
  const float y = d.distance + d.y_offset, x = tg * y;
  x_mm = x - d.x_offset;
  px = x_mm * nx / d.width;
  const float z = std::sqrt(tg * tg + 1.0f) * y * std::tan(nu * Rad);
  z_mm = z - d.z_offset;
  pz = z_mm * nz / d.height;
  if (!valid()) {
    ierr = -1;
    return;
  }
  time = (std::sqrt(x * x + y * y + z * z) + d.L0) * wave / d.C - d.t0;
}

}  // namespace orvl
