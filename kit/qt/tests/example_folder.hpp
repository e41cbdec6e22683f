// example_folder.hpp
// A scratch folder holding copies of a program's example files, the current folder while a
// test of the program on the Qt backend runs; the folder before is current again, and the
// scratch folder gone, at the end of the scope.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace kit_qt_test {

class Example_Folder {
 public:
  /// `files` of `examples` copied into a folder named after `name` and the process.
  Example_Folder(const std::string& name, const std::filesystem::path& examples, std::initializer_list<const char*> files)
      : start_(std::filesystem::current_path()),
        scratch_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(scratch_);
    for (const char* f : files)
      std::filesystem::copy_file(examples / f, scratch_ / f, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::current_path(scratch_);
  }
  ~Example_Folder() {
    std::error_code ignored;
    std::filesystem::current_path(start_, ignored);
    std::filesystem::remove_all(scratch_, ignored);
  }
  Example_Folder(const Example_Folder&) = delete;
  Example_Folder& operator=(const Example_Folder&) = delete;

 private:
  std::filesystem::path start_, scratch_;
};

}  // namespace kit_qt_test
