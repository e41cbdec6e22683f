// magnetic_test_support.hpp
// Scratch files, the capture of what a routine writes on a unit, and the check
// that a magnetic group's operators form a group, shared by the tests of the
// magnetic module and of its file readers.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/file_units.hpp"

namespace orvl::magnetic_test {

inline constexpr Int_Matrix_3x3 I3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

/// The data base is read from the project's Databases folder.
inline void Use_Database() { setenv("KESTRANE", ORVL_SOURCE_DIR, 1); }

/// A scratch file name of its own for each test and process.
inline std::string Scratch(const std::string& tag) {
  return ::testing::TempDir() + "/magnetic_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
         tag + "_" + std::to_string(::getpid()) + ".txt";
}

inline std::vector<std::string> Read_Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) lines.push_back(line);
  return lines;
}

/// What `write` writes on a unit, line by line.
template <class F>
std::vector<std::string> Written(F write) {
  const std::string path = Scratch("unit");
  const int32_t unit = Find_Free_Unit_Number();
  EXPECT_EQ(Open_Unit(unit, path, Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  write(unit);
  Close_Unit(unit);
  auto lines = Read_Lines(path);
  std::remove(path.c_str());
  return lines;
}

inline std::size_t Find_Line(const std::vector<std::string>& lines, const std::string& start, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].rfind(start, 0) == 0) return i;
  return lines.size();
}

inline int32_t Det(const Int_Matrix_3x3& a) { return Determ_3x3I(a); }

inline Int_Matrix_3x3 Scaled(const Int_Matrix_3x3& r, int32_t f) {
  Int_Matrix_3x3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = f * r[i][j];
  return m;
}

inline Int_Matrix_3x3 Mul(const Int_Matrix_3x3& a, const Int_Matrix_3x3& b) {
  Int_Matrix_3x3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

/// Rotation, translation in 48ths modulo whole cells, and sign: the key of an operator
/// modulo lattice translations of the primitive cell.
using Op_Key = std::tuple<Int_Matrix_3x3, std::array<int32_t, 3>, int32_t>;

inline Op_Key Key_Of(const Int_Matrix_3x3& r, const Real_Vector_3& t, float phase) {
  std::array<int32_t, 3> k{};
  for (int i = 0; i < 3; ++i) {
    int32_t v = static_cast<int32_t>(std::lround(t[i] * 48.0f)) % 48;
    k[i] = v < 0 ? v + 48 : v;
  }
  return {r, k, phase > 0 ? 1 : -1};
}

/// The operators of a group form a group: identity first, moment parts det(R) R times the
/// sign, all distinct and closed under products (modulo whole translations).
inline void Expect_Magnetic_Group(const Magnetic_Space_Group_Type& g, const std::string& what) {
  ASSERT_EQ(g.Sym_Ops.size(), static_cast<std::size_t>(g.Multiplicity)) << what;
  ASSERT_EQ(g.MSym_Ops.size(), g.Sym_Ops.size()) << what;
  ASSERT_GE(g.Multiplicity, 1) << what;
  EXPECT_EQ(g.Sym_Ops[0].Rotation, I3) << what;
  EXPECT_EQ(g.MSym_Ops[0].Phase, 1.0f) << what;
  std::set<Op_Key> keys;
  for (std::size_t i = 0; i < g.Sym_Ops.size(); ++i) {
    const auto& op = g.Sym_Ops[i];
    const auto& m = g.MSym_Ops[i];
    ASSERT_TRUE(m.Phase == 1.0f || m.Phase == -1.0f) << what << " op " << i + 1;
    EXPECT_EQ(m.Rot, Scaled(op.Rotation, Det(op.Rotation) * static_cast<int32_t>(m.Phase))) << what << " op " << i + 1;
    keys.insert(Key_Of(op.Rotation, op.Translation, m.Phase));
  }
  ASSERT_EQ(keys.size(), g.Sym_Ops.size()) << what << ": repeated operators";
  for (std::size_t i = 0; i < g.Sym_Ops.size(); ++i)
    for (std::size_t j = 0; j < g.Sym_Ops.size(); ++j) {
      const auto& a = g.Sym_Ops[i];
      const auto& b = g.Sym_Ops[j];
      Real_Vector_3 t{};
      for (int r = 0; r < 3; ++r) {
        t[r] = a.Translation[r];
        for (int c = 0; c < 3; ++c) t[r] += static_cast<float>(a.Rotation[r][c]) * b.Translation[c];
      }
      const float s = g.MSym_Ops[i].Phase * g.MSym_Ops[j].Phase;
      if (!keys.count(Key_Of(Mul(a.Rotation, b.Rotation), t, s))) {
        ADD_FAILURE() << what << ": product of operators " << i + 1 << " and " << j + 1 << " is missing";
        return;
      }
    }
}

inline Magnetic_Space_Group_Type Database_Group(const std::string& id) {
  Use_Database();
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Group_From_Database(id, "", g);
  EXPECT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  return g;
}

}  // namespace orvl::magnetic_test
