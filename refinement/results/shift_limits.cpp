// shift_limits.cpp
// The shift rule of a refined quantity, the addition within box limits and the
// out-of-limits list of the cycle.
#include "refinement/results/shift_limits.hpp"
#include "refinement/run_files/run_files.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/cycle_state.hpp"

namespace ks {

namespace {


/// A parameter number that the work arrays of the refined parameters hold.
bool Parameter_Held(const Lsq_Work_Type& lsq, std::int32_t k) {
  return k >= 1 && lsq.VX.Allocated() && k <= lsq.VX.Upper(0);
}

/// True when parameter k already stands in entries 1 .. n of the out-of-limits list.
bool Listed_Out_Of_Limits(const Lsq_Work_Type& lsq, std::int32_t k, std::int32_t n) {
  for (std::int32_t i = 1; i <= n; ++i)
    if (std::abs(lsq.JPOUT(i)) == k) return true;
  return false;
}

/// Appends +k or -k to the out-of-limits list once per cycle (the list has MaxPARAM entries).
void List_Out_Of_Limits(Lsq_Work_Type& lsq, std::int32_t k, bool upper, std::int32_t& n) {
  if (Listed_Out_Of_Limits(lsq, k, n) || n >= lsq.JPOUT.Upper(0)) return;
  ++n;
  lsq.JPOUT(n) = upper ? k : -k;
}

/// The line of one out-of-limits entry; parameter numbers of four digits and more are
/// written in full instead of the three-digit field.
std::string Out_Of_Limits_Line(std::int32_t k, float limit) {
  const char* layout = k <= 999 ? "(A,I3,A,F10.4)" : "(A,I0,A,F10.4)";
  return orvl::Fortran_Write(layout, "  -> Parameter no.: ", k, " Fixed to: ", limit);
}

}  // namespace

Recorded_Flags New_Recorded_Flags(const Limits_Type& limits) {
  return Recorded_Flags(limits.MaxPARAM > 0 ? limits.MaxPARAM + 1 : 1, Record_State::None);
}

Shift_Sigma_Type Quantity_Shift(const Lsq_Work_Type& lsq, std::int32_t k, float m, float relax) {
  Shift_Sigma_Type s;
  if (k == 0 || !Parameter_Held(lsq, k)) return s;
  s.Sigma = std::fabs(m * std::sqrt(std::fabs(lsq.RJAC(k, k))));
  s.Shift = relax * m * lsq.VX(k);
  return s;
}

void Add_Quantity_Shift(const Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                        float& v, std::int32_t k, float m, float d, std::int32_t& n) {
  if (k == 0 || !Parameter_Held(lsq, k)) return;
  if (model.RUN_ITEMS.Nre != 0 && k <= model.NPAR_REFINED)
    APPLY_SHIFT(model, lsq, cycle, codes, v, d, m, k, n);
  else
    v += d;
}

Shift_Sigma_Type Shift_Quantity(const Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
                                Codes_State_Type& codes, float& v, std::int32_t k, float m, float relax,
                                std::int32_t& n) {
  const Shift_Sigma_Type s = Quantity_Shift(lsq, k, m, relax);
  Add_Quantity_Shift(model, lsq, cycle, codes, v, k, m, s.Shift, n);
  return s;
}

namespace {

/// Fills the record of parameter k (a number the flags and the work arrays hold) in state `state`.
void Fill_Record(Lsq_Work_Type& lsq, Recorded_Flags& recorded, std::int32_t k, Record_State state, float value,
                 const Shift_Sigma_Type& s) {
  if (k <= 0 || static_cast<std::size_t>(k) >= recorded.size()) return;
  if (!lsq.VALX.Allocated() || k > lsq.VALX.Upper(0) || k > lsq.DVX.Upper(0)) return;
  recorded[static_cast<std::size_t>(k)] = state;
  lsq.VALX(k) = value;
  lsq.SVALX(k) = s.Sigma;
  lsq.DVX(k) = s.Shift;
}

}  // namespace

void Record_Parameter(Lsq_Work_Type& lsq, Recorded_Flags& recorded, std::int32_t k, float m, float value,
                      const Shift_Sigma_Type& s) {
  if (k <= 0 || !(m > 0.0f) || static_cast<std::size_t>(k) >= recorded.size() ||
      recorded[static_cast<std::size_t>(k)] != Record_State::None)
    return;
  Fill_Record(lsq, recorded, k, Record_State::Positive_Carrier, value, s);
}

void Record_Carrier(Lsq_Work_Type& lsq, const Codes_State_Type& codes, Recorded_Flags& recorded,
                    const Refined_Slot_Type& where, std::int32_t k, float m, float value, const Shift_Sigma_Type& s) {
  const Refined_Parameter_Type* p = codes.REFINED_SET.Parameter(k);
  if (p && p->Named == where) {
    Fill_Record(lsq, recorded, k, Record_State::Named_Slot, value, s);
    return;
  }
  Record_Parameter(lsq, recorded, k, m, value, s);
}

Shift_Carrier_Type Carrier_Of(Model_Type& model, Codes_State_Type& codes, const Refined_Slot_Type& where) {
  return {Refined_Value(model, where), codes.REFINED_SET.Number_Of(where), Refined_Multiplier(model, where), where};
}

Shift_Sigma_Type Shift_Carrier(const Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
                               Codes_State_Type& codes, const Shift_Carrier_Type& c, float relax, std::int32_t& n,
                               Recorded_Flags& recorded) {
  const Shift_Sigma_Type moved = Shift_Quantity(model, lsq, cycle, codes, c.Value, c.Number, c.Multiplier, relax, n);
  Record_Carrier(lsq, codes, recorded, c.Where, c.Number, c.Multiplier, c.Value, moved);
  return moved;
}

void APPLY_SHIFT(const Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                 float& v, float d, float m, std::int32_t k, std::int32_t& n) {
  // The box limits of k come from the set of the refined parameters.
  const Range_Guard_Type* guard = Parameter_Held(lsq, k) ? codes.REFINED_SET.Limits(k) : nullptr;
  if (!guard) {
    v += d;
    return;
  }
  const float low = guard->Low, high = guard->High;
  if (lsq.IANA(k) == 1) {
    // A later carrier moves with the shift the first carrier really took; it is held
    // inside the same interval, so that no carrier of a limited parameter ends outside it.
    const float t = v + lsq.SHF(k) * m;
    if (low > t) {
      v = low;
      List_Out_Of_Limits(lsq, k, false, n);
    } else if (t > high) {
      v = high;
      List_Out_Of_Limits(lsq, k, true, n);
    } else {
      v = t;
    }
    return;
  }
  const float t = v + d;
  lsq.IANA(k) = 1;
  // A clamped parameter is held at its limit in the next cycles, like one fixed by a range
  // guard: its shift per unit of VX(k) is d / VX(k) (only its sign matters at the limit).
  const auto hold = [&](float limit) {
    if (low <= high) Hold_At_Bound(model, cycle, k, limit, lsq.VX(k) != 0.0f ? d / lsq.VX(k) : m, low, high, true);
  };
  if (low > t) {
    lsq.SHF(k) = low - v;
    v = low;
    List_Out_Of_Limits(lsq, k, false, n);
    hold(v);
  } else if (t > high) {
    lsq.SHF(k) = high - v;
    v = high;
    List_Out_Of_Limits(lsq, k, true, n);
    hold(v);
  } else {
    lsq.SHF(k) = d;
    v = t;
  }
}

void Reset_Shift_Limits(const Model_Type& model, Lsq_Work_Type& lsq) {
  if (model.RUN_ITEMS.Nre == 0 || !lsq.IANA.Allocated()) return;
  const std::int64_t last = std::min<std::int64_t>(model.NPAR_REFINED, lsq.IANA.Upper(0));
  for (std::int64_t k = 1; k <= last; ++k) lsq.IANA(k) = 0;
}

void Hold_At_Bound(const Model_Type& model, Cycle_State_Type& cycle, std::int32_t k, float value, float step, float low, float high, bool limit) {
  if (k <= 0 || k > model.NPAR_REFINED) return;
  cycle.RANGE_HOLDS.push_back({k, value, step, low, high, limit});
}

void Hold_Carrier(Model_Type& model, Cycle_State_Type& cycle, Codes_State_Type& codes, const Refined_Slot_Type& where, float relax, float low, float high) {
  const Shift_Carrier_Type c = Carrier_Of(model, codes, where);
  Hold_At_Bound(model, cycle, c.Number, c.Value, relax * c.Multiplier, low, high);
}

void List_Held_Limits(const Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, std::int32_t& n) {
  if (model.RUN_ITEMS.Nre == 0) return;
  for (const std::int32_t k : cycle.HELD_PARAMETERS) {
    const auto h = std::find_if(cycle.RANGE_HOLDS.begin(), cycle.RANGE_HOLDS.end(),
                                [&](const Range_Hold_Type& r) { return r.Number == k && r.Limit; });
    if (h != cycle.RANGE_HOLDS.end() && Parameter_Held(lsq, k)) List_Out_Of_Limits(lsq, k, h->Value >= h->High, n);
  }
}

void HELD_PARAMETERS_LIST(Cycle_State_Type& cycle, const Codes_State_Type& codes, bool listed, bool final) {
  if (cycle.HELD_PARAMETERS.empty() || !(listed || final)) return;
  static constexpr const char* Head = " => Parameters held at the bound of their range, out of the normal equations:";
  std::vector<std::string> lines;
  for (const std::int32_t k : cycle.HELD_PARAMETERS) {
    const auto h = std::find_if(cycle.RANGE_HOLDS.begin(), cycle.RANGE_HOLDS.end(),
                                [&](const Range_Hold_Type& r) { return r.Number == k; });
    if (h == cycle.RANGE_HOLDS.end()) continue;
    const std::string name = orvl::Trim_Text(codes.REFINED_SET.Name(k));
    lines.push_back(orvl::Fortran_Write("(A,I4,1X,A,A,G14.6)", "  -> Parameter no.:", k, name, " held at:", h->Value));
  }
  for (const int unit : {Out_Unit, Sum_Unit}) {
    if (unit == Out_Unit ? !listed : !final) continue;
    orvl::Unit_Write(unit, "(/,A,/)", Head);
    for (const std::string& line : lines) orvl::Write_Record(unit, line);
    orvl::Write_Record(unit, " ");
  }
}

void OUT_OF_LIMITS_LIST(const Lsq_Work_Type& lsq, Codes_State_Type& codes, std::int32_t n, bool final) {
  static constexpr const char* Head = " => WARNING!! the following parameters have gone out of limits!";
  orvl::Unit_Write(Out_Unit, "(/,A,/)", Head);
  if (final) orvl::Unit_Write(Sum_Unit, "(/,A,/)", Head);
  for (std::int32_t i = 1; i <= n && i <= lsq.JPOUT.Upper(0); ++i) {
    const std::int32_t k = std::abs(lsq.JPOUT(i));
    const Refined_Parameter_Type* p = Parameter_Held(lsq, k) ? codes.REFINED_SET.Parameter(k) : nullptr;
    if (!p) continue;
    const std::string line = Out_Of_Limits_Line(k, lsq.JPOUT(i) > 0 ? p->Guard.High : p->Guard.Low);
    if (final) orvl::Write_Record(Sum_Unit, line);
    orvl::Write_Record(Out_Unit, line);
  }
  orvl::Write_Record(Out_Unit, " ");
  if (final) orvl::Write_Record(Sum_Unit, " ");
}

}  // namespace ks
