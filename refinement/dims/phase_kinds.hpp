// phase_kinds.hpp
// Phases: the symmetry input (Isy), the phase kinds (Jbt), the magnetic model (Hel)
// and the files of a phase (Jvi, Jdi).
#pragma once
#include <cstdint>

namespace ks {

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
// Magnetic model of a phase (Hel)
// ----------------------------------------------------------------------------

/// How the magnetic moments of a phase are described (Hel). Other codes keep their value and
/// are the plain description.
enum class Helix_Model : std::int32_t {
  Plain = 0,          ///< the Fourier coefficients as given
  Perpendicular = 1,  ///< Fourier coefficients with u.v = 0: the imaginary part made perpendicular
  Multi_Helix = 2,    ///< multi-helical structure in real space (Mr, Mi, Chi, Phi, Theta)
};

// ----------------------------------------------------------------------------
// Files of a phase (Jvi)
// ----------------------------------------------------------------------------

/// The files a phase writes of its own beside the run's (Jvi). Other codes keep their value
/// and write none of them.
enum class Phase_Files : std::int32_t {
  None = 0,
  Structure_Plot_Operators = 1,   ///< structure-plot file listing the operators (Schakal layout)
  Structure_Plot_Symbol = 2,      ///< structure-plot file giving the symbol (STRUPLO layout)
  Size_Strain = 5,                ///< the size (.siz) and strain (.str) files
  Size_Strain_Negative = -5,      ///< the same, the code given negative
  Groups_Intensities = 11,        ///< overlapped reflections grouped, Obs = j LP F^2
  Groups_Amplitudes = -11,        ///< overlapped reflections grouped, Obs = |F|
  Groups_Pattern = 12,            ///< the groups as a .cdr template and .pow reflections
  Groups_Pattern_Widths = -12,    ///< the same with the peak widths
};

/// The files of a code as the control file gives it (the reader's and the tests' conversion).
constexpr Phase_Files Phase_Files_Of(std::int32_t jvi) { return static_cast<Phase_Files>(jvi); }

/// What a phase writes of its atoms and their distances (Jdi): every code but 0 writes the
/// atom-coordinate file. Other codes keep their value and write that file alone.
enum class Phase_Geometry : std::int32_t {
  None = 0,                       ///< no file of the atoms
  Atoms = 1,                      ///< the atom-coordinate file
  Atoms_Moment_Lines = -1,        ///< the same, the moments of each atom on MK_P lines
  Multiple_Cell = 2,              ///< the atoms completed in the multiple cell, its matrix in the IT convention
  Multiple_Cell_Transposed = -2,  ///< the same, the matrix given as the transpose of the IT convention
  Distances = 3,                  ///< also the distances, angles and restraints of the phase (QKD file)
  Bond_Valences = 4,              ///< also the distances and bond valences, without the restraints
};

/// The geometry of a code as the control file gives it (the reader's and the tests' conversion).
constexpr Phase_Geometry Phase_Geometry_Of(std::int32_t jdi) { return static_cast<Phase_Geometry>(jdi); }

/// The atom-coordinate file of the phase is written (Jdi not 0).
constexpr bool Writes_Atom_File(Phase_Geometry g) { return g != Phase_Geometry::None; }

/// The distances of the phase are computed and its distance line read (Jdi 3, 4).
constexpr bool Computes_Distances(Phase_Geometry g) {
  return g == Phase_Geometry::Distances || g == Phase_Geometry::Bond_Valences;
}

/// The atoms are completed in the multiple cell of the phase's transformation (|Jdi| 2).
constexpr bool Uses_Multiple_Cell(Phase_Geometry g) {
  return g == Phase_Geometry::Multiple_Cell || g == Phase_Geometry::Multiple_Cell_Transposed;
}

/// The atom-coordinate file in its plain layouts (|Jdi| 1).
constexpr bool Writes_Plain_Atoms(Phase_Geometry g) {
  return g == Phase_Geometry::Atoms || g == Phase_Geometry::Atoms_Moment_Lines;
}

/// The phase writes a structure-plot file instead of its structure-viewer file (Jvi 1, 2).
constexpr bool Writes_Structure_Plot(Phase_Files f) {
  return f == Phase_Files::Structure_Plot_Operators || f == Phase_Files::Structure_Plot_Symbol;
}

/// The size and strain files of the phase are written (|Jvi| 5).
constexpr bool Writes_Size_Strain_Files(Phase_Files f) {
  return f == Phase_Files::Size_Strain || f == Phase_Files::Size_Strain_Negative;
}

/// The overlapped reflections of the phase are grouped and written (|Jvi| 11, 12).
constexpr bool Writes_Grouped_Intensities(Phase_Files f) {
  return f == Phase_Files::Groups_Intensities || f == Phase_Files::Groups_Amplitudes ||
         f == Phase_Files::Groups_Pattern || f == Phase_Files::Groups_Pattern_Widths;
}

/// The groups are written as a pattern template with its reflections (|Jvi| 12), not as an
/// integrated-intensity file (|Jvi| 11).
constexpr bool Groups_As_Pattern(Phase_Files f) {
  return f == Phase_Files::Groups_Pattern || f == Phase_Files::Groups_Pattern_Widths;
}

}  // namespace ks
