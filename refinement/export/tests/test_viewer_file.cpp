// The structure-viewer file of a phase: the lines of a whole mode-0 file, the view,
// background, box and colour rules, and the failures it reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"

namespace ks {
namespace {

/// A file name of this test alone: tests run side by side in separate processes.
std::string Unique_Name(const std::string& stem, const std::string& ext = "") {
  // Test name plus process id keeps two processes, or two tests, from sharing a file. GoogleTest
  // knows the current test only while one is running, so this must be called from a test body or a
  // fixture under construction, as the Path member does.
  return stem + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(::getpid()) + ext;
}


// Phase 2 of the shared run is the phase under test. Its atoms follow those of phase 1 in one
// common array, so with two atoms in phase 1 its first atom is number 3. SetUp fills that phase, a
// test alters it, and Write turns it into lines to compare.
class ViewerFile : public testing::Test {
 protected:
  // A reference, not a copy: what a test sets here stays in the run after the fixture object is
  // gone, which is why TearDown empties the records again.
  ks::Run_Type& run = ks::test::Test_Run();

  std::string Path = (std::filesystem::temp_directory_path() / Unique_Name("ks_viewer_file_", ".vtl")).string();
  void SetUp() override {
    Clear_Export_Error(run.Export);
    run.Model.NATM(1) = 2;
    run.Model.NATM(2) = 1;
    auto& ph = run.Model.Phase_Data_Set(2);
    // The name does two jobs: it is printed whole as the title, and its VIEW part is also written
    // as a line of its own.
    ph.Name = "LaMnO3 VIEW 1 0 0";
    ph.Space_Group_Symbol = "P n m a";
    // The mark # introduces viewer instructions and is not written out; the rest becomes the BOX
    // line in place of the default box.
    ph.Cell_Info = "# BOX -0.1 1.1 -0.1 1.1 -0.1 1.1";
    const float cell[6] = {5.5f, 7.7f, 5.6f, 90.0f, 90.0f, 90.0f};
    for (std::int32_t k = 0; k < 6; ++k) run.Model.PHASE_PARAMS(2, Phase_Slot::Cell + k, 1).Value = cell[k];
    run.Model.Atom_Data_Set(3).Label = "Fe1";
    run.Model.Atom_Data_Set(3).Typ = "FE3+";
    // One remark feeds two places: the colour goes to the end of the ATOM line, translated to
    // numbers, and the text from BOND on becomes a separate line after the atoms.
    run.Model.Atom_Data_Set(3).Remark = "# COLOR RED BOND Fe O 0.0 2.2";
    for (std::int32_t q = 1; q <= 3; ++q) run.Model.ATOM_PARAMS(3, q).Value = 0.0f;
    run.Model.ATOM_PARAMS(3, Atom_Slot::Y).Value = 0.25f;
  }
  // Assigning freshly constructed records clears the fields a test may have changed in phase 2 and
  // atom 3, and clearing the error keeps an expected failure from reaching a later test.
  void TearDown() override {
    std::filesystem::remove(Path);
    run.Model.Phase_Data_Set(2) = Phase_Data_Type{};
    run.Model.Atom_Data_Set(3) = Atom_Data_Type{};
    run.Model.NATM(1) = run.Model.NATM(2) = 0;
    Clear_Export_Error(run.Export);
  }
  // Returns the file as lines without their newlines. Replace empties the file on each call, so a
  // test can write several times and see just the last result. The unit must be closed before the
  // file is read back, or the last lines could still be in a buffer.
  std::vector<std::string> Write(std::int32_t mode = 0) {
    orvl::Open_Unit(133, Path, orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    // The arguments are the phase, the number of atoms that precede it, the unit and the mode. The
    // offset 2 matches NATM(1), so the first atom written is number 3.
    WRITE_VTL(run, 2, 2, 133, mode);
    orvl::Close_Unit(133);
    std::ifstream in(Path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

TEST_F(ViewerFile, WholeFileOfAPhaseInItsOwnFile) {
  const auto lines = Write();
  const std::vector<std::string> expected = {
      "!   FILE for Vantorel: generated automatically by Kestrane ",
      "!Title: LaMnO3 VIEW 1 0 0",
      "SPACEG P n m a             ",
      "CELL     5.500000    7.700000    5.600000  90.0000  90.0000  90.0000  ",
      "BOX -0.1 1.1 -0.1 1.1 -0.1 1.1",
      "VIEW 1 0 0",
      "ATOM Fe1     Fe      0.00000  0.25000  0.00000   COLOR  1.00 0.00 0.00 1.00",
      "BOND Fe O 0.0 2.2",
  };
  // Comparing the whole vector pins the order and number of lines and also their trailing blanks,
  // which several of the formatted lines carry.
  EXPECT_EQ(lines, expected);
  EXPECT_FALSE(run.Export.Export_Error);
}

TEST_F(ViewerFile, CellLineTakesThePatternCellOverTheMetricOfTheCycles) {
  // During the cycles the cell slots hold the reciprocal metric; the cell of the pattern is
  // what the file gives.
  const float metric[6] = {0.033f, 0.017f, 0.032f, 0.0f, 0.0f, 0.0f};
  // These are the reciprocal metric of the same cell: 1/5.5² is about 0.033, 1/7.7² about 0.017
  // and 1/5.6² about 0.032, with zero cross terms for right angles. If the writer took them for
  // lengths, the CELL line would begin with 0.033000.
  for (std::int32_t k = 0; k < 6; ++k) run.Model.PHASE_PARAMS(2, Phase_Slot::Cell + k, 1).Value = metric[k];
  run.Model.Phase_Pattern_Data(2, 1).Pattern_Cell = {5.5f, 7.7f, 5.6f, 90.0f, 90.0f, 90.0f};
  const auto lines = Write();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3], "CELL     5.500000    7.700000    5.600000  90.0000  90.0000  90.0000  ");
}

TEST_F(ViewerFile, ViewBackgroundAndCellInfoRules) {
  struct Case {
    std::string Name, Info;
    std::vector<std::string> Lines;  // lines 4 on up to the atoms
  };
  // The box expected when the cell-info text has no BOX. The uneven blanks are part of the format
  // and are compared exactly.
  const std::string default_box = "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ";
  const std::string cell = "CELL     5.500000    7.700000    5.600000  90.0000  90.0000  90.0000  ";
  // With an empty cell-info text the CELL line ends in DISPLAY MULTIPLE; MULTCELL removes that
  // ending and a bare DISPLAY shortens it. In the first case the line starts at rotxyz, so the
  // view before it is not written. Background numbers pass through as given, while a name becomes
  // four numbers: gold gives 1.00 0.84 0.00 1.00.
  const std::vector<Case> cases = {
      {"x view 1 0 0 rotxyz 10 20 30", "", {cell + " DISPLAY MULTIPLE", default_box, "rotxyz 10 20 30"}},
      {"x SVIEW 0 1 0", "#MULTCELL 2 2 1", {cell, default_box, "SVIEW 0 1 0"}},
      {"x VIEW 0 0 1 BKG 0.2 0.2 0.2 1.0", "", {cell + " DISPLAY MULTIPLE", default_box, "VIEW 0 0 1",
                                                "BKG  0.2 0.2 0.2 1.0"}},
      {"x bkg gold", "# DISPLAY", {cell + " DISPLAY", default_box, "BKG  1.00 0.84 0.00 1.00"}},
      {"x bkg seagreen", "", {cell + " DISPLAY MULTIPLE", default_box, "BKG  0.18 0.54 0.34 1.00"}},
  };
  // The first three lines (file, title, space group) are skipped, so the expected lines start at
  // index 3 with CELL. An ATOM line directly after them shows that no further line slipped in.
  for (const auto& c : cases) {
    run.Model.Phase_Data_Set(2).Name = c.Name;
    run.Model.Phase_Data_Set(2).Cell_Info = c.Info;
    const auto lines = Write();
    ASSERT_GE(lines.size(), 3 + c.Lines.size()) << c.Name;
    for (std::size_t i = 0; i < c.Lines.size(); ++i) EXPECT_EQ(lines[3 + i], c.Lines[i]) << c.Name;
    EXPECT_EQ(lines[3 + c.Lines.size()].substr(0, 4), "ATOM") << c.Name;
  }
}

TEST_F(ViewerFile, AtomOptionsSymbolsAndConnectivity) {
  struct Case {
    std::string Typ, Remark, Atom_Tail;
    std::vector<std::string> Connectivity;
  };
  // A colour alone is turned into numbers with its keyword kept as typed, but a colour followed by
  // RADIUS is copied unchanged. Text after BOND belongs to the bond line, so a COLOR there leaves
  // the atom without one. POLY behind a bond stays in the bond line and is repeated on its own
  // line.
  const std::vector<Case> cases = {
      {"FE3+", "# COLOR RED RADIUS 0.4", " COLOR RED RADIUS 0.4", {}},
      {"O2- ", "# BOND Fe O 0.0 2.2 COLOR RED", "", {"BOND Fe O 0.0 2.2 COLOR RED"}},
      {"MN", "# BOND Mn O 0 2 POLY Mn", "", {"BOND Mn O 0 2 POLY Mn", "POLY Mn"}},
      {"ni", "#color darkgreen", "color  0.00 0.39 0.00 1.00", {}},
  };
  // The charge is dropped and the case set to capital then small letter, so FE3+ gives Fe and ni
  // gives Ni. The symbol fills four columns, which keeps the coordinates aligned.
  const std::vector<std::string> symbols = {"Fe  ", "O   ", "Mn  ", "Ni  "};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    run.Model.Atom_Data_Set(3).Typ = cases[i].Typ;
    run.Model.Atom_Data_Set(3).Remark = cases[i].Remark;
    const auto lines = Write();
    // Seven lines come from the fixture: file, title, space group, CELL, BOX, VIEW and ATOM.
    // Equality, not a minimum, catches an unwanted connectivity line.
    ASSERT_EQ(lines.size(), 7 + cases[i].Connectivity.size());
    // Two blanks close the coordinates and the tail follows as it stood after the #, with its own
    // blank if there was one. Hence "# COLOR" leaves three blanks and "#color" two.
    EXPECT_EQ(lines[6], "ATOM Fe1     " + symbols[i] + "    0.00000  0.25000  0.00000  " + cases[i].Atom_Tail)
        << cases[i].Remark;
    for (std::size_t j = 0; j < cases[i].Connectivity.size(); ++j) EXPECT_EQ(lines[7 + j], cases[i].Connectivity[j]);
  }
}

TEST_F(ViewerFile, MagneticBlockOfAPhaseInItsOwnFileAndAppended) {
  // A Fourier phase with two entries at one site (the second adds a component to the
  // first), a vector number 0 and -1 written as 1, an envelope passed on to later atoms.
  auto& ph = run.Model.Phase_Data_Set(2);
  ph.Items.Cen = 1;
  ph.Items.Jbt = Kind_Of(1);
  ph.Items.Nvk = 4;
  ph.Items.Nvk_Marker = 1;  // given as -2: the last two are the opposites
  // Vectors 3 and 4 are the negatives of 1 and 2, so the block must list just two K lines.
  const float k[4][3] = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.25f, 0.0f}, {-0.5f, 0.0f, 0.0f}, {0.0f, -0.25f, 0.0f}};
  for (std::int32_t v = 1; v <= 4; ++v)
    for (std::int32_t c = 1; c <= 3; ++c) run.Model.KVEC_PARAMS(2, v, c).Value = k[v - 1][c - 1];
  run.Model.NATM(2) = 3;
  // Fe1b shares the position of Fe1, so it gets no MATOM line; its SKP line, with vector 2 and its
  // colour, goes under that of Fe1. Mn2 has an empty remark and so shows the inherited envelope.
  const struct {
    const char* Label;
    const char* Typ;
    const char* Remark;
    std::int32_t Vek;
    float X;
  } atoms[3] = {{"Fe1", "MFE3", "# ENVELOP 1 2 3", 0, 0.0f}, {"Fe1b", "MFE3", "# COLOR RED", 2, 0.0f},
                {"Mn2", "MMN2", "", -1, 0.5f}};
  for (std::int32_t m = 0; m < 3; ++m) {
    auto& a = run.Model.Atom_Data_Set(3 + m);
    a.Label = atoms[m].Label;
    a.Typ = atoms[m].Typ;
    a.Remark = atoms[m].Remark;
    a.Items.Vek = atoms[m].Vek;
    a.Items.Mag = 1;
    a.Items.N_t = 1;
    // Clears the slots first, so that the values set below are the only ones that differ from zero
    // in the expected lines.
    for (std::int32_t q = 1; q <= 12; ++q) run.Model.ATOM_PARAMS(3 + m, q).Value = 0.0f;
    run.Model.ATOM_PARAMS(3 + m, Atom_Slot::X).Value = atoms[m].X;
    // The first component is 1, 2 and 3 for the three atoms, which tells their SKP lines apart.
    // The -0.5 in the third component of the second vector comes out as the sixth number, and the
    // phase 0.125 as the seventh.
    run.Model.ATOM_PARAMS(3 + m, Atom_Slot::Moment_1).Value = 1.0f + static_cast<float>(m);
    run.Model.ATOM_PARAMS(3 + m, Atom_Slot::Moment_2 + 2).Value = -0.5f;
    run.Model.ATOM_PARAMS(3 + m, Atom_Slot::MagPh).Value = 0.125f;
  }
  const std::vector<std::string> block = {
      " ",
      "{",
      "LATTICE P",
      "K     0.50000   0.00000   0.00000",
      "K     0.00000   0.25000   0.00000",
      "SYMM  x,y,z",
      "MSYM  u,v,w,0.0",
      "MATOM Fe1     Fe      0.00000  0.00000  0.00000  SCALE 1.0 GROUP ENVELOP 1 2 3",
      "SKP           1  1  1.00000  0.00000  0.00000    0.00000  0.00000 -0.50000    0.12500  ",
      "SKP           2  1  2.00000  0.00000  0.00000    0.00000  0.00000 -0.50000    0.12500   COLOR  1.00 0.00 0.00 1.00",
      "MATOM Mn2     Mn      0.50000  0.00000  0.00000  SCALE 1.0 GROUP ENVELOP 1 2 3",
      "SKP           1  1  3.00000  0.00000  0.00000    0.00000  0.00000 -0.50000    0.12500  ",
      "}",
  };
  const auto own = Write(-1);
  // The six lines ahead of the block are file, title, space group, CELL, BOX and VIEW. No ATOM
  // lines are among them, since the atoms appear in the block as MATOM.
  ASSERT_EQ(own.size(), 6u + block.size());
  // The phase still has the symbol P n m a; a magnetic phase in its own file is written in P 1 and
  // its symmetry is left to the SYMM and MSYM lines.
  EXPECT_EQ(own[2], "SPACEG P 1");
  EXPECT_EQ(std::vector<std::string>(own.begin() + 6, own.end()), block);
  EXPECT_EQ(Write(1), block);  // appended to the file of phase 1: the block alone
  EXPECT_FALSE(run.Export.Export_Error);
}

TEST_F(ViewerFile, MagneticSymmetryLinesByDescription) {
  auto& ph = run.Model.Phase_Data_Set(2);
  ph.Items.Jbt = Kind_Of(-1);
  ph.Items.Cen = 2;
  ph.Items.Isy = Symmetry_Input::Magnetic_Operators;
  ph.Items.N_Symmetry_Lines = 2;
  ph.Symmetry_Lines[0] = "  SYMM x, -y, z+1/2";
  ph.Symmetry_Lines[1] = "MSYM u, -v, w, 0.0";
  // Without atoms the closing brace follows the symmetry directly, so the last four lines are the
  // three operators and the brace.
  run.Model.NATM(2) = 0;
  auto lines = Write(-1);
  ASSERT_GE(lines.size(), 6u);
  // Blanks inside the given operators are removed. The centre (Cen 2) adds the negated operator:
  // x,-y,z+1/2 becomes -x,y,-z-1/2, written as -z+1/2 because whole translations do not count.
  const std::vector<std::string> stored = {"SYMM x,-y,z+1/2", "MSYM u,-v,w,0.0", "SYMM -x,y,-z+1/2", "}"};
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), stored);
  // Nuclear and magnetic (mode -10) with a time-reversal list: operators and their action on
  // axial vectors, the centre's images with the product of the time reversals.
  ph = Phase_Data_Type{};
  ph.Name = "x";
  ph.Space_Group_Symbol = "P 1 2/m 1";
  orvl::Set_SpaceGroup("P 1 2/m 1", ph.Space_Group);
  ph.Items.Jbt = Kind_Of(10);
  ph.N_Time_Reversal = 3;
  // One sign each for the identity, the twofold axis and the centre.
  ph.Time_Reversal = {1, -1, -1};
  lines = Write(-10);
  // The twofold axis turns an axial vector into -u,v,-w, and its sign -1 makes that u,-v,w. The
  // centre leaves axial vectors alone, so its own sign -1 gives -u,-v,-w. For the product of both
  // the signs cancel, (-1)(-1) = 1, and -u,v,-w remains.
  const std::vector<std::string> reversal = {
      "SYMM " + orvl::Pad_Text(ph.Space_Group.Op_Texts[0], 50), "MSYM u,v,w,0.0",
      "SYMM " + orvl::Pad_Text(ph.Space_Group.Op_Texts[1], 50), "MSYM u,-v,w,0.0",
      "SYMM " + orvl::Pad_Text(ph.Space_Group.Op_Texts[2], 50), "MSYM -u,-v,-w,0.0",
      "SYMM " + orvl::Pad_Text(ph.Space_Group.Op_Texts[3], 50), "MSYM -u,v,-w,0.0", "}"};
  ASSERT_GE(lines.size(), reversal.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(reversal.size()), lines.end()),
            reversal);
  // Generators in place of the space-group line (Isy -1 in mode -10), with the centring.
  ph.Items.Isy = Symmetry_Input::Magnetic_Operators;
  ph.Items.Cen = 2;
  ph.Space_Group_Symbol = "C 1 2/m 1";
  ph.Items.N_Symmetry_Lines = 2;
  ph.Symmetry_Lines[0] = "SYMM -x, y, -z";
  ph.Symmetry_Lines[1] = "MSYM -u, v, -w, 0.0";
  lines = Write(-10);
  ASSERT_GE(lines.size(), 5u);
  // Three generators stand where the single SPACEG line was: the given operator, the centre from
  // Cen 2, and the centring from the letter C of the symbol. CELL therefore moves from index 3 to
  // index 5.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 5),
            (std::vector<std::string>{"GENR -x,y,-z", "GENR -x,-y,-z", "GENR x+1/2,y+1/2,z"}));
  EXPECT_EQ(lines[5].substr(0, 5), "CELL ");
}

TEST_F(ViewerFile, DomainFilesCarryPositionsAndMomentsThroughEachDomain) {
  const auto dir = std::filesystem::temp_directory_path() / Unique_Name("ks_domain_vtl_");
  std::filesystem::create_directories(dir);
  run.Model.JOB_CODE = (dir / "job").string();
  auto& ph = run.Model.Phase_Data_Set(2);
  ph.Items.Jbt = Kind_Of(1);
  ph.Items.Ireps = 1;
  // Selects domain record 2, the one filled in below.
  ph.Items.Magdom_Set = 2;
  auto& a = run.Model.Atom_Data_Set(3);
  a.Typ = "MFE3";
  a.Items.N_t = 1;
  a.Items.Mag = 1;
  run.Model.ATOM_PARAMS(3, Atom_Slot::X).Value = 0.1f;
  run.Model.ATOM_PARAMS(3, Atom_Slot::Moment_1).Value = 2.0f;
  run.Model.ATOM_PARAMS(3, Atom_Slot::Moment_1 + 2).Value = 1.0f;
  auto& rec = run.Model.MAGDOM_PARAMS(2);
  rec = Magdom_Record_Type{};
  // Ten domains bring in a two-digit number: the heading pads it to two columns ("# 1", "#10"),
  // while the file name does not (dom1, dom10).
  rec.N_Domains = 10;
  for (auto& r : rec.Rotation) r = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Index 1 is domain 2. Its operation takes x = 0.1 to -0.1 + 0.5 = 0.4 and leaves y = 0.25. The
  // moment (2, 0, 1) becomes (-2, 0, -1), as the translation does not act on it.
  rec.Rotation[1] = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  rec.Translation[1] = {0.5f, 0.0f, 0.0f};
  struct Case {
    bool Crystallographic;
    std::string Matom2, Skp2;
  };
  const std::vector<Case> cases = {
      {true, "MATOM Fe1     Fe      0.40000  0.25000  0.00000  SCALE 1.0 GROUP ",
       "SKP           1  1 -2.00000  0.00000 -1.00000    0.00000  0.00000  0.00000    0.00000   COLOR  1.00 0.00 0.00 1.00"},
      // Operations on moments alone leave the positions as they are.
      {false, "MATOM Fe1     Fe      0.10000  0.25000  0.00000  SCALE 1.0 GROUP ",
       "SKP           1  1 -2.00000  0.00000 -1.00000    0.00000  0.00000  0.00000    0.00000   COLOR  1.00 0.00 0.00 1.00"},
  };
  for (const auto& c : cases) {
    rec.Crystallographic = c.Crystallographic;
    WRITE_DOMAIN_VTL(run.Model, run.Messages, run.Results, run.Export, run.Main, 2);
    ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
    std::vector<std::vector<std::string>> files;
    for (int n : {1, 2, 10}) {
      std::ifstream in(dir / ("job_ph2_dom" + std::to_string(n) + ".vtl"));
      files.emplace_back();
      for (std::string l; std::getline(in, l);) files.back().push_back(l);
    }
    // With one atom and one vector the layout is fixed, which allows the indices below: K at 8,
    // MATOM at 11, SKP at 12 and the closing brace last.
    ASSERT_EQ(files[0].size(), 14u);
    EXPECT_EQ(files[0][0], "!   FILE for Vantorel: Magnetic Domain # 1");
    EXPECT_EQ(files[2][0], "!   FILE for Vantorel: Magnetic Domain #10");
    // The domain files give the title in capitals, unlike the file of the phase itself.
    EXPECT_EQ(files[0][1], "!Title: LAMNO3 VIEW 1 0 0");
    // The test gives the phase no propagation vector, yet a zero K line is written.
    EXPECT_EQ(files[0][8], "K     0.00000   0.00000   0.00000");
    EXPECT_EQ(files[0][11], "MATOM Fe1     Fe      0.10000  0.25000  0.00000  SCALE 1.0 GROUP ");
    EXPECT_EQ(files[1][11], c.Matom2);
    EXPECT_EQ(files[1][12], c.Skp2);
    EXPECT_EQ(files[0][11], files[2][11]);  // the identity writes the same atoms
  }
  // Twin domains and a phase without domains get no file.
  std::filesystem::remove_all(dir);
  // The folder is made anew because the files of the loop above would otherwise spoil the check
  // that it is empty.
  std::filesystem::create_directories(dir);
  // The record still has its ten domains, so the twin flag alone must stop the writing; afterwards
  // the flag is taken back to test the zero count by itself.
  rec.Twin = true;
  WRITE_DOMAIN_VTL(run.Model, run.Messages, run.Results, run.Export, run.Main, 2);
  rec.Twin = false;
  rec.N_Domains = 0;
  WRITE_DOMAIN_VTL(run.Model, run.Messages, run.Results, run.Export, run.Main, 2);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // A folder that does not exist: the failure names the file.
  rec.N_Domains = 1;
  run.Model.JOB_CODE = (dir / "missing" / "job").string();
  WRITE_DOMAIN_VTL(run.Model, run.Messages, run.Results, run.Export, run.Main, 2);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("job_ph2_dom1.vtl"), std::string::npos);
  // The text in brackets is the system's own message for a missing path, so the cause is reported
  // along with the name.
  EXPECT_NE(run.Export.Export_Error_Text.find("(No such file or directory)"), std::string::npos) << run.Export.Export_Error_Text;
  std::filesystem::remove_all(dir);
}

TEST_F(ViewerFile, WriteToAnUnconnectedUnitIsAnError) {
  WRITE_VTL(run, 2, 2, 177, 0);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("Error writing the structure-viewer file"), std::string::npos);
  EXPECT_NE(run.Export.Export_Error_Text.find("177"), std::string::npos);
  // Without this the flag left by the first call would satisfy the next check, whatever the second
  // call did.
  Clear_Export_Error(run.Export);
  WRITE_VTL(run, 17, 0, 133, 0);
  EXPECT_TRUE(run.Export.Export_Error);
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

/// The magnetic parts of the viewer files that the final output writes for each magnetic
/// control file of the reader's tests, pinned in magnetic_viewer_blocks.txt (one block per
/// file after "== <file>"): every description (components, spherical, helix, cone, basis
/// functions, Shubnikov lines and groups, time reversal, operator matrices).
/// KS_PIN_VIEWER=<file> writes them there to pin them again after a change meant to alter them.
TEST(MagneticViewerFiles, FileOfEachMagneticControlFileIsPinned) {
  Run_Type& run = test::Test_Run();
  const auto dir = std::filesystem::temp_directory_path() / Unique_Name("ks_magnetic_vtl_");
  std::filesystem::create_directories(dir);
  const auto reader_data = std::filesystem::path(ORVL_SOURCE_DIR) / "refinement" / "control_file" / "tests" / "data";
  std::ifstream pinned(std::filesystem::path(ORVL_TEST_DATA) / "magnetic_viewer_blocks.txt");
  std::stringstream all;
  all << pinned.rdbuf();
  const std::string text = all.str();
  const char* repin = std::getenv("KS_PIN_VIEWER");
  std::ofstream out;
  // The output file is opened only when pinning anew; binary mode keeps the newlines as they are
  // written.
  if (repin != nullptr) out.open(repin, std::ios::binary);
  int n = 0;
  for (const char* f : {"mag_matrices.pcr", "mag_shubnikov_ops.pcr", "mag_basis.pcr", "mag_conical.pcr",
                        "mag_shubnikov_group.pcr", "mag_crystal_matrices.pcr", "mag_time_reversal.pcr",
                        "mag_spherical_conical_forms.pcr", "mag_conical_forms.pcr"}) {
    // Each control file is copied to the same job name, so one job code serves them all and the
    // earlier copy has to be overwritten.
    std::filesystem::copy_file(reader_data / f, dir / "job.pcr", std::filesystem::copy_options::overwrite_existing);
    run.Model.JOB_CODE = (dir / "job").string();
    run.Read.CONSOLE_PROMPT = false;
    ASSERT_EQ(orvl::Open_Unit(1, (dir / "job.pcr").string(), orvl::Unit_Status::Old, orvl::Unit_Action::Read),
              orvl::Iostat_OK);
    READ_CONTROL_FILE(run);
    orvl::Close_Unit(1);
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << f;
    std::string got;
    // Atoms of the phases before the current one. With 2 atoms in phase 1, phase 2 is written with
    // offset 2 and starts at atom 3; the count must therefore grow after the phase is written, not
    // before.
    std::int32_t off = 0;
    for (std::int32_t ph = 1; ph <= run.Model.NPHASE; ++ph) {
      auto& pd = run.Model.Phase_Data_Set(ph);
      // The cell as the refinement leaves it: a, b, c and the angles in the cell slots.
      const std::array<float, 6> c = run.Model.Phase_Pattern_Data(ph, 1).Pattern_Cell;
      for (std::int32_t k = 0; k < 6; ++k) run.Model.PHASE_PARAMS(ph, Phase_Slot::Cell + k, 1).Value = c[static_cast<std::size_t>(k)];
      orvl::Set_Cell_Metrics({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, pd.Cell, "A");
      const Phase_Kind kind = Model_Of(pd.Items.Jbt);
      // -1 writes a purely magnetic phase in its own file, -10 a phase both nuclear and magnetic,
      // and 0 the others.
      const std::int32_t mode = Is_Magnetic_Only(kind) ? -1 : kind == Phase_Kind::Crystal_Magnetic ? -10 : 0;
      const auto path = dir / "job.vtl";
      orvl::Open_Unit(133, path.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
      WRITE_VTL(run, ph, off, 133, mode);
      orvl::Close_Unit(133);
      EXPECT_FALSE(run.Export.Export_Error) << f << " " << run.Export.Export_Error_Text;
      std::ifstream in(path);
      // Title lines are left out of the comparison, so a changed title does not call for new pins.
      for (std::string l; std::getline(in, l);)
        if (l.rfind("!Title", 0) != 0) got += l + "\n";
      off += run.Model.NATM(ph);
    }
    ++n;
    // When pinning anew the blocks are written and not compared, so the run does not depend on the
    // old pins.
    if (repin != nullptr) {
      out << "== " << f << "\n" << got;
      continue;
    }
    const std::string head = std::string("== ") + f + "\n";
    // The newline is part of the search text, so a file name matches only as a complete heading.
    const auto at = text.find(head);
    ASSERT_NE(at, std::string::npos) << head << got;
    const auto from = at + head.size();
    // A block ends before the next heading. Adding 1 keeps the newline of its last line, which the
    // collected text has too; the last block runs to the end of the text.
    const auto to = text.find("\n== ", from);
    EXPECT_EQ(text.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from), got) << f;
  }
  // Guards against a file being skipped; the number must change along with the list above.
  EXPECT_EQ(n, 9);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ks
