// intensity_calculation.cpp
// Monochromatic integrated intensities and flipping ratios in the least-squares cycle: the
// calculated intensity of every observation (scale, extinction, squared structure factor
// and the lambda/2 contamination), its derivatives, and its terms in RJAC and VX.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/intensities/extinction.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/intensity_weights.hpp"
#include "refinement/intensities/laue_intensities.hpp"
#include "refinement/intensities/reflection_intensity.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {
namespace {

using namespace intensity_detail;

/// The scale of a phase in a pattern: the scale factor of a reflection code, or with twin
/// domains the overall scale times the fraction of the domain the code names.
struct Scale_Model_Type {
  Run_Type& run;
  std::int32_t K = 0, Ph = 0;
  bool Twinned = false;
  std::int32_t N_Domains = 0;

  const Param_Slot_Type& Slot(std::int32_t s) const { return run.Model.PHASE_PARAMS(Ph, s, K); }
  /// Fraction of twin domain n (1..N); the last is 1 minus the others.
  float Fraction(std::int32_t n) const {
    if (n < N_Domains) return Slot(Scale_Slot(n + 1)).Value;
    if (n > N_Domains) return 0.0f;
    float f = 1.0f;
    for (std::int32_t i = 1; i < N_Domains; ++i) f -= Slot(Scale_Slot(i + 1)).Value;
    return f;
  }
  std::int32_t Domain(std::int32_t code) const { return std::max(std::abs(code), 1); }
  float Scale(std::int32_t code) const {
    if (!Twinned) {
      const std::int32_t s = Scale_Slot(code);
      return s == 0 ? 0.0f : Slot(s).Value;
    }
    return Slot(Phase_Slot::Scale).Value * Fraction(Domain(code));
  }
  /// The derivatives of the scale of code `code` for an intensity ff before the scale.
  void Derivatives(std::int32_t code, float ff, std::int32_t npar) const {
    const auto set = [this, npar](std::int32_t n, float v, bool add) {
      if (n < 1 || n > npar) return;
      run.Lsq.DERIV(n) = add ? run.Lsq.DERIV(n) + v : v;
    };
    if (!Twinned) {
      const std::int32_t s = Scale_Slot(code);
      if (s != 0) set(Slot(s).Number, ff, false);
      return;
    }
    const std::int32_t n = Domain(code);
    const float sc1 = Slot(Phase_Slot::Scale).Value;
    set(Slot(Phase_Slot::Scale).Number, Fraction(n) * ff, false);
    if (n == N_Domains) {
      for (std::int32_t i = 1; i < N_Domains; ++i) set(Slot(Scale_Slot(i + 1)).Number, -ff * sc1, true);
    } else if (n < N_Domains) {
      set(Slot(Scale_Slot(n + 1)).Number, ff * sc1, true);
    }
  }
};

/// What a pass computes: the monochromatic terms of the normal equations, the Laue terms of
/// twinned crystals (one structure factor per observation, extinction as the only
/// correction, no lambda/2 partners), or the Laue observed-to-calculated sums of a phase.
enum class Pass_Kind { Monochromatic, Laue_Twinned, Laue_Estimate };

class Intensity_Pass_Type {
 public:
  Intensity_Pass_Type(Run_Type& run, std::int32_t K, std::int32_t npar, bool twinned,
                      Pass_Kind kind = Pass_Kind::Monochromatic)
      : run(run),
        K_(K),
        Npar_(std::clamp<std::int32_t>(npar, 0, run.Lsq.DERIV.Allocated() ? run.Lsq.DERIV.Extent(0) : 0)),
        Twinned_(twinned),
        Kind_(kind),
        W_(static_cast<std::size_t>(Npar_), 0.0f) {}

  /// Observed and calculated sums of the closed groups of the last phase (Laue_Estimate).
  double Sum_Observed = 0.0, Sum_Calculated = 0.0;

  /// False when a routine refused or the partners have no room.
  bool Phase(std::int32_t ph) {
    const Phase_Range_Type range = Phase_Range(run.Limits, run.Reflections, K_, ph);
    const Metric_Type g = Phase_Metric(run.Model, K_, ph);
    std::fill(W_.begin(), W_.end(), 0.0f);
    float U = 0.0f;
    std::int32_t m = 0;
    const bool laue = Kind_ != Pass_Kind::Monochromatic;
    Sum_Observed = Sum_Calculated = 0.0;
    const Param_Slot_Type& half = run.Model.PHASE_PARAMS(ph, Phase_Slot::X_Lambda_Half, K_);
    const bool half_on = !laue && (half.Number != 0 || half.Value > 0.0001f);
    const Phase_Items_Type& it = run.Model.Phase_Data_Set(ph).Items;
    const Phase_Pattern_Items_Type& pp = run.Model.Phase_Pattern_Data(ph, K_).Items;
    const bool flipping = !laue && Is_Flipping_Phase(run.Model, run.Reflections, K_, ph);
    // A phase without twin domains in a twinned run is one domain of fraction 1.
    Scale_Model_Type scale{run, K_, ph, Twinned_, std::max(it.N_Domains, 1)};
    const std::int32_t below = run.Limits.MaxREFLX - All_Phase_Reflections(run.Limits, run.Model, run.Reflections, K_);
    for (std::int32_t r = range.Last; r >= range.First; --r) {
      const Reflection_Geometry_Type x = Reflection_Geometry(run.Model, run.Reflections, K_, r, ph, g);
      const Sf_Reflection_Call_Type c = Reflection_Call(run.Model, K_, r, ph, x.Hkl, x.H, x.S2);
      const float lambda =
          pp.Jtyp == Data_Job::Neutrons_Tof || Kind_ == Pass_Kind::Laue_Estimate ? run.Reflections.REFS(r, Refl_Col::Wavelength, K_) : pp.Lambda;
      Clear_Deriv();
      float s = 0.0f, P = 0.0f;
      bool partner = false;
      std::int32_t code = run.Reflections.ICOD(r, K_);
      if (run.Reflections.ICOD(r, K_) == 0) {
        run.Reflections.FF(r, K_) = 0.0f;
        run.Reflections.CORR(r, K_) = 1.0f;
        if (half_on) {
          code = run.Patterns.IWW(r, K_);
          s = scale.Scale(code);
          partner = true;
        }
      } else {
        if (laue)
          LAUE_REFLECTION_F2(run, K_, r, ph, c.Nsym, c.Nat, c.Offset, c.Cen, x.Hkl, x.H, x.S2, run.Reflections.FF(r, K_),
                             run.Reflections.IHKL(r, K_));
        else
          CALC_REFL_INTENS(run, K_, r, ph, c.Nsym, c.Nat, c.Offset, c.Cen, x.Hkl, x.H, x.S2, run.Reflections.FF(r, K_));
        if (run.Intensities.Intensities_Error) return false;
        if (flipping) {
          s = 1.0f;
        } else {
          s = scale.Scale(code);
          EXTINCTION_CORR(run.Model, run.Reflections, run.Lsq, run.Main, K_, r, ph, x.H, x.S2, lambda);
          Scale_Deriv(s);
          scale.Derivatives(code, run.Reflections.FF(r, K_), Npar_);
        }
        // A flipping ratio carries its extinction already; CORR keeps the spin-flip factor.
        Accumulate(flipping ? 1.0f : run.Reflections.CORR(r, K_));
        partner = half_on;
      }
      if (partner && run.Patterns.IWW(r, K_) != 0) {
        const std::int32_t r2 = Next_Partner_Slot(run.Intensities, below, m);
        if (r2 == 0) return false;
        P = Partner(c, x, r2, lambda, s, code, half, scale);
        if (run.Intensities.Intensities_Error) return false;
      }
      const float corr = flipping && run.Reflections.ICOD(r, K_) != 0 ? 1.0f : run.Reflections.CORR(r, K_);
      const float ic = U + s * (P + run.Reflections.FF(r, K_) * corr);
      Observe(r, ph, ic, U);
    }
    return true;
  }

 private:
  void Clear_Deriv() {
    for (std::int32_t n = 1; n <= Npar_; ++n) run.Lsq.DERIV(n) = 0.0f;
  }
  void Scale_Deriv(float s) {
    for (std::int32_t n = 1; n <= Npar_; ++n) run.Lsq.DERIV(n) *= s;
  }
  void Accumulate(float f) {
    for (std::int32_t n = 1; n <= Npar_; ++n) W_[static_cast<std::size_t>(n - 1)] += run.Lsq.DERIV(n) * f;
  }

  /// The lambda/2 partner of the reflection, stored in slot r2; returns its contribution
  /// before the scale.
  float Partner(const Sf_Reflection_Call_Type& c, const Reflection_Geometry_Type& x, std::int32_t r2, float lambda,
                float s, std::int32_t code, const Param_Slot_Type& half, const Scale_Model_Type& scale) {
    Clear_Deriv();
    Half_Lambda_Partner(run, c, x, r2, lambda);
    if (run.Intensities.Intensities_Error) return 0.0f;
    Scale_Deriv(s);
    scale.Derivatives(code, run.Reflections.FF(r2, K_), Npar_);
    const float x_half = half.Value;
    Accumulate(run.Reflections.CORR(r2, K_) * x_half);
    if (half.Number >= 1 && half.Number <= Npar_)
      W_[static_cast<std::size_t>(half.Number - 1)] += run.Reflections.FF(r2, K_) * s * run.Reflections.CORR(r2, K_);
    return x_half * run.Reflections.FF(r2, K_) * run.Reflections.CORR(r2, K_);
  }

  /// The observation test and, for an observation, its terms in the normal equations.
  void Observe(std::int32_t r, std::int32_t ph, float ic, float& U) {
    const float fo = run.Reflections.FOBS(r, K_), sigma = run.Reflections.SIGM(r, K_);
    const Phase_Pattern_Items_Type& pp = run.Model.Phase_Pattern_Data(ph, K_).Items;
    if (fo < pp.Rmub * sigma) {
      if (fo >= 0.0f) {
        std::fill(W_.begin(), W_.end(), 0.0f);
        U = 0.0f;
      } else {
        U = ic;  // a partner entry: carried into the next reflection
      }
      return;
    }
    if (Kind_ == Pass_Kind::Laue_Estimate) {
      Sum_Observed += fo;
      Sum_Calculated += ic;
      std::fill(W_.begin(), W_.end(), 0.0f);
      U = 0.0f;
      return;
    }
    const Weight_Type wt = Observation_Weight(run.Model, run.Patterns, run.Reflections, K_, r, ph, fo, ic, sigma);
    const float delta = fo - ic;
    const float factor = wt.Q * pp.Rmua * Intensity_Equation_Weight(run.Model.Pattern_Data_Set(K_).Items, Twinned_) / wt.V;
    for (std::int32_t i = 1; i <= Npar_; ++i) run.Lsq.VX(i) += delta * factor * W_[static_cast<std::size_t>(i - 1)];
    // The triangle i <= j column by column: each column of RJAC is contiguous.
    for (std::int32_t j = 1; j <= Npar_; ++j) {
      const float wj = W_[static_cast<std::size_t>(j - 1)];
      if (wj == 0.0f) continue;
      float* column = &run.Lsq.RJAC(1, j);
      const float* w = W_.data();
      for (std::int32_t i = 0; i < j; ++i) column[i] += w[i] * factor * wj;
    }
    std::fill(W_.begin(), W_.end(), 0.0f);
    U = 0.0f;
  }

  Run_Type& run;
  std::int32_t K_;
  std::int32_t Npar_;
  bool Twinned_;
  Pass_Kind Kind_;
  std::vector<float> W_;
};

void Calc_Int(Run_Type& run, std::int32_t K, std::int32_t npar, bool twinned,
              Pass_Kind kind = Pass_Kind::Monochromatic) {
  if (K < 1 || K > std::min(run.Model.NPATTERNS, NPATT) || !run.Reflections.FF.Allocated()) return;
  Intensity_Pass_Type pass(run, K, npar, twinned, kind);
  for (std::int32_t ph = 1; ph <= std::clamp(run.Model.NPHASE, 0, NPHT); ++ph)
    if (Phase_Handled(run.Model, K, ph) && !pass.Phase(ph)) return;
  if (run.Main.EXTINCTION_WARNING) WRITE_MESSAGE(run.Messages, run.Main.EXTINCTION_WARNING_TEXT);
}

}  // namespace

void CALC_INT_INTENS(Run_Type& run, std::int32_t pattern, std::int32_t n_refined) {
  Calc_Int(run, pattern, n_refined, false);
}
void CALC_INT_INTENS_2(Run_Type& run, std::int32_t pattern, std::int32_t n_refined) {
  Calc_Int(run, pattern, n_refined, true);
}
void CALC_LAUE_INTENS_2(Run_Type& run, std::int32_t pattern, std::int32_t n_refined) {
  Calc_Int(run, pattern, n_refined, true, Pass_Kind::Laue_Twinned);
}

void LAUE_SCALE_ESTIMATE(Run_Type& run, std::int32_t pattern, Fixed_Table<float, NPHT>& ratio) {
  if (pattern < 1 || pattern > std::min(run.Model.NPATTERNS, NPATT) || !run.Reflections.FF.Allocated()) return;
  Intensity_Pass_Type pass(run, pattern, 0, false, Pass_Kind::Laue_Estimate);
  for (std::int32_t ph = 1; ph <= std::clamp(run.Model.NPHASE, 0, NPHT); ++ph) {
    if (!Phase_Handled(run.Model, pattern, ph)) continue;
    if (!pass.Phase(ph)) return;
    ratio(ph) = pass.Sum_Calculated > 0.0 ? static_cast<float>(pass.Sum_Observed / pass.Sum_Calculated) : 0.0f;
  }
  if (run.Main.EXTINCTION_WARNING) WRITE_MESSAGE(run.Messages, run.Main.EXTINCTION_WARNING_TEXT);
}

}  // namespace ks
