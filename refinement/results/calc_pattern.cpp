// calc_pattern.cpp
// The calculated-pattern file of the sequential mode: the calculated profile of a pattern
// within its plot limits, beside its data file (data-file name and ".calc"). A pattern of
// constant step gets a header and blocks of intensities, any other an "XYDATA" file of
// abscissa and intensity pairs that the pattern-data reader takes back.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/profile_file.hpp"

namespace ks {

namespace {

/// Point number of a plot limit on a constant-step grid, kept within 0 .. n + 1 so that
/// the points listed stay within the pattern (a zero step takes the whole pattern).
std::int32_t Grid_Point(float limit, float thmin, float step, std::int32_t n, bool upper) {
  if (!(step > 0.0f)) return upper ? n : 1;
  const float v = (limit - thmin) / step + 1.05f;
  const std::int32_t i = v < 0.0f ? 0 : v > static_cast<float>(n + 1) ? n + 1 : static_cast<std::int32_t>(v);
  return upper ? std::min(i, n) : std::max(i, 1);
}

}  // namespace

void WRITE_CALC_XY(Model_Type& model, const Patterns_Type& patterns, const Messages_Type& messages,
                   Results_State_Type& results, Main_State_Type& main_state, std::int32_t pattern, float ymax) {
  if (pattern < 1 || pattern > NPATT || !patterns.YC.Allocated() ||
      pattern > static_cast<std::int32_t>(patterns.YC.Extent(1)))
    return;
  const std::int32_t p = pattern;
  const auto& it = model.Pattern_Data_Set(p).Items;
  const std::int32_t n = std::clamp<std::int32_t>(it.NPTS, 0, static_cast<std::int32_t>(patterns.YC.Extent(0)));
  const std::string data = orvl::Trim_Text(CODEFIL(model, main_state, p));
  const std::optional<std::string> asked = Output_Name(Run_File_Code::Calculated_Pattern, {model, main_state, messages, p});
  if (!asked) return;
  const std::string& name = *asked;
  const int unit = orvl::Find_Free_Unit_Number();
  if (orvl::Open_Unit(unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) {
    results.Results_Error = true;
    results.Results_Error_Text = " => Error opening file: " + name + Unit_Failure_Reason_Text();
    WRITE_MESSAGE(messages, results.Results_Error_Text);
    return;
  }
  const std::string title = orvl::Trim_Text(model.RUN_ITEMS.Title);
  std::vector<float> yc;
  if (it.CONST_STEP == 1) {
    const double y = ymax;
    const std::string layout = y < 100.0      ? "(8(F7.4,1X))"
                               : y < 1000.0   ? "(8(F7.3,1X))"
                               : y < 10000.0  ? "(8(F7.2,1X))"
                               : y < 100000.0 ? "(8(F7.1,1X))"
                                              : "(8(F9.0,1X))";
    orvl::Write_Record(unit, "! Calculated Pattern for " + data);
    orvl::Write_Record(unit, "! TITLE: " + title);
    orvl::Unit_Write(unit, "(3F15.6,A,F10.3)", it.PLOT_XMIN, it.Step, it.PLOT_XMAX, "   TSAMP ", it.TSAMP);
    const std::int32_t i1 = Grid_Point(it.PLOT_XMIN, it.Thmin, it.Step, n, false);
    const std::int32_t i2 = Grid_Point(it.PLOT_XMAX, it.Thmin, it.Step, n, true);
    for (std::int32_t i = i1; i <= i2; ++i) yc.push_back(patterns.YC(i, p));
    orvl::Unit_Write(unit, layout, yc);
  } else {
    orvl::Write_Record(unit, "XYDATA");
    orvl::Write_Record(unit, "! Calculated pattern for data  file: " + data);
    orvl::Write_Record(unit, "! Calculated pattern using PCR file: " + orvl::Trim_Text(model.JOB_CODE));
    orvl::Write_Record(unit, "! Step size is not constant");
    orvl::Write_Record(unit, "! TITLE: " + title);
    orvl::Unit_Write(unit, "(A,F10.3)", "TEMP  ", it.TSAMP);
    std::vector<float> x(static_cast<std::size_t>(n));
    for (std::int32_t i = 1; i <= n; ++i) x[static_cast<std::size_t>(i - 1)] = patterns.TXV(i, p);
    const std::int32_t i1 = orvl::Locate_In_Sorted(x, n, it.PLOT_XMIN);
    const std::int32_t i2 = orvl::Locate_In_Sorted(x, n, it.PLOT_XMAX);
    for (std::int32_t i = std::max(i1, 1); i <= i2; ++i)
      orvl::Unit_Write(unit, "(2F14.4)", patterns.TXV(i, p), patterns.YC(i, p));
  }
  Close_Output_Unit(messages, unit);
}

}  // namespace ks
