// series_folder.hpp
// The folder of a sequential refinement for the window tests on an X server: the PbSO4
// control file and `count` copies of its pattern as s1.dat, s2.dat, ..., with HOME and
// KESTRANE inside it; the current folder while the test runs.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ks_window_test {

/// The folder made at `name` and the process in the temporary folder, the current folder
/// until Leave (the folder before is current again, the series folder removed).
class Series_Folder {
 public:
  Series_Folder(const std::string& name, int count)
      : start_(std::filesystem::current_path()),
        dir_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    namespace fs = std::filesystem;
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "kestrane");
    const fs::path example = fs::path(ORVL_SOURCE_DIR) / "examples" / "pbso4_xray";
    fs::copy_file(example / "pbso4.pcr", dir_ / "pbso4.pcr");
    for (int n = 1; n <= count; ++n) fs::copy_file(example / "pbso4.dat", dir_ / ("s" + std::to_string(n) + ".dat"));
    ::setenv("HOME", (dir_ / "home").c_str(), 1);
    ::setenv("KESTRANE", (dir_ / "kestrane").c_str(), 1);
    fs::current_path(dir_);
  }
  const std::filesystem::path& Path() const { return dir_; }
  /// Back to the folder before; the series folder stays for a look until Remove.
  void Leave() const { std::filesystem::current_path(start_); }
  void Remove() const { std::filesystem::remove_all(dir_); }

 private:
  std::filesystem::path start_, dir_;
};

}  // namespace ks_window_test
