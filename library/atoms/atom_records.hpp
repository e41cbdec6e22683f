// atom_records.hpp
// The atom records of the library and what is done with whole atom lists: the
// atom and its counted list, allocation, copying and the column tables; the
// atom listing; the byte-stream form of a list; expansion of atoms to the unit
// cell; map peaks merged with atoms; magnetic atom records and the symmetry
// codes of a second-rank tensor; neighbour tables of an expanded cell.
//
// Conventions:
// - Reals are single precision, integers int32_t. Texts are ordinary strings
//   holding at most their field length (given with each field); trailing
//   blanks are insignificant and are added where a field is written or compared.
// - Containers are 0-based; atom numbers, operator numbers and slots keep their
//   values from 1 where they are stored or printed, and are turned into
//   positions by Slot() of the symmetry module.
// - Fixed arrays of several columns are stored column by column: a "3 x n"
//   table is a vector of 3-vectors, entry j being column j + 1.
// - The module's error state is only ever cleared (Clear_Atoms_Error); the
//   routines of the module report nothing through it.
// - Module state (the error state) is each thread's own (thread_local).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace orvl {

using Atom_Vector = Vector_3<float>;
using Atom_Code_Vector = Vector_3<int32_t>;

/// Field lengths of the atom record's texts.
inline constexpr std::size_t Atom_Label_Length = 20;
inline constexpr std::size_t Atom_Chem_Length = 2;
inline constexpr std::size_t Atom_Scat_Length = 4;
inline constexpr std::size_t Atom_Aniso_Kind_Length = 4;
inline constexpr std::size_t Atom_Thermal_Kind_Length = 5;
inline constexpr std::size_t Atom_Info_Length = 40;
/// Number of extra per-atom variables of a record.
inline constexpr int32_t Atom_Extra_Size = 25;

// ---------------------------------------------------------------------------
// Atom records and lists
// ---------------------------------------------------------------------------

/// One atom. The start values are those Init_Atom gives.
struct Atom_Site_Type {
  std::string Label;                        // 20 characters
  std::string Chem_Symbol;                  // 2
  std::string Scat_Symbol;                  // 4; may carry the charge (Fe3+, O2-)
  std::string Site_Letter = ".";            // 1: Wyckoff letter
  bool Active = true;                       // takes part in expansions
  int32_t Atomic_Z = 0;
  int32_t Mult = 0;                         // equivalent positions in the cell
  Atom_Vector Pos{};                        // fractional coordinates
  Atom_Vector Pos_Sigma{};
  Atom_Vector Pos_Multiplier{};
  Atom_Code_Vector Pos_Code{};
  float Occ = 0.0f;
  float Occ_Sigma = 0.0f;
  float Occ_Multiplier = 0.0f;
  int32_t Occ_Code = 0;
  float Biso = 0.0f;                        // square angstrom
  float Biso_Sigma = 0.0f;
  float Biso_Multiplier = 0.0f;
  int32_t Biso_Code = 0;
  std::string Aniso_Kind = "none";          // 4: "beta", "u_ij", "b_ij" or "none"
  std::string Thermal_Kind = "isotr";       // 5: "isotr" or "aniso"
  std::array<float, 6> Aniso{};             // order 11, 22, 33, 12, 13, 23
  std::array<float, 6> Aniso_Sigma{};
  float Ueq = 0.0f;                         // square angstrom
  std::array<float, 6> Aniso_Multiplier{};
  std::array<int32_t, 6> Aniso_Code{};
  float Charge = 0.0f;
  float Moment = 0.0f;
  std::array<int32_t, 5> Link_Index{};      // pointers kept by the users of the record
  int32_t Extra_Count = 0;                  // extra variables in use
  std::array<float, Atom_Extra_Size> Extra{};
  std::array<float, Atom_Extra_Size> Extra_Multiplier{};
  std::array<int32_t, Atom_Extra_Size> Extra_Code{};
  std::string Info = "None";                // 40: free text

  friend bool operator==(const Atom_Site_Type&, const Atom_Site_Type&) = default;
};

/// A counted list of atoms; atom k (from 1) is Atoms[Slot(k)].
struct Atom_Site_List_Type {
  int32_t Atom_Count = 0;
  std::vector<Atom_Site_Type> Atoms;        // max(Atom_Count, 0) records once allocated
};

/// A column-wise atom table of the bulk conversions.
struct Atom_Columns_Type {
  int32_t Count = 0;
  std::vector<std::string> Labels;          // 20 characters each
  Real_Matrix_Type Positions;               // 3 x Count, one column per atom
  std::vector<float> Charges;
  std::vector<float> Moments;
  Real_Matrix_Type Extras;                  // R x Count (R = 25), one column per atom
};

// Error state of the module: cleared by Clear_Atoms_Error only; the text is blank-padded
// to its 150 characters.
inline constexpr std::size_t Atoms_Error_Text_Length = 150;
inline thread_local Error_Record_Type Atoms_Error_Record{Atoms_Error_Text_Length, Error_Text_Rule::Pad};
inline bool Atoms_Error() { return Atoms_Error_Record.Flag; }
inline const std::string& Atoms_Error_Text() { return Atoms_Error_Record.Text; }
inline void Set_Atoms_Error(std::string_view message) { Atoms_Error_Record.Set(message); }
inline void Clear_Atoms_Error() { Atoms_Error_Record.Clear(); }

/// Every field of `atom` at its start value.
void Init_Atom(Atom_Site_Type& atom);
/// Atom_Count = n and max(n, 0) fresh records; on a failed allocation the count
/// becomes 0 and `status` (when given) -1, otherwise `status` is 0.
void Allocate_Atom_List(int32_t n, Atom_Site_List_Type& list, int32_t* status = nullptr);
/// Releases the records; Atom_Count stays.
void Deallocate_Atom_List(Atom_Site_List_Type& list);
/// `copy` emptied, then given the source's count and a copy of every record.
void Copy_Atom_List(const Atom_Site_List_Type& source, Atom_Site_List_Type& copy);
/// Ueq of every atom from its six Aniso values taken as U_ij in the cell's metric.
void Set_Atom_List_Ueq(const Cell_Type& cell, Atom_Site_List_Type& list);
/// Label, symbol, position, charge, moment and extras of the table into the list's
/// records (grown to the table's count when they are fewer); occupancy 1, Biso 0,
/// multiplicity 1, atomic number 0. Missing extra rows leave the extras at 0.
void Atom_Columns_To_Atom_List(const Atom_Columns_Type& table, Atom_Site_List_Type& list);
/// Labels, positions and extras of the list into the table (grown when too small).
void Atom_List_To_Atom_Columns(const Atom_Site_List_Type& list, Atom_Columns_Type& table);
/// True when the stems (texts before the first "_") of the two labels are the two
/// texts of `pair` (4 characters each), in either order.
bool Labels_Match_Pair(std::string_view label_a, std::string_view label_b,
                       const std::array<std::string, 2>& pair);
/// The stems of the two labels (the first 4 characters of a label without "_"),
/// each cut or blank-padded to 4 characters.
std::array<std::string, 2> Label_Stem_Pair(std::string_view label_a, std::string_view label_b);

// ---------------------------------------------------------------------------
// Atom listing
// ---------------------------------------------------------------------------
/// The atom table of `list` on `unit`: level 0 short, 1 long layout, any other
/// level no atom lines; then the anisotropic tensors, and with a cell the
/// principal axes of the displacement ellipsoids.
void Write_Atom_List(const Atom_Site_List_Type& list, int32_t level = 0, int32_t unit = 6,
                     const Cell_Type* cell = nullptr);

// ---------------------------------------------------------------------------
// Byte-stream form of an atom list
// ---------------------------------------------------------------------------
/// Bytes of one atom in the stream form.
inline constexpr std::size_t Binary_Atom_Size = 599;
/// The count and then every atom (599 bytes each, little-endian, no framing).
void Write_Binary_Atom_List(const Atom_Site_List_Type& list, std::ostream& out);
/// Reads a list written by Write_Binary_Atom_List; `ok` false when the stream
/// ends or fails before the list is complete.
void Read_Binary_Atom_List(Atom_Site_List_Type& list, std::istream& in, bool& ok);

// ---------------------------------------------------------------------------
// Expansion of atoms to the unit cell
// ---------------------------------------------------------------------------

/// The positions of one atom in the cell.
struct Cell_Atom_Type {
  int32_t Image_Count = 0;
  std::string Chem_Symbol;                  // 2 characters
  std::vector<std::string> Image_Labels;    // 20 characters each, Image_Count entries
  std::vector<Atom_Vector> Image_Positions; // reduced fractional coordinates
};

/// One Cell_Atom_Type per atom of a source list; atom k is Cell_Atoms[Slot(k)].
struct Cell_Atom_List_Type {
  int32_t Atom_Count = 0;
  std::vector<Cell_Atom_Type> Cell_Atoms;
};

/// One record per distinct position of every active atom, in the conventional
/// cell (all operators) or the primitive one.
void Expand_Atom_List_To_Cell(const Space_Group_Type& group, const Atom_Site_List_Type& atoms,
                              Atom_Site_List_Type& result, bool conventional);
/// The positions of every atom in the conventional cell, listed on `unit` when
/// given with their Cartesian coordinates.
void Write_Atoms_In_Cell(const Space_Group_Type& group, const Cell_Type& cell, const Atom_Site_List_Type& atoms,
                         Cell_Atom_List_Type& result, std::optional<int32_t> unit = std::nullopt);
/// The positions of every atom in the conventional or primitive cell into `table`
/// (grown when too small); each atom's Mult becomes its number of positions.
void Atoms_In_Cell_To_Columns(int32_t unit, bool listing, bool conventional, const Space_Group_Type& group,
                              Atom_Site_List_Type& atoms, Atom_Columns_Type& table);

// ---------------------------------------------------------------------------
// Map peaks merged with atoms
// ---------------------------------------------------------------------------
/// The atoms that sit on a peak (within 0.25 angstrom under the group), then the
/// other atoms, then one atom per peak that matches none. `peaks` holds at least
/// 4 rows (x, y, z, value) and n_peaks columns.
void Merge_Peaks_With_Atoms(const Cell_Type& cell, const Atom_Site_List_Type& atoms, int32_t n_peaks,
                            const Real_Matrix_Type& peaks, const Space_Group_Type& group,
                            Atom_Site_List_Type& result);

// ---------------------------------------------------------------------------
// Magnetic atom records
// ---------------------------------------------------------------------------
inline constexpr int32_t Max_Magnetic_Coef_Sets = 12;
inline constexpr int32_t Max_Basis_Functions = 12;
inline constexpr std::size_t Magnetic_Label_Length = 10;

using Coef_Table = std::array<Atom_Vector, Max_Magnetic_Coef_Sets>;           // [set][component]
using Coef_Code_Table = std::array<Atom_Code_Vector, Max_Magnetic_Coef_Sets>; // [set][component]
using Basis_Table = std::array<std::array<float, Max_Basis_Functions>, Max_Magnetic_Coef_Sets>;  // [set][function]
using Basis_Code_Table = std::array<std::array<int32_t, Max_Basis_Functions>, Max_Magnetic_Coef_Sets>;

/// An atom of a magnetic structure described by propagation vectors. The 3 x 12
/// tables hold one column per coefficient set: Coef_Re[s][c] is component c + 1
/// of set s + 1; the 12 x 12 basis tables hold function f + 1 of set s + 1 at [s][f].
struct Magnetic_Atom_Site_Type {
  std::string Label;                        // 10 characters
  int32_t Propagation_Index = 1;            // the coefficient set (1..12) refinement lines address
  std::string Chem_Symbol;                  // 2
  std::string Scat_Symbol;                  // 4
  std::string Site_Letter = ".";            // 1
  bool Active = true;
  int32_t Atomic_Z = 0;
  int32_t Mult = 1;
  Atom_Vector Pos{};
  Atom_Vector Pos_Sigma{};
  Atom_Vector Pos_Multiplier{};
  Atom_Code_Vector Pos_Code{};
  float Occ = 0.0f;
  float Occ_Sigma = 0.0f;
  float Occ_Multiplier = 0.0f;
  int32_t Occ_Code = 0;
  float Biso = 0.0f;
  float Biso_Sigma = 0.0f;
  float Biso_Multiplier = 0.0f;
  int32_t Biso_Code = 0;
  std::string Aniso_Kind = "none";          // 4
  std::string Thermal_Kind = "isotr";       // 5
  std::array<float, 6> Aniso{};
  std::array<float, 6> Aniso_Sigma{};
  float Ueq = 0.0f;
  std::array<float, 6> Aniso_Multiplier{};
  std::array<int32_t, 6> Aniso_Code{};
  float Charge = 0.0f;
  float Moment = 0.0f;
  std::array<int32_t, 5> Link_Index{};
  int32_t Extra_Count = 0;
  std::array<float, Atom_Extra_Size> Extra{};
  std::array<float, Atom_Extra_Size> Extra_Multiplier{};
  std::array<int32_t, Atom_Extra_Size> Extra_Code{};
  std::string Info;                         // 40
  int32_t Coef_Count = 0;                   // coefficient sets given (at most 12)
  std::array<int32_t, Max_Magnetic_Coef_Sets> Coef_Tag{};
  Coef_Table Coef_Re{};
  Coef_Table Coef_Re_Sigma{};
  Coef_Table Coef_Re_Spherical{};
  Coef_Table Coef_Re_Spherical_Sigma{};
  Coef_Table Coef_Re_Multiplier{};
  Coef_Code_Table Coef_Re_Code{};
  Coef_Table Coef_Im{};
  Coef_Table Coef_Im_Sigma{};
  Coef_Table Coef_Im_Spherical{};
  Coef_Table Coef_Im_Spherical_Sigma{};
  Coef_Table Coef_Im_Multiplier{};
  Coef_Code_Table Coef_Im_Code{};
  std::array<float, Max_Magnetic_Coef_Sets> Coef_Phase{};
  std::array<float, Max_Magnetic_Coef_Sets> Coef_Phase_Sigma{};
  std::array<float, Max_Magnetic_Coef_Sets> Coef_Phase_Multiplier{};
  std::array<int32_t, Max_Magnetic_Coef_Sets> Coef_Phase_Code{};
  Basis_Table Basis_Coef{};
  Basis_Table Basis_Coef_Sigma{};
  Basis_Table Basis_Coef_Multiplier{};
  Basis_Code_Table Basis_Coef_Code{};
  std::string Chi_Kind = "none";            // 5: "none", "isotr" or "aniso"
  std::array<float, 6> Chi{};               // order 11, 22, 33, 12, 13, 23
  std::array<float, 6> Chi_Sigma{};
  float Chi_Equiv = 0.0f;
  std::array<float, 6> Chi_Multiplier{};
  std::array<int32_t, 6> Chi_Code{};

  friend bool operator==(const Magnetic_Atom_Site_Type&, const Magnetic_Atom_Site_Type&) = default;
};

/// Magnetic atoms and the applied field; atom k is Atoms[Slot(k)].
struct Magnetic_Atom_Site_List_Type {
  int32_t Atom_Count = 0;
  bool Field_Applied = false;
  float Field_Strength = 0.0f;
  Atom_Vector Field_Direction{0.0f, 0.0f, 1.0f};
  std::vector<Magnetic_Atom_Site_Type> Atoms;
};

/// Every field of `atom` at its start value.
void Init_Magnetic_Atom(Magnetic_Atom_Site_Type& atom);
/// n fresh records; a given strength sets the applied field, a given direction
/// (not normalised) replaces (0, 0, 1).
void Allocate_Magnetic_Atom_List(int32_t n, Magnetic_Atom_Site_List_Type& list,
                                 std::optional<float> field_strength = std::nullopt,
                                 std::optional<Atom_Vector> field_direction = std::nullopt);
/// Releases the records; the count and the field stay.
void Deallocate_Magnetic_Atom_List(Magnetic_Atom_Site_List_Type& list);

// ---------------------------------------------------------------------------
// Symmetry codes of a second-rank tensor
// ---------------------------------------------------------------------------
/// Imposes the site symmetry of `position` on the tensor `values` (11, 22, 33,
/// 12, 13, 23) and gives the refinement codes and multipliers that keep it.
/// The stabilizer (operator numbers from 1, the identity first) is computed
/// unless both its count and its list are given; a report goes to `unit`.
void Get_Tensor_Codes(const Atom_Vector& position, std::array<float, 6>& values, const Space_Group_Type& group,
                      int32_t& counter, std::array<int32_t, 6>& codes, std::array<float, 6>& multipliers,
                      std::optional<int32_t> stabilizer_count = std::nullopt,
                      std::optional<std::span<const int32_t>> stabilizer = std::nullopt,
                      std::optional<int32_t> unit = std::nullopt);

// ---------------------------------------------------------------------------
// Neighbour tables of an expanded cell
// ---------------------------------------------------------------------------

/// Per-atom neighbour tables for the N atoms of a cell and L neighbours each.
/// The L x N tables are matrices (slot - 1, atom - 1).
struct Atoms_Neighbours_Type {
  int32_t Atom_Count = 0;                           // N
  std::vector<std::string> Atom_Labels;             // 20 characters, N entries
  std::vector<Atom_Vector> Atom_Positions;          // fractional, N entries
  std::vector<float> Atom_Value_A;                  // N
  std::vector<float> Atom_Value_B;                  // N
  Int_Matrix_Type Atom_Slots;                       // 10 x N
  std::vector<int32_t> Neighbour_Count;             // N
  Int_Matrix_Type Neighbour_Atom;                   // L x N
  Real_Matrix_Type Neighbour_Distance;              // L x N, angstrom
  Matrix_Type<Atom_Vector> Neighbour_Translation;   // L x N, fractional
  int32_t Distinct_Count = 0;
  std::vector<float> Distinct_Distance;             // N L
  std::vector<std::string> Distinct_Pair_Label;     // N L, 20 characters
};

/// Sizes the tables for n m atoms and the neighbours of a sphere of radius d_max
/// (tables already sized keep their shape) and zeroes them.
void Allocate_Atoms_Neighbours(int32_t n, int32_t m, float d_max, Atoms_Neighbours_Type& table);
/// Releases every table; Atom_Count stays.
void Deallocate_Atoms_Neighbours(Atoms_Neighbours_Type& table);

}  // namespace orvl
