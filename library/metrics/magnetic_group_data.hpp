// magnetic_group_data.hpp
// The in-memory data base of the 1651 magnetic space groups (Shubnikov groups):
// BNS and OG numbers and symbols, magnetic types, operators, lattice
// translations and Wyckoff positions with their moment matrices, and the two
// point-operator tables (48 of the cubic and 24 of the hexagonal holohedry)
// that the operators refer to by number. Filled from the text data base
// Databases/magnetic_data.txt under the folder named by KESTRANE, or from its
// byte-stream copy magnetic_data.bin; listed one entry at a time.
//
// Storage: every table is a vector indexed by position counted from 0; the
// numbers of the data base (group ordering number, operator, translation, site
// and position numbers, all from 1) become positions through Slot (from the
// symmetry module). Per-group tables have Magnetic_Group_Count entries once
// allocated; the per-operator, per-translation, per-site and per-position
// lists of a group are sized to the counts read for it (never beyond the
// limits below). A matrix element M(i,j) (row i, column j, acting on column
// vectors) is m[i-1][j-1]; nine values in sequence go column by column.
//
// The tables and the error state are each thread's own.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace orvl {

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------
inline constexpr int32_t Magnetic_Group_Count = 1651;
inline constexpr int32_t Max_PointOps = 48;          // non-hexagonal point operators
inline constexpr int32_t Max_Hex_PointOps = 24;      // hexagonal point operators
inline constexpr int32_t Max_Magnetic_Operators = 96;// per description of one group
inline constexpr int32_t Max_Magnetic_Lattice = 6;   // lattice translations per description
inline constexpr int32_t Max_Wyckoff_Sites = 27;     // per group
inline constexpr int32_t Max_Wyckoff_Positions = 96; // per site

inline constexpr std::size_t PointOp_Symbol_Length = 8;
inline constexpr std::size_t PointOp_Xyz_Length = 10;
inline constexpr std::size_t Magnetic_Number_Text_Length = 12;
inline constexpr std::size_t Magnetic_Symbol_Length = 14;
inline constexpr std::size_t Magnetic_Data_Error_Text_Length = 256;

// ---------------------------------------------------------------------------
// Point-operator tables (shared by all groups; texts blank-padded to 8 and 10)
// ---------------------------------------------------------------------------
inline thread_local std::vector<std::string> PointOp_Symbol;         // 48
inline thread_local std::vector<std::string> PointOp_Xyz;            // 48
inline thread_local std::vector<Int_Matrix_3x3> PointOp_Matrix;      // 48
inline thread_local std::vector<std::string> Hex_PointOp_Symbol;     // 24
inline thread_local std::vector<std::string> Hex_PointOp_Xyz;        // 24
inline thread_local std::vector<Int_Matrix_3x3> Hex_PointOp_Matrix;  // 24

// ---------------------------------------------------------------------------
// Per-group tables, [g] (texts blank-padded to 12 and 14 characters)
// ---------------------------------------------------------------------------
inline thread_local std::vector<std::array<int32_t, 2>> BNS_Number_Parts;  // n, m of the BNS number n.m
inline thread_local std::vector<std::string> BNS_Number_Text;
inline thread_local std::vector<std::string> BNS_Symbol;
inline thread_local std::vector<std::array<int32_t, 3>> OG_Number_Parts;
inline thread_local std::vector<std::string> OG_Number_Text;
inline thread_local std::vector<std::string> OG_Symbol;
inline thread_local std::vector<int32_t> Magnetic_Type;                  // 1 to 4; 4 has a separate OG description
inline thread_local std::vector<Int_Matrix_3x3> BNS_OG_Matrix;           // type 4: OG to BNS setting (rows: BNS basis)
inline thread_local std::vector<Int_Vector_3> BNS_OG_Origin;           // type 4: numerators of its origin
inline thread_local std::vector<int32_t> BNS_OG_Denominator;             // type 4
inline thread_local std::vector<int32_t> Operator_Count;                 // one count serves both descriptions
inline thread_local std::vector<int32_t> BNS_Lattice_Count;
inline thread_local std::vector<int32_t> OG_Lattice_Count;               // type 4
inline thread_local std::vector<int32_t> Wyckoff_Count;                  // one count serves both descriptions

// ---------------------------------------------------------------------------
// Per-operator tables, [g][k]; the OG set only for type-4 groups
// ---------------------------------------------------------------------------
inline thread_local std::vector<std::vector<int32_t>> BNS_Op_Point;
inline thread_local std::vector<std::vector<Int_Vector_3>> BNS_Op_Translation;
inline thread_local std::vector<std::vector<int32_t>> BNS_Op_Denominator;
inline thread_local std::vector<std::vector<int32_t>> BNS_Op_Time_Inversion;  // +1, or -1 with time inversion
inline thread_local std::vector<std::vector<int32_t>> OG_Op_Point;
inline thread_local std::vector<std::vector<Int_Vector_3>> OG_Op_Translation;
inline thread_local std::vector<std::vector<int32_t>> OG_Op_Denominator;
inline thread_local std::vector<std::vector<int32_t>> OG_Op_Time_Inversion;

// ---------------------------------------------------------------------------
// Per-lattice-translation tables, [g][k]
// ---------------------------------------------------------------------------
inline thread_local std::vector<std::vector<Int_Vector_3>> BNS_Lattice_Vector;
inline thread_local std::vector<std::vector<int32_t>> BNS_Lattice_Denominator;
inline thread_local std::vector<std::vector<Int_Vector_3>> OG_Lattice_Vector;
inline thread_local std::vector<std::vector<int32_t>> OG_Lattice_Denominator;

// ---------------------------------------------------------------------------
// Per-site tables, [g][s]; one set serves both descriptions
// ---------------------------------------------------------------------------
inline thread_local std::vector<std::vector<int32_t>> Wyckoff_Position_Count;
inline thread_local std::vector<std::vector<int32_t>> Wyckoff_Multiplicity;
inline thread_local std::vector<std::vector<std::string>> Wyckoff_Letter;  // 1 character

// ---------------------------------------------------------------------------
// Per-position tables, [g][s][p]: constant part t plus the position matrix
// applied to (x, y, z); the moment matrix gives the allowed moment components
// ---------------------------------------------------------------------------
inline thread_local std::vector<std::vector<std::vector<Int_Vector_3>>> BNS_Wyckoff_Translation;
inline thread_local std::vector<std::vector<std::vector<int32_t>>> BNS_Wyckoff_Denominator;
inline thread_local std::vector<std::vector<std::vector<Int_Matrix_3x3>>> BNS_Wyckoff_Matrix;
inline thread_local std::vector<std::vector<std::vector<Int_Matrix_3x3>>> BNS_Wyckoff_Mag_Matrix;
inline thread_local std::vector<std::vector<std::vector<Int_Vector_3>>> OG_Wyckoff_Translation;
inline thread_local std::vector<std::vector<std::vector<int32_t>>> OG_Wyckoff_Denominator;
inline thread_local std::vector<std::vector<std::vector<Int_Matrix_3x3>>> OG_Wyckoff_Matrix;
inline thread_local std::vector<std::vector<std::vector<Int_Matrix_3x3>>> OG_Wyckoff_Mag_Matrix;

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------
inline thread_local bool Magnetic_Data_Allocated = false;
// Error state: set by the readers; the text holds at most 256 characters and
// is blank when there is no error.
inline thread_local Error_Record_Type Magnetic_Data_Error_Record{Magnetic_Data_Error_Text_Length, Error_Text_Rule::Cut};
inline bool Magnetic_Data_Error() { return Magnetic_Data_Error_Record.Flag; }
inline const std::string& Magnetic_Data_Error_Text() { return Magnetic_Data_Error_Record.Text; }
inline void Set_Magnetic_Data_Error(std::string_view message) { Magnetic_Data_Error_Record.Set(message); }
inline void Clear_Magnetic_Data_Error() { Magnetic_Data_Error_Record.Clear(); }
/// Wyckoff positions of the report written in the mx,my,mz notation; set only by a program.
inline thread_local bool Use_Mxmymz_Operators = false;

/// Allocates the tables (per-group tables sized to the 1651 groups, zeroed);
/// does nothing when they are allocated already. The error state is not touched.
void Alloc_Magnetic_Database();
/// Releases every table; does nothing when none is allocated.
void Free_Magnetic_Database();

/// Reads the whole text data base KESTRANE/Databases/magnetic_data.txt into
/// the tables (allocating them when needed). Clears the error state; on
/// failure sets it with the reason (the path, and the line for a bad value).
void Read_Magnetic_Database();

/// Name of the byte-stream copy of the data base, in the working folder.
inline constexpr const char* Magnetic_Database_Bin_Name = "magnetic_data.bin";
/// Writes the tables to magnetic_data.bin (created or replaced) as a
/// little-endian byte stream; the error state reports a failed write.
void Write_Magnetic_Database_Bin();
/// Reads magnetic_data.bin back into the tables, which must be allocated
/// (unallocated tables are refused with the error state set). A missing or
/// short file or a count beyond its limit sets the error state.
void Read_Magnetic_Database_Bin();

/// Lists entry `num` (1 to 1651): numbers, symbols, type, operators, lattice
/// translations and Wyckoff positions in the BNS and/or OG description,
/// optionally in the setting (P, origin); `direct` false means (P, origin) is
/// the inverse transformation; `desc` ("BNS" default, or "OG") chooses the
/// description of a type-4 entry. Without `lun` the compact screen layout goes
/// to the standard output.
void write_magnetic_data(int32_t num, std::optional<int> lun = std::nullopt,
                         const std::optional<std::array<std::array<float, 3>, 3>>& P = std::nullopt,
                         const std::optional<std::array<float, 3>>& origin = std::nullopt,
                         std::optional<bool> direct = std::nullopt,
                         const std::optional<std::string>& desc = std::nullopt);

/// Entry `num` as unformatted sequential records (each framed by its 4-byte
/// little-endian length before and after) on the caller's open byte stream.
void Write_Magnetic_Entry_Bin(int32_t num, std::ostream& lun);
/// Entry `num` as a labelled text listing, one item per line, on unit `lun`.
void Write_Magnetic_Entry_Text(int32_t num, int lun);

}  // namespace orvl
