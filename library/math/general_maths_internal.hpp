// general_maths_internal.hpp
// Helpers shared by the sources of the general-mathematics module; not part of
// its interface.
#pragma once
#include <string_view>

namespace orvl::maths_internal {

}  // namespace orvl::maths_internal
