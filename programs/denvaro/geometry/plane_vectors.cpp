// plane_vectors.cpp
// Lattice vectors of a plane, the Cartesian frame of the plane, and angles between vectors.
#include "programs/denvaro/geometry/plane_vectors.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"

namespace dv {

using namespace orvl;

namespace {

// Third vectors tried, in this order, to complete a right-handed basis with a1 and a2.
constexpr std::array<Cell_Vector, 16> Trial_Third_Vectors{{{1, 0, 0},
                                                           {0, 1, 0},
                                                           {0, 0, 1},
                                                           {1, 1, 0},
                                                           {1, 0, 1},
                                                           {0, 1, 1},
                                                           {-1, 1, 0},
                                                           {-1, 0, 1},
                                                           {0, -1, 1},
                                                           {1, 1, 1},
                                                           {-1, 1, 1},
                                                           {1, -1, 1},
                                                           {1, 1, -1},
                                                           {-1, -1, 1},
                                                           {-1, 1, -1},
                                                           {1, -1, -1}}};

Cell_Vector As_Real(const Cell_Int_Vector& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// Computes m times v with v as a column, the convention in which Plane_Cartesian_Frame fills its
// matrix.
Cell_Vector Times(const Cell_Matrix& m, const Cell_Vector& v) {
  Cell_Vector r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i] += m[i][j] * v[j];
  return r;
}

// The loop bound nint(w / |a|) + 1; none when the quotient is not a usable number.
bool Loop_Bound(float w, float length, int64_t& k) {
  const float q = w / length;
  // The negated first test also refuses nan, and the second refuses infinity and huge quotients,
  // so lround only receives a number it can represent.
  if (!(q >= 0.0f) || !(q < static_cast<float>(Max_Plane_Candidates))) return false;
  // For w = 10 and a length of 4 the quotient 2.5 rounds to 3 and the bound is 4; the extra one
  // widens the range beyond the rounded quotient.
  k = std::lround(q) + 1;
  return true;
}

}  // namespace

// Fills m so that m times a vector's lattice components gives Cartesian ones, with a1 along x and
// a2 in the xy plane on the side of positive y. a1 and a2 must not be parallel, since sin_g is a
// divisor below; Plane_Lattice_Vectors checks this before the call.
void Plane_Cartesian_Frame(const Cell_Vector& a1, const Cell_Vector& a2, const Cell_Type& cell, Cell_Matrix& m,
                           bool direct) {
  const Cell_Matrix& gm = direct ? cell.GD : cell.GR;
  const Real_Matrix_Type g(gm);
  const float n1 = Norm_With_MetricR(a1, g), n2 = Norm_With_MetricR(a2, g);
  const float cos_g = Scalar_With_MetricR(a1, a2, g) / (n1 * n2);
  // The cap at 1 keeps rounding from putting a negative number under the root.
  const float sin_g = std::sqrt(1.0f - std::min(1.0f, cos_g * cos_g));
  Cell_Vector a3 = Trial_Third_Vectors.back();
  float t = Triple_ProductR(a1, a2, a3);
  for (const Cell_Vector& trial : Trial_Third_Vectors) {
    // A triple product near zero means the trial lies in the plane of a1 and a2 and cannot
    // complete a basis. For integer vectors that are not parallel, one of the three unit axes
    // already passes, because the products are then the components of their cross product.
    const float tt = Triple_ProductR(a1, a2, trial);
    if (tt > 0.1f) {
      a3 = trial;
      t = tt;
      break;
    }
    if (tt < -0.1f) {
      // A negative product means a left-handed set, so the trial is reversed. With a1 = (0, 1, 0)
      // and a2 = (1, 0, 0) the trial (0, 0, 1) gives -1, and a3 becomes (0, 0, -1) with t = 1.
      a3 = {-trial[0], -trial[1], -trial[2]};
      t = -tt;
      break;
    }
  }
  const float n3 = Norm_With_MetricR(a3, g);
  const float cos_b = Scalar_With_MetricR(a1, a3, g) / (n1 * n3);
  // The numerator is the volume spanned by the three vectors; divided by the area of the a1, a2
  // face it is the height of a3 above the plane, and divided by n3 it is that height as a fraction
  // of a3's length.
  const float d = std::fabs(t) * std::sqrt(Determ_3x3R(gm)) / (sin_g * n1 * n2 * n3);
  // Columns: the Cartesian components of a1, a2 and a3.
  const Cell_Matrix f{{{n1, n2 * cos_g, n3 * cos_b},
                       {0.0f, n2 * sin_g, n3 * std::sqrt(std::max(0.0f, 1.0f - cos_b * cos_b - d * d))},
                       {0.0f, 0.0f, n3 * d}}};
  const Cell_Matrix l{{a1, a2, a3}};
  const Cell_Matrix l_inv = Invert_3x3_Cofactor(l);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0.0f;
      // The rows of l are the basis vectors, while f holds them as columns, so the inverse is
      // needed transposed; hence l_inv[j][k] and not l_inv[k][j]. For a vector i a1 + j a2 the
      // third column of f drops out and its z is zero up to rounding.
      for (int k = 0; k < 3; ++k) s += f[i][k] * l_inv[j][k];
      m[i][j] = s;
    }
}

// Tries the combinations i a1 + j a2 within the two loop bounds and keeps those no longer than w.
// The list is emptied first, so false always comes with an empty list; true means the search ran,
// even if nothing was kept.
bool Plane_Lattice_Vectors(const Cell_Int_Vector& a1, const Cell_Int_Vector& a2, float limit, const Cell_Type& cell,
                           Plane_Vector_List& list, bool direct) {
  list = Plane_Vector_List{};
  // Parallel basis vectors span no plane (and would list each vector many times).
  if (!(limit > 0.0f) || Cross_ProductI(a1, a2) == Cell_Int_Vector{}) return false;
  Cell_Matrix m{};
  Plane_Cartesian_Frame(As_Real(a1), As_Real(a2), cell, m, direct);
  const Real_Matrix_Type g(direct ? cell.GD : cell.GR);
  // A d-spacing is the inverse of a reciprocal length, so a dmin of 0.5 allows reciprocal vectors
  // up to length 2.
  const float w = direct ? limit : 1.0f / limit;
  int64_t k1 = 0, k2 = 0;
  if (!Loop_Bound(w, Norm_With_MetricI(a1, g), k1) || !Loop_Bound(w, Norm_With_MetricI(a2, g), k2)) return false;
  // Counts the pairs (i, j) without the zero vector before any work is done: bounds of 2 and 2
  // give 5 * 5 - 1 = 24.
  if ((2 * k1 + 1) * (2 * k2 + 1) - 1 > Max_Plane_Candidates) return false;
  for (int64_t i = -k1; i <= k1; ++i)
    for (int64_t j = -k2; j <= k2; ++j) {
      if (i == 0 && j == 0) continue;
      Cell_Int_Vector v{};
      for (int c = 0; c < 3; ++c) v[c] = static_cast<int32_t>(i * a1[c] + j * a2[c]);
      // The coprime test leaves one vector per direction and sense: with a1 = (1, 0, 0) the
      // multiple (2, 0, 0) is dropped.
      if (!Is_Coprime_Vector(v) || !(Norm_With_MetricI(v, g) <= w)) continue;
      // The three arrays are filled together, so one index refers to the same vector in each of
      // them.
      list.Vec_Uvw.push_back(v);
      const Cell_Vector cart = Times(m, As_Real(v));
      list.Vec_Cart.push_back(cart);
      list.Vec_Length.push_back(std::sqrt(cart[0] * cart[0] + cart[1] * cart[1] + cart[2] * cart[2]));
    }
  list.Nvec = static_cast<int32_t>(list.Vec_Uvw.size());
  return true;
}

// The lengths come from the caller and must not be zero. For u = (1, 0, 0) and v = (1, 1, 0) with
// lengths 1 and 1.41421 the cosine is 0.70711 and the angle 45 degrees. If the spans differ in
// size, the surplus components are ignored.
float Angle_Cart_Vectors(std::span<const float> u, float lu, std::span<const float> v, float lv) {
  float dot = 0.0f;
  for (std::size_t i = 0; i < std::min(u.size(), v.size()); ++i) dot += u[i] * v[i];
  return Acos_Deg_sp(std::clamp(dot / lu / lv, -1.0f, 1.0f));
}

}  // namespace dv
