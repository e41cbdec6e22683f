// cw_profile.hpp
// The profile of a constant-wavelength pattern in the general calculation modes: once per
// cycle and reflection its position, widths, shape values, intensity and derivative row
// (YCALC_CW); at each point the sum of the reflections that reach it, the derivative vector
// and the point's least-squares sums (DERIV_CW).
//
// What a cycle reads of the store is gathered once per pattern in a CW_Pattern_Type, shared
// read-only; everything a reflection or a point writes as work data lives in a
// CW_Context_Type, one per thread.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "refinement/dims/patterns.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/lsq/jacobian_block.hpp"
#include "refinement/lsq/normal_equations.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/profile/intensity_corrections.hpp"
#include "refinement/profile/peak_shapes.hpp"
#include "refinement/profile/profile_settings.hpp"
#include "refinement/profile/profile_store.hpp"

namespace ks {

/// Last slot of the phase's profile parameters that the profile reads by number.
inline constexpr std::int32_t CW_PHASE_SLOTS = 97;

/// One phase in one pattern, as the constant-wavelength profile reads it in a cycle.
struct CW_Phase_Type {
  Phase_Settings_Type Settings;
  std::array<float, CW_PHASE_SLOTS + 1> V{};           ///< values of slots 1..97
  std::array<Param_Ref_Type, CW_PHASE_SLOTS + 1> R{};  ///< their refinement numbers and multipliers
  std::vector<std::array<Param_Ref_Type, 3>> Kvec_Ref;  ///< components of vectors 1..NVK (entry 0 unused)
  Correction_Params_Type Corr;
  Role_Map_Type Roles;  ///< role of each refined parameter for this phase
};

/// One constant-wavelength pattern, as the profile reads it in a cycle.
struct CW_Pattern_Type {
  /// The run the pattern was gathered from: the routines that take the pattern read and
  /// write the reflection and point tables of its store (the point routines, called
  /// through CW_Point_Routine_Type, reach the run only through the pattern).
  Run_Type* Run = nullptr;
  std::int32_t Pat = 1;
  std::int32_t NPar = 0;  ///< refined parameters of the run
  std::int32_t Calc_Mode = 0;  ///< calculation mode of the pattern (CalcMode)
  Pattern_Settings_Type S;
  std::vector<CW_Phase_Type> Phases;  ///< phases 1..NPHASE (entry 0 unused)
  float Zero = 0.0f, SyCos = 0.0f, SySin = 0.0f;
  Param_Ref_Type Zero_Ref, SyCos_Ref, SySin_Ref, Lambda_Ref;
  /// Background terms: refinement of global slots 1..NGL.
  std::vector<Param_Ref_Type> Global_Ref;
};

/// Gathers pattern `pat` and its phases from the store for one cycle.
CW_Pattern_Type Load_CW_Pattern(Run_Type& run, std::int32_t pat);

/// The role map of a phase: which refined parameter acts on which profile quantity.
Role_Map_Type Build_Role_Map(const CW_Pattern_Type& p, const CW_Phase_Type& ph);

/// The structure factor of a reflection: |F|^2, adding its derivatives into `deriv`
/// (1-based). Called for the phases whose Jbt has a structure-factor routine.
using Structure_Factor_Fn = std::function<float(std::int32_t pat, std::int32_t r, std::int32_t ph,
                                                const std::array<float, 3>& hkl, float s2, std::span<float> deriv)>;

/// What the point loop reads of one reflection, together in one place.
struct Slot_Data_Type {
  float Pos = 0.0f;       ///< observed peak position: 2theta_k with the zero and displacement shifts
  float H = 0.0f;         ///< FWHM
  float Reach2 = 0.0f;    ///< square of the farthest distance a point can lie and be reached
  float Tthk = 0.0f;      ///< 2theta_k
  float Intensity = 0.0f; ///< |F|^2 times the correction
  float Weight = 0.0f;    ///< geometric factor times the phase scale
  float HG = 0.0f, HL = 0.0f, Eta = 0.0f, SL = 0.0f, DL = 0.0f;
  float Tann = 0.0f, Tann2 = 0.0f, Hss = 0.0f;
  /// Shape 7: dH/dHG, dH/dHL, deta/dHG, deta/dHL of the Thompson-Cox-Hastings widths.
  std::array<float, 4> Tch{};
  std::int32_t Phase = 0;
  std::array<std::int32_t, 5> Set_Numbers{};  ///< refined numbers of the individual set
};

/// The rows of the reflections that can overlap one point: slot = reflection mod slots.
struct Slot_Ring_Type {
  std::int32_t Slots = 0, Width = 0;  ///< rows and entries per row (NPar + 1)
  std::vector<float> Rows;
  std::vector<Slot_Data_Type> Data;
  void Size(std::int32_t slots, std::int32_t npar);
  std::int32_t Slot(std::int32_t r) const { return r % Slots; }
  std::span<float> Row(std::int32_t slot) {
    return {Rows.data() + static_cast<std::size_t>(slot) * static_cast<std::size_t>(Width),
            static_cast<std::size_t>(Width)};
  }
  std::span<const float> Row(std::int32_t slot) const {
    return {Rows.data() + static_cast<std::size_t>(slot) * static_cast<std::size_t>(Width),
            static_cast<std::size_t>(Width)};
  }
};

/// A line that a reflection's terms write to the listing, or a message told once on the
/// screen (`Once` the flag that marks it told), kept while the reflections of a pass run on
/// several threads and written after them in reflection order (Write_Reflection_Notes).
struct Reflection_Note_Type {
  std::int32_t R = 0;
  std::atomic<bool>* Once = nullptr;  ///< none: a listing line
  std::string Text;
};

/// Work data of one thread of the constant-wavelength profile.
struct CW_Context_Type {
  Profile_Context_Type Shape;  ///< shape arguments and the derivative vector (Shape.Deriv)
  Slot_Ring_Type Ring;
  Structure_Factor_Fn Structure_Factor;  ///< none: FF as stored, no structural derivatives
  /// Least-squares sums the point adds to: VX with parameter n at Vx[n - 1], and the upper
  /// triangle of RJAC, column-major with leading dimension Rjac_Ld, element (n, m) at
  /// Rjac[(n - 1) + Rjac_Ld (m - 1)].
  std::span<float> Vx;
  float* Rjac = nullptr;
  std::int64_t Rjac_Ld = 0;
  std::int32_t Background_Cursor = 1;
  bool Negative_HG = false, Negative_HL = false;
  // Per-point pass on several threads: the points of a thread read the reflections from
  // the ring that one thread filled for all (none: their own Ring), and the non-zero
  // derivatives of the point are gathered here before its least-squares terms are added.
  const Slot_Ring_Type* Shared_Ring = nullptr;
  Point_Derivs_Type Nonzero;
  // Per-point pass by blocks of points: the Jacobian block that the points' derivatives go
  // to (none: straight into Vx and Rjac), and the record of the profile values of the
  // block's point-reflection pairs (none: not kept).
  Jacobian_Block_Type* Block = nullptr;
  Pair_Values_Type* Pairs = nullptr;
  // Reflection pass on several threads: the reflections of a thread fill the ring that all
  // points read (none: their own Ring), and their listing lines and messages are kept in
  // Notes, in order, when Keep_Notes is set (otherwise written at once).
  Slot_Ring_Type* Fill_Ring = nullptr;
  bool Keep_Notes = false;
  std::vector<Reflection_Note_Type> Notes;
  Slot_Ring_Type& Reflection_Ring() { return Fill_Ring != nullptr ? *Fill_Ring : Ring; }
};

/// Writes `text` to the listing for reflection r, or keeps it in ctx.Notes; with `once`, a
/// message told on the screen unless the flag says it was told.
void Reflection_Note(const Messages_Type& messages, CW_Context_Type& ctx, std::int32_t r, std::string text,
                     std::atomic<bool>* once = nullptr);
/// Writes the kept notes of reflections below `limit` in reflection order (each
/// reflection's in the order it made them) and clears them.
void Write_Reflection_Notes(const Messages_Type& messages, std::vector<Reflection_Note_Type>& notes, std::int32_t limit);

/// Sizes a context for the pattern: derivative vector, slot ring of MaxOVERL rows.
void Prepare_CW_Context(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t slots);

/// The point-independent terms of reflection r (1-based) of the pattern.
void Ycalc_CW(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t r);
/// The geometric (Lorentz-polarisation and absorption) factor of reflection r follows its
/// angle as the cell, wavelength and shifts are refined: after Ycalc_CW has placed the
/// reflection, the factor it holds, made for old_tth (its angle before), is carried to its
/// new angle, in the store and in its slot. The derivatives take the factor as fixed.
void Follow_Geometric_Factor(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t r, float old_tth);

/// The profile of point i at abscissa x from reflections first..last (0: none); returns yc
/// and writes YC(i, pat). With derivatives, ctx.Shape.Deriv holds the point's vector and
/// the least-squares sums are updated.
float Deriv_CW(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t i, float x, std::int32_t first,
               std::int32_t last);

/// Ends point i at abscissa x whose reflections a block kernel has summed into yc (and whose
/// profile derivatives it has put in ctx.Block) as the point routines end a point: its
/// background derivatives, YC, weight and least-squares terms. With a block, the derivative
/// vector ctx.Shape.Deriv is taken as zero (as Prepare_CW_Context leaves it), and is left so.
void Finish_CW_Point(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t i, float x, float yc);

/// What the point loop reads of reflection r (1-based) as the last cycle left it in the store
/// (REFS, the widths, FF and CORR), with the position corrected by the current zero and
/// displacement terms; an unplaced reflection has an infinite position.
Slot_Data_Type CW_Stored_Slot(const CW_Pattern_Type& p, std::int32_t r);

/// The position, weight and intensity of CW_Stored_Slot alone, without the widths and shape
/// values: what the sums of a partition take of a stored reflection.
struct Stored_Reflection_Type {
  float Pos = 0.0f, Weight = 0.0f, Intensity = 0.0f;
};
Stored_Reflection_Type CW_Stored_Reflection(const CW_Pattern_Type& p, std::int32_t r);

/// The normalised profile of one reflection at abscissa x times its asymmetry factor, exactly
/// as the point loop forms it (0 beyond the reflection's range); sets the shape values of pc.
float CW_Reflection_Profile(const CW_Pattern_Type& p, Profile_Context_Type& pc, const Slot_Data_Type& sd, float x);

/// The background derivatives of point i at abscissa x, added into ctx.Shape.Deriv (every
/// data type: the diffuse terms take the scattering vector of the pattern's unit).
void Point_Background_Derivatives(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t i, float x);
/// The least-squares weight of point i by the pattern's scheme, for calculated yc and
/// background b (scheme 1 keeps its model variance in VAR).
float Point_Weight(Patterns_Type& patterns, const Pattern_Settings_Type& s, std::int32_t i, std::int32_t pat, float yc, float b);
/// The least-squares terms of a point of weight w and residual rho for n parameters, from
/// its derivatives in ctx.Shape.Deriv: with ctx.Block, the next row of the block (the
/// derivatives added to what a block kernel put there); otherwise, when ctx holds them,
/// straight into Vx and Rjac.
void Point_Least_Squares_Terms(CW_Context_Type& ctx, std::int32_t n, float w, float rho);

/// The entries on the store for the single-threaded cycle and its one context. The pattern
/// is read from the store again when a cycle starts: at Start_CW_Cycle, at another pattern,
/// or when the reflections come round again from a lower number.
void YCALC_CW(Run_Type& run, std::int32_t r, std::int32_t pat, std::int32_t& negative_hg, std::int32_t& negative_hl);
void DERIV_CW(Run_Type& run, std::int32_t i, std::int32_t pat, float x, std::int32_t first, std::int32_t last);
/// Starts a new cycle of pattern pat for YCALC_CW and DERIV_CW (re-reads the store).
void Start_CW_Cycle(Run_Type& run, std::int32_t pat);

}  // namespace ks
