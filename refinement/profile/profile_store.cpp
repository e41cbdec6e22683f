// profile_store.cpp
// Loading the settings records of the profile from the parameter store: the pattern and
// phase settings, the correction parameters and the cycle record of a constant-wavelength
// pattern.
#include "refinement/profile/profile_store.hpp"

#include <algorithm>
#include <cmath>

#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/intensity_corrections.hpp"

namespace ks {

namespace {

// Copies the parameter store into the plain records the profile computations take as arguments,
// and writes the resolution-file settings back to the pattern items. Refinable quantities travel
// as a value paired with its parameter reference, formed for phase slots and for global slots by
// the two helpers at the top. The constant-wavelength loader draws the other loaders together: the
// pattern settings and global references come first, then for each phase its settings, slots,
// propagation vectors and corrections, and last its role map, which is built from what was loaded
// before it.
Refined_Value_Type Phase_Value(const Model_Type& model, std::int32_t ph, std::int32_t slot, std::int32_t pat) {
  const Param_Slot_Type& s = model.PHASE_PARAMS(ph, slot, pat);
  return {s.Value, Param_Ref(model, s)};
}

Refined_Value_Type Global_Value(const Model_Type& model, std::int32_t slot, std::int32_t pat) {
  const Param_Slot_Type& s = model.GLOBAL_PARAMS(slot, pat);
  return {s.Value, Param_Ref(model, s)};
}

}  // namespace


// Starts from a record at its defaults, so a field not assigned here, such as Scale_K, keeps the
// default of its declaration. The resolution data of the pattern must already stand in
// profile_work, because Zero_Irf is taken from there and not from the pattern items.
Pattern_Settings_Type Load_Pattern_Settings(const Model_Type& model, const Patterns_Type& patterns, const Profile_Work_Type& profile_work, std::int32_t pat) {
  const Pattern_Data_Type& d = model.Pattern_Data_Set(pat);
  const Pattern_Items_Type& it = d.Items;
  Pattern_Settings_Type s;
  s.Job = it.Job;
  s.Npr = it.Npr;
  s.Ilo = it.Ilo;
  s.Uni = it.Uni;
  s.Res = it.Res;
  s.Ins = it.Ins;
  s.Cor = it.Cor;
  // The intensity-correction tables read by the store set-up: a table of factors (Cor = 1) or
  // the coefficients of the polynomial applied per reflection (Cor = 2, mode 1).
  {
    // The clamp keeps the iterator offsets below from going negative or past NPRC: a stored count
    // of -1 gives n = 0 and empty tables. A table fills both Cor_X and Cor_Y, a model of mode 1
    // only Cor_Y, and a model of another mode neither, leaving just its code in Cor_Model.
    const std::size_t n = static_cast<std::size_t>(std::clamp(NCOR(model, pat), 0, NPRC));
    if (it.Cor == Correction_File::Model) s.Cor_Model = COR_MODE(model, pat);
    if (it.Cor == Correction_File::Table) s.Cor_X.assign(COR_X(model, pat).begin(), COR_X(model, pat).begin() + n);
    if (it.Cor == Correction_File::Table || (it.Cor == Correction_File::Model && COR_MODE(model, pat) == 1))
      s.Cor_Y.assign(COR_Y(model, pat).begin(), COR_Y(model, pat).begin() + n);
  }
  s.Iabscor = it.Iabscor;
  s.More = it.MORE;
  s.Nor = it.Nor;
  s.Bkg_Model = it.Bkg_Model;
  s.Iwg = it.Iwg;
  s.Ls2 = it.Ls2;
  s.Ls3 = it.Ls3;
  s.Lambda1 = it.Lambda1;
  s.Lambda2 = it.Lambda2;
  s.Weight1 = it.Lambda_Weight[0];
  s.Ratio = it.Lambda_Weight[1];
  s.Lambda2_Widths = it.Ratio_Sign == 1;
  s.NEUTRON_LIKE = model.NEUTRON_LIKE(pat);
  s.Cthm = it.Cthm;
  s.Rpolarz = it.Rpolarz;
  s.PSD = it.PSD;
  s.Sent0 = it.Sent0;
  s.MuR = it.muR[0];
  s.MuR2 = it.muR[1];
  s.Thmin = it.Thmin;
  s.Step = it.Step;
  s.Thmax = it.Thmax;
  // The store keeps its switches as integers, and only the value 1 counts as true here.
  s.Equal_Step = patterns.EQUAL_STEP(pat) == 1;
  s.Wdt = it.Wdt;
  s.AsyLim = it.AsyLim;
  s.Bkpos = it.Bkpos;
  s.Nex = it.Nex;
  // Copies all IEXCL regions whatever Nex says, so a reader must stop at Nex.
  for (std::size_t k = 0; k < s.Excluded.size(); ++k) s.Excluded[k] = {d.Excluded_Low[k], d.Excluded_High[k]};
  s.Background_Derivatives = it.BKG_REFINED == 1;
  // The background is interpolated linearly between Nba points.
  s.Background_Points = it.Bkg_Model == Background_Model::Linear_Points;
  // The copy shifts the numbering: with Nba = 3, elements 1, 2 and 3 of the row become
  // Background_X[0] to [2]. With another background model Background_X stays empty.
  if (s.Background_Points) {
    const std::int32_t nb = std::min(it.Nba, IBACP);
    // Position k of the reader's row is element k (element 0 is not used).
    s.Background_X.assign(d.Background_Position.begin() + 1, d.Background_Position.begin() + 1 + nb);
  }
  s.Pattern_Weight = Profile_Equation_Weight(it);
  s.Dtt1_Fix = it.Dtt1_Total;
  s.Dtt2_Fix = it.Dtt2_Total;
  s.Zero_Irf = profile_work.RESOLUTION_DATA(pat).Zero_i;
  return s;
}

// Reverses Load_Pattern_Settings for the fields listed here only; a change to another field of s
// is not stored. The Dtt1 and Dtt2 terms of r go to the IRF items, not to the totals from which
// the loader takes Dtt1_Fix and Dtt2_Fix.
void Store_Resolution_Settings(Model_Type& model, std::int32_t pat, const Pattern_Settings_Type& s,
                               const Resolution_Data_Type& r) {
  Pattern_Items_Type& it = model.Pattern_Data_Set(pat).Items;
  it.Job = s.Job;
  it.Npr = s.Npr;
  it.Ilo = s.Ilo;
  it.Cthm = s.Cthm;
  it.Rpolarz = s.Rpolarz;
  it.PSD = s.PSD;
  it.Thmin = s.Thmin;
  it.Step = s.Step;
  it.Thmax = s.Thmax;
  it.Lambda1 = s.Lambda1;
  it.Lambda2 = s.Lambda2;
  // Same order as in the loader: element 0 is the first wavelength's weight, element 1 the ratio.
  it.Lambda_Weight = {s.Weight1, s.Ratio};
  it.IRF_Lambda_Set = r.Has_Wave ? 1 : 0;
  it.IRF_Cthm_Set = r.Has_Cthm ? 1 : 0;
  it.IRF_Rpolarz_Set = r.Has_Polarisation ? 1 : 0;
  it.IRF_Bank = r.TwoThetaBank;
  it.IRF_Dtt1 = r.Dtt1_i;
  it.IRF_Dtt2 = r.Dtt2_i;
  it.IRF_Dtt1t = r.Dtt1t_i;
  it.IRF_Dtt2t = r.Dtt2t_i;
}

// Joins the data of the phase itself with those of the phase in this pattern. Cell_Par is the
// pattern's own cell, while Cell, Metric and Volume come from the phase's cell. Metric is filled
// on and above the diagonal only and must be summed over i <= j: for h = (1,1,0) that gives
// GR[0][0] + GR[1][1] + 2 GR[0][1]. Kvec stays empty until Load_CW_Pattern fills it.
Phase_Settings_Type Load_Phase_Settings(const Model_Type& model, std::int32_t ph, std::int32_t pat) {
  const Phase_Data_Type& d = model.Phase_Data_Set(ph);
  const Phase_Items_Type& it = d.Items;
  const Phase_Pattern_Type& pp = model.Phase_Pattern_Data(ph, pat);
  Phase_Settings_Type s;
  s.Contributes = pp.Items.Contribution == 1;
  s.Npr = pp.Items.Npr;
  s.Own_Zero = pp.Items.Ph_Shift != 0;
  s.Jbt = it.Jbt;
  s.Isy = it.Isy;
  s.Hel = it.Hel;
  s.Str = it.Str;
  s.Strain_Model = it.Strain_Model;
  s.Strain_Laue = it.Strain_Laue;
  s.Size_Model = it.Size_Model;
  s.ModS = it.ModS;
  s.Laue = it.Laue;
  s.Superspace = it.Superspace == 1;
  s.Cell = d.Cell;
  s.Cell_Par = pp.Pattern_Cell;
  for (int k = 0; k < 3; ++k) {
    s.Strain_Axis[k] = it.Strain_Axis[k];
    s.Size_Axis[k] = it.Size_Axis[k];
    s.Shift_Axis[k] = it.Shift_Axis[k];
  }
  // Selective size and shift conditions as the size and shift lines stored them.
  s.Size_Zero_Lines = it.N_Size_Uncond;
  s.Shift_Zero_Lines = it.N_ZERO_SHIFT_COND;
  for (std::size_t j = 0; j < s.Size_Conditions.size(); ++j)
    s.Size_Conditions[j] = {d.Size_Cond[j].Signs, d.Size_Cond[j].N};
  for (std::size_t j = 0; j < s.Shift_Conditions.size(); ++j)
    for (std::size_t i = 0; i < 5; ++i) s.Shift_Conditions[j].N[i] = static_cast<float>(d.Shift_Cond[j][i]);
  // The quadratic form of the reciprocal metric: diagonal as is, upper off-diagonal doubled.
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) s.Metric[i][j] = static_cast<float>((i == j ? 1.0 : 2.0) * d.Cell.GR[i][j]);
  s.Naxes = pp.Items.naxes;
  s.N_Int_Steps = pp.Items.N_Int_steps;
  // All N_PO_AXES axes are copied, not just the first Naxes. The target has five rows, so
  // N_PO_AXES must not exceed 5.
  for (int k = 0; k < N_PO_AXES; ++k)
    for (int c = 0; c < 3; ++c) s.PO_Axes[k][c] = pp.PO_Axis[k][c];
  s.Centred = d.Space_Group.Centric_Code;
  s.Num_Ops = d.Space_Group.Num_Ops;
  for (const auto& op : d.Space_Group.Sym_Ops) s.Rotations.push_back(op.Rotation);
  s.RMua = pp.Items.Rmua;
  s.Volume = static_cast<float>(d.Cell.Dir_Vol);
  return s;
}

Correction_Params_Type Load_Correction_Params(const Model_Type& model, const Profile_State_Type& profile, std::int32_t ph, std::int32_t pat) {
  Correction_Params_Type c;
  c.Bover = Phase_Value(model, ph, Phase_Slot::Bov, pat);
  c.Pref1 = Phase_Value(model, ph, Phase_Slot::Pref1, pat);
  c.Pref2 = Phase_Value(model, ph, Phase_Slot::Pref2, pat);
  c.ExtTOF = Phase_Value(model, ph, Phase_Slot::ExtTOF, pat);
  c.Abs1 = Phase_Value(model, ph, Phase_Slot::TOF_Abs1, pat);
  c.Abs2 = Phase_Value(model, ph, Phase_Slot::TOF_Abs2, pat);
  for (int j = 0; j < 5; ++j) {
    // These slots lie two apart, and the named slot is the base two below the first one used: j =
    // 0 reads MD_r + 2 and j = 4 reads MD_r + 10, and likewise for Fraction.
    c.MD_r[j] = Phase_Value(model, ph, Phase_Slot::MD_r + 2 * (j + 1), pat);
    c.Fraction[j] = Phase_Value(model, ph, Phase_Slot::Fraction + 2 * (j + 1), pat);
  }
  c.P0 = Global_Value(model, Global_Slot::P0, pat);
  c.Cp = Global_Value(model, Global_Slot::Cp, pat);
  c.Tau = Global_Value(model, Global_Slot::Tau, pat);
  // The second wavelength's intensity factor: the refined value while the ratio is refined,
  // otherwise the ratio of the instrument line (the slot is filled only when refined).
  c.Ratio = Global_Value(model, Global_Slot::Ratio, pat);
  // Number 0 marks a slot without a refined parameter. Only the value is replaced; the reference
  // stays as loaded.
  if (c.Ratio.Ref.Number == 0) c.Ratio.Value = model.Pattern_Data_Set(pat).Items.Lambda_Weight[1];
  c.Glb9 = model.GLOBAL_PARAMS(Global_Slot::Lambda, pat).Value;
  c.Cyl_Abs_K = profile.CYL_ABS_K;
  return c;
}

// The result keeps a pointer to run, so run must outlive it.
CW_Pattern_Type Load_CW_Pattern(Run_Type& run, std::int32_t pat) {
  const Limits_Type& limits = run.Limits;
  const Model_Type& model = run.Model;
  const Profile_Work_Type& profile_work = run.Profile_Work;
  CW_Pattern_Type p;
  p.Run = &run;
  p.Pat = pat;
  p.NPar = std::clamp(model.NPAR_REFINED, 0, limits.MaxPARAM);
  p.Calc_Mode = profile_work.CalcMode(pat);
  p.S = Load_Pattern_Settings(run.Model, run.Patterns, run.Profile_Work, pat);
  const auto glb = [&](int s) { return Param_Ref(model, model.GLOBAL_PARAMS(s, pat)); };
  p.Zero = model.GLOBAL_PARAMS(Global_Slot::Zero, pat).Value;
  p.SyCos = model.GLOBAL_PARAMS(Global_Slot::SyCos, pat).Value;
  p.SySin = model.GLOBAL_PARAMS(Global_Slot::SySin, pat).Value;
  p.Zero_Ref = glb(Global_Slot::Zero), p.SyCos_Ref = glb(Global_Slot::SyCos), p.SySin_Ref = glb(Global_Slot::SySin),
  p.Lambda_Ref = glb(Global_Slot::Lambda);
  // One entry more than there are slots, so that the slot number is the index and entry 0 stays
  // unused.
  p.Global_Ref.resize(NGL + 1);
  for (int s = 1; s <= NGL; ++s) p.Global_Ref[s] = glb(s);
  // Phases are numbered from 1: NPHASE = 2 gives three entries and the loop visits 1 and 2, while
  // NPHASE = 0 gives one entry and no pass. The full size is set before the loop, so the reference
  // ph is never invalidated by a later growth.
  p.Phases.resize(static_cast<std::size_t>(std::clamp(model.NPHASE, 0, NPHT)) + 1);
  for (std::int32_t n = 1; n < static_cast<std::int32_t>(p.Phases.size()); ++n) {
    CW_Phase_Type& ph = p.Phases[n];
    // Replaces the whole settings record, so it has to come before Kvec is resized and filled
    // below.
    ph.Settings = Load_Phase_Settings(run.Model, n, pat);
    for (int s = 1; s <= CW_PHASE_SLOTS; ++s) {
      ph.V[s] = model.PHASE_PARAMS(n, s, pat).Value;
      ph.R[s] = Param_Ref(model, model.PHASE_PARAMS(n, s, pat));
    }
    const std::int32_t nvk = std::clamp(model.Phase_Data_Set(n).Items.Nvk, 0, N_EQ);
    ph.Kvec_Ref.resize(static_cast<std::size_t>(nvk) + 1);
    ph.Settings.Kvec.resize(static_cast<std::size_t>(nvk) + 1);
    for (std::int32_t v = 1; v <= nvk; ++v)
      for (int c = 0; c < 3; ++c) {
        // Vectors are numbered from 1 on both sides, but components run from 0 in the records and
        // from 1 in KVEC_PARAMS, hence c + 1.
        ph.Kvec_Ref[v][c] = Param_Ref(model, model.KVEC_PARAMS(n, v, c + 1));
        ph.Settings.Kvec[v][c] = model.KVEC_PARAMS(n, v, c + 1).Value;
      }
    ph.Corr = Load_Correction_Params(run.Model, run.Profile, n, pat);
    // Comes last because it is handed p and ph as filled so far: the global references and
    // everything of this phase are in place, while later phases still hold their defaults.
    ph.Roles = Build_Role_Map(p, ph);
  }
  return p;
}

}  // namespace ks
