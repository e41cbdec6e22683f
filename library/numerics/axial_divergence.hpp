// axial_divergence.hpp
// Peak asymmetry from axial divergence (Finger-Cox-Jephcoat): the
// pseudo-Voigt profile convolved with the axial-divergence weight function,
// integrated by Gauss-Legendre quadrature whose order grows with the angular
// width of the weight function. Also the normalised Gaussian, Lorentzian and
// pseudo-Voigt peak functions with their derivatives, and the Gauss-Legendre
// tables of 14 orders. Angles are in degrees unless a routine says radians.
//
// Concurrency: the peak functions and the quadrature are reentrant; the
// cached set-up of the asymmetric profile is per thread; the tables are
// filled once (Set_Gauss_Legendre_Tables, safe to call from any thread) and
// only read afterwards.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orvl {

/// Quadrature orders of the tables.
inline constexpr std::array<int32_t, 14> GL_Orders = {6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000};
/// Position of the first entry of each order in GL_Abscissae and GL_Weights.
inline constexpr std::array<int32_t, 14> GL_Offsets = {0,   3,   8,   18,  38,  68,  108,
                                                       158, 233, 333, 483, 683, 983, 1383};
inline constexpr std::size_t GL_Table_Size = 1883;
/// For each order n in turn, the n/2 positive roots of P_n in ascending order.
inline std::array<float, GL_Table_Size> GL_Abscissae{};
/// The Gauss-Legendre weights of those roots.
inline std::array<float, GL_Table_Size> GL_Weights{};
/// True once Set_Gauss_Legendre_Tables has filled the tables.
inline std::atomic<bool> GL_Tables_Set{false};

/// Fills GL_Abscissae and GL_Weights (once per run) and sets GL_Tables_Set.
void Set_Gauss_Legendre_Tables();

/// Normalised Gaussian of FWHM h at x for a peak at x0, with dG/dx0 and dG/dH.
void Prof_Gaussian(float x, float x0, float h, float& dgdx0, float& dgdh, float& g);
/// Normalised Lorentzian of FWHM h, with dL/dx0 and dL/dH.
void Prof_Lorentzian(float x, float x0, float h, float& dldx0, float& dldh, float& l);
/// eta L + (1 - eta) G with its derivatives; dPV/deta = L - G.
void Prof_PseudoVoigt(float x, float x0, float eta, float h, float& dpvdx0, float& dpvdh, float& dpvdeta, float& pv);

/// Asymmetric profile at 2theta `tth` of a peak at `tth0`, and its derivatives with
/// respect to 2theta0, H, eta, S_L and D_L. `use_asymmetry` false (or a peak within
/// 0.4 degrees of 90) gives the symmetric pseudo-Voigt; `use_half_sum` selects the
/// parameterisation P1 = (S_L - D_L)/2, P2 = (S_L + D_L)/2.
void Asym_Axial_Divergence(float eta, float h, float s_l, float d_l, float tth, float tth0, float& dprdt,
                           float& dprdh, float& dprde, float& dprds, float& dprdd, float& profval, bool use_asymmetry,
                           bool use_half_sum);

/// Asymmetric profile at the first n points of `tth` (values into `profile`), no derivatives.
void Asym_Axial_Divergence_Alt(int32_t n, std::span<const float> tth, std::span<float> profile, float tth0,
                               float eta, float h, float s_l, float d_l);

/// Normalisation angle psi(a, b) of the weight function (radians).
float Axial_Norm_Angle(float a, float b);
/// 0.25 (ln|1 + sin a| - ln|sin a - 1|), a in radians.
float Axial_Norm_Log(float a);

}  // namespace orvl
