// spin_density.hpp
// The spin-density map of a phase refined against flipping ratios (GEN_FOURIER_DENSITY,
// declared with the other exports in structure_export.hpp): the Fourier coefficients of the
// refined magnetic form-factor model, their summation on a grid, and the coefficient
// service of the magnetic form factors that it reads.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "library/formats/visual_export.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// One reflection of the coefficient table: indices, sin(theta)/lambda, the modulus and
/// phase (degrees) of the spin-density coefficient and its real and imaginary parts.
struct Spin_Coefficient_Type {
  std::int32_t H = 0, K = 0, L = 0;
  float S = 0.0f, Modulus = 0.0f, Phase = 0.0f, A = 0.0f, B = 0.0f;
};

/// What the summation needs: the phase, the grid sizes along a, b and c, the coefficients.
struct Density_Request_Type {
  std::int32_t Phase = 0;
  std::array<std::int32_t, 3> N{};
  std::vector<Spin_Coefficient_Type> Reflections;
};

/// Sums the coefficients, expanded by every operator of the phase's group and divided by
/// the cell volume, into the density grid (sizes of the request), and writes the expanded
/// coefficients and the grid before the transform to "do_fft_Kestrane.inf". The grid is
/// left all zeros when the information file cannot be written (error state set).
void DO_FFT(const Model_Type& model, Messages_Type& messages, Export_State_Type& export_state,
            const Density_Request_Type& request, orvl::Grid_3D_Type<float>& density);

/// The grid size along an axis of edge `edge` with spacing `spacing` and largest absolute
/// index `m`: at least 2m + 1 cells, raised to a power of two from 64, and at most 128.
std::int32_t Density_Grid_Size(float edge, float spacing, std::int32_t m);

/// The spin-density Fourier coefficient of reflection (h, k, l) (s2 = (sin(theta)/lambda)^2)
/// of phase `phase` in pattern `pattern` from its refined magnetic form-factor model: the
/// modulus, the phase in radians (0 to 2 pi) and the real and imaginary parts of the
/// magnetic structure factor in Bohr magnetons, summed over the magnetic atoms and the
/// `nsym` operators (the reduced set of the space group when the phase gives none). A
/// phase whose model cannot be evaluated sets the writers' error state (result_files.hpp).
void SPIN_DENSITY_COEFF(Model_Type& model, const Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                        const Cycle_State_Type& cycle, Messages_Type& messages,
                        Structure_Factors_State_Type& structure_factors, Export_State_Type& export_state,
                        std::int32_t pattern, std::int32_t phase, std::int32_t nsym, std::int32_t nat,
                        std::int32_t atoms_before, std::int32_t cen, float h, float k, float l, float s2,
                        float& modulus, float& phase_rad, float& a, float& b);

}  // namespace ks
