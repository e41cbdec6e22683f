// cycle_state.hpp
// What the least-squares cycle leaves for the rest of the run: the cycle under way, the
// global chi-square, the flag of the calls after convergence, the once-per-cycle flags of
// the magnetic and symmetry-mode structure factors, and the agreement of each phase with
// each pattern as the phase R-factors of the last cycle left it. A member of the run record
// (Cycle_State_Type, dims_state.hpp).
#pragma once
#include "refinement/dims/kestrane_params.hpp"

namespace ks {

// The state itself is Cycle_State_Type (dims_state.hpp), with the records of the range
// holds and the restraint figures.

// Transition: aliases of the legacy run record; removed once every area takes the record.
inline auto& CURRENT_CYCLE = Legacy_Run().Cycle.CURRENT_CYCLE;
inline auto& GLOBAL_CHI2 = Legacy_Run().Cycle.GLOBAL_CHI2;
inline auto& CONV_FLAG = Legacy_Run().Cycle.CONV_FLAG;
inline auto& CHI2_POWDER_SUM = Legacy_Run().Cycle.CHI2_POWDER_SUM;
inline auto& MODES_READY = Legacy_Run().Cycle.MODES_READY;
inline auto& MAG_READY = Legacy_Run().Cycle.MAG_READY;
inline auto& RBRAGG_CURRENT = Legacy_Run().Cycle.RBRAGG_CURRENT;
inline auto& RF_CURRENT = Legacy_Run().Cycle.RF_CURRENT;
inline auto& R_NUCLEAR = Legacy_Run().Cycle.R_NUCLEAR;
inline auto& R_MAGNETIC = Legacy_Run().Cycle.R_MAGNETIC;
inline auto& R_PURE_MAGNETIC = Legacy_Run().Cycle.R_PURE_MAGNETIC;
inline auto& RANGE_HOLDS = Legacy_Run().Cycle.RANGE_HOLDS;
inline auto& HELD_PARAMETERS = Legacy_Run().Cycle.HELD_PARAMETERS;
inline auto& DISTANCE_FIGURES = Legacy_Run().Cycle.DISTANCE_FIGURES;
inline auto& ANGLE_FIGURES = Legacy_Run().Cycle.ANGLE_FIGURES;
inline auto& MOMENT_FIGURES = Legacy_Run().Cycle.MOMENT_FIGURES;
inline auto& DISTANCE_CALC = Legacy_Run().Cycle.DISTANCE_CALC;
inline auto& ANGLE_CALC = Legacy_Run().Cycle.ANGLE_CALC;
inline auto& LINEAR_CALC = Legacy_Run().Cycle.LINEAR_CALC;
inline auto& LINEAR_RESTRAINT_SUM = Legacy_Run().Cycle.LINEAR_RESTRAINT_SUM;

}  // namespace ks
