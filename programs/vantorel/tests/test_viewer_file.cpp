// The reader of structure-viewer and QKD files: keywords, view keywords, groups, atoms,
// bonds, the magnetic blocks and capacities.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "library/text/tests/damaged_numbers_support.hpp"
#include "programs/vantorel/tests/viewer_test_support.hpp"

namespace {

using vt::Vec3;
using vt_test::Viewer_GL;

TEST(Viewer_File, BlankParenthesised) {
  EXPECT_EQ(vt::Blank_Parenthesised("5.4309(2) 0.1(1)"), "5.4309    0.1   ");
  EXPECT_EQ(vt::Blank_Parenthesised("a) (b"), "a) (b");
  EXPECT_EQ(vt::Blank_Parenthesised("(x"), "(x");
}

TEST_F(Viewer_GL, ReadsCellGroupBoxAtomsAndBonds) {
  const std::string text =
      "! comment\n"
      "# another\n"
      "  TITLE perovskite\r\n"
      "CELL 3.9(1) 3.9 3.9 90 90 90 COLOR 0.1 0.2 0.3 1 MULTIPLE\n"
      "SPACEG P m -3 m\n"
      "GENR x,y,-z\n"                       // ignored after SPACEG
      "BOX -0.5 1.5 -0.5 1.5 -0.5 1.5\n"
      "ATOM Ti1 Ti 0.0(1) 0 0 RADIUS 0.6\n"
      "ATOM O1 O 0.5 0 0 COLOR 1 0 0 1 NODISPLAY\n"
      "atom Sr1 Sr 0.5 0.5\n"                // z cannot be read: no atom
      "BOND Ti1 O1 1.8 2.1 RADIUS 2 COLOR 0 0 1 1\n"
      "CONN O O 0.0 2.8\n"
      "BKG 0.2 0.3\n";
  vt::Read_Viewer_Text(M(), "t.vtl", text);
  ASSERT_TRUE(M().Frame.View_Cell);
  EXPECT_EQ(M().Frame.View_Cell->a, 3.9f);
  EXPECT_EQ(M().Frame.View_Cell->Colour, (vt::Rgba{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_TRUE(M().Frame.View_Cell->Multiple);
  EXPECT_EQ(M().Frame.View_Space_Group->Multiplicity, 48);
  EXPECT_EQ(*M().Frame.Box_Limits, (vt::Box_Type{-0.5f, 1.5f, -0.5f, 1.5f, -0.5f, 1.5f}));
  ASSERT_EQ(M().Atoms.Objects.size(), 2u);
  EXPECT_EQ(M().Atoms.Objects[0].Radius, 0.6f);
  EXPECT_TRUE(M().Atoms.Objects[0].Colour_From_Species);
  EXPECT_EQ(M().Atoms.Objects[1].Multiplicity, 3);
  EXPECT_TRUE(M().Atoms.Objects[1].Hidden);
  EXPECT_EQ(M().Atoms.Objects[1].Radius, vt::Species_Radius("O "));
  ASSERT_EQ(M().Bonds.Rules.size(), 2u);
  EXPECT_EQ(M().Bonds.Rules[0].Radius, 2.0f);
  EXPECT_TRUE(M().Bonds.Rules[0].Colour_Given);
  EXPECT_EQ(M().Bonds.Rules[0].Groups[0].Segments.size(), 6u);
  EXPECT_EQ(M().Bonds.Rules[1].Radius, 1.0f);
  EXPECT_FALSE(M().Bonds.Rules[1].Colour_Given);
  EXPECT_EQ(M().Largest_Conn_Distance, 2.8f);
  EXPECT_EQ(M().View.Background_Colour, (vt::Rgba{0.2f, 0.3f, 0.9f, 1.0f}));
  EXPECT_TRUE(M().Reader_Messages.empty());
}

TEST_F(Viewer_GL, ViewKeywordsOnlyWithAView) {
  struct Case {
    const char* line;
    vt::Quaternion q;
  };
  const float h = std::sqrt(0.5f);
  const Case cases[] = {{"ROTAX 90 0 0 1", {h, 0, 0, h}},
                        {"ROTXYZ 90 0 0", {h, h, 0, 0}},
                        {"ROTXYZ 0 0 90 ROTAX 90 1 0 0", {h, h, 0, 0}},  // the later keyword of the table wins
                        {"VIEW 1 0 0", {h, 0, h, 0}},
                        {"VIEW 0 0 1", {1, 0, 0, 0}},
                        {"ROTAX 90 0 0", {1, 0, 0, 0}},  // numbers missing: unchanged
                        {"SPHER 90 0", {h, 0, h, 0}}};
  for (const Case& c : cases) {
    vt::Quaternion view{0.5f, 0.5f, 0.5f, 0.5f};
    vt::Read_Viewer_Text(M(), "v.vtl", c.line, &view);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(view[k], c.q[k], 1e-6) << c.line;
  }
  M().View.View_Quaternion = {0, 1, 0, 0};
  vt::Read_Viewer_Text(M(), "v.vtl", "ROTAX 90 0 0 1");
  EXPECT_EQ(M().View.View_Quaternion, (vt::Quaternion{0, 1, 0, 0}));
}

TEST_F(Viewer_GL, GroupsFromGeneratorsAndOperatorsAndAReadingResets) {
  vt::Read_Viewer_Text(M(), "g.vtl", "CELL 5 5 5 90 90 90\nGENR -x,-y,z\nGENR -x,y,-z\nGENR -x,-y,-z\nATOM A C 0.1 0.2 0.3\n");
  EXPECT_EQ(M().Frame.View_Space_Group->Multiplicity, 8);
  EXPECT_EQ(M().Atoms.Objects.at(0).Multiplicity, 8);
  vt::Read_Viewer_Text(M(), "s.vtl", "SYMM x,y,z\nSYMM -x,-y,-z\nATOM A C 0.1 0.2 0.3\nSPGR P 1\n");
  EXPECT_EQ(M().Frame.View_Space_Group->Multiplicity, 1);  // a later SPGR replaces the group
  EXPECT_EQ(M().Atoms.Objects.at(0).Multiplicity, 2);      // as built when the atom came
  // No CELL: the previous cell stays; no group keyword: P 1.
  vt::Read_Viewer_Text(M(), "n.vtl", "ATOM B O 0.1 0.2 0.3\n");
  EXPECT_EQ(M().Frame.View_Cell->a, 5.0f);
  EXPECT_EQ(M().Frame.View_Space_Group->Multiplicity, 1);
  ASSERT_EQ(M().Atoms.Objects.size(), 1u);
  // A CELL whose numbers cannot be read gives 10 10 10 90 90 90.
  vt::Read_Viewer_Text(M(), "c.vtl", "CELL 4 4 x\n");
  EXPECT_EQ(M().Frame.View_Cell->a, 10.0f);
}

TEST_F(Viewer_GL, MissingFileChangesOnlyTheStartValues) {
  vt::Read_Viewer_Text(M(), "a.vtl", "SPACEG P -1\nATOM A C 0.1 0.2 0.3\nARROW_DISP\n");
  EXPECT_EQ(M().Glyphs.Arrow_Displacement, 0.0f);
  vt::Read_Viewer_File(M(), "/nonexistent/file.vtl");
  EXPECT_EQ(M().Atoms.Objects.size(), 1u);
  EXPECT_EQ(M().Frame.View_Space_Group->Multiplicity, 1);
  EXPECT_EQ(M().Glyphs.Arrow_Displacement, -0.5f);
}

TEST_F(Viewer_GL, MoleculeModeFitsTheBox) {
  vt::Read_Viewer_Text(M(), "m.vtl", "MOLECULE\nATOM C1 C 1.5 -0.2 0.3\nATOM C2 C 0.5 0.2 2.3\n");
  EXPECT_EQ(M().Atoms.Objects[0].Position, (Vec3{1.5f, -0.2f, 0.3f}));
  EXPECT_EQ(*M().Frame.Box_Limits, (vt::Box_Type{0.5f, 1.5f, -0.2f, 0.2f, 0.3f, 2.3f}));
  vt::Read_Viewer_Text(M(), "m.vtl", "MOLECULE\n");
  EXPECT_EQ(*M().Frame.Box_Limits, (vt::Box_Type{2, -2, 2, -2, 2, -2}));
}

TEST_F(Viewer_GL, MagneticBlocksMakeAtomsAndMagneticAtoms) {
  const std::string text =
      "CELL 5 5 5 90 90 90\n"
      "SPACEG P 1\n"
      "{\n"
      "LATTICE P\n"
      "K 0.5 0 0\n"
      "SYMM x,y,z\n"
      "MSYM u,v,w,0.0\n"
      "MATOM Fe1 Fe 0 0 0 SCALE 2 NODISPLAY\n"
      "SKP 1 1 1 0 0 0 0 0 0\n"
      "SKP 1 1 0 1 0 0 0 0 0\n"
      "}\n"
      "POLY Fe1\n";
  vt::Read_Viewer_Text(M(), "mag.vtl", text);
  ASSERT_EQ(M().Atoms.Objects.size(), 1u);  // the MATOM atom is shown, hidden by its NODISPLAY
  EXPECT_TRUE(M().Atoms.Objects[0].Hidden);
  EXPECT_TRUE(M().Reader_Messages.empty());
  const auto& ms = M().Magnetic_Symmetry;
  EXPECT_EQ(ms.Lattice, 'P');
  EXPECT_EQ(ms.K_Vectors, (std::vector<Vec3>{{0.5f, 0, 0}}));
  EXPECT_EQ(ms.Sets, 1);
  ASSERT_EQ(M().Magnetic_Atoms.Objects.size(), 1u);
  const auto& m = M().Magnetic_Atoms.Objects[0];
  EXPECT_FALSE(m.Hidden);  // NODISPLAY hides the atom object, not the magnetic one
  EXPECT_EQ(m.Scale, 2.0f);
  EXPECT_EQ(m.Components.size(), 2u);
  // Fe1 has no bonds: the POLY line adds no set and says nothing.
  EXPECT_TRUE(M().Polyhedra.Sets.empty());
  // MATOM lines after an ATOM line make no atom objects, but magnetic atoms all the same.
  vt::Read_Viewer_Text(M(), "mag.vtl",
                       "ATOM O1 O 0.1 0.1 0.1\n{\nK 0 0 0\nMATOM Fe1 Fe 0 0 0\nSKP 1 1 1 0 0 0 0 0 0\n}\n");
  EXPECT_EQ(M().Atoms.Objects.size(), 1u);
  EXPECT_EQ(M().Magnetic_Atoms.Objects.size(), 1u);
}

TEST_F(Viewer_GL, OperatorListsMakeTheGroupWithoutNuclearAtoms) {
  const std::string text =
      "{\n"
      "1 x,y,z u,v,w\n"
      "2 -x,-y,-z u,v,w\n"
      "3 -x,y,-z -u,v,-w ! comment\n"
      "4 x,-y,z -u,v,-w\n"
      "MATOM Co Co 0.1 0.2 0.3\n"
      "SKP 1 1 1 0 0 0 0 0 0\n"
      "}\n";
  vt::Read_Viewer_Text(M(), "ops.vtl", text);
  EXPECT_EQ(M().Frame.View_Space_Group->Multiplicity, 4);
  ASSERT_EQ(M().Atoms.Objects.size(), 1u);
  EXPECT_EQ(M().Atoms.Objects[0].Multiplicity, 4);
}

// The operator of an operator line is read once, whole: one that does not read (a damaged
// term that would read as another operator) leaves its line out, saying so, and the group is
// that of the operators read.
TEST_F(Viewer_GL, AnOperatorLineWhoseOperatorDoesNotReadIsLeftOut) {
  const std::string text =
      "{\n"
      "K 0 0 0\n"
      "1 x,y,z u,v,w\n"
      "2 -x,y+3/--1,-z -u,v,-w\n"
      "MATOM Co Co 0.1 0.2 0.3\n"
      "SKP 1 1 1 0 0 0 0 0 0\n"
      "}\n";
  vt::Read_Viewer_Text(M(), "ops.vtl", text);
  ASSERT_EQ(M().Reader_Messages.size(), 1u) << ::testing::PrintToString(M().Reader_Messages);
  EXPECT_EQ(M().Reader_Messages[0], "ops.vtl, line 4: the operator field y+3/--1 cannot be read; the line is not used");
  EXPECT_EQ(M().Frame.View_Space_Group->Multiplicity, 1);
  EXPECT_EQ(M().Magnetic_Symmetry.Sym_Op_Texts.size(), 1u);
}

TEST_F(Viewer_GL, LinesBeyondTheCapacitiesAreRefusedNamingFileAndLine) {
  std::string text;
  for (int k = 0; k < 386; ++k) text += "GENR x,y,z\n";
  text += "{\n";
  for (int k = 0; k < 25; ++k) text += "K 0.1 0 0\n";
  text += "}\n";
  vt::Read_Viewer_Text(M(), "big.vtl", text);
  const auto& msg = M().Reader_Messages;
  ASSERT_EQ(msg.size(), 3u);
  EXPECT_EQ(msg[0], "big.vtl, line 385: more than 384 generators; the line is not used");
  EXPECT_EQ(msg[1], "big.vtl, line 386: more than 384 generators; the line is not used");
  EXPECT_EQ(msg[2], "big.vtl, line 412: more than 24 propagation vectors; the line is not used");
  EXPECT_EQ(M().Frame.View_Space_Group->Multiplicity, 1);
}

TEST_F(Viewer_GL, SubstringKeywordsAsTheFileGrammarHasThem) {
  // A label holding COLOR takes the numbers after it; a MATOM line outside a block is an ATOM line.
  vt::Read_Viewer_Text(M(), "s.vtl", "CELL 5 5 5 90 90 90\nMATOM Fe1 Fe 0.1 0.2 0.3\nATOM BONDX C 0.5 0.5 0.5\n");
  ASSERT_EQ(M().Atoms.Objects.size(), 2u);
  EXPECT_EQ(vt_test::Trim(M().Atoms.Objects[0].Label), "Fe1");
  EXPECT_TRUE(M().Bonds.Rules.empty());
}

// A file of another kind, whatever its name, is refused naming its line and the files the
// viewer reads: CIF as the builder's example, pymatgen and ISOCIF write it (its data names
// hold CELL and ATOM), and a control file and a pattern of the refinement.
TEST(Viewer_File, FilesOfOtherKindsAreRefusedNamingTheLineAndWhatTheViewerReads) {
  const std::string root = ORVL_SOURCE_DIR;
  const std::string formats = root + "/library/formats/tests/data/";
  const std::string magnetic = root + "/library/magnetic/tests/data/";
  struct Case {
    std::string File;
    std::string Message;  // after "<file>, line "
  };
  const Case cases[] = {
      {root + "/examples/builder/nacl.cif", "1: \"data_NaCl\" is CIF, which the viewer does not read"},
      {magnetic + "pymatgen/GdB4_written_by_pymatgen.mcif", "2: \"data_GdB4\" is CIF, which the viewer does not read"},
      {magnetic + "pymatgen/magnetic.example.NiO.mcif", "8: \"data_5yOhtAoR\" is CIF, which the viewer does not read"},
      {formats + "cif_submission_form_0.cif", "6: \"data_global\" is CIF, which the viewer does not read"},
      {root + "/examples/pbso4_xray/pbso4.pcr",
       "1: \"PbSO4\" is no keyword of a structure file, nor does any other line begin with one"},
      {root + "/examples/pbso4_xray/pbso4.dat",
       "1: \"XYDATA\" is no keyword of a structure file, nor does any other line begin with one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    vt::Viewer_Type v;
    vt::Read_Viewer_File(v, c.File);
    EXPECT_EQ(v.Reader_Error, c.File + ", line " + c.Message +
                                  ": the viewer reads structure-viewer files (.vtl) and QKD files (.qkd)");
    // The same text under a viewer's name is refused the same.
    std::ifstream in(c.File, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    vt::Viewer_Type named;
    vt::Read_Viewer_Text(named, "structure.vtl", text);
    EXPECT_EQ(named.Reader_Error,
              "structure.vtl, line " + c.Message + ": the viewer reads structure-viewer files (.vtl) and QKD files (.qkd)");
  }
  // The QKD files of the suite are taken.
  for (const char* qkd : {"/programs/torvane/tests/data/pbso4.qkd", "/programs/torvane/tests/data/mn3o4.qkd"}) {
    vt::Viewer_Type v;
    vt::Read_Viewer_File(v, root + qkd);
    EXPECT_EQ(v.Reader_Error, "") << qkd;
    EXPECT_FALSE(v.Atoms.Objects.empty()) << qkd;
  }
}

TEST(Viewer_File, ReadsWithoutAnOpenGLView) {
  vt::Viewer_Type v;
  vt::Read_Viewer_Text(v, "x.vtl", "CELL 4 4 4 90 90 90\nSPACEG F m -3 m\nATOM Na Na 0 0 0\nATOM Cl Cl 0.5 0.5 0.5\n"
                                   "CONN Na Cl 1.9 2.1\n");
  ASSERT_EQ(v.Atoms.Objects.size(), 2u);
  EXPECT_EQ(v.Atoms.Objects[0].Multiplicity, 4);
  EXPECT_EQ(v.Atoms.Objects[0].List, 0u);
  ASSERT_EQ(v.Bonds.Rules.size(), 1u);
  std::size_t bonds = 0;
  for (const auto& g : v.Bonds.Rules[0].Groups) bonds += g.Segments.size();
  EXPECT_EQ(bonds, 24u);  // six Cl about each of the four Na
}

// Every number of the suite's viewer files, damaged ("0.5x", "0.9.5", "abc"), is refused
// naming the file and the line, or is a number the viewer does not read: none ends the
// numbers of its keyword early, leaving the colour, radius, view or box of the line before.
TEST(Viewer_File, EveryNumberIsReadWholeOrTheFileIsRefusedAtItsLine) {
  for (const std::filesystem::path& path : vt_test::Suite_Viewer_Files()) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = path.filename().string();
    EXPECT_GT(damaged_numbers_test::Expect_Every_Number_Read_Whole(
                  name, text, "^\\s*(spaceg|symm|msym|genr|lattice)", 0,
                  [&](const std::string& t) {
                    vt::Viewer_Type v;
                    vt::Quaternion view{1.0f, 0.0f, 0.0f, 0.0f};
                    vt::Read_Viewer_Text(v, name, t, &view);
                    damaged_numbers_test::Reading_Type r;
                    r.Refused = !v.Reader_Error.empty();
                    r.Message = v.Reader_Error;
                    r.Result = vt::Viewer_File_Text(v, view);
                    for (const std::string& m : v.Reader_Messages) r.Result += m + "\n";
                    return r;
                  }),
              10)
        << name;
  }
}

// The lines of the examples with a number damaged are refused naming the keyword and the
// word; the numbers a keyword takes may end at another word of the line, a comment or a "/".
TEST(Viewer_File, KeywordNumbersThatAreNoNumbersAreRefusedNamingTheWord) {
  const std::string head = "CELL 8.083154 8.083154 8.083154 90 90 90\nATOM Mg Mg 0.125 0.125 0.125\n";
  struct Case {
    std::string Line, Refusal;  // the refusal after "s.vtl, line 3: "; empty when taken
  };
  const Case cases[] = {
      {"POLY Mg COLOR 0.2 0.4 1.0 0.6x EDGE", "COLOR 0.6x is not a number"},
      {"POLY Al COLOR 0.3 0.8 0.3 0.6 EDGE EDGECOL 0.1 0.3 0.1 RADIUS 1.9.5", "RADIUS 1.9.5 is not a number"},
      {"POLY Al COLOR 0.3 0.8 0.3 0.6 EDGE EDGECOL 0.1 abc 0.1 RADIUS 1.5",
       "EDGECOL needs three numbers: the red, green and blue of the edges"},
      {"ROTAX  20.0 1 1.9. 0", "ROTAX 1.9. is not a number"},
      {"ROTAX  20.0 1 1", "ROTAX needs 4 numbers"},
      {"BKG 1 1", "BKG needs 3 numbers"},
      {"VIEW 0 0 1e999", "VIEW 1e999 is not a number"},
      {"SPHER 30 0x20", "SPHER 0x20 is not a number"},
      {"MATOM Fe Fe 0.1 0.2 0.3 SCALE 1.0x GROUP", "SCALE 1.0x is not a number"},
      {"POLY Mg COLOR 0.2 0.4 1.0 EDGE", ""},
      {"POLY Mg COLOR 0.2 0.4 1.0 0.6 / EDGE", ""},
      {"BKG 1 1 1 ! white", ""},
      {"ATOM O O 0.26 0.26 0.26 RADIUS 0.5 COLOR 1 0 0", ""},
      {"TITLE ROTAX abc", ""},
      {"{\nMSYM u,v,w,0.5x\n}", "MSYM: the phase 0.5x is not a number"},
      {"{\nMSYM -u,-v,w,0.9.5\n}", "MSYM: the phase 0.9.5 is not a number"},
      {"{\nMSYM u,v,w,0.5\nMSYM -u,-v,w\n}", ""},
      // A damaged operator would build another group, or none, without a word.
      {"SYMM -x,y+1/2,abc/2-z", "SYMM: the operator field abc/2-z cannot be read"},
      {"SYMM x+3/--1,y,z ! the 2-fold", "SYMM: the operator field x+3/--1 cannot be read"},
      {"GENR -x,y+1x/2,-z", "GENR: the operator field y+1x/2 cannot be read"},
      {"SYMM -x, 1/2+y, 1/2-z ! the screw", ""},
      {"{\nMSYM --u,v,w,0.5\n}", "MSYM: the magnetic operator --u,v,w,0.5 cannot be read"},
      {"{\nMSYM u,vv,w\n}", "MSYM: the magnetic operator u,vv,w cannot be read"},
  };
  for (const Case& c : cases) {
    vt::Viewer_Type v;
    vt::Read_Viewer_Text(v, "s.vtl", head + c.Line + "\n");
    // The operator of a block stands on the line after its brace.
    const std::string line = c.Line[0] == '{' ? "4" : "3";
    EXPECT_EQ(v.Reader_Error, c.Refusal.empty() ? "" : "s.vtl, line " + line + ": " + c.Refusal) << c.Line;
  }
}

}  // namespace
