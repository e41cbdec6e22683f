// magnetic_structure_factors_store.cpp
// The magnetic phases gathered from the parameter store, the set-up checks of magnetic
// phases, and the entries of the magnetic structure factors on the store that the
// integrated intensities and the simulations call.
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/structure_factors/magnetic_structure_factors.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "library/math/matrix_3d.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/model_items.hpp"

namespace ks {
namespace {

// Degrees to radians. It also appears as a factor in the angle derivatives below, which are
// therefore per degree, the unit in which the angle slots are held.
constexpr float Deg = 0.017453292f;
using Mat = std::array<std::array<float, 3>, 3>;

Mat As_Float(const orvl::Int_Matrix_3x3& m) { return orvl::Matrix_Cast<float>(m); }

// Atoms of all phases lie one after another in the store, so the atoms of phase ph start after
// those of the phases before it: atom m of the phase is store atom offset + m. With 3 and 5 atoms
// in phases 1 and 2, phase 3 has offset 8 and its first atom is number 9. A negative count adds
// nothing.
std::int32_t Offset_Of(const Model_Type& model, std::int32_t ph) {
  std::int32_t n = 0;
  for (std::int32_t q = 1; q < ph; ++q) n += std::max(model.NATM(q), 0);
  return n;
}

/// The cell of the phase in the pattern (the phase's own when the pattern holds none).
std::array<float, 6> Cell_Of(const Model_Type& model, std::int32_t ph, std::int32_t pat) {
  std::array<float, 6> c = model.Phase_Pattern_Data(ph, pat).Pattern_Cell;
  // The three lengths alone decide whether the pattern holds a cell. Lengths and angles then come
  // from the same source, so the two cells are not mixed.
  if (c[0] > 0.0f && c[1] > 0.0f && c[2] > 0.0f) return c;
  const auto& cell = model.Phase_Data_Set(ph).Cell;
  return {cell.Cell_Len[0], cell.Cell_Len[1], cell.Cell_Len[2], cell.Cell_Ang[0], cell.Cell_Ang[1], cell.Cell_Ang[2]};
}

/// L times the Cartesian-to-crystal matrix `c2c` applied to v: Cartesian components to
/// components along the unit cell vectors.
std::array<float, 3> To_Axes(const Magnetic_Phase_Type& mp, const orvl::Cell_Matrix& c2c, const std::array<float, 3>& v) {
  std::array<float, 3> r{};
  // The matrix gives components in cell units, and the length of each axis turns them into
  // components along unit vectors, in the unit of v. In an orthogonal cell with a = 5, a moment of
  // 2 along x becomes 0.4 after the matrix and 2 again after the factor 5.
  for (int i = 0; i < 3; ++i) r[i] = mp.L[i] * (c2c[i][0] * v[0] + c2c[i][1] * v[1] + c2c[i][2] * v[2]);
  return r;
}

// Unit vector from angles in degrees: theta is measured from z and phi from x in the xy plane. For
// example phi = 0, theta = 90 gives x, and theta = 0 gives z whatever phi is.
std::array<float, 3> Direction(float phi, float theta) {
  const float p = phi * Deg, t = theta * Deg;
  return {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
}

/// Components of a moment given in spherical form (modulus, phi, theta in slots q..q+2)
/// and its derivatives by the three slots: the modulus through the unit direction, so that
/// a moment of length 0 keeps a derivative.
void Spherical(Magnetic_Phase_Type& mp, const orvl::Cell_Matrix& c2c, Magnetic_Atom_Type& a, std::int32_t q,
               std::array<float, 3>& v, std::array<std::array<float, 3>, 6>& dv, std::size_t first) {
  // The argument first places the derivatives so that their index is the slot less 6: the real
  // vector starts at slot 6 with first = 0, the imaginary one at slot 9 with first = 3.
  const float m = a.P(q), phi = a.P(q + 1) * Deg, th = a.P(q + 2) * Deg;
  const std::array<float, 3> u = Direction(a.P(q + 1), a.P(q + 2));
  v = To_Axes(mp, c2c, {m * u[0], m * u[1], m * u[2]});
  dv[first] = To_Axes(mp, c2c, u);
  // The phi derivative carries the factor m sin(theta), so it vanishes for a zero moment or one
  // along z; phi then has no effect on the vector.
  dv[first + 1] = To_Axes(mp, c2c, {-Deg * m * std::sin(th) * std::sin(phi), Deg * m * std::sin(th) * std::cos(phi), 0.0f});
  dv[first + 2] = To_Axes(mp, c2c, {Deg * m * std::cos(th) * std::cos(phi), Deg * m * std::cos(th) * std::sin(phi),
                                    -Deg * m * std::sin(th)});
}

/// The helix of an atom: R = Mr u, I = Mi v with u, v the first two columns of
/// Rz(phi) Ry(theta) Rz(chi), and their derivatives by Mr, Mi, chi, phi and theta.
void Helix(Magnetic_Phase_Type& mp, const orvl::Cell_Matrix& c2c, Magnetic_Atom_Type& a) {
  const float mr = a.P(6), mi = a.P(7);
  const float chi = a.P(8) * Deg, phi = a.P(9) * Deg, th = a.P(10) * Deg;
  const float cc = std::cos(chi), sc = std::sin(chi), cp = std::cos(phi), sp = std::sin(phi), ct = std::cos(th),
              st = std::sin(th);
  // The vectors u and v are orthogonal unit vectors spanning the plane of the helix. With all
  // three angles zero they are x and y; theta and phi tilt the plane and chi turns the pair within
  // it.
  const std::array<float, 3> u{cp * ct * cc - sp * sc, sp * ct * cc + cp * sc, -st * cc};
  const std::array<float, 3> v{-cp * ct * sc - sp * cc, cp * cc - sp * ct * sc, st * sc};
  const auto scaled = [](float f, const std::array<float, 3>& w) { return std::array<float, 3>{f * w[0], f * w[1], f * w[2]}; };
  a.R = To_Axes(mp, c2c, scaled(mr, u));
  a.I = To_Axes(mp, c2c, scaled(mi, v));
  a.DR = {};
  a.DI = {};
  a.DR[0] = To_Axes(mp, c2c, u);
  a.DI[1] = To_Axes(mp, c2c, v);
  // Turning by chi carries u towards v and v towards -u, so du/dchi = v and dv/dchi = -u. The
  // derivatives reuse the two vectors instead of new trigonometric terms.
  a.DR[2] = To_Axes(mp, c2c, scaled(Deg * mr, v));
  a.DI[2] = To_Axes(mp, c2c, scaled(-Deg * mi, u));
  // Phi is the outermost rotation, about z, so its derivative of any vector (x, y, z) is (-y, x,
  // 0).
  a.DR[3] = To_Axes(mp, c2c, scaled(Deg * mr, {-u[1], u[0], 0.0f}));
  a.DI[3] = To_Axes(mp, c2c, scaled(Deg * mi, {-v[1], v[0], 0.0f}));
  // Theta sits between the other two rotations and has no such short form, so these are u and v
  // differentiated term by term.
  a.DR[4] = To_Axes(mp, c2c, scaled(Deg * mr, {-st * cp * cc, -st * sp * cc, -ct * cc}));
  a.DI[4] = To_Axes(mp, c2c, scaled(Deg * mi, {st * cp * sc, st * sp * sc, ct * sc}));
}

/// Folds the refined magnetic phases of the phase's atoms into (-1, 1), once per cycle.
void Fold_Magnetic_Phases(Model_Type& model, Cycle_State_Type& cycle, std::int32_t ph, std::int32_t offset, std::int32_t n, std::int32_t slot) {
  // The flag makes the later gatherings of a cycle leave the store alone. While it is clear the
  // function writes to the store, so the first gathering must not run alongside other threads that
  // use these atoms.
  if (cycle.MAG_READY(ph) != 0) return;
  for (std::int32_t a = offset + 1; a <= offset + n; ++a) {
    Param_Slot_Type& p = model.ATOM_PARAMS(a, slot);
    // Truncation is towards zero, so the sign is kept: 1.25 becomes 0.25 and -2.5 becomes -0.5. A
    // slot without a parameter number keeps the value it was given.
    if (p.Number != 0) p.Value -= std::trunc(p.Value);
  }
  cycle.MAG_READY(ph) = 1;
}

// Declared ahead because Set_Magnetic_Moments calls it before its definition; the unnamed
// namespace reopened further down is the same one, so both name one function.
void Load_Cone(Magnetic_Phase_Type& mp, const orvl::Cell_Matrix& c2c);

// Copies the atoms into the record, so mp.Derivatives must be settled before the call. Atoms are
// counted from 1 in the store and from 0 in mp.Atoms.
void Load_Atoms(const Model_Type& model, std::int32_t pat, std::int32_t offset, std::int32_t n, Magnetic_Phase_Type& mp) {
  mp.Atoms.resize(static_cast<std::size_t>(n));
  for (std::int32_t m = 1; m <= n; ++m) {
    const std::int32_t a = offset + m;
    Magnetic_Atom_Type& v = mp.Atoms[static_cast<std::size_t>(m - 1)];
    const auto& items = model.Atom_Data_Set(a).Items;
    v.N_t = items.N_t;
    v.Mag = items.Mag;
    v.Vek = items.Vek;
    v.Species = model.Atom_Pattern_Items(a, 2, pat).I;
    for (std::int32_t q = 1; q <= Mag_Slots; ++q) {
      const Param_Slot_Type& s = model.ATOM_PARAMS(a, q);
      const auto i = static_cast<std::size_t>(q - 1);
      v.Par[i] = s.Value;
      // With derivatives off each code is stored as 0, so the slot counts as fixed and its
      // multiplier is 0 as well.
      v.Code[i] = mp.Derivatives ? s.Number : 0;
      v.Mult[i] = v.Code[i] != 0 ? Full_Slot_Multiplier(model, s) : 0.0f;
    }
  }
}

}  // namespace

// Needs Model, Jbt, L and the slot values of the atoms in place. Vectors and derivatives are
// cleared first, so it may be called again after the slots change without leaving old terms
// behind.
void Set_Magnetic_Moments(Magnetic_Phase_Type& mp, const orvl::Cell_Matrix& c2c) {
  if (mp.Model == Magnetic_Model::Conical) Load_Cone(mp, c2c);
  // For these job codes the moment slots hold a modulus and two angles. For the others they
  // already are components along the unit cell vectors, and c2c is not used for them.
  const bool spherical = Is_Negative(mp.Jbt) || mp.Jbt == Phase_Kind::Crystal;
  for (Magnetic_Atom_Type& a : mp.Atoms) {
    a.R = a.I = {};
    a.DR = a.DI = {};
    switch (mp.Model) {
      case Magnetic_Model::Fourier:
      case Magnetic_Model::Crystal_Magnetic:
        if (spherical) {
          Spherical(mp, c2c, a, 6, a.R, a.DR, 0);
          if (mp.Model == Magnetic_Model::Fourier) Spherical(mp, c2c, a, 9, a.I, a.DI, 3);
        } else {
          for (int i = 0; i < 3; ++i) {
            a.R[static_cast<std::size_t>(i)] = a.P(6 + i);
            // Each slot moves one component by the same amount, so its derivative is a unit
            // vector: slot 7 gives DR[1] = (0, 1, 0), and slot 10 gives DI[4] = (0, 1, 0).
            a.DR[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = 1.0f;
            if (mp.Model != Magnetic_Model::Fourier) continue;
            a.I[static_cast<std::size_t>(i)] = a.P(9 + i);
            a.DI[static_cast<std::size_t>(3 + i)][static_cast<std::size_t>(i)] = 1.0f;
          }
        }
        break;
      case Magnetic_Model::Helical: Helix(mp, c2c, a); break;
      case Magnetic_Model::None:
      case Magnetic_Model::Basis:
      case Magnetic_Model::Conical: break;  // no moment vectors of their own here
    }
  }
}

namespace {

/// The operators of a phase given with magnetic matrices (Fourier, basis and helical
/// models); a centre that carries time inversion doubles a Fourier list of a |Jbt| = 10 phase.
void Load_Operators(const Phase_Data_Type& pd, Magnetic_Phase_Type& mp) {
  const Phase_Items_Type& it = pd.Items;
  const std::int32_t nsym = std::clamp(it.Nsym, 0, N_EQ);
  mp.Cen = std::max(it.Cen, 1);
  // For basis functions the count is taken by its absolute value and not held to NMAGM, because no
  // magnetic matrices are read in that model. A zero count becomes one set in every model.
  const std::int32_t sets = mp.Model == Magnetic_Model::Basis ? std::abs(it.Ireps) : std::clamp(it.Ireps, 1, NMAGM);
  mp.MagMat = std::max(sets, 1);
  const bool crystal_magnetic = Model_Of(it.Jbt) == Phase_Kind::Crystal_Magnetic;
  // When the time-reversal table has more entries than there are operators, its last entry is
  // looked at, with the index capped at the size of the table. A -1 there tells that the centre
  // carries time inversion.
  const bool centre_inverts = crystal_magnetic && pd.N_Time_Reversal > nsym &&
                              pd.Time_Reversal[static_cast<std::size_t>(std::min(pd.N_Time_Reversal, N_TIME_REVERSAL) - 1)] == -1;
  // Doubling writes the images under the centre as operators of their own: with Nsym = 4, entries
  // 5 to 8 are the images of 1 to 4. It is done just when the longer list still fits in N_EQ.
  const bool doubled = centre_inverts && mp.Model == Magnetic_Model::Fourier && 2 * nsym <= N_EQ;
  mp.Nsym = doubled ? 2 * nsym : nsym;
  if (doubled) mp.V = 0.5f;
  if (centre_inverts) mp.Cen = 1;
  // This test has to come after Cen is set to 1 above: a centre carrying time inversion keeps the
  // full constant, and the halving applies to a phase whose Cen is still 2.
  if (crystal_magnetic && mp.Cen == 2) mp.K = static_cast<float>(Magnetic_Constant / 2.0);
  mp.Rot.assign(static_cast<std::size_t>(mp.Nsym), Mat{});
  mp.Trans.assign(static_cast<std::size_t>(mp.Nsym), {});
  if (mp.Model != Magnetic_Model::Basis) {
    mp.M.assign(static_cast<std::size_t>(mp.Nsym * mp.MagMat), Mat{});
    mp.M_Phase.assign(mp.M.size(), 0.0f);
  }
  for (std::int32_t s = 1; s <= mp.Nsym; ++s) {
    // Rotation and translation of an entry in the doubled half are made from its base operator:
    // with nsym = 4, entry 6 is built from operator 2 with all signs changed.
    const std::int32_t base = s > nsym ? s - nsym : s;
    const orvl::Sym_Op_Type op = Table_Operator(pd, base);
    Mat r = As_Float(op.Rotation);
    std::array<float, 3> t = op.Translation;
    if (s > nsym) {
      // The image under the centre of symmetry at the origin.
      for (auto& row : r)
        for (auto& x : row) x = -x;
      for (auto& x : t) x = -x;
    }
    mp.Rot[static_cast<std::size_t>(s - 1)] = r;
    mp.Trans[static_cast<std::size_t>(s - 1)] = t;
    if (mp.Model == Magnetic_Model::Basis) continue;
    for (std::int32_t m = 1; m <= mp.MagMat; ++m) {
      const auto at = static_cast<std::size_t>((s - 1) * mp.MagMat + m - 1);
      // The magnetic matrix and its phase are read at s, not at base, so the images under the
      // centre use table entries of their own and do not inherit the sign change made above.
      mp.M[at] = As_Float(Magnetic_Matrix(pd, s, std::min(m, NMAGM)));
      mp.M_Phase[at] = pd.Operator_Matrices[1][static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(std::min(m, NMAGM) - 1)].R;
    }
  }
  // The first operator is the identity without translation.
  if (mp.Nsym >= 1) {
    // Written over whatever the table gave for entry 1. Check_Magnetic_Phases refuses at set-up a
    // phase whose first operator is something else, so for a checked phase this changes nothing
    // beyond rounding in the translation.
    mp.Rot[0] = Mat{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    mp.Trans[0] = {};
  }
  if (mp.Model == Magnetic_Model::Basis) {
    mp.Reps = std::max(std::abs(it.Ireps), 1);
    mp.N_Bas = std::clamp(it.N_Bas, 0, NBASIS);
    // At most 12 flags are copied; if the phase holds fewer, the remaining entries of Imag_Ci keep
    // their initial 0.
    std::copy_n(pd.Basis_Imaginary.begin(), std::min<std::size_t>(12, pd.Basis_Imaginary.size()), mp.Imag_Ci.begin());
    mp.Bas = pd.Basis_Functions;
  }
}

/// The operators of a phase given by a magnetic space group: the reduced list with the
/// magnetic operators acting on the moments.
void Load_Magnetic_Group(Model_Type& model, const Cycle_Setup_Type& cycle_setup, const Cycle_State_Type& cycle,
                         const Messages_Type& messages, Structure_Factors_State_Type& structure_factors,
                         std::int32_t pat, std::int32_t ph, std::int32_t offset, std::int32_t n,
                         const Phase_Data_Type& pd, Magnetic_Phase_Type& mp) {
  const orvl::Magnetic_Space_Group_Type& g = pd.Magnetic_Group.Group;
  // The loop below reads the two operator lists in step, so the shorter one bounds the count,
  // however many reduced operators the group states.
  const auto avail = static_cast<std::int32_t>(std::min(g.Sym_Ops.size(), g.MSym_Ops.size()));
  mp.Nsym = std::clamp(g.N_Reduced_Ops, 0, avail);
  // A group with Centred = 0 is summed with Cen = 1, so the value never falls below 1.
  mp.Cen = std::max(1, g.Centred);
  mp.MagMat = 1;
  mp.Rot.resize(static_cast<std::size_t>(mp.Nsym));
  mp.Trans.resize(static_cast<std::size_t>(mp.Nsym));
  mp.M.resize(static_cast<std::size_t>(mp.Nsym));
  mp.M_Phase.assign(static_cast<std::size_t>(mp.Nsym), 0.0f);
  for (std::int32_t s = 0; s < mp.Nsym; ++s) {
    mp.Rot[static_cast<std::size_t>(s)] = As_Float(g.Sym_Ops[static_cast<std::size_t>(s)].Rotation);
    mp.Trans[static_cast<std::size_t>(s)] = g.Sym_Ops[static_cast<std::size_t>(s)].Translation;
    // Sym_Ops acts on the atom positions and MSym_Ops on the moments. The two lists must stay in
    // the same order, since entry s of one is used with entry s of the other.
    mp.M[static_cast<std::size_t>(s)] = As_Float(g.MSym_Ops[static_cast<std::size_t>(s)].Rot);
  }
  mp.Mag_Only = pd.Items.MAG_ONLY != 0;
  // The nuclear part: the crystal structure factor over the same operators.
  mp.Nuclear = Store_Crystal_Phase(model, cycle_setup, cycle, messages, structure_factors, pat, ph, mp.Nsym, mp.Cen);
  // Goes together with the loop below, which puts full multipliers in the coded slots of the
  // nuclear atoms. Changing one without the other would leave the flag at odds with the stored
  // values.
  mp.Nuclear.Full_Multipliers = true;
  if (!mp.Derivatives) mp.Nuclear.N_REFINED = 0;
  Store_Atoms(model, pat, offset, n, mp.Nuclear_Atoms, mp.Derivatives);
  // The test of Derivatives sits in the loop condition, so without derivatives no slot is touched.
  for (std::int32_t m = 1; m <= n && mp.Derivatives; ++m) {
    Sf_Atom_Type& v = mp.Nuclear_Atoms[static_cast<std::size_t>(m - 1)];
    for (std::int32_t q = 1; q <= NAT_P; ++q)
      if (v.Code[static_cast<std::size_t>(q - 1)] != 0)
        v.Mult[static_cast<std::size_t>(q - 1)] = Full_Slot_Multiplier(model, model.ATOM_PARAMS(offset + m, q));
  }
}

/// The cone axis of a conical phase from the angles of its first atom, and its derivatives.
void Load_Cone(Magnetic_Phase_Type& mp, const orvl::Cell_Matrix& c2c) {
  // Without atoms there are no angles to read, and the axis and its derivatives stay zero.
  if (mp.Atoms.empty()) return;
  const Magnetic_Atom_Type& a = mp.Atoms.front();
  const float phi = a.P(9) * Deg, th = a.P(10) * Deg;
  // Unlike To_Axes this does not multiply by the cell lengths, so the cone axis and its
  // derivatives are in cell units.
  const auto times = [&](const std::array<float, 3>& v) {
    std::array<float, 3> r{};
    for (int i = 0; i < 3; ++i) r[i] = c2c[i][0] * v[0] + c2c[i][1] * v[1] + c2c[i][2] * v[2];
    return r;
  };
  mp.Cone_Axis = times(Direction(a.P(9), a.P(10)));
  mp.DAxis_Phi = times({-Deg * std::sin(th) * std::sin(phi), Deg * std::sin(th) * std::cos(phi), 0.0f});
  mp.DAxis_Theta = times({Deg * std::cos(th) * std::cos(phi), Deg * std::cos(th) * std::sin(phi), -Deg * std::sin(th)});
}

}  // namespace

float Full_Slot_Multiplier(const Model_Type& model, const Param_Slot_Type& s) {
  if (model.CODES_SPLIT) return s.Code;
  // Before the split one number holds both parts: code 120.5 with parameter 12 gives 120.5 - 120 =
  // 0.5, and -120.5 gives -0.5. The absolute value is taken first because the sign belongs to the
  // multiplier, not to the parameter number.
  const float a = std::abs(s.Code) - 10.0f * static_cast<float>(s.Number);
  return s.Code < 0.0f ? -a : a;
}

bool Load_Magnetic_Phase(Model_Type& model, const Cycle_Setup_Type& cycle_setup, Cycle_State_Type& cycle,
                         const Messages_Type& messages, Read_State_Type& read_state,
                         Structure_Factors_State_Type& structure_factors, std::int32_t pat, std::int32_t ph,
                         Magnetic_Phase_Type& mp) {
  // Starts from an empty record, so a caller may use one object for several phases without
  // operators or atoms of the last one remaining.
  mp = Magnetic_Phase_Type{};
  // A pattern or phase number out of range is not reported as a failure: the call returns true
  // with Model None, so a true result alone does not mean there is a phase to compute.
  if (pat < 1 || pat > NPATT || ph < 1 || ph > NPHT) return true;
  const Phase_Data_Type& pd = model.Phase_Data_Set(ph);
  const Phase_Items_Type& it = pd.Items;
  mp.Model = Magnetic_Model_Of(it.Jbt, it.Isy, it.Hel);
  mp.Phase = ph;
  mp.Jbt = it.Jbt;
  mp.Isy = it.Isy;
  mp.Hel = it.Hel;
  if (mp.Model == Magnetic_Model::None) return true;
  const std::int32_t offset = Offset_Of(model, ph);
  const std::int32_t n = model.NATM(ph);
  // Tested before any atom is touched, because the folding and the copying below index the store
  // up to offset + n.
  if (n < 0 || offset + n > NATS) {
    Set_PCR_Error(read_state, orvl::Fortran_Write("(a,i3,a)", " => The atoms of magnetic phase", ph, " are out of range"));
    return false;
  }
  // The folding has to precede Load_Atoms, which copies the slot values; the record then holds the
  // folded phases. Conical phases keep theirs in slot 8.
  if (mp.Model != Magnetic_Model::Crystal_Magnetic)
    Fold_Magnetic_Phases(model, cycle, ph, offset, n, mp.Model == Magnetic_Model::Conical ? 8 : Atom_Slot::MagPh);
  else
    cycle.MAG_READY(ph) = 1;
  const std::array<float, 6> cell = Cell_Of(model, ph, pat);
  for (int i = 0; i < 3; ++i) {
    mp.L[static_cast<std::size_t>(i)] = cell[static_cast<std::size_t>(i)];
    mp.Cos[static_cast<std::size_t>(i)] = std::cos(cell[static_cast<std::size_t>(3 + i)] * Deg);
  }
  const orvl::Cell_Matrix& c2c = pd.Cell.Orth_Cr_cel;
  // Settled before the atoms and the nuclear part are loaded, since both drop their parameter
  // codes or counts when it is false.
  mp.Derivatives = model.NPAR_REFINED != 0 && Is_Least_Squares(model.RUN_ITEMS.Cry) && it.PHASE_FIXED == 0;
  mp.Nsc = model.Pattern_Data_Set(pat).Items.Nsc;
  // The record keeps a pointer into structure_factors and no copy, so it must not outlive that
  // object.
  mp.Slots = &structure_factors.SPECIES_SLOTS(pat);
  mp.SF_FACTOR = it.Multiplicity_2;
  mp.INT_FACTOR = it.Multiplicity_3;
  mp.NVK = std::clamp(it.Nvk, 0, N_EQ);
  mp.Minusk_Half = it.Nvk_Marker == 1;
  // One entry more than there are vectors, so that k counts from 1 as in the store. With NVK = 0
  // the lists still hold entry 0.
  mp.K_Equiv.assign(static_cast<std::size_t>(mp.NVK) + 1, 0);
  mp.Kvec.assign(static_cast<std::size_t>(mp.NVK) + 1, {});
  mp.K_Equiv[0] = 1;
  for (std::int32_t k = 1; k <= mp.NVK; ++k) {
    mp.K_Equiv[static_cast<std::size_t>(k)] = pd.IBZ[static_cast<std::size_t>(k - 1)];
    const orvl::Real_Vector_3 v = Propagation_Vector(model, ph, k);
    mp.Kvec[static_cast<std::size_t>(k)] = {v[0], v[1], v[2]};
  }
  Load_Atoms(model, pat, offset, n, mp);
  switch (mp.Model) {
    // A conical phase gets no operator list, so its Nsym stays 0.
    case Magnetic_Model::Conical: break;
    case Magnetic_Model::Crystal_Magnetic: Load_Magnetic_Group(model, cycle_setup, cycle, messages, structure_factors, pat, ph, offset, n, pd, mp); break;
    case Magnetic_Model::None:
    case Magnetic_Model::Fourier:
    case Magnetic_Model::Basis:
    case Magnetic_Model::Helical: Load_Operators(pd, mp); break;
  }
  // Comes last because it works on the loaded atoms and the cell lengths L.
  Set_Magnetic_Moments(mp, c2c);
  return true;
}

// Stops at the first phase refused, so read_state names one phase even when several would fail.
bool Check_Magnetic_Phases(const Model_Type& model_record, Read_State_Type& read_state) {
  const std::int32_t nphase = std::clamp(model_record.NPHASE, 0, NPHT);
  for (std::int32_t ph = 1; ph <= nphase; ++ph) {
    const Phase_Data_Type& pd = model_record.Phase_Data_Set(ph);
    const Phase_Items_Type& it = pd.Items;
    const Magnetic_Model model = Magnetic_Model_Of(it.Jbt, it.Isy, it.Hel);
    const std::string name = orvl::Trim_Text(pd.Name);
    // Returns false so that a check can record its message and leave in one statement.
    const auto refuse = [&](const std::string& why) {
      Set_PCR_Error(read_state, orvl::Fortran_Write("(a,i3,a)", " => Magnetic phase", ph, " (" + name + "): ") + why);
      return false;
    };
    // Uses the count as given in the phase, before Load_Operators clamps it to NBASIS.
    if (model == Magnetic_Model::Basis && it.N_Bas > 9)
      return refuse(orvl::Fortran_Write("(a,i3,a)", "N_Bas =", it.N_Bas,
                                        " basis functions, but the atoms carry only nine coefficients (C1 to C9)"));
    // Conical phases are passed over because no operators are loaded for them.
    if (model == Magnetic_Model::None || model == Magnetic_Model::Conical) continue;
    orvl::Sym_Op_Type first;
    if (model == Magnetic_Model::Crystal_Magnetic) {
      const auto& g = pd.Magnetic_Group.Group;
      if (g.Sym_Ops.empty() || g.MSym_Ops.empty()) return refuse("its magnetic space group has no operators");
      first = g.Sym_Ops.front();
      const orvl::Int_Matrix_3x3 id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
      if (g.MSym_Ops.front().Rot != id) return refuse("the first magnetic operator is not the identity");
    } else {
      // A phase without operators has no first one to compare, and is accepted.
      if (it.Nsym < 1) continue;
      first = Table_Operator(pd, 1);
    }
    const orvl::Int_Matrix_3x3 id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // The components are added without sign, so that 0.5 and -0.5 cannot cancel. A whole lattice
    // step such as (1, 0, 0) also counts as a translation and is refused.
    const bool translation = std::fabs(first.Translation[0]) + std::fabs(first.Translation[1]) +
                                 std::fabs(first.Translation[2]) > 1.0e-5f;
    if (first.Rotation != id || translation)
      return refuse("the first symmetry operator must be the identity x,y,z");
  }
  return true;
}

// ----------------------------------------------------------------------------
// The entries on the store
// ----------------------------------------------------------------------------

namespace {

/// The magnetic structure factor of a reflection on the store: Mhv of the reflection, A, B
/// and the phase angle of a nuclear part, and the derivatives in DERIV when `derivatives`.
Magnetic_Result_Type On_Store(Model_Type& model, Reflections_Type& reflections_record,
                              const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq_record, Cycle_State_Type& cycle,
                              const Messages_Type& messages, Read_State_Type& read_state,
                              Structure_Factors_State_Type& structure_factors, const Sf_Reflection_Call_Type& c,
                              const Magnetic_Domain_Call_Type& d, std::int32_t kvec, bool derivatives) {
  Reflections_Type& reflections = reflections_record;
  Lsq_Work_Type& lsq = lsq_record;
  Magnetic_Phase_Type mp;
  // On failure the text of the reader is passed on, an empty result with zero intensities is
  // returned, and the stored values of the reflection are left as they were.
  if (!Load_Magnetic_Phase(model, cycle_setup, cycle, messages, read_state, structure_factors, c.Pattern, c.Phase, mp)) {
    structure_factors.Structure_Factor_Error = true;
    structure_factors.Structure_Factor_Error_Text = orvl::Message_Within(orvl::Trim_Text(read_state.PCR_Error_Text), 150);
    return {};
  }
  // Cleared after the gathering, so the codes of the atoms may still be filled in. It is this flag
  // and the empty span below, not the codes, that tell the computation to form no derivatives.
  if (!derivatives) mp.Derivatives = false;
  // A reflection outside the tables can still be computed; its results then reach the caller
  // through the returned record alone.
  const bool in_table = reflections.IHKL.Allocated() && c.Pattern <= reflections.IHKL.Upper(1) && c.Reflection >= 1 &&
                        c.Reflection <= reflections.IHKL.Upper(0);
  Magnetic_Reflection_Type x;
  x.Hkl = c.Hkl;
  x.H = c.H;
  x.S2 = c.S2;
  // A number given by the caller goes first. With kvec = 0 the number stored for the reflection is
  // taken, and a reflection outside the table gets 0.
  x.N = kvec != 0 ? kvec : (in_table ? reflections.IHKL(c.Reflection, c.Pattern) : 0);
  const std::span<float> deriv = derivatives && lsq.DERIV.Allocated() ? lsq.DERIV.Elements() : std::span<float>();
  // There is one such work storage in structure_factors, so calls that share that object must not
  // run at the same time.
  Crystal_Sf_Work_Type& work = structure_factors.Store_Work;
  const Magnetic_Result_Type r = Magnetic_Structure_Factor(mp, x, d, deriv, work);
  // A reflection without a magnetic part has zeros written, so that a vector from an earlier
  // computation does not remain in the table.
  if (in_table && reflections.Mhv.Allocated() && c.Reflection <= reflections.Mhv.Upper(1) && c.Pattern <= reflections.Mhv.Upper(2))
    for (std::int32_t i = 1; i <= 3; ++i)
      reflections.Mhv(i, c.Reflection, c.Pattern) = r.Magnetic ? r.Mhv[static_cast<std::size_t>(i - 1)] : std::complex<float>{};
  // BSFA is written under the test made on ASFA, so the two arrays must be allocated with the same
  // size; FHASEN may be absent.
  if (r.Nuclear_Done && in_table && reflections.ASFA.Allocated() && c.Reflection <= reflections.ASFA.Upper(0)) {
    reflections.ASFA(c.Reflection, c.Pattern) = r.Nuclear_Refl.ASFA;
    reflections.BSFA(c.Reflection, c.Pattern) = r.Nuclear_Refl.BSFA;
    if (reflections.FHASEN.Allocated()) reflections.FHASEN(c.Reflection, c.Pattern) = r.Nuclear_Refl.FHASEN;
  }
  return r;
}

}  // namespace

// Gives the magnetic intensity and adds its derivatives to DERIV. A kvec other than 0 replaces the
// propagation-vector number stored for the reflection.
void STFAC_MAG(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
               Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages, Read_State_Type& read_state,
               Structure_Factors_State_Type& structure_factors, const Sf_Reflection_Call_Type& c,
               const Magnetic_Domain_Call_Type& d, float& result, std::int32_t kvec) {
  result = On_Store(model, reflections, cycle_setup, lsq, cycle, messages, read_state, structure_factors, c, d, kvec, true).Intensity;
}
// Takes the same path as STFAC_MAG: the description used follows from the codes of the phase, not
// from the entry called.
void STFAC_MAG_BASIS(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                     Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                     Read_State_Type& read_state, Structure_Factors_State_Type& structure_factors,
                     const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& result,
                     std::int32_t kvec) {
  result = On_Store(model, reflections, cycle_setup, lsq, cycle, messages, read_state, structure_factors, c, d, kvec, true).Intensity;
}
// The propagation-vector number comes with the domain, in d.Kvec; 0 there means the number stored
// for the reflection.
void STFAC_MAG_HELICAL(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                       Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                       Read_State_Type& read_state, Structure_Factors_State_Type& structure_factors,
                       const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& result) {
  result = On_Store(model, reflections, cycle_setup, lsq, cycle, messages, read_state, structure_factors, c, d, d.Kvec, true).Intensity;
}
// Passes a default domain call, hence no domain rotation, and uses the propagation-vector number
// stored for the reflection.
void STFAC_MAG_CONICAL(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                       Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                       Read_State_Type& read_state, Structure_Factors_State_Type& structure_factors,
                       const Sf_Reflection_Call_Type& c, float& result) {
  result = On_Store(model, reflections, cycle_setup, lsq, cycle, messages, read_state, structure_factors, c, Magnetic_Domain_Call_Type{}, 0, true).Intensity;
}
// Forms no derivatives and leaves DERIV alone, but still stores Mhv for a reflection in the table.
void STFAC_MAG_ND(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                  Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                  Read_State_Type& read_state, Structure_Factors_State_Type& structure_factors,
                  const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& result) {
  result = On_Store(model, reflections, cycle_setup, lsq, cycle, messages, read_state, structure_factors, c, d, 0, false).Intensity;
}
void STFAC_MAG_BASIS_ND(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                        Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                        Read_State_Type& read_state, Structure_Factors_State_Type& structure_factors,
                        const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& result) {
  result = On_Store(model, reflections, cycle_setup, lsq, cycle, messages, read_state, structure_factors, c, d, 0, false).Intensity;
}
// Returns the two parts separately and leaves their sum to the caller. Derivatives are formed in
// the same call, and both parts are 0 when the phase cannot be gathered.
void STFAC_CRYST_MAG(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                     Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                     Read_State_Type& read_state, Structure_Factors_State_Type& structure_factors,
                     const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& nuclear,
                     float& magnetic) {
  const Magnetic_Result_Type r = On_Store(model, reflections, cycle_setup, lsq, cycle, messages, read_state, structure_factors, c, d, 0, true);
  nuclear = r.Nuclear;
  magnetic = r.Intensity;
}

}  // namespace ks
