// calculation_mode.hpp
// The calculation mode of each pattern: the last step of the run set-up chooses, from the
// control values of the patterns and phases, whether the cycles may compute a pattern by
// one of their optimised paths, and lists the choice.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "refinement/dims/model.hpp"
#include "refinement/dims/profile_work.hpp"

namespace ks {

/// Names of the calculation modes 0 to 18 (15 characters each when listed).
inline constexpr std::array<std::string_view, 19> Calculation_Mode_Names{
    "CM_GENERAL",      "CM_NEUTRONS_N", "CM_NEUTRONS_NM", "CM_NEUTRONS_MIC", "CM_NEUTRONS_RB",
    "CM_XRAYS",        "CM_XRAYS_MIC",  "CM_XRAYS_RB",    "CM_PROFILEMATCH", "CM_GENERAL",
    "CM_PSEUDO_VOIGT", "PV_NEUTRONS_N", "PV_NEUTRONS_NM", "PV_NEUTRONS_MIC", "PV_NEUTRONS_RB",
    "PV_XRAYS",        "PV_XRAYS_MIC",  "PV_XRAYS_RB",    "PV_PROFILEMATCH"};

/// Mode name of a mode value; "CM_GENERAL" for values outside the table.
std::string_view Calculation_Mode_Name(std::int32_t mode);

/// Mode of phase `phase` in pattern `pattern` (0 when no optimised path fits it).
std::int32_t Phase_Calculation_Mode(const Model_Type& model, std::int32_t phase, std::int32_t pattern);

/// Mode of pattern `pattern`: 10 for a pattern whose contributing phases all use the
/// pseudo-Voigt function (Npr = 7), otherwise 0; plus 1 or 5 when every contributing phase
/// has mode 1 or every one has mode 5.
std::int32_t Pattern_Calculation_Mode(Model_Type& model, std::int32_t pattern);

/// Fills CalcMode of patterns 1..NPATTERNS (all 80 slots cleared first) and lists the modes.
void SET_CALCULATION_MODES(Model_Type& model, Profile_Work_Type& profile_work);

}  // namespace ks
