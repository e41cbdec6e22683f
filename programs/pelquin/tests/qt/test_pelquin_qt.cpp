// The editor on the Qt backend (under Xvfb): started on the bundled pbso4.pcr, a screenshot
// of the main window with its section buttons, the picture and the status-bar summary,
// then Exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "kit/grids.hpp"
#include "kit/menus.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/box_shot.hpp"
#include "kit/qt/tests/menu_check.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/pelquin/model_dialogs.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "programs/pelquin/phase_atoms.hpp"
#include "programs/pelquin/tests/qt/qt_scratch.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

namespace fs = std::filesystem;

std::string Text_Of(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The user's way: the title edited in General, the template opened (No to the question about
// the edit) and cancelled; the main window still names the example and its phase. Exit asks about the edit, in a box over the
// window, and No ends the editor with the file unchanged.
TEST(Pelquin_Qt, ACancelledTemplateKeepsTheModelAndExitAsksAboutItsEdits) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  pelquin_qt_test::Example_Folder folder("pelquin_qt_exit", "pbso4_xray", {"pbso4.pcr", "pbso4.dat"});
  const std::string original = Text_Of("pbso4.pcr");
  const char* home = std::getenv("HOME");
  const std::string old_home = home ? home : "";
  ::setenv("HOME", (folder.Path() / "home").c_str(), 1);
  const std::string png = pelquin_qt_test::Fresh_Screenshot("pelquin_exit_question.png");
  kit::Start_Kit(kit::Qt_Backend(), {"pelquin", "pbso4.pcr"});
  pelquin::Use_Pelquin_Resources();
  auto editor = pelquin::New_Pelquin();
  std::string status;
  const kit_qt_test::Box_Shot shot = kit_qt_test::Shoot_Box(
      {"button 1002", "field 1023 Anglesite, edited", "button 1", "menu 40018", "answer no", "button 2", "menu 40005"},
      "Do you want to save the last modifications?", png, {"answer no"}, [&] { pelquin::EDITOR_MAIN(*editor); },
      [&] { status = kit::Status_Text(kit::Main_Window, 1) + "|" + kit::Status_Text(kit::Main_Window, 3); });
  EXPECT_EQ(shot.Fault, "");
  EXPECT_EQ(shot.Text, "Do you want to save the last modifications?");
  // Titled with the program's name, not the kit's.
  EXPECT_EQ(shot.Title, "pelquin");
  EXPECT_TRUE(fs::exists(png));
  EXPECT_EQ(status, "pbso4|Phases:  1");
  EXPECT_EQ(orvl::Trim_Text(editor->Run->Model.RUN_ITEMS.Title), "COMM Anglesite, edited");
  EXPECT_EQ(Text_Of("pbso4.pcr"), original);
  kit::Close_Kit();
  QApplication::processEvents();
  ::setenv("HOME", old_home.c_str(), 1);
}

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

/// Example `folder` copied to a scratch folder, `code`.pcr opened on the Qt backend, changed
/// by `prepare`, and dialog `dialog` (opened by `open` on phase `phase`) saved to `name` once
/// it stands, after `arrange` (when given) has brought its page to the front; Cancel then
/// closes it.
void Screenshot_Dialog(const char* folder, const std::string& code, std::int32_t dialog,
                       void (*open)(pelquin::Pelquin_Type&, std::int32_t), const std::string& name,
                       const std::function<void(ks::Model_Type&)>& prepare, std::int32_t phase = 1,
                       const std::function<void()>& arrange = {}) {
  const pelquin_qt_test::Example_Folder scratch("pelquin_qt_" + name, folder);
  const std::string png = pelquin_qt_test::Fresh_Screenshot(name + ".png");
  kit::Start_Kit(kit::Qt_Backend(), {"pelquin"});
  pelquin::Use_Pelquin_Resources();
  auto editor = pelquin::New_Pelquin();
  editor->State.Code = code;
  pelquin::Open_Pcr_File(*editor);
  prepare(editor->Run->Model);
  std::unique_ptr<kit_qt_test::Replay> leave;
  bool pictured = false;
  int waited = 0;
  std::string fault;
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (pictured || !kit::Dialog_Shown(dialog)) return;
    if (waited == 0 && arrange) {
      arrange();
      kit::Select_Dialog(dialog);
    }
    if (++waited < 6) return;
    kit::qt::Refresh();
    QApplication::processEvents();
    if (!kit::Save_Screenshot(dialog, png)) fault = kit::Kit_Error_Text();
    pictured = true;
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 2"});
  });
  look.start();
  open(*editor, phase);
  look.stop();
  EXPECT_TRUE(pictured);
  EXPECT_EQ(fault, "");
  EXPECT_TRUE(fs::exists(png));
  ASSERT_TRUE(leave);
  EXPECT_TRUE(leave->Refused.empty());
  kit::Close_Kit();
  QApplication::processEvents();
}

TEST(Pelquin_Qt, TheAtomsDialogOfPbso4WithItsCodeCells) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  // B of O2 shares the number of B of O1: both show as refined together (red); the other
  // refined values blue, the fixed ones black.
  Screenshot_Dialog("pbso4_xray", "pbso4", pelquin::Dialog_Atoms, pelquin::Dialog_RefPhaAtm1, "pelquin_atoms",
                    [](ks::Model_Type& s) {
                      s.ATOM_PARAMS(4, ks::Atom_Slot::Biso).Code = s.ATOM_PARAMS(3, ks::Atom_Slot::Biso).Code;
                    });
}

TEST(Pelquin_Qt, TheRigidBodyAtomsOfKso4) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  // The free atom K, the block S of five atoms (origin refined) and their internal coordinates.
  Screenshot_Dialog("kso4_rigid_body_neutron", "kso4", pelquin::Dialog_Rigid_Atoms, pelquin::Dialog_RefPhaAtm3,
                    "pelquin_rigid_atoms", [](ks::Model_Type&) {});
}

TEST(Pelquin_Qt, TheMagneticAtomsOfMno) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  // Mn of the magnetic phase: its rotation set and vector, its moment, magnetic phase and betas.
  Screenshot_Dialog("antiferromagnet_mno_neutron", "mno", pelquin::Dialog_Magnetic_Atoms, pelquin::Dialog_RefPhaAtm2,
                    "pelquin_magnetic_atoms", [](ks::Model_Type&) {}, 2);
}

TEST(Pelquin_Qt, TheNuclearAndMagneticAtomsOfFe) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  // Fe3 with its form-factor coefficients; a second atom, magnetic and anisotropic.
  Screenshot_Dialog("ferromagnet_flipping_ratios", "fe", pelquin::Dialog_Nuclear_Magnetic_Atoms,
                    pelquin::Dialog_RefPhaAtm5, "pelquin_nuclear_magnetic_atoms", [](ks::Model_Type& s) {
                      std::vector<pelquin::Atom_Record_Type> a = pelquin::Phase_Atom_Records(s, 1);
                      a.push_back(a[0]);
                      a[1].Data.Label = "Fe3b";
                      a[1].Data.Items.N_t = 3;
                      a[1].Slot(ks::Atom_Slot::Moment_1 + 2).Value = 2.2f;
                      pelquin::Store_Phase_Atom_Records(s, 1, a);
                    });
}

TEST(Pelquin_Qt, TheSymmetryModeAtomsOfPbso4) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  // The reference atoms, O3 anisotropic, two polarisation vectors and the refined amplitude.
  Screenshot_Dialog("pbso4_modes_xray", "pbso4m", pelquin::Dialog_Mode_Atoms, pelquin::Dialog_RefPhaAtmModes,
                    "pelquin_mode_atoms", [](ks::Model_Type& s) { s.Atom_Data_Set(5).Items.N_t = 2; });
}

TEST(Pelquin_Qt, TheSizeAndStrainDialogOfPbso4WithItsLaueClassTitles) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  // PbSO4 (Pnma) with the spherical harmonics of Laue class mmm for its size, the first two
  // refined; the size page in front.
  std::string titles;
  Screenshot_Dialog(
      "pbso4_xray", "pbso4", pelquin::Dialog_Microstructure,
      [](pelquin::Pelquin_Type& e, std::int32_t p) { pelquin::Dialog_RefPhaPatMicrostruct(e, p, 1); },
      "pelquin_size_strain",
      [](ks::Model_Type& s) {
        s.Phase_Data_Set(1).Items.Size_Model = ks::Size_Broadening::Harmonics_Orthorhombic;
        for (std::int32_t k = 0; k < 6; ++k)
          s.PHASE_PARAMS(1, ks::Phase_Slot::LorSiz + k, 1) = {0.01f * static_cast<float>(k + 1), k < 2 ? 1.0f : 0.0f, 0};
      },
      1,
      [&] {
        kit::Select_Dialog(pelquin::Dialog_Microstructure);
        kit::Put_Tab(1208, 2);
        kit::Select_Dialog(pelquin::Page_Harmonics);
        for (std::int32_t c = 1; c <= 11; c += 2) titles += kit::Column_Label(pelquin::Id_Size_Harmonics, c) + " ";
      });
  EXPECT_EQ(titles, "Y00 Y20 Y22+ Y40 Y42+ Y44+ ");
}

// Every menu of the program as the Qt backend builds it holds every entry of its resource,
// each with its own text.
TEST(Pelquin_Qt, EveryMenuIsBuiltAsItsResource) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  kit_qt_test::Expect_Program_Menus_As_Their_Resources("pelquin", [] { pelquin::Use_Pelquin_Resources(); });
}

}  // namespace
