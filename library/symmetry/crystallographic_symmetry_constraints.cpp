// crystallographic_symmetry_constraints.cpp
// Constraints on the six components B11, B22, B33, B12, B13, B23 of an anisotropic
// displacement tensor left invariant by a rotation of the site symmetry: which
// components are free, which are zero and which follow another with a fixed factor.
#include <algorithm>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"

namespace orvl {

using namespace symmetry_detail;

namespace {

using Constraint_Matrix = std::array<std::array<int32_t, 6>, 6>;

/// Row r holds the coefficients of component r of R^T B R - B in the six components.
Constraint_Matrix Constraint_Rows(const Int_Matrix_3x3& rm) {
  // R(i,j) with i, j counted from 1, as the rows are written.
  const auto R = [&](int i, int j) { return rm[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)]; };
  Constraint_Matrix m{};
  // Diagonal components: row p from column p of R.
  for (int p = 1; p <= 3; ++p) {
    auto& row = m[static_cast<std::size_t>(p - 1)];
    row = {R(1, p) * R(1, p), R(2, p) * R(2, p), R(3, p) * R(3, p), 2 * R(1, p) * R(2, p), 2 * R(1, p) * R(3, p),
           2 * R(2, p) * R(3, p)};
    row[static_cast<std::size_t>(p - 1)] -= 1;
  }
  // Off-diagonal components (p, q) = (1,2), (1,3), (2,3) in rows 4, 5, 6.
  static constexpr int pairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};
  for (int k = 0; k < 3; ++k) {
    const int p = pairs[k][0], q = pairs[k][1];
    auto& row = m[static_cast<std::size_t>(3 + k)];
    row = {R(1, p) * R(1, q),
           R(2, p) * R(2, q),
           R(3, p) * R(3, q),
           R(1, p) * R(2, q) + R(2, p) * R(1, q),
           R(1, p) * R(3, q) + R(3, p) * R(1, q),
           R(2, p) * R(3, q) + R(3, p) * R(2, q)};
    row[static_cast<std::size_t>(3 + k)] -= 1;
  }
  return m;
}

bool Zero_Row(const Constraint_Matrix& m, std::size_t r) {
  return std::all_of(m[r].begin(), m[r].end(), [](int32_t v) { return v == 0; });
}

bool Zero_Column(const Constraint_Matrix& m, std::size_t c) {
  return std::all_of(m.begin(), m.end(), [c](const auto& row) { return row[c] == 0; });
}

int32_t Non_Zero_Count(const std::array<int32_t, 6>& row) {
  return static_cast<int32_t>(std::count_if(row.begin(), row.end(), [](int32_t v) { return v != 0; }));
}

}  // namespace

void B_Constraints_From_Rotation(const Int_Matrix_3x3& rotation, std::array<int32_t, 6>& Codes,
                                 std::array<float, 6>& Multipliers) {
  Clear_Symmetry_Error();
  const Constraint_Matrix m = Constraint_Rows(rotation);
  Codes.fill(-1);
  Multipliers.fill(0.0f);
  int32_t n = 0;

  // A zero row leaves its component free; the results of rows 5 and 6 are kept back
  // until the zero columns 5 and 6 have been looked at.
  std::array<int32_t, 2> held_code{-1, -1};
  std::array<float, 2> held_multiplier{0.0f, 0.0f};
  for (std::size_t r = 0; r < 6; ++r) {
    if (!Zero_Row(m, r)) continue;
    ++n;
    if (r < 4) {
      Codes[r] = static_cast<int32_t>(r + 1);
      Multipliers[r] = 1.0f;
    } else {
      held_code[r - 4] = static_cast<int32_t>(r + 1);
      held_multiplier[r - 4] = 1.0f;
    }
  }
  // A component that occurs in no equation is free.
  for (std::size_t c = 0; c < 4; ++c) {
    if (Zero_Column(m, c) && Codes[c] == -1) {
      Codes[c] = static_cast<int32_t>(c + 1);
      Multipliers[c] = 1.0f;
      ++n;
    }
  }
  for (std::size_t c = 4; c < 6; ++c) {
    if (Zero_Column(m, c) && !Zero_Row(m, c)) {
      Codes[c] = static_cast<int32_t>(c + 1);
      Multipliers[c] = 1.0f;
      ++n;
    } else {
      Codes[c] = held_code[c - 4];
      Multipliers[c] = held_multiplier[c - 4];
    }
  }
  // An equation with one term forces its component to zero.
  if (n < 6) {
    for (std::size_t r = 0; r < 6; ++r) {
      if (Non_Zero_Count(m[r]) != 1) continue;
      for (std::size_t k = 0; k < 6; ++k) {
        if (m[r][k] != 0 && Codes[k] == -1) {
          Codes[k] = static_cast<int32_t>(k + 1);
          ++n;
          break;
        }
      }
    }
  }
  // An equation with two terms ties one component to the other; a later row may
  // overwrite what an earlier one set.
  if (n < 6) {
    for (std::size_t r = 0; r < 6; ++r) {
      if (Non_Zero_Count(m[r]) != 2) continue;
      std::size_t k = 6, x = 6;
      for (std::size_t c = 0; c < 6; ++c) {
        if (m[r][c] == 0) continue;
        if (k == 6) k = c;
        else x = c;
      }
      const float mk = static_cast<float>(m[r][k]), mx = static_cast<float>(m[r][x]);
      if (Codes[k] != -1) {
        Multipliers[x] = -mk / mx;
        Codes[x] = static_cast<int32_t>(k + 1);
      } else if (Codes[x] == -1) {
        Codes[k] = static_cast<int32_t>(k + 1);
        Multipliers[k] = 1.0f;
        Codes[x] = static_cast<int32_t>(k + 1);
        Multipliers[x] = -mk / mx;
      } else {
        Multipliers[k] = mx / (-mk);
        Codes[k] = static_cast<int32_t>(x + 1);
      }
    }
  }
  if (std::any_of(Codes.begin(), Codes.end(), [](int32_t c) { return c == -1; }))
    Set_Symmetry_Error("Symmetry relations in B Factors are wrong! ");
}

void B_Constraints_From_Text(std::string_view text, std::array<int32_t, 6>& Codes, std::array<float, 6>& Multipliers) {
  Clear_Symmetry_Error();
  Int_Matrix_3x3 r;
  Real_Vector_3 t;
  Read_Sym_Op_Text(text, 1, r, t);
  const bool parse_error = Symmetry_Error();
  const std::string parse_text = Symmetry_Error_Text();
  B_Constraints_From_Rotation(r, Codes, Multipliers);
  // A parse failure stays reported, whatever the derivation found.
  if (parse_error && !Symmetry_Error()) Set_Symmetry_Error(parse_text);
}

}  // namespace orvl
