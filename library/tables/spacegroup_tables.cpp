// spacegroup_tables.cpp
// Fill and release of the space-group tables, and the generator look-up.
// The constant rows live in the generated spacegroup_tables_*.cpp sources.
#include "library/tables/spacegroup_tables.hpp"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "library/math/error_state.hpp"
#include "library/tables/spacegroup_tables_data.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/program_stop.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

namespace data = spacegroup_tables_data;

constexpr std::string_view Lookup_Failure = " Error in the symbol or number of the space group";
constexpr std::size_t Symbol_Columns = 10;     // columns 1 to 10 of an entry hold the symbol
constexpr std::size_t Generator_Column = 11;   // 0-based start of column 12
constexpr std::size_t Generator_Columns = HM_Generator_Length - Generator_Column;  // 109

/// Stores `text` into a fixed field of `width` characters, cut or blank-padded,
/// reusing the field's storage so that a refill allocates nothing.
void Store_Text(std::string& field, const char* text, std::size_t width) {
  field.assign(text == nullptr ? "" : text);
  field.resize(width, ' ');
}

/// Makes `table` hold `count` records, allocating only when it holds none. Running
/// out of memory is said on the error stream, naming the table, and goes on as the
/// std::bad_alloc it is: a table is never left half allocated, its callers could not go on
/// without it, and the program that called for it names the step it was in (a run's
/// driver) or says that memory ran out (Program_Main).
template <class T>
void Allocate_Table(std::vector<T>& table, std::size_t count, const char* name) {
  if (!table.empty()) return;
  try {
    table.resize(count);
  } catch (const std::bad_alloc&) {
    // Said as every step of a run that runs out of memory says it, with the limit of the
    // process when it has one.
    const std::string text = " => " + Out_Of_Memory_Text("allocating " + std::string(name));
    std::fprintf(stderr, "%s\n", text.c_str());
    throw;
  }
}

/// Empties `table` and gives its storage back.
template <class T>
void Release_Table(std::vector<T>& table) {
  if (table.empty()) return;
  std::vector<T>().swap(table);
}

/// Reads the first item of `text` as a free-format integer. Only a value that the
/// read itself produced counts: a null item or a slash gives no number.
bool Read_Group_Number(std::string_view text, int32_t& n) {
  int32_t first = 0;
  int32_t second = -1;
  if (List_Read(text, first) != Iostat_OK) return false;
  if (List_Read(text, second) != Iostat_OK) return false;
  if (first != second) return false;  // the variable kept its prior value
  n = first;
  return true;
}

/// Copies the generator list of entry n (characters 12 to 120) into `out`.
void Copy_Generators(int32_t n, std::string& out) {
  const std::string& entry = HM_Generator_Entry(n);
  std::string_view list = std::string_view(entry).substr(Generator_Column, Generator_Columns);
  std::size_t length = out.empty() ? Generator_Columns : out.size();
  out = Pad_Text(list, length);
}

void Set_Lookup_Failure() { Set_Spacegroup_Tables_Error(Lookup_Failure); }

/// The first entry whose upper-cased symbol columns, fitted to the length of
/// `upper`, equal it; 0 when none does.
int32_t Find_Symbol(const std::string& upper) {
  for (int32_t i = 1; i <= HM_Generator_Count; ++i) {
    std::string_view symbol = std::string_view(HM_Generator_Entry(i)).substr(0, Symbol_Columns);
    if (Pad_Text(Upper_Case(symbol), upper.size()) == upper) return i;
  }
  return 0;
}

}  // namespace

void Set_Generator_Table() {
  for (int32_t n = 1; n <= HM_Generator_Count; ++n) {
    Store_Text(HM_Generator_Entry(n), data::Generator_Entries[n - 1], HM_Generator_Length);
  }
}

void Generators_From_HM_Symbol(std::string_view Symbol, std::string& Generators) {
  // The flag alone is lowered: the text of the last failure stays readable.
  Spacegroup_Tables_Error_Record.Flag = false;
  if (!Generator_Table_Set) {
    Set_Generator_Table();
    Generator_Table_Set = true;
  }

  int32_t n = 0;
  if (Read_Group_Number(Symbol, n)) {
    if (n >= 1 && n <= HM_Generator_Count) {
      Copy_Generators(n, Generators);
    } else {
      Copy_Generators(1, Generators);
      Set_Lookup_Failure();
    }
    return;
  }

  // An empty text names no group (a comparison of no characters would match entry 1).
  if (Symbol.empty()) {
    Set_Lookup_Failure();
    return;
  }
  int32_t found = Find_Symbol(Upper_Case(Symbol));
  if (found == 0) {
    Set_Lookup_Failure();
    return;
  }
  Copy_Generators(found, Generators);
}

void Set_Spgr_Info_Table() {
  Allocate_Table(Spgr_Info_Table, Spgr_Info_Count, "the space-group information table");
  for (int32_t r = 1; r <= Spgr_Info_Count; ++r) {
    const data::Info_Row& d = data::Info_Rows[r - 1];
    Spgr_Setting_Type& row = Spgr_Info_Row(r);
    row.Number = d.number;
    Store_Text(row.HM_Symbol, d.hm_symbol, Spgr_HM_Length);
    Store_Text(row.Hall_Symbol, d.hall_symbol, Spgr_Hall_Length);
    row.Laue_Index = d.laue_index;
    row.PG_Index = d.pg_index;
    for (std::size_t k = 0; k < row.ASU_Bounds.size(); ++k) row.ASU_Bounds[k] = d.asu_bounds[k];
    Store_Text(row.Setting_Code, d.setting_code, Setting_Code_Length);
  }
}

void Free_Spgr_Info_Table() { Release_Table(Spgr_Info_Table); }

void Set_Setting_Equiv_Table() {
  Allocate_Table(Setting_Equiv_Table, Setting_Equiv_Count, "the setting-equivalence table");
  for (int32_t n = 1; n <= Setting_Equiv_Count; ++n) {
    const data::Equiv_Row& d = data::Equiv_Rows[n - 1];
    Setting_Equiv_Type& row = Setting_Equiv_Row(n);
    Store_Text(row.Schoenflies, d.schoenflies, Schoenflies_Length);
    Store_Text(row.ML, d.ml, Equiv_ML_Length);
    Store_Text(row.KO, d.ko, Equiv_KO_Length);
    Store_Text(row.BC, d.bc, Equiv_BC_Length);
    Store_Text(row.ZA, d.za, Equiv_ZA_Length);
  }
}

void Free_Setting_Equiv_Table() { Release_Table(Setting_Equiv_Table); }

void Set_Wyckoff_Table() {
  Allocate_Table(Wyckoff_Info, Wyckoff_Info_Count, "the Wyckoff-position table");
  for (int32_t k = 1; k <= Wyckoff_Info_Count; ++k) {
    const data::Wyckoff_Row& d = data::Wyckoff_Rows[k - 1];
    Wyck_Info_Type& record = Wyckoff_Info_Row(k);
    Store_Text(record.HM_Symb, d.key, Wyckoff_Key_Length);
    record.Num_Orbits = d.count;
    for (int32_t i = 0; i < Max_Wyckoff_Orbits; ++i) {
      Store_Text(record.Orbit_Text[static_cast<std::size_t>(i)], i < d.count ? d.texts[i] : nullptr,
                 Orbit_Text_Length);
    }
  }
}

void Free_Wyckoff_Table() { Release_Table(Wyckoff_Info); }

}  // namespace orvl
