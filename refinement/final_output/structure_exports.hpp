// structure_exports.hpp
// Pieces of the structure exports of the final output (PHASE_STRUCTURE_EXPORTS, declared
// with the final output in final_output.hpp).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ks {

/// The three cell multipliers that follow "MULTCELL" (any case) in the cell-info text of a
/// phase: none without the keyword, 1 1 1 when three integers cannot be read after it.
std::optional<std::array<std::int32_t, 3>> Cell_Multipliers(std::string_view cell_info);

}  // namespace ks
