// search_cost.cpp
// The cost of a trial configuration of a global search against the integrated intensities
// of one phase: the calculated intensities of a range of reflections by the lean routines
// without derivatives, an optional renormalisation of the phase's scale factors, and an
// R-factor on intensities or a reduced chi-square.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "library/text/fortran_format.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/intensities/extinction.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/global_search/global_search.hpp"

namespace ks {
namespace {

using namespace intensity_detail;

/// sigma^2 and the factor f of an observation u with calculated t by the pattern's weighting.
std::pair<float, float> Cost_Variance(const Model_Type& model, const Patterns_Type& patterns,
                                      const Reflections_Type& reflections, std::int32_t K, std::int32_t r,
                                      std::int32_t ph, float u, float t) {
  const float sigma = reflections.SIGM(r, K);
  switch (model.Pattern_Data_Set(K).Items.Iwg) {
    case Weight_Scheme::Calculated: return {reflections.INT_FILE_DATA(ph, K).Mean_Variance, 1.0f};
    case Weight_Scheme::Unit: {
      const float p = (2.0f * t + u) / 3.0f;
      return {sigma * sigma + 0.04f * p * p, 1.0f};
    }
    case Weight_Scheme::Function: {
      const auto& w = patterns.WGHT(K).Coefficients;  // p1 .. p6
      const float x = reflections.REFS(r, Refl_Col::Stl, K);
      const float m = w[5] * u + (1.0f - w[5]) * t;
      float f = 1.0f;
      if (w[2] < -0.0001f) f = 1.0f - std::exp(w[2] * x * x);
      else if (w[2] > 0.0001f) f = std::exp(w[2] * x * x);
      return {w[4] * x + w[3] + (w[0] * m) * (w[0] * m) + w[1] * m + sigma * sigma, f};
    }
    case Weight_Scheme::Variance: break;
  }
  return {sigma * sigma, 1.0f};
}

float Scale_Of(const Model_Type& model, const Reflections_Type& reflections, std::int32_t K, std::int32_t ph, std::int32_t r) {
  const std::int32_t slot = Scale_Slot(reflections.ICOD(r, K));
  return slot == 0 ? 0.0f : model.PHASE_PARAMS(ph, slot, K).Value;
}

void Note(Rigid_Bodies_State_Type& rb, Cost_Note_Kind kind) {
  std::int32_t& n = rb.Search.Cost_Note;
  if (n == 0) n = static_cast<std::int32_t>(kind);
}

bool Range_Ok(const Reflections_Type& reflections, std::int32_t K, std::int32_t ph, std::int32_t offset, std::int32_t first,
              std::int32_t last) {
  if (K < 1 || K > NPATT || ph < 1 || ph > NPHT || offset < 0 || !reflections.FF.Allocated() || !reflections.IREFS.Allocated()) return false;
  if (first < last) return true;
  return last >= 1 && first <= reflections.FF.Extent(0) && K <= reflections.FF.Extent(1);
}

/// sigma^2 of a group with observed u and calculated t by the pattern's weighting (no
/// sin(theta)/lambda term and no factor f: a group has no single reflection).
float Group_Variance(const Model_Type& model, const Patterns_Type& patterns, const Read_State_Type& read,
                     std::int32_t K, const Profile_Point_Type& g, float u, float t) {
  switch (model.Pattern_Data_Set(K).Items.Iwg) {
    case Weight_Scheme::Calculated: return read.PROFILE_INTENSITIES.Mean_Sigma2;
    case Weight_Scheme::Unit: {
      const float p = (u + 2.0f * t) / 3.0f;
      return g.Sigma2 + 0.04f * p * p;
    }
    case Weight_Scheme::Function: {
      const auto& w = patterns.WGHT(K).Coefficients;  // p1 .. p6
      const float m = w[5] * u + (1.0f - w[5]) * t;
      return (w[0] * m) * (w[0] * m) + g.Sigma2 + w[3] + w[1] * m;
    }
    case Weight_Scheme::Variance: break;
  }
  return g.Sigma2;
}

/// The weighted sum of the calculated intensities of a group, without the scale. The
/// reflections are numbered as in the profile-decomposition file, 1 at the top slot `first`
/// of the costed range and downwards, so reflection n sits at slot first - n + 1; the k-th
/// weight belongs to reflection NRef1 + k - 1. A group that reaches outside the range
/// [last, first] stops the run: its intensities were not computed.
float Group_Raw_Sum(const Reflections_Type& reflections, const Messages_Type& messages, std::int32_t K,
                    std::int32_t first, std::int32_t last, std::size_t index, const Profile_Point_Type& g) {
  const std::int64_t n = static_cast<std::int64_t>(g.Contribution.size());
  if (n == 0) return 0.0f;
  const std::int64_t top = std::int64_t{first} - g.NRef1 + 1, bottom = top - n + 1;
  if (g.NRef1 < 1 || top > first || bottom < last)
    WRITE_MESSAGE_STOP(messages,
                       orvl::Fortran_Write("(a,i0,a,i0,a,i0,a,i0,a)", " => Group ", static_cast<std::int32_t>(index + 1),
                                           " of the profile intensities holds reflections ", g.NRef1, " to ",
                                           static_cast<std::int32_t>(g.NRef1 + n - 1), ", beyond the ",
                                           std::max(first - last + 1, 0), " reflections of the cost"),
                       1);
  float sum = 0.0f;
  for (std::int64_t k = 0; k < n; ++k)
    sum += g.Contribution[static_cast<std::size_t>(k)] * reflections.FF(static_cast<std::int32_t>(top - k), K);
  return sum;
}

/// The cost against groups of overlapping reflections: each group's calculated intensity is
/// the scale (slot 1) times its weighted sum of FF, stored in the group; with Nscalef the
/// scale is first renormalised to the groups' observed sum.
float Rigid_Group_Cost(Model_Type& model, Patterns_Type& patterns_record, const Reflections_Type& reflections,
                       const Messages_Type& messages, Read_State_Type& read_state,
                       Rigid_Bodies_State_Type& rigid_bodies, std::int32_t K, std::int32_t ph, std::int32_t first,
                       std::int32_t last, bool plot) {
  Patterns_Type& patterns = patterns_record;
  std::vector<Profile_Point_Type>& groups = read_state.PROFILE_INTENSITIES.Points;
  const float sum_obs = static_cast<float>(read_state.PROFILE_INTENSITIES.Total_Yobs);
  std::vector<float> raw(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) raw[g] = Group_Raw_Sum(reflections, messages, K, first, last, g, groups[g]);
  float& scale = model.PHASE_PARAMS(ph, Phase_Slot::Scale, K).Value;
  if (model.RUN_ITEMS.Nscalef != 0) {
    float S = 0.0f;
    for (float v : raw) S += scale * v;
    if (S != 0.0f) scale *= sum_obs / S;
    else Note(rigid_bodies, Cost_Note_Kind::Zero_Scale_Sum);
  }
  const bool chi2 = model.RUN_ITEMS.Accept_Negative;
  double sum = 0.0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    Profile_Point_Type& p = groups[g];
    p.Icalc = scale * raw[g];
    const float u = p.Yobs, t = p.Icalc;
    if (chi2) {
      const float v = Group_Variance(model, patterns_record, read_state, K, p, u, t);
      if (v > 0.0f) sum += (u - t) * (u - t) / v;
      else Note(rigid_bodies, Cost_Note_Kind::Zero_Variance);
    } else {
      sum += std::fabs(u - t);
    }
  }
  if (plot && patterns.Y.Allocated()) {
    const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(groups.size()), patterns.Y.Extent(0));
    for (std::int64_t g = 1; g <= n; ++g) {
      const Profile_Point_Type& p = groups[static_cast<std::size_t>(g - 1)];
      patterns.Y(g, K) = p.Yobs;
      patterns.YC(g, K) = p.Icalc;
      patterns.TXV(g, K) = p.X;
    }
    model.Pattern_Data_Set(K).Items.NPTS = static_cast<std::int32_t>(n);
  }
  if (chi2) {
    const std::int64_t dof = static_cast<std::int64_t>(groups.size()) - model.RUN_ITEMS.Nre;
    if (dof > 0) sum /= static_cast<double>(dof);
    else Note(rigid_bodies, Cost_Note_Kind::No_Freedom);
    return static_cast<float>(sum);
  }
  if (sum_obs != 0.0f) return static_cast<float>(100.0 * sum / sum_obs);
  Note(rigid_bodies, Cost_Note_Kind::Zero_Observed_Sum);
  return static_cast<float>(100.0 * sum);
}

}  // namespace

void CALC_COST(Run_Type& run, std::int32_t pattern, std::int32_t phase, std::int32_t offset, std::int32_t first,
               std::int32_t last, float obs_sum, float& cost, bool plot) {
  cost = 0.0f;
  run.Rigid_Bodies.Search.Cost_Note = 0;
  if (!Range_Ok(run.Reflections, pattern, phase, offset, first, last)) return;
  Model_Type& model = run.Model;
  Patterns_Type& patterns = run.Patterns;
  Reflections_Type& reflections = run.Reflections;
  Cycle_Setup_Type& cycle_setup = run.Cycle_Setup;
  const std::int32_t K = pattern, ph = phase;
  const bool grouped = Has_Profile_Intensity_File(model.Pattern_Data_Set(K).Items.Ipr);
  // Mode positions and the magnetic preparation are redone once in this call.
  run.Cycle.MODES_ND_READY(ph) = 0;
  run.Cycle.MAG_READY(ph) = 0;
  char mode = 'N';
  const Phase_Pattern_Items_Type& pp = model.Phase_Pattern_Data(ph, K).Items;
  const Metric_Type g = Phase_Metric(run.Model, K, ph);
  const bool single_crystal = reflections.INT_FILE_DATA(ph, K).Itypdata != 2 && pp.INT_DATA_TYPE == Integrated_Data::Single_Crystal;
  std::vector<float> domains;
  const Sf_Records_Type records = Sf_Records_Of(run);
  // The crystals of a trial take their scattering factors from the table of the search.
  Intensity_Request_Type request;
  request.Use = Intensity_Use::Search;
  request.Crystal = [&records, first](const Sf_Reflection_Call_Type& c) {
    float e = 0.0f;
    STFAC_ATOM_CONTRIB(records.Model, records.Patterns, records.Reflections, records.Structure_Factors, c.Pattern, first,
                       c.Reflection, c.Phase, c.Nsym, c.Nat, c.Offset, c.Cen, c.H, c.S2, e);
    return e;
  };
  for (std::int32_t r = first; r >= last; --r) {
    Reflection_Geometry_Type x = Reflection_Geometry(run.Model, run.Reflections, K, r, ph, g);
    const float stl = reflections.REFS(r, Refl_Col::Stl, K);
    x.S2 = stl * stl;
    // The correction rests on FF of the previous evaluation: FF is refilled only below.
    if (single_crystal) EXTINCTION_CORR(run.Model, run.Reflections, run.Lsq, run.Main, K, r, ph, x.H, x.S2, pp.Lambda);
    const Sf_Reflection_Call_Type c = Reflection_Call(run.Model, K, r, ph, x.Hkl, x.H, x.S2);
    domains.clear();
    const Reflection_Intensity_Type e = Kind_Intensity(records, run.Intensities, c, request, mode, domains);
    if (Take_Structure_Factor_Refusal(run.Structure_Factors, run.Intensities)) WRITE_MESSAGE_STOP(run.Messages, run.Intensities.Intensities_Error_Text, 1);
    if (e.Magnetic) Store_Magnetic_Part(run.Limits, run.Patterns, K, r, e.Im);
    reflections.FF(r, K) = e.I;
  }
  if (first < last) return;
  if (grouped) {
    cost = Rigid_Group_Cost(run.Model, run.Patterns, run.Reflections, run.Messages, run.Read, run.Rigid_Bodies, K, ph, first, last, plot);
    return;
  }

  if (model.RUN_ITEMS.Nscalef != 0) {
    float S = 0.0f;
    for (std::int32_t r = first; r >= last; --r)
      if (reflections.ICOD(r, K) != 0) S += Scale_Of(run.Model, run.Reflections, K, ph, r) * reflections.CORR(r, K) * reflections.FF(r, K);
    if (S != 0.0f) {
      const float q = obs_sum / S;
      for (std::int32_t slot : Phase_Slot::Scale_Factors) model.PHASE_PARAMS(ph, slot, K).Value *= q;
    } else {
      Note(run.Rigid_Bodies, Cost_Note_Kind::Zero_Scale_Sum);
    }
  }

  const bool chi2 = model.RUN_ITEMS.Accept_Negative;
  double sum = 0.0;
  float t = 0.0f;
  std::int32_t n = 0;
  for (std::int32_t r = first; r >= last; --r) {
    if (reflections.ICOD(r, K) == 0) continue;
    t += Scale_Of(run.Model, run.Reflections, K, ph, r) * reflections.CORR(r, K) * reflections.FF(r, K);
    const float u = reflections.FOBS(r, K);
    if (u < 0.0f) continue;  // carried by the next observed reflection
    if (chi2) {
      const auto [v, f] = Cost_Variance(run.Model, run.Patterns, run.Reflections, K, r, ph, u, t);
      if (v > 0.0f) sum += f * (u - t) * (u - t) / v;
      else Note(run.Rigid_Bodies, Cost_Note_Kind::Zero_Variance);
    } else {
      sum += std::fabs(u - t);
    }
    if (plot && patterns.Y.Allocated() && ++n <= patterns.Y.Extent(0)) {
      patterns.Y(n, K) = u;
      patterns.YC(n, K) = t;
      patterns.TXV(n, K) = reflections.REFS(r, Refl_Col::Stl, K);
    }
    t = 0.0f;
  }
  if (plot && patterns.Y.Allocated()) model.Pattern_Data_Set(K).Items.NPTS = std::min<std::int64_t>(n, patterns.Y.Extent(0));
  if (chi2) {
    const std::int32_t dof = reflections.INT_FILE_DATA(ph, K).Nobserv - cycle_setup.NPAR_ATOMS(ph);
    if (dof > 0) sum /= dof;
    else Note(run.Rigid_Bodies, Cost_Note_Kind::No_Freedom);
    cost = static_cast<float>(sum);
  } else if (obs_sum != 0.0f) {
    cost = static_cast<float>(100.0 * sum / obs_sum);
  } else {
    Note(run.Rigid_Bodies, Cost_Note_Kind::Zero_Observed_Sum);
    cost = static_cast<float>(100.0 * sum);
  }
}

}  // namespace ks
