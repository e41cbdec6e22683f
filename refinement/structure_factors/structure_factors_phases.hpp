// structure_factors_phases.hpp
// The phase terms shared by the crystal structure factors: cosine and sine of a fraction of a
// turn from one polynomial that the compiler vectorises, positions split so that the phase
// keeps its precision at high indices, the rotated reflections of the operators, and the
// analytic form factor of a species slot. Used only inside this area.
#pragma once
#include <cmath>
#include <cstdlib>
#include <vector>

#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks::sf_detail {

constexpr float Two_Pi = 6.2831855f;
constexpr float Tiny_Form_Factor = 1.0e-6f;

// Taylor terms of sin and cos on [-pi/2, pi/2]: errors below 6e-8 and 7e-9.
inline float Sin_Poly(float x, float x2) {
  return x * (1.0f + x2 * (-1.6666667e-1f + x2 * (8.3333333e-3f + x2 * (-1.9841270e-4f + x2 * (2.7557319e-6f +
                                                                                              x2 * -2.5052108e-8f)))));
}
inline float Cos_Poly(float x2) {
  return 1.0f + x2 * (-0.5f + x2 * (4.1666667e-2f + x2 * (-1.3888889e-3f + x2 * (2.4801587e-5f +
                                                                                 x2 * (-2.7557319e-7f + x2 * 2.0876757e-9f)))));
}

/// cos and sin of 2 pi t for a fraction of a turn t in [-1/2, 1/2]. Both sides of each choice
/// are computed, so that the choice is a selection and the loops over atoms vectorise.
inline void Cos_Sin_Turns(float t, float& c, float& s) {
  // Fold to [-1/4, 1/4]: sin(2 pi t) = sin(2 pi (1/2 - t)), cos(2 pi t) = -cos(2 pi (1/2 - t)).
  const bool fold = std::fabs(t) > 0.25f;
  const float folded = std::copysign(0.5f, t) - t;
  const float x = Two_Pi * (fold ? folded : t);
  const float x2 = x * x;
  const float cp = Cos_Poly(x2);
  s = Sin_Poly(x, x2);
  c = (fold ? -1.0f : 1.0f) * cp;
}

/// cos of 2 pi t alone, the same value Cos_Sin_Turns gives.
inline float Cos_Turns(float t) {
  const bool fold = std::fabs(t) > 0.25f;
  const float folded = std::copysign(0.5f, t) - t;
  const float x = Two_Pi * (fold ? folded : t);
  return (fold ? -1.0f : 1.0f) * Cos_Poly(x * x);
}

/// The whole number nearest to a, |a| below 2^22: adding and removing 1.5 * 2^23 rounds to
/// the nearest (without a library call, so that the loops vectorise).
inline float Nearest_Whole(float a) {
  constexpr float Magic = 12582912.0f;
  return (a + Magic) - Magic;
}

/// Fraction of a turn in [-1/2, 1/2] of the angle 2 pi a.
inline float Turns(float a) { return a - Nearest_Whole(a); }

/// The position of an atom split for the phase: x = Hi + Lo with Hi a multiple of 1/4096 in
/// [0, 1] (h' Hi is then exact in single precision for indices up to 1000) and |Lo| at most
/// 1/8192, so that the phase keeps the precision of its fraction of a turn.
struct Split_Position {
  std::array<float, 3> Hi, Lo;
};

inline Split_Position Split_Of(const Sf_Atom_Type& at) {
  Split_Position p;
  for (std::size_t k = 0; k < 3; ++k) {
    const float x = at.Par[k] - std::floor(at.Par[k]);
    p.Hi[k] = Nearest_Whole(x * 4096.0f) / 4096.0f;
    p.Lo[k] = x - p.Hi[k];
  }
  return p;
}

/// Fraction of a turn in [-1/2, 1/2] of the phase h'.x + h.t of an operator for a split position.
inline float Phase_Turns(float h1, float h2, float h3, float ht, float xh, float yh, float zh, float xl, float yl,
                         float zl) {
  const float whole = Turns(h1 * xh + h2 * yh + h3 * zh);
  return Turns(whole + (h1 * xl + h2 * yl + h3 * zl + ht));
}

inline void Prepare_Operators(const Crystal_Phase_Type& ph, const std::array<float, 3>& h,
                              std::vector<Crystal_Sf_Work_Type::Operator>& ops) {
  ops.resize(static_cast<std::size_t>(ph.NSYM));
  for (std::int32_t j = 0; j < ph.NSYM; ++j) {
    const auto& so = ph.Ops[static_cast<std::size_t>(j)];
    auto& op = ops[static_cast<std::size_t>(j)];
    for (int k = 0; k < 3; ++k)
      op.H[static_cast<std::size_t>(k)] = h[0] * static_cast<float>(so.Rotation[0][k]) +
                                          h[1] * static_cast<float>(so.Rotation[1][k]) +
                                          h[2] * static_cast<float>(so.Rotation[2][k]);
    const float a = op.H[0], b = op.H[1], c = op.H[2];
    op.P = {a * a, b * b, c * c, 2.0f * a * b, 2.0f * a * c, 2.0f * b * c};
    const double ht = static_cast<double>(h[0]) * so.Translation[0] + static_cast<double>(h[1]) * so.Translation[1] +
                      static_cast<double>(h[2]) * so.Translation[2];
    op.HT = ht - std::floor(ht);
  }
}

/// Analytic form factor of slot k at s2 with f' (the Mott-Bethe value for electrons,
/// |Jtyp| = 4).
inline float Analytic_Factor(const Species_Slots_Type& sl, std::int32_t k, float s2, Data_Job jtyp) {
  const auto& c = sl.Coef(k);
  float f = c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) +
            c[6] * std::exp(-c[7] * s2) + c[8] + sl.Fp(k);
  if (Is_Electron_Job(jtyp)) f = 0.023934f * (c[10] - f) / s2;
  return f;
}

}  // namespace ks::sf_detail
