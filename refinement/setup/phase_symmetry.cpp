// phase_symmetry.cpp
// The symmetry listings of a phase: the description of its symmetry (space-group symbol
// or operators read, the reduced operator list with the symmetry elements and rotation
// parts of the reference operations of m-3m and 6/mmm), the space-group report, and on
// the symmetry file the site symmetry of every atom: multiplicity, the operators of its
// site point group with their symmetry elements, its automatic constraint codes and its
// complete orbit.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/magnetic/magnetic_space_group_report.hpp"
#include "library/math/general_maths.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/setup/phase_listing.hpp"
#include "refinement/setup/phase_listing_internal.hpp"
#include "refinement/setup/setup_output.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace ks {

using orvl::Fortran_Write;
using namespace phase_listing_detail;

namespace {

/// Reference entry (1-72 of the library's tables) of operator `i` (1-based) of the
/// phase's operator table; 0 when the operator is not listed.
std::int32_t Reference_Entry(std::int32_t signed_index, bool hexagonal) {
  // Hexagonal operators come signed from 25 upwards: the positive ones fill entries 49 to 60 and
  // the negative ones follow twelve places later. Index 25 gives l = 1 and entry 49; index -25
  // gives l = 13 and entry 61. An l outside 1 to 24 returns 0, which makes LIST_PHASE_SYMMETRY
  // pass over the operator.
  if (hexagonal) {
    const std::int32_t l = signed_index > 0 ? signed_index - 24 : -signed_index - 12;
    return l > 0 && l <= 24 ? 48 + l : 0;
  }
  // With cubic axes a negative index lands 24 places after its positive twin: 5 stays 5, and -5
  // becomes 24 + 5 = 29. The hexagonal flag therefore has to match the axes of the operator table,
  // or the same index would name a different operation.
  const std::int32_t n = signed_index > 0 ? signed_index : 24 - signed_index;
  return n >= 1 && n <= 48 ? n : 0;
}

/// The operator line: number, reference number, symmetry element, rotation part and
/// translation.
void Operator_Line(int unit, std::int32_t i, std::int32_t entry, const std::array<float, 3>& t) {
  // The entry must lie between 1 and 72, because it is used directly as an index into the library
  // tables; the caller has already dropped the operators whose entry is 0.
  const auto e = static_cast<std::size_t>(entry - 1);
  // The printed reference number restarts at 1 for the hexagonal operations, so entry 61 is shown
  // as 13 while the texts are still taken from entry 61.
  const std::int32_t shown = entry > 48 ? entry - 48 : entry;
  const std::string element = Padded(orvl::Ref_Element_Symbols[e], 14);
  // The rotation parts of the hexagonal operations are 19 characters long: they are
  // written whole, those of the cubic ones in their 13.
  const std::string rotation = orvl::Trim_Text(orvl::Ref_Displacement_Symbols[e]);
  Setup_Write_Line(unit, Fortran_Write("(i4,a,i2,a,a,a,a,a,3f8.4,a)", i, ": (", shown, ") ", element, " --> ",
                                       rotation, " + {", t[0], t[1], t[2], "}"));
}

/// Reference entry (1-72) of a signed magnetic-matrix index (1-24 cubic, 25-36 hexagonal).
std::int32_t Matrix_Entry(std::int32_t code) {
  // The sign convention leads to the same entries as Reference_Entry: 5 gives 5, -5 gives 29, 25
  // gives 48 + 25 - 24 = 49 and -25 gives 48 + 25 - 12 = 61. Zero and magnitudes above 36 give 0,
  // which stands for no matrix.
  const std::int32_t a = std::abs(code);
  if (a >= 1 && a <= 24) return code > 0 ? code : 24 + a;
  if (a > 24 && a <= 36) return code > 0 ? 48 + a - 24 : 48 + a - 12;
  return 0;
}

/// The `count` matrices of operator i held in the code table `codes` (phases in the table
/// after it), with their rotation texts from `symbols` and their phases after `label`.
void Matrix_Lines(const Phase_Data_Type& pd, std::int32_t i, bool hexagonal, int unit, std::size_t codes,
                  std::int32_t count, const std::array<std::string_view, 72>& symbols, const char* label) {
  const auto k = static_cast<std::size_t>(i - 1);
  // The clamp keeps j inside the NMAGM matrices held for one operator; a zero or negative count
  // writes nothing.
  for (std::int32_t j = 1; j <= std::clamp(count, 0, NMAGM); ++j) {
    const auto m = static_cast<std::size_t>(j - 1);
    // A code without an entry still gets its line, with a blank matrix text and its phase, so the
    // numbering of the matrices stays complete.
    const std::int32_t entry = Matrix_Entry(pd.Operator_Matrices[codes][k][m].I);
    const std::string text = entry > 0 ? orvl::Trim_Text(symbols[static_cast<std::size_t>(entry - 1)]) : "";
    Setup_Write_Line(unit, Fortran_Write("(a,i2,a,a,a,f12.4)", "  (", j, "): ", Padded(text, hexagonal ? 19 : 13),
                                         label, pd.Operator_Matrices[codes + 1][k][m].R));
  }
}

/// The basis vectors of operator i in each representation: real parts, then imaginary ones
/// when the functions are complex; six vectors a line.
void Basis_Vector_Lines(const Phase_Data_Type& pd, std::int32_t i, int unit) {
  // The sign of Ireps is a flag and its magnitude the count: -2 means two representations with
  // complex functions, hence a real and an imaginary line group for each.
  const std::int32_t reps = std::abs(pd.Items.Ireps);
  const std::int32_t nb = std::clamp(pd.Items.N_Bas, 0, NBASIS);
  for (std::int32_t r = 1; r <= reps; ++r)
    for (std::int32_t part = 0; part < (pd.Items.Ireps < 0 ? 2 : 1); ++part) {
      std::string line = part == 0 ? "  Basis Vectors (Real) : " : "  Basis Vectors (Imag) : ";
      for (std::int32_t f = 1; f <= nb; ++f) {
        // The functions are stored with the vector running fastest, then the representation, then
        // the operator. With 2 representations of 3 vectors, the first vector of operator 2 is at
        // ((2 - 1) * 2 + 0) * 3 + 0 = 6. The clamped nb is also the stride, so a change to the
        // clamp moves every later position.
        const std::size_t at = static_cast<std::size_t>(((i - 1) * reps + r - 1) * nb + f - 1);
        std::array<float, 3> v{};
        // A position beyond the stored functions prints as zeros instead of reading past the end
        // of the vector.
        if (at < pd.Basis_Functions.size())
          for (std::size_t c = 0; c < 3; ++c)
            v[c] = part == 0 ? pd.Basis_Functions[at][c].real() : pd.Basis_Functions[at][c].imag();
        // The line is flushed before the seventh vector is added, so the first line holds six and
        // the rest continue under a blank margin. With six or fewer only the write after the loop
        // happens.
        if (f == 7) {
          Setup_Write_Line(unit, line);
          line = std::string(26, ' ');
        }
        line += Fortran_Write("(a,3f8.4,a)", "(", v[0], v[1], v[2], ") ");
      }
      Setup_Write_Line(unit, line);
    }
}

const char* Operator_Heading() {
  return "  No.  IT   Symmetry symbol    Rotation part     Associated Translation";
}

}  // namespace

// Each kind of symmetry input writes its own heading and sets `hexagonal`, on which the decoding
// of every operator index in the common loop below depends. The function runs once for the listing
// and again for the symmetry file; the values it stores in the phase come from the space group
// alone, so the second run leaves them the same.
void LIST_PHASE_SYMMETRY(Model_Type& model, const Messages_Type& messages, std::int32_t phase, std::int32_t unit) {
  Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  Phase_Items_Type& it = pd.Items;
  const orvl::Space_Group_Type& g = pd.Space_Group;
  const bool magnetic = Is_Magnetic(it.Jbt);
  const bool basis_functions = magnetic && it.Isy == Symmetry_Input::Basis_Functions;
  auto line = [unit](const std::string& s) { Setup_Write_Line(unit, s); };
  bool hexagonal = false;
  if (it.Isy == Symmetry_Input::Symbol) {
    it.Laue = static_cast<Laue_Class>(orvl::Laue_Class_Number(g.Laue_Class));
    // A centric code of 0 is raised to 1, the value that the branch for operators read from file
    // reports as non-centrosymmetric.
    it.Cen = std::max(g.Centric_Code, 1);
    line(" => Symmetry information on space group: " + pd.Space_Group_Symbol);
    // Number 0 marks a symbol that gave no space group. The test comes after the heading, so the
    // listing already shows the symbol when the run ends.
    if (g.Number == 0)
      Setup_Stop(messages, " Space Group Symbol " + orvl::Trim_Text(pd.Space_Group_Symbol) +
                 " is illegal: reflections cannot be generated!");
    orvl::Lattice_Centring_Vectors(g.Lattice_Letter);
    line(Fortran_Write("(a,i4)", " -> The multiplicity of the general position is:", g.Multiplicity));
    line(" -> The space group is " + orvl::Trim_Text(g.Centrosymmetry));
    line(" -> Lattice type" + g.Bravais_Text);
    line(" -> Reduced set of symmetry operators:");
    line(Operator_Heading());
    hexagonal = g.Hexagonal_Axes;
  } else if (it.Isy == Symmetry_Input::Magnetic_Group) {
    line(" => Symmetry operators read from file as a Shubnikov group");
    // The count is limited to the lines the phase can hold, so a count that is too large cannot
    // index past the array.
    const std::int32_t n = std::clamp(it.N_Symmetry_Lines, 0, static_cast<std::int32_t>(pd.Symmetry_Lines.size()));
    for (std::int32_t k = 0; k < n; ++k) line("      " + orvl::Trim_Text(pd.Symmetry_Lines[static_cast<std::size_t>(k)]));
    line("      ");
    // The magnetic space-group report of a phase with |Jbt| = 10 replaces the operator list.
    if (Model_Of(it.Jbt) == Phase_Kind::Crystal_Magnetic) {
      orvl::Write_MagSpaceGroup_Info(pd.Magnetic_Group.Group, unit);
      return;
    }
    hexagonal = g.Hexagonal_Axes;
  } else {
    line(" => Symmetry operators read from file");
    line(Fortran_Write("(a,i3,a,i3)", "  => NUMSPG:", Code_Number(it.Laue), " NMAGR:", it.Ireps));
    line(Fortran_Write("(a,i4)", " -> The multiplicity of the general position is:", it.Nsym));
    line(std::string(" -> The structure is treated as") + (it.Cen == 1 ? " non-centrosymmetric" : " centrosymmetric"));
    line(Operator_Heading());
    // With operators read from file the axes follow from the Laue class of the input, not from the
    // space-group record that the two other branches consult.
    hexagonal = Has_Hexagonal_Axes(it.Laue);
  }
  // N_EQ is both the limit on the operators and the stride of their translation table, so the loop
  // must not go beyond it.
  const std::int32_t nsym = std::clamp(it.Nsym, 0, N_EQ);
  for (std::int32_t i = 1; i <= nsym; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    const std::int32_t entry = Reference_Entry(pd.Operator_Items[0][k].I, hexagonal);
    // An operator without a reference entry is skipped, but i still advances: the numbers printed
    // are positions in the phase's table and may have gaps.
    if (entry == 0) continue;
    // The translations are stored by component, all x first, then all y, then all z. For operator
    // 1 the three parts are at 0, N_EQ and 2 * N_EQ.
    const std::array<float, 3> t{pd.Operator_Vectors[k].R, pd.Operator_Vectors[k + N_EQ].R,
                                 pd.Operator_Vectors[k + 2 * N_EQ].R};
    Operator_Line(unit, i, entry, t);
    // Basis functions take the place of the matrices. A magnetic phase described by a space-group
    // symbol gets neither, only its operator lines.
    if (basis_functions)
      Basis_Vector_Lines(pd, i, unit);
    else if (magnetic && it.Isy != Symmetry_Input::Symbol) {
      // Tables 2 and 3 hold the displacement matrices and their phases, tables 0 and 1 the
      // magnetic ones. A modulated crystal and magnetic phase lists both, displacements first.
      if (Model_Of(it.Jbt) == Phase_Kind::Modulated_Crystal_Magnetic)
        Matrix_Lines(pd, i, hexagonal, unit, 2, pd.DepMat, orvl::Ref_Displacement_Symbols, " DPhas: ");
      Matrix_Lines(pd, i, hexagonal, unit, 0, it.Ireps, orvl::Ref_Magnetic_Symbols, " MPhas: ");
    }
  }
  if (basis_functions) {
    line(" => Real(0)-Imaginary(1) indicators of basis functions coefficients");
    std::string s;
    const std::int32_t nb = std::clamp(it.N_Bas, 0, NBASIS);
    for (std::int32_t c = 1; c <= nb; ++c) {
      s += Fortran_Write("(a,i1,a,i1)", "  C", c, ":", pd.Basis_Imaginary[static_cast<std::size_t>(c - 1)]);
      // The indicators go out nine to a line, and the last line is flushed at c == nb: 20
      // coefficients give lines of 9, 9 and 2. With nb = 0 only the title appears.
      if (c % 9 == 0 || c == nb) {
        line(s);
        s.clear();
      }
    }
  }
}

namespace phase_listing_detail {

// The symmetry description comes first because it ends the run on an illegal symbol before any
// report uses the space group. The model of the phase then picks the report, and the purely
// magnetic case is tested before Magnetic_Group, so such a phase gets the generated space group
// whatever that field holds.
void LIST_PHASE_SYMMETRY_AND_REPORTS(Model_Type& model, const Messages_Type& messages, std::int32_t phase) {
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = pd.Items;
  LIST_PHASE_SYMMETRY(model, messages, phase, SETUP_LISTING_UNIT);
  if (Model_Of(it.Jbt) == Phase_Kind::Magnetic) {
    Setup_List_Line("  --------------------------------------------------------------");
    Setup_List_Line("  GENERATED SPACE GROUP WITH OPERATORS GIVEN IN A MAGNETIC PHASE");
    Setup_List_Line("  --------------------------------------------------------------");
    orvl::Write_SpaceGroup_Info(pd.Space_Group, SETUP_LISTING_UNIT, true);
  } else if (it.Magnetic_Group == 0) {
    orvl::Write_SpaceGroup_Info(pd.Space_Group, SETUP_LISTING_UNIT, false);
  } else if (Model_Of(it.Jbt) != Phase_Kind::Modulated) {
    orvl::Write_MagSpaceGroup_Info(pd.Magnetic_Group.Group, SETUP_LISTING_UNIT);
  } else {
    const char* rule = "  --------------------------------------------------------------";
    Setup_List_Line(rule);
    Setup_List_Line("    AVERAGE SPACE GROUP WITH OPERATORS GIVEN IN MODULATED PHASE");
    Setup_List_Line(rule);
    orvl::Write_SpaceGroup_Info(pd.Space_Group, SETUP_LISTING_UNIT, true);
    Setup_List_Line("  ---------------------------------------------");
    Setup_List_Line("    SUPERSPACE GROUP OF THE MODULATED PHASE");
    Setup_List_Line("  ---------------------------------------------");
    Write_SSG_Info(pd.Superspace_Group.Group, SETUP_LISTING_UNIT);
  }
  // The rest concerns the symmetry file alone. It ends with the heading under which the blocks of
  // LIST_SITE_SYMMETRY belong, so those have to be written to this unit afterwards, one for each
  // atom.
  if (model.RUN_ITEMS.Sym != 1) return;
  const int u = SETUP_SYMMETRY_UNIT;
  Setup_Write_Line(u, "");
  Setup_Write_Line(u, "            --------------------------------");
  Setup_Write_Line(u, Fortran_Write("(a,i2)", "            SYMMETRY INFORMATION ON PHASE:", phase));
  Setup_Write_Line(u, "            --------------------------------");
  Setup_Write_Line(u, "");
  LIST_PHASE_SYMMETRY(model, messages, phase, u);
  orvl::Write_SpaceGroup_Info(pd.Space_Group, u, true);
  Setup_Write_Line(u, "");
  Setup_Write_Line(u, "       -------------------------------------------------");
  Setup_Write_Line(u, Fortran_Write("(a,i2)", "       INFORMATION ON SITE SYMMETRY OF ATOMS IN PHASE:", phase));
  Setup_Write_Line(u, "       -------------------------------------------------");
  Setup_Write_Line(u, "");
}

}  // namespace phase_listing_detail

void LIST_SITE_SYMMETRY(Model_Type& model, std::int32_t phase, std::int32_t atom, std::int32_t unit, bool wide_codes) {
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  const orvl::Space_Group_Type& g = pd.Space_Group;
  // `atom` counts within the phase, while the atom tables run through all phases. With 10 atoms in
  // the earlier phases, atom 3 of this one is global atom 13.
  const std::int32_t a = First_Atom(model, phase) + atom;
  const Atom_Data_Type& d = model.Atom_Data_Set(a);
  const std::array<float, 3> stored{model.ATOM_PARAMS(a, Atom_Slot::X).Value,
                                    model.ATOM_PARAMS(a, Atom_Slot::Y).Value,
                                    model.ATOM_PARAMS(a, Atom_Slot::Z).Value};
  // Orbit and stabiliser are worked out from the position brought into the unit cell, but the
  // heading prints the stored coordinates, so that the atom can be recognised in the atom table.
  const orvl::Real_Vector_3 x = orvl::Reduce_Mod_One(stored);
  std::int32_t n_orbit = 0, order = 0;
  std::vector<orvl::Real_Vector_3> orbit, stab_trans;
  std::vector<std::int32_t> op_of_point, stab_ops;
  orvl::Site_Orbit(x, g, n_orbit, orbit, op_of_point);
  orvl::Site_Stabilizer(x, g, order, stab_ops, stab_trans);
  auto line = [unit](const std::string& s) { Setup_Write_Line(unit, s); };
  const std::string label = orvl::Trim_Text(d.Label);
  line("");
  // The multiplicity printed is the one kept in Site_Mult, not n_orbit, so Store_Site_Multiplicity
  // must have run for this atom's current position.
  line(Fortran_Write("(a,a6,a,3f10.5,a,i3)", "  -> Information on Atom: ", Padded(d.Label, 6), " at position: ",
                     stored[0], stored[1], stored[2], "  Multiplicity: ", d.Items.Site_Mult));
  if (order < 2) {
    line("     The above atom is in a general position (no constraints in atom positions)");
  } else {
    line("     List of symmetry operators and symmetry elements of the site point group:");
    // The loop starts at 2 because the first operator of the stabiliser is taken to be the
    // identity; an order below 2 therefore means a general position.
    for (std::int32_t j = 2; j <= order; ++j) {
      const auto k = static_cast<std::size_t>(j - 1);
      const std::int32_t op = stab_ops[k];
      const orvl::Sym_Op_Type& s = g.Sym_Ops[static_cast<std::size_t>(op - 1)];
      orvl::Real_Vector_3 t = s.Translation;
      // The site's own translation is added to that of the operator, so the text shows the
      // operation that brings the atom back onto itself. For an atom at x = 0.5, -x gives -0.5,
      // and a translation of 1 makes it -x+1.
      for (std::size_t m = 0; m < 3; ++m) t[m] += stab_trans[k][m];
      std::string text, symbol;
      orvl::Sym_Op_To_Text(s.Rotation, t, text, 40);
      orvl::Symmetry_Symbol_From_Text(text, symbol);
      std::string l = Fortran_Write("(a,i2,a)", "     Operator ", j, ": ");
      l = Padded(l, 19) + orvl::Trim_Text(text);
      // The symbol starts in column 50, or one blank after an operator text that already reaches
      // that far, so the two never run together.
      l = Padded(l, std::max<std::size_t>(49, l.size() + 1)) + orvl::Trim_Text(symbol);
      line(l);
    }
    // The codes are shown only for special positions, since a general position took the other
    // branch and has nothing to constrain.
    if (model.RUN_ITEMS.Aut) {
      // True gives fields of 12 characters and false fields of 10; the number of decimals is the
      // same.
      const char* f3 = wide_codes ? "(a,3f12.2)" : "(a,3f10.2)";
      const char* f6 = wide_codes ? "(a,6f12.2)" : "(a,6f10.2)";
      line(Fortran_Write(f3, "     Codes for atom coordinates  (Automatic Constraints):",
                         model.ATOM_PARAMS(a, Atom_Slot::X).Code, model.ATOM_PARAMS(a, Atom_Slot::Y).Code,
                         model.ATOM_PARAMS(a, Atom_Slot::Z).Code));
      line(Fortran_Write(
          f6, "     Codes for anisotropic betas (Automatic Constraints):",
          model.ATOM_PARAMS(a, Atom_Slot::Beta11).Code, model.ATOM_PARAMS(a, Atom_Slot::Beta22).Code,
          model.ATOM_PARAMS(a, Atom_Slot::Beta33).Code, model.ATOM_PARAMS(a, Atom_Slot::Beta12).Code,
          model.ATOM_PARAMS(a, Atom_Slot::Beta13).Code, model.ATOM_PARAMS(a, Atom_Slot::Beta23).Code));
    }
  }
  line("");
  line("     --> Complete orbit of the atom: " + label);
  line("");
  for (std::int32_t j = 1; j <= n_orbit; ++j) {
    const auto k = static_cast<std::size_t>(j - 1);
    // A point without a recorded operator falls back on operator 1, and an operator number outside
    // the table of texts leaves the text blank, so the point is still listed.
    const std::int32_t op = k < op_of_point.size() ? op_of_point[k] : 1;
    std::string l = std::string(9, ' ') + label + Fortran_Write("(a,i3,a)", "(", j, ")");
    l = Padded(l, std::max<std::size_t>(19, l.size()));
    l += Fortran_Write("(3f9.5)", orbit[k][0], orbit[k][1], orbit[k][2]);
    const std::string op_text =
        op >= 1 && op <= static_cast<std::int32_t>(g.Op_Texts.size()) ? orvl::Trim_Text(g.Op_Texts[static_cast<std::size_t>(op - 1)]) : "";
    line(l + "    " + op_text);
  }
}

}  // namespace ks
