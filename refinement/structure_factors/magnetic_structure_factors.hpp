// magnetic_structure_factors.hpp
// Magnetic structure factors of the refinement program: the magnetic interaction vector of
// a reflection, its squared modulus (the magnetic intensity) and the derivatives of that
// intensity, for every magnetic description of a phase: Fourier components attached to
// propagation vectors, basis functions of irreducible representations, atom-by-atom
// helices, conical spirals, and crystal-plus-magnetic phases given by a magnetic space group.
//
// A phase is gathered from the parameter store once per cycle and pattern into a
// Magnetic_Phase_Type (its operators, magnetic matrices or basis vectors, propagation
// vectors, the cell of the pattern and its atoms with their moments converted to
// components along the cell axes); the first gathering of a cycle also folds the refined
// magnetic phases of its atoms into (-1, 1). Every reflection is then computed from that
// record with the work storage of its caller, so that several threads may compute
// different reflections of one record at once.
#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/structure_factors/structure_factor_entries.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {

/// The magnetic description of a phase.
enum class Magnetic_Model : std::int32_t {
  None,              ///< no magnetic structure factor
  Fourier,           ///< Fourier components on propagation vectors (|Jbt| 1 or 10)
  Basis,             ///< basis functions of irreducible representations (Isy = -2)
  Helical,           ///< an elliptical helix per atom (Hel = 2)
  Conical,           ///< conical spiral (|Jbt| = 5)
  Crystal_Magnetic,  ///< nuclear and magnetic in a magnetic space group (|Jbt| = 10, Isy = 2)
};

/// The model of a phase from its job code, symmetry code and helix flag.
Magnetic_Model Magnetic_Model_Of(Phase_Kind jbt, Symmetry_Input isy, Helix_Model hel);

/// The magnetic scattering length of one Bohr magneton, in 10^-12 cm.
inline constexpr double Magnetic_Constant = 0.26954200863838196;

/// Number of atom slots the magnetic structure factors read (positions to betas).
inline constexpr std::int32_t Mag_Slots = 18;

/// One atom of a magnetic phase.
struct Magnetic_Atom_Type {
  std::array<float, Mag_Slots> Par{};           ///< slots 1-18 (values)
  std::array<std::int32_t, Mag_Slots> Code{};   ///< parameter number of each slot, 0 when fixed
  std::array<float, Mag_Slots> Mult{};          ///< the multiplier of each code
  std::int32_t N_t = 0;                         ///< 1 and 3 carry a moment
  std::int32_t Mag = 1;                         ///< set of magnetic matrices or basis vectors
  std::int32_t Vek = 0;                         ///< propagation vector of the atom
  std::int32_t Species = 0;                     ///< magnetic form-factor slot of the pattern
  /// Real and imaginary Fourier vectors (the moment of a crystal-plus-magnetic atom in R)
  /// in components along the unit vectors of a, b, c.
  std::array<float, 3> R{}, I{};
  /// Their derivatives by moment slot 6 + k (k = 0..5) in the same components.
  std::array<std::array<float, 3>, 6> DR{}, DI{};
  float P(std::int32_t slot) const { return Par[static_cast<std::size_t>(slot - 1)]; }
};

/// A magnetic phase in one pattern, as its structure factors compute with it.
struct Magnetic_Phase_Type {
  Magnetic_Model Model = Magnetic_Model::None;
  std::int32_t Phase = 0;
  Phase_Kind Jbt = Phase_Kind::Crystal;
  Helix_Model Hel = Helix_Model::Plain;
  Symmetry_Input Isy = Symmetry_Input::Symbol;
  std::int32_t Nsym = 0;    ///< operators summed (doubled when the centre carries time inversion)
  std::int32_t Cen = 1;     ///< 2: only the real part of the vector counts
  std::int32_t MagMat = 0;  ///< sets of magnetic matrices, or of basis vectors
  float K = static_cast<float>(Magnetic_Constant);  ///< magnetic constant (halved for |Jbt| = 10, Cen = 2)
  float V = 1.0f;           ///< factor of the doubled operator list
  std::vector<std::array<std::array<float, 3>, 3>> Rot;  ///< operator rotations, Nsym entries
  std::vector<std::array<float, 3>> Trans;                ///< operator translations
  /// Magnetic matrix and phase (cycles) of operator s (from 1) in set m: entry (s - 1) MagMat + m - 1.
  std::vector<std::array<std::array<float, 3>, 3>> M;
  std::vector<float> M_Phase;
  // Basis functions: vector of function b (from 1) of set m of operator s at
  // ((s - 1) Reps + m - 1) N_Bas + b - 1.
  std::int32_t N_Bas = 0, Reps = 0;
  std::array<std::int32_t, 12> Imag_Ci{};
  std::vector<std::array<std::complex<float>, 3>> Bas;
  // Propagation vectors (1-based: entry 0 unused).
  std::int32_t NVK = 0;
  bool Minusk_Half = false;
  std::vector<std::int32_t> K_Equiv;
  std::vector<std::array<float, 3>> Kvec;
  // Cell of the pattern: lengths, cosines of alpha, beta, gamma.
  std::array<float, 3> L{1.0f, 1.0f, 1.0f};
  std::array<float, 3> Cos{};
  float SF_FACTOR = 1.0f;
  std::int32_t INT_FACTOR = 1;
  bool Derivatives = false;  ///< derivatives are formed (least squares, something refined)
  std::int32_t Nsc = 0;
  const Species_Slots_Type* Slots = nullptr;
  std::vector<Magnetic_Atom_Type> Atoms;
  // Conical spiral: the cone axis along a, b, c and its derivatives by the two angles.
  std::array<float, 3> Cone_Axis{}, DAxis_Phi{}, DAxis_Theta{};
  // Crystal-plus-magnetic phase: the nuclear part and the magnetic-only flag.
  Crystal_Phase_Type Nuclear;
  std::vector<Sf_Atom_Type> Nuclear_Atoms;
  bool Mag_Only = false;
};

/// One reflection as a magnetic structure factor takes it.
struct Magnetic_Reflection_Type {
  std::array<std::int32_t, 3> Hkl{};  ///< reciprocal-lattice point carrying the reflection
  std::array<float, 3> H{};           ///< scattering vector: Hkl plus the propagation vector
  std::int32_t N = 0;                 ///< propagation-vector number (Shubnikov phases: the kind 0, 1, 2)
  float S2 = 0.0f;                    ///< (sin(theta)/lambda)^2
};

/// What a magnetic structure factor gives besides its derivatives.
struct Magnetic_Result_Type {
  float Intensity = 0.0f;  ///< INT_FACTOR |M_perp|^2 (the magnetic part)
  float Nuclear = 0.0f;    ///< nuclear part (crystal-plus-magnetic phases)
  std::array<std::complex<float>, 3> Mhv{};  ///< SF_FACTOR times the structure-factor vector
  bool Magnetic = false;   ///< the reflection has a magnetic part (Mhv is meaningful)
  Sf_Reflection_Type Nuclear_Refl;  ///< A, B and phase angle of the nuclear part
  bool Nuclear_Done = false;
};

/// Gathers phase `ph` of pattern `pat` from the store: on the first call of a cycle for the
/// phase (MAG_READY clear) the refined magnetic phases of its atoms are folded into (-1, 1)
/// in the store and the flag is set. Returns false with the failure state of the reader set
/// when the phase cannot be computed (its text names the phase).
bool Load_Magnetic_Phase(Model_Type& model, const Cycle_Setup_Type& cycle_setup, Cycle_State_Type& cycle,
                         const Messages_Type& messages, Read_State_Type& read_state,
                         Structure_Factors_State_Type& structure_factors, std::int32_t pat, std::int32_t ph,
                         Magnetic_Phase_Type& mp);

/// The components along the unit cell vectors of the moments of the phase's atoms (R, I and
/// their derivatives by the moment slots) from their slots, for the phase's model and cell
/// (L, Cos); for a conical phase the cone axis from its first atom. `cart_to_cryst` takes
/// Cartesian components to components in cell units.
void Set_Magnetic_Moments(Magnetic_Phase_Type& mp, const orvl::Cell_Matrix& cart_to_cryst);

/// The magnetic structure factor of reflection `x` of the phase, with the domain of `d`
/// (no rotation: none), with the work storage of the calling thread (its Magnetic part for
/// the magnetic sums). With a non-empty `deriv` (parameter n at deriv[n - 1]) and the
/// phase's derivatives on, the derivatives of the returned intensities are added.
Magnetic_Result_Type Magnetic_Structure_Factor(const Magnetic_Phase_Type& mp, const Magnetic_Reflection_Type& x,
                                               const Magnetic_Domain_Call_Type& d, std::span<float> deriv,
                                               Crystal_Sf_Work_Type& work);

/// The magnetic form factor of an atom at s2 from the slots of the pattern.
float Magnetic_Form_Factor(const Magnetic_Phase_Type& mp, std::int32_t species, float s2);
/// The same from the species slots of a pattern and its Nsc (negative: tabulated factors).
float Magnetic_Form_Factor(const Species_Slots_Type* slots, std::int32_t nsc, std::int32_t species, float s2);

/// The multiplier of an atom slot's refinement code: the code itself once the tables are
/// split, otherwise the code word less ten times the parameter number, with the code's sign.
float Full_Slot_Multiplier(const Model_Type& model, const Param_Slot_Type& s);

/// Checks the magnetic phases of the run at set-up: a phase whose first operator is not
/// the identity, or a basis-function phase with more than nine basis functions (its atoms
/// carry nine coefficients), is refused with a message naming it. False when refused.
bool Check_Magnetic_Phases(const Model_Type& model, Read_State_Type& read_state);

}  // namespace ks
