// programs/vantorel/view_math.hpp
// The small geometry of the structure viewer: 3-vectors of single precision (length, unit
// vector, scalar product, the angles that turn a glyph built along +x onto a vector), the
// unit quaternions of the view orientation, and the virtual trackball that turns mouse
// drags into rotations.
#pragma once
#include <array>
#include <cstdint>

namespace vt {

using Vec3 = std::array<float, 3>;
/// w, x, y, z: scalar part first.
using Quaternion = std::array<float, 4>;
/// Red, green, blue, alpha in 0..1.
using Rgba = std::array<float, 4>;

/// Degrees per radian, in single precision as the drawing code uses it.
inline constexpr float Degrees_Per_Radian = 57.29578f;

float Vector_Length(const Vec3& v);
/// v / |v|; the zero vector gives the zero vector.
Vec3 Unit_Vector(const Vec3& v);
float Dot_Product(const Vec3& a, const Vec3& b);
/// Length, azimuth and elevation (degrees) of v: a glyph along +x is turned onto v by
/// glRotatef(azimuth, 0, 0, 1) then glRotatef(-elevation, 0, 1, 0), and stretched by the length.
Vec3 Direction_Angles(const Vec3& v);

/// a times b (Hamilton product); not normalised.
Quaternion Quat_Product(const Quaternion& a, const Quaternion& b);
/// Rotation by `angle` degrees about `axis`; a zero axis gives the identity.
Quaternion Quat_From_Angle_Axis(float angle, const Vec3& axis);
/// Angle (degrees) and axis of a unit quaternion; the identity gives 0 and (0, 0, 0).
void Quat_To_Angle_Axis(const Quaternion& q, float& angle, Vec3& axis);
/// 4 x 4 rotation matrix, column after column (glMultMatrixf order).
std::array<float, 16> Quat_To_Matrix(const Quaternion& q);
/// v turned by q.
Vec3 Quat_Rotate_Vector(const Quaternion& q, const Vec3& v);

/// The point on the virtual sphere under pixel (x, y) of a field of w x h pixels (y down).
Vec3 Trackball_Point(int32_t x, int32_t y, int32_t w, int32_t h);
/// The rotation that takes trackball point p1 to p2: 112.5 degrees per unit of their distance.
Quaternion Trackball_Rotation(const Vec3& p1, const Vec3& p2);

}  // namespace vt
