// rigid_body_groups.cpp
// The set-up pass of the rigid-body groups of a phase: label split, option decoding, group
// orientation, TLS blocks, satellites, frames from three points, atom positions and centres
// of mass, with the fatal input checks.
#include "refinement/rigid_bodies/rigid_body_groups.hpp"

#include <cmath>
#include <cstdlib>

#include "library/atoms/structure_geometry.hpp"
#include "library/math/general_maths.hpp"
#include "library/math/matrix_3d.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/rigid_bodies/molecule_records.hpp"
#include "refinement/rigid_bodies/rigid_body_internal.hpp"

namespace ks {

using orvl::Fortran_Write;
using orvl::Multiply;
using namespace rbg_detail;

namespace {

// Sets up the rigid-body groups of one phase by walking its atom rows in order: a label numbered 1
// opens a group, and a higher number adds its atom to the group opened last. SET_RBG_GROUPS makes
// the full pass with TLS tensors, rotation derivatives, centres of mass and the listing, while
// REFRESH_RBG_GROUPS makes a lighter one for trial structures. Both hand their own opening and
// placing steps to the same walk and share the group counter, molecule slot and per-row arrays in
// the rigid-bodies state. Numbering goes on from earlier phases, so phases must be handled in
// ascending order.
struct Mass_Entry {
  const char* symbol;
  float mass;
};

// Atomic masses, searched in this order (the noble gases have none).
constexpr Mass_Entry Masses[] = {
    {"H ", 1.0f},     {"D ", 2.0f},     {"LI", 6.94f},    {"BE", 9.01f},    {"B ", 10.81f},   {"C ", 12.01f},
    {"N ", 14.01f},   {"O ", 16.0f},    {"F ", 19.0f},    {"NA", 22.99f},   {"MG", 24.31f},   {"AL", 26.98f},
    {"SI", 28.09f},   {"P ", 30.97f},   {"S ", 32.06f},   {"CL", 35.45f},   {"K ", 39.1f},    {"CA", 40.08f},
    {"SC", 44.96f},   {"TI", 47.9f},    {"V ", 50.94f},   {"CR", 52.0f},    {"MN", 54.94f},   {"FE", 55.85f},
    {"CO", 58.93f},   {"NI", 58.71f},   {"CU", 63.55f},   {"ZN", 65.38f},   {"GA", 69.74f},   {"GE", 72.59f},
    {"AS", 74.92f},   {"SE", 78.96f},   {"BR", 79.9f},    {"RB", 85.47f},   {"SR", 87.62f},   {"Y ", 88.91f},
    {"ZR", 91.22f},   {"NB", 92.91f},   {"MO", 95.94f},   {"TC", 98.91f},   {"RU", 101.07f},  {"RH", 102.91f},
    {"PD", 106.4f},   {"AG", 107.87f},  {"CD", 112.41f},  {"IN", 114.82f},  {"SN", 118.69f},  {"SB", 121.75f},
    {"TE", 127.6f},   {"I ", 126.9f},   {"CS", 132.91f},  {"BA", 137.33f},  {"LA", 138.91f},  {"HF", 178.49f},
    {"TA", 180.95f},  {"W ", 183.85f},  {"RE", 186.21f},  {"OS", 190.2f},   {"IR", 192.22f},  {"PT", 195.09f},
    {"AU", 196.97f},  {"HG", 200.59f},  {"TL", 204.37f},  {"PB", 207.2f},   {"BI", 208.98f},  {"PO", 209.0f},
    {"AT", 210.0f},   {"FR", 223.0f},   {"RA", 226.03f},  {"AC", 227.0f},   {"CE", 140.12f},  {"PR", 140.91f},
    {"ND", 144.24f},  {"PM", 145.0f},   {"SM", 150.4f},   {"EU", 151.96f},  {"GD", 157.25f},  {"TB", 158.93f},
    {"DY", 162.5f},   {"HO", 164.93f},  {"ER", 167.26f},  {"TM", 168.93f},  {"YB", 173.04f},  {"LU", 174.97f},
    {"TH", 232.04f},  {"PA", 231.04f},  {"U ", 238.03f},  {"NP", 237.05f},  {"PU", 244.0f},   {"AM", 243.0f},
    {"CM", 247.0f},   {"BK", 247.0f},   {"CF", 251.0f},   {"ES", 254.0f},   {"FM", 257.0f},   {"MD", 258.0f},
    {"NO", 259.0f},   {"LR", 260.0f}};
// Adding or removing an entry stops the build until this count is changed as well.
static_assert(std::size(Masses) == 98);

// Six T, six L and nine S components.
constexpr std::int32_t TLS_Block = 21;

/// The stops of the set-up: the messages, then the last line with the end of the run.
[[noreturn]] void Stop(Messages_Type& messages, std::initializer_list<std::string> lines, const std::string& last) {
  for (const auto& m : lines) WRITE_MESSAGE(messages, m);
  Fatal_Stop(messages, last);
}

void Banner(Messages_Type& messages) {
  const std::string title = std::string(8, ' ') + "Rigid-body-constraints / TLS option  Version 2.0 (January 2005)";
  const std::string rule = std::string(4, ' ') + std::string(72, '=');
  for (const auto& t : {std::string(" "), title, std::string(" "), rule}) WRITE_MESSAGE(messages, t);
  for (const auto& t : {std::string(), title, std::string(), rule, std::string()}) List(t);
}

// Gives r, theta and phi for one atom row, whatever kind of internal coordinates it holds. A
// cylindrical triple takes the detour through Cartesian coordinates.
Rbg_Vector Spherical_Of_Kind(Model_Type& model, Rigid_Bodies_State_Type& rb, std::int32_t row, std::int32_t kind) {
  const Rbg_Vector c = Xl3(model, row, Atom_Slot::Rgb_Internal);
  // The row's stored spherical values are the starting point, so a kind other than 0, 1 or 2 gets
  // them back unchanged.
  Rbg_Vector s{Row(rb.RBG_R, row), Row(rb.RBG_THETA, row), Row(rb.RBG_PHI, row)};
  if (kind == 0) {
    s = c;
  } else if (kind == 1) {
    orvl::Cart_To_Spher(c, s[0], s[1], s[2]);
  } else if (kind == 2) {
    Rbg_Vector v{};
    orvl::Cylin_To_Cart(c[0], c[1], c[2], v);
    orvl::Cart_To_Spher(v, s[0], s[1], s[2]);
  }
  return s;
}

/// P6 of a group's first atom: the option code and its decimals.
void Decode_Option(Model_Type& model, std::int32_t row, std::int32_t& code, std::int32_t& decimals) {
  // This is a reference into the parameter store, so the changes below stay there for later
  // passes.
  float& p = Xl(model, row, Atom_Slot::Rgb_Kind);
  if (!Is_Least_Squares(model.RUN_ITEMS.Cry)) p = std::fabs(p);
  // The code is the nearest integer and the hundredths around it are the decimals: 2.03 gives code
  // 2 and decimals 3, and -2.03 gives -2 and 3. The fraction must stay below one half, since 2.60
  // would round to code 3 with decimals 40.
  code = orvl::Nint(p);
  // A value that rounds to zero becomes option 1, and because the store is overwritten first the
  // decimals then come out as 0.
  if (code == 0) {
    code = 1;
    p = 1.0f;
  }
  decimals = std::abs(orvl::Nint(100.0f * (p - static_cast<float>(code))));
}

/// The TLS block of a group: the next 21 phase parameters after `m`.
void Take_TLS_Block(Model_Type& model, Messages_Type& messages, Rigid_Body_Group_Type& grp, std::int32_t phase, std::int32_t pattern,
                    std::int32_t& m) {
  // The block takes entries m + 1 to m + 21, so m may be at most MPAR - 21.
  if (m > MPAR - TLS_Block) {
    WRITE_MESSAGE(messages, Fortran_Write("(a,i0,a,i0)", "==> Dimension of MPAR = ", MPAR,
                                              " too low ! Dimension required : ", m + TLS_Block));
    Stop(messages, {}, "Dimension out of range with TLS option");
  }
  // Entries count from 1 behind m: T takes 1 to 6, L 7 to 12 and S 13 to 21.
  const auto par = [&](std::int32_t k) -> float& { return model.PHASE_PARAMS(phase, m + k, pattern).Value; };
  for (std::size_t k = 0; k < 6; ++k) grp.T_Tensor[k] = par(static_cast<std::int32_t>(k) + 1);
  for (std::size_t k = 0; k < 6; ++k) grp.L_Tensor[k] = par(static_cast<std::int32_t>(k) + 7);
  for (std::size_t k = 0; k < 9; ++k) grp.S_Tensor[k] = par(static_cast<std::int32_t>(k) + 13);
  // The trace of S is zero: S22 follows from S11 and S33.
  grp.S_Tensor[1] = -(grp.S_Tensor[0] + grp.S_Tensor[2]);
  // Entry 14 is S22, the second S component. Writing it back keeps the store in step with the
  // tensor: S11 = 0.2 and S33 = 0.1 give -0.3 in both places.
  par(14) = grp.S_Tensor[1];
  grp.TLS_On = 1;
  // The next TLS group of the phase starts behind this block, so the blocks follow the order in
  // which the groups open.
  m += TLS_Block;
}

/// A molecule group (option +-4) whose first atom is `row` takes the next molecule slot.
void Register_Molecule(Rigid_Bodies_State_Type& rb, std::int32_t row, std::int32_t& molecules) {
  // RBG_INDEX runs over the molecules of all phases. The atom count starts at 0 because
  // Member_Of_Molecule also counts the group's first atom.
  ++rb.RBG_INDEX;
  Row_Entry(rb.RBG_START, rb.RBG_INDEX, "RBG_START") = row;
  Row_Entry(rb.RBG_NATOMS, rb.RBG_INDEX, "RBG_NATOMS") = 0;
  ++molecules;
}

/// A satellite's reference atoms, origin and axis from its main group.
void Set_Satellite(Model_Type& model, Messages_Type& messages, Rigid_Bodies_State_Type& rb, std::int32_t phase,
                   std::int32_t g, std::int32_t row, std::int32_t nat, std::int32_t offset) {
  Rigid_Body_Group_Type& grp = Rbg_Group(rb, g);
  // One number holds both reference rows: 12.05 means row 12 for the origin and row 5 as the
  // second point of the axis. A value without decimals leaves the second reference at 0.
  const float v = Xl(model, row, Atom_Slot::Rgb_Indicator);
  grp.Ref_Atom[0] = orvl::Nint(v);
  grp.Ref_Atom[1] = orvl::Nint(100.0f * (v - static_cast<float>(orvl::Nint(v))));
  bool found = false;
  // Main_Group is numbered across phases, so the count must start from the groups before this
  // phase. With 2 earlier groups, the second label numbered 1 in this phase brings the count to 4.
  std::int32_t count = rb.RBG_NG_BEFORE;
  for (std::int32_t k = 1; k <= nat && !found; ++k) {
    const std::int32_t r = offset + k;
    // The labels are split afresh because the walk has not yet filled the prefix and number of the
    // rows after the current one.
    const auto split = Split_Atom_Label(model.Atom_Data_Set(r).Label);
    if (split && split->Number == 1) ++count;
    // The first reference must be a row of this phase that is reached while the count stands at
    // the main group.
    found = r == grp.Ref_Atom[0] && count == grp.Main_Group;
  }
  // The main group is a group of this phase and the second reference is an atom row.
  const bool second_ok = grp.Ref_Atom[1] == 0 || (grp.Ref_Atom[1] > offset && grp.Ref_Atom[1] <= offset + nat);
  if (!found || grp.Main_Group <= rb.RBG_NG_BEFORE || !second_ok)
    Stop(messages,
         {Fortran_Write("(a,i2,a)", " => The satellite group No", g, " has not a reference group"),
          "   or the reference group is not correct"},
         " Satellite group without ref. group");
  // The main group's angles and centre-of-mass record are used while the satellite is being set
  // up, so that group must already be open.
  if (grp.Main_Group >= g) Stop(messages, {}, "Put Main Group before its satellites");
  grp.Ref_Pos[0] = Xl3(model, grp.Ref_Atom[0], Atom_Slot::X);
  // The satellite sits on its reference atom, so the origin in the store is replaced by that
  // atom's position.
  Set_Xl3(model, row, Atom_Slot::Rgb_Origin, grp.Ref_Pos[0]);
  // With one reference atom there is no line to define an axis, and the satellite takes theta and
  // phi from its main group.
  if (grp.Ref_Atom[1] == 0) {
    const Rigid_Body_Group_Type& main = Rbg_Group(rb, grp.Main_Group);
    grp.Theta = main.Theta;
    grp.Phi = main.Phi;
  } else {
    grp.Ref_Pos[1] = Xl3(model, grp.Ref_Atom[1], Atom_Slot::X);
    // The axis points from the second reference atom to the first. The difference is fractional
    // and has to become Cartesian before its polar angles are taken.
    const Rbg_Vector d{grp.Ref_Pos[0][0] - grp.Ref_Pos[1][0], grp.Ref_Pos[0][1] - grp.Ref_Pos[1][1],
                       grp.Ref_Pos[0][2] - grp.Ref_Pos[1][2]};
    float r = 0.0f;
    orvl::Cart_To_Spher(Multiply(Cr_Orth(model, phase), d), r, grp.Theta, grp.Phi);
  }
  // The derived angles replace those in the store. Chi, the turn about the axis, is not fixed by
  // the reference atoms and is read from the store.
  Xl(model, row, Atom_Slot::Theta_RGB) = grp.Theta;
  Xl(model, row, Atom_Slot::Phi_RGB) = grp.Phi;
  grp.Chi = Xl(model, row, Atom_Slot::Chi_RGB);
}

/// Opens group g at its first atom `row`; `frame` receives the frame of an option-3 group.
void Open_Group(Model_Type& model, Messages_Type& messages, Rigid_Bodies_State_Type& rb, std::int32_t phase,
                std::int32_t g, std::int32_t row, std::int32_t pattern, std::int32_t nat, std::int32_t offset,
                std::int32_t& m, std::int32_t& molecules, orvl::Real_Matrix_3x3& frame) {
  // The limit is tested before the group record is fetched with g.
  if (g > RBG_MAX_GROUPS)
    Stop(messages, {}, Fortran_Write("(a,i3)", "  Number of groups greater than maximum: ", RBG_MAX_GROUPS));
  rb.RBG_NGROUP = g;
  Rigid_Body_Group_Type& grp = Rbg_Group(rb, g);
  // A blank record keeps tensors, mass and centre of mass of an earlier pass from leaking into
  // this group.
  grp = Rigid_Body_Group_Type{};
  grp.Label = Row(rb.RBG_LABEL_PREFIX, row);
  std::int32_t code = 0, decimals = 0;
  Decode_Option(model, row, code, decimals);
  grp.Option = code;
  grp.IPG = decimals;
  const auto standard_angles = [&] {
    grp.Chi = Xl(model, row, Atom_Slot::Chi_RGB);
    grp.Theta = Xl(model, row, Atom_Slot::Theta_RGB);
    grp.Phi = Xl(model, row, Atom_Slot::Phi_RGB);
  };
  // The sign of the code plays no part in choosing the case, but it is kept in grp.Option.
  switch (std::abs(code)) {
    case 1: standard_angles(); break;
    case 5:
      standard_angles();
      Take_TLS_Block(model, messages, grp, phase, pattern, m);
      break;
    case 4:
      Register_Molecule(rb, row, molecules);
      standard_angles();
      break;
    case 3: {
      // The first atom's position, internal-coordinate and origin columns hold the three points
      // here. They must be read now, because placing that atom overwrites the first two.
      const bool framed = orvl::Get_Frame_From_Three_Points(
          Xl3(model, row, Atom_Slot::X), Xl3(model, row, Atom_Slot::Rgb_Internal), Xl3(model, row, Atom_Slot::Rgb_Origin),
          Cr_Orth(model, phase), grp.Phi, grp.Theta, grp.Chi, &frame);
      // The sum is finite only if each of the three angles is, so one test covers them all.
      if (!framed || !std::isfinite(grp.Phi + grp.Theta + grp.Chi))
        Stop(messages, {Fortran_Write("(a,i2,a)", " => The three points of group No", g, " give no frame")},
             " Coincident or collinear points of an option-3 group");
      Xl(model, row, Atom_Slot::Phi_RGB) = grp.Phi;
      Xl(model, row, Atom_Slot::Theta_RGB) = grp.Theta;
      Xl(model, row, Atom_Slot::Chi_RGB) = grp.Chi;
      float& p6 = Xl(model, row, Atom_Slot::Rgb_Kind);
      // The stored option becomes 1 or -1, because angles and internal coordinates now describe
      // the group without the three points. grp.Option still holds 3 or -3, which Place_Group_Atom
      // relies on during this pass.
      p6 = p6 >= 0.0f ? 1.0f : -1.0f;
      break;
    }
    case 2:
      // For a satellite the decimals name its main group: 2.03 belongs to group 3, counted across
      // phases.
      grp.Main_Group = decimals;
      Set_Satellite(model, messages, rb, phase, g, row, nat, offset);
      break;
    default:
      Stop(messages, {Fortran_Write("(a,i2,a)", " => Group No", g, " unknown option")},
           " abs(P6) must be equal to: 1, 2, 3, 4 OR 5");
  }
  // The matrices are built once the switch has settled the angles, since options 2 and 3 derive
  // theirs there.
  Set_Group_Orientation(grp);
  grp.Origin = std::abs(code) == 2 ? grp.Ref_Pos[0] : Xl3(model, row, Atom_Slot::Rgb_Origin);
}

/// The label check of a group atom; an atom of a molecule group (option +-4) is counted and
/// placed later from the group's Z-matrix (true).
bool Member_Of_Molecule(Messages_Type& messages, Rigid_Bodies_State_Type& rb, const Rigid_Body_Group_Type& grp, std::int32_t row) {
  // The prefix is compared with that of the group's first atom, so "C1" may be followed by "C2"
  // but not by "N2".
  if (Row(rb.RBG_LABEL_PREFIX, row) != grp.Label)
    Stop(messages, {" =>PB : Atoms in a group must have the same label i.e \"" + grp.Label + "\""},
         "  Atoms in a group must have the same label");
  if (std::abs(grp.Option) != 4) return false;
  // RBG_INDEX still points at the molecule registered last, which is this group's own because its
  // atoms follow its opening atom.
  ++Row_Entry(rb.RBG_NATOMS, rb.RBG_INDEX, "RBG_NATOMS");
  return true;
}

/// Internal coordinates, position and centre of mass of group atom `row` of group g.
void Place_Group_Atom(Model_Type& model, Messages_Type& messages, Rigid_Bodies_State_Type& rb, std::int32_t phase,
                      std::int32_t g, std::int32_t row, std::int32_t first_row, const orvl::Real_Matrix_3x3& frame) {
  Rigid_Body_Group_Type& grp = Rbg_Group(rb, g);
  if (Member_Of_Molecule(messages, rb, grp, row)) return;
  const std::int32_t option = std::abs(grp.Option);
  Rbg_Vector s{};
  if (option == 3) {
    const Rbg_Vector x = Xl3(model, row, Atom_Slot::X), o = Xl3(model, first_row, Atom_Slot::Rgb_Origin);
    // The input position is taken relative to the group origin, made Cartesian and turned into the
    // group's own frame. The transposed matrix serves as the inverse of the rotation. The origin
    // comes from the first atom's row.
    const Rbg_Vector w = Multiply(orvl::Transposed(frame), Multiply(Cr_Orth(model, phase), Rbg_Vector{x[0] - o[0], x[1] - o[1], x[2] - o[2]}));
    orvl::Cart_To_Spher(w, s[0], s[1], s[2]);
    Set_Xl3(model, row, Atom_Slot::Rgb_Internal, s);
  } else {
    s = Spherical_Of_Kind(model, rb, row, model.Atom_Data_Set(row).Items.Mag);
  }
  Row(rb.RBG_R, row) = s[0];
  Row(rb.RBG_THETA, row) = s[1];
  Row(rb.RBG_PHI, row) = s[2];
  // Adding chi to the azimuth has the same effect as applying Rot_Chi first, so Orient_TP alone
  // completes the rotation. With r = 2, theta = 90, phi = 30 and chi = 60 degrees the azimuth is
  // 90 and v is (0, 2, 0).
  const Rbg_Vector v{s[0] * std::sin(s[1]) * std::cos(s[2] + grp.Chi), s[0] * std::sin(s[1]) * std::sin(s[2] + grp.Chi),
                     s[0] * std::cos(s[1])};
  const Rbg_Vector c = Multiply(grp.Orient_TP, v);
  // These are Cartesian offsets from the group origin, not positions in the cell.
  Row(rb.RBG_XC, row) = c[0];
  Row(rb.RBG_YC, row) = c[1];
  Row(rb.RBG_ZC, row) = c[2];
  Rbg_Vector offset = c;
  // The frame already contains the whole rotation, so chi is left out here. It reverses the
  // transposed frame used above and brings the atom back to its input position.
  if (option == 3)
    offset = Multiply(frame, Rbg_Vector{s[0] * std::sin(s[1]) * std::cos(s[2]), s[0] * std::sin(s[1]) * std::sin(s[2]),
                                        s[0] * std::cos(s[1])});
  const Rbg_Vector f = Multiply(Orth_Cr(model, phase), offset);
  Set_Xl3(model, row, Atom_Slot::X, {f[0] + grp.Origin[0], f[1] + grp.Origin[1], f[2] + grp.Origin[2]});
  // Centre of mass: a satellite's atoms go to its main group, with their offsets from the
  // satellite's own origin.
  Rigid_Body_Group_Type& receiver = option == 2 ? Rbg_Group(rb, grp.Main_Group) : grp;
  // Masses are summed when the receiving group's decimals are 1, as in an option value of 1.01.
  if (receiver.IPG != 1) return;
  std::string symbol = orvl::Pad_Text(model.Atom_Data_Set(row).Typ, 4).substr(0, 2);
  float mass = 0.0f;
  std::int32_t not_found = 0;
  RBG_ATOMIC_MASS(symbol, mass, not_found);
  if (not_found != 0)
    Stop(messages,
         {" => Undefined atom : " + orvl::Pad_Text(model.Atom_Data_Set(row).Typ, 4) +
          " in centre of mass calculations"},
         " Problem with IPG=1 option");
  const float m0 = receiver.Mass;
  // This is a running weighted mean, so no second pass over the atoms is needed. Mass 1 at 0
  // followed by mass 2 at 3 gives (0 * 1 + 2 * 3) / 3 = 2. For the first atom m0 is 0 and the
  // centre is the atom itself.
  for (std::size_t k = 0; k < 3; ++k) receiver.Centre_Mass[k] = (receiver.Centre_Mass[k] * m0 + mass * c[k]) / (m0 + mass);
  receiver.Mass = m0 + mass;
}

/// The quiet opening of group g at its first atom `row` for trial structures: the record's
/// option, angles, orientation and origin, with the tensors, rotation and its derivatives
/// left as they were.
void Refresh_Group(Model_Type& model, Messages_Type& messages, Rigid_Bodies_State_Type& rb, std::int32_t phase,
                   std::int32_t g, std::int32_t row, std::int32_t nat, std::int32_t offset, std::int32_t& molecules) {
  if (g > RBG_MAX_GROUPS)
    Stop(messages, {}, Fortran_Write("(a,i3)", "  Number of groups greater than maximum: ", RBG_MAX_GROUPS));
  rb.RBG_NGROUP = g;
  // Unlike Open_Group, this keeps the existing record, so a full set-up must have filled its
  // tensors beforehand if they are to be used.
  Rigid_Body_Group_Type& grp = Rbg_Group(rb, g);
  grp.Label = Row(rb.RBG_LABEL_PREFIX, row);
  std::int32_t code = 0, decimals = 0;
  Decode_Option(model, row, code, decimals);
  grp.Option = code;
  grp.IPG = decimals;
  grp.Main_Group = 0;
  grp.Mass = 0.0f;
  grp.Centre_Mass = {};
  grp.Chi = 0.0f;
  grp.Theta = Xl(model, row, Atom_Slot::Theta_RGB);
  grp.Phi = Xl(model, row, Atom_Slot::Phi_RGB);
  switch (std::abs(code)) {
    case 1: grp.Chi = Xl(model, row, Atom_Slot::Chi_RGB); break;
    case 2:
      grp.Main_Group = decimals;
      Set_Satellite(model, messages, rb, phase, g, row, nat, offset);
      grp.Chi = 0.0f;
      break;
    case 4:
      Register_Molecule(rb, row, molecules);
      break;
    default: break;
  }
  const float ct = std::cos(grp.Theta), st = std::sin(grp.Theta), cp = std::cos(grp.Phi), sp = std::sin(grp.Phi);
  const float cc = std::cos(grp.Chi), sc = std::sin(grp.Chi);
  // This is the product of the phi rotation about z and the theta rotation about y, written out;
  // it must agree with Set_Group_Orientation.
  grp.Orient_TP = {{{cp * ct, -sp, cp * st}, {sp * ct, cp, sp * st}, {-st, 0.0f, ct}}};
  grp.Rot_Chi = {{{cc, -sc, 0.0f}, {sc, cc, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  grp.Origin = std::abs(code) == 2 ? grp.Ref_Pos[0] : Xl3(model, row, Atom_Slot::Rgb_Origin);
}

/// The quiet placement of group atom `row` of group g: positions of option +-1 and +-2 atoms.
void Refresh_Group_Atom(Model_Type& model, Messages_Type& messages, Rigid_Bodies_State_Type& rb, std::int32_t phase, std::int32_t g, std::int32_t row) {
  Rigid_Body_Group_Type& grp = Rbg_Group(rb, g);
  // Molecule atoms are still counted here, because Register_Molecule has just set the count back
  // to 0.
  if (Member_Of_Molecule(messages, rb, grp, row)) return;
  const std::int32_t option = std::abs(grp.Option);
  // Atoms of other options keep the positions they have in the store.
  if (option != 1 && option != 2) return;
  const std::int32_t kind = model.Atom_Data_Set(row).Items.Mag;
  // Kinds other than Cartesian and cylindrical read the columns as spherical coordinates.
  const Rbg_Vector s = Spherical_Of_Kind(model, rb, row, kind == 1 || kind == 2 ? kind : 0);
  Row(rb.RBG_R, row) = s[0];
  Row(rb.RBG_THETA, row) = s[1];
  Row(rb.RBG_PHI, row) = s[2];
  const Rbg_Vector v{s[0] * std::sin(s[1]) * std::cos(s[2] + grp.Chi), s[0] * std::sin(s[1]) * std::sin(s[2] + grp.Chi),
                     s[0] * std::cos(s[1])};
  // Orientation acts on Cartesian offsets, so the change to fractional coordinates comes after it
  // and the fractional origin is added last.
  const Rbg_Vector f = Multiply(Orth_Cr(model, phase), Multiply(grp.Orient_TP, v));
  Set_Xl3(model, row, Atom_Slot::X, {f[0] + grp.Origin[0], f[1] + grp.Origin[1], f[2] + grp.Origin[2]});
}

/// The label split of every atom of the phase (rows offset + 1 .. offset + nat), with the
/// group opening and atom placement of each group atom by `open` and `place`.
template <class Open, class Place>
void Walk_Group_Atoms(Model_Type& model, Messages_Type& messages, Rigid_Bodies_State_Type& rb, std::int32_t phase,
                      std::int32_t nat, std::int32_t offset, Open&& open, Place&& place) {
  for (std::int32_t k = 1; k <= nat; ++k) {
    const std::int32_t row = offset + k;
    const std::string& label = model.Atom_Data_Set(row).Label;
    const auto split = Split_Atom_Label(label);
    if (!split)
      Stop(messages, {" => The label of atom " + label + " has no integer after its first digit"},
           " Wrong label of a rigid-body atom: " + label);
    Row(rb.RBG_LABEL_PREFIX, row) = split->Prefix;
    Row(rb.RBG_LABEL_NUMBER, row) = split->Number;
    // A free atom belongs to no group and just has its Cartesian position recorded. It does not
    // close the open group: a numbered atom after it still joins that group.
    if (split->Number == 0) {
      const Rbg_Vector c = Multiply(Cr_Orth(model, phase), Xl3(model, row, Atom_Slot::X));
      Row(rb.RBG_XC, row) = c[0];
      Row(rb.RBG_YC, row) = c[1];
      Row(rb.RBG_ZC, row) = c[2];
      continue;
    }
    if (split->Number == 1) {
      // The opening step itself moves RBG_NGROUP on to the new number, so the placement below must
      // read the counter afterwards. The atom numbered 1 is placed as well.
      open(rb.RBG_NGROUP + 1, row);
    } else if (rb.RBG_NGROUP == rb.RBG_NG_BEFORE) {
      Stop(messages, {" => The atom " + label + " comes before the first atom of its group"},
           " A group must begin with its atom numbered 1");
    }
    place(rb.RBG_NGROUP, row);
  }
}

/// The group numbering of a phase: groups go on from the phases before.
void Begin_Group_Numbering(Messages_Type& messages, Rigid_Bodies_State_Type& rb, std::int32_t phase, std::int32_t nat, std::int32_t offset) {
  Row_Entry(rb.RBG_SET_DONE, phase, "RBG_SET_DONE") = 1;
  if (nat > NATS || offset < 0 || offset + nat > NATS)
    Stop(messages, {}, Fortran_Write("(a,i3)", " Number of atoms greater than the maximum:", NATS));
  // A phase without groups leaves its entries at zero, so the largest count of the earlier
  // phases is taken.
  rb.RBG_NG_BEFORE = 0;
  rb.RBG_FIRST = 0;
  // Group ends are running totals, so the maximum is taken, while molecule counts are per phase
  // and are added. Ends of 2, 0 and 5 with counts of 1, 0 and 2 make the fourth phase start at
  // group 6 and molecule slot 4.
  for (std::int32_t h = 1; h < phase; ++h) {
    rb.RBG_NG_BEFORE = std::max(rb.RBG_NG_BEFORE, Row_Entry(rb.RBG_NG_END, h, "RBG_NG_END"));
    rb.RBG_FIRST += Row_Entry(rb.RBG_COUNT, h, "RBG_COUNT");
  }
  rb.RBG_NGROUP = rb.RBG_NG_BEFORE;
  rb.RBG_INDEX = rb.RBG_FIRST;
}

}  // namespace

// Looks up an element by its first two characters. The caller's symbol is padded and changed to
// upper case in place, and the mass is left untouched when there is no match.
void RBG_ATOMIC_MASS(std::string& symbol, float& mass, std::int32_t& not_found) {
  symbol = orvl::Pad_Text(symbol, 2);
  // Lower-case letters lie 32 above their capitals in ASCII, so "Fe" becomes "FE" and finds 55.85.
  for (char& ch : symbol)
    if (static_cast<unsigned char>(ch) > 96) ch = static_cast<char>(ch - 32);
  not_found = 1;
  for (const auto& e : Masses)
    if (symbol.compare(0, 2, e.symbol) == 0) {
      mass = e.mass;
      not_found = 0;
      return;
    }
}

// Builds the rotation as Rz(phi) Ry(theta) Rz(chi), so chi turns the group about its own axis
// before theta and phi tilt it. Angles are in radians.
void Set_Group_Orientation(Rigid_Body_Group_Type& g) {
  const float ct = std::cos(g.Theta), st = std::sin(g.Theta);
  const float cp = std::cos(g.Phi), sp = std::sin(g.Phi);
  const float cc = std::cos(g.Chi), sc = std::sin(g.Chi);
  using M = orvl::Real_Matrix_3x3;
  const M rz_phi{{{cp, -sp, 0.0f}, {sp, cp, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  const M ry_theta{{{ct, 0.0f, st}, {0.0f, 1.0f, 0.0f}, {-st, 0.0f, ct}}};
  const M rz_chi{{{cc, -sc, 0.0f}, {sc, cc, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  // Derivatives of the three factors by their angles.
  const M drz_phi{{{-sp, -cp, 0.0f}, {cp, -sp, 0.0f}, {0.0f, 0.0f, 0.0f}}};
  const M dry_theta{{{-st, 0.0f, ct}, {0.0f, 0.0f, 0.0f}, {-ct, 0.0f, -st}}};
  const M drz_chi{{{-sc, -cc, 0.0f}, {cc, -sc, 0.0f}, {0.0f, 0.0f, 0.0f}}};
  g.Orient_TP = Multiply(rz_phi, ry_theta);
  g.Rot_Chi = rz_chi;
  g.Rot_Matrix = Multiply(g.Orient_TP, rz_chi);
  // Each angle occurs in one factor, so each derivative is the same product with that factor
  // replaced by its derivative.
  g.dRot_dTheta = Multiply(Multiply(rz_phi, dry_theta), rz_chi);
  g.dRot_dPhi = Multiply(Multiply(drz_phi, ry_theta), rz_chi);
  g.dRot_dChi = Multiply(g.Orient_TP, drz_chi);
}

// The number g counts from 1 across all phases.
Rigid_Body_Group_Type& Rbg_Group(Rigid_Bodies_State_Type& rb, std::int32_t g) {
  return Row_Entry(rb.RBG_GROUPS, g, "RBG_GROUPS");
}

// Runs the full set-up of one phase and may stop the run on bad input. Besides the group records
// it rewrites parts of the store: atom positions, derived angles, satellite origins, option codes
// and S22.
void SET_RBG_GROUPS(Model_Type& model, const Cycle_State_Type& cycle, Messages_Type& messages,
                    Rigid_Bodies_State_Type& rb, std::int32_t pattern, std::int32_t phase, std::int32_t nat,
                    std::int32_t offset) {
  if (!rb.Banner_Done) {
    Banner(messages);
    rb.Banner_Done = true;
  }
  rb.RBG_PAR_BASE = Phase_Slot::Further;
  Begin_Group_Numbering(messages, rb, phase, nat, offset);
  // TLS blocks are taken from the phase parameters behind this base, so the first one starts at m
  // + 1.
  std::int32_t m = rb.RBG_PAR_BASE;
  std::int32_t molecules = 0;
  // The row and the frame outlive the opening step because the placement of the group's later
  // atoms needs them.
  std::int32_t first_row = 0;
  orvl::Real_Matrix_3x3 frame{};
  Walk_Group_Atoms(
      model, messages, rb, phase, nat, offset,
      [&](std::int32_t g, std::int32_t row) {
        Open_Group(model, messages, rb, phase, g, row, pattern, nat, offset, m, molecules, frame);
        first_row = row;
      },
      [&](std::int32_t g, std::int32_t row) { Place_Group_Atom(model, messages, rb, phase, g, row, first_row, frame); });
  // Later phases take their starting numbers from these two entries, so they are stored once the
  // walk has ended.
  Row_Entry(rb.RBG_NG_END, phase, "RBG_NG_END") = rb.RBG_NGROUP;
  Row_Entry(rb.RBG_COUNT, phase, "RBG_COUNT") = molecules;
  List_Groups(model, cycle, messages, rb, phase, nat, offset);
}

// Repeats the numbering and placement without banner, TLS blocks or listing, and returns the
// number of molecule groups in the phase. Their atoms are not placed here; RBG_GROUP_COORDINATES
// does that from the start rows and counts recorded by this walk.
std::int32_t REFRESH_RBG_GROUPS(Model_Type& model, Messages_Type& messages, Rigid_Bodies_State_Type& rb,
                                std::int32_t phase, std::int32_t nat, std::int32_t offset) {
  // Starting again from the earlier phases' totals gives the groups the same numbers as before, as
  // long as the labels are unchanged.
  Begin_Group_Numbering(messages, rb, phase, nat, offset);
  std::int32_t molecules = 0;
  Walk_Group_Atoms(
      model, messages, rb, phase, nat, offset,
      [&](std::int32_t g, std::int32_t row) {
        Refresh_Group(model, messages, rb, phase, g, row, nat, offset, molecules);
      },
      [&](std::int32_t g, std::int32_t row) { Refresh_Group_Atom(model, messages, rb, phase, g, row); });
  Row_Entry(rb.RBG_NG_END, phase, "RBG_NG_END") = rb.RBG_NGROUP;
  Row_Entry(rb.RBG_COUNT, phase, "RBG_COUNT") = molecules;
  return molecules;
}

}  // namespace ks
