// axial_rotation.hpp
// The action of a symmetry operator on magnetic moments, which are axial vectors: a proper
// rotation acts on them as on positions, an improper one as minus itself, and the caller's
// sign (its time-reversal factor) changes the sign again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/symmetry/crystallographic_symmetry.hpp"

namespace ks {

/// The text of operator `op` acting on moment components, in the letters u, v, w
/// ("-u,v,-w" for a twofold rotation about b with p = +1), cut to `length` characters.
std::string AXIAL_ROTATION(const orvl::Sym_Op_Type& op, std::int32_t p, std::size_t length = 20);

}  // namespace ks
