// refinement_keywords_magnetic.cpp
// VARY, FIX and EQUAL lines of magnetic structures: which moment components (real and
// imaginary, crystal-frame or spherical), phases and basis coefficients of the magnetic
// atoms are free, fixed or tied, and the same for the magnetic-domain populations.
#include "library/keywords/refinement_keywords.hpp"
#include "library/keywords/refinement_keywords_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {


namespace {

// Turns refinement lines into codes and multipliers on the magnetic atoms and domain populations,
// while names, values and bounds go into the shared refinable vector. The reader at the end sends
// each option group through a Get_Codes_Line function to a Set_Codes_Option function, which adds
// or removes entries, and sends EQUAL lines to the functions that tie quantities to a father.
// Codes are entry numbers from 1, so removing an entry lowers all higher codes; atoms and domains
// share one numbering and therefore travel together through the calls. Failures are reported
// through a shared error state, and changes made before a failure stay in place.
constexpr int32_t Phase_Code_Name = 13;
constexpr int32_t First_Coefficient_Code_Name = 14;
constexpr int32_t Last_Varied_Code_Name = 22;  // C9_: C10_..C12_ are never freed by a line
// Option number of a domain group; 1 to 3 select parts of the atomic moments.
constexpr int32_t Magd_Option = 4;

using Magnetic_Ref = keywords_detail::Quantity_Ref;

/// The magnetic atoms in use: at most Atom_Count, never beyond the records held.
std::size_t Magnetic_Atoms_In_Use(const Magnetic_Atom_Site_List_Type& atoms) {
  // The negative count is cut to 0 before the cast, which would otherwise turn it into a huge
  // number and select all records held.
  return std::min(static_cast<std::size_t>(std::max(atoms.Atom_Count, 0)), atoms.Atoms.size());
}

/// The parameter that code-name index 1..25 names in coefficient set `set` (from 1).
Magnetic_Ref Parameter_Of(Magnetic_Atom_Site_Type& a, int32_t set, int32_t code_name) {
  // `set` is used as an index without a check, so it has to come from Set_Of and be other than 0.
  const std::size_t s = Slot(set);
  if (code_name >= 1 && code_name <= 12) {
    // The twelve component names run in threes: real and imaginary crystal-frame, then real and
    // imaginary spherical. For name 11, (11 - 1) % 6 = 4 makes it imaginary, 11 >= 7 makes it
    // spherical, and (11 - 1) % 3 = 1 picks the second component.
    const bool imaginary = (code_name - 1) % 6 >= 3;
    const bool spherical = code_name >= 7;
    const std::size_t i = static_cast<std::size_t>((code_name - 1) % 3);
    // Both frames point to the same code and multiplier and differ only in the value. Once name 4
    // is free, name 10 of the same atom and set counts as coded too.
    if (imaginary)
      return {&a.Coef_Im_Code[s][i], &a.Coef_Im_Multiplier[s][i],
              spherical ? &a.Coef_Im_Spherical[s][i] : &a.Coef_Im[s][i]};
    return {&a.Coef_Re_Code[s][i], &a.Coef_Re_Multiplier[s][i],
            spherical ? &a.Coef_Re_Spherical[s][i] : &a.Coef_Re[s][i]};
  }
  if (code_name == Phase_Code_Name) return {&a.Coef_Phase_Code[s], &a.Coef_Phase_Multiplier[s], &a.Coef_Phase[s]};
  if (code_name >= First_Coefficient_Code_Name && code_name <= 25) {
    // Name 14 gives index 0 and name 25 gives index 11.
    const std::size_t f = Slot(code_name - First_Coefficient_Code_Name + 1);
    return {&a.Basis_Coef_Code[s][f], &a.Basis_Coef_Multiplier[s][f], &a.Basis_Coef[s][f]};
  }
  // Reached for an index outside 1..25. The callers dereference the result at once, so the index
  // must be in range before it gets here.
  return {};
}

/// The coefficient set of atom `number` (from 1) that the lines address; 0 (error set,
/// naming the atom) when its Propagation_Index lies outside 1..12.
int32_t Set_Of(const Magnetic_Atom_Site_Type& a) {
  if (a.Propagation_Index >= 1 && a.Propagation_Index <= Max_Magnetic_Coef_Sets) return a.Propagation_Index;
  Set_Refinement_Codes_Error("Propagation index " + std::to_string(a.Propagation_Index) + " of magnetic atom " +
                             Trim_Text(a.Label) + " is outside 1.." + std::to_string(Max_Magnetic_Coef_Sets));
  return 0;
}

/// Number (from 1) of the first magnetic atom whose label equals the label the word
/// names; 0 when none.
int32_t Atom_Of_Word(std::string_view word, const Magnetic_Atom_Site_List_Type& atoms) {
  const std::string name = keywords_detail::Word_Label(word);
  const std::size_t count = Magnetic_Atoms_In_Use(atoms);
  for (std::size_t i = 0; i < count; ++i)
    if (Equal_Text(name, Upper_Case(atoms.Atoms[i].Label))) return static_cast<int32_t>(i + 1);
  return 0;
}

// The result counts from 1, and 0 means that no code-name matches, which is the meaning the
// callers test for.
int32_t Magnetic_Code_Name_Index(std::string_view word) {
  return keywords_detail::Prefix_Index(word, Magnetic_Code_Names.data(), Magnetic_Code_Names.size());
}

/// The domains in use (0 with the error set when the record is asked for more than it holds).
int32_t Domains_In_Use(const Magnetic_Domain_Type& d, bool& ok) {
  // Too many domains is an error, while a negative number simply counts as none. `ok` is needed
  // because a returned 0 is also a valid count.
  ok = d.N_Domains <= Max_Mag_Domains;
  if (!ok) {
    Set_Refinement_Codes_Error("Number of magnetic domains " + std::to_string(d.N_Domains) + " exceeds " +
                               std::to_string(Max_Mag_Domains));
    return 0;
  }
  return std::max(d.N_Domains, 0);
}

/// Populations per domain: two with chirality, one otherwise.
int32_t Populations_Per_Domain(const Magnetic_Domain_Type& d) { return d.Chiral ? 2 : 1; }

/// Calls f(code, multiplier) for every code of every magnetic atom, in all twelve sets.
template <class F>
void For_Each_Magnetic_Code(Magnetic_Atom_Site_List_Type& atoms, F&& f) {
  const std::size_t count = Magnetic_Atoms_In_Use(atoms);
  for (std::size_t i = 0; i < count; ++i) {
    Magnetic_Atom_Site_Type& a = atoms.Atoms[i];
    // Covers all sets and not just the one Propagation_Index addresses: a code left behind in
    // another set would point to the wrong entry after a renumbering.
    for (std::size_t s = 0; s < static_cast<std::size_t>(Max_Magnetic_Coef_Sets); ++s) {
      for (std::size_t c = 0; c < 3; ++c) f(a.Coef_Re_Code[s][c], a.Coef_Re_Multiplier[s][c]);
      for (std::size_t c = 0; c < 3; ++c) f(a.Coef_Im_Code[s][c], a.Coef_Im_Multiplier[s][c]);
      f(a.Coef_Phase_Code[s], a.Coef_Phase_Multiplier[s]);
      for (std::size_t c = 0; c < static_cast<std::size_t>(Max_Basis_Functions); ++c)
        f(a.Basis_Coef_Code[s][c], a.Basis_Coef_Multiplier[s][c]);
    }
  }
}

/// Calls f(code, multiplier) for both populations of every domain the record holds (at
/// most 24): a code left in a second population must follow renumbering too.
template <class F>
void For_Each_Population_Code(Magnetic_Domain_Type& d, F&& f) {
  // Clamps where Domains_In_Use would report an error, so a walk over the codes always runs within
  // the arrays and leaves the error state alone.
  const std::size_t count = static_cast<std::size_t>(std::clamp(d.N_Domains, 0, Max_Mag_Domains));
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t p = 0; p < 2; ++p) f(d.Population_Codes[i][p], d.Population_Multipliers[i][p]);
}

/// The code-removal rule over the magnetic atoms and the domains, either of them absent.
void Remove_Code(int32_t n, Magnetic_Atom_Site_List_Type* atoms, Magnetic_Domain_Type* domains) {
  // `n` is taken by value on purpose of use: callers pass a code that lives in the very records
  // changed here, and through a reference it would turn to 0 at the first match.
  bool held = false;
  // Zeroes every holder of the code, so fixing one quantity also fixes all those tied to it.
  auto zero = [&](int32_t& code, float& multiplier) {
    if (code != n) return;
    code = 0;
    multiplier = 0.0f;
    held = true;
  };
  auto lower = [&](int32_t& code, float&) {
    if (code > n) --code;
  };
  // Both zeroing walks must finish before any code is lowered; otherwise a code n + 1 would become
  // n and be zeroed as well. With n = 3, the codes 2, 3, 4, 3 become 2, 0, 4, 0 and then 2, 0, 3,
  // 0.
  if (atoms) For_Each_Magnetic_Code(*atoms, zero);
  if (domains) For_Each_Population_Code(*domains, zero);
  if (atoms) For_Each_Magnetic_Code(*atoms, lower);
  if (domains) For_Each_Population_Code(*domains, lower);
  // Runs once, however many quantities shared the entry, and not at all when none of them held it.
  if (held) Delete_Refinable_Parameter(n);
}

/// Code-name indices an option (1 real part, 2 imaginary part, 3 both) acts on.
std::vector<int32_t> Option_Parameters(int32_t option) {
  // Options reach only the crystal-frame names 1 to 6; the spherical ones have to be given by
  // code-name.
  if (option == 1) return {1, 2, 3};
  if (option == 2) return {4, 5, 6};
  return {1, 2, 3, 4, 5, 6};
}

/// The population a domain EQUAL word names: the word up to 8 characters past its first
/// lower-case "d", against the labels; the last domain holding a match wins, within a
/// domain the first population. {0, 0} when none.
std::pair<int32_t, int32_t> Population_Of_Word(const std::string& word, const Magnetic_Domain_Type& d,
                                               int32_t domains) {
  // With the "d" at index 2 the first 11 characters are kept. Without a "d", find returns npos and
  // the unsigned sum wraps round to 8, so the first eight characters are compared.
  const std::size_t kd = word.find('d');
  const std::string name = Upper_Case(word.substr(0, std::min(word.size(), kd + 1 + 8)));
  std::pair<int32_t, int32_t> found{0, 0};
  for (int32_t i = 1; i <= domains; ++i) {
    for (int32_t p = 1; p <= Populations_Per_Domain(d); ++p) {
      if (Equal_Text(name, Upper_Case(d.Dom_Labels[Slot(i)][Slot(p)]))) {
        found = {i, p};
        // Leaves the loop over populations only; the search goes on with the next domain, which is
        // how a later match replaces an earlier one.
        break;
      }
    }
  }
  return found;
}

}  // namespace

// A null `domains` is skipped, so its codes are not renumbered. Pass the record whenever its
// populations may hold codes, or they will point to other entries afterwards.
void Remove_Code_Magnetic(int32_t n, Magnetic_Atom_Site_List_Type& atoms, Magnetic_Domain_Type* domains) {
  Remove_Code(n, &atoms, domains);
}

// The same removal seen from the domains; here it is the atoms that may be absent, with the same
// consequence for their codes.
void Remove_Code_Magnetic_Domains(int32_t n, Magnetic_Domain_Type& domains, Magnetic_Atom_Site_List_Type* atoms) {
  Remove_Code(n, atoms, &domains);
}

// Resets the codes and multipliers of the domains in use only; the refinable vector and the codes
// of the atoms stay as they are.
void Clear_Refinement_Codes(Magnetic_Domain_Type& domains) {
  For_Each_Population_Code(domains, [](int32_t& code, float& multiplier) {
    code = 0;
    multiplier = 0.0f;
  });
}

// ----------------------------------------------------------------------------
// Magnetic atoms
// ----------------------------------------------------------------------------

void Split_Option_Groups_Magnetic(std::string_view text, int32_t& count, std::vector<std::string>& groups) {
  Clear_Refinement_Codes_Error();
  // Text beyond 150 characters is ignored, so an option word there is not found.
  const std::string line(text.substr(0, std::min(text.size(), std::size_t{150})));
  // The upper-case copy serves the search alone. The groups are cut from `line`, so labels keep
  // their case; this relies on both strings having the same length.
  const std::string upper = Upper_Case(line);
  std::vector<int32_t> positions;
  // Gives one position per option word, in the order of the table and counted from 1, so that 0
  // can stand for a word that is absent.
  for (std::string_view stem : Magnetic_Option_Words) {
    const std::size_t p = upper.find(stem);
    if (p == std::string::npos) {
      positions.push_back(0);
      continue;
    }
    // A code-name that holds the stem (the ten characters of its word hold "_") is no option.
    const std::size_t end = std::min(upper.find(' ', p), p + 10);
    const bool name = upper.substr(p, end - p).find('_') != std::string::npos;
    positions.push_back(name ? 0 : static_cast<int32_t>(p + 1));
  }
  keywords_detail::Groups_From_Positions(line, positions, count, groups);
  for (int32_t g = 0; g < count; ++g) groups[static_cast<std::size_t>(g)] = Adjust_Left(groups[static_cast<std::size_t>(g)]);
}

void Set_Codes_Option_Magnetic(int32_t option, std::string_view mode, int32_t atom, int32_t code_name,
                               const std::array<float, 3>& bounds, int32_t condition,
                               Magnetic_Atom_Site_List_Type& atoms, Magnetic_Domain_Type* domains) {
  Clear_Refinement_Codes_Error();
  // Must come before the atom is looked up, because `atom` counts from 1 and is used as an index
  // right after.
  if (atom < 1 || static_cast<std::size_t>(atom) > Magnetic_Atoms_In_Use(atoms)) {
    Set_Refinement_Codes_Error("Number of atom no defined");
    return;
  }
  Magnetic_Atom_Site_Type& a = atoms.Atoms[Slot(atom)];
  const int32_t set = Set_Of(a);
  if (set == 0) return;
  if (mode == "fix") {
    std::vector<int32_t> selected;
    if (option > 3) {
      Set_Refinement_Codes_Error("Incompatible information for this type of variable ");
      return;
    }
    // An option of 1 to 3 takes precedence and the code-name is not looked at; option 0 means that
    // the code-name picks a single parameter.
    if (option >= 1) {
      selected = Option_Parameters(option);
    } else if (code_name == 0) {
      Set_Refinement_Codes_Error("Option not defined");
      return;
    } else if (code_name == Last_Varied_Code_Name + 1) {
      Set_Refinement_Codes_Error("Option not defined for this type of variable ");
      return;
    } else if (code_name <= Last_Varied_Code_Name) {
      selected = {code_name};
    }
    // If parameters 1 and 2 hold codes 4 and 6, removing 4 lowers the other to 5, and 5 is what
    // the next step reads. A parameter tied to an earlier one already reads 0 and is skipped.
    for (int32_t p : selected) {
      const int32_t code = *Parameter_Of(a, set, p).code;  // read anew: removals renumber
      if (code != 0) Remove_Code_Magnetic(code, atoms, domains);
    }
    return;
  }
  // Any mode other than "fix" and "var" ends here without an error, once the atom and its set have
  // been checked.
  if (mode != "var") return;
  std::vector<int32_t> selected;
  if (option > 3 || (option == 0 && code_name > Last_Varied_Code_Name)) {
    Set_Refinement_Codes_Error("Option Not defined by this type of variables");
    return;
  }
  if (option == 0 && code_name == 0) {
    Set_Refinement_Codes_Error("Option not defined");
    return;
  }
  // With option 3 all six crystal-frame components are selected; with option 0 the vector holds
  // just the named one.
  selected = option >= 1 ? Option_Parameters(option) : std::vector<int32_t>{code_name};
  for (int32_t p : selected) {
    const Magnetic_Ref r = Parameter_Of(a, set, p);
    // A parameter that already has a code keeps it, so varying it again adds no second entry and
    // does not undo a tie.
    if (*r.code != 0) continue;
    const std::string name =
        Trim_Text(Magnetic_Code_Names[Slot(p)]) + Trim_Text(a.Label);
    // The name is built from prefix and label and cut as in the listings, which find the father of
    // a constraint by comparing names. The atom number is passed along as the owner of the entry.
    const int32_t k = Add_Refinable_Parameter(*r.value, name.substr(0, Refinable_Name_Length), bounds, condition, atom);
    // A result of 0 means no entry was added, so code and multiplier stay untouched. Components
    // freed earlier in this loop remain free.
    if (k == 0) return;
    *r.multiplier = 1.0f;
    *r.code = k;
  }
}

void Get_Codes_Line_Magnetic(int32_t option, std::string_view mode, std::string_view text,
                             Magnetic_Atom_Site_List_Type& atoms, Magnetic_Domain_Type* domains) {
  Clear_Refinement_Codes_Error();
  const std::vector<Option_Target_Type> targets = Read_Option_Group(text);
  if (Refinement_Codes_Error()) return;
  // The shared helper gets what is particular to magnetic atoms: their number, the lookup of
  // code-names and labels, and the action for one target. That action returns false once an error
  // is set.
  keywords_detail::Apply_Option_Targets(
      targets, text, static_cast<int32_t>(Magnetic_Atoms_In_Use(atoms)), Magnetic_Code_Name_Index,
      [&](const std::string& name) { return Atom_Of_Word(name, atoms); },
      [&](int32_t atom, int32_t code_name, const Option_Target_Type& t) {
        Set_Codes_Option_Magnetic(option, mode, atom, code_name, t.Bounds, t.Condition, atoms, domains);
        return !Refinement_Codes_Error();
      });
}

void Read_Equal_Relation_Magnetic(std::string_view text, Magnetic_Atom_Site_List_Type& atoms,
                                  Magnetic_Domain_Type* domains) {
  Clear_Refinement_Codes_Error();
  const std::vector<std::string> words = keywords_detail::Equal_Words(text);
  if (words.empty()) return;
  auto word = [&](int32_t k) { return words[Slot(k)]; };
  const std::string father_word = word(1);
  // The first word names the father. It is checked step by step, for atom, code-name, set,
  // permitted name and existing code, and nothing is changed until all of these hold.
  const int32_t father = Atom_Of_Word(father_word, atoms);
  if (father == 0) {
    Set_Refinement_Codes_Error(" Atom label not found for " + Strip_Text(text));
    return;
  }
  const int32_t father_name = Magnetic_Code_Name_Index(father_word);
  if (father_name == 0) {
    Set_Refinement_Codes_Error("Code-name not found for parameter name: " + father_word);
    return;
  }
  const int32_t father_set = Set_Of(atoms.Atoms[Slot(father)]);
  if (father_set == 0) return;
  // The names that no line can free cannot serve as fathers either.
  if (father_name > Last_Varied_Code_Name) {
    Set_Refinement_Codes_Error("Incompatible Code-name for parameter name: " + father_word);
    return;
  }
  // Looks the father up anew on each call, because removing the old entry of a related parameter
  // can renumber it: if the child held 2 and the father 5, the father holds 4 after the removal.
  auto father_ref = [&] { return Parameter_Of(atoms.Atoms[Slot(father)], father_set, father_name); };
  // The father has to be varied by an earlier line, since a tie shares an existing entry and does
  // not create one.
  if (*father_ref().code == 0) {
    Set_Refinement_Codes_Error("No refinable parameter was selected for " + father_word);
    return;
  }
  keywords_detail::For_Each_Related_Word(
      words, [&](const std::string& w) { return Atom_Of_Word(w, atoms); }, Magnetic_Code_Name_Index,
      [&] { return *father_ref().multiplier; },
      [&](int32_t atom, int32_t code_name, float factor, const std::string&) {
        // The related parameter sits in its own atom's set: that is the one the listing
        // and the carry-back read.
        const int32_t set = Set_Of(atoms.Atoms[Slot(atom)]);
        if (set == 0) return false;
        // Holds pointers into the atom record; they stay valid during the removal below, which
        // changes codes in place and moves no records.
        const Magnetic_Ref child = Parameter_Of(atoms.Atoms[Slot(atom)], set, code_name);
        // The father's code is handed over as a function and not as a number, so that it can be
        // read after the child's own entry is gone.
        keywords_detail::Tie_To_Father(
            *child.code, *child.multiplier, factor, [&] { return *father_ref().code; },
            [&](int32_t code) { Remove_Code_Magnetic(code, atoms, domains); });
        // Counts one relation per tied word, not per line; this is the number the constraint
        // headings print.
        ++Constraint_Count;
        return true;
      });
}

// ----------------------------------------------------------------------------
// Magnetic-domain populations
// ----------------------------------------------------------------------------

void Set_Codes_Option_Magnetic_Domains(int32_t option, std::string_view mode, int32_t domain, int32_t population,
                                       const std::array<float, 3>& bounds, int32_t condition,
                                       Magnetic_Domain_Type& domains, Magnetic_Atom_Site_List_Type* atoms) {
  Clear_Refinement_Codes_Error();
  bool ok = true;
  const int32_t count = Domains_In_Use(domains, ok);
  if (!ok) return;
  if (domain < 1 || domain > count) {
    Set_Refinement_Codes_Error("Number of domains no defined");
    return;
  }
  // The second population exists only with chirality; without it, number 2 is refused although the
  // record has room for it.
  if (population < 1 || population > Populations_Per_Domain(domains)) {
    Set_Refinement_Codes_Error("Number of population no defined");
    return;
  }
  // An unknown mode returns before the option is looked at, so it raises no error even with a
  // wrong option.
  if (mode != "fix" && mode != "var") return;
  // Option 1 is accepted and does nothing; any other number except Magd_Option is an error.
  if (option == 1) return;
  if (option != Magd_Option) {
    Set_Refinement_Codes_Error("Option not defined");
    return;
  }
  int32_t& code = domains.Population_Codes[Slot(domain)][Slot(population)];
  float& multiplier = domains.Population_Multipliers[Slot(domain)][Slot(population)];
  if (mode == "fix") {
    // `code` refers into the record that the call changes; this works because the removal takes
    // its number by value.
    if (code != 0) Remove_Code_Magnetic_Domains(code, domains, atoms);
    return;
  }
  // As for the atoms, a population that already has a code is left alone.
  if (code != 0) return;
  const std::string name = Trim_Text(domains.Dom_Labels[Slot(domain)][Slot(population)]);
  // The entry is named after the population label and has owner 0, since no atom belongs to it.
  const int32_t k = Add_Refinable_Parameter(domains.Populations[Slot(domain)][Slot(population)], name, bounds,
                                            condition, 0);
  if (k == 0) return;
  multiplier = 1.0f;
  code = k;
}

void Get_Codes_Line_Magnetic_Domains(int32_t option, std::string_view mode, std::string_view text,
                                     Magnetic_Domain_Type& domains, Magnetic_Atom_Site_List_Type* atoms) {
  Clear_Refinement_Codes_Error();
  bool ok = true;
  const int32_t count = Domains_In_Use(domains, ok);
  if (!ok) return;
  const int32_t np = Populations_Per_Domain(domains);
  // A blank group stands for all populations in use. Those varied this way get zero bounds, zero
  // step and condition 0, unlike the ones named on the line.
  if (Len_Trim(text) == 0) {
    for (int32_t d = 1; d <= count; ++d)
      for (int32_t p = 1; p <= np; ++p)
        Set_Codes_Option_Magnetic_Domains(option, mode, d, p, {0.0f, 0.0f, 0.0f}, 0, domains, atoms);
    return;
  }
  const std::vector<std::string> words = keywords_detail::Group_Words(text);
  if (Refinement_Codes_Error()) return;
  // A population varied through a group gets the bounds 0 and 1, step 0.01, condition 1;
  // numbers written on the group play no part.
  for (int32_t d = 1; d <= count; ++d)
    for (int32_t p = 1; p <= np; ++p)
      for (const std::string& w : words)
        if (Equal_Text(Upper_Case(domains.Dom_Labels[Slot(d)][Slot(p)]), Upper_Case(w)))
          Set_Codes_Option_Magnetic_Domains(option, mode, d, p, {0.0f, 1.0f, 0.01f}, 1, domains, atoms);
}

void Read_Equal_Relation_Magnetic_Domains(std::string_view text, Magnetic_Domain_Type& domains,
                                          Magnetic_Atom_Site_List_Type* atoms) {
  Clear_Refinement_Codes_Error();
  bool ok = true;
  const int32_t count = Domains_In_Use(domains, ok);
  if (!ok) return;
  const std::vector<std::string> words = keywords_detail::Equal_Words(text, 'd');
  if (words.empty()) return;
  const int32_t n = static_cast<int32_t>(words.size());
  const auto [fd, fp] = Population_Of_Word(words[0], domains, count);
  // A father that names no population has code 0 and multiplier 0: the related
  // populations are fixed, with their factors.
  auto father_code = [&, fd = fd, fp = fp] {
    return fd == 0 ? 0 : domains.Population_Codes[Slot(fd)][Slot(fp)];
  };
  const float father_multiplier = fd == 0 ? 0.0f : domains.Population_Multipliers[Slot(fd)][Slot(fp)];
  // The step is left out of the loop header because a related word may be followed by its factor;
  // Equal_Factor sets `next`, which has to lie beyond `k` for the loop to end.
  for (int32_t k = 2; k <= n;) {
    const std::string& w = words[Slot(k)];
    // A related word must contain a lower-case "d" to count as a population. Relations made before
    // a word that fails stay in force.
    if (w.find('d') == std::string::npos) {
      Set_Refinement_Codes_Error("No Oranvel code-name was found for " + w);
      return;
    }
    const auto [d, p] = Population_Of_Word(w, domains, count);
    if (d == 0) {
      Set_Refinement_Codes_Error("Population label not found for " + w);
      return;
    }
    int32_t next = 0;
    const float factor = keywords_detail::Equal_Factor(words, k, father_multiplier, next);
    keywords_detail::Tie_To_Father(domains.Population_Codes[Slot(d)][Slot(p)],
                                   domains.Population_Multipliers[Slot(d)][Slot(p)], factor, father_code,
                                   [&](int32_t code) { Remove_Code_Magnetic_Domains(code, domains, atoms); });
    ++Constraint_Count;
    k = next;
  }
}

// ----------------------------------------------------------------------------
// The reader
// ----------------------------------------------------------------------------

void Read_Refinement_Codes_Magnetic(const File_Lines_Type& lines, int32_t first, int32_t last,
                                    Magnetic_Atom_Site_List_Type& atoms, Magnetic_Domain_Type& domains) {
  Clear_Refinement_Codes_Error();
  // Lives outside the loop because an EQUAL line names no option of its own; it follows the last
  // group of the VARY and FIX lines above it. With none before it, 0 sends it to the atoms.
  int32_t last_option = 0;  // the option of the last group read: magd sends EQUAL to the domains
  static constexpr std::array<std::string_view, 4> words = {"rxyz", "ixyz", "mxyz", "magd"};
  for (keywords_detail::Refinement_Line_Type& l : keywords_detail::Refinement_Lines(lines, first, last)) {
    if (!l.Mode.empty()) {
      const auto groups = keywords_detail::Option_Groups(l.Rest, Split_Option_Groups_Magnetic, words.data(), words.size());
      if (Refinement_Codes_Error()) return;
      // The group is copied out, so cutting its first word below does not alter the list.
      for (auto [option, text] : groups) {
        last_option = option;
        if (option == Magd_Option) {
          Get_Codes_Line_Magnetic_Domains(option, l.Mode, text, domains, &atoms);
        } else {
          // A group with an option starts with the option word, which must not be read as a label;
          // with option 0 the first word is already a target and has to stay.
          if (option > 0) Cut_First_Word(text);
          Get_Codes_Line_Magnetic(option, l.Mode, text, atoms, &domains);
        }
        // The first failing group ends the whole reading, and the codes set up to then remain.
        if (Refinement_Codes_Error()) return;
      }
    } else if (l.Key == "equa") {
      if (last_option == Magd_Option) Read_Equal_Relation_Magnetic_Domains(l.Rest, domains, &atoms);
      else Read_Equal_Relation_Magnetic(l.Rest, atoms, &domains);
    }
  }
}

}  // namespace orvl
