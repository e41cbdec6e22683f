// denvarin on the Qt backend (under Xvfb, or offscreen): the window of six picture buttons,
// and a screenshot of it.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>

#include "kit/qt.hpp"
#include "kit/system.hpp"
#include "programs/denvarin/launcher.hpp"

namespace {

TEST(Denvarin_Qt, ShowsItsSixButtons) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  kit::Start_Kit(kit::Qt_Backend(), {"denvarin"});
  kit::Use_Resources(dn::Denvarin_Resources());
  dn::Denvarin_Type d;
  ASSERT_TRUE(dn::Open_Launcher_Window());
  dn::Draw_Launcher(d);
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_EQ(d.Used, 6);
  std::filesystem::create_directories(SCREENSHOTS_DIR);
  EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, std::string(SCREENSHOTS_DIR) + "/denvarin_buttons.png"))
      << kit::Kit_Error_Text();
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace
