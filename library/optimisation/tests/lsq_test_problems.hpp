// lsq_test_problems.hpp
// The standard test problems of nonlinear least squares (Moré, Garbow and
// Hillstrom) with their analytic Jacobians, in any real type: Rosenbrock, Powell
// singular, Freudenstein-Roth, Bard and Meyer.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace lsq_test {

// Supplies five fitting problems as start points, residuals and analytic Jacobians, so that a
// solver can be run on known functions. A problem is identified by its position in the table, and
// the same number selects the branch in both function templates, so the three must keep the same
// order. Start values and data are stored as double and the data are converted to T where used, so
// one table serves every precision.
struct Problem {
  std::string name;
  // Number of residuals; the number of parameters is not stored but is the size of x0.
  std::int32_t m = 0;
  std::vector<double> x0;
};

// Built once on the first call and shared afterwards, so the returned reference stays valid
// between calls.
inline const std::vector<Problem>& Problems() {
  static const std::vector<Problem> p = {{"rosenbrock", 2, {-1.2, 1.0}},
                                         {"powell_singular", 4, {3.0, -1.0, 0.0, 1.0}},
                                         {"freudenstein_roth", 2, {0.5, -2.0}},
                                         {"bard", 15, {1.0, 1.0, 1.0}},
                                         {"meyer", 16, {0.02, 4000.0, 250.0}}};
  return p;
}

inline constexpr std::array<double, 15> Bard_Y = {0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39,
                                                  0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39};
inline constexpr std::array<double, 16> Meyer_Y = {34780, 28610, 23650, 19630, 16370, 13720, 11540, 9744,
                                                   8261,  7030,  6005,  5147,  4427,  3820,  3307,  2872};

/// Residuals f (m) of problem `k` at x.
template <class T>
void Residuals(std::size_t k, const T* x, T* f) {
  switch (k) {
    case 0:
      f[0] = T(10) * (x[1] - x[0] * x[0]);
      f[1] = T(1) - x[0];
      break;
    case 1:
      f[0] = x[0] + T(10) * x[1];
      // The root is taken in type T, so the constant carries the full precision of the type under
      // test.
      f[1] = std::sqrt(T(5)) * (x[2] - x[3]);
      f[2] = (x[1] - T(2) * x[2]) * (x[1] - T(2) * x[2]);
      f[3] = std::sqrt(T(10)) * (x[0] - x[3]) * (x[0] - x[3]);
      break;
    case 2:
      f[0] = T(-13) + x[0] + ((T(5) - x[1]) * x[1] - T(2)) * x[1];
      f[1] = T(-29) + x[0] + ((x[1] + T(1)) * x[1] - T(14)) * x[1];
      break;
    case 3:
      for (int i = 1; i <= 15; ++i) {
        // i runs from 1, so i = 1 gives u, v, w = 1, 15, 1 and i = 10 gives 10, 6, 6; the arrays
        // are reached with i - 1.
        const T u = T(i), v = T(16 - i), w = std::min(u, v);
        f[i - 1] = T(Bard_Y[static_cast<std::size_t>(i - 1)]) - (x[0] + u / (x[1] * v + x[2] * w));
      }
      break;
    // Every index from 4 upwards lands here, and f must then have room for 16 residuals.
    default:
      for (int i = 1; i <= 16; ++i) {
        const T t = T(45) + T(5) * T(i);
        // Model minus data, the reverse of the previous case; the Jacobian's signs follow, with a
        // first column of +e here and -1 there.
        f[i - 1] = x[0] * std::exp(x[1] / (t + x[2])) - T(Meyer_Y[static_cast<std::size_t>(i - 1)]);
      }
  }
}

/// Jacobian (m x n, by columns with leading dimension ld) of problem `k` at x.
template <class T>
void Jacobian(std::size_t k, const T* x, T* jac, int ld) {
  // Column storage: with ld = 4, J(2, 1) is jac[6]. ld must be at least m, and any rows between m
  // and ld are left untouched.
  auto J = [&](int i, int j) -> T& { return jac[i + j * ld]; };
  switch (k) {
    case 0:
      J(0, 0) = T(-20) * x[0];
      J(0, 1) = T(10);
      J(1, 0) = T(-1);
      J(1, 1) = T(0);
      break;
    case 1: {
      const T s5 = std::sqrt(T(5)), s10 = std::sqrt(T(10));
      // Only eight of the sixteen elements are set below, so the rest must be cleared of what the
      // caller's array held.
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) J(i, j) = T(0);
      J(0, 0) = T(1);
      J(0, 1) = T(10);
      J(1, 2) = s5;
      J(1, 3) = -s5;
      // Chain rule on a square: at the start point the inner term is -1, giving -2 here and 4 in
      // the next column.
      J(2, 1) = T(2) * (x[1] - T(2) * x[2]);
      J(2, 2) = T(-4) * (x[1] - T(2) * x[2]);
      J(3, 0) = T(2) * s10 * (x[0] - x[3]);
      J(3, 3) = T(-2) * s10 * (x[0] - x[3]);
      break;
    }
    case 2:
      J(0, 0) = T(1);
      // Derivative of the expanded cubic -x^3 + 5x^2 - 2x; at the start value x[1] = -2 it is -34.
      J(0, 1) = x[1] * (T(10) - T(3) * x[1]) - T(2);
      J(1, 0) = T(1);
      J(1, 1) = x[1] * (T(3) * x[1] + T(2)) - T(14);
      break;
    case 3:
      for (int i = 1; i <= 15; ++i) {
        const T u = T(i), v = T(16 - i), w = std::min(u, v);
        // The squared denominator comes from differentiating the quotient. At the start point row
        // i = 1 has d = 16 * 16 = 256, so its last two elements are 15/256 and 1/256.
        const T d = (x[1] * v + x[2] * w) * (x[1] * v + x[2] * w);
        J(i - 1, 0) = T(-1);
        J(i - 1, 1) = u * v / d;
        J(i - 1, 2) = u * w / d;
      }
      break;
    default:
      for (int i = 1; i <= 16; ++i) {
        const T t = T(45) + T(5) * T(i);
        const T e = std::exp(x[1] / (t + x[2]));
        J(i - 1, 0) = e;
        J(i - 1, 1) = x[0] * e / (t + x[2]);
        J(i - 1, 2) = -x[0] * x[1] * e / ((t + x[2]) * (t + x[2]));
      }
  }
}

}  // namespace lsq_test
