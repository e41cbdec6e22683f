// pattern_panalytical.cpp
// The PANalytical family of pattern files, chosen by the extension of the data file: the
// csv export and the JCP keyword file are read here, the UDF and XRDML files by their own
// readers. Extensions are compared without regard to case.
#include <algorithm>
#include <vector>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/pattern_input/pattern_input_internal.hpp"

namespace ks {

namespace pattern_detail {

namespace {

[[noreturn]] void Family_Error(Messages_Type& messages, std::string_view kind, std::string_view what) {
  Write_Location(messages);
  WRITE_MESSAGE(messages, " Error reading a profile " + std::string(kind) + "-DATA file: " + std::string(what));
  Stop(messages, " Program interrupted");
}

void Next_Heading_Line(Messages_Type& messages, std::string& line, std::string_view kind) {
  if (!Next_Line(line)) Family_Error(messages, kind, "end of file!");
}

template <class T>
void Read_Value(std::string_view text, T& value) {
  T v = value;
  if (orvl::List_Read(text, v) == orvl::Iostat_OK) value = v;
}

// The text after `key` and the comma that follows it.
std::string After_Key_Comma(const std::string& line, std::string_view key) {
  std::string rest = line.substr(key.size());
  const std::size_t comma = rest.find(',');
  return comma == std::string::npos ? std::string() : rest.substr(comma + 1);
}

}  // namespace

void Read_JCP_Layout(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p) {
  auto& it = Items(model, p);
  it.CONST_STEP = 0;
  std::string line;
  float value = 0.0f;
  bool counted = false;  // a "## NPOINTS=" line was read
  for (;;) {
    Next_Heading_Line(messages, line, "JCP");
    const auto rest = [&](std::string_view key) { return std::string_view(line).substr(key.size()); };
    if (Starts_With(line, "## END=")) break;
    if (Starts_With(line, "## TITLE=")) {
      Listing(" -> Title: " + orvl::Trim_Text(orvl::Adjust_Left(rest("## TITLE="))));
    } else if (Starts_With(line, "##$WAVELENGTH ALPHA1=")) {
      Read_Value(rest("##$WAVELENGTH ALPHA1="), value);
      Listing_Fmt("(a,f10.5)", " -> K-Alpha1 wavelength: ", value);
    } else if (Starts_With(line, "##$WAVELENGTH ALPHA2=")) {
      Read_Value(rest("##$WAVELENGTH ALPHA2="), value);
      Listing_Fmt("(a,f10.5)", " -> K-Alpha2 wavelength: ", value);
    } else if (Starts_With(line, "##$INTENSITY RATIO ALPHA2/ALPHA1=")) {
      Read_Value(rest("##$INTENSITY RATIO ALPHA2/ALPHA1="), value);
      Listing_Fmt("(a,f10.5)", " -> Ratio K-Alpha2/K-Alpha1: ", value);
    } else if (Starts_With(line, "## FIRSTX=")) {
      Read_Value(rest("## FIRSTX="), it.Thmin);
      Listing_Fmt("(a,f10.5)", " -> Initial angle: ", it.Thmin);
    } else if (Starts_With(line, "## LASTX=")) {
      Read_Value(rest("## LASTX="), it.Thmax);
      Listing_Fmt("(a,f10.5)", " -> Final   angle: ", it.Thmax);
    } else if (Starts_With(line, "## DELTAX=")) {
      Read_Value(rest("## DELTAX="), it.Step);
      Listing_Fmt("(a,f10.6)", " -> Scan step size: ", it.Step);
    } else if (Starts_With(line, "## NPOINTS=")) {
      Read_Value(rest("## NPOINTS="), it.NPTS);
      counted = true;
      if (it.NPTS < 0) it.NPTS = 0;
      Check_Points(limits, messages, it.NPTS);
      Listing_Fmt("(a,i5)", " -> No. of points: ", it.NPTS);
    } else if (Starts_With(line, "## XYDATA= X++<Y..Y>")) {
      // The records hold five intensities each, the last one fewer: only the count tells
      // where the points end.
      if (!counted) Family_Error(messages, "JCP", "the data block comes before a \"## NPOINTS=\" line");
      // Records of an abscissa and the intensities from it on, numbers as written; a
      // record that does not read ends the run rather than leave its points undefined.
      std::vector<float> y;
      for (std::int32_t first = 1; first <= it.NPTS;) {
        Next_Heading_Line(messages, line, "JCP");
        float x = 0.0f;
        if (!orvl::Read_Jcamp_Data_Line(line, x, y)) Family_Error(messages, "JCP", "unreadable data record");
        for (std::size_t j = 0; j < y.size() && first <= it.NPTS; ++j, ++first) {
          patterns.TXV(first, p) = x + static_cast<float>(j) * it.Step;
          patterns.Y(first, p) = y[j];
        }
      }
    }
  }
  for (std::int32_t i = 1; i <= it.NPTS; ++i) patterns.VAR(i, p) = patterns.Y(i, p);
  Clamp_Variances(patterns, p, it.NPTS);
}

void Read_CSV_Layout(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p) {
  auto& it = Items(model, p);
  it.CONST_STEP = 0;
  std::string line;
  float value = 0.0f;
  std::int32_t declared = it.NPTS;
  bool counted = false;  // the heading gives the count of points
  for (;;) {
    Next_Heading_Line(messages, line, "CSV");
    if (Starts_With(line, "[Scan points]")) break;
    if (Starts_With(line, "Title 1")) {
      Listing(" -> Title of data file: " + orvl::Trim_Text(orvl::Adjust_Left(After_Key_Comma(line, "Title 1"))));
    } else if (Starts_With(line, "K-Alpha1 wavelength")) {
      Read_Value(After_Key_Comma(line, "K-Alpha1 wavelength"), value);
      Listing_Fmt("(a,f10.5)", " -> K-Alpha1 wavelength: ", value);
    } else if (Starts_With(line, "K-Alpha2 wavelength")) {
      Read_Value(After_Key_Comma(line, "K-Alpha2 wavelength"), value);
      Listing_Fmt("(a,f10.5)", " -> K-Alpha2 wavelength: ", value);
    } else if (Starts_With(line, "Ratio K-Alpha2/K-Alpha1")) {
      Read_Value(After_Key_Comma(line, "Ratio K-Alpha2/K-Alpha1"), value);
      Listing_Fmt("(a,f10.5)", " -> Ratio K-Alpha2/K-Alpha1: ", value);
    } else if (Starts_With(line, "Data angle range")) {
      float a = it.Thmin, b = it.Thmax;
      if (orvl::List_Read(After_Key_Comma(line, "Data angle range"), a, b) == orvl::Iostat_OK) {
        it.Thmin = a;
        it.Thmax = b;
      }
      Listing_Fmt("(a,2f10.5)", " -> Data angle range: ", it.Thmin, it.Thmax);
    } else if (Starts_With(line, "Scan step size")) {
      Read_Value(After_Key_Comma(line, "Scan step size"), it.Step);
      Listing_Fmt("(a,f10.6)", " -> Scan step size: ", it.Step);
    } else if (Starts_With(line, "No. of points")) {
      Read_Value(After_Key_Comma(line, "No. of points"), declared);
      counted = true;
      Listing_Fmt("(a,i5)", " -> No. of points: ", declared);
    }
  }
  // The column heading of the points; a file that ends here ends inside its heading.
  Next_Heading_Line(messages, line, "CSV");
  // The points: as many as the heading counts, or without a count the lines of the block
  // up to the next section ("[...]") or the end of the file. Blank lines hold none.
  std::int32_t n = 0;
  long end_line = 0;
  while ((!counted || n < declared) && Next_Line(line)) {
    const std::string body = orvl::Trim_Text(orvl::Adjust_Left(line));
    if (body.empty() || body == "\r") continue;
    if (body[0] == '[') break;
    float x = 0.0f, y = 0.0f;
    const std::size_t comma = line.find(',');
    const bool ok = comma != std::string::npos
                        ? orvl::List_Read(line.substr(0, comma), x) == orvl::Iostat_OK &&
                              orvl::List_Read(line.substr(comma + 1), y) == orvl::Iostat_OK
                        : orvl::List_Read(line, x, y) == orvl::Iostat_OK;
    if (!ok) {
      end_line = Line_Number();
      break;
    }
    ++n;
    Store_Point(limits, patterns, messages, p, n, x, y, y > 1.0e-5f ? y : 1.0f);
  }
  if (counted && n != declared)
    WRITE_MESSAGE(messages, " => Warning: data file " + orvl::Unit_File_Name(DATA_UNIT) + ": its heading gives " +
                                std::to_string(declared) + " points (No. of points), the data " + std::to_string(n) +
                                " points" + (end_line > 0 ? ", which end at line " + std::to_string(end_line) : std::string()));
  it.NPTS = n;
}

void Read_PANalytical(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p) {
  const std::string ext = orvl::Trim_Text(model.Pattern_Data_Set(p).Data_File_Ext);
  Listing("      Data from PANalytical formats");
  Listing("      Extension:  " + orvl::Pad_Text(ext, 6));
  const std::string e = orvl::Lower_Case(ext);
  if (e == ".csv") {
    Listing("");
    Listing(" => Reading a profile DATA file in format: Philips_Xcelerator (csv)");
    Read_CSV_Layout(limits, model, patterns, messages, p);
  } else if (e == ".udf") {
    READ_UDF_DATA(limits, model, patterns, messages, p);
  } else if (e == ".jcp") {
    Listing("");
    Listing(" => Reading a profile DATA file in format: PANalytical-JCP");
    Read_JCP_Layout(limits, model, patterns, messages, p);
  } else if (e == ".xrdml") {
    READ_XRDML_DATA(limits, model, patterns, messages, p);
  } else {
    // Any other file would give no points, and the run nothing to refine.
    Stop(messages, " The data file " + orvl::Unit_File_Name(DATA_UNIT) +
                       " is not a PANalytical file: with Ins = 13 the layout is that of the extension of the file (" +
                       Panalytical_Extension_List() + ") ");
  }
}

}  // namespace pattern_detail

void READ_CSV_DATA(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p) {
  pattern_detail::Listing(" => Reading a profile DATA file in format: Philips_Xcelerator (csv)");
  pattern_detail::Read_CSV_Layout(limits, model, patterns, messages, p);
}

void READ_JCP_DATA(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p) {
  pattern_detail::Listing(" => Reading a profile DATA file in format: PANalytical-JCP");
  pattern_detail::Read_JCP_Layout(limits, model, patterns, messages, p);
}

namespace {

using namespace pattern_detail;

// A numeric value of a UDF heading line: from column `from` to two characters before the
// last non-blank one (the closing ",/" is not part of it).
std::string Udf_Value(const std::string& line, std::size_t from) {
  const std::size_t last = orvl::Len_Trim(line);
  if (last < from + 2) return {};
  return Columns(line, from, last - 2);
}

}  // namespace

void READ_UDF_DATA(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p) {
  auto& it = Items(model, p);
  Listing(" => Reading a profile DATA file in format: PANalytical-UDF");
  it.CONST_STEP = 1;
  std::string line;
  float value = 0.0f;
  for (;;) {
    Next_Heading_Line(messages, line, "UDF");
    if (Starts_With(line, "RawScan")) break;
    if (Starts_With(line, "SampleIdent,")) {
      Listing(" -> Sample Identification: " + orvl::Trim_Text(Columns(line, 13, line.size())));
    } else if (Starts_With(line, "LabdaAlpha1,")) {
      Read_Value(Udf_Value(line, 23), value);
      Listing_Fmt("(a,f10.5)", " -> K-Alpha1 wavelength: ", value);
    } else if (Starts_With(line, "LabdaAlpha2,")) {
      Read_Value(Udf_Value(line, 23), value);
      Listing_Fmt("(a,f10.5)", " -> K-Alpha2 wavelength: ", value);
    } else if (Starts_With(line, "RatioAlpha21,")) {
      Read_Value(Udf_Value(line, 14), value);
      Listing_Fmt("(a,f10.5)", " -> Ratio K-Alpha2/K-Alpha1: ", value);
    } else if (Starts_With(line, "DataAngleRange,")) {
      const std::string range = Udf_Value(line, 16);
      const std::size_t comma = range.find(',');
      if (comma == std::string::npos) {
        Read_Value(range, it.Thmax);
      } else {
        Read_Value(range.substr(0, comma), it.Thmin);
        Read_Value(range.substr(comma + 1), it.Thmax);
      }
      Listing_Fmt("(a,2f10.5)", " -> Data angle range: ", it.Thmin, it.Thmax);
    } else if (Starts_With(line, "ScanStepSize,")) {
      Read_Value(Udf_Value(line, 14), it.Step);
      Listing_Fmt("(a,f10.6)", " -> Scan step size: ", it.Step);
      it.NPTS = Points_Of_Range(limits, messages, it.Thmin, it.Step, it.Thmax, 1.2f);
      Listing_Fmt("(a,i6)", " -> No. of points: ", it.NPTS);
    }
  }
  // The intensities are separated by commas, in any columns, and closed by "/": eight of
  // eight columns a line is one writer's layout.
  std::vector<float> y;
  std::size_t lines = 0;
  bool closed = false;
  const std::int32_t count = it.NPTS;
  if (const std::string fault = orvl::Read_Udf_Intensities(DATA_UNIT, count, y, lines, closed); !fault.empty())
    Family_Error(messages, "UDF", "expected " + fault);
  // The grid of the heading holds a point for each intensity: one it gives no intensity
  // for would be no point of the file.
  if (static_cast<std::int32_t>(y.size()) < count)
    Family_Error(messages, "UDF", "its heading gives " + std::to_string(count) +
                                      " points (DataAngleRange, ScanStepSize), the data " + std::to_string(y.size()) +
                                      ", which end " + (closed ? "with \"/\"" : "with the file"));
  for (std::int32_t i = 1; i <= it.NPTS; ++i) patterns.Y(i, p) = y[static_cast<std::size_t>(i - 1)];
  Counts_On_Grid(model, patterns, p);
}

}  // namespace ks
