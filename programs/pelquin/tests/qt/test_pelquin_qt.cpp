// The editor on the Qt backend (under Xvfb): started on the bundled pbso4.pcr, a screenshot
// of the main window with its section buttons, the picture and the status-bar summary,
// then Exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "kit/grids.hpp"
#include "kit/menus.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/model_dialogs.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/dims/kestrane_params.hpp"

namespace {

namespace fs = std::filesystem;

/// A scratch folder holding the PbSO4 example, made current while the object lives.
struct Pbso4_Scratch {
  explicit Pbso4_Scratch(const std::string& name)
      : start(fs::current_path()), folder(fs::temp_directory_path() / (name + std::to_string(::getpid()))) {
    fs::create_directories(folder / "home");
    for (const char* f : {"pbso4.pcr", "pbso4.dat"})
      fs::copy_file(fs::path(PELQUIN_EXAMPLES_DIR) / "pbso4_xray" / f, folder / f, fs::copy_options::overwrite_existing);
    fs::current_path(folder);
    fs::create_directories(PELQUIN_SCREENSHOTS);
  }
  ~Pbso4_Scratch() {
    fs::current_path(start);
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path start, folder;
};

TEST(Pelquin_Qt, TheMainWindowOnTheExample) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const fs::path start = fs::current_path();
  const fs::path scratch = fs::temp_directory_path() / ("pelquin_qt_" + std::to_string(::getpid()));
  fs::create_directories(scratch / "home");
  for (const char* f : {"pbso4.pcr", "pbso4.dat"})
    fs::copy_file(fs::path(PELQUIN_EXAMPLES_DIR) / "pbso4_xray" / f, scratch / f, fs::copy_options::overwrite_existing);
  fs::current_path(scratch);
  const char* home = std::getenv("HOME");
  const std::string old_home = home ? home : "";
  ::setenv("HOME", (scratch / "home").c_str(), 1);
  fs::create_directories(PELQUIN_SCREENSHOTS);
  const std::string png = std::string(PELQUIN_SCREENSHOTS) + "/pelquin_main.png";
  fs::remove(png);

  kit::Start_Kit(kit::Qt_Backend(), {"pelquin", "pbso4.pcr"});
  pelquin::Use_Pelquin_Resources();
  auto editor = pelquin::New_Pelquin();
  std::unique_ptr<kit_qt_test::Replay> leave;
  bool pictured = false;
  std::string fault, status;
  QTimer look;
  look.setInterval(100);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (pictured || !kit::Qt_Waiting()) return;
    kit::qt::Refresh();
    QApplication::processEvents();
    if (!kit::Save_Screenshot(kit::Main_Window, png)) fault = kit::Kit_Error_Text();
    status = kit::Status_Text(kit::Main_Window, 2) + "|" + kit::Status_Text(kit::Main_Window, 3);
    pictured = true;
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"menu 40005"});
  });
  look.start();
  pelquin::EDITOR_MAIN(*editor);
  look.stop();
  EXPECT_TRUE(pictured);
  EXPECT_EQ(fault, "");
  EXPECT_TRUE(fs::exists(png));
  EXPECT_EQ(status, "Profiles:  1|Phases:  1");
  kit::Close_Kit();
  QApplication::processEvents();
  ::setenv("HOME", old_home.c_str(), 1);
  fs::current_path(start);
  fs::remove_all(scratch);
}

TEST(Pelquin_Qt, TheAtomsDialogOfPbso4WithItsCodeCells) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const Pbso4_Scratch scratch("pelquin_qt_atoms_");
  const std::string png = std::string(PELQUIN_SCREENSHOTS) + "/pelquin_atoms.png";
  fs::remove(png);
  kit::Start_Kit(kit::Qt_Backend(), {"pelquin"});
  pelquin::Use_Pelquin_Resources();
  auto editor = pelquin::New_Pelquin();
  editor->State.Code = "pbso4";
  pelquin::Open_Pcr_File(*editor);
  // B of O2 shares the number of B of O1: both show as refined together (red); the other
  // refined values blue, the fixed ones black.
  ks::Store_Type& s = editor->Run->Store;
  s.ATOM_PARAMS(4, ks::Atom_Slot::Biso).Code = s.ATOM_PARAMS(3, ks::Atom_Slot::Biso).Code;
  std::unique_ptr<kit_qt_test::Replay> leave;
  bool pictured = false;
  int waited = 0;
  std::string fault;
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (pictured || !kit::Dialog_Shown(pelquin::Dialog_Atoms) || ++waited < 6) return;
    QApplication::processEvents();
    if (!kit::Save_Screenshot(pelquin::Dialog_Atoms, png)) fault = kit::Kit_Error_Text();
    pictured = true;
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 2"});
  });
  look.start();
  pelquin::Dialog_RefPhaAtm1(*editor, 1);
  look.stop();
  EXPECT_TRUE(pictured);
  EXPECT_EQ(fault, "");
  EXPECT_TRUE(fs::exists(png));
  ASSERT_TRUE(leave);
  EXPECT_TRUE(leave->Refused.empty());
  kit::Close_Kit();
  QApplication::processEvents();
}

TEST(Pelquin_Qt, TheSizeAndStrainDialogOfPbso4WithItsLaueClassTitles) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const Pbso4_Scratch scratch("pelquin_qt_size_");
  const std::string png = std::string(PELQUIN_SCREENSHOTS) + "/pelquin_size_strain.png";
  fs::remove(png);
  kit::Start_Kit(kit::Qt_Backend(), {"pelquin"});
  pelquin::Use_Pelquin_Resources();
  auto editor = pelquin::New_Pelquin();
  editor->State.Code = "pbso4";
  pelquin::Open_Pcr_File(*editor);
  // PbSO4 (Pnma) with the spherical harmonics of Laue class mmm for its size, the first
  // two refined.
  ks::Store_Type& s = editor->Run->Store;
  s.Phase_Data_Set(1).Items.Size_Model = 18;
  for (std::int32_t k = 0; k < 6; ++k) s.PHASE_PARAMS(1, ks::Phase_Slot::LorSiz + k, 1) = {0.01f * static_cast<float>(k + 1), k < 2 ? 1.0f : 0.0f, 0};
  std::unique_ptr<kit_qt_test::Replay> leave;
  bool pictured = false;
  int waited = 0;
  std::string fault, titles;
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (pictured || !kit::Dialog_Shown(pelquin::Dialog_Microstructure)) return;
    if (waited++ == 0) {
      kit::Select_Dialog(pelquin::Dialog_Microstructure);
      kit::Put_Tab(1208, 2);
      return;
    }
    if (waited < 6) return;
    kit::qt::Refresh();
    QApplication::processEvents();
    if (!kit::Save_Screenshot(pelquin::Dialog_Microstructure, png)) fault = kit::Kit_Error_Text();
    kit::Select_Dialog(pelquin::Page_Harmonics);
    for (std::int32_t c = 1; c <= 11; c += 2) titles += kit::Column_Label(pelquin::Id_Size_Harmonics, c) + " ";
    kit::Select_Dialog(pelquin::Dialog_Microstructure);
    pictured = true;
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 2"});
  });
  look.start();
  pelquin::Dialog_RefPhaPatMicrostruct(*editor, 1, 1);
  look.stop();
  EXPECT_TRUE(pictured);
  EXPECT_EQ(fault, "");
  EXPECT_TRUE(fs::exists(png));
  EXPECT_EQ(titles, "Y00 Y20 Y22+ Y40 Y42+ Y44+ ");
  ASSERT_TRUE(leave);
  EXPECT_TRUE(leave->Refused.empty());
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace
