// phase_tables.hpp
// Readings of the tables of a phase's slot of the model: its lattice letter, its propagation
// vectors, the rotations, magnetic matrices and operators of its operator block, and whether
// it computes bond valences.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "library/numerics/geometry_3d.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/model.hpp"

namespace ks {

/// The lattice letter of a phase: that of its space group, else the first character of its
/// space-group symbol.
std::string Phase_Lattice_Letter(const Phase_Data_Type& d);
/// The propagation vector k (from 1) of a phase, from its value slots.
orvl::Real_Vector_3 Propagation_Vector(const Model_Type& model, std::int32_t phase, std::int32_t k);

/// The rotation of a signed reference index: sign(code) times reference rotation |code|
/// (1-24 cubic, 25-36 hexagonal); zero for a code outside the table.
orvl::Int_Matrix_3x3 Reference_Rotation(std::int32_t code);
/// Magnetic matrix k (1 to 8) of operator j (from 1) of the phase's operator block.
orvl::Int_Matrix_3x3 Magnetic_Matrix(const Phase_Data_Type& d, std::int32_t j, std::int32_t k);
/// Operator i (from 1) of the phase's operator table: its rotation and translation.
orvl::Sym_Op_Type Table_Operator(const Phase_Data_Type& d, std::int32_t i);

/// The word of a phase's distance line that asks for its bond valences (Bond_Valence).
inline constexpr std::string_view Bond_Valence_Word = "BVS";
/// The phase computes the bond valences of its atoms: its distances are computed (Jdi 3, 4)
/// and its distance line gives Bond_Valence_Word. The one test of the reader and the writer
/// of the control file, of the run's outputs and exports, and of the editor.
bool Computes_Bond_Valences(const Phase_Data_Type& d);

}  // namespace ks
