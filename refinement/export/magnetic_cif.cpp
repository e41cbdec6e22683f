// magnetic_cif.cpp
// Magnetic CIF files (.mcif) of magnetic phases: the file of a phase described by a
// magnetic space group (its operators, centring translations, atom sites, displacements and
// moments along the cell axes), and the file of a phase described by propagation vectors,
// expanded in P1 over its magnetic cell (commensurate structures), and the same file of a
// modulated phase described in superspace.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/math/matrix_3d.hpp"
#include "library/math/parallel_team.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/system_utilities.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/export/atom_coordinates.hpp"
#include "refinement/export/cif_files.hpp"
#include "refinement/export/export_support.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/export/superspace_p1_sites.hpp"
#include "refinement/export/viewer_file_internal.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {
namespace {

using namespace cif_export;
using V3 = std::array<float, 3>;
// The constant is double, so the product with the float phase sum, and the cosine and sine taken
// of it in Generate_Sites, are evaluated in double and narrowed to float afterwards.
constexpr double Two_Pi = 6.283185307179586;

/// Lines 13 to 31 of the header: the citation, source and magnetic-property items.
void Citation_Lines(Cif_File_Type& f) {
  f.Lines({"data_", "_citation_journal_abbrev ?", "_citation_journal_volume ?", "_citation_page_first     ?",
           "_citation_page_last      ?", "_citation_article_id     ?", "_citation_year           ?", "loop_",
           "_citation_author_name", "?", "", "_atomic_positions_source_database_code_ICSD  ?",
           "_atomic_positions_source_other    .  ", "", "_Neel_temperature  ?", "_magn_diffrn_temperature  ?",
           "_exptl_crystal_magnetic_properties_details", ";", ";"});
}

/// The six cell lines: fixed keys followed by value(sigma), the lengths multiplied by `m`.
void Cell_Block(const Model_Type& model, const Cycle_Setup_Type& cycle_setup, Cif_File_Type& f, std::int32_t phase,
                std::int32_t pattern, const V3& m) {
  static constexpr std::array<std::string_view, 6> keys = {"_cell_length_a    ", "_cell_length_b    ",
                                                           "_cell_length_c    ", "_cell_angle_alpha ",
                                                           "_cell_angle_beta  ", "_cell_angle_gamma "};
  const auto values = Cell_Values(model, cycle_setup, phase, pattern);
  for (std::size_t k = 0; k < 6; ++k) {
    // Only the three lengths scale with the cell; the angles keep factor 1. The sigma takes the
    // same factor as its value, because the uncertainty of a constant multiple grows by that
    // constant: 5.00(2) with m = 2 is written as 10.00(4).
    const float factor = k < 3 ? m[k] : 1.0f;
    f.Line(std::string(keys[k]) +
           orvl::Trim_Text(orvl::Adjust_Left(Value_Text(values[k].first * factor, values[k].second * factor))));
  }
}

/// The type symbol of a magnetic-CIF atom-site row: characters 2-3 of the species of a
/// magnetic atom (the second blanked when a digit), the species of others; first letter
/// upper case, second lower case.
std::string Mcif_Type_Symbol(const Atom_Data_Type& a) {
  // Padding to four characters guarantees that substr(1, 2) below has two characters to return,
  // even for a one-letter species. A magnetic "MFE3" gives "FE" and finally "Fe"; a magnetic "MV3"
  // gives "V3", whose digit is blanked and trimmed to leave "V". A blank species returns an empty
  // string before any character is indexed.
  const std::string species = orvl::Pad_Text(a.Typ, 4);
  std::string s = species;
  if (a.Items.N_t == 1 || a.Items.N_t == 3) {
    s = species.substr(1, 2);
    if (std::isdigit(static_cast<unsigned char>(s[1]))) s[1] = ' ';
  }
  s = orvl::Trim_Text(s);
  if (s.empty()) return s;
  s[0] = orvl::Upper_Char(s[0]);
  if (s.size() > 1) s[1] = orvl::Lower_Char(s[1]);
  return s;
}

// Value and sigma as one text without surrounding blanks, so that the callers can join columns
// with a single space of their own.
std::string Num(float v, float s) { return orvl::Trim_Text(orvl::Adjust_Left(Value_Text(v, s))); }

/// A transformation text in quotes, without the comment ("<--...") the control file may
/// carry after it; "?" when there is none.
std::string Transform_Value(const std::string& text) {
  // find returns npos when there is no '<', and the min then keeps the whole text. "a,b,c;0,0,0
  // <--note" becomes 'a,b,c;0,0,0' with its quotes; a text holding nothing before the '<' becomes
  // an unquoted ?, the CIF mark for an unknown value.
  std::string t = text.substr(0, std::min(text.find('<'), text.size()));
  t = orvl::Trim_Text(orvl::Adjust_Left(t));
  return t.empty() ? std::string("?") : "'" + t + "'";
}

// Kinds 1 and 3 are the ones treated as magnetic. WRITE_MCIF counts rows of the moment table with
// this test, so a change here shifts which row each atom reads.
bool Magnetic_Atom(const Atom_Data_Type& a) { return a.Items.N_t == 1 || a.Items.N_t == 3; }

// ----------------------------------------------------------------------------
// The P1 expansion
// ----------------------------------------------------------------------------

struct Site_Type {
  // X is first in units of the cell of the phase, translation included, and GENERATE_P1_MCIF later
  // divides it into fractions of the magnetic cell. M holds moment components along the cell axes
  // and is not rescaled. Species stays as the model has it until P1_Species_Symbol is applied on
  // writing.
  V3 X{}, M{};
  std::string Label, Species;
};

V3 Float3(const orvl::Real_Vector_3& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}
float Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 Add(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 Neg(const V3& a) { return {-a[0], -a[1], -a[2]}; }

/// The centring translations of the lattice letter.
std::vector<V3> Centring_Of(char letter) {
  // The zero translation is not part of any list: the caller adds it itself, so a primitive or
  // unknown letter gives an empty list and still yields one image. 'R' is the obverse setting on
  // hexagonal axes.
  switch (letter) {
    case 'A': return {{0.0f, 0.5f, 0.5f}};
    case 'B': return {{0.5f, 0.0f, 0.5f}};
    case 'C': return {{0.5f, 0.5f, 0.0f}};
    case 'I': return {{0.5f, 0.5f, 0.5f}};
    case 'R': return {{2.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}, {1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f}};
    case 'F': return {{0.5f, 0.5f, 0.0f}, {0.5f, 0.0f, 0.5f}, {0.0f, 0.5f, 0.5f}};
    default: return {};
  }
}

/// The Fourier components and constant part of an atom of a propagation-vector phase.
struct Atom_Moment_Type {
  // The moment in a cell is Re cos(theta) + Im sin(theta) + C. C does not depend on theta, so it
  // is the same in every cell; it stays zero except for a conical phase with a generated
  // reflection list.
  V3 Re{}, Im{}, C{};
};

// Gets the components either from the cone of the phase or from Atom_Moment_Components. The cone
// directions are computed when g equals first and are stored in the caller's array; later atoms
// read them from there. The caller must therefore pass the same array throughout and start with
// the first atom, otherwise the directions are still zero and so are the moments.
Atom_Moment_Type Phase_Atom_Moment(Model_Type& model, const Results_State_Type& results, std::int32_t phase, std::int32_t g, std::int32_t first, V3 cone[3]) {
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  Atom_Moment_Type m;
  if (Model_Of(pd.Items.Jbt) == Phase_Kind::Conical) {
    const auto P = [&](std::int32_t s) { return model.ATOM_PARAMS(g, s).Value; };
    if (g == first) {
      const float d = 0.017453292519943295f;
      // Both angles come from the first atom and apply to the whole phase. Before the lengths are
      // applied, the three directions are perpendicular unit vectors with cone[2] as the cone
      // axis: for phi = th = 0 they are x, y and z.
      const float phi = P(9) * d, th = P(10) * d;
      const V3 L{pd.Cell.Cell_Len[0], pd.Cell.Cell_Len[1], pd.Cell.Cell_Len[2]};
      cone[0] = {std::cos(phi) * std::cos(th) * L[0], std::sin(phi) * std::cos(th) * L[1], -std::sin(th) * L[2]};
      cone[1] = {-std::sin(phi) * L[0], std::cos(phi) * L[1], 0.0f};
      cone[2] = {std::cos(phi) * std::sin(th) * L[0], std::sin(phi) * std::sin(th) * L[1], std::cos(th) * L[2]};
    }
    Matrix_3 A{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) A[i][j] = pd.Cell.Orth_Cr_cel[i][j];
    // The angle psi splits the atom's own moment between the rotating and the constant part. With
    // mom = 4 and psi = 30 degrees, the rotating part has amplitude 4 sin 30 = 2 and the constant
    // part 4 cos 30 = 3.46.
    const float mom = P(6), psi = P(7) * 0.017453292519943295f;
    const auto apply = [&](float f, const V3& v) {
      V3 r{};
      APPLY_OPERATOR(A, {f * v[0], f * v[1], f * v[2]}, r, {}, 0);
      return r;
    };
    // Re and Im share one amplitude along two perpendicular directions, so the moment keeps its
    // rotating length while theta runs through a turn.
    m.Re = apply(mom * std::sin(psi), cone[0]);
    m.Im = apply(mom * std::sin(psi), cone[1]);
    if (model.Phase_Pattern_Data(phase, 1).Items.Irf == Reflection_List::Generated) m.C = apply(mom * std::cos(psi), cone[2]);
    return m;
  }
  // Atom_Moment_Components converts the spherical angles of this kind only in mode -10, while the
  // purely magnetic spherical kind is converted in any other mode, hence the two values. The atom
  // number 0 passed before it does no harm: it matters just for symmetry-mode phases in mode -10,
  // which this call never combines.
  const std::int32_t mode = pd.Items.Jbt == Phase_Kind::Crystal_Magnetic_Spherical ? -10 : -1;
  const Moment_Components_Type c = Atom_Moment_Components(model, results, phase, g, 0, mode);
  m.Re = c.R;
  m.Im = c.I;
  return m;
}

/// The sites of the magnetic cell, in the order they are generated.
std::vector<Site_Type> Generate_Sites(Model_Type& model, const Results_State_Type& results, std::int32_t phase, std::int32_t off, const V3& k,
                                      const std::vector<V3>& T) {
  // Sites come out atom by atom, then operator by operator, then translation by translation, each
  // direct image followed by its inverted one. This order decides the result: of coinciding sites
  // the caller keeps the first, and it numbers labels along consecutive sites of one atom.
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = pd.Items;
  const bool basis = it.Isy == Symmetry_Input::Basis_Functions, conical = Model_Of(it.Jbt) == Phase_Kind::Conical, centric = it.Cen == 2;
  // At least one operator is applied, so a phase that stores none still gives its atoms once, and
  // the loop cannot run past the operator table.
  const std::int32_t nsym = std::clamp(it.Nsym, 1, N_EQ), nat = std::max(model.NATM(phase), 0);
  // The moment of the inverted image is reversed when the centre carries time inversion.
  const bool centre_reverses = centric && pd.N_Time_Reversal > nsym && pd.Time_Reversal[0] == 1 &&
                               pd.Time_Reversal[static_cast<std::size_t>(std::min(nsym, N_TIME_REVERSAL - 1))] == -1;
  std::vector<Site_Type> sites;
  V3 cone[3]{};
  for (std::int32_t g = off + 1; g <= off + nat; ++g) {
    const Atom_Data_Type& a = model.Atom_Data_Set(g);
    // In a basis-function phase, atoms of kinds 0 and 2 are left out altogether. In other phases
    // they stay, so the P1 file then lists the non-magnetic atoms as well.
    if (basis && (a.Items.N_t == 0 || a.Items.N_t == 2)) continue;
    const V3 x{model.ATOM_PARAMS(g, Atom_Slot::X).Value, model.ATOM_PARAMS(g, Atom_Slot::Y).Value,
               model.ATOM_PARAMS(g, Atom_Slot::Z).Value};
    const float magph = model.ATOM_PARAMS(g, Atom_Slot::MagPh).Value;
    // Basis functions give a different moment for each operator, so nothing is prepared per atom
    // here; the components are fetched inside the operator loop, and am stays zero, its constant
    // part included.
    const Atom_Moment_Type am = basis ? Atom_Moment_Type{} : Phase_Atom_Moment(model, results, phase, g, off + 1, cone);
    const std::int32_t set = a.Items.Mag;
    for (std::int32_t s = 1; s <= nsym; ++s) {
      const orvl::Sym_Op_Type op = Table_Operator(pd, s);
      V3 p{};
      APPLY_OPERATOR(orvl::Matrix_Cast<float>(op.Rotation), x, p, Float3(op.Translation), 1);
      // These start as the moment of the atom itself and remain so when the magnetic set is 0 or
      // above NMAGM: the operator then moves the position and leaves the moment as it is.
      V3 re = am.Re, im = am.Im;
      float shift = 0.0f;
      if (basis) {
        const Moment_Components_Type b = Basis_Moment_Components(model, phase, g, s);
        re = b.R;
        im = b.I;
      } else if (set != 0 && set <= NMAGM) {
        const Matrix_3 M = orvl::Matrix_Cast<float>(Magnetic_Matrix(pd, s, set));
        APPLY_OPERATOR(M, am.Re, re, {}, 0);
        APPLY_OPERATOR(M, am.Im, im, {}, 0);
      }
      // The phase shift belongs to the pair of operator and magnetic set. The set is clamped to
      // 1..NMAGM, so a set of 0 reads the shift of the first set without indexing before the
      // array. Basis functions have no shift of this kind.
      if (!basis) shift = pd.Operator_Matrices[1][static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(std::clamp(set, 1, NMAGM) - 1)].R;
      for (std::size_t i = 0; i < T.size(); ++i) {
        // All terms are in cycles until the factor 2 pi. For k = (0, 0, 0.5) and T = (0, 0, 1),
        // k.T = 0.5 and theta = pi: the moment is reversed in the next cell along c. The conical
        // form adds slot 8 and k.x of the untransformed atom position; the other two depend on the
        // cell through k.T alone.
        const double theta = conical ? Two_Pi * (magph + model.ATOM_PARAMS(g, 8).Value + Dot(k, Add(x, T[i])))
                            : basis  ? Two_Pi * (Dot(k, T[i]) + magph)
                                     : Two_Pi * (magph + shift + Dot(k, T[i]));
        const float c = static_cast<float>(std::cos(theta)), sn = static_cast<float>(std::sin(theta));
        V3 mom{};
        for (std::size_t j = 0; j < 3; ++j) mom[j] = re[j] * c + im[j] * sn + am.C[j];
        sites.push_back({Add(p, T[i]), mom, a.Label, a.Typ});
        // The inversion is taken through the origin: the operator image is negated first and the
        // translation added afterwards, so both images fall in the same set of cells.
        if (centric) sites.push_back({Add(Neg(p), T[i]), centre_reverses ? Neg(mom) : mom, a.Label, a.Typ});
      }
    }
  }
  return sites;
}

/// A position brought into [0, 1) of the magnetic cell; a coordinate within 1e-5 below 1
/// is taken as 0, so that images on opposite faces meet.
V3 Into_Cell(const V3& x) {
  V3 r{};
  for (std::size_t i = 0; i < 3; ++i) {
    // Reduce_Into_Cell also reports the whole number it removed. It is not needed here, as the
    // position alone is compared and written.
    std::int32_t shift = 0;
    r[i] = Reduce_Into_Cell(x[i], shift);
  }
  return r;
}

// Strips the leading M or J and one trailing digit, and does so just when both are present: "MFE3"
// becomes "Fe", while "MN" has no digit at its end and stays manganese, "Mn". Testing the first
// letter alone would cut real element symbols. An empty species passes through unchanged.
std::string P1_Species_Symbol(const std::string& species) {
  std::string s = orvl::Trim_Text(species);
  if (s.size() >= 2 && (s[0] == 'M' || s[0] == 'J') && std::isdigit(static_cast<unsigned char>(s.back()))) {
    s.pop_back();
    s.erase(0, 1);
  }
  if (!s.empty()) s[0] = orvl::Upper_Char(s[0]);
  if (s.size() > 1) s[1] = orvl::Lower_Char(s[1]);
  return s;
}

}  // namespace

// Writes the phase in the setting of its magnetic group: operators, centring, sites and moments
// are listed, not expanded. The phase number is checked first because it indexes the phase data
// and, lower down, the moment tables; a bad number is reported and no file is opened.
void WRITE_MCIF(Run_Type& run, std::string_view name, std::int32_t phase, std::int32_t pattern) {
  if (phase < 1 || phase > NPHT) {
    Export_Failure(run.Messages, run.Export, orvl::Fortran_Write("(a,i0)", " => No magnetic CIF file for phase number ", phase));
    return;
  }
  const Phase_Data_Type& pd = run.Model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = pd.Items;
  const orvl::Magnetic_Space_Group_Type& g = pd.Magnetic_Group.Group;
  Cif_File_Type f = Open_Cif_File(run, std::string(name), false);
  if (!f.Ok) return;
  const std::string hashes(78, '#');
  f.Lines({hashes, "###      Kestrane-generated mCIF output file   (version: May 2019)         ###", hashes, " ",
           "# Please notify any error or suggestion to: ", "#   the maintainers of the Kestrane suite (issue tracker)",
           "# Improvements will be progressively added as needed.", " "});
  f.Rule();
  f.Line(" data_global");
  f.Rule();
  f.Blank();
  Citation_Lines(f);
  f.Lines({"_active_magnetic_irreps_details", ";", ";", " ", "_magnetic_space_group_standard_setting  'no'"});
  f.Line("_parent_space_group.name_H-M  \"" + orvl::Trim_Text(orvl::Remove_Blanks(g.Parent_Symbol)) + "\"");
  f.Line(orvl::Fortran_Write("(a,i3)", "_parent_space_group.IT_number  ", g.Parent_Number));
  f.Line("");
  f.Line("_space_group_magn.number_BNS " + orvl::Trim_Text(g.BNS_Number));
  f.Line("_space_group_magn.name_BNS   " + orvl::Trim_Text(orvl::Remove_Blanks(g.BNS_Symbol)));
  f.Line("_parent_space_group.transform_Pp_abc  " + Transform_Value(g.Trn_From_Parent));
  f.Line("_parent_space_group.child_transform_Pp_abc  " + Transform_Value(g.Trn_To_Parent));
  f.Line("_magnetic_space_group.transform_BNS_Pp_abc  " +
         Transform_Value(orvl::Trim_Text(g.Trn_From_Standard).empty() ? g.Trn_To_Standard : g.Trn_From_Standard));
  f.Lines({"_space_group_magn.number_OG  ?", "_space_group_magn.name_OG    ?", "", ""});
  Cell_Block(run.Model, run.Cycle_Setup, f, phase, pattern, {1.0f, 1.0f, 1.0f});
  f.Lines({"", ""});

  // op_line reads the operator text and the time-reversal sign at the same index, so the count is
  // limited to the shorter of the two lists.
  const std::int32_t n_ops = static_cast<std::int32_t>(std::min(g.Sym_Op_Texts.size(), g.MSym_Ops.size()));
  // The first loop lists the operators without centring: the reduced ones, doubled when Centred is
  // 2. With 4 reduced operators, Centred 2 and 16 in the table, operators 1 to 8 are listed here,
  // and 9 to 16 are searched for centrings below. This relies on the table holding the centred
  // copies after the others.
  const std::int32_t listed = std::min(n_ops, g.N_Reduced_Ops * (g.Centred == 2 ? 2 : 1));
  const auto op_line = [&](std::int32_t counter, std::int32_t i) {
    const std::size_t u = static_cast<std::size_t>(i - 1);
    return orvl::Fortran_Write("(i4)", counter) + "  " + orvl::Trim_Text(g.Sym_Op_Texts[u]) +
           (g.MSym_Ops[u].Phase > 0.0f ? ",+1" : ",-1");
  };
  f.Lines({"loop_", "    _space_group_symop_magn_operation.id", "    _space_group_symop_magn_operation.xyz"});
  for (std::int32_t i = 1; i <= listed; ++i) f.Line(op_line(i, i));
  if ((g.N_Lattice_Vectors > 1 || g.N_Anti_Lattice_Vectors > 0) && n_ops >= 1) {
    f.Lines({"", "loop_", "    _space_group_symop_magn_centering.id", "    _space_group_symop_magn_centering.xyz"});
    f.Line(orvl::Fortran_Write("(i4)", 1) + "  " + orvl::Trim_Text(g.Sym_Op_Texts[0]) + ",+1");
    std::int32_t counter = 1;
    const orvl::Int_Matrix_3x3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // Among the remaining operators, those with an identity rotation are pure translations and
    // become the centring list; the others are products with operators already written.
    // Anti-translations are caught too and receive ",-1" from op_line. The ids run consecutively
    // from the 1 of the identity line, not by table position.
    for (std::int32_t i = listed + 1; i <= std::min(g.Multiplicity, n_ops); ++i)
      if (i - 1 < static_cast<std::int32_t>(g.Sym_Ops.size()) && g.Sym_Ops[static_cast<std::size_t>(i - 1)].Rotation == identity)
        f.Line(op_line(++counter, i));
  }

  f.Lines({"", "loop_", "    _atom_site_label", "    _atom_site_type_symbol", "    _atom_site_fract_x",
           "    _atom_site_fract_y", "    _atom_site_fract_z", "    _atom_site_U_iso_or_equiv",
           "    _atom_site_occupancy", "    _atom_site_adp_type"});
  const std::int32_t first = Atoms_Before(run.Model, phase) + 1;
  // A phase without atoms gives last = first - 1, so the loops below run zero times; NATS keeps a
  // faulty count inside the atom arrays.
  const std::int32_t last = std::min(first + std::max(run.Model.NATM(phase), 0) - 1, NATS);
  const bool modes = it.Jbt == Phase_Kind::Magnetic_Symmetry_Modes;
  for (std::int32_t a = first; a <= last; ++a) {
    const Atom_Data_Type& d = run.Model.Atom_Data_Set(a);
    const std::int32_t kind = d.Items.N_t;
    std::string line = " " + orvl::Pad_Text(d.Label, 6) + " " + Mcif_Type_Symbol(d);
    for (std::int32_t k = Atom_Slot::X; k <= Atom_Slot::Z; ++k)
      line += " " + Num(run.Model.ATOM_PARAMS(a, k).Value, Position_Sigma(run.Model, run.Codes, run.Lsq, phase, a, k, modes));
    std::string adp = ".";
    if (kind == 0 || kind == 1 || kind == 4) {
      const auto [u, s] = Isotropic_U(run.Model, run.Codes, run.Lsq, a, 0.0f);
      line += " " + Num(u, s);
      adp = "Uiso";
    } else if (kind == 2 || kind == 3 || kind == 5) {
      const auto [u, s] = Equivalent_U(run.Model, run.Codes, run.Lsq, phase, a);
      line += " " + Num(u, s);
      adp = "Uani";
    }
    auto [occ, so] = Site_Occupancy(run.Model, run.Codes, run.Lsq, phase, a, modes);
    const bool occ_modes = modes && pd.Occ_Mode_Flag;
    // An occupancy within 0.001 of 1 is written as a plain 1.0 without sigma: 0.9995 gives "1.0",
    // 0.95 its value with sigma. When occupancy modes are refined the shortcut is off, so that the
    // sigma of a nearly full site is still shown.
    line += " " + (!occ_modes && std::fabs(occ - 1.0f) <= 0.001f ? std::string("1.0") : Num(occ, so));
    line += " " + adp;
    f.Line(line);
  }
  if (it.ATOM_LINE_LEVEL != 0) {
    f.Lines({" ", "loop_", "    _atom_site_aniso_label ", "    _atom_site_aniso_U_11  ", "    _atom_site_aniso_U_22  ",
             "    _atom_site_aniso_U_33  ", "    _atom_site_aniso_U_12  ", "    _atom_site_aniso_U_13  ",
             "    _atom_site_aniso_U_23  ", "    _atom_site_aniso_type_symbol"});
    for (std::int32_t a = first; a <= last; ++a) {
      const Atom_Data_Type& d = run.Model.Atom_Data_Set(a);
      if (d.Items.N_t != 2 && d.Items.N_t != 3) continue;
      std::string line = " " + orvl::Pad_Text(d.Label, 6);
      for (const auto& [u, s] : Anisotropic_U(run.Model, run.Codes, run.Lsq, phase, a)) line += " " + Num(u, s);
      f.Line(line + "  " + orvl::Pad_Text(Mcif_Type_Symbol(d), 6));
    }
  }
  f.Lines({" ", "", "loop_", "    _atom_site_moment.label", "    _atom_site_moment.crystalaxis_x",
           "    _atom_site_moment.crystalaxis_y", "    _atom_site_moment.crystalaxis_z"});
  const auto& table = run.Results.MOM_AXES[static_cast<std::size_t>(phase - 1)];
  const auto& sigmas = run.Results.SMOM_AXES[static_cast<std::size_t>(phase - 1)];
  // Counts magnetic atoms, not atoms: the moment tables have one row per magnetic atom. If atoms 1
  // and 3 are magnetic, atom 3 reads row 1. The increment must stay after the skip of the
  // non-magnetic atoms.
  std::size_t m = 0;
  for (std::int32_t a = first; a <= last; ++a) {
    const Atom_Data_Type& d = run.Model.Atom_Data_Set(a);
    if (!Magnetic_Atom(d)) continue;
    std::string line = " " + orvl::Pad_Text(d.Label, 6);
    for (std::size_t c = 0; c < 3; ++c) {
      // For this kind the refined parameters already are the components along the axes, and each
      // brings its own sigma. Other kinds read the results tables; an absent row gives zeros, and
      // a sigma of 1e-4 or less is passed on as 0.
      if (it.Jbt == Phase_Kind::Crystal_Magnetic) {
        const Estimate_Type mc = Slot_Estimate(run.Model, run.Codes, run.Lsq,
                                               run.Model.ATOM_PARAMS(a, Atom_Slot::Moment_1 + static_cast<std::int32_t>(c)));
        line += " " + Num(mc.Value, mc.Sigma);
      } else {
        const float v = m < table.size() ? table[m][c] : 0.0f;
        const float s = m < sigmas.size() ? sigmas[m][c] : 0.0f;
        line += " " + Num(v, s > 1.0e-4f ? s : 0.0f);
      }
    }
    ++m;
    f.Line(line);
  }
  f.Line("");
  Close_Cif_File(run.Messages, run.Export, f);
}

// Builds all sites of the magnetic cell in memory, folds them into the cell, removes coinciding
// ones and then writes them with identity symmetry. Atoms are numbered after atoms_before. Without
// multipliers the cell is derived from the propagation vectors; with them the caller fixes its
// size.
void GENERATE_P1_MCIF(Run_Type& run, std::int32_t phase, std::int32_t atoms_before,
                      std::optional<std::array<std::int32_t, 3>> multipliers) {
  if (phase < 1 || phase > NPHT) {
    Export_Failure(run.Messages, run.Export, orvl::Fortran_Write("(a,i0)", " => No magnetic CIF file for phase number ", phase));
    return;
  }
  const Phase_Data_Type& pd = run.Model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = pd.Items;
  // The job code keeps its blanks: it may be a path through folders whose names hold them.
  const std::string file = Magnetic_Cif_File_Name(run.Model, phase);
  // Propagation vectors and the multipliers of the magnetic cell; a superspace phase uses all
  // of its modulation vectors.
  const bool superspace = it.Superspace == 1;
  const std::int32_t stored = superspace ? static_cast<std::int32_t>(pd.Kvect_Info.Kv.size()) : std::clamp(it.Nvk, 0, N_EQ);
  // With Nvk_Marker 1 just the first half of the stored vectors is used, and at least one: 4
  // stored vectors give 2.
  const std::int32_t used = superspace || stored == 0 ? stored : (it.Nvk_Marker == 1 ? std::max(stored / 2, 1) : stored);
  // The list never ends up empty, since the loop runs at least once; kv.front() below depends on
  // that. A phase without vectors receives a single zero vector, which makes every cell alike and
  // is labelled GM in the output.
  std::vector<V3> kv;
  for (std::int32_t j = 1; j <= std::max(used, 1); ++j)
    kv.push_back(superspace && stored > 0 ? pd.Kvect_Info.Kv[static_cast<std::size_t>(j - 1)]
                 : stored == 0 && j == 1 && it.Nvk == 0 ? V3{}
                                                        : Float3(Propagation_Vector(run.Model, phase, j)));
  std::array<std::int32_t, 3> M{1, 1, 1};
  if (multipliers) {
    // One more cell is generated than the multiplier asks for, so that atoms with negative
    // coordinates can be shifted in at the far end. For a multiplier of 2, translations 0, 1 and 2
    // are made: an atom at x = -0.1 gives -0.1, 0.9 and 1.9, and the last two lie in the doubled
    // cell.
    for (std::size_t c = 0; c < 3; ++c) M[c] = std::max((*multipliers)[c], 0) + 1;
  } else if (used > 0) {
    for (const V3& k : kv)
      for (std::size_t c = 0; c < 3; ++c) {
        // Searches for the smallest i up to 8 for which i k is whole. For k = (0.5, 0, 0.25) the
        // cell is (2, 1, 4). A component without such a multiple counts as 1.
        std::int32_t n = 1;
        for (std::int32_t i = 1; i <= 8; ++i)
          if (orvl::Is_Integral_Value(static_cast<float>(i) * k[c])) {
            n = i;
            break;
          }
        M[c] = std::max(M[c], n);
      }
  }
  const V3 cell_factor = multipliers ? V3{static_cast<float>((*multipliers)[0]), static_cast<float>((*multipliers)[1]),
                                          static_cast<float>((*multipliers)[2])}
                                     : V3{static_cast<float>(M[0]), static_cast<float>(M[1]), static_cast<float>(M[2])};

  // Translations of the magnetic cell, the centring translations after each whole one.
  const std::string symbol = orvl::Adjust_Left(pd.Space_Group_Symbol);
  // An empty symbol is treated as primitive, which also avoids reading its first character. For an
  // F lattice with M = (2, 1, 1), the list T ends with 2 x 4 = 8 translations.
  const std::vector<V3> centring = Centring_Of(symbol.empty() ? 'P' : symbol[0]);
  std::vector<V3> T;
  for (std::int32_t t1 = 0; t1 < M[0]; ++t1)
    for (std::int32_t t2 = 0; t2 < M[1]; ++t2)
      for (std::int32_t t3 = 0; t3 < M[2]; ++t3) {
        const V3 t{static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)};
        T.push_back(t);
        for (const V3& c : centring) T.push_back(Add(t, c));
      }
  std::vector<Site_Type> sites;
  if (superspace) {
    for (auto& s : Superspace_P1_Sites(run.Model, run.Superspace, phase, atoms_before, T))
      sites.push_back({s.X, s.M, std::move(s.Label), std::move(s.Species)});
  } else {
    sites = Generate_Sites(run.Model, run.Results, phase, atoms_before, kv.front(), T);
  }

  // Into the magnetic cell: with a multiplier triple the sites outside it are dropped; then
  // every position is brought into [0, 1), so that images a whole magnetic cell apart are
  // recognised as one site below.
  std::vector<char> keep(sites.size(), 1);
  // Some tens of nanoseconds a site: threads only for a very large cell.
  const int team = orvl::Team_For_Work(50.0 * static_cast<double>(sites.size()), omp_get_max_threads());
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  // Each pass touches just its own site and its own element of keep. That holds because keep is a
  // vector of char: in a vector of bool neighbouring flags share a byte, and threads writing them
  // would interfere.
  for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(sites.size()); ++i) {
    Site_Type& s = sites[static_cast<std::size_t>(i)];
    for (std::size_t c = 0; c < 3; ++c) {
      const float d = multipliers ? cell_factor[c] : static_cast<float>(M[c]);
      s.X[c] = d != 0.0f ? s.X[c] / d : s.X[c];
      // This test has to come before Into_Cell, which would fold an outside site back in. The
      // upper limit is included: a site at exactly 1 is kept, folds to 0 and is merged with its
      // image there by the loop below.
      if (multipliers && (s.X[c] < 0.0f || s.X[c] > 1.0f)) keep[static_cast<std::size_t>(i)] = 0;
    }
    s.X = Into_Cell(s.X);
  }
  // The earliest of several coinciding sites stays, with its label and moment; the moments are not
  // compared. The result depends on the order, so the loop runs serially. Differences are not
  // wrapped around the cell edge, which is why all positions must have passed through Into_Cell.
  // The cost grows with the square of the number of sites.
  for (std::size_t i = 0; i < sites.size(); ++i) {
    if (!keep[i]) continue;
    for (std::size_t j = i + 1; j < sites.size(); ++j)
      if (keep[j] && std::fabs(sites[i].X[0] - sites[j].X[0]) + std::fabs(sites[i].X[1] - sites[j].X[1]) +
                             std::fabs(sites[i].X[2] - sites[j].X[2]) <= 0.001f)
        keep[j] = 0;
  }

  Cif_File_Type f = Open_Cif_File(run, file, false);
  if (!f.Ok) return;
  std::string date;
  orvl::Write_Date_Time(date);
  f.Lines({"#  ---------------------------------------------", "#  Magnetic CIF file generated by Kestrane in P1",
           "#  ---------------------------------------------", "# This is a simple mCIF in P1 in the magnetic unit cell",
           "# This is valid only for commensurate structures", "# (waiting for a more appropriate tool in the future...)"});
  f.Line("# MagCIF file for: " + orvl::Trim_Text(pd.Name));
  f.Line(orvl::Trim_Text(date));
  f.Blank();
  Citation_Lines(f);
  f.Lines({" ", "_magnetic_space_group_standard_setting  'no'"});
  f.Line("_parent_space_group.name_H-M  \"" + orvl::Trim_Text(symbol) + "\"");
  f.Lines({"", "_space_group.magn_number_BNS  ?", "_space_group.magn_name_BNS    ?", "_space_group.magn_number_OG   ?",
           "_space_group.magn_name_OG     ?", "", ""});
  Cell_Block(run.Model, run.Cycle_Setup, f, phase, 1, cell_factor);
  f.Line("");
  f.Lines({"loop_", "_magnetic_propagation_vector_seq_id", "_magnetic_propagation_vector_kxkykz"});
  for (std::size_t j = 0; j < kv.size(); ++j) {
    std::string text;
    orvl::Fraction_Vector_Text_TwoDigit(kv[j], text);
    text = orvl::Trim_Text(text);
    // The outer parentheses are removed, as the value is written in quotes: "(1/2,0,0)" becomes
    // '1/2,0,0'.
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = text.substr(1, text.size() - 2);
    const std::string label = used == 0 ? std::string("GM") : "Kv_" + std::to_string(j + 1);
    f.Line(label + "  '" + text + "'");
  }
  f.Line("");
  f.Lines({"loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz", "1   x,y,z,+1", ""});
  f.Lines({"loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
           "_atom_site_fract_z", "_atom_site_occupancy"});
  // Labels are stored under the site index so that the moment loop below repeats exactly the label
  // of the position loop; a CIF reader joins the two lists by it.
  std::vector<std::string> labels(sites.size());
  std::string reference = sites.empty() ? std::string() : sites.front().Label;
  std::int32_t counter = 0;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    if (!keep[i]) continue;
    // The count restarts whenever the atom label changes, and dropped sites do not use up a
    // number. An atom Fe1 with three sites left gives Fe1_1, Fe1_2 and Fe1_3.
    if (sites[i].Label != reference) {
      reference = sites[i].Label;
      counter = 0;
    }
    labels[i] = orvl::Remove_Blanks(orvl::Trim_Text(sites[i].Label) + "_" + std::to_string(++counter));
    f.Line(orvl::Fortran_Write("(a15,a6,3f14.5,f8.4)", orvl::Pad_Text(orvl::Trim_Text(labels[i]), 15),
                               orvl::Adjust_Right(orvl::Pad_Text(P1_Species_Symbol(sites[i].Species), 6)), sites[i].X[0],
                               sites[i].X[1], sites[i].X[2], 1.0f));
  }
  f.Lines({"", "loop_", "_atom_site_moment.label", "_atom_site_moment.crystalaxis_x", "_atom_site_moment.crystalaxis_y",
           "_atom_site_moment.crystalaxis_z"});
  for (std::size_t i = 0; i < sites.size(); ++i)
    if (keep[i])
      f.Line(orvl::Fortran_Write("(a15,3f14.5)", orvl::Pad_Text(orvl::Trim_Text(labels[i]), 15), sites[i].M[0],
                                 sites[i].M[1], sites[i].M[2]));
  f.Line("");
  Close_Cif_File(run.Messages, run.Export, f);
}

}  // namespace ks
