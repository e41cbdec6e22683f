// charge_flipping.hpp
// The text routine of the charge-flipping and EDMA inputs (WRITE_SUPERFLIP_INPUT and
// WRITE_EDMA_INPUT are declared with the other exports in structure_export.hpp).
#pragma once
#include <string>
#include <string_view>

namespace ks {

/// Replaces every occurrence of `search` in `text` by `replacement`; the text keeps its
/// length (cut or blank-padded). The search goes on after each replacement, so a
/// replacement that holds the search text is inserted once per occurrence.
void REPLACE_TEXT(std::string& text, std::string_view search, std::string_view replacement);

}  // namespace ks
