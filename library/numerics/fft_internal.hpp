// fft_internal.hpp
// The transform engine shared by the mixed-radix multi-dimensional transform
// and the three-dimensional grid transform: a self-sorting (Stockham)
// mixed-radix FFT of several vectors at once, on data held as separate real
// and imaginary arrays, with radix-2, 3, 4, 5, 7, 8, 11, 13, 17, 19, 23, 29,
// 31, 37, 41, 43 and 47 butterflies and a general butterfly for any other
// small factor; lengths with a large prime factor are transformed as a cyclic convolution: of length p - 1 for
// a prime p where that length is smooth (Rader), else of a smooth length of
// at least 2 n - 1 (Bluestein).
// Not part of the library's interface.
#pragma once
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace orvl::fft_detail {

// Four floats processed side by side. GCC's generic vectors compile to SSE on
// x86-64 (and to plain scalar code where there is no SIMD unit); the vector
// and the scalar paths (for the odd elements left over) do the same
// operations, lane by lane. The helpers have internal linkage: each file
// keeps its own copy, compiled for that file's instruction set.
using Vec4 = float __attribute__((vector_size(16)));
inline constexpr std::size_t Lanes = 4;

static inline Vec4 Load4(const float* p) {
  Vec4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
static inline void Store4(float* p, Vec4 v) { std::memcpy(p, &v, sizeof v); }

// Lane rearrangements of two vectors a = (a0 a1 a2 a3) and b = (b0 b1 b2 b3).
#if defined(__clang__)
#define ORVL_FFT_SHUFFLE(a, b, i, j, k, l) __builtin_shufflevector(a, b, i, j, k, l)
#else
using Lane_Index = int __attribute__((vector_size(16)));
#define ORVL_FFT_SHUFFLE(a, b, i, j, k, l) __builtin_shuffle(a, b, Lane_Index{i, j, k, l})
#endif
static inline Vec4 Interleave_Low(Vec4 a, Vec4 b) { return ORVL_FFT_SHUFFLE(a, b, 0, 4, 1, 5); }   // a0 b0 a1 b1
static inline Vec4 Interleave_High(Vec4 a, Vec4 b) { return ORVL_FFT_SHUFFLE(a, b, 2, 6, 3, 7); }  // a2 b2 a3 b3
static inline Vec4 Low_Halves(Vec4 a, Vec4 b) { return ORVL_FFT_SHUFFLE(a, b, 0, 1, 4, 5); }       // a0 a1 b0 b1
static inline Vec4 High_Halves(Vec4 a, Vec4 b) { return ORVL_FFT_SHUFFLE(a, b, 2, 3, 6, 7); }      // a2 a3 b2 b3
static inline Vec4 Even_Lanes(Vec4 a, Vec4 b) { return ORVL_FFT_SHUFFLE(a, b, 0, 2, 4, 6); }       // a0 a2 b0 b2
static inline Vec4 Odd_Lanes(Vec4 a, Vec4 b) { return ORVL_FFT_SHUFFLE(a, b, 1, 3, 5, 7); }        // a1 a3 b1 b3
#undef ORVL_FFT_SHUFFLE

// Transposes the 4 x 4 block whose rows are a, b, c, d.
static inline void Transpose4(Vec4& a, Vec4& b, Vec4& c, Vec4& d) {
  const Vec4 t0 = Interleave_Low(a, b);
  const Vec4 t1 = Interleave_Low(c, d);
  const Vec4 t2 = Interleave_High(a, b);
  const Vec4 t3 = Interleave_High(c, d);
  a = Low_Halves(t0, t1);
  b = High_Halves(t0, t1);
  c = Low_Halves(t2, t3);
  d = High_Halves(t2, t3);
}

// Eight floats side by side, the vectors of AVX: their rearrangements are
// had only where the instruction set has them, as the same ones of four
// above over all eight lanes.
using Vec8 = float __attribute__((vector_size(32)));
#if defined(__AVX__)
#if defined(__clang__)
#define ORVL_FFT_SHUFFLE8(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
using Lane_Index8 = int __attribute__((vector_size(32)));
#define ORVL_FFT_SHUFFLE8(a, b, ...) __builtin_shuffle(a, b, Lane_Index8{__VA_ARGS__})
#endif
static inline Vec8 Interleave_Low(Vec8 a, Vec8 b) { return ORVL_FFT_SHUFFLE8(a, b, 0, 8, 1, 9, 2, 10, 3, 11); }
static inline Vec8 Interleave_High(Vec8 a, Vec8 b) { return ORVL_FFT_SHUFFLE8(a, b, 4, 12, 5, 13, 6, 14, 7, 15); }
static inline Vec8 Even_Lanes(Vec8 a, Vec8 b) { return ORVL_FFT_SHUFFLE8(a, b, 0, 2, 4, 6, 8, 10, 12, 14); }
static inline Vec8 Odd_Lanes(Vec8 a, Vec8 b) { return ORVL_FFT_SHUFFLE8(a, b, 1, 3, 5, 7, 9, 11, 13, 15); }

// Transposes the 8 x 8 block of rows x[0 .. 7]: pairs of rows interleaved
// within the halves of eight, pairs of pairs joined, and the halves
// exchanged between rows four apart.
static inline void Transpose8(Vec8* x) {
  Vec8 t[8], u[8];
  for (int k = 0; k < 8; k += 2) {
    t[k] = ORVL_FFT_SHUFFLE8(x[k], x[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[k + 1] = ORVL_FFT_SHUFFLE8(x[k], x[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  for (int k = 0; k < 8; k += 4) {
    u[k] = ORVL_FFT_SHUFFLE8(t[k], t[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[k + 1] = ORVL_FFT_SHUFFLE8(t[k], t[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[k + 2] = ORVL_FFT_SHUFFLE8(t[k + 1], t[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[k + 3] = ORVL_FFT_SHUFFLE8(t[k + 1], t[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int k = 0; k < 4; ++k) {
    x[k] = ORVL_FFT_SHUFFLE8(u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    x[k + 4] = ORVL_FFT_SHUFFLE8(u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}
#undef ORVL_FFT_SHUFFLE8
#endif

/// Factors of n in the order of the passes of the mixed-radix transform: square
/// factors 4 (from 16s) and odd j (from j^2s) first, the square-free rest, then
/// the square factors again in reverse order. Empty for n < 2.
std::vector<int32_t> Mixed_Radix_Factors(int32_t n);

/// Factors of a power of two 2^m: a 2 first when m is odd, then 4s.
std::vector<int32_t> Power_Of_Two_Factors(int32_t n);

/// Lengths with a prime factor of at least this are not transformed with a
/// butterfly pass, whose cost and rounding error grow with the factor, but
/// as a convolution (below). (The butterflies of 37 to 47 take less time
/// than the convolutions in long lengths: 64 x 31 x 47 in 0.4 of the time.)
inline constexpr int32_t Bluestein_Min_Prime = 53;

/// Everything a transform of one length and direction needs: the passes and
/// their rotation factors, computed in double precision.
struct Plan {
  int32_t n = 0;
  int sign = -1;                       // sign of the exponent: -1 or +1
  std::size_t work_n = 0;              // values per vector in the work buffers: n, or conv_n below
  std::vector<int32_t> factors;
  std::vector<int32_t> radices;        // of the passes: the factors, runs of 2s and 4s merged
  std::vector<std::size_t> tw_offset;  // per pass, into tw_re / tw_im: (p - 1) x L values
  std::vector<float> tw_re, tw_im;
  std::vector<std::size_t> root_offset;  // per pass, p-th roots of unity for the general butterfly
  std::vector<float> root_re, root_im;
  int32_t max_factor = 0;
  // A length with a prime factor of at least Bluestein_Min_Prime: X(k) =
  // c(k) sum_j x(j) c(j) conj(c(k - j)), c(j) = exp(sign i pi j^2 / n), as a
  // cyclic convolution of length work_n >= 2 n - 1 through the transforms of
  // that length; no passes of its own.
  std::shared_ptr<const Plan> conv_forward, conv_inverse;
  std::vector<float> chirp_re, chirp_im;    // c(j), j < n
  std::vector<float> kernel_re, kernel_im;  // transform of conj(c) over work_n values, divided by work_n
  // The kernel of a long convolution in the order Convolve_Split takes it: chunk by chunk of its columns.
  std::vector<float> kernel_cols_re, kernel_cols_im;
  // A prime length p whose p - 1 has only factors with butterflies of their
  // own and, for short lengths, is a multiple of 4 (Rader): with a generator g of the multiplicative group modulo p,
  // X(g^r) = x(0) + sum_q x(g^-q) w^(g^(r - q)), w = exp(sign 2 pi i / p), a
  // cyclic convolution of length p - 1 through conv_forward and conv_inverse
  // (of that length); the kernel is the transform of w^(g^m), divided by
  // p - 1, and work_n = p + 1 leaves two rows of the work buffers free for
  // x(0) and X(0).
  std::vector<uint32_t> rader_in;   // g^-q modulo p, q < p - 1: the input at position q of the convolution
  std::vector<uint32_t> rader_out;  // g^r modulo p: the output of position r
  // A length n = n1 p with a prime factor p of at least Bluestein_Min_Prime
  // (that Rader's convolution transforms, or Bluestein's where the whole
  // length's convolution would be long): n1 transforms of length p over
  // x(j1 + n1 j2), rotation by w_n^(j1 k2) (tw_re / tw_im at k2 + p j1), p
  // transforms of length n1, giving X(k2 + p k1); work_n = n1 times the
  // work_n of the transform of length p.
  std::shared_ptr<const Plan> split_prime, split_rest;  // of lengths p and n1
};

/// A factorisation rule: Mixed_Radix_Factors or Power_Of_Two_Factors.
using Factoring = std::vector<int32_t> (*)(int32_t);

/// The plan of length n, direction sign and the factors `factoring` gives for n.
/// Recent plans are kept per thread, so repeated transforms of one length reuse them.
std::shared_ptr<const Plan> Get_Plan(int32_t n, int sign, Factoring factoring);

/// Transforms the single contiguous line `data` of a short length n that has
/// a kernel of its own (fft_short_lines.hpp), in registers and without a
/// plan, every value multiplied by `scale` first; false (nothing done) for
/// any other length. The result does not depend on the factoring rule but
/// for rounding.
bool Transform_Short(int32_t n, int sign, Factoring factoring, std::complex<float>* data, float scale);

/// Scratch storage of the engine: two split complex buffers of work_n x batch values.
struct Work {
  std::vector<float> re, im, wre, wim;
  std::vector<float> gen_re, gen_im;       // general-butterfly scratch
  std::vector<std::complex<float>> line;  // a long line during its reordering
  std::vector<std::complex<float>> conv;  // a long convolution of a length with a large prime factor
  std::vector<std::complex<float>> split;  // a long line split into lines of its large prime factor
  std::vector<std::complex<float>> columns;  // the columns of a strided dimension, each on a line of its own
  void Reserve(std::size_t values, int32_t max_factor);
  /// Gives back buffers too large to keep between calls.
  void Trim();
};

/// The calling thread's scratch storage, kept between transforms so that they
/// need not allocate; Trim it after use.
Work& Thread_Work();

/// Transforms `batch` vectors of length plan.n held in split form, element j of
/// vector b at j * batch + b, in work.re / work.im (of at least plan.work_n x
/// batch values); the result is left there (work's buffers may have been exchanged).
/// Only the passes first_pass .. end_pass - 1 when given.
void Execute(const Plan& plan, Work& work, std::size_t batch, std::size_t first_pass = 0,
             std::size_t end_pass = static_cast<std::size_t>(-1));

/// Transforms, in place, every line along one dimension of the complex array
/// `data` of ntot values (first index fastest): the dimension has length plan.n
/// and nspan = plan.n times the product of the lengths before it. Every value
/// is multiplied by `scale` before it is transformed. Large arrays are
/// transformed on several OpenMP threads (one inside a parallel region).
/// Work storage is allocated before the data are touched, so that a failed
/// allocation (std::bad_alloc) leaves them unchanged.
void Transform_Dimension(const Plan& plan, std::complex<float>* data, std::size_t ntot, std::size_t nspan,
                         Work& work, float scale = 1.0f);

/// Transforms, in place, the lines of a later dimension of `blocks` blocks, block o from
/// data + o span on, of which the first `columns` of `stride` side-by-side lines each:
/// element j of line b at data[o span + b + j stride]. The other lines are left as they
/// are (a caller passes only the lines that hold values that are not zero). The blocks
/// may lie closer than n x stride values apart. Power-of-two plans only.
void Transform_Columns(const Plan& plan, std::complex<float>* data, std::size_t blocks, std::size_t span,
                       std::size_t stride, std::size_t columns, Work& work);

/// Transforms, in place, the first two dimensions (lengths plan1.n and
/// plan2.n) of the complex array `data` of ntot values, plane by plane: each
/// plane of plan1.n x plan2.n values along its rows and then its columns
/// while it is in cache, the planes shared out among the OpenMP threads as
/// Transform_Dimension shares out lines. Every value is multiplied by `scale`
/// before it is transformed. False (nothing done) where the planes are too
/// large for that or too few; the dimensions are then to be transformed one
/// by one.
bool Transform_Planes(const Plan& plan1, const Plan& plan2, std::complex<float>* data, std::size_t ntot, Work& work,
                      float scale = 1.0f);

/// Grids of at most this many values (32 KB, in a level-1 cache), and lists
/// of at most Small_Grid_Rank dimensions, are what Transform_Small_Grid takes.
inline constexpr std::size_t Small_Grid_Values = 4096, Small_Grid_Rank = 8;

/// Transforms, in place, the dimensions which[0], which[1], ... (indices
/// into dims, first index fastest, in that order) of the complex array
/// `data` of ntot values, by the plans of `factoring`, every value
/// multiplied by `scale` as the first of them of two values or more is read,
/// with none of the set-up of Transform_Dimension, which would take longer
/// than the transforms of so few values: each dimension's lines at once,
/// straight from the array in registers where the plan allows, else through
/// the work buffers. False (nothing done) unless the grid is small
/// (Small_Grid_Values), and where a transformed length is a convolution, or
/// a single line not in registers, or none is 2 or more. A failed
/// allocation (std::bad_alloc) happens before the data are touched.
bool Transform_Small_Grid(std::complex<float>* data, std::size_t ntot, std::span<const int32_t> dims,
                          std::span<const std::size_t> which, int sign, float scale, Factoring factoring);

}  // namespace orvl::fft_detail
