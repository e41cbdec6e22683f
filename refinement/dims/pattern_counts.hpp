// pattern_counts.hpp
// Counts of each pattern that the run set-up fills and the profile reads: the reflections
// of each phase in the pattern's list, the points, and whether they are equally spaced.
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/kestrane_params.hpp"

namespace ks {

// The counts themselves are members of the parameter store (Store_Type, dims_state.hpp).

// Transition: aliases of the legacy run record; removed once every area takes the record.
/// Reflections of phase ph in the list of pattern pat: (ph, pat); the same table as NREF.
inline auto& NREFL_PH = Legacy_Run().Store.NREF;
inline auto& NPTS = Legacy_Run().Store.NPTS;
inline auto& EQUAL_STEP = Legacy_Run().Store.EQUAL_STEP;
inline auto& NRef1 = Legacy_Run().Store.NRef1;
inline auto& NRef2 = Legacy_Run().Store.NRef2;
/// The intensity-correction tables of pattern p, kept in the pattern's set-up slots of the
/// parameter store: COR_MODE (1 per reflection, 2 points corrected at set-up), COR_TYPE
/// (1 polynomial, 2 exponential model), NCOR entries of COR_X and COR_Y (NPRC each).
inline std::int32_t& COR_MODE(Store_Type& store, std::int32_t p) { return store.Pattern_Data_Set(p).Items.Setup_Int_1; }
inline std::int32_t& COR_TYPE(Store_Type& store, std::int32_t p) { return store.Pattern_Data_Set(p).Items.Setup_Int_2; }
inline std::int32_t& NCOR(Store_Type& store, std::int32_t p) { return store.Pattern_Data_Set(p).Items.Setup_Int_3; }
inline std::array<float, NPRC>& COR_X(Store_Type& store, std::int32_t p) {
  return store.Pattern_Data_Set(p).Setup_Tables[0];
}
inline std::array<float, NPRC>& COR_Y(Store_Type& store, std::int32_t p) {
  return store.Pattern_Data_Set(p).Setup_Tables[1];
}

// Transition: forwarding overloads for the callers in areas that do not pass the record yet;
// removed once every area takes the record.
inline std::int32_t& COR_MODE(std::int32_t p) { return COR_MODE(Legacy_Run().Store, p); }
inline std::int32_t& COR_TYPE(std::int32_t p) { return COR_TYPE(Legacy_Run().Store, p); }
inline std::int32_t& NCOR(std::int32_t p) { return NCOR(Legacy_Run().Store, p); }
inline std::array<float, NPRC>& COR_X(std::int32_t p) { return COR_X(Legacy_Run().Store, p); }
inline std::array<float, NPRC>& COR_Y(std::int32_t p) { return COR_Y(Legacy_Run().Store, p); }

}  // namespace ks
