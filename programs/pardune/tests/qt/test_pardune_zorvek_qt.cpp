// The plotting program on the Qt backend showing the NaCl X-ray pattern that pardune
// calculated and handed to it on its command line, pictured as a user sees it.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <memory>

#include "kit/qt.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "programs/pardune/pardune.hpp"
#include "programs/zorvek/engine/plot_state.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/shell/configuration.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace {

namespace fs = std::filesystem;

// Calculates the NaCl pattern by direct calls, with no window, and then starts the kit as the
// plotting program to open the file just written. The order matters: the work folder is entered
// first because the pattern is written and opened under a relative name, and the calculation must
// succeed before there is anything to plot.
TEST(Pardune_Zorvek_Qt, PlotsTheHandedNaclPattern) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const fs::path work = fs::path(SCREENSHOTS_DIR) / "pardune_zorvek_work";
  fs::remove_all(work);
  fs::create_directories(work);
  fs::current_path(work);
  auto p = std::make_unique<pd::Pardune_Type>();
  pd::Set_Start_Conditions(*p);
  p->Input_File = (fs::path(PD_EXAMPLES_DIR) / "pardune" / "nacl.cif").string();
  p->Base_Name = "nacl";
  pd::Read_Input_File(*p);
  ASSERT_EQ(p->Status, 0);
  // The changes follow the reading, so that they replace what it set. Sintl_Max is renewed by hand
  // along with the range: half of 120 plus a margin of 5 gives sin(65 degrees) / 1.54056, about
  // 0.588.
  p->Conditions.Job = pd::Job_Kind::Xrays;
  p->Conditions.Lambda = 1.54056f;
  p->Conditions.Thmax = 120.0f;
  p->Sintl_Max = pd::Sintl_Of(120.0f, 1.54056f);
  p->Pattern_File = "nacl_parvox.xy";
  pd::Calculate_Pattern(*p);
  ASSERT_EQ(p->Status, 0);

  kit::Start_Kit(kit::Qt_Backend(), {"zorvek", "nacl_parvox.xy"});
  kit::Use_Resources(zv::Zorvek_Resources());
  auto z = std::make_unique<zv::Zorvek_Type>();
  std::string fault;
  zv::Configure_For_System(z->Config, "LINU", kit::Current_Folder(), fault);
  zv::Init_Plot_Colours(z->Plot.Prefs);
  kit::Window_Layout layout;
  layout.Title = "Zorvek";
  layout.X = layout.Y = 0;
  layout.Width = 1000;
  layout.Height = 640;
  layout.Style = kit::Style_Sizeable | kit::Style_Min_Max | kit::Style_Status_Bar;
  layout.Menu = zv::Main_Menu;
  ASSERT_TRUE(kit::Open_Main_Window(layout));
  zv::Open_Command_Line_File(*z, "nacl_parvox.xy");
  ASSERT_EQ(z->Store.N_Profiles, 1);
  // Handling a message can cause further Qt events, such as repaints, so events and messages are
  // drained in turn for several rounds before the picture is taken.
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    kit::Message_Type m;
    while (kit::Peek_Message(m) != kit::Message_Kind::None) zv::Ihand_WinRoot(*z, m);
  }
  // The picture must be taken before Close_Kit, which ends the window.
  EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, std::string(SCREENSHOTS_DIR) + "/pardune_zorvek_nacl.png"))
      << kit::Kit_Error_Text();
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace
