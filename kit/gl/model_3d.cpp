// kit/gl/model_3d.cpp
// The kit's 3-D model: vertices, quad and triangle facets with materials, the eye, the
// light and the current transform, drawn in the current view with one of six render
// methods from vertex arrays made once after each change of the model.
#include <algorithm>
#include <cmath>

#include "kit/gl/gl_state.hpp"
#include "kit/system.hpp"

namespace kit::gl {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int32_t Grey = 160 + 256 * 160 + 65536 * 160;

Model_Type3D& Model() { return Gl().Model; }

void Changed(Model_Type3D& m) {
  m.Arrays.Valid = false;
  m.Arrays.Flat_Valid = false;
}

void Normalise(float* n) {
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length > 0.0f) n[0] /= length, n[1] /= length, n[2] /= length;
}

// Two triangles of a quad (0 1 2, 0 2 3), one of a triangle.
template <typename Put>
void Triangles_Of(const Facet_Type& f, Put put) {
  put(f.Vertices[0], f.Vertices[1], f.Vertices[2]);
  if (f.Count == 4) put(f.Vertices[0], f.Vertices[2], f.Vertices[3]);
}

void Make_Shared(Model_Type3D& m) {
  Model_Arrays& a = m.Arrays;
  const std::size_t n = m.X.size();
  a.Positions.resize(3 * n);
  a.Normals.assign(3 * n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    a.Positions[3 * i] = m.X[i];
    a.Positions[3 * i + 1] = m.Y[i];
    a.Positions[3 * i + 2] = m.Z[i];
  }
  a.Triangles.clear();
  a.Edges.clear();
  a.Edges.reserve(m.Facets.size() * 8);
  for (const Facet_Type& f : m.Facets) {
    // Newell's normal grows with the facet's area: larger facets weigh more.
    const std::array<float, 3> normal = Facet_Normal(m, f);
    for (int32_t k = 0; k < f.Count; ++k) {
      float* to = &a.Normals[3 * static_cast<std::size_t>(f.Vertices[static_cast<std::size_t>(k)])];
      to[0] += normal[0], to[1] += normal[1], to[2] += normal[2];
      a.Edges.push_back(static_cast<uint32_t>(f.Vertices[static_cast<std::size_t>(k)]));
      a.Edges.push_back(static_cast<uint32_t>(f.Vertices[static_cast<std::size_t>((k + 1) % f.Count)]));
    }
    std::vector<uint32_t>& t = a.Triangles[f.Material];
    Triangles_Of(f, [&t](int32_t p, int32_t q, int32_t r) {
      t.insert(t.end(), {static_cast<uint32_t>(p), static_cast<uint32_t>(q), static_cast<uint32_t>(r)});
    });
  }
  for (std::size_t i = 0; i < n; ++i) Normalise(&a.Normals[3 * i]);
  a.Valid = true;
}

void Make_Flat(Model_Type3D& m) {
  Model_Arrays& a = m.Arrays;
  a.Flat_Positions.clear();
  a.Flat_Triangles.clear();
  a.Flat_Positions.reserve(m.Facets.size() * 12);
  a.Flat_Triangles.reserve(m.Facets.size() * 6);
  for (const Facet_Type& f : m.Facets) {
    const auto base = static_cast<uint32_t>(a.Flat_Positions.size() / 3);
    for (int32_t k = 0; k < f.Count; ++k) {
      const auto v = static_cast<std::size_t>(f.Vertices[static_cast<std::size_t>(k)]);
      a.Flat_Positions.insert(a.Flat_Positions.end(), {m.X[v], m.Y[v], m.Z[v]});
    }
    a.Flat_Triangles.insert(a.Flat_Triangles.end(), {base, base + 1, base + 2});
    if (f.Count == 4) a.Flat_Triangles.insert(a.Flat_Triangles.end(), {base, base + 2, base + 3});
  }
  a.Flat_Valid = true;
}

int32_t Material_Colour(const Model_Type3D& m, int32_t material);

// Flat shading: each facet in one colour, lit at its centre as the fixed pipeline lights a
// vertex there (global ambient 0.2, a white point light, the material as ambient and
// diffuse colour), both sides alike.
void Light_Facets(Model_Type3D& m) {
  Model_Arrays& a = m.Arrays;
  a.Flat_Colours.resize(a.Flat_Positions.size() / 3 * 4);
  const std::array<float, 16>& t = m.Transform;
  const auto apply = [&t](const double p[3], double w, double out[3]) {
    for (int r = 0; r < 3; ++r) {
      out[r] = t[static_cast<std::size_t>(r)] * p[0] + t[static_cast<std::size_t>(4 + r)] * p[1] +
               t[static_cast<std::size_t>(8 + r)] * p[2] + w * t[static_cast<std::size_t>(12 + r)];
    }
  };
  std::size_t corner = 0;
  for (const Facet_Type& f : m.Facets) {
    const std::array<float, 3> n = Facet_Normal(m, f);
    double centre[3] = {0, 0, 0};
    for (int32_t k = 0; k < f.Count; ++k) {
      const auto v = static_cast<std::size_t>(f.Vertices[static_cast<std::size_t>(k)]);
      centre[0] += m.X[v] / double(f.Count), centre[1] += m.Y[v] / double(f.Count), centre[2] += m.Z[v] / double(f.Count);
    }
    const double n_model[3] = {n[0], n[1], n[2]};
    double c[3], normal[3];
    apply(centre, 1.0, c);
    apply(n_model, 0.0, normal);
    double l[3] = {m.Light[0] - c[0], m.Light[1] - c[1], m.Light[2] - c[2]};
    const double ln = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    const double nn = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    double diffuse = 0.0;
    if (ln > 0.0 && nn > 0.0) {
      diffuse = (l[0] * normal[0] + l[1] * normal[1] + l[2] * normal[2]) / (ln * nn);
      // The side the eye sees is lit, as with two-sided lighting.
      const double e[3] = {m.Eye[0] - c[0], m.Eye[1] - c[1], m.Eye[2] - c[2]};
      if (e[0] * normal[0] + e[1] * normal[1] + e[2] * normal[2] < 0.0) diffuse = -diffuse;
    }
    const double k = 0.2 + std::max(0.0, diffuse);
    const int32_t rgb = Material_Colour(m, f.Material);
    const uint8_t colour[4] = {static_cast<uint8_t>(std::lround(std::min(1.0, (rgb & 255) / 255.0 * k) * 255)),
                               static_cast<uint8_t>(std::lround(std::min(1.0, ((rgb >> 8) & 255) / 255.0 * k) * 255)),
                               static_cast<uint8_t>(std::lround(std::min(1.0, ((rgb >> 16) & 255) / 255.0 * k) * 255)),
                               255};
    for (int32_t j = 0; j < f.Count; ++j, ++corner) std::copy(colour, colour + 4, &a.Flat_Colours[corner * 4]);
  }
}

void Colour(int32_t rgb) {
  glColor3ub(static_cast<GLubyte>(rgb & 255), static_cast<GLubyte>((rgb >> 8) & 255),
             static_cast<GLubyte>((rgb >> 16) & 255));
}

int32_t Material_Colour(const Model_Type3D& m, int32_t material) {
  const auto it = m.Materials.find(material);
  return it == m.Materials.end() ? Grey : it->second;
}

void Draw_Triangles(const Model_Type3D& m, const std::vector<float>& positions, const std::vector<float>* normals,
                    const std::map<int32_t, std::vector<uint32_t>>& by_material, bool coloured) {
  if (positions.empty()) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions.data());
  if (normals) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, normals->data());
  }
  for (const auto& [material, triangles] : by_material) {
    if (coloured) Colour(Material_Colour(m, material));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(triangles.size()), GL_UNSIGNED_INT, triangles.data());
  }
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void Draw_Edges(const Model_Type3D& m) {
  if (m.Arrays.Edges.empty()) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, m.Arrays.Positions.data());
  glDrawElements(GL_LINES, static_cast<GLsizei>(m.Arrays.Edges.size()), GL_UNSIGNED_INT, m.Arrays.Edges.data());
  glDisableClientState(GL_VERTEX_ARRAY);
}

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The camera: perspective over the view, the eye looking at the target with +y up (+z up
// when the eye looks along y).
void Set_Camera(const Model_Type3D& m, int32_t width, int32_t height) {
  double reach = 0.0;  // how far the model extends from the target
  for (std::size_t i = 0; i < m.X.size(); ++i) {
    reach = std::max(reach, Distance({m.X[i], m.Y[i], m.Z[i]}, m.Target));
  }
  const double distance = std::max(Distance(m.Eye, m.Target), 1e-6);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(Model3D_Field_Of_View, double(std::max(width, 1)) / std::max(height, 1), distance / 100.0,
                 2.0 * (distance + reach));
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const double dx = m.Target[0] - m.Eye[0], dy = m.Target[1] - m.Eye[1], dz = m.Target[2] - m.Eye[2];
  const bool along_y = std::hypot(dx, dz) < 1e-9 * std::max(std::fabs(dy), 1e-300);
  gluLookAt(m.Eye[0], m.Eye[1], m.Eye[2], m.Target[0], m.Target[1], m.Target[2], 0.0, along_y ? 0.0 : 1.0,
            along_y ? -1.0 : 0.0);
}

void Set_Light(const Model_Type3D& m, bool specular) {
  const GLfloat position[4] = {static_cast<GLfloat>(m.Light[0]), static_cast<GLfloat>(m.Light[1]),
                               static_cast<GLfloat>(m.Light[2]), 1.0f};
  const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f}, black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glLightfv(GL_LIGHT0, GL_AMBIENT, black);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular ? white : black);
  glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1.0f);
  glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.0f);
  glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.0f);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? white : black);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 40.0f);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_NORMALIZE);
}

void Draw_Model(Model_Type3D& m, Render_Method method, const View_Type& v) {
  if (!m.Arrays.Valid) Make_Shared(m);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glViewport(0, 0, v.Width, v.Height);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Set_Camera(m, v.Width, v.Height);
  const bool lit = method == Render_Method::Gouraud || method == Render_Method::Phong;  // flat: by facet, below
  if (lit) Set_Light(m, method == Render_Method::Phong);
  else glDisable(GL_LIGHTING);
  glMultMatrixf(m.Transform.data());
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  switch (method) {
    case Render_Method::Wireframe:
      Colour(Current_Colour());
      Draw_Edges(m);
      break;
    case Render_Method::Hidden_Lines: {
      // The facets in the clear colour hide what lies behind them; the edges come on top.
      GLfloat clear[4] = {1, 1, 1, 1};
      glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
      glColor3f(clear[0], clear[1], clear[2]);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(1.0f, 1.0f);
      Draw_Triangles(m, m.Arrays.Positions, nullptr, m.Arrays.Triangles, false);
      glDisable(GL_POLYGON_OFFSET_FILL);
      Colour(Current_Colour());
      Draw_Edges(m);
      break;
    }
    case Render_Method::Solid_Unlit:
      glShadeModel(GL_FLAT);
      Draw_Triangles(m, m.Arrays.Positions, nullptr, m.Arrays.Triangles, true);
      break;
    case Render_Method::Flat:
      if (!m.Arrays.Flat_Valid) Make_Flat(m);
      Light_Facets(m);
      glShadeModel(GL_FLAT);
      if (!m.Arrays.Flat_Positions.empty()) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, m.Arrays.Flat_Positions.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, m.Arrays.Flat_Colours.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m.Arrays.Flat_Triangles.size()), GL_UNSIGNED_INT,
                       m.Arrays.Flat_Triangles.data());
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
      }
      break;
    case Render_Method::Gouraud:
    case Render_Method::Phong:
      glShadeModel(GL_SMOOTH);
      Draw_Triangles(m, m.Arrays.Positions, &m.Arrays.Normals, m.Arrays.Triangles, true);
      break;
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();
}

std::array<float, 16> Multiply(const std::array<float, 16>& a, const std::array<float, 16>& b) {
  std::array<float, 16> c{};
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += double(a[static_cast<std::size_t>(k * 4 + row)]) * b[static_cast<std::size_t>(col * 4 + k)];
      c[static_cast<std::size_t>(col * 4 + row)] = static_cast<float>(s);
    }
  }
  return c;
}

}  // namespace

std::array<float, 3> Facet_Normal(const Model_Type3D& m, const Facet_Type& f) {
  double n[3] = {0.0, 0.0, 0.0};
  for (int32_t k = 0; k < f.Count; ++k) {
    const auto a = static_cast<std::size_t>(f.Vertices[static_cast<std::size_t>(k)]);
    const auto b = static_cast<std::size_t>(f.Vertices[static_cast<std::size_t>((k + 1) % f.Count)]);
    n[0] += (double(m.Y[a]) - m.Y[b]) * (double(m.Z[a]) + m.Z[b]);
    n[1] += (double(m.Z[a]) - m.Z[b]) * (double(m.X[a]) + m.X[b]);
    n[2] += (double(m.X[a]) - m.X[b]) * (double(m.Y[a]) + m.Y[b]);
  }
  return {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])};
}

}  // namespace kit::gl

namespace kit {

using gl::Model_Type3D;

bool Render_Method_Of(int32_t code, Render_Method& method) {
  if (code < 0 || code > 5) return false;
  method = static_cast<Render_Method>(code);
  return true;
}

void Model3D_New(int32_t vertices, int32_t facets) {
  Model_Type3D& m = gl::Model();
  m.X.clear();
  m.Y.clear();
  m.Z.clear();
  m.Facets.clear();
  m.X.shrink_to_fit();
  m.Y.shrink_to_fit();
  m.Z.shrink_to_fit();
  m.Facets.shrink_to_fit();
  m.Arrays = {};
  m.Vertex_Capacity = std::max(vertices, 0);
  m.Facet_Capacity = std::max(facets, 0);
  m.X.reserve(static_cast<std::size_t>(m.Vertex_Capacity));
  m.Y.reserve(static_cast<std::size_t>(m.Vertex_Capacity));
  m.Z.reserve(static_cast<std::size_t>(m.Vertex_Capacity));
  m.Facets.reserve(static_cast<std::size_t>(m.Facet_Capacity));
}

bool Model3D_Vertices(const float* x, const float* y, const float* z, int32_t count) {
  Clear_Kit_Error();
  if (count < 0 || (count > 0 && (!x || !y || !z))) {
    Set_Kit_Error("the model takes no vertex arrays of " + std::to_string(count) + " vertices");
    return false;
  }
  Model_Type3D& m = gl::Model();
  const auto n = static_cast<std::size_t>(count);
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || !std::isfinite(z[i])) {
      Set_Kit_Error("vertex " + std::to_string(m.X.size() + i + 1) + " of the model is not a finite point");
      return false;
    }
  }
  m.X.insert(m.X.end(), x, x + n);
  m.Y.insert(m.Y.end(), y, y + n);
  m.Z.insert(m.Z.end(), z, z + n);
  m.Vertex_Capacity = std::max(m.Vertex_Capacity, static_cast<int32_t>(m.X.size()));
  gl::Changed(m);
  return true;
}

bool Model3D_Vertices(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z) {
  if (x.size() != y.size() || x.size() != z.size()) {
    Set_Kit_Error("the model's vertex arrays differ in length: " + std::to_string(x.size()) + ", " +
                  std::to_string(y.size()) + ", " + std::to_string(z.size()));
    return false;
  }
  return Model3D_Vertices(x.data(), y.data(), z.data(), static_cast<int32_t>(x.size()));
}

bool Model3D_Facet(const std::vector<int32_t>& vertices, int32_t material) {
  Clear_Kit_Error();
  std::vector<int32_t> v = vertices;
  if (v.size() > 3 && v.front() == v.back()) v.pop_back();  // a closed outline
  if (v.size() != 3 && v.size() != 4) {
    Set_Kit_Error("a facet of the model has 3 or 4 vertices, not " + std::to_string(v.size()));
    return false;
  }
  Model_Type3D& m = gl::Model();
  gl::Facet_Type f;
  f.Count = static_cast<int32_t>(v.size());
  f.Material = material;
  for (std::size_t k = 0; k < v.size(); ++k) {
    if (v[k] < 1 || static_cast<std::size_t>(v[k]) > m.X.size()) {
      Set_Kit_Error("a facet of the model names vertex " + std::to_string(v[k]) + " of " + std::to_string(m.X.size()));
      return false;
    }
    f.Vertices[k] = v[k] - 1;
  }
  if (f.Count == 3) f.Vertices[3] = f.Vertices[2];
  m.Facets.push_back(f);
  m.Facet_Capacity = std::max(m.Facet_Capacity, static_cast<int32_t>(m.Facets.size()));
  gl::Changed(m);
  return true;
}

bool Model3D_Material(int32_t material, int32_t colour) {
  Clear_Kit_Error();
  if (colour < 0 || colour > 0xFFFFFF) {
    Set_Kit_Error("the colour " + std::to_string(colour) + " of material " + std::to_string(material) +
                  " is not r + 256 g + 65536 b");
    return false;
  }
  gl::Model().Materials[material] = colour;
  return true;
}

void Model3D_Eye(double x, double y, double z) { gl::Model().Eye = {x, y, z}; }

void Model3D_View(const std::array<double, 3>& eye, const std::array<double, 3>& target) {
  gl::Model().Eye = eye;
  gl::Model().Target = target;
}

void Model3D_Light(double x, double y, double z) { gl::Model().Light = {x, y, z}; }

std::array<float, 16> Model3D_Transform() { return gl::Model().Transform; }
void Model3D_Set_Transform(const std::array<float, 16>& matrix) { gl::Model().Transform = matrix; }
void Model3D_Set_Transform() { gl::Model().Transform = Model_Type3D{}.Transform; }

bool Model3D_Rotate(int32_t axis, double degrees) {
  Clear_Kit_Error();
  if (axis < 1 || axis > 3) {
    Set_Kit_Error("the model turns about axis 1, 2 or 3, not " + std::to_string(axis));
    return false;
  }
  const double a = degrees * gl::Pi / 180.0;
  const auto c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
  std::array<float, 16> r = Model_Type3D{}.Transform;
  // The two axes turned, column by column: p -> q -> -p, right-handed about the axis.
  const int p = axis == 1 ? 1 : axis == 2 ? 2 : 0, q = axis == 1 ? 2 : axis == 2 ? 0 : 1;
  r[static_cast<std::size_t>(p * 4 + p)] = c;
  r[static_cast<std::size_t>(p * 4 + q)] = s;
  r[static_cast<std::size_t>(q * 4 + p)] = -s;
  r[static_cast<std::size_t>(q * 4 + q)] = c;
  Model_Type3D& m = gl::Model();
  m.Transform = gl::Multiply(m.Transform, r);
  return true;
}

Model3D_Info_Type Model3D_Info() {
  const Model_Type3D& m = gl::Model();
  return {static_cast<int32_t>(m.X.size()), static_cast<int32_t>(m.Facets.size()), m.Vertex_Capacity,
          m.Facet_Capacity};
}

bool Model3D_Show(int32_t method) {
  Clear_Kit_Error();
  Render_Method how = Render_Method::Gouraud;
  if (!Render_Method_Of(method, how)) {
    Set_Kit_Error("there is no render method " + std::to_string(method) + " (0-5)");
    return false;
  }
  gl::View_Type* v = gl::Current_View();
  if (!v) return false;
  gl::Draw_Model(gl::Model(), how, *v);
  return true;
}

bool Model3D_Hardcopy(int32_t method) {
  if (!Model3D_Show(method)) return false;
  const Image_Type frame = Read_GL_Frame();
  if (Kit_Error()) return false;
  // The picture fills the target at its own shape, centred.
  const Point_Type size = Graphics_To_Pixels(1.0, 0.0);
  if (size.X <= 0.0 || size.Y <= 0.0) {
    Set_Kit_Error("there is no target for the model's hardcopy");
    return false;
  }
  const double scale = std::min(size.X / frame.Width, size.Y / frame.Height);
  const double w = frame.Width * scale / size.X, h = frame.Height * scale / size.Y;
  const Point_Type low = Graphics_To_User((1.0 - w) / 2.0, (1.0 - h) / 2.0);
  const Point_Type high = Graphics_To_User((1.0 + w) / 2.0, (1.0 + h) / 2.0);
  return Draw_Png(Image_Png(frame), low.X, low.Y, high.X, high.Y);
}

}  // namespace kit
