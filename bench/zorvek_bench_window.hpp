// zorvek_bench_window.hpp
// The plotting program's main window on the headless kit, for the benchmarks that draw it.
#pragma once
#include <cstdint>

#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/engine/plot_state.hpp"
#include "programs/zorvek/shell/main_window.hpp"

namespace zv_bench {

/// The kit started headless with the program's resources and its main window, width x height.
inline void Start_Window(int32_t width, int32_t height) {
  kit::Start_Kit(kit::Headless_Backend({}, "bench"), {"bench"});
  kit::Use_Resources(zv::Zorvek_Resources());
  kit::Window_Layout layout;
  layout.Width = width;
  layout.Height = height;
  layout.Menu = zv::Main_Menu;
  kit::Open_Main_Window(layout);
}

}  // namespace zv_bench
