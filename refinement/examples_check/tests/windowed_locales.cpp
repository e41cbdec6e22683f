// Every windowed program under a user's locale: each program on its bundled example with the
// Qt backend offscreen, the example's script played as a user's clicks and keys, under LANG=C,
// LANG=de_DE.UTF-8 and LANG=fr_FR.UTF-8 (a decimal comma) and LANG=tr_TR.UTF-8 (the upper case
// of i is not I). Under each locale the run must write the same files and show the same texts
// as under C: the fields, lists and tables of its dialogs, its boxes, status bars and text
// windows, and the texts it draws (axis labels, keys) at each moment the program waits for the
// user's next action.
//
// Each run is a process of its own (the locale is taken from the environment when Qt's
// application object is made): this program started again with "--play <run> <report>".
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/gfx/gfx_internal.hpp"
#include "kit/gfx/gfx_state.hpp"
#include "kit/qt.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/resources.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/program_stop.hpp"
#include "refinement/examples_check/tests/windowed_mains.hpp"

namespace {

namespace fs = std::filesystem;

/// One run of a windowed program on its example: the example folders copied side by side,
/// the folder it starts in, its command line, the script played (a file of examples/ and
/// lines of its own after it), what main does once the kit has started, and texts the run
/// shows under C (the numbers the locale must not change).
struct Windowed_Run_Type {
  const char* Name;
  std::vector<std::string> Folders;
  std::string Start;
  std::vector<std::string> Arguments;
  std::string Script;
  std::vector<std::string> Lines;
  std::function<int(const std::vector<std::string>&)> Main;
  std::vector<std::string> Shown = {};
  /// Changes the copied example before the run (a folder "work" holding the folders).
  std::function<void(const fs::path&)> Prepare = nullptr;
  /// Lines played before the script: the answer to a box the program shows at its start.
  std::vector<std::string> First_Lines = {};
};

using windowed_mains::Arguments_Type;
using namespace windowed_mains;

/// The refinement of the kestbar example asks for its Fourier follow-up (the flag Fou, 3,
/// on line 6 of the control file).
void With_Fourier_Follow_Up(const fs::path& work) {
  const fs::path pcr = work / "pyrite_single_crystal_neutron" / "pyrite.pcr";
  std::ifstream in(pcr);
  std::ostringstream out;
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (++n == 6 && line.size() >= 60 && line.compare(56, 4, "   0") == 0) line.replace(56, 4, "   3");
    out << line << "\n";
  }
  in.close();
  std::ofstream(pcr) << out.str();
}

const std::vector<Windowed_Run_Type>& Windowed_Runs() {
  static const std::vector<Windowed_Run_Type> runs{
      {"wks2k_pbso4", {"pbso4_xray"}, "pbso4_xray", {"wks2k", "pbso4"}, "", {"menu 40004"}, Wks2k},
      {"pelquin_edit", {"pbso4_xray", "pelquin"}, "pbso4_xray", {"pelquin", "pbso4.pcr"}, "pelquin/edit_pbso4.script", {},
       Pelquin},
      {"pelquin_run", {"pbso4_xray", "pelquin"}, "pbso4_xray", {"pelquin", "pbso4.pcr"}, "pelquin/run_pbso4.script", {},
       Pelquin},
      {"pelquin_cif", {"builder", "pelquin"}, "builder", {"pelquin"}, "pelquin/new_from_cif.script", {}, Pelquin},
      {"zorvek_peaks", {"zorvek"}, "zorvek", {"zorvek", "pbso4.dat"}, "zorvek/peaks.script", {}, Zorvek},
      {"zorvek_fit", {"zorvek"}, "zorvek/scan", {"zorvek", "scan_01.xys"}, "zorvek/fit_cw.script", {}, Zorvek},
      {"grivane_pnma", {"grivane"}, "grivane", {"grivane", "pnma.qkd"}, "grivane/run.script", {}, Grivane,
       {"field   5.5200  7.0400  4.8300  90.000  90.000  90.000\n", "field 1.5406\n"}},
      {"grivane_p21c", {"grivane"}, "grivane", {"grivane", "p21c.qkd"}, "grivane/run.script", {}, Grivane},
      {"wsorvane_pyrite", {"sorvane", "wsorvane"}, "sorvane", {"wsorvane", "pyrite.red"}, "wsorvane/run.script", {},
       Wsorvane, {"field 5.417 5.417 5.417 90 90 90\n", "field 0.71073\n"}},
      {"mirandel_pyrite", {"fourier", "mirandel"}, "fourier", {"mirandel", "pyrite.inp"}, "mirandel/pyrite.script", {},
       Mirandel, {"Z:  0.0000", "drawn in window 0: 0.2\n", "drawn in window 0: 1.0\n"}},
      {"gtessivar_pnma", {"tessivar", "gtessivar"}, "tessivar", {"gtessivar", "pnma_4c_k0.smb"}, "gtessivar/run.script", {},
       Gtessivar},
      // Qt's offscreen platform gives no OpenGL context: the viewer says once that its 3-D view
      // cannot be shown, and goes on.
      {"vantorel_turn", {"vantorel"}, "vantorel", {"vantorel", "spinel_bonds.vtl"}, "vantorel/turn.script", {}, Vantorel,
       {}, nullptr, {"answer ok"}},
      {"vantorel_moments", {"vantorel"}, "vantorel", {"vantorel", "mno_moments.vtl"}, "vantorel/moments.script", {},
       Vantorel, {}, nullptr, {"answer ok"}},
      {"quillon_pnma", {"quillon"}, "quillon", {"quillon"}, "quillon/pnma_magnetic.script", {}, Quillon},
      {"halvero_p42mnm", {"halvero"}, "halvero", {"halvero"}, "halvero/p42mnm.script", {}, Halvero},
      {"rivelo_h0l", {"rivelo"}, "rivelo", {"rivelo"}, "rivelo/h0l.script", {}, Rivelo},
      {"kestbar_pyrite", {"pyrite_single_crystal_neutron", "kestbar"}, "pyrite_single_crystal_neutron",
       {"kestbar", "pyrite.pcr"}, "kestbar/pyrite.script", {}, Kestbar, {}, With_Fourier_Follow_Up},
      {"denvarin", {"denvarin"}, "denvarin", {"denvarin"}, "denvarin/denvaro.script", {}, Denvarin},
      {"pardune_pbso4", {"pardune"}, "pardune", {"pardune"}, "pardune/pbso4.script", {}, Pardune},
      {"pardune_nacl", {"pardune"}, "pardune", {"pardune"}, "pardune/nacl.script", {}, Pardune},
  };
  return runs;
}

const Windowed_Run_Type* Find_Run(const std::string& name) {
  for (const Windowed_Run_Type& r : Windowed_Runs())
    if (r.Name == name) return &r;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// The run itself (the process started with --play)
// ---------------------------------------------------------------------------------------

std::vector<std::string> Script_Lines(const Windowed_Run_Type& run) {
  std::vector<std::string> lines = run.First_Lines;
  if (!run.Script.empty()) {
    std::ifstream in(fs::path(ORVL_SOURCE_DIR) / "examples" / run.Script);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  lines.insert(lines.end(), run.Lines.begin(), run.Lines.end());
  return lines;
}

std::string One_Line(const QString& text) { return text.toStdString(); }

/// The texts a user reads in `top` (a window, dialog or box) and its visible children.
void Widget_Texts(QWidget* top, std::vector<std::string>& out) {
  out.push_back("window " + One_Line(top->windowTitle()));
  std::vector<QWidget*> widgets{top};
  for (QWidget* w : top->findChildren<QWidget*>()) widgets.push_back(w);
  for (QWidget* w : widgets) {
    if (!w->isVisible()) continue;
    if (auto* box = qobject_cast<QMessageBox*>(w)) out.push_back("box " + One_Line(box->text()));
    else if (auto* label = qobject_cast<QLabel*>(w)) out.push_back("label " + One_Line(label->text()));
    else if (auto* edit = qobject_cast<QLineEdit*>(w)) out.push_back("field " + One_Line(edit->text()));
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) out.push_back("spin " + One_Line(spin->text()));
    else if (auto* combo = qobject_cast<QComboBox*>(w)) out.push_back("choice " + One_Line(combo->currentText()));
    else if (auto* status = qobject_cast<QStatusBar*>(w)) out.push_back("status " + One_Line(status->currentMessage()));
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) out.push_back("text " + One_Line(plain->toPlainText()));
    else if (auto* rich = qobject_cast<QTextEdit*>(w)) out.push_back("text " + One_Line(rich->toPlainText()));
    else if (auto* list = qobject_cast<QListWidget*>(w)) {
      for (int i = 0; i < list->count(); ++i) out.push_back("item " + One_Line(list->item(i)->text()));
    } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
      for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
          if (const QTableWidgetItem* item = table->item(r, c)) out.push_back("cell " + One_Line(item->text()));
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
      for (QTreeWidgetItemIterator it(tree); *it; ++it) out.push_back("node " + One_Line((*it)->text(0)));
    }
  }
}

/// What the user sees while the program waits: the texts of every window, dialog and box
/// shown (in an order that does not depend on Qt's own), and the texts drawn in each
/// picture of the kit.
std::string Screen_Texts() {
  kit::qt::Refresh();
  std::vector<std::string> blocks;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    std::vector<std::string> texts;
    Widget_Texts(top, texts);
    std::string block;
    for (const std::string& t : texts) block += "  " + t + "\n";
    blocks.push_back(block);
  }
  std::sort(blocks.begin(), blocks.end());
  std::string screen;
  for (const std::string& b : blocks) screen += b;
  const auto drawn = [&](const char* what, const std::map<int32_t, kit::gfx::Picture_Type>& pictures) {
    for (const auto& [id, picture] : pictures)
      for (const kit::gfx::Display_List* list : {&picture.List, &picture.Overlay})
        for (const kit::gfx::Item_Type& item : *list)
          if (item.Kind == kit::gfx::Item_Kind::Text) screen += std::string("  ") + what + " " + std::to_string(id) + ": " + item.Text + "\n";
  };
  drawn("drawn in window", kit::gfx::Gfx().Windows);
  drawn("drawn in bitmap", kit::gfx::Gfx().Bitmaps);
  return screen;
}

int Play(const Windowed_Run_Type& run, const std::string& report_path, bool numbers_of_the_locale) {
  std::ofstream report(report_path);
  const std::vector<std::string> lines = Script_Lines(run);
  kit::Start_Kit(kit::Qt_Backend(), run.Arguments);
  // The C library's numbers as the locale has them, as though the kit had left them so:
  // no reader or writer of the programs may follow them.
  if (numbers_of_the_locale) std::setlocale(LC_NUMERIC, std::setlocale(LC_CTYPE, nullptr));
  // The locale the run is in: Qt's application object took it from the environment.
  report << "locale " << std::setlocale(LC_CTYPE, nullptr) << "\n";
  // How Qt's widgets (a spin box, a validator) show a number.
  report << "numbers of the widgets " << QLocale().toString(-1234.5, 'f', 1).toStdString() << "\n";
  kit_qt_test::Replay user(lines);
  user.Before_Line = [&](int line) {
    report << "before line " << line << ": " << lines[static_cast<std::size_t>(line - 1)] << "\n" << Screen_Texts();
  };
  const auto finish = [&](const std::string& how) {
    for (const int line : user.Refused) report << "refused line " << line << "\n";
    for (const std::string& f : user.Failures) report << "not played " << f << "\n";
    for (const std::string& r : kit::Qt_Record()) report << "record " << r << "\n";
    report << how << "\n";
    report.flush();
  };
  // A box that stays in front (a line of the script answers one at once), or a run that
  // does not end, ends the process with what the screen shows.
  const auto started = std::chrono::steady_clock::now();
  int box_ticks = 0;
  QTimer watch;
  watch.setInterval(200);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const bool box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
    box_ticks = box ? box_ticks + 1 : 0;
    const bool late = std::chrono::steady_clock::now() - started > std::chrono::seconds(100);
    if (box_ticks < 25 && !late) return;
    report << "at the end\n" << Screen_Texts();
    finish(late ? "no end after 100 s" : "a box that the script does not answer");
    std::_Exit(3);
  });
  watch.start();
  orvl::Program_End_Type end;
  end.Say = [](const std::string& message) { std::cerr << message << "\n"; };
  end.Error_Prefix = std::string(run.Arguments[0]) + ": ";
  end.Repeat_Library_Errors = true;
  const int status = orvl::Program_Main([&] { return run.Main(run.Arguments); }, end);
  watch.stop();
  finish("ended with status " + std::to_string(status) + (user.Done() ? "" : ", the script not played to its end"));
  kit::Close_Kit();
  QApplication::processEvents();
  return status;
}

// ---------------------------------------------------------------------------------------
// The table (the test process)
// ---------------------------------------------------------------------------------------

/// What a run left: its report, its exit status, the files of its folders (work and home)
/// by their paths, and its screen (for the messages of a failure).
struct Outcome_Type {
  int Status = -1;
  std::string Report, Screen;
  std::map<std::string, std::string> Files;
};

std::string File_Text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// What differs from run to run made alike: times of day, dates, times taken and the
/// names of temporary files. A stamp takes the blanks before it, which a number written
/// in columns (" 0:05" after "23:59") has more or fewer of.
std::string Without_Run_Stamps(const std::string& text) {
  static const std::regex stamp(
      R"( *(\d{1,2}:[ \d]\d:[ \d]\d(\.\d+)?|\d{1,2}[/.-] ?\d{1,2}[/.-] ?\d{4}|\d{4}-\d{2}-\d{2}|D:\d{14}|(Cpu|CPU) [Tt]ime[^\d\n]*[\d.]+|\d+\.\d+ (seconds|minutes|secs)|kit_output_\w{6}))");
  return std::regex_replace(text, stamp, " <stamp>");
}

/// The report without the lines that record a part of a status bar holding a stamp alone: a
/// clock (pelquin's) writes them at each tick of its timer, as many times as the run took
/// seconds, which no two runs share.
std::string Without_Clock_Parts(const std::string& report) {
  static const std::regex clock_part(R"(^record status \d+ \d+ <stamp>$)");
  std::istringstream in(report);
  std::string kept, line;
  while (std::getline(in, line))
    if (!std::regex_match(line, clock_part)) kept += line + '\n';
  return kept;
}

Outcome_Type Run_Under(const Windowed_Run_Type& run, const std::string& locale, const fs::path& root,
                       bool numbers_of_the_locale = false) {
  fs::remove_all(root);
  // The suite's folder (KESTRANE) holds its data bases and what the programs keep there.
  const fs::path work = root / "work", home = root / "home", suite = root / "suite", runtime = root / "runtime";
  fs::create_directories(work);
  fs::create_directories(home);
  fs::create_directories(suite);
  fs::create_directory_symlink(fs::path(ORVL_SOURCE_DIR) / "Databases", suite / "Databases");
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  for (const std::string& f : run.Folders)
    fs::copy(fs::path(ORVL_SOURCE_DIR) / "examples" / f, work / f, fs::copy_options::recursive);
  if (run.Prepare) run.Prepare(work);
  const fs::path report = root / "report.txt", screen = root / "screen.txt";
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    const std::string name = v.substr(0, v.find('='));
    if (name == "LANG" || name == "LANGUAGE" || name.rfind("LC_", 0) == 0 || name == "KIT_SCRIPT" || name == "KIT_BACKEND" ||
        name == "QT_QPA_PLATFORM" || name == "HOME" || name == "KESTRANE" || name == "DISPLAY" ||
        name == "WAYLAND_DISPLAY" || name == "PATH" || name == "XDG_RUNTIME_DIR")
      continue;
    environment.push_back(v);
  }
  const char* path = std::getenv("PATH");
  for (const std::string& v :
       {"LANG=" + locale, std::string("KIT_BACKEND=qt"), std::string("QT_QPA_PLATFORM=offscreen"), "HOME=" + home.string(),
        "XDG_RUNTIME_DIR=" + runtime.string(), "KESTRANE=" + suite.string(), std::string("PATH=") + ORVL_BIN_DIR + ":" + (path ? path : "/usr/bin:/bin")})
    environment.push_back(v);
  std::vector<char*> env;
  for (std::string& v : environment) env.push_back(v.data());
  env.push_back(nullptr);
  std::string self = fs::read_symlink("/proc/self/exe").string(), play = "--play", name = run.Name, where = report.string();
  std::string numbers = numbers_of_the_locale ? "locale" : "c";
  std::vector<char*> argv{self.data(), play.data(), name.data(), where.data(), numbers.data(), nullptr};
  const fs::path start = work / run.Start;
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* out = std::freopen(screen.c_str(), "w", stdout);
    if (!out || ::dup2(::fileno(stdout), 2) < 0 || ::chdir(start.c_str()) != 0) std::_Exit(126);
    if (!std::freopen("/dev/null", "r", stdin)) std::_Exit(126);
    ::execve(self.c_str(), argv.data(), env.data());
    std::_Exit(127);
  }
  Outcome_Type o;
  int status = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(150);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > limit) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      o.Screen = "(killed after 150 s)\n";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  o.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.Report = Without_Clock_Parts(Without_Run_Stamps(File_Text(report)));
  o.Screen += File_Text(screen);
  for (const fs::path& folder : {work, home, suite})
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
      if (e.is_regular_file())
        o.Files[fs::relative(e.path(), root).string()] = Without_Run_Stamps(File_Text(e.path()));
  return o;
}

/// The first line where `got` differs from `want`, with the line before it.
std::string First_Difference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string la, lb, before;
  for (int n = 1;; ++n) {
    const bool more_a = static_cast<bool>(std::getline(a, la)), more_b = static_cast<bool>(std::getline(b, lb));
    if (!more_a && !more_b) return "(the same)";
    if (!more_a || !more_b || la != lb) {
      return "line " + std::to_string(n) + " (after \"" + before + "\"):\n  C:      " + (more_a ? la : "(the end)") +
             "\n  locale: " + (more_b ? lb : "(the end)");
    }
    before = la;
  }
}

/// The report without its first line, which names the locale.
std::string Without_Locale(const std::string& report) {
  const std::size_t end = report.find('\n');
  return end == std::string::npos ? std::string() : report.substr(end + 1);
}

class Windowed_Locales : public testing::TestWithParam<std::string> {
 protected:
  fs::path root_ = fs::temp_directory_path() / ("windowed_locales_" + std::to_string(::getpid()));
  void TearDown() override { fs::remove_all(root_); }
};

/// The locales of a decimal comma, and Turkish, whose upper case of i is not I (nor the lower
/// case of I i); a machine without them fails the test (.ci/install-deps makes them), so that a
/// run in the C locale never passes for one in German, French or Turkish.
const std::vector<std::string> User_Locales = {"de_DE.UTF-8", "fr_FR.UTF-8", "tr_TR.UTF-8"};

/// Expects the run under `locale` to have shown and written what the run `c` did under C.
void Expect_As_Under_C(const Outcome_Type& c, const Outcome_Type& o, const std::string& locale) {
  EXPECT_EQ(o.Report.substr(0, o.Report.find('\n')), "locale " + locale) << "the run did not take the locale";
  // A run that ended otherwise: what its screen showed last.
  EXPECT_EQ(o.Status, c.Status) << o.Report.substr(o.Report.rfind("\nbefore line ") + 1) << o.Screen;
  const std::string want = Without_Locale(c.Report), got = Without_Locale(o.Report);
  EXPECT_TRUE(got == want) << "what the program shows differs at " << First_Difference(want, got) << "\n" << o.Screen;
  for (const auto& [file, text] : c.Files) {
    const auto it = o.Files.find(file);
    if (it == o.Files.end()) {
      ADD_FAILURE() << file << " was not written";
      continue;
    }
    EXPECT_TRUE(it->second == text) << file << " differs at " << First_Difference(text, it->second);
  }
  for (const auto& [file, text] : o.Files) EXPECT_TRUE(c.Files.count(file)) << file << " was written under " << locale << " alone";
}

/// The run under C, which must end well and show the texts its row names.
Outcome_Type Run_Under_C(const Windowed_Run_Type& run, const fs::path& root) {
  for (const std::string& locale : User_Locales) {
    EXPECT_NE(std::setlocale(LC_ALL, locale.c_str()), nullptr)
        << "the locale " << locale << " is not installed on this machine (.ci/install-deps makes it)";
    std::setlocale(LC_ALL, "C");
  }
  Outcome_Type c = Run_Under(run, "C", root);
  EXPECT_EQ(c.Status, 0) << c.Report << c.Screen;
  EXPECT_NE(c.Report.find("\nended with status 0\n"), std::string::npos) << c.Report << c.Screen;
  for (const std::string& shown : run.Shown) EXPECT_NE(c.Report.find(shown), std::string::npos) << shown;
  return c;
}

TEST_P(Windowed_Locales, WritesAndShowsUnderAUsersLocaleWhatItDoesUnderC) {
  const Windowed_Run_Type* run = Find_Run(GetParam());
  ASSERT_NE(run, nullptr);
  const Outcome_Type c = Run_Under_C(*run, root_);
  if (HasFailure()) return;
  for (const std::string& locale : User_Locales) {
    SCOPED_TRACE(locale);
    Expect_As_Under_C(c, Run_Under(*run, locale, root_), locale);
  }
}

// The same with the C library's numbers left in the locale after the kit has started: the
// programs' readers and writers, and the library's, take and give numbers with a point
// whatever the C library's numeric locale.
TEST_P(Windowed_Locales, ReadsAndWritesNoNumberByTheCLibrarysNumericLocale) {
  const Windowed_Run_Type* run = Find_Run(GetParam());
  ASSERT_NE(run, nullptr);
  const Outcome_Type c = Run_Under_C(*run, root_);
  if (HasFailure()) return;
  Expect_As_Under_C(c, Run_Under(*run, "de_DE.UTF-8", root_, true), "de_DE.UTF-8");
}

// A run just before midnight and one just after write their stamps in columns of other
// blanks (the hour " 0" after "23", the day " 1" after "31"): masked, they are the same.
TEST(Run_Stamps, AreMaskedAlikeWhateverTheColumnsOfTheirNumbers) {
  const std::pair<std::string, std::string> cases[] = {
      {"# created by Zorvek-2006:31/12/2026 at 23:59:59", "# created by Zorvek-2006: 1/ 1/2027 at  0: 0: 0"},
      {"# created by Zorvek-2006:1/ 1/2027 at  9: 5: 7", "# created by Zorvek-2006:10/ 1/2027 at 10:15:27"},
      {" Date: 2027-01-02  Time:  0:00:01.25", " Date: 2026-12-31  Time: 23:59:59.75"},
      {" Cpu time  12.5 seconds", " Cpu time 0.25 seconds"},
  };
  for (const auto& [before, after] : cases) EXPECT_EQ(Without_Run_Stamps(before), Without_Run_Stamps(after)) << before;
}

std::vector<std::string> Run_Names() {
  std::vector<std::string> names;
  for (const Windowed_Run_Type& r : Windowed_Runs()) names.push_back(r.Name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(EveryWindowedProgram, Windowed_Locales, testing::ValuesIn(Run_Names()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--play") == 0) {
    const Windowed_Run_Type* run = Find_Run(argv[2]);
    return run ? Play(*run, argv[3], std::strcmp(argv[4], "locale") == 0) : 2;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
