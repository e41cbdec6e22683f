// optimization_lsq_core.cpp
// The single-precision Levenberg-Marquardt core and its supporting routines: the
// templates of optimization_lsq_core.hpp for float, with the pivot indices counted
// from 1 at this boundary.
#include "library/optimisation/optimization_lsq_core.hpp"

#include <algorithm>
#include <vector>

#include "library/optimisation/optimization_lsq.hpp"

namespace orvl {

namespace {

// A negative n counts as zero, because casting it straight to size_t would wrap to an enormous
// length: -1 gives 0 here.
std::size_t Size_Of(std::int32_t n) { return static_cast<std::size_t>(std::max(n, 0)); }

/// Pivot indices counted from 0 inside the core, from 1 outside.
void Pivots_From_One(std::vector<std::int32_t>& ipvt) {
  // Run this once per result, after the core has finished with the array: 2, 0, 1 becomes 3, 1, 2,
  // and a second pass would shift it again.
  for (auto& p : ipvt) ++p;
}

/// ipvt (from 1) as 0-based indices, or empty when it is not a permutation of 1..n.
std::vector<std::int32_t> Pivots_From_Zero(std::span<const std::int32_t> ipvt, std::int32_t n) {
  // A longer ipvt is accepted and only its first n entries are read. For n <= 0 the result is
  // empty too, so an empty vector alone does not tell a refusal from an empty problem.
  if (ipvt.size() < Size_Of(n)) return {};
  std::vector<std::int32_t> p(Size_Of(n));
  std::vector<bool> seen(Size_Of(n), false);
  for (std::int32_t j = 0; j < n; ++j) {
    const std::int32_t l = ipvt[static_cast<std::size_t>(j)] - 1;
    // The range tests come first, so `seen` is never indexed out of bounds. With n = 3, entries 3,
    // 1, 2 give 2, 0, 1; entries 2, 2, 1 are refused at the second 2, and an entry 0 is refused as
    // l = -1. n distinct values within range must form a permutation.
    if (l < 0 || l >= n || seen[static_cast<std::size_t>(l)]) return {};
    seen[static_cast<std::size_t>(l)] = true;
    p[static_cast<std::size_t>(j)] = l;
  }
  return p;
}

/// The iterations refuse (info 0) arrays too short for m and n, as they refuse n <= 0.
bool Extents_Fit(std::int32_t m, std::int32_t n, std::span<float> x, std::span<float> fvec) {
  // Lengths are tested only when 0 < n <= m; other pairs return true and are left to the core's
  // own check. For m = 5 and n = 2, x needs at least 2 elements and fvec at least 5.
  return n <= 0 || m < n || (x.size() >= Size_Of(n) && fvec.size() >= Size_Of(m));
}

}  // namespace

void LM_Der_Iterations(const LM_Der_Model& model, std::int32_t m, std::int32_t n, std::span<float> x,
                       std::span<float> fvec, Real_Matrix_Type& fjac, float ftol, float xtol, float gtol,
                       std::int32_t maxfev, std::int32_t /*mode*/, float factor, std::int32_t nprint,
                       std::int32_t& info, std::int32_t& nfev, std::int32_t& njev, std::vector<std::int32_t>& ipvt) {
  // The core receives bare pointers and cannot check lengths itself, so short spans must be
  // stopped here. x, fvec, fjac and ipvt keep their contents.
  if (!Extents_Fit(m, n, x, fvec)) {
    info = nfev = njev = 0;
    return;
  }
  // A matrix that already has the right shape is reused with its storage; any other shape is
  // replaced, losing its old elements.
  if (fjac.Rows != m || fjac.Columns != n) fjac = Real_Matrix_Type(m, n);
  ipvt.assign(Size_Of(n), 0);
  // Both drivers share this routine: the first pointer carries a model with its own Jacobian, the
  // second one without, and the other is null. The 0.0f stands in the place of epsfcn, which
  // matters only for forward differences.
  lsq_core::Iterations<float>(&model, nullptr, m, n, x.data(), fvec.data(), fjac, ftol, xtol, gtol, maxfev, 0.0f,
                              factor, nprint, info, nfev, njev, ipvt.data());
  Pivots_From_One(ipvt);
}

void LM_Dif_Iterations(const LM_Dif_Model& model, std::int32_t m, std::int32_t n, std::span<float> x,
                       std::span<float> fvec, float ftol, float xtol, float gtol, std::int32_t maxfev, float epsfcn,
                       std::int32_t /*mode*/, float factor, std::int32_t nprint, std::int32_t& info, std::int32_t& nfev,
                       Real_Matrix_Type& fjac, std::vector<std::int32_t>& ipvt) {
  if (!Extents_Fit(m, n, x, fvec)) {
    info = nfev = 0;
    return;
  }
  if (fjac.Rows != m || fjac.Columns != n) fjac = Real_Matrix_Type(m, n);
  ipvt.assign(Size_Of(n), 0);
  // The shared routine needs somewhere to put this count, but this interface does not return it.
  std::int32_t njev = 0;
  lsq_core::Iterations<float>(nullptr, &model, m, n, x.data(), fvec.data(), fjac, ftol, xtol, gtol, maxfev, epsfcn,
                              factor, nprint, info, nfev, njev, ipvt.data());
  Pivots_From_One(ipvt);
}

void QR_Factorization(std::int32_t m, std::int32_t n, Real_Matrix_Type& a, bool pivot, std::vector<std::int32_t>& ipvt,
                      std::vector<float>& rdiag, std::vector<float>& acnorm) {
  // A refused call leaves a, ipvt, rdiag and acnorm as they were.
  if (m <= 0 || n <= 0 || a.Rows < m || a.Columns < n) return;
  ipvt.resize(Size_Of(n));
  rdiag.assign(Size_Of(n), 0.0f);
  acnorm.assign(Size_Of(n), 0.0f);
  std::vector<float> wa(Size_Of(n));
  // The routines work on an m x n matrix: a larger one is factored in its leading block.
  Real_Matrix_Type block(m, n);
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < m; ++i) block(i, j) = a(i, j);
  lsq_core::Qrfac<float>(m, n, block, pivot, ipvt.data(), rdiag.data(), acnorm.data(), wa.data());
  // Only the leading block is written back: with m = n = 4 in a 3000 x 3000 matrix, 16 elements
  // change and the rest keep their values.
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < m; ++i) a(i, j) = block(i, j);
  if (pivot) Pivots_From_One(ipvt);
}

void LM_Parameter_Search(std::int32_t n, Real_Matrix_Type& r, std::span<const std::int32_t> ipvt,
                         std::span<const float> diag, std::span<const float> qtb, float delta, float& par,
                         std::vector<float>& x, std::vector<float>& sdiag) {
  const auto p = Pivots_From_Zero(ipvt, n);
  // This test precedes the assignments below, so a refusal leaves par, x and sdiag unchanged.
  if (n <= 0 || p.empty() || r.Rows < n || r.Columns < n || diag.size() < Size_Of(n) || qtb.size() < Size_Of(n)) return;
  // Both outputs end with exactly n elements, whatever their size before.
  x.assign(Size_Of(n), 0.0f);
  sdiag.assign(Size_Of(n), 0.0f);
  std::vector<float> wa1(Size_Of(n)), wa2(Size_Of(n));
  lsq_core::Lmpar<float>(n, r, p.data(), diag.data(), qtb.data(), delta, par, x.data(), sdiag.data(), wa1.data(),
                         wa2.data());
}

void Forward_Difference_Jacobian(const LM_Dif_Model& model, std::int32_t m, std::int32_t n, std::span<float> x,
                                 std::span<const float> fvec, Real_Matrix_Type& fjac, std::int32_t& iflag,
                                 float epsfcn) {
  // On refusal iflag is not touched, so it still holds the caller's value.
  if (m <= 0 || n <= 0 || x.size() < Size_Of(n) || fvec.size() < Size_Of(m)) return;
  if (fjac.Rows != m || fjac.Columns != n) fjac = Real_Matrix_Type(m, n);
  // Room for the m function values at a stepped point, kept apart from fvec, since each difference
  // needs both.
  std::vector<float> wa(Size_Of(m));
  lsq_core::Fdjac2<float>(model, m, n, x.data(), fvec.data(), fjac, iflag, epsfcn, wa.data());
}

void QR_Solve_Diagonal(std::int32_t n, Real_Matrix_Type& r, std::span<const std::int32_t> ipvt,
                       std::span<const float> diag, std::span<const float> qtb, std::vector<float>& x,
                       std::vector<float>& sdiag) {
  if (n <= 0) return;
  const auto p = Pivots_From_Zero(ipvt, n);
  if (p.empty() || r.Rows < n || r.Columns < n || diag.size() < Size_Of(n) || qtb.size() < Size_Of(n)) return;
  // The outputs only grow here: with n = 4, a vector of 10 elements stays at 10, while a shorter
  // one is extended to 4 so that the core can write through its pointer.
  x.resize(std::max(x.size(), Size_Of(n)));
  sdiag.resize(std::max(sdiag.size(), Size_Of(n)));
  std::vector<float> wa(Size_Of(n));
  lsq_core::Qrsolv<float>(n, r, p.data(), diag.data(), qtb.data(), x.data(), sdiag.data(), wa.data());
}

}  // namespace orvl
