// model_atom_lines.hpp
// The listing lines under an atom of the atom tables for its extra parameter groups
// (magnetic parameters, betas, form-factor coefficients) and the description of its
// scattering-density model with its local frame.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/form_factors/local_frames.hpp"

namespace ks {

/// What the lines of one atom read: its species, its N_t, the values and codes of its 68
/// slots, the local-frame set of a multipolar or orbital atom and the shape record of a
/// "SASH" atom (either may be absent: their lines are then left out).
struct Model_Atom_Listing_Type {
  std::string Typ;
  std::int32_t N_t = 0;
  std::array<float, NAT_P> Value{};
  std::array<float, NAT_P> Code{};
  const Local_Frame_Type* Frame = nullptr;
  const Shape_Record_Type* Shape = nullptr;
};

/// The lines that follow an atom's parameter and "Codes: " lines: by N_t the magnetic
/// parameters (1, 3), the betas (2, 3, 5) and the rows of form-factor coefficients (4, 5:
/// five rows for "MULT", two otherwise), each with its codes; for N_t 4 or 5 the harmonics
/// of a "SASH" shape, or the density model of a "MULT", "DIPO", "QUAD", "HXAP" or "DISP"
/// atom with, when its frame set is given, its radial model and the description of the frame.
std::vector<std::string> Model_Atom_Lines(const Model_Atom_Listing_Type& atom);

}  // namespace ks
