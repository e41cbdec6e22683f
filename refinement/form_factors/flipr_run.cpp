// flipr_run.cpp
// The flipping ratios on the run's store: the phase record built from the store, the
// per-reflection results written back and the derivatives added to DERIV.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "library/text/fixed_text.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/form_factors/atom_frames.hpp"
#include "refinement/form_factors/flipr.hpp"
#include "refinement/structure_factors/structure_factors.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {
namespace {

// Scale[i] of the phase record is read from phase slot Scale_Slots[i], so its last entry, index 5,
// holds slot 12 and not slot 6.
constexpr std::array<std::int32_t, 6> Scale_Slots{1, 2, 3, 4, 5, 12};

/// Shaped objects: their nuclear part needs the shape form factor.
bool Is_Shape_Object(const std::string& typ) {
  static constexpr std::array<std::string_view, 8> shapes{"SPHS", "PARA", "ELLI", "CYLI",
                                                          "SASH", "TORE", "SPHE", "ANOM"};
  // The names in the list have four characters, so the label is brought to that length before it
  // is compared.
  const std::string t = orvl::Pad_Text(typ, 4);
  return std::find(shapes.begin(), shapes.end(), t) != shapes.end();
}

// The result is false in every case, so that a caller can record the reason and leave with a
// single return statement.
bool Refuse(Structure_Factors_State_Type& sf, const std::string& text) {
  sf.Structure_Factor_Error = true;
  sf.Structure_Factor_Error_Text = orvl::Message_Within(text, 150);
  return false;
}

// Number says whether the parameter is refined; the code supplies only the sign of its multiplier,
// and a code of zero counts as positive.
Flipr_Parameter_Type Parameter(const Param_Slot_Type& p) { return {p.Value, p.Number, p.Code < 0.0f ? -1.0f : 1.0f}; }

// Species numbers count from 1 and are bounded both by the number of species in use and by the
// table size N_SPE.
bool Species_Ok(const Species_Slots_Type& s, std::int32_t k) { return k >= 1 && k <= std::min(s.NUM_SPECIES, N_SPE); }

/// The shape amplitudes of the phase's shaped objects, computed as the crystal structure
/// factor computes them (harmonic objects by their own routine), without derivatives.
std::function<std::complex<float>(std::size_t, float, const std::array<float, 3>&)> Shape_Factors_Of_Run(
    Model_Type& model, const Cycle_Setup_Type& cycle_setup, const Cycle_State_Type& cycle,
    const Messages_Type& messages, Structure_Factors_State_Type& structure_factors, std::int32_t pattern,
    std::int32_t phase, std::int32_t nsym, std::int32_t nat, std::int32_t offset, std::int32_t cen) {
  struct Objects {
    std::vector<Sf_Atom_Type> Atoms;
    Crystal_Phase_Type Phase;
  };
  // The returned function outlives this call and std::function may copy it, so the atoms and the
  // phase sit behind a shared pointer and every copy works on the same set.
  auto objects = std::make_shared<Objects>();
  // Taking the same offset and nat as Flipr_Phase_Of_Run makes index i of this list the same atom
  // as index i of Flipr_Phase_Type::Atoms.
  Store_Atoms(model, pattern, offset, nat, objects->Atoms, false);
  objects->Phase = Store_Crystal_Phase(model, cycle_setup, cycle, messages, structure_factors, pattern, phase, nsym, cen);
  // This has to follow the assignment to Phase above, which replaces the whole record, its atoms
  // included.
  objects->Phase.Atoms = objects->Atoms;
  return [objects](std::size_t i, float s2, const std::array<float, 3>& h) {
    const Sf_Atom_Type& at = objects->Atoms[i];
    float F1 = 1.0f, F2 = 0.0f;
    if (orvl::Pad_Text(at.Typ, 4) == "SASH")
      OBJECT_FORM_FACTOR(objects->Phase, at, s2, h, F1, F2);
    else
      SHAPE_FORM_FACTOR(objects->Phase, at, s2, h, F1, F2);
    return std::complex<float>{F1, F2};
  };
}

}  // namespace

bool Flipr_Phase_Of_Run(Model_Type& model, const Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                        const Cycle_State_Type& cycle, const Messages_Type& messages,
                        Structure_Factors_State_Type& structure_factors, std::int32_t pattern, std::int32_t phase,
                        std::int32_t nsym, std::int32_t nat, std::int32_t offset, std::int32_t cen,
                        Flipr_Phase_Type& out) {
  // The ranges are tested before any table is read. Atoms are addressed as offset + i with i from
  // 1, so offset 10 and nat 3 read atoms 11 to 13, and offset + nat may equal NATS. A nat of 0
  // passes and gives a phase without atoms.
  if (pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT || nat < 0 || offset < 0 || offset + nat > NATS)
    return Refuse(structure_factors, " Flipping ratios: pattern, phase or atom range outside the tables");
  const Phase_Data_Type& pd = model.Phase_Data_Set(phase);
  const Phase_Pattern_Items_Type& pp = model.Phase_Pattern_Data(phase, pattern).Items;
  const Species_Slots_Type& slots = structure_factors.SPECIES_SLOTS(pattern);
  const bool nuclear_given = reflections.NUCLEAR_SF != 0;
  // Drops what an earlier call left. A refusal further down leaves the record partly filled, so it
  // may be used only when the function returns true.
  out = Flipr_Phase_Type{};
  out.Atoms.resize(static_cast<std::size_t>(nat));
  for (std::int32_t i = 1; i <= nat; ++i) {
    const std::int32_t n = offset + i;
    const Atom_Data_Type& d = model.Atom_Data_Set(n);
    Flipr_Atom_Type& a = out.Atoms[static_cast<std::size_t>(i - 1)];
    a.Model.Label = orvl::Pad_Text(d.Typ, 4);
    a.Model.Name = orvl::Pad_Text(d.Label, 6);
    a.N_t = d.Items.N_t;
    for (std::int32_t q = 1; q <= NAT_P; ++q) {
      const Param_Slot_Type& p = model.ATOM_PARAMS(n, q);
      const auto k = static_cast<std::size_t>(q - 1);
      a.Model.Par[k] = p.Value;
      // Code takes the parameter number, 0 when the slot is fixed, and not the raw code of the
      // slot, whose sign goes to Sign.
      a.Model.Code[k] = p.Number;
      a.Sign[k] = p.Code < 0.0f ? -1.0f : 1.0f;
    }
    a.Scatt_Index = model.Atom_Pattern_Items(n, 1, pattern).I;
    // The store keeps the magnetic species with a minus sign: an item of -2 becomes species 2.
    a.Model.Mag_Species = -model.Atom_Pattern_Items(n, 2, pattern).I;
    // The sign only separates non-magnetic from magnetic atoms, so -3 and 3 both take the
    // scattering length of species 3. An index of 0 names no species and leaves B at zero.
    const std::int32_t species = std::abs(a.Scatt_Index);
    const std::string where = " of atom " + orvl::Trim_Text(d.Label) + " in pattern " + std::to_string(pattern);
    if (species != 0) {
      if (!Species_Ok(slots, species))
        return Refuse(structure_factors, " Flipping ratios: scattering species " + std::to_string(species) + where +
                               " is outside the species table");
      a.B = {slots.Fp(species), slots.Fpp(species)};
    }
    // What follows applies to atoms with a zero or negative index; the others keep the default
    // frame, axes and Shape.
    if (a.Scatt_Index > 0) continue;
    if (a.Model.Label == "MPOL" && !Species_Ok(slots, a.Model.Mag_Species))
      return Refuse(structure_factors, " Flipping ratios: magnetic form-factor species " + std::to_string(a.Model.Mag_Species) +
                             where + " is outside the species table");
    if (Is_Model_Label(a.Model.Label)) {
      std::vector<std::string> warning;
      // Cutting the first eight characters of `where` removes " of atom", so the message continues
      // with the atom's name after the word "atom".
      if (!Local_Axes_Of_Atom(model, phase, n, a.Local_Axes, warning))
        return Refuse(structure_factors, " Flipping ratios: the multipolar or orbital atom" + where.substr(8) +
                               " names no local-frame record");
      Local_Frame_Type frame;
      Frame_Of_Atom(model, n, frame);
      a.Model.Frame = frame.Radial;
    }
    // When the nuclear structure factors are given with the ratios, no shape amplitude has to be
    // calculated.
    a.Shape = !nuclear_given && Is_Shape_Object(a.Model.Label);
  }
  // The shape function is built once for the phase, and only after the loop has marked the atoms.
  // Without a shaped object it stays empty, and calling an empty std::function throws.
  if (std::any_of(out.Atoms.begin(), out.Atoms.end(), [](const Flipr_Atom_Type& a) { return a.Shape; }))
    out.Shape_Factor = Shape_Factors_Of_Run(model, cycle_setup, cycle, messages, structure_factors, pattern, phase, nsym, nat, offset, cen);
  // Limits the operator count to the list, so that the end iterator below stays inside it: nsym 8
  // with 4 stored operators gives 4.
  const std::int32_t nops = std::clamp(nsym, 0, static_cast<std::int32_t>(pd.Space_Group.Sym_Ops.size()));
  out.Ops.assign(pd.Space_Group.Sym_Ops.begin(), pd.Space_Group.Sym_Ops.begin() + nops);
  out.Cen = cen;
  out.Cell = pd.Cell;
  // The normalisation reads the occupancies of the atoms, so Atoms must be filled by now.
  out.Sf_Norm = Phase_Sf_Norm(out.Atoms, pd.Space_Group);
  Flipr_Extinction_Input_Type& ext = out.Extinction;
  ext.Model = pd.Items.Ext_Model;
  for (std::size_t i = 0; i < 6; ++i) {
    const Param_Slot_Type& p = model.PHASE_PARAMS(phase, Phase_Slot::Ext1 + static_cast<std::int32_t>(i), pattern);
    ext.Par[i] = p.Value;
    out.Ext_Par[i] = Parameter(p);
  }
  // Only the first two of the six extinction parameters are flagged as refined here; Ext_Par
  // carries the numbers of all six.
  ext.Refined = {out.Ext_Par[0].Number != 0, out.Ext_Par[1].Number != 0};
  ext.IPow = pp.INT_DATA_TYPE;
  ext.Lambda = pp.Lambda;
  for (std::size_t i = 0; i < 6; ++i) out.Scale[i] = Parameter(model.PHASE_PARAMS(phase, Scale_Slots[i], pattern));
  out.Polarp = model.RUN_ITEMS.Polarp;
  out.Polarm = model.RUN_ITEMS.Polarm;
  out.Nuclear_Given = nuclear_given;
  out.Fou = model.Pattern_Data_Set(pattern).Items.Fou;
  out.Cry = model.RUN_ITEMS.Cry;
  out.Derivatives = model.NPAR_REFINED != 0 && Is_Least_Squares(out.Cry);
  return true;
}

void FLIPR(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
           Profile_Work_Type& profile_work, const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq,
           Cycle_State_Type& cycle, const Messages_Type& messages, Structure_Factors_State_Type& structure_factors,
           const Sf_Reflection_Call_Type& c, float& result) {
  result = 1.0f;
  Flipr_Phase_Type ph;
  // The record is rebuilt for each reflection and dropped on return, so phases that FLIPR_PHASE
  // reduces change this copy and not the model. On refusal the ratio is 0 and the per-reflection
  // tables keep their earlier values.
  if (!Flipr_Phase_Of_Run(model, reflections, cycle_setup, cycle, messages, structure_factors, c.Pattern, c.Phase, c.Nsym, c.Nat, c.Offset, c.Cen, ph)) {
    result = 0.0f;
    return;
  }
  const std::int32_t K = c.Pattern, j = c.Reflection;
  Flipr_Reflection_Type r;
  r.H = c.H;
  r.S2 = c.S2;
  r.Icod = reflections.ICOD(j, K);
  r.Q = profile_work.GAM(j, K);
  for (std::int32_t i = 1; i <= 6; ++i) r.Refs[static_cast<std::size_t>(i - 1)] = reflections.REFS(j, i, K);
  r.Fobs = reflections.FOBS(j, K);
  r.Sigm = reflections.SIGM(j, K);
  const Model_Context_Type context{messages, structure_factors.SPECIES_SLOTS(K)};
  const Flipr_Output_Type o = FLIPR_PHASE(context, ph, r);
  if (o.Scale_Warning)
    ERROR_REPORT("  Warning!!, Integer identifying scale factor larger than 6. A zero is assumed.");
  result = o.R;
  profile_work.GGI(j, K) = o.GGI;
  profile_work.CCI(j, K) = o.CCI;
  reflections.ASFA(j, K) = o.ASFA;
  reflections.BSFA(j, K) = o.BSFA;
  // The magnetic part goes into the last MaxREFLX places of the BK column: with MaxPOINT 1000 and
  // MaxREFLX 200, reflection 1 is stored at 801 and reflection 200 at 1000.
  patterns.BK(limits.MaxPOINT - limits.MaxREFLX + j, K) = o.BK;
  // The optional results are stored only when their flag is set; otherwise the table entries stay
  // as they were.
  if (o.Extinction) {
    profile_work.HALFL(j, K) = o.HALFL;
    profile_work.HALFG(j, K) = o.HALFG;
    reflections.CORR(j, K) = o.CORR;
  }
  if (o.Extra) {
    reflections.FHASEN(j, K) = o.FHASEN;
    if (o.Alfi) {
      profile_work.ALFI(j, K) = o.ALFI;
      profile_work.BETI(j, K) = o.BETI;
    }
    if (o.Aux) {
      // Aux_Arr is addressed by item and reflection without the pattern, unlike the other tables
      // written here.
      profile_work.Aux_Arr(Aux_Item::Solution_Plus, j) = o.Aux_Arr[0];
      profile_work.Aux_Arr(Aux_Item::Solution_Minus, j) = o.Aux_Arr[1];
    }
  }
  // Values are added and not assigned, so a parameter number that occurs twice in the list
  // receives both contributions, and DERIV must be cleared by the caller.
  for (const auto& [number, value] : o.Deriv) lsq.DERIV(number) += value;
}

}  // namespace ks
