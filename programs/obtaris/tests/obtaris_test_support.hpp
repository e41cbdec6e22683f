// Helpers of the obtaris tests: a scratch working folder, a run whose screen and console are
// strings, the synthetic numors of tests/data, and their compressed copies.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "programs/obtaris/obtaris.hpp"

namespace obtaris_test {

namespace fs = std::filesystem;

inline fs::path Data() { return fs::path(ORVL_TEST_DATA); }
inline fs::path Numors(const std::string& instrument) { return Data() / "numors" / instrument; }

inline std::string Read_Text(const fs::path& p) {
  std::ifstream f(p);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline std::vector<std::string> Read_Lines(const fs::path& p) {
  std::ifstream f(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

/// A fresh folder of the test's own that is the working folder while the object lives.
class Scratch_Folder {
 public:
  Scratch_Folder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("obtaris_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
  ~Scratch_Folder() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::remove_all(path_, ec);
  }
  Scratch_Folder(const Scratch_Folder&) = delete;
  Scratch_Folder& operator=(const Scratch_Folder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  fs::path previous_;
};

/// A run whose screen is a string and whose console holds `input`.
struct Test_Run {
  obtaris::Obtaris_Run_Type run;
  std::ostringstream screen;
  std::istringstream console;
  explicit Test_Run(const std::string& input = "") : console(input) {
    run.Screen = &screen;
    run.Console = &console;
  }
  bool Shows(const std::string& text) const { return screen.str().find(text) != std::string::npos; }
};

/// Copies numors `first` to `last` of an instrument's fixtures into `folder`.
inline void Copy_Numors(const std::string& instrument, int first, int last, const fs::path& folder) {
  fs::create_directories(folder);
  for (int n = first; n <= last; ++n) {
    const fs::path from = Numors(instrument) / obtaris::Numor_Name(n);
    if (fs::exists(from)) fs::copy_file(from, folder / from.filename(), fs::copy_options::overwrite_existing);
  }
}

/// Replaces `file` by its compressed copy `file`.Z, made by ncompress's compress.
inline void Compress_Only(const fs::path& file) {
  const std::string cmd = "compress -c -f '" + file.string() + "' > '" + file.string() + ".Z'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "compress (Debian package ncompress) is needed by the tests";
  fs::remove(file);
}

}  // namespace obtaris_test
