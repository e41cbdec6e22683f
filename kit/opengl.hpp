// kit/opengl.hpp
// Our windowing kit: OpenGL views. A view is a double-buffered OpenGL 1.1 rendering
// context (a compatibility profile) on a window or pane, on a dialog's picture field, or
// offscreen at a size of its own. The program draws into the back buffer with plain
// OpenGL 1.1 and GLU calls (this header brings them) and shows the frame with
// Swap_GL_Buffers; the last frame stays shown until the next swap, also while the program
// computes. An interactive backend shows the view on the screen; without one (headless,
// tests, CI) the views render offscreen on the system's software renderer.
//
// The kit also draws in a view: 3-D text (extruded glyphs of the Latin-1 characters
// 32-255 of a DejaVu font) in the current model view, and a small 3-D model of quad
// facets with materials, six render methods, an eye, a light and a current transform,
// which it draws into the view and into a hardcopy and saves as a `.w3d` text file.
//
// Failures (no such window or view, no OpenGL here, a file that cannot be written or
// read) set the kit's error state (kit/system.hpp) and the call returns false or -1.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/graphics.hpp"

namespace kit {

// ---- Contexts ----

/// Attaches an OpenGL view to window (or pane) `window`, at its client size, and makes it
/// current; its id (from 1), -1 when the window does not exist or OpenGL cannot start.
int32_t Open_GL_Window(int32_t window);
/// The same on picture field `field` of loaded dialog `dialog`, at the field's size.
int32_t Open_GL_Field(int32_t dialog, int32_t field);
/// An offscreen view of width x height pixels that no window shows.
int32_t Open_GL_Offscreen(int32_t width, int32_t height);
/// Makes view `view` current: later OpenGL calls draw into its back buffer. A view on a
/// window or field follows the size its window or field has now.
bool Make_GL_Current(int32_t view);
/// The view that is current; 0 when none.
int32_t Current_GL_View();
/// Sets the size of an offscreen view (the back buffer is then undefined).
bool Resize_GL(int32_t view, int32_t width, int32_t height);
/// The size of the view's buffers in pixels.
bool GL_Size(int32_t view, int32_t& width, int32_t& height);
/// Shows the back buffer of the current view: it becomes the view's shown frame. The back
/// buffer keeps the frame, so that it can still be read back.
bool Swap_GL_Buffers();
/// Releases view `view`: its context and buffers go, and its window or field shows
/// what it showed before the view came.
void Release_GL(int32_t view);

// ---- Pictures ----

/// The back buffer of the current view (rows from the top, 0xAARRGGBB, opaque).
Image_Type Read_GL_Frame();
/// The frame the view shows (its last swap); empty before the first swap.
Image_Type Shown_GL_Frame(int32_t view);
/// What a picture file of the view carries besides its pixels: the JPEG quality (1-100)
/// and the density written into the header in dots an inch.
struct GL_Picture_Options {
  int32_t Jpeg_Quality = 80;
  int32_t Density = 75;
};
/// Saves the back buffer of the current view as BMP, JPEG or PNG, by the extension of
/// `path` (".bmp", ".jpg", ".jpeg", ".png"); false with the error state set otherwise.
bool Save_GL_Picture(const std::string& path, const GL_Picture_Options& options = {});

// ---- 3-D text ----

/// Makes the 3-D font of the current view: outlines of the characters 32-255 of font
/// `font` (101-104 as in kit/graphics.hpp: fixed-width, sans-serif, serif, sans-serif
/// bold), one em high, extruded by `depth` towards -z. False when the font is missing.
bool Make_GL_Font(int32_t font = 102, double depth = 0.1);
/// Draws `text` with the current view's 3-D font: the baseline starts at the origin of the
/// current model view along +x, the glyphs' faces towards +z. The text is read as Text of
/// kit/graphics.hpp reads it (UTF-8 where it is UTF-8, else Latin-1); characters outside
/// 32-255 are skipped. Leaves the model-view matrix as it found it.
bool Draw_GL_Text(const std::string& text);
/// The width of `text` in ems (its advance).
double GL_Text_Width(const std::string& text);

// ---- 3-D model ----

/// Render methods of the model.
enum class Render_Method : int32_t {
  Wireframe = 0, Hidden_Lines = 1, Solid_Unlit = 2, Flat = 3, Gouraud = 4, Phong = 5
};
/// Render method of its code 0-5; false for another code.
bool Render_Method_Of(int32_t code, Render_Method& method);

/// Starts a new, empty model with room for `vertices` vertices and `facets` facets (the
/// model grows past them when more come). Materials, eye, light and transform are kept.
void Model3D_New(int32_t vertices = 0, int32_t facets = 0);
/// Appends `count` vertices; numbered from 1 in order of arrival.
bool Model3D_Vertices(const float* x, const float* y, const float* z, int32_t count);
bool Model3D_Vertices(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z);
/// Adds a facet of material `material` (from 1) over the vertex numbers `vertices`: a quad
/// of four, or a triangle of three; a last entry repeating the first (a closed outline)
/// is dropped. False with the error state set for a vertex number the model lacks.
bool Model3D_Facet(const std::vector<int32_t>& vertices, int32_t material);
/// The colour r + 256 g + 65536 b of a material; a material without one is grey.
bool Model3D_Material(int32_t material, int32_t colour);
/// The eye at (x, y, z) looking at the target (at first the origin), +y up.
void Model3D_Eye(double x, double y, double z);
/// The eye at `eye` looking at `target`.
void Model3D_View(const std::array<double, 3>& eye, const std::array<double, 3>& target);
/// A white point light at (x, y, z).
void Model3D_Light(double x, double y, double z);

/// The current transform, 16 values column by column, applied to the model when drawn.
std::array<float, 16> Model3D_Transform();
void Model3D_Set_Transform(const std::array<float, 16>& matrix);
/// The identity.
void Model3D_Set_Transform();
/// Turns the current transform by `degrees` about axis 1 (x), 2 (y) or 3 (z), as the
/// transform times the rotation; false for another axis.
bool Model3D_Rotate(int32_t axis, double degrees);

struct Model3D_Info_Type {
  int32_t Vertices = 0, Facets = 0;
  int32_t Vertex_Capacity = 0, Facet_Capacity = 0;
};
Model3D_Info_Type Model3D_Info();

/// The viewing of the model: perspective with this field of view (degrees, vertical).
inline constexpr double Model3D_Field_Of_View = 30.0;
/// Draws the model into the current view with render method `method` (0-5): the buffers
/// are cleared to the clear colour (glClearColor), the view set from eye and target, the
/// light placed, and the facets drawn through the current transform. Lines of the
/// wireframe methods take the kit's current graphics colour. Not swapped.
bool Model3D_Show(int32_t method);
/// Draws the model as Model3D_Show does and places the picture on the open hardcopy
/// (kit/graphics.hpp: Open_Printer or Open_Export) over the drawing area.
bool Model3D_Hardcopy(int32_t method);

/// Writes the model (vertices, facets, materials, eye, target, light and transform) as a
/// `.w3d` text file; Load_W3d reads one back into the model, errors naming file and line.
bool Save_W3d(const std::string& path);
bool Load_W3d(const std::string& path);

}  // namespace kit
