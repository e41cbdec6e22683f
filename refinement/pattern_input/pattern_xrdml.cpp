// pattern_xrdml.cpp
// The XRDML pattern reader. The file is parsed as an XML document by the library's XRDML
// reading (any layout of its elements, namespace prefixes, no kBeta); the scans of its
// first measurement are summed point by point.
#include <string>

#include "library/patterns/diffraction_patterns.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/pattern_input/pattern_input_internal.hpp"

namespace ks {

namespace {

using namespace pattern_detail;

/// The refusal of the data file: its name (the reading has gone through the whole file, so
/// the line is the one `what` gives), what is wrong, and the end of the run.
[[noreturn]] void Xrdml_Error(Messages_Type& messages, std::string_view what, bool not_xrdml = false) {
  const std::string file = orvl::Unit_File_Name(DATA_UNIT);
  WRITE_MESSAGE(messages, " Data file: " + file + (not_xrdml ? " is not an XRDML document" : std::string()));
  WRITE_MESSAGE(messages, " Error reading a profile XRDML-DATA file: " + std::string(what));
  Stop(messages, " Program interrupted");
}

}  // namespace

void READ_XRDML_DATA(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p) {
  auto& it = model.Pattern_Data_Set(p).Items;
  orvl::Xrdml_Measurement_Type m;
  if (const std::string failure = orvl::Read_Xrdml_Measurement(DATA_UNIT, false, m); !failure.empty())
    Xrdml_Error(messages, failure, m.not_xrdml);
  const auto n = static_cast<std::int64_t>(m.counts.size());
  Check_Points(limits, messages, n);
  // One value gives no step.
  if (n < 2)
    Xrdml_Error(messages, "line " + std::to_string(m.scan_line) + ": expected at least two intensities in <" +
                              m.scan_element + ">");
  it.Thmin = m.start;
  it.Thmax = m.end;
  it.NPTS = static_cast<std::int32_t>(n);
  it.Step = (it.Thmax - it.Thmin) / static_cast<float>(n - 1);
  for (std::int32_t i = 1; i <= it.NPTS; ++i) patterns.Y(i, p) = m.counts[static_cast<std::size_t>(i - 1)];
  Counts_On_Grid(model, patterns, p);
  if (m.temperature) it.TSAMP = *m.temperature;
}

}  // namespace ks
