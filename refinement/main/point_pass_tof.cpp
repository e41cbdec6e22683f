// point_pass_tof.cpp
// The per-point pass of time-of-flight and energy-dispersive patterns.
//
// The block walk over the points is that of constant wavelength (point_blocks.hpp).
#include <array>
#include <span>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/main/point_blocks.hpp"
#include "refinement/main/point_pass.hpp"
#include "refinement/profile/energy_profile.hpp"
#include "refinement/profile/tof_profile.hpp"
#include "refinement/structure_factors/cycle_structure_factors.hpp"

namespace ks {
namespace {

using namespace point_blocks;

using Ycalc_Fn = void (*)(const TOF_Pattern_Type&, TOF_Context_Type&, std::int32_t);
using Deriv_Fn = float (*)(const TOF_Pattern_Type&, TOF_Context_Type&, std::int32_t, float, std::int32_t, std::int32_t);

void Dispersive_Pass(Run_Type& run, std::int32_t pat, Ycalc_Fn ycalc, Deriv_Fn deriv, bool& negative_gaussian,
                     bool& negative_lorentzian) {
  negative_gaussian = negative_lorentzian = false;
  const Store_Type& store = run.Store;
  if (pat < 1 || pat > NPATT || !store.KR.Allocated() || !store.TXV.Allocated()) return;
  const std::int32_t npts = std::min<std::int32_t>(store.Pattern_Data_Set(pat).Items.NPTS,
                                                   static_cast<std::int32_t>(store.KR.Extent(0)));
  if (npts <= 0) return;
  const TOF_Pattern_Type p = Load_TOF_Pattern(run, pat);
  const std::int32_t n = p.Base.NPar;
  const bool sums = Forms_Sums(run, p.Base.S.Job, n);
  const std::int32_t slots = Ring_Slots(run, pat, npts);

  TOF_Context_Type reflections;
  Prepare_TOF_Context(p, reflections, slots);
  Cycle_Structure_Factors_Type structure_factors;
  if (Load_Cycle_Structure_Factors(run, pat, structure_factors))
    reflections.Base.Structure_Factor = [&structure_factors](std::int32_t, std::int32_t r, std::int32_t ph,
                                                             const std::array<float, 3>& h, float s2,
                                                             std::span<float> d) {
      return Cycle_Structure_Factor(structure_factors, r, ph, h, s2, d);
    };

  std::vector<Thread_Work_Type<TOF_Context_Type>> work(static_cast<std::size_t>(Pass_Threads(run)));
  for (auto& tw : work) {
    TOF_Context_Type& c = tw.Context;
    Prepare_TOF_Context(p, c, 1);
    c.Shared_Slots = &reflections.Slots;
    if (sums) {
      Size_Normal_Equations(tw.Share, n);
      c.Base.Vx = std::span<float>(tw.Share.Vx);
      c.Base.Rjac = tw.Share.Rjac.data();
      c.Base.Rjac_Ld = tw.Share.Ld;
    }
  }

  Walk_Point_Blocks(
      run, pat, npts, slots, work,
      [&](std::int32_t j) {
        reflections.Base.Negative_HG = reflections.Base.Negative_HL = false;
        ycalc(p, reflections, j);
        negative_gaussian = negative_gaussian || reflections.Base.Negative_HG;
        negative_lorentzian = negative_lorentzian || reflections.Base.Negative_HL;
      },
      [&](Thread_Work_Type<TOF_Context_Type>& tw, const Point_Job_Type& job) {
        deriv(p, tw.Context, job.I, job.X, job.First, job.Last);
      });
  if (sums) Sum_Thread_Shares(run, work, n);
}

}  // namespace

void CALC_POINTS_TOF(Run_Type& run, std::int32_t pat, bool& negative_gaussian, bool& negative_lorentzian) {
  Dispersive_Pass(run, pat, &Ycalc_TOF, &Deriv_TOF, negative_gaussian, negative_lorentzian);
}

void CALC_POINTS_ENERGY(Run_Type& run, std::int32_t pat, bool& negative_gaussian, bool& negative_lorentzian) {
  Dispersive_Pass(run, pat, &Ycalc_Energy, &Deriv_Energy, negative_gaussian, negative_lorentzian);
}

}  // namespace ks
