// broadening.cpp
// Strain, size broadening and peak shift of a reflection.
#include "refinement/profile/broadening.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/profile/profile_listing.hpp"
#include "refinement/profile/profile_store.hpp"

namespace ks {

namespace {

// The cell angles and the angle-coded correlation coefficients are kept in degrees, so this factor
// is needed before each sine or cosine, and once more in the derivatives with respect to such an
// angle.
constexpr float Deg = 0.017453292f;  // pi/180

// Monomials of the quartic forms by Laue-class model, in coefficient order.
int Quartic_Monomials(Laue_Class model, float h, float k, float l, std::array<float, 15>& m) {
  // The position of a monomial in `m` is the position of its coefficient in the caller's array,
  // and General_Shift appends the same list after its quadratic terms. Reordering a row would
  // therefore reassign refined parameters without any error. The return value is the number of
  // valid entries, and the rest of `m` is zero.
  const float h2 = h * h, k2 = k * k, l2 = l * l;
  switch (model) {
    case Laue_Class::None: return 0;
    case Laue_Class::Triclinic:
      m = {h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2, h2 * k * l, h * k2 * l, h * k * l2,
           h2 * h * k, h2 * h * l, h * k2 * k, h * l2 * l, k * l2 * l, k2 * k * l};
      return 15;
    case Laue_Class::Monoclinic_B:
      m = {h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2, h * k2 * l, h2 * h * l, h * l2 * l};
      return 9;
    case Laue_Class::Monoclinic_C:
      m = {h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2, h * k * l2, h2 * h * k, h * k2 * k};
      return 9;
    case Laue_Class::Orthorhombic:
      m = {h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2};
      return 6;
    case Laue_Class::Tetragonal_Low:
    case Laue_Class::Tetragonal_High:
      m = {h2 * h2 + k2 * k2, l2 * l2, h2 * k2, (h2 + k2) * l2};
      return 4;
    case Laue_Class::Rhombohedral_Low:
    case Laue_Class::Rhombohedral_High: {
      // The in-plane indices enter through h² + hk + k², the invariant of a hexagonal cell:
      // (1,0,0), (0,1,0) and (1,-1,0) all give 1, so equivalent reflections get the same
      // broadening.
      const float t = h2 + h * k + k2;
      m = {t * t, l2 * l2, t * l2, h2 * k * l - h * k2 * l + (h2 * h * l - k2 * k * l) / 1.5f};
      return 4;
    }
    case Laue_Class::Trigonal_Low:
    case Laue_Class::Trigonal_3m1:
    case Laue_Class::Trigonal_31m:
    case Laue_Class::Hexagonal_Low:
    case Laue_Class::Hexagonal_High: {
      const float t = h2 + h * k + k2;
      m = {t * t, l2 * l2, t * l2};
      return 3;
    }
    case Laue_Class::Cubic_Low:
    case Laue_Class::Cubic_High:
      // Two invariants are enough here: for (1,1,1) they are 3 and 3, for (2,0,0) they are 16 and
      // 0. Their ratio is what makes the result depend on direction.
      m = {h2 * h2 + k2 * k2 + l2 * l2, h2 * k2 + h2 * l2 + k2 * l2};
      return 2;
  }
  return 0;
}

// Identifiers of the angular functions that Harmonic evaluates. The p and m variants are the
// in-plane pairs that behave like cosine and sine, and the K entries are the cubic combinations.
// The numeric values serve as labels within this unit, while the order of the coefficients comes
// from the lists in Strain_Harmonics.
enum Harm : int { Y00, Y20, Y21p, Y21m, Y22p, Y22m, Y40, Y42p, Y42m, Y43p, Y43m, Y44p, Y44m, Y60, Y63m, Y64p, Y64m,
                  Y66p, Y66m, K41, K61, K62, K81 };

// (x, y, z) must be a unit vector, because the polynomials have already used x² + y² + z² = 1 to
// drop terms. Along z, Y20 is (3 - 1) / 2 = 1, and perpendicular to z it is -0.5. An unnormalised
// direction would mix the length of the vector into the angular dependence.
float Harmonic(int id, float x, float y, float z) {
  const float x2 = x * x, y2 = y * y, z2 = z * z;
  const float y44p = x2 * x2 - 6 * x2 * y2 + y2 * y2, y44m = 4 * x * y * (x2 - y2);
  const float s4 = x2 * x2 + y2 * y2 + z2 * z2;
  const float s6 = x2 * x2 * x2 + y2 * y2 * y2 + z2 * z2 * z2;
  // Subtracting the cross products from s4 squared leaves x⁸ + y⁸ + z⁸.
  const float s8 = s4 * s4 - 2 * (x2 * x2 * y2 * y2 + x2 * x2 * z2 * z2 + y2 * y2 * z2 * z2);
  switch (id) {
    case Y00: return 1.0f;
    case Y20: return (3 * z2 - 1) / 2;
    case Y21p: return 2 * x * z;
    case Y21m: return 2 * y * z;
    case Y22p: return x2 - y2;
    case Y22m: return 2 * x * y;
    case Y40: return (35 * z2 * z2 - 30 * z2 + 3) / 8;
    case Y42p: return 0.77778f * (7 * z2 - 1) * (x2 - y2);
    case Y42m: return 0.77778f * (7 * z2 - 1) * 2 * x * y;
    case Y43p: return 3.0792f * x * (x2 - 3 * y2) * z;
    case Y43m: return 3.0792f * y * (3 * x2 - y2) * z;
    case Y44p: return y44p;
    case Y44m: return y44m;
    case Y60: return (231 * z2 * z2 * z2 - 315 * z2 * z2 + 105 * z2 - 5) / 16;
    case Y63m: return 1.41685f * y * (3 * x2 - y2) * (11 * z2 - 3) * z;
    case Y64p: return 0.81675f * (11 * z2 - 1) * y44p;
    case Y64m: return 0.81675f * (11 * z2 - 1) * y44m;
    case Y66p: return (x2 - y2) * (x2 * x2 - 14 * x2 * y2 + y2 * y2);
    case Y66m: return 2 * x * y * (3 * (x2 * x2 + y2 * y2) - 10 * x2 * y2);
    // Along a cube axis s4 is 1 and K41 is 1. Along a body diagonal s4 is 1/3 and K41 is 2.5/3 -
    // 1.5, about -0.667.
    case K41: return 2.5f * s4 - 1.5f;
    case K61: return 21.65625f * s6 - 29.53125f * s4 + 8.4375f;
    // This term changes sign when two axes are exchanged and vanishes when two of the squared
    // components are equal. That is why Strain_Harmonics lists it for Cubic_Low but leaves it out
    // for Cubic_High.
    case K62: return 10.392304f * ((x2 * x2 - z2 * z2) * y2 + (z2 * z2 - y2 * y2) * x2 + (y2 * y2 - x2 * x2) * z2);
    case K81: return (97.5f * s8 - 182 * s6 + 105 * s4 - 17.5f) / 3;
    default: return 0.0f;
  }
}

// The first `n` entries of `id` are in use, in coefficient order. `y_polar` asks Harmonic_Values
// to permute the axes so that functions written with z as the polar axis serve a cell whose unique
// axis is y. The arrays that receive the values hold nine, so a longer set would need them
// enlarged too.
struct Harmonic_Set {
  int n = 0;
  std::array<int, 9> id{};
  bool y_polar = false;
};

// Picks the harmonics for a Laue class. Position n in a list belongs to coefficient n of the
// phase, so a list may not be reordered on its own. Size_Value uses the same table through
// Size_Harmonics_Class, and a change here alters both strain and size.
Harmonic_Set Strain_Harmonics(Laue_Class model) {
  using L = Laue_Class;
  switch (model) {
    case L::None: break;
    case L::Triclinic: return {6, {Y00, Y20, Y21p, Y21m, Y22p, Y22m}};
    // Same nine functions as Monoclinic_C. Just the polar axis differs, which is what the trailing
    // flag says.
    case L::Monoclinic_B: return {9, {Y00, Y20, Y22p, Y22m, Y40, Y42p, Y42m, Y44p, Y44m}, true};
    case L::Monoclinic_C: return {9, {Y00, Y20, Y22p, Y22m, Y40, Y42p, Y42m, Y44p, Y44m}};
    case L::Orthorhombic: return {6, {Y00, Y20, Y22p, Y40, Y42p, Y44p}};
    case L::Tetragonal_Low: return {8, {Y00, Y20, Y40, Y44p, Y44m, Y60, Y64p, Y64m}};
    case L::Tetragonal_High: return {6, {Y00, Y20, Y40, Y44p, Y60, Y64p}};
    case L::Rhombohedral_Low: case L::Trigonal_Low: return {5, {Y00, Y20, Y40, Y43p, Y43m}};
    case L::Rhombohedral_High: case L::Trigonal_3m1: case L::Trigonal_31m:
      return {7, {Y00, Y20, Y40, Y43m, Y60, Y63m, Y66p}};
    case L::Hexagonal_Low: return {6, {Y00, Y20, Y40, Y60, Y66p, Y66m}};
    // Without Y66m, which changes sign under y to -y and so distinguishes directions that are
    // equivalent in this class. Hexagonal_Low keeps it.
    case L::Hexagonal_High: return {5, {Y00, Y20, Y40, Y60, Y66p}};
    case L::Cubic_Low: return {5, {Y00, K41, K61, K62, K81}};
    case L::Cubic_High: return {4, {Y00, K41, K61, K81}};
  }
  // The empty set has n = 0, so the sums over harmonics in the callers come out as 0.
  return {};
}

// The harmonics of a harmonic size model are those of the strain of the Laue class with the
// same set (its lowest class: 6/m, 4/m and m3 keep the terms that the higher ones drop);
// None for the other models.
Laue_Class Size_Harmonics_Class(Size_Broadening model) {
  using S = Size_Broadening;
  using L = Laue_Class;
  switch (model) {
    case S::Harmonics_Monoclinic: return L::Monoclinic_B;
    case S::Harmonics_Trigonal_3m: return L::Trigonal_3m1;
    case S::Harmonics_Cubic: return L::Cubic_Low;
    case S::Harmonics_Orthorhombic: return L::Orthorhombic;
    case S::Harmonics_Hexagonal: return L::Hexagonal_Low;
    case S::Harmonics_Trigonal_3: return L::Trigonal_Low;
    case S::Harmonics_Tetragonal: return L::Tetragonal_Low;
    case S::Harmonics_Triclinic: return L::Triclinic;
    case S::None: case S::Platelet: case S::Needle: case S::Only_00l: case S::Only_0k0: case S::Only_h00:
    case S::Only_hk0: case S::Only_h0l: case S::Only_0kl: case S::Only_Satellites: case S::Odd_h_Odd_k:
    case S::Even_h0l: case S::Unequal_h_k: case S::Odd_h: case S::Even_h_Odd_k: case S::Odd_hk_Odd_l:
    case S::Mixed_Parity: case S::Conditions_2: case S::Conditions_3: case S::Conditions_4: case S::Conditions_5:
    case S::Conditions_6: case S::Conditions_7: case S::Conditions_8: case S::Conditions_9: case S::Quadratic: break;
  }
  return L::None;
}

// The harmonics of the set at the direction of (h, k, l).
void Harmonic_Values(const Phase_Settings_Type& ph, const Broadening_Reflection_Type& r, const Harmonic_Set& set,
                     std::array<float, 9>& y) {
  // The Cartesian reciprocal vector has length sqrt(Q), so multiplying by 1/sqrt(Q) gives the unit
  // vector Harmonic needs. This relies on `r.Q` and `ph.Cell` describing the same cell. For Q = 0
  // the direction is the zero vector instead of a division by zero.
  const orvl::Cell_Vector v = orvl::Cart_Vector("r", {r.H, r.K, r.L}, ph.Cell);
  const float s = r.Q > 0.0f ? 1.0f / std::sqrt(r.Q) : 0.0f;
  float x = v[0] * s, yy = v[1] * s, z = v[2] * s;
  if (set.y_polar) {
    // y is the polar axis; (z, x) take the places of (x, y) in the in-plane terms.
    const float a = z, b = x, c = yy;
    x = a, yy = b, z = c;
  }
  for (int n = 0; n < set.n; ++n) y[n] = Harmonic(set.id[n], x, yy, z);
}

using orvl::Nint;
std::int32_t Sign(std::int32_t v) { return (v > 0) - (v < 0); }

// cos^2 of the angle between the reflection and an axis u.
float Cos2_Axis(const Phase_Settings_Type& ph, const Broadening_Reflection_Type& r, const std::array<float, 3>& u) {
  // The axis goes through the same reciprocal metric as the reflection, so its components are
  // taken in the (h, k, l) basis, not as a direct-lattice direction.
  return Cos2_To_Axis(ph.Metric, {r.H, r.K, r.L}, r.Q, u);
}

// v - n5 divisible by n4; with n4 = 0 only v = n5 qualifies (no division by zero).
bool Divisible(std::int32_t v, std::int32_t n4, std::int32_t n5) {
  if (n4 == 0) return v == n5;
  // Testing the remainder against zero also works for negative v: with n4 = 2 and n5 = 1, v = 3
  // gives 2 % 2 = 0 and v = -3 gives -4 % 2 = 0, so both qualify.
  return (v - n5) % n4 == 0;
}

// Evaluates the strain models that have a closed form of their own. Apart from LaNi5, the result
// is `f` times a form quadratic in the strain coefficients. If `d` is given, the derivatives with
// respect to the coefficients are stored beside it and have to be changed together with the
// returned formula. Entries a model does not write keep the zero that Strain_Value put there.
float Special_Strain_Value(const Phase_Settings_Type& ph, const std::array<float, 15>& c, float f,
                     const Broadening_Reflection_Type& r, Model_Derivs_Type* d) {
  const float h = r.H, k = r.K, l = r.L, sq = r.Q, sq2 = sq * sq;
  const float a = ph.Cell_Par[0], b = ph.Cell_Par[1], cc = ph.Cell_Par[2], gam = ph.Cell_Par[5] * Deg;
  const float c1 = c[0], c2 = c[1], c3 = c[2];
  // `n` counts coefficients from 1, as c1, c2 and so on do, while the array starts at 0. Without a
  // derivative array the call does nothing.
  auto set = [&](int n, float v) { if (d) (*d)[n - 1] = v; };
  switch (ph.Strain_Model) {
    case Special_Strain::Tetragonal_Orthorhombic: {
      // Reflections with |h| = |k| get t = 0 and stay unbroadened by this model. Those with the
      // largest difference between h² and k² are broadened most.
      const float t = 2.0f * std::fabs(h * h - k * k) / (a * a * sq);
      set(1, 2 * f * c1 * t * t);
      return f * (c1 * t) * (c1 * t);
    }
    case Special_Strain::Along_A: {
      // For a = 4 and (1,0,0), Q is 1/16 and t = 2 / (16 / 16) = 2, so the value is 4 f c1². Any
      // (0,k,l) gives 0.
      const float t = 2.0f * h * h / (a * a * sq);
      set(1, 2 * f * c1 * t * t);
      return f * (c1 * t) * (c1 * t);
    }
    case Special_Strain::Monoclinic_110: {
      const float t = std::fabs(h + k) / (a * std::cos(gam / 2));
      const float u = t * t / (2 * sq);
      set(1, 2 * f * c1 * u * u);
      return f * (c1 * u) * (c1 * u);
    }
    case Special_Strain::Monoclinic_110_1m10: {
      const float t1 = std::fabs(h + k) / (a * std::cos(gam / 2)), t2 = std::fabs(h - k) / (b * std::sin(gam / 2));
      const float q1 = t1 * t1 * t1 * t1, q2 = t2 * t2 * t2 * t2, den = 16 * sq2;
      set(1, 2 * f * c1 * q1 / den);
      set(2, 2 * f * c2 * q2 / den);
      return f * (c1 * c1 * q1 + c2 * c2 * q2) / den;
    }
    case Special_Strain::Orthorhombic_AB: {
      const float u2 = (h / a) * (h / a), v2 = (k / b) * (k / b);
      // c3 acts as the correlation between the strains along a and b. With c3 = 1 the form becomes
      // the full square g (c1 u2 + c2 v2)², with c3 = -1 it is g (c1 u2 - c2 v2)², so the two
      // contributions can cancel.
      const float g = 4 * f / sq2;
      set(1, g * (2 * c1 * u2 * u2 + 2 * c3 * c2 * u2 * v2));
      set(2, g * (2 * c3 * c1 * u2 * v2 + 2 * c2 * v2 * v2));
      set(3, g * 2 * c1 * c2 * u2 * v2);
      return g * (c1 * c1 * u2 * u2 + 2 * c3 * c1 * c2 * u2 * v2 + c2 * c2 * v2 * v2);
    }
    case Special_Strain::Orthorhombic_ABC: {
      // Strain along a, b and c with corr(a,b) = corr(a,c) = -1 and corr(b,c) = 0.
      const float u2 = (h / a) * (h / a), v2 = (k / b) * (k / b), w2 = (l / cc) * (l / cc);
      const float g = 4 * f / sq2;
      set(1, g * (2 * c1 * u2 * u2 - 2 * c2 * u2 * v2 - 2 * c3 * u2 * w2));
      set(2, g * (2 * c2 * v2 * v2 - 2 * c1 * u2 * v2));
      set(3, g * (2 * c3 * w2 * w2 - 2 * c1 * u2 * w2));
      return g * (c1 * c1 * u2 * u2 + c2 * c2 * v2 * v2 + c3 * c3 * w2 * w2 - 2 * c1 * c2 * u2 * v2 -
                  2 * c1 * c3 * u2 * w2);
    }
    case Special_Strain::Uniaxial: {
      // The square of cos² makes the value f c1² along the axis, f c1² / 4 at 45 degrees and 0
      // perpendicular to it.
      const float cos2 = Cos2_Axis(ph, r, ph.Strain_Axis);
      set(1, 2 * f * c1 * cos2 * cos2);
      return f * (c1 * cos2) * (c1 * cos2);
    }
    case Special_Strain::Hexagonal: {
      // c3 is again the correlation, here between the in-plane strain c1 and the strain c2 along
      // c. At c3 = 1 the result is g (c1 m2 + c2 l2)².
      const float m2 = h * h + h * k + k * k, l2 = l * l, g = f / sq2;
      set(1, g * (2 * c1 * m2 * m2 + 2 * c2 * c3 * m2 * l2));
      set(2, g * (2 * c1 * c3 * m2 * l2 + 2 * c2 * l2 * l2));
      set(3, g * 2 * c1 * c2 * m2 * l2);
      return g * (c1 * c1 * m2 * m2 + 2 * c1 * c2 * c3 * m2 * l2 + c2 * c2 * l2 * l2);
    }
    case Special_Strain::LaNi5: {
      // This model is linear in its coefficients and does not use `f`, so the coefficients are
      // already in the units of the returned value. Its first derivative is therefore the constant
      // 1. The directional terms are normalised by (h² + k² + l²)², not by Q.
      const float s = h * h + k * k + l * l, dd = s * s;
      if (dd == 0.0f) return 0.0f;
      const float m2 = l * l * l * l / dd, m3 = (h * h * k * k + k * k * l * l) / dd, m4 = h * h * k * k / dd;
      set(1, 1.0f), set(2, m2), set(3, m3), set(4, m4);
      return c1 + c[1] * m2 + c[2] * m3 + c[3] * m4;
    }
    case Special_Strain::Orthogonal: {
      const float h4 = h * h * h * h, k4 = k * k * k * k, l4 = l * l * l * l;
      const float hk = h * h * k * k, hl = h * h * l * l, kl = k * k * l * l, g = f / sq2;
      // c1 to c3 are the strains of the three axes and c4 to c6 the correlations of the pairs hk,
      // hl and kl. The derivative of a correlation is the product of its two strains, so it
      // vanishes while either strain is zero.
      const float c4 = c[3], c5 = c[4], c6 = c[5];
      set(1, g * (2 * c1 * h4 + 2 * c2 * c4 * hk + 2 * c3 * c5 * hl));
      set(2, g * (2 * c2 * k4 + 2 * c1 * c4 * hk + 2 * c3 * c6 * kl));
      set(3, g * (2 * c3 * l4 + 2 * c1 * c5 * hl + 2 * c2 * c6 * kl));
      set(4, g * 2 * c1 * c2 * hk), set(5, g * 2 * c1 * c3 * hl), set(6, g * 2 * c2 * c3 * kl);
      return g * (c1 * c1 * h4 + c2 * c2 * k4 + c3 * c3 * l4 + 2 * c1 * c2 * c4 * hk + 2 * c1 * c3 * c5 * hl +
                  2 * c2 * c3 * c6 * kl);
    }
    case Special_Strain::Monoclinic: {
      const float h4 = h * h * h * h, k4 = k * k * k * k, l4 = l * l * l * l;
      const float hk = h * h * k * k, hl = h * h * l * l, kl = k * k * l * l, hkl = h * k * l * l, g = f / sq2;
      // Besides the three axial strains, c4 goes with the product hk. Its correlation c8 couples
      // it to c3 through hkl, which here stands for h k l². c5 to c7 are the correlations of the
      // axial pairs.
      const float c4 = c[3], c5 = c[4], c6 = c[5], c7 = c[6], c8 = c[7];
      set(1, g * (2 * c1 * h4 + 2 * c2 * c5 * hk + 2 * c3 * c6 * hl));
      set(2, g * (2 * c2 * k4 + 2 * c1 * c5 * hk + 2 * c3 * c7 * kl));
      set(3, g * (2 * c3 * l4 + 2 * c1 * c6 * hl + 2 * c2 * c7 * kl + 2 * c4 * c8 * hkl));
      set(4, g * (2 * c4 * hk + 2 * c3 * c8 * hkl));
      set(5, g * 2 * c1 * c2 * hk), set(6, g * 2 * c1 * c3 * hl), set(7, g * 2 * c2 * c3 * kl);
      set(8, g * 2 * c3 * c4 * hkl);
      return g * (c1 * c1 * h4 + c2 * c2 * k4 + c3 * c3 * l4 + c4 * c4 * hk + 2 * c1 * c2 * c5 * hk +
                  2 * c1 * c3 * c6 * hl + 2 * c2 * c3 * c7 * kl + 2 * c3 * c4 * c8 * hkl);
    }
    case Special_Strain::None: break;
  }
  return 0.0f;
}

// Propagates standard deviations of the cell parameters, with their correlations, into a variance
// of 1/d² and divides it by Q², giving a relative variance scaled by `f`. Trigonal and hexagonal
// classes use a and c, and the others take the branch with a, b, c and beta. Q must be nonzero.
float Cell_Variance_Strain(const Phase_Settings_Type& ph, const std::array<float, 15>& c, float f,
                           const Broadening_Reflection_Type& r, Model_Derivs_Type* d) {
  const float h = r.H, k = r.K, l = r.L, q2 = r.Q * r.Q;
  const float a = ph.Cell_Par[0], b = ph.Cell_Par[1], cc = ph.Cell_Par[2];
  if (Is_Trigonal_Or_Hexagonal(ph.Laue)) {
    // The correlation is stored as an angle and used as its sine, so no refined value can push it
    // outside -1 to 1: 30 degrees means 0.5 and 90 degrees means 1. The derivative with respect to
    // the angle consequently carries the cosine and the factor Deg.
    const float sa = c[0], sc = c[1], rho = std::sin(c[2] * Deg);
    const float da = -8 * (h * h + h * k + k * k) / (3 * a * a * a), dc = -2 * l * l / (cc * cc * cc);
    if (d) {
      (*d)[0] = f * (2 * sa * da * da + 2 * rho * sc * da * dc) / q2;
      (*d)[1] = f * (2 * rho * sa * da * dc + 2 * sc * dc * dc) / q2;
      (*d)[2] = 2 * f * sa * sc * std::cos(c[2] * Deg) * da * dc * Deg / q2;
    }
    // At rho = 1 this is f (sa da + sc dc)² / Q², at rho = -1 the square of the difference, and at
    // rho = 0 the two variances simply add.
    return f * (sa * sa * da * da + 2 * rho * sa * sc * da * dc + sc * sc * dc * dc) / q2;
  }
  const float beta = ph.Cell_Par[4] * Deg, sb2 = std::sin(beta) * std::sin(beta), cb = std::cos(beta);
  const std::array<float, 4> dv = {(-2 * h * h / (a * a * a) + 2 * h * l * cb / (a * a * cc)) / sb2,
                                   -2 * k * k / (b * b * b),
                                   (-2 * l * l / (cc * cc * cc) + 2 * h * l * cb / (cc * cc * a)) / sb2,
                                   2 * (k * k / (b * b) + h * l / (a * cc) - r.Q) * Deg / std::tan(beta)};
  const std::array<float, 4> sg = {c[0], c[1], c[2], c[3]};
  // Pairs (a,b) (a,c) (a,beta) (b,c) (b,beta) (c,beta): angles c5..c10.
  constexpr int pi[6] = {0, 0, 0, 1, 1, 2}, pj[6] = {1, 2, 3, 2, 3, 3};
  float e = 0.0f;
  std::array<float, 4> ds{};
  for (int i = 0; i < 4; ++i) {
    e += sg[i] * sg[i] * dv[i] * dv[i];
    // `ds` gathers the derivative with respect to each deviation. It stays unscaled here because
    // the pair loop still adds the correlation terms, and f / Q² is applied once at the end.
    ds[i] = 2 * sg[i] * dv[i] * dv[i];
  }
  for (int p = 0; p < 6; ++p) {
    // Coefficients 0 to 3 are the deviations, so pair p finds its angle at 4 + p. The order of
    // `pi` and `pj` thus fixes which parameter correlates which two cell constants.
    const float rho = std::sin(c[4 + p] * Deg);
    const int i = pi[p], j = pj[p];
    e += 2 * rho * sg[i] * sg[j] * dv[i] * dv[j];
    // A cross term contains both deviations, so it contributes to the derivatives of both i and j.
    ds[i] += 2 * rho * sg[j] * dv[i] * dv[j];
    ds[j] += 2 * rho * sg[i] * dv[i] * dv[j];
    if (d) (*d)[4 + p] = 2 * f * sg[i] * sg[j] * std::cos(c[4 + p] * Deg) * dv[i] * dv[j] * Deg / q2;
  }
  if (d)
    for (int i = 0; i < 4; ++i) (*d)[i] = f * ds[i] / q2;
  return f * e / q2;
}

// The size parameter of the first reflection condition that (h, k, l) meets; 0 when it meets none.
float Condition_Size(const Phase_Settings_Type& ph, const std::array<float, 9>& c, float p,
                     const Broadening_Reflection_Type& r, Model_Derivs_Type* d) {
  const std::int32_t ih = Nint(r.H), ik = Nint(r.K), il = Nint(r.L);
  // Only the leading lines left after taking off the zero lines are tested. The cap of 9 matches
  // the number of size coefficients, and a count of zero or less skips the loop.
  const std::int32_t n = std::min(Size_Condition_Count(ph.Size_Model) - ph.Size_Zero_Lines, 9);
  // The signs are coded by position: (2,-1,0) becomes {1,-2,0}.
  const std::array<std::int32_t, 3> sg = {Sign(ih), 2 * Sign(ik), 3 * Sign(il)};
  for (std::int32_t i = 0; i < n; ++i) {
    const Condition_Line_Type& ln = ph.Size_Conditions[i];
    // A line whose signs are all zero applies to any reflection. Otherwise the three codes must
    // agree exactly, and a zero in a partly filled line requires that index to be zero.
    if (ln.Signs != std::array<std::int32_t, 3>{} && ln.Signs != sg) continue;
    const std::int32_t v = Nint(ln.N[0] * r.H + ln.N[1] * r.K + ln.N[2] * r.L);
    const std::int32_t n4 = Nint(ln.N[3]), n5 = Nint(ln.N[4]);
    if ((n4 == n5 && v == 0) || Divisible(v, n4, n5)) {
      // The lines are tried in order and the first match wins, so the order of overlapping
      // conditions matters. Just this coefficient gets a derivative, the others keep the caller's
      // zero.
      if (d) (*d)[i] = p;
      return p * c[i];
    }
  }
  return 0.0f;
}

// The general shift of the quadratic and quartic forms of Laue class `laue`.
float General_Shift(Laue_Class laue, const std::array<float, 21>& c, float b, const Broadening_Reflection_Type& r,
                    Model_Derivs_Type* d) {
  const float h = r.H, k = r.K, l = r.L;
  // Room for the largest case, the triclinic one with 6 quadratic and 15 quartic terms. The
  // coefficients follow the same layout, quadratic first.
  std::array<float, 21> m{};
  int nq = 0;
  const float h2 = h * h, k2 = k * k, l2 = l * l;
  using L = Laue_Class;
  switch (laue) {
    case L::Triclinic: m[0] = h2, m[1] = k2, m[2] = l2, m[3] = k * l, m[4] = h * l, m[5] = h * k, nq = 6; break;
    case L::Monoclinic_B: m[0] = h2, m[1] = k2, m[2] = l2, m[3] = h * l, nq = 4; break;
    case L::Monoclinic_C: m[0] = h2, m[1] = k2, m[2] = l2, m[3] = h * k, nq = 4; break;
    case L::Orthorhombic: m[0] = h2, m[1] = k2, m[2] = l2, nq = 3; break;
    case L::Tetragonal_Low: case L::Tetragonal_High: m[0] = h2 + k2, m[1] = l2, nq = 2; break;
    case L::Cubic_Low: case L::Cubic_High: m[0] = h2 + k2 + l2 + h * k + h * l + k * l, nq = 1; break;
    case L::Rhombohedral_Low: case L::Rhombohedral_High: case L::Trigonal_Low: case L::Trigonal_3m1:
    case L::Trigonal_31m: case L::Hexagonal_Low: case L::Hexagonal_High:
    case L::None: m[0] = h2 + h * k + k2, m[1] = l2, nq = 2; break;  // None cannot occur: 101 to 114, -102
  }
  std::array<float, 15> quartic{};
  const int n4 = Quartic_Monomials(laue, h, k, l, quartic);
  // The quartic coefficients start directly after the quadratic ones, so their offset depends on
  // the class: orthorhombic has coefficients 0 to 2 quadratic and 3 to 8 quartic.
  for (int i = 0; i < n4; ++i) m[nq + i] = quartic[i];
  float s = 0.0f;
  for (int i = 0; i < nq + n4; ++i) {
    s += c[i] * m[i];
    if (d) (*d)[i] = b * m[i];
  }
  return b * s;
}

// The shift parameter of the first shift condition that (h, k, l) meets; 0 when it meets none
// or a condition with n4 <> n5 holds with n1 h + n2 k + n3 l = 0.
float Condition_Shift(const Phase_Settings_Type& ph, const std::array<float, 21>& c, float b,
                      const Broadening_Reflection_Type& r, Model_Derivs_Type* d) {
  const float h = r.H, k = r.K, l = r.L;
  // Shift conditions allow ten lines and have no test of the signs of h, k and l, unlike the size
  // conditions.
  const std::int32_t n = std::min(Shift_Condition_Count(ph.ModS) - ph.Shift_Zero_Lines, 10);
  for (std::int32_t i = 0; i < n; ++i) {
    const Condition_Line_Type& ln = ph.Shift_Conditions[i];
    const std::int32_t v = Nint(ln.N[0] * h + ln.N[1] * k + ln.N[2] * l);
    const std::int32_t n4 = Nint(ln.N[3]), n5 = Nint(ln.N[4]);
    bool holds = false;
    if (n4 == n5 && v == 0) {
      holds = true;
    } else if (n4 != n5 && v == 0) {
      // This ends the search, and later lines are not tried. With n4 = 2, n5 = 0 and v = 0 the
      // shift is 0, whereas Condition_Size accepts the same line, since 0 is divisible by 2. The
      // two loops are therefore not interchangeable.
      return 0.0f;
    } else {
      holds = Divisible(v, n4, n5);
    }
    if (holds) {
      if (d) (*d)[i] = b;
      return b * c[i];
    }
  }
  return 0.0f;
}

}  // namespace

// The metric is read as the upper triangle of a quadratic form whose off-diagonal elements hold
// the whole coefficient of hk, hl or kl. The factor 0.5 halves the pair sum accordingly, and on
// the diagonal it cancels the doubling. With a = b the result is g00 h² + g01 hk + ..., which is
// Q. Elements below the diagonal are not read.
float Reciprocal_Dot(const std::array<std::array<float, 3>, 3>& g, const std::array<float, 3>& a,
                     const std::array<float, 3>& b) {
  float s = 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) s += g[i][j] * (a[i] * b[j] + a[j] * b[i]) * 0.5f;
  return s;
}

// `q` must be the value of `x` under the same metric, as it stands in for the product of x with
// itself. The length and sign of `u` cancel, so (0,0,1) and (0,0,-2) give the same result. A zero
// reflection or axis returns 0.
float Cos2_To_Axis(const std::array<std::array<float, 3>, 3>& g, const std::array<float, 3>& x, float q,
                   const std::array<float, 3>& u) {
  const float d = Reciprocal_Dot(g, x, u);
  const float den = q * Reciprocal_Dot(g, u, u);
  return den > 0.0f ? d * d / den : 0.0f;
}

// Scale of the strain models for the abscissa unit of the pattern. The time-of-flight factor grows
// with the square of `dtt1_fix`, as the strain value is a squared width. Units without a factor
// return 0, which turns off the models that multiply by it.
float Strain_Factor(X_Unit uni, float dtt1_fix) {
  switch (uni) {
    case X_Unit::Two_Theta: return 0.00018203743f;
    case X_Unit::Time_Of_Flight: return 2.5e-9f * dtt1_fix * dtt1_fix;
    case X_Unit::Energy: return 1e-8f * dtt1_fix;
    case X_Unit::Q_Value:
    case X_Unit::S_Value:
    case X_Unit::Laue: break;
  }
  return 0.0f;
}

// Scale of the size models. Each unit uses a different argument: the wavelength for two-theta,
// `dtt1_fix` for time of flight and `glb2` for energy. Units without a factor return 0, and with
// them the size term is 0.
float Size_Factor(X_Unit uni, float lambda, float dtt1_fix, float glb2) {
  switch (uni) {
    case X_Unit::Two_Theta: return 0.036475625f * lambda;
    case X_Unit::Time_Of_Flight: return 0.00063661975f * dtt1_fix;
    case X_Unit::Energy: return 0.00063661975f * glb2;
    case X_Unit::Q_Value:
    case X_Unit::S_Value:
    case X_Unit::Laue: break;
  }
  return 0.0f;
}

// Scale of the general and conditional shift models, with 0 in place of a division by a zero `q`
// or `x`. Time of flight has the opposite sign because a larger 1/d² moves a peak to a shorter
// time but to a higher angle or energy.
float Shift_Factor(X_Unit uni, float x, float q, float dtt1_fix, float glb2) {
  switch (uni) {
    case X_Unit::Two_Theta: return q != 0.0f ? 0.02f * x / q : 0.0f;
    case X_Unit::Time_Of_Flight: return q != 0.0f ? -0.01f * x * dtt1_fix / q : 0.0f;
    case X_Unit::Energy: return x != 0.0f ? 0.005f * glb2 / x : 0.0f;
    case X_Unit::Q_Value:
    case X_Unit::S_Value:
    case X_Unit::Laue: break;
  }
  return 0.0f;
}

// Chooses the strain model and returns its value, with derivatives in `d` unless it is null. The
// order of the tests matters: special models come first, then the quartic form, then the
// harmonics, and whatever remains goes to the cell-variance form. A quartic request without a
// known Laue class also ends there, while a harmonic one returns 0.
float Strain_Value(const Phase_Settings_Type& ph, const std::array<float, 15>& c, float f,
                   const Broadening_Reflection_Type& r, Model_Derivs_Type* d) {
  // Clearing first lets each model write just the derivatives it has. Otherwise values from the
  // previous reflection would remain in the unused entries.
  if (d) d->fill(0.0f);
  const Laue_Class model = ph.Strain_Laue;
  const bool laue_model = Is_Known_Laue_Class(model);
  if (Selects_Special_Strain(ph.Str)) return Special_Strain_Value(ph, c, f, r, d);
  if (ph.Str == Size_Strain::Laue_Strain && laue_model) {
    std::array<float, 15> m{};
    const int n = Quartic_Monomials(model, r.H, r.K, r.L, m);
    const float g = f / (r.Q * r.Q);
    float e = 0.0f;
    for (int i = 0; i < n; ++i) {
      e += c[i] * m[i];
      // The quartic form is linear in its coefficients, so the derivative does not depend on them.
      if (d) (*d)[i] = g * m[i];
    }
    return g * e;
  }
  if (ph.Str == Size_Strain::Harmonic_Strain) {
    if (!laue_model) return 0.0f;
    const Harmonic_Set set = Strain_Harmonics(model);
    std::array<float, 9> y{};
    Harmonic_Values(ph, r, set, y);
    float s = 0.0f;
    for (int n = 0; n < set.n; ++n) s += c[n] * y[n];
    if (d)
      for (int n = 0; n < set.n; ++n) (*d)[n] = 2 * f * s * y[n];
    // The harmonic sum is a width and is squared here, hence the factor 2 s in the derivative.
    // With c = (2, 2) and y = (1, -0.5), s is 1, the value is f and the derivatives are 2 f and
    // -f.
    return f * s * s;
  }
  return Cell_Variance_Strain(ph, c, f, r, d);
}

// Returns the size contribution, which is linear in the coefficients for every model here, so the
// derivatives are the plain geometric factors times `p`. The quadratic form is tested first
// because it depends on `ph.Str` as well as on the size model.
float Size_Value(const Phase_Settings_Type& ph, const std::array<float, 9>& c, float p,
                 const Broadening_Reflection_Type& r, Model_Derivs_Type* d) {
  if (d) d->fill(0.0f);
  const std::int32_t ih = Nint(r.H), ik = Nint(r.K), il = Nint(r.L);
  const Size_Broadening model = ph.Size_Model;
  if (Has_Quadratic_Size(ph.Str, model)) {
    // The mixed terms carry the factor 2 of a symmetric tensor and are ordered kl, hl, hk.
    // Coefficients 4 to 6 follow this order, not hk, hl, kl.
    const float m[6] = {r.H * r.H, r.K * r.K, r.L * r.L, 2 * r.K * r.L, 2 * r.H * r.L, 2 * r.H * r.K};
    const float g = r.Q != 0.0f ? p / r.Q : 0.0f;
    float s = 0.0f;
    for (int n = 0; n < 6; ++n) {
      s += c[n] * m[n];
      if (d) (*d)[n] = g * m[n];
    }
    return g * s;
  }
  // Shared by the models that broaden a selected group of reflections by one common size: p c[0]
  // for members of the group, otherwise 0 with a zero derivative.
  auto broadened = [&](bool yes) {
    if (!yes) return 0.0f;
    if (d) (*d)[0] = p;
    return p * c[0];
  };
  // Comparing with 0 instead of 1 is needed for negative indices, since -3 % 2 is -1 in C++.
  const bool odd_h = ih % 2 != 0, odd_k = ik % 2 != 0, odd_l = il % 2 != 0;
  using S = Size_Broadening;
  switch (model) {
    case S::None: return 0.0f;
    case S::Platelet:
    case S::Needle: {
      const float cos2 = Cos2_Axis(ph, r, ph.Size_Axis);
      // Platelet uses |cos| and Needle |sin| of the angle to the axis. The absolute value keeps
      // the root real when rounding makes cos² slightly larger than 1.
      const float t = model == S::Platelet ? std::sqrt(cos2) : std::sqrt(std::fabs(1.0f - cos2));
      if (d) (*d)[0] = p * t;
      return p * c[0] * t;
    }
    case S::Only_00l: return broadened(ih == 0 && ik == 0 && il != 0);
    case S::Only_0k0: return broadened(ih == 0 && ik != 0 && il == 0);
    case S::Only_h00: return broadened(ih != 0 && ik == 0 && il == 0);
    // Both h and k must be nonzero: (1,1,0) is broadened, (1,0,0) is not. The h0l and 0kl
    // selections exclude the axial reflections in the same way.
    case S::Only_hk0: return broadened(ih != 0 && ik != 0 && il == 0);
    case S::Only_h0l: return broadened(ih != 0 && ik == 0 && il != 0);
    case S::Only_0kl: return broadened(ih == 0 && ik != 0 && il != 0);
    case S::Only_Satellites: return broadened(r.Ihkl != 0);
    case S::Odd_h_Odd_k: return broadened(odd_h && odd_k);
    // The parity test is on h + l, so (1,0,1) qualifies as well as (2,0,0), but (1,0,0) does not.
    case S::Even_h0l: return broadened(ik == 0 && (ih + il) % 2 == 0);
    case S::Unequal_h_k: return broadened(ih != ik);
    case S::Odd_h: return broadened(odd_h);
    case S::Even_h_Odd_k: return broadened(!odd_h && odd_k);
    case S::Odd_hk_Odd_l: return broadened((odd_h || odd_k) && odd_l);
    // Reflections with indices all even or all odd stay sharp, for example (2,0,0) and (1,1,1),
    // while (2,1,0) is broadened.
    case S::Mixed_Parity: return broadened(!((!odd_h && !odd_k && !odd_l) || (odd_h && odd_k && odd_l)));
    case S::Conditions_2:
    case S::Conditions_3:
    case S::Conditions_4:
    case S::Conditions_5:
    case S::Conditions_6:
    case S::Conditions_7:
    case S::Conditions_8:
    case S::Conditions_9: return Condition_Size(ph, c, p, r, d);
    case S::Harmonics_Monoclinic:
    case S::Harmonics_Trigonal_3m:
    case S::Harmonics_Cubic:
    case S::Harmonics_Orthorhombic:
    case S::Harmonics_Hexagonal:
    case S::Harmonics_Trigonal_3:
    case S::Harmonics_Tetragonal:
    case S::Harmonics_Triclinic: {
      const Harmonic_Set set = Strain_Harmonics(Size_Harmonics_Class(model));
      std::array<float, 9> y{};
      Harmonic_Values(ph, r, set, y);
      float s = 0.0f;
      for (int n = 0; n < set.n; ++n) {
        s += c[n] * y[n];
        if (d) (*d)[n] = p * y[n];
      }
      // Unlike the harmonic strain, the sum is not squared, so a negative combination of
      // coefficients gives a negative size term.
      return p * s;
    }
    case S::Quadratic: break;  // taken above
  }
  return broadened(true);  // -13 .. -10 and every code outside -14 .. 22
}

// Returns the peak shift. The axis and file forms use the single parameter `shift1` and ignore
// both `c` and `b`. The general and conditional forms use `c` scaled by `b`. Accordingly d[0]
// belongs to `shift1` in the first two and to c[0] in the others, and a caller must assign it by
// the form.
float Shift_Value(const Phase_Settings_Type& ph, float shift1, const std::array<float, 21>& c, float b,
                  float tan_theta, const Broadening_Reflection_Type& r, Model_Derivs_Type* d) {
  if (d) d->fill(0.0f);
  const Shift_Model mods = ph.ModS;
  switch (Form_Of(mods)) {
    case Shift_Model_Form::None:
    case Shift_Model_Form::Unknown: return 0.0f;
    case Shift_Model_Form::Axis: {
      const float cos2 = Cos2_Axis(ph, r, ph.Shift_Axis);
      const float t = mods == Shift_Model::Cos_Axis ? std::sqrt(cos2) : std::sqrt(std::fabs(1.0f - cos2));
      if (d) (*d)[0] = t;
      return shift1 * t;
    }
    case Shift_Model_Form::File:
      if (d) (*d)[0] = tan_theta * r.Phasen;
      return shift1 * tan_theta * r.Phasen;
    case Shift_Model_Form::General: return General_Shift(Shift_Laue_Class(mods), c, b, r, d);
    case Shift_Model_Form::Conditions: return Condition_Shift(ph, c, b, r, d);
  }
  return 0.0f;
}

namespace {

// Copies N consecutive phase parameters, starting at slot `first`, into a zero-based array. The
// models' coefficient order is thereby the slot order of the parameter table.
template <std::size_t N>
std::array<float, N> Slots(const Model_Type& model, std::int32_t ph, std::int32_t first, std::int32_t pat) {
  std::array<float, N> c{};
  for (std::size_t n = 0; n < N; ++n) c[n] = model.PHASE_PARAMS(ph, first + static_cast<std::int32_t>(n), pat).Value;
  return c;
}

// Takes the settings from the model but replaces the metric with the caller's, so that the angles
// to an axis agree with the `q` that the caller computed from the same metric.
Phase_Settings_Type Phase_With_Metric(const Model_Type& model, std::int32_t ph, std::int32_t pat,
                                      const std::array<std::array<float, 3>, 3>& g) {
  Phase_Settings_Type s = Load_Phase_Settings(model, ph, pat);
  s.Metric = g;
  return s;
}

}  // namespace

void STRAIN(const Limits_Type& limits, const Model_Type& model, std::int32_t pat, std::int32_t i, float h, float k,
            float l, std::int32_t ph, float& e, float q, const std::array<std::array<float, 3>, 3>& g,
            Model_Derivs_Type* d) {
  if (i > limits.MaxREFLX) Profile_Stop("  Too many reflections passed to STRAIN!");
  const Pattern_Items_Type& it = model.Pattern_Data_Set(pat).Items;
  // The satellite index and the phase value are left at 0, as no strain model reads them.
  const Broadening_Reflection_Type r{h, k, l, q, 0, 0.0f};
  e = Strain_Value(Phase_With_Metric(model, ph, pat, g), Slots<15>(model, ph, Phase_Slot::Str1, pat),
                   Strain_Factor(it.Uni, it.Dtt1_Total), r, d);
}

void SIZE_BROADENING(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections,
                     std::int32_t pat, std::int32_t i, std::int32_t w, float h, float k, float l, std::int32_t ph,
                     float& size, float q, const std::array<std::array<float, 3>, 3>& g, Model_Derivs_Type* d) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(pat).Items;
  // Without a usable entry the index is 0, which Only_Satellites treats as a main reflection and
  // leaves unbroadened. The wavelength below is the second one just for w = 2.
  const std::int32_t ihkl = i >= 1 && i <= limits.MaxREFLX && reflections.IHKL.Allocated() ? reflections.IHKL(i, pat) : 0;
  const Broadening_Reflection_Type r{h, k, l, q, ihkl, 0.0f};
  const float p = Size_Factor(it.Uni, w == 2 ? it.Lambda2 : it.Lambda1, it.Dtt1_Total,
                              model.GLOBAL_PARAMS(Global_Slot::Dtt1, pat).Value);
  size = Size_Value(Phase_With_Metric(model, ph, pat, g), Slots<9>(model, ph, Phase_Slot::LorSiz, pat), p, r, d);
}

void PEAK_SHIFT(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections,
                std::int32_t pat, std::int32_t i, std::int32_t w, float h, float k, float l, std::int32_t ph, float x,
                float& s, float q, const std::array<std::array<float, 3>, 3>& g, Model_Derivs_Type* d) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(pat).Items;
  const float phasen = i >= 1 && i <= limits.MaxREFLX && reflections.FHASEN.Allocated() ? reflections.FHASEN(i, pat) : 0.0f;
  const Broadening_Reflection_Type r{h, k, l, q, 0, phasen};
  const float lambda = w == 2 ? it.Lambda2 : it.Lambda1;
  // `q` is 1/d², so this is sin² of theta. With a wavelength of 1.54 and q = 1/16 it is 0.0371,
  // and tan theta is about 0.196. The absolute value keeps the root real for a reflection beyond
  // the reach of the wavelength, and the tangent matters for the file form alone.
  const float s2 = q * lambda * lambda / 4.0f;
  const float tan_theta = std::sqrt(std::fabs(s2 / (1.0f - s2)));
  const float b = Shift_Factor(it.Uni, x, q, it.Dtt1_Total, model.GLOBAL_PARAMS(Global_Slot::Dtt1, pat).Value);
  s = Shift_Value(Phase_With_Metric(model, ph, pat, g), model.PHASE_PARAMS(ph, Phase_Slot::Shift1, pat).Value,
                  Slots<21>(model, ph, Phase_Slot::Shift_Coefficients, pat), b, tan_theta,
                  r, d);
}

}  // namespace ks
