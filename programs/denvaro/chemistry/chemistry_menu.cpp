// chemistry_menu.cpp
// The Chemical Information menu and the international chemical table: an element is
// found by its atomic number (the first record that has it) or by the first two
// characters of its symbol, and shown on the screen and in the log.
#include "programs/denvaro/chemistry/chemistry_menu.hpp"

#include <string>
#include <vector>

#include "library/scattering/scattering_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace dv {

using namespace orvl;

namespace {

// The record of the element the answer names, or null.
const Element_Data_Type* Find_Element(const std::string& answer, bool& by_number) {
  // The answer is first tried as a number. Only one readable number makes by_number true, so "26"
  // searches by atomic number, while "Fe" or "1 2" falls back to the symbol search.
  std::vector<float> reals;
  std::vector<int32_t> integers;
  int32_t count = 0;
  GETNUM(answer, reals, integers, count);
  by_number = !Text_Error() && count == 1;
  // Both sides of the symbol comparison are padded to two characters, so a one-letter symbol typed
  // as "c" becomes "C " and can match. Only the answer is put in upper case here: the comparison
  // relies on the table holding its symbols in upper case.
  const std::string symbol = by_number ? std::string() : Upper_Case(Pad_Text(answer.substr(0, 2), 2));
  // The table is numbered from 1, so the last index is included. integers[0] is read only when
  // by_number is true, that is, when one number was found.
  for (int32_t i = 1; i <= Element_Table_Size; ++i) {
    const Element_Data_Type& e = Element_Table_Entry(i);
    if (by_number ? e.Atomic_Number == integers[0] : Pad_Text(e.Symbol, 2) == symbol) return &e;
  }
  return nullptr;
}

// The non-zero oxidation states, three columns each, in a text of 20 characters.
std::string Oxidation_Text(const Element_Data_Type& e) {
  std::string text;
  // Zeros are skipped as unused places. The states 2 and 3 give "  2  3", then blanks up to column
  // 20.
  for (int32_t state : e.Oxidation_States)
    if (state != 0) text += Fortran_Write("(i3)", state);
  return Pad_Text(text, 20);
}

// The way the element was found also sets the layout: by number, the weight has five decimals and
// two blank lines come before the block on the screen; by symbol, it has four decimals and one
// blank line.
void Show_Element(const Calculator_Type& calc, const Element_Data_Type& e, bool by_number) {
  const std::string weight = Fortran_Write(by_number ? "(f10.5)" : "(f8.4)", e.Atomic_Weight);
  const std::string radius_format = by_number ? "(f6.3)" : "(2x,f6.3)";
  const std::string_view margin = "     ";
  // The block is built once and then written twice, so the screen and the log cannot differ in the
  // data, only in the blank lines around it.
  const std::vector<std::string> block{
      std::string(margin) + "            Name: " + Pad_Text(e.Name, 12),
      std::string(margin) + "          Symbol: " + Pad_Text(e.Symbol, 2),
      std::string(margin) + "   Atomic Number: " + Fortran_Write("(i3)", e.Atomic_Number),
      std::string(margin) + "   Atomic Weight: " + weight,
      std::string(margin) + " Covalent Radius: " + Fortran_Write(radius_format, e.Covalent_Radius),
      std::string(margin) + "    Waals Radius: " + Fortran_Write(radius_format, e.Waals_Radius),
      std::string(margin) + "Oxidation States: " + Oxidation_Text(e)};
  const int screen_before = by_number ? 2 : 1;
  const int screen_after = by_number ? 1 : 2;
  const int log_before = by_number ? 1 : 2;
  for (int i = 0; i < screen_before; ++i) Screen(" ");
  for (const auto& line : block) Screen(line);
  for (int i = 0; i < screen_after; ++i) Screen(" ");
  for (int i = 0; i < log_before; ++i) Log(calc, " ");
  for (const auto& line : block) Log(calc, line);
  Log(calc, " ");
}

}  // namespace

void Menu_Chemistry(Calculator_Type& calc) {
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "            Chemical Information ",
            "        ============================", " ", " ", " [0] Back...", " ", " [1] International Table", " "});
    std::string answer;
    // An empty answer, "0" and the end of the input all leave. An answer other than "1" just draws
    // the menu again.
    if (!Ask(calc, " OPTION: ", 2, answer) || answer.empty() || answer == "0") return;
    if (answer == "1") Menu_Chem_Table(calc);
  }
}

void Menu_Chem_Table(Calculator_Type& calc) {
  // Called once per visit, ahead of the loop, so that it has run before Find_Element goes through
  // the table.
  Set_Chem_Info();
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     International Chemical Table ",
            " ====================================", " ", " "});
    std::string answer;
    // Only an empty line or the end of the input leaves this screen; "0" is looked up as an atomic
    // number.
    if (!Ask(calc, " => Enter chemical symbol or atomic number of the Element: ", 20, answer) || answer.empty()) return;
    Log(calc, {" ", "     International Chemical Table ", " ====================================", " "});
    bool by_number = false;
    // A null result prints no block. The wait below still follows, and then the question is asked
    // again.
    if (const Element_Data_Type* e = Find_Element(answer, by_number)) Show_Element(calc, *e, by_number);
    if (!Wait(calc)) return;
  }
}

}  // namespace dv
