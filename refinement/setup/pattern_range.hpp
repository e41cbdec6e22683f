// pattern_range.hpp
// The lines of each pattern's data in the run set-up's listing: its range, its
// conversion coefficients and its microabsorption.
#pragma once
#include <cstdint>

#include "refinement/dims/model.hpp"

namespace ks {

void LIST_PATTERN_RANGE(const Model_Type& model, std::int32_t pattern);
void LIST_CONVERSION_COEFFICIENTS(const Model_Type& model, std::int32_t pattern);
void LIST_MICROABSORPTION(const Model_Type& model, std::int32_t pattern);

}  // namespace ks
