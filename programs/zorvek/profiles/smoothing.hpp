// smoothing.hpp
// Smoothing of profile intensities: the five-point quadratic filter and the low-pass
// Fourier filter with their dialog, the packed real transform the filter works on, and a
// peak search in a zone built on the five-point filter.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kit/resources.hpp"
#include "programs/zorvek/profiles/profile_store.hpp"

namespace zv {

struct Zorvek_Type;

inline constexpr int32_t Dialog_Smoothing = 140, Smooth_Prompt = 1329, Smooth_First = 1020, Smooth_All = 1021,
                         Smooth_New_Profile = 1330, Smooth_Window = 1282, Smooth_Efficiency = 1647;
inline constexpr int32_t Cmd_Smooth_Polynomial = 40090, Cmd_Smooth_Fourier = 40020;

/// Five-point quadratic smoothing of y(1..n) in place; the two points at each end are kept,
/// and fewer than five points are left alone.
void Smooth_Savitzky_Golay_5(Strided<float> y, int32_t n);
inline void Smooth_Savitzky_Golay_5(std::span<float> y) {
  Smooth_Savitzky_Golay_5(Strided<float>{y.data(), 1}, static_cast<int32_t>(y.size()));
}

/// In-place transform of nn complex values (real and imaginary parts alternating):
/// direction +1 the sums with exp(+2 pi i jk/nn), -1 with exp(-2 pi i jk/nn), unscaled.
/// False (data unchanged) for a length the library's transform does not take.
bool Complex_FFT(std::span<float> data, int32_t nn, int32_t direction);
/// In-place transform of n real values (n a power of two, at least 2) into the packed
/// form W(0), W(n/2), Re W(1), Im W(1), ...; direction -1 returns n/2 times the sequence.
bool Real_FFT(std::span<float> data, int32_t n, int32_t direction);

/// Low-pass filtering of y(1..n) with a window of `window` points; fewer than two points
/// are left unchanged. False when the transform could not be made (y unchanged).
bool Fourier_Smooth_Curve(std::span<float> y, int32_t n, float window);

/// Peaks of profile k between xlow and xhigh appended to the peak list; err and errmess.
void Find_Peaks_In_Zone(Zorvek_Type& z, int32_t k, float xlow, float xhigh, bool& err, std::string& errmess);

/// The menu commands "Polynomial filtering" and "Fourier filtering".
void Smooth_Polynomial(Zorvek_Type& z);
void Smooth_Fourier(Zorvek_Type& z);

std::vector<kit::Dialog_Resource> Smoothing_Dialog_Resources();

}  // namespace zv
