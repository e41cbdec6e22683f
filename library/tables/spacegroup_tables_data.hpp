// spacegroup_tables_data.hpp
// The constant rows from which the fill routines of the space-group tables write
// their tables. The rows are generated from reference data by the scripts under
// tools/spacegroup_tables/ and compiled in as static constant arrays; nothing but
// the module's own sources includes this header.
#pragma once
#include <cstdint>

namespace orvl::spacegroup_tables_data {

inline constexpr int Generator_Entry_Count = 230;
inline constexpr int Info_Row_Count = 612;
inline constexpr int Equiv_Row_Count = 230;
inline constexpr int Wyckoff_Row_Count = 273;
inline constexpr int Wyckoff_Text_Max = 26;

/// Entry n: the symbol padded to ten characters, ": ", the generators (no trailing blanks).
extern const char* const Generator_Entries[Generator_Entry_Count];

/// One tabulated setting, fields as in Spgr_Setting_Type.
struct Info_Row {
  int32_t number;
  const char* hm_symbol;
  const char* hall_symbol;
  int32_t laue_index;
  int32_t pg_index;
  int32_t asu_bounds[6];
  const char* setting_code;
};
extern const Info_Row Info_Rows[Info_Row_Count];

/// Schoenflies label and the four transformation texts of one group.
struct Equiv_Row {
  const char* schoenflies;
  const char* ml;
  const char* ko;
  const char* bc;
  const char* za;
};
extern const Equiv_Row Equiv_Rows[Equiv_Row_Count];

/// One Wyckoff record: key, count and the texts 1 to count (the others null).
struct Wyckoff_Row {
  const char* key;
  int32_t count;
  const char* texts[Wyckoff_Text_Max];
};
extern const Wyckoff_Row Wyckoff_Rows[Wyckoff_Row_Count];

}  // namespace orvl::spacegroup_tables_data
