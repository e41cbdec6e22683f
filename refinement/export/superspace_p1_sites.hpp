// superspace_p1_sites.hpp
// The sites and moments of a modulated (superspace) magnetic phase in a commensurate
// supercell, for the magnetic CIF written in P1.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "refinement/dims/model.hpp"
#include "refinement/dims/superspace_state.hpp"

namespace ks {

/// One generated site: position in fractions of the chemical cell, moment along a, b, c.
struct Superspace_P1_Site_Type {
  std::array<float, 3> X{}, M{};
  std::string Label, Species;
};

/// The magnetic atoms of superspace phase `phase` (its atoms after the first `atoms_before`
/// of the run) placed by every operator of its superspace group and every translation of
/// `translations`, atom by atom, operator by operator. The moment of a site at r = R x + t + T
/// is P M(x4) with M the atom's modulation function (constant part and harmonics, loaded from
/// the current parameters in the cell of pattern 1) and x4 = E^-1 (k . r - RM x - t4), the
/// internal coordinate of the parent atom that the operator maps on the site.
std::vector<Superspace_P1_Site_Type> Superspace_P1_Sites(Model_Type& model, Superspace_State_Type& superspace, std::int32_t phase, std::int32_t atoms_before,
                                                         const std::vector<std::array<float, 3>>& translations);

}  // namespace ks
