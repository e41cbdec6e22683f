// superspace_constraints.hpp
// Site-symmetry constraints of the moments of atoms of superspace phases: the operators of
// the superspace group that fix a site, the free parameters of the invariant subspace of a
// stabilizer-averaged matrix, and the codes of the homogeneous moment and of the Fourier
// coefficients of its modulation that follow from them.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "refinement/codes/site_constraints.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace ks {

/// The free parameters of n quantities under a stabilizer-averaged n x n matrix A (row i,
/// column j at A[i * n + j]) whose projection of the current values is V. Each quantity
/// gets a letter ('a'.. for free parameter k, '0' when it has none), a multiplier and a
/// constrained value.
struct Free_Parameters_Type {
  std::int32_t Free = 0;  ///< number of eigenvalues 1 of A
  std::vector<float> Multipliers;
  std::vector<char> Letters;
  std::vector<float> Values;
};
Free_Parameters_Type GET_FREE_PARAMETERS(std::int32_t n, std::span<const float> V, std::span<const double> A);

/// The operators of `group` that leave x unchanged up to a lattice translation (entry 1
/// the identity), with those translations; the lists hold as many entries as the group
/// gives (at most its number of operators times the 27 translations tried).
Site_Stabilizer_Type SSG_Site_Stabilizer(const orvl::Real_Vector_3& x, const SUPERSPACEGROUP_TYPE& group);

/// The homogeneous moment (3 values and codes) of an atom at x constrained by its site
/// symmetry; new parameters are numbered from max_lcode + 1 (max_lcode is raised).
void SSG_MOMENT_CONSTRAINTS(const orvl::Real_Vector_3& x, std::span<float> moment, std::span<float> codes,
                            const SUPERSPACEGROUP_TYPE& group, std::int32_t& max_lcode,
                            const Site_Stabilizer_Type* stabilizer = nullptr);

/// The Fourier coefficients of the moment modulation (6 per harmonic: cosine x, y, z, sine
/// x, y, z) of an atom at x; harmonic h has the integer vector q_coeff[(h - 1) d .. h d - 1]
/// with d the group's number of additional dimensions.
void SSG_MODULATION_CONSTRAINTS(const orvl::Real_Vector_3& x, std::span<const std::int32_t> q_coeff,
                                std::span<float> coefficients, std::span<float> codes,
                                const SUPERSPACEGROUP_TYPE& group, std::int32_t& max_lcode,
                                const Site_Stabilizer_Type* stabilizer = nullptr);

}  // namespace ks
