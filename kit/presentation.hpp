// kit/presentation.hpp
// Our windowing kit: presentation graphics over the pictures of kit/graphics.hpp. A plot
// is a frame (its place on the target as fractions of it, its x and y units, axes with
// ticks and numbers, a title and axis legends), one or more data sets drawn into it,
// and contour maps of regular grids. Everything is drawn as primitives of the present
// target, so a plot prints and exports like any other picture.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/graphics.hpp"

namespace kit::pg {

// ---- Axes ----

/// Ticks of an axis: values k * Step for whole k inside the range, Step one of
/// 1, 2 or 5 times a power of ten; Decimals is the number of decimals the labels need.
struct Ticks_Type {
  double Step = 0.0;
  std::vector<double> Values;
  int32_t Decimals = 0;
  /// Unlabelled ticks between the labelled ones (Axis_Ticks only), Minor_Step apart.
  double Minor_Step = 0.0;
  std::vector<double> Minor;
};
/// Ticks for the range lo..hi (either order) with about `wanted` intervals. A single
/// value gets a range around it; a range that is not finite gets no ticks. There are
/// never more than a few hundred ticks.
Ticks_Type Nice_Ticks(double lo, double hi, int32_t wanted = 6);
/// Ticks of a graduated axis over lo..hi: 5 to 10 labelled values a step of 1, 2, 2.5 or
/// 5 times a power of ten apart (2.5 only where no other step gives 5 to 10), the count
/// nearest to wanted + 1, and minor ticks splitting each step in 5 (4 for a step of 2).
/// A range too narrow for its numbers, or not finite, falls back to Nice_Ticks.
Ticks_Type Axis_Ticks(double lo, double hi, int32_t wanted = 6);

enum class Number_Format { Automatic, Fixed, Exponential };
/// The label of a tick value: fixed with `decimals` decimals, or exponential (Automatic
/// takes the exponential form for magnitudes from 10^6 up or below 10^-4).
std::string Tick_Label(double value, int32_t decimals, Number_Format format = Number_Format::Automatic);

enum class Axis_Position { Bottom_Left, Top_Right, Both, None };
enum class Key_Place { Top_Right, Top_Left, Bottom_Right, Bottom_Left };

struct Frame_Type {
  /// Presentation area as fractions of the target.
  double X1 = 0.15, Y1 = 0.15, X2 = 0.85, Y2 = 0.85;
  /// User units of the area.
  double Xmin = 0.0, Xmax = 1.0, Ymin = 0.0, Ymax = 1.0;
  int32_t Colour = 0;
  Axis_Position X_Axis = Axis_Position::Bottom_Left;
  Axis_Position Y_Axis = Axis_Position::Bottom_Left;
  Number_Format Format = Number_Format::Automatic;
  int32_t Wanted_Ticks = 6;  ///< about this many intervals between labels (Axis_Ticks)
  bool Draw_Box = true;
  std::string Title, X_Legend, Y_Legend;
  Text_Style_Type Number_Style{}, Title_Style{}, Legend_Style{};
};
/// Sets the area and units of the frame and draws its box, axes, labelled and minor
/// ticks, numbers, title (centred above) and legends (x centred below, y rotated on the
/// left).
void Draw_Frame(const Frame_Type& frame);

// ---- Data sets ----

struct Data_Set_Type {
  std::vector<double> X, Y;
  std::vector<double> Error;  ///< empty, or one error bar half-length per point
  bool Lines = true;
  bool Markers = false;
  Line_Style Style = Line_Style::Solid;
  double Width = 1.0;
  int32_t Colour = 0;
  Marker_Kind Marker = Marker_Kind::Plus;
  double Marker_Size = 0.01;
  std::string Name;  ///< shown in the key
};
/// Draws the sets into the present area and units, clipped to the area; points that
/// are not finite break the line.
void Draw_Data_Sets(const std::vector<Data_Set_Type>& sets);
/// A key: a sample of each set's line or marker and its name, in a corner of the frame.
void Draw_Key(const Frame_Type& frame, const std::vector<Data_Set_Type>& sets,
              Key_Place place = Key_Place::Top_Right);

// ---- Contours ----

/// A regular grid: Z[j * Nx + i] at x = X1 + i (X2 - X1) / (Nx - 1), y likewise. Points
/// equal to No_Data (or not finite) are missing; cells with a missing corner are left out.
struct Grid_Type {
  int32_t Nx = 0, Ny = 0;
  double X1 = 0.0, X2 = 1.0, Y1 = 0.0, Y2 = 1.0;
  std::vector<double> Z;
  double No_Data = -1.0e30;
};

using Path_Type = std::vector<Point_Type>;
/// Contour segments at `level` by marching squares, joined into polylines. A saddle cell
/// joins the corners on the side of the mean of its four corners.
std::vector<Path_Type> Contour_Lines(const Grid_Type& grid, double level);
/// The closed polygons (one or more per cell) where lo <= z < hi.
std::vector<Path_Type> Filled_Band(const Grid_Type& grid, double lo, double hi);
/// The polygons of every band of increasing finite `levels` from one pass over the cells:
/// band 0 below the first level, band k from level k-1 to level k, band n above the last;
/// each the polygons Filled_Band gives for its bounds. Levels that do not increase give
/// empty bands.
std::vector<std::vector<Path_Type>> Filled_Bands(const Grid_Type& grid, const std::vector<double>& levels);

double Path_Length(const Path_Type& path);
/// Area of a closed polygon (absolute).
double Polygon_Area(const Path_Type& path);

struct Contour_Style_Type {
  std::vector<double> Levels;            ///< increasing
  std::vector<int32_t> Colours;          ///< per level (lines) or per band (fills)
  std::vector<Line_Style> Styles;        ///< per level; empty: solid
  bool Filled = false;                   ///< bands below, between and above the levels
  bool Lines = true;
  bool Fine = false;                     ///< "fine": each grid cell cut in four first
  bool Granulated = false;               ///< "granulated": each cell one block in the colour
                                         ///< of the band of its mean, instead of the bands
  std::string Key_Title;                 ///< heading written above the key; empty: none
  /// Texts the key writes beside its boxes (one per band, or per level of lines) in place
  /// of the level values; empty: the values.
  std::vector<std::string> Key_Labels;
};
/// Draws a contour map of the grid into the present area and units.
void Draw_Contours(const Grid_Type& grid, const Contour_Style_Type& style);
/// A key of the levels: boxes of the band (or line) colours with the level values, to
/// the right of the frame, under the style's Key_Title.
void Draw_Contour_Key(const Frame_Type& frame, const Contour_Style_Type& style);

}  // namespace kit::pg

namespace kit::pg {

// ---- Gridding ----

/// Scattered points (x, y, z) onto a regular Nx x Ny grid over x1..x2, y1..y2, by linear
/// interpolation over their Delaunay triangulation; grid points outside the points'
/// convex hull take `no_data`. Points that are not finite, or repeat an earlier (x, y),
/// are left out.
Grid_Type Grid_Points(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                      int32_t nx, int32_t ny, double x1, double x2, double y1, double y2, double no_data = -1.0e30);

}  // namespace kit::pg

namespace kit::pg {

// ---- 3-D plots ----

/// A view of the box x1..x2, y1..y2, z1..z2 (scaled to a unit cube) turned by
/// `Azimuth` degrees about the vertical and tipped by `Elevation` degrees towards the
/// viewer, drawn into the present area, whose units are set to -1..1 both ways.
struct View_3d_Type {
  double Azimuth = 30.0, Elevation = 30.0;
  double X1 = 0, X2 = 1, Y1 = 0, Y2 = 1, Z1 = 0, Z2 = 1;
  int32_t Colour = 0;         ///< lines and the box
  int32_t Background = 0xFFFFFF;
  std::string X_Legend, Y_Legend, Z_Legend;
  /// Area units per unit of the turned cube; the default leaves room round the picture.
  double Scale = 0.55;
  /// How far below the middle of its floor edge an axis legend stands, in area units;
  /// with Legend_Outward that far from it away from the floor's centre, the text running
  /// away from the edge, so that it clears numbers written along a steep edge.
  double Legend_Gap = 0.12;
  bool Legend_Outward = false;
};
/// The scale at which the box of `view` fills `fill` (in area units, at most 1) of the
/// area's half-width and half-height whatever its azimuth, at its present elevation: the
/// picture keeps its size while it turns about the vertical.
double Filling_Scale(const View_3d_Type& view, double fill);
/// Projection of a point: X, Y in the area's units and the depth (larger: farther).
struct Projected_Type {
  double X = 0, Y = 0, Depth = 0;
};
Projected_Type Project(const View_3d_Type& view, double x, double y, double z);

/// Stacked lines: curve k is z over X[k] at y = Y[k], drawn from the farthest to the
/// nearest, each hiding what lies behind it and below it.
struct Stacked_Line_Type {
  std::vector<double> X, Z;
  double Y = 0.0;
  int32_t Colour = 0;
};
/// The floor of the box, its vertical edge at the far corner and the legends of the
/// three axes at the middles of the near floor edges and of that vertical edge.
void Draw_Box_3d(const View_3d_Type& view);
void Draw_Stacked_Lines(const View_3d_Type& view, const std::vector<Stacked_Line_Type>& lines);

enum class Surface_Kind {
  Mesh,           ///< the mesh alone, hidden lines removed
  Height_Colours, ///< cells in the colour of their height, with the mesh
  Smooth,         ///< cells in the colour of their height, no mesh
  Contoured       ///< cells in the colour of their height band, with the contour lines
};
/// A surface of the grid (its x and y over the view's x and y), its cells drawn back to
/// front. Colours: the ramp the heights are spread over (Height_Colours, Smooth), or one
/// colour per band of `levels` (Contoured, which draws the level lines on the surface).
void Draw_Surface(const View_3d_Type& view, const Grid_Type& grid, Surface_Kind kind,
                  const std::vector<int32_t>& colours, const std::vector<double>& levels = {});
/// The order in which Draw_Surface paints the cells (j * (Nx - 1) + i), farthest first.
std::vector<int32_t> Painting_Order(const View_3d_Type& view, const Grid_Type& grid);

// ---- Charts ----

/// A histogram: bars between successive edges (edges.size() == counts.size() + 1),
/// from zero up to each count, in the present area and units.
void Draw_Histogram(const std::vector<double>& edges, const std::vector<double>& counts, int32_t fill,
                    int32_t outline = 0);
/// A polar plot: r against the angle theta (degrees, anticlockwise from the +x axis),
/// into units -r_max..r_max set on the present area, with rings at the r ticks.
void Draw_Polar(const std::vector<double>& theta, const std::vector<double>& r, double r_max, int32_t colour,
                int32_t grid_colour = 0xC0C0C0);
/// Markers at the angles theta (degrees, as Draw_Polar) and radii r, in the units that
/// Draw_Polar set; points that are not finite are left out.
void Draw_Polar_Markers(const std::vector<double>& theta, const std::vector<double>& r, Marker_Kind kind,
                        double size, int32_t colour);
/// The radii of the rings of a polar plot of radius r_max written along its 0 degree
/// spoke, each with a tick across it, in the present text style and colour.
void Draw_Polar_Numbers(double r_max);
/// A pie chart: sectors in proportion to the values (those not above zero left out),
/// from 12 o'clock clockwise, each in its colour, with its label outside.
void Draw_Pie(const std::vector<double>& values, const std::vector<int32_t>& colours,
              const std::vector<std::string>& labels = {});
/// The sectors of a pie: start and end angles in degrees, clockwise from 12 o'clock.
std::vector<std::pair<double, double>> Pie_Sectors(const std::vector<double>& values);

}  // namespace kit::pg
