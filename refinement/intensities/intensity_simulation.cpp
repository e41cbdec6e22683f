// intensity_simulation.cpp
// Simulated single-crystal intensities of a calculation run: FF and CORR (and the magnetic
// part in BK) of every reflection of every phase, per unit scale, without derivatives; and
// the simulated flipping ratios with the ratio of observed to calculated sums per phase.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/intensities/extinction.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/structure_factors/mode_structure_factors.hpp"

namespace ks {
namespace {

using namespace intensity_detail;

/// FF of reflection r of its phase and the magnetic part Im (kept in BK when the phase has
/// one); false when a routine refused.
bool Simulate_Reflection(Run_Type& run, std::int32_t K, std::int32_t r, std::int32_t ph,
                         const Reflection_Geometry_Type& x, char& mode,
                         std::vector<float>& domains, float& Im) {
  const Sf_Reflection_Call_Type c = Reflection_Call(run.Model, K, r, ph, x.Hkl, x.H, x.S2);
  domains.clear();
  Intensity_Request_Type request;
  request.Use = Intensity_Use::Simulation;
  const Reflection_Intensity_Type e = Kind_Intensity(Sf_Records_Of(run), run.Intensities, c, request, mode, domains);
  Im = e.Im;
  if (Take_Structure_Factor_Refusal(run.Structure_Factors, run.Intensities)) return false;
  if (e.Magnetic) Store_Magnetic_Part(run.Limits, run.Patterns, K, r, Im);
  run.Reflections.FF(r, K) = e.I;
  return true;
}

/// False when a routine refused.
bool Simulate_Phase(Run_Type& run, std::int32_t K, std::int32_t ph, char& mode) {
  const Phase_Range_Type range = Phase_Range(run.Limits, run.Reflections, K, ph);
  const Metric_Type g = Phase_Metric(run.Model, K, ph);
  const Phase_Pattern_Items_Type& pp = run.Model.Phase_Pattern_Data(ph, K).Items;
  const bool flipping = Is_Flipping_Phase(run.Model, run.Reflections, K, ph);
  std::vector<float> domains;
  // A symmetry-mode phase takes the scattering factors of its atoms from a table of the block.
  if (Model_Of(run.Model.Phase_Data_Set(ph).Items.Jbt) == Phase_Kind::Symmetry_Modes) {
    SET_ATOM_REFL_TABLE(run.Limits, run.Model, run.Reflections, run.Messages, run.Structure_Factors, K, ph,
                        Reflection_Call(run.Model, K, range.First, ph, {}, {}, 0.0f).Offset, range.Last, range.First,
                        {{{g[0], g[5], g[4]}, {g[5], g[1], g[3]}, {g[4], g[3], g[2]}}});
    if (Take_Structure_Factor_Refusal(run.Structure_Factors, run.Intensities)) return false;
  }
  for (std::int32_t r = range.Last; r >= range.First; --r) {
    const Reflection_Geometry_Type x = Reflection_Geometry(run.Model, run.Reflections, K, r, ph, g);
    float Im = 0.0f;
    if (!Simulate_Reflection(run, K, r, ph, x, mode, domains, Im)) return false;
    if (!flipping)
      EXTINCTION_CORR(run.Model, run.Reflections, run.Lsq, run.Main, K, r, ph, x.H, x.S2,
                      pp.Jtyp == Data_Job::Neutrons_Tof ? run.Reflections.REFS(r, Refl_Col::Wavelength, K) : pp.Lambda);
    Write_Domain_Line(run.Model, run.Cycle, K, ph, x.H, Im, domains);
  }
  return true;
}

/// The simulated values of one phase and the sums of its significant observations (To) and
/// of what is calculated for them (Tc); false when a routine refused.
bool Simulate_Ratios(Run_Type& run, std::int32_t K, std::int32_t ph, char& mode, double& To, double& Tc) {
  const Phase_Range_Type range = Phase_Range(run.Limits, run.Reflections, K, ph);
  const Metric_Type g = Phase_Metric(run.Model, K, ph);
  const Phase_Pattern_Items_Type& pp = run.Model.Phase_Pattern_Data(ph, K).Items;
  const bool flipping = Is_Flipping_Phase(run.Model, run.Reflections, K, ph);
  const Param_Slot_Type& half = run.Model.PHASE_PARAMS(ph, Phase_Slot::X_Lambda_Half, K);
  const bool half_on = half.Number != 0 || half.Value > 0.0001f;
  const bool calculation = run.Model.RUN_ITEMS.Cry == Run_Job::Single_Crystal;
  std::vector<float> domains;
  float U = 0.0f;
  // The partners lie below all phases, as the cycle stores them.
  const std::int32_t below = run.Limits.MaxREFLX - All_Phase_Reflections(run.Limits, run.Model, run.Reflections, K);
  std::int32_t m = 0;
  auto scale_of = [&](std::int32_t code) {
    const std::int32_t slot = Scale_Slot(code);
    return slot == 0 ? 0.0f : run.Model.PHASE_PARAMS(ph, slot, K).Value;
  };
  for (std::int32_t r = range.Last; r >= range.First; --r) {
    const Reflection_Geometry_Type x = Reflection_Geometry(run.Model, run.Reflections, K, r, ph, g);
    float s = 0.0f, corr = 1.0f;
    if (run.Reflections.ICOD(r, K) == 0) {
      run.Reflections.FF(r, K) = 0.0f;
      run.Reflections.CORR(r, K) = 1.0f;
      if (half_on) s = scale_of(run.Patterns.IWW(r, K));
    } else {
      float Im = 0.0f;
      if (!Simulate_Reflection(run, K, r, ph, x, mode, domains, Im)) return false;
      if (flipping) {
        // The ratio carries its own extinction.
        s = 1.0f;
        if (calculation) run.Reflections.FOBS(r, K) = run.Reflections.FF(r, K);
      } else {
        s = scale_of(run.Reflections.ICOD(r, K));
        EXTINCTION_CORR(
            run.Model, run.Reflections, run.Lsq, run.Main, K, r, ph, x.H, x.S2,
            pp.Jtyp == Data_Job::Neutrons_Tof ? run.Reflections.REFS(r, Refl_Col::Wavelength, K) : pp.Lambda);
        corr = run.Reflections.CORR(r, K);
      }
    }
    // The lambda/2 partner is stored for the listings, but it is no part of the simulated value.
    if (half_on && run.Patterns.IWW(r, K) != 0) {
      const std::int32_t r2 = Next_Partner_Slot(run.Intensities, below, m);
      if (r2 == 0) return false;
      const float lambda = pp.Jtyp == Data_Job::Neutrons_Tof ? run.Reflections.REFS(r, Refl_Col::Wavelength, K) : pp.Lambda;
      Half_Lambda_Partner(run, Reflection_Call(run.Model, K, r, ph, x.Hkl, x.H, x.S2), x, r2, lambda);
      if (run.Intensities.Intensities_Error) return false;
    }
    const float ic = U + s * run.Reflections.FF(r, K) * corr;
    const float fo = run.Reflections.FOBS(r, K), sigma = run.Reflections.SIGM(r, K);
    if (fo < pp.Rmub * sigma) {
      U = fo >= 0.0f ? 0.0f : ic;  // a negative observation is carried by the next reflection
      continue;
    }
    Tc += ic;
    To += fo;
    U = 0.0f;
  }
  return true;
}

}  // namespace

void SIM_FLIPPING_RATIOS(Run_Type& run, std::int32_t pattern, Fixed_Table<float, NPHT>& ratio) {
  if (pattern < 1 || pattern > std::min(run.Model.NPATTERNS, NPATT) || !run.Reflections.FF.Allocated()) return;
  char mode = 'N';
  for (std::int32_t ph = 1; ph <= std::clamp(run.Model.NPHASE, 0, NPHT); ++ph) {
    if (!Phase_Handled(run.Model, pattern, ph)) continue;
    double To = 0.0, Tc = 0.0;
    if (!Simulate_Ratios(run, pattern, ph, mode, To, Tc)) return;
    ratio(ph) = Tc > 0.0 ? static_cast<float>(To / Tc) : 0.0f;
  }
}

void SIM_SC_INTENSITIES(Run_Type& run, std::int32_t pattern) {
  if (pattern < 1 || pattern > std::min(run.Model.NPATTERNS, NPATT) || !run.Reflections.FF.Allocated()) return;
  char mode = 'N';
  for (std::int32_t ph = 1; ph <= std::clamp(run.Model.NPHASE, 0, NPHT); ++ph)
    if (Phase_Handled(run.Model, pattern, ph) && !Simulate_Phase(run, pattern, ph, mode)) return;
  if (run.Main.EXTINCTION_WARNING) WRITE_MESSAGE(run.Messages, run.Main.EXTINCTION_WARNING_TEXT);
}

}  // namespace ks
