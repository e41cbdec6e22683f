// reflection_intensity.cpp
// The structure-factor dispatch of one integrated-intensity reflection and the sums over
// magnetic domains and chiralities.
#include "refinement/intensities/reflection_intensity.hpp"

#include <algorithm>
#include <cstdlib>

#include "library/text/file_units.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/form_factors/flipr.hpp"
#include "refinement/intensities/extinction.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {
namespace intensity_detail {
namespace {

/// The job codes an enumerator names.
bool Named_Kind(Phase_Kind k) {
  using K = Phase_Kind;
  for (const K n : {K::Crystal, K::Magnetic, K::Magnetic_Spherical, K::Profile_Matching_Fixed, K::Profile_Matching_Fixed_F2,
                    K::Profile_Matching_Variable, K::Profile_Matching_Variable_F2, K::Rigid_Body, K::Rigid_Body_Negative,
                    K::Conical, K::Conical_Negative, K::Symmetry_Modes, K::Magnetic_Symmetry_Modes, K::Modulated,
                    K::Modulated_Spherical, K::Crystal_Magnetic, K::Crystal_Magnetic_Spherical,
                    K::Modulated_Crystal_Magnetic, K::Modulated_Crystal_Magnetic_Spherical})
    if (n == k) return true;
  return false;
}

// The built-in routines of the table, each handing the records of `r` it uses to its area.
void Stored_Crystal(const Sf_Records_Type& r, const Sf_Reflection_Call_Type& c, float& result) {
  STFAC_CRYST(r.Limits, r.Model, r.Reflections, r.Cycle_Setup, r.Lsq, r.Cycle, r.Messages, r.Structure_Factors, c.Pattern,
              c.Reflection, c.Phase, c.Nsym, c.Nat, c.Offset, c.Cen, c.H, c.S2, result);
}
void Mag(const Sf_Records_Type& r, const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& x) {
  STFAC_MAG(r.Model, r.Reflections, r.Cycle_Setup, r.Lsq, r.Cycle, r.Messages, r.Read, r.Structure_Factors, c, d, x, d.Kvec);
}
void Mag_Basis(const Sf_Records_Type& r, const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& x) {
  STFAC_MAG_BASIS(r.Model, r.Reflections, r.Cycle_Setup, r.Lsq, r.Cycle, r.Messages, r.Read, r.Structure_Factors, c, d, x,
                  d.Kvec);
}
void Mag_Helical(const Sf_Records_Type& r, const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& x) {
  STFAC_MAG_HELICAL(r.Model, r.Reflections, r.Cycle_Setup, r.Lsq, r.Cycle, r.Messages, r.Read, r.Structure_Factors, c, d, x);
}
void Mag_ND(const Sf_Records_Type& r, const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& x) {
  STFAC_MAG_ND(r.Model, r.Reflections, r.Cycle_Setup, r.Lsq, r.Cycle, r.Messages, r.Read, r.Structure_Factors, c, d, x);
}
void Mag_Basis_ND(const Sf_Records_Type& r, const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& x) {
  STFAC_MAG_BASIS_ND(r.Model, r.Reflections, r.Cycle_Setup, r.Lsq, r.Cycle, r.Messages, r.Read, r.Structure_Factors, c, d, x);
}
void Mag_Conical(const Sf_Records_Type& r, const Sf_Reflection_Call_Type& c, float& x) {
  STFAC_MAG_CONICAL(r.Model, r.Reflections, r.Cycle_Setup, r.Lsq, r.Cycle, r.Messages, r.Read, r.Structure_Factors, c, x);
}
void Mag_Modes(const Sf_Records_Type& r, const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& n,
               float& m) {
  STFAC_MAG_MODES(r.Model, r.Reflections, r.Lsq, r.Cycle, r.Structure_Factors, c, d, n, m);
}
void Cryst_Mag(const Sf_Records_Type& r, const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& n,
               float& m) {
  STFAC_CRYST_MAG(r.Model, r.Reflections, r.Cycle_Setup, r.Lsq, r.Cycle, r.Messages, r.Read, r.Structure_Factors, c, d, n, m);
}
void Superspace(const Sf_Records_Type& r, const Sf_Reflection_Call_Type& c, float& n, float& m) {
  STFAC_SUPERSPACE(r.Model, r.Reflections, r.Lsq, r.Structure_Factors, r.Superspace, c, n, m);
}
void Modes(const Sf_Records_Type& r, const Sf_Reflection_Call_Type& c, float& x) {
  STFAC_MODES(r.Limits, r.Model, r.Reflections, r.Cycle_Setup, r.Lsq, r.Cycle, r.Messages, r.Structure_Factors, c, x);
}
void Modes_ND(const Sf_Records_Type& r, const Sf_Reflection_Call_Type& c, float& x) {
  STFAC_MODES_ND(r.Model, r.Reflections, r.Cycle_Setup, r.Cycle, r.Messages, r.Structure_Factors, c, x);
}
void Rbg(const Sf_Records_Type& r, const Sf_Reflection_Call_Type& c, float& x) {
  STFAC_RBG(r.Limits, r.Model, r.Reflections, r.Cycle_Setup, r.Lsq, r.Cycle, r.Messages, r.Structure_Factors, r.Main,
            r.Rigid_Bodies, c, x);
}
void Update_Rbg(const Sf_Records_Type& r, const Sf_Reflection_Call_Type& c, float& x) {
  UPDATE_RBG_ATOMS(r.Limits, r.Model, r.Reflections, r.Cycle_Setup, r.Lsq, r.Cycle, r.Messages, r.Structure_Factors, r.Main,
                   r.Rigid_Bodies, c, x);
}
void Flipr(const Sf_Records_Type& r, const Sf_Reflection_Call_Type& c, float& x) {
  FLIPR(r.Limits, r.Model, r.Patterns, r.Reflections, r.Profile_Work, r.Cycle_Setup, r.Lsq, r.Cycle, r.Messages,
        r.Structure_Factors, c, x);
}

/// Adds x to the derivative of parameter n (a whole number held as a real); 0 is skipped.
void Add_Derivative(Lsq_Work_Type& lsq, float n_real, float x) {
  const auto n = static_cast<std::int32_t>(n_real);
  if (n >= 1 && lsq.DERIV.Allocated() && n <= lsq.DERIV.Extent(0)) lsq.DERIV(n) += x;
}

const Magdom_Record_Type* Domain_Set(const Model_Type& model, std::int32_t ph) {
  const std::int32_t s = model.Phase_Data_Set(ph).Items.Magdom_Set;
  if (s < 1 || s > N_MAGDOM_RECORDS) return nullptr;
  const Magdom_Record_Type& d = model.MAGDOM_PARAMS(s);
  return d.N_Domains >= 1 ? &d : nullptr;
}

Two_Parts_Type Over_Domains(Lsq_Work_Type& lsq, const Magdom_Record_Type& set, const Domain_Routine& routine,
                            const Domain_Options_Type& options, char& mode, std::vector<float>& domains) {
  if (set.Twin) mode = 'T';
  const auto n = static_cast<std::size_t>(std::min(set.N_Domains, N_MAGDOM_DOMAINS));
  const bool chiral = options.Chirality && set.Chiral;
  domains.assign(chiral ? 2 * n : n, 0.0f);
  Two_Parts_Type sum;
  for (std::size_t i = 0; i < n; ++i) {
    Magnetic_Domain_Call_Type d;
    d.Rotation = &set.Rotation[i];
    d.Translation = set.Crystallographic ? &set.Translation[i] : nullptr;
    d.Mode = mode;
    d.Domain_Flag = 1;
    d.Kvec = options.Kvec;
    const Two_Parts_Type a = routine(d);
    sum.Nuclear = a.Nuclear;
    domains[i] = a.Magnetic;
    sum.Magnetic += set.Population[0][i] * a.Magnetic;
    if (!chiral) continue;
    d.Opposite_Chirality = true;
    domains[n + i] = routine(d).Magnetic;
    sum.Magnetic += set.Population[1][i] * domains[n + i];
  }
  if (!options.Population_Derivatives) return sum;
  // The last population is 1 minus the others: every term is taken against its intensity.
  if (chiral) {
    const float ref = domains[2 * n - 1];
    for (std::size_t i = 0; i < n; ++i) {
      Add_Derivative(lsq, set.Number[0][i], domains[i] - ref);
      Add_Derivative(lsq, set.Number[1][i], domains[n + i] - ref);
    }
  } else {
    const float ref = domains[n - 1];
    for (std::size_t i = 0; i + 1 < n; ++i) Add_Derivative(lsq, set.Number[0][i], domains[i] - ref);
  }
  return sum;
}

/// Fills the empty entries of r with the built-in routines.
void Fill_Built_In(Intensity_Routines_Type& r) {
  if (!r.Cryst) r.Cryst = Stored_Crystal;
  if (!r.Mag) r.Mag = Mag;
  if (!r.Mag_Basis) r.Mag_Basis = Mag_Basis;
  if (!r.Mag_Helical) r.Mag_Helical = Mag_Helical;
  if (!r.Mag_ND) r.Mag_ND = Mag_ND;
  if (!r.Mag_Basis_ND) r.Mag_Basis_ND = Mag_Basis_ND;
  if (!r.Mag_Conical) r.Mag_Conical = Mag_Conical;
  if (!r.Mag_Modes) r.Mag_Modes = Mag_Modes;
  if (!r.Cryst_Mag) r.Cryst_Mag = Cryst_Mag;
  if (!r.Superspace) r.Superspace = Superspace;
  if (!r.Modes) r.Modes = Modes;
  if (!r.Modes_ND) r.Modes_ND = Modes_ND;
  if (!r.Rbg) r.Rbg = Rbg;
  if (!r.Update_Rbg) r.Update_Rbg = Update_Rbg;
  if (!r.Flipr) r.Flipr = Flipr;
}

}  // namespace

Intensity_Routines_Type Built_In_Intensity_Routines() {
  Intensity_Routines_Type r;
  Fill_Built_In(r);
  return r;
}

Intensity_Routines_Type& Intensity_Routines(Intensities_State_Type& intensities) {
  Fill_Built_In(intensities.Routines);
  return intensities.Routines;
}

Sf_Reflection_Call_Type Reflection_Call(const Model_Type& model, std::int32_t K, std::int32_t r, std::int32_t ph,
                                        const std::array<std::int32_t, 3>& hkl, const std::array<float, 3>& H,
                                        float s2) {
  Sf_Reflection_Call_Type c;
  c.Pattern = K;
  c.Reflection = r;
  c.Phase = ph;
  Crystal_Phase_Type symmetry;
  Set_Phase_Symmetry(symmetry, model.Phase_Data_Set(ph).Space_Group);
  c.Nsym = symmetry.NSYM;
  c.Cen = symmetry.Centric;
  c.Nat = model.NATM(ph);
  for (std::int32_t q = 1; q < ph; ++q) c.Offset += model.NATM(q);
  c.Hkl = hkl;
  c.H = H;
  c.S2 = s2;
  return c;
}

Two_Parts_Type Domain_Sum(const Model_Type& model, Lsq_Work_Type& lsq, std::int32_t K, std::int32_t ph, const Domain_Routine& routine,
                          const Domain_Options_Type& options, char& mode, std::vector<float>& domains) {
  domains.clear();
  if (const Magdom_Record_Type* set = Domain_Set(model, ph))
    return Over_Domains(lsq, *set, routine, options, mode, domains);
  Magnetic_Domain_Call_Type d;
  d.Mode = mode;
  d.Kvec = options.Kvec;
  if (options.Chiral_Fraction && model.Phase_Data_Set(ph).Items.CHIRALITY_SWITCH != 0) {
    const Two_Parts_Type a = routine(d);
    d.Opposite_Chirality = true;
    const Two_Parts_Type b = routine(d);
    const Param_Slot_Type& f = model.PHASE_PARAMS(ph, Phase_Slot::Shift2, K);
    if (options.Population_Derivatives) Add_Derivative(lsq, static_cast<float>(f.Number), b.Magnetic - a.Magnetic);
    return {b.Nuclear, f.Value * b.Magnetic + (1.0f - f.Value) * a.Magnetic};
  }
  return routine(d);
}

Domain_Routine Magnetic_Only(const Sf_Records_Type& records, Magnetic_Routine f, const Sf_Reflection_Call_Type& c) {
  return [&records, f, &c](const Magnetic_Domain_Call_Type& d) {
    Two_Parts_Type t;
    f(records, c, d, t.Magnetic);
    return t;
  };
}

Domain_Routine Both_Parts(const Sf_Records_Type& records, Two_Part_Routine f, const Sf_Reflection_Call_Type& c) {
  return [&records, f, &c](const Magnetic_Domain_Call_Type& d) {
    Two_Parts_Type t;
    f(records, c, d, t.Nuclear, t.Magnetic);
    return t;
  };
}

void Write_Domain_Line(const Model_Type& model, const Cycle_State_Type& cycle, std::int32_t K, std::int32_t ph, const std::array<float, 3>& H, float Im,
                       const std::vector<float>& domains) {
  if (Domain_Set(model, ph) == nullptr || model.Pattern_Data_Set(K).Items.Hkl != Reflection_File::Domain_Contributions || cycle.CURRENT_CYCLE != 1)
    return;
  if (!orvl::Unit_Is_Connected(Magnetic_Domain_Unit)) return;
  (void)orvl::Unit_Write(Magnetic_Domain_Unit, "(3F7.2,48F10.4)", H, Im, domains);
}

bool Take_Structure_Factor_Refusal(Structure_Factors_State_Type& structure_factors, Intensities_State_Type& intensities) {
  if (!structure_factors.Structure_Factor_Error) return false;
  if (!intensities.Intensities_Error) {
    intensities.Intensities_Error = true;
    intensities.Intensities_Error_Text = structure_factors.Structure_Factor_Error_Text;
  }
  Clear_Structure_Factor_Error(structure_factors);
  return true;
}

void Store_Magnetic_Part(const Limits_Type& limits, Patterns_Type& patterns, std::int32_t K, std::int32_t r, float Im) {
  const std::int64_t i = std::int64_t{limits.MaxPOINT} - limits.MaxREFLX + r;
  if (patterns.BK.Allocated() && i >= 1 && i <= patterns.BK.Extent(0)) patterns.BK(i, K) = Im;
}

Phase_Range_Type Phase_Range(Limits_Type& limits, Reflections_Type& reflections, std::int32_t K, std::int32_t ph) {
  std::int64_t before = 0;
  for (std::int32_t i = 1; i < ph; ++i) before += std::max(reflections.NREF_INT(i, K), 0);
  const std::int64_t with = before + std::max(reflections.NREF_INT(ph, K), 0);
  Phase_Range_Type range;
  range.First = static_cast<std::int32_t>(std::max<std::int64_t>(0, limits.MaxREFLX - with) + 1);
  range.Last = static_cast<std::int32_t>(std::max<std::int64_t>(0, limits.MaxREFLX - before));
  return range;
}

std::int32_t All_Phase_Reflections(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections, std::int32_t K) {
  std::int64_t n = 0;
  for (std::int32_t i = 1; i <= std::clamp(model.NPHASE, 0, NPHT); ++i) n += std::max(reflections.NREF_INT(i, K), 0);
  return static_cast<std::int32_t>(std::min<std::int64_t>(n, limits.MaxREFLX));
}

bool Is_Flipping_Phase(const Model_Type& model, const Reflections_Type& reflections, std::int32_t K, std::int32_t ph) {
  return Model_Of(model.Phase_Data_Set(ph).Items.Jbt) == Phase_Kind::Crystal_Magnetic &&
         reflections.INT_FILE_DATA(ph, K).Itypdata == 2;
}

bool Phase_Handled(const Model_Type& model, std::int32_t K, std::int32_t ph) {
  return Is_Integrated_List(model.Phase_Pattern_Data(ph, K).Items.Irf) || model.RUN_ITEMS.Cry == Run_Job::Single_Crystal;
}

Metric_Type Phase_Metric(const Model_Type& model, std::int32_t K, std::int32_t ph) {
  Metric_Type g{};
  for (std::int32_t i = 0; i < 6; ++i)
    g[static_cast<std::size_t>(i)] = model.PHASE_PARAMS(ph, Phase_Slot::Cell + i, K).Value;
  return g;
}

float Metric_S2(const Metric_Type& g, const std::array<float, 3>& H) {
  return (g[0] * H[0] * H[0] + g[1] * H[1] * H[1] + g[2] * H[2] * H[2] + g[3] * H[1] * H[2] + g[4] * H[0] * H[2] +
          g[5] * H[0] * H[1]) /
         4.0f;
}

Reflection_Geometry_Type Reflection_Geometry(const Model_Type& model, const Reflections_Type& reflections, std::int32_t K, std::int32_t r, std::int32_t ph,
                                             const Metric_Type& g) {
  Reflection_Geometry_Type x;
  const std::int32_t c = std::abs(reflections.IREFS(r, K));
  x.Hkl = {(c / 65536) % 256 - 128, (c / 256) % 256 - 128, c % 256 - 128};
  for (std::size_t i = 0; i < 3; ++i) x.H[i] = static_cast<float>(x.Hkl[i]);
  const std::int32_t t = reflections.IHKL(r, K);
  if (t >= 1 && t <= std::min(model.Phase_Data_Set(ph).Items.Nvk, N_EQ))
    for (std::int32_t i = 0; i < 3; ++i) x.H[static_cast<std::size_t>(i)] += model.KVEC_PARAMS(ph, t, i + 1).Value;
  x.S2 = Metric_S2(g, x.H);
  return x;
}

std::int32_t Next_Partner_Slot(Intensities_State_Type& intensities, std::int32_t below, std::int32_t& m) {
  const std::int32_t r2 = below - ++m;
  if (r2 >= 1) return r2;
  intensities.Intensities_Error = true;
  intensities.Intensities_Error_Text = " Too many reflections: no room for the lambda/2 partners";
  return 0;
}

void Half_Lambda_Partner(Run_Type& run, const Sf_Reflection_Call_Type& c, const Reflection_Geometry_Type& x,
                         std::int32_t r2, float lambda) {
  const std::array<std::int32_t, 3> hkl2{2 * x.Hkl[0], 2 * x.Hkl[1], 2 * x.Hkl[2]};
  const std::array<float, 3> H2{2.0f * x.H[0], 2.0f * x.H[1], 2.0f * x.H[2]};
  const float s2 = 4.0f * x.S2;
  CALC_REFL_INTENS(run, c.Pattern, c.Reflection, c.Phase, c.Nsym, c.Nat, c.Offset, c.Cen, hkl2, H2, s2,
                   run.Reflections.FF(r2, c.Pattern));
  if (run.Intensities.Intensities_Error) return;
  EXTINCTION_CORR(run.Model, run.Reflections, run.Lsq, run.Main, c.Pattern, r2, c.Phase, H2, s2, lambda / 2.0f);
}

std::int32_t Scale_Slot(std::int32_t n) {
  const std::int32_t c = std::max(std::abs(n), 1);
  return c <= 24 ? Phase_Slot::Scale_Factors[static_cast<std::size_t>(c - 1)] : 0;
}

namespace {

/// The magnetic routine of a +-1 phase (and of the satellites of a +-10 phase).
Magnetic_Routine Chosen_Magnetic(const Phase_Items_Type& it, const Intensity_Routines_Type& rt) {
  if (it.Hel == Helix_Model::Multi_Helix) return rt.Mag_Helical;
  return it.Isy == Symmetry_Input::Basis_Functions ? rt.Mag_Basis : rt.Mag;
}

Domain_Options_Type Options(bool chirality, bool populations, bool chiral_fraction, std::int32_t kv) {
  Domain_Options_Type o;
  o.Chirality = chirality;
  o.Population_Derivatives = populations;
  o.Chiral_Fraction = chiral_fraction;
  o.Kvec = kv;
  return o;
}

/// Intensity of a +-10 phase: flipping ratio, nuclear and magnetic list, satellite or
/// fundamental reflection. Returns I and leaves Im.
float Crystal_And_Magnetic(const Sf_Records_Type& records, const Sf_Reflection_Call_Type& c, const Intensity_Routines_Type& rt,
                           bool laue, std::int32_t kv, char& mode, std::vector<float>& domains, float& Im,
                           bool& magnetic_kept) {
  const std::int32_t K = c.Pattern, r = c.Reflection, ph = c.Phase;
  const Phase_Items_Type& it = records.Model.Phase_Data_Set(ph).Items;
  float I = 0.0f;
  if (!laue && records.Reflections.INT_FILE_DATA(ph, K).Itypdata == 2) {
    rt.Flipr(records, c, I);
    magnetic_kept = false;
    return I;
  }
  if (!laue && it.Isy == Symmetry_Input::Magnetic_Group) {
    const Two_Parts_Type t =
        Domain_Sum(records.Model, records.Lsq, K, ph, Both_Parts(records, rt.Cryst_Mag, c), Options(false, false, false, kv), mode, domains);
    Im = t.Magnetic;
    return t.Nuclear + t.Magnetic;
  }
  if (laue ? kv != 0 : records.Reflections.IHKL(r, K) != 0) {
    Im = Domain_Sum(records.Model, records.Lsq, K, ph, Magnetic_Only(records, Chosen_Magnetic(it, rt), c), Options(true, true, true, kv), mode, domains)
             .Magnetic;
    return Im;
  }
  float In = 0.0f;
  if (laue || records.Reflections.ICOD(r, K) >= 1 || records.Patterns.IWW(r, K) >= 1) rt.Cryst(records, c, In);
  if ((it.Ireps >= 1 && it.Nvk == 0) || it.K0_MAGNETIC != 0) {
    const Magnetic_Routine f = it.Isy == Symmetry_Input::Basis_Functions ? rt.Mag_Basis : rt.Mag;
    Im = Domain_Sum(records.Model, records.Lsq, K, ph, Magnetic_Only(records, f, c), Options(false, false, false, kv), mode, domains).Magnetic;
  }
  return In + Im;
}

}  // namespace

Reflection_Intensity_Type Reflection_Intensity(const Sf_Records_Type& records, Intensities_State_Type& intensities,
                                               const Sf_Reflection_Call_Type& c, bool laue, std::int32_t kv) {
  Reflection_Intensity_Type x;
  if (c.Pattern < 1 || c.Pattern > NPATT || c.Phase < 1 || c.Phase > NPHT) return x;
  const Intensity_Routines_Type& rt = Intensity_Routines(intensities);
  const Phase_Items_Type& it = records.Model.Phase_Data_Set(c.Phase).Items;
  char mode = 'N';
  std::vector<float> domains;
  float& I = x.I;
  float& Im = x.Im;
  bool magnetic_kept = true;
  switch (it.Jbt) {
    case Phase_Kind::Crystal: rt.Cryst(records, c, I); magnetic_kept = false; break;
    case Phase_Kind::Rigid_Body: rt.Rbg(records, c, I); magnetic_kept = false; break;
    case Phase_Kind::Symmetry_Modes: rt.Modes(records, c, I); magnetic_kept = false; break;
    case Phase_Kind::Modulated:
    case Phase_Kind::Modulated_Spherical: {
      float In = 0.0f;
      rt.Superspace(records, c, In, Im);
      I = In + Im;
      break;
    }
    case Phase_Kind::Conical:
    case Phase_Kind::Conical_Negative: rt.Mag_Conical(records, c, I); Im = I; break;
    case Phase_Kind::Magnetic_Symmetry_Modes: {
      if (laue) {
        rt.Modes(records, c, I);
        magnetic_kept = false;
        break;
      }
      const Two_Parts_Type t = Domain_Sum(records.Model, records.Lsq, c.Pattern, c.Phase, Both_Parts(records, rt.Mag_Modes, c),
                                          Options(false, true, false, kv), mode, domains);
      Im = t.Magnetic;
      I = t.Nuclear + t.Magnetic;
      break;
    }
    case Phase_Kind::Magnetic:
    case Phase_Kind::Magnetic_Spherical:
      Im = Domain_Sum(records.Model, records.Lsq, c.Pattern, c.Phase, Magnetic_Only(records, Chosen_Magnetic(it, rt), c), Options(true, true, true, kv),
                      mode, domains)
               .Magnetic;
      I = Im;
      break;
    case Phase_Kind::Crystal_Magnetic:
    case Phase_Kind::Crystal_Magnetic_Spherical:
      I = Crystal_And_Magnetic(records, c, rt, laue, kv, mode, domains, Im, magnetic_kept);
      break;
    // The other kinds (profile matching, -4, +-8, +-9) have no intensity of their own here:
    // they contribute nothing rather than what the last reflection left.
    case Phase_Kind::Profile_Matching_Fixed:
    case Phase_Kind::Profile_Matching_Fixed_F2:
    case Phase_Kind::Profile_Matching_Variable:
    case Phase_Kind::Profile_Matching_Variable_F2:
    case Phase_Kind::Rigid_Body_Negative:
    case Phase_Kind::Modulated_Crystal_Magnetic:
    case Phase_Kind::Modulated_Crystal_Magnetic_Spherical: magnetic_kept = false; break;
  }
  // So does a code no kind names.
  if (!Named_Kind(it.Jbt)) magnetic_kept = false;
  if (Take_Structure_Factor_Refusal(records.Structure_Factors, intensities)) return {};
  x.Magnetic = magnetic_kept;
  Write_Domain_Line(records.Model, records.Cycle, c.Pattern, c.Phase, c.H, Im, domains);
  return x;
}

}  // namespace intensity_detail

using namespace intensity_detail;

void CALC_REFL_INTENS(Run_Type& run, std::int32_t pattern, std::int32_t r, std::int32_t phase, std::int32_t nsym,
                      std::int32_t nat, std::int32_t offset, std::int32_t cen, const std::array<std::int32_t, 3>& hkl,
                      const std::array<float, 3>& H, float s2, float& I) {
  const Reflection_Intensity_Type x =
      Reflection_Intensity(Sf_Records_Of(run), run.Intensities, {pattern, r, phase, nsym, nat, offset, cen, hkl, H, s2}, false, 0);
  I = x.I;
  if (x.Magnetic) Store_Magnetic_Part(run.Limits, run.Patterns, pattern, r, x.Im);
}

}  // namespace ks
