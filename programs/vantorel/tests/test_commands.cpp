// The viewer's menu and toolbar commands on the headless backend: file commands, picture
// export, colours, toggles, the moment list, end to end on the files that ks2k writes for
// the spinel and MnO examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "kit/graphics.hpp"
#include "kit/headless.hpp"
#include "kit/menus.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/vantorel/shell.hpp"
#include "programs/vantorel/tests/viewer_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using vt::Vec3;

std::string Read_All(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Viewer_Commands, ExportNamesKeepOnlyBmpJpgAndPng) {
  const std::pair<const char*, const char*> cases[] = {
      {"pic", "pic.jpg"},           {"pic.jpeg", "pic.jpg"},          {"pic.tif", "pic.jpg"},
      {"pic.Png", "pic.Png"},       {"pic.bmp", "pic.bmp"},           {"out/pic.JPG", "out/pic.JPG"},
      // The extension is that of the file's own name, not of a folder on its path.
      {"run.v2/pic", "run.v2/pic.jpg"}, {"run.v2/pic.png", "run.v2/pic.png"}, {"a.pngx", "a.jpg"}};
  for (const auto& [chosen, name] : cases) EXPECT_EQ(vt::Export_Name(chosen), name) << chosen;
}

TEST(Viewer_Commands, ThePictureIsProposedUnderTheStructuresNameAsAPicture) {
  EXPECT_EQ(vt::Export_Proposal("/data/spinel1.vtl"), "/data/spinel1.jpg");
  EXPECT_EQ(vt::Export_Proposal("run.v2/mno"), "run.v2/mno.jpg");
  EXPECT_EQ(vt::Export_Proposal("  "), "");
}

/// A temporary folder with an example refined by ks2k; the viewer runs on its files.
class Example_Run : public ::testing::Test {
 protected:
  static fs::path Run(const std::string& example, const std::string& job, const std::vector<std::string>& files) {
    const fs::path dir = fs::temp_directory_path() / ("vantorel_" + job + "_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const std::string& f : files)
      fs::copy_file(fs::path(VT_EXAMPLES_DIR) / example / f, dir / f, fs::copy_options::overwrite_existing);
    const std::string command = "cd \"" + dir.string() + "\" && \"" + KS2K_EXE + "\" " + job + " > ks2k.out 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return dir;
  }
  /// Starts the viewer on `file` with the script; the caller plays it with Play.
  std::unique_ptr<vt::Shell_Type> Start(const fs::path& file, std::vector<std::string> script) {
    kit::Start_Kit(kit::Headless_Backend(std::move(script), "commands.script"), {"vantorel", file.string()});
    kit::Use_Resources(vt::Viewer_Resources());
    auto s = std::make_unique<vt::Shell_Type>();
    s->Splash_Milliseconds = 0;
    EXPECT_TRUE(vt::Start_Viewer(*s));
    return s;
  }
  /// Plays `n` events of the script (the answers of boxes and selectors go with their event).
  void Play(vt::Shell_Type& s, int n) {
    for (int k = 0; k < n; ++k) {
      kit::Message_Type m;
      kit::Wait_Message(m);
      vt::Handle_Message(s, m);
    }
  }
  void TearDown() override { kit::Close_Kit(); }
};

class Spinel_Commands : public Example_Run {
 protected:
  static void SetUpTestSuite() { dir_ = Run("spinel_tof_neutron", "spinel", {"spinel.pcr", "spinel.dat"}); }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  static fs::path dir_;
};
fs::path Spinel_Commands::dir_;

TEST_F(Spinel_Commands, RulesAndBackgroundAreSavedReloadedAndThePictureIsTheFrame) {
  const fs::path file = dir_ / "spinel_edit.vtl";
  fs::copy_file(dir_ / "spinel1.vtl", file, fs::copy_options::overwrite_existing);
  auto s = Start(file, {"menu 40016", "option 1139 1", "field 1168 Al", "field 1169 O", "field 1150 2.2",
                        "button 1142 112", "option 1139 2", "field 1168 Mg", "field 1169 O", "field 1150 2.2",
                        "button 1142 112", "tool 40108", "colour 255 255 255", "tool 40119", "tool 40118", "answer yes",
                        "menu 40028", "file " + (dir_ / "spinel_picture.Png").string(), "tool 40101",
                        "colour 0 128 255"});
  vt::Viewer_Type& m = s->Model;
  // Two bond rules added in the bonds dialog, then the polyhedra on them (the viewer has no
  // command that adds them: they come with POLY lines).
  Play(*s, 11);
  ASSERT_EQ(m.Bonds.Rules.size(), 2u);
  EXPECT_TRUE(m.Bonds.Rules[0].By_Species);
  EXPECT_EQ(vt_test::Trim(m.Bonds.Rules[1].First_Name), "Mg");
  EXPECT_EQ(vt::Add_Poly_Set(m, "Al", false, vt::Rgba{0, 0.8f, 0, 0.5f}), "");
  EXPECT_EQ(vt::Add_Poly_Set(m, "Mg", false, vt::Rgba{0, 0, 0.8f, 0.5f}), "");
  Play(*s, 1);
  // White from the chooser is white: 255 / 255.
  EXPECT_EQ(m.View.Background_Colour, (vt::Rgba{1.0f, 1.0f, 1.0f, 1.0f}));
  Play(*s, 1);  // save
  const std::string saved = Read_All(file);
  EXPECT_NE(saved.find("BKG  1.000  1.000  1.000  1.000\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("CONN Al        O          0.000 2.200 RADIUS 1.000"), std::string::npos) << saved;
  EXPECT_NE(saved.find("POLY Al         COLOR 0.000 0.800 0.000 0.500"), std::string::npos) << saved;
  m.View.Background_Colour = {0, 0, 0, 1};
  Play(*s, 1);  // reload, over the edit: Yes lets it go
  EXPECT_EQ(m.View.Background_Colour, (vt::Rgba{1.0f, 1.0f, 1.0f, 1.0f}));
  ASSERT_EQ(m.Bonds.Rules.size(), 2u);
  ASSERT_EQ(m.Polyhedra.Sets.size(), 2u);
  EXPECT_EQ(m.Polyhedra.Sets[0].Polyhedra.at(0).Centres.size(), 16u);  // Al octahedra
  EXPECT_EQ(m.Polyhedra.Sets[1].Polyhedra.at(0).Centres.size(), 8u);   // Mg tetrahedra
  Play(*s, 1);  // export: the name keeps its extension, the structure file stays
  EXPECT_EQ(s->Structure_File_Name, file.string());
  const fs::path written = dir_ / "spinel_picture.Png";
  ASSERT_TRUE(fs::exists(written));
  ASSERT_TRUE(kit::Make_GL_Current(s->Gl_View));
  vt::Draw_Scene(m);
  const std::vector<uint8_t> frame = kit::Image_Png(kit::Read_GL_Frame(), 600);
  const std::string bytes = Read_All(written);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), frame);
  Play(*s, 1);  // cell colour: components / 255
  ASSERT_TRUE(m.Frame.View_Cell);
  EXPECT_EQ(m.Frame.View_Cell->Colour, (vt::Rgba{0.0f, 128.0f / 255.0f, 1.0f, 1.0f}));
  vt::End_Viewer(*s);
}

// The export writes a picture: the question before replacing a file is asked of that
// picture, never of the structure file chosen as its name.
TEST_F(Spinel_Commands, TheExportAsksAboutThePictureItWritesNotTheStructureFile) {
  const fs::path file = dir_ / "spinel_export.vtl", picture = dir_ / "spinel_export.jpg";
  fs::copy_file(dir_ / "spinel1.vtl", file, fs::copy_options::overwrite_existing);
  std::ofstream(picture) << "old picture";
  auto s = Start(file, {"menu 40028", "file " + file.string(), "answer no", "menu 40028", "file " + file.string(),
                        "answer yes"});
  Play(*s, 1);
  EXPECT_EQ(Read_All(picture), "old picture");
  Play(*s, 1);
  EXPECT_NE(Read_All(picture), "old picture");
  const std::string before = Read_All(dir_ / "spinel1.vtl");
  EXPECT_EQ(Read_All(file), before);
  std::vector<std::string> boxes;
  for (const std::string& l : kit::Headless_Record())
    if (l.rfind("box ", 0) == 0) boxes.push_back(l);
  EXPECT_EQ(boxes, (std::vector<std::string>{
                       "box question|Save Graphic Plot|" + picture.string() + " exists already. Replace it? -> no",
                       "box question|Save Graphic Plot|" + picture.string() + " exists already. Replace it? -> yes"}));
  vt::End_Viewer(*s);
}

// Close asks only over an edit: without one it empties the scene at once and writes nothing.
TEST_F(Spinel_Commands, CloseAnsweredNoEmptiesTheSceneAndReloadRestoresIt) {
  auto s = Start(dir_ / "spinel1.vtl",
                 {"menu 40006", "tool 40118", "tool 40108", "colour 0 0 0", "menu 40006", "answer no", "tool 40118",
                  "tool 40108", "colour 0 0 255", "menu 40006", "answer yes", "tool 40103", "tool 40107", "tool 40104",
                  "tool 40105", "tool 40102"});
  vt::Viewer_Type& m = s->Model;
  const std::string before = Read_All(dir_ / "spinel1.vtl");
  ASSERT_EQ(m.Atoms.Objects.size(), 3u);
  Play(*s, 1);  // unedited: no question
  EXPECT_TRUE(m.Atoms.Objects.empty());
  EXPECT_EQ(m.Frame.View_Space_Group->Multiplicity, 1);
  EXPECT_TRUE(m.Frame.View_Cell);  // the cell stays
  EXPECT_EQ(Read_All(dir_ / "spinel1.vtl"), before);
  Play(*s, 1);
  EXPECT_EQ(m.Atoms.Objects.size(), 3u);
  Play(*s, 2);  // a black background, then No: emptied, the file as it was
  EXPECT_TRUE(m.Atoms.Objects.empty());
  EXPECT_EQ(Read_All(dir_ / "spinel1.vtl"), before);
  Play(*s, 1);
  EXPECT_EQ(m.Atoms.Objects.size(), 3u);
  Play(*s, 2);  // a blue background, then Yes: saved, then emptied
  EXPECT_TRUE(m.Atoms.Objects.empty());
  EXPECT_NE(Read_All(dir_ / "spinel1.vtl").find("ATOM Mg"), std::string::npos);
  EXPECT_NE(Read_All(dir_ / "spinel1.vtl").find("BKG  0.000  0.000  1.000"), std::string::npos);
  std::vector<std::string> boxes;
  for (const std::string& l : kit::Headless_Record())
    if (l.rfind("box ", 0) == 0) boxes.push_back(l);
  EXPECT_EQ(boxes, (std::vector<std::string>{"box question|vantorel|Do you want to save the last modifications? -> no",
                                             "box question|vantorel|Do you want to save the last modifications? -> yes"}));
  Play(*s, 1);
  EXPECT_TRUE(m.Frame.View_Cell->Hidden);
  Play(*s, 1);
  EXPECT_TRUE(m.Frame.View_Axes->Hidden);
  Play(*s, 1);
  EXPECT_FALSE(m.Frame.View_Cell->Hidden);
  EXPECT_FALSE(m.Frame.View_Cell->Multiple);
  Play(*s, 1);
  EXPECT_FALSE(m.Frame.View_Axes->Hidden);
  Play(*s, 1);
  EXPECT_TRUE(m.Frame.View_Cell->Multiple);
  vt::End_Viewer(*s);
  // The answered save wrote the file the reload read: restore the pinned one for the others.
  std::ofstream(dir_ / "spinel1.vtl", std::ios::binary) << before;
}

TEST_F(Example_Run, CommandsWithoutAStructureDoNothingAndSaveAsksForAName) {
  const fs::path dir = fs::temp_directory_path() / ("vantorel_blank_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path named = dir / "new.vtl";
  kit::Start_Kit(kit::Headless_Backend({"tool 40101", "tool 40103", "menu 40006", "tool 40118", "tool 40121",
                                        "tool 40119", "file " + named.string(), "tool 40111", "menu 40002"},
                                       "blank.script"),
                 {"vantorel"});
  kit::Use_Resources(vt::Viewer_Resources());
  auto s = std::make_unique<vt::Shell_Type>();
  s->Splash_Milliseconds = 0;
  ASSERT_TRUE(vt::Start_Viewer(*s));
  Play(*s, 5);  // nothing to colour, hide, close, reload or edit: no box, no selector
  EXPECT_FALSE(s->Model.Frame.View_Cell);
  EXPECT_FALSE(s->Editor_Open);
  Play(*s, 1);  // Save with no name: the save selector
  EXPECT_EQ(s->Structure_File_Name, named.string());
  EXPECT_NE(Read_All(named).find("BKG"), std::string::npos);
  Play(*s, 2);
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  vt::End_Viewer(*s);
  fs::remove_all(dir);
}

TEST_F(Spinel_Commands, TheEditedFileIsNotWrittenOver) {
  const fs::path file = dir_ / "spinel_editor.vtl";
  fs::copy_file(dir_ / "spinel1.vtl", file, fs::copy_options::overwrite_existing);
  auto s = Start(file, {"tool 40121", "tool 40121", "tool 40119", "answer ok"});
  Play(*s, 2);  // a second Edit opens no second editor
  EXPECT_TRUE(s->Editor_Open);
  EXPECT_EQ(s->Child_Windows.size(), 1u);
  EXPECT_EQ(kit::Window_Title(s->Editor_Window), "Edition of file: " + file.string());
  s->Model.View.Background_Colour = {0, 0, 0, 1};
  Play(*s, 1);
  EXPECT_EQ(Read_All(file), Read_All(dir_ / "spinel1.vtl"));
  bool told = false;
  for (const std::string& r : kit::Headless_Record())
    told = told || r.find("The file is being edited! Please close the file before saving!") != std::string::npos;
  EXPECT_TRUE(told);
  vt::End_Viewer(*s);
}

// ---- Edits, refused files, dialogs and the display entries ----

/// The spinel example with its polyhedra, copied into a folder of its own for each test.
class Viewer_Edits : public Example_Run {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vantorel_edits_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    file_ = dir_ / "spinel.vtl";
    fs::copy_file(fs::path(VT_EXAMPLES_DIR) / "vantorel" / "spinel_polyhedra.vtl", file_,
                  fs::copy_options::overwrite_existing);
    before_ = Read_All(file_);
  }
  void TearDown() override {
    Example_Run::TearDown();
    fs::remove_all(dir_);
  }
  /// Plays the script to its end or to the end of the program.
  void Play_All(vt::Shell_Type& s) {
    while (s.Running && kit::Headless_Lines_Left() > 0) Play(s, 1);
  }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const std::string& l : kit::Headless_Record())
      if (l.rfind("box ", 0) == 0) boxes.push_back(l);
    return boxes;
  }
  /// The cell's a set to 9 in the Lattice parameters dialog.
  const std::vector<std::string> Edit = {"menu 40021", "field 1029 9.0", "button 1 105"};
  const std::string Question = "box question|vantorel|Do you want to save the last modifications? -> ";
  fs::path dir_, file_;
  std::string before_;
};

TEST_F(Viewer_Edits, ExitAndTheWindowsCloseBoxAskBeforeTheyDropAnEdit) {
  struct Case {
    const char* What;
    std::vector<std::string> Script;  // after the edit, when `edited`
    bool Edited;
    std::vector<std::string> Boxes;
    bool Saved;
    bool Ended = true;
  };
  const Case cases[] = {
      {"Exit answered No", {"menu 40007", "answer no"}, true, {Question + "no"}, false},
      {"Exit answered Yes", {"menu 40007", "answer yes"}, true, {Question + "yes"}, true},
      {"Exit answered Cancel", {"menu 40007", "answer cancel"}, true, {Question + "cancel"}, false, false},
      {"the close box answered No", {"window 0", "close", "answer no"}, true, {Question + "no"}, false},
      {"the close box answered Yes", {"window 0", "close", "answer yes"}, true, {Question + "yes"}, true},
      {"the close box answered Cancel", {"window 0", "close", "answer cancel"}, true, {Question + "cancel"}, false, false},
      // Turned, zoomed and redrawn only: nothing to ask.
      {"Exit after a drag", {"press 1 0.5 0.5", "move 0.6 0.4", "release 1 0.6 0.4", "expose", "menu 40007"}, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fs::copy_file(fs::path(VT_EXAMPLES_DIR) / "vantorel" / "spinel_polyhedra.vtl", file_,
                  fs::copy_options::overwrite_existing);
    std::vector<std::string> script = c.Edited ? Edit : std::vector<std::string>{};
    script.insert(script.end(), c.Script.begin(), c.Script.end());
    auto s = Start(file_, script);
    Play_All(*s);
    EXPECT_EQ(s->Running, !c.Ended);
    EXPECT_EQ(kit::Headless_Lines_Left(), 0);
    EXPECT_EQ(Boxes(), c.Boxes);
    // Cancel keeps the window with its edit.
    if (!c.Ended) {
      EXPECT_TRUE(vt::Unsaved_Edits(*s));
    }
    const std::string now = Read_All(file_);
    if (c.Saved) {
      EXPECT_NE(now.find("CELL     9.0000    8.0832    8.0832"), std::string::npos) << now;
      EXPECT_NE(now.find("POLY Al"), std::string::npos) << now;
    } else {
      EXPECT_EQ(now, before_);
    }
    kit::Close_Kit();
  }
}

// Every file the suite ships is shown without an edit to ask about, however it is looked at.
TEST_F(Viewer_Edits, AFileOnlyLookedAtHoldsNoEdit) {
  const std::vector<fs::path> files = vt_test::Suite_Viewer_Files();
  ASSERT_GE(files.size(), 10u);
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.string());
    auto s = Start(f, {"press 1 0.5 0.5", "move 0.7 0.3", "release 1 0.7 0.3", "radio 1003", "press 1 0.5 0.5",
                       "move 0.5 0.6", "release 1 0.5 0.6", "resize 700 600", "expose", "tool 40118"});
    EXPECT_FALSE(vt::Unsaved_Edits(*s));
    Play_All(*s);
    EXPECT_FALSE(vt::Unsaved_Edits(*s));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    kit::Close_Kit();
  }
}

// Open, Reload and New ask over an edit; an Open refused keeps the structure shown and its
// file; New leaves an empty structure without a name, which Save asks for.
TEST_F(Viewer_Edits, OpenReloadAndNewAskOverAnEditAndARefusedOpenKeepsTheStructure) {
  const std::string cif = (fs::path(ORVL_SOURCE_DIR) / "examples" / "builder" / "nacl.cif").string();
  std::vector<std::string> script = Edit;
  script.insert(script.end(), {"menu 40003", "answer no", "file " + cif, "answer ok", "tool 40118", "answer yes",
                               "menu 40021", "field 1029 9.5", "button 1 105", "menu 40002", "answer no"});
  auto s = Start(file_, script);
  Play(*s, 3);
  EXPECT_TRUE(vt::Unsaved_Edits(*s));
  Play(*s, 1);  // Open over the edit: No, then the CIF chosen is refused
  EXPECT_EQ(s->Structure_File_Name, file_.string());
  EXPECT_EQ(s->Model.Atoms.Objects.size(), 3u);
  EXPECT_EQ(s->Model.Polyhedra.Sets.size(), 2u);
  EXPECT_FLOAT_EQ(s->Model.Frame.View_Cell->a, 9.0f);
  EXPECT_TRUE(vt::Unsaved_Edits(*s));
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], Question + "no");
  EXPECT_EQ(boxes[1], "box stop|Error Message|" + cif +
                          ", line 1: \"data_NaCl\" is CIF, which the viewer does not read: the viewer reads "
                          "structure-viewer files (.vtl) and QKD files (.qkd) -> ok");
  Play(*s, 1);  // Reload over the edit, answered Yes (the edit let go): the file again
  EXPECT_FLOAT_EQ(s->Model.Frame.View_Cell->a, 8.083154f);
  EXPECT_FALSE(vt::Unsaved_Edits(*s));
  Play(*s, 4);  // another edit, then New answered No
  EXPECT_TRUE(s->Model.Atoms.Objects.empty());
  EXPECT_TRUE(s->Model.Polyhedra.Sets.empty());
  EXPECT_EQ(s->Structure_File_Name, "");
  EXPECT_FALSE(vt::Unsaved_Edits(*s));
  EXPECT_EQ(Boxes().size(), 4u);
  EXPECT_EQ(Read_All(file_), before_);
  vt::End_Viewer(*s);
}

// Escape and the close box of each modeless dialog end it as its Cancel does.
TEST_F(Viewer_Edits, EveryDialogEndsOnEscapeOrItsCloseBox) {
  const std::pair<int32_t, int32_t> dialogs[] = {
      {vt::Cmd_Symmetry, vt::Dialog_Symmetry},   {vt::Cmd_Lattice, vt::Dialog_Cell},
      {vt::Cmd_Atoms, vt::Dialog_Atoms},         {vt::Cmd_Bonds, vt::Dialog_Bonds},
      {vt::Cmd_K_Vectors, vt::Dialog_K_Vectors}, {vt::Cmd_Magnetic_Operators, vt::Dialog_Magnetic_Operators},
      {vt::Cmd_Box, vt::Dialog_Box},             {vt::Cmd_Axes, vt::Dialog_Axes},
      {vt::Cmd_Graphics, vt::Dialog_Graphics},   {vt::Cmd_Lamp, vt::Dialog_Lamp},
      {vt::Cmd_Moment_Settings, vt::Dialog_Moment}};
  std::vector<std::string> script;
  for (const auto& [command, dialog] : dialogs)
    script.insert(script.end(), {"menu " + std::to_string(command), "window " + std::to_string(dialog), "close"});
  auto s = Start(file_, script);
  for (const auto& [command, dialog] : dialogs) {
    SCOPED_TRACE(dialog);
    Play(*s, 1);
    EXPECT_TRUE(kit::Dialog_Shown(dialog));
    Play(*s, 1);
    EXPECT_FALSE(kit::Dialog_Shown(dialog));
    EXPECT_TRUE(s->Running);
  }
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  vt::End_Viewer(*s);
}

// Polyhedra and Magnetic atoms show and hide their objects, greyed without any.
TEST_F(Viewer_Edits, ThePolyhedraAndMagneticAtomEntriesShowAndHideThem) {
  auto s = Start(file_, {"menu 40018", "menu 40018"});
  EXPECT_FALSE(kit::Item_Greyed(vt::Cmd_Polyhedra));
  EXPECT_TRUE(kit::Item_Checked(vt::Cmd_Polyhedra));
  EXPECT_TRUE(kit::Item_Greyed(vt::Cmd_Magnetic_Atoms));
  Play(*s, 1);
  for (const vt::Poly_Set_Type& set : s->Model.Polyhedra.Sets) EXPECT_TRUE(set.Hidden);
  EXPECT_FALSE(kit::Item_Checked(vt::Cmd_Polyhedra));
  Play(*s, 1);
  for (const vt::Poly_Set_Type& set : s->Model.Polyhedra.Sets) EXPECT_FALSE(set.Hidden);
  EXPECT_TRUE(kit::Item_Checked(vt::Cmd_Polyhedra));
  vt::End_Viewer(*s);
  kit::Close_Kit();

  s = Start(fs::path(VT_EXAMPLES_DIR) / "vantorel" / "mno_moments.vtl", {"menu 40020", "menu 40020"});
  EXPECT_TRUE(kit::Item_Greyed(vt::Cmd_Polyhedra));
  EXPECT_FALSE(kit::Item_Greyed(vt::Cmd_Magnetic_Atoms));
  EXPECT_TRUE(kit::Item_Checked(vt::Cmd_Magnetic_Atoms));
  Play(*s, 1);
  ASSERT_EQ(s->Model.Magnetic_Atoms.Objects.size(), 1u);
  EXPECT_TRUE(s->Model.Magnetic_Atoms.Objects[0].Hidden);
  EXPECT_FALSE(kit::Item_Checked(vt::Cmd_Magnetic_Atoms));
  Play(*s, 1);
  EXPECT_FALSE(s->Model.Magnetic_Atoms.Objects[0].Hidden);
  vt::End_Viewer(*s);
}

// List magnetic moments shows the list in a viewer of its own and writes no file: a temp.dat
// of the user's stays as it was, and the working folder holds no other file; nothing is asked.
TEST_F(Viewer_Edits, TheMomentListIsShownWithoutAFileInTheWorkingFolder) {
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  std::ofstream(dir_ / "temp.dat") << "the user's notes\n";
  const auto files = [this] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string() + ":" + Read_All(e.path()));
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = files();
  auto s = Start(file_, {"menu 40017", "menu 40017"});
  Play(*s, 1);
  Play(*s, 1);
  EXPECT_EQ(files(), before);
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  ASSERT_EQ(s->Child_Windows.size(), 2u);
  for (const int32_t w : s->Child_Windows) {
    EXPECT_EQ(kit::Window_Title(w), "Vantorel Magnetic list");
    EXPECT_EQ(kit::Window_Text(w), "No moments found\n");
  }
  vt::End_Viewer(*s);
  fs::current_path(cwd);
}

// One tour of the menus on the spinel example: each entry runs what it names.
TEST_F(Viewer_Edits, EveryMenuEntryRunsWhatItNames) {
  ::unsetenv("KESTRANE");
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  struct Step {
    std::vector<std::string> Lines;
    std::function<bool(const vt::Shell_Type&)> Done;
  };
  const auto shown = [](int32_t dialog) { return [dialog](const vt::Shell_Type&) { return kit::Dialog_Shown(dialog); }; };
  const auto recorded = [](const std::string& line) {
    return [line](const vt::Shell_Type&) {
      const auto& r = kit::Headless_Record();
      return std::find(r.begin(), r.end(), line) != r.end();
    };
  };
  const std::vector<Step> steps = {
      {{"menu 40013"}, shown(vt::Dialog_Symmetry)},
      {{"menu 40021"}, shown(vt::Dialog_Cell)},
      {{"menu 40015"}, shown(vt::Dialog_Atoms)},
      {{"menu 40016"}, shown(vt::Dialog_Bonds)},
      {{"menu 40018"}, [](const vt::Shell_Type& s) { return !vt::Any_Poly_Set_Shown(s.Model); }},
      {{"menu 40012"}, shown(vt::Dialog_K_Vectors)},
      {{"menu 40019"}, shown(vt::Dialog_Magnetic_Operators)},
      {{"menu 40017"},
       [this](const vt::Shell_Type& s) {
         return !fs::exists(dir_ / "temp.dat") && s.Child_Windows.size() == 1 &&
                kit::Window_Title(s.Child_Windows[0]) == "Vantorel Magnetic list";
       }},
      {{"menu 40029"}, shown(vt::Dialog_Graphics)},
      {{"menu 40026"}, shown(vt::Dialog_Lamp)},
      {{"menu 40025"}, shown(vt::Dialog_Box)},
      {{"menu 40023"}, shown(vt::Dialog_Axes)},
      {{"menu 40014"}, shown(vt::Dialog_Moment)},
      {{"menu 40024", "answer ok"},
       recorded("box information|Information Message|No manual: the variable KESTRANE, which names the folder of the "
                "help files, is not set -> ok")},
      {{"menu 40009", "button 1"}, recorded("dialog 108 shown modal")},
      {{"menu 40028", "file picture.png"}, [this](const vt::Shell_Type&) { return fs::exists(dir_ / "picture.png"); }},
      {{"menu 40004"}, [this](const vt::Shell_Type&) { return Read_All(file_).find("NODISPLAY") != std::string::npos; }},
      {{"menu 40005", "file " + (dir_ / "copy.vtl").string()},
       [this](const vt::Shell_Type& s) { return s.Structure_File_Name == (dir_ / "copy.vtl").string() && fs::exists(dir_ / "copy.vtl"); }},
      {{"menu 40006"}, [](const vt::Shell_Type& s) { return s.Model.Atoms.Objects.empty(); }},
      {{"menu 40003", "file " + file_.string()},
       [this](const vt::Shell_Type& s) { return s.Structure_File_Name == file_.string() && s.Model.Atoms.Objects.size() == 3; }},
      {{"menu 40002"}, [](const vt::Shell_Type& s) { return s.Model.Atoms.Objects.empty() && s.Structure_File_Name.empty(); }},
      {{"menu 40007"}, [](const vt::Shell_Type& s) { return !s.Running; }},
  };
  std::vector<std::string> script;
  for (const Step& step : steps) script.insert(script.end(), step.Lines.begin(), step.Lines.end());
  auto s = Start(file_, script);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Lines.front());
    Play(*s, 1);
    EXPECT_TRUE(step.Done(*s));
  }
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  fs::current_path(cwd);
}

// ---- MnO end to end ----

class Mno_Commands : public Example_Run {
 protected:
  static void SetUpTestSuite() { dir_ = Run("antiferromagnet_mno_neutron", "mno", {"mno.pcr", "mno.dat"}); }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  static fs::path dir_;
};
fs::path Mno_Commands::dir_;

TEST_F(Mno_Commands, EveryMnMomentAlternatesAsKHalfHalfHalfAndTheListShowsIt) {
  ASSERT_TRUE(fs::exists(dir_ / "mno2.vtl"));
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  auto s = Start(dir_ / "mno2.vtl", {"menu 40017", "tool 40114", "tool 40113"});
  const vt::Viewer_Type& m = s->Model;
  ASSERT_EQ(m.Magnetic_Atoms.Objects.size(), 1u);
  const vt::Mag_Atom_Object_Type& mn = m.Magnetic_Atoms.Objects[0];
  ASSERT_EQ(mn.Sites.size(), 4u);  // the four sites of the F lattice
  ASSERT_EQ(mn.Components.size(), 1u);
  const Vec3 r{mn.Components[0].S[0].real(), mn.Components[0].S[1].real(), mn.Components[0].S[2].real()};
  // The moment the numpy transcription gives for the pinned refinement, at every image.
  std::vector<std::vector<std::string>> fixture;
  for (const auto& row : vt_test::Reference_Rows("magnetic_moments.txt"))
    if (row[0] == "mno") fixture.push_back(row);
  ASSERT_EQ(fixture.size(), 14u);
  const float pinned = std::abs(vt_test::Floats(fixture[0][3])[0]);
  EXPECT_NEAR(std::abs(r[0]), pinned, 2e-3f);
  int images = 0;
  auto& model = s->Model;
  const float length = vt::Vector_Length(vt::Direction_Times(vt::Direction_Matrix(model), r));
  for (std::size_t i = 0; i < mn.Sites.size(); ++i)
    for (const auto& n : vt::Site_Translations(model, mn.Sites[i])) {
      const Vec3 mom = vt::Component_Moment(model, mn, mn.Components[0], i, n);
      // The sign of k.r for k = (1/2, 1/2, 1/2): + on one (111) sheet, - on the next.
      const float sum = mn.Sites[i][0] + n[0] + mn.Sites[i][1] + n[1] + mn.Sites[i][2] + n[2];
      const float sign = std::fmod(std::abs(std::round(sum)), 2.0f) == 0.0f ? 1.0f : -1.0f;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(mom[k], sign * r[k], 1e-5f);
      EXPECT_NEAR(vt::Vector_Length(vt::Direction_Times(vt::Direction_Matrix(model), mom)), length, 1e-5f);
      const auto it = std::find_if(fixture.begin(), fixture.end(), [&](const std::vector<std::string>& row) {
        const auto site = vt_test::Floats(row[1]), cell = vt_test::Floats(row[2]);
        return vt_test::Periodic_Difference({site[0], site[1], site[2]}, mn.Sites[i]) < 1e-4f &&
               cell == std::vector<float>{float(n[0]), float(n[1]), float(n[2])};
      });
      ASSERT_NE(it, fixture.end());
      const auto want = vt_test::Floats((*it)[3]);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(mom[k], want[k], 2e-3f);
      ++images;
    }
  EXPECT_EQ(images, 14);
  EXPECT_NEAR(length, 4.611f, 0.05f);  // 4.61(1) Bohr magnetons, as the refinement lists it
  Play(*s, 1);
  // The list, shown in a child window: one total line per image.
  ASSERT_EQ(s->Child_Windows.size(), 1u);
  const std::string list = kit::Window_Text(s->Child_Windows[0]);
  EXPECT_EQ(list.rfind(" Magnetic lattice type : F\n", 0), 0u) << list;
  std::istringstream in(list);
  std::string line;
  int totals = 0, plus = 0;
  std::string last;
  while (std::getline(in, line)) {
    if (line.size() == 92 && line.substr(0, 56) == std::string(56, ' ') && line[60] != '-') {
      const auto v = vt_test::Floats(line);
      ASSERT_EQ(v.size(), 4u);
      EXPECT_NEAR(std::abs(v[0]), std::abs(r[0]), 1e-3f);
      EXPECT_NEAR(v[3], length, 1e-3f);
      plus += v[0] * r[0] > 0;
      ++totals;
    }
  }
  EXPECT_EQ(totals, 14);
  EXPECT_EQ(plus, 7);  // seven images on sheets of one sign, seven on the others
  EXPECT_EQ(s->Child_Windows.size(), 1u);
  EXPECT_EQ(kit::Window_Title(s->Child_Windows[0]), "Vantorel Magnetic list");
  Play(*s, 1);
  EXPECT_TRUE(m.Magnetic_Atoms.Objects[0].Hidden);
  Play(*s, 1);
  EXPECT_FALSE(m.Magnetic_Atoms.Objects[0].Hidden);
  vt::End_Viewer(*s);
  fs::current_path(cwd);
}

}  // namespace
