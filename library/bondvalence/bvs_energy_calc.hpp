// bvs_energy_calc.hpp
// Bond valence: the module's own atom list with its cation and anion species, the
// built-in tables (ions, bond-valence-energy parameters, classic and soft bond-valence
// parameters, oxidation states and electronegativities), the species-by-species pair
// tables of d0 and B0, and the bond-valence sums, polyhedra distortions and global
// instability indices of a structure with their summary file.
//
// Conventions:
// - Species symbols are 4 characters, blank-padded: the element in capitals, the sign
//   and one digit ("FE+3", "O-2 "). A charge below zero is an anion, any other charge a
//   cation; pairs of opposite sign bond.
// - The module's error state Bond_Valence_Error() / Bond_Valence_Error_Text() (150 characters,
//   blank-padded) is set by a failing routine, which returns normally. Only
//   Clear_Bond_Valence_Error and Calc_BVS clear it, so an earlier failure stays visible
//   through later successful calls of the builders.
// - Built-in tables are empty until their Set_ routine fills them; a fill rewrites every
//   row with the compiled-in constants and keeps the storage of a filled table. Rows and
//   species are numbered from 1 (the *_Row helpers check the number).
// - The atom field Link_Index[0] holds the atom's species index (from 1), Extra[0] and
//   Extra[1] its chemical occupancy and the standard deviation of it.
// - Module data (tables, error state) are each thread's own: one bond-valence
//   computation runs at a time on a thread.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/formats/visual_export.hpp"
#include "library/math/error_state.hpp"
#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace orvl {

// ---------------------------------------------------------------------------
// Error state
// ---------------------------------------------------------------------------
// The text is blank-padded to its 150 characters.
inline constexpr std::size_t Bond_Valence_Error_Text_Length = 150;
inline thread_local Error_Record_Type Bond_Valence_Error_Record{Bond_Valence_Error_Text_Length, Error_Text_Rule::Pad};
inline bool Bond_Valence_Error() { return Bond_Valence_Error_Record.Flag; }
inline const std::string& Bond_Valence_Error_Text() { return Bond_Valence_Error_Record.Text; }
inline void Set_Bond_Valence_Error(std::string_view message) { Bond_Valence_Error_Record.Set(message); }
inline void Clear_Bond_Valence_Error() { Bond_Valence_Error_Record.Clear(); }

// ---------------------------------------------------------------------------
// Ion and bond-valence-energy parameter tables
// ---------------------------------------------------------------------------
inline constexpr int32_t Ion_Table_Size = 183;
inline constexpr int32_t BVEL_Table_Size = 132;

/// One ion: charge, principal quantum number, group and block, radius and softness.
struct Ion_Par_Type {
  int32_t Z = 0;                 // -1 for the pseudo-ions NH+1 and DU-1
  std::string Symbol;            // 4 characters ("H+1 ", "CL-1")
  int32_t Charge = 0;
  int32_t Common_Charge = 0;
  float Mass = 0.0f;
  int32_t N_Principal = 0;
  int32_t Group = 0;             // 1..8 of the short periodic table, 0 for the f-block
  int32_t Block = 0;             // 0 hydrogen and pseudo-ions, 1 main group, 2 d, 3 f
  float Eff_Radius = 0.0f;       // angstrom
  float Softness = 0.0f;
};

/// Morse-potential parameters of a cation paired with O-2.
struct BVEL_Par_Type {
  std::string Symbol;            // 5 characters ("NH4+1")
  float Nc = 0.0f;
  float R0 = 0.0f;
  float Cutoff = 0.0f;
  float D0 = 0.0f;
  float Rmin = 0.0f;
  float Alpha = 0.0f;
  int32_t Ref = 0;
};

inline thread_local std::vector<Ion_Par_Type> Ion_Table;
inline thread_local std::vector<BVEL_Par_Type> BVEL_Table;
inline Ion_Par_Type& Ion_Table_Row(int32_t i) { return Table_Entry(Ion_Table, i, "Ion_Table"); }
inline BVEL_Par_Type& BVEL_Table_Row(int32_t i) { return Table_Entry(BVEL_Table, i, "BVEL_Table"); }

void Set_Ion_Table();
void Set_BVEL_Table();
/// Row (from 1) of the first entry whose symbol equals `symbol`, trailing blanks
/// ignored (a 4-character symbol never finds the 5-character NH4+1); 0 when none.
int32_t Ion_Table_Index(std::string_view symbol);
int32_t BVEL_Table_Index(std::string_view symbol);
/// Row (from 1) of the first ion whose 4-character symbol is `symbol` blank-padded to 4.
int32_t Ion_Table_Index_Exact(std::string_view symbol);
/// Releases the table; does nothing when it is empty.
void Deallocate_Ion_Table();
void Deallocate_BVEL_Table();

// ---------------------------------------------------------------------------
// Species and anions
// ---------------------------------------------------------------------------
inline constexpr int32_t N_Default_Anions = 14;
inline constexpr int32_t Max_Species = 50;

/// The 14 anions whose order is the column order of every anion-indexed table.
inline constexpr std::array<std::string_view, N_Default_Anions> Default_Anions{
    "O-2 ", "F-1 ", "CL-1", "BR-1", "I-1 ", "S-2 ", "SE-2", "TE-2", "N-3 ", "P-3 ", "AS-3", "H-1 ", "O-1 ", "SE-1"};
inline constexpr std::array<float, N_Default_Anions> Default_Anion_Radii{
    1.40f, 1.19f, 1.67f, 1.95f, 2.16f, 1.84f, 1.98f, 2.21f, 1.71f, 2.12f, 2.22f, 2.08f, 1.35f, 1.80f};

/// Position (from 1) of a species symbol among the default anions, trailing blanks
/// ignored; 0 when it is not one of them.
int32_t Default_Anion_Index(std::string_view symbol);

/// The bond-valence module's atom list.
struct BVS_Atom_List_Type {
  int32_t Natoms = 0;
  int32_t N_Spec = 0;            // N_Cations + N_Anions, at most 50
  int32_t N_Anions = 0;
  int32_t N_Cations = 0;
  float Tol = 20.0f;             // percent
  float Totatoms = 0.0f;         // sum of Mult x chemical occupancy
  std::vector<std::string> Species;  // N_Spec symbols of 4 characters, cations first
  std::vector<float> Radius;         // angstrom, parallel to Species
  std::vector<Atom_Site_Type> Atom;  // Natoms records
};

inline std::string& Species_Row(BVS_Atom_List_Type& a, int32_t i) { return Table_Entry(a.Species, i, "Species"); }
inline const std::string& Species_Row(const BVS_Atom_List_Type& a, int32_t i) {
  return Table_Entry(a.Species, i, "Species");
}
inline float Radius_Row(const BVS_Atom_List_Type& a, int32_t i) { return Table_Entry(a.Radius, i, "Radius"); }
inline Atom_Site_Type& BVS_Atom(BVS_Atom_List_Type& a, int32_t i) { return Table_Entry(a.Atom, i, "Atom"); }
inline const Atom_Site_Type& BVS_Atom(const BVS_Atom_List_Type& a, int32_t i) { return Table_Entry(a.Atom, i, "Atom"); }

/// The species index of an atom (from 1; 0 when none was given).
inline int32_t& Species_Index(Atom_Site_Type& atom) { return atom.Link_Index[0]; }
inline int32_t Species_Index(const Atom_Site_Type& atom) { return atom.Link_Index[0]; }

/// Natoms = n, no species, Tol 20; Atom holds n fresh records. A list whose records
/// are fewer than n is given n records (more are kept).
void Allocate_BVS_Atom_List(int32_t n, BVS_Atom_List_Type& a);
/// Releases the records and sets the counts to 0 (Tol, Totatoms, Species, Radius stay).
void Deallocate_BVS_Atom_List(BVS_Atom_List_Type& a);

/// The sorted cation and anion species of the atoms with their radii, the chemical
/// occupancies (Extra[0..1]), Totatoms and the species index of every atom.
/// `mult_gen` is the multiplicity of the general position, `tol` the tolerance in
/// percent; `covalent` asks for covalent radii, `soft` (given with any value) for the
/// radii of the ion table. Fails for an atom without charge or with a charge beyond
/// -9..+9, and for a zero occupancy or multiplicity of atom 1 with `mult_gen`: returns
/// false then, with the error state set (the state is not cleared on entry).
bool Species_List_From_Atoms(BVS_Atom_List_Type& a, std::optional<int32_t> mult_gen = std::nullopt,
                             std::optional<float> tol = std::nullopt, bool covalent = false,
                             std::optional<bool> soft = std::nullopt);

/// Effective radius of a species from the ion table, else its covalent radius.
void Get_Effective_Radius(std::string_view symbol, float& radius);

// ---------------------------------------------------------------------------
// Classic and soft bond-valence parameter tables
// ---------------------------------------------------------------------------
inline constexpr int32_t BVS_Table_Size = 246;
inline constexpr int32_t SoftBVS_Table_Size = 168;
inline constexpr int32_t BV_References_Size = 36;   // entries 0..35

/// d0, B0 and the source of a cation with each default anion.
struct BVS_Par_Type {
  std::string Symbol;                               // 4 characters
  std::array<float, N_Default_Anions> d0{};         // 0: no parameter
  std::array<float, N_Default_Anions> B0{};
  std::array<int32_t, N_Default_Anions> Ref{};
};

/// Soft bond-valence parameters of a cation with each default anion.
struct SoftBVS_Par_Type {
  std::string Symbol;                               // 4 characters
  std::array<float, N_Default_Anions> R0{};         // the d0
  std::array<float, N_Default_Anions> B0{};
  std::array<float, N_Default_Anions> Nc{};
  std::array<float, N_Default_Anions> Cutoff{};
  std::array<int32_t, N_Default_Anions> Ref{};      // 0 where the slot is empty
};

inline thread_local std::vector<BVS_Par_Type> BVS_Table;
inline thread_local std::vector<SoftBVS_Par_Type> SoftBVS_Table;
inline BVS_Par_Type& BVS_Table_Row(int32_t i) { return Table_Entry(BVS_Table, i, "BVS_Table"); }
inline SoftBVS_Par_Type& SoftBVS_Table_Row(int32_t i) { return Table_Entry(SoftBVS_Table, i, "SoftBVS_Table"); }

/// Reference text k = 0..35, blank-padded to 80 characters; entry 0 stands for values
/// given by the user or missing.
const std::string& BV_References(int32_t k);

void Set_BVS_Table();
void Set_SoftBVS_Table();
void Deallocate_BVS_Table();
void Deallocate_SoftBVS_Table();

/// Row (from 1) of the first entry whose symbol equals `symbol`, trailing blanks
/// ignored; 0 when there is none (or the table is empty).
int32_t BVS_Table_Index(std::string_view symbol);
int32_t SoftBVS_Table_Index(std::string_view symbol);

// ---------------------------------------------------------------------------
// Oxidation states and electronegativities, by atomic number 1..108
// ---------------------------------------------------------------------------
inline constexpr int32_t N_Valence_Elements = 108;
/// Usual_Valences(slot 1..8, Z), Reported_Valences(slot 1..11, Z).
inline thread_local Int_Matrix_Type Usual_Valences;
inline thread_local Int_Matrix_Type Reported_Valences;
inline thread_local std::vector<double> Pauling_Electronegativity;

void Set_Usual_Valences();
void Set_Reported_Valences();
void Set_Pauling_Electronegativity();

// ---------------------------------------------------------------------------
// Pair tables
// ---------------------------------------------------------------------------
/// N_Spec x N_Spec, symmetric, indexed (species - 1, species - 1).
inline thread_local Real_Matrix_Type Table_d0;
inline thread_local Real_Matrix_Type Table_B0;
inline thread_local Int_Matrix_Type Table_Ref;

/// d0, B0 and reference of every cation-anion pair of the species, from the classic
/// table, the soft one (`soft`) or the user lines ("cation anion d0 [B0]"). In soft mode a
/// pair whose soft slot is empty takes the classic cell when the classic table has the
/// cation, and a soft row without any parameters counts as absent. False, with the error
/// state set, for no species or a species found in no table.
bool Set_Table_d0_b(const BVS_Atom_List_Type& a, std::optional<std::span<const std::string>> user_lines = std::nullopt,
                    bool soft = false);
/// Applies user lines to the pair tables.
void Set_User_d0_b_Pairs(const BVS_Atom_List_Type& a, std::span<const std::string> user_lines);
/// s = exp((d0 - d)/B0) and its standard deviation s sigma_d / B0.
void Bond_Valence_From_Distance(float d0, float b0, float d, float sigma_d, float& s, float& sigma_s);

// ---------------------------------------------------------------------------
// Bond-valence-energy pair tables
// ---------------------------------------------------------------------------
/// N_Spec x N_Spec, symmetric, indexed (species - 1, species - 1): the Morse-potential
/// parameters of every cation-anion pair; Table_Ref holds their references.
inline thread_local Real_Matrix_Type BVEL_Table_Nc;
inline thread_local Real_Matrix_Type BVEL_Table_R0;
inline thread_local Real_Matrix_Type BVEL_Table_Cutoff;
inline thread_local Real_Matrix_Type BVEL_Table_D0;
inline thread_local Real_Matrix_Type BVEL_Table_Rmin;
inline thread_local Real_Matrix_Type BVEL_Table_Alpha;

/// The seven bond-valence-energy pair tables of the species, from the table of
/// cation-O-2 parameters, or (`soft`) derived from the soft bond-valence parameters and
/// the ion table. `user_lines` ("cation anion Nc R0 Cutoff D0 Rmin alpha") supply the
/// pairs the built-in data lack; in soft mode `bvs_lines` ("... cation ... anion R0 b
/// Nc") supply R0, b and Nc of pairs without soft parameters. The soft partner of a
/// cation is the anion's own ion-table row, its charge taken as a magnitude. Does not
/// clear the error state.
void Set_Table_BVEL_Params(const BVS_Atom_List_Type& a,
                           std::optional<std::span<const std::string>> user_lines = std::nullopt, bool soft = false,
                           std::optional<std::span<const std::string>> bvs_lines = std::nullopt);
/// Applies user lines "cation anion Nc R0 Cutoff D0 Rmin alpha" (either order of the
/// two ions, any case) to the bond-valence-energy pair tables, reference 0.
void Set_User_BVEL_Pairs(const BVS_Atom_List_Type& a, std::span<const std::string> lines);

// ---------------------------------------------------------------------------
// Bond-valence sums and distortions
// ---------------------------------------------------------------------------
/// Bond-valence sums, distortions and the global instability indices of the atoms
/// from the thread's coordination tables, listed on `lun` and summarised in the file
/// "<filecod>_sum.bvs" (or "summary.bvs"). `user_lines` (with `external`) are applied
/// to the pair tables first; `external` alone only changes the heading. A pair without
/// parameters is listed as missing, and the bonds, sums and summary lines that use it
/// are marked. `info`
/// receives " Normalized   GII(c): " and the index. Clears the error state; sets it when
/// the summary file cannot be written.
void Calc_BVS(const BVS_Atom_List_Type& a, int32_t lun, bool external = false,
              std::optional<std::span<const std::string>> user_lines = std::nullopt,
              std::optional<std::string_view> filecod = std::nullopt, std::string* info = nullptr);
/// The summary file of Calc_BVS: "<filecod>_sum.bvs", or "summary.bvs" without a code.
std::string BVS_Summary_File_Name(std::optional<std::string_view> filecod);

// ---------------------------------------------------------------------------
// Bond-valence-energy landscape and bond-valence maps
// ---------------------------------------------------------------------------
/// The energy (eV) of a test ion of species `atname` ("LI+1") at every point of an
/// ndimx x ndimy x ndimz grid over the cell: Morse terms with the counter-ions and
/// screened Coulomb terms with the like ions of the framework (every other atom,
/// expanded to the conventional cell) within `drmax` angstrom. With `delta`, `vol`,
/// `emin` and `npix` all given, the minimum, the points within `delta` of it and their
/// volume. Writes "<filecod>_bvel.pgrid", the map file "<filecod>.map" when `outp` is
/// given (its value chooses the values block or the point list), and the grid into
/// `bvel` when given. Sets the error state for a test species no atom carries, an atom
/// without species, a like-ion species without principal quantum number and files
/// that cannot be written; an empty list or grid returns at once.
void Calc_BVEL_Map(const BVS_Atom_List_Type& a, const Space_Group_Type& spg, const Cell_Type& cell,
                   std::string_view filecod, int32_t ndimx, int32_t ndimy, int32_t ndimz, std::string_view atname,
                   float drmax, std::optional<float> delta = std::nullopt, float* vol = nullptr, float* emin = nullptr,
                   int32_t* npix = nullptr, std::optional<bool> outp = std::nullopt,
                   Grid_3D_Type<float>* bvel = nullptr);

/// The bond-valence sum of a test ion of species `atname` at every grid point. With
/// `delta`, only the points whose sum is within `delta` of the ion's valence and no
/// like ion is too close, and (with `vol`) their volume; without it, every sum and the
/// distinct favourable positions (deviation below 0.15, at most ndimx of them, best
/// first) in the map file. Writes "<filecod>.map" and "<filecod>_bvs.pgrid". Errors as
/// Calc_BVEL_Map.
void Calc_BVS_Map(const BVS_Atom_List_Type& a, const Space_Group_Type& spg, const Cell_Type& cell,
                  std::string_view filecod, int32_t ndimx, int32_t ndimy, int32_t ndimz, std::string_view atname,
                  float drmax, std::optional<float> delta = std::nullopt, float* vol = nullptr);

// ---------------------------------------------------------------------------
// Cost functions of the structure optimiser (silent, no allocation)
// ---------------------------------------------------------------------------
/// Cost in percent: 100 sum(|BVS - |q|| w) / Totatoms, or with `rms` the root-mean-square
/// form, over the atoms whose Extra[4] is at most 0.01; `erep` receives the repulsion
/// sum (0.8 (r1 + r2)/d)^18 of like-charge neighbours. Extra[2] of each costed atom
/// receives its effective coordination number. A zero Totatoms sets the error state
/// and gives the cost 0.
void Cost_BVS(BVS_Atom_List_Type& a, float& gii, float* erep = nullptr, bool rms = false);
/// The mean absolute cost of every atom with the Coulomb-plus-repulsion sum
/// q1 q2/d + ((r1 + r2)/d)^18 of like-charge neighbours.
void Cost_BVS_CoulombRep(BVS_Atom_List_Type& a, float& gii, float& erep);

// ---------------------------------------------------------------------------
// Ewald energy
// ---------------------------------------------------------------------------
/// The distinct sites of a cell with their charges (elementary charges).
struct Site_Charge_List {
  int32_t Nsites = 0;
  std::vector<Atom_Vector> Pos;   // fractional
  std::vector<float> Q;
};

/// Electrostatic energy per site (eV) of the charges repeated by the lattice of `orth`
/// (the crystal-to-Cartesian matrix, Cr_Orth_cel) and `volume` (cubic angstrom), by the
/// Ewald method with the screening 0.4/angstrom, the real-space cutoff 12 angstrom and
/// the reciprocal cutoff 4/angstrom. 0 for an empty list or a cell without volume.
void Ewald_Energy(const Cell_Matrix& orth, float volume, const Site_Charge_List& sites, double& energy);

// ---------------------------------------------------------------------------
// Formal charges
// ---------------------------------------------------------------------------
// Error state of SET_TORVANE, apart from the module's, and its warning (atoms that coincide
// after symmetry): both are cleared on entry; the texts are blank-padded to 150 characters.
inline constexpr std::size_t Charges_Error_Text_Length = 150;
inline thread_local Error_Record_Type Charges_Error_Record{Charges_Error_Text_Length, Error_Text_Rule::Pad};
inline bool Charges_Error() { return Charges_Error_Record.Flag; }
inline const std::string& Charges_Error_Text() { return Charges_Error_Record.Text; }
inline void Set_Charges_Error(std::string_view message) { Charges_Error_Record.Set(message); }
inline void Clear_Charges_Error() { Charges_Error_Record.Clear(); }
inline thread_local Error_Record_Type Charges_Warning_Record{Charges_Error_Text_Length, Error_Text_Rule::Pad};
inline bool Charges_Warning() { return Charges_Warning_Record.Flag; }
inline const std::string& Charges_Warning_Text() { return Charges_Warning_Record.Text; }
inline void Set_Charges_Warning(std::string_view message) { Charges_Warning_Record.Set(message); }
inline void Clear_Charges_Warning() { Charges_Warning_Record.Clear(); }
/// Above this number of valence combinations (times the number of transition and
/// rare-earth elements) the search is refused: its tables would not fit in memory.
inline constexpr int64_t Max_Charge_Combinations = 2'000'000;

/// Formal charges of the atoms from neutral combinations of the reported oxidation
/// states of their elements, ranked by penalty (distance from the usual states) and
/// Ewald energy; every step is listed on `lun` (standard output when absent). `eps`
/// (0.01 when absent) is the tolerance of the orbit search during the call. Writes the
/// atoms' Chem_Symbol, Atomic_Z and, on success, Charge.
void SET_TORVANE(const Space_Group_Type& spg, const Cell_Type& cell, Atom_Site_List_Type& a,
                 std::optional<float> eps = std::nullopt, std::optional<int32_t> lun = std::nullopt);

}  // namespace orvl
