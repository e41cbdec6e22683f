// structure_factors.hpp
// Structure factors of any structure for X-rays, neutrons and electrons: the scattering
// tables of an atom list (four-Gaussian X-ray form factors with f' and f'' of the nearest
// tabulated anode, Mott-Bethe factors for electrons, coherent Fermi lengths for neutrons),
// the structure factors of a fixed reflection list with their quick update after some
// atoms moved, and the structure factor of single reflections with the derivatives of
// |F|^2 with respect to the atom parameters.
//
// Conventions:
// - Reals are single precision; the phase 2 pi (h.R.x + h.t) is formed in double
//   precision and taken to single precision before its sine and cosine.
// - Everything that belongs to one set of tables (the per-atom and per-reflection work
//   arrays, the radiation code, the species tables) is a member of StrFactor_Work_Type,
//   which the caller owns and passes to every routine; one record is used from one
//   thread at a time. Only the error state is module state, each thread's own.
// - Atom, reflection and operator numbers keep their values from 1 where they are passed
//   (Modify_SF's atom numbers, Table_hkl_StrFactor's reflection number, refinement codes).
// - Radiation codes: "XRA" (X-rays, the default), "ELE" (electrons), "NUC" (neutrons;
//   "NEU" is the same code); a code is taken in upper case, on its first three letters.
// - The symmetry sums run over the operators of the reduced set (neither inversion nor
//   centrings), times 2 for a group with its inversion at the origin and times the number
//   of centring vectors. For a centrosymmetric group whose inversion is off the origin the
//   sums run over the reduced operators and their products with the inversion.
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
#include "library/formats/structure_files.hpp"
#include "library/math/error_state.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace orvl {

// ---------------------------------------------------------------------------
// Error state
// ---------------------------------------------------------------------------
// The text is blank-padded to 150 characters. Clear_Structure_Factors_Error clears the
// warning too.
inline constexpr std::size_t Structure_Factors_Error_Text_Length = 150;
inline thread_local Error_Record_Type Structure_Factors_Error_Record{Structure_Factors_Error_Text_Length,
                                                                     Error_Text_Rule::Pad};
inline bool Structure_Factors_Error() { return Structure_Factors_Error_Record.Flag; }
inline const std::string& Structure_Factors_Error_Text() { return Structure_Factors_Error_Record.Text; }
inline void Set_Structure_Factors_Error(std::string_view message) { Structure_Factors_Error_Record.Set(message); }
void Clear_Structure_Factors_Error();
/// A warning of the last set-up that went on: an ion whose X-ray form factor is not
/// tabulated, taken as its neutral atom. Its text is kept whole.
inline thread_local Error_Record_Type Structure_Factors_Warning_Record{0, Error_Text_Rule::Whole};
inline bool Structure_Factors_Warning() { return Structure_Factors_Warning_Record.Flag; }
inline const std::string& Structure_Factors_Warning_Text() { return Structure_Factors_Warning_Record.Text; }
inline void Set_Structure_Factors_Warning(std::string_view message) { Structure_Factors_Warning_Record.Set(message); }
inline void Clear_Structure_Factors_Warning() { Structure_Factors_Warning_Record.Clear(); }

// ---------------------------------------------------------------------------
// Work record
// ---------------------------------------------------------------------------
/// The tables of one structure-factor set-up. Per-reflection tables hold one column per
/// reflection: entry (j, r) of an atoms x reflections table is [r * Num_Atoms + j] and
/// entry (k, r) of an operators x reflections table is [r * Num_Operators + k] (0-based).
struct StrFactor_Work_Type {
  std::vector<float> AF0;            // atoms x reflections: f0 + f' (X-rays) or Mott-Bethe factor
  std::vector<float> AFP;            // atoms: f' (X-rays) or Fermi length (neutrons)
  std::vector<float> AFPP;           // atoms: f''
  std::vector<Hkl_Vector> HR;        // operators x reflections: h.R(k)
  std::vector<float> HTR;            // operators x reflections: h.t(k), in cycles
  std::vector<float> TH;             // atoms x reflections: occupancy exp(-Biso s^2)
  std::vector<float> Ajh;            // atoms x reflections: cosine part of the symmetry sum
  std::vector<float> Bjh;            // atoms x reflections: sine part of the symmetry sum
  std::string SF_Mode = "XRA";       // radiation code of the tables
  bool SF_Initialized = false;       // the tables have been built
  int32_t Num_Atoms = 0;             // dimensions the tables were built for
  int32_t Num_Reflections = 0;
  int32_t Num_Operators = 0;
  // Species tables of the single-reflection routines.
  std::vector<int32_t> Species_Index;          // atoms: species number (from 1)
  int32_t Num_Xray_Species = 0;
  std::vector<std::array<float, 4>> Species_A; // a1..a4 of each species
  std::vector<std::array<float, 4>> Species_B; // b1..b4
  std::vector<float> Species_C;                // c
  std::vector<int32_t> Species_Z;              // Z of the table record
};

/// Position of the species number in an atom's Link_Index (written by
/// Set_Species_Form_Factors, read by Species_hkl_StrFactors).
inline constexpr std::size_t Species_Link = 0;

/// The Mott-Bethe constant m0 e^2 / (8 pi^2 h^2 eps0) in angstrom: f_e = C (Z - f0) / s^2.
inline constexpr float Mott_Bethe_Constant = 0.023934f;

/// Scattering data of the chemical species of an atom list.
struct Species_Factors_Type {
  int32_t Species_Count = 0;
  std::vector<std::string> Species_Symbol;   // 6 characters
  std::vector<float> Br;                     // Fermi length, 10^-12 cm
  std::vector<float> Bi;                     // its imaginary part
  std::vector<float> Dfp;                    // f'
  std::vector<float> Dfpp;                   // f''
  std::vector<Xray_Coeff_Type> Xray_Coeffs;  // symbol (4 characters), Z, a, b, c
};

// ---------------------------------------------------------------------------
// Scattering tables
// ---------------------------------------------------------------------------
/// sum a_i exp(-b_i s^2) + c.
float Form_Factor_Value(float s, const std::array<float, 4>& a, const std::array<float, 4>& b, float c);
/// Number (1 to 5: Cr, Fe, Cu, Mo, Ag) of the anode wavelength nearest to `lambda`;
/// a tie keeps the earlier one.
int32_t Nearest_Anode_Index(float lambda);

/// Fills AF0 with f0 + f' of every atom at every reflection, and AFP, AFPP with f', f''
/// of the nearest anode when a wavelength is given. AF0, AFP and AFPP must be allocated.
void Create_Table_AF0_Xray(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
                           std::optional<float> Lambda = std::nullopt, std::optional<int32_t> Lun = std::nullopt);
/// Fills AF0 with the Mott-Bethe factors 0.023934 (Z - f0(s)) / s^2. At s = 0 a neutral
/// atom gets the limit 0.023934 sum a_i b_i; an ion has none and sets the error state.
void Create_Table_AF0_Electrons(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex,
                                const Atom_Site_List_Type& Atm, std::optional<int32_t> Lun = std::nullopt);
/// Fills AFP with the coherent Fermi length of every atom.
void Create_Table_Fermi_Lengths(StrFactor_Work_Type& Work, const Atom_Site_List_Type& Atm,
                                std::optional<int32_t> Lun = std::nullopt);
/// Fills the species tables of the atom list, and AFP, AFPP for a wavelength.
void Create_Table_Species_Coeffs(StrFactor_Work_Type& Work, const Atom_Site_List_Type& Atm,
                                 std::optional<float> Lambda = std::nullopt, bool Electrons = false,
                                 std::optional<int32_t> Lun = std::nullopt);
/// (Re)allocates AFP and AFPP for the atoms and builds the species tables ("XRA", "ELE")
/// or the Fermi lengths ("NUC"); sets SF_Initialized on success.
void Build_Scattering_Tables(StrFactor_Work_Type& Work, const Atom_Site_List_Type& Atm,
                             std::optional<std::string_view> Mode = std::nullopt,
                             std::optional<float> Lambda = std::nullopt, std::optional<int32_t> Lun = std::nullopt);

/// Resets the record and allocates it for max(n, 0) species.
void Alloc_Species_Record(int32_t n, Species_Factors_Type& Species);
/// Builds the species record of the atom list (normalising the atoms' chemical symbols and
/// setting their atomic and species numbers); failures go to `Ok` and `Mess` only.
void Set_Species_Form_Factors(Atom_Site_List_Type& Atm, Species_Factors_Type& Species, bool& Ok, std::string& Mess,
                              std::optional<float> Lambda = std::nullopt, std::optional<int32_t> Lun = std::nullopt,
                              const Species_Factors_Type* Add = nullptr);
/// Reads the "B_", "DELT_" and "XCOEFF_" lines of an input file into a species record.
void Read_Additional_Scattering(const File_Lines_Type& Lines, Species_Factors_Type& Add, bool& Ok,
                                std::string& Mess);

// ---------------------------------------------------------------------------
// Structure factors of a reflection list
// ---------------------------------------------------------------------------
/// Number of operators the symmetry sums run over: the reduced set, doubled for a
/// centrosymmetric group whose inversion is off the origin.
int32_t StrFactor_Operator_Count(const Space_Group_Type& Grp);
/// Operator k (from 1) of the symmetry sums: a reduced operator, or for k > Num_Ops of a
/// group with its inversion off the origin, reduced operator k - Num_Ops times the inversion.
Sym_Op_Type StrFactor_Operator(const Space_Group_Type& Grp, int32_t k);

/// Clears the error state, allocates and zeroes the eight tables and builds the fixed ones.
void Alloc_StrFactor_Arrays(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
                            const Space_Group_Type& Grp, std::optional<std::string_view> Mode = std::nullopt,
                            std::optional<float> Lambda = std::nullopt, std::optional<int32_t> Lun = std::nullopt);
/// Sets SF_Mode, fills HR, HTR and the scattering tables and folds the centring factors in.
void Build_Fixed_Tables(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
                        const Space_Group_Type& Grp, std::optional<std::string_view> Mode = std::nullopt,
                        std::optional<float> Lambda = std::nullopt, std::optional<int32_t> Lun = std::nullopt);
/// Alloc_StrFactor_Arrays, then TH.
void Init_Calc_StrFactors(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
                          const Space_Group_Type& Grp, std::optional<std::string_view> Mode = std::nullopt,
                          std::optional<float> Lambda = std::nullopt, std::optional<int32_t> Lun = std::nullopt);
/// Full calculation: |F|, phase, A and B of every reflection.
void Structure_Factors(StrFactor_Work_Type& Work, const Atom_Site_List_Type& Atm, const Space_Group_Type& Grp,
                       Hkl_List_Type& Reflex, std::optional<std::string_view> Mode = std::nullopt,
                       std::optional<float> Lambda = std::nullopt);
/// Recomputes the terms of the atoms numbered in the first `NList` entries of `List`
/// (kind "CO": positions, "TH": occupancy and displacement) and recombines all reflections.
void Modify_SF(StrFactor_Work_Type& Work, Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
               const Space_Group_Type& Grp, std::span<const int32_t> List, int32_t NList,
               std::optional<std::string_view> Kind = std::nullopt, std::optional<std::string_view> Mode = std::nullopt);
/// Combination for X-rays and electrons.
void Combine_AB_Xray(const StrFactor_Work_Type& Work, Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
                     int32_t Centric_Code);
/// Combination for neutrons.
void Combine_AB_Neutrons(const StrFactor_Work_Type& Work, Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
                         int32_t Centric_Code);
void Fill_HR_HTR(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex, const Space_Group_Type& Grp);
void Fill_TH(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm);
/// Zeroes Ajh and Bjh and recomputes them for all atoms.
void Fill_Ajh_Bjh(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
                  const Space_Group_Type& Grp);
/// The list of reflections and structure factors.
void Write_StrFactor_List(int32_t Lun, const Hkl_List_Type& Reflex, std::optional<std::string_view> Mode = std::nullopt);

// ---------------------------------------------------------------------------
// Single reflections
// ---------------------------------------------------------------------------
/// |F|^2 of reflection h (mode "P": Friedel-averaged), from the tables of
/// Build_Scattering_Tables; optionally F and, added into `Deri` at the atoms' refinement
/// codes, the derivatives of |F|^2.
void Single_hkl_StrFactor(const StrFactor_Work_Type& Work, char Mode, char Rad, const Hkl_Vector& H, float S2,
                          const Atom_Site_List_Type& Atm, const Space_Group_Type& Grp, float& Sf2,
                          std::span<float> Deri = {}, std::complex<float>* Fc = nullptr);
/// The same for reflection n (from 1) of the tabulated list; TH must be current.
void Table_hkl_StrFactor(const StrFactor_Work_Type& Work, char Mode, char Rad, int32_t N, float S2,
                         const Atom_Site_List_Type& Atm, const Space_Group_Type& Grp, float& Sf2,
                         std::span<float> Deri = {}, std::complex<float>* Fc = nullptr);
/// Neutron, X-ray and electron F of real indices h from a species record (the electron F
/// without the factor 0.023934 / s^2).
void Species_hkl_StrFactors(const HklR_Vector& H, float S2, const Atom_Site_List_Type& Atm,
                            const Space_Group_Type& Grp, const Species_Factors_Type& Species,
                            std::complex<float>& Fn, std::complex<float>& Fx, std::complex<float>& Fe);

}  // namespace orvl
