// qt_scratch.hpp
// What the editor's Qt tests share: a scratch folder with copies of an example's files, made
// the current folder while it lives, and the path of a screenshot with no older picture left.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "library/text/tests/scratch_root.hpp"

namespace pelquin_qt_test {

/// A scratch folder `tag` of the process holding the example folder's `files` (all its files when
/// none are named) and an empty "home" folder; the current folder while it lives, the
/// earlier one restored and the scratch removed at its end.
class Example_Folder {
 public:
  Example_Folder(const std::string& tag, const std::string& example, std::initializer_list<const char*> files = {})
      : Start_(std::filesystem::current_path()),
        Path_(scratch_root::Scratch_Root() / tag) {
    namespace fs = std::filesystem;
    fs::create_directories(Path_ / "home");
    const fs::path from = fs::path(PELQUIN_EXAMPLES_DIR) / example;
    if (files.size() == 0) {
      for (const auto& f : fs::directory_iterator(from))
        if (f.is_regular_file()) fs::copy_file(f.path(), Path_ / f.path().filename(), fs::copy_options::overwrite_existing);
    } else {
      for (const char* f : files) fs::copy_file(from / f, Path_ / f, fs::copy_options::overwrite_existing);
    }
    fs::current_path(Path_);
  }
  Example_Folder(const Example_Folder&) = delete;
  Example_Folder& operator=(const Example_Folder&) = delete;
  ~Example_Folder() {
    std::error_code ignored;
    std::filesystem::current_path(Start_, ignored);
    std::filesystem::remove_all(Path_, ignored);
  }
  const std::filesystem::path& Path() const { return Path_; }

 private:
  std::filesystem::path Start_, Path_;
};

/// The screenshot `name` in the screenshot folder (made when missing), an older one removed.
inline std::string Fresh_Screenshot(const std::string& name) {
  std::filesystem::create_directories(PELQUIN_SCREENSHOTS);
  const std::string png = std::string(PELQUIN_SCREENSHOTS) + "/" + name;
  std::filesystem::remove(png);
  return png;
}

}  // namespace pelquin_qt_test
