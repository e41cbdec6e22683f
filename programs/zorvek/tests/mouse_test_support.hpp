// Helpers of the tests of the mouse modes: profiles made in memory, pointer events at
// user coordinates of a known picture, and the message loop played over a script.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kit/backend.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/messages.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/engine/plot_graph2d.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/shell/hkl_generator.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv_test {

/// Profile slot k made from n points x0, x0 + step, ... with intensities f(x).
inline void Make_Profile(zv::Zorvek_Type& z, int32_t k, float x0, float step, int32_t n,
                         const std::function<float(float)>& f, const std::string& name = "") {
  orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z.Store, k);
  zv::Clear_Profile_Pattern(p);
  p.npts = n;
  p.x.resize(static_cast<std::size_t>(n));
  p.y.resize(static_cast<std::size_t>(n));
  p.sigma.assign(static_cast<std::size_t>(n), 1.0f);
  p.ymin = 1e30f;
  p.ymax = -1e30f;
  for (int32_t i = 0; i < n; ++i) {
    p.x[static_cast<std::size_t>(i)] = x0 + step * static_cast<float>(i);
    p.y[static_cast<std::size_t>(i)] = f(p.x[static_cast<std::size_t>(i)]);
    p.ymin = std::min(p.ymin, p.y[static_cast<std::size_t>(i)]);
    p.ymax = std::max(p.ymax, p.y[static_cast<std::size_t>(i)]);
  }
  p.xmin = p.x.front();
  p.xmax = p.x.back();
  p.scat_var = "2theta";
  p.conv_const[0] = p.conv_const[1] = 1.54056f;
  p.has_y = p.alloc_x = p.alloc_y = true;
  zv::Profile_Info_Type& info = zv::Slot_Info(z.Store, k);
  zv::Clear_Profile_Info(info);
  info.file_name = name.empty() ? "profile_" + std::to_string(k) + ".xys" : name;
  info.kind = "DATA";
  z.Store.N_Profiles = std::max(z.Store.N_Profiles, k);
  z.Plot.xspace = "2theta";
}

/// A picture of known limits: the frame into which the pointer events below are placed.
struct Frame {
  float x1, x2, y1, y2;
};

/// Draws the loaded profiles with the limits `f`, which become the frame of the pointer.
inline void Draw_Frame(zv::Zorvek_Type& z, const Frame& f) {
  zv::Plot_Limits_Type& l = z.Limits;
  l.XminPlot = f.x1;
  l.XmaxPlot = f.x2;
  l.YminPlot = f.y1;
  l.YmaxPlot = f.y2;
  zv::Plot_Draw_Mode(z);
}

/// A pointer line ("press 1", "release 1", "move") at user point (x, y) of frame `f`.
inline std::string At(const std::string& verb, const Frame& f, double x, double y) {
  const double gx = 0.15 + (x - f.x1) / (f.x2 - f.x1) * 0.7;
  const double gy = 0.15 + (y - f.y1) / (f.y2 - f.y1) * 0.7;
  char text[128];
  std::snprintf(text, sizeof text, "%s %.12f %.12f", verb.c_str(), gx, gy);
  return text;
}

/// A click (press and release) at (x, y).
inline std::vector<std::string> Click(const Frame& f, double x, double y) {
  return {At("move", f, x, y), At("press 1", f, x, y), At("release 1", f, x, y)};
}

/// A left drag from (x0, y0) to (x1, y1) in `steps` moves.
inline std::vector<std::string> Drag(const Frame& f, double x0, double y0, double x1, double y1, int steps = 3) {
  std::vector<std::string> lines{At("move", f, x0, y0), At("press 1", f, x0, y0)};
  for (int i = 1; i <= steps; ++i)
    lines.push_back(At("move", f, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps));
  lines.push_back(At("release 1", f, x1, y1));
  return lines;
}

inline std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

/// Plays the script through the program's routing, as its message loop does, until no
/// more than `left` of its lines are left.
inline void Pump(zv::Zorvek_Type& z, int32_t left = 0) {
  try {
    while (kit::Headless_Lines_Left() > left) {
      kit::Message_Type m;
      kit::Wait_Message(m);
      if (m.Window == kit::Main_Window) zv::Ihand_WinRoot(z, m);
      else if (m.Window == zv::Dialog_HKLGen && z.Plot.HKLGen_Open) zv::Ihand_WinHKLGen(z, m);
    }
  } catch (const kit::Kit_Failure& e) {
    // the last lines were pointer events the mode did not ask for
    if (kit::Headless_Lines_Left() > 0) ADD_FAILURE() << e.what();
  }
}

}  // namespace zv_test
