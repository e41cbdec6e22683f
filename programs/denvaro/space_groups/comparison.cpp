// comparison.cpp
// Screens that set a group beside others: the comparison of two groups, each from
// generators or from the settings table, and the conversion of the operators of a group
// to the settings of other published tabulations.
#include <array>
#include <string>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/denvaro/space_groups/space_group_input.hpp"
#include "programs/denvaro/space_groups/space_groups_menu.hpp"

namespace dv {

using namespace orvl;

namespace {

// Builds space groups and sets them beside each other. In the comparison, the first group comes
// from generators and the second from generators or from a row of the settings table; both then go
// to Equal_SpaceGroups. The helper that asks for a generator set answers with this enum: Built
// lets the screen go on, Again redraws it from the start and Leave closes it. The conversion
// screen takes one group and shows it in four target settings in turn.
enum class Set_Result { Built, Leave, Again };

// The generators of set `n` (1 or 2), built-in or typed, and the group they generate.
Set_Result Ask_Generator_Set(Calculator_Type& calc, int n, Space_Group_Type& group) {
  const std::string set = std::to_string(n);
  Screen(" ");
  std::string answer;
  if (!Ask(calc, " Generators from International Tables SET" + set + " ?(Y/[N]): ", 1, answer)) return Set_Result::Leave;
  Upper_Case_In_Place(answer);
  std::vector<std::string> gens;
  if (answer == "Y") {
    std::string symbol;
    if (!Ask(calc, " Give the space group symbol (SET" + set + ")  : ", 20, symbol)) return Set_Result::Leave;
    std::string text;
    Generators_From_HM_Symbol(symbol, text);
    // The generator string is split only when the lookup raised no error. Otherwise the message is
    // shown, and the wait decides between starting the screen again and leaving it.
    if (Spacegroup_Tables_Error()) {
      Screen({" => " + Trim_Text(Spacegroup_Tables_Error_Text()), " "});
      return Wait(calc) ? Set_Result::Again : Set_Result::Leave;
    }
    gens = Split_Generator_String(text);
    for (std::size_t i = 0; i < gens.size(); ++i)
      Screen(Fortran_Write("(a,i3,a)", "  => Generator #", static_cast<int32_t>(i + 1), ": ") + gens[i]);
  } else {
    Screen(" ");
    int32_t count = 0;
    // A count of 0 leaves the screen just as the end of the input does, so the loop below runs at
    // least once and at most 10 times.
    if (!Ask_Generator_Count(calc, " Give the number of generators SET " + set + " (max 10): ", count) || count == 0)
      return Set_Result::Leave;
    for (int32_t i = 1; i <= count; ++i) {
      std::string gen;
      switch (Ask_Generator(calc, i, gen)) {
        case Generator_Answer::Read: break;
        // Ask_Generator has already shown its message and waited, so nothing is printed here. The
        // generators typed so far are dropped with the local list, and the whole set is asked
        // again.
        case Generator_Answer::Too_Long: return Set_Result::Again;
        case Generator_Answer::Ended: return Set_Result::Leave;
      }
      gens.push_back(gen);
    }
  }
  Set_SpaceGroup("", group, gens, static_cast<int32_t>(gens.size()), "gen ");
  return Set_Result::Built;
}

// The group of the settings table that the answer names by number, Hermann-Mauguin symbol
// or Hall symbol, the first match in table order; false when none matches.
bool Group_From_Settings_Table(const std::string& answer, Space_Group_Type& group) {
  // The searches below walk Spgr_Info_Table, so it has to be filled first.
  Set_Spgr_Info_Table();
  std::vector<float> values;
  std::vector<int32_t> integers;
  int32_t count = 0;
  GETNUM(answer, values, integers, count);
  // A single number is looked up only as a group number: 14 takes the first row whose Number is
  // 14, even if later rows share it, and a number without a row returns false before the symbols
  // are tried.
  if (count == 1) {
    for (const auto& row : Spgr_Info_Table) {
      if (row.Number != integers[0]) continue;
      Set_SpaceGroup(row.HM_Symbol, group, std::nullopt, std::nullopt, "HMS");
      return true;
    }
    return false;
  }
  // The answer is padded to the symbol width and put in upper case, while HM_Symbol is compared as
  // stored, so this search relies on upper-case symbols in the table.
  const std::string hm = Upper_Case(Pad_Text(answer, Spgr_HM_Length));
  for (const auto& row : Spgr_Info_Table) {
    if (!Equal_Text(row.HM_Symbol, hm)) continue;
    // A matched symbol with a colon is built from the Hall symbol of the same row. The symbol and
    // the mode text must change together: HAL goes with Hall_Symbol, HMS with HM_Symbol.
    if (row.HM_Symbol.find(':') != std::string::npos) {
      Set_SpaceGroup(row.Hall_Symbol, group, std::nullopt, std::nullopt, "HAL");
    } else {
      Set_SpaceGroup(row.HM_Symbol, group, std::nullopt, std::nullopt, "HMS");
    }
    return true;
  }
  // Reached only when no Hermann-Mauguin symbol matched, so that reading wins if an answer fits
  // both. Hall symbols mix upper and lower case, hence both sides are converted here.
  const std::string hall = Upper_Case(Pad_Text(answer, Spgr_Hall_Length));
  for (const auto& row : Spgr_Info_Table) {
    if (!Equal_Text(Upper_Case(row.Hall_Symbol), hall)) continue;
    Set_SpaceGroup(row.Hall_Symbol, group, std::nullopt, std::nullopt, "HAL");
    return true;
  }
  return false;
}

}  // namespace

void Menu_Spgr_Comparison(Calculator_Type& calc) {
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "       Comparison of Two Space Groups",
            "   ======================================", " ", " ", " [1] Generators <-> Generators",
            " [2] Generators <-> International Tables", " "});
    std::string option;
    if (!Ask(calc, " OPTION: ", 1, option) || option.empty()) return;
    if (option != "1" && option != "2") {
      Screen("  Wrong Option");
      continue;
    }
    Space_Group_Type first, second;
    Set_Result got = Ask_Generator_Set(calc, 1, first);
    if (got == Set_Result::Leave) return;
    if (got == Set_Result::Again) continue;
    if (option == "1") {
      // The first group is checked before the second set is asked, so that nobody types a second
      // set for a comparison that cannot be made.
      if (Symmetry_Error()) {
        Show_Error(calc, Symmetry_Error_Text());
        continue;
      }
      got = Ask_Generator_Set(calc, 2, second);
      if (got == Set_Result::Leave) return;
      if (got == Set_Result::Again) continue;
    } else {
      Screen(" ");
      std::string answer;
      if (!Ask(calc, " Space Group SET2 (HM/Hall/Num): ", 80, answer) || answer.empty()) return;
      // Without a matching row there is no second group, so the comparison is skipped and the menu
      // is drawn again.
      if (!Group_From_Settings_Table(answer, second)) continue;
    }
    Screen({" ", Equal_SpaceGroups(first, second) ? "  These Space Groups are EQUAL" : "  These Space Groups are NOT EQUAL",
            " "});
    Wait(calc);
  }
}

void Menu_Spgr_Conversions(Calculator_Type& calc) {
  static constexpr std::array<std::string_view, 4> Targets{"ML", "KO", "ZA", "BC"};
  Set_Spgr_Info_Table();
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Conversion of Symmetry Operators of Space Groups",
            "          ONLY CALCULATIONS ON SYMMETRY OPERATORS", " ========================================================",
            " ", " "});
    Space_Group_Type group;
    const Group_Answer got = Ask_Space_Group(calc, " Space Group (HM/Hall/Num): ", 20, group);
    if (got == Group_Answer::Leave) return;
    if (got == Group_Answer::Again) continue;
    Write_SpaceGroup_Info(group);
    Screen(" ");
    if (!Wait(calc)) return;
    // A target that fails shows only its message, and the loop still goes on to the next one; the
    // end of the input at a wait closes the screen.
    for (const auto target : Targets) {
      Screen({" ", "  IT -> " + std::string(target)});
      Space_Group_Type moved = group;  // each conversion starts from the group as given
      std::string applied, inverse;
      Tabulated_Setting_Change("IT", target, moved, applied, inverse);
      if (Symmetry_Error()) {
        // A group that the setting table does not cover: say so instead of a report.
        Screen(Trim_Text(Symmetry_Error_Text()));
      } else {
        Screen({"             Applied Transformation: " + Pad_Text(applied, 35),
                "  Inverse of Applied Transformation: " + Pad_Text(inverse, 35)});
        Write_SpaceGroup_Info(moved);
      }
      Screen(" ");
      if (!Wait(calc)) return;
    }
    // One group is converted per visit; the outer loop repeats only after Group_Answer::Again.
    return;
  }
}

}  // namespace dv
