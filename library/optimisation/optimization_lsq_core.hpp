// optimization_lsq_core.hpp
// The Levenberg-Marquardt core as templates over the real type: the library
// instantiates it for float (optimization_lsq_core.cpp); the tests also instantiate
// it for double, where it must follow the published double-precision routines step
// for step. Not part of the module's interface.
//
// Inside, every index counts from 0 (ipvt included); the public forms convert.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/optimisation/optimization_lsq.hpp"

namespace orvl::lsq_core {

// Minimises a sum of squares by a trust-region iteration. Iterations drives everything: it
// evaluates the model, gets a Jacobian from it or from Fdjac2, and has Qrfac reduce that Jacobian
// to a pivoted R. Lmpar then turns R and Q^T f into a step no longer than about delta, calling
// Qrsolv for each trial par. The routines share fjac in place: its upper triangle carries R
// through the whole inner loop, while Qrsolv uses the lower triangle as scratch. delta and par
// persist between steps and adapt to how well the linear model predicted the last one.
template <class T>
struct Machine {
  static constexpr T epsmch = std::numeric_limits<T>::epsilon();
  static constexpr T dwarf = std::numeric_limits<T>::min();
};

/// Euclidean norm of x(0..n-1) by the overflow-safe three sums: the library's own
/// for single precision.
template <class T>
T Enorm(std::int32_t n, const T* x) {
  if constexpr (std::is_same_v<T, float>) {
    return Euclidean_Norm(n, std::span<const float>(x, static_cast<std::size_t>(std::max(n, 0))));
  } else {
    constexpr T rdwarf = 3.834e-20, rgiant = 1.304e19;
    T s1 = 0, s2 = 0, s3 = 0, x1max = 0, x3max = 0;
    // Dividing by n keeps the plain sum of n squares below overflow, so the limit for a large
    // component falls as the vector grows.
    const T agiant = rgiant / static_cast<T>(n);
    for (std::int32_t i = 0; i < n; ++i) {
      const T xabs = std::fabs(x[i]);
      if (xabs > rdwarf && xabs < agiant) {
        s2 += xabs * xabs;
      } else if (xabs > rdwarf) {
        if (xabs > x1max) {
          // A new largest component rescales the sum gathered so far. For 3e20 then 4e20, s1 goes
          // from 1 to 1 + 0.75^2 = 1.5625, and the norm is 4e20 * 1.25 = 5e20 without squaring
          // either value.
          s1 = 1 + s1 * (x1max / xabs) * (x1max / xabs);
          x1max = xabs;
        } else {
          s1 += (xabs / x1max) * (xabs / x1max);
        }
      } else if (xabs > x3max) {
        s3 = 1 + s3 * (x3max / xabs) * (x3max / xabs);
        x3max = xabs;
      } else if (xabs != 0) {
        s3 += (xabs / x3max) * (xabs / x3max);
      }
    }
    if (s1 != 0) return x1max * std::sqrt(s1 + (s2 / x1max) / x1max);
    if (s2 != 0) {
      if (s2 >= x3max) return std::sqrt(s2 * (1 + (x3max / s2) * (x3max * s3)));
      return std::sqrt(x3max * ((s2 / x3max) + (x3max * s3)));
    }
    return x3max * std::sqrt(s3);
  }
}

/// qrfac: Householder QR of the m x n matrix a with column pivoting, in place.
template <class T>
void Qrfac(std::int32_t m, std::int32_t n, Matrix_Type<T>& a, bool pivot, std::int32_t* ipvt, T* rdiag, T* acnorm,
           T* wa) {
  const T epsmch = Machine<T>::epsmch;
  for (std::int32_t j = 0; j < n; ++j) {
    // Passing the address of the first element relies on the matrix storing each column
    // contiguously.
    acnorm[j] = Enorm<T>(m, &a(0, j));
    rdiag[j] = acnorm[j];
    wa[j] = rdiag[j];
    if (pivot) ipvt[j] = j;
  }
  const std::int32_t minmn = std::min(m, n);
  for (std::int32_t j = 0; j < minmn; ++j) {
    if (pivot) {
      std::int32_t kmax = j;
      for (std::int32_t k = j; k < n; ++k)
        if (rdiag[k] > rdiag[kmax]) kmax = k;
      if (kmax != j) {
        for (std::int32_t i = 0; i < m; ++i) std::swap(a(i, j), a(i, kmax));
        // A one-way copy is enough: rdiag[j] is rewritten at the end of this pass and wa[j] is not
        // read again. acnorm is not permuted, so it stays in the original column order.
        rdiag[kmax] = rdiag[j];
        wa[kmax] = wa[j];
        std::swap(ipvt[j], ipvt[kmax]);
      }
    }
    // Householder vector that turns column j into a multiple of the j-th unit vector.
    T ajnorm = Enorm<T>(m - j, &a(j, j));
    if (ajnorm != 0) {
      // Taking the sign of the pivot element makes the scaled a(j, j) non-negative, so adding 1
      // cannot cancel. A column (3, 4) has norm 5, becomes (0.6, 0.8), then the vector (1.6, 0.8),
      // and rdiag gets -5.
      if (a(j, j) < 0) ajnorm = -ajnorm;
      for (std::int32_t i = j; i < m; ++i) a(i, j) /= ajnorm;
      a(j, j) += 1;
      for (std::int32_t k = j + 1; k < n; ++k) {
        T sum = 0;
        for (std::int32_t i = j; i < m; ++i) sum += a(i, j) * a(i, k);
        const T temp = sum / a(j, j);
        for (std::int32_t i = j; i < m; ++i) a(i, k) -= temp * a(i, j);
        if (pivot && rdiag[k] != 0) {
          T t = a(j, k) / rdiag[k];
          // Removing row j from column k shrinks its remaining norm by this factor, which saves
          // recomputing it. The max guards against a rounded t slightly above 1.
          rdiag[k] *= std::sqrt(std::max(T(0), 1 - t * t));
          t = rdiag[k] / wa[k];
          // wa[k] is the norm when last computed in full. Once the downdated value is tiny beside
          // it, cancellation has eaten its digits, so it is computed afresh to keep the pivot
          // choice meaningful.
          if (T(0.05) * (t * t) <= epsmch) {
            rdiag[k] = Enorm<T>(m - j - 1, &a(j + 1, k));
            wa[k] = rdiag[k];
          }
        }
      }
    }
    rdiag[j] = -ajnorm;
  }
}

/// qrsolv: finishes the least-squares solution of A x = b, D x = 0 from R, ipvt,
/// diag and qtb (r has leading dimension r.Rows).
template <class T>
void Qrsolv(std::int32_t n, Matrix_Type<T>& r, const std::int32_t* ipvt, const T* diag, const T* qtb, T* x, T* sdiag,
            T* wa) {
  for (std::int32_t j = 0; j < n; ++j) {
    // The rotations work on this transposed copy in the lower triangle. The strict upper triangle
    // is left alone and the diagonal is parked in x, so R survives and Lmpar can call again with
    // another par.
    for (std::int32_t i = j; i < n; ++i) r(i, j) = r(j, i);
    x[j] = r(j, j);
    wa[j] = qtb[j];
  }
  // Eliminate the diagonal matrix D with Givens rotations.
  for (std::int32_t j = 0; j < n; ++j) {
    const std::int32_t l = ipvt[j];
    if (diag[l] != 0) {
      // The row of D being eliminated starts with one nonzero at j; rotations fill in the entries
      // to its right. Its right-hand side, qtbpj, starts at 0.
      for (std::int32_t k = j; k < n; ++k) sdiag[k] = 0;
      sdiag[j] = diag[l];
      T qtbpj = 0;
      for (std::int32_t k = j; k < n; ++k) {
        if (sdiag[k] == 0) continue;
        T sn, cs;
        // Dividing by the larger magnitude keeps the ratio at most 1 in size. With r = 3 and sdiag
        // = 4, cotan = 0.75, sn = 0.8 and cs = 0.6, so the new diagonal is 5.
        if (std::fabs(r(k, k)) < std::fabs(sdiag[k])) {
          const T cotan = r(k, k) / sdiag[k];
          sn = T(0.5) / std::sqrt(T(0.25) + T(0.25) * cotan * cotan);
          cs = sn * cotan;
        } else {
          const T tn = sdiag[k] / r(k, k);
          cs = T(0.5) / std::sqrt(T(0.25) + T(0.25) * tn * tn);
          sn = cs * tn;
        }
        r(k, k) = cs * r(k, k) + sn * sdiag[k];
        const T temp = cs * wa[k] + sn * qtbpj;
        qtbpj = -sn * wa[k] + cs * qtbpj;
        wa[k] = temp;
        for (std::int32_t i = k + 1; i < n; ++i) {
          const T t = cs * r(i, k) + sn * sdiag[i];
          sdiag[i] = -sn * r(i, k) + cs * sdiag[i];
          r(i, k) = t;
        }
      }
    }
    // The diagonal of the new triangular factor moves to sdiag before R's own is restored. Its
    // off-diagonal part stays in the lower triangle, where Lmpar reads it for the Newton
    // correction.
    sdiag[j] = r(j, j);
    r(j, j) = x[j];
  }
  // A singular S gives a least-squares solution: components from the first zero on are 0.
  std::int32_t nsing = n;
  for (std::int32_t j = 0; j < n; ++j) {
    if (sdiag[j] == 0 && nsing == n) nsing = j;
    if (nsing < n) wa[j] = 0;
  }
  for (std::int32_t j = nsing - 1; j >= 0; --j) {
    T sum = 0;
    for (std::int32_t i = j + 1; i < nsing; ++i) sum += r(i, j) * wa[i];
    wa[j] = (wa[j] - sum) / sdiag[j];
  }
  // Undoes the column pivoting: wa is in pivoted order, x in the caller's order.
  for (std::int32_t j = 0; j < n; ++j) x[ipvt[j]] = wa[j];
}

/// lmpar: the Levenberg-Marquardt parameter par and the step x for the bound delta.
template <class T>
void Lmpar(std::int32_t n, Matrix_Type<T>& r, const std::int32_t* ipvt, const T* diag, const T* qtb, T delta, T& par,
           T* x, T* sdiag, T* wa1, T* wa2) {
  const T dwarf = Machine<T>::dwarf;
  // Gauss-Newton direction; a rank-deficient R gives a least-squares solution.
  std::int32_t nsing = n;
  for (std::int32_t j = 0; j < n; ++j) {
    wa1[j] = qtb[j];
    if (r(j, j) == 0 && nsing == n) nsing = j;
    if (nsing < n) wa1[j] = 0;
  }
  for (std::int32_t j = nsing - 1; j >= 0; --j) {
    wa1[j] /= r(j, j);
    const T temp = wa1[j];
    for (std::int32_t i = 0; i < j; ++i) wa1[i] -= r(i, j) * temp;
  }
  for (std::int32_t j = 0; j < n; ++j) x[ipvt[j]] = wa1[j];
  std::int32_t iter = 0;
  for (std::int32_t j = 0; j < n; ++j) wa2[j] = diag[j] * x[j];
  T dxnorm = Enorm<T>(n, wa2);
  T fp = dxnorm - delta;
  // A full step up to 10% beyond the bound is accepted as it is; iter then stays 0 and par is set
  // to 0 at the end.
  if (fp > T(0.1) * delta) {
    // Lower bound parl (0 when R is rank deficient) and upper bound paru.
    T parl = 0;
    if (nsing >= n) {
      for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t l = ipvt[j];
        wa1[j] = diag[l] * (wa2[l] / dxnorm);
      }
      for (std::int32_t j = 0; j < n; ++j) {
        T sum = 0;
        for (std::int32_t i = 0; i < j; ++i) sum += r(i, j) * wa1[i];
        wa1[j] = (wa1[j] - sum) / r(j, j);
      }
      const T temp = Enorm<T>(n, wa1);
      // A Newton step from par = 0 gives the lower bound. It needs the solve with R above, hence
      // the full-rank condition.
      parl = fp / delta / temp / temp;
    }
    for (std::int32_t j = 0; j < n; ++j) {
      T sum = 0;
      for (std::int32_t i = 0; i <= j; ++i) sum += r(i, j) * qtb[i];
      wa1[j] = sum / diag[ipvt[j]];
    }
    const T gnorm = Enorm<T>(n, wa1);
    T paru = gnorm / delta;
    if (paru == 0) paru = dwarf / std::min(delta, T(0.1));
    // par comes in from the previous call as a starting guess and is clamped into [parl, paru].
    par = std::max(par, parl);
    par = std::min(par, paru);
    if (par == 0) par = gnorm / dxnorm;
    for (;;) {
      ++iter;
      if (par == 0) par = std::max(dwarf, T(0.001) * paru);
      const T temp = std::sqrt(par);
      for (std::int32_t j = 0; j < n; ++j) wa1[j] = temp * diag[j];
      Qrsolv<T>(n, r, ipvt, wa1, qtb, x, sdiag, wa2);
      for (std::int32_t j = 0; j < n; ++j) wa2[j] = diag[j] * x[j];
      dxnorm = Enorm<T>(n, wa2);
      const T fp_old = fp;
      fp = dxnorm - delta;
      // Stops when the scaled step is within 10% of delta, when parl is 0 and the step is already
      // too short without growing, or after ten trials.
      if (std::fabs(fp) <= T(0.1) * delta || (parl == 0 && fp <= fp_old && fp_old < 0) || iter == 10) break;
      // Newton correction.
      for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t l = ipvt[j];
        wa1[j] = diag[l] * (wa2[l] / dxnorm);
      }
      for (std::int32_t j = 0; j < n; ++j) {
        // Forward substitution with the factor Qrsolv left in sdiag and the lower triangle of r.
        wa1[j] /= sdiag[j];
        const T t = wa1[j];
        for (std::int32_t i = j + 1; i < n; ++i) wa1[i] -= r(i, j) * t;
      }
      const T tn = Enorm<T>(n, wa1);
      const T parc = fp / delta / tn / tn;
      // The sign of fp tells which side of the root par lies on, so each trial tightens one bound.
      if (fp > 0) parl = std::max(parl, par);
      if (fp < 0) paru = std::min(paru, par);
      par = std::max(parl, par + parc);
    }
  }
  if (iter == 0) par = 0;
}

/// fdjac2: column j = (f(x + h e_j) - fvec) / h; on a negative iflag x(j) stays moved.
template <class T>
void Fdjac2(const LM_Dif_Model_Of<T>& model, std::int32_t m, std::int32_t n, T* x, const T* fvec, Matrix_Type<T>& fjac,
            std::int32_t& iflag, T epsfcn, T* wa) {
  const T eps = std::sqrt(std::max(epsfcn, Machine<T>::epsmch));
  const std::span<const T> xs(x, static_cast<std::size_t>(n));
  const std::span<T> was(wa, static_cast<std::size_t>(m));
  for (std::int32_t j = 0; j < n; ++j) {
    const T temp = x[j];
    T h = eps * std::fabs(temp);
    // A relative step would vanish for a zero parameter, so eps itself is used. In single
    // precision with epsfcn = 0, eps is about 3.45e-4, and x = 2 moves by about 6.9e-4.
    if (h == 0) h = eps;
    x[j] = temp + h;
    model(m, n, xs, was, iflag);
    if (iflag < 0) return;
    x[j] = temp;
    for (std::int32_t i = 0; i < m; ++i) fjac(i, j) = (wa[i] - fvec[i]) / h;
  }
}

/// Work vectors of one call of the iterations.
template <class T>
struct Work {
  std::vector<T> diag, qtf, wa1, wa2, wa3, wa4;
  Work(std::int32_t m, std::int32_t n)
      : diag(static_cast<std::size_t>(n)),
        qtf(static_cast<std::size_t>(n)),
        wa1(static_cast<std::size_t>(n)),
        wa2(static_cast<std::size_t>(n)),
        wa3(static_cast<std::size_t>(n)),
        wa4(static_cast<std::size_t>(m)) {}
};

/// lmder (with_jacobian) and lmdif (differences) in one: they differ only in how the
/// Jacobian of an outer iteration is formed and counted. ipvt counts from 0.
template <class T>
void Iterations(const LM_Der_Model_Of<T>* der, const LM_Dif_Model_Of<T>* dif, std::int32_t m, std::int32_t n, T* x,
                T* fvec, Matrix_Type<T>& fjac, T ftol, T xtol, T gtol, std::int32_t maxfev, T epsfcn, T factor,
                std::int32_t nprint, std::int32_t& info, std::int32_t& nfev, std::int32_t& njev, std::int32_t* ipvt) {
  const T epsmch = Machine<T>::epsmch;
  info = 0;
  nfev = 0;
  njev = 0;
  std::int32_t iflag = 0;
  const std::size_t un = static_cast<std::size_t>(std::max(n, 0)), um = static_cast<std::size_t>(std::max(m, 0));
  auto call = [&](T* at, T* f, std::int32_t flag) {
    // The flag is set afresh before each call because the model may overwrite it; a negative value
    // on return asks to stop.
    iflag = flag;
    if (der != nullptr)
      (*der)(m, n, std::span<const T>(at, un), std::span<T>(f, um), fjac, iflag);
    else
      (*dif)(m, n, std::span<const T>(at, un), std::span<T>(f, um), iflag);
  };
  // Rejected input leaves info at 0 and ipvt unset. The condition m >= n also makes wa4, of length
  // m, long enough for Lmpar's n-element scratch.
  if (n <= 0 || m < n || ftol < 0 || xtol < 0 || gtol < 0 || maxfev <= 0 || factor <= 0) {
    if (nprint > 0) call(x, fvec, 0);
    return;
  }
  Work<T> w(m, n);
  T* diag = w.diag.data();
  T* qtf = w.qtf.data();
  T* wa1 = w.wa1.data();
  T* wa2 = w.wa2.data();
  T* wa3 = w.wa3.data();
  T* wa4 = w.wa4.data();
  T par = 0, delta = 0, xnorm = 0;
  call(x, fvec, 1);
  nfev = 1;
  if (iflag >= 0) {
    T fnorm = Enorm<T>(m, fvec);
    std::int32_t iter = 1;
    for (;;) {  // outer loop
      if (der != nullptr) {
        call(x, fvec, 2);
        ++njev;
      } else {
        iflag = 2;
        Fdjac2<T>(*dif, m, n, x, fvec, fjac, iflag, epsfcn, wa4);
        nfev += n;
      }
      if (iflag < 0) break;
      if (nprint > 0) {
        iflag = 0;
        if ((iter - 1) % nprint == 0) call(x, fvec, 0);
        if (iflag < 0) break;
      }
      Qrfac<T>(m, n, fjac, true, ipvt, wa1, wa2, wa3);
      if (iter == 1) {
        // A zero column gets scale 1, since Lmpar divides by diag.
        for (std::int32_t j = 0; j < n; ++j) diag[j] = wa2[j] == 0 ? T(1) : wa2[j];
        for (std::int32_t j = 0; j < n; ++j) wa3[j] = diag[j] * x[j];
        xnorm = Enorm<T>(n, wa3);
        delta = factor * xnorm;
        if (delta == 0) delta = factor;
      }
      // Q^T fvec into qtf.
      for (std::int32_t i = 0; i < m; ++i) wa4[i] = fvec[i];
      for (std::int32_t j = 0; j < n; ++j) {
        if (fjac(j, j) != 0) {
          T sum = 0;
          for (std::int32_t i = j; i < m; ++i) sum += fjac(i, j) * wa4[i];
          const T temp = -sum / fjac(j, j);
          for (std::int32_t i = j; i < m; ++i) wa4[i] += fjac(i, j) * temp;
        }
        // The diagonal held the Householder vector needed just above; now R's diagonal takes its
        // place, as Lmpar expects.
        fjac(j, j) = wa1[j];
        qtf[j] = wa4[j];
      }
      // Norm of the scaled gradient.
      T gnorm = 0;
      if (fnorm != 0) {
        for (std::int32_t j = 0; j < n; ++j) {
          const std::int32_t l = ipvt[j];
          if (wa2[l] != 0) {
            T sum = 0;
            for (std::int32_t i = 0; i <= j; ++i) sum += fjac(i, j) * (qtf[i] / fnorm);
            gnorm = std::max(gnorm, std::fabs(sum / wa2[l]));
          }
        }
      }
      // A zero fnorm leaves gnorm at 0 and so ends here, before the divisions by fnorm below.
      if (gnorm <= gtol) info = 4;
      if (info != 0) break;
      // Scales can grow but not shrink. This must precede the inner loop, which reuses wa2 and
      // loses the column norms.
      for (std::int32_t j = 0; j < n; ++j) diag[j] = std::max(diag[j], wa2[j]);
      T ratio = 0;
      do {  // inner loop
        Lmpar<T>(n, fjac, ipvt, diag, qtf, delta, par, wa1, wa2, wa3, wa4);
        for (std::int32_t j = 0; j < n; ++j) {
          // Lmpar solves for +fvec, so the descent step is its negative.
          wa1[j] = -wa1[j];
          wa2[j] = x[j] + wa1[j];
          wa3[j] = diag[j] * wa1[j];
        }
        const T pnorm = Enorm<T>(n, wa3);
        if (iter == 1) delta = std::min(delta, pnorm);
        call(wa2, wa4, 1);
        ++nfev;
        if (iflag < 0) break;
        const T fnorm1 = Enorm<T>(m, wa4);
        T actred = -1;
        if (T(0.1) * fnorm1 < fnorm) {
          const T t = fnorm1 / fnorm;
          actred = 1 - t * t;
        }
        // Forms R P^T p, whose norm equals that of J p, to predict the reduction without another
        // model call.
        for (std::int32_t j = 0; j < n; ++j) {
          wa3[j] = 0;
          const T t = wa1[ipvt[j]];
          for (std::int32_t i = 0; i <= j; ++i) wa3[i] += fjac(i, j) * t;
        }
        const T temp1 = Enorm<T>(n, wa3) / fnorm;
        const T temp2 = std::sqrt(par) * pnorm / fnorm;
        const T prered = temp1 * temp1 + temp2 * temp2 / T(0.5);
        const T dirder = -(temp1 * temp1 + temp2 * temp2);
        ratio = 0;
        if (prered != 0) ratio = actred / prered;
        if (ratio <= T(0.25)) {
          // The shrink factor lies between 0.1 and 0.5. With actred = -1 and dirder = -0.5 it is
          // 0.25: delta shrinks and par becomes four times larger.
          T temp = actred >= 0 ? T(0.5) : T(0.5) * dirder / (dirder + T(0.5) * actred);
          if (T(0.1) * fnorm1 >= fnorm || temp < T(0.1)) temp = T(0.1);
          delta = temp * std::min(delta, pnorm / T(0.1));
          par = par / temp;
        } else if (par == 0 || ratio >= T(0.75)) {
          delta = pnorm / T(0.5);
          par = T(0.5) * par;
        }
        // A rejected step leaves x, fvec and fnorm untouched, and the loop retries with the same
        // factor and a smaller delta.
        if (ratio >= T(1.0e-4)) {
          for (std::int32_t j = 0; j < n; ++j) {
            x[j] = wa2[j];
            wa2[j] = diag[j] * x[j];
          }
          for (std::int32_t i = 0; i < m; ++i) fvec[i] = wa4[i];
          xnorm = Enorm<T>(n, wa2);
          fnorm = fnorm1;
          ++iter;
        }
        const bool small_reduction = std::fabs(actred) <= ftol && prered <= ftol && T(0.5) * ratio <= 1;
        if (small_reduction) info = 1;
        if (delta <= xtol * xnorm) info = small_reduction ? 3 : 2;
        if (info != 0) break;
        // Later tests override earlier ones, so 8 wins over 5 when both hold.
        if (nfev >= maxfev) info = 5;
        if (std::fabs(actred) <= epsmch && prered <= epsmch && T(0.5) * ratio <= 1) info = 6;
        if (delta <= epsmch * xnorm) info = 7;
        if (gnorm <= epsmch) info = 8;
        if (info != 0) break;
      } while (ratio < T(1.0e-4));
      if (iflag < 0 || info != 0) break;
    }
  }
  // Taken before the final print call, which resets iflag.
  if (iflag < 0) info = iflag;
  if (nprint > 0) call(x, fvec, 0);
}

}  // namespace orvl::lsq_core
