// cell_metrics_settings.cpp
// New cells from old ones by a change of basis: general settings, primitive
// cells, the search of a transformation, strain tensors, and the Niggli
// reduction.
#include <algorithm>
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/metrics/cell_metrics_internal.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace cell_detail;

namespace {

// Lengths and angles of the basis given by the rows of t: G' = T GD T^t.
void Transformed_Parameters(const Cell_Type& cell, const Cell_Matrix& t, Cell_Vector& len, Cell_Vector& ang) {
  Lengths_And_Angles_From_Metric(Multiply(Multiply(t, cell.GD), Transposed(t)), len, ang);
}

constexpr float Third = 0.33333334f;
constexpr float Two_Thirds = 0.6666667f;

// Row-convention matrices from a centred cell to its primitive cell.
bool Primitive_Matrix(char lattice, Cell_Matrix& m) {
  switch (lattice) {
    case 'A': m = {{{1, 0, 0}, {0, 0.5f, 0.5f}, {0, -0.5f, 0.5f}}}; return true;
    case 'B': m = {{{0.5f, 0, 0.5f}, {0, 1, 0}, {-0.5f, 0, 0.5f}}}; return true;
    case 'C': m = {{{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1}}}; return true;
    case 'I': m = {{{1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.5f}}}; return true;
    case 'R': m = {{{Two_Thirds, Third, Third}, {-Third, Third, Third}, {-Third, -Two_Thirds, Third}}}; return true;
    case 'F': m = {{{0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}}}; return true;
    default: m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; return false;
  }
}

int32_t Determinant(const Cell_Int_Matrix& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

Cell_Matrix To_Real(const Cell_Int_Matrix& m) {
  Cell_Matrix r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = static_cast<float>(m[i][j]);
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Setting changes, primitive cells, transformation search, strain
// ---------------------------------------------------------------------------
void Change_Setting_Cell(const Cell_Type& cell, const Cell_Matrix& m, Cell_Type& new_cell, std::string_view option) {
  const std::string_view o = option.substr(0, 2);
  const Cell_Matrix t = (o == "it" || o == "IT") ? Transposed(m) : m;
  Cell_Vector len{}, ang{};
  Transformed_Parameters(cell, t, len, ang);
  Set_Default_Cell(len, ang, new_cell);
}

void Get_Primitive_Cell(std::string_view lattice, const Cell_Type& cell, Cell_Type& primitive, Cell_Matrix& m) {
  const char letter = lattice.empty() ? ' ' : orvl::Upper_Char(lattice[0]);
  if (!Primitive_Matrix(letter, m)) {
    primitive = cell;
    return;
  }
  std::array<Cell_Vector, 3> v{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const Cell_Vector col = Column(cell.Cr_Orth_cel, j);
      for (int k = 0; k < 3; ++k) v[i][k] += m[i][j] * col[k];
    }
  Cell_Vector len{}, ang{};
  Lengths_And_Angles_From_Vectors(v[0], v[1], v[2], len, ang);
  Set_Default_Cell(len, ang, primitive);
}

void Search_Cell_Transformation(const Cell_Type& cell, const std::array<float, 6>& target, Cell_Matrix& m, bool& found,
                                float tolerance) {
  found = false;
  // Every element from -2 to 2; M(1,1) outermost, then down the columns, M(3,3) innermost.
  Cell_Int_Matrix t{};
  int32_t* order[9] = {&t[0][0], &t[1][0], &t[2][0], &t[0][1], &t[1][1], &t[2][1], &t[0][2], &t[1][2], &t[2][2]};
  for (auto* e : order) *e = -2;
  for (;;) {
    if (Determinant(t) == 1) {
      m = To_Real(t);
      Cell_Vector len{}, ang{};
      Transformed_Parameters(cell, m, len, ang);
      float sum = 0.0f;
      for (int i = 0; i < 3; ++i) sum += std::fabs(len[i] - target[i]);
      for (int i = 0; i < 3; ++i) sum += std::fabs(ang[i] - target[3 + i]);
      if (tolerance > sum) {
        found = true;
        return;
      }
    }
    int k = 8;
    while (k >= 0 && *order[k] == 2) *order[k--] = -2;
    if (k < 0) return;
    ++*order[k];
  }
}

void Strain_Tensor(int32_t mode, const Cell_Matrix& a, const Cell_Matrix& b, Cell_Matrix& e) {
  e = {{{0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}}};
  if (mode < 1 || mode > 4) return;
  const Cell_Matrix p = Transposed(a), q = Transposed(b);
  Cell_Matrix inv{};
  bool singular = false;
  Invert_Matrix_sp(mode <= 2 ? q : p, inv, singular);
  const Cell_Matrix f = Multiply(inv, mode <= 2 ? p : q);
  const Cell_Matrix ft = Transposed(f);
  const Cell_Matrix fft = Multiply(f, ft);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const float id = i == j ? 1.0f : 0.0f;
      switch (mode) {
        case 1: e[i][j] = 0.5f * fft[i][j] - f[i][j] - ft[i][j] + 1.5f * id; break;
        case 2: e[i][j] = id - 0.5f * (f[i][j] + ft[i][j]); break;
        case 3: e[i][j] = 0.5f * (fft[i][j] - id); break;
        default: e[i][j] = 0.5f * (f[i][j] + ft[i][j]) - id; break;
      }
    }
}

// ---------------------------------------------------------------------------
// Niggli reduction
// ---------------------------------------------------------------------------
namespace {

constexpr int Niggli_Pass_Limit = 100;

// The reduction works on A, B, C, xi, eta, zeta and keeps the integer matrix
// (row convention) of the basis changes it has applied, so that the matrix to
// the reduced cell is exact for any cell.
struct Niggli_State {
  // The integer matrix is held in doubles: whole numbers stay exact far beyond
  // what a single-precision metric can still tell apart, and no product of a
  // degenerate input can overflow an integer.
  using Step_Matrix = std::array<std::array<double, 3>, 3>;

  float A, B, C, xi, eta, zeta, eps;
  Step_Matrix T{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

  // New basis vectors (rows of c) in terms of the current ones.
  void Apply(const Step_Matrix& c) {
    Step_Matrix r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i][j] = c[i][0] * T[0][j] + c[i][1] * T[1][j] + c[i][2] * T[2][j];
    T = r;
  }
  int Sign_Value(float x) const { return std::fabs(x) < eps ? 0 : (x < -eps ? -1 : 1); }
  float Sign_Of(float x) const { return x < -eps ? -1.0f : 1.0f; }

  // Steps 5 to 7 subtract the signed multiple s of one basis vector from
  // another: one unit in the tie cases, and for a product x beyond the square
  // q the whole multiple nearest to x / 2q at once, so that a long, skewed
  // basis is reduced in one pass rather than one unit per pass.
  float Multiple(float x, float q) const {
    const float s = Sign_Of(x);
    if (std::fabs(x) <= q + eps) return s;
    // A multiple beyond the precision of the metric means nothing; such a
    // degenerate basis takes several passes (and may meet the pass limit).
    constexpr float Largest_Multiple = 1.0e6f;
    return s * std::clamp(std::round(std::fabs(x) / (2.0f * q)), 1.0f, Largest_Multiple);
  }

  // One of steps 5 to 7: x is the product of basis vectors `to` and `from`,
  // q the square of `from`, u and w the two other products (u the one that
  // changes) and square the square of `to`. Returns whether the step applied:
  // `to` becomes to - s from.
  bool Subtract_Multiple(float& x, float q, float& u, float w, float& square, int to, int from) {
    if (!(std::fabs(x) > q + eps || (std::fabs(x - q) <= eps && 2.0f * u < w - eps) ||
          (std::fabs(x + q) <= eps && w < -eps)))
      return false;
    const float s = Multiple(x, q);
    square = q * s * s + square - x * s;
    u = u - w * s;
    x = x - 2.0f * q * s;
    Step_Matrix c{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    c[to][from] = -s;
    Apply(c);
    return true;
  }

  // Steps 3 and 4: all three products positive, or all non-positive. The basis
  // follows by reversing axes; products whose sign is not settled (below
  // epsilon) are free.
  void Normalise_Signs() {
    const int si = Sign_Value(xi), se = Sign_Value(eta), sz = Sign_Value(zeta);
    const bool positive = si * se * sz > 0;
    const float nxi = positive ? std::fabs(xi) : -std::fabs(xi);
    const float neta = positive ? std::fabs(eta) : -std::fabs(eta);
    const float nzeta = positive ? std::fabs(zeta) : -std::fabs(zeta);
    const int want[3] = {nxi < 0 ? -si : si, neta < 0 ? -se : se, nzeta < 0 ? -sz : sz};
    for (int k = 0; k < 8; ++k) {
      const int s1 = k & 4 ? -1 : 1, s2 = k & 2 ? -1 : 1, s3 = k & 1 ? -1 : 1;
      const int got[3] = {s2 * s3, s1 * s3, s1 * s2};
      bool ok = true;
      for (int i = 0; i < 3; ++i)
        if (want[i] != 0 && got[i] != (want[i] > 0 ? 1 : -1)) ok = false;
      if (!ok) continue;
      Apply({{{static_cast<double>(s1), 0, 0}, {0, static_cast<double>(s2), 0}, {0, 0, static_cast<double>(s3)}}});
      break;
    }
    xi = nxi;
    eta = neta;
    zeta = nzeta;
  }

  // One pass of items 3 to 9; true when the cell is reduced.
  bool Pass() {
    if (A > B + eps || (std::fabs(A - B) <= eps && std::fabs(xi) > std::fabs(eta) + eps)) {
      Swap_Real_Values(A, B);
      Swap_Real_Values(xi, eta);
      Apply({{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}});
    }
    if (B > C + eps || (std::fabs(B - C) <= eps && std::fabs(eta) > std::fabs(zeta) + eps)) {
      Swap_Real_Values(B, C);
      Swap_Real_Values(eta, zeta);
      Apply({{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}});
      return false;
    }
    Normalise_Signs();
    if (Subtract_Multiple(xi, B, eta, zeta, C, 2, 1)) return false;
    if (Subtract_Multiple(eta, A, xi, zeta, C, 2, 0)) return false;
    if (Subtract_Multiple(zeta, A, xi, eta, B, 1, 0)) return false;
    const float t = xi + eta + zeta + A + B;
    if (t < -eps || (std::fabs(t) < eps && 2.0f * (A + eta) + zeta > eps)) {
      C = A + B + C + xi + eta + zeta;
      xi = 2.0f * B + xi + zeta;
      eta = 2.0f * A + eta + zeta;
      Apply({{{1, 0, 0}, {0, 1, 0}, {1, 1, 1}}});
      return false;
    }
    return true;
  }
};

// Lengths and angles of a Niggli matrix.
void Niggli_Parameters(const Niggli_Matrix& n, Cell_Vector& len, Cell_Vector& ang) {
  len = {std::sqrt(n[0][0]), std::sqrt(n[0][1]), std::sqrt(n[0][2])};
  ang[0] = Acos_Deg_sp(n[1][0] / (len[1] * len[2]));
  ang[1] = Acos_Deg_sp(n[1][1] / (len[0] * len[2]));
  ang[2] = Acos_Deg_sp(n[1][2] / (len[0] * len[1]));
}

Niggli_Matrix Niggli_From_Metric(const Cell_Matrix& g) {
  return {{{g[0][0], g[1][1], g[2][2]}, {g[1][2], g[0][2], g[0][1]}}};
}

// The reduction, with success reported; the outputs are written only on success.
bool Reduce_Niggli(Niggli_Matrix& n, Niggli_Form* form, Cell_Type* cell, Cell_Matrix* m) {
  Niggli_State s{n[0][0], n[0][1], n[0][2], 2.0f * n[1][0], 2.0f * n[1][1], 2.0f * n[1][2], 0.0f};
  s.eps = 1.0e-4f * std::pow(s.A * s.B * s.C, 0.33333334f);
  bool reduced = false;
  for (int pass = 1; pass <= Niggli_Pass_Limit && !reduced; ++pass) reduced = s.Pass();
  n = {{{s.A, s.B, s.C}, {s.xi / 2.0f, s.eta / 2.0f, s.zeta / 2.0f}}};
  if (!reduced) {
    Set_Cell_Error(" The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
    return false;
  }
  if (form) *form = {s.A / s.C, s.B / s.C, s.xi / s.C, s.eta / s.C, s.zeta / s.C};
  if (cell) {
    Cell_Vector len{}, ang{};
    Niggli_Parameters(n, len, ang);
    Set_Default_Cell(len, ang, *cell);
  }
  if (m) {
    // Reversing all three axes keeps the metric and makes the basis right-handed.
    const auto& t = s.T;
    const double det = t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) -
                       t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0]) +
                       t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0]);
    const double sign = det < 0.0 ? -1.0 : 1.0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) (*m)[i][j] = static_cast<float>(sign * t[i][j]);
  }
  return true;
}

}  // namespace

void Niggli_Cell_NiggliMat(Niggli_Matrix& n, Niggli_Form* form, Cell_Type* cell, Cell_Matrix* m) {
  Reduce_Niggli(n, form, cell, m);
}

void Niggli_Cell_From_Cell(std::array<float, 6>& p, Niggli_Form* form, Cell_Type* cell, Cell_Matrix* m) {
  Niggli_Matrix n{{{p[0] * p[0], p[1] * p[1], p[2] * p[2]},
                   {p[1] * p[2] * Cos_Deg_sp(p[3]), p[0] * p[2] * Cos_Deg_sp(p[4]), p[0] * p[1] * Cos_Deg_sp(p[5])}}};
  if (!Reduce_Niggli(n, form, cell, m)) return;
  Cell_Vector len{}, ang{};
  Niggli_Parameters(n, len, ang);
  p = {len[0], len[1], len[2], ang[0], ang[1], ang[2]};
}

void Niggli_Cell_From_Params(float& a, float& b, float& c, float& alpha, float& beta, float& gamma, Niggli_Form* form,
                             Cell_Type* cell, Cell_Matrix* m) {
  Clear_Cell_Error();
  if (alpha + 1.0f > beta + gamma || beta + 1.0f > alpha + gamma || gamma + 1.0f > alpha + beta) {
    Set_Cell_Error(" The provided angles cannot set a unit cell!");
    return;
  }
  Cell_Type given;
  Set_Default_Cell({a, b, c}, {alpha, beta, gamma}, given);
  if (Cell_Error()) return;
  Niggli_Matrix n = Niggli_From_Metric(given.GD);
  Cell_Type reduced;
  if (!Reduce_Niggli(n, form, &reduced, m) || Cell_Error()) return;
  if (cell) {
    *cell = reduced;
  } else {
    a = reduced.Cell_Len[0];
    b = reduced.Cell_Len[1];
    c = reduced.Cell_Len[2];
    alpha = reduced.Cell_Ang[0];
    beta = reduced.Cell_Ang[1];
    gamma = reduced.Cell_Ang[2];
  }
}

void Niggli_Cell_Type(Cell_Type& cell, Niggli_Form* form, Cell_Type* reduced, Cell_Matrix* m) {
  Clear_Cell_Error();
  Niggli_Matrix n = Niggli_From_Metric(cell.GD);
  Cell_Type r;
  if (!Reduce_Niggli(n, form, &r, m)) return;
  if (reduced)
    *reduced = r;
  else
    cell = r;
}

void Niggli_Cell_From_Vectors(const Cell_Vector& p, const Cell_Vector& q, const Cell_Vector& r, Niggli_Form* form,
                              Cell_Type* cell, Cell_Matrix* m) {
  if (std::fabs(Triple_ProductR(p, q, r)) < 1.0e-4f) {
    Set_Cell_Error(" The three input vectors are nor linearly independent!");
    return;
  }
  Niggli_Matrix n{{{Dot(p, p), Dot(q, q), Dot(r, r)}, {Dot(q, r), Dot(p, r), Dot(p, q)}}};
  Reduce_Niggli(n, form, cell, m);
}

}  // namespace orvl
