// The map view driven headless on the pyrite map that fourier writes from examples/fourier:
// modes, layer steps, directions, exports and the ASCII section; and the rules of its
// export names and of a dark background.
#include <gtest/gtest.h>

#include <algorithm>

#include "library/text/fortran_format.hpp"
#include "programs/mirandel/map_view.hpp"
#include "kit/graphics.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/mirandel/section_atoms.hpp"
#include "programs/mirandel/section_drawing.hpp"
#include "programs/mirandel/tests/mirandel_test_support.hpp"

namespace {

using namespace mv_test;

TEST(Map_View, ExportNamesTakeTheExtensionAtTheNamesLastFullStop) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"map", "map.ps"},           {"map.old.eps", "map.old.ps"}, {"./x", "./x.ps"},
      {"run.1/map", "run.1/map.ps"}, {"run.1/map.eps", "run.1/map.ps"}, {"a\\b.c\\map", "a\\b.c\\map.ps"}};
  for (const auto& [name, want] : cases) EXPECT_EQ(mv::With_Extension(name, "ps"), want) << name;
}

TEST(Map_View, DarkBackgroundsAreJudgedByLuminance) {
  const std::vector<std::pair<int32_t, bool>> cases = {
      {0x000000, true},  {0x3D3D3C, true},  {0x3D3D3D, false}, {0xFFFFFF, false},
      {0x00FFFF, false},  // pure yellow (r + 256 g): light
      {0xFF0000, true},   // pure blue
      {0x0000FF, false},  // pure red: luma 76 of 255
      {0x00FF00, false},  // pure green
  };
  for (const auto& [colour, dark] : cases) EXPECT_EQ(mv::Is_Dark_Background(colour), dark) << std::hex << colour;
}

fs::path Pyrite_Job(const std::string& name) {
  const fs::path dir = Scratch(name);
  fs::copy_file(fs::path(MV_EXAMPLES_DIR) / "fourier" / "pyrite.inp", dir / "pyrite.inp");
  fs::copy_file(fs::path(MV_EXAMPLES_DIR) / "fourier" / "pyrite.fou", dir / "pyrite.fou");
  return dir;
}

std::vector<std::string> record;

bool In_Record(const std::string& text) {
  return std::any_of(record.begin(), record.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}
std::size_t Count_In_Record(const std::string& text) {
  return std::count_if(record.begin(), record.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}
std::string Whole_Record() {
  std::string s;
  for (const auto& l : record) s += l + "\n";
  return s;
}

/// Runs mirandel headless on pyrite.inp in `dir` with the view's script, then quits;
/// what the kit recorded is kept in `record`.
void Run_View(mv::Mirandel_Type& m, const fs::path& dir, std::vector<std::string> script, bool settings_changed = false) {
  script.push_back("menu 40033");
  script.push_back("menu 40024");
  if (settings_changed) script.push_back("answer no");  // not saving the settings
  Headless_Kit kit(script, {"mirandel", "pyrite.inp"});
  fs::current_path(dir);
  m.front.fourier_program = FOURIER_EXE;
  try {
    EXPECT_EQ(mv::Mirandel_Main(m), 0);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << "\n" << Record_Text();
  }
  record = kit::Headless_Record();
}

TEST(Map_View, PyriteSectionsAreSteppedExportedAndWritten) {
  const fs::path dir = Pyrite_Job("view");
  mv::Mirandel_Type m;
  Run_View(m, dir,
           {"menu 40037",  // layer -1 at layer 1: stays
            "menu 40036", "menu 40036", "menu 40074", "menu 40049", "menu 40034", "menu 40034", "menu 40034",
            "menu 40037", "menu 40037",  // back to z = 0
            "menu 40042", "file " + (dir / "pyrite_view").string(), "menu 40041",
            "file " + (dir / "pyrite.old.emf").string(), "menu 40043", "file " + (dir / "section").string(),
            "menu 40075", "menu 40072"});
  ASSERT_FALSE(m.front.error_flag) << m.front.failure;
  EXPECT_TRUE(In_Record("title 0 Mirandel Program: ")) << Whole_Record();
  EXPECT_TRUE(In_Record("status 0 1  Layer Z:   3/")) << Whole_Record();
  EXPECT_TRUE(In_Record("status 0 1  Layer X:   1/")) << Whole_Record();
  EXPECT_TRUE(In_Record("status 0 1  Layer Y:   1/")) << Whole_Record();
  EXPECT_EQ(m.view.section_dir, 1);
  EXPECT_EQ(m.view.layer_z, 1);
  EXPECT_EQ(m.view.view_mode, 1);
  EXPECT_TRUE(m.view.legends_on);
  // The exports: PostScript gets ".ps" appended, the metafile's last extension replaced.
  EXPECT_GT(fs::file_size(dir / "pyrite_view.ps"), 1000u);
  EXPECT_EQ(File_Text(dir / "pyrite_view.ps").substr(0, 4), "%!PS");
  ASSERT_TRUE(fs::exists(dir / "pyrite.old.wmf"));
  EXPECT_GT(fs::file_size(dir / "pyrite.old.wmf"), 100u);
  // The ASCII section z = 0: title, cell, then (nx+1)(ny+1) points with Fe at (0, 0) highest.
  const auto lines = File_Lines(dir / "section.asc");
  const int32_t nx = m.input.nx, ny = m.input.ny;
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 + (nx + 1) * (ny + 1)));
  EXPECT_EQ(lines[1].substr(0, 5), "CELL ");
  EXPECT_EQ(lines[1].substr(5, 12), orvl::Fortran_Write("(f12.5)", m.input.cell.Cell_Len[0]));
  std::size_t top = 2;
  for (std::size_t k = 2; k < lines.size(); ++k) {
    ASSERT_EQ(lines[k].size(), 38u) << lines[k];
    if (std::stof(lines[k].substr(23)) > std::stof(lines[top].substr(23))) top = k;
  }
  const float u = std::stof(lines[top].substr(0, 10)), v = std::stof(lines[top].substr(10, 10));
  EXPECT_TRUE((u < 0.01f || u > 0.99f) && (v < 0.01f || v > 0.99f)) << lines[top];
  EXPECT_NEAR(std::stof(lines[2].substr(23)), m.map.rho_box(1, 1, 1), 1e-3);
  // Leaving gives the main window its title back.
  const auto last_title = std::find_if(record.rbegin(), record.rend(),
                                       [](const std::string& l) { return l.rfind("title 0 ", 0) == 0; });
  ASSERT_NE(last_title, record.rend());
  EXPECT_EQ(*last_title, "title 0 Mirandel Program");
}

// An export whose name takes its extension from the program (pyrite_view -> pyrite_view.ps,
// section -> section.asc) replaces a file of that name, which the user did not name, only
// after a question; No writes nothing.
TEST(Map_View, AnExportOfANameTheUserDidNotGiveIsAskedAboutFirst) {
  const fs::path dir = Pyrite_Job("asks");
  for (const char* name : {"pyrite_view.ps", "section.asc"}) std::ofstream(dir / name) << "the user's\n";
  mv::Mirandel_Type m;
  Run_View(m, dir,
           {"menu 40042", "file " + (dir / "pyrite_view").string(), "answer no", "answer ok", "menu 40043",
            "file " + (dir / "section").string(), "answer no", "answer ok"});
  for (const char* name : {"pyrite_view.ps", "section.asc"})
    EXPECT_EQ(File_Text(dir / name), "the user's\n") << name;
  EXPECT_TRUE(In_Record("box exclamation|mirandel|The picture " + (dir / "pyrite_view.ps").string() +
                        " exists already.\r\nReplace it? -> no"))
      << Whole_Record();
  EXPECT_TRUE(In_Record("box exclamation|mirandel|The section file " + (dir / "section.asc").string() +
                        " exists already.\r\nReplace it? -> no"));
}

TEST(Map_View, EnteringAgainKeepsTheModeAndResetsTheColours) {
  const fs::path dir = Pyrite_Job("again");
  mv::Mirandel_Type m;
  Run_View(m, dir, {"menu 40074", "menu 40036", "menu 40002", "colour 255 255 0", "menu 40033", "menu 40022"}, true);
  EXPECT_EQ(m.view.view_mode, 2);
  EXPECT_EQ(m.view.layer_z, 2);
  EXPECT_EQ(m.view.background, 0);  // black again on the second entry
  EXPECT_TRUE(m.front.settings_changed);
  EXPECT_GE(Count_In_Record("title 0 Mirandel Program: "), 2u) << Whole_Record();
}

// The colour chooser speaks 0xRRGGBB: a chosen yellow is the view's r + 256 g + 65536 b.
TEST(Map_View, ChosenBackgroundIsStoredAsTheViewsColourNumber) {
  const fs::path dir = Pyrite_Job("yellow");
  mv::Mirandel_Type m;
  Run_View(m, dir, {"menu 40002", "colour 255 255 0"}, true);
  EXPECT_EQ(m.view.background, 255 + 256 * 255);
}

// A plane through Fe (0, 0, 0), S (x, x, x) and Fe (1/2, 1/2, 0), stepped along its normal.
TEST(Map_View, PlaneThroughThreeAtomsOfPyrite) {
  const fs::path dir = Pyrite_Job("plane");
  mv::Mirandel_Type m;
  Run_View(m, dir,
           {"menu 40038", "field 1095 0 0 0", "field 1096 0.38484 0.38484 0.38484", "field 1097 0.5 0.5 0 7",
            "button 1",  // four numbers: the third point stays at the origin, so no plane
            "answer ok", "menu 40038", "field 1095 0 0 0", "field 1096 0.38484 0.38484 0.38484",
            "field 1097 0.5 0.5 0", "button 1", "menu 40036", "menu 40074"});
  EXPECT_TRUE(In_Record("The points aren")) << Whole_Record();
  ASSERT_TRUE(m.view.plane_on);
  EXPECT_TRUE(In_Record("status 0 1 Plane ")) << Whole_Record();
  EXPECT_EQ(m.view.s_nu, 50);
  // The plane holds Fe at the origin: its offset is 0, plus the one step of 0.1.
  EXPECT_NEAR(m.view.plane_offset, 0.1f, 1e-5);
  EXPECT_EQ(m.view.plane_point_text[1].substr(0, 6), "0.3848");
}

// Layers summed from 0.25 to 0.75 of z; a refused range shows the single layer again.
TEST(Map_View, LayerSumsOfPyrite) {
  const fs::path dir = Pyrite_Job("sums");
  mv::Mirandel_Type m;
  Run_View(m, dir,
           {"menu 40048", "field 1115 0.25", "field 1173 0.75", "button 1", "menu 40048", "field 1115 -0.2",
            "field 1173 1.5", "button 1", "answer ok", "menu 40048", "field 1115 0.25", "field 1173 0.75", "button 1"});
  EXPECT_TRUE(In_Record("status 0 1  Add Layers Z            0.2500 <-> 0.7500")) << Whole_Record();
  EXPECT_TRUE(In_Record("Upper conditions exceedes the unit")) << Whole_Record();
  EXPECT_TRUE(m.view.sum_on);
  EXPECT_EQ(m.view.sum_count, 1);
  // The sum of the layers 0.25 .. 0.75 at (0, 0) against the map box.
  const int32_t nz = m.input.nz;
  float want = 0.0f;
  for (int32_t l = nz / 4 + 1; l <= 3 * nz / 4 + 1; ++l) want += m.map.rho_box(1, 1, l);
  mv::Section_Geometry(m);
  mv::Gather_Section(m);
  EXPECT_NEAR(m.view.S_At(1, 1), want, 1e-3f * std::max(1.0f, std::fabs(want)));
}

TEST(Map_View, LayerZeroOfPyriteHasItsMaximumAtFe) {
  const fs::path dir = Pyrite_Job("fe");
  mv::Mirandel_Type m;
  Run_View(m, dir, {});
  mv::Section_Geometry(m);
  mv::Gather_Section(m);
  const auto it = std::max_element(m.view.S.begin(), m.view.S.end());
  const auto k = static_cast<int32_t>(it - m.view.S.begin());
  const int32_t i = k % m.view.s_nu + 1, j = k / m.view.s_nu + 1;
  EXPECT_TRUE((i == 1 || i == m.view.s_nu) && (j == 1 || j == m.view.s_nv)) << i << " " << j;
  EXPECT_NEAR(*it, m.map.rho_max, 1e-4f * std::max(1.0f, m.map.rho_max));
}

}  // namespace

namespace {

// The atoms of pyrite in its section z = 0: Fe at the four corners and at (1/2, 1/2), on
// the section; S, at z = +-0.385 and +-0.115, is more than a grid step away.
TEST(Map_View, PyriteSectionShowsItsFeAtoms) {
  const fs::path dir = Pyrite_Job("atoms");
  mv::Mirandel_Type m;
  Run_View(m, dir, {"menu 40074", "menu 40032", "answer no"});
  EXPECT_TRUE(m.view.atoms_on);
  EXPECT_FALSE(m.view.peaks_on);
  mv::Section_Geometry(m);
  const auto marks = mv::Atoms_In_Section(m);
  std::vector<std::pair<float, float>> fe;
  for (const auto& s : marks) {
    EXPECT_EQ(s.colour, mv::Atom_On_Entry) << s.label;
    EXPECT_EQ(orvl::Upper_Case(s.label.substr(0, 2)), "FE") << s.label;
    fe.push_back({s.p, s.q});
  }
  std::sort(fe.begin(), fe.end());
  const std::vector<std::pair<float, float>> want = {{0, 0}, {0, 1}, {0.5f, 0.5f}, {1, 0}, {1, 1}};
  ASSERT_EQ(fe.size(), want.size()) << Whole_Record();
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(fe[k].first, want[k].first, 1e-4);
    EXPECT_NEAR(fe[k].second, want[k].second, 1e-4);
  }
}

}  // namespace

namespace {

// The iso-surface of pyrite at 1.5 and then 2.5 sigma: built, turned by a drag, boxed and
// initialised; the buttons of the contour modes greyed while it is shown.
TEST(Map_View, PyriteIsoSurfaceIsBuiltTurnedAndBoxed) {
  const fs::path dir = Pyrite_Job("iso");
  mv::Mirandel_Type m;
  Run_View(m, dir,
           {"menu 40076", "menu 40076", "press 1 0.5 0.5", "move 0.55 0.5", "release 1 0.55 0.5", "menu 40047",
            "field 1256 2.5", "button 1", "menu 40035", "field 1261 0.0", "field 1262 0", "field 1263 0",
            "field 1260 4", "button 1", "menu 40044", "menu 40072"});
  EXPECT_EQ(m.view.view_mode, 1);
  EXPECT_FLOAT_EQ(m.view.iso_sigma, 2.5f);
  EXPECT_GT(m.view.mesh_count, 100);
  EXPECT_FALSE(m.view.iso_keep_box);
  for (int32_t c : mv::Mode_4_Greyed) EXPECT_TRUE(In_Record("menu " + std::to_string(c) + " greyed")) << c;
  EXPECT_TRUE(In_Record("menu 40076 checked")) << Whole_Record();
  // The drag turned the record about Y.
  EXPECT_LT(m.view.rotation[0][0], 0.9999f);
  // Pa-3 puts as much density on each side of the cell centre: the mesh, taken to
  // angstroms, is centred near it (the grid cubes that wrap round the cell are not in it).
  const float a = m.input.cell.Cell_Len[0];
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.view.iso_centre[k], 0.5f * a, 0.1f * a) << k;
}

// The surface of the whole cell is centred on the cell centre: Pa-3 puts as much
// density on each side of it, and the margin of cubes the mesh adds beyond the cell
// (two grid steps below, one above) does not pull the centre off it.
TEST(Map_View, PyriteIsoSurfaceIsCentredOnTheCell) {
  const fs::path dir = Pyrite_Job("iso_centre");
  mv::Mirandel_Type m;
  Run_View(m, dir, {"menu 40076"});
  ASSERT_EQ(m.view.view_mode, 4);
  ASSERT_GT(m.view.mesh_count, 100);
  const float a = m.input.cell.Cell_Len[0];
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.view.iso_centre[k], 0.5f * a, 2e-3f) << k;
}

// A colour set changed in the view is offered for saving at Quit and read at the next start.
TEST(Map_View, ColourSetSavedAtQuitIsReadAtTheNextStart) {
  const fs::path dir = Pyrite_Job("saved_set");
  mv::Mirandel_Type m;
  {
    Headless_Kit kit({"menu 40047", "button 1243", "radio 1221", "button 1", "button 1", "menu 40033", "menu 40024",
                      "answer yes"},
                     {"mirandel", "pyrite.inp"});
    fs::current_path(dir);
    m.front.fourier_program = FOURIER_EXE;
    EXPECT_EQ(mv::Mirandel_Main(m), 0);
    EXPECT_TRUE(Was_Recorded("Do you want to save the present settings?")) << Record_Text();
    const auto lines = File_Lines(kit.home / ".kst" / "mirandel.set");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], "  2");
    mv::Mirandel_Type next;
    mv::Install_Level_Colours(next);
    mv::Read_Settings(next);
    EXPECT_EQ(next.view.colour_set, 2);
    EXPECT_EQ(kit::Palette_Colour(197), kit::Rgb(68, 120, 57));
    // The last directory was written at Quit.
    EXPECT_EQ(File_Lines(kit.home / ".mirandel_dir").at(0), dir.string());
  }
}

}  // namespace
