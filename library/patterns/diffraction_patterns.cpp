// diffraction_patterns.cpp
// The pattern record: error state, allocation and release of the point arrays, the
// intensity limits, and the helpers the readers share.
#include "library/patterns/diffraction_patterns.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <new>

#include "library/math/error_state.hpp"
#include "library/patterns/diffraction_patterns_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace patterns_detail {

// Any status other than Iostat_OK ends the reading, so a read error looks like the end of the file
// to callers. The line is cleared then, so no text of the previous record remains. A width of npos
// cuts nothing.
bool Next_Line(int unit, std::string& line, std::size_t width) {
  if (Read_Record(unit, line) != Iostat_OK) {
    line.clear();
    return false;
  }
  if (line.size() > width) line.resize(width);
  return true;
}

std::vector<std::string> Unit_Lines(int unit, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  while (Next_Line(unit, line, width)) lines.push_back(line);
  return lines;
}

// Rounds halves away from zero, so 2.5 gives 3 where Int_Count gives 2. The 2.0e9 bound lies below
// the 32-bit maximum of 2147483647, so the cast cannot overflow; NaN and infinities give nullopt.
std::optional<std::int32_t> Nint_Count(double value) {
  if (!std::isfinite(value) || std::fabs(value) > 2.0e9) return std::nullopt;
  return static_cast<std::int32_t>(std::lround(value));
}

std::optional<std::int32_t> Int_Count(double value) {
  if (!std::isfinite(value) || std::fabs(value) > 2.0e9) return std::nullopt;
  return static_cast<std::int32_t>(std::trunc(value));
}

// Bounds a point count by the file size before memory is taken for it: a file of 100 bytes allows
// 1024 + 1600 = 2624 points. When the size cannot be had, error_code keeps file_size from throwing
// and the limit is 1024.
bool Count_Fits_File(int unit, std::int64_t n) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(Unit_File_Name(unit), ec);
  const std::int64_t bytes = ec ? 0 : static_cast<std::int64_t>(std::min<std::uintmax_t>(size, 1u << 30));
  return n <= 1024 + 16 * bytes;
}

// True when the line holds between least and most finite numbers and nothing else. With limits 2
// and 3, "1.5 +2" passes, while "1.5 2x" fails because from_chars stops before the x.
bool Is_Number_Line(std::string_view line, std::int32_t least, std::int32_t most) {
  std::int32_t count = 0;
  for (std::size_t at = 0;;) {
    at = line.find_first_not_of(" \t\r", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
    std::string_view word = line.substr(at, end - at);
    // from_chars does not accept a leading plus sign.
    if (word.starts_with('+')) word.remove_prefix(1);
    double v = 0.0;
    const auto r = std::from_chars(word.data(), word.data() + word.size(), v);
    if (++count > most || r.ec != std::errc() || r.ptr != word.data() + word.size() || !std::isfinite(v)) return false;
    at = end;
  }
  return count >= least;
}

// Each abscissa is computed from xmin, not from its neighbour, so rounding errors do not add up
// along the grid. x must already hold npts elements.
void Fill_Grid(Diffraction_Pattern_Type& pat) {
  for (std::int32_t i = 1; i <= pat.npts; ++i) pat.x[i - 1] = pat.xmin + static_cast<float>(i - 1) * pat.step;
}

int Read_Line_With(int unit, std::string_view format, std::span<const Fortran_Target> targets) {
  std::string line;
  if (!Next_Line(unit, line, std::string::npos)) return Iostat_End;
  return Fortran_Read_Targets(line, format, targets);
}

// Parses the given line, or reads from the unit when line is null. The values go through locals,
// so a failed read leaves the range in the record as it was.
bool Read_Range(int unit, Diffraction_Pattern_Type& pat, std::string_view error, const std::string* line) {
  float xmin = 0.0f, step = 0.0f, xmax = 0.0f;
  const int ios = line ? List_Read(*line, xmin, step, xmax) : Unit_List_Read(unit, xmin, step, xmax);
  if (ios != Iostat_OK) {
    Set_Patterns_Error(error);
    return false;
  }
  pat.xmin = xmin;
  pat.step = step;
  pat.xmax = xmax;
  return true;
}

// The quotient is truncated after add: a range of 10 to 20 with step 0.5 and add 1.5 gives 21.5,
// hence 21 points. A zero step gives an infinity or NaN, which Int_Count turns into nullopt and
// Allocate_Points refuses.
std::optional<std::int32_t> Range_Points(const Diffraction_Pattern_Type& pat, float add) {
  return Int_Count((pat.xmax - pat.xmin) / pat.step + add);
}

// Clear the error state before calling: the result is taken from Patterns_Error(), so an older
// error makes even a successful allocation return false.
bool Allocate_Points(Diffraction_Pattern_Type& pat, int unit, std::optional<std::int32_t> n,
                     std::string_view count_error, std::string_view size_error) {
  if (!n || *n <= 0) {
    pat.npts = 0;
    Set_Patterns_Error(count_error);
    return false;
  }
  if (!Count_Fits_File(unit, *n)) {
    Set_Patterns_Error(size_error);
    return false;
  }
  Allocate_Diffraction_Pattern(pat, *n);
  return !Patterns_Error();
}

void Clear_Conditions(Diffraction_Pattern_Type& pat) {
  pat.tsamp = 0.0f;
  pat.tset = 0.0f;
  pat.scale = 0.0f;
  pat.monitor = 0.0f;
}

}  // namespace patterns_detail

using namespace patterns_detail;

bool Allocate_Diffraction_Pattern(Diffraction_Pattern_Type& pat, std::optional<std::int32_t> npts) {
  if (npts) pat.npts = *npts;
  const std::int32_t n = pat.npts;
  if (n <= 0) {
    Set_Patterns_Error(" Attempt to allocate Diffraction_Pattern with 0-dimension ");
    return false;
  }
  try {
    const auto size = static_cast<std::size_t>(n);
    // All seven arrays are built in locals before the first move, so running out of memory midway
    // leaves the arrays and flags of the record untouched.
    std::vector<float> y(size, 0.0f), ycalc(size, 0.0f), bgr(size, 0.0f), x(size, 0.0f), sigma(size, 0.0f);
    std::vector<std::int32_t> status(size, 1), contrib(size, 0);
    pat.y = std::move(y);
    pat.ycalc = std::move(ycalc);
    pat.bgr = std::move(bgr);
    pat.x = std::move(x);
    pat.sigma = std::move(sigma);
    pat.point_status = std::move(status);
    pat.n_contrib = std::move(contrib);
  } catch (const std::bad_alloc&) {
    Set_Patterns_Error(" Not enough memory to allocate Diffraction_Pattern with " + std::to_string(n) + " points ");
    return false;
  }
  pat.has_y = pat.alloc_y = true;
  pat.has_ycalc = pat.alloc_ycalc = true;
  pat.has_bgr = pat.alloc_bgr = true;
  pat.alloc_x = true;
  pat.has_sigma = pat.alloc_sigma = true;
  pat.alloc_status = true;
  return true;
}

namespace {
template <class T>
void Free(std::vector<T>& a) {
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
  std::vector<T>().swap(a);
}
void Free_Ycalc(Diffraction_Pattern_Type& pat) {
  Free(pat.ycalc);
  pat.has_ycalc = pat.alloc_ycalc = false;
}
void Free_Bgr(Diffraction_Pattern_Type& pat) {
  Free(pat.bgr);
  pat.has_bgr = pat.alloc_bgr = false;
}
void Free_Sigma(Diffraction_Pattern_Type& pat) {
  Free(pat.sigma);
  pat.has_sigma = pat.alloc_sigma = false;
}
void Free_Status(Diffraction_Pattern_Type& pat) {
  Free(pat.point_status);
  pat.alloc_status = false;
}
}  // namespace

// "DATA" and "DATAS" differ only in sigma, which "DATAS" keeps. The has_ and alloc_ flags fall
// together with their arrays, so test them before indexing.
void Release_Pattern_Arrays(Diffraction_Pattern_Type& pat, std::string_view mode) {
  const std::string m = Trim_Text(Upper_Case(mode));
  if (m == "DATA") {
    Free_Ycalc(pat);
    Free_Bgr(pat);
    Free_Sigma(pat);
    Free_Status(pat);
  } else if (m == "DATAS") {
    Free_Ycalc(pat);
    Free_Bgr(pat);
    Free_Status(pat);
  } else if (m == "RIETV") {
    Free_Status(pat);
  } else if (m == "GRAPH") {
    Free_Ycalc(pat);
    Free_Bgr(pat);
  }
}

void Set_Pattern_Y_Limits(Diffraction_Pattern_Type& pat) {
  pat.ymin = std::numeric_limits<float>::max();
  pat.ymax = -std::numeric_limits<float>::max();
  // The smaller of npts and the array size keeps the loop inside y when the two disagree.
  const std::int32_t n = std::min<std::int64_t>(pat.npts, static_cast<std::int64_t>(pat.y.size()));
  for (std::int32_t i = 0; i < n; ++i) {
    // The running limit stands first in min and max, so a NaN intensity compares false and is
    // passed over.
    pat.ymin = std::min(pat.ymin, pat.y[i]);
    pat.ymax = std::max(pat.ymax, pat.y[i]);
  }
}

bool Is_Pattern_Comment(std::string_view line) { return !line.empty() && (line[0] == '!' || line[0] == '#'); }

// Columns past the end are clipped: for "ABCDE", 2 to 4 gives "BCD" and 4 to 9 gives "DE". Testing
// a < 1 first keeps a - 1 from wrapping around.
std::string Line_Columns(std::string_view line, std::size_t a, std::size_t b) {
  if (a < 1 || a > line.size() || b < a) return {};
  return std::string(line.substr(a - 1, b - a + 1));
}

// The key is matched with its case, anywhere in the line.
std::optional<float> Number_After_Key(std::string_view line, std::string_view key) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  float v = 0.0f;
  if (List_Read(line.substr(at + key.size()), v) != Iostat_OK) return std::nullopt;
  return v;
}

// A key with nothing after it gives an empty string, not nullopt, so callers can tell it from a
// missing key.
std::optional<std::string> Text_After_Key(std::string_view line, std::string_view key, std::size_t skip,
                                          std::size_t length) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t from = at + key.size() + skip;
  std::string t = from < line.size() ? Trim_Text(Adjust_Left(line.substr(from))) : std::string();
  if (t.size() > length) t.resize(length);
  // The cut can leave new trailing blanks: "ab  cd" cut to 4 is "ab  ", returned as "ab".
  return Trim_Text(t);
}

}  // namespace orvl
