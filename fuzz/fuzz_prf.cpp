// Fuzz target of the plotting program's reader of refinement profile files: the bytes are
// the file. A file read without an error must hold as many points and reflection marks as
// it claims, at most 16 phases and 100 excluded regions, and only finite abscissae that
// the reader could correct.
// Built with ZV_FUZZ_LAYOUT (0 to 3) it fuzzes one of the other layouts (the profile-fitting
// result file, the earlier refinement layout, integrated intensities, G(r)): the bytes then
// follow a title line and the second line that chooses that reader, and the limits of the
// abscissae are those the layout gives.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "programs/zorvek/files/prf_reader.hpp"
#include "library/text/text_lines.hpp"
#include "fuzz/fuzz_scratch.hpp"

namespace {
constexpr const char* Second_Lines[4] = {
    "qvmk", "3111", " Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv",
    "# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)"};

#ifndef ZV_FUZZ_LAYOUT
// The layout the reader takes for these bytes, chosen as it chooses it by the first four
// characters of the second line: 0 to 3 for those of Second_Lines, -1 for the current one.
int Layout_Of(const uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  if (!orvl::Get_Text_Line(in, line) || !orvl::Get_Text_Line(in, line)) return -1;
  for (int layout = 0; layout < 4; ++layout)
    if (line.compare(0, 4, Second_Lines[layout], 4) == 0) return layout;
  return -1;
}
#endif
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = orvl_fuzz::Scratch_File("fuzz_prf.prf");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
#ifdef ZV_FUZZ_LAYOUT
  const std::string head = std::string("fuzzed title\n") + Second_Lines[ZV_FUZZ_LAYOUT] + "\n";
  std::fwrite(head.data(), 1, head.size(), f);
#endif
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
  if (info.n_phases < 0 || info.n_phases > zv::Max_Phases) __builtin_trap();
  if (info.n_excluded < 0 || info.n_excluded > zv::Max_Excluded) __builtin_trap();
  const auto r = static_cast<std::size_t>(info.n_reflections);
  if (info.refl_position.size() != r || info.refl_phase.size() != r || info.refl_code.size() != r ||
      info.refl_label.size() != r || info.refl_kindex.size() != r)
    __builtin_trap();
  for (std::size_t i = 0; i < r; ++i) {
    if (info.refl_phase[i] < 1 || (info.n_phases > 0 && info.refl_phase[i] > info.n_phases)) __builtin_trap();
    if (info.refl_label[i].size() > zv::Refl_Label_Length) __builtin_trap();
  }
  if (pat.has_sigma && pat.sigma.size() != n) __builtin_trap();
#ifdef ZV_FUZZ_LAYOUT
  constexpr int layout = ZV_FUZZ_LAYOUT;
#else
  // Any second line may name another layout: its bytes are then checked as that layout's.
  const int layout = Layout_Of(data, size);
#endif
  if (layout < 0) {
    if (pat.xmin != pat.x.front() || pat.xmax != pat.x.back()) __builtin_trap();
    return 0;
  }
  for (float x : pat.x)
    if (!std::isfinite(x)) __builtin_trap();
  if (info.n_phases < 1) __builtin_trap();
  // The profile-fitting file keeps its ends, the earlier layout the limits it states; the
  // reflections of an integrated-intensity or G(r) file come in any order, so their
  // limits are the least and the greatest abscissa.
  if (layout == 0 && (pat.xmin != pat.x.front() || pat.xmax != pat.x.back())) __builtin_trap();
  if (layout >= 2 && pat.xmin > pat.xmax) __builtin_trap();
  return 0;
}
