// reflection_search.cpp
// The reflection marks under the pointer: the search of the PRF profile's marks and of
// the reflection generator's, the rule that tells when the shown labels must change, and
// the highlight of the pointed marks with their label box, drawn over the restored picture.
#include <algorithm>

#include "kit/graphics.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/engine/mouse_behavior.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

// Maps the plot area to the present limits, so that later drawing calls can take abscissa and
// intensity values instead of window units.
void Plot_Units(const Zorvek_Type& z) {
  const Plot_Limits_Type& l = z.Limits;
  const auto& a = l.PlotArea;
  kit::Set_Area(a[0], a[1], a[2], a[3]);
  kit::Set_Units(l.XminPlot, l.YminPlot, l.XmaxPlot, l.YmaxPlot);
}

// Goes to the main window only while that exists; otherwise the present target stays in use. It
// leaves plot units and a thick pen behind, so each call must be closed by Highlight_End.
void Highlight_Begin(const Zorvek_Type& z, int32_t colour, double width) {
  if (kit::Window_Exists(kit::Main_Window)) kit::Draw_On_Window(kit::Main_Window);
  kit::Set_Colour(colour);
  kit::Set_Line_Width(width);
  kit::Set_Line_Style(kit::Line_Style::Solid);
  Plot_Units(z);
}

void Highlight_End(const Zorvek_Type& z) {
  Whole_Window_Units(z);
  kit::Set_Line_Width(1.0);
}

}  // namespace

// Compares the new hits with those of the last call and sets at most one of the two flags. The
// lists are filled with zeros past their count, which makes growth visible: {4} after {4, 5} is no
// change, but {4, 5} after {4} compares 5 with 0 and is one.
void Update_Pointed_Set(Refl_Search_Type& s, int32_t count, const std::array<int32_t, Max_Pointed>& list,
                        bool& changed, bool& cleared) {
  changed = cleared = false;
  if (!s.previous_non_empty) {
    if (count > 0) {
      changed = true;
      s.previous_non_empty = true;
      s.previous = list;
    } else {
      s.previous.fill(0);
    }
  } else if (count == 0) {
    cleared = true;
    s.previous_non_empty = false;
    s.previous.fill(0);
  } else {
    // Only the first entries count: a leading part of the previous set is no change.
    changed = !std::equal(list.begin(), list.begin() + count, s.previous.begin());
    // Stored even without a change, so the next comparison is with the latest hits and not with
    // the last ones reported.
    s.previous = list;
  }
  s.list = list;
  s.count = count;
}

void Search_PRF_Refl(Zorvek_Type& z, float x, float y, bool& changed, bool& cleared, int32_t& count,
                     std::array<int32_t, Max_Pointed>& list) {
  const int32_t slot = z.Store.Main_PRF_Slot;
  if (slot < 1) throw Zorvek_Fault("Fault: /vkz_win_root/ ProfilePRFactive=0");
  if (slot > z.Store.N_Profiles) throw Zorvek_Fault("Fault: /vkz_win_root/ ProfilePRFactive>nperfiles");
  const Profile_Info_Type& info = Slot_Info(z.Store, slot);
  const Plot_Limits_Type& l = z.Limits;
  // The tolerance is 2 % of the shown range: with limits 10 and 110 it is 2 on the abscissa, and
  // it shrinks as the user zooms in.
  const float t = (l.XmaxPlot - l.XminPlot) * 0.02f;
  // Both counts are held to what the arrays can contain, since they serve as an index and a loop
  // bound below.
  const int32_t rows = std::clamp(l.NphasePRF, 0, Max_Phases);
  const int32_t n = std::clamp(info.n_reflections, 0, static_cast<int32_t>(info.refl_position.size()));
  list.fill(0);
  count = 0;
  // The test of rows must come before the height test, which reads the entry rows - 1. The band
  // runs from the bottom of the last phase row to the top of the first.
  if (n >= 1 && rows >= 1 && l.XminPlot <= x && x <= l.XmaxPlot &&
      l.YbaseRefl + l.ReflMarkBottom[static_cast<std::size_t>(rows - 1)] <= y && y <= l.YbaseRefl + l.ReflMarkTop[0])
    count = Pointed_Entries(info.refl_position, n, x, t, [](int32_t) { return true; }, list);
  // Called with an empty list too, for that is how leaving the marks becomes known as cleared.
  Update_Pointed_Set(z.Mouse.PRF_Search, count, list, changed, cleared);
}

void Search_HKLGen_Refl(Zorvek_Type& z, float x, float y, bool& changed, bool& cleared, int32_t& count,
                        std::array<int32_t, Max_Pointed>& list) {
  const Plot_Limits_Type& l = z.Limits;
  const std::vector<HKLGen_Refl_Type>& r = z.Plot.HKLGen_Refl;
  const int32_t n = std::clamp(z.Plot.HKLGen_NRefl, 0, static_cast<int32_t>(r.size()));
  const float t = (l.XmaxPlot - l.XminPlot) * 0.01f;
  list.fill(0);
  count = 0;
  if (l.XminPlot <= x && x <= l.XmaxPlot && l.YminPlot <= y && y <= l.YmaxPlot) {
    // The pointer must be below the top of the mark, which rises from the plot's bottom.
    for (int32_t k = 1; k <= n && count < Max_Pointed; ++k) {
      const HKLGen_Refl_Type& e = r[static_cast<std::size_t>(k - 1)];
      // Entries are numbered from 1, leaving 0 for an unused place. Both abscissa limits are
      // exclusive, and once the list is full the later marks are dropped.
      if (x - t < e.x && e.x < x + t && y < e.top) list[static_cast<std::size_t>(count++)] = k;
    }
  }
  Update_Pointed_Set(z.Mouse.HKLGen_Search, count, list, changed, cleared);
}

void Highlight_PRF_Reflections(Zorvek_Type& z, int32_t n, const std::array<int32_t, Max_Pointed>& list) {
  // Having no PRF slot simply means nothing to draw here, while Search_PRF_Refl throws in that
  // case.
  if (n <= 0 || z.Store.Main_PRF_Slot < 1) return;
  const Profile_Info_Type& info = Slot_Info(z.Store, z.Store.Main_PRF_Slot);
  const Plot_Limits_Type& l = z.Limits;
  Highlight_Begin(z, RGB(255, 0, 0), 3.0);
  for (int32_t i = 0; i < std::min(n, Max_Pointed); ++i) {
    // An unused entry 0 becomes a huge unsigned index, so the range test on the next line skips it
    // as well.
    const std::size_t r = static_cast<std::size_t>(list[static_cast<std::size_t>(i)] - 1);
    if (r >= info.refl_position.size() || r >= info.refl_phase.size()) continue;
    // The phase chooses the row of the mark; a phase number out of range is drawn in the nearest
    // valid row.
    const std::size_t p = static_cast<std::size_t>(std::clamp(info.refl_phase[r], 1, Max_Phases) - 1);
    kit::Line(info.refl_position[r], l.YbaseRefl + l.ReflMarkTop[p], info.refl_position[r],
              l.YbaseRefl + l.ReflMarkBottom[p]);
  }
  Highlight_End(z);
}

void Highlight_HKLGen_Reflections(Zorvek_Type& z, int32_t n, const std::array<int32_t, Max_Pointed>& list) {
  if (n <= 0) return;
  const std::vector<HKLGen_Refl_Type>& r = z.Plot.HKLGen_Refl;
  Highlight_Begin(z, RGB(255, 0, 255), 3.0);
  for (int32_t i = 0; i < std::min(n, Max_Pointed); ++i) {
    const std::size_t k = static_cast<std::size_t>(list[static_cast<std::size_t>(i)] - 1);
    if (k < r.size()) kit::Line(r[k].x, z.Limits.YminPlot, r[k].x, r[k].top);
  }
  Highlight_End(z);
}

void Show_Text_Box(Zorvek_Type& z, float x, float y, int32_t n, int32_t w, const std::vector<std::string>& lines) {
  if (n <= 0 || w <= 0) return;
  const auto& u = z.Limits.WinUnits;
  // The plot units must be set before the conversion, because x and y are given in abscissa and
  // intensity values.
  Plot_Units(z);
  const kit::Point_Type g = kit::User_To_Graphics(x, y);
  double px = u[0] + g.X * (u[1] - u[0]), py = u[2] + g.Y * (u[3] - u[2]);
  // Ten window units a character and twenty a line; a box that would leave the window
  // moves back by half of it.
  const double bw = 10.0 * w, bh = 20.0 * n;
  // In a window 1000 units wide, a box of 20 characters at 900 would end at 1100, so it starts at
  // 400 instead.
  if (px + bw > u[1]) px -= (u[1] - u[0]) / 2.0;
  if (py + bh > u[3]) py -= (u[3] - u[2]) / 2.0;
  Whole_Window_Units(z);
  kit::Set_Fill(kit::Fill_Kind::Solid);
  kit::Set_Colour(RGB(220, 220, 220));
  kit::Rectangle(px, py, px + bw, py + bh);
  kit::Set_Line_Width(1.0);
  // Black on two sides and white on the other two give the box a raised look.
  kit::Set_Colour(RGB(0, 0, 0));
  kit::Line(px, py, px + bw, py);
  kit::Line(px + bw, py, px + bw, py + bh);
  kit::Set_Colour(RGB(255, 255, 255));
  kit::Line(px, py, px, py + bh);
  kit::Line(px, py + bh, px + bw, py + bh);
  const auto frac = [&](double v, int axis) {
    return axis == 0 ? (v - u[0]) / (u[1] - u[0]) : (v - u[2]) / (u[3] - u[2]);
  };
  kit::Set_Area(frac(px, 0), frac(py, 1), frac(px + bw, 0), frac(py + bh, 1));
  // One unit is now one character across and one line up, so line i is placed at i - 0.5 whatever
  // the size of the box.
  kit::Set_Units(0.0, 0.0, w, n);
  kit::Text_Style_Type style;
  style.Font = 101;
  style.Width = 0.9 / w;
  style.Height = 0.7 / n;
  style.Align = kit::Text_Align::Left;
  kit::Set_Text_Style(style);
  kit::Set_Colour(RGB(0, 0, 0));
  for (int32_t i = 1; i <= n && static_cast<std::size_t>(i) <= lines.size(); ++i)
    kit::Text(0.5, i - 0.5, orvl::Trim_Text(lines[static_cast<std::size_t>(i - 1)]));
  kit::Reset_Text_Style();
  Whole_Window_Units(z);
}

}  // namespace zv
