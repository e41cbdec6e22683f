// atom_records_tensor.cpp
// The site symmetry of an atom imposed on a symmetric second-rank tensor: which
// components vanish, are equal, opposite or in the ratio 1:2, with the
// refinement codes and multipliers that keep the constraints.
#include <cmath>
#include <string>

#include "library/atoms/atom_records.hpp"
#include "library/text/file_units.hpp"

namespace orvl {

namespace {

/// A constraint pattern: one letter per component (11, 22, 33, 12, 13, 23);
/// components sharing a letter are tied, "0" fixes a component at zero.
struct Tensor_Pattern {
  std::string letters = "abcdef";
  std::array<float, 6> mult{1, 1, 1, 1, 1, 1};
};

Tensor_Pattern Pattern(const char* letters, std::initializer_list<std::pair<int, float>> multipliers = {}) {
  Tensor_Pattern p;
  p.letters = letters;
  for (int j = 0; j < 6; ++j)
    if (p.letters[j] == '0') p.mult[j] = 0.0f;
  for (const auto& [j, m] : multipliers) p.mult[j] = m;
  return p;
}

// Component positions in the order 11, 22, 33, 12, 13, 23.
constexpr int C12 = 3, C13 = 4, C23 = 5;

/// The first matching rule of the classification tree of the signature.
Tensor_Pattern Classify(const std::array<int64_t, 6>& s) {
  const int64_t s11 = s[0], s22 = s[1], s33 = s[2], s12 = s[3], s13 = s[4], s23 = s[5];
  if (s11 == s22) {
    if (s33 != s11) {
      if (s12 == 0 && s13 == 0 && s23 == 0) return Pattern("aac000");
      if (s13 == s23 && s13 != 0) return Pattern("aacdee");
      if (s13 == 0 && s23 == 0) return s12 == s11 / 2 ? Pattern("aaca00", {{C12, 0.5f}}) : Pattern("aacd00");
      if (s23 == -s13) return Pattern("aacdee", {{C23, -1.0f}});
      return Pattern("abcdef");
    }
    if (s12 == s13 && s13 == s23) return s12 != 0 ? Pattern("aaaddd") : Pattern("aaa000");
    if (s13 == -s12 && s23 == -s12) return Pattern("aaaddd", {{C13, -1.0f}, {C23, -1.0f}});
    if (s13 == -s12 && s23 == s12) return Pattern("aaaddd", {{C13, -1.0f}});
    if (s13 == s12 && s23 == -s12) return Pattern("aaaddd", {{C23, -1.0f}});
    return Pattern("abcdef");
  }
  if (s33 != s11 && s33 != s22) {
    if (s12 == 0 && s13 == 0) return s23 != 0 ? Pattern("abc00f") : Pattern("abc000");
    if (s13 == 0 && s23 == 0) {
      if (s12 == s11 / 2) return Pattern("abca00", {{C12, 0.5f}});
      if (s12 == s22 / 2) return Pattern("abcb00", {{C12, 0.5f}});
      return Pattern("abcd00");
    }
    if (s12 == 0 && s23 == 0) return Pattern("abc0e0");
    if (s12 == s11 / 2 && s13 == 0) return Pattern("abca0f", {{C12, 0.5f}});
    if (s12 == s22 / 2 && s23 == 0) return Pattern("abcbe0", {{C12, 0.5f}});
    if (s12 == s22 / 2 && s13 == s23 / 2) return Pattern("abcbff", {{C12, 0.5f}, {C13, 0.5f}});
    if (s12 == s11 / 2 && s23 == s13 / 2) return Pattern("abcaee", {{C12, 0.5f}, {C23, 0.5f}});
    return Pattern("abcdef");
  }
  if (s22 == s33) {
    if (s13 == s12 && s12 != 0) return Pattern("abbddf");
    if (s13 == 0 && s12 == 0) return s23 != 0 ? Pattern("abb00f") : Pattern("abb000");
    if (s13 == -s12) return Pattern("abbddf", {{C13, -1.0f}});
    return Pattern("abcdef");
  }
  // s33 = s11, s22 different
  if (s23 == s12 && s12 != 0) return Pattern("abaded");
  if (s23 == 0 && s12 == 0) return s13 != 0 ? Pattern("aba0e0") : Pattern("aba000");
  if (s23 == -s12) return Pattern("abaded", {{C23, -1.0f}});
  return Pattern("abcdef");
}

/// The component a tied one follows: the first with its letter and multiplier 1.
int Partner(const Tensor_Pattern& p, int j) {
  for (int k = 0; k < 6; ++k)
    if (p.letters[k] == p.letters[j] && p.mult[k] == 1.0f) return k;
  return j;
}

using Matrix3 = Matrix_3<double>;

/// T0 summed with R T0 Rt over the stabilizer operators after the identity.
Matrix3 Test_Tensor(const Space_Group_Type& group, std::span<const int32_t> stabilizer) {
  const Matrix3 t0 = {{{17, 7, 3}, {7, 13, 5}, {3, 5, 11}}};
  Matrix3 tot = t0;
  for (std::size_t n = 1; n < stabilizer.size(); ++n) {
    const int32_t op = stabilizer[n];
    if (op < 1 || op > static_cast<int32_t>(group.Sym_Ops.size())) continue;
    const auto& r = group.Sym_Ops[Slot(op)].Rotation;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double v = 0.0;
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) v += r[i][k] * t0[k][l] * r[j][l];
        tot[i][j] += v;
      }
  }
  return tot;
}

}  // namespace

void Get_Tensor_Codes(const Atom_Vector& position, std::array<float, 6>& values, const Space_Group_Type& group,
                      int32_t& counter, std::array<int32_t, 6>& codes, std::array<float, 6>& multipliers,
                      std::optional<int32_t> stabilizer_count, std::optional<std::span<const int32_t>> stabilizer,
                      std::optional<int32_t> unit) {
  // 1. Components marked to refine by a multiplier get the next code numbers.
  std::array<float, 6> c{};
  for (int j = 0; j < 6; ++j) {
    c[j] = static_cast<float>(codes[j]);
    if (c[j] < 1.0f && std::fabs(multipliers[j]) > 0.01f) c[j] = static_cast<float>(++counter);
  }
  // 2. The stabilizer, given or computed.
  std::vector<int32_t> ops;
  if (stabilizer_count && stabilizer) {
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(*stabilizer_count, 0)), stabilizer->size());
    ops.assign(stabilizer->begin(), stabilizer->begin() + static_cast<long>(n));
  } else {
    int32_t order = 0;
    std::vector<Real_Vector_3> translations;
    Site_Stabilizer(position, group, order, ops, translations);
    ops.resize(static_cast<std::size_t>(std::max(order, 0)));
  }
  // 3-5. The signature of the symmetrised test tensor and its pattern.
  const Matrix3 tot = Test_Tensor(group, ops);
  auto sig = [&](int i, int j) { return static_cast<int64_t>(std::llround(1000.0 * tot[i][j])); };
  const std::array<int64_t, 6> s = {sig(0, 0), sig(1, 1), sig(2, 2), sig(0, 1), sig(0, 2), sig(1, 2)};
  const Tensor_Pattern p = Classify(s);
  // 6-7. Values, codes and multipliers after the pattern.
  std::array<float, 6> v = values;
  for (int j = 0; j < 6; ++j) {
    if (p.letters[j] == '0') {
      v[j] = 0.0f;
      c[j] = 0.0f;
      continue;
    }
    const int k = Partner(p, j);
    if (k != j) {
      v[j] = values[k] * p.mult[j];
      c[j] = c[k];
    }
  }
  values = v;
  multipliers = p.mult;
  for (int j = 0; j < 6; ++j)
    codes[j] = (std::fabs(p.mult[j]) < 0.01f || p.letters[j] == '0') ? 0 : Nint(c[j]);
  // 8. Report.
  if (!unit) return;
  Unit_Write(*unit, "(a,6i5)", "     Codes on TensVal       :  ", codes);
  std::vector<std::string> letters;
  for (char l : p.letters) letters.emplace_back(1, l);
  Unit_Write(*unit, "(a,6(a,1x),6f7.3)", "     Codes and multipliers:  ", letters, p.mult);
  Write_Record(*unit, "     Tensor_TOT matrix:  ");
  for (int i = 0; i < 3; ++i)
    Unit_Write(*unit, "(a,3f12.4)", std::string(22, ' '), std::array<float, 3>{static_cast<float>(tot[i][0]),
                                                                                 static_cast<float>(tot[i][1]),
                                                                                 static_cast<float>(tot[i][2])});
}

}  // namespace orvl
