// microstructure_kinds.hpp
// Microstructure of a phase: the size and strain models (Str, Size-Model, Strain-Model),
// the Laue classes of their coefficients and the peak shifts (ModS).
#pragma once
#include <cstdint>
#include <string_view>

#include "refinement/dims/code_number.hpp"

namespace ks {

// ----------------------------------------------------------------------------
// Size and strain of a phase (Str)
// ----------------------------------------------------------------------------

/// The size and strain models of a phase. Other codes keep their value and select nothing.
/// Str says what the Strain-Model of the phase's scale line names: a special strain model
/// (Models) or, for every other code, the Laue class of the strain coefficients.
enum class Size_Strain : std::int32_t {
  Models = 0,                       ///< the special strain models of Strain-Model
  Laue_Strain = 1,                  ///< quartic-form strain of the Laue class
  Laue_Strain_Quadratic_Size = -1,  ///< the same with a quadratic-form size
  Quadratic_Size = 2,               ///< quadratic-form size
  Quadratic_Size_Cell_Strain = 3,   ///< quadratic-form size and the strain of the cell's variances
  Harmonic_Strain = 4,              ///< spherical-harmonics strain of the Laue class
};

/// Strain-Model names a special strain model (Str 0), not a Laue class.
constexpr bool Selects_Special_Strain(Size_Strain s) { return s == Size_Strain::Models; }

/// The strain coefficients of a Laue class (or, without one, the twelve general ones) follow
/// the size lines: Str 1, -1 and 4.
constexpr bool Has_Laue_Strain(Size_Strain s) {
  switch (s) {
    case Size_Strain::Laue_Strain:
    case Size_Strain::Laue_Strain_Quadratic_Size:
    case Size_Strain::Harmonic_Strain: return true;
    case Size_Strain::Models:
    case Size_Strain::Quadratic_Size:
    case Size_Strain::Quadratic_Size_Cell_Strain: return false;
  }
  return false;
}

/// The quadratic form of the size takes the place of the size models (Str 2 and 3): the size
/// lines of Size-Model are not read. Codes above the known ones count as these.
constexpr bool Quadratic_Size_Replaces_Models(Size_Strain s) {
  switch (s) {
    case Size_Strain::Quadratic_Size:
    case Size_Strain::Quadratic_Size_Cell_Strain: return true;
    case Size_Strain::Models:
    case Size_Strain::Laue_Strain:
    case Size_Strain::Laue_Strain_Quadratic_Size:
    case Size_Strain::Harmonic_Strain: return false;
  }
  return Code_Number(s) > Code_Number(Size_Strain::Harmonic_Strain);
}

/// The set-up lists the generalised size coefficients: Str 2, 3, 4 and the codes above.
constexpr bool Lists_Generalised_Size(Size_Strain s) {
  switch (s) {
    case Size_Strain::Quadratic_Size:
    case Size_Strain::Quadratic_Size_Cell_Strain:
    case Size_Strain::Harmonic_Strain: return true;
    case Size_Strain::Models:
    case Size_Strain::Laue_Strain:
    case Size_Strain::Laue_Strain_Quadratic_Size: return false;
  }
  return Code_Number(s) > Code_Number(Size_Strain::Harmonic_Strain);
}

/// The special strain models of a phase whose Str is 0 (Strain-Model of its scale line).
/// Other codes keep their value and select no model.
enum class Special_Strain : std::int32_t {
  None = 0,                 ///< no special strain model
  Tetragonal_Orthorhombic = 1,  ///< orthorhombic strain in a tetragonal lattice, |h^2 - k^2|
  Along_A = 2,              ///< strain along the a axis
  Monoclinic_110 = 3,       ///< strain along [110] of a P112/m lattice
  Monoclinic_110_1m10 = 4,  ///< strain along [110] and [1-10] of a P112/m lattice
  Orthorhombic_AB = 5,      ///< strain along a and b of an orthorhombic lattice, with their correlation
  Orthorhombic_ABC = 6,     ///< strain along a, b and c, corr(a,b) = corr(a,c) = -1, corr(b,c) = 0
  Uniaxial = 7,             ///< strain along the axis [S1,S2,S3] of the strain-axis line
  Hexagonal = 8,            ///< variances of the hexagonal metric A m^2 + C l^2
  LaNi5 = 9,                ///< four parameters of LaNi5-like compounds
  Orthogonal = 10,          ///< variances and correlations of an orthogonal metric
  Monoclinic = 11,          ///< variances and correlations of a monoclinic metric (2-fold axis along c)
};

/// The special models with five additional strain parameters from Str4 (9 to 11).
constexpr bool Has_Additional_Strain(Special_Strain m) {
  switch (m) {
    case Special_Strain::LaNi5:
    case Special_Strain::Orthogonal:
    case Special_Strain::Monoclinic: return true;
    case Special_Strain::None:
    case Special_Strain::Tetragonal_Orthorhombic:
    case Special_Strain::Along_A:
    case Special_Strain::Monoclinic_110:
    case Special_Strain::Monoclinic_110_1m10:
    case Special_Strain::Orthorhombic_AB:
    case Special_Strain::Orthorhombic_ABC:
    case Special_Strain::Uniaxial:
    case Special_Strain::Hexagonal: return false;
  }
  // The reader takes the additional line for every code from 9 up.
  return Code_Number(m) > Code_Number(Special_Strain::Monoclinic);
}

/// The Laue class of the strain coefficients of a phase whose Str is not 0 (Strain-Model of
/// its scale line). Other codes keep their value and select no class.
enum class Laue_Class : std::int32_t {
  None = 0,              ///< no class: the twelve general strain parameters
  Triclinic = 1,         ///< -1
  Monoclinic_B = 2,      ///< 2/m, b unique
  Monoclinic_C = -2,     ///< 2/m, c unique
  Orthorhombic = 3,      ///< mmm
  Tetragonal_Low = 4,    ///< 4/m
  Tetragonal_High = 5,   ///< 4/mmm
  Rhombohedral_Low = 6,  ///< -3, rhombohedral axes
  Rhombohedral_High = 7, ///< -3m, rhombohedral axes
  Trigonal_Low = 8,      ///< -3, hexagonal axes
  Trigonal_3m1 = 9,      ///< -3m1
  Trigonal_31m = 10,     ///< -31m
  Hexagonal_Low = 11,    ///< 6/m
  Hexagonal_High = 12,   ///< 6/mmm
  Cubic_Low = 13,        ///< m3
  Cubic_High = 14,       ///< m3m
};

/// The classes the strain coefficients know (every enumerator but None).
constexpr bool Is_Known_Laue_Class(Laue_Class c) {
  switch (c) {
    case Laue_Class::None: return false;
    case Laue_Class::Triclinic:
    case Laue_Class::Monoclinic_B:
    case Laue_Class::Monoclinic_C:
    case Laue_Class::Orthorhombic:
    case Laue_Class::Tetragonal_Low:
    case Laue_Class::Tetragonal_High:
    case Laue_Class::Rhombohedral_Low:
    case Laue_Class::Rhombohedral_High:
    case Laue_Class::Trigonal_Low:
    case Laue_Class::Trigonal_3m1:
    case Laue_Class::Trigonal_31m:
    case Laue_Class::Hexagonal_Low:
    case Laue_Class::Hexagonal_High:
    case Laue_Class::Cubic_Low:
    case Laue_Class::Cubic_High: return true;
  }
  return false;
}

/// The symbol of a Laue class in the set-up listing (five characters; blank for no class).
constexpr std::string_view Laue_Class_Symbol(Laue_Class c) {
  switch (c) {
    case Laue_Class::None: break;
    case Laue_Class::Triclinic: return " -1  ";
    case Laue_Class::Monoclinic_B:
    case Laue_Class::Monoclinic_C: return " 2/m ";
    case Laue_Class::Orthorhombic: return " mmm ";
    case Laue_Class::Tetragonal_Low: return " 4/m ";
    case Laue_Class::Tetragonal_High: return "4/mmm";
    case Laue_Class::Rhombohedral_Low: return " -3 R";
    case Laue_Class::Rhombohedral_High: return "-3m R";
    case Laue_Class::Trigonal_Low: return " -3  ";
    case Laue_Class::Trigonal_3m1: return " -3m1";
    case Laue_Class::Trigonal_31m: return " -31m";
    case Laue_Class::Hexagonal_Low: return " 6/m ";
    case Laue_Class::Hexagonal_High: return "6/mmm";
    case Laue_Class::Cubic_Low: return " m3  ";
    case Laue_Class::Cubic_High: return " m3m ";
  }
  return "     ";
}

/// The size models of a phase (Size-Model of its half-width line). Other codes keep their
/// value: -10 to -13 and the codes outside -14 to 22 (30 aside) broaden every reflection.
enum class Size_Broadening : std::int32_t {
  None = 0,              ///< no size model
  Platelet = 1,          ///< platelets: Y + e cos(Phi), Phi the angle to the size axis
  Needle = -1,           ///< needles: Y + e sin(Phi)
  Only_00l = 2,          ///< only 00l reflections broadened
  Only_0k0 = 3,          ///< only 0k0
  Only_h00 = 4,          ///< only h00
  Only_hk0 = 5,          ///< only hk0 with h, k not 0
  Only_h0l = 6,          ///< only h0l with h, l not 0
  Only_0kl = 7,          ///< only 0kl with k, l not 0
  Only_Satellites = 8,   ///< only satellites
  Odd_h_Odd_k = 9,       ///< only h = 2n+1, k = 2m+1
  Even_h0l = 10,         ///< only h0l with h + l = 2n
  Unequal_h_k = 11,      ///< only h <> k
  Odd_h = 12,            ///< only h = 2n+1
  Even_h_Odd_k = 13,     ///< only h = 2n, k = 2m+1
  Odd_hk_Odd_l = 14,     ///< only (h or k odd) and l odd
  Mixed_Parity = -14,    ///< all but the reflections of one parity (antiphase domains)
  Conditions_2 = -2,     ///< the first 2 reflection conditions of the size lines
  Conditions_3 = -3,
  Conditions_4 = -4,
  Conditions_5 = -5,
  Conditions_6 = -6,
  Conditions_7 = -7,
  Conditions_8 = -8,
  Conditions_9 = -9,
  Harmonics_Monoclinic = 15,   ///< spherical harmonics of 2/m, b unique, to 4th order
  Harmonics_Trigonal_3m = 16,  ///< spherical harmonics of -3m, hexagonal axes, to 6th order
  Harmonics_Cubic = 17,        ///< cubic harmonics to 8th order
  Harmonics_Orthorhombic = 18, ///< spherical harmonics of mmm to 4th order
  Harmonics_Hexagonal = 19,    ///< spherical harmonics of 6/m and 6/mmm to 6th order
  Harmonics_Trigonal_3 = 20,   ///< spherical harmonics of -3, hexagonal axes, to 4th order
  Harmonics_Tetragonal = 21,   ///< spherical harmonics of 4/m and 4/mmm to 6th order
  Harmonics_Triclinic = 22,    ///< spherical harmonics of -1 to 2nd order
  Quadratic = 30,              ///< the quadratic form of the size, as Str 2 gives it
};

/// What a size model broadens by: the one switch over the size models; the predicates below
/// ask it, so that a new model is placed here or the build fails.
enum class Size_Model_Form : std::int32_t {
  None,        ///< no size broadening
  Axis,        ///< by the angle to the size axis
  Selective,   ///< a fixed class of reflections
  Conditions,  ///< the reflection conditions of the size lines
  Harmonics,   ///< spherical or cubic harmonics
  Quadratic,   ///< the quadratic form of the size
  Uniform,     ///< every reflection alike (the codes no model names)
};

constexpr Size_Model_Form Form_Of(Size_Broadening m) {
  switch (m) {
    case Size_Broadening::None: return Size_Model_Form::None;
    case Size_Broadening::Platelet:
    case Size_Broadening::Needle: return Size_Model_Form::Axis;
    case Size_Broadening::Only_00l:
    case Size_Broadening::Only_0k0:
    case Size_Broadening::Only_h00:
    case Size_Broadening::Only_hk0:
    case Size_Broadening::Only_h0l:
    case Size_Broadening::Only_0kl:
    case Size_Broadening::Only_Satellites:
    case Size_Broadening::Odd_h_Odd_k:
    case Size_Broadening::Even_h0l:
    case Size_Broadening::Unequal_h_k:
    case Size_Broadening::Odd_h:
    case Size_Broadening::Even_h_Odd_k:
    case Size_Broadening::Odd_hk_Odd_l:
    case Size_Broadening::Mixed_Parity: return Size_Model_Form::Selective;
    case Size_Broadening::Conditions_2:
    case Size_Broadening::Conditions_3:
    case Size_Broadening::Conditions_4:
    case Size_Broadening::Conditions_5:
    case Size_Broadening::Conditions_6:
    case Size_Broadening::Conditions_7:
    case Size_Broadening::Conditions_8:
    case Size_Broadening::Conditions_9: return Size_Model_Form::Conditions;
    case Size_Broadening::Harmonics_Monoclinic:
    case Size_Broadening::Harmonics_Trigonal_3m:
    case Size_Broadening::Harmonics_Cubic:
    case Size_Broadening::Harmonics_Orthorhombic:
    case Size_Broadening::Harmonics_Hexagonal:
    case Size_Broadening::Harmonics_Trigonal_3:
    case Size_Broadening::Harmonics_Tetragonal:
    case Size_Broadening::Harmonics_Triclinic: return Size_Model_Form::Harmonics;
    case Size_Broadening::Quadratic: return Size_Model_Form::Quadratic;
  }
  return Size_Model_Form::Uniform;
}

/// The reflection conditions a size model reads and uses: 2 to 9, or 0.
constexpr std::int32_t Size_Condition_Count(Size_Broadening m) {
  return Form_Of(m) == Size_Model_Form::Conditions ? -Code_Number(m) : 0;
}

/// The size models of the size axis: platelets and needles.
constexpr bool Has_Size_Axis(Size_Broadening m) { return Form_Of(m) == Size_Model_Form::Axis; }

/// The size models of spherical (or cubic) harmonics, 15 to 22.
constexpr bool Is_Size_Harmonics(Size_Broadening m) { return Form_Of(m) == Size_Model_Form::Harmonics; }

/// The size models whose listings give the coefficients of the size lines: the harmonic
/// models, the quadratic form, and the positive codes no model names (which the family
/// knows by their number alone).
constexpr bool Lists_Size_Coefficients(Size_Broadening m) {
  switch (Form_Of(m)) {
    case Size_Model_Form::Harmonics:
    case Size_Model_Form::Quadratic: return true;
    case Size_Model_Form::Uniform: return Code_Number(m) > 0;
    case Size_Model_Form::None:
    case Size_Model_Form::Axis:
    case Size_Model_Form::Selective:
    case Size_Model_Form::Conditions: return false;
  }
  return false;
}

/// The quadratic form of the size: Str 2 or 3, or Size-Model 30.
constexpr bool Has_Quadratic_Size(Size_Strain s, Size_Broadening m) {
  return s == Size_Strain::Quadratic_Size || s == Size_Strain::Quadratic_Size_Cell_Strain ||
         Form_Of(m) == Size_Model_Form::Quadratic;
}

// ----------------------------------------------------------------------------
// Peak shifts of a phase (ModS)
// ----------------------------------------------------------------------------

/// The hkl-dependent shift models of a phase (ModS of its shift line). Other codes keep
/// their value and shift nothing.
enum class Shift_Model : std::int32_t {
  None = 0,              ///< no shift model
  Cos_Axis = 1,          ///< Shift1 cos(Phi), Phi the angle to the shift axis
  Sin_Axis = -1,         ///< Shift1 sin(Phi)
  Coefficient_File = 2,  ///< Shift1 tan(theta) times a coefficient of each reflection read from a file
  Conditions_2 = -2,     ///< the first 2 reflection conditions of the shift lines
  Conditions_3 = -3,
  Conditions_4 = -4,
  Conditions_5 = -5,
  Conditions_6 = -6,
  Conditions_7 = -7,
  Conditions_8 = -8,
  Conditions_9 = -9,
  Conditions_10 = -10,
  General_Triclinic = 101,  ///< quadratic and quartic shift forms of Laue class -1
  General_Monoclinic_B = 102,  ///< quadratic and quartic shift forms of Laue class 2/m, b unique
  General_Orthorhombic = 103,  ///< quadratic and quartic shift forms of Laue class mmm
  General_Tetragonal_Low = 104,  ///< quadratic and quartic shift forms of Laue class 4/m
  General_Tetragonal_High = 105,  ///< quadratic and quartic shift forms of Laue class 4/mmm
  General_Rhombohedral_Low = 106,  ///< quadratic and quartic shift forms of Laue class -3 R
  General_Rhombohedral_High = 107,  ///< quadratic and quartic shift forms of Laue class -3m R
  General_Trigonal_Low = 108,  ///< quadratic and quartic shift forms of Laue class -3 H
  General_Trigonal_3m1 = 109,  ///< quadratic and quartic shift forms of Laue class -3m1
  General_Trigonal_31m = 110,  ///< quadratic and quartic shift forms of Laue class -31m
  General_Hexagonal_Low = 111,  ///< quadratic and quartic shift forms of Laue class 6/m
  General_Hexagonal_High = 112,  ///< quadratic and quartic shift forms of Laue class 6/mmm
  General_Cubic_Low = 113,  ///< quadratic and quartic shift forms of Laue class m3
  General_Cubic_High = 114,  ///< quadratic and quartic shift forms of Laue class m3m
  General_Monoclinic_C = -102,  ///< quadratic and quartic shift forms of Laue class 2/m, c unique
};

/// What a shift model shifts by: the one switch over the shift models.
enum class Shift_Model_Form : std::int32_t { None, Axis, File, Conditions, General, Unknown };

constexpr Shift_Model_Form Form_Of(Shift_Model m) {
  using S = Shift_Model;
  switch (m) {
    case S::None: return Shift_Model_Form::None;
    case S::Cos_Axis:
    case S::Sin_Axis: return Shift_Model_Form::Axis;
    case S::Coefficient_File: return Shift_Model_Form::File;
    case S::Conditions_2: case S::Conditions_3: case S::Conditions_4: case S::Conditions_5: case S::Conditions_6:
    case S::Conditions_7: case S::Conditions_8: case S::Conditions_9:
    case S::Conditions_10: return Shift_Model_Form::Conditions;
    case S::General_Triclinic:
    case S::General_Monoclinic_B:
    case S::General_Orthorhombic:
    case S::General_Tetragonal_Low:
    case S::General_Tetragonal_High:
    case S::General_Rhombohedral_Low:
    case S::General_Rhombohedral_High:
    case S::General_Trigonal_Low:
    case S::General_Trigonal_3m1:
    case S::General_Trigonal_31m:
    case S::General_Hexagonal_Low:
    case S::General_Hexagonal_High:
    case S::General_Cubic_Low:
    case S::General_Cubic_High:
    case S::General_Monoclinic_C: return Shift_Model_Form::General;
  }
  return Shift_Model_Form::Unknown;
}

/// The reflection conditions of a shift model: 2 to 10, or 0.
constexpr std::int32_t Shift_Condition_Count(Shift_Model m) {
  return Form_Of(m) == Shift_Model_Form::Conditions ? -Code_Number(m) : 0;
}

/// The model of the first n reflection conditions of the shift lines (n from 2 to 10): the
/// inverse of Shift_Condition_Count.
constexpr Shift_Model Conditions_Shift_Model(std::int32_t n) { return static_cast<Shift_Model>(-n); }

/// The shift model of a code as the control file and the editor's class list give it.
constexpr Shift_Model Shift_Model_Of(std::int32_t mods) { return static_cast<Shift_Model>(mods); }

/// Whether the shift slots of a phase are named as the quadratic and quartic terms of a
/// general model. The reader keeps any code, and every code of magnitude 100 or more names
/// them so, whether or not it is one of the general models.
constexpr bool Has_General_Shift_Names(Shift_Model m) {
  const std::int32_t code = Code_Number(m);
  return code >= 100 || code <= -100;
}

/// The Laue class of a general shift model (None for the other models).
constexpr Laue_Class Shift_Laue_Class(Shift_Model m) {
  if (Form_Of(m) != Shift_Model_Form::General) return Laue_Class::None;
  if (m == Shift_Model::General_Monoclinic_C) return Laue_Class::Monoclinic_C;
  return static_cast<Laue_Class>(Code_Number(m) - 100);
}

/// The Laue classes of hexagonal axes (-3 H to 6/mmm).
constexpr bool Has_Hexagonal_Axes(Laue_Class c) {
  switch (c) {
    case Laue_Class::Trigonal_Low:
    case Laue_Class::Trigonal_3m1:
    case Laue_Class::Trigonal_31m:
    case Laue_Class::Hexagonal_Low:
    case Laue_Class::Hexagonal_High: return true;
    case Laue_Class::None:
    case Laue_Class::Triclinic:
    case Laue_Class::Monoclinic_B:
    case Laue_Class::Monoclinic_C:
    case Laue_Class::Orthorhombic:
    case Laue_Class::Tetragonal_Low:
    case Laue_Class::Tetragonal_High:
    case Laue_Class::Rhombohedral_Low:
    case Laue_Class::Rhombohedral_High:
    case Laue_Class::Cubic_Low:
    case Laue_Class::Cubic_High: return false;
  }
  return false;
}

/// The Laue classes of rhombohedral axes (-3 R, -3m R).
constexpr bool Has_Rhombohedral_Axes(Laue_Class c) {
  return c == Laue_Class::Rhombohedral_Low || c == Laue_Class::Rhombohedral_High;
}

/// The trigonal and hexagonal Laue classes, on rhombohedral or hexagonal axes (-3 R to 6/mmm).
constexpr bool Is_Trigonal_Or_Hexagonal(Laue_Class c) { return Has_Rhombohedral_Axes(c) || Has_Hexagonal_Axes(c); }

}  // namespace ks
