// space_group_input.hpp
// The question for a space group that the space-group and reflection screens share.
#pragma once
#include <string>
#include <string_view>
#include <vector>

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

/// The generators of a generator string "g1; g2; ...": every piece before a ";" and the text
/// after the last one, each as a text of `length` characters (leading blanks kept), at most
/// `max_count` of them; with `skip_blank_last` a blank text after the last ";" is no generator.
std::vector<std::string> Split_Generator_String(std::string_view text, std::size_t length = 30,
                                                std::size_t max_count = 48, bool skip_blank_last = false);

/// What came of the question for one generator.
enum class Generator_Answer { Read, Too_Long, Ended };

/// Writes the prompt for generator `i` and reads it as a text of 30 characters. An operator
/// typed longer than that is not cut: Too_Long, after a message saying so and a wait. Ended
/// at the end of the input.
Generator_Answer Ask_Generator(Calculator_Type& calc, int32_t i, std::string& generator);

/// Asks a number of generators: text that is not a whole number and a negative number are
/// refused and asked again; a number above 10 is taken as 10. False at the end of the input.
bool Ask_Generator_Count(Calculator_Type& calc, std::string_view prompt, int32_t& count);

}  // namespace dv
