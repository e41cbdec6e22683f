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
#include <string>

#include "refinement/codes/site_constraints.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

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
void ASSIGN_PARAMETER_NUMBERS(const Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, Read_State_Type& read_state, Codes_State_Type& codes);

/// Composes the code words from numbers and multipliers in every table.
void RESTORE_CODES(Model_Type& model);

/// Marks every phase none of whose structural parameters is refined.
void CHECK_FIXED_PHASES(Model_Type& model);

/// Largest parameter number of any code word of the composed tables.
std::int32_t GET_CODE_MAX(Model_Type& model);

/// True when every operator of the group keeps the metric of the cell: R^T G R = G, to 3
/// parts in 100 of the largest squared length.
bool Operators_Keep_Metric(const orvl::Space_Group_Type& group, const std::array<float, 3>& len,
                           const std::array<float, 3>& ang);
/// True when the rules of the phase's Laue class would change the cell by more than the
/// precision of Operators_Keep_Metric and its operators keep it (R^T G R = G): a cell in
/// which the operators are given, not the conventional one.
bool Cell_Kept_By_Operators(const Phase_Data_Type& ph, const std::array<float, 3>& length,
                            const std::array<float, 3>& angle);
/// Why the cell of such a phase cannot be refined: one message line, whole within its 132
/// characters for every phase number.
std::string Kept_Cell_Refinement_Text(std::int32_t phase);

/// Constrains Working_Cell and the codes of slots 6-11 of PHASE_PARAMS(phase, ., pattern)
/// by the Laue class of the phase, computes the six coefficients, and keeps the first cell
/// of the phase as its stored Cell_Type.
void SET_CELL_CODES(Model_Type& model, const Messages_Type& messages, Codes_State_Type& codes, std::int32_t phase, std::int32_t pattern);

/// Applies the automatic symmetry constraints to the codes of every phase at the end of
/// reading: the vectors -k of phases marked for them, the d-spacing limits of the name line
/// and of the DLIM and MDLI commands, and, with automatic numbering, the VARY, FIX, FIX_ and
/// SAME commands, the cell codes by Laue class in every pattern and the site-symmetry
/// constraints of every atom. The single-precision tolerance is 0.001 while it runs.
/// Refuses the control file (LINE_READ_STATUS = 100 and a message) when a label list of
/// the commands would exceed 48 labels, when the vectors -k do not fit, and for the
/// constraints not built yet (moments of magnetic groups).
void SymmetryConstraints(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state);

/// The six betas (beta11, beta22, beta33, beta12, beta13, beta23) equivalent to the isotropic
/// B in the stored cell of the phase, and their codes: (b_code, 1, 1, 1, 1, 1) when
/// |b_code| > 1e-5 (beta11 follows B, the others are multipliers to be numbered), else 0.
void Get_Betas_From_Biso(const Model_Type& model, std::int32_t phase, float b, float b_code, std::array<float, 6>& betas,
                         std::array<float, 6>& codes);

/// The operators of the superspace group of the phase that fix x (entry 1 the identity),
/// with the lattice translations that bring each image back onto x.
void SSG_SITE_STABILIZER(const Model_Type& model, const orvl::Real_Vector_3& x, std::int32_t phase,
                         Site_Stabilizer_Type& stabilizer);

}  // namespace ks
