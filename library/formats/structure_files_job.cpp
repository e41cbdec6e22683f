// structure_files_job.cpp
// The job description of QKD files: title, phases, command lines and the
// patterns with their radiation and their limits in 2theta, time of flight,
// energy, d-spacing, sin(theta)/lambda and Q.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_range.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace formats_internal;

namespace {

// Applied both when the lines are scanned and when they are read again, so text beyond column 120
// never reaches a field.
constexpr std::size_t Job_Line_Length = 120;
constexpr std::size_t Title_Length = 120;
constexpr std::size_t Label_Length = 128;
constexpr std::size_t Kind_Length = 16;
constexpr float Job_Wavelength = 1.5405f;

/// 4 pi times each limit, in double precision.
Value_Limits Q_Of(const Value_Limits& stl) {
  const double f = 4.0 * std::numbers::pi;
  return {static_cast<float>(f * stl.Low), static_cast<float>(f * stl.High)};
}

/// The d-spacing of a time of flight t = C1 d + C2 d^2 (C1 > 0).
float Tof_To_D(float tof, float c1, float c2) {
  // With c2 this small the quadratic root would divide by almost zero, so the linear term alone
  // gives d.
  if (std::fabs(c2) < 1.0e-8f) return tof / c1;
  const double disc = static_cast<double>(c1) * c1 + 4.0 * static_cast<double>(c2) * tof;
  // No real d solves the equation here; the linear estimate stands in rather than the square root
  // of a negative number.
  if (disc < 0.0) return tof / c1;
  // The root with the plus sign is the one that tends to tof / c1 as c2 shrinks. With c1 = 1000,
  // c2 = 10 and tof = 2040, disc is 1081600, its root 1040, and d = 40 / 20 = 2.
  return static_cast<float>((-static_cast<double>(c1) + std::sqrt(disc)) / (2.0 * c2));
}

// Fills element 0 of arrays that must already be allocated. The upper sin(theta)/lambda limit is
// sin(60) / 1.5405 = 0.562, hence a smallest d of 0.889.
void Default_Pattern(Job_Information_Type& job) {
  job.Pattern_Kind[0] = "XRAY_2THE";
  job.Wavelengths[0] = {Job_Wavelength, Job_Wavelength};
  job.Wavelength_Ratio[0] = 0.0f;
  job.Limits_Two_Theta[0] = {0.0f, 120.0f};
  job.Limits_Stl[0] = {Sin_Deg_sp(0.0f) / Job_Wavelength, Sin_Deg_sp(60.0f) / Job_Wavelength};
  job.Limits_Q[0] = Q_Of(job.Limits_Stl[0]);
  job.Limits_D[0] = {0.5f / job.Limits_Stl[0].High, 0.5f / job.Limits_Stl[0].Low};
}

// Takes p as first wavelength, second wavelength, ratio, then lowest and highest 2theta. The ratio
// counts only when a second wavelength is given; otherwise both wavelengths are equal and the
// ratio is 0.
void Angle_Dispersive(Job_Information_Type& job, std::size_t k, const std::array<float, 5>& p) {
  const float lambda1 = p[0] <= 1.0e-6f ? Job_Wavelength : p[0];
  float lambda2 = lambda1, ratio = 0.0f;
  if (p[1] > 1.0e-6f) {
    lambda2 = p[1];
    ratio = p[2];
  }
  const float low = p[3];
  // Limits that are equal or reversed, such as 0 and 0 from a line without them, end at 120
  // degrees.
  const float high = p[3] >= p[4] ? 120.0f : p[4];
  job.Wavelengths[k] = {lambda1, lambda2};
  job.Wavelength_Ratio[k] = ratio;
  job.Limits_Two_Theta[k] = {low, high};
  job.Limits_Stl[k] = {Sin_Deg_sp(low / 2.0f) / lambda1, Sin_Deg_sp(high / 2.0f) / lambda2};
  job.Limits_Q[k] = Q_Of(job.Limits_Stl[k]);
  // d = 1 / (2 stl), so the limits swap: the high sin(theta)/lambda gives the low d.
  job.Limits_D[k] = {0.5f / job.Limits_Stl[k].High, 0.5f / job.Limits_Stl[k].Low};
}

// Takes p as C1, C2, then lowest and highest time. C1 = 1000, C2 = 0 and times 5000 to 10000 give
// d from 5 to 10 and, inverted, sin(theta)/lambda from 0.05 to 0.1.
void Time_Of_Flight(Job_Information_Type& job, std::size_t k, const std::array<float, 5>& p) {
  const float c1 = p[0] <= 1.0e-6f ? 1000.0f : p[0];
  const float c2 = p[1];
  const float low = p[2];
  // An upper time not above the lower one becomes twice the lower: 5000 and 0 give 5000 to 10000.
  const float high = p[2] >= p[3] ? 2.0f * std::fabs(p[2]) : p[3];
  job.Conversion_C1[k] = c1;
  job.Conversion_C2[k] = c2;
  job.Limits_Tof[k] = {low, high};
  job.Limits_D[k] = {Tof_To_D(low, c1, c2), Tof_To_D(high, c1, c2)};
  job.Limits_Stl[k] = {0.5f / job.Limits_D[k].High, 0.5f / job.Limits_D[k].Low};
  job.Limits_Q[k] = Q_Of(job.Limits_Stl[k]);
}

// Uses d = C1 / E, so the highest energy gives the smallest d; p[1] is not used and C2 is set to
// 0.
void Energy_Dispersive(Job_Information_Type& job, std::size_t k, const std::array<float, 5>& p) {
  const float c1 = p[0] <= 1.0e-6f ? 12.4f : p[0];
  job.Conversion_C1[k] = c1;
  job.Conversion_C2[k] = 0.0f;
  job.Limits_Energy[k] = {p[2], p[3]};
  // The replacements keep the divisions below away from zero, while Limits_Energy keeps the values
  // as read. With C1 = 12.4 and both energies 0, d runs from 6.2 to 1240.
  const float e_low = p[2] <= 1.0e-5f ? 0.01f : p[2];
  const float e_high = p[3] <= 1.0e-5f ? 2.0f : p[3];
  job.Limits_D[k] = {c1 / e_high, c1 / e_low};
  job.Limits_Stl[k] = {0.5f / job.Limits_D[k].High, 0.5f / job.Limits_D[k].Low};
  job.Limits_Q[k] = Q_Of(job.Limits_Stl[k]);
}

/// Reads pattern k from its PATT_ line; false when the line does not match its template.
bool Read_Pattern(Job_Information_Type& job, std::size_t k, const std::string& upper_line) {
  std::string line = Columns(upper_line, 8, upper_line.size());
  std::string format;
  FindFMT(0, line, "9fffff", format);
  if (FindFMT_Error_Code != 0) return false;
  std::string kind;
  std::array<float, 5> p{};
  if (Fortran_Read(line, format, kind, p[0], p[1], p[2], p[3], p[4]) != Iostat_OK) return false;
  job.Pattern_Kind[k] = Trim_Text(Adjust_Left(kind).substr(0, Kind_Length));
  // The key is blank-padded to nine characters, which is why NEUT_TOF is compared with a trailing
  // blank.
  const std::string key = Upper_Head(Adjust_Left(kind), 9);
  if (key == "XRAY_2THE" || key == "NEUT_2THE" || key == "XRAY_SXTA" || key == "NEUT_SXTA")
    Angle_Dispersive(job, k, p);
  else if (key == "NEUT_TOF ")
    Time_Of_Flight(job, k, p);
  else if (key == "XRAY_ENER")
    Energy_Dispersive(job, k, p);
  // A kind outside those listed still succeeds: its name is stored and its limits stay at their
  // allocated values.
  return true;
}

template <class T>
void Allocate(std::vector<T>& v, int32_t n, const T& value) {
  v.assign(static_cast<std::size_t>(n), value);
}

}  // namespace

// Works in two passes: the first collects line numbers by keyword, the second fills the arrays.
// The arrays are sized from the counts in between, because the pattern readers write to element k
// without growing anything.
void Read_QKD_Job_Information(const std::vector<std::string>& lines, int32_t first, int32_t last,
                              Job_Information_Type& job) {
  job = Job_Information_Type{};
  FindFMT_Reset(first);
  job.Job_Title = " General Job: Oranvel";
  job.Pattern_Count = 1;

  std::vector<int32_t> phase_lines, command_lines, pattern_lines;
  for (int32_t i : Line_Range(lines, first, last).Numbers()) {
    // Upper case lets keywords match in any case, but they must start in the first column.
    const std::string line = Upper_Case(Line_Of(lines, i).substr(0, Job_Line_Length));
    if (line.compare(0, 5, "TITLE") == 0) {
      job.Job_Title = Trim_Text(Columns(line, 7, Job_Line_Length).substr(0, Title_Length));
    } else if (line.compare(0, 5, "NPATT") == 0) {
      int32_t n = 0;
      job.Pattern_Count = List_Read(Columns(line, 7, Job_Line_Length), n) == Iostat_OK ? n : 1;
    } else if (line.compare(0, 6, "PHASE_") == 0) {
      phase_lines.push_back(i);
    } else if (line.compare(0, 4, "CMDL") == 0) {
      command_lines.push_back(i);
    } else if (line.compare(0, 5, "PATT_") == 0) {
      pattern_lines.push_back(i);
    }
  }

  // At least one phase, so that a file without PHASE_ lines has a label to receive the title.
  job.Phase_Count = std::max<int32_t>(static_cast<int32_t>(phase_lines.size()), 1);
  job.Command_Count = static_cast<int32_t>(command_lines.size());
  // The PATT_ lines found decide the count, whatever NPATT gave; the minimum of 1 leaves room for
  // the default pattern.
  job.Pattern_Count = std::max<int32_t>(static_cast<int32_t>(pattern_lines.size()), 1);

  const int32_t np = job.Pattern_Count;
  Allocate(job.Pattern_Kind, np, std::string());
  for (auto* limits : {&job.Limits_Stl, &job.Limits_Q, &job.Limits_D, &job.Limits_Two_Theta, &job.Limits_Energy,
                       &job.Limits_Tof, &job.Wavelengths})
    Allocate(*limits, np, Value_Limits{});
  Allocate(job.Wavelength_Ratio, np, 0.0f);
  Allocate(job.Conversion_C1, np, 0.0f);
  Allocate(job.Conversion_C2, np, 0.0f);
  Allocate(job.Phase_Label, job.Phase_Count, std::string());
  if (job.Command_Count > 0) Allocate(job.Command_Text, job.Command_Count, std::string());

  if (pattern_lines.empty()) {
    Default_Pattern(job);
  } else {
    for (std::size_t k = 0; k < pattern_lines.size(); ++k) {
      const std::string line = Upper_Case(Line_Of(lines, pattern_lines[k]).substr(0, Job_Line_Length));
      // A pattern line that cannot be read ends the job here: the counts are already set, but
      // later patterns, phase labels and command texts stay at their allocated values.
      if (!Read_Pattern(job, k, line)) return;
    }
  }

  // Goes back to the lines as given, not their upper-case copies, so labels and commands keep
  // their case.
  auto text_from_column_8 = [&](int32_t i) {
    return Trim_Text(Columns(Line_Of(lines, i).substr(0, Job_Line_Length), 8, Job_Line_Length).substr(0, Label_Length));
  };
  if (phase_lines.empty()) {
    job.Phase_Label[0] = job.Job_Title;
  } else {
    for (std::size_t k = 0; k < phase_lines.size(); ++k) job.Phase_Label[k] = text_from_column_8(phase_lines[k]);
  }
  for (std::size_t k = 0; k < command_lines.size(); ++k) job.Command_Text[k] = text_from_column_8(command_lines[k]);
}

}  // namespace orvl
