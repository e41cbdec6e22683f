// refinement_keywords_listing.cpp
// Listings of the refinable parameters of every model family (one row per coded
// quantity joined to its vector entry), of the constraint relations that tie quantities
// to a shared entry, and of the vector itself.
#include <algorithm>

#include "library/keywords/refinement_keywords.hpp"
#include "library/keywords/refinement_keywords_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

namespace {

// Prints tables that join each coded quantity of a model to the vector entry its code points at,
// one text line per Unit_Write call. The writers first gather names, codes and multipliers into
// flat lists of Listed, in the fixed order the tables need, and the row and constraint helpers
// then walk those lists. Codes count from 1, and Slot turns them into indices of the parallel
// Refinable_ arrays. These functions only read that shared vector and its counters, so codes must
// be assigned before a listing is asked for.
constexpr std::string_view Header_Start = "    Name      N.Param   Code-Name       Value        L.Bound       ";
constexpr std::string_view Header_End = "U.Bound         Step    Condition   Multiplier    N.Atom";
// Differs from Header_End in the title of the last column only; Write_Row fills that column from
// Refinable_Owners in both tables.
constexpr std::string_view Header_End_NonAtomic = "U.Bound         Step    Condition   Multiplier   Order in Model";

/// One listed quantity: its name (prefix and label), code and multiplier.
struct Listed {
  std::string name;
  // Position in the refinable vector, from 1; 0 marks a quantity that is not refined and gets no
  // row.
  int32_t code = 0;
  float multiplier = 0.0f;
};

/// Name of a listed quantity: the trimmed prefix and the trimmed label, cut to 20.
std::string Listed_Name(std::string_view prefix, std::string_view label) {
  // The label "Fe1" with prefix "B_" gives "B_Fe1". The cut matters beyond layout:
  // Write_Constraints_Of compares these names with the stored entry names, so both must be
  // shortened to the same length.
  return (Trim_Text(prefix) + Trim_Text(label)).substr(0, Refinable_Name_Length);
}

/// True when `code` addresses an entry the vector holds.
bool Valid_Code(int32_t code) {
  // The lower bound is tested first because Slot of a code below 1 is no usable index. Both the
  // counter and the held size are checked since they are kept separately. The other parallel
  // arrays are read with the same slot, so they must be at least as long as Refinable_Values.
  return code >= 1 && code <= Refinable_Count && Slot(code) < Refinable_Values.size();
}

// `blank_lines` separates the count from the column titles, and `rule` is the number of '=' signs
// under them; a header of another width needs its own value, as the 123 and 125 of the callers
// show.
void Write_Heading(int32_t unit, std::string_view title, int32_t count, int32_t blank_lines,
                   std::string_view header_end, std::size_t rule) {
  Unit_Write(unit, "(a)", " ");
  Unit_Write(unit, "(a,i5)", title, count);
  for (int32_t i = 0; i < blank_lines; ++i) Unit_Write(unit, "(a)", " ");
  Unit_Write(unit, "(a)", std::string(Header_Start) + std::string(header_end));
  Unit_Write(unit, "(a)", " " + std::string(rule, '='));
}

/// The row of a quantity with a code; a code the vector does not hold is listed as such
/// and never read from the vector.
void Write_Row(int32_t unit, const Listed& q) {
  // Lets the callers list every quantity of a model without testing which ones are refined.
  if (q.code == 0) return;
  if (!Valid_Code(q.code)) {
    // Name, code and multiplier keep the columns they have in a normal row (5, 16 and 105), with
    // the message in place of the vector data. Negative codes end up here as well as those that
    // are too high.
    Unit_Write(unit, "(t5,a,t16,i3,t27,a,t105,f8.3)", Trim_Text(q.name), q.code,
               "Invalid code: no such refinable parameter", q.multiplier);
    return;
  }
  const std::size_t n = Slot(q.code);
  // The three bounds are the lower limit, the upper limit and the step, in that order. The tab
  // positions have to stay in line with Header_Start and Header_End.
  Unit_Write(unit, "(t5,a,t16,i3,t27,a,t39,f8.4,t53,f8.4,t67,f8.4,t81,f8.4,t97,i2,t105,f8.3,i9)", Trim_Text(q.name),
             q.code, Trim_Text(Refinable_Names[n]), Refinable_Values[n], Refinable_Bounds[n][0], Refinable_Bounds[n][1],
             Refinable_Bounds[n][2], Refinable_Conditions[n], q.multiplier, Refinable_Owners[n]);
}

void Write_Rows(int32_t unit, const std::vector<Listed>& rows) {
  for (const Listed& q : rows) Write_Row(unit, q);
}

// The number printed is the running counter of relations, while the rows below it are found by
// comparing codes; the two are worked out independently.
void Write_Constraint_Heading(int32_t unit) {
  Unit_Write(unit, "(a)", " ");
  Unit_Write(unit, "(a,i5)", " => Constraints relations: ", Constraint_Count);
  Unit_Write(unit, "(a)", " ");
  Unit_Write(unit, "(a)", "       N.Constr     Name      Father    Factor");
  Unit_Write(unit, "(a)", "    " + std::string(45, '='));
}

/// The constraint rows of entry n within one group: every quantity sharing code n with
/// another one of the group, but the one that gave the entry its name.
void Write_Constraints_Of(int32_t unit, int32_t n, const std::vector<Listed>& group, int32_t& running) {
  // `n` starts at 1 in the callers, so quantities with code 0 are never counted as sharing an
  // entry.
  const auto sharing = std::count_if(group.begin(), group.end(), [&](const Listed& q) { return q.code == n; });
  if (sharing < 2) return;
  // The father is known by name, not by position in the group. If entry 3 is named "B_Fe1" and
  // both B_Fe1 and B_Fe2 carry code 3, two quantities share it and one row is written: B_Fe2,
  // father B_Fe1, with the multiplier of B_Fe2.
  const std::string father = Trim_Text(Refinable_Names[Slot(n)]);
  for (const Listed& q : group) {
    if (q.code != n || Trim_Text(q.name) == father) continue;
    // `running` is raised only when a row is written and belongs to the caller, so the numbering
    // has no gaps and goes on from one group to the next.
    Unit_Write(unit, "(t10,i3,t21,a,t31,a,t39,f8.4)", ++running, Trim_Text(q.name), father, q.multiplier);
  }
}

/// One constraint pass over a group, entries 1..Refinable_Count.
void Write_Constraint_Pass(int32_t unit, const std::vector<Listed>& group, int32_t& running) {
  // Entries form the outer loop, so rows come out by entry number and, within an entry, in the
  // order of the group. The size test keeps a counter larger than the array from reading past its
  // end.
  for (int32_t n = 1; n <= Refinable_Count && Slot(n) < Refinable_Names.size(); ++n)
    Write_Constraints_Of(unit, n, group, running);
}

// A negative count is raised to 0 before the cast, since as an unsigned value it would be huge and
// the minimum would then pick all records held. A count of -1 gives 0, and a count of 7 with 5
// records held gives 5.
std::size_t In_Use(int32_t count, std::size_t held) { return std::min(static_cast<std::size_t>(std::max(count, 0)), held); }

/// The quantities of an atom in the order of the rows (x, y, z, occupancy, Biso, the six
/// terms) or of the constraint groups (Biso before occupancy).
void Add_Atom(std::vector<Listed>& out, const Atom_Site_Type& a, bool constraint_order) {
  for (std::size_t i = 0; i < 3; ++i)
    out.push_back({Listed_Name(Atom_Code_Names[i], a.Label), a.Pos_Code[i], a.Pos_Multiplier[i]});
  const Listed occ{Listed_Name("Occ_", a.Label), a.Occ_Code, a.Occ_Multiplier};
  const Listed biso{Listed_Name("B_", a.Label), a.Biso_Code, a.Biso_Multiplier};
  // Only the order of these two changes between the uses; names, codes and multipliers are the
  // same, so the flag affects the sequence of printed rows and nothing else.
  out.push_back(constraint_order ? biso : occ);
  out.push_back(constraint_order ? occ : biso);
  // Names 5 to 10 of Atom_Code_Names belong to the six terms; 3 and 4 are passed over because
  // occupancy and Biso take their prefixes from the literals above.
  for (std::size_t i = 0; i < 6; ++i)
    out.push_back({Listed_Name(Atom_Code_Names[5 + i], a.Label), a.Aniso_Code[i], a.Aniso_Multiplier[i]});
}

// `count` must not exceed the number of atoms, as it is not checked here; the callers pass it
// through In_Use first.
std::vector<Listed> Atom_Quantities(const std::vector<Atom_Site_Type>& atoms, std::size_t count,
                                    bool constraint_order) {
  std::vector<Listed> out;
  for (std::size_t i = 0; i < count; ++i) Add_Atom(out, atoms[i], constraint_order);
  return out;
}

/// The atoms of a molecule: x, y, z, then occupancy and Biso (rows) or Biso and
/// occupancy (constraint groups). The record keeps codes in "Refs", multipliers in "Codes".
std::vector<Listed> Molecule_Atom_Quantities(const Molecule_Type& m, bool constraint_order) {
  std::vector<Listed> out;
  // The name list limits the loop too, because each quantity needs a label. The code and
  // multiplier arrays are read with the same index and must cover it.
  const std::size_t n = std::min(keywords_detail::Molecule_Atoms_In_Use(m), m.Atom_Name.size());
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < 3; ++k)
      out.push_back({Listed_Name(Atom_Code_Names[k], m.Atom_Name[i]), m.Atom_Coord_Refs[i][k], m.Atom_Coord_Codes[i][k]});
    const Listed occ{Listed_Name("Occ_", m.Atom_Name[i]), m.Atom_Occ_Ref[i], m.Atom_Occ_Code[i]};
    const Listed biso{Listed_Name("B_", m.Atom_Name[i]), m.Atom_Biso_Ref[i], m.Atom_Biso_Code[i]};
    out.push_back(constraint_order ? biso : occ);
    out.push_back(constraint_order ? occ : biso);
  }
  return out;
}

/// The body of a molecule: centre, orientation, T (named Th_L_), L (Th_T_), S (Th_S_,
/// S11, S12, ..., S33); names without label.
std::vector<Listed> Body_Quantities(const Molecule_Type& m) {
  std::vector<Listed> out;
  static constexpr std::array<std::string_view, 3> centre = {"Xc_entre", "Yc_entre", "Zc_entre"};
  static constexpr std::array<std::string_view, 3> orient = {"Theta_Orient", "Phi_Orient", "Chi_Orient"};
  for (std::size_t k = 0; k < 3; ++k) out.push_back({std::string(centre[k]), m.Centre_Refs[k], m.Centre_Codes[k]});
  for (std::size_t k = 0; k < 3; ++k) out.push_back({std::string(orient[k]), m.Orient_Refs[k], m.Orient_Codes[k]});
  // All six terms of a tensor share one name, so it is their order in the list that tells them
  // apart in the table.
  for (std::size_t k = 0; k < 6; ++k) out.push_back({"Th_L_", m.T_Refs[k], m.T_Codes[k]});
  for (std::size_t k = 0; k < 6; ++k) out.push_back({"Th_T_", m.L_Refs[k], m.L_Codes[k]});
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) out.push_back({"Th_S_", m.S_Refs[i][j], m.S_Codes[i][j]});
  return out;
}

}  // namespace

// The atoms are gathered twice because rows and constraint groups want a different order of
// occupancy and Biso. The restraint relations are written last and do not depend on either
// counter.
void Write_Refinable_Params_Atoms(const Atom_Site_List_Type& atoms, const Space_Group_Type& group, int32_t unit) {
  const std::size_t count = In_Use(atoms.Atom_Count, atoms.Atoms.size());
  if (Refinable_Count >= 1) {
    Write_Heading(unit, " => Refinable Parameters: ", Refinable_Count, 1, Header_End, 123);
    Write_Rows(unit, Atom_Quantities(atoms.Atoms, count, false));
  }
  if (Constraint_Count >= 1) {
    Write_Constraint_Heading(unit);
    int32_t running = 0;
    Write_Constraint_Pass(unit, Atom_Quantities(atoms.Atoms, count, true), running);
  }
  Write_Restraint_Relations(atoms, group, unit);
}

// Rows run through the free atoms first, then molecule by molecule: its atoms, a blank line, its
// body. The table and the constraint part each depend on their own counter, so either can appear
// without the other.
void Write_Refinable_Params_Molecular_Crystal(const Molecular_Crystal_Type& crystal, int32_t unit) {
  const std::size_t free = In_Use(crystal.N_Free, crystal.Free_Atoms.size());
  const std::size_t molecules = In_Use(crystal.N_Mol, crystal.Mol.size());
  if (Refinable_Count >= 1) {
    Write_Heading(unit, " =>  Refinable Parameters: ", Refinable_Count, 1, Header_End, 123);
    Write_Rows(unit, Atom_Quantities(crystal.Free_Atoms, free, false));
    for (std::size_t m = 0; m < molecules; ++m) {
      Write_Rows(unit, Molecule_Atom_Quantities(crystal.Mol[m], false));
      Unit_Write(unit, "(a)", " ");
      Write_Rows(unit, Body_Quantities(crystal.Mol[m]));
    }
  }
  if (Constraint_Count < 1) return;
  Write_Constraint_Heading(unit);
  int32_t running = 0;
  Write_Constraint_Pass(unit, Atom_Quantities(crystal.Free_Atoms, free, true), running);
  // The body lists are built once, ahead of the loop over entries, instead of again for each
  // entry.
  std::vector<std::vector<Listed>> bodies;
  for (std::size_t m = 0; m < molecules; ++m) bodies.push_back(Body_Quantities(crystal.Mol[m]));
  // Entries are the outer loop, so the rows of one entry stay together across the bodies, while
  // each body is still searched as a group of its own.
  for (int32_t n = 1; n <= Refinable_Count && Slot(n) < Refinable_Names.size(); ++n)
    for (const std::vector<Listed>& body : bodies) Write_Constraints_Of(unit, n, body, running);
}

void Write_Refinable_Params_Molecule(const Molecule_Type& molecule, int32_t unit) {
  if (Refinable_Count >= 1) {
    Write_Heading(unit, " => Refinable Parameters: ", Refinable_Count, 2, Header_End, 123);
    Write_Rows(unit, Molecule_Atom_Quantities(molecule, false));
    Unit_Write(unit, "(a)", " ");
    Write_Rows(unit, Body_Quantities(molecule));
  }
  if (Constraint_Count < 1) return;
  Write_Constraint_Heading(unit);
  int32_t running = 0;
  Write_Constraint_Pass(unit, Molecule_Atom_Quantities(molecule, true), running);
  // The body is a second group, separate from the atoms, but shares `running`, so its rows
  // continue the numbering of the pass before.
  Write_Constraint_Pass(unit, Body_Quantities(molecule), running);
}

void Write_Refinable_Params_Magnetic(const Magnetic_Atom_Site_List_Type& atoms, const Magnetic_Domain_Type& domains,
                                     const MagSymm_k_Type& structure, int32_t unit) {
  if (Refinable_Count < 1) return;
  Write_Heading(unit, " => Refinable Parameters: ", Refinable_Count, 1, Header_End, 123);
  // The comparison is exact apart from surrounding blanks; any other text selects the
  // crystal-frame names. Only the names depend on it, as both frames share the same codes and
  // multipliers.
  const bool spherical = Trim_Text(structure.Moment_Frame) == "Spherical_Frame";
  const std::size_t first_name = spherical ? 6 : 0;  // Rm_ ... Ith_ or Rx_ ... Iz_
  const std::size_t count = In_Use(atoms.Atom_Count, atoms.Atoms.size());
  // An atom whose set lies outside 1..12 addresses no parameters: it gets no rows.
  auto set_of = [](const Magnetic_Atom_Site_Type& a) {
    // The range test comes before Slot, so the index inside the optional can be used on the
    // coefficient arrays without another check.
    return a.Propagation_Index >= 1 && a.Propagation_Index <= Max_Magnetic_Coef_Sets
               ? std::optional<std::size_t>(Slot(a.Propagation_Index))
               : std::nullopt;
  };
  std::vector<Listed> rows;
  for (std::size_t i = 0; i < count; ++i) {
    const Magnetic_Atom_Site_Type& a = atoms.Atoms[i];
    const std::optional<std::size_t> s = set_of(a);
    if (!s) continue;
    for (std::size_t c = 0; c < 3; ++c)
      rows.push_back({Listed_Name(Magnetic_Code_Names[first_name + c], a.Label), a.Coef_Re_Code[*s][c],
                      a.Coef_Re_Multiplier[*s][c]});
    for (std::size_t c = 0; c < 3; ++c)
      rows.push_back({Listed_Name(Magnetic_Code_Names[first_name + 3 + c], a.Label), a.Coef_Im_Code[*s][c],
                      a.Coef_Im_Multiplier[*s][c]});
    rows.push_back({Listed_Name("MagPh_", a.Label), a.Coef_Phase_Code[*s], a.Coef_Phase_Multiplier[*s]});
  }
  // A second walk over the atoms, so that the basis coefficients of all atoms follow the moment
  // and phase rows of all atoms instead of being mixed with them.
  for (std::size_t i = 0; i < count; ++i) {
    const Magnetic_Atom_Site_Type& a = atoms.Atoms[i];
    const std::optional<std::size_t> s = set_of(a);
    if (!s) continue;
    // Index 13 is the first coefficient name; it comes right after the twelve component names and
    // the phase.
    for (std::size_t f = 0; f < static_cast<std::size_t>(Max_Basis_Functions); ++f)
      rows.push_back({Listed_Name(Magnetic_Code_Names[13 + f], a.Label), a.Basis_Coef_Code[*s][f],
                      a.Basis_Coef_Multiplier[*s][f]});
  }
  const std::size_t np = domains.Chiral ? 2 : 1;
  // The count is capped by the fixed capacity of the domain record, so a larger N_Domains does not
  // lead past its arrays.
  for (std::size_t d = 0; d < In_Use(domains.N_Domains, static_cast<std::size_t>(Max_Mag_Domains)); ++d)
    for (std::size_t p = 0; p < np; ++p)
      rows.push_back({Listed_Name("", domains.Dom_Labels[d][p]), domains.Population_Codes[d][p],
                      domains.Population_Multipliers[d][p]});
  Write_Rows(unit, rows);
}

void Write_Refinable_Params_NonAtomic(const NonAtomic_Parameter_List_Type& list, int32_t unit) {
  if (Refinable_Count < 1) return;
  // The heading shows the length of the non-atomic list, although the test above it looks at the
  // refinable vector: with an empty vector no table is written, however long the list is.
  Write_Heading(unit, " => Non-atomic refinable Parameters: ", list.N_Params, 1, Header_End_NonAtomic, 125);
  const std::size_t count = In_Use(list.N_Params, list.Params.size());
  for (std::size_t i = 0; i < count; ++i) {
    const NonAtomic_Parameter_Type& p = list.Params[i];
    // Zero and negative codes are left out here, so the invalid-code row can appear only for a
    // code that is too high.
    if (p.Code > 0) Write_Row(unit, {Trim_Text(p.Name), p.Code, p.Multiplier});
  }
}

// Shows the entries themselves, without looking at any model. With no entries the heading is still
// written, with a count of 0.
void Write_Refinable_Vector(int32_t unit) {
  Unit_Write(unit, "(a)", " ");
  Unit_Write(unit, "(a,i5)", " => Number of Refinable Parameters: ", Refinable_Count);
  Unit_Write(unit, "(a)", " ");
  for (int32_t n = 1; n <= Refinable_Count && Slot(n) < Refinable_Values.size(); ++n) {
    const std::size_t k = Slot(n);
    // The name is padded to its full width so that the numbers after it stay in columns. The four
    // reals are value, lower bound, upper bound and step.
    Unit_Write(unit, "(i6,5x,a20,4f14.5,i4,i6)", n, Pad_Text(Refinable_Names[k], Refinable_Name_Length),
               Refinable_Values[k], Refinable_Bounds[k][0], Refinable_Bounds[k][1], Refinable_Bounds[k][2],
               Refinable_Conditions[k], Refinable_Owners[k]);
  }
}

}  // namespace orvl
