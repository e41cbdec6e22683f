// model_kinds.hpp
// The profile function codes (Npr) and the phase job codes (Jbt) as enumerations. The
// item records keep the integers the control file holds and the listings print; code that
// decides by them converts the stored value here (Shape_Of, Kind_Of) and compares named
// values, or asks one of the predicates below for the groups of values that go together.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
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
/// match no enumerator (the profile refuses them as an illegal request). A new shape is a new
/// enumerator, its row in Peak_Shape_Rows and its row of the profile's shape table; the
/// switches over the shapes then fail to compile until each says what the shape does.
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

/// The shape of a profile code as the control file gives it (the reader's and the tests' conversion).
constexpr Peak_Shape Shape_Of(std::int32_t npr) { return static_cast<Peak_Shape>(npr); }

/// The lines a listing gives of a shape: up to eight texts, the unused ones empty.
using Shape_Listing_Lines = std::array<std::string_view, 8>;

/// Everything the reader, the writer, the listings and the parameter names need of one peak
/// shape. The profile keeps the value-and-derivative function of each shape in a table of its
/// own (Shape_Profile_Row in refinement/profile/peak_shapes.hpp), row for row with this one.
struct Peak_Shape_Row {
  Peak_Shape Shape;
  std::string_view Name;
  bool Shape_Parameter;     ///< Shape1 (eta or m) is read, refined and listed
  bool Linear_Eta;          ///< eta = Shape1 + X 2theta (+ Z H): the pseudo-Voigt forms
  bool Split;               ///< own width and eta on each side of the peak (U-left, Etar0, ...)
  bool Axial_Divergence;    ///< the kernel carries S_L and D_L (Gauss-Legendre tables)
  bool Back_To_Back;        ///< a back-to-back exponential kernel of time of flight
  bool Time_Of_Flight_Form; ///< the shape serves time-of-flight patterns
  bool Strain_Mixing_Line;  ///< the profile block gives the Lorentzian part of the strain (slot 33)
  bool Shape_Line;          ///< the profile block has the line of Shp1 and Shp2 (slots 41, 42)
  std::string_view Shape1_Name;    ///< the name of the refined Shape1 of a constant-wavelength pattern
  Shape_Listing_Lines Listing;     ///< the lines of the set-up listing after the shape's number
  Shape_Listing_Lines Tof_Listing; ///< the same for a time-of-flight pattern (none: Listing)
  bool Listing_Axial_Lines;        ///< the axial-divergence lines follow Listing
  // How the control file lays out the rest of the shape's profile block (few shapes differ;
  // a row that says nothing has the common layout).
  bool Eta_From_Widths = false;        ///< eta comes from the widths: Shape1 reads as 0
  bool Positive_Eta0 = false;          ///< Shape1 (eta0) reads as at least 1e-5
  bool Asymmetry_Axial_Fields = false; ///< S_L and D_L close the asymmetry line (eight fields, not six)
  bool Thermal_Lines = false;          ///< time of flight: the cross-over line of the pattern, the thermal line of the phase
  bool Moderator_Kappa = false;        ///< time of flight: the last field of the asymmetry line is Kappa, not beta1
  bool Axial_Shape_Line = false;       ///< the line of Shp1 and Shp2 holds S_L and D_L
};

inline constexpr Shape_Listing_Lines Pseudo_Voigt_Listing{
    " => Pseudo-Voigt function (ETA variable)", "                 X-parameter correspond to: ETA=ETA0+X*2theta",
    "                       pV(x)= ETA*L(x)+(1-ETA)*G(x)"};
inline constexpr Shape_Listing_Lines Back_To_Back_Listing{
    " => T.O.F Profile Function #1 ", "    Decay double Exponential convoluted with pseudo-Voigt:",
    "    Omega(DT) = (1-eta)N {Exp(u).Erfc(y)+ Exp(v).Erfc(z)} +  ",
    "                2N eta/pi{-Im[Exp(p)E1(p)]-Im[Exp(q)E1(q)]}  "};

// clang-format off
/// One row per shape, in the order of their codes.
inline constexpr std::array<Peak_Shape_Row, 14> Peak_Shape_Rows{{
  // shape                          name                    Shp1   linear split  axial  b2b    tof    strain shpline
  {Peak_Shape::Gaussian,            "Gaussian",             false, false, false, false, false, false, false, false, "", {}, {}, false},
  {Peak_Shape::Lorentzian,          "Lorentzian",           false, false, false, false, false, false, false, false, "", {}, {}, false},
  {Peak_Shape::Modified_Lorentzian, "Modified Lorentzian",  false, false, false, false, false, false, false, false, "", {}, {}, false},
  {Peak_Shape::Intermediate_Lorentzian, "Intermediate Lorentzian", false, false, false, false, false, false, false, false, "", {}, {}, false},
  {Peak_Shape::Tripled_Pseudo_Voigt, "Tripled pseudo-Voigt", true, false, false, false, false, false, false, true, "",
   {" => Tripled pseudo-Voigt function (ETA unique)", "      p4(x) = X*pV(x-D) + (1-X-Y)*pV(x) + Y*pV(x+D) ",
    "          D = Shp1*tan(theta)      ", "      pV(x) = ETA*L(x)+(1-ETA)*G(x)"}, {}, false},
  {Peak_Shape::Pseudo_Voigt,        "Pseudo-Voigt",         true,  true,  false, false, false, false, false, false, "EtaPV",
   Pseudo_Voigt_Listing, {}, false,
   /* eta from widths */ false, /* positive eta0 */ true},
  {Peak_Shape::Pearson_VII,         "Pearson VII",          true,  false, false, false, false, false, false, false, "MPears",
   {" => Normalized Pearson VII (m exponent variable)", "                 X and Y parameters correspond to:",
    "                m=m0+100*X/2theta+10000*Y/2theta**2 "}, {}, false},
  {Peak_Shape::TCH_Pseudo_Voigt,    "TCH pseudo-Voigt",     true,  false, false, true,  false, true,  true,  false, "",
   {" => T-C-H Pseudo-Voigt function "},
   {" => T-C-H Pseudo-Voigt function for Time-of-flight",
    "    This function is supposedly appropriate for pulse-shaping TOF machines "}, true,
   /* eta from widths */ true, /* positive eta0 */ false, /* S_L, D_L on the asymmetry line */ true},
  {Peak_Shape::Numerical,           "Numerical",            true,  false, false, false, false, false, true,  true,  "",
   {" => Numerical profile provided by user in file GLOBAL.SHP"}, {}, false},
  {Peak_Shape::Back_To_Back,        "Back-to-back",         true,  false, false, false, true,  true,  true,  true,  "",
   Back_To_Back_Listing, {}, false},
  {Peak_Shape::Back_To_Back_Crossover, "Back-to-back cross-over", true, false, false, false, true, true, true, true, "",
   Back_To_Back_Listing, {}, false,
   /* eta from widths */ false, /* positive eta0 */ false, /* S_L, D_L on the asymmetry line */ false, /* thermal lines */ true},
  {Peak_Shape::Split_Pseudo_Voigt,  "Split pseudo-Voigt",   true,  true,  true,  false, false, false, true,  true,  "",
   {" => Split pseudo-Voigt function ", "    For x<=0 eta and FWHM (H) are different than for x>0",
    "     x<=0    pV(x)= {ETAl*L(x,Hl)+(1-ETAl)*G(x,Hl)}/(N/4)", "     x>0     pV(x)= {ETAr*L(x,Hr)+(1-ETAr)*G(x,Hr)}/(N/4)",
    "   L(x,H)=1/{1+4*(x/H)^2};  G(x,H)= exp{-4Ln2*(x/H)^2}",
    "   N ={Hl*((pi-a)*ETAl+a)+Hr*((pi-a)*ETAr+a)}; a=sqrt(pi/Ln2)"}, {}, false},
  {Peak_Shape::Pseudo_Voigt_Axial,  "Pseudo-Voigt with axial divergence", true, true, false, true, false, false, true, true, "EtaPV",
   Pseudo_Voigt_Listing, {}, true,
   /* eta from widths */ false, /* positive eta0 */ false, /* S_L, D_L on the asymmetry line */ false, /* thermal lines */ false,
   /* Kappa */ false, /* S_L, D_L on the shape line */ true},
  {Peak_Shape::Back_To_Back_Moderator, "Back-to-back with moderator", true, false, false, false, true, true, true, true, "",
   {" => T.O.F Profile Function #3 ", "    Ikeda-Carpenter function convoluted with pseudo-Voigt:",
    "    Omega(DT) =  (1+delta(t)*R) <*> TCH-Pseudo-Voigt  "}, {}, false,
   /* eta from widths */ false, /* positive eta0 */ false, /* S_L, D_L on the asymmetry line */ false, /* thermal lines */ false,
   /* Kappa */ true},
}};
// clang-format on

/// A code that no row names. Above the known codes it reads and writes the widest profile block
/// (as a file written for a later shape has it); a negative code the narrowest. It has no
/// listing and no profile: the profile refuses it.
inline constexpr Peak_Shape_Row Unknown_Shape_Above{Peak_Shape{}, "", true, false, false, false, false, false, true, true, "", {}, {}, false};
inline constexpr Peak_Shape_Row Unknown_Shape_Below{Peak_Shape{}, "", false, false, false, false, false, false, false, false, "", {}, {}, false};

/// The row of shape `s`, or null for a code no row names.
constexpr const Peak_Shape_Row* Find_Shape_Row(Peak_Shape s) {
  // The rows stand in the order of their codes: the row of a code is found at once.
  const auto i = static_cast<std::int64_t>(s);
  if (i >= 0 && i < static_cast<std::int64_t>(Peak_Shape_Rows.size()) && Peak_Shape_Rows[static_cast<std::size_t>(i)].Shape == s)
    return &Peak_Shape_Rows[static_cast<std::size_t>(i)];
  for (const Peak_Shape_Row& r : Peak_Shape_Rows)
    if (r.Shape == s) return &r;
  return nullptr;
}

/// The row of shape `s`; a code no row names gets the row of unknown codes of its sign.
constexpr const Peak_Shape_Row& Shape_Row(Peak_Shape s) {
  if (const Peak_Shape_Row* r = Find_Shape_Row(s)) return *r;
  return static_cast<std::int32_t>(s) < 0 ? Unknown_Shape_Below : Unknown_Shape_Above;
}

/// The codes the profile knows: those a row names.
constexpr bool Is_Known_Shape(Peak_Shape s) { return Find_Shape_Row(s) != nullptr; }

/// The shapes whose kernel carries the axial-divergence asymmetry (S_L, D_L; Gauss-Legendre tables).
constexpr bool Has_Axial_Divergence(Peak_Shape s) { return Shape_Row(s).Axial_Divergence; }

/// The back-to-back exponential kernels of time of flight (alpha and beta per reflection).
constexpr bool Is_Back_To_Back(Peak_Shape s) { return Shape_Row(s).Back_To_Back; }

/// The shapes with a time-of-flight form: the back-to-back kernels and the TCH pseudo-Voigt.
constexpr bool Has_Time_Of_Flight_Form(Peak_Shape s) { return Shape_Row(s).Time_Of_Flight_Form; }

/// The shapes whose eta is Shape1 + X 2theta (+ Z H).
constexpr bool Linear_Eta(Peak_Shape s) { return Shape_Row(s).Linear_Eta; }

/// The shapes without a shape parameter (Shape1): Gaussian, Lorentzian and the two Pearson VII
/// of fixed m (and the negative codes, which the profile refuses).
constexpr bool Without_Shape_Parameter(Peak_Shape s) { return !Shape_Row(s).Shape_Parameter; }

/// The shapes whose profile block gives the Lorentzian part of the strain (slot 33) after the
/// strain lines.
constexpr bool Has_Strain_Mixing_Line(Peak_Shape s) { return Shape_Row(s).Strain_Mixing_Line; }

/// The shapes whose profile block has the line of Shp1 and Shp2 (slots 41, 42).
constexpr bool Has_Shape_Line(Peak_Shape s) { return Shape_Row(s).Shape_Line; }

/// The Npr of a phase's pattern line that gives no profile function of its own: the phase
/// takes the pattern's. A phase line cannot select the Gaussian by its code: 0 always means
/// the pattern's function.
inline constexpr Peak_Shape Npr_None = Peak_Shape::Gaussian;

/// The profile function of a phase in a pattern: its own, or the pattern's when it gives none.
constexpr Peak_Shape Phase_Npr(Peak_Shape phase_npr, Peak_Shape pattern_npr) {
  return phase_npr != Npr_None ? phase_npr : pattern_npr;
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

/// The kind of a job code as the control file gives it (the reader's and the tests' conversion).
constexpr Phase_Kind Kind_Of(std::int32_t jbt) { return static_cast<Phase_Kind>(jbt); }

/// The model of a kind whatever its sign (|Jbt|): Magnetic_Symmetry_Modes gives Symmetry_Modes.
constexpr Phase_Kind Model_Of(Phase_Kind k) {
  const std::int32_t v = static_cast<std::int32_t>(k);
  return static_cast<Phase_Kind>(v < 0 ? -v : v);
}

/// The code was given negative (spherical moments, F(H)^2, magnetic modes).
constexpr bool Is_Negative(Phase_Kind k) { return static_cast<std::int32_t>(k) < 0; }

/// The code was given positive: neither negative nor the crystal structure's 0.
constexpr bool Is_Positive(Phase_Kind k) { return static_cast<std::int32_t>(k) > 0; }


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
// Background of a pattern (the sign and the magnitude of Nba)
// ----------------------------------------------------------------------------

/// The background model of a pattern, named by the signed code of the job line. The
/// pattern keeps it beside the count Nba (the magnitude of the code: the number of points of
/// the two point models). Every code falls in one model.
enum class Background_Model : std::int32_t {
  Polynomial = 0,          ///< 0: polynomial of 6th degree
  File = 1,                ///< 1: a background file transformed by four coefficients
  Linear_Points = 2,       ///< n >= 2: linear interpolation between n points
  Debye_Polynomial = -1,   ///< -1: Debye-like terms and a polynomial
  Fourier_Filtering = -2,  ///< -2: adjusted by Fourier filtering (from the .bac file)
  Polynomial_12 = -3,      ///< -3: 12-terms polynomial, with a file part when a .bac file is given
  Cosine_Series = -4,      ///< -4: 12/18-terms cosine Fourier series
  Chebychev = -5,          ///< -5: 24-terms Chebychev polynomials
  Spline_Points = -6,      ///< -n, n >= 6: cubic splines between n points
};

/// The fewest points of the spline model: a negative code of smaller magnitude names a series.
inline constexpr std::int32_t Min_Spline_Points = 6;

/// The model of a signed background code of the job line.
constexpr Background_Model Background_Model_Of(std::int32_t nba) {
  if (nba >= 2) return Background_Model::Linear_Points;
  if (nba <= -Min_Spline_Points) return Background_Model::Spline_Points;
  return static_cast<Background_Model>(nba);
}

/// The models whose code was given negative (the sign the job line writes back).
constexpr bool Is_Negative_Background(Background_Model m) { return static_cast<std::int32_t>(m) < 0; }

/// The models given by points (position, height, code), Nba of them.
constexpr bool Has_Background_Points(Background_Model m) {
  return m == Background_Model::Linear_Points || m == Background_Model::Spline_Points;
}

/// The models of a polynomial or series, recomputed at every cycle from their coefficients.
constexpr bool Is_Polynomial_Background(Background_Model m) {
  return m == Background_Model::Polynomial || m == Background_Model::Debye_Polynomial ||
         m == Background_Model::Polynomial_12 || m == Background_Model::Cosine_Series ||
         m == Background_Model::Chebychev;
}

// ----------------------------------------------------------------------------
// Plot output of a pattern (Ppl)
// ----------------------------------------------------------------------------

/// The plot output of a pattern. Other codes keep their value and write nothing.
enum class Plot_Output : std::int32_t {
  None = 0,                        ///< no plot output
  Line_Printer = 1,                ///< line-printer plot
  Background_File = 2,             ///< the background in the .bac file
  Difference_File = 3,             ///< the difference curve in the .bac file
  Difference_Plus_Background = 4,  ///< the zero-corrected difference plus background in the .bac file
};

/// The plot outputs that write the .bac file.
constexpr bool Writes_Background_File(Plot_Output p) {
  return p == Plot_Output::Background_File || p == Plot_Output::Difference_File ||
         p == Plot_Output::Difference_Plus_Background;
}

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
