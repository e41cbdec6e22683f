// path_names.cpp
// Joining and splitting typed file paths.
#include "library/text/path_names.hpp"

namespace orvl {

namespace {
bool Is_Separator(char c) { return c == '/' || c == '\\'; }
}  // namespace

std::string Join_Path(std::string_view folder, std::string_view name) {
  std::string p(folder);
  if (!p.empty() && !Is_Separator(p.back())) p += '/';
  p += name;
  return p;
}

Path_Parts Split_Path(std::string_view path) {
  const std::size_t at = path.find_last_of("/\\");
  if (at == std::string_view::npos) return {std::string(), std::string(path)};
  return {std::string(path.substr(0, at + 1)), std::string(path.substr(at + 1))};
}

std::string Path_Extension(std::string_view path) {
  const std::string name = Split_Path(path).name;
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace orvl
