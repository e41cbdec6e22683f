// streaks_backgrounds.cpp
// Sets of measured streaks (joined into one pattern for the fit and split again after it)
// and the background patterns of other phases with their reflection lists.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/number_words.hpp"
#include "programs/stravel/stravel_run.hpp"

namespace stravel {

namespace {

/// The pattern with `n` points, arrays x, y, sigma and ycalc of that size.
void Size_Pattern(orvl::Diffraction_Pattern_Type& p, int32_t n) {
  p.npts = n;
  // A negative n would become a huge size_t, so it is raised to 0 and gives empty arrays.
  const auto s = static_cast<size_t>(std::max(n, 0));
  p.x.assign(s, 0.0f);
  p.y.assign(s, 0.0f);
  p.sigma.assign(s, 0.0f);
  p.ycalc.assign(s, 0.0f);
  p.bgr.assign(s, 0.0f);
  p.alloc_x = p.alloc_y = p.alloc_sigma = p.alloc_ycalc = p.alloc_bgr = true;
}

/// A number word read whole as a real, with a point in every locale; false for anything else.
bool Real_Word(const std::string& word, float& value) {
  // The conversion takes no '+' sign: one is passed over, a sign after it refused.
  std::string_view digits(word);
  // "+5" is read as 5, while "+-5" and "++5" are refused: without the second test the conversion
  // would accept the "-5" left after the plus.
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
    if (digits.starts_with('+') || digits.starts_with('-')) return false;
  }
  if (digits.empty()) return false;
  float v = 0.0f;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // The end test refuses a word read only in part, such as "1.5x". The finite test is needed
  // because from_chars also accepts "inf" and "nan". On any refusal the caller's value stays as it
  // was.
  if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Reads a whole decimal integer between -1000000 and 1000000; "1.0" is refused because strtol
// stops at the point. A number too long for strtol comes back as the largest or smallest long,
// which the range test refuses where long is wider than that range.
bool Integer_Word(const std::string& word, int32_t& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (end == word.c_str() || *end != '\0' || v < -1000000 || v > 1000000) return false;
  value = static_cast<int32_t>(v);
  return true;
}

/// The words of a line, separated by blanks, tabs or commas.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> w;
  std::string cur;
  for (char c : line) {
    // Runs of separators give no empty words: "1, 2,,3" yields three. The carriage return counts
    // as a separator so that a line ending in CR LF leaves none on its last word.
    if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
      if (!cur.empty()) w.push_back(cur), cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) w.push_back(cur);
  return w;
}

// Ends the reading by throwing Stravel_Stop. A line of 0 means that the fault belongs to the file
// as a whole, and the message then leaves the line number out.
[[noreturn]] void Stop_File(const std::string& file, int32_t line, const std::string& what) {
  throw Stravel_Stop(" => ERROR reading the background file " + file +
                     (line > 0 ? ", line " + std::to_string(line) : std::string()) + ": " + what);
}

// Gives the lines of a background or hkl file, or throws. Each line is checked before any is
// parsed, so a fault is reported with its line number counted from 1.
std::vector<std::string> Lines_Of(const std::string& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) Stop_File(file, 0, "the file doesn't exist");
  std::vector<std::string> lines;
  if (!orvl::Read_Text_File(file, lines)) throw Stravel_Stop(" => ERROR reading the background file: " + orvl::Fortran_Io_Message());
  // A NUL byte would cut a number, a decimal comma split it in two.
  for (size_t n = 0; n < lines.size(); ++n)
    if (const std::string problem = orvl::Text_Line_Problem(lines[n]); !problem.empty())
      Stop_File(file, static_cast<int32_t>(n + 1), problem);
  return lines;
}

/// Reads pattern k: three reals, then one intensity per point of the measured pattern.
void Read_One_Pattern(Stacking_Model_Type& m, int32_t k, const std::string& file) {
  const std::vector<std::string> lines = Lines_Of(file);
  int32_t header = 0, got = 0;
  const int32_t want = m.bgr_patt_points;
  // Reading stops after the line that supplies the last wanted intensity, so later lines are not
  // looked at. Words left over on that line must still be numbers but are not stored.
  for (size_t n = 0; n < lines.size() && got < want; ++n)
    for (const std::string& w : Words(lines[n])) {
      float v = 0.0f;
      if (!Real_Word(w, v)) Stop_File(file, static_cast<int32_t>(n + 1), orvl::Not_A_Number_Text({}, w));
      // The first three numbers are counted by word, not by line, and are not stored. With the
      // words 0 0.1 40 7 8, the 7 becomes point 1 and the 8 point 2.
      if (header < 3) {
        ++header;
      } else if (got < want) {
        m.Bgr_Patt_Y(++got, k) = v;
      }
    }
  if (header < 3) Stop_File(file, 0, "the first record of three numbers is missing");
  if (got < want)
    Stop_File(file, 0, "it holds " + std::to_string(got) + " intensities for the " + std::to_string(want) +
                           " points of the observed pattern");
}

/// The reflection lines of an hkl file: the lines after the three header lines, blank
/// lines at its end left out.
int32_t Reflection_Lines(const std::vector<std::string>& lines) {
  // A file of 10 lines whose last two are blank gives n = 8 and so 5 reflections. A file shorter
  // than the header gives 0. Blank lines between reflections are still counted, and the caller
  // refuses them as bad lines.
  auto n = static_cast<int32_t>(lines.size());
  while (n > 3 && orvl::Trim_Text(lines[static_cast<size_t>(n - 1)]).empty()) --n;
  return std::max(0, n - 3);
}

}  // namespace

std::string Streak_File_Suffix(int32_t h, int32_t k, int32_t i) {
  // One digit for h and k from 0 to 9 and for i below 10; wider numbers keep all digits.
  return "_" + std::to_string(h) + "_" + std::to_string(k) + "_" + std::to_string(i);
}

// Works in two passes: the first reads the streak files and takes the l range and step of each
// from its data, the second lays the points end to end in run.pattern. The start table built
// between them is what SPLIT_STREAK_PATTERNS later uses to undo the joining.
void JOIN_STREAK_PATTERNS(Stravel_Run_Type& run) {
  Stacking_Model_Type& m = run.model;
  const int32_t n = m.n_streaks;
  run.streak_records.assign(static_cast<size_t>(n), orvl::Diffraction_Pattern_Type());
  for (int32_t i = 1; i <= n; ++i) {
    orvl::Diffraction_Pattern_Type& r = run.streak_records[static_cast<size_t>(i - 1)];
    const std::string file = orvl::Trim_Text(m.streak_file[static_cast<size_t>(i - 1)]);
    orvl::Read_Pattern_File(file, r, orvl::Trim_Text(m.pattern_format));
    if (orvl::Patterns_Error()) Say(run, orvl::Trim_Text(orvl::Patterns_Error_Text()));
    // A streak without points would give the engine an empty l range: the fit cannot go on.
    if (orvl::Patterns_Error() || r.npts < 2)
      throw Stravel_Stop(" => ERROR: the streak file " + file + " gives no streak of at least two points");
    m.l0_streak[static_cast<size_t>(i - 1)] = r.x.front();
    m.l1_streak[static_cast<size_t>(i - 1)] = r.x[static_cast<size_t>(r.npts - 1)];
    m.dl_streak[static_cast<size_t>(i - 1)] = r.step;
  }
  m.streak_start.assign(static_cast<size_t>(n) + 1, 0);
  // d is the 1-based position of the next streak's first point. Streaks of 100 and 50 points give
  // starts 1 and 101 and leave d at 151.
  int32_t d = 1;
  for (int32_t i = 1; i <= n; ++i) {
    const orvl::Diffraction_Pattern_Type& r = run.streak_records[static_cast<size_t>(i - 1)];
    m.dl_streak[static_cast<size_t>(i - 1)] = r.step;
    m.streak_start[static_cast<size_t>(i - 1)] = d;
    d += r.npts;
  }
  // The extra entry holds the last point of the last streak, not one past it: 150 for streaks of
  // 100 and 50 points. Code that takes a streak's length from this table must treat the last
  // streak apart.
  m.streak_start[static_cast<size_t>(n)] = d - 1;
  // Tested before the joined arrays are sized and filled.
  if (d - 1 > Max_Spectrum) throw Stravel_Stop(" => ERROR: the streaks hold more than 200001 points together");
  run.pattern = orvl::Diffraction_Pattern_Type();
  Size_Pattern(run.pattern, d - 1);
  for (int32_t i = 1; i <= n; ++i) {
    const orvl::Diffraction_Pattern_Type& r = run.streak_records[static_cast<size_t>(i - 1)];
    const auto s0 = static_cast<size_t>(m.streak_start[static_cast<size_t>(i - 1)] - 1);
    for (int32_t k = 0; k < r.npts; ++k) {
      const auto q = static_cast<size_t>(k);
      run.pattern.x[s0 + q] = r.x[q];
      run.pattern.y[s0 + q] = r.y[q];
      // A point for which the file gave no sigma gets 1.
      run.pattern.sigma[s0 + q] = q < r.sigma.size() ? r.sigma[q] : 1.0f;
    }
  }
  // These are the first and last abscissae of the joined list. As l can start again with each
  // streak, they need not be its smallest and largest values.
  run.pattern.xmin = run.pattern.npts > 0 ? run.pattern.x.front() : 0.0f;
  run.pattern.xmax = run.pattern.npts > 0 ? run.pattern.x.back() : 0.0f;
  m.n_points = run.pattern.npts;
}

// Rebuilds one record per streak from the joined pattern, now with its calculated values. It needs
// the start table, the steps and the point order that JOIN_STREAK_PATTERNS left, and it replaces
// the records read from the files.
void SPLIT_STREAK_PATTERNS(Stravel_Run_Type& run) {
  const Stacking_Model_Type& m = run.model;
  const int32_t n = m.n_streaks;
  run.streak_records.assign(static_cast<size_t>(n), orvl::Diffraction_Pattern_Type());
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t start = m.streak_start[static_cast<size_t>(i - 1)];
    // An inner streak ends just before the next start, but the last table entry is itself a point,
    // hence the + 1. With the table 1, 101, 150 the counts are 101 - 1 = 100 and 150 - 101 + 1 =
    // 50.
    const int32_t count = i < n ? m.streak_start[static_cast<size_t>(i)] - start
                                : m.streak_start[static_cast<size_t>(n)] - start + 1;
    orvl::Diffraction_Pattern_Type& r = run.streak_records[static_cast<size_t>(i - 1)];
    Size_Pattern(r, count);
    for (int32_t k = 0; k < count; ++k) {
      const auto q = static_cast<size_t>(k), s = static_cast<size_t>(start - 1 + k);
      r.x[q] = run.pattern.x[s];
      r.y[q] = run.pattern.y[s];
      r.ycalc[q] = run.pattern.ycalc[s];
      r.sigma[q] = run.pattern.sigma[s];
    }
    r.xmin = count > 0 ? r.x.front() : 0.0f;
    r.xmax = count > 0 ? r.x.back() : 0.0f;
    r.step = static_cast<float>(m.dl_streak[static_cast<size_t>(i - 1)]);
    r.scale = run.pattern.scale;
    r.title = run.pattern.title;
  }
}

// Reads the hkl files first, because the reflection tables are sized by the longest of them, then
// reads each pattern and parses its reflections. The number of points of the measured pattern must
// be known before the call, since Read_One_Pattern checks the files against it.
void READ_BACKGROUND_PATTERNS(Stravel_Run_Type& run) {
  Stacking_Model_Type& m = run.model;
  std::vector<std::vector<std::string>> hkl_lines(static_cast<size_t>(m.n_bgr_patt));
  int32_t M = 0;
  bool any_hkl = false;
  for (int32_t i = 1; i <= m.n_bgr_patt; ++i) {
    const std::string hkl = orvl::Trim_Text(m.bgr_patt_hkl(i));
    // A pattern without an hkl name keeps an empty line list, which makes the second loop pass
    // over its reflections.
    if (hkl.empty()) continue;
    any_hkl = true;
    hkl_lines[static_cast<size_t>(i - 1)] = Lines_Of(hkl);
    M = std::max(M, Reflection_Lines(hkl_lines[static_cast<size_t>(i - 1)]));
  }
  if (any_hkl) {
    m.bgr_hkl_rows = M;
    m.bgr_nhkl.assign(static_cast<size_t>(m.n_bgr_patt), 0);
    // Each pattern owns a block of M places, whatever its own count. Places past bgr_nhkl stay
    // zero and are not reflections.
    m.bgr_hkl.assign(static_cast<size_t>(M) * static_cast<size_t>(m.n_bgr_patt), {0, 0, 0});
    m.bgr_hkl_pos.assign(static_cast<size_t>(M) * static_cast<size_t>(m.n_bgr_patt), 0.0f);
  }
  for (int32_t i = 1; i <= m.n_bgr_patt; ++i) {
    Read_One_Pattern(m, i, orvl::Trim_Text(m.bgr_patt_file(i)));
    const std::vector<std::string>& lines = hkl_lines[static_cast<size_t>(i - 1)];
    if (lines.empty()) continue;
    const std::string file = orvl::Trim_Text(m.bgr_patt_hkl(i));
    const int32_t count = Reflection_Lines(lines);
    if (count + 3 < static_cast<int32_t>(lines.size()))
      Say(run, " => WARNING: blank lines at the end of " + file + " are not taken as reflections");
    m.bgr_nhkl[static_cast<size_t>(i - 1)] = count;
    for (int32_t j = 1; j <= count; ++j) {
      const int32_t line_no = j + 3;
      const std::vector<std::string> w = Words(lines[static_cast<size_t>(line_no - 1)]);
      std::array<int32_t, 4> ints{};
      float r1 = 0.0f, pos = 0.0f;
      bool good = w.size() >= 6;
      // The loop stops at the first bad word, and a short line never enters it, so w is not
      // indexed past its end. The fourth integer and the first real must be valid but are not
      // stored.
      for (size_t q = 0; good && q < 4; ++q) good = Integer_Word(w[q], ints[q]);
      good = good && Real_Word(w[4], r1) && Real_Word(w[5], pos);
      if (!good)
        throw Stravel_Stop(" => ERROR reading the hkl file " + file + ", line " + std::to_string(line_no) +
                           ": a reflection line holds h, k, l, an integer and two reals");
      // Pattern i starts at place (i - 1) * M: with M = 10, reflection 3 of pattern 2 goes to 2 +
      // 10 = 12.
      const size_t at = static_cast<size_t>(j - 1) + static_cast<size_t>(i - 1) * static_cast<size_t>(M);
      m.bgr_hkl[at] = {ints[0], ints[1], ints[2]};
      m.bgr_hkl_pos[at] = pos;
    }
  }
}

}  // namespace stravel
