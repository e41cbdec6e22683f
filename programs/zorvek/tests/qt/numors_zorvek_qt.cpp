// The plotting program on an X server with the sum of three numors of the bundled example
// (one of them compressed) and the five-point smoothing of that sum drawn over it: the
// picture is kept for a look.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "kit/graphics.hpp"
#include "kit/qt.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/engine/plot_state.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/files/numors.hpp"
#include "programs/zorvek/profiles/profile_arithmetic.hpp"
#include "programs/zorvek/profiles/smoothing.hpp"
#include "programs/zorvek/shell/configuration.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/zorvek_state.hpp"
#include "programs/zorvek/tests/qt/zorvek_on_qt.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Zorvek_Numors_Screen, SummedNumorsWithTheirSmoothedProfile) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  zv::Zorvek_Type z;
  zv_qt::Start_Zorvek_On_Qt(z);
  kit::Window_Layout layout = zv_qt::Main_Window_Layout("Zorvek", 960, 600);
  layout.X = layout.Y = 0;
  ASSERT_TRUE(kit::Open_Main_Window(layout));
  const fs::path data = fs::path(ORVL_SOURCE_DIR) / "examples" / "obtaris" / "data";
  zv::Load_Numor_Files(z, "Belsk", {(data / "001001").string(), (data / "001002.Z").string(), (data / "001003").string()});
  ASSERT_EQ(z.Store.N_Profiles, 3);
  bool err = true;
  std::string message;
  zv::Combine_Profiles(z, 0, {1, 2, 3}, err, message);
  ASSERT_FALSE(err) << message;
  // The sum alone in slot 1, and its smoothing over it.
  zv::Copy_Profile_Pattern(zv::Slot_Pattern(z.Store, 4), zv::Slot_Pattern(z.Store, 1));
  zv::Copy_Profile_Info(zv::Slot_Info(z.Store, 4), zv::Slot_Info(z.Store, 1));
  z.Store.N_Profiles = 1;
  ASSERT_TRUE(zv::Append_Copy(z, 1, message));
  zv::Smooth_Savitzky_Golay_5(zv::Slot_Pattern(z.Store, 2).y);
  zv::Slot_Info(z.Store, 2).kind = "SMOO";
  zv::Slot_Info(z.Store, 2).file_name = "<smoothing>";
  zv::Set_Mode_multi(z);
  zv::Plot_ReMake(z);
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    kit::Message_Type m;
    while (kit::Peek_Message(m) != kit::Message_Kind::None) zv::Ihand_WinRoot(z, m);
  }
  fs::create_directories(SCREENSHOTS_DIR);
  EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, std::string(SCREENSHOTS_DIR) + "/zorvek_numor_sum_smoothed.png"))
      << kit::Kit_Error_Text();
  kit::Close_Kit();
}

}  // namespace
