// magnetic_mode_structure_factors.cpp
// Nuclear and magnetic structure factors of magnetic symmetry-mode phases (Jbt = -6): the
// geometry from the amplitudes, the phase gathered for a pattern, the intensities of one
// reflection with their derivatives (the position, occupancy and moment derivatives passed
// on to the amplitudes by the chain rule), and the entry on the parameter store that the
// integrated intensities call. The sums are formed in double precision.
#include "refinement/structure_factors/magnetic_mode_structure_factors.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "library/math/matrix_3d.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/mode_structure_factors.hpp"

namespace ks {
namespace {

using Cd = std::complex<double>;
using Mat = std::array<std::array<float, 3>, 3>;
using Mat_C = std::array<std::array<Cd, 3>, 3>;
using Vec_C = std::array<Cd, 3>;

// The angle arguments below are fractions of a period, h R r + h t, so this factor turns them into
// radians.
constexpr double Two_Pi = 6.283185307179586;
// Radians per degree. Cell angles and spherical moment angles are held in degrees, so derivatives
// by those angles carry this factor as well.
constexpr float Deg = 0.017453292f;

// Gives 1 or -1, with 1 for a zero multiplier. It serves the calls that keep the sign of a
// multiplier and drop its size: -0.5 becomes -1.
float Sign_Of(float m) { return m < 0.0f ? -1.0f : 1.0f; }

/// The moment contributions of the magnetic modes in cell-length units, with the table of
/// their derivatives by the refined magnetic amplitudes.
void Build_Mode_Moments(const Model_Type& model, std::int32_t phase, std::int32_t offset, std::int32_t nat,
                        bool derivatives, Mode_Geometry_Type& g) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  // The amplitudes of a phase lie in one row: displacive modes first, then magnetic, then
  // occupational. Magnetic mode Nm is therefore amplitude first + Nm.
  const std::int32_t first = std::max(d.Items.N_Modes, 0);
  // The count is cut to the parameter slots left after the displacive modes, and to 0 when none is
  // left, so that no amplitude past MPAR is read.
  const std::int32_t n = std::clamp(d.Items.N_Mag_Modes, 0, std::max(MPAR - Phase_Slot::Further - first, 0));
  g.N_Mag_Amplitudes = n;
  g.MOM.assign(static_cast<std::size_t>(nat), {});
  // One row per atom and component, one column per magnetic amplitude. With n = 4, atom m = 2,
  // component w = 1 and Nm = 3 the entry is (3*2 + 1)*4 + 2 = 30. The derivative loop of
  // Magnetic_Mode_Structure_Factor uses the same layout.
  g.DMOM.assign(derivatives ? static_cast<std::size_t>(3 * nat) * static_cast<std::size_t>(n) : 0u, 0.0f);
  // Each atom writes only its own entries: the same numbers on any number of threads.
#pragma omp parallel for schedule(static) if (nat >= Mode_Parallel_Atoms)
  for (std::int32_t m = 0; m < nat; ++m) {
    const std::string& label = model.Atom_Data_Set(offset + m + 1).Label;
    for (const V_Mode_Line_Type& v : d.M_MODES) {
      // Lines whose mode number lies outside 1..n would write past the row, and lines of other
      // atoms do not concern this one.
      if (v.Nm < 1 || v.Nm > n || !Same_Mode_Label(v.Atm, label)) continue;
      const Mode_Amplitude_Type A = Mode_Amplitude(model, phase, first + v.Nm);
      const std::array<float, 3> c{v.Coeff * v.Vx, v.Coeff * v.Vy, v.Coeff * v.Vz};
      for (std::size_t w = 0; w < 3; ++w) {
        // Several lines may name the same atom, so the contributions add up. The sum starts at
        // zero and leaves out the atom's own moment, which Set_Magnetic_Mode_Phase adds after
        // scaling by the cell lengths.
        g.MOM[static_cast<std::size_t>(m)][w] += A.Value * c[w];
        // An amplitude with no parameter number keeps a zero column, which the derivative loop
        // skips.
        if (derivatives && A.Number != 0)
          g.DMOM[(3 * static_cast<std::size_t>(m) + w) * static_cast<std::size_t>(n) + static_cast<std::size_t>(v.Nm - 1)] +=
              c[w];
      }
    }
  }
}

/// The occupancies of the atoms with the occupational modes, and their derivatives by the
/// refined occupational amplitudes.
void Build_Mode_Occupancies(const Model_Type& model, std::int32_t phase, std::int32_t offset, std::int32_t nat,
                            bool derivatives, Mode_Geometry_Type& g) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  // Occupational amplitudes follow both the displacive and the magnetic ones, so both counts are
  // skipped here.
  const std::int32_t first = std::max(d.Items.N_Modes, 0) + std::max(d.Items.N_Mag_Modes, 0);
  const std::int32_t n = std::clamp(d.N_Occ_Modes, 0, std::max(MPAR - Phase_Slot::Further - first, 0));
  g.N_Occ_Amplitudes = n;
  g.OCC.assign(static_cast<std::size_t>(nat), 0.0f);
  // One row per atom, one column per occupational amplitude: entry m*n + Nm - 1.
  g.DOCC.assign(derivatives ? static_cast<std::size_t>(nat) * static_cast<std::size_t>(n) : 0u, 0.0f);
#pragma omp parallel for schedule(static) if (nat >= Mode_Parallel_Atoms)
  for (std::int32_t m = 0; m < nat; ++m) {
    const std::int32_t a = offset + m + 1;
    float& o = g.OCC[static_cast<std::size_t>(m)];
    // Unlike the moments, the sum starts from the atom's own value. An occupancy of 0.5 with an
    // amplitude of 0.2 and a coefficient of -1 gives 0.3, and nothing limits the result to 0..1.
    o = model.ATOM_PARAMS(a, Atom_Slot::Occ).Value;
    const std::string& label = model.Atom_Data_Set(a).Label;
    for (const O_Mode_Line_Type& v : d.O_MODES) {
      if (v.Nm < 1 || v.Nm > n || !Same_Mode_Label(v.Atm, label)) continue;
      const Mode_Amplitude_Type A = Mode_Amplitude(model, phase, first + v.Nm);
      o += A.Value * v.Coeff;
      if (derivatives && A.Number != 0)
        g.DOCC[static_cast<std::size_t>(m) * static_cast<std::size_t>(n) + static_cast<std::size_t>(v.Nm - 1)] += v.Coeff;
    }
  }
}

/// The cell of the phase in the pattern (the phase's own when the pattern holds none).
std::array<float, 6> Pattern_Cell_Of(const Model_Type& model, std::int32_t ph, std::int32_t pat) {
  const std::array<float, 6> c = model.Phase_Pattern_Data(ph, pat).Pattern_Cell;
  // A zero length marks a pattern without a cell of its own. The three lengths are tested, and the
  // angles then follow from the same source as the lengths.
  if (c[0] > 0.0f && c[1] > 0.0f && c[2] > 0.0f) return c;
  const auto& cell = model.Phase_Data_Set(ph).Cell;
  return {cell.Cell_Len[0], cell.Cell_Len[1], cell.Cell_Len[2], cell.Cell_Ang[0], cell.Cell_Ang[1], cell.Cell_Ang[2]};
}

/// L times the Cartesian-to-crystal matrix `c2c` applied to v: Cartesian components to
/// components along the unit cell vectors.
std::array<float, 3> Along_Axes(const std::array<float, 3>& L, const orvl::Cell_Matrix& c2c, const std::array<float, 3>& v) {
  // The matrix product gives components in units of the cell lengths; multiplying by L turns them
  // into lengths along the axes, the units of the moment.
  std::array<float, 3> r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = L[i] * (c2c[i][0] * v[0] + c2c[i][1] * v[1] + c2c[i][2] * v[2]);
  return r;
}

/// The moment of an atom given in spherical form (modulus, phi and theta in degrees in
/// slots 6 to 8) and its derivatives by the three slots. The modulus acts through the unit
/// direction, so that a moment of length 0 keeps its derivative.
void Spherical_Moment(const std::array<float, 3>& L, const orvl::Cell_Matrix& c2c, float m, float phi_deg,
                      float theta_deg, Magnetic_Mode_Atom_Type& a) {
  // Theta is counted from the Cartesian z axis and phi from x in the xy plane: theta = 90 and phi
  // = 0 give the direction (1, 0, 0), theta = 0 gives (0, 0, 1) whatever phi is.
  const float p = phi_deg * Deg, t = theta_deg * Deg;
  const std::array<float, 3> u{std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
  a.Mom = Along_Axes(L, c2c, {m * u[0], m * u[1], m * u[2]});
  // The derivative by the modulus is the direction itself, so no division by m is needed.
  a.DMom[0] = Along_Axes(L, c2c, u);
  // The factor Deg makes this the change per degree, as the slot holds degrees. The z component
  // does not depend on phi.
  a.DMom[1] = Along_Axes(L, c2c, {-Deg * m * std::sin(t) * std::sin(p), Deg * m * std::sin(t) * std::cos(p), 0.0f});
  a.DMom[2] = Along_Axes(L, c2c, {Deg * m * std::cos(t) * std::cos(p), Deg * m * std::cos(t) * std::sin(p),
                                  -Deg * m * std::sin(t)});
}

// Copies the parameter number and multiplier of n consecutive amplitudes, starting after the first
// `first` ones. Without derivatives the numbers stay 0, which the derivative sums ignore. With
// `full` off, the size of the multiplier is dropped and its sign kept.
void Amplitude_Codes(const Model_Type& model, std::int32_t ph, std::int32_t first, std::int32_t n, bool derivatives,
                     bool full, std::vector<std::int32_t>& number, std::vector<float>& mult) {
  number.assign(static_cast<std::size_t>(n), 0);
  mult.assign(static_cast<std::size_t>(n), 0.0f);
  if (!derivatives) return;
  for (std::int32_t J = 1; J <= n; ++J) {
    const Mode_Amplitude_Type A = Mode_Amplitude(model, ph, first + J);
    number[static_cast<std::size_t>(J - 1)] = A.Number;
    mult[static_cast<std::size_t>(J - 1)] = full ? A.Mult : Sign_Of(A.Mult);
  }
}

/// Squared part of the real vector u (components along the unit cell vectors) perpendicular
/// to the scattering vector h, and its gradient by u in g.
double Perpendicular_Part(const Magnetic_Mode_Phase_Type& mp, const std::array<float, 3>& h, double s2,
                          const std::array<double, 3>& u, std::array<double, 3>& g) {
  // Cosines of alpha, beta and gamma. They make up the metric of the unit cell vectors used for
  // gu, so that u . gu is the squared length of u in an oblique cell too.
  const double ca = mp.Cos[0], cb = mp.Cos[1], cg = mp.Cos[2];
  const std::array<double, 3> gu{u[0] + u[1] * cg + u[2] * cb, u[0] * cg + u[1] + u[2] * ca, u[0] * cb + u[1] * ca + u[2]};
  double q = 0.0, uu = 0.0;
  for (std::size_t i = 0; i < 3; ++i) {
    // q is the product of the scattering vector with u; dividing by L is needed because u is
    // counted along unit vectors and h along the reciprocal axes.
    q += h[i] * u[i] / mp.L[i];
    uu += u[i] * gu[i];
  }
  // The scattering vector has squared length 4 s2, hence the factor 0.25 / s2, which needs s2 > 0.
  // With L = 4 and h = (1, 0, 0), s2 is 1/64: u = (2, 0, 0) gives q = 0.5 and 4 - 0.25*0.25*64 =
  // 0, while u = (0, 2, 0) keeps its full 4.
  for (std::size_t i = 0; i < 3; ++i) g[i] = 2.0 * (gu[i] - h[i] / mp.L[i] * q * 0.25 / s2);
  return uu - q * q * 0.25 / s2;
}

// The matrix is a complex sum over operators and the vector a real moment or one of its
// derivatives, so one set of sums serves both.
Vec_C Times(const Mat_C& m, const std::array<float, 3>& v) {
  Vec_C r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < 3; ++k) r[i] += m[i][k] * static_cast<double>(v[k]);
  return r;
}

/// What one atom contributes, with the sums its derivatives need: over the operators of
/// E = Σ T e^(i phi) and G = Σ T e^(i phi) Q, and of their derivatives by the three position
/// components (entries 0-2) and the six betas (entries 3-8).
struct Atom_Sums {
  Cd E;
  // Entries 3-8 stay zero for an atom without anisotropic betas.
  std::array<Cd, 9> dE{};
  Mat_C G{};
  std::array<Mat_C, 9> dG{};
  // Scattering factor, its imaginary part, isotropic damping and magnetic form factor, kept from
  // the first pass over the atoms so that the derivative pass need not look them up again.
  double f = 0.0, fpp = 0.0, T_iso = 0.0, fm = 0.0;
};

}  // namespace

// Fills g with the positions, occupancies and moment contributions that the current amplitudes
// give. It must run again after an amplitude changes, since the intensities are taken from g. A
// negative atom count is treated as 0.
void Build_Magnetic_Mode_Geometry(const Model_Type& model, std::int32_t phase, std::int32_t offset, std::int32_t nat,
                                  bool derivatives, Mode_Geometry_Type& g) {
  nat = std::max(nat, 0);
  Build_Mode_Positions(model, phase, offset, nat, derivatives, g);
  Build_Mode_Occupancies(model, phase, offset, nat, derivatives, g);
  Build_Mode_Moments(model, phase, offset, nat, derivatives, g);
}

// Gathers in mp what Magnetic_Mode_Structure_Factor needs, so that the calculation reads no model.
// g must hold the geometry of the same phase and atoms. mp keeps a pointer into structure_factors,
// which therefore has to outlive it.
void Set_Magnetic_Mode_Phase(const Model_Type& model, const Structure_Factors_State_Type& structure_factors,
                             std::int32_t pat, std::int32_t ph, std::int32_t offset, std::int32_t nat,
                             const Mode_Geometry_Type& g, bool derivatives, bool full_multipliers,
                             Magnetic_Mode_Phase_Type& mp) {
  mp = Magnetic_Mode_Phase_Type{};
  const Phase_Data_Type& pd = model.Phase_Data_Set(ph);
  const orvl::Magnetic_Space_Group_Type& grp = pd.Magnetic_Group.Group;
  // The rotations and the magnetic rotations are read side by side, so the operator count may not
  // exceed the shorter list.
  const auto avail = static_cast<std::int32_t>(std::min(grp.Sym_Ops.size(), grp.MSym_Ops.size()));
  mp.Nsym = std::clamp(grp.N_Reduced_Ops, 0, avail);
  // Values below 1 count as 1, the case in which the imaginary sums are formed as well.
  mp.Cen = std::max(1, grp.Centred);
  for (std::int32_t s = 0; s < mp.Nsym; ++s) {
    mp.Rot.push_back(orvl::Matrix_Cast<float>(grp.Sym_Ops[static_cast<std::size_t>(s)].Rotation));
    mp.Trans.push_back(grp.Sym_Ops[static_cast<std::size_t>(s)].Translation);
    mp.Q.push_back(orvl::Matrix_Cast<float>(grp.MSym_Ops[static_cast<std::size_t>(s)].Rot));
  }
  const std::array<float, 6> cell = Pattern_Cell_Of(model, ph, pat);
  for (std::size_t i = 0; i < 3; ++i) {
    mp.L[i] = cell[i];
    mp.Cos[i] = std::cos(cell[3 + i] * Deg);
  }
  const Phase_Pattern_Items_Type& pp = model.Phase_Pattern_Data(ph, pat).Items;
  const Pattern_Items_Type& pi = model.Pattern_Data_Set(pat).Items;
  // SF_FACTOR scales the stored magnetic vector, INT_FACTOR both intensities and their
  // derivatives; the latter is at least 1, so an unset value does not wipe out the intensities.
  mp.SF_FACTOR = pd.Items.Multiplicity_2;
  mp.INT_FACTOR = std::max(pd.Items.Multiplicity_3, 1);
  mp.Mag_Only = pd.Items.MAG_ONLY != 0;
  // Chooses between the intensity of this very reflection and the mean over h and -h, both in the
  // intensities and in their derivatives.
  mp.Single_Crystal = Is_Integrated_List(pp.Irf) && Is_Separate_Reflections(pp.INT_DATA_TYPE);
  mp.Phase_Angle = Writes_Fourier_File(pi.Fou) || Writes_Structure_Files(model.RUN_ITEMS.Rpa);
  mp.Derivatives = derivatives;
  mp.Nsc = pi.Nsc;
  mp.Jtyp = pp.Jtyp;
  mp.Slots = &structure_factors.SPECIES_SLOTS(pat);
  mp.Geometry = g;
  const orvl::Cell_Matrix& c2c = pd.Cell.Orth_Cr_cel;
  const auto n = static_cast<std::size_t>(std::max(nat, 0));
  mp.Atoms.resize(n);
  for (std::size_t m = 0; m < n; ++m) {
    const std::int32_t a = offset + static_cast<std::int32_t>(m) + 1;
    Magnetic_Mode_Atom_Type& at = mp.Atoms[m];
    // 1 is magnetic, 2 anisotropic, 3 both; other values give an isotropic atom without a moment.
    const std::int32_t nt = model.Atom_Data_Set(a).Items.N_t;
    at.Magnetic = nt == 1 || nt == 3;
    at.Anisotropic = nt == 2 || nt == 3;
    const auto v = [&](std::int32_t q) { return model.ATOM_PARAMS(a, q).Value; };
    // Positions and occupancies come from the geometry, with the mode shifts included; an atom the
    // geometry does not reach falls back to its own slots.
    at.X = m < g.XYZ.size() ? g.XYZ[m] : std::array<float, 3>{v(1), v(2), v(3)};
    at.Occ = m < g.OCC.size() ? g.OCC[m] : v(Atom_Slot::Occ);
    at.Biso = v(Atom_Slot::Biso);
    for (std::int32_t q = 0; q < 6; ++q) at.Beta[static_cast<std::size_t>(q)] = v(Atom_Slot::Beta11 + q);
    at.Species = model.Atom_Pattern_Items(a, 1, pat).I;
    at.Mag_Species = model.Atom_Pattern_Items(a, 2, pat).I;
    // The species number may carry a sign, and its size is the index. Out of 1..N_SPE the
    // imaginary part is taken as 0 instead of reading outside the table.
    const std::int32_t k = std::abs(at.Species);
    at.Fpp = k >= 1 && k <= N_SPE ? mp.Slots->Fpp(k) : 0.0f;
    // For a moment in spherical form the contributions of the magnetic modes are not added; the
    // derivative loop leaves the modes out for such an atom accordingly.
    if (v(Atom_Slot::MagPh) > 1.0f) {
      at.Spherical = true;
      Spherical_Moment(mp.L, c2c, v(6), v(7), v(8), at);
    } else {
      for (std::size_t w = 0; w < 3; ++w) {
        // The mode part is in units of the cell lengths: 0.2 along an axis of length 5 adds 1.0 to
        // the slot's value.
        at.Mom[w] = v(6 + static_cast<std::int32_t>(w)) + (m < g.MOM.size() ? mp.L[w] * g.MOM[m][w] : 0.0f);
        at.DMom[w] = {};
        // The components are themselves the slots, so the derivative of the moment by slot 6 + w
        // is the unit vector along axis w.
        at.DMom[w][w] = 1.0f;
      }
    }
    if (!derivatives) continue;
    for (std::int32_t q = 1; q <= Mode_Mag_Slots; ++q) {
      const Param_Slot_Type& s = model.ATOM_PARAMS(a, q);
      const auto i = static_cast<std::size_t>(q - 1);
      at.Code[i] = s.Number;
      if (s.Number == 0) continue;
      const float full = Full_Slot_Multiplier(model, s);
      // The magnetic part of a slot's derivative takes the full multiplier in both modes, the
      // nuclear part just its sign unless full multipliers are asked for. Hence the two
      // multipliers per slot.
      at.Mag_Mult[i] = full;
      at.Nuc_Mult[i] = full_multipliers ? full : Sign_Of(full);
    }
  }
  // These offsets must match the ones the builders use to find the amplitudes, or derivatives
  // would go to the parameters of other modes.
  const std::int32_t nd = std::max(pd.Items.N_Modes, 0), nm = std::max(pd.Items.N_Mag_Modes, 0);
  Amplitude_Codes(model, ph, 0, g.N_Amplitudes, derivatives, full_multipliers, mp.Disp_Number, mp.Disp_Mult);
  Amplitude_Codes(model, ph, nd, g.N_Mag_Amplitudes, derivatives, full_multipliers, mp.Mag_Number, mp.Mag_Mult);
  Amplitude_Codes(model, ph, nd + nm, g.N_Occ_Amplitudes, derivatives, full_multipliers, mp.Occ_Number, mp.Occ_Mult);
}

// Works in two passes over the atoms. The first forms the operator sums of each atom and the
// totals; the second forms the derivatives, which need the finished totals as factors and so
// cannot be merged into the first. The derivatives are added to deriv, and an empty span turns
// them off.
Magnetic_Mode_Result_Type Magnetic_Mode_Structure_Factor(const Magnetic_Mode_Phase_Type& mp,
                                                         const Magnetic_Reflection_Type& x,
                                                         const Magnetic_Domain_Call_Type& d, std::span<float> deriv) {
  Magnetic_Mode_Result_Type res;
  // x.N selects the parts: 0 nuclear alone, 2 both, other values magnetic alone.
  const bool nuclear = (x.N == 0 || x.N == 2) && !mp.Mag_Only;
  const bool magnetic = x.N != 0 && mp.L[0] > 0.0f && mp.L[1] > 0.0f && mp.L[2] > 0.0f;
  // The default result is returned when there is nothing to compute. The negated test also catches
  // an s2 that is not a number, and s2 = 0 would be divided by in Perpendicular_Part.
  if (!(x.S2 > 0.0f) || (!nuclear && !magnetic) || !mp.Slots) return res;
  const double s2 = x.S2;
  const bool acentric = mp.Cen == 1;
  const bool want = mp.Derivatives && !deriv.empty();
  // The domain: 'T' transforms the indices (h' = h D); otherwise D multiplies the magnetic
  // rotations and, with a translation, moves the atoms to D r + t.
  std::array<float, 3> h = x.H;
  // Stays the identity without a domain rotation, so the products below need no extra case.
  Mat D{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const bool twin = d.Rotation && d.Mode == 'T';
  const bool moved = d.Rotation && !twin && d.Translation;
  if (d.Rotation) D = orvl::Matrix_Cast<float>(*d.Rotation);
  if (twin)
    for (std::size_t i = 0; i < 3; ++i) h[i] = x.H[0] * D[0][i] + x.H[1] * D[1][i] + x.H[2] * D[2][i];
  const auto ns = static_cast<std::size_t>(mp.Nsym);
  std::vector<std::array<double, 3>> hs(ns), hd(ns);  // h R, and h R D for the moved atoms
  std::vector<std::array<double, 6>> P(ns);
  std::vector<double> ht(ns);
  std::vector<Mat_C> Qt(ns);
  for (std::size_t k = 0; k < ns; ++k) {
    const Mat& R = mp.Rot[k];
    // The indices are multiplied from the left, h R, so that h . (R r) becomes (h R) . r and the
    // operator is applied once instead of once per atom.
    for (std::size_t i = 0; i < 3; ++i) hs[k][i] = h[0] * R[0][i] + h[1] * R[1][i] + h[2] * R[2][i];
    // A moved atom sits at D X + t, so the derivative of the phase by X needs h R D, while the
    // phase itself uses h R with the moved position.
    for (std::size_t i = 0; i < 3; ++i)
      hd[k][i] = moved ? hs[k][0] * D[0][i] + hs[k][1] * D[1][i] + hs[k][2] * D[2][i] : hs[k][i];
    const auto& a = hs[k];
    // Factors of the six betas in the order 11, 22, 33, 12, 13, 23. For h R = (1, 2, 0) they are
    // 1, 4, 0, 4, 0, 0.
    P[k] = {a[0] * a[0], a[1] * a[1], a[2] * a[2], 2.0 * a[0] * a[1], 2.0 * a[0] * a[2], 2.0 * a[1] * a[2]};
    const auto& t = mp.Trans[k];
    // The phase of the operator's translation, with the indices already transformed for a 'T'
    // domain. The domain's own translation enters through the atom position instead.
    ht[k] = static_cast<double>(h[0]) * t[0] + static_cast<double>(h[1]) * t[1] + static_cast<double>(h[2]) * t[2];
    // The magnetic rotation acts on components in cell units: L (Q D) L^-1.
    const Mat& Q = mp.Q[k];
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        double q = 0.0;
        // For a 'T' domain D has already acted on the indices, so it is left out here; applying it
        // twice would turn the moments as well.
        for (std::size_t l = 0; l < 3; ++l) q += static_cast<double>(Q[i][l]) * (d.Rotation && !twin ? D[l][j] : (l == j ? 1.0 : 0.0));
        // With axes of 4 and 12, an element that takes the third component to the first is scaled
        // by 4/12; diagonal elements keep their value.
        Qt[k][i][j] = q * mp.L[i] / mp.L[j];
      }
  }
  const std::size_t na = mp.Atoms.size();
  std::vector<Atom_Sums> sums(na);
  double Ap = 0.0, Bp = 0.0, App = 0.0, Bpp = 0.0;
  Vec_C F{};
  for (std::size_t j = 0; j < na; ++j) {
    const Magnetic_Mode_Atom_Type& a = mp.Atoms[j];
    const bool mag = magnetic && a.Magnetic;
    // An atom without a moment adds nothing to a reflection that is magnetic alone. The second
    // pass makes the same test, since the sums of a skipped atom stay zero.
    if (!nuclear && !mag) continue;
    Atom_Sums& z = sums[j];
    std::array<double, 3> r{a.X[0], a.X[1], a.X[2]};
    if (moved) {
      const auto& t = *d.Translation;
      for (std::size_t i = 0; i < 3; ++i) r[i] = D[i][0] * a.X[0] + D[i][1] * a.X[1] + D[i][2] * a.X[2] + t[i];
    }
    for (std::size_t k = 0; k < ns; ++k) {
      double e = 0.0;
      if (a.Anisotropic)
        for (std::size_t q = 0; q < 6; ++q) e += a.Beta[q] * P[k][q];
      // The anisotropic damping differs between operators and must stay inside the sum; for
      // isotropic atoms it is 1. The Biso factor is common to the operators and is applied after
      // it.
      const double T = std::exp(-e);
      const double arg = Two_Pi * (hs[k][0] * r[0] + hs[k][1] * r[1] + hs[k][2] * r[2] + ht[k]);
      const Cd ek = T * Cd(std::cos(arg), std::sin(arg));
      z.E += ek;
      if (mag)
        for (std::size_t i = 0; i < 3; ++i)
          for (std::size_t l = 0; l < 3; ++l) z.G[i][l] += ek * Qt[k][i][l];
      if (!want) continue;
      for (std::size_t q = 0; q < 9; ++q) {
        // A position component brings down i 2 pi (h R D) from the phase, a beta brings down -P
        // from the damping.
        const Cd de = q < 3 ? Cd(0.0, Two_Pi * hd[k][q]) * ek : -P[k][q - 3] * ek;
        if (!a.Anisotropic && q >= 3) continue;
        z.dE[q] += de;
        if (mag)
          for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t l = 0; l < 3; ++l) z.dG[q][i][l] += de * Qt[k][i][l];
      }
    }
    z.T_iso = std::exp(-static_cast<double>(a.Biso) * s2);
    if (nuclear) {
      z.f = Species_Scattering_Factor(*mp.Slots, mp.Nsc, mp.Jtyp, a.Species, x.S2);
      z.fpp = a.Fpp;
      const double g = a.Occ * z.T_iso;
      // The primed sums carry the real scattering factor, the double-primed ones its imaginary
      // part f''.
      Ap += z.f * g * z.E.real();
      App += z.fpp * g * z.E.real();
      // In a centred group the sine terms of an operator and its inverse cancel, so Bp and Bpp
      // stay zero.
      if (acentric) {
        Bp += z.f * g * z.E.imag();
        Bpp += z.fpp * g * z.E.imag();
      }
    }
    if (mag) {
      z.fm = Magnetic_Form_Factor(mp.Slots, mp.Nsc, a.Mag_Species, x.S2);
      const double p = a.Occ * Magnetic_Constant * z.T_iso * z.fm;
      const Vec_C Fj = Times(z.G, a.Mom);
      for (std::size_t i = 0; i < 3; ++i) F[i] += p * Fj[i];
    }
  }
  // Multiplying the sums by f + i f'' puts the sine sum of f'' into the real part with a minus
  // sign and its cosine sum into the imaginary part.
  const double A = Ap - Bpp, B = Bp + App;
  const double per_cell = mp.INT_FACTOR;
  if (nuclear) {
    res.Nuclear_Done = true;
    res.A = static_cast<float>(A);
    res.B = static_cast<float>(B);
    // With Ap = 10, Bp = 2, App = 1, Bpp = 3 the reflection has A = 7, B = 3 and intensity 58; its
    // opposite has A = 13, B = -1 and 170. The sum of the four squares, 114, is the mean of the
    // two.
    res.Nuclear =
        static_cast<float>(per_cell * (mp.Single_Crystal ? A * A + B * B : Ap * Ap + Bp * Bp + App * App + Bpp * Bpp));
    if (mp.Phase_Angle) {
      const double q = A * A + B * B;
      // A vanishing structure factor has no defined phase; the thresholds avoid the division and
      // leave 0, or pi when A is negative.
      double s = q < 1.0e-5 ? 0.0 : B / std::sqrt(q);
      s = std::clamp(s, -1.0, 1.0);
      double psi = q >= 1.0e-6 ? std::asin(s) : 0.0;
      // The arcsine covers just -pi/2..pi/2, so a negative A is mirrored and a negative angle
      // moved up by one turn: A = -1, B = 1 gives pi - pi/4 = 3 pi/4, and A = 1, B = -1 gives 7
      // pi/4.
      if (A < 0.0) psi = M_PI - psi;
      if (psi < 0.0) psi += Two_Pi;
      res.Phase_Done = true;
      res.Phase = static_cast<float>(psi);
    }
  }
  const std::array<double, 3> re{F[0].real(), F[1].real(), F[2].real()}, im{F[0].imag(), F[1].imag(), F[2].imag()};
  std::array<double, 3> gr{}, gi{};
  if (magnetic) {
    // The perpendicular parts of the real and imaginary vectors add as squares. In a centred group
    // gi stays zero, so the imaginary part drops out of the derivatives as it does from the
    // intensity.
    double v = Perpendicular_Part(mp, h, s2, re, gr);
    if (acentric) v += Perpendicular_Part(mp, h, s2, im, gi);
    res.Magnetic = static_cast<float>(per_cell * v);
    // The stored vector is the sum before the projection perpendicular to h, scaled by SF_FACTOR
    // and not by INT_FACTOR.
    for (std::size_t i = 0; i < 3; ++i)
      res.Mhv[i] = std::complex<float>(static_cast<float>(mp.SF_FACTOR * re[i]), static_cast<float>(mp.SF_FACTOR * im[i]));
  }
  if (!want) return res;
  // Every derivative is that of the intensities per cell.
  const auto add = [&](std::int32_t n, double v) {
    if (n >= 1 && n <= static_cast<std::int32_t>(deriv.size()))
      deriv[static_cast<std::size_t>(n - 1)] += static_cast<float>(per_cell * v);
  };
  // Chain rule through the structure factor: the gradients of the intensity by its real and
  // imaginary vectors, times the change dF.
  const auto mag_change = [&](const Vec_C& dF) {
    double s = 0.0;
    for (std::size_t i = 0; i < 3; ++i) s += gr[i] * dF[i].real() + gi[i] * dF[i].imag();
    return s;
  };
  const Mode_Geometry_Type& geo = mp.Geometry;
  // Derivative tables of the geometry (empty when nothing was refined at its build).
  const auto table = [](const std::vector<float>& t, std::size_t at) { return at < t.size() ? t[at] : 0.0f; };
  for (std::size_t j = 0; j < na; ++j) {
    const Magnetic_Mode_Atom_Type& a = mp.Atoms[j];
    const Atom_Sums& z = sums[j];
    const bool mag = magnetic && a.Magnetic;
    if (!nuclear && !mag) continue;
    double Pc = 0.0, Ps = 0.0;
    if (nuclear) {
      // Half the derivatives of the nuclear intensity by the real and imaginary parts of this
      // atom's sum E, before occupancy and damping. They follow the form chosen for the intensity;
      // nuc supplies the factor 2.
      Pc = mp.Single_Crystal ? A * z.f + B * z.fpp : Ap * z.f + App * z.fpp;
      Ps = acentric ? (mp.Single_Crystal ? B * z.f - A * z.fpp : Bp * z.f + Bpp * z.fpp) : 0.0;
    }
    const double g = a.Occ * z.T_iso;
    const auto nuc = [&](const Cd& dE, double factor) { return 2.0 * factor * (Pc * dE.real() + Ps * dE.imag()); };
    // p0 leaves the occupancy out because the derivative by the occupancy needs it that way.
    const double p0 = Magnetic_Constant * z.T_iso * z.fm, p = a.Occ * p0;
    const Vec_C Fj = mag ? Times(z.G, a.Mom) : Vec_C{};
    // q is the slot number counted from 1. The nuclear and magnetic parts are joined here since
    // each has its own multiplier.
    const auto slot = [&](std::int32_t q, double dn, double dm) {
      const auto i = static_cast<std::size_t>(q - 1);
      add(a.Code[i], a.Nuc_Mult[i] * dn + a.Mag_Mult[i] * dm);
    };
    // Positions: to their own parameters, or through the displacive modes.
    for (std::size_t c = 0; c < 3; ++c) {
      const double dn = nuclear ? nuc(z.dE[c], g) : 0.0;
      Vec_C dF{};
      if (mag) {
        const Vec_C v = Times(z.dG[c], a.Mom);
        for (std::size_t i = 0; i < 3; ++i) dF[i] = p * v[i];
      }
      const double dm = mag ? mag_change(dF) : 0.0;
      // A coordinate with its own parameter takes the derivative alone; otherwise it is passed on
      // to the displacive amplitudes.
      if (a.Code[c] != 0) {
        slot(static_cast<std::int32_t>(c) + 1, dn, dm);
        continue;
      }
      for (std::int32_t J = 1; J <= geo.N_Amplitudes; ++J) {
        // The table holds the change of this coordinate per unit of amplitude J, with rows by atom
        // and component as in DMOM.
        const float dp = table(geo.DPOS, (3 * j + c) * static_cast<std::size_t>(geo.N_Amplitudes) + static_cast<std::size_t>(J - 1));
        if (dp != 0.0f) add(mp.Disp_Number[static_cast<std::size_t>(J - 1)], mp.Disp_Mult[static_cast<std::size_t>(J - 1)] * dp * (dn + dm));
      }
    }
    // Biso and the occupancy (without dividing by it: an empty site keeps its derivative).
    {
      // The damping exp(-Biso s2) gives the factor -s2 in both the nuclear and the magnetic part.
      const double dn = nuclear ? nuc(z.E, -s2 * g) : 0.0;
      Vec_C dF{};
      for (std::size_t i = 0; i < 3; ++i) dF[i] = -s2 * p * Fj[i];
      slot(Atom_Slot::Biso, dn, mag ? mag_change(dF) : 0.0);
    }
    {
      // E with T_iso alone is the structure factor per unit occupancy, so the result is finite and
      // nonzero even when Occ is 0.
      const double dn = nuclear ? nuc(z.E, z.T_iso) : 0.0;
      Vec_C dF{};
      for (std::size_t i = 0; i < 3; ++i) dF[i] = p0 * Fj[i];
      const double dm = mag ? mag_change(dF) : 0.0;
      if (a.Code[Atom_Slot::Occ - 1] != 0) {
        slot(Atom_Slot::Occ, dn, dm);
      } else {
        for (std::int32_t J = 1; J <= geo.N_Occ_Amplitudes; ++J) {
          // One row per atom here, without the factor 3 of the position and moment tables.
          const float dp = table(geo.DOCC, j * static_cast<std::size_t>(geo.N_Occ_Amplitudes) + static_cast<std::size_t>(J - 1));
          if (dp != 0.0f) add(mp.Occ_Number[static_cast<std::size_t>(J - 1)], mp.Occ_Mult[static_cast<std::size_t>(J - 1)] * dp * (dn + dm));
        }
      }
    }
    // Betas (the cross terms carry their factor 2 in P).
    if (a.Anisotropic)
      for (std::size_t q = 0; q < 6; ++q) {
        const double dn = nuclear ? nuc(z.dE[3 + q], g) : 0.0;
        Vec_C dF{};
        if (mag) {
          const Vec_C v = Times(z.dG[3 + q], a.Mom);
          for (std::size_t i = 0; i < 3; ++i) dF[i] = p * v[i];
        }
        slot(Atom_Slot::Beta11 + static_cast<std::int32_t>(q), dn, mag ? mag_change(dF) : 0.0);
      }
    if (!mag) continue;
    // Moment slots, or the magnetic modes for a moment given by components.
    for (std::size_t c = 0; c < 3; ++c) {
      // The structure factor is linear in the moment, so the same sums G applied to the derivative
      // of the moment give the change of F for components and spherical slots alike.
      const Vec_C v = Times(z.G, a.DMom[c]);
      Vec_C dF{};
      for (std::size_t i = 0; i < 3; ++i) dF[i] = p * v[i];
      const double dm = mag_change(dF);
      if (a.Code[5 + c] != 0) {
        // A moment slot has no effect on the nuclear intensity, hence the 0.
        slot(6 + static_cast<std::int32_t>(c), 0.0, dm);
        continue;
      }
      // The mode contributions were not added to a spherical moment, so no derivative may reach
      // the magnetic amplitudes.
      if (a.Spherical) continue;
      for (std::int32_t J = 1; J <= geo.N_Mag_Amplitudes; ++J) {
        // The table is in cell-length units like MOM, which is why L of the axis enters the
        // product below.
        const float dq = table(geo.DMOM, (3 * j + c) * static_cast<std::size_t>(geo.N_Mag_Amplitudes) + static_cast<std::size_t>(J - 1));
        if (dq != 0.0f)
          add(mp.Mag_Number[static_cast<std::size_t>(J - 1)], mp.Mag_Mult[static_cast<std::size_t>(J - 1)] * mp.L[c] * dq * dm);
      }
    }
  }
  return res;
}

// Joins the indices and s2 with the reflection's kind from IHKL. When the table is not allocated
// or the numbers fall outside it, N keeps its default.
Magnetic_Reflection_Type Magnetic_Mode_Reflection(const Reflections_Type& reflections, std::int32_t pat, std::int32_t r,
                                                  const std::array<float, 3>& h, float s2) {
  Magnetic_Reflection_Type x;
  x.H = h;
  x.S2 = s2;
  if (reflections.IHKL.Allocated() && r >= 1 && r <= reflections.IHKL.Upper(0) && pat >= 1 && pat <= reflections.IHKL.Upper(1))
    x.N = reflections.IHKL(r, pat);
  return x;
}

// Stores the results of one reflection. Each table is checked for allocation first, and Mhv, ASFA
// and BSFA also for their bounds, so a list without these tables is left alone.
void Keep_Magnetic_Mode_Reflection(Reflections_Type& reflections, std::int32_t pat, std::int32_t r, const Magnetic_Mode_Result_Type& res) {
  if (r < 1 || pat < 1) return;
  if (reflections.Mhv.Allocated() && r <= reflections.Mhv.Upper(1) && pat <= reflections.Mhv.Upper(2))
    for (std::int32_t i = 1; i <= 3; ++i) reflections.Mhv(i, r, pat) = res.Mhv[static_cast<std::size_t>(i - 1)];
  // Without a nuclear part the earlier values of A, B and the phase stay as they are, so a purely
  // magnetic reflection does not overwrite them.
  if (!res.Nuclear_Done || !reflections.ASFA.Allocated() || r > reflections.ASFA.Upper(0) || pat > reflections.ASFA.Upper(1)) return;
  reflections.ASFA(r, pat) = res.A;
  reflections.BSFA(r, pat) = res.B;
  if (res.Phase_Done && reflections.FHASEN.Allocated()) reflections.FHASEN(r, pat) = res.Phase;
}

// Prepares mp for one phase and pattern of a cycle, with full multipliers. ph indexes the stored
// geometries and must be a valid phase number.
void Load_Cycle_Magnetic_Mode_Phase(const Model_Type& model, Cycle_State_Type& cycle,
                                    Structure_Factors_State_Type& structure_factors, std::int32_t pat, std::int32_t ph,
                                    std::int32_t offset, bool derivatives, Magnetic_Mode_Phase_Type& mp) {
  const std::int32_t nat = std::max(model.NATM(ph), 0);
  Mode_Geometry_Type& g = structure_factors.Modes.Geometry[static_cast<std::size_t>(ph)];
  // Each pass of the cycle reads the amplitudes afresh, as it reads the atoms.
  Build_Magnetic_Mode_Geometry(model, ph, offset, nat, model.NPAR_REFINED != 0, g);
  // Marks the stored geometry as current, so that STFAC_MAG_MODES can take it without building it
  // again. Its derivative tables depend on NPAR_REFINED and not on `derivatives`, so they exist
  // for such a later call as well.
  cycle.MODES_READY(ph) = 1;
  Set_Magnetic_Mode_Phase(model, structure_factors, pat, ph, offset, nat, g, derivatives, true, mp);
}

namespace {

/// Both parts of a reflection on the store: with `with_derivatives` the geometry with the
/// derivative tables (flag MODES_READY), the phase angle and the derivatives in DERIV;
/// without, the geometry of its own (flag MODES_ND_READY), so that neither routine reads
/// positions the other built for other amplitudes.
void Magnetic_Modes_On_Store(Model_Type& model_record, Reflections_Type& reflections, Lsq_Work_Type& lsq_record,
                             Cycle_State_Type& cycle, Structure_Factors_State_Type& structure_factors,
                             const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d,
                             bool with_derivatives, float& n, float& m) {
  // Set before the range checks, so a rejected call returns zero intensities and changes nothing
  // on the store.
  n = m = 0.0f;
  Model_Type& model = model_record;
  Lsq_Work_Type& lsq = lsq_record;
  if (c.Pattern < 1 || c.Pattern > NPATT || c.Phase < 1 || c.Phase > NPHT || c.Phase > model.NPHASE || c.Nat < 0 ||
      c.Offset < 0 || c.Offset + c.Nat > NATS)
    return;
  const Phase_Data_Type& pd = model.Phase_Data_Set(c.Phase);
  // Derivatives also need a least-squares run, refined parameters and a phase that is not fixed.
  const bool derivatives = with_derivatives && model.NPAR_REFINED != 0 && Is_Least_Squares(model.RUN_ITEMS.Cry) &&
                           pd.Items.PHASE_FIXED == 0;
  auto& modes = structure_factors.Modes;
  Mode_Geometry_Type& g = (with_derivatives ? modes.Geometry : modes.Geometry_ND)[static_cast<std::size_t>(c.Phase)];
  std::int32_t& ready = with_derivatives ? cycle.MODES_READY(c.Phase) : cycle.MODES_ND_READY(c.Phase);
  // The geometry is reused between reflections until its flag is cleared or the number of atoms
  // changes. New amplitudes alone are not noticed here, so the flag must be cleared when they
  // change.
  if (ready == 0 || g.XYZ.size() != static_cast<std::size_t>(c.Nat)) {
    Build_Magnetic_Mode_Geometry(model_record, c.Phase, c.Offset, c.Nat, with_derivatives && model.NPAR_REFINED != 0, g);
    ready = 1;
  }
  Magnetic_Mode_Phase_Type mp;
  // mp is gathered afresh for each reflection, here with full_multipliers off, unlike in the
  // cycle's own loading.
  Set_Magnetic_Mode_Phase(model_record, structure_factors, c.Pattern, c.Phase, c.Offset, c.Nat, g, derivatives, false, mp);
  if (!with_derivatives) mp.Phase_Angle = false;
  const Magnetic_Reflection_Type x = Magnetic_Mode_Reflection(reflections, c.Pattern, c.Reflection, c.H, c.S2);
  // An empty span makes the calculation stop after the intensities.
  const std::span<float> deriv = derivatives && lsq.DERIV.Allocated() ? lsq.DERIV.Elements() : std::span<float>();
  const Magnetic_Mode_Result_Type r = Magnetic_Mode_Structure_Factor(mp, x, d, deriv);
  Keep_Magnetic_Mode_Reflection(reflections, c.Pattern, c.Reflection, r);
  n = r.Nuclear;
  m = r.Magnetic;
}

}  // namespace

// Returns the nuclear intensity in n and the magnetic one in m, and adds the derivatives to DERIV
// without clearing it.
void STFAC_MAG_MODES(Model_Type& model, Reflections_Type& reflections, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
                     Structure_Factors_State_Type& structure_factors, const Sf_Reflection_Call_Type& c,
                     const Magnetic_Domain_Call_Type& d, float& n, float& m) {
  Magnetic_Modes_On_Store(model, reflections, lsq, cycle, structure_factors, c, d, true, n, m);
}

// The same intensities with DERIV left untouched. Mhv, ASFA and BSFA are still overwritten for the
// reflection, but the phase angle is not.
void STFAC_MAG_MODES_ND(Model_Type& model, Reflections_Type& reflections, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
                        Structure_Factors_State_Type& structure_factors, const Sf_Reflection_Call_Type& c,
                        const Magnetic_Domain_Call_Type& d, float& n, float& m) {
  Magnetic_Modes_On_Store(model, reflections, lsq, cycle, structure_factors, c, d, false, n, m);
}

}  // namespace ks
