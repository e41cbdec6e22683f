// kit/gl/text_3d.cpp
// 3-D text: the outlines of a DejaVu font read with FreeType, flattened, tessellated with
// GLU into the faces of each glyph and extruded into its sides; each view compiles them
// into display lists of its own, one per character 32-255.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <filesystem>

#include "kit/gl/gl_state.hpp"
#include "kit/system.hpp"
#include "kit/texts.hpp"

namespace kit::gl {

namespace {

// Turns characters into solid letters in two stages that meet in the mesh cache of Gl().
// Font_Meshes runs each glyph through FreeType, whose callbacks fill a Contour_Builder, and
// Tessellate makes face triangles and side outlines from it. Make_GL_Font then records those
// meshes in the current view's display lists, and Draw_GL_Text calls the lists in text order, each
// one moving the matrix on by its glyph's advance. Lengths, the depth included, are in em, so the
// caller's scaling sets the size. Indices into the meshes and the lists both count from 0 at
// First_Char.
constexpr int32_t First_Char = 32, Last_Char = 255;
// At this size FreeType's steps of 1/64 pixel come to 1/131072 em, so rounding does not show in
// the outlines.
constexpr int Em = 2048;          // outline units a glyph is loaded at
constexpr int Curve_Steps = 8;    // line pieces of each curve

// Collects one glyph's outline in em. Pen is the end of the last segment, which the curve
// callbacks need as their start, since FreeType passes them just the control points and the end.
struct Contour_Builder {
  std::vector<std::vector<std::array<double, 2>>> Contours;
  std::array<double, 2> Pen{};
};

// FreeType gives 26.6 fixed point, 64 units a pixel, at Em pixels an em: x = 65536 becomes 65536 /
// 2048 / 64 = 0.5 em.
std::array<double, 2> Point(const FT_Vector* v) { return {v->x / double(Em) / 64.0, v->y / double(Em) / 64.0}; }

// Opens a new contour, so it has to come before any line or curve, which append to
// Contours.back(). Returning 0 from these callbacks tells FreeType to go on.
int Move(const FT_Vector* to, void* user) {
  auto* b = static_cast<Contour_Builder*>(user);
  b->Contours.emplace_back();
  b->Pen = Point(to);
  b->Contours.back().push_back(b->Pen);
  return 0;
}
int Line(const FT_Vector* to, void* user) {
  auto* b = static_cast<Contour_Builder*>(user);
  b->Pen = Point(to);
  b->Contours.back().push_back(b->Pen);
  return 0;
}
int Conic(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* b = static_cast<Contour_Builder*>(user);
  const auto p0 = b->Pen, p1 = Point(control), p2 = Point(to);
  // Starts at 1 because the start point is already in the contour. From (0, 0) with control (1, 1)
  // to (2, 0), step 4 has t = 0.5 and gives (1, 0.5); step 8 lands on the end point.
  for (int i = 1; i <= Curve_Steps; ++i) {
    const double t = double(i) / Curve_Steps, u = 1.0 - t;
    b->Contours.back().push_back({u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
                                  u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]});
  }
  b->Pen = p2;
  return 0;
}
int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* b = static_cast<Contour_Builder*>(user);
  const auto p0 = b->Pen, p1 = Point(c1), p2 = Point(c2), p3 = Point(to);
  for (int i = 1; i <= Curve_Steps; ++i) {
    const double t = double(i) / Curve_Steps, u = 1.0 - t;
    b->Contours.back().push_back(
        {u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
         u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]});
  }
  b->Pen = p3;
  return 0;
}

// What GLU's tessellator hands back: triangles in any of its three primitive kinds.
struct Tess_Output {
  // Borrowed from the mesh being built; it must be set before the tessellation starts.
  std::vector<float>* Face = nullptr;
  GLenum Kind = GL_TRIANGLES;
  // Vertices since the last Tess_Begin; Flush empties it, so each primitive starts with none.
  std::vector<std::array<float, 2>> Run;
  // GLU keeps the addresses of these points until the polygon ends. Each has its own allocation,
  // so growth of the vector does not move them.
  std::vector<std::unique_ptr<std::array<double, 3>>> Extra;  // points made at crossings
  // Rewrites the collected run as separate triangles of six floats each, the layout Compile_Glyph
  // steps through. Leftover vertices that make no full triangle are dropped.
  void Flush() {
    const std::size_t n = Run.size();
    auto put = [&](std::size_t i) {
      Face->push_back(Run[i][0]);
      Face->push_back(Run[i][1]);
    };
    if (Kind == GL_TRIANGLES) {
      for (std::size_t i = 0; i + 2 < n; i += 3) put(i), put(i + 1), put(i + 2);
    } else if (Kind == GL_TRIANGLE_FAN) {
      for (std::size_t i = 1; i + 1 < n; ++i) put(0), put(i), put(i + 1);
    } else if (Kind == GL_TRIANGLE_STRIP) {
      for (std::size_t i = 0; i + 2 < n; ++i) {
        // Every second triangle of a strip runs the other way round, so its first two corners are
        // swapped: vertices 0 1 2 3 give (0, 1, 2) and (2, 1, 3), both with the same winding.
        if (i % 2 == 0) put(i), put(i + 1), put(i + 2);
        else put(i + 1), put(i), put(i + 2);
      }
    }
    Run.clear();
  }
};

void GLAPIENTRY Tess_Begin(GLenum kind, void* data) { static_cast<Tess_Output*>(data)->Kind = kind; }
// The vertex is either a point handed to gluTessVertex or one made by Tess_Combine; both are three
// doubles, of which z is 0 and is dropped.
void GLAPIENTRY Tess_Vertex(void* vertex, void* data) {
  const auto* v = static_cast<const double*>(vertex);
  static_cast<Tess_Output*>(data)->Run.push_back({static_cast<float>(v[0]), static_cast<float>(v[1])});
}
void GLAPIENTRY Tess_End(void* data) { static_cast<Tess_Output*>(data)->Flush(); }
// Called where contours cross or points merge. The weights are ignored because a vertex carries
// nothing but its position.
void GLAPIENTRY Tess_Combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
  auto* o = static_cast<Tess_Output*>(data);
  o->Extra.push_back(std::make_unique<std::array<double, 3>>(std::array<double, 3>{coords[0], coords[1], coords[2]}));
  *out = o->Extra.back()->data();
}
void GLAPIENTRY Tess_Edge(GLboolean, void*) {}  // asks for plain triangles

// Builds the faces with GLU and the sides straight from the contours. The sides rely on the
// contours' direction, which clockwise_fill describes, while the faces rely on the winding rule.
Glyph_Mesh Tessellate(const Contour_Builder& outline, double advance, bool even_odd, bool clockwise_fill) {
  Glyph_Mesh mesh;
  mesh.Advance = advance;
  std::vector<std::vector<std::array<double, 3>>> points;
  for (const auto& contour : outline.Contours) {
    std::vector<std::array<double, 3>> p;
    for (const auto& q : contour) {
      // Points closer than 1e-9 em to the one before are dropped, as an edge of no length would
      // have no direction to take a normal from. The loop below does the same for a last point
      // that closes onto the first.
      if (p.empty() || std::hypot(q[0] - p.back()[0], q[1] - p.back()[1]) > 1e-9) p.push_back({q[0], q[1], 0.0});
    }
    while (p.size() > 1 && std::hypot(p.front()[0] - p.back()[0], p.front()[1] - p.back()[1]) < 1e-9) p.pop_back();
    if (p.size() >= 3) points.push_back(std::move(p));
  }
  // A blank ends here with its advance alone. Its empty Side_Starts makes Compile_Glyph draw no
  // sides.
  if (points.empty()) return mesh;
  Tess_Output out;
  out.Face = &mesh.Face;
  GLUtesselator* tess = gluNewTess();
  using Callback = void(GLAPIENTRY*)();
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(Tess_Begin));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(Tess_Vertex));
  gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(Tess_End));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(Tess_Combine));
  // The callback does nothing, but its being registered matters: GLU then breaks fans and strips
  // up, as edge flags apply to separate triangles.
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(Tess_Edge));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, even_odd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
  // Fixes the plane, so GLU need not work it out from the points, and makes the triangles run
  // counter-clockwise seen from +z, matching the front normal in Compile_Glyph.
  gluTessNormal(tess, 0.0, 0.0, 1.0);
  gluTessBeginPolygon(tess, &out);
  for (auto& contour : points) {
    gluTessBeginContour(tess);
    // The second q.data() is the pointer GLU hands back to Tess_Vertex later, so q must be a
    // reference and points must not change before gluTessEndPolygon.
    for (auto& q : contour) gluTessVertex(tess, q.data(), q.data());
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  // Sides: each contour's edges with normals away from the filled side, which lies on the
  // right of an edge where outer contours run clockwise (TrueType), on its left otherwise.
  const double turn = clockwise_fill ? 1.0 : -1.0;
  for (const auto& contour : points) {
    mesh.Side_Starts.push_back(static_cast<int32_t>(mesh.Side.size() / 4));
    const std::size_t n = contour.size();
    // Goes one past the end to store the first point again, which closes the outline: a square
    // gives 5 records and thereby 4 quads.
    for (std::size_t i = 0; i <= n; ++i) {
      const auto& a = contour[i % n];
      const auto& b = contour[(i + 1) % n];
      // The edge turned a quarter. With clockwise contours an edge going up, (0, 1), gets the
      // normal (-1, 0), to its left and away from the fill on its right.
      double nx = -turn * (b[1] - a[1]), ny = turn * (b[0] - a[0]);
      const double length = std::hypot(nx, ny);
      if (length > 0) nx /= length, ny /= length;
      mesh.Side.insert(mesh.Side.end(), {static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(nx),
                                         static_cast<float>(ny)});
    }
  }
  // A closing entry, so that contour c runs from Side_Starts[c] up to Side_Starts[c + 1] for the
  // last contour too.
  mesh.Side_Starts.push_back(static_cast<int32_t>(mesh.Side.size() / 4));
  return mesh;
}

// Issues the GL calls of one glyph, to be recorded in an open display list. The front lies at z =
// 0 and the back at -depth; a depth of 0 leaves the front alone.
void Compile_Glyph(const Glyph_Mesh& mesh, double depth) {
  const auto d = static_cast<float>(depth);
  glBegin(GL_TRIANGLES);
  glNormal3f(0.0f, 0.0f, 1.0f);
  for (std::size_t i = 0; i + 5 < mesh.Face.size(); i += 6) {
    glVertex3f(mesh.Face[i], mesh.Face[i + 1], 0.0f);
    glVertex3f(mesh.Face[i + 2], mesh.Face[i + 3], 0.0f);
    glVertex3f(mesh.Face[i + 4], mesh.Face[i + 5], 0.0f);
  }
  if (d > 0.0f) {
    glNormal3f(0.0f, 0.0f, -1.0f);  // the back face, wound the other way
    for (std::size_t i = 0; i + 5 < mesh.Face.size(); i += 6) {
      glVertex3f(mesh.Face[i], mesh.Face[i + 1], -d);
      glVertex3f(mesh.Face[i + 4], mesh.Face[i + 5], -d);
      glVertex3f(mesh.Face[i + 2], mesh.Face[i + 3], -d);
    }
  }
  glEnd();
  if (d > 0.0f) {
    for (std::size_t c = 0; c + 1 < mesh.Side_Starts.size(); ++c) {
      glBegin(GL_QUADS);
      // Stops one record early, since each quad joins record k to k + 1 and must not reach into
      // the next contour.
      for (int32_t k = mesh.Side_Starts[c]; k + 1 < mesh.Side_Starts[c + 1]; ++k) {
        const float* a = &mesh.Side[static_cast<std::size_t>(k) * 4];
        const float* b = a + 4;
        glNormal3f(a[2], a[3], 0.0f);
        glVertex3f(a[0], a[1], 0.0f);
        glVertex3f(a[0], a[1], -d);
        glVertex3f(b[0], b[1], -d);
        glVertex3f(b[0], b[1], 0.0f);
      }
      glEnd();
    }
  }
  // Recorded in the list as well, so calling lists one after another sets the letters side by
  // side. It has to stand outside glBegin and glEnd.
  glTranslated(mesh.Advance, 0.0, 0.0);
}

}  // namespace

std::string Font_File(int32_t font) {
  const std::string folder = "/usr/share/fonts/truetype/dejavu/";
  switch (font) {
    case 101: return folder + "DejaVuSansMono.ttf";
    case 103: return folder + "DejaVuSerif.ttf";
    case 104: return folder + "DejaVuSans-Bold.ttf";
    default: return folder + "DejaVuSans.ttf";
  }
}

// Returns the meshes of a font from the cache or builds them. A failure sets the error text and is
// not cached, so a later call tries the file again.
std::shared_ptr<const std::vector<Glyph_Mesh>> Font_Meshes(int32_t font) {
  Gl_Type& gl = Gl();
  if (const auto it = gl.Meshes.find(font); it != gl.Meshes.end()) return it->second;
  const std::string file = Font_File(font);
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    Set_Kit_Error("the 3-D font cannot be made: FreeType does not start");
    return nullptr;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), 0, &face) != 0 || FT_Set_Char_Size(face, Em * 64, Em * 64, 72, 72) != 0) {
    // The face is still null if the file did not open, but exists if setting the size failed; it
    // is released before its library.
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    Set_Kit_Error("the 3-D font cannot be made: cannot read the font file " + file);
    return nullptr;
  }
  auto meshes = std::make_shared<std::vector<Glyph_Mesh>>();
  FT_Outline_Funcs funcs{};
  funcs.move_to = Move;
  funcs.line_to = Line;
  funcs.conic_to = Conic;
  funcs.cubic_to = Cubic;
  for (int32_t c = First_Char; c <= Last_Char; ++c) {
    Contour_Builder b;
    double advance = 0.0;
    bool even_odd = false, clockwise = true;
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Outline_Decompose(&face->glyph->outline, &funcs, &b);
      advance = face->glyph->advance.x / double(Em) / 64.0;
      even_odd = (face->glyph->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
      clockwise = FT_Outline_Get_Orientation(&face->glyph->outline) == FT_ORIENTATION_TRUETYPE;
    }
    // Pushed even if the glyph did not load, then empty and with advance 0, so that character c
    // stays at index c - First_Char.
    meshes->push_back(Tessellate(b, advance, even_odd, clockwise));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  gl.Meshes[font] = meshes;
  return meshes;
}

}  // namespace kit::gl

namespace kit {

bool Make_GL_Font(int32_t font, double depth) {
  Clear_Kit_Error();
  gl::View_Type* v = gl::Current_View();
  if (!v) return false;
  if (font < 101 || font > 104) {
    Set_Kit_Error("there is no font " + std::to_string(font) + " (fonts 101-104)");
    return false;
  }
  const auto meshes = gl::Font_Meshes(font);
  if (!meshes) return false;
  // The old lists go first, so remaking a font does not pile up lists. If glGenLists then fails,
  // Lists is 0 and the view counts as having no font.
  if (v->Font.Lists != 0) glDeleteLists(v->Font.Lists, gl::Last_Char - gl::First_Char + 1);
  v->Font.Lists = glGenLists(gl::Last_Char - gl::First_Char + 1);
  if (v->Font.Lists == 0) {
    Set_Kit_Error("the 3-D font cannot be made: no display lists left");
    return false;
  }
  v->Font.Font = font;
  v->Font.Depth = std::max(depth, 0.0);
  v->Font.Advance.fill(0.0);
  for (int32_t c = gl::First_Char; c <= gl::Last_Char; ++c) {
    const gl::Glyph_Mesh& mesh = (*meshes)[static_cast<std::size_t>(c - gl::First_Char)];
    v->Font.Advance[static_cast<std::size_t>(c)] = mesh.Advance;
    // GL_COMPILE records without drawing. 'A' (65) goes to list Lists + 33.
    glNewList(v->Font.Lists + static_cast<GLuint>(c - gl::First_Char), GL_COMPILE);
    gl::Compile_Glyph(mesh, v->Font.Depth);
    glEndList();
  }
  return true;
}

bool Draw_GL_Text(const std::string& text) {
  Clear_Kit_Error();
  gl::View_Type* v = gl::Current_View();
  if (!v) return false;
  // A view without a font gets the default one on its first text.
  if (v->Font.Lists == 0 && !Make_GL_Font()) return false;
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  // The glyph lists translate whichever matrix is current, so the model-view has to be selected;
  // the caller's mode is put back at the end. The push and pop undo the advances, so a second text
  // starts where this one did.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  for (const char32_t character : Shown_Characters(text)) {
    const auto c = static_cast<int32_t>(character);
    if (c >= gl::First_Char && c <= gl::Last_Char) glCallList(v->Font.Lists + static_cast<GLuint>(c - gl::First_Char));
  }
  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(mode));
  return true;
}

// Sums the advances in em, without the caller's scaling: "HH" in font 102 gives about 1.504.
// Characters outside the range add nothing, as in drawing. The result is 0 for an empty text and
// also on failure.
double GL_Text_Width(const std::string& text) {
  Clear_Kit_Error();
  const gl::View_Type* v = gl::Current_View();
  if (!v) return 0.0;
  // Before any font is made this measures with 102, without making display lists.
  const int32_t font = v->Font.Lists != 0 ? v->Font.Font : 102;
  const auto meshes = gl::Font_Meshes(font);
  if (!meshes) return 0.0;
  double width = 0.0;
  for (const char32_t character : Shown_Characters(text)) {
    const auto c = static_cast<int32_t>(character);
    if (c >= gl::First_Char && c <= gl::Last_Char) width += (*meshes)[static_cast<std::size_t>(c - gl::First_Char)].Advance;
  }
  return width;
}

}  // namespace kit
