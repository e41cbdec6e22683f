// plot2d.cpp
// The flat plot of one reciprocal net: net points, the reciprocal cell as a grid,
// intensities as discs of graded size and colour, absences as open circles, resolution
// circles, the legend of the two in-plane axes and the title. One graphics unit is one
// pixel; a point (x, y) in 1/angstrom is drawn at (x, y) times Plot_Scale.
#include <algorithm>
#include <cmath>

#include "kit/graphics.hpp"
#include "kit/messages.hpp"
#include "kit/windows.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"

namespace rivelo {
namespace {

// Halves round away from zero, as lround does: 2.5 gives 3 and -2.5 gives -3.
int32_t Nint(float x) { return static_cast<int32_t>(std::lround(x)); }

// Packs three signed indices into one 64-bit key, 21 bits each. The offset 2^20 makes an index
// non-negative first, so (1, 0, -2) is stored as 1048577, 1048576 and 1048574. Keys are distinct
// for indices from -2^20 to 2^20 - 1; outside that range they wrap.
uint64_t Hkl_Key(const Hkl_Vector& h) {
  auto part = [](int32_t v) { return static_cast<uint64_t>(static_cast<uint32_t>(v + (1 << 20)) & 0x1FFFFFu); };
  return part(h[0]) | (part(h[1]) << 21) | (part(h[2]) << 42);
}

/// The value shown for a reflection by `source`; the difference is first kept in the
/// reflection's further field, where the spots read it too.
float Reflection_Value(orvl::Hkl_Refl_Type& r, int32_t source) {
  switch (source) {
    case 0: return r.Fo;
    case 1: return r.Fc;
    // This write is what Stored_Value relies on later, which is why the record is taken by
    // non-const reference.
    case 2: r.Spare2 = r.Fo - r.Fc; return r.Spare2;
    default: return 0.0f;
  }
}

/// The value of a reflection as Reflection_Value left it.
float Stored_Value(const orvl::Hkl_Refl_Type& r, int32_t source) {
  // For source 2 the result is meaningful after Reflection_Value has visited the record. Both
  // intensity routines ensure this by calling Value_Levels, which walks the whole list, before
  // they draw.
  switch (source) {
    case 0: return r.Fo;
    case 1: return r.Fc;
    case 2: return r.Spare2;
    default: return 0.0f;
  }
}

/// Whether reflection `h` belongs to the layer shown and, if so, the indices the net
/// holds it under.
bool In_Layer(const Viewer_Model_Type& m, const Hkl_Vector& h, Hkl_Vector& key) {
  // A [uvw] view (Layer_Axis 4) holds no index, so it accepts any reflection here and leaves the
  // choice to the search in the net. A Layer_Axis outside 1 to 4 accepts none.
  key = h;
  if (m.Layer_Axis >= 1 && m.Layer_Axis <= 3) {
    const std::size_t a = static_cast<std::size_t>(m.Layer_Axis - 1);
    if (h[a] != m.Layer_Index[a]) return false;
  } else if (m.Layer_Axis != 4) {
    return false;
  }
  return true;
}

/// Whether net point `n` matches reflection `h` on the indices the layer does not hold.
bool Same_Point(int32_t layer_axis, const Hkl_Vector& h, const Hkl_Vector& n) {
  // The held index is left out because the net stores the zero layer while the reflection carries
  // its real index: with Layer_Axis 3, reflection (1, 2, 3) matches net point (1, 2, 0).
  switch (layer_axis) {
    case 1: return h[1] == n[1] && h[2] == n[2];
    case 2: return h[0] == n[0] && h[2] == n[2];
    case 3: return h[0] == n[0] && h[1] == n[1];
    case 4: return h == n;
    default: return false;
  }
}

// The lowest value and the width of one level. A Step of zero means there is no spread to grade,
// and Disc_Of_Level then uses level 1.
struct Levels {
  float V_Min = 0.0f;
  float Step = 0.0f;
};

// The range covers the whole reflection list and not just the layer shown, so a colour stands for
// the same value in each layer of one data set. An unknown source or an empty list gives zero
// levels.
Levels Value_Levels(Viewer_Model_Type& m, int32_t source) {
  Levels lv;
  if (source < 0 || source > 2) return lv;
  float v_min = 0.0f, v_max = 0.0f;
  bool first = true;
  for (int32_t j = 0; j < m.Refl_List.NRef; ++j) {
    const float v = Reflection_Value(m.Refl_List.Ref[static_cast<std::size_t>(j)], source);
    // The first value seeds both ends; otherwise the initial zero would count as a value, and a
    // list running from 50 to 90 would be graded from 0.
    if (first) v_min = v_max = v;
    v_min = std::min(v_min, v);
    v_max = std::max(v_max, v);
    first = false;
  }
  lv.V_Min = v_min;
  // Values from 0 to 180 give a Step of 10.
  lv.Step = std::fabs(v_max - v_min) / 18.0f;
  return lv;
}

void Disc_Of_Level(Rivelo_Type& r, const Levels& lv, float value, std::size_t point) {
  int32_t k = 1;
  // With V_Min 0 and Step 10, a value of 94 falls in level 9. The lowest values round to 0 and are
  // lifted to 1, so the colour index k - 1 stays within 0 to 17.
  if (lv.Step > 0.0f) k = std::clamp(Nint((value - lv.V_Min) / lv.Step), 1, 18);
  kit::Set_Colour(r.Display.Level_Colours[static_cast<std::size_t>(k - 1)]);
  // The radius grows linearly with the level: level 9 gives a quarter of Axis_Scale, level 18 a
  // half.
  const float radius = static_cast<float>(k) * r.Model.Axis_Scale / 36.0f;
  const Vec3& p = r.Model.Net_Xyz[point];
  kit::Circle(p[0] * r.Display.Plot_Scale, p[1] * r.Display.Plot_Scale, radius * r.Display.Plot_Scale);
}

// Strips blanks at both ends, which removes the padding of fixed-width number formats. Text of
// blanks alone gives an empty string.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Leading blanks are kept on purpose: Draw_Plane_Legend uses them as the gap between an arrow and
// its label.
std::string Trim_Right(const std::string& s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string::npos ? "" : s.substr(0, e + 1);
}

// Built once on the first call, so the returned reference stays valid. The legend and the title
// set this style when they finish, so that later text does not inherit theirs.
const kit::Text_Style_Type& Standard_Font() {
  static const kit::Text_Style_Type font = [] {
    kit::Text_Style_Type f;
    f.Font = 101;
    f.Width = 0.013333;
    f.Height = 0.033333;
    return f;
  }();
  return font;
}

/// Units of the drawing area as they were, put back by the destructor.
struct Keep_Units {
  // The corners are read when the object is made, so it must be declared before the function sets
  // units of its own. Declared later, it would restore the wrong ones.
  kit::Point_Type Lower = kit::Graphics_To_User(0.0, 0.0);
  kit::Point_Type Upper = kit::Graphics_To_User(1.0, 1.0);
  ~Keep_Units() { kit::Set_Units(Lower.X, Lower.Y, Upper.X, Upper.Y); }
};

}  // namespace

Display_State_Type Initial_Display_State() {
  using kit::Rgb;
  Display_State_Type d;
  d.Grid_Colour = Rgb(255, 0, 0);
  d.Net_Colour = Rgb(255, 255, 255);
  d.Absence_Colour = Rgb(255, 0, 255);
  // Disc_Of_Level picks from this list by level, so the order runs from the lowest value to the
  // highest.
  d.Level_Colours = {Rgb(0, 255, 0),     Rgb(0, 0, 251),     Rgb(23, 23, 255),   Rgb(62, 62, 255),
                     Rgb(31, 131, 184),  Rgb(78, 176, 214),  Rgb(128, 128, 255), Rgb(3, 222, 222),
                     Rgb(103, 254, 213), Rgb(10, 245, 169),  Rgb(10, 245, 128),  Rgb(16, 248, 33),
                     Rgb(135, 222, 18),  Rgb(199, 247, 53),  Rgb(234, 234, 0),   Rgb(255, 255, 0),
                     Rgb(255, 62, 62),   Rgb(255, 60, 60),   Rgb(255, 0, 0),     Rgb(223, 0, 0)};
  d.Circle_Colour = {Rgb(0, 0, 255),   Rgb(0, 128, 255), Rgb(0, 255, 255), Rgb(128, 255, 128), Rgb(0, 255, 64),
                     Rgb(255, 128, 0), Rgb(255, 0, 0),   Rgb(255, 255, 0), Rgb(0, 0, 0),       Rgb(255, 255, 255)};
  // A negative spacing marks an unset circle: it lies below any positive D_Min, and
  // Draw_Resolution_Circles skips it.
  d.Circle_D.fill(-1.0f);
  d.Cell_Colours = {{{Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(0, 255, 0)},
                     {Rgb(255, 255, 0), Rgb(0, 255, 255), Rgb(255, 0, 255)},
                     {Rgb(0, 0, 191), Rgb(0, 0, 251), Rgb(3, 222, 222)}}};
  for (auto& range : d.Lattice_Range) range = {-3, 3, -3, 3, -3, 3};
  return d;
}

// The lattice ranges are carried over; the rest of the state, including the selected reflection
// and the plot scale, starts again.
Display_State_Type Fresh_Display_State(const Display_State_Type& old) {
  Display_State_Type d = Initial_Display_State();
  d.Lattice_Range = old.Lattice_Range;
  return d;
}

// The net keeps zero for the held index, and this puts the layer's own index there. With
// Layer_Axis 3 and a layer index of 2, (1, -1, 0) becomes (1, -1, 2). Absence tests and the status
// bar need these real indices; a [uvw] view passes through unchanged.
Hkl_Vector Shown_Indices(const Viewer_Model_Type& m, const Hkl_Vector& h) {
  Hkl_Vector s = h;
  if (m.Layer_Axis >= 1 && m.Layer_Axis <= 3) {
    const std::size_t a = static_cast<std::size_t>(m.Layer_Axis - 1);
    s[a] = m.Layer_Index[a];
  }
  return s;
}

// Maps each key to the list of net positions that share it, so that Draw_Intensities needs one
// lookup for a reflection instead of a pass over the net.
void Index_Net(Rivelo_Type& r) {
  Display_State_Type& d = r.Display;
  d.Net_Index.clear();
  // A negative count would turn into a huge size when cast, hence the floor at zero.
  d.Net_Index.reserve(static_cast<std::size_t>(std::max(0, r.Model.Net_List.NRef)));
  for (int32_t i = 0; i < r.Model.Net_List.NRef; ++i)
    d.Net_Index[Hkl_Key(r.Model.Net_List.Ref[static_cast<std::size_t>(i)].H)].push_back(i);
  // Draw_Intensities compares this count and address to decide whether the index is still current.
  // They say nothing of the contents, so code that rewrites the net in the same storage with the
  // same count has to call Index_Net itself.
  d.Net_Index_Count = r.Model.Net_List.NRef;
  d.Net_Index_Of = r.Model.Net_List.Ref.data();
}

void Fit_Limits(Display_State_Type& d, float x_min, float x_max, float y_min, float y_max, int32_t width,
                int32_t height) {
  // A window reported with no width or height still gets a positive size, which keeps the scale
  // and the units from collapsing.
  const float w = static_cast<float>(std::max(1, width));
  const float h = static_cast<float>(std::max(1, height));
  d.Plot_Limits = {x_min, x_max, y_min, y_max};
  // A view without extent (one point, or all on one line) has no scale of its own; it
  // keeps one pixel a unit along the empty direction.
  const float ex = x_max - x_min;
  const float ey = y_max - y_min;
  float scale = 1.0f;
  // One scale serves both directions, so circles stay round, and 0.9 leaves a margin. An extent of
  // 2 by 1 in a window of 400 by 400 allows 180 and 360; the smaller, 180, fits both.
  if (ex > 0.0f && ey > 0.0f) scale = std::min(0.9f * w / ex, 0.9f * h / ey);
  else if (ex > 0.0f) scale = 0.9f * w / ex;
  else if (ey > 0.0f) scale = 0.9f * h / ey;
  // A tiny extent can overflow the scale to infinity, and an infinite one brings it to zero; both
  // fall back to 1.
  if (!std::isfinite(scale) || scale <= 0.0f) scale = 1.0f;
  d.Plot_Scale = scale;
  const float mx = (w - ex * scale) / 2.0f;
  const float my = (h - ey * scale) / 2.0f;
  // Half the unused space goes to each side, which makes the units span exactly w by h, one unit a
  // pixel. In the example above the margins are 20 and 110, so the x units span 360 + 40 = 400.
  d.Plot_Units = {x_min * scale - mx, y_min * scale - my, x_max * scale + mx, y_max * scale + my};
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(d.Plot_Units[0], d.Plot_Units[1], d.Plot_Units[2], d.Plot_Units[3]);
}

// Works out the extent for the current mode and passes it to Fit_Limits. It must run after a
// change of net, mode or window size, because the drawing routines and Pick_Net_Point multiply by
// the Plot_Scale it sets.
void Fit_View(Rivelo_Type& r) {
  const Viewer_Model_Type& m = r.Model;
  Display_State_Type& d = r.Display;
  float x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  if (d.Mode_2D) {
    for (std::size_t i = 0; i < m.Net_Xyz.size(); ++i) {
      const Vec3& p = m.Net_Xyz[i];
      if (i == 0) { x_min = x_max = p[0]; y_min = y_max = p[1]; }
      x_min = std::min(x_min, p[0]); x_max = std::max(x_max, p[0]);
      y_min = std::min(y_min, p[1]); y_max = std::max(y_max, p[1]);
    }
  } else if (d.Mode_3D) {
    if (m.Have_ED_Planes) {
      // The view is a square about the origin with the resolution limit as half its side: a D_Min
      // of 0.5 gives -2 to 2.
      x_max = y_max = 1.0f / m.D_Min;
      x_min = y_min = -x_max;
    } else {
      for (int32_t i = 0; i < m.N_Spots && static_cast<std::size_t>(i) < m.Spot_Val.size(); ++i) {
        const auto& p = m.Spot_Val[static_cast<std::size_t>(i)];
        if (i == 0) { x_min = x_max = p[0]; y_min = y_max = p[1]; }
        x_min = std::min(x_min, p[0]); x_max = std::max(x_max, p[0]);
        y_min = std::min(y_min, p[1]); y_max = std::max(y_max, p[1]);
      }
      // The larger side is mirrored so that the origin sits in the centre: spots from -1 to 3 give
      // -3 to 3.
      if (std::fabs(x_max) <= std::fabs(x_min)) x_max = -x_min; else x_min = -x_max;
      if (std::fabs(y_max) <= std::fabs(y_min)) y_max = -y_min; else y_min = -y_max;
      // Without spots spread in a direction the sphere of the resolution limit sets the
      // extent there, so that the axes are drawn at a readable size.
      if (!(x_max > x_min) && m.D_Min > 0.0f) { x_max = 1.0f / m.D_Min; x_min = -x_max; }
      if (!(y_max > y_min) && m.D_Min > 0.0f) { y_max = 1.0f / m.D_Min; y_min = -y_max; }
    }
  } else {
    // With neither mode on, the last limits are kept and fitted to the present window size.
    x_min = d.Plot_Limits[0]; x_max = d.Plot_Limits[1]; y_min = d.Plot_Limits[2]; y_max = d.Plot_Limits[3];
  }
  // The main window has to be selected first, since Fit_Limits sets the units of the current
  // drawing target.
  kit::Draw_On_Window(kit::Main_Window);
  Fit_Limits(d, x_min, x_max, y_min, y_max, kit::Window_Width(kit::Main_Window), kit::Window_Height(kit::Main_Window));
}

// Draws the lattice spanned by u and v, given as index vectors and measured with the reciprocal
// metric. The first direction is laid along x and the second at the true angle between them.
void Draw_Reciprocal_Cell_2D(Rivelo_Type& r, const Vec3& u, const Vec3& v, float d_min) {
  const orvl::Real_Matrix_Type gr(r.Model.Cells[0].GR);
  const float nu = orvl::Norm_With_MetricR(u, gr);
  const float nv = orvl::Norm_With_MetricR(v, gr);
  // The negated tests also turn away NaN, which would pass a plain "<= 0" check.
  if (!(nu > 0.0f) || !(nv > 0.0f) || !(d_min > 0.0f)) return;
  const float cos_g = orvl::Scalar_With_MetricR(u, v, gr) / (nu * nv);
  // Steps needed to reach the limit 1/d_min, plus one: with d_min 1.0 and nu 0.1 the grid runs
  // from -11 to 11.
  const int32_t n1 = Nint(1.0f / (d_min * nu)) + 1;
  const int32_t n2 = Nint(1.0f / (d_min * nv)) + 1;
  const float s = r.Display.Plot_Scale;
  const float e1x = nu, e1y = 0.0f;
  // The square root is the sine of the angle. Rounding can push the squared cosine just above 1,
  // and the min keeps the root real.
  const float e2x = nv * cos_g, e2y = nv * std::sqrt(1.0f - std::min(1.0f, cos_g * cos_g));
  kit::Set_Line_Style(kit::Line_Style::Solid);
  kit::Set_Line_Width(1.0);
  for (int32_t i = -n1; i <= n1; ++i) {
    for (int32_t j = -n2; j <= n2; ++j) {
      const float px = static_cast<float>(i) * e1x + static_cast<float>(j) * e2x;
      const float py = static_cast<float>(i) * e1y + static_cast<float>(j) * e2y;
      // The two edges that leave the origin are blue, marking the directions of u and v.
      kit::Set_Colour(i == 0 && j == 0 ? kit::Rgb(0, 0, 255) : r.Display.Grid_Colour);
      // Each node draws the edges towards its next neighbours; the last node of a row draws none,
      // so no stubs stick out.
      if (i < n1) kit::Line(px * s, py * s, (px + e1x) * s, (py + e1y) * s);
      if (j < n2) kit::Line(px * s, py * s, (px + e2x) * s, (py + e2y) * s);
    }
  }
}

void Draw_Net_Points(Rivelo_Type& r) {
  const Viewer_Model_Type& m = r.Model;
  const float s = r.Display.Plot_Scale;
  kit::Set_Colour(r.Display.Net_Colour);
  kit::Set_Fill(kit::Fill_Kind::Solid);
  for (int32_t i = 0; i < m.Net_List.NRef; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    if (orvl::Is_Hkl_Absent(Shown_Indices(m, m.Net_List.Ref[n].H), m.SpG)) continue;
    // This radius is not multiplied by the scale, so the point stays a tiny dot whatever the zoom.
    kit::Circle(m.Net_Xyz[n][0] * s, m.Net_Xyz[n][1] * s, 0.1);
  }
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  kit::Set_Colour(kit::Rgb(0, 0, 255));
  kit::Marker(0.0, 0.0, kit::Marker_Kind::Plus);
}

void Draw_Intensities(Rivelo_Type& r, int32_t source) {
  Viewer_Model_Type& m = r.Model;
  Display_State_Type& d = r.Display;
  if (d.Net_Index_Count != m.Net_List.NRef || d.Net_Index_Of != m.Net_List.Ref.data()) Index_Net(r);
  // Must come before the loop: for the difference source it also fills the field that Stored_Value
  // reads.
  const Levels lv = Value_Levels(m, source);
  kit::Set_Fill(kit::Fill_Kind::Solid);
  for (int32_t j = 0; j < m.Refl_List.NRef; ++j) {
    orvl::Hkl_Refl_Type& rec = m.Refl_List.Ref[static_cast<std::size_t>(j)];
    Hkl_Vector key;
    if (!In_Layer(m, rec.H, key)) continue;
    // The net is the zero layer: a reflection of layer n is found at its zero-layer point.
    if (m.Layer_Axis >= 1 && m.Layer_Axis <= 3) key[static_cast<std::size_t>(m.Layer_Axis - 1)] = 0;
    const auto found = d.Net_Index.find(Hkl_Key(key));
    if (found == d.Net_Index.end()) continue;
    const float value = Stored_Value(rec, source);
    for (const int32_t i : found->second) {
      // The key is a quick filter; this compares the real indices and drops a point that merely
      // shares a wrapped key.
      if (!Same_Point(m.Layer_Axis, rec.H, m.Net_List.Ref[static_cast<std::size_t>(i)].H)) continue;
      Disc_Of_Level(r, lv, value, static_cast<std::size_t>(i));
    }
  }
  kit::Set_Fill(kit::Fill_Kind::Hollow);
}

// Finds matches by testing every reflection against every net point, without Net_Index. The work
// grows with the product of the two counts, whereas Draw_Intensities does one lookup a reflection.
void Draw_Intensities_Pairwise(Rivelo_Type& r, int32_t source) {
  Viewer_Model_Type& m = r.Model;
  const Levels lv = Value_Levels(m, source);
  kit::Set_Fill(kit::Fill_Kind::Solid);
  for (int32_t j = 0; j < m.Refl_List.NRef; ++j) {
    const orvl::Hkl_Refl_Type& rec = m.Refl_List.Ref[static_cast<std::size_t>(j)];
    const float value = Stored_Value(rec, source);
    for (int32_t i = 0; i < m.Net_List.NRef; ++i) {
      Hkl_Vector key;
      if (!In_Layer(m, rec.H, key)) continue;
      if (!Same_Point(m.Layer_Axis, rec.H, m.Net_List.Ref[static_cast<std::size_t>(i)].H)) continue;
      Disc_Of_Level(r, lv, value, static_cast<std::size_t>(i));
    }
  }
  kit::Set_Fill(kit::Fill_Kind::Hollow);
}

void Draw_Absences(Rivelo_Type& r) {
  const Viewer_Model_Type& m = r.Model;
  const float s = r.Display.Plot_Scale;
  kit::Set_Colour(r.Display.Absence_Colour);
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  for (int32_t i = 0; i < m.Net_List.NRef; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    // S is compared as a spacing, so smaller values lie beyond the resolution limit and get no
    // mark.
    if (m.Net_List.Ref[n].S < m.D_Min) continue;
    if (!orvl::Is_Hkl_Absent(Shown_Indices(m, m.Net_List.Ref[n].H), m.SpG)) continue;
    // At 0.15 of Axis_Scale the open circle falls between the discs of level 5 (0.139) and level 6
    // (0.167).
    kit::Circle(m.Net_Xyz[n][0] * s, m.Net_Xyz[n][1] * s, 0.15f * m.Axis_Scale * s);
  }
}

// Each circle goes through the net point whose spacing is nearest the one asked for, not at
// exactly 1/dc. For 2.0 with points at 1.8 and 2.05, it passes through the second.
void Draw_Resolution_Circles(Rivelo_Type& r) {
  const Viewer_Model_Type& m = r.Model;
  const Display_State_Type& d = r.Display;
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  for (int32_t c = 0; c < std::min(d.N_Circles, Max_Circles); ++c) {
    const float dc = d.Circle_D[static_cast<std::size_t>(c)];
    if (dc < m.D_Min) continue;
    kit::Set_Colour(d.Circle_Colour[static_cast<std::size_t>(c)]);
    int32_t best = -1;
    float smallest = 10000.0f;
    for (int32_t i = 0; i < m.Net_List.NRef; ++i) {
      const float diff = std::fabs(m.Net_List.Ref[static_cast<std::size_t>(i)].S - dc);
      // Within 0.001 the match is good enough to end the search early.
      if (diff <= 0.001f) { best = i; break; }
      if (diff < smallest) { smallest = diff; best = i; }
    }
    // An empty net leaves no point to draw through.
    if (best < 0) continue;
    const Vec3& p = m.Net_Xyz[static_cast<std::size_t>(best)];
    kit::Circle(0.0, 0.0, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) * d.Plot_Scale);
  }
}

void Draw_Plane_Legend(Rivelo_Type& r) {
  const Viewer_Model_Type& m = r.Model;
  Keep_Units keep;
  // Fractions of the drawing area keep the legend in its corner at any plot scale; the units of
  // the plot come back when keep goes out of scope.
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
  kit::Set_Colour("White");
  kit::Text_Style_Type f;
  f.Font = 101;
  f.Bold = true;
  f.Italic = true;
  f.Width = 0.008;
  f.Height = 0.02;
  f.Align = kit::Text_Align::Left;
  kit::Set_Text_Style(f);
  const orvl::Real_Matrix_Type gr(m.Cells[0].GR);
  float n1 = 0, n2 = 0, sp = 0;
  std::string l1, l2;
  auto real_axes = [&](Vec3 a, Vec3 b, const char* la, const char* lb) {
    n1 = orvl::Norm_With_MetricR(a, gr);
    n2 = orvl::Norm_With_MetricR(b, gr);
    sp = orvl::Scalar_With_MetricR(a, b, gr);
    l1 = la;
    l2 = lb;
  };
  switch (m.Layer_Axis) {
    case 1: real_axes({0, 1, 0}, {0, 0, 1}, "b*", "c*"); break;
    case 2: real_axes({1, 0, 0}, {0, 0, 1}, "a*", "c*"); break;  // the net's (a*, c*)
    case 3: real_axes({1, 0, 0}, {0, 1, 0}, "a*", "b*"); break;
    case 4: {
      const auto& z = m.View_Zone;
      const std::array<int32_t, 3> a{z.Basis_1[0], z.Basis_1[1], z.Basis_1[2]};
      const std::array<int32_t, 3> b{z.Basis_2[0], z.Basis_2[1], z.Basis_2[2]};
      n1 = orvl::Norm_With_MetricI(a, gr);
      n2 = orvl::Norm_With_MetricI(b, gr);
      sp = orvl::Scalar_With_MetricI(a, b, gr);
      l1 = Trim_Right(orvl::Fortran_Write("(3i4)", a[0], a[1], a[2]));
      l2 = Trim_Right(orvl::Fortran_Write("(3i4)", b[0], b[1], b[2]));
      break;
    }
    default: break;
  }
  // No label was set for a Layer_Axis outside 1 to 4, and a zero length would divide by zero
  // below; in both cases the arrows are left out.
  if (!l1.empty() && n1 > 0.0f && n2 > 0.0f) {
    const float cos_g = std::clamp(sp / (n1 * n2), -1.0f, 1.0f);
    const double ox = 0.02, oy = 0.02;
    const double t1x = ox + 0.06, t1y = oy;
    // The arrow lengths are fixed and just the angle comes from the cell: for 60 degrees the
    // second tip is at about (0.06, 0.089).
    const double t2x = ox + 0.08 * cos_g, t2y = oy + 0.08 * std::sqrt(1.0 - cos_g * cos_g);
    kit::Arrow(ox, oy, t1x, t1y, 0.015);
    kit::Arrow(ox, oy, t2x, t2y, 0.015);
    kit::Text(t1x + 0.01, t1y, l1);
    // A [uvw] label already begins with the padding of its i4 field, so it needs no extra gap.
    kit::Text(m.Layer_Axis == 4 ? t2x : t2x + 0.01, t2y, l2);
  }
  kit::Set_Text_Style(Standard_Font());
}

void Write_Plot_Title(Rivelo_Type& r) {
  const Viewer_Model_Type& m = r.Model;
  Display_State_Type& d = r.Display;
  // Gives for example "L= 2" for Layer_Axis 3 and index 2. With a Layer_Axis outside 1 to 4 the
  // previous title stays and is drawn again.
  if (m.Layer_Axis >= 1 && m.Layer_Axis <= 3) {
    static constexpr const char* names[] = {"H= ", "K= ", "L= "};
    d.Plot_Title = std::string(names[m.Layer_Axis - 1]) +
                   Trim(orvl::Fortran_Write("(i4)", m.Layer_Index[static_cast<std::size_t>(m.Layer_Axis - 1)]));
  } else if (m.Layer_Axis == 4) {
    const auto& uvw = m.View_Zone.Zone_Axis;
    d.Plot_Title = "View [uvw]= " + Trim(orvl::Fortran_Write("(3i4)", uvw[0], uvw[1], uvw[2]));
  }
  Keep_Units keep;
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
  kit::Text_Style_Type f;
  f.Font = 101;
  f.Bold = true;
  f.Width = 0.01;
  f.Height = 0.03;
  f.Align = kit::Text_Align::Right;
  kit::Set_Text_Style(f);
  kit::Set_Colour("Yellow");
  kit::Text(0.95, 0.95, Trim(d.Plot_Title));
  kit::Set_Text_Style(Standard_Font());
}

// The order decides what lies on top: discs cover the net dots, and the legend and title come last
// so that nothing hides them. Fit_View must have set the scale and units beforehand.
void Plot_Reciprocal_Plane(Rivelo_Type& r) {
  Viewer_Model_Type& m = r.Model;
  const Display_State_Type& d = r.Display;
  kit::Clear_Area(kit::Rgb(0, 0, 0));
  if (d.Show_Cell_2D) Draw_Reciprocal_Cell_2D(r, m.View_Basis[0], m.View_Basis[1], m.D_Min);
  Draw_Net_Points(r);
  if (d.Show_Observed && m.Refl_List.NRef > 0) Draw_Intensities(r, m.Int_Source);
  if (d.Show_Absences) Draw_Absences(r);
  if (d.Show_Circles) Draw_Resolution_Circles(r);
  Draw_Plane_Legend(r);
  Write_Plot_Title(r);
}

}  // namespace rivelo
