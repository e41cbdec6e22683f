// pattern_numor.cpp
// The numor layouts of the institute's powder diffractometers: one measurement, known by
// its run number, in fixed-column records.
#include <algorithm>
#include <cmath>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_input_state.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/pattern_input/pattern_input_internal.hpp"

namespace ks::pattern_detail {

namespace {

// Turns any read status other than OK, end of file included, into an Instr_Error. The readers
// below wrap their formatted and list reads in it, so a short or malformed record is reported at
// the read that met it rather than showing up later as odd values.
void Must_Read(Messages_Type& messages, int status) {
  if (status != orvl::Iostat_OK) Instr_Error(messages);
}

// Counters 0 (or below 1) become 1, small intensities 1.0; VAR = factor Y / counters.
void Counter_Points(Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p, float factor) {
  // NPTS, Thmin and Step must already be set for this pattern, since the loop bounds and the
  // angles come from them. The intensities are checked as read, before the loop replaces small
  // ones.
  auto& it = Items(model, p);
  Check_Read_Intensities(patterns, messages, p, it.NPTS);
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    if (patterns.IWW(i, p) < 1) patterns.IWW(i, p) = 1;
    // The negated comparison also catches NaN, which a plain "<=" test would let through.
    if (!(patterns.Y(i, p) > 1.0e-5f)) patterns.Y(i, p) = 1.0f;
    // Both replacements come first, so the divisor is at least 1 and the intensity is above zero.
    // With factor 1, an intensity of 500 from 4 counters gives a variance of 125.
    patterns.VAR(i, p) = factor * patterns.Y(i, p) / static_cast<float>(patterns.IWW(i, p));
    patterns.TXV(i, p) = it.Thmin + static_cast<float>(i - 1) * it.Step;
  }
}

}  // namespace

// Start, step and end come from one free-form record. They fix NPTS, which must be known before
// the pair list for the data records is built. Each data record is 80 columns wide: ten pairs of a
// two-column counter and a six-column intensity.
void Read_Numor_Abrel(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                      const Pattern_Input_State_Type& pattern_input, std::int32_t p) {
  auto& it = Items(model, p);
  float a = 0.0f, b = 0.0f, c = 0.0f;
  auto range = orvl::Fortran_Targets(a, b, c);
  Must_Read(messages, Read_List(range));
  it.NPTS = Points_Of_Range(limits, messages, a, b, c, 1.5f);
  it.Thmin = a;
  it.Step = b;
  it.Thmax = c;
  Must_Read(messages, Read_Records("(10(i2,f6.0))", Pairs(patterns.IWW, patterns.Y, p, 1, it.NPTS)));
  Counter_Points(model, patterns, messages, p, 1.0f);
  Write_DATT(model, p, pattern_input.DATT_INDEX);
}

// Reads a layout of fixed size: five heading records, then 40 records of ten intensities. The grid
// is not declared in the file, apart from the starting value in the first data record.
void Read_Numor_Belsk(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                      Pattern_Input_State_Type& pattern_input, std::int32_t p) {
  auto& it = Items(model, p);
  Listing("  -> Parameters from *.dat file:");
  std::string date, title, rec4, rec5;
  Must_Read(messages, Read_Fmt("(a80)", orvl::Fixed(date, 80)));
  Listing("");
  Listing("=> Date of experiment: " + date);
  Must_Read(messages, Read_Fmt("(a80)", orvl::Fixed(title, 80)));
  std::int32_t io = 0, numor = 0;
  auto t = orvl::Fortran_Targets(io, numor);
  Must_Read(messages, Read_List(t));
  it.NUMOR = numor;
  it.TSAMP = static_cast<float>(numor);
  // No index is read from this layout, so 1 is stored in the shared input state as well as passed
  // to Write_DATT.
  pattern_input.DATT_INDEX = 1;
  Write_DATT(model, p, 1);
  (void)orvl::Unit_Write(SUMMARY_UNIT, "(a,i6,f8.2)", " -> Numor & Tsample: ", it.NUMOR, it.TSAMP);
  Must_Read(messages, Read_Fmt("(a80)", orvl::Fixed(rec4, 80)));
  Must_Read(messages, Read_Fmt("(a80)", orvl::Fixed(rec5, 80)));
  Listing_Fmt("(a,i7,a,a,/,a,a,/,a,a,a,i5)", " => Numor: ", it.NUMOR, " Title of experiment: ", title,
              std::string(11, ' '), rec4, std::string(11, ' '), rec5, "IO: ", io);
  // The count is checked against the limits before the loop stores anything, because the 400
  // points are fixed by the layout.
  Check_Points(limits, messages, 400);
  float start = 0.0f;
  for (std::int32_t k = 0; k < 40; ++k) {
    float first = 0.0f;
    // Record k fills points 10k+1 to 10k+10, so k = 39 ends at point 400. The leading value is
    // read from each record to keep the columns aligned, but only the first one is kept.
    Must_Read(messages, Read_Fmt("(f7.3,10f6.0)", first, Column(patterns.Y, p, 10 * k + 1, 10)));
    if (k == 0) start = first;
  }
  // The first and last points take their neighbours' intensities; the values read for them are
  // discarded. This must precede the loop that copies Y into VAR.
  patterns.Y(1, p) = patterns.Y(2, p);
  patterns.Y(400, p) = patterns.Y(399, p);
  // The starting value is doubled to give the first angle: 5.0 gives 10.0. The end lies 399 steps
  // of 0.2, or 79.8, further on, here at 89.8.
  it.Thmin = 2.0f * start;
  it.Step = 0.2f;
  it.Thmax = it.Thmin + 79.8f;
  it.NPTS = 400;
  for (std::int32_t i = 1; i <= 400; ++i) {
    patterns.VAR(i, p) = patterns.Y(i, p);
    patterns.TXV(i, p) = it.Thmin + 0.2f * static_cast<float>(i - 1);
  }
}

void Read_Numor_Multidetector(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                              Messages_Type& messages, Pattern_Input_State_Type& pattern_input, std::int32_t p) {
  auto& it = Items(model, p);
  Listing("  -> Parameters from *.dat file:");
  std::int32_t nset = 0;
  Must_Read(messages, Read_Fmt("(i5)", nset));
  Listing_Fmt("(a,i5)", "     Nset:", nset);
  std::string h1, h2, title;
  Must_Read(messages, Read_Fmt("(1x,a18,a10,a)", orvl::Fixed(h1, 18), orvl::Fixed(h2, 10), orvl::Fixed(title, 80)));
  Listing_Fmt("(a18,1x,a10,1x,a72)", h1, h2, title);
  std::int32_t i0 = 0, numor = 0;
  auto t = orvl::Fortran_Targets(i0, numor);
  Must_Read(messages, Read_List(t));
  it.NUMOR = numor;
  Listing_Fmt("(3i8)", i0, numor);
  float m1 = 0.0f, m2 = 0.0f;
  std::array<float, 10> w{};
  Must_Read(messages, Read_Fmt("(f13.0,f9.0,1x,10(f8.3,1x))", m1, m2, w));
  // Of the ten values, these three describe the scan; the other seven are only passed on to the
  // listing and the DATT record.
  it.Thmin = w[0];
  it.Step = w[6];
  it.TSAMP = w[9];
  Listing_Fmt("(f13.0,f9.0,1x,10(f8.3,1x))", m1, m2, w);
  std::int32_t n = 0;
  // This reuses title, so the DATT record below carries the text that follows the point count, not
  // the one from the heading.
  Must_Read(messages, Read_Fmt("(i4,a)", n, orvl::Fixed(title, 80)));
  Listing_Fmt("(i4,1x,a)", n, orvl::Trim_Text(title));
  Listing_Fmt("(a,i6,f8.4)", " -> Numor & Tsample: ", it.NUMOR, it.TSAMP);
  if (n < 0) Instr_Error(messages);
  Check_Points(limits, messages, n);
  it.NPTS = n;
  if (Writes_Record_File(model.RUN_ITEMS.Rpa))
    (void)orvl::Unit_Write(KEYWORD_UNIT, "(a,i8,i4,f12.2,7f8.3,a)", "DATT ", it.NUMOR, 1, it.TSAMP, w[7], w[8], w[1],
                           w[2], w[3], w[4], w[5], orvl::Trim_Text(title));
  (void)orvl::Unit_Write(SUMMARY_UNIT, "(a,i6,f8.2)", " => Numor & Tsample: ", it.NUMOR, it.TSAMP);
  // Rounds up to whole records of ten: 203 points give 21, 200 give 20. The number is only listed;
  // the read below is sized by n.
  const std::int32_t records = (n + 9) / 10;
  Listing_Fmt("(a,i5,/)", " => Number of data lines: ", records);
  it.Thmax = it.Thmin + static_cast<float>(n - 1) * it.Step;
  Must_Read(messages, Read_Records("(10(i2,f8.0))", Pairs(patterns.IWW, patterns.Y, p, 1, n)));
  // The index stands after the data records, so it can only be read once exactly n pairs have been
  // consumed.
  Must_Read(messages, Read_Fmt("(i10)", pattern_input.DATT_INDEX));
  Counter_Points(model, patterns, messages, p, 1.0f);
}

void Read_Numor_Summed(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                       const Pattern_Input_State_Type& pattern_input, std::int32_t p) {
  auto& it = Items(model, p);
  Listing(" -> Heading of input data:");
  Listing("");
  std::string title;
  if (!Next_Line(title)) Instr_Error(messages);
  Read_Tsamp(model, title, p);
  Listing("   ->   Title: " + orvl::Trim_Text(title));
  Listing("");
  Must_Read(messages, Read_Fmt("(16x,f8.3)", it.Step));
  Listing_Fmt("(a,f6.3)", "   ->    Step: ", it.Step);
  Must_Read(messages, Read_Fmt("(f8.3)", it.Thmin));
  Listing_Fmt("(a,f8.3)", "   ->   Thmin: ", it.Thmin);
  float m1 = 0.0f, m2 = 0.0f;
  Must_Read(messages, Read_Fmt("(2f8.0)", m1, m2));
  // A first monitor below 1 cannot serve as divisor, so the ratio becomes 1 and the listing shows
  // the second monitor twice. Otherwise monitors of 1000 and 2000 give 2, which doubles the
  // variances in Counter_Points.
  if (m1 < 1.0f) {
    m1 = m2;
    it.VAR_RATIO = 1.0f;
  } else {
    it.VAR_RATIO = m2 / m1;
  }
  Listing_Fmt("(a,2f8.0)", "   -> Monitors: ", m1, m2);
  // The step fixes the most records the scan of 18 degrees can hold.
  if (!(it.Step > 0.0f)) Instr_Error(messages);
  const float most = std::nearbyint(18.0f / it.Step);
  // Bounds the quotient before the conversion to an integer, as a tiny step could make it too
  // large. A step of 0.05 gives 360 records.
  if (!(most < 2.0e9f)) Instr_Error(messages);
  const auto records = static_cast<std::int64_t>(most);
  std::int64_t k = 10 * records;
  for (std::int64_t r = 1; r <= records; ++r) {
    // Checked record by record, so the limit applies to records actually reached, not to the most
    // the step allows.
    Check_Points(limits, messages, 10 * r);
    Must_Read(messages, Read_Records("(10(i2,f6.0))", Pairs(patterns.IWW, patterns.Y, p, 10 * (r - 1) + 1, 10)));
    // A first intensity of -1000 marks the end; k then counts the points before that record.
    if (std::fabs(patterns.Y(10 * (r - 1) + 1, p) + 1000.0f) < 0.001f) {
      k = 10 * (r - 1);
      break;
    }
  }
  // The last ten points before the end are dropped too. A marker in record 31 gives k = 300 and
  // NPTS = 290; a marker in the first record gives 0, not -10.
  it.NPTS = static_cast<std::int32_t>(std::max<std::int64_t>(0, k - 10));
  it.Thmax = it.Thmin + static_cast<float>(it.NPTS - 1) * it.Step;
  Counter_Points(model, patterns, messages, p, it.VAR_RATIO);
  Write_DATT(model, p, pattern_input.DATT_INDEX);
}

void Read_Numor_Triplets(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                         const Pattern_Input_State_Type& pattern_input, std::int32_t p) {
  auto& it = Items(model, p);
  std::int32_t n = 0;
  std::string title;
  Must_Read(messages, Read_Fmt("(i5,1x,f5.0,1x,a72)", n, it.TSAMP, orvl::Fixed(title, 72)));
  if (n < 0) Instr_Error(messages);
  Check_Points(limits, messages, n);
  // The targets follow the record's order of angle, intensity and third value, which goes into VAR
  // until it is converted below.
  std::vector<orvl::Fortran_Target> t;
  for (std::int32_t i = 1; i <= n; ++i) {
    orvl::fortran_detail::Add(t, patterns.TXV(i, p));
    orvl::fortran_detail::Add(t, patterns.Y(i, p));
    orvl::fortran_detail::Add(t, patterns.VAR(i, p));
  }
  // A record that does not read stops the run: its points would be left undefined.
  if (n > 0) Must_Read(messages, Read_Records("(5(f7.2,1x,f8.1,1x,f5.1))", t));
  it.NPTS = n;
  // The angles come from the file and may be unevenly spaced; Step is just the first difference.
  it.CONST_STEP = 0;
  if (n >= 1) {
    it.Thmin = patterns.TXV(1, p);
    it.Thmax = patterns.TXV(n, p);
  }
  it.Step = n >= 2 ? patterns.TXV(2, p) - patterns.TXV(1, p) : 0.0f;
  double s = 0.0;
  for (std::int32_t i = 1; i <= n; ++i) {
    // The third value is squared and halved: 20 becomes 200. With an intensity of 100 that point
    // adds 2 to the sum, and VAR_RATIO is the mean of these quotients.
    patterns.VAR(i, p) = patterns.VAR(i, p) * patterns.VAR(i, p) / 2.0f;
    // The floor of 0.001 prevents division by a zero or negative intensity.
    s += patterns.VAR(i, p) / std::max(patterns.Y(i, p), 0.001f);
  }
  it.VAR_RATIO = n > 0 ? static_cast<float>(s / n) : 1.0f;
  Write_DATT(model, p, pattern_input.DATT_INDEX);
}

}  // namespace ks::pattern_detail
