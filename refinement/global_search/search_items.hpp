// search_items.hpp
// The items of a phase that carry parameter numbers, as the global searches visit them: the
// atoms of the phase (68 slots each), the 1800 phase-profile slots of the pattern, then the
// two populations of each magnetic domain; and the propagation rule that moves every later
// occurrence of a parameter number with the first one.
#pragma once
#include <algorithm>
#include <cstdint>

#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks::search_detail {

/// One item: its value, parameter number and multiplier.
struct Search_Item_Type {
  float* Value = nullptr;
  std::int32_t Number = 0;
  float Multiplier = 0.0f;
};

/// Which items a pass visits.
struct Item_Kinds_Type {
  bool Atoms = true;
  bool Profile = true;
  bool Domains = true;
};

/// The multiplier of a domain population, whose code the domain record keeps as a code word
/// (or as a bare multiplier when it has no parameter number).
float Domain_Multiplier(float code);

/// Calls visit(item) for every item of the phase whose parameter number is limited (not 0
/// and NUMPAR not 0), in the order atoms, profile slots, domain populations.
template <class Visit>
void For_Limited_Items(Model_Type& model, const Lsq_Work_Type& lsq, std::int32_t pattern, std::int32_t phase, std::int32_t offset, std::int32_t nat,
                       Item_Kinds_Type kinds, Visit visit);

/// The highest limited parameter number (largest ILI entry within NUMPAR), at least 0.
std::int32_t Highest_Limited_Parameter(const Model_Type& model, const Lsq_Work_Type& lsq);

/// The parameter number is one that IANA, SHF, NUMPAR, VLIM1, VLIM2 and SOLUC can hold.
bool Number_In_Tables(const Lsq_Work_Type& lsq, std::int32_t c);

/// Clears IANA for parameter numbers 1 .. the highest in use.
void Clear_Assigned(Lsq_Work_Type& lsq);

/// The propagation rule: the first occurrence of a number takes new_value(c) itself, later
/// ones move by their multiplier times the first one's shift.
template <class New_Value>
void Propagate(Model_Type& model, Lsq_Work_Type& lsq, std::int32_t pattern, std::int32_t phase, std::int32_t offset, std::int32_t nat,
               Item_Kinds_Type kinds, New_Value new_value) {
  Clear_Assigned(lsq);
  For_Limited_Items(model, lsq, pattern, phase, offset, nat, kinds, [&](const Search_Item_Type& it) {
    const std::int32_t c = it.Number;
    if (lsq.IANA(c) == 0) {
      const float v = new_value(c);
      lsq.SHF(c) = v - *it.Value;
      *it.Value = v;
      lsq.IANA(c) = 1;
    } else {
      *it.Value += it.Multiplier * lsq.SHF(c);
    }
  });
}

template <class Visit>
void For_Limited_Items(Model_Type& model, const Lsq_Work_Type& lsq, std::int32_t pattern, std::int32_t phase, std::int32_t offset, std::int32_t nat,
                       Item_Kinds_Type kinds, Visit visit) {
  auto limited = [&](std::int32_t c) { return c != 0 && Number_In_Tables(lsq, c) && lsq.NUMPAR(c) != 0; };
  if (kinds.Atoms)
    for (std::int32_t a = offset + 1; a <= offset + nat && a <= NATS; ++a)
      for (std::int32_t q = 1; q <= NAT_P; ++q) {
        Param_Slot_Type& s = model.ATOM_PARAMS(a, q);
        if (limited(s.Number)) visit(Search_Item_Type{&s.Value, s.Number, Slot_Multiplier(model, s)});
      }
  if (kinds.Profile)
    for (std::int32_t q = 1; q <= MPAR; ++q) {
      Param_Slot_Type& s = model.PHASE_PARAMS(phase, q, pattern);
      if (limited(s.Number)) visit(Search_Item_Type{&s.Value, s.Number, Slot_Multiplier(model, s)});
    }
  if (!kinds.Domains) return;
  const std::int32_t set = model.Phase_Data_Set(phase).Items.Magdom_Set;
  if (set < 1 || set > N_MAGDOM_RECORDS) return;
  Magdom_Record_Type& d = model.MAGDOM_PARAMS(set);
  for (std::int32_t i = 0; i < std::min(d.N_Domains, N_MAGDOM_DOMAINS); ++i)
    for (std::size_t k = 0; k < 2; ++k) {
      const auto c = static_cast<std::int32_t>(d.Number[k][static_cast<std::size_t>(i)]);
      const float m = Domain_Multiplier(d.Code[k][static_cast<std::size_t>(i)]);
      if (limited(c)) visit(Search_Item_Type{&d.Population[k][static_cast<std::size_t>(i)], c, m});
    }
}

}  // namespace ks::search_detail
