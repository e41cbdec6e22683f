// refinement_start.hpp
// Starting values of the constant-wavelength profile fit taken from a refinement: the
// wavelengths of its profile file and, from the control file that the refinement read
// (the .pcr of the same name beside the .prf), the resolution of its first phase in its
// first pattern (U, V, W and, for a pseudo-Voigt, the mixing of Lorentzian and Gaussian).
#pragma once
#include <cstdint>
#include <string>

namespace zv {

/// What a control file gives the fit: the wavelength line of its first pattern and the
/// profile lines of its first phase. Each has_ flag is false when its lines were not found.
struct Refinement_Start_Type {
  bool has_wave = false;
  float lambda1 = 0.0f, lambda2 = 0.0f, ratio = 0.0f;
  bool has_widths = false;
  float u = 0.0f, v = 0.0f, w = 0.0f;  ///< Caglioti law of the Gaussian FWHM
  bool has_eta = false;                ///< a pseudo-Voigt phase (Npr 5): eta0 and its slope
  float eta0 = 0.0f, eta_slope = 0.0f;
};

/// The control file that wrote the profile file `prf` (the same folder and name with the
/// extension .pcr); blank when there is none.
std::string Control_File_Of_Profile(const std::string& prf);

/// Reads the values of `start` from the control file `pcr`, by the comment lines a
/// control file carries over its wavelength, profile and shape lines. False with `why`
/// naming the file when nothing usable is there, or the file and the line when a line under
/// one of those headings does not read as numbers ("0.5x", "0.5.3", "abc").
bool Read_Refinement_Start(const std::string& pcr, Refinement_Start_Type& start, std::string& why);

}  // namespace zv
