// standard_settings_primitive.cpp
// A primitive basis of a group with centring translations: the (P,0) matrix.
#include <array>
#include <iostream>

#include "library/text/fixed_text.hpp"
#include "refinement/settings/standard_settings.hpp"
#include "refinement/settings/standard_settings_internal.hpp"

namespace ks {

using namespace standard_settings_detail;

namespace {

using V3 = std::array<RATIONAL, 3>;

struct Candidate_Type {
  V3 Vector;
  RATIONAL Length2;  // plain sum of the squares of the fractional components
};

/// Whether column j of t is a translation other than zero (a column of another length
/// than three always counts as non-zero).
bool Non_Zero_Translation(const Rational_Matrix_Type& t, std::int32_t j) {
  static const V3 zero = {Q(0), Q(0), Q(0)};
  return !orvl::Rational_Vectors_Equal(t.Column(j), zero);
}

void Add_Translations(const Rational_Matrix_Type& t, std::int32_t n, std::vector<V3>& list) {
  for (std::int32_t j = 0; j < std::min(n, t.Columns); ++j) {
    if (!Non_Zero_Translation(t, j)) continue;
    V3 v{};
    for (std::int32_t i = 0; i < 3 && i < t.Rows; ++i) v[static_cast<std::size_t>(i)] = t(i, j);
    list.push_back(v);
  }
}

/// The shortest vector along each direction of the lattice translations and of their
/// variants shifted by a unit vector where a component is fractional, sorted by length.
/// The list grows as needed: translations that do not form a closed set can give more
/// directions than the usual eight per translation.
std::vector<Candidate_Type> Candidates(const std::vector<V3>& translations) {
  std::vector<Candidate_Type> table;
  table.reserve(10 * translations.size() + 3);
  for (const V3& v : translations)
    for (std::int64_t s1 = 0; s1 <= 1; ++s1)
      for (std::int64_t s2 = 0; s2 <= 1; ++s2)
        for (std::int64_t s3 = 0; s3 <= 1; ++s3) {
          const std::array<std::int64_t, 3> s = {s1, s2, s3};
          bool skip = false;
          for (std::size_t c = 0; c < 3; ++c) skip = skip || (s[c] == 1 && v[c].Numerator == 0);
          if (skip) continue;
          V3 t{};
          for (std::size_t c = 0; c < 3; ++c)
            t[c] = Q(v[c].Numerator - s[c] * v[c].Denominator, v[c].Denominator);
          const RATIONAL q = orvl::Rational_Dot_Product(t, t);
          bool found = false;
          for (Candidate_Type& e : table)
            if (orvl::Rational_Vectors_Collinear(e.Vector, t, 3)) {
              if (orvl::Rational_Less(q, e.Length2)) e = {t, q};
              found = true;
              break;
            }
          if (!found) table.push_back({t, q});
        }
  // Bubble passes keep the order of entries of equal length.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t k = 0; k + 1 < table.size(); ++k)
      if (orvl::Rational_Greater(table[k].Length2, table[k + 1].Length2)) {
        std::swap(table[k], table[k + 1]);
        swapped = true;
      }
  }
  table.push_back({{Q(1), Q(0), Q(0)}, Q(1)});
  table.push_back({{Q(0), Q(1), Q(0)}, Q(1)});
  table.push_back({{Q(0), Q(0), Q(1)}, Q(1)});
  return table;
}

/// Whether every operator of g has an integral rotation block in the basis p.
bool Integral_In_Basis(const SPG_TYPE& g, const Rational_Matrix_Type& p, const Rational_Matrix_Type& pinv) {
  const std::int32_t multip = std::min(g.Multip, static_cast<std::int32_t>(g.Op.size()));
  for (std::int32_t i = 0; i < multip; ++i) {
    const Rational_Matrix_Type w = Rotation_Block(g.Op[static_cast<std::size_t>(i)].Matrix);
    if (!orvl::Rational_Is_Integer_Matrix(orvl::Rational_Matrix_Product(pinv, orvl::Rational_Matrix_Product(w, p))))
      return false;
  }
  return true;
}

}  // namespace

void Get_P_Matrix(const SPG_TYPE& g, Rational_Matrix_Type& p, bool anti, bool verbose) {
  Clear_Standard_Settings_Error();
  if (verbose) {
    std::cout << "         => Constructing (P,0) matrix....\n";
    std::cout << "            This matrix transforms the original basis in a primitive basis\n";
  }
  std::vector<V3> translations;
  Add_Translations(g.Centring_Translations, g.Num_Lat, translations);
  if (anti) Add_Translations(g.Anti_Translations, g.Num_aLat, translations);
  if (translations.empty()) {
    if (verbose) std::cout << "            The basis is already primitive\n";
    p = orvl::Rational_Unit_Matrix(3);
    return;
  }
  const RATIONAL n_points = Q(g.Num_Lat + 1 + (anti ? g.Num_aLat : 0));
  const std::vector<Candidate_Type> table = Candidates(translations);
  const auto n = static_cast<std::int32_t>(table.size());
  p = Rational_Matrix_Type(3, 3);
  bool accepted = false;
  for (std::int32_t i = 0; i < n && !accepted; ++i)
    for (std::int32_t j = i + 1; j < n && !accepted; ++j)
      for (std::int32_t k = j + 1; k < n && !accepted; ++k) {
        const std::array<std::int32_t, 3> cols = {i, j, k};
        for (std::int32_t c = 0; c < 3; ++c)
          for (std::int32_t r = 0; r < 3; ++r)
            p(r, c) = table[static_cast<std::size_t>(cols[static_cast<std::size_t>(c)])].Vector[static_cast<std::size_t>(r)];
        // A singular triple has a zero determinant and is passed over before any inverse.
        RATIONAL d = orvl::Rational_Determinant(p);
        if (d == 0) continue;
        if (!orvl::Rational_Equal(orvl::Rational_Abs(orvl::Rational_Divide(Q(1), d)), n_points)) continue;
        if (d < 0)
          for (std::int32_t r = 0; r < 3; ++r) p(r, 0) = orvl::Rational_Negate(p(r, 0));
        Rational_Matrix_Type pinv;
        orvl::Rational_Gauss_Jordan_Inverse(p, pinv);
        accepted = Integral_In_Basis(g, p, pinv);
      }
  if (!accepted) {
    p = orvl::Rational_Unit_Matrix(3);
    Set_Standard_Settings_Error("Error in Get_P_Matrix subroutine. A primitive basis cannot be found");
    return;
  }
  if (verbose)
    std::cout << "            Original setting --> Primitive setting transformation: " << Setting_Symbol(p) << '\n';
}

}  // namespace ks
