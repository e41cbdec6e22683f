// pattern_isis.cpp
// The ISIS multi-bank time-of-flight layout: a file heading, then banks of (time of flight,
// intensity, sigma) lines, each bank one pattern of the run; banks binned by the RALF scheme
// are turned from counts per bin into counts per unit of time of flight.
#include <algorithm>
#include <cmath>

#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/pattern_input/pattern_input_internal.hpp"

namespace ks::pattern_detail {

void Read_ISIS_Banks(Run_Type& run, std::int32_t p) {
  auto& it = Items(run.Store, p);
  std::string line;
  if (!run.Store.KEEP_OPEN) {
    run.Pattern_Input.YFAC = 1000.0f;
    run.Pattern_Input.ISIS_INSTRUMENT.clear();
    float t = -1.0f;
    if (!Next_Line(line)) Instr_Error(run.Messages);
    const std::size_t eq = line.find("T=");
    const std::size_t k = line.rfind('K');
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
      if (!Next_Line(line)) Instr_Error(run.Messages);
      if (Starts_With(line, "BANK")) {
        run.Pattern_Input.ISIS_HEADING = line;
        break;
      }
      (void)Number_After(line, "fac_y", run.Pattern_Input.YFAC);
      const std::size_t ins = line.find("Instrument:");
      if (ins != std::string::npos) run.Pattern_Input.ISIS_INSTRUMENT = Columns(line, ins + 12, 132);
      const std::string name = orvl::Trim_Text(orvl::Adjust_Left(run.Pattern_Input.ISIS_INSTRUMENT));
      if (line.find("Run number :") != std::string::npos && !name.empty()) {
        const std::size_t at = line.find(name);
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
  if (run.Pattern_Input.ISIS_HEADING.find("RALF") != std::string::npos || run.Pattern_Input.RALF_FLAG) {
    run.Pattern_Input.RALF_FLAG = true;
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
    if (Starts_With(line, "BANK")) break;
    orvl::FindFMT_Reset(static_cast<std::int32_t>(Line_Number()) - 1);
    orvl::FindFMT(0, line, "fff", format);
    if (orvl::FindFMT_Error_Code != 0) Stop_Line_Reader(run.Messages, " Error reading a profile DATA file:");
    float x = 0.0f, y = 0.0f, s = 0.0f;
    if (orvl::Fortran_Read(line, format, x, y, s) != orvl::Iostat_OK) continue;
    if (!Keep_XYS_Point(run, p, n, x, y, s, 1.0f, sum_var)) continue;
    Check_Kept_Point(run, p, n, x, y, s, notes);
    if (!run.Pattern_Input.RALF_FLAG)
      run.Store.IWW(n, p) = std::max(1, Nint_Clamped(run.Store.Y(n, p) / run.Store.VAR(n, p)));
    if (n >= 2) step_sum += run.Store.TXV(n, p) - run.Store.TXV(n - 1, p);
  }
  if (run.Pattern_Input.RALF_FLAG && n > 0) {
    for (std::int64_t i = 1; i < n; ++i) {
      const float d = run.Store.TXV(i + 1, p) - run.Store.TXV(i, p);
      run.Store.Y(i, p) /= d;
      run.Store.VAR(i, p) /= d * d;
      run.Store.IWW(i, p) = std::max(1, Nint_Clamped(run.Store.Y(i, p) / run.Store.VAR(i, p)));
    }
    --n;
  }
  Warn_Low_Sigmas(run.Messages, notes, sum_var);
  // A bank needs two points for its step.
  if (n < 2) Stop_In_File(run.Messages, " Fewer than two points in the bank of the ISIS file ");
  it.NPTS = static_cast<std::int32_t>(n);
  it.Thmin = run.Store.TXV(1, p);
  it.Thmax = run.Store.TXV(n, p);
  it.Step = static_cast<float>(step_sum / static_cast<double>(n - 1));
  Listing_Fmt("(a,e14.6)", "    Sum of variances: ", static_cast<float>(sum_var));
  if (sum_var < 1.0e-5) {
    for (std::int64_t i = 1; i <= n; ++i) run.Store.VAR(i, p) = run.Store.Y(i, p);
    it.VAR_RATIO = 1.0f;
    Listing("    Warning! Problem reading variances! => Variance assumed to be equal to Intensity ");
  } else {
    double s = 0.0;
    for (std::int64_t i = 1; i <= n; ++i)
      s += static_cast<double>(run.Store.Y(i, p)) * run.Store.Y(i, p) / run.Store.VAR(i, p);
    Listing_Fmt("(a,f12.4)", "    Maximum R-expected: ", static_cast<float>(100.0 * std::sqrt(n / s)));
  }
}

}  // namespace ks::pattern_detail
