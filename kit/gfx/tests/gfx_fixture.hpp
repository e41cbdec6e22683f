// Shared set-up of the kit's picture tests: a headless kit with a main window, pixel
// helpers, and the test scene that every export format is checked on.
#pragma once
#include <cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/graphics.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"

namespace gfx_test {

/// Opens a headless kit with a main window of width x height pixels.
inline void Start(int32_t width = 400, int32_t height = 300) {
  kit::Start_Kit(kit::Headless_Backend({}, "gfx.script"), {"test"});
  kit::Window_Layout layout;
  layout.Title = "Pictures";
  layout.Width = width;
  layout.Height = height;
  ASSERT_TRUE(kit::Open_Main_Window(layout));
  ASSERT_TRUE(kit::Draw_On_Window(kit::Main_Window));
}

inline uint32_t Pixel(const kit::Image_Type& image, int32_t x, int32_t y) {
  return image.Pixels[static_cast<size_t>(y) * image.Width + x] & 0xFFFFFF;
}

/// Pixels of `image` inside the box that are not `background`.
inline int32_t Painted(const kit::Image_Type& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       uint32_t background = 0xFFFFFF) {
  int32_t n = 0;
  for (int32_t y = std::max(y1, 0); y < std::min(y2, image.Height); ++y) {
    for (int32_t x = std::max(x1, 0); x < std::min(x2, image.Width); ++x) n += Pixel(image, x, y) != background;
  }
  return n;
}

/// A PNG file read back as an image; empty when it cannot be read.
inline kit::Image_Type Read_Png(const std::string& path) {
  kit::Image_Type image;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    image.Width = cairo_image_surface_get_width(s);
    image.Height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const cairo_format_t format = cairo_image_surface_get_format(s);
    for (int32_t y = 0; y < image.Height; ++y) {
      for (int32_t x = 0; x < image.Width; ++x) {
        uint32_t p = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
        if (format == CAIRO_FORMAT_ARGB32) {  // transparent parts read as white
          const uint32_t a = p >> 24;
          auto over = [&](int shift) { return (((p >> shift) & 0xFF) + (255 - a)) << shift; };
          p = over(16) | over(8) | over(0);
        }
        image.Pixels.push_back(p | 0xFF000000u);
      }
    }
  }
  cairo_surface_destroy(s);
  return image;
}

/// Mean difference of the channels of two images of one size (255 when the sizes differ).
inline double Mean_Difference(const kit::Image_Type& a, const kit::Image_Type& b) {
  if (a.Width != b.Width || a.Height != b.Height || a.Pixels.empty()) return 255.0;
  double sum = 0.0;
  for (size_t i = 0; i < a.Pixels.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const int u = static_cast<int>((a.Pixels[i] >> shift) & 0xFF);
      const int v = static_cast<int>((b.Pixels[i] >> shift) & 0xFF);
      sum += std::abs(u - v);
    }
  }
  return sum / (3.0 * static_cast<double>(a.Pixels.size()));
}

/// Runs a program (arguments without a shell); true when it ends with status 0.
inline bool Run_Tool(const std::vector<std::string>& arguments) {
  std::string command;
  for (const auto& a : arguments) command += "'" + a + "' ";
  return std::system((command + ">/dev/null 2>&1").c_str()) == 0;
}

inline std::string Read_File(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

/// A small PNG (8 x 8, a red and a blue half) made with cairo.
inline std::vector<uint8_t> Test_Png() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 0, 0, 4, 8);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_rectangle(cr, 4, 0, 4, 8);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::vector<uint8_t> png;
  cairo_surface_write_to_png_stream(
      s,
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<uint8_t>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(s);
  return png;
}

/// What the test scene holds, for the readers of vector files.
struct Scene_Counts {
  int Lines = 2;      // two-point lines (the axes; the arrow's shaft)
  int Polylines = 1;  // the curve
  int Polygons = 3;   // the rectangle, the triangle and the arrow head
  int Ellipses = 2;   // the circle and the ellipse
  int Texts = 3;
};

/// The test scene: a framed plot with a curve, shapes in every fill, an arrow, texts in
/// three fonts and directions, and a PNG; drawn on the present target in user units.
inline void Draw_Scene(bool with_png = true) {
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1200.0, 800.0);
  kit::Set_Clipping(false);
  kit::Set_Exclusive_Or(false);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  kit::Set_Line_Width(2.0);
  kit::Set_Line_Style(kit::Line_Style::Solid);
  kit::Set_Colour("Black");
  kit::Line(100, 100, 1100, 100);
  kit::Line(100, 100, 100, 700);
  std::vector<double> x, y;
  for (int i = 0; i <= 100; ++i) {
    x.push_back(100 + 10.0 * i);
    y.push_back(400 + 250 * std::sin(i / 10.0));
  }
  kit::Set_Colour("Red");
  kit::Set_Line_Style(kit::Line_Style::Dashed);
  kit::Polyline(x, y);
  kit::Set_Line_Style(kit::Line_Style::Solid);
  kit::Set_Colour("Blue");
  kit::Set_Fill(kit::Fill_Kind::Solid);
  kit::Rectangle(150, 550, 300, 650);
  kit::Set_Colour(kit::Rgb(0, 160, 0));
  kit::Set_Fill(kit::Fill_Kind::Hatched);
  kit::Triangle(350, 550, 500, 550, 425, 680);
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  kit::Set_Colour("Yellow");
  kit::Circle(700, 600, 60);
  kit::Set_Colour(kit::Rgb(128, 0, 128));
  kit::Set_Fill(kit::Fill_Kind::Solid);
  kit::Ellipse(900, 600, 80, 0.5);
  kit::Set_Colour("Black");
  kit::Arrow(600, 200, 800, 300);
  kit::Text_Style_Type style;
  style.Font = 102;
  style.Bold = true;
  style.Width = 0.02;
  style.Height = 0.05;
  style.Align = kit::Text_Align::Centre;
  kit::Set_Text_Style(style);
  kit::Text(600, 740, "Intensity \xB5 \xC5");
  style.Font = 103;
  style.Bold = false;
  style.Italic = true;
  style.Direction = kit::Text_Direction::Up;
  kit::Set_Text_Style(style);
  kit::Text(50, 400, "Counts");
  style.Font = 101;
  style.Italic = false;
  style.Direction = kit::Text_Direction::Upright;
  style.Align = kit::Text_Align::Right;
  kit::Set_Text_Style(style);
  kit::Text(1100, 40, "2theta");
  kit::Reset_Text_Style();
  if (with_png) kit::Draw_Png(Test_Png(), 1000, 650, 1100, 750);
}

class Gfx_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("kit_gfx_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    kit::Close_Kit();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::string File(const std::string& name) const { return (folder_ / name).string(); }
  std::filesystem::path folder_;
};

}  // namespace gfx_test
