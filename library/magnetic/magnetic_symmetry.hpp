// magnetic_symmetry.hpp
// Magnetic symmetry: magnetic space groups (from the magnetic-group data base, a
// setting change, a control-file block, a magnetic CIF file or a list of operators),
// Shubnikov groups from their symbols, magnetic structures described by propagation
// vectors with their domains, the magnetic block of QKD files, magnetic CIF files,
// orbits, site stabilizers and moment constraints of magnetic atoms, induced moments,
// form-factor labels, and the reports of magnetic structures and Shubnikov groups.
//
// Conventions:
// - Operator k (from 1) of a group sits at Sym_Ops[Slot(k)], with its moment part
//   at MSym_Ops[Slot(k)] and its texts at the same positions of the text lists.
//   In a MagSymm_k_Type the magnetic operator j of operator k is MSym_Ops[Slot(k)][Slot(j)].
// - Texts are ordinary strings, cut to the length of their field where they are
//   stored (Magnetic_Symmetry_Error_Text() at 150 characters, operator texts at 40).
// - Failing routines set Magnetic_Symmetry_Error() and Magnetic_Symmetry_Error_Text() and return normally.
// - Module state (the error state) is each thread's own (thread_local).
#pragma once
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/math/error_state.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace orvl {

// ---------------------------------------------------------------------------
// Error state
// ---------------------------------------------------------------------------
// The text holds at most 150 characters; blank when there is no error.
inline constexpr std::size_t Magnetic_Symmetry_Error_Text_Length = 150;
inline thread_local Error_Record_Type Magnetic_Symmetry_Error_Record{Magnetic_Symmetry_Error_Text_Length,
                                                                     Error_Text_Rule::Cut};
inline bool Magnetic_Symmetry_Error() { return Magnetic_Symmetry_Error_Record.Flag; }
inline const std::string& Magnetic_Symmetry_Error_Text() { return Magnetic_Symmetry_Error_Record.Text; }
inline void Set_Magnetic_Symmetry_Error(std::string_view message) { Magnetic_Symmetry_Error_Record.Set(message); }
inline void Clear_Magnetic_Symmetry_Error() { Magnetic_Symmetry_Error_Record.Clear(); }

/// Set by the magnetic CIF reader where it read a file without magnetic operators, and no
/// other symmetry stated, with the identity alone; cleared on entry by that reader. Its text
/// is kept whole.
inline thread_local Error_Record_Type Magnetic_Symmetry_Warning_Record{0, Error_Text_Rule::Whole};
inline bool Magnetic_Symmetry_Warning() { return Magnetic_Symmetry_Warning_Record.Flag; }
inline const std::string& Magnetic_Symmetry_Warning_Text() { return Magnetic_Symmetry_Warning_Record.Text; }
inline void Set_Magnetic_Symmetry_Warning(std::string_view message) { Magnetic_Symmetry_Warning_Record.Set(message); }
inline void Clear_Magnetic_Symmetry_Warning() { Magnetic_Symmetry_Warning_Record.Clear(); }

// ---------------------------------------------------------------------------
// Limits of the records
// ---------------------------------------------------------------------------
inline constexpr int32_t Max_Mag_Kvec = 12;         // propagation vectors of a structure
inline constexpr int32_t Max_Mag_Irreps = 4;        // irreducible representations
inline constexpr int32_t Max_Mag_Basis = 12;        // basis functions per representation
inline constexpr int32_t Max_Mag_Basis_Ops = 48;    // operators carrying basis functions
inline constexpr int32_t Max_Mag_Lattice = 4;       // centring translations, the origin included
inline constexpr int32_t Max_Mag_Domains = 24;      // magnetic S-domains
inline constexpr int32_t Max_Shubnikov_Ops = 192;   // time-inversion signs of a Shubnikov group
inline constexpr std::size_t Mag_Op_Text_Length = 40;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
/// One magnetic operator: the action on moments and the phase (in a magnetic space
/// group, the time-inversion sign +1 or -1).
struct MSym_Op_Type {
  Int_Matrix_3x3 Rot{};
  float Phase = 0.0f;
  bool operator==(const MSym_Op_Type&) const = default;
};

/// One magnetic space group in one setting, fields in the order of the record.
struct Magnetic_Space_Group_Type {
  int32_t Shubnikov_Number = 0;            // 1..1651 in the data base; 0 otherwise
  std::string BNS_Number;                  // 15 characters
  std::string OG_Number;                   // 15
  std::string BNS_Symbol;                  // 34
  std::string OG_Symbol;                   // 34
  std::string Mag_Point_Group;             // 34
  int32_t Group_Kind = 0;                  // 1..4; 2 grey, 4 with anti-translations
  int32_t Parent_Number = 0;
  std::string Parent_Symbol;               // 20
  bool Standard_Setting = false;
  bool Mcif_Notation = false;
  bool Mag_Cell = true;
  bool Moment_Constraints = false;
  std::string Trn_To_Parent;               // 80
  std::string Trn_From_Parent;             // 80
  std::string Trn_To_Standard;             // 80
  std::string Trn_From_Standard;           // 80
  std::string Crystal_System;              // 12
  std::string Lattice_Type;                // 3
  std::string Lattice_Symbol;              // 4
  int32_t N_Lattice_Vectors = 0;           // centring translations, the zero one included
  int32_t N_Anti_Lattice_Vectors = 0;
  std::vector<Real_Vector_3> Lattice_Vectors;       // N_Lattice_Vectors entries
  std::vector<Real_Vector_3> Anti_Lattice_Vectors;  // N_Anti_Lattice_Vectors entries
  std::string Centrosymmetry_Text;         // 80
  int32_t Centred = 0;                     // 2: inversion without time inversion at the origin
  Real_Vector_3 Centre_Coord{};
  int32_t N_Reduced_Ops = 0;
  int32_t Multiplicity = 0;                // entries of the four operator lists
  int32_t N_Generators = 0;
  int32_t Reserved_Count = 0;
  int32_t N_Kvec = 0;
  int32_t N_Irreps = 0;
  std::vector<int32_t> Irrep_Dim;
  std::vector<int32_t> Small_Irrep_Dim;
  std::vector<int32_t> Irrep_Modes_Number;
  std::vector<std::string> Irrep_Id;             // 15 characters each
  std::vector<std::string> Irrep_Direction_Type; // 20
  std::vector<std::string> Irrep_Action;         // 20
  std::vector<std::string> Kvec_Labels;          // 15
  std::vector<Real_Vector_3> Kvec;               // N_Kvec entries
  std::vector<std::string> Reserved_Texts;       // 40
  std::vector<std::string> Sym_Op_Texts;         // 40, Multiplicity entries
  std::vector<Sym_Op_Type> Sym_Ops;
  std::vector<std::string> MSym_Op_Texts;        // 40
  std::vector<MSym_Op_Type> MSym_Ops;
};

/// Gives the fields that a builder resets after a record was reset their initial
/// values (numbers, symbols, transformations, flags, Multiplicity, N_Kvec); leaves the
/// crystal system, lattice and centrosymmetry fields, the counts of reduced operators,
/// generators and representations, and every list as they were.
void Init_Magnetic_Space_Group(Magnetic_Space_Group_Type& group);

/// Basis functions of one representation: [operator][function], each a complex 3-vector.
using Mag_Basis_Table = std::array<std::array<Complex_Vector_3, Max_Mag_Basis>, Max_Mag_Basis_Ops>;

/// A magnetic structure described by propagation vectors (fields in the order of the
/// record). Representation r (from 1) is entry Slot(r) of the per-representation arrays;
/// Basis_Functions[Slot(r)][Slot(s)][Slot(j)] is basis function j of operator s.
struct MagSymm_k_Type {
  std::string Model_Name = "Unnamed Model";      // 31 characters
  std::string Moment_Frame = "Crystal_Frame";    // 15: "Crystal_Frame" or "Spherical_Frame"
  std::string BNS_Number;                        // 15
  std::string OG_Number;                         // 15
  std::string BNS_Symbol;                        // 34
  std::string OG_Symbol;                         // 34
  int32_t Group_Kind = 0;
  int32_t Parent_Number = 0;
  std::string Parent_Symbol;                     // 20
  std::string Lattice_Symbol = "P";              // 1
  int32_t N_Irreps = 0;                          // 0: described by magnetic operators
  std::array<int32_t, Max_Mag_Irreps> Irrep_Dim{};
  std::array<int32_t, Max_Mag_Irreps> Small_Irrep_Dim{};
  std::array<int32_t, Max_Mag_Irreps> Irrep_Modes_Number{};
  std::array<std::string, Max_Mag_Irreps> Irrep_Id;              // 15
  std::array<std::string, Max_Mag_Irreps> Irrep_Direction_Type;  // 20
  std::array<std::string, Max_Mag_Irreps> Irrep_Action;          // 20
  int32_t N_MSym = 0;                            // magnetic operators per operator
  int32_t Centrosymmetry = 1;                    // 1 acentric, 2 centric with -1 at the origin
  int32_t Mag_Centrosymmetry = 1;                // 2: the centric images keep the moments
  int32_t N_Kvec = 0;
  std::array<Real_Vector_3, Max_Mag_Kvec> Kvec{};
  int32_t N_Lattice_Vectors = 1;
  std::array<Real_Vector_3, Max_Mag_Lattice> Lattice_Vectors{};
  int32_t N_Ops = 0;                             // operators given (no centric images, no centring)
  int32_t Multiplicity = 0;
  std::array<int32_t, Max_Mag_Irreps> N_Basis{}; // negative: complex basis functions
  std::array<std::array<int32_t, Max_Mag_Basis>, Max_Mag_Irreps> Basis_Is_Imag{};  // [rep][function]
  std::array<Mag_Basis_Table, Max_Mag_Irreps> Basis_Functions{};
  std::vector<std::string> Sym_Op_Texts;                 // 40 characters each
  std::vector<Sym_Op_Type> Sym_Ops;
  std::vector<std::vector<std::string>> MSym_Op_Texts;   // [operator][magnetic operator], 40
  std::vector<std::vector<MSym_Op_Type>> MSym_Ops;       // [operator][magnetic operator]
};

/// The magnetic S-domains of a structure (fields in the order of the record).
struct Magnetic_Domain_Type {
  int32_t N_Domains = 1;
  bool Chiral = false;          // two populations and labels per domain
  bool Translated = false;      // domain operators given with translations
  bool Twin = false;
  std::array<Int_Matrix_3x3, Max_Mag_Domains> Dom_Rot{{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}}};
  std::array<Real_Vector_3, Max_Mag_Domains> Dom_Trans{};
  std::array<std::array<float, 2>, Max_Mag_Domains> Populations{{{1.0f, 0.0f}}};  // [domain][partner]
  std::array<std::array<std::array<float, 2>, Max_Mag_Domains>, 3> Reserved_Pop_Items{};
  std::array<std::array<std::string, 2>, Max_Mag_Domains> Dom_Labels;             // 10 characters
  // Refinement of the populations: standard deviations, multipliers and codes (0 fixed,
  // k the refinable entry k), [domain][partner] as Populations.
  std::array<std::array<float, 2>, Max_Mag_Domains> Population_Sigmas{};
  std::array<std::array<float, 2>, Max_Mag_Domains> Population_Multipliers{};
  std::array<std::array<int32_t, 2>, Max_Mag_Domains> Population_Codes{};
};

/// A magnetic group given by its Shubnikov symbol.
struct Shubnikov_Group_Type {
  std::string Shubnikov_Symbol;                       // 50 characters
  Space_Group_Type Space_Group;                       // of the symbol without primes
  std::array<int32_t, Max_Shubnikov_Ops> Time_Inversion{};  // per operator of Space_Group
};

/// Every field of `structure` at its default, its four operator lists left as they are.
void INIT_MAGSYMM_K_TYPE(MagSymm_k_Type& structure);

// ---------------------------------------------------------------------------
// Magnetic space groups: setting change, data base, control-file block
// ---------------------------------------------------------------------------
/// `reference` in the setting `setting` ("a,b,c;0,0,0" form). With `inverse_given`
/// true the text is the change from the new setting to the reference one.
void Set_Magnetic_Space_Group(std::string_view setting, const Magnetic_Space_Group_Type& reference,
                              Magnetic_Space_Group_Type& group,
                              std::optional<bool> inverse_given = std::nullopt);

/// Group `identifier` (number 1..1651, BNS or OG symbol) of the magnetic data base, in
/// its standard setting or in `setting`. `parent_info` is "symbol [number] [transformation]".
/// With `keep_database` the data base stays loaded after the call (and a data base kept
/// by an earlier call is used without reading the file again).
void Set_Magnetic_Group_From_Database(std::string_view identifier, std::string_view setting,
                                      Magnetic_Space_Group_Type& group,
                                      std::optional<std::string_view> parent_info = std::nullopt,
                                      std::optional<bool> mcif_notation = std::nullopt,
                                      bool keep_database = false,
                                      std::optional<bool> inverse_given = std::nullopt);

/// The group of lines first..last (numbers from 1): mode "pcr" (the magnetic-group block
/// of a control file), "database" (a data-base reference) or "qkd". With `uvw_moments`
/// the moment texts stay in the u,v,w notation.
void Set_Magnetic_Group_From_Source(const std::vector<std::string>& lines, int32_t first, int32_t last,
                                    Magnetic_Space_Group_Type& group, std::string_view mode,
                                    bool uvw_moments = false);

/// x,y,z of `text` written as u,v,w (or mx,my,mz with `mcif`), blanks dropped.
std::string Xyz_To_Moment_Text(std::string_view text, bool mcif);

// ---------------------------------------------------------------------------
// Orbits, stabilizers and moment constraints
// ---------------------------------------------------------------------------
/// Distinct images of x (modulo whole translations); ptr[k] the operator that gave image k+1.
void Magnetic_Site_Orbit(const Real_Vector_3& x, const Magnetic_Space_Group_Type& group, int32_t& mult,
                         std::vector<Real_Vector_3>& orbit);
void Magnetic_Site_Orbit(const Real_Vector_3& x, const Magnetic_Space_Group_Type& group, int32_t& mult,
                         std::vector<Real_Vector_3>& orbit, std::vector<int32_t>& ptr);
/// The same carrying the moment m along: morbit[k] is the moment at orbit[k].
void Magnetic_Atom_Orbit(const Real_Vector_3& x, const Real_Vector_3& m, const Magnetic_Space_Group_Type& group,
                         int32_t& mult, std::vector<Real_Vector_3>& orbit, std::vector<Real_Vector_3>& morbit);
void Magnetic_Atom_Orbit(const Real_Vector_3& x, const Real_Vector_3& m, const Magnetic_Space_Group_Type& group,
                         int32_t& mult, std::vector<Real_Vector_3>& orbit, std::vector<Real_Vector_3>& morbit,
                         std::vector<int32_t>& ptr);
/// Operators (numbers) and translations (components -1..1) that map x onto itself; the
/// identity first. ptr and trans get Multiplicity entries (at least one), zero beyond order.
void Get_Magnetic_Stabilizer(const Real_Vector_3& x, const Magnetic_Space_Group_Type& group, int32_t& order,
                             std::vector<int32_t>& ptr, std::vector<Real_Vector_3>& trans);

/// Refinement codes of the moment components (parameter 10 x n + multiplier) constrained
/// by the site stabilizer, the moment m made to obey them; npar numbers new parameters.
/// The stabilizer given by all three of order, ptr and trans is used, else it is found.
void Get_Magnetic_Moment_Codes(const Real_Vector_3& x, Real_Vector_3& m, const Magnetic_Space_Group_Type& group,
                               int32_t& npar, std::array<float, 3>& codes,
                               std::optional<int32_t> order = std::nullopt,
                               std::optional<std::span<const int32_t>> ptr = std::nullopt,
                               std::optional<std::span<const Real_Vector_3>> trans = std::nullopt,
                               std::optional<int32_t> unit = std::nullopt);

// ---------------------------------------------------------------------------
// Conversions, induced moments, form-factor labels
// ---------------------------------------------------------------------------
/// The structure description of a magnetic group: mode "mc" (magnetic cell) or "cc"
/// (crystal cell, which needs the parent group and its transformation).
void Set_MagSymm_k_From_Magnetic_Group(const Magnetic_Space_Group_Type& group, std::string_view mode,
                                       MagSymm_k_Type& structure);
/// Rot v times exp(2 pi i Phase).
Complex_Vector_3 Apply_MSym_Op_Complex(const MSym_Op_Type& op, const Complex_Vector_3& v);
/// Resets `group`; the making of a magnetic group from a space group is not settled.
void Set_Magnetic_Group_From_SpaceGroup(const Space_Group_Type& space_group, Magnetic_Space_Group_Type& group);

/// Moments induced by the field (strength, direction along the cell axes) through the
/// site-constrained susceptibility of each atom; a listing goes to `unit` when given.
void Set_Induced_Moments(const Cell_Type& cell, const Space_Group_Type& space_group, float strength,
                         const Real_Vector_3& direction, Magnetic_Atom_Site_List_Type& atoms,
                         std::optional<int32_t> unit = std::nullopt);
/// The 6-character form-factor label of a species: "MFE3  " for Fe3+, "JCE3  " for Ce3+.
std::string Magnetic_Form_Label(std::string_view species);

// ---------------------------------------------------------------------------
// Shubnikov groups
// ---------------------------------------------------------------------------
/// The space group of `symbol` without primes and the time-inversion sign of each of
/// its operators; `structure` returns with every scalar field at its default.
void Set_Shubnikov_Group(std::string_view symbol, Shubnikov_Group_Type& group, MagSymm_k_Type& structure);

// ---------------------------------------------------------------------------
// Completing a group from its operators
// ---------------------------------------------------------------------------
/// True when v, or v minus one of the first n translations of `list`, is integral;
/// index the number of that translation (0 for v itself or none).
bool Is_Translation_In_List(const Real_Vector_3& v, std::span<const Real_Vector_3> list, int32_t n,
                            int32_t& index);
/// Orders the Multiplicity operators of `group` (identity first), extracts centrings and
/// anti-translations, the kind, the centrosymmetry and the reduced set, and rebuilds the list.
void Complete_Magnetic_Group_From_Operators(Magnetic_Space_Group_Type& group);

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------
// The readers of magnetic QKD blocks and magnetic CIF files are declared in
// library/magnetic/magnetic_structure_files.hpp (the target orvl_magnetic_files), beside the
// file layer they read through.
/// Writes the group, the cell and the atoms as a magnetic CIF file on `unit`; `other_cell`
/// is used when the group's own cell is not known.
void Write_Magnetic_CIF_File(int32_t unit, const Cell_Type& cell, const Magnetic_Space_Group_Type& group,
                             const Magnetic_Atom_Site_List_Type& atoms, const Cell_Type* other_cell = nullptr);

// ---------------------------------------------------------------------------
// Reports
// ---------------------------------------------------------------------------
/// The report of a magnetic structure: symmetry, atoms and their images in the primitive
/// cell with Fourier coefficients or induced moments, and the domains when given.
void Write_Magnetic_Structure(int32_t unit, const MagSymm_k_Type& structure, const Magnetic_Atom_Site_List_Type& atoms,
                              const Magnetic_Domain_Type* domains = nullptr, const Cell_Type* cell = nullptr);
/// The report of a Shubnikov group: its symbol and the space group of the unprimed symbol.
void Write_Shubnikov_Group_Info(const Shubnikov_Group_Type& group, int32_t unit = 6);

}  // namespace orvl
