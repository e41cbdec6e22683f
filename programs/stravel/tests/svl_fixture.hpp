// svl_fixture.hpp
// Input files of the stacking-fault program's tests: a small faulted fcc model as lines,
// with helpers that change one line or insert lines, and the reader run on them.
#pragma once
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "programs/stravel/stacking_model.hpp"

namespace stravel::testing {

/// Two layer types of one close-packed Cu layer: forward and backward shifts with the
/// deformation-fault probability 0.1 on the backward one; a powder simulation.
inline std::vector<std::string> Fcc_Lines() {
  return {"TITLE",
          " fcc copper with deformation faults",
          "INSTRUMENTAL",
          "RADIATION X-RAY",
          "WAVELENGTH 1.5406",
          "PSEUDO-VOIGT 0.01 -0.005 0.005 0.5 5000 5000 TRIM",
          "0 0 0 0 0 0",
          "STRUCTURAL",
          "CELL 2.556191 2.556191 2.087122 120",
          "0 0 0 0",
          "SYMM -3M",
          "NLAYERS 2",
          "LWIDTH INFINITE",
          "LAYER 1",
          "LSYM NONE",
          "ATOM CU 1 0 0 0 0.5 1.0",
          "0 0 0 0 0",
          "LAYER 2 = 1",
          "STACKING",
          "RECURSIVE",
          "INFINITE",
          "TRANSITIONS",
          "LT 0.9 2/3 1/3 1",
          "0 0 0 0",
          "LT 0.1 1/3 2/3 1",
          "0 0 0 0",
          "LT 0.9 2/3 1/3 1",
          "0 0 0 0",
          "LT 0.1 1/3 2/3 1",
          "0 0 0 0",
          "CALCULATION",
          "SIMULATION",
          "POWDER 20 100 0.02 SCALEF 1 BCKG_LEVEL 0",
          "EXPERIMENTAL"};
}

/// The index of the first line that begins with `start`.
inline size_t Line_Of(const std::vector<std::string>& lines, const std::string& start) {
  for (size_t k = 0; k < lines.size(); ++k)
    if (lines[k].rfind(start, 0) == 0) return k;
  ADD_FAILURE() << "no line " << start;
  return 0;
}

/// Lines with the first line beginning with `start` replaced by `with` (several lines
/// when `with` holds newlines; none when it is empty).
inline std::vector<std::string> Replaced(std::vector<std::string> lines, const std::string& start,
                                         const std::string& with) {
  const size_t k = Line_Of(lines, start);
  lines.erase(lines.begin() + static_cast<long>(k));
  std::istringstream in(with);
  std::string l;
  std::vector<std::string> add;
  while (std::getline(in, l)) add.push_back(l);
  lines.insert(lines.begin() + static_cast<long>(k), add.begin(), add.end());
  return lines;
}

/// Lines with the codes line after the first line beginning with `start` set to `codes`.
inline std::vector<std::string> With_Codes(std::vector<std::string> lines, const std::string& start,
                                           const std::string& codes) {
  lines[Line_Of(lines, start) + 1] = codes;
  return lines;
}

/// Lines with `text` (newlines for several) inserted after the line `after` lines below the
/// first line beginning with `start`.
inline std::vector<std::string> Inserted(std::vector<std::string> lines, const std::string& start, size_t after,
                                         const std::string& text) {
  const size_t k = Line_Of(lines, start) + after + 1;
  std::istringstream in(text);
  std::string l;
  std::vector<std::string> add;
  while (std::getline(in, l)) add.push_back(l);
  lines.insert(lines.begin() + static_cast<long>(k), add.begin(), add.end());
  return lines;
}

/// The reader on the lines; its console output goes to `console`.
inline bool Read(Stacking_Model_Type& m, const std::vector<std::string>& lines, std::string* console = nullptr) {
  ::testing::internal::CaptureStdout();
  bool ok = false;
  READ_SVL_LINES(m, "model.svl", lines, ok);
  const std::string out = ::testing::internal::GetCapturedStdout();
  if (console) *console = out;
  return ok;
}

}  // namespace stravel::testing
