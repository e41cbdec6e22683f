// reflection_intensity_internal.hpp
// What the intensity calculations of this area share: the structure-factor routines they call
// (the table of the run record, in which the tests put routines of their own), the arguments of those
// routines for a reflection of a phase, the one dispatch by the phase's kind with its sums over
// magnetic domains and chiralities, and the line of the magnetic-domain file.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/structure_factor_entries.hpp"

namespace ks::intensity_detail {

using ks::Intensity_Routines_Type;
using ks::Magnetic_Routine;
using ks::Plain_Routine;
using ks::Two_Part_Routine;

/// The routines the calculations call: those of the run's table, with the built-in ones in
/// its empty entries (filled in on the way).
Intensity_Routines_Type& Intensity_Routines(Intensities_State_Type& intensities);
/// The built-in routines.
Intensity_Routines_Type Built_In_Intensity_Routines();

/// The leading structure-factor arguments of reflection r of phase ph in pattern K: the
/// operators and centring of its group, its atoms, and indices, H and s2 as given.
Sf_Reflection_Call_Type Reflection_Call(const Model_Type& model, std::int32_t K, std::int32_t r, std::int32_t ph,
                                        const std::array<std::int32_t, 3>& hkl, const std::array<float, 3>& H,
                                        float s2);

/// Writes the line of the magnetic-domain file (H, Im, the per-domain intensities) when phase
/// ph has a domain set, pattern K asks for it (Hkl = 10), the cycle is the first and the file
/// is open.
void Write_Domain_Line(const Model_Type& model, const Cycle_State_Type& cycle, std::int32_t K, std::int32_t ph, const std::array<float, 3>& H, float Im,
                       const std::vector<float>& domains);

/// The intensity I of one reflection with its magnetic part Im; Magnetic tells whether the
/// phase's kind keeps a magnetic part where the listings read it.
struct Reflection_Intensity_Type {
  float I = 0.0f;
  float Im = 0.0f;
  bool Magnetic = false;
};

/// Who asks for the intensity of a reflection. What the phase's kind decides is the same for
/// all: which kinds have an intensity, how the magnetic domains and the two chiralities are
/// summed, when a nuclear-and-magnetic phase adds its magnetic part at the fundamental
/// reflections. The uses differ in the routines they call and in what they keep.
enum class Intensity_Use {
  Refinement,  ///< the least-squares cycle and the Monte-Carlo search: routines with derivatives
  Laue,        ///< a Laue pass: as the refinement, for a reflection of a given vector, without
               ///< flipping ratios or the combined list of a magnetic group; -6 by its modes alone
  Simulation,  ///< a calculation run: the routines without derivatives; -6 by its modes alone
  Search,      ///< the cost of an annealing move: without derivatives, crystals from the trial's table
};

/// What a use passes beside the reflection.
struct Intensity_Request_Type {
  Intensity_Use Use = Intensity_Use::Refinement;
  /// Laue: the propagation-vector number of the reflection (0 fundamental), which the
  /// magnetic routines take instead of the entry's own.
  std::int32_t Kvec = 0;
  /// The squared structure factor of a crystal when the use has its own (the search's, from
  /// the trial's atom table); empty: the table's crystal routine.
  std::function<float(const Sf_Reflection_Call_Type&)> Crystal;
};

/// The intensity of reflection c by the kind of its phase, from the routines of the table in
/// `intensities`: the one place that decides it for every use. `mode` is the mode character (N, turned to T by a domain set's mode switch);
/// the per-domain intensities go to `domains` (I1..IN, then I'1..I'N). The refinement's and
/// Laue's structural derivatives of domains and chiralities are weighted as their
/// intensities, and the derivatives of populations and the chiral fraction added to DERIV.
Reflection_Intensity_Type Kind_Intensity(const Sf_Records_Type& records, Intensities_State_Type& intensities,
                                         const Sf_Reflection_Call_Type& c, const Intensity_Request_Type& request,
                                         char& mode, std::vector<float>& domains);

/// CALC_REFL_INTENS without storing the magnetic part: Kind_Intensity with the mode reset,
/// the domain line written and a refusal of a routine in Intensities_Error (the result 0).
Reflection_Intensity_Type Reflection_Intensity(const Sf_Records_Type& records, Intensities_State_Type& intensities,
                                               const Sf_Reflection_Call_Type& c, const Intensity_Request_Type& request);

/// Moves a refusal of the structure-factor routines into the error state of this area; true
/// when there was one.
bool Take_Structure_Factor_Refusal(Structure_Factors_State_Type& structure_factors, Intensities_State_Type& intensities);

/// The magnetic part of reflection r, kept in the tail of BK.
void Store_Magnetic_Part(const Limits_Type& limits, Patterns_Type& patterns, std::int32_t K, std::int32_t r, float Im);

/// The reflection slots of phase ph in pattern K: First..Last (empty when Last < First).
struct Phase_Range_Type {
  std::int32_t First = 1;
  std::int32_t Last = 0;
};
Phase_Range_Type Phase_Range(Limits_Type& limits, Reflections_Type& reflections, std::int32_t K, std::int32_t ph);
/// The integrated-intensity reflections of all phases of pattern K (the partners lie below).
std::int32_t All_Phase_Reflections(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections, std::int32_t K);
/// The phase takes part in the integrated-intensity pass of pattern K.
bool Phase_Handled(const Model_Type& model, std::int32_t K, std::int32_t ph);

/// Flipping ratios of a crystal-and-magnetic phase in pattern K: the calculated ratio
/// carries its own magnetic scale and extinction, so no scale factor or correction is
/// applied to it.
bool Is_Flipping_Phase(const Model_Type& model, const Reflections_Type& reflections, std::int32_t K, std::int32_t ph);

/// Indices of reflection r, its scattering vector (with the propagation vector of a satellite)
/// and (sin(theta)/lambda)^2 from the six reciprocal-metric coefficients of the phase.
struct Reflection_Geometry_Type {
  std::array<std::int32_t, 3> Hkl{};
  std::array<float, 3> H{};
  float S2 = 0.0f;
};
using Metric_Type = std::array<float, 6>;
Metric_Type Phase_Metric(const Model_Type& model, std::int32_t K, std::int32_t ph);
float Metric_S2(const Metric_Type& g, const std::array<float, 3>& H);
Reflection_Geometry_Type Reflection_Geometry(const Model_Type& model, const Reflections_Type& reflections, std::int32_t K, std::int32_t r, std::int32_t ph,
                                             const Metric_Type& g);

/// Slot of the next lambda/2 partner, below the `below` top slots of the phases (m counts the
/// partners so far); 0, with the error state set, when the arrays have no room for it.
std::int32_t Next_Partner_Slot(Intensities_State_Type& intensities, std::int32_t below, std::int32_t& m);

/// The lambda/2 partner of reflection c (geometry x) in slot r2 of pattern c.Pattern: its
/// intensity at 2H in FF and its extinction correction at lambda/2 in CORR, lambda being the
/// reflection's wavelength.
void Half_Lambda_Partner(Run_Type& run, const Sf_Reflection_Call_Type& c, const Reflection_Geometry_Type& x,
                         std::int32_t r2, float lambda);

/// The slot of the scale factor of reflection code n (0 counting as 1), 0 above 24.
std::int32_t Scale_Slot(std::int32_t n);

}  // namespace ks::intensity_detail
