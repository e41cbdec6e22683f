// background.hpp
// The background of the profile patterns: the flags the least-squares cycle sets when it
// starts, the background built at the start of every cycle from the pattern's model
// (points, polynomial, Debye-like terms, Fourier cosine or Chebyshev series, scaled
// additional profiles), the background at one point with its derivatives with respect to
// the coefficients of a scaled background profile, and the Fourier-filtered background
// applied after a cycle.
#pragma once
#include <cstdint>
#include <span>

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/fourier_filter/fourier_filter.hpp"

namespace ks {

/// True when the background of pattern `pat` is interpolated between its Nba points.
bool BKG_POINTS(Model_Type& model, std::int32_t pat);

/// Sets BKG_EACH_CYCLE and NBA_ONE_POSITIVE of pattern `pat` from its background type.
void Set_Background_Flags(Model_Type& model, Main_State_Type& main_state, std::int32_t pat);

/// Rebuilds BK(., pat) from the pattern's background model and current coefficients when
/// BKG_EACH_CYCLE(pat) holds; other backgrounds are left alone.
void Cycle_Background(Model_Type& model, Patterns_Type& patterns, const Main_State_Type& main_state, std::int32_t pat);

/// The background at a point of a scaled background profile and its derivatives with
/// respect to the scale, offset, abscissa stretch and abscissa shift (b1 .. b4).
struct Point_Background_Type {
  float Value = 0.0f;
  float D_Scale = 0.0f, D_Offset = 0.0f, D_Stretch = 0.0f, D_Shift = 0.0f;
};

/// The background of point i of pattern pat with its derivatives (zero unless the pattern
/// has a scaled background profile, Nba = 1 given positive).
Point_Background_Type Point_Background_Terms(Model_Type& model, const Patterns_Type& patterns, std::int32_t i, std::int32_t pat);

/// The background intensity at point i of pattern pat: BK(i, pat), or for a background
/// profile read from a file (Nba = 1 given positive) the profile read at the shifted and
/// stretched abscissa, scaled and offset by the first four background coefficients.
float POINT_BACKGROUND(Model_Type& model, const Patterns_Type& patterns, std::int32_t i, std::int32_t pat);
inline float BACKGROUND_AT_POINT(Model_Type& model, const Patterns_Type& patterns, std::int32_t i, std::int32_t pat) {
  return POINT_BACKGROUND(model, patterns, i, pat);
}

/// Adds twice the residual smoothed by FOURIER_FILTER Y - YC - BK (excluded regions blanked) to
/// BK(., pat); `m` is the length of the work array, 4 (NPTS + nint(window)).
void FOURIER_FILTER_BACKGROUND(const Model_Type& model, Patterns_Type& patterns, std::int32_t pat, std::int32_t m);

}  // namespace ks
