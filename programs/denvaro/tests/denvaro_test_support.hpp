// denvaro_test_support.hpp
// What the calculator's tests read back: a whole file, and lines expected in order.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dv_test {

inline std::string File_Text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// True when every line of `wanted` is found in `text`, in this order.
inline ::testing::AssertionResult Holds_In_Order(const std::string& text, const std::vector<std::string>& wanted) {
  std::size_t at = 0;
  for (const auto& w : wanted) {
    const std::size_t p = text.find(w, at);
    if (p == std::string::npos) return ::testing::AssertionFailure() << "missing \"" << w << "\" in:\n" << text;
    at = p + w.size();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace dv_test
