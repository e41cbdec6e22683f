// phase_rfactors.hpp
// The agreement of each phase with each refined pattern after a least-squares cycle: the
// observed integrated intensity of every reflection from the Rietveld partition of the
// observed profile, the Bragg R-factor and the RF-factor, and for phases with nuclear and
// magnetic scattering the nuclear, magnetic and pure magnetic R-factors (cycle_state.hpp).
// Stored intensities of profile-matching phases are rescaled by observed/calculated.
#pragma once
#include <cstdint>

#include "refinement/dims/run_fwd.hpp"

namespace ks {

/// The phase R-factors of every refined pattern of the run. The lowest bit of `flags` also
/// writes the results into the .out listing; `q` goes unchanged to the integrated-intensity
/// R-factors.
void PHASE_RFACTORS(Run_Type& run, std::int32_t flags, std::int32_t q);

}  // namespace ks
