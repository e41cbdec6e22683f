// rivelo_test_support.hpp
// What the tests of the viewer model share: a fresh folder per test with files written
// into it, a model whose console is kept, the headless kit that records the boxes, and
// the pinned reference files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/rivelo/viewer_model.hpp"

namespace rivelo::test {

namespace fs = std::filesystem;

/// A test with its own folder, a model listing into `console`, and the headless kit
/// answering every box with OK.
class Viewer_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("rivelo_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    model_.Console = &console_;
    Start_Kit(std::vector<std::string>(20, "answer ok"));
  }
  void TearDown() override {
    if (kit::Kit_Started()) kit::Close_Kit();
    fs::remove_all(dir_);
  }
  void Start_Kit(std::vector<std::string> script) {
    if (kit::Kit_Started()) kit::Close_Kit();
    kit::Start_Kit(kit::Headless_Backend(std::move(script), "test"), {"rivelo"});
  }
  /// Writes `lines` into the file `name` of the test's folder; its path.
  std::string Write(const std::string& name, const std::vector<std::string>& lines) {
    const fs::path p = dir_ / name;
    std::ofstream out(p);
    for (const std::string& l : lines) out << l << '\n';
    return p.string();
  }
  /// Writes the input file and reads it into the model.
  void Read(const std::vector<std::string>& lines, const std::string& name = "in.qkd") {
    model_.Input_File = Write(name, lines);
    Read_Viewer_File(model_);
  }
  /// The boxes the kit showed, in order.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const std::string& line : kit::Headless_Record())
      if (line.rfind("box ", 0) == 0) boxes.push_back(line);
    return boxes;
  }
  std::vector<std::string> Console_Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(console_.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  bool Console_Has(const std::string& line) const {
    for (const std::string& l : Console_Lines())
      if (l == line) return true;
    return false;
  }

  fs::path dir_;
  std::ostringstream console_;
  Viewer_Model_Type model_;
};

/// A cubic, a general or any cell as the library builds it.
inline orvl::Cell_Type Make_Cell(float a, float b, float c, float al, float be, float ga) {
  orvl::Cell_Type cell;
  orvl::Set_Cell_Metrics({a, b, c}, {al, be, ga}, cell);
  return cell;
}

/// The lines of a pinned reference file that are not comments.
inline std::vector<std::string> Reference_Lines(const std::string& name) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/" + name);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != '#') lines.push_back(l);
  return lines;
}

/// The numbers of a text.
inline std::vector<double> Numbers_Of(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

/// The parts of a line split at '|'.
inline std::vector<std::string> Split_Bars(const std::string& line) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : line) {
    if (c == '|') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

}  // namespace rivelo::test
