// refinement_keywords_internal.hpp
// Helpers shared by the sources of the refinement keywords.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/formats/structure_files.hpp"

namespace orvl::keywords_detail {

/// Sets the error state with `message`, cut or padded to 150 characters.
void Set_Refinement_Error(std::string_view message);

/// Cuts `text` into groups at the given positions (from 1; 0 for a name not found): the
/// text before the first position is a group of its own. More than five groups are
/// refused: count 0 and the error set.
void Groups_From_Positions(std::string_view text, std::vector<int32_t> positions, int32_t& count,
                           std::vector<std::string>& groups);

/// The working lines (132 characters, blank-padded) of lines first..last (from 1) that are
/// neither empty nor comments; lines beyond those held are not read.
std::vector<std::string> Working_Lines(const File_Lines_Type& lines, int32_t first, int32_t last);

/// True when GETNUM finds exactly one number in `word`.
bool Is_Number_Word(std::string_view word);

}  // namespace orvl::keywords_detail
