// structure_factors_objects.cpp
// Form factors of object atoms: particle shapes (spheres, spherical shells, atoms with
// refined anomalous terms, and the oriented cylinders, block pairs and ellipsoid shells) and
// harmonic objects, whose density spreads over a sphere with an angular distribution of
// spherical or cubic harmonics. Each gives the complex amplitude that replaces the atomic
// form factor at a reflection rotated by the operator being summed, and its derivatives with
// respect to the atom's slots.
#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/reflections/harmonics.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/structure_factors/structure_factors.hpp"
#include "refinement/structure_factors/structure_factors_phases.hpp"

namespace ks {
namespace {

// Unit number of the listing file that the object tables are written to.
constexpr int Listing_Unit = 7;
// Below this magnitude a length, an argument or a denominator counts as zero. It is shared by the
// angle, shape and derivative tests, so changing it moves all of those switch-over points at once.
constexpr float Tiny = 1.0e-8f;
constexpr double Four_Pi = 12.566370614359172;

/// The records of the run the phase was gathered from that the object form factors use.
struct Object_Records_Type {
  // These are references into the run, not copies. A const phase therefore still gives write
  // access to the shape table and the Bessel storage, and the run must outlive this record.
  const Cycle_State_Type& Cycle;
  const Messages_Type& Messages;
  Structure_Factors_State_Type& Structure_Factors;
};

// The cycle number, the messages and the table of oriented objects (SHAPE_CACHE, keyed by
// atom number) and Bessel work storage of the run the phase was gathered from.
Object_Records_Type Object_Run(const Crystal_Phase_Type& ph) {
  // A phase that was not gathered from a run has null pointers here. Throwing before the
  // dereference turns that into a reported fatal error.
  if (ph.Cycle == nullptr || ph.Messages == nullptr || ph.Objects == nullptr) {
    throw Fatal_Error({" The object form factors were called without the run of the phase"}, 1, false);
  }
  return {*ph.Cycle, *ph.Messages, *ph.Objects};
}

// Tells whether derivatives are wanted: the phase has refined parameters, the job is least
// squares, the phase is not held fixed and the caller supplied a buffer. An empty span is how a
// caller asks for the amplitude alone.
bool Gate(const Crystal_Phase_Type& ph, std::span<float> dff_re) {
  return ph.N_REFINED != 0 && Is_Least_Squares(ph.Cry) && !ph.PHASE_FIXED && !dff_re.empty();
}

// Slot numbers start at 1, hence the q - 1. A code of zero marks a parameter that is not refined.
bool Refined(const Sf_Atom_Type& at, std::int32_t q) { return at.Code[static_cast<std::size_t>(q - 1)] != 0; }

// Writes past the end of the span are dropped, so a short derivative buffer is allowed. q counts
// from 1 and must be at least 1, because the index is formed by subtracting one.
void Set_Slot(std::span<float> d, std::int32_t q, float v) {
  if (static_cast<std::size_t>(q) <= d.size()) d[static_cast<std::size_t>(q - 1)] = v;
}

/// f0 of slot k (four Gaussians and c) at s2; 0 for a slot outside the table.
float Species_F0(const Crystal_Phase_Type& ph, std::int32_t k, float s2) {
  // Slots run from 1 to N_SPE. Zero is returned for a slot outside that range so that an atom
  // without a table entry scatters nothing instead of reading out of bounds.
  if (ph.Slots == nullptr || k < 1 || k > N_SPE) return 0.0f;
  const auto& c = ph.Slots->Coef(k);
  // Coefficients come in pairs, a height and then its exponent, with the constant in c[8]. At s2 =
  // 0 the exponentials are all 1 and f0 is c[0] + c[2] + c[4] + c[6] + c[8].
  return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) +
         c[6] * std::exp(-c[7] * s2) + c[8];
}

/// f = f0 + f' of slot k, the Mott-Bethe value for electrons; f'' in fpp.
float Species_F(const Crystal_Phase_Type& ph, std::int32_t k, float s2, float& fpp) {
  fpp = 0.0f;
  if (ph.Slots == nullptr || k < 1 || k > N_SPE) return 0.0f;
  float f = Species_F0(ph, k, s2) + ph.Slots->Fp(k);
  // The Mott-Bethe relation takes the X-ray factor away from the nuclear charge in coefficient 10
  // and divides by s2, so an electron job needs s2 above zero. The division comes after f' has
  // been added, so f' is part of the difference.
  if (Is_Electron_Job(ph.Jtyp)) f = 0.023934f * (ph.Slots->Coef(k)[10] - f) / s2;
  fpp = ph.Slots->Fpp(k);
  return f;
}

// Q is 4 pi times the square root of s2, the variable that the Gaussian exponents also use. For
// example s2 = 0.25 gives Q = 4 pi x 0.5 = 6.283. Radii multiplied by Q are then in radians.
float Scattering_Q(float s2) { return static_cast<float>(Four_Pi * std::sqrt(static_cast<double>(s2))); }

/// sin(x)/x and its derivative, with their limits 1 and 0 at x = 0.
void Sinc(double x, double& v, double& dv) {
  // Below 1e-4 the first omitted term of the series, x^4/120, is under 1e-18, which is beyond
  // double precision. The derivative formula would instead subtract two numbers close to 1 and
  // divide the rounding error by x.
  if (std::abs(x) < 1.0e-4) {
    v = 1.0 - x * x / 6.0;
    dv = -x / 3.0;
    return;
  }
  v = std::sin(x) / x;
  dv = (std::cos(x) - v) / x;
}

/// Form factor of a uniform sphere, 3 (sin x - x cos x)/x^3, and its derivative; the series
/// near 0, where the formula loses its digits.
void Uniform_Sphere(double x, double& v, double& dv) {
  // The difference s - x c shrinks like x^3/3, so at x = 0.01 it is about 3e-7 left over from two
  // terms near 0.01. The series avoids that cancellation and gives v = 1, dv = 0 at x = 0.
  if (std::abs(x) < 1.0e-2) {
    const double x2 = x * x;
    v = 1.0 - x2 / 10.0 + x2 * x2 / 280.0;
    dv = -x / 5.0 + x2 * x / 70.0;
    return;
  }
  const double s = std::sin(x), c = std::cos(x);
  v = 3.0 * (s - x * c) / (x * x * x);
  dv = 3.0 * s / (x * x) - 9.0 * (s - x * c) / (x * x * x * x);
}

/// Profile code 2: 60 (2x + x cos x - 3 sin x)/x^5 and its derivative, the series near 0.
void Profile_Two_Sphere(double x, double& v, double& dv) {
  // The switch to the series comes earlier than for the uniform sphere because the terms in x and
  // x^3 both cancel, leaving x^5/60. At x = 0.05 that remainder is about 5e-9, taken from terms
  // near 0.1.
  if (std::abs(x) < 5.0e-2) {
    const double x2 = x * x;
    v = 1.0 - x2 / 21.0 + x2 * x2 / 1008.0;
    dv = -2.0 * x / 21.0 + x2 * x / 252.0;
    return;
  }
  const double s = std::sin(x), c = std::cos(x);
  const double num = 60.0 * (2.0 * x + x * c - 3.0 * s);
  const double x5 = x * x * x * x * x;
  v = num / x5;
  // Quotient rule on num/x^5: the first part is the derivative of num, 60 (2 - 2 cos x - x sin x),
  // and the second comes from the falling power of x.
  dv = (60.0 * (2.0 - 2.0 * c - x * s) - 5.0 * num / x) / x5;
}

// ---------------------------------------------------------------------------
// Orientation of an object
// ---------------------------------------------------------------------------

using Matrix = std::array<std::array<double, 3>, 3>;

/// The orientation matrix of angles Phi, Th, Chi; its third row is the object's axis.
Matrix Orientation(double phi, double th, double chi) {
  // Angles are in radians. All three at zero give the identity matrix. Chi mixes the first two
  // rows and leaves the third alone, so it turns the object about its own axis; Phi = 0 with Th =
  // pi/2 points that axis along (1, 0, 0).
  const double cp = std::cos(phi), sp = std::sin(phi), ct = std::cos(th), st = std::sin(th), cc = std::cos(chi),
               sc = std::sin(chi);
  return {{{cp * ct * cc - sp * sc, sp * ct * cc + cp * sc, -st * cc},
           {-cp * ct * sc - sp * cc, cp * cc - sp * ct * sc, st * sc},
           {cp * st, sp * st, ct}}};
}

/// Derivative of the orientation matrix with respect to angle `which` (0 Phi, 1 Th, 2 Chi),
/// by the exact derivative of each trigonometric factor.
Matrix Orientation_Derivative(double phi, double th, double chi, int which) {
  // These entries must stay the term by term derivatives of those in Orientation; a sign changed
  // there has to be changed here too, or the refined angles will follow a wrong gradient.
  const double cp = std::cos(phi), sp = std::sin(phi), ct = std::cos(th), st = std::sin(th), cc = std::cos(chi),
               sc = std::sin(chi);
  // The third column of the matrix does not contain Phi, and in the Chi case the third row does
  // not contain Chi, which is where the zeros come from.
  if (which == 0)
    return {{{-sp * ct * cc - cp * sc, cp * ct * cc - sp * sc, 0.0},
             {sp * ct * sc - cp * cc, -sp * cc - cp * ct * sc, 0.0},
             {-sp * st, cp * st, 0.0}}};
  if (which == 1)
    return {{{-cp * st * cc, -sp * st * cc, -ct * cc}, {cp * st * sc, sp * st * sc, ct * sc}, {cp * ct, sp * ct, -st}}};
  return {{{-cp * ct * sc - sp * cc, -sp * ct * sc + cp * cc, st * sc},
           {-cp * ct * cc + sp * sc, -cp * sc - sp * ct * cc, st * cc},
           {0.0, 0.0, 0.0}}};
}

std::array<double, 3> Times(const Matrix& m, const std::array<float, 3>& v) {
  std::array<double, 3> w{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) w[i] += m[i][j] * v[j];
  return w;
}

/// The polar angles of w = R v: theta_q from the axis, phi_q the azimuth.
void Polar_Angles(const std::array<double, 3>& w, float Q, float& theta_q, float& phi_q) {
  const double len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  // The clamp guards acos against a ratio that rounding has pushed just past 1, which would give
  // NaN. A zero vector or a vanishing Q gets the angle 0.
  theta_q = (Q > Tiny && len > 0.0) ? static_cast<float>(std::acos(std::clamp(w[2] / len, -1.0, 1.0))) : 0.0f;
  if (std::abs(w[0]) > Tiny) {
    double p = std::atan(w[1] / w[0]);
    // atan covers the right half plane only, so pi is added when w[0] is negative, and the azimuth
    // runs from -pi/2 to 3 pi/2. For w = (-1, 1, 0), atan gives -pi/4 and the result is 3 pi/4.
    if (w[0] < 0.0) p += M_PI;
    phi_q = static_cast<float>(p);
  } else {
    phi_q = static_cast<float>(w[1] > 0.0 ? M_PI / 2.0 : -M_PI / 2.0);
  }
}

// ---------------------------------------------------------------------------
// Oriented shapes
// ---------------------------------------------------------------------------

/// Partial derivatives of an amplitude with respect to its own variables.
struct Shape_Partials {
  // Everything starts at zero, so a shape function may return early or skip the slots it does not
  // use, and those derivatives remain zero. Theta and Phi are derivatives by the polar angles of
  // the scattering vector in the object's frame, not by the orientation angles.
  std::array<double, 6> Slot{};  // the shape slots from Atom_Slot::Object_Shape
  std::array<double, 3> Dens{};  // the density slots from Atom_Slot::Object_Density
  double Theta = 0.0, Phi = 0.0;
};

// Sums three concentric ellipsoids of revolution with a common axis ratio e. Each acts as a
// uniform sphere with the direction-dependent radius g R and the volume 4 pi/3 e R^3. The
// ellipsoids overlap and their densities add, so for R1 < R2 < R3 the innermost region has the
// density D1 + D2 + D3.
double Ellipsoids(float Q, const std::array<float, 6>& sl, float e, const std::array<float, 3>& dens, double tq,
                  bool deriv, Shape_Partials& d) {
  constexpr double Four_Pi_3 = 4.18879032;
  const double st = std::sin(tq), ct = std::cos(tq);
  // Converts the direction into an effective radius factor: 1 across the axis and e along it. With
  // e = 1 it is 1 in every direction, and the derivative by angle vanishes.
  const double g = std::sqrt(st * st + static_cast<double>(e) * e * ct * ct);
  double sum = 0.0, dsum_e = 0.0, dsum_t = 0.0;
  for (std::size_t i = 0; i < 3; ++i) {
    const double R = sl[i], D = dens[i];
    const double x = Q * g * R;
    double phi = 1.0, dphi = 0.0;
    // At a vanishing argument the preset values phi = 1 and dphi = 0 are the exact limits, so the
    // amplitude becomes density times volume.
    if (std::abs(x) > Tiny) Uniform_Sphere(x, phi, dphi);
    const double R3 = R * R * R;
    sum += D * R3 * phi;
    if (!deriv) continue;
    // Product rule in R, which enters twice: through the volume as R^3 and through the argument x
    // = Q g R.
    d.Slot[i] = Four_Pi_3 * e * D * (3.0 * R * R * phi + R3 * dphi * Q * g);
    d.Dens[i] = Four_Pi_3 * e * R3 * phi;
    // g is zero only for a flat object (e = 0) seen along its axis; the chain rule terms by e and
    // by angle divide by it.
    if (g > 0.0) {
      dsum_e += D * R3 * dphi * R * Q * e * ct * ct / g;
      dsum_t += D * R3 * dphi * R * Q * st * ct * (1.0 - static_cast<double>(e) * e) / g;
    }
  }
  if (deriv) {
    // The axis ratio stands both in front of the sum and inside g, so its derivative has a direct
    // term and one through the argument.
    d.Slot[3] = Four_Pi_3 * (sum + e * dsum_e);
    d.Theta = Four_Pi_3 * e * dsum_t;
  }
  return Four_Pi_3 * e * sum;
}

// Adds two coaxial cylinders that share one height. The amplitude is split into K (the power of
// Q), G (height and angle) and S (radii and densities), so that each partial derivative changes
// one or two factors and reuses the others.
double Cylinder(float Q, const std::array<float, 6>& sl, const std::array<float, 3>& dens, double tq, bool deriv,
                Shape_Partials& d) {
  const double st = std::sin(tq), ct = std::cos(tq), s2t = std::sin(2.0 * tq);
  const double K = std::abs(Q) > Tiny ? Four_Pi / (static_cast<double>(Q) * Q) : 0.0;
  const double H = sl[2];
  const double G = std::abs(s2t) > Tiny ? std::sin(Q * H * ct) / s2t : 0.0;
  double S = 0.0;
  std::array<double, 2> x{}, j1{};
  for (std::size_t i = 0; i < 2; ++i) {
    x[i] = Q * sl[i] * st;
    j1[i] = orvl::Bessel_J1(static_cast<float>(x[i]));
    S += dens[i] * sl[i] * j1[i];
  }
  const double F = K * G * S;
  if (!deriv || std::abs(Q) <= Tiny || std::abs(s2t) <= Tiny || std::abs(x[0]) < Tiny || std::abs(x[1]) < Tiny) return F;
  double dS_dt = 0.0;
  for (std::size_t i = 0; i < 2; ++i) {
    // J1'(x) = J0(x) - J1(x)/x. The division is the reason for the earlier test on both arguments.
    const double dj1 = orvl::Bessel_J0(static_cast<float>(x[i])) - j1[i] / x[i];
    d.Slot[i] = K * G * dens[i] * (j1[i] + sl[i] * dj1 * Q * st);
    d.Dens[i] = K * G * sl[i] * j1[i];
    // The angle reaches S through x = Q R sin(theta), which brings down the factor Q R cos(theta).
    dS_dt += dens[i] * sl[i] * dj1 * Q * sl[i] * ct;
  }
  const double arg = Q * H * ct;
  d.Slot[2] = K * S * Q * ct * std::cos(arg) / s2t;
  // Quotient rule for G = sin(Q H cos(theta)) / sin(2 theta); the numerator's argument changes by
  // -Q H sin(theta) and the denominator by 2 cos(2 theta).
  const double dG_dt = (-std::cos(arg) * Q * H * st * s2t - std::sin(arg) * 2.0 * std::cos(2.0 * tq)) / (s2t * s2t);
  d.Theta = K * (dG_dt * S + G * dS_dt);
  return F;
}

// Adds two concentric blocks with the same orientation. Slots 0 to 2 are the lengths of the first
// and 3 to 5 those of the second, so block b starts at 3 b. Unlike the other two shapes it depends
// on the azimuth and so fills Phi, which makes Chi matter.
double Blocks(float Q, const std::array<float, 6>& sl, const std::array<float, 3>& dens, float tq, float pq, bool deriv,
              Shape_Partials& d) {
  double F = 0.0;
  for (std::size_t b = 0; b < 2; ++b) {
    float B, da, db, dc, dt, dp;
    BOX_AMPLITUDE(B, Q, sl[3 * b], sl[3 * b + 1], sl[3 * b + 2], tq, pq, da, db, dc, dt, dp, deriv ? 1 : 0);
    const double D = dens[b];
    F += D * B;
    if (!deriv) continue;
    d.Slot[3 * b] = D * da;
    d.Slot[3 * b + 1] = D * db;
    d.Slot[3 * b + 2] = D * dc;
    d.Dens[b] = B;
    d.Theta += D * dt;
    d.Phi += D * dp;
  }
  return F;
}

// ---------------------------------------------------------------------------
// The table of oriented objects
// ---------------------------------------------------------------------------

void Write_Listing(const std::string& line) { (void)orvl::Write_Record(Listing_Unit, line); }

// Written by Object_Entry just before an object is listed, under control of the table's Heading
// flag.
void Write_Heading() {
  Write_Listing("");
  Write_Listing(std::string(33, ' ') + "Form factor option");
  Write_Listing("");
  Write_Listing(std::string(15, ' ') +
                orvl::Pad_Text("Amplitudes of particle shapes and oriented objects (densities, radii)", 70));
  Write_Listing(std::string(15, ' ') + std::string(52, '='));
  Write_Listing("");
}

// Prints the label and position for any kind, then the parameters in a layout chosen by kind. The
// values come from the atom itself, not from the table entry.
void List_Object(const Sf_Atom_Type& at, const std::string& kind) {
  using namespace Atom_Slot;
  Write_Listing("");
  Write_Listing(orvl::Fortran_Write("(a,a,4x,3f8.5)", " ==> ", at.Label, at.P(Atom_Slot::X), at.P(Atom_Slot::Y),
                                    at.P(Atom_Slot::Z)));
  const auto f = [&](const char* fmt, auto... v) { Write_Listing(orvl::Fortran_Write(fmt, v...)); };
  const auto shape = [&](std::int32_t i) { return at.P(Object_Shape + i); };
  const auto dens = [&](std::int32_t i) { return at.P(Object_Density + i); };
  const auto angles = [&](const char* fmt, const char* lead) {
    f(fmt, lead, at.P(Object_Theta), "   Phi=", at.P(Object_Phi), "   Chi=", at.P(Object_Chi));
  };
  if (kind == "ELLI") {
    f("(a,f6.3,a,f6.3,a,f6.3,a,f7.3)", "       R1=", shape(0), "   R2=", shape(1), "   R3=", shape(2),
      "   Exc.=", shape(3));
    angles("(a,f6.3,a,f6.3,a,f6.3)", "       Th.=");
    f("(a,f8.3,a,f8.3,a,f8.3)", "       D.sh1.=", dens(0), "   D.sh2=", dens(1), "   D.sh3=", dens(2));
  } else if (kind == "CYLI") {
    f("(a,f7.3,a,f7.3,a,f7.3)", "         Rint.=", shape(0), "   Rext.=", shape(1), "   Height=", shape(2));
    angles("(a,f6.3,a,f6.3,a,f6.3)", "         Th.=");
    f("(a,f8.3,a,f8.3)", "         D.Sh1=", dens(0), "   D.sh2=", dens(1));
  } else if (kind == "PARA") {
    f("(a,f6.3,a,f6.3,a,f6.3)", "         XL1=", shape(0), "   YL1=", shape(1), "   ZL1=", shape(2));
    f("(a,f6.3,a,f6.3,a,f6.3)", "         XL2=", shape(3), "   YL2=", shape(4), "   ZL2=", shape(5));
    angles("(a,f6.3,a,f6.3,a,f6.3)", "         Th.=");
    f("(a,f8.3,a,f8.3)", "         D.Sh1=", dens(0), "   D.sh2=", dens(1));
  }
}

/// The entry of an oriented object for this cycle, filled (and listed) at its first use.
const Shape_Entry& Object_Entry(const Cycle_State_Type& cycle, const Messages_Type& messages,
                                Structure_Factors_State_Type& structure_factors, const Sf_Atom_Type& at,
                                const std::string& kind) {
  Shape_Cache_Type& cache = structure_factors.SHAPE_CACHE;
  // Entries hold copies of parameters that refinement may change, so the first lookup in a new
  // cycle invalidates the whole table. Within a cycle, every later reflection reuses the same
  // copy.
  if (cycle.CURRENT_CYCLE != cache.Cleared_Cycle) {
    for (auto& e : cache.Entry) e.Set = false;
    cache.Cleared_Cycle = cycle.CURRENT_CYCLE;
  }
  static const Shape_Entry none;
  const std::int32_t a = at.Number;
  // The table is indexed by atom number less one, so the range test must precede the access. A
  // filled entry returns here, which keeps the listing to one block for each object in a cycle.
  if (a >= 1 && a <= Max_Objects && cache.Entry[static_cast<std::size_t>(a - 1)].Set)
    return cache.Entry[static_cast<std::size_t>(a - 1)];
  if (!cache.Heading) {
    Write_Heading();
    cache.Heading = true;
  }
  if (a < 1 || a > Max_Objects) {
    WRITE_MESSAGE(messages, orvl::Pad_Text(orvl::Fortran_Write("(a,i3)", " => Number of objects greater than the maximum:", Max_Objects), 132));
    WRITE_MESSAGE_STOP(messages, " Too many form factors ", 1);
    // If the stop call comes back, the caller still receives a valid reference; it tests Set
    // before using the entry.
    return none;
  }
  Shape_Entry& e = cache.Entry[static_cast<std::size_t>(a - 1)];
  e.Set = true;
  e.Phi = at.P(Atom_Slot::Object_Phi);
  e.Th = at.P(Atom_Slot::Object_Theta);
  e.Chi = at.P(Atom_Slot::Object_Chi);
  const Matrix R = Orientation(e.Phi, e.Th, e.Chi);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) e.R[i][j] = static_cast<float>(R[i][j]);
  // Cleared first so that slots the kind does not use read as zero and hold nothing from an
  // earlier cycle.
  e.Slots = {};
  e.Dens = {};
  e.Slots[0] = at.P(Atom_Slot::Object_Shape);
  e.Slots[1] = at.P(Atom_Slot::Object_Shape + 1);
  // Sorts atom slots into the two arrays by comparing with Object_Density, so the shape slots must
  // lie below the density slots. Slot Object_Shape + 3 goes to Slots[3], and Object_Density + 1
  // goes to Dens[1].
  const auto copy = [&](std::initializer_list<std::int32_t> slots) {
    for (std::int32_t q : slots) {
      if (q < Atom_Slot::Object_Density) e.Slots[static_cast<std::size_t>(q - Atom_Slot::Object_Shape)] = at.P(q);
      else e.Dens[static_cast<std::size_t>(q - Atom_Slot::Object_Density)] = at.P(q);
    }
  };
  constexpr std::int32_t sh = Atom_Slot::Object_Shape, dn = Atom_Slot::Object_Density;
  // Each kind copies just the slots that have a meaning for it; the first two shape slots are
  // common to all and have been copied already.
  if (kind == "CYLI") copy({sh + 2, dn, dn + 1});
  else if (kind == "PARA") copy({sh + 2, sh + 3, sh + 4, sh + 5, dn, dn + 1});
  else if (kind == "ELLI") copy({sh + 2, sh + 3, dn, dn + 1, dn + 2});
  List_Object(at, kind);
  return e;
}

// Takes the object's parameters from the table, turns h into the object's frame, gets the
// amplitude and spreads the twelve derivatives over the atom's slots. F1 keeps the caller's value
// when no entry is available or the kind is not one of the three shapes.
void Oriented_Object(const Crystal_Phase_Type& ph, const Sf_Atom_Type& at, const std::string& kind, float Q,
                     const std::array<float, 3>& h, bool gate, float& F1, std::span<float> dff_re) {
  const Shape_Entry& e = Object_Entry(Object_Run(ph).Cycle, Object_Run(ph).Messages, Object_Run(ph).Structure_Factors, at, kind);
  if (!e.Set) return;
  // v is h in the Cartesian frame, before the object's own rotation. Both forms are needed: the
  // rotated one for the polar angles here, and v itself for the angle derivatives in
  // SHAPE_AMPLITUDE.
  std::array<float, 3> v{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) v[i] += ph.Cart_Matrix[i][j] * h[j];
  Matrix R{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) R[i][j] = e.R[i][j];
  float tq, pq;
  Polar_Angles(Times(R, v), Q, tq, pq);
  const std::int32_t flag = Is_Least_Squares(ph.Cry) ? ph.N_REFINED : 0;
  std::array<float, 12> D{};
  // Slots[3] is passed a second time as the axis ratio, which only the ellipsoid kind reads.
  SHAPE_AMPLITUDE(kind, e.Phi, e.Th, e.Chi, Q, e.Slots, e.Slots[3], e.Dens, tq, pq, flag, v, F1, D);
  if (!gate) return;
  constexpr std::int32_t sh = Atom_Slot::Object_Shape, dn = Atom_Slot::Object_Density;
  // Must follow the layout of D in SHAPE_AMPLITUDE: three angles in the order Phi, Theta, Chi,
  // then six shape slots, then three densities. A different order would credit derivatives to the
  // wrong parameters without any error.
  constexpr std::array<std::int32_t, 12> Slot_Of = {Atom_Slot::Object_Phi,
                                                    Atom_Slot::Object_Theta,
                                                    Atom_Slot::Object_Chi,
                                                    sh,
                                                    sh + 1,
                                                    sh + 2,
                                                    sh + 3,
                                                    sh + 4,
                                                    sh + 5,
                                                    dn,
                                                    dn + 1,
                                                    dn + 2};
  for (std::size_t i = 0; i < 12; ++i) Set_Slot(dff_re, Slot_Of[i], D[i]);
}

}  // namespace

// Amplitude of a rectangular block, the product of 2 sin(q a)/q along its three edges, with a, b
// and c counted from the centre to the face. For a = b = c = 1 the value tends to the volume 8 as
// Q becomes small.
void BOX_AMPLITUDE(float& B, float Q, float a, float b, float c, float theta_q, float phi_q, float& dB_da,
                   float& dB_db, float& dB_dc, float& dB_dtheta, float& dB_dphi, std::int32_t flag) {
  B = 1.0f;
  dB_da = dB_db = dB_dc = dB_dtheta = dB_dphi = 0.0f;
  if (std::abs(a) < Tiny || std::abs(b) < Tiny || std::abs(c) < Tiny) return;
  const double st = std::sin(theta_q), ct = std::cos(theta_q), cp = std::cos(phi_q), sp = std::sin(phi_q);
  const double s2p = std::sin(2.0 * phi_q), Q3 = static_cast<double>(Q) * Q * Q;
  // The product of the three components of Q with sin(phi) cos(phi) written as sin(2 phi)/2; the
  // missing half is why the amplitude carries 16 and not 8.
  const double D = Q3 * st * st * ct * s2p;
  if (std::abs(D) < Tiny) return;
  const double u1 = Q * a * st * cp, u2 = Q * b * st * sp, u3 = Q * c * ct;
  const double S1 = std::sin(u1), S2 = std::sin(u2), S3 = std::sin(u3);
  const double C1 = std::cos(u1), C2 = std::cos(u2), C3 = std::cos(u3);
  const double Bd = 16.0 * S1 * S2 * S3 / D;
  B = static_cast<float>(Bd);
  if (flag == 0) return;
  dB_da = static_cast<float>(16.0 * C1 * Q * st * cp * S2 * S3 / D);
  dB_db = static_cast<float>(16.0 * S1 * C2 * Q * st * sp * S3 / D);
  dB_dc = static_cast<float>(16.0 * S1 * S2 * C3 * Q * ct / D);
  if (std::abs(Q3 * st * ct * ct * s2p * (ct * ct - 1.0)) > Tiny) {
    // Only the sines' arguments and D depend on theta: u1 and u2 grow with sin(theta), while u3
    // goes with cos(theta) and gives the minus sign.
    const double dnum = C1 * Q * a * ct * cp * S2 * S3 + S1 * C2 * Q * b * ct * sp * S3 - S1 * S2 * C3 * Q * c * st;
    const double dD = Q3 * s2p * (2.0 * st * ct * ct - st * st * st);
    dB_dtheta = static_cast<float>(16.0 * dnum / D - Bd * dD / D);
  }
  if (std::abs(Q3 * ct * st * st * s2p * s2p) > Tiny) {
    // u3 does not contain phi, so the numerator has two terms; D contributes through sin(2 phi).
    const double dnum = -C1 * Q * a * st * sp * S2 * S3 + S1 * C2 * Q * b * st * cp * S3;
    const double dD = 2.0 * Q3 * st * st * ct * std::cos(2.0 * phi_q);
    dB_dphi = static_cast<float>(16.0 * dnum / D - Bd * dD / D);
  }
}

// Chooses the amplitude by kind and converts its derivatives by theta_q and phi_q into derivatives
// by Phi, Th and Chi. theta_q and phi_q must belong to w = R v for the same angles and the same v,
// as this chain rule assumes. A kind that is not recognised leaves F untouched and D zero.
void SHAPE_AMPLITUDE(std::string_view kind, float phi, float th, float chi, float Q, const std::array<float, 6>& slots,
                     float elli_e, const std::array<float, 3>& dens, float theta_q, float phi_q, std::int32_t flag,
                     const std::array<float, 3>& v, float& F, std::array<float, 12>& D) {
  D.fill(0.0f);
  const bool deriv = flag != 0;
  Shape_Partials d;
  const std::string k = orvl::Pad_Text(kind, 4);
  if (k == "ELLI") F = static_cast<float>(Ellipsoids(Q, slots, elli_e, dens, theta_q, deriv, d));
  else if (k == "CYLI") F = static_cast<float>(Cylinder(Q, slots, dens, theta_q, deriv, d));
  else if (k == "PARA") F = static_cast<float>(Blocks(Q, slots, dens, theta_q, phi_q, deriv, d));
  else return;
  if (!deriv) return;
  // D[0] to D[2] are kept for the angles, D[3] to D[8] take the shape slots and D[9] to D[11] the
  // densities.
  for (std::size_t i = 0; i < 6; ++i) D[3 + i] = static_cast<float>(d.Slot[i]);
  for (std::size_t i = 0; i < 3; ++i) D[9 + i] = static_cast<float>(d.Dens[i]);
  // Orientation: through theta_q and phi_q of w = R v, with the exact derivative of R.
  const Matrix R = Orientation(phi, th, chi);
  const std::array<double, 3> w = Times(R, v);
  // A rotation keeps the length, so the length of v serves for w and is constant when the angles
  // vary.
  const double len = std::sqrt(static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] +
                               static_cast<double>(v[2]) * v[2]);
  const double rho2 = w[0] * w[0] + w[1] * w[1];
  const double cos_t = len > 0.0 ? w[2] / len : 1.0;
  for (int which = 0; which < 3; ++which) {
    const std::array<double, 3> dw = Times(Orientation_Derivative(phi, th, chi, which), v);
    double g = 0.0;
    // From cos(theta_q) = w[2]/len. Example: with all angles zero and v = (3, 0, 4), the Th
    // derivative has dw[2] = 3, so the factor is -3/(5 x 0.6) = -1: tilting the axis towards v
    // closes the angle at the same rate. Along the axis the sine vanishes and the term is left
    // out.
    if (1.0 - cos_t * cos_t > Tiny && len > 0.0) g += d.Theta * (-dw[2] / (len * std::sqrt(1.0 - cos_t * cos_t)));
    // Derivative of the azimuth atan(w[1]/w[0]). It is undefined on the axis, where rho2 is zero,
    // and the term is dropped there.
    if (rho2 > Tiny) g += d.Phi * (w[0] * dw[1] - w[1] * dw[0]) / rho2;
    D[static_cast<std::size_t>(which)] = static_cast<float>(g);
  }
}

// Handles the particle kinds by name, each branch returning when done. The buffers are zeroed
// first, so a branch needs to write just the derivatives it has.
void SHAPE_FORM_FACTOR(const Crystal_Phase_Type& ph, const Sf_Atom_Type& at, float s2, const std::array<float, 3>& h,
                       float& F1, float& F2, std::span<float> dff_re, std::span<float> dff_im) {
  Object_Run(ph).Structure_Factors.SHAPE_CACHE.Heading = false;
  std::fill(dff_re.begin(), dff_re.end(), 0.0f);
  std::fill(dff_im.begin(), dff_im.end(), 0.0f);
  const float Q = Scattering_Q(s2);
  // An object atom stores its scattering slot as a negative number. A non-negative species
  // therefore gives k below 1, for which the table lookups return zero.
  const std::int32_t k = -at.Species[0];
  const bool gate = Gate(ph, dff_re);
  const std::string kind = orvl::Pad_Text(at.Typ, 4);
  F1 = 1.0f;
  F2 = 0.0f;
  if (kind == "SPHS") {
    float fpp;
    const float f = Species_F(ph, k, s2, fpp);
    const float P = at.P(Atom_Slot::Object_Shape + 1), R = at.P(Atom_Slot::Object_Shape);
    // Scattering averaged over a shell of radius R is sin(Q R)/(Q R). It is 1 at Q = 0 and crosses
    // zero at Q R = pi, so with R = 2 the first zero is at Q = 1.571.
    double sinc, dsinc;
    Sinc(static_cast<double>(Q) * R, sinc, dsinc);
    const float A = f * P;
    F1 = static_cast<float>(A * sinc);
    F2 = fpp;
    if (gate && Refined(at, Atom_Slot::Object_Shape))
      Set_Slot(dff_re, Atom_Slot::Object_Shape, static_cast<float>(A * dsinc * Q));
    if (gate && Refined(at, Atom_Slot::Object_Shape + 1))
      Set_Slot(dff_re, Atom_Slot::Object_Shape + 1, static_cast<float>(f * sinc));
    return;
  }
  if (kind == "ANOM") {
    // The refined f' and f'' replace the tabulated ones, so f0 is taken alone here; using
    // Species_F would count f' twice.
    F1 = at.P(Atom_Slot::Object_Shape) + Species_F0(ph, k, s2);
    F2 = at.P(Atom_Slot::Object_Shape + 1);
    // Both parameters enter linearly with factor 1, f' in the real part and f'' in the imaginary
    // part, so the second derivative goes to the other buffer.
    if (gate && Refined(at, Atom_Slot::Object_Shape)) Set_Slot(dff_re, Atom_Slot::Object_Shape, 1.0f);
    if (gate && Refined(at, Atom_Slot::Object_Shape + 1)) Set_Slot(dff_im, Atom_Slot::Object_Shape + 1, 1.0f);
    return;
  }
  // These kinds keep the amplitude 1 + 0i and zero derivatives. Returning here also keeps them out
  // of the table of oriented objects, which the last line would otherwise fill and list for them.
  for (const char* m : {"MPOL", "DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT"})
    if (kind == m) return;
  if (kind == "SPHE") {
    const double x = static_cast<double>(Q) * at.P(Atom_Slot::Object_Shape);
    const float M = at.P(Atom_Slot::Object_Shape + 1);
    // The profile code is stored as a real parameter and truncated to an integer. Any code other
    // than 1 or 2 leaves the amplitude at 1.
    const auto U = static_cast<std::int32_t>(at.P(Atom_Slot::Object_Shape + 2));
    double phi = 0.0, dphi = 0.0;
    if (U == 1) Uniform_Sphere(x, phi, dphi);
    else if (U == 2) Profile_Two_Sphere(x, phi, dphi);
    else return;
    // Both profiles are 1 at x = 0, so M is the amplitude in the forward direction.
    F1 = static_cast<float>(M * phi);
    if (!dff_re.empty() && Refined(at, Atom_Slot::Object_Shape + 1))
      Set_Slot(dff_re, Atom_Slot::Object_Shape + 1, static_cast<float>(phi));
    if (!dff_re.empty() && Refined(at, Atom_Slot::Object_Shape))
      Set_Slot(dff_re, Atom_Slot::Object_Shape, static_cast<float>(M * Q * dphi));
    return;
  }
  Oriented_Object(ph, at, kind, Q, h, gate, F1, dff_re);
}

// The amplitude is (A + iB) S, where A and B carry f and f'' with the scale P, and S sums
// coefficient x i^l x j_l(Q R) x harmonic over the terms of the shape record. With no record or no
// terms, S is zero and so is the amplitude.
void OBJECT_FORM_FACTOR(const Crystal_Phase_Type& ph, const Sf_Atom_Type& at, float s2, const std::array<float, 3>& h,
                        float& F1, float& F2, std::span<float> dff_re, std::span<float> dff_im) {
  F1 = 1.0f;
  F2 = 0.0f;
  std::fill(dff_re.begin(), dff_re.end(), 0.0f);
  std::fill(dff_im.begin(), dff_im.end(), 0.0f);
  const float Q = Scattering_Q(s2);
  const std::int32_t k = -at.Species[0];
  float fpp;
  const float f = Species_F(ph, k, s2, fpp);
  // The square root of 4 pi, the reciprocal of the normalised harmonic of order 0 (0.2821). With
  // such a harmonic, a single l = 0 term of coefficient 1 reduces to P f sin(x)/x.
  constexpr double Two_Sqrt_Pi = 3.54490770181;
  const float P = at.P(Atom_Slot::Object_Shape + 1);
  const auto A = static_cast<float>(Two_Sqrt_Pi * P * f);
  const auto B = static_cast<float>(Two_Sqrt_Pi * P * fpp);
  const double x = static_cast<double>(Q) * at.P(Atom_Slot::Object_Shape);

  // The shape record: without one the object has no terms.
  const Shape_Record_Type* rec = (at.Spc >= 1 && static_cast<std::size_t>(at.Spc) <= ph.Shapes.size())
                                     ? &ph.Shapes[static_cast<std::size_t>(at.Spc - 1)]
                                     : nullptr;
  const std::int32_t n = rec == nullptr ? 0 : std::clamp(rec->N_Terms, 0, N_SHAPE_TERMS);
  // The direction of h in the Cartesian frame, turned by the record's orientation.
  std::array<double, 3> u{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) u[i] += static_cast<double>(ph.Cart_Matrix[i][j]) * h[j];
  const double len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  // For h = 0 there is no direction; the vector stays zero instead of being divided by zero.
  if (len > 0.0)
    for (auto& c : u) c /= len;
  orvl::Harmonic_Vector w{};
  if (rec != nullptr)
    for (std::size_t i = 0; i < 3; ++i)
      w[i] = static_cast<float>(rec->Orientation[i][0] * u[0] + rec->Orientation[i][1] * u[1] +
                                rec->Orientation[i][2] * u[2]);

  std::int32_t L = 0;
  // One Bessel call up to the highest l serves all terms, so the terms may come in any order of l.
  for (std::int32_t i = 0; i < n; ++i) L = std::max(L, rec->Index[static_cast<std::size_t>(i)][0]);
  // These are references to storage owned by the run and reused from reflection to reflection,
  // which saves an allocation per call. Two calls for the same run must not overlap.
  std::vector<double>& sj = Object_Run(ph).Structure_Factors.sj;
  std::vector<double>& dj = Object_Run(ph).Structure_Factors.dj;
  std::int32_t nm = 0;
  sj.assign(static_cast<std::size_t>(L) + 1, 0.0);
  dj.assign(static_cast<std::size_t>(L) + 1, 0.0);
  orvl::Spher_Bessel_J(L, x, nm, sj, dj);

  // i^l: 1, i, -1, -i.
  const auto power_of_i = [](std::int32_t l) {
    static const std::complex<double> p[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // Adding 4 before the second remainder keeps the index in 0 to 3 even for a negative l. Thus l
    // = 5 gives i and l = 3 gives -i.
    return p[((l % 4) + 4) % 4];
  };
  std::array<std::complex<double>, N_SHAPE_TERMS> T{}, Td{};
  float S_re = 0.0f, S_im = 0.0f, Sd_re = 0.0f, Sd_im = 0.0f;
  for (std::int32_t i = 0; i < n; ++i) {
    const auto& ix = rec->Index[static_cast<std::size_t>(i)];
    const std::int32_t l = ix[0];
    // Records of kind ylmp use three indices per term; the others are cubic harmonics with two.
    const float Y = rec->Kind == "ylmp" ? orvl::Real_Spher_Harmonic(l, ix[1], ix[2], w) : orvl::Cubic_Harmonic(l, ix[1], w);
    const float c = at.P(Atom_Slot::Shape_Terms + i);
    // nm comes back from the Bessel routine as the highest order it filled; orders above it count
    // as zero.
    const double jl = l >= 0 && l <= nm ? sj[static_cast<std::size_t>(l)] : 0.0;
    const double djl = l >= 0 && l <= nm ? dj[static_cast<std::size_t>(l)] : 0.0;
    // Kept without the coefficient c, because this is then exactly the derivative of S by c, used
    // in the last loop. Even l feeds the real part and odd l the imaginary part.
    T[static_cast<std::size_t>(i)] = static_cast<double>(Y) * power_of_i(l) * jl;
    Td[static_cast<std::size_t>(i)] = static_cast<double>(Y) * power_of_i(l) * djl;
    S_re += static_cast<float>(c * T[static_cast<std::size_t>(i)].real());
    S_im += static_cast<float>(c * T[static_cast<std::size_t>(i)].imag());
    Sd_re += static_cast<float>(c * Td[static_cast<std::size_t>(i)].real());
    Sd_im += static_cast<float>(c * Td[static_cast<std::size_t>(i)].imag());
  }
  // Real and imaginary parts of (A + iB)(S_re + i S_im). All the derivatives below repeat this
  // pattern with one factor differentiated.
  F1 = A * S_re - B * S_im;
  F2 = B * S_re + A * S_im;
  // Each derivative here has two parts, so both buffers are required, while Gate checks the real
  // one.
  if (!Gate(ph, dff_re) || dff_im.empty()) return;
  if (Refined(at, Atom_Slot::Object_Shape)) {
    // The radius enters through x = Q R, so the derivative of the sum by x is multiplied by Q.
    Set_Slot(dff_re, Atom_Slot::Object_Shape, Q * (A * Sd_re - B * Sd_im));
    Set_Slot(dff_im, Atom_Slot::Object_Shape, Q * (B * Sd_re + A * Sd_im));
  }
  if (Refined(at, Atom_Slot::Object_Shape + 1)) {
    // Through the amplitude without P: finite at P = 0.
    const auto a1 = static_cast<float>(Two_Sqrt_Pi * f), b1 = static_cast<float>(Two_Sqrt_Pi * fpp);
    Set_Slot(dff_re, Atom_Slot::Object_Shape + 1, a1 * S_re - b1 * S_im);
    Set_Slot(dff_im, Atom_Slot::Object_Shape + 1, b1 * S_re + a1 * S_im);
  }
  // Coefficients occupy consecutive slots from Shape_Terms on; the bound on NAT_P keeps a record
  // with many terms within the atom's slots.
  for (std::int32_t i = 0; i < n && Atom_Slot::Shape_Terms + i <= NAT_P; ++i) {
    if (!Refined(at, Atom_Slot::Shape_Terms + i)) continue;
    const auto& t = T[static_cast<std::size_t>(i)];
    Set_Slot(dff_re, Atom_Slot::Shape_Terms + i, static_cast<float>(A * t.real() - B * t.imag()));
    Set_Slot(dff_im, Atom_Slot::Shape_Terms + i, static_cast<float>(B * t.real() + A * t.imag()));
  }
}

}  // namespace ks
