// programs/vantorel/frame.cpp
// The crystal frame every drawn object stands in: the cell with its fractional-to-Cartesian
// matrix, the box of fractional limits that is shown, and the space group; the cell edges
// and the axes with their letters as display lists.
#include <algorithm>
#include <cmath>
#include <limits>

#include "programs/vantorel/vantorel.hpp"

namespace vt {
namespace {

// Keeps the viewer's frame consistent as the cell, the box or the space group is replaced.
// Set_Cell derives the matrices from lengths and angles, recompiles the display lists and then
// refreshes the box centre and scene size, which depend on both cell and box. Without a cell,
// fractional coordinates pass through unchanged, and without a GL context the numbers are still
// kept but no list is made. The setters raise change flags in the frame, and nothing here clears
// them.
constexpr float Deg_To_Rad_sp = 0.017453292f;

// Box_Limits must be set before this runs; the callers here see to that.
void Update_Centre_And_Size(Crystal_Frame_Type& f) {
  const Box_Type& b = *f.Box_Limits;
  f.Box_Centre = Frac_To_Cart(f, {(b[0] + b[1]) / 2.0f, (b[2] + b[3]) / 2.0f, (b[4] + b[5]) / 2.0f});
  std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
  if (f.View_Cell) scale = {f.View_Cell->a, f.View_Cell->b, f.View_Cell->c};
  double size = -std::numeric_limits<double>::infinity();
  // The size is the longest box side measured along the cell edges, with edges of 1 when there is
  // no cell. The default box spans 1.3 each way, so a cell of 5, 5, 10 gives 13.
  for (int i = 0; i < 3; ++i) size = std::max(size, static_cast<double>((b[2 * i + 1] - b[2 * i]) * scale[i]));
  f.Scene_Size = size;
}

// The nine numbers are stored column by column: column j starts at 3 * j. Times reads them the
// same way, so M and U must be filled in that order.
Vec3 Column(const std::array<float, 9>& m, int j) { return {m[3 * j], m[3 * j + 1], m[3 * j + 2]}; }

Vec3 Times(const std::array<float, 9>& m, const Vec3& p) {
  return {m[0] * p[0] + m[3] * p[1] + m[6] * p[2], m[1] * p[0] + m[4] * p[1] + m[7] * p[2],
          m[2] * p[0] + m[5] * p[1] + m[8] * p[2]};
}

void Vertex(const Vec3& p) { glVertex3f(p[0], p[1], p[2]); }

void Compile_Cell_Edges(const View_Cell_Type& c) {
  const Vec3 o{0, 0, 0}, a = Times(c.M, {1, 0, 0}), b = Times(c.M, {0, 1, 0}), cc = Times(c.M, {0, 0, 1});
  const Vec3 ab = Times(c.M, {1, 1, 0}), ac = Times(c.M, {1, 0, 1}), bc = Times(c.M, {0, 1, 1});
  const Vec3 abc = Times(c.M, {1, 1, 1});
  // Each pair joins two corners that differ in one fractional coordinate, which yields the 12
  // edges of the cell once each.
  const std::array<std::array<Vec3, 2>, 12> edges = {{{o, a}, {o, b}, {o, cc}, {a, ab}, {a, ac}, {b, ab}, {b, bc},
                                                      {cc, ac}, {cc, bc}, {ab, abc}, {ac, abc}, {bc, abc}}};
  glNewList(c.Cell_List, GL_COMPILE);
  glBegin(GL_LINES);
  for (const auto& e : edges) {
    Vertex(e[0]);
    Vertex(e[1]);
  }
  glEnd();
  glEndList();
}

void Compile_Axes(Viewer_Type& v) {
  const View_Cell_Type& c = *v.Frame.View_Cell;
  const View_Axes_Type& axes = *v.Frame.View_Axes;
  // The arrow has to exist before glNewList below, since its own compiling opens a list and GL
  // does not allow one list to be opened inside another.
  if (v.Glyphs.Axis_Arrow == 0) Make_Axis_Arrow_List(v);
  if (!v.Axes_Font_Made) v.Axes_Font_Made = kit::Make_GL_Font(102, 0.1);
  const std::array<Rgba, 3> colours = {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}};
  const std::array<const char*, 3> letters = {"a", "b", "c"};
  glNewList(axes.Axes_List, GL_COMPILE);
  for (int i = 0; i < 3; ++i) {
    // Columns of U are the cell edge directions at unit length, so the arrows have the same length
    // whatever the cell's size.
    const Vec3 u = Column(c.U, i);
    const Vec3 vi{u[0] * axes.Arrow_Length, u[1] * axes.Arrow_Length, u[2] * axes.Arrow_Length};
    const Vec3 d = Direction_Angles(vi);
    glPushMatrix();
    // GL applies the last transform first: the arrow, lying from -0.5 to 0.5, is shifted to start
    // at 0, stretched along x by d[0], tilted towards z by d[2] and then turned about z by d[1].
    glRotatef(d[1], 0, 0, 1);
    glRotatef(-d[2], 0, 1, 0);
    glScalef(d[0], 0.7f, 0.7f);
    glTranslatef(0.5f, 0, 0);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, colours[i].data());
    glCallList(v.Glyphs.Axis_Arrow);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(vi[0], vi[1], vi[2]);
    glColor3f(colours[i][0], colours[i][1], colours[i][2]);
    // The a axis lies along x by the way U is built, so its letter needs no turning.
    if (i > 0) {
      glRotatef(d[1], 0, 0, 1);
      glRotatef(-d[2], 0, 1, 0);
    }
    glScalef(1.5f, 1.5f, 1.5f);
    if (v.Axes_Font_Made) kit::Draw_GL_Text(letters[i]);
    glPopMatrix();
  }
  glEndList();
}

}  // namespace

void Make_Cell_Lists(Viewer_Type& v) {
  if (!v.Gl_On || !v.Frame.View_Cell) return;
  View_Cell_Type& c = *v.Frame.View_Cell;
  // A list name is requested once and then reused; compiling into it again replaces the old
  // contents.
  if (c.Cell_List == 0) c.Cell_List = glGenLists(1);
  if (v.Frame.View_Axes->Axes_List == 0) v.Frame.View_Axes->Axes_List = glGenLists(1);
  Compile_Cell_Edges(c);
  Compile_Axes(v);
}

void Drop_Cell(Viewer_Type& v) {
  Crystal_Frame_Type& f = v.Frame;
  // The lists are deleted before the reset, because their names are stored in the objects being
  // dropped. Cell and axes go together, as Set_Cell creates them together.
  if (v.Gl_On) {
    if (f.View_Cell && f.View_Cell->Cell_List != 0) glDeleteLists(f.View_Cell->Cell_List, 1);
    if (f.View_Axes && f.View_Axes->Axes_List != 0) glDeleteLists(f.View_Axes->Axes_List, 1);
  }
  f.View_Cell.reset();
  f.View_Axes.reset();
  f.Cell_Changed = true;
}

void Set_Cell(Viewer_Type& v, const std::array<float, 3>& lengths, const std::array<float, 3>& angles) {
  Crystal_Frame_Type& f = v.Frame;
  if (!f.Box_Limits) Set_Default_Box(v);
  // Written as a negated test so that NaN is refused along with zero and negative values. A
  // refused call leaves the former cell in place.
  for (int i = 0; i < 3; ++i)
    if (!(lengths[i] > 0.0f) || !(angles[i] > 0.0f)) return;
  // An existing cell is overwritten field by field instead of being created anew, which keeps its
  // list name.
  if (!f.View_Cell) {
    f.View_Cell.emplace();
    f.View_Axes.emplace();
  }
  View_Cell_Type& c = *f.View_Cell;
  c.a = lengths[0], c.b = lengths[1], c.c = lengths[2];
  c.alpha = angles[0], c.beta = angles[1], c.gamma = angles[2];
  const float ca = std::cos(c.alpha * Deg_To_Rad_sp), cb = std::cos(c.beta * Deg_To_Rad_sp);
  const float cg = std::cos(c.gamma * Deg_To_Rad_sp), sg = std::sin(c.gamma * Deg_To_Rad_sp);
  // An angle set with no real volume is kept as given: the root of a negative number is NaN.
  c.Volume = c.a * c.b * c.c * std::sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg);
  const float w = (ca - cb * cg) / sg;
  // Puts a along x and b in the xy plane. With a = b = 3, c = 5, alpha = beta = 90 and gamma =
  // 120, the volume is about 38.97 and the columns come to (3, 0, 0), (-1.5, 2.598, 0) and (0, 0,
  // 5).
  c.M = {c.a, 0, 0, c.b * cg, c.b * sg, 0, c.c * cb, c.c * w, c.Volume / (c.a * c.b * sg)};
  c.U = {1, 0, 0, cg, sg, 0, cb, w, c.Volume / (c.a * c.b * c.c * sg)};
  Make_Cell_Lists(v);
  f.Cell_Changed = true;
  // Has to follow the new M, through which the box centre is converted.
  Update_Centre_And_Size(f);
}

void Set_Box_Limits(Viewer_Type& v, float xmin, float xmax, float ymin, float ymax, float zmin, float zmax) {
  v.Frame.Box_Limits = Box_Type{xmin, xmax, ymin, ymax, zmin, zmax};
  v.Frame.Box_Changed = true;
  Update_Centre_And_Size(v.Frame);
}

void Set_Default_Box(Viewer_Type& v) {
  v.Frame.Box_Limits = Box_Type{-0.15f, 1.15f, -0.15f, 1.15f, -0.15f, 1.15f};
  Update_Centre_And_Size(v.Frame);
}

Vec3 Frac_To_Cart(const Crystal_Frame_Type& f, const Vec3& p) {
  if (!f.View_Cell) return p;
  return Times(f.View_Cell->M, p);
}

void Frac_To_Cart_List(const Crystal_Frame_Type& f, int32_t count, const std::vector<Vec3>& fractional,
                       std::vector<Vec3>& cartesian) {
  // A negative count becomes 0 and one beyond the input is cut to its size, so the output can be
  // shorter than count.
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 0)), fractional.size());
  cartesian.resize(n);
  for (std::size_t i = 0; i < n; ++i) cartesian[i] = Frac_To_Cart(f, fractional[i]);
}

Cell_Range_Type Cell_Range(float lo, float hi, int32_t first, int32_t last) {
  const auto whole = [](float x) {
    if (!std::isfinite(x)) return x > 0 ? Max_Cell_Translation : -Max_Cell_Translation;
    // Clamping comes before the cast, since converting a float outside the int32_t range is
    // undefined. Infinities were already mapped to the limits above.
    return static_cast<int32_t>(std::clamp(std::trunc(x), -1.0f * Max_Cell_Translation, 1.0f * Max_Cell_Translation));
  };
  if (std::isnan(lo) || std::isnan(hi)) return {};
  // Truncation goes towards zero, and first and last then widen the range: limits -0.15 and 1.15
  // with first -1 and last 1 give -1 to 2.
  return {std::max(whole(lo) + first, -Max_Cell_Translation), std::min(whole(hi) + last, Max_Cell_Translation)};
}

bool Inside_Box(Viewer_Type& v, const Vec3& p) {
  if (!v.Frame.Box_Limits) Set_Default_Box(v);
  const Box_Type& b = *v.Frame.Box_Limits;
  // Both limits belong to the box, and a NaN coordinate fails the test. The viewer is not const
  // because the first query may have to create the default box.
  return b[0] <= p[0] && p[0] <= b[1] && b[2] <= p[1] && p[1] <= b[3] && b[4] <= p[2] && p[2] <= b[5];
}

void Set_Group_From_Symbol(Viewer_Type& v, const std::string& symbol, const std::vector<orvl::Sym_Op_Type>* operators,
                           bool fixed) {
  Crystal_Frame_Type& f = v.Frame;
  if (!f.View_Space_Group) f.View_Space_Group = std::make_unique<orvl::Space_Group_Type>();
  // A null pointer selects the lookup by symbol alone, in which case fixed has no effect; an empty
  // but non-null vector still takes the operator branch.
  if (operators) {
    orvl::Set_SpaceGroup(symbol, *f.View_Space_Group, std::span<const orvl::Sym_Op_Type>(*operators),
                         fixed ? "FIX" : "GEN");
  } else {
    orvl::Set_SpaceGroup(symbol, *f.View_Space_Group);
  }
  f.Group_Changed = true;
}

void Set_Group_P1(Viewer_Type& v) { Set_Group_From_Symbol(v, "P 1"); }

}  // namespace vt
