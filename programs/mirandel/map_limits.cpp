// map_limits.cpp
// Limits of the map and layer sums of the map view.
#include "programs/mirandel/map_limits.hpp"

#include <algorithm>
#include <cmath>

#include "kit/dialogs.hpp"
#include "kit/resources.hpp"
#include "programs/mirandel/isosurface.hpp"
#include "programs/mirandel/map_data.hpp"
#include "programs/mirandel/map_view.hpp"
#include "programs/mirandel/mirandel_ids.hpp"
#include "kit/program_messages.hpp"

namespace mv {

// Sets the box of the map that the sections show and the layer sum drawn in place of a single
// layer, each from a modal dialog that comes back until its numbers pass or the user leaves it.
// Accepted values go into the shared map and view state before the redraw that reads them; new
// limits also rebuild the box. Opening the limits for a section drops a running sum and returns to
// layer 1. The typed ends of a sum are folded into the unit cell as one or two intervals, or
// refused with a message.
Sum_Intervals Layer_Sum_Intervals(float f, float t) {
  Sum_Intervals r;
  auto frac = [](float x) { return x - std::floor(x); };
  if (f >= 0.0f && t >= 0.0f) {
    // Ends that both lie beyond 1 drop their whole cell, so 1.2 and 1.6 become 0.2 and 0.6.
    if (f > 1.0f && t > 1.0f) f = frac(f), t = frac(t);
    const float lo = std::min(f, t), hi = std::max(f, t);
    if (hi <= 1.0f) {
      r.count = 1;
      r.from[0] = lo, r.to[0] = hi;
    } else {
      // A range across 1 wraps into the next cell: 0.8 to 1.3 gives 0.8 to 1 and 0 to 0.3.
      r.count = 2;
      r.from = {lo, 0.0f};
      r.to = {1.0f, hi - std::floor(hi)};
    }
  } else if (f < 0.0f && t < 0.0f) {
    r.count = 1;
    r.from[0] = std::min(f, t) + 1.0f;
    r.to[0] = std::max(f, t) + 1.0f;
  } else {
    const float lo = std::min(f, t), hi = std::max(f, t);
    if (hi - lo > 2.0f) {
      r.error = "Interval exceedes 2 units";
    } else if (hi > 1.0f) {
      r.error = "Upper conditions exceedes the unit";
    } else {
      // A range across 0 has its negative part moved up by one cell: -0.2 to 0.3 gives 0 to 0.3
      // and 0.8 to 1.
      r.count = 2;
      r.from = {0.0f, lo + 1.0f};
      r.to = {hi, 1.0f};
    }
  }
  return r;
}

void Limits_Dialog(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  if (g.view_mode == 4) {
    Isosurface_Box_Dialog(m);
    return;
  }
  g.layer_x = g.layer_y = g.layer_z = 1;
  g.sum_on = false;
  g.sum_count = 1;
  if (!kit::Load_Dialog(Limits_Dialog_Id)) return;
  Map_Data& map = m.map;
  std::array<float*, 6> ends = {&map.x_range[0], &map.x_range[1], &map.y_range[0],
                                &map.y_range[1], &map.z_range[0], &map.z_range[1]};
  for (std::size_t k = 0; k < 6; ++k) kit::Put_Real(Limit_Fields[k], *ends[k], "F8.3");
  for (;;) {
    const int32_t answer = kit::Show_Modal(Limits_Dialog_Id);
    kit::Select_Dialog(Limits_Dialog_Id);
    if (answer != kit::Id_Ok) break;
    std::array<float, 6> v{};
    bool ok = true;
    // Get_Real stands first in the chain so that every field is read even after one has failed.
    for (std::size_t k = 0; k < 6; ++k) ok = kit::Get_Real(Limit_Fields[k], v[k]) && std::isfinite(v[k]) && ok;
    if (!ok) continue;
    for (std::size_t k = 0; k < 6; ++k) *ends[k] = v[k];
    const auto& e = map.rho.Extent;
    for (int a = 0; a < 3; ++a) {
      // The step spreads the range over the grid count of its axis: 0 to 0.5 over 50 points gives
      // 0.01. A step of 1e-4 or less, as from equal ends, becomes 1.
      const float s = e[a] > 0 ? std::fabs(v[2 * a + 1] - v[2 * a]) / static_cast<float>(e[a]) : 1.0f;
      map.step[a] = s <= 1e-4f ? 1.0f : s;
    }
    Build_Map_Box(m);
    break;
  }
  kit::Unload_Dialog(Limits_Dialog_Id);
  Redraw_View(m);
}

void Add_Layers_Dialog(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  g.sum_from = g.sum_to = {0.0f, 0.0f};
  if (!kit::Load_Dialog(Layers_Dialog_Id)) return;
  kit::Put_Real(Sum_From_Field, 0.0, "F6.4");
  kit::Put_Real(Sum_To_Field, 1.0, "F6.4");
  kit::Put_Radio(g.sum_positive ? Sum_Positive_Radio : g.sum_negative ? Sum_Negative_Radio : Sum_All_Radio);
  for (;;) {
    const int32_t answer = kit::Show_Modal(Layers_Dialog_Id);
    kit::Select_Dialog(Layers_Dialog_Id);
    if (answer != kit::Id_Ok) {
      kit::Unload_Dialog(Layers_Dialog_Id);
      g.sum_count = 1;
      g.sum_on = false;
      return;
    }
    float f = 0.0f, t = 0.0f;
    // The range tests are negated comparisons, so a NaN fails them too and the dialog is shown
    // again.
    if (!kit::Get_Real(Sum_From_Field, f) || !kit::Get_Real(Sum_To_Field, t) || !(f >= -1.0f && f <= 1.999f) ||
        !(t >= -1.0f && t <= 1.999f))
      continue;
    const int32_t radio = kit::Get_Radio(Sum_All_Radio);
    g.sum_all = radio != Sum_Positive_Radio && radio != Sum_Negative_Radio;
    g.sum_positive = radio == Sum_Positive_Radio;
    g.sum_negative = radio == Sum_Negative_Radio;
    g.sum_from_typed = f;
    g.sum_to_typed = t;
    break;
  }
  kit::Unload_Dialog(Layers_Dialog_Id);
  const Sum_Intervals r = Layer_Sum_Intervals(g.sum_from_typed, g.sum_to_typed);
  if (!r.error.empty()) {
    // A refused range leaves the single layer shown, not a sum of emptied intervals.
    g.sum_on = false;
    g.sum_count = 1;
    kit::Error_Message(r.error);
    Redraw_View(m);
    return;
  }
  g.sum_on = true;
  g.sum_count = r.count;
  g.sum_from = r.from;
  g.sum_to = r.to;
  Redraw_View(m);
}

}  // namespace mv
