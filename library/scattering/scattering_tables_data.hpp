// scattering_tables_data.hpp
// The constant rows from which the fill routines of the scattering and chemical
// tables write their entries. The rows are generated from reference data by
// tools/scattering_tables/make_scattering_tables.py; only the module's own
// sources include this header.
#pragma once
#include <cstddef>
#include <cstdint>

namespace orvl::scattering_tables_data {

inline constexpr std::size_t Element_Row_Count = 108;
inline constexpr std::size_t Xray_Row_Count = 214;
inline constexpr std::size_t Dispersion_Row_Count = 98;
inline constexpr std::size_t J0_Row_Count = 119;
inline constexpr std::size_t J2_Row_Count = 97;
inline constexpr std::size_t J4_Row_Count = 97;
inline constexpr std::size_t J6_Row_Count = 39;

struct Element_Row {
  const char* Symbol;
  const char* Name;
  int32_t Atomic_Number;
  float Atomic_Weight;
  float Covalent_Radius;
  float Waals_Radius;
  float Atomic_Volume;
  int32_t Oxidation_States[5];
  float Ionic_Radii[5];
  float Scatt_Length;
  float Incoh_Cross_Section;
  float Abs_Cross_Section;
};

struct Xray_Row {
  const char* Label;
  int32_t Z;
  float a[4];
  float b[4];
  float c;
};

struct Dispersion_Row {
  const char* Symbol;
  float Dfp[5];
  float Dfpp[5];
};

struct Magnetic_Row {
  const char* Label;
  float Coeff[7];
};

extern const Element_Row Element_Rows[Element_Row_Count];
extern const Xray_Row Xray_Rows[Xray_Row_Count];
extern const Dispersion_Row Dispersion_Rows[Dispersion_Row_Count];
extern const Magnetic_Row J0_Rows[J0_Row_Count];
extern const Magnetic_Row J2_Rows[J2_Row_Count];
extern const Magnetic_Row J4_Rows[J4_Row_Count];
extern const Magnetic_Row J6_Rows[J6_Row_Count];

}  // namespace orvl::scattering_tables_data
