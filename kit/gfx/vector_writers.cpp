// kit/gfx/vector_writers.cpp
// Vector files of our own: DXF (AutoCAD R12, ASCII), CGM (clear-text encoding),
// EMF and WMF (Windows metafiles). Each plays the display list in the target's
// pixels; DXF and CGM count y upwards, the metafiles downwards as the pixels do.
// Pictures (stretched PNGs) have no counterpart in these writers and are left out.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "kit/gfx/gfx_internal.hpp"
#include "kit/system.hpp"
#include "kit/texts.hpp"
#include "library/text/c_numbers.hpp"

namespace kit::gfx {

namespace {

// Takes the binary bytes of EMF and WMF as well as the DXF and CGM text, so the string may hold
// zero bytes and has to be handed on with its length, not as a C string.
bool Write_Text_File(const std::string& path, const std::string& text) { return Write_File(path, text, "picture file"); }

// UTF-8 (as the items hold texts) back to Latin-1, as the 8-bit text records of DXF, CGM
// and WMF hold it; other characters become '?'.
std::string Utf8_To_Latin1(const std::string& text) {
  // One byte goes out for each character, so the size of the result is a character count;
  // Write_Wmf relies on this for its text records. U+00E9 becomes the byte E9, U+20AC becomes '?'.
  std::string out;
  for (const char32_t c : Shown_Characters(text)) out += c < 256 ? static_cast<char>(c) : '?';
  return out;
}

// Two decimals. Values that would round to nothing are set to plain zero first, so -0.004 gives
// "0.00" and not "-0.00".
std::string Number(double v) { return orvl::C_Real_Text(std::fabs(v) < 0.005 ? 0.0 : v, 'f', 2); }

int Red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }

// The background colour does not go through Played_Colour as the other items' colours do: with
// Invert_Dark it is white whatever the item holds.
uint32_t Clear_Colour(const Item_Type& item, const Play_Options& play) {
  return play.Invert_Dark ? 0xFFFFFFu : item.Colour;
}

std::vector<Point_Type> Outline(const Item_Type& item) {
  return item.Kind == Item_Kind::Ellipse ? Ellipse_Points(item) : item.Points;
}

// ---- DXF ----

// The nearest of AutoCAD's basic colours.
int Aci(uint32_t colour) {
  static const struct {
    int Index;
    uint32_t Rgb;
  } table[] = {{1, 0xFF0000}, {2, 0xFFFF00}, {3, 0x00FF00}, {4, 0x00FFFF}, {5, 0x0000FF},
               {6, 0xFF00FF}, {7, 0x000000}, {8, 0x808080}, {9, 0xC0C0C0}};
  // Least squared distance in RGB; on a tie the earlier entry wins, because only a smaller
  // distance replaces the best. For 0xFF8000 red is 128*128 = 16384 away and yellow 127*127 =
  // 16129, so the answer is 2. White has no entry of its own and lands on 9, the light grey.
  int best = 7;
  long best_distance = -1;
  for (const auto& t : table) {
    const long dr = Red(colour) - Red(t.Rgb), dg = Green(colour) - Green(t.Rgb), db = Blue(colour) - Blue(t.Rgb);
    const long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) {
      best_distance = d;
      best = t.Index;
    }
  }
  return best;
}

// A DXF file is a flat run of such pairs, a group code on one line and its value on the next. A
// line break inside a value would shift each pair after it.
void Dxf_Group(std::ostringstream& out, int code, const std::string& value) { out << code << "\n" << value << "\n"; }

// Opens an entity: its type, layer 0 and its colour index. The groups written next belong to it
// until the next group 0, so the head must come before the coordinates.
void Dxf_Head(std::ostringstream& out, const char* entity, uint32_t colour) {
  Dxf_Group(out, 0, entity);
  Dxf_Group(out, 8, "0");
  Dxf_Group(out, 62, std::to_string(Aci(colour)));
}

// A drawing has no clipping: lines are cut to the clip rectangle here. An open line
// becomes the runs of its segments inside it; a closed outline is cut by each edge.
struct Clip_Box {
  // Pixel coordinates with y downwards, so Y1 is the upper edge. The edges count as inside.
  // Clipping is done before y is flipped for the file.
  double X1, Y1, X2, Y2;
  bool Inside(const Point_Type& p) const { return p.X >= X1 && p.X <= X2 && p.Y >= Y1 && p.Y <= Y2; }
};

// Does not look at item.Clip; callers test that first, as the rectangle has a meaning only when it
// is set.
bool Inside_Clip(const Item_Type& item, const Point_Type& p) {
  return Clip_Box{item.Clip_X1, item.Clip_Y1, item.Clip_X2, item.Clip_Y2}.Inside(p);
}

// The part of the segment a-b inside the box (Liang and Barsky); false when none.
bool Clip_Segment(const Clip_Box& box, Point_Type& a, Point_Type& b) {
  // t0 and t1 bound the part of the segment still inside, as fractions of the way from a to b.
  // Each edge has a p (the movement towards it) and a q (the distance to it): a negative p enters
  // and raises t0, a positive one leaves and lowers t1. For x from -5 to 15 in a box from 0 to 10,
  // t0 = 5/20 = 0.25 and t1 = 15/20 = 0.75, which gives x from 0 to 10.
  double t0 = 0.0, t1 = 1.0;
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.X - box.X1, box.X2 - a.X, a.Y - box.Y1, box.Y2 - a.Y};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, or is a single point: there is nothing to divide by,
    // and it is either wholly beyond the edge or not limited by it.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  // Both ends are worked out before either is stored, since the end is also measured from the old
  // a. On a false return a and b are left as they came.
  const Point_Type start{a.X + t0 * dx, a.Y + t0 * dy}, end{a.X + t1 * dx, a.Y + t1 * dy};
  a = start;
  b = end;
  return true;
}

// Fewer than two points give no runs. In a box from 0 to 10, the line (5,5) (15,5) (15,8) (5,8)
// gives two runs: (5,5) (10,5) and (10,8) (5,8); the middle segment lies outside and is dropped.
std::vector<std::vector<Point_Type>> Clip_Open(const Clip_Box& box, const std::vector<Point_Type>& points) {
  std::vector<std::vector<Point_Type>> runs;
  bool joined = false;
  for (size_t i = 1; i < points.size(); ++i) {
    Point_Type a = points[i - 1], b = points[i];
    if (!Clip_Segment(box, a, b)) {
      joined = false;
      continue;
    }
    // A new run starts with the cut start of the segment. When joined is set, the previous segment
    // ended at this very point, so only the far end is added. The first segment that survives
    // always comes here with joined false, so runs.back() below has something to return.
    if (!joined) runs.push_back({a});
    runs.back().push_back(b);
    // Tests the original point, not the cut b, which lies on the box in either case. If the line
    // left the box on this segment, its next entry must open a run of its own, or a false line
    // would join the exit to the entry.
    joined = box.Inside(points[i]);
  }
  return runs;
}

// Takes the points by value and replaces them after each edge, so every edge works on what the one
// before it left. An outline wholly outside comes back empty, and Dxf_Polyline then writes
// nothing.
std::vector<Point_Type> Clip_Closed(const Clip_Box& box, std::vector<Point_Type> points) {
  // Sutherland and Hodgman: one edge of the box at a time.
  for (int edge = 0; edge < 4 && !points.empty(); ++edge) {
    auto inside = [&](const Point_Type& p) {
      switch (edge) {
        case 0: return p.X >= box.X1;
        case 1: return p.X <= box.X2;
        case 2: return p.Y >= box.Y1;
        default: return p.Y <= box.Y2;
      }
    };
    // Called only when a and b lie on different sides of the edge, so the difference it divides by
    // is not zero.
    auto cross = [&](const Point_Type& a, const Point_Type& b) {
      const double t = edge == 0   ? (box.X1 - a.X) / (b.X - a.X)
                       : edge == 1 ? (box.X2 - a.X) / (b.X - a.X)
                       : edge == 2 ? (box.Y1 - a.Y) / (b.Y - a.Y)
                                   : (box.Y2 - a.Y) / (b.Y - a.Y);
      return Point_Type{a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)};
    };
    std::vector<Point_Type> kept;
    for (size_t i = 0; i < points.size(); ++i) {
      // The point before the first is the last, which takes in the closing side. At the right edge
      // x = 10 the triangle (5,5) (15,5) (5,15) becomes (5,5) (10,5) (10,10) (5,15): the corner
      // outside is replaced by the two crossings.
      const Point_Type& a = points[(i + points.size() - 1) % points.size()];
      const Point_Type& b = points[i];
      if (inside(b)) {
        if (!inside(a)) kept.push_back(cross(a, b));
        kept.push_back(b);
      } else if (inside(a)) {
        kept.push_back(cross(a, b));
      }
    }
    points = std::move(kept);
  }
  return points;
}

void Dxf_Polyline(std::ostringstream& out, const std::vector<Point_Type>& points, bool closed, uint32_t colour,
                  int32_t height) {
  // Pixels count y from the top and DXF from the bottom: in a picture 480 high, y = 100 goes out
  // as 380.00.
  auto y_up = [&](double y) { return Number(height - y); };
  if (points.size() < 2) return;
  // Only an open pair becomes a LINE. A closed outline of two points stays a POLYLINE, so that its
  // closed flag is kept.
  if (points.size() == 2 && !closed) {
    Dxf_Head(out, "LINE", colour);
    Dxf_Group(out, 10, Number(points[0].X));
    Dxf_Group(out, 20, y_up(points[0].Y));
    Dxf_Group(out, 30, "0.0");
    Dxf_Group(out, 11, Number(points[1].X));
    Dxf_Group(out, 21, y_up(points[1].Y));
    Dxf_Group(out, 31, "0.0");
    return;
  }
  Dxf_Head(out, "POLYLINE", colour);
  // Group 66 says that VERTEX entities follow, and the point of zeros after it is only a
  // placeholder that the format asks for. Bit 1 of group 70 closes the outline, so the first
  // vertex is not repeated. The list must end with SEQEND, or a reader takes what follows for part
  // of it.
  Dxf_Group(out, 66, "1");
  Dxf_Group(out, 10, "0.0");
  Dxf_Group(out, 20, "0.0");
  Dxf_Group(out, 30, "0.0");
  Dxf_Group(out, 70, closed ? "1" : "0");
  for (const auto& p : points) {
    Dxf_Head(out, "VERTEX", colour);
    Dxf_Group(out, 10, Number(p.X));
    Dxf_Group(out, 20, y_up(p.Y));
    Dxf_Group(out, 30, "0.0");
  }
  Dxf_Group(out, 0, "SEQEND");
  Dxf_Group(out, 8, "0");
}

}  // namespace

bool Write_Dxf(const std::string& path, const Display_List& items, int32_t width, int32_t height,
               const Play_Options& play) {
  // The whole drawing is built in memory and written in one go at the end. Of an item's look only
  // the colour is carried over: line width, line style and fill do not reach the DXF.
  std::ostringstream out;
  auto y_up = [&](double y) { return Number(height - y); };
  Dxf_Group(out, 0, "SECTION");
  Dxf_Group(out, 2, "HEADER");
  Dxf_Group(out, 9, "$ACADVER");
  Dxf_Group(out, 1, "AC1009");
  Dxf_Group(out, 9, "$EXTMIN");
  Dxf_Group(out, 10, "0.0");
  Dxf_Group(out, 20, "0.0");
  Dxf_Group(out, 9, "$EXTMAX");
  Dxf_Group(out, 10, Number(width));
  Dxf_Group(out, 20, Number(height));
  Dxf_Group(out, 0, "ENDSEC");
  Dxf_Group(out, 0, "SECTION");
  Dxf_Group(out, 2, "ENTITIES");
  // Each item must have at least one point, whatever its kind, because Points[0] is bound before
  // the kind is looked at.
  for (const auto& item : items) {
    const uint32_t colour = Played_Colour(item.Colour, play);
    // A circle that the clip rectangle cuts goes out as a cut outline.
    const Point_Type& c = item.Points[0];
    // Two opposite corners of the square around the circle are enough: if both are in the clip
    // rectangle, so is the whole circle. With centre (50,50) and radius 20 these are (30,30) and
    // (70,70). An ellipse with unequal radii is never a CIRCLE and falls through to the outline.
    const bool circle = item.Kind == Item_Kind::Ellipse && item.Rx == item.Ry &&
                        (!item.Clip || (Inside_Clip(item, {c.X - item.Rx, c.Y - item.Ry}) &&
                                        Inside_Clip(item, {c.X + item.Rx, c.Y + item.Ry})));
    switch (item.Kind) {
      case Item_Kind::Clear:
      case Item_Kind::Image: break;  // a drawing has no background
      case Item_Kind::Ellipse:
        if (circle) {
          Dxf_Head(out, "CIRCLE", colour);
          Dxf_Group(out, 10, Number(item.Points[0].X));
          Dxf_Group(out, 20, y_up(item.Points[0].Y));
          Dxf_Group(out, 30, "0.0");
          Dxf_Group(out, 40, Number(item.Rx));
          break;
        }
        [[fallthrough]];
      case Item_Kind::Path: {
        const auto points = Outline(item);
        const bool closed = item.Closed || item.Kind == Item_Kind::Ellipse;
        if (!item.Clip) {
          Dxf_Polyline(out, points, closed, colour, height);
          break;
        }
        const Clip_Box box{item.Clip_X1, item.Clip_Y1, item.Clip_X2, item.Clip_Y2};
        if (closed) {
          Dxf_Polyline(out, Clip_Closed(box, points), true, colour, height);
        } else {
          for (const auto& run : Clip_Open(box, points)) Dxf_Polyline(out, run, false, colour, height);
        }
        break;
      }
      case Item_Kind::Text: {
        // Text is not cut: it is kept or dropped whole by its anchor point, so a text that starts
        // inside may run past the clip rectangle.
        if (item.Clip && !Inside_Clip(item, item.Points[0])) break;
        Dxf_Head(out, "TEXT", colour);
        Dxf_Group(out, 10, Number(item.Points[0].X));
        Dxf_Group(out, 20, y_up(item.Points[0].Y));
        Dxf_Group(out, 30, "0.0");
        Dxf_Group(out, 40, Number(item.Char_Height * 0.73));  // cap height of the em
        Dxf_Group(out, 1, Utf8_To_Latin1(item.Text));
        // Group 50 turns counter-clockwise in degrees, so text running down the page is 270.
        // Without the group the text lies level.
        if (item.Direction != Text_Direction::Upright) {
          Dxf_Group(out, 50, item.Direction == Text_Direction::Up ? "90.0" : "270.0");
        }
        // Once group 72 is not zero, readers place the text by the second point (11, 21) and not
        // by 10 and 20, so the anchor is written again there.
        if (item.Align != Text_Align::Left) {
          Dxf_Group(out, 72, item.Align == Text_Align::Centre ? "1" : "2");
          Dxf_Group(out, 11, Number(item.Points[0].X));
          Dxf_Group(out, 21, y_up(item.Points[0].Y));
          Dxf_Group(out, 31, "0.0");
        }
        break;
      }
    }
  }
  Dxf_Group(out, 0, "ENDSEC");
  Dxf_Group(out, 0, "EOF");
  return Write_Text_File(path, out.str());
}

// ---- CGM, clear text ----

namespace {

// A quote within a clear-text string is written twice, or it would end the string: O'Neil becomes
// 'O''Neil'.
std::string Cgm_String(const std::string& text) {
  std::string out = "'";
  for (char c : Utf8_To_Latin1(text)) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::string Cgm_Colour(uint32_t c) {
  return std::to_string(Red(c)) + " " + std::to_string(Green(c)) + " " + std::to_string(Blue(c));
}

int Cgm_Line_Type(Line_Style style) {
  switch (style) {
    case Line_Style::Dashed: return 2;
    case Line_Style::Dotted: return 3;
    case Line_Style::Dot_Dash: return 4;
    case Line_Style::Dot_Dot_Dash: return 5;
    case Line_Style::Solid: break;
  }
  return 1;
}

}  // namespace

bool Write_Cgm(const std::string& path, const Display_List& items, int32_t width, int32_t height,
               const Play_Options& play) {
  std::ostringstream out;
  // Flips y as the DXF writer does. VDCEXT below gives the lower left corner first, which is what
  // makes y count upwards for the reader.
  auto point = [&](const Point_Type& p) { return "(" + Number(p.X) + "," + Number(height - p.Y) + ")"; };
  out << "BEGMF 'kit picture';\n"
      << "MFVERSION 1;\n"
      << "MFDESC 'drawn by the windowing kit';\n"
      << "VDCTYPE REAL;\n"
      << "COLRPREC 255;\n"
      << "MFELEMLIST 'DRAWINGPLUS';\n"
      << "BEGPIC 'picture';\n"
      << "SCALEMODE ABSTRACT;\n"
      << "COLRMODE DIRECT;\n"
      << "LINEWIDTHMODE ABS;\n"
      << "VDCEXT (0.00,0.00) (" << Number(width) << "," << Number(height) << ");\n"
      << "BEGPICBODY;\n";
  // Clip state as the reader of the file has it at this point. It is kept across items, because in
  // CGM a clip rectangle and its indicator stay in force until changed.
  bool clipping = false;
  double clip[4] = {0, 0, 0, 0};
  for (const auto& item : items) {
    const uint32_t colour = Played_Colour(item.Colour, play);
    // The clip rectangle and indicator, written when they change.
    if (item.Clip && (!clipping || clip[0] != item.Clip_X1 || clip[1] != item.Clip_Y1 || clip[2] != item.Clip_X2 ||
                      clip[3] != item.Clip_Y2)) {
      // The flip swaps top and bottom, so Y2 goes with the first corner to keep it the lower left
      // one. In a height of 480, a clip from (10,20) to (110,220) is written as (10.00,260.00)
      // (110.00,460.00).
      out << "CLIPRECT " << point({item.Clip_X1, item.Clip_Y2}) << " " << point({item.Clip_X2, item.Clip_Y1}) << ";\n";
      clip[0] = item.Clip_X1, clip[1] = item.Clip_Y1, clip[2] = item.Clip_X2, clip[3] = item.Clip_Y2;
    }
    // Compares with the state left by the item before, so clipping may be updated only after this
    // line and after the rectangle test above.
    if (item.Clip != clipping) out << (item.Clip ? "CLIP ON;\n" : "CLIP OFF;\n");
    clipping = item.Clip;
    switch (item.Kind) {
      case Item_Kind::Image: break;
      case Item_Kind::Clear:
        out << "INTSTYLE SOLID;\nFILLCOLR " << Cgm_Colour(Clear_Colour(item, play)) << ";\n"
            << "RECT " << point(item.Points[0]) << " " << point(item.Points[1]) << ";\n";
        break;
      case Item_Kind::Path:
      case Item_Kind::Ellipse: {
        const bool closed = item.Closed || item.Kind == Item_Kind::Ellipse;
        // Attributes in CGM stay set until changed, so each shape states its own colour, width and
        // style instead of taking over those of the item before.
        out << "LINECOLR " << Cgm_Colour(colour) << ";\nLINEWIDTH " << Number(item.Width) << ";\nLINETYPE "
            << Cgm_Line_Type(item.Style) << ";\n";
        if (closed) {
          out << "INTSTYLE "
              << (item.Fill == Fill_Kind::Solid ? "SOLID" : item.Fill == Fill_Kind::Hatched ? "HATCH" : "HOLLOW")
              << ";\nFILLCOLR " << Cgm_Colour(colour) << ";\n";
          if (item.Fill == Fill_Kind::Hatched) out << "HATCHINDEX 3;\n";
        }
        if (item.Kind == Item_Kind::Ellipse) {
          const Point_Type c = item.Points[0];
          // CGM takes an ellipse as its centre and the ends of two conjugate diameters; here these
          // are the rightmost and the topmost point.
          out << "ELLIPSE " << point(c) << " " << point({c.X + item.Rx, c.Y}) << " " << point({c.X, c.Y - item.Ry})
              << ";\n";
          break;
        }
        out << (closed ? "POLYGON" : "LINE");
        for (const auto& p : item.Points) out << " " << point(p);
        out << ";\n";
        break;
      }
      case Item_Kind::Text: {
        out << "TEXTCOLR " << Cgm_Colour(colour) << ";\nCHARHEIGHT " << Number(item.Char_Height * 0.73) << ";\n"
            << "TEXTALIGN "
            << (item.Align == Text_Align::Left ? "LEFT" : item.Align == Text_Align::Centre ? "CTR" : "RIGHT")
            << " BASE 0.00 0.00;\n";
        // The four numbers are two vectors, the up direction of the characters and then their
        // baseline, with y upwards. For text running up the page, up points left (-1 0) and the
        // baseline up (0 1).
        if (item.Direction == Text_Direction::Upright) out << "CHARORI 0 1 1 0;\n";
        if (item.Direction == Text_Direction::Up) out << "CHARORI -1 0 0 1;\n";
        if (item.Direction == Text_Direction::Down) out << "CHARORI 1 0 0 -1;\n";
        out << "TEXT " << point(item.Points[0]) << " FINAL " << Cgm_String(item.Text) << ";\n";
        break;
      }
    }
  }
  out << "ENDPIC;\nENDMF;\n";
  return Write_Text_File(path, out.str());
}

// ---- Windows metafiles ----

namespace {

// Bytes of a metafile, put together low byte first whatever the order of the machine, as both
// metafile formats demand.
struct Bytes {
  std::string Data;
  void U8(uint32_t v) { Data += static_cast<char>(v & 0xFF); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  // Rounds to the nearest whole number and holds it to the 16-bit range, so a coordinate far
  // outside stays at the limit instead of wrapping round to the other side. Negative values go out
  // in two's complement: -1 is FF FF.
  void I16(double v) {
    U16(static_cast<uint32_t>(static_cast<int32_t>(std::lround(std::clamp(v, -32768.0, 32767.0)))));
  }
  void I32(double v) { U32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(v)))); }
  // Overwrites four bytes that are already there; it does not make the data longer, so the place
  // must have been filled before.
  void Set32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) Data[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
};

// Angle of a text's baseline in tenths of a degree, counter-clockwise.
int32_t Escapement(Text_Direction direction) {
  if (direction == Text_Direction::Up) return 900;
  return direction == Text_Direction::Down ? 2700 : 0;
}

// Windows holds red in the lowest byte, so red and blue change places: 0xFF8000 becomes 0x0080FF.
uint32_t Colour_Ref(uint32_t c) { return static_cast<uint32_t>(Red(c) | (Green(c) << 8) | (Blue(c) << 16)); }

uint32_t Pen_Style(Line_Style style) {
  switch (style) {
    case Line_Style::Dashed: return 1;
    case Line_Style::Dotted: return 2;
    case Line_Style::Dot_Dash: return 3;
    case Line_Style::Dot_Dot_Dash: return 4;
    case Line_Style::Solid: break;
  }
  return 0;
}

// Brush of a closed shape: style (0 solid, 1 none, 2 hatched) and hatch (3 diagonal).
uint32_t Brush_Style(const Item_Type& item) {
  const bool closed = item.Closed || item.Kind == Item_Kind::Ellipse;
  if (!closed || item.Fill == Fill_Kind::Hollow) return 1;
  return item.Fill == Fill_Kind::Solid ? 0 : 2;
}

struct Box {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// Needs at least one point, since the box starts from the first.
Box Bounds(const std::vector<Point_Type>& points) {
  Box b{points[0].X, points[0].Y, points[0].X, points[0].Y};
  for (const auto& p : points) {
    b.X1 = std::min(b.X1, p.X);
    b.Y1 = std::min(b.Y1, p.Y);
    b.X2 = std::max(b.X2, p.X);
    b.Y2 = std::max(b.Y2, p.Y);
  }
  return b;
}

// The UTF-16 of an item's text (UTF-8), as EMF's wide-character records hold it.
std::u16string Utf16(const std::string& text) {
  std::u16string out;
  for (const char32_t c : Shown_Characters(text)) Append_Utf16(out, c);
  return out;
}

// EMF: a record of `type` whose body `fill` writes.
class Emf_Writer {
 public:
  template <class F>
  void Record(uint32_t type, F fill) {
    // The body is filled apart because its size stands before it in the record. It is padded to a
    // multiple of four, and the size counts the eight bytes of type and size too: Select, with a
    // body of 4 bytes, gives 12.
    Bytes body;
    fill(body);
    while (body.Data.size() % 4) body.U8(0);
    out_.U32(type);
    out_.U32(static_cast<uint32_t>(body.Data.size() + 8));
    out_.Data += body.Data;
    ++records_;
  }
  void Select(uint32_t handle) {
    Record(37, [&](Bytes& b) { b.U32(handle); });
  }
  void Delete(uint32_t handle) {
    Record(40, [&](Bytes& b) { b.U32(handle); });
  }
  void Rect(Bytes& b, const Box& box) {
    b.I32(box.X1);
    b.I32(box.Y1);
    b.I32(box.X2);
    b.I32(box.Y2);
  }
  // Uses the fixed handles 1 and 2, so each call must be paired with Release_Pen_Brush before the
  // next one, or the handles are still taken. With null_pen the shape gets no border, which a
  // background needs.
  void Pen_Brush(const Item_Type& item, uint32_t colour, bool null_pen = false) {
    Record(38, [&](Bytes& b) {  // EMR_CREATEPEN, handle 1
      b.U32(1);
      b.U32(null_pen ? 5 : Pen_Style(item.Style));
      b.I32(std::max(1.0, item.Width));
      b.I32(0);
      b.U32(Colour_Ref(colour));
    });
    Record(39, [&](Bytes& b) {  // EMR_CREATEBRUSHINDIRECT, handle 2
      b.U32(2);
      b.U32(item.Kind == Item_Kind::Clear ? 0 : Brush_Style(item));
      b.U32(Colour_Ref(colour));
      b.U32(3);
    });
    Select(1);
    Select(2);
  }
  // The stock objects are selected first, because a pen or brush should not be deleted while the
  // device context still uses it. Bit 31 of a handle marks a stock object.
  void Release_Pen_Brush() {
    Select(0x80000007);  // stock BLACK_PEN
    Select(0x80000005);  // stock NULL_BRUSH
    Delete(1);
    Delete(2);
  }
  Bytes& Out() { return out_; }
  uint32_t Records() const { return records_; }

 private:
  Bytes out_;
  uint32_t records_ = 0;
};

}  // namespace

bool Write_Emf(const std::string& path, const Display_List& items, int32_t width, int32_t height,
               const Play_Options& play) {
  Emf_Writer w;
  // 96 pixels an inch: sizes in millimetres and hundredths of millimetres.
  const double mm = 25.4 / 96.0;
  // The header must be the first record. It gives the picture's size in pixels and in real units,
  // from which a reader gets the scale: 960 pixels are 254 mm, so the frame is 25400 wide.
  w.Record(1, [&](Bytes& b) {
    w.Rect(b, {0, 0, double(width - 1), double(height - 1)});
    w.Rect(b, {0, 0, std::round(width * mm * 100), std::round(height * mm * 100)});
    b.U32(0x464D4520);  // " EMF"
    b.U32(0x10000);
    b.U32(0);  // bytes, set at the end
    b.U32(0);  // records, set at the end
    b.U16(4);  // handles: the one reserved, pen, brush, font
    b.U16(0);
    b.U32(0);
    b.U32(0);
    b.U32(0);
    b.I32(width);
    b.I32(height);
    b.I32(std::round(width * mm));
    b.I32(std::round(height * mm));
    b.U32(0);
    b.U32(0);
    b.U32(0);
    b.I32(std::round(width * mm * 1000));
    b.I32(std::round(height * mm * 1000));
  });
  w.Record(18, [](Bytes& b) { b.U32(1); });  // EMR_SETBKMODE transparent
  for (const auto& item : items) {
    const uint32_t colour = Played_Colour(item.Colour, play);
    const bool clip = item.Clip && item.Kind != Item_Kind::Image;
    if (clip) {
      // Record 30 intersects with the clip region in force and can only make it smaller. Saving
      // the state here and restoring it after the item keeps one item's rectangle from cutting the
      // next.
      w.Record(33, [](Bytes&) {});  // EMR_SAVEDC
      w.Record(30, [&](Bytes& b) { w.Rect(b, {item.Clip_X1, item.Clip_Y1, item.Clip_X2, item.Clip_Y2}); });
    }
    switch (item.Kind) {
      case Item_Kind::Image: break;
      case Item_Kind::Clear:
        w.Pen_Brush(item, Clear_Colour(item, play), true);
        w.Record(43, [&](Bytes& b) {  // EMR_RECTANGLE
          w.Rect(b, {item.Points[0].X, item.Points[0].Y, item.Points[1].X + 1, item.Points[1].Y + 1});
        });
        w.Release_Pen_Brush();
        break;
      case Item_Kind::Ellipse:
      case Item_Kind::Path: {
        w.Pen_Brush(item, colour);
        if (item.Kind == Item_Kind::Ellipse) {
          const Point_Type c = item.Points[0];
          w.Record(42, [&](Bytes& b) { w.Rect(b, {c.X - item.Rx, c.Y - item.Ry, c.X + item.Rx, c.Y + item.Ry}); });
        } else {
          // Points go out as 32-bit values, so no line has to be split here as it must be in the
          // WMF writer.
          w.Record(item.Closed ? 3 : 4, [&](Bytes& b) {  // EMR_POLYGON, EMR_POLYLINE
            w.Rect(b, Bounds(item.Points));
            b.U32(static_cast<uint32_t>(item.Points.size()));
            for (const auto& p : item.Points) {
              b.I32(p.X);
              b.I32(p.Y);
            }
          });
        }
        w.Release_Pen_Brush();
        break;
      }
      case Item_Kind::Text: {
        const std::u16string text = Utf16(item.Text);
        w.Record(82, [&](Bytes& b) {  // EMR_EXTCREATEFONTINDIRECTW, handle 3
          b.U32(3);
          // A negative height asks for the height of the characters themselves; a positive one
          // would mean the cell with its inner leading.
          b.I32(-item.Char_Height);
          b.I32(item.Char_Width);
          const int32_t angle = Escapement(item.Direction);
          b.I32(angle);
          b.I32(angle);
          b.I32(item.Bold ? 700 : 400);
          b.U8(item.Italic ? 1 : 0);
          b.U8(0);
          b.U8(0);
          b.U8(0);  // ANSI characters
          b.U8(0);
          b.U8(0);
          b.U8(0);
          b.U8(item.Font == 101 ? 1 : 2);  // fixed or variable pitch
          // The name fills a fixed field of 32 characters of 16 bits, with zeros after its end, so
          // what follows keeps its place in the record.
          std::string face = Font_Family(item.Font);
          face.resize(32, '\0');
          for (char c : face) b.U16(static_cast<unsigned char>(c));
          b.Data.append(320 - 92, '\0');  // full name, style, version ... of the extended record
        });
        w.Select(3);
        w.Record(24, [&](Bytes& b) { b.U32(Colour_Ref(colour)); });  // EMR_SETTEXTCOLOR
        w.Record(22, [&](Bytes& b) {                                 // EMR_SETTEXTALIGN, on the baseline
          b.U32(24 | (item.Align == Text_Align::Centre ? 6u : item.Align == Text_Align::Right ? 2u : 0u));
        });
        const uint32_t n = static_cast<uint32_t>(text.size());
        // Offsets count from the start of the record: 8 bytes of type and size and 68 of fixed
        // fields come before the string. The spacings follow at the next multiple of four: three
        // units take 6 bytes, rounded up to 8, which puts them at 84. The padding after the string
        // in the record has to agree with this.
        const uint32_t string_offset = 76, dx_offset = 76 + ((2 * n + 3) & ~3u);
        w.Record(84, [&](Bytes& b) {  // EMR_EXTTEXTOUTW
          const double advance = item.Char_Width;
          const Point_Type p = item.Points[0];
          w.Rect(b, {p.X, p.Y - item.Char_Height, p.X + advance * n, p.Y});
          b.U32(1);  // compatible graphics mode
          b.U32(0);
          b.U32(0);
          b.I32(p.X);
          b.I32(p.Y);
          b.U32(n);
          b.U32(string_offset);
          b.U32(0);
          w.Rect(b, {0, 0, -1, -1});
          b.U32(dx_offset);
          for (char16_t c : text) b.U16(c);
          while ((b.Data.size() + 8) % 4) b.U8(0);
          // One spacing for each 16-bit unit of the string, all equal to the item's Char_Width, so
          // the text keeps the kit's width even if the reader picks another font.
          for (uint32_t i = 0; i < n; ++i) b.I32(advance);
        });
        w.Select(0x8000000D);  // stock SYSTEM_FONT
        w.Delete(3);
        break;
      }
    }
    if (clip) w.Record(34, [](Bytes& b) { b.U32(0xFFFFFFFFu); });  // EMR_RESTOREDC -1
  }
  w.Record(14, [](Bytes& b) {  // EMR_EOF
    // No palette entries, the offset where they would start, and the record's size again: 8 bytes
    // of head and 12 of body make 20.
    b.U32(0);
    b.U32(16);
    b.U32(20);
  });
  Bytes& out = w.Out();
  // Only now, with the end record written, are the totals known. The places follow from the
  // header: 8 bytes of type and size, two boxes of 16, signature and version make 48, and the
  // record count comes right after. Any field put in before them moves both.
  out.Set32(48, static_cast<uint32_t>(out.Data.size()));
  out.Set32(52, w.Records());
  return Write_Text_File(path, out.Data);
}

namespace {

class Wmf_Writer {
 public:
  template <class F>
  void Record(uint32_t function, F fill) {
    Bytes body;
    fill(body);
    if (body.Data.size() % 2) body.U8(0);
    // WMF counts in 16-bit words, and the size takes in the three words of size and function: a
    // body of one word gives 4. The largest record is remembered for the file's header, where a
    // reader finds how much room it needs.
    const uint32_t words = static_cast<uint32_t>(3 + body.Data.size() / 2);
    out_.U32(words);
    out_.U16(function);
    out_.Data += body.Data;
    largest_ = std::max(largest_, words);
  }
  void Box_Params(Bytes& b, const Box& box) {  // bottom, right, top, left
    b.I16(box.Y2);
    b.I16(box.X2);
    b.I16(box.Y1);
    b.I16(box.X1);
  }
  // Pen is object 0 and brush object 1 while a shape is drawn: both are deleted after.
  void Pen_Brush(const Item_Type& item, uint32_t colour, bool null_pen = false) {
    Record(0x02FA, [&](Bytes& b) {
      b.U16(null_pen ? 5 : Pen_Style(item.Style));
      b.I16(std::max(1.0, item.Width));
      b.I16(0);
      b.U32(Colour_Ref(colour));
    });
    Record(0x02FC, [&](Bytes& b) {
      b.U16(item.Kind == Item_Kind::Clear ? 0 : Brush_Style(item));
      b.U32(Colour_Ref(colour));
      b.U16(3);
    });
    // A creating record names no index: the reader gives the object the lowest free slot. So the
    // pen must be made before the brush, with both slots free, for 0 and 1 to be the right ones
    // here.
    Record(0x012D, [](Bytes& b) { b.U16(0); });
    Record(0x012D, [](Bytes& b) { b.U16(1); });
  }
  // Frees the slots, so that the next item's objects get the same indexes again.
  void Release(uint32_t first, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) Record(0x01F0, [&](Bytes& b) { b.U16(first + i); });
  }
  Bytes& Out() { return out_; }
  uint32_t Largest() const { return largest_; }

 private:
  Bytes out_;
  uint32_t largest_ = 0;
};

}  // namespace

bool Write_Wmf(const std::string& path, const Display_List& items, int32_t width, int32_t height,
               const Play_Options& play) {
  Wmf_Writer w;
  // With this mapping mode the reader may stretch the window set below to any size of its own.
  w.Record(0x0103, [](Bytes& b) { b.U16(8); });  // META_SETMAPMODE anisotropic
  w.Record(0x020B, [](Bytes& b) {                // META_SETWINDOWORG
    b.I16(0);
    b.I16(0);
  });
  w.Record(0x020C, [&](Bytes& b) {  // META_SETWINDOWEXT
    // Height before width: WMF stores the parameters of a call last one first. The text position
    // further down is y before x for the same reason.
    b.I16(height);
    b.I16(width);
  });
  w.Record(0x0102, [](Bytes& b) { b.U16(1); });  // META_SETBKMODE transparent
  for (const auto& item : items) {
    const uint32_t colour = Played_Colour(item.Colour, play);
    const bool clip = item.Clip && item.Kind != Item_Kind::Image;
    if (clip) {
      w.Record(0x001E, [](Bytes&) {});  // META_SAVEDC
      w.Record(0x0416, [&](Bytes& b) { w.Box_Params(b, {item.Clip_X1, item.Clip_Y1, item.Clip_X2, item.Clip_Y2}); });
    }
    switch (item.Kind) {
      case Item_Kind::Image: break;
      case Item_Kind::Clear:
        w.Pen_Brush(item, Clear_Colour(item, play), true);
        w.Record(0x041B, [&](Bytes& b) {
          w.Box_Params(b, {item.Points[0].X, item.Points[0].Y, item.Points[1].X + 1, item.Points[1].Y + 1});
        });
        w.Release(0, 2);
        break;
      case Item_Kind::Ellipse:
      case Item_Kind::Path:
        w.Pen_Brush(item, colour);
        if (item.Kind == Item_Kind::Ellipse) {
          const Point_Type c = item.Points[0];
          w.Record(0x0418, [&](Bytes& b) {
            w.Box_Params(b, {c.X - item.Rx, c.Y - item.Ry, c.X + item.Rx, c.Y + item.Ry});
          });
        } else {
          // A record holds at most 32767 points: longer lines go in pieces that share their ends.
          const size_t most = item.Closed ? item.Points.size() : 16000;
          // Each piece starts at the last point of the one before, so the line has no gap. An open
          // line of 20000 points goes as points 0 to 15999 and then 15999 to 19999. For a closed
          // outline the first piece already reaches the end, and the loop stops there.
          for (size_t first = 0; first + 1 < item.Points.size() || first == 0; first += most - 1) {
            const size_t last = std::min(item.Points.size(), first + most);
            w.Record(item.Closed ? 0x0324 : 0x0325, [&](Bytes& b) {
              b.I16(static_cast<double>(last - first));
              for (size_t i = first; i < last; ++i) {
                b.I16(item.Points[i].X);
                b.I16(item.Points[i].Y);
              }
            });
            if (last == item.Points.size()) break;
          }
        }
        w.Release(0, 2);
        break;
      case Item_Kind::Text: {
        const std::string text = Utf8_To_Latin1(item.Text);
        w.Record(0x02FB, [&](Bytes& b) {  // META_CREATEFONTINDIRECT, object 0
          b.I16(-item.Char_Height);
          b.I16(item.Char_Width);
          const double angle = Escapement(item.Direction);
          b.I16(angle);
          b.I16(angle);
          b.I16(item.Bold ? 700 : 400);
          b.U8(item.Italic ? 1 : 0);
          b.U8(0);
          b.U8(0);
          b.U8(0);
          b.U8(0);
          b.U8(0);
          b.U8(0);
          b.U8(item.Font == 101 ? 1 : 2);
          std::string face = Font_Family(item.Font);
          face.resize(32, '\0');
          b.Data += face;
        });
        w.Record(0x012D, [](Bytes& b) { b.U16(0); });
        w.Record(0x0209, [&](Bytes& b) { b.U32(Colour_Ref(colour)); });  // META_SETTEXTCOLOR
        w.Record(0x012E, [&](Bytes& b) {                                 // META_SETTEXTALIGN
          b.U16(24 | (item.Align == Text_Align::Centre ? 6u : item.Align == Text_Align::Right ? 2u : 0u));
          b.U16(0);
        });
        w.Record(0x0521, [&](Bytes& b) {  // META_TEXTOUT
          b.I16(static_cast<double>(text.size()));
          b.Data += text;
          // The coordinates after the string must start on a whole word, so an odd text gets a
          // zero byte. The count before it stays the true length: "abc" is stored as 3 with 4
          // bytes.
          if (text.size() % 2) b.U8(0);
          b.I16(item.Points[0].Y);
          b.I16(item.Points[0].X);
        });
        // The font took slot 0, as the pen and brush of a shape are gone by the time a text is
        // drawn. It has to go too, or the next pen would get another index.
        w.Release(0, 1);
        break;
      }
    }
    if (clip) w.Record(0x0127, [](Bytes& b) { b.I16(-1); });  // META_RESTOREDC
  }
  w.Record(0x0000, [](Bytes&) {});  // end of the metafile
  // Placeable header (the picture's pixels at 96 an inch), then the metafile header.
  Bytes head;
  head.U32(0x9AC6CDD7u);
  head.U16(0);
  head.I16(0);
  head.I16(0);
  head.I16(width);
  head.I16(height);
  head.U16(96);
  head.U32(0);
  // The checksum is the exclusive or of the ten words before it, read low byte first, so it must
  // be taken when exactly those 20 bytes are in head.
  uint16_t sum = 0;
  for (size_t i = 0; i < head.Data.size(); i += 2) {
    sum ^= static_cast<uint16_t>(static_cast<unsigned char>(head.Data[i]) |
                                 (static_cast<unsigned char>(head.Data[i + 1]) << 8));
  }
  head.U16(sum);
  head.U16(1);  // in memory
  head.U16(9);
  head.U16(0x0300);
  // The length in words of the metafile proper: its own header of 9 words and all records. The 22
  // bytes of the placeable header are not counted.
  head.U32(static_cast<uint32_t>(9 + w.Out().Data.size() / 2));
  head.U16(2);  // objects at once: pen and brush
  head.U32(w.Largest());
  head.U16(0);
  return Write_Text_File(path, head.Data + w.Out().Data);
}

}  // namespace kit::gfx
