// Tests of the quick-view window: the scan of a folder of three profile files and two of
// the program's own (one unreadable), the "Attention" box, stepping, refused scans, the
// zoom band and the pointer readout, the temperature line and the hand-over of the file
// on show to the main window.
#include <gtest/gtest.h>

#include <memory>

#include "kit/gfx/gfx_state.hpp"
#include "kit/menus.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/shell/quick_view.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using zv_test::Recorded;

// Joins with a slash, so `name` is given without a leading one.
std::string Data(const std::string& name) { return std::string(ORVL_TEST_DATA) + "/" + name; }

// Each test gets a fresh object, but the kit behind it is shared state: TearDown closes it, and a
// test starts it through Open with a script of its own. Dialogs and boxes take their answers from
// that script in order, so a test that makes one more box appear must also add the line that
// answers it.
class Quick_View : public ::testing::Test {
 protected:
  void TearDown() override { kit::Close_Kit(); }
  /// The main window and the quick view open on `script`.
  void Open(std::vector<std::string> script) {
    zv_test::Start(z, std::move(script), 1200, 800);
    zv::Open_WinQVPRF(z);
    // A failed ASSERT in a helper ends only the helper: the test that called Open runs on with the
    // failure recorded.
    ASSERT_TRUE(z.Plot.QV_Open);
    ASSERT_GT(z.QV.QV_Window, 0);
  }
  // Calls the window's handler directly with a message made by hand, so no menu or queue stands
  // between and a command reaches the handler even when its item is greyed. `x` and `y` are
  // fractions of the window, with y growing upwards.
  void Send(kit::Message_Kind kind, int32_t value = 0, double x = 0, double y = 0) {
    kit::Message_Type m;
    m.Kind = kind;
    m.Window = z.QV.QV_Window;
    m.Value = value;
    m.X = x;
    m.Y = y;
    zv::Ihand_WinQVPRF(z, m);
  }
  void Command(int32_t c) { Send(kit::Message_Kind::Command, c); }
  /// Three "prf" files and two "zar" files, the second "zar" unreadable.
  fs::path Mixed_Folder() {
    // Call this once per test: copy_file without options throws when the target exists.
    // c_pbso4.prf is copied first though it sorts last of the three, so the order in which the
    // files are made does not match the list expected of the scan.
    const fs::path f = scratch_.path() / "mixed";
    fs::create_directories(f);
    fs::copy_file(zv_test::Bundled_Prf(), f / "c_pbso4.prf");
    fs::copy_file(Data("layout_a.prf"), f / "a.prf");
    fs::copy_file(Data("layout_b.prf"), f / "b.prf");
    fs::copy_file(Data("layout_a.prf"), f / "own.zar");
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // scan can read it.
    std::ofstream(f / "zz_broken.zar") << "not a profile\n";
    return f;
  }
  std::string Status(int32_t part) { return kit::Status_Text(z.QV.QV_Window, part); }
  zv_test::Scratch scratch_{"quick_view"};
  // `z` below binds to the object held here. Members are initialised in order of declaration, so
  // this one must stay above it.
  std::unique_ptr<zv::Zorvek_Type> owner_ = std::make_unique<zv::Zorvek_Type>();
  zv::Zorvek_Type& z = *owner_;
};

TEST_F(Quick_View, ScanListsTheReadableFilesPrfFirstAndNamesTheOthers) {
  // The first line answers the folder chooser, the second the "Attention" box that the unreadable
  // file brings up.
  Open({"folder " + Mixed_Folder().string(), "answer ok"});
  EXPECT_TRUE(kit::Item_Greyed(zv::Cmd_QV_To_Main));
  Command(zv::Cmd_QV_Folder);
  EXPECT_TRUE(Recorded("box information|Attention|Unkown format files:\r\rzz_broken.zar -> ok"));
  EXPECT_EQ(z.QV.QV_NFiles, 4);
  EXPECT_EQ(z.QV.QV_FileNames, (std::vector<std::string>{"a.prf", "b.prf", "c_pbso4.prf", "own.zar"}));
  EXPECT_EQ(Status(2), "( 1 / 4 )");
  // rfind with position 0 asks whether the field starts with the path; other text may follow it.
  // The whole field is printed on failure.
  EXPECT_EQ(Status(1).rfind((scratch_.path() / "mixed" / "a.prf").string(), 0), 0u) << Status(1);
  EXPECT_TRUE(kit::Item_Greyed(zv::Cmd_QV_Previous));
  EXPECT_FALSE(kit::Item_Greyed(zv::Cmd_QV_Next));
  EXPECT_FALSE(kit::Item_Greyed(zv::Cmd_QV_To_Main));
  EXPECT_TRUE(kit::Report_On(kit::Report_Kind::Move));
  // Stepping to the end and back; never past the list.
  for (int32_t i = 2; i <= 4; ++i) {
    // QV_Current counts from 1, so three steps lead from file 1 to file 4. Previous must be
    // available from the first step on, while Next greys only after the last.
    Command(zv::Cmd_QV_Next);
    EXPECT_EQ(z.QV.QV_Current, i);
    EXPECT_FALSE(kit::Item_Greyed(zv::Cmd_QV_Previous));
  }
  EXPECT_TRUE(kit::Item_Greyed(zv::Cmd_QV_Next));
  EXPECT_EQ(Status(2), "( 4 / 4 )");
  EXPECT_EQ(z.QV.QV_Info.file_name, "own.zar");
  // Next is greyed here, but Send goes past the menu: the handler itself has to refuse the step
  // and stay at 4.
  Command(zv::Cmd_QV_Next);
  EXPECT_EQ(z.QV.QV_Current, 4);
  Command(zv::Cmd_QV_Previous);
  EXPECT_EQ(z.QV.QV_Current, 3);
  EXPECT_FALSE(kit::Item_Greyed(zv::Cmd_QV_Next));
  // The picture is in the window and is repainted with the main window.
  EXPECT_EQ(kit::Window_Image(z.QV.QV_Window).Pixels, kit::Bitmap_Image(z.QV.QV_Bitmap).Pixels);
}

TEST_F(Quick_View, ASingleFileGreysBothSteppingButtons) {
  const fs::path f = scratch_.path() / "one";
  fs::create_directories(f);
  fs::copy_file(Data("layout_a.prf"), f / "only.prf");
  Open({"folder " + f.string()});
  Command(zv::Cmd_QV_Folder);
  // The one file is both first and last, so neither direction has anywhere to go.
  EXPECT_EQ(z.QV.QV_NFiles, 1);
  EXPECT_TRUE(kit::Item_Greyed(zv::Cmd_QV_Previous));
  EXPECT_TRUE(kit::Item_Greyed(zv::Cmd_QV_Next));
}

TEST_F(Quick_View, RefusedScansLeaveNothingToStepThrough) {
  const fs::path empty = scratch_.path() / "empty", many = scratch_.path() / "many", bad = scratch_.path() / "bad";
  fs::create_directories(empty);
  fs::create_directories(many);
  fs::create_directories(bad);
  // The loop runs to QV_Max_Files inclusive and so makes one file more than the limit. Empty files
  // are enough, since the box expected for this folder speaks of their number and not of their
  // content.
  for (int32_t i = 0; i <= zv::QV_Max_Files; ++i) std::ofstream(many / ("p" + std::to_string(i) + ".prf"));
  std::ofstream(bad / "x.prf") << "junk\n";
  // The answers follow the scans in order: the mixed, empty and overfull folders take one each,
  // the folder with the junk file takes two, and the last line cancels the chooser.
  Open({"folder " + Mixed_Folder().string(), "answer ok", "folder " + empty.string(), "answer ok",
        "folder " + many.string(), "answer ok", "folder " + bad.string(), "answer ok", "answer ok", "cancel"});
  Command(zv::Cmd_QV_Folder);
  // The list must hold four files before the empty folder is scanned; otherwise the zero below
  // would not show that a refused scan clears an earlier list.
  ASSERT_EQ(z.QV.QV_NFiles, 4);
  Command(zv::Cmd_QV_Folder);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|No PRF/ZAR file in the selected directory -> ok"));
  EXPECT_EQ(z.QV.QV_NFiles, 0);
  EXPECT_TRUE(kit::Item_Greyed(zv::Cmd_QV_Previous));
  EXPECT_TRUE(kit::Item_Greyed(zv::Cmd_QV_Next));
  Command(zv::Cmd_QV_Next);
  EXPECT_EQ(z.QV.QV_Current, 0);
  Command(zv::Cmd_QV_Folder);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Too many PRF/ZAR files (more than 2000) in the selected "
                       "directory -> ok"));
  Command(zv::Cmd_QV_Folder);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|No valid PRF file in the selected directory -> ok"));
  EXPECT_EQ(z.QV.QV_NFiles, 0);
  Command(zv::Cmd_QV_Folder);  // the chooser cancelled: nothing changes
  // A refused scan still leaves its folder in QV_Dir, and the cancelled chooser does not replace
  // it.
  EXPECT_EQ(z.QV.QV_Dir, bad.string());
}

TEST_F(Quick_View, TemperatureLine) {
  const std::string line = zv::QV_Temperature_Line(300.0f);
  // The blanks are compared too, so a change of a field's width fails here as a wrong number
  // would.
  EXPECT_EQ(line, "   Temperature:    300.0 K --     26.8 C");
  EXPECT_EQ(line.size(), 40u);
}

TEST_F(Quick_View, BandZoomsRightClickShowsAllAndSteppingKeepsTheZoom) {
  Open({"folder " + Mixed_Folder().string(), "answer ok"});
  Command(zv::Cmd_QV_Folder);
  // A copy, since QV_FullLimits changes with the file on show; the end of the test compares it
  // with the limits of the second file.
  const auto full = z.QV.QV_FullLimits;
  EXPECT_EQ(z.QV.QV_DrawnLimits, full);
  // A pointer inside the drawn limits is read out, one outside blanks the fields.
  Send(kit::Message_Kind::Move, 0, 0.5, 0.5);
  EXPECT_EQ(Status(3).rfind("X= ", 0), 0u);
  EXPECT_EQ(Status(4).rfind("Y= ", 0), 0u);
  // The drawn area starts at 0.15 of the window, so 0.05 lies to its left. A blanked field holds
  // one space, not an empty text.
  Send(kit::Message_Kind::Move, 0, 0.05, 0.5);
  EXPECT_EQ(Status(3), " ");
  // Dragging the band from (0.3, 0.3) to (0.6, 0.7) of the window zooms to it.
  Send(kit::Message_Kind::Press, kit::Button_Left, 0.6, 0.7);
  EXPECT_TRUE(kit::Report_On(kit::Report_Kind::Release));
  Send(kit::Message_Kind::Move, 0, 0.4, 0.5);
  EXPECT_FALSE(kit::gfx::Window_Picture(z.QV.QV_Window)->Overlay.empty()) << "the band";
  Send(kit::Message_Kind::Release, kit::Button_Left, 0.3, 0.3);
  EXPECT_FALSE(kit::Report_On(kit::Report_Kind::Release));
  // Turns a window fraction into axis units, for a frame that spans 0.15 to 0.85 both ways. `lo`
  // is 0 for the x pair of limits and 2 for the y pair. For g = 0.3 the result lies 0.15 / 0.7,
  // about 21 %, into the range.
  const auto user = [&](double g, int32_t lo) { return full[lo] + (g - 0.15) / 0.7 * (full[lo + 1] - full[lo]); };
  EXPECT_NEAR(z.QV.QV_ViewLimits[0], user(0.3, 0), 1e-3);
  EXPECT_NEAR(z.QV.QV_ViewLimits[1], user(0.6, 0), 1e-3);
  EXPECT_NEAR(z.QV.QV_ViewLimits[2], user(0.3, 2), 0.05);
  EXPECT_NEAR(z.QV.QV_ViewLimits[3], user(0.7, 2), 0.05);
  const auto zoomed = z.QV.QV_DrawnLimits;
  EXPECT_EQ(zoomed, z.QV.QV_ViewLimits);
  // A drag 0.02 or less apart horizontally redraws the same picture.
  const double dx = 0.015 / (zoomed[1] - zoomed[0]) * 0.7;
  Send(kit::Message_Kind::Press, kit::Button_Left, 0.4, 0.4);
  Send(kit::Message_Kind::Release, kit::Button_Left, 0.4 + dx, 0.6);
  EXPECT_EQ(z.QV.QV_DrawnLimits, zoomed);
  // Stepping keeps the zoom; the right button then shows the new file whole.
  Command(zv::Cmd_QV_Next);
  EXPECT_EQ(z.QV.QV_DrawnLimits, zoomed);
  Send(kit::Message_Kind::Press, kit::Button_Right);
  EXPECT_EQ(z.QV.QV_DrawnLimits, z.QV.QV_FullLimits);
  EXPECT_NE(z.QV.QV_FullLimits, full) << "file 2 is another profile";
  Command(zv::Cmd_QV_Next);
  Send(kit::Message_Kind::Press, kit::Button_Right);
  zv_test::Screenshot(z.QV.QV_Window, "quick_view.png");
}

TEST_F(Quick_View, MarksOfEachPhaseInTheirOwnRowCutAtTheBottom) {
  // No folder is scanned: the pattern and its reflections are filled in by hand, so the mark
  // heights can be worked out.
  Open({});
  orvl::Diffraction_Pattern_Type& p = z.QV.QV_Pattern;
  p.npts = 3;
  p.x = {0, 5, 10};
  p.y = p.ycalc = {0, 100, 0};
  p.xmin = 0, p.xmax = 10, p.ymin = 0, p.ymax = 100;
  zv::Profile_Info_Type& info = z.QV.QV_Info;
  info.n_reflections = 3;
  info.refl_position = {2, 4, 6};
  info.refl_phase = {3, 1, 1};
  zv::Plot_WinQVPRF(z, 0, 10, -50, 100);  // base -14: phase 3 from -7 to -8.19
  std::vector<std::pair<double, double>> marks;
  const double H = kit::Window_Height(z.QV.QV_Window);
  // Turns a pixel row back into an intensity. Rows grow downwards, hence H - py; the frame's lower
  // edge at 0.85 H gives -50 and its upper edge at 0.15 H gives 100.
  const auto value = [&](double py) { return -50 + ((H - py) / H - 0.15) / 0.7 * 150; };
  for (const auto& i : kit::gfx::Gfx().Bitmaps.at(z.QV.QV_Bitmap).List)
    if (i.Kind == kit::gfx::Item_Kind::Path && i.Colour == 0x008000 && i.Points.size() == 2)
      marks.emplace_back(value(i.Points[0].Y), value(i.Points[1].Y));
  ASSERT_EQ(marks.size(), 3u);
  // The marks come in the order of the reflections. With the base at -14, phase 3 starts at 0.5 of
  // it (-7) and ends at 0.585 (-8.19), while phase 1 starts at 0.3 (-4.2), higher up.
  EXPECT_NEAR(marks[0].first, -7.0, 1e-3);
  EXPECT_NEAR(marks[0].second, -14 * 0.585, 1e-3);
  EXPECT_NEAR(marks[1].first, -14 * 0.3, 1e-3);
  // A bottom above the marks hides them; one across them cuts them.
  zv::Plot_WinQVPRF(z, 0, 10, -4.2f, 100);
  int32_t drawn = 0;
  for (const auto& i : kit::gfx::Gfx().Bitmaps.at(z.QV.QV_Bitmap).List)
    drawn += i.Kind == kit::gfx::Item_Kind::Path && i.Colour == 0x008000 && i.Points.size() == 2;
  // The zero also requires that the three marks of the first picture have left the display list.
  EXPECT_EQ(drawn, 0);
}

TEST_F(Quick_View, HandOverByModeAndOverAnEarlierProfile) {
  // After the folder and its "Attention" box, the answers go to the refusal by mode, then No and
  // Yes to the overwrite question. The first hand-over that succeeds asks nothing, because the
  // main window is still empty.
  Open({"folder " + Mixed_Folder().string(), "answer ok", "answer ok", "answer no", "answer yes"});
  Command(zv::Cmd_QV_Folder);
  z.Plot.PlotMode = "calculation";
  Command(zv::Cmd_QV_To_Main);
  EXPECT_TRUE(Recorded("box stop|Warning|Unable to add profile to main\rwindow in mode 2D contour, 3D, 3D Surf\ror "
                       "fitting -> ok"));
  EXPECT_EQ(z.Store.N_Profiles, 0);
  z.Plot.PlotMode = "none";
  Command(zv::Cmd_QV_To_Main);
  ASSERT_EQ(z.Store.N_Profiles, 1);
  EXPECT_TRUE(z.Store.PRF_In_Main);
  EXPECT_EQ(z.Store.Main_PRF_Slot, 1);
  EXPECT_EQ(z.Plot.PlotMode, "single");
  EXPECT_EQ(zv::Slot_Info(z.Store, 1).file_name, "a.prf");
  Command(zv::Cmd_QV_Next);
  Command(zv::Cmd_QV_To_Main);  // No
  EXPECT_TRUE(Recorded("box exclamation|Warning|The main window contain a PRF profile:\r\ra.prf\r\rDo you want "
                       "overwrite this profile? -> no"));
  EXPECT_EQ(zv::Slot_Info(z.Store, 1).file_name, "a.prf");
  Command(zv::Cmd_QV_To_Main);  // Yes
  EXPECT_EQ(z.Store.N_Profiles, 1);
  EXPECT_EQ(zv::Slot_Info(z.Store, 1).file_name, "b.prf");
  // Slot numbers start at 1, so 0 contradicts a store that still holds a profile. The hand-over
  // must stop with a fault instead of writing to such a slot.
  z.Store.Main_PRF_Slot = 0;
  EXPECT_THROW(Command(zv::Cmd_QV_To_Main), zv::Zorvek_Fault);
  // Closing gives the command back to the main window.
  Command(zv::Cmd_QV_Close);
  EXPECT_FALSE(z.Plot.QV_Open);
  EXPECT_FALSE(kit::Window_Exists(z.QV.QV_Window));
}

}  // namespace
