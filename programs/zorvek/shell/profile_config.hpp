// profile_config.hpp
// The "Show" dialog: which loaded profiles the plot draws and, with a profile file of the
// refinement program loaded, which of its calculated, difference, reflection and
// background curves. Every "Apply" redraws; the dialog stays open until "Return".
#pragma once
#include <cstdint>

namespace zv {

struct Zorvek_Type;

inline constexpr int32_t Dialog_Show = 119;
inline constexpr int32_t Show_Prf_Group = 1032, Show_Ycalc = 1040, Show_Ydiff = 1042, Show_Refl = 1044,
                         Show_Backg = 1739, Show_Grid = 1033, Show_Select_All = 1043, Show_Deselect_All = 1408;
inline constexpr int32_t Show_Apply = 1, Show_Return = 2;
/// Column of the grid that holds the show check boxes.
inline constexpr int32_t Show_Column = 3;

/// Menu command "Show": runs dialog 119 until "Return". Refused with a message when no
/// profile is loaded.
void ShowProfile_Config(Zorvek_Type& z);

/// The text of the refusal without a loaded profile.
inline constexpr const char* Show_Nothing_Loaded = "No profile is loaded: there is nothing to show";

}  // namespace zv
