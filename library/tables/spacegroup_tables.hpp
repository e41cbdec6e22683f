// spacegroup_tables.hpp
// The library's built-in space-group data: the generators of the 230 groups in
// their standard settings, the information table of the 612 tabulated settings,
// the setting-equivalence table with Schoenflies labels and the transformations
// to four published conventions, and the special Wyckoff positions of 273
// settings. Every table is written from constants compiled into the program,
// filled on demand and kept for the run; callers read the rows directly.
//
// The module data and the error state belong to the thread that uses them (thread_local):
// each thread fills, reads and frees its own tables, with no lock.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/error_state.hpp"

namespace orvl {

// ---------------------------------------------------------------------------
// Sizes of the tables and widths of their fixed texts
// ---------------------------------------------------------------------------
inline constexpr int32_t HM_Generator_Count = 230;   // entry n = space group n
inline constexpr std::size_t HM_Generator_Length = 120;
inline constexpr int32_t Spgr_Info_Count = 612;
inline constexpr int32_t Setting_Equiv_Count = 230;  // row n = space group n
inline constexpr int32_t Wyckoff_Info_Count = 273;
inline constexpr int32_t Max_Wyckoff_Orbits = 26;

inline constexpr std::size_t Spgr_HM_Length = 12;
inline constexpr std::size_t Spgr_Hall_Length = 16;
inline constexpr std::size_t Setting_Code_Length = 5;
inline constexpr std::size_t Schoenflies_Length = 6;
inline constexpr std::size_t Equiv_ML_Length = 17;
inline constexpr std::size_t Equiv_KO_Length = 18;
inline constexpr std::size_t Equiv_BC_Length = 32;
inline constexpr std::size_t Equiv_ZA_Length = 18;
inline constexpr std::size_t Wyckoff_Key_Length = 12;
inline constexpr std::size_t Orbit_Text_Length = 15;
inline constexpr std::size_t Spacegroup_Tables_Error_Text_Length = 150;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
/// One tabulated setting of a space group. Texts are held blank-padded to their widths.
struct Spgr_Setting_Type {
  int32_t Number = 0;                  // space-group number, 1 to 230
  std::string HM_Symbol;               // 12 characters, upper case
  std::string Hall_Symbol;             // 16 characters
  int32_t Laue_Index = 0;              // position in Laue_Class_Texts (library/symmetry), from 1
  int32_t PG_Index = 0;                // position in Point_Group_Texts (library/symmetry), from 1
  std::array<int32_t, 6> ASU_Bounds{}; // xmin ymin zmin xmax ymax zmax, in 24ths of the edges
  std::string Setting_Code;            // 5 characters; blank where there is no choice to name
};

/// Schoenflies label of a group and its transformations from the International
/// Tables setting (IT) to the conventions ML, KO, BC and ZA, as coordinate triplets.
struct Setting_Equiv_Type {
  std::string Schoenflies;  // 6 characters
  std::string ML;           // 17 characters
  std::string KO;           // 18 characters
  std::string BC;           // 32 characters
  std::string ZA;           // 18 characters
};

/// The special Wyckoff positions of one setting: text k is the representative
/// triplet of the position with the k-th letter.
struct Wyck_Info_Type {
  std::string HM_Symb;                                   // key, 12 characters
  int32_t Num_Orbits = 0;                                // 0 to 26
  std::array<std::string, Max_Wyckoff_Orbits> Orbit_Text; // 15 characters each; blank after Num_Orbits
};

// ---------------------------------------------------------------------------
// Module data
// ---------------------------------------------------------------------------
// Each thread has its own tables and fills and frees them as it needs them, so that a run
// that frees a table does not take it from a run on another thread.
/// Symbol and generators of the standard setting of each group, 120 characters;
/// entry of group n at HM_Generator_Entry(n). Empty until the first fill.
inline thread_local std::array<std::string, HM_Generator_Count> HM_Generator_Table;
/// True once the generator look-up has filled HM_Generator_Table.
inline thread_local bool Generator_Table_Set = false;

/// Error state of the generator look-up: describes its last call only; the text
/// (150 characters) is meaningful only while the flag is true.
inline thread_local Error_Record_Type Spacegroup_Tables_Error_Record{Spacegroup_Tables_Error_Text_Length,
                                                                     Error_Text_Rule::Pad};
inline bool Spacegroup_Tables_Error() { return Spacegroup_Tables_Error_Record.Flag; }
inline const std::string& Spacegroup_Tables_Error_Text() { return Spacegroup_Tables_Error_Record.Text; }
inline void Set_Spacegroup_Tables_Error(std::string_view message) { Spacegroup_Tables_Error_Record.Set(message); }
inline void Clear_Spacegroup_Tables_Error() { Spacegroup_Tables_Error_Record.Clear(); }

/// The 612 tabulated settings (row r at Spgr_Info_Row(r)); empty = not allocated.
inline thread_local std::vector<Spgr_Setting_Type> Spgr_Info_Table;
/// The 230 setting-equivalence records (group n at Setting_Equiv_Row(n)); empty = not allocated.
inline thread_local std::vector<Setting_Equiv_Type> Setting_Equiv_Table;
/// The 273 Wyckoff records (record k at Wyckoff_Info_Row(k)); empty = not allocated.
inline thread_local std::vector<Wyck_Info_Type> Wyckoff_Info;

// Row numbers of the tables count from 1; these turn them into container positions.
inline std::string& HM_Generator_Entry(int32_t n) { return Table_Entry(HM_Generator_Table, n, "HM_Generator_Table"); }
inline Spgr_Setting_Type& Spgr_Info_Row(int32_t row) { return Table_Entry(Spgr_Info_Table, row, "Spgr_Info_Table"); }
inline Setting_Equiv_Type& Setting_Equiv_Row(int32_t n) { return Table_Entry(Setting_Equiv_Table, n, "Setting_Equiv_Table"); }
inline Wyck_Info_Type& Wyckoff_Info_Row(int32_t k) { return Table_Entry(Wyckoff_Info, k, "Wyckoff_Info"); }

// ---------------------------------------------------------------------------
// Routines
// ---------------------------------------------------------------------------
/// Generators of the standard setting of the group named in `Symbol`: a space-group
/// number, or a Hermann-Mauguin symbol in the table's spacing ("P 21/c"), any case.
/// `Generators` receives characters 12 to 120 of the group's entry, cut or blank-padded
/// to its present length (an empty string receives all 109). On failure
/// Spacegroup_Tables_Error() is set with its message; a number outside 1 to 230 leaves the
/// list of group 1 in `Generators`, an unknown symbol leaves it unchanged.
void Generators_From_HM_Symbol(std::string_view Symbol, std::string& Generators);

/// Writes all 230 entries of HM_Generator_Table (leaves Generator_Table_Set as it is).
void Set_Generator_Table();

/// Allocates Spgr_Info_Table when needed and writes all 612 rows.
void Set_Spgr_Info_Table();
/// Releases Spgr_Info_Table; does nothing when it is not allocated.
void Free_Spgr_Info_Table();

/// Allocates Setting_Equiv_Table when needed and writes all 230 rows.
void Set_Setting_Equiv_Table();
/// Releases Setting_Equiv_Table; does nothing when it is not allocated.
void Free_Setting_Equiv_Table();

/// Allocates Wyckoff_Info when needed and writes all 273 records.
void Set_Wyckoff_Table();
/// Releases Wyckoff_Info; does nothing when it is not allocated.
void Free_Wyckoff_Table();

}  // namespace orvl
