// The windowed refinement program driven on the headless kit: the PbSO4 example from its
// command line (the same results as the console program), the transcript of the text
// pane, the menu ticks of the two modes, the live plot's raster and its mouse zoom, the
// run-control file, the input selection and the sequential mode over a series of files.
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/window/front.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kit/gfx/gfx_state.hpp"
#include "kit/graphics.hpp"
#include "kit/headless.hpp"
#include "kit/menus.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/reflection_codes.hpp"
#include "refinement/results/pattern_plot.hpp"
#include "refinement/window_screen/window_screen.hpp"
#include "kit/program_messages/tests/window_test_support.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;
using kit::test::File_Lines;

const fs::path Examples = KS_EXAMPLES_DIR;

/// Every test in a folder of its own, with HOME and KESTRANE pointing into it.
class Front : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    dir_ = kit::test::Fresh_Test_Folder("ks_front_");
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "kestrane");
    ::setenv("HOME", (dir_ / "home").c_str(), 1);
    ::setenv("KESTRANE", (dir_ / "kestrane").c_str(), 1);
    fs::current_path(dir_);
  }
  void TearDown() override {
    if (kit::Kit_Started()) kit::Close_Kit();
    fs::current_path(start_);
    fs::remove_all(dir_);
  }
  /// The PbSO4 example (or the control file `source`.pcr and the data file `data` of the
  /// examples folder `example`) copied here as `code`, with the Ls2 of its pattern set to `ls2`.
  void Copy_Example(int ls2 = 0, const std::string& code = "pbso4", const std::string& example = "pbso4_xray",
                    const std::string& source = "pbso4", const std::string& data = "pbso4.dat") {
    fs::copy_file(Examples / example / data, dir_ / (code + fs::path(data).extension().string()),
                  fs::copy_options::overwrite_existing);
    std::ifstream in(Examples / example / (source + ".pcr"));
    std::ofstream out(dir_ / (code + ".pcr"));
    bool flags = false;
    for (std::string line; std::getline(in, line);) {
      if (flags) {
        // "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 ...": the seventh item.
        line.replace(24, 4, orvl::Fortran_Write("(i4)", ls2));
        flags = false;
      }
      flags = line.rfind("!Ipr", 0) == 0;
      out << line << "\n";
    }
  }
  /// Runs the program on `script` with the command line `args`: its exit status.
  int Run(std::vector<std::string> script, const std::vector<std::string>& args) {
    kit::Start_Kit(kit::Headless_Backend(std::move(script), "test"), {"wks2k"});
    window::Use_Front_Resources();
    return window::WKS2K_MAIN(run_, args);
  }
  std::string Pane_Text() { return kit::Window_Text(window::Front().Text_Pane); }
  bool Recorded(const std::string& line) {
    for (const std::string& r : kit::Headless_Record())
      if (r == line) return true;
    return false;
  }
  fs::path start_, dir_;
  std::unique_ptr<Run_Type> run_ptr_ = New_Run();
  Run_Type& run_ = *run_ptr_;
};

/// Pixels of each colour in a picture.
std::map<std::uint32_t, int> Colours(const kit::Image_Type& image) {
  std::map<std::uint32_t, int> count;
  for (std::uint32_t p : image.Pixels) ++count[p & 0xFFFFFF];
  return count;
}

/// The listing without its stamps and clock lines.
std::vector<std::string> Listing_Numbers(const fs::path& p) {
  std::vector<std::string> lines;
  for (const std::string& l : File_Lines(p))
    if (l.find("Date") == std::string::npos && l.find("Time") == std::string::npos &&
        l.find("CPU") == std::string::npos && l.find("minutes") == std::string::npos &&
        l.find("DAT file code") == std::string::npos)
      lines.push_back(l);
  return lines;
}

TEST_F(Front, RefinesTheExampleAsTheConsoleProgramDoes) {
  Copy_Example();
  // The console program on a copy of its own.
  fs::create_directories(dir_ / "console");
  for (const char* f : {"pbso4.dat", "pbso4.pcr"}) fs::copy_file(dir_ / f, dir_ / "console" / f);
  ASSERT_EQ(std::system(("cd " + (dir_ / "console").string() + " && " KS2K_EXE " pbso4 > log.txt").c_str()), 0);

  ASSERT_EQ(Run({"window 0", "menu 40004"}, {"pbso4"}), 0);
  EXPECT_EQ(File_Lines(dir_ / "pbso4.pcr"), File_Lines(dir_ / "console" / "pbso4.pcr"));
  EXPECT_EQ(File_Lines(dir_ / "pbso4.prf"), File_Lines(dir_ / "console" / "pbso4.prf"));
  EXPECT_EQ(Listing_Numbers(dir_ / "pbso4.out"), Listing_Numbers(dir_ / "console" / "pbso4.out"));
  // The transcript: the windowed banner, the run's lines, its end; no line read from a console.
  const std::string text = Pane_Text();
  EXPECT_NE(text.find("  ** PROGRAM Kestrane.2k (Version 7.00 - May2019-Velduin Tamsen) **\n"), std::string::npos);
  EXPECT_NE(text.find("              (Multi_Pattern:  Linux-version)\n"), std::string::npos);
  EXPECT_NE(text.find(" => Reading control file *.PCR ...\n"), std::string::npos);
  EXPECT_NE(text.find(" => END   Date:"), std::string::npos);
  EXPECT_TRUE(Recorded("title 0 Kestrane Program"));
  EXPECT_TRUE(kit::Item_Checked(40006));
  EXPECT_FALSE(kit::Item_Checked(40005));
  // The last-directory file holds the folder and the code.
  EXPECT_EQ(File_Lines(dir_ / "home" / ".kestrane_dir"), (std::vector<std::string>{dir_.string() + "/", "pbso4"}));
}

TEST_F(Front, TheLivePlotShowsEveryElementInItsColour) {
  Copy_Example(4);
  ASSERT_EQ(Run({"window 0", "menu 40004"}, {"pbso4"}), 0);
  const window::Live_Plot_Type& plot = window::Front().Plot;
  ASSERT_GT(plot.Bitmap, 0);
  const kit::Image_Type image = kit::Window_Image(plot.Pane);
  ASSERT_GT(image.Width, 100);
  const auto colours = Colours(image);
  // The drawing is smoothed: a colour counts with its lighter shades.
  auto count = [&](auto is) {
    int found = 0;
    for (const auto& [c, k] : colours)
      if (is(int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF)) found += k;
    return found;
  };
  EXPECT_GT(count([](int r, int g, int b) { return r > 150 && g < 110 && b < 110; }), 50) << "observed points in red";
  EXPECT_GT(count([](int r, int g, int b) { return b > 150 && r < 160 && g < 160; }), 300) << "difference curve in blue";
  EXPECT_GT(count([](int r, int g, int b) { return g > 90 && r < 90 && b < 90; }), 500) << "reflection ticks in green";
  EXPECT_GT(count([](int r, int g, int b) { return r < 60 && g < 60 && b < 60; }), 1000) << "profile, frame, texts in black";
  // Ticks lie below the pattern, the difference curve below them: green rows above blue.
  int green_row = -1, blue_row = -1, last_green = -1;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      const std::uint32_t p = image.Pixels[static_cast<std::size_t>(y * image.Width + x)] & 0xFFFFFF;
      if (p == 0x008000 && green_row < 0) green_row = y;
      if (p == 0x0000FF) blue_row = y;
      if (p == 0x008000) last_green = y;
    }
  EXPECT_LT(green_row, blue_row);
  EXPECT_LT(last_green, blue_row);
  const std::string title = window::Plot_Title_Line(run_.Model, run_.Cycle, run_.Intensities, run_.Main, 1, plot.Cycle);
  EXPECT_EQ(title.rfind("Cycle: ", 0), 0u) << title;
  EXPECT_NE(title.find("     Chi2:"), std::string::npos) << title;
  EXPECT_NE(title.find("pbso4.dat"), std::string::npos);
}

TEST_F(Front, AMouseDragZoomsAndTheRightButtonResets) {
  Copy_Example(4);
  // The plot pane is the second pane of the main window.
  ASSERT_EQ(Run({"window 2", "press 1 0.85 0.85", "move 0.5 0.6", "release 1 0.3 0.4", "expose",
                 "press 1 0.5 0.5", "release 1 0.5005 0.5", "window 0", "menu 40004"},
                {"pbso4"}),
            0);
  ASSERT_EQ(window::Front().Plot.Pane, 2);
  // The zoom: from the user units of the full window at the two corners (area 0.15 to 0.85).
  const window::Data_Window_Type full = window::SET_PLOT_LIMITS(run_.Model, run_.Patterns);
  const double ylo = full.Y_Min - 3 * full.Margin, yhi = full.Y_Max + full.Margin;
  auto ux = [&](double g) { return full.X_Min + (g - 0.15) / 0.7 * (full.X_Max - full.X_Min); };
  auto uy = [&](double g) { return ylo + (g - 0.15) / 0.7 * (yhi - ylo); };
  const window::Data_Window_Type& w = window::Front().Plot.Window;
  EXPECT_NEAR(w.X_Min, ux(0.3), 1e-3 * (full.X_Max - full.X_Min));
  EXPECT_NEAR(w.X_Max, ux(0.85), 1e-3 * (full.X_Max - full.X_Min));
  EXPECT_NEAR(w.Y_Min, uy(0.4), 1e-3 * (yhi - ylo));
  EXPECT_NEAR(w.Y_Max, uy(0.85), 1e-3 * (yhi - ylo));
  EXPECT_NEAR(w.Margin, (w.Y_Max - w.Y_Min) * 0.08f, 1e-3);

  kit::Start_Kit(kit::Headless_Backend({"window 2", "press 3 0.5 0.5", "window 0", "menu 40004"}, "test"), {"wks2k"});
  window::Use_Front_Resources();
  ASSERT_EQ(window::WKS2K_MAIN(run_, {"pbso4"}), 0);
  EXPECT_FLOAT_EQ(window::Front().Plot.Window.X_Min, full.X_Min);
  EXPECT_FLOAT_EQ(window::Front().Plot.Window.Y_Max, full.Y_Max);
}

/// The number of the last cycle the run announced in the text pane.
int Last_Cycle(const std::string& text) {
  const std::string mark = "=>>> CYCLE:";
  const std::size_t at = text.rfind(mark);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + mark.size());
}

TEST_F(Front, TheTitleShowsTheCycleThatConvergedAndTheChi2OfTheData) {
  struct Case {
    const char* example;
    const char* code;
    const char* data;
  };
  for (const Case& c : {Case{"pbso4_xray", "pbso4", "pbso4.dat"},
                        Case{"pyrite_single_crystal_neutron", "pyrite", "pyrite.int"}}) {
    SCOPED_TRACE(c.code);
    Copy_Example(4, c.code, c.example, c.code, c.data);
    ASSERT_EQ(Run({"window 2", "expose", "window 0", "menu 40004"}, {c.code}), 0);
    const int last = Last_Cycle(Pane_Text());
    ASSERT_GT(last, 0);
    ASSERT_LT(last, run_.Model.RUN_ITEMS.NCY) << "the example converges before its cycle limit";
    const window::Live_Plot_Type& plot = window::Front().Plot;
    EXPECT_EQ(plot.Cycle, last);
    const std::string title = window::Plot_Title_Line(run_.Model, run_.Cycle, run_.Intensities, run_.Main, 1, plot.Cycle);
    EXPECT_EQ(title.rfind(orvl::Fortran_Write("(a,i3)", "Cycle:", last), 0), 0u) << title;
    // The Chi2 of the title is the one the summary gives for the data.
    std::string chi2;
    for (const std::string& l : File_Lines(dir_ / (std::string(c.code) + ".sum")))
      for (const char* key : {"Chi2(Intens):", " Chi2:"})
        if (chi2.empty() && l.find(key) != std::string::npos) {
          const std::string rest = l.substr(l.find(key) + std::strlen(key));
          chi2 = orvl::Strip_Text(rest.substr(0, rest.find_first_of("=\n", 1)));
        }
    ASSERT_FALSE(chi2.empty());
    const std::size_t at = title.find("Chi2:");
    ASSERT_NE(at, std::string::npos) << title;
    EXPECT_NEAR(std::atof(title.c_str() + at + 5), std::atof(chi2.c_str()), 0.006) << title << " | " << chi2;
    kit::Close_Kit();
  }
}

// The title of the plot names the data file as its name is written: UTF-8 beyond Latin-1 as it
// is, and a name of Latin-1 bytes as Latin-1, never UTF-8 drawn as Latin-1 ("Ã©").
TEST_F(Front, TheTitleOfThePlotNamesTheDataFileAsItsNameIsWritten) {
  for (const auto& [code, shown] : {std::pair<std::string, std::string>{"my_\xC3\xA9_\xE4\xB8\xAD", "my_\xC3\xA9_\xE4\xB8\xAD"},
                                    std::pair<std::string, std::string>{"caf\xE9", "caf\xC3\xA9"}}) {
    SCOPED_TRACE(shown);
    Copy_Example(4, code);
    ASSERT_EQ(Run({"window 2", "expose", "window 0", "menu 40004"}, {code}), 0);
    std::vector<std::string> texts;
    for (const kit::gfx::Item_Type& i : kit::gfx::Gfx().Windows.at(window::Front().Plot.Pane).List)
      if (i.Kind == kit::gfx::Item_Kind::Text) texts.push_back(i.Text);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [&](const std::string& t) { return t.find("Chi2:") != std::string::npos && t.find(shown + ".dat") != std::string::npos; }))
        << "no title names " << shown << ".dat";
    kit::Close_Kit();
  }
}

TEST_F(Front, AZoomKeepsTheTicksAndTheDifferenceCurveInTheirBandsBelowThePattern) {
  Copy_Example(4);
  // A box from below the difference curve to the middle of the peaks, over 20-45 degrees.
  ASSERT_EQ(Run({"window 2", "press 1 0.25 0.155", "move 0.4 0.4", "release 1 0.45 0.5", "window 0", "menu 40004"}, {"pbso4"}), 0);
  const window::Live_Plot_Type& plot = window::Front().Plot;
  const window::Data_Window_Type& w = plot.Window;
  const window::Data_Window_Type& band = plot.Pattern;
  ASSERT_LT(w.X_Max - w.X_Min, 0.5f * (band.X_Max - band.X_Min)) << "zoomed";
  ASSERT_LT(w.Y_Min, band.Y_Min - 2.0f * band.Margin) << "the box holds the bands";
  const kit::Image_Type image = kit::Window_Image(plot.Pane);
  // The units of the zoomed frame, as the drawing set them.
  auto px = [&](double x) { return int(std::lround(0.15 * image.Width + 0.7 * image.Width * (x - w.X_Min) / (w.X_Max - w.X_Min))); };
  const double ylo = w.Y_Min - 3.0 * w.Margin, yhi = w.Y_Max + w.Margin;
  auto py = [&](double y) { return int(std::lround((0.85 - 0.7 * (y - ylo) / (yhi - ylo)) * image.Height)); };
  auto green = [&](int x, int y) {
    for (int dx = -1; dx <= 1; ++dx) {
      const std::uint32_t p = image.Pixels[static_cast<std::size_t>(y * image.Width + x + dx)];
      const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
      if (g > r + 40 && g > b + 40) return true;  // green, or a lighter shade of it at an edge
    }
    return false;
  };
  // Every reflection of the zoomed range has its tick in the row of its phase.
  const float u = band.Margin / 4.0f;
  int ticks = 0;
  const std::int32_t total = run_.Reflections.NREF(1, 1);
  for (std::int32_t j = 1; j <= total; ++j) {
    const float x0 = run_.Reflections.REFS(j, Refl_Col::Position, 1);
    if (!(w.X_Min + 0.01f < x0 && x0 < w.X_Max - 0.01f)) continue;
    const float x = Reflection_Plot_Position(run_.Model, run_.Reflections, run_.Profile_Work, j, 1, 1);
    EXPECT_TRUE(green(px(x), py(band.Y_Min - 2.0f * u))) << "reflection " << j << " at " << x;
    ++ticks;
  }
  EXPECT_GT(ticks, 20);
  // Nothing green or blue above the pattern's zero, where the peaks are.
  int above = 0;
  for (int y = int(0.15 * image.Height) + 2; y < py(band.Y_Min) - 2; ++y)
    for (int x = int(0.15 * image.Width) + 2; x < int(0.85 * image.Width) - 2; ++x) {
      const std::uint32_t p = image.Pixels[static_cast<std::size_t>(y * image.Width + x)] & 0xFFFFFF;
      above += p == 0x008000 || p == 0x0000FF;
    }
  EXPECT_EQ(above, 0);
}

TEST_F(Front, AZoomWithItsLowerEdgeInsideThePeaksDrawsTheBandsBelowThatEdge) {
  Copy_Example(4);
  // A box from the middle of the peaks to above them, over 20-45 degrees.
  ASSERT_EQ(Run({"window 2", "press 1 0.25 0.5", "move 0.4 0.6", "release 1 0.45 0.8", "window 0", "menu 40004"}, {"pbso4"}), 0);
  const window::Live_Plot_Type& plot = window::Front().Plot;
  const window::Data_Window_Type& w = plot.Window;
  ASSERT_GT(w.Y_Min, plot.Pattern.Y_Min + 2.0f * plot.Pattern.Margin) << "the lower edge is inside the peaks";
  const kit::Image_Type image = kit::Window_Image(plot.Pane);
  auto px = [&](double x) { return int(std::lround(0.15 * image.Width + 0.7 * image.Width * (x - w.X_Min) / (w.X_Max - w.X_Min))); };
  const double ylo = w.Y_Min - 3.0 * w.Margin, yhi = w.Y_Max + w.Margin;
  auto py = [&](double y) { return int(std::lround((0.85 - 0.7 * (y - ylo) / (yhi - ylo)) * image.Height)); };
  auto pixel = [&](int x, int y) { return image.Pixels[static_cast<std::size_t>(y * image.Width + x)] & 0xFFFFFF; };
  // The ticks of the reflections in view, in the row of phase 1 below the lower edge.
  const float u = w.Margin / 4.0f;
  int ticks = 0, found = 0;
  for (std::int32_t j = 1; j <= run_.Reflections.NREF(1, 1); ++j) {
    const float x0 = run_.Reflections.REFS(j, Refl_Col::Position, 1);
    if (!(w.X_Min + 0.01f < x0 && x0 < w.X_Max - 0.01f)) continue;
    const int x = px(Reflection_Plot_Position(run_.Model, run_.Reflections, run_.Profile_Work, j, 1, 1)), y = py(w.Y_Min - 2.0f * u);
    ++ticks;
    for (int dx = -1; dx <= 1; ++dx) {
      const std::uint32_t p = pixel(x + dx, y);
      const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
      if (g > r + 40 && g > b + 40) {
        ++found;
        break;
      }
    }
  }
  EXPECT_GT(ticks, 20);
  EXPECT_EQ(found, ticks);
  // The difference curve, in blue (or a lighter shade of it at an edge), between the lower
  // edge and the bottom of the frame.
  int blue = 0;
  for (int y = py(w.Y_Min) + 1; y < int(0.85 * image.Height) - 1; ++y)
    for (int x = int(0.15 * image.Width) + 2; x < int(0.85 * image.Width) - 2; ++x) {
      const std::uint32_t p = pixel(x, y);
      const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
      blue += b > r + 60 && b > g + 60;
    }
  EXPECT_GT(blue, image.Width / 2);
}

TEST_F(Front, AFinishRequestEndsTheRunAfterTheCurrentCycleWithItsOutput) {
  Copy_Example(-4);
  { std::ofstream(dir_ / "kestrane" / "kestrane.tmp") << "   KESTRANE FINISH REQUIRED   \nignored\n"; }
  ASSERT_EQ(Run({"window 0", "menu 40004"}, {"pbso4"}), 0);
  const std::string text = Pane_Text();
  EXPECT_NE(text.find(" => Termination forced by user at cycle"), std::string::npos) << text;
  int cycles = 0;
  for (const std::string& l : File_Lines(dir_ / "pbso4.out")) cycles += l.find(" => CYCLE No.:") != std::string::npos;
  EXPECT_EQ(cycles, 1);
  EXPECT_NE(text.find(" =>  The program proceeds with final calculations"), std::string::npos);
  // The cycle named is the one that was finished, on the screen and in the listing.
  const std::string ended = " => Termination forced by user at cycle       1";
  EXPECT_NE(text.find(ended + "\n"), std::string::npos) << text;
  const std::vector<std::string> out = File_Lines(dir_ / "pbso4.out");
  EXPECT_NE(std::find(out.begin(), out.end(), ended), out.end());
  EXPECT_NE(std::find(out.begin(), out.end(), " =>  The program proceeds with final calculations"), out.end());
  EXPECT_TRUE(fs::exists(dir_ / "pbso4.prf"));
  EXPECT_NE(File_Lines(dir_ / "pbso4.pcr"), File_Lines(Examples / "pbso4_xray" / "pbso4.pcr"));
  // The program never writes or deletes the file.
  EXPECT_EQ(File_Lines(dir_ / "kestrane" / "kestrane.tmp"),
            (std::vector<std::string>{"   KESTRANE FINISH REQUIRED   ", "ignored"}));
}

TEST_F(Front, AStopRequestShowsTheBoxAndEndsTheProgramWithoutFinalOutput) {
  Copy_Example(-4);
  const std::vector<std::string> before = File_Lines(dir_ / "pbso4.pcr");
  { std::ofstream(dir_ / "kestrane" / "kestrane.tmp") << "KESTRANE STOP REQUIRED\r\n"; }
  EXPECT_NE(Run({"answer ok", "window 0", "menu 40004"}, {"pbso4"}), 0);
  EXPECT_EQ(kit::test::Boxes(), (std::vector<std::string>{"box stop|Stop/Warning Box|KESTRANE INTERRUPTED -> ok"}));
  EXPECT_EQ(kit::Headless_Lines_Left(), 2);  // the program ended at once
  EXPECT_FALSE(fs::exists(dir_ / "pbso4.prf"));
  EXPECT_EQ(File_Lines(dir_ / "pbso4.pcr"), before);
  EXPECT_TRUE(fs::exists(dir_ / "kestrane" / "kestrane.tmp"));
}

// A stop, from the run-control file or from the menu, ends the run after a cycle: the
// listing and the summary say there that the run was interrupted, and by whom.
TEST_F(Front, AStopSaysInTheListingAndTheSummaryThatTheRunWasInterrupted) {
  const std::string said =
      " => Run interrupted by the user at cycle       1: no final output is written, the control file is left as it was";
  for (const bool from_file : {true, false}) {
    SCOPED_TRACE(from_file ? "kestrane.tmp" : "menu");
    Copy_Example(-4);
    if (from_file) {
      std::ofstream(dir_ / "kestrane" / "kestrane.tmp") << "KESTRANE STOP REQUIRED\n";
    } else {
      fs::remove(dir_ / "kestrane" / "kestrane.tmp");
    }
    std::vector<std::string> script = {"answer ok", "window 0", "menu 40004"};
    if (!from_file) script.insert(script.begin(), "menu 40009");
    EXPECT_NE(Run(script, {"pbso4"}), 0);
    for (const char* ext : {".out", ".sum"}) {
      const std::vector<std::string> lines = File_Lines(dir_ / (std::string("pbso4") + ext));
      ASSERT_GE(lines.size(), 2u) << ext;
      EXPECT_EQ(lines[lines.size() - 2], said) << ext;
      EXPECT_EQ(lines.back(), " =>  Program interrupted") << ext;
    }
    kit::Close_Kit();
  }
}

// A run-control file that is there but cannot be read (its every read fails: a link to the
// process's own memory, which the kernel refuses to read at its start with "Input/output
// error", for root too) holds no request that the run can see: the run says so once, on the
// screen and in the listing, naming the file and the reason, and goes on to its end; the
// window's Stop, given once that was said, still stops it.
TEST_F(Front, ARunControlFileThatCannotBeReadIsSaidOnceAndTheWindowsStopStillStops) {
  const fs::path file = dir_ / "kestrane" / "kestrane.tmp";
  const std::string said = " => Read error on file \"" + file.string() +
                           "\": Input/output error: a request to stop or finish written there is not seen";
  const auto count = [&](const std::vector<std::string>& lines) { return std::count(lines.begin(), lines.end(), said); };
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "the window's Stop" : "no Stop");
    Copy_Example(-4);
    fs::remove(file);
    fs::create_symlink("/proc/self/mem", file);
    const std::vector<std::string> pcr = File_Lines(dir_ / "pbso4.pcr");
    // The user, who reads the pane, gives Stop once the run has said that it cannot read the file.
    std::vector<std::string> script = {"window 0", "menu 40004"};
    if (stop) script.insert(script.begin(), "answer ok");
    kit::Backend_Type b = kit::Headless_Backend(std::move(script), "test");
    const auto busy = b.Busy_Events;
    auto given = std::make_shared<bool>(false);
    b.Busy_Events = [busy, given, stop, said] {
      std::vector<kit::Event_Type> events = busy();
      const std::int32_t pane = window::Front().Text_Pane;
      if (stop && !*given && pane >= 0 && kit::Is_Text_Window(pane) && kit::Window_Text(pane).find(said) != std::string::npos) {
        *given = true;
        kit::Event_Type e;
        e.Message.Kind = kit::Message_Kind::Command;
        e.Message.Window = -1;
        e.Message.Value = window::Cmd_Stop;
        e.Origin = "user";
        events.push_back(e);
      }
      return events;
    };
    kit::Start_Kit(std::move(b), {"wks2k"});
    window::Use_Front_Resources();
    const int status = window::WKS2K_MAIN(run_, {"pbso4"});
    std::vector<std::string> pane;
    std::istringstream text(Pane_Text());
    for (std::string l; std::getline(text, l);) pane.push_back(l);
    EXPECT_EQ(count(pane), 1) << Pane_Text();
    EXPECT_EQ(count(File_Lines(dir_ / "pbso4.out")), 1);
    if (stop) {
      EXPECT_TRUE(*given);
      EXPECT_NE(status, 0);
      EXPECT_EQ(kit::test::Boxes(), (std::vector<std::string>{"box stop|Stop/Warning Box|KESTRANE INTERRUPTED -> ok"}));
      EXPECT_EQ(File_Lines(dir_ / "pbso4.pcr"), pcr);
      EXPECT_EQ(File_Lines(dir_ / "pbso4.out").back(), " =>  Program interrupted");
    } else {
      EXPECT_EQ(status, 0) << Pane_Text();
      EXPECT_NE(File_Lines(dir_ / "pbso4.pcr"), pcr);
    }
    kit::Close_Kit();
  }
}

// The run-control file is read afresh after every cycle: a file emptied after a finish
// request holds none any more, so the next run goes on.
TEST_F(Front, AnEmptiedRunControlFileHoldsNoRequest) {
  kit::Start_Kit(kit::Headless_Backend({}, "test"), {"wks2k"});
  run_.Model.Pattern_Data_Set(1).Items.Ls2 = Cycle_Output::Plot_Run_Control;
  run_.Model.RUN_ITEMS.NCY = 7;
  window::Hook_State_Type hooks;
  struct Step {
    std::optional<std::string> text;  // nothing: no file
    std::int32_t cycle;              // after the check at cycle 1
  };
  for (const Step& step : {Step{"KESTRANE FINISH REQUIRED\n", 8}, Step{"", 1}, Step{"KESTRANE FINISH REQUIRED", 8},
                           Step{"\n", 1}, Step{"KESTRANE FINISH REQUIRED\r\n", 8}, Step{std::nullopt, 1},
                           Step{"  \nKESTRANE FINISH REQUIRED\n", 1}}) {
    SCOPED_TRACE(step.text.value_or("(no file)"));
    const fs::path file = dir_ / "kestrane" / "kestrane.tmp";
    if (step.text) std::ofstream(file, std::ios::binary) << *step.text;
    else fs::remove(file);
    std::int32_t cycle = 1;
    window::CHECK_STOP_REQUEST(run_.Model, run_.Messages, hooks, cycle);
    EXPECT_EQ(cycle, step.cycle);
  }
}

TEST_F(Front, TheMenuFinishesOrStopsTheRunThatGoes) {
  // Given while the run computes, Finish ends it after the cycle, with its output.
  Copy_Example(-4);
  ASSERT_EQ(Run({"menu 40008", "window 0", "menu 40004"}, {"pbso4"}), 0);
  EXPECT_NE(Pane_Text().find(" => Termination forced by user at cycle"), std::string::npos) << Pane_Text();
  EXPECT_TRUE(fs::exists(dir_ / "pbso4.prf"));
  EXPECT_TRUE(Recorded("menu 40008 enabled") && Recorded("menu 40008 greyed")) << "offered for the run only";
  kit::Close_Kit();
  // Stop shows the box and ends the program without the final output, whether the pattern
  // asks for the run-control file to be read (Ls2 = -4) or not.
  for (const int ls2 : {-4, 0}) {
    SCOPED_TRACE(ls2);
    fs::remove(dir_ / "pbso4.prf");
    Copy_Example(ls2);
    EXPECT_NE(Run({"menu 40009", "answer ok", "window 0", "menu 40004"}, {"pbso4"}), 0);
    EXPECT_EQ(kit::test::Boxes(), (std::vector<std::string>{"box stop|Stop/Warning Box|KESTRANE INTERRUPTED -> ok"}));
    EXPECT_EQ(kit::Headless_Lines_Left(), 2);
    EXPECT_FALSE(fs::exists(dir_ / "pbso4.prf"));
    kit::Close_Kit();
  }
  // Finish too, with Ls2 = 0.
  Copy_Example(0);
  ASSERT_EQ(Run({"menu 40008", "window 0", "menu 40004"}, {"pbso4"}), 0);
  EXPECT_NE(Pane_Text().find(" => Termination forced by user at cycle"), std::string::npos) << Pane_Text();
  kit::Close_Kit();
  // Outside a run the two are not offered.
  Copy_Example(-4);
  ASSERT_EQ(Run({"menu 40009", "window 0", "menu 40004"}, {}), 0);
  EXPECT_TRUE(Recorded("dropped test:1: command 40009 is greyed"));
}

/// How many runs the text pane shows: each begins with the program's banner.
int Runs_Shown(const std::string& pane) {
  int n = 0;
  for (std::size_t at = pane.find("PROGRAM Kestrane.2k"); at != std::string::npos;
       at = pane.find("PROGRAM Kestrane.2k", at + 1))
    ++n;
  return n;
}

// While a run goes, the commands that cannot run now are greyed: a Run clicked meanwhile is
// dropped, never queued for a second refinement when the first ends.
TEST_F(Front, ARunClickedDuringARunIsGreyedNotQueued) {
  Copy_Example();
  ASSERT_EQ(Run({"menu 40003", "menu 40001", "window 0", "menu 40004"}, {"pbso4"}), 0);
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  EXPECT_EQ(Runs_Shown(Pane_Text()), 1) << Pane_Text();
  EXPECT_TRUE(Recorded("dropped test:1: command 40003 is greyed"));
  EXPECT_TRUE(Recorded("dropped test:2: command 40001 is greyed"));
  for (const int c : {40001, 40003, 40005, 40006}) {
    EXPECT_TRUE(Recorded("menu " + std::to_string(c) + " greyed")) << c;
    EXPECT_FALSE(kit::Item_Greyed(c)) << c << " offered again once the run has ended";
  }
}

// Exit and the close button during a run ask whether to finish it: Yes ends the run after its
// current cycle, with its output written, and closes the window; No lets it go on to its end.
TEST_F(Front, ExitOrTheCloseButtonDuringARunAskWhetherToFinishIt) {
  Copy_Example();
  ASSERT_EQ(Run({"menu 40004", "answer yes"}, {"pbso4"}), 0);
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  const std::vector<std::string> boxes = kit::test::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("box question|Exit|The refinement of pbso4 is running.", 0), 0u) << boxes[0];
  EXPECT_NE(Pane_Text().find(" => Termination forced by user at cycle"), std::string::npos) << Pane_Text();
  EXPECT_TRUE(fs::exists(dir_ / "pbso4.prf"));
  EXPECT_EQ(Runs_Shown(Pane_Text()), 1);
  kit::Close_Kit();
  // The close button, answered No: the run goes on to its end and the window stays.
  Copy_Example();
  ASSERT_EQ(Run({"close", "answer no", "window 0", "menu 40004"}, {"pbso4"}), 0);
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  EXPECT_EQ(kit::test::Boxes().size(), 1u);
  EXPECT_EQ(Pane_Text().find("Termination forced"), std::string::npos) << Pane_Text();
  EXPECT_LT(Last_Cycle(Pane_Text()), run_.Model.RUN_ITEMS.NCY) << "converged";
}

// Edit PCR during a run is served at once: its line comes before the end of the run.
TEST_F(Front, EditPcrDuringARunIsServedAtOnce) {
  Copy_Example();
  fs::create_directories(dir_ / "empty");
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // No editor to be found: the line that says so shows when it was served.
  ::setenv("PATH", (dir_ / "empty").c_str(), 1);
  const int status = Run({"menu 40007", "window 0", "menu 40004"}, {"pbso4"});
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_EQ(status, 0);
  const std::string text = Pane_Text();
  const std::size_t said = text.find("pelquin");
  ASSERT_NE(said, std::string::npos) << text;
  EXPECT_LT(said, text.rfind("=>>> CYCLE:")) << text;
}

TEST_F(Front, OtherRunControlLinesAndLs2FourDoNothing) {
  for (const auto& [ls2, line] : std::vector<std::pair<int, std::string>>{{-4, "kestrane finish required"},
                                                                        {-4, "KESTRANE FINISH REQUIRED now"},
                                                                        {-4, ""},
                                                                        {4, "KESTRANE STOP REQUIRED"}}) {
    SCOPED_TRACE(line);
    Copy_Example(ls2);
    { std::ofstream(dir_ / "kestrane" / "kestrane.tmp") << line << "\n"; }
    ASSERT_EQ(Run({"window 0", "menu 40004"}, {"pbso4"}), 0);
    EXPECT_EQ(Pane_Text().find("Termination forced"), std::string::npos);
    EXPECT_TRUE(kit::test::Boxes().empty());
    kit::Close_Kit();
  }
}

// The run-control file is the one in the folder KESTRANE names; only without KESTRANE is it
// the one in the working folder.
TEST_F(Front, TheRunControlFileIsInKestraneOrElseInTheWorkingFolder) {
  struct Case {
    std::optional<std::string> kestrane;  // nothing: not set
    fs::path file;                        // where the finish request is written
    bool finished;
  };
  const std::string kst = (dir_ / "kestrane").string();
  for (const Case& c : {Case{kst, dir_ / "kestrane.tmp", false}, Case{kst + "/", dir_ / "kestrane" / "kestrane.tmp", true},
                        Case{"", dir_ / "kestrane.tmp", true}, Case{std::nullopt, dir_ / "kestrane.tmp", true}}) {
    SCOPED_TRACE(c.kestrane.value_or("(not set)") + " " + c.file.string());
    if (c.kestrane) ::setenv("KESTRANE", c.kestrane->c_str(), 1);
    else ::unsetenv("KESTRANE");
    Copy_Example(-4);
    { std::ofstream(c.file) << "KESTRANE FINISH REQUIRED\n"; }
    ASSERT_EQ(Run({"window 0", "menu 40004"}, {"pbso4"}), 0);
    EXPECT_EQ(Pane_Text().find(" => Termination forced by user at cycle") != std::string::npos, c.finished);
    EXPECT_EQ(window::Run_Control_Path(), c.kestrane && !c.kestrane->empty() ? *c.kestrane + "/kestrane.tmp" : "kestrane.tmp");
    kit::Close_Kit();
    fs::remove(c.file);
  }
}

TEST_F(Front, CommandLineInputFindsTheCodeAndTheDataFile) {
  kit::Start_Kit(kit::Headless_Backend({}, "test"), {"wks2k"});
  window::Front_Type f;
  f.Run = &run_;
  auto input = [&](const std::string& first, std::optional<std::string> second = std::nullopt) {
    f.Working_Dir = dir_.string() + "/";
    CODEFIL(run_.Model, run_.Main, 1).clear();
    DATA_FILE_EXT(run_.Model, run_.Main, 1).clear();
    window::Command_Line_Input(f, first, second);
    return orvl::Trim_Text(CODEFIL(run_.Model, run_.Main, 0)) + "|" + orvl::Trim_Text(CODEFIL(run_.Model, run_.Main, 1)) + "|" +
           orvl::Trim_Text(DATA_FILE_EXT(run_.Model, run_.Main, 1));
  };
  for (const char* f : {"x.pcr", "x1.int", "my run.pcr", "my run.dat", "data.xy"}) std::ofstream(dir_ / f) << "T\n";
  EXPECT_EQ(input("x.PCR"), "x|x|.int");
  EXPECT_EQ(input("x"), "x|x|.int");
  EXPECT_EQ(input("x", "data.xy"), "x|data|.xy");
  EXPECT_EQ(input("\"my run.pcr\""), "my run|my run|.dat");
  // An absolute path is not put after the working folder.
  fs::create_directories(dir_ / "sub");
  std::ofstream(dir_ / "sub" / "y.pcr") << "T\nNPATT 2\n";
  EXPECT_EQ(input((dir_ / "sub" / "y.pcr").string()), "y||");
  EXPECT_EQ(f.Working_Dir, (dir_ / "sub").string() + "/");
  EXPECT_TRUE(run_.Model.SEQ_MULTI_PATTERN);
  // A line after "!Job" that is no number gives no job value: the data file is sought.
  std::ofstream(dir_ / "z.pcr") << "T\n!Job Npr\n abc\n";
  std::ofstream(dir_ / "z.dat") << "1\n";
  EXPECT_EQ(input("z"), "z|z|.dat");
  // Another letter case of the extension stays part of the code, whose .pcr is missing.
  kit::Start_Kit(kit::Headless_Backend({"answer ok"}, "test"), {"wks2k"});
  std::ofstream(dir_ / "z.pCR.dat") << "1\n";
  EXPECT_EQ(input("z.pCR"), "z.pCR|z.pCR|.dat");
  EXPECT_EQ(kit::test::Boxes(), (std::vector<std::string>{"box exclamation|Error Message|! Error opening the z.pCR.pcr file ! -> ok"}));
  std::ofstream(dir_ / "j.pcr") << "T\n!Job Npr\n  -3  0\n";
  EXPECT_EQ(input("j"), "j|j|");
  // A title or a comment that holds a keyword is read as the run reads it: no layout line.
  std::ofstream(dir_ / "c.pcr") << "T NPATT 2\n! NPATT 2\n!Job Npr\n   0  0\n";
  std::ofstream(dir_ / "c.dat") << "1\n";
  EXPECT_EQ(input("c"), "c|c|.dat");
  EXPECT_FALSE(run_.Model.SEQ_MULTI_PATTERN);
  // No data file at all: the selector asks; cancelled, the names stay blank.
  std::ofstream(dir_ / "w.pcr") << "T\n";
  kit::Start_Kit(kit::Headless_Backend({"cancel"}, "test"), {"wks2k"});
  EXPECT_EQ(input("w"), "w||");
  EXPECT_TRUE(Recorded("file Select data file -> cancel"));
}

TEST_F(Front, LoadTakesTheControlFileAndTheDataFileFromSelectors) {
  Copy_Example();
  fs::copy_file(dir_ / "pbso4.pcr", dir_ / "pbso4.new");
  fs::rename(dir_ / "pbso4.dat", dir_ / "other.dat");
  std::ofstream(dir_ / "pbso4.pcr") << "emptied\n";
  // The .new takes the place of the .pcr only when the user agrees: No runs nothing.
  ASSERT_EQ(Run({"menu 40001", "file " + (dir_ / "pbso4.new").string(), "answer no", "answer ok", "window 0",
                 "menu 40004"},
                {}),
            0);
  EXPECT_EQ(File_Lines(dir_ / "pbso4.pcr"), std::vector<std::string>{"emptied"});
  EXPECT_TRUE(Recorded("box exclamation|wks2k|The control file pbso4.pcr exists already.\r\nReplace it? -> no"))
      << ::testing::PrintToString(kit::test::Boxes());
  EXPECT_FALSE(fs::exists(dir_ / "pbso4.prf"));
  kit::Close_Kit();
  ASSERT_EQ(Run({"menu 40001", "file " + (dir_ / "pbso4.new").string(), "answer yes",
                 "file " + (dir_ / "other.dat").string(), "menu 40007", "window 0", "menu 40004"},
                {}),
            0);
  // The .new replaced the .pcr and the run read the chosen data file.
  EXPECT_NE(Pane_Text().find(" => END   Date:"), std::string::npos) << Pane_Text();
  EXPECT_TRUE(fs::exists(dir_ / "pbso4.prf"));
  EXPECT_TRUE(Recorded("file Select input PCR file -> " + (dir_ / "pbso4.new").string()));
  // Edit PCR, once loaded: a missing editor is a line, not a hang.
  EXPECT_NE(Pane_Text().find(" => cannot start pelquin: the program was not found"), std::string::npos);
}

// A control file with a NUL byte, chosen from another folder, is refused as every window
// refuses such a file, naming it with its folder and the line: nothing runs, and the window
// stays in its folder.
TEST_F(Front, LoadRefusesAControlFileWithANulByte) {
  Copy_Example();
  fs::create_directories(dir_ / "other");
  std::ofstream(dir_ / "other" / "bad.pcr", std::ios::binary) << "COMM a title\n" << std::string(8, '\0') << "!Job\n";
  const fs::path folder = fs::current_path();
  ASSERT_EQ(Run({"menu 40001", "file " + (dir_ / "other" / "bad.pcr").string(), "answer ok", "menu 40004"}, {}), 0);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Line 2 of " + (dir_ / "other" / "bad.pcr").string() +
                       " cannot be read: it holds a NUL byte at column 1, which no text holds -> ok"))
      << ::testing::PrintToString(kit::test::Boxes());
  EXPECT_FALSE(fs::exists(dir_ / "other" / "bad.prf"));
  EXPECT_EQ(fs::current_path(), folder);
}

TEST_F(Front, TheWindowFactorOfTheDimensionFile) {
  const fs::path dim = dir_ / "kestrane.dim";
  for (const auto& [text, factor] : std::vector<std::pair<std::string, float>>{{"MaxPOINT=1\nshorten = 0.5 ! half\n", 0.5f},
                                                                              {"shorten 0.5\n", 0.7f},
                                                                              {"shorten = x\n", 0.7f},
                                                                              {"MaxPOINT = 10\n", 0.7f}}) {
    std::ofstream(dim) << text;
    EXPECT_FLOAT_EQ(window::Window_Factor(dim.string()), factor) << text;
  }
  EXPECT_FLOAT_EQ(window::Window_Factor((dir_ / "none.dim").string()), 0.7f);
  std::ofstream(dir_ / "home" / "kestrane.dim") << "shorten = 0.5\n";
  ASSERT_EQ(Run({"window 0", "menu 40004"}, {}), 0);
  EXPECT_EQ(kit::Window_Width(kit::Main_Window), 640);
  EXPECT_EQ(kit::Window_Height(kit::Main_Window), 512);
}

TEST_F(Front, WithoutArgumentsTheLastDirectoryIsRestoredAndModesTick) {
  fs::create_directories(dir_ / "work");
  std::ofstream(dir_ / "home" / ".kestrane_dir") << (dir_ / "work").string() << "\nold\n";
  ASSERT_EQ(Run({"menu 40007", "menu 40005", "menu 40006", "close"}, {}), 0);
  EXPECT_EQ(fs::current_path(), dir_ / "work");
  EXPECT_TRUE(Recorded("menu 40005 checked"));
  EXPECT_TRUE(Recorded("menu 40006 unchecked"));
  // Edit PCR waits for a loaded file, and says so.
  EXPECT_EQ(Pane_Text(), " => Edit PCR: no control file is loaded yet (Load one first)\n");
  EXPECT_EQ(File_Lines(dir_ / "home" / ".kestrane_dir")[0], (dir_ / "work").string() + "/");
}

TEST_F(Front, TheSequentialModeRunsTheSeriesWithItsLogAndCopies) {
  Copy_Example();
  for (int n : {1, 2, 3}) fs::copy_file(dir_ / "pbso4.dat", dir_ / ("pb00" + std::to_string(n) + ".dat"));
  ASSERT_EQ(Run({"window 0", "menu 40004"}, {"SEQ", "pbso4", "pb.dat", "3", "1", "y", "n", "n", "n", "n"}), 0);
  const std::string text = Pane_Text();
  for (const char* name : {"pb003.dat", "pb002.dat", "pb001.dat"}) {
    EXPECT_NE(text.find(" ## Kestrane processing " + std::string(name)), std::string::npos) << name;
    EXPECT_TRUE(fs::exists(dir_ / (std::string(name).substr(0, 5) + ".prf"))) << name;
  }
  EXPECT_LT(text.find("pb003.dat"), text.find("pb001.dat"));
  EXPECT_NE(text.find(" => Number of processed files:       3"), std::string::npos) << text;
  EXPECT_NE(text.find(" => Normal end...Details in pbso4.log file"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "pbso4_init_save.pcr"));
  EXPECT_FALSE(fs::exists(dir_ / "pbso4.out"));
  const std::vector<std::string> log = File_Lines(dir_ / "pbso4.log");
  ASSERT_GT(log.size(), 20u);
  EXPECT_EQ(log[7], "             (Multi_Pattern: Linux-version - Sequential mode)");
  EXPECT_EQ(log[12], " => Analysis of data files of code: pb");
  EXPECT_EQ(log[13], "    between  numbers    3 and    1");
  EXPECT_EQ(log[14], " => The code of the starting *.pcr file is:pbso4");
  int dashes = 0;
  for (const std::string& l : log) dashes += l == std::string(80, '-');
  EXPECT_EQ(dashes, 3);
  EXPECT_TRUE(Recorded("menu 40005 checked"));
}

// The copy of the starting control file of a series has a name the program makes: one of an
// earlier series is replaced only after a question, and No starts no series; Yes copies the
// control file as the series starts.
TEST_F(Front, TheSeriesAsksBeforeItsCopyReplacesOneOfAnEarlierSeries) {
  Copy_Example();
  for (int n : {1, 2}) fs::copy_file(dir_ / "pbso4.dat", dir_ / ("pb00" + std::to_string(n) + ".dat"));
  std::ofstream(dir_ / "pbso4_init_save.pcr") << "the start of an earlier series\n";
  const std::vector<std::string> series = {"SEQ", "pbso4", "pb.dat", "1", "2", "y", "n", "n", "n", "n"};
  ASSERT_EQ(Run({"answer no", "answer ok", "window 0", "menu 40004"}, series), 0);
  EXPECT_EQ(File_Lines(dir_ / "pbso4_init_save.pcr"), std::vector<std::string>{"the start of an earlier series"});
  EXPECT_NE(Pane_Text().find("Sequential run of Kestrane cancelled!"), std::string::npos) << Pane_Text();
  EXPECT_FALSE(fs::exists(dir_ / "pb001.prf"));
  EXPECT_FALSE(fs::exists(dir_ / "pbso4.log"));
  EXPECT_EQ(kit::test::Boxes(),
            (std::vector<std::string>{"box exclamation|wks2k|The copy of the starting control file pbso4_init_save.pcr "
                                      "exists already.\r\nReplace it? -> no",
                                      "box information|Information Message|Nothing was written: pbso4_init_save.pcr is "
                                      "left as it is on disk. -> ok"}));
  kit::Close_Kit();
  const std::vector<std::string> start = File_Lines(dir_ / "pbso4.pcr");
  ASSERT_EQ(Run({"answer yes", "window 0", "menu 40004"}, series), 0);
  EXPECT_EQ(File_Lines(dir_ / "pbso4_init_save.pcr"), start);
  EXPECT_TRUE(fs::exists(dir_ / "pb002.prf"));
}

TEST_F(Front, SequentialErrorsAndCancel) {
  Copy_Example();
  // No numbers: the command-text error stops the program.
  EXPECT_NE(Run({"answer ok"}, {"seq", "pbso4", "pb"}), 0);
  EXPECT_NE(Pane_Text().find("  ==> Error in command line! cmd_line=pbso4 pb"), std::string::npos);
  EXPECT_EQ(kit::test::Boxes(), (std::vector<std::string>{"box stop|Stop/Warning Box|Kestrane stopped! -> ok"}));
  kit::Close_Kit();
  // So does a count of runs that is no number, rather than no count.
  EXPECT_NE(Run({"answer ok"}, {"seq", "pbso4", "pb", "1", "3", "yyyyy", "2x"}), 0);
  EXPECT_NE(Pane_Text().find("  ==> Error in command line! cmd_line=pbso4 pb 1 3 yyyyy 2x"), std::string::npos) << Pane_Text();
  kit::Close_Kit();
  // No data file of the first number in any width: the error box, nothing runs.
  ASSERT_EQ(Run({"answer ok", "window 0", "menu 40004"}, {"seq", "pbso4", "none", "4", "5"}), 0);
  EXPECT_EQ(kit::test::Boxes(), (std::vector<std::string>{
                               "box exclamation|Error Message|Abnormal end... Illegal format of data files' names!: none4 -> ok"}));
  kit::Close_Kit();
  // The word seq alone: the dialog asks; cancelled, nothing runs.
  ASSERT_EQ(Run({"button 2 101", "window 0", "menu 40004"}, {"seq"}), 0);
  EXPECT_NE(Pane_Text().find("Sequential run of Kestrane cancelled!"), std::string::npos) << Pane_Text();
  EXPECT_TRUE(Recorded("dialog 101 shown modeless"));
  EXPECT_TRUE(Recorded("dialog 101 hidden"));
}

TEST_F(Front, TheSequentialDialogGivesTheSeries) {
  Copy_Example();
  for (int n : {7, 8}) fs::copy_file(dir_ / "pbso4.dat", dir_ / ("t" + std::to_string(n) + ".xy"));
  ASSERT_EQ(Run({"field 1007 pbso4", "field 1009 t", "field 1011 xy", "field 1014 7", "field 1015 8", "check 1017 on",
                 "button 1 101", "window 0", "menu 40004"},
                {"seq"}),
            0);
  EXPECT_NE(Pane_Text().find(" => Number of processed files:       2"), std::string::npos) << Pane_Text();
  EXPECT_TRUE(fs::exists(dir_ / "t7.prf"));
  EXPECT_TRUE(fs::exists(dir_ / "t8.prf"));
}

TEST_F(Front, AStopInsideAnUnattendedSeriesEndsTheProgramKeepingFinishedFiles) {
  Copy_Example(-4);
  for (int n : {1, 2}) fs::copy_file(dir_ / "pbso4.dat", dir_ / ("s" + std::to_string(n) + ".dat"));
  { std::ofstream(dir_ / "kestrane" / "kestrane.tmp") << "KESTRANE STOP REQUIRED\n"; }
  // No answer in the script: the box is logged and does not wait.
  ::testing::internal::CaptureStderr();
  EXPECT_NE(Run({}, {"seq", "pbso4", "s", "1", "2", "y"}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "box stop|Stop/Warning Box|KESTRANE INTERRUPTED\n");
  EXPECT_TRUE(fs::exists(dir_ / "pbso4.log"));
  EXPECT_TRUE(fs::exists(dir_ / "pbso4_init_save.pcr"));
}

TEST_F(Front, PlotLimitsKeepOutExcludedRegionsAndNegativeIntensities) {
  Copy_Example();
  ASSERT_EQ(Run({"window 0", "menu 40004"}, {"pbso4"}), 0);
  Pattern_Data_Type& d = run_.Model.Pattern_Data_Set(1);
  const std::int32_t n = d.Items.NPTS;
  ASSERT_GT(n, 100);
  const float x1 = run_.Patterns.TXV(1, 1), xn = run_.Patterns.TXV(n, 1);
  window::Data_Window_Type w = window::SET_PLOT_LIMITS(run_.Model, run_.Patterns);
  EXPECT_FLOAT_EQ(w.X_Min, std::max(x1, d.Items.Thmin));
  EXPECT_FLOAT_EQ(w.X_Max, std::min(xn, d.Items.Thmax));
  EXPECT_FLOAT_EQ(w.Margin, (w.Y_Max - w.Y_Min) * 0.08f);
  // A region from before the first point moves the minimum to its upper bound; a region
  // inside keeps its points out of the maximum; one over the end moves the maximum.
  float peak_x = x1, peak = -1.0f;
  for (std::int32_t i = 1; i <= n; ++i)
    if (run_.Patterns.Y(i, 1) > peak) peak = run_.Patterns.Y(i, 1), peak_x = run_.Patterns.TXV(i, 1);
  d.Items.Nex = 3;
  d.Excluded_Low[0] = 0.0f, d.Excluded_High[0] = 15.0f;
  d.Excluded_Low[1] = peak_x - 0.5f, d.Excluded_High[1] = peak_x + 0.5f;
  d.Excluded_Low[2] = 110.0f, d.Excluded_High[2] = 200.0f;
  run_.Patterns.Y(5, 1) = -50.0f;
  w = window::SET_PLOT_LIMITS(run_.Model, run_.Patterns);
  EXPECT_FLOAT_EQ(w.X_Min, 15.0f);
  EXPECT_FLOAT_EQ(w.X_Max, 110.0f);
  EXPECT_LT(w.Y_Max, peak);
  EXPECT_FLOAT_EQ(w.Y_Min, 0.0f);
  // Drawn, the inner region is white over the curves.
  window::Live_Plot_Type plot = window::Front().Plot;
  plot.Window = w;
  window::SET_PLOT_AREA(plot);
  window::DRAW_RUN_PLOT(run_.Model, run_.Patterns, run_.Reflections, run_.Profile_Work, run_.Cycle, run_.Intensities, run_.Main, plot, true);
  const kit::Point_Type mid = kit::User_To_Pixels(peak_x, (w.Y_Min + w.Y_Max) / 2);
  const kit::Image_Type image = kit::Window_Image(plot.Pane);
  const std::uint32_t p = image.Pixels[static_cast<std::size_t>(int(mid.Y) * image.Width + int(mid.X))] & 0xFFFFFF;
  EXPECT_EQ(p, 0xFFFFFFu);
  // The title: the temperature first when there is one; the function evaluations of an
  // annealing run instead of the cycle and Chi2.
  d.Items.TSAMP = 295.5f;
  EXPECT_EQ(window::Plot_Title_Line(run_.Model, run_.Cycle, run_.Intensities, run_.Main, 1, 7).rfind("Temperature:   295.50    Cycle:  7", 0), 0u)
      << window::Plot_Title_Line(run_.Model, run_.Cycle, run_.Intensities, run_.Main, 1, 7);
  // A long run: the cycle keeps three columns up to 999 and widens to its digits beyond,
  // never asterisks.
  for (const auto& [cycle, shown] : {std::pair{7, "Cycle:  7"}, std::pair{999, "Cycle:999"},
                                     std::pair{1000, "Cycle:1000"}, std::pair{123456, "Cycle:123456"}}) {
    const std::string title = window::Plot_Title_Line(run_.Model, run_.Cycle, run_.Intensities, run_.Main, 1, cycle);
    EXPECT_NE(title.find(std::string("    ") + shown + "     Chi2:"), std::string::npos) << title;
    EXPECT_EQ(title.find('*'), std::string::npos) << title;
  }
  d.Items.TSAMP = 0.0f;
  EXPECT_EQ(window::Plot_Title_Line(run_.Model, run_.Cycle, run_.Intensities, run_.Main, 1, 1000).rfind("Cycle:1000     Chi2:", 0), 0u)
      << window::Plot_Title_Line(run_.Model, run_.Cycle, run_.Intensities, run_.Main, 1, 1000);
  run_.Model.RUN_ITEMS.Cry = Run_Job::Annealing;
  EXPECT_EQ(window::Plot_Title_Line(run_.Model, run_.Cycle, run_.Intensities, run_.Main, 1, 1234), "Function evaluations:       1234pbso4.dat");
  run_.Model.RUN_ITEMS.Cry = Run_Job::Profile;
  // Zoom corners in either order give the same window.
  const window::Data_Window_Type a = window::Zoom_Window(20, 100, 30, 5000), b = window::Zoom_Window(30, 5000, 20, 100);
  EXPECT_EQ(a.X_Min, b.X_Min);
  EXPECT_EQ(a.Y_Max, b.Y_Max);
  EXPECT_FLOAT_EQ(a.Margin, 4900 * 0.08f);
}

TEST_F(Front, EditPcrStartsTheEditorWithoutWaitingAndErrorReportsShowABox) {
  Copy_Example();
  // An editor on the PATH that writes down its arguments.
  fs::create_directories(dir_ / "bin");
  { std::ofstream(dir_ / "bin" / "pelquin") << "#!/bin/sh\nprintf '%s|' \"$@\" > \"" << (dir_ / "edited.txt").string() << "\"\n"; }
  fs::permissions(dir_ / "bin" / "pelquin", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", ((dir_ / "bin").string() + ":" + path).c_str(), 1);
  ASSERT_EQ(Run({"menu 40007", "window 0", "menu 40004"}, {"pbso4"}), 0);
  ::setenv("PATH", path.c_str(), 1);
  for (int i = 0; i < 100 && !fs::exists(dir_ / "edited.txt"); ++i) ::usleep(20000);
  EXPECT_EQ(File_Lines(dir_ / "edited.txt"), std::vector<std::string>{"pbso4.pcr|"});
  // The form factors' error report during a run, shown as the windowed messages show it.
  kit::Start_Kit(kit::Headless_Backend({"answer ok"}, "test"), {"wks2k"});
  window::Front().Run = &run_;
  kit::Window_Layout main;
  ASSERT_TRUE(kit::Open_Main_Window(main));
  const int32_t pane = kit::Split_Window(kit::Main_Window, true, {1, 1})[0];
  kit::Make_Text_Pane(pane, "", true);
  window::Set_Text_Pane(pane);
  run_.Messages.MESSAGE_UNIT = 6;
  window::Use_Window_Screen_Routines();
  ERROR_REPORT("Zero norm of an orbital, nothing is calculated");
  Set_Screen_Routines({});
  window::Set_Text_Pane(-1);
  EXPECT_EQ(kit::test::Boxes(), (std::vector<std::string>{
                               "box exclamation|Error Message|Zero norm of an orbital, nothing is calculated -> ok"}));
  EXPECT_EQ(kit::Window_Text(pane), " ****\n **** ERROR: Zero norm of an orbital, nothing is calculated\n ****\n");
}

TEST_F(Front, ASeriesSkipsMissingNumbersAndCountsOnFromItsStartValue) {
  Copy_Example();
  for (int n : {10, 12}) fs::copy_file(dir_ / "pbso4.dat", dir_ / ("r" + std::to_string(n) + ".dat"));
  ASSERT_EQ(Run({"window 0", "menu 40004"}, {"cyc", "pbso4", "r", "10", "12", "n", "n", "n", "n", "n", "7"}), 0);
  const std::string text = Pane_Text();
  EXPECT_NE(text.find(" => Number of processed files:       9"), std::string::npos) << text;
  EXPECT_EQ(text.find("r11.dat"), std::string::npos);
  EXPECT_NE(text.find(" ## Kestrane processing r12.dat"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "r10.prf"));  // no PRF copies asked for
}

TEST(Front_Split_Path, FolderWithItsSeparatorAndName) {
  std::string name, folder;
  window::SPLIT_PATH("/a/b/c.pcr  ", name, folder);
  EXPECT_EQ(folder, "/a/b/");
  EXPECT_EQ(name, "c.pcr");
  window::SPLIT_PATH("c.pcr", name, folder);
  EXPECT_EQ(folder, "");
  EXPECT_EQ(name, "c.pcr");
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

// A control file that cannot be run ends the program at the OK of its box: the box says
// why (the reader's message, naming the file and its line), not only that it stopped.
TEST_F(Front, AControlFileThatCannotRunIsStoppedWithItsReason) {
  Copy_Example();
  std::string text;
  {
    std::ifstream in(dir_ / "pbso4.pcr");
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t at = text.find(" 20  0.10");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 9, " 2x  0.10");
  { std::ofstream(dir_ / "pbso4.pcr") << text; }
  EXPECT_NE(Run({"answer ok"}, {"pbso4"}), 0);
  const std::vector<std::string> boxes = kit::test::Boxes();
  ASSERT_EQ(boxes.size(), 1u) << Pane_Text();
  EXPECT_NE(boxes[0].find("pbso4.pcr"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("Please check your input file at line:"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("Program interrupted -> ok"), std::string::npos) << boxes[0];
}

// A run that stops on a failure it only writes (a read of its data file that fails) ends the
// program at the OK of a box that says why: the pane it was written to closes with it. The
// data file is a link to the process's own memory, which the kernel refuses to read at its
// start with "Input/output error", for root too.
TEST_F(Front, ADataFileThatCannotBeReadStopsTheRunWithItsReasonInABox) {
  Copy_Example();
  fs::remove(dir_ / "pbso4.dat");
  fs::create_symlink("/proc/self/mem", dir_ / "pbso4.dat");
  const std::vector<std::string> pcr = File_Lines(dir_ / "pbso4.pcr");
  EXPECT_EQ(Run({"answer ok", "window 0", "menu 40004"}, {"pbso4"}), 1);
  const std::vector<std::string> boxes = kit::test::Boxes();
  ASSERT_EQ(boxes.size(), 1u) << Pane_Text();
  EXPECT_EQ(boxes[0].rfind("box stop|Stop/Warning Box|", 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find("Read error on file \"pbso4.dat\": Input/output error -> ok"), std::string::npos) << boxes[0];
  EXPECT_EQ(kit::Headless_Lines_Left(), 2);  // the program ended at the OK
  EXPECT_EQ(File_Lines(dir_ / "pbso4.pcr"), pcr);
  EXPECT_FALSE(fs::exists(dir_ / "pbso4.prf"));
}

// The window runs the refinement in its own process: a data file named as one of the run's
// outputs (`wks2k pbso4 pbso4.out`) is refused, naming it, before anything is written.
TEST_F(Front, ADataFileNamedAsTheListingIsRefusedWithNothingWritten) {
  Copy_Example();
  fs::rename(dir_ / "pbso4.dat", dir_ / "pbso4.out");
  const std::vector<std::string> data = File_Lines(dir_ / "pbso4.out"), pcr = File_Lines(dir_ / "pbso4.pcr");
  EXPECT_NE(Run({"answer ok"}, {"pbso4", "pbso4.out"}), 0);
  EXPECT_NE(Pane_Text().find("Refused to write file: pbso4.out (it is the input pbso4.out of the run, whose text would be lost)"),
            std::string::npos)
      << Pane_Text();
  EXPECT_EQ(File_Lines(dir_ / "pbso4.out"), data);
  EXPECT_EQ(File_Lines(dir_ / "pbso4.pcr"), pcr);
  for (const char* n : {"pbso4.sum", "pbso4.prf", "pbso4.new"}) EXPECT_FALSE(fs::exists(dir_ / n)) << n;
}

// A control file of the multi-pattern layout names its data files: a data file on the window's
// command line that is not its pattern 1's stops the run with its reason, nothing written; the
// same file, named from the folder where the program started, goes on.
TEST_F(Front, ADataFileOtherThanTheControlFilesIsRefusedWithNothingWritten) {
  Copy_Example();
  ASSERT_EQ(std::system(("cd " + dir_.string() + " && " KS2K_EXE " pbso4 > log.txt").c_str()), 0);
  ASSERT_NE(File_Lines(dir_ / "pbso4.pcr")[2].find("NPATT"), std::string::npos);
  fs::copy_file(dir_ / "pbso4.dat", dir_ / "run6.dat");
  const std::vector<std::string> pcr = File_Lines(dir_ / "pbso4.pcr"), out = File_Lines(dir_ / "pbso4.out");
  EXPECT_NE(Run({"answer ok"}, {"pbso4", "run6.dat"}), 0);
  const std::string said = kit::test::Boxes().empty() ? Pane_Text() : kit::test::Boxes().front() + Pane_Text();
  EXPECT_NE(said.find("run6.dat"), std::string::npos) << said;
  EXPECT_NE(said.find("is not the data file of pattern 1 that the control file"), std::string::npos) << said;
  EXPECT_EQ(File_Lines(dir_ / "pbso4.pcr"), pcr);
  EXPECT_EQ(File_Lines(dir_ / "pbso4.out"), out);
  EXPECT_FALSE(fs::exists(dir_ / "pbso4.new"));
  kit::Close_Kit();
  EXPECT_EQ(Run({"window 0", "menu 40004"}, {"pbso4", (dir_ / "pbso4.dat").string()}), 0) << Pane_Text();
}

}  // namespace
}  // namespace ks
