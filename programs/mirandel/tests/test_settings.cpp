// The settings kept between runs (~/.kst/mirandel.set), the last working directory, the
// default state of the map view, the start screen and the help file.
#include <gtest/gtest.h>

#include "kit/selectors.hpp"

#include "kit/graphics.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/mirandel/input_data.hpp"
#include "programs/mirandel/levels.hpp"
#include "programs/mirandel/tests/mirandel_test_support.hpp"

namespace {

using namespace mv_test;

fs::path Settings_Path(const fs::path& home) { return home / ".kst" / "mirandel.set"; }

TEST(Settings, WrittenInTheirLayoutAndReadBack) {
  Headless_Kit kit({});
  mv::Mirandel_Type m;
  mv::Reset_Input_Data(m);
  mv::Install_Level_Colours(m);
  m.view.background = kit::Rgb(10, 20, 30);
  m.view.foreground = kit::Rgb(200, 210, 220);
  m.view.colour_set = 3;
  for (int32_t k = 0; k < 20; ++k) {
    m.view.user_colour[static_cast<std::size_t>(k)] = {k, 2 * k, 255 - k};
    m.view.level_style[static_cast<std::size_t>(k)][1] = k % 5;
    m.view.level_style[static_cast<std::size_t>(k)][2] = 1 + k % 5;
  }
  m.front.browser = "firefox --new-window";
  ASSERT_TRUE(mv::Write_Settings(m, "MIRANDEL")) << m.front.failure;
  const auto lines = File_Lines(Settings_Path(kit.home));
  ASSERT_EQ(lines.size(), 27u);
  EXPECT_EQ(lines[0], "!---- Background /Foreground ----!");
  EXPECT_EQ(lines[1], orvl::Fortran_Write("(2i20)", m.view.background, m.view.foreground));
  EXPECT_EQ(lines[2], "!---- Levels ----!");
  EXPECT_EQ(lines[3], "  3");
  EXPECT_EQ(lines[5], orvl::Fortran_Write("(i15,2i5)", kit::Rgb(1, 2, 254), 1, 2));
  EXPECT_EQ(lines[24], "!---- Browser for Linux version ----!");
  EXPECT_EQ(lines[25].size(), 12u + 150u);
  EXPECT_EQ(lines[25].substr(0, 33), "  Browser = firefox --new-window ");
  EXPECT_EQ(lines[26], " ");
  mv::Mirandel_Type r;
  mv::Reset_Input_Data(r);
  mv::Install_Level_Colours(r);
  ASSERT_TRUE(mv::Read_Settings(r));
  EXPECT_EQ(r.view.background, m.view.background);
  EXPECT_EQ(r.view.foreground, m.view.foreground);
  EXPECT_EQ(r.view.colour_set, 3);
  EXPECT_EQ(r.view.user_colour, m.view.user_colour);
  EXPECT_EQ(r.view.level_style, m.view.level_style);
  EXPECT_EQ(r.front.browser, "firefox --new-window");
  // The user's colours are installed in the palette, and written back unchanged.
  EXPECT_EQ(kit::Palette_Colour(197 + 7), kit::Rgb(7, 14, 248));
  EXPECT_EQ(kit::Palette_Colour(0), m.view.background);
  EXPECT_EQ(kit::Palette_Colour(120), m.view.foreground);
  const std::string before = File_Text(Settings_Path(kit.home));
  ASSERT_TRUE(mv::Write_Settings(r, "MIRANDEL"));
  EXPECT_EQ(File_Text(Settings_Path(kit.home)), before);
}

TEST(Settings, WhatCannotBeReadKeepsItsValue) {
  Headless_Kit kit({});
  fs::create_directories(kit.home / ".kst");
  struct Case {
    std::string text;
    int32_t set, background, width_1, width_3;
  };
  const std::vector<Case> cases = {
      // A selector line of two numbers keeps set 1; the styles follow.
      {"!---- Background /Foreground ----!\n  5  6\n!-\n 2 3\n 0 4\n 1 5\n", 1, 5, 4, 1},
      // A short file: the levels not in it keep theirs.
      {"! c\n\n  7  8\n  2\n    1    2\n", 2, 7, 2, 1},
      // A damaged level line ends the block.
      {"  9  9\n  1\n    0    3\n    x    y\n    0    5\n", 1, 9, 3, 1},
      // No file content at all.
      {"", 1, 0, 1, 1},
      // Numbers too large for their fields, and bytes of no text.
      {std::string(400, '9') + " 3\n\x01\xff\x00 2\n  3\n", 1, 0, 1, 1},
      // Colours and styles out of their ranges end their blocks.
      {"  -1  5\n  1\n    0    2\n    7    1\n    0    4\n", 1, 0, 2, 1},
  };
  for (const Case& c : cases) {
    Write_Text(kit.home / ".kst" / "mirandel.set", c.text);
    mv::Mirandel_Type m;
    mv::Reset_Input_Data(m);
    mv::Install_Level_Colours(m);
    m.view.background = 0;
    ASSERT_TRUE(mv::Read_Settings(m));
    EXPECT_EQ(m.view.colour_set, c.set) << c.text;
    EXPECT_EQ(m.view.background, c.background) << c.text;
    EXPECT_EQ(m.view.level_style[0][2], c.width_1) << c.text;
    EXPECT_EQ(m.view.level_style[2][2], c.width_3) << c.text;
  }
}

TEST(Settings, MissingFileAndUnwritableFolder) {
  Headless_Kit kit({});
  mv::Mirandel_Type m;
  mv::Reset_Input_Data(m);
  mv::Install_Level_Colours(m);
  ASSERT_TRUE(mv::Read_Settings(m));
  EXPECT_EQ(m.view.colour_set, 1);
  EXPECT_EQ(kit::Palette_Colour(197), kit::Rgb(128, 255, 255));
  // ~/.kst is a file: the settings cannot be written, and the file stays as it was.
  Write_Text(kit.home / ".kst", "not a folder");
  EXPECT_FALSE(mv::Write_Settings(m, "MIRANDEL"));
  EXPECT_NE(m.front.failure.find(".kst"), std::string::npos) << m.front.failure;
  EXPECT_EQ(File_Text(kit.home / ".kst"), "not a folder");
}

// On Windows the settings are read from the installation folder (KESTRANE); they are
// written there too, not into the folder of MIRANDEL, so that the next start reads them.
TEST(Settings, WindowsReadsAndWritesOneFolder) {
  Headless_Kit kit({});
  const fs::path install = Scratch("kestrane"), other = Scratch("mirandel_var");
  ::setenv("KESTRANE", install.c_str(), 1);
  ::setenv("MIRANDEL", other.c_str(), 1);
  mv::Mirandel_Type m;
  mv::Reset_Input_Data(m);
  m.front.os_tag = "WIND";
  m.front.install_dir = install.string();
  m.view.colour_set = 2;
  ASSERT_TRUE(mv::Write_Settings(m, "MIRANDEL")) << m.front.failure;
  EXPECT_TRUE(fs::exists(install / "mirandel.set"));
  EXPECT_FALSE(fs::exists(other / "mirandel.set"));
  EXPECT_EQ(File_Lines(install / "mirandel.set").size(), 24u);  // no browser block
  mv::Mirandel_Type r;
  mv::Reset_Input_Data(r);
  r.front.os_tag = "WIND";
  ASSERT_TRUE(mv::Read_Settings(r));
  EXPECT_EQ(r.view.colour_set, 2);
  ::unsetenv("KESTRANE");
  ::unsetenv("MIRANDEL");
}

TEST(Settings, LastDirectoryFromTheToolbarOrTheFrontsOwnFile) {
  Headless_Kit kit({});
  const fs::path a = Scratch("last_a"), b = Scratch("last_b");
  mv::Mirandel_Type m;
  mv::Reset_Input_Data(m);
  // Written: the current folder.
  fs::current_path(a);
  ASSERT_TRUE(mv::Last_Directory(m, "W"));
  EXPECT_EQ(File_Lines(kit.home / ".mirandel_dir").at(0), a.string());
  // Read without qtk.set: the front's own file, where the file selectors open; the working
  // folder stays.
  fs::current_path(b);
  ASSERT_TRUE(mv::Last_Directory(m));
  EXPECT_EQ(fs::current_path(), b);
  EXPECT_EQ(kit::Selector_Folder(), a.string());
  // qtk.set: an empty LastD passed over for a later one.
  fs::create_directories(kit.home / ".kst");
  Write_Text(kit.home / ".kst" / "qtk.set", "Editor = vi\nLastDir =   \nLastDir = " + b.string() + "\n");
  fs::current_path(a);
  ASSERT_TRUE(mv::Last_Directory(m, "read"));
  EXPECT_EQ(kit::Selector_Folder(), b.string());
  EXPECT_EQ(fs::current_path(), a);
  // qtk.set without a usable line: nothing changes, and the front's file is not read.
  Write_Text(kit.home / ".kst" / "qtk.set", "LastDir=\n");
  fs::current_path(kit.home);
  ASSERT_TRUE(mv::Last_Directory(m));
  EXPECT_EQ(kit::Selector_Folder(), b.string());
  EXPECT_EQ(fs::current_path(), kit.home);
}

TEST(Settings, StartUpInstallsTheViewDefaultsAndDrawsTheStartScreen) {
  Headless_Kit kit({"menu 40024"});
  fs::create_directories(kit.home / ".kst");
  Write_Text(kit.home / ".kst" / "mirandel.set", "  0  16777215\n  2\n");
  mv::Mirandel_Type m;
  m.view.view_mode = 4;
  m.view.iso_sigma = 3.0f;
  m.view.pointer_on = true;
  m.view.plane_point_text[1] = "0 0 0";
  ASSERT_TRUE(mv::Start_Mirandel(m));
  EXPECT_EQ(m.view.view_mode, 1);
  EXPECT_FLOAT_EQ(m.view.iso_sigma, 1.5f);
  EXPECT_FALSE(m.view.pointer_on);
  EXPECT_TRUE(m.view.plane_point_text[1].empty());
  EXPECT_EQ(m.view.colour_set, 2);
  EXPECT_EQ(kit::Palette_Colour(197), kit::Rgb(68, 120, 57));
  // The start screen: the blue title over a white window.
  const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
  std::size_t blue = 0, white = 0;
  for (uint32_t p : image.Pixels) {
    blue += (p & 0xFFFFFF) == 0x0000FF;
    white += (p & 0xFFFFFF) == 0xFFFFFF;
  }
  EXPECT_GT(blue, 200u);
  EXPECT_GT(white, image.Pixels.size() / 2);
  mv::Run_Mirandel(m);
}

TEST(Settings, HelpNeedsTheInstallationFolderButTheHelpButtonTriesAnyway) {
  Headless_Kit kit({"answer ok"});
  mv::Mirandel_Type m;
  mv::Reset_Input_Data(m);
  m.front.install_dir.clear();
  // Without the folder Help shows no page, and says why.
  EXPECT_TRUE(mv::Show_Help(m));
  EXPECT_FALSE(Was_Recorded("document"));
  EXPECT_TRUE(Was_Recorded("KESTRANE, which names that folder, is not set")) << Record_Text();
  EXPECT_EQ(mv::Help_File(m), "/Html/fourier.html");
  m.front.install_dir = "/opt/kst";
  EXPECT_EQ(mv::Help_File(m), "/opt/kst/Html/fourier.html");
  m.front.os_tag = "WIND";
  m.front.path_sep = '\\';
  EXPECT_EQ(mv::Help_File(m), "/opt/kst\\Help\\fourier.chm");
}

// The browser of the settings file shows the help file of the installation folder.
TEST(Settings, HelpOpensInTheBrowserOfTheSettings) {
  Headless_Kit kit({});
  const fs::path install = Scratch("help_install");
  fs::create_directories(install / "Html");
  Write_Text(install / "Html" / "fourier.html", "<html></html>");
  const fs::path browser = kit.home / "browser", seen = kit.home / "seen.txt";
  Write_Text(browser, "#!/bin/sh\necho \"$1\" > '" + seen.string() + "'\n");
  fs::permissions(browser, fs::perms::owner_all);
  fs::create_directories(kit.home / ".kst");
  Write_Text(kit.home / ".kst" / "mirandel.set", "  0  0\n  1\n!---- Browser for Linux version ----!\n  Browser = " +
                                                    browser.string() + "   \n \n");
  ::setenv("KESTRANE", install.c_str(), 1);
  mv::Mirandel_Type m;
  mv::Reset_Input_Data(m);
  ASSERT_TRUE(mv::Read_Settings(m));
  ::unsetenv("KESTRANE");
  EXPECT_EQ(m.front.browser, browser.string());
  EXPECT_EQ(m.front.install_dir, install.string());
  ASSERT_TRUE(mv::Show_Help(m)) << kit::Kit_Error_Text();
  // The browser's shell makes its file before it writes the line: wait for the line.
  for (int k = 0; k < 100 && File_Lines(seen).empty(); ++k) ::usleep(50000);
  ASSERT_FALSE(File_Lines(seen).empty());
  EXPECT_EQ(File_Lines(seen).at(0), (install / "Html" / "fourier.html").string());
}

}  // namespace
