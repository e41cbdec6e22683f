// reflections_menu.hpp
// The Reflections menu of the calculator and its six screens.
#pragma once
#include "programs/denvaro/calculator.hpp"

namespace dv {

/// The menu of the reflection area; returns when the user leaves it.
void Menu_Reflections(Calculator_Type& calc);

/// The reciprocal asymmetric unit of a group and the representative of typed reflections.
void Menu_Refl_Asu(Calculator_Type& calc);
/// The equivalents of a reflection that lie in the asymmetric unit, with their phases.
void Menu_Refl_To_Asu(Calculator_Type& calc);
/// Whether typed reflections are systematically absent.
void Menu_Refl_Absences(Calculator_Type& calc);
/// The distinct equivalents of a reflection with their phases.
void Menu_Refl_Equivalents(Calculator_Type& calc);
/// The unique reflections of a group and cell between two limits of sin(theta)/lambda, to a file.
void Menu_Refl_Unique_List(Calculator_Type& calc);
/// The multiplicity of typed reflections, Friedel mates counted.
void Menu_Refl_Multiplicity(Calculator_Type& calc);

}  // namespace dv
