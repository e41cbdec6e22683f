// laue_corrections.hpp
// The wavelength-dependent factors of a Laue observation: the angular factor, the
// multiplicity of magnetic satellites, the extinction, the flux of the incident spectrum
// (Chebyshev series, fixed table or refined histogram) and the detector efficiency, with the
// relative derivatives of their product with respect to the refined coefficients.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"

namespace ks {

/// Stores in CORR(w, p) the correction of observation w of phase ph in Laue pattern p at the
/// scattering vector H, s = sin(theta)/lambda, its own wavelength lambda and squared structure
/// factor F2; sets DERIV at each refined correction parameter to (1/Corr) dCorr/dq, and
/// writes entry k of the Laue correction list (hkl, flux, efficiency, extinction).
void LAUE_CORRECTIONS(Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections, Laue_Lists_Type& laue,
                      const Profile_Work_Type& profile_work, Lsq_Work_Type& lsq, Main_State_Type& main_state,
                      std::int32_t p, std::int32_t w, std::int32_t ph, const std::array<float, 3>& H, float s,
                      float lambda, float F2, std::int32_t k);

/// Flux of the histogram spectrum of pattern p at lambda, linear between the two points
/// around it, with the parameter numbers of those two fluxes (0 when not refined) and their
/// weights. Outside the histogram: flux 1, no weights, ok false.
void Incident_Spectrum_Interpolate(const Model_Type& model, std::int32_t p, float lambda, float& flux, std::int32_t& code1,
                                   float& w1, std::int32_t& code2, float& w2, bool& ok);

/// Flux exp(-S) of the Chebyshev spectrum of pattern p with the n coefficients c (1 at
/// Lambda_norm); g, when given (n entries), receives dflux/dc_i.
void Incident_Spectrum_Chebyshev(const Model_Type& model, std::int32_t p, float lambda, std::int32_t n, std::span<const float> c,
                                 float& flux, std::span<float> g = {});

/// S = sum of c_i (T_i(x) - T_i(x_norm)) over the normalised wavelength of pattern p; g, when
/// given (n entries), receives the terms T_i(x) - T_i(x_norm).
void Chebyshev_Lambda_Sum(const Model_Type& model, std::int32_t p, float lambda, std::int32_t n, std::span<const float> c,
                          float& S, std::span<float> g = {});

}  // namespace ks
