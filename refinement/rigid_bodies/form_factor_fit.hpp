// form_factor_fit.hpp
// The fit of four Gaussians and a constant, f(s) = sum a_i exp(-b_i s^2) + c, to a tabulated
// form factor, whose coefficients then serve a species like built-in ones.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "refinement/dims/structure_factors_state.hpp"

namespace ks {

/// The points of a tabulated form factor to fit (at most 60): s = sin(theta)/lambda and f(s).
struct Form_Factor_Table_Type {
  std::vector<float> S;
  std::vector<float> F;
};
/// The fit of four Gaussians and a constant to a table. Chi2 and the gradient of the
/// coefficients c (10 entries: amplitude, exponent pairs) on the points X = s^2, Y.
struct Form_Factor_Fit_Type {
  std::vector<float> X, Y;
  std::int32_t Points() const { return static_cast<std::int32_t>(X.size()); }
};
void FF_FIT_CHI2(const Form_Factor_Fit_Type& fit, const std::array<float, 10>& c, float& chi2);
void GRAD(const Form_Factor_Fit_Type& fit, const std::array<float, 10>& c, std::array<float, 10>& g);
/// Variable-metric descent over the first n coefficients; returns the final chi2.
float STEEP(const Form_Factor_Fit_Type& fit, std::array<float, 10>& c, std::int32_t iterations, std::int32_t n);
/// Fits `table` (up to 60 points) and writes a1 b1 .. a4 b4 c and f(0) to positions 1 to 10
/// of the coefficients of species `species` of pattern `pattern`. False, with nothing written,
/// when the table is empty or longer than 60 points or the species is not a slot.
bool FIT_FF_COEFF(Structure_Factors_State_Type& sf, std::int32_t species, const Form_Factor_Table_Type& table, std::int32_t pattern);

}  // namespace ks
