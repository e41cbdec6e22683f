// The walk of the windows through names in every form the file system allows: each windowed
// program that shows a model's file, on its example whose folder and file are named
//   - with bytes that are not UTF-8 (é of Latin-1, the byte 0xE9, as old archives have it),
//   - with characters beyond Latin-1, blanks and a quote ("sp é 中文 o'k", "my é 中"),
//   - with a path over 255 characters,
// opened from its command line and through its Open selector, edited, saved (its save
// selector, where it shows one, answered with the name it offers) and ended, headless and on
// the Qt backend (under Xvfb when it is there, offscreen otherwise).
//
// The walk fails when
//   - a file is written, made or removed other than the model's own file, or the edit is not
//     in that file (Qt's selectors give back U+FFFD for each byte that is not UTF-8: a save
//     through them would write caf\xEF\xBF\xBD.red beside caf\xE9.red);
//   - a text drawn or a window's title shows the name otherwise than the kit shows a text
//     (UTF-8 as it is, each other byte as Latin-1), or a program that draws the file's name
//     (zorvek's legend) does not draw it;
//   - the program does not end, or ends on a failure of its own.
// Qt's selectors list no file whose name is not UTF-8 and take none typed: such a file is
// opened from the command line there, and its save selector takes it back as offered.
//
// Two screens are pictured on Qt: wsorvane's save selector refusing another file of Latin-1
// bytes that it shows as the one offered, and zorvek's legend naming "my é 中.prf".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kit/gfx/gfx_state.hpp"
#include "kit/headless.hpp"
#include "kit/program_messages.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/box_shot.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/system.hpp"
#include "kit/texts.hpp"
#include "kit/windows.hpp"
#include "library/text/file_units.hpp"
#include "refinement/examples_check/tests/windowed_mains.hpp"
#include "library/text/tests/scratch_root.hpp"

namespace {

namespace fs = std::filesystem;
using windowed_mains::Arguments_Type;

// ---------------------------------------------------------------------------------------
// The names and the programs
// ---------------------------------------------------------------------------------------

/// A form of a name: the folder the model lies in (below the walk's root; a path over 255
/// characters for the long one) and the stem its file takes.
struct Name_Form_Type {
  const char* Label;
  bool Utf8;  ///< whether Qt's selectors can take the name typed
  std::function<fs::path(const fs::path& root)> Folder;
  std::string Stem;
};

/// The folder `name` below `under`, in folders of 60 letters as deep as needs be for its path
/// to be over 255 characters.
fs::path Long_Folder(const fs::path& under, const std::string& name) {
  fs::path folder = under;
  while ((folder / name).string().size() <= 255) folder /= std::string(60, 'l');
  return folder / name;
}

const std::vector<Name_Form_Type>& Name_Forms() {
  static const std::vector<Name_Form_Type> forms{
      {"latin-1 bytes", false, [](const fs::path& root) { return root / "caf\xE9 d"; }, "caf\xE9"},
      {"beyond latin-1", true, [](const fs::path& root) { return root / "sp \xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 o'k"; },
       "my \xC3\xA9 \xE4\xB8\xAD"},
      {"over 255 characters", true, [](const fs::path& root) { return Long_Folder(root, "deep"); },
       std::string(100, 'n')},
  };
  return forms;
}

/// A windowed program as the walk gives it a model: the example's folder (below examples/, or
/// a file of the tree), the model's file in it, its main, the command of its Open (0: none),
/// the lines that edit the model, save it and end the program ("<save>" where its save
/// selector comes, "<open>" where its Open selector does), a text the saved model holds (blank:
/// nothing is saved), answers to boxes it may show as it starts, and whether it draws the
/// file's name, whether the walk names the file on its command line, and its list of recent
/// files.
struct Named_Program_Type {
  const char* Name;
  std::string Example;
  std::string File;
  std::function<int(const Arguments_Type&)> Main;
  int32_t Open;
  std::vector<std::string> Edit;
  std::vector<std::string> Save;
  std::vector<std::string> Exit;
  std::string Marker;
  std::vector<std::string> First = {};
  bool Draws_Name = false;
  bool Command_Line = true;  ///< opened from the command line it only shows it (not runs it)
  /// The list of recent files it keeps in the folder it starts in (blank: none): its first
  /// line names the model's file.
  std::string Recent_List = "";
};

const std::vector<Named_Program_Type>& Named_Programs() {
  using namespace windowed_mains;
  static const std::vector<Named_Program_Type> programs{
      {"wsorvane", "examples/sorvane", "pyrite.red", Wsorvane, 40003, {"field 1002 Edited title"},
       {"menu 40005", "<save>"}, {"menu 40007"}, "Edited title"},
      {"gtessivar", "examples/tessivar", "pnma_4c_k0.smb", Gtessivar, 40006, {"field 1004 Edited title"},
       {"menu 40008"}, {"menu 40004"}, "Edited title"},
      {"pelquin", "examples/pbso4_xray", "pbso4.pcr", Pelquin, 40007,
       {"button 1030", "button 1034", "cell 1353 7 5 0.8150", "button 1", "button 1"}, {"menu 40008"},
       {"menu 40005"}, "0.81500"},
      // Named on its command line, the job is run by the Fourier program: it is opened from the menu.
      {"mirandel", "examples/fourier", "pyrite.inp", Mirandel, 40026,
       {"menu 40010", "field 1147 Edited title", "button 1"}, {"menu 40027", "<save>"}, {"menu 40007"},
       "Edited title", {}, false, false},
      {"pardune", "examples/pardune", "pbso4.qkd", Pardune, 40002, {"field 1002 Edited title"}, {"menu 40003"},
       {"menu 40008"}, "Edited title"},
      {"vantorel", "examples/vantorel", "spinel_bonds.vtl", Vantorel, 40003, {"tool 40108", "colour 0 0 255"},
       {"menu 40004"}, {"menu 40007"}, "BKG  0.000  0.000  1.000", {"answer ok if The 3-D view cannot be shown"}},
      {"zorvek", "programs/zorvek/tests/data/layout_a.prf", "layout_a.prf", Zorvek, 40016, {}, {}, {"close"}, "",
       {"answer ok if No preferences file"}, true, true, "zorvek.mlf"},
  };
  return programs;
}

/// How a walk gives the program its model.
enum class Route { Command_Line, Open_Selector };

/// Failures of the walk that are known: of `Program`, its model named in the form `Form`, by
/// `Route` (none: either); `Why` says what is wrong and where it is mended. A known failure
/// that no longer fails is a failure too, so that the list stays true.
struct Known_Name_Failure_Type {
  const char* Program;
  const char* Form;
  std::optional<Route> By;
  const char* Why;
};

const std::vector<Known_Name_Failure_Type>& Known_Name_Failures() {
  // None today: the cuts of long names on the command lines and in the selectors are gone.
  static const std::vector<Known_Name_Failure_Type> known{};
  return known;
}

// ---------------------------------------------------------------------------------------
// The work folder
// ---------------------------------------------------------------------------------------

std::string Read_All(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using Snapshot_Type = std::map<std::string, std::string>;  // every regular file by path: its bytes

Snapshot_Type Snapshot(const fs::path& root, const std::vector<fs::path>& skipped) {
  Snapshot_Type files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_directory() && std::find(skipped.begin(), skipped.end(), it->path()) != skipped.end()) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) files[it->path().string()] = Read_All(it->path());
  }
  return files;
}

/// The folders of one walk, with the environment set for its time: the example copied into the
/// folder of the name's form, the model renamed to the form's stem, the home folder and the
/// suite's folder, and an empty folder the program starts in.
class Named_Folder {
 public:
  Named_Folder(const Named_Program_Type& p, const Name_Form_Type& form, const std::string& tag) {
    root_ = scratch_root::Scratch_Root() / ("window_names_" + std::to_string(::getpid()) + "_" + tag);
    fs::remove_all(root_);
    folder_ = form.Folder(root_);
    fs::create_directories(folder_);
    const fs::path from = fs::path(ORVL_SOURCE_DIR) / p.Example;
    if (fs::is_directory(from)) fs::copy(from, folder_, fs::copy_options::recursive);
    else fs::copy_file(from, folder_ / from.filename());
    model_ = folder_ / (form.Stem + fs::path(p.File).extension().string());
    fs::rename(folder_ / p.File, model_);
    fs::create_directories(Home());
    fs::create_directories(root_ / "suite");
    fs::create_directory_symlink(fs::path(ORVL_SOURCE_DIR) / "Databases", root_ / "suite" / "Databases");
    fs::create_directories(Start());
    for (const char* name : {"HOME", "KESTRANE"}) {
      const char* v = std::getenv(name);
      kept_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    ::setenv("HOME", Home().c_str(), 1);
    ::setenv("KESTRANE", (root_ / "suite").c_str(), 1);
    before_ = fs::current_path();
    fs::current_path(Start());
  }
  ~Named_Folder() {
    for (const auto& [name, value] : kept_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    std::error_code ec;
    fs::current_path(before_, ec);
    fs::remove_all(root_, ec);
  }
  Named_Folder(const Named_Folder&) = delete;
  Named_Folder& operator=(const Named_Folder&) = delete;
  const fs::path& Model() const { return model_; }
  fs::path Home() const { return root_ / "home"; }
  fs::path Start() const { return root_ / "start"; }
  Snapshot_Type Files() const { return Snapshot(root_, {Home(), root_ / "suite"}); }

 private:
  fs::path root_, folder_, model_, before_;
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

// ---------------------------------------------------------------------------------------
// One walk
// ---------------------------------------------------------------------------------------

enum class Backend { Headless, Qt };

/// What a walk saw: the texts drawn and the windows' titles as the program was about to end,
/// the boxes shown, and its faults.
struct Named_Outcome_Type {
  std::vector<std::string> Drawn;
  std::vector<std::string> Titles;   ///< as the model holds them (bytes)
  std::vector<std::string> Shown_Titles;  ///< as Qt shows them (UTF-8)
  std::vector<std::string> Boxes;
  std::vector<std::string> Faults;
};

/// The texts of every picture of the kit that runs, and the titles of its windows.
void Look_At_The_Windows(Named_Outcome_Type& out) {
  out.Drawn.clear();
  for (const auto* pictures : {&kit::gfx::Gfx().Windows, &kit::gfx::Gfx().Bitmaps})
    for (const auto& [id, picture] : *pictures)
      for (const kit::gfx::Display_List* list : {&picture.List, &picture.Overlay})
        for (const kit::gfx::Item_Type& item : *list)
          if (item.Kind == kit::gfx::Item_Kind::Text) out.Drawn.push_back(item.Text);
  out.Titles.clear();
  out.Shown_Titles.clear();
  if (const kit::Model_Type* model = kit::Shown_Model())
    for (const auto& [id, window] : model->Windows) {
      out.Titles.push_back(window.Title);
      if (QMainWindow* top = kit::Running_Backend().Name == "qt" ? kit::qt::Top_Window(id) : nullptr)
        out.Shown_Titles.push_back(top->windowTitle().toStdString());
    }
}

/// The lines of the walk: the answers to boxes at the start, the Open, the edit, the save and
/// the end.
std::vector<std::string> Walk_Lines(const Named_Program_Type& p, Route route) {
  std::vector<std::string> lines = p.First;
  if (route == Route::Open_Selector) {
    lines.push_back("menu " + std::to_string(p.Open));
    lines.push_back("<open>");
  }
  for (const auto* part : {&p.Edit, &p.Save}) lines.insert(lines.end(), part->begin(), part->end());
  // Nothing is left to save at the end: a question about it would be a fault, answered No.
  lines.push_back("answer no if Do you want to save");
  return lines;
}

/// The headless kit on the walk's lines; the selectors answered as the user does (the model's
/// file to open, the name offered to save) and a box no line answers with its last answer.
kit::Backend_Type Headless_Walk(const std::vector<std::string>& lines, const std::vector<std::string>& exit,
                                const fs::path& model, Named_Outcome_Type& out) {
  std::vector<std::string> script;
  for (const std::string& l : lines)
    if (l[0] != '<') script.push_back(l);
  script.insert(script.end(), exit.begin(), exit.end());
  const auto exit_lines = static_cast<int32_t>(exit.size());
  kit::Backend_Type b = kit::Headless_Backend(script, "names");
  // The windows as they stand before the end: looked at before each event from the answer
  // passed over that comes before the lines of the end until the last of them.
  b.Next_Event = [next = b.Next_Event, exit_lines, &out](bool wait) {
    const int32_t left = kit::Headless_Lines_Left();
    if (left >= 1 && left <= exit_lines + 1) Look_At_The_Windows(out);
    return next(wait);
  };
  b.Show_Box = [box = b.Show_Box, &out](const kit::Box_Request& r) {
    kit::Box_Answer a = r.Buttons == kit::Box_Buttons::Ok ? kit::Box_Answer::Ok
                        : r.Buttons == kit::Box_Buttons::Yes_No ? kit::Box_Answer::No
                                                                : kit::Box_Answer::Cancel;
    std::string seen = r.Title + "|" + r.Text;
    try {
      a = box(r);
    } catch (const kit::Kit_Failure&) {
      seen = "(no line answers it) " + seen;
    }
    out.Boxes.push_back(seen);
    return a;
  };
  b.Ask_File = [model, &out](const kit::File_Request& r) -> kit::File_Answer {
    std::error_code ec;
    if (r.Mode != kit::File_Mode::Save) return {model.string()};
    if (r.Name.empty() || fs::is_directory(r.Name, ec)) {
      out.Faults.push_back("the save selector \"" + r.Title + "\" offers no name");
      return {};
    }
    return {fs::absolute(r.Name, ec).lexically_normal().string()};
  };
  return b;
}

/// Answers what the walk's lines do not on Qt, as a careful user would, and ends a program
/// that no longer takes the user's lines: a box or selector that stands for 15 s (Cancel, else
/// No, else OK; Cancel), the main window closed 20 s after the lines were played. Each is a
/// fault of the walk.
class Qt_Watch {
 public:
  Qt_Watch(const kit_qt_test::Replay& replay, Named_Outcome_Type& out) : replay_(replay), out_(out) {
    timer_.setInterval(200);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
    since_.start();
  }

 private:
  void Tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != modal_) {
      modal_ = modal;
      since_.restart();
      return;
    }
    if (modal && since_.elapsed() > 15000) {
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        out_.Faults.push_back("a box no line answers: " + box->text().toStdString());
        for (const auto b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
          if (QAbstractButton* button = box->button(b)) return button->click();
      }
      out_.Faults.push_back(std::string("a window no line answers: ") + modal->metaObject()->className());
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      return;
    }
    if (!modal && replay_.Done() && since_.elapsed() > 20000) {
      out_.Faults.push_back("the program did not end after its lines");
      if (QMainWindow* top = kit::qt::Top_Window(kit::Main_Window)) top->close();
      since_.restart();
    }
  }
  const kit_qt_test::Replay& replay_;
  Named_Outcome_Type& out_;
  QTimer timer_;
  QElapsedTimer since_;
  QWidget* modal_ = nullptr;
};

/// Runs `p` on Qt on the walk's lines (its selectors answered as the user does: the model's
/// path typed to open, Enter on the name offered to save), `shot` called as it is about to end.
void Qt_Walk(const Named_Program_Type& p, const std::vector<std::string>& lines, const Arguments_Type& arguments,
             const fs::path& model, Named_Outcome_Type& out, const std::function<void()>& shot) {
  std::vector<std::string> played;
  for (const std::string& l : lines)
    played.push_back(l == "<save>" ? "file" : l == "<open>" ? "file " + model.string() : l);
  const int exit_line = static_cast<int>(played.size()) + 1;
  played.insert(played.end(), p.Exit.begin(), p.Exit.end());
  kit::Start_Kit(kit::Qt_Backend(), arguments);
  kit_qt_test::Replay replay(played);
  replay.Before_Line = [&](int line) {
    if (line != exit_line) return;
    Look_At_The_Windows(out);
    if (shot) shot();
  };
  const Qt_Watch watch(replay, out);
  try {
    (void)p.Main(arguments);
  } catch (const std::exception& e) {
    out.Faults.push_back(std::string("the program failed: ") + e.what());
  }
  for (const std::string& f : replay.Failures) out.Faults.push_back("a line could not be played: " + f);
  for (const std::string& r : kit::Qt_Record())
    if (r.rfind("box ", 0) == 0) out.Boxes.push_back(r);
  kit::Close_Kit();
  QApplication::processEvents();
}

/// The name in the form of UTF-8 taken as Latin-1 ("Ã©" for é): what a text shown twice over
/// holds.
std::string Twice_Shown(const std::string& name) {
  std::string latin1;
  for (const unsigned char c : kit::Shown_Text(name)) latin1 += static_cast<char>(c);
  std::string out;
  for (const unsigned char c : latin1) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

/// One walk of `p` with its model named in `form`, by `route`, on `backend`; its faults, and
/// what it drew and showed.
Named_Outcome_Type Walk_Named(const Named_Program_Type& p, const Name_Form_Type& form, Route route, Backend backend,
                              const std::function<void()>& shot = {}) {
  Named_Outcome_Type out;
  const std::string tag = std::string(p.Name) + "_" + std::to_string(static_cast<int>(route)) + "_" +
                          std::to_string(static_cast<int>(backend));
  const Named_Folder work(p, form, tag);
  const fs::path model = work.Model();
  const Arguments_Type arguments =
      route == Route::Command_Line ? Arguments_Type{p.Name, model.string()} : Arguments_Type{p.Name};
  const std::vector<std::string> lines = Walk_Lines(p, route);
  const Snapshot_Type before = work.Files();
  if (backend == Backend::Headless) {
    kit::Start_Kit(Headless_Walk(lines, p.Exit, model, out), arguments);
    try {
      (void)p.Main(arguments);
    } catch (const kit::Window_Stop&) {
    } catch (const std::exception& e) {
      out.Faults.push_back(std::string("the program failed: ") + e.what());
    }
    if (kit::Headless_Lines_Left() > 0) out.Faults.push_back("the program ended before the walk's lines");
    if (kit::Kit_Started()) kit::Close_Kit();
  } else {
    Qt_Walk(p, lines, arguments, model, out, shot);
  }
  (void)orvl::Close_All_Units();
  // The files: only the model's own changed, and it holds the edit.
  const Snapshot_Type after = work.Files();
  for (const auto& [path, bytes] : after) {
    const auto was = before.find(path);
    if (was != before.end() && was->second == bytes) continue;
    if (path == model.string() && !p.Marker.empty()) continue;
    if (!p.Recent_List.empty() && path == (work.Start() / p.Recent_List).string()) {
      std::string first = bytes.substr(0, bytes.find('\n'));
      if (first != model.string()) out.Faults.push_back("the list of recent files names " + kit::Escaped_Name(first));
      continue;
    }
    out.Faults.push_back((was == before.end() ? "made " : "changed ") + kit::Escaped_Name(path));
  }
  for (const auto& [path, bytes] : before)
    if (!after.count(path)) out.Faults.push_back("removed " + kit::Escaped_Name(path));
  if (!p.Marker.empty()) {
    const auto it = after.find(model.string());
    if (it == after.end() || it->second.find(p.Marker) == std::string::npos)
      out.Faults.push_back("the edit is not in " + kit::Escaped_Name(model.string()));
  }
  // The texts: the name as the kit shows it, never its UTF-8 shown as Latin-1.
  const std::string file = model.filename().string(), twice = Twice_Shown(form.Stem);
  if (p.Draws_Name) {
    // A legend too narrow for a long name keeps its end.
    const std::string shown = kit::Shown_Text(file);
    const std::string end = shown.substr(shown.size() > 24 ? shown.size() - 24 : 0);
    if (std::none_of(out.Drawn.begin(), out.Drawn.end(), [&](const std::string& t) { return t.find(end) != std::string::npos; }))
      out.Faults.push_back("no text drawn names " + kit::Escaped_Name(file));
  }
  if (twice != kit::Shown_Text(form.Stem))
    for (const auto* texts : {&out.Drawn, &out.Titles, &out.Shown_Titles})
      for (const std::string& t : *texts)
        if (t.find(twice) != std::string::npos) out.Faults.push_back("the name is shown as Latin-1 of its UTF-8: " + t);
  for (std::size_t i = 0; i < out.Titles.size() && i < out.Shown_Titles.size(); ++i)
    if (out.Shown_Titles[i] != kit::Shown_Text(out.Titles[i]))
      out.Faults.push_back("the title " + kit::Escaped_Name(out.Titles[i]) + " is shown as " + out.Shown_Titles[i]);
  return out;
}

std::string Story(const Named_Outcome_Type& out) {
  std::string story;
  for (const std::string& b : out.Boxes) story += "    box " + kit::Escaped_Name(b) + "\n";
  for (const std::string& t : out.Titles) story += "    title " + kit::Escaped_Name(t) + "\n";
  return story;
}

// ---------------------------------------------------------------------------------------
// The tests
// ---------------------------------------------------------------------------------------

class Window_Names : public ::testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
};

const Named_Program_Type& Named_Program(const std::string& name) {
  for (const Named_Program_Type& p : Named_Programs())
    if (p.Name == name) return p;
  throw std::runtime_error("no program " + name);
}

std::string Screenshot(const std::string& name) {
  fs::create_directories(SCREENSHOTS_DIR);
  const std::string png = std::string(SCREENSHOTS_DIR) + "/" + name;
  fs::remove(png);
  return png;
}

// Each program, its model named in each form, from its command line and through its Open
// selector, headless and on Qt: the edit saved into the model's own file, nothing else
// written, and the name shown and drawn as written.
TEST_P(Window_Names, EachNameKeepsItsBytesThroughTheCommandLineTheSelectorsAndThePictures) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const Named_Program_Type& p = Named_Program(GetParam());
  std::vector<const Known_Name_Failure_Type*> met;
  int32_t walks = 0;
  for (const Name_Form_Type& form : Name_Forms())
    for (const Route route : {Route::Command_Line, Route::Open_Selector})
      for (const Backend backend : {Backend::Headless, Backend::Qt}) {
        // Qt's selectors cannot take a name typed that is not UTF-8: its file is opened from
        // the command line there.
        if (backend == Backend::Qt && route == Route::Open_Selector && !form.Utf8) continue;
        if (route == Route::Command_Line && !p.Command_Line) continue;
        std::function<void()> shot;
        if (p.Name == std::string("zorvek") && backend == Backend::Qt && route == Route::Command_Line &&
            form.Stem == "my \xC3\xA9 \xE4\xB8\xAD")
          shot = [] {
            EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, Screenshot("window_names_zorvek_legend.png")))
                << kit::Kit_Error_Text();
          };
        const Named_Outcome_Type out = Walk_Named(p, form, route, backend, shot);
        ++walks;
        const auto known = std::find_if(Known_Name_Failures().begin(), Known_Name_Failures().end(), [&](const auto& k) {
          return k.Program == std::string(p.Name) && k.Form == std::string(form.Label) && (!k.By || *k.By == route);
        });
        if (known != Known_Name_Failures().end() && !out.Faults.empty()) {
          met.push_back(&*known);
          continue;
        }
        for (const std::string& fault : out.Faults)
          ADD_FAILURE() << p.Name << ", " << form.Label << ", "
                        << (route == Route::Command_Line ? "command line" : "Open selector") << ", "
                        << (backend == Backend::Qt ? "Qt" : "headless") << ": " << fault << "\n"
                        << Story(out);
      }
  for (const Known_Name_Failure_Type& k : Known_Name_Failures())
    if (k.Program == std::string(p.Name) && std::find(met.begin(), met.end(), &k) == met.end())
      ADD_FAILURE() << p.Name << ": the known failure with a name " << k.Form << " (" << k.Why
                    << ") no longer fails: take it off the list";
  std::cout << p.Name << ": " << walks << " walks\n";
}

INSTANTIATE_TEST_SUITE_P(EveryWindowWithAFile, Window_Names,
                         ::testing::Values("wsorvane", "gtessivar", "pelquin", "mirandel", "pardune", "vantorel",
                                           "zorvek"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// wsorvane on caf\xE9.red (é of Latin-1) beside b\xE9.red: its save selector offers the file
// as Qt shows it (caf\xEF\xBF\xBD.red); the other file typed as Qt shows it is refused in a box
// that names it by its bytes, pictured; the name offered, typed again, saves into café.red.
TEST(Window_Names_Qt, WsorvanesSaveSelectorRefusesANameItCannotGiveBackAndSavesTheFileShown) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const Named_Program_Type& p = Named_Program("wsorvane");
  const Name_Form_Type form = {"latin-1 name", false, [](const fs::path& root) { return root / "plain"; }, "caf\xE9"};
  const Named_Folder work(p, form, "refusal");
  const fs::path other = work.Model().parent_path() / "b\xE9.red";
  fs::copy_file(work.Model(), other);
  const std::string kept = Read_All(other);
  const Arguments_Type arguments = {"wsorvane", work.Model().string()};
  const std::string png = Screenshot("window_names_wsorvane_refusal.png");
  kit::Start_Kit(kit::Qt_Backend(), arguments);
  const kit_qt_test::Box_Shot shot = kit_qt_test::Shoot_Box(
      {"field 1002 Edited title", "menu 40005", "file b\xEF\xBF\xBD.red"}, "The selector cannot take", png,
      {"answer ok", "file caf\xEF\xBF\xBD.red", "menu 40007"}, [&] { (void)p.Main(arguments); });
  kit::Close_Kit();
  (void)orvl::Close_All_Units();
  QApplication::processEvents();
  EXPECT_EQ(shot.Fault, "");
  EXPECT_NE(shot.Text.find(kit::Escaped_Name(other.string())), std::string::npos) << shot.Text;
  EXPECT_NE(shot.Text.find("its name is not UTF-8"), std::string::npos) << shot.Text;
  EXPECT_TRUE(fs::exists(png));
  EXPECT_NE(Read_All(work.Model()).find("Edited title"), std::string::npos);
  EXPECT_EQ(Read_All(other), kept);
  EXPECT_FALSE(fs::exists(work.Model().parent_path() / "caf\xEF\xBF\xBD.red"));
  EXPECT_FALSE(fs::exists(work.Model().parent_path() / "b\xEF\xBF\xBD.red"));
}

}  // namespace
