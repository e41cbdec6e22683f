// kestrane_codes.hpp
// Refinement codes. A code word c written beside a value in the control file stands for
// the parameter number trunc(|c|/10) and the multiplier sign(c)*(|c| - 10*number): slots
// that carry the same number refine together. This module splits the code words of the
// code tables of the store into numbers and multipliers, numbers the multiplier-only codes
// (automatic numbering), gathers the parameter values in VALX, composes the code words
// back, marks the phases without refined structural parameters, and applies the
// constraints that the Laue class of a phase puts on its cell. It acts on the store of
// refinement/dims and reports errors through the reader's state (read_state.hpp).
#pragma once
#include <array>
#include <cstdint>

namespace ks {

/// Number and multiplier of a code word.
struct Code_Split_Type {
  std::int32_t Number = 0;
  float Multiplier = 0.0f;
};

/// Splits the code word `code`.
Code_Split_Type Split_Code(float code);

/// The code word of number `n` and multiplier `m`.
float Compose_Code(std::int32_t n, float m);

/// Splits every code table, numbers the multiplier-only codes when automatic numbering is
/// on, closes the gaps of the numbering and fills VALX. A number above MaxPARAM sets
/// LINE_READ_STATUS = 100 with the code and the limit.
void ASSIGN_PARAMETER_NUMBERS();

/// Composes the code words from numbers and multipliers in every table.
void RESTORE_CODES();

/// Marks every phase none of whose structural parameters is refined.
void CHECK_FIXED_PHASES();

/// Largest parameter number of any code word of the composed tables.
std::int32_t GET_CODE_MAX();

/// The working cell passed between the profile reader and SET_CELL_CODES: lengths and
/// angles, and the six coefficients of 1/d^2 (A, B, C, D, E, F) computed from them.
struct Working_Cell_Type {
  std::array<float, 3> Length{};
  std::array<float, 3> Angle{};
  std::array<float, 6> Coefficient{};
};
inline Working_Cell_Type Working_Cell;

/// Constrains Working_Cell and the codes of slots 6-11 of PHASE_PARAMS(phase, ., pattern)
/// by the Laue class of the phase, computes the six coefficients, and keeps the first cell
/// of the phase as its stored Cell_Type.
void SET_CELL_CODES(std::int32_t phase, std::int32_t pattern);

/// Applies the automatic symmetry constraints to the codes of every phase at the end of
/// reading. Phases with magnetic or superspace content are refused until those
/// constraints are built; other phases are left as read for now.
void SymmetryConstraints();

}  // namespace ks
