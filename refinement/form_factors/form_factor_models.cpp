// form_factor_models.cpp
// The spherical, multipole and hybrid-orbital form-factor models and the selection of a
// model by the atom's form-factor label.
#include "refinement/form_factors/form_factor_models.hpp"

#include <array>
#include <cmath>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/console_io.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/form_factors/orbital_density.hpp"
#include "refinement/form_factors/radial_functions.hpp"
#include "refinement/form_factors/real_gaunt.hpp"

namespace ks {
namespace {

// A span shorter than NAT_P, an empty one included, means that the derivatives are not wanted. A
// span that passes can be indexed with any slot number less one.
bool Present(std::span<float> d) { return d.size() >= static_cast<std::size_t>(NAT_P); }

// The factor is 4 pi, so Q = 4 pi sin(theta)/lambda: s2 = 0.25 has the root 0.5 and gives Q =
// 6.283.
float Q_Of(float s2) { return static_cast<float>(12.566370614359172 * std::sqrt(static_cast<double>(s2))); }

// ---------------------------------------------------------------------------
// Multipole terms
// ---------------------------------------------------------------------------

/// One term of the multipole expansion: order, first population slot, exponent slot, word
/// of the local-frame record with its radial power, and the factor i^l as (real, imaginary).
struct Multipole_Term {
  // Slots and Word count from 1. In each term one of Re and Im is 1 or -1 and the other is 0;
  // MULTIPOLE_FORM_FACTOR relies on this when it takes Re + Im as the sign and a non-zero Re as
  // the mark of a real term.
  std::int32_t L, First, Zed, Word;
  float Re, Im;
};
// In the order of summation: l = 4, 3, 2, 1, the second monopole, the first.
constexpr std::array<Multipole_Term, 6> Multipole_Terms{{{4, 41, 50, 6, 1.0f, 0.0f},
                                                          {3, 33, 40, 5, 0.0f, -1.0f},
                                                          {2, 27, 32, 4, -1.0f, 0.0f},
                                                          {1, 23, 26, 3, 0.0f, 1.0f},
                                                          {0, 21, 22, 2, 1.0f, 0.0f},
                                                          {0, 19, 20, 1, 1.0f, 0.0f}}};

// ---------------------------------------------------------------------------
// Hydrogen-like functions as polynomials
// ---------------------------------------------------------------------------

/// R(r) = exp(-e r / 2) Σ_j A[j] r^j, the normalised hydrogen-like function R_nl with
/// exponent e = 2 Z / (n a0), and dR/de in the same form (same exponential).
struct Radial_Polynomial {
  std::vector<double> A, dA;
};

// Expands the associated Laguerre polynomial of the hydrogen-like function in powers of r. It
// needs n > l and a positive e, which divides in the derivative; SP_CROSS_JL tests its arguments
// for this before the call.
Radial_Polynomial Hydrogen_Polynomial(std::int32_t n, std::int32_t l, double e) {
  const std::int32_t nu = n - l - 1;
  const double norm = std::sqrt(e * e * e * orvl::Factorial_Double(nu) / (2.0 * n * orvl::Factorial_Double(n + l)));
  Radial_Polynomial p;
  p.A.assign(static_cast<std::size_t>(n), 0.0);
  for (std::int32_t k = 0; k <= nu; ++k) {
    // For n = 2 and l = 0 the factors are 2 for k = 0 and -1 for k = 1, so the polynomial is norm
    // (2 - e r), with its node at r = 2 / e.
    const double c = (k % 2 == 0 ? 1.0 : -1.0) * orvl::Factorial_Double(n + l) /
                     (orvl::Factorial_Double(nu - k) * orvl::Factorial_Double(2 * l + 1 + k) * orvl::Factorial_Double(k));
    // The factor r^l shifts the powers, so the coefficients below index l stay zero.
    p.A[static_cast<std::size_t>(k + l)] = norm * c * std::pow(e, k + l);
  }
  // d/de: the power e^(j + 3/2) of each coefficient, and the exponential's -r/2.
  p.dA.assign(p.A.size() + 1, 0.0);
  for (std::size_t j = 0; j < p.A.size(); ++j) {
    p.dA[j] += p.A[j] * (static_cast<double>(j) + 1.5) / e;
    p.dA[j + 1] -= 0.5 * p.A[j];
  }
  return p;
}

/// ∫ exp(-z r) (Σ a_i r^i)(Σ b_j r^j) j1(Q r) r² dr.
double Cross_Integral(const std::vector<double>& a, const std::vector<double>& b, float z, float Q) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) {
      // A zero coefficient adds nothing, so its integral is not evaluated; the constant term of a
      // p function is such a case.
      if (a[i] == 0.0 || b[j] == 0.0) continue;
      sum += a[i] * b[j] * orvl::Slater_Bessel_Integral(static_cast<std::int32_t>(i + j), 1, z, Q);
    }
  return sum;
}

// ---------------------------------------------------------------------------
// Hybrid sp-orbital
// ---------------------------------------------------------------------------

constexpr std::array<std::int32_t, 4> Disp_Amplitude{20, 21, 23, 25};  // p_x, p_y, p_z, s
// Entry k belongs to the amplitude in Disp_Amplitude[k]. The 0 says that p_x has no phase slot:
// only phase differences enter the density, so one phase can serve as the reference.
constexpr std::array<std::int32_t, 4> Disp_Phase{0, 22, 24, 26};
constexpr std::int32_t Disp_Zeff_P = 27, Disp_Zeff_S = 28;

/// Radial integrals of the hybrid: <j0>, <j2> of p, <j0> of s, <j1> of the cross term,
/// each with its derivative with respect to Zeff(p) and Zeff(s).
struct Disp_Radial {
  // Only even orders occur for p with p, so index 0 is <j0> and index 1 is <j2>.
  std::array<float, 2> Jp{}, dJp{};
  std::array<float, 1> Js{}, dJs{};
  float J1 = 0.0f;
  std::array<float, 2> dJ1{};  // by Zeff(p), Zeff(s)
};

// Frame[0] and Frame[1] give the n of the p and s functions, with their signs ignored. A negative
// Frame[2] selects Slater functions, any other value hydrogen-like ones.
Disp_Radial Disp_Radial_Integrals(const Model_Context_Type& context, const Model_Atom_Type& atom, float Q) {
  const std::int32_t np = std::abs(atom.Frame[0]), ns = std::abs(atom.Frame[1]);
  const float zp = atom.P(Disp_Zeff_P), zs = atom.P(Disp_Zeff_S);
  Disp_Radial r;
  if (atom.Frame[2] >= 0) {
    HYDROGEN_JL(context.Messages, np, 1, 2, zp, Q, r.Jp, r.dJp);
    HYDROGEN_JL(context.Messages, ns, 0, 0, zs, Q, r.Js, r.dJs);
    SP_CROSS_JL(context.Messages, np, ns, zp, zs, Q, r.J1, r.dJ1);
    return r;
  }
  SLATER_JL(np, 2, zp, Q, r.Jp, r.dJp);
  SLATER_JL(ns, 0, zs, Q, r.Js, r.dJs);
  // The product of the two normalised Slater functions, (2z)^(n+3/2) / sqrt((2n+2)!) each:
  // the constant that normalises the density of the hybrid.
  const double c = std::pow(2.0 * zp, np + 1.5) * std::pow(2.0 * zs, ns + 1.5) /
                   std::sqrt(orvl::Factorial_Double(2 * np + 2) * orvl::Factorial_Double(2 * ns + 2));
  // The product of the two exponentials decays with the sum of the exponents.
  const float z = zp + zs;
  r.J1 = static_cast<float>(c * orvl::Slater_Bessel_Integral(np + ns, 1, z, Q));
  // Differentiating exp(-z r) brings down -r, which is the same integral one power higher. As z is
  // the sum of zp and zs, both derivatives share this term.
  const double next = c * orvl::Slater_Bessel_Integral(np + ns + 1, 1, z, Q);
  // The normalisation varies as zp^(np + 3/2), which gives the first term. Close to zero the
  // division is avoided and the derivative stays 0.
  if (zp > 1.0e-4f) r.dJ1[0] = static_cast<float>((np + 1.5) / zp * r.J1 - next);
  if (zs > 1.0e-4f) r.dJ1[1] = static_cast<float>((ns + 1.5) / zs * r.J1 - next);
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Spherical form factor
// ---------------------------------------------------------------------------

void MAG_FORM_FACTOR(const Species_Slots_Type& slots, std::int32_t species, const Model_Atom_Type& atom, float s2,
                     float& f_re, float& f_im, std::span<float> d_re, std::span<float> d_im) {
  std::array<float, 4> j{}, dj{};
  ANALYTIC_JL(slots, species, s2, j, dj);
  float sum = 0.0f;
  for (std::int32_t k = 0; k < 4; ++k) sum += atom.P(19 + k) * j[static_cast<std::size_t>(k)];
  // The scattering constant is applied here, while the models called from FORM_FACTOR_MODEL leave
  // it to that function.
  f_re = MAGNETIC_SCATTERING_CONSTANT * sum;
  f_im = 0.0f;
  Clear(d_re);
  Clear(d_im);
  if (!Present(d_re)) return;
  // The factor is linear in the populations, so each derivative is the integral alone. Slot 19 + k
  // lies at index 18 + k, and fixed slots are left out.
  for (std::int32_t k = 0; k < 4; ++k)
    if (atom.C(19 + k) != 0) d_re[static_cast<std::size_t>(18 + k)] = MAGNETIC_SCATTERING_CONSTANT * j[static_cast<std::size_t>(k)];
}

// ---------------------------------------------------------------------------
// Multipole model
// ---------------------------------------------------------------------------

void MULTIPOLE_FORM_FACTOR(const Model_Atom_Type& atom, float s2, const orvl::Harmonic_Vector& u, float& f_re,
                           float& f_im, std::span<float> d_re, std::span<float> d_im) {
  const bool has_re = Present(d_re), has_im = Present(d_im);
  // The loop below adds into slots 19 to 50, so they must start at zero; slots outside this range
  // are not touched.
  if (has_re) std::fill(d_re.begin() + 18, d_re.begin() + 50, 0.0f);
  if (has_im) std::fill(d_im.begin() + 18, d_im.begin() + 50, 0.0f);
  const float Q = Q_Of(s2);
  float re = 0.0f, im = 0.0f;
  for (const Multipole_Term& t : Multipole_Terms) {
    const float z = atom.P(t.Zed) / BOHR_RADIUS;
    // A term without a positive exponent is left out, and its derivatives stay zero.
    if (z <= 0.0f) continue;
    const std::int32_t n = atom.Frame[static_cast<std::size_t>(t.Word - 1)];
    // Normalises r^n exp(-z r) with the volume element r², so that a monopole has R = 1 at Q = 0:
    // for n = 0 and z = 2 the scale is 8 / 2 = 4 and the integral 2 / 8 = 0.25.
    const double scale = std::pow(static_cast<double>(z), n + 3) / orvl::Factorial_Double(n + 2);
    const float R = static_cast<float>(scale * orvl::Slater_Bessel_Integral(n, t.L, z, Q));
    // Even orders contribute to the real part and odd orders to the imaginary part, so each term
    // writes into one span only. An empty span switches off its derivative work.
    std::span<float> d = t.Re != 0.0f ? (has_re ? d_re : std::span<float>{}) : (has_im ? d_im : std::span<float>{});
    // The first part comes from z^(n+3) in the scale, the second from the exponential, which
    // raises the power of r by one.
    const float dR = d.empty() ? 0.0f
                               : static_cast<float>((n + 3) / static_cast<double>(z) * R -
                                                    scale * orvl::Slater_Bessel_Integral(n + 1, t.L, z, Q));
    const float sign = t.Re + t.Im;
    float S = 0.0f;
    for (std::int32_t m = -t.L; m <= t.L; ++m) {
      const float y = orvl::Sym_Adapted_Harmonic(t.L, std::abs(m), m >= 0 ? 1 : -1, u);
      // For l = 2, First is 27 and m from -2 to 2 runs over slots 27 to 31, just before the
      // exponent in slot 32.
      const std::int32_t slot = t.First + t.L + m;
      S += atom.P(slot) * y;
      if (!d.empty()) d[static_cast<std::size_t>(slot - 1)] += sign * R * y;
    }
    if (t.Re != 0.0f) re += sign * R * S;
    else im += sign * R * S;
    // The slot holds the exponent in units of the inverse Bohr radius, hence the division that
    // converts dR from z to the slot value.
    if (!d.empty()) d[static_cast<std::size_t>(t.Zed - 1)] += sign * S * dR / BOHR_RADIUS;
  }
  f_re = FOUR_PI * re;
  f_im = FOUR_PI * im;
  // The derivatives were summed without 4 pi, as the two parts were, and are scaled once here. The
  // test against the size lets an empty span pass without any step.
  for (std::span<float> d : {has_re ? d_re : std::span<float>{}, has_im ? d_im : std::span<float>{}})
    for (std::size_t s = 18; s < d.size() && s < 50; ++s) d[s] *= FOUR_PI;
}

// ---------------------------------------------------------------------------
// Hybrid sp-orbital model
// ---------------------------------------------------------------------------

void SP_CROSS_JL(const Messages_Type& messages, std::int32_t np, std::int32_t ns, float zp, float zs, float Q,
                 float& jl, std::array<float, 2>& djl) {
  jl = 0.0f;
  djl = {};
  // A p function exists from n = 2 and an s function from n = 1.
  if (np <= 1 || ns <= 0) WRITE_MESSAGE_STOP(messages, " Invalid n in hydrogen-like radial function ", 1);
  const double ep = 2.0 * zp / np / BOHR_RADIUS, es = 2.0 * zs / ns / BOHR_RADIUS;
  if (ep <= 0.0 || es <= 0.0)
    WRITE_MESSAGE_STOP(messages, "Zeff smaller or equal zero in hydrogen-like radial function", 1);
  const Radial_Polynomial p = Hydrogen_Polynomial(np, 1, ep), s = Hydrogen_Polynomial(ns, 0, es);
  // Each function carries exp(-e r / 2), so their product decays with half the sum of the
  // exponents.
  const float z = static_cast<float>((ep + es) / 2.0);
  jl = static_cast<float>(Cross_Integral(s.A, p.A, z, Q));
  // Hydrogen_Polynomial differentiates by the exponent e; the factor 2 / (n a0) converts this to a
  // derivative by Zeff. The exponential is unchanged, so the same z serves.
  djl[0] = static_cast<float>(Cross_Integral(s.A, p.dA, z, Q) * 2.0 / np / BOHR_RADIUS);
  djl[1] = static_cast<float>(Cross_Integral(s.dA, p.A, z, Q) * 2.0 / ns / BOHR_RADIUS);
}

void DISP_FORM_FACTOR(const Model_Context_Type& context, Model_Atom_Type& atom, float s2,
                      const orvl::Harmonic_Vector& u, float& f_re, float& f_im, std::span<float> d_re,
                      std::span<float> d_im) {
  const float Q = Q_Of(s2);
  std::array<float, 4> a{}, phi{};
  const float norm = Orbital_Components(atom, Disp_Amplitude, Disp_Phase, a, phi, f_re, f_im, d_re, d_im);
  // Leaves before the divisions by the norm that follow.
  if (norm == 0.0f) return;
  std::array<float, 7> up{}, php{};
  // Only the ratios of the amplitudes matter, the size being carried by the occupancy in slot 19:
  // amplitudes 3, 0, 0 and 4 have the norm 5 and become 0.6, 0, 0 and 0.8.
  for (std::size_t k = 0; k < 3; ++k) {
    up[k] = a[k] / norm;
    php[k] = phi[k];
  }
  const float us = a[3] / norm, ps = phi[3];
  const Disp_Radial r = Disp_Radial_Integrals(context, atom, Q);

  // The p part is the density of a p-orbital; the s part a monopole; the cross terms the
  // dipoles 2 Y00 u_k u_s cos(phi_k - phi_s) y_1k.
  const float y00sq = Y00_VALUE * Y00_VALUE;
  const Orbital_Density_Type d = Orbital_Density(1, up, php, u, {r.Jp[0], r.Jp[1], 0.0f, 0.0f});
  const float t_re = r.Jp[0] * d.S[0] + Order_Sign(2) * r.Jp[1] * d.S[1] + us * us * y00sq * r.Js[0];
  std::array<float, 3> y1{}, cs{}, sn{};
  float dipole = 0.0f;
  for (std::size_t k = 0; k < 3; ++k) {
    const Harmonic_Index h = Orbital_Component(1, static_cast<std::int32_t>(k) + 1);
    y1[k] = orvl::Real_Spher_Harmonic(h.L, h.M, h.Kind, u);
    cs[k] = std::cos(phi[k] - ps);
    sn[k] = std::sin(phi[k] - ps);
    dipole += up[k] * cs[k] * y1[k];
  }
  // The s-p products are dipoles, of odd order, so they give the whole imaginary part. It vanishes
  // when either the s or the p amplitudes are zero.
  const float t_im = 2.0f * Y00_VALUE * r.J1 * us * dipole;
  const float occ = atom.P(19);
  f_re = static_cast<float>(static_cast<double>(FOUR_PI) * occ * t_re);
  f_im = static_cast<float>(static_cast<double>(FOUR_PI) * occ * t_im);
  if (!Present(d_re) && !Present(d_im)) return;

  // Gradients with respect to the normalised amplitudes (p_x, p_y, p_z, s) and the phases.
  std::array<float, 4> g_re{}, g_im{}, gp_re{}, gp_im{};
  for (std::size_t k = 0; k < 3; ++k) {
    g_re[k] = d.G[k] + 2.0f * up[k] * y00sq * r.Jp[0];
    gp_re[k] = d.Gp[k];
    g_im[k] = 2.0f * Y00_VALUE * r.J1 * us * cs[k] * y1[k];
    gp_im[k] = -2.0f * Y00_VALUE * r.J1 * us * up[k] * sn[k] * y1[k];
    // The s phase enters only through phi_k - phi_s, so its derivative is minus the sum of the
    // three p-phase derivatives. The real part has no such term, and gp_re[3] stays 0.
    gp_im[3] -= gp_im[k];
  }
  g_re[3] = 2.0f * us * y00sq * r.Js[0];
  g_im[3] = 2.0f * Y00_VALUE * r.J1 * dipole;
  const std::array<float, 4> un{up[0], up[1], up[2], us};
  // Turns gradients by normalised amplitudes into derivatives by the slot values, for the real and
  // the imaginary part alike.
  auto fill = [&](std::span<float> dv, const std::array<float, 4>& g, const std::array<float, 4>& gp, float t,
                  float dzp, float dzs) {
    if (!Present(dv)) return;
    float gu = 0.0f;
    // Changing one amplitude also changes the norm, and gu removes that share. With un = (0.6, 0,
    // 0, 0.8), norm 5 and g = (1, 0, 0, 0), gu is 0.6 and the bracket over the norm gives 0.128
    // for p_x and -0.096 for s; scaling both amplitudes together then has no effect.
    for (std::size_t k = 0; k < 4; ++k) gu += g[k] * un[k];
    // The factor is linear in the occupancy, so its derivative is the sum without occ and stays
    // defined when occ is 0.
    dv[18] = FOUR_PI * t;
    for (std::size_t k = 0; k < 4; ++k) {
      dv[static_cast<std::size_t>(Disp_Amplitude[k] - 1)] = FOUR_PI * occ * (g[k] - un[k] * gu) / norm;
      // The phase slots are in degrees while the gradients are per radian. p_x is passed over
      // because its slot number 0 would give an index below zero.
      if (k > 0) dv[static_cast<std::size_t>(Disp_Phase[k] - 1)] = FOUR_PI * occ * DEG_TO_RAD * gp[k];
    }
    dv[Disp_Zeff_P - 1] = FOUR_PI * occ * dzp;
    dv[Disp_Zeff_S - 1] = FOUR_PI * occ * dzs;
  };
  // In the real part Zeff(p) acts only through the p density and Zeff(s) only through the s
  // monopole; the cross integral of the imaginary part depends on both.
  fill(d_re, g_re, gp_re, t_re, r.dJp[0] * d.S[0] + Order_Sign(2) * r.dJp[1] * d.S[1],
       us * us * y00sq * r.dJs[0]);
  fill(d_im, g_im, gp_im, t_im, 2.0f * Y00_VALUE * r.dJ1[0] * us * dipole, 2.0f * Y00_VALUE * r.dJ1[1] * us * dipole);
}

// ---------------------------------------------------------------------------
// Selection by label
// ---------------------------------------------------------------------------

bool Is_Model_Label(std::string_view label) {
  const std::string s = orvl::Pad_Text(label, 4);
  return s == "DIPO" || s == "QUAD" || s == "HXAP" || s == "DISP" || s == "MULT";
}

void FORM_FACTOR_MODEL(const Model_Context_Type& context, Model_Atom_Type& atom, float s2,
                       const orvl::Harmonic_Vector& u, float& f_re, float& f_im, std::span<float> d_re,
                       std::span<float> d_im) {
  Clear(d_re);
  Clear(d_im);
  // Derivatives are formed only when both spans have full length; with just one of them the model
  // runs without derivatives.
  const bool both = Present(d_re) && Present(d_im);
  const std::span<float> dr = both ? d_re : std::span<float>{}, di = both ? d_im : std::span<float>{};
  const std::string label = orvl::Pad_Text(atom.Label, 4);
  bool selected = true;
  if (label == "DIPO") DIPO_FORM_FACTOR(context, atom, s2, u, f_re, f_im, dr, di);
  else if (label == "QUAD") QUAD_FORM_FACTOR(context, atom, s2, u, f_re, f_im, dr, di);
  else if (label == "HXAP") HXAP_FORM_FACTOR(context, atom, s2, u, f_re, f_im, dr, di);
  else if (label == "DISP") DISP_FORM_FACTOR(context, atom, s2, u, f_re, f_im, dr, di);
  else if (label == "MULT") MULTIPOLE_FORM_FACTOR(atom, s2, u, f_re, f_im, dr, di);
  else selected = false;
  // DISP_FORM_FACTOR and MULTIPOLE_FORM_FACTOR fill derivatives without looking at the parameter
  // numbers, so those of fixed parameters in slots 19 to 32 are set to zero here.
  if (selected)
    for (std::int32_t slot = 19; slot <= 32; ++slot) {
      if (atom.C(slot) != 0) continue;
      if (Present(d_re)) d_re[static_cast<std::size_t>(slot - 1)] = 0.0f;
      if (Present(d_im)) d_im[static_cast<std::size_t>(slot - 1)] = 0.0f;
    }
  // The constant multiplies values and derivatives together, which keeps them consistent; a model
  // called from here must not apply it itself.
  f_re *= MAGNETIC_SCATTERING_CONSTANT;
  f_im *= MAGNETIC_SCATTERING_CONSTANT;
  for (float& v : d_re) v *= MAGNETIC_SCATTERING_CONSTANT;
  for (float& v : d_im) v *= MAGNETIC_SCATTERING_CONSTANT;
}

}  // namespace ks
