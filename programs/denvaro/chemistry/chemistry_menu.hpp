// chemistry_menu.hpp
// The Chemical Information menu of the calculator and its screen on the table of elements.
#pragma once
#include "programs/denvaro/calculator.hpp"

namespace dv {

/// The menu of the chemical area; returns when the user leaves it.
void Menu_Chemistry(Calculator_Type& calc);

/// Looks up elements by symbol or atomic number and shows their chemical data.
void Menu_Chem_Table(Calculator_Type& calc);

}  // namespace dv
