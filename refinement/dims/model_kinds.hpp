// model_kinds.hpp
// The profile function codes (Npr) and the phase job codes (Jbt) as enumerations. The
// item records keep the integers the control file holds and the listings print; code that
// decides by them converts the stored value here (Shape_Of, Kind_Of) and compares named
// values, or asks one of the predicates below for the groups of values that go together.
#pragma once
#include <cstdint>
#include <type_traits>

namespace ks {

/// The number a code stands for in the files and listings: an enumeration's stored value,
/// any other value as it is. Only the reader, the writer and the listings look at it.
template <class T>
constexpr decltype(auto) Code_Number(const T& v) {
  if constexpr (std::is_enum_v<T>)
    return static_cast<std::underlying_type_t<T>>(v);
  else
    return (v);
}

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
// Symmetry input of a phase (Isy)
// ----------------------------------------------------------------------------

/// How a phase gives its symmetry. Other codes keep their value and match no enumerator.
enum class Symmetry_Input : std::int32_t {
  Symbol = 0,                ///< the space-group symbol
  Operators = 1,             ///< the operators as matrices (with their magnetic or displacement matrices)
  Magnetic_Operators = -1,   ///< the operators with the magnetic rotation matrices
  Magnetic_Group = 2,        ///< the operators of a magnetic (Shubnikov) group
  Basis_Functions = -2,      ///< basis functions of irreducible representations
};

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
constexpr bool Has_Magnetic_Group(Phase_Kind k, Symmetry_Input isy) {
  return (Model_Of(k) == Phase_Kind::Crystal_Magnetic && isy == Symmetry_Input::Magnetic_Group) || k == Phase_Kind::Magnetic_Symmetry_Modes ||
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

// ----------------------------------------------------------------------------
// Abscissa of a pattern (Uni)
// ----------------------------------------------------------------------------

/// The abscissa of a pattern's points. Other codes keep their value and match no enumerator.
enum class X_Unit : std::int32_t {
  Two_Theta = 0,       ///< scattering angle 2theta in degrees
  Time_Of_Flight = 1,  ///< time of flight in microseconds
  Energy = 2,          ///< energy in keV (energy-dispersive data)
  Q_Value = 3,         ///< momentum transfer Q
  S_Value = 4,         ///< S = 1/d
  Laue = 10,           ///< single-crystal intensities of a Laue pattern, by sin(theta)/lambda
};

/// The abscissas of a fixed-angle detector, time of flight and energy: their peak positions
/// follow Dtt1 and Dtt2 rather than a wavelength.
constexpr bool Is_Dispersive(X_Unit u) { return u == X_Unit::Time_Of_Flight || u == X_Unit::Energy; }

/// The unit of a profile listing's range line: ten characters, blank for codes without one.
constexpr const char* X_Unit_Label(X_Unit u) {
  switch (u) {
    case X_Unit::Two_Theta: return "  2theta  ";
    case X_Unit::Time_Of_Flight: return " T.O.F. us";
    case X_Unit::Energy: return "Energy Kev";
    case X_Unit::Q_Value: return "  Q-value ";
    case X_Unit::S_Value: return "  S-value ";
    case X_Unit::Laue: break;
  }
  return "          ";
}

// ----------------------------------------------------------------------------
// Job of the run (Cry of the job line)
// ----------------------------------------------------------------------------

/// What the run does with its model. The magnitude selects the job; a negative code keeps
/// it (a search that starts from the values read, a grid instead of random trials). Other
/// codes keep their value and match no enumerator.
enum class Run_Job : std::int32_t {
  Profile = 0,                  ///< least squares on powder profiles
  Integrated = 1,               ///< least squares on integrated intensities
  Integrated_Negative = -1,     ///< the same, code given negative
  Montecarlo = 2,               ///< Monte-Carlo search of starting configurations
  Grid_Search = -2,             ///< the same search over a grid
  Annealing = 3,                ///< simulated annealing
  Annealing_Negative = -3,      ///< simulated annealing, code given negative
  Single_Crystal = 4,           ///< simulation of single-crystal intensities or flipping ratios
  Single_Crystal_Negative = -4, ///< the same, code given negative
};

/// The job whatever the sign of its code (|Cry|).
constexpr Run_Job Job_Of(Run_Job j) {
  const std::int32_t v = static_cast<std::int32_t>(j);
  return static_cast<Run_Job>(v < 0 ? -v : v);
}

/// The least-squares jobs, |Cry| below 2: the only ones that form derivatives.
constexpr bool Is_Least_Squares(Run_Job j) {
  return Job_Of(j) == Run_Job::Profile || Job_Of(j) == Run_Job::Integrated;
}

/// The searches of starting configurations, |Cry| 2.
constexpr bool Is_Montecarlo(Run_Job j) { return Job_Of(j) == Run_Job::Montecarlo; }

/// Simulated annealing, |Cry| 3.
constexpr bool Is_Annealing(Run_Job j) { return Job_Of(j) == Run_Job::Annealing; }

/// Simulation of single-crystal data, |Cry| 4.
constexpr bool Is_Single_Crystal_Simulation(Run_Job j) { return Job_Of(j) == Run_Job::Single_Crystal; }

/// A job on integrated intensities rather than profiles: every positive code of Cry.
constexpr bool Is_Integrated_Job(Run_Job j) { return static_cast<std::int32_t>(j) > 0; }

// ----------------------------------------------------------------------------
// Data of a pattern (Job of the job line)
// ----------------------------------------------------------------------------

/// The radiation of a pattern and whether its points are measured or only calculated; a
/// negative code gives neutrons their time-of-flight form (and electrons their calculation).
/// Other codes keep their value and match no enumerator.
enum class Data_Job : std::int32_t {
  X_Rays = 0,                   ///< measured X-ray pattern
  Neutrons = 1,                 ///< measured constant-wavelength neutron pattern
  X_Ray_Calculation = 2,        ///< X-ray pattern calculated only
  Neutron_Calculation = 3,      ///< neutron pattern calculated only
  Electrons = 4,                ///< measured electron pattern
  Neutrons_Tof = -1,            ///< measured time-of-flight neutron pattern
  Neutron_Tof_Calculation = -3, ///< time-of-flight neutron pattern calculated only
  Electron_Calculation = -4,    ///< electron pattern calculated only
};

/// The code's value, for the few rules that go by its magnitude.
constexpr std::int32_t Job_Magnitude(Data_Job j) {
  const std::int32_t v = static_cast<std::int32_t>(j);
  return v < 0 ? -v : v;
}

/// Measured points (|Job| below 2): observations that can be refined against.
constexpr bool Is_Measured(Data_Job j) { return Job_Magnitude(j) < 2; }

/// Neutrons, measured or calculated, constant wavelength or time of flight (|Job| 1 or 3).
constexpr bool Is_Neutron_Job(Data_Job j) { return Job_Magnitude(j) == 1 || Job_Magnitude(j) == 3; }

/// X-rays, measured or calculated (Job 0 or 2).
constexpr bool Is_X_Ray_Job(Data_Job j) { return j == Data_Job::X_Rays || j == Data_Job::X_Ray_Calculation; }

/// A pattern that is calculated only (|Job| above 1, electrons measured excepted).
constexpr bool Is_Calculation(Data_Job j) { return !Is_Measured(j) && j != Data_Job::Electrons; }

/// The codes of the job line that name a kind of data (|Job| up to 4).
constexpr bool Is_Known_Job(Data_Job j) { return Job_Magnitude(j) <= 4; }

/// A negative code: time-of-flight neutrons (and electrons calculated).
constexpr bool Is_Negative_Job(Data_Job j) { return static_cast<std::int32_t>(j) < 0; }

// ----------------------------------------------------------------------------
// Weighting scheme (Iwg), intensity-correction file (Cor), size and strain (Str)
// ----------------------------------------------------------------------------

/// The weights of a pattern's observations. Other codes keep their value and match no
/// enumerator (they weigh as the variance does where a rule names none).
enum class Weight_Scheme : std::int32_t {
  Variance = 0,    ///< w = 1/variance of the observation
  Calculated = 1,  ///< maximum likelihood: the calculated variance (integrated data: the mean variance)
  Unit = 2,        ///< unit weights (integrated data: the variance with a share of the intensity)
  Function = 3,    ///< the weighting function of the pattern's WGHT lines
};

/// The file of intensity corrections of a pattern. Other codes keep their value.
enum class Correction_File : std::int32_t {
  None = 0,   ///< no correction file
  Table = 1,  ///< a table of corrections, interpolated linearly
  Model = 2,  ///< a model of the correction (COR_MODE, COR_TYPE)
};

/// The size and strain models of a phase. Other codes keep their value and select nothing.
enum class Size_Strain : std::int32_t {
  Models = 0,                       ///< the special strain models of Strain-Model
  Laue_Strain = 1,                  ///< quartic-form strain of the Laue class
  Laue_Strain_Quadratic_Size = -1,  ///< the same with a quadratic-form size
  Quadratic_Size = 2,               ///< quadratic-form size
  Quadratic_Size_Cell_Strain = 3,   ///< quadratic-form size and the strain of the cell's variances
  Harmonic_Strain = 4,              ///< spherical-harmonics strain of the Laue class
};

// ----------------------------------------------------------------------------
// Reflection list of a phase in a pattern (Irf)
// ----------------------------------------------------------------------------

/// Where the reflections of a phase in a pattern come from. Other codes keep their value
/// and match no enumerator.
enum class Reflection_List : std::int32_t {
  Generated = 0,                  ///< generated from the space-group symbol
  Generated_Satellites = -1,      ///< the same with the satellites of the propagation vectors
  File_Multiplicities = 1,        ///< h, k, l and multiplicity read from a file
  File_Intensities = 2,           ///< the same with an intensity
  File_Structure_Factors = 3,     ///< the same with the real and imaginary structure factor
  Integrated = 4,                 ///< integrated intensities (or flipping ratios) read from a file
  Integrated_Partial = -4,        ///< the same with partial structure factors
};

/// Integrated intensities of a file, |Irf| 4.
constexpr bool Is_Integrated_List(Reflection_List r) {
  return r == Reflection_List::Integrated || r == Reflection_List::Integrated_Partial;
}

/// A code given negative: satellites generated, partial structure factors read.
constexpr bool Is_Negative_List(Reflection_List r) { return static_cast<std::int32_t>(r) < 0; }

/// The list whatever the sign of its code (|Irf|).
constexpr Reflection_List List_Of(Reflection_List r) {
  const std::int32_t v = static_cast<std::int32_t>(r);
  return static_cast<Reflection_List>(v < 0 ? -v : v);
}

}  // namespace ks
