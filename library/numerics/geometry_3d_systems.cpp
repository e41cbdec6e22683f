// geometry_3d_systems.cpp
// Small linear systems A x = b with an integer matrix: the whole solution set
// in the parametric form x_i = x0_i + xp_i t_(ts_i). Lines are written with
// the lowest-numbered varying coordinate as their parameter.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "library/numerics/geometry_3d.hpp"
#include "library/numerics/geometry_3d_internal.hpp"

namespace orvl {


namespace {

// Starting values shared by every solver: x0 = 0, xp = 1, ts = 0, error clear.
template <std::size_t N>
void Start(std::array<float, N>& x0, std::array<float, N>& xp, std::array<int32_t, N>& ts) {
  x0.fill(0.0f);
  xp.fill(1.0f);
  ts.fill(0);
  Clear_Geometry_3D_Error();
}

// Coordinate i as c + d t of one free parameter t (d = 0: fixed).
struct Affine_Line {
  Real_Vector_3 c{}, d{};
};

// The line form: parameter named after the lowest-numbered varying coordinate k,
// x_i = (c_i - d_i c_k / d_k) + (d_i / d_k) x_k.
void Write_Line(const Affine_Line& l, Real_Vector_3& x0, Real_Vector_3& xp, Int_Vector_3& ts) {
  int k = -1;
  for (int i = 0; i < 3 && k < 0; ++i)
    if (l.d[i] != 0.0f) k = i;
  for (int i = 0; i < 3; ++i) {
    if (k < 0 || l.d[i] == 0.0f) {
      x0[i] = l.c[i];
      xp[i] = 0.0f;
      ts[i] = 0;
    } else if (i == k) {
      x0[i] = 0.0f;
      xp[i] = 1.0f;
      ts[i] = k + 1;
    } else {
      xp[i] = l.d[i] / l.d[k];
      x0[i] = l.c[i] - xp[i] * l.c[k];
      ts[i] = k + 1;
    }
  }
}

// The solution of a two-variable equation (from Solve_System_1x2) for
// variables u and v as an affine line in the parameter of that solution.
void Add_Two_Variable_Line(const std::array<float, 2>& s0, const std::array<float, 2>& sp,
                           const std::array<int32_t, 2>& st, int u, int v, Affine_Line& l) {
  const int idx[2] = {u, v};
  for (int i = 0; i < 2; ++i) {
    l.c[idx[i]] = s0[i];
    l.d[idx[i]] = st[i] != 0 ? sp[i] : 0.0f;
  }
}

int Zero_Count(const Int_Vector_3& r) {
  return static_cast<int>(std::count(r.begin(), r.end(), 0));
}

// a b - c d of coefficients of the reduced equations, wrapping round rather
// than overflowing for coefficients far beyond those of symmetry operators.
int32_t Cross_Difference(int32_t a, int32_t b, int32_t c, int32_t d) {
  using geometry_detail::Wrapping_Int;
  return (Wrapping_Int(a) * b - Wrapping_Int(c) * d).Value();
}

// Whether row r equals k times row s (k a quotient of two of their entries).
bool Is_Multiple(const Int_Vector_3& r, int64_t k, const Int_Vector_3& s) {
  for (int i = 0; i < 3; ++i)
    if (int64_t{r[i]} != k * s[i]) return false;
  return true;
}

}  // namespace

void Solve_System_1x2(const std::array<int32_t, 2>& a, float c, std::array<float, 2>& x0, std::array<float, 2>& xp,
                      std::array<int32_t, 2>& ts) {
  Start(x0, xp, ts);
  if (a[0] != 0 && a[1] != 0) {
    x0 = {0.0f, c / static_cast<float>(a[1])};
    xp = {1.0f, -static_cast<float>(a[0]) / static_cast<float>(a[1])};
    ts = {1, 1};
  } else if (a[0] == 0 && a[1] != 0) {
    x0 = {0.0f, c / static_cast<float>(a[1])};
    xp = {1.0f, 0.0f};
    ts = {1, 0};
  } else if (a[1] == 0 && a[0] != 0) {
    x0 = {c / static_cast<float>(a[0]), 0.0f};
    xp = {0.0f, 1.0f};
    ts = {0, 2};
  } else if (std::abs(c) < Eps_Math3D) {
    ts = {1, 2};
  } else {
    Set_Geometry_3D_Error("Inconsistent solution (1x2)");
  }
}

void Solve_System_2x2(const std::array<std::array<int32_t, 2>, 2>& a, const std::array<float, 2>& b,
                      std::array<float, 2>& x0, std::array<float, 2>& xp, std::array<int32_t, 2>& ts) {
  Start(x0, xp, ts);
  // In 64 bits: no product of two 4-byte coefficients overflows there.
  const int64_t det = int64_t{a[0][0]} * a[1][1] - int64_t{a[0][1]} * a[1][0];
  if (det != 0) {
    const auto fd = static_cast<float>(det);
    x0 = {(static_cast<float>(a[1][1]) * b[0] - static_cast<float>(a[0][1]) * b[1]) / fd,
          (static_cast<float>(a[0][0]) * b[1] - static_cast<float>(a[1][0]) * b[0]) / fd};
    xp = {0.0f, 0.0f};
    ts = {0, 0};
    return;
  }
  const bool zero0 = a[0][0] == 0 && a[0][1] == 0, zero1 = a[1][0] == 0 && a[1][1] == 0;
  if (zero0 && zero1) {
    if (std::abs(b[0]) <= Eps_Math3D && std::abs(b[1]) <= Eps_Math3D)
      ts = {1, 2};
    else
      Set_Geometry_3D_Error("Inconsistent solution (2x2)");
    return;
  }
  if (zero0 || zero1) {
    const int r = zero0 ? 1 : 0;
    Solve_System_1x2(a[r], b[r], x0, xp, ts);
    return;
  }
  for (int col = 0; col < 2; ++col) {
    if (a[0][col] == 0 && a[1][col] == 0) {
      const int c = 1 - col;  // the non-zero column
      x0[c] = a[0][c] != 0 ? b[0] / static_cast<float>(a[0][c]) : b[1] / static_cast<float>(a[1][c]);
      xp[c] = 0.0f;
      ts[c] = 0;
      x0[col] = 0.0f;
      xp[col] = 1.0f;
      ts[col] = col + 1;
      return;
    }
  }
  Solve_System_1x2(a[0], b[0], x0, xp, ts);
}

void Solve_System_1x3(const Int_Vector_3& a, float t, Real_Vector_3& x0, Real_Vector_3& xp, Int_Vector_3& ts) {
  Start(x0, xp, ts);
  switch (Zero_Count(a)) {
    case 3:
      if (std::abs(t) < Eps_Math3D)
        ts = {1, 2, 3};
      else
        Set_Geometry_3D_Error("Inconsistent solution (1 x 3)");
      return;
    case 2:
      for (int i = 0; i < 3; ++i) {
        if (a[i] != 0) {
          x0[i] = t / static_cast<float>(a[i]);
          xp[i] = 0.0f;
          ts[i] = 0;
        } else {
          ts[i] = i + 1;
        }
      }
      return;
    case 1: {
      int lo = -1, hi = -1;
      for (int i = 0; i < 3; ++i) {
        if (a[i] == 0) {
          ts[i] = i + 1;
        } else if (lo < 0) {
          lo = i;
        } else {
          hi = i;
        }
      }
      ts[lo] = lo + 1;
      x0[hi] = t / static_cast<float>(a[hi]);
      xp[hi] = -static_cast<float>(a[lo]) / static_cast<float>(a[hi]);
      ts[hi] = lo + 1;
      return;
    }
    default:
      Set_Geometry_3D_Error("Inconsistent case ax+by+cz=t (1x3)");
  }
}

void Solve_System_2x3(const std::array<Int_Vector_3, 2>& a, const std::array<float, 2>& b, Real_Vector_3& x0,
                      Real_Vector_3& xp, Int_Vector_3& ts) {
  Start(x0, xp, ts);
  bool zero_col[3];
  int zero_cols = 0;
  for (int c = 0; c < 3; ++c) {
    zero_col[c] = a[0][c] == 0 && a[1][c] == 0;
    zero_cols += zero_col[c];
  }
  if (zero_cols == 3) {
    if (std::abs(b[0]) <= Eps_Math3D && std::abs(b[1]) <= Eps_Math3D)
      ts = {1, 2, 3};
    else
      Set_Geometry_3D_Error("Inconsistent solution in (2x3)");
    return;
  }
  if (zero_cols == 2) {
    for (int c = 0; c < 3; ++c) {
      if (zero_col[c]) {
        ts[c] = c + 1;
      } else {
        x0[c] = a[0][c] != 0 ? b[0] / static_cast<float>(a[0][c]) : b[1] / static_cast<float>(a[1][c]);
        xp[c] = 0.0f;
      }
    }
    return;
  }
  if (zero_cols == 1) {
    int z = 0;
    while (!zero_col[z]) ++z;
    const int u = z == 0 ? 1 : 0, v = z == 2 ? 1 : 2;
    std::array<float, 2> s0, sp;
    std::array<int32_t, 2> st;
    Solve_System_2x2({{{a[0][u], a[0][v]}, {a[1][u], a[1][v]}}}, b, s0, sp, st);
    const int var[2] = {u, v};
    for (int i = 0; i < 2; ++i) {
      x0[var[i]] = s0[i];
      xp[var[i]] = sp[i];
      ts[var[i]] = st[i] == 0 ? 0 : var[st[i] - 1] + 1;
    }
    x0[z] = 0.0f;
    xp[z] = 1.0f;
    ts[z] = z + 1;
    return;
  }
  // No zero column.
  const bool zero_row0 = Zero_Count(a[0]) == 3, zero_row1 = Zero_Count(a[1]) == 3;
  if (zero_row0 || zero_row1) {
    const int r = zero_row0 ? 1 : 0;
    Solve_System_1x3(a[r], b[r], x0, xp, ts);
    return;
  }
  const int pr = Zero_Count(a[1]) > Zero_Count(a[0]) ? 1 : 0, qr = 1 - pr;
  const Int_Vector_3& p = a[pr];
  const Int_Vector_3& q = a[qr];
  const float bp = b[pr], bq = b[qr];
  const int np = Zero_Count(p), nq = Zero_Count(q);
  if (np == 0) {
    Solve_System_1x3(p, bp, x0, xp, ts);
    return;
  }
  Affine_Line line;
  std::array<float, 2> s0, sp;
  std::array<int32_t, 2> st;
  if (np == 2) {
    // P fixes one variable; the rest of Q is an equation in the other two.
    int i = 0;
    while (p[i] == 0) ++i;
    const float xi = bp / static_cast<float>(p[i]);
    const int u = i == 0 ? 1 : 0, v = i == 2 ? 1 : 2;
    Solve_System_1x2({q[u], q[v]}, bq - static_cast<float>(q[i]) * xi, s0, sp, st);
    line.c[i] = xi;
    Add_Two_Variable_Line(s0, sp, st, u, v, line);
  } else if (nq == 0) {
    // Eliminate with P its highest-numbered variable e. The reduced equation is
    // kept in integers by multiplying it through by P(e).
    int e = 2;
    while (p[e] == 0) --e;
    const int u = e == 0 ? 1 : 0, v = e == 2 ? 1 : 2;
    const std::array<int32_t, 2> coef = {Cross_Difference(p[e], q[u], q[e], p[u]),
                                         Cross_Difference(p[e], q[v], q[e], p[v])};
    Solve_System_1x2(coef, static_cast<float>(p[e]) * bq - static_cast<float>(q[e]) * bp, s0, sp, st);
    Add_Two_Variable_Line(s0, sp, st, u, v, line);
    const auto pe = static_cast<float>(p[e]);
    line.c[e] = (bp - static_cast<float>(p[u]) * line.c[u] - static_cast<float>(p[v]) * line.c[v]) / pe;
    line.d[e] = -(static_cast<float>(p[u]) * line.d[u] + static_cast<float>(p[v]) * line.d[v]) / pe;
  } else {
    // One zero in each row, in different columns j (of P) and k (of Q): the
    // rows scaled to the same coefficient in the common column m and subtracted
    // (multiplied through by P(m) Q(m) to stay in integers).
    int j = 0, k = 0;
    while (p[j] != 0) ++j;
    while (q[k] != 0) ++k;
    const int m = 3 - j - k;
    const int lo = std::min(j, k), hi = std::max(j, k);
    std::array<int32_t, 3> coef3{};
    coef3[j] = Cross_Difference(0, 0, p[m], q[j]);
    coef3[k] = Cross_Difference(q[m], p[k], 0, 0);
    Solve_System_1x2({coef3[lo], coef3[hi]}, static_cast<float>(q[m]) * bp - static_cast<float>(p[m]) * bq, s0, sp,
                     st);
    Add_Two_Variable_Line(s0, sp, st, lo, hi, line);
    // x_m from the row that holds the parameter of that solution.
    const int param = st[0] != 0 ? lo : hi;
    const Int_Vector_3& row = param == k ? p : q;
    const float brow = param == k ? bp : bq;
    const int other = param == k ? k : j;  // the non-zero, non-common column of that row
    const auto rm = static_cast<float>(row[m]);
    line.c[m] = (brow - static_cast<float>(row[other]) * line.c[other]) / rm;
    line.d[m] = -static_cast<float>(row[other]) * line.d[other] / rm;
  }
  if (Geometry_3D_Error()) return;
  Write_Line(line, x0, xp, ts);
}

void Solve_System_3x3(const Int_Matrix_3x3& a, const Real_Vector_3& b, Real_Vector_3& x0, Real_Vector_3& xp,
                      Int_Vector_3& ts) {
  Start(x0, xp, ts);
  const int32_t det = Determ_3x3I(a);
  if (det != 0) {
    Real_Matrix_3x3 ar{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) ar[i][j] = static_cast<float>(a[i][j]);
    for (int i = 0; i < 3; ++i) {
      Real_Matrix_3x3 ai = ar;
      for (int k = 0; k < 3; ++k) ai[k][i] = b[k];
      x0[i] = Determ_3x3R(ai) / static_cast<float>(det);
    }
    xp.fill(0.0f);
    ts.fill(0);
    return;
  }
  std::array<int, 3> nonzero_rows{};
  int nz = 0;
  for (int i = 0; i < 3; ++i)
    if (Zero_Count(a[i]) < 3) nonzero_rows[nz++] = i;
  if (nz == 0) {
    if (std::abs(b[0]) < Eps_Math3D && std::abs(b[1]) < Eps_Math3D && std::abs(b[2]) < Eps_Math3D)
      ts = {1, 2, 3};
    else
      Set_Geometry_3D_Error("Inconsistent system (3 x 3)");
    return;
  }
  if (nz == 1) {
    Solve_System_1x3(a[nonzero_rows[0]], b[nonzero_rows[0]], x0, xp, ts);
    return;
  }
  if (nz == 2) {
    const int r0 = nonzero_rows[0], r1 = nonzero_rows[1];
    Solve_System_2x3({a[r0], a[r1]}, {b[r0], b[r1]}, x0, xp, ts);
    return;
  }
  // No zero row: merge proportional rows, pair by pair.
  Int_Matrix_3x3 m = a;
  Real_Vector_3 rhs = b;
  constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& pr : pairs) {
    const int r1 = pr[0], r2 = pr[1];
    for (int col = 0; col < 3; ++col) {
      const int64_t u = m[r1][col], v = m[r2][col];
      if (std::abs(v) < std::abs(u) && v != 0) {
        const int64_t k = u / v;
        if (k != 0 && Is_Multiple(m[r1], k, m[r2])) {
          m[r1] = m[r2];
          rhs[r1] = rhs[r2];
          break;
        }
      } else if (std::abs(v) >= std::abs(u) && u != 0) {
        const int64_t k = v / u;
        if (k != 0 && Is_Multiple(m[r2], k, m[r1])) {
          m[r2] = m[r1];
          rhs[r2] = rhs[r1];
          break;
        }
      }
    }
  }
  if (m[0] == m[1] && m[1] == m[2]) {
    Solve_System_1x3(m[0], rhs[0], x0, xp, ts);
  } else if (m[0] == m[1]) {
    Solve_System_2x3({m[1], m[2]}, {rhs[1], rhs[2]}, x0, xp, ts);
  } else {
    Solve_System_2x3({m[0], m[1]}, {rhs[0], rhs[1]}, x0, xp, ts);
  }
}

}  // namespace orvl
