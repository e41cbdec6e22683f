// refinement_keywords_crystal.cpp
// VARY, FIX and EQUAL lines of molecular crystals: the free atoms, the atoms of the
// molecules and the centres and orientations of the molecule bodies. Atoms are numbered
// across the crystal: the free atoms first, then the atoms of molecule 1, 2, ...
#include <algorithm>
#include <cctype>

#include "library/keywords/refinement_keywords.hpp"
#include "library/keywords/refinement_keywords_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using keywords_detail::Code_Name_Index;
using keywords_detail::Molecule_Atoms_In_Use;

namespace {

constexpr int32_t All_Molecules = 0;
constexpr int32_t Free_Atoms_Selector = -1;

std::size_t Free_In_Use(const Molecular_Crystal_Type& c) {
  return std::min(static_cast<std::size_t>(std::max(c.N_Free, 0)), c.Free_Atoms.size());
}

std::size_t Molecules_In_Use(const Molecular_Crystal_Type& c) {
  return std::min(static_cast<std::size_t>(std::max(c.N_Mol, 0)), c.Mol.size());
}

/// Where crystal atom number n lives: molecule 0 for a free atom (index from 1 in the
/// free atoms), else molecule m (from 1) and the index within it. {0, 0} when n names no
/// atom of the crystal.
struct Atom_Place {
  int32_t molecule = 0;
  int32_t index = 0;
};

Atom_Place Place_Of(const Molecular_Crystal_Type& c, int32_t n) {
  if (n < 1) return {};
  const int32_t free = static_cast<int32_t>(Free_In_Use(c));
  if (n <= free) return {0, n};
  n -= free;
  for (std::size_t m = 0; m < Molecules_In_Use(c); ++m) {
    const int32_t atoms = static_cast<int32_t>(Molecule_Atoms_In_Use(c.Mol[m]));
    if (n <= atoms) return {static_cast<int32_t>(m + 1), n};
    n -= atoms;
  }
  return {};
}

/// Crystal atom number of atom `index` (from 1) of molecule `molecule` (from 1).
int32_t Number_Of(const Molecular_Crystal_Type& c, int32_t molecule, int32_t index) {
  int32_t n = static_cast<int32_t>(Free_In_Use(c));
  for (int32_t m = 1; m < molecule; ++m) n += static_cast<int32_t>(Molecule_Atoms_In_Use(c.Mol[Slot(m)]));
  return n + index;
}

/// The molecule number as a name writes it: an integer in two characters, left-adjusted.
std::string Molecule_Number_Text(int32_t m) {
  return m >= 0 && m <= 99 ? std::to_string(m) : std::string("**");
}

/// True when the crystal holds molecule m (0 for all of them); else the error is set,
/// naming the word.
bool Molecule_Held(const Molecular_Crystal_Type& c, int32_t m, const std::string& word) {
  if (m <= static_cast<int32_t>(Molecules_In_Use(c))) return true;
  Set_Refinement_Codes_Error("No molecule " + std::to_string(m) + " in the crystal for " + word);
  return false;
}

using Quantity = keywords_detail::Quantity_Ref;

Quantity Free_Quantity(Atom_Site_Type& a, int32_t code_name) { return keywords_detail::Atom_Quantity_Of(a, code_name); }

/// Quantity of atom `index` of a molecule (code-name 1..5) or of its body (13..18).
Quantity Molecule_Quantity(Molecule_Type& m, int32_t index, int32_t code_name) {
  return keywords_detail::Molecule_Quantity_Of(m, index, code_name);
}

/// Quantity `code_name` (1..5, 6..11 for free atoms) of crystal atom `place`.
Quantity Atom_Quantity(Molecular_Crystal_Type& c, Atom_Place place, int32_t code_name) {
  if (place.molecule == 0) return Free_Quantity(c.Free_Atoms[Slot(place.index)], code_name);
  if (code_name > 5) return {};
  return Molecule_Quantity(c.Mol[Slot(place.molecule)], place.index, code_name);
}

/// Name of a body entry of molecule m: centres by their option (or with one molecule
/// selected) "entre_Mol", by code name over all molecules "Mol"; orientations "Orient_Mol".
std::string Body_Name(int32_t code_name, int32_t m, bool short_centre) {
  const std::string prefix = Trim_Text(Atom_Code_Names[Slot(code_name)]);
  const std::string middle = code_name >= 16 ? "Orient_Mol" : (short_centre ? "Mol" : "entre_Mol");
  return (prefix + middle + Molecule_Number_Text(m)).substr(0, Refinable_Name_Length);
}

/// The molecules a body instruction reaches under `selector`.
std::vector<int32_t> Selected_Molecules(const Molecular_Crystal_Type& c, int32_t selector) {
  std::vector<int32_t> out;
  if (selector == All_Molecules) {
    for (std::size_t m = 1; m <= Molecules_In_Use(c); ++m) out.push_back(static_cast<int32_t>(m));
  } else if (selector >= 1 && static_cast<std::size_t>(selector) <= Molecules_In_Use(c)) {
    out.push_back(selector);
  }
  return out;
}

/// Frees a body quantity of molecule m when it has no code.
void Vary_Body(Molecular_Crystal_Type& c, int32_t m, int32_t code_name, bool short_centre,
               const std::array<float, 3>& bounds, int32_t condition) {
  const Quantity q = Molecule_Quantity(c.Mol[Slot(m)], 0, code_name);
  if (*q.code != 0) return;
  const int32_t k = Add_Refinable_Parameter(*q.value, Body_Name(code_name, m, short_centre), bounds, condition, -m);
  if (k == 0) return;
  *q.multiplier = 1.0f;
  *q.code = k;
}

/// Frees atom quantity `code_name` (1..5, or 6..11 for free atoms) of crystal atom `number`.
void Vary_Atom(Molecular_Crystal_Type& c, int32_t number, Atom_Place place, int32_t code_name,
               const std::array<float, 3>& bounds, int32_t condition) {
  if (place.molecule == 0) {
    Atom_Site_Type& a = c.Free_Atoms[Slot(place.index)];
    if (code_name <= 3) keywords_detail::Vary_Atom_Coordinate(a, number, Slot(code_name), bounds, condition, c.SpG);
    else if (code_name <= 5) keywords_detail::Vary_Atom_Scalar(a, number, code_name, bounds, condition);
    else keywords_detail::Vary_Atom_One_Beta(a, number, Slot(code_name - 5), bounds, condition, c.SpG);
    return;
  }
  Molecule_Type& m = c.Mol[Slot(place.molecule)];
  const std::string name = Trim_Text(Atom_Code_Names[Slot(code_name)]) + Trim_Text(m.Atom_Name[Slot(place.index)]);
  if (code_name <= 3) {
    keywords_detail::Vary_Molecule_Coordinate(m, place.index, Slot(code_name), name.substr(0, Refinable_Name_Length),
                                              number, bounds, condition, c.SpG, &c.Cell);
    return;
  }
  const Quantity q = Molecule_Quantity(m, place.index, code_name);
  if (*q.code != 0) return;
  const int32_t k = Add_Refinable_Parameter(*q.value, name.substr(0, Refinable_Name_Length), bounds, condition, number);
  if (k == 0) return;
  *q.multiplier = 1.0f;
  *q.code = k;
}

/// Removes the code a quantity carries, when it carries one.
void Fix(Molecular_Crystal_Type& c, const Quantity& q) {
  if (q.code != nullptr && *q.code != 0) Remove_Code_Molecular_Crystal(*q.code, c);
}

}  // namespace

void Remove_Code_Molecular_Crystal(int32_t n, Molecular_Crystal_Type& crystal) {
  if (n < 1) return;
  bool held = false;
  auto rule = [&](int32_t& code, float& multiplier) { keywords_detail::Remove_Code_Field(n, code, multiplier, held); };
  for (std::size_t i = 0; i < Free_In_Use(crystal); ++i) keywords_detail::For_Each_Atom_Code(crystal.Free_Atoms[i], rule);
  for (std::size_t m = 0; m < Molecules_In_Use(crystal); ++m)
    keywords_detail::For_Each_Molecule_Quantity(crystal.Mol[m],
                                                [&](float&, int32_t& code, float& multiplier) { rule(code, multiplier); });
  if (held) Delete_Refinable_Parameter(n);
}

void Set_Codes_Option_Molecular_Crystal(int32_t key, std::string_view mode, int32_t atom, int32_t code_name,
                                        const std::array<float, 3>& bounds, int32_t condition,
                                        Molecular_Crystal_Type& crystal, int32_t selector) {
  Clear_Refinement_Codes_Error();
  const Atom_Place place = Place_Of(crystal, atom);
  if (place.index == 0) {
    Set_Refinement_Codes_Error("Number of atom no defined");
    return;
  }
  const bool fix = mode == "fix";
  if (!fix && mode != "var") return;
  const bool free = place.molecule == 0;
  // The atom quantities (code-name indices) and the body quantities of the instruction.
  std::vector<int32_t> atom_part, body_part;
  bool short_centre = false;
  bool bani = false;  // the six displacement terms together
  switch (key) {
    case 0:
      if (code_name == 0 || (!free && code_name >= 6 && code_name <= 12)) {
        Set_Refinement_Codes_Error("Option Not defined");
        return;
      }
      if (code_name <= 11) atom_part = {code_name};
      else if (code_name == 12) bani = true;
      else if (code_name <= 18) {
        body_part = {code_name};
        short_centre = selector == All_Molecules;
      }
      break;
    case 1: atom_part = {1, 2, 3}; break;
    case 2: atom_part = {5}; break;
    case 3: atom_part = {4}; break;
    case 4:
      if (!free) {
        Set_Refinement_Codes_Error("Option Not defined");
        return;
      }
      bani = true;
      break;
    case 5:
      atom_part = {1, 2, 3, 5, 4};
      bani = free;
      body_part = {13, 14, 15, 16, 17, 18};
      break;
    case 6: body_part = {13, 14, 15}; break;
    case 7: body_part = {16, 17, 18}; break;
    default: return;  // key 8 and any other: no effect
  }
  if (key != 5 && !body_part.empty() && selector == Free_Atoms_Selector) {
    Set_Refinement_Codes_Error("Option Not defined");
    return;
  }
  // The atom's own quantities.
  for (int32_t p : atom_part) {
    if (fix) Fix(crystal, Atom_Quantity(crystal, place, p));
    else Vary_Atom(crystal, atom, place, p, bounds, condition);
    if (Refinement_Codes_Error()) return;
  }
  if (bani) {
    if (fix) {
      for (int32_t p = 6; p <= 11; ++p) Fix(crystal, Atom_Quantity(crystal, place, p));
    } else {
      keywords_detail::Vary_Atom_Betas(crystal.Free_Atoms[Slot(place.index)], atom, bounds, condition, crystal.SpG);
    }
    if (Refinement_Codes_Error()) return;
  }
  if (body_part.empty()) return;
  if (selector == Free_Atoms_Selector) {
    Set_Refinement_Codes_Error("Option Not defined");
    return;
  }
  // With all molecules selected every molecule's centre comes before any orientation.
  const std::vector<int32_t> molecules = Selected_Molecules(crystal, selector);
  auto body = [&](int32_t m, int32_t p) {
    if (fix) Fix(crystal, Molecule_Quantity(crystal.Mol[Slot(m)], 0, p));
    else Vary_Body(crystal, m, p, short_centre, bounds, condition);
  };
  std::vector<std::vector<int32_t>> blocks(2);  // centre, then orientation
  for (int32_t p : body_part) blocks[p >= 16 ? 1 : 0].push_back(p);
  if (selector != All_Molecules) blocks = {body_part};
  for (const std::vector<int32_t>& block : blocks)
    for (int32_t m : molecules)
      for (int32_t p : block) {
        body(m, p);
        if (Refinement_Codes_Error()) return;
      }
}

void Get_Codes_Line_Molecular_Crystal(int32_t key, std::string_view mode, std::string_view text,
                                      Molecular_Crystal_Type& crystal, int32_t selector) {
  Clear_Refinement_Codes_Error();
  const std::vector<Option_Target_Type> targets = Read_Option_Group(text);
  if (Refinement_Codes_Error()) return;
  // The atoms the selector addresses, by crystal atom number; a named word is looked up
  // among them and stands for its place in this list.
  std::vector<int32_t> numbers;
  if (selector == Free_Atoms_Selector) {
    for (std::size_t i = 1; i <= Free_In_Use(crystal); ++i) numbers.push_back(static_cast<int32_t>(i));
  } else {
    for (int32_t m : Selected_Molecules(crystal, selector))
      for (std::size_t i = 1; i <= Molecule_Atoms_In_Use(crystal.Mol[Slot(m)]); ++i)
        numbers.push_back(Number_Of(crystal, m, static_cast<int32_t>(i)));
  }
  auto atom_of = [&](const std::string& word) {
    const std::string label = keywords_detail::Word_Label(word);
    int32_t found = 0;
    int32_t found_molecule = -1;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      const Atom_Place p = Place_Of(crystal, numbers[k]);
      const std::string& name = p.molecule == 0 ? crystal.Free_Atoms[Slot(p.index)].Label
                                                : crystal.Mol[Slot(p.molecule)].Atom_Name[Slot(p.index)];
      // The first match within a molecule counts; a later molecule's match wins.
      if (p.molecule == found_molecule || !Equal_Text(label, Upper_Case(name))) continue;
      found = static_cast<int32_t>(k + 1);
      found_molecule = p.molecule;
    }
    return found;
  };
  keywords_detail::Apply_Option_Targets(
      targets, text, static_cast<int32_t>(numbers.size()), atom_of,
      [&](int32_t k, int32_t code_name, const Option_Target_Type& t) {
        Set_Codes_Option_Molecular_Crystal(key, mode, numbers[Slot(k)], code_name, t.Bounds, t.Condition, crystal,
                                           selector);
        // A group that names no object goes on through all its atoms whatever fails.
        return !Refinement_Codes_Error();
      });
}

namespace {

/// What an EQUAL name addresses: its code-name index, its atom (place and number), and
/// its molecule number (-1 without "MOL", 0 for all molecules).
struct Equal_Name {
  int32_t code_name = 0;
  int32_t number = 0;
  Atom_Place place;
  int32_t molecule = -1;
};

/// The atom whose label the word names: the free atoms first (first match), else the
/// molecules' atoms (first match within a molecule, the last molecule holding one).
int32_t Equal_Atom(const Molecular_Crystal_Type& c, std::string_view word) {
  const std::string label = keywords_detail::Word_Label(word);
  for (std::size_t i = 0; i < Free_In_Use(c); ++i)
    if (Equal_Text(label, Upper_Case(c.Free_Atoms[i].Label))) return static_cast<int32_t>(i + 1);
  int32_t found = 0;
  for (std::size_t m = 0; m < Molecules_In_Use(c); ++m) {
    const Molecule_Type& mol = c.Mol[m];
    for (std::size_t i = 0; i < Molecule_Atoms_In_Use(mol); ++i) {
      if (Equal_Text(label, Upper_Case(mol.Atom_Name[i]))) {
        found = Number_Of(c, static_cast<int32_t>(m + 1), static_cast<int32_t>(i + 1));
        break;
      }
    }
  }
  return found;
}

/// The molecule number after "MOL" in the word (the first two characters of what follows,
/// read as an integer): -1 without "MOL", 0 when nothing follows. Refused (error set,
/// naming the word) when what follows is not an integer of a molecule the crystal holds.
bool Equal_Molecule(const Molecular_Crystal_Type& c, const std::string& word, int32_t& molecule) {
  const std::string upper = Upper_Case(Pad_Text(word, Refinable_Name_Length));
  const std::size_t p = upper.find("MOL");
  molecule = -1;
  if (p == std::string::npos) return true;
  const std::string field = Pad_Text(Adjust_Left(upper.substr(p + 3)), 5).substr(0, 2);
  if (Len_Trim(field) == 0) {
    molecule = 0;
    return true;
  }
  const std::string digits = Trim_Text(field);
  const bool integer = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char ch) {
    return ch >= '0' && ch <= '9';
  });
  if (!integer) {
    Set_Refinement_Codes_Error("No molecule number after MOL in " + word);
    return false;
  }
  molecule = std::stoi(digits);
  return Molecule_Held(c, molecule, word);
}

/// Reads a name of an EQUAL line; false (error set) when it cannot be used. `father`
/// selects the father's messages.
bool Read_Equal_Name(const Molecular_Crystal_Type& c, const std::string& word, bool father, Equal_Name& out) {
  out.code_name = Code_Name_Index(word);
  if (out.code_name == 0) {
    Set_Refinement_Codes_Error((father ? "Code-name not found for parameter name: " : "Code-name not found for ") +
                               word);
    return false;
  }
  out.number = Equal_Atom(c, word);
  out.place = Place_Of(c, out.number);
  if (out.code_name < 13 && out.number == 0) {
    Set_Refinement_Codes_Error("Incompatible option for parameter name: " + word);
    return false;
  }
  // The molecule number matters only to the body names: an atom label may hold "MOL".
  if (out.code_name >= 13 && !Equal_Molecule(c, word, out.molecule)) return false;
  if ((out.code_name >= 6 && out.code_name <= 12 && out.place.molecule != 0) ||
      (out.code_name >= 13 && out.molecule == -1)) {
    Set_Refinement_Codes_Error("Option no valid");
    return false;
  }
  return true;
}

}  // namespace

void Read_Equal_Relation_Molecular_Crystal(std::string_view text, Molecular_Crystal_Type& crystal) {
  Clear_Refinement_Codes_Error();
  const std::vector<std::string> words = keywords_detail::Equal_Words(text);
  if (words.empty()) return;
  Equal_Name father;
  if (!Read_Equal_Name(crystal, words[0], true, father)) return;
  // The father's quantity, read anew after every removal (removals renumber).
  auto father_quantity = [&]() -> Quantity {
    if (father.code_name == 12) return {};
    if (father.code_name < 13) return Atom_Quantity(crystal, father.place, father.code_name);
    const int32_t m = father.molecule == 0 ? 1 : father.molecule;
    if (m > static_cast<int32_t>(Molecules_In_Use(crystal))) return {};
    return Molecule_Quantity(crystal.Mol[Slot(m)], 0, father.code_name);
  };
  if (father_quantity().code == nullptr || *father_quantity().code == 0) {
    Set_Refinement_Codes_Error("No refinable parameter was selected for " + words[0]);
    return;
  }
  const float father_multiplier = *father_quantity().multiplier;
  auto tie = [&](const Quantity& q, auto&& father_code, float factor) {
    keywords_detail::Tie_To_Father(*q.code, *q.multiplier, factor, father_code,
                                   [&](int32_t code) { Remove_Code_Molecular_Crystal(code, crystal); });
  };
  auto father_code = [&] { return *father_quantity().code; };
  const int32_t n = static_cast<int32_t>(words.size());
  for (int32_t k = 2; k <= n;) {
    const std::string& w = words[Slot(k)];
    if (w.find('_') == std::string::npos) {
      Set_Refinement_Codes_Error("No Oranvel code-name was found for " + w);
      return;
    }
    Equal_Name related;
    if (!Read_Equal_Name(crystal, w, false, related)) return;
    int32_t next = 0;
    const float factor = keywords_detail::Equal_Factor(words, k, father_multiplier, next);
    if (related.code_name == 12) {
      // The six terms follow the same terms of the father's atom, a free atom.
      if (father.code_name >= 13 || father.place.molecule != 0) {
        Set_Refinement_Codes_Error("Option no valid");
        return;
      }
      for (int32_t p = 6; p <= 11; ++p)
        tie(Atom_Quantity(crystal, related.place, p),
            [&] { return *Atom_Quantity(crystal, father.place, p).code; }, factor);
      Constraint_Count += 6;
    } else if (related.code_name < 13) {
      tie(Atom_Quantity(crystal, related.place, related.code_name), father_code, factor);
      ++Constraint_Count;
    } else {
      const std::vector<int32_t> molecules =
          related.molecule == 0 ? Selected_Molecules(crystal, All_Molecules) : std::vector<int32_t>{related.molecule};
      for (int32_t m : molecules) tie(Molecule_Quantity(crystal.Mol[Slot(m)], 0, related.code_name), father_code, factor);
      Constraint_Count += static_cast<int32_t>(molecules.size());
    }
    k = next;
  }
}

namespace {

/// The selector a FIX/VARY word gives: MOL, MOLECULES and the like all molecules (0),
/// MOLm molecule m, any other word the free atoms (-1). Anything else after MOL (MOL2a,
/// MOL1.5) or a molecule the crystal does not hold is refused (false, error set) rather
/// than read as all molecules.
bool Selector_Of(const std::string& word, const Molecular_Crystal_Type& crystal, int32_t& selector) {
  selector = Free_Atoms_Selector;
  if (Upper_Case(word.substr(0, std::min<std::size_t>(3, word.size()))) != "MOL") return true;
  const std::string rest = word.substr(3);
  selector = All_Molecules;
  if (std::all_of(rest.begin(), rest.end(), [](unsigned char ch) { return std::isalpha(ch); })) return true;
  std::vector<float> values;
  std::vector<int32_t> ints;
  int32_t iv = 0;
  GETNUM(rest, values, ints, iv);
  if (iv != 1 || values[0] != static_cast<float>(ints[0]) || ints[0] < 0) {
    Set_Refinement_Codes_Error("No molecule number after MOL in " + word);
    return false;
  }
  if (!Molecule_Held(crystal, ints[0], word)) return false;
  selector = ints[0];
  return true;
}

}  // namespace

void Read_Refinement_Codes_Molecular_Crystal(const File_Lines_Type& lines, int32_t first, int32_t last,
                                             Molecular_Crystal_Type& crystal) {
  Clear_Refinement_Codes_Error();
  for (keywords_detail::Refinement_Line_Type& l : keywords_detail::Refinement_Lines(lines, first, last)) {
    if (!l.Mode.empty()) {
      // The selector word is always consumed.
      std::string word;
      int32_t remaining = 0;
      Cut_First_Word(l.Rest, remaining, word);
      int32_t selector = Free_Atoms_Selector;
      if (!Selector_Of(Trim_Text(word), crystal, selector)) return;
      const auto groups = keywords_detail::Option_Groups(l.Rest, Split_Option_Groups, Option_Group_Words.data(),
                                                         Option_Group_Words.size());
      if (Refinement_Codes_Error()) return;
      for (auto [key, text] : groups) {
        if (key > 0) Cut_First_Word(text);
        Get_Codes_Line_Molecular_Crystal(key, l.Mode, text, crystal, selector);
        if (Refinement_Codes_Error()) return;
      }
    } else if (l.Key == "equa") {
      Read_Equal_Relation_Molecular_Crystal(l.Rest, crystal);
    }
  }
}

}  // namespace orvl
