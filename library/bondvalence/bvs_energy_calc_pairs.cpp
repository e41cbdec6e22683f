// bvs_energy_calc_pairs.cpp
// The species-by-species pair tables of d0, B0 and their references, from the
// classic or soft built-in parameters and from user lines, and the bond valence of
// one distance.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/bondvalence/bvs_energy_calc_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {
namespace {

void Set_Pair(int32_t i, int32_t j, float d0, float b0, int32_t ref) {
  Table_d0(i - 1, j - 1) = Table_d0(j - 1, i - 1) = d0;
  Table_B0(i - 1, j - 1) = Table_B0(j - 1, i - 1) = b0;
  Table_Ref(i - 1, j - 1) = Table_Ref(j - 1, i - 1) = ref;
}

/// Species index (from 1) of the first 4 characters of a word, upper-cased; 0 when none.
int32_t Species_Of_Word(const BVS_Atom_List_Type& a, const std::string& word) {
  const std::string s = Upper_Case(Pad_Text(word, 4));
  for (int32_t k = 1; k <= a.N_Spec; ++k)
    if (Equal_Text(Species_Row(a, k), s)) return k;
  return 0;
}

}  // namespace

void Bond_Valence_From_Distance(float d0, float b0, float d, float sigma_d, float& s, float& sigma_s) {
  s = std::exp((d0 - d) / b0);
  sigma_s = s * sigma_d / b0;
}

void Set_User_d0_b_Pairs(const BVS_Atom_List_Type& a, std::span<const std::string> user_lines) {
  const auto& err = bvs_detail::Bond_Valence_Error();
  for (const std::string& line : user_lines) {
    std::vector<std::string> words(5);
    int32_t nc = 0;
    Split_Words(line, words, nc, 10);
    nc = std::min(nc, 5);
    if (nc == 0) continue;
    if (nc < 3) {
      err.Set("Cation-Anion D0,b parameters must be provided");
      return;
    }
    const int32_t c = Species_Of_Word(a, words[0]), an = Species_Of_Word(a, words[1]);
    if (a.N_Spec == 0 || c == 0 || an == 0) {
      err.Set("The given Cation or Anion cannot be found in the atom list");
      return;
    }
    const int32_t i1 = std::min(c, an), i2 = std::max(c, an);
    if (i1 > a.N_Cations) {
      err.Set("One of the given cations is not found in the atom list");
      return;
    }
    float d0 = 0.0f, b0 = 0.37f;
    if (List_Read(words[2], d0) != Iostat_OK || (nc >= 4 && List_Read(words[3], b0) != Iostat_OK)) {
      err.Set("The d0 or B0 of the bond-valence line is not a number: " + Trim_Text(line));
      return;
    }
    Set_Pair(i1, i2, d0, b0, 0);
  }
}

void Set_Table_d0_b(const BVS_Atom_List_Type& a, std::optional<std::span<const std::string>> user_lines, bool soft) {
  const auto& err = bvs_detail::Bond_Valence_Error();
  if (a.N_Spec <= 0) {
    err.Set(" The number of different species is zero, tables cannot be set");
    return;
  }
  Table_d0 = Real_Matrix_Type(a.N_Spec, a.N_Spec, 0.0f);
  Table_B0 = Real_Matrix_Type(a.N_Spec, a.N_Spec, 0.37f);
  Table_Ref = Int_Matrix_Type(a.N_Spec, a.N_Spec, 0);
  Set_BVS_Table();
  if (soft) Set_SoftBVS_Table();

  for (int32_t i = 1; i <= a.N_Cations; ++i) {
    const std::string& s = Species_Row(a, i);
    const int32_t ks = soft ? SoftBVS_Table_Index(s) : 0;
    const int32_t kc = ks == 0 ? BVS_Table_Index(s) : 0;
    if (ks == 0 && kc == 0) {
      if (!user_lines) {
        err.Set(" Cation not found on the internal list: " + Pad_Text(s, 4));
        return;
      }
      // A cation outside the built-in tables takes only what the user lines give.
      Set_User_d0_b_Pairs(a, *user_lines);
      if (Err_Bond_Valence) return;
      continue;
    }
    for (int32_t j = a.N_Cations + 1; j <= a.N_Spec; ++j) {
      const int32_t m = Default_Anion_Index(Species_Row(a, j));
      if (m == 0) {
        err.Set(" Anion not found on the internal list: " + Pad_Text(Species_Row(a, j), 4));
        return;
      }
      const auto c = static_cast<std::size_t>(m - 1);
      if (ks != 0) {
        const auto& row = SoftBVS_Table_Row(ks);
        Set_Pair(i, j, row.R0[c], row.B0[c], row.Ref[c]);
      } else {
        const auto& row = BVS_Table_Row(kc);
        Set_Pair(i, j, row.d0[c], row.B0[c], row.Ref[c]);
      }
    }
  }
  Deallocate_BVS_Table();
  if (soft) Deallocate_SoftBVS_Table();
}

}  // namespace orvl
