// diffraction_patterns_uxd.cpp
// The first scan of a Socabim UXD file: _NAME=value header lines, then one block of
// counts or count rates, with or without a 2theta column, separated by blanks,
// tabulators, semicolons or commas. A line that begins with a semicolon is a comment,
// among the data too (files put one between the ranges of a scan), and holds none.
#include <algorithm>
#include <cmath>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/diffraction_patterns_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace patterns_detail;

namespace {

constexpr std::size_t Uxd_Width = 132;
constexpr std::string_view Mode_Error = " Error on Socabim UXD Intensity file, check your mode parameter!";
constexpr std::string_view Uxd_Instr_Error = " Error on Socabim UXD Intensity file, check your instr parameter!";

enum class Uxd_Block { None, Counts, Cps, Theta_Counts, Theta_Cps };

Uxd_Block Block_Of(std::string_view line) {
  if (line.starts_with("_COUNTS")) return Uxd_Block::Counts;
  if (line.starts_with("_CPS")) return Uxd_Block::Cps;
  if (line.starts_with("_2THETACOUNTS")) return Uxd_Block::Theta_Counts;
  if (line.starts_with("_2THETACPS")) return Uxd_Block::Theta_Cps;
  return Uxd_Block::None;
}

/// The number after the first "=" of `line`; nullopt when the text there is blank or not
/// a number (the field is then left as it was).
template <class T>
std::optional<T> Header_Value(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos || Len_Trim(line.substr(eq + 1)) == 0) return std::nullopt;
  T v{};
  if (List_Read(line.substr(eq + 1), v) != Iostat_OK) return std::nullopt;
  return v;
}

bool Number(std::string_view text, float& v) {
  return Len_Trim(text) > 0 && List_Read(text, v) == Iostat_OK && std::isfinite(v);
}

}  // namespace

void Read_Pattern_Uxd(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Patterns_Error();
  Clear_Conditions(pat);
  pat.npts = 0;
  pat.step = 0.0f;
  const std::vector<std::string> lines = Unit_Lines(unit, Uxd_Width);
  std::size_t at = 0;  // the current line
  // A blank line or a comment holds no data.
  const auto empty = [&](std::size_t i) {
    const std::size_t first = lines[i].find_first_not_of(" \t\r");
    return first == std::string::npos || lines[i][first] == ';';
  };

  Uxd_Block block = Uxd_Block::None;
  float step_time = 0.0f;
  for (;; ++at) {
    while (at < lines.size() && empty(at)) ++at;
    if (at >= lines.size()) {
      Set_Patterns_Error(Mode_Error);
      return;
    }
    const std::string& l = lines[at];
    if ((block = Block_Of(l)) != Uxd_Block::None) {
      if (l.find('=') != std::string::npos && ++at >= lines.size()) {
        Set_Patterns_Error(Mode_Error);
        return;
      }
      break;
    }
    const auto store = [&](auto& field) {
      if (auto v = Header_Value<std::remove_reference_t<decltype(field)>>(l)) field = *v;
    };
    if (l.starts_with("_2THETA") || l.starts_with("_START")) store(pat.xmin);
    else if (l.starts_with("_STEPSIZE")) store(pat.step);
    else if (l.starts_with("_STEPTIME")) store(step_time);
    else if (l.starts_with("_STEPCOUNT") || l.starts_with("_STEPCNT")) store(pat.npts);
    else if (l.starts_with("_WL1")) store(pat.conv_const[0]);
    else if (l.starts_with("_WL2")) store(pat.conv_const[1]);
    else if (l.starts_with("_WLRATIO")) store(pat.conv_const[2]);
  }
  // Without a count the scan runs as far as its data: the points are counted as they are
  // read (a scan taken to end at 160 degrees would refuse a long fine scan as too long for
  // its file, and cut one that goes further).
  const bool counted = pat.npts >= 1;
  std::int32_t up_to_160 = 0;  // the points of a scan up to 160 degrees
  if (!counted) {
    const auto n = pat.step > 1.0e-6f ? Nint_Count((160.0 - pat.xmin) / pat.step + 1.0) : std::nullopt;
    if (!n || *n < 1) {
      pat.npts = 0;
      Set_Patterns_Error(Count_Error);
      return;
    }
    up_to_160 = *n;
  } else if (!Count_Fits_File(unit, pat.npts)) {
    pat.npts = 0;
    Set_Patterns_Error(Count_Error);
    return;
  }
  while (at < lines.size() && empty(at)) ++at;
  if (at >= lines.size()) {
    Set_Patterns_Error(Uxd_Instr_Error);
    return;
  }
  if (block != Uxd_Block::Cps && lines[at].find('=') != std::string::npos) {
    do ++at;
    while (at < lines.size() && empty(at));
    if (at >= lines.size()) {
      Set_Patterns_Error(Uxd_Instr_Error);
      return;
    }
  }
  const std::int32_t allocated = pat.npts;
  if (counted) {
    Allocate_Diffraction_Pattern(pat, allocated);
    if (Patterns_Error()) return;
  }
  std::vector<float> values;  // the intensities read, counted or not
  const auto store = [&](float v) {
    if (counted && values.size() == static_cast<std::size_t>(allocated)) return false;
    values.push_back(v);
    return true;
  };
  do ++at;
  while (at < lines.size() && empty(at));
  if (at >= lines.size()) {
    Set_Patterns_Error(Uxd_Instr_Error);
    return;
  }
  // The separator is the first of tabulator, ";" and "," that the first data line holds.
  char sep = 0;
  for (char c : {'\t', ';', ','})
    if (lines[at].find(c) != std::string::npos) {
      sep = c;
      break;
    }
  const bool two_columns = block == Uxd_Block::Theta_Counts || block == Uxd_Block::Theta_Cps;
  const std::size_t fields = sep ? static_cast<std::size_t>(std::count(lines[at].begin(), lines[at].end(), sep)) + 1 : 0;

  std::vector<float> row;
  bool full = false;
  for (; at < lines.size() && !full; ++at) {
    const std::string& l = lines[at];
    if (empty(at)) continue;
    row.clear();
    bool bad = false;
    if (!sep) {
      std::vector<std::string> words(30);
      std::int32_t nw = 0;
      Split_Words(l, words, nw, 20);
      if (nw <= 0) {
        Set_Patterns_Error(Uxd_Instr_Error);
        return;
      }
      const auto count = std::min<std::size_t>(static_cast<std::size_t>(nw), words.size());
      for (std::size_t k = 0; k < count && !bad; ++k) {
        float v = 0.0f;
        bad = !Number(words[k], v);
        if (!(two_columns && k == 0)) row.push_back(v);
      }
    } else {
      std::string_view rest = l;
      if (two_columns) {
        const std::size_t s = rest.find(sep);
        float theta = 0.0f;
        if (s == std::string_view::npos || !Number(rest.substr(0, s), theta)) break;
        rest = rest.substr(s + 1);
      }
      for (std::size_t k = 0; k < fields && !bad; ++k) {
        const std::size_t s = rest.find(sep);
        float v = 0.0f;
        bad = !Number(rest.substr(0, s), v);
        if (!bad) row.push_back(v);
        if (s == std::string_view::npos) break;
        rest = rest.substr(s + 1);
      }
      // A field that is not a number ends the data after the intensities before it.
      if (bad) {
        for (float v : row)
          if (!store(v)) break;
        break;
      }
    }
    if (bad) break;
    for (float v : row)
      if (!store(v)) {
        full = true;
        break;
      }
  }
  const std::size_t p = values.size();
  if (!counted) {
    // The arrays hold a scan up to 160 degrees where the file can, and the points read.
    const std::size_t room = Count_Fits_File(unit, up_to_160) ? static_cast<std::size_t>(up_to_160) : 1;
    Allocate_Diffraction_Pattern(pat, static_cast<std::int32_t>(std::max(p, room)));
    if (Patterns_Error()) return;
  }
  std::copy(values.begin(), values.end(), pat.y.begin());
  pat.npts = static_cast<std::int32_t>(p);
  pat.xmax = pat.xmin + static_cast<float>(pat.npts - 1) * pat.step;
  const bool rates = block == Uxd_Block::Cps || block == Uxd_Block::Theta_Cps;
  for (std::size_t i = 0; i < p; ++i) {
    // Count rates without a counting time keep the rate as their variance.
    if (!rates) pat.sigma[i] = pat.y[i];
    else pat.sigma[i] = step_time > 0.0f ? std::fabs(pat.y[i]) / step_time : std::fabs(pat.y[i]);
  }
  Fill_Grid(pat);
  Set_Pattern_Y_Limits(pat);
  // A block longer than the points of the header is cut there, and the read reported.
  if (full)
    Set_Patterns_Error(" Error on Socabim UXD Intensity file: more intensities than the " + std::to_string(allocated) +
                       " points of the header, the data were cut there");
}

}  // namespace orvl
