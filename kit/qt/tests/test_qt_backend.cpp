// Tests of the Qt backend on Qt's offscreen platform: the kit's test program replayed
// through real widgets against its headless run, and each group of calls shown and
// driven through Qt.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "kit/demo/demo.hpp"
#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/grids.hpp"
#include "kit/headless.hpp"
#include "kit/headless/tests/kit_fixture.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/processes.hpp"
#include "kit/qt.hpp"
#include "kit/qt/tests/dialog_gallery.hpp"
#include "kit/qt/tests/menu_check.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "library/math/error_state.hpp"
#include "library/text/program_stop.hpp"

namespace {
namespace fs = std::filesystem;

// Documents the program hands to the viewer land here instead of a browser.
class Viewer : public QObject {
  Q_OBJECT
 public:
  std::vector<std::string> Shown;
 public slots:
  void Show(const QUrl& url) { Shown.push_back(url.toString().toStdString()); }
};

std::vector<std::string> Read_Lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// A record without the events a user could not have given, with chosen files by name
// (Qt's chooser gives full paths, a script the names it typed).
std::vector<std::string> Comparable(const std::vector<std::string>& record) {
  std::vector<std::string> out;
  for (const std::string& line : record) {
    if (line.rfind("dropped ", 0) == 0) continue;
    const auto arrow = line.find(" -> ");
    if (line.rfind("file ", 0) == 0 && arrow != std::string::npos) {
      std::string names;
      for (const std::string& n : Split(line.substr(arrow + 4)))
        names += " " + fs::path(n).filename().string();
      out.push_back(line.substr(0, arrow) + " ->" + names);
      continue;
    }
    out.push_back(line);
  }
  return out;
}

// Line numbers of the events the headless kit dropped.
std::vector<int> Dropped_Lines(const std::vector<std::string>& record) {
  std::vector<int> lines;
  for (const std::string& line : record) {
    const std::string mark = "dropped demo.script:";
    if (line.rfind(mark, 0) == 0) lines.push_back(std::stoi(line.substr(mark.size())));
  }
  return lines;
}

class Qt_Backend_Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    out_ = fs::temp_directory_path() / ("kit_qt_" + std::to_string(::getpid()));
    fs::remove_all(out_);
    fs::create_directories(out_);
    saved_ = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(saved_);
    kit::Close_Kit();
    QApplication::processEvents();
    fs::remove_all(out_);
  }
  // The kit on the Qt backend with the demo's resources.
  void Start_Qt() {
    kit::Start_Kit(kit::Qt_Backend(), {"kit_demo"});
    kit::Use_Resources(kit_demo::Demo_Resources());
  }
  // Waits (serving Qt) until `done`, at most a few seconds.
  template <class F>
  static bool Until(F done) {
    for (int i = 0; i < 300 && !done(); ++i) QTest::qWait(10);
    return done();
  }
  static kit::Message_Type Next() {
    kit::Message_Type m;
    for (int i = 0; i < 300; ++i) {
      if (kit::Peek_Message(m) != kit::Message_Kind::None) return m;
      QTest::qWait(10);
    }
    return m;
  }
  fs::path out_, saved_;
};

TEST_F(Qt_Backend_Test, TheTestProgramLeavesTheSameStateAsHeadless) {
  const std::vector<std::string> script = Read_Lines(fs::path(KIT_DEMO_DATA) / "demo.script");
  const std::vector<std::string> arguments = {"kit_demo", "--stub", KIT_STUB_EXE, "--out", out_.string()};
  fs::current_path(KIT_DEMO_DATA);  // the script names demo_view.txt beside it

  kit::Start_Kit(kit::Headless_Backend(script, "demo.script"), {"kit_demo"});
  kit::Use_Resources(kit_demo::Demo_Resources());
  const kit_demo::Demo_Result headless = kit_demo::Run_Demo(arguments);
  const std::vector<std::string> headless_record = kit::Headless_Record();
  kit::Close_Kit();

  Viewer viewer;
  QDesktopServices::setUrlHandler("https", &viewer, "Show");
  Start_Qt();
  kit_qt_test::Replay replay(script);
  const kit_demo::Demo_Result shown = kit_demo::Run_Demo(arguments);
  QDesktopServices::unsetUrlHandler("https");

  EXPECT_TRUE(replay.Done());
  EXPECT_TRUE(replay.Failures.empty()) << replay.Failures.front();
  EXPECT_EQ(shown.Status, headless.Status);
  EXPECT_EQ(Split(shown.Log), Split(headless.Log));
  EXPECT_EQ(Comparable(kit::Qt_Record()), Comparable(headless_record));
  // What the kit dropped headless, the widgets did not let the user do.
  EXPECT_EQ(replay.Refused, Dropped_Lines(headless_record));
  EXPECT_EQ(viewer.Shown, std::vector<std::string>{"https://example.org/kit-demo/manual.html"});
}

TEST_F(Qt_Backend_Test, WindowsMenusToolbarsAndStatusBarsFollowTheModel) {
  Start_Qt();
  kit::Window_Layout layout{"Main", -1, -1, 640, 480, kit::Style_Sizeable | kit::Style_Status_Bar,
                            kit_demo::Main_Menu};
  ASSERT_TRUE(kit::Open_Main_Window(layout));
  ASSERT_TRUE(kit::Attach_Toolbar(kit::Main_Window, kit_demo::Main_Toolbar));
  kit::Set_Status_Parts(kit::Main_Window, {2, 1});
  kit::Set_Status_Text(kit::Main_Window, 2, "Expert");
  kit::Grey_Item(kit_demo::Cmd_Save, true);
  kit::Check_Item(kit_demo::Cmd_Expert, true);
  kit::Rename_Item(kit_demo::Cmd_Open, "Open a file...");
  kit::Add_Menu_Item(kit::Main_Window, kit_demo::Cmd_Help, 40099, "About");
  kit::Set_Window_Title(kit::Main_Window, "Renamed");
  kit::qt::Refresh();

  QMainWindow* top = kit::qt::Top_Window(kit::Main_Window);
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(top->isVisible());
  EXPECT_EQ(top->windowTitle(), "Renamed");
  EXPECT_EQ(top->centralWidget()->size(), QSize(640, 480));  // the client area: what the program draws on
  EXPECT_GT(top->height(), 480);
  EXPECT_FALSE(kit::qt::Menu_Action(kit::Main_Window, kit_demo::Cmd_Save)->isEnabled());
  EXPECT_FALSE(kit::qt::Tool_Action(kit::Main_Window, kit_demo::Cmd_Save)->isEnabled());
  EXPECT_TRUE(kit::qt::Menu_Action(kit::Main_Window, kit_demo::Cmd_Expert)->isChecked());
  EXPECT_EQ(kit::qt::Menu_Action(kit::Main_Window, kit_demo::Cmd_Open)->text(), "Open a file...");
  ASSERT_NE(kit::qt::Menu_Action(kit::Main_Window, 40099), nullptr);
  EXPECT_EQ(kit::qt::Menu_Action(kit::Main_Window, 40099)->text(), "About");
  const QList<QLabel*> labels = top->statusBar()->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "Expert"; }));

  kit::Set_Tooltips(kit_demo::Main_Toolbar, {"One", "Two", "Three"});
  kit::Remove_Menu_Item(40099);
  kit::qt::Refresh();
  EXPECT_EQ(kit::qt::Tool_Action(kit::Main_Window, kit_demo::Cmd_Run_Wait)->toolTip(), "Three");
  // Shown also while another window (a box just closed) is the active one.
  EXPECT_TRUE(top->testAttribute(Qt::WA_AlwaysShowToolTips));
  EXPECT_FALSE(kit::qt::Menu_Action(kit::Main_Window, 40099)->isVisible());

  // A menu entry, a toolbar button and an accelerator give their commands.
  kit::qt::Menu_Action(kit::Main_Window, kit_demo::Cmd_Open)->trigger();
  kit::Message_Type m = Next();
  EXPECT_EQ(m.Kind, kit::Message_Kind::Command);
  EXPECT_EQ(m.Value, kit_demo::Cmd_Open);
  for (QObject* o : kit::qt::Tool_Action(kit::Main_Window, kit_demo::Cmd_Run_Wait)->associatedObjects()) {
    if (auto* b = qobject_cast<QToolButton*>(o)) QTest::mouseClick(b, Qt::LeftButton);
  }
  m = Next();
  EXPECT_EQ(m.Value, kit_demo::Cmd_Run_Wait);
  top->activateWindow();
  QApplication::setActiveWindow(top);
  QTest::keySequence(top, QKeySequence("F5"));
  m = Next();
  EXPECT_EQ(m.Kind, kit::Message_Kind::Command);
  EXPECT_EQ(m.Value, kit_demo::Cmd_Run_Wait);

  // Resizing tells the program and the model; closing asks the program.
  top->resize(700, 500);
  m = Next();
  EXPECT_EQ(m.Kind, kit::Message_Kind::Resize);
  EXPECT_EQ(m.Value, 700);
  EXPECT_EQ(kit::Window_Width(kit::Main_Window), 700);
  top->close();
  m = Next();
  EXPECT_EQ(m.Kind, kit::Message_Kind::Close_Request);
  EXPECT_TRUE(top->isVisible());

  const int32_t child = kit::Open_Child_Window({"Child", 10, 10, 300, 200, kit::Style_Sizeable | kit::Style_On_Top, 0});
  kit::qt::Refresh();
  ASSERT_NE(kit::qt::Top_Window(child), nullptr);
  EXPECT_TRUE(kit::qt::Top_Window(child)->windowFlags() & Qt::WindowStaysOnTopHint);
  kit::Close_Window(child);
  kit::qt::Refresh();
  EXPECT_EQ(kit::qt::Top_Window(child), nullptr);
}

// One command in two places of the menus (a dialog under two names): each entry shows the
// text of its own resource, a rename is shown by both, and the menu attached again shows
// its resource's texts. The demo's menus are built as their resource lays them out.
TEST_F(Qt_Backend_Test, ACommandUnderTwoMenusKeepsTheTextOfEachEntry) {
  Start_Qt();
  kit::Resources_Type r = kit_demo::Demo_Resources();
  r.Menus.push_back({7001,
                     {kit::Popup_Item("View", {kit::Command_Item(kit_demo::Cmd_Settings, "Axis Limits..."),
                                               kit::Command_Item(40098, "Focus")}),
                      kit::Popup_Item("Edit", {kit::Command_Item(kit_demo::Cmd_Settings, "Settings...")})}});
  kit::Use_Resources(r);
  ASSERT_TRUE(kit::Open_Main_Window({"Main", -1, -1, 400, 300, kit::Style_Sizeable, 7001}));
  const std::vector<std::string> as_loaded = {"View", "  Axis Limits... " + std::to_string(kit_demo::Cmd_Settings),
                                              "  Focus 40098", "Edit",
                                              "  Settings... " + std::to_string(kit_demo::Cmd_Settings)};
  EXPECT_EQ(kit_qt_test::Shown_Menu(kit::Main_Window), as_loaded);
  kit::Grey_Item(kit_demo::Cmd_Settings, true);
  kit::Rename_Item(kit_demo::Cmd_Settings, "Limits");
  std::vector<std::string> renamed = as_loaded;
  renamed[1] = renamed[4] = "  Limits " + std::to_string(kit_demo::Cmd_Settings);
  EXPECT_EQ(kit_qt_test::Shown_Menu(kit::Main_Window), renamed);
  for (QAction* a : kit::qt::Top_Window(kit::Main_Window)->findChildren<QAction*>()) {
    if (a->property("kit_command").toInt() == kit_demo::Cmd_Settings) {
      EXPECT_FALSE(a->isEnabled());
    }
  }
  ASSERT_TRUE(kit::Attach_Menu(kit::Main_Window, 7001));
  EXPECT_EQ(kit_qt_test::Shown_Menu(kit::Main_Window), as_loaded);
  kit_qt_test::Expect_Every_Menu_As_Its_Resource(2);
}

TEST_F(Qt_Backend_Test, DialogFieldsShowTheModelAndReportTheUser) {
  Start_Qt();
  ASSERT_TRUE(kit::Open_Main_Window({"Main", -1, -1, 400, 300, kit::Style_Sizeable, 0}));
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  kit::Set_Report(kit::Report_Kind::Tab_Change, true);
  ASSERT_TRUE(kit::Load_Dialog(kit_demo::Settings));
  kit::Put_Text(kit_demo::Title_Field, "LaMnO3");
  kit::Put_Integer(kit_demo::Order_Field, 5);
  kit::Put_Integer(kit_demo::Progress_Field, 40);
  kit::Put_Check(kit_demo::Refine_Field, true);
  kit::Put_Radio(kit_demo::Neutron_Field);
  kit::Put_Option(kit_demo::Shape_Field, 2);
  kit::Set_Field_State(kit_demo::Weight_Field, kit::Field_State::Disabled);
  kit::Tree_Add(kit_demo::Model_Field, 0, "Phase 1");
  kit::Tree_Add(kit_demo::Model_Field, 1, "La1");
  kit::Set_Grid_Rows(kit_demo::Atoms_Field, 2);
  kit::Put_Cell_Text(kit_demo::Atoms_Field, 1, 1, "Mn1");
  kit::Put_Cell_Check(kit_demo::Atoms_Field, 4, 2, true);
  kit::Put_Cell_Option(kit_demo::Atoms_Field, 5, 1, 2);
  kit::Set_Cell_Colour(kit_demo::Atoms_Field, 1, 1, -1, 0xFF0000);
  kit::Set_Cell_State(kit_demo::Atoms_Field, 2, 1, kit::Field_State::Read_Only);
  ASSERT_TRUE(kit::Show_Dialog(kit_demo::Settings, kit::Show_Mode::Modeless));
  kit::qt::Refresh();

  const int32_t d = kit_demo::Settings;
  ASSERT_NE(kit::qt::Dialog_Window(d), nullptr);
  EXPECT_TRUE(kit::qt::Dialog_Window(d)->isVisible());
  EXPECT_EQ(kit::qt::Dialog_Window(d)->windowTitle(), "Settings");
  // A title given while the dialog is shown is its title on the screen.
  kit::Set_Dialog_Title(d, "Settings of phase 1");
  kit::qt::Refresh();
  EXPECT_EQ(kit::qt::Dialog_Window(d)->windowTitle(), "Settings of phase 1");
  kit::Set_Dialog_Title(d, "Settings");
  kit::qt::Refresh();
  auto* title = qobject_cast<QLineEdit*>(kit::qt::Field_Widget(d, kit_demo::Title_Field));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "LaMnO3");
  EXPECT_EQ(qobject_cast<QSpinBox*>(kit::qt::Field_Widget(d, kit_demo::Order_Field))->value(), 5);
  EXPECT_EQ(qobject_cast<QProgressBar*>(kit::qt::Field_Widget(d, kit_demo::Progress_Field))->value(), 40);
  EXPECT_TRUE(qobject_cast<QCheckBox*>(kit::qt::Field_Widget(d, kit_demo::Refine_Field))->isChecked());
  EXPECT_TRUE(qobject_cast<QRadioButton*>(kit::qt::Field_Widget(d, kit_demo::Neutron_Field))->isChecked());
  EXPECT_FALSE(qobject_cast<QRadioButton*>(kit::qt::Field_Widget(d, kit_demo::Xray_Field))->isChecked());
  EXPECT_EQ(qobject_cast<QComboBox*>(kit::qt::Field_Widget(d, kit_demo::Shape_Field))->currentText(), "Lorentz");
  EXPECT_FALSE(kit::qt::Field_Widget(d, kit_demo::Weight_Field)->isEnabled());
  kit::Set_Field_Colour(kit_demo::Title_Field, 0x0000FF, 0xFFFF00);
  kit::qt::Refresh();
  EXPECT_EQ(kit::qt::Field_Widget(d, kit_demo::Title_Field)->palette().color(QPalette::Base), QColor(255, 255, 0));
  kit::Set_Field_Colour(kit_demo::Title_Field, -1, -1);
  kit::qt::Refresh();
  EXPECT_EQ(kit::qt::Field_Widget(d, kit_demo::Title_Field)->palette().color(QPalette::Base),
            QApplication::palette(kit::qt::Field_Widget(d, kit_demo::Title_Field)).color(QPalette::Base));
  auto* tree = qobject_cast<QTreeWidget*>(kit::qt::Field_Widget(d, kit_demo::Model_Field));
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "La1");
  auto* grid = qobject_cast<QTableWidget*>(kit::qt::Field_Widget(d, kit_demo::Atoms_Field));
  ASSERT_EQ(grid->rowCount(), 2);
  ASSERT_EQ(grid->columnCount(), 5);
  EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "x");
  EXPECT_EQ(grid->item(0, 0)->text(), "Mn1");
  EXPECT_EQ(grid->item(0, 0)->background().color(), QColor(255, 0, 0));
  EXPECT_EQ(grid->item(1, 3)->checkState(), Qt::Checked);
  EXPECT_FALSE(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
  EXPECT_EQ(qobject_cast<QComboBox*>(grid->cellWidget(0, 4))->currentText(), "magnetic");

  // The user's changes reach the model and the program.
  title->selectAll();
  QTest::keyClicks(title, "Fe");
  kit::Message_Type m = Next();
  EXPECT_EQ(title->text(), "Fe");  // the second key still queued: the widget keeps what was typed
  while (m.Kind == kit::Message_Kind::Field_Changed && kit::Get_Text(kit_demo::Title_Field) != "Fe") m = Next();
  EXPECT_EQ(m.Kind, kit::Message_Kind::Field_Changed);
  EXPECT_EQ(m.Value, kit_demo::Title_Field);
  EXPECT_EQ(kit::Get_Text(kit_demo::Title_Field), "Fe");
  auto* tabs = qobject_cast<QTabBar*>(kit::qt::Field_Widget(d, kit_demo::Pages_Field));
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
  m = Next();
  EXPECT_EQ(m.Kind, kit::Message_Kind::Tab_Changed);
  EXPECT_EQ(kit::Get_Tab(kit_demo::Pages_Field), 3);
  grid->item(1, 2)->setText("0.125");
  m = Next();
  double x = 0.0;
  EXPECT_TRUE(kit::Get_Cell_Real(kit_demo::Atoms_Field, 3, 2, x));
  EXPECT_DOUBLE_EQ(x, 0.125);
  // A cell the kit refuses (read-only) shows the model's text again; a cell the program
  // changes shows at once.
  grid->item(0, 1)->setText("99");
  kit::Peek_Message(m);
  kit::Put_Cell_Text(kit_demo::Atoms_Field, 1, 2, "O1");
  kit::qt::Refresh();
  EXPECT_EQ(grid->item(0, 1)->text(), "");
  EXPECT_EQ(grid->item(1, 0)->text(), "O1");
  QTest::mouseClick(qobject_cast<QPushButton*>(kit::qt::Field_Widget(d, kit_demo::Note_Button)), Qt::LeftButton);
  m = Next();
  EXPECT_EQ(m.Kind, kit::Message_Kind::Push_Button);
  EXPECT_EQ(m.Window, d);
  EXPECT_EQ(m.Value, kit_demo::Note_Button);

  // The program changes a shown field: the widget shows it before the next wait.
  kit::Put_Integer(kit_demo::Progress_Field, 90);
  kit::Peek_Message(m);
  EXPECT_EQ(qobject_cast<QProgressBar*>(kit::qt::Field_Widget(d, kit_demo::Progress_Field))->value(), 90);
  kit::Hide_Dialog(d);
  kit::qt::Refresh();
  EXPECT_EQ(kit::qt::Dialog_Window(d), nullptr);
}

// What the program of a paged dialog sees of one user's session on it: the dialog's
// result, its messages (a field typed key by key is one change), the values read back and
// the script lines refused.
struct Paged_Session {
  int32_t Result = 0;
  std::vector<std::string> Messages;
  std::vector<std::string> Values;
  std::vector<int> Refused;
};

// The dialog of 200 fields on 8 tab pages, page 3 shut, shown modal to the user of the kit
// that runs (`headless`: a script's, whose refusals its record notes).
Paged_Session Play_Paged(bool headless) {
  using kit_test::Paged;
  kit::Resources_Type r = kit_test::Test_Resources();
  kit_test::Add_Paged_Dialog(r, 200, 8);
  kit::Use_Resources(r);
  Paged_Session session;
  if (!kit::Load_Dialog(Paged)) return session;
  kit::Set_Page_State(kit_test::Paged_Tabs, 3, kit::Field_State::Disabled);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  kit::Set_Report(kit::Report_Kind::Tab_Change, true);
  session.Result = kit::Show_Modal(Paged, [&](const kit::Message_Type& m) {
    const std::string line = std::to_string(static_cast<int>(m.Kind)) + " " + std::to_string(m.Window) + " " +
                             std::to_string(m.Value) + " " + std::to_string(m.Value2);
    if (session.Messages.empty() || session.Messages.back() != line) session.Messages.push_back(line);
    return false;
  });
  for (const auto& [page, field] : std::vector<std::pair<int32_t, int32_t>>{
           {1, 5001}, {2, 5026}, {4, 5090}, {8, 5200}, {1, kit_test::On_Every_Page}, {2, kit_test::On_Every_Page}}) {
    kit::Select_Dialog(Paged + page);
    session.Values.push_back(std::to_string(page) + ":" + std::to_string(field) + "=" + kit::Get_Text(field) +
                             (kit::Get_Check(field) ? " on" : ""));
  }
  for (const std::string& line : headless ? kit::Headless_Record() : std::vector<std::string>{}) {
    const std::string mark = "dropped paged.script:";
    if (line.rfind(mark, 0) == 0) session.Refused.push_back(std::stoi(line.substr(mark.size())));
  }
  return session;
}

// A dialog with a real spinner (steps 0.1 and 0.5, bounds 0..10) and a plain real field:
// the values read after each scripted line, and the field messages.
struct Spinner_Session {
  std::vector<std::string> Values, Messages;
  int32_t Result = 0;
};
Spinner_Session Play_Spinner() {
  constexpr int32_t Dialog = 3300, Spinner = 7001, Plain = 7002;
  kit::Resources_Type r = kit_test::Test_Resources();
  kit::Dialog_Resource d{Dialog, "Spinner", 0, 0, {}};
  kit::Field_Resource spin = kit::Field(Spinner, kit::Field_Kind::Real, "Radius");
  spin.Format = "F6.2";
  spin.Real_Min = 0.0;
  spin.Real_Max = 10.0;
  spin.Real_Step = 0.1;
  spin.Real_Large_Step = 0.5;
  d.Fields = {spin, kit::Field(Plain, kit::Field_Kind::Real, "Scale"),
              kit::Field(kit::Id_Ok, kit::Field_Kind::Push_Button, "OK")};
  r.Dialogs.push_back(d);
  kit::Use_Resources(r);
  Spinner_Session session;
  if (!kit::Load_Dialog(Dialog)) return session;
  kit::Put_Real(Spinner, 1.0);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  session.Result = kit::Show_Modal(Dialog, [&](const kit::Message_Type& m) {
    if (m.Kind == kit::Message_Kind::Field_Changed) {
      kit::Select_Dialog(Dialog);
      const std::string line = std::to_string(m.Value) + "=" + kit::Get_Text(m.Value);
      if (session.Messages.empty() || session.Messages.back() != line) session.Messages.push_back(line);
    }
    return false;
  });
  kit::Select_Dialog(Dialog);
  for (int32_t f : {Spinner, Plain}) session.Values.push_back(kit::Get_Text(f));
  return session;
}

TEST_F(Qt_Backend_Test, ARealSpinnerStepsAsOnTheHeadlessKit) {
  const std::vector<std::string> script = {"step 7001 3", "step 7001 -1 large", "step 7001 -9 large",
                                           "field 7001 9.95", "step 7001 2", "field 7002 2.5", "button 1"};
  kit::Start_Kit(kit::Headless_Backend(script, "spinner.script"), {"test"});
  const Spinner_Session headless = Play_Spinner();
  const std::vector<std::string> record = kit::Headless_Record();
  kit::Close_Kit();
  for (const std::string& line : record) EXPECT_EQ(line.rfind("dropped", 0), std::string::npos) << line;
  // 1.00 + 3 x 0.1, - 0.5, then nine large steps down stop at 0; typed 9.95 + 0.2 stops at 10.
  EXPECT_EQ(headless.Values, (std::vector<std::string>{"10.00", "2.5"}));
  ASSERT_FALSE(headless.Messages.empty());
  EXPECT_EQ(headless.Messages.front(), "7001=1.30");
  EXPECT_NE(std::find(headless.Messages.begin(), headless.Messages.end(), "7001=0.80"), headless.Messages.end());
  EXPECT_NE(std::find(headless.Messages.begin(), headless.Messages.end(), "7001=0.00"), headless.Messages.end());

  Start_Qt();
  kit_qt_test::Replay replay(script);
  const Spinner_Session shown = Play_Spinner();
  EXPECT_TRUE(replay.Done());
  EXPECT_TRUE(replay.Failures.empty()) << replay.Failures.front();
  EXPECT_TRUE(replay.Refused.empty());
  EXPECT_EQ(shown.Result, kit::Id_Ok);
  EXPECT_EQ(shown.Values, headless.Values);
  // Typing goes a character at a time on the screen: the stepped values are all there.
  for (const char* v : {"7001=1.30", "7001=0.80", "7001=0.00", "7001=10.00"})
    EXPECT_NE(std::find(shown.Messages.begin(), shown.Messages.end(), v), shown.Messages.end()) << v;
}

TEST_F(Qt_Backend_Test, APagedDialogPlaysAsHeadlessAndStandsWithinTheScreen) {
  const std::vector<std::string> script = {"field 5001 1.5", "tab 3190 2",  "check 4999 on",   "field 5026 -0.25",
                                           "tab 3190 3",     "tab 3190 4",  "field 5090 2e-3", "tab 3190 8",
                                           "field 5200 7",   "button 1"};
  kit::Start_Kit(kit::Headless_Backend(script, "paged.script"), {"test"});
  const Paged_Session headless = Play_Paged(true);
  kit::Close_Kit();

  Start_Qt();
  kit_qt_test::Replay replay(script);
  // Each page the user comes to must stand within the screen, whole or scrolled.
  QRect largest;
  int pages_seen = 0;
  QString frame_title;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QDialog* d = kit::qt::Dialog_Window(kit_test::Paged); d && d->isVisible()) {
      largest = largest.united(d->frameGeometry());
      pages_seen = std::max(pages_seen, kit::Get_Tab(kit_test::Paged_Tabs));
      if (auto* frame = qobject_cast<QGroupBox*>(kit::qt::Field_Widget(kit_test::Paged + 1, 4001)))
        frame_title = frame->title();
    }
  });
  watch.start(5);
  Paged_Session shown = Play_Paged(false);
  shown.Refused = replay.Refused;

  EXPECT_TRUE(replay.Done());
  EXPECT_TRUE(replay.Failures.empty()) << replay.Failures.front();
  EXPECT_EQ(shown.Result, kit::Id_Ok);
  EXPECT_EQ(shown.Result, headless.Result);
  EXPECT_EQ(shown.Messages, headless.Messages);
  EXPECT_EQ(shown.Values, headless.Values);
  EXPECT_EQ(headless.Refused, std::vector<int>{5}) << "page 3 is shut";
  EXPECT_EQ(shown.Refused, headless.Refused);
  EXPECT_EQ(pages_seen, 8);
  EXPECT_EQ(frame_title, "Values") << "a group box that holds fields is a titled frame";
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(room.contains(largest)) << largest.width() << " x " << largest.height() << " on " << room.width()
                                      << " x " << room.height();
}

// Grids and tab pages take the width of what they show: each column as wide as its header
// and its cells' texts (values written before the dialog is shown, and longer ones after),
// each tab title whole, and the dialog as wide as that, within the screen.
TEST_F(Qt_Backend_Test, GridsAndTabsAreAsWideAsTheirHeadersCellsAndTitles) {
  constexpr int32_t Holder = 3500, Cells = 3501, Atoms = 3502, Tabs = 7500, Cell_Grid = 7501, Atom_Grid = 7502;
  kit::Resources_Type r = kit_test::Test_Resources();
  kit::Field_Resource cell = kit::Field(Cell_Grid, kit::Field_Kind::Grid, "");
  for (const char* c : {"a", "b", "c", "alpha", "beta", "gamma", "Overall B-factor"})
    cell.Columns.push_back(kit::Column(c, kit::Cell_Kind::Real, "F14.5"));
  cell.Rows = 1;
  kit::Field_Resource atoms = kit::Field(Atom_Grid, kit::Field_Kind::Grid, "");
  for (const char* c : {"Operator", "Magnetic part", "Phase"}) atoms.Columns.push_back(kit::Column(c, kit::Cell_Kind::Text));
  atoms.Rows = 2;
  r.Dialogs.push_back({Holder, "Template", 0, 0, {kit::Tab_Pages(Tabs, {Cells, Atoms}),
                                                   kit::Field(kit::Id_Ok, kit::Field_Kind::Push_Button, "OK")}});
  r.Dialogs.push_back({Cells, "Cell Parameters/ SpaceGroup", 0, 0, {cell}});
  r.Dialogs.push_back({Atoms, "Atoms Information and Magnetic Operators", 0, 0, {atoms}});
  Start_Qt();
  kit::Use_Resources(r);
  ASSERT_TRUE(kit::Load_Dialog(Holder));
  kit::Select_Dialog(Cells);
  for (int32_t c = 1; c <= 7; ++c) kit::Put_Cell_Real(Cell_Grid, c, 1, 10003.0 + c);
  kit::Select_Dialog(Atoms);
  kit::Put_Cell_Text(Atom_Grid, 1, 1, "-x+1/2,y+1/2,-z+1/2");
  kit::Show_Dialog(Holder, kit::Show_Mode::Modeless);
  const kit_qt_test::Dialog_Shot before = kit_qt_test::Look_At_Dialog(Holder, (out_ / "template.png").string());
  EXPECT_TRUE(before.Cut.empty()) << testing::PrintToString(before.Cut);
  EXPECT_TRUE(before.Crowded.empty()) << testing::PrintToString(before.Crowded);
  EXPECT_TRUE(before.Within_Screen);
  // Longer values written while it is shown widen their column, and the dialog with it.
  kit::Select_Dialog(Cells);
  kit::Put_Cell_Text(Cell_Grid, 7, 1, "123456789.123456789");
  const kit_qt_test::Dialog_Shot after = kit_qt_test::Look_At_Dialog(Holder, (out_ / "template_after.png").string());
  EXPECT_TRUE(after.Cut.empty()) << testing::PrintToString(after.Cut);
  EXPECT_TRUE(after.Crowded.empty()) << testing::PrintToString(after.Crowded);
  EXPECT_GT(after.Frame.width(), before.Frame.width());
  EXPECT_TRUE(after.Within_Screen);
  // The atoms page in front: its grid whole too.
  kit::Select_Dialog(Holder);
  kit::Put_Tab(Tabs, 2);
  const kit_qt_test::Dialog_Shot atoms_page = kit_qt_test::Look_At_Dialog(Holder, (out_ / "template_atoms.png").string());
  EXPECT_TRUE(atoms_page.Crowded.empty()) << testing::PrintToString(atoms_page.Crowded);
}

// A dialog takes the size its fields ask for, up to the screen's room: a small one shows
// everything without scroll bars, a large one stands within the screen and scrolls its
// fields, and the push buttons of both stay in view. So does a main window asked larger
// than the screen, with its status bar.
TEST_F(Qt_Backend_Test, DialogsTakeTheirContentsSizeUpToTheScreenWithTheirButtonsInView) {
  constexpr int32_t Small = 3400, Large = 3401;
  kit::Resources_Type r = kit_test::Test_Resources();
  kit::Dialog_Resource small{Small, "Small", 0, 0, {}};
  for (int32_t k = 0; k < 4; ++k) small.Fields.push_back(kit::Field(7100 + k, kit::Field_Kind::Real, "Value " + std::to_string(k)));
  kit::Field_Resource box = kit::Field(7110, kit::Field_Kind::Group_Box, "Parameters Information");
  small.Fields.push_back(box);
  small.Fields.push_back(kit::Inside(7110, kit::Field(7111, kit::Field_Kind::Label, "Label of the box")));
  small.Fields.push_back(kit::Inside(7110, kit::Field(7112, kit::Field_Kind::Text, "Second field")));
  small.Fields.push_back(kit::Field(kit::Id_Ok, kit::Field_Kind::Push_Button, "OK"));
  small.Fields.push_back(kit::Field(kit::Id_Cancel, kit::Field_Kind::Push_Button, "Cancel"));
  kit::Dialog_Resource large{Large, "Large", 0, 0, {}};
  for (int32_t k = 0; k < 60; ++k) large.Fields.push_back(kit::Field(7200 + k, kit::Field_Kind::Real, "Row " + std::to_string(k)));
  large.Fields.push_back(kit::Field(7300, kit::Field_Kind::Label, std::string(400, 'W')));
  large.Fields.push_back(kit::Field(kit::Id_Ok, kit::Field_Kind::Push_Button, "OK"));
  large.Fields.push_back(kit::Field(kit::Id_Cancel, kit::Field_Kind::Push_Button, "Cancel"));
  // Fourteen push buttons with long captions in the bottom row, wider than any screen.
  kit::Dialog_Resource wide{Large + 1, "Wide", 0, 0, {kit::Field(7400, kit::Field_Kind::Real, "Value")}};
  std::vector<std::string> captions;
  for (int32_t k = 0; k < 12; ++k) {
    captions.push_back("Vary all the parameters of group " + std::to_string(k));
    wide.Fields.push_back(kit::Field(7410 + k, kit::Field_Kind::Push_Button, captions.back()));
  }
  wide.Fields.push_back(kit::Field(kit::Id_Ok, kit::Field_Kind::Push_Button, "OK"));
  wide.Fields.push_back(kit::Field(kit::Id_Cancel, kit::Field_Kind::Push_Button, "Cancel"));
  captions.insert(captions.end(), {"OK", "Cancel"});
  r.Dialogs = {small, large, wide};
  kit::Start_Kit(kit::Qt_Backend(), {"test"});
  kit::Use_Resources(r);
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  const std::vector<kit_qt_test::Dialog_Shot> shots = kit_qt_test::Show_Every_Dialog(out_.string(), "sized");
  ASSERT_EQ(shots.size(), 3u);
  for (const kit_qt_test::Dialog_Shot& s : shots) {
    SCOPED_TRACE(s.Title);
    EXPECT_TRUE(s.Within_Screen) << s.Frame.width() << " x " << s.Frame.height();
    const std::vector<std::string> expected = s.Title == "Wide" ? captions : std::vector<std::string>{"OK", "Cancel"};
    EXPECT_EQ(s.Buttons, expected);
    EXPECT_TRUE(s.Hidden.empty()) << testing::PrintToString(s.Hidden);
  }
  EXPECT_FALSE(shots[0].Scrolls) << "the small dialog shows all its fields";
  EXPECT_LT(shots[0].Frame.height(), room.height() / 2);
  EXPECT_TRUE(shots[1].Scrolls) << "the large dialog scrolls";
  EXPECT_GE(shots[1].Frame.height(), room.height() * 3 / 4);
  EXPECT_GE(shots[1].Frame.width(), room.width() * 3 / 4);
  // The label and the second field of the box are shown whole.
  ASSERT_TRUE(kit::Load_Dialog(Small));
  ASSERT_TRUE(kit::Show_Dialog(Small, kit::Show_Mode::Modeless));
  kit::qt::Refresh();
  QApplication::processEvents();
  QDialog* window = kit::qt::Dialog_Window(Small);
  ASSERT_NE(window, nullptr);
  for (int32_t field : {7111, 7112}) {
    QWidget* w = kit::qt::Field_Widget(Small, field);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(window->rect().contains(QRect(w->mapTo(window, QPoint(0, 0)), w->size()))) << field;
    EXPECT_GE(w->height(), w->sizeHint().height()) << field;
  }
  kit::Unload_Dialog(Small);
  // A main window asked larger than the screen fits it, with its status bar.
  ASSERT_TRUE(kit::Open_Main_Window({"Main", -1, -1, room.width() + 400, room.height() + 300,
                                     kit::Style_Sizeable | kit::Style_Status_Bar, 0}));
  kit::qt::Refresh();
  QApplication::processEvents();
  QMainWindow* top = kit::qt::Top_Window(kit::Main_Window);
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(room.contains(top->frameGeometry())) << top->frameGeometry().width() << " x " << top->frameGeometry().height();
  ASSERT_NE(top->statusBar(), nullptr);
  const QRect bar(top->statusBar()->mapToGlobal(QPoint(0, 0)), top->statusBar()->size());
  EXPECT_TRUE(room.contains(bar));
}

// A bottom row of push buttons just wider than the room the kit leaves a dialog on the
// screen, its own margins counted: it wraps, so that the window is no wider than it was
// fitted to and no button is squeezed below its caption.
TEST_F(Qt_Backend_Test, AButtonRowJustWiderThanTheScreenWrapsWithEveryButtonWhole) {
  kit::Start_Kit(kit::Qt_Backend(), {"test"});
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  const int most = room.width() - 16;
  // Captions of n narrow letters: the long button's own width passes, a few pixels at a
  // time, from well inside the room to about the whole of it.
  const auto caption = [](int n) { return std::string(static_cast<std::size_t>(n), 'i'); };
  const auto width_of = [](const std::string& text) { return QPushButton(QString::fromStdString(text)).sizeHint().width(); };
  int first = 1;
  while (width_of(caption(first)) < most - 260) ++first;
  int last = first;
  while (width_of(caption(last)) < most - 60) ++last;
  ASSERT_GT(last - first, 10);
  constexpr int32_t Base = 3500, Long = 7500;
  kit::Resources_Type r = kit_test::Test_Resources();
  r.Dialogs.clear();
  for (int n = first; n <= last; ++n) {
    kit::Dialog_Resource d{Base + n - first, "Row " + std::to_string(n), 0, 0, {kit::Field(7490, kit::Field_Kind::Real, "Value")}};
    d.Fields.push_back(kit::Field(Long, kit::Field_Kind::Push_Button, caption(n)));
    d.Fields.push_back(kit::Field(kit::Id_Ok, kit::Field_Kind::Push_Button, "OK"));
    d.Fields.push_back(kit::Field(kit::Id_Cancel, kit::Field_Kind::Push_Button, "Cancel"));
    r.Dialogs.push_back(d);
  }
  kit::Use_Resources(r);
  for (int n = first; n <= last; ++n) {
    const int32_t id = Base + n - first;
    ASSERT_TRUE(kit::Load_Dialog(id));
    ASSERT_TRUE(kit::Show_Dialog(id, kit::Show_Mode::Modeless));
    const kit_qt_test::Dialog_Shot s = kit_qt_test::Look_At_Dialog(id, (out_ / ("row_" + std::to_string(n) + ".png")).string());
    SCOPED_TRACE(s.Title);
    QDialog* window = kit::qt::Dialog_Window(id);
    ASSERT_NE(window, nullptr);
    EXPECT_LE(window->width(), most);
    EXPECT_TRUE(s.Within_Screen);
    EXPECT_EQ(s.Buttons.size(), 3u) << testing::PrintToString(s.Hidden);
    EXPECT_TRUE(s.Cut.empty()) << testing::PrintToString(s.Cut);
    kit::Unload_Dialog(id);
    kit::qt::Refresh();
    QApplication::processEvents();
  }
}

TEST_F(Qt_Backend_Test, PicturesTextPanesAndScreenshots) {
  Start_Qt();
  ASSERT_TRUE(kit::Open_Main_Window({"Main", -1, -1, 400, 300, kit::Style_Sizeable, 0}));
  const std::vector<int32_t> panes = kit::Split_Window(kit::Main_Window, false, {1, 1});
  ASSERT_EQ(panes.size(), 2u);
  ASSERT_TRUE(kit::Make_Text_Pane(panes[0]));
  kit::Put_Window_Text(panes[0], "first line\n");
  const fs::path blank = out_ / "blank.png";
  kit::qt::Refresh();
  EXPECT_FALSE(kit::Save_Screenshot(panes[1], blank.string()));  // nothing drawn: all white
  EXPECT_NE(kit::Kit_Error_Text().find("blank"), std::string::npos);
  EXPECT_FALSE(fs::exists(blank));

  ASSERT_TRUE(kit::Draw_On_Window(panes[1]));
  kit::Set_Colour(kit::Rgb(0, 0, 255));
  kit::Set_Fill(kit::Fill_Kind::Solid);
  kit::Rectangle(0.2, 0.2, 0.8, 0.8);
  kit::qt::Refresh();
  const QImage shown = kit::qt::Window_Widget(panes[1])->grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(100, 75)), QColor(0, 0, 255));   // the middle of the pane
  EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(255, 255, 255));
  const fs::path picture = out_ / "picture.png";
  EXPECT_TRUE(kit::Save_Screenshot(panes[1], picture.string())) << kit::Kit_Error_Text();
  EXPECT_EQ(QColor(QImage(QString::fromStdString(picture.string())).pixel(100, 75)), QColor(0, 0, 255));
  EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, (out_ / "main.png").string())) << kit::Kit_Error_Text();
  // Written as every file of the kit: a picture that does not reach the disk fails, saying why.
  if (fs::exists("/dev/full")) {
    fs::create_symlink("/dev/full", out_ / "full.png");
    EXPECT_FALSE(kit::Save_Screenshot(panes[1], (out_ / "full.png").string()));
    EXPECT_NE(kit::Kit_Error_Text().find("No space left on device"), std::string::npos) << kit::Kit_Error_Text();
  }

  auto* text = qobject_cast<QPlainTextEdit*>(kit::qt::Window_Widget(panes[0]));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->toPlainText(), "first line\n");
  kit::Insert_Text(panes[0], kit::Text_Length(panes[0]), "second line\n");
  kit::qt::Refresh();
  EXPECT_EQ(text->toPlainText(), "first line\nsecond line\n");
  kit::Put_Window_Text(panes[0], "replaced\n");
  kit::qt::Refresh();
  EXPECT_EQ(text->toPlainText(), "replaced\n");

  // A pointer press on the picture is a press in its graphics units.
  kit::Message_Type m;
  while (kit::Peek_Message(m) != kit::Message_Kind::None) {
  }
  QTest::mouseClick(kit::qt::Window_Widget(panes[1]), Qt::LeftButton, {}, QPoint(50, 75));
  m = Next();
  EXPECT_EQ(m.Kind, kit::Message_Kind::Press);
  EXPECT_EQ(m.Window, panes[1]);
  EXPECT_EQ(m.Pixel_X, 50);
  EXPECT_EQ(m.Pixel_Y, 75);
}

TEST_F(Qt_Backend_Test, PanesShowTheirToolbarsAndStatusBarsAndReportTheirResizes) {
  Start_Qt();
  ASSERT_TRUE(kit::Open_Main_Window({"Main", -1, -1, 600, 400, kit::Style_Sizeable, 0}));
  const std::vector<int32_t> panes = kit::Split_Window(kit::Main_Window, false, {1, 2});
  ASSERT_EQ(panes.size(), 2u);
  ASSERT_TRUE(kit::Attach_Toolbar(panes[1], kit_demo::Main_Toolbar));
  ASSERT_TRUE(kit::Set_Status_Parts(panes[1], {3, 1}));
  kit::Set_Status_Text(panes[1], 2, "pane status");
  kit::Grey_Item(kit_demo::Cmd_Save, true);
  kit::qt::Refresh();
  QWidget* picture = kit::qt::Window_Widget(panes[1]);
  ASSERT_NE(picture, nullptr);
  QWidget* holder = picture->parentWidget();
  ASSERT_NE(holder, nullptr);
  const auto bars = holder->findChildren<QToolBar*>();
  ASSERT_EQ(bars.size(), 1);
  EXPECT_TRUE(bars[0]->isVisible());
  EXPECT_LT(bars[0]->geometry().bottom(), picture->geometry().top() + 1);
  const auto statuses = holder->findChildren<QStatusBar*>();
  ASSERT_EQ(statuses.size(), 1);
  EXPECT_TRUE(statuses[0]->isVisible());
  EXPECT_GT(statuses[0]->geometry().top(), picture->geometry().bottom() - 1);
  bool found = false;
  for (QLabel* l : statuses[0]->findChildren<QLabel*>()) found = found || l->text() == "pane status";
  EXPECT_TRUE(found);
  // The greyed command is greyed on the pane's button too, and a button gives its command.
  QAction* save = nullptr;
  for (QAction* a : bars[0]->actions())
    if (a->text() == "Save") save = a;
  if (save) {
    EXPECT_FALSE(save->isEnabled());
  }
  kit::Message_Type m;
  while (kit::Peek_Message(m) != kit::Message_Kind::None) {
  }
  // The window grows: the pane's content is reported at its new size, and the model takes it.
  kit::qt::Top_Window(kit::Main_Window)->resize(900, 600);
  bool resized = false;
  for (int i = 0; i < 300 && !resized; ++i) {
    QTest::qWait(10);
    while (!resized && kit::Peek_Message(m) != kit::Message_Kind::None)
      resized = m.Kind == kit::Message_Kind::Resize && m.Window == panes[1];
  }
  ASSERT_TRUE(resized);
  EXPECT_EQ(m.Value, picture->width());
  EXPECT_EQ(kit::Window_Width(panes[1]), picture->width());
  EXPECT_EQ(kit::Window_Height(panes[1]), picture->height());
  EXPECT_GT(kit::Window_Width(panes[1]), 400);
}

// The area a window's bars leave free: below the menu bar and the toolbars, above the
// status bar, as the widgets stand.
QRect Free_Area(QMainWindow* top) {
  int above = top->menuWidget() && top->menuWidget()->isVisible() ? top->menuWidget()->geometry().bottom() + 1 : 0;
  for (QToolBar* bar : top->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
    if (bar->isVisible()) above = std::max(above, bar->geometry().bottom() + 1);
  const auto* status = top->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);  // statusBar() would make one
  const int below = status && status->isVisible() ? status->geometry().top() : top->height();
  return QRect(0, above, top->width(), below - above);
}

// The program's messages taken until the model knows the client area, served a while.
bool Model_Knows_Client_Area(QMainWindow* top) {
  for (int i = 0; i < 100; ++i) {
    QTest::qWait(10);
    kit::Message_Type m;
    while (kit::Peek_Message(m) != kit::Message_Kind::None) {
    }
    const QSize client = top->centralWidget()->size();
    if (kit::Window_Width(kit::Main_Window) == client.width() && kit::Window_Height(kit::Main_Window) == client.height())
      return true;
  }
  return false;
}

TEST_F(Qt_Backend_Test, TheClientAreaReportedIsWhatTheBarsLeaveFree) {
  Start_Qt();
  ASSERT_TRUE(kit::Open_Main_Window({"Main", -1, -1, 640, 480, kit::Style_Sizeable, kit_demo::Main_Menu}));
  kit::qt::Refresh();
  QMainWindow* top = kit::qt::Top_Window(kit::Main_Window);
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(Model_Knows_Client_Area(top));
  EXPECT_EQ(kit::Window_Height(kit::Main_Window), 480);
  // Bars that come, and go, while the window stands and keeps its size take their room
  // from the client area or give it back; the window resized by the user likewise.
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Step> steps = {
      {"a toolbar attached", [] { kit::Attach_Toolbar(kit::Main_Window, kit_demo::Main_Toolbar); }},
      {"status parts set",
       [] {
         kit::Set_Status_Parts(kit::Main_Window, {2, 1});
         kit::Set_Status_Text(kit::Main_Window, 2, "Expert");
       }},
      {"the window resized", [top] { top->resize(900, 700); }},
      {"the toolbar removed", [] { kit::Remove_Toolbar(kit::Main_Window, kit_demo::Main_Toolbar); }},
      {"the toolbar back", [] { kit::Attach_Toolbar(kit::Main_Window, kit_demo::Main_Toolbar); }},
  };
  int previous = kit::Window_Height(kit::Main_Window);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    kit::qt::Refresh();
    ASSERT_TRUE(Model_Knows_Client_Area(top))
        << "model " << kit::Window_Width(kit::Main_Window) << "x" << kit::Window_Height(kit::Main_Window)
        << ", client area " << top->centralWidget()->width() << "x" << top->centralWidget()->height();
    const QRect free = Free_Area(top);
    EXPECT_EQ(top->centralWidget()->geometry(), free);
    EXPECT_EQ(kit::Window_Width(kit::Main_Window), free.width());
    EXPECT_EQ(kit::Window_Height(kit::Main_Window), free.height());
    EXPECT_NE(kit::Window_Height(kit::Main_Window), previous);
    previous = kit::Window_Height(kit::Main_Window);
  }
}

TEST_F(Qt_Backend_Test, WhatTheUserTypesInAnEditorIsSaved) {
  Start_Qt();
  ASSERT_TRUE(kit::Open_Main_Window({"Main", -1, -1, 400, 300, kit::Style_Sizeable, 0}));
  const fs::path file = out_ / "notes.txt";
  std::ofstream(file) << "old\n";
  const int32_t editor = kit::Open_Editor(file.string());
  ASSERT_GT(editor, 0);
  kit::qt::Refresh();
  auto* text = qobject_cast<QPlainTextEdit*>(kit::qt::Window_Widget(editor));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->toPlainText(), "old\n");
  text->moveCursor(QTextCursor::End);
  QTest::keyClicks(text, "new");
  kit::Message_Type m;
  kit::Peek_Message(m);  // the typing reaches the model with the user's next events
  EXPECT_EQ(kit::Window_Text(editor), "old\nnew");
  ASSERT_TRUE(kit::Save_Editor(editor));
  EXPECT_EQ(Read_Lines(file), (std::vector<std::string>{"old", "new"}));

  const int32_t viewer = kit::Open_Viewer(file.string());
  kit::qt::Refresh();
  EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(kit::qt::Window_Widget(viewer))->isReadOnly());
}

TEST_F(Qt_Backend_Test, BoxesAndChoosersAreQtsOwn) {
  Start_Qt();
  ASSERT_TRUE(kit::Open_Main_Window({"Main", -1, -1, 400, 300, kit::Style_Sizeable, 0}));
  std::ofstream(out_ / "a.txt") << "a\n";
  std::ofstream(out_ / "b.txt") << "b\n";
  fs::current_path(out_);
  kit_qt_test::Replay answers({"answer no", "file a.txt", "cancel", "answer ok"});
  EXPECT_EQ(kit::Message_Box(kit::Box_Buttons::Yes_No_Cancel, kit::Box_Icon::Question, "Go on?", "Ask"),
            kit::Box_Answer::No);
  const auto names = kit::Ask_File({kit::File_Mode::Open, "Open", "Text files|*.txt|All files|*|", "", false});
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(fs::path(names[0]).filename(), "a.txt");
  EXPECT_TRUE(kit::Ask_File({kit::File_Mode::Open, "Again", "Text files|*.txt|", "", false}).empty());
  EXPECT_EQ(kit::Dialog_Result(), 2);
  EXPECT_EQ(kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Stop, "Done", "End"), kit::Box_Answer::Ok);
  EXPECT_TRUE(answers.Done());
  const auto& r = kit::Qt_Record();
  EXPECT_NE(std::find(r.begin(), r.end(), "box question|Ask|Go on? -> no"), r.end());
  EXPECT_NE(std::find(r.begin(), r.end(), "file Again -> cancel"), r.end());
  EXPECT_NE(std::find(r.begin(), r.end(), "box stop|End|Done -> ok"), r.end());
}

// A script's answer "if" its question comes, played on the screen as headless: taken by the
// box that asks it, passed over by another box and by the program's wait for the user.
TEST_F(Qt_Backend_Test, AnAnswerIfAskedIsGivenOnlyToItsQuestion) {
  Start_Qt();
  ASSERT_TRUE(kit::Open_Main_Window({"Main", -1, -1, 400, 300, kit::Style_Sizeable, 0}));
  kit_qt_test::Replay answers({"answer yes if exists already", "answer no if exists already", "answer ok",
                               "answer cancel if exists already", "close"});
  EXPECT_EQ(kit::Message_Box(kit::Box_Buttons::Yes_No, kit::Box_Icon::Question, "a.ps exists already. Replace it?",
                             "Export"),
            kit::Box_Answer::Yes);
  EXPECT_EQ(kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Information, "Written", "Export"),
            kit::Box_Answer::Ok);
  kit::Message_Type m;
  kit::Wait_Message(m);
  EXPECT_EQ(m.Kind, kit::Message_Kind::Close_Request);
  EXPECT_TRUE(answers.Done());
  EXPECT_TRUE(answers.Failures.empty());
}

TEST_F(Qt_Backend_Test, FolderAndColourChoosersDialogContentAndCursors) {
  Start_Qt();
  ASSERT_TRUE(kit::Open_Main_Window({"Main", -1, -1, 400, 300, kit::Style_Sizeable, 0}));
  fs::create_directories(out_ / "data");
  fs::current_path(out_);
  kit_qt_test::Replay answers({"folder data", "colour 10 20 30", "cancel"});
  const auto folder = kit::Ask_Folder("Where", out_.string());
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(fs::path(*folder).filename(), "data");
  EXPECT_EQ(kit::Ask_Colour(0xFF0000), std::optional<int32_t>(0x0A141E));
  EXPECT_FALSE(kit::Ask_Colour(0).has_value());
  EXPECT_TRUE(answers.Done());

  // A dialog as a window's whole client area: its fields are there, and work.
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  ASSERT_TRUE(kit::Load_Dialog(kit_demo::Note));
  kit::Put_Text(kit_demo::Note_Text, "in the window");
  const int32_t child = kit::Open_Child_Window({"Note", -1, -1, 300, 120, kit::Style_Sizeable, 0});
  ASSERT_TRUE(kit::Set_Window_Content(child, kit_demo::Note));
  kit::qt::Refresh();
  EXPECT_EQ(kit::qt::Dialog_Window(kit_demo::Note), nullptr);
  auto* note = qobject_cast<QLineEdit*>(kit::qt::Field_Widget(kit_demo::Note, kit_demo::Note_Text));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->window(), kit::qt::Top_Window(child));
  EXPECT_EQ(note->text(), "in the window");
  QTest::mouseClick(qobject_cast<QPushButton*>(kit::qt::Field_Widget(kit_demo::Note, kit::Id_Ok)), Qt::LeftButton);
  const kit::Message_Type m = Next();
  EXPECT_EQ(m.Kind, kit::Message_Kind::Push_Button);
  EXPECT_EQ(m.Window, kit_demo::Note);

  // A modal or semi-modeless dialog keeps the user from the other windows.
  ASSERT_TRUE(kit::Load_Dialog(kit_demo::Settings));
  ASSERT_TRUE(kit::Show_Dialog(kit_demo::Settings, kit::Show_Mode::Semi_Modeless));
  kit::qt::Refresh();
  EXPECT_EQ(kit::qt::Dialog_Window(kit_demo::Settings)->windowModality(), Qt::ApplicationModal);

  kit::Set_Cursor(kit::Cursor_Kind::Busy);
  kit::qt::Refresh();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  kit::Set_Cursor(kit::Cursor_Kind::Arrow);
  kit::qt::Refresh();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Qt_Backend_Test, WhileAProgramRunsOnlyRepaintsAreServed) {
  Start_Qt();
  ASSERT_TRUE(kit::Open_Main_Window({"Main", -1, -1, 400, 300, kit::Style_Sizeable, kit_demo::Main_Menu}));
  kit::qt::Refresh();
  QMainWindow* top = kit::qt::Top_Window(kit::Main_Window);
  QTimer::singleShot(50, [top] {
    kit::qt::Menu_Action(kit::Main_Window, kit_demo::Cmd_Open)->trigger();
    top->resize(top->width() + 20, top->height());
  });
  kit::Run_Request r;
  r.Arguments = {KIT_STUB_EXE, (out_ / "stub.txt").string(), "0", "400"};
  r.Wait = true;
  r.Hide = true;
  const kit::Run_Result result = kit::Run_Program(r);
  EXPECT_TRUE(result.Finished) << result.Message;
  EXPECT_EQ(kit::Window_Width(kit::Main_Window), 420);  // the resize was served meanwhile
  kit::Message_Type m = Next();
  EXPECT_EQ(m.Kind, kit::Message_Kind::Resize);
  m = Next();
  EXPECT_EQ(m.Kind, kit::Message_Kind::Command);  // the command waited, and was not lost
  EXPECT_EQ(m.Value, kit_demo::Cmd_Open);
}

TEST_F(Qt_Backend_Test, TimersAreQtsAndAWaitSleepsInQt) {
  Start_Qt();
  ASSERT_TRUE(kit::Open_Main_Window({"Main", -1, -1, 400, 300, kit::Style_Sizeable, 0}));
  // The watch starts first, so that on a loaded machine, where both are due when the wait
  // begins, Qt still runs the watch before the kit's timer ends the wait.
  bool waited_in_qt = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] { waited_in_qt = waited_in_qt || kit::Qt_Waiting(); });
  watch.start(1);
  kit::Start_Timer(7, 20);
  kit::Message_Type m;
  do {
    kit::Wait_Message(m);
  } while (m.Kind != kit::Message_Kind::Timer);
  EXPECT_EQ(m.Value, 7);
  EXPECT_TRUE(waited_in_qt);
  // A timer that fired many times meanwhile is one message; a stopped one is silent.
  QTest::qWait(100);
  int timers = 0;
  while (kit::Peek_Message(m) != kit::Message_Kind::None) timers += m.Kind == kit::Message_Kind::Timer;
  EXPECT_GE(timers, 1);
  EXPECT_LE(timers, 2);  // five fired in the 100 ms; one more may fire while they are taken
  kit::Stop_Timer(7);
  QTest::qWait(60);
  EXPECT_EQ(kit::Peek_Message(m), kit::Message_Kind::None);
}

TEST_F(Qt_Backend_Test, TheBackendIsChosenAtRunTime) {
  struct Saved {
    std::string Name, Value;
    bool Set;
  };
  std::vector<Saved> saved;
  for (const char* name : {"KIT_BACKEND", "KIT_SCRIPT", "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    saved.push_back({name, v ? v : "", v != nullptr});
    ::unsetenv(name);
  }
  const auto failure = [](const std::string& backend) {
    ::setenv("KIT_BACKEND", backend.c_str(), 1);
    try {
      kit::Start_Kit_From_Environment({"kit_demo"});
    } catch (const kit::Kit_Failure& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_NE(failure("qt").find("no display was found"), std::string::npos);
  EXPECT_NE(failure("gtk").find("KIT_BACKEND names no backend"), std::string::npos);
  EXPECT_NE(failure("headless").find("KIT_SCRIPT"), std::string::npos);
  const fs::path script = out_ / "one.script";
  std::ofstream(script) << "menu 40009\n";
  ::unsetenv("KIT_BACKEND");
  ::setenv("KIT_SCRIPT", script.c_str(), 1);
  kit::Start_Kit_From_Environment({"kit_demo"});  // a script without a backend: headless
  EXPECT_EQ(kit::Headless_Lines_Left(), 1);
  ::unsetenv("KIT_SCRIPT");
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  kit::Start_Kit_From_Environment({"kit_demo"});  // no script, a platform: Qt
  EXPECT_TRUE(kit::Kit_Started());
  EXPECT_GT(kit::Screen_Width(), 0);
  for (const Saved& s : saved) {
    if (s.Set) ::setenv(s.Name.c_str(), s.Value.c_str(), 1);
    else ::unsetenv(s.Name.c_str());
  }
}

// The top of a windowed program's main: the kit started for the run and ended after it however
// it ended, and each end of a run its status and, but for a stop already said, its message
// on the error stream under the program's name.
TEST_F(Qt_Backend_Test, AWindowedMainEndsTheKitAndSaysHowTheRunEnded) {
  const char* backend = std::getenv("KIT_BACKEND");
  const char* script_before = std::getenv("KIT_SCRIPT");
  const std::string saved_backend = backend ? backend : "", saved_script = script_before ? script_before : "";
  const fs::path script = out_ / "empty.script";
  std::ofstream(script) << "";
  ::unsetenv("KIT_BACKEND");
  ::setenv("KIT_SCRIPT", script.c_str(), 1);
  struct Case {
    const char* What;
    std::function<int()> Run;
    int Status;
    std::string Said;
  };
  const std::vector<Case> cases = {
      {"a run that returns", [] { return kit::Kit_Started() ? 3 : 9; }, 3, ""},
      {"a failure", []() -> int { throw std::runtime_error("no phase"); }, 1, "prog: no phase\n"},
      {"a fatal error of the library", []() -> int { throw orvl::Fatal_Library_Error("table 9", 4); }, 4,
       "prog: table 9\n"},
      {"a stop", []() -> int { throw orvl::Program_Stop(" => stopped", 2); }, 2, " => stopped\n"},
      {"a stop said already", []() -> int { throw orvl::Written_Stop({" => shown in a box"}, 5); }, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kit::Window_Program_Main({"prog"}, "prog", c.Run), c.Status);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.Said);
    EXPECT_FALSE(kit::Kit_Started());
  }
  if (backend) ::setenv("KIT_BACKEND", saved_backend.c_str(), 1);
  if (script_before) ::setenv("KIT_SCRIPT", saved_script.c_str(), 1);
  else ::unsetenv("KIT_SCRIPT");
}

}  // namespace

#include "test_qt_backend.moc"
