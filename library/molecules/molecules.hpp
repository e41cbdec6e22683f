// molecules.hpp
// Molecules as rigid groups of atoms: the molecule record and the molecular
// crystal (free atoms plus molecules in a cell and space group), the module's
// error state, the orientation matrix of a molecule placed in a crystal, the
// reset of a molecule record, and the reader of "MOLE"/"MOLEX" blocks of
// keyword files (from lines held in memory or from an open unit).
//
// Conventions:
// - Reals are single precision, integers int32_t. Texts are ordinary strings
//   holding at most their field length; trailing blanks are insignificant.
// - Atoms of a molecule are numbered from 1; atom k is entry Slot(k) of every
//   per-atom array. A reference 0 in Atom_Connect means no reference atom.
// - Matrices are m[row][column]; tables of several components per atom are
//   vectors of small arrays, one entry per atom.
// - A failing routine sets Molecules_Error and Molecules_Error_Text and returns;
//   only the routines that say so clear the state on entry.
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

}  // namespace orvl
