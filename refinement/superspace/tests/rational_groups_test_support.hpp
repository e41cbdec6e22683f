// Helpers of the tests of the rational groups: exact values, operators and groups from
// symbols, the error text, lines written on a unit, and the fixture that resets the
// module state.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/rational_groups/rational_groups.hpp"

namespace ks {


using orvl::Rational_From_Int8_Pair;

inline RATIONAL Q(std::int64_t n, std::int64_t d = 1) { return Rational_From_Int8_Pair(n, d); }

/// The matrix of a symbol in dimension d (the error state tells whether it was read).
inline Rational_Matrix_Type Mat(const std::string& symb, std::int32_t d, std::int32_t* time = nullptr) {
  Rational_Matrix_Type m(d, d);
  Get_Mat_From_Symb_Op(symb, m, time);
  return m;
}

inline SYMM_OPER_TYPE Op(const std::string& symb) { return Symm_Oper_From_Symb(symb); }

/// Rows of a matrix as exact values, row by row.
inline void Expect_Rows(const Rational_Matrix_Type& m, const std::vector<std::vector<RATIONAL>>& rows) {
  ASSERT_EQ(m.Rows, static_cast<std::int32_t>(rows.size()));
  for (std::int32_t i = 0; i < m.Rows; ++i)
    for (std::int32_t j = 0; j < m.Columns; ++j)
      EXPECT_TRUE(orvl::Rational_Equal(m(i, j), rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]))
          << "(" << i << "," << j << ") = " << m(i, j).Numerator << "/" << m(i, j).Denominator;
}

inline std::string Message() { return orvl::Trim_Text(Rational_Groups_Error_Text()); }

inline SPG_TYPE Build(const std::string& gens, std::string_view code = "xyz") {
  SPG_TYPE g;
  Group_Constructor_Str(gens, g, code);
  return g;
}

/// Lines written on a unit by `write`.
inline std::vector<std::string> Captured(const std::function<void(int)>& write) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("rational_groups_" + std::to_string(::getpid()) + ".txt")).string();
  const int unit = orvl::Find_Free_Unit_Number();
  EXPECT_EQ(orvl::Open_Unit(unit, path, orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
  write(unit);
  orvl::Close_Unit(unit);
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::filesystem::remove(path);
  return lines;
}

/// Sets KESTRANE (the installation folder of the data bases) for the life of the object.
class Kestrane_Scope {
 public:
  explicit Kestrane_Scope(const char* value) {
    if (const char* old = std::getenv("KESTRANE")) saved_ = old;
    setenv("KESTRANE", value, 1);
  }
  ~Kestrane_Scope() {
    if (saved_)
      setenv("KESTRANE", saved_->c_str(), 1);
    else
      unsetenv("KESTRANE");
  }
  Kestrane_Scope(const Kestrane_Scope&) = delete;
  Kestrane_Scope& operator=(const Kestrane_Scope&) = delete;

 private:
  std::optional<std::string> saved_;
};

class Rational_Groups : public ::testing::Test {
 protected:
  void SetUp() override { Init_Rational_Groups(Default_Max_Group_Order); }
  void TearDown() override {
    Init_Rational_Groups(Default_Max_Group_Order);
    orvl::Reset_Tolerance_sp();
  }
};

/// An operator list of the given size: the identity, then the generators.
inline std::vector<SYMM_OPER_TYPE> Work_List(std::int32_t size, const std::vector<std::string>& gens) {
  std::vector<SYMM_OPER_TYPE> ops(static_cast<std::size_t>(size));
  const std::int32_t d = gens.empty() ? 4 : Get_Dimension_From_Symb_Op(gens[0]);
  Allocate_Symm_Oper(d, ops[0]);
  for (std::size_t i = 0; i < gens.size(); ++i) ops[i + 1] = Symm_Oper_From_Symb(gens[i]);
  return ops;
}

}  // namespace ks
