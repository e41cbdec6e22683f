// Frames, axes with ticks and numbers, titles and legends of the presentation graphics.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/presentation.hpp"
#include "library/text/c_numbers.hpp"

namespace kit::pg {

namespace {
// Enough for any axis the plots draw, and a bound on the loop for any input.
constexpr int32_t Most_Ticks = 500;
}  // namespace

// Picks a round step of 1, 2 or 5 times a power of ten and lists its multiples inside the range. A
// non-finite limit gives an empty result, reversed limits are swapped. For 0 to 1 with 5 wanted,
// the raw step is 0.2, so the ticks run 0, 0.2 up to 1.0 with one decimal.
Ticks_Type Nice_Ticks(double lo, double hi, int32_t wanted) {
  Ticks_Type ticks;
  if (!std::isfinite(lo) || !std::isfinite(hi)) return ticks;
  if (lo > hi) std::swap(lo, hi);
  wanted = std::clamp(wanted, 1, 50);
  // Halves keep the width finite for ranges near the largest double.
  double half = 0.5 * hi - 0.5 * lo;
  // A range of no real width is opened round its middle: 20 to 20 becomes 19 to 21, and 0 to 0
  // becomes -1 to 1. The negated comparison keeps the logarithm below away from a zero width.
  if (!(half > 1e-12 * std::max(std::fabs(lo), std::fabs(hi))) || half < 1e-300) {
    const double around = 0.5 * lo + 0.5 * hi;
    half = around == 0.0 ? 1.0 : 0.05 * std::fabs(around);
    lo = around - half;
    hi = around + half;
  }
  // Dividing before doubling delays overflow for huge ranges. If the step still becomes infinite
  // or zero, the check after the loop returns no ticks.
  const double raw = 2.0 * (half / wanted);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = 10.0 * power;
  for (double m : {1.0, 2.0, 5.0}) {
    // The small tolerance lets a raw step that rounding put just above a round number still take
    // that number instead of the next larger one.
    if (m * power >= raw * (1.0 - 1e-9)) {
      step = m * power;
      break;
    }
  }
  if (!std::isfinite(step) || step <= 0.0) return ticks;
  ticks.Step = step;
  // Ticks are counted as whole multiples of the step, so errors do not add up along the axis. The
  // 1e-9 keeps end ticks that division puts just outside: 0.3 / 0.1 comes out slightly below 3,
  // and a bare floor would lose that tick.
  const double first = std::ceil(lo / step - 1e-9);
  const double last = std::floor(hi / step + 1e-9);
  for (double k = first; k <= last && static_cast<int32_t>(ticks.Values.size()) < Most_Ticks; k += 1.0) {
    const double v = k * step;
    // With lo at 0 the ceil above yields -0.0; this stores a plain zero instead.
    ticks.Values.push_back(v == 0.0 ? 0.0 : v);
  }
  // A step of 0.05 has a logarithm of about -1.3, floored to -2, hence two decimals. Steps of 1
  // and more need none.
  ticks.Decimals = std::max(0, -static_cast<int32_t>(std::floor(std::log10(step) + 1e-9)));
  return ticks;
}

// Refines Nice_Ticks for drawn axes: it looks for a step giving 5 to 10 labelled ticks and adds
// minor ticks between them. Where no step fits, the plain ticks come back without minor ones.
Ticks_Type Axis_Ticks(double lo, double hi, int32_t wanted) {
  const Ticks_Type plain = Nice_Ticks(lo, hi, wanted);
  if (plain.Values.empty()) return plain;
  if (lo > hi) std::swap(lo, hi);
  if (!(hi - lo > 1e-9 * std::max(std::fabs(lo), std::fabs(hi)))) {
    // A single value: over the range the plain ticks put round it.
    lo = plain.Values.front();
    hi = plain.Values.back();
  }
  // A width that overflows, or a single plain tick standing for both ends, leaves nothing to
  // search.
  if (!std::isfinite(hi - lo) || !(hi > lo)) return plain;
  // The wanted number counts intervals, and n intervals have n + 1 ticks, so the target lies
  // between 5 and 10.
  const int32_t target = std::clamp(wanted, 4, 9) + 1;
  // The step of the plain ticks and the decades round it hold every step worth trying.
  const double decade = std::pow(10.0, std::floor(std::log10(plain.Step) + 1e-9));
  struct Candidate {
    double Step = 0.0;
    int32_t Count = 0;
    bool Quarter = false;
  };
  std::vector<Candidate> found;
  for (double power : {decade / 100.0, decade / 10.0, decade, decade * 10.0}) {
    for (double m : {1.0, 2.0, 2.5, 5.0}) {
      const double step = m * power;
      if (!(step > 0.0) || !std::isfinite(step)) continue;
      const double first = std::ceil(lo / step - 1e-9), last = std::floor(hi / step + 1e-9);
      const double count = last - first + 1.0;
      // The count is tested as a double first, so the cast only sees values from 5 to 10.
      if (count >= 5.0 && count <= 10.0) found.push_back({step, static_cast<int32_t>(count), m == 2.5});
    }
  }
  if (found.empty()) return plain;
  // Steps of 2.5 are a last resort. From 1 to 23 a step of 2 gives 11 ticks and a step of 5 gives
  // 4, so 2.5 with its 9 ticks is taken.
  const bool plain_step = std::any_of(found.begin(), found.end(), [](const Candidate& c) { return !c.Quarter; });
  const Candidate* best = nullptr;
  for (const Candidate& c : found) {
    if (plain_step && c.Quarter) continue;
    // The count nearest the target wins, and on a tie the coarser step. For 0 to 100 with 5 wanted
    // the target is 6, which a step of 20 meets exactly.
    if (!best || std::abs(c.Count - target) < std::abs(best->Count - target) ||
        (std::abs(c.Count - target) == std::abs(best->Count - target) && c.Step > best->Step))
      best = &c;
  }
  Ticks_Type ticks;
  ticks.Step = best->Step;
  const double first = std::ceil(lo / ticks.Step - 1e-9), last = std::floor(hi / ticks.Step + 1e-9);
  for (double k = first; k <= last; k += 1.0) {
    const double v = k * ticks.Step;
    ticks.Values.push_back(v == 0.0 ? 0.0 : v);
  }
  // A step of 2.5 needs one decimal more than its power of ten.
  const double mantissa = ticks.Step / std::pow(10.0, std::floor(std::log10(ticks.Step) + 1e-9));
  // The extra decimal is added before the cut at zero: 0.25 gets two decimals and 2.5 one, while
  // 25 gets -1 + 1 = 0.
  ticks.Decimals = std::max(0, -static_cast<int32_t>(std::floor(std::log10(ticks.Step) + 1e-9)) +
                                   (best->Quarter ? 1 : 0));
  // Four parts turn a step of 2 into minor steps of 0.5; five parts turn 1, 2.5 and 5 into 0.2,
  // 0.5 and 1.
  const int32_t parts = std::fabs(mantissa - 2.0) < 1e-6 ? 4 : 5;
  ticks.Minor_Step = ticks.Step / parts;
  // Counted from the ends of the range, not from the first label, so minor ticks also fill the
  // stretches outside the outer labels.
  const double minor_first = std::ceil(lo / ticks.Minor_Step - 1e-9);
  const double minor_last = std::floor(hi / ticks.Minor_Step + 1e-9);
  for (double k = minor_first; k <= minor_last && ticks.Minor.size() < static_cast<std::size_t>(Most_Ticks); k += 1.0) {
    // Every parts-th minor tick is a labelled one.
    const double r = std::fmod(std::fabs(k), static_cast<double>(parts));
    if (r < 0.5 || r > parts - 0.5) continue;
    ticks.Minor.push_back(k * ticks.Minor_Step);
  }
  return ticks;
}

// Non-finite values give an empty text. Callers pass the Decimals of the whole axis so that its
// numbers line up.
std::string Tick_Label(double value, int32_t decimals, Number_Format format) {
  if (!std::isfinite(value)) return "";
  if (value == 0.0) value = 0.0;  // no "-0"
  const double a = std::fabs(value);
  const bool exponential =
      format == Number_Format::Exponential ||
      (format == Number_Format::Automatic && a != 0.0 && (a >= 1e6 || a < 1e-4));
  if (exponential) return orvl::C_Real_Text(value, 'e', std::clamp(decimals > 0 ? 2 : 1, 0, 6));
  return orvl::C_Real_Text(value, 'f', std::clamp(decimals, 0, 12));
}

void Draw_Frame(const Frame_Type& frame) {
  Set_Area(frame.X1, frame.Y1, frame.X2, frame.Y2);
  Set_Units(frame.Xmin, frame.Ymin, frame.Xmax, frame.Ymax);
  // Numbers, titles and legends lie outside the area, so clipping must be off here. It is still
  // off on return.
  Set_Clipping(false);
  Set_Colour(frame.Colour);
  Set_Line_Style(Line_Style::Solid);
  Set_Line_Width(1.0);
  if (frame.Draw_Box) {
    Set_Fill(Fill_Kind::Hollow);
    Rectangle(frame.Xmin, frame.Ymin, frame.Xmax, frame.Ymax);
  }
  // The differences keep their sign, so with reversed limits the ticks still point inwards and the
  // gaps outwards.
  const double dx = frame.Xmax - frame.Xmin;
  const double dy = frame.Ymax - frame.Ymin;
  const double tick_x = 0.015 * dy;  // tick lengths: 1.5 % of the other side
  const double tick_y = 0.015 * dx;
  // The numbers' height (a fraction of the area) in user units.
  const double number_h = frame.Number_Style.Height * dy;

  Text_Style_Type style = frame.Number_Style;
  style.Align = Text_Align::Centre;
  Set_Text_Style(style);
  const Ticks_Type xt = Axis_Ticks(frame.Xmin, frame.Xmax, frame.Wanted_Ticks);
  const bool bottom = frame.X_Axis == Axis_Position::Bottom_Left || frame.X_Axis == Axis_Position::Both;
  const bool top = frame.X_Axis == Axis_Position::Top_Right || frame.X_Axis == Axis_Position::Both;
  // Minor ticks are half as long as the labelled ones.
  for (double v : xt.Minor) {
    if (bottom) Line(v, frame.Ymin, v, frame.Ymin + 0.5 * tick_x);
    if (top) Line(v, frame.Ymax, v, frame.Ymax - 0.5 * tick_x);
  }
  for (double v : xt.Values) {
    if (bottom) {
      Line(v, frame.Ymin, v, frame.Ymin + tick_x);
      // One number height more than the 0.6 used above the top edge, which makes room for the text
      // itself under the frame.
      Text(v, frame.Ymin - 1.6 * number_h, Tick_Label(v, xt.Decimals, frame.Format));
    }
    if (top) {
      Line(v, frame.Ymax, v, frame.Ymax - tick_x);
      Text(v, frame.Ymax + 0.6 * number_h, Tick_Label(v, xt.Decimals, frame.Format));
    }
  }
  const Ticks_Type yt = Axis_Ticks(frame.Ymin, frame.Ymax, frame.Wanted_Ticks);
  const bool left = frame.Y_Axis == Axis_Position::Bottom_Left || frame.Y_Axis == Axis_Position::Both;
  const bool right = frame.Y_Axis == Axis_Position::Top_Right || frame.Y_Axis == Axis_Position::Both;
  for (double v : yt.Minor) {
    if (left) Line(frame.Xmin, v, frame.Xmin + 0.5 * tick_y, v);
    if (right) Line(frame.Xmax, v, frame.Xmax - 0.5 * tick_y, v);
  }
  const double gap = 0.6 * frame.Number_Style.Width * dx;
  for (double v : yt.Values) {
    if (left) {
      // The alignment is set for each number because with both axes drawn the two sides alternate
      // within the loop.
      style.Align = Text_Align::Right;
      Set_Text_Style(style);
      Line(frame.Xmin, v, frame.Xmin + tick_y, v);
      Text(frame.Xmin - gap, v - 0.4 * number_h, Tick_Label(v, yt.Decimals, frame.Format));
    }
    if (right) {
      style.Align = Text_Align::Left;
      Set_Text_Style(style);
      Line(frame.Xmax, v, frame.Xmax - tick_y, v);
      Text(frame.Xmax + gap, v - 0.4 * number_h, Tick_Label(v, yt.Decimals, frame.Format));
    }
  }
  if (!frame.Title.empty()) {
    Text_Style_Type t = frame.Title_Style;
    t.Align = Text_Align::Centre;
    Set_Text_Style(t);
    // Numbers along the top take up the space next to the frame, so the title then moves from 0.8
    // to 2.2 number heights.
    Text(0.5 * (frame.Xmin + frame.Xmax), frame.Ymax + (top ? 2.2 : 0.8) * number_h + 0.4 * t.Height * dy,
         frame.Title);
  }
  if (!frame.X_Legend.empty()) {
    Text_Style_Type t = frame.Legend_Style;
    t.Align = Text_Align::Centre;
    Set_Text_Style(t);
    Text(0.5 * (frame.Xmin + frame.Xmax), frame.Ymin - 2.0 * number_h - 1.2 * t.Height * dy, frame.X_Legend);
  }
  if (!frame.Y_Legend.empty()) {
    Text_Style_Type t = frame.Legend_Style;
    t.Align = Text_Align::Centre;
    t.Direction = Text_Direction::Up;
    Set_Text_Style(t);
    // Clear of the widest y number.
    size_t widest = 1;
    for (double v : yt.Values) widest = std::max(widest, Tick_Label(v, yt.Decimals, frame.Format).size());
    // Number_Style.Width is the width of one character as a fraction of the area. A widest label
    // of three characters puts the legend 0.6 + 3 + 1.5 = 5.1 characters left of the frame.
    Text(frame.Xmin - gap - (static_cast<double>(widest) + 1.5) * frame.Number_Style.Width * dx,
         0.5 * (frame.Ymin + frame.Ymax), frame.Y_Legend);
  }
  Reset_Text_Style();
}

}  // namespace kit::pg
