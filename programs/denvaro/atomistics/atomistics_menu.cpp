// atomistics_menu.cpp
// The Atomistic Calculations menu and the multiplicity and occupancy of a position.
#include "programs/denvaro/atomistics/atomistics_menu.hpp"

#include <string>
#include <vector>

#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/denvaro/space_groups/space_group_input.hpp"

namespace dv {

using namespace orvl;

// Runs the atomistic area as console screens in nested loops. The menu hands a one-digit option to
// its screen and is drawn again when that screen returns; an unknown option just redraws it. The
// multiplicity screen asks for a space group, then takes positions in that group until an empty
// answer. The loops test Input_Ended, so the end of the input unwinds them one after the other.
void Menu_Atomistics(Calculator_Type& calc) {
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Atomistic Calculations ",
            " ==============================", " ", " ", " [0] Back...", " ", " [1] Multiplicity of an atom position",
            " [2] Read a QKD or CIF file to load a crystal structure", " [3] Show current structure information",
            " [4] Calculate Ionic Dipolar moment & polarisation of a symmetrized single unit cell",
            " [5] Calculate Ionic polarisation with respect to a non-polar structure", " "});
    std::string answer;
    if (!Ask(calc, " OPTION: ", 2, answer) || answer.empty() || answer == "0") return;
    if (answer == "1") Menu_Atom_Multiplicity(calc);
    if (answer == "2") Menu_Atom_Read_Structure(calc);
    if (answer == "3") Menu_Atom_Show_Structure(calc);
    if (answer == "4") Menu_Atom_Polarisation(calc);
    if (answer == "5") Menu_Atom_Polarisation_NonPolar(calc);
  }
}

void Menu_Atom_Multiplicity(Calculator_Type& calc) {
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Space Groups Information ",
            " ================================", " ", " "});
    Space_Group_Type group;
    const Group_Answer got = Ask_Space_Group(calc, " Space Group (HM/Hall/Num): ", 30, group);
    if (got == Group_Answer::Leave) return;
    if (got == Group_Answer::Again) continue;
    while (!calc.Input_Ended) {
      Clear_Screen();
      Screen({" ", "       GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Multiplicity and Occupancy of Position ",
              "   ===========================================", " ", " "});
      std::string answer;
      // An empty position goes back to the space group question, not to the menu.
      if (!Ask(calc, " Position: ", 30, answer) || answer.empty()) break;
      Log(calc, {" ", "     Multiplicity and Occupancy of Position ", "   ===========================================", " "});
      std::vector<float> reals;
      std::vector<int32_t> integers;
      int32_t count = 0;
      GETNUM(answer, reals, integers, count);
      // Exactly three numbers make a position; after anything else the screen is cleared and the
      // question put again.
      if (Text_Error() || count != 3) continue;
      const Real_Vector_3 x{reals[0], reals[1], reals[2]};
      const int32_t m = Site_Multiplicity(x, group);
      // The share of the general position that this site has: a site of multiplicity 4 in a group
      // of multiplicity 192 gives 0.0208. Without the casts the integer division would give 0 for
      // every special position.
      const float occ = static_cast<float>(m) / static_cast<float>(group.Multiplicity);
      Screen(" ");
      Screen(" Multiplicity: " + Fortran_Write("(i4)", m) + "     Occupancy(SHELX/Kestrane) proportional to: " +
             Fortran_Write("(f7.4)", occ));
      if (!Wait(calc)) return;
    }
  }
}

}  // namespace dv
