// views.hpp
// The views of the main window that show all loaded profiles at once: the intensity grid
// built from the profiles (abscissa by profile), the contour map and the surface drawn
// from it, the stacked 3-D curves drawn from the profiles themselves, and the pointer
// handlers that zoom the contour map and turn the 3-D views.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/messages.hpp"
#include "kit/presentation.hpp"

namespace zv {

struct Zorvek_Type;
struct Preferences_Type;

/// The intensity grid, the view angles and the pointer state of these views.
struct Views_State_Type {
  std::vector<float> GridX;  ///< nx abscissae of the columns
  std::vector<float> GridY;  ///< ny row coordinates: temperatures or profile numbers
  std::vector<float> GridZ;  ///< GridZ[(j - 1) * nx + (i - 1)] is Z(i, j)
  std::string GridYTitle;    ///< "Temperature" or "Pattern"
  /// The grid as the pictures draw it: evenly spaced over the ranges of GridX and GridY
  /// (the profiles' points interpolated linearly), and for the surface with its columns
  /// taken in blocks of their highest value down to at most Surface_Columns.
  kit::pg::Grid_Type Regular, Surface;
  int32_t ContourDrawnFirst = 0, ContourDrawnLast = 0;
  float View3D_Rotation = 0.0f, View3D_Elevation = 22.0f;
  /// The logarithmic plot commands ran last (the OpenGL model takes logarithms then).
  bool LogScale = false;
  // Contour band of the pointer.
  int32_t Band_Button = 0;
  kit::Point_Type Band_Start{}, Band_End{};
  bool Band_Inside = false;
  // 3-D drag.
  bool Dragging_3D = false;
  kit::Point_Type Previous{};
  int32_t Pictures_3D = 0;  ///< 3-D and surface pictures drawn in the run
};

/// Columns of the surface picture: more than its area shows apart on a screen.
inline constexpr int32_t Surface_Columns = 600;

int32_t Grid_Nx(const Views_State_Type& v);
int32_t Grid_Ny(const Views_State_Type& v);
/// Z(i, j), i and j from 1.
float Grid_Z(const Views_State_Type& v, int32_t i, int32_t j);

/// The grid of profiles first..last over the abscissae strictly inside xlow..xhigh,
/// logarithms of the intensities (at least 1) when `log`; err with errmsg when refused,
/// the grid then unchanged.
void Prepare_Profiles_Grid(Zorvek_Type& z, float xlow, float xhigh, int32_t first, int32_t last, bool& err,
                           std::string& errmsg, bool log = false);

/// Regular and Surface from GridX, GridY and GridZ.
void Build_Drawn_Grids(Views_State_Type& v);

/// The contour map of the present grid; records the range arguments as the view drawn last.
void plot_graph2dcontour(Zorvek_Type& z, float xlow, float xhigh, int32_t first, int32_t last);
/// Profiles 1..n as stacked curves over xlow..xhigh and intensities zlow..zhigh.
void plot_graph3d(Zorvek_Type& z, int32_t n, float xlow, float xhigh, float zlow, float zhigh, float rotation,
                  float elevation);
/// The surface of the present grid.
void plot_graph3dsurf(Zorvek_Type& z, float rotation, float elevation);

/// The contour style of the preferences' contour type 1-5 over zmin..zmax; type 5 clamps
/// the number of levels (3-50) and of colours (4-20, a multiple of 4) in `prefs`.
kit::pg::Contour_Style_Type Contour_Style(Preferences_Type& prefs, double zmin, double zmax);
/// The kit's surface kind of a surface type 1-4 (others: graduated colour).
kit::pg::Surface_Kind Surface_Kind_Of(int32_t surf_type);
/// The colour ramp of the surface from the lowest to the highest colour.
std::vector<int32_t> Surface_Colours(const Preferences_Type& prefs, int32_t surf_type);

/// Pointer handler of the contour modes: a left band zooms, the right button shows all.
void MouseMovement_graph2dcontour(Zorvek_Type& z, const kit::Message_Type& m);
/// Pointer handler of the 3-D and surface modes: a drag turns and tilts by one degree a move.
void MouseMovement_graph3d(Zorvek_Type& z, const kit::Message_Type& m);
/// Status fields 3 and 4: the rotation and the elevation.
void Show_View_Angles(const Zorvek_Type& z);

}  // namespace zv
