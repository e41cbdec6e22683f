// Fuzz target: a set of measured streaks of the stacking-fault program. The input is one
// streak file; the first byte chooses the format word (free format or XY-sigma), and the
// file is read as both streaks of a set, joined into one pattern and split again.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

#include "programs/stravel/stravel_run.hpp"
#include "fuzz/fuzz_scratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = [] {
    auto d = orvl_fuzz::Scratch_Folder() / "fuzz-stravel-streak";
    std::filesystem::create_directories(d);
    std::cout.setstate(std::ios::failbit);
    return d / "s.dat";
  }();
  if (size < 1) return 0;
  std::ofstream(file, std::ios::binary) << std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto run = std::make_unique<stravel::Stravel_Run_Type>();
  stravel::Stacking_Model_Type& m = run->model;
  m.pattern_format = (data[0] & 1) ? "XYSIGMA" : "FREE";
  m.n_streaks = 2;
  m.streak_file = {file.string(), file.string()};
  m.h_streak = {1, 0};
  m.k_streak = {0, 1};
  m.l0_streak.assign(2, 0.0f);
  m.l1_streak.assign(2, 0.0f);
  m.dl_streak.assign(2, 0.0);
  try {
    stravel::JOIN_STREAK_PATTERNS(*run);
    run->pattern.ycalc.assign(static_cast<size_t>(run->pattern.npts), 1.0f);
    stravel::SPLIT_STREAK_PATTERNS(*run);
  } catch (const stravel::Stravel_Stop&) {
  }
  return 0;
}
