// phase_listing_internal.hpp
// Helpers that the parts of the phase listing share.
#pragma once
#include <functional>
#include <cstdint>
#include <string>
#include <string_view>

#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/setup_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks::phase_listing_detail {

/// Atoms of the phases before `phase` (atom i of the phase is global atom First_Atom + i).
std::int32_t First_Atom(Model_Type& model, std::int32_t phase);
/// Writes `text` to the listing and then to the summary.
void Both(const std::string& text);
/// `text` cut or padded with blanks to `n` characters.
std::string Padded(std::string_view text, std::size_t n);
/// Multiplicity of the general position of the phase's space group (M).
std::int32_t General_Multiplicity(const Model_Type& model, std::int32_t phase);
/// Between these two calls (the listing of one phase, with the tolerance of 0.001 in force)
/// a multiplicity is worked out once for each atom and position; outside, at every call.
void Begin_Phase_Listing(Setup_State_Type& setup);
void End_Phase_Listing(Setup_State_Type& setup);
/// Site multiplicity of atom `atom` of the phase from its current position, stored in the
/// atom's Site_Mult.
std::int32_t Store_Site_Multiplicity(Model_Type& model, Setup_State_Type& setup, std::int32_t phase, std::int32_t atom);
/// Store_Site_Multiplicity, and the atom's occupation Occ / (m / M) in Site_Occupation.
std::int32_t Store_Site_Occupation(Model_Type& model, Setup_State_Type& setup, std::int32_t phase, std::int32_t atom);
/// Normalised site occupation of atom `atom` (1..830) of the phase being listed (scratch).
float& Site_Occupation(Setup_State_Type& setup, std::int32_t atom);
/// The coordinates of a layered phase along its stacking axis, read in angstroms, divided
/// by the cell edge (for a rigid-body phase the body origins, slots 12-14 of the atoms
/// numbered 1). Runs once per phase, where the phase listing reaches its cell content.
void Layered_To_Fractional(Model_Type& model, std::int32_t phase);
/// The magnetic and modulated model banners of a phase in a pattern, after its structural
/// model: listing and summary.
void LIST_MAGNETIC_BANNERS(const Model_Type& model, std::int32_t phase);
/// The header of the phase's magnetic domains in the domain-contributions file `name`
/// (<job>_mdom.hkl on unit 30, one file for the run, opened by its first header). A file
/// that cannot be created stops the set-up with PCR_Error naming it.
void WRITE_DOMAIN_FILE_HEADER(const Model_Type& model, Read_State_Type& read_state, const std::string& name,
                              std::int32_t phase);
/// The population, code and matrix lines of every domain of a set: to the listing, or with
/// wider fields and the translations to the domain-contributions file.
void Domain_Matrix_Lines(const Magdom_Record_Type& dom, bool file, const std::function<void(const std::string&)>& out);
/// The symmetry description on the listing with the space-group report, and, when Sym = 1,
/// the phase's section of the symmetry file up to the site-symmetry heading.
void LIST_PHASE_SYMMETRY_AND_REPORTS(Model_Type& model, const Messages_Type& messages, std::int32_t phase);
/// The mode records and amplitudes of a symmetry-mode phase after its atom table, with a
/// warning (listing and message unit) for each record whose atom is not in the phase.
void LIST_SYMMETRY_MODES(Model_Type& model, const Messages_Type& messages, std::int32_t phase);

}  // namespace ks::phase_listing_detail
