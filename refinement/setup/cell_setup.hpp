// cell_setup.hpp
// The cell of each phase in the run set-up: the cell-constraint line and metric report of
// the profile block, the conversion of limits on refined cell constants into limits on
// the internal metric parameters (slots 6 to 11), and the listing of the multiple-cell
// transformation matrix.
#pragma once
#include <cstdint>

#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/run_limits.hpp"

namespace ks {

/// Converts the limits of refined cell parameters, given in cell constants (Angstrom,
/// degrees), into limits of the reciprocal-metric coefficients of slots 6 to 11, and keeps
/// the cell-constant form in CELL_LIMITS for the control-file writer. `flag` is 0 on
/// return when no limit was converted, -1 when at least one was. Limits that admit no
/// cell set PCR_Error with a message naming the phase.
void CELL_LIMITS_TO_METRIC(const Limits_Type& limits, const Model_Type& model, Cycle_Setup_Type& cycle_setup,
                           Lsq_Work_Type& lsq, Read_State_Type& read_state, std::int32_t& flag);

/// Lists the multiple-cell transformation matrix of phase `phase` (for |Jdi| = 2).
void LIST_MULTIPLE_CELL_MATRIX(const Model_Type& model, std::int32_t phase);

}  // namespace ks
