// reflection_generation.hpp
// The powder reflection generator of the run set-up: the reflection list of one phase
// in one pattern, built from the phase's cell and space group, with the satellites
// H +- k of its propagation vectors, the packed reflection code of the list, the
// sin(theta)/lambda and abscissa limits of the generation, and the ordering of the
// phase's segment by position.
#pragma once
#include <cstdint>
#include <span>

#include "library/reflections/hkl_utilities.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/run_fwd.hpp"

namespace ks {

/// Packs phase (1-16), wavelength number (1 or 2) and indices (-128..127 each) into the
/// reflection code; phases 9 to 16 give negative codes.
std::int32_t Reflection_Code(std::int32_t phase, std::int32_t wavelength, const orvl::Hkl_Vector& h);

/// The parts of a reflection code.
struct Reflection_Code_Parts_Type {
  std::int32_t Phase = 0;
  std::int32_t Wavelength = 0;
  orvl::Hkl_Vector H{};
};
Reflection_Code_Parts_Type Decode_Reflection_Code(std::int32_t code);

/// Limits of one generation: sin(theta)/lambda of the list, the d-spacings of the listing
/// and the abscissa window of the accepted positions.
struct Generation_Limits_Type {
  float S_Min = 0.0f;
  float S_Max = 0.0f;
  float D_Max = 0.0f;
  float D_Min = 0.0f;
  float A_Min = 0.0f;
  float A_Max = 0.0f;
};

/// The generation limits of phase `phase` in pattern `pattern` from the parameter store,
/// the user limit d_min included (all 0 for an abscissa code the generator does not know).
Generation_Limits_Type Generation_Limits(Model_Type& model, std::int32_t pattern, std::int32_t phase);

/// The listing lines of a generation: the range of 1/d and d and the number generated; and,
/// when the user limit dmin is active (above 0.001 A), that limit with the abscissa it gives.
void List_Generated_Range(const Generation_Limits_Type& limits, std::int32_t count);
void List_User_Limit(X_Unit uni, const Generation_Limits_Type& limits, float dmin);

/// Builds the reflection list of phase `phase` in pattern `pattern` from the symmetry of
/// the phase: fills the phase's segment of the pattern's reflection arrays (after the
/// segments of the phases before it), sets NREF(phase, pattern) and orders the segment
/// by position. `capacity` is the reflection capacity of a pattern (MaxREFLX). A list
/// that would pass the capacity ends the run with " Too many reflections ".
void GEN_REFLECTIONS(Run_Type& run, std::int32_t pattern, std::int32_t capacity, std::int32_t phase);

/// One record of a reflections file: indices, propagation-vector number (0 without one),
/// multiplicity and the values after them (the phase, the intensity, or A and B).
struct File_Reflection_Type {
  orvl::Hkl_Vector H{};
  std::int32_t Ivk = 0;
  std::int32_t Mult = 0;
  float Value_1 = 0.0f;
  float Value_2 = 0.0f;
};

/// Stores the records of a reflections file of phase `phase` in pattern `pattern` as the
/// phase's segment, with the positions, widths and factors of generated reflections: a
/// record beyond limits.S_Max is skipped, a wavelength whose position falls outside
/// [A_Min, A_Max] too. Sets NREF(phase, pattern) and returns it; the segment is not sorted.
/// A list that would pass the capacity ends the run with " Too many reflections ".
std::int32_t STORE_FILE_REFLECTIONS(Run_Type& run, std::int32_t pattern, std::int32_t capacity, std::int32_t phase,
                                    const Generation_Limits_Type& limits,
                                    std::span<const File_Reflection_Type> records);

/// One main or satellite reflection of a superspace phase: its real indices (h, k, l plus
/// the modulation vectors times the satellite indices), the h, k, l of its code, its
/// record number in the phase's superspace list and its multiplicity.
struct Superspace_Candidate_Type {
  orvl::HklR_Vector Real{};
  orvl::Hkl_Vector H{};
  std::int32_t Record = 0;
  std::int32_t Mult = 0;
};

/// Stores the candidates of a superspace phase as the phase's segment, with the positions,
/// widths and geometric factors of generated reflections (no multiplier, no layer factor):
/// a candidate outside [limits.S_Min, limits.S_Max] is skipped, a wavelength whose position
/// falls outside [A_Min, A_Max] too; IHKL of an entry is the candidate's record number.
/// Sets NREF(phase, pattern) and returns it; the segment is not sorted. A list that would
/// pass the capacity ends the run with " Too many reflections ".
std::int32_t STORE_SUPERSPACE_REFLECTIONS(Run_Type& run, std::int32_t pattern, std::int32_t phase,
                                          const Generation_Limits_Type& limits,
                                          std::span<const Superspace_Candidate_Type> candidates);

}  // namespace ks
