// reflection_kinds.hpp
// Reflections: the integrated intensities (INT_DATA_TYPE) and the reflection list (Irf) of
// a phase in a pattern.
#pragma once
#include <cstdint>

namespace ks {

// ----------------------------------------------------------------------------
// Integrated intensities of a phase in a pattern (INT_DATA_TYPE)
// ----------------------------------------------------------------------------

/// What the integrated intensities of a phase in a pattern are. Other codes keep their value
/// and count as powder intensities of peak clusters.
enum class Integrated_Data : std::int32_t {
  Single_Crystal = 0,    ///< single-crystal F^2
  Twinned = 1,           ///< F^2 from a powder or a twinned crystal
  Twinned_Negative = -1, ///< the same, code given negative
  Powder_Clusters = 2,   ///< powder intensities of peak clusters
  Powder_Clusters_Tof = -2,  ///< powder F^2 of peak clusters (time of flight)
};

/// F^2 of separate reflections (single crystal or twinned, |INT_DATA_TYPE| below 2): the
/// intensity of a reflection is A^2 + B^2, not a sum over its cluster.
constexpr bool Is_Separate_Reflections(Integrated_Data d) {
  switch (d) {
    case Integrated_Data::Single_Crystal:
    case Integrated_Data::Twinned:
    case Integrated_Data::Twinned_Negative: return true;
    case Integrated_Data::Powder_Clusters:
    case Integrated_Data::Powder_Clusters_Tof: return false;
  }
  return false;
}

/// Intensities of peak clusters, of constant wavelength or time of flight (|INT_DATA_TYPE| 2).
constexpr bool Is_Peak_Clusters(Integrated_Data d) {
  return d == Integrated_Data::Powder_Clusters || d == Integrated_Data::Powder_Clusters_Tof;
}

// ----------------------------------------------------------------------------
// Reflection list of a phase in a pattern (Irf)

// ----------------------------------------------------------------------------

/// Where the reflections of a phase in a pattern come from. Other codes keep their value
/// and match no enumerator.
enum class Reflection_List : std::int32_t {
  Generated = 0,                  ///< generated from the space-group symbol
  Generated_Satellites = -1,      ///< the same with the satellites of the propagation vectors
  File_Multiplicities = 1,        ///< h, k, l and multiplicity read from a file
  File_Intensities = 2,           ///< the same with an intensity
  File_Structure_Factors = 3,     ///< the same with the real and imaginary structure factor
  Integrated = 4,                 ///< integrated intensities (or flipping ratios) read from a file
  Integrated_Partial = -4,        ///< the same with partial structure factors
};

/// Integrated intensities of a file, |Irf| 4.
constexpr bool Is_Integrated_List(Reflection_List r) {
  return r == Reflection_List::Integrated || r == Reflection_List::Integrated_Partial;
}

/// A code given negative: satellites generated, partial structure factors read.
constexpr bool Is_Negative_List(Reflection_List r) { return static_cast<std::int32_t>(r) < 0; }

/// The list whatever the sign of its code (|Irf|).
constexpr Reflection_List List_Of(Reflection_List r) {
  const std::int32_t v = static_cast<std::int32_t>(r);
  return static_cast<Reflection_List>(v < 0 ? -v : v);
}

}  // namespace ks
