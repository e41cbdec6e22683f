// site_constraints.hpp
// Site-symmetry constraints of one atom: the refinement codes of its coordinates and of
// its six anisotropic displacement parameters (betas) rewritten so that the refined
// values keep the symmetry of the atom's site. Both routines work from the site
// stabilizer; both give the next parameter numbers to codes that carry a multiplier
// only. Codes are code words: sign x (10 x number + |multiplier|).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/model.hpp"

namespace ks {

/// The operators of a space group that leave a site invariant, as Site_Stabilizer gives
/// them: entry 1 is the identity; Ops[k] numbers an operator of the group and Trans[k]
/// is the lattice translation that goes with it.
struct Site_Stabilizer_Type {
  std::int32_t Order = 0;
  std::vector<std::int32_t> Ops;
  std::vector<orvl::Real_Vector_3> Trans;
};

/// The stabilizer of position x (reduced to [0,1) first) in `SpG`.
Site_Stabilizer_Type Get_Site_Stabilizer(const orvl::Real_Vector_3& x, const orvl::Space_Group_Type& SpG);

/// Rewrites the three position codes of an atom at x from the symmetry elements of its
/// site stabilizer: fixed coordinates get code 0, tied ones the parameter of the
/// coordinate they follow with the multiplier of the tie. Bare multipliers are numbered
/// from Ical + 1 on (Ical is raised). The stabilizer is computed when none is given.
void Get_atompos_ctr(const orvl::Real_Vector_3& x, const orvl::Space_Group_Type& SpG, std::int32_t& Ical,
                     std::array<float, 3>& codes);
void Get_atompos_ctr(const orvl::Real_Vector_3& x, const orvl::Space_Group_Type& SpG, std::int32_t& Ical,
                     std::array<float, 3>& codes, const Site_Stabilizer_Type& stabilizer);

/// Rewrites the six beta codes (beta11, beta22, beta33, beta12, beta13, beta23) of an atom
/// at x, and makes the beta values obey the constraints found. Codes that sum below 0.01
/// in magnitude leave values and codes as they are.
void Get_atombet_ctr(const orvl::Real_Vector_3& x, std::array<float, 6>& betas, const orvl::Space_Group_Type& SpG,
                     std::int32_t& Ical, std::array<float, 6>& codes);
void Get_atombet_ctr(const orvl::Real_Vector_3& x, std::array<float, 6>& betas, const orvl::Space_Group_Type& SpG,
                     std::int32_t& Ical, std::array<float, 6>& codes, const Site_Stabilizer_Type& stabilizer);

/// Both constraints for atom row `atom` (1..NATS) of ATOM_PARAMS: the position codes of
/// slots X-Z always, the values and codes of slots Beta11-Beta23 when `anisotropic`.
/// The position is taken from the values of slots X-Z. A row outside the table is left alone.
void Apply_Site_Constraints(Model_Type& model, std::int32_t atom, const orvl::Space_Group_Type& SpG, std::int32_t& Ical,
                            bool anisotropic, const Site_Stabilizer_Type& stabilizer);

}  // namespace ks
