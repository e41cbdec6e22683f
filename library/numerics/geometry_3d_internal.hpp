// geometry_3d_internal.hpp
// Shared by the sources of the 3-D geometry module.
#pragma once
#include <string_view>

#include "library/numerics/geometry_3d.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl::geometry_detail {

/// Sets the module's error state with `message`.
inline void Set_Geometry_Error(std::string_view message) {
  Geometry_Error = true;
  Geometry_Error_Message = Pad_Text(message, Geometry_Error_Message_Length);
}

}  // namespace orvl::geometry_detail
