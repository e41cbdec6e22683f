// pattern_uxd.cpp
// The UXD pattern reader: a heading of keyword lines that begin with an underscore, then
// lines of intensities (with or without a leading 2theta column), separated by tabs,
// semicolons, commas or blanks. A line that begins with a semicolon is a comment, which
// files put among the data too (between the ranges of a scan); it is passed over. A blank
// line ends the data. A heading's count of points that the data do not give is said.
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/pattern_input/pattern_input_internal.hpp"

namespace ks {

namespace {

using namespace pattern_detail;

constexpr std::string_view Uxd_Error = " Error on Socabim UXD Intensity file, check your instr parameter! ";

// The value after the first "=" of a heading line; `value` is left when none reads.
template <class T>
void Value_After_Equals(const std::string& line, T& value) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return;
  const std::string text = Columns(line, eq + 2, orvl::Len_Trim(line));
  if (orvl::Trim_Text(text).empty()) return;
  T v = value;
  if (orvl::List_Read(text, v) == orvl::Iostat_OK) value = v;
}

struct Uxd_Layout {
  bool two_theta = false;
  bool cps = false;
  char separator = ' ';
  std::int64_t separators = 0;
  std::int32_t declared = -1;  // the count of points of the heading; -1 without one
  std::string count_key;       // the keyword that gave it
};

// A comment line: its first character that is not blank is a semicolon.
bool Comment_Line(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  return first != std::string::npos && line[first] == ';';
}

// Reads one number from the text before the first separator (or the whole text).
bool One_Value(std::string_view text, char sep, float& v) {
  const std::size_t at = sep == ' ' ? std::string_view::npos : text.find(sep);
  return orvl::List_Read(text.substr(0, at), v) == orvl::Iostat_OK;
}

// The values of a data line: the 2theta value first when the lines carry one.
bool Line_Values(const std::string& line, const Uxd_Layout& l, std::vector<float>& values) {
  values.clear();
  std::string_view rest = line;
  float v = 0.0f;
  if (l.separator == ' ') {
    std::int32_t n = 0;
    COUNT_ITEMS(line, n);
    values.assign(static_cast<std::size_t>(n), 0.0f);
    auto t = orvl::Fortran_Targets(values);
    return orvl::List_Read_Targets(line, t) == orvl::Iostat_OK;
  }
  if (l.two_theta) {
    if (!One_Value(rest, l.separator, v)) return false;
    values.push_back(v);
    const std::size_t at = rest.find(l.separator);
    rest = at == std::string_view::npos ? std::string_view{} : rest.substr(at + 1);
  } else {
    values.push_back(0.0f);
  }
  if (l.separators >= 2) {
    for (std::int64_t k = 0; k < l.separators; ++k) {
      const std::size_t at = rest.find(l.separator);
      if (at == std::string_view::npos) break;
      if (orvl::List_Read(rest.substr(0, at), v) != orvl::Iostat_OK) return false;
      values.push_back(v);
      rest = rest.substr(at + 1);
    }
  }
  if (!One_Value(rest, l.separator, v)) return false;
  values.push_back(v);
  return true;
}

// The heading, up to and with the data-block keyword.
Uxd_Layout Read_Uxd_Heading(const Limits_Type& limits, Model_Type& model, Messages_Type& messages, std::int32_t p, float& step_time) {
  auto& it = model.Pattern_Data_Set(p).Items;
  Uxd_Layout l;
  std::string line;
  for (;;) {
    if (!Next_Line(line)) Stop_In_File(messages, Uxd_Error);
    if (line.find("TSAMP") != std::string::npos && !Number_After(line, "TSAMP", it.TSAMP)) Stop_In_File(messages, Uxd_Error);
    Listing("    " + orvl::Trim_Text(line));
    bool data = true;
    if (Starts_With(line, "_COUNTS") || Starts_With(line, "_CPS")) {
    } else if (Starts_With(line, "_2THETACOUNTS")) {
      l.two_theta = true;
    } else if (Starts_With(line, "_2THETACPS")) {
      l.two_theta = true;
      l.cps = true;
    } else {
      data = false;
      if (Starts_With(line, "2THETA ") || Starts_With(line, "_START"))
        Value_After_Equals(line, it.Thmin);
      else if (Starts_With(line, "_STEPSIZE"))
        Value_After_Equals(line, it.Step);
      else if (Starts_With(line, "_STEPTIME"))
        Value_After_Equals(line, step_time);
      else if (Starts_With(line, "_STEPCOUNT") || Starts_With(line, "_STEPCNT")) {
        // Some writers spell the count _STEPCNT.
        l.count_key = Starts_With(line, "_STEPCOUNT") ? "_STEPCOUNT" : "_STEPCNT";
        Value_After_Equals(line, it.NPTS);
        Check_Points(limits, messages, it.NPTS);
        l.declared = it.NPTS;
      }
    }
    if (!data) continue;
    if (line.find('=') != std::string::npos && !Next_Line(line)) Stop_In_File(messages, Uxd_Error);
    return l;
  }
}

}  // namespace

void READ_UXD_DATA(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p) {
  auto& it = model.Pattern_Data_Set(p).Items;
  Listing("");
  Listing(" => Reading intensity in a UXD file, the heading of the file is written below:");
  Listing("");
  // Counts per second without a step time are taken as counts of one second.
  float step_time = 1.0f;
  Uxd_Layout l = Read_Uxd_Heading(limits, model, messages, p, step_time);

  std::string line;
  do {
    if (!Next_Line(line)) Stop_In_File(messages, Uxd_Error);
  } while (Comment_Line(line));
  for (char c : {'\t', ';', ','})
    if (line.find(c) != std::string::npos) {
      l.separator = c;
      break;
    }
  if (l.separator != ' ')
    for (char c : line) l.separators += c == l.separator;
  Back_One_Line();

  std::int64_t t = 0;
  std::vector<float> values;
  long end_line = 0;  // the line that ends the data before the end of the file
  std::string end_text;
  while (Next_Line(line)) {
    if (Comment_Line(line)) continue;
    if (!Line_Values(line, l, values)) {
      end_line = Line_Number();
      end_text = orvl::Trim_Text(line).substr(0, 40);
      break;
    }
    const std::size_t first = l.two_theta ? 1 : (l.separator == ' ' ? 0 : 1);
    if (values.size() <= first) continue;
    Check_Points(limits, messages, t + static_cast<std::int64_t>(values.size() - first));
    if (l.two_theta) patterns.TXV(t + 1, p) = values[0];
    for (std::size_t k = first; k < values.size(); ++k) patterns.Y(++t, p) = values[k];
  }
  it.NPTS = static_cast<std::int32_t>(t);
  if (l.declared >= 0 && l.declared != it.NPTS)
    WRITE_MESSAGE(messages, " => Warning: data file " + orvl::Unit_File_Name(DATA_UNIT) + ": its heading gives " +
                                std::to_string(l.declared) + " points (" + l.count_key + "), the data " +
                                std::to_string(it.NPTS) + " points" +
                                (end_line > 0 ? ", which end at line " + std::to_string(end_line) +
                                                    (end_text.empty() ? std::string(", a blank line") : ": " + end_text)
                                              : std::string()));
  it.Thmax = it.Thmin + static_cast<float>(it.NPTS - 1) * it.Step;
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    if (l.cps) patterns.Y(i, p) *= step_time;
    patterns.VAR(i, p) = patterns.Y(i, p);
  }
  for (float& v : patterns.VAR.Slot(p))
    if (!(v > 1.0e-5f)) v = 1.0f;
}

}  // namespace ks
