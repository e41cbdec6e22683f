// laue_pattern_setup.cpp
// The set-up listing of a Laue pattern: its intensity files, the sin(theta)/lambda range,
// the incident-spectrum, absorption and detector-efficiency models, and the fixed
// incident spectrum read from its file.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/setup/laue_pattern_setup.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

namespace {

// Lists the set-up of one Laue pattern and, when its incident spectrum is a fixed file, loads that
// file into the pattern arrays. LIST_LAUE_PATTERN prints the files and ranges, then calls three
// steps for spectrum, absorption and detector efficiency, and each picks its text from a model
// code in the pattern items. The spectrum step can also reset the wavelength limits in those items
// and grow the shared wavelength table, so a call does more than print. Refinable coefficients are
// read from GLOBAL_PARAMS at a fixed slot base plus an index counted from 1.
constexpr int Spectrum_Unit = 12;
constexpr std::size_t Spectrum_Line_Length = 256;
constexpr std::int32_t Spectrum = Global_Slot::Laue_Spectrum;  // point or coefficient j is slot Spectrum + j

void Line(const std::string& text) { Setup_List_Line(text); }

/// Values (F12.5) and then codes (F12.2) of the slots first .. first + n - 1, one line each.
void Values_And_Codes(Model_Type& model, std::int32_t p, std::int32_t first, std::int32_t n) {
  // Both lists are gathered in one pass over the slots, and n becomes the repeat count of the
  // format: n = 6 gives (6f12.5) and (6f12.2).
  std::vector<float> v, c;
  for (std::int32_t s = first; s < first + n; ++s) {
    v.push_back(model.GLOBAL_PARAMS(s, p).Value);
    c.push_back(model.GLOBAL_PARAMS(s, p).Code);
  }
  const std::string k = std::to_string(n);
  Line(orvl::Fortran_Write("(" + k + "f12.5)", v));
  Line(orvl::Fortran_Write("(" + k + "f12.2)", c));
}

// Takes the two limits as given and does not order them, so Lambda_min is the smaller one only
// when the caller's points run upward in wavelength. Lambda_norm is the midpoint: 0.8 and 3.2 give
// 2.0.
void Set_Range(Pattern_Items_Type& it, float first, float last) {
  it.Lambda_min = first;
  it.Lambda_max = last;
  it.Lambda_norm = 0.5f * (first + last);
}

/// Room for `rows` points of every pattern, what the table held kept.
void Make_Room(const Model_Type& model, Patterns_Type& patterns, const Messages_Type& messages, std::int64_t rows) {
  // At least one column is asked for, even when the model counts no patterns.
  const std::int64_t cols = std::max<std::int64_t>(model.NPATTERNS, 1);
  Work_Array<float, 2>& t = patterns.LAUE_SPECTRUM_LAMBDA;
  // A table that is large enough in both directions is left untouched, so reading a second
  // spectrum normally costs no copy.
  if (t.Allocated() && t.Extent(0) >= rows && t.Extent(1) >= cols) return;
  Work_Array<float, 2> grown("LAUE_SPECTRUM_LAMBDA");
  // Neither direction ever shrinks, which keeps the copy below inside the new table: a 500 x 2
  // table asked for 300 rows and 3 columns becomes 500 x 3.
  const std::int64_t r = std::max(rows, t.Allocated() ? t.Extent(0) : 0);
  const std::int64_t c = std::max(cols, t.Allocated() ? t.Extent(1) : 0);
  if (!grown.Allocate({r, c})) Setup_Stop(messages, " => No storage for the incident-spectrum table of Laue patterns");
  if (t.Allocated())
    for (std::int64_t j = 1; j <= t.Extent(1); ++j)
      for (std::int64_t i = 1; i <= t.Extent(0); ++i) grown(i, j) = t(i, j);
  // The swap comes after the copy, so the spectra already read for other patterns survive the
  // growth.
  t.Swap(grown);
}

// Reads a fixed spectrum in two passes, one to count the records and one to store the points. It
// keeps references to the run's records and is used as a temporary for a single Read.
class Spectrum_File {
  const Limits_Type& limits_;
  Model_Type& model_;
  Patterns_Type& patterns_;
  const Messages_Type& messages_;

 public:
  Spectrum_File(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, const Messages_Type& messages,
                std::int32_t p)
      : limits_(limits), model_(model), patterns_(patterns), messages_(messages), p_(p),
        name_(orvl::Trim_Text(model.Pattern_Data_Set(p).Histogram_File)) {}

  void Read() {
    if (const int ios = orvl::Open_Unit(Spectrum_Unit, name_, orvl::Unit_Status::Old, orvl::Unit_Action::Read);
        ios != orvl::Iostat_OK)
      Setup_Stop(messages_, " => " + orvl::Open_Failure_Text(ios, "Error opening the incident-spectrum file: " + name_));
    // The fluxes go to the pattern's background points.
    if (!patterns_.BK.Allocated() || patterns_.BK.Upper(1) < p_)
      Setup_Stop(messages_, " => The incident spectrum needs the allocated point arrays");
    std::string line;
    std::int64_t lines = 0;
    while (orvl::Read_Record(Spectrum_Unit, line) == orvl::Iostat_OK) ++lines;
    // The counting pass leaves the unit at the end of the file; without the rewind the second pass
    // would find no record.
    orvl::Rewind_Unit(Spectrum_Unit);
    // The count includes titles, comments and blank lines, so it is an upper bound for the points:
    // 3 title lines and 200 points ask for 203 rows, and k cannot pass the table.
    Make_Room(model_, patterns_, messages_, lines);
    std::int32_t k = 0;
    // Counts physical lines, skipped ones included, so that messages point at the right place in
    // the file; k counts stored points only.
    long line_no = 0;
    while (orvl::Read_Record(Spectrum_Unit, line) == orvl::Iostat_OK) {
      ++line_no;
      // Text beyond the record length is cut off before the line is parsed.
      if (line.size() > Spectrum_Line_Length) line.resize(Spectrum_Line_Length);
      const std::string t = orvl::Strip_Text(line);
      // Blank lines, comments and titles are passed over without a warning. The prefix test is
      // case-sensitive.
      if (t.empty() || t[0] == '!' || t.starts_with("XY") || t.starts_with("TIT")) continue;
      float lambda = 0.0f, flux = 0.0f;
      if (orvl::List_Read(t, lambda, flux) != orvl::Iostat_OK) {
        // A point without its two values would enter the spectrum with undefined ones.
        const std::string w = " => WARNING: incident-spectrum file " + name_ + ", line " + std::to_string(line_no) +
                              ": not a wavelength and a flux, the line is skipped";
        Line(w);
        WRITE_MESSAGE(messages_, w);
        continue;
      }
      // Tested before the point is stored: with MaxPOINT = 1000 the 1000th point is accepted and
      // the next one stops the set-up.
      if (k + 1 > limits_.MaxPOINT) {
        orvl::Close_Unit(Spectrum_Unit);
        Setup_Stop(messages_, " => Incident-spectrum file " + name_ + ", line " + std::to_string(line_no) +
                   ": more points than MaxPOINT = " + std::to_string(limits_.MaxPOINT) + " (dimension file)");
      }
      ++k;
      // Wavelength and flux are tied together only by their common index k, so both must be
      // written for the same accepted line.
      patterns_.LAUE_SPECTRUM_LAMBDA(k, p_) = lambda;
      patterns_.BK(k, p_) = flux;
    }
    orvl::Close_Unit(Spectrum_Unit);
    // The range below reads rows 1 and k, so at least one point must exist.
    if (k < 1) Setup_Stop(messages_, " => Incident-spectrum file " + name_ + " holds no wavelength and flux");
    patterns_.LAUE_SPECTRUM_POINTS(p_) = k;
    Pattern_Items_Type& it = model_.Pattern_Data_Set(p_).Items;
    // The limits are those of the first and last stored points; a single point gives equal limits.
    Set_Range(it, patterns_.LAUE_SPECTRUM_LAMBDA(1, p_), patterns_.LAUE_SPECTRUM_LAMBDA(k, p_));
    Line(" => Modelling of incident spectrum with FIXED Histogram");
    Line("    The histogram is stored in file: " + name_);
    Line(orvl::Fortran_Write("(a,i6,a,f10.5,a,f10.5,a)", "    It contains ", k, " points between Lambda_min =",
                             it.Lambda_min, " and lambda_max =", it.Lambda_max, " angstroms"));
  }

 private:
  std::int32_t p_;
  std::string name_;
};

// Inc_Spect has two uses: 0, 1 and 2 name a model, while any other value falls to the last branch
// and is taken as the number of interpolation points, so 25 asks for 25 rows.
void Incident_Spectrum(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p) {
  Pattern_Data_Type& d = model.Pattern_Data_Set(p);
  Pattern_Items_Type& it = d.Items;
  const std::int32_t n = it.Inc_Spect;
  if (n == 0) {
    Line(" => Incident spectrum assumed to be constant and equal to 1.0 for all wavelegths");
  } else if (n == 1) {
    Line(" => Modelling of incident spectrum with exponential of Chebychev polynomials");
    Line("           Lambda_min          Lambda_max         Lambda_norm  (in angstroms)");
    Line(orvl::Fortran_Write("(3f20.5)", it.Lambda_min, it.Lambda_max, it.Lambda_norm));
    Line(" -> Chebychev coefficients and refinement codes:  ");
    // Sixty coefficients in ten groups of six: first runs over Spectrum + 1, + 7, up to + 55, and
    // each group prints a line of values and a line of codes.
    for (std::int32_t first = Spectrum + 1; first <= Spectrum + 60; first += 6) Values_And_Codes(model, p, first, 6);
  } else if (n == 2) {
    Spectrum_File(limits, model, patterns, messages, p).Read();
  } else {
    Line("=> Histogram coefficients for interpolating the incident spectrum ");
    Line("    Wavelength       Flux             Code ");
    // The control-file reader holds at most this many points; a negative count has none.
    const std::int32_t m = std::clamp(n, 0, std::min(NGL - Spectrum, IBACP));
    // The clamp above keeps Spectrum + k within NGL and k within IBACP. Wavelengths come from
    // Background_Position, indexed from 1 here, and the flux is the value of the matching slot.
    for (std::int32_t k = 1; k <= m; ++k) {
      const Param_Slot_Type& s = model.GLOBAL_PARAMS(Spectrum + k, p);
      Line(orvl::Fortran_Write("(2f15.5,f15.2)", d.Background_Position[static_cast<std::size_t>(k)], s.Value, s.Code));
    }
    // With no points the limits in the items stay as they were.
    if (m >= 1) Set_Range(it, d.Background_Position[1], d.Background_Position[static_cast<std::size_t>(m)]);
  }
}

// Model 1 lists 4 exponential, 12 horizontal and 12 vertical coefficients; model 2 takes six
// coefficients from the same base slot as the exponential ones. An unlisted code prints nothing.
void Absorption(Model_Type& model_record, std::int32_t p) {
  const std::int32_t model = model_record.Pattern_Data_Set(p).Items.Abs_Model;
  if (model == 0) {
    Line(" => No absorption correction (Transmission factor A=1)");
  } else if (model == 1) {
    Line("!");
    Line(" => Coefficients for modelling the absorption correction");
    Line(" -> A, B, C, D coefficients (exponential) and codes");
    Values_And_Codes(model_record, p, Global_Slot::Laue_Absorption + 1, 4);
    Line(" -> Absorption Chebychev coefficients for horizontal variable ");
    Values_And_Codes(model_record, p, Global_Slot::Laue_Abs_Horizontal + 1, 6);
    Values_And_Codes(model_record, p, Global_Slot::Laue_Abs_Horizontal + 7, 6);
    Line(" -> Absorption Chebychev coefficients for vertical variable ");
    Values_And_Codes(model_record, p, Global_Slot::Laue_Abs_Vertical + 1, 6);
    Values_And_Codes(model_record, p, Global_Slot::Laue_Abs_Vertical + 7, 6);
    Line("");
  } else if (model == 2) {
    Line(" =>  Absorption Coefficients for pseudo-spherical correction ");
    Values_And_Codes(model_record, p, Global_Slot::Laue_Absorption + 1, 6);
  }
}

// Lists twelve coefficients in two groups of six for code 1. A code other than 0 or 1 prints
// nothing.
void Detector_Efficiency(Model_Type& model, std::int32_t p) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  if (it.Det_Eff == 0) {
    Line(" => No Efficiency correction (just use 1/cos(Nu))");
  } else if (it.Det_Eff == 1) {
    Line(" => Detector Efficiency correction coefficients and codes");
    // This line only explains the first coefficient for X-ray jobs; the slots listed are the same
    // for other jobs.
    if (Is_X_Ray_Job(it.Job)) Line(" -> The First coefficient is the synchrotron polarisation: rho ");
    Values_And_Codes(model, p, Global_Slot::Laue_Efficiency + 1, 6);
    Values_And_Codes(model, p, Global_Slot::Laue_Efficiency + 7, 6);
  }
}

}  // namespace

// A pattern number outside 1 to NPATTERNS returns without output. The model and patterns are not
// const because the spectrum step may write to them.
void LIST_LAUE_PATTERN(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p) {
  if (p < 1 || p > model.NPATTERNS) return;
  const Pattern_Data_Type& d = model.Pattern_Data_Set(p);
  const Pattern_Items_Type& it = d.Items;
  Line(orvl::Fortran_Write("(a,i3)", " => Number of Integrated intensity files to be read: ", it.Laue_Sets));
  // The loop follows the stored list of names, while the count printed above is Laue_Sets.
  for (std::size_t k = 0; k < d.Laue_Files.size(); ++k)
    Line(orvl::Fortran_Write("(a,i3,a)", "      -> File #", static_cast<std::int32_t>(k + 1), ":") +
         orvl::Trim_Text(d.Laue_Files[k]));
  Line(orvl::Fortran_Write("(a,2f10.5,a)", " => Calculated intensities to be generated in the sinTheta/Lambda range: ",
                           it.Thmin, it.Thmax, " reciprocal angstroms"));
  Line(orvl::Fortran_Write("(a,f10.5,a)", " => The width for indexing is Delta(sinTheta/Lambda): ", it.Delta_SinTL,
                           " reciprocal angstroms"));
  Incident_Spectrum(limits, model, patterns, messages, p);
  Absorption(model, p);
  Detector_Efficiency(model, p);
}

}  // namespace ks
