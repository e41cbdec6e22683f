// mirandel driven headless: started on the pyrite example it runs the real fourier and
// loads its map, whose two highest peaks are Fe and S of the cctbx model the data were made
// from; the run's failures, the listing, Open by kind and name, New and Save, and the pages
// of the Input Data dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <cmath>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/menus.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/mirandel/input_data.hpp"
#include "programs/mirandel/instruction_files.hpp"
#include "programs/mirandel/tests/mirandel_test_support.hpp"

namespace {

using namespace mv_test;

/// x of S in the model of the pyrite data (examples/pyrite_single_crystal_neutron/true_values.json).
constexpr float X_Sulphur = 0.38484f;

/// A scratch folder holding the pyrite example.
fs::path Pyrite_Folder(const std::string& name, bool with_reflections = true) {
  const fs::path dir = Scratch(name);
  fs::copy_file(fs::path(MV_EXAMPLES_DIR) / "fourier" / "pyrite.inp", dir / "pyrite.inp");
  if (with_reflections) fs::copy_file(fs::path(MV_EXAMPLES_DIR) / "fourier" / "pyrite.fou", dir / "pyrite.fou");
  return dir;
}

/// Runs mirandel in `dir` on the script and command line of the kit started.
void Run_Front(mv::Mirandel_Type& m, const fs::path& dir) {
  fs::current_path(dir);
  m.front.fourier_program = FOURIER_EXE;
  try {
    EXPECT_EQ(mv::Mirandel_Main(m), 0);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << "\n" << Record_Text();
  }
}

/// Whether `p` lies within one grid step (along each axis, modulo the cell) of an image of
/// `site` under the group.
bool Near_Image(const orvl::Real_Vector_3& p, const orvl::Real_Vector_3& site, const orvl::Space_Group_Type& g,
                const std::array<float, 3>& step) {
  for (int32_t s = 0; s < g.Multiplicity; ++s) {
    const orvl::Real_Vector_3 y = orvl::Apply_Sym_Op(g.Sym_Ops[static_cast<std::size_t>(s)], site);
    bool near = true;
    for (int a = 0; a < 3; ++a) {
      float d = p[a] - y[a];
      d -= std::round(d);
      near = near && std::fabs(d) <= step[static_cast<std::size_t>(a)] * 1.0001f;
    }
    if (near) return true;
  }
  return false;
}

struct Peak {
  float value;
  orvl::Real_Vector_3 at;
};

/// The local maxima of a periodic map (over its 26 neighbours), highest first.
std::vector<Peak> Local_Maxima(const orvl::Map_Array_Type& rho) {
  const int32_t nx = rho.Extent[0], ny = rho.Extent[1], nz = rho.Extent[2];
  auto at = [&](int32_t i, int32_t j, int32_t k) {
    return rho(((i - 1) % nx + nx) % nx + 1, ((j - 1) % ny + ny) % ny + 1, ((k - 1) % nz + nz) % nz + 1);
  };
  std::vector<Peak> peaks;
  for (int32_t k = 1; k <= nz; ++k)
    for (int32_t j = 1; j <= ny; ++j)
      for (int32_t i = 1; i <= nx; ++i) {
        const float v = rho(i, j, k);
        bool top = true;
        for (int32_t dk = -1; dk <= 1 && top; ++dk)
          for (int32_t dj = -1; dj <= 1 && top; ++dj)
            for (int32_t di = -1; di <= 1 && top; ++di)
              if ((di || dj || dk) && at(i + di, j + dj, k + dk) > v) top = false;
        if (top)
          peaks.push_back({v, {static_cast<float>(i - 1) / nx, static_cast<float>(j - 1) / ny, static_cast<float>(k - 1) / nz}});
      }
  std::sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.value > b.value; });
  return peaks;
}

// Started on pyrite.inp, mirandel runs fourier before its loop begins and loads the map:
// its highest peak is Fe at the origin, the next one that is no image of it S at (x, x, x).
TEST(Mirandel_End_To_End, PyriteMapHasFeAndSWhereTheModelPutsThem) {
  const fs::path dir = Pyrite_Folder("pyrite");
  mv::Mirandel_Type m;
  {
    Headless_Kit kit({"menu 40033", "menu 40008", "menu 40024"}, {"mirandel", "pyrite.inp"});
    Run_Front(m, dir);
    EXPECT_TRUE(Was_Recorded("title 0 Mirandel Program: ")) << Record_Text();
    EXPECT_TRUE(Was_Recorded("title 0 Mirandel Program")) << Record_Text();
    EXPECT_FALSE(Was_Recorded("Error Message")) << Record_Text();
    EXPECT_TRUE(Was_Recorded("menu 40022 enabled")) << Record_Text();
    EXPECT_TRUE(Was_Recorded("menu 40008 enabled")) << Record_Text();
    EXPECT_TRUE(Was_Recorded("title 1 View of calculations")) << Record_Text();
    EXPECT_EQ(Recorded("cursor busy").size(), 1u) << "fourier runs once";
  }
  ASSERT_FALSE(m.front.error_flag) << m.front.failure;
  EXPECT_TRUE(fs::exists(dir / "pyrite.bin"));
  EXPECT_EQ(m.input.bin_file, "pyrite.bin");
  ASSERT_GT(m.input.nx, 0);
  const std::array<float, 3> step = m.map.step;
  EXPECT_NEAR(step[0], 1.0f / m.input.nx, 1e-7f);
  const std::vector<Peak> peaks = Local_Maxima(m.map.rho);
  ASSERT_GE(peaks.size(), 2u);
  const orvl::Space_Group_Type& g = m.map.space_group;
  EXPECT_EQ(g.Number, 205);
  EXPECT_TRUE(Near_Image(peaks[0].at, {0, 0, 0}, g, step)) << peaks[0].at[0] << " " << peaks[0].at[1];
  const auto s = std::find_if(peaks.begin(), peaks.end(), [&](const Peak& p) { return !Near_Image(p.at, {0, 0, 0}, g, step); });
  ASSERT_NE(s, peaks.end());
  EXPECT_TRUE(Near_Image(s->at, {X_Sulphur, X_Sulphur, X_Sulphur}, g, step))
      << s->at[0] << " " << s->at[1] << " " << s->at[2];
  EXPECT_EQ(m.map.rho_max, peaks[0].value);
  // The map's atoms: the peaks follow the atoms; the job keeps the two atoms of its file.
  EXPECT_GT(m.map.atoms.Atom_Count, 2);
  EXPECT_EQ(m.input.atoms.Atom_Count, 2);
}

// File > Save after the run writes the job as the user wrote it: the title in its case, the
// group symbol as read, the two atoms (no peak of the map) with their coordinates and
// occupancies to the last digit read.
TEST(Mirandel_End_To_End, SaveAfterTheRunWritesTheJobAsItWasRead) {
  const fs::path dir = Pyrite_Folder("save");
  mv::Mirandel_Type m;
  {
    Headless_Kit kit({"menu 40033", "menu 40027", "file saved.inp", "menu 40024"}, {"mirandel", "pyrite.inp"});
    Run_Front(m, dir);
  }
  ASSERT_FALSE(m.front.error_flag) << m.front.failure;
  ASSERT_TRUE(fs::exists(dir / "saved.inp")) << Record_Text();
  const std::vector<std::string> lines = File_Lines(dir / "saved.inp");
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has(" Title  " + orvl::Pad_Text("FeS2 (pyrite), single crystal, neutrons 0.84 A, simulated", 80)));
  EXPECT_TRUE(has(" Spgr " + orvl::Pad_Text("P a -3", 20)));
  int32_t atom_lines = 0, grid_lines = 0;
  for (const std::string& l : lines) {
    atom_lines += l.rfind(" Atom ", 0) == 0;
    grid_lines += l.rfind(" Grid ", 0) == 0;
  }
  EXPECT_EQ(atom_lines, 2);
  EXPECT_EQ(grid_lines, 0);  // the job leaves the grid to fourier, as its file did
  // Read back by the front's reader: the values of the example, exactly.
  mv::Mirandel_Type original, saved;
  for (auto& [job, file] : {std::pair<mv::Mirandel_Type*, fs::path>{&original, dir / "pyrite.inp"},
                            std::pair<mv::Mirandel_Type*, fs::path>{&saved, dir / "saved.inp"}}) {
    mv::Reset_Input_Data(*job);
    std::ifstream in(file);
    mv::Read_Input_Data(*job, in);
  }
  ASSERT_EQ(saved.input.atoms.Atom_Count, 2);
  for (std::size_t i = 0; i < 2; ++i) {
    const orvl::Atom_Site_Type &a = original.input.atoms.Atoms[i], &b = saved.input.atoms.Atoms[i];
    EXPECT_EQ(a.Label, b.Label);
    EXPECT_EQ(a.Pos, b.Pos) << a.Label;
    EXPECT_EQ(a.Occ, b.Occ) << a.Label;
  }
  EXPECT_EQ(saved.input.title, original.input.title);
  EXPECT_EQ(saved.input.spg_symbol, "P a -3");
  EXPECT_EQ(saved.input.cell.Cell_Len, original.input.cell.Cell_Len);
  // fourier on the saved job writes the map, the peaks and the listing of the original, byte
  // for byte (the listing but for its clock): the distance list keeps out the angle limit
  // that the file did not give.
  EXPECT_TRUE(has(" List dist   0.600  2.600")) << File_Text(dir / "saved.inp");
  const fs::path first = Pyrite_Folder("save_original"), again = Pyrite_Folder("save_saved");
  fs::copy_file(dir / "saved.inp", again / "pyrite.inp", fs::copy_options::overwrite_existing);
  ASSERT_EQ(Run_Fourier_In(first, "pyrite"), 0);
  ASSERT_EQ(Run_Fourier_In(again, "pyrite"), 0) << File_Text(again / "pyrite.fout");
  for (const char* output : {"pyrite.bin", "pyrite.pks"})
    EXPECT_TRUE(File_Text(first / output) == File_Text(again / output)) << output;
  EXPECT_EQ(Listing_Text(first / "pyrite.fout"), Listing_Text(again / "pyrite.fout"));
  // The saved job opened and saved again is the same file.
  mv::Mirandel_Type second;
  {
    Headless_Kit kit({"menu 40033", "menu 40027", "file resaved.inp", "menu 40024"}, {"mirandel", "saved.inp"});
    Run_Front(second, dir);
  }
  ASSERT_TRUE(fs::exists(dir / "resaved.inp")) << Record_Text();
  EXPECT_EQ(File_Text(dir / "resaved.inp"), File_Text(dir / "saved.inp"));
}

// A job of every instruction, and one of instructions that fourier reads in forms of their
// own, opened, their map viewed (from the binary map file the job names) and saved: fourier
// reads the saved file as it read the job's, to the same listing, map, peaks and files. The
// Input Data dialog passed with OK on every page leaves the saved file as it was.
TEST(Mirandel_End_To_End, SaveAfterTheViewKeepsEveryInstruction) {
  struct Case {
    std::string stem, map;
  };
  for (const Case& c : {Case{"every_instruction", "pyrmap.bin"}, Case{"instruction_forms", "instruction_forms.bin"}}) {
    SCOPED_TRACE(c.stem);
    const fs::path dir = Scratch("every_" + c.stem);
    fs::copy_file(fs::path(MV_EXAMPLES_DIR) / "fourier" / "pyrite.fou", dir / "pyrite.fou");
    fs::copy_file(Data(c.stem + ".inp"), dir / (c.stem + ".inp"));
    mv::Mirandel_Type m;
    {
      Headless_Kit kit({"menu 40033", "menu 40027", "file saved.inp", "menu 40010", "button 1", "menu 40027",
                        "file passed.inp", "menu 40024"},
                       {"mirandel", c.stem + ".inp"});
      Run_Front(m, dir);
      EXPECT_FALSE(Was_Recorded("Error Message")) << Record_Text();
      EXPECT_EQ(kit::Headless_Lines_Left(), 0) << Record_Text();
    }
    EXPECT_EQ(m.input.bin_file, c.map);
    EXPECT_FALSE(m.map.rho.Values.empty());
    ASSERT_TRUE(fs::exists(dir / "saved.inp")) << Record_Text();
    EXPECT_EQ(File_Text(dir / "passed.inp"), File_Text(dir / "saved.inp"));
    const fs::path original = Scratch("every_original_" + c.stem), saved = Scratch("every_saved_" + c.stem);
    for (const fs::path& run : {original, saved}) fs::copy_file(dir / "pyrite.fou", run / "pyrite.fou");
    fs::copy_file(dir / (c.stem + ".inp"), original / (c.stem + ".inp"));
    fs::copy_file(dir / "saved.inp", saved / (c.stem + ".inp"));
    ASSERT_EQ(Run_Fourier_In(original, c.stem), 0);
    ASSERT_EQ(Run_Fourier_In(saved, c.stem), 0) << File_Text(saved / (c.stem + ".fout"));
    const std::map<std::string, std::string> want = Fourier_Outputs(original, c.stem);
    EXPECT_TRUE(want.count(c.map));
    Expect_Same_Outputs(want, Fourier_Outputs(saved, c.stem), File_Text(dir / "saved.inp"));
  }
}

// File > Save of a job with the user's comments writes each back with its instruction (the
// comment after the words of a line on the line written for it, the lines after the end
// after it); passing the Input Data dialog with OK keeps them. fourier reads the saved job
// as it read the file, and the saved job saved again is the same file.
TEST(Mirandel_End_To_End, SaveKeepsTheUsersComments) {
  const fs::path dir = Scratch("comments");
  fs::copy_file(fs::path(MV_EXAMPLES_DIR) / "fourier" / "pyrite.fou", dir / "pyrite.fou");
  fs::copy_file(Data("commented_job.inp"), dir / "commented_job.inp");
  mv::Mirandel_Type m;
  {
    Headless_Kit kit({"menu 40033", "menu 40027", "file saved.inp", "menu 40010", "button 1", "menu 40027",
                      "file passed.inp", "menu 40024"},
                     {"mirandel", "commented_job.inp"});
    Run_Front(m, dir);
    EXPECT_FALSE(Was_Recorded("Error Message")) << Record_Text();
    EXPECT_EQ(kit::Headless_Lines_Left(), 0) << Record_Text();
  }
  ASSERT_TRUE(fs::exists(dir / "saved.inp")) << Record_Text();
  const std::vector<std::string> saved = File_Lines(dir / "saved.inp");
  Expect_Comments_Kept(File_Lines(dir / "commented_job.inp"), saved, File_Text(dir / "saved.inp"));
  ASSERT_GE(saved.size(), 2u);
  EXPECT_EQ(saved[saved.size() - 2], " End ! of the instructions");
  EXPECT_EQ(saved.back(), "Notes after the end, which nothing reads.");
  EXPECT_EQ(File_Text(dir / "passed.inp"), File_Text(dir / "saved.inp"));
  const fs::path original = Scratch("comments_original"), again = Scratch("comments_saved");
  for (const fs::path& run : {original, again}) fs::copy_file(dir / "pyrite.fou", run / "pyrite.fou");
  fs::copy_file(dir / "commented_job.inp", original / "job.inp");
  fs::copy_file(dir / "saved.inp", again / "job.inp");
  ASSERT_EQ(Run_Fourier_In(original, "job"), 0);
  ASSERT_EQ(Run_Fourier_In(again, "job"), 0) << File_Text(again / "job.fout");
  Expect_Same_Outputs(Fourier_Outputs(original, "job"), Fourier_Outputs(again, "job"), File_Text(dir / "saved.inp"));
  mv::Mirandel_Type second;
  {
    Headless_Kit kit({"menu 40033", "menu 40027", "file resaved.inp", "menu 40024"}, {"mirandel", "saved.inp"});
    Run_Front(second, dir);
  }
  ASSERT_TRUE(fs::exists(dir / "resaved.inp")) << Record_Text();
  EXPECT_EQ(File_Text(dir / "resaved.inp"), File_Text(dir / "saved.inp"));
}

// The List Information page passed with OK leaves the job's distance line as it was read:
// the angle limit it shows in place of the one the file did not give is written only once
// the user has typed one.
TEST(Mirandel_End_To_End, TheListPageWritesTheAngleLimitOnlyWhenTyped) {
  struct Case {
    std::vector<std::string> typed;
    std::string line;
  };
  for (const Case& c : {Case{{}, " List dist   0.600  2.600"},
                        Case{{"field 1122 3.0"}, " List dist   0.600  3.000"},
                        Case{{"field 1126 1.5"}, " List dist   0.600  2.600  1.500"}}) {
    SCOPED_TRACE(c.line);
    const fs::path dir = Pyrite_Folder("list_page");
    std::vector<std::string> script{"menu 40033", "menu 40019"};
    script.insert(script.end(), c.typed.begin(), c.typed.end());
    // Saved: Quit asks nothing more.
    for (const char* line : {"button 1", "menu 40027", "file saved.inp", "menu 40024"}) script.push_back(line);
    mv::Mirandel_Type m;
    {
      Headless_Kit kit(script, {"mirandel", "pyrite.inp"});
      Run_Front(m, dir);
      EXPECT_EQ(kit::Headless_Lines_Left(), 0) << Record_Text();
    }
    const std::vector<std::string> lines = File_Lines(dir / "saved.inp");
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << File_Text(dir / "saved.inp");
  }
}

// The executable itself, on a script, as zorvek starts it on {code}.inp.
TEST(Mirandel_End_To_End, TheProgramRunsOnAScript) {
  const fs::path dir = Pyrite_Folder("program");
  Write_Text(dir / "script.txt", "menu 40033\nmenu 40024\n");
  const std::string cmd = "cd '" + dir.string() + "' && HOME='" + dir.string() + "' PATH='" +
                          fs::path(FOURIER_EXE).parent_path().string() +
                          ":/usr/bin:/bin' KIT_SCRIPT=script.txt '" + std::string(MIRANDEL_EXE) +
                          "' pyrite.inp < /dev/null > out.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << File_Text(dir / "out.txt");
  const std::string out = File_Text(dir / "out.txt");
  EXPECT_NE(out.find("record: status 0 2 File: pyrite.inp"), std::string::npos) << out;
  EXPECT_NE(out.find("Mirandel Program: "), std::string::npos) << out;
  EXPECT_EQ(out.find("Error Message"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(dir / "pyrite.bin"));
  EXPECT_TRUE(fs::exists(dir / "pyrite.fout"));
}

// The executable on the example script of examples/mirandel: levels, atoms, sums, exports,
// a plane and the iso-surface, with no error shown.
TEST(Mirandel_End_To_End, TheExampleScriptRunsThroughTheView) {
  const fs::path dir = Pyrite_Folder("example_script");
  const std::string cmd = "cd '" + dir.string() + "' && HOME='" + dir.string() + "' PATH='" +
                          fs::path(FOURIER_EXE).parent_path().string() + ":/usr/bin:/bin' KIT_SCRIPT='" +
                          std::string(MV_EXAMPLES_DIR) + "/mirandel/pyrite.script' '" + std::string(MIRANDEL_EXE) +
                          "' pyrite.inp < /dev/null > out.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  const std::string out = File_Text(dir / "out.txt");
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << out;
  EXPECT_EQ(out.find("Error Message"), std::string::npos) << out;
  EXPECT_NE(out.find("record: dialog 114 shown"), std::string::npos) << out;
  EXPECT_NE(out.find("Showing Peaks"), std::string::npos) << out;
  EXPECT_NE(out.find(" Add Layers Z            0.2500 <-> 0.7500"), std::string::npos) << out;
  EXPECT_NE(out.find("record: status 0 1 Plane "), std::string::npos) << out;
  EXPECT_NE(out.find("record: menu 40076 checked"), std::string::npos) << out;
  for (const char* f : {"pyrite_z0.ps", "pyrite_z0.wmf", "pyrite_z0.asc"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_TRUE(fs::exists(dir / ".mirandel_dir"));
}

// The two example scripts as the README gives them, one after the other with one HOME, then
// the first again where it ran: the folder kept in $HOME/.mirandel_dir is where the file
// selectors open, names are read in the folder a run is started in, and a second run asks
// before it replaces each picture of the first (their names take the extension from the
// program), then replaces them.
TEST(Mirandel_End_To_End, TheExampleScriptsRunOneAfterTheOtherAndAgain) {
  const fs::path fourier = Pyrite_Folder("scripts_fourier"), maps = Scratch("scripts_maps"), home = Scratch("scripts_home");
  fs::copy_file(fs::path(MV_EXAMPLES_DIR) / "mirandel" / "acentric_density.map", maps / "acentric_density.map");
  const auto run = [&](const fs::path& dir, const std::string& script, const std::string& argument) {
    const std::string cmd = "cd '" + dir.string() + "' && HOME='" + home.string() + "' PATH='" +
                            fs::path(FOURIER_EXE).parent_path().string() + ":/usr/bin:/bin' KIT_SCRIPT='" + script +
                            "' '" + std::string(MIRANDEL_EXE) + "' " + argument + " < /dev/null > out.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    const std::string out = File_Text(dir / "out.txt");
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << script << " in " << dir << ":\n" << out;
    EXPECT_EQ(out.find("Error Message"), std::string::npos) << out;
  };
  const std::string examples = std::string(MV_EXAMPLES_DIR) + "/mirandel/";
  run(fourier, examples + "pyrite.script", "pyrite.inp");
  EXPECT_EQ(File_Lines(home / ".mirandel_dir").at(0), fourier.string());
  run(maps, examples + "open_map.script", "");
  EXPECT_TRUE(fs::exists(maps / "acentric_density.bin"));
  EXPECT_FALSE(fs::exists(fourier / "acentric_density.bin"));
  fs::last_write_time(fourier / "pyrite_z0.wmf", fs::file_time_type::clock::now() - std::chrono::hours(1));
  const auto before = fs::last_write_time(fourier / "pyrite_z0.wmf");
  // The script again, with the user's Yes to each question about a picture of the first run.
  std::ofstream again(fourier / "again.script");
  for (const std::string& line : File_Lines(examples + "pyrite.script")) {
    again << line << "\n";
    if (line == "file pyrite_z0") again << "answer yes\n";
  }
  again.close();
  run(fourier, (fourier / "again.script").string(), "pyrite.inp");
  EXPECT_GT(fs::last_write_time(fourier / "pyrite_z0.wmf"), before);
  const std::string out = File_Text(fourier / "out.txt");
  for (const char* picture : {"pyrite_z0.ps", "pyrite_z0.wmf"})
    EXPECT_NE(out.find("The picture " + std::string(picture) + " exists already."), std::string::npos) << out;
  EXPECT_NE(out.find("The section file pyrite_z0.asc exists already."), std::string::npos);
}

// Print keeps its PostScript file under the name its dialog shows: a file of that name that the
// window did not write is replaced only after a question, and No prints nothing.
TEST(Mirandel_Start, APrintoutKeptUnderTheNameShownIsAskedAboutFirst) {
  const fs::path dir = Pyrite_Folder("print_keep");
  std::ofstream(dir / "kept.ps") << "the user's\n";
  mv::Mirandel_Type m;
  Headless_Kit kit({"menu 40028", "file " + (dir / "pyrite.inp").string(), "field 1202 kept.ps", "button 1",
                    "answer no", "answer ok", "menu 40024"});
  Run_Front(m, dir);
  EXPECT_EQ(File_Text(dir / "kept.ps"), "the user's\n");
  EXPECT_TRUE(Was_Recorded("box exclamation|mirandel|The printout kept.ps exists already.\r\nReplace it? -> no"))
      << Record_Text();
}

TEST(Mirandel_Start, CommandsGreyedAtStartUp) {
  const fs::path dir = Scratch("start");
  mv::Mirandel_Type m;
  Headless_Kit kit({"menu 40022", "menu 40005", "menu 40016", "button 1", "menu 40024"});
  Run_Front(m, dir);
  for (int32_t c : {mv::Cmd_Edit_Menu, mv::Cmd_Title, mv::Cmd_Calculations_Menu, mv::Cmd_Plot, mv::Cmd_Save,
                    mv::Cmd_Fourier_Program, mv::Cmd_Output_Fourier})
    EXPECT_TRUE(Was_Recorded("menu " + std::to_string(c) + " greyed")) << c;
  EXPECT_TRUE(Was_Recorded("command 40022 is greyed")) << Record_Text();
  // The About box shows the release, whatever its resource holds.
  EXPECT_TRUE(Was_Recorded("dialog 113 shown")) << Record_Text();
  EXPECT_EQ(mv::Release_Record(), "March - 2007        04.06");
  EXPECT_EQ(mv::Release_Version(), "04.06");
  EXPECT_EQ(mv::Release_Date(), "March - 2007");
  EXPECT_TRUE(Was_Recorded("status 0 3 Date: ")) << Record_Text();
}

// fourier that cannot be started, and fourier that fails: each is reported, and no map is
// read from a failed run (the listing is shown instead).
TEST(Mirandel_Run, FailuresOfTheRunAreReported) {
  {
    const fs::path dir = Pyrite_Folder("missing_program");
    mv::Mirandel_Type m;
    Headless_Kit kit({"answer ok", "menu 40024"}, {"mirandel", "pyrite.inp"});
    fs::current_path(dir);
    m.front.fourier_program = (dir / "no_such_fourier").string();
    try {
      mv::Mirandel_Main(m);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << "\n" << Record_Text();
    }
    EXPECT_TRUE(Was_Recorded("Error Message|Error executing Fourier Calculations: cannot start")) << Record_Text();
    EXPECT_TRUE(m.front.error_flag);
  }
  {
    const fs::path dir = Pyrite_Folder("failed_run", false);
    mv::Mirandel_Type m;
    Headless_Kit kit({"answer ok", "menu 40024"}, {"mirandel", "pyrite"});
    Run_Front(m, dir);
    EXPECT_TRUE(Was_Recorded("Error Message|Fourier Program finished in Error (exit status 1): ")) << Record_Text();
    EXPECT_TRUE(Was_Recorded("see its listing pyrite.fout")) << Record_Text();
    EXPECT_TRUE(Was_Recorded("title 1 View of calculations")) << Record_Text();
    EXPECT_FALSE(Was_Recorded("map view")) << Record_Text();
    EXPECT_TRUE(m.map.rho.Values.empty());
    EXPECT_FALSE(m.front.run_ok);
  }
}

// A job that asks fourier for no binary map runs, and the map view says that the run left
// no map to view instead of showing the map file of an earlier run.
// Calculations > Fourier Program runs the job opened with File > Open, also after a dialog
// was cancelled; a job with edits not saved asks first whether to save them.
TEST(Mirandel_Run, TheFourierProgramRunsTheOpenedJob) {
  {
    const fs::path dir = Pyrite_Folder("opened_then_cancelled");
    mv::Mirandel_Type m;
    Headless_Kit kit({"menu 40026", "file pyrite.inp", "menu 40013", "button 2", "menu 40005", "menu 40033",
                      "menu 40024"});
    Run_Front(m, dir);
    EXPECT_EQ(kit::Headless_Lines_Left(), 0) << Record_Text();
    EXPECT_EQ(Recorded("cursor busy").size(), 1u) << Record_Text();
    EXPECT_TRUE(Was_Recorded("title 0 Mirandel Program: FeS2 (pyrite)")) << Record_Text();
    EXPECT_TRUE(fs::exists(dir / "pyrite.bin"));
  }
  {
    const fs::path dir = Pyrite_Folder("opened_then_edited");
    const std::string question = "The job has edits that are not saved in pyrite.inp, the file the Fourier Program "
                                 "reads. Save them first?";
    mv::Mirandel_Type m;
    Headless_Kit kit({"menu 40026", "file pyrite.inp", "menu 40010", "button 1", "menu 40005", "answer cancel",
                      "menu 40005", "answer no", "menu 40033", "menu 40024", "answer no"});
    Run_Front(m, dir);
    EXPECT_EQ(kit::Headless_Lines_Left(), 0) << Record_Text();
    EXPECT_EQ(Recorded(question).size(), 2u) << Record_Text();
    EXPECT_EQ(Recorded("cursor busy").size(), 1u) << Record_Text();
    EXPECT_TRUE(Was_Recorded("status 0 1 The Fourier Program ran on pyrite.inp as saved, without the edits"))
        << Record_Text();
  }
}

TEST(Mirandel_Run, AJobWithoutBinaryMapShowsNoOldMap) {
  const fs::path dir = Pyrite_Folder("no_binary_map");
  ASSERT_EQ(Run_Fourier_In(dir, "pyrite"), 0);
  ASSERT_TRUE(fs::exists(dir / "pyrite.bin"));
  std::string job;
  for (const std::string& line : File_Lines(dir / "pyrite.inp"))
    if (line.rfind("File   bin", 0) != 0) job += line + "\n";
  Write_Text(dir / "pyrite.inp", job);
  mv::Mirandel_Type m;
  {
    Headless_Kit kit({"answer ok", "menu 40024"}, {"mirandel", "pyrite.inp"});
    Run_Front(m, dir);
    EXPECT_TRUE(Was_Recorded("Error Message|The job asks fourier for no binary map file (File bin)")) << Record_Text();
    EXPECT_EQ(Recorded("cursor busy").size(), 1u) << "fourier runs";
  }
  EXPECT_TRUE(m.map.rho.Values.empty());
}

// An instruction that stops the reading is shown with its file and line; Save asks before
// it replaces that file, whose lines from there on the job does not hold.
TEST(Mirandel_Open, AnInstructionThatStopsTheReadingIsShown) {
  const fs::path dir = Pyrite_Folder("stopped_reading");
  const std::string job = "Titl  stopped\nCell 5.4179 5.4179 5.4179 90 90 90\nSpgr P a -3\nFile fou pyrite.fou\n"
                          "  Grid 16 16\nScan 5\n";
  Write_Text(dir / "job.inp", job);
  const std::string where = (dir / "job.inp").string() + ", line 5: \"Grid 16 16\" cannot be read";
  mv::Mirandel_Type m;
  {
    Headless_Kit kit({"menu 40026", "file " + (dir / "job.inp").string(), "answer ok", "menu 40010", "button 1",
                      "menu 40027", "file job.inp", "answer no", "menu 40027", "file other.inp", "menu 40024"});
    Run_Front(m, dir);
    EXPECT_EQ(kit::Headless_Lines_Left(), 0) << Record_Text();
    EXPECT_TRUE(Was_Recorded("Error Message|" + where + ": the job holds the instructions before it")) << Record_Text();
    EXPECT_TRUE(Was_Recorded(where + ": saving the job over this file loses its lines from there on")) << Record_Text();
  }
  EXPECT_EQ(File_Text(dir / "job.inp"), job);
  EXPECT_TRUE(fs::exists(dir / "other.inp"));
}

// A job opened from a MAP-format map has no instruction file: Fourier Program refuses it.
TEST(Mirandel_Run, AJobWithoutInstructionFileIsNotRun) {
  const fs::path dir = Scratch("from_map");
  fs::copy_file(Data("gemmi_density.map"), dir / "density.map");
  mv::Mirandel_Type m;
  Headless_Kit kit({"menu 40026", "file " + (dir / "density.map").string(), "menu 40033", "menu 40010", "tab 1002 6",
                    "field 1050 density.fou", "button 1", "menu 40005", "answer ok", "menu 40024", "answer no"});
  Run_Front(m, dir);
  EXPECT_FALSE(m.front.error_flag);
  EXPECT_EQ(m.front.file_kind, mv::Map_Format);
  EXPECT_TRUE(Was_Recorded("The job has no instruction file for the Fourier Program")) << Record_Text();
  EXPECT_EQ(Recorded("cursor busy").size(), 0u);
  // The job of the map: its title and its group, with the symbol the pages show.
  EXPECT_EQ(m.input.title.substr(0, 8), "Acentric");
  EXPECT_EQ(m.input.spg_symbol, "P 21 21 21");
}

// ---------------------------------------------------------------------------
// Open
// ---------------------------------------------------------------------------
struct Open_Case {
  std::string file;       // created in the scratch folder (a folder of it too)
  std::string chosen;     // the name the selector returns (relative to the folder)
  std::string message;    // the error box, blank for none
  int32_t kind;
  std::string input_file, code;
};

// Kinds, stems and names come from the base name cut at its last ".".
TEST(Mirandel_Open, KindsAndNamesFromTheBaseName) {
  const std::vector<Open_Case> cases = {
      {"my.job.inp", "my.job.inp", "", mv::Instruction_File, "my.job.inp", "my.job"},
      {"run.d/job.inp", "run.d/job", "", mv::Instruction_File, "job.inp", "job"},
      {"JOB.INP", "JOB.INP", "", mv::Instruction_File, "JOB.INP", "JOB"},
      // Refused before the job shown is dropped: it keeps its (empty) code.
      {"job.txt", "job.txt", "Input file type is unknown", mv::Instruction_File, "", ""},
      {"", "absent.inp", "Input Control File Not Found", mv::Instruction_File, "", ""},
  };
  for (const Open_Case& c : cases) {
    const fs::path dir = Scratch("open");
    if (!c.file.empty()) {
      fs::create_directories((dir / c.file).parent_path());
      Write_Text(dir / c.file, "titl opened\ncell 5 6 7 90 90 90\nspgr p 1\nfile fou x.fou\nend\n");
    }
    mv::Mirandel_Type m;
    std::vector<std::string> lines = {"menu 40026", "file " + (dir / c.chosen).string()};
    if (!c.message.empty()) lines.push_back("answer ok");
    lines.push_back("menu 40024");
    Headless_Kit kit(lines);
    Run_Front(m, dir);
    EXPECT_EQ(m.front.error_flag, !c.message.empty()) << c.chosen;
    if (!c.message.empty()) {
      EXPECT_TRUE(Was_Recorded("Error Message|" + c.message)) << c.chosen << Record_Text();
    }
    EXPECT_EQ(m.input.input_file, c.input_file) << c.chosen;
    EXPECT_EQ(m.input.code, c.code) << c.chosen;
    if (c.message.empty()) {
      EXPECT_EQ(m.input.title, "opened") << c.chosen;
      EXPECT_EQ(fs::path(m.input.work_dir), (dir / c.file).parent_path()) << c.chosen;
      EXPECT_TRUE(Was_Recorded("status 0 2 File: " + c.input_file)) << c.chosen;
      EXPECT_TRUE(Was_Recorded("menu 40005 enabled")) << c.chosen;
    }
  }
}

// The command line names a file in another folder: the job's folder is that folder, and
// fourier runs there.
TEST(Mirandel_Open, CommandLineFileInAnotherFolder) {
  const fs::path dir = Pyrite_Folder("elsewhere");
  const fs::path other = Scratch("elsewhere_cwd");
  mv::Mirandel_Type m;
  Headless_Kit kit({"menu 40033", "menu 40024"}, {"mirandel", (dir / "pyrite.inp").string()});
  Run_Front(m, other);
  EXPECT_FALSE(m.front.error_flag) << Record_Text();
  EXPECT_EQ(fs::path(m.input.work_dir), dir);
  EXPECT_TRUE(fs::exists(dir / "pyrite.bin"));
  EXPECT_FALSE(m.map.rho.Values.empty());
}

TEST(Mirandel_Open, MapFormatFileIsImportedAndRead) {
  const fs::path dir = Scratch("open_map");
  fs::copy_file(Data("gemmi_density.map"), dir / "density.map");
  mv::Mirandel_Type m;
  Headless_Kit kit({"menu 40026", "file " + (dir / "density.map").string(), "menu 40033", "menu 40024"});
  Run_Front(m, dir);
  EXPECT_FALSE(m.front.error_flag) << Record_Text();
  EXPECT_EQ(m.front.file_kind, mv::Map_Format);
  EXPECT_TRUE(fs::exists(dir / "density.bin"));
  EXPECT_EQ(m.input.nx, 12);
  EXPECT_TRUE(Was_Recorded("status 0 2 File: density.map")) << Record_Text();
  EXPECT_TRUE(Was_Recorded("menu 40022 enabled")) << Record_Text();
  EXPECT_TRUE(Was_Recorded("title 0 Mirandel Program: ")) << Record_Text();
}

TEST(Mirandel_Open, CancelledOpenBlanksTheFolder) {
  const fs::path dir = Scratch("open_cancel");
  mv::Mirandel_Type m;
  Headless_Kit kit({"menu 40026", "cancel", "menu 40024"});
  Run_Front(m, dir);
  EXPECT_TRUE(m.front.cancelled);
  EXPECT_TRUE(m.input.work_dir.empty());
}

// ---------------------------------------------------------------------------
// New and Save
// ---------------------------------------------------------------------------
// A new job: the pages refuse OK one after the other until they are complete; the job is
// then written under the name chosen, with ".inp" appended.
TEST(Mirandel_New, PagesRefuseUntilCompleteThenTheJobIsWritten) {
  const fs::path dir = Scratch("new");
  mv::Mirandel_Type m;
  Headless_Kit kit({"menu 40025", "field 1147 A New Job", "button 1", "answer ok",  // no code
                    "tab 1002 1", "field 1028 newjob", "field 1078 " + dir.string(), "tab 1002 2",
                    "field 1008 5.4179", "field 1009 5.4179", "field 1010 5.4179", "field 1011 90", "field 1012 90",
                    "field 1013 90", "button 1", "answer ok",  // no space group
                    "tab 1002 3", "field 1020 205", "button 1", "answer ok",  // no reflection file
                    "tab 1002 6", "field 1050 pyrite.fou", "button 1", "file " + (dir / "newjob").string(),
                    "menu 40024"});
  Run_Front(m, dir);
  EXPECT_TRUE(Was_Recorded("Error Message|Some fields are undefined on Data File Dialog")) << Record_Text();
  EXPECT_TRUE(Was_Recorded("Error Message|The SpaceGroup Information is undefined")) << Record_Text();
  EXPECT_TRUE(Was_Recorded("Error Message|You need select a reflection file")) << Record_Text();
  ASSERT_TRUE(fs::exists(dir / "newjob.inp")) << Record_Text();
  const std::vector<std::string> lines = File_Lines(dir / "newjob.inp");
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(orvl::Trim_Text(lines[1]), " Title  A New Job");
  EXPECT_EQ(lines[4], " Cell   5.4179  5.4179  5.4179   90.00   90.00   90.00");
  EXPECT_EQ(orvl::Trim_Text(lines[7]), " Spgr P A -3");
  EXPECT_NE(std::find(lines.begin(), lines.end(), " File fou pyrite.fou"), lines.end());
  // The resource values of a new job: Scale 1, columns 1 to 7, automatic grid.
  EXPECT_NE(std::find(lines.begin(), lines.end(), " F000     0.0000    1.0000"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), " Form h k l fo fc sf ph "), lines.end());
  EXPECT_TRUE(Was_Recorded("menu 40005 enabled")) << Record_Text();
}

// A new job after an opened one: the options of the opened file's synthesis and what it
// left out do not pass into it.
TEST(Mirandel_New, ANewJobKeepsNothingOfTheFileOpenedBefore) {
  const fs::path dir = Scratch("new_after_open");
  mv::Mirandel_Type m;
  mv::Reset_Input_Data(m);
  std::istringstream opened("four fobs sflist\nlist dist 0.6 2.6\n");
  mv::Read_Input_Data(m, opened);
  m.front.fourier_program = FOURIER_EXE;
  fs::current_path(dir);
  With_Window({"field 1147 A New Job", "tab 1002 1", "field 1028 newjob", "field 1078 " + dir.string(), "tab 1002 2",
               "field 1008 5.4179", "field 1009 5.4179", "field 1010 5.4179", "field 1011 90", "field 1012 90",
               "field 1013 90", "tab 1002 3", "field 1020 205", "tab 1002 6", "field 1050 pyrite.fou", "tab 1002 8",
               "check 1118 on", "field 1119 0.6", "field 1122 2.6", "field 1126 2.6", "button 1",
               "file " + (dir / "newjob").string()},
              [&] { mv::New_Job(m); });
  const std::vector<std::string> lines = File_Lines(dir / "newjob.inp");
  ASSERT_FALSE(lines.empty()) << Record_Text();
  EXPECT_NE(std::find(lines.begin(), lines.end(), " Fourier fobs"), lines.end()) << File_Text(dir / "newjob.inp");
  EXPECT_NE(std::find(lines.begin(), lines.end(), " List dist   0.600  2.600  2.600"), lines.end())
      << File_Text(dir / "newjob.inp");
}

// A job with an edit not saved: the window's close, Exit, Quit, New and Open ask first, and
// Cancel keeps the window and the job; No at the end lets it go.
TEST(Mirandel_Close, EveryCommandThatDropsAnEditAsksAndCancelKeepsTheWindow) {
  const fs::path dir = Pyrite_Folder("close_cancel");
  mv::Mirandel_Type m;
  Headless_Kit kit({"menu 40026", "file pyrite.inp", "menu 40010", "field 1147 Edited title", "button 1", "close",
                    "answer cancel", "menu 40007", "answer cancel", "menu 40024", "answer escape", "menu 40025",
                    "answer cancel", "menu 40026", "answer cancel", "menu 40024", "answer no"});
  Run_Front(m, dir);
  EXPECT_EQ(kit::Headless_Lines_Left(), 0) << Record_Text();
  EXPECT_EQ(Recorded("Do you want to save the last modifications?").size(), 6u) << Record_Text();
  EXPECT_EQ(orvl::Trim_Text(m.input.title), "Edited title");
  EXPECT_EQ(File_Text(dir / "pyrite.inp"), File_Text(fs::path(MV_EXAMPLES_DIR) / "fourier" / "pyrite.inp"));
}

// Two mirandels on one file: the save of the second, over the file the first saved since it
// was read, asks first; No writes nothing, says so and keeps the edit unsaved; Yes writes.
TEST(Mirandel_Save, ASaveOverAFileChangedSinceItWasReadAsksFirst) {
  const fs::path dir = Pyrite_Folder("changed_on_disk");
  mv::Mirandel_Type m;
  fs::current_path(dir);
  With_Window({"file pyrite.inp"}, [&] { mv::Open_Input_File(m); });
  ASSERT_FALSE(m.front.error_flag) << Record_Text();
  const std::string newer = File_Text(dir / "pyrite.inp") + "! saved by the other mirandel\n";
  Write_Text(dir / "pyrite.inp", newer);
  m.front.modified = true;
  fs::current_path(dir);
  With_Window({"file pyrite.inp", "answer yes", "answer no", "answer ok"}, [&] { mv::Save_Input_Data(m); });
  EXPECT_TRUE(Was_Recorded("pyrite.inp was changed on disk since the model shown was read or saved: another program "
                           "changed it"))
      << Record_Text();
  EXPECT_TRUE(Was_Recorded("Nothing was written")) << Record_Text();
  EXPECT_EQ(File_Text(dir / "pyrite.inp"), newer);
  EXPECT_TRUE(m.front.modified);
  fs::current_path(dir);
  With_Window({"file pyrite.inp", "answer yes", "answer yes"}, [&] { mv::Save_Input_Data(m); });
  EXPECT_FALSE(m.front.modified);
  EXPECT_EQ(File_Text(dir / "pyrite.inp").find("saved by the other mirandel"), std::string::npos);
  // Written by this window and unchanged since: the next save of it asks nothing.
  fs::current_path(dir);
  With_Window({"file pyrite.inp"}, [&] { mv::Save_Input_Data(m); });
  EXPECT_FALSE(Was_Recorded("exists already")) << Record_Text();
}

// The reflection-file selector of Save cancelled: nothing is written and the job keeps its
// names; the next Save names the file.
TEST(Mirandel_Save, CancelledReflectionSelectorWritesNothing) {
  const fs::path dir = Scratch("save");
  fs::current_path(dir);
  mv::Mirandel_Type m;
  mv::Reset_Input_Data(m);
  m.input.title = "job";
  m.input.input_file = "job.inp";
  Headless_Kit kit({"file " + (dir / "saved").string(), "cancel", "file " + (dir / "saved").string(),
                    "file " + (dir / "data").string()});
  mv::Save_Input_Data(m);
  EXPECT_FALSE(fs::exists(dir / "saved.inp"));
  EXPECT_TRUE(m.front.cancelled);
  EXPECT_EQ(m.input.input_file, "job.inp");
  EXPECT_TRUE(m.input.refl_file.empty());
  mv::Save_Input_Data(m);
  EXPECT_FALSE(m.front.cancelled);
  EXPECT_EQ(m.input.input_file, (dir / "saved.inp").string());
  ASSERT_TRUE(fs::exists(dir / "saved.inp")) << Record_Text();
  const std::vector<std::string> lines = File_Lines(dir / "saved.inp");
  EXPECT_NE(std::find(lines.begin(), lines.end(), " File fou " + (dir / "data.fou").string()), lines.end());
}

// ---------------------------------------------------------------------------
// The pages of the Input Data dialog, run on the loaded dialog
// ---------------------------------------------------------------------------
class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_ = std::make_unique<Headless_Kit>(std::vector<std::string>{});
    mv::Reset_Input_Data(m_);
    ASSERT_TRUE(kit::Load_Dialog(mv::Input_Dialog));
  }
  std::unique_ptr<Headless_Kit> kit_;
  mv::Mirandel_Type m_;
};

TEST_F(Pages, AtomGridOfOneAtomHasThreeRowsAndGrowsForLongLists) {
  m_.input.atoms.Atoms.resize(1);
  m_.input.atoms.Atoms[0].Label = "Fe";
  m_.input.atoms.Atom_Count = 1;
  mv::Run_Page(m_, mv::Page_Atoms_Id, mv::Page_Action::Write);
  EXPECT_EQ(kit::Grid_Rows(mv::Atom_Grid), 3);
  EXPECT_EQ(kit::Get_Cell_State(mv::Atom_Grid, 1, 1), kit::Field_State::Enabled);
  EXPECT_EQ(kit::Get_Cell_State(mv::Atom_Grid, 2, 2), kit::Field_State::Read_Only);
  EXPECT_EQ(kit::Row_Label(mv::Atom_Grid, 1), "Atom 1");
  EXPECT_EQ(kit::Get_Radio(mv::Atom_List_Radio), mv::Atom_List_Radio);
  // 900 atoms: the grid holds them all and gives them all back.
  m_.input.atoms.Atoms.resize(900);
  m_.input.atoms.Atom_Count = 900;
  m_.input.atoms.Atoms[899].Label = "Last";
  m_.input.atoms.Atoms[899].Pos = {0.25f, 0.5f, 0.75f};
  mv::Run_Page(m_, mv::Page_Atoms_Id, mv::Page_Action::Write);
  EXPECT_EQ(kit::Grid_Rows(mv::Atom_Grid), 900);
  m_.input.atoms = {};
  mv::Run_Page(m_, mv::Page_Atoms_Id, mv::Page_Action::Read);
  EXPECT_FALSE(m_.front.error_flag);
  ASSERT_EQ(m_.input.atoms.Atom_Count, 900);
  EXPECT_EQ(m_.input.atoms.Atoms[899].Label, "Last");
  EXPECT_EQ(m_.input.atoms.Atoms[899].Pos[2], 0.75f);
}

TEST_F(Pages, NotUsingAtomsKeepsTheAtomsAndTheirFile) {
  m_.input.atoms.Atoms.resize(2);
  m_.input.atoms.Atom_Count = 2;
  m_.input.atom_file = "sites.atm";
  mv::Run_Page(m_, mv::Page_Atoms_Id, mv::Page_Action::Write);
  EXPECT_EQ(kit::Get_Radio(mv::No_Atoms_Radio), mv::Atom_File_Radio);
  kit::Put_Radio(mv::No_Atoms_Radio);
  mv::Run_Page(m_, mv::Page_Atoms_Id, mv::Page_Action::Read);
  EXPECT_EQ(m_.input.atoms.Atom_Count, 2);
  EXPECT_EQ(m_.input.atom_file, "sites.atm");
  // Atoms typed in the grid replace the atom file in the job.
  kit::Put_Radio(mv::Atom_List_Radio);
  kit::Put_Integer(mv::Atom_Count_Field, 1);
  mv::Run_Page(m_, mv::Page_Atoms_Id, mv::Page_Action::Modify, mv::Atom_Count_Field);
  kit::Put_Cell_Text(mv::Atom_Grid, 1, 1, "Fe1");
  for (int32_t c = 2; c <= 6; ++c) kit::Put_Cell_Real(mv::Atom_Grid, c, 1, 0.5);
  mv::Run_Page(m_, mv::Page_Atoms_Id, mv::Page_Action::Read);
  EXPECT_EQ(m_.input.atoms.Atom_Count, 1);
  EXPECT_TRUE(m_.input.atom_file.empty());
}

TEST_F(Pages, SpaceGroupFromHallSymbolOrNumberStoresTheHermannMauguinSymbol) {
  m_.input.spg_symbol = "p a -3";
  mv::Run_Page(m_, mv::Page_Group_Id, mv::Page_Action::Write);
  EXPECT_EQ(m_.input.spg_symbol, "p a -3");  // showing the page changes nothing of the job
  int32_t number = 0;
  ASSERT_TRUE(kit::Get_Integer(mv::Number_Field, number));
  EXPECT_EQ(number, 205);
  // OK on the setting shown keeps the symbol as the job spells it.
  mv::Run_Page(m_, mv::Page_Group_Id, mv::Page_Action::Read);
  EXPECT_EQ(m_.input.spg_symbol, "p a -3");
  mv::Run_Page(m_, mv::Page_Group_Id, mv::Page_Action::Write);
  // The Hall symbol of P 1 21/c 1 chosen: the page stores its Hermann-Mauguin symbol.
  orvl::Set_Spgr_Info_Table();
  int32_t hall = 0, first14 = 0;
  for (int32_t i = 1; i <= orvl::Spgr_Info_Count; ++i) {
    if (hall == 0 && orvl::Trim_Text(orvl::Spgr_Info_Row(i).Hall_Symbol) == "-P 2ybc") hall = i;
    if (first14 == 0 && orvl::Spgr_Info_Row(i).Number == 14) first14 = i;
  }
  const std::string hm_hall = orvl::Trim_Text(orvl::Spgr_Info_Row(hall).HM_Symbol);
  const std::string hm_first = orvl::Trim_Text(orvl::Spgr_Info_Row(first14).HM_Symbol);
  ASSERT_GT(hall, 0);
  kit::Select_Dialog(mv::Page_Group_Id);
  kit::Put_Radio(mv::Hall_Radio);
  kit::Put_Option(mv::Hall_List, hall);
  mv::Run_Page(m_, mv::Page_Group_Id, mv::Page_Action::Modify, mv::Hall_List);
  mv::Run_Page(m_, mv::Page_Group_Id, mv::Page_Action::Read);
  EXPECT_FALSE(m_.front.error_flag);
  EXPECT_EQ(m_.input.spg_symbol, hm_hall);
  // Number 14: the first of its settings in the table.
  mv::Run_Page(m_, mv::Page_Group_Id, mv::Page_Action::Write);
  kit::Put_Radio(mv::Number_Radio);
  kit::Put_Integer(mv::Number_Field, 14);
  mv::Run_Page(m_, mv::Page_Group_Id, mv::Page_Action::Read);
  EXPECT_EQ(m_.input.spg_symbol, hm_first);
  EXPECT_EQ(m_.map.space_group.Number, 14);
}

TEST_F(Pages, PeaksListAndGridPages) {
  m_.input.npeaks_wanted = 5;
  m_.input.code = "job";
  mv::Run_Page(m_, mv::Page_Peaks_Id, mv::Page_Action::Write);
  EXPECT_EQ(kit::Get_Text(mv::Peaks_File_Field), "job.pks");
  kit::Put_Check(mv::Scan_Check, false);
  mv::Run_Page(m_, mv::Page_Peaks_Id, mv::Page_Action::Modify, mv::Scan_Check);
  EXPECT_EQ(kit::Get_Field_State(mv::Peaks_Number_Field), kit::Field_State::Disabled);
  mv::Run_Page(m_, mv::Page_Peaks_Id, mv::Page_Action::Read);
  EXPECT_EQ(m_.input.npeaks_wanted, 0);
  // User defined with Nx 0 is an automatic grid.
  m_.input.nx = 16, m_.input.ny = 16, m_.input.nz = 16;
  mv::Run_Page(m_, mv::Page_Fourier_Id, mv::Page_Action::Write);
  EXPECT_EQ(kit::Get_Radio(mv::Automatic_Radio), mv::User_Grid_Radio);
  kit::Put_Integer(mv::Grid_Fields[0], 0);
  mv::Run_Page(m_, mv::Page_Fourier_Id, mv::Page_Action::Read);
  const std::vector<std::string> lines = mv::Instruction_Lines(m_.input);
  EXPECT_EQ(std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind(" Grid", 0) == 0; }),
            lines.end());
  // Distances are read only with Geometric Calculations checked.
  m_.input.list_mode = 1;
  mv::Run_Page(m_, mv::Page_Output_Id, mv::Page_Action::Write);
  EXPECT_EQ(kit::Get_Field_State(mv::Dist_Min_Field), kit::Field_State::Disabled);
  kit::Put_Check(mv::Geometry_Check, true);
  mv::Run_Page(m_, mv::Page_Output_Id, mv::Page_Action::Modify, mv::Geometry_Check);
  kit::Put_Real(mv::Dist_Min_Field, 1.25);
  kit::Put_Real(mv::Dist_Max_Field, 3.0);
  kit::Put_Real(mv::Angle_Max_Field, 3.0);
  mv::Run_Page(m_, mv::Page_Output_Id, mv::Page_Action::Read);
  EXPECT_EQ(m_.input.list_mode, 3);
  EXPECT_EQ(m_.input.dist_min, 1.25f);
}

TEST(Pages_Actions, OnlyTheFirstLetterCounts) {
  EXPECT_EQ(mv::Page_Action_Of("write"), mv::Page_Action::Write);
  EXPECT_EQ(mv::Page_Action_Of("Read"), mv::Page_Action::Read);
  EXPECT_EQ(mv::Page_Action_Of("m"), mv::Page_Action::Modify);
  EXPECT_EQ(mv::Page_Action_Of("BUTTON"), mv::Page_Action::Button);
  EXPECT_EQ(mv::Page_Action_Of("init"), mv::Page_Action::Init);
}

// Opened from Title the dialog shows the job's title, so that OK keeps it.
TEST(Mirandel_Edit, TitleDialogShowsTheTitle) {
  const fs::path dir = Scratch("title");
  Write_Text(dir / "job.inp", "titl kept title\ncell 5 5 5 90 90 90\nspgr p 1\nfile fou x.fou\nend\n");
  mv::Mirandel_Type m;
  Headless_Kit kit({"menu 40026", "file " + (dir / "job.inp").string(), "menu 40010", "button 1", "menu 40024",
                    "answer no"});
  Run_Front(m, dir);
  EXPECT_EQ(m.input.title, "kept title");
  EXPECT_TRUE(m.front.modified);
  EXPECT_TRUE(Was_Recorded("menu 40027 enabled")) << Record_Text();
}

}  // namespace
