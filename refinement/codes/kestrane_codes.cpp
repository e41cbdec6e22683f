// kestrane_codes.cpp
// Splitting, numbering and composing the refinement codes of the code tables.
#include "refinement/codes/kestrane_codes.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "library/text/fortran_format.hpp"
#include "refinement/codes/code_tables_internal.hpp"
#include "refinement/codes/param_names.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {

namespace {

/// Stores `v` in `field` unless the field holds the same bits already. Most slots of the code
/// tables are zero and stay zero through the numbering: left unwritten, the pages of a table
/// of zero pages that hold them are never taken.
void Store(float& field, float v) {
  // The comparison is on the bits, not the values: -0.0 still replaces 0.0, and a NaN that is
  // already there is not written again.
  if (std::bit_cast<std::uint32_t>(field) != std::bit_cast<std::uint32_t>(v)) field = v;
}
void Store(std::int32_t& field, std::int32_t v) {
  if (field != v) field = v;
}

/// One slot of any code table: its value, its code field and its number, which the
/// magnetic-domain records keep as a real, and where it lies in its table.
struct Slot_Ref {
  float* Value;
  float* Code;
  // One of the two number pointers must be set. Number() and Set_Number() go to Real_Number
  // whenever Int_Number is null, without testing it.
  std::int32_t* Int_Number = nullptr;
  float* Real_Number = nullptr;
  Refined_Slot_Type Where{};

  std::int32_t Number() const { return Int_Number ? *Int_Number : static_cast<std::int32_t>(*Real_Number); }
  // Const because only the slot behind the pointers changes, so the walks can hand out const
  // references and still write to the tables.
  void Set_Number(std::int32_t n) const {
    if (Int_Number)
      Store(*Int_Number, n);
    else
      Store(*Real_Number, static_cast<float>(n));
  }
};

Slot_Ref Ref(Param_Slot_Type& s, Refined_Slot_Type where = {}) { return {&s.Value, &s.Code, &s.Number, nullptr, where}; }

using Table = Refined_Slot_Type::Table;

using code_tables::Atom_Base;
using code_tables::Domain_Count;
using code_tables::Domain_Record;
using code_tables::Phase_Atoms;
using code_tables::Phase_Kvecs;

/// Calls f on the slots of every table in the order of the numbering walk: GLOBAL_PARAMS of
/// every pattern, then for each phase its PHASE_PARAMS, propagation vectors, domain
/// populations and atoms.
template <class F>
void Walk_Slots(Model_Type& model, F&& f) {
  // This order decides which free code gets which number in Number_Free_Codes, so changing it
  // renumbers the parameters of every automatic run. Walk_Naming_Order goes through the same
  // tables in a different order.
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k)
    for (std::int32_t s = 1; s <= NGL; ++s) f(Ref(model.GLOBAL_PARAMS(s, k), {Table::Global, s, k, 0}));
  for (std::int32_t p = 1; p <= model.NPHASE; ++p) {
    for (std::int32_t k = 1; k <= model.NPATTERNS; ++k)
      for (std::int32_t s = 1; s <= MPAR; ++s) f(Ref(model.PHASE_PARAMS(p, s, k), {Table::Phase, p, s, k}));
    for (std::int32_t v = 1; v <= Phase_Kvecs(model, p); ++v)
      for (std::int32_t c = 1; c <= 3; ++c) f(Ref(model.KVEC_PARAMS(p, v, c), {Table::Kvec, p, v, c}));
    if (Magdom_Record_Type* d = Domain_Record(model, p)) {
      const std::int32_t r = model.Phase_Data_Set(p).Items.Magdom_Set;
      // Domain slots are located by the record number, not the phase, and their kind and domain
      // indices count from 0, while the indices of the other tables count from 1. Refined_Fields
      // relies on this.
      for (std::int32_t j = 0; j < Domain_Count(*d); ++j)
        for (std::size_t kind = 0; kind < 2; ++kind)
          f(Slot_Ref{&d->Population[kind][j], &d->Code[kind][j], nullptr, &d->Number[kind][j],
                     {Table::Domain, r, static_cast<std::int32_t>(kind), j}});
    }
    const std::int32_t base = Atom_Base(model, p);
    for (std::int32_t a = 1; a <= Phase_Atoms(model, p); ++a)
      for (std::int32_t s = 1; s <= NAT_P; ++s) f(Ref(model.ATOM_PARAMS(base + a, s), {Table::Atom, base + a, s, 0}));
  }
}

// Zero counts as positive, so a slot with number 2 and multiplier 0 composes to 20, not -20.
float Sign_Of(float m) { return m < 0.0f ? -1.0f : 1.0f; }

/// State of one split.
struct Split_State {
  std::int32_t t = 0;   ///< highest number found
  bool failed = false;  ///< a code beyond MaxPARAM was met
};

void Report_Bad_Code(const Limits_Type& limits, Read_State_Type& read, float code) {
  read.LINE_READ_STATUS = 100;
  read.LINE_READ_MESSAGES = {};
  Set_Read_Error(read, 100, orvl::Fortran_Write("(a,f12.2)", "                        Error in a code: ", code));
  Set_Read_Error(read, 100,
                 orvl::Fortran_Write("(a,i4)", "    The maximum number of parameters is: ", limits.MaxPARAM));
}

// A number outside the table reads as 0, which Split_Slot takes to mean that no value has been
// stored yet.
float Valx(const Limits_Type& limits, const Lsq_Work_Type& lsq, std::int32_t n) {
  return lsq.VALX.Allocated() && n >= 0 && n <= limits.MaxPARAM ? lsq.VALX(n) : 0.0f;
}
void Set_Valx(const Limits_Type& limits, Lsq_Work_Type& lsq, std::int32_t n, float v) {
  if (lsq.VALX.Allocated() && n >= 0 && n <= limits.MaxPARAM) lsq.VALX(n) = v;
}

/// Splits one slot; false when its number exceeds MaxPARAM.
bool Split_Slot(const Limits_Type& limits, Lsq_Work_Type& lsq, Read_State_Type& read_state, const Slot_Ref& s, Split_State& st) {
  const float c = *s.Code;
  // The test is made on the real code, before any conversion to an integer. With MaxPARAM = 500,
  // code 5009 (number 500) passes and 5010 is refused.
  if (std::fabs(c) / 10.0f >= static_cast<float>(limits.MaxPARAM) + 1.0f) {
    Report_Bad_Code(limits, read_state, c);
    st.failed = true;
    return false;
  }
  const Code_Split_Type sp = Split_Code(c);
  st.t = std::max(st.t, sp.Number);
  s.Set_Number(sp.Number);
  // From here on the code field holds only the multiplier. Splitting the slot a second time would
  // read that multiplier as a code word and reset the number to 0, so the tables must be in
  // composed form on entry.
  Store(*s.Code, sp.Multiplier);
  // Among slots that share a number, the first with a positive multiplier gives VALX its value. A
  // later one replaces it only while the entry is still within 1e-6 of zero.
  if (std::fabs(Valx(limits, lsq, sp.Number)) <= 1.0e-6f && sp.Multiplier > 0.0f) Set_Valx(limits, lsq, sp.Number, *s.Value);
  return true;
}

constexpr float Deg = 0.017453292519943295f;

/// Makes the imaginary part of an atom's moment perpendicular to its real part and takes
/// it out of the refinement (phases with Hel = 1).
void Perpendicular_Moment(Model_Type& model, std::int32_t row, Phase_Kind kind, const std::array<float, 3>& cosines) {
  // Returns a reference into the atom table, so assignments through v change the model itself.
  auto v = [&](std::int32_t s) -> float& { return model.ATOM_PARAMS(row, s).Value; };
  // The real part of the moment in the first triple, the imaginary part in the second:
  // Cartesian with Jbt = 1, spherical (modulus, phi, theta) with Jbt = -1.
  constexpr std::int32_t re = Atom_Slot::Moment_1, im = Atom_Slot::Moment_2;
  // The test reads the slot numbers, so the codes of this atom must be split before the call.
  if (kind == Phase_Kind::Magnetic && model.ATOM_PARAMS(row, re + 2).Number != 0) {
    const float ca = cosines[0], cb = cosines[1], cg = cosines[2];
    const float rx = v(re), ry = v(re + 1), rz = v(re + 2), ix = v(im), iy = v(im + 1);
    // The product R.I in the oblique axes is set to zero and solved for the third imaginary
    // component; den gathers the factors of that component. With right angles, R = (1, 2, 2) and I
    // = (2, 1, z) give z = -(2 + 2) / 2 = -2.
    const float den = rz + rx * cb + ry * ca;
    // When den is practically zero the equation does not fix the component, so its value stays as
    // it is; its code is cleared all the same.
    if (std::fabs(den) > 1.0e-12f)
      v(im + 2) = -(rx * ix + ry * iy + (rx * iy + ry * ix) * cg + rz * (ix * cb + iy * ca)) / den;
    // With code and number both zero, the automatic numbering passes the slot over too. Its old
    // number still counts in Split_State::t and becomes a gap if no other slot carries it.
    model.ATOM_PARAMS(row, im + 2).Code = 0.0f;
    model.ATOM_PARAMS(row, im + 2).Number = 0;
  } else if (kind == Phase_Kind::Magnetic_Spherical && model.ATOM_PARAMS(row, re + 1).Number != 0) {
    const float theta = v(re + 2), theta2 = v(im + 2);
    // With polar angles more than 90 degrees apart, no choice of phi makes the two vectors
    // perpendicular. The imaginary part then takes the phi of the real part and a theta 90 degrees
    // larger: 20 and 120 become 20 and 110.
    if (std::fabs(theta - theta2) > 90.0f) {
      v(im + 1) = v(re + 1);
      v(im + 2) = theta + 90.0f;
    } else {
      const float t1 = std::tan(theta * Deg), t2 = std::tan(theta2 * Deg);
      // Perpendicular directions satisfy cos(phi2 - phi1) = -1 / (tan theta1 * tan theta2). With
      // both angles at 45 degrees this is -1 and phi differs by 180. A zero tangent would divide
      // by zero, so the difference is then taken as 90 degrees; the clamp below keeps acos within
      // its domain.
      const float arg = (t1 != 0.0f && t2 != 0.0f) ? -1.0f / (t1 * t2) : 0.0f;
      v(im + 1) = v(re + 1) + std::acos(std::max(-1.0f, std::min(1.0f, arg))) / Deg;
    }
    model.ATOM_PARAMS(row, im + 1).Code = 0.0f;
    model.ATOM_PARAMS(row, im + 1).Number = 0;
  }
}

/// Splits the atom codes of phase p (step 3 of the numbering); false on a bad code.
bool Split_Atom_Codes(const Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, Read_State_Type& read_state, std::int32_t p, Split_State& st) {
  Phase_Items_Type& ph = model.Phase_Data_Set(p).Items;
  std::array<float, 3> cosines{};
  // The angles come from the cell of the phase in pattern 1 and are turned into cosines once for
  // all its atoms.
  if (ph.Hel == Helix_Model::Perpendicular)
    for (std::size_t i = 0; i < 3; ++i)
      cosines[i] = std::cos(model.Phase_Pattern_Data(p, 1).Pattern_Cell[3 + i] * Deg);
  ph.ATOM_LINE_LEVEL = 0;
  const std::int32_t base = Atom_Base(model, p);
  for (std::int32_t a = 1; a <= Phase_Atoms(model, p); ++a) {
    const std::int32_t row = base + a;
    const std::int32_t nt = model.Atom_Data_Set(row).Items.N_t;
    if (nt == 2 || nt == 3) ph.ATOM_LINE_LEVEL = std::max(ph.ATOM_LINE_LEVEL, 1);
    // No maximum is needed here, since 3 is the highest level this function sets; the later steps
    // raise the level but do not lower it.
    if (nt == 4 || nt == 5) ph.ATOM_LINE_LEVEL = 3;
    for (std::int32_t s = 1; s <= NAT_P; ++s) {
      Param_Slot_Type& slot = model.ATOM_PARAMS(row, s);
      // The code is cleared before the split, so that a number written in an idle phase neither
      // raises the highest number nor puts a value in VALX.
      if (ph.PHASE_IDLE) Store(slot.Code, 0.0f);
      if (!Split_Slot(limits, lsq, read_state, Ref(slot), st)) return false;
      if (std::fabs(slot.Value) >= 1.0e-9f && s >= 9 && s <= 11 && ph.Jbt != Phase_Kind::Rigid_Body)
        ph.ATOM_LINE_LEVEL = std::max(ph.ATOM_LINE_LEVEL, 2);
    }
    // Runs after the slot loop because it needs the numbers and the final values of all the moment
    // components of the atom.
    if (ph.Hel == Helix_Model::Perpendicular) Perpendicular_Moment(model, row, ph.Jbt, cosines);
  }
  if (Model_Of(ph.Jbt) == Phase_Kind::Rigid_Body) ph.ATOM_LINE_LEVEL = std::max(ph.ATOM_LINE_LEVEL, 1);
  return true;
}

/// Splits every table (steps 2 to 4); false when a bad code ended the split.
void Split_All(const Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, Read_State_Type& read_state, Split_State& st) {
  // PHASE_IDLE is settled for every phase first, because the split of atoms and vectors below
  // depends on it. With flags of 0 or 1, the sum is 2 only when the phase contributes to the
  // pattern and the pattern is refined; one such pattern is enough to keep the phase active.
  for (std::int32_t p = 1; p <= model.NPHASE; ++p) {
    bool active = false;
    for (std::int32_t k = 1; k <= model.NPATTERNS; ++k)
      active = active || model.Phase_Pattern_Data(p, k).Items.Contribution +
                                 model.Pattern_Data_Set(k).Items.PATTERN_REFINED ==
                             2;
    model.Phase_Data_Set(p).Items.PHASE_IDLE = active ? 0 : 1;
  }
  for (std::int32_t p = 1; p <= model.NPHASE; ++p) {
    const Phase_Items_Type& ph = model.Phase_Data_Set(p).Items;
    if (!Is_Profile_Matching(ph.Jbt)) Split_Atom_Codes(limits, model, lsq, read_state, p, st);
    for (std::int32_t v = 1; v <= Phase_Kvecs(model, p); ++v)
      for (std::int32_t c = 1; c <= 3; ++c) {
        Param_Slot_Type& slot = model.KVEC_PARAMS(p, v, c);
        if (ph.PHASE_IDLE) Store(slot.Code, 0.0f);
        if (!Split_Slot(limits, lsq, read_state, Ref(slot), st)) return;
      }
    if (Magdom_Record_Type* d = Domain_Record(model, p)) {
      const std::int32_t n = Domain_Count(*d);
      if (n >= 1) {
        // One population is always held back from the refinement. With 3 domains, a chiral record
        // keeps up to 2 * 3 - 1 = 5 free codes and any other record 3 - 1 = 2. The codes are
        // cleared before the split so that their numbers are not counted.
        if (d->Chiral) {
          d->Code[1][static_cast<std::size_t>(n - 1)] = 0.0f;
        } else {
          for (std::int32_t j = 0; j < n; ++j) d->Code[1][static_cast<std::size_t>(j)] = 0.0f;
          d->Code[0][static_cast<std::size_t>(n - 1)] = 0.0f;
        }
        for (std::int32_t j = 0; j < n; ++j)
          for (std::size_t kind = 0; kind < (d->Chiral ? 2u : 1u); ++kind)
            if (!Split_Slot(limits, lsq, read_state, {&d->Population[kind][j], &d->Code[kind][j], nullptr, &d->Number[kind][j]}, st))
              return;
      }
    }
  }
  // Profile and pattern slots come after the structural ones. When they share a number with an
  // atom, the atom's value therefore reaches VALX first.
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    const bool excluded = model.Pattern_Data_Set(k).Items.PATTERN_REFINED == 0;
    for (std::int32_t p = 1; p <= model.NPHASE; ++p)
      for (std::int32_t s = 1; s <= MPAR; ++s) {
        Param_Slot_Type& slot = model.PHASE_PARAMS(p, s, k);
        if (excluded) Store(slot.Code, 0.0f);
        if (!Split_Slot(limits, lsq, read_state, Ref(slot), st)) return;
      }
    for (std::int32_t s = 1; s <= NGL; ++s) {
      Param_Slot_Type& slot = model.GLOBAL_PARAMS(s, k);
      if (excluded) Store(slot.Code, 0.0f);
      if (!Split_Slot(limits, lsq, read_state, Ref(slot), st)) return;
    }
  }
}

/// Automatic numbering and the closing of the gaps (steps 7 and 8).
void Number_Free_Codes(const Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, Read_State_Type& read, std::int32_t t) {
  // Element 0 stays unused, so that a parameter number can serve directly as the index.
  std::vector<char> carried(static_cast<std::size_t>(t) + 1, 0);
  Walk_Slots(model, [&](const Slot_Ref& s) {
    const std::int32_t n = s.Number();
    if (n >= 1 && n <= t) carried[static_cast<std::size_t>(n)] = 1;
  });
  std::vector<std::int32_t> holes;
  std::int32_t used = 0;
  for (std::int32_t n = 1; n <= t; ++n) {
    if (carried[static_cast<std::size_t>(n)])
      ++used;
    else
      holes.push_back(n);
  }
  // Gaps are filled in rising order before new numbers are added above t. Say t = 5 and numbers 1,
  // 2 and 5 are in use, so the gaps are 3 and 4. Three free codes then get 3, 4 and 6, and the
  // count is 6.
  std::size_t next_hole = 0;
  std::int32_t last = t;
  std::int32_t fresh = 0;
  bool overflow = false;
  Walk_Slots(model, [&](const Slot_Ref& s) {
    float& m = *s.Code;
    // A free code has number 0 and a multiplier above 0.001 in size. The walk cannot be stopped
    // from inside, so after an overflow the remaining calls return here.
    if (overflow || std::fabs(m) <= 0.001f || s.Number() != 0) return;
    std::int32_t n;
    if (next_hole < holes.size()) {
      n = holes[next_hole++];
    } else {
      if (last >= limits.MaxPARAM) {
        overflow = true;
        return;
      }
      n = ++last;
    }
    // A multiplier larger than 1 in size loses 1 and keeps its sign: 1.5 becomes 0.5 and -1.5
    // becomes -0.5, while 1.0 and 0.5 stay as written.
    if (std::fabs(m) > 1.001f) m = Sign_Of(m) * (std::fabs(m) - 1.0f);
    s.Set_Number(n);
    // The value is written whatever the entry held and whatever the sign of the multiplier, unlike
    // in Split_Slot.
    Set_Valx(limits, lsq, n, *s.Value);
    ++fresh;
  });
  if (overflow) {
    read.LINE_READ_STATUS = 100;
    read.LINE_READ_MESSAGES = {};
    Set_Read_Error(read, 100, " Too many refined parameters for the automatic numbering");
    Set_Read_Error(read, 100,
                   orvl::Fortran_Write("(a,i4)", "    The maximum number of parameters is: ", limits.MaxPARAM));
  }
  if (next_hole >= holes.size()) {
    model.NPAR_REFINED = last;
  } else {
    // Gaps are left over, so the highest numbers move down into them until the numbers run from 1
    // to the count. With 1, 2 and 5 in use and one free code, that code takes 3, the count is 3 +
    // 1 = 4, and the slots of 5 are renumbered 4.
    model.NPAR_REFINED = used + fresh;
    const std::size_t h = holes.size() - next_hole;
    std::size_t i = next_hole;
    for (std::int32_t current = t; current > t - static_cast<std::int32_t>(h) && i < holes.size(); --current) {
      bool matched = false;
      // Every slot that carries the number must move together, or slots that refine as one would
      // come apart. This costs one full walk per number examined.
      Walk_Slots(model, [&](const Slot_Ref& s) {
        if (s.Number() != current) return;
        s.Set_Number(holes[i]);
        if (*s.Code > 0.0f) Set_Valx(limits, lsq, holes[i], *s.Value);
        matched = true;
      });
      // A number that no slot carries is itself a gap, so the target gap is kept for the next
      // number down.
      if (matched) ++i;
    }
  }
  // Keeps the highest number found by the split, which can differ from NPAR_REFINED: in the cases
  // above t is 5 while the counts are 6 and 4.
  model.Maximum_Lcode = t;
}

}  // namespace

Code_Split_Type Split_Code(float code) {
  const float a = std::fabs(code);
  const float q = a / 10.0f;
  // Converting a real beyond the range of a 32-bit integer is undefined, so the number is capped
  // first.
  const std::int32_t n = q >= 2.0e9f ? 2000000000 : static_cast<std::int32_t>(q);
  // The sign goes to the multiplier alone. Code -31.5 gives number 3 and multiplier -1.5; code 30
  // gives number 3 and multiplier 0.
  return {n, Sign_Of(code) * (a - 10.0f * static_cast<float>(n))};
}

// Undoes Split_Code only while |m| is below 10: number 3 with multiplier 12 gives 42, which splits
// into 4 and 2.
float Compose_Code(std::int32_t n, float m) {
  return Sign_Of(m) * (10.0f * static_cast<float>(n) + std::fabs(m));
}

void ASSIGN_PARAMETER_NUMBERS(const Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, Read_State_Type& read_state, Codes_State_Type& codes) {
  // The numbers are given anew: the set of the refined parameters is built again once the
  // names and limits of the new numbers are known.
  codes.REFINED_SET.Clear();
  // Taken before anything else because both fields can be changed below. It marks a run that came
  // in with automatic numbering off and no refined parameters.
  const bool entry_off = !model.RUN_ITEMS.Aut && model.NPAR_REFINED == 0;
  std::int32_t refined = 0;
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k)
    refined += model.Pattern_Data_Set(k).Items.PATTERN_REFINED;
  // Clearing the codes of an unrefined pattern can leave gaps in the numbers, so automatic
  // numbering is switched on to close them.
  if (refined < model.NPATTERNS) model.RUN_ITEMS.Aut = true;
  Split_State st;
  Split_All(limits, model, lsq, read_state, st);
  // Set before the error check, since the split has by then put multipliers into code fields;
  // Code_Multiplier goes by this flag.
  model.CODES_SPLIT = true;
  // Any nonzero status ends the work here, including one that was already set on entry.
  if (read_state.LINE_READ_STATUS != 0) return;
  if (!model.RUN_ITEMS.Aut)
    model.Maximum_Lcode = st.t;
  else
    Number_Free_Codes(limits, model, lsq, read_state, st.t);
  // Puts back the state found on entry; the numbers given to the slots stay in the tables.
  if (entry_off) {
    model.NPAR_REFINED = 0;
    model.RUN_ITEMS.Aut = false;
  }
}

void RESTORE_CODES(Model_Type& model) {
  const bool aut = model.RUN_ITEMS.Aut;
  Walk_Slots(model, [&](const Slot_Ref& s) {
    const std::int32_t n = s.Number();
    // Number 4 with multiplier -0.5 gives -40.5. A slot without a number keeps its multiplier as a
    // free code under automatic numbering and otherwise becomes 0. The tables must be in split
    // form: a second call would add the number again, turning 41 into 81.
    Store(*s.Code, (aut || n != 0) ? Compose_Code(n, *s.Code) : 0.0f);
  });
  model.CODES_SPLIT = false;
}

// Looks at the slot numbers, so it belongs after the numbering. It only ever sets PHASE_FIXED to 1
// and does not reset it for a phase that has refined parameters.
void CHECK_FIXED_PHASES(Model_Type& model) {
  for (std::int32_t p = 1; p <= model.NPHASE; ++p) {
    Phase_Items_Type& ph = model.Phase_Data_Set(p).Items;
    bool refined = false;
    const std::int32_t base = Atom_Base(model, p);
    for (std::int32_t a = 1; a <= Phase_Atoms(model, p) && !refined; ++a)
      for (std::int32_t s = 1; s <= NAT_P; ++s) refined = refined || model.ATOM_PARAMS(base + a, s).Number != 0;
    // For these kinds the further phase parameters count as structural too. They are looked up in
    // pattern 1 only, and the count is cut so that the slot index stays within MPAR.
    if (Model_Of(ph.Jbt) == Phase_Kind::Symmetry_Modes || Model_Of(ph.Jbt) == Phase_Kind::Rigid_Body)
      for (std::int32_t k = 1; k <= std::min(ph.Furth, MPAR - Phase_Slot::Further); ++k)
        refined = refined || model.PHASE_PARAMS(p, Phase_Slot::Further + k, 1).Number != 0;
    if (!refined) ph.PHASE_FIXED = 1;
  }
}

void BUILD_REFINED_SET(const Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq_record, Codes_State_Type& codes) {
  const Lsq_Work_Type& lsq = lsq_record;
  const std::int32_t n = std::max(0, std::min(model.NPAR_REFINED, limits.MaxPARAM));
  // The work arrays may be unallocated or shorter than n; a parameter beyond their end keeps the
  // defaults of its record.
  const auto within = [](const auto& table, std::int32_t k) { return table.Allocated() && k <= table.Upper(0); };
  std::vector<Refined_Parameter_Type> set(static_cast<std::size_t>(n));
  const std::vector<std::optional<Refined_Slot_Type>> named = Naming_Slots(model, n);
  for (std::int32_t k = 1; k <= n; ++k) {
    Refined_Parameter_Type& p = set[static_cast<std::size_t>(k - 1)];
    p.Number = k;
    p.Named = named[static_cast<std::size_t>(k - 1)];
    if (within(lsq.NAMPAR, k)) p.Name = lsq.NAMPAR(k).Text();
    p.Guard.Limited = within(lsq.NUMPAR, k) && lsq.NUMPAR(k) != 0;
    if (within(lsq.VLIM1, k)) p.Guard.Low = lsq.VLIM1(k);
    if (within(lsq.VLIM2, k)) p.Guard.High = lsq.VLIM2(k);
  }
  std::vector<std::pair<Refined_Slot_Type, std::int32_t>> carriers;
  Walk_Slots(model, [&](const Slot_Ref& s) {
    const std::int32_t k = s.Number();
    if (k >= 1 && k <= n) set[static_cast<std::size_t>(k - 1)].Slots.push_back(s.Where);
    // Carriers include slots whose number lies above n, which have no entry in the set. Both lists
    // follow the numbering walk, so the first slot of a parameter need not be the one that names
    // it.
    if (k >= 1) carriers.emplace_back(s.Where, k);
  });
  codes.REFINED_SET.Assign(std::move(set));
  codes.REFINED_SET.Assign_Carriers(std::move(carriers));
}

namespace {

/// The value and code fields of the slot that `slot` stands for.
template <class M>
auto Refined_Fields(M& model, const Refined_Slot_Type& slot) {
  // With a const model the returned pointers are const as well, so one function serves both the
  // reading and the writing accessor. Atom slots are handled after the switch, which gives every
  // path a return value.
  switch (slot.Kind) {
    case Table::Global: {
      auto& s = model.GLOBAL_PARAMS(slot.A, slot.B);
      return std::pair{&s.Value, &s.Code};
    }
    case Table::Phase: {
      auto& s = model.PHASE_PARAMS(slot.A, slot.B, slot.C);
      return std::pair{&s.Value, &s.Code};
    }
    case Table::Kvec: {
      auto& s = model.KVEC_PARAMS(slot.A, slot.B, slot.C);
      return std::pair{&s.Value, &s.Code};
    }
    case Table::Domain: {
      auto& d = model.MAGDOM_PARAMS(slot.A);
      const auto kind = static_cast<std::size_t>(slot.B), j = static_cast<std::size_t>(slot.C);
      return std::pair{&d.Population.at(kind).at(j), &d.Code.at(kind).at(j)};
    }
    case Table::Atom:
      break;
  }
  auto& s = model.ATOM_PARAMS(slot.A, slot.B);
  return std::pair{&s.Value, &s.Code};
}

}  // namespace

float& Refined_Value(Model_Type& model, const Refined_Slot_Type& slot) { return *Refined_Fields(model, slot).first; }

float Refined_Multiplier(const Model_Type& model, const Refined_Slot_Type& slot) {
  return Code_Multiplier(model, *Refined_Fields(model, slot).second);
}

bool Is_Named_Cell(const std::optional<Refined_Slot_Type>& named, std::int32_t phase, std::int32_t pattern) {
  // Only a name taken from the phase table belongs to one phase and pattern; a parameter with no
  // naming slot, or one named from another table, matches every cell.
  return !named || named->Kind != Table::Phase || (named->A == phase && named->C == pattern);
}

float Code_Multiplier(const Model_Type& model, float code) {
  // The code field means different things before and after the split: multiplier 1 of parameter 4
  // is stored as 41 in composed form and as 1 in split form.
  return model.CODES_SPLIT ? code : Split_Code(code).Multiplier;
}

float Slot_Multiplier(const Model_Type& model, const Param_Slot_Type& slot) { return Code_Multiplier(model, slot.Code); }

float Carried_Sigma(const Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq, std::int32_t n,
                    float m) {
  if (n < 1 || !lsq.SVALX.Allocated() || n > lsq.SVALX.Upper(0)) return 0.0f;
  // Without the set of the refined parameters (a model not numbered by this run) the
  // deviation is taken as that of a slot of multiplier 1.
  float named = 1.0f;
  const Refined_Parameter_Type* p = codes.REFINED_SET.Parameter(n);
  if (p && p->Named) {
    // A zero multiplier on the naming slot would divide by zero below, so the factor then stays 1.
    const float a = std::fabs(Refined_Multiplier(model, *p->Named));
    if (a > 0.0f) named = a;
  }
  // SVALX is taken as the deviation of the naming slot and scaled by the ratio of the multipliers.
  // With a naming multiplier of 2, a slot multiplier of 1 and SVALX = 0.04, the result is 0.02.
  return std::fabs(m) / named * lsq.SVALX(n);
}

Estimate_Type Slot_Estimate(const Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq,
                            const Param_Slot_Type& slot) {
  if (slot.Number == 0) return {slot.Value, 0.0f};
  return {slot.Value, Carried_Sigma(model, codes, lsq, slot.Number, Slot_Multiplier(model, slot))};
}

std::int32_t GET_CODE_MAX(Model_Type& model) {
  std::int32_t m = 0;
  // In split form the code fields hold multipliers below 10, whose number part is 0, so the result
  // has meaning only for composed tables.
  Walk_Slots(model, [&](const Slot_Ref& s) { m = std::max(m, Split_Code(*s.Code).Number); });
  return m;
}

}  // namespace ks
