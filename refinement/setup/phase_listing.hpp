// phase_listing.hpp
// The listing of a phase in the run set-up: its banner and output-file notes, its lines
// in each pattern to which it contributes (job, magnetic domains, profile function and
// preferred orientation), its counts, its symmetry and the table of its atoms with their
// site multiplicities; then the site occupations, the cell content, the density and the
// ATZ of the quantitative analysis. The site-symmetry blocks of the atoms go to the
// symmetry file when it is written.
#pragma once
#include <cstdint>

#include "library/numerics/geometry_3d.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/setup_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Unit of the symmetry file (.sym).
inline constexpr int SETUP_SYMMETRY_UNIT = 3;

// The steps of the phase listing (phase_listing.cpp, constraints_listing.cpp).
void WRITE_PHASE_BANNER(const Model_Type& model, std::int32_t phase);
/// Model texts, domains, job rules.
void WRITE_PHASE_IN_PATTERN(Model_Type& model, Cycle_Setup_Type& cycle_setup, const Messages_Type& messages,
                            Read_State_Type& read_state, const Main_State_Type& main_state, std::int32_t phase,
                            std::int32_t pattern);
void WRITE_PHASE_DATA(Model_Type& model, const Messages_Type& messages, const Read_State_Type& read_state,
                      Setup_State_Type& setup, std::int32_t phase); ///< counts, symmetry, atoms, occupations, content
void WRITE_PHASE_SYMMETRY(Model_Type& model, const Messages_Type& messages, std::int32_t phase, std::int32_t unit);
/// Soft constraints (the propagation vectors are not listed yet).
void WRITE_PHASE_CONSTRAINTS(Model_Type& model, std::int32_t phase);

/// Banner of phase `phase` and the note on its output files (listing and summary).
void LIST_PHASE_BANNER(const Model_Type& model, std::int32_t phase);

/// The pattern line of the phase in pattern `pattern`, its different job and radiation,
/// its structural model (LIST_STRUCTURAL_MODEL) and its magnetic domains, whose header goes
/// to the file of their contributions when its row of the run's outputs asks for it.
void LIST_PHASE_PATTERN_HEADER(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
                               const Main_State_Type& main_state, std::int32_t phase, std::int32_t pattern);

/// How the structure of the phase is described in the pattern (integrated intensities as
/// observations, crystal structure, layered structure, rigid bodies, symmetry modes), on
/// the listing and the summary. A phase observed through integrated intensities has its
/// strain switch Str cleared.
void LIST_STRUCTURAL_MODEL(Model_Type& model, std::int32_t phase, std::int32_t pattern);

/// Makes (u, v, w) a right-handed orthonormal frame: u normalised, w = u x v normalised,
/// v = w x u. `ierr` is 1, the vectors left as far as computed, when |u| or |u x v| is
/// below 1e-7; otherwise 0.
void ORTHONORMAL_FRAME(orvl::Real_Vector_3& u, orvl::Real_Vector_3& v, orvl::Real_Vector_3& w, std::int32_t& ierr);

/// The profile function chosen for the phase in the pattern and its preferred-orientation
/// vector.
void LIST_PHASE_PROFILE_CHOICE(const Model_Type& model, std::int32_t phase, std::int32_t pattern);

/// Counts, symmetry description (also on the symmetry file when Sym = 1), the atom table
/// with the site multiplicities (Atom_Items_Type::Site_Mult) and covalent radii, and the
/// occupation and cell-content block of the phase.
void LIST_PHASE_DATA(Model_Type& model, const Messages_Type& messages, const Read_State_Type& read_state, Setup_State_Type& setup, std::int32_t phase);

/// The symmetry description of the phase on `unit` (7 the listing, 3 the symmetry file):
/// space-group symbol or operators read, the reduced operator list with the symbols of
/// their symmetry elements. Sets Laue and Cen from the space group when Isy = 0; ends the
/// run on an unknown space-group symbol.
void LIST_PHASE_SYMMETRY(Model_Type& model, const Messages_Type& messages, std::int32_t phase, std::int32_t unit);

/// The site-symmetry block of atom `atom` (1..NATM of the phase) of the phase on `unit`:
/// multiplicity, operators of the site point group, automatic constraint codes and orbit.
/// `wide_codes` selects the narrower code fields of the crystal-plus-magnetic table.
void LIST_SITE_SYMMETRY(Model_Type& model, std::int32_t phase, std::int32_t atom, std::int32_t unit,
                        bool wide_codes = true);

/// The distance, angle and moment constraints of the phase: in full on the listing (with
/// the symmetry operation applied to the second and third atoms), in brief on the summary.
void LIST_SOFT_CONSTRAINTS(Model_Type& model, std::int32_t phase);
/// The propagation vectors of a phase with their equivalence to their opposites (IBZ of the
/// phase, kept for the magnetic reflections), the vectors that only repeat an earlier one
/// marked when the list was completed with the opposites.
void LIST_PROPAGATION_VECTORS(Model_Type& model, std::int32_t phase);
/// The comments of the conical model of a phase, to the listing.
void WRITE_CONICAL_COMMENTS(std::int32_t phase);
/// The five banner lines of a rigid-body phase, to the listing.
void WRITE_RIGID_BODY_BANNER(std::int32_t phase);

/// Site occupations, first-site scale (Occ_Ref), chemical content, normalised site
/// occupations, density and ATZ of the phase; replaces ATZ when it was not given.
void LIST_CELL_CONTENT(Model_Type& model, const Messages_Type& messages, Setup_State_Type& setup, std::int32_t phase);

}  // namespace ks
