// pattern_input.cpp
// The pattern-data reader: opening the data file, the choice of the layout by INSTR, the
// closing sequence common to every layout, and the helpers the layouts share.
#include "refinement/pattern_input/pattern_input.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/pattern_input/pattern_input_internal.hpp"

namespace ks {
namespace pattern_detail {

bool Next_Line(std::string& line) {
  if (orvl::Read_Record(DATA_UNIT, line) != orvl::Iostat_OK) {
    line.clear();
    return false;
  }
  // Files written on other systems may begin with a UTF-8 byte-order mark.
  if (orvl::Unit_Record_Number(DATA_UNIT) == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  return true;
}

void Back_One_Line() { (void)orvl::Backspace_Unit(DATA_UNIT); }

long Line_Number() { return orvl::Unit_Record_Number(DATA_UNIT); }

namespace {
const orvl::Record_Source& More_Lines() {
  static const orvl::Record_Source more = [](std::string& line) { return Next_Line(line); };
  return more;
}
}  // namespace

int Read_Records(std::string_view format, std::span<const orvl::Fortran_Target> targets) {
  std::string line;
  if (!Next_Line(line)) return orvl::Iostat_End;
  return orvl::Fortran_Read_Targets(line, format, targets, More_Lines());
}

int Read_List(std::span<const orvl::Fortran_Target> targets) {
  std::string line;
  if (!Next_Line(line)) return orvl::Iostat_End;
  return orvl::List_Read_Targets(line, targets, More_Lines());
}

void Stop(Messages_Type& messages, std::string_view text) { Fatal_Stop(messages, text); }

void Write_Location(const Messages_Type& messages) {
  WRITE_MESSAGE(messages, " Data file: " + orvl::Unit_File_Name(DATA_UNIT) + ", at line " + std::to_string(Line_Number()));
}

void Stop_In_File(Messages_Type& messages, std::string_view text) {
  Write_Location(messages);
  Stop(messages, text);
}

void Instr_Error(Messages_Type& messages) { Stop_In_File(messages, Instr_Error_Text); }

void Stop_Line_Reader(Messages_Type& messages, std::string_view heading) {
  Write_Location(messages);
  WRITE_MESSAGE(messages, heading);
  for (std::int32_t k = 0; k < orvl::FindFMT_Message_Count && k < orvl::FindFMT_Max_Messages; ++k)
    WRITE_MESSAGE(messages, orvl::FindFMT_Messages[static_cast<std::size_t>(k)]);
  Stop(messages, " Program interrupted");
}

void Too_Many_Points(const Limits_Type& limits, Messages_Type& messages, std::int64_t n) {
  const std::int64_t shown = std::min<std::int64_t>(n, 2147483647);
  Listing_Fmt("(a,i5,a,/,22x,i5,a)", " => Program can handle", limits.MaxPOINT, " points, ", shown,
              " points were input");
  WRITE_MESSAGE(messages, orvl::Fortran_Write("(a,i5,a,i5,a)", " => Program can handle", limits.MaxPOINT, " points, ", shown,
                                    " points were input"));
  Stop_In_File(messages, " Too many points ");
}

void Check_Points(const Limits_Type& limits, Messages_Type& messages, std::int64_t n) {
  if (n > limits.MaxPOINT) Too_Many_Points(limits, messages, n);
}

void Store_Point(const Limits_Type& limits, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p, std::int64_t n, float x, float y, float var) {
  Check_Points(limits, messages, n);
  patterns.TXV(n, p) = x;
  patterns.Y(n, p) = y;
  patterns.VAR(n, p) = var;
}

bool Keep_XYS_Point(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                    const Pattern_Input_State_Type& pattern_input, std::int32_t p, std::int64_t& n, float x, float y,
                    float s, float x_factor, double& sum_var, Point_Notes_Type& notes) {
  const auto& range = Items(model, p).TOFRG;
  if ((range[0] > 1.0f && x < range[0]) || (range[1] > 1.0f && x > range[1])) return false;
  if (std::fabs(x) < 1.0e-5f && y < 1.0e-5f && s < 1.0e-5f) return false;
  const float yy = pattern_input.YFAC * y;
  // A count that is not a number is refused as such once the point is kept.
  if (std::isfinite(yy)) Check_Intensity_Bound(messages, yy, [&messages] { Write_Location(messages); });
  float v = (pattern_input.YFAC * s) * (pattern_input.YFAC * s);
  sum_var += v;
  if (v < 1.0e-5f) v = 1.0f;
  ++n;
  if (yy < 1.0e-5f) {
    // The fit weighs no count below 0: the point is kept as a small count of weight 1, and
    // said once for the file.
    if (notes.Floored_Count++ == 0) notes.First_Floored_Line = Line_Number();
    if (yy < 0.0f) ++notes.Negative_Count;
    Store_Point(limits, patterns, messages, p, n, x_factor * x, 1.0e-5f, 1.0f);
  } else
    Store_Point(limits, patterns, messages, p, n, x_factor * x, yy, v);
  return true;
}

namespace {
std::string Value_Text(float x) { return orvl::Strip_Text(orvl::Fortran_Write("(g14.6)", x)); }
}  // namespace

std::int32_t Points_Of_Range(const Limits_Type& limits, Messages_Type& messages, float thmin, float step, float thmax, float add) {
  if (!(step > 0.0f) || !(thmax >= thmin)) {
    WRITE_MESSAGE(messages, " The range runs from " + Value_Text(thmin) + " to " + Value_Text(thmax) + " by " + Value_Text(step) +
                  ": its step must be above 0 and its end not below its start");
    Instr_Error(messages);
  }
  const float q = (thmax - thmin) / step + add;
  if (!std::isfinite(q) || q < 1.0f) Instr_Error(messages);
  if (q > static_cast<float>(limits.MaxPOINT) + 1.0f)
    Too_Many_Points(limits, messages, q >= 9.0e18f ? INT64_MAX : static_cast<std::int64_t>(q));
  const auto n = static_cast<std::int32_t>(q);
  Check_Points(limits, messages, n);
  return n;
}

std::string Abscissa_Name(Model_Type& model, std::int32_t p) {
  const X_Unit uni = Items(model, p).Uni;
  return uni == X_Unit::Time_Of_Flight ? "time of flight" : uni == X_Unit::Energy ? "energy" : "2theta";
}

namespace {

/// Ends the run for a point whose abscissa does not follow the one before, or is not a
/// time of flight; `where` names the place first.
void Check_Abscissa(Model_Type& model, const Patterns_Type& patterns, Messages_Type& messages, std::int32_t p,
                    std::int64_t n, const std::function<void()>& where) {
  const float x = patterns.TXV(n, p);
  if (n >= 2 && !(x > patterns.TXV(n - 1, p))) {
    where();
    Stop(messages, " The " + Abscissa_Name(model, p) + " of this point, " + Value_Text(x) +
         ", is not above that of the point before, " + Value_Text(patterns.TXV(n - 1, p)) +
         ": the points must come in increasing order ");
  }
  if (Items(model, p).Uni == X_Unit::Time_Of_Flight && !(x > 0.0f)) {
    where();
    Stop(messages, " The time of flight of this point, " + Value_Text(x) + ", is not above 0 ");
  }
}

}  // namespace

void Check_Kept_Point(Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p, std::int64_t n, float x, float y, float s,
                      Point_Notes_Type& notes) {
  const std::array<std::pair<float, const char*>, 3> fields{{{x, "(field 1)"}, {y, "(field 2)"}, {s, "(field 3)"}}};
  const std::array<std::string, 3> names{"The " + Abscissa_Name(model, p), "The intensity", "The sigma"};
  for (std::size_t f = 0; f < fields.size(); ++f)
    if (!std::isfinite(fields[f].first)) Stop_In_File(messages, " " + names[f] + " " + fields[f].second + " of this line is not a number ");
  if (!std::isfinite(patterns.Y(n, p)) || !std::isfinite(patterns.VAR(n, p)))
    Stop_In_File(messages, " The intensity or sigma of this line, multiplied as the file asks, is beyond the range of a real ");
  Check_Abscissa(model, patterns, messages, p, n, [&] { Write_Location(messages); });
  if (notes.Point_Lines.size() < static_cast<std::size_t>(n)) notes.Point_Lines.resize(static_cast<std::size_t>(n));
  notes.Point_Lines[static_cast<std::size_t>(n - 1)] = Line_Number();
  if (s > 0.0f) return;
  if (notes.Low_Sigma.size() < Point_Notes_Type::Max_Named)
    notes.Low_Sigma.push_back({Line_Number(), s, patterns.VAR(n, p)});
  ++notes.Low_Sigma_Count;
}

void Warn_Low_Sigmas(const Messages_Type& messages, const Point_Notes_Type& notes, double sum_var) {
  if (notes.Low_Sigma_Count == 0 || sum_var < 1.0e-5) return;
  const std::string file = orvl::Unit_File_Name(DATA_UNIT);
  for (const auto& l : notes.Low_Sigma)
    WRITE_MESSAGE(messages, " => Warning: data file " + file + ", line " + std::to_string(l.line) + ": sigma " +
                  Value_Text(l.sigma) + " is not above 0; the point gets the variance " + Value_Text(l.variance) +
                  " (weight " + Value_Text(1.0f / l.variance) + ")");
  const std::int64_t rest = notes.Low_Sigma_Count - static_cast<std::int64_t>(notes.Low_Sigma.size());
  if (rest > 0) WRITE_MESSAGE(messages, " => Warning: ... and " + std::to_string(rest) + " more points with a sigma not above 0");
}

void Warn_Floored_Points(const Messages_Type& messages, const Point_Notes_Type& notes) {
  if (notes.Floored_Count == 0) return;
  const std::int64_t n = notes.Floored_Count;
  const std::string line = std::to_string(notes.First_Floored_Line);
  const std::string which = n == 1 ? (notes.Negative_Count == 1 ? "negative, at line " : "at line ") + line
                                   : std::to_string(notes.Negative_Count) + " of them negative, the first at line " + line;
  Say(messages, " => Warning: data file " + orvl::Unit_File_Name(DATA_UNIT) + ": " + std::to_string(n) + " point" +
                    (n == 1 ? "" : "s") + " with an intensity below 1e-5 (" + which + ") " + (n == 1 ? "gets" : "get") +
                    " the intensity 1e-5 and the variance 1");
}

namespace {

// What the sums of a fit can hold. For every point the fit forms the weighted squares
// y^2 / var and (y - ycalc)^2 / var in single precision and adds them up in single
// precision (the sums of the R-factors and of the Chi2; the normal equations take the same
// products of the derivatives, rounded to single precision once summed). So:
// - a square is a number of single precision only while |y| is below sqrt(FLT_MAX), 1.8e19;
//   half of that leaves room for a residual of up to twice the observation;
// - a sum of single precision keeps 24 bits: a point whose weighted square is more than
//   2^24 times those of all the other points together leaves theirs below its rounding, so
//   that the R-factors, the Chi2 and the shifts would follow that point alone.
constexpr float Largest_Summed_Intensity = 9.2e18f;
constexpr double Sum_Precision = 16777216.0;  // 2^24, the bits of a single-precision sum

/// The weighted square of point i as the sums take it; a variance not above 0 weighs 1.
double Weighted_Square(const Patterns_Type& patterns, std::int32_t i, std::int32_t p) {
  const double y = patterns.Y(i, p), var = patterns.VAR(i, p);
  return y * y / (var > 0.0 ? var : 1.0);
}

}  // namespace

void Check_Intensity_Bound(Messages_Type& messages, float y, const std::function<void()>& where) {
  if (std::fabs(y) <= Largest_Summed_Intensity) return;
  where();
  Stop(messages, " The intensity of this point, " + Value_Text(y) + ", is beyond +-" +
                     Value_Text(Largest_Summed_Intensity) + ", the largest whose square the sums of the fit can hold ");
}

void Check_Summable_Points(const Patterns_Type& patterns, Messages_Type& messages, std::int32_t p, std::int32_t n,
                           const std::function<void(std::int32_t)>& where) {
  std::int32_t largest = 0;
  double top = -1.0;
  for (std::int32_t i = 1; i <= n; ++i) {
    Check_Intensity_Bound(messages, patterns.Y(i, p), [&where, i] { where(i); });
    if (const double t = Weighted_Square(patterns, i, p); t > top) {
      top = t;
      largest = i;
    }
  }
  double rest = 0.0;
  for (std::int32_t i = 1; i <= n; ++i)
    if (i != largest) rest += Weighted_Square(patterns, i, p);
  if (largest == 0 || !(rest > 0.0) || !(top > Sum_Precision * rest)) return;
  where(largest);
  Stop(messages, " The intensity of this point, " + Value_Text(patterns.Y(largest, p)) +
                     ", is beyond what the sums of the fit can hold: its weighted square is more than 2^24 times those"
                     " of all other points together, which would be lost in their rounding ");
}

void Check_Summable_Points(const Patterns_Type& patterns, Messages_Type& messages, std::int32_t p, std::int32_t n,
                           const Point_Notes_Type& notes) {
  Check_Summable_Points(patterns, messages, p, n, [&](std::int32_t i) {
    if (static_cast<std::size_t>(i) <= notes.Point_Lines.size())
      WRITE_MESSAGE(messages, " Data file: " + orvl::Unit_File_Name(DATA_UNIT) + ", at line " +
                                  std::to_string(notes.Point_Lines[static_cast<std::size_t>(i - 1)]));
  });
}

void Check_Read_Intensities(const Patterns_Type& patterns, Messages_Type& messages, std::int32_t p, std::int32_t n) {
  for (std::int32_t i = 1; i <= n; ++i) {
    // A count that is not a number is refused as such with the other points' checks.
    if (!std::isfinite(patterns.Y(i, p))) continue;
    // The abscissae are not set yet: the point is named by its number alone.
    Check_Intensity_Bound(messages, patterns.Y(i, p), [&] {
      WRITE_MESSAGE(messages, " Data file: " + orvl::Unit_File_Name(DATA_UNIT) + ", point " + std::to_string(i));
    });
  }
}

void Check_Points_Read(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p) {
  const std::int32_t n = std::min(Items(model, p).NPTS, limits.MaxPOINT);
  const auto place = [&model, &patterns, &messages, p](std::int32_t i) {
    WRITE_MESSAGE(messages, " Data file: " + orvl::Unit_File_Name(DATA_UNIT) + ", point " + std::to_string(i) + " (" +
                  Abscissa_Name(model, p) + " " + Value_Text(patterns.TXV(i, p)) + ")");
  };
  for (std::int32_t i = 1; i <= n; ++i) {
    const auto where = [&place, i] { place(i); };
    if (!std::isfinite(patterns.TXV(i, p)) || !std::isfinite(patterns.Y(i, p)) ||
        !std::isfinite(patterns.VAR(i, p))) {
      where();
      Stop(messages, " The " + Abscissa_Name(model, p) +
           ", intensity or variance of this point is not a number of the range of a real ");
    }
    Check_Abscissa(model, patterns, messages, p, i, where);
  }
  Check_Summable_Points(patterns, messages, p, n, place);
}

std::string Panalytical_Extension_List() {
  std::string list;
  const std::size_t n = std::size(Panalytical_Extensions);
  for (std::size_t i = 0; i < n; ++i) list += (i == 0 ? "" : i + 1 == n ? " or " : ", ") + std::string(Panalytical_Extensions[i]);
  return list;
}

void Listing(std::string_view text) { (void)orvl::Write_Record(LISTING_UNIT, text); }

void Say(const Messages_Type& messages, std::string_view text) {
  Listing(text);
  WRITE_MESSAGE(messages, text);
}

void Write_DATT(Model_Type& model, std::int32_t p, std::int32_t index) {
  if (Writes_Record_File(model.RUN_ITEMS.Rpa))
    (void)orvl::Unit_Write(KEYWORD_UNIT, "(a,i8,i4,f12.2)", "DATT ", Items(model, p).NUMOR, index, Items(model, p).TSAMP);
}

bool Number_After(std::string_view line, std::string_view key, float& value) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return false;
  float v = value;
  if (orvl::List_Read(line.substr(at + key.size()), v) != orvl::Iostat_OK) return false;
  value = v;
  return true;
}

void Read_Tsamp(Model_Type& model, std::string_view line, std::int32_t p) {
  if (line.find("TSAMP") == std::string_view::npos) return;
  float t = 0.0f;
  if (!Number_After(line, "TSAMP", t)) t = 0.0f;
  Items(model, p).TSAMP = t;
}

std::string Columns(std::string_view text, std::size_t a, std::size_t b) {
  if (a > text.size()) return {};
  return std::string(text.substr(a - 1, b - a + 1));
}

void Clamp_Variances(Patterns_Type& patterns, std::int32_t p, std::int64_t n) {
  for (std::int64_t i = 1; i <= n; ++i)
    if (!(patterns.VAR(i, p) > 1.0e-5f)) patterns.VAR(i, p) = 1.0f;
}

void Counts_On_Grid(Model_Type& model, Patterns_Type& patterns, std::int32_t p) {
  auto& it = Items(model, p);
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    patterns.VAR(i, p) = patterns.Y(i, p);
    patterns.TXV(i, p) = it.Thmin + static_cast<float>(i - 1) * it.Step;
  }
  Clamp_Variances(patterns, p, it.NPTS);
}

Record_Groups_Type Read_Record_Groups(std::string_view format, std::span<const orvl::Fortran_Target> targets,
                                      std::int64_t group, std::int64_t per_record, std::size_t columns) {
  const auto total = static_cast<std::int64_t>(targets.size()) / group;
  Record_Groups_Type r;
  std::string line;
  while (r.Groups < total) {
    if (!Next_Line(line)) {
      r.End = Record_Groups_Type::End_Kind::End_Of_File;
      r.End_Line = Line_Number();
      return r;
    }
    const std::int64_t k = std::min(per_record, total - r.Groups);
    const auto sub = targets.subspan(static_cast<std::size_t>(r.Groups * group), static_cast<std::size_t>(k * group));
    if (orvl::Fortran_Read_Targets(line, format, sub) != orvl::Iostat_OK) {
      // The record that is no record of the bank (the next BANK line) stays to be read.
      r.End_Line = Line_Number();
      Back_One_Line();
      r.End = Record_Groups_Type::End_Kind::Other_Line;
      r.End_Text = orvl::Trim_Text(line);
      return r;
    }
    // A record cut short gives the groups its columns reach; the fields after them are
    // blank, which the read took as zeros.
    const auto given = static_cast<std::int64_t>((orvl::Len_Trim(line) + columns - 1) / columns);
    if (given < k) {
      r.Groups += given;
      r.End = Record_Groups_Type::End_Kind::Short_Record;
      r.End_Line = Line_Number();
      return r;
    }
    r.Groups += k;
  }
  return r;
}

std::int32_t Nint_Clamped(float x) {
  if (!(x > -2.0e9f)) return x > 0.0f ? 2000000000 : -2000000000;
  if (x > 2.0e9f) return 2000000000;
  return static_cast<std::int32_t>(std::lround(x));
}

}  // namespace pattern_detail

using namespace pattern_detail;

namespace {

/// The names the data file of pattern p is looked for under, in their order.
std::vector<std::string> Data_File_Names(const Model_Type& model, std::int32_t p) {
  const auto& d = model.Pattern_Data_Set(p);
  const std::string base = orvl::Trim_Text(d.Data_File);
  const std::string own = orvl::Trim_Text(d.Data_File_Ext);
  std::vector<std::string> extensions = {own.empty() ? std::string(".dat") : own, ".uxd", ".acq"};
  if (d.Items.Ins == Data_Format::Panalytical && own.empty()) extensions.clear();
  for (const char* e : Panalytical_Extensions) extensions.emplace_back(e);
  std::vector<std::string> names;
  for (const std::string& e : extensions)
    for (const std::string& form : {e, orvl::Lower_Case(e), orvl::Upper_Case(e)}) names.push_back(base + form);
  return names;
}

// Opens the data file of pattern p on the data unit: its own extension (".dat" when it has
// none), then the other extensions in turn, each also in capitals; the extension of the file
// opened becomes the pattern's extension. The PANalytical layout (Ins 13) is read by the
// extension, so a data file named without one is one of its four. This stands in for the
// run-file opener's option 5.
void Open_Data_File(Model_Type& model, Messages_Type& messages, std::int32_t p) {
  auto& d = model.Pattern_Data_Set(p);
  const std::string base = orvl::Trim_Text(d.Data_File);
  const std::string own = orvl::Trim_Text(d.Data_File_Ext);
  const std::string first = own.empty() && Items(model, p).Ins == Data_Format::Panalytical
                                ? " (" + Panalytical_Extension_List() + ")"
                                : own.empty() ? std::string(".dat") : own;
  // The first name that is there but is no file (a FIFO, a device, a folder), and what it is.
  std::string refused, problem;
  for (const std::string& name : Data_File_Names(model, p)) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec)) {
      if (refused.empty())
        if (std::string what = orvl::Input_File_Problem(name); what != orvl::Missing_Input_Text) {
          refused = name;
          problem = std::move(what);
        }
      continue;
    }
    const int ios = orvl::Open_Unit(DATA_UNIT, name, orvl::Unit_Status::Old, orvl::Unit_Action::Read);
    if (ios == orvl::Iostat_OK) {
      d.Data_File_Ext = name.substr(base.size());
      return;
    }
    // A file that is there but could not be read whole, or opened (it may not be read, no
    // descriptor is left), ends the search: another name would read another file, or this
    // one again.
    if (ios == orvl::Iostat_System) Stop(messages, " => " + orvl::Fortran_Io_Message());
    Stop(messages, orvl::Open_Failure_Text(ios, " => Error opening file: " + name + " on unit:" + std::to_string(DATA_UNIT)));
  }
  if (!refused.empty()) Stop(messages, " => Error opening file: " + refused + " on unit:" + std::to_string(DATA_UNIT) + ": " + problem);
  Stop(messages, " => Error opening file: " + base + first + " on unit:" + std::to_string(DATA_UNIT));
}

std::string Full_Name(const Model_Type& model, std::int32_t p) {
  const auto& d = model.Pattern_Data_Set(p);
  return orvl::Trim_Text(d.Data_File) + orvl::Trim_Text(d.Data_File_Ext);
}

// Keeps one point in Ste: point i takes point 1 + (i - 1) Ste.
void Reduce_Points(Model_Type& model, Patterns_Type& patterns, std::int32_t p) {
  auto& it = Items(model, p);
  const std::int32_t ste = it.Ste;
  if (ste < 2) return;
  it.NPTS /= ste;
  it.Step *= static_cast<float>(ste);
  it.Thmax = it.Thmin + static_cast<float>(it.NPTS - 1) * it.Step;
  for (std::int32_t i = 2; i <= it.NPTS; ++i) {
    const std::int64_t from = 1 + static_cast<std::int64_t>(i - 1) * ste;
    patterns.Y(i, p) = patterns.Y(from, p);
    patterns.VAR(i, p) = patterns.VAR(from, p);
    patterns.IWW(i, p) = patterns.IWW(from, p);
    patterns.TXV(i, p) = patterns.TXV(from, p);
  }
}

void Close_Or_Keep_Open(const Model_Type& model, Patterns_Type& patterns, std::int32_t p) {
  patterns.KEEP_OPEN =
      model.NPATTERNS >= 2 && p < model.NPATTERNS && Full_Name(model, p + 1) == Full_Name(model, p);
  if (!patterns.KEEP_OPEN) (void)orvl::Close_Unit(DATA_UNIT);
}

void Closing_Sequence(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p) {
  Check_Points_Read(limits, model, patterns, messages, p);
  Close_Or_Keep_Open(model, patterns, p);
  Reduce_Points(model, patterns, p);
  auto& it = Items(model, p);
  const std::int32_t n = it.NPTS;
  float ymax = 0.0f;
  for (std::int32_t i = 1; i <= n; ++i) ymax = i == 1 ? patterns.Y(i, p) : std::max(ymax, patterns.Y(i, p));
  it.YMAX = ymax;
  for (float& v : patterns.YC.Slot(p)) v = 0.0f;
  // The abscissa one step beyond the last point, the upper edge of the last point; a
  // pattern that fills the point arrays has no slot for it.
  if (n >= 1 && n < limits.MaxPOINT)
    patterns.TXV(n + 1, p) =
        n >= 2 ? 2.0f * patterns.TXV(n, p) - patterns.TXV(n - 1, p) : patterns.TXV(n, p) + it.Step;
}

/// The range of the pattern is the data's: when the control file gave another, the listing
/// and the screen say so.
void Report_Range_Change(Model_Type& model, const Messages_Type& messages, std::int32_t p, float given_min, float given_max) {
  const auto& it = Items(model, p);
  const auto differs = [](float a, float b) {
    return std::fabs(a - b) > 1.0e-4f * std::max({std::fabs(a), std::fabs(b), 1.0f});
  };
  if (!differs(given_min, it.Thmin) && !differs(given_max, it.Thmax)) return;
  Say(messages, " => The " + Abscissa_Name(model, p) + " range of the control file, " + Value_Text(given_min) + " to " +
                    Value_Text(given_max) + ", is replaced by that of the data: " + Value_Text(it.Thmin) + " to " +
                    Value_Text(it.Thmax));
}

}  // namespace

void READ_PATTERN_DATA(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                       Pattern_Input_State_Type& pattern_input, std::int32_t p) {
  auto& it = Items(model, p);
  const float given_min = it.Thmin, given_max = it.Thmax;
  for (auto& w : patterns.IWW.Slot(p)) w = 1;
  it.CONST_STEP = 1;
  it.VAR_RATIO = 1.0f;
  if (!patterns.KEEP_OPEN) {
    orvl::FindFMT_Reset();
    Open_Data_File(model, messages, p);
  }
  Listing("");
  Listing(" => Reading Intensity data  =>>");
  Listing("");
  // A code that names no layout has no reader.
  if (!Is_Known_Data_Format(it.Ins)) Stop(messages, " Invalid INSTR parameter ");
  switch (it.Ins) {
    case Data_Format::Free:
      Read_Free_Format(limits, model, patterns, messages, pattern_input, p);
      break;
    case Data_Format::Abrel:
      Read_Numor_Abrel(limits, model, patterns, messages, pattern_input, p);
      break;
    case Data_Format::Belsk:
      Read_Numor_Belsk(limits, model, patterns, messages, pattern_input, p);
      break;
    case Data_Format::Multidetector:
      Read_Numor_Multidetector(limits, model, patterns, messages, pattern_input, p);
      break;
    case Data_Format::Synchrotron:
      Read_Synchrotron(limits, model, patterns, messages, pattern_input, p);
      break;
    case Data_Format::Synchrotron_Blocks:
      Read_Synchrotron_Blocks(limits, model, patterns, messages, pattern_input, p);
      break;
    case Data_Format::Two_Axis:
      Read_Two_Axis(limits, model, patterns, messages, pattern_input, p);
      break;
    case Data_Format::Numor_Summed:
      Read_Numor_Summed(limits, model, patterns, messages, pattern_input, p);
      break;
    case Data_Format::Numor_Triplets:
      Read_Numor_Triplets(limits, model, patterns, messages, pattern_input, p);
      break;
    case Data_Format::Intensity_Sigma_Blocks:
      Read_Intensity_Sigma_Blocks(limits, model, patterns, messages, pattern_input, p);
      break;
    case Data_Format::Uxd:
      READ_UXD_DATA(limits, model, patterns, messages, p);
      for (std::int32_t i = 1; i <= it.NPTS; ++i) patterns.TXV(i, p) = it.Thmin + static_cast<float>(i - 1) * it.Step;
      break;
    case Data_Format::Xy_Sigma:
      Read_XY_Sigma(limits, model, patterns, messages, pattern_input, p);
      break;
    case Data_Format::Variable_Time:
    case Data_Format::Variable_Time_Normalised:
      Read_Variable_Time(limits, model, patterns, messages, p);
      break;
    case Data_Format::Gsas:
      READ_GSAS_DATA(limits, model, patterns, messages, pattern_input, p);
      break;
    case Data_Format::Panalytical:
      Read_PANalytical(limits, model, patterns, messages, p);
      break;
    case Data_Format::Isis_Banks:
    case Data_Format::Isis_Banks_Alt:
      Read_ISIS_Banks(limits, model, patterns, messages, pattern_input, p);
      break;
  }
  Closing_Sequence(limits, model, patterns, messages, p);
  Report_Range_Change(model, messages, p, given_min, given_max);
}

void COUNT_ITEMS(std::string_view text, std::int32_t& n) {
  const std::string t = orvl::Adjust_Left(text);
  n = 1;
  for (std::size_t i = 1; i < t.size(); ++i)
    if (t[i] != ' ' && t[i - 1] == ' ') ++n;
}

std::string Data_File_To_Read(const Model_Type& model, std::int32_t p) {
  for (const std::string& name : Data_File_Names(model, p))
    if (std::error_code ec; std::filesystem::is_regular_file(name, ec)) return name;
  return {};
}

}  // namespace ks
