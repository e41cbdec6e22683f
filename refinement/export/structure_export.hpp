// structure_export.hpp
// Exports of the refined structures and the result files that the final output hands them
// to: structure-solution and map inputs, VESTA and CIF files, magnetic CIF files, the
// maximum-entropy files, grouped intensities, atom-coordinate, symmetry-mode and domain
// files, the .spr file, size and strain files, the density file and the table of
// dimensions. Until a writer is built its entry refuses: it sets Export_Error
// (result_files.hpp) with a message naming the file, and the final output ends the run.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

void WRITE_SHELX_INS(Model_Type& model, Messages_Type& messages, Read_State_Type& read_state,
                     Structure_Factors_State_Type& structure_factors, Export_State_Type& export_state,
                     Main_State_Type& main_state, std::int32_t pattern);
void WRITE_FOURIER_TEMPLATE(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
                            Main_State_Type& main_state, std::int32_t pattern);
void WRITE_SUPERFLIP_INPUT(Model_Type& model, Messages_Type& messages, Read_State_Type& read_state,
                           const Structure_Factors_State_Type& structure_factors, Export_State_Type& export_state,
                           Main_State_Type& main_state, std::int32_t pattern);
void WRITE_EDMA_INPUT(Model_Type& model, Messages_Type& messages, Read_State_Type& read_state,
                      const Structure_Factors_State_Type& structure_factors, Export_State_Type& export_state,
                      Main_State_Type& main_state, std::int32_t pattern);
/// The VESTA file of the run, <code>.vesta, importing the CIF file of the current pattern
/// `pattern` and its density grid; with a mode text and a phase, <code><phase>.vesta of a
/// magnetic phase, importing its magnetic CIF file. Bonds, polyhedra and the box come from
/// phase 1. A failing open or write sets Export_Error naming the file.
void WRITE_VESTA(Model_Type& model, Messages_Type& messages, Export_State_Type& export_state,
                 Main_State_Type& main_state, std::int32_t pattern, std::optional<std::string_view> mode = std::nullopt,
                 std::optional<std::int32_t> phase = std::nullopt);
/// The VESTA file <name>[<phase>].vesta of one irreducible-representation structure of a
/// symmetry-mode phase: it imports <code>_parent.cif and draws the first `count` vector
/// records (I3,3F10.5,2I3: number, components, flag, atom) with their style records
/// (I3,F7.3,3I4,I3: number, radius, colour, flag) at arrow scale `scale`.
void WRITE_MODES_VESTA(Model_Type& model, Messages_Type& messages, Export_State_Type& export_state, std::string_view name, std::span<const std::string> vectors,
                       std::span<const std::string> styles, std::int32_t count, float scale,
                       std::optional<std::int32_t> phase = std::nullopt);
void WRITE_FULL_CIF(Run_Type& run, std::string_view name, std::int32_t n_phases, std::int32_t pattern);
void WRITE_PROFILE_CIF(Run_Type& run, std::string_view name, std::int32_t pattern);
void WRITE_SIMPLE_CIF(Run_Type& run, std::string_view name, std::int32_t n_phases, std::int32_t mode);
/// Opens the phase's maximum-entropy data file on a free unit, returned in `unit`.
void WRITE_MEM_INPUT(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                     Messages_Type& messages, const Structure_Factors_State_Type& structure_factors,
                     Export_State_Type& export_state, std::int32_t phase, std::int32_t pattern, std::int32_t& unit);
void WRITE_MEM_PREFS(Model_Type& model, Messages_Type& messages, const Structure_Factors_State_Type& structure_factors,
                     Export_State_Type& export_state, std::int32_t phase, std::int32_t pattern);
/// Groups the first `n` entries of FOBS, SIGM and FHASEN of the pattern (intensity,
/// deviation, reflection number) and writes them by Jvi of the phase.
void WRITE_GROUPED_INTENS(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
                          Messages_Type& messages, Read_State_Type& read_state, Export_State_Type& export_state,
                          Main_State_Type& main_state, std::int32_t n, std::int32_t phase, std::int32_t pattern);
void WRITE_ATOM_COORD_FILE(Run_Type& run, std::int32_t phase, std::int32_t atoms_before);
void WRITE_MCIF(Run_Type& run, std::string_view name, std::int32_t phase, std::int32_t mode);
/// The structures of symmetry-mode phase `phase` (`n_atoms` atoms) after the refinement: the
/// final structure (<code>_<phase>.qkd and the listings, its positions and occupancies put
/// into the store) and the viewer files of its single modes or representations.
void WRITE_MODES_STRUCTURES(Run_Type& run, std::int32_t phase, std::int32_t n_atoms);
/// The moment operator of an operator symbol in the viewer files of the modes: "-x+1/2,y,-z"
/// gives "-u,v,-w".
std::string Mode_Moment_Operator(std::string_view symbol);
/// The viewer files of the magnetic domains of phase `phase` (one per domain), when their row
/// of the run's outputs asks for them.
void WRITE_DOMAIN_VTL(Model_Type& model, Messages_Type& messages, const Results_State_Type& results,
                      Export_State_Type& export_state, const Main_State_Type& main_state, std::int32_t phase);
void WRITE_SPR(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
               const Reflections_Type& reflections, Profile_Work_Type& profile_work, const Messages_Type& messages,
               Export_State_Type& export_state, std::int32_t pattern, std::int32_t n_points);
void GEN_SIZEF(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
               const Codes_State_Type& codes, const Lsq_Work_Type& lsq, const Messages_Type& messages, Export_State_Type& export_state,
               std::int32_t phase, std::int32_t pattern, float size_limit);
void GEN_STRAINF(const Limits_Type& limits, Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq,
                 const Messages_Type& messages,
                 Export_State_Type& export_state, std::int32_t phase, std::int32_t pattern);
void GEN_FOURIER_DENSITY(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                         const Cycle_Setup_Type& cycle_setup, const Cycle_State_Type& cycle, Messages_Type& messages,
                         Structure_Factors_State_Type& structure_factors, Export_State_Type& export_state,
                         Main_State_Type& main_state, std::int32_t pattern, std::int32_t phase,
                         std::int32_t atoms_before, std::int32_t n_atoms);
void GENERATE_P1_MCIF(Run_Type& run, std::int32_t phase, std::int32_t atoms_before,
                      std::optional<std::array<std::int32_t, 3>> multipliers = std::nullopt);
/// The structure file (.qkd) of phase `phase` refined with pattern `pattern` and its distances
/// (.dis), with the distances as CIF, the restraints and the bond-valence summary that their
/// rows of the run's outputs ask for.
void WRITE_QKD_DISTANCES(Model_Type& model, const Codes_State_Type& codes, const Cycle_Setup_Type& cycle_setup,
                         const Lsq_Work_Type& lsq, Messages_Type& messages,
                         Export_State_Type& export_state, const Main_State_Type& main_state, std::int32_t pattern,
                         std::int32_t phase);

/// The species written for atom g of the phase: its chemical type, or with `bvs` (the
/// phase's bond-valence option "BVS") the name of its ion in the phase's lists of cations
/// and anions (its species index counts the cations first).
std::string Bond_Valence_Species(const Model_Type& model, std::int32_t phase, std::int32_t g, bool bvs);

}  // namespace ks
