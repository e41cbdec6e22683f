// diffraction_patterns_instruments.cpp
// Layouts of powder diffractometers and their data reduction: the multidetector pairs of
// (contributions, intensity), the counts layout, the DMC/HRPT layout and the layout of
// variable counting times.
#include <algorithm>
#include <cmath>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/diffraction_patterns_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {

using namespace patterns_detail;

namespace {

/// A list-directed read that starts with `line` and goes on to the next lines of `unit`.
int List_Read_From(int unit, std::string_view line, std::span<const Fortran_Target> targets) {
  const Record_Source more = [unit](std::string& next) { return Next_Line(unit, next, std::string::npos); };
  return List_Read_Targets(line, targets, more);
}

/// The next line of the unit that is not blank; false at the end of the file. A blank line
/// among the numbers of the fixed columns holds none (read, it would give zeros).
bool Next_Data_Line(int unit, std::string& line) {
  while (Next_Line(unit, line, std::string::npos))
    if (Len_Trim(line) > 0) return true;
  return false;
}

/// Reads `values` ten a line with (10f8.0), blank lines passed over; returns the read status
/// of the first line that failed, Iostat_OK when all were read.
int Read_Tens(int unit, std::vector<float>& values) {
  std::string line;
  for (std::size_t first = 0; first < values.size(); first += 10) {
    const std::size_t k = std::min<std::size_t>(10, values.size() - first);
    if (!Next_Data_Line(unit, line)) return Iostat_End;
    const int ios = Fortran_Read_Targets(line, "(10f8.0)", Fortran_Targets(std::span<float>(&values[first], k)));
    if (ios != Iostat_OK) return ios;
  }
  return Iostat_OK;
}

}  // namespace

void Read_Pattern_Contrib_Pairs(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Patterns_Error();
  std::string l1, l2, l3, l4, l5;
  if (!Next_Line(unit, l1) || !Next_Line(unit, l2) || !Next_Line(unit, l3)) {
    Set_Patterns_Error(Instr_Error_2);
    return;
  }
  pat.title = Trim_Text(Trim_Text(l2) + " " + Trim_Text(l3));
  float monitor = 0.0f, xmin = 0.0f, step = 0.0f, tset = 0.0f, unused = 0.0f, tsamp = 0.0f;
  std::int32_t n = 0;
  if (!Next_Line(unit, l4, std::string::npos) ||
      Fortran_Read(l4, "(f13.0,tr10,f8.3,tr45,4f9.3)", monitor, xmin, step, tset, unused, tsamp) != Iostat_OK ||
      !Next_Line(unit, l5, std::string::npos) || Fortran_Read(l5, "(i4)", n) != Iostat_OK) {
    Set_Patterns_Error(Instr_Error);
    return;
  }
  pat.monitor = monitor;
  pat.xmin = xmin;
  pat.step = step;
  pat.tset = tset;
  pat.tsamp = tsamp;
  if (!Allocate_Points(pat, unit, n, Count_Error, Instr_Error_2)) return;
  std::vector<std::int32_t> c(static_cast<std::size_t>(n), 0);
  if (Unit_Read_Targets(unit, "(10(i2,f8.0))", Pair_Targets(c, pat.y)) != Iostat_OK) {
    Set_Patterns_Error(Instr_Error_2);
    return;
  }
  pat.xmax = pat.xmin + static_cast<float>(n - 1) * pat.step;
  std::string after;
  if (!Next_Line(unit, after)) {
    Set_Patterns_Error(Instr_Error);
    return;
  }
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c[i] < 1) c[i] = 1;
    pat.sigma[i] = std::fabs(pat.y[i]) / static_cast<float>(c[i]);
  }
  Fill_Grid(pat);
  Set_Pattern_Y_Limits(pat);
}

void Read_Pattern_Counts_Format(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Patterns_Error();
  constexpr std::string_view Counts_Error = " Error in Intensity file, check your instr parameter! ";
  std::string line;
  if (!Next_Line(unit, line)) {
    Set_Patterns_Error(Counts_Error);
    return;
  }
  pat.title = Trim_Text(line);
  if (!Next_Line(unit, line) || !Next_Line(unit, line)) {
    Set_Patterns_Error(Counts_Error);
    return;
  }
  do {
    if (!Next_Line(unit, line, std::string::npos)) {
      Set_Patterns_Error(Counts_Error);
      return;
    }
    line = Adjust_Left(line);
  } while (!line.empty() && line[0] == '!');
  std::int32_t n = 0, sigma_flag = 0;
  float tsamp = 0.0f, tset = 0.0f, m1 = 0.0f, m2 = 0.0f;
  if (List_Read_From(unit, line, Fortran_Targets(n, tsamp, tset, sigma_flag, m1, m2)) != Iostat_OK) {
    Set_Patterns_Error(Counts_Error);
    return;
  }
  pat.tsamp = tsamp;
  pat.tset = tset;
  pat.monitor = m1;
  if (!Allocate_Points(pat, unit, n, Count_Error, Counts_Error)) return;
  if (!Read_Range(unit, pat, Counts_Error)) return;
  if (Unit_List_Read_Targets(unit, Fortran_Targets(pat.y)) != Iostat_OK) {
    Set_Patterns_Error(Counts_Error);
    return;
  }
  if (sigma_flag != 0) {
    if (Unit_List_Read_Targets(unit, Fortran_Targets(pat.sigma)) != Iostat_OK) {
      Set_Patterns_Error(Counts_Error);
      return;
    }
    for (float& s : pat.sigma) s = s * s < 1.0e-6f ? 1.0f : s * s;
  } else {
    const float f = m1 > 1.0f && m2 > 1.0f ? m1 / m2 : 1.0f;
    for (std::size_t i = 0; i < pat.sigma.size(); ++i) pat.sigma[i] = f * pat.y[i];
  }
  Fill_Grid(pat);
  Set_Pattern_Y_Limits(pat);
}

void Read_Pattern_Dmc(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Patterns_Error();
  std::string line;
  if (!Next_Line(unit, line)) {
    Set_Patterns_Error(" Error in Intensity file (first line), check your instr parameter!");
    return;
  }
  pat.title = Trim_Text(line);
  Clear_Conditions(pat);
  if (!Next_Line(unit, line)) {
    Set_Patterns_Error(" Error in Intensity file (second line), check your instr parameter!");
    return;
  }
  constexpr std::string_view Range_Error =
      " Error reading 2theta_min,step,2theta_max (third line), check your instr parameter!";
  if (!Read_Range(unit, pat, Range_Error)) return;
  const auto n = Range_Points(pat, 1.005f);
  if (!n || *n < 20) {
    pat.npts = n.value_or(0);
    Set_Patterns_Error(" Number of points too low! check your instr parameter!");
    return;
  }
  // Intensities missing at the end stay 0, but a range far beyond what the file holds is
  // a damaged range line.
  if (!Allocate_Points(pat, unit, n, Range_Error, Range_Error)) return;
  const int ios = Read_Tens(unit, pat.y);
  if (ios != Iostat_OK && ios != Iostat_End) {
    Set_Patterns_Error(" Error in Intensity file (intensities), check your instr parameter!");
    return;
  }
  std::array<float, 10> probe{};
  std::string next;
  if (ios == Iostat_End || !Next_Data_Line(unit, next) ||
      Fortran_Read_Targets(next, "(10f8.0)", Fortran_Targets(probe)) != Iostat_OK) {
    // Without a block of standard deviations the variance is the intensity (its size for a
    // negative one).
    for (std::size_t i = 0; i < pat.y.size(); ++i) pat.sigma[i] = std::sqrt(std::fabs(pat.y[i]));
  } else {
    (void)Backspace_Unit(unit);
    if (Read_Tens(unit, pat.sigma) != Iostat_OK) {
      Set_Patterns_Error(" Error in Intensity file (sigmas), check your instr parameter!");
      return;
    }
  }
  for (float& s : pat.sigma) s *= s;
  Fill_Grid(pat);
  Set_Pattern_Y_Limits(pat);
}

void Read_Pattern_Time_Variable(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Patterns_Error();
  Clear_Conditions(pat);
  std::string line;
  for (int k = 1; k <= 4; ++k) {
    if (!Next_Line(unit, line)) {
      Set_Patterns_Error(Instr_Error_2);
      return;
    }
    if (k == 1) pat.title = Trim_Text(line);
  }
  if (!Read_Range(unit, pat, Instr_Error_2)) return;
  if (!Allocate_Points(pat, unit, Range_Points(pat, 1.5f), Instr_Error_2, Instr_Error_2)) return;
  const std::int32_t n = pat.npts;
  std::vector<float> t(static_cast<std::size_t>(n), 0.0f);
  if (Unit_Read_Targets(unit, "(5(f6.0,f10.0))", Pair_Targets(t, pat.y)) != Iostat_OK) {
    Set_Patterns_Error(Instr_Error_2);
    return;
  }
  float total = 0.0f;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] < 1.0e-6f) {
      Set_Patterns_Error(" Zero time in *.DAT ");
      return;
    }
    total += t[i];
  }
  Fill_Grid(pat);
  const float mean = total / static_cast<float>(n);
  for (std::size_t i = 0; i < t.size(); ++i) {
    pat.y[i] = pat.y[i] * mean / t[i];
    pat.sigma[i] = pat.y[i];
  }
  Set_Pattern_Y_Limits(pat);
}

}  // namespace orvl
