// tessivar_sites.hpp
// Atom sites of tessivar and their sublattices: the images of a site under the operators
// of the representation group (ATOM), or sublattices given one by one and checked against
// those operators (SUBL), and the atom data report of the listing.
#pragma once
#include <string>

#include "programs/tessivar/tessivar.hpp"

namespace tessivar {

/// Fills the sublattices of site s from the position x of its first one.
void Set_Site_Sublattices(Tessivar_Run_Type& run, int32_t cell_option, const std::string& label,
                          const orvl::Real_Vector_3& x, int32_t s);
/// The site of an ATOM line as read: its label and position.
void Atom_Line(Tessivar_Run_Type& run, const Smb_Line_Type& atom);
/// The site of a SUBL line as read: its label and the positions of its sublattices.
void Subl_Line(Tessivar_Run_Type& run, const Smb_Line_Type& subl);
/// The atom data report at the end of the input.
void Write_Atom_Report(Tessivar_Run_Type& run);

}  // namespace tessivar
