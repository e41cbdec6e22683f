// Helpers shared by the reference tests of the rational groups and of the standard
// settings: the rows of a pinned fixture, the magnetic data base read from the source tree,
// and a magnetic group of the data base built from its operators and lattice vectors.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "library/metrics/magnetic_group_data.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/rational_groups/rational_groups.hpp"
#include "refinement/rational_groups/rational_groups_internal.hpp"

namespace ks::test_support {

inline std::vector<std::string> Split(const std::string& s, const std::string& sep) {
  return ks::rational_groups_detail::Split_At(s, sep);
}

/// The rows of a fixture of the test data folder, fields split at " | "; '#' lines skipped.
inline std::vector<std::vector<std::string>> Fixture(const std::string& name) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/" + name);
  EXPECT_TRUE(in) << name;
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    rows.push_back(Split(line, " | "));
  }
  return rows;
}

/// The magnetic data base read from the source tree, KESTRANE restored afterwards.
inline void Read_Data_Base() {
  const char* old = std::getenv("KESTRANE");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  orvl::Read_Magnetic_Database();
  if (saved)
    setenv("KESTRANE", saved->c_str(), 1);
  else
    unsetenv("KESTRANE");
}

/// The operator symbols (time inversion last) of group g of the magnetic data base, its
/// lattice vectors after them; groups of the trigonal and hexagonal families refer to the
/// hexagonal point operators.
inline std::vector<std::string> Data_Base_Generators(std::size_t g) {
  const std::int32_t n = orvl::BNS_Number_Parts[g][0];
  const bool hexagonal = n >= 143 && n <= 194;
  std::vector<std::string> gens;
  for (std::int32_t k = 0; k < orvl::Operator_Count[g]; ++k) {
    const auto op = static_cast<std::size_t>(k);
    const auto point = static_cast<std::size_t>(orvl::BNS_Op_Point[g][op] - 1);
    const std::string rot = orvl::Trim_Text(hexagonal ? orvl::Hex_PointOp_Xyz[point] : orvl::PointOp_Xyz[point]);
    const auto& t = orvl::BNS_Op_Translation[g][op];
    const std::int32_t den = orvl::BNS_Op_Denominator[g][op];
    std::vector<std::string> comps = Split(rot, ",");
    for (std::size_t i = 0; i < 3; ++i)
      if (t[i] != 0) comps[i] += (t[i] > 0 ? "+" : "") + std::to_string(t[i]) + "/" + std::to_string(den);
    gens.push_back(comps[0] + "," + comps[1] + "," + comps[2] + "," +
                   std::to_string(orvl::BNS_Op_Time_Inversion[g][op]));
  }
  for (std::int32_t k = 0; k < orvl::BNS_Lattice_Count[g]; ++k) {
    const auto& v = orvl::BNS_Lattice_Vector[g][static_cast<std::size_t>(k)];
    const std::int32_t den = orvl::BNS_Lattice_Denominator[g][static_cast<std::size_t>(k)];
    std::string s;
    for (std::size_t i = 0; i < 3; ++i)
      s += std::string(i ? "," : "") + "xyz"[i] + "+" + std::to_string(v[i]) + "/" + std::to_string(den);
    gens.push_back(s + ",1");
  }
  return gens;
}

}  // namespace ks::test_support
