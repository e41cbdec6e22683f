// gr_model.hpp
// The pair loop that lays the Gaussians of one phase on the grid of one pattern, shared by
// the single-pattern calculation and the model of the fit, with what each laid peak is made
// of, so that the fit can build its derivatives from the same peaks.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "programs/sorbanel/sorbanel.hpp"

namespace sorbanel {

inline constexpr float Gauss_Norm = 0.93943727f;  // 2 sqrt(ln 2 / pi): height of a unit-area Gaussian of FWHM 1
inline constexpr float Gauss_Exp = 2.77258873f;   // 4 ln 2
inline constexpr float Fwhm_Of_Sigma = 2.35482f;
inline constexpr float Inv_8_Pi2 = 0.0126651479f;  // Biso to mean-square displacement

/// The recorded pairs of one calculation, one entry per pair.
struct Pair_Records {
  std::vector<int32_t> type, mult, asym, super, trans;
  std::vector<float> dist, fwhm;
};

/// One laid peak: its atoms, geometry and the factors of its width.
struct Peak_Info {
  int32_t Asym = 0, Super = 0, Parent = 0, Operator = 0, Translation = 0;  // from 1
  bool Iso = true, Sharpened = false;
  std::array<float, 3> D{};  // super-cell fractional difference t + x_j - x_i
  float R = 0.0f;            // its length
  float Sigma_T2 = 0.0f;     // thermal variance
  float Sharp = 1.0f;        // sharpening factor s
  float F = 1.0f;            // peak-shape factor
  float Sigma = 0.0f;        // width of the Gaussian laid (after the narrowing below rcut)
  float Narrowing = 1.0f;    // sratio below rcut, else 1
  float Amplitude = 0.0f;
  float Site_Fraction = 0.0f;
  float Pair_Weight = 0.0f;  // amp of the pair kind
  int32_t K1 = 1, K2 = 0;    // window of grid points (from 1)
};

/// How the peaks are laid: the reach of a window in FWHM, whether sharpening applies, and
/// whether a window that ends below the grid's first point lays no peak.
struct Peak_Rules {
  float Reach = 2.15f;
  bool Sharpening = true;
  bool Drop_Below_Grid = false;
};

/// Adds the peaks of phase q on the first n points of `pattern` into raw (n values) and
/// counts them in N_Gaussians; the lattice translations of the model are used, with the
/// distance window widened by `margin`. Each laid peak is handed to on_peak and recorded in
/// rec when these are given.
void Lay_Phase_Peaks(Sorbanel_Model_Type& model, int32_t pattern_index, int32_t phase_index,
                     const PDF_Pattern_Type& pattern, int32_t n, float margin, std::vector<float>& raw,
                     const std::function<void(const Peak_Info&)>* on_peak, Pair_Records* rec,
                     const Peak_Rules& rules = {});
/// The asymmetric-unit atom (from 1) of each super-cell atom of phase q.
std::vector<int32_t> Supercell_Parents(const Sorbanel_Model_Type& model, int32_t phase_index);
/// The super-cell multipliers as reals.
std::array<float, 3> Supercell_Factors(const PDF_Phase_Type& phase);
/// The number of atoms of one unit cell of phase q (the normalisation of its sum).
float Unit_Cell_Atoms(const Sorbanel_Model_Type& model, int32_t phase_index);
/// raw / N / r - 4 pi rho0 r, 0 at r = 0 or without atoms.
float Normalised_Phase_Sum(float raw, double n_atoms, double r, float rho0);
/// exp(-(Qdamp r)^2 / 2) at every point; 1 without damping.
void Damping_Envelope(const PDF_Pattern_Type& pattern, std::span<const float> r, std::vector<float>& damp);

}  // namespace sorbanel
