// The front's instruction file: the layout the writer gives a job, the user's comments
// written back with their instructions, the reader's handling of every instruction, the
// bundled instruction files read, written and read again to the same job and the same
// file, and the written files run by the real fourier to the same maps as the files they
// came from.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>

#include "library/text/fixed_text.hpp"
#include "library/text/byte_stream.hpp"
#include "library/text/file_replacement.hpp"
#include "programs/fourier/fourier_binary.hpp"
#include "programs/mirandel/input_data.hpp"
#include "programs/mirandel/instruction_files.hpp"
#include "programs/mirandel/map_files.hpp"
#include "programs/mirandel/tests/mirandel_test_support.hpp"

namespace {

using namespace mv_test;

mv::Mirandel_Type Read_Text(const std::string& text) {
  mv::Mirandel_Type m;
  mv::Reset_Input_Data(m);
  std::istringstream in(text);
  mv::Read_Input_Data(m, in);
  return m;
}

orvl::Atom_Site_Type Atom(const std::string& label, float x, float y, float z, float occ) {
  orvl::Atom_Site_Type a;
  a.Label = label;
  a.Pos = {x, y, z};
  a.Occ = occ;
  return a;
}

/// A job typed anew that holds every instruction the writer writes.
mv::Input_Data Full_Job() {
  mv::Input_Data d;
  d.title = "Pyrite";
  d.cell.Cell_Len = {5.4179f, 5.4179f, 5.4179f};
  d.cell.Cell_Ang = {90.0f, 90.0f, 90.0f};
  d.spg_symbol = "P A -3";
  d.atoms.Atoms = {Atom("Fe", 0, 0, 0, 1.0f), Atom("Oxygen1", 0.38453f, 0.38453f, 0.38453f, 0.0f)};
  d.atoms.Atom_Count = 2;
  d.synth_type = mv::Fobs_Patterson;
  d.nx = 32;
  d.ny = 32;
  d.nz = 16;
  d.f000 = 120.5f;
  d.scale = 1.0f;
  d.smin = 0.0f;
  d.smax = 0.5f;
  d.sig_cut = 3.0f;
  d.refl_file = "pyrite.fou";
  d.col_h = 1, d.col_k = 2, d.col_l = 3, d.col_a = 4, d.col_b = 5, d.col_fo = 6;
  d.list_mode = 3;
  d.dist_min = 0.6f, d.dist_max = 2.6f, d.dist_third = 2.6f;
  d.npeaks_wanted = 5;
  return d;
}

TEST(Instruction_Writer, LinesOfAFullJob) {
  const std::vector<std::string> want = {
      " !---- Title ----!",
      " Title  Pyrite" + std::string(74, ' '),
      " ",
      " !---- Cell Parameters ----!",
      " Cell   5.4179  5.4179  5.4179   90.00   90.00   90.00",
      " ",
      " !---- Space Group ----!",
      " Spgr P A -3              ",
      " ",
      " !---- Atoms list ----!",
      " Atom  Fe    0.0000  0.0000  0.0000   1.000",
      // Coordinates with the digits that give the value back: the layout's where they fit.
      " Atom  Oxyg 0.38453 0.38453 0.38453",
      " ",
      " !---- Fourier Calculations ----!",
      " Fourier patterson fosq",
      " Grid   32  32  16",
      " F000   120.5000    1.0000",
      " Reflec Srange     0.0000    0.5000",
      " Reflec Sigma     3.0000",
      " ",
      " !---- Files Information ----!",
      " File fou pyrite.fou",
      " File bin ",
      " Form h k l a b fo ",
      " ",
      " !---- Additional List ----!",
      " List atom",
      " List dist   0.600  2.600  2.600",
      " ",
      " !---- Search Peaks ----!",
      " Scan      5",
      " ",
      " !---- End of Directives ----!",
      " End ",
  };
  EXPECT_EQ(mv::Instruction_Lines(Full_Job()), want);
}

TEST(Instruction_Writer, OptionalLinesAndColumnTexts) {
  mv::Input_Data d;
  d.synth_type = mv::AB_Synthesis;
  d.nx = 32;  // any count 0 is an automatic grid
  d.atom_file = "atoms.atm";
  d.atoms.Atoms = {Atom("Fe", 0, 0, 0, 1)};
  d.atoms.Atom_Count = 1;
  const std::vector<std::string> lines = mv::Instruction_Lines(d);
  auto has = [&lines](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has(" Fourier aabb"));
  EXPECT_TRUE(has(" !---- Atoms file ----!"));
  EXPECT_TRUE(has(" File atom atoms.atm" + std::string(141, ' ')));
  EXPECT_FALSE(has(" !---- Atoms list ----!"));
  for (const std::string& l : lines) {
    EXPECT_NE(l.rfind(" Grid", 0), 0u) << l;
    EXPECT_NE(l.rfind(" Reflec", 0), 0u) << l;
    EXPECT_NE(l.rfind(" Scan", 0), 0u) << l;
    EXPECT_NE(l.rfind(" List", 0), 0u) << l;
  }
  struct Case {
    std::array<int32_t, 9> columns;  // h k l fo fc sf ph a b
    const char* text;
  };
  for (const Case& c : {Case{{1, 2, 3, 4, 5, 6, 7, 0, 0}, "h k l fo fc sf ph "}, Case{{}, "h k l fo fc phase"},
                        Case{{1, 1, 2, 0, 0, 0, 0, 0, 0}, "h k l "}, Case{{3, 2, 1, 10, 0, 0, 0, 9, 4}, "l k h b a a a a a fo "}}) {
    mv::Input_Data e;
    std::tie(e.col_h, e.col_k, e.col_l, e.col_fo, e.col_fc, e.col_sf, e.col_ph, e.col_a, e.col_b) =
        std::tuple_cat(c.columns);
    EXPECT_EQ(mv::Column_Text(e), c.text);
  }
}

/// `n` characters of a title or a name, none of them a blank.
std::string Text_Of(std::size_t n) {
  std::string t;
  for (std::size_t i = 0; i < n; ++i) t += static_cast<char>('a' + i % 26);
  return t;
}

/// The written lines of the job read from `text`, after `edit`, that begin with `start`;
/// for a section's header (" !---- ..."), the lines of that section.
std::vector<std::string> Written_Lines(const std::string& text, const std::string& start,
                                       const std::function<void(mv::Input_Data&)>& edit = {}) {
  mv::Mirandel_Type m = Read_Text(text);
  if (edit) edit(m.input);
  const std::vector<std::string> lines = mv::Instruction_Lines(m.input);
  std::vector<std::string> found;
  if (start.rfind(" !----", 0) == 0) {
    auto at = std::find(lines.begin(), lines.end(), start);
    if (at != lines.end())
      for (++at; at != lines.end() && *at != " "; ++at) found.push_back(*at);
    return found;
  }
  for (const std::string& l : lines)
    if (l.rfind(start, 0) == 0) found.push_back(l);
  return found;
}

// A value that the job's file left out, and that the reader fills in for the dialog, is
// not written while the user keeps it: fourier reads the saved job as it read the file (no
// angles without a third distance, its own limits without any, its own title without one).
// A value the user changes is written; what the file gave is written as it was read.
TEST(Instruction_Writer, WritesBackWhatTheFileGaveAndWhatTheUserChanged) {
  struct Case {
    std::string text, start;
    std::function<void(mv::Input_Data&)> edit;
    std::vector<std::string> want;
  };
  using V = std::vector<std::string>;
  const std::vector<Case> cases{
      {"list dist 0.6 2.6\n", " List", {}, V{" List dist   0.600  2.600"}},
      {"list dist 2.6 0.6\n", " List", [](mv::Input_Data& d) { d.dist_max = 3.0f; }, V{" List dist   0.600  3.000"}},
      {"list dist 0.6 2.6\n", " List", [](mv::Input_Data& d) { d.dist_third = 2.0f; }, V{" List dist   0.600  2.600  2.000"}},
      {"list dist\n", " List", {}, V{" List dist"}},
      {"list dist\n", " List", [](mv::Input_Data& d) { d.dist_min = 1.0f, d.dist_max = 2.0f; }, V{" List dist   1.000  2.000"}},
      {"list atom\nlist dist 3 1 45\n", " List", {}, V{" List atom", " List dist   1.000  3.000 45.000"}},
      {"list dist 1.2345 3\n", " List", {}, V{" List dist  1.2345  3.000"}},
      // Without a "List dist" line the limits the user turns on are written whole.
      {"scan 5\n", " List", [](mv::Input_Data& d) { d.list_mode = 2; }, V{" List dist   0.000  0.000  0.000"}},
      {"cell 5 5 5 90 90 90\n", " !---- Title", {}, V{}},
      {"cell 5 5 5 90 90 90\n", " Title", [](mv::Input_Data& d) { d.title = "Mine"; }, V{" Title  " + orvl::Pad_Text("Mine", 80)}},
      {"four fobs\n", " Fourier", {}, V{" Fourier fobs"}},
      {"Fourier Fobs SFList\n", " Fourier", {}, V{" Fourier fobs sflist"}},
      {"four fobs mem Dens.txt\n", " Fourier", {}, V{" Fourier fobs mem dens.txt"}},
      {"four fobs msf\n", " Fourier", [](mv::Input_Data& d) { d.synth_type = mv::Difference_Synthesis; }, V{" Fourier difference"}},
      {"f000 12.34567 1\nrefl smax 0.52345\n", " F000", {}, V{" F000   12.34567    1.0000"}},
      {"f000 12.34567 1\nrefl smax 0.52345\n", " Reflec", {}, V{" Reflec Srange     0.0000   0.52345"}},
      // The binary map file the job names.
      {"file bin Out_Map\n", " File bin", {}, V{" File bin Out_Map.bin"}},
      {"file bin result.map\n", " File bin", {}, V{" File bin result.map"}},
      {"file bin\n", " File bin", {}, V{" File bin "}},
      // A job that asks for no binary map asks for none until the user checks the box.
      {"cell 5 5 5 90 90 90\n", " File bin", {}, V{}},
      {"cell 5 5 5 90 90 90\n", " File bin", [](mv::Input_Data& d) { d.write_bin = 1; }, V{" File bin "}},
      {"file bin Out_Map\n", " File bin", [](mv::Input_Data& d) { d.write_bin = 0; }, V{}},
      // A transformation matrix, in the lines that gave it, and lines this front does not
      // read (fourier refuses them as it did).
      {"tran matr 1 0 0 0 1 0 0 0 1\n", " !---- Other Instructions ----!", {}, V{"tran matr 1 0 0 0 1 0 0 0 1"}},
      {"TRAN MATR\n1 0 0\n  0 1 0\n0 0 1\nscan 2\n", " !---- Other Instructions ----!", {},
       V{"TRAN MATR", "1 0 0", "  0 1 0", "0 0 1"}},
      {"Tran matr 1 0 0\n0 1 0\n0 0 -1\nTran Other\n", " !---- Other Instructions ----!", {},
       V{"Tran matr 1 0 0", "0 1 0", "0 0 -1", "Tran Other"}},
      {"scam 5\nrefl smix 1\nfile data x.fou\nlist peaks\nfour fsq\nfour patt fo\nti\n",
       " !---- Other Instructions ----!", {},
       V{"scam 5", "refl smix 1", "file data x.fou", "list peaks", "four fsq", "four patt fo", "ti"}},
      {"cell 5 5 5 90 90 90\nend\ntran matr\n", " !---- Other Instructions ----!", {}, V{}},
      // A search for no peak is a search.
      {"scan 0\n", " Scan", {}, V{" Scan      0"}},
      {"scan 0\n", " Scan", [](mv::Input_Data& d) { d.has_scan = 0; }, V{}},
      {"scan 1234567\n", " Scan", {}, V{" Scan  1234567"}},
      // A lower limit alone leaves fourier without an upper one; limits out of order stay so.
      {"refl smin 0.1\n", " Reflec", {}, V{" Reflec Smin     0.1000"}},
      {"refl sran 0.1 0.5\n", " Reflec", [](mv::Input_Data& d) { d.smax = 0.0f; }, V{" Reflec Smin     0.1000"}},
      {"refl smin 0.3\nrefl smax 0.1\n", " Reflec", {}, V{" Reflec Smin     0.3000", " Reflec Smax     0.1000"}},
      {"refl smax 0\n", " Reflec", {}, V{" Reflec Srange     0.0000    0.0000"}},
      {"refl sigm 0.00005\n", " Reflec", {}, V{" Reflec Sigma    0.00005"}},
      {"refl sigm 0.00005\n", " Reflec", [](mv::Input_Data& d) { d.sig_cut = 0.0f; }, V{}},
      // A title that fourier read whole comes back whole; a bare title line stays bare.
      {"titl " + Text_Of(72) + "\n", " !---- Title ----!", {}, V{" Title  " + orvl::Pad_Text(Text_Of(72), 80)}},
      {"titl " + Text_Of(73) + "\n", " !---- Title ----!", {}, V{"Titl " + Text_Of(73)}},
      {"   title  " + Text_Of(75) + "\n", " !---- Title ----!", {}, V{" Title  " + orvl::Pad_Text(Text_Of(70), 80)}},
      {"titl " + Text_Of(75) + "\n", " !---- Title ----!", {}, V{"Titl " + Text_Of(75)}},
      {"titl " + Text_Of(90) + "\n", " !---- Title ----!", {}, V{"Titl " + Text_Of(75)}},
      {"titl\n", " !---- Title ----!", {}, V{" Title"}},
      {"titl\n", " !---- Title ----!", [](mv::Input_Data& d) { d.title = "Mine"; }, V{" Title  " + orvl::Pad_Text("Mine", 80)}},
      // A name that fourier read whole, on a line of its 80 columns.
      {"file fou " + Text_Of(71) + "\n", " !---- Files Information ----!", {}, V{"File fou " + Text_Of(71), " Form h k l fo fc phase"}},
      {"four fobs mem " + Text_Of(66) + "\n", " !---- Fourier Calculations ----!", {}, V{"Four fobs mem " + Text_Of(66), " F000     0.0000    1.0000"}},
      // A grid line of the file stays, also one that leaves the grid to fourier; the
      // numbers stay apart.
      {"grid 0 0 0\n", " Grid", {}, V{" Grid    0   0   0"}},
      {"grid 64 64 0\n", " Grid", [](mv::Input_Data& d) { d.nz = 1; }, V{" Grid   64  64   1"}},
      {"grid 64 64 0\n", " Grid", [](mv::Input_Data& d) { d.nx = 0; }, V{}},
      {"grid 64 64 1000\n", " Grid", {}, V{" Grid   64  64 1000"}},
      // Every column keeps its place: one that holds nothing, or a later word for the same
      // quantity, takes a word of its own; so does a column beyond the ninth.
      {"form h k l fo fo\n", " Form", {}, V{" Form h k l fo fo "}},
      {"form h k l a b ph fc sf fo fo\n", " Form", {}, V{" Form h k l a b ph fc sf fo fo "}},
      // The options of a fobs line stay with the later synthesis that fourier keeps them for.
      {"four fobs sflist\nfour diff\n", " Fourier", {}, V{" Fourier fobs sflist", " Fourier difference"}},
      {"four fobs sflist\nfour diff\n", " Fourier", [](mv::Input_Data& d) { d.synth_type = mv::Fcal_Synthesis; },
       V{" Fourier fcalc"}},
      // A map from a density file names no reflection file.
      {"four fobs mem dens.txt\n", " File fou", {}, V{}},
      // Two distances leave the angle limit of an earlier line, as in fourier.
      {"list dist 1 3 2\nlist dist 1.5 2.5\n", " List", {}, V{" List dist   1.500  2.500  2.000"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Written_Lines(c.text, c.start, c.edit), c.want) << c.text;
  // A job that was not read from a file is written whole.
  mv::Mirandel_Type fresh;
  mv::Reset_Input_Data(fresh);
  fresh.input.list_mode = 2;
  fresh.input.dist_min = 1.0f, fresh.input.dist_max = 2.5f;
  const std::vector<std::string> lines = mv::Instruction_Lines(fresh.input);
  EXPECT_NE(std::find(lines.begin(), lines.end(), " Title  " + orvl::Pad_Text(mv::Empty_Title, 80)), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), " List dist   1.000  2.500  0.000"), lines.end());
}

// The map of the job's run, which fourier made on a grid of its choice, leaves the job's
// own grid as the file gave it: Save writes that, and the Fourier page shows it.
TEST(Instruction_Writer, TheMapOfTheRunLeavesTheJobsGrid) {
  fr::Fourier_Job run;
  run.nx = run.ny = 4;
  run.nz = 8;
  run.rho = orvl::Map_Array_Type(4, 4, 8, 1.0f);
  run.x_range = run.y_range = run.z_range = {0.0f, 1.0f};
  std::ostringstream map(std::ios::binary);
  fr::Write_Binary_Map_Sections(run, map);
  struct Case {
    std::string text;
    std::vector<std::string> grid;
  };
  for (const Case& c : {Case{"grid 3 3 6\n", {" Grid    3   3   6"}}, Case{"grid 2 2 0\n", {" Grid    2   2   0"}},
                        Case{"cell 5 5 5 90 90 90\n", {}}}) {
    mv::Mirandel_Type m = Read_Text(c.text);
    std::istringstream in(map.str(), std::ios::binary);
    mv::Read_Map_File(m, in, true, true);
    ASSERT_FALSE(m.front.error_flag) << m.front.failure;
    EXPECT_EQ(m.map.rho.Extent, (std::array<int32_t, 3>{4, 4, 8})) << c.text;
    std::vector<std::string> grid;
    for (const std::string& l : mv::Instruction_Lines(m.input))
      if (l.rfind(" Grid", 0) == 0) grid.push_back(l);
    EXPECT_EQ(grid, c.grid) << c.text;
  }
}

// A map opened by itself makes the job: a search for no peak that the job before it asked
// for does not pass into it.
TEST(Instruction_Writer, AMapOpenedByItselfSearchesAsItWasMade) {
  fr::Fourier_Job run;
  run.nx = run.ny = run.nz = 4;
  run.rho = orvl::Map_Array_Type(4, 4, 4, 1.0f);
  run.x_range = run.y_range = run.z_range = {0.0f, 1.0f};
  std::ostringstream map(std::ios::binary);
  fr::Write_Binary_Map_Sections(run, map);
  mv::Mirandel_Type m = Read_Text("scan 0\n");
  mv::Reset_Input_Data(m);
  std::istringstream in(map.str(), std::ios::binary);
  mv::Read_Map_File(m, in, true);
  ASSERT_FALSE(m.front.error_flag) << m.front.failure;
  for (const std::string& l : mv::Instruction_Lines(m.input)) EXPECT_NE(l.rfind(" Scan", 0), 0u) << l;
}

TEST(Instruction_Reader, EveryInstruction) {
  const mv::Mirandel_Type m = Read_Text(
      "! a comment\n"
      "   \n"
      "Titl  FeS2 Mixed Case\n"
      "CELL 5.4 5.5 5.6 90 91 92\n"
      "spgr p a -3 extra long symbol text\n"
      "ATOM Fe1x 0 0 0 0.5\n"
      "atom S 0.38 0.38 0.38\n"
      "atom O 0.1 0.2 0.3 1 2\n"
      "four patt fcsq\n"
      "tran matr 1 0 0\n 0 1 0\n 0 0 2\n"
      "refl sran 0.6 0.1\n"
      "refl sigm 2.5\n"
      "grid 16 24 32\n"
      "form h k l phase fo a b junk fc si\n"
      "file bin Out_Map\n"
      "file fou Data/Pyrite.FOU\n"
      "file atom Sites.atm\n"
      "scan 7\n"
      "list atom\n"
      "list dist 3.0 1.2\n"
      "f000 10 2\n"
      "end\n"
      "grid 1 1 1\n");
  const mv::Input_Data& d = m.input;
  EXPECT_FALSE(m.front.error_flag);
  // The title, the symbol and the labels keep the case the user gave them.
  EXPECT_EQ(d.title, "FeS2 Mixed Case");
  EXPECT_EQ(d.cell.Cell_Len[2], 5.6f);
  EXPECT_EQ(d.cell.Cell_Ang[2], 92.0f);
  EXPECT_EQ(d.spg_symbol, "p a -3 extra long sy");
  ASSERT_EQ(d.atoms.Atom_Count, 3);
  EXPECT_EQ(d.atoms.Atoms[0].Label, "Fe1x");
  EXPECT_EQ(d.atoms.Atoms[0].Occ, 0.5f);
  EXPECT_EQ(d.atoms.Atoms[1].Occ, 0.0f);
  EXPECT_EQ(d.atoms.Atoms[1].Chem_Symbol.substr(0, 1), "S");
  EXPECT_EQ(d.atoms.Atoms[2].Pos[2], 0.3f);
  EXPECT_EQ(d.synth_type, mv::Fcal_Patterson);
  EXPECT_EQ(d.transform[2][2], 2.0f);
  EXPECT_EQ(d.transform[1][1], 1.0f);
  EXPECT_EQ(d.smin, 0.1f);
  EXPECT_EQ(d.smax, 0.6f);
  EXPECT_EQ(d.sig_cut, 2.5f);
  EXPECT_EQ((std::array<int32_t, 3>{d.nx, d.ny, d.nz}), (std::array<int32_t, 3>{16, 24, 32}));
  EXPECT_EQ((std::array<int32_t, 9>{d.col_h, d.col_k, d.col_l, d.col_fo, d.col_fc, d.col_sf, d.col_ph, d.col_a, d.col_b}),
            (std::array<int32_t, 9>{1, 2, 3, 5, 9, 10, 4, 6, 7}));
  // File names keep their case: the files of this system are told apart by it.
  EXPECT_EQ(d.bin_file, "Out_Map.bin");
  EXPECT_EQ(d.refl_file, "Data/Pyrite.FOU");
  EXPECT_EQ(d.atom_file, "Sites.atm");
  EXPECT_EQ(d.file_state, 3);
  EXPECT_EQ(d.npeaks_wanted, 7);
  EXPECT_EQ(d.list_mode, 3);
  EXPECT_EQ(d.dist_min, 1.2f);
  EXPECT_EQ(d.dist_max, 3.0f);
  EXPECT_EQ(d.dist_third, 3.0f);
  EXPECT_EQ(d.f000, 10.0f);
  EXPECT_EQ(d.scale, 2.0f);
  for (int32_t flag : {d.has_title, d.has_cell, d.has_spgr, d.has_grid, d.has_atoms, d.has_four, d.has_tran,
                       d.has_refl_limits, d.has_scan, d.write_bin, d.has_form})
    EXPECT_EQ(flag, 1);
}

TEST(Instruction_Reader, SmallCasesAndErrors) {
  struct Case {
    const char* text;
    bool error;
  };
  // Malformed instructions stop the reading without a message.
  for (const Case& c : {Case{"refl smax\n", true}, Case{"grid 1 2\n", true}, Case{"scan\n", true},
                        Case{"atom 12 0 0 0\n", true}, Case{"atom Fe 0 0\n", true}, Case{"form\n", true},
                        Case{"list dist 1\n", true}, Case{"tran matr 1 0 0\n0 1\n", true},
                        Case{"tran matr\n1 0 0\n0 1 0\n", true}, Case{"unknown words\nend of it\n", false},
                        Case{"ending 1 2\n", false},
                        // A word that is no number, which fourier refuses the instruction for.
                        Case{"cell 5.4 5.4 5.4 90 90 90x\n", true}, Case{"atom Fe 0 0 0 1.00000x\n", true},
                        Case{"list dist 0.6 2.6.0\n", true}, Case{"f000 abc\n", true},
                        Case{"cell 5.4 5.4 5.4 90 90 90 ! 7x\n", false}}) {
    const mv::Mirandel_Type m = Read_Text(c.text);
    EXPECT_EQ(m.front.error_flag, c.error) << c.text;
    EXPECT_TRUE(m.front.failure.empty()) << c.text;
  }
  EXPECT_EQ(Read_Text("titl\n").input.title, " !****  Fourier Maps Calculations Program ****!");
  EXPECT_EQ(Read_Text("four user\n").input.synth_type, mv::AB_Synthesis);
  EXPECT_EQ(Read_Text("four aabb\n").input.synth_type, mv::AB_Synthesis);
  EXPECT_EQ(Read_Text("four fcal\n").input.synth_type, mv::Fcal_Synthesis);
  EXPECT_EQ(Read_Text("file bin\n").input.bin_file, "");
  EXPECT_EQ(Read_Text("file bin\n").input.write_bin, 1);
  EXPECT_EQ(Read_Text("list dist 1.2 3.0 2.2\n").input.dist_third, 2.2f);
  EXPECT_EQ(Read_Text("form h k l fo fc phase\n").input.col_ph, 6);
  EXPECT_EQ(Read_Text("form h k l fo sfo\n").input.col_sf, 5);
  EXPECT_EQ(Read_Text("form h k l fo sigma\n").input.col_sf, 5);
  EXPECT_EQ(Read_Text("list atom\nlist dist\n").input.list_mode, 3);
  // The reading stops at "end": what came before it stays.
  const mv::Mirandel_Type stopped = Read_Text("grid 8 8 8\nscan 1 2\ngrid 4 4 4\n");
  EXPECT_TRUE(stopped.front.error_flag);
  EXPECT_EQ(stopped.input.nx, 8);
  // A file without atoms keeps the atoms of the job before it; a file with more than the
  // 800 atoms of the page keeps them all.
  mv::Mirandel_Type m;
  mv::Reset_Input_Data(m);
  m.input.atoms.Atoms = {Atom("Fe", 0, 0, 0, 1)};
  m.input.atoms.Atom_Count = 1;
  std::istringstream none("cell 5 5 5 90 90 90\n");
  mv::Read_Input_Data(m, none);
  EXPECT_EQ(m.input.atoms.Atom_Count, 1);
  std::string many;
  for (int i = 0; i < 900; ++i) many += "atom C 0." + std::to_string(i % 10) + " 0 0\n";
  EXPECT_EQ(Read_Text(many).input.atoms.Atom_Count, 900);
  EXPECT_EQ(Read_Text("Titl  with CR LF\r\ngrid 2 4 6\r\n").input.title, "with CR LF");
}

/// The fields of a job that an instruction file carries.
void Expect_Same_Job(const mv::Input_Data& a, const mv::Input_Data& b, const std::string& what) {
  EXPECT_EQ(a.title, b.title) << what;
  EXPECT_EQ(a.cell.Cell_Len, b.cell.Cell_Len) << what;
  EXPECT_EQ(a.cell.Cell_Ang, b.cell.Cell_Ang) << what;
  EXPECT_EQ(orvl::Trim_Text(a.spg_symbol), orvl::Trim_Text(b.spg_symbol)) << what;
  ASSERT_EQ(a.atoms.Atom_Count, b.atoms.Atom_Count) << what;
  for (std::size_t i = 0; i < a.atoms.Atoms.size(); ++i) {
    EXPECT_EQ(a.atoms.Atoms[i].Label, b.atoms.Atoms[i].Label) << what;
    // Written with the digits that give every value back.
    EXPECT_EQ(a.atoms.Atoms[i].Pos, b.atoms.Atoms[i].Pos) << what;
    EXPECT_EQ(a.atoms.Atoms[i].Occ, b.atoms.Atoms[i].Occ) << what;
  }
  EXPECT_EQ(a.synth_type, b.synth_type) << what;
  EXPECT_EQ((std::array<int32_t, 3>{a.nx, a.ny, a.nz}), (std::array<int32_t, 3>{b.nx, b.ny, b.nz})) << what;
  EXPECT_EQ(a.f000, b.f000) << what;
  EXPECT_EQ(a.scale, b.scale) << what;
  EXPECT_EQ(a.smin, b.smin) << what;
  EXPECT_EQ(a.smax, b.smax) << what;
  EXPECT_EQ(a.sig_cut, b.sig_cut) << what;
  EXPECT_EQ(a.refl_file, b.refl_file) << what;
  EXPECT_EQ(a.atom_file, b.atom_file) << what;
  EXPECT_EQ((std::array<int32_t, 9>{a.col_h, a.col_k, a.col_l, a.col_fo, a.col_fc, a.col_sf, a.col_ph, a.col_a, a.col_b}),
            (std::array<int32_t, 9>{b.col_h, b.col_k, b.col_l, b.col_fo, b.col_fc, b.col_sf, b.col_ph, b.col_a, b.col_b}))
      << what;
  EXPECT_EQ(a.list_mode, b.list_mode) << what;
  EXPECT_NEAR(a.dist_min, b.dist_min, 5e-4f) << what;
  EXPECT_NEAR(a.dist_max, b.dist_max, 5e-4f) << what;
  EXPECT_NEAR(a.dist_third, b.dist_third, 5e-4f) << what;
  EXPECT_EQ(a.npeaks_wanted, b.npeaks_wanted) << what;
}

std::vector<fs::path> Bundled_Instruction_Files() {
  std::vector<fs::path> files = {fs::path(MV_EXAMPLES_DIR) / "fourier" / "pyrite.inp"};
  for (const char* name : {"centric", "acentric", "centred", "acentric_ab"})
    files.push_back(fs::path(MV_FOURIER_DATA) / (std::string(name) + ".inp"));
  for (const char* name : {"pyrite", "acentric", "all"})
    files.push_back(fs::path(ORVL_SOURCE_DIR) / "fuzz" / "seeds" / "fourier_instructions" / (std::string(name) + ".inp"));
  files.push_back(fs::path(ORVL_SOURCE_DIR) / "refinement" / "export" / "tests" / "data" / "pbso4.inp");
  return files;
}

/// Whether `run` stands in `lines` as one block of lines.
bool Has_Run(const std::vector<std::string>& lines, const std::vector<std::string>& run) {
  return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// The user's comments are written back with the instruction each stands with: the comment
// lines before it (a file's opening lines with the first instruction), those after the last
// one with the end, the comment after the words that fourier reads of a line on the line
// the writer writes for it, and the lines after "end" after it. An instruction the user
// deletes takes its comments with it; one the user edits keeps them.
TEST(Instruction_Writer, WritesTheUsersCommentsWithTheirInstructions) {
  struct Case {
    std::string text;
    std::function<void(mv::Input_Data&)> edit;
    std::vector<std::vector<std::string>> runs;  // blocks of lines the written file holds
    std::vector<std::string> absent;             // lines it does not hold
  };
  using V = std::vector<std::string>;
  using R = std::vector<V>;
  const std::string cell = " Cell   5.0000  5.0000  5.0000   90.00   90.00   90.00";
  const std::vector<Case> cases{
      // Before, between (the sections in the writer's order) and after the instructions.
      {"! job of mine\n\n! its cell\ncell 5 5 5 90 90 90\n", {},
       R{{" !---- Cell Parameters ----!", "! job of mine", "", "! its cell", cell}}, {}},
      {"! the atoms\natom Fe 0 0 0 1\n  ! the group\nspgr P a -3\n", {},
       R{{" !---- Space Group ----!", "  ! the group", " Spgr P a -3              ", " "},
         {" !---- Atoms list ----!", "! the atoms", " Atom  Fe    0.0000  0.0000  0.0000   1.000", " "}},
       {}},
      {"cell 5 5 5 90 90 90\n! last words\n\n", {}, R{{" !---- End of Directives ----!", "! last words", " End "}}, {}},
      {"cell 5 5 5 90 90 90\n! the end\nend\n! after the end\nscan 5\n\n", {},
       R{{"! the end", " End ", "! after the end", "scan 5", ""}}, {" !---- Search Peaks ----!"}},
      {"! the matrix\ntran matr 1 0 0 0 1 0 0 0 1 ! identity\nfoo\n", {},
       R{{" !---- Other Instructions ----!", "! the matrix", "tran matr 1 0 0 0 1 0 0 0 1 ! identity", "foo"}}, {}},
      // A comment after the words that fourier reads of a line.
      {"cell 5 5 5 90 90 90   ! cubic\n", {}, R{{cell + " ! cubic"}}, {}},
      {"spgr P a -3      ! cubic\n", {}, R{{" Spgr P a -3              ! cubic"}}, {}},
      {"spgr P a -3 ! cubic\n", {}, R{{" Spgr P a -3 ! cubic      "}}, {}},  // in the 12 columns of the symbol
      {"atom Fe 0 0 0 1 ! iron\n", {}, R{{" Atom  Fe    0.0000  0.0000  0.0000   1.000 ! iron"}}, {}},
      {"four diff ! of the model\nfour patt fosq !!\n", {}, R{{" Fourier patterson fosq ! of the model !!"}}, {}},
      {"four fcal ! of the model\n", [](mv::Input_Data& d) { d.synth_type = mv::Fobs_Synthesis; },
       R{{" Fourier fobs", " ! of the model"}}, {}},
      {"refl smax 0.5 ! all\nrefl sigm 3 ! weak\ngrid 8 8 8 ! coarse\nf000 10 ! F000\n", {},
       R{{" Grid    8   8   8 ! coarse", " F000    10.0000    1.0000 ! F000", " Reflec Srange     0.0000    0.5000 ! all",
          " Reflec Sigma     3.0000 ! weak"}},
       {}},
      {"file fou pyrite.fou ! data\nfile bin out ! map\nform h k l fo ! x\n", {},
       R{{" File fou pyrite.fou ! data", " File bin out.bin ! map", " Form h k l fo "}}, {}},
      {"file bin ! map\n", {}, R{{" File bin !.bin"}}, {}},  // the name of the map
      {"list atom ! all\nlist dist 1 3 ! bonds\nscan 5 ! five\nend ! stop\n", {},
       R{{" List atom ! all", " List dist   1.000  3.000 ! bonds"}, {" Scan      5 ! five"}, {" End ! stop"}}, {}},
      {"titl My job ! first\n", {}, R{{" Title  " + orvl::Pad_Text("My job ! first", 80)}}, {}},
      // Edited, the instruction keeps its comments; deleted, it takes them with it.
      {"atom Fe 0 0 0\n! sulphur\natom S 0.3 0.3 0.3 ! S1\n", [](mv::Input_Data& d) { d.atoms.Atoms[1].Pos[0] = 0.25f; },
       R{{"! sulphur", " Atom  S     0.2500  0.3000  0.3000 ! S1"}}, {}},
      {"atom Fe 0 0 0\n! sulphur\natom S 0.3 0.3 0.3 ! S1\n", [](mv::Input_Data& d) { d.atoms.Atom_Count = 1; },
       R{{" Atom  Fe    0.0000  0.0000  0.0000", " "}}, {"! sulphur"}},
      {"! peaks\nscan 5 ! five\n", [](mv::Input_Data& d) { d.has_scan = 0, d.npeaks_wanted = 0; }, R{}, {"! peaks"}},
      // In a file this front wrote, the comments after an instruction up to the next
      // section's heading stay after it; its headings are not written twice.
      {" !---- Atoms list ----!\n ! mine\n Atom  Fe 0 0 0\n ! after Fe\n \n !---- Fourier Calculations ----!\n"
       " ! before the synthesis\n Fourier fobs\n",
       {},
       R{{" !---- Atoms list ----!", " ! mine", " Atom  Fe    0.0000  0.0000  0.0000", " ! after Fe", " ",
          " !---- Fourier Calculations ----!", " ! before the synthesis", " Fourier fobs"}},
       {}},
      {"Titl  CR LF\r\n! with CR LF\r\ncell 5 5 5 90 90 90\r\n", {}, R{{"! with CR LF", cell}}, {}},
  };
  for (const Case& c : cases) {
    mv::Mirandel_Type m = Read_Text(c.text);
    EXPECT_FALSE(m.front.error_flag) << c.text;
    if (c.edit) c.edit(m.input);
    const std::vector<std::string> lines = mv::Instruction_Lines(m.input);
    for (const V& run : c.runs) EXPECT_TRUE(Has_Run(lines, run)) << c.text << "---\n" << Joined(lines);
    for (const std::string& l : c.absent) EXPECT_EQ(std::find(lines.begin(), lines.end(), l), lines.end()) << c.text;
    // No heading of the writer's twice.
    for (const std::string& l : lines) {
      if (l.rfind(" !----", 0) == 0) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), l), 1) << l << "\n" << Joined(lines);
      }
    }
  }
}

/// Reads the instruction file `from` and writes its job, unedited, to `to`.
void Save_As(const fs::path& from, const fs::path& to) {
  mv::Mirandel_Type m;
  mv::Reset_Input_Data(m);
  std::ifstream in(from);
  mv::Read_Input_Data(m, in);
  EXPECT_FALSE(m.front.error_flag) << from;
  std::string failure;
  EXPECT_TRUE(mv::Write_Instruction_File(m.input, to.string(), failure)) << failure;
}

// A file the front wrote for a job typed anew, and one with the user's comments added
// anywhere in it, read and written again unedited is the same file byte for byte.
TEST(Instruction_Writer, AFileItWroteComesBackByteForByte) {
  const fs::path dir = Scratch("byte_for_byte");
  std::string failure;
  ASSERT_TRUE(mv::Write_Instruction_File(Full_Job(), (dir / "typed.inp").string(), failure)) << failure;
  Save_As(dir / "typed.inp", dir / "typed_again.inp");
  EXPECT_EQ(File_Text(dir / "typed_again.inp"), File_Text(dir / "typed.inp"));

  Save_As(Data("commented_job.inp"), dir / "commented.inp");
  std::vector<std::string> written = File_Lines(dir / "commented.inp");
  auto line_of = [&written](const std::string& start) {
    return std::find_if(written.begin(), written.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  };
  // The user's additions: after a heading, after the last line of a section, between two
  // atoms, on an instruction's line, in the lines kept as they were and after the end.
  for (const auto& [start, added] : std::vector<std::pair<std::string, std::string>>{
           {" !---- Space Group ----!", "   ! the group of the mineral"}, {" Spgr", "! after the group"},
           {" Atom  Fe", "!! and more"}, {" Atom  Fe", ""}, {" Atom  Fe", "! between the atoms"},
           {" File fou", " ! columns next"}, {"Tran matr", "!! kept"}, {" End", "! the very last line"}}) {
    const auto at = line_of(start);
    ASSERT_NE(at, written.end()) << start;
    written.insert(at + 1, added);
  }
  ASSERT_NE(line_of(" F000"), written.end());
  *line_of(" F000") += " ! F000 and scale";
  std::string error;
  ASSERT_TRUE(orvl::Replace_File((dir / "job.inp").string(), written, error)) << error;
  Save_As(dir / "job.inp", dir / "again.inp");
  EXPECT_EQ(File_Text(dir / "again.inp"), File_Text(dir / "job.inp"));
}

// Every bundled job written unedited keeps every comment line of its file, with the
// instruction it stood before, and written from the file written is the same file byte
// for byte.
TEST(Instruction_Writer, BundledJobsKeepTheirCommentsAndComeBackByteForByte) {
  const fs::path dir = Scratch("bundled_comments");
  std::vector<fs::path> files = Bundled_Instruction_Files();
  for (const char* name : {"every_instruction.inp", "instruction_forms.inp", "commented_job.inp"}) files.push_back(Data(name));
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const fs::path once = dir / ("once_" + file.filename().string()), twice = dir / ("twice_" + file.filename().string());
    Save_As(file, once);
    Save_As(once, twice);
    Expect_Comments_Kept(File_Lines(file), File_Lines(once), file.filename().string());
    EXPECT_EQ(File_Text(twice), File_Text(once));
  }
}

// Every bundled instruction file read, written and read again gives the same job.
TEST(Instruction_Round_Trip, BundledFilesComeBackUnchanged) {
  const fs::path dir = Scratch("round_trip");
  int32_t read = 0;
  for (const fs::path& file : Bundled_Instruction_Files()) {
    ASSERT_TRUE(fs::exists(file)) << file;
    mv::Mirandel_Type first;
    mv::Reset_Input_Data(first);
    std::ifstream in(file);
    mv::Read_Input_Data(first, in);
    EXPECT_FALSE(first.front.error_flag) << file;
    if (first.input.refl_file.empty()) first.input.refl_file = "none.fou";
    std::string failure;
    const fs::path written = dir / file.filename();
    ASSERT_TRUE(mv::Write_Instruction_File(first.input, written.string(), failure)) << failure;
    mv::Mirandel_Type second;
    mv::Reset_Input_Data(second);
    std::ifstream again(written);
    mv::Read_Input_Data(second, again);
    EXPECT_FALSE(second.front.error_flag) << written;
    // A job without a column layout is written with the layout fourier reads by default.
    mv::Input_Data expected = first.input;
    if (mv::Column_Text(expected) == "h k l fo fc phase") {
      const mv::Input_Data d = Read_Text("form h k l fo fc phase\n").input;
      std::tie(expected.col_h, expected.col_k, expected.col_l, expected.col_fo, expected.col_fc, expected.col_sf,
               expected.col_ph, expected.col_a, expected.col_b) =
          std::tie(d.col_h, d.col_k, d.col_l, d.col_fo, d.col_fc, d.col_sf, d.col_ph, d.col_a, d.col_b);
    }
    Expect_Same_Job(expected, second.input, file.string());
    ++read;
  }
  EXPECT_EQ(read, 9);
}

/// The grid and values of a binary map file.
struct Map_Values {
  std::array<int32_t, 3> grid{};
  std::vector<float> rho;
  int32_t synth = 0, npeaks = 0;
};

Map_Values Map_Of(const fs::path& bin) {
  mv::Mirandel_Type m;
  std::ifstream in(bin, std::ios::binary);
  mv::Read_Map_File(m, in, true);
  EXPECT_FALSE(m.front.error_flag) << bin << ": " << m.front.failure;
  const auto& v = m.map.rho.Values;
  return {{m.input.nx, m.input.ny, m.input.nz}, std::vector<float>(v.begin(), v.end()), m.input.synth_type,
          m.input.npeaks_wanted};
}

// The instruction file the front writes for a job read from a bundled one is run by the
// real fourier to the same map, with the same peaks searched, and to the same files.
TEST(Instruction_Round_Trip, WrittenFilesGiveFourierTheSameMaps) {
  struct Job {
    fs::path folder;
    std::string stem;
  };
  for (const Job& job : {Job{fs::path(MV_EXAMPLES_DIR) / "fourier", "pyrite"}, Job{MV_FOURIER_DATA, "acentric"},
                         Job{MV_FOURIER_DATA, "acentric_ab"}, Job{MV_FOURIER_DATA, "centred"}}) {
    const fs::path original = Scratch("original_" + job.stem), front = Scratch("front_" + job.stem);
    for (const fs::path& dir : {original, front}) {
      fs::copy_file(job.folder / (job.stem + ".inp"), dir / (job.stem + ".inp"));
      fs::copy_file(job.folder / (job.stem + ".fou"), dir / (job.stem + ".fou"));
    }
    mv::Mirandel_Type m;
    mv::Reset_Input_Data(m);
    std::ifstream in(front / (job.stem + ".inp"));
    mv::Read_Input_Data(m, in);
    in.close();
    std::string failure;
    ASSERT_TRUE(mv::Write_Instruction_File(m.input, (front / (job.stem + ".inp")).string(), failure)) << failure;
    ASSERT_EQ(Run_Fourier_In(original, job.stem), 0) << job.stem;
    ASSERT_EQ(Run_Fourier_In(front, job.stem), 0) << job.stem << "\n" << File_Text(front / (job.stem + ".fout"));
    const Map_Values a = Map_Of(original / (job.stem + ".bin")), b = Map_Of(front / (job.stem + ".bin"));
    EXPECT_EQ(a.grid, b.grid) << job.stem;
    EXPECT_EQ(a.synth, b.synth) << job.stem;
    EXPECT_EQ(a.npeaks, b.npeaks) << job.stem;
    ASSERT_EQ(a.rho.size(), b.rho.size()) << job.stem;
    EXPECT_TRUE(a.rho == b.rho) << job.stem;
    EXPECT_EQ(File_Text(original / (job.stem + ".pks")), File_Text(front / (job.stem + ".pks"))) << job.stem;
    // And byte for byte: the map with its header, and the listing but for its clock.
    EXPECT_TRUE(File_Text(original / (job.stem + ".bin")) == File_Text(front / (job.stem + ".bin"))) << job.stem;
    EXPECT_EQ(Listing_Text(original / (job.stem + ".fout")), Listing_Text(front / (job.stem + ".fout"))) << job.stem;
  }
}

// fourier reads the file the front writes for a job it read, unedited, as it read that
// file: the same listing (but for its clock), map, peaks and grid and structure files, or
// the same refusal. Each job holds instructions that fourier reads in a form of its own.
TEST(Instruction_Round_Trip, FourierReadsTheWrittenJobAsItReadTheFile) {
  const std::string pyrite =
      "cell 5.4179 5.4179 5.4179 90 90 90\nspgr P a -3\natom Fe 0 0 0 1\natom S 0.38453 0.38453 0.38453\n"
      "file fou pyrite.fou\nform h k l a b fo\n";
  struct Job {
    std::string name, text;
  };
  const std::vector<Job> jobs{
      {"every_instruction", File_Text(Data("every_instruction.inp"))},
      {"instruction_forms", File_Text(Data("instruction_forms.inp"))},
      {"named_map", pyrite + "four fobs\nfile bin Out_Map\nscan 2\n"},
      {"no_map", pyrite + "four fobs\nscan 2\n"},
      {"no_peak", pyrite + "four fobs\nfile bin\nscan 0\n"},
      {"bare_title", "titl\n" + pyrite + "four fobs\nfile bin\n"},
      {"long_title", "Titl " + Text_Of(75) + "\n" + pyrite + "four fobs\nfile bin\n"},
      {"lower_limit", pyrite + "four fobs\nrefl smin 0.3\nfile bin\n"},
      {"crossed_limits", pyrite + "four fobs\nrefl smin 0.3\nrefl smax 0.25\nfile bin\n"},
      {"empty_range", pyrite + "four fobs\nrefl smax 0\nfile bin\n"},
      {"open_grid", pyrite + "four fobs\ngrid 16 16 0\nfile bin\n"},
      {"options_kept", pyrite + "four fobs sflist\nfour fcal\nfile bin\n"},
      {"angles_kept", pyrite + "four fobs\nlist dist 0.5 3 2.5\nlist dist 0.6 2.6\nfile bin\n"},
      {"matrix_rows", pyrite + "four fobs\ntran matr\n1 0 0\n0 1 0\n0 0 1\nfile bin\n"},
      {"unknown_line", pyrite + "four fobs\nfile bin\nscam 5\n"},
      {"comments", File_Text(Data("commented_job.inp"))},
  };
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.name);
    const fs::path original = Scratch("as_read_" + job.name), front = Scratch("as_written_" + job.name);
    for (const fs::path& dir : {original, front})
      fs::copy_file(fs::path(MV_EXAMPLES_DIR) / "fourier" / "pyrite.fou", dir / "pyrite.fou");
    Write_Text(original / "job.inp", job.text);
    mv::Mirandel_Type m = Read_Text(job.text);
    ASSERT_FALSE(m.front.error_flag);
    std::string failure;
    ASSERT_TRUE(mv::Write_Instruction_File(m.input, (front / "job.inp").string(), failure)) << failure;
    const int status = Run_Fourier_In(original, "job");
    EXPECT_EQ(Run_Fourier_In(front, "job"), status) << File_Text(front / "job.inp");
    // A refusal names the line it stands at, which the front may have moved: the refusals are
    // compared without their line numbers.
    const auto without_lines = [](std::map<std::string, std::string> outputs) {
      static const std::regex place(R"(\(file job\.inp, line \d+\))");
      for (auto& [name, text] : outputs) text = std::regex_replace(text, place, "(file job.inp)");
      return outputs;
    };
    const std::map<std::string, std::string> a = without_lines(Fourier_Outputs(original, "job"));
    EXPECT_TRUE(a.count("job.fout"));
    Expect_Same_Outputs(a, without_lines(Fourier_Outputs(front, "job")), File_Text(front / "job.inp"));
  }
}

}  // namespace
