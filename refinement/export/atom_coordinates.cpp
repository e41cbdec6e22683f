// atom_coordinates.cpp
// The atom-coordinate file of a phase: its atoms expanded by the operators of the group into
// the unit cell (completed by the inversion and the lattice centring on request), with the
// moments of a magnetic phase; and the vector routines shared by the structure writers.
#include "refinement/export/atom_coordinates.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {
namespace {

// Turns the stored model of one phase into the records of its file. WRITE_ATOM_COORD_FILE gathers
// what the phase needs in a Phase_View, opens the unit and writes the header; then every atom kept
// goes through Start_Of for its position and moments, Write_Atom for its images under the
// operators, and Complete_Atom where a multiple cell is asked for. The list of positions already
// written for an atom passes from Write_Atom to Complete_Atom and keeps duplicates out. Records go
// through Atm_Output, which stops at the first failure, and errors end in the export state and a
// message. The view must be complete, with the group rebuilt if need be, before the first atom is
// written.
constexpr float Degree = 0.017453292519943295f;
// Tolerance on fractional coordinates, applied to x, y and z separately: 0.3333 and 0.33333 are
// one position, 0.3330 and 0.3333 are two.
constexpr float Same_Position = 0.0002f;

// Records the error and shows the same shortened text. It does not stop anything: the caller has
// to return or leave its loop, and a later error replaces the text of an earlier one.
void Set_Error(const Messages_Type& messages, Export_State_Type& export_state, const std::string& text) {
  export_state.Export_Error = true;
  export_state.Export_Error_Text = orvl::Message_Within(text, 150);
  WRITE_MESSAGE(messages, export_state.Export_Error_Text);
}

/// The records of the file; after the first failed write nothing more is written.
struct Atm_Output {
  Run_Type& run;
  // Unit and Name are copied once the file is open, so that the writes, the close and the error
  // texts keep to this file whatever run.Main holds later.
  std::int32_t Unit = 0;
  std::string Name;
  // Also read by the atom loop, which ends on it, and at the close, where it prevents a second
  // error for the same file.
  bool Failed = false;
  template <class... A>
  void Write(std::string_view format, const A&... args) {
    if (Failed) return;
    if (orvl::Unit_Write(Unit, format, args...) != orvl::Iostat_OK) {
      Failed = true;
      Set_Error(run.Messages, run.Export, " => Error writing the atom-coordinate file " + Name + Unit_Failure_Reason_Text());
    }
  }
};

/// What the atoms of the phase are written with.
struct Phase_View {
  // Phase number counted from 1.
  std::int32_t P = 0;
  Phase_Kind Jbt = Phase_Kind::Crystal;
  Phase_Geometry Jdi = Phase_Geometry::None;
  std::int32_t Nvk = 0;
  // Read from the phase's data for pattern 1, whatever other patterns the phase has.
  Reflection_List Irf = Reflection_List::Generated;
  // Both_K says that the vectors come in two halves: the header counts the first half, and an atom
  // with a negative Vek takes its vector from the second.
  bool Magnetic = false, Conical = false, Both_K = false;
  // Not owned: points at the group inside the phase's data, which the rebuilding of a
  // centrosymmetric group changes in place.
  const orvl::Space_Group_Type* Group = nullptr;
  // Never more than the operators in Group, so that Write_Atom can index them without a test of
  // its own.
  std::int32_t N_Op = 0;
  Matrix_3 Orth_Cr{};
  Vector_3 Lengths{};
  Matrix_3 A{};  // inverse of the cell transformation (conical phases)
  Vector_3 Origin{};
  // Holds at most N_EQ vectors and is empty when Nvk is zero or negative; users then take the zero
  // vector.
  std::vector<Vector_3> K;  // the propagation vectors
};

float Dot(const Vector_3& a, const Vector_3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A factor of 0 leaves the translation out, as moments and directions need.
Vector_3 Times(const Matrix_3& m, const Vector_3& v) {
  Vector_3 r{};
  APPLY_OPERATOR(m, v, r, {}, 0);
  return r;
}

// Compares without wrapping round the cell edge, so both positions must have been through
// Into_Cell. A NaN component never tells two positions apart, because its comparison is false.
bool Same(const Vector_3& a, const Vector_3& b) {
  for (std::size_t i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > Same_Position) return false;
  return true;
}

bool Listed(const std::vector<Vector_3>& list, const Vector_3& x) {
  return std::any_of(list.begin(), list.end(), [&](const Vector_3& y) { return Same(x, y); });
}

// Adds the cell translations to shift, which the caller must have set to zero; afterwards the
// result is x + shift. For x = 1.25 that is 0.25 with shift -1, for x = -0.25 it is 0.75 with
// shift 1.
Vector_3 Into_Cell(const Vector_3& x, std::array<std::int32_t, 3>& shift) {
  Vector_3 r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = Reduce_Into_Cell(x[i], shift[i]);
  return r;
}

/// The image name: the label without trailing blanks, "_" and the image count.
std::string Image_Name(const std::string& label, std::size_t count) {
  // Padding before the cut gives exactly eight characters, which keeps the coordinates in their
  // columns: label Fe1 and count 12 give Fe1_12 and two blanks.
  return orvl::Pad_Text(orvl::Trim_Text(label) + "_" + std::to_string(count), 10).substr(0, 8);
}

/// The 3x3 inverse of m; false when m is singular.
bool Invert(const Matrix_3& m, Matrix_3& inv) {
  // The determinant by expansion along the first row; it also divides the cofactors below.
  const double det = static_cast<double>(m[0][0]) * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     static_cast<double>(m[0][1]) * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     static_cast<double>(m[0][2]) * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  // An absolute limit, not one relative to the size of the elements. inv is left untouched in this
  // case.
  if (std::abs(det) < 1.0e-6) return false;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      // The cyclic indices give the cofactors with their signs already in them, and the exchange
      // of i and j transposes them. For i = 0, j = 1 the element is (m[2][1]*m[0][2] -
      // m[2][2]*m[0][1]) / det.
      const std::size_t i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      inv[i][j] = static_cast<float>((static_cast<double>(m[i1][j1]) * m[i2][j2] -
                                      static_cast<double>(m[i1][j2]) * m[i2][j1]) / det);
    }
  return true;
}

Matrix_3 Rotation_Of(const orvl::Sym_Op_Type& op) {
  Matrix_3 r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i][j] = static_cast<float>(op.Rotation[i][j]);
  return r;
}

Vector_3 Translation_Of(const orvl::Sym_Op_Type& op) {
  return {static_cast<float>(op.Translation[0]), static_cast<float>(op.Translation[1]),
          static_cast<float>(op.Translation[2])};
}

// The atom number counts through the atoms of all phases, not from the start of this one.
float Param(Model_Type& model, std::int32_t a, std::int32_t q) { return model.ATOM_PARAMS(a, q).Value; }
float Param_Code(const Model_Type& model, std::int32_t a, std::int32_t q) { return model.ATOM_PARAMS(a, q).Code; }

void Write_Header(const Model_Type& model, const Phase_View& v, Atm_Output& out) {
  const Phase_Data_Type& pd = model.Phase_Data_Set(v.P);
  const auto& c = pd.Cell;
  out.Write("(a,i3)", "TITLE  Atom coordinates of phase no:", v.P);
  out.Write("(a,6f11.6)", "CELL ", c.Cell_Len[0], c.Cell_Len[1], c.Cell_Len[2], c.Cell_Ang[0], c.Cell_Ang[1],
            c.Cell_Ang[2]);
  out.Write("(a,a)", "SPGR ", orvl::Pad_Text(pd.Space_Group_Symbol, 20));
  // A phase written without moments has no vector records; its header ends with the space group.
  if (!v.Magnetic) return;
  out.Write("(a,i3)", "JBTV ", 1);
  // With both halves stored, the header names the first half: Nvk = 4 gives 2.
  std::int32_t nk = std::abs(v.Nvk);
  if (v.Both_K) nk /= 2;
  // The list may be shorter than Nvk says, since it is capped when filled; the loop below indexes
  // it by nk.
  nk = std::min<std::int32_t>(nk, static_cast<std::int32_t>(v.K.size()));
  // A conical structure is described with two vectors: the zero vector for the constant part along
  // the cone axis and the first stored vector for the turning part. The two MK_P records of
  // Write_Image refer to them in this order.
  if (Model_Of(v.Jbt) == Phase_Kind::Conical && v.Irf == Reflection_List::Generated) {
    out.Write("(a,i3)", "VECK ", nk + 1);
    out.Write("(a,i1,a,3f9.5)", "Vk_", 1, " ", 0.0f, 0.0f, 0.0f);
    const Vector_3 k1 = v.K.empty() ? Vector_3{} : v.K[0];
    out.Write("(a,i1,a,3f9.5)", "Vk_", 2, " ", k1[0], k1[1], k1[2]);
    return;
  }
  out.Write("(a,i3)", "VECK ", nk);
  for (std::int32_t k = 1; k <= nk; ++k) {
    const Vector_3& kv = v.K[static_cast<std::size_t>(k - 1)];
    out.Write("(a,i1,a,3f9.5,3x,a)", "Vk_", k, " ", kv[0], kv[1], kv[2], "  MAG           ");
  }
}

/// The moments and the position of an atom before its images are formed.
struct Atom_Start {
  Vector_3 X{}, R{}, I{}, F{};
  // Counted from 1 in the vectors of the phase; it stays 1 when there are none, so test the list
  // for emptiness before indexing.
  std::int32_t Vector = 1;
};

// e1, e2 and e3 belong to the caller and are filled when first is true, then reused: the cone axis
// of the first atom serves the whole phase. A call with first false before that would work with
// zero axes.
Atom_Start Start_Of(Model_Type& model, const Phase_View& v, std::int32_t a, Vector_3& e1, Vector_3& e2, Vector_3& e3,
                    bool first) {
  Atom_Start s;
  s.X = {Param(model, a, Atom_Slot::X), Param(model, a, Atom_Slot::Y), Param(model, a, Atom_Slot::Z)};
  const Atom_Data_Type& d = model.Atom_Data_Set(a);
  if (v.Conical) {
    // A conical atom: the moment and the cone angle in the first triple of moment slots, its
    // phase in the third; the axis of the cone by phi and theta in the second triple.
    if (first) {
      const float phi = Param(model, a, Atom_Slot::Moment_2) * Degree,
                  theta = Param(model, a, Atom_Slot::Moment_2 + 1) * Degree;
      const auto& L = v.Lengths;
      // e3 lies along the cone axis and e1 and e2 span the plane across it, with their components
      // multiplied by the cell lengths. For phi = theta = 0 they are (L[0],0,0), (0,L[1],0) and
      // (0,0,L[2]): the moment turns in the plane of the first two axes.
      e1 = {L[0] * std::cos(phi) * std::cos(theta), L[1] * std::sin(phi) * std::cos(theta), -L[2] * std::sin(theta)};
      e2 = {-L[0] * std::sin(phi), L[1] * std::cos(phi), 0.0f};
      e3 = {L[0] * std::cos(phi) * std::sin(theta), L[1] * std::sin(phi) * std::sin(theta), L[2] * std::cos(theta)};
    }
    const float mom = Param(model, a, Atom_Slot::Moment_1), phic = Param(model, a, Atom_Slot::Moment_1 + 1) * Degree;
    const auto scaled = [&](const Vector_3& e, float f) { return Times(v.Orth_Cr, {f * e[0], f * e[1], f * e[2]}); };
    s.R = scaled(e1, mom * std::sin(phic));
    s.I = scaled(e2, mom * std::sin(phic));
    if (v.Irf == Reflection_List::Generated) s.F = scaled(e3, mom * std::cos(phic));
    TRANSFORM_TO_FRAME(v.A, v.Origin, s.X);
  } else if (v.Magnetic) {
    // These two kinds store a moment as size, phi and theta, which must be turned into components
    // along the cell axes; the others store the components themselves.
    if (v.Jbt == Phase_Kind::Magnetic_Spherical || v.Jbt == Phase_Kind::Crystal_Magnetic_Spherical) {
      SPHERICAL_TO_CRYST(Param(model, a, Atom_Slot::Moment_1), Param(model, a, Atom_Slot::Moment_1 + 1),
                         Param(model, a, Atom_Slot::Moment_1 + 2), v.Orth_Cr, v.Lengths, s.R);
      SPHERICAL_TO_CRYST(Param(model, a, Atom_Slot::Moment_2), Param(model, a, Atom_Slot::Moment_2 + 1),
                         Param(model, a, Atom_Slot::Moment_2 + 2), v.Orth_Cr, v.Lengths, s.I);
    } else {
      s.R = {Param(model, a, Atom_Slot::Moment_1), Param(model, a, Atom_Slot::Moment_1 + 1),
             Param(model, a, Atom_Slot::Moment_1 + 2)};
      s.I = {Param(model, a, Atom_Slot::Moment_2), Param(model, a, Atom_Slot::Moment_2 + 1),
             Param(model, a, Atom_Slot::Moment_2 + 2)};
    }
  }
  // The propagation vector of the atom; one outside the phase's vectors is the first.
  const std::int32_t vek = d.Items.Vek;
  // Vek 0 means the first vector.
  std::int32_t n = vek > 0 ? vek : 1;
  // With Nvk = 4 in two halves, Vek -1 selects vector 3, the first of the second half; without
  // halves it selects vector 2.
  if (vek < 0) n = v.Both_K ? v.Nvk / 2 + std::abs(vek) : std::abs(vek) + 1;
  s.Vector = (n >= 1 && n <= static_cast<std::int32_t>(v.K.size())) ? n : 1;
  return s;
}

// Picks one of three layouts, with the test on Jdi first: a non-magnetic phase in the
// atom-and-moment layout therefore gets its MK_P record too, with zero moments.
void Write_Image(Model_Type& model, const Phase_View& v, std::int32_t a, const Vector_3& x, std::size_t count,
                 const Vector_3& R, const Vector_3& I, const Vector_3& F, float phase, Atm_Output& out) {
  const Atom_Data_Type& d = model.Atom_Data_Set(a);
  const std::string label = orvl::Pad_Text(d.Label, 6), species = orvl::Pad_Text(d.Typ, 4);
  const float B = Param(model, a, Atom_Slot::Biso);
  // The records count vectors from 1, so an atom with Vek 0 is written under vector 1 and a
  // negative one under its absolute value.
  const std::int32_t vek = std::max(std::abs(d.Items.Vek), 1);
  if (v.Jdi == Phase_Geometry::Atoms_Moment_Lines) {
    // An atom whose Vek is 2 or more in size adds just a moment record, without an ATOM line of
    // its own. Conical atoms always have the line.
    const bool atom_line = v.Conical || std::abs(d.Items.Vek) < 2;
    if (atom_line) out.Write("(a,a,1x,5f9.5,5x,a)", "ATOM ", label, x[0], x[1], x[2], B, 1.0f, species);
    if (v.Conical && v.Irf == Reflection_List::Generated) {
      // The constant part belongs to the zero vector and so has no second part and no phase.
      out.Write("(a,i3,1x,6f9.3,f9.5)", "MK_P ", 1, F[0], F[1], F[2], 0.0f, 0.0f, 0.0f, 0.0f);
      out.Write("(a,i3,1x,6f9.3,f9.5)", "MK_P ", 2, R[0], R[1], R[2], I[0], I[1], I[2], phase);
    } else {
      out.Write("(a,i3,1x,6f9.3,f9.5)", "MK_P ", vek, R[0], R[1], R[2], I[0], I[1], I[2], phase);
    }
    return;
  }
  if (!v.Magnetic) {
    out.Write("(a,1x,3f8.5)", Image_Name(d.Label, count), x[0], x[1], x[2]);
    return;
  }
  out.Write("(a,1x,a,i3,1x,i2,1x,5f8.5,3f8.3,/16x,8f8.2,/,6f8.3,f8.5,/,7f8.2)", label, species, d.Items.Mag,
            d.Items.Vek, x[0], x[1], x[2], B, 1.0f, R[0], R[1], R[2], Param_Code(model, a, Atom_Slot::X),
            Param_Code(model, a, Atom_Slot::Y), Param_Code(model, a, Atom_Slot::Z), Param_Code(model, a, Atom_Slot::Biso),
            Param_Code(model, a, Atom_Slot::Occ), Param_Code(model, a, Atom_Slot::Moment_1),
            Param_Code(model, a, Atom_Slot::Moment_1 + 1), Param_Code(model, a, Atom_Slot::Moment_1 + 2), I[0], I[1], I[2],
            Param(model, a, Atom_Slot::Beta11), Param(model, a, Atom_Slot::Beta22), Param(model, a, Atom_Slot::Beta33), phase,
            Param_Code(model, a, Atom_Slot::Moment_2), Param_Code(model, a, Atom_Slot::Moment_2 + 1),
            Param_Code(model, a, Atom_Slot::Moment_2 + 2), Param_Code(model, a, Atom_Slot::Beta11),
            Param_Code(model, a, Atom_Slot::Beta22), Param_Code(model, a, Atom_Slot::Beta33),
            Param_Code(model, a, Atom_Slot::MagPh));
}

/// The images of one atom under the operators, written as they are listed; false when a
/// moment needs the magnetic matrices of the phase.
bool Write_Atom(Model_Type& model, const Messages_Type& messages, Export_State_Type& export_state, const Phase_View& v,
                std::int32_t a, const Atom_Start& s, std::vector<Vector_3>& list, Atm_Output& out) {
  const Atom_Data_Type& d = model.Atom_Data_Set(a);
  const Phase_Data_Type& pd = model.Phase_Data_Set(v.P);
  const std::int32_t set = d.Items.Mag;
  // The set number indexes the table of matrices below, so it is checked first. Set 0 is allowed
  // and leaves the moment as it was read; conical atoms do not use the table.
  if (v.Magnetic && !v.Conical && (set < 0 || set > NMAGM)) {
    Set_Error(messages, export_state, orvl::Fortran_Write("(a,a,a,i0,a,i0)", " => Atom ", orvl::Trim_Text(d.Label),
                                       " names magnetic-matrix set ", set, "; the phase has at most ", NMAGM));
    // The caller ends its atom loop on false but still closes the file.
    return false;
  }
  const Vector_3 kv = v.K.empty() ? Vector_3{} : v.K[static_cast<std::size_t>(s.Vector - 1)];
  for (std::int32_t k = 1; k <= v.N_Op; ++k) {
    const auto& op = v.Group->Sym_Ops[orvl::Slot(k)];
    // A conical atom keeps this position, which Start_Of has already brought into the frame of the
    // phase.
    Vector_3 x0 = s.X;
    if (!v.Conical) APPLY_OPERATOR(Rotation_Of(op), s.X, x0, Translation_Of(op), 1);
    // Must be fresh for every operator, because Into_Cell adds to what it finds.
    std::array<std::int32_t, 3> L{};
    const Vector_3 x = Into_Cell(x0, L);
    // Every image is tested against those listed: a site on a special position is listed
    // once, in a centred lattice too.
    if (k > 1 && Listed(list, x)) continue;
    // Appended before the image is written, so that the size of the list is the image number,
    // beginning at 1.
    list.push_back(x);
    float phase = 0.0f;
    Vector_3 R = s.R, I = s.I;
    if (v.Magnetic) {
      const Vector_3 Lf{static_cast<float>(L[0]), static_cast<float>(L[1]), static_cast<float>(L[2])};
      // Phases count in whole turns: with k = (0,0,0.5), an image at z = 1.25 is brought to 0.25
      // with L = -1, which adds -0.5.
      phase = (v.Nvk != 0 ? Dot(kv, Lf) : 0.0f) + Param(model, a, Atom_Slot::MagPh);
      if (v.Conical) {
        // Replaces the phase above: the conical phase is taken from the position before its
        // reduction into the cell, so no term for the cell translation is needed.
        phase = Param(model, a, Atom_Slot::Moment_1 + 2) + Param(model, a, Atom_Slot::MagPh) - Dot(kv, x0);
      } else if (set != 0 && k <= N_EQ) {
        // The moment of the image: the operator's magnetic matrix of the atom's set (a code 0
        // gives the zero matrix, so the image carries no moment) and its phase.
        const auto& code = pd.Operator_Matrices[0][static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(set - 1)];
        // The second table holds the phase that goes with the matrix code in the first, under the
        // same operator and set.
        const auto& shift = pd.Operator_Matrices[1][static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(set - 1)];
        // The code is looked up as a rotation and wrapped in an operator without translation so
        // that Rotation_Of can convert it.
        const Matrix_3 M = Rotation_Of(orvl::Sym_Op_Type{Reference_Rotation(code.I), {}});
        // Starts from the atom's own moment in s, not from that of the image before, so the
        // operators do not pile up.
        APPLY_OPERATOR(M, s.R, R, {}, 0);
        APPLY_OPERATOR(M, s.I, I, {}, 0);
        phase += shift.R;
      }
    }
    Write_Image(model, v, a, x, list.size(), R, I, s.F, phase, out);
  }
  // Also true after a failed write, which the caller sees in out.Failed.
  return true;
}

/// The completion of a non-magnetic phase: the images by the centre of symmetry and by the
/// centring translations of the lattice that are not listed yet.
void Complete_Atom(Model_Type& model, const Phase_View& v, std::int32_t a, std::vector<Vector_3>& list, Atm_Output& out) {
  // Takes a position of its own as argument, built before the call, so the growth of list inside
  // cannot invalidate it. The moments and phase are zero because the caller brings non-magnetic
  // phases here alone.
  const auto add = [&](const Vector_3& y) {
    std::array<std::int32_t, 3> L{};
    const Vector_3 x = Into_Cell(y, L);
    if (Listed(list, x)) return;
    list.push_back(x);
    Write_Image(model, v, a, x, list.size(), {}, {}, {}, 0.0f, out);
  };
  const orvl::Space_Group_Type& g = *v.Group;
  // The length is fixed before the loops, since add extends the list they read; images made by the
  // inversion are not inverted again.
  const std::size_t before = list.size();
  if (model.Phase_Data_Set(v.P).Items.Cen == 2) {
    // With the centre at the origin the inversion is a change of sign: (0.1,0.2,0.3) gives
    // (-0.1,-0.2,-0.3), reduced to (0.9,0.8,0.7).
    for (std::size_t j = 0; j < before; ++j) add({-list[j][0], -list[j][1], -list[j][2]});
  } else if (g.Centric_Code == 0 && g.Num_Ops >= 1 && static_cast<std::size_t>(g.Num_Ops) < g.Sym_Ops.size()) {
    // A centre away from the origin: the inversion through it follows the reduced operators.
    const auto& inv = g.Sym_Ops[static_cast<std::size_t>(g.Num_Ops)];
    for (std::size_t j = 0; j < before; ++j) {
      Vector_3 y{};
      // The factor 1 brings in the translation, which places the centre: with 0.5 along x, an
      // image at 0.1 goes to 0.4.
      APPLY_OPERATOR(Rotation_Of(inv), list[j], y, Translation_Of(inv), 1);
      add(y);
    }
  }
  if (g.Num_Lattice <= 1) return;
  // Taken after the inversion, so that the centring translations act on the inverted images as
  // well.
  const std::size_t listed = list.size();
  // Entry 0 is passed over, as the images in the list already stand for it. With Num_Lattice = 2
  // and a translation of (1/2,1/2,1/2), one pass turns (0.1,0.2,0.3) into (0.6,0.7,0.8).
  for (std::size_t c = 1; c < g.Centring_Vectors.size() && c < static_cast<std::size_t>(g.Num_Lattice); ++c) {
    const auto& t = g.Centring_Vectors[c];
    for (std::size_t j = 0; j < listed; ++j)
      add({list[j][0] + static_cast<float>(t[0]), list[j][1] + static_cast<float>(t[1]),
           list[j][2] + static_cast<float>(t[2])});
  }
}

/// Rebuilds the group of a magnetic centrosymmetric phase with the inversion among its
/// generators; returns the operator count to use.
std::int32_t Rebuild_Centric_Group(Phase_Data_Type& pd) {
  // A reference into the phase, so the rebuilt group replaces the one in the model and remains
  // there after the export.
  orvl::Space_Group_Type& g = pd.Space_Group;
  std::vector<std::string> gens;
  for (std::int32_t k = 1; k <= g.Num_Ops && k <= static_cast<std::int32_t>(g.Op_Texts.size()); ++k)
    gens.push_back(g.Op_Texts[orvl::Slot(k)]);
  gens.push_back("-x,-y,-z");
  // Built apart, so that a failure leaves the group of the phase as it was.
  orvl::Space_Group_Type rebuilt;
  orvl::Set_SpaceGroup(pd.Space_Group_Symbol, rebuilt, std::span<const std::string>(gens),
                       static_cast<std::int32_t>(gens.size()), "GEN");
  // The export goes on with the existing operators in this case, and no message is written here.
  if (orvl::Symmetry_Error()) return g.Num_Ops;
  g = rebuilt;
  // The images by the inversion take the magnetic-matrix codes of the operators they come from.
  const std::int32_t n = std::min(g.Num_Ops, N_EQ / 2);
  // n is at most half of N_EQ, which keeps the copies inside the table: with n = 4, operators 5 to
  // 8 take the codes of 1 to 4.
  for (std::int32_t k = 1; k <= n; ++k)
    pd.Operator_Matrices[0][static_cast<std::size_t>(n + k - 1)] = pd.Operator_Matrices[0][static_cast<std::size_t>(k - 1)];
  // Larger than the reduced count, so that Write_Atom also runs over the images by the inversion;
  // the caller limits it to the operators present.
  return g.Multiplicity;
}

}  // namespace

// Components along a and b at the angle gamma, with c perpendicular to both; gamma must not be 0
// or 180 degrees, as its sine divides. For m = 2, phi = theta = 90 and gamma = 120 they are 1.155,
// 2.309 and 0; at gamma = 90 the usual Cartesian components remain.
void SPHERICAL_TO_CELL(float m, float phi, float theta, float gamma, Vector_3& v) {
  const float sp = std::sin(phi * Degree), cp = std::cos(phi * Degree), st = std::sin(theta * Degree),
              ct = std::cos(theta * Degree), sg = std::sin(gamma * Degree), cg = std::cos(gamma * Degree);
  v = {m * st * (cp - sp * cg / sg), m * st * sp / sg, m * ct};
}

// Forms the Cartesian vector, with theta measured from z and phi from x, applies A and multiplies
// each component by its entry in s. With A = diag(1/a, 1/b, 1/c) and s the cell lengths, the
// factors cancel and the Cartesian components come back.
void SPHERICAL_TO_CRYST(float m, float phi, float theta, const Matrix_3& A, const Vector_3& s, Vector_3& v) {
  const float sp = std::sin(phi * Degree), cp = std::cos(phi * Degree), st = std::sin(theta * Degree),
              ct = std::cos(theta * Degree);
  const Vector_3 c{m * cp * st, m * sp * st, m * ct};
  const Vector_3 ac = Times(A, c);
  for (std::size_t i = 0; i < 3; ++i) v[i] = s[i] * ac[i];
}

// The result is gathered in r first, so out may be the same vector as x. n scales the translation:
// 1 for positions, 0 for moments.
void APPLY_OPERATOR(const Matrix_3& R, const Vector_3& x, Vector_3& out, const Vector_3& t, std::int32_t n) {
  Vector_3 r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = R[i][0] * x[0] + R[i][1] * x[1] + R[i][2] * x[2] + n * t[i];
  out = r;
}

// Shifts the origin first and then multiplies by the transpose of A, the indices being exchanged
// compared with APPLY_OPERATOR. The copy d is needed because v is overwritten as it is computed.
void TRANSFORM_TO_FRAME(const Matrix_3& A, const Vector_3& o, Vector_3& v) {
  const Vector_3 d{v[0] - o[0], v[1] - o[1], v[2] - o[2]};
  for (std::size_t i = 0; i < 3; ++i) v[i] = A[0][i] * d[0] + A[1][i] * d[1] + A[2][i] * d[2];
}

float Reduce_Into_Cell(float x, std::int32_t& shift) {
  // An infinite or NaN value has no cell, and its conversion to an integer below would be
  // undefined; shift is left alone.
  if (!std::isfinite(x)) return x;
  const float whole = std::floor(x);
  float r = x - whole;
  shift -= static_cast<std::int32_t>(whole);
  // Values just under 1 are the cell origin with rounding noise. For x = -1e-9 the float remainder
  // is 1 and shift becomes 1; this step makes them 0 and 0, so the position matches one at exactly
  // 0.
  if (r >= 0.99999f) {
    r = 0.0f;
    shift -= 1;
  }
  return r;
}

// atoms_before is the number of atoms stored ahead of this phase: its first atom is atoms_before +
// 1.
void WRITE_ATOM_COORD_FILE(Run_Type& run, std::int32_t phase, std::int32_t atoms_before) {
  // Checked before anything is looked up by the phase number.
  if (phase < 1 || phase > NPHT) {
    Set_Error(run.Messages, run.Export, orvl::Fortran_Write("(a,i0,a,i0)", " => No atom-coordinate file for phase ", phase,
                                       ": the phase number must lie between 1 and ", NPHT));
    return;
  }
  const Output_Place_Type at{run.Model, run.Main, run.Messages, 1, phase};
  // A file that was not asked for is no error, so nothing is reported.
  if (!Output_Asked(Run_File_Code::Atoms, at)) return;
  Phase_Data_Type& pd = run.Model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = pd.Items;
  Phase_View v;
  v.P = phase;
  v.Jbt = it.Jbt;
  v.Jdi = it.Jdi;
  v.Nvk = it.Nvk;
  v.Both_K = it.Nvk_Marker != 0;
  v.Irf = run.Model.Phase_Pattern_Data(phase, 1).Items.Irf;
  const Phase_Kind model = Model_Of(it.Jbt);
  // A phase both crystal and magnetic that asks for the multiple cell is written as a plain one,
  // which also lets Complete_Atom complete it.
  v.Magnetic = Is_Magnetic_Only(model) || (model == Phase_Kind::Crystal_Magnetic && it.Jdi != Phase_Geometry::Multiple_Cell);
  v.Conical = model == Phase_Kind::Conical;
  for (std::size_t i = 0; i < 3; ++i) {
    v.Lengths[i] = pd.Cell.Cell_Len[i];
    for (std::size_t j = 0; j < 3; ++j) v.Orth_Cr[i][j] = pd.Cell.Orth_Cr_cel[i][j];
  }
  for (std::int32_t k = 1; k <= std::min(it.Nvk, N_EQ); ++k)
    v.K.push_back({run.Model.KVEC_PARAMS(phase, k, 1).Value, run.Model.KVEC_PARAMS(phase, k, 2).Value,
                   run.Model.KVEC_PARAMS(phase, k, 3).Value});
  if (v.Conical) {
    // The cell transformation of the phase (the unit matrix when it has none).
    Matrix_3 T{};
    bool any = false;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        // T is the stored matrix as it stands for the transposed choice and its transpose
        // otherwise.
        T[i][j] = it.Jdi == Phase_Geometry::Multiple_Cell_Transposed ? pd.Cell_Transformation[i][j] : pd.Cell_Transformation[j][i];
        any = any || T[i][j] != 0.0f;
      }
    if (!any) T = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // Done before the file is opened, so that a singular matrix leaves no unit to close.
    if (!Invert(T, v.A)) {
      Set_Error(run.Messages, run.Export, orvl::Fortran_Write("(a,i0,a)", " => The cell transformation of phase ", phase,
                                         " is singular: no atom-coordinate file"));
      return;
    }
    v.Origin = it.Origin_Shift;
  }

  if (Open_Output(Run_File_Code::Atoms, at, run.Read, run.Main) != Output_Open::Opened) return;
  // Has to follow the opening, which makes the unit and name in run.Main those of this file.
  Atm_Output out{run, run.Main.CURRENT_UNIT, run.Main.CURRENT_FILE_NAME};

  std::int32_t n_op = pd.Space_Group.Num_Ops;
  // Comes before the view takes its group and operator count, which both depend on the result.
  if (v.Magnetic && it.Cen == 2) n_op = Rebuild_Centric_Group(pd);
  if (it.Jbt == Phase_Kind::Conical || n_op == 0) {
    n_op = 1;
    // With one operator left, the image must stay where the atom is, so the translation is
    // cleared, in the phase's own group and not in a copy.
    if (!pd.Space_Group.Sym_Ops.empty()) pd.Space_Group.Sym_Ops[0].Translation = {0.0, 0.0, 0.0};
  }
  v.Group = &pd.Space_Group;
  v.N_Op = std::min<std::int32_t>(n_op, static_cast<std::int32_t>(pd.Space_Group.Sym_Ops.size()));
  Write_Header(run.Model, v, out);

  // Keeps atom numbers within the NATS stored: a negative count becomes 0, and the atoms ahead of
  // the phase reduce what may be read.
  const std::int32_t nat = std::clamp(run.Model.NATM(phase), 0, NATS - std::clamp(atoms_before, 0, NATS));
  // Declared outside the loop because the axes set for the first atom are used for the later ones.
  // The skip below cannot pass over that atom in a conical phase, as it applies to
  // crystal-magnetic ones.
  Vector_3 e1{}, e2{}, e3{};
  for (std::int32_t m = 1; m <= nat && !out.Failed; ++m) {
    const std::int32_t a = atoms_before + m;
    const std::int32_t kind = run.Model.Atom_Data_Set(a).Items.N_t;
    if (model == Phase_Kind::Crystal_Magnetic && Writes_Plain_Atoms(it.Jdi) && kind != 1 && kind != 3) continue;
    const Atom_Start s = Start_Of(run.Model, v, a, e1, e2, e3, m == 1);
    // New for every atom: images are compared within one atom, so two atoms sharing a site are
    // both written.
    std::vector<Vector_3> list;
    if (!Write_Atom(run.Model, run.Messages, run.Export, v, a, s, list, out)) break;
    if (Uses_Multiple_Cell(it.Jdi) && !v.Magnetic) Complete_Atom(run.Model, v, a, list, out);
  }
  // The close stands first in the condition so that the unit is closed after a failed write too;
  // its own failure is reported when no error came before.
  if (orvl::Close_Unit(out.Unit) != orvl::Iostat_OK && !out.Failed)
    Set_Error(run.Messages, run.Export, " => Error writing the atom-coordinate file " + out.Name + Unit_Failure_Reason_Text());
}

}  // namespace ks
