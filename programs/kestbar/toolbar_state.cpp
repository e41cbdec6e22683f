// toolbar_state.cpp
// Small helpers on the texts of the toolbar's state.
#include "programs/kestbar/toolbar_state.hpp"

#include <filesystem>

#include "library/text/fixed_text.hpp"

namespace kb {

std::size_t Last_Separator(const std::string& path) { return path.find_last_of("/\\"); }

bool File_Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::string Setting_Text(const std::string& text, std::size_t width) {
  std::string s = orvl::Strip_Text(text);
  if (width > 0 && s.size() > width) s = orvl::Trim_Text(s.substr(0, width));
  return s;
}

}  // namespace kb
