// structure_export.hpp
// Exports of the refined structures and the result files that the final output hands them
// to: structure-solution and map inputs, VESTA and CIF files, magnetic CIF files, the
// maximum-entropy files, grouped intensities, atom-coordinate, symmetry-mode and domain
// files, the .spr file, size and strain files, the density file and the table of
// dimensions. Until a writer is built its entry refuses: it sets Export_Error
// (result_files.hpp) with a message naming the file, and the final output ends the run.
#pragma once
#include <cstdint>
#include <array>
#include <optional>
#include <string_view>

namespace ks {

void WRITE_SHELX_INS(std::int32_t pattern);
void WRITE_FOURIER_TEMPLATE(std::int32_t pattern);
void WRITE_SUPERFLIP_INPUT(std::int32_t pattern);
void WRITE_EDMA_INPUT(std::int32_t pattern);
/// The VESTA files of all phases; with (kind, phase, 1) the file of one phase.
void WRITE_VESTA();
void WRITE_VESTA(std::string_view kind, std::int32_t phase, std::int32_t mode);
void WRITE_FULL_CIF(std::string_view name, std::int32_t n_phases, std::int32_t pattern);
void WRITE_PROFILE_CIF(std::string_view name, std::int32_t pattern);
void WRITE_SIMPLE_CIF(std::string_view name, std::int32_t n_phases, std::int32_t mode);
/// Opens the phase's maximum-entropy data file on a free unit, returned in `unit`.
void WRITE_MEM_INPUT(std::int32_t phase, std::int32_t pattern, std::int32_t& unit);
void WRITE_MEM_PREFS(std::int32_t phase, std::int32_t pattern);
/// Groups the first `n` entries of FOBS, SIGM and FHASEN of the pattern (intensity,
/// deviation, reflection number) and writes them by Jvi of the phase.
void WRITE_GROUPED_INTENS(std::int32_t n, std::int32_t phase, std::int32_t pattern);
void WRITE_ATOM_COORD_FILE(std::int32_t phase, std::int32_t atoms_before);
void WRITE_MCIF(std::string_view name, std::int32_t phase, std::int32_t mode);
void WRITE_MODES_STRUCTURES(std::int32_t phase, std::int32_t n_atoms);
void WRITE_DOMAIN_VTL(std::int32_t phase);
void WRITE_SPR(std::int32_t pattern, std::int32_t n_points);
void GEN_SIZEF(std::int32_t phase, std::int32_t pattern, float size_limit);
void GEN_STRAINF(std::int32_t phase, std::int32_t pattern);
void GEN_FOURIER_DENSITY(std::int32_t pattern, std::int32_t phase, std::int32_t atoms_before, std::int32_t n_atoms);
void GENERATE_P1_MCIF(std::int32_t phase, std::int32_t atoms_before,
                      std::optional<std::array<std::int32_t, 3>> multipliers = std::nullopt);
void WRITE_QKD_DISTANCES(std::int32_t phase);

}  // namespace ks
