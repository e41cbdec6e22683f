// pattern_kinds.hpp
// Patterns and their data: the abscissa unit (Uni), the data (Job), preferred orientation
// (Nor), data format (Ins), geometry (Ilo), weights (Iwg), corrections (Cor), background
// (Nba) and resolution (Res) of a pattern.
#pragma once
#include <cstdint>

namespace ks {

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

/// Electrons, measured or calculated (|Job| 4): form factors by the Mott-Bethe formula.
constexpr bool Is_Electron_Job(Data_Job j) { return Job_Magnitude(j) == 4; }

/// The radiations of atomic form factors and a wavelength: X-rays and electrons (|Job| 0, 2, 4).
constexpr bool Is_X_Ray_Or_Electron_Job(Data_Job j) {
  return Job_Magnitude(j) == 0 || Job_Magnitude(j) == 2 || Is_Electron_Job(j);
}

/// A pattern whose points are only calculated, electrons included (|Job| above 1).
constexpr bool Is_Calculated_Pattern(Data_Job j) { return !Is_Measured(j); }

// ----------------------------------------------------------------------------
// Preferred orientation of a pattern (Nor)
// ----------------------------------------------------------------------------

/// The preferred-orientation function of a pattern. Other codes keep their value and match
/// no enumerator: the texture factor refuses them.
enum class Orientation_Model : std::int32_t {
  Exponential = 0,         ///< the exponential (Rietveld-Toraya) function of Pref1, Pref2
  March_Dollase = 1,       ///< the March-Dollase function of Pref1, Pref2
  Multi_Axial = 2,         ///< March-Dollase on up to five axes with their fractions
  Multi_Axial_Wright = 3,  ///< the multi-axial form with Wright's azimuthal average
};

/// One of the four functions above.
constexpr bool Is_Known_Orientation(Orientation_Model m) {
  switch (m) {
    case Orientation_Model::Exponential:
    case Orientation_Model::March_Dollase:
    case Orientation_Model::Multi_Axial:
    case Orientation_Model::Multi_Axial_Wright: return true;
  }
  return false;
}

/// The two multi-axial functions: their axes, ratios and fractions follow the phase's lines.
constexpr bool Is_Multi_Axial(Orientation_Model m) {
  return m == Orientation_Model::Multi_Axial || m == Orientation_Model::Multi_Axial_Wright;
}

/// The functions of Pref1 and Pref2 alone, and the negative codes that the texture factor
/// treats as they are when both parameters are zero and fixed.
constexpr bool Uses_Pref_Parameters(Orientation_Model m) {
  switch (m) {
    case Orientation_Model::Exponential:
    case Orientation_Model::March_Dollase: return true;
    case Orientation_Model::Multi_Axial:
    case Orientation_Model::Multi_Axial_Wright: return false;
  }
  return static_cast<std::int32_t>(m) < 0;
}

// ----------------------------------------------------------------------------
// Format of a pattern's data file (Ins)
// ----------------------------------------------------------------------------

/// The layout of a pattern's data file. Other codes keep their value and match no
/// enumerator: the reader refuses them.
enum class Data_Format : std::int32_t {
  Free = 0,                      ///< free format: range line, then the counts
  Abrel = 1,                     ///< the two-axis numor layout with its header
  Belsk = 2,                     ///< the fixed-step multidetector layout, step 0.2
  Multidetector = 3,             ///< the multidetector layout with counts and monitors
  Synchrotron = 4,               ///< synchrotron points, with the polarisation of the beam
  Synchrotron_Blocks = -4,       ///< synchrotron points in blocks
  Two_Axis = 5,                  ///< the general two-axis layout
  Numor_Summed = 6,              ///< the summed two-axis numors
  Numor_Triplets = 7,            ///< angle, count, sigma triplets
  Intensity_Sigma_Blocks = 8,    ///< blocks of counts followed by blocks of sigmas
  Uxd = 9,                       ///< the UXD file of a diffractometer's software
  Xy_Sigma = 10,                 ///< x, y and optional sigma per line
  Variable_Time = 11,            ///< variable counting times
  Variable_Time_Normalised = -11,  ///< variable counting times, calculated pattern rescaled by the counts
  Gsas = 12,                     ///< the GSAS data file
  Panalytical = 13,              ///< the diffractometer's XML file
  Isis_Banks = 14,               ///< the banks of a time-of-flight file
  Isis_Banks_Alt = -14,          ///< the same banks, read by the same reader
};

/// A code that names one of the layouts above.
constexpr bool Is_Known_Data_Format(Data_Format f) {
  using F = Data_Format;
  switch (f) {
    case F::Free: case F::Abrel: case F::Belsk: case F::Multidetector: case F::Synchrotron:
    case F::Synchrotron_Blocks: case F::Two_Axis: case F::Numor_Summed: case F::Numor_Triplets:
    case F::Intensity_Sigma_Blocks: case F::Uxd: case F::Xy_Sigma: case F::Variable_Time:
    case F::Variable_Time_Normalised: case F::Gsas: case F::Panalytical: case F::Isis_Banks:
    case F::Isis_Banks_Alt: return true;
  }
  return false;
}

// ----------------------------------------------------------------------------
// Geometry of a pattern (Ilo)
// ----------------------------------------------------------------------------

/// The diffraction geometry of a pattern: its Lorentz-polarisation and absorption terms.
/// Other codes keep their value and match no enumerator.
enum class Pattern_Geometry : std::int32_t {
  Bragg_Brentano = 0,             ///< Bragg-Brentano (X-rays) or Debye-Scherrer (neutrons)
  No_Correction = -1,             ///< Lorentz-polarisation not applied: the profile is LP-corrected
  Flat_Plate_Psd = 1,             ///< flat plate with a position-sensitive detector (PSD)
  Transmission = 2,               ///< transmission through a flat sample
  Debye_Scherrer = -2,            ///< Debye-Scherrer geometry of X-rays
  Synchrotron = 3,                ///< synchrotron Debye-Scherrer geometry
  Transmission_Psd = 4,           ///< transmission through a flat sample inclined by PSD
  Multilayer = 5,                 ///< a sample of layers, one phase each
  Multilayer_Monochromator = 6,   ///< the same, polarised by the monochromator
};

/// The Debye-Scherrer geometries of X-rays: synchrotron and laboratory (Ilo 3 or -2).
constexpr bool Is_Debye_Scherrer_Geometry(Pattern_Geometry g) {
  return g == Pattern_Geometry::Synchrotron || g == Pattern_Geometry::Debye_Scherrer;
}

/// The multilayer samples, whose absorption goes by the layers of the phases (Ilo 5 or 6).
constexpr bool Is_Multilayer_Geometry(Pattern_Geometry g) {
  return g == Pattern_Geometry::Multilayer || g == Pattern_Geometry::Multilayer_Monochromator;
}

/// The reflection geometries with a low-angle scale and a microabsorption listing: Bragg-Brentano,
/// synchrotron and no correction (Ilo 0, 3, -1).
constexpr bool Has_Low_Angle_Geometry(Pattern_Geometry g) {
  return g == Pattern_Geometry::Bragg_Brentano || g == Pattern_Geometry::Synchrotron || g == Pattern_Geometry::No_Correction;
}

// ----------------------------------------------------------------------------
// Weighting scheme (Iwg) and intensity-correction file (Cor)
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
// Resolution function of a pattern (Res)
// ----------------------------------------------------------------------------

/// The instrumental resolution file of a pattern and how it gives the widths. Other codes
/// keep their value: they name a file read with the keywords of the pattern's x unit.
enum class Resolution_Kind : std::int32_t {
  None = 0,                  ///< no resolution file
  Widths_Eta = -1,           ///< U V W eta0 eta1 of each wavelength
  Widths_Linear = 1,         ///< keywords; energy: HL = X En + Y + Z; time of flight: the bank value
  Widths_Quadratic = 2,      ///< keywords; energy: HL = X En^2 + Y En + Z
  Widths_Quadratic_Alt = 3,  ///< the same law of the energy widths
  Tabulated = 4,             ///< tabulated Gaussian and Lorentzian widths (energy: the S2ENRG line)
  Tof_Dtt2 = 5,              ///< time of flight: Zero, Dtt1 and Dtt2 of the bank
  Tof_Crossover = 6,         ///< time of flight over the epithermal-thermal cross-over
  Tabulated_Axial = 8,       ///< tabulated widths with S_L and D_L
};

/// A resolution file is named (Res not 0).
constexpr bool Has_Resolution_File(Resolution_Kind r) { return r != Resolution_Kind::None; }

/// The widths are tabulated points of the file (Res 4 and 8), not keyword lines.
constexpr bool Has_Tabulated_Widths(Resolution_Kind r) {
  return r == Resolution_Kind::Tabulated || r == Resolution_Kind::Tabulated_Axial;
}

/// The file gives instrumental widths of constant wavelength or energy (Res -1 to 4 and 8).
constexpr bool Gives_Constant_Wavelength_Widths(Resolution_Kind r) {
  switch (r) {
    case Resolution_Kind::Widths_Eta:
    case Resolution_Kind::Widths_Linear:
    case Resolution_Kind::Widths_Quadratic:
    case Resolution_Kind::Widths_Quadratic_Alt:
    case Resolution_Kind::Tabulated:
    case Resolution_Kind::Tabulated_Axial: return true;
    case Resolution_Kind::None:
    case Resolution_Kind::Tof_Dtt2:
    case Resolution_Kind::Tof_Crossover: return false;
  }
  return false;
}

/// The file gives the time-of-flight bank value (Res 1, 5 and 6).
constexpr bool Gives_Bank_Value(Resolution_Kind r) {
  return r == Resolution_Kind::Widths_Linear || r == Resolution_Kind::Tof_Dtt2 || r == Resolution_Kind::Tof_Crossover;
}

}  // namespace ks
