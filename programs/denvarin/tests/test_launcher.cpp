// Tests of the calculators launcher: the layout of its buttons, the mouse, and the programs
// it starts (stubs on PATH that record their name, folder and arguments).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kit/graphics.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "programs/denvarin/launcher.hpp"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

std::vector<std::string> Read_Lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

/// A pointer line of the headless script at pixel (x, y) of the 680 x 500 window: the script
/// gives positions in graphics units, upwards.
std::string At(const std::string& kind, int button, int x, int y) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %d %.6f %.6f", kind.c_str(), button, x / 680.0, 1.0 - y / 500.0);
  return text;
}

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("denvarin_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "bin");
    dir_ = fs::canonical(dir_);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ((dir_ / "bin").string() + ":" + old_path_).c_str(), 1);
    for (const char* name : {"halvero", "rivelo", "pardune", "denvaro", "quillon"}) {
      const fs::path exe = dir_ / "bin" / name;
      std::ofstream(exe) << "#!/bin/sh\n{ printf '%s|%s' \"$(basename \"$0\")\" \"$(pwd)\"; for a in \"$@\"; do "
                            "printf '|%s' \"$a\"; done; echo; } >> '"
                         << (dir_ / "started.log").string() << "'\n";
      fs::permissions(exe, fs::perms::owner_all);
    }
    here_ = fs::current_path();
  }
  void TearDown() override {
    kit::Close_Kit();
    ::setenv("PATH", old_path_.c_str(), 1);
    fs::current_path(here_);
    fs::remove_all(dir_);
  }
  Words Started(std::size_t n) {
    const fs::path log = dir_ / "started.log";
    for (int i = 0; i < 1000 && Read_Lines(log).size() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Words lines = Read_Lines(log);
    fs::remove(log);
    return lines;
  }
  /// The launcher run headless on `script`, with the file argument `argument`.
  int Run(std::vector<std::string> script, const std::string& argument = "") {
    kit::Start_Kit(kit::Headless_Backend(std::move(script), "test.script"), {"denvarin"});
    kit::Use_Resources(dn::Denvarin_Resources());
    Words arguments{"denvarin"};
    if (!argument.empty()) arguments.push_back(argument);
    return dn::Launcher_Main(d_, arguments);
  }
  fs::path dir_, here_;
  std::string old_path_;
  dn::Denvarin_Type d_;
};

TEST_F(Launcher, ButtonsStandWhereTheLayoutPutsThem) {
  int32_t x = 0, y = 0;
  const int32_t want[6][2] = {{68, 125}, {408, 125}, {68, 205}, {408, 205}, {68, 285}, {408, 285}};
  for (int32_t n = 1; n <= 6; ++n) {
    dn::Button_Position(n, 680, 500, x, y);
    EXPECT_EQ(x, want[n - 1][0]) << n;
    EXPECT_EQ(y, want[n - 1][1]) << n;
  }
  // A window of another size: the positions follow, the size stays.
  dn::Button_Position(4, 905, 611, x, y);
  EXPECT_EQ(x, 91 + 453);
  EXPECT_EQ(y, 153 + 80);
}

TEST_F(Launcher, APressAndReleaseOnAButtonStartsItsProgram) {
  fs::current_path(dir_);
  ASSERT_EQ(Run({At("press", 1, 420, 130), At("release", 1, 440, 170), At("press", 1, 100, 100), At("release", 1, 100, 100), At("press", 1, 70, 290),
                 At("release", 1, 300, 300), At("press", 3, 420, 210), At("release", 3, 420, 210), At("press", 1, 60, 290), At("release", 1, 70, 290),
                 "close"}),
            0);
  // Rivelo once; a press between buttons, a release outside the pressed button, the right
  // button and a press beside a button start nothing.
  EXPECT_EQ(Started(1), Words{"rivelo|" + dir_.string()});
  EXPECT_EQ(d_.Selected, 0);
  EXPECT_EQ(d_.Used, 6);
  EXPECT_EQ(d_.Buttons[4].label, "Menu-Denvaro");
  EXPECT_EQ(d_.Buttons[4].program, "denvaro");
}

TEST_F(Launcher, MissingCalculatorIsSaidAndTheStartFolderIsTheArgumentsFolder) {
  fs::create_directories(dir_ / "work");
  // ombrevar is not built here: a clear message, and the launcher goes on.
  ASSERT_EQ(Run({At("press", 1, 410, 210), At("release", 1, 410, 210), "answer ok", At("press", 1, 70, 130), At("release", 1, 70, 130), "close"},
                (dir_ / "work" / "phase.cif").string()),
            0);
  EXPECT_NE(std::find(kit::Headless_Record().begin(), kit::Headless_Record().end(),
                      "box exclamation|Error Message|cannot start ombrevar: the program was not found -> ok"),
            kit::Headless_Record().end());
  EXPECT_EQ(Started(1), Words{"halvero|" + (dir_ / "work").string()});
  EXPECT_EQ(fs::current_path(), dir_ / "work");
}

// The folder of an argument of over 255 characters is the start folder, whole.
TEST_F(Launcher, TheStartFolderOfALongArgumentIsItsWholeFolder) {
  fs::path deep = dir_;
  for (const char fill : {'a', 'b', 'c', 'd', 'e'}) deep /= std::string(60, fill);
  fs::create_directories(deep);
  ASSERT_GT((deep / "phase.cif").string().size(), 300u);
  ASSERT_EQ(Run({"close"}, (deep / "phase.cif").string()), 0);
  EXPECT_EQ(fs::current_path(), deep);
}

TEST_F(Launcher, TheWindowShowsItsSixPictures) {
  kit::Start_Kit(kit::Headless_Backend({}, "test.script"), {"denvarin"});
  kit::Use_Resources(dn::Denvarin_Resources());
  ASSERT_TRUE(dn::Open_Launcher_Window());
  EXPECT_EQ(kit::Window_Title(kit::Main_Window), "Programs for Crystallographic Calculations");
  dn::Draw_Launcher(d_);
  const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
  ASSERT_GT(image.Width, 0);
  // The centre of each button is drawn (not the white ground), and so is a pressed one.
  for (int32_t n = 1; n <= 6; ++n) {
    const dn::Launcher_Button& b = d_.Buttons[static_cast<std::size_t>(n - 1)];
    const uint32_t pixel = image.Pixels[static_cast<std::size_t>((b.y + 10) * image.Width + b.x + 10)];
    EXPECT_NE(pixel & 0xFFFFFFu, 0xFFFFFFu) << n;
  }
  dn::Draw_Button(d_, 2, 1);
  const kit::Image_Type pressed = kit::Window_Image(kit::Main_Window);
  const dn::Launcher_Button& b = d_.Buttons[1];
  const std::size_t at = static_cast<std::size_t>((b.y + 2) * image.Width + b.x + 2);
  EXPECT_NE(pressed.Pixels[at], image.Pixels[at]);
}

}  // namespace

namespace {

// The program itself, headless: a press and release on "Menu-Denvaro" starts denvaro, a
// console program that asks its questions on standard input, in a terminal (the console
// hold of denvarin between them), taken from this build.
TEST_F(Launcher, TheProgramStartsDenvaroFromItsButtonInATerminal) {
  const fs::path xterm = dir_ / "bin" / "xterm";
  std::ofstream(xterm) << "#!/bin/sh\n{ printf 'xterm'; for a in \"$@\"; do printf '|%s' \"$a\"; done; echo; } >> '"
                       << (dir_ / "started.log").string() << "'\n";
  fs::permissions(xterm, fs::perms::owner_all);
  const std::string script = (dir_ / "denvaro.script").string();
  std::ofstream(script) << At("press", 1, 90, 300) << "\n" << At("release", 1, 92, 305) << "\nclose\n";
  const std::string command = "cd '" + dir_.string() + "' && KIT_SCRIPT='" + script + "' '" + DENVARIN_EXE +
                              "' > denvarin.out 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Words started = Started(1);
  ASSERT_EQ(started.size(), 1u);
  const std::string head = "xterm|-geometry|140|-bg|black|-fg|green|-e|" + fs::canonical(DENVARIN_EXE).string() +
                           "|--kit-console-hold|";
  ASSERT_EQ(started[0].substr(0, head.size()), head) << started[0];
  const fs::path denvaro = started[0].substr(head.size());
  EXPECT_EQ(denvaro.filename(), "denvaro");
  EXPECT_TRUE(fs::exists(denvaro)) << denvaro;
}

// The buttons' programs: the plain calculators by themselves, denvaro in the terminal.
TEST_F(Launcher, OnlyDenvaroRunsInATerminal) {
  kit::Start_Kit(kit::Headless_Backend({}, "test.script"), {"denvarin"});
  kit::Use_Resources(dn::Denvarin_Resources());
  ASSERT_TRUE(dn::Open_Launcher_Window());
  dn::Draw_Launcher(d_);
  EXPECT_EQ(dn::Button_Words(d_, 2), Words{"rivelo"});
  const Words words = dn::Button_Words(d_, 5);
  ASSERT_GE(words.size(), 3u);
  EXPECT_EQ(words.front(), "xterm");
  EXPECT_EQ(words[words.size() - 2], "--kit-console-hold");
  EXPECT_EQ(words.back(), "denvaro");
}

}  // namespace
