// profile.cpp
// The profile of one reflection in a window of its own: the measured reciprocal points
// around it in its layer, gridded, as a contour map or as a surface that a drag turns.
#include <algorithm>
#include <cmath>

#include "kit/graphics.hpp"
#include "kit/presentation.hpp"
#include "kit/windows.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"

namespace rivelo {

// Gathers the points in a box around hkl: 0.05 either way along the held index and 0.5 in the
// plane. For (1, 2, 0) in an L layer that is 0.5 to 1.5, 1.5 to 2.5 and -0.05 to 0.05. The result
// is empty when nothing lies there.
Profile_Points_Type Collect_Profile_Points(const Viewer_Model_Type& m, const Hkl_Vector& hkl) {
  Profile_Points_Type p;
  if (m.Layer_Axis < 1 || m.Layer_Axis > 3) return p;  // a [uvw] view holds no index
  const auto held = static_cast<std::size_t>(m.Layer_Axis - 1);
  // Held axis 0 gives the pair (1, 2), 1 gives (0, 2) and 2 gives (0, 1).
  const std::size_t a = held == 0 ? 1 : 0;             // the two in-plane axes, in order
  const std::size_t b = held == 2 ? 1 : 2;
  // The smaller of the stored and the stated count is used, and a negative count reads as zero.
  const std::size_t n = std::min(m.Point_List.size(), static_cast<std::size_t>(std::max(m.N_Measured, 0)));
  // The bounds are included: a point written as lying on one (h + 0.05, stored in single
  // precision) is taken whatever its last bit.
  constexpr double Slack = 1.0e-5;
  const auto within = [&](const Vec3& q, std::size_t axis, double reach) {
    return std::fabs(static_cast<double>(q[axis]) - hkl[axis]) <= reach + Slack;
  };
  // Once the cap is reached, later points are ignored, so the earliest in the list are the ones
  // kept.
  for (std::size_t i = 0; i < n && p.X.size() < Max_Profile_Points; ++i) {
    const Vec3& q = m.Point_List[i].Position;
    if (!within(q, held, 0.05) || !within(q, a, 0.5) || !within(q, b, 0.5)) continue;
    p.X.push_back(q[a]);
    p.Y.push_back(q[b]);
    p.I.push_back(m.Point_List[i].Intensity);
  }
  return p;
}

// Folds a turn into 0 to 360: -30 becomes 330. NaN or a value beyond a full turn gives 0.
double Profile_View_Azimuth(double azimuth) {
  if (!(std::fabs(azimuth) <= 360.0)) return 0.0;
  return azimuth < 0.0 ? azimuth + 360.0 : azimuth;
}

namespace {

constexpr int32_t Profile_Grid_Size = 50;
// Marks grid nodes without a value. The test for an empty grid compares with it exactly, so both
// uses must share this constant.
constexpr double No_Data = -100000.0;

// "HKL 1  0  -2".
std::string Profile_Title(const Hkl_Vector& hkl) { return "HKL " + Hkl_Text(hkl); }

// Expects units of 0 to 1 in force, since the text is centred at (0.5, 0.5).
void Say_In_Window(const std::string& text) {
  kit::Set_Colour(kit::Rgb(0, 0, 0));
  kit::Text_Style_Type f;
  f.Width = 0.025;
  f.Height = 0.04;
  f.Align = kit::Text_Align::Centre;
  kit::Set_Text_Style(f);
  kit::Text(0.5, 0.5, text);
  kit::Reset_Text_Style();
}

}  // namespace

// Mode 0 draws a contour map, any other mode the surface. The window is opened on first use and
// reused after that.
void Plot_Reflection_Profile(Rivelo_Type& r, const Hkl_Vector& hkl, int32_t mode) {
  if (r.Shell.Profile_Window < 0) {
    kit::Window_Layout layout;
    layout.Title = Profile_Title(hkl);
    layout.Width = 400;
    layout.Height = 400;
    r.Shell.Profile_Window = kit::Open_Child_Window(layout);
  }
  if (r.Shell.Profile_Window <= 0) {
    // Back to -1 after a failed opening, so that the next call tries again.
    r.Shell.Profile_Window = -1;
    return;
  }
  const int32_t window = r.Shell.Profile_Window;
  kit::Draw_On_Window(window);
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  kit::Set_Window_Title(window, Profile_Title(hkl));
  const Profile_Points_Type p = Collect_Profile_Points(r.Model, hkl);
  if (p.X.empty()) {
    Say_In_Window("No measured points around this reflection");
  } else {
    const auto [x_lo, x_hi] = std::minmax_element(p.X.begin(), p.X.end());
    const auto [y_lo, y_hi] = std::minmax_element(p.Y.begin(), p.Y.end());
    const auto [i_lo, i_hi] = std::minmax_element(p.I.begin(), p.I.end());
    const kit::pg::Grid_Type grid = kit::pg::Grid_Points(p.X, p.Y, p.I, Profile_Grid_Size, Profile_Grid_Size, *x_lo,
                                                         *x_hi, *y_lo, *y_hi, No_Data);
    const bool gridded = std::any_of(grid.Z.begin(), grid.Z.end(), [](double z) { return z != No_Data; });
    // A single point or a straight row has zero width in some direction and cannot carry units or
    // a grid.
    if (!(*x_hi > *x_lo) || !(*y_hi > *y_lo) || !gridded) {
      Say_In_Window("The points around this reflection span no area");
    } else {
      // Equal intensities would make all levels coincide; a range of 1 is used instead, so a flat
      // 7 is drawn from 7 to 8.
      const double z_lo = *i_lo, z_hi = *i_hi > *i_lo ? *i_hi : *i_lo + 1.0;
      kit::Set_Area(0.05, 0.05, 0.95, 0.95);
      if (mode == 0) {
        kit::Set_Units(*x_lo, *y_lo, *x_hi, *y_hi);
        kit::pg::Contour_Style_Type style;
        for (int32_t k = 1; k <= 10; ++k) {
          // Ten levels inside the range, without its ends: 0 to 110 gives 10, 20, up to 100.
          style.Levels.push_back(z_lo + k * (z_hi - z_lo) / 11.0);
          style.Colours.push_back(k == 1 ? kit::Rgb(0, 0, 255) : kit::Rgb(0, 255, 0));
        }
        kit::pg::Draw_Contours(grid, style);
      } else {
        using kit::Rgb;
        const std::vector<int32_t> bands = {Rgb(255, 0, 0),   Rgb(255, 255, 0), Rgb(0, 255, 0),    Rgb(0, 0, 255),
                                            Rgb(0, 255, 255), Rgb(255, 0, 255), Rgb(255, 255, 255)};
        std::vector<double> levels;
        // Six limits separate the seven bands: 0 to 70 gives 10 to 60.
        for (int32_t k = 1; k < 7; ++k) levels.push_back(z_lo + k * (z_hi - z_lo) / 7.0);
        kit::pg::View_3d_Type view;
        view.Elevation = std::clamp(static_cast<double>(r.Display.Profile_Elevation), 0.0, 45.0);
        view.Azimuth = Profile_View_Azimuth(r.Display.Profile_Azimuth);
        view.X1 = *x_lo, view.X2 = *x_hi, view.Y1 = *y_lo, view.Y2 = *y_hi, view.Z1 = z_lo, view.Z2 = z_hi;
        view.Background = Rgb(255, 255, 255);
        kit::pg::Draw_Surface(view, grid, kit::pg::Surface_Kind::Contoured, bands, levels);
      }
    }
  }
  // The plots of the main window go on drawing there.
  kit::Draw_On_Window(kit::Main_Window);
  // Main-window units and scale are set again here, because clicks and hovering convert pixels
  // through them.
  if (r.Display.Mode_2D) Fit_View(r);
}

// The sign of the movement counts, not its length: above zero steps 2 degrees up, anything else 2
// down. The azimuth may stay negative, which Profile_View_Azimuth folds, and the elevation stops
// at its ends, so 44 goes to 45.
void Turn_Profile(Display_State_Type& d, double dx, double dy) {
  d.Profile_Azimuth = static_cast<float>(std::fmod(d.Profile_Azimuth + (dx > 0.0 ? 2.0 : -2.0), 360.0));
  d.Profile_Elevation = std::clamp(d.Profile_Elevation + (dy > 0.0 ? 2.0f : -2.0f), 0.0f, 45.0f);
}

}  // namespace rivelo
