// pattern_xrdml.cpp
// The XRDML pattern reader. The file is not parsed as XML: a few tags are looked for line
// by line, and a value is the text between an opening and a closing tag on one line. The
// scans of a file are summed point by point.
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

constexpr std::string_view Intensities_Tag = "<intensities unit=\"counts\">";
constexpr std::string_view Counts_Tag = "<counts unit=\"counts\">";

[[noreturn]] void Xrdml_Error(Messages_Type& messages, std::string_view what) {
  Write_Location(messages);
  WRITE_MESSAGE(messages, " Error reading a profile XRDML-DATA file: " + std::string(what));
  Stop(messages, " Program interrupted");
}

// The text between `open` and `close` on `line` ("" when the closing tag is not there).
std::string Between(const std::string& line, std::string_view open, std::string_view close) {
  const std::size_t a = line.find(open);
  if (a == std::string::npos) return {};
  const std::size_t from = a + open.size();
  const std::size_t b = line.find(close, from);
  if (b == std::string::npos) return {};
  return line.substr(from, b - from);
}

// Reads lines on until one holds `tag`; false at the end of the file.
bool Find_Line(std::string_view tag, std::string& line) {
  while (Next_Line(line))
    if (line.find(tag) != std::string::npos) return true;
  return false;
}

}  // namespace

void READ_XRDML_DATA(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p) {
  auto& it = model.Pattern_Data_Set(p).Items;
  std::string line;
  // A file with both kinds of scan line takes its scans from the intensities lines: only
  // those are counted then, so that the counts lines are not waited for as well.
  std::int64_t n_intensities = 0, n_counts = 0;
  while (Next_Line(line) && line.find("</xrdMeasurement>") == std::string::npos) {
    if (line.find(Intensities_Tag) != std::string::npos)
      ++n_intensities;
    else if (line.find(Counts_Tag) != std::string::npos)
      ++n_counts;
  }
  const bool intensities = n_intensities > 0;
  const std::int64_t scans = intensities ? n_intensities : n_counts;
  (void)orvl::Rewind_Unit(DATA_UNIT);

  if (!Find_Line("<positions axis=\"2Theta\" unit=\"deg\">", line))
    Xrdml_Error(messages, "end of file while trying to read Wavelength");
  if (!Find_Line("<startPosition>", line)) Xrdml_Error(messages, "<startPosition> string not found!");
  (void)orvl::List_Read(Between(line, "<startPosition>", "</startPosition>"), it.Thmin);
  if (!Find_Line("<endPosition>", line)) Xrdml_Error(messages, "<endPosition> string not found!");
  (void)orvl::List_Read(Between(line, "<endPosition>", "</endPosition>"), it.Thmax);

  const std::string_view tag = intensities ? Intensities_Tag : Counts_Tag;
  const std::string_view close = intensities ? "</intensities>" : "</counts>";
  const std::string missing = std::string(tag) + " string not found!";
  if (scans == 0) Xrdml_Error(messages, missing);
  std::vector<std::string> texts;
  while (static_cast<std::int64_t>(texts.size()) < scans) {
    if (!Find_Line(tag, line)) Xrdml_Error(messages, missing);
    texts.push_back(orvl::Adjust_Left(Between(line, tag, close)));
  }

  std::int32_t n = 0;
  COUNT_ITEMS(texts[0], n);
  Check_Points(limits, messages, n);
  // One value gives no step.
  if (n < 2) Xrdml_Error(messages, "a scan needs at least two intensities");
  it.NPTS = n;
  it.Step = (it.Thmax - it.Thmin) / static_cast<float>(n - 1);
  for (std::int32_t i = 1; i <= n; ++i) patterns.Y(i, p) = 0.0f;
  std::vector<float> values(static_cast<std::size_t>(n));
  for (const std::string& text : texts) {
    auto t = orvl::Fortran_Targets(values);
    if (orvl::List_Read_Targets(text, t) != orvl::Iostat_OK) Xrdml_Error(messages, "error reading the intensities");
    for (std::int32_t i = 1; i <= n; ++i) patterns.Y(i, p) += values[static_cast<std::size_t>(i - 1)];
  }
  Counts_On_Grid(model, patterns, p);

  if (Find_Line("<nonAmbientValues>", line))
    (void)orvl::List_Read(Between(line, "<nonAmbientValues>", "</nonAmbientValues>"), it.TSAMP);
}

}  // namespace ks
