// intensity_output.hpp
// The outputs of the integrated-intensity phases after the cycles: the merging of
// equivalent reflections (of the Fourier file of a pattern, and of the observed intensities
// of a magnetic phase), the calculated intensity file of a simulation, and the small facts
// of the reflection store that the R-factor routines and these writers share.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Units of the files written here: the intensity file and the merged intensity file, the
/// merge listing (.mrg), the bad-reflection file and the profile file of a phase.
inline constexpr int Int_File_Unit = 15;
inline constexpr int Merge_Listing_Unit = 201;
inline constexpr int Bad_Refl_Unit = 77;
inline constexpr int Int_Prf_Unit = 17;

/// The largest weighted difference |D/sigma| found by the last R-factor call in mode 0.
float LARGEST_INT_D_SIGMA(const Intensities_State_Type& intensities);

/// h, k, l of a packed reflection code: |code| holds h + 128, k + 128, l + 128 in its third,
/// second and lowest byte; the sign and the higher bits are ignored.
std::array<std::int32_t, 3> Unpacked_Hkl(std::int32_t code);

/// The real indices of a reflection of `phase`: h, k, l plus the components of the phase's
/// propagation vector ivk when ivk is 1 to Nvk, h, k, l themselves otherwise.
std::array<float, 3> Real_Indices(const Model_Type& model, std::int32_t phase, const std::array<std::int32_t, 3>& h,
                                  std::int32_t ivk);

/// The slot of the phase's parameter vector that holds the scale factor (or domain
/// fraction) selected by a reflection code: |code| 0 and 1 give slot 1, 2 to 24 the slots of
/// Phase_Slot::Scale_Factors; 0 for codes beyond 24, which have no scale factor.
std::int32_t Scale_Factor_Slot(std::int32_t code);

/// The reflection slots First..Last of the integrated intensities of a phase in a pattern
/// (phase 1 highest, from MaxREFLX down), and All, the count of every phase of the pattern
/// (the λ/2 partners lie below MaxREFLX - All). Empty (Last < First) without reflections.
struct Int_Range_Type {
  std::int32_t First = 1;
  std::int32_t Last = 0;
  std::int32_t All = 0;
};
Int_Range_Type Int_Reflection_Range(const Limits_Type& limits, const Model_Type& model,
                                    const Reflections_Type& reflections, std::int32_t pattern, std::int32_t phase);

/// Merges the reflections of the open Fourier file on `unit` (records 3I4, 5F14.6: h, k, l,
/// Fcalc, phase, Fobs, sigma, sin(theta)/lambda) into one record per group of reflections
/// equivalent under the space group of `phase` (Friedel mates too unless pattern 1 has Job 0):
/// the file is rewritten from its start, and the merge listing "<job code>.mrg" is written.
/// A record that does not read sets Intensities_Error naming the file and line, and the file
/// is left as it was.
void MERGE_FOU_EQUIVALENTS(Model_Type& model, const Messages_Type& messages, Intensities_State_Type& intensities, std::int32_t unit, std::int32_t phase);

/// Merges the observed intensities of `phase` in `pattern` over the reflections equivalent
/// under the phase's space group whose calculated intensities agree, into the listing
/// "<base>.mrg" and the merged intensity file "<base>_merged.int" (left open on unit 15 until
/// the next call); `rf` receives the RF-factor in % between the averaged and the calculated
/// intensities.
void MERGE_MAG_EQUIVALENTS(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                           const Messages_Type& messages, Intensities_State_Type& intensities, std::int32_t pattern,
                           std::int32_t phase, float& rf);

/// The calculated intensity file "<job code>.int" of `phase` in `pattern` (simulation runs):
/// the header of the intensity files and one record per reflection slot of the phase; the file
/// is left open on unit 15.
void WRITE_CALCULATED_INT_FILE(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
                               const Profile_Work_Type& profile_work, const Messages_Type& messages,
                               Intensities_State_Type& intensities, std::int32_t pattern, std::int32_t phase);

/// The header lines of an intensity file written by the program (title, record format,
/// wavelength line, orientation matrix, propagation vectors) for `phase` in `pattern`, on
/// unit 15; `format` is the record format text.
void Write_Int_File_Header(Model_Type& model, const Reflections_Type& reflections, std::int32_t pattern, std::int32_t phase, const std::string& format);

}  // namespace ks
