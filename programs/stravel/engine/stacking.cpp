// stacking.cpp
// The Markov chain of the layer types: the existence probabilities (its stationary
// distribution), the random completion of an explicit layer sequence and a generator of
// random transition tables.
#include <chrono>
#include <cmath>

#include "programs/stravel/engine/engine_internal.hpp"

namespace stravel {

using detail::Say;
using detail::Say_Format;

namespace {
constexpr int32_t Work_Size = 20;
/// A pivot whose scaled magnitude falls below this is a singular chain.
constexpr double Singular_Pivot = 1e-12;
}  // namespace

bool LUDCMP(Table2<double>& A, Table1<int32_t>& index, int32_t n, std::vector<double>& scale) {
  if (n > A.Rows()) return false;
  scale.assign(static_cast<size_t>(n), 0.0);
  for (int32_t i = 1; i <= n; ++i) {
    double big = 0.0;
    for (int32_t j = 1; j <= n; ++j) big = std::max(big, std::abs(A(i, j)));
    // A row of zeros makes the matrix singular: no pivot can come from it.
    if (big == 0.0) return false;
    scale[static_cast<size_t>(i - 1)] = 1.0 / big;
  }
  for (int32_t j = 1; j <= n; ++j) {
    for (int32_t i = 1; i < j; ++i) {
      double s = A(i, j);
      for (int32_t k = 1; k < i; ++k) s -= A(i, k) * A(k, j);
      A(i, j) = s;
    }
    double big = 0.0;
    int32_t imax = j;
    for (int32_t i = j; i <= n; ++i) {
      double s = A(i, j);
      for (int32_t k = 1; k < j; ++k) s -= A(i, k) * A(k, j);
      A(i, j) = s;
      const double v = scale[static_cast<size_t>(i - 1)] * std::abs(s);
      if (v >= big) {
        big = v;
        imax = i;
      }
    }
    if (imax != j) {
      for (int32_t k = 1; k <= n; ++k) std::swap(A(imax, k), A(j, k));
      scale[static_cast<size_t>(imax - 1)] = scale[static_cast<size_t>(j - 1)];
    }
    index(j) = imax;
    if (big < Singular_Pivot) return false;
    if (j < n)
      for (int32_t i = j + 1; i <= n; ++i) A(i, j) /= A(j, j);
  }
  return true;
}

void LU_BACK_SUBSTITUTE(const Table2<double>& A, const Table1<int32_t>& index, std::vector<double>& b, int32_t n) {
  auto B = [&](int32_t i) -> double& { return b[static_cast<size_t>(i - 1)]; };
  int32_t first = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t ip = index(i);
    double s = B(ip);
    B(ip) = B(i);
    if (first != 0) {
      for (int32_t k = first; k <= i - 1; ++k) s -= A(i, k) * B(k);
    } else if (s != 0.0) {
      first = i;
    }
    B(i) = s;
  }
  for (int32_t i = n; i >= 1; --i) {
    double s = B(i);
    for (int32_t k = i + 1; k <= n; ++k) s -= A(i, k) * B(k);
    B(i) = s / A(i, i);
  }
}

bool GET_G(Layer_Engine_State& st) {
  const int32_t n = st.n_layer_types;
  const char* singular = " => ERROR: Stacking probabilities give a singular matrix in GET_G";
  if (n > Work_Size) {
    Say(st, " Matrix too large for LUDCMP");
    Say(st, singular);
    return false;
  }
  int32_t absorbing = 0;
  for (int32_t i = 1; i <= n; ++i) absorbing += st.alpha(i, i) == 1.0 ? 1 : 0;
  if (absorbing >= 1) {
    for (int32_t i = 1; i <= n; ++i) st.existence_prob(i) = st.alpha(i, i) == 1.0 ? 1.0 / absorbing : 0.0;
    return true;
  }
  Table2<double> A("GET_G work matrix", Work_Size, Work_Size);
  std::vector<double> b(static_cast<size_t>(n), 0.0);
  for (int32_t i = 1; i <= n - 1; ++i) {
    double S = 0.0;
    for (int32_t j = 1; j <= n; ++j) S += st.alpha(j, i);
    for (int32_t j = 1; j <= n; ++j) A(i, j) = S != 0.0 ? st.alpha(i, j) / S : 0.0;
    A(i, i) -= 1.0;
  }
  for (int32_t j = 1; j <= n; ++j) A(n, j) = 1.0;
  b[static_cast<size_t>(n - 1)] = 1.0;
  Table1<int32_t> index("GET_G pivots", 1, Work_Size);
  std::vector<double> scale;
  // A chain whose layer types do not all communicate has no single stationary
  // distribution: refused rather than solved through tiny pivots.
  if (!LUDCMP(A, index, n, scale)) {
    Say(st, singular);
    return false;
  }
  LU_BACK_SUBSTITUTE(A, index, b, n);
  for (int32_t i = 1; i <= n; ++i) st.existence_prob(i) = b[static_cast<size_t>(i - 1)];
  return true;
}

namespace {

double Draw(Layer_Engine_State& st) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  double x = u(st.sequence_rng);
  if (x == 1.0) x = 1.0 - 1e-7;
  return x;
}

/// The smallest j with x <= p(1) + ... + p(j); 0 when the sum never reaches x.
template <class P>
int32_t Choose(int32_t n, double x, P p) {
  double sum = 0.0;
  for (int32_t j = 1; j <= n; ++j) {
    sum += p(j);
    if (x <= sum) return j;
  }
  return 0;
}

}  // namespace

bool GETLAY(Layer_Engine_State& st) {
  // One seed per run, told when it is drawn, so that a run can be repeated; the later
  // sequences of the run go on from it.
  if (!st.sequence_seeded) {
    if (st.sequence_seed == 0)
      st.sequence_seed =
          static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()) | 1u;
    st.sequence_rng.seed(st.sequence_seed);
    st.sequence_seeded = true;
    Say(st, " => Random seed of the layer sequences: " + std::to_string(st.sequence_seed));
  }
  Say(st, orvl::List_Write(" => Generating a random sequence of ", st.l_cnt, " layers."));
  const int32_t n = st.n_layer_types;
  const int32_t N = std::min(detail::Layer_Count(st), Max_Sequence);
  auto& seq = st.layer_sequence;
  int32_t i = 2;
  if (N >= 1 && seq(1) == 0) {
    const int32_t j = Choose(n, Draw(st), [&](int32_t m) { return st.existence_prob(m); });
    if (j == 0) {
      Say(st, " ERROR: GETLAY could not generate the first layer.");
      return false;
    }
    seq(1) = j;
  } else {
    while (i <= N && seq(i) != 0) ++i;
  }
  while (i <= N) {
    if (seq(i) == 0) {
      const int32_t prev = seq(i - 1);
      const int32_t j = Choose(n, Draw(st), [&](int32_t m) { return st.alpha(m, prev); });
      if (j == 0) {
        Say_Format(st, "(a,a,i4,a)", " ERROR: ", "GETLAY could not generate layer ", i, ".$");
        return false;
      }
      seq(i) = j;
      ++i;
    } else if (st.alpha(seq(i), seq(i - 1)) != 0.0) {
      ++i;
    } else {
      // The given block cannot follow the drawn layer: it moves down over it, and the
      // position after its new end is drawn again.
      int32_t end = i;
      while (end + 1 <= N && seq(end + 1) != 0) ++end;
      for (int32_t m = i; m <= end; ++m) seq(m - 1) = seq(m);
      seq(end) = 0;
      i = end;
    }
  }
  return true;
}

bool RANDOM_TRANSITIONS(Layer_Engine_State& st) {
  const int32_t n = st.n_layer_types;
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int32_t i = 1; i <= n; ++i) {
    double total = 0.0, assigned = 0.0;
    for (int32_t j = 1; j <= n - 1; ++j) {
      const double r = u(st.sequence_rng);
      total += r;
      if (total > 1.0) {
        st.alpha(j, i) = 1.0 - assigned;
      } else {
        st.alpha(j, i) = std::abs(total - 1.0) < 1e-6 ? 0.0 : r;
      }
      assigned += st.alpha(j, i);
    }
    st.alpha(n, i) = 1.0 - assigned;
  }
  return true;
}

}  // namespace stravel
