// magnetic_viewer_block.cpp
// The magnetic block of a structure-viewer file: the lattice, the propagation vectors, the
// operators acting on positions and moments, and the magnetic atoms with the Fourier
// components of their moments along the cell axes, for moments given as components,
// spherical components, helices, cones, basis functions or symmetry-mode moments.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/math/matrix_3d.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/export/atom_coordinates.hpp"
#include "refinement/export/axial_rotation.hpp"
#include "refinement/export/viewer_file_internal.hpp"

namespace ks {
namespace {

// Degrees to radians: the angles among the atom parameters are stored in degrees.
constexpr float Degree = 0.017453292519943295f;
constexpr std::size_t npos = std::string::npos;
using V3 = std::array<float, 3>;

float P(Model_Type& model, std::int32_t atom, std::int32_t slot) { return model.ATOM_PARAMS(atom, slot).Value; }

V3 Position(Model_Type& model, std::int32_t atom) {
  return {P(model, atom, Atom_Slot::X), P(model, atom, Atom_Slot::Y), P(model, atom, Atom_Slot::Z)};
}

Matrix_3 Orth_Cr(const Phase_Data_Type& pd) {
  Matrix_3 m{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) m[i][j] = pd.Cell.Orth_Cr_cel[i][j];
  return m;
}
V3 Lengths(const Phase_Data_Type& pd) { return {pd.Cell.Cell_Len[0], pd.Cell.Cell_Len[1], pd.Cell.Cell_Len[2]}; }

// Applies the matrix without a translation, as is right for moments, which are directions and not
// positions.
V3 Times(const Matrix_3& m, const V3& v) {
  V3 r{};
  APPLY_OPERATOR(m, v, r, {}, 0);
  return r;
}
V3 Scaled(float f, const V3& v) { return {f * v[0], f * v[1], f * v[2]}; }
/// D M v: a Cartesian vector turned into components along the cell axes.
V3 To_Axes(const Phase_Data_Type& pd, const V3& v) {
  const V3 m = Times(Orth_Cr(pd), v), s = Lengths(pd);
  return {s[0] * m[0], s[1] * m[1], s[2] * m[2]};
}
/// M D v: the cell lengths applied first (the conical spiral of a file of its own).
V3 To_Axes_Lengths_First(const Phase_Data_Type& pd, const V3& v) {
  // This and To_Axes apply the same two factors in opposite order. They agree when the matrix is
  // diagonal, as both factors then commute, and differ for oblique axes, so the two are not
  // interchangeable.
  const V3 s = Lengths(pd);
  return Times(Orth_Cr(pd), {s[0] * v[0], s[1] * v[1], s[2] * v[2]});
}

/// The part of a stored operator line after its keyword, without blanks: "MSYM u, v, w, 0.0"
/// gives "MSYM u,v,w,0.0".
std::string Cut_Line(const std::string& stored) {
  // Blanks on the left go first, so that the first blank found is the one after the keyword. A
  // line without any blank is a keyword alone and is returned as it stands.
  const std::string l = orvl::Trim_Text(orvl::Adjust_Left(stored));
  const std::size_t b = l.find(' ');
  if (b == npos) return l;
  return l.substr(0, b) + " " + orvl::Trim_Text(orvl::Remove_Blanks(l.substr(b + 1)));
}

std::string Moment_Letters(std::string text) {
  // Moment operators use u, v, w where position operators use x, y, z: "-x,-y,z" becomes
  // "-u,-v,w". Signs, digits and commas pass through.
  for (char& c : text) c = c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
  return text;
}

std::string Real_Text(float x) {
  // Trailing zeros are cut, but one digit stays after the point: 0.25 is formatted as 0.2500 and
  // gives "0.25", while 0 gives "0.0".
  std::string t = orvl::Trim_Text(orvl::Adjust_Left(orvl::Fortran_Write("(f10.4)", x)));
  while (t.size() > 1 && t.back() == '0' && t[t.size() - 2] != '.') t.pop_back();
  return t;
}

/// The lattice letter of the phase: the first character of its symbol, or, for a group
/// given by its number, the letter of the group built from it; blank when neither is one.
char Lattice_Letter(const Phase_Data_Type& pd) {
  // The empty test protects s[0]. A symbol given as a number, such as "62", begins with a digit,
  // which is not in the list, so the lookup falls through to the letter of the built group.
  const auto letter = [](const std::string& t) {
    const std::string s = orvl::Adjust_Left(t);
    return !s.empty() && std::string("PABCIRF").find(s[0]) != npos ? s[0] : ' ';
  };
  const char c = letter(pd.Space_Group_Symbol);
  return c != ' ' ? c : letter(pd.Space_Group.Lattice_Letter);
}

bool Magnetic_Kind_Atom(std::int32_t kind) { return kind == 1 || kind == 3; }

}  // namespace

// Tries the sources of operators in a fixed order and returns from the first that applies: the
// magnetic group, the operator lines of the phase, the space group with its time-reversal signs,
// the operator table, and finally the identity. Each generated SYMM line is followed at once by
// its MSYM line. A conical phase fails every test and gets the identity, since its moments are
// already complete for each atom.
std::vector<std::string> Magnetic_Operator_Lines(const Model_Type& model, std::int32_t phase, std::int32_t mode, bool conical) {
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = pd.Items;
  std::vector<std::string> out;
  if (!conical && mode == -10 && it.Isy == Symmetry_Input::Magnetic_Group) {
    const auto& g = pd.Magnetic_Group.Group;
    // The position and moment texts are read in pairs, so the shorter list sets the count.
    const std::size_t n = std::min(g.Sym_Op_Texts.size(), g.MSym_Op_Texts.size());
    for (std::size_t j = 0; j < n; ++j) {
      out.push_back("SYMM  " + orvl::Trim_Text(g.Sym_Op_Texts[j]));
      out.push_back("MSYM  " + orvl::Trim_Text(g.MSym_Op_Texts[j]) + ",0.0");
    }
    return out;
  }
  if (!conical && it.Isy != Symmetry_Input::Basis_Functions) {
    out = Stored_Operator_Lines(model, phase);
    // An empty result means that the phase has no usable operator lines, and the search goes on
    // with the group below.
    if (!out.empty()) return out;
  }
  const orvl::Space_Group_Type& g = pd.Space_Group;
  if (!conical && mode == -10 && pd.N_Time_Reversal > 0 && pd.Time_Reversal[0] == 1) {
    const std::int32_t count = std::min<std::int32_t>(g.Num_Ops, static_cast<std::int32_t>(g.Sym_Ops.size()));
    // The sign of operator j, counted from 1. An operator beyond the stored signs counts as 1,
    // that is, without time reversal.
    const auto t = [&](std::int32_t j) {
      return j >= 1 && j <= std::min(pd.N_Time_Reversal, N_TIME_REVERSAL) ? pd.Time_Reversal[static_cast<std::size_t>(j - 1)] : 1;
    };
    const auto add = [&](std::int32_t j, std::int32_t p) {
      // Op_Texts may be shorter than the operator list; the position text is then blank instead of
      // being read past the end. The moment text is built from the rotation itself and the sign p.
      const std::string text = j <= static_cast<std::int32_t>(g.Op_Texts.size()) ? g.Op_Texts[orvl::Slot(j)] : std::string();
      out.push_back("SYMM " + orvl::Pad_Text(text, 50));
      out.push_back("MSYM " + orvl::Trim_Text(AXIAL_ROTATION(g.Sym_Ops[orvl::Slot(j)], p)) + ",0.0");
    };
    for (std::int32_t j = 1; j <= count; ++j) add(j, t(j));
    // Operators count + 1 onwards are the first ones multiplied by the inversion, so their sign is
    // the product of two: if operator j and the inversion both reverse time, t = (-1)(-1) = 1 and
    // the product does not. The second condition stops at the end of the operator list.
    if (g.Centric_Code == 2)
      for (std::int32_t j = 1; j <= count && count + j <= static_cast<std::int32_t>(g.Sym_Ops.size()); ++j)
        add(count + j, t(j) * t(count + 1));
    return out;
  }
  // Operators given as matrices (Isy 1) or Shubnikov lines (Isy 2) with their magnetic
  // matrices: the operator table and the first set of magnetic matrices, so that the viewer
  // sees every operator.
  if (!conical && (it.Isy == Symmetry_Input::Operators || it.Isy == Symmetry_Input::Magnetic_Group) && it.Nsym > 1) {
    for (std::int32_t j = 1; j <= std::min(it.Nsym, N_EQ); ++j) {
      const orvl::Sym_Op_Type op = Table_Operator(pd, j);
      std::string text, mtext;
      orvl::Sym_Op_To_Text(op.Rotation, op.Translation, text, 50);
      // The moment matrix and the phase at the end of the MSYM line must come from the same set,
      // here the first: Magnetic_Matrix counts sets from 1, while the array behind the phase
      // counts from 0.
      orvl::Sym_Op_To_Text(Magnetic_Matrix(pd, j, 1), {}, mtext, 50);
      out.push_back("SYMM  " + orvl::Trim_Text(text));
      out.push_back("MSYM  " + Moment_Letters(orvl::Trim_Text(mtext)) + "," +
                    Real_Text(pd.Operator_Matrices[1][static_cast<std::size_t>(j - 1)][0].R));
    }
    return out;
  }
  // With no operators to give, the viewer still gets an identity pair, so the moment lines have an
  // operator to refer to.
  return {"SYMM  x,y,z", "MSYM  u,v,w,0.0"};
}

namespace {

/// The conical spiral: the components of every atom from the cone of the first atom.
void Conical_Atoms(Model_Type& model, std::int32_t phase, std::int32_t off, std::int32_t nat, std::int32_t mode,
                   std::vector<std::string>& out) {
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  const Reflection_List irf = model.Phase_Pattern_Data(phase, 1).Items.Irf;
  const float phi = P(model, off + 1, Atom_Slot::Moment_2) * Degree, th = P(model, off + 1, Atom_Slot::Moment_2 + 1) * Degree;
  // A, B and C are perpendicular unit vectors, with C as the cone axis; A and B span the plane in
  // which the moment turns. All atoms share them, as phi and th are read from the first atom
  // alone.
  const V3 A{std::cos(phi) * std::cos(th), std::sin(phi) * std::cos(th), -std::sin(th)};
  const V3 B{-std::sin(phi), std::cos(phi), 0.0f};
  const V3 C{std::cos(phi) * std::sin(th), std::sin(phi) * std::sin(th), std::cos(th)};
  // Mode -1 selects the order in which lengths and matrix are applied, and further down it drops
  // the options from the second SKP line.
  const bool own = mode == -1;
  const auto axes = [&](const V3& v) { return own ? To_Axes_Lengths_First(pd, v) : To_Axes(pd, v); };
  // Stays zero for a phase without propagation vectors, so the phase of each atom then holds just
  // its own two terms.
  V3 k1{};
  if (pd.Items.Nvk > 0) {
    const orvl::Real_Vector_3 k = Propagation_Vector(model, phase, 1);
    k1 = {static_cast<float>(k[0]), static_cast<float>(k[1]), static_cast<float>(k[2])};
  }
  // Declared outside the loop on purpose: Magnetic_Atom_Options changes it just for a remark that
  // names an envelope, so an atom without one inherits that of the atom before it.
  std::string envelope;
  for (std::int32_t a = off + 1; a <= off + nat; ++a) {
    const Atom_Data_Type& d = model.Atom_Data_Set(a);
    std::string options;
    Magnetic_Atom_Options(d.Remark, options, envelope);
    const float m = P(model, a, Atom_Slot::Moment_1), psi = P(model, a, Atom_Slot::Moment_1 + 1) * Degree;
    const V3 R = axes(Scaled(m * std::sin(psi), A)), I = axes(Scaled(m * std::sin(psi), B));
    const V3 F = axes(Scaled(m * std::cos(psi), C)), x = Position(model, a);
    const float ph = k1[0] * x[0] + k1[1] * x[1] + k1[2] * x[2] + P(model, a, Atom_Slot::Moment_1 + 2) +
                     P(model, a, Atom_Slot::MagPh);
    out.push_back(Matom_Line(orvl::Pad_Text(d.Label, 6), Viewer_Atom_Symbol(d.Typ, true), x, envelope));
    // With a generated list, Magnetic_Viewer_Block writes a zero K line before the real one, so
    // vector 1 carries the static part and vector 2 the rotating part. Otherwise the real vector
    // is number 1. Both places must keep testing the same condition, or the SKP lines point at the
    // wrong vector.
    if (irf == Reflection_List::Generated) {
      out.push_back(Skp_Line(1, 1, F, {}, 0.0f, options));
      out.push_back(Skp_Line(2, 1, R, I, ph, options, !own));
    } else {
      out.push_back(Skp_Line(1, 1, R, I, ph, options));
    }
  }
}

}  // namespace

// Gives lines for two of the symmetry descriptions and an empty list for the rest. A magnetic
// group yields a title line and the operators of the space group; operators typed as lines yield
// GENR lines, completed by the inversion and the centring translations.
std::vector<std::string> Magnetic_Group_Lines(const Model_Type& model, std::int32_t phase) {
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = pd.Items;
  std::vector<std::string> out;
  if (it.Isy == Symmetry_Input::Magnetic_Group) {
    const auto& mg = pd.Magnetic_Group.Group;
    out.push_back("!Symmetry Operators of the Shubnikov Group: " + orvl::Trim_Text(mg.BNS_Symbol));
    const auto& g = pd.Space_Group;
    for (std::int32_t j = 1; j <= std::min<std::int32_t>(g.Multiplicity, static_cast<std::int32_t>(g.Op_Texts.size())); ++j)
      out.push_back("SYMM  " + orvl::Trim_Text(orvl::Pad_Text(g.Op_Texts[orvl::Slot(j)], 50)));
  } else if (it.Isy == Symmetry_Input::Magnetic_Operators) {
    const std::int32_t n = std::clamp(it.N_Symmetry_Lines, 0, static_cast<std::int32_t>(pd.Symmetry_Lines.size()));
    for (std::int32_t k = 0; k < n; ++k) {
      const std::string& l = pd.Symmetry_Lines[static_cast<std::size_t>(k)];
      // Moment lines are passed over because a generator describes the action on positions alone.
      if (orvl::Upper_Case(l).find("MSYM") != npos) continue;
      const std::string cut = Cut_Line(l);
      const std::size_t b = cut.find(' ');
      // The keyword is replaced: "SYMM -x, y, z" is cut to "SYMM -x,y,z" and written as "GENR
      // -x,y,z".
      out.push_back("GENR " + (b == npos ? std::string() : cut.substr(b + 1)));
    }
    if (it.Cen == 2) out.push_back("GENR -x,-y,-z");
    // Padding to one character makes an empty symbol a blank, so that [0] is valid and the default
    // branch adds nothing, as it does for a primitive lattice.
    switch (orvl::Pad_Text(pd.Space_Group_Symbol, 1)[0]) {
      case 'A': out.push_back("GENR x,y+1/2,z+1/2"); break;
      case 'B': out.push_back("GENR x+1/2,y,z+1/2"); break;
      case 'C': out.push_back("GENR x+1/2,y+1/2,z"); break;
      case 'I': out.push_back("GENR x+1/2,y+1/2,z+1/2"); break;
      case 'R':
        out.push_back("GENR x+2/3,y+1/3,z+1/3");
        out.push_back("GENR x+1/3 ,y+2/3,z+2/3");
        break;
      case 'F':
        out.push_back("GENR x+1/2,y+1/2,z");
        out.push_back("GENR x+1/2,y,z+1/2");
        break;
      default: break;
    }
  }
  return out;
}

Moment_Components_Type Atom_Moment_Components(Model_Type& model, const Results_State_Type& results, std::int32_t phase, std::int32_t atom, std::int32_t nth,
                                              std::int32_t mode) {
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = pd.Items;
  Moment_Components_Type m;
  const auto slot = [&](std::int32_t s) { return P(model, atom, s); };
  if (it.Hel == Helix_Model::Multi_Helix) {
    const float mr = slot(6), mi = slot(7), chi = slot(8) * Degree, phi = slot(9) * Degree, th = slot(10) * Degree;
    const float cc = std::cos(chi), sc = std::sin(chi), cp = std::cos(phi), sp = std::sin(phi), ct = std::cos(th),
                st = std::sin(th);
    m.R = To_Axes(pd, Scaled(mr, {cp * ct * cc - sp * sc, sp * ct * cc + cp * sc, -st * cc}));
    m.I = To_Axes(pd, Scaled(mi, {-cp * ct * sc - sp * cc, cp * cc - sp * ct * sc, st * sc}));
    return m;
  }
  const Phase_Kind kind = it.Jbt;
  // The two spherical kinds respond to opposite modes: Magnetic_Spherical is converted unless the
  // mode is -10, Crystal_Magnetic_Spherical just when it is. In the other cases the slots are
  // handed on unconverted at the end.
  const bool spherical = (kind == Phase_Kind::Magnetic_Spherical && mode != -10) ||
                         (kind == Phase_Kind::Crystal_Magnetic_Spherical && mode == -10);
  if (spherical) {
    SPHERICAL_TO_CRYST(slot(6), slot(7), slot(8), Orth_Cr(pd), Lengths(pd), m.R);
    SPHERICAL_TO_CRYST(slot(9), slot(10), slot(11), Orth_Cr(pd), Lengths(pd), m.I);
    return m;
  }
  if (it.Jbt == Phase_Kind::Magnetic_Symmetry_Modes && mode == -10) {
    const auto& table = results.MOM_AXES[static_cast<std::size_t>(phase - 1)];
    // The parameters of such a phase are mode amplitudes, so the moments come from the results
    // table. An nth outside the table leaves the moment zero.
    if (nth >= 1 && nth <= static_cast<std::int32_t>(table.size())) m.R = table[static_cast<std::size_t>(nth - 1)];
    return m;
  }
  m.R = {slot(6), slot(7), slot(8)};
  m.I = {slot(9), slot(10), slot(11)};
  return m;
}

// Sums the basis functions of one atom for operator op, each weighted by a refined coefficient.
// The result already belongs to that operator, so a caller must not apply the magnetic matrix to
// it again. An atom whose set lies outside 1..reps gets a zero moment.
Moment_Components_Type Basis_Moment_Components(Model_Type& model, std::int32_t phase, std::int32_t atom, std::int32_t op) {
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = pd.Items;
  Moment_Components_Type m;
  const std::int32_t reps = std::abs(it.Ireps), nb = std::clamp(it.N_Bas, 0, 9);
  const std::int32_t r = model.Atom_Data_Set(atom).Items.Mag;
  if (r < 1 || r > reps) return m;
  // The nine coefficients do not occupy consecutive slots: slot 12 is passed over. The clamp of nb
  // to 9 keeps the index inside this table.
  static constexpr std::array<std::int32_t, 9> Coefficient_Slots{6, 7, 8, 9, 10, 11, 13, 14, 15};
  std::array<std::complex<float>, 3> sum{};
  for (std::int32_t f = 1; f <= nb; ++f) {
    // The functions run fastest in the list, then the sets, then the operators. With reps = 2 and
    // N_Bas = 3, the first function of set 1 for operator 2 stands at ((2 - 1) x 2 + 0) x 3 + 0 =
    // 6. As the index grows with f, leaving the loop at the end of the list loses nothing.
    const std::size_t at = static_cast<std::size_t>(((op - 1) * reps + r - 1) * it.N_Bas + f - 1);
    if (at >= pd.Basis_Functions.size()) break;
    const float c = P(model, atom, Coefficient_Slots[static_cast<std::size_t>(f - 1)]);
    const bool imaginary = pd.Basis_Imaginary[static_cast<std::size_t>(f - 1)] == 1;
    // A function flagged as imaginary has its coefficient multiplied by i, which exchanges the
    // parts: c = 2 on a real function (1, 0, 0) gives R = 0 and I = (2, 0, 0).
    const std::complex<float> cj = imaginary ? std::complex<float>(0.0f, c) : std::complex<float>(c, 0.0f);
    for (std::size_t i = 0; i < 3; ++i) sum[i] += cj * pd.Basis_Functions[at][i];
  }
  for (std::size_t i = 0; i < 3; ++i) {
    m.R[i] = sum[i].real();
    m.I[i] = sum[i].imag();
  }
  return m;
}

std::vector<std::string> Propagation_Vector_Lines(const Model_Type& model, std::int32_t phase) {
  const Phase_Items_Type& it = model.Phase_Data_Set(phase).Items;
  const std::int32_t stored = std::clamp(it.Nvk, 0, N_EQ);
  // A phase without vectors still needs one K line, because the SKP lines refer to vectors by
  // number, starting at 1.
  if (stored == 0) return {"K     0.00000   0.00000   0.00000"};
  std::vector<std::string> out;
  // With the marker at 1, the first half of the stored vectors is listed: 4 stored vectors give 2
  // lines.
  const std::int32_t n = it.Nvk_Marker == 1 ? stored / 2 : stored;
  for (std::int32_t j = 1; j <= n; ++j) {
    const orvl::Real_Vector_3 k = Propagation_Vector(model, phase, j);
    out.push_back(orvl::Fortran_Write("(a,3f10.5)", "K  ", k[0], k[1], k[2]));
  }
  return out;
}

std::vector<std::string> Stored_Operator_Lines(const Model_Type& model, std::int32_t phase) {
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = pd.Items;
  // The lines of a magnetic group given by its symbol are that symbol, not operators.
  if (it.Magnetic_Group != 0) return {};
  const std::int32_t n = std::clamp(it.N_Symmetry_Lines, 0, static_cast<std::int32_t>(pd.Symmetry_Lines.size()));
  std::vector<std::string> out;
  // Only operator lines: the "SHUB" lines of a Shubnikov description and the basis-vector
  // lines mean nothing to the viewer (their operators come from the operator table).
  for (std::int32_t k = 0; k < n; ++k) {
    const std::string line = Cut_Line(pd.Symmetry_Lines[static_cast<std::size_t>(k)]);
    const std::string key = orvl::Upper_Case(line.substr(0, line.find(' ')));
    if (key == "SYMM" || key == "MSYM") out.push_back(line);
  }
  // Returning an empty list tells Magnetic_Operator_Lines to look for another source of operators.
  if (out.empty()) return out;
  if (it.Cen == 2)
    for (std::int32_t k = 0; k < n; ++k) {
      const std::string l = orvl::Adjust_Left(pd.Symmetry_Lines[static_cast<std::size_t>(k)]);
      if (orvl::Upper_Case(orvl::Pad_Text(l, 4).substr(0, 4)) != "SYMM") continue;
      orvl::Int_Matrix_3x3 r{};
      orvl::Real_Vector_3 t{};
      orvl::Read_Sym_Op_Text(l, 5, r, t);
      // A line that cannot be read as an operator gets no inverted copy; the line itself is
      // already in the list and stays there.
      if (orvl::Symmetry_Error()) continue;
      for (auto& row : r)
        for (auto& v : row) v = -v;
      std::string text;
      orvl::Sym_Op_To_Text(r, t, text, 50);
      out.push_back(Cut_Line("SYMM " + orvl::Trim_Text(text)));
    }
  return out;
}

std::string Matom_Line(const std::string& label, const std::string& symbol, const std::array<float, 3>& x,
                       const std::string& envelope) {
  return orvl::Fortran_Write("(a,a,2x,a,2x,3f9.5,a)", "MATOM ", label, orvl::Pad_Text(symbol, 4), x[0], x[1], x[2],
                             "  SCALE 1.0 GROUP " + orvl::Trim_Text(envelope));
}

// The number n1 picks the K line by its order in the block, so it has to agree with the lines
// written before. The phase is in cycles. Without trailing, the line ends after the phase.
std::string Skp_Line(std::int32_t n1, std::int32_t n2, const std::array<float, 3>& R, const std::array<float, 3>& I,
                     float phase, const std::string& options, bool trailing) {
  return orvl::Fortran_Write("(a,2i3,3f9.5,2x,3f9.5,2x,f9.5,a)", "SKP         ", n1, n2, R[0], R[1], R[2], I[0], I[1],
                             I[2], phase, trailing ? "  " + orvl::Trim_Text(options) : std::string());
}

void Magnetic_Atom_Options(const std::string& text, std::string& options, std::string& envelope) {
  // The keyword is sought in upper case, but the text is cut from the original, so its spelling is
  // kept. When it is found, the rest of the remark is the envelope and there are no options; when
  // it is not, envelope keeps its value, which lets callers carry it from atom to atom.
  const std::size_t e = orvl::Upper_Case(text).find("ENVELOP");
  if (e != npos) {
    envelope = text.substr(e);
    options.clear();
    return;
  }
  options = Viewer_Atom_Options(text);
}

// Assembles the block in the order lattice, K lines, operators, atoms, as the atom lines refer
// back to the others by number. Every return adds the closing brace first, and a new early exit
// has to do the same.
std::vector<std::string> Magnetic_Viewer_Block(Model_Type& model, const Results_State_Type& results, std::int32_t phase, std::int32_t atoms_before,
                                               std::int32_t mode) {
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = pd.Items;
  const bool conical = it.Jbt == Phase_Kind::Conical;
  std::vector<std::string> out{" ", "{"};
  const std::string symbol = orvl::Pad_Text(pd.Space_Group_Symbol, 20);
  const char letter = Lattice_Letter(pd);
  out.push_back(conical ? "LATTICE " + symbol.substr(0, 1)
                        : letter == ' ' ? std::string("LATTICE  P") : "LATTICE " + std::string(1, letter));
  if (conical) {
    // The static part of the cone needs a zero vector, which must come before the real one:
    // Conical_Atoms numbers them 1 and 2 under the same condition.
    if (model.Phase_Pattern_Data(phase, 1).Items.Irf == Reflection_List::Generated) out.push_back("K     0.00000   0.00000   0.00000");
    const orvl::Real_Vector_3 k = it.Nvk > 0 ? Propagation_Vector(model, phase, 1) : orvl::Real_Vector_3{};
    out.push_back(orvl::Fortran_Write("(a,3f10.5)", "K  ", k[0], k[1], k[2]));
  } else {
    for (auto& l : Propagation_Vector_Lines(model, phase)) out.push_back(std::move(l));
  }
  for (auto& l : Magnetic_Operator_Lines(model, phase, mode, conical)) out.push_back(std::move(l));
  // The count is cut so that the last atom of the phase stays within NATS.
  const std::int32_t nat = std::clamp(model.NATM(phase), 0, NATS - std::clamp(atoms_before, 0, NATS));
  const std::int32_t off = atoms_before;
  if (conical && mode != -10) {
    Conical_Atoms(model, phase, off, nat, mode, out);
    out.push_back("}");
    return out;
  }
  std::string envelope;
  if (it.Isy == Symmetry_Input::Basis_Functions) {
    for (std::int32_t a = off + 1; a <= off + nat; ++a) {
      const Atom_Data_Type& d = model.Atom_Data_Set(a);
      if (d.Items.N_t == 0 || d.Items.N_t == 2) continue;
      std::string options;
      Magnetic_Atom_Options(d.Remark, options, envelope);
      // Since the basis functions give each operator its own moment, the images are written out as
      // separate atoms, labelled Fe1_1, Fe1_2 and so on, each with the components for its operator
      // s.
      for (std::int32_t s = 1; s <= std::min(it.Nsym, N_EQ); ++s) {
        const orvl::Sym_Op_Type op = Table_Operator(pd, s);
        V3 x{};
        APPLY_OPERATOR(orvl::Matrix_Cast<float>(op.Rotation), Position(model, a),
                       x, {static_cast<float>(op.Translation[0]), static_cast<float>(op.Translation[1]),
                           static_cast<float>(op.Translation[2])}, 1);
        const std::string label = orvl::Pad_Text(orvl::Trim_Text(d.Label) + "_" + std::to_string(s), 15);
        const Moment_Components_Type m = Basis_Moment_Components(model, phase, a, s);
        out.push_back(Matom_Line(label, Viewer_Atom_Symbol(d.Typ, true), x, envelope));
        out.push_back(Skp_Line(std::max(std::abs(d.Items.Vek), 1), 1, m.R, m.I, P(model, a, Atom_Slot::MagPh), options));
      }
    }
    out.push_back("}");
    return out;
  }
  std::int32_t nth = 0;
  for (std::int32_t a = off + 1; a <= off + nat; ++a) {
    const Atom_Data_Type& d = model.Atom_Data_Set(a);
    const bool magnetic = Magnetic_Kind_Atom(d.Items.N_t);
    // Counted before any atom is skipped and for magnetic atoms alone, so that nth matches the
    // rows of the moment table used by Atom_Moment_Components.
    if (magnetic) ++nth;
    if (mode == -10 && !magnetic) continue;
    std::string options;
    Magnetic_Atom_Options(d.Remark, options, envelope);
    const V3 x = Position(model, a);
    // An atom at the position of an earlier one gets no MATOM line of its own, but its SKP line is
    // still written. Two successive entries at (0, 0, 0) for vectors 1 and 2 thus become one atom
    // with two components.
    bool repeated = false;
    for (std::int32_t b = off + 1; b < a && !repeated; ++b) {
      const V3 y = Position(model, b);
      repeated = std::abs(x[0] - y[0]) + std::abs(x[1] - y[1]) + std::abs(x[2] - y[2]) < 0.001f;
    }
    const Moment_Components_Type m = Atom_Moment_Components(model, results, phase, a, nth, mode);
    if (!repeated) out.push_back(Matom_Line(orvl::Pad_Text(d.Label, 6), Viewer_Atom_Symbol(d.Typ, true), x, envelope));
    // The sign of Vek is dropped, and 0 becomes 1, because the K lines are numbered from 1.
    out.push_back(Skp_Line(std::max(std::abs(d.Items.Vek), 1), d.Items.Mag, m.R, m.I, P(model, a, Atom_Slot::MagPh), options));
  }
  out.push_back("}");
  return out;
}

}  // namespace ks
