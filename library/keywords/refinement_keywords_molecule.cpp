// refinement_keywords_molecule.cpp
// VARY, FIX and EQUAL lines of one molecule: the coordinates, Biso and occupancy of its
// atoms and the centre and orientation of its body. A molecule keeps each quantity's
// code in its integer "Refs" field and the multiplier in its real "Codes" field.
#include <cmath>

#include "library/keywords/refinement_keywords.hpp"
#include "library/keywords/refinement_keywords_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using keywords_detail::Code_Name_Index;
using keywords_detail::Fill_Entry;
using keywords_detail::Molecule_Atoms_In_Use;
using keywords_detail::Room_For;

namespace {

using keywords_detail::Quantity_Ref;

Quantity_Ref Quantity_Of(Molecule_Type& m, int32_t atom, int32_t code_name) {
  return keywords_detail::Molecule_Quantity_Of(m, atom, code_name);
}

/// Number (from 1) of the first atom whose name equals the six characters after the
/// first "_" of `word` (its first six without "_"); 0 when none.
int32_t Atom_Of_Word(std::string_view word, const Molecule_Type& m) {
  const std::string name = keywords_detail::Word_Label(word);
  const std::size_t count = std::min(Molecule_Atoms_In_Use(m), m.Atom_Name.size());
  // The stored name is upper-cased for the comparison, so the case in which the molecule holds it
  // does not matter. When two atoms share a name, the one earlier in the list is taken and the
  // later one cannot be reached by name.
  for (std::size_t i = 0; i < count; ++i)
    if (Equal_Text(name, Upper_Case(m.Atom_Name[i]))) return static_cast<int32_t>(i + 1);
  return 0;
}

/// How a body quantity is named and conditioned: freed alone, by its option word (cent,
/// orie) or by "all".
enum class Naming { Alone, Option, All };

std::string Entry_Name(const Molecule_Type& m, int32_t atom, int32_t code_name, Naming naming) {
  const std::string prefix = Trim_Text(Atom_Code_Names[Slot(code_name)]);
  // Code names 1 to 5 belong to an atom and carry its name, so `atom` must be a valid number here.
  // For body quantities it is not used. With "all", code names 13 to 15 end in "entre_Mol" and 16
  // to 18 in "Orient_Mol"; otherwise both end in plain "Mol".
  if (code_name <= 5) return prefix + Trim_Text(m.Atom_Name[Slot(atom)]);
  if (naming == Naming::All) return prefix + (code_name <= 15 ? "entre_Mol" : "Orient_Mol");
  return prefix + "Mol";
}

/// The site-symmetry constraint works on fractional coordinates: those of a fractional
/// molecule (or one of unknown kind) as stored, those of a Cartesian, spherical or
/// Z-matrix molecule converted with the cell. Empty (error
/// set) when they cannot be had.
std::optional<Real_Vector_3> Fractional_Position(const Molecule_Type& m, int32_t atom, const Cell_Type* cell) {
  // Only the first letter of the coordinate type decides, and the test is case-sensitive. A blank
  // type gives an empty string, which matches none of the three letters, so its coordinates are
  // used as stored.
  const std::string kind = Trim_Text(m.Coordinates_Type).substr(0, 1);
  if (kind != "C" && kind != "S" && kind != "Z") return m.Atom_Coords[Slot(atom)];
  const std::string name = Trim_Text(m.Atom_Name[Slot(atom)]);
  if (cell == nullptr) {
    Set_Refinement_Codes_Error("The cell is needed for the fractional coordinates of atom " + name);
    return std::nullopt;
  }
  // The conversion fills a local list, so the molecule keeps its own coordinates and its own
  // coordinate type. The whole molecule is converted even though one atom is wanted.
  Atom_Site_List_Type atoms;
  Molecule_to_Atom_List(m, atoms, "F", cell);
  // A list shorter than the atom number counts as a failure too, since the lookup after it would
  // read past the end.
  if (Molecules_Error() || static_cast<std::size_t>(atom) > atoms.Atoms.size()) {
    Set_Refinement_Codes_Error("No fractional coordinates for atom " + name + ": " + Trim_Text(Molecules_Error_Text()));
    return std::nullopt;
  }
  return atoms.Atoms[Slot(atom)].Pos;
}

}  // namespace

// Gives pointers to the code, the multiplier and the value of one quantity, in that order, so that
// callers can change the molecule in place. The pointers stay valid only while the molecule's
// arrays are not resized. An atom out of range or a code name outside 1..5 and 13..18 gives null
// pointers, so a caller must either check its arguments first or test `code` before using it.
Quantity_Ref keywords_detail::Molecule_Quantity_Of(Molecule_Type& m, int32_t atom, int32_t code_name) {
  if (code_name >= 1 && code_name <= 5) {
    if (atom < 1 || static_cast<std::size_t>(atom) > Molecule_Atoms_In_Use(m)) return {};
    const std::size_t a = Slot(atom);
    if (code_name <= 3) {
      const std::size_t i = Slot(code_name);
      return {&m.Atom_Coord_Refs[a][i], &m.Atom_Coord_Codes[a][i], &m.Atom_Coords[a][i]};
    }
    if (code_name == 4) return {&m.Atom_Biso_Ref[a], &m.Atom_Biso_Code[a], &m.Atom_Biso[a]};
    return {&m.Atom_Occ_Ref[a], &m.Atom_Occ_Code[a], &m.Atom_Occ[a]};
  }
  if (code_name >= 13 && code_name <= 15) {
    // Code names count from 1 within each triple after the offset is taken off: 14 - 12 = 2, which
    // Slot turns into index 1, the second centre coordinate. The orientation angles work alike,
    // with 17 - 15 = 2.
    const std::size_t i = Slot(code_name - 12);
    return {&m.Centre_Refs[i], &m.Centre_Codes[i], &m.Centre[i]};
  }
  if (code_name >= 16 && code_name <= 18) {
    const std::size_t i = Slot(code_name - 15);
    return {&m.Orient_Refs[i], &m.Orient_Codes[i], &m.Orient_Angles[i]};
  }
  return {};
}

// Frees coordinate `i` (0 to 2) of an atom under its site symmetry. The three codes and
// multipliers of the atom are handed over together, because symmetry can link one coordinate to
// another. `atom` counts from 1 and must already be checked. A failure leaves the error set and
// the coordinate without a code.
void keywords_detail::Vary_Molecule_Coordinate(Molecule_Type& m, int32_t atom, std::size_t i, const std::string& name,
                                               int32_t owner, const std::array<float, 3>& bounds, int32_t condition,
                                               const Space_Group_Type& group, const Cell_Type* cell) {
  const std::size_t a = Slot(atom);
  Atom_Code_Vector& codes = m.Atom_Coord_Refs[a];
  Atom_Vector& multipliers = m.Atom_Coord_Codes[a];
  // A coordinate that already has a code is left as it is, so freeing it twice makes no second
  // entry.
  if (codes[i] != 0) return;
  const std::optional<Real_Vector_3> x = Fractional_Position(m, atom, cell);
  if (!x) return;
  // The multiplier is set before the count below, because a coordinate with a multiplier near 0 is
  // not counted as one to be numbered.
  multipliers[i] = 1.0f;
  int32_t numbered = 0;
  // Counts the coordinates that have no code yet but a multiplier that matters. With codes 0, 4, 0
  // and multipliers 1, 1, 0 the result is 1: the second has its code already and the third has no
  // multiplier.
  for (std::size_t k = 0; k < 3; ++k) numbered += codes[k] < 1 && std::fabs(multipliers[k]) > 0.001f;
  if (!Room_For(numbered, name)) {
    // The multiplier goes back to 0, so that a refused coordinate does not look half freed when
    // another coordinate of the atom is counted later.
    multipliers[i] = 0.0f;
    return;
  }
  Get_Position_Codes_From_Stabilizer(*x, group, Refinable_Count, codes, multipliers);
  // The entry is filled only when this coordinate carries the last number. The second test matters
  // with an empty vector: a code of 0 would equal a count of 0 and pass for a new entry. The value
  // given is the coordinate as stored, not the fractional one used for the constraint.
  if (codes[i] == Refinable_Count && Refinable_Count >= 1) {
    Fill_Entry(Refinable_Count, m.Atom_Coords[a][i], name, bounds, condition, owner);
  } else {
    --Refinable_Count;
  }
}

namespace {

/// Frees one Biso, occupancy, centre coordinate or orientation angle.
void Vary_Scalar(Molecule_Type& m, int32_t atom, int32_t code_name, Naming naming,
                 const std::array<float, 3>& bounds, int32_t condition) {
  // The pointers are used without a test, so the caller must have checked both the atom number and
  // the code name.
  const Quantity_Ref q = Quantity_Of(m, atom, code_name);
  if (*q.code != 0) return;
  // Orientation angles freed alone or by "all" take condition 0.
  const bool angle = code_name >= 16;
  const int32_t c = angle && naming != Naming::Option ? 0 : condition;
  // Atom quantities record their atom as the owner, body quantities record 0. The result 0 means
  // that no entry was made, and then the code and multiplier stay untouched.
  const int32_t k =
      Add_Refinable_Parameter(*q.value, Entry_Name(m, atom, code_name, naming), bounds, c, code_name <= 5 ? atom : 0);
  if (k == 0) return;
  *q.multiplier = 1.0f;
  *q.code = k;
}

}  // namespace

void Remove_Code_Molecule(int32_t n, Molecule_Type& molecule) {
  // `held` is carried through the whole walk, so that entry n is deleted at most once, after the
  // codes have been dealt with, however many quantities shared it.
  bool held = false;
  // The body first, then each atom: the order the carry-back visits, body last, does
  // not matter for the rule.
  keywords_detail::For_Each_Molecule_Quantity(molecule, [&](float&, int32_t& code, float& multiplier) {
    keywords_detail::Remove_Code_Field(n, code, multiplier, held);
  });
  if (held) Delete_Refinable_Parameter(n);
}

// Turns an option into a list of code names and fixes or frees each of them for one atom. The atom
// number is checked even for options that concern only the body. A mode other than "fix" or "var"
// changes nothing and sets no error.
void Set_Codes_Option_Molecule(int32_t option, std::string_view mode, int32_t atom, int32_t code_name,
                               const std::array<float, 3>& bounds, int32_t condition, Molecule_Type& molecule,
                               const Space_Group_Type& group, const Cell_Type* cell) {
  Clear_Refinement_Codes_Error();
  if (atom < 1 || static_cast<std::size_t>(atom) > Molecule_Atoms_In_Use(molecule)) {
    Set_Refinement_Codes_Error("Number of atom no defined");
    return;
  }
  std::vector<int32_t> selected;
  Naming naming = Naming::Alone;
  switch (option) {
    case 0:
      if (code_name == 0 || (code_name >= 6 && code_name <= 12)) {
        Set_Refinement_Codes_Error("Option not defined");
        return;
      }
      // A code name above 18 selects nothing and passes without an error.
      if (code_name <= 18) selected = {code_name};
      break;
    case 1: selected = {1, 2, 3}; break;
    case 2: selected = {5}; break;
    case 3: selected = {4}; break;
    case 5:
      // The order decides the order of new entries: occupancy (5) comes before Biso (4), and the
      // body follows the atom.
      selected = {1, 2, 3, 5, 4, 13, 14, 15, 16, 17, 18};
      naming = Naming::All;
      break;
    case 6:
      selected = {13, 14, 15};
      naming = Naming::Option;
      break;
    case 7:
      selected = {16, 17, 18};
      naming = Naming::Option;
      break;
    // Option 8 is accepted but selects nothing, unlike an unknown option, which is an error.
    case 8: break;
    default: Set_Refinement_Codes_Error("Option not defined"); return;
  }
  if (mode == "fix") {
    for (int32_t p : selected) {
      const int32_t code = *Quantity_Of(molecule, atom, p).code;  // read anew: removals renumber
      if (code != 0) Remove_Code_Molecule(code, molecule);
    }
  } else if (mode == "var") {
    for (int32_t p : selected) {
      if (p <= 3)
        keywords_detail::Vary_Molecule_Coordinate(molecule, atom, Slot(p), Entry_Name(molecule, atom, p, Naming::Alone),
                                                  atom, bounds, condition, group, cell);
      else Vary_Scalar(molecule, atom, p, naming, bounds, condition);
      // Stopping here keeps the first message. Quantities freed before the failure stay free.
      if (Refinement_Codes_Error()) return;
    }
  }
}

void Get_Codes_Line_Molecule(int32_t option, std::string_view mode, std::string_view text, Molecule_Type& molecule,
                             const Space_Group_Type& group, const Cell_Type* cell) {
  Clear_Refinement_Codes_Error();
  const std::vector<Option_Target_Type> targets = Read_Option_Group(text);
  if (Refinement_Codes_Error()) return;
  const int32_t count = static_cast<int32_t>(Molecule_Atoms_In_Use(molecule));
  keywords_detail::Apply_Option_Targets(
      targets, text, count, [&](const std::string& name) { return Atom_Of_Word(name, molecule); },
      [&](int32_t atom, int32_t code_name, const Option_Target_Type& t) {
        // Each call clears the error state on entry, so the outcome is reported right after it; a
        // later target would wipe the message.
        Set_Codes_Option_Molecule(option, mode, atom, code_name, t.Bounds, t.Condition, molecule, group, cell);
        return !Refinement_Codes_Error();
      });
}

void Read_Equal_Relation_Molecule(std::string_view text, Molecule_Type& molecule) {
  Clear_Refinement_Codes_Error();
  const std::vector<std::string> words = keywords_detail::Equal_Words(text);
  if (words.empty()) return;
  const int32_t n = static_cast<int32_t>(words.size());
  auto word = [&](int32_t k) { return words[Slot(k)]; };
  const std::string father_word = word(1);
  const int32_t father_atom = Atom_Of_Word(father_word, molecule);
  const int32_t father_name = Code_Name_Index(father_word);
  if (father_name == 0) {
    Set_Refinement_Codes_Error("Code-name not found for parameter name: " + father_word);
    return;
  }
  // Only code names 1 to 5 need an atom. Centre and orientation words may find none, because their
  // quantities are looked up without it.
  if (father_name <= 5 && father_atom == 0) {
    Set_Refinement_Codes_Error("Incompatible relation: " + father_word);
    return;
  }
  if (father_name >= 6 && father_name <= 12) {
    Set_Refinement_Codes_Error("Incompatible Code-name for parameter name: " + father_word);
    return;
  }
  // The father is looked up anew at each use, because removing a child's old code can renumber the
  // father's own code. A copy taken before the loop could point to the wrong entry.
  auto father = [&] { return Quantity_Of(molecule, father_atom, father_name); };
  if (father().code == nullptr || *father().code == 0) {
    Set_Refinement_Codes_Error("No refinable parameter was selected for " + father_word);
    return;
  }
  // The step is not fixed: Equal_Factor sets `next` to where the following child is read from.
  // Ties made before a faulty word remain in place.
  for (int32_t k = 2; k <= n;) {
    const std::string w = word(k);
    if (w.find('_') == std::string::npos) {
      Set_Refinement_Codes_Error("No Oranvel code-name was found for " + w);
      return;
    }
    const int32_t atom = Atom_Of_Word(w, molecule);
    const int32_t code_name = Code_Name_Index(w);
    if (code_name == 0) {
      Set_Refinement_Codes_Error("Code-name not found for " + w);
      return;
    }
    int32_t next = 0;
    const float factor = keywords_detail::Equal_Factor(words, k, *father().multiplier, next);
    if (code_name <= 5 && atom == 0) {
      Set_Refinement_Codes_Error("Incompatible relation: " + w);
      return;
    }
    if (code_name >= 6 && code_name <= 12) {
      Set_Refinement_Codes_Error("Incompatible Code-name for " + w);
      return;
    }
    const Quantity_Ref child = Quantity_Of(molecule, atom, code_name);
    if (child.code != nullptr)
      keywords_detail::Tie_To_Father(*child.code, *child.multiplier, factor, [&] { return *father().code; },
                                     [&](int32_t code) { Remove_Code_Molecule(code, molecule); });
    ++Constraint_Count;
    k = next;
  }
}

void Read_Refinement_Codes_Molecule(const File_Lines_Type& lines, int32_t first, int32_t last,
                                    Molecule_Type& molecule, const Space_Group_Type& group, const Cell_Type* cell) {
  Clear_Refinement_Codes_Error();
  for (keywords_detail::Refinement_Line_Type& l : keywords_detail::Refinement_Lines(lines, first, last)) {
    if (!l.Mode.empty()) {
      const auto groups = keywords_detail::Option_Groups(l.Rest, Split_Option_Groups, Option_Group_Words.data(),
                                                         Option_Group_Words.size());
      if (Refinement_Codes_Error()) return;
      for (auto [option, text] : groups) {
        // The return leaves the whole reading, so later groups and later lines, EQUAL lines among
        // them, are not applied, and no error is set.
        if (option == 4) return;  // displacement tensors: not for a molecule, the reading ends
        // An option above 0 still has its key word in front of the text, which must go before the
        // targets are read.
        if (option > 0) Cut_First_Word(text);
        Get_Codes_Line_Molecule(option, l.Mode, text, molecule, group, cell);
        if (Refinement_Codes_Error()) return;
      }
    } else if (l.Key == "equa") {
      Read_Equal_Relation_Molecule(l.Rest, molecule);
    }
  }
}

}  // namespace orvl
