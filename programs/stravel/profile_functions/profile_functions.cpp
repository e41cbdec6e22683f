// profile_functions.cpp
// The normalised peak shapes and their analytic derivatives.
#include "programs/stravel/profile_functions/profile_functions.hpp"

#include <cmath>

namespace profiles {

namespace {

// The normalising factors give each shape unit area, so the widths and mixings only reshape a
// peak. Most shapes come as three entry points: a value function, a value-only procedure and a
// procedure with derivatives. They share one computation, so all three return the same value. An
// empty `der` means that only the value is wanted.
constexpr float Gauss_Norm = 0.93943727f;  // 2 sqrt(ln 2 / pi)
constexpr float Four_Ln2 = 2.7725887f;
constexpr float Lorentz_Norm = 0.63661975f;  // 2 / pi
// Four times the half-area of a unit-height side of width 1 is Split_B for the Gaussian and
// Split_A + Split_B = 3.1415926 for the Lorentzian. Split_A4 is Split_A / 4, the derivative of the
// split shape's denominator by eta per unit of width, so the two must change together.
constexpr float Split_A = 1.0126586f, Split_B = 2.128934f, Split_A4 = 0.25316465f;

/// Value and derivatives (x, H) of the Gaussian and the Lorentzian of width H.
struct Shape {
  float value, dx, dH;
};
// H must not be zero. At H = 1 and x = 0.5 the exponent is -2.7725887 / 4 = -ln 2, which halves
// the peak value 0.93943727 to 0.4697. The H derivative has two parts: -v/H from the factor in
// front and 2 c x^2 v/H from c falling as 1/H^2.
Shape Gauss(float x, float H) {
  const float c = Four_Ln2 / (H * H);
  const float v = Gauss_Norm / H * std::exp(-c * x * x);
  return {v, -2.0f * c * x * v, (2.0f * c * x * x - 1.0f) * v / H};
}
// The derivatives reuse v: with v = c / (1 + d x^2), the square of the denominator that
// differentiation brings in is written as v^2 / c. The term -v/H comes from c and the other from
// d, as in Gauss.
Shape Lorentz(float x, float H) {
  const float c = Lorentz_Norm / H, d = 4.0f / (H * H);
  const float v = c / (1.0f + d * x * x);
  return {v, -2.0f * d * x * v * v / c, (2.0f * d * x * x * v / c - 1.0f) * v / H};
}

/// The pseudo-Voigt of width H and mixing eta with its derivatives (x, H, eta).
struct PV_Shape {
  float value, dx, dH, deta;
};
// Both parts have the same width H and unit area, so the mixture has unit area for any eta. The
// value is linear in eta, which makes its eta derivative the plain difference of the two shapes.
PV_Shape Mix(float x, float H, float eta) {
  const Shape g = Gauss(x, H), l = Lorentz(x, H);
  return {(1.0f - eta) * g.value + eta * l.value, (1.0f - eta) * g.dx + eta * l.dx,
          (1.0f - eta) * g.dH + eta * l.dH, l.value - g.value};
}

// Writes no more values than `der` can hold: an empty span takes none, and entries beyond the
// given values keep what they had. The order must be d/dx first and then the parameters as they
// stand in `par`.
void Set(std::span<float> der, std::initializer_list<float> values) {
  size_t i = 0;
  for (float v : values)
    if (i < der.size()) der[i++] = v;
}

}  // namespace

// The two widths must not both be zero, since q divides by H. Each term of p is of fifth degree in
// the widths, so its fifth root is again a width. For Hg = 0 and HL = 0.5, H is 0.5, q is 1 and
// eta is 1.36603 - 0.47719 + 0.11116 = 1.
void TCH_Width_Eta(float Hg, float HL, float& H, float& eta) {
  const float g2 = Hg * Hg, l2 = HL * HL;
  const float p = g2 * g2 * Hg + 2.69269f * g2 * g2 * HL + 2.42843f * g2 * Hg * l2 + 4.47163f * g2 * l2 * HL +
                  0.07842f * Hg * l2 * l2 + l2 * l2 * HL;
  // The absolute value keeps std::pow away from a negative base, for which a fractional power is
  // NaN.
  H = std::pow(std::abs(p), 0.2f);
  const float q = HL / H;
  eta = 1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q;
  if (eta < 1.0e-6f) eta = 1.0e-6f;
}

// --- Back-to-back exponential -------------------------------------------------
float BackToBack_Exp_Profile(float x, std::span<const float> par) {
  float v;
  BackToBack_Exp_Profile_Der(x, par, v);
  return v;
}
// The empty braces select the overload with a span and pass it an empty one, so Set stores
// nothing.
void BackToBack_Exp_Profile_Der(float x, std::span<const float> par, float& value) {
  BackToBack_Exp_Profile_Der(x, par, value, {});
}
void BackToBack_Exp_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der) {
  // N = alpha beta / (alpha + beta) gives the two exponentials unit area together.
  const float a = par[0], b = par[1];
  // For alpha = 2 and beta = 3, N is 1.2; the left side then holds N/2 = 0.6 of the area and the
  // right side N/3 = 0.4.
  const float N = a * b / (a + b);
  // These are the derivatives of ln N: 1/a - 1/(a + b) equals N/a^2, which is 0.3 for a = 2 and b
  // = 3. Multiplied by the value they give the share of N in the parameter derivatives.
  const float dlnN_da = N / (a * a), dlnN_db = N / (b * b);
  // The value is N from both sides at x = 0, but the slope jumps from a N to -b N; x = 0 itself
  // takes the right-hand slope.
  if (x < 0.0f) {
    value = N * std::exp(a * x);
    Set(der, {a * value, value * (dlnN_da + x), value * dlnN_db});
  } else {
    value = N * std::exp(-b * x);
    Set(der, {-b * value, value * dlnN_da, value * (dlnN_db - x)});
  }
}

// --- Exponential -----------------------------------------------------------------
float Exponential_Profile(float x, std::span<const float> par) {
  float v;
  Exponential_Profile_Der(x, par, v);
  return v;
}
void Exponential_Profile_Der(float x, std::span<const float> par, float& value) {
  Exponential_Profile_Der(x, par, value, {});
}
void Exponential_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der) {
  const float a = par[0];
  // The shape is one-sided: it jumps from 0 to alpha at x = 0, and that point belongs to the
  // decaying branch.
  if (x < 0.0f) {
    value = 0.0f;
    Set(der, {0.0f, 0.0f});
    return;
  }
  value = a * std::exp(-a * x);
  Set(der, {-a * value, value * (1.0f / a - x)});
}

// --- Gaussian and Lorentzian -----------------------------------------------------
float Gaussian_Profile(float x, std::span<const float> par) { return Gauss(x, par[0]).value; }
void Gaussian_Profile_Der(float x, std::span<const float> par, float& value) { value = Gauss(x, par[0]).value; }
void Gaussian_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der) {
  const Shape g = Gauss(x, par[0]);
  value = g.value;
  Set(der, {g.dx, g.dH});
}
float Lorentzian_Profile(float x, std::span<const float> par) { return Lorentz(x, par[0]).value; }
void Lorentzian_Profile_Der(float x, std::span<const float> par, float& value) { value = Lorentz(x, par[0]).value; }
void Lorentzian_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der) {
  const Shape l = Lorentz(x, par[0]);
  value = l.value;
  Set(der, {l.dx, l.dH});
}

// --- Hat ---------------------------------------------------------------------------
float Hat_Profile(float x, std::span<const float> par) {
  float v;
  Hat_Profile_Der(x, par, v);
  return v;
}
void Hat_Profile_Der(float x, std::span<const float> par, float& value) { Hat_Profile_Der(x, par, value, {}); }
void Hat_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der) {
  const float H = par[0];
  // Both edges lie inside the box. The derivatives are those of the flat parts; the jumps at the
  // edges do not appear in them.
  if (x < -0.5f * H || x > 0.5f * H) {
    value = 0.0f;
    Set(der, {0.0f, 0.0f});
    return;
  }
  value = 1.0f / H;
  Set(der, {0.0f, -1.0f / (H * H)});
}

// --- Ikeda-Carpenter ---------------------------------------------------------------
float Ikeda_Carpenter_Profile(float x, std::span<const float> par) {
  float v;
  Ikeda_Carpenter_Profile_Der(x, par, v);
  return v;
}
void Ikeda_Carpenter_Profile_Der(float x, std::span<const float> par, float& value) {
  Ikeda_Carpenter_Profile_Der(x, par, value, {});
}
// Sum of a term x^2 exp(-a x) weighted by 1 - R and a term weighted by R that brings in the slower
// or faster decay exp(-b x). For a = 3, b = 1 and R = 0.4 the two hold 0.6 and 0.4 of the area.
void Ikeda_Carpenter_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der) {
  if (x < 0.0f) {
    value = 0.0f;
    Set(der, {0.0f, 0.0f, 0.0f, 0.0f});
    return;
  }
  const float a = par[0], b = par[1], R = par[2];
  // The parameters a and b must differ, because Q and its derivatives divide by powers of d.
  const float d = a - b;
  const float A = 0.5f * a * a * a;
  const float ea = std::exp(-a * x), eb = std::exp(-b * x);
  const float g = 1.0f + d * x + 0.5f * d * d * x * x;
  const float P = (1.0f - R) * x * x * ea;
  const float Q = 2.0f * R * b / (d * d * d);
  const float S = eb - ea * g;
  value = A * (P + Q * S);
  if (der.empty()) return;
  // From here a suffix names the variable of the derivative: Px is dP/dx and Qb is dQ/db. Since d
  // = a - b, a derivative by b through d changes sign, which is why Qa has -3 Q/d and Qb has +3
  // Q/d.
  const float Px = (1.0f - R) * (2.0f * x - a * x * x) * ea;
  const float Sx = -b * eb + a * ea * g - ea * (d + d * d * x);
  const float Pa = -(1.0f - R) * x * x * x * ea;
  const float Qa = -3.0f * Q / d;
  const float Sa = x * ea * g - ea * (x + d * x * x);
  const float Qb = 2.0f * R / (d * d * d) + 3.0f * Q / d;
  const float Sb = -x * eb + ea * (x + d * x * x);
  const float PR = -x * x * ea;
  const float QR = 2.0f * b / (d * d * d);
  // Product rule on A (P + Q S). Only the derivative by a has the extra term 1.5 a^2 (P + Q S),
  // because A depends on a alone.
  Set(der, {A * (Px + Q * Sx), 1.5f * a * a * (P + Q * S) + A * (Pa + Qa * S + Q * Sa), A * (Qb * S + Q * Sb),
            A * (PR + QR * S)});
}

// --- Pseudo-Voigt --------------------------------------------------------------------
float PseudoVoigt_Profile(float x, std::span<const float> par) { return Mix(x, par[0], par[1]).value; }
void PseudoVoigt_Profile_Der(float x, std::span<const float> par, float& value) {
  value = Mix(x, par[0], par[1]).value;
}
void PseudoVoigt_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der) {
  const PV_Shape p = Mix(x, par[0], par[1]);
  value = p.value;
  Set(der, {p.dx, p.dH, p.deta});
}

// --- Split pseudo-Voigt --------------------------------------------------------------
float Split_PseudoVoigt_Profile(float x, std::span<const float> par) {
  float v;
  Split_PseudoVoigt_Profile_Der(x, par, v);
  return v;
}
void Split_PseudoVoigt_Profile_Der(float x, std::span<const float> par, float& value) {
  Split_PseudoVoigt_Profile_Der(x, par, value, {});
}
void Split_PseudoVoigt_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der) {
  const float H1 = par[0], H2 = par[1], e1 = par[2], e2 = par[3];
  const bool left = x < 0.0f;
  // The sign of x picks the width and mixing of the numerator, with x = 0 on the right. Both sides
  // give num = 1 there and share one denominator, so the curve is continuous at the centre.
  const float H = left ? H1 : H2, eta = left ? e1 : e2;
  const float r = x * x / (H * H);
  const float eg = std::exp(-Four_Ln2 * r), lo = 1.0f / (1.0f + 4.0f * r);
  // The parts mixed here have unit height, not unit area, so eta shares out the peak height. That
  // differs from Mix for eta between 0 and 1.
  const float num = (1.0f - eta) * eg + eta * lo;
  // Area under the numerator over both sides. With H1 = H2 = 0.5 and both etas 0 it is 0.5322, and
  // 1 / 0.5322 = 1.8789 is the Gaussian peak 0.93943727 / 0.5.
  const float den = 0.25f * (H1 * (Split_A * e1 + Split_B) + H2 * (Split_A * e2 + Split_B));
  value = num / den;
  if (der.empty()) return;
  const float nx = (1.0f - eta) * eg * (-2.0f * Four_Ln2 * x / (H * H)) - eta * lo * lo * 8.0f * x / (H * H);
  const float nH = (1.0f - eta) * eg * (2.0f * Four_Ln2 * x * x / (H * H * H)) + eta * lo * lo * 8.0f * x * x / (H * H * H);
  const float neta = lo - eg;
  const float dH1 = 0.25f * (Split_A * e1 + Split_B), dH2 = 0.25f * (Split_A * e2 + Split_B);
  const float de1 = Split_A4 * H1, de2 = Split_A4 * H2;
  const float v_over_den = value / den;
  // Quotient rule: the numerator term appears only for the parameters of the side x lies on, while
  // the denominator term appears for all four. The parameters of the far side therefore still have
  // non-zero derivatives, through the area.
  Set(der, {nx / den, (left ? nH / den : 0.0f) - v_over_den * dH1, (left ? 0.0f : nH / den) - v_over_den * dH2,
            (left ? neta / den : 0.0f) - v_over_den * de1, (left ? 0.0f : neta / den) - v_over_den * de2});
}

// --- Thompson-Cox-Hastings pseudo-Voigt ----------------------------------------------
float TCH_PseudoVoigt_Profile(float x, std::span<const float> par) {
  float H, eta;
  TCH_Width_Eta(par[0], par[1], H, eta);
  return Mix(x, H, eta).value;
}
void TCH_PseudoVoigt_Profile_Der(float x, std::span<const float> par, float& value) {
  value = TCH_PseudoVoigt_Profile(x, par);
}
void TCH_PseudoVoigt_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der) {
  const float Hg = par[0], HL = par[1];
  float H, eta;
  TCH_Width_Eta(Hg, HL, H, eta);
  const PV_Shape p = Mix(x, H, eta);
  value = p.value;
  if (der.empty()) return;
  const float H4 = H * H * H * H;
  // Derivative of the fifth root: 0.2 / H^4 times dp/dHg. The coefficients are those of p in
  // TCH_Width_Eta times their powers of Hg, such as 4 x 2.69269 = 10.77076, so a change there must
  // be carried over here, to dH_dHL and to deta_dq.
  const float dH_dHg = 0.2f / H4 *
                       (5.0f * Hg * Hg * Hg * Hg + 10.77076f * Hg * Hg * Hg * HL + 7.2852902f * Hg * Hg * HL * HL +
                        8.94326f * Hg * HL * HL * HL + 0.07842f * HL * HL * HL * HL);
  const float dH_dHL = 0.2f / H4 *
                       (2.69269f * Hg * Hg * Hg * Hg + 4.85686f * Hg * Hg * Hg * HL + 13.41489f * Hg * Hg * HL * HL +
                        0.31368f * Hg * HL * HL * HL + 5.0f * HL * HL * HL * HL);
  const float q = HL / H;
  const float deta_dq = 1.36603f - 0.95438f * q + 0.33348f * q * q;
  // HL enters q both directly and through H, hence the 1 in dq_dHL; Hg acts through H alone.
  const float dq_dHg = -(q / H) * dH_dHg, dq_dHL = (1.0f - q * dH_dHL) / H;
  // Chain rule: each input width moves the mixed shape through H and through eta, so both paths
  // are added.
  Set(der, {p.dx, p.dH * dH_dHg + p.deta * deta_dq * dq_dHg, p.dH * dH_dHL + p.deta * deta_dq * dq_dHL});
}

}  // namespace profiles
