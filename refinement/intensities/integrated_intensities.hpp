// integrated_intensities.hpp
// Integrated intensities in the least-squares cycle: the terms that single-crystal,
// powder-cluster and Laue data add to the normal equations, the simulation of
// single-crystal intensities and flipping ratios, and the R-factors of the phases given as
// integrated intensities. A structure-factor routine that refuses sets Intensities_Error
// with its message, and the caller ends the run.
#pragma once
#include <cstdint>
#include <string>

#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

void Clear_Intensities_Error(Intensities_State_Type& state);

/// Monochromatic integrated intensities and flipping ratios of a pattern, with their terms in
/// RJAC and VX.
void CALC_INT_INTENS(Run_Type& run, std::int32_t pattern, std::int32_t n_refined);
void CALC_INT_INTENS_2(Run_Type& run, std::int32_t pattern, std::int32_t n_refined);
/// The same for Laue patterns (Uni 10).
void CALC_LAUE_INTENS(Run_Type& run, std::int32_t pattern, std::int32_t n_refined);
void CALC_LAUE_INTENS_2(Run_Type& run, std::int32_t pattern, std::int32_t n_refined);
/// Simulation of single-crystal intensities and of flipping ratios (Cry 4).
void SIM_SC_INTENSITIES(Run_Type& run, std::int32_t pattern);
/// Simulates the flipping ratios of the starting model for pattern `pattern` and sets, for
/// every phase k, ratio(k) to the sum of the observed over the sum of the calculated ratios
/// of its significant reflections (0 when the calculated sum is not positive). The phases
/// handled are those of SIM_SC_INTENSITIES; a flipping-ratio phase of a calculation run
/// (Cry 4) also gets its calculated ratios as observations.
void SIM_FLIPPING_RATIOS(Run_Type& run, std::int32_t pattern, Fixed_Table<float, NPHT>& ratio);
/// R-factors and listings of a phase given as integrated intensities (Laue: Uni 10), leaving
/// INT_PHASE_CHI2(pattern, phase).
void RFACT_INT_INTENS(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                      Reflections_Type& reflections, const Profile_Work_Type& profile_work,
                      Cycle_Setup_Type& cycle_setup, Cycle_State_Type& cycle, Messages_Type& messages,
                      Read_State_Type& read_state, const Structure_Factors_State_Type& structure_factors,
                      Intensities_State_Type& intensities, Export_State_Type& export_state, Main_State_Type& main_state,
                      std::int32_t pattern, std::int32_t phase, std::int32_t mode, std::int32_t q);
void RFACT_LAUE_INTENS(Run_Type& run, std::int32_t pattern, std::int32_t phase, std::int32_t mode, std::int32_t q);

}  // namespace ks
