// bvs_energy_calc.cpp
// The bond-valence module's error state and atom list: set-up and release, the
// cation and anion species of the atoms with their radii, and the effective radius
// of one species.
#include "library/bondvalence/bvs_energy_calc.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "library/bondvalence/bvs_energy_calc_internal.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {
namespace {

/// The species symbol of an element (2 characters) and a charge of -9..+9.
std::string Species_Symbol(std::string_view chem_symbol, int32_t v) {
  // The blank before a non-negative number holds the place of the sign, so a plus can overwrite it
  // without shifting the digit. "Fe" with 3 gives "FE+3"; "O" with -2 gives "O -2", then "O-2"
  // without the blank, then "O-2 " after padding.
  std::string digits = v >= 0 ? " " + std::to_string(v) : std::to_string(v);
  if (v > 0) digits[0] = '+';
  return Pad_Text(Remove_Blanks(Upper_Case(Pad_Text(chem_symbol, 2)) + digits), 4);
}

/// Step of the species list: the chemical occupancies and Totatoms.
void Set_Chemical_Occupancies(BVS_Atom_List_Type& a, std::optional<int32_t> mult_gen) {
  float f = 0.0f;
  if (mult_gen) {
    const auto& a1 = BVS_Atom(a, 1);
    // Scales the list so that atom 1 gets chemical occupancy 1. With mult_gen 8, Occ 0.5 and Mult
    // 4 for atom 1, f is 1, h is 2 and Extra[0] is 1. The caller has already refused the zero
    // values that would break this division.
    f = 1.0f / (static_cast<float>(*mult_gen) * a1.Occ / static_cast<float>(a1.Mult));
  }
  a.Totatoms = 0.0f;
  for (int32_t i = 1; i <= a.Natoms; ++i) {
    auto& at = BVS_Atom(a, i);
    if (mult_gen && at.Mult != 0) {
      const float h = f * static_cast<float>(*mult_gen) / static_cast<float>(at.Mult);
      at.Extra[0] = h * at.Occ;
      at.Extra[1] = h * at.Occ_Sigma;
    } else if (mult_gen) {
      // A zero multiplicity cannot be divided by, so the atom counts as absent and adds nothing to
      // Totatoms.
      at.Extra[0] = 0.0f;
      at.Extra[1] = 0.0f;
    } else {
      at.Extra[0] = at.Occ;
      at.Extra[1] = at.Occ_Sigma;
    }
    a.Totatoms += static_cast<float>(at.Mult) * at.Extra[0];
  }
}

/// The radius of the ion table for a species, else its covalent radius.
float Ion_Table_Radius(std::string_view symbol) {
  float r = 0.0f;
  for (const auto& row : Ion_Table)
    if (Equal_Text(row.Symbol, symbol)) {
      r = row.Eff_Radius;
      break;
    }
  // The threshold treats a species without a row, a row with a zero radius and an empty table
  // alike: all fall back to the covalent radius.
  if (r < 0.01f) Get_Covalent_Radius(symbol, r);
  return r;
}

void Set_Species_Radii(BVS_Atom_List_Type& a, bool covalent, std::optional<bool> soft) {
  const bool soft_on = soft.value_or(false);
  for (int32_t i = 1; i <= a.N_Cations; ++i) {
    const std::string& s = Species_Row(a, i);
    const std::size_t plus = s.find('+');
    const std::string e = s.substr(0, plus);
    float r = 0.0f;
    if (!covalent) {
      // Relies on the caller putting only symbols with a plus sign in the first N_Cations rows.
      // "FE+3" splits into "FE" and the charge 3.
      Get_Ionic_Radius(e, s[plus + 1] - '0', r);
    } else if (!soft_on) {
      Get_Covalent_Radius(e, r);
    } else {
      r = Ion_Table_Radius(s);
    }
    // A cation always ends with a usable radius: 0.8 angstrom stands in when the lookup gave
    // practically nothing.
    a.Radius[static_cast<std::size_t>(i - 1)] = r < 0.01f ? 0.8f : r;
  }
  for (int32_t i = a.N_Cations + 1; i <= a.N_Spec; ++i) {
    const std::string& s = Species_Row(a, i);
    const int32_t m = Default_Anion_Index(s);
    if (m == 0) continue;  // no radius for an anion outside the default list
    float r = 0.0f;
    if (!covalent) {
      r = Default_Anion_Radii[static_cast<std::size_t>(m - 1)];
    } else if (!soft) {
      Get_Covalent_Radius(s, r);
    } else {
      r = Ion_Table_Radius(s);
    }
    a.Radius[static_cast<std::size_t>(i - 1)] = r;
  }
}

// Splits each symbol once into element and signed charge, then compares atoms with those pairs, so
// blank padding plays no part in the match.
void Set_Species_Indices(BVS_Atom_List_Type& a) {
  if (a.Natoms <= 0 || a.N_Spec <= 0) return;
  std::vector<std::pair<std::string, int32_t>> parts;
  for (int32_t j = 1; j <= a.N_Spec; ++j) {
    const std::string s = Trim_Text(Species_Row(a, j));
    std::size_t k = s.find('+');
    if (k == std::string::npos) k = s.find('-');
    const int32_t digit = k + 1 < s.size() ? s[k + 1] - '0' : 0;
    // "O-2" becomes the pair "O" and -2.
    parts.emplace_back(s.substr(0, k), s[k] == '-' ? -digit : digit);
  }
  for (auto& at : a.Atom) {
    const std::string e = Trim_Text(Upper_Case(Pad_Text(at.Chem_Symbol, 2)));
    // Must round as the species list did, or an atom would miss the species made from it.
    const int32_t v = Nint(at.Charge);
    for (std::size_t j = 0; j < parts.size(); ++j)
      if (parts[j].first == e && parts[j].second == v) {
        Species_Index(at) = static_cast<int32_t>(j + 1);
        break;
      }
  }
}

}  // namespace

void Allocate_BVS_Atom_List(int32_t n, BVS_Atom_List_Type& a) {
  a.Natoms = n;
  a.N_Spec = a.N_Anions = a.N_Cations = 0;
  a.Tol = 20.0f;
  a.Totatoms = 0.0f;
  const auto size = static_cast<std::size_t>(std::max(n, 0));
  if (a.Atom.size() < size) a.Atom.resize(size);
  // Reused records are reset too, so nothing from an earlier structure survives in the first n.
  for (std::size_t k = 0; k < size; ++k) Init_Atom(a.Atom[k]);
}

void Deallocate_BVS_Atom_List(BVS_Atom_List_Type& a) {
  // Swapping with an empty temporary gives the memory back, which clear() need not do.
  std::vector<Atom_Site_Type>().swap(a.Atom);
  a.Natoms = a.N_Spec = a.N_Anions = a.N_Cations = 0;
}

bool Species_List_From_Atoms(BVS_Atom_List_Type& a, std::optional<int32_t> mult_gen, std::optional<float> tol,
                             bool covalent, std::optional<bool> soft) {
  if (a.Natoms <= 0) return true;
  if (static_cast<std::size_t>(a.Natoms) > a.Atom.size()) {
    Set_Bond_Valence_Error(" The bond-valence atom list holds fewer records than its atom count");
    return false;
  }
  if (tol) a.Tol = *tol;
  if (mult_gen) {
    const auto& a1 = BVS_Atom(a, 1);
    if (*mult_gen == 0 || a1.Occ == 0.0f || a1.Mult == 0) {
      Set_Bond_Valence_Error(" The Atom " + Pad_Text(a1.Label, 20) +
                             "has zero occupancy or multiplicity: chemical occupancies cannot be set");
      return false;
    }
  }
  // Runs before the charges are checked, so a failure below leaves new occupancies and Totatoms
  // beside the previous species.
  Set_Chemical_Occupancies(a, mult_gen);
  if (soft && Ion_Table.empty()) Set_Ion_Table();

  std::vector<std::string> cations, anions;
  for (const auto& at : a.Atom) {
    // Tested before each atom, which can add at most one species, so N_Spec cannot pass
    // Max_Species.
    if (static_cast<int32_t>(cations.size() + anions.size()) >= Max_Species) break;
    // A charge such as 0.4 rounds to 0 and is refused as no charge.
    const int32_t v = Nint(at.Charge);
    if (v == 0) {
      Set_Bond_Valence_Error(" The Atom " + Pad_Text(at.Label, 20) + "has not charge");
      return false;
    }
    if (v < -9 || v > 9) {
      Set_Bond_Valence_Error(" The Atom " + Trim_Text(at.Label) + " has a charge (" + std::to_string(v) +
                             ") outside -9..+9, which a species symbol cannot hold");
      return false;
    }
    const std::string s = Species_Symbol(at.Chem_Symbol, v);
    auto& list = v > 0 ? cations : anions;
    if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
  }
  a.N_Cations = static_cast<int32_t>(cations.size());
  a.N_Anions = static_cast<int32_t>(anions.size());
  a.N_Spec = a.N_Cations + a.N_Anions;
  // The two lists are sorted apart to keep cations ahead of anions, the order on which the radius
  // loops depend.
  Sort_Strings(cations);
  Sort_Strings(anions);
  a.Species = cations;
  a.Species.insert(a.Species.end(), anions.begin(), anions.end());
  // Sized before the radii are stored by index; an anion outside the default list keeps this 0.
  a.Radius.assign(static_cast<std::size_t>(a.N_Spec), 0.0f);
  Set_Species_Radii(a, covalent, soft);
  Set_Species_Indices(a);
  return true;
}

void Get_Effective_Radius(std::string_view symbol, float& radius) {
  if (Ion_Table.empty()) Set_Ion_Table();
  radius = Ion_Table_Radius(Pad_Text(symbol, std::max<std::size_t>(symbol.size(), 4)));
}

}  // namespace orvl
