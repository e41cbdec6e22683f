// normal_equations.cpp
// The least-squares numerics of a cycle: accumulation of the normal equations from the
// non-zero derivatives of each point or from blocks of the Jacobian, the sum of the
// chunks, and the solution by Gauss-Jordan elimination in double precision.
#include "refinement/lsq/normal_equations.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include <omp.h>

#include "library/math/parallel_team.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/lsq/block_normal.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {
namespace {

constexpr int Listing_Unit = 7;
constexpr double Pivot_Limit = 1.0e-40;
/// A pivot that has shrunk, against the largest element its column had after the row
/// equilibration, to this many roundings of double precision per parameter is zero in all
/// but rounding: the column depends on the earlier ones. A matrix that is singular in its
/// single-precision values leaves such a remainder instead of an exact zero, and solving
/// with it would give shifts of any size.
constexpr double Collapse_Limit = 4096.0 * 2.220446049250313e-16;
constexpr float Diagonal_Limit = 1.0e-30f;
/// A column is named as a cause of a singular pivot when its share of the dependent column
/// is at least this fraction of that column's size.
constexpr double Dependence_Share = 1.0e-4;
/// At most this many parameters are named in the message of a singular matrix.
constexpr std::size_t Named_Limit = 12;
/// The condition that a matrix of single-precision values resolves: beyond 1/epsilon of
/// single precision the rounding of its elements alone can move the solution by its size.
constexpr double Resolved_Condition = 1.0 / std::numeric_limits<float>::epsilon();
/// A correlation whose modulus is this close to 1 is +-1 within the roundings of single
/// precision that the matrix and its inverse carry.
constexpr double Unit_Correlation_Margin = 8.0 * std::numeric_limits<float>::epsilon();
/// In a matrix singular in effect, a parameter is named when its row of the equilibrated
/// inverse is at least this share of the largest row: it takes part in the direction the
/// data do not decide.
constexpr double Unresolved_Share = 1.0e-3;

void Set_Error(Main_State_Type& state, std::string text) {
  state.LSQ_Error = true;
  if (text.size() > 150) text.resize(150);
  state.LSQ_Error_Text = std::move(text);
}

void Write_Listing_Line(std::string_view text) {
  if (orvl::Unit_Is_Connected(Listing_Unit)) (void)orvl::Write_Record(Listing_Unit, text);
}

std::size_t Pos(std::int32_t k, std::int32_t l, std::int64_t ld) {
  return static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(ld) * static_cast<std::size_t>(l - 1);
}

/// The name of refined parameter k, empty outside the set of the refined parameters.
std::string Param_Name(const Codes_State_Type& codes, std::int32_t k) { return codes.REFINED_SET.Name(k); }

/// The line that names the parameters `involved` of a singular matrix, with their numbers.
std::string Involved_Line(const Codes_State_Type& codes, const std::vector<std::int32_t>& involved) {
  std::string names;
  for (std::size_t i = 0; i < involved.size() && i < Named_Limit; ++i) {
    const std::int32_t k = involved[i];
    names += (i == 0 ? " " : ", ") + orvl::Strip_Text(Param_Name(codes, k)) + " (" + std::to_string(k) + ")";
  }
  if (involved.size() > Named_Limit) names += ", ...";
  return " ==> Parameters involved:" + names;
}

/// The listing line and messages of a solution that found no pivot.
void Report_Singular(const Messages_Type& messages, const Codes_State_Type& codes, const Main_State_Type& main_state) {
  Write_Listing_Line(" ==> Singular matrix!!, fix some parameters!");
  WRITE_MESSAGE(messages, " Singular matrix!!, fix some parameters!");
  const std::string line = Involved_Line(codes, main_state.LSQ_Singular_Params);
  Write_Listing_Line(line);
  WRITE_MESSAGE(messages, line);
}

/// Copies the n x n block of a matrix with leading dimension from_ld into one with to_ld.
void Copy_Block(const float* from, std::int64_t from_ld, float* to, std::int64_t to_ld, std::int32_t n) {
  for (std::int32_t l = 1; l <= n; ++l)
    for (std::int32_t k = 1; k <= n; ++k) to[Pos(k, l, to_ld)] = from[Pos(k, l, from_ld)];
}

/// The equilibrated work copy of one solution: row-major, so that the row operations of the
/// elimination run over contiguous storage.
struct Work_Type {
  std::int32_t N = 0;
  std::vector<double> A, B, Scale;
  std::vector<std::int32_t> Perm;  // position -> row
  double& At(std::int32_t r, std::int32_t c) {
    return A[static_cast<std::size_t>(r) * static_cast<std::size_t>(N) + static_cast<std::size_t>(c)];
  }
};

/// The first non-finite element of the symmetric matrix or of the vector, as a parameter
/// number (0: none).
std::int32_t First_Not_Finite(const float* m, std::int64_t ld, const float* v, std::int32_t n) {
  for (std::int32_t k = 1; k <= n; ++k) {
    if (!std::isfinite(v[k - 1])) return k;
    for (std::int32_t l = 1; l <= n; ++l)
      if (!std::isfinite(m[Pos(k, l, ld)])) return std::min(k, l);
  }
  return 0;
}

/// The parameters that make pivot column c (0-based) singular: c itself, then the pivot
/// columns of the earlier positions whose share in column c is not negligible. After the
/// elimination of columns 0..c-1 the pivot row of column j holds the coefficient of column j
/// in column c.
std::vector<std::int32_t> Dependent_Params(Work_Type& w, const std::vector<double>& col_size, std::int32_t c) {
  std::vector<std::int32_t> out{c + 1};
  const double own = col_size[static_cast<std::size_t>(c)];
  for (std::int32_t j = 0; j < c; ++j) {
    const double share = std::fabs(w.At(w.Perm[static_cast<std::size_t>(j)], c)) * col_size[static_cast<std::size_t>(j)];
    if (share > Dependence_Share * own) out.push_back(j + 1);
  }
  std::sort(out.begin() + 1, out.end());
  return out;
}

}  // namespace

void Clear_LSQ_Error(Main_State_Type& state) {
  state.LSQ_Error = false;
  state.LSQ_Error_Text.clear();
}

// ----------------------------------------------------------------------------
// Accumulation
// ----------------------------------------------------------------------------

void Size_Normal_Equations(Normal_Equations_Type& e, std::int32_t n) {
  e.N = std::max<std::int32_t>(n, 0);
  e.Ld = std::max<std::int64_t>(e.N, 1);
  e.Rjac.assign(static_cast<std::size_t>(e.Ld) * static_cast<std::size_t>(e.N), 0.0);
  e.Vx.assign(static_cast<std::size_t>(e.N), 0.0);
}

void Gather_Nonzero(std::span<const float> deriv, std::int32_t n, Point_Derivs_Type& nz) {
  nz.Number.clear();
  nz.Value.clear();
  const std::int32_t last = std::min<std::int32_t>(n, static_cast<std::int32_t>(deriv.size()) - 1);
  // Most of the vector is zero: a block of entries is first tested as a whole (its bits less
  // the signs or-ed together, which the compiler does in vector registers), and only a block
  // that holds a non-zero entry is looked at entry by entry.
  constexpr std::int32_t Block = 16;
  const float* d = deriv.data();
  std::int32_t k = 1;
  for (; k + Block - 1 <= last; k += Block) {
    std::uint32_t any = 0;
    for (std::int32_t j = 0; j < Block; ++j) any |= std::bit_cast<std::uint32_t>(d[k + j]);
    if ((any & 0x7fffffffu) == 0) continue;
    for (std::int32_t j = k; j < k + Block; ++j) {
      if (d[j] == 0.0f) continue;
      nz.Number.push_back(j);
      nz.Value.push_back(d[j]);
    }
  }
  for (; k <= last; ++k) {
    if (d[k] == 0.0f) continue;
    nz.Number.push_back(k);
    nz.Value.push_back(d[k]);
  }
}

namespace {

/// Add_Point_Terms in the precision of the arrays: the products in single precision as
/// they always were, the sums in the arrays' own.
template <class Real>
void Add_Terms(const Point_Derivs_Type& nz, float w, float r, Real* vx, Real* rjac, std::int64_t ld) {
  const std::size_t m = nz.Number.size();
  const std::int32_t* num = nz.Number.data();
  const float* val = nz.Value.data();
  for (std::size_t b = 0; b < m; ++b) {
    const std::int32_t kb = num[b];
    const float db = val[b];
    vx[kb - 1] += r * db * w;
    Real* col = rjac + static_cast<std::size_t>(ld) * static_cast<std::size_t>(kb - 1);
    const float g = db * w;
    for (std::size_t a = 0; a <= b; ++a) col[num[a] - 1] += val[a] * g;
  }
}

/// Time of one addition of the sum of the chunks, in nanoseconds (Sum_Chunks of the cycle
/// benchmark): with the order squared times the chunks, the work of the sum.
constexpr double Sum_Term_Ns = 1.0;
/// Time of one multiply-add of the products of the joint covariance, on one thread
/// (bench_joint_covariance: 25 ms for the 1.5 n^3 of n = 400).
constexpr double Product_Term_Ns = 0.26;

}  // namespace

void Add_Point_Terms(const Point_Derivs_Type& nz, float w, float r, float* vx, float* rjac, std::int64_t ld) {
  Add_Terms(nz, w, r, vx, rjac, ld);
}

void Add_Point_Terms(const Point_Derivs_Type& nz, float w, float r, double* vx, double* rjac, std::int64_t ld) {
  Add_Terms(nz, w, r, vx, rjac, ld);
}

namespace {

/// The row of the block that the next point takes.
std::int32_t Next_Row(const Jacobian_Block_Type& block) {
  if (block.Rows >= Block_Points)
    throw std::length_error("A block of the Jacobian holds at most " + std::to_string(Block_Points) + " points");
  return block.Rows;
}

/// Ends row `row` of the block: its point's weight and residual.
void End_Row(Jacobian_Block_Type& block, std::int32_t row, float w, float r) {
  block.Weight[static_cast<std::size_t>(row)] = w;
  block.Residual[static_cast<std::size_t>(row)] = r;
  ++block.Rows;
}

}  // namespace

void Add_Block_Row(Jacobian_Block_Type& block, std::span<const float> deriv, float w, float r,
                   Point_Derivs_Type& nz) {
  const std::int32_t row = Next_Row(block);
  Gather_Nonzero(deriv, block.N, nz);
  for (std::size_t a = 0; a < nz.Number.size(); ++a) block.Column(nz.Number[a])[row] += nz.Value[a];
  End_Row(block, row, w, r);
}

void Add_Block_Row_Entries(Jacobian_Block_Type& block, std::span<float> deriv, std::span<const std::int32_t> numbers,
                           float w, float r) {
  const std::int32_t row = Next_Row(block);
  for (const std::int32_t k : numbers) {
    if (k < 1 || static_cast<std::size_t>(k) >= deriv.size()) continue;
    // A number listed twice finds its entry taken (0) the second time.
    const float v = deriv[static_cast<std::size_t>(k)];
    deriv[static_cast<std::size_t>(k)] = 0.0f;
    if (v != 0.0f && k <= block.N) block.Column(k)[row] += v;
  }
  End_Row(block, row, w, r);
}

namespace {

/// Adds to vx[number[c] - 1], for the K columns c of x (`stride` apart), the column's sum
/// over rows 0..rows-1 of x times the residual, each in row order: K chains of additions
/// side by side.
template <int K>
void Add_Residual_Sums(const double* x, std::size_t stride, const double* residual, std::int32_t rows,
                       const std::int32_t* number, std::vector<double>& vx) {
  std::array<double, K> v{};
  for (std::int32_t r = 0; r < rows; ++r) {
    const double res = residual[r];
#pragma GCC unroll 8
    for (int c = 0; c < K; ++c) v[static_cast<std::size_t>(c)] += x[static_cast<std::size_t>(c) * stride + static_cast<std::size_t>(r)] * res;
  }
  for (int c = 0; c < K; ++c) vx[static_cast<std::size_t>(number[c] - 1)] += v[static_cast<std::size_t>(c)];
}

}  // namespace

void Add_Block_Terms(Jacobian_Block_Type& block, Normal_Equations_Type& e) { Add_Block_Terms(block, e, e.Work); }

void Add_Block_Terms(Jacobian_Block_Type& block, Normal_Equations_Type& e, Block_Columns_Type& columns) {
  const std::int32_t rows = std::min(block.Rows, Block_Points);
  if (rows > 0 && !block.Used.empty()) {
    if (e.N < block.N) Size_Normal_Equations(e, block.N);
    // Increasing parameter numbers: a pair of used columns p <= q is an element of the
    // upper triangle.
    std::vector<std::int32_t>& used = block.Used;
    std::sort(used.begin(), used.end());
    const std::size_t u = used.size();
    const std::int32_t rows4 = (rows + 3) / 4 * 4;
    const std::size_t stride = static_cast<std::size_t>(Block_Points);
    if (columns.size() < 2 * u * stride) columns.resize(2 * u * stride);
    double* x = columns.data();
    double* y = x + u * stride;
    // Every column is converted whole, in loops of a fixed length that the compiler turns
    // into vector code; the rows past the block's up to the next multiple of four, which the
    // rank-k update reads, are then set to 0 (it reads none beyond).
    alignas(32) std::array<double, Block_Points> weight, residual;
#pragma omp simd
    for (std::int32_t r = 0; r < Block_Points; ++r) {
      weight[static_cast<std::size_t>(r)] = r < rows ? block.Weight[static_cast<std::size_t>(r)] : 0.0f;
      residual[static_cast<std::size_t>(r)] = r < rows ? block.Residual[static_cast<std::size_t>(r)] : 0.0f;
    }
    // The block's columns are set back to zero as they are read: the next block starts
    // from zero columns without a pass of its own over them.
    for (std::size_t a = 0; a < u; ++a) {
      float* __restrict col = block.J.data() + static_cast<std::size_t>(used[a] - 1) * stride;
      double* __restrict xa = x + a * stride;
      double* __restrict ya = y + a * stride;
#pragma omp simd
      for (std::int32_t r = 0; r < Block_Points; ++r) {
        const double d = col[r];
        ya[r] = d;
        xa[r] = weight[static_cast<std::size_t>(r)] * d;  // exact
        col[r] = 0.0f;
      }
      for (std::int32_t r = rows; r < rows4; ++r) xa[r] = ya[r] = 0.0;
    }
    // Each column's sum of weighted residuals in row order, several columns side by side:
    // independent chains of additions instead of one at a time.
    std::size_t a = 0;
    for (; a + 8 <= u; a += 8) Add_Residual_Sums<8>(x + a * stride, stride, residual.data(), rows, used.data() + a, e.Vx);
    for (; a + 4 <= u; a += 4) Add_Residual_Sums<4>(x + a * stride, stride, residual.data(), rows, used.data() + a, e.Vx);
    for (; a + 2 <= u; a += 2) Add_Residual_Sums<2>(x + a * stride, stride, residual.data(), rows, used.data() + a, e.Vx);
    for (; a < u; ++a) Add_Residual_Sums<1>(x + a * stride, stride, residual.data(), rows, used.data() + a, e.Vx);
    block_normal::Rank_K_Update()(x, y, rows4, static_cast<std::int32_t>(u), static_cast<std::int64_t>(stride),
                                  used.data(), e.Rjac.data(), e.Ld);
    block.Forget_Zero_Columns();
    return;
  }
  block.Clear();
}

void Sum_Normal_Equations(std::span<const Normal_Equations_Type> parts, std::int32_t n, float* rjac,
                          std::int64_t ld, float* vx, int threads) {
  if (n <= 0) return;
  // Each element is summed over the parts in their order, whatever thread sums it; the
  // columns go on several threads only for a large matrix.
  std::vector<const Normal_Equations_Type*> with_work;
  for (const Normal_Equations_Type& p : parts)
    if (p.N >= n) with_work.push_back(&p);
  if (with_work.empty()) return;
  const std::int64_t terms = static_cast<std::int64_t>(n) * n * static_cast<std::int64_t>(with_work.size());
  const int wanted = threads > 0 ? threads : omp_get_max_threads();
  const int team = std::min(orvl::Team_For_Work(static_cast<double>(terms) * Sum_Term_Ns, wanted), n);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (std::int32_t l = 1; l <= n; ++l) {
    float* col = rjac + static_cast<std::size_t>(ld) * static_cast<std::size_t>(l - 1);
    for (std::int32_t k = 0; k < l; ++k) {
      double s = col[k];
      for (const Normal_Equations_Type* p : with_work)
        s += p->Rjac[static_cast<std::size_t>(p->Ld) * static_cast<std::size_t>(l - 1) + static_cast<std::size_t>(k)];
      col[k] = static_cast<float>(s);
    }
  }
  for (std::int32_t k = 0; k < n; ++k) {
    double s = vx[k];
    for (const Normal_Equations_Type* p : with_work) s += p->Vx[static_cast<std::size_t>(k)];
    vx[k] = static_cast<float>(s);
  }
}

// ----------------------------------------------------------------------------
// Solution
// ----------------------------------------------------------------------------

void SOLVE_NORMAL_EQUATIONS(Main_State_Type& state, float* matrix, std::int64_t ld, float* vector, std::int32_t n,
                            float& condition) {
  Clear_LSQ_Error(state);
  state.LSQ_Singular_Params.clear();
  if (n <= 0) return;
  if (const std::int32_t k = First_Not_Finite(matrix, ld, vector, n); k > 0) {
    state.LSQ_Singular_Params = {k};
    Set_Error(state, "Normal equations hold a value that is not finite at parameter " + std::to_string(k));
    return;
  }
  if (n == 1) {
    // A single parameter is solved in single precision; a vanishing element is a singular
    // matrix like a vanishing pivot, never an infinite shift.
    if (std::fabs(static_cast<double>(matrix[0])) < Pivot_Limit) {
      state.LSQ_Singular_Params = {1};
      Set_Error(state, "Singular normal matrix: no pivot for parameter 1");
      return;
    }
    matrix[0] = 1.0f / matrix[0];
    vector[0] *= matrix[0];
    condition = 1.0f;
    state.COND_ESTIMATE = condition;
    return;
  }
  Work_Type w;
  w.N = n;
  const std::size_t nn = static_cast<std::size_t>(n);
  w.A.resize(nn * nn);
  w.B.resize(nn);
  w.Scale.resize(nn);
  w.Perm.resize(nn);
  double norm = 0.0;
  for (std::int32_t r = 0; r < n; ++r) {
    double big = 0.0, sum = 0.0;
    for (std::int32_t c = 0; c < n; ++c) {
      const double v = matrix[Pos(r + 1, c + 1, ld)];
      w.At(r, c) = v;
      big = std::max(big, std::fabs(v));
      sum += std::fabs(v);
    }
    norm = std::max(norm, sum);
    // An all-zero row keeps scale 1: its column then finds no pivot.
    const double s = big > 0.0 ? big : 1.0;
    w.Scale[static_cast<std::size_t>(r)] = s;
    w.B[static_cast<std::size_t>(r)] = vector[r] / s;
    for (std::int32_t c = 0; c < n; ++c) w.At(r, c) /= s;
    w.Perm[static_cast<std::size_t>(r)] = r;
  }
  std::vector<double> col_size(nn, 0.0);
  for (std::int32_t c = 0; c < n; ++c)
    for (std::int32_t r = 0; r < n; ++r)
      col_size[static_cast<std::size_t>(c)] = std::max(col_size[static_cast<std::size_t>(c)], std::fabs(w.At(r, c)));

  for (std::int32_t c = 0; c < n; ++c) {
    std::size_t best = static_cast<std::size_t>(c);
    for (std::size_t i = best + 1; i < nn; ++i)
      if (std::fabs(w.At(w.Perm[i], c)) > std::fabs(w.At(w.Perm[best], c))) best = i;
    std::swap(w.Perm[static_cast<std::size_t>(c)], w.Perm[best]);
    const std::int32_t p = w.Perm[static_cast<std::size_t>(c)];
    const double a = w.At(p, c);
    const double collapse = Collapse_Limit * n * col_size[static_cast<std::size_t>(c)];
    if (!(std::fabs(a) >= Pivot_Limit) || std::fabs(a) < collapse) {
      state.LSQ_Singular_Params = Dependent_Params(w, col_size, c);
      Set_Error(state, "Singular normal matrix: no pivot for parameter " + std::to_string(c + 1));
      return;
    }
    const double inv = 1.0 / a;
    double* rp = &w.At(p, 0);
    for (std::int32_t j = 0; j < n; ++j) rp[j] *= inv;
    rp[c] = inv;
    w.B[static_cast<std::size_t>(p)] /= a;
    const double bp = w.B[static_cast<std::size_t>(p)];
    for (std::size_t i = 0; i < nn; ++i) {
      if (i == static_cast<std::size_t>(c)) continue;
      const std::int32_t q = w.Perm[i];
      double* rq = &w.At(q, 0);
      const double f = rq[c];
      if (f == 0.0) continue;
      w.B[static_cast<std::size_t>(q)] -= bp * f;
      for (std::int32_t j = 0; j < n; ++j) rq[j] -= rp[j] * f;
      rq[c] = -rp[c] * f;
    }
  }
  // The inverse in single precision: a value beyond its range is a singular matrix too.
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t pi = w.Perm[static_cast<std::size_t>(i)];
    for (std::int32_t j = 0; j < n; ++j) {
      const std::int32_t pj = w.Perm[static_cast<std::size_t>(j)];
      const double v = w.At(pi, j) / w.Scale[static_cast<std::size_t>(pj)];
      if (!std::isfinite(static_cast<float>(v))) {
        state.LSQ_Singular_Params = {pj + 1};
        Set_Error(state, "Singular normal matrix: the inverse overflows at parameter " + std::to_string(pj + 1));
        return;
      }
    }
    if (!std::isfinite(static_cast<float>(w.B[static_cast<std::size_t>(pi)]))) {
      state.LSQ_Singular_Params = {i + 1};
      Set_Error(state, "Singular normal matrix: the shift overflows at parameter " + std::to_string(i + 1));
      return;
    }
  }
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t pi = w.Perm[static_cast<std::size_t>(i)];
    vector[i] = static_cast<float>(w.B[static_cast<std::size_t>(pi)]);
    for (std::int32_t j = 0; j < n; ++j) {
      const std::int32_t pj = w.Perm[static_cast<std::size_t>(j)];
      matrix[Pos(i + 1, pj + 1, ld)] = static_cast<float>(w.At(pi, j) / w.Scale[static_cast<std::size_t>(pj)]);
    }
  }
  double inv_norm = 0.0;
  for (std::int32_t i = 1; i <= n; ++i) {
    double sum = 0.0;
    for (std::int32_t j = 1; j <= n; ++j) sum += std::fabs(static_cast<double>(matrix[Pos(i, j, ld)]));
    inv_norm = std::max(inv_norm, sum);
  }
  condition = static_cast<float>(norm * inv_norm);
  state.COND_ESTIMATE = condition;
}

// ----------------------------------------------------------------------------
// A matrix singular in effect
// ----------------------------------------------------------------------------

namespace {

/// sqrt of a diagonal element, the scale of its row and column at unit diagonal; 1 for an
/// element that is not positive (the diagonal test refuses those before a solution).
double Unit_Scale(double d) { return d > 0.0 ? std::sqrt(d) : 1.0; }

}  // namespace

Equilibration_Type Equilibration_Of(const float* m, std::int64_t ld, std::int32_t n) {
  Equilibration_Type e;
  if (n <= 0) return e;
  e.Diagonal.resize(static_cast<std::size_t>(n));
  for (std::int32_t k = 1; k <= n; ++k) e.Diagonal[static_cast<std::size_t>(k - 1)] = m[Pos(k, k, ld)];
  for (std::int32_t k = 1; k <= n; ++k) {
    const double sk = Unit_Scale(e.Diagonal[static_cast<std::size_t>(k - 1)]);
    double sum = 0.0;
    for (std::int32_t l = 1; l <= n; ++l)
      sum += std::fabs(static_cast<double>(m[Pos(k, l, ld)])) / (sk * Unit_Scale(e.Diagonal[static_cast<std::size_t>(l - 1)]));
    e.Norm = std::max(e.Norm, sum);
  }
  return e;
}

Singular_In_Effect_Type Singular_In_Effect(const Equilibration_Type& e, const float* inverse, std::int64_t ld,
                                           std::int32_t n) {
  Singular_In_Effect_Type r;
  if (n <= 0 || e.Diagonal.size() < static_cast<std::size_t>(n)) return r;
  const auto at = [&](std::int32_t k, std::int32_t l) { return static_cast<double>(inverse[Pos(k, l, ld)]); };
  const auto scale = [&](std::int32_t k) { return Unit_Scale(e.Diagonal[static_cast<std::size_t>(k - 1)]); };
  std::vector<double> rows(static_cast<std::size_t>(n), 0.0);
  std::vector<std::int32_t> unit;
  for (std::int32_t k = 1; k <= n; ++k)
    for (std::int32_t l = 1; l <= n; ++l) {
      rows[static_cast<std::size_t>(k - 1)] += std::fabs(at(k, l)) * scale(k) * scale(l);
      if (l <= k) continue;
      const double c = Correlation_Of(at(k, l), at(k, k), at(l, l));
      if (std::fabs(c) > std::fabs(r.Correlation)) r.Correlation = c, r.First = k, r.Second = l;
      if (std::fabs(c) >= 1.0 - Unit_Correlation_Margin) unit.insert(unit.end(), {k, l});
    }
  const double largest = *std::max_element(rows.begin(), rows.end());
  r.Condition = e.Norm * largest;
  // A condition that is not a number resolves nothing either.
  if (!(r.Condition <= Resolved_Condition))
    for (std::int32_t k = 1; k <= n; ++k)
      if (!(rows[static_cast<std::size_t>(k - 1)] < Unresolved_Share * largest)) r.Params.push_back(k);
  r.Params.insert(r.Params.end(), unit.begin(), unit.end());
  std::sort(r.Params.begin(), r.Params.end());
  r.Params.erase(std::unique(r.Params.begin(), r.Params.end()), r.Params.end());
  return r;
}

void Report_Singular_In_Effect(const Messages_Type& messages, const Codes_State_Type& codes,
                               const Singular_In_Effect_Type& s) {
  if (s.Params.empty()) return;
  std::vector<std::string> lines = {
      " => WARNING: the normal matrix is singular in effect: the data cannot decide these parameters",
      Involved_Line(codes, s.Params),
      orvl::Fortran_Write("(a,es9.2,a,es9.2,a)", " ==> Condition estimate at unit diagonal:", static_cast<float>(s.Condition),
                          " (single precision resolves", static_cast<float>(Resolved_Condition), ")")};
  if (s.First > 0)
    lines.push_back(orvl::Fortran_Write("(a,f10.6,a)", " ==> Largest correlation:", static_cast<float>(s.Correlation),
                                        " (" + orvl::Strip_Text(Param_Name(codes, s.First)) + ", " +
                                            orvl::Strip_Text(Param_Name(codes, s.Second)) + ")"));
  lines.push_back(" ==> Their values and standard deviations are not decided by the data: fix some of them");
  for (const std::string& text : lines) {
    Write_Listing_Line(text);
    WRITE_MESSAGE(messages, text);
  }
}

// ----------------------------------------------------------------------------
// The covariance of a joint refinement
// ----------------------------------------------------------------------------

void Begin_Shares(Weighted_Shares_Type& shares, std::int32_t n, bool needed) {
  shares.Needed = needed && n > 0;
  shares.N = shares.Needed ? n : 0;
  const std::size_t nn = static_cast<std::size_t>(shares.N) * static_cast<std::size_t>(shares.N);
  shares.M.assign(nn, 0.0);
  shares.Seen.assign(nn, 0.0f);
}

void Close_Share(Weighted_Shares_Type& shares, const float* rjac, std::int64_t ld, double weight) {
  if (!shares.Needed) return;
  const std::int32_t n = shares.N;
  for (std::int32_t l = 1; l <= n; ++l) {
    const float* col = rjac + static_cast<std::size_t>(ld) * static_cast<std::size_t>(l - 1);
    const std::size_t at = static_cast<std::size_t>(n) * static_cast<std::size_t>(l - 1);
    for (std::int32_t k = 0; k < l; ++k) {
      // The difference of two singles is exact in double precision.
      const double gained = static_cast<double>(col[k]) - static_cast<double>(shares.Seen[at + static_cast<std::size_t>(k)]);
      shares.M[at + static_cast<std::size_t>(k)] += weight * gained;
      shares.Seen[at + static_cast<std::size_t>(k)] = col[k];
    }
  }
}

namespace {

/// Element (k, l) of the symmetric matrix whose upper triangle `m` holds (leading dimension n).
double Upper(std::span<const double> m, std::int32_t n, std::int32_t k, std::int32_t l) {
  return m[Pos(std::min(k, l), std::max(k, l), n)];
}

/// (x M x)(k, k) alone: the variance of parameter k in the covariance of a joint refinement.
double Joint_Variance(const float* x, std::int64_t ld, std::int32_t n, std::span<const double> m, std::int32_t k) {
  double v = 0.0;
  for (std::int32_t b = 1; b <= n; ++b) {
    double row = 0.0;
    for (std::int32_t a = 1; a <= n; ++a) row += static_cast<double>(x[Pos(k, a, ld)]) * Upper(m, n, a, b);
    v += row * static_cast<double>(x[Pos(b, k, ld)]);
  }
  return v;
}

/// M without the parameters `held`: their rows and columns cleared but for the diagonal,
/// as Take_Out_Of_Equations clears them in the normal matrix.
std::vector<double> Shares_Without(std::span<const double> m, std::int32_t n, std::span<const std::int32_t> held) {
  std::vector<double> out(m.begin(), m.end());
  for (const std::int32_t k : held) {
    if (k < 1 || k > n) continue;
    for (std::int32_t l = 1; l <= n; ++l)
      if (l != k) out[Pos(std::min(k, l), std::max(k, l), n)] = 0.0;
  }
  return out;
}

}  // namespace

void Joint_Covariance(float* x, std::int64_t ld, std::int32_t n, std::span<const double> m) {
  if (n <= 0 || m.size() < static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) return;
  const std::size_t nn = static_cast<std::size_t>(n);
  // Both matrices whole and in double precision, column by column.
  std::vector<double> xd(nn * nn), md(nn * nn), y(nn * nn, 0.0);
  for (std::int32_t l = 1; l <= n; ++l)
    for (std::int32_t k = 1; k <= n; ++k) {
      xd[Pos(k, l, n)] = x[Pos(k, l, ld)];
      md[Pos(k, l, n)] = Upper(m, n, k, l);
    }
  // Each column of a product is formed whole by one thread, in the same order whatever the
  // threads: the result is the same on any number of them. Only a large matrix pays for them.
  const double work = 1.5 * static_cast<double>(nn) * static_cast<double>(nn) * static_cast<double>(nn) * Product_Term_Ns;
  const int team = std::min(orvl::Team_For_Work(work, omp_get_max_threads()), n);
  // y = M x, column by column: each column a sum of columns of M.
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (std::int32_t jj = 0; jj < n; ++jj) {
    const std::size_t j = static_cast<std::size_t>(jj);
    double* __restrict yj = &y[j * nn];
    for (std::size_t a = 0; a < nn; ++a) {
      const double f = xd[j * nn + a];
      if (f == 0.0) continue;
      const double* __restrict ma = &md[a * nn];
      for (std::size_t i = 0; i < nn; ++i) yj[i] += ma[i] * f;
    }
  }
  // x M x = x y, the upper triangle of each column, written into both triangles of x.
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (std::int32_t jj = 0; jj < n; ++jj) {
    const std::size_t j = static_cast<std::size_t>(jj);
    std::vector<double> c(j + 1, 0.0);
    for (std::size_t a = 0; a < nn; ++a) {
      const double f = y[j * nn + a];
      if (f == 0.0) continue;
      const double* __restrict xa = &xd[a * nn];
      for (std::size_t i = 0; i <= j; ++i) c[i] += xa[i] * f;
    }
    for (std::size_t i = 0; i <= j; ++i) {
      const float v = static_cast<float>(c[i]);
      x[i + static_cast<std::size_t>(ld) * j] = v;
      x[j + static_cast<std::size_t>(ld) * i] = v;
    }
  }
}

// ----------------------------------------------------------------------------
// The cycle's solution
// ----------------------------------------------------------------------------

void Symmetrise_Normal_Matrix(float* m, std::int64_t ld, std::int32_t n) {
  for (std::int32_t l = 2; l <= n; ++l)
    for (std::int32_t k = 1; k < l; ++k) m[Pos(l, k, ld)] = m[Pos(k, l, ld)];
}

std::int32_t First_Bad_Diagonal(const float* m, std::int64_t ld, std::int32_t n) {
  for (std::int32_t k = 1; k <= n; ++k)
    if (!(m[Pos(k, k, ld)] >= Diagonal_Limit)) return k;
  return 0;
}

void Damp_Shifts(std::span<float> shifts, std::span<float> prev_shift) {
  const auto sign = [](float v) { return v < 0.0f ? -1 : 1; };
  const std::size_t n = std::min(shifts.size(), prev_shift.size());
  for (std::size_t k = 0; k < n; ++k) {
    const float d = shifts[k], p = prev_shift[k];
    // Only a reversal of an accepted shift is an oscillation: a parameter that has no
    // accepted shift yet (0) takes its shift whatever its sign, so that shifts towards
    // lower values are not halved cycle after cycle while those towards higher values are not.
    if (p == 0.0f || sign(d) == sign(p) || std::fabs(d) < 0.75f * std::fabs(p)) {
      prev_shift[k] = d;
    } else {
      shifts[k] = 0.5f * d;
    }
  }
}

std::vector<std::int32_t> Parameters_Kept_At_Bound(Cycle_State_Type& cycle, std::span<const float> shifts) {
  const auto outside = [&](const Range_Hold_Type& h) {
    const std::int32_t k = h.Number;
    if (k < 1 || static_cast<std::size_t>(k) > shifts.size()) return false;
    const float t = h.Value + h.Step * shifts[static_cast<std::size_t>(k - 1)];
    return t < h.Low || t > h.High;
  };
  std::vector<std::int32_t> held;
  for (const Range_Hold_Type& h : cycle.RANGE_HOLDS)
    if (outside(h)) held.push_back(h.Number);
  std::sort(held.begin(), held.end());
  held.erase(std::unique(held.begin(), held.end()), held.end());
  std::erase_if(cycle.RANGE_HOLDS, [&](const Range_Hold_Type& h) {
    return !std::binary_search(held.begin(), held.end(), h.Number);
  });
  return held;
}

void Take_Out_Of_Equations(float* m, std::int64_t ld, float* v, std::int32_t n, std::span<const std::int32_t> held) {
  for (const std::int32_t k : held) {
    if (k < 1 || k > n) continue;
    for (std::int32_t l = 1; l <= n; ++l) {
      if (l == k) continue;
      m[Pos(k, l, ld)] = 0.0f;
      m[Pos(l, k, ld)] = 0.0f;
    }
    v[k - 1] = 0.0f;
  }
}

std::vector<std::int32_t> Parameters_Without_Derivative(const Lsq_Work_Type& lsq, std::int32_t n) {
  std::vector<std::int32_t> zero;
  if (n <= 0 || !lsq.RJAC.Allocated() || lsq.RJAC.Extent(0) < n || lsq.RJAC.Extent(1) < n) return zero;
  const float* m = lsq.RJAC.Data();
  const std::int64_t ld = lsq.RJAC.Extent(0);
  for (std::int32_t k = 1; k <= n; ++k) {
    bool empty = true;
    for (std::int32_t l = 1; l <= n && empty; ++l) empty = m[Pos(std::min(k, l), std::max(k, l), ld)] == 0.0f;
    if (empty) zero.push_back(k);
  }
  return zero;
}

void Report_Zero_Derivatives(const Messages_Type& messages, const Codes_State_Type& codes,
                             std::span<const std::int32_t> params) {
  for (const std::int32_t k : params) {
    const std::string line = " => The derivative of " + Param_Name(codes, k) + " (parameter " + std::to_string(k) +
                             ") is zero at its starting value:";
    const std::string advice = " => The cycles cannot shift it from there: start it at another value or fix it";
    for (const std::string& text : {line, advice}) {
      Write_Listing_Line(text);
      WRITE_MESSAGE(messages, text);
    }
  }
}

Solution_Status Solve_Cycle_Equations(Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                                      const Codes_State_Type& codes, Main_State_Type& main_state, std::int32_t n,
                                      float s, std::span<float> prev_shift,
                                      const Weighted_Shares_Type* shares) {
  Clear_LSQ_Error(main_state);
  main_state.LSQ_Singular_In_Effect = {};
  const bool joint = shares != nullptr && shares->Needed && shares->N == n;
  std::vector<std::int32_t>& held = cycle.HELD_PARAMETERS;
  held.clear();
  if (n <= 0) return Solution_Status::Solved;
  if (!lsq.RJAC.Allocated() || !lsq.VX.Allocated() || lsq.RJAC.Extent(0) < n || lsq.RJAC.Extent(1) < n ||
      lsq.VX.Size() < static_cast<std::size_t>(n) || prev_shift.size() < static_cast<std::size_t>(n)) {
    Set_Error(main_state, "Normal equations of " + std::to_string(n) + " parameters do not fit the work arrays");
    return Solution_Status::Singular;
  }
  float* m = lsq.RJAC.Data();
  const std::int64_t ld = lsq.RJAC.Extent(0);
  float* v = lsq.VX.Data();
  Symmetrise_Normal_Matrix(m, ld, n);
  if (const std::int32_t k = First_Bad_Diagonal(m, ld, n); k > 0) {
    Write_Listing_Line(orvl::Fortran_Write("(a,i5,a,a)", " ==> Singular matrix!!, problem with parameter no.:", k,
                                           " ->", orvl::Pad_Text(Param_Name(codes, k), 20)));
    WRITE_MESSAGE_NUM(messages, " ==> Singular matrix!!, problem with " + Param_Name(codes, k) + " no.:", k, 0.0f, 1);
    WRITE_MESSAGE_STOP(messages, " Singular Matrix!! ", 0);
    Set_Error(main_state, "Singular normal matrix: diagonal element of parameter " + std::to_string(k) + " below 1.0e-30");
    return Solution_Status::Bad_Diagonal;
  }
  // The equations as built, for a second solution without the parameters held at their bounds.
  std::vector<float> matrix, vector;
  if (!cycle.RANGE_HOLDS.empty()) {
    matrix.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    Copy_Block(m, ld, matrix.data(), n, n);
    vector.assign(v, v + n);
  }
  // Each solution also tells how near singular its matrix is; the last one gives the shifts.
  const auto solve = [&] {
    const Equilibration_Type equilibration = Equilibration_Of(m, ld, n);
    float condition = 0.0f;
    SOLVE_NORMAL_EQUATIONS(main_state, m, ld, v, n, condition);
    if (main_state.LSQ_Error) {
      Report_Singular(messages, codes, main_state);
      return false;
    }
    main_state.LSQ_Singular_In_Effect = Singular_In_Effect(equilibration, m, ld, n);
    return true;
  };
  if (!solve()) return Solution_Status::Singular;
  bool held_done = false;
  if (!cycle.RANGE_HOLDS.empty()) {
    held = Parameters_Kept_At_Bound(cycle, std::span<const float>(v, static_cast<std::size_t>(n)));
    if (!held.empty()) {
      // Solved again without them; each keeps the variance of the whole solution.
      std::vector<float> variance;
      for (const std::int32_t k : held)
        variance.push_back(joint ? static_cast<float>(Joint_Variance(m, ld, n, shares->M, k)) : m[Pos(k, k, ld)]);
      Copy_Block(matrix.data(), n, m, ld, n);
      std::copy(vector.begin(), vector.end(), v);
      Take_Out_Of_Equations(m, ld, v, n, held);
      if (!solve()) return Solution_Status::Singular;
      if (joint) Joint_Covariance(m, ld, n, Shares_Without(shares->M, n, held));
      for (std::size_t i = 0; i < held.size(); ++i) {
        const std::int32_t k = held[i];
        m[Pos(k, k, ld)] = variance[i];
      }
      held_done = true;
    }
  }
  if (joint && !held_done) Joint_Covariance(m, ld, n, shares->M);
  const float f = std::max(1.0f, s);
  for (std::int32_t l = 1; l <= n; ++l)
    for (std::int32_t k = 1; k <= n; ++k) m[Pos(k, l, ld)] *= f;
  Damp_Shifts(std::span<float>(v, static_cast<std::size_t>(n)), prev_shift.first(static_cast<std::size_t>(n)));
  return Solution_Status::Solved;
}

}  // namespace ks
