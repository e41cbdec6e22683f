// axial_divergence.cpp
#include "library/numerics/axial_divergence.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "library/math/general_maths.hpp"

namespace orvl {

namespace {

constexpr float Deg_To_Rad = 0.017453292f;
constexpr float Rad_To_Deg = 57.29578f;
constexpr float Half_Pi = 1.5707964f;
constexpr double Deg_To_Rad_dp = 0.017453292519943295;

// The n/2 positive roots of the Legendre polynomial P_n (ascending) and their weights.
void Fill_Gauss_Legendre_Order(int n, float* x, float* w) {
  std::vector<double> nodes, weights;
  Gauss_Legendre_Rule(n, nodes, weights);
  const int m = n / 2;
  for (int k = 0; k < m; ++k) {
    x[k] = static_cast<float>(nodes[static_cast<std::size_t>(n - m + k)]);
    w[k] = static_cast<float>(weights[static_cast<std::size_t>(n - m + k)]);
  }
}

std::once_flag GL_Once;

// Set-up of the asymmetric profile for one peak; depends only on 2theta0, S_L,
// D_L and the parameterisation, and is cached per thread.
struct Axial_Setup {
  bool valid = false;
  float tth0 = 0, s_l = 0, d_l = 0;
  bool half_sum = false;
  float c0 = 0;                  // cos 2theta0
  float p1 = 0, p2 = 0;          // internal parameters
  float a = 0, b = 0, a2 = 0;    // P1 + P2, P1 - P2, A^2
  bool equal = false;            // P1 = P2
  float tphi_infl = 0, tphi_min = 0, cos_infl = 0;  // degrees; cosine of 2phi_infl
  // The weight function is integrated in t, delta = 2theta0 + side t^2 (degrees),
  // which removes its square-root singularity at 2theta0; the pieces t in [0, t_infl]
  // (between the inflection and 2theta0) and [t_infl, t_min] (from 2phi_min to the
  // inflection) are smooth, each with its own quadrature.
  float side = -1;              // -1 below 90 degrees (2phi_min < 2theta0), +1 above
  double c0_dp = 0;             // cos 2theta0 in double precision
  float t_infl = 0, t_min = 0;  // sqrt(|2theta0 - 2phi_infl|), sqrt(|2theta0 - 2phi_min|)
  int32_t order = 0, half_order = 0, offset = 0;            // piece from 2phi_min to the inflection
  int32_t near_half_order = 0, near_offset = 0;             // piece from the inflection to 2theta0
};

thread_local Axial_Setup Cached_Setup;

float Lg(float a) { return std::log(std::abs(1.0f + std::sin(a))) - std::log(std::abs(std::sin(a) - 1.0f)); }

/// Half the tabulated quadrature order for an angular width (degrees), and its table offset.
void Choose_Order(float width, int32_t& half_order, int32_t& offset) {
  // A width that is not a number (non-finite angles) takes the largest order
  // instead of an undefined conversion.
  const float width_k = 1000.0f * width;
  const int32_t k = width_k < 1.0e6f ? static_cast<int32_t>(width_k) : INT32_MAX;
  std::size_t idx = GL_Orders.size() - 1;
  for (std::size_t i = 0; i + 1 < GL_Orders.size(); ++i) {
    if (k <= GL_Orders[i]) {
      idx = i;
      break;
    }
  }
  half_order = GL_Orders[idx] / 2;
  offset = GL_Offsets[idx];
}

void Build_Setup(Axial_Setup& st, float tth0, float s_l, float d_l, bool half_sum) {
  st.valid = true;
  st.tth0 = tth0;
  st.s_l = s_l;
  st.d_l = d_l;
  st.half_sum = half_sum;
  st.c0 = std::cos(tth0 * Deg_To_Rad);
  if (half_sum) {
    st.p1 = 0.5f * (s_l - d_l);
    st.p2 = 0.5f * (s_l + d_l);
  } else {
    st.p1 = s_l;
    st.p2 = d_l;
  }
  st.a = st.p1 + st.p2;
  st.b = st.p1 - st.p2;
  st.a2 = st.a * st.a;
  st.equal = std::abs(st.b) <= 1.0e-6f;

  // Inflection angle.
  const float t1 = st.c0 * std::sqrt(st.b * st.b + 1.0f);
  if (std::abs(t1) <= 1.0f && std::abs(st.c0) < std::abs(t1)) {
    st.tphi_infl = std::acos(t1) * Rad_To_Deg;
    st.cos_infl = t1;
  } else {
    st.tphi_infl = tth0;
    st.cos_infl = st.c0;
  }
  if (std::abs(st.p1) <= 1.0e-6f || std::abs(st.p2) <= 1.0e-6f || st.equal) st.tphi_infl = tth0;

  // Lowest angle reached by the divergent rays.
  const float t2 = st.c0 * std::sqrt(st.a2 + 1.0f);
  if (std::abs(t2) <= 1.0f)
    st.tphi_min = std::acos(t2) * Rad_To_Deg;
  else
    st.tphi_min = t2 > 1.0f ? 0.0f : 180.0f;

  // Quadrature orders: 1000 points per degree of width of each piece, up to the
  // next tabulated order. Above 90 degrees the weight function lies above
  // 2theta0 and the width is 2phi_min - 2theta0.
  st.side = st.tphi_min < tth0 ? -1.0f : 1.0f;
  // The distances of the inflection and of 2phi_min from 2theta0, in double
  // precision: with S_L close to D_L the inflection lies within 1e-4 degrees of
  // 2theta0, closer than single-precision angles resolve.
  const double c0 = std::cos(static_cast<double>(tth0) * Deg_To_Rad_dp);
  st.c0_dp = c0;
  const auto distance = [&](double p) {
    const double t = c0 * std::sqrt(p * p + 1.0);
    return std::abs(t) <= 1.0 ? std::abs(tth0 - std::acos(t) / Deg_To_Rad_dp) : std::abs(tth0 - st.tphi_min);
  };
  const bool inflection = st.tphi_infl != tth0;
  const float near_width = inflection ? static_cast<float>(distance(static_cast<double>(st.b))) : 0.0f;
  st.t_infl = std::sqrt(near_width);
  st.t_min = static_cast<float>(std::sqrt(distance(static_cast<double>(st.a))));
  Choose_Order(std::abs(st.tphi_infl - st.tphi_min), st.half_order, st.offset);
  st.order = 2 * st.half_order;
  Choose_Order(near_width, st.near_half_order, st.near_offset);
  if (!(st.t_infl > 0.0f && st.t_infl < st.t_min)) {  // no inflection between 2phi_min and 2theta0
    st.t_infl = 0.0f;
    st.near_half_order = 0;
  }
}

const Axial_Setup& Current_Setup(float tth0, float s_l, float d_l, bool half_sum) {
  Axial_Setup& st = Cached_Setup;
  if (!st.valid || std::abs(tth0 - st.tth0) > 1.0e-6f || std::abs(s_l - st.s_l) > 1.0e-6f ||
      std::abs(d_l - st.d_l) > 1.0e-6f || half_sum != st.half_sum)
    Build_Setup(st, tth0, s_l, d_l, half_sum);
  return st;
}

// Sums of the quadrature for one point.
struct Axial_Sums {
  float sw = 0, sp = 0, sx = 0, sh = 0, se = 0, s1 = 0, s2 = 0, i1 = 0, i2 = 0;
};

/// Adds the quadrature of one piece, t from `t_lo` to `t_hi` with `half_order`
/// stored roots at `offset`; `near` is the piece between the inflection and 2theta0.
void Add_Piece(const Axial_Setup& st, float tth, float eta, float h, bool with_derivatives, float t_lo, float t_hi,
               int32_t half_order, int32_t offset, bool near, Axial_Sums& r) {
  const float mid = 0.5f * (t_lo + t_hi), half = 0.5f * (t_hi - t_lo);
  const double c0 = st.c0_dp;
  const float pmin = std::min(st.p1, st.p2);
  for (int32_t j = 0; j < half_order; ++j) {
    const float xj = GL_Abscissae[static_cast<std::size_t>(offset + j)];
    const float wj = GL_Weights[static_cast<std::size_t>(offset + j)] * half;  // the pieces differ in length
    for (const float sign : {1.0f, -1.0f}) {
      const double t = mid + sign * xj * half;
      const double delta = st.tth0 + st.side * t * t;
      const double cdd = std::cos(delta * Deg_To_Rad_dp);
      float cd = static_cast<float>(cdd);
      if (std::abs(cd) < 1.0e-15f) cd = 1.0e-15f;
      // 1/|cos delta|: above 90 degrees cos delta is negative, and the weight
      // function there is the mirror image of the one below.
      const float rcd = 1.0f / std::abs(cd);
      // cos^2 delta - cos^2 2theta0; where it is small (delta approaching 2theta0)
      // the difference of squares loses its digits, and it is formed as
      // sin(2theta0 + delta) sin(2theta0 - delta), with 2theta0 - delta = -side t^2 exactly.
      double disc = cdd * cdd - c0 * c0;
      if (disc < 1.0e-6)
        disc = static_cast<double>(std::sin(static_cast<float>((st.tth0 + delta) * Deg_To_Rad_dp))) *
               static_cast<double>(std::sin(static_cast<float>(-st.side * t * t * Deg_To_Rad_dp)));
      // F times the Jacobian 2t of the substitution: finite at t = 0.
      const float f = disc > 0.0 ? static_cast<float>(std::abs(c0) / std::sqrt(disc)) : 0.0f;
      const float jac = static_cast<float>(2.0 * t);
      const float w = near ? 2.0f * pmin * f * rcd : std::abs((st.a * f - 1.0f) * rcd);
      float dx0, dh, de, pv;
      Prof_PseudoVoigt(tth + st.tth0 - static_cast<float>(delta), st.tth0, eta, h, dx0, dh, de, pv);
      const float ww = w * jac * wj;
      r.sw += ww;
      r.sp += pv * ww;
      if (!with_derivatives) continue;
      r.sx += dx0 * ww;
      r.sh += dh * ww;
      r.se += de * ww;
      // Derivatives of W: F / |cos delta| for P1 and P2 alike below the inflection;
      // 2 F / |cos delta| for the smaller of the two above it.
      const float g = f * rcd * jac * wj;
      if (!near) {
        r.s1 += g * pv;
        r.s2 += g * pv;
        r.i1 += g;
        r.i2 += g;
      } else if (st.p2 > st.p1) {
        r.s1 += 2.0f * g * pv;
        r.i1 += 2.0f * g;
      } else {
        r.s2 += 2.0f * g * pv;
        r.i2 += 2.0f * g;
      }
    }
  }
}

Axial_Sums Quadrature(const Axial_Setup& st, float tth, float eta, float h, bool with_derivatives) {
  Axial_Sums r;
  if (st.near_half_order > 0)
    Add_Piece(st, tth, eta, h, with_derivatives, 0.0f, st.t_infl, st.near_half_order, st.near_offset, true, r);
  Add_Piece(st, tth, eta, h, with_derivatives, st.t_infl, st.t_min, st.half_order, st.offset, false, r);
  return r;
}

void Ensure_Tables() {
  if (!GL_Tables_Set.load(std::memory_order_acquire)) Set_Gauss_Legendre_Tables();
}

}  // namespace

void Set_Gauss_Legendre_Tables() {
  std::call_once(GL_Once, [] {
    for (std::size_t i = 0; i < GL_Orders.size(); ++i) {
      const auto off = static_cast<std::size_t>(GL_Offsets[i]);
      Fill_Gauss_Legendre_Order(GL_Orders[i], &GL_Abscissae[off], &GL_Weights[off]);
    }
    GL_Tables_Set.store(true, std::memory_order_release);
  });
}

void Prof_Gaussian(float x, float x0, float h, float& dgdx0, float& dgdh, float& g) {
  const float d = x - x0;
  if (std::abs(d) / h > 6.0f) {
    dgdx0 = dgdh = g = 0.0f;
    return;
  }
  const float t = 1.6651093f * d / h;
  const float r = t * t;
  g = 0.93943727f * std::exp(-r) / h;
  dgdx0 = 5.545178f * d * g / (h * h);
  dgdh = (2.0f * r - 1.0f) * g / h;
}

void Prof_Lorentzian(float x, float x0, float h, float& dldx0, float& dldh, float& l) {
  const float d = x - x0;
  const float q = h * h + 4.0f * d * d;
  l = 0.63661975f * h / q;
  dldx0 = 5.092958f * h * d / (q * q);
  dldh = 0.63661975f * (4.0f * d * d - h * h) / (q * q);
}

void Prof_PseudoVoigt(float x, float x0, float eta, float h, float& dpvdx0, float& dpvdh, float& dpvdeta,
                      float& pv) {
  float dgdx0, dgdh, g, dldx0, dldh, l;
  Prof_Gaussian(x, x0, h, dgdx0, dgdh, g);
  Prof_Lorentzian(x, x0, h, dldx0, dldh, l);
  pv = eta * l + (1.0f - eta) * g;
  dpvdx0 = eta * dldx0 + (1.0f - eta) * dgdx0;
  dpvdh = eta * dldh + (1.0f - eta) * dgdh;
  dpvdeta = l - g;
}

float Axial_Norm_Angle(float a, float b) {
  if (std::abs(a - b) < 1.0e-5f) return Half_Pi;
  const float s = std::sin(a), t = std::sin(b);
  const float u1 = std::clamp((s - t * t) / std::abs((s - 1.0f) * t), -1.0f, 1.0f);
  const float u2 = std::clamp(-(t * t + s) / std::abs((s + 1.0f) * t), -1.0f, 1.0f);
  return 0.5f * (std::asin(u1) - std::asin(u2));
}

float Axial_Norm_Log(float a) { return 0.25f * Lg(a); }

void Asym_Axial_Divergence(float eta, float h, float s_l, float d_l, float tth, float tth0, float& dprdt,
                           float& dprdh, float& dprde, float& dprds, float& dprdd, float& profval, bool use_asymmetry,
                           bool use_half_sum) {
  const bool half_sum = use_half_sum || d_l < 1.0e-6f;
  // P2 = 0 (S_L = -D_L in the half-sum form) leaves no asymmetry to compute
  // and would divide by zero in the normalisation.
  const float p2 = half_sum ? 0.5f * (s_l + d_l) : d_l;
  if (!use_asymmetry || std::abs(tth0 - 90.0f) < 0.4f || p2 == 0.0f) {
    Prof_PseudoVoigt(tth, tth0, eta, h, dprdt, dprdh, dprde, profval);
    dprds = dprdd = 0.0f;
    return;
  }
  Ensure_Tables();
  const Axial_Setup& st = Current_Setup(tth0, s_l, d_l, half_sum);
  const Axial_Sums q = Quadrature(st, tth, eta, h, true);
  if (std::abs(q.sw) <= 1.0e-6f) {
    profval = dprdt = dprdh = dprde = dprds = dprdd = 0.0f;
    return;
  }
  profval = q.sp / q.sw;
  dprdt = q.sx / q.sw;
  dprdh = q.sh / q.sw;
  dprde = q.se / q.sw;
  // Derivatives with respect to P1 and P2: those of the weighted mean
  // sum(W PV)/sum(W), the derivative of the normalisation taken from the same
  // quadrature sums as the value. (The closed-form normalisation of the weight
  // function knows neither its cut at 2theta0 nor the quadrature error; the
  // two large terms of the difference then fail to cancel.)
  const float x = (q.s1 - profval * q.i1) / q.sw;
  const float y = (q.s2 - profval * q.i2) / q.sw;
  if (half_sum) {
    dprds = 0.5f * (x + y);
    dprdd = 0.5f * (y - x);
  } else {
    dprds = x;
    dprdd = y;
  }
}

void Asym_Axial_Divergence_Alt(int32_t n, std::span<const float> tth, std::span<float> profile, float tth0,
                               float eta, float h, float s_l, float d_l) {
  const std::size_t count = std::min({static_cast<std::size_t>(std::max(n, 0)), tth.size(), profile.size()});
  const bool half_sum = std::abs(d_l) < 1.0e-5f || d_l < 1.0e-6f;
  const float p2 = half_sum ? 0.5f * (s_l + d_l) : d_l;
  if (std::abs(s_l) + std::abs(d_l) < 1.0e-5f || std::abs(tth0 - 90.0f) < 0.4f || p2 == 0.0f) {
    for (std::size_t i = 0; i < count; ++i) {
      float dx0, dh, de;
      Prof_PseudoVoigt(tth[i], tth0, eta, h, dx0, dh, de, profile[i]);
    }
    return;
  }
  Ensure_Tables();
  const Axial_Setup& st = Current_Setup(tth0, s_l, d_l, half_sum);
  for (std::size_t i = 0; i < count; ++i) {
    const Axial_Sums q = Quadrature(st, tth[i], eta, h, false);
    profile[i] = q.sw > 1.0e-6f ? q.sp / q.sw : 0.0f;
  }
}

}  // namespace orvl
