// fft.hpp
// The library's fast Fourier transforms of complex single-precision data:
// - the power-of-two one-dimensional transform (Fft_Core,
//   Fft_Copy) and the convolution of two profile functions built on it;
// - the mixed-radix transform of any length and of rank 1 to 7, scaled by
//   1/sqrt(N) in both directions (Fft_Multi_Dim, Fft_Mixed_Radix, Fft_Array);
// - the three-dimensional power-of-two transform of density grids (HFFT), and the
//   real grid of a Hermitian one from half its coefficients.
// Arrays are 0-based; multi-dimensional data are flat, first index fastest.
#pragma once
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvl {

// ---------------------------------------------------------------------------
// Power-of-two transform and convolutions
// ---------------------------------------------------------------------------
/// Longest power-of-two transform (2^20).
inline constexpr int32_t Fft_Max_Length = 1048576;

/// Replaces `array` (length a power of two from 2 to 2^20) by its transform:
/// forward X(k) = sum x(n) exp(-2 pi i n k/N), or with mode "INV" the inverse
/// with the factor 1/N. Any other length leaves the array unchanged.
void Fft_Core(std::span<std::complex<float>> array);
void Fft_Core(std::span<std::complex<float>> array, std::string_view mode);
/// As above; status 0 after a transform, 1 for a length that is not accepted.
void Fft_Core(std::span<std::complex<float>> array, std::string_view mode, int32_t& status);

/// The transform of `array` as a new array (a copy of it for a length not accepted).
std::vector<std::complex<float>> Fft_Copy(std::span<const std::complex<float>> array, std::string_view mode = {});

/// Sampling of Convolve_Functions: Num_Points abscissae from X_Min to X_Max.
struct Sample_Grid_Type {
  int32_t Num_Points = 0;
  float X_Min = 0.0f;
  float X_Max = 0.0f;
};

/// A profile function f(x, parameters).
using Profile_Function = std::function<float(float, std::span<const float>)>;

/// Convolution of f and g sampled on `grid` (Num_Points a power of two), shifted
/// by half a step and normalised to unit area. A grid that is not a power of
/// two from 2 to 2^20, or a product of zero area, gives Num_Points zeros.
std::vector<float> Convolve_Functions(const Profile_Function& f, std::span<const float> pf, const Profile_Function& g,
                                      std::span<const float> pg, const Sample_Grid_Type& grid);

/// Convolution of f and g on [-a, a], a = wd * pf[0], returned at np points;
/// the work grid is the next power of two (at most 2^20).
std::vector<float> Convolve_Profiles(const Profile_Function& f, std::span<const float> pf, const Profile_Function& g,
                                     std::span<const float> pg, float wd, int32_t np);

// ---------------------------------------------------------------------------
// Mixed-radix multi-dimensional transform
// ---------------------------------------------------------------------------
/// Status of the transforms made by Fft_Array.
inline thread_local int32_t FFT_Status = 0;
/// Status values: work storage could not be had; dimensions, selection or data size inconsistent.
inline constexpr int32_t Fft_Allocation_Failure = 1;
inline constexpr int32_t Fft_Bad_Dimensions = 2;

namespace fft_detail {
/// The transform of Fft_Multi_Dim of all dimensions of a single line of a
/// short length, or of a grid of two or three short sides, with a kernel of
/// its own; false (nothing done) for any other array. Called inline by
/// Fft_Multi_Dim, so that a call without `which` need not pass it on.
bool Multi_Dim_Short_Array(std::span<std::complex<float>> data, std::span<const int32_t> dims, bool inverse);
/// Fft_Multi_Dim of any array; the status, or (stop) a failure is a fatal error.
int32_t Multi_Dim_Any(std::span<std::complex<float>> data, std::span<const int32_t> dims,
                      std::optional<std::span<const int32_t>> which, bool inverse, bool stop);
}  // namespace fft_detail

/// Transforms the flat array `data` (dims, first fastest) along the dimensions
/// listed in `which` (numbers from 1; all when absent), scaled by 1/sqrt of the
/// product of their lengths. Forward exp(-2 pi i jk/N); inverse exp(+2 pi i jk/N).
/// Without a status a failure is a fatal error: its message on the error stream, then
/// Fatal_Library_Error (error_state.hpp).
inline void Fft_Multi_Dim(std::span<std::complex<float>> data, std::span<const int32_t> dims,
                          std::optional<std::span<const int32_t>> which, bool inverse, int32_t& status) {
  status = !which && fft_detail::Multi_Dim_Short_Array(data, dims, inverse)
               ? 0
               : fft_detail::Multi_Dim_Any(data, dims, which, inverse, false);
}

inline void Fft_Multi_Dim(std::span<std::complex<float>> data, std::span<const int32_t> dims,
                          std::optional<std::span<const int32_t>> which = std::nullopt, bool inverse = false) {
  if (!which && fft_detail::Multi_Dim_Short_Array(data, dims, inverse)) return;
  fft_detail::Multi_Dim_Any(data, dims, which, inverse, true);
}

/// One dimension of length n (nspan = n times the product of the lengths before
/// it) of ntot values, in place and unscaled; nothing for n < 2.
void Fft_Mixed_Radix(std::span<std::complex<float>> data, int32_t ntot, int32_t n, int32_t nspan, bool inverse,
                     int32_t& status);
void Fft_Mixed_Radix(std::span<std::complex<float>> data, int32_t ntot, int32_t n, int32_t nspan, bool inverse);

/// A complex array of rank R: its extents and its values, first index fastest.
template <std::size_t R>
struct Complex_Array_Type {
  std::array<int32_t, R> Shape{};
  std::vector<std::complex<float>> Values;
};

/// The shape-independent part of Fft_Array: transforms `values` of `shape` in place, sets FFT_Status.
void Fft_Array_Values(std::vector<std::complex<float>>& values, std::span<const int32_t> shape,
                      std::optional<std::span<const int32_t>> which, bool inverse);

/// Transform of a rank-1 array as a new array; FFT_Status is set.
std::vector<std::complex<float>> Fft_Array_R1(std::span<const std::complex<float>> x,
                                              std::optional<std::span<const int32_t>> which = std::nullopt,
                                              bool inverse = false);

/// Transform of an array of rank 2 to 7 as a new array of the same shape; FFT_Status is set.
template <std::size_t R>
Complex_Array_Type<R> Fft_Array(const Complex_Array_Type<R>& x,
                                std::optional<std::span<const int32_t>> which = std::nullopt, bool inverse = false) {
  static_assert(R >= 1 && R <= 7, "Fft_Array takes arrays of rank 1 to 7");
  Complex_Array_Type<R> r = x;
  Fft_Array_Values(r.Values, r.Shape, which, inverse);
  return r;
}
inline std::vector<std::complex<float>> Fft_Array(std::span<const std::complex<float>> x,
                                                  std::optional<std::span<const int32_t>> which = std::nullopt,
                                                  bool inverse = false) {
  return Fft_Array_R1(x, which, inverse);
}
inline Complex_Array_Type<2> Fft_Array_R2(const Complex_Array_Type<2>& x,
                                          std::optional<std::span<const int32_t>> which = std::nullopt,
                                          bool inverse = false) {
  return Fft_Array(x, which, inverse);
}
inline Complex_Array_Type<3> Fft_Array_R3(const Complex_Array_Type<3>& x,
                                          std::optional<std::span<const int32_t>> which = std::nullopt,
                                          bool inverse = false) {
  return Fft_Array(x, which, inverse);
}
inline Complex_Array_Type<4> Fft_Array_R4(const Complex_Array_Type<4>& x,
                                          std::optional<std::span<const int32_t>> which = std::nullopt,
                                          bool inverse = false) {
  return Fft_Array(x, which, inverse);
}
inline Complex_Array_Type<5> Fft_Array_R5(const Complex_Array_Type<5>& x,
                                          std::optional<std::span<const int32_t>> which = std::nullopt,
                                          bool inverse = false) {
  return Fft_Array(x, which, inverse);
}
inline Complex_Array_Type<6> Fft_Array_R6(const Complex_Array_Type<6>& x,
                                          std::optional<std::span<const int32_t>> which = std::nullopt,
                                          bool inverse = false) {
  return Fft_Array(x, which, inverse);
}
inline Complex_Array_Type<7> Fft_Array_R7(const Complex_Array_Type<7>& x,
                                          std::optional<std::span<const int32_t>> which = std::nullopt,
                                          bool inverse = false) {
  return Fft_Array(x, which, inverse);
}

// ---------------------------------------------------------------------------
// Three-dimensional power-of-two transform of grids
// ---------------------------------------------------------------------------
/// Transforms in place the grid a(j1, j2, j3), element at a[j1 s1 + j2 s2 + j3 s3]
/// with dims N1, N2, N3 each 2^m, 3 <= m <= 20. job > 0: forward, exponent
/// +2 pi i, no scaling; job < 0: inverse, exponent -2 pi i, factor 1/(N1 N2 N3);
/// job = 0: prepares and transforms nothing. status 0 when accepted, 1 for a
/// dimension out of range (a unchanged), 2 when work storage could not be had
/// (a contiguous grid, transformed in place, may then be partly transformed).
void HFFT(std::complex<float>* a, const std::array<int32_t, 3>& dims, const std::array<std::ptrdiff_t, 3>& strides,
          int32_t job, int32_t& status);
/// The same on a contiguous grid (first index fastest); status 1 as well when
/// `a` holds fewer than N1 N2 N3 values.
void HFFT(std::span<std::complex<float>> a, const std::array<int32_t, 3>& dims, int32_t job, int32_t& status);

/// The real grid r(j) = sum over all k of X(k) exp(sign 2 pi i k.j / N), unscaled, of a
/// grid X with X(-k) = conj X(k), given by its half `half`: X(k1, k2, k3) for k1 = 0 to
/// N1/2, at half[k1 + (N1/2 + 1) (k2 + N2 k3)]. `real` receives the N1 N2 N3 values,
/// first index fastest; `half` is overwritten. Dims and status as HFFT (status 1 as well
/// for spans too short). Of the planes k1 = 0 and k1 = N1/2 only the Hermitian part
/// (X(k) + conj X(-k)) / 2 counts.
void Hermitian_Grid_To_Real(std::span<std::complex<float>> half, const std::array<int32_t, 3>& dims, int32_t sign,
                            std::span<float> real, int32_t& status);
/// The same for a grid whose coefficients are zero but for |k_i| <= reach[i] along each
/// axis: the lines that hold only zeros are not transformed. Gives what the whole
/// transform gives.
void Hermitian_Grid_To_Real(std::span<std::complex<float>> half, const std::array<int32_t, 3>& dims, int32_t sign,
                            std::span<float> real, int32_t& status, const std::array<int32_t, 3>& reach);
/// The same, and `made` is given the real values in consecutive pieces from the first on,
/// each of whole lines along the first dimension, as soon as they are final: on one
/// thread while the piece is still in cache. Where the transform fails, the pieces given
/// may be a part of the grid or none.
void Hermitian_Grid_To_Real(std::span<std::complex<float>> half, const std::array<int32_t, 3>& dims, int32_t sign,
                            std::span<float> real, int32_t& status, const std::array<int32_t, 3>& reach,
                            const std::function<void(const float*, std::size_t)>& made);

/// The same transform of a Hermitian grid whose coefficients are zero for |k_i| > reach[i]
/// along each axis, with reach[0] < N1/2 (so none at k1 = N1/2), made in the storage of
/// `real` itself, without a separate half grid: `real`, seen as complex values, holds on
/// entry X(k1, k2, k3) for k1 < N1/2 at [k1 + (N1/2) (k2 + N2 k3)] (N1 floats a line, a line
/// of the real grid), and zeros beyond reach. Gives bit for bit what Hermitian_Grid_To_Real
/// gives from the half grid of the same coefficients; `made` as above. Status as
/// Hermitian_Grid_To_Real, and 1 as well for a reach of N1/2 or more along the first axis
/// (the values then are left as they are).
void Hermitian_Grid_To_Real_In_Place(std::span<float> real, const std::array<int32_t, 3>& dims, int32_t sign,
                                     int32_t& status, const std::array<int32_t, 3>& reach,
                                     const std::function<void(const float*, std::size_t)>& made);

}  // namespace orvl
