// viewer_file_internal.hpp
// What the writers of structure-viewer files (.vtl) share inside the export area: the cell
// and box lines from a cell-info text, the display options and symbols of atoms, and the
// magnetic block of a phase (lattice, propagation vectors, magnetic symmetry, the magnetic
// atoms with the Fourier components of their moments along the cell axes).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "refinement/dims/model.hpp"
#include "refinement/dims/results_state.hpp"

namespace ks {

/// a, b, c, alpha, beta, gamma of the phase as the viewer files give them: the phase's cell
/// in the first pattern.
std::array<float, 6> Viewer_Cell(const Model_Type& model, std::int32_t phase);
/// The trailing text of the cell line and the box line from the cell-info text.
void Viewer_Cell_Text_And_Box(const std::string& info, std::string& tail, std::string& box);
/// The display options of an atom from its viewer text, a colour name after COLOR replaced
/// by its r, g, b and opacity.
std::string Viewer_Atom_Options(const std::string& text);
/// The 4-character symbol of an atom: characters 1-2 of its species, or with `magnetic`
/// characters 2-3 (the first is the prefix letter of a magnetic form factor).
std::string Viewer_Atom_Symbol(const std::string& species, bool magnetic);

/// The lines that take the place of the space-group line of a phase with nuclear and
/// magnetic structure: the operators of its Shubnikov group (Isy 2) or its generators
/// (Isy -1). Empty for other phases.
std::vector<std::string> Magnetic_Group_Lines(const Model_Type& model, std::int32_t phase);

/// The real and imaginary Fourier components of a magnetic atom's moment along the cell axes.
struct Moment_Components_Type {
  std::array<float, 3> R{}, I{};
};
/// The Fourier components of the moment of atom `atom` (global number), the `nth` magnetic
/// atom of phase `phase`, in a file written with `mode` (-10 reads the spherical form of
/// |Jbt| 10 phases and the moments of the symmetry-mode listing).
Moment_Components_Type Atom_Moment_Components(Model_Type& model, const Results_State_Type& results, std::int32_t phase, std::int32_t atom, std::int32_t nth,
                                              std::int32_t mode);
/// The moment of a basis-function atom under operator `op` (from 1): the sum of its
/// coefficients times the basis vectors of its representation.
Moment_Components_Type Basis_Moment_Components(Model_Type& model, std::int32_t phase, std::int32_t atom, std::int32_t op);

/// The "K" lines of a phase's propagation vectors (the zero vector when it has none).
std::vector<std::string> Propagation_Vector_Lines(const Model_Type& model, std::int32_t phase);
/// The symmetry lines that the phase's stored operator lines give (blanks removed after the
/// keyword), with the rotations inverted through the origin appended when Cen is 2. Empty
/// when the phase has no such lines.
std::vector<std::string> Stored_Operator_Lines(const Model_Type& model, std::int32_t phase);

/// The lines of the operators acting on positions and moments ("SYMM" and "MSYM") of the
/// phase's magnetic block in a file written with `mode`; the conical spiral gives the
/// identity alone.
std::vector<std::string> Magnetic_Operator_Lines(const Model_Type& model, std::int32_t phase, std::int32_t mode, bool conical);

/// The "MATOM" line of a magnetic atom: label (6 or 15 characters), symbol, position and
/// the envelope group.
std::string Matom_Line(const std::string& label, const std::string& symbol, const std::array<float, 3>& x,
                       const std::string& envelope);
/// The "SKP" line of one Fourier component; `options` empty writes no trailing text.
std::string Skp_Line(std::int32_t n1, std::int32_t n2, const std::array<float, 3>& R, const std::array<float, 3>& I,
                     float phase, const std::string& options, bool trailing = true);
/// The options and the envelope text of a magnetic atom from its viewer text: an "ENVELOP"
/// keyword sets the envelope (kept for later atoms without one) and leaves no options.
void Magnetic_Atom_Options(const std::string& text, std::string& options, std::string& envelope);

/// The magnetic block of phase `phase` for a file written with `mode` (-1, -10 or the
/// partner phase), from "{" to "}".
std::vector<std::string> Magnetic_Viewer_Block(Model_Type& model, const Results_State_Type& results, std::int32_t phase, std::int32_t atoms_before,
                                               std::int32_t mode);

}  // namespace ks
