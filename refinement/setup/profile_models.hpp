// profile_models.hpp
// The catalogues of the size-broadening, strain-broadening and hkl-dependent shift models
// as the run set-up describes them in the listing.
#pragma once
#include <cstdint>

namespace ks {

/// Writes the description of size model `model` to the listing; nothing for a number
/// outside the catalogue.
void LIST_SIZE_MODEL(std::int32_t model);

/// Writes the description of phenomenological strain model `model` (1 to 11) to the
/// listing; nothing for other numbers.
void LIST_STRAIN_MODEL(std::int32_t model);

/// Writes the description of shift model `model` to the listing; a number outside the
/// catalogue gives the line that no shift model is available.
void LIST_SHIFT_MODEL(std::int32_t model);

}  // namespace ks
