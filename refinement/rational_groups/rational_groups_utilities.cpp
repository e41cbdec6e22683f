// rational_groups_utilities.cpp
// Operator utilities: the matrix of one operator with its time inversion, and the sums
// of test vectors under the rotations of a reduced set (non-zero only along directions
// that every rotation of the set leaves invariant).
#include <algorithm>

#include "library/text/file_units.hpp"
#include "refinement/rational_groups/rational_groups.hpp"
#include "refinement/rational_groups/rational_groups_internal.hpp"

namespace ks {

using rational_groups_detail::Int_Field;

void Write_Oper_Matrix(const SYMM_OPER_TYPE& op, int unit) {
  const std::int32_t n = op.Matrix.Rows;
  for (std::int32_t i = 0; i < n; ++i) {
    std::string line;
    for (std::int32_t j = 0; j < op.Matrix.Columns; ++j) {
      const std::string text = orvl::Rational_To_Text(op.Matrix(i, j)).substr(0, 8);
      // An A8 field: a shorter item right-justified, a longer one cut to its first 8.
      const std::string item = orvl::Trim_Text(text) + " ";
      line += item.size() < 8 ? std::string(8 - item.size(), ' ') + item : item.substr(0, 8);
    }
    if (i == n / 2) line += "  time_inv=" + Int_Field(op.Time_Inv, 2);
    orvl::Write_Record(unit, line);
  }
}

void Sum_Rotated_Test_Vectors(const SPG_TYPE& group, orvl::Real_Matrix_Type& sums) {
  static constexpr float vectors[6][3] = {{0.1234f, 0.4532f, 0.7512f}, {0.0f, 0.4532f, 0.7512f},
                                          {0.1234f, 0.0f, 0.7512f},    {0.1234f, 0.4532f, 0.5f},
                                          {0.5f, 0.4532f, 0.5f},       {0.3333f, 0.5f, 0.6666f}};
  sums = orvl::Real_Matrix_Type(3, 6, 0.0f);
  const std::int32_t count = std::min<std::int32_t>(group.NumOps, static_cast<std::int32_t>(group.Op.size()));
  for (std::int32_t k = 0; k < count; ++k) {
    const Rational_Matrix_Type& m = group.Op[static_cast<std::size_t>(k)].Matrix;
    if (m.Rows < 3 || m.Columns < 3) continue;
    float rot[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) rot[r][c] = orvl::Rational_To_Real(m(r, c));
    for (int j = 0; j < 6; ++j)
      for (int c = 0; c < 3; ++c) {
        float s = 0.0f;
        for (int r = 0; r < 3; ++r) s += vectors[j][r] * rot[r][c];
        sums(c, j) += s;
      }
  }
}

}  // namespace ks
