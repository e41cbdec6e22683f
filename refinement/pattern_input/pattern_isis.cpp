// pattern_isis.cpp
// The ISIS multi-bank time-of-flight layout: a file heading, then banks of (time of flight,
// intensity, sigma) lines, each bank one pattern of the run; banks binned by the RALF scheme
// are turned from counts per bin into counts per unit of time of flight.
#include <algorithm>
#include <cmath>

#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_input_state.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/pattern_input/pattern_input_internal.hpp"

namespace ks::pattern_detail {

// Loads one bank of the data unit per call into the point arrays of pattern p. With KEEP_OPEN
// false it first reads the file heading up to the first BANK line; with it true it goes straight
// on to data lines, relying on the scale, instrument name, heading and RALF flag that an earlier
// call left in pattern_input. Accepted lines become points 1 to n, RALF banks are rescaled once
// their bin widths are known, and the range, mean step and variances are settled last. Calls must
// therefore follow the order of the banks in the file.
void Read_ISIS_Banks(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                     Pattern_Input_State_Type& pattern_input, std::int32_t p) {
  auto& it = Items(model, p);
  std::string line;
  if (!patterns.KEEP_OPEN) {
    pattern_input.YFAC = 1000.0f;
    pattern_input.ISIS_INSTRUMENT.clear();
    float t = -1.0f;
    if (!Next_Line(line)) Instr_Error(messages);
    const std::size_t eq = line.find("T=");
    const std::size_t k = line.rfind('K');
    // A number must fit between "T=" and the last K of the title; with "T=" at index 10 and K at
    // 17, the 5 characters from index 12 are read.
    if (eq != std::string::npos && k != std::string::npos && k > eq + 2) {
      float v = 0.0f;
      if (orvl::List_Read(line.substr(eq + 2, std::min<std::size_t>(11, k - eq - 2)), v) == orvl::Iostat_OK) {
        t = v;
        it.TSAMP = v;
      }
    }
    Listing(" -> Format ISIS multi-bank ");
    Listing(" -> Title: " + orvl::Trim_Text(line));
    if (t > 0.0f) Listing_Fmt("(a,f8.2)", " -> Temperature read in Kelvin:", it.TSAMP);
    for (;;) {
      // The heading ends at the first "BANK" line; a file without one is refused.
      if (!Next_Line(line)) Instr_Error(messages);
      if (Starts_With(line, "BANK")) {
        pattern_input.ISIS_HEADING = line;
        break;
      }
      (void)Number_After(line, "fac_y", pattern_input.YFAC);
      const std::size_t ins = line.find("Instrument:");
      // The label has 11 characters, so with ins = 0 the name starts at column 12.
      if (ins != std::string::npos) pattern_input.ISIS_INSTRUMENT = Columns(line, ins + 12, 132);
      const std::string name = orvl::Trim_Text(orvl::Adjust_Left(pattern_input.ISIS_INSTRUMENT));
      if (line.find("Run number :") != std::string::npos && !name.empty()) {
        const std::size_t at = line.find(name);
        // Starts from the present value, so a failed read leaves NUMOR unchanged; searching past
        // the name keeps digits within it from being taken for the run number.
        std::int32_t numor = it.NUMOR;
        // The first number after the name: the text from its first digit on.
        const std::size_t digit = at == std::string::npos ? at : line.find_first_of("0123456789", at + name.size());
        if (digit != std::string::npos && orvl::List_Read(line.substr(digit), numor) == orvl::Iostat_OK)
          it.NUMOR = numor;
      }
      if (line.find("TEMP2") != std::string::npos)
        (void)Number_After(line, "TEMP2", it.TSAMP);
      else
        (void)Number_After(line, "TSAMP", it.TSAMP);
      Listing(" -> COMMENT: " + orvl::Trim_Text(line));
    }
  }

  it.CONST_STEP = 0;
  it.VAR_RATIO = 1.0f;
  // The flag stays set for later banks, whose BANK lines are not copied to ISIS_HEADING.
  if (pattern_input.ISIS_HEADING.find("RALF") != std::string::npos || pattern_input.RALF_FLAG) {
    pattern_input.RALF_FLAG = true;
    Listing(" => Input Data for RALF binning type are internally modified");
    Listing("    Intensities and Standard deviations are trasformed as:");
    Listing("          Ycorr(i)=fac_y*Yread(i)/(TOF(i+1)-TOF(i))");
    Listing("          Scorr(i)=fac_y*Sread(i)/(TOF(i+1)-TOF(i))  (with fac_y=1000 by default)");
  }
  std::int64_t n = 0;
  double sum_var = 0.0, step_sum = 0.0;
  std::string format;
  Point_Notes_Type notes;
  while (Next_Line(line)) {
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    // The BANK line is consumed here, which leaves the unit at the first line after it for the
    // next bank.
    if (Starts_With(line, "BANK")) break;
    orvl::FindFMT_Reset(static_cast<std::int32_t>(Line_Number()) - 1);
    orvl::FindFMT(0, line, "fff", format);
    if (orvl::FindFMT_Error_Code != 0) Stop_Line_Reader(messages, " Error reading a profile DATA file:");
    float x = 0.0f, y = 0.0f, s = 0.0f;
    // A line that yields no three numbers is skipped without ending the bank.
    if (orvl::Fortran_Read(line, format, x, y, s) != orvl::Iostat_OK) continue;
    if (!Keep_XYS_Point(limits, model, patterns, messages, pattern_input, p, n, x, y, s, 1.0f, sum_var, notes)) continue;
    Check_Kept_Point(model, patterns, messages, p, n, x, y, s, notes);
    // RALF banks get IWW later, because Y and VAR still change.
    if (!pattern_input.RALF_FLAG)
      patterns.IWW(n, p) = std::max(1, Nint_Clamped(patterns.Y(n, p) / patterns.VAR(n, p)));
    if (n >= 2) step_sum += patterns.TXV(n, p) - patterns.TXV(n - 1, p);
  }
  // A bin's width needs the next abscissa, so the last point is dropped. Abscissas were checked to
  // increase, so d is above 0. With Y = 200, VAR = 400 and d = 4, Y becomes 50, VAR 25 and IWW 2.
  if (pattern_input.RALF_FLAG && n > 0) {
    for (std::int64_t i = 1; i < n; ++i) {
      const float d = patterns.TXV(i + 1, p) - patterns.TXV(i, p);
      patterns.Y(i, p) /= d;
      patterns.VAR(i, p) /= d * d;
      patterns.IWW(i, p) = std::max(1, Nint_Clamped(patterns.Y(i, p) / patterns.VAR(i, p)));
    }
    --n;
  }
  Warn_Low_Sigmas(messages, notes, sum_var);
  Warn_Floored_Points(messages, notes);
  // A bank needs two points for its step.
  if (n < 2) Stop_In_File(messages, " Fewer than two points in the bank of the ISIS file ");
  it.NPTS = static_cast<std::int32_t>(n);
  it.Thmin = patterns.TXV(1, p);
  it.Thmax = patterns.TXV(n, p);
  it.Step = static_cast<float>(step_sum / static_cast<double>(n - 1));
  Listing_Fmt("(a,e14.6)", "    Sum of variances: ", static_cast<float>(sum_var));
  if (sum_var < 1.0e-5) {
    for (std::int64_t i = 1; i <= n; ++i) patterns.VAR(i, p) = patterns.Y(i, p);
    it.VAR_RATIO = 1.0f;
    Listing("    Warning! Problem reading variances! => Variance assumed to be equal to Intensity ");
  }
  // Runs after the rescaling and any replacement of VAR, so the final values are tested.
  Check_Summable_Points(patterns, messages, p, it.NPTS, notes);
  if (!(sum_var < 1.0e-5)) {
    // 100 points with Y = VAR = 400 give s = 40000 and a listed value of 100 sqrt(100/40000) = 5.
    double s = 0.0;
    for (std::int64_t i = 1; i <= n; ++i)
      s += static_cast<double>(patterns.Y(i, p)) * patterns.Y(i, p) / patterns.VAR(i, p);
    Listing_Fmt("(a,f12.4)", "    Maximum R-expected: ", static_cast<float>(100.0 * std::sqrt(n / s)));
  }
}

}  // namespace ks::pattern_detail
