// molecule_records.hpp
// The refinement program's own molecules: the record's sizing and reset, the split of a
// rigid-body atom label into group prefix and number, the placement of atoms from a
// Z-matrix and back, the whole-molecule conversions Z-matrix -> Cartesian -> fractional
// and Cartesian -> Z-matrix with the connectivity derived from distances, and the readable
// report of a molecule. Angles of the records are in degrees.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"

namespace ks {

using Rbg_Vector = std::array<float, 3>;

/// Releases the per-atom arrays; for N > 0 makes them N blank, zeroed atoms and sets Natoms
/// (for N <= 0 Natoms keeps its value).
void Alloc_Mol_Atoms(Molecule_Desc_Type& mol, std::int32_t n);
/// Resets every field (the orientation matrix to zero) and then sizes the record as
/// Alloc_Mol_Atoms does; with N <= 0 the record has no atoms and Natoms 0.
void Init_Mol_Desc(Molecule_Desc_Type& mol, std::int32_t n);

/// The split of a rigid-body label at its first decimal digit: the 2-character prefix before
/// it and the integer from it on (0 when the label holds no digit). A label whose text from
/// its first digit on is no integer ("Fe3a") gives nothing.
struct Label_Split_Type {
  std::string Prefix;
  std::int32_t Number = 0;
};
std::optional<Label_Split_Type> Split_Atom_Label(std::string_view label);
/// The label opens a rigid-body group: its split number is 1 ("C1", "Fe1", "Hyd1", "OW01").
bool Label_Opens_Group(std::string_view label);
/// The label holds none of the digits 1-9: a free atom of a rigid-body phase.
bool Label_Without_Digits(std::string_view label);

/// The position of an atom at distance d from A, bond angle theta (atom-A-B) and torsion phi
/// (atom-A-B-C), angles in degrees. False, with XYZ untouched, when A and B coincide or A, B,
/// C lie on one line: the torsion has no plane of reference.
bool Zmatrix_Atom_To_Cartesian(const Rbg_Vector& zm, Rbg_Vector& xyz, const Rbg_Vector& a, const Rbg_Vector& b,
                               const Rbg_Vector& c);
/// The distance, bond angle and torsion (degrees) of P to A, B, C; a torsion within 0.001 of
/// -180 is given as 180. False, with ZM untouched, when P or B coincides with A.
bool Cartesian_Atom_To_Zmatrix(Rbg_Vector& zm, const Rbg_Vector& p, const Rbg_Vector& a, const Rbg_Vector& b,
                               const Rbg_Vector& c);

/// Z-matrix -> Cartesian coordinates of the molecular frame (atom 1 at the origin, atom 2 on
/// +x, atom 3 in the xy plane). Only the atoms the molecule has are placed. A reference that
/// is not an atom of the molecule, or reference atoms without a frame, set the error state
/// of `rb` and leave the molecule as it was.
void Mol_Zmatrix_To_Cartesian(Rigid_Bodies_State_Type& rb, Molecule_Desc_Type& mol);
/// Cartesian -> fractional: XCentre + Orth_Cr_cel . (Euler . r) for every atom.
void Mol_Cartesian_To_Fractional(Molecule_Desc_Type& mol, const orvl::Cell_Type& cell);

/// Derives N1, N2, N3 of every atom from the distances within [dmin, dmax] (two atoms
/// labelled H are never bonded). Sets the error state of `rb` (never clears it) when an atom
/// is left without a needed reference.
void Connectivity(Rigid_Bodies_State_Type& rb, Molecule_Desc_Type& mol, std::optional<float> dmin = std::nullopt,
                  std::optional<float> dmax = std::nullopt);
/// Cartesian -> Z-matrix with a new frame, orientation and centre that leave every atom where
/// it was in the crystal. Failures set the error state and leave the molecule Cartesian.
void Cartesian_to_Zmatrix(Rigid_Bodies_State_Type& rb, Molecule_Desc_Type& mol, const orvl::Cell_Type& cell,
                          std::optional<float> dmin = std::nullopt, std::optional<float> dmax = std::nullopt);

/// The lines of the readable report of a molecule.
std::vector<std::string> Mol_Desc_Lines(const Molecule_Desc_Type& mol);
/// Writes the report to `unit` (standard output when absent).
void Write_Mol_Desc(const Molecule_Desc_Type& mol, std::optional<std::int32_t> unit = std::nullopt);

}  // namespace ks
