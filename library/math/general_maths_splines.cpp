// general_maths_splines.cpp
// Interpolating cubic splines (second derivatives, values, slopes at the
// nodes) and the seven-point smoothing of a curve, in single precision.
#include <cmath>

#include "library/math/general_maths.hpp"

namespace orvl {

namespace {

constexpr float Natural_End_Slope = 1.0e30f;

std::size_t Points_In(std::int32_t n, std::size_t a, std::size_t b) {
  if (n <= 0) return 0;
  return std::min({static_cast<std::size_t>(n), a, b});
}

void Lengthen(std::vector<float>& v, std::size_t n) {
  if (v.size() < n) v.resize(n, 0.0f);
}

/// True when two neighbouring abscissae of the first n are equal: the spline
/// system then has a zero interval to divide by.
bool Has_Zero_Interval(std::span<const float> x, std::size_t n) {
  for (std::size_t i = 1; i < n; ++i)
    if (x[i] == x[i - 1]) return true;
  return false;
}

/// Sizes y2 for `count` points and settles the cases without a spline system:
/// fewer than two points, or two equal neighbouring abscissae (a zero interval
/// to divide by), where every second derivative is 0 (the polyline). True when
/// y2 is then complete.
bool Polyline_Only(std::span<const float> x, std::size_t count, std::vector<float>& y2) {
  Lengthen(y2, count);
  if (count >= 2 && !Has_Zero_Interval(x, count)) return false;
  std::fill(y2.begin(), y2.begin() + static_cast<std::ptrdiff_t>(count), 0.0f);
  return true;
}

/// Tridiagonal system of the spline through n >= 2 points, with the start
/// (y2(1), u(1)) and end (qn, un) conditions given; forward decomposition and
/// back substitution.
void Spline_System(std::span<const float> x, std::span<const float> y, std::size_t n, float y2_first,
                   float u_first, float qn, float un, std::vector<float>& y2) {
  std::vector<float> u(n, 0.0f);
  y2[0] = y2_first;
  u[0] = u_first;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const float p = sig * y2[i - 1] + 2.0f;
    y2[i] = (sig - 1.0f) / p;
    u[i] = (6.0f * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) /
                (x[i + 1] - x[i - 1]) -
            sig * u[i - 1]) /
           p;
  }
  y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0f);
  for (std::size_t k = n - 1; k-- > 0;) y2[k] = y2[k] * y2[k + 1] + u[k];
}

/// Spline value at t over the first n points (bisection only when n >= 3).
float Spline_Value(std::span<const float> x, std::span<const float> y, std::span<const float> y2, std::size_t n,
                   float t) {
  if (n == 1) return y[0];
  std::size_t klo = 0, khi = n - 1;
  if (n >= 3) {
    while (khi - klo > 1) {
      const std::size_t k = (khi + klo) / 2;
      if (t < x[k])
        khi = k;
      else
        klo = k;
    }
  }
  const float h = x[khi] - x[klo];
  if (h == 0.0f) return y[klo];  // equal abscissae: no interval to interpolate in
  const float a = (x[khi] - t) / h;
  const float b = (t - x[klo]) / h;
  return a * y[klo] + b * y[khi] + ((a * a * a - a) * y2[klo] + (b * b * b - b) * y2[khi]) * (h * h) / 6.0f;
}

/// One smoothing pass of the first n >= 6 values of `in` into `out`.
void Smooth_Pass(std::span<const float> in, std::size_t n, std::span<float> out) {
  auto Y = [&](std::size_t k) { return in[k - 1]; };  // positions from 1
  auto S = [&](std::size_t k) -> float& { return out[k - 1]; };
  for (std::size_t i = 4; i + 3 <= n; ++i)
    S(i) = (Y(i - 3) + Y(i + 3) + 5.0f * (Y(i - 2) + Y(i + 2)) + 10.0f * (Y(i - 1) + Y(i + 1))) * 0.03125f;
  S(1) = (10.0f * Y(2) + 5.0f * Y(3) + Y(4)) * 0.0625f;
  S(2) = (10.0f * (Y(1) + Y(3)) + 5.0f * Y(4) + Y(5)) / 26.0f;
  S(3) = (10.0f * (Y(2) + Y(4)) + 5.0f * (Y(1) + Y(5)) + Y(6)) / 31.0f;
  S(n) = (10.0f * Y(n - 1) + 5.0f * Y(n - 2) + Y(n - 3)) * 0.0625f;
  S(n - 1) = (10.0f * (Y(n) + Y(n - 2)) + 5.0f * Y(n - 3) + Y(n - 4)) / 26.0f;
  S(n - 2) = (10.0f * (Y(n - 1) + Y(n - 3)) + 5.0f * (Y(n) + Y(n - 4)) + Y(n - 5)) / 31.0f;
}

}  // namespace

void Spline_Derivatives(std::span<const float> x, std::span<const float> y, std::int32_t n, float yp1, float ypn,
                        std::vector<float>& y2) {
  const std::size_t count = Points_In(n, x.size(), y.size());
  if (Polyline_Only(x, count, y2)) return;
  float y2_first = 0.0f, u_first = 0.0f, qn = 0.0f, un = 0.0f;
  if (!(yp1 > Natural_End_Slope)) {
    const float h = x[1] - x[0];
    y2_first = -0.5f;
    u_first = (3.0f / h) * ((y[1] - y[0]) / h - yp1);
  }
  if (!(ypn > Natural_End_Slope)) {
    const float h = x[count - 1] - x[count - 2];
    qn = 0.5f;
    un = (3.0f / h) * (ypn - (y[count - 1] - y[count - 2]) / h);
  }
  Spline_System(x, y, count, y2_first, u_first, qn, un, y2);
}

void Spline_Derivatives_Auto(std::span<const float> x, std::span<const float> y, std::int32_t n,
                             std::vector<float>& y2) {
  const std::size_t count = Points_In(n, x.size(), y.size());
  if (Polyline_Only(x, count, y2)) return;
  Spline_System(x, y, count, -0.5f, 0.0f, 0.5f, 0.0f, y2);
}

void Spline_Interpolate(std::span<const float> x, std::span<const float> y, std::span<const float> y2, std::int32_t n,
                        float t, float& value) {
  const std::size_t count = std::min(Points_In(n, x.size(), y.size()), y2.size());
  value = count == 0 ? 0.0f : Spline_Value(x, y, y2, count, t);
}

void Spline_Slopes_At_Nodes(std::span<const float> x, std::span<const float> y, std::int32_t n,
                            std::span<const float> y2, std::vector<float>& d) {
  const std::size_t count = std::min(Points_In(n, x.size(), y.size()), y2.size());
  Lengthen(d, count);
  if (count == 1) d[0] = 0.0f;
  if (count < 2) return;
  for (std::size_t i = 0; i < count; ++i) {
    const float h = i + 1 < count ? x[i + 1] - x[i] : x[count - 1] - x[count - 2];
    if (h == 0.0f) {
      d[i] = 0.0f;
      continue;
    }
    d[i] = (Spline_Value(x, y, y2, count, x[i] + h / 2.0f) - Spline_Value(x, y, y2, count, x[i] - h / 2.0f)) / h;
  }
}

void Smooth_Curve(std::span<float> y, std::int32_t n, std::int32_t passes) {
  const std::size_t count = Points_In(n, y.size(), y.size());
  if (passes <= 0 || count < 6) return;
  std::vector<float> before(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(count));
  for (std::int32_t p = 0; p < passes; ++p) {
    Smooth_Pass(before, count, y);
    std::copy(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(count), before.begin());
  }
}

void Smooth_Curve(std::span<const float> y, std::int32_t n, std::int32_t passes, std::vector<float>& out) {
  const std::size_t count = Points_In(n, y.size(), y.size());
  if (passes <= 0) return;
  Lengthen(out, count);
  std::copy(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(count), out.begin());
  if (count < 6) return;
  Smooth_Curve(std::span<float>(out), static_cast<std::int32_t>(count), passes);
}

}  // namespace orvl
