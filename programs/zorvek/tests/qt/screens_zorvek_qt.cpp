// The plotting program on an X server (run under xvfb-run with the screen of KIT_SHOT_TAG):
// every page of the preferences dialog, chosen as a user would, must stand within the
// screen, and is pictured; the plot is pictured at the screen's device pixel ratio, and in
// a very wide and a very tall window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "kit/graphics.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/dialogs.hpp"
#include "programs/zorvek/engine/generic_graphics.hpp"
#include "programs/zorvek/engine/mouse_behavior.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/shell/hkl_generator.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/profiles/detection.hpp"
#include "programs/zorvek/profiles/fit_runs.hpp"
#include "kit/program_messages.hpp"
#include "programs/zorvek/shell/peak_commands.hpp"
#include "programs/zorvek/shell/preferences_dialog.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"
#include "programs/zorvek/tests/qt/zorvek_on_qt.hpp"

namespace {

std::string Shot(const std::string& name) {
  const char* tag = std::getenv("KIT_SHOT_TAG");
  std::filesystem::create_directories(ZV_QT_SCREENSHOTS);
  return std::string(ZV_QT_SCREENSHOTS) + "/zorvek_" + name + "_" + (tag ? tag : "screen") + ".png";
}

/// The kit on Qt with the program's resources and its main window at the top left, at
/// most `width` x `height` (and four fifths of the screen's width, three fifths of its height).
bool Open_Main_Window_On_Qt(zv::Zorvek_Type& z, int32_t width, int32_t height) {
  zv_qt::Start_Zorvek_On_Qt(z);
  kit::Window_Layout layout = zv_qt::Main_Window_Layout("Zorvek", std::min(width, kit::Screen_Width() * 4 / 5), std::min(height, kit::Screen_Height() * 3 / 5));
  layout.X = layout.Y = 0;
  return kit::Open_Main_Window(layout);
}

// Qt served and the window's messages (a resize as it is mapped, an expose) handed to the
// program, as its loop would, so that its picture is drawn for the window's present size.
void Serve_Program(zv::Zorvek_Type& z) {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    kit::Message_Type m;
    while (kit::Peek_Message(m) != kit::Message_Kind::None) zv::Ihand_WinRoot(z, m);
  }
}

TEST(Zorvek_Screens, PreferencePagesStandWithinTheScreenAndThePlotIsSharp) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  const std::string prf = zv_test::Bundled_Prf();
  ASSERT_FALSE(prf.empty());
  zv_test::Environment_Guard guard;
  zv::Zorvek_Type z;
  ASSERT_TRUE(Open_Main_Window_On_Qt(z, 900, 560));
  zv::Open_Command_Line_File(z, prf);
  ASSERT_EQ(z.Store.N_Profiles, 1);
  Serve_Program(z);
  EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, Shot("plot"))) << kit::Kit_Error_Text();

  // Every page, chosen by the user, pictured; the dialog never leaves the screen.
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  std::vector<std::string> lines;
  for (int page = 1; page <= 8; ++page) lines.push_back("tab 1075 " + std::to_string(page));
  int pictured = 0;
  std::vector<std::string> outside;
  std::unique_ptr<kit_qt_test::Replay> replay;
  QTimer timer;
  timer.setInterval(100);
  int next = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QDialog* dialog = kit::qt::Dialog_Window(zv::Dialog_Preferences);
    if (!dialog || !dialog->isVisible() || !kit::Qt_Waiting() || (replay && !replay->Done())) return;
    if (replay && next > 0) {
      if (!room.contains(dialog->frameGeometry())) outside.push_back(std::to_string(next));
      pictured += kit::Save_Screenshot(zv::Dialog_Preferences, Shot("preferences_page" + std::to_string(next)));
    }
    if (next == 8) {
      timer.stop();
      replay = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 2"});
      return;
    }
    replay = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{lines[static_cast<std::size_t>(next++)]});
  });
  timer.start();
  z.Plot.PlotMode = "single";
  zv::Preferences_Dialog(z);
  EXPECT_EQ(pictured, 8) << kit::Kit_Error_Text();
  EXPECT_TRUE(outside.empty()) << "pages past the screen: " << testing::PrintToString(outside);

  // The plot in a very wide and a very tall window.
  for (const auto& [name, size] : std::vector<std::pair<std::string, QSize>>{{"wide", {std::min(1500, kit::Screen_Width() - 20), 260}}, {"tall", {300, std::min(900, kit::Screen_Height() - 60)}}}) {
    kit::qt::Top_Window(kit::Main_Window)->resize(size);
    Serve_Program(z);
    EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, Shot("plot_" + name))) << kit::Kit_Error_Text();
  }
  kit::Close_Kit();
  QApplication::processEvents();
}

// The bundled PbSO4 pattern after the peak and the background detection, zoomed on 20-35
// degrees: the peak marks, the background points, and both with the fit peaks' half widths.
TEST(Zorvek_Screens, PeaksAndBackgroundFoundOnThePbSO4Pattern) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  zv_test::Environment_Guard guard;
  zv::Zorvek_Type z;
  ASSERT_TRUE(Open_Main_Window_On_Qt(z, 1100, 650));
  zv::Profile_Store_Type& s = z.Store;
  s.N_Profiles = 1;
  orvl::Read_Pattern_File(std::string(ZV_EXAMPLES_DIR) + "/zorvek/pbso4.dat", zv::Slot_Pattern(s, 1), "XYSIGMA");
  ASSERT_FALSE(orvl::Patterns_Error());
  zv::Slot_Info(s, 1).file_name = "pbso4.dat";
  zv::Slot_Info(s, 1).kind = "DATA";
  zv::Plot_ReMake(z);
  // The searches as the dialogs run them with their preset parameters.
  zv::Pattern_Search_Result peaks, background;
  zv::Search_Pattern_Peaks(z.Search, zv::Slot_Pattern(s, 1), z.Limits.XminPlot, z.Limits.XmaxPlot, " ", peaks);
  zv::Search_Pattern_Peaks(z.Search, zv::Slot_Pattern(s, 1), z.Limits.XminPlot, z.Limits.XmaxPlot, "background",
                           background);
  ASSERT_GT(peaks.n, 40);
  z.Tables.N_Peaks = std::min(peaks.n, zv::Max_Peaks);
  for (int32_t i = 0; i < z.Tables.N_Peaks; ++i) {
    z.Tables.Peaks[static_cast<std::size_t>(3 * i)] = peaks.positions[static_cast<std::size_t>(i)];
    z.Tables.Peaks[static_cast<std::size_t>(3 * i + 1)] = peaks.values[static_cast<std::size_t>(i)];
    z.Tables.Peaks[static_cast<std::size_t>(3 * i + 2)] = peaks.backgrounds[static_cast<std::size_t>(i)];
  }
  z.Tables.N_Bgr_Points = std::min(background.n, zv::Max_Bgr_Points);
  for (int32_t i = 0; i < z.Tables.N_Bgr_Points; ++i) {
    z.Tables.Bgr_Points[static_cast<std::size_t>(2 * i)] = background.positions[static_cast<std::size_t>(i)];
    z.Tables.Bgr_Points[static_cast<std::size_t>(2 * i + 1)] = background.values[static_cast<std::size_t>(i)];
  }
  const auto zoomed = [&z](const std::string& name) {
    Serve_Program(z);
    z.Limits.XminPlot = 20.0f;
    z.Limits.XmaxPlot = 35.0f;
    z.Limits.YmaxPlot = 12000.0f;
    zv::Plot_Draw_Mode(z);
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, Shot(name))) << kit::Kit_Error_Text();
  };
  for (const auto& [command, name] : std::vector<std::pair<int32_t, std::string>>{
           {zv::Cmd_Peaks_Enable, "peaks"}, {zv::Cmd_Backg_Enable, "background"}, {zv::Cmd_Fit_Enable, "fit_peaks"}}) {
    zv_test::Command(z, command);
    if (command == zv::Cmd_Fit_Enable) zv::Auto_Detect_Fit_Peaks(z);
    zoomed(name);
  }
  kit::Close_Kit();
  QApplication::processEvents();
}

/// A fit of the bundled time-of-flight pattern in the window that the program opens at
/// start-up (its default size, placed by the kit, the calculation toolbars shown): the Info
/// Window with the fit's wide lines stands off the plot and its legend, on every screen.
TEST(Zorvek_Screens, TimeOfFlightFitKeepsThePlotInView) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  zv_test::Environment_Guard guard;
  zv_test::Scratch scratch("tof_fit_screen");
  std::filesystem::current_path(scratch.path());
  zv::Zorvek_Type z;
  zv_qt::Start_Zorvek_On_Qt(z);
  ASSERT_TRUE(kit::Open_Main_Window(zv_qt::Main_Window_Layout("Zorvek", z.Config.MainWin_Width, z.Config.MainWin_Height)));
  zv::Show_Mode_Toolbars(z, "calculation");
  zv::Profile_Store_Type& s = z.Store;
  s.N_Profiles = 1;
  orvl::Read_Pattern_File(std::string(ZV_EXAMPLES_DIR) + "/zorvek/tof/tof_three_peaks.xys", zv::Slot_Pattern(s, 1),
                          "XYSIGMA");
  ASSERT_FALSE(orvl::Patterns_Error());
  zv::Slot_Info(s, 1).file_name = "tof_three_peaks.xys";
  zv::Slot_Info(s, 1).kind = "DATA";
  zv::Plot_ReMake(z);
  zv_test::Command(z, zv::Cmd_Fit_Enable);
  zv::Fit_Setup_Type& f = z.Fit;
  orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
  z.Tables.N_Bgr_Points = f.Nbac = 2;
  const float bgr[4] = {9700.0f, 190.0f, 10800.0f, 300.0f};
  std::copy(bgr, bgr + 4, z.Tables.Bgr_Points.begin());
  f.Fit_X_Init = 9700.0f, f.Fit_X_Fin = 10800.0f;
  const float start[6] = {0.15f, 0.06f, 0.0f, 80.0f, 0.0f, 0.0f};
  v.code.assign(v.code.size(), 0);
  for (int k = 1; k <= 6; ++k) zv::Par(v, k) = start[k - 1];
  for (int k : {1, 2, 4, 7, 8}) zv::Code(v, k) = 1;
  zv::Par(v, 7) = 190.0f, zv::Par(v, 8) = 300.0f;
  const float peaks[3][2] = {{10003.0f, 90000.0f}, {10147.0f, 66000.0f}, {10402.0f, 74000.0f}};
  f.Npeak = 3;
  for (int j = 0; j < 3; ++j) {
    zv::Par(v, 9 + 6 * j) = peaks[j][0];
    zv::Par(v, 10 + 6 * j) = peaks[j][1];
    zv::Code(v, 9 + 6 * j) = zv::Code(v, 10 + 6 * j) = 1;
    f.Fit_Peaks[static_cast<std::size_t>(j)].use = 1;
  }
  zv::Set_TOF_Parameter_Names(v, 2, 3);
  f.Fit_Control.ncyc = 1000;
  f.D2TOF_Coeff = 5000.0f;
  kit_qt_test::Replay answer({"answer ok"});
  int32_t error = -1;
  zv::Run_TOF_Profile_Fit(z, "tof_three_peaks.xys", error);
  EXPECT_EQ(error, 0);
  Serve_Program(z);
  EXPECT_TRUE(QApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(Shot("tof_fit_screen"))));
  ASSERT_GE(kit::Info_Window(), 0);
  // The main window (its plot, the legend inside the frame, its bars) and the Info Window,
  // each with its frame, on the screen.
  QWidget* main = kit::qt::Window_Widget(kit::Main_Window);
  QWidget* info = kit::qt::Window_Widget(kit::Info_Window());
  ASSERT_NE(main, nullptr);
  ASSERT_NE(info, nullptr);
  const QRect plot = main->window()->frameGeometry();
  const QRect lines = info->window()->frameGeometry();
  EXPECT_FALSE(lines.intersects(plot)) << "Info Window " << lines.width() << "x" << lines.height() << "+" << lines.x()
                                       << "+" << lines.y() << " over the plot " << plot.width() << "x" << plot.height()
                                       << "+" << plot.x() << "+" << plot.y();
  EXPECT_TRUE(QApplication::primaryScreen()->geometry().contains(lines));
  // A screen of 800 x 500 (at twice the pixel ratio) has room for the plot and a few lines.
  const bool small = QApplication::primaryScreen()->geometry().height() < 600;
  EXPECT_GE(kit::Window_Height(kit::Info_Window()), small ? 140 : 150) << "too few lines show";
  EXPECT_GE(kit::Window_Height(kit::Main_Window), small ? 200 : 300) << "the plot is too small";
  kit::Close_Kit();
  QApplication::processEvents();
}

/// A constant-wavelength fit of the three overlapping peaks of the test pattern, as the
/// user sees it: the observed points, the fitted curve, the difference under them and one
/// mark per peak, beside the Info Window with the cycles and the final parameters.
TEST(Zorvek_Screens, ConstantWavelengthFitWithItsInfoWindow) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  zv_test::Environment_Guard guard;
  zv_test::Scratch scratch("fit_screen");
  std::filesystem::current_path(scratch.path());
  zv::Zorvek_Type z;
  ASSERT_TRUE(Open_Main_Window_On_Qt(z, 1100, 650));
  zv::Profile_Store_Type& s = z.Store;
  s.N_Profiles = 1;
  orvl::Read_Pattern_File(std::string(ZV_EXAMPLES_DIR) + "/../programs/zorvek/tests/data/cw_three_peaks.xys",
                          zv::Slot_Pattern(s, 1), "XYSIGMA");
  ASSERT_FALSE(orvl::Patterns_Error());
  zv::Slot_Info(s, 1).file_name = "cw_three_peaks.xys";
  zv::Slot_Info(s, 1).kind = "DATA";
  zv::Plot_ReMake(z);
  zv_test::Command(z, zv::Cmd_Fit_Enable);
  zv::Fit_Setup_Type& f = z.Fit;
  orvl::LSQ_Parameter_Vector_Type& v = f.Fit_Vector;
  z.Tables.N_Bgr_Points = f.Nbac = 2;
  const float bgr[4] = {29.0f, 95.0f, 32.5f, 110.0f};
  std::copy(bgr, bgr + 4, z.Tables.Bgr_Points.begin());
  f.Fit_X_Init = 29.0f, f.Fit_X_Fin = 32.5f;
  const float start[11] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.05f, 0.0f, 0.2f, 0.0f, 95.0f, 110.0f};
  for (int k = 1; k <= 11; ++k) zv::Par(v, k) = start[k - 1];
  v.code.assign(v.code.size(), 0);
  for (int k : {6, 8, 10, 11}) zv::Code(v, k) = 1;
  const float peaks[3][2] = {{29.98f, 900.0f}, {30.37f, 500.0f}, {31.22f, 700.0f}};
  f.Npeak = 3;
  for (int j = 0; j < 3; ++j) {
    zv::Par(v, 12 + 4 * j) = peaks[j][0];
    zv::Par(v, 13 + 4 * j) = peaks[j][1];
    zv::Code(v, 12 + 4 * j) = zv::Code(v, 13 + 4 * j) = 1;
  }
  zv::Set_CW_Parameter_Names(v, 2, 3);
  f.Fit_Control.ncyc = 1000;
  kit_qt_test::Replay answer({"answer ok"});
  int32_t error = -1;
  zv::Run_CW_Profile_Fit(z, "cw_three_peaks.xys", error);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(answer.Done());
  Serve_Program(z);
  // The window as the user sees it, the Info Window over it; the plot's own picture; the
  // Info Window alone.
  EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, Shot("cw_fit"))) << kit::Kit_Error_Text();
  EXPECT_TRUE(kit::Save_Window_Png(kit::Main_Window, Shot("cw_fit_plot"))) << kit::Kit_Error_Text();
  ASSERT_GE(kit::Info_Window(), 0);
  EXPECT_TRUE(kit::Save_Screenshot(kit::Info_Window(), Shot("cw_fit_info_window"))) << kit::Kit_Error_Text();
  // The whole screen, where the two windows stand; the Info Window shows its lines whole.
  EXPECT_TRUE(QApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(Shot("cw_fit_screen"))));
  auto* lines = qobject_cast<QPlainTextEdit*>(kit::qt::Window_Widget(kit::Info_Window()));
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->horizontalScrollBar()->maximum(), 0) << "the widest line is cut";
  kit::Close_Kit();
  QApplication::processEvents();
}

TEST(Zorvek_Screens, ReflectionGeneratorOverTheScanWithAnExcludedRegion) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  zv_test::Environment_Guard guard;
  auto z = std::make_unique<zv::Zorvek_Type>();
  ASSERT_TRUE(Open_Main_Window_On_Qt(*z, 1300, 650));
  zv::Open_Pattern_Files(*z, std::string(ZV_EXAMPLES_DIR) + "/zorvek/scan/scan_01.xys");
  ASSERT_EQ(z->Store.N_Profiles, 1);
  zv::Profile_Info_Type& info = zv::Slot_Info(z->Store, 1);
  info.n_excluded = 1;
  info.excl_min[0] = 55.0f;
  info.excl_max[0] = 58.0f;
  zv::Slot_Pattern(z->Store, 1).conv_const[0] = 1.54056f;
  zv::Plot_ReMake(*z);
  Serve_Program(*z);
  // The window centres the generator over the plot: the view keeps its left and right
  // sides, with the first mark and the region, clear of it.
  z->Limits.XminPlot = 25.0f;
  z->Limits.XmaxPlot = 60.0f;
  zv::Plot_Draw_Mode(*z);
  // The generator as its input dialog leaves it for the scan's cell, then started.
  zv::HKLGen_Type& g = z->HKLGen;
  g.HKLGen_SpGr = "F m -3 m";
  g.HKLGen_CrystSys = "Cubic";
  g.HKLGen_Cell = {5.64f, 5.64f, 5.64f, 90.0f, 90.0f, 90.0f};
  zv::Set_Calculation_Tool(*z, 4);
  ASSERT_TRUE(kit::Load_Dialog(zv::Dialog_HKLGen));
  zv::Reset_HKLGen_Dialog(*z);
  kit::Show_Dialog(zv::Dialog_HKLGen, kit::Show_Mode::Modeless, 1120, 40);
  z->Plot.HKLGen_Open = true;
  kit::Message_Type start;
  start.Kind = kit::Message_Kind::Push_Button;
  start.Window = zv::Dialog_HKLGen;
  start.Value = zv::HKLGen_Start;
  zv::Ihand_WinHKLGen(*z, start);
  ASSERT_GE(z->Plot.HKLGen_NRefl, 4);
  Serve_Program(*z);
  // The pointer low on the 111 mark: its label box.
  const zv::HKLGen_Refl_Type& r111 = z->Plot.HKLGen_Refl[0];
  EXPECT_EQ(r111.label, " 1 1 1");
  const kit::Point_Type at = zv::User_Pointer(*z, r111.x, z->Limits.YminPlot + 0.05 * (r111.top - z->Limits.YminPlot));
  kit::Message_Type move;
  move.Kind = kit::Message_Kind::Move;
  move.X = at.X;
  move.Y = at.Y;
  zv::MouseMovement_WinRoot(*z, move);
  EXPECT_EQ(z->Mouse.HKLGen_Search.count, 1);
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, Shot("hklgen_marks"))) << kit::Kit_Error_Text();
  EXPECT_TRUE(kit::Save_Screenshot(zv::Dialog_HKLGen, Shot("hklgen_window"))) << kit::Kit_Error_Text();
  kit::Close_Kit();
  QApplication::processEvents();
}

TEST(Zorvek_Screens, ScanAsAFilledContourMapWithItsKey) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  zv_test::Environment_Guard guard;
  auto z = std::make_unique<zv::Zorvek_Type>();
  ASSERT_TRUE(Open_Main_Window_On_Qt(*z, 1200, 800));
  for (int k = 1; k <= 10; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "/zorvek/scan/scan_%02d.xys", k);
    zv::Open_Pattern_Files(*z, std::string(ZV_EXAMPLES_DIR) + name);
  }
  ASSERT_EQ(z->Store.N_Profiles, 10);
  zv::Plot_ReMake(*z);
  Serve_Program(*z);
  // The custom filled map of twelve colours over the window from 25 to 50 degrees.
  z->Plot.Prefs.Contour_Type = 5;
  z->Plot.Prefs.Contour_NColours = 12;
  z->Limits.XminPlot = 25.0f;
  z->Limits.XmaxPlot = 50.0f;
  zv_test::Command(*z, 40031);
  ASSERT_EQ(z->Plot.PlotMode, "graph2dcontour");
  EXPECT_EQ(z->Views.GridYTitle, "Temperature");
  Serve_Program(*z);
  EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, Shot("scan_contour"))) << kit::Kit_Error_Text();
  // The stacked curves and the surface of the same patterns, turned by 30 degrees.
  for (const auto& [command, name] : {std::pair{40028, "scan_graph3d"}, std::pair{40125, "scan_surface"}}) {
    zv_test::Command(*z, command);
    z->Views.View3D_Rotation = 30.0f;
    zv::Plot_Draw_Mode(*z);
    Serve_Program(*z);
    EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, Shot(name))) << kit::Kit_Error_Text();
  }
  kit::Close_Kit();
  QApplication::processEvents();
}

TEST(Zorvek_Screens, GenericChartWindowWithItsMenuAndToolbar) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  zv_test::Environment_Guard guard;
  auto z = std::make_unique<zv::Zorvek_Type>();
  ASSERT_TRUE(Open_Main_Window_On_Qt(*z, 1000, 600));
  ASSERT_TRUE(zv::Open_Generic_Window(*z));
  int32_t err = 1;
  zv::Read_Generic_Data_File(*z, std::string(ZV_EXAMPLES_DIR) + "/zorvek/generic/curves.gdf", err);
  ASSERT_EQ(err, 0);
  ASSERT_EQ(z->Generic.Data.N_Plots, 2);
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  kit::Draw_On_Window(z->Generic.Gen_Window);
  zv::Draw_Generic_Plot(*z);
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  EXPECT_TRUE(kit::Item_Exists(zv::Cmd_Gen_Reload));
  EXPECT_TRUE(kit::Save_Screenshot(z->Generic.Gen_Window, Shot("generic_curves"))) << kit::Kit_Error_Text();
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace
