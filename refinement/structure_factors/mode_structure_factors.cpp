// mode_structure_factors.cpp
// Structure factors of symmetry-mode phases: the geometry built from the amplitudes, the
// crystal structure factor at that geometry with the chain rule to the amplitudes, and the
// entries on the parameter store that the integrated intensities call.
#include "refinement/structure_factors/mode_structure_factors.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_codes.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/structure_factors/magnetic_structure_factors.hpp"
#include "refinement/structure_factors/structure_factor_entries.hpp"
#include "refinement/structure_factors/structure_factors_phases.hpp"

namespace ks {

// Turns mode amplitudes into atom positions, feeds these to the stored-reflection structure factor
// and spreads the position derivatives back over the amplitudes. The geometry is kept per phase in
// the structure factor state, and a flag in the cycle state says whether it is built; clearing the
// flag forces a rebuild. Set_Mode_Phase numbers the parameters locally and Mode_Structure_Factor
// undoes this, so both need the same geometry. STFAC_MODES_ND goes its own way without
// derivatives, with a separate geometry and flag, and takes scattering factors from the table of
// SET_ATOM_REFL_TABLE when that covers the reflection.
bool Same_Mode_Label(const std::string& a, const std::string& b) {
  // Both labels are trimmed and then padded or cut to one width, so "Fe1" and "Fe1   " agree.
  return orvl::Pad_Text(orvl::Trim_Text(a), 6) == orvl::Pad_Text(orvl::Trim_Text(b), 6);
}

Mode_Amplitude_Type Mode_Amplitude(const Model_Type& model, std::int32_t phase, std::int32_t k) {
  Mode_Amplitude_Type a;
  // An amplitude outside the slots yields the zero defaults, which callers read as no shift and no
  // refined parameter.
  if (k < 1 || Phase_Slot::Further + k > MPAR) return a;
  const Param_Slot_Type& s = model.PHASE_PARAMS(phase, Phase_Slot::Further + k, 1);
  a.Value = s.Value;
  a.Number = s.Number;
  // The multiplier is looked up for refined amplitudes only; Number 0 goes with Mult 0.
  a.Mult = a.Number != 0 ? Full_Slot_Multiplier(model, s) : 0.0f;
  return a;
}

// Starts each coordinate at its parent value and adds amplitude times coefficient times vector
// component for each matching record. The table DPOS keeps the bare factor of each refined
// amplitude; the amplitude's multiplier is left out here and applied in Mode_Structure_Factor.
void Build_Mode_Positions(const Model_Type& model, std::int32_t phase, std::int32_t offset, std::int32_t nat,
                          bool derivatives, Mode_Geometry_Type& g) {
  const Phase_Data_Type& d = model.Phase_Data_Set(phase);
  // The clamp keeps Further + k within the MPAR slots for every k up to n, and turns a negative
  // count into no modes.
  const std::int32_t n = std::clamp(d.Items.N_Modes, 0, MPAR - Phase_Slot::Further);
  nat = std::max(nat, 0);
  g.N_Amplitudes = n;
  g.XYZ.assign(static_cast<std::size_t>(nat), {});
  // Rows are position components and columns are amplitudes, n to a row. Without derivatives the
  // table is left empty, which Set_Mode_Phase tests before it links any component to the
  // amplitudes.
  g.DPOS.assign(derivatives ? static_cast<std::size_t>(3 * nat) * static_cast<std::size_t>(n) : 0u, 0.0f);
  std::vector<Mode_Amplitude_Type> amp(static_cast<std::size_t>(n));
  // The amplitudes are read once, before the parallel loop, which then only reads them.
  for (std::int32_t k = 1; k <= n; ++k) amp[static_cast<std::size_t>(k - 1)] = Mode_Amplitude(model, phase, k);
  // Each atom writes only its own entries: the same numbers on any number of threads.
#pragma omp parallel for schedule(static) if (nat >= Mode_Parallel_Atoms)
  for (std::int32_t m = 0; m < nat; ++m) {
    // Atoms count from 1 in the model and from 0 in the geometry: with offset 10, m = 0 is atom
    // 11.
    const std::int32_t a = offset + m + 1;
    const std::string& label = model.Atom_Data_Set(a).Label;
    std::array<float, 3>& x = g.XYZ[static_cast<std::size_t>(m)];
    for (std::int32_t w = 0; w < 3; ++w) {
      x[static_cast<std::size_t>(w)] = model.ATOM_PARAMS(a, Atom_Slot::X + w).Value;
      for (const V_Mode_Line_Type& v : d.V_MODES) {
        // Nm is tested before it indexes amp or DPOS, so a record naming an amplitude beyond n is
        // skipped.
        if (v.Nm < 1 || v.Nm > n || !Same_Mode_Label(v.Atm, label)) continue;
        const float c = v.Coeff * (w == 0 ? v.Vx : w == 1 ? v.Vy : v.Vz);
        const Mode_Amplitude_Type& A = amp[static_cast<std::size_t>(v.Nm - 1)];
        // For example, a parent coordinate of 0.25, amplitude 0.1, coefficient 0.5 and vector
        // component 0.2 give c = 0.1 and a new coordinate of 0.26.
        x[static_cast<std::size_t>(w)] += A.Value * c;
        // A fixed amplitude still moves the atom but leaves its derivative at zero. The entry is
        // summed because several records may join the same atom and amplitude. With n = 4, m = 2,
        // w = 1 and Nm = 3 the index is (6 + 1) * 4 + 2 = 30.
        if (derivatives && A.Number != 0)
          g.DPOS[static_cast<std::size_t>((3 * m + w) * n + v.Nm - 1)] += c;
      }
    }
  }
}

// Copies the atoms, moves them to the built positions and swaps their parameter numbers for
// compact local ones, so that the derivative buffer of a reflection is as long as the phase needs
// and not as long as the whole parameter list.
void Set_Mode_Phase(const Model_Type& model, std::int32_t phase, const std::vector<Sf_Atom_Type>& atoms,
                    const Mode_Geometry_Type& g, bool derivatives, bool full_multipliers, Mode_Phase_Type& mp) {
  mp.Atoms = atoms;
  mp.Global.clear();
  mp.Position_Local.assign(atoms.size(), {0, 0, 0});
  const std::int32_t n = g.N_Amplitudes;
  mp.Amp_Number.assign(static_cast<std::size_t>(n), 0);
  mp.Amp_Mult.assign(static_cast<std::size_t>(n), 0.0f);
  bool any_amplitude = false;
  for (std::int32_t k = 1; k <= n; ++k) {
    const Mode_Amplitude_Type A = Mode_Amplitude(model, phase, k);
    mp.Amp_Number[static_cast<std::size_t>(k - 1)] = A.Number;
    // With the sign form, the size of the multiplier is dropped: -0.5 becomes -1 and 0.5 becomes
    // 1. An unrefined amplitude gets 1 here, which has no effect because its number 0 is skipped
    // later.
    mp.Amp_Mult[static_cast<std::size_t>(k - 1)] = full_multipliers ? A.Mult : (A.Mult < 0.0f ? -1.0f : 1.0f);
    any_amplitude = any_amplitude || A.Number != 0;
  }
  // Local numbers: one per refined parameter of the atoms, one per position component that
  // has no parameter of its own but may be moved by a refined amplitude.
  std::vector<std::int32_t> local_of;  // parameter number -> local number
  // Hands out local numbers in order of first appearance, 0 in local_of meaning not yet met. Codes
  // 7, 3, 7 become 1, 2, 1 and Global becomes {7, 3}, so slots sharing a parameter also share a
  // local derivative.
  const auto local = [&](std::int32_t number) {
    if (number >= static_cast<std::int32_t>(local_of.size())) local_of.resize(static_cast<std::size_t>(number) + 1, 0);
    std::int32_t& l = local_of[static_cast<std::size_t>(number)];
    if (l == 0) {
      mp.Global.push_back(number);
      l = static_cast<std::int32_t>(mp.Global.size());
    }
    return l;
  };
  for (std::size_t m = 0; m < mp.Atoms.size(); ++m) {
    Sf_Atom_Type& at = mp.Atoms[m];
    if (m < g.XYZ.size())
      for (std::int32_t w = 0; w < 3; ++w)
        at.P(Atom_Slot::X + w) = g.XYZ[m][static_cast<std::size_t>(w)];
    // This must come before the position components are linked below: the codes have to be local
    // by then, and the numbers given to linked components must not be passed through local()
    // again.
    for (std::size_t q = 0; q < at.Code.size(); ++q)
      if (at.Code[q] > 0) at.Code[q] = local(at.Code[q]);
    // Without a derivative table or a refined amplitude there is nothing to pass on, and
    // Position_Local stays 0 for the atom.
    if (!derivatives || !any_amplitude || g.DPOS.empty()) continue;
    for (std::size_t w = 0; w < 3; ++w) {
      if (at.Code[w] != 0) continue;
      // The 0 marks a local number without a parameter of its own; the copy into the global
      // derivatives skips it, and the chain rule picks it up through Position_Local.
      mp.Global.push_back(0);
      at.Code[w] = static_cast<std::int32_t>(mp.Global.size());
      // A unit multiplier leaves the plain derivative by the coordinate; the amplitude's own
      // multiplier comes in with the chain rule.
      at.Mult[w] = 1.0f;
      mp.Position_Local[m][w] = at.Code[w];
    }
  }
}

// Evaluates the reflection with local derivatives, then adds them to the global vector in two
// steps: directly for the atoms' own parameters, and through DPOS for the components moved by
// amplitudes. The geometry must be the one given to Set_Mode_Phase, since Position_Local refers to
// its rows.
float Mode_Structure_Factor(const Limits_Type& limits, const Model_Type& model, Reflections_Type& reflections,
                            std::int32_t p, std::int32_t r, const Crystal_Phase_Type& cp, const Mode_Phase_Type& mp,
                            const Mode_Geometry_Type& g, const std::array<float, 3>& h, float s2,
                            std::span<float> deriv, Crystal_Sf_Work_Type& work) {
  Crystal_Phase_Type ph = cp;
  ph.Atoms = mp.Atoms;
  if (deriv.empty() || mp.Global.empty()) {
    // With nowhere to put derivatives, or none to form, the count of refined parameters is zeroed
    // in the local copy; the caller's phase is untouched.
    ph.N_REFINED = 0;
    return Stored_Reflection_Structure_Factor(limits, model, reflections, p, r, ph, h, s2, false, {}, work);
  }
  // Zeroed for each reflection, so the additions below carry this reflection alone.
  std::vector<float> local(mp.Global.size(), 0.0f);
  const float I = Stored_Reflection_Structure_Factor(limits, model, reflections, p, r, ph, h, s2, false, local, work);
  for (std::size_t i = 0; i < local.size(); ++i) {
    const std::int32_t n = mp.Global[i];
    // Contributions are added, not assigned, so the caller decides when deriv is cleared. Numbers
    // of 0 or beyond the vector are dropped.
    if (n >= 1 && static_cast<std::size_t>(n) <= deriv.size()) deriv[static_cast<std::size_t>(n - 1)] += local[i];
  }
  const std::int32_t na = g.N_Amplitudes;
  for (std::size_t m = 0; m < mp.Position_Local.size(); ++m)
    for (std::size_t w = 0; w < 3; ++w) {
      const std::int32_t l = mp.Position_Local[m][w];
      // A nonzero number is set only when DPOS was filled, so the row address taken below lies
      // inside the table.
      if (l == 0) continue;
      const float G = local[static_cast<std::size_t>(l - 1)];
      const float* dpos = &g.DPOS[(3 * m + w) * static_cast<std::size_t>(na)];
      for (std::int32_t J = 0; J < na; ++J) {
        const std::int32_t n = mp.Amp_Number[static_cast<std::size_t>(J)];
        if (n >= 1 && static_cast<std::size_t>(n) <= deriv.size())
          deriv[static_cast<std::size_t>(n - 1)] += mp.Amp_Mult[static_cast<std::size_t>(J)] * dpos[J] * G;
      }
    }
  return I;
}

namespace {

/// The phase's geometry of the routine with derivatives, rebuilt when its flag is cleared.
/// The derivative table is built whenever parameters are refined, so that any later call
/// with derivatives finds it.
const Mode_Geometry_Type& Ready_Geometry(const Model_Type& model, Cycle_State_Type& cycle,
                                         Structure_Factors_State_Type& structure_factors, std::int32_t phase,
                                         std::int32_t offset, std::int32_t nat) {
  Mode_Geometry_Type& g = structure_factors.Modes.Geometry[static_cast<std::size_t>(phase)];
  // The offset and atom count matter only when the flag is clear; later calls get the stored
  // geometry whatever they pass.
  if (cycle.MODES_READY(phase) == 0) {
    Build_Mode_Positions(model, phase, offset, nat, model.NPAR_REFINED != 0, g);
    cycle.MODES_READY(phase) = 1;
  }
  return g;
}

/// The parameter number of every amplitude of the phase, for the standard deviations of the
/// files written from the modes.
void Record_Amplitude_Numbers(Model_Type& model, std::int32_t phase) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  // The length follows Furth, while the geometry takes N_Modes, so this list and Amp_Number may
  // differ in length.
  const std::int32_t n = std::clamp(d.Items.Furth, 0, MPAR - Phase_Slot::Further);
  d.Mode_Amp_Number.assign(static_cast<std::size_t>(n), 0);
  for (std::int32_t k = 1; k <= n; ++k)
    d.Mode_Amp_Number[static_cast<std::size_t>(k - 1)] = Mode_Amplitude(model, phase, k).Number;
}

// Checks the indices before they reach the stores. An empty phase passes; the limit on Offset +
// Nat keeps each atom number Offset + m within NATS.
bool Call_Ok(const Model_Type& model, const Sf_Reflection_Call_Type& c) {
  return c.Pattern >= 1 && c.Pattern <= NPATT && c.Phase >= 1 && c.Phase <= NPHT && c.Nat >= 0 && c.Offset >= 0 &&
         c.Offset + c.Nat <= NATS && model.NPHASE >= c.Phase;
}

}  // namespace

// Clears the flag, rebuilds the geometry and leaves the flag set, so that later STFAC_MODES calls
// reuse these positions until it is cleared again.
void Load_Cycle_Mode_Phase(Model_Type& model, Cycle_State_Type& cycle, Structure_Factors_State_Type& structure_factors,
                           std::int32_t phase, std::int32_t offset, bool derivatives,
                           const std::vector<Sf_Atom_Type>& atoms, Mode_Phase_Type& mp) {
  Record_Amplitude_Numbers(model, phase);
  // Each pass of the cycle reads the amplitudes afresh, as it reads the atoms.
  cycle.MODES_READY(phase) = 0;
  mp.Geometry = Ready_Geometry(model, cycle, structure_factors, phase, offset, static_cast<std::int32_t>(atoms.size()));
  // The geometry passed in is a member of the mp being filled. This works because Set_Mode_Phase
  // does not write mp.Geometry.
  Set_Mode_Phase(model, phase, atoms, mp.Geometry, derivatives, true, mp);
}

// Computes one reflection from the parameter store: check the call, fetch or build the geometry,
// load the atoms, renumber them, then evaluate. The atom view and work area belong to the shared
// state and are overwritten by each call, so calls on one state must not overlap.
void STFAC_MODES(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
                 const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
                 const Messages_Type& messages, Structure_Factors_State_Type& structure_factors,
                 const Sf_Reflection_Call_Type& c, float& result) {
  result = 0.0f;
  if (!Call_Ok(model, c)) return;
  const Phase_Data_Type& pd = model.Phase_Data_Set(c.Phase);
  // Derivatives need refined parameters, a least-squares run and a phase that is not held fixed.
  const bool derivatives = model.NPAR_REFINED != 0 && Is_Least_Squares(model.RUN_ITEMS.Cry) && pd.Items.PHASE_FIXED == 0;
  const Mode_Geometry_Type& g = Ready_Geometry(model, cycle, structure_factors, c.Phase, c.Offset, c.Nat);
  std::vector<Sf_Atom_Type>& atoms = structure_factors.Store_Atom_View;
  Store_Atoms(model, c.Pattern, c.Offset, c.Nat, atoms, derivatives);
  Mode_Phase_Type mp;
  // Multipliers enter by sign only here, whereas Load_Cycle_Mode_Phase asks for the full ones.
  Set_Mode_Phase(model, c.Phase, atoms, g, derivatives, false, mp);
  Crystal_Phase_Type cp = Store_Crystal_Phase(model, cycle_setup, cycle, messages, structure_factors, c.Pattern, c.Phase, c.Nsym, c.Cen);
  if (!derivatives) cp.N_REFINED = 0;
  // An unallocated derivative vector becomes an empty span, and Mode_Structure_Factor then returns
  // the intensity alone.
  const std::span<float> deriv =
      derivatives && lsq.DERIV.Allocated() ? lsq.DERIV.Elements() : std::span<float>();
  result = Mode_Structure_Factor(limits, model, reflections, c.Pattern, c.Reflection, cp, mp, g, c.H, c.S2, deriv,
                                 structure_factors.Store_Work);
}

float Species_Scattering_Factor(const Species_Slots_Type& sl, std::int32_t nsc, Data_Job jtyp, std::int32_t k,
                                float s2) {
  if (k < 1 || k > N_SPE) return 0.0f;
  // With nsc = -3, slots 1 to 3 may use tables, and a slot whose table has no points falls through
  // to the analytic form.
  if (nsc < 0 && k <= -nsc && sl.Tab_N(k) > 0) {
    float v = 0.0f;
    // The table is entered at 2000 times sin(theta)/lambda: s2 = 0.04 gives 0.2 and so 400.
    Interp_FF_Table(sl, 2000.0f * std::sqrt(s2), k, v);
    return v + sl.Fp(k);
  }
  return sf_detail::Analytic_Factor(sl, k, s2, jtyp);
}

namespace {

/// f + f' of atom a in pattern p at s2 (0 without a species slot), as the crystal structure
/// factor forms it; and its magnetic form factor (nothing without a magnetic slot).
float Atom_Scattering(const Model_Type& model, const Structure_Factors_State_Type& sf, std::int32_t p, std::int32_t phase, std::int32_t a, float s2) {
  return Species_Scattering_Factor(sf.SPECIES_SLOTS(p), model.Pattern_Data_Set(p).Items.Nsc,
                                   model.Phase_Pattern_Data(phase, p).Items.Jtyp, model.Atom_Pattern_Items(a, 1, p).I, s2);
}

std::optional<float> Atom_Magnetic_Factor(const Model_Type& model, const Structure_Factors_State_Type& sf, std::int32_t p, std::int32_t a, float s2) {
  const std::int32_t k = model.Atom_Pattern_Items(a, 2, p).I;
  // (an object's negative slot has no magnetic form factor)
  if (k < 1 || k > N_SPE) return std::nullopt;
  const Species_Slots_Type& sl = sf.SPECIES_SLOTS(p);
  const std::int32_t nsc = model.Pattern_Data_Set(p).Items.Nsc;
  if (nsc < 0 && k <= -nsc) {
    float v = 0.0f;
    Interp_FF_Table(sl, 2000.0f * std::sqrt(s2), k, v);
    return v;
  }
  const auto& c = sl.Coef(k);
  // Three Gaussians in s2 plus a constant; at s2 = 0 the value is c[0] + c[2] + c[4] + c[6].
  return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) + c[6];
}

void Table_Refusal(const Messages_Type& messages, Structure_Factors_State_Type& sf, std::int64_t entries) {
  const std::string first =
      orvl::Fortran_Write("(a,i0)", "W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF =", entries);
  WRITE_MESSAGE(messages, first);
  WRITE_MESSAGE(messages, " To overcome this problem increase MaxPOINT above NATM x NREF in kestrane.dim");
  sf.Structure_Factor_Error = true;
  sf.Structure_Factor_Error_Text = " " + first;
  // The stored text is cut to 150 characters; the messages written above are not.
  if (sf.Structure_Factor_Error_Text.size() > 150) sf.Structure_Factor_Error_Text.resize(150);
}

}  // namespace

// Fills the factors reflection by reflection so that STFAC_MODES_ND can look them up. The size is
// checked before anything is allocated, and the identifying fields are set only once the range is
// accepted.
void SET_ATOM_REFL_TABLE(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections,
                         const Messages_Type& messages, Structure_Factors_State_Type& structure_factors, std::int32_t p,
                         std::int32_t phase, std::int32_t offset, std::int32_t last, std::int32_t first,
                         const std::array<std::array<float, 3>, 3>& M) {
  Atom_Refl_Table_Type& t = structure_factors.Modes.Atom_Refl;
  if (p < 1 || p > NPATT || phase < 1 || phase > NPHT) return;
  const std::int32_t nat = std::max(model.NATM(phase), 0);
  const std::int64_t nref = static_cast<std::int64_t>(last) - first + 1;
  // Formed in 64 bits, since the product can pass the 32-bit range: 50000 atoms by 100000
  // reflections is 5000000000. A reversed range counts as no entries.
  const std::int64_t entries = static_cast<std::int64_t>(nat) * std::max<std::int64_t>(nref, 0);
  if (entries > limits.MaxPOINT) {
    Table_Refusal(messages, structure_factors, entries);
    return;
  }
  // Emptied before the range checks, so a rejected range does not leave the table of an earlier
  // call in place.
  t = Atom_Refl_Table_Type{};
  if (last < first || offset < 0 || offset + nat > NATS || !reflections.IREFS.Allocated() || first < 1 ||
      last > reflections.IREFS.Upper(0))
    return;
  t.Pattern = p;
  t.Phase = phase;
  t.First = first;
  t.Last = last;
  t.Nat = nat;
  t.F.assign(static_cast<std::size_t>(entries), 0.0f);
  t.Fm.assign(static_cast<std::size_t>(entries), 0.0f);
  std::size_t e = 0;
  // Runs downwards from last, and the lookup in STFAC_MODES_ND depends on this order. With Last =
  // 10 and 4 atoms, atom 3 of reflection 8 sits at (10 - 8) * 4 + 2 = 10.
  for (std::int32_t r = last; r >= first; --r) {
    const Reflection_Code_Type code = Decode_Reflection(reflections.IREFS(r, p));
    std::array<float, 3> v{static_cast<float>(code.H), static_cast<float>(code.K), static_cast<float>(code.L)};
    const std::int32_t j = reflections.IHKL.Allocated() ? reflections.IHKL(r, p) : 0;
    // A valid j adds that propagation vector to the integer indices, so s2 belongs to the
    // satellite position; otherwise the indices stand alone.
    if (j >= 1 && j <= N_EQ)
      for (std::int32_t w = 0; w < 3; ++w) v[static_cast<std::size_t>(w)] += model.KVEC_PARAMS(phase, j, w + 1).Value;
    // Only the upper triangle is read, so its cross terms must already hold both halves. For a
    // cubic cell of edge 4, M[0][0] is 0.0625 and reflection 2 0 0 gives 0.25 * 0.0625 * 4 =
    // 0.0625.
    const float s2 = 0.25f * (M[0][0] * v[0] * v[0] + M[0][1] * v[0] * v[1] + M[0][2] * v[0] * v[2] +
                              M[1][1] * v[1] * v[1] + M[1][2] * v[1] * v[2] + M[2][2] * v[2] * v[2]);
    for (std::int32_t m = 1; m <= nat; ++m, ++e) {
      t.F[e] = Atom_Scattering(model, structure_factors, p, phase, offset + m, s2);
      // Atoms without a magnetic factor keep the 0 set at allocation; e still advances, which
      // keeps F and Fm in step.
      if (const auto fm = Atom_Magnetic_Factor(model, structure_factors, p, offset + m, s2)) t.Fm[e] = *fm;
    }
  }
}

// Sums the structure factor directly over atoms and operators at the mode positions. Depending on
// the reflection list it either adds stored partial sums from ASFA and BSFA or writes its own
// there, then forms the intensity.
void STFAC_MODES_ND(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                    Cycle_State_Type& cycle, const Messages_Type& messages,
                    Structure_Factors_State_Type& structure_factors, const Sf_Reflection_Call_Type& c, float& result) {
  result = 0.0f;
  if (!Call_Ok(model, c)) return;
  // Positions of its own, rebuilt when its own flag is cleared.
  Mode_Geometry_Type& g = structure_factors.Modes.Geometry_ND[static_cast<std::size_t>(c.Phase)];
  if (cycle.MODES_ND_READY(c.Phase) == 0) {
    Build_Mode_Positions(model, c.Phase, c.Offset, c.Nat, false, g);
    cycle.MODES_ND_READY(c.Phase) = 1;
  }
  const Atom_Refl_Table_Type& t = structure_factors.Modes.Atom_Refl;
  // The table is used only if pattern, phase and atom count agree and the reflection is in its
  // range; otherwise each factor is computed at c.S2.
  const bool in_table = t.Pattern == c.Pattern && t.Phase == c.Phase && t.Nat == c.Nat && c.Reflection >= t.First &&
                        c.Reflection <= t.Last;
  const Crystal_Phase_Type cp = Store_Crystal_Phase(model, cycle_setup, cycle, messages, structure_factors, c.Pattern, c.Phase, c.Nsym, c.Cen);
  std::vector<Crystal_Sf_Work_Type::Operator> ops;
  sf_detail::Prepare_Operators(cp, c.H, ops);
  const Species_Slots_Type& sl = structure_factors.SPECIES_SLOTS(c.Pattern);
  const bool acentric = c.Cen == 1;
  float S1 = 0.0f, S2 = 0.0f, S3 = 0.0f, S4 = 0.0f;
  for (std::int32_t m = 1; m <= c.Nat; ++m) {
    const std::int32_t a = c.Offset + m;
    const float tiso = std::exp(-model.ATOM_PARAMS(a, Atom_Slot::Biso).Value * c.S2);
    const float f = in_table ? t.F[static_cast<std::size_t>((t.Last - c.Reflection) * t.Nat + m - 1)]
                             : Atom_Scattering(model, structure_factors, c.Pattern, c.Phase, a, c.S2);
    const std::int32_t k = std::abs(model.Atom_Pattern_Items(a, 1, c.Pattern).I);
    const float fpp = k >= 1 && k <= N_SPE ? sl.Fpp(k) : 0.0f;
    std::array<float, 6> beta{};
    for (std::int32_t q = 0; q < 6; ++q) beta[static_cast<std::size_t>(q)] = model.ATOM_PARAMS(a, Atom_Slot::Beta11 + q).Value;
    const std::array<float, 3>& x = g.XYZ[static_cast<std::size_t>(m - 1)];
    float C = 0.0f, S = 0.0f;
    for (const auto& op : ops) {
      float e = 0.0f;
      for (std::size_t q = 0; q < 6; ++q) e += beta[q] * op.P[q];
      const float T = std::exp(-e);
      // Summed in double and reduced to a fraction of a turn before scaling, which keeps precision
      // at high indices: 3.25 turns becomes 0.25 and -0.25 becomes 0.75.
      const double turns = static_cast<double>(op.H[0]) * x[0] + static_cast<double>(op.H[1]) * x[1] +
                           static_cast<double>(op.H[2]) * x[2] + op.HT;
      const double phi = 2.0 * M_PI * (turns - std::floor(turns));
      C += T * static_cast<float>(std::cos(phi));
      // Without acentric the sine sums are skipped, so S3 and S4 gather nothing from the atoms.
      if (acentric) S += T * static_cast<float>(std::sin(phi));
    }
    // Occupancy and the isotropic factor do not depend on the operator, so they multiply the
    // finished sums once.
    const float gw = model.ATOM_PARAMS(a, Atom_Slot::Occ).Value * tiso;
    // S1 and S3 carry f + f' with cosine and sine, S2 and S4 carry f'' with the same. The real
    // part of the structure factor is S1 - S4 and the imaginary part S3 + S2.
    S1 += f * gw * C;
    S2 += fpp * gw * C;
    if (acentric) {
      S3 += f * gw * S;
      S4 += fpp * gw * S;
    }
  }
  const Phase_Pattern_Items_Type& pp = model.Phase_Pattern_Data(c.Phase, c.Pattern).Items;
  const bool stored = reflections.ASFA.Allocated() && c.Reflection >= 1 && c.Reflection <= reflections.ASFA.Upper(0) &&
                      c.Pattern <= reflections.ASFA.Upper(1);
  // For these two lists the arrays are input: their contents join the f + f' sums and are not
  // overwritten.
  if (pp.Irf == Reflection_List::File_Structure_Factors || pp.Irf == Reflection_List::Integrated_Partial) {
    if (stored) {
      S1 += reflections.ASFA(c.Reflection, c.Pattern);
      S3 += reflections.BSFA(c.Reflection, c.Pattern);
    }
  } else if (stored) {
    reflections.ASFA(c.Reflection, c.Pattern) = S1 - S4;
    reflections.BSFA(c.Reflection, c.Pattern) = S3 + S2;
  }
  float Q = S1 * S1 + S2 * S2 + S3 * S3 + S4 * S4;
  // The plain sum of squares is the mean over a Friedel pair; the cross term turns it into the
  // value for this reflection alone. With S1 to S4 = 3, 1, 2, 1 the sum is 15 and the term -2,
  // giving 13 = (3 - 1)^2 + (2 + 1)^2.
  if (Is_Integrated_List(pp.Irf) && Is_Separate_Reflections(pp.INT_DATA_TYPE)) Q += 2.0f * (S2 * S3 - S1 * S4);
  result = Q * static_cast<float>(model.Phase_Data_Set(c.Phase).Items.Multiplicity_3);
}

}  // namespace ks
