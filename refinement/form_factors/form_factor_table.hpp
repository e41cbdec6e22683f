// form_factor_table.hpp
// The set-up listing of the starting form factor of every atom whose magnetic scattering is
// described by a model form factor.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "refinement/dims/phase_kinds.hpp"
#include "refinement/form_factors/form_factor_models.hpp"

namespace ks {

/// The lines of the table for the atoms of one phase in one pattern (none for a phase of
/// Jbt ±2 or ±3): for each atom typed "MULT", "DIPO", "QUAD", "HXAP", "DISP" or "MPOL" (four
/// characters, exactly) its heading and its form factor at sinθ/λ = 0.01 … 1.00, ten values
/// (F12.5) to a line. The models are evaluated with a zero direction: their spherical part.
std::vector<std::string> Initial_Form_Factor_Lines(const Model_Context_Type& context, std::span<Model_Atom_Type> atoms,
                                                   Phase_Kind jbt);

}  // namespace ks
