// release_limits.hpp
// The fixed limits of the release: the patterns, phases, atoms, parameters, operators and
// table entries that the fixed tables of the run have room for.
#pragma once
#include <cstdint>

namespace ks {

inline constexpr std::int32_t NPATT = 80;    ///< diffraction patterns of one run
inline constexpr std::int32_t NATS = 830;    ///< atoms of all phases together
inline constexpr std::int32_t MPAR = 1800;   ///< non-atomic parameters of one phase
inline constexpr std::int32_t IEXCL = 30;    ///< excluded regions of one pattern
inline constexpr std::int32_t IBACP = 377;   ///< background points of one pattern
inline constexpr std::int32_t NPHT = 16;     ///< phases of one run
inline constexpr std::int32_t NMAGM = 8;     ///< sets of rotation matrices of a magnetic structure
inline constexpr std::int32_t NBASIS = 12;   ///< basis functions attached to one atom
inline constexpr std::int32_t NIREPS = 9;    ///< irreducible representations combined
inline constexpr std::int32_t N_EQ = 384;    ///< user-supplied symmetry operators or propagation vectors
inline constexpr std::int32_t NGL = 400;     ///< global parameters of one pattern
inline constexpr std::int32_t N_LINC = 30;   ///< global linear restraints
inline constexpr std::int32_t NAT_P = 68;    ///< atomic parameters of one atom
inline constexpr std::int32_t NCONST = 500;  ///< slack constraints of one phase
inline constexpr std::int32_t N_SPE = 30;    ///< different chemical species
inline constexpr std::int32_t N_FORM = 60;   ///< values of one scattering-factor table
inline constexpr std::int32_t NPR = 150;     ///< points defining one numerical peak profile
inline constexpr std::int32_t INPR = 25;     ///< different numerical peak shapes
inline constexpr std::int32_t NPRC = 150;    ///< terms of the intensity-correction table
inline constexpr std::int32_t NSOL = 10;     ///< solutions kept by the Monte-Carlo search

}  // namespace ks
