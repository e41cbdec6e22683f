// space_group_input.hpp
// The question for a space group that the space-group and reflection screens share.
#pragma once
#include <string_view>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "programs/denvaro/calculator.hpp"

namespace dv {

/// What came of the question for a space group.
enum class Group_Answer { Built, Leave, Again };

/// Writes `prompt`, reads `length` characters and builds `group` from them (symbol, Hall
/// symbol or number). Leave on an empty answer or the end of the input; Again after the
/// library's message and a wait.
Group_Answer Ask_Space_Group(Calculator_Type& calc, std::string_view prompt, std::size_t length,
                             orvl::Space_Group_Type& group);

}  // namespace dv
