// kit/gfx/render.cpp
// The cairo player of the display list, and the files cairo writes itself (PNG,
// PostScript, EPS, SVG, PDF).
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "kit/gfx/gfx_internal.hpp"
#include "kit/system.hpp"

namespace kit::gfx {

namespace {

constexpr double Pi = 3.14159265358979323846;

void Set_Source(cairo_t* cr, uint32_t colour) {
  cairo_set_source_rgb(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0);
}

void Ellipse_Path(cairo_t* cr, const Item_Type& item) {
  if (item.Rx <= 0.0 || item.Ry <= 0.0) return;
  cairo_save(cr);
  cairo_translate(cr, item.Points[0].X, item.Points[0].Y);
  cairo_scale(cr, item.Rx, item.Ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * Pi);
  cairo_close_path(cr);
  cairo_restore(cr);
}

void Shape_Path(cairo_t* cr, const Item_Type& item) {
  cairo_new_path(cr);
  if (item.Kind == Item_Kind::Ellipse) {
    Ellipse_Path(cr, item);
    return;
  }
  if (item.Points.empty()) return;
  cairo_move_to(cr, item.Points[0].X, item.Points[0].Y);
  for (size_t i = 1; i < item.Points.size(); ++i) cairo_line_to(cr, item.Points[i].X, item.Points[i].Y);
  if (item.Closed) cairo_close_path(cr);
}

void Stroke_Style(cairo_t* cr, const Item_Type& item) {
  cairo_set_line_width(cr, std::max(item.Width, 0.5));
  const auto dashes = Dashes(item.Style, item.Width);
  cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0.0);
  cairo_set_line_cap(cr, item.Style == Line_Style::Dotted ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
}

// Diagonal lines 8 pixels apart inside the present path.
void Hatch(cairo_t* cr) {
  double x1, y1, x2, y2;
  cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  cairo_save(cr);
  cairo_clip(cr);
  cairo_new_path(cr);
  const double h = y2 - y1;
  for (double x = x1 - h; x <= x2; x += 8.0) {
    cairo_move_to(cr, x, y2);
    cairo_line_to(cr, x + h, y1);
  }
  cairo_set_line_width(cr, 1.0);
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void Play_Text(cairo_t* cr, const Item_Type& item) {
  if (item.Text.empty() || item.Char_Height <= 0.0 || item.Char_Width <= 0.0) return;
  cairo_select_font_face(cr, Font_Family(item.Font), item.Italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         item.Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_matrix_t m;
  // The character width is the advance of a fixed-width character, 0.6 of its em.
  cairo_matrix_init_scale(&m, item.Char_Width / 0.6, item.Char_Height);
  cairo_set_font_matrix(cr, &m);
  cairo_text_extents_t e;
  cairo_text_extents(cr, item.Text.c_str(), &e);
  double shift = 0.0;
  if (item.Align == Text_Align::Centre) shift = -e.x_advance / 2.0;
  if (item.Align == Text_Align::Right) shift = -e.x_advance;
  cairo_save(cr);
  cairo_translate(cr, item.Points[0].X, item.Points[0].Y);
  if (item.Direction == Text_Direction::Up) cairo_rotate(cr, -Pi / 2.0);
  if (item.Direction == Text_Direction::Down) cairo_rotate(cr, Pi / 2.0);
  cairo_move_to(cr, shift, 0.0);
  cairo_show_text(cr, item.Text.c_str());
  cairo_restore(cr);
}

void Play_Raster(cairo_t* cr, const Item_Type& item) {
  if (!item.Raster || item.Raster->Width <= 0 || item.Raster->Height <= 0) return;
  const Raster_Type& r = *item.Raster;
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(r.Pixels.data())), CAIRO_FORMAT_ARGB32, r.Width,
      r.Height, r.Width * 4);
  const double x = std::min(item.Points[0].X, item.Points[1].X), y = std::min(item.Points[0].Y, item.Points[1].Y);
  const double w = std::fabs(item.Points[1].X - item.Points[0].X), h = std::fabs(item.Points[1].Y - item.Points[0].Y);
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, w / r.Width, h / r.Height);
  cairo_set_source_surface(cr, s, 0.0, 0.0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);  // edges keep their colour
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(s);
}

/// Why a PostScript surface failed after it was made: cairo stages the page in a temporary
/// file of the system's temporary folder (tmpfile()) and writes the document from there, so
/// that a write that fails is one of that staging (a full temporary folder); `error` is the
/// system's reason (errno) where it is known.
std::string Staging_Failure(const std::string& path, int error) {
  return "cannot write the picture file " + path + ": its page could not be staged in the temporary folder " +
         P_tmpdir + (error != 0 ? " (" + std::generic_category().message(error) + ")" : std::string());
}

/// The reasons a write of the staging can fail for (errno): others that the calls of cairo
/// leave (a font not found) are none.
bool Write_Failure_Reason(int error) {
  return error == ENOSPC || error == EIO || error == EDQUOT || error == EFBIG || error == EROFS || error == ENXIO;
}

bool Surface_Ok(cairo_surface_t* s, const std::string& path) {
  const int error = errno;
  const cairo_status_t status = cairo_surface_status(s);
  if (status == CAIRO_STATUS_SUCCESS) return true;
  // A PostScript surface whose staging file could not be made.
  if (status == CAIRO_STATUS_TEMP_FILE_ERROR) Set_Kit_Error(Staging_Failure(path, error));
  else Set_Kit_Error("cannot write the picture file " + path + ": " + cairo_status_to_string(status));
  return false;
}

/// Where a file surface puts its bytes: in memory, written as every output is (Write_File)
/// when the surface is finished.
cairo_status_t Append_Bytes(void* to, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(to)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Ends a file surface: its last page made, the surface checked and its bytes written.
bool Finish_File(cairo_t* cr, cairo_surface_t* s, const std::string& path, const std::string& bytes) {
  cairo_destroy(cr);
  cairo_surface_finish(s);
  const bool ok = Surface_Ok(s, path);
  cairo_surface_destroy(s);
  return ok && Write_File(path, bytes, "picture file");
}

/// Plays `items` onto a PostScript page and shows it, as Play and cairo_show_page do, keeping
/// in `error` the system's reason (errno) of the first write of the page's staging that
/// failed: cairo keeps no more than that a write failed.
void Play_Staged_Page(cairo_t* cr, const Display_List& items, const Play_Options& play, int& error) {
  const auto seen = [&] {
    if (error == 0 && cairo_status(cr) == CAIRO_STATUS_WRITE_ERROR) error = Write_Failure_Reason(errno) ? errno : EIO;
    return error != 0;
  };
  errno = 0;
  for (const Item_Type& item : items) {
    Play_Item(cr, item, play);
    if (seen()) return;
  }
  cairo_show_page(cr);
  (void)seen();
}

/// The number of pages a PostScript document of cairo shows: its "showpage" lines.
std::size_t Pages_Shown(const std::string& bytes) {
  std::size_t pages = 0;
  for (std::size_t at = bytes.find("\nshowpage\n"); at != std::string::npos; at = bytes.find("\nshowpage\n", at + 1))
    ++pages;
  return pages;
}

// Ends a PostScript surface of `pages` pages as Finish_File does; a failed write of its
// staging says so, with `error`, the reason of the write that failed, where it was seen.
// cairo reads the staging back after a rewind, which drops the failure of its last write:
// a document that lost the end of its last page in that write shows fewer pages.
bool Finish_PostScript(cairo_t* cr, cairo_surface_t* s, const std::string& path, const std::string& bytes, int error,
                       std::size_t pages) {
  cairo_destroy(cr);
  errno = 0;
  cairo_surface_finish(s);
  if (error == 0 && Write_Failure_Reason(errno)) error = errno;
  const cairo_status_t status = cairo_surface_status(s);
  cairo_surface_destroy(s);
  if (status == CAIRO_STATUS_WRITE_ERROR || (status == CAIRO_STATUS_SUCCESS && Pages_Shown(bytes) != pages)) {
    Set_Kit_Error(Staging_Failure(path, error));
    return false;
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    Set_Kit_Error("cannot write the picture file " + path + ": " + cairo_status_to_string(status));
    return false;
  }
  return Write_File(path, bytes, "picture file");
}

/// What the child that makes a PostScript file hands back when it fails: the kit's error, in
/// memory that the two processes share.
struct Child_Report_Type {
  char Text[4096];
};

/// The exit statuses of that child: the file made and written; not, with the report; and from
/// Stopped_In_Cairo on, a signal inside cairo, the system's reason of the last failed call
/// (errno, at most 150) added.
constexpr int Made_Status = 0, Reported_Status = 1, Stopped_In_Cairo = 64;

/// Runs `make` (a PostScript surface of cairo played and its file written) in a child process
/// of the program: cairo's handling of a write that fails in its staging (a full temporary
/// folder) can end the process inside cairo, which must not take the window and its model
/// with it. The child writes the file through the one writer as the program would; false,
/// with the kit's error naming `path` and the reason, when it did not.
bool Made_In_Child(const std::string& path, const std::function<bool()>& make) {
  void* shared = ::mmap(nullptr, sizeof(Child_Report_Type), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return make();
  auto* report = static_cast<Child_Report_Type*>(shared);
  report->Text[0] = '\0';
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::munmap(shared, sizeof(Child_Report_Type));
    return make();  // no child to be had: made here, as any other file
  }
  if (pid == 0) {
    for (const int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
      ::signal(sig, [](int) { ::_exit(Stopped_In_Cairo + std::min(errno, 150)); });
    const bool made = make();
    if (!made) {
      const std::string& said = Kit_Error_Text();
      const std::size_t n = std::min(said.size(), sizeof report->Text - 1);
      std::memcpy(report->Text, said.data(), n);
      report->Text[n] = '\0';
    }
    ::_exit(made ? Made_Status : Reported_Status);
  }
  int status = 0;
  pid_t ended = -1;
  do {
    ended = ::waitpid(pid, &status, 0);
  } while (ended < 0 && errno == EINTR);
  const std::string said(report->Text);
  ::munmap(shared, sizeof(Child_Report_Type));
  const int code = ended == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == Made_Status) return true;
  if (code == Reported_Status && !said.empty()) {
    Set_Kit_Error(said);
    return false;
  }
  const int error = code >= Stopped_In_Cairo ? code - Stopped_In_Cairo : 0;
  Set_Kit_Error(Staging_Failure(path, Write_Failure_Reason(error) ? error : 0));
  return false;
}

}  // namespace

const char* Font_Family(int32_t font) {
  switch (font) {
    case 101: return "DejaVu Sans Mono";
    case 103: return "DejaVu Serif";
    default: return "DejaVu Sans";
  }
}

std::vector<double> Dashes(Line_Style style, double width) {
  const double u = std::max(width, 1.0);
  switch (style) {
    case Line_Style::Dotted: return {0.5 * u, 3.0 * u};
    case Line_Style::Dashed: return {6.0 * u, 4.0 * u};
    case Line_Style::Dot_Dash: return {6.0 * u, 3.0 * u, 1.0 * u, 3.0 * u};
    case Line_Style::Dot_Dot_Dash: return {6.0 * u, 3.0 * u, 1.0 * u, 3.0 * u, 1.0 * u, 3.0 * u};
    case Line_Style::Solid: break;
  }
  return {};
}

std::vector<Point_Type> Ellipse_Points(const Item_Type& item, int32_t n) {
  std::vector<Point_Type> points;
  for (int32_t i = 0; i < n; ++i) {
    const double a = 2.0 * Pi * i / n;
    points.push_back({item.Points[0].X + item.Rx * std::cos(a), item.Points[0].Y + item.Ry * std::sin(a)});
  }
  return points;
}

Play_Options Options_For(const Display_List& list, const Export_Options& options) {
  Play_Options play;
  if (options.Dark_Background) return play;
  for (const auto& item : list) {
    if (item.Kind != Item_Kind::Clear) continue;
    const uint32_t c = item.Colour;
    const double luminance = 0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF);
    play.Invert_Dark = luminance < 128.0;
    break;
  }
  return play;
}

uint32_t Played_Colour(uint32_t colour, const Play_Options& play) {
  if (!play.Invert_Dark) return colour;
  if (colour == 0xFFFFFF) return 0x000000;
  // A light colour chosen for the dark background (yellow) would vanish on the white page:
  // it is printed at 60 % of its components, its hue kept.
  const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  if (0.299 * r + 0.587 * g + 0.114 * b < 200.0) return colour;
  const auto darker = [](int c) { return static_cast<uint32_t>(c * 3 / 5); };
  return darker(r) << 16 | darker(g) << 8 | darker(b);
}

void Play_Item(cairo_t* cr, const Item_Type& item, const Play_Options& play) {
  cairo_save(cr);
  if (item.Clip) {
    cairo_rectangle(cr, item.Clip_X1, item.Clip_Y1, item.Clip_X2 - item.Clip_X1, item.Clip_Y2 - item.Clip_Y1);
    cairo_clip(cr);
  }
  switch (item.Kind) {
    case Item_Kind::Clear: {
      // A dark background printed white: the clear itself becomes white.
      Set_Source(cr, play.Invert_Dark ? 0xFFFFFF : item.Colour);
      const auto& p = item.Points;
      cairo_rectangle(cr, p[0].X, p[0].Y, p[1].X - p[0].X, p[1].Y - p[0].Y);
      cairo_fill(cr);
      break;
    }
    case Item_Kind::Path:
    case Item_Kind::Ellipse: {
      Set_Source(cr, Played_Colour(item.Colour, play));
      Shape_Path(cr, item);
      const bool closed = item.Closed || item.Kind == Item_Kind::Ellipse;
      if (closed && item.Fill == Fill_Kind::Solid) {
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
      } else if (closed && item.Fill == Fill_Kind::Hatched) {
        Hatch(cr);
        Shape_Path(cr, item);  // the clip of the hatching took the path
        Stroke_Style(cr, item);
        cairo_stroke(cr);
      } else {
        Stroke_Style(cr, item);
        cairo_stroke(cr);
      }
      break;
    }
    case Item_Kind::Text:
      Set_Source(cr, Played_Colour(item.Colour, play));
      Play_Text(cr, item);
      break;
    case Item_Kind::Image:
      Play_Raster(cr, item);
      break;
  }
  cairo_restore(cr);
}

void Play(cairo_t* cr, const Display_List& items, const Play_Options& play) {
  for (const auto& item : items) Play_Item(cr, item, play);
}

void With_Pixels(uint32_t* pixels, int32_t width, int32_t height, const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                           CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_t* cr = cairo_create(s);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
}

Raster_Type Render(const Display_List& items, int32_t width, int32_t height, const Play_Options& play) {
  Raster_Type image;
  image.Width = std::max(width, 1);
  image.Height = std::max(height, 1);
  image.Pixels.assign(static_cast<size_t>(image.Width) * image.Height, 0xFFFFFFFFu);
  With_Pixels(image.Pixels.data(), image.Width, image.Height, [&](cairo_t* cr) { Play(cr, items, play); });
  return image;
}

std::vector<uint8_t> Png_Bytes(const Raster_Type& image) {
  std::vector<uint8_t> png;
  std::vector<uint32_t> pixels = image.Pixels;
  if (image.Width < 1 || image.Height < 1 || pixels.size() < static_cast<size_t>(image.Width) * image.Height)
    return png;
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                           CAIRO_FORMAT_ARGB32, image.Width, image.Height,
                                                           image.Width * 4);
  const auto append = [](void* to, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(to);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
  };
  if (cairo_surface_write_to_png_stream(s, append, &png) != CAIRO_STATUS_SUCCESS) png.clear();
  cairo_surface_destroy(s);
  return png;
}

void Page_Size(int32_t width, int32_t height, double& page_width, double& page_height) {
  const double w = std::max(width, 1), h = std::max(height, 1);
  const double scale = std::min(842.0 / w, 595.0 / h);
  page_width = w * scale;
  page_height = h * scale;
}

bool Write_Cairo_File(Export_Format format, const std::string& path, const Display_List& items, int32_t width,
                      int32_t height, const Play_Options& play) {
  if (format == Export_Format::PNG) {
    Raster_Type image = Render(items, width, height, play);
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.Pixels.data()),
                                                             CAIRO_FORMAT_ARGB32, image.Width, image.Height,
                                                             image.Width * 4);
    std::string png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(s, Append_Bytes, &png);
    cairo_surface_destroy(s);
    if (status != CAIRO_STATUS_SUCCESS) {
      Set_Kit_Error("cannot write the picture file " + path + ": " + cairo_status_to_string(status));
      return false;
    }
    return Write_File(path, png, "picture file");
  }
  double pw, ph;
  Page_Size(width, height, pw, ph);
  const bool postscript = format == Export_Format::PostScript || format == Export_Format::EPS;
  const auto make = [&] {
    cairo_surface_t* s = nullptr;
    std::string bytes;
    switch (format) {
      case Export_Format::PostScript:
      case Export_Format::EPS:
        s = cairo_ps_surface_create_for_stream(Append_Bytes, &bytes, pw, ph);
        if (format == Export_Format::EPS) cairo_ps_surface_set_eps(s, 1);
        break;
      case Export_Format::SVG: s = cairo_svg_surface_create_for_stream(Append_Bytes, &bytes, pw, ph); break;
      case Export_Format::PDF: s = cairo_pdf_surface_create_for_stream(Append_Bytes, &bytes, pw, ph); break;
      default: Set_Kit_Error("cairo writes no file of this format: " + path); return false;
    }
    if (!Surface_Ok(s, path)) {
      cairo_surface_destroy(s);
      return false;
    }
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, pw / std::max(width, 1), ph / std::max(height, 1));
    Set_Source(cr, 0xFFFFFF);
    cairo_paint(cr);
    if (!postscript) {
      Play(cr, items, play);
      cairo_show_page(cr);
      return Finish_File(cr, s, path, bytes);
    }
    int error = 0;
    Play_Staged_Page(cr, items, play, error);
    return Finish_PostScript(cr, s, path, bytes, error, 1);
  };
  return postscript ? Made_In_Child(path, make) : make();
}

bool Write_Pages(const std::string& path, const std::vector<Display_List>& pages, int32_t page_width,
                 int32_t page_height) {
  return Made_In_Child(path, [&] {
    std::string bytes;
    cairo_surface_t* s = cairo_ps_surface_create_for_stream(Append_Bytes, &bytes, page_width, page_height);
    if (!Surface_Ok(s, path)) {
      cairo_surface_destroy(s);
      return false;
    }
    cairo_t* cr = cairo_create(s);
    int error = 0;
    for (const auto& page : pages)
      if (error == 0) Play_Staged_Page(cr, page, {}, error);
    return Finish_PostScript(cr, s, path, bytes, error, pages.size());
  });
}

}  // namespace kit::gfx
