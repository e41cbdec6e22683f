// kit/graphics.hpp
// Our windowing kit: pictures. Drawing goes to one target at a time: a window (or pane),
// an off-screen bitmap made at a window's size, the printer or an export file. Every
// target records its primitives into a display list; windows and bitmaps hold the
// picture as an image (ARGB, 4 bytes a pixel), which the cairo renderer keeps up to date,
// and the hardcopy targets play the list into their file when they are closed, so that
// the picture on screen is the picture on paper and in every file.
//
// Coordinates: the drawing area is a rectangle of the target given as fractions of its
// width and height (graphics units, 0 to 1, from the bottom left corner); user units
// are mapped linearly onto the drawing area. Pixels count from the top left corner.
//
// Failures (an unknown bitmap, a file that cannot be written) set the kit's error state
// (kit/system.hpp) and the call returns false or -1.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kit {

// ---- Targets ----

/// Drawing goes to window (or pane) `window`, which is also made the selected window.
bool Draw_On_Window(int32_t window);
/// Creates an off-screen bitmap at the present size of `window`, cleared to white;
/// returns its id (from 1), -1 when the window does not exist.
int32_t Create_Bitmap(int32_t window);
/// Drawing goes to bitmap `bitmap`.
bool Draw_On_Bitmap(int32_t bitmap);
/// Copies a bitmap onto a window with its top left corner at pixel (x, y); the copy
/// replaces what the window showed there and drops the window's overlay.
bool Copy_Bitmap(int32_t bitmap, int32_t window, int32_t x = 0, int32_t y = 0);
/// Destroys a bitmap; drawing that went to it goes to the selected window.
void Destroy_Bitmap(int32_t bitmap);

/// A picture of a window or bitmap: Width x Height pixels, rows from the top, each
/// pixel 0xAARRGGBB.
struct Image_Type {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Pixels;
};
/// What a window shows (its picture with the overlay); an empty image for no window.
Image_Type Window_Image(int32_t window);
/// The same drawn at `scale` times its size (a screen of that device pixel ratio): what
/// the window shows played again at that scale, lines and text sharp.
Image_Type Window_Image(int32_t window, double scale);
Image_Type Bitmap_Image(int32_t bitmap);
/// Writes what a window shows as a PNG file.
bool Save_Window_Png(int32_t window, const std::string& path);
/// The contents of a PNG file of an image (with its density in dots an inch; 0: none).
std::vector<uint8_t> Image_Png(const Image_Type& image, int32_t density = 0);

// ---- Drawing state ----

/// The drawing area as fractions of the target (0 to 1 from the bottom left).
void Set_Area(double x1, double y1, double x2, double y2);
/// User units over the drawing area: x1..x2 from left to right, y1..y2 from bottom to top.
void Set_Units(double x1, double y1, double x2, double y2);

struct Point_Type {
  double X = 0.0;
  double Y = 0.0;
};
/// Conversions of a pointer position on the present target. Pixels from the top left;
/// graphics units are fractions of the target from the bottom left.
Point_Type Pixels_To_Graphics(double x, double y);
Point_Type Graphics_To_Pixels(double x, double y);
Point_Type Graphics_To_User(double x, double y);
Point_Type User_To_Graphics(double x, double y);
Point_Type Pixels_To_User(double x, double y);
Point_Type User_To_Pixels(double x, double y);

/// Clears the whole target to `colour`, or the drawing area alone.
void Clear_Target(int32_t colour);
void Clear_Area(int32_t colour);

/// Colours are r + 256 g + 65536 b (each 0-255).
inline constexpr int32_t Rgb(int32_t r, int32_t g, int32_t b) { return r + 256 * g + 65536 * b; }
void Set_Colour(int32_t colour);
/// A named colour ("Black", "White", "Red", "Green", "Blue", "Yellow", "Cyan", "Magenta",
/// "Grey"; any case); false with the error state set for another name.
bool Set_Colour(const std::string& name);
/// Palette entry 0-255; entries 0-15 are the sixteen standard colours, 16-255 a ramp of greys.
bool Set_Palette_Colour(int32_t entry);
bool Define_Palette_Colour(int32_t entry, int32_t colour);
int32_t Palette_Colour(int32_t entry);
int32_t Current_Colour();

enum class Line_Style { Solid, Dotted, Dashed, Dot_Dash, Dot_Dot_Dash };
void Set_Line_Style(Line_Style style);
/// Line width in pixels of the window (1 the thinnest).
void Set_Line_Width(double width);

enum class Fill_Kind { Solid, Hollow, Hatched };
void Set_Fill(Fill_Kind fill);

/// Exclusive-or drawing: items drawn on a window while it is on form the window's
/// overlay, shown over its picture; an item drawn twice leaves it.
void Set_Exclusive_Or(bool on);
/// Clipping of the primitives to the drawing area (off: to the target).
void Set_Clipping(bool on);

// ---- Primitives (user units) ----

void Move_To(double x, double y);
/// A line from the present position to (x, y), which becomes the present position.
void Line_To(double x, double y);
void Line(double x1, double y1, double x2, double y2);
void Polyline(const std::vector<double>& x, const std::vector<double>& y);
void Rectangle(double x1, double y1, double x2, double y2);
void Polygon(const std::vector<double>& x, const std::vector<double>& y);
void Triangle(double x1, double y1, double x2, double y2, double x3, double y3);
/// A circle of radius `radius` in x units.
void Circle(double x, double y, double radius);
/// An ellipse of x radius `radius` (x units) and y radius `aspect` times it, in pixels.
void Ellipse(double x, double y, double radius, double aspect);
/// A line from (x1, y1) to (x2, y2) with a filled head at (x2, y2); `head` its length as
/// a fraction of the target's width.
void Arrow(double x1, double y1, double x2, double y2, double head = 0.015);

enum class Marker_Kind { Dot, Plus, Cross, Star, Square, Circle, Triangle, Diamond,
                         Filled_Square, Filled_Circle, Filled_Triangle, Filled_Diamond };
/// A marker centred on (x, y); `size` its width as a fraction of the target's width.
void Marker(double x, double y, Marker_Kind kind, double size = 0.01);

// ---- Text ----

/// Fonts 101-104: a fixed-width, a sans-serif, a serif and a second sans-serif family.
enum class Text_Align { Left, Centre, Right };
enum class Text_Direction { Upright, Up, Down };  ///< Up: read from bottom to top
struct Text_Style_Type {
  int32_t Font = 101;
  bool Bold = false;
  bool Italic = false;
  /// Character width and height, fractions of the drawing area's width and height; the
  /// glyphs keep their own shape and take the size the two ask for together (their
  /// geometric mean), exactly the size asked on an area of the shape they were made for.
  double Width = 0.01;
  double Height = 0.025;
  Text_Align Align = Text_Align::Left;
  Text_Direction Direction = Text_Direction::Upright;
};
void Set_Text_Style(const Text_Style_Type& style);
/// Back to the default style.
void Reset_Text_Style();
Text_Style_Type Current_Text_Style();
/// Writes `text` with its baseline at (x, y), aligned there by the style: as UTF-8 where it
/// is UTF-8, each other byte as its Latin-1 character (kit/texts.hpp).
void Text(double x, double y, const std::string& text);
/// The height of the characters (their em) that Text gives `style` on the present target, in
/// user units along y: how far apart lines of that style must stand not to overlap.
double Text_Height(const Text_Style_Type& style);

// ---- Pictures ----

/// Draws a PNG (its contents) stretched into the rectangle (x1, y1)-(x2, y2); false with
/// the error state set when it is no PNG.
bool Draw_Png(const std::vector<uint8_t>& png, double x1, double y1, double x2, double y2);
/// The same for an icon resource, by name.
bool Draw_Resource_Bitmap(const std::string& name, double x1, double y1, double x2, double y2);
/// A picture drawn apart from every window, as the contents of a PNG file: `draw` runs
/// on a target of width x height pixels with a transparent ground, the whole of it the
/// drawing area, in units 0..width from the left and 0..height from the bottom, and the
/// drawing state new. The present target and drawing state are kept. Icons are drawn so.
std::vector<uint8_t> Drawn_Png(int32_t width, int32_t height, const std::function<void()>& draw);
/// Marks of the simple toolbar pictures below.
enum class Tile_Mark { Page, Run, Cross, Plus };
/// A 16 x 16 toolbar picture: a tile of `colour` with a white mark.
std::vector<uint8_t> Tile_Icon(int32_t colour, Tile_Mark mark);

// ---- Hardcopy and export ----

enum class Export_Format { PostScript, EPS, SVG, PDF, PNG, JPEG, BMP, PCX, DXF, CGM, EMF, WMF };
struct Export_Options {
  /// Keep a dark background and light drawing as on the screen; otherwise the background
  /// is printed white, white drawing black and drawing too light to be read on white
  /// (yellow) darker, its hue kept.
  bool Dark_Background = false;
  int32_t Jpeg_Quality = 90;
};
/// Format of a file name by its extension (".ps", ".eps", ".svg", ".pdf", ".png", ".jpg",
/// ".jpeg", ".bmp", ".pcx", ".dxf", ".cgm", ".emf", ".wmf"); false when unknown.
bool Format_From_Name(const std::string& path, Export_Format& format);
/// Writes an image as a BMP, JPEG (of `jpeg_quality`, 1-100) or PNG file, with `density`
/// in dots an inch in its header; false with the error state set for another format.
bool Save_Image(const Image_Type& image, Export_Format format, const std::string& path, int32_t jpeg_quality = 80,
                int32_t density = 75);

/// Opens an export file of `format` at the size of `window` (vector files fitted to a
/// landscape page at the window's aspect); drawing goes to it until Close_Hardcopy.
/// A blank name is refused with the message "Incorrect Filename".
bool Open_Export(Export_Format format, const std::string& path, int32_t window,
                 const Export_Options& options = {});
/// Opens the printer: a PostScript page at the window's aspect, written to `path`
/// (blank: a file in the temporary folder) and handed to `lp` when it is installed.
bool Open_Printer(int32_t window, const std::string& path = "", const Export_Options& options = {});
/// Writes the file of the open hardcopy (and prints it); drawing goes back to the
/// target before. The message of the printer ("sent to the printer", or where the
/// file was kept) is in Hardcopy_Message.
bool Close_Hardcopy();
std::string Hardcopy_Message();
/// Prints a text file as pages of fixed-width text, its lines read as Text reads a text,
/// through the printer as above;
/// `keep` names the PostScript file (blank: in the temporary folder).
bool Print_Text_File(const std::string& path, const std::string& keep = "");
/// Prints lines of text that a window shows, as Print_Text_File prints a file's.
bool Print_Text_Lines(const std::vector<std::string>& lines, const std::string& keep = "");

}  // namespace kit
