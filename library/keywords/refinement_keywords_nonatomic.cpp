// refinement_keywords_nonatomic.cpp
// GVARY and GFIX lines of named non-atomic parameters: names, key words for families
// of names, and the cell tied by crystal system.
#include <algorithm>

#include "library/keywords/refinement_keywords.hpp"
#include "library/keywords/refinement_keywords_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {


namespace {

// The position in this list plus 1 is the key used by Selected, so "bkg" is 1 and "all" is 8.
// Reordering or inserting a word means changing the cases there and Cell_Key as well. Key 0 stands
// for a parameter given by its own name.
constexpr std::array<std::string_view, 8> NonAtomic_Key_Words = {"bkg",     "cell",    "uvw", "asize",
                                                                 "astrain", "extinct", "scalefs", "all"};
// Must stay equal to the place of "cell" in the list above, counted from 1.
constexpr int32_t Cell_Key = 2;

// A negative N_Params counts as 0, and one larger than the array is cut to the array's size, so
// loops up to this count stay within Params.
std::size_t Params_In_Use(const NonAtomic_Parameter_List_Type& list) {
  return std::min(static_cast<std::size_t>(std::max(list.N_Params, 0)), list.Params.size());
}

/// The two-digit text of the optional number ("01" for 1), two blanks without it.
std::string Number_Text(std::optional<int32_t> number) {
  // The two blanks are a marker that Selected compares with to skip the number filter. Numbers are
  // held to two digits: 7 gives "07", 120 gives "99" and -3 gives "00".
  if (!number) return "  ";
  const int32_t n = std::clamp(*number, 0, 99);
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

// A text shorter than the prefix simply compares unequal.
bool Starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool Has_Char(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

/// True when parameter `name` (lower case, trimmed) belongs to the family of key 1..8.
bool Selected(int32_t key, const std::string& name, bool fix, const std::string& digits) {
  switch (key) {
    case 1: return Starts(name, "bkg");
    // The number narrows only the cell family. With "02" a name must contain both "cell" and "02",
    // wherever they stand; with two blanks "cell" is enough.
    case 2: return name.find("cell") != std::string::npos && (digits == "  " || name.find(digits) != std::string::npos);
    case 3: return name == "up" || name == "vp" || name == "wp";
    case 4: return Starts(name, "siz") || Starts(name, "gsiz");
    case 5: return Starts(name, "str") || Starts(name, "lstr");
    // Names that begin with "bcext" are taken when fixing but not when freeing.
    case 6: return Starts(name, "ext") || (fix && Starts(name, "bcext"));
    case 7: return Starts(name, "sc");
    case 8: return true;
    default: return false;
  }
}

/// Codes parameter j (from 1): a new entry, or a tie to the entry made last. A new entry
/// beyond the vector's capacity is refused with the error set.
bool Code_NonAtomic_Parameter(NonAtomic_Parameter_List_Type& list, int32_t j, const std::array<float, 3>& bounds,
                              int32_t condition, bool new_entry = true) {
  NonAtomic_Parameter_Type& p = list.Params[Slot(j)];
  // A tie copies the current Refinable_Count, so it must follow its entry directly. If another
  // entry were made in between, the parameter would be tied to that one. Bounds and condition are
  // not used for a tie.
  if (!new_entry) {
    p.Code = Refinable_Count;
    p.Multiplier = 1.0f;
    return true;
  }
  // The parameter's number j is stored as the owner. If the entry is refused, its code and
  // multiplier keep their old values.
  const int32_t k = Add_Refinable_Parameter(p.Value, Trim_Text(p.Name), bounds, condition, j);
  if (k == 0) return false;
  p.Code = k;
  p.Multiplier = 1.0f;
  return true;
}

/// The cell of a crystal system: values set, entries made and ties, from parameter j on.
void Vary_Cell(NonAtomic_Parameter_List_Type& list, std::string_view crystal_system, const std::string& digits,
               const std::array<float, 3>& bounds, int32_t condition) {
  // Finds the first cell parameter and takes it and the five after it as a, b, c, alpha, beta,
  // gamma, by position and not by name. A list that holds them in another order would get wrong
  // ties and angles.
  const std::size_t count = Params_In_Use(list);
  std::size_t j = 0;
  while (j < count && !Selected(Cell_Key, Lower_Case(Trim_Text(list.Params[j].Name)), false, digits)) ++j;
  // A list without a cell parameter is left alone, with no error.
  if (j == count) return;
  // j counts from 0: with 8 parameters, j = 2 just fits (2 + 6 = 8), while j = 3 is refused.
  if (j + 6 > count) {
    Set_Refinement_Codes_Error("The six cell parameters are not all in the list after " +
                               Trim_Text(list.Params[j].Name));
    return;
  }
  const int32_t a = static_cast<int32_t>(j + 1), b = a + 1, c = a + 2, alpha = a + 3, beta = a + 4, gamma = a + 5;
  auto value = [&](int32_t k) -> float& { return list.Params[Slot(k)].Value; };
  // "Monoclinic b" splits into the system "Monoclinic" and the axis text "b". Without a blank the
  // whole text is the system and the axis text is empty. At most five characters of axis text are
  // looked at.
  const std::size_t blank = crystal_system.find(' ');
  const std::string_view system = crystal_system.substr(0, blank);
  const std::string_view axis =
      blank == std::string_view::npos ? std::string_view() : crystal_system.substr(blank + 1, 5);
  // A trigonal cell on rhombohedral axes keeps a = b = c and alpha = beta = gamma: one
  // length and one angle. The axes are rhombohedral when the axis text holds "R"
  // ("Trigonal R") or the cell's values already have that metric (angles not 90);
  // a cell on hexagonal axes (gamma 120) never does.
  const bool rhombohedral =
      system == "Trigonal" &&
      (Has_Char(axis, 'R') ||
       Rhombohedral_Cell({value(a), value(b), value(c), value(alpha), value(beta), value(gamma)}));
  std::vector<int32_t> entries;              // new entries, in order
  std::vector<std::vector<int32_t>> ties;   // tied right after each entry
  // This case comes first, because a rhombohedral cell also has the system "Trigonal" and would
  // otherwise be treated as hexagonal below.
  if (rhombohedral) {
    entries = {a, alpha};
    ties = {{b, c}, {beta, gamma}};
  } else if (system == "Triclinic") {
    entries = {a, b, c, alpha, beta, gamma};
  } else if (system == "Monoclinic") {
    entries = {a, b, c};
    // One angle is freed according to the axis letter, with b tested first, then c, then a.
    // Without any of these letters only the three lengths are freed, and no angle is set to 90
    // further down.
    if (Has_Char(axis, 'b')) {
      entries.push_back(beta);
    } else if (Has_Char(axis, 'c')) {
      entries.push_back(gamma);
    } else if (Has_Char(axis, 'a')) {
      entries.push_back(alpha);
    }
  } else if (system == "Orthorhombic") {
    entries = {a, b, c};
  } else if (system == "Tetragonal" || system == "Trigonal" || system == "Hexagonal") {
    entries = {a, c};
    ties = {{b}, {}};
  } else if (system == "Cubic") {
    entries = {a};
    // ties[0] belongs to entries[0], so b and c share the entry of a.
    ties = {{b, c}};
  } else {
    // An unknown system changes nothing and sets no error.
    return;
  }
  // Room for all entries is checked before any value is changed, so a refusal leaves the cell as
  // it was. With two places left, a cubic cell (one entry) passes and an orthorhombic one (three)
  // is refused.
  if (Refinable_Count + static_cast<int32_t>(entries.size()) > Refinable_Capacity) {
    Set_Refinement_Codes_Error("No room left in the refinable vector (capacity " + std::to_string(Refinable_Capacity) +
                               ") for the cell parameters of " + Trim_Text(list.Params[j].Name));
    return;
  }
  if (rhombohedral) {
    // The dependent values are made equal before the codes are set, since a shift is added to each
    // value and would otherwise preserve an earlier difference between them.
    value(b) = value(c) = value(a);
    value(beta) = value(gamma) = value(alpha);
  } else if (system == "Monoclinic") {
    if (Has_Char(axis, 'b')) value(alpha) = value(gamma) = 90.0f;
    else if (Has_Char(axis, 'c')) value(alpha) = value(beta) = 90.0f;
    else if (Has_Char(axis, 'a')) value(beta) = value(gamma) = 90.0f;
  } else if (system == "Orthorhombic" || system == "Tetragonal" || system == "Cubic") {
    value(alpha) = value(beta) = value(gamma) = 90.0f;
  } else if (system == "Trigonal" || system == "Hexagonal") {
    value(alpha) = value(beta) = 90.0f;
    value(gamma) = 120.0f;
  }
  if (!rhombohedral && (system == "Tetragonal" || system == "Trigonal" || system == "Hexagonal" || system == "Cubic"))
    value(b) = value(a);
  if (system == "Cubic") value(c) = value(a);
  // Each entry is followed at once by its ties, as the tie takes the latest number. For a
  // tetragonal cell and a count of 10, a and b get code 11 and c gets 12.
  for (std::size_t e = 0; e < entries.size(); ++e) {
    Code_NonAtomic_Parameter(list, entries[e], bounds, condition);
    if (e < ties.size())
      for (int32_t t : ties[e]) Code_NonAtomic_Parameter(list, t, bounds, condition, false);
  }
}

}  // namespace

void Clear_Refinement_Codes(NonAtomic_Parameter_List_Type& list) {
  // Only the codes and multipliers of the parameters are reset; the refinable vector and its count
  // are not touched here.
  for (std::size_t i = 0; i < Params_In_Use(list); ++i) {
    list.Params[i].Code = 0;
    list.Params[i].Multiplier = 0.0f;
  }
}

// Frees every parameter that shares entry n and closes the gap in the numbering. For n = 3, the
// codes 2, 3, 3, 5 become 2, 0, 0, 4. Codes above n step down even when no parameter here held n,
// but the entry itself is deleted only when one did.
void Remove_Code_NonAtomic(int32_t n, NonAtomic_Parameter_List_Type& list) {
  bool held = false;
  const std::size_t count = Params_In_Use(list);
  for (std::size_t i = 0; i < count; ++i) {
    if (list.Params[i].Code == n) {
      list.Params[i].Code = 0;
      list.Params[i].Multiplier = 0.0f;
      held = true;
    }
  }
  for (std::size_t i = 0; i < count; ++i)
    if (list.Params[i].Code > n) --list.Params[i].Code;
  if (held) Delete_Refinable_Parameter(n);
}

void Split_NonAtomic_Groups(std::string_view text, int32_t& count, std::vector<std::string>& groups) {
  const std::string line = Pad_Text(text, 150);
  const std::string upper = Upper_Case(line);
  std::vector<int32_t> positions;
  // In the blank-padded text a name at the end of the line has the blanks it needs.
  for (std::string_view name : NonAtomic_Code_Names) {
    // Each name is searched with trailing blanks up to 10 characters, so that a short name does
    // not match the start of a longer word. Positions count from 1, and 0 means that the name is
    // not in the line. Only the first occurrence of a name is noted.
    const std::size_t p = upper.find(Pad_Text(Upper_Case(name), 10));
    positions.push_back(p == std::string::npos ? 0 : static_cast<int32_t>(p + 1));
  }
  keywords_detail::Groups_From_Positions(Trim_Text(text.substr(0, std::min(text.size(), std::size_t{150}))), positions,
                                         count, groups);
}

void Set_Codes_Option_NonAtomic(int32_t key, std::string_view mode, std::string_view name,
                                const std::array<float, 3>& bounds, int32_t condition,
                                NonAtomic_Parameter_List_Type& list, std::optional<std::string_view> crystal_system,
                                std::optional<int32_t> number) {
  // Applies one key or one name to the list. A blank name is an error even when a family key is
  // given, an unknown mode is ignored, and a negative key does nothing.
  Clear_Refinement_Codes_Error();
  if (Len_Trim(name) == 0) {
    Set_Refinement_Codes_Error("No name for a parameter to be refined");
    return;
  }
  const std::string m = Trim_Text(mode);
  if (m != "gfix" && m != "gvar") return;
  if (key >= 9) {
    Set_Refinement_Codes_Error("Incompatible information for this Non-atomic parameter " + Trim_Text(name));
    return;
  }
  if (key < 0) return;
  const bool fix = m == "gfix";
  const std::string wanted = Lower_Case(Trim_Text(name));
  const std::string digits = Number_Text(number);
  const std::size_t count = Params_In_Use(list);
  auto lower_name = [&](std::size_t i) { return Lower_Case(Trim_Text(list.Params[i].Name)); };
  // Only freeing with a known crystal system ties the cell. When fixing, or without a system, the
  // cell parameters go through the loop below one by one.
  if (!fix && key == Cell_Key && crystal_system) {
    Vary_Cell(list, *crystal_system, digits, bounds, condition);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::string n = lower_name(i);
    const bool chosen = key == 0 ? n == wanted : Selected(key, n, fix, digits);
    if (!chosen) continue;
    NonAtomic_Parameter_Type& p = list.Params[i];
    if (fix) {
      // The code is passed by value. This matters because the call resets p.Code while it still
      // compares the other parameters with n.
      if (p.Code != 0) Remove_Code_NonAtomic(p.Code, list);
      if (key <= 1) return;
    } else if (p.Code == 0) {
      if (!Code_NonAtomic_Parameter(list, static_cast<int32_t>(i + 1), bounds, condition)) return;
      if (key == 0) return;
    } else if (key == 0) {
      continue;  // the first uncoded parameter of that name is the one coded
    }
  }
}

void Get_Codes_Line_NonAtomic(int32_t key, std::string_view mode, std::string_view text, std::string_view name,
                              NonAtomic_Parameter_List_Type& list, std::optional<std::string_view> crystal_system,
                              std::optional<int32_t> number) {
  Clear_Refinement_Codes_Error();
  // A key word without numbers or labels ends up here, with zero bounds and condition 0.
  if (Len_Trim(text) == 0) {
    Set_Codes_Option_NonAtomic(key, mode, name, {0, 0, 0}, 0, list, crystal_system, number);
    return;
  }
  const std::vector<Option_Target_Type> targets = Read_Option_Group(text);
  if (Refinement_Codes_Error()) {
    // This one message is replaced by a text that names the parameter; other errors go on
    // unchanged.
    if (Starts(Refinement_Codes_Error_Text(), "Only numbers in ")) {
      Set_Refinement_Codes_Error("Maximum of 4 numbers in " + Trim_Text(name));
    }
    return;
  }
  // A single target without a name holds only numbers, which then apply to the key or name of the
  // group itself.
  if (targets.size() == 1 && targets[0].Name.empty()) {
    Set_Codes_Option_NonAtomic(key, mode, name, targets[0].Bounds, targets[0].Condition, list, crystal_system, number);
    return;
  }
  const std::string digits = Number_Text(number);
  for (const Option_Target_Type& t : targets) {
    std::string label = Upper_Case(t.Name);
    // With number 2, a label "ABC" becomes "ABC_02", while a label that already contains "02"
    // stays as it is.
    if (number && label.find(digits) == std::string::npos) label = Trim_Text(label) + "_" + digits;
    std::size_t found = Params_In_Use(list);
    for (std::size_t i = 0; i < Params_In_Use(list); ++i) {
      // The label may be any part of a name, and the first parameter that contains it is taken. A
      // short label can therefore match an earlier parameter than the one meant.
      if (Upper_Case(list.Params[i].Name).find(label) != std::string::npos) {
        found = i;
        break;
      }
    }
    if (found == Params_In_Use(list)) {
      Set_Refinement_Codes_Error(" NonAtomic label not found for " + Trim_Text(text));
      return;
    }
    // The full name from the list is passed on, because key 0 compares whole names and a partial
    // label would not match.
    Set_Codes_Option_NonAtomic(key, mode, list.Params[found].Name, t.Bounds, t.Condition, list, crystal_system,
                               number);
    if (Refinement_Codes_Error()) return;
  }
}

void Read_Refinement_Codes_NonAtomic(const File_Lines_Type& lines, int32_t first, int32_t last,
                                     NonAtomic_Parameter_List_Type& list,
                                     std::optional<std::string_view> crystal_system, std::optional<int32_t> number) {
  Clear_Refinement_Codes_Error();
  // The line is taken as a copy, since its first word is cut off below.
  for (std::string line : keywords_detail::Working_Lines(lines, first, last)) {
    const std::string key = Lower_Case(line.substr(0, 5));
    std::string mode;
    if (key == "gfix ") mode = "gfix";
    else if (key == "gvary") mode = "gvar";
    else continue;
    Cut_First_Word(line);
    int32_t count = 0;
    std::vector<std::string> groups;
    Split_NonAtomic_Groups(line, count, groups);
    if (Refinement_Codes_Error()) return;
    for (int32_t g = 1; g <= count; ++g) {
      // The padding guarantees that the fixed-width name can be cut from a short group.
      std::string text = Pad_Text(groups[Slot(g)], Refinement_Line_Length);
      const std::string name = Lower_Case(text.substr(0, NonAtomic_Name_Length));
      int32_t k = 0;
      for (std::size_t w = 0; w < NonAtomic_Key_Words.size(); ++w)
        if (Trim_Text(name) == NonAtomic_Key_Words[w]) k = static_cast<int32_t>(w + 1);
      // Only a family key word is removed. A parameter's own name stays in the text and is found
      // again as a target label.
      if (k != 0) Cut_First_Word(text);
      Get_Codes_Line_NonAtomic(k, mode, text, name, list,
                               mode == "gvar" ? crystal_system : std::optional<std::string_view>{}, number);
      if (Refinement_Codes_Error()) return;
    }
  }
}

}  // namespace orvl
