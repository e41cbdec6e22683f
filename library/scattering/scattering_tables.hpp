// scattering_tables.hpp
// The built-in scattering and chemical tables of the library: the chemical
// elements with their weights, radii, oxidation states and neutron constants,
// the look-ups by element symbol, the four-Gaussian X-ray form factors, the
// anomalous-dispersion corrections for five X-ray anodes with the anode
// wavelengths, and the <j0>, <j2>, <j4>, <j6> magnetic form factors.
//
// Every table but the anode table is absent until its fill routine creates it
// and absent again after its release routine; a fill rewrites every entry with
// the compiled-in constants and keeps the storage of a present table. Callers
// read the entries directly, numbered from 1 (the *_Entry helpers turn an
// entry number into the position in the container). Texts are stored
// blank-padded to their field widths ("H ", "fe+3", "MV0 ").
//
// Each thread has tables of its own, which it fills and releases for itself, outside
// parallel loops (the threads of a loop see none: they read what was copied out of them).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/error_state.hpp"

namespace orvl {

// ---------------------------------------------------------------------------
// Chemical elements
// ---------------------------------------------------------------------------
inline constexpr int32_t Element_Table_Size = 108;

/// One chemical element (or one of the three extra entries BS, ZE, D).
struct Element_Data_Type {
  std::string Symbol;                    // 2 characters, upper case ("H ", "FE")
  std::string Name;                      // 12 characters, blank-padded
  int32_t Atomic_Number = 0;
  float Atomic_Weight = 0.0f;            // g/mol
  float Covalent_Radius = 0.0f;          // angstrom; 0 where there is no value
  float Waals_Radius = 0.0f;             // angstrom; 0 where there is no value
  float Atomic_Volume = 0.0f;            // cm3/mol; 0 where there is no value
  std::array<int32_t, 5> Oxidation_States{};  // used slots first, then 0
  std::array<float, 5> Ionic_Radii{};    // radius of the state in the same slot
  float Scatt_Length = 0.0f;             // bound coherent scattering length, 10^-12 cm
  float Incoh_Cross_Section = 0.0f;      // barn
  float Abs_Cross_Section = 0.0f;        // barn, 2200 m/s
};

/// The element table; empty while absent, Element_Table_Size entries while filled.
inline thread_local std::vector<Element_Data_Type> Element_Table;
inline Element_Data_Type& Element_Table_Entry(int32_t i) { return Table_Entry(Element_Table, i, "Element_Table"); }

/// Creates the element table when absent and writes all 108 records.
void Set_Chem_Info();
/// Releases the element table; does nothing when it is absent.
void Free_Chem_Info_Table();

// Look-ups by symbol: only the first two characters of `symbol` are read; the
// table is filled first when it is absent. A symbol that is not found leaves
// the not-found value (0, or 1.4 for the covalent radius).
void Get_Atomic_Mass(std::string_view symbol, float& mass);
void Get_Atomic_Volume(std::string_view symbol, float& volume);
void Get_Covalent_Radius(std::string_view symbol, float& radius);
void Get_Neutron_Scatt_Length(std::string_view symbol, float& length);
void Get_Incoh_Cross_Section(std::string_view symbol, float& cross_section);
void Get_Abs_Cross_Section(std::string_view symbol, float& cross_section);
/// Radius of the ion of `valence`; 0 when the element or the state is not in the table.
void Get_Ionic_Radius(std::string_view symbol, int32_t valence, float& radius);
/// Element symbol of an atom label as two characters ("fe3+" -> "Fe", "O2-" -> "O ").
void Get_Chem_Symbol(std::string_view label, std::string& symbol);
/// The same, and the atomic number when the symbol is in the table (left unchanged otherwise).
void Get_Chem_Symbol(std::string_view label, std::string& symbol, int32_t& atomic_number);

/// True when `symbol` (any case, blanks around it) is the symbol of a chemical element,
/// deuterium "D" included.
bool Is_Element_Symbol(std::string_view symbol);
/// A species symbol in the one form of the tables: the element with a capital, then for an
/// ion its sign and its charge, whatever order and case it was written in: "Si4+", "si+4"
/// and "SI4+" are "Si+4"; "O2-", "O-2" are "O-2" and "O-" is "O-1"; a charge 0 is the neutral
/// atom ("Fe0+" is "Fe"). Any other text (a label, an object name) comes back trimmed, as
/// written.
std::string Normalised_Species(std::string_view symbol);
/// The charge of a normalised species ("Si+4" gives 4, "O-2" gives -2, "Si" gives 0).
int32_t Species_Charge(std::string_view normalised);

// ---------------------------------------------------------------------------
// X-ray form factors: f(s) = sum a_i exp(-b_i s^2) + c, s = sin(theta)/lambda
// ---------------------------------------------------------------------------
inline constexpr int32_t Xray_Coeff_Table_Size = 214;

struct Xray_Coeff_Type {
  std::string Label;                     // 4 characters, lower case ("fe+3", "cv  ")
  int32_t Z = 0;                         // atomic number of the element
  std::array<float, 4> a{};              // electrons
  std::array<float, 4> b{};              // square angstrom
  float c = 0.0f;                        // electrons
};

/// The form-factor table; empty while absent, 214 entries while present.
inline thread_local std::vector<Xray_Coeff_Type> Xray_Coeff_Table;
inline Xray_Coeff_Type& Xray_Coeff_Entry(int32_t i) { return Table_Entry(Xray_Coeff_Table, i, "Xray_Coeff_Table"); }

/// Creates the form-factor table when absent and writes all 214 entries.
void Set_Xray_Form_Table();
/// Releases the form-factor table; does nothing when it is absent.
void Free_Xray_Form_Table();

// ---------------------------------------------------------------------------
// Anomalous dispersion and X-ray anodes
// ---------------------------------------------------------------------------
inline constexpr int32_t Dispersion_Table_Size = 98;

/// f' and f'' of one element; column k (1 to 5) is anode k of Anode_Table (Cr, Fe, Cu, Mo, Ag).
struct Dispersion_Type {
  std::string Symbol;                    // 2 characters, lower case ("h ", "fe")
  std::array<float, 5> Dfp{};
  std::array<float, 5> Dfpp{};
};

/// The dispersion table; empty while absent. Entry Z holds the element of atomic
/// number Z (1 to 97); entry 98 is the zero scatterer "ze".
inline thread_local std::vector<Dispersion_Type> Dispersion_Table;
inline Dispersion_Type& Dispersion_Entry(int32_t i) { return Table_Entry(Dispersion_Table, i, "Dispersion_Table"); }

/// Creates the dispersion table when absent and writes all 98 entries.
void Set_Anomalous_Scattering_Table();
/// Releases the dispersion table; does nothing when it is absent.
void Free_Anomalous_Scattering_Table();

/// K-alpha1, K-alpha2 and K-beta wavelengths (angstrom) of one X-ray anode.
struct Anode_Wavelength_Type {
  std::string_view Anode;                // 2 characters, upper case
  float Kalpha1 = 0.0f;
  float Kalpha2 = 0.0f;
  float Kbeta = 0.0f;
};

inline constexpr int32_t Anode_Table_Size = 7;
/// The seven anodes; entries 1 to 5 are the columns of the dispersion table.
inline constexpr std::array<Anode_Wavelength_Type, Anode_Table_Size> Anode_Table = {{
    {"CR", 2.28988f, 2.29428f, 2.0848f},
    {"FE", 1.93631f, 1.94043f, 1.7565f},
    {"CU", 1.54059f, 1.54431f, 1.3922f},
    {"MO", 0.70932f, 0.7136f, 0.63225f},
    {"AG", 0.55942f, 0.5638f, 0.49708f},
    {"CO", 1.78919f, 1.79321f, 1.62083f},
    {"NI", 1.65805f, 1.66199f, 1.50017f},
}};
constexpr const Anode_Wavelength_Type& Anode_Table_Entry(int32_t i) { return Table_Entry(Anode_Table, i, "Anode_Table"); }

// ---------------------------------------------------------------------------
// Magnetic form factors
// <j0>(s) = A exp(-a s^2) + B exp(-b s^2) + C exp(-c s^2) + D,
// <jl>(s) = s^2 (A exp(-a s^2) + B exp(-b s^2) + C exp(-c s^2) + D), l = 2, 4, 6
// ---------------------------------------------------------------------------
inline constexpr int32_t Magnetic_Form_Size = 119;
inline constexpr int32_t Magnetic_j2_Size = 97;
inline constexpr int32_t Magnetic_j4_Size = 97;
inline constexpr int32_t Magnetic_j6_Size = 39;
/// <j6> entry k belongs to Magnetic_Form entry k + Magnetic_j6_Offset.
inline constexpr int32_t Magnetic_j6_Offset = 58;

struct Magnetic_Form_Type {
  std::string Label;                     // 4 characters, upper case, blank-filled
  std::array<float, 7> Coeff{};          // A, a, B, b, C, c, D
};

/// The four tables; each empty while absent. Entry i of Magnetic_j2 and Magnetic_j4
/// (i <= 97) and entry i - 58 of Magnetic_j6 (59 <= i <= 97) belong to the ion of
/// Magnetic_Form entry i.
inline thread_local std::vector<Magnetic_Form_Type> Magnetic_Form;
inline thread_local std::vector<Magnetic_Form_Type> Magnetic_j2;
inline thread_local std::vector<Magnetic_Form_Type> Magnetic_j4;
inline thread_local std::vector<Magnetic_Form_Type> Magnetic_j6;
/// Entry i (from 1) of one of the four tables.
inline Magnetic_Form_Type& Magnetic_Form_Entry(std::vector<Magnetic_Form_Type>& table, int32_t i) {
  const std::string_view name = &table == &Magnetic_j2   ? "Magnetic_j2"
                                : &table == &Magnetic_j4 ? "Magnetic_j4"
                                : &table == &Magnetic_j6 ? "Magnetic_j6"
                                                         : "Magnetic_Form";
  return Table_Entry(table, i, name);
}

/// Creates the four tables when absent and writes all their entries.
void Set_Magnetic_Form_Table();
/// Releases the four tables; an absent table is skipped.
void Remove_Magnetic_Form();
/// Position (1 to 119) of the first Magnetic_Form entry whose label equals `label`
/// over all four characters (case and blanks count; a shorter label is blank-filled),
/// 0 when none does or the table is absent.
int32_t Magnetic_Form_Position(std::string_view label);

}  // namespace orvl
