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
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_items.hpp"

namespace ks {

// ----------------------------------------------------------------------------
// Species slots
// ----------------------------------------------------------------------------

/// The species slots of one pattern. FF_COEF holds, for an X-ray species, a1, b1, a2, b2,
/// a3, b3, a4, b4, c, f(0) and Z in positions 1 to 11; for a magnetic species the <j0>
/// coefficients A, a, B, b, C, c, D in 1 to 7 (a multipole object <j0>, <j2>, <j4>, <j6> in
/// 1 to 28); for a tabulated slot the ordinates, with the abscissae in FF_TAB_X.
struct Species_Slots_Type {
  std::int32_t NUM_SPECIES = 0;                              ///< slots in use
  std::array<std::string, N_SPE> FF_SYMBOL;                  ///< 4 characters each
  std::array<std::array<float, N_FORM>, N_SPE> FF_COEF{};
  std::array<std::array<float, N_FORM>, N_SPE> FF_TAB_X{};   ///< abscissae, 2000 sin(theta)/lambda
  std::array<std::int32_t, N_SPE> FF_TAB_N{};                ///< table points, 0 for no table
  std::array<float, N_SPE> FPRIME{};                         ///< f', or the neutron scattering length
  std::array<float, N_SPE> FSECOND{};                        ///< f''

  std::string& Symbol(std::int32_t k) { return FF_SYMBOL[static_cast<std::size_t>(k - 1)]; }
  std::array<float, N_FORM>& Coef(std::int32_t k) { return FF_COEF[static_cast<std::size_t>(k - 1)]; }
  const std::array<float, N_FORM>& Coef(std::int32_t k) const { return FF_COEF[static_cast<std::size_t>(k - 1)]; }
  const std::array<float, N_FORM>& Tab_X(std::int32_t k) const { return FF_TAB_X[static_cast<std::size_t>(k - 1)]; }
  std::array<float, N_FORM>& Tab_X(std::int32_t k) { return FF_TAB_X[static_cast<std::size_t>(k - 1)]; }
  std::int32_t& Tab_N(std::int32_t k) { return FF_TAB_N[static_cast<std::size_t>(k - 1)]; }
  std::int32_t Tab_N(std::int32_t k) const { return FF_TAB_N[static_cast<std::size_t>(k - 1)]; }
  float& Fp(std::int32_t k) { return FPRIME[static_cast<std::size_t>(k - 1)]; }
  float Fp(std::int32_t k) const { return FPRIME[static_cast<std::size_t>(k - 1)]; }
  float& Fpp(std::int32_t k) { return FSECOND[static_cast<std::size_t>(k - 1)]; }
  float Fpp(std::int32_t k) const { return FSECOND[static_cast<std::size_t>(k - 1)]; }
};

/// What the structure factors and the set-up know of one atom.
struct Sf_Atom_Type {
  std::array<float, NAT_P> Par{};         ///< slots 1-3 x, y, z; 4 Biso; 5 Occ; 13-18 beta11, 22, 33, 12, 13, 23
  std::array<std::int32_t, NAT_P> Code{};  ///< parameter number of each slot, 0 when not refined
  std::array<float, NAT_P> Mult{};        ///< multiplier of each slot (only its sign is used here)
  std::int32_t In = 0;                    ///< first operator used (0: all)
  std::int32_t Fin = 0;                   ///< last operator used (0: all)
  std::int32_t N_t = 0;                   ///< thermal and moment type; 1 and 3 mark a magnetic atom
  std::string Typ;                        ///< species or object keyword (4 characters)
  std::string Label;                      ///< the atom's label (6 characters)
  std::array<std::int32_t, 2> Species{};  ///< slot in the pattern: nuclear or X-ray, magnetic; negative for objects
  // Object form factors: the atom's number in the list of all atoms (it keys the table of
  // oriented objects) and the shape record of a SASH atom.
  std::int32_t Number = 0;
  std::int32_t Spc = 0;

  float& P(std::int32_t slot) { return Par[static_cast<std::size_t>(slot - 1)]; }
  float P(std::int32_t slot) const { return Par[static_cast<std::size_t>(slot - 1)]; }
};

/// The radiation of a phase in a pattern, from |Jtyp|: 1 and 3 neutrons, 4 electrons, other X-rays.
constexpr bool Is_Neutron_Radiation(std::int32_t jtyp_abs) { return jtyp_abs == 1 || jtyp_abs == 3; }
constexpr bool Is_Electron_Radiation(std::int32_t jtyp_abs) { return jtyp_abs == 4; }

/// Gives every atom of a phase a species slot of the pattern (Species of each atom), creating
/// the missing slots from the built-in tables (which must be filled) and listing them on unit
/// 7. `jbt` and `phase_mag_atoms` describe the phase, `nsc_abs` is |Nsc| of the pattern (the
/// leading slots reserved for user-supplied factors), `column` (1 to 5) the anomalous-dispersion
/// column of the pattern's wavelength, `jtyp_abs` the radiation. A species that is not found,
/// or a 31st slot, ends the run with a message.
void Set_Scatt_Factors(Species_Slots_Type& slots, std::span<Sf_Atom_Type> atoms, std::int32_t jbt,
                       bool phase_mag_atoms, std::int32_t nsc_abs, std::int32_t column, std::int32_t jtyp_abs);

/// Fills positions 1 to 11 of slot k from the built-in X-ray table by the slot's symbol, which
/// becomes lower case; f' and f'' stay. A symbol not in the table ends the run with a message.
void Find_Scatt_Coeff(Species_Slots_Type& slots, std::int32_t k);

/// Piecewise-linear value of the table of slot k at x (2000 sin(theta)/lambda), the end values
/// held beyond both ends; F is left unchanged when the slot has no points or x is not a number.
void Interp_FF_Table(const Species_Slots_Type& slots, float x, std::int32_t k, float& F);

// ----------------------------------------------------------------------------
// Form factors of object atoms
// ----------------------------------------------------------------------------

/// Error state of the object form factors.
inline bool Form_Factor_Error = false;
inline std::string Form_Factor_Error_Text;

// ----------------------------------------------------------------------------
// Crystal structure factor
// ----------------------------------------------------------------------------

/// A phase in a pattern as the crystal structure factor sees it.
struct Crystal_Phase_Type {
  std::span<const orvl::Sym_Op_Type> Ops;  ///< the reduced operator list (operator 1 first)
  std::int32_t NSYM = 0;                   ///< operators of the reduced list used
  std::int32_t Centric = 1;                ///< 2: centre at the origin, only cosines summed; 1 otherwise
  float SF_FAC = 1.0f;                     ///< centrosymmetry factor times the lattice points
  std::int32_t SF_FAC2 = 1;                ///< its square
  bool PHASE_FIXED = false;                ///< nothing of the phase is refined
  std::int32_t Jtyp = 0;                   ///< radiation of the phase in the pattern (4: electrons)
  std::int32_t Irf = 0;                    ///< integrated-intensity flag of the phase in the pattern
  std::int32_t INT_DATA_TYPE = 0;          ///< kind of integrated data
  std::int32_t Nsc = 0;                    ///< user-supplied species of the pattern (negative: tables)
  std::int32_t Fou = 0;                    ///< phase angles wanted by the pattern's Fourier output
  std::int32_t N_REFINED = 0;              ///< refined parameters of the run
  std::int32_t Cry = 0;                    ///< job mode of the run
  std::int32_t Rpa = 0;                    ///< output flag of the run
  const Species_Slots_Type* Slots = nullptr;  ///< the pattern's species slots
  std::span<const Sf_Atom_Type> Atoms;     ///< the phase's atoms
  /// The derivatives take the atoms' multipliers as they are, not only their signs: the
  /// shifts of the cycle move a slot by its multiplier times the parameter's shift.
  bool Full_Multipliers = false;
  // Object form factors: the matrix that turns a reflection into its Cartesian scattering
  // vector (v = M h), and the shape records of the SASH atoms.
  std::array<std::array<float, 3>, 3> Cart_Matrix{};
  std::span<const Shape_Record_Type> Shapes;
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

/// Work storage of the crystal structure factor: one per thread that computes them.
struct Crystal_Sf_Work_Type {
  struct Operator {
    std::array<float, 3> H;   ///< h R
    std::array<float, 6> P;   ///< h1^2, h2^2, h3^2, 2 h1 h2, 2 h1 h3, 2 h2 h3 of h R
    double HT;                ///< h . t
  };
  std::vector<Operator> Op;
  std::vector<std::array<float, 4>> Acs;          ///< per atom: Ac, As, Ac2, As2
  std::vector<std::array<float, 4>> W;            ///< derivative sums of the refined slots of all atoms
  std::vector<std::int32_t> W_Slot;               ///< the atom slot of each entry of W
  std::vector<std::size_t> W_First;               ///< per atom: its first entry of W
  std::vector<std::int32_t> Plain, Aniso;         ///< atoms summed together; those of them with betas
  std::vector<float> Buffer;                      ///< positions, ranges and sums of the plain atoms
  std::vector<std::array<float, 8>> Terms;        ///< per atom: f Ac, u Ac2, u Ac, f Ac2, f As2, u As, u As2, f As
  std::vector<std::array<float, 8>> Terms0;       ///< the same without the occupancy
  std::vector<float> Fa, Ua;                      ///< per atom: f and f'' times its isotropic factor
  std::array<float, NAT_P> DFF_RE{}, DFF_IM{};    ///< object form-factor derivatives of the last operator
  std::array<float, 3> CUR_SYMOP{};               ///< h R of the operator being summed
  std::array<float, N_SPE> Species_F{}, Species_Fpp{};  ///< f and f'' of each slot at the reflection
  std::array<bool, N_SPE> Species_Done{};
};

/// The intensity value of reflection h (s2 = (sin(theta)/lambda)^2 > 0) of the phase:
/// SF_FAC2 times the Friedel average of |F|^2 (|F(h)|^2 for single-crystal data), with A, B
/// and the phase angle stored in `refl`. In derivative mode its derivatives are added to
/// deriv[n - 1] for every refined parameter n of the atoms. `no_anomalous` takes f'' as 0
/// and forms no derivatives.
float Crystal_Structure_Factor(const Crystal_Phase_Type& phase, const std::array<float, 3>& h, float s2,
                               bool no_anomalous, Sf_Reflection_Type& refl, std::span<float> deriv,
                               Crystal_Sf_Work_Type& work);

/// Work storage of the fast crystal structure factor: one per thread that computes them.
struct Fast_Sf_Work_Type {
  std::vector<Crystal_Sf_Work_Type::Operator> Op;
  /// Per atom, in blocks of the atom count: the split position (6 blocks), the betas (6),
  /// the anisotropic factor, cosine and sine of the operator being summed (3), Ac and As
  /// (2), and the derivative sums of positions and betas over T cos and T sin (18).
  std::vector<float> Buffer;
  std::vector<std::size_t> Aniso;  ///< the atoms with betas
  std::array<float, N_SPE> Species_F{};
  std::array<bool, N_SPE> Species_Done{};
};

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

/// The species slots of every pattern (1 to NPATT), filled by the run set-up.
inline Fixed_Table<Species_Slots_Type, NPATT> SPECIES_SLOTS{"SPECIES_SLOTS"};

/// The atoms offset + 1 to offset + n of the store as the structure factors see them in
/// pattern `p`: slots, codes, operator range, type, label and species slots.
void Store_Atoms(std::int32_t p, std::int32_t offset, std::int32_t n, std::vector<Sf_Atom_Type>& atoms);
/// The same; without `with_codes` the codes and multipliers are not taken (no derivatives).
void Store_Atoms(std::int32_t p, std::int32_t offset, std::int32_t n, std::vector<Sf_Atom_Type>& atoms,
                 bool with_codes);

/// Set_Scatt_Factors for the `nat` atoms of phase `phase` in pattern `pat`, on the store:
/// the species slots of the pattern and the species columns of the atoms.
void SET_SCATT_FACTORS(std::int32_t pat, std::int32_t phase, std::int32_t nat, std::int32_t nsc_abs,
                       std::int32_t column, std::int32_t jtyp_abs);

/// Find_Scatt_Coeff for slot k of pattern `pat`.
void FIND_SCATT_COEFF(std::int32_t k, std::int32_t pat);

/// Interp_FF_Table for slot k of pattern p.
void INTERP_FF_TABLE(std::int32_t p, float x, std::int32_t k, float& F);

/// The crystal structure factor of reflection r of pattern p for phase `phase` (NSYM reduced
/// operators, n atoms after the `offset` atoms of the earlier phases, centrosymmetry code c),
/// on the store: A, B and the phase angle go to ASFA, BSFA and FHASEN of the reflection, the
/// derivatives are added to DERIV. `no_anomalous` takes f'' as 0 and forms no derivatives.
/// Arguments outside the tables give 0 and change nothing.
/// The description of phase `phase` in pattern p that STFAC_CRYST computes with, without
/// its atoms: the first nsym operators of the group, centrosymmetry code c, the factors of
/// the phase and the flags of the pattern and the run.
Crystal_Phase_Type Store_Crystal_Phase(std::int32_t p, std::int32_t phase, std::int32_t nsym, std::int32_t c);

/// Crystal_Structure_Factor of reflection r of pattern p with the reflection's A, B and phase
/// angle read from and written back to ASFA, BSFA and FHASEN (none when the tables are not
/// there or r is outside them); `deriv` is 0-based as there.
float Stored_Reflection_Structure_Factor(std::int32_t p, std::int32_t r, const Crystal_Phase_Type& cp,
                                         const std::array<float, 3>& h, float s2, bool no_anomalous,
                                         std::span<float> deriv, Crystal_Sf_Work_Type& work);

void STFAC_CRYST(std::int32_t p, std::int32_t r, std::int32_t phase, std::int32_t nsym, std::int32_t n,
                 std::int32_t offset, std::int32_t c, const std::array<float, 3>& h, float s2, float& result,
                 bool no_anomalous = false);

/// The crystal structure factor of the optimised calculation modes, for phases whose atoms
/// are point scatterers with analytic species slots: the arguments and the results of
/// STFAC_CRYST, always over all NSYM operators, with f'' and without the optional argument.
void STFAC_CRYST_FAST(std::int32_t p, std::int32_t r, std::int32_t phase, std::int32_t nsym, std::int32_t n,
                      std::int32_t offset, std::int32_t c, const std::array<float, 3>& h, float s2, float& result);

}  // namespace ks
