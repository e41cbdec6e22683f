// refinement_keywords_internal.hpp
// Helpers shared by the sources of the refinement keywords.
#pragma once
#include <string_view>

namespace orvl::keywords_detail {

/// Sets the error state with `message`, cut or padded to 150 characters.
void Set_Refinement_Error(std::string_view message);

/// True when GETNUM finds exactly one number in `word`.
bool Is_Number_Word(std::string_view word);

}  // namespace orvl::keywords_detail
