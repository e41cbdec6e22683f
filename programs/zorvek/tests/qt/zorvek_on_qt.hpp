// zorvek_on_qt.hpp
// The plotting program started on the kit's Qt backend for the window and screenshot tests.
#pragma once
#include <string>

#include "kit/qt.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/shell/configuration.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv_qt {

/// The kit started on Qt with the program's resources and `z` configured for Linux.
inline void Start_Zorvek_On_Qt(zv::Zorvek_Type& z) {
  kit::Start_Kit(kit::Qt_Backend(), {"zorvek"});
  kit::Use_Resources(zv::Zorvek_Resources());
  std::string fault;
  zv::Configure_For_System(z.Config, "LINU", kit::Current_Folder(), fault);
  zv::Init_Plot_Colours(z.Plot.Prefs);
}

/// The layout of the main window as start-up opens it, titled `title`, width x height.
inline kit::Window_Layout Main_Window_Layout(const std::string& title, int32_t width, int32_t height) {
  kit::Window_Layout layout;
  layout.Title = title;
  layout.Width = width;
  layout.Height = height;
  layout.Style = kit::Style_Sizeable | kit::Style_Min_Max | kit::Style_Status_Bar;
  layout.Menu = zv::Main_Menu;
  return layout;
}

}  // namespace zv_qt
