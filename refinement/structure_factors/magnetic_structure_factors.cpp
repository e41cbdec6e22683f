// magnetic_structure_factors.cpp
// The magnetic structure factor of one reflection from a gathered magnetic phase. Every
// model but the conical one is a sum, over the atoms that take part and the operators, of
// the moment of the atom's image under the operator times its phase factor; the models
// differ in how that moment is built (magnetic matrices applied to Fourier components or to
// a helix, basis vectors weighted by coefficients, the magnetic operators of a magnetic
// space group applied to the moment) and in the phase terms. The intensity is the squared
// component of the vector perpendicular to the scattering vector. The sums are formed in
// double precision.
#include "refinement/structure_factors/magnetic_structure_factors.hpp"

#include <algorithm>
#include <cmath>
#include <complex>

#include "library/math/matrix_3d.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {
namespace {

using Cd = std::complex<double>;
using Vec_C = std::array<Cd, 3>;
using Mat = std::array<std::array<float, 3>, 3>;

constexpr double Two_Pi = 6.283185307179586;
constexpr double Deg = 0.017453292;

/// What the reflection asks of the model: the sign and halving rules of the propagation
/// vector, the centre factor and the factors of the component moments.
struct Reflection_Factors {
  std::int32_t N = 0;        ///< propagation-vector number
  double Eps = -1.0;         ///< satellite sign
  double Kappa = -1.0;       ///< sign of the imaginary components
  double Pref = 1.0;         ///< factor of the moments (halving, centre factor)
  std::int32_t Cen = 1;      ///< 2: only the real part counts
  bool Drop_I = false;       ///< the imaginary components do not enter
  bool Real_Only_Mhv = false;  ///< the stored vector keeps only its real part
  double K = Magnetic_Constant;
};

bool K_Equivalent(const Magnetic_Phase_Type& mp, std::int32_t n) {
  // The reflections at reciprocal-lattice points take the whole component.
  if (n <= 0) return true;
  return n < static_cast<std::int32_t>(mp.K_Equiv.size()) && mp.K_Equiv[static_cast<std::size_t>(n)] != 0;
}

double Satellite_Sign(const Magnetic_Phase_Type& mp, std::int32_t n) {
  return n > mp.NVK / 2 && !K_Equivalent(mp, n) ? 1.0 : -1.0;
}

Reflection_Factors Factors_Of(const Magnetic_Phase_Type& mp, std::int32_t n, bool opposite) {
  Reflection_Factors f;
  f.N = n;
  f.Eps = Satellite_Sign(mp, n);
  f.Cen = mp.Cen;
  f.K = mp.K;
  switch (mp.Model) {
    case Magnetic_Model::Fourier: {
      double v = mp.V;
      if (mp.NVK != 0 && (mp.Hel == Helix_Model::Perpendicular || !K_Equivalent(mp, n))) v = 0.5;
      f.Kappa = (opposite ? -1.0 : 1.0) * f.Eps;
      f.Pref = v * (f.Cen == 2 ? 2.0 : 1.0);
      f.Drop_I = f.Cen == 2;
      f.Real_Only_Mhv = f.Cen == 2;
      break;
    }
    case Magnetic_Model::Helical:
      f.Kappa = opposite ? -f.Eps : f.Eps;
      f.Pref = 0.5 * (f.Cen == 2 ? 2.0 : 1.0);
      f.Drop_I = f.Cen == 2;
      f.Real_Only_Mhv = f.Cen == 2;
      break;
    case Magnetic_Model::Basis:
      f.Kappa = opposite ? -f.Eps : f.Eps;  // the sign S of the imaginary basis vectors
      f.Pref = (mp.NVK == 0 || (mp.Hel != Helix_Model::Perpendicular && K_Equivalent(mp, n))) ? 1.0 : 0.5;
      break;
    case Magnetic_Model::None:
    case Magnetic_Model::Conical:
    case Magnetic_Model::Crystal_Magnetic:
      break;
  }
  return f;
}

/// Whether an atom of vector `vek` takes part in reflections of vector n.
bool Vector_Selects(const Magnetic_Phase_Type& mp, std::int32_t vek, std::int32_t n) {
  if (vek == 0) return true;
  if (vek > 0) return n == vek;
  const std::int32_t k = -vek;
  const std::int32_t partner = mp.Minusk_Half ? k + mp.NVK / 2 : k + 1;
  return n == k || n == partner;
}

/// m (u - i kappa w) for real 3-vectors u, w.
Vec_C Apply(const Mat& m, const std::array<float, 3>& u, const std::array<float, 3>& w, double kappa, bool drop_w) {
  Vec_C r{};
  for (int i = 0; i < 3; ++i) {
    double re = 0.0, im = 0.0;
    for (int k = 0; k < 3; ++k) {
      re += static_cast<double>(m[i][k]) * u[k];
      if (!drop_w) im -= kappa * static_cast<double>(m[i][k]) * w[k];
    }
    r[i] = Cd(re, im);
  }
  return r;
}

/// The metric of the components along unit cell vectors applied to a real vector.
std::array<double, 3> Metric(const Magnetic_Phase_Type& mp, const std::array<double, 3>& u) {
  const double ca = mp.Cos[0], cb = mp.Cos[1], cg = mp.Cos[2];
  return {u[0] + u[1] * cg + u[2] * cb, u[0] * cg + u[1] + u[2] * ca, u[0] * cb + u[1] * ca + u[2]};
}

/// Squared perpendicular part of u, and its gradient by u (dI/du) in g.
double Perpendicular(const Magnetic_Phase_Type& mp, const std::array<float, 3>& h, double s2,
                     const std::array<double, 3>& u, std::array<double, 3>& g) {
  const std::array<double, 3> gu = Metric(mp, u);
  double q = 0.0, uu = 0.0;
  for (int i = 0; i < 3; ++i) {
    q += h[i] * u[i] / mp.L[i];
    uu += u[i] * gu[i];
  }
  for (int i = 0; i < 3; ++i) g[i] = 2.0 * (gu[i] - h[i] / mp.L[i] * q * 0.25 / s2);
  return uu - q * q * 0.25 / s2;
}

struct Atom_Phase_Terms {
  bool Takes_Part = false;
  double F0 = 0.0;  ///< amplitude without the occupancy
  double F = 0.0;   ///< amplitude
};

/// The moment of the image of atom j under operator s (0-based), and of its moment slot
/// p (6 to 15) when p is given.
class Moment_Model {
 public:
  Moment_Model(const Magnetic_Phase_Type& mp, const Reflection_Factors& rf, const Magnetic_Domain_Call_Type& d)
      : mp_(mp), rf_(rf) {
    const bool transform_h = d.Rotation && d.Mode == 'T';
    if (d.Rotation && !transform_h) {
      has_d_ = true;
      d_ = orvl::Matrix_Cast<float>(*d.Rotation);
    }
    // Without a domain the magnetic matrices act as they are; the operators of a magnetic
    // space group act on components in cell units.
    if (mp.Model != Magnetic_Model::Basis && (has_d_ || mp.Model == Magnetic_Model::Crystal_Magnetic)) Build_Matrices();
  }

  /// Moment of the image; `slot` 0 for the moment itself, otherwise the moment slot whose
  /// derivative is wanted.
  Vec_C Of(const Magnetic_Atom_Type& a, std::int32_t s, std::int32_t slot) const {
    if (mp_.Model == Magnetic_Model::Basis) return Basis_Moment(a, s, slot);
    const std::size_t at = static_cast<std::size_t>(s * std::max(mp_.MagMat, 1) + Set_Of(a) - 1);
    const std::vector<Mat>& matrices = A_.empty() ? mp_.M : A_;
    if (at >= matrices.size()) return {};
    const Mat& m = matrices[at];
    Vec_C v;
    if (slot == 0) {
      v = Apply(m, a.R, a.I, rf_.Kappa, rf_.Drop_I);
    } else {
      const auto k = static_cast<std::size_t>(slot - 6);
      if (k >= 6) return {};
      v = Apply(m, a.DR[k], a.DI[k], rf_.Kappa, rf_.Drop_I);
    }
    for (auto& c : v) c *= rf_.Pref;
    return v;
  }

  /// Whether `slot` is a moment slot of the model.
  bool Moment_Slot(std::int32_t slot) const {
    if (mp_.Model == Magnetic_Model::Basis)
      return (slot >= 6 && slot <= 11) || (slot >= 13 && slot <= 15);
    return slot >= 6 && slot <= 11;
  }

  /// Magnetic phase of atom a under operator s, in cycles.
  double Phase_Of(const Magnetic_Atom_Type& a, std::int32_t s) const {
    if (mp_.Model == Magnetic_Model::Crystal_Magnetic) return 0.0;
    double p = a.P(Atom_Slot::MagPh);
    if (mp_.Model != Magnetic_Model::Basis) {
      const std::size_t at = static_cast<std::size_t>(s * std::max(mp_.MagMat, 1) + Set_Of(a) - 1);
      if (at < mp_.M_Phase.size()) p += mp_.M_Phase[at];
    }
    return rf_.Eps * p;
  }

 private:
  std::int32_t Set_Of(const Magnetic_Atom_Type& a) const {
    return std::clamp(a.Mag, 1, std::max(mp_.MagMat, 1));
  }

  void Build_Matrices() {
    const std::int32_t sets = std::max(mp_.MagMat, 1);
    A_.assign(static_cast<std::size_t>(mp_.Nsym * sets), Mat{});
    for (std::int32_t s = 0; s < mp_.Nsym; ++s)
      for (std::int32_t m = 0; m < sets; ++m) {
        const std::size_t at = static_cast<std::size_t>(s * sets + m);
        Mat a = at < mp_.M.size() ? mp_.M[at] : Mat{};
        if (has_d_) a = orvl::Multiply(a, d_);
        if (mp_.Model == Magnetic_Model::Crystal_Magnetic) {
          // The operators act on components in cell units: L Q (u / L).
          for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) a[i][k] *= mp_.L[i] / mp_.L[k];
        }
        A_[at] = a;
      }
  }

  Vec_C Basis_Moment(const Magnetic_Atom_Type& a, std::int32_t s, std::int32_t slot) const {
    const std::int32_t nb = std::clamp(mp_.N_Bas, 0, 9);
    const std::int32_t set = std::clamp(a.Mag, 1, std::max(mp_.Reps, 1));
    Vec_C m{};
    for (std::int32_t b = 1; b <= nb; ++b) {
      const std::int32_t coef_slot = b <= 6 ? 5 + b : 6 + b;
      if (slot != 0 && slot != coef_slot) continue;
      const double c = slot != 0 ? 1.0 : a.P(coef_slot);
      const std::size_t at = static_cast<std::size_t>((s * std::max(mp_.Reps, 1) + set - 1) * mp_.N_Bas + b - 1);
      if (at >= mp_.Bas.size()) continue;
      const bool imag = mp_.Imag_Ci[static_cast<std::size_t>(b - 1)] == 1;
      const Cd cb = rf_.Pref * c * (imag ? Cd(0.0, -rf_.Eps) : Cd(1.0, 0.0));
      for (int i = 0; i < 3; ++i) {
        const Cd bv(mp_.Bas[at][static_cast<std::size_t>(i)].real(), -rf_.Kappa * mp_.Bas[at][static_cast<std::size_t>(i)].imag());
        m[static_cast<std::size_t>(i)] += cb * bv;
      }
    }
    if (!has_d_) return m;
    Vec_C e{};
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) e[static_cast<std::size_t>(i)] += static_cast<double>(d_[i][k]) * m[static_cast<std::size_t>(k)];
    return e;
  }

  const Magnetic_Phase_Type& mp_;
  const Reflection_Factors& rf_;
  bool has_d_ = false;
  Mat d_{};
  std::vector<Mat> A_;
};

/// Adds to deriv the derivative of the intensity through dF (the atom's change of F).
void Add(std::span<float> deriv, std::int32_t code, float mult, double int_factor, const std::array<double, 3>& gr,
         const std::array<double, 3>& gi, const Vec_C& dF, bool real_only) {
  if (code < 1 || code > static_cast<std::int32_t>(deriv.size())) return;
  double s = 0.0;
  for (int i = 0; i < 3; ++i) {
    s += gr[i] * dF[i].real();
    if (!real_only) s += gi[i] * dF[i].imag();
  }
  deriv[static_cast<std::size_t>(code - 1)] += static_cast<float>(mult * int_factor * s);
}

Magnetic_Result_Type Conical(const Magnetic_Phase_Type& mp, const Magnetic_Reflection_Type& x, std::span<float> deriv) {
  Magnetic_Result_Type res;
  if (!(x.S2 > 0.0f)) return res;  // no scattering vector: no magnetic intensity
  const std::int32_t n = x.N;
  const double s = std::sqrt(static_cast<double>(x.S2));
  const double sigma = Satellite_Sign(mp, n);
  double w = 0.0;
  for (int i = 0; i < 3; ++i) w += mp.Cone_Axis[i] * x.H[i];
  w /= 2.0 * s;
  const double P = n == 0 ? std::fabs(1.0 - w * w) : (1.0 + w * w) / 4.0;
  const std::size_t na = mp.Atoms.size();
  std::vector<std::array<double, 6>> t(na);  // amplitude without Occ, cone factor, c, s', cos, sin
  double A = 0.0, B = 0.0;
  for (std::size_t i = 0; i < na; ++i) {
    const Magnetic_Atom_Type& a = mp.Atoms[i];
    const double alpha = a.P(7) * Deg;
    const double tc = n == 0 ? std::cos(alpha) : std::sin(alpha);
    const double p = n == 0 ? 0.0 : sigma * a.P(8);
    const double arg = Two_Pi * (x.Hkl[0] * a.P(1) + x.Hkl[1] * a.P(2) + x.Hkl[2] * a.P(3) + p);
    const double T0 = Magnetic_Constant * Magnetic_Form_Factor(mp, a.Species, x.S2) *
                      std::exp(-static_cast<double>(a.P(4)) * x.S2);
    const double T = T0 * a.P(5);
    const double m = a.P(6);
    const double c = T * m * tc * std::cos(arg), sp = T * m * tc * std::sin(arg);
    A += c;
    B += sp;
    t[i] = {T0, tc, c, sp, std::cos(arg), std::sin(arg)};
  }
  res.Intensity = static_cast<float>(P * (A * A + B * B) * mp.INT_FACTOR);
  if (!mp.Derivatives || deriv.empty() || na == 0) return res;
  const double g = 2.0 * P * mp.INT_FACTOR;
  const double D2 = (A * A + B * B) * mp.INT_FACTOR;
  const double dP = n == 0 ? -2.0 * w : w / 2.0;
  for (std::size_t i = 0; i < na; ++i) {
    const Magnetic_Atom_Type& a = mp.Atoms[i];
    const auto [T0, tc, c, sp, co, si] = t[i];
    const double T = T0 * a.P(5);
    for (std::int32_t k = 1; k <= 10; ++k) {
      const std::int32_t code = a.Code[static_cast<std::size_t>(k - 1)];
      if (code == 0 || (k >= 9 && i != 0)) continue;
      double d = 0.0;
      const double m = a.P(6);
      const double alpha = a.P(7) * Deg;
      switch (k) {
        case 1: case 2: case 3: d = g * Two_Pi * x.Hkl[static_cast<std::size_t>(k - 1)] * (B * c - A * sp); break;
        case 4: d = -g * x.S2 * (A * c + B * sp); break;
        case 5: d = g * T0 * m * tc * (A * co + B * si); break;
        case 6: d = g * T * tc * (A * co + B * si); break;
        case 7: d = g * T * m * (A * co + B * si) * (n == 0 ? -std::sin(alpha) : std::cos(alpha)) * Deg; break;
        case 8: d = n == 0 ? 0.0 : g * Two_Pi * sigma * (B * c - A * sp); break;
        case 9: {
          double q = 0.0;
          for (int j = 0; j < 3; ++j) q += mp.DAxis_Phi[j] * x.H[j];
          d = D2 * dP * q / (2.0 * s);
          break;
        }
        case 10: {
          double q = 0.0;
          for (int j = 0; j < 3; ++j) q += mp.DAxis_Theta[j] * x.H[j];
          d = D2 * dP * q / (2.0 * s);
          break;
        }
        default: break;
      }
      if (code >= 1 && code <= static_cast<std::int32_t>(deriv.size()))
        deriv[static_cast<std::size_t>(code - 1)] += static_cast<float>(a.Mult[static_cast<std::size_t>(k - 1)] * d);
    }
  }
  return res;
}

}  // namespace

Magnetic_Model Magnetic_Model_Of(Phase_Kind jbt, Symmetry_Input isy, Helix_Model hel) {
  switch (Model_Of(jbt)) {
    case Phase_Kind::Magnetic:
    case Phase_Kind::Crystal_Magnetic:
      if (Model_Of(jbt) == Phase_Kind::Crystal_Magnetic && isy == Symmetry_Input::Magnetic_Group) return Magnetic_Model::Crystal_Magnetic;
      if (hel == Helix_Model::Multi_Helix) return Magnetic_Model::Helical;
      if (isy == Symmetry_Input::Basis_Functions) return Magnetic_Model::Basis;
      return Magnetic_Model::Fourier;
    case Phase_Kind::Conical: return Magnetic_Model::Conical;
    case Phase_Kind::Crystal:
    case Phase_Kind::Magnetic_Spherical:
    case Phase_Kind::Profile_Matching_Fixed:
    case Phase_Kind::Profile_Matching_Fixed_F2:
    case Phase_Kind::Profile_Matching_Variable:
    case Phase_Kind::Profile_Matching_Variable_F2:
    case Phase_Kind::Rigid_Body:
    case Phase_Kind::Rigid_Body_Negative:
    case Phase_Kind::Conical_Negative:
    case Phase_Kind::Symmetry_Modes:
    case Phase_Kind::Magnetic_Symmetry_Modes:
    case Phase_Kind::Modulated:
    case Phase_Kind::Modulated_Spherical:
    case Phase_Kind::Crystal_Magnetic_Spherical:
    case Phase_Kind::Modulated_Crystal_Magnetic:
    case Phase_Kind::Modulated_Crystal_Magnetic_Spherical: return Magnetic_Model::None;
  }
  return Magnetic_Model::None;
}

float Magnetic_Form_Factor(const Species_Slots_Type* slots, std::int32_t nsc, std::int32_t species, float s2) {
  if (!slots || species < 1 || species > N_SPE) return 0.0f;
  const Species_Slots_Type& sl = *slots;
  if (nsc < 0 && species <= -nsc) {
    float f = 0.0f;
    Interp_FF_Table(sl, 2000.0f * std::sqrt(std::max(s2, 0.0f)), species, f);
    return f;
  }
  const auto& c = sl.Coef(species);
  return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) + c[6];
}

float Magnetic_Form_Factor(const Magnetic_Phase_Type& mp, std::int32_t species, float s2) {
  return Magnetic_Form_Factor(mp.Slots, mp.Nsc, species, s2);
}

Magnetic_Result_Type Magnetic_Structure_Factor(const Magnetic_Phase_Type& mp, const Magnetic_Reflection_Type& x,
                                               const Magnetic_Domain_Call_Type& d, std::span<float> deriv,
                                               Crystal_Sf_Work_Type& crystal_work) {
  if (mp.Model == Magnetic_Model::None) return {};
  if (mp.Model == Magnetic_Model::Conical) return Conical(mp, x, deriv);
  Magnetic_Result_Type res;
  Magnetic_Sf_Work_Type& work = crystal_work.Magnetic;
  const bool cm = mp.Model == Magnetic_Model::Crystal_Magnetic;
  const bool want = mp.Derivatives && !deriv.empty();
  // The nuclear part of a crystal-plus-magnetic phase: kind 0 nuclear, 1 magnetic, 2 both.
  if (cm && (x.N == 0 || x.N == 2) && !mp.Mag_Only && x.S2 > 0.0f) {
    Crystal_Phase_Type cp = mp.Nuclear;
    cp.Atoms = mp.Nuclear_Atoms;
    if (!want) cp.N_REFINED = 0;
    res.Nuclear = Crystal_Structure_Factor(cp, x.H, x.S2, false, res.Nuclear_Refl, want ? deriv : std::span<float>(),
                                           crystal_work);
    res.Nuclear_Done = true;
  }
  if (cm && x.N == 0) return res;
  if (!(x.S2 > 0.0f)) return res;  // no scattering vector: no magnetic intensity
  if (!(mp.L[0] > 0.0f && mp.L[1] > 0.0f && mp.L[2] > 0.0f)) return res;  // no cell: nothing to project on
  res.Magnetic = true;
  const double s2 = x.S2;
  std::array<float, 3> h = x.H;
  if (d.Rotation && d.Mode == 'T') {
    const auto& D = *d.Rotation;
    for (int i = 0; i < 3; ++i) h[i] = x.H[0] * D[0][i] + x.H[1] * D[1][i] + x.H[2] * D[2][i];
  }
  const Reflection_Factors rf = Factors_Of(mp, cm ? 0 : x.N, d.Opposite_Chirality);
  const Moment_Model model(mp, rf, d);
  const std::int32_t ns = mp.Nsym;
  const std::size_t na = mp.Atoms.size();
  work.Hs.resize(static_cast<std::size_t>(ns));
  std::vector<double>& ht = work.Ht;
  ht.resize(static_cast<std::size_t>(ns));
  for (std::int32_t s = 0; s < ns; ++s) {
    const auto& R = mp.Rot[static_cast<std::size_t>(s)];
    auto& hs = work.Hs[static_cast<std::size_t>(s)];
    for (int i = 0; i < 3; ++i) hs[i] = h[0] * R[0][i] + h[1] * R[1][i] + h[2] * R[2][i];
    const auto& t = mp.Trans[static_cast<std::size_t>(s)];
    ht[static_cast<std::size_t>(s)] = static_cast<double>(h[0]) * t[0] + static_cast<double>(h[1]) * t[1] +
                                      static_cast<double>(h[2]) * t[2];
  }
  work.E.assign(na * static_cast<std::size_t>(ns), {});
  work.Mu.assign(na * static_cast<std::size_t>(ns), {});
  work.Fj.assign(na, {});
  std::vector<Atom_Phase_Terms> terms(na);
  Vec_C F{};
  for (std::size_t j = 0; j < na; ++j) {
    const Magnetic_Atom_Type& a = mp.Atoms[j];
    Atom_Phase_Terms& at = terms[j];
    const bool moment = cm ? (a.N_t == 1 || a.N_t == 3) : (a.N_t != 0 && a.N_t != 2 && Vector_Selects(mp, a.Vek, x.N));
    if (!moment) continue;
    at.Takes_Part = true;
    std::array<float, 3> r{a.P(1), a.P(2), a.P(3)};
    if (d.Rotation && d.Translation) {
      const auto& D = *d.Rotation;
      std::array<float, 3> q{};
      for (int i = 0; i < 3; ++i) q[i] = D[i][0] * r[0] + D[i][1] * r[1] + D[i][2] * r[2] + (*d.Translation)[i];
      r = q;
    }
    at.F0 = rf.K * std::exp(-static_cast<double>(a.P(Atom_Slot::Biso)) * s2) * Magnetic_Form_Factor(mp, a.Species, x.S2);
    at.F = at.F0 * a.P(Atom_Slot::Occ);
    Vec_C fj{};
    // Basis-function phases keep their coefficients 7 to 9 in the beta slots.
    bool betas = mp.Model != Magnetic_Model::Basis;
    if (betas) {
      betas = false;
      for (std::int32_t q = 13; q <= 18; ++q) betas = betas || a.P(q) != 0.0f;
    }
    for (std::int32_t s = 0; s < ns; ++s) {
      const auto& p = work.Hs[static_cast<std::size_t>(s)];
      const double e = betas ? a.P(13) * p[0] * p[0] + a.P(14) * p[1] * p[1] + a.P(15) * p[2] * p[2] +
                                   2.0 * (a.P(16) * p[0] * p[1] + a.P(17) * p[0] * p[2] + a.P(18) * p[1] * p[2])
                             : 0.0;
      const double T = betas ? std::exp(-e) : 1.0;
      const double arg = Two_Pi * (p[0] * r[0] + p[1] * r[1] + p[2] * r[2] + ht[static_cast<std::size_t>(s)] +
                                   model.Phase_Of(a, s));
      const Cd ph = T * Cd(std::cos(arg), std::sin(arg));
      const Vec_C mu = model.Of(a, s, 0);
      const std::size_t k = j * static_cast<std::size_t>(ns) + static_cast<std::size_t>(s);
      work.E[k] = {static_cast<float>(ph.real()), static_cast<float>(ph.imag())};
      for (int i = 0; i < 3; ++i) {
        work.Mu[k][i] = {static_cast<float>(mu[i].real()), static_cast<float>(mu[i].imag())};
        fj[i] += mu[i] * ph;
      }
    }
    for (int i = 0; i < 3; ++i) {
      work.Fj[j][i] = {static_cast<float>(fj[i].real()), static_cast<float>(fj[i].imag())};
      F[i] += at.F * fj[i];
    }
  }
  // Phases whose only real part counts: the centre factor 2 (the Shubnikov centre for a
  // crystal-plus-magnetic phase).
  const bool real_only = cm ? mp.Cen == 2 : rf.Cen == 2;
  std::array<double, 3> re{F[0].real(), F[1].real(), F[2].real()}, im{F[0].imag(), F[1].imag(), F[2].imag()};
  std::array<double, 3> gr{}, gi{};
  double v = Perpendicular(mp, h, s2, re, gr);
  if (!real_only) v += Perpendicular(mp, h, s2, im, gi);
  res.Intensity = static_cast<float>(mp.INT_FACTOR * v);
  for (int i = 0; i < 3; ++i)
    res.Mhv[static_cast<std::size_t>(i)] =
        std::complex<float>(static_cast<float>(mp.SF_FACTOR * re[i]),
                            rf.Real_Only_Mhv ? 0.0f : static_cast<float>(mp.SF_FACTOR * im[i]));
  if (!want) return res;
  // Derivatives of the intensity by the refined slots of each atom.
  for (std::size_t j = 0; j < na; ++j) {
    const Magnetic_Atom_Type& a = mp.Atoms[j];
    const Atom_Phase_Terms& at = terms[j];
    if (!at.Takes_Part) continue;
    const std::size_t base = j * static_cast<std::size_t>(ns);
    const auto Fj = [&](std::int32_t i) { return Cd(work.Fj[j][i].real(), work.Fj[j][i].imag()); };
    // Positions: with a domain translation the derivatives go back through x' = D x + t.
    bool positions = false;
    for (int q = 0; q < 3; ++q) positions = positions || a.Code[static_cast<std::size_t>(q)] != 0;
    if (positions) {
      std::array<Vec_C, 3> dx{};
      for (std::int32_t s = 0; s < ns; ++s) {
        const std::size_t k = base + static_cast<std::size_t>(s);
        const Cd e(work.E[k].real(), work.E[k].imag());
        for (int q = 0; q < 3; ++q) {
          const Cd fac = Cd(0.0, Two_Pi * work.Hs[static_cast<std::size_t>(s)][q]) * e * at.F;
          for (int i = 0; i < 3; ++i) dx[q][i] += Cd(work.Mu[k][i].real(), work.Mu[k][i].imag()) * fac;
        }
      }
      if (d.Rotation && d.Translation) {
        const auto& D = *d.Rotation;
        std::array<Vec_C, 3> back{};
        for (int q = 0; q < 3; ++q)
          for (int p = 0; p < 3; ++p)
            for (int i = 0; i < 3; ++i) back[q][i] += static_cast<double>(D[p][q]) * dx[p][i];
        dx = back;
      }
      for (int q = 0; q < 3; ++q)
        Add(deriv, a.Code[static_cast<std::size_t>(q)], a.Mult[static_cast<std::size_t>(q)], mp.INT_FACTOR, gr, gi,
            dx[q], real_only);
    }
    if (a.Code[Atom_Slot::Biso - 1] != 0) {
      Vec_C dF{};
      for (int i = 0; i < 3; ++i) dF[i] = -s2 * at.F * Fj(i);
      Add(deriv, a.Code[Atom_Slot::Biso - 1], a.Mult[Atom_Slot::Biso - 1], mp.INT_FACTOR, gr, gi, dF, real_only);
    }
    if (a.Code[Atom_Slot::Occ - 1] != 0) {
      Vec_C dF{};
      for (int i = 0; i < 3; ++i) dF[i] = at.F0 * Fj(i);
      Add(deriv, a.Code[Atom_Slot::Occ - 1], a.Mult[Atom_Slot::Occ - 1], mp.INT_FACTOR, gr, gi, dF, real_only);
    }
    if (!cm && a.Code[Atom_Slot::MagPh - 1] != 0) {
      Vec_C dF{};
      for (int i = 0; i < 3; ++i) dF[i] = Cd(0.0, Two_Pi * rf.Eps) * at.F * Fj(i);
      Add(deriv, a.Code[Atom_Slot::MagPh - 1], a.Mult[Atom_Slot::MagPh - 1], mp.INT_FACTOR, gr, gi, dF, real_only);
    }
    for (std::int32_t slot = 6; slot <= 15; ++slot) {
      const std::int32_t code = a.Code[static_cast<std::size_t>(slot - 1)];
      if (code == 0 || !model.Moment_Slot(slot) || (cm && slot > 8)) continue;
      Vec_C dF{};
      for (std::int32_t s = 0; s < ns; ++s) {
        const std::size_t k = base + static_cast<std::size_t>(s);
        const Cd e(work.E[k].real(), work.E[k].imag());
        const Vec_C dm = model.Of(a, s, slot);
        for (int i = 0; i < 3; ++i) dF[i] += at.F * dm[i] * e;
      }
      Add(deriv, code, a.Mult[static_cast<std::size_t>(slot - 1)], mp.INT_FACTOR, gr, gi, dF, real_only);
    }
  }
  return res;
}

}  // namespace ks
