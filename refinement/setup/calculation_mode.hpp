// calculation_mode.hpp
// The calculation mode of each pattern: the last step of the run set-up chooses, from the
// control values of the patterns and phases, whether the cycles may compute a pattern by
// one of their optimised paths, and lists the choice.
#pragma once
#include <cstdint>

namespace ks {

/// Fills CalcMode of patterns 1..NPATTERNS and lists the modes.
void SET_CALCULATION_MODES();

}  // namespace ks
