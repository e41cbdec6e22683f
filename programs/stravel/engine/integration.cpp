// integration.cpp
// Integration of the intensity along a reciprocal-space rod: the fixed 16-point
// Gauss-Legendre rule with layer form factors interpolated along l, and its adaptive
// subdivision.
#include <cmath>

#include "programs/stravel/engine/engine_internal.hpp"

namespace stravel {

using detail::Say;
using detail::Say_Format;

namespace {

/// The positive nodes of the 16-point Gauss-Legendre rule, from the centre outwards,
/// and their weights.
constexpr std::array<double, 8> Node = {0.09501250983763744, 0.2816035507792589, 0.4580167776572274,
                                        0.6178762444026438,  0.7554044083550030, 0.8656312023878318,
                                        0.9445750230732326,  0.9894009349916499};
// Entry i belongs to Node[i]. The eight weights add up to 1, half the length of the interval from
// -1 to 1, because each one serves two abscissas.
constexpr std::array<double, 8> Weight = {0.1894506104550685, 0.1826034150449236, 0.1691565193950025,
                                          0.1495959888165767, 0.1246289712555339, 0.09515851168249278,
                                          0.06225352393864789, 0.027152459411754096};

/// Abscissa p (1..16, ascending) and its weight.
double Abscissa(int32_t p, double xm, double xr) {
  // Folds 16 positions onto 8 nodes: p = 1 and 16 use Node[7], p = 8 and 9 use Node[0]. The lower
  // half is subtracted from the centre, so x ascends with p.
  return p <= 8 ? xm - Node[static_cast<size_t>(8 - p)] * xr : xm + Node[static_cast<size_t>(p - 9)] * xr;
}
// Uses the same folding as Abscissa, so p and 17 - p have equal weight. The two mappings must
// change together.
double Weight_Of(int32_t p) { return Weight[static_cast<size_t>(p <= 8 ? 8 - p : p - 9)]; }

// Bounds the right halves that AGLQ16 may have waiting at one time.
constexpr int32_t Max_Pending = 66;

}  // namespace

// Neville's polynomial interpolation through n points: it starts at the sample nearest to x and
// adds one correction per order. The last correction is left in dy. The flag ok is only ever set
// to false, so the caller must start it at true.
Complex POLINT(Layer_Engine_State& st, const double* xa, const Complex* ya, int32_t n, double x, Complex& dy,
               bool& ok) {
  // Entries 1 to n are used, so n may be at most 10.
  std::array<Complex, 11> c{}, d{};
  int32_t ns = 1;
  double dif = std::abs(x - xa[0]);
  for (int32_t i = 1; i <= n; ++i) {
    const double dift = std::abs(x - xa[i - 1]);
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
    c[static_cast<size_t>(i)] = ya[i - 1];
    d[static_cast<size_t>(i)] = ya[i - 1];
  }
  Complex y = ya[ns - 1];
  --ns;
  for (int32_t mm = 1; mm <= n - 1; ++mm) {
    for (int32_t i = 1; i <= n - mm; ++i) {
      const double ho = xa[i - 1] - x, hp = xa[i + mm - 1] - x;
      const Complex w = c[static_cast<size_t>(i + 1)] - d[static_cast<size_t>(i)];
      // Equals the distance between two sample abscissas, whatever x is, so it is zero only when
      // two of them coincide.
      const double den = ho - hp;
      if (den == 0.0) {
        detail::Say(st, " ERROR: Zero denominator in POLINT.");
        ok = false;
        return y;
      }
      const Complex q = w / den;
      d[static_cast<size_t>(i)] = hp * q;
      c[static_cast<size_t>(i)] = ho * q;
    }
    // Picks the correction that keeps the path centred on x. With n = 3 and the middle sample
    // nearest, ns is 1 here: order 1 takes d[1] and lowers ns to 0, order 2 then takes c[1].
    if (2 * ns < n - mm) {
      dy = c[static_cast<size_t>(ns + 1)];
    } else {
      dy = d[static_cast<size_t>(ns)];
      --ns;
    }
    y += dy;
  }
  return y;
}

// Computes the layer form factors at the m values in ls and interpolates them to the 16 nodes in
// lp, which saves a sum over all atoms at each node. Entry j of list names the node at which
// sample j lies.
void APPR_F(Layer_Engine_State& st, Table2<Complex>& f, int32_t h, int32_t k, const double* ls, const double* lp,
            int32_t m, const int32_t* list, bool& ok) {
  const int32_t n = st.n_layer_types;
  // A shared work column that the next sample overwrites, so its values are copied to sample_f at
  // once.
  Layer_Vector& col = st.f_work;
  for (int32_t j = 1; j <= m; ++j) {
    const double l = ls[j - 1];
    LAYER_FORM_FACTORS(st, col, Q2_At(st, h, k, l), l);
    for (int32_t i = 1; i <= n; ++i) st.sample_f(i, j) = col(i);
  }
  std::array<Complex, 10> ya{};
  for (int32_t p = 1; p <= 16; ++p) {
    // A node that is itself a sample is copied without interpolation. GLQ16 passes 1, 8 and 16,
    // which leaves 13 nodes for a quadratic through three points.
    int32_t exact = 0;
    for (int32_t j = 1; j <= m; ++j)
      if (list[j - 1] == p) exact = j;
    for (int32_t i = 1; i <= n; ++i) {
      if (exact != 0) {
        f(i, p) = st.sample_f(i, exact);
        continue;
      }
      for (int32_t j = 1; j <= m; ++j) ya[static_cast<size_t>(j - 1)] = st.sample_f(i, j);
      Complex dy;
      bool fine = true;
      f(i, p) = POLINT(st, ls, ya.data(), m, lp[p - 1], dy, fine);
      if (!fine) {
        Say(st, " POLINT returned an error to APPR_F.");
        ok = false;
        return;
      }
    }
  }
}

// Returns the intensity integral from l0 to l1 and leaves the integral of l times intensity in
// st.l_moment. It does not call PREPARE_HK_TERMS, so the terms for h and k must be ready
// beforehand.
double GLQ16(Layer_Engine_State& st, int32_t h, int32_t k, double l0, double l1, bool& ok) {
  auto interval_line = [&]() {
    Say_Format(st, "(1x,a,i4,a,i4,a,g12.5,a,g12.5)", "h = ", h, ", k = ", k, ", l0 = ", l0, ", l1 = ", l1);
  };
  if (l0 > l1) {
    Say(st, " GLQ16: Illegal integration interval!");
    interval_line();
    ok = false;
    return 0.0;
  }
  // An empty interval is a success with value zero; the moment is cleared so that the caller does
  // not pick up the previous interval's.
  if (l0 == l1) {
    ok = true;
    st.l_moment = 0.0;
    return 0.0;
  }
  // For l0 = 0 and l1 = 2 both are 1, and the outer nodes fall at about 0.0106 and 1.9894.
  const double xm = l0 + (l1 - l0) / 2.0, xr = (l1 - l0) / 2.0;
  std::array<double, 16> x{};
  for (int32_t p = 1; p <= 16; ++p) x[static_cast<size_t>(p - 1)] = Abscissa(p, xm, xr);
  const int32_t n = st.n_layer_types;
  Table2<Complex>& f = st.node_f;
  // POLINT divides by differences of these three abscissas. When they almost coincide, the form
  // factors of the first node are used for all 16 instead.
  if (std::abs(x[0] - x[7]) >= 1e-14 && std::abs(x[7] - x[15]) >= 1e-14 && std::abs(x[0] - x[15]) >= 1e-14) {
    const double ls[3] = {x[0], x[7], x[15]};
    const int32_t list[3] = {1, 8, 16};
    bool fine = true;
    APPR_F(st, f, h, k, ls, x.data(), 3, list, fine);
    if (!fine) {
      Say(st, " GLQ16: ERROR returned from APPR_F");
      interval_line();
      ok = false;
      return 0.0;
    }
  } else {
    LAYER_FORM_FACTORS(st, st.f_work, Q2_At(st, h, k, x[0]), x[0]);
    for (int32_t p = 1; p <= 16; ++p)
      for (int32_t i = 1; i <= n; ++i) f(i, p) = st.f_work(i);
  }
  // Every node must succeed: a failed solve fails the whole interval instead of
  // adding nothing to it.
  bool all_ok = true;
  std::array<double, 17> I{};
  // Works from both ends towards the centre. Results are stored by node number, so the sum below
  // does not depend on this sequence.
  const int32_t order[16] = {1, 16, 2, 15, 3, 14, 4, 13, 5, 12, 6, 11, 7, 10, 8, 9};
  for (int32_t p : order) {
    Layer_Vector& fp = st.f_work;
    for (int32_t i = 1; i <= n; ++i) fp(i) = f(i, p);
    bool node_ok = true;
    const double l = x[static_cast<size_t>(p - 1)];
    I[static_cast<size_t>(p)] = st.recursive_stacking ? INTENS(st, fp, h, k, l, node_ok) : INTEN2(st, fp, h, k, l, node_ok);
    all_ok = all_ok && node_ok;
  }
  ok = all_ok;
  if (!all_ok) return 0.0;
  double sum = 0.0, moment = 0.0;
  // Joins the mirror nodes p and 17 - p, which share a weight but need their own l in the moment.
  for (int32_t p = 1; p <= 8; ++p) {
    const size_t a = static_cast<size_t>(p), b = static_cast<size_t>(17 - p);
    sum += Weight_Of(p) * (I[a] + I[b]);
    moment += Weight_Of(p) * (I[a] * x[a - 1] + I[b] * x[b - 1]);
  }
  st.l_moment = xr * moment;
  return xr * sum;
}

// Compares each interval's estimate with the sum over its two halves and splits until they agree.
// On success ok is left untouched, so the caller must start it at true.
double AGLQ16(Layer_Engine_State& st, int32_t h, int32_t k, double l0, double l1, bool& ok) {
  auto failed = [&](double a, double b) {
    Say(st, " GLQ16 returned an error to AGLQ16.");
    Say_Format(st, "(3x,a,i3,a,i3,a,g12.5,a,g12.5)", "at: h = ", h, " k = ", k, " l1 = ", a, " l2 = ", b);
    ok = false;
    return 0.0;
  };
  bool fine = true;
  const double whole = GLQ16(st, h, k, l0, l1, fine);
  if (!fine) return failed(l0, l1);
  // The first moment in l is summed over the accepted intervals with the intensity: it
  // places the intensity within the interval.
  double moment = 0.0;
  struct Pending {
    double hi, mid, est;
  };
  std::array<Pending, Max_Pending> stack{};
  int32_t depth = 0;
  double total = 0.0, lo = l0, hi = l1, est = whole;
  for (;;) {
    const double mid = (lo + hi) * 0.5;
    const double s1 = GLQ16(st, h, k, lo, mid, fine);
    if (!fine) return failed(lo, mid);
    const double m1 = st.l_moment;
    const double s2 = GLQ16(st, h, k, mid, hi, fine);
    if (!fine) return failed(lo, mid);
    const double m2 = st.l_moment;
    const double sum = s1 + s2;
    // The tolerance is relative for large sums and absolute below 1: a sum of 100 may differ by
    // 0.05, a sum of 0.2 by 0.0005.
    if (std::abs(sum - est) > std::max(5e-4, 5e-4 * std::abs(sum))) {
      if (depth == Max_Pending) {
        Say(st, " Stack overflow in AGLQ16.");
        return 0.0;
      }
      // The right half waits with its integral s2 as its estimate while the left half is refined
      // first, so neither has to be integrated again as a whole.
      stack[static_cast<size_t>(depth++)] = {hi, mid, s2};
      hi = mid;
      est = s1;
    } else {
      total += sum;
      moment += m1 + m2;
      // Each GLQ16 call overwrites l_moment, so the running total is put back before a possible
      // return.
      st.l_moment = moment;
      if (depth == 0) return total;
      const Pending p = stack[static_cast<size_t>(--depth)];
      hi = p.hi;
      lo = p.mid;
      est = p.est;
    }
  }
}

}  // namespace stravel
