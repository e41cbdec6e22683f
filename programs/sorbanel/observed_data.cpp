// observed_data.cpp
// The pattern record's point arrays and the readers of observed G(r): the PDFgui layout,
// the XYSIGMA layout and plain numeric columns.
#include <algorithm>
#include <cmath>
#include <limits>

#include "library/math/error_state.hpp"
#include "library/text/c_numbers.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/sorbanel/sorbanel.hpp"

namespace sorbanel {

using namespace orvl;

namespace {

void Screen(std::string_view text) { Write_Record(Std_Output_Unit, text); }

/// True for a line that begins with a number (after blanks): a data line, not a heading.
bool Number_Line(std::string_view line) {
  const std::size_t at = line.find_first_not_of(" \t");
  return at != std::string_view::npos && std::string_view("0123456789+-.").find(line[at]) != std::string_view::npos;
}

/// The lines of a data file; a file that cannot be read stops the run, and so does a line
/// that holds a NUL byte or a data line that holds a number written with a decimal comma.
std::vector<std::string> Data_Lines(const std::string& name) {
  std::vector<std::string> lines;
  if (!Read_Text_File(Trim_Text(name), lines))
    STOP_PROGRAM(Unread_File_Text(Trim_Text(name), "Error opening the file: " + Trim_Text(name)));
  for (std::size_t l = 0; l < lines.size(); ++l)
    if (const std::string problem = Text_Line_Problem(lines[l], 0, Number_Line(lines[l])); !problem.empty())
      STOP_PROGRAM("Line " + std::to_string(l + 1) + " of " + Trim_Text(name) + " cannot be read: " + problem);
  return lines;
}

/// A data line (from 0) that could not be read: a blank line ends the points, anything else
/// stops the run at its line, rather than leave it and the points after it unread.
void End_Of_Points(const std::vector<std::string>& lines, std::size_t at, const std::string& file, int32_t numbers) {
  if (Len_Trim(lines[at]) == 0) return;
  STOP_PROGRAM("Line " + std::to_string(at + 1) + " of " + Trim_Text(file) + " holds no " + std::to_string(numbers) +
               " numbers of a data line");
}

/// Free-format read of `n` numbers from the start of `line`; false when they are not there.
bool Read_Numbers(std::string_view line, std::span<float> values) {
  std::vector<Fortran_Target> targets;
  for (float& v : values) targets.push_back(Fortran_Targets(v).front());
  if (List_Read_Targets(line, targets) != Iostat_OK) return false;
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

/// Read_Numbers for a line of a data file: numbers that read but are not finite (NaN, an
/// infinity) stop the run naming the file and the line (from 0), as a fit would take them
/// for points; other text is no number, as for Read_Numbers.
bool Read_Finite_Numbers(std::string_view line, std::span<float> values, const std::string& file, std::size_t at) {
  if (Read_Numbers(line, values)) return true;
  std::vector<Fortran_Target> targets;
  for (float& v : values) targets.push_back(Fortran_Targets(v).front());
  if (List_Read_Targets(line, targets) == Iostat_OK)
    STOP_PROGRAM("A value at line " + std::to_string(at + 1) + " of " + Trim_Text(file) + " is not a finite number");
  return false;
}

/// c = Gmin - 0.01 (Gmax - Gmin) over the values.
float Sigma_Base(std::span<const float> g) {
  if (g.empty()) return 0.0f;
  const auto [lo, hi] = std::minmax_element(g.begin(), g.end());
  return *lo - 0.01f * (*hi - *lo);
}

void Set_Limits(PDF_Pattern_Type& pattern) {
  pattern.Gmin = std::numeric_limits<float>::max();
  pattern.Gmax = -std::numeric_limits<float>::max();
  pattern.Sum_Abs_Gobs = 0.0f;
  for (int32_t k = 0; k < pattern.Npts; ++k) {
    const float g = pattern.Gobs[static_cast<std::size_t>(k)];
    pattern.Gmin = std::min(pattern.Gmin, g);
    pattern.Gmax = std::max(pattern.Gmax, g);
    pattern.Sum_Abs_Gobs += std::fabs(g);
  }
}

/// Points [first, first + n) of the work columns into the pattern.
void Store_Points(PDF_Pattern_Type& pattern, std::span<const float> r, std::span<const float> g,
                  std::span<const float> s, std::size_t first, int32_t n) {
  Allocate_PDF_Pattern(pattern, n);
  for (int32_t k = 0; k < n; ++k) {
    const std::size_t from = first + static_cast<std::size_t>(k), to = static_cast<std::size_t>(k);
    pattern.R[to] = r[from];
    pattern.Gobs[to] = g[from];
    pattern.Sigma[to] = s[from];
  }
}

}  // namespace

void Allocate_PDF_Pattern(PDF_Pattern_Type& pattern, std::optional<int32_t> n) {
  if (n) pattern.Npts = *n;
  if (pattern.Npts <= 0) {
    Screen("Attempt to allocate PDF_Pattern with 0-dimension ");
    return;
  }
  const auto size = static_cast<std::size_t>(pattern.Npts);
  pattern.Gobs.assign(size, 0.0f);
  pattern.Gcalc.assign(size, 0.0f);
  pattern.R.assign(size, 0.0f);
  pattern.Sigma.assign(size, 0.0f);
}

void Deallocate_PDF_Pattern(PDF_Pattern_Type& pattern) {
  pattern.Gobs.clear();
  pattern.Gcalc.clear();
  pattern.R.clear();
  pattern.Sigma.clear();
}

bool Read_PDFgui_File(PDF_Pattern_Type& pattern, float rmin, float rmax) {
  const std::vector<std::string> lines = Data_Lines(pattern.Datafile);
  const auto n_lines = static_cast<int64_t>(lines.size());

  // Header: up to the "start data" line.
  std::size_t next = 0;
  int64_t n = n_lines;
  bool four = false, found = false;
  for (std::size_t l = 0; l < lines.size() && !found; ++l) {
    const std::string line = lines[l].substr(0, std::min<std::size_t>(lines[l].size(), 132));
    if (line.find("start data") == std::string::npos) continue;
    found = true;
    next = l + 1;
    n = n_lines - static_cast<int64_t>(l + 1) - 4;
    if (line.find("#### start data") != std::string::npos) {
      n -= 2;
      four = true;
    }
  }
  if (!found) {
    Screen("");
    Screen("    Warning: There is no end in the header!!!");
    Screen("    Will try to read 2 columns format from file beginning!!!");
  }
  if (n < 1) return false;

  std::vector<float> r(static_cast<std::size_t>(n), 0.0f), g(r.size(), 0.0f), s(r.size(), 0.0f);
  int64_t b = 0, first = 1;
  for (std::size_t l = next; l < lines.size(); ++l) {
    const std::string& line = lines[l];
    if (!line.empty() && line.front() == '#') continue;
    if (b + 1 > n) break;
    std::array<float, 4> v{};
    if (!Read_Finite_Numbers(line, std::span<float>(v.data(), four ? 4 : 2), pattern.Datafile, l)) {
      End_Of_Points(lines, l, pattern.Datafile, four ? 4 : 2);
      break;
    }
    if (v[0] > rmax) break;
    ++b;
    const auto k = static_cast<std::size_t>(b - 1);
    r[k] = v[0];
    g[k] = v[1];
    if (four) s[k] = v[3];
    if (v[0] < rmin) first = b + 1;
  }
  const int64_t m = b - first + 1;
  if (!four) {
    const float c = Sigma_Base(g);
    for (std::size_t k = 0; k < g.size(); ++k) s[k] = 0.05f * (g[k] - c);
  }
  // A file without points in the range has nothing to compare with: it is refused.
  if (m < 1) return false;
  Store_Points(pattern, r, g, s, static_cast<std::size_t>(first - 1), static_cast<int32_t>(m));
  Set_Limits(pattern);
  return true;
}

bool Read_XYSigma_File(PDF_Pattern_Type& pattern) {
  const std::string name = Trim_Text(pattern.Datafile);
  const std::vector<std::string> lines = Data_Lines(name);
  const auto n_lines = static_cast<int32_t>(lines.size());
  Screen(Fortran_Write("(a,i6)", " => Numer of lines read in the file '" + name + "' :", n_lines));

  // Header lines begin with "!" or "#"; the first other line tells the number of columns.
  std::size_t k = 0;
  while (k < lines.size() && !lines[k].empty() && (lines[k].front() == '!' || lines[k].front() == '#')) ++k;
  if (k >= lines.size()) return false;
  const std::size_t first_data = k;
  std::array<float, 3> v{};
  const bool three = Read_Numbers(lines[k], v);
  if (n_lines - static_cast<int32_t>(k + 1) < 30) return false;

  std::vector<float> r, g, s;
  // Both layouts are read from the first data line, so that a header never ends the
  // reading of two columns before it began.
  for (std::size_t l = first_data; l < lines.size(); ++l) {
    if (!Read_Finite_Numbers(lines[l], std::span<float>(v.data(), three ? 3 : 2), name, l)) {
      End_Of_Points(lines, l, name, three ? 3 : 2);
      break;
    }
    r.push_back(v[0]);
    g.push_back(v[1]);
    s.push_back(three ? v[2] : 0.0f);
  }
  if (r.empty()) return false;
  if (!three) {
    const float c = Sigma_Base(g);
    for (std::size_t i = 0; i < g.size(); ++i) s[i] = std::sqrt(g[i] - c);
  }
  Store_Points(pattern, r, g, s, 0, static_cast<int32_t>(r.size()));
  Set_Limits(pattern);
  return true;
}

float Data_Table_Type::At(int32_t row, int32_t column) const {
  if (row < 1 || row > Rows) Stop_Outside_Table("data table rows", row, static_cast<std::size_t>(Rows));
  if (column < 1 || column > Columns) Stop_Outside_Table("data table columns", column, static_cast<std::size_t>(Columns));
  return Values[static_cast<std::size_t>((row - 1) * Columns + (column - 1))];
}

bool Read_Data_Columns(const std::string& file_name, Data_Table_Type& table, char separator, char extra_comment) {
  table = Data_Table_Type{};
  std::vector<std::string> lines = Data_Lines(file_name);
  std::string comments = "_;!#";
  if (extra_comment != '\0') comments += extra_comment;

  // Classification of the lines.
  int32_t n_comment = 0, n_blank = 0, n_leading_blank = 0;
  bool only_header = true;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    std::string& line = lines[l];
    if (line.size() > 100) line.resize(100);
    if (l == 10000) Screen(Fortran_Write("(/,2x,a,i5,a,/)", "Warning: the file seems to have over ", 10000, " lines !!!"));
    const std::string packed = Pack_Text(line);
    if (packed.empty()) {
      ++n_blank;
      if (only_header) ++n_leading_blank;
    } else if (comments.find(packed.front()) != std::string::npos || IS_LETTER(packed.front())) {
      ++n_comment;
    } else {
      only_header = false;
    }
  }
  const int32_t rows = static_cast<int32_t>(lines.size()) - n_comment - n_blank;
  const std::size_t skip = static_cast<std::size_t>(n_comment + n_leading_blank);

  int32_t columns = 0;
  if (rows > 0 && skip < lines.size()) {
    std::string first = Trim_Text(Compact_Blanks(lines[skip]));
    columns = 1;
    for (std::size_t p = first.find(separator); p != std::string::npos && p + 1 < first.size();
         p = first.find(separator, p + 1))
      ++columns;
  }
  if (rows < 1 || columns < 1) {
    Screen("");
    Screen("  Warning: didn''t read everything!!!");
    Screen("");
    return false;
  }
  table.Rows = rows;
  table.Columns = columns;
  table.Values.assign(static_cast<std::size_t>(rows * columns), 0.0f);
  for (int32_t i = 0; i < rows; ++i) {
    const std::size_t l = skip + static_cast<std::size_t>(i);
    std::string text = l < lines.size() ? Trim_Text(Compact_Blanks(lines[l])) : std::string();
    int32_t read = 0;
    for (int32_t j = 0; j < columns; ++j) {
      float v = 0.0f;
      if (!Read_Finite_Numbers(text, std::span<float>(&v, 1), file_name, l)) break;
      table.Values[static_cast<std::size_t>(i * columns + j)] = v;
      ++read;
      const std::size_t p = text.find(separator);
      if (p == std::string::npos || p + 1 >= text.size()) break;
      text = text.substr(p + 1);
    }
    // A cut or short line would be a point of G = 0 or of sigma 0 (a weight without end).
    if (read < columns)
      STOP_PROGRAM("Line " + std::to_string(l + 1) + " of " + Trim_Text(file_name) + " holds " + std::to_string(read) +
                   " of the " + std::to_string(columns) + " numbers of its data lines");
  }
  Write_Record(Std_Output_Unit, " => Finished reading the file '" + Trim_Text(file_name) + "'");
  return true;
}

bool Read_Ascii_Pattern(Sorbanel_Model_Type& model, int32_t p) {
  PDF_Pattern_Type& pattern = Pattern_Of(model, p);
  Data_Table_Type table;
  if (!Read_Data_Columns(pattern.Datafile, table)) return false;
  if (table.Columns < 2) return false;
  int32_t first = 1, last = table.Rows;
  for (int32_t j = 1; j <= table.Rows; ++j) {
    const float r = table.At(j, 1);
    if (r > pattern.Rmax) {
      last = j - 1;
      break;
    }
    if (r < pattern.Rmin) first = j + 1;
  }
  const int32_t n = last - first + 1;
  // Nothing inside the range: no pattern to compare with.
  if (n < 1) return false;
  Allocate_PDF_Pattern(pattern, n);
  for (int32_t k = 1; k <= n; ++k) {
    pattern.R[static_cast<std::size_t>(k - 1)] = table.At(first + k - 1, 1);
    pattern.Gobs[static_cast<std::size_t>(k - 1)] = table.At(first + k - 1, 2);
  }
  Set_Limits(pattern);
  // The step of the points read (the requested range over n + 1 would miss it).
  if (n > 1) pattern.Dr = (pattern.R[Slot(n)] - pattern.R[0]) / static_cast<float>(n - 1);
  const float c = pattern.Gmin - 0.01f * (pattern.Gmax - pattern.Gmin);
  for (int32_t k = 1; k <= n; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    pattern.Sigma[i] = table.Columns > 2 ? table.At(first + k - 1, 3) : std::sqrt(pattern.Gobs[i] - c);
    if (table.Columns > 2 && !(pattern.Sigma[i] > 0.0f)) {
      STOP_PROGRAM("The sigma of the point at r = " + C_Real_Text(pattern.R[i], 'g', 6) + " of " +
                   Trim_Text(pattern.Datafile) + " must be above 0");
    }
  }
  // A pattern marked PATT_NOACTIVE stays inactive, as with the other layouts.
  return true;
}

}  // namespace sorbanel
