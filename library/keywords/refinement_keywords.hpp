// refinement_keywords.hpp
// Refinement keywords of the optimisation programs: the flat vector of refinable
// parameters, the refinement codes and multipliers written into the model records,
// the cutting of VARY/FIX lines into option groups, and the distance, angle and
// torsion restraints (DFIX, AFIX, TFIX) with their listing.
//
// A refinement code is 0 for a fixed quantity and k for a quantity that follows
// vector entry k (quantity = multiplier x entry value). Codes are dense: a new entry
// gets number Refinable_Count + 1, removing code n lowers every higher code by one.
// Entry k of the vector and restraint k of a list sit at position Slot(k).
//
// Module state (the vector, the restraint lists and the error state) is each
// thread's own (thread_local): a program drives the module from one thread.
// A routine that clears the error state says so; a caller tests Refinement_Codes_Error()
// right after the routine it called.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/formats/structure_files.hpp"
#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/math/error_state.hpp"
#include "library/molecules/molecules.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace orvl {

// ----------------------------------------------------------------------------
// Error state
// ----------------------------------------------------------------------------
// The text is blank-padded to its 150 characters.
inline constexpr std::size_t Refinement_Codes_Error_Text_Length = 150;
inline thread_local Error_Record_Type Refinement_Codes_Error_Record{Refinement_Codes_Error_Text_Length,
                                                                    Error_Text_Rule::Pad};
inline bool Refinement_Codes_Error() { return Refinement_Codes_Error_Record.Flag; }
inline const std::string& Refinement_Codes_Error_Text() { return Refinement_Codes_Error_Record.Text; }
inline void Set_Refinement_Codes_Error(std::string_view message) { Refinement_Codes_Error_Record.Set(message); }
inline void Clear_Refinement_Codes_Error() { Refinement_Codes_Error_Record.Clear(); }

// ----------------------------------------------------------------------------
// The refinable-parameter vector
// ----------------------------------------------------------------------------
inline constexpr std::size_t Refinable_Name_Length = 20;

inline thread_local int32_t Refinable_Count = 0;     // entries in use
inline thread_local int32_t Refinable_Capacity = 0;  // entries allocated
inline thread_local int32_t Constraint_Count = 0;    // parameters tied by EQUAL relations

inline thread_local std::vector<float> Refinable_Values;
inline thread_local std::vector<std::string> Refinable_Names;  // 20 characters each
inline thread_local std::vector<std::array<float, 3>> Refinable_Bounds;  // lower, upper, step
inline thread_local std::vector<int32_t> Refinable_Conditions;
inline thread_local std::vector<int32_t> Refinable_Owners;
inline thread_local std::vector<float> Refinable_Shifts;
inline thread_local std::vector<float> Refinable_Sigmas;

/// Frees and re-creates the vector with n zeroed entries (no entries when n <= 0).
/// The counts are not changed.
void Allocate_Refinable_Vector(int32_t n);

/// Removes entry n (1 <= n <= Refinable_Count): the entries above move down one place
/// (value, name, bounds, condition, owner), the last one is emptied, the count drops.
/// Shifts and sigmas stay where they are. A number out of range changes nothing.
void Delete_Refinable_Parameter(int32_t n);

/// Appends one entry and returns its number (the new Refinable_Count). When the vector
/// is full it changes nothing, sets the error state naming the parameter and returns 0.
/// Does not clear the error state.
int32_t Add_Refinable_Parameter(float value, std::string_view name, const std::array<float, 3>& bounds,
                                int32_t condition, int32_t owner);

/// Code-removal rule over an atom list: every code n becomes 0 with multiplier 0, every
/// higher code is lowered by one, and entry n is deleted when some field held n. The code
/// fields are the positions, occupancy, Biso and the six displacement terms.
void Remove_Code_Atoms(int32_t n, Atom_Site_List_Type& atoms);

/// Sets every refinement code of every atom to 0 and its multiplier to 0.
/// The vector and its counts are not touched.
void Clear_Refinement_Codes(Atom_Site_List_Type& atoms);
/// The same for magnetic atoms: the real and imaginary moment components, phases and
/// basis coefficients of all twelve sets (positions, occupancy and displacements stay).
void Clear_Refinement_Codes(Magnetic_Atom_Site_List_Type& atoms);
/// The same for magnetic domains: both population codes of domains 1..N_Domains (at most
/// the 24 the record holds), whatever the chirality.
void Clear_Refinement_Codes(Magnetic_Domain_Type& domains);
/// The same for a molecule: every atom's coordinates, Biso and occupancy, the centre,
/// orientation angles and the T, L and S terms.
void Clear_Refinement_Codes(Molecule_Type& molecule);
/// The same for a molecular crystal: its free atoms and each of its molecules.
void Clear_Refinement_Codes(Molecular_Crystal_Type& crystal);

// ----------------------------------------------------------------------------
// Site-symmetry constraints of positions and displacement tensors
// ----------------------------------------------------------------------------
/// Codes and multipliers of the three coordinates of a site x that its stabilizer allows:
/// a coordinate without a code and with a multiplier gets a new number (N + 1), a fixed
/// coordinate code 0, a tied coordinate the code of the one it follows with its own
/// multiplier. The stabilizer is computed for x unless it is given (order, operator
/// numbers from 1, lattice translations). With a unit, the analysis is listed on it.
void Get_Position_Codes_From_Stabilizer(const Real_Vector_3& x, const Space_Group_Type& group, int32_t& N,
                                        Atom_Code_Vector& codes, Atom_Vector& multipliers,
                                        std::optional<int32_t> unit = std::nullopt);
void Get_Position_Codes_From_Stabilizer(const Real_Vector_3& x, const Space_Group_Type& group, int32_t& N,
                                        Atom_Code_Vector& codes, Atom_Vector& multipliers, int32_t order,
                                        const std::vector<int32_t>& stabilizer,
                                        const std::vector<Real_Vector_3>& translations,
                                        std::optional<int32_t> unit = std::nullopt);

/// Codes, multipliers and values of the six displacement terms (11, 22, 33, 12, 13, 23)
/// of a site x that its stabilizer allows; the values are made to obey the ties found.
void Get_Beta_Codes_From_Stabilizer(const Real_Vector_3& x, std::array<float, 6>& betas, const Space_Group_Type& group,
                                    int32_t& N, std::array<int32_t, 6>& codes, std::array<float, 6>& multipliers,
                                    std::optional<int32_t> unit = std::nullopt);
void Get_Beta_Codes_From_Stabilizer(const Real_Vector_3& x, std::array<float, 6>& betas, const Space_Group_Type& group,
                                    int32_t& N, std::array<int32_t, 6>& codes, std::array<float, 6>& multipliers,
                                    int32_t order, const std::vector<int32_t>& stabilizer,
                                    std::optional<int32_t> unit = std::nullopt);

// ----------------------------------------------------------------------------
// Refinement lines and option groups
// ----------------------------------------------------------------------------
inline constexpr std::size_t Refinement_Line_Length = 132;
inline constexpr int32_t Option_Group_Capacity = 5;
inline constexpr int32_t Option_Group_Word_Capacity = 30;
inline constexpr std::size_t Option_Group_Word_Length = 20;

/// Stems of the option words, upper case, padded to four characters; index = position + 1.
inline constexpr std::array<std::string_view, 8> Option_Words = {"XYZ ", "OCC ", "BIS ", "BAN ",
                                                                 "ALL ", "CEN ", "ORI ", "THE "};
/// Option words as the readers compare them (first four letters of a group, lower case).
inline constexpr std::array<std::string_view, 8> Option_Group_Words = {"xyz ", "occ ", "biso", "bani",
                                                                       "all ", "cent", "orie", "ther"};

/// Code-name prefixes: a code-name is a prefix followed directly by an object label.
inline constexpr std::array<std::string_view, 21> Atom_Code_Names = {
    "X_",   "Y_",   "Z_",   "B_",   "Occ_", "B11_", "B22_",   "B33_", "B12_", "B13_",  "B23_",
    "Bns_", "Xc_",  "Yc_",  "Zc_",  "Theta_", "Phi_", "Chi_", "Th_L_", "Th_T_", "Th_S_"};

/// The working line of a refinement line: left-adjusted, cut to 132 characters, the text
/// from the first "!" on removed. Empty when the line is blank or a comment line.
std::string Refinement_Working_Line(std::string_view line);

/// Cuts the remainder of a VARY/FIX line into option groups (each keeps its option word
/// at the front). A line that would give more than five groups is refused: count 0 and
/// the error state set naming the line. Clears the error state on entry.
void Split_Option_Groups(std::string_view text, int32_t& count, std::vector<std::string>& groups);

/// One object named in an option group with the numbers that follow it.
struct Option_Target_Type {
  std::string Name;                  // the non-numeric word; blank when the group names no object
  std::array<float, 3> Bounds{};     // lower, upper, step
  int32_t Condition = 0;
};

/// Reads the words and numbers of one option group (its option word already removed):
/// a blank group or a group of numbers only gives one target with a blank name (apply to
/// every object); otherwise one target per non-numeric word. Refuses (error state set,
/// no targets) a group of only numbers whose count is not 1 to 4, and a group of more
/// than thirty words. Clears the error state on entry.
std::vector<Option_Target_Type> Read_Option_Group(std::string_view group);

// ----------------------------------------------------------------------------
// Refinement codes of atom lists
// ----------------------------------------------------------------------------
/// Reads the VARY, FIX, EQUAL, DFIX, AFIX and TFIX lines first..last (from 1) of `lines`
/// for an atom list. A failing VARY/FIX line ends the reading with the error set; a
/// failing EQUAL or restraint line leaves the error set and the reading goes on; a group
/// with an option of molecules (cent, orie, ther) ends the reading without an error.
void Read_Refinement_Codes_Atoms(const File_Lines_Type& lines, int32_t first, int32_t last,
                                 Atom_Site_List_Type& atoms, const Space_Group_Type& group);

/// One option group (its option word removed) of a FIX ("fix") or VARY ("var") line.
void Get_Codes_Line_Atoms(int32_t option, std::string_view mode, std::string_view text, Atom_Site_List_Type& atoms,
                          const Space_Group_Type& group);

/// Fixes or frees the parameters of atom `atom` (from 1) that the option index (1 xyz,
/// 2 occ, 3 biso, 4 bani, 5 all) or, with option 0, the code-name index selects.
void Set_Codes_Option_Atoms(int32_t option, std::string_view mode, int32_t atom, int32_t code_name,
                            const std::array<float, 3>& bounds, int32_t condition, Atom_Site_List_Type& atoms,
                            const Space_Group_Type& group);

/// One EQUAL line after its keyword: the parameters named after the first one follow it,
/// each with the factor written after it or the first one's multiplier.
void Read_Equal_Relation_Atoms(std::string_view text, Atom_Site_List_Type& atoms);

// ----------------------------------------------------------------------------
// Refinement codes of one molecule
// ----------------------------------------------------------------------------
/// Reads the VARY, FIX and EQUAL lines first..last (from 1) of `lines` for a molecule:
/// its atoms' coordinates (xyz, X_ Y_ Z_), occupancy (occ, Occ_) and Biso (biso, B_), the
/// centre (cent, Xc_ Yc_ Zc_) and orientation (orie, Theta_ Phi_ Chi_) of its body, all
/// of them with "all". A bani group ends the reading without an error; ther does nothing.
/// Free coordinates obey the symmetry of the atom's site, found from its fractional
/// coordinates: those stored for a fractional molecule, else converted with `cell` (a
/// molecule of another kind without a cell has its coordinates refused).
void Read_Refinement_Codes_Molecule(const File_Lines_Type& lines, int32_t first, int32_t last,
                                    Molecule_Type& molecule, const Space_Group_Type& group,
                                    const Cell_Type* cell = nullptr);

/// One option group (its option word removed) of a FIX ("fix") or VARY ("var") line.
void Get_Codes_Line_Molecule(int32_t option, std::string_view mode, std::string_view text, Molecule_Type& molecule,
                             const Space_Group_Type& group, const Cell_Type* cell = nullptr);

/// Fixes or frees the quantities that the option index (0..8) or, with option 0, the
/// code-name index selects, for atom `atom` (from 1; needed for body quantities too).
void Set_Codes_Option_Molecule(int32_t option, std::string_view mode, int32_t atom, int32_t code_name,
                               const std::array<float, 3>& bounds, int32_t condition, Molecule_Type& molecule,
                               const Space_Group_Type& group, const Cell_Type* cell = nullptr);

/// One EQUAL line after its keyword: the quantities named after the first one follow it,
/// each with the factor written after it or the first one's multiplier.
void Read_Equal_Relation_Molecule(std::string_view text, Molecule_Type& molecule);

/// Code-removal rule over a molecule's body and atom codes.
void Remove_Code_Molecule(int32_t n, Molecule_Type& molecule);

// ----------------------------------------------------------------------------
// Refinement codes of molecular crystals
// ----------------------------------------------------------------------------
// Atoms are numbered across the crystal: free atoms 1..N_Free, then the atoms of
// molecule 1, 2, ... A selector addresses the free atoms (-1), all molecules (0) or
// molecule m (m >= 1).

/// Reads the VARY, FIX and EQUAL lines first..last (from 1) of `lines` for a molecular
/// crystal. After VARY/FIX comes the selector word (MOL: all molecules, MOLm: molecule m,
/// any other word: the free atoms), then the option groups (xyz, occ, biso, bani, all,
/// cent, orie, ther). A failing VARY/FIX group ends the reading with the error set; a
/// failing EQUAL line leaves it set and the reading goes on.
void Read_Refinement_Codes_Molecular_Crystal(const File_Lines_Type& lines, int32_t first, int32_t last,
                                             Molecular_Crystal_Type& crystal);

/// One option group (its option word removed) of a FIX ("fix") or VARY ("var") line: its
/// labels are looked up among the atoms the selector addresses.
void Get_Codes_Line_Molecular_Crystal(int32_t key, std::string_view mode, std::string_view text,
                                      Molecular_Crystal_Type& crystal, int32_t selector);

/// Fixes or frees, for crystal atom `atom`, what the key (0..8) or, with key 0, the
/// code-name index selects; centres and orientations in the molecules of the selector.
void Set_Codes_Option_Molecular_Crystal(int32_t key, std::string_view mode, int32_t atom, int32_t code_name,
                                        const std::array<float, 3>& bounds, int32_t condition,
                                        Molecular_Crystal_Type& crystal, int32_t selector);

/// One EQUAL line after its keyword: names such as X_C1, Occ_O1, Xc_entre_Mol2 (molecule
/// 2) or Xc_Mol (every molecule).
void Read_Equal_Relation_Molecular_Crystal(std::string_view text, Molecular_Crystal_Type& crystal);

/// Code-removal rule over the free atoms and the molecules (atoms and bodies) of a crystal.
void Remove_Code_Molecular_Crystal(int32_t n, Molecular_Crystal_Type& crystal);

// ----------------------------------------------------------------------------
// Refinement codes of magnetic atoms and magnetic-domain populations
// ----------------------------------------------------------------------------
// Every moment, phase and coefficient a line addresses sits in the coefficient set
// Propagation_Index (1..12) of its atom. Removing a code renumbers the codes of the
// atoms and, when they are given, of the domain populations (and the other way round):
// both follow the one vector.

/// Stems of the magnetic option words, upper case; index = position + 1 (rxyz, ixyz,
/// mxyz, magd).
inline constexpr std::array<std::string_view, 4> Magnetic_Option_Words = {"RXYZ", "IXYZ", "MXYZ", "MAGD"};

/// Code-name prefixes of magnetic atoms: real and imaginary moment components (crystal
/// frame 1..6, spherical 7..12, sharing the codes of 1..6), the phase (13) and the basis
/// coefficients C1_..C12_ (14..25).
inline constexpr std::array<std::string_view, 25> Magnetic_Code_Names = {
    "Rx_",  "Ry_",  "Rz_",  "Ix_",  "Iy_",  "Iz_",  "Rm_",  "Rphi_", "Rth_", "Im_",  "Iphi_", "Ith_", "MagPh_",
    "C1_",  "C2_",  "C3_",  "C4_",  "C5_",  "C6_",  "C7_",  "C8_",   "C9_",  "C10_", "C11_",  "C12_"};

/// Reads the VARY, FIX and EQUAL lines first..last (from 1) of `lines` for magnetic atoms
/// and their domains: option words rxyz, ixyz, mxyz (atoms) and magd (populations), code
/// names of Magnetic_Code_Names. An EQUAL line after a magd group ties populations,
/// otherwise atom parameters. A failing VARY/FIX group ends the reading with the error
/// set; a failing EQUAL line leaves it set and the reading goes on.
void Read_Refinement_Codes_Magnetic(const File_Lines_Type& lines, int32_t first, int32_t last,
                                    Magnetic_Atom_Site_List_Type& atoms, Magnetic_Domain_Type& domains);

/// Cuts the remainder of a VARY/FIX line at the magnetic option words (each group keeps
/// its word, left-adjusted). More than five groups are refused (count 0, error set).
void Split_Option_Groups_Magnetic(std::string_view text, int32_t& count, std::vector<std::string>& groups);

/// One option group (option 1..3 without its word, or 0) of a FIX ("fix") or VARY ("var") line.
void Get_Codes_Line_Magnetic(int32_t option, std::string_view mode, std::string_view text,
                             Magnetic_Atom_Site_List_Type& atoms, Magnetic_Domain_Type* domains = nullptr);

/// Fixes or frees the parameters of magnetic atom `atom` (from 1) that the option (1 real
/// part, 2 imaginary part, 3 both) or, with option 0, the code-name index selects.
void Set_Codes_Option_Magnetic(int32_t option, std::string_view mode, int32_t atom, int32_t code_name,
                               const std::array<float, 3>& bounds, int32_t condition,
                               Magnetic_Atom_Site_List_Type& atoms, Magnetic_Domain_Type* domains = nullptr);

/// One EQUAL line after its keyword for magnetic atoms.
void Read_Equal_Relation_Magnetic(std::string_view text, Magnetic_Atom_Site_List_Type& atoms,
                                  Magnetic_Domain_Type* domains = nullptr);

/// Code-removal rule over magnetic atoms (moments, phases and coefficients of every set)
/// and, when given, the domain populations.
void Remove_Code_Magnetic(int32_t n, Magnetic_Atom_Site_List_Type& atoms, Magnetic_Domain_Type* domains = nullptr);

/// One magd group (its option word included: the words are compared with the population
/// labels); a population freed here gets bounds 0 and 1, step 0.01 and condition 1.
void Get_Codes_Line_Magnetic_Domains(int32_t option, std::string_view mode, std::string_view text,
                                     Magnetic_Domain_Type& domains, Magnetic_Atom_Site_List_Type* atoms = nullptr);

/// Fixes or frees population `population` (1, or 2 with chirality) of domain `domain`
/// (from 1); option 4 acts, option 1 does nothing, any other is refused.
void Set_Codes_Option_Magnetic_Domains(int32_t option, std::string_view mode, int32_t domain, int32_t population,
                                       const std::array<float, 3>& bounds, int32_t condition,
                                       Magnetic_Domain_Type& domains, Magnetic_Atom_Site_List_Type* atoms = nullptr);

/// One EQUAL line after its keyword for domain populations: each name is found by its
/// first lower-case "d" (the word up to 8 characters past it against the labels).
void Read_Equal_Relation_Magnetic_Domains(std::string_view text, Magnetic_Domain_Type& domains,
                                          Magnetic_Atom_Site_List_Type* atoms = nullptr);

/// Code-removal rule over the domain populations and, when given, the magnetic atoms.
void Remove_Code_Magnetic_Domains(int32_t n, Magnetic_Domain_Type& domains,
                                  Magnetic_Atom_Site_List_Type* atoms = nullptr);

// ----------------------------------------------------------------------------
// Non-atomic parameters (GVARY, GFIX)
// ----------------------------------------------------------------------------
inline constexpr std::size_t NonAtomic_Name_Length = 20;

/// One named global parameter of a model (scale, cell, profile, ...).
struct NonAtomic_Parameter_Type {
  float Value = 0.0f;
  float Sigma = 0.0f;
  int32_t Code = 0;
  float Multiplier = 0.0f;
  std::string Name;  // 20 characters
};

/// The program's list of named parameters; parameter k (from 1) is Params[Slot(k)].
struct NonAtomic_Parameter_List_Type {
  int32_t N_Params = 0;
  std::vector<NonAtomic_Parameter_Type> Params;
};

/// Names that cut a GVARY/GFIX line into groups.
inline constexpr std::array<std::string_view, 87> NonAtomic_Code_Names = {
    "Scalef", "Cell-a", "Cell-b", "Cell-c", "C-alpha", "C-beta", "C-gamma", "Cell",   "Up",     "Vp",
    "Wp",     "Xp",     "Yp",     "Xfract", "Size",    "Gsize",  "Strain",  "LStrain", "Qbroad", "Qdamp",
    "delta1", "delta2", "Lratio", "Sharpf", "Sratio",  "Zero",   "Diff1",   "Diff2",  "eta",    "sig2",
    "sig1",   "sig0",   "gamm2",  "gamm1",  "gamm0",   "alph0",  "alph1",   "beta0",  "beta1",  "kappa",
    "Bover",  "Abs1",   "Abs2",   "Extinct", "BCExt1", "BCExt2", "Ext11",   "Ext22",  "Ext33",  "Ext12",
    "Ext13",  "Ext23",  "S400",   "S040",   "S004",    "S220",   "S202",    "S022",   "S211",   "S121",
    "S112",   "S310",   "S301",   "S130",   "S103",    "S013",   "S031",    "Sizh2",  "Sizk2",  "Sizl2",
    "Siz2hk", "Siz2hl", "Siz2kl", "kx",     "ky",      "kz",     "bkg",     "bkg_",   "kx_",    "ky_",
    "kz_",    "Sc_",    "sycos",  "sysin",  "Dom_",    "sycos_", "sysin_"};

/// Sets every parameter's code to 0 and its multiplier to 0.
void Clear_Refinement_Codes(NonAtomic_Parameter_List_Type& list);

/// Reads the GVARY and GFIX lines first..last (from 1) of `lines`. The crystal-system
/// text ("Cubic", "Monoclinic b", ...) ties the cell on GVARY cell ("Trigonal R", or
/// "Trigonal" with a rhombohedral cell: a = b = c, alpha = beta = gamma); `number` (0..99)
/// selects the parameters whose names carry its two-digit text.
void Read_Refinement_Codes_NonAtomic(const File_Lines_Type& lines, int32_t first, int32_t last,
                                     NonAtomic_Parameter_List_Type& list,
                                     std::optional<std::string_view> crystal_system = std::nullopt,
                                     std::optional<int32_t> number = std::nullopt);

/// One group of a GVARY ("gvar") or GFIX ("gfix") line.
void Get_Codes_Line_NonAtomic(int32_t key, std::string_view mode, std::string_view text, std::string_view name,
                              NonAtomic_Parameter_List_Type& list,
                              std::optional<std::string_view> crystal_system = std::nullopt,
                              std::optional<int32_t> number = std::nullopt);

/// Fixes or varies the parameters that the key (0 a name, 1 bkg, 2 cell, 3 uvw, 4 asize,
/// 5 astrain, 6 extinct, 7 scalefs, 8 all) and the name select.
void Set_Codes_Option_NonAtomic(int32_t key, std::string_view mode, std::string_view name,
                                const std::array<float, 3>& bounds, int32_t condition,
                                NonAtomic_Parameter_List_Type& list,
                                std::optional<std::string_view> crystal_system = std::nullopt,
                                std::optional<int32_t> number = std::nullopt);

/// Code-removal rule over a list of non-atomic parameters.
void Remove_Code_NonAtomic(int32_t n, NonAtomic_Parameter_List_Type& list);

/// Cuts a GVARY/GFIX line at the code names it holds. More than five groups are refused
/// (count 0, error set).
void Split_NonAtomic_Groups(std::string_view text, int32_t& count, std::vector<std::string>& groups);

// ----------------------------------------------------------------------------
// Models from the vector
// ----------------------------------------------------------------------------
/// Carries the vector into the atoms: mode "v"/"V" sets each coded quantity to
/// multiplier x value, "s"/"S" (also when no mode is given) adds multiplier x shift, any
/// other mode leaves the values; the sigmas become multiplier x sigma in every mode.
/// A code above Refinable_Count stops the walk with the error set.
void Set_Atoms_From_Refinable_Vector(Atom_Site_List_Type& atoms, std::optional<std::string_view> mode = std::nullopt);

/// The same for one molecule, visiting each atom's coordinates (in the molecule's own
/// coordinate kind), Biso and occupancy, then the centre, the orientation angles, T, L
/// and S (S11, S12, ..., S33). A molecule keeps no sigmas.
void Set_Molecule_From_Refinable_Vector(Molecule_Type& molecule, std::optional<std::string_view> mode = std::nullopt);

/// The same for a molecular crystal: its free atoms (without sigmas), then each molecule
/// as above, the body after that molecule's atoms.
void Set_Molecular_Crystal_From_Refinable_Vector(Molecular_Crystal_Type& crystal,
                                                 std::optional<std::string_view> mode = std::nullopt);

/// The same for magnetic atoms, in each atom's set Propagation_Index: the real and
/// imaginary moment components (written to the spherical components when the frame of
/// `structure` is "Spherical_Frame", else to the crystal-frame ones; their sigmas in modes
/// "v" and "s" only), the phase and the twelve coefficients, then the domain populations
/// (one per domain, two with chirality). A set outside 1..12 or more than 24 domains stop
/// the walk with the error set.
void Set_Magnetic_From_Refinable_Vector(Magnetic_Atom_Site_List_Type& atoms, const MagSymm_k_Type& structure,
                                        Magnetic_Domain_Type& domains,
                                        std::optional<std::string_view> mode = std::nullopt);

/// The same for a list of non-atomic parameters.
void Set_NonAtomic_From_Refinable_Vector(NonAtomic_Parameter_List_Type& list,
                                         std::optional<std::string_view> mode = std::nullopt);

// ----------------------------------------------------------------------------
// Listings of the refinable parameters
// ----------------------------------------------------------------------------
// One row per coded quantity joined to its vector entry (name, value, bounds, step,
// condition, multiplier, owner); a code the vector does not hold is listed as invalid.
// Then, where the family has them and Constraint_Count >= 1, the constraint relations:
// every quantity that shares its entry with another one and did not name it. Nothing
// is listed but the restraints (atoms) and the constraint heading while the vector is empty.

/// Atoms: rows, constraint relations, then the restraint relations.
void Write_Refinable_Params_Atoms(const Atom_Site_List_Type& atoms, const Space_Group_Type& group, int32_t unit = 6);
/// A molecular crystal: free atoms, then each molecule's atoms and body; constraints of
/// the free atoms and of each body.
void Write_Refinable_Params_Molecular_Crystal(const Molecular_Crystal_Type& crystal, int32_t unit = 6);
/// One molecule: its atoms and body, with the constraints of both.
void Write_Refinable_Params_Molecule(const Molecule_Type& molecule, int32_t unit = 6);
/// Magnetic atoms (moments named by the frame of `structure`, phase, then the twelve
/// coefficients of every atom) and the domain populations.
void Write_Refinable_Params_Magnetic(const Magnetic_Atom_Site_List_Type& atoms, const Magnetic_Domain_Type& domains,
                                     const MagSymm_k_Type& structure, int32_t unit = 6);
/// Non-atomic parameters; the title carries the number of parameters of the list.
void Write_Refinable_Params_NonAtomic(const NonAtomic_Parameter_List_Type& list, int32_t unit = 6);
/// Every entry of the vector.
void Write_Refinable_Vector(int32_t unit = 6);

// ----------------------------------------------------------------------------
// Restraints
// ----------------------------------------------------------------------------
inline constexpr std::size_t Restraint_Sym_Code_Length = 8;

struct Distance_Restraint_Type {
  float Dobs = 0.0f;
  float Dcalc = 0.0f;
  float Sigma = 0.0f;
  std::array<int32_t, 2> Atoms{};
  std::string Sym_Code = std::string(Restraint_Sym_Code_Length, ' ');
};

struct Angle_Restraint_Type {
  float Ang_Obs = 0.0f;
  float Ang_Calc = 0.0f;
  float Sigma = 0.0f;
  std::array<int32_t, 3> Atoms{};
  std::array<std::string, 2> Sym_Codes{std::string(Restraint_Sym_Code_Length, ' '),
                                       std::string(Restraint_Sym_Code_Length, ' ')};
};

struct Torsion_Restraint_Type {
  float Ang_Obs = 0.0f;
  float Ang_Calc = 0.0f;
  float Sigma = 0.0f;
  std::array<int32_t, 4> Atoms{};
  std::array<std::string, 3> Sym_Codes{std::string(Restraint_Sym_Code_Length, ' '),
                                       std::string(Restraint_Sym_Code_Length, ' '),
                                       std::string(Restraint_Sym_Code_Length, ' ')};
};

// The lists' sizes are their capacities (empty: unallocated); N_* entries are in use.
inline thread_local std::vector<Distance_Restraint_Type> Distance_Restraints;
inline thread_local std::vector<Angle_Restraint_Type> Angle_Restraints;
inline thread_local std::vector<Torsion_Restraint_Type> Torsion_Restraints;
inline thread_local int32_t N_Distance_Restraints = 0;
inline thread_local int32_t N_Angle_Restraints = 0;
inline thread_local int32_t N_Torsion_Restraints = 0;

/// Counts the restraints the DFIX, AFIX and TFIX lines of `lines` can hold and
/// re-allocates the three lists with those sizes, empty.
void Allocate_Module_Restraints(const File_Lines_Type& lines);

/// The same over buffers 1..m (m = dfix_lines.size()); the three arrays receive, per
/// buffer, the number of DFIX, AFIX and TFIX lines.
void Allocate_Restraint_Lists(const std::vector<File_Lines_Type>& buffers, std::vector<int32_t>& dfix_lines,
                              std::vector<int32_t>& afix_lines, std::vector<int32_t>& tfix_lines);

/// Readers of the text after the keyword: append the line's restraints, or none when the
/// line fails (error state set; not cleared on entry) or would exceed the list's capacity.
void Read_DFIX_Line(std::string_view text, const Atom_Site_List_Type& atoms);
void Read_AFIX_Line(std::string_view text, const Atom_Site_List_Type& atoms);
void Read_TFIX_Line(std::string_view text, const Atom_Site_List_Type& atoms);

/// Lists the restraints as relations: targets, sigmas and atoms, every atom after the
/// first with the symmetry operator that carries it to its place.
void Write_Restraint_Relations(const Atom_Site_List_Type& atoms, const Space_Group_Type& group, int32_t unit = 6);

/// Lists the restraints with their calculated values, sigmas, deviations and costs.
void Write_Distance_Restraints(const Atom_Site_List_Type& atoms, int32_t unit = 6);

}  // namespace orvl
