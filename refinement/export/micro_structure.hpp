// micro_structure.hpp
// The micro-structural analysis of the refined line broadening: per reflection the sample's
// own Gaussian and Lorentzian widths, integral breadths, apparent size and maximum strain
// (one line of the .mic file), the header of the .mic file, and the size and strain files
// that tabulate both quantities over all directions of space with their 3-D diagrams.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "refinement/dims/export_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// The file unit of the .mic file and of the size, strain and diagram map files.
inline constexpr int Micro_File_Unit = 29;

/// The analysis of reflection iref of pattern ipatt: writes its line to the open .mic file,
/// adds its apparent size and maximum strain (and their squares) to the sums, and sets
/// size_limited (strain_limited) to 1 when it gives no size (no strain), else 0. A
/// reflection whose broadening is below the resolution sets both to 1. Only
/// constant-wavelength patterns get the full analysis; the others the resolution test.
void SIZE_STRAIN_ANALYSIS(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                          const Profile_Work_Type& profile_work, std::int32_t ipatt, std::int32_t iref, float icalc,
                          float iobs, float& sum_size, float& sum_strain, float& sum_size2, float& sum_strain2,
                          std::int32_t& size_limited, std::int32_t& strain_limited);

/// The header of the .mic file of phase iph in pattern ipatt on the open unit: the full
/// commented header for 2theta data, one note line for time of flight, nothing otherwise.
void WRITE_MIC_HEADER(Model_Type& model, Messages_Type& messages, std::int32_t iph, std::int32_t ipatt);

/// Pseudo-Voigt integral breadth of full width h and mixing eta: 0.5 h / D(eta) with
/// D(eta) = eta/pi + (1 - eta)/sqrt(pi/ln 2).
float Pseudo_Voigt_Breadth(float h, float eta);

// The size and strain files themselves, GEN_SIZEF and GEN_STRAINF, are declared with the
// other exports in structure_export.hpp.

// Direction_Table_Type, the table of polar angles 0..90 by azimuths 0..360, is in
// export_state.hpp.

/// The diagram of a direction table: a 61^3 grid over [-1, 1]^3 holding 20 inside the
/// surface r = table(theta, phi) and 0 outside, as a binary map (base + ".bin"), a VTK
/// structured grid (base + ".vts") and a grid map (base + ".ggrid"); kind "size" or "strain".
void WRITE_DIAGRAM_MAPS(const Model_Type& model, const Messages_Type& messages, Export_State_Type& export_state,
                        std::int32_t phase, const Direction_Table_Type& table, const std::string& base,
                        const std::string& kind);

}  // namespace ks
