// fft_short_grids.cpp
// A part of the table of the kernels of short grids (Kernel_Tables::Grids),
// the part ORVL_FFT_PART of ORVL_FFT_PARTS, which CMakeLists.txt sets in a
// file for each part that includes this one.
#include "library/numerics/fft_line_kernels.hpp"

namespace orvl::fft_detail {

namespace {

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

// The counts of operations of the kernel of the plane n1 x n2 in vectors
// of k floats: those of its lines, less the rotations.
constexpr int Plane_Cost(int n1, int n2, int k) {
  return Vector_Line_Cost(n1, n2, 1, k) - 6 * n2 * ((n1 + k - 1) / k);
}

// The width of the vectors of the kernel of the plane n1 x n2: the widest
// where they cost less.
constexpr int Grid_Lanes(int n1, int n2) {
  return Plane_Cost(n1, n2, Widest_Lanes) < Plane_Cost(n1, n2, 4) ? Widest_Lanes : 4;
}

// Planes of rows of 2 to 4 values by 8 or more take the kernels of narrow
// grids, as the longer ones do: their rows then fill the vectors (measured
// in less time than by the kernels of planes below). In vectors of eight so
// do the planes of longer rows with a kernel of their own where the counts
// say the narrow grid's kernel costs less: where a row leaves much of its
// last vector empty, and n2 splits into factors whose rows of n1 values fill
// them better (10 x 10, 12 x 12: measured).
constexpr bool Takes_Narrow_Grid_Kernel(int n1, int n2, int n3) {
  if (n3 != 1 || n1 < 2 || n2 < 8 || !Takes_Vector_Line(n2)) return false;
  if (n1 <= static_cast<int>(Narrow_Grid_Lines)) return true;
  if (Widest_Lanes == 4 || !Has_Vector_Grid_Kernel(n1, n2, n3)) return false;
  const Line_Shape narrow = Line_Shape_Of(n2, n1);
  return Vector_Line_Cost(narrow.rows, n2 / narrow.rows, n1, narrow.lanes) < Plane_Cost(n1, n2, Grid_Lanes(n1, n2));
}

template <std::size_t I, int S>
constexpr Short_Line_Kernel Grid_Kernel_Of() {
  constexpr int side = static_cast<int>(Short_Grid_Side) + 1;
  constexpr int n1 = static_cast<int>(I) % side, n2 = static_cast<int>(I) / side % side,
                n3 = static_cast<int>(I) / (side * side);
  if constexpr (Has_Grid_Kernel(n1, n2, n3)) {
    return &Grid_Kernel<n1, n2, n3, S>;
  } else if constexpr (Takes_Narrow_Grid_Kernel(n1, n2, n3)) {
    return Narrow_Grid_Kernel<n1, n2, S>();
  } else if constexpr (Has_Vector_Grid_Kernel(n1, n2, n3)) {
    return &Contiguous_Line<&Vector_Line<n1, n2, S, true, false, 1, Vector_Of<Grid_Lanes(n1, n2)>>>;
  } else {
    return nullptr;
  }
}

template <int S>
constexpr auto Grid_Entry = []<std::size_t I>(std::integral_constant<std::size_t, I>) {
  return Grid_Kernel_Of<I, S>();
};

}  // namespace

namespace ORVL_FFT_PASSES {

static_assert(ORVL_FFT_PARTS == Kernel_Tables::Grids::Parts, "CMakeLists.txt compiles the table in its parts");

template <std::size_t Part>
const Kernel_Tables::Grids::Part Grid_Kernels<Part>::of[2] = {Table_Part<Kernel_Tables::Grids, Part>(Grid_Entry<-1>),
                                                               Table_Part<Kernel_Tables::Grids, Part>(Grid_Entry<1>)};

template struct Grid_Kernels<ORVL_FFT_PART>;

}  // namespace ORVL_FFT_PASSES

}  // namespace orvl::fft_detail
