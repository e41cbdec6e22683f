// pattern_test_support.hpp
// Opening fixtures and scratch files on a unit for the tests of the pattern readers.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/tests/scratch_root.hpp"

namespace pattern_test {

inline std::string Data(const std::string& name) { return std::string(ORVL_TEST_DATA) + "/" + name; }

/// A scratch file of the test with `text` as its bytes.
inline std::string Scratch(const std::string& name, const std::string& text) {
  // The root itself: messages that quote the path are cut at their length.
  const auto& dir = scratch_root::Scratch_Root();
  const std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

/// `text` with every LF turned into CR LF.
inline std::string Crlf(const std::string& text) {
  std::string s;
  for (char c : text) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

/// Reads `path` with `reader` on a free unit, closed afterwards.
inline void Read_File(const std::string& path, orvl::Diffraction_Pattern_Type& pat,
                      const std::function<void(int, orvl::Diffraction_Pattern_Type&)>& reader) {
  const int u = orvl::Find_Free_Unit_Number();
  ASSERT_EQ(orvl::Open_Unit(u, path, orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK) << path;
  reader(u, pat);
  orvl::Close_Unit(u);
}

/// Reads `path` with a reader that takes the unit and the pattern only.
inline void Read_With(void (*reader)(int, orvl::Diffraction_Pattern_Type&), const std::string& path,
                      orvl::Diffraction_Pattern_Type& pat) {
  Read_File(path, pat, [&](int u, orvl::Diffraction_Pattern_Type& p) { reader(u, p); });
}

inline std::string Error_Text() { return orvl::Trim_Text(orvl::Patterns_Error_Text()); }

}  // namespace pattern_test
