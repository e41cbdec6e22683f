// model_kinds.hpp
// The profile function codes (Npr) and the phase job codes (Jbt) as enumerations. The
// item records keep the integers the control file holds and the listings print; code that
// decides by them converts the stored value here (Shape_Of, Kind_Of) and compares named
// values, or asks one of the predicates below for the groups of values that go together.
#pragma once
#include <cstdint>

namespace ks {

// ----------------------------------------------------------------------------
// Profile functions (Npr of a pattern, and of a phase in a pattern)
// ----------------------------------------------------------------------------

/// The peak-shape function of a profile code. Codes outside 0 to 13 keep their value and
/// match no enumerator (the profile refuses them as an illegal request).
enum class Peak_Shape : std::int32_t {
  Gaussian = 0,                 ///< Gaussian
  Lorentzian = 1,               ///< Lorentzian
  Modified_Lorentzian = 2,      ///< modified Lorentzian: Pearson VII with m = 2
  Intermediate_Lorentzian = 3,  ///< intermediate Lorentzian: Pearson VII with m = 1.5
  Tripled_Pseudo_Voigt = 4,     ///< three pseudo-Voigt lines D = Shp1 tan(theta) apart, one eta
  Pseudo_Voigt = 5,             ///< pseudo-Voigt, eta = eta0 + X 2theta
  Pearson_VII = 6,              ///< Pearson VII, m = m0 + 100 X/2theta + 10000 Y/2theta^2
  TCH_Pseudo_Voigt = 7,         ///< TCH pseudo-Voigt with axial divergence (time of flight: without)
  Numerical = 8,                ///< numerical profile tabulated in the .shp file
  Back_To_Back = 9,             ///< time of flight: back-to-back exponentials convoluted with a pseudo-Voigt
  Back_To_Back_Crossover = 10,  ///< the same over the cross-over of the epithermal and thermal spectra
  Split_Pseudo_Voigt = 11,      ///< split pseudo-Voigt: own width and eta on each side of the peak
  Pseudo_Voigt_Axial = 12,      ///< pseudo-Voigt (eta as for 5) with axial divergence
  Back_To_Back_Moderator = 13,  ///< time of flight: back-to-back exponentials with the moderator term (Kappa)
};

/// The shape of a stored profile code.
constexpr Peak_Shape Shape_Of(std::int32_t npr) { return static_cast<Peak_Shape>(npr); }

/// The shapes whose kernel carries the axial-divergence asymmetry (S_L, D_L; Gauss-Legendre tables).
constexpr bool Has_Axial_Divergence(Peak_Shape s) {
  return s == Peak_Shape::TCH_Pseudo_Voigt || s == Peak_Shape::Pseudo_Voigt_Axial;
}

/// The back-to-back exponential kernels of time of flight (alpha and beta per reflection).
constexpr bool Is_Back_To_Back(Peak_Shape s) {
  return s == Peak_Shape::Back_To_Back || s == Peak_Shape::Back_To_Back_Crossover ||
         s == Peak_Shape::Back_To_Back_Moderator;
}

/// The shapes with a time-of-flight form: the back-to-back kernels and the TCH pseudo-Voigt.
constexpr bool Has_Time_Of_Flight_Form(Peak_Shape s) {
  return s == Peak_Shape::TCH_Pseudo_Voigt || Is_Back_To_Back(s);
}

/// The Npr of a phase's pattern line that gives no profile function of its own: the phase
/// takes the pattern's.
inline constexpr std::int32_t Npr_None = 0;

/// The profile code of a phase in a pattern: its own, or the pattern's when it gives none.
constexpr std::int32_t Phase_Npr(std::int32_t phase_npr, std::int32_t pattern_npr) {
  return phase_npr != Npr_None ? phase_npr : pattern_npr;
}

/// The codes the profile knows, 0 to 13.
constexpr bool Is_Known_Shape(Peak_Shape s) {
  return s >= Peak_Shape::Gaussian && s <= Peak_Shape::Back_To_Back_Moderator;
}

/// The shapes without a shape parameter (Shape1): Gaussian, Lorentzian and the two Pearson VII
/// of fixed m, codes 0 to 3 (codes below 0, which the profile refuses, count with them).
constexpr bool Without_Shape_Parameter(Peak_Shape s) { return s <= Peak_Shape::Intermediate_Lorentzian; }

/// The shapes whose profile block gives the Lorentzian part of the strain (slot 33) after the
/// strain lines: the TCH pseudo-Voigt and every code after it.
constexpr bool Has_Strain_Mixing_Line(Peak_Shape s) { return s >= Peak_Shape::TCH_Pseudo_Voigt; }

/// The shapes whose profile block has the line of Shp1 and Shp2 (slots 41, 42): the tripled
/// pseudo-Voigt and every code from the numerical profile on.
constexpr bool Has_Shape_Line(Peak_Shape s) {
  return s == Peak_Shape::Tripled_Pseudo_Voigt || s >= Peak_Shape::Numerical;
}

// ----------------------------------------------------------------------------
// Phase kinds (Jbt of a phase)
// ----------------------------------------------------------------------------

/// The model of a phase by its job code. The magnitude selects the model; for magnetic
/// moments a negative code gives their spherical form, for profile matching it says that
/// the intensities read are F(H)^2. The positive enumerators also name the model whatever
/// the sign, as Model_Of gives it. Other codes keep their value and match no enumerator.
enum class Phase_Kind : std::int32_t {
  /// crystal structure
  Crystal = 0,
  /// magnetic structure, moments along the cell axes (or basis-function coefficients)
  Magnetic = 1,
  /// magnetic structure, spherical moments
  Magnetic_Spherical = -1,
  /// profile matching with fixed scale; the intensities read are integrated intensities
  Profile_Matching_Fixed = 2,
  /// profile matching with fixed scale; the intensities read are F(H)^2
  Profile_Matching_Fixed_F2 = -2,
  /// profile matching with variable scale; integrated intensities
  Profile_Matching_Variable = 3,
  /// profile matching with variable scale; F(H)^2
  Profile_Matching_Variable_F2 = -3,
  /// rigid bodies
  Rigid_Body = 4,
  /// rigid bodies, code given negative: read as 4, but no intensity routine of its own
  Rigid_Body_Negative = -4,
  /// conical magnetic structure
  Conical = 5,
  /// conical magnetic structure, code given negative: its atom slots are named as in other phases
  Conical_Negative = -5,
  /// structure described by symmetry modes
  Symmetry_Modes = 6,
  /// symmetry modes with magnetic modes
  Magnetic_Symmetry_Modes = -6,
  /// modulated (superspace) structure, moments along the cell axes
  Modulated = 7,
  /// modulated (superspace) structure, spherical moments
  Modulated_Spherical = -7,
  /// crystal and magnetic structure, moments along the cell axes
  Crystal_Magnetic = 10,
  /// crystal and magnetic structure, spherical moments
  Crystal_Magnetic_Spherical = -10,
  /// modulated crystal and magnetic structure
  Modulated_Crystal_Magnetic = 15,
  /// modulated crystal and magnetic structure, spherical moments
  Modulated_Crystal_Magnetic_Spherical = -15,
};

/// The kind of a stored job code.
constexpr Phase_Kind Kind_Of(std::int32_t jbt) { return static_cast<Phase_Kind>(jbt); }

/// The model of a kind whatever its sign (|Jbt|): Magnetic_Symmetry_Modes gives Symmetry_Modes.
constexpr Phase_Kind Model_Of(Phase_Kind k) {
  const std::int32_t v = static_cast<std::int32_t>(k);
  return static_cast<Phase_Kind>(v < 0 ? -v : v);
}
constexpr Phase_Kind Model_Of(std::int32_t jbt) { return Model_Of(Kind_Of(jbt)); }

/// The code was given negative (spherical moments, F(H)^2, magnetic modes).
constexpr bool Is_Negative(Phase_Kind k) { return static_cast<std::int32_t>(k) < 0; }

/// The magnetic models of the phase line, |Jbt| 1, 5, 10 or 15 (symmetry-mode and modulated
/// phases carry their moments in models of their own).
constexpr bool Is_Magnetic(Phase_Kind k) {
  const Phase_Kind m = Model_Of(k);
  return m == Phase_Kind::Magnetic || m == Phase_Kind::Conical || m == Phase_Kind::Crystal_Magnetic ||
         m == Phase_Kind::Modulated_Crystal_Magnetic;
}

/// The magnetic models without a nuclear part, |Jbt| 1 or 5.
constexpr bool Is_Magnetic_Only(Phase_Kind k) {
  return Model_Of(k) == Phase_Kind::Magnetic || Model_Of(k) == Phase_Kind::Conical;
}

/// The phases whose symmetry lines give a magnetic or superspace group, and whose atoms carry
/// the nuclear and the magnetic part in one list: |Jbt| 10 with Isy = 2, the magnetic symmetry
/// modes and the modulated phases.
constexpr bool Has_Magnetic_Group(Phase_Kind k, std::int32_t isy) {
  return (Model_Of(k) == Phase_Kind::Crystal_Magnetic && isy == 2) || k == Phase_Kind::Magnetic_Symmetry_Modes ||
         Model_Of(k) == Phase_Kind::Modulated;
}

/// The kinds whose reflections the space group's absences remove (codes 0, 4 and 10, not
/// their negatives): crystal, rigid-body and crystal-plus-magnetic structures.
constexpr bool Has_Group_Absences(Phase_Kind k) {
  return k == Phase_Kind::Crystal || k == Phase_Kind::Rigid_Body || k == Phase_Kind::Crystal_Magnetic;
}

/// Profile matching, fixed or variable scale (|Jbt| 2 or 3): the intensities are not computed
/// from atoms.
constexpr bool Is_Profile_Matching(Phase_Kind k) {
  return Model_Of(k) == Phase_Kind::Profile_Matching_Fixed || Model_Of(k) == Phase_Kind::Profile_Matching_Variable;
}

}  // namespace ks
