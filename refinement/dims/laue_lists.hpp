// laue_lists.hpp
// The tables of Laue patterns that the run set-up builds and the cycles fill: the unique
// reflections generated for each phase that contributes to a Laue pattern (one column per
// such phase), and the correction list, one entry per observation computed in the last pass
// with its wavelength and its flux, absorption, efficiency and extinction factors.
#pragma once
#include <cstdint>

#include "refinement/dims/kestrane_params.hpp"

namespace ks {

// The tables themselves (the unique lists and the correction list) are members of the parameter store
// (Store_Type, dims_state.hpp).

// Transition: aliases of the legacy run record; removed once every area takes the record.
inline auto& N_LAUE_PHASES = Legacy_Run().Store.N_LAUE_PHASES;
inline auto& LAUE_COLUMN = Legacy_Run().Store.LAUE_COLUMN;
inline auto& NUNIQ = Legacy_Run().Store.NUNIQ;
inline auto& NEST = Legacy_Run().Store.NEST;
inline auto& UNIQ_HKL = Legacy_Run().Store.UNIQ_HKL;
inline auto& UNIQ_STL = Legacy_Run().Store.UNIQ_STL;
inline auto& UNIQ_USED = Legacy_Run().Store.UNIQ_USED;
inline auto& UNIQ_KV = Legacy_Run().Store.UNIQ_KV;
inline auto& UNIQ_F2 = Legacy_Run().Store.UNIQ_F2;
inline auto& N_LCORR = Legacy_Run().Store.N_LCORR;
inline auto& LCORR_HKL = Legacy_Run().Store.LCORR_HKL;
inline auto& LCORR_LAMBDA = Legacy_Run().Store.LCORR_LAMBDA;
inline auto& LCORR_FLUX = Legacy_Run().Store.LCORR_FLUX;
inline auto& LCORR_ABS = Legacy_Run().Store.LCORR_ABS;
inline auto& LCORR_EFF = Legacy_Run().Store.LCORR_EFF;
inline auto& LCORR_EXT = Legacy_Run().Store.LCORR_EXT;

}  // namespace ks
