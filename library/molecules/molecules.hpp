// molecules.hpp
// Molecules as rigid groups of atoms: the molecule record and the molecular
// crystal (free atoms plus molecules in a cell and space group), the module's
// error state, the orientation matrix of a molecule placed in a crystal, the
// reset and the listing of a molecule record, the reference atoms and internal
// frame of a molecule, its connectivity found from distances, the Z-matrix
// coordinates of one atom, the conversions from spherical and fractional to
// Cartesian coordinates, and the reader of "MOLE"/"MOLEX" blocks of keyword
// files (from lines held in memory or from an open unit).
//
// Conventions:
// - Reals are single precision, integers int32_t. Texts are ordinary strings
//   holding at most their field length; trailing blanks are insignificant.
// - Atoms of a molecule are numbered from 1; atom k is entry Slot(k) of every
//   per-atom array. A reference 0 in Atom_Connect means no reference atom.
// - Matrices are m[row][column]; tables of several components per atom are
//   vectors of small arrays, one entry per atom.
// - A failing routine sets Molecules_Error and Molecules_Error_Text and returns;
//   only the routines that say so clear the state on entry, and a routine that
//   succeeds leaves the state as it found it. A caller that wants the verdict of
//   one call clears the state before it and tests the flag after it.
// - A routine with an optional output record (`new_molecule`) empties it before
//   any check and works on a copy of the molecule: on success the result goes
//   into the output record, the molecule left unchanged, or without one back
//   into the molecule; on failure the molecule is unchanged and the output
//   record stays empty. An output record that is the molecule itself counts as
//   absent.
// - Module state (the error state) is each thread's own (thread_local).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace orvl {

using Mol_Vector = Real_Vector_3;
using Mol_Int_Vector = Int_Vector_3;
using Mol_Matrix = Real_Matrix_3x3;
using Mol_Int_Matrix = Int_Matrix_3x3;
using Mol_Tensor = std::array<float, 6>;
using Mol_Int_Tensor = std::array<int32_t, 6>;

/// Field lengths of the molecule record's texts.
inline constexpr std::size_t Molecule_Name_Length = 80;
inline constexpr std::size_t Molecule_Atom_Name_Length = 20;
inline constexpr std::size_t Molecule_Species_Length = 4;
inline constexpr std::size_t Molecule_TLS_Kind_Length = 3;
/// Neighbour slots carried per atom.
inline constexpr int32_t Molecule_Neighbour_Slots = 10;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

/// One molecule: a fixed part, then the per-atom arrays (N_Atoms entries each,
/// or all empty when N_Atoms is 0). Assigning a record copies every array.
struct Molecule_Type {
  std::string Molecule_Name;                // 80 characters
  int32_t N_Atoms = 0;
  bool In_Crystal = false;                  // placed by Centre, Orient_Angles and the tensors
  bool Orient_Matrix_Set = false;           // Orient_Matrix holds the matrix of the angles
  bool Connectivity_Ok = false;             // Atom_Connect usable as a Z-matrix
  std::string Angle_Convention;             // 1: "E" Euler angles, otherwise polar angles
  std::string Coordinates_Type;             // 1: "C", "F", "S" or "Z"; anything else unset
  std::string TLS_Kind;                     // 3: "T", "L", "S" at positions 1, 2, 3
  Mol_Vector Centre{};                      // fractional
  Mol_Vector Centre_Codes{};
  Mol_Int_Vector Centre_Refs{};
  Mol_Vector Orient_Angles{};               // degrees
  Mol_Vector Orient_Codes{};
  Mol_Int_Vector Orient_Refs{};
  Mol_Tensor T_Tensor{};                    // T11, T22, T33, T12, T13, T23
  Mol_Tensor T_Codes{};
  Mol_Int_Tensor T_Refs{};
  Mol_Tensor L_Tensor{};                    // L11, L22, L33, L12, L13, L23
  Mol_Tensor L_Codes{};
  Mol_Int_Tensor L_Refs{};
  Mol_Matrix S_Tensor{};                    // S[i][j]
  Mol_Matrix S_Codes{};
  Mol_Int_Matrix S_Refs{};
  Mol_Matrix Orient_Matrix{};               // columns: the molecule's axes in the crystal frame

  std::vector<std::string> Atom_Name;       // 20 characters
  std::vector<std::string> Atom_Species;    // 4 characters
  std::vector<int32_t> Atom_Z;
  std::vector<std::array<int32_t, 2>> Atom_Ptr;
  std::vector<Mol_Vector> Atom_Coords;      // in the kind Coordinates_Type
  std::vector<Mol_Vector> Atom_Coord_Codes;
  std::vector<Mol_Int_Vector> Atom_Coord_Refs;
  std::vector<float> Atom_Biso;
  std::vector<float> Atom_Biso_Code;
  std::vector<int32_t> Atom_Biso_Ref;
  std::vector<float> Atom_Occ;
  std::vector<float> Atom_Occ_Code;
  std::vector<int32_t> Atom_Occ_Ref;
  std::vector<int32_t> Atom_N_Neighb;
  std::vector<std::array<int32_t, Molecule_Neighbour_Slots>> Atom_Neighb;
  std::vector<std::array<float, Molecule_Neighbour_Slots>> Atom_Neighb_Dist;
  std::vector<Mol_Int_Vector> Atom_Connect; // N1, N2, N3

  friend bool operator==(const Molecule_Type&, const Molecule_Type&) = default;
};

/// A crystal of free atoms and molecules; free atom k is Free_Atoms[Slot(k)],
/// molecule k is Mol[Slot(k)].
struct Molecular_Crystal_Type {
  int32_t N_Free = 0;
  int32_t N_Mol = 0;
  Cell_Type Cell;
  Space_Group_Type SpG;
  std::vector<Atom_Site_Type> Free_Atoms;   // N_Free records
  std::vector<Molecule_Type> Mol;           // N_Mol records
};

// ---------------------------------------------------------------------------
// Error state
// ---------------------------------------------------------------------------
inline constexpr std::size_t Molecules_Error_Text_Length = 150;
inline thread_local bool Molecules_Error = false;
/// Blank-padded to 150 characters.
inline thread_local std::string Molecules_Error_Text(Molecules_Error_Text_Length, ' ');

/// Molecules_Error false and Molecules_Error_Text blank.
void Init_Err_Molecules();

// ---------------------------------------------------------------------------
// Orientation matrix and reset
// ---------------------------------------------------------------------------
/// Rz(t1) Ry(t2) Rz(t3) of the three angles in degrees: (t1, t2, t3) = the angles
/// for polar angles, (angle1 + 90, angle2, angle3 - 90) when `convention` begins "E".
void Set_Euler_Matrix(std::string_view convention, float angle1, float angle2, float angle3, Mol_Matrix& matrix);

/// Releases every per-atom array and gives the fixed part its initialised values
/// (blank texts, zero numbers, false flags); with n_atoms > 0 the per-atom arrays
/// are then created for n_atoms atoms, blank and zero.
void Init_Molecule(Molecule_Type& molecule, std::optional<int32_t> n_atoms = std::nullopt);

// ---------------------------------------------------------------------------
// Molecule block reader
// ---------------------------------------------------------------------------
/// Reads the first "MOLE" or "MOLEX" block found from line `line_index` (from 1)
/// up to `last_line`. On return `line_index` is the last line consumed (on a
/// failure the line where it was found, or last_line + 1 when the lines ran
/// out). Clears the error state on entry and sets it on failure.
void Read_Molecule_Lines(const std::vector<std::string>& lines, int32_t& line_index, int32_t last_line,
                         Molecule_Type& molecule);
/// The same from the current position of a unit open for reading; the unit stands
/// after the last line consumed.
void Read_Molecule_File(int32_t unit, Molecule_Type& molecule);

/// Lists the molecule on `unit` (the standard output when absent): name, kind,
/// atom count, the placement and tensors of a placed molecule, the atom table,
/// the geometrical centre of a Cartesian or fractional molecule that has atoms,
/// and the orientation matrix. Changes nothing.
void Write_Molecule(const Molecule_Type& molecule, std::optional<int32_t> unit = std::nullopt);

// ---------------------------------------------------------------------------
// Reference atoms and internal frame
// ---------------------------------------------------------------------------
/// Brings the origin, X-axis and XY-plane atoms (places 1, 2, 3 when absent) to
/// places 1, 2 and 3, the other atoms after them in their former order; with
/// Connectivity_Ok the references of Atom_Connect are renumbered to keep naming
/// the same atoms. Clears the error state on entry; refuses equal indices, an
/// index outside the molecule, and an output record for a molecule without atoms.
void Fix_Reference(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr,
                   std::optional<int32_t> origin_atom = std::nullopt, std::optional<int32_t> x_axis_atom = std::nullopt,
                   std::optional<int32_t> xy_plane_atom = std::nullopt);

/// Puts a molecule, its coordinates taken as Cartesian, into the frame of its
/// reference atoms (through Fix_Reference): the origin atom at (0,0,0), the
/// X-axis atom on +X, the XY-plane atom in the XY plane on the side of +Y.
/// `rot` receives the frame's axes as columns, in the input frame. Clears the
/// error state on entry; refuses what Fix_Reference refuses, a molecule of
/// fewer than three atoms, and reference atoms that coincide or lie on one line.
void Fix_Orient_Cartesian(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr,
                          std::optional<int32_t> origin_atom = std::nullopt,
                          std::optional<int32_t> x_axis_atom = std::nullopt,
                          std::optional<int32_t> xy_plane_atom = std::nullopt, Mol_Matrix* rot = nullptr);

// ---------------------------------------------------------------------------
// Connectivity and Z-matrix coordinates
// ---------------------------------------------------------------------------
/// Gives every atom of a Cartesian molecule its reference atoms N1 N2 N3 in
/// Atom_Connect, from the bonds of distances in [bond_dist_min, bond_dist_max]
/// (two hydrogens never bond); when an atom comes before all of its bonded
/// partners, the atoms are first renumbered along the bonds. Connectivity_Ok is
/// left to the caller. Refuses a molecule not in Cartesian coordinates, a lowest
/// bond distance that is not positive, an atom without any bond (the molecule
/// unchanged) and an atom left without an earlier bonded atom after the
/// renumbering (which then stays).
void Connectivity(Molecule_Type& molecule, float bond_dist_min = 0.6f, float bond_dist_max = 3.0f);

/// (distance to distance_ref, bond angle position-distance_ref-angle_ref,
/// torsion position-distance_ref-angle_ref-torsion_ref) in angstrom and degrees,
/// the torsion in (-180, 180]. The position or the angle reference coinciding
/// with the distance reference sets the error state, with a bond angle 0.
void Get_Zmatrix_Coordinates(Mol_Vector& zmatrix_triple, const Mol_Vector& position, const Mol_Vector& distance_ref,
                             const Mol_Vector& angle_ref, const Mol_Vector& torsion_ref);

// ---------------------------------------------------------------------------
// Conversions to Cartesian coordinates
// ---------------------------------------------------------------------------
/// Spherical (distance, theta, phi) to Cartesian coordinates of the molecule's
/// own frame; every other field passes through.
void Spherical_to_Cartesian(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr);

/// Fractional to Cartesian coordinates of the molecule's own frame: for a placed
/// molecule Orient_Matrix^T Cr_Orth_cel (x - Centre), the matrix computed from the
/// angles and kept when not yet set; otherwise Cr_Orth_cel x, then the frame of
/// atoms 1, 2 and 3 (Fix_Orient_Cartesian, which clears the error state).
void Fractional_to_Cartesian(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule = nullptr);

}  // namespace orvl
