// refinement_keywords_atoms.cpp
// VARY, FIX and EQUAL lines of atom lists: which coordinates, occupancies and
// displacement parameters are free, fixed or tied, with the ties of site symmetry;
// restraint lines are handed to their readers.
#include <map>

#include "library/keywords/refinement_keywords.hpp"
#include "library/keywords/refinement_keywords_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using keywords_detail::Code_Name_Index;
using keywords_detail::Fill_Entry;
using keywords_detail::Room_For;

namespace keywords_detail {

/// Index (1..21) of the code-name prefix that begins `word` up to its first "_"; 0 when none.
int32_t Code_Name_Index(std::string_view word) {
  return Prefix_Index(word, Atom_Code_Names.data(), Atom_Code_Names.size());
}

// Cuts `word` through its first "_" and compares that piece, the underscore included, with each
// trimmed table entry, ignoring case. The result is a position counted from 1, so 0 is free to
// mean both "no underscore" and "no such prefix". If two entries were equal, the first would win.
int32_t Prefix_Index(std::string_view word, const std::string_view* table, std::size_t size) {
  const std::size_t u = word.find('_');
  if (u == std::string_view::npos) return 0;
  const std::string prefix = Upper_Case(word.substr(0, u + 1));
  for (std::size_t k = 0; k < size; ++k) {
    if (prefix == Upper_Case(Trim_Text(table[k]))) return static_cast<int32_t>(k + 1);
  }
  return 0;
}

// Translates a code-name into pointers to the code, multiplier and value of one atom field: 1 to 3
// coordinates, 4 Biso, 5 occupancy, 6 to 11 displacement terms. The pointers aim into `a`, so they
// hold only while that atom stays where it is in memory.
Quantity_Ref Atom_Quantity_Of(Atom_Site_Type& a, int32_t code_name) {
  if (code_name >= 1 && code_name <= 3) {
    const std::size_t i = Slot(code_name);
    return {&a.Pos_Code[i], &a.Pos_Multiplier[i], &a.Pos[i]};
  }
  if (code_name == 4) return {&a.Biso_Code, &a.Biso_Multiplier, &a.Biso};
  if (code_name == 5) return {&a.Occ_Code, &a.Occ_Multiplier, &a.Occ};
  if (code_name >= 6 && code_name <= 11) {
    const std::size_t i = Slot(code_name - 5);
    return {&a.Aniso_Code[i], &a.Aniso_Multiplier[i], &a.Aniso[i]};
  }
  // Code-name 12 and everything above it has no single field. Callers must sort these out first,
  // because the empty reference must not be dereferenced.
  return {};
}

// A label is cut to six characters after the first "_" and upper-cased: "x_Fe1" gives "FE1", and
// "x_ABCDEFGH" gives "ABCDEF". A word without "_" is taken as a label from its first character.
std::string Word_Label(std::string_view word) {
  constexpr std::size_t label_characters = 6;
  const std::size_t u = word.find('_');
  const std::string_view rest = u == std::string_view::npos ? word : word.substr(u + 1);
  return Upper_Case(rest.substr(0, std::min(rest.size(), label_characters)));
}

/// Refuses (error set) when `needed` more entries do not fit in the vector.
bool Room_For(int32_t needed, const std::string& name) {
  // Only tests and reserves nothing, so the caller must advance Refinable_Count itself. A request
  // for 0 entries passes even when the vector is exactly full.
  if (Refinable_Count + needed <= Refinable_Capacity) return true;
  Set_Refinement_Codes_Error("No room left in the refinable vector (capacity " + std::to_string(Refinable_Capacity) +
                             ") for the parameter " + name);
  return false;
}

/// Fills entry k (within the capacity) for a parameter of atom `owner`.
void Fill_Entry(int32_t k, float value, const std::string& name, const std::array<float, 3>& bounds,
                int32_t condition, int32_t owner) {
  // Entries are numbered from 1 and the arrays from 0. Refinable_Count is not touched here; the
  // callers keep it in step with the entries they fill.
  const std::size_t s = Slot(k);
  Refinable_Values[s] = value;
  Refinable_Names[s] = Pad_Text(name, Refinable_Name_Length);
  Refinable_Bounds[s] = bounds;
  Refinable_Conditions[s] = condition;
  Refinable_Owners[s] = owner;
}

}  // namespace keywords_detail

namespace {

constexpr int32_t Atom_Code_Name_Count = 12;  // indices 13 to 21 belong to molecules
// Stands for all six displacement terms at once. It must be expanded to code-names 6 to 11 before
// Parameter_Of is used, since it has no field of its own.
constexpr int32_t Bns_Code_Name = 12;

using keywords_detail::Quantity_Ref;

Quantity_Ref Parameter_Of(Atom_Site_Type& a, int32_t code_name) { return keywords_detail::Atom_Quantity_Of(a, code_name); }

/// Number (from 1) of the first atom whose label equals the six characters after the
/// first "_" of `word` (its first six without "_"); 0 when none.
int32_t Atom_Of_Word(std::string_view word, const Atom_Site_List_Type& atoms) {
  const std::string name = keywords_detail::Word_Label(word);
  // The smaller of the declared count and the real vector size is searched, and a negative count
  // becomes 0, so the loop cannot run past the atoms.
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(atoms.Atom_Count, 0)), atoms.Atoms.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (Equal_Text(name, Upper_Case(atoms.Atoms[i].Label))) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

/// Vector entry name: the trimmed prefix followed by the trimmed label.
std::string Entry_Name(int32_t code_name, const Atom_Site_Type& a) {
  return Trim_Text(Atom_Code_Names[Slot(code_name)]) + Trim_Text(a.Label);
}

/// Removes the code of a parameter when it has one (the code is read each time anew).
void Fix_Parameter(Atom_Site_List_Type& atoms, std::size_t atom, int32_t code_name) {
  // The number is copied out before the removal, which works on the whole atom list and may change
  // the very field it was read from.
  const int32_t code = *Parameter_Of(atoms.Atoms[atom], code_name).code;
  if (code != 0) Remove_Code_Atoms(code, atoms);
}

/// Frees coordinate i (1..3) of atom `number` under the symmetry of its site.
}  // namespace

namespace keywords_detail {

// A coordinate that already has a code is left as it is, so freeing it twice neither takes a
// second entry nor changes its bounds. Otherwise its multiplier is set to 1 to mark it as free
// before the site symmetry is applied.
void Vary_Atom_Coordinate(Atom_Site_Type& a, int32_t number, std::size_t i, const std::array<float, 3>& bounds,
                          int32_t condition, const Space_Group_Type& group) {
  if (a.Pos_Code[i] != 0) return;
  const int32_t code_name = static_cast<int32_t>(i + 1);
  a.Pos_Multiplier[i] = 1.0f;
  int32_t numbered = 0;
  // Counts the coordinates that could still take a number: no code yet and a multiplier that is
  // not zero. With x just marked, y at code 0 and multiplier 0, and z already at code 4, the count
  // is 1.
  for (std::size_t k = 0; k < 3; ++k) numbered += a.Pos_Code[k] < 1 && std::fabs(a.Pos_Multiplier[k]) > 0.001f;
  if (!Room_For(numbered, Entry_Name(code_name, a))) {
    // The mark is taken back, so a refused coordinate does not look free the next time the site is
    // examined.
    a.Pos_Multiplier[i] = 0.0f;
    return;
  }
  Get_Position_Codes_From_Stabilizer(a.Pos, group, Refinable_Count, a.Pos_Code, a.Pos_Multiplier);
  // The entry is written only when this coordinate itself carries the newest number; value, name
  // and bounds then belong to the same parameter.
  if (a.Pos_Code[i] == Refinable_Count && Refinable_Count >= 1) {
    Fill_Entry(Refinable_Count, a.Pos[i], Entry_Name(code_name, a), bounds, condition, number);
  } else {
    --Refinable_Count;
  }
}

/// Frees the occupancy (code-name 5) or Biso (4) of atom `number`.
void Vary_Atom_Scalar(Atom_Site_Type& a, int32_t number, int32_t code_name, const std::array<float, 3>& bounds,
                      int32_t condition) {
  const Quantity_Ref p = Parameter_Of(a, code_name);
  if (*p.code != 0) return;
  // A returned 0 means that no entry was made; code and multiplier are then left untouched.
  // Occupancy and Biso are single numbers, so no site symmetry is consulted.
  const int32_t k = Add_Refinable_Parameter(*p.value, Entry_Name(code_name, a), bounds, condition, number);
  if (k == 0) return;
  *p.multiplier = 1.0f;
  *p.code = k;
}

/// Frees the six displacement terms of atom `number` under the symmetry of its site.
/// New numbers follow the terms in order; a term tied to another keeps following it.
void Vary_Atom_Betas(Atom_Site_Type& a, int32_t number, const std::array<float, 3>& bounds, int32_t condition,
                     const Space_Group_Type& group) {
  // Terms without a code give the largest number of new entries that can be needed, at most six.
  // Ties may use fewer.
  int32_t numbered = 0;
  for (std::size_t k = 0; k < 6; ++k) numbered += a.Aniso_Code[k] < 1;
  if (!Room_For(numbered, Entry_Name(6, a))) return;
  a.Aniso_Multiplier.fill(1.0f);
  // `c0` counts the entries really filled, while `n` is a scratch counter for the symmetry
  // routine. Refinable_Count keeps its old value meanwhile, because the loop below uses it to tell
  // old codes from new ones.
  int32_t c0 = Refinable_Count;
  int32_t n = Refinable_Count;
  Get_Beta_Codes_From_Stabilizer(a.Pos, a.Aniso, group, n, a.Aniso_Code, a.Aniso_Multiplier);
  std::map<int32_t, int32_t> renumbered;  // number handed out -> entry number
  for (std::size_t k = 0; k < 6; ++k) {
    // Skips terms without a code and terms coded earlier. With Refinable_Count 10 and codes 12,
    // 14, 12, 0, 0, 0, the first term becomes 11, the second 12 and the third 11 again; two
    // entries are filled and the count ends at 12.
    if (a.Aniso_Code[k] <= Refinable_Count) continue;
    auto it = renumbered.find(a.Aniso_Code[k]);
    if (it == renumbered.end()) {
      it = renumbered.emplace(a.Aniso_Code[k], ++c0).first;
      Fill_Entry(c0, a.Aniso[k], Entry_Name(static_cast<int32_t>(6 + k), a), bounds, condition, number);
    }
    a.Aniso_Code[k] = it->second;
  }
  // Published only after the loop; raising it earlier would make new codes pass for old ones.
  Refinable_Count = c0;
}

/// Frees displacement term i (0..5) of atom `number` alone.
void Vary_Atom_One_Beta(Atom_Site_Type& a, int32_t number, std::size_t i, const std::array<float, 3>& bounds,
                        int32_t condition, const Space_Group_Type& group) {
  if (a.Aniso_Code[i] != 0) return;
  const int32_t code_name = static_cast<int32_t>(6 + i);
  // One place is enough because the other terms without a code are kept out of the numbering
  // below.
  if (!Room_For(1, Entry_Name(code_name, a))) return;
  // Only this term is numbered: the free terms without a code carry multiplier 0.
  a.Aniso_Multiplier[i] = 1.0f;
  for (std::size_t k = 0; k < 6; ++k)
    if (k != i && a.Aniso_Code[k] == 0) a.Aniso_Multiplier[k] = 0.0f;
  Get_Beta_Codes_From_Stabilizer(a.Pos, a.Aniso, group, Refinable_Count, a.Aniso_Code, a.Aniso_Multiplier);
  if (a.Aniso_Code[i] == Refinable_Count && Refinable_Count >= 1) {
    Fill_Entry(Refinable_Count, a.Aniso[i], Entry_Name(code_name, a), bounds, condition, number);
  } else {
    --Refinable_Count;
  }
}

}  // namespace keywords_detail

// An option from 1 to 5 selects a group of parameters and `code_name` is then ignored; with option
// 0, `code_name` selects. Each call clears the error state first, so a caller looping over atoms
// must test for an error after each call.
void Set_Codes_Option_Atoms(int32_t option, std::string_view mode, int32_t atom, int32_t code_name,
                            const std::array<float, 3>& bounds, int32_t condition, Atom_Site_List_Type& atoms,
                            const Space_Group_Type& group) {
  Clear_Refinement_Codes_Error();
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(atoms.Atom_Count, 0)), atoms.Atoms.size());
  // Atoms are numbered from 1. The test must come before Slot, whose result is used directly as an
  // index.
  if (atom < 1 || static_cast<std::size_t>(atom) > count) {
    Set_Refinement_Codes_Error("Number of atom no defined");
    return;
  }
  const std::size_t s = Slot(atom);
  // The comparison is exact: any mode other than lower-case "fix" frees the parameters.
  const bool fix = mode == "fix";
  // Code-name indices of each option: xyz, occ, biso, bani, all.
  static const std::array<std::vector<int32_t>, 5> option_parameters = {
      std::vector<int32_t>{1, 2, 3}, std::vector<int32_t>{5}, std::vector<int32_t>{4},
      std::vector<int32_t>{6, 7, 8, 9, 10, 11}, std::vector<int32_t>{1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 11}};
  if (fix) {
    if (option > 5) {
      Set_Refinement_Codes_Error("Incompatible information for this type of variable ");
      return;
    }
    if (option >= 1) {
      for (int32_t p : option_parameters[Slot(option)]) Fix_Parameter(atoms, s, p);
      return;
    }
    if (code_name == 0) {
      Set_Refinement_Codes_Error("Option not defined");
      return;
    }
    if (code_name > Atom_Code_Name_Count) {
      Set_Refinement_Codes_Error("Option not defined for this type of variable ");
      return;
    }
    if (code_name == Bns_Code_Name) {
      // Index 3 is the list of option 4, the six displacement terms, so fixing code-name 12 equals
      // fixing that option.
      for (int32_t p : option_parameters[3]) Fix_Parameter(atoms, s, p);
    } else {
      Fix_Parameter(atoms, s, code_name);
    }
    return;
  }
  Atom_Site_Type& a = atoms.Atoms[s];
  // Sends a code-name to its routine with an index from 0: 2 becomes coordinate 1, and 8 becomes
  // displacement term 2. Code-name 12 must be caught earlier, as it would give term 6, one past
  // the last.
  auto vary = [&](int32_t p) {
    if (p <= 3) keywords_detail::Vary_Atom_Coordinate(a, atom, Slot(p), bounds, condition, group);
    else if (p <= 5) keywords_detail::Vary_Atom_Scalar(a, atom, p, bounds, condition);
    else keywords_detail::Vary_Atom_One_Beta(a, atom, Slot(p - 5), bounds, condition, group);
  };
  if (option > 5 || (option == 0 && code_name > Atom_Code_Name_Count)) {
    Set_Refinement_Codes_Error("Option Not defined by this type of variables");
    return;
  }
  if (option == 0 && code_name == 0) {
    Set_Refinement_Codes_Error("Option not defined");
    return;
  }
  // The six terms are freed in one call so that the symmetry routine sees them all as free and can
  // tie them to each other. Freeing them one by one would set the multipliers of the uncoded
  // others to 0.
  if (option == 4 || (option == 0 && code_name == Bns_Code_Name)) {
    keywords_detail::Vary_Atom_Betas(a, atom, bounds, condition, group);
    return;
  }
  if (option == 5) {
    // This order decides the order of the new entries: coordinates, occupancy, Biso, then
    // displacement terms. An error stops the sequence, but what was freed before it stays free.
    for (int32_t p : {1, 2, 3, 5, 4}) {
      vary(p);
      if (Refinement_Codes_Error()) return;
    }
    keywords_detail::Vary_Atom_Betas(a, atom, bounds, condition, group);
    return;
  }
  if (option >= 1) {
    for (int32_t p : option_parameters[Slot(option)]) {
      vary(p);
      if (Refinement_Codes_Error()) return;
    }
    return;
  }
  vary(code_name);
}

void Get_Codes_Line_Atoms(int32_t option, std::string_view mode, std::string_view text, Atom_Site_List_Type& atoms,
                          const Space_Group_Type& group) {
  Clear_Refinement_Codes_Error();
  const std::vector<Option_Target_Type> targets = Read_Option_Group(text);
  if (Refinement_Codes_Error()) return;
  const int32_t count =
      static_cast<int32_t>(std::min(static_cast<std::size_t>(std::max(atoms.Atom_Count, 0)), atoms.Atoms.size()));
  // Names are resolved through Atom_Of_Word, and the second callback returns false once setting a
  // code has failed.
  keywords_detail::Apply_Option_Targets(
      targets, text, count, [&](const std::string& name) { return Atom_Of_Word(name, atoms); },
      [&](int32_t atom, int32_t code_name, const Option_Target_Type& t) {
        Set_Codes_Option_Atoms(option, mode, atom, code_name, t.Bounds, t.Condition, atoms, group);
        return !Refinement_Codes_Error();
      });
}

// The first word names the father parameter, which must already have a code; the words after it
// are tied to it. A father therefore has to be freed before its relation is read.
void Read_Equal_Relation_Atoms(std::string_view text, Atom_Site_List_Type& atoms) {
  Clear_Refinement_Codes_Error();
  const std::vector<std::string> words = keywords_detail::Equal_Words(text);
  if (words.empty()) return;
  const std::string trimmed = Strip_Text(text);
  auto word = [&](int32_t k) { return words[Slot(k)]; };
  const std::string father_word = word(1);
  const int32_t father = Atom_Of_Word(father_word, atoms);
  if (father == 0) {
    Set_Refinement_Codes_Error(" Atom label not found for " + trimmed);
    return;
  }
  const int32_t father_name = Code_Name_Index(father_word);
  if (father_name == 0) {
    Set_Refinement_Codes_Error("Code-name not found for parameter name: " + father_word);
    return;
  }
  if (father_name > Atom_Code_Name_Count) {
    Set_Refinement_Codes_Error("Incompatible Code-name for parameter name: " + father_word);
    return;
  }
  const Quantity_Ref father_ref = Parameter_Of(atoms.Atoms[Slot(father)], father_name);
  // The test for code-name 12 must stand first: its reference is empty, and only the short-circuit
  // keeps the code from being read through it.
  if (father_name == Bns_Code_Name || *father_ref.code == 0) {
    Set_Refinement_Codes_Error("No refinable parameter was selected for " + father_word);
    return;
  }
  auto father_of = [&](int32_t parameter) { return Parameter_Of(atoms.Atoms[Slot(father)], parameter); };
  // The father's code is passed as a function and not as a number, so it can be read again after
  // removing the child's old code has changed the codes in the list.
  auto tie = [&](Quantity_Ref child, int32_t father_parameter, float factor) {
    keywords_detail::Tie_To_Father(
        *child.code, *child.multiplier, factor, [&] { return *father_of(father_parameter).code; },
        [&](int32_t code) { Remove_Code_Atoms(code, atoms); });
  };
  keywords_detail::For_Each_Related_Word(
      words, [&](const std::string& w) { return Atom_Of_Word(w, atoms); }, Code_Name_Index,
      [&] { return *father_of(father_name).multiplier; },
      [&](int32_t atom, int32_t code_name, float factor, const std::string& w) {
        // Molecule code-names are turned away before any tie, since Parameter_Of has no field for
        // them.
        if (code_name > Atom_Code_Name_Count) {
          Set_Refinement_Codes_Error("Incompatible Code-name for parameter name: " + w);
          return false;
        }
        if (code_name == Bns_Code_Name) {
          // Each term follows the father's term of the same number, whichever father parameter was
          // named: 6 follows 6, 7 follows 7. All six share one factor and count as six
          // constraints.
          for (int32_t p = 6; p <= 11; ++p) tie(Parameter_Of(atoms.Atoms[Slot(atom)], p), p, factor);
          Constraint_Count += 6;
        } else {
          tie(Parameter_Of(atoms.Atoms[Slot(atom)], code_name), father_name, factor);
          Constraint_Count += 1;
        }
        return true;
      });
}

// Lines take effect in the order read, and later lines build on the codes set by earlier ones; an
// "equa" line finds its father only if a line above has freed it.
void Read_Refinement_Codes_Atoms(const File_Lines_Type& lines, int32_t first, int32_t last,
                                 Atom_Site_List_Type& atoms, const Space_Group_Type& group) {
  Clear_Refinement_Codes_Error();
  for (keywords_detail::Refinement_Line_Type& l : keywords_detail::Refinement_Lines(lines, first, last)) {
    if (!l.Mode.empty()) {
      const auto groups = keywords_detail::Option_Groups(l.Rest, Split_Option_Groups, Option_Group_Words.data(),
                                                         Option_Group_Words.size());
      if (Refinement_Codes_Error()) return;
      for (auto [option, text] : groups) {
        // This leaves the whole function, so the remaining groups of the line and all later lines
        // go unread too.
        if (option > 5) return;  // options of molecules (cent, orie, ther): the rest is not for an atom list
        // With an option, the text still begins with the option word, which must go before the
        // targets are read. With option 0 the first word is itself a target and stays. `text` is a
        // copy, so `groups` is unchanged.
        if (option > 0) Cut_First_Word(text);
        Get_Codes_Line_Atoms(option, l.Mode, text, atoms, group);
        if (Refinement_Codes_Error()) return;
      }
    } else if (l.Key == "equa") {
      Read_Equal_Relation_Atoms(l.Rest, atoms);
    } else if (l.Key == "afix") {
      Read_AFIX_Line(l.Rest, atoms);
    } else if (l.Key == "dfix") {
      Read_DFIX_Line(l.Rest, atoms);
    } else if (l.Key == "tfix") {
      Read_TFIX_Line(l.Rest, atoms);
    }
    // Any other keyword (AEQU, DEQU, FLAT, TEQU among them) changes nothing.
  }
}

}  // namespace orvl
