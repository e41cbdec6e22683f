// fft_line_kernels.hpp
// The kernels of single lines of short lengths, each made at compile time for
// its length and direction (tables indexed by the length give them, so no
// plan is looked up), on a contiguous line or on one whose values are a
// stride apart. A length n = A B is held as B rows of A values, read as
// vectors of four or eight along the rows; B-point transforms down the
// columns, lane by lane, rotation by w_n^(j1 k2), a transposition in square
// blocks and A-point transforms give the outputs as vectors along
// consecutive values.
// The transforms of the factors are butterflies of their own or, for
// composite factors, two stages of smaller ones, all unrolled in registers
// with constant rotation factors. Most primes from 7 on take direct sums
// in vector registers; the shortest lengths one transform on single floats.
// Included by the files of the tables only; everything here but the tables
// has internal linkage. Each of those files is compiled once for each part
// of its table (Split_Kernel_Table), with ORVL_FFT_PART and ORVL_FFT_PARTS
// set: for the baseline instruction set, and with ORVL_FFT_WIDE_KERNELS for
// AVX2 with fused multiply-add, its tables then in a namespace of their own.
#pragma once
#ifdef ORVL_FFT_WIDE_KERNELS
#define ORVL_FFT_PASSES avx2_kernels
#else
#define ORVL_FFT_PASSES baseline_passes
#endif
#include "library/numerics/fft_short_lines.hpp"

#include <array>
#include <climits>
#include <cstring>
#include <type_traits>
#include <utility>

#include "library/numerics/fft_passes.hpp"

// Loops over the values of a line, whose bounds are constants: unrolled, so
// that the values stay in registers and the rotation factors are constants.
#define ORVL_UNROLL _Pragma("GCC unroll 128")

namespace orvl::fft_detail {

// The parts of the tables of the kernels (Split_Kernel_Table), each defined
// in the file of its table as compiled for that part.
namespace ORVL_FFT_PASSES {
template <std::size_t Part>
struct Line_Kernels {
  static const Kernel_Tables::Lines::Part of[2];
};
template <std::size_t Part>
struct Strided_Line_Kernels {
  static const Kernel_Tables::Strided_Lines::Part of[2];
};
template <std::size_t Part>
struct Grid_Kernels {
  static const Kernel_Tables::Grids::Part of[2];
};
template <std::size_t Part>
struct Narrow_Grid_Kernels {
  static const Kernel_Tables::Narrow_Grids::Part of[2];
};

// Each part is an explicit instantiation in the file of its part, and none
// elsewhere: the eight parts First to First + 7 of Table.
#define ORVL_FFT_EXTERN_PARTS(Table, First)                                                          \
  extern template struct Table<First>;                                                               \
  extern template struct Table<First + 1>;                                                           \
  extern template struct Table<First + 2>;                                                           \
  extern template struct Table<First + 3>;                                                           \
  extern template struct Table<First + 4>;                                                           \
  extern template struct Table<First + 5>;                                                           \
  extern template struct Table<First + 6>;                                                           \
  extern template struct Table<First + 7>;
static_assert(Kernel_Tables::Lines::Parts == 16 && Kernel_Tables::Strided_Lines::Parts == 8 &&
                  Kernel_Tables::Grids::Parts == 8 && Kernel_Tables::Narrow_Grids::Parts == 16,
              "every part of the tables is declared below");
ORVL_FFT_EXTERN_PARTS(Line_Kernels, 0)
ORVL_FFT_EXTERN_PARTS(Line_Kernels, 8)
ORVL_FFT_EXTERN_PARTS(Strided_Line_Kernels, 0)
ORVL_FFT_EXTERN_PARTS(Grid_Kernels, 0)
ORVL_FFT_EXTERN_PARTS(Narrow_Grid_Kernels, 0)
ORVL_FFT_EXTERN_PARTS(Narrow_Grid_Kernels, 8)
#undef ORVL_FFT_EXTERN_PARTS

extern const Kernel_Tables::Power_Lines Power_Kernels[2];
}  // namespace ORVL_FFT_PASSES

namespace {

using Complex = std::complex<float>;
using ORVL_FFT_PASSES::Butterfly;
using ORVL_FFT_PASSES::Roots_Of_Unity;
using ORVL_FFT_PASSES::Width;

// Transposes the square block of rows x[0 .. K - 1], K the width of V.
template <class V>
[[gnu::always_inline]] inline void Transpose_Block(V* x) {
  if constexpr (Width<V> == 4) {
    Transpose4(x[0], x[1], x[2], x[3]);
  } else {
    Transpose8(x);
  }
}

// Lanes 4 h to 4 h + 3 of v.
template <class V>
[[gnu::always_inline]] inline Vec4 Quarter_Of(V v, int h) {
  Vec4 q;
  std::memcpy(&q, reinterpret_cast<const float*>(&v) + 4 * h, sizeof q);
  return q;
}

constexpr bool Is_Prime(int n) {
  if (n < 2) return false;
  for (int d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

constexpr int Largest_Prime_Factor(int n) {
  int largest = 1;
  for (int d = 2; d <= n; ++d)
    while (n % d == 0) {
      largest = d;
      n /= d;
    }
  return largest;
}

// The factor a of m (1 < a < m) for which cost(a, m / a) is least, the
// least such factor where several cost as little; from the divisors to the
// square root of m.
template <class Cost>
constexpr int Cheapest_Factor(int m, Cost cost) {
  int best = 0, least = INT_MAX;
  const auto consider = [&](int a) {
    const int c = cost(a, m / a);
    if (c < least || (c == least && a < best)) {
      best = a;
      least = c;
    }
  };
  for (int a = 2; a * a <= m; ++a)
    if (m % a == 0) {
      consider(a);
      if (a * a != m) consider(m / a);
    }
  return best;
}

// Rough operation counts, to choose the factors of a length: of an m-point
// transform (Dft below), and of one in two stages of a and b points, for
// factors to half the longest line with a kernel.
constexpr int Cost_Table_Max = static_cast<int>(Power_Kernel_Lengths.back()) / 2;

constexpr int Two_Stage_Count(const int* dft_cost, int a, int b) {
  return b * dft_cost[a] + a * dft_cost[b] + 6 * (a - 1) * (b - 1);
}

// The counts of the m-point transforms and the first-stage factors of the
// cheapest two-stage ones, built up from the shortest length once: counted
// afresh at every use, those of the long lengths took the compiler longer
// than their kernels.
struct Dft_Costs_Type {
  int cost[Cost_Table_Max + 1], split[Cost_Table_Max + 1];
};

constexpr Dft_Costs_Type Count_Dft_Costs() {
  Dft_Costs_Type t{};
  for (int m = 2; m <= Cost_Table_Max; ++m) {
    t.split[m] = Cheapest_Factor(m, [&t](int a, int b) { return Two_Stage_Count(t.cost, a, b); });
    if (m == 2) {
      t.cost[m] = 4;
    } else if (m == 4) {
      t.cost[m] = 16;
    } else if (m == 8) {
      t.cost[m] = 56;
    } else if (t.split[m] == 0) {  // a prime
      const int h = (m - 1) / 2;
      t.cost[m] = 8 * h * h + 4 * (m - 1);
    } else {
      t.cost[m] = Two_Stage_Count(t.cost, t.split[m], m / t.split[m]);
    }
  }
  return t;
}

inline constexpr Dft_Costs_Type Dft_Costs = Count_Dft_Costs();

constexpr int Dft_Cost(int m) { return Dft_Costs.cost[m]; }

constexpr int Two_Stage_Cost(int a, int b) { return Two_Stage_Count(Dft_Costs.cost, a, b); }

// The first-stage factor a of the cheapest two-stage transform of m points.
constexpr int Best_Split(int m) { return Dft_Costs.split[m]; }

// The longest stage of Vector_Line written out in each line's kernel.
constexpr int Inline_Stage_Max = 8;

// The m-point transform, in place on r[0..m-1] and i[0..m-1], of single
// floats or of the lanes of vectors: the radix's own butterfly, the direct
// sums of an odd prime, or for a composite m = A B the A-point transforms
// over a of x(B a + b), rotated by w_m^(b ka), and the B-point transforms
// over b, giving X(ka + A kb).
template <int M>
struct Dft {
  template <class T>
  [[gnu::always_inline]] static inline void Run(T* r, T* i, float sign) {
    if constexpr (Has_Fixed_Pass(M) || Is_Prime(M)) {
      Butterfly<M>::Run(r, i, sign);
    } else {
      constexpr int A = Best_Split(M), B = M / A;
      static constexpr Roots_Of_Unity<M> w{};
      T yr[M], yi[M];  // [ka][b]
      ORVL_UNROLL
      for (int b = 0; b < B; ++b) {
        T ar[A], ai[A];
        ORVL_UNROLL
        for (int a = 0; a < A; ++a) {
          ar[a] = r[B * a + b];
          ai[a] = i[B * a + b];
        }
        Dft<A>::Run(ar, ai, sign);
        yr[b] = ar[0];
        yi[b] = ai[0];
        ORVL_UNROLL
        for (int ka = 1; ka < A; ++ka) {
          const int e = (b * ka) % M;
          const float c = w.c[e], s = sign * w.s[e];
          yr[ka * B + b] = ar[ka] * c - ai[ka] * s;
          yi[ka * B + b] = ar[ka] * s + ai[ka] * c;
        }
      }
      ORVL_UNROLL
      for (int ka = 0; ka < A; ++ka) {
        Dft<B>::Run(yr + ka * B, yi + ka * B, sign);
        ORVL_UNROLL
        for (int kb = 0; kb < B; ++kb) {
          r[ka + A * kb] = yr[ka * B + kb];
          i[ka + A * kb] = yi[ka * B + kb];
        }
      }
    }
  }
};

// The M-point transform of all the lanes of vectors at once, for the stages of
// Vector_Line: inline for short M, else one function for every line that
// has a stage of M points, which keeps the code (and its compile time) small.
template <int M, int S, class V>
[[gnu::noinline]] void Shared_Stage(V* r, V* i) {
  Dft<M>::Run(r, i, static_cast<float>(S));
}

template <int M, int S, class V>
[[gnu::always_inline]] inline void Stage(V* r, V* i) {
  if constexpr (M <= Inline_Stage_Max) {
    Dft<M>::Run(r, i, static_cast<float>(S));
  } else {
    Shared_Stage<M, S>(r, i);
  }
}

// Each kernel below transforms a line whose element j is data[j step]: step
// 1 on a contiguous line, `stride` with Strided.

// A line of N values by one transform on single floats.
template <int N, int S, bool Strided>
void Scalar_Line(Complex* data, std::size_t stride, float scale) {
  const std::size_t step = Strided ? stride : 1;
  float r[N], i[N];
  ORVL_UNROLL
  for (int j = 0; j < N; ++j) {
    r[j] = scale * data[j * step].real();
    i[j] = scale * data[j * step].imag();
  }
  Dft<N>::Run(r, i, static_cast<float>(S));
  ORVL_UNROLL
  for (int k = 0; k < N; ++k) data[k * step] = {r[k], i[k]};
}

using Pairs_Of_2 = double __attribute__((vector_size(16)));
using Pairs_Of_4 = double __attribute__((vector_size(32)));

// The K values from at on of a line whose element j is at f + 2 j step, K
// the width of V, as two vectors of interleaved pairs (zero past its end n):
// two whole vectors where the line is contiguous and holds them, else pair
// by pair, each pair one load, put together in registers (a vector loaded
// from pairs just stored would wait for the stores).
template <bool Strided, class V>
[[gnu::always_inline]] inline void Load_Values(const float* f, int at, int n, std::size_t step, V& lo, V& hi) {
  constexpr int K = Width<V>;
  if (!Strided && at + K <= n) {
    lo = ORVL_FFT_PASSES::Load<V>(f + 2 * at);
    hi = ORVL_FFT_PASSES::Load<V>(f + 2 * at + K);
    return;
  }
  using Pairs = std::conditional_t<K == 4, Pairs_Of_2, Pairs_Of_4>;
  const auto pair = [&](int l) {
    double d = 0.0;
    if (at + l < n) std::memcpy(&d, f + 2 * step * static_cast<std::size_t>(at + l), 8);
    return d;
  };
  if constexpr (K == 4) {
    lo = reinterpret_cast<V>(Pairs{pair(0), pair(1)});
    hi = reinterpret_cast<V>(Pairs{pair(2), pair(3)});
  } else {
    lo = reinterpret_cast<V>(Pairs{pair(0), pair(1), pair(2), pair(3)});
    hi = reinterpret_cast<V>(Pairs{pair(4), pair(5), pair(6), pair(7)});
  }
}

// The converse of Load_Values, up to the line's end n.
template <bool Strided, class V>
[[gnu::always_inline]] inline void Store_Values(float* f, int at, int n, std::size_t step, V lo, V hi) {
  constexpr int K = Width<V>;
  if (!Strided && at + K <= n) {
    ORVL_FFT_PASSES::Store<V>(f + 2 * at, lo);
    ORVL_FFT_PASSES::Store<V>(f + 2 * at + K, hi);
    return;
  }
  float part[2 * K];
  ORVL_FFT_PASSES::Store<V>(part, lo);
  ORVL_FFT_PASSES::Store<V>(part + K, hi);
  for (int l = 0; l < K && at + l < n; ++l) std::memcpy(f + 2 * step * static_cast<std::size_t>(at + l), part + 2 * l, 8);
}

// A line of n = A B values held as B rows of A: x(j1 + A j2), j1 < A read
// K at a time, K the width of the vectors V (four or eight). B-point
// transforms over j2 in each lane, the row of k2 rotated by w_n^(j1 k2), the
// blocks transposed, A-point transforms over j1 with lanes along k2 give row
// k1 of X(k2 + B k1), consecutive values.
//
// With C > 1, a grid of C lines of n values side by side, x(c + C j), is
// transformed along both its dimensions: the rows are then of C A values,
// x(c + C (j1 + A j2)), their lanes running along c and j1; after the
// transposition each line's A-point transforms over j1 are followed by the
// C-point transforms over c, and X(kc, k2 + B k1) goes to kc + C (k2 + B k1),
// the C values of each k2 side by side.
//
// With Grid, the same steps without the rotation transform the values as a
// grid of B rows of A values along both its dimensions, and X(k1, k2) is
// written back in the grid's order, to k1 + A k2 (contiguous grids only).
template <int A, int B, int S, bool Grid, bool Strided, int C = 1, class V = Vec4>
void Vector_Line(Complex* data, std::size_t stride, float scale) {
  static_assert(!(Grid && Strided) && (C == 1 || (!Grid && !Strided)));
  constexpr int K = Width<V>;
  constexpr int L = A * B, W = C * A, N = C * L, V1 = (W + K - 1) / K, V2 = (B + K - 1) / K;
  const std::size_t step = Strided ? stride : 1;
  constexpr auto sign = static_cast<float>(S);
  // cos and sign times sin of 2 pi j1 k2 / L, rows k2, lanes c + C j1: filled
  // at the first call of the kernel (loaded from memory all the same, they
  // would cost the compiler more than the rest of the kernel).
  struct Factors {
    float c[B][K * V1], s[B][K * V1];
    Factors() : c{}, s{} {
      if constexpr (!Grid)
        for (int k2 = 0; k2 < B; ++k2)
          for (int l = 0; l < W; ++l) {
            const ORVL_FFT_PASSES::Root_Of_Unity_Type r = ORVL_FFT_PASSES::Root_Of_Unity((l / C * k2) % L, L);
            c[k2][l] = r.c;
            s[k2][l] = sign * r.s;
          }
    }
  };
  static const Factors w{};
  float* const f = reinterpret_cast<float*>(data);
  V xr[V1][K * V2], xi[V1][K * V2];  // columns of K lanes c + C j1, rows j2 (then k2)
  for (int v = 0; v < V1; ++v) {
    for (int j2 = 0; j2 < B; ++j2) {
      V lo, hi;  // lanes beyond the line's end are zero
      Load_Values<Strided>(f, W * j2 + K * v, N, step, lo, hi);
      xr[v][j2] = scale * Even_Lanes(lo, hi);
      xi[v][j2] = scale * Odd_Lanes(lo, hi);
    }
    for (int j2 = B; j2 < K * V2; ++j2) xr[v][j2] = xi[v][j2] = V{};
    Stage<B, S>(xr[v], xi[v]);
    if constexpr (!Grid) {
      for (int k2 = 1; k2 < B; ++k2) {
        const V c = ORVL_FFT_PASSES::Load<V>(w.c[k2] + K * v), s = ORVL_FFT_PASSES::Load<V>(w.s[k2] + K * v);
        const V vr = xr[v][k2], vi = xi[v][k2];
        xr[v][k2] = vr * c - vi * s;
        xi[v][k2] = vr * s + vi * c;
      }
    }
  }
  V yr[V2][K * V1], yi[V2][K * V1];  // columns of K lanes k2, rows c + C j1 (then kc + C k1)
  for (int u = 0; u < V2; ++u) {
    for (int v = 0; v < V1; ++v) {
      Transpose_Block(&xr[v][K * u]);
      Transpose_Block(&xi[v][K * u]);
      for (int l = 0; l < K; ++l) {
        yr[u][K * v + l] = xr[v][K * u + l];
        yi[u][K * v + l] = xi[v][K * u + l];
      }
    }
    if constexpr (C == 1) {
      Stage<A, S>(yr[u], yi[u]);
    } else {
      // The rows of M values `apart` rows apart from row `first` on, through an M-point transform.
      const auto transform = [&]<int M>(std::integral_constant<int, M>, int first, int apart) {
        V tr[M], ti[M];
        for (int m = 0; m < M; ++m) {
          tr[m] = yr[u][first + apart * m];
          ti[m] = yi[u][first + apart * m];
        }
        Stage<M, S>(tr, ti);
        for (int m = 0; m < M; ++m) {
          yr[u][first + apart * m] = tr[m];
          yi[u][first + apart * m] = ti[m];
        }
      };
      for (int c = 0; c < C; ++c) transform(std::integral_constant<int, A>{}, c, C);
      for (int k1 = 0; k1 < A; ++k1) transform(std::integral_constant<int, C>{}, C * k1, 1);
    }
  }
  if constexpr (Grid) {
    // Lane k2 - K u of row k1 to k1 + A k2, value by value (in less time
    // than the blocks transposed back and written as vectors: measured).
    for (int k1 = 0; k1 < A; ++k1) {
      for (int u = 0; u < V2; ++u) {
        float part[2 * K];
        ORVL_FFT_PASSES::Store<V>(part, Interleave_Low(yr[u][k1], yi[u][k1]));
        ORVL_FFT_PASSES::Store<V>(part + K, Interleave_High(yr[u][k1], yi[u][k1]));
        for (int l = 0; l < K && K * u + l < B; ++l) std::memcpy(f + 2 * (k1 + A * (K * u + l)), part + 2 * l, 8);
      }
    }
  } else if constexpr (C > 1) {
    // The lanes k2 of rows kc + C k1 to kc + C (k2 + B k1): two lines at a
    // time, four lanes at a time, transposed into a pair of values for each
    // k2, a last odd line's values one by one.
    for (int k1 = 0; k1 < A; ++k1) {
      for (int u = 0; u < V2; ++u) {
        float* const at = f + 2 * C * (K * u + B * k1);
        const int lanes = B - K * u < K ? B - K * u : K;
        for (int c = 0; c + 1 < C; c += 2) {
          for (int h = 0; 4 * h < lanes; ++h) {
            Vec4 t[4] = {Quarter_Of(yr[u][c + C * k1], h), Quarter_Of(yi[u][c + C * k1], h),
                         Quarter_Of(yr[u][c + 1 + C * k1], h), Quarter_Of(yi[u][c + 1 + C * k1], h)};
            Transpose4(t[0], t[1], t[2], t[3]);
            for (int l = 0; l < 4 && 4 * h + l < lanes; ++l) Store4(at + 2 * (C * (4 * h + l) + c), t[l]);
          }
        }
        if constexpr (C % 2 == 1) {
          const V r = yr[u][C - 1 + C * k1], i = yi[u][C - 1 + C * k1];
          float part[2 * K];
          ORVL_FFT_PASSES::Store<V>(part, Interleave_Low(r, i));
          ORVL_FFT_PASSES::Store<V>(part + K, Interleave_High(r, i));
          for (int l = 0; l < lanes; ++l) std::memcpy(at + 2 * (C * l + C - 1), part + 2 * l, 8);
        }
      }
    }
  } else {
    // Row by row: a whole vector past a row's end writes the start of the
    // next row, written in turn; only the last row stops at the line's end.
    for (int k1 = 0; k1 < A; ++k1)
      for (int u = 0; u < V2; ++u)
        Store_Values<Strided>(f, B * k1 + K * u, N, step, Interleave_Low(yr[u][k1], yi[u][k1]),
                              Interleave_High(yr[u][k1], yi[u][k1]));
  }
}

// cos and sin of 2 pi q s / P for the sums of Prime_Line, rows s - 1 and
// lanes q - 1, s, q <= H; one table for both directions.
template <int P>
constexpr ORVL_FFT_PASSES::Prime_Sum_Factors<P> Prime_Table{};

// A line of an odd prime P of values by the P-point transform in vector
// registers: with the sums b_s = x_s + x_(P-s) and differences d_s = x_s -
// x_(P-s), s <= H = (P - 1) / 2, X(q) and X(P - q) are x_0 + sum_s cos(2 pi
// q s / P) b_s plus and minus sign i sum_s sin(2 pi q s / P) d_s, the sums
// taken for all q <= H at once, lane by lane. (Odd_Prime_Butterfly's
// Run_Single takes the same sums on arrays of floats; read and written
// straight from the line, as here, the short primes take less time.)
template <int P, int S, bool Strided>
void Prime_Line(Complex* data, std::size_t stride, float scale) {
  const std::size_t step = Strided ? stride : 1;
  using Factors = ORVL_FFT_PASSES::Prime_Sum_Factors<P>;
  constexpr int H = Factors::H, V = Factors::V;
  const Factors& w = Prime_Table<P>;
  constexpr auto sign = static_cast<float>(S);
  const Complex x0 = scale * data[0];
  Complex sum = x0;
  Vec4 er[V], ei[V], fr[V], fi[V];
  for (int v = 0; v < V; ++v) {
    er[v] = x0.real() - Vec4{};
    ei[v] = x0.imag() - Vec4{};
    fr[v] = fi[v] = Vec4{};
  }
  for (int t = 1; t <= H; ++t) {
    const Complex a = scale * data[t * step], z = scale * data[(P - t) * step];
    const Complex bs = a + z, ds = a - z;
    sum += bs;
    for (int v = 0; v < V; ++v) {
      const Vec4 c = Load4(w.c[t - 1] + 4 * v), sn = Load4(w.s[t - 1] + 4 * v);
      er[v] += c * bs.real();
      ei[v] += c * bs.imag();
      fr[v] += sn * ds.imag();
      fi[v] += sn * ds.real();
    }
  }
  float xr[4 * V + 1], xi[4 * V + 1], yr[4 * V], yi[4 * V];
  for (int v = 0; v < V; ++v) {
    const Vec4 gr = sign * fr[v], gi = sign * fi[v];
    Store4(xr + 1 + 4 * v, er[v] - gr);  // X(q)
    Store4(xi + 1 + 4 * v, ei[v] + gi);
    Store4(yr + 4 * v, er[v] + gr);  // X(P - q)
    Store4(yi + 4 * v, ei[v] - gi);
  }
  data[0] = sum;
  for (int q = 1; q <= H; ++q) {
    data[q * step] = {xr[q], xi[q]};
    data[(P - q) * step] = {yr[q - 1], yi[q - 1]};
  }
}

// The widest vectors of the kernels: eight floats where they are compiled
// for AVX2, else four.
#if defined(ORVL_FFT_WIDE_KERNELS) && defined(__AVX2__) && defined(__FMA__)
constexpr int Widest_Lanes = 8;
#else
constexpr int Widest_Lanes = 4;
#endif

template <int K>
using Vector_Of = std::conditional_t<K == 8, Vec8, Vec4>;

// Rough operation counts of c lines of A B values side by side by
// Vector_Line, in vectors of k floats (a transposition of eight rows, and
// the rearrangements of pairs across the halves of eight, take more: their
// weights were fitted to measured kernels of both widths).
constexpr int Vector_Line_Cost(int a, int b, int c = 1, int k = 4) {
  const int v1 = (c * a + k - 1) / k, v2 = (b + k - 1) / k;
  const int across = c > 1 ? a * Dft_Cost(c) : 0;
  const int transpose = k == 4 ? 16 : 64, move = k == 4 ? 6 : 12;
  return v1 * Dft_Cost(b) + v2 * (c * Dft_Cost(a) + across) + 6 * b * v1 + transpose * v1 * v2 +
         move * (b * v1 + c * a * v2);
}

// The row length A of the cheapest Vector_Line of c lines of n values in
// vectors of k floats.
constexpr int Best_Rows(int n, int c = 1, int k = 4) {
  return Cheapest_Factor(n, [c, k](int a, int b) { return Vector_Line_Cost(a, b, c, k); });
}

// The largest prime factor of the composite lengths with a kernel.
constexpr int Kernel_Max_Prime = 61;

// Composite lengths without a kernel though their factors have one: 2 p for
// the primes 53 and 59, whose lines split at the prime (two of its
// convolutions side by side) took less time, the kernel's p-point stage
// filling half of its vectors. (2 x 43 and 2 x 47 have passes of their own,
// slower than the kernel.)
constexpr bool Split_At_Prime(int n) { return n == 106 || n == 118; }

// The primes transformed by direct sums (Prime_Line): to 89, and those above
// whose convolutions (Rader's of p - 1, or Bluestein's where p - 1 has a
// larger prime factor or no factor 4) took longer in measured lines.
constexpr bool Direct_Prime(int p) { return p <= 89 || p == 103 || p == 131; }

// Lengths transformed on single floats, in less time than in vectors
// (measured): the shortest ones, and 9, whose vectors would be half empty.
constexpr bool On_Single_Floats(int n) { return n <= 6 || n == 9; }

// The row length of Vector_Line for n values in vectors of four: the
// cheapest by the counts above, or where measured lines took less time,
// another.
constexpr int Rows_Of(int n) {
  if (n == 10 || n == 14) return 2;
  if (n == 12) return 4;
  if (n == 117) return 9;
  return Best_Rows(n);
}

// The width of the vectors and the row length of Vector_Line for n values:
// in vectors of four, as Rows_Of, unless the widest cost less.
struct Line_Shape {
  int lanes, rows;
};
constexpr Line_Shape Line_Shape_Of(int n, int c = 1) {
  const int narrow = c == 1 ? Rows_Of(n) : Best_Rows(n, c), wide = Best_Rows(n, c, Widest_Lanes);
  if (Vector_Line_Cost(wide, n / wide, c, Widest_Lanes) < Vector_Line_Cost(narrow, n / narrow, c, 4))
    return {Widest_Lanes, wide};
  return {4, narrow};
}

// The kernel of a contiguous line by the kernel `Line` of any line.
template <Strided_Line_Kernel Line>
void Contiguous_Line(Complex* data, float scale) {
  Line(data, 1, scale);
}

// Whether the composite length n has a kernel in vectors (Vector_Line):
// every prime factor one the kernels take, and not transformed on single
// floats or split at its prime.
constexpr bool Takes_Vector_Line(int n) {
  return !Is_Prime(n) && !On_Single_Floats(n) && Largest_Prime_Factor(n) <= Kernel_Max_Prime && !Split_At_Prime(n);
}

// The lengths above Short_Kernel_Max with a kernel of their own in vectors
// of four: those whose kernels took less than 0.9 of the time of their
// passes (measured; most have odd factors of 3 to 13 whose passes run on too
// few values at a time).
constexpr int Longer_Kernel_Lengths[] = {143, 144, 147, 150, 154, 156, 160, 162, 165, 168, 169, 175,
                                         176, 180, 182, 189, 192, 195, 198, 210, 216, 225, 231, 234,
                                         242, 243, 245, 250, 270, 273, 275, 286, 288, 294, 297};

// In vectors of eight the kernels took less time than the passes at every
// length to Longer_Kernel_Max with a kernel in vectors, and beyond it, to
// Longest_Kernel_Max, at those whose prime factors are at most 13, but for
// a few where they took as long (measured).
constexpr int Wide_Kernel_Max_Prime = 13;

// Lines of Power_Kernel_Lengths, in vectors of eight: their kernels (64 rows
// of 32 values, 64 of 64) took 0.85 to 0.9 of the time of their passes,
// which sweep over the line and its work buffers five or six times where
// the kernels do twice (measured).
constexpr bool Power_Kernel(int n) {
  for (const std::size_t m : Power_Kernel_Lengths)
    if (static_cast<int>(m) == n) return true;
  return false;
}

constexpr bool Has_Longer_Kernel(int n) {
  if constexpr (Widest_Lanes == 8) {
    if (Power_Kernel(n)) return true;
    return n <= static_cast<int>(Longest_Kernel_Max) && Takes_Vector_Line(n) &&
           (n <= static_cast<int>(Longer_Kernel_Max) || Largest_Prime_Factor(n) <= Wide_Kernel_Max_Prime);
  } else {
    for (const int m : Longer_Kernel_Lengths)
      if (m == n) return true;
    return false;
  }
}

// The kernel of a contiguous line, or with Strided of a strided one, of N
// values and exponent sign S; null where N has none.
template <int N, int S, bool Strided>
constexpr auto Kernel_Of() {
  using Kernel = std::conditional_t<Strided, Strided_Line_Kernel, Short_Line_Kernel>;
  // nullptr (of its own type) where N has no kernel: whether there is one is
  // then known from the type, as comparing the address of a function with
  // null is not a constant expression where the sanitizers instrument it.
  constexpr auto line = [] {
    if constexpr (N < 2 || (N > static_cast<int>(Short_Kernel_Max) && !Has_Longer_Kernel(N))) {
      return nullptr;
    } else if constexpr (On_Single_Floats(N)) {
      return &Scalar_Line<N, S, Strided>;
    } else if constexpr (Is_Prime(N) && Direct_Prime(N)) {
      return &Prime_Line<N, S, Strided>;
    } else if constexpr (Is_Prime(N) || !Takes_Vector_Line(N)) {
      return nullptr;
    } else {
      constexpr Line_Shape shape = Line_Shape_Of(N);
      return &Vector_Line<shape.rows, N / shape.rows, S, false, Strided, 1, Vector_Of<shape.lanes>>;
    }
  }();
  if constexpr (std::is_null_pointer_v<decltype(line)>) {
    return Kernel{};
  } else if constexpr (Strided) {
    return line;
  } else {
    return &Contiguous_Line<line>;
  }
}

// Part `Part` of a table (Split_Kernel_Table) of one sign: entry(i) for its
// entries i, given as std::integral_constant, and null past the table's end.
template <class Table, std::size_t Part, class Entry, std::size_t... J>
constexpr typename Table::Part Table_Part(Entry entry, std::index_sequence<J...>) {
  const auto at = [&]<std::size_t I>(std::integral_constant<std::size_t, I> i) -> typename Table::Kernel {
    static_assert(Table::Part_Of(I) == Part);
    if constexpr (I < Table::Entries) {
      return entry(i);
    } else {
      return nullptr;
    }
  };
  // At J the entry J Parts + r with (r + J) % Parts = Part (Split_Kernel_Table::Part_Of).
  constexpr std::size_t P = Table::Parts;
  return {at(std::integral_constant<std::size_t, P * J + (Part + P - J % P) % P>{})...};
}

template <class Table, std::size_t Part, class Entry>
constexpr typename Table::Part Table_Part(Entry entry) {
  static_assert(Part < Table::Parts);
  return Table_Part<Table, Part>(entry, std::make_index_sequence<Table::Part_Entries>{});
}

// The kernel of a grid of C lines of N values side by side (Vector_Line
// with C), for the lengths with a kernel of their own in vectors; null for
// others.
template <int C, int N, int S>
constexpr Short_Line_Kernel Narrow_Grid_Kernel() {
  if constexpr (!Takes_Vector_Line(N)) {
    return nullptr;
  } else {
    constexpr Line_Shape shape = Line_Shape_Of(N, C);
    return &Contiguous_Line<&Vector_Line<shape.rows, N / shape.rows, S, false, false, C, Vector_Of<shape.lanes>>>;
  }
}

}  // namespace

}  // namespace orvl::fft_detail
