// pattern_counts.hpp
// Counts of each pattern that the run set-up fills and the profile reads: the reflections
// of each phase in the pattern's list, the points, and whether they are equally spaced.
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/model.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {

// The counts themselves are members of the model (Model_Type, model.hpp).

/// The intensity-correction tables of pattern p, kept in the pattern's set-up slots of the
/// model: COR_MODE (1 per reflection, 2 points corrected at set-up), COR_TYPE
/// (1 polynomial, 2 exponential model), NCOR entries of COR_X and COR_Y (NPRC each).
inline std::int32_t& COR_MODE(Model_Type& model, std::int32_t p) { return model.Pattern_Data_Set(p).Items.Setup_Int_1; }
inline std::int32_t& COR_TYPE(Model_Type& model, std::int32_t p) { return model.Pattern_Data_Set(p).Items.Setup_Int_2; }
inline std::int32_t& NCOR(Model_Type& model, std::int32_t p) { return model.Pattern_Data_Set(p).Items.Setup_Int_3; }
inline std::array<float, NPRC>& COR_X(Model_Type& model, std::int32_t p) {
  return model.Pattern_Data_Set(p).Setup_Tables[0];
}
inline std::array<float, NPRC>& COR_Y(Model_Type& model, std::int32_t p) {
  return model.Pattern_Data_Set(p).Setup_Tables[1];
}
/// The same, read from a store that is not to change.
inline std::int32_t COR_MODE(const Model_Type& model, std::int32_t p) { return model.Pattern_Data_Set(p).Items.Setup_Int_1; }
inline std::int32_t COR_TYPE(const Model_Type& model, std::int32_t p) { return model.Pattern_Data_Set(p).Items.Setup_Int_2; }
inline std::int32_t NCOR(const Model_Type& model, std::int32_t p) { return model.Pattern_Data_Set(p).Items.Setup_Int_3; }
inline const std::array<float, NPRC>& COR_X(const Model_Type& model, std::int32_t p) {
  return model.Pattern_Data_Set(p).Setup_Tables[0];
}
inline const std::array<float, NPRC>& COR_Y(const Model_Type& model, std::int32_t p) {
  return model.Pattern_Data_Set(p).Setup_Tables[1];
}

}  // namespace ks
