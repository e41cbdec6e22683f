// synthesis.cpp
// The calculated pattern: pseudo-Voigt peaks with Thompson-Cox-Hastings widths from the
// Caglioti coefficients and the two apparent sizes, times the powder Lorentz factor, on a
// regular 2theta grid. Each reflection touches only the points of its window, found by two
// bisections of the grid.
#include <algorithm>
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/pardune/pardune.hpp"
#include "programs/stravel/profile_functions/profile_functions.hpp"

namespace pd {

namespace {

/// Half-width of the window in units of H, wider the more Lorentzian the peak.
float Window_Factor(float eta) {
  const long k = std::lround(10.0f * eta);
  if (k <= 2) return 25.0f;
  if (k <= 5) return 45.0f;
  if (k <= 7) return 60.0f;
  return 90.0f;
}

/// The title, then " => ", the radiation and " lambda,Ls,Gs: " with the wavelength and the
/// sizes; an X-ray pattern says that its intensities carry no polarisation factor, so that it
/// is not taken for a measured one.
std::string Pattern_Title(const Pattern_Conditions_Type& c) {
  const std::string title = orvl::Trim_Text(orvl::Adjust_Left(c.Title));
  const bool xrays = c.Job == Job_Kind::Xrays;
  std::string t = title + "  => " + (xrays ? "X-rays" : "neutrons") + ", lambda,Ls,Gs: " +
                  orvl::Fortran_Write("(f8.5,2f7.1)", c.Lambda, c.Ls, c.Gs) +
                  (xrays ? ", no polarisation factor" : "");
  if (t.size() > orvl::Pattern_Title_Length) t.resize(orvl::Pattern_Title_Length);
  return orvl::Trim_Text(t);
}

/// Below this cos(theta) a reflection sits at 2theta = 180 with an unbounded width: it has
/// no peak on any grid below 180 degrees.
constexpr float Min_Cos_Theta = 1.0e-4f;

}  // namespace

int32_t Pattern_Points(const Pattern_Conditions_Type& c) {
  return static_cast<int32_t>((c.Thmax - c.Thmin) / c.Step + 1.02f);
}

Peak_Type Reflection_Peak(const Pattern_Conditions_Type& c, float s, int32_t mult, float f, float cl, float cg2) {
  Peak_Type p;
  const float sn = s * c.Lambda;
  const float cs = std::sqrt(std::fabs(1.0f - sn * sn));
  const float tn = sn / cs;
  const float theta = orvl::Asin_Deg_sp(sn);
  p.Two_Theta = theta + theta;
  const float hg = std::sqrt(std::max(0.0f, cg2 / (cs * cs) + c.W + (c.U * tn + c.V) * tn));
  const float hl = cl / cs + c.X * tn;
  const float hg2 = hg * hg, hl2 = hl * hl;
  const float h5 = hg2 * hg2 * hg + 2.69269f * hg2 * hg2 * hl + 2.42843f * hg2 * hg * hl2 + 4.47163f * hg2 * hl2 * hl +
                   0.07842f * hg * hl2 * hl2 + hl2 * hl2 * hl;
  p.H = std::pow(h5, 0.2f);
  const float q = hl / p.H;
  p.Eta = std::max(((0.11116f * q - 0.47719f) * q + 1.36603f) * q, 0.000001f);
  p.Half_Width = Window_Factor(p.Eta) * p.H;
  p.Intensity = static_cast<float>(mult) * f * f * 0.5f / (cs * sn * sn);
  return p;
}

void Synthesise_Pattern(const Pattern_Conditions_Type& c, const orvl::Hkl_List_Type& reflections,
                        orvl::Diffraction_Pattern_Type& pattern) {
  pattern = orvl::Diffraction_Pattern_Type{};
  const int32_t npts = Pattern_Points(c);
  orvl::Allocate_Diffraction_Pattern(pattern, npts);
  if (orvl::Patterns_Error()) return;
  pattern.title = Pattern_Title(c);
  pattern.scat_var = "2-Theta";
  pattern.legend_x = "Calculated Pattern";
  pattern.xmin = c.Thmin;
  pattern.xmax = c.Thmax;
  pattern.ymin = 0.0f;
  pattern.ymax = 0.0f;
  pattern.scale = 1.0f;
  pattern.monitor = 0.0f;
  pattern.step = c.Step;
  pattern.tsamp = 300.0f;
  pattern.tset = 300.0f;
  pattern.npts = npts;
  pattern.const_step = true;
  pattern.conv_const = {c.Lambda, c.Lambda, 0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < npts; ++i) pattern.x[static_cast<std::size_t>(i)] = c.Thmin + static_cast<float>(i) * c.Step;

  const double r = static_cast<double>(c.Lambda) * orvl::Rad_To_Deg;
  const float cl = static_cast<float>(r / static_cast<double>(c.Ls));
  const float cg = static_cast<float>(r / static_cast<double>(c.Gs));
  const float cg2 = cg * cg;
  const std::span<const float> x(pattern.x);
  std::array<float, 2> par{};
  for (int32_t n = 0; n < reflections.NRef; ++n) {
    const orvl::Hkl_Refl_Type& ref = reflections.Ref[static_cast<std::size_t>(n)];
    const float sn = ref.S * c.Lambda;
    if (std::sqrt(std::fabs(1.0f - sn * sn)) < Min_Cos_Theta) continue;
    const Peak_Type pk = Reflection_Peak(c, ref.S, ref.Mult, ref.Fc, cl, cg2);
    const float intensity = pk.Intensity * c.Scale;
    const int32_t i1 = std::max(1, orvl::Locate_In_Sorted(x, npts, pk.Two_Theta - pk.Half_Width));
    const int32_t i2 = std::min(npts, orvl::Locate_In_Sorted(x, npts, pk.Two_Theta + pk.Half_Width));
    par = {pk.H, pk.Eta};
    for (int32_t j = i1; j <= i2; ++j) {
      const std::size_t k = static_cast<std::size_t>(j - 1);
      pattern.y[k] += intensity * profiles::PseudoVoigt_Profile(x[k] - pk.Two_Theta, par);
    }
  }
}

}  // namespace pd
