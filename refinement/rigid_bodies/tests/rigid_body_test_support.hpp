// rigid_body_test_support.hpp
// What the rigid-body tests share: the text of a file, and the reference values of
// tools/rigid_bodies/reference_values.py by key.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ks::test {

inline std::string Text_Of(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The lines "key value ..." of tests/data/reference_values.txt.
inline std::map<std::string, std::vector<double>> Reference() {
  std::map<std::string, std::vector<double>> m;
  std::istringstream in(Text_Of(std::filesystem::path(ORVL_TEST_DATA) / "reference_values.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    for (double v; s >> v;) m[key].push_back(v);
  }
  return m;
}

}  // namespace ks::test
