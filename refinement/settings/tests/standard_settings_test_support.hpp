// Helpers of the tests of the standard-settings module: exact values, matrices from rows,
// groups from generator symbols and the module state reset around each test.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "refinement/settings/standard_settings.hpp"
#include "refinement/rational_groups/rational_groups.hpp"

namespace ks {

inline RATIONAL Q(std::int64_t n, std::int64_t d = 1) { return orvl::Rational_From_Int8_Pair(n, d); }

/// A 3 x 3 matrix of integers given row by row.
inline Rational_Matrix_Type M3(const std::vector<std::vector<std::int64_t>>& rows) {
  Rational_Matrix_Type m(3, 3);
  for (std::int32_t i = 0; i < 3; ++i)
    for (std::int32_t j = 0; j < 3; ++j) m(i, j) = Q(rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
  return m;
}

/// Columns of exact 3-vectors.
inline Rational_Matrix_Type Columns(const std::vector<std::vector<RATIONAL>>& cols) {
  Rational_Matrix_Type m(3, static_cast<std::int32_t>(cols.size()));
  for (std::size_t j = 0; j < cols.size(); ++j)
    for (std::int32_t i = 0; i < 3; ++i) m(i, static_cast<std::int32_t>(j)) = cols[j][static_cast<std::size_t>(i)];
  return m;
}

inline bool Same_Vector(std::span<const RATIONAL> a, const std::vector<RATIONAL>& b) {
  return orvl::Rational_Vectors_Equal(a, b);
}

inline SPG_TYPE Build(const std::string& gens) {
  SPG_TYPE g;
  Group_Constructor_Str(gens, g);
  EXPECT_FALSE(Rational_Groups_Error()) << gens << ": " << Rational_Groups_Error_Text();
  return g;
}

class Standard_Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    Init_Rational_Groups(Default_Max_Group_Order);
    Clear_Standard_Settings_Error();
  }
  void TearDown() override { orvl::Reset_Tolerance_sp(); }
};

}  // namespace ks
