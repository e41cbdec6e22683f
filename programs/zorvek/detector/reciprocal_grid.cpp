// reciprocal_grid.cpp
// The reciprocal-space grid of the numor shown: every pixel of every frame turned into
// (h, k, l) through UB^-1 and binned into a regular grid of mean counts, with the holes
// of the grid filled from their neighbours.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "library/instrument/diffractometer_geometry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/detector/detector.hpp"

namespace zv {

namespace {

using Hkl = std::array<float, 3>;

Hkl Hkl_Of_Pixel(int32_t column, int32_t row, int32_t frame, const orvl::SXTAL_Numor_Type& numor) {
  orvl::Geometry_Vector z1{};
  orvl::Get_Z1_From_Numor_Pixel(column, row, frame, numor, z1);
  const orvl::Matrix_3<float>& m = orvl::Current_Orientation.ub_inv;
  Hkl h{};
  for (std::size_t i = 0; i < 3; ++i) h[i] = m[i][0] * z1[0] + m[i][1] * z1[1] + m[i][2] * z1[2];
  return h;
}

int32_t Nearest(double x) { return static_cast<int32_t>(std::lround(x)); }

// A neighbour of `c` inside 1..n: the next one, or the previous one at the upper end;
// `c` itself when the axis has one value only.
int32_t Neighbour(int32_t c, int32_t n) { return c < n ? c + 1 : std::max(1, c - 1); }

// For scans that turn the crystal only (omega, phi) the direction of each pixel is the
// same in every frame: its z4 is found once, and each frame is one matrix
// UB^-1 Phi^T Chi^T Omega^T applied to it. Other scans go pixel by pixel.
struct Pixel_Map {
  bool Fixed_Arm = false;
  std::vector<float> Z4;  // 3 per pixel, pixels along a row first
};

Pixel_Map Map_Pixels(const orvl::SXTAL_Numor_Type& numor, int32_t columns, int32_t rows) {
  Pixel_Map map;
  const std::string scan = orvl::Trim_Text(numor.Scan_Type);
  map.Fixed_Arm = scan == "omega" || scan == "phi";
  if (!map.Fixed_Arm) return map;
  map.Z4.resize(static_cast<std::size_t>(3) * static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  const float gamma_c = numor.Angles[3];
  for (int32_t r = 1; r <= rows; ++r)
    for (int32_t c = 1; c <= columns; ++c) {
      float gamma = 0.0f, nu = 0.0f, x_mm = 0.0f, z_mm = 0.0f, px = static_cast<float>(c), pz = static_cast<float>(r);
      int32_t ierr = 0;
      orvl::Convert_PSD_Pixel(1, gamma_c, gamma, nu, x_mm, z_mm, px, pz, ierr);
      orvl::Geometry_Vector z4{};
      orvl::Get_Z4_From_Gam_Nu(orvl::Current_Orientation.wave, gamma, nu, z4);
      const std::size_t p = 3 * (static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(columns) +
                                 static_cast<std::size_t>(c - 1));
      map.Z4[p] = z4[0], map.Z4[p + 1] = z4[1], map.Z4[p + 2] = z4[2];
    }
  return map;
}

// UB^-1 times the turn from the laboratory to the crystal in frame `frame`, as columns.
orvl::Matrix_3<float> Frame_Matrix(const orvl::SXTAL_Numor_Type& numor, int32_t frame) {
  float phi = numor.Angles[0], chi = numor.Angles[1], omega = numor.Angles[2];
  const std::vector<float>& f = numor.Step_Params[static_cast<std::size_t>(frame - 1)];
  if (orvl::Trim_Text(numor.Scan_Type) == "omega") omega = f[3];
  else phi = f[3];
  const orvl::Matrix_3<float>& u = orvl::Current_Orientation.ub_inv;
  orvl::Matrix_3<float> m{};
  for (std::size_t k = 0; k < 3; ++k) {
    orvl::Geometry_Vector e{}, z1{};
    e[k] = 1.0f;
    orvl::Get_Z1_From_Z4(e, omega, chi, phi, z1);
    for (std::size_t i = 0; i < 3; ++i) m[i][k] = u[i][0] * z1[0] + u[i][1] * z1[1] + u[i][2] * z1[2];
  }
  return m;
}

void Print_Line(const char* label, const Hkl& v) {
  std::printf("%s\n", orvl::List_Write(std::string(label), v[0], v[1], v[2]).c_str());
}

}  // namespace

int32_t Det2D_Bin_Of(float value, float lower, float step) {
  return static_cast<int32_t>(std::lround((value - lower) / step)) + 1;
}

bool Build_Reciprocal_Grid(Det2D_State_Type& d, std::string& message) {
  message.clear();
  if (d.CurNumor < 1 || static_cast<std::size_t>(d.CurNumor) > d.Numors.size()) {
    message = "No numor is shown: the reciprocal-space grid cannot be built";
    return false;
  }
  const orvl::SXTAL_Numor_Type& numor = d.Numors[static_cast<std::size_t>(d.CurNumor - 1)];
  const int32_t columns = orvl::PSD_Geometry.num_horiz, rows = orvl::PSD_Geometry.num_vert;
  const int32_t frames = std::min<int32_t>(numor.Num_Frames, static_cast<int32_t>(numor.Counts.size()));
  if (columns < 1 || rows < 1 || frames < 1) {
    message = "The numor has no frames or the detector no pixels: the reciprocal-space grid cannot be built";
    return false;
  }
  // 1. Limits: the recorded range widened to the eight corners of the measurement.
  Hkl lo = numor.HKL_Min, hi = numor.HKL_Max;
  for (int32_t f : {1, frames})
    for (int32_t r : {1, rows})
      for (int32_t c : {1, columns}) {
        const Hkl h = Hkl_Of_Pixel(c, r, f, numor);
        for (std::size_t i = 0; i < 3; ++i) {
          lo[i] = std::min(lo[i], h[i]);
          hi[i] = std::max(hi[i], h[i]);
        }
      }
  // 2. Steps at the centre of the measurement, from an existing frame and pixel and
  // their existing neighbours.
  const int32_t cc = std::max(1, columns / 2), cr = std::max(1, rows / 2), cf = std::max(1, frames / 2);
  const Hkl centre = Hkl_Of_Pixel(cc, cr, cf, numor);
  const std::array<Hkl, 3> next{Hkl_Of_Pixel(Neighbour(cc, columns), cr, cf, numor),
                                Hkl_Of_Pixel(cc, Neighbour(cr, rows), cf, numor),
                                Hkl_Of_Pixel(cc, cr, Neighbour(cf, frames), numor)};
  Hkl step{};
  for (std::size_t i = 0; i < 3; ++i)
    for (const Hkl& n : next) step[i] = std::max(step[i], std::fabs(n[i] - centre[i]));
  if (!(step[0] > 0.0f && step[1] > 0.0f && step[2] > 0.0f)) {
    message = "The pixels of the numor do not spread along h, k and l: the reciprocal-space grid cannot be built";
    return false;
  }
  // 3-4. Ranges and initial divisions, reported.
  Hkl range{}, divisions{}, per_angstrom{};
  for (std::size_t i = 0; i < 3; ++i) {
    range[i] = hi[i] - lo[i];
    divisions[i] = static_cast<float>(Nearest(range[i] / step[i]));
    // |a*|, |b*|, |c*|: the columns of the Busing-Levy UB.
    const auto& ub = orvl::Current_Orientation.ub;
    per_angstrom[i] = step[i] * std::sqrt(ub[0][i] * ub[0][i] + ub[1][i] * ub[1][i] + ub[2][i] * ub[2][i]);
  }
  Print_Line("       h-min(r.l.u.) : ", lo);
  Print_Line("       h-max(r.l.u.) : ", hi);
  Print_Line("     h-range(r.l.u.) : ", range);
  std::printf("   Initial divisions : %s\n",
              orvl::List_Write(Nearest(divisions[0]), Nearest(divisions[1]), Nearest(divisions[2])).c_str());
  Print_Line("     h-steps(r.l.u.) : ", step);
  Print_Line("   h-steps(1/angstr) : ", per_angstrom);
  // 5. About as many bins as measured pixel values. Each axis holds the bin values from
  // the lower limit to the one nearest the upper limit, so that every point within the
  // limits has the bin of its nearest axis value.
  const double cells = std::max(1.0, static_cast<double>(divisions[0])) * std::max(1.0, static_cast<double>(divisions[1])) *
                       std::max(1.0, static_cast<double>(divisions[2]));
  const double f = std::cbrt(cells / (static_cast<double>(frames) * columns * rows));
  std::array<int32_t, 3> n{};
  for (std::size_t i = 0; i < 3; ++i) {
    step[i] = static_cast<float>(step[i] * f);
    n[i] = Nearest(range[i] / step[i]) + 1;
  }
  d.HklMin = lo;
  d.HklMax = hi;
  d.HklStep = step;
  d.NH = n[0];
  d.NK = n[1];
  d.NL = n[2];
  // 6. Axes, volume and counts.
  const auto axis = [](std::vector<float>& a, int32_t len, float first, float width) {
    a.assign(static_cast<std::size_t>(len), 0.0f);
    for (int32_t i = 0; i < len; ++i) a[static_cast<std::size_t>(i)] = first + static_cast<float>(i) * width;
  };
  axis(d.AxisH, d.NH, lo[0], step[0]);
  axis(d.AxisK, d.NK, lo[1], step[1]);
  axis(d.AxisL, d.NL, lo[2], step[2]);
  const std::size_t nh = static_cast<std::size_t>(d.NH), nk = static_cast<std::size_t>(d.NK);
  const std::size_t cells_n = nh * nk * static_cast<std::size_t>(d.NL);
  d.Volume.assign(cells_n, 0.0f);
  std::vector<float> work(cells_n, 0.0f);
  // 7. Accumulation of the truncated counts of every pixel.
  Pixel_Map map = Map_Pixels(numor, columns, rows);
  for (int32_t fr = 1; fr <= frames; ++fr) {
    const std::vector<float>& counts = numor.Counts[static_cast<std::size_t>(fr - 1)];
    // A frame without its angle row is gone over pixel by pixel, which refuses it.
    const bool by_matrix = map.Fixed_Arm && numor.Step_Params.size() >= static_cast<std::size_t>(fr) &&
                           numor.Step_Params[static_cast<std::size_t>(fr - 1)].size() >= 4;
    const orvl::Matrix_3<float> m = by_matrix ? Frame_Matrix(numor, fr) : orvl::Matrix_3<float>{};
    for (int32_t r = 1; r <= rows; ++r)
      for (int32_t c = 1; c <= columns; ++c) {
        const std::size_t p = static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(columns) +
                              static_cast<std::size_t>(c - 1);
        if (p >= counts.size()) continue;
        const float counted = std::trunc(counts[p]);
        Hkl h{};
        if (by_matrix) {
          const float* z4 = &map.Z4[3 * p];
          for (std::size_t i = 0; i < 3; ++i) h[i] = m[i][0] * z4[0] + m[i][1] * z4[1] + m[i][2] * z4[2];
        } else {
          h = Hkl_Of_Pixel(c, r, fr, numor);
        }
        const int32_t ih = Det2D_Bin_Of(h[0], lo[0], step[0]), ik = Det2D_Bin_Of(h[1], lo[1], step[1]),
                      il = Det2D_Bin_Of(h[2], lo[2], step[2]);
        if (ih < 1 || ih > d.NH || ik < 1 || ik > d.NK || il < 1 || il > d.NL) continue;
        const std::size_t at = static_cast<std::size_t>(ih - 1) +
                               nh * (static_cast<std::size_t>(ik - 1) + nk * static_cast<std::size_t>(il - 1));
        work[at] += 1.0f;
        d.Volume[at] += counted;
      }
  }
  // 8. Means.
  for (std::size_t i = 0; i < cells_n; ++i)
    if (work[i] != 0.0f) d.Volume[i] /= work[i];
  // 9. Holes of the interior take the mean of their six neighbours, read from a copy.
  work = d.Volume;
  const std::size_t plane = nh * nk;
  for (int32_t l = 2; l < d.NL; ++l)
    for (int32_t k = 2; k < d.NK; ++k)
      for (int32_t h = 2; h < d.NH; ++h) {
        const std::size_t at = static_cast<std::size_t>(h - 1) +
                               nh * (static_cast<std::size_t>(k - 1) + nk * static_cast<std::size_t>(l - 1));
        if (work[at] >= 0.001f) continue;
        d.Volume[at] = (work[at - 1] + work[at + 1] + work[at - nh] + work[at + nh] + work[at - plane] +
                        work[at + plane]) /
                       6.0f;
      }
  return true;
}

}  // namespace zv
