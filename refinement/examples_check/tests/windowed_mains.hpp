// windowed_mains.hpp
// What the main of each windowed program does once the kit has started (on any backend):
// its resources, its record and its run, so that the tests that drive every window start each
// as its executable does.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kit/backend.hpp"
#include "kit/resources.hpp"
#include "kit/windows.hpp"
#include "programs/denvarin/launcher.hpp"
#include "programs/grivane/checker_window.hpp"
#include "programs/gtessivar/gtessivar.hpp"
#include "programs/halvero/halvero.hpp"
#include "programs/kestbar/resources.hpp"
#include "programs/kestbar/toolbar.hpp"
#include "programs/mirandel/mirandel.hpp"
#include "programs/pardune/pardune.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "programs/quillon/quillon.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"
#include "programs/vantorel/shell.hpp"
#include "programs/wsorvane/wsorvane.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/zorvek_state.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/window/front.hpp"

namespace windowed_mains {

using Arguments_Type = std::vector<std::string>;

// Puts a program's resources in place first, then makes a fresh state and hands it to the
// program's own entry point, which runs until the user leaves. The kit must already be started by
// the caller. State is built anew at each call, so nothing carries over here from one run to the
// next. The result is the exit status: the entry point's own where it gives one that is passed on,
// otherwise 0.
inline int Wks2k(const Arguments_Type& a) {
  ks::window::Use_Front_Resources();
  // The program's own name is dropped, so the vector must hold at least that: {"wks2k", "pbso4"}
  // arrives as {"pbso4"}.
  return ks::window::WKS2K_MAIN(*ks::New_Run(), Arguments_Type(a.begin() + 1, a.end()));
}
inline int Pelquin(const Arguments_Type&) {
  pelquin::Use_Pelquin_Resources();
  auto editor = pelquin::New_Pelquin();
  pelquin::EDITOR_MAIN(*editor);
  return 0;
}
// Takes the whole command line with the program's name still in front, unlike Wks2k.
inline int Zorvek(const Arguments_Type& a) {
  kit::Use_Resources(zv::Zorvek_Resources());
  auto z = std::make_unique<zv::Zorvek_Type>();
  zv::Zorvek_Main(*z, a);
  return 0;
}
// The arguments are not used here: a file such as pnma.qkd in the test table is given to Start_Kit
// by Play.
inline int Grivane(const Arguments_Type&) {
  kit::Use_Resources(gv::Grivane_Resources());
  gv::Grivane_Type g;
  gv::Grivane_Main(g);
  return 0;
}
inline int Wsorvane(const Arguments_Type&) {
  wsorvane::Use_Wsorvane_Resources();
  wsorvane::Front_State_Type state;
  return wsorvane::Wsorvane_Main(state);
}
inline int Mirandel(const Arguments_Type&) {
  kit::Use_Resources(mv::Mirandel_Resources());
  auto m = std::make_unique<mv::Mirandel_Type>();
  // The cast turns the result into the int that a process status needs.
  return static_cast<int>(mv::Mirandel_Main(*m));
}
inline int Gtessivar(const Arguments_Type&) {
  gtessivar::Use_Gtessivar_Resources();
  gtessivar::Gui_State_Type state;
  gtessivar::Gtessivar_Main(state);
  return 0;
}
inline int Vantorel(const Arguments_Type&) {
  kit::Use_Resources(vt::Viewer_Resources());
  auto shell = std::make_unique<vt::Shell_Type>();
  // A scripted run plays its lines at once: the splash would take them.
  if (kit::Running_Backend().Name == "headless") shell->Splash_Milliseconds = 0;
  // The splash time has to be settled before this call, since the shell is in the viewer's hands
  // from here on.
  vt::Viewer_Main(*shell);
  return 0;
}
inline int Quillon(const Arguments_Type&) {
  kit::Use_Resources(ql::Quillon_Resources());
  auto q = std::make_unique<ql::Quillon_Type>();
  return ql::Quillon_Main(*q);
}
inline int Halvero(const Arguments_Type&) {
  kit::Use_Resources(hv::Halvero_Resources());
  auto h = std::make_unique<hv::Halvero_Type>();
  return hv::Halvero_Main(*h);
}
inline int Rivelo(const Arguments_Type&) {
  kit::Use_Resources(rivelo::Rivelo_Resources());
  auto r = std::make_unique<rivelo::Rivelo_Type>();
  rivelo::Rivelo_Main(*r);
  return 0;
}
inline int Kestbar(const Arguments_Type& a) {
  kit::Use_Resources(kb::Kestbar_Resources());
  auto k = std::make_unique<kb::Kestbar_Type>();
  return kb::Kestbar_Main(*k, a);
}
inline int Denvarin(const Arguments_Type& a) {
  kit::Use_Resources(dn::Denvarin_Resources());
  auto d = std::make_unique<dn::Denvarin_Type>();
  return dn::Launcher_Main(*d, a);
}
inline int Pardune(const Arguments_Type&) {
  kit::Use_Resources(pd::Pardune_Resources());
  auto p = std::make_unique<pd::Pardune_Type>();
  p->Plotter = "true";  // the plotting program would wait for a user of its own
  pd::Open_Pardune_Window(*p);
  // No single entry point is called for this program: the window is opened, the loop runs on the
  // same state, and the state must outlive both.
  pd::Pardune_Loop(*p);
  // The window is closed after the loop has returned, which pairs with the opening above.
  kit::Close_Window(kit::Main_Window);
  return 0;
}

}  // namespace windowed_mains
