// intensity_weights.cpp
// Weighting schemes of integrated-intensity observations.
#include "refinement/intensities/intensity_weights.hpp"

#include <algorithm>
#include <cmath>

#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/intensities/integrated_intensities.hpp"

namespace ks::intensity_detail {

// Turns the weighting scheme of a pattern into a variance and a factor, once in single precision
// for an observation in the normal equations and once in double precision for a group in the
// agreement factors. Both start from sigma squared, let the scheme replace or extend it, apply a
// phase multiplier when Rmuc exceeds 0.9, and finally raise the variance to 1.0E-10. The
// multiplier differs: the first uses the stored variance factor, the second the stored Chi2 of the
// phase.
Weight_Type Observation_Weight(const Model_Type& model, const Patterns_Type& patterns,
                               const Reflections_Type& reflections, std::int32_t K, std::int32_t r, std::int32_t ph,
                               float fo, float ic, float sigma) {
  Weight_Type w;
  // The variance of the observation, unless the scheme says otherwise (a code no scheme
  // names weighs so too).
  w.V = sigma * sigma;
  switch (model.Pattern_Data_Set(K).Items.Iwg) {
    case Weight_Scheme::Calculated:
      w.V = reflections.INT_FILE_DATA(ph, K).Mean_Variance;
      break;
    case Weight_Scheme::Unit: {
      // Two parts calculated to one part observed: ic = 90 and fo = 120 give p = 100, which adds
      // 100 to sigma squared.
      const float p = (2.0f * ic + fo) / 3.0f;
      w.V = sigma * sigma + 0.01f * p * p;
      break;
    }
    case Weight_Scheme::Function: {
      const auto& c = patterns.WGHT(K).Coefficients;  // a, b, c, d, e, f
      const float S = reflections.REFS(r, Refl_Col::Stl, K);
      // Coefficient f sets the share of the observed value in p: 1 uses fo alone, 0 uses ic alone.
      const float p = c[5] * fo + (1.0f - c[5]) * ic;
      w.V = sigma * sigma + (c[0] * p) * (c[0] * p) + c[1] * p + c[3] + c[4] * S;
      // The sign of c selects the form of Q. A positive c makes Q grow from 1 with S; a negative c
      // makes it rise from 0, so c = -2 at S = 0.5 gives 1 - exp(-0.5), about 0.39. Within 1.0E-4
      // of zero Q stays 1.
      if (c[2] > 1.0e-4f) w.Q = std::exp(c[2] * S * S);
      else if (c[2] < -1.0e-4f) w.Q = 1.0f - std::exp(c[2] * S * S);
      break;
    }
    case Weight_Scheme::Variance: break;
  }
  if (model.Phase_Pattern_Data(ph, K).Items.Rmuc > 0.9f) w.V *= reflections.INT_FILE_DATA(ph, K).Variance_Factor;
  // The floor comes last, so it also catches a zero sigma and a sum made negative by the
  // coefficients.
  w.V = std::max(w.V, 1.0e-10f);
  return w;
}

std::pair<double, double> Agreement_Variance(const Model_Type& model, const Patterns_Type& patterns,
                                             const Reflections_Type& reflections,
                                             const Intensities_State_Type& intensities, std::int32_t K, std::int32_t ph,
                                             double fo, double gsum, double sigma, double stl) {
  const auto& it = model.Pattern_Data_Set(K).Items;
  double q = 1.0, v = sigma * sigma;
  if (it.Iwg == Weight_Scheme::Calculated) {
    v = reflections.INT_FILE_DATA(ph, K).Mean_Variance;
  } else if (it.Iwg == Weight_Scheme::Unit) {
    const double p = (fo + 2.0 * gsum) / 3.0;
    v = sigma * sigma + 0.04 * p * p;
  } else if (it.Iwg == Weight_Scheme::Function) {
    const auto& w = patterns.WGHT(K).Coefficients;
    const double a = w[0], b = w[1], c = w[2], d = w[3], e = w[4], f = w[5];
    if (c < -0.0001)
      q = 1.0 - std::exp(c * stl * stl);
    else if (c > 0.0001)
      q = std::exp(c * stl * stl);
    const double p = f * fo + (1.0 - f) * gsum;
    v = sigma * sigma + d + e * stl + (a * p) * (a * p) + b * p;
  }
  const float chi2 = intensities.INT_PHASE_CHI2(K, ph);
  // A Chi2 of 0.1 or less is ignored, so a stored zero cannot wipe out the variance.
  if (model.Phase_Pattern_Data(ph, K).Items.Rmuc > 0.9f && chi2 > 0.1f) v *= chi2;
  // A zero variance (a zero sigma) would make the weight infinite: the calculation of the
  // cycle raises it to the same floor.
  return {std::max(v, 1.0e-10), q};
}

}  // namespace ks::intensity_detail
