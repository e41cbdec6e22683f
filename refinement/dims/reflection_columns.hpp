// reflection_columns.hpp
// The columns of the reflection table REFS(reflection, column, pattern) and the items of
// the other per-reflection work arrays whose first index has a meaning of its own. One
// column can mean different things for different kinds of data (a profile pattern, a list
// of integrated intensities, Laue data): each meaning has its own name, and the names of
// one column share its number. The numbers are the positions in the table; the table and
// its layout stay as they are (kestrane_params.hpp).
#pragma once
#include <cstdint>

namespace ks {

/// Columns of REFS(r, column, pattern).
namespace Refl_Col {
enum Column : std::int32_t {
  // Profile patterns (constant wavelength, time of flight, energy-dispersive), as the
  // reflection generators and the profile routines fill them.
  Fwhm = 1,              ///< full width at half maximum Hw
  Position = 2,          ///< 2theta in degrees, time of flight or energy: the pattern's abscissa
  Geometric_Factor = 3,  ///< L-factor (geometric intensity factor), times the multiplicity once set up
  Sin2_Theta = 4,        ///< 2theta patterns as generated, until the profile pass: sin^2(theta)
  D_Spacing = 4,         ///< the d-spacing (2theta patterns once the profile pass has placed them)
  Tof_Alpha = 5,         ///< time of flight: rise constant alpha (0 for other abscissae)
  Tof_Beta = 6,          ///< time of flight: decay constant beta (0 for other abscissae)
  // Integrated intensities (single crystal, intensities of powder clusters, Laue data).
  Extinction_Factor = 1,  ///< Becker-Coppens factor 2000 lambda^3 / (V^2 sin 2theta), or as the file gives it
  Intensity_Factor = 1,   ///< powder clusters: multiplicity times the Lorentz-polarisation-absorption factor
  Extinction_A = 2,       ///< Becker-Coppens coefficient A(theta), or as the file gives it
  Extinction_B = 3,       ///< Becker-Coppens coefficient B(theta), or as the file gives it
  Inv_Sin2_Theta = 3,     ///< Laue data: 1/sin^2(theta) = 4 (d/lambda)^2
  Stl = 4,                ///< sin(theta)/lambda
  Wavelength = 5,         ///< time-of-flight and Laue data: the reflection's own wavelength
  Tof_Factor = 6,         ///< time-of-flight single-crystal data: a further factor of the reflection (used when > 0)
  Count = 6               ///< the number of columns
};
}  // namespace Refl_Col

/// Items of Aux_Arr(item, r) (the flipping ratios): the two magnetic structure factors that
/// reproduce the observed ratio, listed as Sol.(+) and Sol.(-). Items 3 and 4 are not used.
namespace Aux_Item {
enum Item : std::int32_t {
  Solution_Plus = 1,
  Solution_Minus = 2,
};
}  // namespace Aux_Item

}  // namespace ks
