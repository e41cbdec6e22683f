// Helpers of the tests of the two symmetry calculators (quillon, halvero): a scratch
// working folder, and the reading of the reference fixtures and of listings.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>


namespace ql_test {

namespace fs = std::filesystem;

/// Fields of a tab-separated line.
inline std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!line.empty() && line.back() == separator) parts.emplace_back();
  return parts;
}

/// The lines of a fixture whose first field is `kind`, split at tabs.
inline std::vector<std::vector<std::string>> Fixture_Lines(const fs::path& path, const std::string& kind) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f = Split(line, '\t');
    if (!f.empty() && (kind.empty() || f[0] == kind)) lines.push_back(f);
  }
  return lines;
}

/// The lines of a listing (CR LF between them).
inline std::vector<std::string> Listing_Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", from);
    if (end == std::string::npos) {
      if (from < text.size()) lines.push_back(text.substr(from));
      return lines;
    }
    lines.push_back(text.substr(from, end - from));
    from = end + 2;
  }
}

inline std::string File_Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// A working folder of its own for one test, removed afterwards; the test runs in it.
class Scratch_Folder {
 public:
  explicit Scratch_Folder(const std::string& tag) : back_(fs::current_path()) {
    path_ = fs::temp_directory_path() / ("quillon_" + tag + "_" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
    fs::current_path(path_);
  }
  ~Scratch_Folder() {
    std::error_code ec;
    fs::current_path(back_, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path back_;
  fs::path path_;
};

}  // namespace ql_test
