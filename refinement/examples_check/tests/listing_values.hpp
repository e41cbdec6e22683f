// listing_values.hpp
// What the end-to-end tests of the examples read back from a run: a whole file, and the
// final values and standard deviations of the refined parameters in the .out listing.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace examples_test {

inline std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Value {
  double V = 0.0, Sigma = 0.0;
};

/// The refined parameters of the final listing: name -> value and standard deviation (the
/// last listing of each parameter).
inline std::map<std::string, Value> Final_Parameters(const std::string& out) {
  static const std::regex line(R"(->  Parameter number +\d+ : +(\S+) +(\S+)\( \+/- +(\S+) \))");
  std::map<std::string, Value> m;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    m[(*it)[1]] = {std::stod((*it)[2]), std::stod((*it)[3])};
  return m;
}

}  // namespace examples_test
