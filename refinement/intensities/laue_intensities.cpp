// laue_intensities.cpp
// The Laue observations of a pattern in the normal equations. F2 and its derivatives are
// computed once per generated reflection that has observations and shared by all of them,
// whatever their wavelength; each observation gets its own correction from its wavelength.
#include "refinement/intensities/laue_intensities.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/intensity_weights.hpp"
#include "refinement/intensities/laue_corrections.hpp"
#include "refinement/intensities/laue_internal.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {
namespace {

using namespace laue_detail;
using intensity_detail::Observation_Weight;
using intensity_detail::Weight_Type;

using Laue_F2_Type = intensity_detail::Reflection_Intensity_Type;

// Adds the Laue observations of one pattern to the least-squares sums RJAC and VX.
// CALC_LAUE_INTENS clears the FF column and hands each contributing phase to one Laue_Pass_Type,
// which first computes F2 and its derivatives row by row and then walks the phase's entries from
// the highest index down. Calculated intensities and their derivatives gather in a group until an
// observation closes it. DERIV is shared scratch space: the structure-factor routines add to it,
// the correction routine sets places in it, and the pass clears or copies it between steps.
Laue_F2_Type Laue_F2(Run_Type& run, std::int32_t K, std::int32_t r, std::int32_t ph, std::int32_t nsym,
                     std::int32_t nat, std::int32_t offset, std::int32_t cen, const std::array<std::int32_t, 3>& hkl,
                     const std::array<float, 3>& H, float s2, std::int32_t kv) {
  intensity_detail::Intensity_Request_Type request;
  request.Use = intensity_detail::Intensity_Use::Laue;
  request.Kvec = kv;
  return intensity_detail::Reflection_Intensity(Sf_Records_Of(run), run.Intensities, {K, r, ph, nsym, nat, offset, cen, hkl, H, s2}, request);
}

// Maps entry r to the last MaxREFLX positions of a point array: with MaxPOINT 1000 and MaxREFLX
// 200, entry 200 goes to 1000 and entry 1 to 801. Magnetic_F2 in laue_rfactors.cpp reads with the
// same formula, so the two must change together.
std::int32_t Magnetic_Position(const Limits_Type& limits, std::int32_t r) { return limits.MaxPOINT - limits.MaxREFLX + r; }

void Keep_Magnetic_Part(const Limits_Type& limits, Patterns_Type& patterns, std::int32_t K, std::int32_t r, float Im) {
  const std::int32_t q = Magnetic_Position(limits, r);
  if (q >= 1 && patterns.BK.Allocated() && q <= patterns.BK.Extent(0)) patterns.BK(q, K) = Im;
}

class Laue_Pass_Type {
 public:
  // Npar_ is cut to the extent of DERIV, so the loops over 1..Npar_ stay inside it; without DERIV
  // it is 0 and only the intensities are computed. W_ takes its size from Npar_, which therefore
  // has to be declared before it.
  Laue_Pass_Type(Run_Type& run, std::int32_t K, std::int32_t npar)
      : run(run),
        K_(K),
        Npar_(std::clamp<std::int32_t>(
            npar, 0, run.Lsq.DERIV.Allocated() ? static_cast<std::int32_t>(run.Lsq.DERIV.Extent(0)) : 0)),
        W_(static_cast<std::size_t>(Npar_), 0.0f) {}

  /// False when a structure-factor routine refused.
  bool Phase(std::int32_t ph) {
    const std::int32_t c = run.Laue.LAUE_COLUMN(ph);
    const std::int32_t nuniq = run.Laue.NUNIQ(ph);
    // A phase with no column, no rows or no F2 storage has nothing to add. That is not a refusal,
    // so the result is true and the other phases go on.
    if (c < 1 || nuniq < 1 || !run.Laue.UNIQ_F2.Allocated()) return true;
    const Block_Type b = Phase_Block(run.Limits, run.Reflections, K_, ph);
    if (!Reserve_Correction_List(run.Laue, std::max(b.Last - b.First + 1, 1))) return true;
    if (!Row_Structure_Factors(ph, c, nuniq, b)) return false;
    Observations(ph, c, nuniq, b);
    return true;
  }

 private:
  std::int32_t Row(std::int32_t r, std::int32_t nuniq) const {
    // The row number is compared in 64 bits before it is narrowed. Result 0 means that the entry
    // belongs to no row of this phase.
    const std::int64_t j = run.Profile_Work.KR(r, K_);
    return j >= 1 && j <= nuniq ? static_cast<std::int32_t>(j) : 0;
  }

  void Clear_Deriv() {
    for (std::int32_t n = 1; n <= Npar_; ++n) run.Lsq.DERIV(n) = 0.0f;
  }

  /// F2 and its derivatives of every row with an observation of this block, computed at the
  /// first entry of the row, where the structure-factor routines leave A, B and the phase.
  bool Row_Structure_Factors(std::int32_t ph, std::int32_t c, std::int32_t nuniq, const Block_Type& b) {
    // The symmetry and atom arguments of the phase, the same for every row.
    const Sf_Reflection_Call_Type pc = intensity_detail::Reflection_Call(run.Model, K_, 0, ph, {}, {}, 0.0f);
    // Sized nuniq + 1 so that the 1-based row number is the index; a 0 in Rep_ marks a row without
    // a representative entry.
    Rep_.assign(static_cast<std::size_t>(nuniq) + 1, 0);
    Im_.assign(static_cast<std::size_t>(nuniq) + 1, 0.0f);
    Magnetic_ = false;
    Dersto_.assign(static_cast<std::size_t>(nuniq) * static_cast<std::size_t>(Npar_), 0.0f);
    // Runs in the same downward order as Observations, so the representative of a row is the first
    // of its used entries met there.
    for (std::int32_t r = b.Last; r >= b.First; --r) {
      const std::int32_t j = Row(r, nuniq);
      if (j != 0 && run.Reflections.ICOD(r, K_) != 0 && Rep_[static_cast<std::size_t>(j)] == 0 &&
          run.Laue.UNIQ_USED(j, c) == -1)
        Rep_[static_cast<std::size_t>(j)] = r;
    }
    for (std::int32_t j = 1; j <= nuniq; ++j) {
      const std::int32_t r = Rep_[static_cast<std::size_t>(j)];
      if (r == 0) continue;
      const std::array<std::int32_t, 3> hkl{run.Laue.UNIQ_HKL(1, j, c), run.Laue.UNIQ_HKL(2, j, c),
                                            run.Laue.UNIQ_HKL(3, j, c)};
      const std::array<float, 3> H = Scattering_Vector(run.Model, ph, hkl, run.Laue.UNIQ_KV(j, c));
      const float s = run.Laue.UNIQ_STL(j, c);
      // The structure-factor routines add to DERIV, so what the previous row left must go first.
      Clear_Deriv();
      const Laue_F2_Type f =
          Laue_F2(run, K_, r, ph, pc.Nsym, pc.Nat, pc.Offset, pc.Cen, hkl, H, s * s, run.Laue.UNIQ_KV(j, c));
      if (run.Intensities.Intensities_Error) return false;
      Im_[static_cast<std::size_t>(j)] = f.Im;
      Magnetic_ = Magnetic_ || f.Magnetic;
      // Saved now because the next row clears DERIV; Observations takes the derivatives back from
      // this copy.
      for (std::int32_t n = 1; n <= Npar_; ++n) Dersto(j, n) = run.Lsq.DERIV(n);
      run.Laue.UNIQ_F2(j, c) = f.I;
    }
    return true;
  }

  float& Dersto(std::int32_t j, std::int32_t n) {
    // Row after row, Npar_ values each: with Npar_ = 3, row 2 and parameter 1 give index 3. Both
    // numbers count from 1.
    return Dersto_[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(Npar_) + static_cast<std::size_t>(n - 1)];
  }

  void Observations(std::int32_t ph, std::int32_t c, std::int32_t nuniq, const Block_Type& b) {
    std::fill(W_.begin(), W_.end(), 0.0f);
    float G = 0.0f;
    std::int32_t k = 0;
    const Phase_Pattern_Items_Type& pp = run.Model.Phase_Pattern_Data(ph, K_).Items;
    const float wpat = Intensity_Equation_Weight(run.Model.Pattern_Data_Set(K_).Items, false);
    for (std::int32_t r = b.Last; r >= b.First; --r) {
      Clear_Deriv();
      const std::int32_t j = Row(r, nuniq);
      // An entry without a row is passed over completely: it adds nothing and does not close the
      // open group, even if it carries an observation.
      if (j == 0) continue;
      if (run.Reflections.ICOD(r, K_) == 0) {
        // An excluded entry adds nothing to G but still reaches the test of its observation below,
        // so it can close the group.
        run.Reflections.FF(r, K_) = 0.0f;
        run.Reflections.CORR(r, K_) = 1.0f;
      } else {
        // Counts the entries that are not excluded, and so numbers the correction list without
        // gaps.
        ++k;
        const Param_Slot_Type* slot = nullptr;
        if (const std::int32_t s = Scale_Slot(run.Reflections.ICOD(r, K_)); s != 0) slot = &run.Model.PHASE_PARAMS(ph, s, K_);
        const float sc = slot ? slot->Value : 0.0f;
        const float lambda = run.Reflections.REFS(r, Refl_Col::Wavelength, K_);
        if (k <= run.Laue.LCORR_LAMBDA.Extent(0)) run.Laue.LCORR_LAMBDA(k) = lambda;
        const std::array<std::int32_t, 3> hkl{run.Laue.UNIQ_HKL(1, j, c), run.Laue.UNIQ_HKL(2, j, c),
                                              run.Laue.UNIQ_HKL(3, j, c)};
        const std::array<float, 3> H = Scattering_Vector(run.Model, ph, hkl, run.Laue.UNIQ_KV(j, c));
        const float s = run.Laue.UNIQ_STL(j, c);
        const float F2 = run.Laue.UNIQ_F2(j, c);
        // DERIV holds relative derivatives here, (1/F2) dF2/dp, so that one product with M gives
        // the full derivative: F2 = 50 and dF2 = 5 give 0.1, and M = 200 turns it into 20. An F2
        // near zero gives 0 instead of a division.
        for (std::int32_t n = 1; n <= Npar_; ++n) run.Lsq.DERIV(n) = F2 < 1.0e-10f ? 0.0f : Dersto(j, n) / F2;
        // Has to follow the loop above, which overwrites the whole of DERIV, and precede M, which
        // reads the CORR value stored by this call.
        LAUE_CORRECTIONS(run.Model, run.Patterns, run.Reflections, run.Laue, run.Profile_Work, run.Lsq, run.Main, K_, r, ph, H, s, lambda, F2, k);
        if (slot && slot->Number >= 1 && slot->Number <= Npar_)
          run.Lsq.DERIV(slot->Number) = sc < 1.0e-15f ? 0.0f : 1.0f / sc;
        const float M = run.Reflections.CORR(r, K_) * sc * F2;
        for (std::int32_t n = 1; n <= Npar_; ++n) W_[static_cast<std::size_t>(n - 1)] += M * run.Lsq.DERIV(n);
        run.Reflections.FF(r, K_) = F2;
        G += M;
        Share_Row_Values(r, j);
      }
      const float fo = run.Reflections.FOBS(r, K_), sigma = run.Reflections.SIGM(r, K_);
      // Closes the group. A negative observation that fails this test leaves G and W_ alone, so
      // they run on into the next entry: observations -1, -1, 120 compare 120 with the sum of
      // three calculated intensities.
      if (fo >= pp.Rmub * sigma) {
        const float delta = fo - G;
        const Weight_Type wt = Observation_Weight(run.Model, run.Patterns, run.Reflections, K_, r, ph, fo, G, sigma);
        for (std::int32_t n = 1; n <= Npar_; ++n) {
          // With W_ = 2, Q * Rmua * wpat = 1, V = 4 and delta = 8, gn is 0.5, VX grows by 4 and
          // the diagonal of RJAC by 1. Only the triangle m >= n is filled.
          const float gn = W_[static_cast<std::size_t>(n - 1)] * wt.Q * pp.Rmua * wpat / wt.V;
          run.Lsq.VX(n) += delta * gn;
          for (std::int32_t m = n; m <= Npar_; ++m) run.Lsq.RJAC(n, m) += gn * W_[static_cast<std::size_t>(m - 1)];
        }
        std::fill(W_.begin(), W_.end(), 0.0f);
        G = 0.0f;
      } else if (fo >= 0.0f) {
        // An observation that is not negative but below the threshold ends its group too: the sums
        // are dropped so that they do not leak into the next one.
        std::fill(W_.begin(), W_.end(), 0.0f);
        G = 0.0f;
      }
    }
    // The count starts again for each phase, so the list describes the last phase that came
    // through here.
    run.Laue.N_LCORR = std::min<std::int32_t>(k, static_cast<std::int32_t>(run.Laue.LCORR_LAMBDA.Extent(0)));
  }

  /// The magnetic part and the structure-factor components of row j, computed at its first
  /// entry, for every entry of the row: the listings read them at the entry.
  void Share_Row_Values(std::int32_t r, std::int32_t j) {
    // One magnetic row is enough to store the part for all entries of the phase.
    if (Magnetic_) Keep_Magnetic_Part(run.Limits, run.Patterns, K_, r, Im_[static_cast<std::size_t>(j)]);
    const std::int32_t rep = Rep_[static_cast<std::size_t>(j)];
    if (rep == r || rep == 0) return;
    run.Reflections.ASFA(r, K_) = run.Reflections.ASFA(rep, K_);
    run.Reflections.BSFA(r, K_) = run.Reflections.BSFA(rep, K_);
    run.Reflections.FHASEN(r, K_) = run.Reflections.FHASEN(rep, K_);
  }

  Run_Type& run;
  std::int32_t K_;
  std::int32_t Npar_;
  std::vector<float> W_;
  std::vector<float> Dersto_;
  std::vector<std::int32_t> Rep_;
  std::vector<float> Im_;
  bool Magnetic_ = false;
};

}  // namespace

void LAUE_REFLECTION_F2(Run_Type& run, std::int32_t K, std::int32_t r, std::int32_t ph, std::int32_t nsym,
                        std::int32_t nat, std::int32_t offset, std::int32_t cen, const std::array<std::int32_t, 3>& hkl,
                        const std::array<float, 3>& H, float s2, float& I, std::int32_t kv) {
  const Laue_F2_Type f = Laue_F2(run, K, r, ph, nsym, nat, offset, cen, hkl, H, s2, kv);
  I = f.I;
  // For a reflection without a magnetic part the BK position keeps its earlier content.
  if (f.Magnetic) Keep_Magnetic_Part(run.Limits, run.Patterns, K, r, f.Im);
}

void CALC_LAUE_INTENS(Run_Type& run, std::int32_t K, std::int32_t NPAR) {
  if (K < 1 || K > NPATT || !run.Reflections.FF.Allocated() || K > run.Reflections.FF.Extent(1)) return;
  for (std::int32_t r = 1; r <= run.Limits.MaxREFLX; ++r) run.Reflections.FF(r, K) = 0.0f;
  Laue_Pass_Type pass(run, K, NPAR);
  for (std::int32_t ph = 1; ph <= std::clamp(run.Model.NPHASE, 0, NPHT); ++ph) {
    if (run.Model.Phase_Pattern_Data(ph, K).Items.Contribution == 0 || run.Laue.NUNIQ(ph) == 0) continue;
    // The error ends the whole pass; what earlier phases added to RJAC and VX stays there.
    if (!pass.Phase(ph)) {
      WRITE_MESSAGE(run.Messages, run.Intensities.Intensities_Error_Text);
      return;
    }
  }
  if (run.Main.EXTINCTION_WARNING) WRITE_MESSAGE(run.Messages, run.Main.EXTINCTION_WARNING_TEXT);
}

}  // namespace ks
