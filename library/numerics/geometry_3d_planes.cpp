// geometry_3d_planes.cpp
// Volumes of convex polyhedra, barycentres, circle and sphere centres, and
// the weighted best plane through points with its uncertainties.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/numerics/geometry_3d_internal.hpp"

namespace orvl {


namespace {

// Smallest positive normal float. Fit_Plane treats second moments up to this size as zero, meaning
// the points have no spread along that axis.
constexpr float Tiny = 1.17549435e-38f;

// Turns a caller's signed count into a loop bound that cannot run past the span: Count(-2, 5) is 0
// and Count(8, 5) is 5.
std::size_t Count(int32_t n, std::size_t available) {
  return std::min(static_cast<std::size_t>(std::max(n, 0)), available);
}

// Solution of the 3x3 system with rows m by Cramer's rule; empty when |det| <= 1e-4.
std::optional<Real_Vector_3> Cramer(const Real_Matrix_3x3& m, const Real_Vector_3& r) {
  // The limit on |det| is absolute, so the result depends on how the caller scales the rows.
  // Callers must test for the empty result before using it.
  const float det = Determ_3x3R(m);
  if (std::abs(det) <= 1.0e-4f) return std::nullopt;
  Real_Vector_3 x{};
  for (int i = 0; i < 3; ++i) {
    Real_Matrix_3x3 mi = m;
    // Column i is replaced by the right-hand side in a fresh copy of m, so the columns changed for
    // earlier unknowns do not carry over.
    for (int k = 0; k < 3; ++k) mi[k][i] = r[k];
    x[i] = Determ_3x3R(mi) / det;
  }
  return x;
}

// State of the sign generator of the plane fit's perturbed trials.
thread_local float Plane_Seed[3] = {32007780.0f, 23717810.0f, 52636368.0f};

// Brings a sum of three seeds, each below 1e8, back below 1e8. Such a sum stays under 3e8, so two
// subtractions are enough: 2.5e8 becomes 1.5e8, then 5e7.
float Next_Seed(float s) {
  if (s >= 1.0e8f) s -= 1.0e8f;
  if (s >= 1.0e8f) s -= 1.0e8f;
  return s;
}

// One perturbed copy of the points: each coordinate moved by 0.001 of its
// uncertainty, down or up as the generator says.
void Perturb(const std::vector<Real_Vector_3>& x0, const std::vector<Real_Vector_3>& sc,
             std::vector<Real_Vector_3>& x) {
  // References, so the generator runs on from one trial to the next and from one call to the next
  // in the same thread. A repeated call therefore draws other signs.
  float& s1 = Plane_Seed[0];
  float& s2 = Plane_Seed[1];
  float& s3 = Plane_Seed[2];
  for (std::size_t j = 0; j < x0.size(); ++j) {
    // The seeds are updated in turn, each from the newest values of the other two. Changing the
    // order of these steps changes the sequence of signs.
    s1 = (s1 + s2) + s3;
    if (s2 < 5.0e7f) s1 += 1357.0f;
    s1 = Next_Seed(s1);
    x[j][0] = s1 < 5.0e7f ? x0[j][0] - 0.001f * sc[j][0] : x0[j][0] + 0.001f * sc[j][0];
    s2 = (s2 + s3) + s1;
    if (s3 < 5.0e7f) s2 += 1357.0f;
    s2 = Next_Seed(s2);
    x[j][1] = s2 < 5.0e7f ? x0[j][1] - 0.001f * sc[j][1] : x0[j][1] + 0.001f * sc[j][1];
    s3 = (s3 + s1) + s2;
    if (s1 < 5.0e7f) s3 += 1357.0f;
    s3 = Next_Seed(s3);
    x[j][2] = s3 < 5.0e7f ? x0[j][2] - 0.001f * sc[j][2] : x0[j][2] + 0.001f * sc[j][2];
  }
}

// Centred second moments (not divided by the count) of weighted points.
struct Moments {
  float xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
  Real_Vector_3 mean{};
};

// Expects one weight per point and a weight sum that is not zero, since every result is divided by
// sw.
Moments Weighted_Moments(const std::vector<Real_Vector_3>& x, const std::vector<float>& w) {
  double sw = 0, sx = 0, sy = 0, sz = 0, sxx = 0, sxy = 0, sxz = 0, syy = 0, syz = 0, szz = 0;
  for (std::size_t j = 0; j < x.size(); ++j) {
    const float wj = w[j];
    sw += wj;
    sx += wj * x[j][0];
    sy += wj * x[j][1];
    sz += wj * x[j][2];
    sxx += wj * x[j][0] * x[j][0];
    sxy += wj * x[j][0] * x[j][1];
    sxz += wj * x[j][0] * x[j][2];
    syy += wj * x[j][1] * x[j][1];
    syz += wj * x[j][1] * x[j][2];
    szz += wj * x[j][2] * x[j][2];
  }
  Moments m;
  // Uses sum(w x x) - sum(w x)^2 / sum(w), which needs only one pass over the points. For x = 1
  // and 3 with unit weights this is 10 - 16/2 = 2. The sums are held in double because the two
  // terms can be large and nearly equal.
  m.xx = static_cast<float>(sxx - sx * sx / sw);
  m.xy = static_cast<float>(sxy - sx * sy / sw);
  m.xz = static_cast<float>(sxz - sx * sz / sw);
  m.yy = static_cast<float>(syy - sy * sy / sw);
  m.yz = static_cast<float>(syz - sy * sz / sw);
  m.zz = static_cast<float>(szz - sz * sz / sw);
  m.mean = {static_cast<float>(sx / sw), static_cast<float>(sy / sw), static_cast<float>(sz / sw)};
  return m;
}

// Weights 1/variance of the points along the normal n. A point whose variance
// along n is zero (no uncertainties given) would get an infinite weight and
// turn the whole fit into NaN: it is given the smallest positive variance of
// the others, and when no point has one all weights are equal.
void Plane_Weights(const std::vector<Real_Vector_3>& x, const std::vector<Real_Vector_3>& sc, const Real_Vector_3& n,
                   std::vector<float>& w) {
  float smallest = 0.0f;
  for (std::size_t j = 0; j < x.size(); ++j) {
    const float a = n[0] * sc[j][0], b = n[1] * sc[j][1], c = n[2] * sc[j][2];
    // Variance of the distance along n, with the three coordinate uncertainties combined as
    // independent. It depends on n, so the weights are recomputed whenever the normal changes.
    w[j] = a * a + b * b + c * c;
    // Zero in smallest means that no usable variance has been found yet. Infinite and NaN
    // variances are passed over here and replaced in the next loop.
    if (w[j] > 0.0f && std::isfinite(w[j]) && (smallest == 0.0f || w[j] < smallest)) smallest = w[j];
  }
  for (float& wj : w) {
    if (smallest == 0.0f)
      wj = 1.0f;
    else
      wj = 1.0f / (wj > 0.0f && std::isfinite(wj) ? wj : smallest);
  }
}

// Unit normal n and constant g (n . x = g) of the plane through the points;
// false after the error state was set.
struct Plane_Fit {
  Real_Vector_3 n{};
  float g = 0.0f;
};

// Three points give the exact plane and sc is not used. More points start from an unweighted fit,
// which is then refined with weights. The result is empty only when the starting eigenvalue cannot
// be found, whereas three collinear points give a zero normal and no error.
std::optional<Plane_Fit> Fit_Plane(const std::vector<Real_Vector_3>& x, const std::vector<Real_Vector_3>& sc) {
  Plane_Fit r;
  if (x.size() == 3) {
    const Real_Vector_3 c = Cross_ProductR(Sub(x[1], x[0]), Sub(x[2], x[0]));
    const float len = Norm(c);
    if (len == 0.0f) return r;  // collinear points: no plane
    r.n = {c[0] / len, c[1] / len, c[2] / len};
    // The triple product x0 . (x1 x x2) equals c . x0, so dividing it by the length of c gives g =
    // n . x0 directly.
    r.g = Determ_3x3R({x[0], x[1], x[2]}) / len;
    return r;
  }
  Clear_Geometry_3D_Error();
  // Unweighted start: the eigenvector of the smallest eigenvalue of the scatter matrix.
  const std::vector<float> ones(x.size(), 1.0f);
  const Moments s = Weighted_Moments(x, ones);
  Real_Vector_3 n;
  // If every moment involving x vanishes, all points share one x and the normal is the x axis. The
  // next two branches do the same for y and z.
  if (std::abs(s.xx) <= Tiny && std::abs(s.xy) <= Tiny && std::abs(s.xz) <= Tiny) {
    n = {1.0f, 0.0f, 0.0f};
  } else if (std::abs(s.xy) <= Tiny && std::abs(s.yy) <= Tiny && std::abs(s.yz) <= Tiny) {
    n = {0.0f, 1.0f, 0.0f};
  } else if (std::abs(s.xz) <= Tiny && std::abs(s.yz) <= Tiny && std::abs(s.zz) <= Tiny) {
    n = {0.0f, 0.0f, 1.0f};
  } else {
    // t, m2 and d are the coefficients of the characteristic cubic L^3 - t L^2 + m2 L - d, whose
    // smallest root is wanted. A determinant near zero means that root is taken as 0, as for
    // coplanar points.
    const float t = s.xx + s.yy + s.zz;
    const float m2 = s.xx * s.yy + s.xx * s.zz + s.yy * s.zz - s.xy * s.xy - s.xz * s.xz - s.yz * s.yz;
    const float d = Determ_3x3R({{{s.xx, s.xy, s.xz}, {s.xy, s.yy, s.yz}, {s.xz, s.yz, s.zz}}});
    float lambda = 0.0f;
    if (std::abs(d) >= Eps_Math3D) {
      const float disc = m2 * m2 - 4.0f * t * d;
      // Points spread equally in all directions have no flattest direction and end here: xx = yy =
      // zz = 1 without cross terms gives t = 3, m2 = 3, d = 1 and disc = 9 - 12 = -3.
      if (disc < 0.0f) {
        Set_Geometry_3D_Error("Error in Get_Plane_From_Points Procedure!");
        return std::nullopt;
      }
      // Near a small root the cubic term is negligible, so the smaller root of t L^2 - m2 L + d =
      // 0 is a close start. For moments 10, 10 and 1 on the diagonal, t = 21, m2 = 120 and d = 100
      // give 1.013, where the true root is 1.
      lambda = (m2 - std::sqrt(disc)) / (2.0f * t);
      if (std::abs(lambda) >= Eps_Math3D) {
        // Newton steps on the characteristic cubic, with a bound on their number.
        for (int it = 0; it < 100; ++it) {
          const float f = ((lambda - t) * lambda + m2) * lambda - d;
          if (std::abs(f) <= Eps_Math3D) break;
          const float df = (3.0f * lambda - 2.0f * t) * lambda + m2;
          if (df == 0.0f) break;
          lambda -= f / df;
        }
      }
    }
    // Cross product, up to sign, of the first two rows of the scatter matrix less lambda on its
    // diagonal. It is perpendicular to both rows and so is the eigenvector for lambda.
    n = {s.xz * (s.yy - lambda) - s.xy * s.yz, s.yz * (s.xx - lambda) - s.xy * s.xz,
         s.xy * s.xy - (s.yy - lambda) * (s.xx - lambda)};
    const float len = Norm(n);
    if (len > 0.0f) n = {n[0] / len, n[1] / len, n[2] / len};
  }
  // Weighted refinement by inverse iteration with the weighted scatter matrix.
  std::vector<float> w(x.size());
  Real_Vector_3 n_new = n;
  Real_Vector_3 mean_w = s.mean;
  // Each pass takes weights from the current normal, then multiplies that normal by the inverse
  // scatter matrix. This enlarges the component with the smallest eigenvalue most, turning n
  // towards the direction of least weighted spread.
  for (int pass = 0; pass < 201; ++pass) {
    Plane_Weights(x, sc, n, w);
    double sum = 0;
    for (const float wj : w) sum += wj;
    const auto mean = static_cast<float>(sum / static_cast<double>(x.size()));
    // Scaling the weights to an average of 1 keeps the moments, and so the determinant test below,
    // independent of the overall size of the uncertainties.
    for (float& wj : w) wj /= mean;
    const Moments cw = Weighted_Moments(x, w);
    const Real_Matrix_3x3 cm = {{{cw.xx, cw.xy, cw.xz}, {cw.xy, cw.yy, cw.yz}, {cw.xz, cw.yz, cw.zz}}};
    // A singular matrix has no inverse to iterate with, as when the points already lie in one
    // plane. The current normal is kept, with g taken through the unweighted mean.
    if (std::abs(Determ_3x3R(cm)) <= 0.1f * Eps_Math3D) {
      r.n = n;
      r.g = Dot(n, s.mean);
      return r;
    }
    const Real_Matrix_3x3 inv = Invert_3x3_Cofactor(cm);
    for (int i = 0; i < 3; ++i) n_new[i] = inv[i][0] * n[0] + inv[i][1] * n[1] + inv[i][2] * n[2];
    const float len = Norm(n_new);
    if (len > 0.0f) n_new = {n_new[0] / len, n_new[1] / len, n_new[2] / len};
    mean_w = cw.mean;
    // Magnitudes are compared because a normal and its opposite describe the same plane. The
    // negated test also makes a NaN count as not converged.
    bool converged = true;
    for (int i = 0; i < 3; ++i)
      if (!(std::abs(std::abs(n_new[i]) - std::abs(n[i])) < Eps_Math3D)) converged = false;
    if (converged) break;
    n = n_new;
  }
  r.n = n_new;
  r.g = Dot(n_new, mean_w);
  return r;
}

}  // namespace

// Adds up pyramids with their apex at c and their bases on the faces, which are found by trying
// every triple of vertices. The point c must lie inside, because its side of a plane is taken as
// the inner side.
float Convex_Polyhedron_Volume(int32_t n, std::span<const Real_Vector_3> v, const Real_Vector_3& c) {
  Clear_Geometry_3D_Error();
  if (n < 4) {
    Set_Geometry_3D_Error("The number of vertices for polyhedron volume is less than 4");
    return 0.0f;
  }
  const std::size_t nv = Count(n, v.size());
  std::vector<Real_Vector_3> p(nv);
  for (std::size_t j = 0; j < nv; ++j) p[j] = Sub(v[j], c);
  const double limit = 0.001f;
  float volume = 0.0f;
  for (std::size_t i = 0; i < nv; ++i) {
    for (std::size_t j = i + 1; j < nv; ++j) {
      for (std::size_t k = j + 1; k < nv; ++k) {
        const Real_Vector_3 nrm = Cross_ProductR(Sub(p[j], p[i]), Sub(p[k], p[i]));
        const float len = Norm(nrm);
        if (len == 0.0f) continue;  // three vertices on a line span no face
        const float area = 0.5f * len;
        // Signed distance from c, now the origin, to the plane of the triple. A plane through c
        // bounds a pyramid of no height and is skipped.
        const float h = Dot(p[i], nrm) / len;
        if (std::abs(h) < 1.0e-5f) continue;
        // A pyramid holds area * height / 3. The four triangles of a four-cornered face cover it
        // twice, hence 6 when another vertex is coplanar. For a cube of side 2, each face gives 4
        // * 2 * 1 / 6 = 4/3, and six faces give 8.
        float divisor = 3.0f;
        bool face = true;
        for (std::size_t m = 0; m < nv && face; ++m) {
          if (m == i || m == j || m == k) continue;
          // Positive when vertex m is on the same side of the plane as c, whichever way nrm
          // points. The limit applies to this product of two distances, not to a distance alone.
          const double q = static_cast<double>(Dot(Sub(p[i], p[m]), nrm) / len) * static_cast<double>(h);
          if (q < -limit) face = false;
          else if (std::abs(q) < limit) divisor = 6.0f;
        }
        if (face) volume += area * std::abs(h) / divisor;
      }
    }
  }
  return volume;
}

// Both outputs are cleared first, so they hold zeros when n is rejected. sb may be null, and it
// stays zero when s is empty.
void Baricenter_Of_Points(int32_t n, std::span<const Real_Vector_3> p, Real_Vector_3& b,
                          std::span<const Real_Vector_3> s, Real_Vector_3* sb) {
  Clear_Geometry_3D_Error();
  if (sb) *sb = {0.0f, 0.0f, 0.0f};
  b = {0.0f, 0.0f, 0.0f};
  if (n <= 0) {
    Set_Geometry_3D_Error("Number of Points for Baricenter calculations was zero or negative!");
    return;
  }
  const std::size_t np = Count(n, p.size());
  for (std::size_t j = 0; j < np; ++j)
    for (int k = 0; k < 3; ++k) b[k] += p[j][k];
  for (float& x : b) x /= static_cast<float>(n);
  if (!s.empty()) {
    Real_Vector_3 sm{};
    const std::size_t ns = Count(n, s.size());
    // Uncertainties are averaged by magnitude, so opposite signs cannot cancel: 0.01 and -0.03
    // give 0.02.
    for (std::size_t j = 0; j < ns; ++j)
      for (int k = 0; k < 3; ++k) sm[k] += std::abs(s[j][k]);
    for (float& x : sm) x /= static_cast<float>(n);
    if (sb) *sb = sm;
  }
}

// Gives the centre equidistant from the vertices in cent and their plain mean in bar: a circle
// centre for three vertices, a fitted sphere centre for more. Both stay zero on any error.
void Centroid_Of_Vertices(int32_t n, std::span<const Real_Vector_3> v, Real_Vector_3& cent, Real_Vector_3& bar) {
  Clear_Geometry_3D_Error();
  cent = {0.0f, 0.0f, 0.0f};
  bar = {0.0f, 0.0f, 0.0f};
  const std::size_t nv = Count(n, v.size());
  if (n < 3 || nv < 3) {
    Set_Geometry_3D_Error("Centroid calculation needs 3 vertives as minimum");
    return;
  }
  // The circle centre is where the plane of the points meets the planes that halve two of the
  // sides at right angles. For (0,0,0), (2,0,0) and (0,2,0) it is (1,1,0), while bar is
  // (2/3,2/3,0).
  if (nv == 3) {
    const Real_Vector_3 &p1 = v[0], &p2 = v[1], &p3 = v[2];
    Real_Vector_3 nrm = Cross_ProductR(Sub(p2, p1), Sub(p3, p1));
    const float len = Norm(nrm);
    if (len <= 1.0e-4f) {
      Set_Geometry_3D_Error("Imposible to define a Plane with the three given points ");
      return;
    }
    nrm = {nrm[0] / len, nrm[1] / len, nrm[2] / len};
    const float e = -Dot(nrm, p2);
    const Real_Vector_3 u1 = Sub(p2, p1), u2 = Sub(p3, p1);
    const float l1 = Euclidean_Norm(3, u1), l2 = Euclidean_Norm(3, u2);
    if (l1 <= 1.0e-4f || l2 <= 1.0e-4f) {
      Set_Geometry_3D_Error("Check your points! Seems that two of them are equal");
      return;
    }
    const Real_Vector_3 e1 = {u1[0] / l1, u1[1] / l1, u1[2] / l1}, e2 = {u2[0] / l2, u2[1] / l2, u2[2] / l2};
    const Real_Vector_3 m1 = {(p1[0] + p2[0]) / 2, (p1[1] + p2[1]) / 2, (p1[2] + p2[2]) / 2};
    const Real_Vector_3 m2 = {(p1[0] + p3[0]) / 2, (p1[1] + p3[1]) / 2, (p1[2] + p3[2]) / 2};
    // All three rows are unit vectors with nrm perpendicular to the others, so the determinant is
    // the sine of the angle at p1. Nearly parallel sides are therefore refused whatever their
    // length.
    const auto c = Cramer({nrm, e1, e2}, {-e, Dot(e1, m1), Dot(e2, m2)});
    if (!c) {
      Set_Geometry_3D_Error("Determinant is singular to calculate Centroid point");
      return;
    }
    cent = *c;
    for (int k = 0; k < 3; ++k) bar[k] = (p1[k] + p2[k] + p3[k]) / 3.0f;
    return;
  }
  // Least-squares sphere through the points.
  float sx = 0, sy = 0, sz = 0, sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
  float sxxx = 0, sxyy = 0, sxzz = 0, sxxy = 0, syyy = 0, syzz = 0, sxxz = 0, syyz = 0, szzz = 0;
  for (std::size_t j = 0; j < nv; ++j) {
    const float x = v[j][0], y = v[j][1], z = v[j][2];
    sx += x;
    sy += y;
    sz += z;
    sxx += x * x;
    syy += y * y;
    szz += z * z;
    sxy += x * y;
    sxz += x * z;
    syz += y * z;
    sxxx += x * x * x;
    sxyy += x * y * y;
    sxzz += x * z * z;
    sxxy += x * x * y;
    syyy += y * y * y;
    syzz += y * z * z;
    sxxz += x * x * z;
    syyz += y * y * z;
    szzz += z * z * z;
  }
  const auto fn = static_cast<float>(nv);
  // Fitting |v|^2 = 2 c . v + constant by least squares is linear in the centre c. Removing the
  // means eliminates the constant and leaves a 3x3 system with the scatter matrix on the left.
  const float cxx = sxx - sx * sx / fn, cyy = syy - sy * sy / fn, czz = szz - sz * sz / fn;
  const float cxy = sxy - sx * sy / fn, cxz = sxz - sx * sz / fn, cyz = syz - sy * sz / fn;
  const float s2 = sxx + syy + szz;
  const Real_Vector_3 r = {(sxxx - sx * s2 / fn + sxyy + sxzz) / 2.0f, (syyy - sy * s2 / fn + sxxy + syzz) / 2.0f,
                           (szzz - sz * s2 / fn + sxxz + syyz) / 2.0f};
  const auto c = Cramer({{{cxx, cxy, cxz}, {cxy, cyy, cyz}, {cxz, cyz, czz}}}, r);
  // Coplanar vertices make the scatter matrix singular, so four or more points in one plane end
  // here even if they lie on a common circle.
  if (!c) {
    Set_Geometry_3D_Error("Determinant is singular to calculate Centroid point");
    return;
  }
  cent = *c;
  bar = {sx / fn, sy / fn, sz / fn};
}

// Gives a x + b y + c z + d = 0 with a unit normal. The error state is not touched, so a caller
// recognises collinear points by four zeros. Exchanging p2 and p3 reverses all the signs.
void Plane_From_Three_Points(const Real_Vector_3& p1, const Real_Vector_3& p2, const Real_Vector_3& p3, float& a,
                             float& b, float& c, float& d) {
  const Real_Vector_3 nrm = Cross_ProductR(Sub(p2, p1), Sub(p3, p1));
  const float len = Norm(nrm);
  if (len == 0.0f) {  // collinear points: no plane
    a = b = c = d = 0.0f;
    return;
  }
  a = nrm[0] / len;
  b = nrm[1] / len;
  c = nrm[2] / len;
  d = -(a * p2[0] + b * p2[1] + c * p2[2]);
}

void Get_Plane_From_Points(int32_t n, std::span<const Real_Vector_3> x, std::span<const Real_Vector_3> sx,
                           std::array<float, 4>& plane, std::array<float, 4>* splane, std::string_view code,
                           const Real_Matrix_3x3* m) {
  Clear_Geometry_3D_Error();
  plane = {0.0f, 0.0f, 0.0f, 0.0f};
  if (splane) *splane = {0.0f, 0.0f, 0.0f, 0.0f};
  // Points without an entry in sx are dropped, so an empty sx leads to the error below.
  // Uncertainties that are not known have to be passed as zeros.
  const std::size_t np = std::min(Count(n, x.size()), sx.size());
  if (n < 3 || np < 3) {
    Set_Geometry_3D_Error("The number of Points is less than 3!");
    return;
  }
  const std::size_t first = code.find_first_not_of(' ');
  // Only the first character that is not a blank counts. An empty code, or any other letter, means
  // Cartesian input and m is ignored.
  const bool fractional = first != std::string_view::npos && (code[first] == 'F' || code[first] == 'f');
  if (fractional && !m) {
    Set_Geometry_3D_Error("You need pass the Metric array to convert Fractional to Orthogonal coordinates!");
    return;
  }
  // Cartesian coordinates and uncertainties.
  std::vector<Real_Vector_3> xc(np), sc(np);
  for (std::size_t j = 0; j < np; ++j) {
    if (fractional) {
      // Uncertainties are carried over as a sum of magnitudes, which is an upper bound and not a
      // root of summed squares.
      for (int i = 0; i < 3; ++i) {
        xc[j][i] = sc[j][i] = 0.0f;
        for (int k = 0; k < 3; ++k) {
          xc[j][i] += (*m)[i][k] * x[j][k];
          sc[j][i] += std::abs((*m)[i][k]) * sx[j][k];
        }
      }
    } else {
      xc[j] = x[j];
      sc[j] = sx[j];
    }
  }
  // Every trial starts from this unmoved copy, so the shifts do not build up over the 200 trials.
  const std::vector<Real_Vector_3> x0 = xc;
  const auto ref = Fit_Plane(xc, sc);
  if (!ref) return;
  // Trials on points moved by 0.001 of their uncertainties.
  std::array<float, 4> sums = {0.0f, 0.0f, 0.0f, 0.0f};
  const std::array<float, 4> base = {ref->n[0], ref->n[1], ref->n[2], ref->g};
  for (int trial = 1; trial <= 200; ++trial) {
    Perturb(x0, sc, xc);
    const auto fit = Fit_Plane(xc, sc);
    // plane is written only after the last trial, so a failed trial leaves it and splane at zero
    // with the error set by Fit_Plane.
    if (!fit) return;
    // The normal of a fit is defined up to its sign: a trial is compared in
    // the orientation of the reference fit.
    const float o = Dot(fit->n, ref->n) < 0.0f ? -1.0f : 1.0f;
    // g changes sign along with the normal, since (n, g) and (-n, -g) are the same plane. Without
    // this, normals (0,0,1) and (0,0,-1) would count as a change of 2.
    const std::array<float, 4> t = {o * fit->n[0], o * fit->n[1], o * fit->n[2], o * fit->g};
    for (int i = 0; i < 4; ++i) {
      const float diff = t[i] - base[i];
      // Smaller differences are treated as rounding noise. With zero uncertainties the trials
      // repeat the reference fit and the sums stay 0.
      if (std::abs(diff) > 0.1f * Eps_Math3D) sums[i] += diff * diff;
    }
  }
  // Fit_Plane uses n . x = g, while the caller receives n . x + d = 0, hence the change of sign.
  plane = {ref->n[0], ref->n[1], ref->n[2], -ref->g};
  // The root mean square over 200 trials is scaled back from shifts of 0.001: 1000 / sqrt(200) =
  // 70.71. A sum of 4e-6 gives 0.002 * 70.71 = 0.141.
  if (splane)
    for (int i = 0; i < 4; ++i) (*splane)[i] = sums[i] > 1.0e-8f ? std::sqrt(sums[i]) * 70.7106781f : 0.0f;
}

}  // namespace orvl
