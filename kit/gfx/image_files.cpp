// kit/gfx/image_files.cpp
// Picture files of an image made elsewhere (an OpenGL frame): BMP, JPEG and PNG with
// their density in the header.
#include <zlib.h>

#include <algorithm>
#include <fstream>

#include "kit/gfx/gfx_internal.hpp"
#include "kit/system.hpp"

namespace kit {

namespace {

// Encodes a finished picture of 32-bit pixels, in memory or to a file. The image is copied into a
// raster whose alpha is forced to opaque, and the raster goes to the BMP or JPEG writer or to the
// PNG encoder. The PNG encoder takes no density, so a chunk that holds it is spliced into the
// finished bytes. Save_Image checks the picture before any of this, because the writers index the
// pixels by width and height without a check of their own.
gfx::Raster_Type Raster_Of(const Image_Type& image) {
  gfx::Raster_Type r;
  r.Width = image.Width;
  r.Height = image.Height;
  r.Pixels = image.Pixels;
  for (uint32_t& p : r.Pixels) p |= 0xFF000000u;  // files of opaque pictures
  return r;
}

// PNG stores its numbers with the high byte first: 9 becomes 00 00 00 09.
void Put_Big32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>((v >> shift) & 0xFF));
}

}  // namespace

namespace gfx {

// A density of zero or less gives the plain PNG. An encoding that failed is empty, thus shorter
// than the header, and is returned empty too.
std::vector<uint8_t> Png_Bytes(const Raster_Type& image, int32_t density) {
  std::vector<uint8_t> png = Png_Bytes(image);
  // The signature (8 bytes) and the IHDR chunk (25) come first; pHYs goes right after.
  constexpr std::size_t after_header = 8 + 25;
  if (density <= 0 || png.size() < after_header) return png;
  // Dots an inch become dots a metre, rounded: 300 / 0.0254 = 11811.02 gives 11811.
  const auto per_metre = static_cast<uint32_t>(density / 0.0254 + 0.5);
  std::vector<uint8_t> chunk;
  // The length counts the data alone, two numbers of 4 bytes and the unit byte, not the chunk's
  // name or checksum.
  Put_Big32(chunk, 9);
  for (char c : std::string("pHYs")) chunk.push_back(static_cast<uint8_t>(c));
  Put_Big32(chunk, per_metre);
  Put_Big32(chunk, per_metre);
  chunk.push_back(1);  // the unit is the metre
  // The checksum covers the name and the data, 4 + 9 = 13 bytes, and so starts after the length
  // field.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), chunk.data() + 4, 13);
  Put_Big32(chunk, static_cast<uint32_t>(crc));
  png.insert(png.begin() + after_header, chunk.begin(), chunk.end());
  return png;
}

}  // namespace gfx

std::vector<uint8_t> Image_Png(const Image_Type& image, int32_t density) {
  return gfx::Png_Bytes(Raster_Of(image), density);
}

bool Save_Image(const Image_Type& image, Export_Format format, const std::string& path, int32_t jpeg_quality,
                int32_t density) {
  Clear_Kit_Error();
  // The product is taken in size_t, since two large 32-bit sides could overflow an int32_t.
  if (image.Width < 1 || image.Height < 1 ||
      image.Pixels.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height)) {
    Set_Kit_Error("there is no picture to write to " + path);
    return false;
  }
  if (path.empty()) {
    Set_Kit_Error("Incorrect Filename");
    return false;
  }
  const gfx::Raster_Type raster = Raster_Of(image);
  switch (format) {
    case Export_Format::BMP: return gfx::Write_Bmp(path, raster, density);
    case Export_Format::JPEG: return gfx::Write_Jpeg(path, raster, std::clamp(jpeg_quality, 1, 100), density);
    case Export_Format::PNG: {
      const std::vector<uint8_t> png = gfx::Png_Bytes(raster, density);
      // Empty bytes mean that cairo could not encode the picture; no file is written then.
      if (png.empty()) {
        Set_Kit_Error("cannot write the picture file " + path);
        return false;
      }
      return Write_File(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), "picture file");
    }
    case Export_Format::PostScript:
    case Export_Format::EPS:
    case Export_Format::SVG:
    case Export_Format::PDF:
    case Export_Format::PCX:
    case Export_Format::DXF:
    case Export_Format::CGM:
    case Export_Format::EMF:
    case Export_Format::WMF: break;
  }
  Set_Kit_Error("a picture is saved as BMP, JPEG or PNG, not as " + path);
  return false;
}

}  // namespace kit
