// refinement_keywords_internal.hpp
// Helpers shared by the sources of the refinement keywords.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/formats/structure_files.hpp"
#include "library/keywords/refinement_keywords.hpp"
#include "library/molecules/molecules.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl::keywords_detail {

/// Cuts `text` into groups at the given positions (from 1; 0 for a name not found): the
/// text before the first position is a group of its own. More than five groups are
/// refused: count 0 and the error set.
void Groups_From_Positions(std::string_view text, std::vector<int32_t> positions, int32_t& count,
                           std::vector<std::string>& groups);

/// The working lines (132 characters, blank-padded) of lines first..last (from 1) that are
/// neither empty nor comments; lines beyond those held are not read.
std::vector<std::string> Working_Lines(const File_Lines_Type& lines, int32_t first, int32_t last);

/// A refinement line as the readers take it: its keyword (first four characters, lower
/// case), "fix" or "var" for FIX and VARY lines (empty otherwise), and the line without
/// its keyword word.
struct Refinement_Line_Type {
  std::string Key;
  std::string Mode;
  std::string Rest;
};
std::vector<Refinement_Line_Type> Refinement_Lines(const File_Lines_Type& lines, int32_t first, int32_t last);

/// The option index (from 1) of an option group whose first four characters, lower case,
/// are one of `words`; 0 otherwise.
int32_t Group_Option(std::string_view group, const std::string_view* words, std::size_t size);

/// One option group of a FIX/VARY line: its option index and its text (132 characters).
struct Option_Group_Type {
  int32_t Option = 0;
  std::string Text;
};

/// The option groups `split` cuts the rest of a FIX/VARY line into, each with the index
/// of its option word among `words` (0 none); empty with the error set when it refuses.
std::vector<Option_Group_Type> Option_Groups(std::string_view rest,
                                             void (*split)(std::string_view, int32_t&, std::vector<std::string>&),
                                             const std::string_view* words, std::size_t size);

/// The words of an option group; empty with the error set when it holds more than thirty.
std::vector<std::string> Group_Words(std::string_view text);

/// True when GETNUM finds exactly one number in `word`.
bool Is_Number_Word(std::string_view word);

/// The trimmed words of an EQUAL line (after its keyword); empty with the error set when
/// the line holds more than thirty words or fewer than two, or its first word no `marker`.
std::vector<std::string> Equal_Words(std::string_view text, char marker = '_');

/// The label a word names: the six characters after its first "_" (its first six without
/// one), upper case.
std::string Word_Label(std::string_view word);

/// Index (from 1) of the entry of `table` equal (ignoring case and trailing blanks) to
/// `word` up to and including its first "_"; 0 when none or without "_".
int32_t Prefix_Index(std::string_view word, const std::string_view* table, std::size_t size);

/// The factor of the related word k (from 1): the number of word k + 1 when it is one
/// (next = k + 2), else `fallback` (next = k + 1).
float Equal_Factor(const std::vector<std::string>& words, int32_t k, float fallback, int32_t& next);

/// The code-removal rule on one code field: code n becomes 0 with multiplier 0 (noted in
/// `held`), a higher code drops by one.
inline void Remove_Code_Field(int32_t n, int32_t& code, float& multiplier, bool& held) {
  if (code == n) {
    code = 0;
    multiplier = 0.0f;
    held = true;
  } else if (code > n) {
    --code;
  }
}

/// Ties one quantity (its code and multiplier) to the father's entry, `father_code()`
/// read after any removal: a quantity holding another code first loses it through
/// `remove(code)`; one that already follows the father's entry only takes its factor
/// (removing that code would delete the father's own entry).
template <class Father_Code, class Remove>
void Tie_To_Father(int32_t& code, float& multiplier, float factor, Father_Code&& father_code, Remove&& remove) {
  if (code != 0 && code != father_code()) remove(code);
  multiplier = factor;
  code = father_code();
}

/// Walks the related words of an EQUAL line from word 2 on: each needs a "_", an object
/// (`object_of`, 0 when none) and a code name (`code_name_of`, 0 when none); its factor is
/// the number written after it, else `father_multiplier()`. tie(object, code_name, factor,
/// word) returns false to end the line; a word that fails ends it with the error set.
template <class Object_Of, class Code_Name_Of, class Multiplier, class Tie>
void For_Each_Related_Word(const std::vector<std::string>& words, Object_Of&& object_of,
                           Code_Name_Of&& code_name_of, Multiplier&& father_multiplier, Tie&& tie) {
  const int32_t n = static_cast<int32_t>(words.size());
  for (int32_t k = 2; k <= n;) {
    const std::string& w = words[static_cast<std::size_t>(k - 1)];
    if (w.find('_') == std::string::npos) {
      Set_Refinement_Codes_Error("No Oranvel code-name was found for " + w);
      return;
    }
    const int32_t object = object_of(w);
    if (object == 0) {
      Set_Refinement_Codes_Error(" Atom label not found for " + w);
      return;
    }
    const int32_t code_name = code_name_of(w);
    if (code_name == 0) {
      Set_Refinement_Codes_Error("Code-name not found for " + w);
      return;
    }
    int32_t next = 0;
    const float factor = Equal_Factor(words, k, father_multiplier(), next);
    if (!tie(object, code_name, factor, w)) return;
    k = next;
  }
}

/// Index (1..21) of the Atom_Code_Names prefix that begins `word` up to its first "_";
/// 0 when none.
int32_t Code_Name_Index(std::string_view word);

/// Applies the targets of one option group of the line `text`: a group that names no
/// object goes to objects 1..count; otherwise each named object (found by atom_of, 0 when
/// none), with the code name its word begins with when the word holds a "_".
/// apply(object, code_name, target) returns false to stop after a named target.
/// `code_name_of(word)` gives the index of the word's prefix (0 when none).
template <class Code_Name_Of, class Atom_Of, class Apply>
void Apply_Option_Targets(const std::vector<Option_Target_Type>& targets, std::string_view text, int32_t count,
                          Code_Name_Of&& code_name_of, Atom_Of&& atom_of, Apply&& apply) {
  if (targets.size() == 1 && targets[0].Name.empty()) {
    for (int32_t i = 1; i <= count; ++i) apply(i, 0, targets[0]);
    return;
  }
  for (const Option_Target_Type& t : targets) {
    int32_t code_name = 0;
    if (t.Name.find('_') != std::string::npos) {
      code_name = code_name_of(t.Name);
      if (code_name == 0) {
        Set_Refinement_Codes_Error("Code-name not found for " + t.Name);
        return;
      }
    }
    const int32_t object = atom_of(t.Name);
    if (object == 0) {
      Set_Refinement_Codes_Error(" Atom label not found for " + Strip_Text(text));
      return;
    }
    if (!apply(object, code_name, t)) return;
  }
}

/// The same with the prefixes of Atom_Code_Names.
template <class Atom_Of, class Apply>
void Apply_Option_Targets(const std::vector<Option_Target_Type>& targets, std::string_view text, int32_t count,
                          Atom_Of&& atom_of, Apply&& apply) {
  Apply_Option_Targets(
      targets, text, count, [](std::string_view w) { return Code_Name_Index(w); }, atom_of, apply);
}

/// Code, multiplier and value of one refinable quantity of a model record.
struct Quantity_Ref {
  int32_t* code = nullptr;
  float* multiplier = nullptr;
  float* value = nullptr;
};

/// The quantity of an atom that code-name index 1..11 names; empty for any other index.
Quantity_Ref Atom_Quantity_Of(Atom_Site_Type& a, int32_t code_name);

/// The quantity that code-name index 1..5 (of atom `atom`, from 1) or 13..18 (the body)
/// of a molecule names; empty for any other index or an atom the molecule does not hold.
Quantity_Ref Molecule_Quantity_Of(Molecule_Type& m, int32_t atom, int32_t code_name);

/// Frees coordinate i (0..2) of atom `a` (number `number`, its entries' owner) under the
/// symmetry of its site.
void Vary_Atom_Coordinate(Atom_Site_Type& a, int32_t number, std::size_t i, const std::array<float, 3>& bounds,
                          int32_t condition, const Space_Group_Type& group);
/// Frees the occupancy (code-name 5) or Biso (4) of atom `a`.
void Vary_Atom_Scalar(Atom_Site_Type& a, int32_t number, int32_t code_name, const std::array<float, 3>& bounds,
                      int32_t condition);
/// Frees the six displacement terms of atom `a` under the symmetry of its site.
void Vary_Atom_Betas(Atom_Site_Type& a, int32_t number, const std::array<float, 3>& bounds, int32_t condition,
                     const Space_Group_Type& group);
/// Frees displacement term i (0..5) of atom `a` alone.
void Vary_Atom_One_Beta(Atom_Site_Type& a, int32_t number, std::size_t i, const std::array<float, 3>& bounds,
                        int32_t condition, const Space_Group_Type& group);

/// Frees coordinate i (0..2) of atom `atom` (from 1) of a molecule under the symmetry of
/// its site (found from fractional coordinates, converted with `cell` where needed); its
/// entry gets `name` and `owner`.
void Vary_Molecule_Coordinate(Molecule_Type& m, int32_t atom, std::size_t i, const std::string& name, int32_t owner,
                              const std::array<float, 3>& bounds, int32_t condition, const Space_Group_Type& group,
                              const Cell_Type* cell);

/// Calls f(code, multiplier) for every refinement code field of an atom: positions,
/// occupancy, Biso, the six displacement terms.
template <class F>
void For_Each_Atom_Code(Atom_Site_Type& atom, F&& f) {
  for (std::size_t i = 0; i < 3; ++i) f(atom.Pos_Code[i], atom.Pos_Multiplier[i]);
  f(atom.Occ_Code, atom.Occ_Multiplier);
  f(atom.Biso_Code, atom.Biso_Multiplier);
  for (std::size_t i = 0; i < 6; ++i) f(atom.Aniso_Code[i], atom.Aniso_Multiplier[i]);
}

/// Refuses (error set) when `needed` more entries do not fit in the vector.
bool Room_For(int32_t needed, const std::string& name);

/// Fills entry k (within the capacity) for a parameter of owner `owner`.
void Fill_Entry(int32_t k, float value, const std::string& name, const std::array<float, 3>& bounds,
                int32_t condition, int32_t owner);

/// The atoms of a molecule whose per-atom arrays are all held: at most N_Atoms.
inline std::size_t Molecule_Atoms_In_Use(const Molecule_Type& m) {
  std::size_t n = static_cast<std::size_t>(std::max(m.N_Atoms, 0));
  for (std::size_t size : {m.Atom_Coords.size(), m.Atom_Coord_Codes.size(), m.Atom_Coord_Refs.size(),
                           m.Atom_Biso.size(), m.Atom_Biso_Code.size(), m.Atom_Biso_Ref.size(), m.Atom_Occ.size(),
                           m.Atom_Occ_Code.size(), m.Atom_Occ_Ref.size()})
    n = std::min(n, size);
  return n;
}

/// Visits every refinable quantity of a molecule as f(value, code, multiplier): for each
/// atom its three coordinates, Biso and occupancy, then the body: centre, orientation
/// angles, T (6), L (6) and S (S11, S12, ..., S33). The record keeps the code of a
/// quantity in its integer "Refs" field and the multiplier in its real "Codes" field.
template <class F>
void For_Each_Molecule_Quantity(Molecule_Type& m, F&& f) {
  const std::size_t n = Molecule_Atoms_In_Use(m);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < 3; ++k) f(m.Atom_Coords[i][k], m.Atom_Coord_Refs[i][k], m.Atom_Coord_Codes[i][k]);
    f(m.Atom_Biso[i], m.Atom_Biso_Ref[i], m.Atom_Biso_Code[i]);
    f(m.Atom_Occ[i], m.Atom_Occ_Ref[i], m.Atom_Occ_Code[i]);
  }
  for (std::size_t k = 0; k < 3; ++k) f(m.Centre[k], m.Centre_Refs[k], m.Centre_Codes[k]);
  for (std::size_t k = 0; k < 3; ++k) f(m.Orient_Angles[k], m.Orient_Refs[k], m.Orient_Codes[k]);
  for (std::size_t k = 0; k < 6; ++k) f(m.T_Tensor[k], m.T_Refs[k], m.T_Codes[k]);
  for (std::size_t k = 0; k < 6; ++k) f(m.L_Tensor[k], m.L_Refs[k], m.L_Codes[k]);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) f(m.S_Tensor[i][j], m.S_Refs[i][j], m.S_Codes[i][j]);
}

}  // namespace orvl::keywords_detail
