// The viewer's main program on the headless backend: start-up names, the end-to-end run on
// the spinel file that ks2k writes (orbits as spglib has them, bonds as gemmi finds them, a
// drag turning the view as scipy composes it), continuous reading and the executable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "kit/dialogs.hpp"
#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "library/text/c_numbers.hpp"
#include "programs/vantorel/shell.hpp"
#include "programs/vantorel/tests/viewer_test_support.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Viewer_Shell, StructureNamesFromTheCommandLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"Name", "Name.vtl"},        {"\"x.qkd\"", "x.qkd"},       {"a.vtl.bak", "a.vtl.bak"},
      {"  b.VTL", "b.VTL"},        {"dir.vtl/spinel", "dir.vtl/spinel.vtl"}, {"c.Qkd", "c.Qkd"},
      {"", ""}};
  for (const auto& [argument, name] : cases) EXPECT_EQ(vt::Structure_Name_Of_Argument(argument), name) << argument;
}

/// The program run on `file` in `dir` headless with no one to answer its boxes: whether it
/// ended well, and what it wrote on the console.
bool Run_Unattended(const fs::path& dir, const std::string& file, std::string& out) {
  std::ofstream(dir / "none.script") << "";
  const std::string command = "cd \"" + dir.string() + "\" && KIT_SCRIPT=none.script \"" + VANTOREL_EXE + "\" " +
                              file + " > unattended.out 2>&1 < /dev/null";
  const bool ok = std::system(command.c_str()) == 0;
  std::ifstream in(dir / "unattended.out");
  out.assign(std::istreambuf_iterator<char>(in), {});
  return ok;
}

// A file named whole is taken as named, so that the reader can say what it is, and so is a
// folder; a job name stands for its .vtl file.
TEST(Viewer_Shell, AFileNamedWholeIsTakenAsNamed) {
  const fs::path dir = fs::temp_directory_path() / ("vantorel_names_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const char* f : {"nacl.cif", "job.vtl", "run.v2.vtl", "notes"}) std::ofstream(dir / f) << "x\n";
  fs::create_directories(dir / "adir");
  const std::pair<const char*, const char*> cases[] = {
      {"nacl.cif", "nacl.cif"}, {"missing.cif", "missing.cif"}, {"job", "job.vtl"},
      {"run.v2", "run.v2.vtl"}, {"notes", "notes"},             {"new", "new.vtl"},
      {"adir", "adir"}};
  for (const auto& [argument, name] : cases)
    EXPECT_EQ(vt::Structure_Name_Of_Argument((dir / argument).string()), (dir / name).string()) << argument;
  fs::remove_all(dir);
}

// The program started on a CIF refuses it, naming the file, its line and the files it reads.
TEST(Viewer_Shell, TheProgramStartedOnACifRefusesItSayingWhatItReads) {
  const fs::path dir = fs::temp_directory_path() / ("vantorel_cif_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy_file(fs::path(VT_EXAMPLES_DIR) / "builder" / "nacl.cif", dir / "nacl.cif");
  std::string out;
  EXPECT_FALSE(Run_Unattended(dir, "nacl.cif", out));
  EXPECT_NE(out.find("nacl.cif, line 1: \"data_NaCl\" is CIF, which the viewer does not read: the viewer reads "
                     "structure-viewer files (.vtl) and QKD files (.qkd)"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("nacl.cif.vtl"), std::string::npos) << out;
  fs::remove_all(dir);
}

/// A temporary folder with the spinel example refined by ks2k, and the spinel1.vtl it wrote.
class Spinel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("vantorel_spinel_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    for (const char* f : {"spinel.pcr", "spinel.dat"})
      fs::copy_file(fs::path(VT_EXAMPLES_DIR) / "spinel_tof_neutron" / f, dir_ / f, fs::copy_options::overwrite_existing);
    const std::string command = "cd \"" + dir_.string() + "\" && \"" + KS2K_EXE + "\" spinel > ks2k.out 2>&1";
    status_ = std::system(command.c_str());
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  void SetUp() override {
    ASSERT_EQ(status_, 0);
    ASSERT_TRUE(fs::exists(dir_ / "spinel1.vtl")) << "ks2k wrote no spinel1.vtl";
  }
  /// The file as ks2k wrote it, with the bond rules a user adds to it.
  fs::path With_Bonds() {
    const fs::path p = dir_ / "spinel_bonds.vtl";
    fs::copy_file(dir_ / "spinel1.vtl", p, fs::copy_options::overwrite_existing);
    std::ofstream(p, std::ios::app) << "CONN Al O 0.0 2.2\nCONN Mg O 0.0 2.2\n";
    return p;
  }
  static fs::path dir_;
  static int status_;
};
fs::path Spinel::dir_;
int Spinel::status_ = -1;

std::string Fraction(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.8f", v);
  return text;
}

TEST_F(Spinel, CellAtomsBondsAndADragEndToEnd) {
  // The drag of the pinned scipy composition, in fractions of the viewer's field.
  std::vector<std::string> script;
  std::vector<float> expected_q;
  for (const auto& row : vt_test::Reference_Rows("quaternions.txt")) {
    if (vt_test::Trim(row[0]) != "drag") continue;
    const auto px = vt_test::Floats(row[2]), field = vt_test::Floats(row[1]);
    EXPECT_EQ(field, (std::vector<float>{vt::Picture_Width, vt::Picture_Height}));
    const double w = field[0], h = field[1];
    expected_q = vt_test::Floats(row[3]);
    for (std::size_t k = 0; k + 1 < px.size(); k += 2) {
      const std::string at = Fraction(px[k] / w) + " " + Fraction(1.0 - px[k + 1] / h);
      script.push_back(k == 0 ? "press 1 " + at : "move " + at);
    }
    script.push_back("release 1 " + Fraction(px[px.size() - 2] / w) + " " + Fraction(1.0 - px.back() / h));
  }
  ASSERT_EQ(expected_q.size(), 4u);
  script.push_back("close");
  kit::Start_Kit(kit::Headless_Backend(script, "drag.script"), {"vantorel", With_Bonds().string()});
  kit::Use_Resources(vt::Viewer_Resources());
  auto s = std::make_unique<vt::Shell_Type>();
  s->Splash_Milliseconds = 0;
  vt::Viewer_Main(*s);
  const vt::Viewer_Type& m = s->Model;
  EXPECT_EQ(m.View.Width, vt::Picture_Width);
  EXPECT_EQ(m.View.Height, vt::Picture_Height);

  // The cell holds the orbits spglib gives for 8a, 16d and 32e of F d -3 m (origin 2).
  std::map<std::string, int> spglib;
  for (const auto& row : vt_test::Reference_Rows("orbits.txt"))
    if (vt_test::Trim(row[0]) == "F d -3 m") spglib[vt_test::Trim(row[1]).substr(0, 5)] = std::stoi(row[2]);
  ASSERT_EQ(m.Atoms.Objects.size(), 3u);
  EXPECT_EQ(m.Atoms.Objects[0].Multiplicity, spglib.at("0.125"));
  EXPECT_EQ(m.Atoms.Objects[1].Multiplicity, spglib.at("0.500"));
  EXPECT_EQ(m.Atoms.Objects[2].Multiplicity, spglib.at("0.262"));
  EXPECT_EQ(m.Atoms.Objects[0].Multiplicity + m.Atoms.Objects[1].Multiplicity, 24);
  EXPECT_EQ(m.Atoms.Objects[2].Multiplicity, 32);

  // Each Al has 6 and each Mg 4 oxygen neighbours in the window, as gemmi's search finds.
  std::map<std::string, int> gemmi_count;
  for (const auto& row : vt_test::Reference_Rows("bonds.txt"))
    if (vt_test::Trim(row[0]) == "spinel" && vt_test::Trim(row[2]) == "O") gemmi_count[vt_test::Trim(row[1])] = std::stoi(row[5]);
  ASSERT_EQ(m.Bonds.Rules.size(), 2u);
  for (std::size_t r = 0; r < 2; ++r) {
    const vt::Bond_Rule_Type& rule = m.Bonds.Rules[r];
    const std::string centre = vt_test::Trim(rule.First_Name);
    std::map<std::array<float, 3>, int> per_site;
    for (const auto& g : rule.Groups)
      for (const auto& seg : g.Segments) ++per_site[{seg[0], seg[1], seg[2]}];
    EXPECT_EQ(per_site.size(), centre == "Al" ? 16u : 8u) << centre;
    for (const auto& [site, count] : per_site) EXPECT_EQ(count, gemmi_count.at(centre)) << centre;
  }
  EXPECT_EQ(gemmi_count.at("Al"), 6);
  EXPECT_EQ(gemmi_count.at("Mg"), 4);

  // The drag turned the view as the composed scipy rotations say.
  const vt::Quaternion q = m.View.View_Quaternion;
  const float sign = q[0] * expected_q[0] + q[1] * expected_q[1] + q[2] * expected_q[2] + q[3] * expected_q[3] < 0 ? -1 : 1;
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(q[k], sign * expected_q[k], 1e-4) << k;
  EXPECT_EQ(m.View.Rotation_Matrix, vt::Quat_To_Matrix(q));
  EXPECT_FALSE(s->Dragging);
  EXPECT_EQ(m.Glyphs.Sphere_Subdivisions, 20);  // full detail again after the drag
  EXPECT_GE(s->Frames, 8);
  EXPECT_FALSE(s->Running);
  kit::Close_Kit();
}

TEST_F(Spinel, ZoomDragStaysBoundedAndPanMoves) {
  std::vector<std::string> script = {"radio 1003", "press 1 0.5 0.5"};
  // A long upward drag: each move shrinks the projection by 0.95, down to its bound.
  for (int k = 0; k < 150; ++k) script.push_back("move 0.5 " + Fraction(0.5 + 0.002 * k));
  script.insert(script.end(), {"release 1 0.5 0.5", "radio 1004", "press 1 0.5 0.5", "move 0.6 0.4",
                               "release 1 0.6 0.4", "close"});
  kit::Start_Kit(kit::Headless_Backend(script, "zoom.script"), {"vantorel", (dir_ / "spinel1").string()});
  kit::Use_Resources(vt::Viewer_Resources());
  auto s = std::make_unique<vt::Shell_Type>();
  s->Splash_Milliseconds = 0;
  vt::Viewer_Main(*s);
  EXPECT_EQ(s->Structure_File_Name, (dir_ / "spinel1.vtl").string());
  EXPECT_EQ(s->Model.Atoms.Objects.size(), 3u);
  EXPECT_EQ(s->Mouse_Mode, vt::Mouse_Mode_Kind::Translate);
  EXPECT_EQ(s->Model.View.Zoom_Factor, vt::Zoom_Min);
  // A tenth of the field right and down: the viewport follows (its y axis points up).
  EXPECT_EQ(s->Model.View.Pan_Offset, (std::array<int32_t, 2>{vt::Picture_Width / 10, -vt::Picture_Height / 10}));
  kit::Close_Kit();
}

/// The viewer started headless on `file` with `script`, after it handled the script's
/// first message; none when it could not start.
std::unique_ptr<vt::Shell_Type> Viewer_On(const fs::path& file, std::vector<std::string> script) {
  kit::Start_Kit(kit::Headless_Backend(std::move(script), "viewer.script"), {"vantorel", file.string()});
  kit::Use_Resources(vt::Viewer_Resources());
  auto s = std::make_unique<vt::Shell_Type>();
  s->Splash_Milliseconds = 0;
  if (!vt::Start_Viewer(*s)) return nullptr;
  kit::Message_Type m;
  kit::Wait_Message(m);
  vt::Handle_Message(*s, m);
  return s;
}

TEST_F(Spinel, ContinuousReadingFollowsARewrittenFileOnceItStandsStill) {
  const fs::path file = dir_ / "follow.vtl";
  fs::copy_file(dir_ / "spinel1.vtl", file, fs::copy_options::overwrite_existing);
  auto s = Viewer_On(file, {"check 1208 on"});
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->Continuous_Read);
  s->Model.View.View_Quaternion = vt::Quat_From_Angle_Axis(30, {0, 1, 0});
  // Unchanged file: no reading and no frame, however often it is looked at.
  const int frames = s->Frames;
  for (int k = 0; k < 5; ++k) EXPECT_FALSE(vt::Continuous_Step(*s));
  EXPECT_EQ(s->Frames, frames);
  // The refinement program rewrites it: the first look sees it change, the next one reads it.
  std::ofstream(file, std::ios::app) << "ATOM O2 O 0.1 0.2 0.3\n";
  EXPECT_FALSE(vt::Continuous_Step(*s));
  EXPECT_EQ(s->Model.Atoms.Objects.size(), 3u);
  EXPECT_TRUE(vt::Continuous_Step(*s));
  EXPECT_EQ(s->Model.Atoms.Objects.size(), 4u);
  EXPECT_EQ(s->Frames, frames + 1);
  EXPECT_FALSE(vt::Continuous_Step(*s));
  // The orientation the user chose stays.
  const vt::Quaternion kept = vt::Quat_From_Angle_Axis(30, {0, 1, 0});
  EXPECT_EQ(s->Model.View.View_Quaternion, kept);
  kit::Select_Dialog(vt::Dialog_Main);
  EXPECT_EQ(vt_test::Trim(kit::Get_Text(vt::Field_File_Name)), "READ CONTINUOUS");
  vt::End_Viewer(*s);
  kit::Close_Kit();
}

/// Writes `text` to `file` as the suite's programs write it: whole beside it, then renamed
/// over it (a new inode), with the time of its last change set to `seconds` whole, as a file
/// system that keeps whole seconds gives it.
void Rewrite_By_Rename(const fs::path& file, const std::string& text, std::time_t seconds) {
  const fs::path beside = file.string() + ".new";
  std::ofstream(beside, std::ios::binary) << text;
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, beside.c_str(), times, 0), 0);
  fs::rename(beside, file);
}

// The refinement program rewrites the file after every cycle: twice within one second, at the
// same size, each time renamed over the last. Continuous reading follows both rewrites, where
// the size and the time of change stay as they were.
TEST_F(Spinel, ContinuousReadingFollowsTwoRewritesWithinOneSecond) {
  const fs::path file = dir_ / "follow_twice.vtl";
  std::ifstream in(dir_ / "spinel1.vtl", std::ios::binary);
  const std::string base((std::istreambuf_iterator<char>(in)), {});
  const std::time_t second = 1700000000;
  Rewrite_By_Rename(file, base + "ATOM O2 O 0.1 0.2 0.3\n", second);
  auto s = Viewer_On(file, {"check 1208 on"});
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->Continuous_Read);
  ASSERT_EQ(s->Model.Atoms.Objects.size(), 4u);
  EXPECT_NEAR(s->Model.Atoms.Objects[3].Position[0], 0.1f, 1e-5);
  for (const float x : {0.3f, 0.2f}) {
    SCOPED_TRACE(x);
    Rewrite_By_Rename(file, base + "ATOM O2 O " + orvl::C_Real_Text(x, 'f', 1) + " 0.2 0.3\n", second);
    EXPECT_FALSE(vt::Continuous_Step(*s));
    EXPECT_TRUE(vt::Continuous_Step(*s));
    ASSERT_EQ(s->Model.Atoms.Objects.size(), 4u);
    EXPECT_NEAR(s->Model.Atoms.Objects[3].Position[0], x, 1e-5);
    EXPECT_FALSE(vt::Continuous_Step(*s));
  }
  vt::End_Viewer(*s);
  kit::Close_Kit();
}

// What the continuous reading looks at: a file renamed over the last is another file; a time
// of change of whole seconds takes a digest of the bytes, which tells a rewrite in place of the
// same size within the second; a time with a fraction of a second needs none.
TEST(Viewer_Shell, AFileLookTellsARewriteWithinTheSecond) {
  const fs::path dir = fs::temp_directory_path() / ("vantorel_look_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "look.vtl";
  const auto in_place = [&](const std::string& text, long nanoseconds) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    const timespec times[2] = {{1700000000, nanoseconds}, {1700000000, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  };
  in_place("ATOM O2 O 0.1 0.2 0.3\n", 0);
  const vt::File_Look_Type first = vt::File_Look(file.string());
  in_place("ATOM O2 O 0.3 0.2 0.1\n", 0);
  const vt::File_Look_Type second = vt::File_Look(file.string());
  EXPECT_EQ(first.Size, second.Size);
  EXPECT_EQ(first.Inode, second.Inode);
  EXPECT_EQ(first.Modified, second.Modified);
  EXPECT_NE(first.Digest, 0u);
  EXPECT_NE(first.Digest, second.Digest);
  EXPECT_FALSE(first == second);
  EXPECT_EQ(vt::File_Look(file.string()), second);
  in_place("ATOM O2 O 0.3 0.2 0.1\n", 250000000);
  const vt::File_Look_Type fine = vt::File_Look(file.string());
  EXPECT_EQ(fine.Digest, 0u);
  EXPECT_EQ(fine.Modified, int64_t{1700000000} * 1000000000 + 250000000);
  Rewrite_By_Rename(file, "ATOM O2 O 0.3 0.2 0.1\n", 1700000000);
  EXPECT_NE(vt::File_Look(file.string()).Inode, first.Inode);
  EXPECT_EQ(vt::File_Look((dir / "none.vtl").string()).Size, -1);
  fs::remove_all(dir);
}

// Continuous reading over an edit not saved: the change on disk asks before it is read. No
// keeps the edit (Exit still asks about it) and the field of the file name says that the
// file changed; the next change asks again, and Yes reads the file.
TEST_F(Spinel, ContinuousReadingAsksBeforeItReadsOverAnEdit) {
  const fs::path file = dir_ / "follow_edit.vtl";
  fs::copy_file(dir_ / "spinel1.vtl", file, fs::copy_options::overwrite_existing);
  auto s = Viewer_On(file, {"check 1208 on", "menu 40021", "field 1029 8.5", "button 1 105", "answer no",
                            "answer yes"});
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->Continuous_Read);
  for (int k = 0; k < 3; ++k) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    vt::Handle_Message(*s, m);
  }
  ASSERT_FLOAT_EQ(s->Model.Frame.View_Cell->a, 8.5f);
  ASSERT_TRUE(vt::Unsaved_Edits(*s));
  // The refinement program rewrites the file: answered No, the edit stays.
  std::ofstream(file, std::ios::app) << "ATOM O2 O 0.1 0.2 0.3\n";
  EXPECT_FALSE(vt::Continuous_Step(*s));
  EXPECT_FALSE(vt::Continuous_Step(*s));
  std::vector<std::string> boxes;
  for (const std::string& r : kit::Headless_Record())
    if (r.rfind("box ", 0) == 0) boxes.push_back(r);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(file.string() + " was changed on disk."), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("The edits not saved would be lost"), std::string::npos) << boxes[0];
  EXPECT_FLOAT_EQ(s->Model.Frame.View_Cell->a, 8.5f);
  EXPECT_EQ(s->Model.Atoms.Objects.size(), 3u);
  EXPECT_TRUE(vt::Unsaved_Edits(*s));
  kit::Select_Dialog(vt::Dialog_Main);
  EXPECT_EQ(vt_test::Trim(kit::Get_Text(vt::Field_File_Name)),
            file.string() + " changed on disk: not read over the edits shown");
  // The change is taken as seen: no question until the file changes again.
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(vt::Continuous_Step(*s));
  std::ofstream(file, std::ios::app) << "ATOM O3 O 0.3 0.2 0.1\n";
  EXPECT_FALSE(vt::Continuous_Step(*s));
  EXPECT_TRUE(vt::Continuous_Step(*s));  // Yes: read, the edit let go
  EXPECT_FLOAT_EQ(s->Model.Frame.View_Cell->a, 8.083154f);
  EXPECT_EQ(s->Model.Atoms.Objects.size(), 5u);
  EXPECT_FALSE(vt::Unsaved_Edits(*s));
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  vt::End_Viewer(*s);
  kit::Close_Kit();
}

// A save over the structure file, changed on disk by another program since it was read, asks
// first: No writes nothing and says so, Yes writes.
TEST_F(Spinel, ASaveOverAFileChangedOnDiskAsksFirst) {
  const fs::path file = dir_ / "changed.vtl";
  fs::copy_file(dir_ / "spinel1.vtl", file, fs::copy_options::overwrite_existing);
  auto s = Viewer_On(file, {"expose", "answer no", "answer ok", "answer yes"});
  ASSERT_TRUE(s);
  std::string newer;
  {
    std::ifstream in(file);
    newer.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  newer += "ATOM O2 O 0.1 0.2 0.3\n";
  std::ofstream(file, std::ios::trunc) << newer;
  const auto said = [](const std::string& text) {
    for (const std::string& l : kit::Headless_Record())
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  vt::Command(*s, vt::Cmd_Save_File);
  EXPECT_TRUE(said("changed.vtl was changed on disk since the model shown was read or saved"));
  EXPECT_TRUE(said("Nothing was written"));
  std::string now;
  {
    std::ifstream in(file);
    now.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(now, newer);
  vt::Command(*s, vt::Cmd_Save_File);
  {
    std::ifstream in(file);
    now.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(now, newer);
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
  vt::End_Viewer(*s);
  kit::Close_Kit();
}

// A file the viewer cannot show is refused in an error box naming the file and the line;
// the scene stays empty and Save does not write over the file.
TEST_F(Spinel, ABadFileIsRefusedNamingFileAndLineAndIsNotSavedOver) {
  std::ifstream in(dir_ / "spinel1.vtl");
  const std::string good((std::istreambuf_iterator<char>(in)), {});
  const std::size_t atom = good.find("\nATOM");
  ASSERT_NE(atom, std::string::npos);
  const std::size_t atom_line = static_cast<std::size_t>(std::count(good.begin(), good.begin() + atom, '\n')) + 2;
  std::ifstream mno_in(fs::path(VT_EXAMPLES_DIR) / "vantorel" / "mno_moments.vtl");
  const std::string mno((std::istreambuf_iterator<char>(mno_in)), {});
  std::string garbled = good;
  garbled.replace(garbled.find("0.", garbled.find("CELL")), 2, "O.");
  std::string bytes;
  for (int i = 0; i < 600; ++i) bytes += static_cast<char>((i * 7919 + 13) % 256);
  // The propagation vector of the moments, unreadable or cut short.
  const auto with_k = [&](const std::string& k) {
    std::string t = mno;
    const std::size_t at = t.find("K     0.50000");
    t.replace(at, t.find('\n', at) - at, k);
    return t;
  };
  std::ifstream poly_in(fs::path(VT_EXAMPLES_DIR) / "vantorel" / "spinel_polyhedra.vtl");
  std::string edges((std::istreambuf_iterator<char>(poly_in)), {});
  edges.replace(edges.find("EDGECOL 0.1 0.3 0.1"), 19, "EDGECOL 0.1 O.3 0.1");
  struct Case {
    const char* What;
    std::string Text;
    std::string Message;  // "%" stands for the file
  };
  const Case cases[] = {
      {"garbled numbers", garbled, "%, line 4: CELL needs six numbers: a b c alpha beta gamma"},
      {"random bytes", bytes, "Line 2 of % cannot be read: it holds a NUL byte at column 61, which no text holds"},
      {"control bytes but no NUL", "TITLE x\nCELL 5 5 5 90 90 90\x01\x02\n", "%, line 2: the line holds bytes that are no text"},
      {"an empty file", "", "%: the file is empty"},
      {"a file cut in an atom line", good.substr(0, atom + 12),
       "%, line " + std::to_string(atom_line) + ": ATOM needs a label, a species and three coordinates"},
      {"a file cut in a magnetic block", mno.substr(0, mno.rfind("}")),
       "%, line 13: the file ends inside the magnetic block opened at line 7"},
      {"a letter O in the propagation vector", with_k("K     O.50000 0.00000 0.50000"),
       "%, line 9: K needs three numbers: the components of the propagation vector"},
      {"a propagation vector of two numbers", with_k("K     0.50000 0.50000"),
       "%, line 9: K needs three numbers: the components of the propagation vector"},
      {"a propagation vector of two numbers after KVECT", with_k("KVECT 0.5 0.5"),
       "%, line 9: KVECT needs three numbers: the components of the propagation vector"},
      {"an edge colour with a letter O", edges, "%, line 13: EDGECOL needs three numbers: the red, green and blue of the edges"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const fs::path file = dir_ / "bad.vtl";
    { std::ofstream(file, std::ios::binary) << c.Text; }
    auto s = Viewer_On(file, {"answer ok", "menu 40004", "answer ok"});
    ASSERT_TRUE(s);
    std::string record;
    for (const std::string& r : kit::Headless_Record()) record += r + "\n";
    std::string message = c.Message;
    message.replace(message.find('%'), 1, file.string());
    EXPECT_NE(record.find("Error Message|" + message), std::string::npos) << record;
    EXPECT_NE(record.find("Error Message|The file " + file.string() + " was refused when read: it is not written over"),
              std::string::npos)
        << record;
    EXPECT_TRUE(s->Model.Atoms.Objects.empty());
    EXPECT_TRUE(s->Model.Magnetic_Atoms.Objects.empty());
    EXPECT_FALSE(s->Model.Frame.View_Cell);  // no cell of the refused file, nor a default one
    std::ifstream back(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(back)), {}), c.Text);
    vt::End_Viewer(*s);
    kit::Close_Kit();
  }
  // The program itself, headless with no one to answer the box: the message on the console
  // and a failed status, as the other windowed programs do.
  std::ofstream(dir_ / "bad.vtl") << garbled;
  std::string out;
  EXPECT_FALSE(Run_Unattended(dir_, "bad.vtl", out));
  EXPECT_NE(out.find("bad.vtl, line 4: CELL needs six numbers"), std::string::npos) << out;
}

// While another program rewrites the file, a refused reading is said in the field of the
// file name, not in a box that would stop the reading; the next good file is read again.
TEST_F(Spinel, ContinuousReadingSaysARefusalInTheNameField) {
  const fs::path file = dir_ / "follow_bad.vtl";
  fs::copy_file(dir_ / "spinel1.vtl", file, fs::copy_options::overwrite_existing);
  auto s = Viewer_On(file, {"check 1208 on"});
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->Continuous_Read);
  std::ofstream(file, std::ios::app) << "ATOM O2 O 0.1 0.2\n";
  EXPECT_FALSE(vt::Continuous_Step(*s));
  EXPECT_TRUE(vt::Continuous_Step(*s));
  kit::Select_Dialog(vt::Dialog_Main);
  EXPECT_NE(kit::Get_Text(vt::Field_File_Name).find(": ATOM needs a label, a species and three coordinates"),
            std::string::npos)
      << kit::Get_Text(vt::Field_File_Name);
  EXPECT_TRUE(s->Model.Atoms.Objects.empty());
  for (const std::string& r : kit::Headless_Record()) EXPECT_EQ(r.find("Error Message"), std::string::npos) << r;
  fs::copy_file(dir_ / "spinel1.vtl", file, fs::copy_options::overwrite_existing);
  std::ofstream(file, std::ios::app) << "\n";
  EXPECT_FALSE(vt::Continuous_Step(*s));
  EXPECT_TRUE(vt::Continuous_Step(*s));
  EXPECT_EQ(s->Model.Atoms.Objects.size(), 3u);
  EXPECT_TRUE(s->Refused_File.empty());
  vt::End_Viewer(*s);
  kit::Close_Kit();
}

// Every structure-viewer file that the suite writes or ships is taken whole.
TEST(Viewer_File, TheFilesOfTheSuiteAreTaken) {
  const std::vector<fs::path> files = vt_test::Suite_Viewer_Files();
  ASSERT_GE(files.size(), 10u);
  for (const fs::path& f : files) {
    auto v = std::make_unique<vt::Viewer_Type>();
    vt::Read_Viewer_File(*v, f.string());
    EXPECT_EQ(v->Reader_Error, "") << f;
    EXPECT_FALSE(v->Atoms.Objects.empty() && v->Magnetic_Atoms.Objects.empty()) << f;
  }
}

TEST_F(Spinel, TheExecutableRunsAScriptOnTheFile) {
  const fs::path script = dir_ / "run.script";
  std::ofstream(script) << "press 1 0.5 0.5\nmove 0.6 0.5\nrelease 1 0.6 0.5\nclose\n";
  const std::string command = "cd \"" + dir_.string() + "\" && KIT_SCRIPT=\"" + script.string() + "\" \"" +
                              VANTOREL_EXE + "\" spinel1.vtl > vantorel.out 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir_ / "vantorel.out");
  const std::string out((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(out.find("record: title 0 Vantorel Ver-2.0"), std::string::npos) << out;
  EXPECT_NE(out.find("record: gl 101 1001 frame"), std::string::npos) << out;
}

}  // namespace
