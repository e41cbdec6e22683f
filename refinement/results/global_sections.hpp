// global_sections.hpp
// The sections that the global-parameter block of a pattern hands its work arrays to: the
// background families and the Laue and single-crystal globals.
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {

/// Shift and standard deviation of each global slot (1 .. 400) of the pattern in this cycle;
/// index 0 unused, 0 for a slot that is not refined.
struct Global_Work_Type {
  std::array<float, NGL + 1> Shift{};
  std::array<float, NGL + 1> Sigma{};
};

/// Background sections of pattern p: the interpolation points, the family of its Nba, the
/// user-given profiles and the transforming coefficients with their guards.
void Background_Sections(Model_Type& model, Cycle_State_Type& cycle, Codes_State_Type& codes, std::int32_t pattern,
                         Global_Work_Type& w, bool listed, bool final);

/// Sections of a pattern of single-crystal or Laue intensities (Uni 10).
void Laue_Sections(Model_Type& model, std::int32_t pattern, const Global_Work_Type& w, bool listed, bool final);

}  // namespace ks
