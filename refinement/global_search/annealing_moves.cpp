// annealing_moves.cpp
// How the simulated annealing keeps the model and its configuration in step: the slot
// tables of an annealed phase, the move of one entry along its slots (with the pair rule of
// magnetic-domain populations) and the whole configurations applied, read and drawn.
#include <algorithm>
#include <cmath>
#include <string>

#include "library/numerics/random_deviates.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/annealing_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/global_search/annealing.hpp"
#include "refinement/global_search/search_items.hpp"

namespace ks {
namespace {

/// Items of an atom slot table value: 69 atom + item.
constexpr std::int32_t Atom_Slot_Base = 69;

// The enumerators stand in the order For_Phase_Slots visits them and Build_SA_Slot_Tables searches
// them, so an atom slot is met before a profile slot, and a profile slot before a population.
enum class Slot_Kind { Atom, Phase, Domain };

/// One model slot of the phase as the annealing visits it.
struct Sa_Slot_Type {
  // Value points into the model itself, so a visitor that writes through it changes the model at
  // once; Number and Multiplier are copies taken at the moment of the visit.
  Slot_Kind Kind;
  std::int32_t Index;  ///< table value: 69 atom + item, profile slot, or population slot
  float* Value;
  std::int32_t Number;
  float Multiplier;
};

// Magdom_Set is a 1-based record number. Anything outside 1 to N_MAGDOM_RECORDS gives a null
// pointer, which the callers here take as a phase without domains.
Magdom_Record_Type* Domain_Record(Model_Type& model, std::int32_t phase) {
  const std::int32_t set = model.Phase_Data_Set(phase).Items.Magdom_Set;
  if (set < 1 || set > N_MAGDOM_RECORDS) return nullptr;
  return &model.MAGDOM_PARAMS(set);
}

// The clamp keeps every domain loop and index inside the record's arrays, even when N_Domains is
// negative or too large.
std::int32_t Domain_Count(const Magdom_Record_Type& d) { return std::clamp(d.N_Domains, 0, N_MAGDOM_DOMAINS); }

/// Calls visit(slot) for the slots of one kind of the phase in the visiting order: atoms and
/// their items, profile slots, domains with column 1 before column 2.
template <class Visit>
void For_Kind(Model_Type& model, std::int32_t pattern, std::int32_t phase, std::int32_t offset, std::int32_t nat,
              Slot_Kind kind, Visit visit) {
  // Atom rows count over all phases, so the atoms of this phase are offset + 1 to offset + nat,
  // cut to the rows 1 to NATS.
  if (kind == Slot_Kind::Atom) {
    for (std::int32_t a = std::max(offset + 1, 1); a <= std::min(offset + nat, NATS); ++a)
      for (std::int32_t q = 1; q <= NAT_P; ++q) {
        Param_Slot_Type& p = model.ATOM_PARAMS(a, q);
        // Atom and item are packed into one number: atom 3, item 5 gives 69 * 3 + 5 = 212, and
        // SHIFT_SA_PARAMETER gets them back as 212 / 69 = 3 and 212 % 69 = 5. This holds only
        // while the item stays below 69.
        visit(Sa_Slot_Type{kind, Atom_Slot_Base * a + q, &p.Value, p.Number, Slot_Multiplier(model, p)});
      }
  } else if (kind == Slot_Kind::Phase) {
    for (std::int32_t q = 1; q <= MPAR; ++q) {
      Param_Slot_Type& p = model.PHASE_PARAMS(phase, q, pattern);
      visit(Sa_Slot_Type{kind, q, &p.Value, p.Number, Slot_Multiplier(model, p)});
    }
  } else if (Magdom_Record_Type* d = Domain_Record(model, phase)) {
    const std::int32_t n = Domain_Count(*d);
    for (std::int32_t j = 1; j <= n; ++j)
      for (std::size_t k = 0; k < 2; ++k) {
        const auto u = static_cast<std::size_t>(j - 1);
        // Populations are numbered down column 1 and then down column 2. With n = 3, domain 2 of
        // column 2 has k = 1 and gets the index 2 + 1 * 3 = 5, which Population takes apart again
        // with the same n.
        visit(Sa_Slot_Type{kind, j + static_cast<std::int32_t>(k) * n, &d->Population[k][u],
                           static_cast<std::int32_t>(d->Number[k][u]), search_detail::Domain_Multiplier(d->Code[k][u])});
      }
  }
}

template <class Visit>
void For_Phase_Slots(Model_Type& model, std::int32_t pattern, std::int32_t phase, std::int32_t offset, std::int32_t nat,
                     Visit visit) {
  for (Slot_Kind k : {Slot_Kind::Atom, Slot_Kind::Phase, Slot_Kind::Domain})
    For_Kind(model, pattern, phase, offset, nat, k, visit);
}

std::int32_t Entries(const Model_Type& model, const Lsq_Work_Type& lsq) {
  // Without an ILI table there are no entries. Otherwise Nre is cut to the extent of ILI, so that
  // loops from 1 to the result can read ILI(i) without a further check.
  if (!lsq.ILI.Allocated()) return 0;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(model.RUN_ITEMS.Nre, 0, lsq.ILI.Extent(0)));
}

bool Parameter_In_Tables(const Lsq_Work_Type& lsq, std::int32_t c) { return search_detail::Number_In_Tables(lsq, c); }

[[noreturn]] void Table_Full(const Messages_Type& messages, std::int32_t phase, const char* kind, std::int32_t size) {
  Fatal_Stop(messages, orvl::Fortran_Write("(a,i0,a,a,a,i0,a)", " => The annealing parameters of phase ", phase,
                                               " code more ", kind, " slots than the ", size,
                                               " that the annealing can move"));
}

/// The population of slot m of the record (column 2, domain m - ndom, above ndom).
float& Population(Magdom_Record_Type& d, std::int32_t m) {
  // Undoes the numbering of For_Kind: with n = 3, m = 5 lies above n, so k = 1 and j = 5 - 3 - 1 =
  // 1, the second domain. The caller must make sure that m lies in 1 to 2n, as nothing is checked
  // here.
  const std::int32_t n = Domain_Count(d);
  const std::size_t k = m > n ? 1 : 0;
  const auto j = static_cast<std::size_t>((m > n ? m - n : m) - 1);
  return d.Population[k][j];
}

float Population_Multiplier(const Magdom_Record_Type& d, std::int32_t m) {
  // The index is split exactly as in Population; the two must change together, or a population
  // would move with the multiplier of another one.
  const std::int32_t n = Domain_Count(d);
  const std::size_t k = m > n ? 1 : 0;
  const auto j = static_cast<std::size_t>((m > n ? m - n : m) - 1);
  return search_detail::Domain_Multiplier(d.Code[k][j]);
}

/// The value of table slot `pos` (1-based), 0 outside the table.
std::int32_t At(std::span<const std::int32_t> t, std::int32_t pos) {
  // The tables hold 0 where no slot was entered, so a position outside the table reads the same as
  // an empty one and the callers need one test for both.
  return pos >= 1 && static_cast<std::size_t>(pos) <= t.size() ? t[static_cast<std::size_t>(pos - 1)] : 0;
}

}  // namespace

// Entry i keeps its first slot at position i of the table of its kind, and its further slots
// follow from nre + 1 on. The count is positive for atom slots, negative for profile or domain
// slots and 0 when the phase has none.
void Build_SA_Slot_Tables(Model_Type& model, Lsq_Work_Type& lsq, const Messages_Type& messages,
                          Rigid_Bodies_State_Type& rigid_bodies, std::int32_t pattern, std::int32_t phase,
                          std::int32_t offset, std::int32_t nat) {
  Annealing_State_Type& a = rigid_bodies.Annealing;
  a.SA_ATOM_SLOTS.fill(0);
  a.SA_PHASE_SLOTS.fill(0);
  a.SA_DOMAIN_SLOTS.fill(0);
  const std::int32_t nre = Entries(model, lsq);
  a.SA_SLOT_COUNT.assign(static_cast<std::size_t>(nre), 0);
  // This running position is shared by the three tables and does not restart per kind. With nre =
  // 3, an entry 1 with two atom slots uses atom positions 1 and 4, and an entry 2 with three
  // profile slots then uses profile positions 2, 5 and 6.
  std::int32_t q = nre + 1;
  const auto scan = [&](Slot_Kind kind, auto& table, const char* name, std::int32_t i, std::int32_t c) {
    std::int32_t n = 0;
    For_Kind(model, pattern, phase, offset, nat, kind, [&](const Sa_Slot_Type& s) {
      if (s.Number != c) return;
      const std::int32_t pos = n == 0 ? i : q++;
      // The check comes before the store, and it covers the first slot at position i as well as
      // the appended ones.
      if (pos > static_cast<std::int32_t>(table.size())) Table_Full(messages, phase, name, static_cast<std::int32_t>(table.size()));
      table[static_cast<std::size_t>(pos - 1)] = s.Index;
      ++n;
    });
    return n;
  };
  for (std::int32_t i = 1; i <= nre; ++i) {
    const std::int32_t c = lsq.ILI(i);
    std::int32_t& count = a.SA_SLOT_COUNT[static_cast<std::size_t>(i - 1)];
    // Number 0 must be passed over, since every slot that carries no parameter number would match
    // it.
    if (c == 0) continue;
    if (const std::int32_t n = scan(Slot_Kind::Atom, a.SA_ATOM_SLOTS, "atom", i, c); n > 0) {
      count = n;
      continue;
    }
    // Profile slots are searched only when no atom slot has the number, and populations only when
    // no profile slot has it either, so an entry fills one table at most.
    std::int32_t n = scan(Slot_Kind::Phase, a.SA_PHASE_SLOTS, "profile", i, c);
    if (n == 0) n = scan(Slot_Kind::Domain, a.SA_DOMAIN_SLOTS, "domain", i, c);
    count = -n;
  }
}

// Entries must be shifted in the order 1 to nre with position starting at nre + 1, the order in
// which Build_SA_Slot_Tables appended the further slots. On return delta is the shift really
// applied, and changed tells whether it was cut.
void SHIFT_SA_PARAMETER(Model_Type& model, const Messages_Type& messages, std::int32_t pattern, std::int32_t phase, std::int32_t entry,
                        std::int32_t& position, std::int32_t count, std::span<const std::int32_t> atom_slots,
                        std::span<const std::int32_t> phase_slots, std::span<const std::int32_t> domain_slots,
                        float& delta, bool& changed) {
  changed = false;
  // The sign of count only tells atom slots from the others; which table to use is found from the
  // tables themselves.
  const std::int32_t n = std::abs(count);
  // The entry's slots: its first at `entry`, the further ones from the running position.
  const auto slot = [&](std::span<const std::int32_t> t, std::int32_t k) {
    return k == 0 ? At(t, entry) : At(t, position + k - 1);
  };
  if (At(atom_slots, entry) != 0) {
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t v = slot(atom_slots, k), atom = v / Atom_Slot_Base, item = v % Atom_Slot_Base;
      // An empty or foreign table value decodes to an atom or item out of range and is passed
      // over, without disturbing the position of the slots after it.
      if (atom < 1 || atom > NATS || item < 1 || item > NAT_P) continue;
      Param_Slot_Type& p = model.ATOM_PARAMS(atom, item);
      p.Value += Slot_Multiplier(model, p) * delta;
    }
  } else if (At(phase_slots, entry) != 0) {
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t q = slot(phase_slots, k);
      if (q < 1 || q > MPAR) continue;
      Param_Slot_Type& p = model.PHASE_PARAMS(phase, q, pattern);
      p.Value += Slot_Multiplier(model, p) * delta;
    }
  } else if (const std::int32_t m = At(domain_slots, entry); m != 0) {
    Magdom_Record_Type* d = Domain_Record(model, phase);
    const std::int32_t nd = d ? Domain_Count(*d) : 0;
    if (d != nullptr && nd >= 1 && m <= 2 * nd) {
      float& P = Population(*d, m);
      const float w = Population_Multiplier(*d, m);
      // The last domain's population, in column 2 for a chiral record and column 1 otherwise,
      // gives up what P gains, so the sum of the two stays the same.
      float& B = d->Population[d->Chiral ? 1 : 0][static_cast<std::size_t>(nd - 1)];
      // Halving brings B - w delta back into [0, 1] only from a partner inside it.
      if (!(B >= 0.0f && B <= 1.0f))
        Fatal_Stop(messages, orvl::Fortran_Write("(a,i0,a,f8.4,a)", " => The last magnetic-domain population of phase ",
                                                     phase, " is ", B, ", outside [0, 1]: its domain pair cannot be annealed"));
      // With B = 0.10, w = 1 and delta = 0.30 the partner would become -0.20, then -0.05 with
      // 0.15, and 0.025 with 0.075, which is accepted. P then rises by 0.075, and the caller gets
      // that delta back.
      while (B - w * delta < 0.0f || B - w * delta > 1.0f) {
        delta *= 0.5f;
        changed = true;
      }
      B -= w * delta;
      P += w * delta;
    }
  }
  // The position moves on even when slots were passed over, because the next entry's further slots
  // start after all of this one's.
  if (n > 1) position += n - 1;
}

void Apply_SA_Configuration(Model_Type& model, Lsq_Work_Type& lsq, std::int32_t pattern, std::int32_t phase, std::int32_t offset,
                            std::int32_t nat, std::span<const float> x) {
  // This must come before the loop, which reads IANA(c) as the mark that number c already has its
  // value and shift.
  search_detail::Clear_Assigned(lsq);
  // When x is shorter than the list of entries, the entries beyond its end keep their model
  // values.
  const std::int32_t nre = std::min<std::int32_t>(Entries(model, lsq), static_cast<std::int32_t>(x.size()));
  for (std::int32_t i = 1; i <= nre; ++i) {
    const std::int32_t c = lsq.ILI(i);
    if (!Parameter_In_Tables(lsq, c) || c > lsq.DERIV.Extent(0)) continue;
    For_Phase_Slots(model, pattern, phase, offset, nat, [&](const Sa_Slot_Type& q) {
      if (q.Number != c) return;
      // The first slot met takes the value of x itself, and the others follow by its shift times
      // their multiplier. If x is 0.30 and the first slot holds 0.25, SHF is 0.05, and a second
      // slot at 0.75 with multiplier -1 goes to 0.70.
      if (lsq.IANA(c) == 0) {
        lsq.DERIV(c) = *q.Value;
        lsq.IANA(c) = 1;
        // The shift has to be taken while the slot still holds its old value, so this line stands
        // before the assignment.
        lsq.SHF(c) = x[static_cast<std::size_t>(i - 1)] - *q.Value;
        *q.Value = x[static_cast<std::size_t>(i - 1)];
      } else {
        *q.Value += q.Multiplier * lsq.SHF(c);
      }
    });
  }
}

// Each entry reads the first slot that carries its number, in the same visiting order in which
// Apply_SA_Configuration picks the slot that takes x directly. An entry with no slot in this phase
// reads 0.
std::vector<float> Read_SA_Configuration(Model_Type& model, Lsq_Work_Type& lsq, std::int32_t pattern, std::int32_t phase,
                                         std::int32_t offset, std::int32_t nat) {
  const std::int32_t nre = Entries(model, lsq);
  std::vector<float> x(static_cast<std::size_t>(nre), 0.0f);
  std::vector<bool> found(static_cast<std::size_t>(nre), false);
  For_Phase_Slots(model, pattern, phase, offset, nat, [&](const Sa_Slot_Type& q) {
    if (q.Number == 0) return;
    for (std::int32_t i = 1; i <= nre; ++i) {
      const auto u = static_cast<std::size_t>(i - 1);
      // The found mark keeps later slots of the same number from replacing the first value; their
      // values differ when multipliers or starting values do.
      if (!found[u] && lsq.ILI(i) == q.Number) {
        x[u] = *q.Value;
        found[u] = true;
      }
    }
  });
  return x;
}

std::vector<float> Random_SA_Configuration(Model_Type& model, Lsq_Work_Type& lsq, std::int32_t pattern, std::int32_t phase,
                                           std::int32_t offset, std::int32_t nat) {
  search_detail::Clear_Assigned(lsq);
  const std::int32_t nre = Entries(model, lsq);
  std::vector<float> x(static_cast<std::size_t>(nre), 0.0f);
  std::vector<bool> drawn(static_cast<std::size_t>(nre), false);
  const auto limits = [&](std::int32_t i, float& lo, float& hi) {
    const std::int32_t c = lsq.ILI(i);
    lo = hi = 0.0f;
    // A number outside the tables keeps both limits at 0, so its draw gives 0.
    if (Parameter_In_Tables(lsq, c)) lo = lsq.VLIM1(c), hi = lsq.VLIM2(c);
  };
  if (Magdom_Record_Type* d = Domain_Record(model, phase)) {
    std::vector<std::int32_t> pops;
    for (std::int32_t i = 1; i <= nre; ++i)
      if (lsq.VX(i) > 0.01f) pops.push_back(i);
    if (!pops.empty()) {
      std::vector<float> P;
      // The limits are declared outside the loop because the closing population, which has no
      // entry in pops, is drawn with those left by the last pass.
      float lo = 0.0f, hi = 0.0f;
      for (std::int32_t i : pops) {
        limits(i, lo, hi);
        P.push_back(lo + orvl::Random_Uniform() * (hi - lo));
      }
      P.push_back(lo + orvl::Random_Uniform() * (hi - lo));  // limits of the last population entry
      float sum = 0.0f;
      for (float p : P) sum += p;
      // Dividing by the sum makes the populations add up to 1: draws of 0.2, 0.6 and a closing 0.8
      // become 0.125, 0.375 and 0.5. A sum of 0 leaves them undivided.
      if (sum > 0.0f)
        for (float& p : P) p /= sum;
      const std::int32_t nd = Domain_Count(*d);
      for (std::size_t k = 0; k < pops.size(); ++k) {
        const std::int32_t i = pops[k];
        for (std::int32_t j = 1; j <= nd; ++j)
          for (std::size_t col = 0; col < 2; ++col)
            if (static_cast<std::int32_t>(d->Number[col][static_cast<std::size_t>(j - 1)]) == lsq.ILI(i))
              d->Population[col][static_cast<std::size_t>(j - 1)] = P[k];
        x[static_cast<std::size_t>(i - 1)] = P[k];
        drawn[static_cast<std::size_t>(i - 1)] = true;
      }
      // The closing population goes to the same element that SHIFT_SA_PARAMETER uses as the
      // partner.
      if (nd >= 1) d->Population[d->Chiral ? 1 : 0][static_cast<std::size_t>(nd - 1)] = P.back();
    }
  }
  for (std::int32_t i = 1; i <= nre; ++i) {
    // Drawing these again would undo the scaling to a sum of 1.
    if (drawn[static_cast<std::size_t>(i - 1)]) continue;
    float lo = 0.0f, hi = 0.0f;
    limits(i, lo, hi);
    x[static_cast<std::size_t>(i - 1)] = lo + orvl::Random_Uniform() * (hi - lo);
  }
  // Populations set above already equal their x, so an entry whose first slot is one of them gets
  // a shift of 0 here.
  Apply_SA_Configuration(model, lsq, pattern, phase, offset, nat, x);
  return x;
}

}  // namespace ks
