// param_names_parser.cpp
// The parser of parameter names. A name is first compared with the names the naming
// routines give the slots of the phase, pattern or atom it names, so every name the model
// forms comes back to its own slot; a name the model does not form (typed by hand, or of
// another model) is decoded by its base from the tables of bases below.
#include <algorithm>
#include <array>
#include <span>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/codes/code_tables_internal.hpp"
#include "refinement/codes/param_names.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {

namespace {

// Pairs the leading text of a name with the 1-based slot it stands for. The three tables built
// from it serve names that match nothing the naming routines form for the model. Entries keep
// their mixed spelling, because Longest_Base puts them in upper case before comparing.
struct Base_Entry {
  const char* Base;
  std::int32_t Slot;
};

// Several bases share a slot, since the same slot is named differently from case to case: U-left,
// U-cagl, Sig-2 and Scale3 all give 3. Order counts only between bases of equal length, so Scale10
// may stand far behind Scale1 and still win for Scale10_ph1_pat1. The array size must equal the
// number of entries; a larger one would leave null Base pointers for Longest_Base to read.
constexpr std::array<Base_Entry, 133> Profile_Bases{{
    {"Scale1", 1},     {"Scale", 1},      {"Scale2", 2},    {"Bover", 2},     {"Scale3", 3},    {"Sig-2", 3},
    {"U-left", 3},     {"U-cagl", 3},     {"Scale4", 4},    {"Sig-1", 4},     {"V-left", 4},    {"V-cagl", 4},
    {"Scale5", 5},     {"Sig-0", 5},      {"W-left", 5},    {"W-cagl", 5},    {"Cell_A", 6},    {"Cell_B", 7},
    {"Cell_C", 8},     {"Cell_D", 9},     {"Cell_E", 10},   {"Cell_F", 11},   {"Scale6", 12},   {"Or1", 12},
    {"Ext1", 13},      {"Or2", 13},       {"Ext2", 14},     {"Alpha0", 14},   {"Asym1", 14},    {"Ext3", 15},
    {"XTOF", 15},      {"X-left", 15},    {"X-tan", 15},    {"Ext4", 16},     {"YTOF", 16},     {"Y-left", 16},
    {"Y-cos", 16},     {"Ext5", 17},      {"ExtTOF", 17},   {"EtaPV", 17},    {"MPears", 17},   {"Ext6", 18},
    {"Strain1", 18},   {"Ext7", 19},      {"Strain2", 19},  {"Strain3", 20},  {"Strain4", 21},  {"Strain5", 22},
    {"Strain6", 23},   {"Strain7", 24},   {"Strain8", 25},  {"Strain9", 26},  {"Strain10", 27}, {"Strain11", 28},
    {"Strain12", 29},  {"Strain13", 30},  {"Strain14", 31}, {"Strain15", 32}, {"LorStr", 33},   {"Z1", 34},
    {"G-Size", 34},    {"Beta0", 35},     {"Asym2", 35},    {"Alpha1", 36},   {"Asym3", 36},    {"Beta1", 37},
    {"Asym4", 37},     {"Shift1", 38},    {"Shift2", 39},   {"Shift3", 40},   {"TOF_Abs1", 41}, {"SL_asym", 41},
    {"Shp1", 41},      {"TOF_Abs2", 42},  {"DL_asym", 42},  {"Shp2", 42},     {"U-Lam2", 43},   {"V-Lam2", 44},
    {"W-Lam2", 45},    {"Gam-2", 46},     {"U-Rght", 46},   {"Gam-1", 47},    {"V-Rght", 47},   {"Gam-0", 48},
    {"W-Rght", 48},    {"LStr", 49},      {"EtaRght0", 49}, {"LSiz", 50},     {"X-Rght", 50},   {"Z0", 51},
    {"L-Size", 51},    {"Size1", 51},     {"Size2", 52},    {"Size3", 53},    {"Size4", 54},    {"Size5", 55},
    {"Size6", 56},     {"Size7", 57},     {"Size8", 58},    {"Size9", 59},    {"Alph0t", 60},   {"Beta0t", 61},
    {"Alph1t", 62},    {"Beta1t", 63},    {"D2_Shf", 64},   {"D4_Shf", 70},   {"Shf", 64},      {"PO_MDol_", 85},
    {"PO_Frac_", 86},  {"phZero", 95},    {"phSyCos", 96},  {"phSySin", 97},  {"DHG2_ref", 98}, {"DHLo_ref", 99},
    {"Shft_ref", 100}, {"Scale7", 20},    {"Scale8", 21},   {"Scale9", 22},   {"Scale10", 23},  {"Scale11", 24},
    {"Scale12", 25},   {"Scale13", 26},   {"Scale14", 27},  {"Scale15", 28},  {"Scale16", 29},  {"Scale17", 30},
    {"Scale18", 31},   {"Scale19", 32},   {"Scale20", 33},  {"Scale21", 34},  {"Scale22", 36},  {"Scale23", 37},
    {"Scale24", 38},
}};

// These bases are searched for anywhere in the name. Dtt1t and Lambda_rat contain Dtt1 and Lambda
// and win by their length. Bck_ is the one base followed by a number; Pattern_Slot adds that
// number to its slot.
constexpr std::array<Base_Entry, 17> Pattern_Bases{{
    {"Zero", 1},    {"SyCos", 2},   {"Dtt1", 2},     {"SySin", 3},      {"Dtt2", 3},      {"Ztherm", 4},
    {"Dtt1t", 5},   {"Dtt2t", 6},   {"Xcross", 7},   {"Wcross", 8},     {"Lambda", 9},    {"TOF_2Theta", 9},
    {"P0_mabs", 10}, {"Cp_mabs", 11}, {"Tau_mabs", 12}, {"Lambda_rat", 13}, {"Bck_", 14},
}};

// The closing underscore is part of nearly every base and helps tell them apart: Rx_Fe1_ph1
// contains both X_ and Rx_, and the longer Rx_ gives slot 6 instead of 1. FF has none because its
// parameter number follows directly.
constexpr std::array<Base_Entry, 48> Atom_Bases{{
    {"X_", 1},      {"Y_", 2},      {"Z_", 3},      {"Biso_", 4},   {"Occ_", 5},    {"C1_", 6},     {"Rx_", 6},
    {"Rmom_", 6},   {"Mr_", 6},     {"C2_", 7},     {"Ry_", 7},     {"RPhi_", 7},   {"ThRGB_", 7},  {"Mi_", 7},
    {"C3_", 8},     {"Rz_", 8},     {"RThet_", 8},  {"PhRGB_", 8},  {"HChi_", 8},   {"C4_", 9},     {"Ix_", 9},
    {"Imon_", 9},   {"Dm_In_", 9},  {"HPhi_", 9},   {"C5_", 10},    {"Iy_", 10},    {"IPhi_", 10},  {"TheIn_", 10},
    {"HThet_", 10}, {"C6_", 11},    {"Iz_", 11},    {"IThet_", 11}, {"PhiIn_", 11}, {"Mphas_", 12}, {"X_RGB_", 12},
    {"C7_", 13},    {"bet11_", 13}, {"Y_RGB_", 13}, {"C8_", 14},    {"bet22_", 14}, {"Z_RGB_", 14}, {"C9_", 15},
    {"bet33_", 15}, {"ChRGB_", 15}, {"bet12_", 16}, {"bet13_", 17}, {"bet23_", 18}, {"FF", 19},
}};

/// The longest entry that `u` (upper case) begins with, or contains when `anywhere`; of
/// two of equal length the earlier. Nothing when none matches.
const Base_Entry* Longest_Base(std::span<const Base_Entry> table, std::string_view u, bool anywhere) {
  // The result points into the table passed in, so it stays valid as long as that table does; the
  // tables of this file are constants.
  const Base_Entry* best = nullptr;
  std::size_t best_length = 0;
  for (const Base_Entry& e : table) {
    const std::string b = orvl::Upper_Case(e.Base);
    const bool match = anywhere ? u.find(b) != std::string_view::npos : u.starts_with(b);
    // The strict comparison keeps the earlier of two bases of equal length.
    if (match && b.size() > best_length) {
      best = &e;
      best_length = b.size();
    }
  }
  return best;
}

/// Free-format read of an integer from text(from .. to - 1); an empty piece fails.
int Read_Number(std::string_view text, std::ptrdiff_t from, std::ptrdiff_t to, std::int32_t& v) {
  v = 0;
  // Callers compute the bounds from Find, which gives -1 for a missing marker. Clamping keeps
  // substr inside the text, and a missing end marker makes the piece empty, so it fails as a read
  // instead of throwing.
  from = std::max<std::ptrdiff_t>(from, 0);
  to = std::min<std::ptrdiff_t>(to, static_cast<std::ptrdiff_t>(text.size()));
  if (from >= to || orvl::Len_Trim(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from))) == 0)
    return orvl::Iostat_End;
  return orvl::List_Read(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)), v);
}

/// Position of `what` in `text`, -1 when absent.
std::ptrdiff_t Find(std::string_view text, std::string_view what, std::size_t from = 0) {
  const std::size_t i = text.find(what, from);
  return i == std::string_view::npos ? -1 : static_cast<std::ptrdiff_t>(i);
}

/// State of one parse.
struct Parse_State {
  std::string a;         ///< the name, left-adjusted, without trailing blanks
  // Positions found in one of the two texts are used to cut digits from the other, so both must
  // keep the same length.
  std::string u;         ///< the same in upper case
  std::int32_t status = 0;
  bool read_failed = false;  ///< some number of the name could not be read
  std::string refusal;       ///< why a number of the name lies outside its table

  /// Reads a number of the name; the status keeps the first failure.
  bool Read(std::ptrdiff_t from, std::ptrdiff_t to, std::int32_t& v) {
    const int st = Read_Number(a, from, to, v);
    // Once a read has failed the status is frozen, so a later number that reads well cannot hide
    // the failure.
    if (!read_failed) status = st;
    if (st != 0) read_failed = true;
    return st == 0;
  }
  // Formed names come padded with blanks to their field width, hence the trim; letter case does
  // not count.
  bool Same_Name(const std::string& formed) const { return orvl::Upper_Case(orvl::Trim_Text(formed)) == u; }
};

// Clears the whole result, so no half-decoded numbers reach the caller, and leaves a message in
// the run state. Status becomes 1 even when a read failure was recorded before.
void Reject(Codes_State_Type& codes, PARAM_REF& result, std::int32_t& status, const std::string& message) {
  result = {};
  status = 1;
  codes.Param_Name_Error = true;
  codes.Param_Name_Error_Text = message;
}

// Builds, for example, the text: Phase 4 of the parameter name "X_Fe1_ph4" is outside 1 to 2. The
// lower bound is 1 except for background coefficients, which count from 0.
std::string Outside(std::string_view what, std::int32_t v, std::string_view name, std::int32_t last,
                    std::int32_t first = 1) {
  return " " + std::string(what) + " " + std::to_string(v) + " of the parameter name \"" + std::string(name) +
         "\" is outside " + std::to_string(first) + " to " + std::to_string(last);
}

/// Slot of a profile name of a phase and pattern that exist; 0 when none.
std::int32_t Profile_Slot(const Model_Type& model, Parse_State& st, const PARAM_REF& r) {
  // Tries four sources in order: the names the model forms, the table of bases, the further names
  // of the phase, and the special reflections. The phase and pattern in r index the model here, so
  // both must have been checked.
  std::string formed;
  for (std::int32_t s = 1; s <= MPAR; ++s) {
    PROFILE_PARAM_NAME(model, r.phase, s, r.pattern, formed, Param_List_Name_Length);
    // A slot without a name comes back blank and must not be compared.
    if (formed[0] != ' ' && st.Same_Name(formed)) return s;
  }
  if (const Base_Entry* e = Longest_Base(Profile_Bases, st.u, false)) return e->Slot;
  const Phase_Data_Type& ph = model.Phase_Data_Set(r.phase);
  if (ph.Items.Furth > 0) {
    const std::string suffix = "_PH" + std::to_string(r.phase) + "_PAT" + std::to_string(r.pattern);
    // The bound keeps the slot, Further + i, within MPAR whatever count the phase holds.
    for (std::int32_t i = 1; i <= std::min(ph.Items.Furth, MPAR - Phase_Slot::Further); ++i) {
      const std::string further =
          orvl::Upper_Case(orvl::Trim_Text(ph.Further_Names[static_cast<std::size_t>(Phase_Slot::Further + i - 1)]));
      if (st.u.find(further + suffix) != std::string::npos) return Phase_Slot::Further + i;
    }
  }
  if (model.Phase_Pattern_Data(r.phase, r.pattern).Items.Nsp_Ref == 0) return 0;
  // Written in upper case because they are compared with st.u directly. The position in this list,
  // from 1 to 5, is the place of the parameter within the five slots of a reflection.
  static constexpr std::array<const char*, 5> Keywords{"DHG2_REF", "DHLO_REF", "SHFT_REF", "DUS1_REF", "DYG2_REF"};
  std::int32_t slot = 0;
  for (std::int32_t m = 1; m <= 5; ++m) {
    if (st.u.find(Keywords[static_cast<std::size_t>(m - 1)]) == std::string::npos) continue;
    std::int32_t reflection = 0;
    // Each keyword has eight characters, so the reflection number starts at index 8 and ends at
    // the next underscore. DYG2_ref2_ph1_pat1 reads 2 and, as the fifth keyword, gives Last_Slot +
    // 5 * 1 + 5 = Last_Slot + 10. The upper limit is tested by the caller against MPAR.
    if (!st.Read(8, Find(st.u, "_", 8), reflection)) continue;
    if (reflection >= 1)
      slot = ph.Items.Last_Slot + 5 * (reflection - 1) + m;
    else
      st.refusal = Outside("Special reflection", reflection, st.a, MPAR);
  }
  return slot;
}

/// Slot of a pattern name of a pattern that exists; 0 when none, -1 when the number of a
/// background name cannot be read.
std::int32_t Pattern_Slot(const Model_Type& model, Parse_State& st, const PARAM_REF& r, std::ptrdiff_t p) {
  // Follows the plan of Profile_Slot: formed names first, then the bases. The result has three
  // meanings: a positive slot, 0 for no match or a refused number, and -1 for a background name
  // with an unreadable number, which the caller must not report as an unknown name.
  std::string formed;
  for (std::int32_t s = 1; s <= NGL; ++s) {
    PATTERN_PARAM_NAME(model, s, r.pattern, formed, Param_List_Name_Length);
    if (formed[0] != ' ' && st.Same_Name(formed)) return s;
  }
  const Base_Entry* e = Longest_Base(Pattern_Bases, st.u, true);
  if (!e) return 0;
  if (e->Slot != Global_Slot::Background_First) return e->Slot;
  std::int32_t n = 0;
  // The number lies between Bck_ and _pat: in Bck_12_pat3, p is 6 and characters 4 and 5 give 12,
  // hence slot Background_First + 12. Coefficient 0 is Background_First itself, and the largest
  // one allowed lands on NGL.
  if (!st.Read(4, p, n)) return -1;
  if (n >= 0 && n <= NGL - Global_Slot::Background_First) return n + Global_Slot::Background_First;
  st.refusal = Outside("Background coefficient", n, st.a, NGL - Global_Slot::Background_First, 0);
  return 0;
}

}  // namespace

// Works in three stages: the markers _pat and _ph and the first two letters choose the kind of
// table, the numbers are read and checked against the model, and only then is the slot searched
// for, since that search indexes the model with them.
void PARSE_PARAM_NAME(Model_Type& model, Codes_State_Type& codes, std::string_view name, PARAM_REF& result, std::int32_t& status) {
  result = {};
  status = 0;
  codes.Param_Name_Error = false;
  codes.Param_Name_Error_Text.clear();
  Parse_State st;
  st.a = orvl::Trim_Text(orvl::Adjust_Left(name));
  st.u = orvl::Upper_Case(st.a);
  const std::string h = st.a.substr(0, 2);
  // The markers are looked up in the name as typed, so they count only in lower case, although
  // bases and formed names compare without regard to case.
  const std::ptrdiff_t p = Find(st.a, "_pat"), q = Find(st.a, "_ph");
  const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(st.a.size());
  // Unlike Reject it leaves the error flag and text clear: an unknown name is not a number outside
  // its table. An empty name ends here with status 1.
  const auto not_recognised = [&] {
    result = {};
    status = 1;
  };

  // The kind of table and the numbers the name carries.
  if (p >= 0 && q >= 0) {
    result.kind = 3;
    // In Scale_ph1_pat1, q is 5 and p is 9, so the phase is read from index 8 and the pattern from
    // index 13.
    st.Read(q + 3, p, result.phase);
    st.Read(p + 4, end, result.pattern);
  } else if (p >= 0) {
    result.kind = 1;
    st.Read(p + 4, end, result.pattern);
  } else if (h == "Kx" || h == "Ky" || h == "Kz") {
    result.kind = 4;
    // x, y and z have consecutive character codes, so Kx, Ky and Kz give components 1, 2 and 3.
    result.slot = h[1] - 'x' + 1;
    st.Read(q + 3, end, result.phase);
    // The vector number stands between the first underscore and _ph, as the 2 in Kx_2_ph1. In
    // Kx_ph1 both are the same underscore, the piece is empty and the read fails.
    st.Read(Find(st.a, "_") + 1, q, result.vector);
  } else {
    result.kind = 2;
    st.Read(q + 3, end, result.phase);
  }
  status = st.status;

  // Numbers that were read must lie within their tables before they index the model.
  const bool with_phase = result.kind != 1, with_pattern = result.kind == 1 || result.kind == 3;
  // The smaller of the model's count and the table size is the limit, so an accepted number fits
  // both.
  const std::int32_t nph = std::min(model.NPHASE, NPHT), npat = std::min(model.NPATTERNS, NPATT);
  // Zero passes this test because it is also what an empty piece leaves; the test on read_failed
  // below turns away a zero that was really read.
  if (with_phase && result.phase != 0 && (result.phase < 1 || result.phase > nph))
    return Reject(codes, result, status, Outside("Phase", result.phase, st.a, nph));
  if (with_pattern && result.pattern != 0 && (result.pattern < 1 || result.pattern > npat))
    return Reject(codes, result, status, Outside("Pattern", result.pattern, st.a, npat));
  if (!st.read_failed && ((with_phase && result.phase == 0) || (with_pattern && result.pattern == 0)))
    return Reject(codes, result, status,
                  Outside(result.phase == 0 && with_phase ? "Phase" : "Pattern", 0, st.a,
                          result.phase == 0 && with_phase ? nph : npat));
  // After the checks above, a number that is not positive here means that some read failed, and
  // status already holds that failure.
  const bool phase_ok = result.phase >= 1, pattern_ok = result.pattern >= 1;

  switch (result.kind) {
    case 4: {
      // The count of propagation vectors can only be asked for an existing phase. The status of
      // the failed read goes back unchanged.
      if (!phase_ok) return;
      const std::int32_t nvk = code_tables::Phase_Kvecs(model, result.phase);
      if (result.vector != 0 && (result.vector < 1 || result.vector > nvk))
        return Reject(codes, result, status, Outside("Propagation vector", result.vector, st.a, nvk));
      return;
    }
    case 3: {
      if (phase_ok && pattern_ok) {
        result.slot = Profile_Slot(model, st, result);
        // Profile_Slot may have read a reflection number, so the status taken before the switch is
        // out of date.
        status = st.status;
      } else if (const Base_Entry* e = Longest_Base(Profile_Bases, st.u, false)) {
        result.slot = e->Slot;
      }
      // A refused number also leaves the slot at 0, so this test must come before the one for
      // slots below 1, or its message would be lost.
      if (!st.refusal.empty()) return Reject(codes, result, status, st.refusal);
      if (result.slot > MPAR) return Reject(codes, result, status, Outside("Profile slot", result.slot, st.a, MPAR));
      if (result.slot < 1) return not_recognised();
      return;
    }
    case 1: {
      if (!pattern_ok) {
        const Base_Entry* e = Longest_Base(Pattern_Bases, st.u, true);
        if (!e) return not_recognised();
        // Without a usable pattern the coefficient number is not read, so a background name keeps
        // slot 0 while other bases still give theirs.
        if (e->Slot != Global_Slot::Background_First) result.slot = e->Slot;
        return;
      }
      result.slot = Pattern_Slot(model, st, result, p);
      status = st.status;
      if (!st.refusal.empty()) return Reject(codes, result, status, st.refusal);
      if (result.slot == 0) return not_recognised();
      if (result.slot < 0) result.slot = 0;  // a background name whose number could not be read
      return;
    }
    default: break;
  }

  // Atom slot: a name the phase forms for one of its atoms, else the prefix and the label.
  if (!phase_ok) return not_recognised();
  const std::int32_t base = code_tables::Atom_Base(model, result.phase);
  const std::int32_t last = base + code_tables::Phase_Atoms(model, result.phase);
  std::string formed;
  // The atoms of the phase fill rows base + 1 to last. All of them are tried with their formed
  // names before any guess by label: for X_Fe10_ph1 the label Fe1 also occurs in the name, but the
  // name formed for Fe1 differs, so the search goes on to Fe10.
  for (std::int32_t a = base + 1; a <= last; ++a) {
    const std::string label = orvl::Trim_Text(model.Atom_Data_Set(a).Label);
    // Spares forming NAT_P names for an atom whose label does not occur. An empty label would be
    // found in every name and is skipped.
    if (label.empty() || st.a.find(label) == std::string::npos) continue;
    for (std::int32_t s = 1; s <= NAT_P; ++s) {
      ATOM_PARAM_NAME(model, a, s, result.phase, formed, Param_List_Name_Length);
      if (formed[0] != ' ' && st.Same_Name(formed)) {
        result.slot = s;
        result.atom = a;
        return;
      }
    }
  }
  const Base_Entry* e = Longest_Base(Atom_Bases, st.u, true);
  if (!e) return not_recognised();
  result.slot = e->Slot;
  if (e->Slot == Atom_Slot::Form_Factor + 1) {
    std::int32_t n = 0;
    // The number runs from index 2 to the first underscore: FF3_Fe1_ph1 gives Form_Factor + 3. If
    // it cannot be read, the slot is 0 and the atom is still looked up, with the failure kept in
    // status.
    result.slot = st.Read(2, Find(st.a, "_"), n) ? n + Atom_Slot::Form_Factor : 0;
    status = st.status;
    if (status == 0 && (n < 1 || result.slot > NAT_P))
      return Reject(codes, result, status, Outside("Form-factor parameter", n, st.a, NAT_P - Atom_Slot::Form_Factor));
  }
  // For a name decoded by its base, the first atom in row order whose label occurs in it is taken.
  // Labels are compared with letter case.
  for (std::int32_t a = base + 1; a <= last; ++a) {
    const std::string label = orvl::Trim_Text(model.Atom_Data_Set(a).Label);
    if (!label.empty() && st.a.find(label) != std::string::npos) {
      result.atom = a;
      return;
    }
  }
  // A base without a known atom is not enough; this also clears the slot set above.
  not_recognised();
}

}  // namespace ks
