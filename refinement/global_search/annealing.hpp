// annealing.hpp
// The simulated annealing of starting models (its entry SIMULATED_ANNEALING is declared in
// global_search.hpp): how a move of one annealing parameter reaches the model
// slots through the slot tables, how whole configurations are applied, drawn and read, the
// scattering-factor table of an annealed phase, the report blocks of the listings and the
// two viewer outputs written after each cycle (the structure of a mode phase in simann.vtl,
// the magnetic structure of a phase in the frame file). The state is the run record's
// Rigid_Bodies.Annealing (annealing_state.hpp).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Unit of the viewer file simann.vtl, rewritten after every cycle.
inline constexpr int SA_VIEWER_UNIT = 30;
/// Units of the frame file, the configuration log and the annealing log.
inline constexpr int SA_FRAME_UNIT = 97;
inline constexpr int SA_CONFIG_UNIT = 98;
inline constexpr int SA_LOG_UNIT = 99;

/// Builds the slot tables of phase `phase` (atoms offset + 1 .. offset + nat) for the Nre
/// annealing entries: each entry's atom items, else its profile slots of pattern `pattern`,
/// else its magnetic-domain populations. A phase whose slots do not fit the tables stops
/// the run with a message naming the phase.
void Build_SA_Slot_Tables(Model_Type& model, Lsq_Work_Type& lsq, const Messages_Type& messages,
                          Rigid_Bodies_State_Type& rigid_bodies, std::int32_t pattern, std::int32_t phase,
                          std::int32_t offset, std::int32_t nat);

/// Moves the slots of annealing entry `entry` of phase `phase` by `delta` times their
/// multipliers; `position` is the running position of the further slots (advanced past the
/// entry's), `count` the entry's slot count. A domain population keeps its partner (the last
/// domain's) inside [0, 1] by halving `delta`, which `changed` then reports; a partner
/// already outside [0, 1] stops the run with a message naming the phase. A second call with
/// the position of the first and -delta undoes the move.
void SHIFT_SA_PARAMETER(Model_Type& model, const Messages_Type& messages, std::int32_t pattern, std::int32_t phase, std::int32_t entry,
                        std::int32_t& position, std::int32_t count, std::span<const std::int32_t> atom_slots,
                        std::span<const std::int32_t> phase_slots, std::span<const std::int32_t> domain_slots,
                        float& delta, bool& changed);

/// Puts configuration `x` (one value per entry) into the phase: the first slot of each
/// entry's parameter takes the value, later ones follow by their multipliers.
void Apply_SA_Configuration(Model_Type& model, Lsq_Work_Type& lsq, std::int32_t pattern, std::int32_t phase, std::int32_t offset,
                            std::int32_t nat, std::span<const float> x);
/// The configuration the model holds: per entry the value of the first slot of its
/// parameter (0 when no slot of the phase carries it).
std::vector<float> Read_SA_Configuration(Model_Type& model, Lsq_Work_Type& lsq, std::int32_t pattern, std::int32_t phase,
                                         std::int32_t offset, std::int32_t nat);
/// Draws a random configuration between the limits (the domain populations of a phase with
/// a domain record normalised to a sum of 1 and put into the record) and applies it.
std::vector<float> Random_SA_Configuration(Model_Type& model, Lsq_Work_Type& lsq, std::int32_t pattern, std::int32_t phase,
                                           std::int32_t offset, std::int32_t nat);

/// Fills VAR with the scattering factors of the atoms of the phase at its reflections
/// highest .. lowest (column 1, magnetic form factors in column 2) and CORR with their
/// extinction corrections.
void Fill_SA_Scattering_Table(Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
                              Lsq_Work_Type& lsq, const Structure_Factors_State_Type& structure_factors,
                              Main_State_Type& main_state, std::int32_t pattern, std::int32_t phase,
                              std::int32_t offset, std::int32_t highest, std::int32_t lowest);

/// The listing lines of the annealing entries in blocks of eight: per block the names, the
/// parameter numbers, then one line per row of `rows` (values per entry, 8F9.4).
std::vector<std::string> SA_Block_Lines(const Model_Type& model, const Lsq_Work_Type& lsq, const std::vector<std::vector<float>>& rows);

/// Writes the current structure of mode phase `phase` to unit SA_VIEWER_UNIT (opened by the
/// caller): cell, group, atoms at their mode-displaced positions and drawing instructions.
void WRITE_SA_MODE_STRUCTURE(const Model_Type& model, std::int32_t phase);

/// Appends the current magnetic structure of phase `phase` (after `offset` atoms) to `unit`:
/// the operator header at the first call for the phase, then one block per call.
void WRITE_SA_MAG_STRUCTURE(Model_Type& model, Rigid_Bodies_State_Type& rigid_bodies, std::int32_t phase, std::int32_t offset, int unit);

}  // namespace ks
