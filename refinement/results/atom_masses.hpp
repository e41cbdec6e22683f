// atom_masses.hpp
// The chemical element of an atom and the mass of the cell content of a phase, from its
// atoms, their occupancies and site multiplicities and the atomic masses of the elements.
#pragma once
#include <cstdint>
#include <string>

#include "refinement/dims/model.hpp"

namespace ks {

/// Element symbol of global atom a (two characters, upper case, the second a letter or a
/// blank) and its mass weight: the symbol comes from characters 2-3 of the type for N_t 1
/// or 3, from the label for N_t 4 (weight: 1 for the type "MULT", else atom slot 20) and
/// from the first two characters of the type otherwise (weight 1).
void Atom_Element(const Model_Type& model, const Atom_Data_Type& d, std::int32_t a, std::string& symbol, float& weight);

/// The first two atoms after global atom `off` (of `nat` atoms) share a position: the sum
/// of their coordinate differences is below 0.001.
bool First_Two_Share_Site(const Model_Type& model, std::int32_t off, std::int32_t nat);

/// Mass quantity ATZ of phase `phase` (returned in `result`): the occupancies are scaled so
/// that the first site (with the second atom when both share it) is fully occupied, and
/// `total` accumulates site multiplicity x normalised occupancy x atomic mass. Stores the
/// site multiplicity of every atom and the phase's occupancy normalisation; with `list`
/// writes the element and mass of each atom to .out. A phase without atoms keeps `result`.
void LIST_ATOM_MASSES(Model_Type& model, std::int32_t phase, float& total, float& result, bool list);

}  // namespace ks
