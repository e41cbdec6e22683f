// kit/gl/pictures.cpp
// Picture files of the current view's back buffer: BMP, JPEG or PNG by the extension.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "kit/gl/gl_state.hpp"
#include "kit/system.hpp"
#include "library/text/text_utilities.hpp"

namespace kit {

bool Save_GL_Picture(const std::string& path, const GL_Picture_Options& options) {
  Clear_Kit_Error();
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return orvl::Lower_Char(c); });
  Export_Format format = Export_Format::PNG;
  if (extension == ".bmp") format = Export_Format::BMP;
  else if (extension == ".jpg" || extension == ".jpeg") format = Export_Format::JPEG;
  else if (extension != ".png") {
    Set_Kit_Error("an OpenGL picture is saved as .bmp, .jpg or .png, not as " + path);
    return false;
  }
  const Image_Type frame = Read_GL_Frame();
  if (Kit_Error()) return false;
  return Save_Image(frame, format, path, options.Jpeg_Quality, options.Density);
}

}  // namespace kit
