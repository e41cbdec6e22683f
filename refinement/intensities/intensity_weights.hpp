// intensity_weights.hpp
// The weighting schemes of integrated-intensity observations, monochromatic and Laue alike:
// the variance and factor of an observation in the normal equations of a cycle, and those
// of an observed group in the agreement factors.
#pragma once
#include <cstdint>
#include <utility>

#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/reflections.hpp"

namespace ks::intensity_detail {

/// Variance V (at least 1.0E-10) and factor Q of an observation of phase ph in pattern K.
struct Weight_Type {
  float V = 1.0f;
  float Q = 1.0f;
};

/// The weight of observation r of phase ph in pattern K in the normal equations: fo the
/// observed and ic the calculated intensity, sigma the observed sigma; a phase with Rmuc
/// above 0.9 has its variance multiplied by its variance factor.
Weight_Type Observation_Weight(const Model_Type& model, const Patterns_Type& patterns,
                               const Reflections_Type& reflections, std::int32_t K, std::int32_t r, std::int32_t ph,
                               float fo, float ic, float sigma);

/// Variance and factor q of an observed group of phase ph in pattern K in the agreement
/// factors (fo observed, gsum calculated, stl its sin(theta)/lambda); with Rmuc above 0.9 the
/// variance is multiplied by the phase's last Chi2 when that exceeds 0.1.
std::pair<double, double> Agreement_Variance(const Model_Type& model, const Patterns_Type& patterns,
                                             const Reflections_Type& reflections,
                                             const Intensities_State_Type& intensities, std::int32_t K, std::int32_t ph,
                                             double fo, double gsum, double sigma, double stl);

}  // namespace ks::intensity_detail
