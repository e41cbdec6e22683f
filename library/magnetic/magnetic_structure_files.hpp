// magnetic_structure_files.hpp
// The readers of magnetic structures from files: the magnetic block of a QKD file
// and a magnetic CIF file, into the records of the magnetic-symmetry module. They read
// through the file layer of library/formats and report through this module's error state
// (Magnetic_Symmetry_Error(), Magnetic_Symmetry_Error_Text()) and warning
// (Magnetic_Symmetry_Warning()).
#pragma once
#include <cstdint>
#include <string>

#include "library/formats/structure_files.hpp"
#include "library/magnetic/magnetic_symmetry.hpp"

namespace orvl {

/// The magnetic block ("mag_structure" .. "end_mag") of the QKD file held in `lines`,
/// searched from line `first` to `last` (0: the whole file); on return the numbers of
/// those two lines (0 when not found).
void READN_SET_MAGNETIC_STRUCTURE_QKD(const File_Lines_Type& lines, int32_t& first, int32_t& last,
                                      MagSymm_k_Type& structure, Magnetic_Atom_Site_List_Type& atoms,
                                      Shubnikov_Group_Type* shubnikov = nullptr,
                                      Magnetic_Domain_Type* domains = nullptr, const Cell_Type* cell = nullptr);

/// Reads a magnetic CIF file into the cell (changed only when the file gives one), the
/// group and the magnetic atoms. A file with atoms but no magnetic operators, and no
/// other symmetry stated, is read with the identity alone and Magnetic_Symmetry_Warning() set.
void Read_Magnetic_CIF_File(const std::string& file_name, Cell_Type& cell, Magnetic_Space_Group_Type& group,
                            Magnetic_Atom_Site_List_Type& atoms);

}  // namespace orvl
