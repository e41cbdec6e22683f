// diffraction_patterns_free.cpp
// The free-format pattern layout: comment and descriptive lines, a range line (or a
// one-bank "BANK" line, or the two lines of the ".MDI" variant), then the intensities in
// free format.
#include <algorithm>
#include <array>
#include <cmath>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/diffraction_patterns_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace patterns_detail;

namespace {

constexpr std::string_view Range_Error = " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !";

// State kept from one heading line to the next: title_set stops later plain lines from replacing a
// title, and descriptive counts the plain lines that gave no range.
struct Free_Heading {
  bool title_set = false;
  std::int32_t descriptive = 0;
};

// A line with the keyword but no number after it sets tsamp to 0 instead of keeping the earlier
// value.
void Read_Tsamp_Keyword(std::string_view line, Diffraction_Pattern_Type& pat) {
  if (line.find("TSAMP") == std::string_view::npos) return;
  pat.tsamp = Number_After_Key(line, "TSAMP").value_or(0.0f);
}

/// "TITLE" and "Title:" take the text one character after the keyword, leading blanks kept.
bool Title_After(std::string_view line, std::string_view key, Diffraction_Pattern_Type& pat) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return false;
  const std::size_t from = at + key.size() + 1;
  // A keyword with nothing after it gives an empty title, yet still returns true, so no later
  // plain line fills it in.
  pat.title = from < line.size() ? Trim_Text(line.substr(from)) : std::string();
  return true;
}

// Each match overwrites what was stored before. The title is taken without looking at title_set,
// so a title comment also replaces one taken from an earlier plain line.
void Scan_Comment_Keywords(std::string_view line, Diffraction_Pattern_Type& pat, Free_Heading& h) {
  if (auto t = Text_After_Key(line, "Legend_X", 1, Pattern_Legend_Length)) pat.legend_x = *t;
  if (auto t = Text_After_Key(line, "Legend_Y", 1, Pattern_Legend_Length)) pat.legend_y = *t;
  if (auto t = Text_After_Key(line, "Scattering variable:", 0, Pattern_Kind_Length)) pat.scat_var = *t;
  Read_Tsamp_Keyword(line, pat);
  if (Title_After(line, "TITLE", pat)) h.title_set = true;
  if (Title_After(line, "Title:", pat)) h.title_set = true;
}

std::vector<std::string> Words_Of(std::string_view line, std::size_t capacity, std::size_t width) {
  std::vector<std::string> words(capacity);
  std::int32_t n = 0;
  Split_Words(line, words, n, width);
  // The count is held between 0 and capacity, so callers can rely on words.size() as the number of
  // usable words.
  words.resize(std::min(static_cast<std::size_t>(std::max<std::int32_t>(0, n)), capacity));
  return words;
}

/// The first three words as numbers, when all three are.
std::optional<std::array<float, 3>> Range_Of(const std::vector<std::string>& words) {
  if (words.size() < 3) return std::nullopt;
  std::vector<float> v;
  std::vector<std::int32_t> iv;
  std::int32_t n = 0;
  GETNUM(words[0] + " " + words[1] + " " + words[2], v, iv, n);
  if (n != 3) return std::nullopt;
  return std::array<float, 3>{v[0], v[1], v[2]};
}

bool Set_Count(Diffraction_Pattern_Type& pat, std::optional<std::int32_t> n) {
  if (!n) {
    Set_Patterns_Error(Range_Error);
    return false;
  }
  pat.npts = *n;
  return true;
}

// Reads the lines before the intensities; false (error state set) when the heading fails.
bool Read_Free_Heading(int unit, Diffraction_Pattern_Type& pat, bool mdi) {
  Free_Heading h;
  std::string raw;
  // number counts every line read, comments included, so the error text gives the position in the
  // file.
  for (std::size_t number = 1;; ++number) {
    if (!Next_Line(unit, raw)) {
      Set_Patterns_Error(" End of file *.dat");
      return false;
    }
    // Leading blanks go first, because the BANK test and its column ranges count from the first
    // character of the line.
    const std::string line = Trim_Text(Adjust_Left(raw));
    if (Is_Pattern_Comment(line)) {
      Scan_Comment_Keywords(line, pat, h);
      continue;
    }
    if (line.compare(0, 4, "BANK") == 0) {
      std::int32_t index = 0, n = 0;
      float xmin = 0.0f, step = 0.0f;
      if (List_Read(Line_Columns(line, 5, 41), index, n) != Iostat_OK ||
          List_Read(Line_Columns(line, 47, 90), xmin, step) != Iostat_OK) {
        Set_Patterns_Error(Range_Error);
        return false;
      }
      pat.npts = n;
      pat.xmin = xmin;
      pat.step = step;
      // n points span n - 1 steps: 101 points from 10 with step 0.05 end at 15.
      pat.xmax = xmin + static_cast<float>(n - 1) * step;
      return true;
    }
    // In the ".MDI" variant the first plain line is the title, unless a comment already gave one;
    // then that line is read as the range.
    if (mdi && !h.title_set) {
      pat.title = line;
      h.title_set = true;
      continue;
    }
    const std::vector<std::string> words = mdi ? Words_Of(line, 10, 20) : Words_Of(line, 30, 0);
    if (mdi) {
      std::vector<float> v;
      std::vector<std::int32_t> iv;
      std::int32_t n = 0;
      const auto word = [&](std::size_t k) { return k < words.size() ? words[k] : std::string(); };
      GETNUM(word(0) + " " + word(1) + " " + word(5), v, iv, n);
      // Numbers that are missing become 0, so the three reads below stay within the vector.
      v.resize(3, 0.0f);
      pat.xmin = v[0];
      pat.step = v[1];
      pat.xmax = v[2];
      return Set_Count(pat, Nint_Count((static_cast<double>(pat.xmax) - pat.xmin) / pat.step + 1.0));
    }
    if (const auto r = Range_Of(words)) {
      pat.xmin = (*r)[0];
      pat.step = (*r)[1];
      pat.xmax = (*r)[2];
      // Zero, negative and tiny steps stop here, before the division below.
      if (pat.step <= 1.0e-6f) {
        Set_Patterns_Error(" Error in Intensity file, Step value was zero!");
        return false;
      }
      // The added 1 counts the first point: 10 to 15 with step 0.05 is 100 steps, so 101 points.
      if (!Set_Count(pat, Nint_Count((pat.xmax - pat.xmin) / pat.step + 1.0f))) return false;
      // A quoted third word is not found as written; it then gives no title.
      const std::size_t at = line.find(words[2]);
      // Text after the range can serve as the title: "5.0 0.05 120.0 Sample A" gives "Sample A".
      const std::string rest = at == std::string::npos ? std::string() : Trim_Text(Adjust_Left(line.substr(at + words[2].size())));
      if (!rest.empty() && !h.title_set) pat.title = rest;
      return true;
    }
    if (words.size() >= 3) Read_Tsamp_Keyword(line, pat);
    if (!h.title_set) {
      pat.title = line;
      h.title_set = true;
    }
    // Seven descriptive lines are accepted and the eighth fails; comment lines never get this far.
    if (++h.descriptive > 7) {
      // Lines of two numbers are the points of an x-y file, which this layout cannot read.
      const std::string at = " Error on Intensity file, line " + std::to_string(number) + ": expected 2Theta_ini, Step, 2Theta_end";
      Set_Patterns_Error(at + (Is_Number_Line(line, 2, 2) ? ", found x y (an x-y file reads as XYSIGMA)"
                                                          : " after at most 7 comment lines"));
      return false;
    }
  }
}

}  // namespace

void Read_Pattern_Free(int unit, Diffraction_Pattern_Type& pat, std::string_view extension) {
  Clear_Patterns_Error();
  pat.tsamp = pat.tset = pat.scale = pat.monitor = 0.0f;
  pat.xmin = pat.xmax = pat.step = 0.0f;
  // This default is set before the heading is read, so that a "Scattering variable:" comment can
  // replace it.
  pat.scat_var = "2theta";
  if (!Read_Free_Heading(unit, pat, Trim_Text(extension) == ".MDI")) return;
  if (pat.title.size() > Pattern_Title_Length) pat.title.resize(Pattern_Title_Length);
  // At least 11 points are needed, and the count is checked against the file before any array is
  // sized from it.
  if (!(pat.npts > 10 && pat.xmin <= pat.xmax && pat.step <= pat.xmax) || !Count_Fits_File(unit, pat.npts)) {
    Set_Patterns_Error(Range_Error);
    return;
  }
  Allocate_Diffraction_Pattern(pat, pat.npts);
  if (Patterns_Error()) return;
  // The targets refer to the elements of pat.y, so they are formed only after the allocation has
  // given it its size.
  auto targets = Fortran_Targets(pat.y);
  if (Unit_List_Read_Targets(unit, targets) != Iostat_OK) {
    Set_Patterns_Error(" Error in Intensity file, Number of intensities values is wrong!!");
    return;
  }
  // By counting statistics the variance equals the intensity: 400 counts store 400, from which
  // Read_Pattern_File can take the root, 20.
  pat.sigma = pat.y;
  Fill_Grid(pat);
  Set_Pattern_Y_Limits(pat);
  // A scattering angle cannot pass 180 degrees, so a longer range is taken as time of flight. A
  // variable named otherwise in the heading is kept.
  if (pat.scat_var == "2theta" && pat.xmax > 180.0f) pat.scat_var = "TOF";
}

}  // namespace orvl
