// new_setting.cpp
// Screens that move a space group to a new setting: a group generated from typed
// generators shown in a setting given as a transformation text, and a group shown in
// a new basis and origin given as a matrix and a shift.
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/denvaro/space_groups/space_group_input.hpp"
#include "programs/denvaro/space_groups/space_groups_menu.hpp"

namespace dv {

using namespace orvl;

namespace {

// The line of one operator of the new setting: its text from column 14 and its symbol
// from column 62; a text that reaches column 61 is written whole, two blanks before its
// symbol.
std::string Operator_Line(int32_t i, const std::string& text) {
  bool valid = false;
  std::string symbol;
  Generator_Element_Symbol(text, valid, symbol);
  if (valid) Symmetry_Symbol_From_Text(text, symbol);
  const std::string line = Fortran_Write("(a,i4,a)", "SymmOp", i, ":") + "  " + Trim_Text(text);
  return Pad_To_Column(line, 62) + "Symbol: " + Trim_Text(symbol);
}

// The first three numbers of a line (missing ones 0), as the matrix and origin lines give them.
Real_Vector_3 Three_Numbers(const std::string& line) {
  std::vector<float> values;
  std::vector<int32_t> integers;
  int32_t count = 0;
  GETNUM(line, values, integers, count);
  Real_Vector_3 v{};
  for (std::size_t i = 0; i < 3 && i < values.size(); ++i) v[i] = values[i];
  return v;
}

// Shows the error of the symmetry module when it is set; true then.
bool Symmetry_Failed(Calculator_Type& calc) {
  if (!Symmetry_Error()) return false;
  Show_Error(calc, Symmetry_Error_Text());
  return true;
}

}  // namespace

void Menu_Spgr_Non_Standard(Calculator_Type& calc) {
  while (!calc.Input_Ended) {
    Clear_Screen();
    const std::initializer_list<std::string_view> title{
        "                Generation of Non-standard Space Groups     ",
        "     Provided generators should be in string form separated by ';' and",
        " Tranformations in form: m1a+m2b+m3c, m4a+m5b+m6c, m7a+m8b+m9c ; t1,t2,t3",
        " =========================================================================="};
    Screen({" ", "                  GENERAL CRYSTALLOGRAPHY CALCULATOR ", " "});
    Screen(title);
    Screen(" ");
    Log(calc, " ");
    Log(calc, title);
    Log(calc, " ");
    Screen(" ");
    std::string answer;
    if (!Ask(calc, " Give the string with generators: ", 200, answer) || answer.empty()) return;
    const auto gens = Split_Generator_String(answer, 60, 10, true);
    Space_Group_Type group;
    Set_SpaceGroup("", group, gens, static_cast<int32_t>(gens.size()), "gen");
    if (Symmetry_Failed(calc)) continue;
    Write_SpaceGroup_Info(group, Std_Output_Unit, true);
    if (calc.Log_Open) Write_SpaceGroup_Info(group, calc.Log_Unit, true);
    if (!Wait(calc)) return;
    std::string setting;
    if (!Ask(calc, " Give the string with setting transformation: ", 90, setting)) return;
    if (setting.empty()) setting = "a,b,c;0,0,0";
    std::erase(setting, ' ');
    if (setting == "a,b,c;0,0,0") {
      Wait(calc);
      return;
    }
    std::array<std::array<float, 3>, 3> matrix{};
    std::array<float, 3> origin{};
    Get_Transformation_From_Text(setting, matrix, origin);
    if (Text_Error()) {
      Show_Error(calc, Text_Error_Text());
      continue;
    }
    NonConv_Space_Group_Type moved;
    Setting_Change_NonConv(matrix, origin, group, moved);
    if (Symmetry_Failed(calc)) continue;
    Screen_And_Log(calc, " => Setting: " + Trim_Text(moved.Setting_Type));
    for (int32_t k = 1; k < moved.Num_Lattice; ++k) {
      std::string text;
      Fraction_Vector_Text_TwoDigit(moved.Centring_Vectors[Slot(k + 1)], text);
      Screen_And_Log(calc, Fortran_Write("(a,i3,a)", "   Lattice centring vector # ", k, "   ") + Trim_Text(text));
    }
    for (int32_t i = 1; i <= moved.Multiplicity; ++i) Screen_And_Log(calc, Operator_Line(i, moved.Op_Texts[Slot(i)]));
    Wait(calc);
    return;
  }
}

void Menu_Spgr_New_Basis(Calculator_Type& calc) {
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "                   GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Space Group in a new base and origin",
            "   ==========================================", " ", " "});
    Space_Group_Type group;
    const Group_Answer got = Ask_Space_Group(calc, " Space Group (HM/Hall/Num): ", 80, group);
    if (got == Group_Answer::Leave) return;
    if (got == Group_Answer::Again) continue;
    Screen({" ", " Write the P Matrix (3x3)"});
    Real_Matrix_3x3 p{};
    for (auto& row : p) {
      std::string line;
      if (!Read_Answer(calc, 80, line)) return;
      row = Three_Numbers(line);
    }
    Screen({" ", " Write the new Origin"});
    std::string line;
    if (!Read_Answer(calc, 80, line)) return;
    const Real_Vector_3 origin = Three_Numbers(line);
    // A singular P, or a new setting with rotations that are not integral, ends the pass
    // with the library's message: there is no group to report.
    NonConv_Space_Group_Type moved;
    Setting_Change_NonConv(p, origin, group, moved, "IT");
    if (Symmetry_Failed(calc)) continue;
    Space_Group_Type result;
    Copy_SpgN_To_Spg(moved, result);
    if (Symmetry_Failed(calc)) continue;
    Write_SpaceGroup_Info(result, Std_Output_Unit, true);
    Screen(" ");
    Wait(calc);
  }
}

}  // namespace dv
