// final_output_internal.hpp
// What the sources of the final output share: the results of one reflection of the
// reflection pass, the reflection listing of the .out file that the pass feeds row by row,
// and small facts of the store that several steps read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "refinement/dims/final_output_state.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/dims/run_limits.hpp"

namespace ks {

/// Units of the reflection files of a pattern: Fourier (.fou or .msf), reflections (.hkl),
/// saved intensities (.sav) and the reflection file of a profile-matching phase.
inline constexpr int Fourier_Unit = 9;
inline constexpr int Hkl_Unit = 10;
inline constexpr int Sav_Unit = 11;
inline constexpr int Pm_Unit = 16;
/// Unit of the TOF resolution look-up file.
inline constexpr int Tof_Irf_Unit = 111;

/// The results of one reflection of the final reflection pass.
struct Reflection_Result_Type {
  std::int32_t I = 0;  ///< reflection number in the pattern
  std::int32_t H = 0, K = 0, L = 0, Code = 0, Ivk = 0, Mult = 0;
  float Hp = 0.0f, Kp = 0.0f, Lp = 0.0f;  ///< real indices (propagation vector added)
  /// A reflection of a superspace phase: h, k, l, m1 .. md of its record (else empty).
  std::vector<std::int32_t> Superspace_Indices;
  bool Asym = false;
  float T0 = 0.0f;  ///< position as calculated, before the pattern corrections
  float T = 0.0f;   ///< position after the corrections
  float Fwhm = 0.0f, HG = 0.0f, HL = 0.0f, Eta = 0.0f, EtaR = 0.0f;
  float D = 0.0f, StL = 0.0f, Q = 0.0f;
  float LP = 0.0f, Corr = 0.0f, F2 = 0.0f;
  float Coverage = 0.0f;  ///< sum of the integrated profile over the points used (at least 1e-8)
  float S = 0.0f, V = 0.0f;  ///< partition sum and its variance
  float Ratio = 1.0f;        ///< converts calculated into observed moduli
  float SigmaFactor = 0.0f;
  float Icalc0 = 0.0f, Icalc = 0.0f, Iobs = 0.0f, SigmaI = 0.0f, Imag = 0.0f;
  float Fo = 0.0f, Fc = 0.0f, SigmaF = 0.0f;
  float Ipm = 0.0f, SigmaPm = 0.0f;  ///< the pair written for profile-matching phases
};

/// The reflection listing of one phase in one pattern in the .out file: the layout is chosen
/// once from the profile function, the propagation vectors, the phase family and the unit;
/// the column header is repeated every 60 rows.
class Reflection_Listing_Type {
 public:
  Reflection_Listing_Type(const Run_Type& run, std::int32_t pat, std::int32_t ph, Peak_Shape npr);
  /// Row `number` (counted from 1) with the values of `r`.
  void Row(std::int32_t number, const Reflection_Result_Type& r);

 private:
  void Header();
  std::int32_t pat_, ph_;
  Peak_Shape npr_;
  Phase_Kind kind_;  ///< the kind of the phase (its Jbt)
  bool vectors_ = false, nuclear_magnetic_ = false;
  std::int32_t superspace_ = 0;  ///< modulation dimensions of a superspace phase (0 otherwise)
  X_Unit uni_ = X_Unit::Two_Theta;  ///< the pattern's abscissa
  std::string row_format_;
};

/// The line of reflection i of phase ph in the TOF resolution look-up file, for a reflection
/// of the reflection listing of a time-of-flight pattern whose bank block is being written
/// (none within 0.001 angstrom of the d-spacing of the line before).
void Tof_Irf_Table_Line(const Model_Type& model, const Reflections_Type& reflections,
                        const Profile_Work_Type& profile_work, Final_Output_State_Type& final_output, std::int32_t pat,
                        std::int32_t ph, std::int32_t i);

/// The header of the section of phase `ph` of pattern `pat` in the .out listing.
void Phase_Section_Header(Model_Type& model, std::int32_t pat, std::int32_t ph);

/// Ins = -11: the observed pattern and the normalisation counts re-read from the data file
/// {data}.dat, and the calculated pattern rescaled by the normalisation of each point.
void Rescale_By_Normalisation(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                              Read_State_Type& read_state, Main_State_Type& main_state, std::int32_t pat);

/// The reflections of all phases of pattern `pat` (at most MaxREFLX).
std::int32_t Pattern_Reflections(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections, std::int32_t pat);

/// Magnetic-only phase (|Jbt| 1 or 5) and phase with nuclear and magnetic scattering.
bool Magnetic_Only_Phase(const Model_Type& model, std::int32_t ph);
bool Nuclear_Magnetic_Phase(const Model_Type& model, std::int32_t ph);

}  // namespace ks
