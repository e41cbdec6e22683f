// Tests of the kit's test program: a whole scripted run, in process and as a program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/demo/demo.hpp"
#include "kit/headless.hpp"
#include "kit/processes.hpp"
#include "kit/system.hpp"

namespace {
namespace fs = std::filesystem;

// Runs the whole program headless on scripts and judges it by three things: the log that Run_Demo
// returns, the record kept by the backend, and the files left in an output folder. The fixture
// gives each test an empty folder and moves to the test data; Run then starts the kit, loads the
// resources and plays the script lines. One test starts the built program as a child process
// instead, and the last one decodes saved bitmaps and compares pixels with computed values. The
// kit and the current folder are shared by the whole process, so TearDown has to put both back.
std::vector<std::string> Read_Lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Cuts lines by the same rule as Read_Lines: a final newline adds no empty last line, and empty
// text gives an empty vector.
std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

class Kit_Demo : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test processes running at the same time apart. Tests within one
    // process share the name, hence the removal of old contents before the folder is created.
    out_ = fs::temp_directory_path() / ("kit_demo_" + std::to_string(::getpid()));
    fs::remove_all(out_);
    fs::create_directories(out_);
    saved_ = fs::current_path();
    fs::current_path(ORVL_TEST_DATA);  // the script names demo_view.txt beside it
  }
  void TearDown() override {
    fs::current_path(saved_);
    // Run leaves the kit open, so it is closed here, after the test body has read the record.
    kit::Close_Kit();
    fs::remove_all(out_);
  }
  // Follows the same order as main: start the kit, give it the resources, run. The name
  // "demo.script" is only a label for the lines; it comes back in record entries such as
  // "demo.script:21".
  kit_demo::Demo_Result Run(std::vector<std::string> lines) {
    kit::Start_Kit(kit::Headless_Backend(std::move(lines), "demo.script"), {"kit_demo"});
    kit::Use_Resources(kit_demo::Demo_Resources());
    return kit_demo::Run_Demo({"kit_demo", "--stub", KIT_STUB_EXE, "--out", out_.string()});
  }
  // Matches a whole record line exactly, but says nothing about its position or how often it
  // occurs.
  bool Recorded(const std::string& line) const {
    const auto& r = kit::Headless_Record();
    return std::find(r.begin(), r.end(), line) != r.end();
  }
  fs::path out_, saved_;
};

TEST_F(Kit_Demo, ScriptedRunThroughEveryPart) {
  const kit_demo::Demo_Result result = Run(Read_Lines(fs::path(ORVL_TEST_DATA) / "demo.script"));
  EXPECT_EQ(result.Status, 0);
  const std::vector<std::string> expected = {
      "resized to 1000 x 700",
      "settings: title La0.7Sr0.3MnO3",
      "settings: cycles 25",
      "settings: weight 1.5000",  // disabled when Refine was cleared: the typed 2.0 never landed
      "settings: refine no",
      "settings: radiation neutrons",
      "settings: shape 2",
      "settings: order 4",        // 13 is out of range: warned, kept
      "settings: smoothing 30",
      "settings: page 3",
      "settings: node 3",
      "settings: note checked by the script",
      "settings: atom La1 57 0.00000 fixed nuclear",
      "settings: atom Mn1 25 0.50000 fixed nuclear",
      "settings: atom O2 8 0.12345 fixed nuclear",
      "viewing demo_view.txt (52 characters)",
      "save cancelled",
      "stub ended with status 0: arguments [waited]",
      "stub started",
      "no program",
      "stub ended with status 0: arguments [waited]",
      "button 1 pressed at pixel 250, 350",
  };
  // The log is compared as a whole, so a missing, extra or reordered line fails; the record checks
  // below only ask whether a line is present.
  EXPECT_EQ(Split(result.Log), expected);

  EXPECT_TRUE(Recorded("title 0 Kit Demo"));
  EXPECT_TRUE(Recorded("status 0 1 Ready"));
  EXPECT_TRUE(Recorded("dialog 3001 shown modal"));
  EXPECT_TRUE(Recorded("dialog 3002 shown modal"));
  // The number after the colon is a line of demo.script. Inserting or deleting script lines above
  // it shifts the number, and the "dropped" expectations here must follow.
  EXPECT_TRUE(Recorded("dropped demo.script:21: dialog 3002 is in front"));
  EXPECT_TRUE(Recorded("dropped demo.script:8: field 1103 is not enabled"));
  EXPECT_TRUE(Recorded("dropped demo.script:14: grid 1115 has no editable cell 2,3"));
  EXPECT_TRUE(Recorded("box exclamation|Warning Message|field 1109 of dialog 3001: 13 is outside 1 to 12 -> ok"));
  EXPECT_TRUE(Recorded("file Open a file to view -> demo_view.txt"));
  EXPECT_TRUE(Recorded("status 0 1 Viewing demo_view.txt"));
  EXPECT_TRUE(Recorded("file Save the settings -> cancel"));
  EXPECT_TRUE(Recorded("cursor busy"));
  EXPECT_TRUE(Recorded("dropped demo.script:31: command 40013 is greyed"));
  EXPECT_TRUE(Recorded("menu 40022 checked"));
  EXPECT_TRUE(Recorded("menu 40013 enabled"));
  EXPECT_TRUE(Recorded("status 0 2 Expert"));
  EXPECT_TRUE(Recorded("box exclamation|Error Message|cannot start kit-missing-program: the program was not found -> ok"));
  EXPECT_TRUE(Recorded("box exclamation|Error Message|the demonstration command failed -> ok"));
  EXPECT_TRUE(Recorded("document https://example.org/kit-demo/manual.html"));
  EXPECT_TRUE(Recorded("box question|Kit Demo|Leave the demo? -> no"));
  EXPECT_TRUE(Recorded("box question|Kit Demo|Leave the demo? -> yes"));
  // Shows that the run used up the script and did not leave early.
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);

  // The stub writes four lines: arguments, input, folder and script. With at(), a missing file
  // ends in an exception and a failed test, not a read past the end of an empty vector.
  EXPECT_EQ(Read_Lines(out_ / "waited.txt").at(1), "input 0");  // its input was at its end
  // Nothing waits for the started stub, so its file is polled for, at most 100 times. The stub
  // replaces the file whole, so once it exists its first line can be read.
  for (int i = 0; i < 100 && !fs::exists(out_ / "started.txt"); ++i) kit::Timed_Wait(50, {});
  EXPECT_EQ(Read_Lines(out_ / "started.txt").at(0), "arguments [started]");
}

TEST_F(Kit_Demo, SavedSettingsAndTheOverwritePrompt) {
  const std::string file = (out_ / "settings.txt").string();
  // The file must exist beforehand for the overwrite question to come up. The temporary stream
  // closes at the end of this statement, before Run begins.
  std::ofstream(file) << "old\n";
  // The first save is refused at the prompt, the second accepted; "answer ok" then closes the
  // information box, and the last two lines leave the program.
  Run({"menu 40002", "file " + file, "answer no", "menu 40002", "file " + file, "answer yes", "answer ok",
       "menu 40009", "answer yes"});
  EXPECT_TRUE(Recorded("box information|Information Message|Settings saved in " + file + " -> ok"));
  const auto lines = Read_Lines(file);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "title LaMnO3");
  EXPECT_EQ(lines.back(), "atom O1 8 0.25000 free nuclear");
}

TEST_F(Kit_Demo, AnUnansweredBoxOrAnEndedScriptFailsTheRun) {
  // Three ways to run dry: an error box followed by a menu line where an answer is due, a script
  // that ends with the nested note open, and a script with no lines.
  EXPECT_THROW(Run({"menu 40014", "menu 40009"}), kit::Kit_Failure);
  EXPECT_THROW(Run({"menu 40003", "button 1116"}), kit::Kit_Failure);
  EXPECT_THROW(Run({}), kit::Kit_Failure);
}

TEST_F(Kit_Demo, TheProgramRunsOnTheScriptOfKitScript) {
  // A started program does not inherit our KIT_SCRIPT: env hands it its own.
  const fs::path script = fs::path(ORVL_TEST_DATA) / "demo.script";
  kit::Start_Kit(kit::Backend_Type{}, {"test"});
  kit::Run_Request r;
  // The runs below replace element 1, the setting passed to env, and keep the rest.
  r.Arguments = {"env", "KIT_SCRIPT=" + script.string(), KIT_DEMO_EXE, "--stub", KIT_STUB_EXE, "--out", out_.string()};
  r.Wait = true;
  r.Hide = true;
  const kit::Run_Result ok = kit::Run_Program(r);
  EXPECT_EQ(ok.Exit_Status, 0) << ok.Message;
  EXPECT_EQ(Read_Lines(out_ / "waited.txt").at(0), "arguments [waited]");

  const fs::path short_script = out_ / "short.script";
  std::ofstream(short_script) << "menu 40003\n";
  r.Arguments[1] = "KIT_SCRIPT=" + short_script.string();
  EXPECT_EQ(kit::Run_Program(r).Exit_Status, 1);  // the script ran out: an error, not a hang
  // Our own KIT_SCRIPT is not handed on. The headless backend is named, so that a child
  // without a script fails at once instead of opening real windows when a display is set.
  r.Arguments[1] = "KIT_BACKEND=headless";
  ::setenv("KIT_SCRIPT", script.c_str(), 1);
  EXPECT_EQ(kit::Run_Program(r).Exit_Status, 1);  // no script of its own
  ::unsetenv("KIT_SCRIPT");
}

}  // namespace

namespace {
// A 24-bit BMP as rows from the top, 0xRRGGBB.
std::vector<uint32_t> Read_Bmp(const fs::path& p, int32_t& width, int32_t& height) {
  std::ifstream in(p, std::ios::binary);
  const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
  // A file header of 14 bytes and an info header of 40 make 54. A missing or shorter file gives no
  // pixels and leaves width and height as the caller set them.
  if (b.size() < 54) return {};
  // Puts four bytes together lowest first, the byte order of BMP, whatever the order of the
  // machine.
  const auto u32 = [&b](std::size_t at) { return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24; };
  width = static_cast<int32_t>(u32(18));
  height = static_cast<int32_t>(u32(22));
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16, while
  // 360 needs 1080 and takes no padding.
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < height; ++y) {
    // Rows are stored bottom up, so the top row, y = 0, is the last in the file. Offset 10 holds
    // where the pixel data begin.
    const std::size_t row = u32(10) + static_cast<std::size_t>(height - 1 - y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      const std::size_t at = row + 3 * static_cast<std::size_t>(x);
      // The file holds blue, green, red; the result is 0xRRGGBB.
      pixels.push_back(uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 1]} << 8 | b[at]);
    }
  }
  return pixels;
}
}  // namespace

// The 3-D view renders offscreen in the scripted run; its first frame is checked against
// tools/kit_gl/projection_oracle.py: 18104 pixels covered above the label (rows 0-199),
// the sphere's nearest point at pixel (254.6, 135) lit (56, 112, 205), the centre of the
// cube's front face at (106.3, 135) lit (174.5, 52.5, 35).
TEST_F(Kit_Demo, TheThreeDViewMatchesItsAnalyticProjectionAndTurnsWithADrag) {
  const fs::path first = out_ / "view.bmp", turned = out_ / "turned.bmp";
  // Saves the picture before and after a drag from 0.5 to 0.25 across at constant height, so the
  // log reports a rotation of 45.0 and an elevation still at 0.0. "window 0" returns to the main
  // window before the exit command.
  const kit_demo::Demo_Result result =
      Run({"menu 40004", "button 1302 3003", "file " + first.string(), "window 3003", "press 1 0.5 0.5",
           "move 0.4 0.5", "move 0.25 0.5", "release 1 0.25 0.5", "expose", "button 1302 3003",
           "file " + turned.string(), "button 1303 3003", "window 0", "menu 40009", "answer yes"});
  EXPECT_EQ(Split(result.Log), (std::vector<std::string>{"3-D view opened", "3-D picture saved as view.bmp",
                                                          "3-D view turned to rotation 45.0, elevation 0.0",
                                                          "3-D picture saved as turned.bmp", "3-D view closed"}));
  EXPECT_TRUE(Recorded("dialog 3003 shown modeless"));
  EXPECT_TRUE(Recorded("gl 3003 1301 frame"));
  EXPECT_TRUE(Recorded("gl 3003 1301 released"));
  int32_t w = 0, h = 0;
  const std::vector<uint32_t> image = Read_Bmp(first, w, h);
  // The size must stop the test if wrong, because the pixel lookup below does not check its index.
  // An unreadable picture leaves w at 0 and ends here too.
  ASSERT_EQ(w, kit_demo::View_Width);
  ASSERT_EQ(h, kit_demo::View_Height);
  const auto at = [&](int32_t x, int32_t y) { return image[static_cast<std::size_t>(y * w + x)]; };
  const auto near = [](uint32_t p, double r, double g, double b, double tolerance) {
    return std::abs(double((p >> 16) & 255) - r) <= tolerance && std::abs(double((p >> 8) & 255) - g) <= tolerance &&
           std::abs(double(p & 255) - b) <= tolerance;
  };
  int covered = 0, label = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // 0xE6E6E6 is the background, so above row 200 every other colour counts as covered. From
      // row 200 down, only pixels within 30 of the label's colour (20, 40, 120) in each channel
      // count.
      if (y < 200) covered += at(x, y) != 0xE6E6E6u;
      else label += near(at(x, y), 20, 40, 120, 30);
    }
  // One percent of 18104 is about 181, so counts from 17923 to 18285 pass.
  EXPECT_NEAR(covered, 18104, 18104 * 0.01);
  EXPECT_GT(label, 200);  // the 3-D text below the bodies
  EXPECT_TRUE(near(at(254, 135), 56, 112, 205, 4)) << std::hex << at(254, 135);
  // With a tolerance of 3 around 174.5, red may be 172 to 177.
  EXPECT_TRUE(near(at(106, 135), 174.5, 52.5, 35, 3)) << std::hex << at(106, 135);
  // After the drag the picture differs: the cube has turned out of its front view.
  const std::vector<uint32_t> after = Read_Bmp(turned, w, h);
  // Equal sizes come first; otherwise an empty or cut second picture would also pass as different.
  ASSERT_EQ(after.size(), image.size());
  EXPECT_NE(after, image);
}
