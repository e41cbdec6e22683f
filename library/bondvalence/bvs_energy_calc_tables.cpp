// bvs_energy_calc_tables.cpp
// The built-in tables of the bond-valence module: ions, bond-valence-energy
// parameters, classic and soft bond-valence parameters with their references, and
// the oxidation states and electronegativities of the elements.
#include <algorithm>
#include <string>

#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/bondvalence/bvs_energy_calc_data.hpp"
#include "library/bondvalence/bvs_energy_calc_internal.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

/// Row (from 1) of the first entry of `table` whose Symbol equals `symbol` without
/// trailing blanks; 0 when there is none.
template <class Table>
int32_t Index_By_Symbol(const Table& table, std::string_view symbol) {
  // The scan stops at the first match, so a symbol stored twice yields its earlier row. Position k
  // goes out as k + 1, which keeps 0 free for "not found"; an empty table therefore also gives 0.
  for (std::size_t k = 0; k < table.size(); ++k)
    if (Equal_Text(table[k].Symbol, symbol)) return static_cast<int32_t>(k + 1);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Ions and bond-valence-energy parameters
// ---------------------------------------------------------------------------
void Set_Ion_Table() {
  // The table takes its size from the data and every row is then overwritten, so a repeated call
  // rebuilds it completely.
  Ion_Table.resize(bvs_data::Ion_Rows.size());
  for (std::size_t k = 0; k < bvs_data::Ion_Rows.size(); ++k) {
    const auto& r = bvs_data::Ion_Rows[k];
    // The symbol is stored at width 4, the same width Ion_Table_Index_Exact gives its argument.
    // Changing one width without the other would break the exact lookup.
    Ion_Table[k] = Ion_Par_Type{r.Z,           Pad_Text(r.Symbol, 4), r.Charge, r.Common_Charge, r.Mass,
                                r.N_Principal, r.Group,               r.Block,  r.Eff_Radius,    r.Softness};
  }
}

void Set_BVEL_Table() {
  BVEL_Table.resize(bvs_data::BVEL_Rows.size());
  for (std::size_t k = 0; k < bvs_data::BVEL_Rows.size(); ++k) {
    const auto& r = bvs_data::BVEL_Rows[k];
    BVEL_Table[k] = BVEL_Par_Type{Pad_Text(r.Symbol, 5), r.Nc, r.R0, r.Cutoff, r.D0, r.Rmin, r.Alpha, r.Ref};
  }
}

int32_t Ion_Table_Index(std::string_view symbol) { return Index_By_Symbol(Ion_Table, symbol); }
int32_t BVEL_Table_Index(std::string_view symbol) { return Index_By_Symbol(BVEL_Table, symbol); }
int32_t Ion_Table_Index_Exact(std::string_view symbol) {
  // The argument is brought to the stored width first, because the plain string comparison below
  // counts trailing blanks, unlike Equal_Text in Ion_Table_Index.
  const std::string s = Pad_Text(symbol, 4);
  for (std::size_t k = 0; k < Ion_Table.size(); ++k)
    if (Ion_Table[k].Symbol == s) return static_cast<int32_t>(k + 1);
  return 0;
}

// Swapping with an empty temporary hands back the storage, which clear() alone would keep. Lookups
// then return 0 until Set_Ion_Table runs again.
void Deallocate_Ion_Table() { std::vector<Ion_Par_Type>().swap(Ion_Table); }
void Deallocate_BVEL_Table() { std::vector<BVEL_Par_Type>().swap(BVEL_Table); }

// ---------------------------------------------------------------------------
// Classic and soft bond-valence parameters
// ---------------------------------------------------------------------------
const std::string& BV_References(int32_t k) {
  // The padded texts are built once, on the first call, and live until the program ends, so a
  // returned reference stays valid.
  static const std::array<std::string, BV_References_Size> texts = [] {
    std::array<std::string, BV_References_Size> t;
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = Pad_Text(bvs_data::BV_Reference_Texts[i], 80);
    return t;
  }();
  // References are numbered from 0 here but Table_Entry counts from 1, so k = 0 fetches entry 1.
  // Widening before the addition keeps the largest int32_t from overflowing.
  return Table_Entry(texts, static_cast<int64_t>(k) + 1, "BV_References");
}

void Set_BVS_Table() {
  BVS_Table.resize(bvs_data::BVS_Keys.size());
  for (std::size_t k = 0; k < BVS_Table.size(); ++k) {
    auto& row = BVS_Table[k];
    row.Symbol = Pad_Text(bvs_data::BVS_Keys[k], 4);
    // These are the values a column keeps when no cell in BVS_Cells names it: d0 of 0, B0 of 0.37
    // and reference 0.
    row.d0.fill(0.0f);
    row.B0.fill(0.37f);
    row.Ref.fill(0);
  }
  // The cells are sparse and address rows by number, so all rows must exist and hold their
  // defaults before this pass. Columns count from 1: column 1 lands in element 0.
  for (const auto& c : bvs_data::BVS_Cells) {
    auto& row = BVS_Table_Row(c.Row);
    const auto j = static_cast<std::size_t>(c.Column - 1);
    row.d0[j] = c.d0;
    row.B0[j] = c.B0;
    row.Ref[j] = c.Ref;
  }
}

void Set_SoftBVS_Table() {
  SoftBVS_Table.resize(bvs_data::Soft_Keys.size());
  for (std::size_t k = 0; k < SoftBVS_Table.size(); ++k) {
    auto& row = SoftBVS_Table[k];
    // The whole row is reset because resize leaves existing rows untouched; on a second call,
    // slots without a cell would otherwise keep old values.
    row = SoftBVS_Par_Type{};
    row.Symbol = Pad_Text(bvs_data::Soft_Keys[k], 4);
  }
  for (const auto& c : bvs_data::Soft_Cells) {
    auto& row = SoftBVS_Table_Row(c.Entry);
    const auto j = static_cast<std::size_t>(c.Slot - 1);
    row.R0[j] = c.d0;
    row.B0[j] = c.B0;
    row.Nc[j] = c.Nc;
    row.Cutoff[j] = c.Cutoff;
    row.Ref[j] = c.Ref;
  }
}

void Deallocate_BVS_Table() { std::vector<BVS_Par_Type>().swap(BVS_Table); }
void Deallocate_SoftBVS_Table() { std::vector<SoftBVS_Par_Type>().swap(SoftBVS_Table); }

int32_t BVS_Table_Index(std::string_view symbol) { return Index_By_Symbol(BVS_Table, symbol); }
int32_t SoftBVS_Table_Index(std::string_view symbol) { return Index_By_Symbol(SoftBVS_Table, symbol); }

bool bvs_detail::Soft_Row_Empty(const SoftBVS_Par_Type& row) {
  // Slots are passed from 0 here, whereas Soft_Slot_Published numbers them from 1.
  for (std::size_t c = 0; c < row.R0.size(); ++c)
    if (!Soft_Slot_Empty(row, c)) return false;
  return true;
}

bool bvs_detail::Soft_Slot_Published(int32_t entry, int32_t slot) {
  const uint16_t slots = Table_Entry(bvs_data::Soft_Published_Slots, entry, "Soft_Published_Slots");
  // Slot 1 is the lowest bit: a mask of 5 (binary 101) reports slots 1 and 3 but not 2. The range
  // test must come first, since slot 0 would shift by -1.
  return slot >= 1 && slot <= N_Default_Anions && (slots >> (slot - 1) & 1u) != 0;
}

int32_t Default_Anion_Index(std::string_view symbol) {
  // The position counts from 1, and the 0 for an unknown symbol is a slot number that
  // Soft_Slot_Published answers with false.
  for (std::size_t k = 0; k < Default_Anions.size(); ++k)
    if (Equal_Text(Default_Anions[k], symbol)) return static_cast<int32_t>(k + 1);
  return 0;
}

// ---------------------------------------------------------------------------
// Oxidation states and electronegativities
// ---------------------------------------------------------------------------
void Set_Usual_Valences() {
  // The matrix is reallocated only when its shape differs; the loops below overwrite every element
  // either way. Rows are the state slots and columns the elements, both indexed from 0.
  if (Usual_Valences.Rows != 8 || Usual_Valences.Columns != N_Valence_Elements)
    Usual_Valences = Int_Matrix_Type(8, N_Valence_Elements);
  for (int32_t z = 0; z < N_Valence_Elements; ++z)
    for (int32_t s = 0; s < 8; ++s) Usual_Valences(s, z) = bvs_data::Valence_Rows[static_cast<std::size_t>(z)].Usual[static_cast<std::size_t>(s)];
}

void Set_Reported_Valences() {
  // Same scheme as Set_Usual_Valences, with 11 state slots per element in place of 8.
  if (Reported_Valences.Rows != 11 || Reported_Valences.Columns != N_Valence_Elements)
    Reported_Valences = Int_Matrix_Type(11, N_Valence_Elements);
  for (int32_t z = 0; z < N_Valence_Elements; ++z)
    for (int32_t s = 0; s < 11; ++s)
      Reported_Valences(s, z) = bvs_data::Valence_Rows[static_cast<std::size_t>(z)].Reported[static_cast<std::size_t>(s)];
}

void Set_Pauling_Electronegativity() {
  // Widening to double keeps the single-precision rounding: a stored 2.2 becomes about 2.20000005,
  // so it does not compare equal to the double literal 2.2.
  Pauling_Electronegativity.resize(N_Valence_Elements);
  // The values are kept as the single-precision numbers nearest to their two decimals.
  for (std::size_t z = 0; z < Pauling_Electronegativity.size(); ++z)
    Pauling_Electronegativity[z] = static_cast<double>(bvs_data::Valence_Rows[z].Pauling);
}

}  // namespace orvl
