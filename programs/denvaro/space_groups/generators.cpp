// generators.cpp
// Screens on a set of generators, typed or taken from the built-in generators of a
// group: the Hall symbol of the group they generate, its full report, and the symbol of
// the symmetry element of each generator.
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

struct Generator_Screen {
  std::string_view Title;
  std::string_view Underline;
  std::string_view Group_Prompt;
  std::size_t Group_Length;
  bool Log_Header;
};

/// The generators of one pass and the group text they came with.
struct Generator_Input {
  std::string Group_Text;
  std::vector<std::string> Generators;  // 30 characters each
};

enum class Input_Result { Given, Leave, Again };

std::string Generator_Line(std::size_t i, const std::string& gen) {
  return Fortran_Write("(a,i3,a)", "  => Generator #", static_cast<int32_t>(i), ": ") + Pad_Text(gen, 30);
}

// The built-in generators of a group: the pieces of its generator string between ";".
Input_Result Builtin_Generators(Calculator_Type& calc, const Generator_Screen& screen, Generator_Input& input) {
  std::string text;
  if (!Ask(calc, screen.Group_Prompt, screen.Group_Length, text)) return Input_Result::Leave;
  input.Group_Text = text;
  std::string gens;
  Generators_From_HM_Symbol(text, gens);
  if (Spacegroup_Tables_Error()) {
    Screen(" => " + Spacegroup_Tables_Error_Text());
    Screen(" ");
    return Wait(calc) ? Input_Result::Again : Input_Result::Leave;
  }
  input.Generators = Split_Generator_String(gens);
  for (std::size_t i = 0; i < input.Generators.size(); ++i) Screen(Generator_Line(i + 1, input.Generators[i]));
  return Input_Result::Given;
}

// Typed generators: their number (0 leaves the screen, at most 10), then each text; an
// operator too long to be read whole asks the set again.
Input_Result Typed_Generators(Calculator_Type& calc, Generator_Input& input) {
  Screen(" ");
  int32_t count = 0;
  if (!Ask_Generator_Count(calc, " Give the number of generators (max 10): ", count)) return Input_Result::Leave;
  if (count == 0) return Input_Result::Leave;
  input.Generators.clear();
  for (int32_t i = 1; i <= count; ++i) {
    std::string gen;
    switch (Ask_Generator(calc, i, gen)) {
      case Generator_Answer::Read: break;
      case Generator_Answer::Too_Long: return Input_Result::Again;
      case Generator_Answer::Ended: return Input_Result::Leave;
    }
    input.Generators.push_back(gen);
  }
  return Input_Result::Given;
}

// One pass of the shared input dialogue.
Input_Result Ask_Generators(Calculator_Type& calc, const Generator_Screen& screen, Generator_Input& input) {
  Clear_Screen();
  Screen({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", screen.Title, screen.Underline, " ", " "});
  if (screen.Log_Header) Log(calc, {" ", screen.Title, screen.Underline, " "});
  std::string answer;
  if (!Ask(calc, " Generators from International Tables ?(Y/[N]): ", 1, answer)) return Input_Result::Leave;
  Upper_Case_In_Place(answer);
  return answer == "Y" ? Builtin_Generators(calc, screen, input) : Typed_Generators(calc, input);
}

// The group of the generators; false (after the library's message and a wait) when none.
bool Build_Group(Calculator_Type& calc, const Generator_Input& input, Space_Group_Type& group) {
  Set_SpaceGroup(input.Group_Text, group, input.Generators, static_cast<int32_t>(input.Generators.size()), "gen");
  if (!Symmetry_Error()) return true;
  Show_Error(calc, Symmetry_Error_Text());
  return false;
}

void Log_Generators(const Calculator_Type& calc, const Generator_Input& input) {
  Log(calc, {"", " Space Group generated from the set of generators:"});
  for (std::size_t i = 0; i < input.Generators.size(); ++i) Log(calc, Generator_Line(i + 1, input.Generators[i]));
}

// Asks generators until they build a group, shows it with `show`, waits and returns.
template <class Show>
void Show_Group_Of_Generators(Calculator_Type& calc, const Generator_Screen& screen, Show show) {
  Generator_Input input;
  while (!calc.Input_Ended) {
    const Input_Result got = Ask_Generators(calc, screen, input);
    if (got == Input_Result::Leave) return;
    if (got == Input_Result::Again) continue;
    Space_Group_Type group;
    if (!Build_Group(calc, input, group)) continue;
    show(input, group);
    Wait(calc);
    return;
  }
}

}  // namespace

void Menu_Spgr_Hall_From_Generators(Calculator_Type& calc) {
  const Generator_Screen screen{"     Hall Symbol from a set of Generators", " ============================================",
                                " Give the number or the space group symbol : ", 30, false};
  Show_Group_Of_Generators(calc, screen, [&calc](const Generator_Input& input, const Space_Group_Type& group) {
    const std::string hall = Pad_Text(group.Hall_Symbol, 16);
    Screen({" ", "   Calculated Hall Symbol : " + hall, " "});
    Log_Generators(calc, input);
    Log(calc, "  Calculated Hall Symbol : " + hall);
  });
}

void Menu_Spgr_From_Generators(Calculator_Type& calc) {
  const Generator_Screen screen{"     Space Group from Generators (Jones Faithful representation)",
                                " ===================================================================",
                                " Give the space group symbol: ", 30, false};
  Show_Group_Of_Generators(calc, screen, [&calc](const Generator_Input& input, const Space_Group_Type& group) {
    Write_SpaceGroup_Info(group, Std_Output_Unit, true);
    Log_Generators(calc, input);
    if (calc.Log_Open) Write_SpaceGroup_Info(group, calc.Log_Unit, true);
    Screen(" ");
  });
}

void Menu_Spgr_Derivation_Symbols(Calculator_Type& calc) {
  const Generator_Screen screen{"     Derivation symbols for symmetry operations",
                                " ==================================================",
                                " Give the space group symbol : ", 12, true};
  Generator_Input input;
  while (!calc.Input_Ended) {
    const Input_Result got = Ask_Generators(calc, screen, input);
    if (got == Input_Result::Leave) return;
    if (got == Input_Result::Again) continue;
    for (std::size_t i = 0; i < input.Generators.size(); ++i) {
      const std::string& gen = input.Generators[i];
      Int_Matrix_3x3 rotation{};
      Real_Vector_3 translation{};
      Read_Sym_Op_Text(gen, 1, rotation, translation);
      std::string text, symbol;
      Sym_Op_To_Text(rotation, translation, text, 80);
      Symmetry_Symbol_From_Text(gen, symbol);
      Screen({" ", " Generator: " + std::to_string(i + 1) + "     : " + gen});
      Screen_And_Log(calc, "    Symbol: " + std::string(6, ' ') + Trim_Text(text) + "   " + Trim_Text(symbol));
    }
    Screen(" ");
    if (!Wait(calc)) return;
  }
}

}  // namespace dv
