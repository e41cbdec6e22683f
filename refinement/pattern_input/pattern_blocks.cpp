// pattern_blocks.cpp
// Layouts with a short range heading followed by blocks of fixed-column records: the
// synchrotron layouts (one of intensity and sigma records, one of monitor-corrected blocks),
// the general two-axis layout, the layout of an intensity and a sigma block and the
// variable-counting-time layout.
#include <algorithm>
#include <cmath>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/pattern_input/pattern_input_internal.hpp"

namespace ks::pattern_detail {

namespace {

void Read_Range(Run_Type& run, std::int32_t p, float add) {
  auto& it = Items(run.Store, p);
  float a = 0.0f, b = 0.0f, c = 0.0f;
  auto t = orvl::Fortran_Targets(a, b, c);
  if (Read_List(t) != orvl::Iostat_OK) Instr_Error(run.Messages);
  it.NPTS = Points_Of_Range(run, a, b, c, add);
  it.Thmin = a;
  it.Step = b;
  it.Thmax = c;
}

void Must_Read(Messages_Type& messages, int status) {
  if (status != orvl::Iostat_OK) Instr_Error(messages);
}

void Line_Or_Stop(Messages_Type& messages, std::string& line) {
  if (!Next_Line(line)) Instr_Error(messages);
}

void On_Grid(Store_Type& store, std::int32_t p, std::int64_t i) {
  store.TXV(i, p) = Items(store, p).Thmin + static_cast<float>(i - 1) * Items(store, p).Step;
}

}  // namespace

void Read_Synchrotron(Run_Type& run, std::int32_t p) {
  auto& it = Items(run.Store, p);
  std::string line;
  do Line_Or_Stop(run.Messages, line);
  while (!line.empty() && line[0] == '!');
  float a = 0.0f, b = 0.0f, c = 0.0f;
  if (orvl::List_Read(line, a, b, c) != orvl::Iostat_OK) Instr_Error(run.Messages);
  it.NPTS = Points_Of_Range(run, a, b, c, 1.5f);
  it.Thmin = a;
  it.Step = b;
  it.Thmax = c;
  for (std::int32_t i = 1; i <= it.NPTS; i += 10) {
    const std::int32_t k = std::min(10, it.NPTS - i + 1);
    Must_Read(run.Messages, Read_Fmt("(10f8.0)", Column(run.Store.Y, p, i, k)));
    Must_Read(run.Messages, Read_Fmt("(10f8.1)", Column(run.Store.VAR, p, i, k)));
  }
  // A first intensity of zero would make the ratio of the first point undefined: it
  // becomes 1.0, as small counts do in the other layouts.
  if (run.Store.Y(1, p) < 1.0e-5f) run.Store.Y(1, p) = 1.0f;
  run.Store.VAR(1, p) *= run.Store.VAR(1, p);
  run.Store.TXV(1, p) = it.Thmin;
  double s = run.Store.VAR(1, p) / run.Store.Y(1, p);
  for (std::int32_t i = 2; i <= it.NPTS; ++i) {
    float sigma = run.Store.VAR(i, p);
    if (sigma < 1.0e-5f) sigma = 1.0f;
    if (run.Store.Y(i, p) < 1.0e-5f) run.Store.Y(i, p) = run.Store.Y(i - 1, p);
    run.Store.VAR(i, p) = sigma * sigma;
    On_Grid(run.Store, p, i);
    s += run.Store.VAR(i, p) / run.Store.Y(i, p);
  }
  it.VAR_RATIO = static_cast<float>(s / it.NPTS);
  Write_DATT(run.Store, p, run.Pattern_Input.DATT_INDEX);
}

void Read_Synchrotron_Blocks(Run_Type& run, std::int32_t p) {
  auto& it = Items(run.Store, p);
  std::string date, title;
  Must_Read(run.Messages, Read_Fmt("(a5,a56)", orvl::Fixed(date, 5), orvl::Fixed(title, 56)));
  Listing_Fmt("(a56)", title);
  std::int32_t blocks = 0;
  float m0 = 0.0f, unused = 0.0f;
  Must_Read(run.Messages, Read_Fmt("(i8,f8.0,f10.0)", blocks, m0, unused));
  constexpr float tau = 2.4621e-6f;
  it.NPTS = 0;
  double s = 0.0;
  const bool early = date == "OCT85" || date == "FEB86";
  const bool late = date == "AUG86";
  for (std::int32_t b = 1; b <= blocks; ++b) {
    std::array<float, 6> h{};
    Must_Read(run.Messages, Read_Fmt("(6f8.0)", h));
    const float start = h[0], step = h[1], end = h[2], t = h[3], mb = h[4], rb = h[5];
    std::int32_t n = Points_Of_Range(run, start, step, end, 1.5f);
    it.Step = step;
    if (b == 1) it.Thmin = start;
    if (b == blocks) it.Thmax = end;
    if (b > 1) {
      Check_Points(run, static_cast<std::int64_t>(it.NPTS) + n);
      const auto pairs = Pairs(run.Store.Y, run.Store.VAR, p, it.NPTS + 1, n);
      Must_Read(run.Messages, Read_Records("(24x,f7.0,1x,f7.0)", pairs));
      n -= 1;
    }
    Check_Points(run, static_cast<std::int64_t>(it.NPTS) + n);
    if (!early && !late) {
      // The points of the block keep what they held.
      Listing("     When was this data taken. OCT85,FEB86 or AUG86 ?");
      it.NPTS += n;
      continue;
    }
    if (n > 0) {
      const auto pairs = Pairs(run.Store.Y, run.Store.VAR, p, it.NPTS + 1, n);
      Must_Read(run.Messages, Read_Records(early ? "(24x,f7.0,1x,f7.0)" : "(51x,f10.0,1x,f10.0)", pairs));
    }
    for (std::int32_t j = it.NPTS + 1; j <= it.NPTS + n; ++j) {
      On_Grid(run.Store, p, j);
      const float counts = run.Store.Y(j, p), monitor = run.Store.VAR(j, p);
      const float c = counts / t;
      const float f = 1.0f - tau * c;
      const float intensity = m0 * (c / f - rb) / (monitor - mb);
      const float w = (monitor - mb) / m0 * t * f;
      run.Store.Y(j, p) = std::fabs(intensity) < 0.01f ? 1.0f : intensity;
      run.Store.VAR(j, p) = counts / (w * w);
      s += run.Store.VAR(j, p) / run.Store.Y(j, p);
    }
    it.NPTS += n;
  }
  it.VAR_RATIO = it.NPTS > 0 ? static_cast<float>(s / it.NPTS) : 1.0f;
  Write_DATT(run.Store, p, run.Pattern_Input.DATT_INDEX);
}

void Read_Two_Axis(Run_Type& run, std::int32_t p) {
  auto& it = Items(run.Store, p);
  Listing(" -> Heading of input data:");
  Listing("");
  std::string line;
  for (int k = 0; k < 3; ++k) {
    Line_Or_Stop(run.Messages, line);
    Listing("   -> " + orvl::Trim_Text(line));
  }
  for (;;) {
    Line_Or_Stop(run.Messages, line);
    if (line.empty() || line[0] != '!') break;
    Listing("   -> " + orvl::Trim_Text(line));
  }
  std::int32_t n = 0, sigmas = 0;
  float tsamp = 0.0f, treg = 0.0f, cnorm = 0.0f, monitor = 0.0f;
  if (orvl::List_Read(line, n, tsamp, treg, sigmas, cnorm, monitor) != orvl::Iostat_OK || n < 0) Instr_Error(run.Messages);
  Check_Points(run, n);
  it.NPTS = n;
  it.TSAMP = tsamp;
  Listing_Fmt("(a,i5,a,2f8.2)", "   -> NPTS: ", n, " Temperature (Sample & Regul): ", tsamp, treg);
  {
    auto t = orvl::Fortran_Targets(it.Thmin, it.Step, it.Thmax);
    Must_Read(run.Messages, Read_List(t));
  }
  Listing_Fmt("(a,3f12.5,2f12.1)", "   -> THMIN,STEP,THMAX,MONITs: ", it.Thmin, it.Step, it.Thmax, cnorm, monitor);
  if (n > 0) {
    auto t = orvl::Fortran_Targets(Column(run.Store.Y, p, 1, n));
    Must_Read(run.Messages, Read_List(t));
  }
  if (sigmas != 0) {
    Listing("   -> Standard deviations of Yi read from file ");
    Listing("");
    if (n > 0) {
      auto t = orvl::Fortran_Targets(Column(run.Store.VAR, p, 1, n));
      Must_Read(run.Messages, Read_List(t));
    }
    double s = 0.0;
    for (std::int32_t i = 1; i <= n; ++i) {
      run.Store.VAR(i, p) *= run.Store.VAR(i, p);
      if (run.Store.Y(i, p) < 1.0e-4f) run.Store.Y(i, p) = 1.0e-4f;
      On_Grid(run.Store, p, i);
      if (run.Store.VAR(i, p) < 1.0e-6f) run.Store.VAR(i, p) = 1.0f;
      s += run.Store.VAR(i, p) / run.Store.Y(i, p);
    }
    it.VAR_RATIO = n > 0 ? static_cast<float>(s / n) : 1.0f;
  } else {
    if (cnorm > 1.0f && monitor > 1.0f) {
      it.VAR_RATIO = cnorm / monitor;
      Listing("   -> Standard deviations of Yi assumed SQRT(Yi*Cnorm/Monitor) ");
    } else {
      it.VAR_RATIO = 1.0f;
      Listing("   -> Standard deviations of Yi assumed SQRT(Yi) ");
    }
    for (std::int32_t i = 1; i <= n; ++i) {
      run.Store.VAR(i, p) = it.VAR_RATIO * run.Store.Y(i, p);
      On_Grid(run.Store, p, i);
    }
  }
  Write_DATT(run.Store, p, run.Pattern_Input.DATT_INDEX);
}

namespace {

// Reads `n` values, ten to a record, into a column; the end of the file ends the block.
// Returns the number of values read.
std::int64_t Read_Block(Messages_Type& messages, Work_Array<float, 2>& a, std::int32_t p, std::int32_t n) {
  std::int64_t done = 0;
  std::string line;
  while (done < n) {
    if (!Next_Line(line)) break;
    const std::int64_t k = std::min<std::int64_t>(10, n - done);
    if (orvl::Fortran_Read(line, "(10f8.0)", Column(a, p, done + 1, k)) != orvl::Iostat_OK) Instr_Error(messages);
    done += k;
  }
  return done;
}

}  // namespace

void Read_Intensity_Sigma_Blocks(Run_Type& run, std::int32_t p) {
  auto& it = Items(run.Store, p);
  Listing(" -> Heading of input data:");
  Listing("");
  std::string title, second;
  Line_Or_Stop(run.Messages, title);
  Read_Tsamp(run.Store, title, p);
  Line_Or_Stop(run.Messages, second);
  Listing("   -> " + orvl::Trim_Text(title));
  Listing("   -> " + orvl::Trim_Text(second));
  Listing("");
  Read_Range(run, p, 1.005f);
  if (it.NPTS < 20) Instr_Error(run.Messages);
  const std::int64_t ny = Read_Block(run.Messages, run.Store.Y, p, it.NPTS);
  const std::int64_t ns = ny == it.NPTS ? Read_Block(run.Messages, run.Store.VAR, p, it.NPTS) : 0;
  // A file that ends inside the blocks keeps the points that have an intensity and a sigma.
  it.NPTS = static_cast<std::int32_t>(std::min(ny, ns));
  double s = 0.0;
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    run.Store.VAR(i, p) *= run.Store.VAR(i, p);
    run.Store.IWW(i, p) = 1;
    On_Grid(run.Store, p, i);
    s += run.Store.VAR(i, p) / std::max(run.Store.Y(i, p), 0.001f);
  }
  it.VAR_RATIO = it.NPTS > 0 ? static_cast<float>(s / it.NPTS) : 1.0f;
  Write_DATT(run.Store, p, run.Pattern_Input.DATT_INDEX);
}

void Read_Variable_Time(Run_Type& run, std::int32_t p) {
  auto& it = Items(run.Store, p);
  Listing(" -> Heading of input data:");
  Listing("");
  std::string line;
  Line_Or_Stop(run.Messages, line);
  Read_Tsamp(run.Store, line, p);
  Listing("   -> " + orvl::Trim_Text(line));
  for (int k = 0; k < 3; ++k) {
    Line_Or_Stop(run.Messages, line);
    Listing("   -> " + orvl::Trim_Text(line));
  }
  Read_Range(run, p, 1.5f);
  Listing_Fmt("(a,3f10.4,i8)", "   -> THMIN,STEP,THMAX, NPTS: ", it.Thmin, it.Step, it.Thmax, it.NPTS);
  const auto pairs = Pairs(run.Store.BK, run.Store.Y, p, 1, it.NPTS);
  Must_Read(run.Messages, Read_Records("(5(f6.0,f10.0))", pairs));
  double total = 0.0;
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    if (run.Store.BK(i, p) < 1.0e-6f) Stop_In_File(run.Messages, " Zero time in *.DAT ");
    On_Grid(run.Store, p, i);
    total += run.Store.BK(i, p);
  }
  const auto mean = static_cast<float>(total / it.NPTS);
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    run.Store.Y(i, p) = mean * run.Store.Y(i, p) / run.Store.BK(i, p);
    run.Store.VAR(i, p) = run.Store.Y(i, p);
    run.Store.BK(i, p) = 0.0f;
  }
  Listing_Fmt("(a,a,f10.4)", " => Variable time data collection,", " Normalizing Time: ", mean);
}

}  // namespace ks::pattern_detail
