// pattern_free_xy.cpp
// The two general layouts: the free format (a range heading, then the intensities in any
// spacing) and the X-Y-sigma format (one point a line, with an optional heading that
// scales the data and can ask for regridding to a constant step).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_input_state.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/pattern_input/pattern_input_internal.hpp"

namespace ks::pattern_detail {

namespace {

bool Is_Comment(std::string_view line) { return !line.empty() && (line[0] == '!' || line[0] == '#'); }

// The heading of a free-format file; the pattern's range and point count on return.
void Read_Free_Heading(const Limits_Type& limits, Model_Type& model, Messages_Type& messages, Pattern_Input_State_Type& pattern_input, std::int32_t p) {
  auto& it = Items(model, p);
  std::string line;
  std::int32_t failed = 0;
  for (;;) {
    if (!Next_Line(line)) Stop_In_File(messages, " End of file *.DAT ");
    if (Is_Comment(line)) continue;
    if (Starts_With(line, "BANK")) {
      std::int32_t index = pattern_input.DATT_INDEX, n = 0;
      float thmin = 0.0f, step = 0.0f;
      if (orvl::List_Read(Columns(line, 5, 41), index, n) != orvl::Iostat_OK ||
          orvl::List_Read(Columns(line, 47, 90), thmin, step) != orvl::Iostat_OK)
        Instr_Error(messages);
      if (n < 0) Instr_Error(messages);
      Check_Points(limits, messages, n);
      pattern_input.DATT_INDEX = index;
      it.NPTS = n;
      it.Thmin = thmin;
      it.Step = step;
      it.Thmax = thmin + static_cast<float>(n - 1) * step;
      return;
    }
    if (orvl::Lower_Case(orvl::Trim_Text(model.Pattern_Data_Set(p).Data_File_Ext)) == ".mdi") {
      float thmin = 0.0f, step = 0.0f, thmax = 0.0f;
      std::int32_t n = 0;
      if (!Next_Line(line) || orvl::List_Read(line, thmin, step) != orvl::Iostat_OK ||
          orvl::List_Read(Columns(line, 33, 132), thmax, n) != orvl::Iostat_OK || n < 0)
        Instr_Error(messages);
      Check_Points(limits, messages, n);
      it.Thmin = thmin;
      it.Step = step;
      it.Thmax = thmax;
      it.NPTS = n;
      return;
    }
    float thmin = 0.0f, step = 0.0f, thmax = 0.0f;
    if (orvl::List_Read(line, thmin, step, thmax) == orvl::Iostat_OK) {
      Read_Tsamp(model, line, p);
      it.NPTS = Points_Of_Range(limits, messages, thmin, step, thmax, 1.5f);
      it.Thmin = thmin;
      it.Step = step;
      it.Thmax = thmax;
      return;
    }
    if (++failed >= 8) Instr_Error(messages);
  }
}

/// Where the values of the list that follows line `heading` of the file lie: line and
/// place on the line of value 1, 2, ... (at most `count` values), counting as the
/// list-directed read does (blanks and commas between values, "r*c" for r values).
std::vector<std::pair<long, std::int32_t>> Value_Places(const std::string& path, long heading, std::int64_t count) {
  std::vector<std::pair<long, std::int32_t>> places;
  std::vector<std::string> lines;
  if (!orvl::Read_Text_File(path, lines)) return places;
  for (std::size_t l = static_cast<std::size_t>(std::max(heading, 0L)); l < lines.size(); ++l) {
    std::string t = lines[l];
    std::replace(t.begin(), t.end(), ',', ' ');
    std::stringstream in(t);
    std::int32_t field = 0;
    for (std::string w; in >> w;) {
      if (w == "/") return places;
      ++field;
      const auto star = w.find('*');
      std::int64_t repeat = 1;
      if (star != std::string::npos) repeat = std::max<std::int64_t>(1, std::atoll(w.substr(0, star).c_str()));
      for (std::int64_t r = 0; r < repeat; ++r) {
        places.emplace_back(static_cast<long>(l) + 1, field);
        if (static_cast<std::int64_t>(places.size()) >= count) return places;
      }
    }
  }
  return places;
}

}  // namespace

void Read_Free_Format(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                      Pattern_Input_State_Type& pattern_input, std::int32_t p) {
  Read_Free_Heading(limits, model, messages, pattern_input, p);
  auto& it = Items(model, p);
  const long heading = Line_Number();
  const std::string path = orvl::Unit_File_Name(DATA_UNIT);
  if (it.NPTS > 0) {
    auto t = orvl::Fortran_Targets(Column(patterns.Y, p, 1, it.NPTS));
    const int ios = Read_List(t);
    if (ios == orvl::Iostat_End)
      WRITE_MESSAGE(messages, " The file ends after " + std::to_string(Value_Places(path, heading, it.NPTS).size()) + " of the " +
                    std::to_string(it.NPTS) + " intensities of its range");
    if (ios != orvl::Iostat_OK) Instr_Error(messages);
  }
  // A count that is not a number (NaN) or beyond the range of a real is refused at its line.
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    if (std::isfinite(patterns.Y(i, p))) continue;
    const auto places = Value_Places(path, heading, i);
    if (static_cast<std::int32_t>(places.size()) == i)
      WRITE_MESSAGE(messages, " Data file: " + path + ", at line " + std::to_string(places.back().first));
    Stop(messages, " The intensity of point " + std::to_string(i) +
         (static_cast<std::int32_t>(places.size()) == i ? " (field " + std::to_string(places.back().second) + ")" : "") +
         " is not a number or beyond the range of a real ");
  }
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    patterns.VAR(i, p) = patterns.Y(i, p);
    patterns.TXV(i, p) = it.Thmin + static_cast<float>(i - 1) * it.Step;
  }
  Check_Summable_Points(patterns, messages, p, it.NPTS, [&](std::int32_t i) {
    const auto places = Value_Places(path, heading, i);
    if (static_cast<std::int32_t>(places.size()) == i)
      WRITE_MESSAGE(messages, " Data file: " + path + ", at line " + std::to_string(places.back().first) + " (point " +
                                  std::to_string(i) + ", field " + std::to_string(places.back().second) + ")");
  });
  Write_DATT(model, p, pattern_input.DATT_INDEX);
}

namespace {

struct XY_Heading {
  std::int32_t interpolation = 0;
  float step = 0.0f;
};

// Reads `line` field by field with the free-format line reader ("5ffif": keyword, XFAC,
// YFAC, interpolation code, step).
void Read_Inter_Line(Messages_Type& messages, Pattern_Input_State_Type& pattern_input, std::string& line, XY_Heading& h) {
  orvl::FindFMT_Reset(static_cast<std::int32_t>(Line_Number()) - 1);
  std::string format;
  orvl::FindFMT(0, line, "5ffif", format);
  if (orvl::FindFMT_Error_Code != 0) Stop_Line_Reader(messages, " Error reading a profile DATA file:");
  std::string key;
  float xf = 0.0f, yf = 0.0f, step = 0.0f;
  std::int32_t code = 0;
  if (orvl::Fortran_Read(line, format, orvl::Fixed(key, 5), xf, yf, code, step) != orvl::Iostat_OK)
    Stop_Line_Reader(messages, " Error reading a profile DATA file:");
  pattern_input.XFAC = xf > 0.0f ? xf : 1.0f;
  pattern_input.YFAC = yf > 0.0f ? yf : 1.0f;
  h.interpolation = code;
  h.step = step;
  Listing_Fmt("(a,f12.4)", " -> Input X-values multiplied internally by ", pattern_input.XFAC);
  Listing_Fmt("(a,f12.4)", " -> Input Y & Sigma-values multiplied internally by ", pattern_input.YFAC);
}

/// Whether `line` reads as a point: no comment, and two numbers in free format.
bool Reads_As_Point(const std::string& line) {
  float a = 0.0f, b = 0.0f;
  return !Is_Comment(line) && orvl::List_Read(line, a, b) == orvl::Iostat_OK;
}

XY_Heading Read_XY_Heading(Model_Type& model, Messages_Type& messages, Pattern_Input_State_Type& pattern_input, std::int32_t p) {
  XY_Heading h;
  std::string line;
  if (!Next_Line(line)) Stop_In_File(messages, " End of file *.DAT ");
  if (!Starts_With(line, "XYDATA")) {
    Listing(" -> No recognizable heading in input data file X,Y,sigma");
    Listing("    First 6 lines are considered as COMMENTS (except for TSAMP keyword)");
    Listing(" -> COMMENT: " + orvl::Trim_Text(line));
    // A plain x-y file of another program has its points from the first line on: those of
    // the six lines are lost, which is said with the way to keep them.
    std::int32_t points = Reads_As_Point(line) ? 1 : 0;
    for (int k = 2; k <= 6; ++k) {
      if (!Next_Line(line)) Stop_In_File(messages, " End of file *.DAT ");
      Read_Tsamp(model, line, p);
      Listing(" -> COMMENT: " + orvl::Trim_Text(line));
      points += Reads_As_Point(line) ? 1 : 0;
    }
    if (points > 0)
      Say(messages, " => Warning: data file " + orvl::Unit_File_Name(DATA_UNIT) +
                        " has no XYDATA heading: its first 6 lines are read as comments, though " +
                        std::to_string(points) + (points == 1 ? " of them holds a point" : " of them hold points") +
                        " (x, y), which are not kept; to keep them, put a heading of six lines before the points,"
                        " its first line beginning with XYDATA");
    return h;
  }
  Listing(" => Heading of input data file X,Y,sigma");
  for (int k = 2; k <= 6; ++k) {
    if (!Next_Line(line)) Stop_In_File(messages, " End of file *.DAT ");
    Listing(" -> " + orvl::Trim_Text(line));
    if (Starts_With(line, "INTER")) {
      Read_Inter_Line(messages, pattern_input, line, h);
    } else if (Starts_With(line, "TEMP")) {
      float t = Items(model, p).TSAMP;
      // A temperature left out keeps the one given; one that is no number is refused.
      if (const std::string word =
              orvl::First_Non_Number_Word(Columns(line, 5, line.size()), orvl::Number_Rule::List_Directed, 1).Word;
          !word.empty())
        Stop_In_File(messages, " " + orvl::Not_A_Number_Text("The temperature of the TEMP line", word) + " ");
      (void)orvl::List_Read(Columns(line, 5, line.size()), t);
      Items(model, p).TSAMP = t;
      pattern_input.DATT_INDEX = 1;
      Items(model, p).NUMOR = 1;
      Write_DATT(model, p, pattern_input.DATT_INDEX);
    }
  }
  // The data begin at the first line that reads as two numbers. A line passed over before
  // them that holds as many words as that first point, all numbers but one, is a point
  // whose number was damaged, not a line of text: it is refused, never dropped.
  std::vector<std::pair<long, std::string>> passed;
  for (;;) {
    if (!Next_Line(line)) Stop_In_File(messages, " End of file *.DAT ");
    if (Is_Comment(line)) continue;
    if (Reads_As_Point(line)) {
      for (const auto& [number, text] : passed)
        if (const std::string word = orvl::Damaged_Row_Word(text, line, orvl::Between_Rows::Text); !word.empty()) {
          WRITE_MESSAGE(messages, " Data file: " + orvl::Unit_File_Name(DATA_UNIT) + ", at line " + std::to_string(number));
          Stop(messages, " " + orvl::Not_A_Number_Text("The point", word) + " ");
        }
      Back_One_Line();
      return h;
    }
    passed.emplace_back(Line_Number(), line);
  }
}

// Lays a natural cubic spline through the points read and takes its values on the grid of
// the pattern's step.
void Regrid(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p, std::int32_t n, float step) {
  auto& it = Items(model, p);
  if (!(step > 0.0f)) Stop_In_File(messages, " Interpolation step of the X-Y-sigma file not above 0 ");
  const std::int32_t m = Points_Of_Range(limits, messages, it.Thmin, step, it.Thmax, 1.05f);
  const auto count = static_cast<std::size_t>(n);
  const std::vector<float> x(&patterns.TXV(1, p), &patterns.TXV(1, p) + count);
  const std::vector<float> y(&patterns.Y(1, p), &patterns.Y(1, p) + count);
  const std::vector<float> v(&patterns.VAR(1, p), &patterns.VAR(1, p) + count);
  std::vector<float> y2, v2;
  orvl::Spline_Derivatives(x, y, n, 9.9e32f, 9.9e32f, y2);
  orvl::Spline_Derivatives(x, v, n, 9.9e32f, 9.9e32f, v2);
  for (std::int32_t i = 1; i <= m; ++i) {
    const float xi = it.Thmin + static_cast<float>(i - 1) * step;
    float yi = 0.0f, vi = 0.0f;
    orvl::Spline_Interpolate(x, y, y2, n, xi, yi);
    orvl::Spline_Interpolate(x, v, v2, n, xi, vi);
    patterns.Y(i, p) = std::max(1.0f, yi);
    patterns.VAR(i, p) = std::max(1.0f, vi);
    patterns.TXV(i, p) = xi;
  }
  for (float& b : patterns.BK.Slot(p)) b = 0.0f;
  for (float& c : patterns.YC.Slot(p)) c = 0.0f;
  it.Step = step;
  it.NPTS = m;
  it.Thmax = it.Thmin + static_cast<float>(m - 1) * step;
}

}  // namespace

void Read_XY_Sigma(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                   Pattern_Input_State_Type& pattern_input, std::int32_t p) {
  auto& it = Items(model, p);
  pattern_input.XFAC = 1.0f;
  pattern_input.YFAC = 1.0f;
  it.CONST_STEP = 0;
  const XY_Heading h = Read_XY_Heading(model, messages, pattern_input, p);
  if (h.interpolation == 1) {
    Listing_Fmt("(a,f9.5)", " -> Internal interpolation for constant STEP =", h.step);
    it.CONST_STEP = 1;
  } else if (h.interpolation == 2) {
    Listing_Fmt("(a,f9.5)", " -> XY-DATA are supplied with constant STEP =", h.step);
    it.CONST_STEP = 1;
  }

  orvl::FindFMT_Reset(static_cast<std::int32_t>(Line_Number()));
  double ratio = 0.0, sum_var = 0.0, step_sum = 0.0;
  std::int64_t n = 0;
  std::string line, format;
  Point_Notes_Type notes;
  // A last line without its line end that holds fewer numbers than the line before is the
  // end of a file cut short, not a point.
  const long last_line = orvl::Unterminated_Last_Line(DATA_UNIT);
  std::int32_t fields = 0, fields_before = 0;
  for (;;) {
    orvl::FindFMT(DATA_UNIT, line, "fff", format);
    if (orvl::FindFMT_Error_Code == -1) break;
    if (orvl::FindFMT_Error_Code != 0) Stop_Line_Reader(messages, " Error reading a profile DATA file:");
    float x = 0.0f, y = 0.0f, s = 0.0f;
    if (orvl::Fortran_Read(line, format, x, y, s) != orvl::Iostat_OK)
      Stop_Line_Reader(messages, " Error reading a profile DATA file:");
    fields_before = fields;
    COUNT_ITEMS(line, fields);
    if (Line_Number() == last_line && fields < fields_before && fields < 3)
      Stop_In_File(messages, std::string(" The file ends inside this line: its ") +
                   (fields < 2 ? "intensity (field 2)" : "sigma (field 3)") + " is missing ");
    // A line of the abscissa alone has no intensity to weigh: it is no point.
    if (fields < 2) Stop_In_File(messages, " This data line holds its abscissa only: its intensity (field 2) is missing ");
    if (!Keep_XYS_Point(limits, model, patterns, messages, pattern_input, p, n, x, y, s, pattern_input.XFAC, sum_var, notes)) continue;
    Check_Kept_Point(model, patterns, messages, p, n, x, y, s, notes);
    ratio += patterns.VAR(n, p) / std::max(patterns.Y(n, p), 0.001f);
    if (n >= 2) step_sum += patterns.TXV(n, p) - patterns.TXV(n - 1, p);
  }
  Warn_Low_Sigmas(messages, notes, sum_var);
  Warn_Floored_Points(messages, notes);
  // A pattern needs two points for its step.
  if (n < 2) Stop_In_File(messages, " Fewer than two points in the X-Y-sigma file ");
  const auto np = static_cast<std::int32_t>(n);
  it.NPTS = np;
  it.VAR_RATIO = static_cast<float>(ratio / static_cast<double>(n));
  it.Thmin = patterns.TXV(1, p);
  it.Thmax = patterns.TXV(n, p);
  if (sum_var < 1.0e-5) {
    for (std::int32_t i = 1; i <= np; ++i) patterns.VAR(i, p) = patterns.Y(i, p);
    it.VAR_RATIO = 1.0f;
  }
  Check_Summable_Points(patterns, messages, p, np, notes);
  if (h.interpolation == 0)
    it.Step = static_cast<float>(step_sum / static_cast<double>(n - 1));
  else
    Regrid(limits, model, patterns, messages, p, np, h.step);
}

}  // namespace ks::pattern_detail
