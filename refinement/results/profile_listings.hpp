// profile_listings.hpp
// What a phase's profile parameters become after the per-slot update of a cycle: the
// propagation vectors take their shifts (once per cycle), the direct cell is derived from
// the six refined metric coefficients with its standard deviations and rebuilds the cell
// record that the next cycle reads, and every parameter section of the phase in the
// pattern is listed in .out, .sum and the record file.
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/results/cycle_results.hpp"

namespace ks {

/// A 6 x 6 block of a covariance matrix, [i][j].
using Cell_Covariance = std::array<std::array<float, 6>, 6>;

/// The direct cell a, b, c, alpha, beta, gamma of phase g in pattern p from its six
/// metric coefficients (profile slots 6 to 11: A = g*11, B = g*22, C = g*33, D = 2 g*23,
/// E = 2 g*13, F = 2 g*12), in single precision. `cov` receives the covariance of the six
/// coefficients, m_i m_j RJAC(k_i, k_j) of the refined ones (0 for a fixed coefficient),
/// except on its diagonal, which holds the standard deviations of the six cell quantities
/// propagated from it. An angle whose cross coefficient has no variance has deviation 0.
/// Coefficients that describe no cell (a form that is not positive definite) leave the
/// stored cell of the phase in the pattern, with deviations 0, and a warning message.
void PARAM_COVARIANCE(const Model_Type& model, const Lsq_Work_Type& lsq, const Messages_Type& messages,
                      std::int32_t pattern, std::int32_t phase, Cell_Covariance& cov, std::array<float, 6>& cell);

/// True when `pattern` is the first refined pattern that phase g contributes to: the
/// call of PROFILE_RESULTS in which the phase's own (pattern-independent) parameters move.
bool First_Pattern_Of_Phase(const Model_Type& model, std::int32_t pattern, std::int32_t phase);

// Sections of PROFILE_LISTINGS, in their own sources.

/// Propagation vectors of phase g take their shifts (only in the phase's first pattern).
void Update_Propagation_Vectors(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                                Results_State_Type& results, std::int32_t pattern, std::int32_t phase, std::int32_t& n,
                                Recorded_Flags& recorded);
/// The direct cell, its records, the volume record and the rebuilt cell record.
void Update_Cell(Model_Type& model, Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, const Messages_Type& messages,
                 const Codes_State_Type& codes, Results_State_Type& results, std::int32_t pattern, std::int32_t phase);
/// The .out list of the propagation vectors.
void List_Propagation_Vectors(Model_Type& model, const Results_State_Type& results, std::int32_t phase);
/// The .sum cell and propagation vectors with their records.
void Summarize_Cell_And_Vectors(Model_Type& model, const Results_State_Type& results, std::int32_t phase);
/// Multi-axial March-Dollase: guards, last fraction and listing.
void Multi_Axial_Results(Model_Type& model, Cycle_State_Type& cycle, const Messages_Type& messages,
                         Codes_State_Type& codes, Results_State_Type& results, std::int32_t pattern, std::int32_t phase,
                         bool write_long, bool final_cycle);
/// Additional shifts, size and strain sections and the special reflections.
void Broadening_Listings(Model_Type& model, const Reflections_Type& reflections, Results_State_Type& results,
                         std::int32_t pattern, std::int32_t phase, bool write_long, bool final_cycle);

}  // namespace ks
