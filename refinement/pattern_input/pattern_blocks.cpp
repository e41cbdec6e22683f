// pattern_blocks.cpp
// Layouts with a short range heading followed by blocks of fixed-column records: the
// synchrotron layouts (one of intensity and sigma records, one of monitor-corrected blocks),
// the general two-axis layout, the layout of an intensity and a sigma block and the
// variable-counting-time layout.
#include <algorithm>
#include <cmath>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_input_state.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/pattern_input/pattern_input_internal.hpp"

namespace ks::pattern_detail {

namespace {

// Fills the columns of one pattern (intensity in Y, variance in VAR, abscissa in TXV, indexed from
// 1) and its range and point count from files made of a heading and records. The read calls name
// no position: they follow one another through the same input, so their order is the file layout.
// The heading comes first because its start, step and count size the column reads and feed
// On_Grid. A later pass over the points squares the sigmas or derives variances, and replaces
// values too small to divide by. The readers that set VAR_RATIO keep in it the mean of variance
// over intensity, or the factor that made the variances.
void Read_Range(const Limits_Type& limits, Model_Type& model, Messages_Type& messages, std::int32_t p, float add) {
  auto& it = Items(model, p);
  float a = 0.0f, b = 0.0f, c = 0.0f;
  auto t = orvl::Fortran_Targets(a, b, c);
  if (Read_List(t) != orvl::Iostat_OK) Instr_Error(messages);
  it.NPTS = Points_Of_Range(limits, messages, a, b, c, add);
  it.Thmin = a;
  it.Step = b;
  it.Thmax = c;
}

// Takes every status other than OK as an error, so an end of file inside a block is refused like a
// malformed number.
void Must_Read(Messages_Type& messages, int status) {
  if (status != orvl::Iostat_OK) Instr_Error(messages);
}

void Line_Or_Stop(Messages_Type& messages, std::string& line) {
  if (!Next_Line(line)) Instr_Error(messages);
}

// Thmin and Step must be set before this is called. The abscissa is worked out from the index, not
// by adding steps, so rounding does not build up: start 10, step 0.05 and i = 3 give 10.1.
void On_Grid(Model_Type& model, Patterns_Type& patterns, std::int32_t p, std::int64_t i) {
  patterns.TXV(i, p) = Items(model, p).Thmin + static_cast<float>(i - 1) * Items(model, p).Step;
}

}  // namespace

void Read_Synchrotron(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                      const Pattern_Input_State_Type& pattern_input, std::int32_t p) {
  auto& it = Items(model, p);
  std::string line;
  // Passes over the lines that begin with '!'. The first other line already holds the range, so it
  // is parsed from `line` below; Read_Range would read on past it.
  do Line_Or_Stop(messages, line);
  while (!line.empty() && line[0] == '!');
  float a = 0.0f, b = 0.0f, c = 0.0f;
  if (orvl::List_Read(line, a, b, c) != orvl::Iostat_OK) Instr_Error(messages);
  it.NPTS = Points_Of_Range(limits, messages, a, b, c, 1.5f);
  it.Thmin = a;
  it.Step = b;
  it.Thmax = c;
  // Intensities and sigmas alternate, one record of each for every ten points. The last pair may
  // be short: with 23 points, i = 21 gives k = 3.
  for (std::int32_t i = 1; i <= it.NPTS; i += 10) {
    const std::int32_t k = std::min(10, it.NPTS - i + 1);
    Must_Read(messages, Read_Fmt("(10f8.0)", Column(patterns.Y, p, i, k)));
    Must_Read(messages, Read_Fmt("(10f8.1)", Column(patterns.VAR, p, i, k)));
  }
  Check_Read_Intensities(patterns, messages, p, it.NPTS);
  // A first intensity of zero would make the ratio of the first point undefined: it
  // becomes 1.0, as small counts do in the other layouts.
  if (patterns.Y(1, p) < 1.0e-5f) patterns.Y(1, p) = 1.0f;
  // The first point is handled before the loop because the loop mends a low intensity from the
  // point before it, which point 1 does not have.
  patterns.VAR(1, p) *= patterns.VAR(1, p);
  patterns.TXV(1, p) = it.Thmin;
  double s = patterns.VAR(1, p) / patterns.Y(1, p);
  for (std::int32_t i = 2; i <= it.NPTS; ++i) {
    float sigma = patterns.VAR(i, p);
    if (sigma < 1.0e-5f) sigma = 1.0f;
    // The point before has already been mended, so a run of zeros carries the last usable value
    // on: 50, 0, 0 becomes 50, 50, 50. This must come before the division below.
    if (patterns.Y(i, p) < 1.0e-5f) patterns.Y(i, p) = patterns.Y(i - 1, p);
    patterns.VAR(i, p) = sigma * sigma;
    On_Grid(model, patterns, p, i);
    s += patterns.VAR(i, p) / patterns.Y(i, p);
  }
  it.VAR_RATIO = static_cast<float>(s / it.NPTS);
  Write_DATT(model, p, pattern_input.DATT_INDEX);
}

// Joins several blocks, each with its own range and constants, into one pattern. NPTS is the
// running end of the points stored so far; the start comes from the first block and the end from
// the last.
void Read_Synchrotron_Blocks(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                             Messages_Type& messages, const Pattern_Input_State_Type& pattern_input, std::int32_t p) {
  auto& it = Items(model, p);
  std::string date, title;
  Must_Read(messages, Read_Fmt("(a5,a56)", orvl::Fixed(date, 5), orvl::Fixed(title, 56)));
  Listing_Fmt("(a56)", title);
  std::int32_t blocks = 0;
  float m0 = 0.0f, unused = 0.0f;
  Must_Read(messages, Read_Fmt("(i8,f8.0,f10.0)", blocks, m0, unused));
  constexpr float tau = 2.4621e-6f;
  it.NPTS = 0;
  double s = 0.0;
  // The date picks the columns of the records: the two early dates have their pair of numbers from
  // column 25 on, the late one from column 52 on.
  const bool early = date == "OCT85" || date == "FEB86";
  const bool late = date == "AUG86";
  for (std::int32_t b = 1; b <= blocks; ++b) {
    std::array<float, 6> h{};
    Must_Read(messages, Read_Fmt("(6f8.0)", h));
    const float start = h[0], step = h[1], end = h[2], t = h[3], mb = h[4], rb = h[5];
    std::int32_t n = Points_Of_Range(limits, messages, start, step, end, 1.5f);
    it.Step = step;
    if (b == 1) it.Thmin = start;
    if (b == blocks) it.Thmax = end;
    if (b > 1) {
      Check_Points(limits, messages, static_cast<std::int64_t>(it.NPTS) + n);
      const auto pairs = Pairs(patterns.Y, patterns.VAR, p, it.NPTS + 1, n);
      Must_Read(messages, Read_Records("(24x,f7.0,1x,f7.0)", pairs));
      n -= 1;
    }
    // The sum is formed in 64 bits so that a large count cannot wrap round before it is checked.
    Check_Points(limits, messages, static_cast<std::int64_t>(it.NPTS) + n);
    if (!early && !late) {
      // The points of the block keep what they held.
      Listing("     When was this data taken. OCT85,FEB86 or AUG86 ?");
      it.NPTS += n;
      continue;
    }
    if (n > 0) {
      const auto pairs = Pairs(patterns.Y, patterns.VAR, p, it.NPTS + 1, n);
      Must_Read(messages, Read_Records(early ? "(24x,f7.0,1x,f7.0)" : "(51x,f10.0,1x,f10.0)", pairs));
    }
    for (std::int32_t j = it.NPTS + 1; j <= it.NPTS + n; ++j) {
      On_Grid(model, patterns, p, j);
      // Until here Y and VAR hold the raw counts and monitor of the point. Both are copied out
      // because the same places receive the results.
      const float counts = patterns.Y(j, p), monitor = patterns.VAR(j, p);
      const float c = counts / t;
      // Has the form of a dead-time correction: c / f is larger than the measured rate c, and the
      // more so the higher the rate. For c = 100000, f is 0.75379 and c / f about 132663.
      const float f = 1.0f - tau * c;
      const float intensity = m0 * (c / f - rb) / (monitor - mb);
      // counts / w equals the intensity before rb is taken off, so w is the scale between counts
      // and intensity. Taking the variance of the counts as the counts themselves, the variance on
      // the intensity scale is counts / (w * w); rb shifts the intensity but adds nothing to it.
      const float w = (monitor - mb) / m0 * t * f;
      // Values close to zero on either side become 1 to keep the ratio below finite; larger
      // negative intensities stay as they are.
      patterns.Y(j, p) = std::fabs(intensity) < 0.01f ? 1.0f : intensity;
      patterns.VAR(j, p) = counts / (w * w);
      s += patterns.VAR(j, p) / patterns.Y(j, p);
    }
    it.NPTS += n;
  }
  it.VAR_RATIO = it.NPTS > 0 ? static_cast<float>(s / it.NPTS) : 1.0f;
  Write_DATT(model, p, pattern_input.DATT_INDEX);
}

void Read_Two_Axis(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                   const Pattern_Input_State_Type& pattern_input, std::int32_t p) {
  auto& it = Items(model, p);
  Listing(" -> Heading of input data:");
  Listing("");
  std::string line;
  for (int k = 0; k < 3; ++k) {
    Line_Or_Stop(messages, line);
    Listing("   -> " + orvl::Trim_Text(line));
  }
  // Echoes any further '!' lines. The first line without the mark, an empty one included, leaves
  // the loop and is parsed as the line of counts and monitors.
  for (;;) {
    Line_Or_Stop(messages, line);
    if (line.empty() || line[0] != '!') break;
    Listing("   -> " + orvl::Trim_Text(line));
  }
  std::int32_t n = 0, sigmas = 0;
  float tsamp = 0.0f, treg = 0.0f, cnorm = 0.0f, monitor = 0.0f;
  // A count of zero is accepted: the list reads are then skipped and no mean is divided by it.
  if (orvl::List_Read(line, n, tsamp, treg, sigmas, cnorm, monitor) != orvl::Iostat_OK || n < 0) Instr_Error(messages);
  Check_Points(limits, messages, n);
  it.NPTS = n;
  it.TSAMP = tsamp;
  Listing_Fmt("(a,i5,a,2f8.2)", "   -> NPTS: ", n, " Temperature (Sample & Regul): ", tsamp, treg);
  {
    // The targets are the pattern's own fields, so the read sets the range directly. The point
    // count stays the one given in the heading and is not worked out from this range.
    auto t = orvl::Fortran_Targets(it.Thmin, it.Step, it.Thmax);
    Must_Read(messages, Read_List(t));
  }
  Listing_Fmt("(a,3f12.5,2f12.1)", "   -> THMIN,STEP,THMAX,MONITs: ", it.Thmin, it.Step, it.Thmax, cnorm, monitor);
  if (n > 0) {
    auto t = orvl::Fortran_Targets(Column(patterns.Y, p, 1, n));
    Must_Read(messages, Read_List(t));
  }
  Check_Read_Intensities(patterns, messages, p, n);
  if (sigmas != 0) {
    Listing("   -> Standard deviations of Yi read from file ");
    Listing("");
    if (n > 0) {
      auto t = orvl::Fortran_Targets(Column(patterns.VAR, p, 1, n));
      Must_Read(messages, Read_List(t));
    }
    double s = 0.0;
    for (std::int32_t i = 1; i <= n; ++i) {
      patterns.VAR(i, p) *= patterns.VAR(i, p);
      // The floor on the intensity must precede the division. A variance below 1.0e-6, as from a
      // sigma of 0, is likewise replaced by 1.
      if (patterns.Y(i, p) < 1.0e-4f) patterns.Y(i, p) = 1.0e-4f;
      On_Grid(model, patterns, p, i);
      if (patterns.VAR(i, p) < 1.0e-6f) patterns.VAR(i, p) = 1.0f;
      s += patterns.VAR(i, p) / patterns.Y(i, p);
    }
    it.VAR_RATIO = n > 0 ? static_cast<float>(s / n) : 1.0f;
  } else {
    // The ratio is used only when both numbers exceed 1. With cnorm 2000 and monitor 1000 it is 2,
    // so an intensity of 50 gets a variance of 100.
    if (cnorm > 1.0f && monitor > 1.0f) {
      it.VAR_RATIO = cnorm / monitor;
      Listing("   -> Standard deviations of Yi assumed SQRT(Yi*Cnorm/Monitor) ");
    } else {
      it.VAR_RATIO = 1.0f;
      Listing("   -> Standard deviations of Yi assumed SQRT(Yi) ");
    }
    for (std::int32_t i = 1; i <= n; ++i) {
      patterns.VAR(i, p) = it.VAR_RATIO * patterns.Y(i, p);
      On_Grid(model, patterns, p, i);
    }
  }
  Write_DATT(model, p, pattern_input.DATT_INDEX);
}

namespace {

// Reads `n` values, ten to a record, into a column; the end of the file ends the block.
// Returns the number of values read.
std::int64_t Read_Block(Messages_Type& messages, Work_Array<float, 2>& a, std::int32_t p, std::int32_t n) {
  std::int64_t done = 0;
  std::string line;
  // For n = 23 this takes three lines, of 10, 10 and 3 values; `done` + 1 is the next free place,
  // as columns count from 1.
  while (done < n) {
    if (!Next_Line(line)) break;
    const std::int64_t k = std::min<std::int64_t>(10, n - done);
    if (orvl::Fortran_Read(line, "(10f8.0)", Column(a, p, done + 1, k)) != orvl::Iostat_OK) Instr_Error(messages);
    done += k;
  }
  return done;
}

}  // namespace

void Read_Intensity_Sigma_Blocks(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                                 Messages_Type& messages, const Pattern_Input_State_Type& pattern_input,
                                 std::int32_t p) {
  auto& it = Items(model, p);
  Listing(" -> Heading of input data:");
  Listing("");
  std::string title, second;
  Line_Or_Stop(messages, title);
  Read_Tsamp(model, title, p);
  Line_Or_Stop(messages, second);
  Listing("   -> " + orvl::Trim_Text(title));
  Listing("   -> " + orvl::Trim_Text(second));
  Listing("");
  Read_Range(limits, model, messages, p, 1.005f);
  if (it.NPTS < 20) Instr_Error(messages);
  const std::int64_t ny = Read_Block(messages, patterns.Y, p, it.NPTS);
  // The sigmas are looked for only after a complete intensity block. If 50 points are expected and
  // the file ends after 30 sigmas, 30 points are kept; if it ends among the intensities, none are.
  const std::int64_t ns = ny == it.NPTS ? Read_Block(messages, patterns.VAR, p, it.NPTS) : 0;
  // A file that ends inside the blocks keeps the points that have an intensity and a sigma.
  it.NPTS = static_cast<std::int32_t>(std::min(ny, ns));
  double s = 0.0;
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    patterns.VAR(i, p) *= patterns.VAR(i, p);
    patterns.IWW(i, p) = 1;
    On_Grid(model, patterns, p, i);
    // The floor of 0.001 serves the division only; the stored intensity keeps its value, even zero
    // or negative.
    s += patterns.VAR(i, p) / std::max(patterns.Y(i, p), 0.001f);
  }
  it.VAR_RATIO = it.NPTS > 0 ? static_cast<float>(s / it.NPTS) : 1.0f;
  Write_DATT(model, p, pattern_input.DATT_INDEX);
}

// Brings counts taken for different times to one common time, the mean of all of them. This needs
// two passes, since the mean is known only after every time has been added up.
void Read_Variable_Time(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p) {
  auto& it = Items(model, p);
  Listing(" -> Heading of input data:");
  Listing("");
  std::string line;
  Line_Or_Stop(messages, line);
  Read_Tsamp(model, line, p);
  Listing("   -> " + orvl::Trim_Text(line));
  for (int k = 0; k < 3; ++k) {
    Line_Or_Stop(messages, line);
    Listing("   -> " + orvl::Trim_Text(line));
  }
  Read_Range(limits, model, messages, p, 1.5f);
  Listing_Fmt("(a,3f10.4,i8)", "   -> THMIN,STEP,THMAX, NPTS: ", it.Thmin, it.Step, it.Thmax, it.NPTS);
  // BK is borrowed to hold the counting times, five pairs of time and counts to a record.
  const auto pairs = Pairs(patterns.BK, patterns.Y, p, 1, it.NPTS);
  Must_Read(messages, Read_Records("(5(f6.0,f10.0))", pairs));
  double total = 0.0;
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    // Each count is divided by its time in the second pass, so a zero or negative time stops the
    // run here.
    if (patterns.BK(i, p) < 1.0e-6f) Stop_In_File(messages, " Zero time in *.DAT ");
    On_Grid(model, patterns, p, i);
    total += patterns.BK(i, p);
  }
  const auto mean = static_cast<float>(total / it.NPTS);
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    // Times of 10 and 30 have a mean of 20, so counts of 100 and 300 both become 200: the same
    // rate gives the same intensity.
    patterns.Y(i, p) = mean * patterns.Y(i, p) / patterns.BK(i, p);
    patterns.VAR(i, p) = patterns.Y(i, p);
    // The times are no longer needed, and left in place they would stand as values of BK.
    patterns.BK(i, p) = 0.0f;
  }
  Listing_Fmt("(a,a,f10.4)", " => Variable time data collection,", " Normalizing Time: ", mean);
}

}  // namespace ks::pattern_detail
