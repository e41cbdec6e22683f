// Shared helpers of the viewer's tests: a headless kit with an offscreen OpenGL view, the
// reading of the pinned reference files, and small comparisons.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/headless.hpp"
#include "kit/opengl.hpp"
#include "kit/system.hpp"
#include "programs/vantorel/vantorel.hpp"

namespace vt_test {

/// A model drawn into an offscreen view of `width` x `height` pixels.
class Viewer_GL : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Start_Kit(kit::Headless_Backend({}, "viewer.script"), {"vantorel"});
    view_ = kit::Open_GL_Offscreen(200, 200);
    ASSERT_GT(view_, 0) << kit::Kit_Error_Text();
    model_ = std::make_unique<vt::Viewer_Type>();
    vt::Init_GL_Scene(*model_);
    model_->View.Width = model_->View.Height = 200;
  }
  void TearDown() override {
    model_.reset();
    kit::Close_Kit();
  }
  vt::Viewer_Type& M() { return *model_; }
  int32_t view_ = -1;
  std::unique_ptr<vt::Viewer_Type> model_;
};

/// Every structure-viewer file the suite ships or that its examples make.
inline std::vector<std::filesystem::path> Suite_Viewer_Files() {
  std::vector<std::filesystem::path> files;
  for (const std::filesystem::path& dir :
       {std::filesystem::path(VT_EXAMPLES_DIR) / "vantorel", std::filesystem::path(ORVL_TEST_DATA) / "example_vtl"})
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".vtl") files.push_back(e.path());
  return files;
}

/// The lines of a pinned reference file, without comments, split at "|".
inline std::vector<std::vector<std::string>> Reference_Rows(const std::string& file) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/" + file);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '|')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

inline std::vector<float> Floats(const std::string& text) {
  std::istringstream in(text);
  std::vector<float> v;
  float x = 0;
  while (in >> x) v.push_back(x);
  return v;
}

inline std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

/// The distance of two fractional points modulo the lattice (sum of the coordinate differences).
inline float Periodic_Difference(const vt::Vec3& a, const vt::Vec3& b) {
  float d = 0;
  for (int k = 0; k < 3; ++k) {
    float x = std::fmod(std::abs(a[k] - b[k]), 1.0f);
    d += std::min(x, 1.0f - x);
  }
  return d;
}

}  // namespace vt_test
