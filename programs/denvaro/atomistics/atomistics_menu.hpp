// atomistics_menu.hpp
// The Atomistic Calculations menu of the calculator and its five screens. Three of them
// work on the current structure of the calculator record, which the reading screen sets.
#pragma once
#include "programs/denvaro/calculator.hpp"

namespace dv {

/// The menu of the atomistic area; returns when the user leaves it.
void Menu_Atomistics(Calculator_Type& calc);

/// The multiplicity and occupancy factor of typed positions in a space group.
void Menu_Atom_Multiplicity(Calculator_Type& calc);
/// Reads a QKD or CIF file into the current structure; a failed read keeps the one before.
void Menu_Atom_Read_Structure(Calculator_Type& calc);
/// The cell, group and atoms of the current structure, with its charge totals.
void Menu_Atom_Show_Structure(Calculator_Type& calc);
/// The ionic dipole moment and polarisation of the symmetrized cell of the current structure.
void Menu_Atom_Polarisation(Calculator_Type& calc);
/// The same, after asking for the file of a non-polar reference structure.
void Menu_Atom_Polarisation_NonPolar(Calculator_Type& calc);

/// Without a current structure: the message, a wait and true (the screen is to be left).
bool Refuse_Without_Structure(Calculator_Type& calc);

/// The angle in degrees between two Cartesian vectors; 0 after a message and a wait when
/// one of them is zero.
float Angle_Directions(Calculator_Type& calc, const orvl::Cell_Vector& u, const orvl::Cell_Vector& v);

}  // namespace dv
