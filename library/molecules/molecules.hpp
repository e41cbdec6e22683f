// molecules.hpp
// Molecules as rigid groups of atoms: the molecule record and the molecular
// crystal (free atoms plus molecules in a cell and space group), the module's
// error state, the orientation matrix of a molecule placed in a crystal, the
// reset and the listing of a molecule record, the reference atoms and internal
// frame of a molecule, its connectivity found from distances, the Z-matrix
// coordinates of one atom, the twelve conversions between Cartesian,
// fractional, spherical and Z-matrix descriptions, the reader of "MOLE"/"MOLEX"
// blocks of keyword files (from lines held in memory or from an open unit),
// molecules and molecular crystals as atom lists with their chemical formula,
// and the free atoms, report and reset of a molecular crystal.
//
// Conventions:
// - Reals are single precision, integers int32_t. Texts are ordinary strings
//   holding at most their field length; trailing blanks are insignificant.
// - Atoms of a molecule are numbered from 1; atom k is entry Slot(k) of every
//   per-atom array. A reference 0 in Atom_Connect means no reference atom.
// - Matrices are m[row][column]; tables of several components per atom are
//   vectors of small arrays, one entry per atom.
// - A failing routine sets Molecules_Error() and Molecules_Error_Text() and returns;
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
#include "library/math/error_state.hpp"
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
/// Length of a chemical formula when the caller gives none.
inline constexpr std::size_t Formula_Length = 150;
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
// The text is blank-padded to its 150 characters.
inline constexpr std::size_t Molecules_Error_Text_Length = 150;
inline thread_local Error_Record_Type Molecules_Error_Record{Molecules_Error_Text_Length, Error_Text_Rule::Pad};
inline bool Molecules_Error() { return Molecules_Error_Record.Flag; }
inline const std::string& Molecules_Error_Text() { return Molecules_Error_Record.Text; }
inline void Set_Molecules_Error(std::string_view message) { Molecules_Error_Record.Set(message); }
inline void Clear_Molecules_Error() { Molecules_Error_Record.Clear(); }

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
/// The bond-distance window of the connectivity search when none is given (angstrom).
inline constexpr float Default_Bond_Dist_Min = 0.6f;
inline constexpr float Default_Bond_Dist_Max = 3.0f;

/// Gives every atom of a Cartesian molecule its reference atoms N1 N2 N3 in
/// Atom_Connect, from the bonds of distances in [bond_dist_min, bond_dist_max]
/// (two hydrogens never bond); when an atom comes before all of its bonded
/// partners, the atoms are first renumbered along the bonds. Connectivity_Ok is
/// left to the caller. Refuses a molecule not in Cartesian coordinates, a lowest
/// bond distance that is not positive, an atom without any bond (the molecule
/// unchanged) and an atom left without an earlier bonded atom after the
/// renumbering (which then stays).
void Connectivity(Molecule_Type& molecule, float bond_dist_min = Default_Bond_Dist_Min,
                  float bond_dist_max = Default_Bond_Dist_Max);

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

/// Z-matrix (distance, bond angle, torsion to the references N1 N2 N3) to
/// Cartesian coordinates of the Z-matrix's own frame: atom 1 at the origin, atom
/// 2 on +X, atom 3 in the XY plane; the references of atoms 1 to 3 are rewritten
/// ((0,0,0), (1,0,0), then (1,2,0) or (2,1,0)). An atom from the fourth on with a
/// zero reference keeps its values. Refuses references outside the molecule and
/// reference atoms that coincide or lie on one line.
void Zmatrix_to_Cartesian(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr);

// ---------------------------------------------------------------------------
// Conversions from Cartesian coordinates
// ---------------------------------------------------------------------------
/// Cartesian to Z-matrix coordinates. Without Connectivity_Ok the references are
/// first searched (Connectivity on the molecule itself, in the given window;
/// the molecule keeps them, with Connectivity_Ok true, whatever follows). A placed
/// molecule gets the frame of its atoms 1, 2, 3: Orient_Matrix becomes E.F (F the
/// frame's axes as columns), Orient_Angles its angles in the molecule's
/// convention, and with a cell the Centre moves to atom 1; without a cell atom 1
/// must lie at the origin. Refuses fewer than three atoms, references outside
/// the molecule or zero from the fourth atom on, and reference atoms that
/// coincide or lie on one line (atoms 1, 2, 3 of a placed molecule included).
void Cartesian_to_Zmatrix(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr,
                          const Cell_Type* cell = nullptr, std::optional<float> bond_dist_min = std::nullopt,
                          std::optional<float> bond_dist_max = std::nullopt);

/// Places a Cartesian molecule in the crystal: Orth_Cr_cel (E x) + Centre for each
/// atom, E the orientation matrix (computed from the angles and kept when not
/// yet set). Refuses a molecule that is not placed (In_Crystal false).
void Cartesian_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule = nullptr);

/// Cartesian to spherical (distance, theta, phi in degrees) coordinates about the
/// origin of the molecule's frame; phi is 0 on the Z axis.
void Cartesian_to_Spherical(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr);

// ---------------------------------------------------------------------------
// Conversions through Cartesian coordinates
// ---------------------------------------------------------------------------
// Each runs its two conversions on one working copy; when one fails, the error
// text becomes "Error in <routine>: Intermediate procedure fail (I)!" (the first)
// or "(II)!" (the second), the molecule is unchanged and the output record empty.
// An error state already set on entry counts as a failure of the first step
// (except where that step clears it: the framing of an unplaced fractional
// molecule).

void Spherical_to_ZMatrix(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr,
                          const Cell_Type* cell = nullptr);
void Zmatrix_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule = nullptr);
void Spherical_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule = nullptr);
void Zmatrix_to_Spherical(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr);
void Fractional_to_Spherical(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule = nullptr);
void Fractional_to_Zmatrix(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule = nullptr);

// ---------------------------------------------------------------------------
// Atom lists and chemical formulae
// ---------------------------------------------------------------------------
/// The atoms of the molecule as an atom list in the kind `kind` (its first
/// non-blank character, "C", "F", "S" or "Z"; "F" when absent), converted by the
/// conversion from the molecule's kind; any other kind, or a molecule of unknown
/// kind, lists the coordinates as they are. The error state is cleared on entry, so
/// that it holds this call's verdict. `atoms` is emptied first and stays empty on
/// failure: a conversion that fails, a cell needed and not given ("You need the
/// Cell_Type on this routine"), no memory for the list. A molecule without atoms gives
/// an empty list, no error.
void Molecule_to_Atom_List(const Molecule_Type& molecule, Atom_Site_List_Type& atoms,
                           std::optional<std::string_view> kind = std::nullopt, const Cell_Type* cell = nullptr);

/// One atom list of the crystal: its free atoms, then the atoms of its placed
/// molecules in fractional coordinates, then one record in the state Init_Atom
/// gives for each atom of an unplaced molecule. A molecule whose conversion fails
/// ends the filling (the error state set): the records not yet filled stay as
/// Init_Atom left them. Refuses a crystal whose lists, or a molecule whose
/// per-atom arrays, do not hold its counts. The error state is cleared on entry.
void Molecular_Crystal_to_Atom_List(const Molecular_Crystal_Type& crystal, Atom_Site_List_Type& atoms);

/// The chemical formula of the atoms, the elements in the order of the element
/// table each followed by its count ("H2O1"), cut at `length` characters, and
/// with `weight` the formula weight; blank and 0 when no atom is of a known
/// element. The symbol of an atom: its chemical symbol (list and free atoms), the
/// first two characters of its species (molecule atoms of a crystal), or the
/// element of its species (a molecule). Fills and releases the element table.
void Get_Chemical_Formula(const Atom_Site_List_Type& atoms, std::string& formula, float* weight = nullptr,
                          std::size_t length = Formula_Length);
void Get_Chemical_Formula(const Molecular_Crystal_Type& crystal, std::string& formula, float* weight = nullptr,
                          std::size_t length = Formula_Length);
void Get_Chemical_Formula(const Molecule_Type& molecule, std::string& formula, float* weight = nullptr,
                          std::size_t length = Formula_Length);

// ---------------------------------------------------------------------------
// Free atoms and the molecular crystal
// ---------------------------------------------------------------------------
/// Reads a free-atom block from the current position of `unit`: the first line
/// beginning "ATOM" gives the count, then one line per atom (label, species, x,
/// y, z, Biso, occupancy; a word "VARY" announces a line of 3 or 5 refinement
/// codes). `n_free` receives the count. Clears the error state on entry; refuses
/// a count beyond the records of `atoms` before reading any atom.
void Read_Free_Atom_Block(int32_t unit, std::vector<Atom_Site_Type>& atoms, int32_t& n_free);

/// The table of the first `n_atoms` free atoms (no more than `atoms` holds).
void List_Free_Atoms(const std::vector<Atom_Site_Type>& atoms, int32_t n_atoms,
                     std::optional<int32_t> unit = std::nullopt);

/// Cell, space group, free atoms and every molecule of the crystal (the counts
/// held to what its lists hold).
void Report_Molecular_Crystal(const Molecular_Crystal_Type& crystal, std::optional<int32_t> unit = std::nullopt);

/// Empties the crystal; with positive counts creates that many free atoms (as
/// Init_Atom gives them) and empty molecules.
void Reset_Molecular_Crystal(Molecular_Crystal_Type& crystal, std::optional<int32_t> n_free = std::nullopt,
                             std::optional<int32_t> n_mol = std::nullopt);

}  // namespace orvl
