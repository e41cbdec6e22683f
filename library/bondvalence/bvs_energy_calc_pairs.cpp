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
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {
namespace {

// Species indices count from 1, the matrices from 0. Both mirrored elements are written, so a
// later lookup may name the pair in either order; Atom_Sums reads it with the central atom first,
// be that a cation or an anion.
void Set_Pair(int32_t i, int32_t j, float d0, float b0, int32_t ref) {
  Table_d0(i - 1, j - 1) = Table_d0(j - 1, i - 1) = d0;
  Table_B0(i - 1, j - 1) = Table_B0(j - 1, i - 1) = b0;
  Table_Ref(i - 1, j - 1) = Table_Ref(j - 1, i - 1) = ref;
}

/// Species index (from 1) of the first 4 characters of a word, upper-cased; 0 when none.
int32_t Species_Of_Word(const BVS_Atom_List_Type& a, const std::string& word) {
  // Padding to four characters lets a short symbol match the species field: "o-2" becomes "O-2 ".
  const std::string s = Upper_Case(Pad_Text(word, 4));
  for (int32_t k = 1; k <= a.N_Spec; ++k)
    if (Equal_Text(Species_Row(a, k), s)) return k;
  return 0;
}

/// The species of the two ions a user line names, the lower index first; false with the
/// error set when either is not a species or both are anions.
bool Line_Pair(const BVS_Atom_List_Type& a, const std::string& w1, const std::string& w2, int32_t& lo, int32_t& hi) {
  const int32_t c = a.N_Spec < 1 ? 0 : Species_Of_Word(a, w1), an = a.N_Spec < 1 ? 0 : Species_Of_Word(a, w2);
  if (c == 0 || an == 0) {
    Set_Bond_Valence_Error("The given Cation or Anion cannot be found in the atom list");
    return false;
  }
  // Cations hold the indices 1 to N_Cations and the anions follow, so sorting lets a line name its
  // ions in either order. With two cations and one anion, the indices 3 and 1 give lo = 1 and hi =
  // 3.
  lo = std::min(c, an);
  hi = std::max(c, an);
  // A lower index beyond the cations means that both ions are anions.
  if (lo > a.N_Cations) {
    Set_Bond_Valence_Error("One of the given cations is not found in the atom list");
    return false;
  }
  return true;
}

}  // namespace

// The valence is 1 at d = d0 and falls by a factor e for each b0 of extra length. The sigma is the
// slope s / b0 times sigma_d, so b0 must not be zero. With d0 = 1.80, b0 = 0.37, d = 2.17 and
// sigma_d = 0.01, s is 0.368 and sigma_s about 0.0099.
void Bond_Valence_From_Distance(float d0, float b0, float d, float sigma_d, float& s, float& sigma_s) {
  s = std::exp((d0 - d) / b0);
  sigma_s = s * sigma_d / b0;
}

// Each line holds two ions, d0 and an optional B0. The pair tables must already be sized for the
// species, since Set_Pair does not check its indices. Work stops at the first bad line with the
// error set, and the pairs of the lines before it stay stored. A later line for the same pair
// replaces an earlier one.
void Set_User_d0_b_Pairs(const BVS_Atom_List_Type& a, std::span<const std::string> user_lines) {
  for (const std::string& line : user_lines) {
    std::vector<std::string> words(5);
    int32_t nc = 0;
    Split_Words(line, words, nc, 10);
    // Clamped to the size of words, so that the tests on nc below refer to elements that exist.
    nc = std::min(nc, 5);
    if (nc == 0) continue;
    if (nc < 3) {
      Set_Bond_Valence_Error("Cation-Anion D0,b parameters must be provided");
      return;
    }
    int32_t i1 = 0, i2 = 0;
    if (!Line_Pair(a, words[0], words[1], i1, i2)) return;
    // This B0 stands when the line ends after d0; it equals the value Set_Table_d0_b fills its
    // table with.
    float d0 = 0.0f, b0 = 0.37f;
    // The outcome for d0 is kept apart so that the message can name the word that failed. B0 is
    // read only when d0 was good and a fourth word exists.
    const bool d0_read = List_Read(words[2], d0) == Iostat_OK;
    if (!d0_read || (nc >= 4 && List_Read(words[3], b0) != Iostat_OK)) {
      Set_Bond_Valence_Error(
          Not_A_Number_Text(d0_read ? "The B0 of the bond-valence line" : "The d0 of the bond-valence line",
                            Trim_Text(d0_read ? words[3] : words[2])) +
          ": " + Trim_Text(line));
      return;
    }
    Set_Pair(i1, i2, d0, b0, 0);
  }
}

// For each cation the soft row comes first when soft is set, then the classic row, and the user
// lines when neither table has the cation. False means that the bond-valence error is set and the
// tables may be only partly filled.
bool Set_Table_d0_b(const BVS_Atom_List_Type& a, std::optional<std::span<const std::string>> user_lines, bool soft) {
  if (a.N_Spec <= 0) {
    Set_Bond_Valence_Error(" The number of different species is zero, tables cannot be set");
    return false;
  }
  // The loop below fills cation-anion pairs only. A pair of two cations or two anions keeps these
  // starting values unless a user line names it.
  Table_d0 = Real_Matrix_Type(a.N_Spec, a.N_Spec, 0.0f);
  Table_B0 = Real_Matrix_Type(a.N_Spec, a.N_Spec, 0.37f);
  Table_Ref = Int_Matrix_Type(a.N_Spec, a.N_Spec, 0);
  // The classic table is loaded in soft mode too, because it supplies the cations and pairs that
  // the soft table leaves empty.
  Set_BVS_Table();
  if (soft) Set_SoftBVS_Table();

  for (int32_t i = 1; i <= a.N_Cations; ++i) {
    const std::string& s = Species_Row(a, i);
    int32_t ks = soft ? SoftBVS_Table_Index(s) : 0;
    const int32_t kc = BVS_Table_Index(s);
    // A soft row without any parameters is a cation the soft table lacks.
    const bool soft_row_empty = ks != 0 && bvs_detail::Soft_Row_Empty(SoftBVS_Table_Row(ks));
    // Treating an empty row as absent lets the classic row, or failing that the user lines, take
    // over.
    if (soft_row_empty) ks = 0;
    if (ks == 0 && kc == 0) {
      if (!user_lines) {
        Set_Bond_Valence_Error(" Cation not found on the internal list: " + Pad_Text(s, 4) +
                               (soft_row_empty ? bvs_detail::Not_In_This_Build("soft bond-valence table") : ""));
        return false;
      }
      // A cation outside the built-in tables takes only what the user lines give.
      Set_User_d0_b_Pairs(a, *user_lines);
      // The call returns nothing, so the shared error state tells whether it failed. It applies
      // the whole set of user lines, not just those of this cation.
      if (Bond_Valence_Error()) return false;
      continue;
    }
    for (int32_t j = a.N_Cations + 1; j <= a.N_Spec; ++j) {
      const int32_t m = Default_Anion_Index(Species_Row(a, j));
      // An unknown anion ends the build even when user lines were given; the fallback above exists
      // for cations only.
      if (m == 0) {
        Set_Bond_Valence_Error(" Anion not found on the internal list: " + Pad_Text(Species_Row(a, j), 4));
        return false;
      }
      const auto c = static_cast<std::size_t>(m - 1);
      // A pair the soft row leaves empty takes the classic parameters where the classic
      // table has the cation.
      if (ks != 0 && (kc == 0 || !bvs_detail::Soft_Slot_Empty(SoftBVS_Table_Row(ks), c))) {
        // An empty soft slot also arrives here when the classic table lacks the cation, as there
        // is no classic row to turn to.
        const auto& row = SoftBVS_Table_Row(ks);
        Set_Pair(i, j, row.R0[c], row.B0[c], row.Ref[c]);
      } else {
        // kc is not zero here: with ks = 0 the test above has ruled out that both are zero, and
        // with ks set this branch is reached only when kc is set.
        const auto& row = BVS_Table_Row(kc);
        Set_Pair(i, j, row.d0[c], row.B0[c], row.Ref[c]);
      }
    }
  }
  Deallocate_BVS_Table();
  if (soft) Deallocate_SoftBVS_Table();
  return true;
}

}  // namespace orvl

// ---------------------------------------------------------------------------
// Bond-valence-energy pair tables
// ---------------------------------------------------------------------------
namespace orvl {
namespace {

/// The seven bond-valence-energy parameters of one pair.
struct BVEL_Pair {
  // The member order matters: callers fill the struct by position, and two swapped floats would
  // compile without complaint.
  float Nc = 0.0f, R0 = 0.0f, Cutoff = 0.0f, D0 = 0.0f, Rmin = 0.0f, Alpha = 0.0f;
  int32_t Ref = 0;
};

void Set_BVEL_Pair(int32_t i, int32_t j, const BVEL_Pair& p) {
  const auto set = [&](Real_Matrix_Type& t, float v) { t(i - 1, j - 1) = t(j - 1, i - 1) = v; };
  set(BVEL_Table_Nc, p.Nc);
  set(BVEL_Table_R0, p.R0);
  set(BVEL_Table_Cutoff, p.Cutoff);
  set(BVEL_Table_D0, p.D0);
  set(BVEL_Table_Rmin, p.Rmin);
  set(BVEL_Table_Alpha, p.Alpha);
  // Table_Ref is the same matrix that Set_Pair writes, so the references of the last tables built
  // replace those of the other kind.
  Table_Ref(i - 1, j - 1) = Table_Ref(j - 1, i - 1) = p.Ref;
}

void Zero_BVEL_Tables(int32_t n) {
  for (Real_Matrix_Type* t : {&BVEL_Table_Nc, &BVEL_Table_R0, &BVEL_Table_Cutoff, &BVEL_Table_D0, &BVEL_Table_Rmin,
                              &BVEL_Table_Alpha})
    *t = Real_Matrix_Type(n, n, 0.0f);
  Table_Ref = Int_Matrix_Type(n, n, 0);
}

// Larger tables pass as well, because species are addressed from the first row and column.
bool BVEL_Tables_Cover(int32_t n) {
  for (const Real_Matrix_Type* t : {&BVEL_Table_Nc, &BVEL_Table_R0, &BVEL_Table_Cutoff, &BVEL_Table_D0,
                                    &BVEL_Table_Rmin, &BVEL_Table_Alpha})
    if (t->Rows < n || t->Columns < n) return false;
  return Table_Ref.Rows >= n && Table_Ref.Columns >= n;
}

/// What a missing parameter leads to: the user lines when there are any (true when the
/// build may go on), else the error `message`.
bool Use_User_Lines(const BVS_Atom_List_Type& a, std::optional<std::span<const std::string>> user_lines,
                    const std::string& message) {
  if (!user_lines) {
    Set_Bond_Valence_Error(message);
    return false;
  }
  // As with the d0 lines, the result comes back through the error state. The tables are already
  // sized by Set_Table_BVEL_Params, so pairs stored earlier survive this call.
  Set_User_BVEL_Pairs(a, *user_lines);
  return !Bond_Valence_Error();
}

// Parameters come straight from the built-in rows, one set for each cation. False means that the
// error is set.
bool BVEL_Table_Mode(const BVS_Atom_List_Type& a, std::optional<std::span<const std::string>> user_lines) {
  Set_BVEL_Table();
  for (int32_t i = 1; i <= a.N_Cations; ++i) {
    const std::string& cation = Species_Row(a, i);
    int32_t k = BVEL_Table_Index(cation);
    // A row without parameters (reference 0) is a cation the table of this build lacks.
    const bool row_empty = k != 0 && BVEL_Table_Row(k).Ref == 0;
    if (row_empty) k = 0;
    if (k == 0) {
      if (!Use_User_Lines(a, user_lines,
                          " Cation not found on the internal list: " + Pad_Text(cation, 4) +
                              (row_empty ? bvs_detail::Not_In_This_Build("bond-valence-energy table") : "")))
        return false;
      continue;
    }
    const BVEL_Par_Type& row = BVEL_Table_Row(k);
    for (int32_t s = a.N_Cations + 1; s <= a.N_Cations + a.N_Anions; ++s) {
      // The row's single parameter set is used for O-2 alone; another anion must get its values
      // from the user lines.
      if (Pad_Text(Species_Row(a, s), 4) == "O-2 ") {
        Set_BVEL_Pair(i, s, {row.Nc, row.R0, row.Cutoff, row.D0, row.Rmin, row.Alpha, row.Ref});
      } else if (!Use_User_Lines(a, user_lines, " Anion not found on the internal list: " + Species_Row(a, s))) {
        return false;
      }
    }
  }
  Deallocate_BVEL_Table();
  return true;
}

/// R0, b and Nc of a pair from the first line that names both ions: the three numbers
/// after the first blank that follows the anion's symbol. False with the error set.
bool Soft_Parameters_From_Lines(std::span<const std::string> lines, const std::string& cation,
                                const std::string& anion, std::string_view anion_entry, float& r0, float& b,
                                float& nc) {
  for (const std::string& line : lines) {
    // The search is for a plain, case-sensitive substring, and the first line containing both
    // symbols decides, even if its numbers turn out unreadable.
    if (line.find(cation) == std::string::npos) continue;
    const auto at = line.find(anion);
    if (at == std::string::npos) continue;
    // The text now starts at the anion, so the cation and the anion's own digits are not read as
    // numbers. From "LI+1 O-2 1.17 0.5 4.0" the read starts after "O-2". Padding supplies a blank
    // when a short line ends with the symbol.
    const std::string text = Pad_Text(line.substr(at), 80);
    const auto blank = text.find(' ');
    if (List_Read(text.substr(blank), r0, b, nc) != Iostat_OK) {
      Set_Bond_Valence_Error(" The R0, b and Nc of the bond-valence line are not numbers: " + Trim_Text(line));
      return false;
    }
    return true;
  }
  Set_Bond_Valence_Error(" In the user-provided bond-Valence parameters there's no pair: " + cation + "-" +
                         std::string(anion_entry));
  return false;
}

// R0, b and Nc come from the soft table or from bvs_lines, and the depth, minimum and alpha are
// computed from them and the ion table. User lines give finished parameter sets where a cation, an
// anion or a pair is lacking.
bool BVEL_Soft_Mode(const BVS_Atom_List_Type& a, std::optional<std::span<const std::string>> user_lines,
                    std::optional<std::span<const std::string>> bvs_lines) {
  Set_Ion_Table();
  Set_SoftBVS_Table();
  for (int32_t i = 1; i <= a.N_Cations; ++i) {
    const std::string& cation = Species_Row(a, i);
    const int32_t kk = SoftBVS_Table_Index(cation);
    // Both tables must know the cation: the soft one for R0, b and Nc, the ion one for charge,
    // softness and the other ion properties.
    const int32_t kc = kk != 0 ? Ion_Table_Index(cation) : 0;
    if (kk == 0 || kc == 0) {
      if (!Use_User_Lines(a, user_lines, " Cation not found on the internal list: " + Pad_Text(cation, 4))) return false;
      continue;
    }
    const Ion_Par_Type& ci = Ion_Table_Row(kc);
    const SoftBVS_Par_Type& row = SoftBVS_Table_Row(kk);
    for (int32_t s = a.N_Cations + 1; s <= a.N_Cations + a.N_Anions; ++s) {
      const std::string& anion = Species_Row(a, s);
      const int32_t m = Default_Anion_Index(anion);
      // The partner of the cation in the Morse depth and minimum is the anion itself.
      const int32_t kp = m != 0 ? Ion_Table_Index_Exact(anion) : 0;
      // Zero covers an anion unknown to either lookup, so beyond this test m is at least 1 and m -
      // 1 is a valid column.
      if (kp == 0) {
        if (!Use_User_Lines(a, user_lines, " Anion not found on the internal list: " + anion)) return false;
        continue;
      }
      const Ion_Par_Type& pi = Ion_Table_Row(kp);
      const auto c = static_cast<std::size_t>(m - 1);
      const std::string_view entry = Default_Anions[c];
      float r0 = row.R0[c], b = row.B0[c], nc = row.Nc[c];
      if (bvs_detail::Soft_Slot_Empty(row, c)) {
        // The user lines are tried only when no bvs_lines were passed. Once these are given, a
        // pair missing from them is an error.
        if (!bvs_lines) {
          if (!Use_User_Lines(a, user_lines,
                              " Bond-Valence parameters not found for pair: " + Trim_Text(cation) + "-" +
                                  std::string(entry) +
                                  (bvs_detail::Soft_Slot_Published(kk, m)
                                       ? bvs_detail::Not_In_This_Build("soft bond-valence table")
                                       : "")))
            return false;
          continue;
        }
        if (!Soft_Parameters_From_Lines(*bvs_lines, Trim_Text(cation), Trim_Text(anion), entry, r0, b, nc))
          return false;
      }
      // A coordination below 0.1 counts as not given and becomes 6, which also keeps the division
      // by nc in the logarithm finite.
      if (nc < 0.1f) nc = 6.0f;
      // The cutoff is never below 4.5: a table value of 4.0 is raised, while 5.5 stays.
      const float cutoff = std::max(row.Cutoff[c], 4.5f);
      const float alpha = 1.0f / b;
      // Anion charges are stored negative: the products take their magnitudes.
      const int32_t vc = ci.Charge, vp = std::abs(pi.Charge);
      const int32_t nn = ci.N_Principal * pi.N_Principal;
      // The softness difference stretches R0, and a charge smaller than nc makes the logarithm
      // negative, which lengthens rmin. With r0 = 1.2, a difference of 0.2, b = 0.5, vc = 1 and nc
      // = 4, it is 1.157 + 0.693 = 1.850. vc must be positive.
      const float rmin =
          r0 * (0.9185f + 0.2285f * std::fabs(ci.Softness - pi.Softness)) - b * std::log(static_cast<float>(vc) / nc);
      const float root_n = std::sqrt(static_cast<float>(nn));
      // Block chooses between the charge product over 2 and its square root. With b = 0.5, vc = 1,
      // vp = 2, rmin = 1.85 and nn = 4, the first form gives 0.973 and the second 1.376.
      const float d0 = ci.Block <= 1
                           ? 14.4f * b * b * static_cast<float>(vc * vp) / (2.0f * rmin * root_n)
                           : 14.4f * b * b * std::sqrt(static_cast<float>(vc * vp)) / (rmin * root_n);
      Set_BVEL_Pair(i, s, {nc, r0, cutoff, d0, rmin, alpha, row.Ref[c]});
    }
  }
  // Released only after the loop, since ci, pi and row are references to rows of these tables.
  Deallocate_SoftBVS_Table();
  Deallocate_Ion_Table();
  return true;
}

}  // namespace

void Set_User_BVEL_Pairs(const BVS_Atom_List_Type& a, std::span<const std::string> lines) {
  // Tables that are large enough are kept, so lines add to what a build has stored. Otherwise they
  // are created here, which lets this function be called without a build.
  if (!BVEL_Tables_Cover(a.N_Spec)) Zero_BVEL_Tables(a.N_Spec);
  for (const std::string& line : lines) {
    std::vector<std::string> words(9);
    int32_t nw = 0;
    Split_Words(line, words, nw, 12);
    nw = std::min(nw, 9);
    if (nw == 0) continue;
    // Two ions and six numbers are required; a ninth word is ignored.
    if (nw < 8) {
      Set_Bond_Valence_Error("Cation-Anion {Nc,R0,Cutoff,D0,Rmin,alpha} parameters must be provided");
      return;
    }
    int32_t lo = 0, hi = 0;
    if (!Line_Pair(a, words[0], words[1], lo, hi)) return;
    // The values follow the member order of BVEL_Pair: words[2] is Nc and words[7] is Alpha. The
    // pair is stored only after all six were read, so a bad line leaves its pair unchanged.
    std::array<float, 6> v{};
    for (std::size_t n = 0; n < v.size(); ++n)
      if (List_Read(words[n + 2], v[n]) != Iostat_OK) {
        Set_Bond_Valence_Error("The Cation-Anion parameters of the line are not numbers: " + Trim_Text(line));
        return;
      }
    Set_BVEL_Pair(lo, hi, {v[0], v[1], v[2], v[3], v[4], v[5], 0});
  }
}

// The results of both modes are dropped, so a caller learns of a failure through
// Bond_Valence_Error. The argument bvs_lines has an effect only in soft mode.
void Set_Table_BVEL_Params(const BVS_Atom_List_Type& a, std::optional<std::span<const std::string>> user_lines,
                           bool soft, std::optional<std::span<const std::string>> bvs_lines) {
  if (a.N_Spec <= 0) {
    Set_Bond_Valence_Error(" The number of different species is zero, tables cannot be set");
    return;
  }
  // Starting from zero keeps values of an earlier species list out of the new tables.
  Zero_BVEL_Tables(a.N_Spec);
  if (soft)
    (void)BVEL_Soft_Mode(a, user_lines, bvs_lines);
  else
    (void)BVEL_Table_Mode(a, user_lines);
}

}  // namespace orvl
