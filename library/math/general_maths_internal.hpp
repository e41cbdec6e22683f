// general_maths_internal.hpp
// Helpers shared by the sources of the general-mathematics module; not part of
// its interface.
#pragma once
#include <string_view>

namespace orvl::maths_internal {

/// Maths_Error true and Maths_Error_Message = text, blank-padded to its length.
void Set_Maths_Error(std::string_view text);

}  // namespace orvl::maths_internal
