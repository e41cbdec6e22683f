// Tests of the action of symmetry operators on magnetic moments: every rotation of m-3m
// with and without time reversal against the table that tools/axial_rotation/axial_table.py
// builds from det(R) and the time-reversal sign.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "refinement/export/axial_rotation.hpp"

namespace ks {
namespace {

TEST(Axial_Rotation, MatchesTheTableOfCubicRotations) {
  std::ifstream in(std::string(ORVL_SOURCE_DIR) + "/refinement/export/tests/data/axial_rotation_table.txt");
  ASSERT_TRUE(in.good());
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    orvl::Sym_Op_Type op;
    for (auto& r : op.Rotation)
      for (auto& e : r) s >> e;
    int p = 0;
    std::string text;
    s >> p >> text;
    EXPECT_EQ(AXIAL_ROTATION(op, p), text) << line;
    ++rows;
  }
  EXPECT_EQ(rows, 96);
}

TEST(Axial_Rotation, ShortBufferIsCutAndOnlyLettersChange) {
  orvl::Sym_Op_Type op;
  op.Rotation = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  op.Translation = {0.5f, 0.0f, 0.0f};  // never written: the moment text has no translation
  EXPECT_EQ(AXIAL_ROTATION(op, 1), "-u,v,-w");
  EXPECT_EQ(AXIAL_ROTATION(op, 1, 4), "-u,v");
}

}  // namespace
}  // namespace ks
