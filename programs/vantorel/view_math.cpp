// programs/vantorel/view_math.cpp
// Vectors, quaternions and the trackball of the viewer, all in single precision.
#include "programs/vantorel/view_math.hpp"

#include <algorithm>
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"

namespace vt {

// Turns pixel positions into points on a unit sphere and pairs of such points into unit
// quaternions, which the remaining functions combine, convert to matrices or apply to vectors.
// Quaternions hold the cosine of half the angle first, then the axis times its sine. Degenerate
// input gets a fixed result, mostly zero or the identity, instead of a division by zero.
float Vector_Length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vec3 Unit_Vector(const Vec3& v) {
  const float n = Vector_Length(v);
  // A zero vector has no direction: hand back zero rather than a vector of NaN.
  if (!(n > 0.0f)) return {0.0f, 0.0f, 0.0f};
  return {v[0] / n, v[1] / n, v[2] / n};
}

float Dot_Product(const Vec3& a, const Vec3& b) { return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]; }

Vec3 Direction_Angles(const Vec3& v) {
  const float length = Vector_Length(v);
  const float azimuth = (v[0] == 0.0f && v[1] == 0.0f) ? 0.0f : std::atan2(v[1], v[0]) * Degrees_Per_Radian;
  float elevation = 90.0f;
  // Rounding can push the ratio just past 1, where acos gives NaN. For (1, 0, 1) the polar angle
  // is 45, so the elevation is 45.
  if (length > 0.0f) elevation = 90.0f - std::acos(std::clamp(v[2] / length, -1.0f, 1.0f)) * Degrees_Per_Radian;
  return {length, azimuth, elevation};
}

// Under the q v q* of Quat_Rotate_Vector, the product turns by b first and then by a, so the order
// of the factors matters.
Quaternion Quat_Product(const Quaternion& a, const Quaternion& b) {
  const Vec3 av{a[1], a[2], a[3]}, bv{b[1], b[2], b[3]};
  const Vec3 c = orvl::Cross_ProductR(av, bv);
  return {a[0] * b[0] - Dot_Product(av, bv), a[0] * bv[0] + b[0] * av[0] + c[0], a[0] * bv[1] + b[0] * av[1] + c[1],
          a[0] * bv[2] + b[0] * av[2] + c[2]};
}

Quaternion Quat_From_Angle_Axis(float angle, const Vec3& axis) {
  const float n = Vector_Length(axis);
  if (n < 1e-8f) return {1.0f, 0.0f, 0.0f, 0.0f};
  const float s = orvl::Sin_Deg_sp(angle / 2.0f);
  return {orvl::Cos_Deg_sp(angle / 2.0f), s * axis[0] / n, s * axis[1] / n, s * axis[2] / n};
}

void Quat_To_Angle_Axis(const Quaternion& q, float& angle, Vec3& axis) {
  angle = 2.0f * orvl::Acos_Deg_sp(q[0]);
  const float s = orvl::Sin_Deg_sp(angle / 2.0f);
  if (std::abs(s) <= 1e-10f) {
    // Near the identity the sine cannot be divided out, so this axis is not of unit length.
    axis = {q[1], q[2], q[3]};
    return;
  }
  axis = {q[1] / s, q[2] / s, q[3] / s};
}

std::array<float, 16> Quat_To_Matrix(const Quaternion& q) {
  const float w = q[0], x = q[1], y = q[2], z = q[3];
  // Holds for unit q only. With w = z = 0.7071, a quarter turn about z, the first column is (0, 1,
  // 0): x goes to y.
  return {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f,
          2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x), 0.0f,
          2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f,
          0.0f, 0.0f, 0.0f, 1.0f};
}

Vec3 Quat_Rotate_Vector(const Quaternion& q, const Vec3& v) {
  // The conjugate equals the inverse only at unit length; otherwise the result is scaled by |q|
  // squared.
  const Quaternion r = Quat_Product(Quat_Product(q, {0.0f, v[0], v[1], v[2]}), {q[0], -q[1], -q[2], -q[3]});
  return {r[1], r[2], r[3]};
}

Vec3 Trackball_Point(int32_t x, int32_t y, int32_t w, int32_t h) {
  const float fw = static_cast<float>(std::max(w, 1)), fh = static_cast<float>(std::max(h, 1));
  // Pixel 150 of 200 gives 0.5; pixels outside the field stay at its edge.
  const float u = x < 0 ? -1.0f : x > w ? 1.0f : (2.0f * static_cast<float>(x) - fw) / fw;
  const float v = y < 0 ? 1.0f : y > h ? -1.0f : (fh - 2.0f * static_cast<float>(y)) / fh;
  const float r = std::sqrt(u * u + v * v);
  // Beyond the sphere's outline, as in the corners, the point is pulled back to the rim.
  if (r > 1.0f) return {u / r, v / r, 0.0f};
  return {u, v, std::sqrt(1.0f - r * r)};
}

Quaternion Trackball_Rotation(const Vec3& p1, const Vec3& p2) {
  const float d = Vector_Length({p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]});
  const Vec3 c = orvl::Cross_ProductR(p1, p2);
  const Vec3 n = Unit_Vector(c);
  if (!(Vector_Length(n) > 1e-8f)) return {1.0f, 0.0f, 0.0f, 0.0f};  // parallel points
  // The last factor is pi/360, degrees to half the angle in radians: d = 1 gives 0.98, a turn of
  // 112.5 degrees.
  const float half = 112.5f * d * 0.008726646f;
  const float s = std::sin(half);
  return {std::cos(half), n[0] * s, n[1] * s, n[2] * s};
}

}  // namespace vt
