// superspace_moments.cpp
// The moments of magnetic superspace phases after a cycle: the homogeneous moment and the
// cosine and sine amplitudes of each modulation harmonic of every magnetic atom take their
// shifts and are listed with their standard deviations.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/shift_limits.hpp"

namespace ks {

namespace {

/// Value, shift and deviation of each slot from `first` to `last` of an atom after its shift.
struct Moved_Type {
  // The three vectors run in step: index 0 belongs to slot `first` and index i to slot first + i,
  // so later code addresses them by position and not by slot number.
  std::vector<float> Value, Shift, Sigma;
};

// Each slot takes its shift in place in the model through Shift_Carrier, in rising slot order and
// with the relaxation factor R_at. A second call for the same slots in a cycle would move them
// twice. `n` and `recorded` carry on from the slots shifted before.
Moved_Type Shift_Slots(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                       std::int32_t atom, std::int32_t first, std::int32_t last, std::int32_t& n,
                       Recorded_Flags& recorded) {
  Moved_Type m;
  for (std::int32_t s = first; s <= last; ++s) {
    const Shift_Carrier_Type slot = Carrier_Of(model, codes, {Refined_Slot_Type::Table::Atom, atom, s});
    const Shift_Sigma_Type moved = Shift_Carrier(model, lsq, cycle, codes, slot, model.RUN_ITEMS.R_at, n, recorded);
    // Read back only after the shift, so that the listed value is the moved one, including a stop
    // at a box limit.
    m.Value.push_back(model.ATOM_PARAMS(atom, s).Value);
    m.Shift.push_back(moved.Shift);
    m.Sigma.push_back(moved.Sigma);
  }
  return m;
}

/// (value, shift, deviation) of three slots from position i of m.
std::vector<float> Triples(const Moved_Type& m, std::size_t i) {
  std::vector<float> t;
  // Needs i + 2 to be a valid position of m. The nine numbers fill the nine fields of a 9F10.6
  // line, component after component.
  for (std::size_t k = i; k < i + 3; ++k) t.insert(t.end(), {m.Value[k], m.Shift[k], m.Sigma[k]});
  return t;
}

// Both passes over the atoms ask this, so an atom with N_t of 0 or 2 neither shifts its moment
// slots here nor appears in the tables.
bool Takes_Part(const Atom_Items_Type& it) { return it.N_t != 0 && it.N_t != 2; }

std::string Label_Of(Model_Type& model, std::int32_t atom) { return orvl::Pad_Text(model.Atom_Data_Set(atom).Label, 6); }

}  // namespace

// The shifts are applied whatever `listed` and `final` say; these two only choose the tables. All
// homogeneous moments move before the first harmonic does, which keeps each table in one piece and
// fixes the order in which carriers reach `recorded` and the out-of-limits count.
void HOMOGENEOUS_MODULATED_MOMENTS(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
                                   Codes_State_Type& codes, std::int32_t nat, std::int32_t first,
                                   std::int32_t& n_out_of_limits, bool listed, bool final, Recorded_Flags& recorded) {
  if (listed) {
    orvl::Unit_Write(Out_Unit, "(/,2(A,/))", " => Homogeneous Magnetic moment parameters, shifts, and standard deviations",
                     " Atom        M0x       dM0x      sM0x       M0y       dM0y      sM0y       M0z       dM0z      sM0z ");
  }
  if (final) {
    orvl::Unit_Write(Sum_Unit, "(/,A,/,/,2(A,/))", " => Homogeneous Magnetic moment parameters and standard deviations",
                     " Atom          M0x      sM0x      M0y      sM0y      M0z      sM0z");
  }
  for (std::int32_t i = 1; i <= nat; ++i) {
    // `first` is an offset and not an atom: the atoms are first + 1 to first + nat.
    const std::int32_t atom = first + i;
    if (!Takes_Part(model.Atom_Data_Set(atom).Items)) continue;
    const Moved_Type m = Shift_Slots(model, lsq, cycle, codes, atom, Atom_Slot::Moment_1, Atom_Slot::Moment_1 + 2, n_out_of_limits, recorded);
    if (listed) orvl::Unit_Write(Out_Unit, "(TR1,A,TR2,9F10.6)", Label_Of(model, atom), Triples(m, 0));
    if (final)
      orvl::Unit_Write(Sum_Unit, "(TR1,A,TR2,3(TR1,2F9.4))", Label_Of(model, atom), m.Value[0], m.Sigma[0], m.Value[1],
                       m.Sigma[1], m.Value[2], m.Sigma[2]);
  }
  if (listed) {
    orvl::Unit_Write(Out_Unit, "(/,2(A,/))", " => Modulated Magnetic moment parameters, shifts, and standard deviations",
                     " Atom         Mx        dMx       sMx        My        dMy       sMy        Mz        dMz       sMz ");
  }
  if (final) {
    orvl::Unit_Write(Sum_Unit, "(/,A,/,/,2(A,/))", " => Modulated Magnetic moment parameters and standard deviations",
                     " Atom        Mx       sMx         My       sMy         Mz       sMz");
  }
  for (std::int32_t i = 1; i <= nat; ++i) {
    const std::int32_t atom = first + i;
    const Atom_Items_Type& it = model.Atom_Data_Set(atom).Items;
    if (!Takes_Part(it)) continue;
    // Every slot from the first harmonic up to NAT_P takes its shift, also those beyond the
    // harmonics that are listed below.
    const Moved_Type m = Shift_Slots(model, lsq, cycle, codes, atom, Atom_Slot::Moment_Harmonic + 1, NAT_P, n_out_of_limits, recorded);
    // The sign of Mag plays no part in the count, and a Mag of 0 lists no harmonic. With h = 8 the
    // positions below reach 47, so m must hold at least 48 slots.
    const std::int32_t h = std::min(std::abs(it.Mag), 8);
    for (std::int32_t j = 1; j <= h; ++j) {
      // Six slots per harmonic, three cosine amplitudes before three sine ones: harmonic 2 has c =
      // 6 and s = 9, hence positions 6 to 8 and 9 to 11.
      const auto c = static_cast<std::size_t>(6 * (j - 1)), s = c + 3;
      if (listed) {
        orvl::Unit_Write(Out_Unit, "(A,TR2,9F10.6,A)", std::string(7, ' '), Triples(m, c), "  <-- Mcos");
        orvl::Unit_Write(Out_Unit, "(A,TR2,9F10.6,A)", std::string(7, ' '), Triples(m, s), "  <-- Msin");
      }
      if (final) {
        orvl::Unit_Write(Sum_Unit, "(TR1,A,TR2,3(F10.6,'(',F9.6,') '),A)", Label_Of(model, atom), m.Value[c], m.Sigma[c],
                         m.Value[c + 1], m.Sigma[c + 1], m.Value[c + 2], m.Sigma[c + 2], "  <-- Mcos");
        orvl::Unit_Write(Sum_Unit, "(TR1,A,TR2,3(F10.6,'(',F9.6,') '),A)", std::string(6, ' '), m.Value[s], m.Sigma[s],
                         m.Value[s + 1], m.Sigma[s + 1], m.Value[s + 2], m.Sigma[s + 2], "  <-- Msin");
      }
    }
  }
}

// Turns a phase into its range of atoms, the count NATM(phase) behind the offset Atom_Offset.
void SUPERSPACE_MOMENT_RESULTS(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                               std::int32_t phase, std::int32_t& n_out_of_limits, bool listed, bool final,
                               Recorded_Flags& recorded) {
  HOMOGENEOUS_MODULATED_MOMENTS(model, lsq, cycle, codes, model.NATM(phase), Atom_Offset(model, phase), n_out_of_limits, listed, final,
                                recorded);
}

}  // namespace ks
