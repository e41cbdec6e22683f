// fft_short_lines.cpp
// Single lines of short lengths, each by a kernel made at compile time for
// its length and direction: a table indexed by the length gives it, so no
// plan is looked up. A length n = A B is held as B rows of A values, read as
// vectors of four along the rows; B-point transforms down the columns, lane
// by lane, rotation by w_n^(j1 k2), a transposition in blocks of 4 x 4 and
// A-point transforms give the outputs as vectors along consecutive values.
// The transforms of the factors are butterflies of their own or, for
// composite factors, two stages of smaller ones, all unrolled in registers
// with constant rotation factors. Most primes from 7 on take direct sums
// in vector registers; the shortest lengths one transform on single floats.
#define ORVL_FFT_PASSES baseline_passes
#include "library/numerics/fft_short_lines.hpp"

#include <array>
#include <climits>
#include <cstring>
#include <utility>

#include "library/numerics/fft_passes.hpp"

// Loops over the values of a line, whose bounds are constants: unrolled, so
// that the values stay in registers and the rotation factors are constants.
#define ORVL_UNROLL _Pragma("GCC unroll 128")

namespace orvl::fft_detail {

namespace {

using Complex = std::complex<float>;
using ORVL_FFT_PASSES::Butterfly;
using ORVL_FFT_PASSES::Roots_Of_Unity;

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

// Rough operation counts, to choose the factors of a length: of an m-point
// transform (Dft below), and of one in two stages of a and b points.
constexpr int Dft_Cost(int m);

constexpr int Two_Stage_Cost(int a, int b) { return b * Dft_Cost(a) + a * Dft_Cost(b) + 6 * (a - 1) * (b - 1); }

// The factor a of m (1 < a < m) for which cost(a, m / a) is least.
template <class Cost>
constexpr int Cheapest_Factor(int m, Cost cost) {
  int best = 0, least = INT_MAX;
  for (int a = 2; a < m; ++a)
    if (m % a == 0 && cost(a, m / a) < least) {
      best = a;
      least = cost(a, m / a);
    }
  return best;
}

// The first-stage factor a of the cheapest two-stage transform of m points.
constexpr int Best_Split(int m) {
  return Cheapest_Factor(m, [](int a, int b) { return Two_Stage_Cost(a, b); });
}

constexpr int Dft_Cost(int m) {
  if (m == 2) return 4;
  if (m == 4) return 16;
  if (m == 8) return 56;
  if (Is_Prime(m)) {
    const int h = (m - 1) / 2;
    return 8 * h * h + 4 * (m - 1);
  }
  const int a = Best_Split(m);
  return Two_Stage_Cost(a, m / a);
}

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

// The M-point transform of four lanes at once, for the stages of
// Vector_Line: inline for short M, else one function for every line that
// has a stage of M points, which keeps the code (and its compile time) small.
template <int M, int S>
[[gnu::noinline]] void Shared_Stage(Vec4* r, Vec4* i) {
  Dft<M>::Run(r, i, static_cast<float>(S));
}

template <int M, int S>
[[gnu::always_inline]] inline void Stage(Vec4* r, Vec4* i) {
  if constexpr (M <= Inline_Stage_Max) {
    Dft<M>::Run(r, i, static_cast<float>(S));
  } else {
    Shared_Stage<M, S>(r, i);
  }
}

// A line of N values by one transform on single floats.
template <int N, int S>
void Scalar_Line(Complex* data, float scale) {
  float r[N], i[N];
  ORVL_UNROLL
  for (int j = 0; j < N; ++j) {
    r[j] = scale * data[j].real();
    i[j] = scale * data[j].imag();
  }
  Dft<N>::Run(r, i, static_cast<float>(S));
  ORVL_UNROLL
  for (int k = 0; k < N; ++k) data[k] = {r[k], i[k]};
}

// A line of n = A B values held as B rows of A: x(j1 + A j2), j1 < A read
// four at a time. B-point transforms over j2 in each lane, the row of k2
// rotated by w_n^(j1 k2), the blocks transposed, A-point transforms over j1
// with lanes along k2 give row k1 of X(k2 + B k1), consecutive values.
//
// With Grid, the same steps without the rotation transform the values as a
// grid of B rows of A values along both its dimensions, and X(k1, k2) is
// written back in the grid's order, to k1 + A k2.
template <int A, int B, int S, bool Grid = false>
void Vector_Line(Complex* data, float scale) {
  constexpr int N = A * B, V1 = (A + 3) / 4, V2 = (B + 3) / 4;
  constexpr auto sign = static_cast<float>(S);
  // cos and sign times sin of 2 pi j1 k2 / N, rows k2, lanes j1.
  struct Factors {
    float c[B][4 * V1], s[B][4 * V1];
    constexpr Factors() : c{}, s{} {
      constexpr Roots_Of_Unity<N> w{};
      for (int k2 = 0; k2 < B; ++k2)
        for (int j1 = 0; j1 < A; ++j1) {
          c[k2][j1] = w.c[(j1 * k2) % N];
          s[k2][j1] = sign * w.s[(j1 * k2) % N];
        }
    }
  };
  static constexpr Factors w{};
  float* const f = reinterpret_cast<float*>(data);
  Vec4 xr[V1][4 * V2], xi[V1][4 * V2];  // columns of four lanes j1, rows j2 (then k2)
  for (int v = 0; v < V1; ++v) {
    for (int j2 = 0; j2 < B; ++j2) {
      const int at = A * j2 + 4 * v;
      Vec4 lo, hi;
      if (at + 4 <= N) {
        lo = Load4(f + 2 * at);
        hi = Load4(f + 2 * at + 4);
      } else {  // the end of the line: lanes beyond it are zero
        float part[8] = {};
        std::memcpy(part, f + 2 * at, sizeof(float) * 2 * static_cast<std::size_t>(N - at));
        lo = Load4(part);
        hi = Load4(part + 4);
      }
      xr[v][j2] = scale * Even_Lanes(lo, hi);
      xi[v][j2] = scale * Odd_Lanes(lo, hi);
    }
    for (int j2 = B; j2 < 4 * V2; ++j2) xr[v][j2] = xi[v][j2] = Vec4{};
    Stage<B, S>(xr[v], xi[v]);
    if constexpr (!Grid) {
      for (int k2 = 1; k2 < B; ++k2) {
        const Vec4 c = Load4(w.c[k2] + 4 * v), s = Load4(w.s[k2] + 4 * v), vr = xr[v][k2], vi = xi[v][k2];
        xr[v][k2] = vr * c - vi * s;
        xi[v][k2] = vr * s + vi * c;
      }
    }
  }
  Vec4 yr[V2][4 * V1], yi[V2][4 * V1];  // columns of four lanes k2, rows j1 (then k1)
  for (int u = 0; u < V2; ++u) {
    for (int v = 0; v < V1; ++v) {
      Vec4 r0 = xr[v][4 * u], r1 = xr[v][4 * u + 1], r2 = xr[v][4 * u + 2], r3 = xr[v][4 * u + 3];
      Vec4 i0 = xi[v][4 * u], i1 = xi[v][4 * u + 1], i2 = xi[v][4 * u + 2], i3 = xi[v][4 * u + 3];
      Transpose4(r0, r1, r2, r3);
      Transpose4(i0, i1, i2, i3);
      yr[u][4 * v] = r0;
      yr[u][4 * v + 1] = r1;
      yr[u][4 * v + 2] = r2;
      yr[u][4 * v + 3] = r3;
      yi[u][4 * v] = i0;
      yi[u][4 * v + 1] = i1;
      yi[u][4 * v + 2] = i2;
      yi[u][4 * v + 3] = i3;
    }
    Stage<A, S>(yr[u], yi[u]);
  }
  if constexpr (Grid) {
    // Lane k2 - 4 u of row k1 to k1 + A k2, value by value.
    for (int k1 = 0; k1 < A; ++k1) {
      for (int u = 0; u < V2; ++u) {
        float part[8];
        Store4(part, Interleave_Low(yr[u][k1], yi[u][k1]));
        Store4(part + 4, Interleave_High(yr[u][k1], yi[u][k1]));
        for (int l = 0; l < 4 && 4 * u + l < B; ++l) std::memcpy(f + 2 * (k1 + A * (4 * u + l)), part + 2 * l, 8);
      }
    }
    return;
  }
  // Row by row: a whole vector past a row's end writes the start of the next
  // row, written in turn; only the last row stops at the line's end.
  for (int k1 = 0; k1 < A; ++k1) {
    for (int u = 0; u < V2; ++u) {
      const int at = B * k1 + 4 * u;
      const Vec4 lo = Interleave_Low(yr[u][k1], yi[u][k1]), hi = Interleave_High(yr[u][k1], yi[u][k1]);
      if (at + 4 <= N) {
        Store4(f + 2 * at, lo);
        Store4(f + 2 * at + 4, hi);
      } else {
        float part[8];
        Store4(part, lo);
        Store4(part + 4, hi);
        std::memcpy(f + 2 * at, part, sizeof(float) * 2 * static_cast<std::size_t>(N - at));
      }
    }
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
template <int P, int S>
void Prime_Line(Complex* data, float scale) {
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
    const Complex a = scale * data[t], z = scale * data[P - t];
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
    data[q] = {xr[q], xi[q]};
    data[P - q] = {yr[q - 1], yi[q - 1]};
  }
}

// Rough operation counts of a line of A B values by Vector_Line, in vectors.
constexpr int Vector_Line_Cost(int a, int b) {
  const int v1 = (a + 3) / 4, v2 = (b + 3) / 4;
  return v1 * Dft_Cost(b) + v2 * Dft_Cost(a) + 6 * b * v1 + 16 * v1 * v2 + 6 * (b * v1 + a * v2);
}

// The row length A of the cheapest Vector_Line of n values.
constexpr int Best_Rows(int n) {
  return Cheapest_Factor(n, [](int a, int b) { return Vector_Line_Cost(a, b); });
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

// The row length of Vector_Line for n values: the cheapest by the counts
// above, or where measured lines took less time, another.
constexpr int Rows_Of(int n) {
  if (n == 10 || n == 14) return 2;
  if (n == 12) return 4;
  if (n == 117) return 9;
  return Best_Rows(n);
}

template <int N, int S>
constexpr Short_Line_Kernel Kernel_Of() {
  if constexpr (N < 2) {
    return nullptr;
  } else if constexpr (On_Single_Floats(N)) {
    return &Scalar_Line<N, S>;
  } else if constexpr (Is_Prime(N)) {
    if constexpr (Direct_Prime(N)) return &Prime_Line<N, S>;
    return nullptr;
  } else if constexpr (Largest_Prime_Factor(N) > Kernel_Max_Prime || Split_At_Prime(N)) {
    return nullptr;
  } else {
    constexpr int A = Rows_Of(N);
    return &Vector_Line<A, N / A, S>;
  }
}

template <int S, std::size_t... I>
constexpr std::array<Short_Line_Kernel, sizeof...(I)> Kernel_Table(std::index_sequence<I...>) {
  return {Kernel_Of<static_cast<int>(I), S>()...};
}

// The M-point transforms, on single floats, of the lines of a grid of N
// values held in r and i whose values are Stride apart: those starting at
// the first Stride positions of each block of M Stride values.
template <int M, int Stride, int N>
[[gnu::always_inline]] inline void Grid_Lines(float* r, float* i, float sign) {
  if constexpr (M > 1) {
    ORVL_UNROLL
    for (int o = 0; o < N; o += M * Stride) {
      ORVL_UNROLL
      for (int c = o; c < o + Stride; ++c) {
        float ar[M], ai[M];
        ORVL_UNROLL
        for (int k = 0; k < M; ++k) {
          ar[k] = r[c + k * Stride];
          ai[k] = i[c + k * Stride];
        }
        Dft<M>::Run(ar, ai, sign);
        ORVL_UNROLL
        for (int k = 0; k < M; ++k) {
          r[c + k * Stride] = ar[k];
          i[c + k * Stride] = ai[k];
        }
      }
    }
  }
}

// A grid of N1 x N2 x N3 values (first fastest) along all its dimensions,
// on single floats.
template <int N1, int N2, int N3, int S>
void Grid_Kernel(Complex* data, float scale) {
  constexpr int N = N1 * N2 * N3;
  constexpr auto sign = static_cast<float>(S);
  float r[N], i[N];
  ORVL_UNROLL
  for (int j = 0; j < N; ++j) {
    r[j] = scale * data[j].real();
    i[j] = scale * data[j].imag();
  }
  Grid_Lines<N1, 1, N>(r, i, sign);
  Grid_Lines<N2, N1, N>(r, i, sign);
  Grid_Lines<N3, N1 * N2, N>(r, i, sign);
  ORVL_UNROLL
  for (int k = 0; k < N; ++k) data[k] = {r[k], i[k]};
}

// The grids with a kernel of their own on single floats: two or three sides
// of 2 or more, planes of rows of 2, 3 or 5 values by 2 or 3, and grids of at
// most 32 values in three dimensions (the kernels in vectors below, or the
// passes of larger ones, took less time: measured).
constexpr bool Has_Grid_Kernel(int n1, int n2, int n3) {
  if (n1 < 2 || n2 < 2 || n3 < 1) return false;
  if (n3 == 1) return n2 <= 3 && n1 * n2 <= 10 && n1 != 4;
  return n1 * n2 * n3 <= 32;
}

// The other planes with a kernel of their own, in vectors (Vector_Line with
// Grid): sides of 2 to 16, but for rows of 13 or 14 values by 5 to 10, and
// rows of 5 to 10 by 13, whose lines took less time through their passes
// (measured).
constexpr bool Has_Vector_Grid_Kernel(int n1, int n2, int n3) {
  if (n3 != 1 || n1 < 2 || n2 < 2 || n1 > 16 || n2 > 16 || Has_Grid_Kernel(n1, n2, n3)) return false;
  if ((n1 == 13 || n1 == 14) && n2 >= 5 && n2 <= 10) return false;
  return !(n2 == 13 && n1 >= 5 && n1 <= 10);
}

template <std::size_t I, int S>
constexpr Short_Line_Kernel Grid_Kernel_Of() {
  constexpr int side = static_cast<int>(Short_Grid_Side) + 1;
  constexpr int n1 = static_cast<int>(I) % side, n2 = static_cast<int>(I) / side % side,
                n3 = static_cast<int>(I) / (side * side);
  if constexpr (Has_Grid_Kernel(n1, n2, n3)) {
    return &Grid_Kernel<n1, n2, n3, S>;
  } else if constexpr (Has_Vector_Grid_Kernel(n1, n2, n3)) {
    return &Vector_Line<n1, n2, S, true>;
  } else {
    return nullptr;
  }
}

template <int S, std::size_t... I>
constexpr std::array<Short_Line_Kernel, sizeof...(I)> Grid_Kernel_Table(std::index_sequence<I...>) {
  return {Grid_Kernel_Of<I, S>()...};
}

}  // namespace

const std::array<Short_Line_Kernel, Short_Grid_Entries> Short_Grid_Kernels[2] = {
    Grid_Kernel_Table<-1>(std::make_index_sequence<Short_Grid_Entries>{}),
    Grid_Kernel_Table<1>(std::make_index_sequence<Short_Grid_Entries>{})};

const std::array<Short_Line_Kernel, Short_Kernel_Max + 1> Short_Kernels[2] = {
    Kernel_Table<-1>(std::make_index_sequence<Short_Kernel_Max + 1>{}),
    Kernel_Table<1>(std::make_index_sequence<Short_Kernel_Max + 1>{})};

}  // namespace orvl::fft_detail
