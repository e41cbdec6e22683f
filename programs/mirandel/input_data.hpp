// input_data.hpp
// The empty job the front starts from, and the names derived from a file name: the
// folder kept, the base name cut at its last ".".
#pragma once
#include <string>
#include <string_view>

#include "programs/mirandel/mirandel_state.hpp"

namespace mv {

/// The title of an empty job.
inline constexpr const char* Empty_Title = "****---- Mirandel Program ----****";

/// Blanks the names, clears the state flags and the numbers of the job (and forgets what
/// it took from a file for Save alone); the cell, the space group, the atoms, the kind of
/// synthesis, the limits and the keyword flags stay.
void Reset_Input_Data(Mirandel_Type& m);

/// Forgets what the job took from the instruction file it was read from and holds for
/// Save alone: the options of its synthesis, the binary map file it names, the lines kept
/// as they were, the user's comments and what the file gave. The job is the user's own
/// from then on.
void Forget_File_Lines(Input_Data& d);

/// The base name of `name` (its folder dropped), without the extension from its last ".".
std::string Base_Stem(std::string_view name);
/// `name` with the extension of its base name (from its last ".") replaced by `extension`
/// (".bin"), or `extension` appended when it has none; its folder stays.
std::string With_Extension(std::string_view name, std::string_view extension);
/// The extension of the base name without its ".", in lower case ("" when there is none).
std::string Kind_Of_Name(std::string_view name);

}  // namespace mv
