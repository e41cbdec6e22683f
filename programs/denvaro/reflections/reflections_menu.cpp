// reflections_menu.cpp
// The Reflections menu.
#include "programs/denvaro/reflections/reflections_menu.hpp"

#include <string>

namespace dv {

// Draws the menu, reads an answer of up to two characters and runs the screen it names; when that
// screen returns, the loop draws the menu again. An answer that matches no entry, such as 7,
// passes all the tests and also just redraws the menu.
void Menu_Reflections(Calculator_Type& calc) {
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Reflections Menu ",
            " ========================", " ", " ", " [0] Back...", " ", " [1] Asymmetric Unit in Reciprocal Space",
            " [2] Change an arbitrary reflection to the Asymmetric Unit", " [3] Systematic Absence of Reflections",
            " [4] List of Equivalent Reflections",
            " [5] List of unique reflections within a range of S or D (output to a File)",
            " [6] Multiplicity of reflections", " "});
    std::string answer;
    // The end of the input, an empty line and 0 leave alike.
    if (!Ask(calc, " OPTION: ", 2, answer) || answer.empty() || answer == "0") return;
    if (answer == "1") Menu_Refl_Asu(calc);
    if (answer == "2") Menu_Refl_To_Asu(calc);
    if (answer == "3") Menu_Refl_Absences(calc);
    if (answer == "4") Menu_Refl_Equivalents(calc);
    if (answer == "5") Menu_Refl_Unique_List(calc);
    if (answer == "6") Menu_Refl_Multiplicity(calc);
  }
}

}  // namespace dv
