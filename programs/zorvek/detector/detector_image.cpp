// detector_image.cpp
// The pictures of the detector mode: the image of a frame (or of the sum of all frames),
// the cut or projection of the reciprocal-space grid, the contour map that draws either,
// the cross section along a line and the omega scan of the numor.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/graphics.hpp"
#include "kit/presentation.hpp"
#include "kit/windows.hpp"
#include "library/maps/maps_calculations.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/detector/detector.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

// The logarithm starts at 1, so no scaled value is negative: 0.5 and 0 both give 0, and 100 gives
// about 4.605. The root of 100 is 10, and negative input gives 0. Any other scale returns the
// value unchanged.
float Scaled(float x, int32_t scale) {
  switch (scale) {
    case 1: return x >= 1.0f ? std::log(x) : 0.0f;
    case 2: return x > 0.0f ? std::sqrt(x) : 0.0f;
    default: return x;
  }
}

void Apply_Scale(std::vector<float>& image, int32_t scale) {
  if (scale == 0) return;
  for (float& x : image) x = Scaled(x, scale);
}

// The plane of the view: its two axes and the length of the viewing axis.
struct Plane_Type {
  // The pointers lead to the axes in the state and hold only as long as those vectors are not
  // changed.
  const std::vector<float>* X;
  const std::vector<float>* Y;
  const std::vector<float>* Along;
};

// Gives the axes across, up and along the view: viewed along H, K runs across and L up. The choice
// must match the nx, ny and along of Build_Reciprocal_Image, or the picture would carry the wrong
// axes.
Plane_Type Plane_Of(const Det2D_State_Type& d) {
  if (d.ViewL) return {&d.AxisH, &d.AxisK, &d.AxisL};
  if (d.ViewK) return {&d.AxisH, &d.AxisL, &d.AxisK};
  return {&d.AxisK, &d.AxisL, &d.AxisH};
}

// Halves round away from zero, so 2.5 becomes 3.
int32_t Nearest(double x) { return static_cast<int32_t>(std::lround(x)); }

kit::Text_Style_Type Courier(double w, double h, kit::Text_Align align = kit::Text_Align::Centre) {
  kit::Text_Style_Type t;
  t.Font = 101;
  t.Width = w;
  t.Height = h;
  t.Align = align;
  return t;
}

}  // namespace

// ---- Images ----

void Fill_Detector_Image(Zorvek_Type& z) {
  Det2D_State_Type& d = z.Det2D;
  // Cleared first, because counts are added below and because a state without a shown numor must
  // leave a blank image.
  std::fill(d.Image.begin(), d.Image.end(), 0.0f);
  if (d.CurNumor < 1 || static_cast<std::size_t>(d.CurNumor) > d.Numors.size()) return;
  const orvl::SXTAL_Numor_Type& numor = d.Numors[static_cast<std::size_t>(d.CurNumor - 1)];
  // Takes the smaller of the stated and the stored number of frames, so a numor with fewer frames
  // than it states is not read past its end.
  const int32_t frames = std::min<int32_t>(numor.Num_Frames, static_cast<int32_t>(numor.Counts.size()));
  // One loop serves both cases: a projection runs over all frames, a single view has the same
  // first and last frame.
  const int32_t first = d.Projection ? 1 : d.CurFrame, last = d.Projection ? frames : d.CurFrame;
  const std::size_t nx = static_cast<std::size_t>(std::min(d.NPixX, d.Image_NX));
  const std::size_t ny = static_cast<std::size_t>(std::min(d.NPixY, d.Image_NY));
  for (int32_t f = std::max(first, 1); f <= std::min(last, frames); ++f) {
    const std::vector<float>& counts = numor.Counts[static_cast<std::size_t>(f - 1)];
    for (std::size_t j = 0; j < ny; ++j)
      for (std::size_t i = 0; i < nx; ++i) {
        // The source row is NPixX long and the target row Image_NX. With 32 pixels across, i = 5
        // and j = 2 give p = 69. Pixels beyond a short frame add nothing.
        const std::size_t p = j * static_cast<std::size_t>(d.NPixX) + i;
        if (p < counts.size()) d.Image[i + j * static_cast<std::size_t>(d.Image_NX)] += counts[p];
      }
  }
  // Scaling follows the sum. Two frames with 4 and 5 counts in a pixel give a root of 3, where
  // scaling each frame first would give about 4.24.
  Apply_Scale(d.Image, d.IntensityScale);
}

void Build_Reciprocal_Image(Det2D_State_Type& d) {
  const std::size_t nh = static_cast<std::size_t>(std::max(d.NH, 0)), nk = static_cast<std::size_t>(std::max(d.NK, 0)),
                    nl = static_cast<std::size_t>(std::max(d.NL, 0));
  // The volume counts as a grid only if its size agrees with the three dimensions. Otherwise all
  // lengths become 0, and the image, the axes and the limits come out empty.
  const bool grid = d.Volume.size() == nh * nk * nl && !d.Volume.empty();
  std::size_t nx = 0, ny = 0, along = 0;
  if (d.ViewL) nx = nh, ny = nk, along = nl;
  else if (d.ViewK) nx = nh, ny = nl, along = nk;
  else nx = nk, ny = nl, along = nh;
  if (!grid) nx = ny = along = 0;
  d.Image_NX = static_cast<int32_t>(nx);
  d.Image_NY = static_cast<int32_t>(ny);
  d.Image.assign(nx * ny, 0.0f);
  // h runs fastest, then k, then l, the same order in which the search for the brightest cell
  // walks through the volume.
  const auto volume = [&](std::size_t h, std::size_t k, std::size_t l) { return d.Volume[h + nh * (k + nk * l)]; };
  // Adds one slice across the viewing axis to the image. A projection calls it for every slice, a
  // cut just once, and a frame outside the axis leaves the image at zero.
  const auto add_slice = [&](std::size_t s) {
    for (std::size_t j = 0; j < ny; ++j)
      for (std::size_t i = 0; i < nx; ++i) {
        float v = 0.0f;
        if (d.ViewL) v = volume(i, j, s);
        else if (d.ViewK) v = volume(i, s, j);
        else v = volume(s, i, j);
        d.Image[i + nx * j] += v;
      }
  };
  if (d.Projection) {
    for (std::size_t s = 0; s < along; ++s) add_slice(s);
  } else if (d.CurFrame >= 1 && static_cast<std::size_t>(d.CurFrame) <= along) {
    add_slice(static_cast<std::size_t>(d.CurFrame - 1));
  }
  const Plane_Type plane = Plane_Of(d);
  // Copies of the grid axes replace the pixel axes, so that the block search and the cross section
  // work in grid units. Going back to detector space therefore needs Set_Det2D_Image_Size.
  d.AxisX = grid ? *plane.X : std::vector<float>{};
  d.AxisY = grid ? *plane.Y : std::vector<float>{};
  d.PixelsPerFrame = static_cast<int32_t>(nx * ny);
  // The three axes must be filled whenever the volume is, since front and back are taken without a
  // test. Without a grid the limits run from 1 down to 0, an empty range.
  d.ImageLimits = grid ? std::array<float, 4>{d.AxisX.front(), d.AxisX.back(), d.AxisY.front(), d.AxisY.back()}
                       : std::array<float, 4>{1.0f, 0.0f, 1.0f, 0.0f};
  Apply_Scale(d.Image, d.IntensityScale);
}

void Build_Contour_Image(Zorvek_Type& z) {
  Det2D_State_Type& d = z.Det2D;
  const char axis = d.ViewL ? 'L' : (d.ViewK ? 'K' : 'H');
  if (d.Reciprocal) {
    if (d.Projection) {
      z.Plot.PlotTitle = std::string("Reciprocal Space contour plot projection along ") + axis + ":";
    } else {
      const std::vector<float>& along = d.ViewL ? d.AxisL : (d.ViewK ? d.AxisK : d.AxisH);
      // The title names the cut by its position on the viewing axis, not by its frame number. A
      // frame outside the axis is shown as 0.
      const float v = d.CurFrame >= 1 && static_cast<std::size_t>(d.CurFrame) <= along.size()
                          ? along[static_cast<std::size_t>(d.CurFrame - 1)]
                          : 0.0f;
      z.Plot.PlotTitle = std::string("Reciprocal Space contour plot cut at q") + axis + ":" +
                         orvl::Fortran_Write("(f8.3)", v);
    }
    Build_Reciprocal_Image(d);
  } else {
    const int32_t number =
        d.CurNumor >= 1 && static_cast<std::size_t>(d.CurNumor) <= d.Numors.size()
            ? d.Numors[static_cast<std::size_t>(d.CurNumor - 1)].Numor
            : d.NumorNo;
    z.Plot.PlotTitle = d.Projection ? "2D contour plot of projection for all frames"
                                    : "2D contour plot, Numor: " + orvl::Fortran_Write("(i7)", number) +
                                          "  Frame: " + orvl::Fortran_Write("(i3)", d.CurFrame);
    Fill_Detector_Image(z);
  }
  // Comes after the image is built, because the reciprocal image sets ImageLimits, and after the
  // title, which the drawing takes from z.Plot.
  Draw_Det2D_Image(z, d.ImageLimits[0], d.ImageLimits[1], d.ImageLimits[2], d.ImageLimits[3]);
  d.Drawn = true;
}

// ---- Contour map ----

void Det2D_Image_Block(const Det2D_State_Type& d, float x1, float x2, float y1, float y2, int32_t& i1, int32_t& i2,
                       int32_t& j1, int32_t& j2) {
  // Turns limits in picture units into first and last cells, counted from 1 and both included. An
  // empty block is marked by a last cell below the first, which Draw_Det2D_Image tests for. Grid
  // limits are searched in the sorted axes. Pixel limits are cell numbers already and are rounded,
  // so 3.4 to 10.6 gives 3 to 11.
  if (d.Reciprocal) {
    if (d.AxisX.empty() || d.AxisY.empty()) {
      i1 = j1 = 1;
      i2 = j2 = 0;
      return;
    }
    i1 = orvl::Locate_In_Sorted_All(d.AxisX, x1);
    i2 = orvl::Locate_In_Sorted_All(d.AxisX, x2);
    j1 = orvl::Locate_In_Sorted_All(d.AxisY, y1);
    j2 = orvl::Locate_In_Sorted_All(d.AxisY, y2);
  } else {
    i1 = Nearest(x1), i2 = Nearest(x2), j1 = Nearest(y1), j2 = Nearest(y2);
  }
  // Never outside the image, whatever limits came.
  i1 = std::max(i1, 1), j1 = std::max(j1, 1);
  i2 = std::min(i2, d.Image_NX), j2 = std::min(j2, d.Image_NY);
}

// Draws off screen and then copies the finished bitmap to the pane. The limits may be narrower
// than the image; the levels and colours then follow the lowest and highest value of the visible
// block only. The image itself must have been built before.
void Draw_Det2D_Image(Zorvek_Type& z, float x1, float x2, float y1, float y2) {
  Det2D_State_Type& d = z.Det2D;
  Preferences_Type& p = z.Plot.Prefs;
  z.Limits.XminPlot = x1, z.Limits.XmaxPlot = x2, z.Limits.YminPlot = y1, z.Limits.YmaxPlot = y2;
  int32_t i1 = 0, i2 = 0, j1 = 0, j2 = 0;
  Det2D_Image_Block(d, x1, x2, y1, y2, i1, i2, j1, j2);
  const int32_t pane = d.Panes[1];
  // The former bitmap is released first; otherwise each redraw would leave one behind.
  if (z.Plot.WinBitmap > 0) kit::Destroy_Bitmap(z.Plot.WinBitmap);
  z.Plot.WinBitmap = kit::Create_Bitmap(pane);
  kit::Draw_On_Bitmap(z.Plot.WinBitmap);
  const std::array<double, 4>& wu = z.Limits.WinUnits;
  kit::Set_Area(0, 0, 1, 1);
  // WinUnits holds both x limits and then both y limits, while Set_Units takes one corner and then
  // the opposite one, hence the changed order.
  kit::Set_Units(wu[0], wu[2], wu[1], wu[3]);
  Set_Det2D_Plot_Setup(d, 1, {.Units = wu});
  // Side margins as wide as the bottom one.
  const double y1f = z.Limits.PlotArea[1], y2f = z.Limits.PlotArea[3];
  z.Limits.PlotArea[0] = y1f;
  z.Limits.PlotArea[2] = 1.0 - y1f;
  kit::Clear_Target(p.Contour_BackColour);
  kit::pg::Grid_Type grid;
  double zmin = 0.0, zmax = 0.0;
  // The test also protects the search for the extremes, which could not be dereferenced for an
  // empty block. zmin and zmax then stay equal, and no contours are drawn.
  if (i2 >= i1 && j2 >= j1 && !d.Image.empty()) {
    grid.Nx = i2 - i1 + 1;
    grid.Ny = j2 - j1 + 1;
    grid.X1 = x1, grid.X2 = x2, grid.Y1 = y1, grid.Y2 = y2;
    grid.Z.reserve(static_cast<std::size_t>(grid.Nx) * static_cast<std::size_t>(grid.Ny));
    // Rows are appended with x running fastest, and the 1 is taken off because the block counts
    // cells from 1.
    for (int32_t j = j1; j <= j2; ++j)
      for (int32_t i = i1; i <= i2; ++i)
        grid.Z.push_back(d.Image[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) *
                                                                         static_cast<std::size_t>(d.Image_NX)]);
    const auto [lo, hi] = std::minmax_element(grid.Z.begin(), grid.Z.end());
    zmin = *lo, zmax = *hi;
  }
  Set_Det2D_Plot_Setup(d, 1, {.PG_Area = std::array<double, 4>{y1f, 1.0 - y1f, y1f, y2f},
                              .PG_Units = std::array<double, 4>{x1, x2, y1, y2},
                              .PG_Z = std::array<double, 2>{zmin, zmax}});
  kit::pg::Frame_Type frame;
  frame.X1 = y1f, frame.X2 = 1.0 - y1f, frame.Y1 = y1f, frame.Y2 = y2f;
  frame.Xmin = x1, frame.Xmax = x2, frame.Ymin = y1, frame.Ymax = y2;
  kit::Set_Area(frame.X1, frame.Y1, frame.X2, frame.Y2);
  kit::Clear_Area(p.Contour_ForeColour);
  kit::Set_Area(0, 0, 1, 1);
  // Contour styles: lines (fine, gross), two-colour fills (granulated, smooth) and the
  // custom fill of N colours.
  kit::pg::Contour_Style_Type style;
  const int32_t kind = p.Contour_Type;
  int32_t levels = 10;
  // The custom fill rounds its number of colours down to a multiple of 4, so 10 becomes 8. The
  // corrected value is written back to the preferences and sets the number of levels.
  if (kind == 5) {
    p.Contour_Levels = std::clamp(p.Contour_Levels, 3, 50);
    p.Contour_NColours = std::clamp(p.Contour_NColours, 4, 20) / 4 * 4;
    levels = p.Contour_NColours;
  }
  // Ten levels divide the range into eleven steps, so from 0 to 110 they lie at 10, 20 up to 100
  // and the top value stays above the last. In the custom fill the last level is zmax itself:
  // eight levels from 0 to 80 end at 80.
  for (int32_t k = 1; k <= levels; ++k) style.Levels.push_back(zmin + (zmax - zmin) * k / (levels + (kind == 5 ? 0 : 1)));
  // Mixes each of the three colour bytes separately between the two end colours. From 0 to 255,
  // step 5 of 10 is 5/9 of the way and gives 142. A single colour takes the lower end, which
  // avoids a division by zero.
  const auto ramp = [&](int32_t k, int32_t n) {
    const double t = n > 1 ? static_cast<double>(k) / (n - 1) : 0.0;
    const auto c = [&](int32_t shift) {
      const int32_t a = (p.Contour_MinZColour >> shift) & 255, b = (p.Contour_MaxZColour >> shift) & 255;
      return static_cast<int32_t>(std::lround(a + t * (b - a)));
    };
    return kit::Rgb(c(0), c(8), c(16));
  };
  if (kind == 1 || kind == 2) {
    style.Lines = true;
    style.Fine = kind == 1;
    // Lines need one colour per level. The fills below need one more, since n levels bound n + 1
    // bands.
    for (int32_t k = 0; k < levels; ++k) style.Colours.push_back(ramp(k, levels));
  } else if (kind == 5) {
    style.Filled = true;
    style.Lines = false;
    style.Granulated = true;
    // Twenty levels ask for 21 colours, so the last band repeats palette entry 19.
    for (int32_t k = 0; k <= levels; ++k) style.Colours.push_back(p.Contour_Palette[static_cast<std::size_t>(std::min(k, 19))]);
  } else {
    style.Filled = true;
    style.Lines = false;
    style.Granulated = kind == 3;
    for (int32_t k = 0; k <= levels; ++k) style.Colours.push_back(ramp(k, levels + 1));
  }
  // Contours need at least two cells each way and some difference in height. A flat image still
  // gets its background, frame and numbers.
  if (grid.Nx >= 2 && grid.Ny >= 2 && zmax > zmin) {
    kit::Set_Area(frame.X1, frame.Y1, frame.X2, frame.Y2);
    kit::Set_Units(x1, y1, x2, y2);
    kit::pg::Draw_Contours(grid, style);
    kit::Set_Area(0, 0, 1, 1);
  }
  // Title, axis titles and numbers.
  std::string title = orvl::Trim_Text(z.Plot.PlotTitle);
  if (orvl::Trim_Text(z.Plot.PlotMode) == "graph2dcontour_log") title += " (Log-Scale)";
  if (p.Text_Position[0] != 1) frame.Title = title;
  if (d.Reciprocal) {
    // The legends follow Plane_Of: K runs across only when viewing along H, and K runs up only
    // when viewing along L.
    frame.X_Legend = d.ViewH ? " K-(r.l.u.)" : " H-(r.l.u.)";
    frame.Y_Legend = d.ViewL ? " K-(r.l.u.)" : " L-(r.l.u.)";
  } else {
    frame.X_Legend = "X-Horizontal PIXEL";
    frame.Y_Legend = "Y-Vertical PIXEL";
  }
  frame.Title_Style = Courier(0.012, 0.03);
  frame.Legend_Style = Courier(0.01, 0.025);
  frame.Number_Style = Courier(0.008, 0.02);
  kit::Set_Colour(0);
  kit::pg::Draw_Frame(frame);
  if (kind == 5 && zmax > zmin) kit::pg::Draw_Contour_Key(frame, style);
  kit::Set_Area(0, 0, 1, 1);
  kit::Set_Units(wu[0], wu[2], wu[1], wu[3]);
  Select_Det2D_Pane(d);
  kit::Copy_Bitmap(z.Plot.WinBitmap, pane, 0, 0);
  // Later pointer positions are read in the picture's units.
  kit::Set_Area(frame.X1, frame.Y1, frame.X2, frame.Y2);
  kit::Set_Units(x1, y1, x2, y2);
}

// ---- Cross section and omega scan ----

void Calc_Det2D_Cut(Det2D_State_Type& d) {
  // The omega scan has one value per frame, the third entry of its step row. It is cleared before
  // the tests, so a state without a numor plots as an empty scan.
  if (d.ViewKind == 1) {
    d.OmegaScan.clear();
    if (d.NFrames < 1 || d.CurNumor < 1 || static_cast<std::size_t>(d.CurNumor) > d.Numors.size()) return;
    const orvl::SXTAL_Numor_Type& numor = d.Numors[static_cast<std::size_t>(d.CurNumor - 1)];
    d.OmegaScan.assign(static_cast<std::size_t>(d.NFrames), 0.0f);
    for (int32_t f = 1; f <= d.NFrames; ++f) {
      const std::size_t k = static_cast<std::size_t>(f - 1);
      const float v = k < numor.Step_Params.size() && numor.Step_Params[k].size() >= 3 ? numor.Step_Params[k][2] : 0.0f;
      d.OmegaScan[k] = d.IntensityScale == 1 ? (v > 0.0f ? std::log(v) : 0.0f)
                                              : (d.IntensityScale == 2 ? (v > 0.0f ? std::sqrt(v) : 0.0f) : v);
    }
    return;
  }
  const std::string name = orvl::Trim_Text(d.Instrument);
  // For other instruments the profile of 50 points keeps its former values.
  if (name != "Fenlo" && name != "Gavro" && name != "Fenlonew") return;
  // Cells are searched over the image's own axes; a point in no cell gives 0.
  const std::size_t nx = std::min(d.AxisX.size(), static_cast<std::size_t>(d.Image_NX));
  const std::size_t ny = std::min(d.AxisY.size(), static_cast<std::size_t>(d.Image_NY));
  for (std::size_t p = 0; p < 50; ++p) {
    d.CutProfile[p] = 0.0f;
    const float x = d.CutPoints[p][0], y = d.CutPoints[p][1];
    // The lengths serve as marks for no cell found, since no valid cell index reaches them.
    std::size_t j = nx, k = ny;
    // Written as a + 1 < nx because nx - 1 would wrap round for an empty axis. A point on the
    // border of two cells belongs to the lower one: on the axis 1, 2, 3 the value 2 falls into
    // cell 0 with an offset of 1.
    for (std::size_t a = 0; a + 1 < nx; ++a)
      if (d.AxisX[a] <= x && x <= d.AxisX[a + 1]) {
        j = a;
        break;
      }
    for (std::size_t a = 0; a + 1 < ny; ++a)
      if (d.AxisY[a] <= y && y <= d.AxisY[a + 1]) {
        k = a;
        break;
      }
    if (j >= nx || k >= ny || d.Image.size() < static_cast<std::size_t>(d.Image_NX) * d.Image_NY) continue;
    const auto at = [&](std::size_t i, std::size_t r) { return d.Image[i + r * static_cast<std::size_t>(d.Image_NX)]; };
    // Offsets as fractions of the cell, one pixel or one bin wide.
    const float t = (x - d.AxisX[j]) / (d.AxisX[j + 1] - d.AxisX[j]);
    const float u = (y - d.AxisY[k]) / (d.AxisY[k + 1] - d.AxisY[k]);
    // The corners go in with the y neighbour before the x neighbour. On pixel axes x = 5.25 lies
    // in cell 4, which starts at pixel 5, with t = 0.25, so the column of pixel 5 has three times
    // the weight of the next.
    d.CutProfile[p] = orvl::Bilinear_Interpolation(t, u, at(j, k), at(j, k + 1), at(j + 1, k), at(j + 1, k + 1));
  }
}

void Plot_Det2D_Cut(Zorvek_Type& z) {
  Det2D_State_Type& d = z.Det2D;
  kit::pg::Data_Set_Type set;
  kit::pg::Frame_Type frame;
  frame.X1 = 0.15, frame.X2 = 0.9, frame.Y1 = 0.15, frame.Y2 = 0.9;
  if (d.ViewKind == 1) {
    for (std::size_t f = 0; f < d.OmegaScan.size(); ++f) {
      set.X.push_back(static_cast<double>(f + 1));
      set.Y.push_back(d.OmegaScan[f]);
    }
    const auto [lo, hi] = set.Y.empty() ? std::pair<double, double>{0.0, 0.0}
                                        : std::pair<double, double>{*std::min_element(set.Y.begin(), set.Y.end()),
                                                                    *std::max_element(set.Y.begin(), set.Y.end())};
    // The y range leaves a tenth of each extreme as margin: values from 100 to 200 are drawn from
    // 90 to 220.
    frame.Xmin = 1, frame.Xmax = std::max(1, d.NFrames), frame.Ymin = 0.9 * lo, frame.Ymax = 1.1 * hi;
    frame.Title = "Omega Scan", frame.X_Legend = "Frames";
    z.Limits.XminPlot = static_cast<float>(frame.Xmin), z.Limits.XmaxPlot = static_cast<float>(frame.Xmax);
    z.Limits.YminPlot = static_cast<float>(frame.Ymin), z.Limits.YmaxPlot = static_cast<float>(frame.Ymax);
  } else {
    // The x limits are searched over all points, because the line may have been drawn from right
    // to left.
    double xlo = std::numeric_limits<double>::max(), xhi = -xlo;
    for (std::size_t p = 0; p < 50; ++p) {
      set.X.push_back(d.CutPoints[p][0]);
      set.Y.push_back(d.CutProfile[p]);
      xlo = std::min<double>(xlo, d.CutPoints[p][0]);
      xhi = std::max<double>(xhi, d.CutPoints[p][0]);
    }
    const auto [lo, hi] = std::minmax_element(d.CutProfile.begin(), d.CutProfile.end());
    frame.Xmin = xlo, frame.Xmax = xhi, frame.Ymin = 0.9 * *lo, frame.Ymax = 1.1 * *hi;
    frame.Title = "Cross Section", frame.X_Legend = "Pixels";
  }
  frame.Y_Legend = "Intensity";
  // A range without width is drawn about its value.
  if (frame.Xmax <= frame.Xmin) frame.Xmax = frame.Xmin + 1.0;
  // A profile of zeros has both limits at 0 and is drawn from 0 to 1.
  if (frame.Ymax <= frame.Ymin) frame.Ymax = frame.Ymin + 1.0;
  Det2D_Setup_Values entry{.Area = std::array<double, 4>{0, 1, 0, 1}, .Units = std::array<double, 4>{0, 1, 0, 1},
                           .Spare = std::array<double, 2>{0, 1},
                           .PG_Area = std::array<double, 4>{0.15, 0.9, 0.15, 0.9},
                           .PG_Units = std::array<double, 4>{frame.Xmin, frame.Xmax, frame.Ymin, frame.Ymax},
                           .PG_Z = std::array<double, 2>{0, 1}};
  // Each kind of plot has its own setup number: the contour map uses 1, the omega scan 2 and the
  // cross section 3. The limits stored are the widened ones, so they match the frame as drawn.
  Set_Det2D_Plot_Setup(d, d.ViewKind == 1 ? 2 : 3, entry);
  kit::Set_Area(0, 0, 1, 1);
  kit::Set_Units(0, 0, 1, 1);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  frame.Title_Style = Courier(0.0133, 0.04);
  frame.Legend_Style = Courier(0.0133, 0.04);
  frame.Number_Style = Courier(0.0133, 0.04);
  kit::Set_Colour(0);
  kit::pg::Draw_Frame(frame);
  set.Colour = kit::Rgb(0, 0, 192);
  kit::pg::Draw_Data_Sets({set});
}

}  // namespace zv
