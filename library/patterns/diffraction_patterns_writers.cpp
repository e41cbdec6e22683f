// diffraction_patterns_writers.cpp
// Writers of the free, counts and "XYDATA" layouts, over the points between two
// abscissae, with or without a mask of excluded points.
#include <algorithm>
#include <cmath>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/diffraction_patterns_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace patterns_detail;

namespace {

/// The points i1..i2 (from 1) a writer writes.
struct Point_Range {
  // The defaults describe an empty range, since Count() gives 0 - 1 + 1 = 0.
  std::int32_t i1 = 1, i2 = 0;
  std::int32_t Count() const { return i2 - i1 + 1; }
};

/// The number of points the arrays of `pat` really hold.
std::int32_t Points_Held(const Diffraction_Pattern_Type& pat) {
  // Later indexing relies on this bound: npts may exceed what an array holds, so the shortest of
  // the three arrays limits it. With npts 100 and a sigma of 80 values the result is 80; a
  // negative npts counts as 0.
  std::size_t n = std::min({pat.x.size(), pat.y.size(), pat.sigma.size()});
  return static_cast<std::int32_t>(std::min<std::size_t>(n, static_cast<std::size_t>(std::max(pat.npts, 0))));
}

// Turns the optional limits into point numbers, both ends included, and expects abscissae in
// ascending order. For x = 10, 20, 30, 40, the limits 15 and 35 give points 2 to 3. The limits 21
// and 29 give i1 = 3 and i2 = 2, a Count() of 0 that Open_For_Writing refuses.
Point_Range Select_Range(const Diffraction_Pattern_Type& pat, std::int32_t npts, std::optional<float> xmin,
                         std::optional<float> xmax) {
  Point_Range r;
  r.i2 = npts;
  if (xmin) {
    for (std::int32_t i = 1; i <= npts; ++i)
      if (pat.x[static_cast<std::size_t>(i - 1)] >= *xmin) {
        r.i1 = i;
        break;
      }
  }
  if (xmax) {
    // Searching from the end finds the last point not above the limit; an upward search would stop
    // at the first.
    for (std::int32_t i = npts; i >= 1; --i)
      if (pat.x[static_cast<std::size_t>(i - 1)] <= *xmax) {
        r.i2 = i;
        break;
      }
  }
  return r;
}

/// Checks what a writer is given and opens the file; the unit, or -1 (error state set,
/// no file written).
int Open_For_Writing(const std::string& name, const Diffraction_Pattern_Type& pat, const std::vector<bool>* excluded,
                     const Point_Range& r) {
  // The mask must cover the held points, not just the chosen range, because the writers index it
  // by point number without further tests. A mask longer than the pattern is accepted.
  if (excluded && excluded->size() < static_cast<std::size_t>(Points_Held(pat))) {
    Set_Patterns_Error(" The mask of excluded points is shorter than the pattern: the file " + name +
                       " was not written!");
    return -1;
  }
  if (r.Count() < 1) {
    Set_Patterns_Error(" No point lies between the limits: the file " + name + " was not written!");
    return -1;
  }
  // The unit is opened only after both checks, as Replace would discard an existing file of that
  // name even when there is nothing to write.
  const int unit = Find_Free_Unit_Number();
  if (unit < 0 || Open_Unit(unit, name, Unit_Status::Replace, Unit_Action::Write) != Iostat_OK) {
    Set_Patterns_Error(" Error opening the file: " + name + " for writing!");
    return -1;
  }
  return unit;
}

/// The common start of the writers: the error state cleared, the points chosen, the file
/// opened. The unit, or -1 (error state set, nothing written).
int Begin_Writing(const std::string& filename, const Diffraction_Pattern_Type& pat, const std::vector<bool>* excluded,
                  std::optional<float> xmin, std::optional<float> xmax, std::string& name, Point_Range& r) {
  // The error state is cleared first so that a failure left by an earlier call is not taken for
  // one of this write. The name and range go back to the caller, which needs them for its records
  // and for Close_Written.
  Clear_Patterns_Error();
  name = Trim_Text(filename);
  r = Select_Range(pat, Points_Held(pat), xmin, xmax);
  return Open_For_Writing(name, pat, excluded, r);
}

// The writers discard the status of their single writes, so this close is where a failed write can
// still reach the error state.
void Close_Written(int unit, const std::string& name) {
  if (Close_Unit(unit) != Iostat_OK) Set_Patterns_Error(" Error writing the file: " + name + "!");
}

/// Every excluded interior point takes the mean of its nearest kept neighbours (the one
/// kept neighbour where only one exists; its own value where none does).
void Replace_Excluded(Diffraction_Pattern_Type& pat, const std::vector<bool>& excluded, const Point_Range& r) {
  // Points are numbered from 1 and the mask from 0, hence the shift.
  const auto kept = [&](std::int32_t i) { return !excluded[static_cast<std::size_t>(i - 1)]; };
  // The first and last points of the range keep their own intensity even when excluded, so a range
  // of one or two points is left unchanged.
  for (std::int32_t i = r.i1 + 1; i <= r.i2 - 1; ++i) {
    if (kept(i)) continue;
    // The search passes over excluded points, so a value filled in earlier never feeds a later
    // mean. In a run of 10, two excluded points and 40, both excluded points become 25. Downwards
    // it may leave the range as far as point 1; upwards it stops at i2.
    std::int32_t j1 = i - 1, j2 = i + 1;
    while (j1 >= 1 && !kept(j1)) --j1;
    while (j2 <= r.i2 && !kept(j2)) ++j2;
    const bool below = j1 >= 1, above = j2 <= r.i2;
    if (!below && !above) continue;
    // With one kept neighbour, y1 and y2 are the same value and the mean gives it back.
    const float y1 = pat.y[static_cast<std::size_t>((below ? j1 : j2) - 1)];
    const float y2 = pat.y[static_cast<std::size_t>((above ? j2 : j1) - 1)];
    pat.y[static_cast<std::size_t>(i - 1)] = 0.5f * (y1 + y2);
  }
}

// The files hold standard deviations, while sigma may hold variances: a stored 25 is written as 5
// when sigma_is_variance is set, and as 25 otherwise.
float Standard_Deviation(const Diffraction_Pattern_Type& pat, std::int32_t i) {
  const float s = pat.sigma[static_cast<std::size_t>(i - 1)];
  return pat.sigma_is_variance ? std::sqrt(s) : s;
}

// Halves round away from zero, 2.5 to 3 and -2.5 to -3. The result of llround is unspecified for
// values outside its range, so these are replaced by the integer limits beforehand; NaN fails v >
// 0 and gives INT64_MIN.
std::int64_t Rounded(float v) {
  if (!std::isfinite(v)) return v > 0 ? INT64_MAX : INT64_MIN;
  if (std::fabs(v) > 9.0e18f) return v > 0 ? INT64_MAX : INT64_MIN;
  return std::llround(v);
}

}  // namespace

// Writes one line with first abscissa, step, last abscissa and title, then the intensities as
// integers, ten to a line. With a mask, the excluded intensities are replaced in the caller's
// pattern itself and stay so after the call.
void Write_Pattern_Free_Format(const std::string& filename, Diffraction_Pattern_Type& pat,
                               const std::vector<bool>* excluded, std::optional<float> xmin, std::optional<float> xmax) {
  std::string name;
  Point_Range r;
  const int unit = Begin_Writing(filename, pat, excluded, xmin, xmax, name, r);
  if (unit < 0) return;
  if (excluded) Replace_Excluded(pat, *excluded, r);
  (void)Unit_Write(unit, "(1x,f14.6,1x,f14.6,1x,f14.6,2x,a)", pat.x[static_cast<std::size_t>(r.i1 - 1)], pat.step,
                   pat.x[static_cast<std::size_t>(r.i2 - 1)], Trim_Text(pat.title));
  std::vector<std::int64_t> counts;
  counts.reserve(static_cast<std::size_t>(r.Count()));
  for (std::int32_t i = r.i1; i <= r.i2; ++i) counts.push_back(Rounded(pat.y[static_cast<std::size_t>(i - 1)]));
  (void)Unit_Write(unit, "(10i8)", counts);
  Close_Written(unit, name);
}

// Writes the header records, then the intensities and, if asked, a second block of standard
// deviations for the same points. As in the free format, a mask changes pat.y of the caller.
void Write_Pattern_Counts_Format(const std::string& filename, Diffraction_Pattern_Type& pat,
                                 const std::vector<bool>* excluded, std::optional<float> xmin, std::optional<float> xmax,
                                 bool with_sigma) {
  std::string name;
  Point_Range r;
  const int unit = Begin_Writing(filename, pat, excluded, xmin, xmax, name, r);
  if (unit < 0) return;
  if (excluded) Replace_Excluded(pat, *excluded, r);
  (void)Write_Record(unit, Trim_Text(pat.title));
  (void)Unit_Write(unit, "(a,f10.5)",
                   Trim_Text(pat.probe_kind) + " " + Trim_Text(pat.scat_var) + ", Wavelength (angstroms): ",
                   pat.conv_const[0]);
  (void)Write_Record(unit, "! Npoints TSample  TSetting Variance    Norm-Monitor           Monitor");
  // Too large a maximum adds a warning line and sets the error state, yet the file is still
  // written to its end; a caller can thus find an error and a full file together.
  if (pat.ymax > 1.0e9f) {
    (void)Unit_Write(unit, "(a,f16.1)", "!  Warning! Maximum number of counts above the allowed format ", pat.ymax);
    Set_Patterns_Error(" Too high counts ... format error in the file: " + name + " at writing!");
  }
  (void)Unit_Write(unit, "(i6,1x,f10.3,f10.3,i5,f18.1,f18.1)", r.Count(), pat.tsamp, pat.tset, with_sigma ? 1 : 0,
                   pat.norm_monitor, pat.monitor);
  (void)Unit_Write(unit, "(3f12.5)", pat.x[static_cast<std::size_t>(r.i1 - 1)], pat.step,
                   pat.x[static_cast<std::size_t>(r.i2 - 1)]);
  // The end iterator is exclusive, so i2 needs no shift: points 2 to 4 copy the elements 1, 2 and
  // 3.
  const std::vector<float> y(pat.y.begin() + (r.i1 - 1), pat.y.begin() + r.i2);
  (void)Unit_Write(unit, "(8f14.2)", y);
  if (with_sigma) {
    std::vector<float> s;
    for (std::int32_t i = r.i1; i <= r.i2; ++i) s.push_back(Standard_Deviation(pat, i));
    (void)Unit_Write(unit, "(8f14.2)", s);
  }
  Close_Written(unit, name);
}

namespace {

// The variable name is compared in upper case, so "2theta" matches "THET" and gets the
// wavelengths. A name matching neither test leaves the file name alone on the line.
std::string File_Line(const Diffraction_Pattern_Type& pat, const std::string& name) {
  const std::string var = Upper_Case(pat.scat_var);
  if (var.find("THET") != std::string::npos)
    return Fortran_Write("(a,3f9.5)", "FILE: " + name + "   Wavelengths: ", pat.conv_const[0], pat.conv_const[1],
                         pat.conv_const[2]);
  if (var.find("TOF") != std::string::npos)
    return Fortran_Write("(a,2f9.5)", "FILE: " + name + "   TOF Dtt1, Dtt2: ", pat.conv_const[0], pat.conv_const[1]);
  return "FILE: " + name;
}

// Lists the numbers of excluded points over the whole mask, those outside the written range too.
// The text is held to 256 characters, so a long list ends early and may be cut within a number.
std::string Exclusion_List(const std::vector<bool>& excluded) {
  std::string list;
  for (std::size_t j = 0; j < excluded.size() && list.size() < 256; ++j)
    if (excluded[j]) list += Trim_Text(Fortran_Write("(i6)", static_cast<std::int64_t>(j + 1)));
  if (list.size() > 256) list.resize(256);
  return Trim_Text(list);
}

}  // namespace

// Unlike the other two writers, this one leaves excluded points out of the file instead of
// replacing them, and so takes the pattern as const.
void Write_Pattern_XYDATA(const std::string& filename, const Diffraction_Pattern_Type& pat,
                          const std::vector<bool>* excluded, std::optional<float> xmin, std::optional<float> xmax) {
  std::string name;
  Point_Range r;
  const int unit = Begin_Writing(filename, pat, excluded, xmin, xmax, name, r);
  if (unit < 0) return;
  const auto skipped = [&](std::int32_t i) { return excluded && (*excluded)[static_cast<std::size_t>(i - 1)]; };
  // The header states the points really written, so excluded ones are subtracted before any record
  // goes out: a range of 10 with 3 excluded gives 7. This count and the data loop below must use
  // the same test.
  std::int32_t nd = r.Count();
  for (std::int32_t i = r.i1; i <= r.i2; ++i)
    if (skipped(i)) --nd;
  (void)Write_Record(unit, "XYDATA");
  (void)Write_Record(unit, "TITLE " + Trim_Text(pat.title));
  (void)Write_Record(unit, "COND: " + Trim_Text(pat.probe_kind) + "-" + Trim_Text(pat.scat_var) + "-" + Trim_Text(pat.instr));
  (void)Write_Record(unit, File_Line(pat, name));
  (void)Unit_Write(unit, "(a,f10.3,f10.3)", "TEMP", pat.tsamp, pat.tset);
  (void)Unit_Write(unit, "(a,f8.4,f8.4,i3,f8.5,a)", "INTER ", 1.0f, 1.0f, pat.const_step ? 2 : 0,
                   pat.const_step ? pat.step : 0.0f, " <- internal multipliers for X, Y-Sigma, Interpol, StepIn");
  (void)Unit_Write(unit, "(a,f12.2,i8)", "! MONITOR & N POINTS ", pat.monitor, nd);
  (void)Write_Record(unit, "! Scatt. Var., Profile Intensity, Standard Deviation ");
  if (excluded) (void)Write_Record(unit, "! Excluded points (absent in the file):" + Exclusion_List(*excluded));
  // The variable is a field of 20 characters, of which A10 writes the first ten.
  (void)Unit_Write(unit, "(a,a10,a)", "!     ", Pad_Text(pat.scat_var, Pattern_Kind_Length), "        Y          Sigma ");
  for (std::int32_t i = r.i1; i <= r.i2; ++i) {
    if (skipped(i)) continue;
    (void)Unit_Write(unit, "(3f14.5)", pat.x[static_cast<std::size_t>(i - 1)], pat.y[static_cast<std::size_t>(i - 1)],
                     Standard_Deviation(pat, i));
  }
  Close_Written(unit, name);
}

}  // namespace orvl
