// space_groups_menu.cpp
// The Space Groups menu: ten screens on groups built from what the user types.
#include "programs/denvaro/space_groups/space_groups_menu.hpp"

#include <array>
#include <string>

namespace dv {

namespace {

// Draws a menu in a loop and starts the screen whose number was typed. Labels and the functions
// behind them share one constant table, so the printed list and the choice use the same entries in
// the same order. An entry's place in the table decides its number; the digits inside the label
// are plain text and must be kept in step by hand.
struct Menu_Item {
  std::string_view Line;
  void (*Run)(Calculator_Type&);
};

constexpr std::array<Menu_Item, 10> Items{{
    {" [ 1] Space Group Information (Complete information on the Screen)", Menu_Spgr_Info},
    {" [ 2] List of the full list of Symmetry Operators (File/Screen)", Menu_Spgr_Operators_List},
    {" [ 3] Construct a Space Group from a set of Generators", Menu_Spgr_From_Generators},
    {" [ 4] Hall Symbol from a set of Generators", Menu_Spgr_Hall_From_Generators},
    {" [ 5] Comparison of Two Space Groups", Menu_Spgr_Comparison},
    {" [ 6] Determination of the Laue class and Point Group", Menu_Spgr_Laue_Class},
    {" [ 7] Determination of the Symbol for Symmetry Operators", Menu_Spgr_Derivation_Symbols},
    {" [ 8] Conversion of the Symmetry Operators from IT to other tabulated settings", Menu_Spgr_Conversions},
    {" [ 9] Non-conventional space groups", Menu_Spgr_Non_Standard},
    {" [10] Space Group in a new base and origin", Menu_Spgr_New_Basis},
}};

}  // namespace

void Menu_Space_Groups(Calculator_Type& calc) {
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({"     CRYSTRALLOGRAPHIC CALCULATOR ", " ", "     Space Groups Menu ", " =========================", " ",
            " ", " [0] Back...", " "});
    for (const auto& item : Items) Screen(item.Line);
    Screen(" ");
    std::string answer;
    // End of input counts as leaving too, so a script that runs out cannot keep the loop turning.
    if (!Ask(calc, " OPTION: ", 2, answer) || answer.empty() || answer == "0") return;
    for (std::size_t i = 0; i < Items.size(); ++i) {
      // The whole text is compared, so 1 and 10 run different entries, while 11 matches none and
      // the menu is drawn again.
      if (answer == std::to_string(i + 1)) Items[i].Run(calc);
    }
  }
}

}  // namespace dv
