// profile_functions.hpp
// Normalised peak shapes of one variable x (the distance from the peak centre, in the
// units of the width parameters), each as a value function and as a procedure that also
// gives the derivatives: entry 0 of `der` is df/dx, entries 1.. the derivatives with
// respect to the shape parameters in their order. Every shape has unit area. Single
// precision, as the profiles the programs print.
#pragma once
#include <span>

namespace profiles {

/// Thompson-Cox-Hastings total width H and mixing eta of a Gaussian width Hg and a
/// Lorentzian width HL (eta raised to 1e-6 when smaller).
void TCH_Width_Eta(float Hg, float HL, float& H, float& eta);

// Parameters: alpha, beta.
float BackToBack_Exp_Profile(float x, std::span<const float> par);
void BackToBack_Exp_Profile_Der(float x, std::span<const float> par, float& value);
void BackToBack_Exp_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der);
// Parameter: alpha.
float Exponential_Profile(float x, std::span<const float> par);
void Exponential_Profile_Der(float x, std::span<const float> par, float& value);
void Exponential_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der);
// Parameter: H (full width at half maximum).
float Gaussian_Profile(float x, std::span<const float> par);
void Gaussian_Profile_Der(float x, std::span<const float> par, float& value);
void Gaussian_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der);
// Parameter: H (width of the box, both ends included).
float Hat_Profile(float x, std::span<const float> par);
void Hat_Profile_Der(float x, std::span<const float> par, float& value);
void Hat_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der);
// Parameters: alpha, beta, R.
float Ikeda_Carpenter_Profile(float x, std::span<const float> par);
void Ikeda_Carpenter_Profile_Der(float x, std::span<const float> par, float& value);
void Ikeda_Carpenter_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der);
// Parameter: H.
float Lorentzian_Profile(float x, std::span<const float> par);
void Lorentzian_Profile_Der(float x, std::span<const float> par, float& value);
void Lorentzian_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der);
// Parameters: H, eta.
float PseudoVoigt_Profile(float x, std::span<const float> par);
void PseudoVoigt_Profile_Der(float x, std::span<const float> par, float& value);
void PseudoVoigt_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der);
// Parameters: H1, H2, eta1, eta2 (the first pair for x < 0, the second for x >= 0).
float Split_PseudoVoigt_Profile(float x, std::span<const float> par);
void Split_PseudoVoigt_Profile_Der(float x, std::span<const float> par, float& value);
void Split_PseudoVoigt_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der);
// Parameters: Hg, HL.
float TCH_PseudoVoigt_Profile(float x, std::span<const float> par);
void TCH_PseudoVoigt_Profile_Der(float x, std::span<const float> par, float& value);
void TCH_PseudoVoigt_Profile_Der(float x, std::span<const float> par, float& value, std::span<float> der);

}  // namespace profiles
