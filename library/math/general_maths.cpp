// general_maths.cpp
// Tolerances, the error state, degree trigonometry, the polar angle and the
// tolerant scalar tests of the general-mathematics module.
#include "library/math/general_maths.hpp"
#include "library/math/error_state.hpp"
#include "library/math/general_maths_internal.hpp"

#include <cmath>
#include <limits>

namespace orvl {

namespace {

// Scalar maths in paired single and double precision, plus element-by-element tests over vectors
// and matrices. The tolerant tests read the shared tolerances that the setters change, so a new
// tolerance affects every later test of that precision. Matrix tests pass their elements to the
// vector tests, which apply the scalar test to each element and stop at the first failure. The
// trigonometry and polar angle use no tolerance.
constexpr double Pi_dp = 3.141592653589793;
constexpr float Polar_Threshold = 1.0e-5f;

/// Nearest 32-bit integer of x (halves away from zero); false when there is none.
bool Nearest_Int32(double x, double& n) {
  // Infinities and NaN are turned away before n is written. A finite value out of range still
  // leaves its rounded value in n, so use n only on true.
  if (!std::isfinite(x)) return false;
  n = std::round(x);
  // The range is checked after rounding: 2147483647.4 gives 2147483647 and passes, 2147483647.5
  // gives 2147483648 and fails.
  return n >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
         n <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
}

}  // namespace

float Get_Tolerance_sp() { return Maths_Tolerance_sp; }
double Get_Tolerance_dp() { return Maths_Tolerance_dp; }
// The value is stored unchecked. With a negative tolerance even a deviation of 0 counts as too
// large.
void Set_Tolerance_sp(float tolerance) { Maths_Tolerance_sp = tolerance; }
void Set_Tolerance_dp(double tolerance) { Maths_Tolerance_dp = tolerance; }
void Reset_Tolerance_sp() { Maths_Tolerance_sp = Default_Maths_Tolerance_sp; }

// The single variants convert in double precision and round the result.
float Sin_Deg_sp(float angle) { return static_cast<float>(std::sin(static_cast<double>(angle) * Deg_To_Rad)); }
double Sin_Deg_dp(double angle) { return std::sin(angle * Deg_To_Rad); }
float Cos_Deg_sp(float angle) { return static_cast<float>(std::cos(static_cast<double>(angle) * Deg_To_Rad)); }
double Cos_Deg_dp(double angle) { return std::cos(angle * Deg_To_Rad); }
float Tan_Deg_sp(float angle) { return static_cast<float>(std::tan(static_cast<double>(angle) * Deg_To_Rad)); }
double Tan_Deg_dp(double angle) { return std::tan(angle * Deg_To_Rad); }

// The inverse functions take the arc function in the argument's own precision.
float Asin_Deg_sp(float x) {
  // An argument just past 1 through rounding, such as 1.0000001, gives the end value 90 instead of
  // NaN. A NaN argument fails this comparison and comes out as NaN.
  if (std::fabs(x) > 1.0f) return x > 0.0f ? 90.0f : -90.0f;
  return static_cast<float>(static_cast<double>(std::asin(x)) * Rad_To_Deg);
}
double Asin_Deg_dp(double x) {
  if (std::fabs(x) > 1.0) return x > 0.0 ? 90.0 : -90.0;
  return std::asin(x) * Rad_To_Deg;
}
float Acos_Deg_sp(float x) {
  if (std::fabs(x) > 1.0f) return x > 0.0f ? 0.0f : 180.0f;
  return static_cast<float>(static_cast<double>(std::acos(x)) * Rad_To_Deg);
}
double Acos_Deg_dp(double x) {
  if (std::fabs(x) > 1.0) return x > 0.0 ? 0.0 : 180.0;
  return std::acos(x) * Rad_To_Deg;
}
float Atan_Deg_sp(float x) { return static_cast<float>(static_cast<double>(std::atan(x)) * Rad_To_Deg); }
double Atan_Deg_dp(double x) { return std::atan(x) * Rad_To_Deg; }
float Atan2_Deg_sp(float y, float x) {
  return static_cast<float>(static_cast<double>(std::atan2(y, x)) * Rad_To_Deg);
}
double Atan2_Deg_dp(double y, double x) { return std::atan2(y, x) * Rad_To_Deg; }

// Finds the first-quadrant angle from the absolute values, then moves it to the right quadrant by
// the signs. For y = -1, x = -1 it goes 45, 135, -135 degrees.
void Polar_Angle_sp(float y, float x, float& angle, bool in_degrees) {
  const double yd = y, xd = x;
  const double threshold = Polar_Threshold;
  float t;
  if (std::fabs(xd) < threshold) {
    if (std::fabs(yd) < threshold) {
      angle = 0.0f;
      return;
    }
    t = static_cast<float>(Pi_dp / 2.0);
  } else if (std::fabs(xd) > std::fabs(yd)) {
    // The smaller magnitude is divided by the larger, so the quotient stays within 1 and the
    // divisor is never near zero.
    t = static_cast<float>(std::atan(std::fabs(yd) / std::fabs(xd)));
  } else {
    t = static_cast<float>(Pi_dp / 2.0 - std::atan(std::fabs(xd) / std::fabs(yd)));
  }
  // The reflection for x must come before the sign change for y; swapped, -45 would become 225
  // instead of -135.
  if (xd < 0.0) t = static_cast<float>(Pi_dp - static_cast<double>(t));
  if (yd < 0.0) t = -t;
  angle = in_degrees ? static_cast<float>(static_cast<double>(t) * Rad_To_Deg) : t;
}

void Polar_Angle_dp(double y, double x, double& angle, bool in_degrees) {
  const double threshold = Polar_Threshold;
  double t;
  if (std::fabs(x) < threshold) {
    if (std::fabs(y) < threshold) {
      angle = 0.0;
      return;
    }
    t = Pi_dp / 2.0;
  } else if (std::fabs(x) > std::fabs(y)) {
    t = std::atan(std::fabs(y) / std::fabs(x));
  } else {
    t = Pi_dp / 2.0 - std::atan(std::fabs(x) / std::fabs(y));
  }
  if (x < 0.0) t = Pi_dp - t;
  if (y < 0.0) t = -t;
  angle = in_degrees ? t * Rad_To_Deg : t;
}

// Tolerant tests fail only when the deviation is greater than the tolerance,
// so a NaN deviation passes.
bool Is_Negligible_sp(float x) { return !(std::fabs(x) > Maths_Tolerance_sp); }

bool Is_Negligible_Complex(std::complex<float> z) {
  // Squaring in double keeps large parts finite: 3e20 squared is beyond the float range.
  const double re = z.real(), im = z.imag();
  const float modulus = static_cast<float>(std::sqrt(re * re + im * im));
  return !(modulus > Maths_Tolerance_sp);
}

bool Is_Integral_Value(float x) {
  double n;
  // NaN and infinities fail here, before the tolerance is compared.
  if (!Nearest_Int32(x, n)) return false;
  return !(std::fabs(static_cast<float>(n) - x) > Maths_Tolerance_sp);
}

bool Is_Integral_Value_dp(double x) {
  double n;
  if (!Nearest_Int32(x, n)) return false;
  return !(std::fabs(n - x) > Maths_Tolerance_dp);
}

bool Is_Integral_Vector(std::span<const float> v) {
  // An empty vector counts as integral.
  for (float x : v)
    if (!Is_Integral_Value(x)) return false;
  return true;
}

bool Is_Integral_Vector_dp(std::span<const double> v) {
  for (double x : v)
    if (!Is_Integral_Value_dp(x)) return false;
  return true;
}

bool Is_Integral_Matrix(const Real_Matrix_Type& a) { return Is_Integral_Vector(a.Elements); }
bool Is_Integral_Matrix_dp(const Double_Matrix_Type& a) { return Is_Integral_Vector_dp(a.Elements); }

}  // namespace orvl
