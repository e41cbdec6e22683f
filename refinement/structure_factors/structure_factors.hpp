// structure_factors.hpp
// Structure factors of the refinement program and the scattering-factor set-up they read:
// the species slots of a pattern (how each atom scatters: X-ray form-factor coefficients
// with the anomalous terms, electron scattering through the Mott-Bethe formula, neutron
// scattering lengths, magnetic form factors, tabulated form factors), the interpolation of
// tabulated form factors, and the crystal structure factor of a phase with its derivatives.
//
// The routines work on records passed by reference: the species slots of one pattern, the
// atoms of one phase with their slots for the pattern, and for the structure factor a
// description of the phase in the pattern and a work record of its own. Numbers that are
// values (species slots, parameter numbers, operator numbers, atom slots) count from 1.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

// ----------------------------------------------------------------------------
// Species slots
// ----------------------------------------------------------------------------

// The species slots of one pattern (Species_Slots_Type) and what the structure factors and
// the set-up know of one atom (Sf_Atom_Type) are in structure_factors_state.hpp, with the
// work storage of the structure factors.

/// The radiation of a phase in a pattern, from |Jtyp|: 1 and 3 neutrons, 4 electrons, other X-rays.
constexpr bool Is_Neutron_Radiation(std::int32_t jtyp_abs) { return jtyp_abs == 1 || jtyp_abs == 3; }
constexpr bool Is_Electron_Radiation(std::int32_t jtyp_abs) { return jtyp_abs == 4; }

/// Gives every atom of a phase a species slot of the pattern (Species of each atom), creating
/// the missing slots from the built-in tables (which must be filled) and listing them on unit
/// 7. `jbt` and `phase_mag_atoms` describe the phase, `nsc_abs` is |Nsc| of the pattern (the
/// leading slots reserved for user-supplied factors), `column` (1 to 5) the anomalous-dispersion
/// column of the pattern's wavelength, `jtyp_abs` the radiation. A species that is not found,
/// or a 31st slot, ends the run with a message.
void Set_Scatt_Factors(const Messages_Type& messages, Species_Slots_Type& slots, std::span<Sf_Atom_Type> atoms, Phase_Kind kind,
                       bool phase_mag_atoms, std::int32_t nsc_abs, std::int32_t column, std::int32_t jtyp_abs);

/// Fills positions 1 to 11 of slot k from the built-in X-ray table by the slot's symbol, which
/// becomes lower case; f' and f'' stay. A symbol not in the table ends the run with a message.
void Find_Scatt_Coeff(const Messages_Type& messages, Species_Slots_Type& slots, std::int32_t k);

/// Piecewise-linear value of the table of slot k at x (2000 sin(theta)/lambda), the end values
/// held beyond both ends; F is left unchanged when the slot has no points or x is not a number.
void Interp_FF_Table(const Species_Slots_Type& slots, float x, std::int32_t k, float& F);

// ----------------------------------------------------------------------------
// Form factors of object atoms
// ----------------------------------------------------------------------------

/// A phase in a pattern as the crystal structure factor sees it.
struct Crystal_Phase_Type {
  std::span<const orvl::Sym_Op_Type> Ops;  ///< the reduced operator list (operator 1 first)
  std::int32_t NSYM = 0;                   ///< operators of the reduced list used
  std::int32_t Centric = 1;                ///< 2: centre at the origin, only cosines summed; 1 otherwise
  float SF_FAC = 1.0f;                     ///< centrosymmetry factor times the lattice points
  std::int32_t SF_FAC2 = 1;                ///< its square
  bool PHASE_FIXED = false;                ///< nothing of the phase is refined
  Data_Job Jtyp = Data_Job::X_Rays;        ///< radiation of the phase in the pattern
  Reflection_List Irf = Reflection_List::Generated;                    ///< integrated-intensity flag of the phase in the pattern
  Integrated_Data INT_DATA_TYPE = Integrated_Data::Single_Crystal;  ///< kind of integrated data
  std::int32_t Nsc = 0;                    ///< user-supplied species of the pattern (negative: tables)
  Fourier_Output Fou = Fourier_Output::None;  ///< phase angles wanted by the pattern's Fourier output
  std::int32_t N_REFINED = 0;              ///< refined parameters of the run
  Run_Job Cry = Run_Job::Profile;                    ///< job mode of the run
  Run_Output Rpa = Run_Output::None;       ///< output files of the run
  const Species_Slots_Type* Slots = nullptr;  ///< the pattern's species slots
  std::span<const Sf_Atom_Type> Atoms;     ///< the phase's atoms
  /// The derivatives take the atoms' multipliers as they are, not only their signs: the
  /// shifts of the cycle move a slot by its multiplier times the parameter's shift.
  bool Full_Multipliers = false;
  // Object form factors: the matrix that turns a reflection into its Cartesian scattering
  // vector (v = M h), and the shape records of the SASH atoms.
  std::array<std::array<float, 3>, 3> Cart_Matrix{};
  std::span<const Shape_Record_Type> Shapes;
  /// The records of the run the phase was gathered from that the object form factors use
  /// (Store_Crystal_Phase sets them): the cycle number, the messages, and the structure-factor
  /// state that keeps their table of oriented objects and their work storage. A phase built by
  /// hand without object atoms may leave them empty.
  const Cycle_State_Type* Cycle = nullptr;
  const Messages_Type* Messages = nullptr;
  Structure_Factors_State_Type* Objects = nullptr;
};

// ----------------------------------------------------------------------------
// Form factors of object atoms
// ----------------------------------------------------------------------------

/// Form factor F1 + i F2 of a particle-shape object atom (sphere, spherical shell, atom with
/// refined anomalous terms, cylinder, block pair, ellipsoid shells) of `phase` at the
/// reflection h multiplied by the current operator (s2 = (sin(theta)/lambda)^2), and when
/// `dff_re` is given (68 entries, slot q at q - 1) its derivatives with respect to the atom's
/// slots. Oriented objects keep their orientation and parameters from the first call of each
/// cycle and list them then on unit 7; an oriented object whose atom number exceeds 100 ends
/// the run.
void SHAPE_FORM_FACTOR(const Crystal_Phase_Type& phase, const Sf_Atom_Type& atom, float s2,
                       const std::array<float, 3>& h, float& F1, float& F2, std::span<float> dff_re = {},
                       std::span<float> dff_im = {});

/// Amplitude F of an oriented object of kind `kind` ("ELLI", "CYLI", "PARA"; F unchanged for
/// any other) with orientation angles phi, th, chi (radians) at |scattering vector| Q and
/// polar angles theta_q, phi_q of the scattering vector v in the object's frame; slots holds
/// slots 19 to 24 and dens slots 29 to 31. With `flag` not 0, D receives the derivatives with
/// respect to Phi, Th, Chi, slots 19 to 24, 29, 30, 31 in that order.
void SHAPE_AMPLITUDE(std::string_view kind, float phi, float th, float chi, float Q, const std::array<float, 6>& slots,
                     float elli_e, const std::array<float, 3>& dens, float theta_q, float phi_q, std::int32_t flag,
                     const std::array<float, 3>& v, float& F, std::array<float, 12>& D);

/// Amplitude B of a block of half-edges a, b, c (8abc at Q = 0) and, with `flag` not 0, its
/// derivatives with respect to a, b, c, theta_q and phi_q.
void BOX_AMPLITUDE(float& B, float Q, float a, float b, float c, float theta_q, float phi_q, float& dB_da,
                   float& dB_db, float& dB_dc, float& dB_dtheta, float& dB_dphi, std::int32_t flag);

/// Form factor F1 + i F2 of a harmonic object ("SASH"): the density of the atom's species
/// spread over a sphere of radius slot 19 with scale slot 20 and an angular distribution of
/// spherical or cubic harmonics with coefficients in slots 21 on (its shape record Spc), with
/// the derivatives as SHAPE_FORM_FACTOR gives them.
void OBJECT_FORM_FACTOR(const Crystal_Phase_Type& phase, const Sf_Atom_Type& atom, float s2,
                        const std::array<float, 3>& h, float& F1, float& F2, std::span<float> dff_re = {},
                        std::span<float> dff_im = {});

/// Sets the symmetry of `phase` from its group as the phase set-up stores it: the reduced
/// operators (with a centre away from the origin, those times the inversion too), the
/// centrosymmetry code (at least 1), SF_FAC (that code times the lattice points) and
/// SF_FAC2, its square.
void Set_Phase_Symmetry(Crystal_Phase_Type& phase, const orvl::Space_Group_Type& group);

/// What the structure factor keeps of a reflection: A and B of the full group, and the phase
/// angle of F in [0, 2 pi).
struct Sf_Reflection_Type {
  float ASFA = 0.0f;
  float BSFA = 0.0f;
  float FHASEN = 0.0f;
};

// The work storage of the crystal structure factor (Crystal_Sf_Work_Type, one per thread
// that computes them) is in structure_factors_state.hpp.

/// The intensity value of reflection h (s2 = (sin(theta)/lambda)^2 > 0) of the phase:
/// SF_FAC2 times the Friedel average of |F|^2 (|F(h)|^2 for single-crystal data), with A, B
/// and the phase angle stored in `refl`. In derivative mode its derivatives are added to
/// deriv[n - 1] for every refined parameter n of the atoms. `no_anomalous` takes f'' as 0
/// and forms no derivatives.
float Crystal_Structure_Factor(const Crystal_Phase_Type& phase, const std::array<float, 3>& h, float s2,
                               bool no_anomalous, Sf_Reflection_Type& refl, std::span<float> deriv,
                               Crystal_Sf_Work_Type& work);

// The work storage of the fast crystal structure factor (Fast_Sf_Work_Type, one per thread
// that computes them) is in structure_factors_state.hpp.

/// The crystal structure factor of a phase whose atoms are point scatterers with analytic
/// species slots: what Crystal_Structure_Factor gives for such a phase, always over all NSYM
/// operators and with f'', the phase sums in single precision, derivatives of slots 1 to 5
/// and (N_t at least 2) 13 to 18 whenever N_REFINED is not 0, |Cry| is not 2 and the phase
/// has atoms. The phase angle is kept only when Fou is not 0.
float Fast_Crystal_Structure_Factor(const Crystal_Phase_Type& phase, const std::array<float, 3>& h, float s2,
                                    Sf_Reflection_Type& refl, std::span<float> deriv, Fast_Sf_Work_Type& work);

// ----------------------------------------------------------------------------
// The routines on the parameter store
// ----------------------------------------------------------------------------

/// The atoms offset + 1 to offset + n of the store as the structure factors see them in
/// pattern `p`: slots, codes, operator range, type, label and species slots.
void Store_Atoms(const Model_Type& model, std::int32_t p, std::int32_t offset, std::int32_t n,
                 std::vector<Sf_Atom_Type>& atoms);
/// The same; without `with_codes` the codes and multipliers are not taken (no derivatives).
void Store_Atoms(const Model_Type& model, std::int32_t p, std::int32_t offset, std::int32_t n,
                 std::vector<Sf_Atom_Type>& atoms, bool with_codes);

/// Set_Scatt_Factors for the `nat` atoms of phase `phase` in pattern `pat`, on the store:
/// the species slots of the pattern and the species columns of the atoms.
void SET_SCATT_FACTORS(Model_Type& model, const Messages_Type& messages,
                       Structure_Factors_State_Type& structure_factors, std::int32_t pat, std::int32_t phase,
                       std::int32_t nat, std::int32_t nsc_abs, std::int32_t column, std::int32_t jtyp_abs);

/// Find_Scatt_Coeff for slot k of pattern `pat`.
void FIND_SCATT_COEFF(const Messages_Type& messages, Structure_Factors_State_Type& structure_factors, std::int32_t k, std::int32_t pat);

/// Interp_FF_Table for slot k of pattern p.
void INTERP_FF_TABLE(const Structure_Factors_State_Type& sf, std::int32_t p, float x, std::int32_t k, float& F);

/// The crystal structure factor of reflection r of pattern p for phase `phase` (NSYM reduced
/// operators, n atoms after the `offset` atoms of the earlier phases, centrosymmetry code c),
/// on the store: A, B and the phase angle go to ASFA, BSFA and FHASEN of the reflection, the
/// derivatives are added to DERIV. `no_anomalous` takes f'' as 0 and forms no derivatives.
/// Arguments outside the tables give 0 and change nothing.
/// The description of phase `phase` in pattern p that STFAC_CRYST computes with, without
/// its atoms: the first nsym operators of the group, centrosymmetry code c, the factors of
/// the phase and the flags of the pattern and the run.
Crystal_Phase_Type Store_Crystal_Phase(const Model_Type& model, const Cycle_Setup_Type& cycle_setup, const Cycle_State_Type& cycle,
                                       const Messages_Type& messages, Structure_Factors_State_Type& structure_factors,
                                       std::int32_t p, std::int32_t phase, std::int32_t nsym, std::int32_t c);

/// Crystal_Structure_Factor of reflection r of pattern p with the reflection's A, B and phase
/// angle read from and written back to ASFA, BSFA and FHASEN (none when the tables are not
/// there or r is outside them); `deriv` is 0-based as there.
float Stored_Reflection_Structure_Factor(const Limits_Type& limits, const Model_Type& model,
                                         Reflections_Type& reflections, std::int32_t p, std::int32_t r,
                                         const Crystal_Phase_Type& cp, const std::array<float, 3>& h, float s2,
                                         bool no_anomalous, std::span<float> deriv, Crystal_Sf_Work_Type& work);

void STFAC_CRYST(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
                 const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, const Cycle_State_Type& cycle,
                 const Messages_Type& messages, Structure_Factors_State_Type& structure_factors, std::int32_t p,
                 std::int32_t r, std::int32_t phase, std::int32_t nsym, std::int32_t n, std::int32_t offset,
                 std::int32_t c, const std::array<float, 3>& h, float s2, float& result, bool no_anomalous = false);

/// The crystal structure factor of the optimised calculation modes, for phases whose atoms
/// are point scatterers with analytic species slots: the arguments and the results of
/// STFAC_CRYST, always over all NSYM operators, with f'' and without the optional argument.
void STFAC_CRYST_FAST(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
                      const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, const Cycle_State_Type& cycle,
                      const Messages_Type& messages, Structure_Factors_State_Type& structure_factors, std::int32_t p,
                      std::int32_t r, std::int32_t phase, std::int32_t nsym, std::int32_t n, std::int32_t offset,
                      std::int32_t c, const std::array<float, 3>& h, float s2, float& result);

}  // namespace ks
