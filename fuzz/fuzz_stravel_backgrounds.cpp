// Fuzz target: a background pattern of the stacking-fault program and its hkl file. The
// input is the pattern file, then a line "----", then the hkl file; both are read for an
// observed pattern of 20 points. Bad files end with the reader's stop.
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
  static const std::filesystem::path dir = [] {
    auto d = orvl_fuzz::Scratch_Folder() / "fuzz-stravel-bgr";
    std::filesystem::create_directories(d);
    std::cout.setstate(std::ios::failbit);
    return d;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t cut = text.find("\n----\n");
  const std::string pattern = text.substr(0, cut), hkl = cut == std::string::npos ? "" : text.substr(cut + 6);
  std::ofstream(dir / "p.dat", std::ios::binary) << pattern;
  std::ofstream(dir / "p.hkl", std::ios::binary) << hkl;
  auto run = std::make_unique<stravel::Stravel_Run_Type>();
  stravel::Stacking_Model_Type& m = run->model;
  m.n_bgr_patt = 2;
  m.bgr_patt_file(1) = m.bgr_patt_file(2) = (dir / "p.dat").string();
  if (cut != std::string::npos) m.bgr_patt_hkl(2) = (dir / "p.hkl").string();
  m.bgr_patt_points = 20;
  m.bgr_patt_y.assign(40, 0.0f);
  try {
    stravel::READ_BACKGROUND_PATTERNS(*run);
  } catch (const stravel::Stravel_Stop&) {
  }
  return 0;
}
