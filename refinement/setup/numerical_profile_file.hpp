// numerical_profile_file.hpp
// The numerical profile of a pattern (Npr = 8): the table of its .shp file, read once per run.
#pragma once

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

void READ_NUMERICAL_PROFILE(Model_Type& model, Profile_Work_Type& profile_work, Messages_Type& messages,
                            Read_State_Type& read_state,
                            Main_State_Type& main_state); ///< Npr = 8: the table of the .shp file, once per run

}  // namespace ks
