// kit/gfx/gfx_internal.hpp
// The display list of the kit's pictures and its players, shared by the sources of
// kit_gfx. Items hold pixel coordinates of their target (from the top left), so that
// every player maps them the same way.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/graphics.hpp"

typedef struct _cairo cairo_t;

namespace kit::gfx {

enum class Item_Kind { Clear, Path, Ellipse, Text, Image };

struct Raster_Type {  // a picture of a PNG, ARGB premultiplied
  int32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
};

struct Item_Type {
  Item_Kind Kind = Item_Kind::Path;
  uint32_t Colour = 0;          // 0xRRGGBB
  Line_Style Style = Line_Style::Solid;
  double Width = 1.0;
  Fill_Kind Fill = Fill_Kind::Hollow;  // of closed paths and ellipses; Hollow: outline
  bool Closed = false;
  std::vector<Point_Type> Points;      // path; ellipse: centre; text: anchor; image, clear: two corners
  double Rx = 0.0, Ry = 0.0;           // ellipse radii
  bool Clip = false;
  double Clip_X1 = 0, Clip_Y1 = 0, Clip_X2 = 0, Clip_Y2 = 0;  // pixels, top left to bottom right
  std::string Text;                    // UTF-8
  int32_t Font = 101;
  bool Bold = false, Italic = false;
  double Char_Width = 0.0, Char_Height = 0.0;  // pixels
  Text_Align Align = Text_Align::Left;
  Text_Direction Direction = Text_Direction::Upright;
  std::shared_ptr<const Raster_Type> Raster;
};

bool operator==(const Item_Type& a, const Item_Type& b);

using Display_List = std::vector<Item_Type>;

/// How colours are played: as drawn, or with a dark background printed white.
struct Play_Options {
  bool Invert_Dark = false;  // the first clear is dark: it becomes white, white becomes black and
                             // a colour too light for a white page darker
};
Play_Options Options_For(const Display_List& list, const Export_Options& options);
uint32_t Played_Colour(uint32_t colour, const Play_Options& play);

/// Plays `items` onto a cairo context whose user space is the target's pixels.
void Play(cairo_t* cr, const Display_List& items, const Play_Options& play = {});
void Play_Item(cairo_t* cr, const Item_Type& item, const Play_Options& play = {});
/// The family name of font 101-104.
const char* Font_Family(int32_t font);

/// Runs `draw` on a cairo context over `pixels` (width x height, ARGB), flushed after.
void With_Pixels(uint32_t* pixels, int32_t width, int32_t height, const std::function<void(cairo_t*)>& draw);
/// The list rendered as an image of width x height pixels (white under everything).
Raster_Type Render(const Display_List& items, int32_t width, int32_t height, const Play_Options& play = {});

/// The contents of a PNG file of an image.
std::vector<uint8_t> Png_Bytes(const Raster_Type& image);
/// The same with its density (dots an inch) in a pHYs chunk; 0: none.
std::vector<uint8_t> Png_Bytes(const Raster_Type& image, int32_t density);

/// Writers; each returns false with the kit's error state set when the file cannot be written.
bool Write_Cairo_File(Export_Format format, const std::string& path, const Display_List& items,
                      int32_t width, int32_t height, const Play_Options& play);
/// A PostScript file of several pages of page_width x page_height points, each a list in points.
bool Write_Pages(const std::string& path, const std::vector<Display_List>& pages, int32_t page_width,
                 int32_t page_height);
/// `density`: dots an inch written into the header (JPEG: 0 leaves it unset).
bool Write_Jpeg(const std::string& path, const Raster_Type& image, int32_t quality, int32_t density = 0);
bool Write_Bmp(const std::string& path, const Raster_Type& image, int32_t density = 96);
bool Write_Pcx(const std::string& path, const Raster_Type& image);
bool Write_Dxf(const std::string& path, const Display_List& items, int32_t width, int32_t height,
               const Play_Options& play);
bool Write_Cgm(const std::string& path, const Display_List& items, int32_t width, int32_t height,
               const Play_Options& play);
bool Write_Emf(const std::string& path, const Display_List& items, int32_t width, int32_t height,
               const Play_Options& play);
bool Write_Wmf(const std::string& path, const Display_List& items, int32_t width, int32_t height,
               const Play_Options& play);

/// A closed outline of an ellipse as a polygon, for writers without ellipses.
std::vector<Point_Type> Ellipse_Points(const Item_Type& item, int32_t n = 72);
/// Dash pattern of a line style for a line of `width` pixels; empty for solid.
std::vector<double> Dashes(Line_Style style, double width);

/// Page size in points of a vector file at the aspect of a width x height picture:
/// a landscape A4 page fitted to it.
void Page_Size(int32_t width, int32_t height, double& page_width, double& page_height);

}  // namespace kit::gfx
