// kit/gfx/graphics.cpp
// Targets, drawing state and primitives of the kit's pictures: each call turns user
// units into pixels of the present target and appends one item to its display list;
// windows and bitmaps play the item onto their image at once.
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>

#include "kit/backend.hpp"
#include "kit/gfx/gfx_internal.hpp"
#include "kit/gfx/gfx_state.hpp"
#include "kit/system.hpp"
#include "kit/texts.hpp"
#include "kit/windows.hpp"
#include "library/text/text_utilities.hpp"

namespace kit::gfx {

namespace {

// The pictures belong to the kit that runs: a kit started again starts with none.
std::unique_ptr<Gfx_Type> Running_Gfx;

// Entries 0 to 15 are the fixed colours of the table and 16 to 255 a ramp of 240 greys from black
// to white. Entry 16 gives 0, entry 135 gives 119 * 255 / 239 = 126 and entry 255 gives exactly
// 255.
std::vector<int32_t> Default_Palette() {
  static const int32_t standard[16] = {
      Rgb(0, 0, 0),     Rgb(0, 0, 128),   Rgb(0, 128, 0),   Rgb(0, 128, 128), Rgb(128, 0, 0),   Rgb(128, 0, 128),
      Rgb(128, 128, 0), Rgb(192, 192, 192), Rgb(128, 128, 128), Rgb(0, 0, 255), Rgb(0, 255, 0), Rgb(0, 255, 255),
      Rgb(255, 0, 0),   Rgb(255, 0, 255), Rgb(255, 255, 0), Rgb(255, 255, 255)};
  std::vector<int32_t> palette(standard, standard + 16);
  for (int32_t i = 16; i < 256; ++i) {
    const int32_t g = (i - 16) * 255 / 239;
    palette.push_back(Rgb(g, g, g));
  }
  return palette;
}

}  // namespace

// Creates the state on the first call after a start of the kit and throws when the kit is not
// running. A restart replaces the whole object, so a reference or pointer into it must not be kept
// across one.
Gfx_Type& Gfx() {
  if (!Kit_Started()) throw Kit_Failure("the kit's graphics are used before the kit was started");
  if (!Running_Gfx || Running_Gfx->Token.expired()) {
    // A listener to the kit's changes drops the picture of a window that closes, and
    // holds the token that dies with the kit.
    auto token = std::make_shared<const int>(0);
    Running_Gfx = std::make_unique<Gfx_Type>();
    // The state holds its token weakly and the listener below holds it strongly. A strong pointer
    // here would keep the token from ever expiring, and the pictures of an ended kit would be
    // taken for those of the next.
    Running_Gfx->Token = token;
    Running_Gfx->Palette = Default_Palette();
    Listen_To_Changes([token](const Change_Type& change) {
      if (change.Kind == Change_Kind::Window_Closed && Running_Gfx) Running_Gfx->Windows.erase(change.Window);
    });
  }
  return *Running_Gfx;
}

// A picture is at least 1 x 1, so the conversions can divide by its width and height. The image
// becomes opaque white, and both the drawn items and the overlay are lost.
void Picture_Type::Reset(int32_t width, int32_t height) {
  Width = std::max(width, 1);
  Height = std::max(height, 1);
  // Widened before the product, so that a large picture does not overflow 32 bits.
  Pixels.assign(static_cast<size_t>(Width) * Height, 0xFFFFFFFFu);
  List.clear();
  Overlay.clear();
}

// Paints the image only. The caller must append the same item to List as well, or a replay of the
// list at another scale would differ from the image.
void Picture_Type::Draw(const Item_Type& item) {
  With_Pixels(Pixels.data(), Width, Height, [&](cairo_t* cr) { Play_Item(cr, item); });
}

// The picture is made on the first request. Its address stays good while other windows come and
// go, since map nodes do not move, but ends when this window closes.
Picture_Type* Window_Picture(int32_t window) {
  if (!Window_Exists(window)) return nullptr;
  Gfx_Type& g = Gfx();
  Picture_Type& p = g.Windows[window];
  // The same minimum as in Reset. Without it a window of zero width would never match its stored
  // width of 1 and would be blanked at each call.
  const int32_t w = std::max(Window_Width(window), 1), h = std::max(Window_Height(window), 1);
  // A window that was resized shows a blank picture until it is drawn again.
  if (p.Pixels.empty() || p.Width != w || p.Height != h) p.Reset(w, h);
  return &p;
}

namespace {

Picture_Type* Bitmap_Picture(int32_t bitmap) {
  Gfx_Type& g = Gfx();
  auto it = g.Bitmaps.find(bitmap);
  return it == g.Bitmaps.end() ? nullptr : &it->second;
}

// The present target's size and list; null when it is gone.
struct Target_View {
  int32_t Width = 1, Height = 1;
  Picture_Type* Picture = nullptr;  // a window or bitmap
  bool Is_Window = false;
  int32_t Window = -1;              // the window, when Is_Window
  Display_List* List = nullptr;     // a hardcopy
};

// An open hardcopy takes precedence over every other target, then comes the chosen bitmap, then a
// window. The view is worked out anew at each call, so a resize or a closed window is noticed by
// the next primitive.
Target_View Present() {
  Gfx_Type& g = Gfx();
  Target_View v;
  if (g.Hardcopy) {
    v.Width = g.Hardcopy->Width;
    v.Height = g.Hardcopy->Height;
    v.List = &g.Hardcopy->List;
    return v;
  }
  if (g.Target_Kind == Target::Bitmap) {
    v.Picture = Bitmap_Picture(g.Target_Id);
    // The bitmap is gone, so drawing goes back to the selected window, for later calls too.
    if (!v.Picture) g.Target_Kind = Target::Selected;
  }
  if (!v.Picture) {
    // A window chosen by Draw_On_Window that has since closed is not replaced by the selected one:
    // the picture stays null, the size stays 1 x 1 and Emit drops the item.
    v.Window = g.Target_Kind == Target::Window ? g.Target_Id : Selected_Window();
    v.Picture = Window_Picture(v.Window);
    v.Is_Window = true;
  }
  if (v.Picture) {
    v.Width = v.Picture->Width;
    v.Height = v.Picture->Height;
  }
  return v;
}

// Starts an item from the drawing state. Fill is left Hollow whatever the state says, so a caller
// that wants a filled shape must set it itself.
Item_Type Styled(Item_Kind kind) {
  const Gfx_Type& g = Gfx();
  const State_Type& s = g.State;
  Item_Type item;
  item.Kind = kind;
  const int32_t c = s.Colour;
  // The state keeps red in the lowest byte while items are 0xRRGGBB, so the outer bytes change
  // places: 0x0000FF in the state becomes 0xFF0000 in the item.
  item.Colour = static_cast<uint32_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
  item.Style = s.Style;
  item.Width = s.Line_Width;
  item.Fill = Fill_Kind::Hollow;
  return item;
}

// The way by which primitives reach the target. It drops the whole item if one of its points or
// sizes is not finite, fixes the clip, and then records it in the hardcopy, toggles it in a
// window's overlay, or paints and records it.
void Emit(Item_Type item) {
  // A point at no finite place (a NaN or infinite value of a plot) is left out: cairo
  // would stop drawing the rest of a file after it.
  const auto finite = [](const Point_Type& p) { return std::isfinite(p.X) && std::isfinite(p.Y); };
  if (!std::all_of(item.Points.begin(), item.Points.end(), finite) || !std::isfinite(item.Rx) ||
      !std::isfinite(item.Ry) || !std::isfinite(item.Char_Width) || !std::isfinite(item.Char_Height)) {
    return;
  }
  Gfx_Type& g = Gfx();
  Target_View v = Present();
  // The clip is fixed in pixels now, so a later change of area does not affect this item. Area
  // runs upwards and pixels downwards, hence the top comes from Area[3]: on 1000 x 500, an area of
  // 0.1, 0.2, 0.9, 0.8 clips x from 100 to 900 and y from 100 to 400.
  if (g.State.Clip) {
    const State_Type& s = g.State;
    item.Clip = true;
    item.Clip_X1 = s.Area[0] * v.Width;
    item.Clip_X2 = s.Area[2] * v.Width;
    item.Clip_Y1 = (1.0 - s.Area[3]) * v.Height;
    item.Clip_Y2 = (1.0 - s.Area[1]) * v.Height;
  }
  // A hardcopy only records; nothing is painted, and exclusive-or is not looked at, so its items
  // are recorded as ordinary ones.
  if (v.List) {
    v.List->push_back(std::move(item));
    return;
  }
  if (!v.Picture) return;
  Picture_Type& p = *v.Picture;
  // Exclusive-or is imitated by a toggle: drawing an item adds it to the overlay, and drawing an
  // equal one again takes it out. The image below is never touched. To erase a shape, it must be
  // drawn again with the same colour, style, clip and target size. Bitmaps ignore the mode.
  if (v.Is_Window && g.State.Exclusive_Or) {
    auto same = std::find(p.Overlay.begin(), p.Overlay.end(), item);
    if (same != p.Overlay.end()) {
      p.Overlay.erase(same);
    } else {
      p.Overlay.push_back(std::move(item));
    }
    Picture_Changed(v.Window);
    return;
  }
  // Only an unclipped clear over the whole picture may empty the lists, as earlier items would
  // still show around a smaller one. This keeps the list from growing with each full redraw.
  if (item.Kind == Item_Kind::Clear && item.Points[0].X <= 0 && item.Points[0].Y <= 0 &&
      item.Points[1].X >= p.Width && item.Points[1].Y >= p.Height && !item.Clip) {
    p.List.clear();  // what was drawn before is covered
    p.Overlay.clear();
  }
  // Painted first, because the next line moves the item away.
  p.Draw(item);
  p.List.push_back(std::move(item));
  if (v.Is_Window) Picture_Changed(v.Window);
}

// Goes from user units to a fraction of the target and then to pixels, turning y over. With units
// 0 to 10 and an area of 0.1 to 0.9 both ways on 1000 x 500, the point (5, 10) is at the fractions
// (0.5, 0.9) and so at pixel (500, 50). Set_Units refuses equal bounds, which keeps the divisors
// from being zero.
Point_Type To_Pixels(double x, double y) {
  const State_Type& s = Gfx().State;
  const Target_View v = Present();
  const double gx = s.Area[0] + (x - s.Units[0]) / (s.Units[2] - s.Units[0]) * (s.Area[2] - s.Area[0]);
  const double gy = s.Area[1] + (y - s.Units[1]) / (s.Units[3] - s.Units[1]) * (s.Area[3] - s.Area[1]);
  return {gx * v.Width, (1.0 - gy) * v.Height};
}

// Pixels of one user unit along x.
double X_Scale() {
  // Negative when units or area run from right to left; Emit_Ellipse takes the absolute value of
  // the radii for that reason.
  const State_Type& s = Gfx().State;
  return (s.Area[2] - s.Area[0]) * Present().Width / (s.Units[2] - s.Units[0]);
}

// Fewer than two points make no line and are silently dropped. The state's fill counts only for a
// closed path whose caller asks for it.
void Emit_Path(const std::vector<Point_Type>& pixels, bool closed, bool use_fill) {
  if (pixels.size() < 2) return;
  Item_Type item = Styled(Item_Kind::Path);
  item.Points = pixels;
  item.Closed = closed;
  if (closed && use_fill) item.Fill = Gfx().State.Fill;
  Emit(std::move(item));
}

// Vectors of different lengths are read up to the end of the shorter one.
void Emit_User_Path(const std::vector<double>& x, const std::vector<double>& y, bool closed) {
  std::vector<Point_Type> pixels;
  const size_t n = std::min(x.size(), y.size());
  pixels.reserve(n);
  for (size_t i = 0; i < n; ++i) pixels.push_back(To_Pixels(x[i], y[i]));
  Emit_Path(pixels, closed, true);
}

void Emit_Ellipse(Point_Type centre, double rx, double ry, Fill_Kind fill) {
  Item_Type item = Styled(Item_Kind::Ellipse);
  item.Points = {centre};
  item.Rx = std::fabs(rx);
  item.Ry = std::fabs(ry);
  item.Fill = fill;
  Emit(std::move(item));
}

// The outline is solid whatever line style is set, so that arrow heads and markers are not broken
// up by dashes. Colour and line width still come from the state.
void Emit_Polygon(std::vector<Point_Type> pixels, Fill_Kind fill) {
  Item_Type item = Styled(Item_Kind::Path);
  item.Points = std::move(pixels);
  item.Closed = true;
  item.Fill = fill;
  item.Style = Line_Style::Solid;
  Emit(std::move(item));
}

// Takes pixels and leaves the pen where it was, unlike Line.
void Emit_Segment(Point_Type a, Point_Type b) {
  Item_Type item = Styled(Item_Kind::Path);
  item.Style = Line_Style::Solid;
  item.Points = {a, b};
  Emit(std::move(item));
}

}  // namespace

}  // namespace kit::gfx

namespace kit {

using namespace gfx;

// Also makes the window the selected one. A missing window leaves the target as it was, and while
// a hardcopy is open the drawing still goes there.
bool Draw_On_Window(int32_t window) {
  Clear_Kit_Error();
  if (!Window_Exists(window)) {
    Set_Kit_Error("no window " + std::to_string(window) + " to draw on");
    return false;
  }
  Select_Window(window);
  Gfx_Type& g = Gfx();
  g.Target_Kind = Target::Window;
  g.Target_Id = window;
  return true;
}

// The bitmap takes the window's size of this moment and does not follow later resizes. Ids count
// up from 1 and are not used again while the kit runs; -1 reports failure. The drawing target does
// not change.
int32_t Create_Bitmap(int32_t window) {
  Clear_Kit_Error();
  if (!Window_Exists(window)) {
    Set_Kit_Error("no window " + std::to_string(window) + " to make a bitmap for");
    return -1;
  }
  Gfx_Type& g = Gfx();
  const int32_t id = g.Next_Bitmap++;
  g.Bitmaps[id].Reset(Window_Width(window), Window_Height(window));
  return id;
}

bool Draw_On_Bitmap(int32_t bitmap) {
  Clear_Kit_Error();
  Gfx_Type& g = Gfx();
  if (!g.Bitmaps.count(bitmap)) {
    Set_Kit_Error("no bitmap " + std::to_string(bitmap) + " to draw on");
    return false;
  }
  g.Target_Kind = Target::Bitmap;
  g.Target_Id = bitmap;
  return true;
}

// A bitmap that covers the window exactly replaces its picture; at another place or size it is
// laid over what the window shows.
bool Copy_Bitmap(int32_t bitmap, int32_t window, int32_t x, int32_t y) {
  Clear_Kit_Error();
  Gfx_Type& g = Gfx();
  auto it = g.Bitmaps.find(bitmap);
  Picture_Type* w = Window_Picture(window);
  if (it == g.Bitmaps.end() || !w) {
    Set_Kit_Error("cannot copy bitmap " + std::to_string(bitmap) + " to window " + std::to_string(window));
    return false;
  }
  const Picture_Type& b = it->second;
  // The overlay belonged to the old content. An exclusive-or item drawn again after the copy
  // therefore appears instead of vanishing.
  w->Overlay.clear();
  // The list is taken along with the pixels, so Window_Image can still replay the single lines and
  // texts sharply at another scale.
  if (x == 0 && y == 0 && b.Width == w->Width && b.Height == w->Height) {
    w->Pixels = b.Pixels;
    w->List = b.List;
    Picture_Changed(window);
    return true;
  }
  // The item gets its own copy of the pixels, so drawing on the bitmap or destroying it later does
  // not change what the window's list replays.
  auto raster = std::make_shared<Raster_Type>();
  raster->Width = b.Width;
  raster->Height = b.Height;
  raster->Pixels = b.Pixels;
  Item_Type item;
  item.Kind = Item_Kind::Image;
  item.Points = {{double(x), double(y)}, {double(x + b.Width), double(y + b.Height)}};
  item.Raster = std::move(raster);
  w->Draw(item);
  w->List.push_back(std::move(item));
  Picture_Changed(window);
  return true;
}

// When the bitmap was the target, drawing returns to the selected window. An unknown id is
// ignored.
void Destroy_Bitmap(int32_t bitmap) {
  Gfx_Type& g = Gfx();
  g.Bitmaps.erase(bitmap);
  if (g.Target_Kind == Target::Bitmap && g.Target_Id == bitmap) {
    g.Target_Kind = Target::Selected;
  }
}

namespace {

// Plays the overlay onto a copy, so the stored image stays free of exclusive-or items and they can
// still be taken out.
Image_Type Composed(const Picture_Type& p) {
  Image_Type image;
  image.Width = p.Width;
  image.Height = p.Height;
  image.Pixels = p.Pixels;
  if (!p.Overlay.empty()) {
    With_Pixels(image.Pixels.data(), p.Width, p.Height, [&](cairo_t* cr) { Play(cr, p.Overlay); });
  }
  return image;
}

}  // namespace

Image_Type Window_Image(int32_t window) {
  const Picture_Type* p = Window_Picture(window);
  return p ? Composed(*p) : Image_Type{};
}

Image_Type Window_Image(int32_t window, double scale) {
  const Picture_Type* p = Window_Picture(window);
  if (!p) return Image_Type{};
  // A scale that is not finite, not above 0, over 8 or within 0.001 of 1 gives the picture at its
  // own size. The caller must therefore read the size from the result and not work it out from the
  // scale.
  if (!std::isfinite(scale) || std::fabs(scale - 1.0) < 1e-3 || scale <= 0.0 || scale > 8.0) return Composed(*p);
  // The display list played again at the finer scale: lines and text as sharp as the
  // screen's pixels.
  Image_Type image;
  // At scale 1.5 a picture of 800 x 600 becomes 1200 x 900.
  image.Width = std::max(1, static_cast<int32_t>(std::lround(p->Width * scale)));
  image.Height = std::max(1, static_cast<int32_t>(std::lround(p->Height * scale)));
  image.Pixels.assign(static_cast<std::size_t>(image.Width) * image.Height, 0xFFFFFFFFu);
  With_Pixels(image.Pixels.data(), image.Width, image.Height, [&](cairo_t* cr) {
    cairo_scale(cr, scale, scale);
    Play(cr, p->List);
    Play(cr, p->Overlay);
  });
  return image;
}

Image_Type Bitmap_Image(int32_t bitmap) {
  Gfx_Type& g = Gfx();
  auto it = g.Bitmaps.find(bitmap);
  return it == g.Bitmaps.end() ? Image_Type{} : Composed(it->second);
}

// The finished image, overlay included, is wrapped as one image item that fills the page, so the
// file has the window's pixel size and goes through the writer that other exports use.
bool Save_Window_Png(int32_t window, const std::string& path) {
  Clear_Kit_Error();
  const Picture_Type* p = Window_Picture(window);
  if (!p) {
    Set_Kit_Error("no window " + std::to_string(window) + " to save");
    return false;
  }
  Display_List items;
  Item_Type image;
  image.Kind = Item_Kind::Image;
  image.Points = {{0.0, 0.0}, {double(p->Width), double(p->Height)}};
  auto raster = std::make_shared<Raster_Type>();
  raster->Width = p->Width;
  raster->Height = p->Height;
  raster->Pixels = Composed(*p).Pixels;
  image.Raster = std::move(raster);
  items.push_back(std::move(image));
  return Write_Cairo_File(Export_Format::PNG, path, items, p->Width, p->Height, {});
}

// The area is given in fractions of the target, with y upwards from the bottom.
void Set_Area(double x1, double y1, double x2, double y2) {
  auto& a = Gfx().State.Area;
  if (x2 == x1 || y2 == y1) return;  // an empty area would map every unit to one point
  a[0] = x1;
  a[1] = y1;
  a[2] = x2;
  a[3] = y2;
}

void Set_Units(double x1, double y1, double x2, double y2) {
  auto& u = Gfx().State.Units;
  // Equal bounds would divide by zero in To_Pixels. The old units stay in force and no error is
  // set. Reversed bounds are accepted and turn the axis round.
  if (x2 == x1 || y2 == y1) return;
  u[0] = x1;
  u[1] = y1;
  u[2] = x2;
  u[3] = y2;
}

// On a target of 800 x 600, pixel (200, 150) gives (0.25, 0.75). With no target the size counts as
// 1 x 1.
Point_Type Pixels_To_Graphics(double x, double y) {
  const Target_View v = Present();
  return {x / v.Width, 1.0 - y / v.Height};
}

Point_Type Graphics_To_Pixels(double x, double y) {
  const Target_View v = Present();
  return {x * v.Width, (1.0 - y) * v.Height};
}

// The inverse of User_To_Graphics; both need only units and area, so they do not depend on the
// target. With units 0 to 10 and an area of 0.1 to 0.9, the fraction 0.5 is 5.
Point_Type Graphics_To_User(double x, double y) {
  const State_Type& s = Gfx().State;
  return {s.Units[0] + (x - s.Area[0]) / (s.Area[2] - s.Area[0]) * (s.Units[2] - s.Units[0]),
          s.Units[1] + (y - s.Area[1]) / (s.Area[3] - s.Area[1]) * (s.Units[3] - s.Units[1])};
}

Point_Type User_To_Graphics(double x, double y) {
  const State_Type& s = Gfx().State;
  return {s.Area[0] + (x - s.Units[0]) / (s.Units[2] - s.Units[0]) * (s.Area[2] - s.Area[0]),
          s.Area[1] + (y - s.Units[1]) / (s.Units[3] - s.Units[1]) * (s.Area[3] - s.Area[1])};
}

Point_Type Pixels_To_User(double x, double y) {
  const Point_Type g = Pixels_To_Graphics(x, y);
  return Graphics_To_User(g.X, g.Y);
}

Point_Type User_To_Pixels(double x, double y) { return To_Pixels(x, y); }

namespace {

// Takes pixels. The colour passes through the state for a moment because Styled reads it from
// there and converts its byte order.
void Emit_Clear(int32_t colour, double x1, double y1, double x2, double y2) {
  Gfx_Type& g = Gfx();
  const int32_t saved = g.State.Colour;
  g.State.Colour = colour;
  Item_Type item = Styled(Item_Kind::Clear);
  g.State.Colour = saved;
  item.Points = {{x1, y1}, {x2, y2}};
  // Clipping is off during the call: Emit empties the lists only for a clear that carries no clip.
  const bool clip = g.State.Clip;
  g.State.Clip = false;
  Emit(std::move(item));
  g.State.Clip = clip;
}

}  // namespace

void Clear_Target(int32_t colour) {
  const Target_View v = Present();
  Emit_Clear(colour, 0.0, 0.0, v.Width, v.Height);
}

// The area's upper edge a[3] gives the smaller pixel y. With the default area this is the same as
// Clear_Target.
void Clear_Area(int32_t colour) {
  const Target_View v = Present();
  const auto& a = Gfx().State.Area;
  Emit_Clear(colour, a[0] * v.Width, (1.0 - a[3]) * v.Height, a[2] * v.Width, (1.0 - a[1]) * v.Height);
}

void Set_Colour(int32_t colour) { Gfx().State.Colour = colour & 0xFFFFFF; }

// Case and blanks do not count, so " Red" and "RED" both find red. An unknown name leaves the
// current colour as it was.
bool Set_Colour(const std::string& name) {
  Clear_Kit_Error();
  static const std::map<std::string, int32_t> names = {
      {"black", Rgb(0, 0, 0)},       {"white", Rgb(255, 255, 255)}, {"red", Rgb(255, 0, 0)},
      {"green", Rgb(0, 255, 0)},     {"blue", Rgb(0, 0, 255)},      {"yellow", Rgb(255, 255, 0)},
      {"cyan", Rgb(0, 255, 255)},    {"magenta", Rgb(255, 0, 255)}, {"grey", Rgb(128, 128, 128)},
      {"gray", Rgb(128, 128, 128)}};
  std::string key;
  for (char c : name) {
    if (c != ' ') key += orvl::Lower_Char(c);
  }
  auto it = names.find(key);
  if (it == names.end()) {
    Set_Kit_Error("no colour named \"" + name + "\"");
    return false;
  }
  Set_Colour(it->second);
  return true;
}

bool Set_Palette_Colour(int32_t entry) {
  Clear_Kit_Error();
  if (entry < 0 || entry > 255) {
    Set_Kit_Error("no palette entry " + std::to_string(entry) + " (0-255)");
    return false;
  }
  // The colour is copied into the state, so redefining the entry afterwards does not change the
  // current colour.
  Set_Colour(Gfx().Palette[static_cast<size_t>(entry)]);
  return true;
}

bool Define_Palette_Colour(int32_t entry, int32_t colour) {
  Clear_Kit_Error();
  if (entry < 0 || entry > 255) {
    Set_Kit_Error("no palette entry " + std::to_string(entry) + " (0-255)");
    return false;
  }
  Gfx().Palette[static_cast<size_t>(entry)] = colour & 0xFFFFFF;
  return true;
}

// Gives 0 for an entry out of range and, unlike the two functions above, sets no error.
int32_t Palette_Colour(int32_t entry) {
  if (entry < 0 || entry > 255) return 0;
  return Gfx().Palette[static_cast<size_t>(entry)];
}

int32_t Current_Colour() { return Gfx().State.Colour; }
void Set_Line_Style(Line_Style style) { Gfx().State.Style = style; }
// The width is in pixels and does not scale with the units; a negative one becomes 0.
void Set_Line_Width(double width) { Gfx().State.Line_Width = std::max(width, 0.0); }
void Set_Fill(Fill_Kind fill) { Gfx().State.Fill = fill; }
void Set_Exclusive_Or(bool on) { Gfx().State.Exclusive_Or = on; }
void Set_Clipping(bool on) { Gfx().State.Clip = on; }

// The pen is kept in user units. If units or area change before Line_To, the line starts where the
// new ones put that point.
void Move_To(double x, double y) {
  Gfx().State.Pen = {x, y};
}

void Line_To(double x, double y) {
  State_Type& s = Gfx().State;
  Emit_Path({To_Pixels(s.Pen.X, s.Pen.Y), To_Pixels(x, y)}, false, false);
  s.Pen = {x, y};
}

// Leaves the pen at the second point, so a Line_To can carry on from there.
void Line(double x1, double y1, double x2, double y2) {
  Emit_Path({To_Pixels(x1, y1), To_Pixels(x2, y2)}, false, false);
  Gfx().State.Pen = {x2, y2};
}

void Polyline(const std::vector<double>& x, const std::vector<double>& y) { Emit_User_Path(x, y, false); }

void Rectangle(double x1, double y1, double x2, double y2) { Emit_User_Path({x1, x2, x2, x1}, {y1, y1, y2, y2}, true); }

void Polygon(const std::vector<double>& x, const std::vector<double>& y) { Emit_User_Path(x, y, true); }

void Triangle(double x1, double y1, double x2, double y2, double x3, double y3) {
  Emit_User_Path({x1, x2, x3}, {y1, y2, y3}, true);
}

// The radius is in x units and used for both directions, so a circle stays round when the y units
// have another scale.
void Circle(double x, double y, double radius) {
  const double r = radius * X_Scale();
  Emit_Ellipse(To_Pixels(x, y), r, r, Gfx().State.Fill);
}

// The aspect applies to pixels, not to y units: with 50 pixels to an x unit, radius 2 and aspect
// 0.5 give radii of 100 and 50 pixels.
void Ellipse(double x, double y, double radius, double aspect) {
  const double r = radius * X_Scale();
  Emit_Ellipse(To_Pixels(x, y), r, r * aspect, Gfx().State.Fill);
}

void Arrow(double x1, double y1, double x2, double y2, double head) {
  const Point_Type a = To_Pixels(x1, y1), b = To_Pixels(x2, y2);
  Emit_Path({a, b}, false, false);
  const double dx = b.X - a.X, dy = b.Y - a.Y, d = std::hypot(dx, dy);
  // A shaft without length has no direction to point the head in, and the division below would
  // fail.
  if (d == 0.0) return;
  const double length = head * Present().Width, ux = dx / d, uy = dy / d;
  const Point_Type base{b.X - ux * length, b.Y - uy * length};
  const double half = 0.4 * length;
  Emit_Polygon({b, {base.X - uy * half, base.Y + ux * half}, {base.X + uy * half, base.Y - ux * half}},
               Fill_Kind::Solid);
}

// The size is a fraction of the target's width, so 0.01 on 1000 pixels gives h = 5, half the
// marker. The shapes are laid out in multiples of h with y downwards; the triangle's point at -1
// is therefore its top.
void Marker(double x, double y, Marker_Kind kind, double size) {
  const Point_Type c = To_Pixels(x, y);
  const double h = 0.5 * size * Present().Width;
  auto at = [&](double dx, double dy) { return Point_Type{c.X + dx * h, c.Y + dy * h}; };
  const std::vector<Point_Type> square = {at(-1, -1), at(1, -1), at(1, 1), at(-1, 1)};
  const std::vector<Point_Type> triangle = {at(0, -1), at(1, 0.8), at(-1, 0.8)};
  const std::vector<Point_Type> diamond = {at(0, -1), at(1, 0), at(0, 1), at(-1, 0)};
  switch (kind) {
    // The dot is a third of the marker's size but keeps a radius of at least one pixel: h = 6
    // gives 2, h = 2 gives 1.
    case Marker_Kind::Dot: Emit_Ellipse(c, std::max(h / 3.0, 1.0), std::max(h / 3.0, 1.0), Fill_Kind::Solid); break;
    // A star is a plus with a cross over it: Plus leaves after its two segments, Star falls
    // through to the next two.
    case Marker_Kind::Star:
    case Marker_Kind::Plus:
      Emit_Segment(at(-1, 0), at(1, 0));
      Emit_Segment(at(0, -1), at(0, 1));
      if (kind == Marker_Kind::Plus) break;
      [[fallthrough]];
    case Marker_Kind::Cross:
      Emit_Segment(at(-0.7, -0.7), at(0.7, 0.7));
      Emit_Segment(at(-0.7, 0.7), at(0.7, -0.7));
      break;
    case Marker_Kind::Square: Emit_Polygon(square, Fill_Kind::Hollow); break;
    case Marker_Kind::Filled_Square: Emit_Polygon(square, Fill_Kind::Solid); break;
    case Marker_Kind::Circle: Emit_Ellipse(c, h, h, Fill_Kind::Hollow); break;
    case Marker_Kind::Filled_Circle: Emit_Ellipse(c, h, h, Fill_Kind::Solid); break;
    case Marker_Kind::Triangle: Emit_Polygon(triangle, Fill_Kind::Hollow); break;
    case Marker_Kind::Filled_Triangle: Emit_Polygon(triangle, Fill_Kind::Solid); break;
    case Marker_Kind::Diamond: Emit_Polygon(diamond, Fill_Kind::Hollow); break;
    case Marker_Kind::Filled_Diamond: Emit_Polygon(diamond, Fill_Kind::Solid); break;
  }
}

void Set_Text_Style(const Text_Style_Type& style) { Gfx().State.Text = style; }
void Reset_Text_Style() { Gfx().State.Text = Text_Style_Type{}; }
Text_Style_Type Current_Text_Style() { return Gfx().State.Text; }

namespace {
// The em, in pixels of the present target, of characters of `style`. The style asks for a
// width and a height as fractions of the drawing area; the glyphs keep the font's own shape
// (an advance of 0.6 of the em) and take the size those two ask for together, their
// geometric mean, so that a very wide or very tall window shows text neither stretched nor
// squeezed to nothing. An area of the shape the fractions were made for (3:2 for the
// default style) shows exactly the size asked.
double Em_Pixels(const Text_Style_Type& style) {
  const State_Type& s = Gfx().State;
  const Target_View v = Present();
  // On 900 x 600 with the full area, a width of 0.02 and a height of 0.05 both ask for an em of
  // 30. At 1800 x 600 they ask for 60 and 30, and the em is about 42.4.
  const double em_from_width = style.Width * (s.Area[2] - s.Area[0]) * v.Width / 0.6;
  const double em_from_height = style.Height * (s.Area[3] - s.Area[1]) * v.Height;
  // A reversed area makes a product negative; the limit at 0 then gives text of no size instead of
  // a root that is not a number.
  return std::sqrt(std::max(em_from_width, 0.0) * std::max(em_from_height, 0.0));
}
}  // namespace

// The em expressed in y units: 30 pixels on a target 600 high with units 0 to 100 are 5 units.
// Gives 0 when the scale is zero or not finite.
double Text_Height(const Text_Style_Type& style) {
  const State_Type& s = Gfx().State;
  const double pixels_per_unit = (s.Area[3] - s.Area[1]) * Present().Height / (s.Units[3] - s.Units[1]);
  return pixels_per_unit != 0.0 && std::isfinite(pixels_per_unit) ? Em_Pixels(style) / std::fabs(pixels_per_unit) : 0.0;
}

// Position and character size are fixed in pixels here, so later changes of style, units or area
// leave this text alone. The width of 0.6 em matches the advance that Em_Pixels reckons with.
void Text(double x, double y, const std::string& text) {
  const State_Type& s = Gfx().State;
  Item_Type item = Styled(Item_Kind::Text);
  item.Points = {To_Pixels(x, y)};
  item.Text = Shown_Text(text);
  item.Font = s.Text.Font;
  item.Bold = s.Text.Bold;
  item.Italic = s.Text.Italic;
  const double em = Em_Pixels(s.Text);
  item.Char_Width = 0.6 * em;
  item.Char_Height = em;
  item.Align = s.Text.Align;
  item.Direction = s.Text.Direction;
  Emit(std::move(item));
}

bool Draw_Png(const std::vector<uint8_t>& png, double x1, double y1, double x2, double y2) {
  Clear_Kit_Error();
  struct Reader {
    const std::vector<uint8_t>* Data;
    size_t At = 0;
  } reader{&png, 0};
  auto read = [](void* closure, unsigned char* data, unsigned int length) -> cairo_status_t {
    auto* r = static_cast<Reader*>(closure);
    // Cairo asks for exact lengths. A request past the end is an error, which turns a cut-off file
    // into a failed surface below.
    if (r->At + length > r->Data->size()) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(r->Data->data() + r->At, length, data);
    r->At += length;
    return CAIRO_STATUS_SUCCESS;
  };
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read, &reader);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    // Cairo returns a surface object even on failure, and it is released in the same way.
    cairo_surface_destroy(s);
    Set_Kit_Error("the picture to draw is no PNG");
    return false;
  }
  // Copied into our own layout, ARGB premultiplied.
  auto raster = std::make_shared<Raster_Type>();
  raster->Width = cairo_image_surface_get_width(s);
  raster->Height = cairo_image_surface_get_height(s);
  raster->Pixels.resize(static_cast<size_t>(raster->Width) * raster->Height);
  // Cairo may choose another pixel format or pad its rows, so the picture is painted into a buffer
  // of our own instead of copied byte by byte.
  With_Pixels(raster->Pixels.data(), raster->Width, raster->Height, [&](cairo_t* cr) {
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
  });
  cairo_surface_destroy(s);
  Item_Type item = Styled(Item_Kind::Image);
  // Items want the upper left corner first. As user y normally runs upwards, that is x1 with y2.
  item.Points = {To_Pixels(x1, y2), To_Pixels(x2, y1)};
  item.Raster = std::move(raster);
  Emit(std::move(item));
  return true;
}

bool Draw_Resource_Bitmap(const std::string& name, double x1, double y1, double x2, double y2) {
  Gfx();  // the kit is started
  Clear_Kit_Error();
  for (const auto& icon : Shown_Model()->Resources.Icons) {
    if (icon.Name == name) return Draw_Png(icon.Png, x1, y1, x2, y2);
  }
  Set_Kit_Error("no bitmap resource \"" + name + "\"");
  return false;
}

// Redirects the ordinary drawing calls to a temporary bitmap and returns it as a PNG. The caller's
// state, target and hardcopy come back afterwards, so it may be called in the middle of another
// drawing, even from inside `draw`. A size below 1 gives no bytes.
std::vector<uint8_t> Drawn_Png(int32_t width, int32_t height, const std::function<void()>& draw) {
  if (width < 1 || height < 1) return {};
  Gfx_Type& g = Gfx();
  // The picture is a bitmap of no window for the time of the drawing; an open hardcopy
  // waits meanwhile.
  const State_Type state = g.State;
  const Target kind = g.Target_Kind;
  const int32_t target = g.Target_Id;
  // Taken out because Present prefers an open hardcopy, which would otherwise receive the drawing.
  std::unique_ptr<Hardcopy_Type> hardcopy = std::move(g.Hardcopy);
  const int32_t id = g.Next_Bitmap++;
  // The reference stays valid if `draw` makes further bitmaps, since a map does not move its
  // elements.
  Picture_Type& picture = g.Bitmaps[id];
  picture.Reset(width, height);
  // Transparent instead of Reset's white, so whatever `draw` leaves untouched is see-through in
  // the PNG.
  std::fill(picture.Pixels.begin(), picture.Pixels.end(), 0u);
  const auto restore = [&] {
    g.Bitmaps.erase(id);
    g.State = state;
    g.Target_Kind = kind;
    g.Target_Id = target;
    g.Hardcopy = std::move(hardcopy);
  };
  g.State = State_Type{};
  g.Target_Kind = Target::Bitmap;
  g.Target_Id = id;
  // One unit is one pixel here, with y counted from the bottom.
  Set_Units(0.0, 0.0, width, height);
  try {
    draw();
  } catch (...) {
    // Without this an exception from `draw` would lose the open hardcopy and leave the temporary
    // bitmap as the target.
    restore();
    throw;
  }
  Raster_Type image;
  image.Width = picture.Width;
  image.Height = picture.Height;
  // Copied before restore, which erases the bitmap and ends the reference.
  image.Pixels = picture.Pixels;
  restore();
  return Png_Bytes(image);
}

// A filled square in `colour` with a transparent margin of one pixel, and the mark in white on
// top. The order matters, as each item paints over the one before.
std::vector<uint8_t> Tile_Icon(int32_t colour, Tile_Mark mark) {
  return Drawn_Png(16, 16, [&] {
    Set_Units(0, 0, 16, 16);
    Set_Fill(Fill_Kind::Solid);
    Set_Colour(colour);
    Rectangle(1, 1, 15, 15);
    Set_Colour(Rgb(255, 255, 255));
    Set_Line_Width(1.5);
    switch (mark) {
      case Tile_Mark::Page: Rectangle(4, 3, 12, 13); break;
      // The point lies at x = 13, so the triangle points to the right.
      case Tile_Mark::Run: Triangle(5, 3, 5, 13, 13, 8); break;
      case Tile_Mark::Cross:
        Line(4, 4, 12, 12);
        Line(4, 12, 12, 4);
        break;
      case Tile_Mark::Plus:
        Line(4, 8, 12, 8);
        Line(8, 4, 8, 12);
        break;
    }
  });
}

}  // namespace kit

namespace kit::gfx {

// Emit uses this to find the overlay item to take out. The doubles are compared exactly, which
// works because the same call under the same state computes the same values. Rasters compare by
// pointer and not by pixels. A field added to Item_Type must be added here too, or items that
// differ only in it would cancel each other.
bool operator==(const Item_Type& a, const Item_Type& b) {
  auto same_points = [](const std::vector<Point_Type>& p, const std::vector<Point_Type>& q) {
    return p.size() == q.size() &&
           std::equal(p.begin(), p.end(), q.begin(), [](const Point_Type& u, const Point_Type& v) {
             return u.X == v.X && u.Y == v.Y;
           });
  };
  return a.Kind == b.Kind && a.Colour == b.Colour && a.Style == b.Style && a.Width == b.Width && a.Fill == b.Fill &&
         a.Closed == b.Closed && same_points(a.Points, b.Points) && a.Rx == b.Rx && a.Ry == b.Ry &&
         a.Clip == b.Clip && a.Clip_X1 == b.Clip_X1 && a.Clip_Y1 == b.Clip_Y1 && a.Clip_X2 == b.Clip_X2 &&
         a.Clip_Y2 == b.Clip_Y2 && a.Text == b.Text && a.Font == b.Font && a.Bold == b.Bold &&
         a.Italic == b.Italic && a.Char_Width == b.Char_Width && a.Char_Height == b.Char_Height &&
         a.Align == b.Align && a.Direction == b.Direction && a.Raster == b.Raster;
}

}  // namespace kit::gfx
