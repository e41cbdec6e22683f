// surface_builder.cpp
// The 3-D model of the profile grid: a surface of quadrilateral facets over the grid,
// two axis bars at its base, the materials, and the tick labels and axis titles drawn in
// the model's view; and the smoothing of the grid before a build.
#include <algorithm>
#include <cmath>

#include "kit/graphics.hpp"
#include "kit/opengl.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/model3d/model3d.hpp"
#include "programs/zorvek/profiles/smoothing.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

// World size of the model: W runs along x, D along z and H along y. Build_Model3D_Surface and
// Draw_Model3D_Labels both take it from Extent_Of, so a change of scale moves the surface, the
// bars and the texts together.
struct Extent {
  double W, D, H;
};

Extent Extent_Of(const Model3D_State_Type& s) { return {3.0 * s.Scale_X, 2.0 * s.Scale_Z, 2.5 * s.Scale_Y}; }

std::string Label(float v) { return orvl::Trim_Text(orvl::Adjust_Left(orvl::Fortran_Write("(f20.1)", v))); }

// A thin bar of square section from a to b (along one axis) at the base of the surface.
void Bar(std::array<double, 3> a, std::array<double, 3> b, double t) {
  // Ends that differ in x give a bar along x; otherwise it is taken to run along z, so a vertical
  // bar is not catered for.
  const std::size_t along = a[0] != b[0] ? 0 : 2;
  std::vector<float> x, y, z;
  for (int32_t end = 0; end < 2; ++end)
    for (int32_t corner = 0; corner < 4; ++corner) {
      std::array<double, 3> p = end == 0 ? a : b;
      // The corners go round the square in order, (-t,-t), (t,-t), (t,t), (-t,t), so that
      // neighbours c and (c + 1) % 4 share a side facet.
      const double u = (corner == 1 || corner == 2) ? t : -t, v = corner >= 2 ? t : -t;
      p[1] += v;
      p[along == 0 ? 2 : 0] += u;
      x.push_back(static_cast<float>(p[0]));
      y.push_back(static_cast<float>(p[1]));
      z.push_back(static_cast<float>(p[2]));
    }
  // Facets name vertices by numbers from 1 over the whole model, so the count must be read before
  // this bar's eight are added.
  const int32_t first = kit::Model3D_Info().Vertices + 1;
  kit::Model3D_Vertices(x, y, z);
  for (int32_t c = 0; c < 4; ++c) {
    const int32_t n = (c + 1) % 4;
    kit::Model3D_Facet({first + c, first + n, first + 4 + n, first + 4 + c}, 6);
  }
  // The two end caps are wound in opposite senses because they face opposite ways.
  kit::Model3D_Facet({first, first + 3, first + 2, first + 1}, 6);
  kit::Model3D_Facet({first + 4, first + 5, first + 6, first + 7}, 6);
}

}  // namespace

// Works in place, first along each pattern and then across the patterns on the already smoothed
// values. The surface heights change only at the next build, and Take_Profiles_Grid replaces the
// smoothed intensities.
void Smooth_Model3D_Grid(Zorvek_Type& z) {
  Profiles_Grid_Type& g = z.Grid;
  if (g.N < 1 || g.M < 1 || g.I.size() < static_cast<std::size_t>(g.N) * static_cast<std::size_t>(g.M)) return;
  for (int32_t j = 0; j < g.M; ++j) Smooth_Savitzky_Golay_5(Strided<float>{&g.I[static_cast<std::size_t>(j) * g.N], 1}, g.N);
  for (int32_t i = 0; i < g.N; ++i) Smooth_Savitzky_Golay_5(Strided<float>{&g.I[static_cast<std::size_t>(i)], g.N}, g.M);
}

void Build_Model3D_Surface(Zorvek_Type& z) {
  Model3D_State_Type& s = z.Model3D;
  const Profiles_Grid_Type& g = z.Grid;
  const int32_t n = g.N * g.M;
  // The arrays and the model are reset before the grid is checked, so a grid too small for a facet
  // does not leave the previous surface standing.
  s.VX.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0f);
  s.VY = s.VX;
  s.VZ = s.VX;
  kit::Model3D_New(3 * std::max(n, 0), 9 * std::max(n, 0));
  if (g.N < 2 || g.M < 2 || g.I.size() < static_cast<std::size_t>(n)) return;
  // Only the first n intensities belong to the grid; the array may be longer.
  const auto [lo, hi] = std::minmax_element(g.I.begin(), g.I.begin() + n);
  const double zmin = *lo, zmax = *hi;
  const Extent e = Extent_Of(s);
  for (int32_t j = 1; j <= g.M; ++j)
    for (int32_t i = 1; i <= g.N; ++i) {
      const std::size_t k = static_cast<std::size_t>((j - 1) * g.N + i - 1);
      // Centred on the origin: with W = 3 and N = 4 the columns lie at -1.5, -0.5, 0.5 and 1.5.
      // The divisors need the two rows and two columns checked above.
      s.VX[k] = static_cast<float>(-e.W / 2 + (i - 1) * e.W / (g.N - 1));
      s.VZ[k] = static_cast<float>(-e.D / 2 + (j - 1) * e.D / (g.M - 1));
      // A grid of one intensity is a flat surface at the base.
      const double t = zmax > zmin ? (g.I[k] - zmin) / (zmax - zmin) : 0.0;
      // Heights run from -H/3 to 2H/3, so with H = 2.5 from about -0.83 to 1.67.
      s.VY[k] = static_cast<float>(t * e.H - e.H / 3);
    }
  // The grid goes in before the bars so that its vertices hold the numbers 1 to n that the facets
  // below use.
  kit::Model3D_Vertices(s.VX, s.VY, s.VZ);
  kit::Set_Colour(s.Edge_Colour);
  for (int32_t j = 1; j < g.M; ++j)
    for (int32_t i = 1; i < g.N; ++i) {
      // With N = 4 the first facet joins vertices 1, 2, 6 and 5.
      const int32_t k = (j - 1) * g.N + i;
      kit::Model3D_Facet({k, k + 1, k + g.N + 1, k + g.N, k}, 1);
    }
  const double base = -e.H / 3, t = 0.01;
  Bar({-e.W / 2, base, e.D / 2 + 0.05}, {e.W / 2, base, e.D / 2 + 0.05}, t);
  Bar({e.W / 2 + 0.05, base, -e.D / 2}, {e.W / 2 + 0.05, base, e.D / 2}, t);
  const std::array<int32_t, 6> materials{s.Model_Colour,        kit::Rgb(30, 212, 192), kit::Rgb(192, 0, 0),
                                         kit::Rgb(0, 192, 0),   kit::Rgb(0, 0, 192),    kit::Rgb(0, 0, 0)};
  for (int32_t m = 1; m <= 6; ++m) kit::Model3D_Material(m, materials[static_cast<std::size_t>(m - 1)]);
}

// Gives five labels, or none for an empty grid. The first axis is interpolated between the end
// abscissas, not read from the points between them.
std::vector<std::string> Model3D_Axis_Labels(const Profiles_Grid_Type& g, bool first_axis) {
  if (g.N < 1 || g.M < 1) return {};
  if (first_axis) {
    const float a = g.X.front(), b = g.X.back();
    return {Label(a), Label(a + 0.25f * (b - a)), Label(a + 0.5f * (b - a)), Label(a + 0.75f * (b - a)), Label(b)};
  }
  const auto l = [&](int32_t j) { return Label(g.L[static_cast<std::size_t>(std::max(j, 1) - 1)]); };
  if (g.M <= 4) return {l(g.M), "", "", "", l(1)};
  // Integer division picks the patterns: M = 10 gives 10, 7, 5, 2 and 1.
  return {l(g.M), l(3 * g.M / 4), l(g.M / 2), l(g.M / 4), l(1)};
}

void Draw_Model3D_Labels(const Zorvek_Type& z) {
  const Model3D_State_Type& s = z.Model3D;
  const Profiles_Grid_Type& g = z.Grid;
  if (g.N < 2 || g.M < 2 || !kit::Make_GL_Font(102, 0.1)) return;
  const Extent e = Extent_Of(s);
  const double base = -e.H / 3;
  // The camera of the model's view: the same perspective and eye.
  int32_t width = 0, height = 0;
  kit::GL_Size(s.View, width, height);
  double reach = 0.0;
  for (std::size_t i = 0; i < s.VX.size(); ++i) reach = std::max<double>(reach, std::hypot(s.VX[i], s.VY[i], s.VZ[i]));
  // The near plane is a fraction of this distance and must stay above zero even with the eye at
  // the origin.
  const double distance = std::max(std::hypot(s.Eye[0], s.Eye[1], s.Eye[2]), 1e-6);
  // The attribute stack does not hold the matrices, so both are pushed separately below.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(kit::Model3D_Field_Of_View, double(std::max(width, 1)) / std::max(height, 1), distance / 100.0,
                 2.0 * (distance + reach + 2.0));
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  gluLookAt(s.Eye[0], s.Eye[1], s.Eye[2], 0, 0, 0, 0, 1, 0);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glColor3f(0.0f, 0.0f, 0.0f);
  // OpenGL applies these steps last to first: the text is centred in its unscaled width, scaled,
  // laid flat on the base, turned about the vertical and moved into place.
  const auto text = [](const std::string& t, double x, double y, double zz, std::array<double, 3> size, double turn) {
    if (t.empty()) return;
    glPushMatrix();
    glTranslated(x, y, zz);
    glRotated(turn, 0, 1, 0);
    glRotated(-90, 1, 0, 0);
    glScaled(size[0], size[1], size[2]);
    glTranslated(-0.5 * kit::GL_Text_Width(t), 0, 0);
    kit::Draw_GL_Text(t);
    glPopMatrix();
  };
  const std::vector<std::string> first = Model3D_Axis_Labels(g, true), second = Model3D_Axis_Labels(g, false);
  // The size check at the top ensures that both lists hold five entries.
  for (std::size_t q = 0; q < 5; ++q) {
    text(first[q], -e.W / 2 + q * e.W / 4, base, e.D / 2 + 0.25, {0.05, 0.12, 0.08}, 0);
    text(second[q], e.W / 2 + 0.35, base, -e.D / 2 + q * e.D / 4, {0.05, 0.12, 0.08}, 90);
  }
  text(orvl::Trim_Text(g.X_Title), 0, base, e.D / 2 + 0.6, {0.08, 0.15, 0.10}, 0);
  text(orvl::Trim_Text(g.Y_Title), e.W / 2 + 0.8, base, 0, {0.08, 0.15, 0.10}, 90);
  // Each matrix is popped in its own mode; glPopAttrib comes last to bring back the caller's
  // matrix mode.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}

}  // namespace zv
