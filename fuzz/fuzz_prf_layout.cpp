// Fuzz target of one of the plotting program's readers of the other profile layouts (the
// profile-fitting result file, the earlier refinement layout, integrated intensities and
// G(r)): the bytes follow a title line and the second line that chooses the reader
// (layout ZV_FUZZ_LAYOUT, 0 to 3). A file read without an error holds as many points and marks as
// it claims, phases from 1 to 16, at most 100 excluded regions, and finite abscissae.
#include <cmath>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_scratch.hpp"
#include "programs/zorvek/files/prf_reader.hpp"

namespace {
constexpr const char* Second_Lines[4] = {
    "qvmk", "3111", " Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv",
    "# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = orvl_fuzz::Scratch_File("fuzz_prf_layout.prf");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const std::string head = std::string("fuzzed title\n") + Second_Lines[ZV_FUZZ_LAYOUT] + "\n";
  std::fwrite(head.data(), 1, head.size(), f);
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  orvl::Diffraction_Pattern_Type pat;
  zv::Profile_Info_Type info;
  bool err = false;
  std::string message;
  zv::Read_PRF_File(path, pat, info, err, message);
  std::remove(path.c_str());
  if (err) {
    if (message.empty()) __builtin_trap();
    return 0;
  }
  const auto n = static_cast<std::size_t>(pat.npts);
  if (pat.npts < 1 || pat.x.size() != n || pat.y.size() != n || pat.ycalc.size() != n || pat.bgr.size() != n)
    __builtin_trap();
  if (pat.has_sigma && pat.sigma.size() != n) __builtin_trap();
  for (float x : pat.x)
    if (!std::isfinite(x)) __builtin_trap();
  if (info.n_phases < 1 || info.n_phases > zv::Max_Phases) __builtin_trap();
  if (info.n_excluded < 0 || info.n_excluded > zv::Max_Excluded) __builtin_trap();
  const auto r = static_cast<std::size_t>(info.n_reflections);
  if (info.refl_position.size() != r || info.refl_phase.size() != r || info.refl_code.size() != r ||
      info.refl_label.size() != r || info.refl_kindex.size() != r)
    __builtin_trap();
  for (std::size_t i = 0; i < r; ++i) {
    if (info.refl_phase[i] < 1 || info.refl_phase[i] > info.n_phases) __builtin_trap();
    if (info.refl_label[i].size() > zv::Refl_Label_Length) __builtin_trap();
  }
  if (!(pat.xmin <= pat.xmax) && !std::isnan(pat.xmin)) __builtin_trap();
  return 0;
}
