// model_operations.cpp
// Deleting a pattern or a phase from the refinement model the editor holds. The model keeps
// its items in fixed tables indexed by pattern (last index) or by phase (first index) and one
// atom list for all phases; a deletion moves the entries behind the deleted one down by one
// place along that index, table by table, so that every item stays with its pattern or phase.
#include <algorithm>
#include <concepts>
#include <cstddef>

#include "programs/pelquin/model/model_operations.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/messages/messages.hpp"

namespace pelquin {

namespace {

/// to = from; records that compare are written only when they differ, so that the pages of
/// the large tables that hold only initial values stay untouched.
template <class T>
void Assign(T& to, const T& from) {
  if constexpr (std::equality_comparable<T>) {
    if (to == from) return;
  }
  to = from;
}

/// Slots n..c-1 of the last index of `t` receive slots n+1..c (whole blocks).
template <class T, std::int64_t... E>
void Close_Last_Index(ks::Fixed_Table<T, E...>& t, std::int32_t n, std::int32_t c) {
  using Table = ks::Fixed_Table<T, E...>;
  const std::int64_t last = std::min<std::int64_t>(c, Table::Extents[Table::Rank - 1]);
  for (std::int64_t k = n; k < last; ++k) {
    const auto from = t.Slot(k + 1);
    auto to = t.Slot(k);
    for (std::size_t i = 0; i < from.size(); ++i)
      Assign(to[i], from[i]);
  }
}

/// Entries n..c-1 of the first index of `t` receive entries n+1..c, for every value of the
/// other indices; entry c then receives `vacated`.
template <class T, std::int64_t... E>
void Close_First_Index(ks::Fixed_Table<T, E...>& t, std::int32_t n, std::int32_t c, const T& vacated) {
  using Table = ks::Fixed_Table<T, E...>;
  constexpr std::size_t first = static_cast<std::size_t>(Table::Extents[0]);
  const std::size_t top = static_cast<std::size_t>(std::clamp<std::int64_t>(c, 0, Table::Extents[0]));
  if (n < 1 || static_cast<std::size_t>(n) > top) return;
  for (std::size_t rest = 0; rest < Table::Size / first; ++rest) {
    const std::size_t base = rest * first;
    for (std::size_t k = static_cast<std::size_t>(n); k < top; ++k)
      Assign(t.Elements[base + k - 1], t.Elements[base + k]);
    Assign(t.Elements[base + top - 1], vacated);
  }
}

template <class T, std::int64_t... E>
void Close_First_Index(ks::Fixed_Table<T, E...>& t, std::int32_t n, std::int32_t c) {
  Close_First_Index(t, n, c, T{});
}

/// In every column of the atom table `t` (first index the atom), the entries b+1..total move
/// to a+1.., and the entries the list no longer uses receive their initial value.
template <class T, std::int64_t... E>
void Close_Atoms(ks::Fixed_Table<T, E...>& t, std::int64_t a, std::int64_t b, std::int64_t total) {
  using Table = ks::Fixed_Table<T, E...>;
  constexpr auto atoms = static_cast<std::size_t>(Table::Extents[0]);
  const T vacated{};
  for (std::size_t rest = 0; rest < Table::Size / atoms; ++rest) {
    const std::size_t base = rest * atoms;
    for (std::int64_t i = 0; i < total - b; ++i) {
      Assign(t.Elements[base + static_cast<std::size_t>(a + i)], t.Elements[base + static_cast<std::size_t>(b + i)]);
    }
    for (std::int64_t i = total - (b - a); i < total; ++i) Assign(t.Elements[base + static_cast<std::size_t>(i)], vacated);
  }
}

}  // namespace

void DELETE_PATTERN(ks::Limits_Type& limits, ks::Model_Type& model, ks::Patterns_Type& patterns, ks::Reflections_Type& reflections, ks::Profile_Work_Type& profile_work, ks::Cycle_Setup_Type& cycle_setup, const ks::Lsq_Work_Type& lsq, ks::Cycle_State_Type& cy, const ks::Messages_Type& messages, std::int32_t n) {
  const std::int32_t c = std::min(model.NPATTERNS, ks::NPATT);
  if (n < 1 || n > c) return;
  Close_Last_Index(model.Pattern_Data_Set, n, c);
  Close_Last_Index(model.GLOBAL_PARAMS, n, c);
  Close_Last_Index(model.Phase_Pattern_Data, n, c);
  Close_Last_Index(model.PHASE_PARAMS, n, c);
  Close_Last_Index(model.Atom_Pattern_Items, n, c);
  Close_Last_Index(profile_work.RESOLUTION_DATA, n, c);
  Close_Last_Index(model.INTEGRATED_DATA, n, c);
  Close_Last_Index(model.NEUTRON_LIKE, n, c);
  Close_Last_Index(cycle_setup.RADIATION_FLAG, n, c);
  Close_Last_Index(reflections.NREF, n, c);
  Close_Last_Index(reflections.NREF_SECOND, n, c);
  Close_Last_Index(reflections.NREF_INT, n, c);
  Close_Last_Index(reflections.INT_FILE_DATA, n, c);
  Close_Last_Index(reflections.BANK_SIN_THETA, n, c);
  Close_Last_Index(reflections.COLLECT_STL_RANGE, n, c);
  Close_Last_Index(profile_work.CalcMode, n, c);
  Close_Last_Index(cycle_setup.CELL_VOL, n, c);
  Close_Last_Index(cycle_setup.CELL_SIGMA, n, c);
  Close_Last_Index(profile_work.UVW_LAMBDA, n, c);
  Close_Last_Index(reflections.LAUE_INT_FACTORS, n, c);
  Close_Last_Index(patterns.LAUE_SPECTRUM_POINTS, n, c);
  Close_Last_Index(patterns.NPTS, n, c);
  Close_Last_Index(patterns.EQUAL_STEP, n, c);
  Close_Last_Index(profile_work.NRef1, n, c);
  Close_Last_Index(profile_work.NRef2, n, c);
  Close_Last_Index(profile_work.N_POINTS_CALC, n, c);
  Close_Last_Index(profile_work.N_POINTS_REFL, n, c);
  Close_Last_Index(cy.RBRAGG_CURRENT, n, c);
  Close_Last_Index(cy.RF_CURRENT, n, c);
  Close_Last_Index(cy.R_NUCLEAR, n, c);
  Close_Last_Index(cy.R_MAGNETIC, n, c);
  Close_Last_Index(cy.R_PURE_MAGNETIC, n, c);
  // The weighting records of the patterns are sized when the work arrays are made.
  if (patterns.WGHT.Allocated())
    for (std::int64_t k = n; k < std::min<std::int64_t>(c, patterns.WGHT.Slot_Count()); ++k) patterns.WGHT(k) = patterns.WGHT(k + 1);
  if (c > 1) ks::DECREASE_PATTERNS(limits, model, patterns, reflections, profile_work, lsq, messages, n);
}

void DELETE_PHASE(ks::Model_Type& model, ks::Reflections_Type& reflections, ks::Laue_Lists_Type& laue, ks::Cycle_Setup_Type& cycle_setup, ks::Cycle_State_Type& cycle, const ks::Messages_Type& messages, std::int32_t n) {
  const std::int32_t c = std::min(model.NPHASE, ks::NPHT);
  if (c < 1) {
    ks::WRITE_MESSAGE(messages, No_Phase_To_Delete);
    return;
  }
  if (n < 1 || n > c) return;
  // Where the atoms of phase n lie in the list, from the counts before anything moves.
  std::int64_t a = 0, total = 0;
  for (std::int32_t k = 1; k <= c; ++k) {
    const std::int32_t nat = model.NATM(k);
    if (nat < 0 || total + nat > ks::NATS) {
      ks::WRITE_MESSAGE(messages, " => Error deleting Phase. The numbers of atoms of the phases are wrong!");
      return;
    }
    if (k < n) a += nat;
    total += nat;
  }
  const std::int64_t b = a + model.NATM(n);
  Close_Atoms(model.Atom_Data_Set, a, b, total);
  Close_Atoms(model.ATOM_PARAMS, a, b, total);
  Close_Atoms(model.Atom_Pattern_Items, a, b, total);

  // The old last slot gets the values INIT_VALUES gives a phase slot not in use.
  const ks::Phase_Data_Type& fresh = model.Phase_Data_Set.Elements.Prototype();
  Close_First_Index(model.Phase_Data_Set, n, c, fresh);
  Close_First_Index(model.NATM, n, c);
  Close_First_Index(model.Phase_Pattern_Data, n, c);
  Close_First_Index(model.PHASE_PARAMS, n, c);
  Close_First_Index(model.KVEC_PARAMS, n, c);
  Close_First_Index(reflections.NREF, n, c);
  Close_First_Index(reflections.NREF_SECOND, n, c);
  Close_First_Index(reflections.NREF_INT, n, c);
  Close_First_Index(reflections.INT_FILE_DATA, n, c);
  Close_First_Index(reflections.PHASE_ORIENTATION, n, c);
  Close_First_Index(cycle_setup.NPAR_ATOMS, n, c);
  Close_First_Index(cycle_setup.CELL_LIMITS, n, c);
  Close_First_Index(cycle_setup.CELL_VOL, n, c);
  Close_First_Index(cycle_setup.CELL_SIGMA, n, c);
  Close_First_Index(cycle_setup.PHASE_WORK_MATRICES, n, c);
  Close_First_Index(reflections.LAUE_INT_FACTORS, n, c);
  Close_First_Index(laue.LAUE_COLUMN, n, c);
  Close_First_Index(laue.NUNIQ, n, c);
  ks::Cycle_State_Type& cy = cycle;
  Close_First_Index(cy.MODES_READY, n, c);
  Close_First_Index(cy.MAG_READY, n, c);
  Close_First_Index(cy.MODES_ND_READY, n, c);
  Close_First_Index(cy.RBRAGG_CURRENT, n, c);
  Close_First_Index(cy.RF_CURRENT, n, c);
  Close_First_Index(cy.R_NUCLEAR, n, c);
  Close_First_Index(cy.R_MAGNETIC, n, c);
  Close_First_Index(cy.R_PURE_MAGNETIC, n, c);
  Close_First_Index(cy.DISTANCE_FIGURES, n, c);
  Close_First_Index(cy.ANGLE_FIGURES, n, c);
  Close_First_Index(cy.MOMENT_FIGURES, n, c);
  Close_Last_Index(cy.DISTANCE_CALC, n, c);
  Close_Last_Index(cy.ANGLE_CALC, n, c);
  for (auto* t : {&cy.DISTANCE_CALC, &cy.ANGLE_CALC})
    for (auto& v : t->Slot(c)) v = 0.0f;
}

}  // namespace pelquin
