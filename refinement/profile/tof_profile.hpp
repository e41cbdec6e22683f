// tof_profile.hpp
// The profile of a time-of-flight pattern: once per cycle and reflection its peak position
// in microseconds, the Gaussian variance, the Lorentzian width, the rise and decay of the
// back-to-back exponentials, the intensity and the partial derivatives of all of these
// with respect to the refined parameters (YCALC_TOF); at each point the sum of the
// reflections that reach it, with the derivative vector and the point's least-squares sums
// (DERIV_TOF).
//
// A reflection keeps, for every refined parameter that acts on it, the derivatives of its
// seven quantities (intensity, position, variance, Lorentzian width, rise, decay, moderator
// constant); a point multiplies them by the kernel's partial derivatives. The derivatives
// are thereby exact for every parameter, including those that move several quantities at
// once (the cross-over of profile 10, the cell through d).
//
// The pattern record is the one of the constant-wavelength profile (slot values and
// refinement numbers of the phases, global refinement numbers, settings); what a
// reflection or a point writes lives in a TOF_Context_Type, one per thread.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/pair_partition/pair_partition.hpp"
#include "refinement/profile/broadening.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/cw_pv_block.hpp"
#include "refinement/profile/reflection_order.hpp"

namespace ks {

/// Quantities of one reflection that the kernel reads and the parameters move.
enum TOF_Quantity : std::int32_t { Q_Int = 0, Q_Pos, Q_Sig2, Q_Gam, Q_Alpha, Q_Beta, Q_Kappa, TOF_Quantities };

/// A time-of-flight (or energy-dispersive) pattern as the profile reads it in a cycle.
struct TOF_Pattern_Type {
  CW_Pattern_Type Base;
  /// Instrument constants with the resolution file's share: Zero', Zerot', x-cross', width'.
  float Zero = 0.0f, Zerot = 0.0f, Xcross = 0.0f, Wcross = 0.0f;
  float Dtt1t_Fix = 0.0f, Dtt2t_Fix = 0.0f;
  float Bank = 0.0f;  ///< 2 sin(theta) of the detector bank
  Resolution_Data_Type Irf;  ///< the resolution file's values (zero without a file)
};

/// Gathers time-of-flight or energy pattern `pat` and its phases from the store.
TOF_Pattern_Type Load_TOF_Pattern(Run_Type& run, std::int32_t pat);

/// What the point loop reads of one reflection.
struct TOF_Slot_Type {
  bool Placed = false;
  std::int32_t Phase = 0;
  Peak_Shape Npr = Peak_Shape::Gaussian;
  float T = 0.0f;  ///< full peak position (microseconds; keV for energy)
  float D = 0.0f, H = 0.0f, Eta = 0.0f, Alpha = 0.0f, Beta = 0.0f, Kappa = 0.0f;
  float HG = 0.0f;  ///< Gaussian FWHM (energy: HG itself)
  bool Lorentzian = false;  ///< the Lorentzian width exceeds 0.001
  /// Partial derivatives of the total width and of eta with respect to the variance (for
  /// energy: to HG^2) and to the Lorentzian width.
  float dH_dS = 0.0f, dEta_dS = 0.0f, dH_dG = 0.0f, dEta_dG = 0.0f;
  float Intensity = 0.0f;  ///< |F|^2 times the correction
  float Weight = 0.0f;     ///< geometric factor times the phase scale
  float Reach = 0.0f;      ///< energy: farthest distance of a point that the reflection reaches
  float Shape_X = 0.0f, Shape_0 = 0.0f;  ///< energy: eta or m of the shape functions
  float Eta_Right = 0.0f;  ///< energy: eta of the high-energy side of the split pseudo-Voigt
  /// Refined parameters acting on the reflection and the derivatives of the quantities.
  std::vector<std::int32_t> Params;
  std::vector<std::array<float, TOF_Quantities>> Partials;
};

/// Work data of one thread of the time-of-flight and energy profiles.
struct TOF_Context_Type {
  CW_Context_Type Base;  ///< derivative vector, structure factor, sums, background cursor
  std::vector<TOF_Slot_Type> Slots;
  const std::vector<TOF_Slot_Type>* Shared_Slots = nullptr;  ///< the ring of another thread
  std::array<std::vector<float>, TOF_Quantities> Scratch;     ///< dense partials of one reflection
  /// The ring that the reflections of this thread fill (none: Slots); the reflection pass on
  /// several threads points every thread's at one.
  std::vector<TOF_Slot_Type>* Fill_Slots = nullptr;
  std::int32_t Slot(std::int32_t r) const { return r % static_cast<std::int32_t>(Slots.size()); }
  /// The slot that reflection r fills.
  TOF_Slot_Type& Reflection_Slot(std::int32_t r) {
    std::vector<TOF_Slot_Type>& ring = Fill_Slots != nullptr ? *Fill_Slots : Slots;
    return ring[static_cast<std::size_t>(r % static_cast<std::int32_t>(ring.size()))];
  }
};

/// The profile contexts of the threads of the reflection pass, kept in the run
/// (run.Profile.Reflection_Contexts) so that their scratch is made once per run.
struct Reflection_Thread_Contexts {
  std::vector<CW_Context_Type> CW;
  std::vector<TOF_Context_Type> TOF;
  /// The large storage of the constant-wavelength point pass, kept from one pass to the next:
  /// the reflections of each point, the ring of its reflections, the pair values of each
  /// thread of its points, the partition sums of each chunk of its blocks and the column
  /// terms of its pseudo-Voigt blocks. Made anew for every pass, its pages were taken from and given back to the
  /// system each time, the pair values grown again by doubling, and the page faults of
  /// threads filling them at once wait on each other.
  std::vector<Point_Contrib_Type> CW_Ranges;
  Slot_Ring_Type CW_Ring;
  std::vector<Pair_Values_Type> CW_Pairs;
  std::vector<Chunk_Partition_Type> CW_Partitions;
  CW_PV_Terms_Type CW_Terms;
};

/// Sizes a context for the pattern: derivative vector and a ring of `slots` reflections.
void Prepare_TOF_Context(const TOF_Pattern_Type& p, TOF_Context_Type& ctx, std::int32_t slots);

/// The point-independent terms of reflection r (1-based) of a time-of-flight pattern.
void Ycalc_TOF(const TOF_Pattern_Type& p, TOF_Context_Type& ctx, std::int32_t r);

/// The profile of point i at abscissa t from reflections first..last (0: none); returns yc
/// and writes YC(i, pat). With derivatives, ctx.Base.Shape.Deriv holds the point's vector
/// and the least-squares sums are updated.
float Deriv_TOF(const TOF_Pattern_Type& p, TOF_Context_Type& ctx, std::int32_t i, float t, std::int32_t first,
                std::int32_t last);

/// Partial derivatives of the Thompson-Cox-Hastings width H and mixing eta when the
/// Gaussian width is given as a variance sigma2: dH/dHG, dH/dHL, deta/dsigma2, deta/dHL,
/// deta/dH.
void TCH_SIGMA_DERIVATIVES(float sigma2, float hl, float h, float& dh_dhg, float& dh_dhl, float& deta_dsigma2,
                           float& deta_dhl, float& deta_dh);

/// The entries on the store for the single-threaded cycle and its one context (as the
/// constant-wavelength ones).
void YCALC_TOF(Run_Type& run, std::int32_t r, std::int32_t pat, std::int32_t& negative_hg, std::int32_t& negative_hl);
void DERIV_TOF(Run_Type& run, std::int32_t i, std::int32_t pat, float t, std::int32_t first, std::int32_t last);

/// The widths, position, rise and decay of the reflections 1..nref of a time-of-flight or
/// energy pattern that have none yet, from the current parameters and without derivatives,
/// so that the reach of each is known before the points are assigned their reflections.
void Place_Dispersive_Reflections(Run_Type& run, std::int32_t pat, std::int32_t nref);

/// What the point loop reads of reflection r (1-based) of a time-of-flight or energy
/// pattern as the last cycle left it in the store (REFS, the widths, FF and CORR), with the
/// full position from the current constants; an unplaced reflection is not Placed.
TOF_Slot_Type TOF_Stored_Slot(const TOF_Pattern_Type& p, std::int32_t r);
/// The normalised profile of one reflection at abscissa x as the point loop forms it (0
/// beyond the window of an energy reflection).
float TOF_Reflection_Profile(const TOF_Pattern_Type& p, Profile_Context_Type& pc, const TOF_Slot_Type& sd, float x);
/// Lowest and highest abscissa that a reflection reaches: Wdt widths, and for the
/// back-to-back functions Wdt decay lengths of its exponentials beyond them.
std::array<float, 2> TOF_Reach(const TOF_Pattern_Type& p, const TOF_Slot_Type& sd);

// Shared by the time-of-flight and energy profiles.

/// Gathers the dense partials of the reflection in ctx.Scratch into its slot.
void Store_Partials(TOF_Context_Type& ctx, TOF_Slot_Type& sd, std::int32_t npar);
/// Adds the derivatives of reflection sd at a point: k holds, per quantity, the factor that
/// multiplies the quantity's partial (for the intensity the profile weight, for the others
/// the intensity times the derivative of the weighted profile).
void Accumulate_Partials(std::span<float> deriv, const TOF_Slot_Type& sd, const std::array<float, TOF_Quantities>& k);
/// The background derivatives, the calculated intensity and the least-squares sums of a
/// point whose reflections have been summed into yc and ctx.Base.Shape.Deriv.
float Finish_Point(const TOF_Pattern_Type& p, TOF_Context_Type& ctx, std::int32_t i, float x, float yc, bool refine);

}  // namespace ks
