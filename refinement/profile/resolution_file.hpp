// resolution_file.hpp
// The instrumental resolution file (.irf) of a pattern: its reader, its listing, and the
// instrumental widths, shifts and decay constants it gives each reflection.
#pragma once
#include <cstdint>

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/profile/profile_settings.hpp"

namespace ks {

/// Unit of the resolution file while it is read.
inline constexpr int IRF_UNIT = 13;

/// Reads the section of pattern `pat` of the resolution file the pattern names into the
/// parameter store. Failures set the control-file reader's error flag and text.
void READ_IRF(Model_Type& model, const Patterns_Type& patterns, Profile_Work_Type& profile_work,
              const Messages_Type& messages, Read_State_Type& read_state, Main_State_Type& main_state,
              std::int32_t pat);

/// The same on explicit records: `s` holds the pattern's control values (the file
/// overrides some), `r` receives what the file gives.
void Read_IRF(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
              Main_State_Type& main_state, std::int32_t pat, Pattern_Settings_Type& s, Resolution_Data_Type& r);

/// Writes what was read to the run listing and clears the instrumental coefficients that a
/// look-up table replaces.
void LIST_IRF(const Model_Type& model, const Patterns_Type& patterns, Profile_Work_Type& profile_work, std::int32_t pat);
void List_IRF(const Model_Type& model, std::int32_t pat, const Pattern_Settings_Type& s, Resolution_Data_Type& r);

/// Instrumental widths of a constant-wavelength or energy reflection: x = 2theta, s = tan^2,
/// t = tan, c = cos (energy: x = t = E, s = E^2, c = 1), wavelength k (1 or 2).
struct Instr_Widths_Type {
  float GGI = 0.0f, CCI = 0.0f, SL = 0.0f, DL = 0.0f;
  bool Has_SL_DL = false;  ///< SL and DL were given by the file
};
Instr_Widths_Type Instr_Resolution(const Resolution_Data_Type& r, Resolution_Kind res, std::int32_t k, float x, float s,
                                   float t, float c);

/// Sets GGI, CCI (and SL_I, DL_I) of reflection i of pattern pat.
void INSTR_RESOLUTION(const Model_Type& model, Profile_Work_Type& profile_work, std::int32_t pat, std::int32_t k,
                      std::int32_t i, float x, float s, float t, float c);

/// Sets GGI, CCI, ALFI, BETI, SL_I of time-of-flight reflection i from the look-up tables at d.
void INSTR_LOOKUP(Profile_Work_Type& profile_work, std::int32_t pat, std::int32_t i, float d);

/// Linear interpolation in column `col` (1..5) of the look-up table at x: the first point's
/// value below it, the last point's value at or above its end.
float IRF_Interpolate(const Resolution_Data_Type& r, std::int32_t col, float x);

}  // namespace ks
