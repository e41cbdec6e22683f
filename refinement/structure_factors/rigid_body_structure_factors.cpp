// rigid_body_structure_factors.cpp
// Structure factors of rigid-body phases. The per-cycle set-up places the groups and turns
// the group parameters into derivatives of the atoms' fractional positions; the reflection
// routine sums the atoms over the operators and takes the exact derivative of the intensity
// it returns by every refined parameter: each atom's position gradient is carried to the
// parameters that move it.
#include "refinement/structure_factors/rigid_body_structure_factors.hpp"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "library/math/matrix_3d.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/rigid_bodies/rigid_body_groups.hpp"
#include "refinement/rigid_bodies/rigid_body_structure.hpp"
#include "refinement/structure_factors/magnetic_structure_factors.hpp"
#include "refinement/structure_factors/structure_factor_entries.hpp"
#include "refinement/structure_factors/structure_factors_phases.hpp"

namespace ks {

namespace {

using orvl::Multiply;
using Vec3 = std::array<float, 3>;
using Mat3 = orvl::Real_Matrix_3x3;

constexpr float Two_Pi = 6.2831855f;
// Six elements of T, six of L and nine of S make the 21; the set-up of codes, the parameter stride
// between TLS blocks and the derivative loops all rely on this count.
constexpr std::int32_t Tls_Parameters = 21;
// This is also the stride of the object derivatives: each atom takes 4 * Object_Slots floats, four
// sums for each slot.
constexpr std::int32_t Object_Slots = NAT_P - 18;  // slots 19 to 68

/// Units of the .ort files: 139 + phase.
constexpr int Ort_Unit_Base = 139;


/// The multiplier of a code: its sign, or the whole multiplier.
float Code_Multiplier(const Model_Type& model, const Param_Slot_Type& slot, bool full) {
  if (full) return Full_Slot_Multiplier(model, slot);
  // A code of zero gives +1 here, which does no harm because the gatherer drops a slot without a
  // parameter number before it uses the multiplier.
  return slot.Code < 0.0f ? -1.0f : 1.0f;
}

/// Opens the .ort file of `phase` on its unit, named after the run's code and the phase; a
/// file that cannot be opened stops the run, naming it and the reason.
void Open_Ort_File(Model_Type& model, const Messages_Type& messages, Main_State_Type& main_state, std::int32_t phase) {
  const int unit = Ort_Unit_Base + phase;
  // A unit that is already open is kept as it is, so a repeated call neither reopens nor truncates
  // the file.
  if (orvl::Unit_Is_Connected(unit)) return;
  // Without a run code (the routines called outside a run) there is no file to name.
  if (orvl::Trim_Text(CODEFIL(model, main_state, 0)).empty()) return;
  const std::optional<std::string> name = Output_Name(Run_File_Code::Orientations, {model, main_state, messages, 0, phase});
  // Without a name the unit stays closed, and Load_Rigid_Body_Phase then writes no records because
  // it tests the connection first.
  if (!name) return;
  if (const int ios = orvl::Open_Unit(unit, *name); ios != orvl::Iostat_OK)
    Fatal_Stop(messages, " => " + orvl::Open_Failure_Text(ios, "Error opening the orientation file: " + *name + Unit_Failure_Reason_Text()));
}

/// The group set-up of the cycle: once per phase and cycle; the .ort file is opened for the
/// first phase set up in the run.
void Set_Up_Groups(Model_Type& model, const Cycle_State_Type& cycle_record, Messages_Type& messages,
                   Main_State_Type& main_state, Rigid_Bodies_State_Type& rb, std::int32_t pat, std::int32_t phase,
                   std::int32_t nat, std::int32_t offset, bool trial) {
  // The phase indexes RBG_SET_DONE and RBG_COUNT below, so a number outside 1 to NPHT must leave
  // here.
  if (phase < 1 || phase > NPHT) return;
  const std::int32_t cycle = cycle_record.CURRENT_CYCLE;
  // The first call of a new cycle clears the flags of all phases, not only of this one, so each
  // phase is set up again when it is first met in the cycle.
  if (cycle != rb.RBG_LAST_CYCLE) {
    rb.RBG_SET_DONE.fill(0);
    rb.RBG_LAST_CYCLE = cycle;
  }
  const auto p = static_cast<std::size_t>(phase - 1);
  if (rb.RBG_SET_DONE[p] == 1) return;
  if (trial) {
    // A trial takes the refresh instead of the full set-up and never opens the .ort file.
    REFRESH_RBG_GROUPS(model, messages, rb, phase, nat, offset);
  } else {
    if (!rb.RBG_ORT_DONE) Open_Ort_File(model, messages, main_state, phase);
    SET_RBG_GROUPS(model, cycle_record, messages, rb, pat, phase, nat, offset);
  }
  // The coordinates are worked out last because they need the groups that the set-up has just
  // brought up to date; a phase without groups has nothing to place.
  if (rb.RBG_COUNT[p] != 0) RBG_GROUP_COORDINATES(model, messages, rb, phase);
}

/// The derivatives of an atom's Cartesian offset by its three internal coordinates of kind
/// `kind` (1 Cartesian, 2 cylindrical, any other spherical), rows by coordinate.
Mat3 Internal_Jacobian(std::int32_t kind, float r, float theta, float phi, float rho, float azimuth) {
  if (kind == 1) return {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  if (kind == 2) {
    const float c = std::cos(azimuth), s = std::sin(azimuth);
    // With x = rho cos(azimuth) and y = rho sin(azimuth), the rows are the derivatives by rho,
    // azimuth and z. For rho = 2 and azimuth = 0 the azimuth row is (0, 2, 0): the atom moves
    // along y, twice as fast as the angle in radians.
    return {{{c, s, 0.0f}, {-rho * s, rho * c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  }
  const float ct = std::cos(theta), st = std::sin(theta), cp = std::cos(phi), sp = std::sin(phi);
  // The rows are the derivatives by r, theta and phi, with theta measured from z. For r = 2, theta
  // = pi/2 and phi = 0 they are (1, 0, 0), (0, 0, -2) and (0, 2, 0).
  return {{{st * cp, st * sp, ct}, {r * ct * cp, r * ct * sp, -r * st}, {-r * st * sp, r * st * cp, 0.0f}}};
}

/// What the gathering of a phase walks: the group of each atom and the first atoms.
struct Group_Walk {
  // The three tables are indexed by the group number itself, so entry 0 is unused and the groups
  // of earlier phases keep the fill values 0, -1 and empty.
  std::vector<std::int32_t> First_Row;   ///< per group number (from 1): its first row
  std::vector<std::int32_t> Tls_Block;   ///< per group number: its TLS block, -1 none
  std::vector<Zmatrix_Positions_Type> Zmatrix;  ///< per group number: the Z-matrix derivatives
};

// Fills the atoms and TLS blocks of one phase record. Atom must be called for k = 1, 2, ... in
// order, because the current group advances when a label number 1 is met and a satellite copies
// the terms already gathered for its reference atom. Finish comes once, after the last atom, when
// the members of each TLS block are known. The references given to the constructor must outlive
// the object, and rec.Atoms must already have its final size.
class Phase_Gatherer {
 public:
  Phase_Gatherer(const Model_Type& model, Rigid_Bodies_State_Type& rigid_bodies, std::int32_t pat, std::int32_t phase,
                 std::int32_t offset, bool full, Rigid_Body_Phase_Type& rec)
      : model_(model), rb_(rigid_bodies), pat_(pat), phase_(phase), offset_(offset), full_(full), rec_(rec),
        O_(model.Phase_Data_Set(phase).Cell.Orth_Cr_cel) {
    // Group numbers and molecule slots go on from the phases before.
    for (std::int32_t h = 1; h < phase; ++h) {
      // The highest end is taken rather than the last one, so a phase without groups does not set
      // the numbering back: ends of 3 and 0 give 3, and the first group of this phase becomes 4.
      before_ = std::max(before_, rb_.RBG_NG_END[static_cast<std::size_t>(h - 1)]);
      first_molecule_ += rb_.RBG_COUNT[static_cast<std::size_t>(h - 1)];
    }
  }

  /// The libration origin of a group at its centre of mass moves with its atoms: each TLS
  /// atom's offset terms lose the mass-weighted mean of those of its group.
  void Finish() {
    for (std::size_t b = 0; b < tls_members_.size(); ++b) {
      // Only a block whose origin follows the centre of mass needs the correction. A trial opens
      // no blocks, so the loop over them is then empty.
      if (!tls_mass_[b]) continue;
      std::vector<Rbg_Position_Term_Type> mean;
      float total = 0.0f;
      for (std::int32_t m : tls_members_[b]) {
        Rbg_Sf_Atom_Type& a = rec_.Atoms[static_cast<std::size_t>(m)];
        // Padding first makes a one-letter type a full two-character symbol for the mass lookup.
        std::string symbol = orvl::Pad_Text(a.Atom.Typ, 4).substr(0, 2);
        float mass = 0.0f;
        std::int32_t missing = 0;
        RBG_ATOMIC_MASS(symbol, mass, missing);
        total += mass;
        // The terms of all members are collected before any are changed; appending to the atoms
        // while still averaging would count the corrections themselves.
        for (const Rbg_Position_Term_Type& t : a.Tls_Terms)
          mean.push_back({t.Code, 1.0f, {mass * t.Dx[0], mass * t.Dx[1], mass * t.Dx[2]}});
      }
      // Without a positive total mass there is no mean to divide out, and the terms stay as they
      // were gathered.
      if (total <= 0.0f) continue;
      // Every member receives the whole mean, also one that the parameter does not move. For
      // masses 12 and 16 and a parameter that shifts only the first atom by 1, the mean is 12/28 =
      // 0.4286: the first offset changes by 0.5714 and the second by -0.4286, and the
      // mass-weighted sum stays zero.
      for (std::int32_t m : tls_members_[b])
        for (const Rbg_Position_Term_Type& t : mean)
          rec_.Atoms[static_cast<std::size_t>(m)].Tls_Terms.push_back(
              {t.Code, 1.0f, {-t.Dx[0] / total, -t.Dx[1] / total, -t.Dx[2] / total}});
    }
  }

  // Completes the entry of atom k, counted from 1 within the phase, and opens a new group when the
  // atom is the first of one. Atoms outside groups only receive their own betas; group atoms get
  // their TLS betas and, when derivatives are wanted, the terms that link them to the group
  // parameters.
  void Atom(std::int32_t k, bool trial) {
    const std::int32_t row = offset_ + k;
    Rbg_Sf_Atom_Type& a = rec_.Atoms[static_cast<std::size_t>(k - 1)];
    // Zero marks an atom outside any group; within a group the numbers start at 1.
    const std::int32_t number = rb_.RBG_LABEL_NUMBER[static_cast<std::size_t>(row - 1)];
    a.Group = number != 0;
    if (!a.Group) {
      for (std::int32_t q = Atom_Slot::Beta11; q <= Atom_Slot::Beta23; ++q) {
        a.Beta[static_cast<std::size_t>(q - Atom_Slot::Beta11)] = a.Atom.P(q);
        // One non-zero beta is enough to mark the atom anisotropic, so an atom whose six betas are
        // all zero skips that factor in the sums.
        a.Aniso = a.Aniso || a.Atom.P(q) != 0.0f;
      }
      return;
    }
    // Group atoms take slots 1 to 5 only.
    for (std::int32_t q = Atom_Slot::Occ + 1; q <= NAT_P; ++q) {
      // In a group atom's row the higher slots hold group parameters, not betas. They are cleared
      // in the copy only, so that Add_Derivatives does not take them for betas, while Terms_Of
      // still reads them from the model.
      a.Atom.P(q) = 0.0f;
      a.Atom.Code[static_cast<std::size_t>(q - 1)] = 0;
    }
    // A trial needs only the positions, so no group is opened and neither TLS betas nor terms are
    // gathered.
    if (trial) return;
    // The group must be open before it is looked up below, so the first labelled atom of a phase
    // has to carry the number 1; otherwise group_ would still be 0 and the index would fall before
    // the table.
    if (number == 1) Open(row);
    const Rigid_Body_Group_Type& g = rb_.RBG_GROUPS[static_cast<std::size_t>(group_ - 1)];
    // This goes before Terms_Of because Add stores offset terms only for an atom whose TLS block
    // is already set. The betas are needed in every non-trial load, with or without derivatives.
    Tls_Of(a, row, g);
    if (rec_.Derivatives) Terms_Of(a, row, g);
  }

 private:
  const Model_Type& model_;
  Rigid_Bodies_State_Type& rb_;
  std::int32_t pat_, phase_, offset_;
  bool full_;
  Rigid_Body_Phase_Type& rec_;
  Mat3 O_;
  // Zero means that no group of this phase is open yet; Open then starts just after before_.
  std::int32_t group_ = 0;
  std::int32_t molecule_ = 0;
  std::int32_t before_ = 0, first_molecule_ = 0;
  // This list, tls_mass_ and rec_.Tls grow together in Open, so one block number indexes all
  // three.
  std::vector<std::vector<std::int32_t>> tls_members_;  ///< per TLS block: its atoms (entries of Atoms)
  std::vector<bool> tls_mass_;                          ///< per TLS block: the origin is the centre of mass
  Group_Walk walk_;

  const Param_Slot_Type& Slot(std::int32_t row, std::int32_t q) const { return model_.ATOM_PARAMS(row, q); }
  float Value(std::int32_t row, std::int32_t q) const { return Slot(row, q).Value; }
  // Rows count from 1 over the atoms of all phases, not from the start of this phase.
  Vec3 Offset(std::int32_t row) const {
    const auto i = static_cast<std::size_t>(row - 1);
    return {rb_.RBG_XC[i], rb_.RBG_YC[i], rb_.RBG_ZC[i]};
  }
  const Rigid_Body_Group_Type& Group(std::int32_t g) const { return rb_.RBG_GROUPS[static_cast<std::size_t>(g - 1)]; }

  void Open(std::int32_t row) {
    group_ = group_ == 0 ? before_ + 1 : group_ + 1;
    if (group_ < 1 || group_ > RBG_MAX_GROUPS) Rbg_Group(rb_, group_);  // stops naming the table
    const auto n = static_cast<std::size_t>(group_);
    // Resizing keeps the entries of the groups already open, which satellites look up later
    // through Main_Group.
    walk_.First_Row.resize(n + 1, 0);
    walk_.Tls_Block.resize(n + 1, -1);
    walk_.Zmatrix.resize(n + 1);
    walk_.First_Row[n] = row;
    const Rigid_Body_Group_Type& g = Group(group_);
    // Only a group of option 5, of either sign, with TLS switched on has a block of its own;
    // satellites reach a block through their main group.
    if (g.TLS_On != 0 && std::abs(g.Option) == 5) {
      // The block number is the index that push_back will give the codes below, so it must be
      // taken before the push.
      walk_.Tls_Block[n] = static_cast<std::int32_t>(rec_.Tls.size());
      Rbg_Tls_Codes_Type codes;
      // Each block owns 21 consecutive phase parameters. Block 0 takes RBG_PAR_BASE + 1 to + 21
      // and block 1 takes + 22 to + 42; the loop also stops at MPAR, so a block that would run
      // past the table is read only in part.
      const std::int32_t base = rb_.RBG_PAR_BASE + Tls_Parameters * walk_.Tls_Block[n];
      for (std::int32_t m = 1; m <= Tls_Parameters && base + m <= MPAR; ++m) {
        const Param_Slot_Type& s = model_.PHASE_PARAMS(phase_, base + m, pat_);
        codes.Code[static_cast<std::size_t>(m - 1)] = s.Number;
        codes.Mult[static_cast<std::size_t>(m - 1)] = Code_Multiplier(model_, s, full_);
      }
      const std::array<float, 6>& l = g.L_Tensor;
      const std::array<float, 9>& t = g.S_Tensor;
      // The six stored elements are in the order 11, 22, 33, 12, 13, 23 and are mirrored into a
      // full symmetric matrix.
      codes.L = {{{l[0], l[3], l[4]}, {l[3], l[1], l[5]}, {l[4], l[5], l[2]}}};
      // S is not symmetric, so nine elements are stored: the diagonal, then 12, 13, 23, 21, 31,
      // 32. Tls_Of unpacks S in the same order, and the two must stay alike or the betas and their
      // derivatives would disagree.
      codes.S = {{{t[0], t[3], t[4]}, {t[6], t[1], t[5]}, {t[7], t[8], t[2]}}};
      rec_.Tls.push_back(codes);
      tls_members_.emplace_back();
      tls_mass_.push_back(g.IPG == 1);
    }
    // Z-matrix derivatives depend on the whole molecule, so they are worked out once as the group
    // opens and shared by its atoms.
    if (std::abs(g.Option) == 4) Zmatrix_Of(row);
  }

  /// The derivatives of the molecule's positions, for the group whose first atom is `row`.
  void Zmatrix_Of(std::int32_t row) {
    ++molecule_;
    const std::int32_t t = first_molecule_ + molecule_;
    // The entry then stays empty, and Zmatrix_Terms finds no positions and adds no
    // internal-coordinate terms.
    if (t < 1 || t > RBG_MAX_GROUPS) return;
    const std::int32_t n = rb_.RBG_NATOMS[static_cast<std::size_t>(t - 1)];
    // A negative atom count is treated as an empty molecule rather than turned into a huge
    // unsigned size.
    std::vector<std::array<float, 3>> q(static_cast<std::size_t>(std::max(n, 0)));
    std::vector<std::array<std::int32_t, 3>> conn(q.size());
    for (std::int32_t k = 1; k <= n; ++k) {
      const std::int32_t e = row + k - 1;
      const auto i = static_cast<std::size_t>(k - 1);
      for (std::int32_t p = 0; p < 3; ++p) q[i][static_cast<std::size_t>(p)] = Value(e, Atom_Slot::Rgb_Internal + p);
      // The reference atom numbers are kept as floats in parameter slots. Rounding turns 2.9999998
      // into 3, where a plain cast would give 2 and tie the atom to the wrong neighbour.
      conn[i] = {static_cast<std::int32_t>(std::lround(Value(e, Atom_Slot::Rgb_Kind))),
                 static_cast<std::int32_t>(std::lround(Value(e, Atom_Slot::Theta_RGB))),
                 static_cast<std::int32_t>(std::lround(Value(e, Atom_Slot::Phi_RGB)))};
    }
    // The first atom has nothing before it to refer to, so whatever its slots hold is overridden.
    if (!conn.empty()) conn[0] = {0, 0, 0};
    walk_.Zmatrix[static_cast<std::size_t>(group_)] = Zmatrix_Position_Jacobian(q, conn);
  }

  /// TLS group atoms (and atoms of satellites of TLS groups): their offset from the libration
  /// origin and their betas from the tensors.
  void Tls_Of(Rbg_Sf_Atom_Type& a, std::int32_t row, const Rigid_Body_Group_Type& g) {
    const bool satellite = std::abs(g.Option) == 2;
    const std::int32_t tg = satellite ? g.Main_Group : group_;
    // The size is made signed before 1 is subtracted: with no group open it gives -1 and the test
    // returns, where unsigned arithmetic would wrap round and let the index through.
    if (tg < 1 || tg > static_cast<std::int32_t>(walk_.Tls_Block.size()) - 1) return;
    const std::int32_t block = walk_.Tls_Block[static_cast<std::size_t>(tg)];
    if (block < 0) return;
    const Rigid_Body_Group_Type& t = Group(tg);
    Vec3 r = Offset(row);
    if (satellite) {
      // A satellite's offset is measured from its reference atom, so the offset of that atom is
      // added to reach the frame of the main group.
      const Vec3 ra = Offset(g.Ref_Atom[0]);
      for (std::size_t k = 0; k < 3; ++k) r[k] += ra[k];
    }
    // The libration origin is the group's centre of mass.
    for (std::size_t k = 0; k < 3; ++k) r[k] -= t.Centre_Mass[k];
    a.Tls = block;
    a.Tls_R = r;
    // Only the group's own atoms are listed, as zero-based entries of Atoms; satellites therefore
    // have no part in the mean that Finish takes.
    if (!satellite) tls_members_[static_cast<std::size_t>(block)].push_back(row - offset_ - 1);
    // U = T + A L A^T + A S + S^T A^T with A of r; beta = 2 pi^2 O U O^T.
    const auto sym = [](const std::array<float, 6>& v) {
      return Mat3{{{v[0], v[3], v[4]}, {v[3], v[1], v[5]}, {v[4], v[5], v[2]}}};
    };
    const std::array<float, 9>& s = t.S_Tensor;
    const Mat3 S{{{s[0], s[3], s[4]}, {s[6], s[1], s[5]}, {s[7], s[8], s[2]}}};
    // A is the antisymmetric matrix that turns a small rotation into a displacement at r. For r =
    // (2, 0, 0) and L with only L33 = 0.01, A L A^T has the single element U22 = 4 * 0.01 = 0.04:
    // libration about z moves an atom on the x axis along y.
    const Mat3 A{{{0.0f, r[2], -r[1]}, {-r[2], 0.0f, r[0]}, {r[1], -r[0], 0.0f}}};
    const Mat3 L = Multiply(Multiply(A, sym(t.L_Tensor)), orvl::Transposed(A));
    const Mat3 AS = Multiply(A, S);
    const Mat3 T = sym(t.T_Tensor);
    Mat3 U{};
    // AS[j][i] is the element of S^T A^T, so adding both screw parts keeps U symmetric even though
    // S is not.
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) U[i][j] = T[i][j] + L[i][j] + AS[i][j] + AS[j][i];
    const Mat3 beta = Multiply(Multiply(O_, U), orvl::Transposed(O_));
    constexpr float two_pi2 = 2.0f * 9.869604f;
    // The order 11, 22, 33, 12, 13, 23 is that of the beta slots of atoms outside groups, so
    // Sum_Atoms treats both kinds alike.
    a.Beta = {two_pi2 * beta[0][0], two_pi2 * beta[1][1], two_pi2 * beta[2][2],
              two_pi2 * beta[0][1], two_pi2 * beta[0][2], two_pi2 * beta[1][2]};
    // The mark is set even when the tensors are still zero, so a TLS atom always goes through the
    // anisotropic factor outside a trial.
    a.Aniso = true;
  }

  // Records that the parameter in slot q of `row` moves atom `a` by `cartesian` per unit. The
  // shift goes into Terms in fractional axes; for a TLS atom it is also kept in Cartesian axes,
  // because the libration depends on the offset from the origin.
  void Add(Rbg_Sf_Atom_Type& a, std::int32_t row, std::int32_t q, const Vec3& cartesian) {
    const Param_Slot_Type& s = Slot(row, q);
    // A slot without a parameter number is not refined and leaves no term.
    if (s.Number == 0) return;
    const float mult = Code_Multiplier(model_, s, full_);
    a.Terms.push_back({s.Number, mult, Multiply(O_, cartesian)});
    // The multiplier is folded into the shift here and Mult is left at 1, so Finish can average
    // terms by mass without carrying multipliers; Add_Derivatives relies on this and does not
    // apply Mult to these terms.
    if (a.Tls >= 0) a.Tls_Terms.push_back({s.Number, 1.0f, {mult * cartesian[0], mult * cartesian[1], mult * cartesian[2]}});
  }
  // Used for shifts that are already fractional, those of the group origin. No offset term is
  // stored: atom and libration origin move together, so the distance between them does not change.
  void Add_Fractional(Rbg_Sf_Atom_Type& a, std::int32_t row, std::int32_t q, const Vec3& dx) {
    const Param_Slot_Type& s = Slot(row, q);
    if (s.Number == 0) return;
    a.Terms.push_back({s.Number, Code_Multiplier(model_, s, full_), dx});
  }

  /// The group parameters that move atom `row` of the current group.
  void Terms_Of(Rbg_Sf_Atom_Type& a, std::int32_t row, const Rigid_Body_Group_Type& g) {
    const auto i = static_cast<std::size_t>(row - 1);
    // The origin and the angles of a group are kept in the row of its first atom, so every member
    // refers its terms to that row.
    const std::int32_t first = walk_.First_Row[static_cast<std::size_t>(group_)];
    const std::int32_t option = std::abs(g.Option);
    Vec3 v{};
    // v is the atom's position in the unrotated frame of the group, so a derivative of the
    // rotation matrix times v is the shift caused by that angle.
    orvl::Spher_To_Cart(rb_.RBG_R[i], rb_.RBG_THETA[i], rb_.RBG_PHI[i], v);
    if (option == 2) {
      Satellite_Terms(a, row, g, v);
    } else {
      for (std::int32_t j = 0; j < 3; ++j) {
        Vec3 e{};
        // One unit of an origin coordinate moves each atom of the group by one unit along the same
        // fractional axis.
        e[static_cast<std::size_t>(j)] = 1.0f;
        Add_Fractional(a, first, Atom_Slot::Rgb_Origin + j, e);
      }
      Add(a, first, Atom_Slot::Theta_RGB, Multiply(g.dRot_dTheta, v));
      Add(a, first, Atom_Slot::Phi_RGB, Multiply(g.dRot_dPhi, v));
      Add(a, first, Atom_Slot::Chi_RGB, Multiply(g.dRot_dChi, v));
    }
    // The three internal slots of a Z-matrix atom are not its own polar coordinates, so the
    // general Jacobian below must not be applied to it.
    if (option == 4) {
      Zmatrix_Terms(a, row, first, g);
      return;
    }
    // The Jacobian is that of the unrotated frame; each of its rows is turned by the group's
    // rotation before it becomes a shift of the atom.
    const Mat3 J = Internal_Jacobian(model_.Atom_Data_Set(row).Items.Mag, rb_.RBG_R[i], rb_.RBG_THETA[i], rb_.RBG_PHI[i],
                                     Value(row, Atom_Slot::Rgb_Internal), Value(row, Atom_Slot::Rgb_Internal + 1));
    for (std::int32_t p = 0; p < 3; ++p)
      Add(a, row, Atom_Slot::Rgb_Internal + p, Multiply(g.Rot_Matrix, J[static_cast<std::size_t>(p)]));
  }

  /// A satellite atom moves with its reference atom, and with the angles of its main group
  /// when it takes its orientation from it.
  void Satellite_Terms(Rbg_Sf_Atom_Type& a, std::int32_t row, const Rigid_Body_Group_Type& g, const Vec3& v) {
    (void)row;
    const std::int32_t ra = g.Ref_Atom[0];
    // The reference must lie within this phase. It must also come before the satellite in the atom
    // list, since its terms are copied as they stand at this moment.
    if (ra > offset_ && ra <= offset_ + static_cast<std::int32_t>(rec_.Atoms.size())) {
      const Rbg_Sf_Atom_Type& ref = rec_.Atoms[static_cast<std::size_t>(ra - offset_ - 1)];
      a.Terms.insert(a.Terms.end(), ref.Terms.begin(), ref.Terms.end());
    }
    const std::int32_t first = walk_.First_Row[static_cast<std::size_t>(group_)];
    // Theta and phi are charged to the main group's first row only when there is no second
    // reference atom; the test on the size keeps an unopened main group out of the index.
    if (g.Ref_Atom[1] == 0 && g.Main_Group >= 1 && g.Main_Group < static_cast<std::int32_t>(walk_.First_Row.size())) {
      const std::int32_t main_first = walk_.First_Row[static_cast<std::size_t>(g.Main_Group)];
      Add(a, main_first, Atom_Slot::Theta_RGB, Multiply(g.dRot_dTheta, v));
      Add(a, main_first, Atom_Slot::Phi_RGB, Multiply(g.dRot_dPhi, v));
    }
    // The turn about the satellite's own axis is its own parameter in either case, so it refers to
    // the satellite's first row.
    Add(a, first, Atom_Slot::Chi_RGB, Multiply(g.dRot_dChi, v));
  }

  /// A Z-matrix atom moves with the internal coordinates of every atom of its molecule that
  /// places it, directly or through its reference atoms.
  void Zmatrix_Terms(Rbg_Sf_Atom_Type& a, std::int32_t row, std::int32_t first, const Rigid_Body_Group_Type& g) {
    const Zmatrix_Positions_Type& z = walk_.Zmatrix[static_cast<std::size_t>(group_)];
    const std::size_t n = z.Position.size();
    const auto i = static_cast<std::size_t>(row - first);
    // This also covers a molecule whose derivatives were never worked out, where n is 0.
    if (i >= n) return;
    // An atom is placed from atoms before it, so coordinates of later atoms cannot move it and the
    // loop ends at the atom itself.
    for (std::size_t k = 0; k <= i; ++k)
      for (std::size_t p = 0; p < 3; ++p) {
        // The Jacobian runs over the positions within each internal coordinate. With n = 4,
        // coordinate p = 2 of atom k = 1 acting on atom i = 3 is entry (3 + 2) * 4 + 3 = 23.
        const std::array<double, 3>& d = z.Jacobian[(3 * k + p) * n + i];
        // Coordinates that do not reach this atom are left out, which keeps the list walked for
        // every reflection short.
        if (d[0] == 0.0 && d[1] == 0.0 && d[2] == 0.0) continue;
        const Vec3 dr{static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
        Add(a, first + static_cast<std::int32_t>(k), Atom_Slot::Rgb_Internal + static_cast<std::int32_t>(p),
            Multiply(g.Rot_Matrix, dr));
      }
  }
};

/// f and f'' of species k at s2: 1 and 0 for atoms without a species (objects); the tables
/// when the pattern gives them; the analytic form otherwise, for electrons by the Mott-Bethe
/// formula, whose s2 -> 0 limit is taken at s2 = 0.
void Species_Factor(const Crystal_Phase_Type& ph, std::int32_t k, float s2, float& f, float& fpp) {
  f = 1.0f;
  fpp = 0.0f;
  if (k < 1 || k > N_SPE || ph.Slots == nullptr) return;
  const Species_Slots_Type& sl = *ph.Slots;
  // A negative Nsc gives the number of leading species that may use a table. With Nsc = -2,
  // species 1 and 2 use theirs if it has points, and species 3 takes the analytic form.
  if (ph.Nsc < 0 && k <= -ph.Nsc && sl.Tab_N(k) > 0) {
    float v = 1.0f;
    // The table is entered at 2000 times the square root of s2, so s2 = 0.04 reads it at 400.
    Interp_FF_Table(sl, 2000.0f * std::sqrt(s2), k, v);
    f = v + sl.Fp(k);
  } else if (Is_Electron_Job(ph.Jtyp) && s2 < 1.0e-10f) {
    // The Mott-Bethe form divides by s2 and tends to 0/0 here. Its limit is the sum of each
    // Gaussian's amplitude times its exponent coefficient, which are stored in pairs.
    const auto& c = sl.Coef(k);
    f = 0.023934f * (c[0] * c[1] + c[2] * c[3] + c[4] * c[5] + c[6] * c[7]);
  } else {
    f = sf_detail::Analytic_Factor(sl, k, s2, ph.Jtyp);
  }
  fpp = sl.Fpp(k);
}

// A negative first species index marks an object, which takes its form factor from its shape
// rather than from a species.
bool Is_Object(const Rbg_Sf_Atom_Type& a) { return a.Atom.Species[0] < 0; }

/// The derivatives of the exponent -2 pi^2 q^T U q of a TLS atom by its Cartesian offset r
/// from the libration origin (q = P h): with v = r x q, U enters as v^T L v + 2 v^T S q, and
/// v moves by e_k x q along axis k.
std::array<float, 3> Tls_Offset_Derivative(const Rbg_Tls_Codes_Type& t, const Mat3& P, const std::array<float, 3>& h,
                                           const Vec3& r) {
  constexpr float two_pi2 = 2.0f * 9.869604f;
  const Vec3 q = Multiply(P, h);
  const Vec3 v{r[1] * q[2] - r[2] * q[1], r[2] * q[0] - r[0] * q[2], r[0] * q[1] - r[1] * q[0]};
  const Vec3 Lv = Multiply(t.L, v), Sq = Multiply(t.S, q);
  // w[k] is the unit vector along axis k crossed with q, the change of v when r grows by one unit
  // along that axis.
  const Vec3 w[3] = {{0.0f, -q[2], q[1]}, {q[2], 0.0f, -q[0]}, {-q[1], q[0], 0.0f}};
  std::array<float, 3> d{};
  for (std::size_t k = 0; k < 3; ++k) {
    const Vec3& e = w[k];
    // L is symmetric, so both parts of the exponent give a factor 2. With only L33 = 0.01, r = (2,
    // 0, 0) and q = (0, 1, 0), v is (0, 0, 2) and d[0] = -2 pi^2 * 2 * 0.02 = -0.79.
    d[k] = -two_pi2 * 2.0f * (Lv[0] * e[0] + Lv[1] * e[1] + Lv[2] * e[2] + e[0] * Sq[0] + e[1] * Sq[1] + e[2] * Sq[2]);
  }
  return d;
}

/// The sums of one reflection: per atom over the operators, with their derivatives when
/// `deriv_mode`; `trial` gives group atoms no anisotropic factor and every atom a point form
/// factor.
struct Reflection_Totals {
  std::array<double, 8> a{};  ///< a1 .. a4, b1 .. b4
};

// Fills the work record for one reflection. The four sums of an atom are, in order, the real and
// the imaginary part of its form factor times the cosine, then the same two times the sine; the
// derivative arrays hold four values per parameter in that order, which the later steps depend on.
void Sum_Atoms(const Rigid_Body_Phase_Type& rec, const std::array<float, 3>& h, float s2, bool deriv_mode, bool trial,
               Rigid_Body_Sf_Work_Type& w, std::vector<Crystal_Sf_Work_Type::Operator>& ops) {
  const Crystal_Phase_Type& ph = rec.Phase;
  // The record is const and shared, so the operator count is limited in a copy; this keeps it
  // within the operators actually held.
  Crystal_Phase_Type view = ph;
  view.NSYM = std::clamp<std::int32_t>(ph.NSYM, 0, static_cast<std::int32_t>(ph.Ops.size()));
  sf_detail::Prepare_Operators(view, h, ops);
  const std::size_t n = rec.Atoms.size();
  const bool acentric = ph.Centric == 1;
  // The work record is reused from reflection to reflection and everything below accumulates, so
  // each array must start from zero.
  w.Sums.assign(n, {});
  w.F.assign(n, 0.0f);
  w.Fpp.assign(n, 0.0f);
  w.Tiso.assign(n, 0.0f);
  if (deriv_mode) {
    w.Dpos.assign(n, {});
    w.Dbeta.assign(n, {});
    w.Dtls.assign(n, {});
    w.Doff.assign(n, {});
    w.Dobj.assign(n * 4 * Object_Slots, 0.0f);
    w.Dff_Re.assign(NAT_P, 0.0f);
    w.Dff_Im.assign(NAT_P, 0.0f);
  }
  // f and f'' depend only on the species and s2, so each species is evaluated once per reflection,
  // however many atoms share it.
  std::array<float, N_SPE> f_of{}, fpp_of{};
  std::array<bool, N_SPE> done{};
  for (std::size_t m = 0; m < n; ++m) {
    const Rbg_Sf_Atom_Type& at = rec.Atoms[m];
    const std::int32_t k = at.Atom.Species[0];
    if (k >= 1 && k <= N_SPE) {
      const auto i = static_cast<std::size_t>(k - 1);
      if (!done[i]) Species_Factor(ph, k, s2, f_of[i], fpp_of[i]);
      done[i] = true;
      w.F[m] = f_of[i];
      w.Fpp[m] = fpp_of[i];
    } else {
      w.F[m] = 1.0f;
    }
    w.Tiso[m] = std::exp(-at.Atom.P(Atom_Slot::Biso) * s2);
    // In a trial a group atom's betas have not been built from the tensors, so only atoms outside
    // groups keep their anisotropic factor.
    const bool aniso = at.Aniso && !(trial && at.Group);
    const bool object = !trial && Is_Object(at);
    const bool tls = deriv_mode && at.Tls >= 0;
    const bool betas = deriv_mode && !at.Group && at.Aniso;
    std::array<float, 4>& S = w.Sums[m];
    for (const auto& op : ops) {
      const std::array<float, 3>& hp = op.H;
      // The products are summed in double because only the fraction of the argument matters, and
      // with large indices a float would lose digits of it.
      const double arg = static_cast<double>(hp[0]) * at.Atom.P(1) + static_cast<double>(hp[1]) * at.Atom.P(2) +
                         static_cast<double>(hp[2]) * at.Atom.P(3) + op.HT;
      // Removing the nearest whole turn keeps the angle within half a turn of zero before the
      // float functions see it: 12.75 becomes -0.25 and phi is -1.5708.
      const float phi = Two_Pi * static_cast<float>(arg - std::nearbyint(arg));
      float E = 0.0f;
      if (aniso)
        for (std::size_t q = 0; q < 6; ++q) E += at.Beta[q] * op.P[q];
      const float T = std::exp(-E);
      float ffr = 1.0f, ffi = 0.0f;
      if (object) {
        // An empty span tells the form factor routine that no derivatives are wanted.
        const std::span<float> dre = deriv_mode ? std::span<float>(w.Dff_Re) : std::span<float>();
        const std::span<float> dim = deriv_mode ? std::span<float>(w.Dff_Im) : std::span<float>();
        if (at.Atom.Typ.rfind("SASH", 0) == 0)
          OBJECT_FORM_FACTOR(ph, at.Atom, s2, hp, ffr, ffi, dre, dim);
        else
          SHAPE_FORM_FACTOR(ph, at.Atom, s2, hp, ffr, ffi, dre, dim);
      }
      const float c = T * std::cos(phi), s = acentric ? T * std::sin(phi) : 0.0f;
      S[0] += ffr * c;
      S[1] += ffi * c;
      S[2] += ffr * s;
      S[3] += ffi * s;
      if (!deriv_mode) continue;
      std::array<float, 12>& D = w.Dpos[m];
      for (std::size_t j = 0; j < 3; ++j) {
        const float t = Two_Pi * hp[j];
        D[4 * j + 0] -= ffr * s * t;
        D[4 * j + 1] -= ffi * s * t;
        D[4 * j + 2] += ffr * c * t;
        D[4 * j + 3] += ffi * c * t;
      }
      // For a parameter inside the exponent, the derivative of each sum is its own addend times x,
      // the derivative of the exponent.
      const auto add4 = [&](float* d, float x) {
        d[0] += ffr * c * x;
        d[1] += ffi * c * x;
        d[2] += ffr * s * x;
        d[3] += ffi * s * x;
      };
      if (betas)
        for (std::size_t q = 0; q < 6; ++q) add4(&w.Dbeta[m][4 * q], -op.P[q]);
      if (tls) {
        std::array<float, 21> d{};
        TLS_BETA_DERIV(hp, rec.Orth_Cr_T, at.Tls_R[0], at.Tls_R[1], at.Tls_R[2], d);
        // The values are added without a change of sign, so d has to be the derivative of the
        // exponent itself, with its minus included.
        for (std::size_t q = 0; q < 21; ++q) add4(&w.Dtls[m][4 * q], d[q]);
        if (!at.Tls_Terms.empty()) {
          const std::array<float, 3> dr = Tls_Offset_Derivative(rec.Tls[static_cast<std::size_t>(at.Tls)], rec.Orth_Cr_T, hp, at.Tls_R);
          for (std::size_t k = 0; k < 3; ++k) add4(&w.Doff[m][4 * k], dr[k]);
        }
      }
      if (object) {
        float* d = &w.Dobj[m * 4 * Object_Slots];
        for (std::size_t q = 0; q < static_cast<std::size_t>(Object_Slots); ++q) {
          // Dff_Re and Dff_Im are indexed by slot number less one, so 18 + q belongs to slot 19 +
          // q.
          const float dr = std::fabs(ffr) > 1.0e-6f ? w.Dff_Re[18 + q] : 0.0f;
          const float di = std::fabs(ffi) > 1.0e-6f ? w.Dff_Im[18 + q] : 0.0f;
          d[4 * q + 0] += dr * c;
          d[4 * q + 1] += di * c;
          d[4 * q + 2] += dr * s;
          d[4 * q + 3] += di * s;
        }
      }
    }
  }
}

/// The reflection's intensity from the sums, with A, B and the phase angle in refl; the
/// weights of the eight totals in the intensity go to `weights`.
float Intensity_Of(const Rigid_Body_Phase_Type& rec, const Rigid_Body_Sf_Work_Type& w, Sf_Reflection_Type& refl,
                   std::array<double, 8>& t, std::array<double, 8>& weights) {
  const Crystal_Phase_Type& ph = rec.Phase;
  t = {};
  // Occupancy, isotropic factor and the species' f or f'' do not vary over the operators, so they
  // are applied here to the finished sums.
  for (std::size_t m = 0; m < rec.Atoms.size(); ++m) {
    const float occ = rec.Atoms[m].Atom.P(Atom_Slot::Occ);
    const double e = static_cast<double>(w.F[m]) * occ * w.Tiso[m];
    const double g = static_cast<double>(w.Fpp[m]) * occ * w.Tiso[m];
    const std::array<float, 4>& S = w.Sums[m];
    t[0] += e * S[0];
    t[1] += e * S[3];
    t[2] += g * S[2];
    t[3] += g * S[1];
    t[4] += g * S[0];
    t[5] += g * S[3];
    t[6] += e * S[2];
    t[7] += e * S[1];
  }
  // A and B are the real and imaginary parts of the product of f + i f'', the complex form factor
  // and cosine plus i sine. The eight products are kept apart because the intensity below may pair
  // them differently.
  double A = t[0] - t[1] - t[2] - t[3];
  double B = t[4] - t[5] + t[6] + t[7];
  if (ph.Irf == Reflection_List::File_Structure_Factors || ph.Irf == Reflection_List::Integrated_Partial) {
    // The stored structure factor has no anomalous part: F(-h) is its conjugate, so its
    // imaginary part joins the f sine total.
    const double a = refl.ASFA / ph.SF_FAC, b = refl.BSFA / ph.SF_FAC;
    A += a;
    t[0] += a;
    B += b;
    t[6] += b;
  } else {
    refl.ASFA = static_cast<float>(A * ph.SF_FAC);
    refl.BSFA = static_cast<float>(B * ph.SF_FAC);
  }
  double I = 0.0;
  if (Is_Integrated_List(ph.Irf) && Is_Separate_Reflections(ph.INT_DATA_TYPE)) {
    I = A * A + B * B;
    weights = {2 * A, -2 * A, -2 * A, -2 * A, 2 * B, -2 * B, 2 * B, 2 * B};
  } else {
    for (double v : t) I += v * v;
    // This is the mean of A * A + B * B over the totals as they stand and with the four sine
    // totals t[1], t[2], t[5] and t[6] reversed in sign. With t[0] = 3, t[2] = 1 and the rest
    // zero, A is 2 and then 4, and the mean of 4 and 16 is the 10 found here.
    I += 2.0 * (t[1] * t[2] - t[5] * t[6] - t[3] * t[0] + t[7] * t[4]);
    weights = {2 * (t[0] - t[3]), 2 * (t[1] + t[2]), 2 * (t[2] + t[1]), 2 * (t[3] - t[0]),
               2 * (t[4] + t[7]), 2 * (t[5] - t[6]), 2 * (t[6] - t[5]), 2 * (t[7] + t[4])};
  }
  if (Writes_Fourier_File(ph.Fou) || Writes_Structure_Files(ph.Rpa)) {
    double phase = std::atan2(B, A);
    // atan2 gives -pi to pi; the phase is stored from 0 to 2 pi, so -1.5708 becomes 4.7124.
    if (phase < 0.0) phase += 2.0 * M_PI;
    refl.FHASEN = static_cast<float>(phase);
  }
  // SF_FAC2 is applied to the intensity only; the weights are left without it, and Add_Derivatives
  // brings it in as K.
  return static_cast<float>(I * ph.SF_FAC2);
}

// Codes count from 1, and a code of zero or beyond the span is ignored. Values are added, not set,
// because several atoms and slots may share one refined parameter.
void Add_To(std::span<float> deriv, std::int32_t code, double value) {
  if (code >= 1 && static_cast<std::size_t>(code) <= deriv.size()) deriv[static_cast<std::size_t>(code - 1)] += static_cast<float>(value);
}

// Carries the weights of the totals back through each atom's sums to the refined parameters by the
// chain rule. It must follow Sum_Atoms in derivative mode and Intensity_Of on the same work
// record, and it adds to `deriv` without clearing it.
void Add_Derivatives(const Rigid_Body_Phase_Type& rec, const Rigid_Body_Sf_Work_Type& w, float s2,
                     const std::array<double, 8>& W, std::span<float> deriv) {
  const double K = rec.Phase.SF_FAC2;
  for (std::size_t m = 0; m < rec.Atoms.size(); ++m) {
    const Rbg_Sf_Atom_Type& at = rec.Atoms[m];
    const float occ = at.Atom.P(Atom_Slot::Occ);
    const double e = static_cast<double>(w.F[m]) * occ * w.Tiso[m];
    const double g = static_cast<double>(w.Fpp[m]) * occ * w.Tiso[m];
    // The intensity's derivatives by the atom's four sums.
    const std::array<double, 4> kappa{W[0] * e + W[4] * g, W[3] * g + W[7] * e, W[2] * g + W[6] * e, W[1] * e + W[5] * g};
    const auto dot4 = [&](const float* d) { return kappa[0] * d[0] + kappa[1] * d[1] + kappa[2] * d[2] + kappa[3] * d[3]; };
    const std::array<float, 4>& S = w.Sums[m];
    // Used for parameters that scale the atom's contribution and leave its sums alone: de and dg
    // are the changes of its f and f'' prefactors.
    const auto scaled = [&](double de, double dg) {
      return S[0] * (W[0] * de + W[4] * dg) + S[1] * (W[3] * dg + W[7] * de) + S[2] * (W[2] * dg + W[6] * de) +
             S[3] * (W[1] * de + W[5] * dg);
    };
    std::array<double, 3> gx{};
    for (std::size_t j = 0; j < 3; ++j) gx[j] = dot4(&w.Dpos[m][4 * j]);
    const auto slot = [&](std::int32_t q, double value) {
      const auto i = static_cast<std::size_t>(q - 1);
      if (at.Atom.Code[i] != 0) Add_To(deriv, at.Atom.Code[i], K * at.Atom.Mult[i] * value);
    };
    for (std::int32_t j = 0; j < 3; ++j) slot(Atom_Slot::X + j, gx[static_cast<std::size_t>(j)]);
    slot(Atom_Slot::Biso, scaled(-s2 * e, -s2 * g));
    // The prefactor is rebuilt without the occupancy rather than divided by it, so an atom with
    // zero occupancy still gets a finite derivative.
    slot(Atom_Slot::Occ, scaled(static_cast<double>(w.F[m]) * w.Tiso[m], static_cast<double>(w.Fpp[m]) * w.Tiso[m]));
    if (!at.Group && at.Atom.N_t > 1) {
      for (std::int32_t q = 0; q < 6; ++q) slot(Atom_Slot::Beta11 + q, dot4(&w.Dbeta[m][static_cast<std::size_t>(4 * q)]));
      if (Is_Object(at))
        for (std::int32_t q = 0; q < Object_Slots; ++q)
          slot(19 + q, dot4(&w.Dobj[m * 4 * Object_Slots + static_cast<std::size_t>(4 * q)]));
    }
    // Both the gradient and the stored shifts are in fractional axes, so their product is the
    // change of the intensity per unit of the group parameter.
    for (const Rbg_Position_Term_Type& t : at.Terms)
      Add_To(deriv, t.Code, K * t.Mult * (t.Dx[0] * gx[0] + t.Dx[1] * gx[1] + t.Dx[2] * gx[2]));
    // These shifts are Cartesian, like the offset derivatives they meet, and act only through the
    // libration; the effect of the same parameter on the phase is in the Terms above.
    for (const Rbg_Position_Term_Type& t : at.Tls_Terms)
      Add_To(deriv, t.Code, K * (t.Dx[0] * dot4(&w.Doff[m][0]) + t.Dx[1] * dot4(&w.Doff[m][4]) + t.Dx[2] * dot4(&w.Doff[m][8])));
    if (at.Tls >= 0 && static_cast<std::size_t>(at.Tls) < rec.Tls.size()) {
      const Rbg_Tls_Codes_Type& codes = rec.Tls[static_cast<std::size_t>(at.Tls)];
      for (std::size_t q = 0; q < 21; ++q)
        if (codes.Code[q] != 0) Add_To(deriv, codes.Code[q], K * codes.Mult[q] * dot4(&w.Dtls[m][4 * q]));
    }
  }
}

}  // namespace

// Builds everything the reflection routine needs for one phase. `rec` is emptied first, so numbers
// out of range leave a record without atoms.
void Load_Rigid_Body_Phase(Model_Type& model, const Cycle_Setup_Type& cycle_setup, Cycle_State_Type& cycle,
                           Messages_Type& messages, Structure_Factors_State_Type& structure_factors,
                           Main_State_Type& main_state, Rigid_Bodies_State_Type& rigid_bodies, std::int32_t pat,
                           std::int32_t phase, std::int32_t nsym, std::int32_t cen, std::int32_t nat,
                           std::int32_t offset, bool full_multipliers, bool trial, Rigid_Body_Phase_Type& rec) {
  rec = Rigid_Body_Phase_Type{};
  if (pat < 1 || pat > NPATT || phase < 1 || phase > NPHT || nat < 0 || offset < 0 || offset + nat > NATS) return;
  // The groups must be placed before Store_Atoms copies the atoms, or the record would hold
  // positions from before this set-up.
  Set_Up_Groups(model, cycle, messages, main_state, rigid_bodies, pat, phase, nat, offset, trial);
  rec.Phase = Store_Crystal_Phase(model, cycle_setup, cycle, messages, structure_factors, pat, phase, nsym, cen);
  rec.Phase.Full_Multipliers = full_multipliers;
  const auto& pd = model.Phase_Data_Set(phase);
  // Derivatives are gathered only for a least-squares run with refined parameters and a phase that
  // is not fixed; a trial never has them.
  rec.Derivatives = !trial && model.NPAR_REFINED != 0 && Is_Least_Squares(model.RUN_ITEMS.Cry) && pd.Items.PHASE_FIXED == 0;
  rec.Orth_Cr_T = orvl::Transposed(pd.Cell.Orth_Cr_cel);
  std::vector<Sf_Atom_Type> atoms;
  Store_Atoms(model, pat, offset, nat, atoms, rec.Derivatives);
  rec.Atoms.resize(atoms.size());
  for (std::size_t m = 0; m < atoms.size(); ++m) {
    Sf_Atom_Type& a = atoms[m];
    // Store_Atoms has already set multipliers, and here those of coded slots are replaced by the
    // whole ones. Entry m is row offset + m + 1 of the model.
    if (full_multipliers)
      for (std::int32_t q = 1; q <= NAT_P; ++q)
        if (a.Code[static_cast<std::size_t>(q - 1)] != 0)
          a.Mult[static_cast<std::size_t>(q - 1)] =
              Full_Slot_Multiplier(model, model.ATOM_PARAMS(offset + static_cast<std::int32_t>(m) + 1, q));
    rec.Atoms[m].Atom = std::move(a);
  }
  // The gatherer is made after Atoms has its final size and its atoms, since it completes those
  // entries in place.
  Phase_Gatherer gather(model, rigid_bodies, pat, phase, offset, full_multipliers, rec);
  for (std::int32_t k = 1; k <= nat; ++k) gather.Atom(k, trial);
  gather.Finish();
  Rigid_Bodies_State_Type& rb = rigid_bodies;
  // The records need the betas that the gatherer has just built, so they are written here and not
  // where the file is opened.
  if (!trial && !rb.RBG_ORT_DONE) {
    const int unit = Ort_Unit_Base + phase;
    if (orvl::Unit_Is_Connected(unit)) {
      // A write that fails is said by the close, which stops the run naming the file.
      for (const std::string& line : Rigid_Body_Ort_Lines(rec)) (void)orvl::Write_Record(unit, line);
      Close_Output_Unit(messages, unit);
    }
    // The flag is raised even when no unit was open, so the first non-trial load that gets here
    // settles the matter for the run.
    rb.RBG_ORT_DONE = true;
  }
}

std::vector<std::string> Rigid_Body_Ort_Lines(const Rigid_Body_Phase_Type& rec) {
  std::vector<std::string> lines;
  for (std::size_t m = 0; m < rec.Atoms.size(); ++m) {
    const Rbg_Sf_Atom_Type& a = rec.Atoms[m];
    // Group atoms without TLS have no betas to report; atoms outside groups and TLS atoms are both
    // listed, two records each, with their number in the phase.
    if (a.Group && a.Tls < 0) continue;
    const std::string type = orvl::Pad_Text(a.Atom.Typ, 2).substr(0, 2);
    const auto k = static_cast<std::int32_t>(m + 1);
    lines.push_back(orvl::Fortran_Write("(a,a2,i2,3f8.5)", "ATOM      ", type, k, a.Atom.P(1), a.Atom.P(2), a.Atom.P(3)));
    const auto& b = a.Beta;
    lines.push_back(orvl::Fortran_Write("(a,a2,i2,1x,6f8.5)", "BETA      ", type, k, b[0], b[1], b[2], b[3], b[4], b[5]));
  }
  return lines;
}

float Rigid_Body_Structure_Factor(const Rigid_Body_Phase_Type& rec, const std::array<float, 3>& h, float s2,
                                  Sf_Reflection_Type& refl, std::span<float> deriv, Crystal_Sf_Work_Type& work) {
  // A caller that passes an empty span gets the intensity alone, even from a record that holds
  // derivative terms.
  const bool deriv_mode = rec.Derivatives && !deriv.empty();
  Sum_Atoms(rec, h, s2, deriv_mode, false, work.Rigid_Body, work.Op);
  std::array<double, 8> t{}, weights{};
  const float I = Intensity_Of(rec, work.Rigid_Body, refl, t, weights);
  // The weights come from Intensity_Of and the sums are still in `work`, so nothing else may use
  // that record in between.
  if (deriv_mode) Add_Derivatives(rec, work.Rigid_Body, s2, weights, deriv);
  return I;
}

// The sums are taken in trial mode, so the value can differ from that of
// Rigid_Body_Structure_Factor for the same record when it holds objects or anisotropic group
// atoms.
float Rigid_Body_Intensity(const Rigid_Body_Phase_Type& rec, const std::array<float, 3>& h, float s2,
                           Sf_Reflection_Type& refl, Crystal_Sf_Work_Type& work) {
  Sum_Atoms(rec, h, s2, false, true, work.Rigid_Body, work.Op);
  std::array<double, 8> t{}, weights{};
  return Intensity_Of(rec, work.Rigid_Body, refl, t, weights);
}

float Stored_Rigid_Body_Structure_Factor(const Limits_Type& limits, const Model_Type& model,
                                         Reflections_Type& reflections, std::int32_t pat, std::int32_t r,
                                         const Rigid_Body_Phase_Type& rec, const std::array<float, 3>& h, float s2,
                                         std::span<float> deriv, Crystal_Sf_Work_Type& work, bool trial) {
  // The reflection takes part in the store only if all three arrays exist and both indices are in
  // range; otherwise the intensity is worked out on a local record and nothing is kept.
  const bool stored = reflections.ASFA.Allocated() && reflections.BSFA.Allocated() && reflections.FHASEN.Allocated() && r >= 1 &&
                      r <= limits.MaxREFLX && pat >= 1 && pat <= model.NPATTERNS;
  Sf_Reflection_Type refl;
  // The stored values are read first because, for lists with structure factors of their own,
  // Intensity_Of adds them to the sums instead of overwriting them.
  if (stored) refl = {reflections.ASFA(r, pat), reflections.BSFA(r, pat), reflections.FHASEN(r, pat)};
  const float I = trial ? Rigid_Body_Intensity(rec, h, s2, refl, work) : Rigid_Body_Structure_Factor(rec, h, s2, refl, deriv, work);
  if (stored) {
    reflections.ASFA(r, pat) = refl.ASFA;
    reflections.BSFA(r, pat) = refl.BSFA;
    reflections.FHASEN(r, pat) = refl.FHASEN;
  }
  return I;
}

namespace {

/// The intensity of reflection c.Reflection of a rigid-body phase on the store, the phase
/// gathered for the call.
float Stored_Rigid_Body(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
                        const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
                        Messages_Type& messages, Structure_Factors_State_Type& structure_factors,
                        Main_State_Type& main_state, Rigid_Bodies_State_Type& rigid_bodies,
                        const Sf_Reflection_Call_Type& c, bool trial) {
  Rigid_Body_Phase_Type rec;
  // The record is built anew for every reflection, but the costly placing of groups is skipped
  // while the phase's flag for the cycle is set.
  Load_Rigid_Body_Phase(model, cycle_setup, cycle, messages, structure_factors, main_state, rigid_bodies, c.Pattern,
                        c.Phase, c.Nsym, c.Cen, c.Nat, c.Offset, false, trial, rec);
  // An empty span switches the derivatives off, both in a trial and when no derivative array has
  // been allocated.
  const std::span<float> deriv = lsq.DERIV.Allocated() && !trial ? lsq.DERIV.Elements() : std::span<float>();
  return Stored_Rigid_Body_Structure_Factor(limits, model, reflections, c.Pattern, c.Reflection, rec, c.H, c.S2, deriv,
                                            structure_factors.Store_Work, trial);
}

}  // namespace

void STFAC_RBG(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
               const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
               Messages_Type& messages, Structure_Factors_State_Type& structure_factors, Main_State_Type& main_state,
               Rigid_Bodies_State_Type& rigid_bodies, const Sf_Reflection_Call_Type& c, float& result) {
  // The full calculation: TLS betas, object form factors and, where the phase is refined,
  // derivatives added to lsq.DERIV.
  result = Stored_Rigid_Body(limits, model, reflections, cycle_setup, lsq, cycle, messages, structure_factors, main_state, rigid_bodies, c, false);
}

void UPDATE_RBG_ATOMS(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
                      const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
                      Messages_Type& messages, Structure_Factors_State_Type& structure_factors,
                      Main_State_Type& main_state, Rigid_Bodies_State_Type& rigid_bodies,
                      const Sf_Reflection_Call_Type& c, float& result) {
  // The trial calculation: groups are refreshed rather than set up, and the result is an intensity
  // without derivatives.
  result = Stored_Rigid_Body(limits, model, reflections, cycle_setup, lsq, cycle, messages, structure_factors, main_state, rigid_bodies, c, true);
}

}  // namespace ks
