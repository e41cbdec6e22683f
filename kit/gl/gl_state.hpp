// kit/gl/gl_state.hpp
// The record of the kit's OpenGL views, shared by the sources of kit_gl: the views and
// their offscreen contexts, the 3-D fonts made in them, and the 3-D model.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/graphics.hpp"
#include "kit/opengl.hpp"

namespace kit::gl {

/// An offscreen context with its buffers (EGL); its destructor gives them up.
struct Offscreen_Context;
void Destroy(Offscreen_Context* context);
struct Offscreen_Deleter {
  void operator()(Offscreen_Context* c) const { Destroy(c); }
};

/// The glyphs of a 3-D font: triangles of the faces, quads of the sides, advances (ems).
struct Glyph_Mesh {
  std::vector<float> Face;          // x, y of each triangle corner, at z = 0 and -depth
  std::vector<float> Side;          // x, y, nx, ny of each side corner pair, as quad strips
  std::vector<int32_t> Side_Starts; // where each closed contour starts in Side (corners)
  double Advance = 0.0;
};

/// A font made in a view: its display lists (one per character 32-255) and advances.
struct View_Font {
  GLuint Lists = 0;
  int32_t Font = 0;
  double Depth = 0.0;
  std::array<double, 256> Advance{};
};

struct View_Type {
  int32_t Id = 0;
  bool On_Window = false;      // on window (or pane) Window, else on a field or offscreen
  int32_t Window = 0;
  int32_t Dialog = 0, Field = 0;
  bool Offscreen_Only = false; // no window shows it
  bool Backend = false;        // the backend's context (on the screen)
  std::unique_ptr<Offscreen_Context, Offscreen_Deleter> Context;
  int32_t Width = 0, Height = 0;
  Image_Type Shown;            // the last swapped frame
  int64_t Frames = 0;
  View_Font Font;
};

struct Facet_Type {
  std::array<int32_t, 4> Vertices{};  // 0-based; a triangle repeats its last corner
  int32_t Count = 4;
  int32_t Material = 1;
};

/// What the model draws from, made when it is first drawn after a change: the vertices
/// with normals averaged over their facets (shared) and their triangles by material, each
/// facet's own corners (flat: one colour a facet), and the facets' edges.
struct Model_Arrays {
  bool Valid = false;
  std::vector<float> Positions, Normals;
  std::map<int32_t, std::vector<uint32_t>> Triangles;  // by material, over the shared vertices
  bool Flat_Valid = false;
  std::vector<float> Flat_Positions;    // each facet's own corners
  std::vector<uint32_t> Flat_Triangles;  // over them
  std::vector<uint8_t> Flat_Colours;    // RGBA of each corner: its facet's lit colour
  std::vector<uint32_t> Edges;  // pairs over the shared vertices
};

struct Model_Type3D {
  std::vector<float> X, Y, Z;
  std::vector<Facet_Type> Facets;
  int32_t Vertex_Capacity = 0, Facet_Capacity = 0;
  std::map<int32_t, int32_t> Materials;  // material -> colour r + 256 g + 65536 b
  std::array<double, 3> Eye{0.0, 0.0, 10.0};
  std::array<double, 3> Target{0.0, 0.0, 0.0};
  std::array<double, 3> Light{0.0, 10.0, 10.0};
  std::array<float, 16> Transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Model_Arrays Arrays;
};

/// Facet normal of a model's facet (Newell's rule), not normalised.
std::array<float, 3> Facet_Normal(const Model_Type3D& m, const Facet_Type& f);

struct Gl_Type {
  std::map<int32_t, View_Type> Views;
  int32_t Next_View = 1;
  int32_t Current = 0;
  std::map<int32_t, std::shared_ptr<const std::vector<Glyph_Mesh>>> Meshes;  // by font
  Model_Type3D Model;
  ~Gl_Type();
};

/// The OpenGL record of the kit that runs (made on first use); Kit_Failure when no kit runs.
Gl_Type& Gl();
/// The view, or null with the kit's error state set.
View_Type* Find_View(int32_t view);
/// The current view, or null with the error state set ("no OpenGL view is current").
View_Type* Current_View();

/// The triangles and sides of the characters 32-255 of a font; null when it is missing.
std::shared_ptr<const std::vector<Glyph_Mesh>> Font_Meshes(int32_t font);
/// The path of the font file of font 101-104.
std::string Font_File(int32_t font);

}  // namespace kit::gl
