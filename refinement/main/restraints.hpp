// restraints.hpp
// What the restraints of the normal equations (PHASE_RESTRAINTS and LINEAR_RESTRAINTS,
// lsq_cycle.hpp) share with their tests: the rotations that the symmetry code of a distance
// or angle restraint selects, the image of a position under a code and translation, and
// the target of a linear restraint.
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model_items.hpp"

namespace ks {

/// A rotation by its integer matrix, [row][column]: image_i = sum_j R[i][j] x_j.
using Rotation_Type = std::array<std::array<std::int8_t, 3>, 3>;

/// The 36 rotations of a restraint's symmetry code s (rotation |s|, inverted when s < 0):
/// 1 to 24 those of the general positions of Pm-3m, 25 to 36 those of P6/mmm, in the order
/// of the International Tables.
inline constexpr std::array<Rotation_Type, 36> ROTATION_TABLE = {{
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},     // x,y,z
    {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},   // -x,-y,z
    {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},   // -x,y,-z
    {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},   // x,-y,-z
    {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},     // z,x,y
    {{{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}}},   // z,-x,-y
    {{{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}},   // -z,-x,y
    {{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}},   // -z,x,-y
    {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},     // y,z,x
    {{{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}},   // -y,z,-x
    {{{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}},   // y,-z,-x
    {{{0, -1, 0}, {0, 0, -1}, {1, 0, 0}}},   // -y,-z,x
    {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},    // y,x,-z
    {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}},  // -y,-x,-z
    {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},    // y,-x,z
    {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},    // -y,x,z
    {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},    // x,z,-y
    {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},    // -x,z,y
    {{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}},  // -x,-z,-y
    {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},    // x,-z,y
    {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},    // z,y,-x
    {{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}},    // z,-y,x
    {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},    // -z,y,x
    {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}},  // -z,-y,-x
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},     // x,y,z
    {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}},   // -y,x-y,z
    {{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},   // -x+y,-x,z
    {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},   // -x,-y,z
    {{{0, 1, 0}, {-1, 1, 0}, {0, 0, 1}}},    // y,-x+y,z
    {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}},    // x-y,x,z
    {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},    // y,x,-z
    {{{1, -1, 0}, {0, -1, 0}, {0, 0, -1}}},  // x-y,-y,-z
    {{{-1, 0, 0}, {-1, 1, 0}, {0, 0, -1}}},  // -x,-x+y,-z
    {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}},  // -y,-x,-z
    {{{-1, 1, 0}, {0, 1, 0}, {0, 0, -1}}},   // -x+y,y,-z
    {{{1, 0, 0}, {1, -1, 0}, {0, 0, -1}}},   // x,x-y,-z
}};

/// The image eps R x + t of position `x` under symmetry code `code` (|code| 1 to 36) and
/// translation `t`, in fractions; `x` itself for a code outside the table.
std::array<float, 3> Restraint_Image(std::int32_t code, const std::array<float, 3>& t, const std::array<float, 3>& x);

/// The target of linear restraint `r`: its value, or, for a value above 1000000, the current
/// value of the refined parameter numbered by the rest (the value itself when the run holds
/// no such parameter).
float Linear_Restraint_Target(const Lsq_Work_Type& lsq, const Linear_Restraint_Type& r);

}  // namespace ks
