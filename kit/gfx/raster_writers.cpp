// kit/gfx/raster_writers.cpp
// Picture files written from a rendered image: JPEG (libjpeg), BMP (24 bits, not
// compressed) and PCX (24 bits in three planes, run-length coded).
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <algorithm>
#include <cmath>
#include <fstream>

#include "kit/gfx/gfx_internal.hpp"
#include "kit/system.hpp"

namespace kit::gfx {

namespace {

// Encodes a raster as JPEG, BMP or PCX wholly in memory, then hands the bytes to Write_File, which
// all three share through Write_Bytes. BMP and PCX are built by hand in a string from
// little-endian fields, while JPEG comes from libjpeg, whose fatal errors are turned into a false
// return by a long jump. The pixels are read row by row from the top left without a range check,
// so the raster must hold at least width times height of them.
void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first, so 0x12345678 is written as 78 56 34 12.
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool Write_Bytes(const std::string& path, const std::string& bytes) { return Write_File(path, bytes, "picture file"); }

// A pixel holds red, green and blue from bit 16 down; the top byte, alpha, is dropped by these
// writers.
uint8_t Red(uint32_t p) { return static_cast<uint8_t>((p >> 16) & 0xFF); }
uint8_t Green(uint32_t p) { return static_cast<uint8_t>((p >> 8) & 0xFF); }
uint8_t Blue(uint32_t p) { return static_cast<uint8_t>(p & 0xFF); }

// Manager must stay the first member: libjpeg knows only its address, and Jpeg_Fail casts that
// back to the whole struct.
struct Jpeg_Error {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

// Replaces libjpeg's own handler, which ends the program. An error_exit must not return to the
// library, hence the jump back into Write_Jpeg.
void Jpeg_Fail(j_common_ptr info) {
  auto* e = reinterpret_cast<Jpeg_Error*>(info->err);
  std::longjmp(e->Jump, 1);
}

}  // namespace

bool Write_Jpeg(const std::string& path, const Raster_Type& image, int32_t quality, int32_t density) {
  // The picture is made in memory and then written as every output is (Write_File).
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  // Made before setjmp, so that a jump back does not pass over its construction and it is released
  // on both ways out.
  std::vector<JSAMPLE> row(static_cast<size_t>(image.Width) * 3);
  jpeg_compress_struct info;
  Jpeg_Error error;
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = Jpeg_Fail;
  // The direct call gives 0 and goes on; a libjpeg failure further down comes back here with 1.
  if (setjmp(error.Jump)) {
    jpeg_destroy_compress(&info);
    std::free(bytes);
    Set_Kit_Error("cannot write the picture file " + path + " as JPEG");
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &bytes, &size);
  info.image_width = static_cast<JDIMENSION>(image.Width);
  info.image_height = static_cast<JDIMENSION>(image.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Needs the colour space set above. It also resets the density fields, so those are filled in
  // afterwards.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (density > 0) {
    info.write_JFIF_header = TRUE;
    info.density_unit = 1;  // dots an inch
    // The header has 16 bits for the density, so 70000 is stored as 65535.
    info.X_density = static_cast<UINT16>(std::min(density, 65535));
    info.Y_density = info.X_density;
  }
  jpeg_start_compress(&info, TRUE);
  for (int32_t y = 0; y < image.Height; ++y) {
    for (int32_t x = 0; x < image.Width; ++x) {
      const uint32_t p = image.Pixels[static_cast<size_t>(y) * image.Width + x];
      row[3 * x] = Red(p);
      row[3 * x + 1] = Green(p);
      row[3 * x + 2] = Blue(p);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // Frees libjpeg's own memory but not the output buffer, which is still written below and then
  // freed here.
  jpeg_destroy_compress(&info);
  const bool written = Write_Bytes(path, std::string(reinterpret_cast<const char*>(bytes), size));
  std::free(bytes);
  return written;
}

bool Write_Bmp(const std::string& path, const Raster_Type& image, int32_t density) {
  // A density of zero or less counts as 1 dot an inch, which is written as 39 a metre.
  const auto per_metre = static_cast<uint32_t>(std::lround(std::max(density, 1) / 0.0254));
  // Rows are filled up to a multiple of 4 bytes: a width of 5 gives 15 bytes of colour and a
  // stride of 16.
  const uint32_t stride = (static_cast<uint32_t>(image.Width) * 3 + 3) & ~3u;
  const uint32_t data = stride * static_cast<uint32_t>(image.Height);
  std::string out;
  out += "BM";
  // 54 is the file header of 14 bytes plus the info header of 40; the pixels start right after.
  Put32(out, 54 + data);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(image.Width));
  Put32(out, static_cast<uint32_t>(image.Height));  // rows from the bottom
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, data);
  Put32(out, per_metre);
  Put32(out, per_metre);
  Put32(out, 0);
  Put32(out, 0);
  for (int32_t y = image.Height - 1; y >= 0; --y) {
    const size_t start = out.size();
    for (int32_t x = 0; x < image.Width; ++x) {
      const uint32_t p = image.Pixels[static_cast<size_t>(y) * image.Width + x];
      out += static_cast<char>(Blue(p));
      out += static_cast<char>(Green(p));
      out += static_cast<char>(Red(p));
    }
    out.append(stride - (out.size() - start), '\0');
  }
  return Write_Bytes(path, out);
}

bool Write_Pcx(const std::string& path, const Raster_Type& image) {
  // A width of 5 gives lines of 6 bytes, and the header and the scan buffer must both use this
  // length.
  const uint32_t line = (static_cast<uint32_t>(image.Width) + 1) & ~1u;  // bytes of a plane's line, even
  std::string out;
  out += static_cast<char>(10);  // maker
  out += static_cast<char>(5);   // version 3.0
  out += static_cast<char>(1);   // run-length coded
  out += static_cast<char>(8);   // bits a pixel of a plane
  Put16(out, 0);
  Put16(out, 0);
  // The header holds the last column and row, not the size: a width of 640 is stored as 639.
  Put16(out, static_cast<uint32_t>(image.Width - 1));
  Put16(out, static_cast<uint32_t>(image.Height - 1));
  Put16(out, 96);
  Put16(out, 96);
  out.append(48, '\0');  // palette of 16 colours, unused
  out += '\0';
  out += static_cast<char>(3);  // planes
  Put16(out, line);
  Put16(out, 1);  // colour
  Put16(out, 0);
  Put16(out, 0);
  // Fills the header to its fixed 128 bytes, after which the picture data begins.
  out.append(54, '\0');
  std::vector<uint8_t> scan(line * 3);
  for (int32_t y = 0; y < image.Height; ++y) {
    for (uint32_t x = 0; x < line; ++x) {
      // The filler column of an odd width repeats the last pixel, so it can join that pixel's run.
      const uint32_t p = x < static_cast<uint32_t>(image.Width)
                             ? image.Pixels[static_cast<size_t>(y) * image.Width + x]
                             : image.Pixels[static_cast<size_t>(y) * image.Width + image.Width - 1];
      scan[x] = Red(p);
      scan[line + x] = Green(p);
      scan[2 * line + x] = Blue(p);
    }
    // Runs do not cross the end of a plane's line.
    for (uint32_t plane = 0; plane < 3; ++plane) {
      const uint8_t* s = scan.data() + plane * line;
      for (uint32_t x = 0; x < line;) {
        uint32_t run = 1;
        while (x + run < line && run < 63 && s[x + run] == s[x]) ++run;
        // A byte with its top two bits set is a count, with six bits for the number, hence the
        // limit of 63. A hundred bytes of 20 become FF 20 E5 20, runs of 63 and 37. A single C8
        // would be read as a count, so it is written as C1 C8.
        if (run > 1 || s[x] >= 0xC0) out += static_cast<char>(0xC0 | run);
        out += static_cast<char>(s[x]);
        x += run;
      }
    }
  }
  return Write_Bytes(path, out);
}

}  // namespace kit::gfx
