// structure_factors_state.hpp
// The run state of the structure factors (refinement/structure_factors) as plain data, a
// member of the run record (run_record.hpp): the species slots of every pattern, the error
// states of the entries and of the object form factors, the table of oriented objects and
// the work storage of the routines on the store; with the records they are made of (the
// species slots of one pattern, the atom record of the structure factors, the work storage
// of the crystal structure factors). The routines stay in refinement/structure_factors.
#pragma once
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "refinement/dims/modes_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/dims/work_array.hpp"

namespace ks {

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

/// Work storage of the magnetic structure factors (magnetic_structure_factors.hpp), part of
/// the work storage of a thread.
struct Magnetic_Sf_Work_Type {
  std::vector<std::complex<float>> E;                   ///< per atom and operator: T exp(i arg)
  std::vector<std::array<float, 3>> Hs;                 ///< per operator: h R
  std::vector<double> Ht;                               ///< per operator: h . t
  std::vector<std::array<std::complex<float>, 3>> Mu;   ///< per atom and operator: the moment of the image
  std::vector<std::array<std::complex<float>, 3>> Fj;   ///< per atom: its term without the amplitude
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
  Magnetic_Sf_Work_Type Magnetic;  ///< the magnetic part of phases that have one
  Rigid_Body_Sf_Work_Type Rigid_Body;  ///< phases of rigid-body groups
};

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

/// Oriented objects of the table of the object form factors, keyed by atom number.
inline constexpr std::int32_t Max_Objects = 100;

/// What an oriented object keeps from the first call of a cycle.
struct Shape_Entry {
  bool Set = false;
  float Phi = 0.0f, Th = 0.0f, Chi = 0.0f;
  std::array<std::array<float, 3>, 3> R{};
  std::array<float, 6> Slots{};  ///< slots 19 to 24
  std::array<float, 3> Dens{};   ///< slots 29 to 31
};

/// The table of oriented objects, keyed by atom number, and the cycle at which it was last
/// cleared (none yet at the start).
struct Shape_Cache_Type {
  std::array<Shape_Entry, Max_Objects> Entry{};
  std::int32_t Cleared_Cycle = -1;
  bool Heading = false;
};

/// The run state of the structure factors.
struct Structure_Factors_State_Type {
  /// Error state of the structure-factor entries of the phase kinds beyond the crystal one
  /// (structure_factor_entries.hpp; text of at most 150 characters).
  bool Structure_Factor_Error = false;
  std::string Structure_Factor_Error_Text;

  /// Error state of the object form factors.
  bool Form_Factor_Error = false;
  std::string Form_Factor_Error_Text;

  /// The species slots of every pattern (1 to NPATT), filled by the run set-up.
  Fixed_Table<Species_Slots_Type, NPATT> SPECIES_SLOTS{"SPECIES_SLOTS"};

  // Object form factors (structure_factors_objects.cpp).
  /// The table of oriented objects.
  Shape_Cache_Type SHAPE_CACHE;
  /// Spherical Bessel functions j_l and their derivatives of the harmonic objects.
  std::vector<double> sj, dj;

  // Module work storage of the store routines (structure_factors_store.cpp): they run on
  // one thread, as their callers do.
  Crystal_Sf_Work_Type Store_Work;
  std::vector<Sf_Atom_Type> Store_Atom_View;
  Fast_Sf_Work_Type Store_Fast_Work;

  /// The real parts of the Fourier coefficients of the magnetic atoms of each phase (1 to
  /// NPHT; entry 0 unused) along the cell axes and their standard deviations, as the listing
  /// of the Fourier coefficients keeps them: one entry per magnetic atom of the phase.
  std::array<std::vector<std::array<float, 3>>, NPHT + 1> MOM_CRYST;
  std::array<std::vector<std::array<float, 3>>, NPHT + 1> MOM_CRYST_SIG;

  /// Work storage of the cycle's reflection pass, one per thread, made by the first pass
  /// that needs it and reused by every later one (cycle_structure_factors.hpp).
  std::vector<Crystal_Sf_Work_Type> Cycle_Thread_Work;

  /// The tables of the symmetry-mode structure factors (modes_state.hpp).
  Modes_State_Type Modes;
};

}  // namespace ks
