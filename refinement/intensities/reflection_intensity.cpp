// reflection_intensity.cpp
// The intensity of one integrated-intensity reflection by the kind of its phase, for every
// use (refinement, Laue pass, simulation, search cost): the structure-factor routine of the
// kind and the sums over magnetic domains and chiralities, with their derivatives.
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

/// What each use asks of the decisions by kind: its routines and what it wants beside the
/// intensity. The decisions themselves (which kinds have an intensity, domains and
/// chiralities, the magnetic part of the fundamental reflections) are the same for all.
enum class Modes_Magnetic_Part {
  Kept,         ///< -6: summed over the domains, the magnetic part kept for the listings
  Summed,       ///< -6: summed over the domains, no magnetic part kept
  Modes_Alone,  ///< -6: the symmetry-mode routine alone
};
struct Use_Row_Type {
  bool Derivatives;         ///< derivatives: population, chiral fraction, and the structural ones weighted
  bool Lean;                ///< the routines without derivatives (_ND, UPDATE_RBG_ATOMS)
  Modes_Magnetic_Part Magnetic_Modes;
  bool Flipping_Ratios;     ///< +-10 with Itypdata 2 gives the flipping ratio
  bool Combined_List;       ///< +-10 with Isy 2 takes nuclear and magnetic part from one list
  bool Nuclear_By_Code;     ///< a fundamental's nuclear part needs a code or a lambda/2 partner
  bool Keeps_Every_Part;    ///< +-10 keeps its magnetic part also where none was computed
};

const Use_Row_Type& Row_Of(Intensity_Use u) {
  using M = Modes_Magnetic_Part;
  static constexpr Use_Row_Type Refinement{true, false, M::Kept, true, true, true, true};
  static constexpr Use_Row_Type Laue{true, false, M::Modes_Alone, false, false, false, true};
  static constexpr Use_Row_Type Simulation{false, true, M::Modes_Alone, true, false, false, true};
  static constexpr Use_Row_Type Search{false, true, M::Summed, true, true, false, false};
  switch (u) {
    case Intensity_Use::Refinement: return Refinement;
    case Intensity_Use::Laue: return Laue;
    case Intensity_Use::Simulation: return Simulation;
    case Intensity_Use::Search: return Search;
  }
  return Refinement;
}

/// How the domains of a phase are summed in one branch of its kind.
struct Domain_Options_Type {
  bool Chirality = false;               ///< the set's second chiralities; without a set, the chiral fraction
  bool Population_Derivatives = false;  ///< derivatives of the populations and of the chiral fraction
  std::int32_t Kvec = 0;                ///< propagation-vector number given to the magnetic routines
};

/// Nuclear and magnetic parts of one call.
struct Two_Parts_Type {
  float Nuclear = 0.0f;
  float Magnetic = 0.0f;
};
using Domain_Routine = std::function<Two_Parts_Type(const Magnetic_Domain_Call_Type&)>;

/// Where the sums of one reflection keep their scratch: the derivatives before a call, the
/// number of derivatives to weight (0: none are formed), the mode character and the
/// per-domain intensities (I1..IN, then I'1..I'N). `Before` is the scratch of the
/// intensities' state, reused by every reflection.
struct Domain_Work_Type {
  Lsq_Work_Type& Lsq;
  std::int32_t Weighted = 0;
  char& Mode;
  std::vector<float>& Domains;
  std::vector<float>& Before;
};

/// Calls `routine` for one domain or chirality whose intensity enters the sum with weight w,
/// and scales by w what the call added to DERIV: the derivatives of a weighted sum of
/// intensities are the same sum of theirs.
Two_Parts_Type Weighted_Call(Domain_Work_Type& w, const Domain_Routine& routine, const Magnetic_Domain_Call_Type& d,
                             float weight) {
  if (w.Weighted <= 0 || weight == 1.0f) return routine(d);
  float* e = w.Lsq.DERIV.Data();
  w.Before.assign(e, e + w.Weighted);
  const Two_Parts_Type t = routine(d);
  for (std::int32_t k = 0; k < w.Weighted; ++k) {
    const float b = w.Before[static_cast<std::size_t>(k)];
    e[k] = b + weight * (e[k] - b);
  }
  return t;
}

/// The sum over the domains of a set: Im = sum of population(i) Ii (and of the second
/// population times I'i with chiralities). A nuclear part, the same in every call, is that of
/// the last; its derivatives come out summed over the populations, which add up to one.
Two_Parts_Type Over_Domains(Domain_Work_Type& w, const Magdom_Record_Type& set, const Domain_Routine& routine,
                            const Domain_Options_Type& options) {
  if (set.Twin) w.Mode = 'T';
  const auto n = static_cast<std::size_t>(std::min(set.N_Domains, N_MAGDOM_DOMAINS));
  const bool chiral = options.Chirality && set.Chiral;
  std::vector<float>& domains = w.Domains;
  domains.assign(chiral ? 2 * n : n, 0.0f);
  Two_Parts_Type sum;
  for (std::size_t i = 0; i < n; ++i) {
    Magnetic_Domain_Call_Type d;
    d.Rotation = &set.Rotation[i];
    d.Translation = set.Crystallographic ? &set.Translation[i] : nullptr;
    d.Mode = w.Mode;
    d.Domain_Flag = 1;
    d.Kvec = options.Kvec;
    const Two_Parts_Type a = Weighted_Call(w, routine, d, set.Population[0][i]);
    sum.Nuclear = a.Nuclear;
    domains[i] = a.Magnetic;
    sum.Magnetic += set.Population[0][i] * a.Magnetic;
    if (!chiral) continue;
    d.Opposite_Chirality = true;
    domains[n + i] = Weighted_Call(w, routine, d, set.Population[1][i]).Magnetic;
    sum.Magnetic += set.Population[1][i] * domains[n + i];
  }
  if (!options.Population_Derivatives) return sum;
  // The last population is 1 minus the others: every term is taken against its intensity.
  if (chiral) {
    const float ref = domains[2 * n - 1];
    for (std::size_t i = 0; i < n; ++i) {
      Add_Derivative(w.Lsq, set.Number[0][i], domains[i] - ref);
      Add_Derivative(w.Lsq, set.Number[1][i], domains[n + i] - ref);
    }
  } else {
    const float ref = domains[n - 1];
    for (std::size_t i = 0; i + 1 < n; ++i) Add_Derivative(w.Lsq, set.Number[0][i], domains[i] - ref);
  }
  return sum;
}

/// The magnetic part Im of a reflection of phase ph in pattern K (and the nuclear part of the
/// last call) from `routine`: per domain of the phase's set, or, for a phase whose chiral
/// fractions were read, both chiralities mixed by the fraction f of the opposite one,
/// Im = f I(opposite) + (1 - f) I(as given), or once.
Two_Parts_Type Domain_Sum(const Model_Type& model, Domain_Work_Type& w, std::int32_t K, std::int32_t ph,
                          const Domain_Routine& routine, const Domain_Options_Type& options) {
  w.Domains.clear();
  if (const Magdom_Record_Type* set = Domain_Set(model, ph)) return Over_Domains(w, *set, routine, options);
  Magnetic_Domain_Call_Type d;
  d.Mode = w.Mode;
  d.Kvec = options.Kvec;
  if (!options.Chirality || !model.Phase_Data_Set(ph).Chiral) return routine(d);
  const Param_Slot_Type& f = model.PHASE_PARAMS(ph, Phase_Slot::Shift2, K);
  const Two_Parts_Type a = Weighted_Call(w, routine, d, 1.0f - f.Value);
  d.Opposite_Chirality = true;
  const Two_Parts_Type b = Weighted_Call(w, routine, d, f.Value);
  if (options.Population_Derivatives) Add_Derivative(w.Lsq, static_cast<float>(f.Number), b.Magnetic - a.Magnetic);
  return {b.Nuclear, f.Value * b.Magnetic + (1.0f - f.Value) * a.Magnetic};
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

/// The routines of one reflection for one use, and what it sums.
class Kind_Dispatch {
 public:
  Kind_Dispatch(const Sf_Records_Type& records, const Intensity_Routines_Type& rt, const Sf_Reflection_Call_Type& c,
                const Intensity_Request_Type& q, Domain_Work_Type& work)
      : records_(records), rt_(rt), c_(c), q_(q), row_(Row_Of(q.Use)), work_(work),
        it_(records.Model.Phase_Data_Set(c.Phase).Items) {}

  Reflection_Intensity_Type Intensity() {
    Reflection_Intensity_Type x;
    switch (it_.Jbt) {
      case Phase_Kind::Crystal: x.I = Crystal(); break;
      case Phase_Kind::Rigid_Body: (row_.Lean ? rt_.Update_Rbg : rt_.Rbg)(records_, c_, x.I); break;
      case Phase_Kind::Symmetry_Modes: x.I = Modes(); break;
      case Phase_Kind::Modulated:
      case Phase_Kind::Modulated_Spherical: {
        float In = 0.0f;
        rt_.Superspace(records_, c_, In, x.Im);
        x.I = In + x.Im;
        x.Magnetic = true;
        break;
      }
      case Phase_Kind::Conical:
      case Phase_Kind::Conical_Negative:
        rt_.Mag_Conical(records_, c_, x.I);
        x.Im = x.I;
        x.Magnetic = true;
        break;
      case Phase_Kind::Magnetic_Symmetry_Modes: Magnetic_Modes(x); break;
      case Phase_Kind::Magnetic:
      case Phase_Kind::Magnetic_Spherical:
        x.Im = Satellite();
        x.I = x.Im;
        x.Magnetic = true;
        break;
      case Phase_Kind::Crystal_Magnetic:
      case Phase_Kind::Crystal_Magnetic_Spherical: Crystal_And_Magnetic(x); break;
      // The other kinds (profile matching, -4, +-15) have no intensity of their own here:
      // they contribute nothing rather than what the last reflection left.
      case Phase_Kind::Profile_Matching_Fixed:
      case Phase_Kind::Profile_Matching_Fixed_F2:
      case Phase_Kind::Profile_Matching_Variable:
      case Phase_Kind::Profile_Matching_Variable_F2:
      case Phase_Kind::Rigid_Body_Negative:
      case Phase_Kind::Modulated_Crystal_Magnetic:
      case Phase_Kind::Modulated_Crystal_Magnetic_Spherical: break;
    }
    // So does a code no kind names: it takes no case above.
    return x;
  }

 private:
  float Crystal() const {
    if (q_.Crystal) return q_.Crystal(c_);
    float I = 0.0f;
    rt_.Cryst(records_, c_, I);
    return I;
  }
  float Modes() const {
    float I = 0.0f;
    (row_.Lean ? rt_.Modes_ND : rt_.Modes)(records_, c_, I);
    return I;
  }
  Magnetic_Routine Plain_Or_Basis() const {
    if (it_.Isy == Symmetry_Input::Basis_Functions) return row_.Lean ? rt_.Mag_Basis_ND : rt_.Mag_Basis;
    return row_.Lean ? rt_.Mag_ND : rt_.Mag;
  }
  Two_Parts_Type Sum(const Domain_Routine& routine, bool chirality, bool populations) const {
    Domain_Options_Type o;
    o.Chirality = chirality;
    o.Population_Derivatives = populations && row_.Derivatives;
    o.Kvec = q_.Kvec;
    return Domain_Sum(records_.Model, work_, c_.Pattern, c_.Phase, routine, o);
  }
  /// The magnetic part of a +-1 phase and of the satellites of a +-10 phase: the helix, the
  /// basis functions or the Fourier components, over domains and chiralities.
  float Satellite() const {
    const Magnetic_Routine f = it_.Hel == Helix_Model::Multi_Helix ? rt_.Mag_Helical : Plain_Or_Basis();
    return Sum(Magnetic_Only(records_, f, c_), true, true).Magnetic;
  }
  void Magnetic_Modes(Reflection_Intensity_Type& x) const {
    if (row_.Magnetic_Modes == Modes_Magnetic_Part::Modes_Alone) {
      x.I = Modes();
      return;
    }
    // One population per domain: a magnetic-mode phase has no second chirality.
    const Two_Parts_Type t = Sum(Both_Parts(records_, rt_.Mag_Modes, c_), false, true);
    x.Im = t.Magnetic;
    x.I = t.Nuclear + t.Magnetic;
    x.Magnetic = row_.Magnetic_Modes == Modes_Magnetic_Part::Kept;
  }
  /// +-10: a flipping ratio, the nuclear and magnetic list of a magnetic group, a satellite
  /// or a fundamental reflection.
  void Crystal_And_Magnetic(Reflection_Intensity_Type& x) const {
    const std::int32_t K = c_.Pattern, r = c_.Reflection, ph = c_.Phase;
    const Reflections_Type& reflections = records_.Reflections;
    if (row_.Flipping_Ratios && reflections.INT_FILE_DATA(ph, K).Itypdata == 2) {
      rt_.Flipr(records_, c_, x.I);
      return;
    }
    x.Magnetic = row_.Keeps_Every_Part;
    if (row_.Combined_List && it_.Isy == Symmetry_Input::Magnetic_Group) {
      const Two_Parts_Type t = Sum(Both_Parts(records_, rt_.Cryst_Mag, c_), false, false);
      x.Im = t.Magnetic;
      x.I = t.Nuclear + t.Magnetic;
      return;
    }
    const bool satellite = q_.Use == Intensity_Use::Laue ? q_.Kvec != 0 : reflections.IHKL(r, K) != 0;
    if (satellite) {
      x.Im = Satellite();
      x.I = x.Im;
      x.Magnetic = true;
      return;
    }
    float In = 0.0f;
    if (!row_.Nuclear_By_Code || reflections.ICOD(r, K) >= 1 || records_.Patterns.IWW(r, K) >= 1) In = Crystal();
    if (Magnetic_At_Fundamentals(it_)) {
      // Population-weighted, without chiralities or population derivatives, and no helix.
      x.Im = Sum(Magnetic_Only(records_, Plain_Or_Basis(), c_), false, false).Magnetic;
      x.Magnetic = true;
    }
    x.I = In + x.Im;
  }

  const Sf_Records_Type& records_;
  const Intensity_Routines_Type& rt_;
  const Sf_Reflection_Call_Type& c_;
  const Intensity_Request_Type& q_;
  const Use_Row_Type& row_;
  Domain_Work_Type& work_;
  const Phase_Items_Type& it_;
};

}  // namespace

Reflection_Intensity_Type Kind_Intensity(const Sf_Records_Type& records, Intensities_State_Type& intensities,
                                         const Sf_Reflection_Call_Type& c, const Intensity_Request_Type& request,
                                         char& mode, std::vector<float>& domains) {
  if (c.Pattern < 1 || c.Pattern > NPATT || c.Phase < 1 || c.Phase > NPHT) return {};
  const Lsq_Work_Type& lsq = records.Lsq;
  const std::int32_t weighted =
      Row_Of(request.Use).Derivatives && lsq.DERIV.Allocated()
          ? static_cast<std::int32_t>(std::min<std::int64_t>(std::max(records.Model.NPAR_REFINED, 0),
                                                              static_cast<std::int64_t>(lsq.DERIV.Size())))
          : 0;
  Domain_Work_Type work{records.Lsq, weighted, mode, domains, intensities.Derivatives_Before};
  return Kind_Dispatch(records, Intensity_Routines(intensities), c, request, work).Intensity();
}

Reflection_Intensity_Type Reflection_Intensity(const Sf_Records_Type& records, Intensities_State_Type& intensities,
                                               const Sf_Reflection_Call_Type& c, const Intensity_Request_Type& request) {
  if (c.Pattern < 1 || c.Pattern > NPATT || c.Phase < 1 || c.Phase > NPHT) return {};
  char mode = 'N';
  std::vector<float> domains;
  const Reflection_Intensity_Type x = Kind_Intensity(records, intensities, c, request, mode, domains);
  if (Take_Structure_Factor_Refusal(records.Structure_Factors, intensities)) return {};
  Write_Domain_Line(records.Model, records.Cycle, c.Pattern, c.Phase, c.H, x.Im, domains);
  return x;
}

}  // namespace intensity_detail

using namespace intensity_detail;

void CALC_REFL_INTENS(Run_Type& run, std::int32_t pattern, std::int32_t r, std::int32_t phase, std::int32_t nsym,
                      std::int32_t nat, std::int32_t offset, std::int32_t cen, const std::array<std::int32_t, 3>& hkl,
                      const std::array<float, 3>& H, float s2, float& I) {
  const Reflection_Intensity_Type x =
      Reflection_Intensity(Sf_Records_Of(run), run.Intensities, {pattern, r, phase, nsym, nat, offset, cen, hkl, H, s2}, {});
  I = x.I;
  if (x.Magnetic) Store_Magnetic_Part(run.Limits, run.Patterns, pattern, r, x.Im);
}

}  // namespace ks
