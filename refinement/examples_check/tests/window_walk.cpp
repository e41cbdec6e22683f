// The walk of every command of every window: each windowed program on its example, headless,
// its model edited, then one command taken from its menu and toolbar tables (and the push
// buttons of its main form), then Exit. A command added to a table later is walked the same
// way. Whatever the command asks is answered as a careful user would (Cancel, else No, else
// OK); its file selectors get an input of the example or a new name; its dialogs get OK, then
// Cancel, then their close box. Exit's question is answered Yes, so that the edit, when the
// window still holds it, is saved.
//
// The walk fails when
//   - an edit is dropped without a question: nothing was asked before Exit, and the edit is in
//     no file once the program ended;
//   - a file is written that the user did not name: anything but the model's own file, a name
//     given in a selector, or the outputs that a run of the model names after it;
//   - a file that was there (one other than the model's own, or the model's own when its owner
//     made it read-only) is replaced without a question that names it, or a read-only file
//     loses its mode;
//   - the program does not end, or ends on a failure of its own.
// Each command is walked with the model's file writable, with the edit let go (No to the
// question about it) and with the model's file read-only (mode 444).
//
// Each command is walked again in another folder's state: the program started in folder A on
// its file (named on its command line), while the working folder of its settings is folder B,
// a folder selector answers B and a form's folder field has been moved to B, and B holds a
// file of the same name for each file of A. That walk fails, beside the faults above, on a
// file of B replaced or run without a question that names it, and on a needless question: a
// replace question for the model's own file as it was read or written. Save and Run of the
// model's own file in that state count their questions: none for Save, and for Run none but
// the one that asks to save the edits first.
//
// Each program that opens its model from a menu is walked once more with a model opened from
// a third folder C (started in A, B its stored working folder), then each of its saves and
// runs, and Exit's Yes: in folders side by side, and in folders whose paths are over 150 and
// over 255 characters beside folders named as those paths cut short. Every file of them all
// is compared before and after, and the folder the windows show is that of the file shown.
//
// The programs that the windows start (the refinement program, Fourier, tessivar, the other
// windows, a printer, a viewer) are stand-ins on the path that do nothing: the walk is about
// what the windows themselves write. Failures that are known and mended elsewhere are listed
// with the program; one of them that no longer fails is a failure too, so that the list stays
// true. WALK_STORY="command 40018" (or "button 1002") prints what each walk of that command
// did, failed or not.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/backend.hpp"
#include "kit/dialogs.hpp"
#include "kit/headless.hpp"
#include "kit/menus.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"
#include "kit/resources.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/c_numbers.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/program_stop.hpp"
#include "library/text/tests/output_fault_support.hpp"
#include "refinement/examples_check/tests/failing_calls.hpp"
#include "refinement/examples_check/tests/listing_rule.hpp"
#include "refinement/examples_check/tests/windowed_mains.hpp"

namespace {

namespace fs = std::filesystem;
using windowed_mains::Arguments_Type;

// ---------------------------------------------------------------------------------------
// The programs
// ---------------------------------------------------------------------------------------

/// How a command is walked: the model's file writable and Cancel to every question; the edit
/// let go (No to the question about it, Cancel to the others); the model's file read-only.
enum class Variant { Keep, Drop, Read_Only };

const char* Variant_Name(Variant v) {
  switch (v) {
    case Variant::Keep: return "kept";
    case Variant::Drop: return "let go";
    case Variant::Read_Only: return "read-only file";
  }
  return "";
}

/// A failure of the walk that is known: of `Command` (0: any), walked as `Walked` (none: in
/// any way), whose text holds `Fault`; `Why` says what is wrong and where it is mended.
struct Known_Failure_Type {
  int32_t Command = 0;
  std::optional<Variant> Walked;
  const char* Fault = "";
  const char* Why = "";
};

/// One windowed program as the walk starts it: the example folders (or files) copied into the
/// work folder, the folder it starts in, its command line and what its main does once the kit
/// has started; the lines that open its model and edit it (none: the window edits nothing),
/// the model's own file and a text it holds once the edit is saved, the command that ends it
/// (0: the close box of its window), the commands that run the model, and its known failures.
struct Walked_Program_Type {
  const char* Name;
  std::vector<std::string> Inputs;
  std::string Start;
  Arguments_Type Arguments;
  std::function<int(const Arguments_Type&)> Main;
  std::vector<std::string> Open;
  std::vector<std::string> Edit;
  std::string Own_File;
  std::string Marker;
  int32_t Exit = 0;
  std::vector<int32_t> Runs = {};
  /// The commands that write the model (Save, Save as): only they, a run, or a command that
  /// asked first, may write its file before Exit.
  std::vector<int32_t> Saves = {};
  std::vector<Known_Failure_Type> Known = {};
  /// Files that the program keeps by a rule its README gives (a list of recent files), beside
  /// the settings of the home folder.
  std::vector<std::string> Program_Files = {};
  /// The program runs the model as it starts (a file named on its command line): the run's
  /// outputs may follow any command.
  bool Runs_At_Start = false;
  /// Commands of a table of the program's own that the user gives with the pointer (buttons
  /// drawn in its window): the lines that give each.
  std::function<std::vector<std::vector<std::string>>()> Drawn_Commands = nullptr;
  /// Files of an earlier session laid in the starting folder (name and text).
  std::vector<std::pair<std::string, std::string>> Earlier_Files = {};
  /// Files that the window names itself (its form says where its listings go): they may be
  /// made, and appended to, but an earlier one is replaced only after a question.
  std::vector<std::string> Listings = {};
};

/// The six drawn buttons of the calculators' launcher (dn::Button_Table), each pressed and
/// released at its middle: positions are fractions of the 680 x 500 window, upwards.
std::vector<std::vector<std::string>> Launcher_Buttons() {
  std::vector<std::vector<std::string>> lines;
  constexpr double width = 680, height = 500;
  for (int32_t n = 1; n <= static_cast<int32_t>(std::size(dn::Button_Table)); ++n) {
    int32_t x = 0, y = 0;
    dn::Button_Position(n, static_cast<int32_t>(width), static_cast<int32_t>(height), x, y);
    const std::string at = orvl::C_Real_Text((x + dn::Button_Size / 2) / width, 'f', 6) + " " +
                           orvl::C_Real_Text(1.0 - (y + dn::Button_Size / 2) / height, 'f', 6);
    lines.push_back({"press 1 " + at, "release 1 " + at});
  }
  return lines;
}

using namespace windowed_mains;

const std::vector<Walked_Program_Type>& Walked_Programs() {
  static const std::vector<Walked_Program_Type> programs{
      // z of O3 (0.8146) made 0.8150 in the atoms of the phase.
      {"pelquin", {"pbso4_xray", "builder/nacl.cif"}, "pbso4_xray", {"pelquin", "pbso4.pcr"}, Pelquin, {},
       {"button 1030", "button 1034", "cell 1353 7 5 0.8150", "button 1", "button 1"}, "pbso4.pcr", "0.81500", 40005,
       {40013}, {40008, 40009}},
      {"mirandel", {"fourier"}, "fourier", {"mirandel"}, Mirandel, {"menu 40026", "file pyrite.inp"},
       {"menu 40010", "field 1147 Edited title", "button 1"}, "pyrite.inp", "Edited title", 40007, {40005}, {40027}},
      {"gtessivar", {"tessivar"}, "tessivar", {"gtessivar", "pnma_4c_k0.smb"}, Gtessivar, {}, {"field 1004 Edited title"},
       "pnma_4c_k0.smb", "Edited title", 40004, {40002}, {40008, 40009}},
      {"wsorvane", {"sorvane"}, "sorvane", {"wsorvane", "pyrite.red"}, Wsorvane, {}, {"field 1002 Edited title"},
       "pyrite.red", "Edited title", 40007, {40008}, {40005}},
      {"pardune", {"pardune"}, "pardune", {"pardune"}, Pardune, {"menu 40002", "file pbso4.qkd"},
       {"field 1002 Edited title"}, "pbso4.qkd", "Edited title", 40008, {40009}, {40003, 40006}},
      // A CIF opened: its form is saved as a file of another kind beside it.
      {"pardune_cif", {"pardune"}, "pardune", {"pardune"}, Pardune, {"menu 40002", "file nacl.cif"},
       {"field 1002 Edited title"}, "nacl.cif", "Edited title", 40008, {40009}, {40003, 40006}},
      {"vantorel", {"vantorel"}, "vantorel", {"vantorel", "spinel_bonds.vtl"}, Vantorel, {},
       {"tool 40108", "colour 0 0 255"}, "spinel_bonds.vtl", "BKG  0.000  0.000  1.000", 40007, {},
       {40004, 40005, 40119, 40120}},
      {"kestbar", {"pyrite_single_crystal_neutron"}, "pyrite_single_crystal_neutron", {"kestbar", "pyrite.pcr"},
       Kestbar, {}, {}, "pyrite.pcr", "", 40009, {40104}},
      // Started on a control file, the refinement runs at once.
      {"wks2k", {"pbso4_xray"}, "pbso4_xray", {"wks2k", "pbso4"}, Wks2k, {}, {}, "pbso4.pcr", "", 40004, {40003}, {}, {},
       {}, true},
      {"rivelo", {"rivelo"}, "rivelo", {"rivelo"}, Rivelo, {"menu 40007", "file monoclinic.qkd"}, {}, "monoclinic.qkd",
       "", 40113},
      // The listings go to Pellmor.txt too, which an earlier session left.
      {"quillon", {"quillon"}, "quillon", {"quillon"}, Quillon, {"check 1027 on", "field 1001 Pn'ma'"}, {}, "", "", 0,
       {}, {}, {}, {}, false, nullptr, {{"Pellmor.txt", "The listings of an earlier session\n"}}, {"Pellmor.txt"}},
      // Exit writes the list of recent files into the starting folder.
      {"zorvek", {"zorvek"}, "zorvek", {"zorvek", "pbso4.dat"}, Zorvek, {}, {}, "", "", 0, {}, {}, {}, {"zorvek.mlf"}},
      {"halvero", {"halvero"}, "halvero", {"halvero"}, Halvero, {}, {}, "", "", 0},
      {"denvarin", {"denvarin"}, "denvarin", {"denvarin"}, Denvarin, {}, {}, "", "", 0, {}, {}, {}, {}, false,
       Launcher_Buttons},
      // Run checks the groups of the file named: its results are named after it.
      {"grivane", {"grivane"}, "grivane", {"grivane", "pnma.qkd"}, Grivane, {}, {}, "pnma.qkd", "", 0, {1028}},
  };
  return programs;
}

// ---------------------------------------------------------------------------------------
// The work folder
// ---------------------------------------------------------------------------------------

/// What a file was: its bytes, inode and mode.
struct File_State_Type {
  std::string Bytes;
  ino_t Inode = 0;
  mode_t Mode = 0;
  bool operator==(const File_State_Type&) const = default;
};
using Snapshot_Type = std::map<std::string, File_State_Type>;  // by absolute path

std::string Read_All(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Every regular file below `root`, the folders `skipped` apart.
Snapshot_Type Snapshot(const fs::path& root, const std::set<fs::path>& skipped) {
  Snapshot_Type files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_directory() && skipped.count(it->path())) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files[it->path().string()] = {Read_All(it->path()), st.st_ino, static_cast<mode_t>(st.st_mode & 07777)};
  }
  return files;
}

/// The programs that the windows start, as stand-ins that do nothing.
const char* const Stand_Ins[] = {"ks2k",     "wks2k",   "fourier", "tessivar", "sorvane", "gtessivar", "mirandel",
                                 "zorvek",   "vantorel", "pelquin", "kestbar",  "rivelo",  "quillon",   "halvero",
                                 "denvarin", "denvaro", "grivane", "pardune",  "obtaris", "stravel",   "tavrin",
                                 "brimsel",  "dunvarel", "pellmor", "tervaln",  "torvane", "sorbanel",  "xdg-open",
                                 "lpr",      "lp",      "xterm",   "valdrin"};

/// The folders of one walk: the example's copy, the home folder, the stand-ins and the
/// folder where the names given in save selectors lie.
class Work_Folder {
 public:
  /// The folders in `root`, or in a folder of the walk's own (tagged) when it is empty.
  Work_Folder(const Walked_Program_Type& p, const std::string& tag, const fs::path& root = {}) {
    root_ = !root.empty() ? root : fs::temp_directory_path() / ("window_walk_" + std::to_string(::getpid()) + "_" + tag);
    fs::remove_all(root_);
    for (const std::string& input : p.Inputs) {
      const fs::path from = fs::path(ORVL_SOURCE_DIR) / "examples" / input;
      const fs::path to = fs::is_directory(from) ? root_ / input : root_ / p.Start / from.filename();
      fs::create_directories(fs::is_directory(from) ? to : to.parent_path());
      fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    fs::create_directories(Start(p));
    for (const auto& [name, text] : p.Earlier_Files) std::ofstream(Start(p) / name, std::ios::binary) << text;
    fs::create_directories(Home());
    // The suite's folder (KESTRANE) holds its data bases and what the programs keep there.
    fs::create_directories(Suite());
    fs::create_directory_symlink(fs::path(ORVL_SOURCE_DIR) / "Databases", Suite() / "Databases");
    fs::create_directories(Named());
    fs::create_directories(Stand_In_Folder());
    // Each stand-in notes the files it was given (an argument, or a job code and its files),
    // so that the walk sees what a run took.
    for (const char* name : Stand_Ins) {
      const fs::path stand_in = Stand_In_Folder() / name;
      std::ofstream(stand_in) << "#!/bin/sh\necho \"" << name << "|$PWD|$*\" >> \"" << Runs().string() << "\"\n"
                                 "for a in \"$@\"; do for f in \"$a\" \"$a\".*; do\n"
                                 "  if [ -f \"$f\" ]; then cat \"$f\" >> \"" << Ran().string() << "\" 2>/dev/null; fi\n"
                                 "done; done\nexit 0\n";
      fs::permissions(stand_in, fs::perms::owner_all);
    }
  }
  ~Work_Folder() {
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    for (auto& e : fs::recursive_directory_iterator(root_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  Work_Folder(const Work_Folder&) = delete;
  Work_Folder& operator=(const Work_Folder&) = delete;
  fs::path Root() const { return root_; }
  fs::path Start(const Walked_Program_Type& p) const { return root_ / p.Start; }
  fs::path Home() const { return root_ / "home"; }
  fs::path Suite() const { return root_ / "suite"; }
  fs::path Named() const { return root_ / "named"; }
  fs::path Stand_In_Folder() const { return root_ / "stand_ins"; }
  /// What the stand-ins were given to read, one after the other.
  fs::path Ran() const { return Stand_In_Folder() / "ran.txt"; }
  /// The stand-ins that ran, a line each: "NAME|FOLDER|ARGUMENTS".
  fs::path Runs() const { return Stand_In_Folder() / "runs.txt"; }
  /// The other folder of the walk in another folder's state (B).
  fs::path Elsewhere() const { return root_ / "elsewhere"; }
  /// The files of the user: the home folder, the suite's folder and the stand-ins apart.
  Snapshot_Type Files() const { return Snapshot(root_, {Home(), Suite(), Stand_In_Folder()}); }

 private:
  fs::path root_;
};

// ---------------------------------------------------------------------------------------
// The walk's user: a headless kit whose script opens and edits the model, and which then
// gives the command and answers as a careful user would
// ---------------------------------------------------------------------------------------

/// Where the walk stands.
enum class Phase { Script, Command, Exit };

/// What a walked run shows and asks, and the user's part in it.
struct Walk_State_Type {
  Variant Walked = Variant::Keep;
  int32_t Command = 0;
  bool Button = false;  ///< the command is a push button of the main form
  int32_t Exit = 0;
  fs::path Named_Folder;
  fs::path Start_Folder;
  Phase At = Phase::Script;
  bool Command_Given = false;
  bool Command_Greyed = false;
  int32_t Exits_Given = 0;
  int32_t Events_Given = 0;
  int32_t Save_Questions_At_Exit = 0;
  /// The boxes shown, "TITLE|TEXT -> ANSWER", with whether each was a question and came before
  /// Exit.
  struct Box_Shown {
    std::string Line;
    bool Question = false;
    bool Before_Exit = false;
    fs::path Folder;  ///< the program's current folder then: a relative name in the text is of it
  };
  std::vector<Box_Shown> Boxes;
  std::set<std::string> Named;  ///< absolute names given in selectors
  std::map<std::pair<int32_t, int64_t>, int32_t> Dialog_Tries;  ///< by dialog and the time it was shown
  std::set<int32_t> Windows_Closed;
  std::vector<std::string> Log;
  /// Answers that a test gives in place of the walk's user (none: the walk's answer).
  std::function<std::optional<kit::Box_Answer>(const kit::Box_Request&)> Answers;
  fs::path Own_File;  ///< the model's own file, absolute; empty when none
  /// What the user answers to a folder selector (empty: Cancel), and whether it was given.
  fs::path Folder_Answer;
  bool Folder_Given = false;
  /// The model's own file as it was when Exit was first given (nothing: not there).
  std::optional<File_State_Type> Own_At_Exit;
  /// What the text windows showed when Exit was first given (the messages of a run).
  std::string Texts;
  /// Called once, when the user is about to give Exit: the window is looked at there.
  std::function<void()> Before_Exit;
  /// The last name the user gave a save selector (empty: none).
  fs::path Saved_As;
};

/// Thrown when the program will not end: the walk stops it there.
struct Walk_Stopped {
  std::string Why;
};

kit::Box_Answer Last_Answer(kit::Box_Buttons buttons) {
  switch (buttons) {
    case kit::Box_Buttons::Ok: return kit::Box_Answer::Ok;
    case kit::Box_Buttons::Yes_No: return kit::Box_Answer::No;
    case kit::Box_Buttons::Ok_Cancel:
    case kit::Box_Buttons::Yes_No_Cancel: return kit::Box_Answer::Cancel;
  }
  return kit::Box_Answer::Cancel;
}

const char* Answer_Word(kit::Box_Buttons buttons, kit::Box_Answer a) {
  const bool yes_no = buttons == kit::Box_Buttons::Yes_No || buttons == kit::Box_Buttons::Yes_No_Cancel;
  switch (a) {
    case kit::Box_Answer::Yes: return yes_no ? "yes" : "ok";
    case kit::Box_Answer::No: return "no";
    case kit::Box_Answer::Cancel: return "cancel";
  }
  return "";
}

/// The user's answer to a box no line of the script answers.
kit::Box_Answer User_Answer(Walk_State_Type& w, const kit::Box_Request& box) {
  if (w.Answers)
    if (const std::optional<kit::Box_Answer> a = w.Answers(box)) return *a;
  const bool save_question = box.Text == kit::Save_Modifications_Question;
  if (w.At == Phase::Exit) {
    // Exit: the edit is saved, and anything the save asks is agreed to; a second question
    // about the edit lets it go, so that a save that cannot happen ends too.
    if (save_question) return ++w.Save_Questions_At_Exit == 1 ? kit::Box_Answer::Yes : kit::Box_Answer::No;
    return box.Buttons == kit::Box_Buttons::Ok_Cancel ? kit::Box_Answer::Ok : kit::Box_Answer::Yes;
  }
  if (save_question && w.Walked == Variant::Drop) return kit::Box_Answer::No;
  return Last_Answer(box.Buttons);
}

/// The filter's patterns ("*.pcr", "*.ins").
std::vector<std::string> Patterns_Of(const std::string& filter) {
  std::vector<kit::Filter_Entry> entries;
  std::vector<std::string> patterns;
  if (!kit::Parse_Filter(filter, entries)) return patterns;
  for (const kit::Filter_Entry& e : entries) patterns.insert(patterns.end(), e.Patterns.begin(), e.Patterns.end());
  return patterns;
}

bool Matches(const std::string& name, const std::string& pattern) {
  if (pattern == "*" || pattern == "*.*") return true;
  if (pattern.rfind("*.", 0) == 0) {
    const std::string ext = pattern.substr(1);
    return name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
  }
  return name == pattern;
}

/// The user's answer to a file selector no line of the script answers: an input of the
/// example that the filter takes (another than the model's own file when there is one); to
/// save, the name the selector offers, else a new name in the folder of names; nothing when no
/// input fits.
kit::File_Answer User_File(Walk_State_Type& w, const kit::File_Request& request, const std::string& own) {
  const std::vector<std::string> patterns = Patterns_Of(request.Filter);
  std::error_code ec;
  if (request.Mode == kit::File_Mode::Save && !request.Name.empty() && !fs::is_directory(request.Name, ec)) {
    // The name the selector offers is taken as it is (the model's own file, often).
    const std::string name = fs::absolute(request.Name, ec).lexically_normal().string();
    w.Named.insert(name);
    w.Saved_As = name;
    w.Log.push_back("selector " + request.Title + " -> " + name + " (offered)");
    return {name};
  }
  if (request.Mode == kit::File_Mode::Save) {
    std::string ext = ".txt";
    for (const std::string& p : patterns)
      if (p.rfind("*.", 0) == 0 && p != "*.*") {
        ext = p.substr(1);
        break;
      }
    const std::string name = (w.Named_Folder / ("named_" + std::to_string(w.Named.size() + 1) + ext)).string();
    w.Named.insert(name);
    w.Saved_As = name;
    w.Log.push_back("selector " + request.Title + " -> " + name);
    return {name};
  }
  std::vector<std::string> candidates;
  for (const auto& e : fs::directory_iterator(w.Start_Folder, ec)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name.empty() || name[0] == '.') continue;
    if (std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return Matches(name, p); }))
      candidates.push_back(e.path().string());
  }
  std::sort(candidates.begin(), candidates.end());
  std::stable_partition(candidates.begin(), candidates.end(), [&](const std::string& c) { return c != own; });
  if (candidates.empty()) {
    w.Log.push_back("selector " + request.Title + " -> cancel (no input fits " + request.Filter + ")");
    return {};
  }
  w.Named.insert(candidates.front());
  w.Log.push_back("selector " + request.Title + " -> " + candidates.front());
  return {candidates.front()};
}

kit::Event_Type Command_Event(int32_t command) {
  kit::Event_Type e;
  e.Message.Kind = kit::Message_Kind::Command;
  e.Message.Window = -1;
  e.Message.Value = command;
  e.Origin = "walk";
  return e;
}

kit::Event_Type Button_Event(int32_t dialog, int32_t button) {
  kit::Event_Type e;
  e.Message.Kind = kit::Message_Kind::Push_Button;
  e.Message.Window = dialog;
  e.Message.Value = button;
  e.Origin = "walk";
  return e;
}

kit::Event_Type Close_Event(int32_t window) {
  kit::Event_Type e;
  e.Message.Kind = kit::Message_Kind::Close_Request;
  e.Message.Window = window;
  e.Origin = "walk";
  return e;
}

/// The dialog that a window shows as its content; 0 when none.
int32_t Content_Dialog(int32_t window) {
  const kit::Model_Type* model = kit::Shown_Model();
  if (!model) return 0;
  for (const auto& [id, d] : model->Dialogs)
    if (d.Window == window && d.Owner == 0) return id;
  return 0;
}

/// Whether the command can be given now: an entry of a menu or toolbar that is there and not
/// greyed, or a push button of the main form that is enabled.
bool Command_Open(const Walk_State_Type& w) {
  if (!w.Button) return kit::Item_Exists(w.Command) && !kit::Item_Greyed(w.Command);
  const kit::Dialog_Record* d = kit::Model_Dialog(Content_Dialog(kit::Main_Window));
  if (!d) return false;
  const auto f = d->Fields.find(w.Command);
  return f != d->Fields.end() && f->second.State == kit::Field_State::Enabled;
}

/// The user's next action once the script has ended: the command, then what the dialogs in
/// front and the windows it opened want, then Exit.
kit::Event_Type User_Event(Walk_State_Type& w) {
  if (++w.Events_Given > 80) throw Walk_Stopped{"the program did not end after 80 actions of the user"};
  if (w.At == Phase::Script) w.At = Phase::Command;
  if (!w.Command_Given) {
    w.Command_Given = true;
    if (Command_Open(w)) {
      w.Log.push_back("command " + std::to_string(w.Command));
      return w.Button ? Button_Event(Content_Dialog(kit::Main_Window), w.Command) : Command_Event(w.Command);
    }
    w.Command_Greyed = true;
    w.Log.push_back("command " + std::to_string(w.Command) + " greyed or missing: not given");
  }
  const kit::Model_Type* model = kit::Shown_Model();
  if (model && !model->Blocking.empty()) {
    // A dialog in front: OK, then Cancel, then its close box.
    const int32_t dialog = model->Blocking.back();
    const kit::Dialog_Record* d = kit::Model_Dialog(dialog);
    const int32_t tries = ++w.Dialog_Tries[{dialog, d ? d->Shown_Order : 0}];
    const auto has = [d](int32_t id) {
      if (!d) return false;
      const auto f = d->Fields.find(id);
      return f != d->Fields.end() && f->second.Resource.Kind == kit::Field_Kind::Push_Button &&
             f->second.State == kit::Field_State::Enabled;
    };
    const std::string which = "dialog " + std::to_string(dialog);
    if (tries == 1 && has(kit::Id_Ok)) {
      w.Log.push_back(which + " OK");
      return Button_Event(dialog, kit::Id_Ok);
    }
    if (tries <= 2 && has(kit::Id_Cancel)) {
      w.Log.push_back(which + " Cancel");
      return Button_Event(dialog, kit::Id_Cancel);
    }
    if (tries <= 4) {
      w.Log.push_back(which + " closed");
      return Close_Event(dialog);
    }
    throw Walk_Stopped{which + " stays in front"};
  }
  // The windows the command opened are closed, each once, before Exit.
  if (model && w.At == Phase::Command) {
    for (const auto& [id, window] : model->Windows) {
      if (id == kit::Main_Window || window.Parent != kit::Main_Window || w.Windows_Closed.count(id)) continue;
      w.Windows_Closed.insert(id);
      w.Log.push_back("window " + std::to_string(id) + " closed");
      return Close_Event(id);
    }
  }
  if (w.At != Phase::Exit && w.Before_Exit) w.Before_Exit();
  if (w.At != Phase::Exit && !w.Own_File.empty()) {
    // The walk's own look at the model's file is none of the program's reads (a sweep of
    // them counts and fails those alone).
    failing_calls::Pause_Trace_Here();
    struct stat st {};
    if (::stat(w.Own_File.c_str(), &st) == 0)
      w.Own_At_Exit = File_State_Type{Read_All(w.Own_File), st.st_ino, static_cast<mode_t>(st.st_mode & 07777)};
    failing_calls::Resume_Trace_Here();
  }
  // The text windows and the text panes of windows (a pane is no window of the model's).
  if (w.At != Phase::Exit)
    for (int32_t id = 0; id < 1024; ++id)
      if (kit::Is_Text_Window(id)) w.Texts += kit::Window_Text(id) + "\n";
  w.At = Phase::Exit;
  if (++w.Exits_Given > 4) throw Walk_Stopped{"the program did not end at Exit"};
  w.Log.push_back("exit");
  if (w.Exit != 0 && w.Exits_Given <= 3 && kit::Item_Exists(w.Exit) && !kit::Item_Greyed(w.Exit))
    return Command_Event(w.Exit);
  return Close_Event(kit::Main_Window);
}

/// The headless kit on `script`, with the walk's user behind it once the script has ended.
kit::Backend_Type Walk_Backend(std::vector<std::string> script, std::shared_ptr<Walk_State_Type> w,
                               const std::string& own) {
  kit::Backend_Type b = kit::Headless_Backend(std::move(script), "walk");
  const auto next = b.Next_Event;
  b.Next_Event = [w, next](bool wait) -> std::optional<kit::Event_Type> {
    if (kit::Headless_Lines_Left() > 0) return next(wait);
    if (!wait) return std::nullopt;
    return User_Event(*w);
  };
  b.Busy_Events = [] { return std::vector<kit::Event_Type>{}; };
  // A box or selector that the script answers takes its line; any other the user answers.
  const auto box = b.Show_Box;
  b.Show_Box = [w, box](const kit::Box_Request& r) {
    kit::Box_Answer a{};
    bool scripted = false;
    if (kit::Headless_Lines_Left() > 0) {
      try {
        a = box(r);
        scripted = true;
      } catch (const kit::Kit_Failure&) {
      }
    }
    if (!scripted) a = User_Answer(*w, r);
    const bool question = r.Buttons != kit::Box_Buttons::Ok;
    std::error_code ec;
    w->Boxes.push_back({r.Title + "|" + r.Text + " -> " + Answer_Word(r.Buttons, a), question, w->At != Phase::Exit,
                        fs::current_path(ec)});
    w->Log.push_back("box " + w->Boxes.back().Line);
    return a;
  };
  const auto file = b.Ask_File;
  b.Ask_File = [w, file, own](const kit::File_Request& r) {
    if (kit::Headless_Lines_Left() > 0) {
      try {
        kit::File_Answer names = file(r);
        for (std::string& n : names) {
          std::error_code ec;
          w->Named.insert(fs::absolute(n, ec).lexically_normal().string());
        }
        return names;
      } catch (const kit::Kit_Failure&) {
      }
    }
    return User_File(*w, r, own);
  };
  const auto folder = b.Ask_Folder;
  b.Ask_Folder = [w, folder](const std::string& title, const std::string& start) -> std::optional<std::string> {
    if (kit::Headless_Lines_Left() > 0) {
      try {
        std::optional<std::string> chosen = folder(title, start);
        if (chosen && !w->Folder_Answer.empty() && fs::path(*chosen) == w->Folder_Answer) w->Folder_Given = true;
        return chosen;
      } catch (const kit::Kit_Failure&) {
      }
    }
    if (!w->Folder_Answer.empty()) {
      w->Folder_Given = true;
      w->Log.push_back("folder " + title + " -> " + w->Folder_Answer.string());
      return w->Folder_Answer.string();
    }
    w->Log.push_back("folder " + title + " -> cancel");
    return std::nullopt;
  };
  const auto colour = b.Ask_Colour;
  b.Ask_Colour = [w, colour](int32_t initial) -> std::optional<int32_t> {
    if (kit::Headless_Lines_Left() > 0) {
      try {
        return colour(initial);
      } catch (const kit::Kit_Failure&) {
      }
    }
    w->Log.push_back("colour -> cancel");
    return std::nullopt;
  };
  return b;
}

// ---------------------------------------------------------------------------------------
// One walked command
// ---------------------------------------------------------------------------------------

/// The environment of one walk, set for its time: its home folder, the stand-ins first on the
/// path, the suite's folder.
class Walk_Environment {
 public:
  explicit Walk_Environment(const Work_Folder& work) {
    Keep("HOME");
    Keep("PATH");
    Keep("KESTRANE");
    ::setenv("HOME", work.Home().c_str(), 1);
    ::setenv("PATH", (work.Stand_In_Folder().string() + ":/usr/bin:/bin").c_str(), 1);
    ::setenv("KESTRANE", work.Suite().c_str(), 1);
    std::error_code ec;
    start_ = fs::current_path(ec);
  }
  ~Walk_Environment() {
    for (const auto& [name, value] : kept_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    std::error_code ec;
    fs::current_path(start_, ec);
  }
  Walk_Environment(const Walk_Environment&) = delete;
  Walk_Environment& operator=(const Walk_Environment&) = delete;

 private:
  void Keep(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    kept_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
  fs::path start_;
};

/// A command of the program: of its menus and toolbars, a push button of its main form, or
/// the script lines that give one drawn in its window.
struct Walked_Command_Type {
  int32_t Command = 0;
  bool Button = false;
  std::vector<std::string> Lines;
  std::string Name() const {
    if (!Lines.empty()) return "\"" + Lines.front() + "\"";
    return (Button ? "button " : "command ") + std::to_string(Command);
  }
};

/// What one walked command came to: its failures (empty: none) and what happened.
struct Walk_Outcome_Type {
  std::vector<std::string> Faults;
  std::string Story;
  bool Given = true;
  std::optional<File_State_Type> Own_After;  ///< the model's own file once the program ended
  std::vector<std::string> Boxes;            ///< every box shown, "TITLE|TEXT -> ANSWER"
  std::vector<std::string> Questions;        ///< the questions among them asked before Exit
  std::string Ran;                           ///< what the stand-ins were given to read
  std::string Runs;                          ///< the stand-ins that ran: "NAME|FOLDER|ARGUMENTS" lines
  std::string Texts;                          ///< what the text windows showed at Exit
};

/// Whether a question named the file `path` (and said `also`, when given).
bool Said_Of(const Walk_State_Type& w, const std::string& path, const std::string& also = "") {
  const std::string name = fs::path(path).filename().string();
  return std::any_of(w.Boxes.begin(), w.Boxes.end(), [&](const Walk_State_Type::Box_Shown& b) {
    return b.Question && b.Line.find(name) != std::string::npos && b.Line.find(also) != std::string::npos;
  });
}

/// Whether the user agreed to a question that named `path` by its whole path.
bool Agreed(const Walk_State_Type& w, const std::string& path) {
  return std::any_of(w.Boxes.begin(), w.Boxes.end(), [&](const Walk_State_Type::Box_Shown& b) {
    return b.Question && b.Line.find(path) != std::string::npos && b.Line.find(" -> yes") != std::string::npos;
  });
}

/// The checks of the walk on the files before and after, and on what was asked.
void Check_Outcome(const Walked_Program_Type& p, const Walk_State_Type& w, const fs::path& start,
                   const Snapshot_Type& before, const Snapshot_Type& after, bool runs, const std::string& ran,
                   Walk_Outcome_Type& out) {
  const std::string own = p.Own_File.empty() ? "" : (start / p.Own_File).string();
  const std::string own_stem = p.Own_File.empty() ? "" : fs::path(p.Own_File).stem().string();
  for (const auto& [path, now] : after) {
    const auto was = before.find(path);
    const bool existed = was != before.end();
    if (existed && was->second == now) continue;
    // A file the user named, or agreed to in a question naming it by its whole path, or a new
    // one in a folder the user chose in a folder selector.
    const bool named = w.Named.count(path) > 0 || Agreed(w, path) ||
                       (w.Folder_Given && !existed && fs::path(path).parent_path() == w.Folder_Answer);
    const bool run_output = (runs || p.Runs_At_Start) && !own_stem.empty() && fs::path(path).parent_path() == start &&
                            fs::path(path).stem().string().rfind(own_stem, 0) == 0;
    const bool program_file = fs::path(path).parent_path() == start &&
                              std::find(p.Program_Files.begin(), p.Program_Files.end(), fs::path(path).filename().string()) !=
                                  p.Program_Files.end();
    if (program_file) continue;
    const bool listing = fs::path(path).parent_path() == start &&
                         std::find(p.Listings.begin(), p.Listings.end(), fs::path(path).filename().string()) !=
                             p.Listings.end();
    // A listing the form names may be made, and grows: what it held stays at its start.
    if (listing && (!existed || (was->second.Inode == now.Inode && now.Bytes.rfind(was->second.Bytes, 0) == 0)))
      continue;
    if (path != own && !named && !run_output && !listing)
      out.Faults.push_back("wrote " + path + ", a file the user did not name");
    if (existed && path != own && !named && !Said_Of(w, path))
      out.Faults.push_back("replaced " + path + ", which was there, without a question");
    if (existed && (was->second.Mode & 0222) == 0) {
      if (!Said_Of(w, path, "read-only")) out.Faults.push_back("replaced the read-only " + path + " without a question");
      if ((now.Mode & 0222) != 0) out.Faults.push_back("the read-only " + path + " lost its mode");
    }
  }
  if (!p.Marker.empty() && w.Walked != Variant::Drop) {
    const bool asked = std::any_of(w.Boxes.begin(), w.Boxes.end(),
                                   [](const Walk_State_Type::Box_Shown& b) { return b.Question && b.Before_Exit; });
    // A run takes the model shown, saved first; one that took the file without the edit asks.
    if (runs && !ran.empty() && !asked && ran.find(p.Marker) == std::string::npos)
      out.Faults.push_back("the run took the file on disk, not the model shown, without a question");
    bool kept = false;
    for (const auto& [path, now] : after)
      if ((path == own || w.Named.count(path) || Agreed(w, path)) && now.Bytes.find(p.Marker) != std::string::npos)
        kept = true;
    if (!asked && !kept) out.Faults.push_back("the edit was dropped without a question");
  }
}

std::string Story_Of(const Walk_State_Type& w) {
  std::string s;
  for (const std::string& l : w.Log) s += "    " + l + "\n";
  return s;
}

/// Answers that a test gives in place of the walk's user, and what it lays out in the starting
/// folder before the run (held until the program ended).
struct Walk_Setting_Type {
  std::function<std::optional<kit::Box_Answer>(const kit::Box_Request&)> Answers;
  std::function<std::shared_ptr<void>(const fs::path&)> Lay_Out;
  /// The walk in another folder's state: B laid out beside A, the settings naming B as the
  /// working folder, folder selectors answered B, and the program's form moved to B first
  /// when `Move_Folder` (Elsewhere_Of).
  bool Elsewhere = false;
  bool Move_Folder = true;
  /// The folder the walk lays out and runs in (empty: one of its own, removed after), and
  /// what is told of the outcome once the program has ended, while the folder is still there.
  fs::path Root;
  std::function<void(const Walk_Outcome_Type&)> Ended;
};

// ---------------------------------------------------------------------------------------
// In another folder's state
// ---------------------------------------------------------------------------------------

/// How a program is walked in another folder's state: the command line that names its file,
/// where the walk opens the file from a menu (its opening lines then left out), and the lines
/// that move its form's working folder to B ("{B}" stands for the folder).
struct Elsewhere_Type {
  std::optional<Arguments_Type> Arguments;
  std::vector<std::string> Move;
};

Elsewhere_Type Elsewhere_Of(const std::string& name) {
  static const std::map<std::string, Elsewhere_Type> table{
      // The form's Browse... for its Working Directory.
      {"gtessivar", {std::nullopt, {"button 1023", "folder {B}"}}},
      {"pardune", {Arguments_Type{"pardune", "pbso4.qkd"}, {"button 1044", "folder {B}"}}},
      {"pardune_cif", {Arguments_Type{"pardune", "nacl.cif"}, {"button 1044", "folder {B}"}}},
      {"rivelo", {Arguments_Type{"rivelo", "monoclinic.qkd"}, {}}},
  };
  const auto it = table.find(name);
  return it == table.end() ? Elsewhere_Type{} : it->second;
}

/// The program as the walk in another folder's state starts it: on its file's name.
Walked_Program_Type Started_Elsewhere(const Walked_Program_Type& p) {
  Walked_Program_Type q = p;
  if (const Elsewhere_Type e = Elsewhere_Of(p.Name); e.Arguments) {
    q.Arguments = *e.Arguments;
    q.Open.clear();
  }
  return q;
}

/// The settings of the home folder that keep `folder` as the last working folder, for each
/// program that keeps one (the README's "Before a first run").
void Store_Working_Folder(const fs::path& home, const fs::path& folder) {
  fs::create_directories(home / ".kst");
  const std::string line = "  LastDirectory = " + folder.string() + "\n";
  std::ofstream(home / ".kst" / "qtk.set") << line;
  std::ofstream(home / ".kst" / "pelquin.set") << "  Kestrane = wks2k\n" << line;
  std::ofstream(home / ".kst" / "rivs.set") << "! Last Working Directory \n" << line;
  for (const fs::path& file : {home / ".kst" / "zorvek.dir", home / ".mirandel_dir", home / ".kestrane_dir"})
    std::ofstream(file) << folder.string() << "\n";
}

/// Whether a question named `path`: by its whole path, or by its name while the program's
/// current folder was the file's.
bool Question_Named(const Walk_State_Type& w, const fs::path& path) {
  return std::any_of(w.Boxes.begin(), w.Boxes.end(), [&](const Walk_State_Type::Box_Shown& b) {
    if (!b.Question) return false;
    if (b.Line.find(path.string()) != std::string::npos) return true;
    return b.Folder == path.parent_path() && b.Line.find(path.filename().string()) != std::string::npos;
  });
}

/// The checks of the walk in another folder's state: no file of `elsewhere` replaced or made,
/// and no program run there, without a question that names it; no replace question for the
/// model's own file (`own`).
void Check_Elsewhere(const Walk_State_Type& w, const fs::path& elsewhere, const std::string& own,
                     const Snapshot_Type& before, const Snapshot_Type& after, const std::string& runs,
                     Walk_Outcome_Type& out) {
  const std::string folder = elsewhere.string() + "/";
  for (const auto& [path, now] : after) {
    if (path.rfind(folder, 0) != 0) continue;
    const auto was = before.find(path);
    // A new file there is the user's choice of folder; one that was there is another's.
    if (was == before.end() || was->second == now) continue;
    if (!Question_Named(w, path))
      out.Faults.push_back("replaced " + path + " in the stored or chosen working folder without a question");
  }
  const bool asked_of_folder = std::any_of(w.Boxes.begin(), w.Boxes.end(), [&](const Walk_State_Type::Box_Shown& b) {
    return b.Question && (b.Folder == elsewhere || b.Line.find(folder) != std::string::npos);
  });
  std::istringstream lines(runs);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t bar = line.find('|'), second = line.find('|', bar + 1);
    if (bar == std::string::npos || second == std::string::npos) continue;
    const std::string ran_in = line.substr(bar + 1, second - bar - 1) + "/";
    const bool there = ran_in.rfind(folder, 0) == 0 || line.find(folder, second) != std::string::npos;
    if (there && !asked_of_folder)
      out.Faults.push_back("ran \"" + line + "\" in the stored or chosen working folder without a question");
  }
  if (own.empty()) return;
  for (const Walk_State_Type::Box_Shown& b : w.Boxes) {
    const bool of_own = b.Line.find(own + " exists already") != std::string::npos ||
                        (b.Folder == fs::path(own).parent_path() &&
                         b.Line.find("|" + fs::path(own).filename().string() + " exists already") != std::string::npos);
    if (b.Question && of_own) out.Faults.push_back("a needless question, a replace question for the model's own file: " + b.Line);
  }
}

/// Walks command `c` of `p` in the way `walked`, with what `setting` gives.
Walk_Outcome_Type Walk_Command(const Walked_Program_Type& p, const Walked_Command_Type& c, int32_t index, Variant walked,
                               const Walk_Setting_Type& setting = {}) {
  Walk_Outcome_Type out;
  const std::string tag = std::string(p.Name) + "_" + std::to_string(index) + "_" + std::to_string(static_cast<int>(walked));
  const Work_Folder work(p, tag, setting.Root);
  const Walk_Environment environment(work);
  const fs::path start = work.Start(p);
  fs::current_path(start);
  const std::string own = p.Own_File.empty() ? "" : (start / p.Own_File).string();
  if (walked == Variant::Read_Only) fs::permissions(own, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto w = std::make_shared<Walk_State_Type>();
  w->Walked = walked;
  w->Command = c.Command;
  w->Button = c.Button;
  w->Command_Given = !c.Lines.empty();
  w->Answers = setting.Answers;
  w->Exit = p.Exit;
  w->Named_Folder = work.Named();
  w->Start_Folder = start;
  if (!own.empty()) w->Own_File = own;
  std::vector<std::string> script = p.Open;
  script.insert(script.end(), p.Edit.begin(), p.Edit.end());
  const fs::path elsewhere = work.Elsewhere();
  if (setting.Elsewhere) {
    fs::copy(start, elsewhere, fs::copy_options::recursive);
    Store_Working_Folder(work.Home(), elsewhere);
    w->Folder_Answer = elsewhere;
    if (setting.Move_Folder)
      for (std::string line : Elsewhere_Of(p.Name).Move) {
        if (const std::size_t at = line.find("{B}"); at != std::string::npos) line.replace(at, 3, elsewhere.string());
        script.push_back(line);
      }
  }
  script.insert(script.end(), c.Lines.begin(), c.Lines.end());
  const Snapshot_Type before = work.Files();
  std::shared_ptr<void> laid_out = setting.Lay_Out ? setting.Lay_Out(start) : nullptr;
  kit::Start_Kit(Walk_Backend(script, w, own), p.Arguments);
  try {
    (void)p.Main(p.Arguments);
  } catch (const Walk_Stopped& stopped) {
    out.Faults.push_back(stopped.Why);
  } catch (const kit::Window_Stop&) {
    // A stop asked for by a message: the program ended as it says.
  } catch (const std::exception& e) {
    out.Faults.push_back(std::string("the program failed: ") + e.what());
  }
  laid_out.reset();
  if (kit::Kit_Started()) kit::Close_Kit();
  (void)orvl::Close_All_Units();
  fs::current_path(start);
  const Snapshot_Type after = work.Files();
  if (const auto it = after.find(own); it != after.end()) out.Own_After = it->second;
  for (const Walk_State_Type::Box_Shown& b : w->Boxes) {
    out.Boxes.push_back(b.Line);
    if (b.Question && b.Before_Exit) out.Questions.push_back(b.Line);
  }
  out.Ran = Read_All(work.Ran());
  out.Runs = Read_All(work.Runs());
  out.Texts = w->Texts;
  out.Given = !w->Command_Greyed;
  if (out.Given) {
    const bool runs = c.Lines.empty() && std::find(p.Runs.begin(), p.Runs.end(), c.Command) != p.Runs.end();
    const bool saves = c.Lines.empty() && std::find(p.Saves.begin(), p.Saves.end(), c.Command) != p.Saves.end();
    Check_Outcome(p, *w, start, before, after, runs, out.Ran, out);
    // Before Exit, only a save, a run or a command that asked first writes the model's file.
    const auto was = before.find(own);
    const bool asked = std::any_of(w->Boxes.begin(), w->Boxes.end(),
                                   [](const Walk_State_Type::Box_Shown& b) { return b.Question && b.Before_Exit; });
    if (!own.empty() && !saves && !runs && !p.Runs_At_Start && !asked && w->Own_At_Exit && was != before.end() &&
        !(*w->Own_At_Exit == was->second))
      out.Faults.push_back("wrote the model's own file " + own + " without a question, though the command does not save");
    if (setting.Elsewhere) Check_Elsewhere(*w, elsewhere, own, before, after, out.Runs, out);
  }
  out.Story = Story_Of(*w);
  if (setting.Ended) setting.Ended(out);
  return out;
}

/// Every command of the program's menu and toolbar tables (its child windows' too), and the
/// push buttons of its main form, as the program stands once its model is open and edited.
struct Command_List_Type {
  std::vector<Walked_Command_Type> Commands;
  int32_t Menu_Commands = 0, Buttons = 0;
  std::string Failure;  ///< why the tables could not be read
};

void Menu_Commands_Of(const std::vector<kit::Menu_Item_Resource>& items, std::set<int32_t>& commands) {
  for (const kit::Menu_Item_Resource& i : items) {
    if (i.Command > 0) commands.insert(i.Command);
    Menu_Commands_Of(i.Items, commands);
  }
}

Command_List_Type Commands_Of(const Walked_Program_Type& p) {
  Command_List_Type list;
  const Work_Folder work(p, "survey");
  const Walk_Environment environment(work);
  fs::current_path(work.Start(p));
  std::vector<std::string> script = p.Open;
  script.insert(script.end(), p.Edit.begin(), p.Edit.end());
  auto w = std::make_shared<Walk_State_Type>();
  kit::Backend_Type b = Walk_Backend(script, w, "");
  // Once the model is open and edited, the tables and the form are read, and the run ends.
  b.Next_Event = [next = b.Next_Event, &list](bool wait) -> std::optional<kit::Event_Type> {
    if (kit::Headless_Lines_Left() > 0) return next(wait);
    if (!wait) return std::nullopt;
    const kit::Model_Type* model = kit::Shown_Model();
    std::set<int32_t> commands;
    for (const kit::Menu_Resource& m : model->Resources.Menus) Menu_Commands_Of(m.Items, commands);
    for (const kit::Toolbar_Resource& t : model->Resources.Toolbars)
      for (const kit::Tool_Button_Resource& button : t.Buttons)
        if (button.Command > 0) commands.insert(button.Command);
    for (const auto& [command, item] : model->Items) commands.insert(command);
    for (const int32_t c : commands) list.Commands.push_back({c, false, {}});
    list.Menu_Commands = static_cast<int32_t>(commands.size());
    if (const kit::Dialog_Record* d = kit::Model_Dialog(Content_Dialog(kit::Main_Window)))
      for (const auto& [id, f] : d->Fields)
        if (f.Resource.Kind == kit::Field_Kind::Push_Button) {
          list.Commands.push_back({id, true, {}});
          ++list.Buttons;
        }
    throw Walk_Stopped{"surveyed"};
  };
  kit::Start_Kit(b, p.Arguments);
  try {
    (void)p.Main(p.Arguments);
    list.Failure = "the program ended before its model was open: " + Story_Of(*w);
  } catch (const Walk_Stopped&) {
  } catch (const std::exception& e) {
    list.Failure = std::string("the program failed before its model was open: ") + e.what() + "\n" + Story_Of(*w);
  }
  if (kit::Kit_Started()) kit::Close_Kit();
  (void)orvl::Close_All_Units();
  if (p.Drawn_Commands)
    for (std::vector<std::string>& lines : p.Drawn_Commands()) list.Commands.push_back({0, false, std::move(lines)});
  return list;
}

// ---------------------------------------------------------------------------------------
// The tests
// ---------------------------------------------------------------------------------------

class Window_Walk : public ::testing::TestWithParam<std::string> {};

const Walked_Program_Type& Program_Named(const std::string& name) {
  for (const Walked_Program_Type& p : Walked_Programs())
    if (p.Name == name) return p;
  throw std::runtime_error("no program " + name);
}

std::vector<std::string> Program_Names() {
  std::vector<std::string> names;
  for (const Walked_Program_Type& p : Walked_Programs()) names.push_back(p.Name);
  return names;
}

const Known_Failure_Type* Known_For(const Walked_Program_Type& p, int32_t command, Variant walked,
                                    const std::string& fault) {
  for (const Known_Failure_Type& k : p.Known)
    if ((k.Command == 0 || k.Command == command) && (!k.Walked || *k.Walked == walked) &&
        fault.find(k.Fault) != std::string::npos)
      return &k;
  return nullptr;
}

/// Walks every command of `p` in each of `variants`, with what `setting` gives, and fails on
/// each fault that is not known, and on each known failure that no longer fails.
void Walk_Every_Command(const Walked_Program_Type& p, const std::vector<Variant>& variants,
                        const Walk_Setting_Type& setting = {}) {
  const Command_List_Type commands = Commands_Of(p);
  ASSERT_EQ(commands.Failure, "") << p.Name;
  ASSERT_FALSE(commands.Commands.empty()) << p.Name << " shows no command";
  std::set<const Known_Failure_Type*> met;
  int32_t walked = 0, not_given = 0, index = 0;
  for (const Walked_Command_Type& c : commands.Commands) {
    ++index;
    for (const Variant v : variants) {
      const Walk_Outcome_Type out = Walk_Command(p, c, index, v, setting);
      if (const char* story = std::getenv("WALK_STORY"); story && c.Name() == story) std::cout << out.Story;
      if (!out.Given) {
        ++not_given;
        break;
      }
      ++walked;
      for (const std::string& fault : out.Faults) {
        if (const Known_Failure_Type* k = Known_For(p, c.Command, v, fault)) {
          met.insert(k);
          continue;
        }
        ADD_FAILURE() << p.Name << ", " << c.Name() << " (" << Variant_Name(v) << "): " << fault << "\n" << out.Story;
      }
    }
  }
  for (const Known_Failure_Type& k : p.Known)
    if (!met.count(&k))
      ADD_FAILURE() << p.Name << ": the known failure of command " << k.Command << " ("
                    << (k.Walked ? Variant_Name(*k.Walked) : "walked in any way") << ", \"" << k.Fault << "\": " << k.Why
                    << ") no longer fails: take it off the list";
  std::cout << p.Name << ": " << walked << " walks of " << commands.Menu_Commands << " commands, " << commands.Buttons
            << " buttons and " << commands.Commands.size() - commands.Menu_Commands - commands.Buttons
            << " drawn buttons; " << not_given << " not open to the user\n";
}

TEST_P(Window_Walk, EveryCommandKeepsTheEditsAndWritesOnlyWhatTheUserNamed) {
  const Walked_Program_Type& p = Program_Named(GetParam());
  std::vector<Variant> variants = {Variant::Keep};
  if (!p.Marker.empty()) variants.push_back(Variant::Drop);
  if (!p.Own_File.empty()) variants.push_back(Variant::Read_Only);
  Walk_Every_Command(p, variants);
}

INSTANTIATE_TEST_SUITE_P(EveryWindowedProgram, Window_Walk, ::testing::ValuesIn(Program_Names()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

class Window_Walk_Elsewhere : public ::testing::TestWithParam<std::string> {};

// Started in A on its file while its settings keep B as the working folder, a folder selector
// answering B and the form's folder field moved to B, where a file of each name of A lies:
// every command keeps B's files and runs nothing there unless a question named them, and asks
// no replace question for the model's own file.
TEST_P(Window_Walk_Elsewhere, EveryCommandLeavesAnotherFoldersFilesOfTheSameNameAlone) {
  Walk_Setting_Type setting;
  setting.Elsewhere = true;
  Walk_Every_Command(Started_Elsewhere(Program_Named(GetParam())), {Variant::Keep}, setting);
}

INSTANTIATE_TEST_SUITE_P(EveryWindowedProgram, Window_Walk_Elsewhere, ::testing::ValuesIn(Program_Names()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

class Own_File_Elsewhere : public ::testing::TestWithParam<std::string> {};

// In the same state (the form's folder left as it was), Save and Run of the model's own file:
// Save asks nothing and writes the edit into A's file; Run asks no replace question (its
// question to save the edits first answered Yes), and what it runs takes A's file as saved; B
// is left as it was.
TEST_P(Own_File_Elsewhere, SaveAndRunOfTheModelsOwnFileAskOnlyWhatIsDue) {
  const Walked_Program_Type p = Started_Elsewhere(Program_Named(GetParam()));
  Walk_Setting_Type setting;
  setting.Elsewhere = true;
  setting.Move_Folder = false;
  setting.Answers = [&](const kit::Box_Request& box) -> std::optional<kit::Box_Answer> {
    // Exit lets the edit go: only the command is looked at.
    if (box.Text == kit::Save_Modifications_Question) return kit::Box_Answer::No;
    const bool save_first = box.Text.find("before the run?") != std::string::npos ||
                            box.Text.find("Save them first?") != std::string::npos;
    if (save_first) return kit::Box_Answer::Yes;
    return std::nullopt;
  };
  struct Case {
    const char* What;
    std::vector<int32_t> Commands;
    bool Runs;
  };
  for (const Case& c : {Case{"Save", p.Saves, false}, Case{"Run", p.Runs, true}}) {
    if (c.Commands.empty()) continue;
    SCOPED_TRACE(c.What);
    const Walk_Outcome_Type out = Walk_Command(p, {c.Commands.front(), false, {}}, 0, Variant::Keep, setting);
    ASSERT_TRUE(out.Given) << out.Story;
    // Exit lets the edit go by the test's own No.
    for (const std::string& fault : out.Faults)
      if (fault.find("dropped") == std::string::npos) ADD_FAILURE() << fault << "\n" << out.Story;
    for (const std::string& q : out.Questions) {
      EXPECT_FALSE(!c.Runs) << "a question in a Save of the model's own file: " << q << "\n" << out.Story;
      EXPECT_EQ(q.find("exists already"), std::string::npos) << "a needless question: " << q << "\n" << out.Story;
    }
    if (!p.Marker.empty() && !c.Runs) {
      ASSERT_TRUE(out.Own_After) << out.Story;
      EXPECT_NE(out.Own_After->Bytes.find(p.Marker), std::string::npos) << out.Story;
    }
    if (!p.Marker.empty() && c.Runs && !out.Runs.empty()) {
      EXPECT_NE(out.Ran.find(p.Marker), std::string::npos) << out.Story;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryProgramWithAFile, Own_File_Elsewhere,
                         ::testing::Values("pelquin", "mirandel", "gtessivar", "wsorvane", "pardune", "vantorel",
                                           "kestbar", "wks2k"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

class Read_Only_File : public ::testing::TestWithParam<std::string> {};

bool Said(const Walk_Outcome_Type& out, const std::string& text) {
  return std::any_of(out.Boxes.begin(), out.Boxes.end(), [&](const std::string& b) { return b.find(text) != std::string::npos; });
}

// A model's file that its owner made read-only (mode 444, in a folder that may be written),
// saved by the window's Save: the question names the file and says it is read-only; No writes
// nothing and says so, Yes replaces it with the edit and it keeps its mode. The selector's
// question about a file that exists, where the window asks it, is answered Yes.
TEST_P(Read_Only_File, SaveAsksBeforeItReplacesItAndKeepsItsMode) {
  const Walked_Program_Type& p = Program_Named(GetParam());
  ASSERT_FALSE(p.Saves.empty());
  const std::string original = Read_All(fs::path(ORVL_SOURCE_DIR) / "examples" / p.Inputs.front() / p.Own_File);
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "Yes" : "No");
    const auto answers = [replace](const kit::Box_Request& box) -> std::optional<kit::Box_Answer> {
      if (box.Text.find("is read-only") != std::string::npos) return replace ? kit::Box_Answer::Yes : kit::Box_Answer::No;
      if (box.Text.find("exists already") != std::string::npos) return kit::Box_Answer::Yes;
      // Exit lets the edit go: only the Save is looked at.
      if (box.Text == kit::Save_Modifications_Question) return kit::Box_Answer::No;
      return std::nullopt;
    };
    Walk_Setting_Type setting;
    setting.Answers = answers;
    const Walk_Outcome_Type out = Walk_Command(p, {p.Saves.front(), false, {}}, 0, Variant::Read_Only, setting);
    ASSERT_TRUE(out.Given) << out.Story;
    ASSERT_TRUE(out.Own_After) << out.Story;
    EXPECT_TRUE(Said(out, p.Own_File + " is read-only: its owner took away the permission to write it")) << out.Story;
    EXPECT_EQ(out.Own_After->Mode, 0444u) << out.Story;
    if (replace) {
      EXPECT_NE(out.Own_After->Bytes.find(p.Marker), std::string::npos) << out.Story;
    } else {
      EXPECT_EQ(out.Own_After->Bytes, original) << out.Story;
      EXPECT_TRUE(Said(out, "Nothing was written: ")) << out.Story;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEditor, Read_Only_File,
                         ::testing::Values("pelquin", "mirandel", "gtessivar", "wsorvane", "pardune", "vantorel"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });


class Unwritable_Folder : public ::testing::TestWithParam<std::string> {};

// The model's folder may not be written, its file may: Save fails with a message that names
// the file, the folder as what may not be written, and why; the file stays as it was.
TEST_P(Unwritable_Folder, SaveNamesTheFolderThatMayNotBeWritten) {
  const Walked_Program_Type& p = Program_Named(GetParam());
  ASSERT_FALSE(p.Saves.empty());
  bool made = true;
  fs::path folder;
  Walk_Setting_Type setting;
  setting.Answers = [](const kit::Box_Request& box) -> std::optional<kit::Box_Answer> {
    if (box.Text.find("exists already") != std::string::npos) return kit::Box_Answer::Yes;
    if (box.Text == kit::Save_Modifications_Question) return kit::Box_Answer::No;
    return std::nullopt;
  };
  setting.Lay_Out = [&](const fs::path& start) -> std::shared_ptr<void> {
    folder = start;
    auto unwritable = std::make_shared<output_fault_test::Unwritable_Folder>(start);
    made = unwritable->Made();
    return unwritable;
  };
  const Walk_Outcome_Type out = Walk_Command(p, {p.Saves.front(), false, {}}, 0, Variant::Keep, setting);
  if (!made) GTEST_SKIP() << "no folder can be made unwritable here";
  ASSERT_TRUE(out.Given) << out.Story;
  EXPECT_TRUE(Said(out, "Error opening file: ")) << out.Story;
  EXPECT_TRUE(Said(out, p.Own_File + " (its folder ")) << out.Story;
  EXPECT_TRUE(Said(out, "its folder " + folder.string() + " may not be written: ")) << out.Story;
  ASSERT_TRUE(out.Own_After);
  EXPECT_EQ(out.Own_After->Bytes.find(p.Marker), std::string::npos) << out.Story;
}

INSTANTIATE_TEST_SUITE_P(EveryEditor, Unwritable_Folder, ::testing::Values("pelquin", "mirandel", "gtessivar", "pardune"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// ---------------------------------------------------------------------------------------
// Every write of every command failed
// ---------------------------------------------------------------------------------------
//
// Each command of each program walked again (its edit kept, Exit saving it) with each call
// that puts one of its files on the disk made to fail in turn, as a full or broken disk
// would (failing_calls.hpp): the first and the last create, write, sync, close and rename of
// each file, the program's settings and recent lists at Exit among them, once with "No space
// left on device" and once with "Input/output error", and again on a disk that stays full.
// The walk runs in a child of the test, traced from the moment the program starts. Whatever
// call fails, the program must go on and end at Exit as it would have (the window still open
// with its model: the edit saved at Exit, where a disk that stays full lets it); a box must
// give the reason and name the file; every file of the walk's folders must be as it was
// before, or as the walk without the failure leaves it, whole; no temporary may be left; and
// what was put in place must have been synced and closed first. A file that the calls of an
// earlier command failed already is not failed again for a later one (the settings that every
// Exit writes, a model's own file): the saves are walked first.


namespace fc = failing_calls;
namespace oft = output_fault_test;

/// Memory that the test and a child of it share: what the walk of a command in the child came
/// to, made while its folder is still there (the child ends at once after).
class Shared_Report {
 public:
  Shared_Report() {
    void* m = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    text_ = m == MAP_FAILED ? nullptr : static_cast<char*>(m);
    Put("");
  }
  ~Shared_Report() {
    if (text_) ::munmap(text_, Size);
  }
  Shared_Report(const Shared_Report&) = delete;
  Shared_Report& operator=(const Shared_Report&) = delete;
  void Put(const std::string& text) {
    if (!text_) return;
    const std::size_t n = std::min(text.size(), Size - 1);
    std::memcpy(text_, text.data(), n);
    text_[n] = '\0';
  }
  std::string Get() const { return text_ ? std::string(text_) : std::string(); }

 private:
  static constexpr std::size_t Size = std::size_t{1} << 20;
  char* text_ = nullptr;
};

/// The outcome of a walk as the child hands it on: its boxes and its faults, a line each.
std::string Outcome_Lines(const Walk_Outcome_Type& out) {
  std::string text = out.Given ? "given\n" : "not given\n";
  const auto one_line = [](std::string l) {
    std::replace(l.begin(), l.end(), '\n', ' ');
    std::replace(l.begin(), l.end(), '\r', ' ');
    return l;
  };
  for (const std::string& b : out.Boxes) text += "box " + one_line(b) + "\n";
  for (const std::string& f : out.Faults) text += "fault " + one_line(f) + "\n";
  std::istringstream texts(out.Texts);
  for (std::string l; std::getline(texts, l);) text += "text " + one_line(l) + "\n";
  std::istringstream story(out.Story);
  for (std::string l; std::getline(story, l);) text += "story " + one_line(l) + "\n";
  return text;
}

/// The lines of `text` that begin with `word` and a blank, without them.
std::vector<std::string> Lines_Of(const std::string& text, const std::string& word) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (l.rfind(word + " ", 0) == 0) lines.push_back(l.substr(word.size() + 1));
  return lines;
}

/// The regular files below `root` by their path from it, the stand-ins' folder apart (the
/// programs that the windows start write there, not the windows).
std::map<std::string, std::string> Tree_Texts(const fs::path& root) {
  std::map<std::string, std::string> texts;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string rel = fs::relative(it->path(), root, ec).generic_string();
    if (it->is_directory() && rel == "stand_ins") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && !it->is_symlink()) texts[rel] = Read_All(it->path());
  }
  return texts;
}

/// How a sweep of a program's commands meets the disk: a call failed once, or a disk that
/// stays full from that call on.
enum class Disk_Kind { Once, Stays_Full };

struct Fault_Sweep_Type {
  std::string Program;
  Disk_Kind Disk = Disk_Kind::Once;
};

std::string Fault_Sweep_Name(const Fault_Sweep_Type& s) {
  return s.Program + (s.Disk == Disk_Kind::Stays_Full ? "_disk_stays_full" : "");
}

/// The longest a walk may take before it counts as hanging.
constexpr std::chrono::seconds Walk_Bound{120};

class Window_Write_Faults : public ::testing::TestWithParam<Fault_Sweep_Type> {
 protected:
  void SetUp() override {
    std::string folder = (fs::path(::testing::TempDir()) / ("window_faults_" + Fault_Sweep_Name(GetParam()) + "_XXXXXX")).string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr) << folder;
    root_ = folder;
    // The walks sync every file they write, hundreds of times: in memory where the test may
    // mount a file system of its own, on the disk otherwise.
    memory_ = std::make_unique<oft::Small_File_System>(root_, "512m");
  }
  void TearDown() override {
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    memory_.reset();
    for (auto& e : fs::recursive_directory_iterator(root_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  /// Walks command `c` of `p` in a traced child in the folder Walk(), failing call `fail_at`
  /// (0: none) with `error`; for the walk without a failure, the folder as the program found
  /// it is copied to Before() first. The report of the walk in `report`.
  fc::Traced_Run_Type Walk_Traced(const Walked_Program_Type& p, const Walked_Command_Type& c, int32_t index,
                                  std::size_t fail_at, int error, Shared_Report& report) {
    report.Put("");
    const bool reference = fail_at == 0;
    const auto body = [&]() -> int {
      // The cache of the OpenGL driver is none of the windows' files.
      ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
      Walk_Setting_Type setting;
      setting.Root = Walk();
      setting.Lay_Out = [&](const fs::path&) -> std::shared_ptr<void> {
        if (reference) {
          std::error_code ec;
          fs::remove_all(Before(), ec);
          fs::copy(Walk(), Before(), fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        }
        fc::Trace_From_Here();
        return nullptr;
      };
      // The outcome is told and the child ends at once: the folder stays for the test.
      setting.Ended = [&](const Walk_Outcome_Type& out) {
        report.Put(Outcome_Lines(out));
        ::_exit(0);
      };
      (void)Walk_Command(p, c, index, Variant::Keep, setting);
      return 3;
    };
    return fc::Run_Failing_Child(body, root_ / "screen.txt", fail_at, error, Walk_Bound,
                                 GetParam().Disk == Disk_Kind::Stays_Full);
  }
  fs::path Walk() const { return root_ / "walk"; }
  fs::path Before() const { return root_ / "before"; }
  fs::path root_;
  std::unique_ptr<oft::Small_File_System> memory_;
};

/// The commands of `p` (Commands_Of), read in a child of the test: the program's run time of
/// threads (OpenMP), once started, does not work in a child forked after it, and each walk
/// runs in a child of its own.
Command_List_Type Commands_In_A_Child(const Walked_Program_Type& p) {
  Shared_Report report;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const Command_List_Type list = Commands_Of(p);
    std::string text = "failure " + list.Failure + "\n" + std::to_string(list.Menu_Commands) + " " +
                       std::to_string(list.Buttons) + "\n";
    for (const Walked_Command_Type& c : list.Commands) {
      text += std::to_string(c.Command) + " " + (c.Button ? "1" : "0") + " " + std::to_string(c.Lines.size()) + "\n";
      for (const std::string& l : c.Lines) text += l + "\n";
    }
    report.Put(text);
    ::_exit(0);
  }
  Command_List_Type list;
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    list.Failure = "the commands could not be read in a child of the test";
    return list;
  }
  std::istringstream in(report.Get());
  std::string line;
  std::getline(in, line);
  list.Failure = line.substr(std::min<std::size_t>(8, line.size()));
  in >> list.Menu_Commands >> list.Buttons;
  for (Walked_Command_Type c; in >> c.Command;) {
    int button = 0;
    std::size_t lines = 0;
    in >> button >> lines;
    c.Button = button != 0;
    std::getline(in, line);
    c.Lines.clear();
    for (std::size_t k = 0; k < lines && std::getline(in, line); ++k) c.Lines.push_back(line);
    list.Commands.push_back(c);
  }
  return list;
}

/// What the walk without a failure knows of a command: its calls, the target of each
/// temporary, and the files before and after.
struct Walk_Reference_Type {
  std::vector<fc::Call_Type> Calls;
  std::map<std::string, std::string> Targets;  ///< by the tag of a temporary, the target's full path
  std::map<std::string, std::string> Before, After;
};

/// The start of the name of a temporary file that stands for its target (".oranvel-<tag>-").
std::string Temporary_Tag_Of(const std::string& name) {
  if (!oft::Is_Temporary_Name(name)) return {};
  const std::size_t end = name.find('-', std::strlen(".oranvel-"));
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

/// The file a call is on, as a user knows it: the target of a temporary, else the file itself.
std::string Target_Of(const fc::Call_Type& call, const Walk_Reference_Type& ref) {
  const std::string tag = Temporary_Tag_Of(fs::path(call.Path).filename().string());
  if (tag.empty()) return call.Path;
  const auto it = ref.Targets.find(tag);
  return it == ref.Targets.end() ? std::string() : it->second;
}

std::string Failure_Story(const std::string& command, std::size_t n, const fc::Call_Type& call, int error) {
  return command + ", call " + std::to_string(n) + " (" + fc::Kind_Name(call.Kind) + " " +
         fs::path(call.Path).filename().string() + ") failed with \"" + std::strerror(error) + "\": ";
}

TEST_P(Window_Write_Faults, EachFailedCallIsSaidAndLeavesTheFilesAndTheModel) {
  const Walked_Program_Type& p = Program_Named(GetParam().Program);
  const bool full = GetParam().Disk == Disk_Kind::Stays_Full;
  const Command_List_Type list = Commands_In_A_Child(p);
  ASSERT_EQ(list.Failure, "") << p.Name;
  // The saves first: their own writes of the model's file are theirs, not a later Exit's.
  std::vector<Walked_Command_Type> commands = list.Commands;
  std::stable_partition(commands.begin(), commands.end(), [&](const Walked_Command_Type& c) {
    return c.Lines.empty() && !c.Button && std::find(p.Saves.begin(), p.Saves.end(), c.Command) != p.Saves.end();
  });
  const std::vector<int> errors = full ? std::vector<int>{ENOSPC} : std::vector<int>{ENOSPC, EIO};
  // The model's own file, and the listings that grow in place: those the window names and
  // those of the refinement that runs the model (its .out and .sum).
  const std::string own = p.Own_File.empty() ? std::string() : p.Start + "/" + p.Own_File;
  const std::set<std::string> listings(p.Listings.begin(), p.Listings.end());
  // A program that runs the refinement in its window (wks2k) writes the run's files: those
  // are the console sweep's (every example of ks2k); here only the window's own are failed,
  // and the run's files, of which each run leaves its own, are not compared.
  const std::string own_stem = fs::path(p.Own_File).stem().string();
  const auto run_file = [&](const std::string& rel) {
    const fs::path f(rel);
    return p.Runs_At_Start && !own_stem.empty() && f.parent_path() == p.Start && f.stem().string().rfind(own_stem, 0) == 0;
  };
  Shared_Report report;
  std::set<std::pair<std::string, int>> swept;  // the files and kinds of call failed already
  std::vector<std::string> faults;
  std::size_t runs = 0, walked = 0;
  int32_t index = 0;
  for (const Walked_Command_Type& c : commands) {
    ++index;
    // The walk without a failure: what it calls, and the files before and after.
    const fc::Traced_Run_Type unfailed = Walk_Traced(p, c, index, 0, 0, report);
    if (!unfailed.Refusal.empty()) GTEST_SKIP() << "The calls of a program cannot be traced and failed here: " << unfailed.Refusal;
    ASSERT_TRUE(WIFEXITED(unfailed.Status) && WEXITSTATUS(unfailed.Status) == 0)
        << c.Name() << ": " << unfailed.Status << "\n" << Read_All(root_ / "screen.txt");
    if (report.Get().rfind("not given", 0) == 0) continue;
    ++walked;
    Walk_Reference_Type ref;
    ref.Calls = unfailed.Calls;
    ref.Before = Tree_Texts(Before());
    ref.After = Tree_Texts(Walk());
    for (const fc::Call_Type& call : ref.Calls)
      if (call.Kind == fc::Call_Kind::Rename)
        if (const std::string tag = Temporary_Tag_Of(fs::path(call.From).filename().string()); !tag.empty())
          ref.Targets[tag] = call.Path;
    fs::remove_all(Walk());
    // The calls to fail: the first and the last of each kind of each file not swept before.
    const std::string walk_folder = Walk().string() + "/", stand_ins = walk_folder + "stand_ins/";
    std::map<std::pair<std::string, int>, std::pair<std::size_t, std::size_t>> of_file;
    for (std::size_t n = 1; n <= ref.Calls.size(); ++n) {
      const fc::Call_Type& call = ref.Calls[n - 1];
      if (call.Path.rfind(stand_ins, 0) == 0) continue;
      const std::string target = Target_Of(call, ref);
      const std::string key = target.rfind(walk_folder, 0) == 0 ? target.substr(walk_folder.size()) : "elsewhere";
      if (run_file(key)) continue;
      auto [it, added] = of_file.try_emplace({key, static_cast<int>(call.Kind)}, n, n);
      it->second.second = n;
    }
    std::set<std::size_t> chosen;
    for (const auto& [key, range] : of_file)
      if (swept.insert(key).second) chosen.insert({range.first, range.second});
    for (const int error : errors)
      for (const std::size_t n : chosen) {
        const fc::Traced_Run_Type run = Walk_Traced(p, c, index, n, error, report);
        if (run.Failed == 0) {
          fs::remove_all(Walk());
          continue;  // this walk made fewer calls
        }
        ++runs;
        const fc::Call_Type& call = run.Calls[run.Failed - 1];
        const std::string story = Failure_Story(c.Name(), n, call, error);
        std::vector<std::string> found;
        const std::string outcome = report.Get();
        if (run.Timed_Out) found.push_back("did not end in time");
        if (!WIFEXITED(run.Status) || WEXITSTATUS(run.Status) != 0)
          found.push_back("the program did not end at Exit (status " + std::to_string(run.Status) + "): " +
                          Read_All(root_ / "screen.txt"));
        // The walk's own faults but the dropped edit: a save that failed may leave the edit
        // unsaved, having said so (the model's own file is looked at below).
        for (const std::string& f : Lines_Of(outcome, "fault"))
          if (!Known_For(p, c.Command, Variant::Keep, f) && f.find("the edit was dropped") == std::string::npos)
            found.push_back(f);
        // A box, or the text of a window (the messages of a run), gives the reason, and names
        // the file where it is one of the walk's folders.
        std::vector<std::string> boxes = Lines_Of(outcome, "box");
        for (const std::string& t : Lines_Of(outcome, "text")) boxes.push_back(t);
        const std::string reason = std::strerror(error);
        std::set<std::string> names;
        for (std::size_t i = run.Failed - 1; i < run.Calls.size(); ++i) {
          if (i + 1 != run.Failed && (!full || run.Calls[i].Kind != fc::Call_Kind::Write)) continue;
          const std::string target = Target_Of(run.Calls[i], ref);
          if (target.rfind(walk_folder, 0) == 0 && target.rfind(stand_ins, 0) != 0)
            names.insert(fs::path(target).filename().string());
        }
        // A call outside the walk's folders that creates or closes a temporary of the system
        // (cairo's staging) may fail without harm: the C library makes the file another way,
        // what was read back is read; a failed write there is said as any other.
        const bool harmless = names.empty() && call.Kind != fc::Call_Kind::Write &&
                              Target_Of(call, ref).rfind(walk_folder, 0) != 0;
        const bool told = harmless || std::any_of(boxes.begin(), boxes.end(), [&](const std::string& b) {
          return b.find(reason) != std::string::npos &&
                 (names.empty() || std::any_of(names.begin(), names.end(),
                                               [&](const std::string& n) { return b.find(n) != std::string::npos; }));
        });
        if (!told) {
          std::string shown;
          for (const std::string& b : boxes) shown += "\n      " + b;
          found.push_back("no box gives the reason and names " +
                          (names.empty() ? std::string("the file") : *names.begin()) + "; the boxes:" + shown);
        }
        // Every file as it was, or whole; no temporary left.
        const std::map<std::string, std::string> now = Tree_Texts(Walk());
        std::set<std::string> all;
        using Texts = std::map<std::string, std::string>;
        for (const Texts* m : std::initializer_list<const Texts*>{&now, &ref.Before, &ref.After})
          for (const auto& [n_, t] : *m) all.insert(n_);
        for (const std::string& f : all) {
          if (oft::Is_Temporary_Name(fs::path(f).filename().string())) {
            if (now.count(f)) found.push_back("left the temporary file " + f);
            continue;
          }
          if (run_file(f)) continue;
          const auto is = now.find(f);
          const auto was = ref.Before.find(f), whole = ref.After.find(f);
          if (is == now.end()) {
            if (was != ref.Before.end()) found.push_back(f + " is gone");
            continue;
          }
          const std::string earlier = was == ref.Before.end() ? std::string() : was->second;
          if (listings.count(fs::path(f).filename().string()) && whole != ref.After.end()) {
            if (const std::string fault = listing_rule::Listing_Fault(is->second, earlier, whole->second, "");
                !fault.empty())
              found.push_back(f + " " + fault);
            continue;
          }
          // The edit of the model stays when no call on the model's own file failed.
          if (f == own && !full && Target_Of(call, ref) != (Walk() / own).string() && whole != ref.After.end() &&
              is->second != whole->second) {
            found.push_back("the edit was lost: " + f + " is not as Exit saves it");
            continue;
          }
          if ((was != ref.Before.end() && is->second == earlier) ||
              (whole != ref.After.end() && listing_rule::Masked(is->second) == listing_rule::Masked(whole->second)))
            continue;
          found.push_back(whole == ref.After.end() ? f + " is left, which the walk without the failure does not leave"
                                                   : f + " is neither as it was nor whole (" +
                                                         std::to_string(is->second.size()) + " bytes of " +
                                                         std::to_string(whole->second.size()) + ")");
        }
        // What was put in place was synced and closed first.
        // The run's listings (wks2k) grow in place, as every listing of ks2k.
        const auto in_place = [&](const std::string& t) { return listings.count(t) > 0 || run_file(p.Start + "/" + t); };
        for (const std::string& f : fc::Renamed_Before_Done(run.Calls, run.Failed, oft::Is_Temporary_Name, in_place))
          found.push_back(f);
        for (const std::string& f : found) faults.push_back(story + f);
        fs::remove_all(Walk());
      }
  }
  EXPECT_GT(walked, 0u);
  std::string listed;
  for (std::size_t i = 0; i < faults.size() && i < 40; ++i) listed += "\n  " + faults[i];
  if (faults.size() > 40) listed += "\n  ... and " + std::to_string(faults.size() - 40) + " more";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults in " << runs << " runs of " << walked << " commands:" << listed;
  std::cout << p.Name << ": " << runs << " runs with a failed call, of " << walked << " commands\n";
}

std::vector<Fault_Sweep_Type> Fault_Sweeps() {
  std::vector<Fault_Sweep_Type> sweeps;
  for (const Disk_Kind disk : {Disk_Kind::Once, Disk_Kind::Stays_Full})
    for (const std::string& name : Program_Names()) sweeps.push_back({name, disk});
  return sweeps;
}

void PrintTo(const Fault_Sweep_Type& s, std::ostream* os) { *os << Fault_Sweep_Name(s); }

INSTANTIATE_TEST_SUITE_P(EveryWindowedProgram, Window_Write_Faults, ::testing::ValuesIn(Fault_Sweeps()),
                         [](const ::testing::TestParamInfo<Fault_Sweep_Type>& i) { return Fault_Sweep_Name(i.param); });

// ---------------------------------------------------------------------------------------
// Every input of every window that cannot be read
// ---------------------------------------------------------------------------------------
//
// Each program walked on its example as it opens its model (and runs it, when it runs one:
// its first Run, or the refinement that wks2k starts on its command line), then Exit, its
// model not edited, with each input made to fail in turn (failing_calls.hpp): a read of it, as
// a disk or a network mount that times out fails it ("Input/output error"), and each open of
// it, as a file that may not be read (EACCES, mode 000 under another user), a disk that fails
// (EIO) and a process out of descriptors (EMFILE) fail it. The inputs are the files of the
// walk's folders that the walk reads (the model, what a run reads, the windows' settings) and
// the data bases of the suite; wks2k is walked once more with its run-control file
// (kestrane.tmp, polled after each cycle when pattern 1's Ls2 is -4), a request file. Whatever
// fails, the program must end as it ends (at Exit; wks2k, whose run stops, at the OK of its
// box), a box, the text of a window or its error stream must give the reason and name the
// file, the model's file must be as it was, every other file as it was or as the walk
// without the failure leaves it (a listing may hold part of its text), and no temporary may
// be left. Of a file read often (the magnetic data base), the first and the last reads fail;
// each open fails with one reason in turn, the model's first with each.

/// A window of the read sweep: the program, and what its walk lays out beside its example.
struct Read_Sweep_Window_Type {
  std::string Program;
  /// The run-control file of wks2k, with the control file's Ls2 of pattern 1 set to -4.
  bool Request_File = false;
};

std::string Read_Sweep_Name(const Read_Sweep_Window_Type& s) { return s.Program + (s.Request_File ? "_request_file" : ""); }

void PrintTo(const Read_Sweep_Window_Type& s, std::ostream* os) { *os << Read_Sweep_Name(s); }

/// The reads of a file failed in turn: its first and its last.
std::vector<std::size_t> Window_Reads_To_Fail(std::size_t reads) {
  std::set<std::size_t> chosen{1, reads};
  return {chosen.begin(), chosen.end()};
}

/// The reasons an open is failed with.
constexpr int Window_Open_Errors[] = {EACCES, EIO, EMFILE};

/// An input of a walk: its path (without links) and how often the walk without a failure
/// read and opened it.
struct Window_Input_Type {
  std::string Path;
  std::size_t Reads = 0, Opens = 0;
};

class Window_Read_Faults : public ::testing::TestWithParam<Read_Sweep_Window_Type> {
 protected:
  void SetUp() override {
    std::string folder = (fs::path(::testing::TempDir()) / ("window_reads_" + Read_Sweep_Name(GetParam()) + "_XXXXXX")).string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr) << folder;
    root_ = fs::canonical(folder);
    program_ = Program_Named(GetParam().Program);
    program_.Edit.clear();
    program_.Marker.clear();
    own_ = program_.Own_File.empty() ? std::string() : program_.Start + "/" + program_.Own_File;
    own_file_ = program_.Own_File;
    // The command walked: its first run, else Exit alone (a program that runs its model as it
    // starts, wks2k, is walked to Exit: its run is the one it starts).
    const bool runs = !program_.Runs.empty() && !program_.Runs_At_Start;
    command_ = {runs ? program_.Runs.front() : program_.Exit, program_.Name == std::string("grivane"), {}};
  }
  void TearDown() override {
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    for (auto& e : fs::recursive_directory_iterator(root_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  fs::path Walk() const { return root_ / "walk"; }
  fs::path Before() const { return root_ / "before"; }

  /// The walk in a traced child, failing call `fail_at` (0: none) of `kind` of the input
  /// `path` with `error`; the walk without a failure copies the folder as the program found
  /// it to Before() first. The report of the walk in `report`.
  fc::Traced_Run_Type Walk_Traced(const std::string& path, fc::Call_Kind kind, std::size_t fail_at, int error,
                                  Shared_Report& report) {
    report.Put("");
    const bool reference = fail_at == 0;
    const bool request = GetParam().Request_File;
    const auto body = [&]() -> int {
      ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
      Walk_Setting_Type setting;
      setting.Root = Walk();
      setting.Lay_Out = [&](const fs::path& start) -> std::shared_ptr<void> {
        if (request) {
          // Pattern 1 asks the run to poll the run-control file, which holds no request.
          std::string pcr = Read_All(start / own_file_);
          const std::size_t header = pcr.find("!Ipr");
          const std::size_t line = pcr.find('\n', header) + 1;
          pcr.replace(line + 24, 4, "  -4");
          std::ofstream(start / own_file_, std::ios::binary | std::ios::trunc) << pcr;
          std::ofstream(Walk() / "suite" / "kestrane.tmp") << "no request\n";
        }
        if (reference) {
          std::error_code ec;
          fs::remove_all(Before(), ec);
          fs::copy(Walk(), Before(), fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        }
        fc::Trace_Inputs_From_Here();
        // Held until the program has ended: the walk's own look at the files is not counted.
        return std::shared_ptr<void>(nullptr, [](void*) { fc::End_Trace_Here(); });
      };
      setting.Ended = [&](const Walk_Outcome_Type& out) {
        report.Put(Outcome_Lines(out));
        ::_exit(0);
      };
      (void)Walk_Command(program_, command_, 1, Variant::Keep, setting);
      return 3;
    };
    return fc::Run_Failing_Input_Child(body, root_ / "screen.txt", reference ? std::string() : path, kind, fail_at,
                                       error, Walk_Bound);
  }

  fs::path root_;
  Walked_Program_Type program_;
  Walked_Command_Type command_;
  std::string own_;       ///< the model's own file, by its path from the walk's folder
  std::string own_file_;  ///< and its name in the starting folder
};

TEST_P(Window_Read_Faults, EachInputThatCannotBeReadIsSaidWithItsReasonAndWritesNothingFromIt) {
  Shared_Report report;
  const fc::Traced_Run_Type unfailed = Walk_Traced("", fc::Call_Kind::Read, 0, 0, report);
  if (!unfailed.Refusal.empty()) GTEST_SKIP() << "The reads of a program cannot be traced here: " << unfailed.Refusal;
  ASSERT_TRUE(WIFEXITED(unfailed.Status) && WEXITSTATUS(unfailed.Status) == 0)
      << unfailed.Status << "\n" << Read_All(root_ / "screen.txt");
  const std::string unfailed_outcome = report.Get();
  for (const std::string& f : Lines_Of(unfailed_outcome, "fault"))
    if (!Known_For(program_, command_.Command, Variant::Keep, f)) ADD_FAILURE() << "the walk without a failure: " << f;
  const std::map<std::string, std::string> before = Tree_Texts(Before()), after = Tree_Texts(Walk());
  // The inputs: the files of the walk's folders (the stand-ins' apart) and of the data bases
  // that the walk read.
  const std::string walk = Walk().string() + "/", stand_ins = walk + "stand_ins/";
  std::error_code ec;
  const std::string databases = fs::canonical(fs::path(ORVL_SOURCE_DIR) / "Databases", ec).string() + "/";
  std::map<std::string, Window_Input_Type> inputs;
  for (const fc::Call_Type& c : unfailed.Calls) {
    const std::string path = fs::weakly_canonical(c.Path, ec).string();
    // A temporary (a control file moved aside to be looked at) has a name of each run's own.
    if (oft::Is_Temporary_Name(fs::path(path).filename().string())) continue;
    const bool ours = path.rfind(walk, 0) == 0 && path.rfind(stand_ins, 0) != 0;
    if (!ours && path.rfind(databases, 0) != 0) continue;
    Window_Input_Type& input = inputs[path];
    input.Path = path;
    (c.Kind == fc::Call_Kind::Open ? input.Opens : input.Reads)++;
  }
  if (GetParam().Request_File) {
    ASSERT_TRUE(inputs.count(walk + "suite/kestrane.tmp")) << "the run does not read its run-control file";
  }
  fs::remove_all(Walk());
  const std::string& own = own_;
  const std::string own_path = own.empty() ? std::string() : walk + own;
  const std::set<std::string> listings(program_.Listings.begin(), program_.Listings.end());
  const std::string own_stem = fs::path(own_file_).stem().string();
  // The listings of the refinement that the window runs (wks2k): its .out and .sum.
  const auto listing = [&](const std::string& rel) {
    const fs::path f(rel);
    return listings.count(f.filename().string()) ||
           (program_.Runs_At_Start && f.parent_path() == program_.Start && f.stem() == own_stem &&
            (f.extension() == ".out" || f.extension() == ".sum"));
  };
  std::vector<std::string> faults;
  std::size_t runs = 0, opened = 0;
  std::string figures;
  for (const auto& [path, input] : inputs) {
    const std::string name = fs::path(path).filename().string();
    figures += " " + name + " " + std::to_string(input.Reads) + "r/" + std::to_string(input.Opens) + "o";
    std::vector<std::pair<fc::Call_Kind, std::pair<std::size_t, int>>> failures;
    if (input.Reads > 0)
      for (const std::size_t n : Window_Reads_To_Fail(input.Reads)) failures.push_back({fc::Call_Kind::Read, {n, EIO}});
    for (std::size_t n = 1; n <= input.Opens; ++n) {
      if (path == own_path && n == 1) {
        for (const int error : Window_Open_Errors) failures.push_back({fc::Call_Kind::Open, {n, error}});
        continue;
      }
      failures.push_back({fc::Call_Kind::Open, {n, Window_Open_Errors[opened++ % std::size(Window_Open_Errors)]}});
    }
    for (const auto& [kind, at] : failures) {
      const auto [n, error] = at;
      const fc::Traced_Run_Type run = Walk_Traced(path, kind, n, error, report);
      if (run.Failed == 0) {
        fs::remove_all(Walk());
        continue;  // this walk read or opened the file less often
      }
      ++runs;
      const std::string story = std::string(fc::Kind_Name(kind)) + " " + std::to_string(n) + " of " + name +
                                " failed with \"" + std::strerror(error) + "\": ";
      std::vector<std::string> found;
      const std::string outcome = report.Get();
      const std::string screen = Read_All(root_ / "screen.txt");
      if (run.Timed_Out) found.push_back("did not end in time");
      if (!WIFEXITED(run.Status) || WEXITSTATUS(run.Status) != 0)
        found.push_back("the program did not end as it ends (status " + std::to_string(run.Status) + "): " + screen);
      std::vector<std::string> walk_faults;
      for (const std::string& f : Lines_Of(outcome, "fault"))
        if (!Known_For(program_, command_.Command, Variant::Keep, f)) walk_faults.push_back(f);
      // A box, the text of a window, the error stream (an unattended box) or the listing of the
      // run says why.
      const std::map<std::string, std::string> now = Tree_Texts(Walk());
      std::vector<std::string> said = Lines_Of(outcome, "box");
      for (const std::string& t : Lines_Of(outcome, "text")) said.push_back(t);
      said.push_back(screen);
      for (const auto& [f, text] : now)
        if (listing(f)) said.push_back(text);
      const std::string reason = std::strerror(error);
      if (!std::any_of(said.begin(), said.end(), [&](const std::string& b) {
            return b.find(reason) != std::string::npos && b.find(name) != std::string::npos;
          }))
        found.push_back("nothing gives the reason and names " + name);
      // A program that ends on its own stop once it has said why (grivane on an instruction
      // file it cannot use) ends as it ends.
      const bool told = found.empty();
      for (const std::string& f : walk_faults)
        if (!(told && f.rfind("the program failed: ", 0) == 0)) found.push_back(f);
      std::set<std::string> all;
      for (const auto* m : {&now, &before, &after})
        for (const auto& [f, t] : *m) all.insert(f);
      for (const std::string& f : all) {
        if (oft::Is_Temporary_Name(fs::path(f).filename().string())) {
          if (now.count(f)) found.push_back("left the temporary file " + f);
          continue;
        }
        const auto is = now.find(f), was = before.find(f), whole = after.find(f);
        if (is == now.end()) {
          if (was != before.end()) found.push_back(f + " is gone");
          continue;
        }
        if (was != before.end() && is->second == was->second) continue;
        // A request file that cannot be read stops nothing: the run writes its model.
        const bool inert = fs::path(path).filename() == "kestrane.tmp";
        if (f == own && !(inert && whole != after.end() && is->second == whole->second)) {
          found.push_back("the model's file " + f + " is changed");
          continue;
        }
        if (listing(f)) continue;
        if (whole != after.end() && listing_rule::Masked(is->second) == listing_rule::Masked(whole->second)) continue;
        found.push_back(whole == after.end() ? f + " is left, which the walk without the failure does not leave"
                                             : f + " is neither as it was nor as the walk without the failure leaves it");
      }
      for (const std::string& f : found) faults.push_back(story + f);
      if (const char* shown = std::getenv("WINDOW_READ_STORY"); shown && story.find(shown) != std::string::npos)
        std::cout << story << "\n" << outcome << "\nscreen:\n" << screen << "\n";
      fs::remove_all(Walk());
    }
  }
  std::cout << Read_Sweep_Name(GetParam()) << ": " << runs << " walks over " << inputs.size() << " inputs (reads/opens:"
            << figures << ")\n";
  // A window that reads no file of its own on this walk (a launcher, a calculator without a
  // file) has nothing to fail.
  EXPECT_EQ(runs > 0, !inputs.empty());
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults in " << runs << " walks:" << console_programs::Listed_Faults(faults);
}

std::vector<Read_Sweep_Window_Type> Read_Sweep_Windows() {
  std::vector<Read_Sweep_Window_Type> windows;
  for (const std::string& name : Program_Names()) windows.push_back({name});
  windows.push_back({"wks2k", true});
  return windows;
}

INSTANTIATE_TEST_SUITE_P(EveryWindowedProgram, Window_Read_Faults, ::testing::ValuesIn(Read_Sweep_Windows()),
                         [](const ::testing::TestParamInfo<Read_Sweep_Window_Type>& i) { return Read_Sweep_Name(i.param); });

// ---------------------------------------------------------------------------------------
// A run on a full disk
// ---------------------------------------------------------------------------------------
//
// Each program's Run of its model (the front's own run, or the program it starts: the
// build's, first on the path) with the model's folder on a file system that is full: the
// run fails, and the window must say why ("No space left on device", in a box or in its
// text), go on and end at Exit; every file of the folder must be as it was, with no
// temporary left. The model is not edited, so that the run does not save it first. (The
// toolbar's Run starts the windowed refinement program, a window of its own, and the
// windowed refinement program started on a model runs it before its window opens, saying
// on its screen why a run failed, as ks2k does: neither is here.)

class Window_Run_On_A_Full_Disk : public ::testing::TestWithParam<std::string> {};

TEST_P(Window_Run_On_A_Full_Disk, TheRunSaysWhyItFailedAndTheWindowGoesOn) {
  Walked_Program_Type p = Program_Named(GetParam());
  p.Edit.clear();
  p.Marker.clear();
  ASSERT_FALSE(p.Runs.empty()) << p.Name;
  std::string folder = (fs::path(::testing::TempDir()) / ("window_full_run_" + std::string(p.Name) + "_XXXXXX")).string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const fs::path root = folder, walk = root / "walk", start = walk / p.Start;
  for (const int32_t command : p.Runs) {
    SCOPED_TRACE("command " + std::to_string(command));
    const Walked_Command_Type c{command, p.Name == std::string("grivane"), {}};
    Shared_Report report;
    const auto body = [&]() -> int {
      Walk_Setting_Type setting;
      setting.Root = walk;
      setting.Lay_Out = [&](const fs::path& here) -> std::shared_ptr<void> {
        // The programs the window starts are the build's; the folder a full file system
        // that holds what the example laid there.
        ::setenv("PATH", (std::string(ORVL_BIN_DIR) + ":" + std::getenv("PATH")).c_str(), 1);
        std::error_code ec;
        const fs::path laid = root / "laid";
        fs::remove_all(laid, ec);
        fs::rename(here, laid, ec);
        fs::create_directories(here, ec);
        auto full = std::make_shared<oft::Small_File_System>(here, "16m");
        if (!full->Mounted()) ::_exit(77);
        fs::copy(laid, here, fs::copy_options::recursive, ec);
        full->Fill();
        fs::current_path(here, ec);  // the working folder moved with its files: back to the name
        fc::Trace_From_Here();
        return nullptr;
      };
      setting.Ended = [&](const Walk_Outcome_Type& out) {
        report.Put(Outcome_Lines(out));
        ::_exit(0);
      };
      (void)Walk_Command(p, c, 0, Variant::Keep, setting);
      return 3;
    };
    const fc::Traced_Run_Type run = fc::Run_Failing_Child(body, root / "screen.txt", 0, 0, Walk_Bound);
    // The full file system stays mounted (in the test's view too) until the files are read.
    struct Unmount {
      fs::path Folder;
      ~Unmount() { ::umount2(Folder.c_str(), MNT_DETACH); }
    } const unmount{start};
    if (WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 77) GTEST_SKIP() << "no file system can be mounted here (root only)";
    ASSERT_TRUE(run.Refusal.empty()) << run.Refusal;
    EXPECT_FALSE(run.Timed_Out);
    ASSERT_TRUE(WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 0)
        << "the program did not end at Exit: " << run.Status << "\n" << Read_All(root / "screen.txt");
    const std::string outcome = report.Get();
    for (const std::string& f : Lines_Of(outcome, "fault"))
      if (!Known_For(p, command, Variant::Keep, f)) ADD_FAILURE() << f << "\n" << outcome;
    std::vector<std::string> said = Lines_Of(outcome, "box");
    for (const std::string& t : Lines_Of(outcome, "text")) said.push_back(t);
    EXPECT_TRUE(std::any_of(said.begin(), said.end(),
                            [](const std::string& l) { return l.find("No space left on device") != std::string::npos; }))
        << "nothing says why the run failed:\n" << outcome << "\nthe screen:\n" << Read_All(root / "screen.txt");
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(start, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const fs::path rel = fs::relative(it->path(), start, ec);
      EXPECT_FALSE(oft::Is_Temporary_Name(it->path().filename().string())) << "a temporary is left: " << rel;
      if (!it->is_regular_file() || rel == "filler") continue;  // the file that fills the disk
      const fs::path laid = root / "laid" / rel;
      EXPECT_TRUE(fs::exists(laid)) << rel << " is left, which was not there";
      if (fs::exists(laid)) {
        EXPECT_EQ(Read_All(it->path()), Read_All(laid)) << rel << " is not as it was";
      }
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

INSTANTIATE_TEST_SUITE_P(EveryProgramThatRuns, Window_Run_On_A_Full_Disk,
                         ::testing::Values("pelquin", "mirandel", "gtessivar", "wsorvane", "pardune", "grivane"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// ---------------------------------------------------------------------------------------
// A model opened from another folder
// ---------------------------------------------------------------------------------------

/// How a program opens a model from its menu: the command of its Open and the file of the
/// example it takes there.
struct Opened_Type {
  const char* Name;
  int32_t Open;
  std::string File;
};

const std::vector<Opened_Type>& Opened_Programs() {
  static const std::vector<Opened_Type> programs{
      {"pelquin", 40007, "pbso4.pcr"},         {"mirandel", 40026, "pyrite.inp"},  {"gtessivar", 40006, "pnma_4c_k0.smb"},
      {"wsorvane", 40003, "pyrite.red"},       {"pardune", 40002, "pbso4.qkd"},    {"pardune_cif", 40002, "nacl.cif"},
      {"vantorel", 40003, "spinel_bonds.vtl"}, {"rivelo", 40007, "monoclinic.qkd"}, {"wks2k", 40001, "pbso4.pcr"},
      {"zorvek", 40014, "scan/scan_01.xys"}};
  return programs;
}

/// Where the folders of the walk lie: side by side in the work folder, or each so deep that
/// its path is over 150 characters, or over 255.
enum class Depth { Near, Over_150, Over_255 };

const char* Depth_Name(Depth d) {
  switch (d) {
    case Depth::Near: return "near";
    case Depth::Over_150: return "over 150 characters";
    case Depth::Over_255: return "over 255 characters";
  }
  return "";
}

/// The folder `name` below `under`, as deep in folders of 60 letters `fill` as needs be for its
/// path to be longer than `length` characters.
fs::path Deep_Folder(const fs::path& under, std::size_t length, char fill, const std::string& name) {
  fs::path folder = under;
  while ((folder / name).string().size() <= length) folder /= std::string(60, fill);
  return folder / name;
}

/// Copies the files of `from` into the folders that a path of `from` cut at 150, 250 or 255
/// characters names (a sibling of one of its folders, or one of them): a program that cut the
/// path would work there.
std::vector<fs::path> Lay_Cut_Siblings(const fs::path& from) {
  std::vector<fs::path> siblings;
  const std::string path = from.string();
  for (const std::size_t cut : {150, 250, 255}) {
    if (cut >= path.size()) continue;
    std::string named = path.substr(0, cut);
    while (named.size() > 1 && named.back() == '/') named.pop_back();
    fs::create_directories(named);
    for (const auto& e : fs::directory_iterator(from))
      if (e.is_regular_file() && !fs::exists(fs::path(named) / e.path().filename()))
        fs::copy_file(e.path(), fs::path(named) / e.path().filename());
    siblings.push_back(named);
  }
  return siblings;
}

/// What a program opened from another folder did: its faults, and the folders its windows
/// showed before Exit.
struct Opened_Outcome_Type {
  std::vector<std::string> Faults;
  std::vector<std::string> Shown_Folders;
  std::string Story;
};

/// The folders that the texts of the windows name (the fields of every dialog, the status
/// bars), each named itself or as the folder of a file there: those of the walk, below its
/// root, the home folder, the suite and the stand-ins apart.
std::vector<std::string> Folders_Shown(const Work_Folder& work) {
  std::vector<std::string> folders;
  const kit::Model_Type* model = kit::Shown_Model();
  if (!model) return folders;
  std::vector<std::string> texts;
  for (const auto& [id, dialog] : model->Dialogs)
    for (const auto& [field, f] : dialog.Fields) texts.push_back(orvl::Trim_Text(f.Text));
  for (const auto& [id, window] : model->Windows)
    for (const std::string& t : window.Status_Texts) texts.push_back(orvl::Trim_Text(t));
  const std::string root = work.Root().string() + "/";
  for (std::string t : texts) {
    while (t.size() > 1 && t.back() == '/') t.pop_back();
    std::error_code ec;
    if (t.rfind(root, 0) != 0) continue;
    const bool file = fs::is_regular_file(t, ec);
    if (!file && !fs::is_directory(t, ec)) continue;
    const fs::path folder = file ? fs::path(t).lexically_normal().parent_path() : fs::path(t).lexically_normal();
    if (folder == work.Home() || folder == work.Suite() || folder == work.Stand_In_Folder()) continue;
    folders.push_back(folder.string());
  }
  return folders;
}

/// Started in A while the settings keep B as the working folder, `p` opens its model from C by
/// its menu, edits it and gives `command` (0: none), then Exit, whose question it answers Yes;
/// questions to save the edits before a run are answered Yes. Every file of A, B, C, of the
/// folders named as the cut paths of A and C, and of the folder of the names given in save
/// selectors is compared before and after: only the model's file in C, a name given in a save
/// selector, a run's outputs in C and the files the program keeps by its own rule in A may
/// change. The folders its windows show before Exit are the folder of the model's file: C, or
/// the folder of the name it was saved as.
Opened_Outcome_Type Walk_Opened(const Walked_Program_Type& p, const Opened_Type& o, int32_t command, Depth depth) {
  Opened_Outcome_Type out;
  const std::string tag = std::string(p.Name) + "_opened_" + std::to_string(command) + "_" +
                          std::to_string(static_cast<int>(depth));
  const Work_Folder work(p, tag);
  const Walk_Environment environment(work);
  fs::path a = work.Start(p), c = work.Root() / "C";
  if (depth != Depth::Near) {
    const std::size_t length = depth == Depth::Over_150 ? 150 : 255;
    const fs::path deep_a = Deep_Folder(work.Root(), length, 'a', "A");
    fs::create_directories(deep_a.parent_path());
    fs::copy(a, deep_a, fs::copy_options::recursive);
    a = deep_a;
    c = Deep_Folder(work.Root(), length, 'c', "C");
  }
  fs::create_directories(c.parent_path());
  fs::copy(work.Start(p), c, fs::copy_options::recursive);
  fs::copy(work.Start(p), work.Elsewhere(), fs::copy_options::recursive);
  Store_Working_Folder(work.Home(), work.Elsewhere());
  if (depth != Depth::Near) {
    Lay_Cut_Siblings(a);
    Lay_Cut_Siblings(c);
  }
  const std::string own = p.Own_File.empty() ? (c / o.File).string() : (c / p.Own_File).string();
  auto w = std::make_shared<Walk_State_Type>();
  w->Command = command;
  w->Command_Given = command == 0;
  w->Exit = p.Exit;
  w->Named_Folder = work.Named();
  w->Start_Folder = a;
  w->Own_File = own;
  w->Folder_Answer = work.Elsewhere();
  w->Answers = [](const kit::Box_Request& box) -> std::optional<kit::Box_Answer> {
    if (box.Text.find("before the run?") != std::string::npos || box.Text.find("Save them first?") != std::string::npos)
      return kit::Box_Answer::Yes;
    return std::nullopt;
  };
  w->Before_Exit = [&out, &work] { out.Shown_Folders = Folders_Shown(work); };
  std::vector<std::string> script = {"menu " + std::to_string(o.Open), "file " + (c / o.File).string()};
  script.insert(script.end(), p.Edit.begin(), p.Edit.end());
  const Snapshot_Type before = work.Files();
  fs::current_path(a);
  const Arguments_Type arguments = {p.Arguments.front()};
  kit::Start_Kit(Walk_Backend(script, w, own), arguments);
  try {
    (void)p.Main(arguments);
  } catch (const Walk_Stopped& stopped) {
    out.Faults.push_back(stopped.Why);
  } catch (const kit::Window_Stop&) {
  } catch (const std::exception& e) {
    out.Faults.push_back(std::string("the program failed: ") + e.what());
  }
  if (kit::Kit_Started()) kit::Close_Kit();
  (void)orvl::Close_All_Units();
  fs::current_path(work.Root());
  const Snapshot_Type after = work.Files();
  const bool runs = std::find(p.Runs.begin(), p.Runs.end(), command) != p.Runs.end() || p.Name == std::string("wks2k");
  const std::string own_stem = fs::path(own).stem().string();
  for (const auto& [path, now] : after) {
    const auto was = before.find(path);
    if (was != before.end() && was->second == now) continue;
    const fs::path file(path);
    const bool allowed =
        path == own || w->Named.count(path) > 0 || Agreed(*w, path) ||
        (runs && file.parent_path() == c && file.stem().string().rfind(own_stem, 0) == 0) ||
        (file.parent_path() == a && std::find(p.Program_Files.begin(), p.Program_Files.end(), file.filename().string()) !=
                                        p.Program_Files.end());
    if (!allowed) out.Faults.push_back((was == before.end() ? "made " : "changed ") + path);
  }
  for (const auto& [path, was] : before)
    if (!after.count(path)) out.Faults.push_back("removed " + path);
  // The edit went where the user said: the model's file in C, or the name it was saved as.
  const bool saved_as = !w->Saved_As.empty() && after.count(w->Saved_As.string());
  if (!p.Marker.empty() && (command == 0 || std::find(p.Saves.begin(), p.Saves.end(), command) != p.Saves.end() || runs)) {
    const auto it = after.find(saved_as ? w->Saved_As.string() : own);
    if (it == after.end() || it->second.Bytes.find(p.Marker) == std::string::npos)
      out.Faults.push_back("the edit is not in " + (saved_as ? w->Saved_As.string() : own));
  }
  const fs::path shown = saved_as ? w->Saved_As.parent_path() : c;
  for (const std::string& folder : out.Shown_Folders)
    if (fs::path(folder) != shown) out.Faults.push_back("the window shows the folder " + folder + ", not " + shown.string());
  // The list of recent files names the file opened by its full name.
  if (p.Name == std::string("zorvek")) {
    std::ifstream list(a / "zorvek.mlf");
    std::string first;
    std::getline(list, first);
    if (first != (c / o.File).string()) out.Faults.push_back("the first recent file is " + first);
  }
  for (const Walk_State_Type::Box_Shown& b : w->Boxes)
    if (b.Question && b.Line.find(fs::path(own).filename().string() + " exists already") != std::string::npos)
      out.Faults.push_back("a needless question, a replace question for the model's own file: " + b.Line);
  out.Story = Story_Of(*w);
  for (const std::string& folder : out.Shown_Folders) out.Story += "    shown before Exit: " + folder + "\n";
  return out;
}

class Opened_Elsewhere : public ::testing::TestWithParam<Opened_Type> {};

void PrintTo(const Opened_Type& o, std::ostream* os) { *os << o.Name; }

// Every program that opens a model from its menu, the model opened from another folder C, then
// each of its saves and runs, and Exit's Yes: in folders near one another, and in folders whose
// paths are over 150 and over 255 characters beside folders named as their cut paths.
TEST_P(Opened_Elsewhere, TheWindowWritesOnlyTheFileItShowsOrOneTheUserNamed) {
  const Opened_Type& o = GetParam();
  const Walked_Program_Type& p = Program_Named(o.Name);
  std::vector<int32_t> commands = p.Saves;
  commands.insert(commands.end(), p.Runs.begin(), p.Runs.end());
  commands.push_back(0);
  int32_t walks = 0, folders_shown = 0;
  for (const Depth depth : {Depth::Near, Depth::Over_150, Depth::Over_255})
    for (const int32_t command : commands) {
      const Opened_Outcome_Type out = Walk_Opened(p, o, command, depth);
      ++walks;
      folders_shown += static_cast<int32_t>(out.Shown_Folders.size());
      for (const std::string& fault : out.Faults)
        ADD_FAILURE() << o.Name << ", " << (command == 0 ? std::string("Exit's Yes") : "command " + std::to_string(command))
                      << ", " << Depth_Name(depth) << ": " << fault << "\n" << out.Story;
    }
  std::cout << o.Name << ": " << walks << " walks; " << folders_shown << " texts of its windows named a folder, or a file in it\n";
}

INSTANTIATE_TEST_SUITE_P(EveryProgramThatOpensAModel, Opened_Elsewhere, ::testing::ValuesIn(Opened_Programs()),
                         [](const ::testing::TestParamInfo<Opened_Type>& i) { return std::string(i.param.Name); });

}  // namespace
