// superspace_structure_factors.cpp
// Structure factors of modulated phases in superspace. For each atom and operator the
// transformed internal index selects one coefficient of the moment's harmonic expansion
// (the harmonic whose coefficient vector it equals, its conjugate for the opposite vector,
// the constant moment otherwise); the nuclear part is the average structure at the main
// reflections. The sums that the derivatives need are gathered in the same operator loop.
//
// Two limits are taken where a quotient would have none: the occupancy derivatives use the
// factors without the occupancy, and the modulus derivatives of spherical amplitudes use
// the unit vector of their angles, so an occupancy or a modulus of 0 has finite derivatives.
#include "refinement/structure_factors/superspace_structure_factors.hpp"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/rational/rational_arithmetic.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/dims/superspace_state.hpp"
#include "refinement/structure_factors/magnetic_structure_factors.hpp"
#include "refinement/structure_factors/structure_factor_entries.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {

namespace {

using C = std::complex<float>;
using CVec = std::array<C, 3>;
using Vec3 = std::array<float, 3>;
// Enters the position derivatives: the phase is 2 pi g·x, so each derivative by x_i brings down a
// factor 2 pi g_i.
constexpr float Two_Pi = 2.0f * std::numbers::pi_v<float>;
// Angles in the atom slots are in degrees. The factor appears in the trigonometric arguments and
// again in the angle derivatives, which are therefore per degree as the slots are.
constexpr double Deg = std::numbers::pi / 180.0;
/// Magnetic scattering constant (r0 gamma / 2 in 1e-12 cm).
constexpr double K_Magnetic = 0.2695420;

// Applies an integer operator matrix to a complex vector. The matrix is real, so the real and
// imaginary parts transform independently and the conjugate may be taken before or after.
CVec Act(const std::array<std::array<std::int32_t, 3>, 3>& P, const CVec& m) {
  CVec r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i] += static_cast<float>(P[i][j]) * m[j];
  return r;
}

// Accumulates a += f b with a complex weight. Real weights such as the form factor product pass
// through the same path.
void Add(CVec& a, const CVec& b, C f) {
  for (int i = 0; i < 3; ++i) a[i] += f * b[i];
}

/// Cell components (along unit axis vectors) of a Cartesian vector.
std::array<double, 3> To_Cell(const orvl::Cell_Type& cell, const std::array<double, 3>& v) {
  std::array<double, 3> r{};
  for (int i = 0; i < 3; ++i) {
    double s = 0.0;
    for (int j = 0; j < 3; ++j) s += cell.Orth_Cr_cel[i][j] * v[j];
    // The matrix product gives fractional coordinates, and the cell length turns each into a
    // length along its unit axis: a fraction of 0.5 on an axis of 8 becomes 4.
    r[i] = cell.Cell_Len[i] * s;
  }
  return r;
}

/// m (sin t cos p, sin t sin p, cos t) and its derivatives by p and t (per degree).
struct Spherical_Type {
  // V, D_Phi and D_Theta all scale with the modulus, while Unit does not, so it still gives a
  // direction when the modulus is 0. All four are Cartesian until To_Cell is applied.
  std::array<double, 3> V{}, Unit{}, D_Phi{}, D_Theta{};
};
// For m = 2, phi = 0, theta = 90 the unit vector is (1, 0, 0) and V is (2, 0, 0). D_Phi is then
// (0, 0.0349, 0) and D_Theta (0, 0, -0.0349), both per degree.
Spherical_Type Spherical(double m, double phi, double theta) {
  const double sp = std::sin(phi * Deg), cp = std::cos(phi * Deg), st = std::sin(theta * Deg), ct = std::cos(theta * Deg);
  Spherical_Type s;
  s.Unit = {st * cp, st * sp, ct};
  for (int i = 0; i < 3; ++i) s.V[i] = m * s.Unit[i];
  s.D_Phi = {-m * st * sp * Deg, m * st * cp * Deg, 0.0};
  s.D_Theta = {m * ct * cp * Deg, m * ct * sp * Deg, -m * st * Deg};
  return s;
}

/// The moment table row of an atom from its slots.
Superspace_Moment_Row_Type Moment_Row(const Sf_Atom_Type& at, Phase_Kind jbt, std::int32_t nq,
                                      const orvl::Cell_Type& cell) {
  Superspace_Moment_Row_Type row;
  // Reads three consecutive slots as modulus, phi and theta. The returned vector is already in
  // cell components, but the derivatives are stored Cartesian and are converted later by
  // Load_Superspace_Phase. Part 0 is the constant or cosine vector, part 1 the sine vector.
  const auto cart = [&](std::int32_t slot, std::int32_t order, int part) {
    const Spherical_Type s = Spherical(at.P(slot), at.P(slot + 1), at.P(slot + 2));
    row.D_Phi[static_cast<std::size_t>(order)][static_cast<std::size_t>(part)] = s.D_Phi;
    row.D_Theta[static_cast<std::size_t>(order)][static_cast<std::size_t>(part)] = s.D_Theta;
    return To_Cell(cell, s.V);
  };
  // A positive Jbt holds components along the cell axes in the slots, which are used as they
  // stand; otherwise the slots are spherical and go through cart.
  if (Is_Positive(jbt)) {
    for (int i = 0; i < 3; ++i) row.M[0][i] = C(at.P(Atom_Slot::Moment_1 + i), 0.0f);
  } else {
    const auto m0 = cart(Atom_Slot::Moment_1, 0, 0);
    for (int i = 0; i < 3; ++i) row.M[0][i] = C(static_cast<float>(m0[i]), 0.0f);
  }
  // The first harmonic is filled even when nq is 0, and the upper bound keeps n inside the slots
  // and the table. An unused entry does no harm, since the selection loop runs to Nq.
  for (std::int32_t n = 1; n <= std::min(std::max(nq, 1), Atom_Slot::Max_Harmonics); ++n) {
    // Each harmonic takes six slots: base + 1 to base + 3 for the cosine vector and base + 4 to
    // base + 6 for the sine vector. For n = 2 these are offsets 7 to 9 and 10 to 12 from
    // Moment_Harmonic.
    const std::int32_t base = Atom_Slot::Moment_Harmonic + 6 * (n - 1);
    std::array<double, 3> c{}, s{};
    if (Is_Positive(jbt)) {
      for (int i = 0; i < 3; ++i) {
        c[i] = at.P(base + 1 + i);
        s[i] = at.P(base + 4 + i);
      }
    } else {
      c = cart(base + 1, n, 0);
      s = cart(base + 4, n, 1);
    }
    // C cos a + S sin a equals (C + iS)/2 exp(-ia) plus its conjugate, hence the halves. A cosine
    // amplitude of 3 and a sine amplitude of 4 are stored as 1.5 + 2i. The derivative sums DC and
    // DS carry the same factor 0.5.
    for (int i = 0; i < 3; ++i)
      row.M[static_cast<std::size_t>(n)][i] = C(static_cast<float>(0.5 * c[i]), static_cast<float>(0.5 * s[i]));
  }
  return row;
}

// Kind 3 is both magnetic and anisotropic: the nuclear derivatives test for 2 or 3 to decide on
// the beta slots.
bool Magnetic_Atom(std::int32_t n_t) { return n_t == 1 || n_t == 3; }

/// The per-atom sums of one reflection that the derivatives read.
struct Atom_Sums_Type {
  // These sums run over the operators and leave out the scattering factor, isotropic factor and
  // occupancy. The weights are applied afterwards, so a derivative can exchange one weight without
  // repeating the operator loop. B stays 0 unless Cen is 1.
  float A = 0.0f, B = 0.0f;       ///< nuclear cosine and sine sums
  float f = 0.0f, fpp = 0.0f;     ///< scattering factor and f''
  float T = 1.0f;                 ///< isotropic temperature factor
  float Fm = 0.0f;                ///< magnetic form factor
  Vec3 SA{}, SB{};                ///< position derivative sums
  std::array<float, 6> YA{}, YB{};  ///< beta derivative sums
  CVec F{};                       ///< sum of P M z
  std::array<CVec, 3> DX{};       ///< dF/dx_i
  std::array<CVec, 6> DB{};       ///< dF/dbeta_u
  std::array<CVec, 3> D0{};       ///< dF/dM0_k
  // Indexed by harmonic number minus one, whereas the moment table keeps the constant moment at 0
  // and harmonic n at n.
  std::array<std::array<CVec, 3>, 4> DC{}, DS{};  ///< dF/dC_n,k and dF/dS_n,k
};

}  // namespace

// An index out of range leaves the state untouched. The steps depend on each other: D fixes the
// block sizes, the atoms must be stored before their slots are copied, and the moment table needs
// the atoms, Nq and the pattern's cell.
void Load_Superspace_Phase(Model_Type& model, Superspace_State_Type& superspace, std::int32_t pat, std::int32_t phase) {
  if (phase < 1 || phase > NPHT || pat < 1 || pat > NPATT) return;
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  Superspace_Sf_Phase_Type& ph = superspace.Phases[static_cast<std::size_t>(phase - 1)];
  // Starting from a default record matters because operators and translations are appended below;
  // without the reset a second load would add to the first one's operators.
  ph = Superspace_Sf_Phase_Type{};
  ph.Loaded = true;
  ph.Pattern = pat;
  ph.Jbt = pd.Items.Jbt;
  const SUPERSPACEGROUP_TYPE& g = pd.Superspace_Group.Group;
  // An operator matrix has three position rows, D internal rows and one more row and column for
  // the translation. An Op_Dim of 5 gives D = 1, with the translation in column 4 counted from 0.
  ph.D = std::max(g.Op_Dim - 4, 0);
  const std::int32_t D = ph.D;
  const Kvect_Info_Type& kv = pd.Kvect_Info;
  // The harmonic vectors are usable only when they have as many components as there are internal
  // dimensions. With Nq = 0 no harmonic can be selected, and each operator uses the constant
  // moment.
  ph.Nq = kv.Nk == D ? std::clamp(kv.Nq, 0, Atom_Slot::Max_Harmonics) : 0;
  // Harmonic n occupies D consecutive entries from (n - 1) D. Coefficients that the source list
  // does not supply stay 0.
  ph.Q.assign(static_cast<std::size_t>(ph.Nq * D), 0);
  for (std::size_t i = 0; i < ph.Q.size() && i < kv.Q_Coeff.size(); ++i) ph.Q[i] = kv.Q_Coeff[i];
  for (std::int32_t s = 0; s < std::min<std::int32_t>(g.Multip, static_cast<std::int32_t>(g.Op.size())); ++s) {
    const SYMM_OPER_TYPE& op = g.Op[static_cast<std::size_t>(s)];
    const orvl::Rational_Matrix_Type& m = op.Matrix;
    // The blocks below are read up to row D + 2 and column D + 3, so an operator of another shape
    // is left out.
    if (m.Rows != D + 4 || m.Columns != D + 4) continue;
    Superspace_Operator_Type o;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        o.R[i][j] = orvl::Rational_To_Int(m(i, j));
        // A moment is an axial vector: it turns with the determinant times R and changes sign
        // under time inversion. For the inversion without time reversal, (-1)(-1) on the diagonal
        // gives the identity, so the moment is unchanged.
        o.P[i][j] = op.Time_Inv * op.Rot_Det * o.R[i][j];
      }
    o.RM.assign(static_cast<std::size_t>(3 * D), 0);
    o.E.assign(static_cast<std::size_t>(D * D), 0);
    // RM says how an internal coordinate mixes with the three positions, E how the internal
    // coordinates mix among themselves. Both are stored by rows, with 3 and D columns.
    for (std::int32_t i = 0; i < D; ++i) {
      for (int j = 0; j < 3; ++j) o.RM[static_cast<std::size_t>(3 * i + j)] = orvl::Rational_To_Int(m(3 + i, j));
      for (std::int32_t j = 0; j < D; ++j) o.E[static_cast<std::size_t>(D * i + j)] = orvl::Rational_To_Int(m(3 + i, 3 + j));
    }
    // Three position translations come first, then the D internal ones, the same order as the
    // indices of a reflection record, so the two can be multiplied term by term.
    for (std::int32_t i = 0; i < 3 + D; ++i) o.T.push_back(orvl::Rational_To_Real(m(i, D + 3)));
    ph.Ops.push_back(std::move(o));
  }
  // The atoms of the phases lie one after another in the store. With 3 and 5 atoms in the first
  // two phases, the third begins after offset 8. The clamp below keeps offset + n within NATS.
  std::int32_t offset = 0;
  for (std::int32_t q = 1; q < phase; ++q) offset += model.NATM(q);
  const std::int32_t n = std::clamp(model.NATM(phase), 0, NATS - offset);
  Store_Atoms(model, pat, offset, n, ph.Atoms, false);
  // All three conditions are needed: something is refined, the job is a least-squares one, and the
  // phase is not held fixed. Otherwise codes and multipliers are not copied.
  ph.Derivatives = model.NPAR_REFINED != 0 && Is_Least_Squares(model.RUN_ITEMS.Cry) && pd.Items.PHASE_FIXED == 0;
  for (std::int32_t j = 1; j <= n; ++j) {
    Sf_Atom_Type& at = ph.Atoms[static_cast<std::size_t>(j - 1)];
    for (std::int32_t q = 1; q <= NAT_P; ++q) {
      const Param_Slot_Type& slot = model.ATOM_PARAMS(offset + j, q);
      at.Par[static_cast<std::size_t>(q - 1)] = slot.Value;
      if (!ph.Derivatives) continue;
      at.Code[static_cast<std::size_t>(q - 1)] = slot.Number;
      // Number 0 marks a slot that is not refined; its multiplier stays 0 and the derivative loops
      // skip it by its code.
      at.Mult[static_cast<std::size_t>(q - 1)] = slot.Number != 0 ? Full_Slot_Multiplier(model, slot) : 0.0f;
    }
  }
  ph.Nuclear = pd.Items.MAG_ONLY == 0;
  ph.Magnetic = pd.Items.NUC_ONLY == 0;
  // A value of 1 is treated as a structure without a centre, for which the sine and imaginary
  // parts are kept. Codes below 1 are raised to it.
  ph.Cen = std::max(1, pd.Space_Group.Centric_Code);
  const Phase_Pattern_Items_Type& pp = model.Phase_Pattern_Data(phase, pat).Items;
  ph.Irf = pp.Irf;
  ph.Nsc = model.Pattern_Data_Set(pat).Items.Nsc;
  ph.Fou = model.Pattern_Data_Set(pat).Items.Fou;
  ph.Rpa = model.RUN_ITEMS.Rpa;
  // The moment table in the phase's cell of this pattern.
  const auto& cp = model.Phase_Pattern_Data(phase, pat).Pattern_Cell;
  // A copy, so that the cell of the pattern can replace the metrics here without changing the
  // phase's own cell. The replacement needs all three lengths positive.
  orvl::Cell_Type cell = pd.Cell;
  if (cp[0] > 0.0f && cp[1] > 0.0f && cp[2] > 0.0f)
    orvl::Set_Cell_Metrics({cp[0], cp[1], cp[2]}, {cp[3], cp[4], cp[5]}, cell, "A");
  Superspace_Moment_Table_Type& t = ph.Table;
  for (int i = 0; i < 3; ++i) {
    t.Length[static_cast<std::size_t>(i)] = cell.Cell_Len[static_cast<std::size_t>(i)];
    t.Cosine[static_cast<std::size_t>(i)] = orvl::Cos_Deg_sp(cell.Cell_Ang[static_cast<std::size_t>(i)]);
  }
  t.Derivatives = ph.Derivatives && Is_Negative(ph.Jbt);
  // One row per atom, including non-magnetic ones whose row keeps its defaults, so the same index
  // serves Atoms and Rows.
  t.Rows.resize(ph.Atoms.size());
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j)
    if (Magnetic_Atom(ph.Atoms[j].N_t)) t.Rows[j] = Moment_Row(ph.Atoms[j], ph.Jbt, ph.Nq, cell);
  // The spherical derivatives are turned into cell components once, like the moments.
  if (t.Derivatives)
    for (auto& row : t.Rows)
      for (auto* d : {&row.D_Phi, &row.D_Theta})
        for (auto& order : *d)
          for (auto& v : order) v = To_Cell(cell, v);
  // Kept for the modulus derivatives, which convert a unit vector at each reflection and must use
  // the same cell as the table.
  t.Cell = cell;
}

// Expects the phase to be loaded. It first sums over atoms and operators, then forms both
// intensities, and last applies the chain rule, since the derivatives need the finished totals.
// Nuclear and magnetic contributions are added to the same entries of d0.
Superspace_Intensity_Type Superspace_Structure_Factor(Reflections_Type& reflections,
                                                      Structure_Factors_State_Type& structure_factors,
                                                      Superspace_State_Type& superspace, std::int32_t pat,
                                                      std::int32_t r, std::int32_t phase,
                                                      const std::array<float, 3>& hkl, float s2, std::span<float> d0) {
  Superspace_Intensity_Type out;
  if (phase < 1 || phase > NPHT) return out;
  const Superspace_Sf_Phase_Type& ph = superspace.Phases[static_cast<std::size_t>(phase - 1)];
  const std::int32_t ihkl = reflections.IHKL(r, pat);
  const SREFLECT_TYPE* rec = superspace.Record(phase, pat, ihkl);
  const std::int32_t D = ph.D;
  const bool mag_flag = rec && rec->Scatter_Kind != 0;
  // Cleared before any early return, so that a reflection without a magnetic part does not keep
  // the vector of an earlier calculation.
  for (int i = 1; i <= 3; ++i) reflections.Mhv(i, r, pat) = C{};
  // The indices are read up to position 2 + D, so a shorter record gives zero intensities, as do a
  // missing record and a phase without atoms.
  if (!rec || static_cast<std::int32_t>(rec->Indices.size()) < 3 + D || ph.Atoms.empty()) return out;
  const bool derivs = ph.Derivatives && !d0.empty();
  const Species_Slots_Type& sl = structure_factors.SPECIES_SLOTS(pat);
  const std::vector<std::int32_t>& H = rec->Indices;
  const Superspace_Moment_Table_Type& tab = ph.Table;
  // The abscissa of the tabulated form factors: as s2 is (sin(theta)/lambda)^2, this is 1000/d.
  // For s2 = 0.0625 it is 500. The lower bound keeps the square root real.
  const float u = 2000.0f * std::sqrt(std::max(s2, 0.0f));
  std::vector<Atom_Sums_Type> sums(ph.Atoms.size());
  double Sum1 = 0.0, Sum2 = 0.0, Sum3 = 0.0, Sum4 = 0.0;
  CVec FM{};
  bool selected_last = false;
  std::vector<std::int32_t> mp(static_cast<std::size_t>(D));
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
    const Sf_Atom_Type& at = ph.Atoms[j];
    Atom_Sums_Type& a = sums[j];
    a.T = std::exp(-at.P(Atom_Slot::Biso) * s2);
    const float occ = at.P(Atom_Slot::Occ);
    if (ph.Nuclear) {
      const std::int32_t k = at.Species[0];
      if (k >= 1 && k <= N_SPE) {
        // With a negative Nsc the first -Nsc species are interpolated from tables: Nsc = -2 covers
        // species 1 and 2. The others use the exponential coefficients. Fp is added in both cases.
        if (ph.Nsc < 0 && k <= -ph.Nsc) {
          float v = 0.0f;
          Interp_FF_Table(sl, u, k, v);
          a.f = v + sl.Fp(k);
        } else {
          const auto& c = sl.Coef(k);
          a.f = c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) +
                c[6] * std::exp(-c[7] * s2) + c[8] + sl.Fp(k);
        }
        a.fpp = sl.Fpp(k);
      }
    }
    const bool mag_atom = ph.Magnetic && Magnetic_Atom(at.N_t) && j < tab.Rows.size();
    if (mag_atom) {
      const std::int32_t k = at.Species[1];
      if (k >= 1 && k <= N_SPE) {
        if (ph.Nsc < 0 && k <= -ph.Nsc) {
          Interp_FF_Table(sl, u, k, a.Fm);
        } else {
          const auto& c = sl.Coef(k);
          a.Fm = c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) + c[6];
        }
      }
    }
    const Vec3 x{at.P(Atom_Slot::X), at.P(Atom_Slot::Y), at.P(Atom_Slot::Z)};
    const float b[6] = {at.P(Atom_Slot::Beta11), at.P(Atom_Slot::Beta11 + 1), at.P(Atom_Slot::Beta11 + 2),
                        at.P(Atom_Slot::Beta11 + 3), at.P(Atom_Slot::Beta11 + 4), at.P(Atom_Slot::Beta11 + 5)};
    for (const Superspace_Operator_Type& op : ph.Ops) {
      // The indices are multiplied from the left by the operator blocks: hp is h R, e is m RM and
      // mp is m E.
      std::array<std::int32_t, 3> hp{}, e{};
      for (int jj = 0; jj < 3; ++jj) {
        for (int i = 0; i < 3; ++i) hp[jj] += H[static_cast<std::size_t>(i)] * op.R[i][jj];
        for (std::int32_t i = 0; i < D; ++i) e[jj] += H[static_cast<std::size_t>(3 + i)] * op.RM[static_cast<std::size_t>(3 * i + jj)];
      }
      for (std::int32_t jj = 0; jj < D; ++jj) {
        mp[static_cast<std::size_t>(jj)] = 0;
        for (std::int32_t i = 0; i < D; ++i)
          mp[static_cast<std::size_t>(jj)] += H[static_cast<std::size_t>(3 + i)] * op.E[static_cast<std::size_t>(D * i + jj)];
      }
      // Harmonics are tried in order and the first match wins. For D = 1, a harmonic vector of 1
      // and m = 1, an operator with E = -1 gives mp = -1, so harmonic 1 is chosen with sigma = -1
      // and its coefficient is conjugated.
      std::int32_t sel = 0;
      float sigma = 1.0f;
      for (std::int32_t n = 1; n <= ph.Nq && sel == 0; ++n) {
        bool plus = true, minus = true;
        for (std::int32_t i = 0; i < D; ++i) {
          const std::int32_t q = ph.Q[static_cast<std::size_t>((n - 1) * D + i)];
          plus = plus && mp[static_cast<std::size_t>(i)] == q;
          minus = minus && mp[static_cast<std::size_t>(i)] == -q;
        }
        if (plus) {
          sel = n;
        } else if (minus) {
          sel = n;
          sigma = -1.0f;
        }
      }
      selected_last = sel != 0;
      // The coefficient of x in the phase: h' + e for a selected harmonic, h' otherwise.
      Vec3 g{static_cast<float>(hp[0]), static_cast<float>(hp[1]), static_cast<float>(hp[2])};
      float phi = 0.0f;
      if (sel != 0) {
        // A selected harmonic takes the translations of all 3 + D coordinates, the internal ones
        // weighted by the satellite indices; the other branch uses the three position translations
        // alone.
        for (std::int32_t i = 0; i < 3 + D; ++i) phi += static_cast<float>(H[static_cast<std::size_t>(i)]) * op.T[static_cast<std::size_t>(i)];
        for (int i = 0; i < 3; ++i) g[i] += static_cast<float>(e[i]);
      } else {
        for (int i = 0; i < 3; ++i) phi += static_cast<float>(H[static_cast<std::size_t>(i)]) * op.T[static_cast<std::size_t>(i)];
      }
      for (int i = 0; i < 3; ++i) phi += g[i] * x[i];
      // The order is that of the beta slots: 11, 22, 33, 12, 13, 23. The last three stand for two
      // equal off-diagonal terms, hence the factor 2 in the exponent and in each of their
      // derivatives.
      const float c6[6] = {static_cast<float>(hp[0] * hp[0]), static_cast<float>(hp[1] * hp[1]),
                           static_cast<float>(hp[2] * hp[2]), static_cast<float>(hp[0] * hp[1]),
                           static_cast<float>(hp[0] * hp[2]), static_cast<float>(hp[1] * hp[2])};
      const float ta = std::exp(-(b[0] * c6[0] + b[1] * c6[1] + b[2] * c6[2] + 2.0f * (b[3] * c6[3] + b[4] * c6[4] + b[5] * c6[5])));
      const float ang = static_cast<float>(2.0 * std::numbers::pi * phi);
      const float ca = std::cos(ang), sa = std::sin(ang);
      if (ph.Nuclear && sel == 0) {
        a.A += ta * ca;
        if (ph.Cen == 1) a.B += ta * sa;
        if (derivs) {
          for (int i = 0; i < 3; ++i) {
            // Cosine and sine change places on differentiation. The common factor 2 pi, and the
            // minus sign of the cosine sum, are put in where SA and SB are used.
            a.SA[i] += ta * g[i] * sa;
            if (ph.Cen == 1) a.SB[i] += ta * g[i] * ca;
          }
          for (int q = 0; q < 6; ++q) {
            a.YA[q] += ta * c6[q] * ca;
            if (ph.Cen == 1) a.YB[q] += ta * c6[q] * sa;
          }
        }
      }
      if (!mag_atom) continue;
      const C z(ta * ca, ta * sa);
      const std::array<CVec, 5>& M = tab.Rows[j].M;
      CVec m = M[static_cast<std::size_t>(sel)];
      if (sigma < 0.0f)
        for (C& v : m) v = std::conj(v);
      const CVec pm = Act(op.P, m);
      Add(a.F, pm, z);
      if (!derivs) continue;
      // The derivative of exp(2 pi i g·x) by x_i multiplies the term by 2 pi i g_i.
      for (int i = 0; i < 3; ++i) Add(a.DX[i], pm, C(0.0f, Two_Pi * g[i]) * z);
      for (int q = 0; q < 6; ++q) Add(a.DB[q], pm, -c6[q] * (q < 3 ? 1.0f : 2.0f) * z);
      for (int k = 0; k < 3; ++k) {
        CVec ek{};
        ek[k] = 1.0f;
        // Acting on a unit vector picks column k of P, which is the change of the transformed
        // moment per unit of component k.
        const CVec pe = Act(op.P, ek);
        if (sel == 0) {
          Add(a.D0[k], pe, z);
        } else {
          Add(a.DC[static_cast<std::size_t>(sel - 1)][k], pe, 0.5f * z);
          // The sine amplitude is the imaginary part of the coefficient, so conjugation turns its
          // sign: the factor is i/2 for sigma = 1 and -i/2 for sigma = -1. The cosine amplitude
          // has 1/2 in both cases.
          Add(a.DS[static_cast<std::size_t>(sel - 1)][k], pe, C(0.0f, 0.5f * sigma) * z);
        }
      }
    }
    if (ph.Nuclear && !selected_last) {
      const double w = a.f * a.T * occ, wpp = a.fpp * a.T * occ;
      Sum1 += w * a.A;
      Sum2 += wpp * a.A;
      if (ph.Cen == 1) {
        Sum3 += wpp * a.B;
        Sum4 += w * a.B;
      }
    }
    if (mag_atom) {
      const float gj = static_cast<float>(a.Fm * a.T * occ * K_Magnetic);
      Add(FM, a.F, gj);
    }
  }
  const bool satellite = selected_last;
  const bool single = Is_Integrated_List(ph.Irf);
  if (ph.Nuclear && !satellite) {
    // The real and imaginary parts of (f + i f'')(A + iB), summed over the atoms: fA - f''B and
    // f''A + fB.
    const double fr = Sum1 - Sum3, fi = Sum2 + Sum4;
    reflections.ASFA(r, pat) = static_cast<float>(fr);
    reflections.BSFA(r, pat) = static_cast<float>(fi);
    if ((Writes_Fourier_File(ph.Fou) || Writes_Structure_Files(ph.Rpa)) && reflections.FHASEN.Allocated()) {
      double p = std::atan2(fi, fr);
      // Brings the angle from atan2 into the range from 0 to 2 pi, in radians.
      if (p < 0.0) p += 2.0 * std::numbers::pi;
      reflections.FHASEN(r, pat) = static_cast<float>(p);
    }
    // The sum of four squares is the mean over h and -h, whose cross terms cancel. With sums 3, 1,
    // 1, 2 one mate gives 2² + 3² = 13 and the other 4² + 1² = 17; the squares add to 15.
    out.Nuclear = static_cast<float>(single ? fr * fr + fi * fi : Sum1 * Sum1 + Sum2 * Sum2 + Sum3 * Sum3 + Sum4 * Sum4);
  }
  const bool magnetic = ph.Magnetic && mag_flag;
  const Vec3 L = tab.Length, cs = tab.Cosine;
  const auto part_of = [&](int im) {
    Vec3 v{};
    for (int i = 0; i < 3; ++i) v[i] = im ? FM[i].imag() : FM[i].real();
    return v;
  };
  // Dividing by the cell length turns a component along a unit axis into a fractional one, so the
  // sum is the scalar product of the scattering vector with v.
  const auto q_dot = [&](const Vec3& v) { return hkl[0] * v[0] / L[0] + hkl[1] * v[1] / L[1] + hkl[2] * v[2] / L[2]; };
  // The projection divides by s2, so the reflection at the origin gets no magnetic intensity.
  if (magnetic && s2 > 0.0f) {
    for (int im = 0; im < (ph.Cen == 1 ? 2 : 1); ++im) {
      const Vec3 v = part_of(im);
      // The squared length on axes that need not be orthogonal; the cosines of alpha, beta and
      // gamma couple the components.
      const float f2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + 2.0f * cs[2] * v[0] * v[1] +
                       2.0f * cs[1] * v[0] * v[2] + 2.0f * cs[0] * v[1] * v[2];
      const float qf = q_dot(v);
      // Only the part of the vector perpendicular to the scattering vector scatters. Its squared
      // length is f2 - (H·v)²/|H|², and |H|² is 4 s2, which gives the factor 0.25/s2.
      out.Magnetic += f2 - qf * qf * 0.25f / s2;
    }
    for (int i = 1; i <= 3; ++i) reflections.Mhv(i, r, pat) = FM[static_cast<std::size_t>(i - 1)];
  }
  if (!derivs) return out;
  // Codes count from 1, so parameter n lands in d0[n - 1]. A code outside the span is ignored, and
  // slots that share a code add up.
  const auto add = [&](std::int32_t code, float v) {
    if (code >= 1 && code <= static_cast<std::int32_t>(d0.size())) d0[static_cast<std::size_t>(code - 1)] += v;
  };
  // Nuclear derivatives: the main reflections only.
  if (ph.Nuclear && !satellite) {
    const double fr = Sum1 - Sum3, fi = Sum2 + Sum4;
    for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
      const Sf_Atom_Type& at = ph.Atoms[j];
      const Atom_Sums_Type& a = sums[j];
      const float occ = at.P(Atom_Slot::Occ);
      const float w = a.f * a.T * occ, wpp = a.fpp * a.T * occ;
      // d(S1..S4) = (w dA, w'' dA, w'' dB, w dB), with the weights given for each slot.
      const auto dI = [&](float ww, float wwpp, float dA, float dB) {
        const double d1 = ww * dA, d2 = wwpp * dA, d3 = wwpp * dB, d4 = ww * dB;
        if (single) return static_cast<float>(2.0 * (fr * (d1 - d3) + fi * (d2 + d4)));
        return static_cast<float>(2.0 * (Sum1 * d1 + Sum2 * d2 + Sum3 * d3 + Sum4 * d4));
      };
      const bool aniso = at.N_t == 2 || at.N_t == 3;
      for (std::int32_t p = 1; p <= Atom_Slot::Beta23; ++p) {
        const auto i = static_cast<std::size_t>(p - 1);
        if (at.Code[i] == 0) continue;
        float v = 0.0f;
        if (p <= 3)
          v = dI(w, wpp, -Two_Pi * a.SA[i], Two_Pi * a.SB[i]);
        else if (p == Atom_Slot::Biso)
          v = dI(w, wpp, -s2 * a.A, -s2 * a.B);
        else if (p == Atom_Slot::Occ)
          v = dI(a.f * a.T, a.fpp * a.T, a.A, a.B);
        else if (p >= Atom_Slot::Beta11 && aniso) {
          const auto q = static_cast<std::size_t>(p - Atom_Slot::Beta11);
          const float k = q < 3 ? 1.0f : 2.0f;
          v = dI(w, wpp, -k * a.YA[q], -k * a.YB[q]);
        } else {
          continue;
        }
        add(at.Code[i], at.Mult[i] * v);
      }
    }
  }
  if (!magnetic || !(s2 > 0.0f)) return out;
  // dI/dReF and dI/dImF.
  std::array<Vec3, 2> dI{};
  for (int im = 0; im < (ph.Cen == 1 ? 2 : 1); ++im) {
    const Vec3 v = part_of(im);
    const float qf = q_dot(v) * 0.25f / s2;
    // The gradient of the perpendicular squared length: twice the metric applied to v, less the
    // projection term. qf already contains 0.25/s2, which is why it is not squared here.
    dI[im] = {2.0f * (v[0] + cs[2] * v[1] + cs[1] * v[2] - hkl[0] / L[0] * qf),
              2.0f * (v[1] + cs[2] * v[0] + cs[0] * v[2] - hkl[1] / L[1] * qf),
              2.0f * (v[2] + cs[1] * v[0] + cs[0] * v[1] - hkl[2] / L[2] * qf)};
  }
  // Turns a complex derivative of the vector into one of the intensity, pairing real with real and
  // imaginary with imaginary. The imaginary pass is dropped under the same Cen condition as in the
  // intensity.
  const auto project = [&](const CVec& dF) {
    float s = 0.0f;
    for (int i = 0; i < 3; ++i) {
      s += dI[0][i] * dF[i].real();
      if (ph.Cen == 1) s += dI[1][i] * dF[i].imag();
    }
    return s;
  };
  // Chain rule from a spherical parameter to the vector: the derivatives by the three cell
  // components are weighted by how far each component moves with that parameter.
  const auto combine = [](const std::array<CVec, 3>& D, const std::array<double, 3>& v) {
    CVec r{};
    for (int k = 0; k < 3; ++k) Add(r, D[static_cast<std::size_t>(k)], static_cast<float>(v[k]));
    return r;
  };
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
    const Sf_Atom_Type& at = ph.Atoms[j];
    if (!Magnetic_Atom(at.N_t) || j >= tab.Rows.size()) continue;
    const Atom_Sums_Type& a = sums[j];
    const float fto = static_cast<float>(a.Fm * a.T * K_Magnetic);  // g without the occupancy
    const float gj = fto * at.P(Atom_Slot::Occ);
    const Superspace_Moment_Row_Type& row = tab.Rows[j];
    for (std::int32_t p = 1; p <= NAT_P; ++p) {
      const auto i = static_cast<std::size_t>(p - 1);
      if (at.Code[i] == 0) continue;
      CVec dF{};
      if (p <= 3) {
        dF = a.DX[i];
        for (C& v : dF) v *= gj;
      } else if (p == Atom_Slot::Biso) {
        dF = a.F;
        for (C& v : dF) v *= -s2 * gj;
      } else if (p == Atom_Slot::Occ) {
        dF = a.F;
        for (C& v : dF) v *= fto;
      } else if (p >= Atom_Slot::Moment_1 && p <= Atom_Slot::Moment_1 + 2) {
        const int k = p - Atom_Slot::Moment_1;
        if (Is_Positive(ph.Jbt)) {
          dF = a.D0[static_cast<std::size_t>(k)];
        } else {
          const Spherical_Type s = Spherical(1.0, at.P(Atom_Slot::Moment_1 + 1), at.P(Atom_Slot::Moment_1 + 2));
          // The three slots are modulus, phi and theta in turn. The angle derivatives in the row
          // are already cell components, while the unit vector has to be converted here.
          dF = combine(a.D0, k == 0 ? To_Cell(tab.Cell, s.Unit) : k == 1 ? row.D_Phi[0][0] : row.D_Theta[0][0]);
        }
        for (C& v : dF) v *= gj;
      } else if (p >= Atom_Slot::Beta11 && p <= Atom_Slot::Beta23) {
        dF = a.DB[static_cast<std::size_t>(p - Atom_Slot::Beta11)];
        for (C& v : dF) v *= gj;
      } else if (p > Atom_Slot::Moment_Harmonic && p <= Atom_Slot::Moment_Harmonic + 6 * Atom_Slot::Max_Harmonics) {
        // Inverts the slot layout of Moment_Row. At offset 11 from Moment_Harmonic, n = 1 + 10/6 =
        // 2 and q = 10 % 6 = 4: the sine vector of harmonic 2, second entry, which is phi in
        // spherical form.
        const std::int32_t n = 1 + (p - Atom_Slot::Moment_Harmonic - 1) / 6;
        const std::int32_t q = (p - Atom_Slot::Moment_Harmonic - 1) % 6;
        const auto& DD = q < 3 ? a.DC[static_cast<std::size_t>(n - 1)] : a.DS[static_cast<std::size_t>(n - 1)];
        if (Is_Positive(ph.Jbt)) {
          dF = DD[static_cast<std::size_t>(q % 3)];
        } else {
          // The modulus slot of the triple, followed by phi and theta; the 1 and 4 must agree with
          // the cosine and sine offsets in Moment_Row.
          const std::int32_t first = Atom_Slot::Moment_Harmonic + 6 * (n - 1) + (q < 3 ? 1 : 4);
          const auto part = static_cast<std::size_t>(q < 3 ? 0 : 1);
          const Spherical_Type s = Spherical(1.0, at.P(first + 1), at.P(first + 2));
          const int kind = q % 3;
          dF = combine(DD, kind == 0 ? To_Cell(tab.Cell, s.Unit)
                                     : kind == 1 ? row.D_Phi[static_cast<std::size_t>(n)][part]
                                                 : row.D_Theta[static_cast<std::size_t>(n)][part]);
        }
        for (C& v : dF) v *= gj;
      } else {
        continue;
      }
      add(at.Code[i], at.Mult[i] * project(dF));
    }
  }
  return out;
}

// Entry for one reflection on the shared store. The outputs are zeroed before the range check, so
// a rejected call returns 0 for both. Calls update the phase record and add to DERIV, which is not
// cleared here.
void STFAC_SUPERSPACE(Model_Type& model, Reflections_Type& reflections, Lsq_Work_Type& lsq,
                      Structure_Factors_State_Type& structure_factors, Superspace_State_Type& superspace,
                      const Sf_Reflection_Call_Type& c, float& nuclear, float& magnetic) {
  nuclear = magnetic = 0.0f;
  if (c.Phase < 1 || c.Phase > NPHT || c.Pattern < 1 || c.Pattern > NPATT) return;
  Superspace_Sf_Phase_Type& ph = superspace.Phases[static_cast<std::size_t>(c.Phase - 1)];
  // Reflection numbers are expected to rise within a pass. After 5, number 6 reuses the record,
  // while 5 again or 1 is taken as a new pass and reloads it, so changed parameters take effect.
  if (!ph.Loaded || ph.Pattern != c.Pattern || c.Reflection <= ph.Last_Reflection)
    Load_Superspace_Phase(model, superspace, c.Pattern, c.Phase);
  // Must follow the load, which replaces the whole record.
  ph.Last_Reflection = c.Reflection;
  std::span<float> d0;
  // The span begins at DERIV(1), so d0[n - 1] is DERIV(n). With an unallocated or too short array
  // it stays empty, and an empty span switches the derivatives off.
  if (lsq.DERIV.Allocated() && lsq.DERIV.Extent(0) > 1)
    d0 = std::span<float>(&lsq.DERIV(1), static_cast<std::size_t>(lsq.DERIV.Extent(0) - 1));
  const Superspace_Intensity_Type i = Superspace_Structure_Factor(reflections, structure_factors, superspace, c.Pattern, c.Reflection, c.Phase, c.H, c.S2, d0);
  nuclear = i.Nuclear;
  magnetic = i.Magnetic;
}

}  // namespace ks
