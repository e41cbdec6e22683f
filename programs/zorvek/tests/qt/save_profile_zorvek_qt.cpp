// The plotting program on an X server of 1024 x 768 (xvfb-run): three scans of the bundled
// temperature series opened and summed, then File > Save as > XY / XYS. With the scans and
// their sum shown, the dialog that asks which profile is saved is pictured over the window,
// the sum offered first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "kit/dialogs.hpp"
#include "kit/qt.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/files/peak_export.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/profiles/profile_arithmetic.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/tests/qt/zorvek_on_qt.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Zorvek_Save_Screen, SaveAsAsksWhichOfTheProfilesShownOfferingTheSum) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  auto z = std::make_unique<zv::Zorvek_Type>();
  zv_qt::Start_Zorvek_On_Qt(*z);
  kit::Window_Layout layout = zv_qt::Main_Window_Layout("Zorvek", 960, 640);
  layout.X = layout.Y = 0;
  ASSERT_TRUE(kit::Open_Main_Window(layout));
  const fs::path scans = fs::path(ORVL_SOURCE_DIR) / "examples" / "zorvek" / "scan";
  for (const char* name : {"scan_01.xys", "scan_02.xys", "scan_03.xys"}) zv::Open_Pattern_Files(*z, (scans / name).string());
  ASSERT_EQ(z->Store.N_Profiles, 3);
  // Starts true, so the check below passes only if the summation itself clears it.
  bool err = true;
  std::string message;
  zv::Combine_Profiles(*z, 0, {1, 2, 3}, err, message);
  ASSERT_FALSE(err) << message;
  // The scans hold slots 1 to 3 and the sum is appended as slot 4, the number expected of the list
  // further down.
  ASSERT_EQ(z->Store.N_Profiles, 4);
  zv::Set_Mode_multi(*z);
  zv::Plot_ReMake(*z);
  fs::create_directories(SCREENSHOTS_DIR);
  const std::string png = std::string(SCREENSHOTS_DIR) + "/zorvek_save_which_profile_1024.png";
  // A picture left by an earlier run must not pass for this one's.
  fs::remove(png);
  std::vector<std::string> items;
  int32_t offered = 0;
  bool pictured = false;
  // Held outside the callback, since the replay has to outlive the tick that creates it.
  std::unique_ptr<kit_qt_test::Replay> leave;
  QTimer look;
  look.setInterval(50);
  // Save_XYS_File returns only once its dialog is answered, so the timer must be running before
  // the call and does its work while the dialog waits. Ticks that come before the dialog is up and
  // waiting do nothing, and once the picture is saved later ones do nothing either.
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (pictured || !kit::Dialog_Shown(zv::Dialog_Save_Profile) || !kit::Qt_Waiting()) return;
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    pictured = QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(png));
    // The list is read through the selected dialog; the previous selection is put back so that the
    // waiting code finds it unchanged.
    const int32_t selected = kit::Selected_Dialog();
    kit::Select_Dialog(zv::Dialog_Save_Profile);
    items = kit::Get_Items(zv::Save_Profile_List);
    offered = kit::Get_Option(zv::Save_Profile_List);
    kit::Select_Dialog(selected);
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 2"});
  });
  look.start();
  zv::Save_XYS_File(*z);
  look.stop();
  kit::Close_Kit();
  QApplication::processEvents();
  EXPECT_TRUE(pictured);
  // Checked first, because items[3] is read below. Options count from 1 and the vector from 0:
  // option 4 is items[3], the sum.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(offered, 4);
  EXPECT_NE(items[3].find("<summation>"), std::string::npos) << items[3];
  EXPECT_NE(items[0].find("scan_01.xys"), std::string::npos) << items[0];
}

}  // namespace
