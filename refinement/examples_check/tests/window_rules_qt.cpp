// The rules of the windows' commands as a user meets them on the Qt backend, on a screen of
// 1024 x 768 under Xvfb, each pictured: the question over an edited model before an import
// puts another model in pelquin's window; the question before each editor's Save replaces a
// file that its owner made read-only; the messages of a SHELX import of a file of another
// kind and of a Save into a folder that may not be written, which name the file, the folder
// and the reason; and each window's question before it replaces a file of a name the user did
// not give.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kit/qt.hpp"
#include "kit/qt/tests/box_shot.hpp"
#include "kit/system.hpp"
#include "library/text/file_units.hpp"
#include "library/text/tests/output_fault_support.hpp"
#include "refinement/examples_check/tests/windowed_mains.hpp"
#include "library/text/tests/scratch_root.hpp"

namespace {

namespace fs = std::filesystem;
using windowed_mains::Arguments_Type;

std::string Read_All(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// A scratch folder with copies of examples (folders, or files put in `start`), a home
/// folder and the suite's folder (KESTRANE, its data bases), current while it lives.
class Scratch {
 public:
  Scratch(const std::string& tag, const std::vector<std::string>& inputs, const std::string& start)
      : root_(scratch_root::Scratch_Root() / ("window_rules_qt_" + tag)),
        start_(root_ / start) {
    fs::remove_all(root_);
    for (const std::string& input : inputs) {
      const fs::path from = fs::path(ORVL_SOURCE_DIR) / "examples" / input;
      const fs::path to = fs::is_directory(from) ? root_ / input : start_ / from.filename();
      fs::create_directories(fs::is_directory(from) ? to : to.parent_path());
      fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    fs::create_directories(start_);
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "suite");
    fs::create_directory_symlink(fs::path(ORVL_SOURCE_DIR) / "Databases", root_ / "suite" / "Databases");
    for (const char* name : {"HOME", "KESTRANE"}) {
      const char* v = std::getenv(name);
      kept_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("KESTRANE", (root_ / "suite").c_str(), 1);
    before_ = fs::current_path();
    fs::current_path(start_);
  }
  ~Scratch() {
    for (const auto& [name, value] : kept_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    std::error_code ec;
    fs::current_path(before_, ec);
    for (auto& e : fs::recursive_directory_iterator(root_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& Start() const { return start_; }

 private:
  fs::path root_, start_, before_;
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

std::string Screenshot(const std::string& name) {
  fs::create_directories(SCREENSHOTS_DIR);
  const std::string png = std::string(SCREENSHOTS_DIR) + "/" + name;
  fs::remove(png);
  return png;
}

/// Runs `main` on the Qt backend with `arguments`, the user's lines played; the box saying
/// `wanted` pictured as `png`, then `then` played.
kit_qt_test::Box_Shot Shoot(const std::function<int(const Arguments_Type&)>& main, const Arguments_Type& arguments,
                            const std::vector<std::string>& user, const std::string& wanted, const std::string& png,
                            const std::vector<std::string>& then) {
  kit::Start_Kit(kit::Qt_Backend(), arguments);
  const kit_qt_test::Box_Shot shot = kit_qt_test::Shoot_Box(user, wanted, png, then, [&] {
    try {
      (void)main(arguments);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  });
  kit::Close_Kit();
  (void)orvl::Close_All_Units();
  QApplication::processEvents();
  return shot;
}

/// z of O3 of pbso4 (0.8146) made 0.8150 in the atoms of the phase.
const std::vector<std::string> Pelquin_Edit = {"button 1030", "button 1034", "cell 1353 7 5 0.8150", "button 1", "button 1"};

// An import over an edited model asks first, in a box titled with the program's name; Cancel
// keeps the model: no file selector, no template, the file as it was.
TEST(Window_Rules_Qt, AnImportAsksBeforeItPutsAnotherModelInTheWindow) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const Scratch scratch("import", {"pbso4_xray", "builder/nacl.cif"}, "pbso4_xray");
  const std::string original = Read_All("pbso4.pcr");
  const std::string png = Screenshot("window_rules_pelquin_import_question.png");
  std::vector<std::string> user = Pelquin_Edit;
  user.push_back("menu 40015");
  const kit_qt_test::Box_Shot shot = Shoot(windowed_mains::Pelquin, {"pelquin", "pbso4.pcr"}, user,
                                           "Do you want to save the last modifications?", png,
                                           {"answer cancel", "menu 40005", "answer no"});
  EXPECT_EQ(shot.Fault, "");
  EXPECT_EQ(shot.Title, "pelquin");
  EXPECT_TRUE(fs::exists(png));
  EXPECT_EQ(Read_All("pbso4.pcr"), original);
}

/// A window on its example: how it starts, the file that its question is about, the user's
/// lines up to the question, and the lines that end the window once the question is answered.
struct Window_Case {
  const char* Name;
  std::vector<std::string> Inputs;
  std::string Start;
  Arguments_Type Arguments;
  std::function<int(const Arguments_Type&)> Main;
  std::string File;
  std::vector<std::string> User;
  std::vector<std::string> End;
  /// The answer to the save selector's question about the model's own file, which it asks
  /// only when the file is read-only or changed on disk (none: the window has no selector).
  std::vector<std::string> Own_File_Question = {};
};

/// The editors: the user's lines open and edit the model and Save it (with the selector's
/// answers where it asks a name); the window ends by its Exit.

std::vector<Window_Case> Editors() {
  std::vector<std::string> pelquin = Pelquin_Edit;
  pelquin.push_back("menu 40008");
  return {
      {"pelquin", {"pbso4_xray"}, "pbso4_xray", {"pelquin", "pbso4.pcr"}, windowed_mains::Pelquin, "pbso4.pcr", pelquin,
       {"menu 40005", "answer no"}},
      {"mirandel", {"fourier"}, "fourier", {"mirandel"}, windowed_mains::Mirandel, "pyrite.inp",
       {"menu 40026", "file pyrite.inp", "menu 40010", "field 1147 Edited title", "button 1", "menu 40027",
        "file pyrite.inp"},
       {"menu 40007", "answer no"}, {"answer yes"}},
      {"gtessivar", {"tessivar"}, "tessivar", {"gtessivar", "pnma_4c_k0.smb"}, windowed_mains::Gtessivar,
       "pnma_4c_k0.smb", {"field 1004 Edited title", "menu 40008"}, {"menu 40004", "answer no"}},
      {"wsorvane", {"sorvane"}, "sorvane", {"wsorvane", "pyrite.red"}, windowed_mains::Wsorvane, "pyrite.red",
       {"field 1002 Edited title", "menu 40005", "file pyrite.red"}, {"menu 40007", "answer no"}, {"answer yes"}},
      {"pardune", {"pardune"}, "pardune", {"pardune"}, windowed_mains::Pardune, "pbso4.qkd",
       {"menu 40002", "file pbso4.qkd", "field 1002 Edited title", "menu 40003"}, {"menu 40008", "answer no"}},
      {"vantorel", {"vantorel"}, "vantorel", {"vantorel", "spinel_bonds.vtl"}, windowed_mains::Vantorel,
       "spinel_bonds.vtl", {"tool 40108", "colour 0 0 255", "menu 40004"}, {"menu 40007", "answer no"}},
  };
}

// Save over a file of mode 444 in a folder that may be written: the question names the file
// and says it is read-only, No preselected; No writes nothing and says so, in every editor.
TEST(Window_Rules_Qt, EachEditorAsksBeforeItsSaveReplacesAReadOnlyFile) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  for (const Window_Case& e : Editors()) {
    SCOPED_TRACE(e.Name);
    const Scratch scratch(std::string("read_only_") + e.Name, e.Inputs, e.Start);
    fs::permissions(e.File, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string original = Read_All(e.File);
    const std::string png = Screenshot(std::string("window_rules_") + e.Name + "_read_only.png");
    std::vector<std::string> then = {"answer no", "answer ok"};
    then.insert(then.end(), e.End.begin(), e.End.end());
    std::vector<std::string> user = e.User;
    user.insert(user.end(), e.Own_File_Question.begin(), e.Own_File_Question.end());
    const kit_qt_test::Box_Shot shot = Shoot(e.Main, e.Arguments, user, " is read-only: its owner", png, then);
    EXPECT_EQ(shot.Fault, "");
    EXPECT_NE(shot.Text.find(e.File), std::string::npos) << shot.Text;
    EXPECT_EQ(shot.Title, e.Name);
    EXPECT_TRUE(fs::exists(png));
    EXPECT_EQ(Read_All(e.File), original);
    EXPECT_EQ(fs::status(e.File).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
}

// A SHELX import of a CIF says what is wrong with the file, and opens no template.
TEST(Window_Rules_Qt, ASHELXImportOfAnotherKindOfFileSaysWhatIsWrongWithIt) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const Scratch scratch("shelx", {"pbso4_xray", "builder/nacl.cif"}, "pbso4_xray");
  const std::string png = Screenshot("window_rules_pelquin_shelx_refused.png");
  const kit_qt_test::Box_Shot shot =
      Shoot(windowed_mains::Pelquin, {"pelquin", "pbso4.pcr"}, {"menu 40017", "file nacl.cif"},
            "cannot be read as a SHELX file", png, {"answer ok", "menu 40005"});
  EXPECT_EQ(shot.Fault, "");
  EXPECT_NE(shot.Text.find("nacl.cif cannot be read as a SHELX file: it gives no cell (no CELL instruction)"),
            std::string::npos)
      << shot.Text;
  EXPECT_TRUE(fs::exists(png));
}

// Save into a folder that may not be written, the file itself writable: the message names the
// file, the folder as what may not be written, and why.
TEST(Window_Rules_Qt, ASaveIntoAFolderThatMayNotBeWrittenNamesTheFolder) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  for (const Window_Case& e : Editors()) {
    const std::string name = e.Name;
    if (name != "pelquin" && name != "mirandel" && name != "gtessivar") continue;
    SCOPED_TRACE(e.Name);
    const Scratch scratch(std::string("folder_") + e.Name, e.Inputs, e.Start);
    const output_fault_test::Unwritable_Folder unwritable(scratch.Start());
    if (!unwritable.Made()) GTEST_SKIP() << "no folder can be made unwritable here";
    const std::string png = Screenshot(std::string("window_rules_") + e.Name + "_folder_message.png");
    std::vector<std::string> then = {"answer ok"};
    then.insert(then.end(), e.End.begin(), e.End.end());
    const kit_qt_test::Box_Shot shot = Shoot(e.Main, e.Arguments, e.User, "may not be written", png, then);
    EXPECT_EQ(shot.Fault, "");
    EXPECT_NE(shot.Text.find(e.File + " (its folder " + scratch.Start().string() + " may not be written: "),
              std::string::npos)
        << shot.Text;
    EXPECT_TRUE(fs::exists(png));
  }
}

// gtessivar started on its file in A, the form's Working Directory moved by Browse... to B,
// which holds another project's file of the same name: Save asks once, naming B's file, No
// preselected; No leaves both files as they were.
TEST(Window_Rules_Qt, AFormMovedToAnotherFolderAsksOnceBeforeItReplacesAFileThere) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const Scratch scratch("moved_folder", {"tessivar"}, "tessivar");
  const fs::path b = scratch.Start().parent_path() / "b";
  fs::create_directories(b);
  std::ofstream(b / "pnma_4c_k0.smb") << "another project's\n";
  const std::string original = Read_All("pnma_4c_k0.smb");
  const std::string png = Screenshot("window_rules_gtessivar_moved_folder_question.png");
  const kit_qt_test::Box_Shot shot =
      Shoot(windowed_mains::Gtessivar, {"gtessivar", "pnma_4c_k0.smb"},
            {"field 1004 Edited title", "button 1023", "folder " + b.string(), "menu 40008"},
            (b / "pnma_4c_k0.smb").string() + " exists already", png,
            {"answer no", "answer ok", "menu 40004", "answer no"});
  EXPECT_EQ(shot.Fault, "");
  EXPECT_NE(shot.Text.find("Replace it?"), std::string::npos) << shot.Text;
  EXPECT_EQ(shot.Title, "gtessivar");
  EXPECT_TRUE(fs::exists(png));
  EXPECT_EQ(Read_All(b / "pnma_4c_k0.smb"), "another project's\n");
  EXPECT_EQ(Read_All(scratch.Start() / "pnma_4c_k0.smb"), original);
}

// wsorvane started on its file in A while the toolbar's settings keep B, which holds a file of
// the same name: Exit over an edit asks once, to save it; Yes, the selector offering the
// model's own file, and the edit is in A's file with no other question; B's is left alone.
TEST(Window_Rules_Qt, AnExitOverAnEditAsksOnceAndSavesTheModelsOwnFile) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const Scratch scratch("run_question", {"sorvane"}, "sorvane");
  const fs::path b = scratch.Start().parent_path() / "b";
  fs::create_directories(b);
  fs::copy(scratch.Start() / "pyrite.red", b / "pyrite.red");
  const std::string kept = Read_All(b / "pyrite.red");
  const fs::path home = scratch.Start().parent_path() / "home";
  fs::create_directories(home / ".kst");
  std::ofstream(home / ".kst" / "qtk.set") << "  LastDirectory = " << b.string() << "\n";
  const std::string png = Screenshot("window_rules_wsorvane_exit_question.png");
  const kit_qt_test::Box_Shot shot =
      Shoot(windowed_mains::Wsorvane, {"wsorvane", "pyrite.red"}, {"field 1002 Edited title", "menu 40007"},
            "Do you want to save the last modifications?", png, {"answer yes", "file pyrite.red"});
  EXPECT_EQ(shot.Fault, "");
  EXPECT_EQ(shot.Title, "wsorvane");
  EXPECT_TRUE(fs::exists(png));
  EXPECT_NE(Read_All(scratch.Start() / "pyrite.red").find("Edited title"), std::string::npos);
  EXPECT_EQ(Read_All(b / "pyrite.red"), kept);
}

/// The windows that write a file under a name the user did not give (one the program makes,
/// or one its dialog shows), the file of an earlier session laid beside their inputs.
std::vector<Window_Case> Made_Name_Cases() {
  return {
      {"kestbar_builder", {"pyrite_single_crystal_neutron", "builder/nacl.cif"}, "pyrite_single_crystal_neutron",
       {"kestbar", "pyrite.pcr"}, windowed_mains::Kestbar, "nacl.tvpcr",
       {"menu 40132", "field 1056 nacl.cif", "button 1108"}, {"button 2", "menu 40009"}},
      {"zorvek_peaks", {"zorvek"}, "zorvek", {"zorvek", "pbso4.dat"}, windowed_mains::Zorvek, "peak.aps",
       {"answer ok", "radio 1010", "button 1", "menu 40096", "menu 40092", "button 1"}, {"menu 40005"}},
      {"wks2k_series", {"pbso4_xray"}, "pbso4_xray",
       {"wks2k", "seq", "pbso4", "pb.dat", "1", "1", "y", "n", "n", "n", "n"}, windowed_mains::Wks2k,
       "pbso4_init_save.pcr", {}, {"menu 40004"}},
      {"pardune_pattern", {"pardune"}, "pardune", {"pardune"}, windowed_mains::Pardune, "nacl_parvox.xy",
       {"menu 40002", "file nacl.cif", "menu 40009"}, {"menu 40008"}},
      {"mirandel_import", {"mirandel"}, "mirandel", {"mirandel"}, windowed_mains::Mirandel, "acentric_density.bin",
       {"menu 40026", "file acentric_density.map"}, {"menu 40024"}},
      {"pelquin_resolution", {"pbso4_xray"}, "pbso4_xray", {"pelquin"}, windowed_mains::Pelquin, "cw.irf",
       {"menu 40045", "field 1460 cw", "field 1488 1", "button 1458"}, {"button 1486", "menu 40005"}},
  };
}

// A file of a name the user did not give, there from an earlier session: the window asks before
// it replaces it, naming it, in a box titled with the program's name, No preselected; No leaves
// it as it was.
TEST(Window_Rules_Qt, EachWindowAsksBeforeItReplacesAFileOfANameTheUserDidNotGive) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  for (const Window_Case& c : Made_Name_Cases()) {
    SCOPED_TRACE(c.Name);
    const Scratch scratch(c.Name, c.Inputs, c.Start);
    std::ofstream(c.File) << "of an earlier session\n";
    const std::string png = Screenshot(std::string("window_rules_") + c.Name + "_question.png");
    std::vector<std::string> then = {"answer no", "answer ok"};
    then.insert(then.end(), c.End.begin(), c.End.end());
    const kit_qt_test::Box_Shot shot = Shoot(c.Main, c.Arguments, c.User, c.File + " exists already", png, then);
    EXPECT_EQ(shot.Fault, "");
    EXPECT_NE(shot.Text.find("Replace it?"), std::string::npos) << shot.Text;
    EXPECT_EQ(shot.Title, c.Arguments.front());
    EXPECT_TRUE(fs::exists(png));
    EXPECT_EQ(Read_All(c.File), "of an earlier session\n");
  }
}

}  // namespace
