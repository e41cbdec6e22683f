// The writer of structure-viewer files: the layout of its lines, its failures, and the
// round trip of every viewer file the bundled examples make through the writer and the reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/vantorel/tests/viewer_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using vt::Vec3;
using vt_test::Viewer_GL;

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string and no error, so callers that compare two files must first know that both were written.
std::string Read_All(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets the model of the base fixture and a scratch folder. The base is set up first and
// torn down last, so the folder exists only while the model does.
class Writer : public Viewer_GL {
 protected:
  void SetUp() override {
    Viewer_GL::SetUp();
    // The process id keeps test programs that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("vantorel_writer_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    Viewer_GL::TearDown();
  }
  // Writes the model with the orientation stored in it, so a test that wants a certain ROTAX line
  // sets View_Quaternion before the call. The check is an EXPECT because a gtest ASSERT cannot be
  // used in a function that returns a value; after a failed write the text is whatever the path
  // holds, or empty.
  std::string Written(const std::string& name = "w.vtl") {
    const vt::Write_Result_Type r = vt::Write_Viewer_File(M(), (dir_ / name).string(), M().View.View_Quaternion);
    EXPECT_FALSE(r.Error) << r.Error_Text;
    return Read_All(dir_ / name);
  }
  fs::path dir_;
};

void Expect_Near(const vt::Rgba& a, const vt::Rgba& b, float tol, const std::string& what) {
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(a[k], b[k], tol) << what;
}
void Expect_Near(const Vec3& a, const Vec3& b, float tol, const std::string& what) {
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << what;
}

std::vector<std::string> Operator_Texts(const orvl::Space_Group_Type& g) {
  std::vector<std::string> out;
  // The loop stops at the smaller of Multiplicity and the stored operators, so a count larger than
  // the list does not read past its end.
  for (int32_t i = 0; i < g.Multiplicity && i < static_cast<int32_t>(g.Sym_Ops.size()); ++i) {
    std::string t;
    orvl::Sym_Op_To_Text(g.Sym_Ops[static_cast<std::size_t>(i)].Rotation, g.Sym_Ops[static_cast<std::size_t>(i)].Translation, t);
    out.push_back(orvl::Trim_Text(t));
  }
  // Sorting makes the comparison independent of the order in which a group lists its operators,
  // which may differ between a group built from operators and one built from its symbol.
  std::sort(out.begin(), out.end());
  return out;
}

/// Everything the file carries, compared between two models.
void Expect_Same_Model(const vt::Viewer_Type& a, const vt::Viewer_Type& b, const std::string& file) {
  // The ASSERTs on sizes below keep the indexing of b in range. A failing one leaves only this
  // function, not the calling test, which goes on with its own checks.
  SCOPED_TRACE(file);
  Expect_Near(a.View.Background_Colour, b.View.Background_Colour, 1e-3f, "background");
  // Once both models have a cell or both lack one, testing a alone is enough before the two are
  // dereferenced.
  ASSERT_EQ(a.Frame.View_Cell.has_value(), b.Frame.View_Cell.has_value());
  if (a.Frame.View_Cell) {
    const auto &p = *a.Frame.View_Cell, &q = *b.Frame.View_Cell;
    // Tolerances follow the decimals the writer prints: four for the cell, five for atom
    // positions, three for colours and radii. Printing more or fewer decimals means changing them
    // here too.
    Expect_Near(Vec3{p.a, p.b, p.c}, Vec3{q.a, q.b, q.c}, 1e-4f, "cell");
    Expect_Near(Vec3{p.alpha, p.beta, p.gamma}, Vec3{q.alpha, q.beta, q.gamma}, 1e-4f, "angles");
    Expect_Near(p.Colour, q.Colour, 1e-3f, "cell colour");
    EXPECT_EQ(p.Hidden, q.Hidden);
    EXPECT_EQ(p.Multiple, q.Multiple);
  }
  ASSERT_TRUE(a.Frame.Box_Limits && b.Frame.Box_Limits);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR((*a.Frame.Box_Limits)[k], (*b.Frame.Box_Limits)[k], 1e-3f);
  // The group is dereferenced without a test, so both models must come from a reading; a text with
  // no group keyword still gives P 1.
  EXPECT_EQ(a.Frame.View_Space_Group->Multiplicity, b.Frame.View_Space_Group->Multiplicity);
  // The same operators: a group written as its operators may come back under its symbol.
  EXPECT_EQ(Operator_Texts(*a.Frame.View_Space_Group), Operator_Texts(*b.Frame.View_Space_Group));
  ASSERT_EQ(a.Atoms.Objects.size(), b.Atoms.Objects.size());
  for (std::size_t i = 0; i < a.Atoms.Objects.size(); ++i) {
    const auto &p = a.Atoms.Objects[i], &q = b.Atoms.Objects[i];
    EXPECT_EQ(p.Label, q.Label);
    EXPECT_EQ(p.Species, q.Species);
    Expect_Near(p.Position, q.Position, 1e-5f, "atom position");
    EXPECT_EQ(p.Colour_From_Species, q.Colour_From_Species);
    Expect_Near(p.Colour, q.Colour, 1e-3f, "atom colour");
    EXPECT_NEAR(p.Radius, q.Radius, 1e-3f);
    EXPECT_EQ(p.Hidden, q.Hidden);
    EXPECT_EQ(p.Multiplicity, q.Multiplicity);
  }
  ASSERT_EQ(a.Bonds.Rules.size(), b.Bonds.Rules.size());
  for (std::size_t i = 0; i < a.Bonds.Rules.size(); ++i) {
    const auto &p = a.Bonds.Rules[i], &q = b.Bonds.Rules[i];
    EXPECT_EQ(p.First_Name, q.First_Name);
    EXPECT_EQ(p.Second_Name, q.Second_Name);
    EXPECT_NEAR(p.Min_Distance, q.Min_Distance, 1e-3f);
    EXPECT_NEAR(p.Max_Distance, q.Max_Distance, 1e-3f);
    EXPECT_NEAR(p.Radius, q.Radius, 1e-3f);
    EXPECT_EQ(p.By_Species, q.By_Species);
    EXPECT_EQ(p.Colour_Given, q.Colour_Given);
    EXPECT_EQ(p.Hidden, q.Hidden);
    // Only the number of bond groups is compared, not their segments; those follow from the cell,
    // atoms and distances checked above.
    EXPECT_EQ(p.Groups.size(), q.Groups.size());
  }
  const auto &ma = a.Magnetic_Symmetry, &mb = b.Magnetic_Symmetry;
  EXPECT_EQ(ma.Lattice_Set, mb.Lattice_Set);
  EXPECT_EQ(ma.Lattice, mb.Lattice);
  ASSERT_EQ(ma.K_Vectors.size(), mb.K_Vectors.size());
  for (std::size_t i = 0; i < ma.K_Vectors.size(); ++i) Expect_Near(ma.K_Vectors[i], mb.K_Vectors[i], 1e-4f, "k");
  EXPECT_EQ(ma.Sym_Op_Texts, mb.Sym_Op_Texts);
  EXPECT_EQ(ma.MSym_Op_Texts, mb.MSym_Op_Texts);
  ASSERT_EQ(a.Magnetic_Atoms.Objects.size(), b.Magnetic_Atoms.Objects.size());
  for (std::size_t i = 0; i < a.Magnetic_Atoms.Objects.size(); ++i) {
    const auto &p = a.Magnetic_Atoms.Objects[i], &q = b.Magnetic_Atoms.Objects[i];
    EXPECT_EQ(p.Label, q.Label);
    EXPECT_EQ(p.Species, q.Species);
    Expect_Near(p.Position, q.Position, 1e-5f, "magnetic position");
    // SCALE is written with two decimals, so rounding alone can move it by up to 0.005: 0.126
    // comes back as 0.13.
    EXPECT_NEAR(p.Scale, q.Scale, 5e-3f);
    EXPECT_EQ(p.Group, q.Group);
    EXPECT_EQ(p.Envelope, q.Envelope);
    EXPECT_EQ(p.Edge, q.Edge);
    ASSERT_EQ(p.Sites.size(), q.Sites.size());
    ASSERT_EQ(p.Components.size(), q.Components.size());
    for (std::size_t c = 0; c < p.Components.size(); ++c) {
      const auto &x = p.Components[c], &y = q.Components[c];
      EXPECT_EQ(x.K_Number, y.K_Number);
      EXPECT_EQ(x.Set_Number, y.Set_Number);
      for (std::size_t k = 0; k < 3; ++k) {
        // Half a unit of the third decimal, the most that rounding in the SKP line can change a
        // component.
        EXPECT_NEAR(x.S[k].real(), y.S[k].real(), 5e-4f);
        EXPECT_NEAR(x.S[k].imag(), y.S[k].imag(), 5e-4f);
      }
      EXPECT_NEAR(x.Phase, y.Phase, 5e-4f);
      Expect_Near(x.Colour, y.Colour, 1e-3f, "component colour");
    }
  }
  ASSERT_EQ(a.Polyhedra.Sets.size(), b.Polyhedra.Sets.size());
  for (std::size_t i = 0; i < a.Polyhedra.Sets.size(); ++i) {
    const auto &p = a.Polyhedra.Sets[i], &q = b.Polyhedra.Sets[i];
    EXPECT_EQ(p.Label, q.Label);
    EXPECT_EQ(p.Hidden, q.Hidden);
    ASSERT_EQ(p.Polyhedra.size(), q.Polyhedra.size());
    for (std::size_t k = 0; k < p.Polyhedra.size(); ++k) {
      Expect_Near(p.Polyhedra[k].Colour, q.Polyhedra[k].Colour, 1e-3f, "polyhedron colour");
      EXPECT_EQ(p.Polyhedra[k].Centres.size(), q.Polyhedra[k].Centres.size());
      EXPECT_EQ(p.Polyhedra[k].Show_Edges, q.Polyhedra[k].Show_Edges);
      Expect_Near(p.Polyhedra[k].Edge_Colour, q.Polyhedra[k].Edge_Colour, 1e-3f, "edge colour");
      EXPECT_NEAR(p.Polyhedra[k].Edge_Width, q.Polyhedra[k].Edge_Width, 1e-3f);
    }
  }
}

TEST_F(Writer, TheLinesOfEveryBlock) {
  // The lines cover atoms and rules with and without a colour of their own, shown and hidden
  // objects, a label of ten characters, and a BOND naming Xx, which no atom bears.
  vt::Read_Viewer_Text(M(), "in.vtl",
                       "BKG 1 1 1 1\n"
                       "CELL 8.08 8.08 8.08 90 90 90 COLOR 0 0 0.5 1 MULTIPLE NODISPLAY\n"
                       "SPACEG F d -3 m\n"
                       "BOX -0.1 1.1 0 1 0 1\n"
                       "ATOM Mg Mg 0.125 0.125 0.125 RADIUS 0.7\n"
                       "ATOM O1 O 0.2624 0.2624 0.2624 COLOR 1 0 0 1 RADIUS 0.5 NODISPLAY\n"
                       "ATOM ABCDEFGHIJ Al 0.5 0.5 0.5 RADIUS 0.6\n"
                       "CONN Mg O 0 2.2 RADIUS 0.4\n"
                       "BOND ABCDEFGHIJ O1 0 2.2 RADIUS 0.3 COLOR 0 1 0 1 NODISPLAY\n"
                       "BOND ABCDEFGHIJ Xx 0 2.2 COLOR 0 1 0 1\n"
                       "POLY Mg COLOR 0 0 1 0.5\n");
  M().View.View_Quaternion = vt::Quat_From_Angle_Axis(30.0f, {0, 0, 1});
  const std::string text = Written();
  // Order and columns are both fixed here. A colour appears only where the input gave one, as for
  // O1 but not for Mg. Where a hidden object ends in NODISPLAY, a shown one ends in ten blanks, as
  // many as the word and the blank before it. The BOND to Xx has no line, and the braces of the
  // magnetic block stand even when there is nothing between them.
  const std::string expected =
      "BKG  1.000  1.000  1.000  1.000\n"
      "CELL     8.0800    8.0800    8.0800   90.0000   90.0000   90.0000 COLOR  0.000  0.000  0.500  1.000 MULTIPLE "
      "NODISPLAY\n"
      "BOX  -0.100   1.100   0.000   1.000   0.000   1.000\n"
      "ROTAX    30.000  0.00000  0.00000  1.00000\n"
      "SPACEG F d -3 m            \n"
      "ATOM Mg        Mg  0.12500  0.12500  0.12500 RADIUS 0.700          \n"
      "ATOM O1        O   0.26240  0.26240  0.26240 COLOR 1.000 0.000 0.000 1.000 RADIUS 0.500 NODISPLAY\n"
      "ATOM ABCDEFGHIJ Al  0.50000  0.50000  0.50000 RADIUS 0.600          \n"
      "CONN Mg        O          0.000 2.200 RADIUS 0.400          \n"
      "BOND ABCDEFGHIJ O1          0.000  2.200 RADIUS  0.300 COLOR 0.000 1.000 0.000 1.000 NODISPLAY\n"
      "{\n"
      "}\n"
      "POLY Mg         COLOR 0.000 0.000 1.000 0.500          \n";
  EXPECT_EQ(text, expected);
  // A label that fills its ten characters is still a word of its own when read back.
  vt::Read_Viewer_Text(M(), "w.vtl", text);
  // Three atoms and not six: a reading replaces the atoms of the model it is given.
  ASSERT_EQ(M().Atoms.Objects.size(), 3u);
  EXPECT_EQ(M().Atoms.Objects[2].Label, "ABCDEFGHIJ");
  EXPECT_EQ(M().Atoms.Objects[2].Species, "Al");
  EXPECT_FLOAT_EQ(M().Atoms.Objects[2].Position[0], 0.5f);
  ASSERT_EQ(M().Bonds.Rules.size(), 2u);
  EXPECT_EQ(M().Bonds.Rules[1].First_Name, "ABCDEFGHIJ");
  EXPECT_EQ(vt_test::Trim(M().Bonds.Rules[1].Second_Name), "O1");
}

TEST_F(Writer, ARuleWithItsOwnColourAndNoBondWritesItsOwnColour) {
  // No atom named X2 is near X1: the rule is kept with no bond group.
  vt::Read_Viewer_Text(M(), "in.vtl",
                       "CELL 5 5 5 90 90 90\nATOM X1 C 0 0 0\nATOM X2 C 0.5 0.5 0.5\n"
                       "BOND X1 X2 0 1 COLOR 0.25 0.5 0.75 1\n");
  // The atoms are half a body diagonal apart, 5 * sqrt(3) / 2 or about 4.33, far beyond the limit
  // of 1, so the rule stays with an empty group list.
  ASSERT_EQ(M().Bonds.Rules.size(), 1u);
  ASSERT_TRUE(M().Bonds.Rules[0].Groups.empty());
  // With no group to take a colour from, the writer must use the one kept in the rule. The radius
  // of 1.000 is the default, as the input line gives none.
  EXPECT_NE(Written().find("BOND X1        X2          0.000  1.000 RADIUS  1.000 COLOR 0.250 0.500 0.750 1.000"),
            std::string::npos);
}

TEST_F(Writer, MagneticBlockWithEnvelopeAndEdges) {
  vt::Read_Viewer_Text(M(), "in.vtl",
                       "CELL 4 4 4 90 90 90\n{\nLATTICE I\nK 0 0 0.25\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
                       "MATOM Mn1 Mn 1.25 0 0 SCALE 0.5 GROUP ENVELOP EDGE EDGECOL 1 0 0 RADIUS 1.5\n"
                       "SKP 1 1 1 0 0 0 -1 0 0 COLOR 0 0 1 1\n}\n");
  const std::string text = Written();
  // The atom's x of 1.25 comes out as 0.25, moved back into the cell. EDGECOL was given three
  // numbers and gains an opacity of 1.00, and ENVELOPCOL is written although the input names no
  // envelope colour. Operators are padded to 80 characters: 5 of x,y,z and 75 blanks, 9 of
  // u,v,w,0.0 and 71 blanks.
  const std::string block =
      "{\n"
      "LATTICE I\n"
      "K   0.0000  0.0000  0.2500\n"
      "SYMM x,y,z" + std::string(75, ' ') + "\n"
      "MSYM u,v,w,0.0" + std::string(71, ' ') + "\n"
      "MATOM Mn1       Mn  0.25000  0.00000  0.00000 SCALE  0.50 GROUP ENVELOP ENVELOPCOL  0.00 0.00 1.00 0.50 "
      "EDGE EDGECOL  1.00 0.00 0.00 1.00 RADIUS  1.50          \n"
      "SKP   1  1    1.000    0.000    0.000    0.000   -1.000    0.000    0.000 COLOR  0.000 0.000 1.000 1.000\n"
      "}\n";
  EXPECT_NE(text.find(block), std::string::npos) << text;
}

TEST_F(Writer, AFileBeingEditedOrAFolderThatCannotBeWrittenIsNotTouched) {
  vt::Read_Viewer_Text(M(), "in.vtl", "CELL 5 5 5 90 90 90\n");
  const fs::path p = dir_ / "kept.vtl";
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // writer is called.
  std::ofstream(p) << "ATOM A C 0 0 0\n";
  // The last argument says that the file is open in an editor. The refusal has to come before the
  // file is opened for writing, or its old content would already be gone.
  vt::Write_Result_Type r = vt::Write_Viewer_File(M(), p.string(), M().View.View_Quaternion, true);
  EXPECT_TRUE(r.Error);
  EXPECT_EQ(r.Error_Text, " The file is being edited! Please close the file before saving!");
  EXPECT_EQ(Read_All(p), "ATOM A C 0 0 0\n");
  // Neither parent folder exists. The writer is expected not to create them but to report the path
  // and the system's reason.
  const std::string missing = (dir_ / "no" / "such" / "x.vtl").string();
  r = vt::Write_Viewer_File(M(), missing, M().View.View_Quaternion);
  EXPECT_TRUE(r.Error);
  EXPECT_EQ(r.Error_Text, " The structure cannot be saved in " + missing + ":\n Error opening file: " + missing +
                              " (No such file or directory)");
}

TEST_F(Writer, ASaveRefusedForALinkToAnotherUsersFileSaysWhereItLeadsAndWhy) {
  // Only root may change a file's owner, so for other users the situation cannot be set up and the
  // test is skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  vt::Read_Viewer_Text(M(), "in.vtl", "CELL 5 5 5 90 90 90\n");
  const fs::path theirs = dir_ / "theirs.vtl", link = dir_ / "mine.vtl";
  std::ofstream(theirs) << "ATOM A C 0 0 0\n";
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  fs::create_symlink(theirs, link);
  const vt::Write_Result_Type r = vt::Write_Viewer_File(M(), link.string(), M().View.View_Quaternion);
  // Root's permissions would normally allow writing through the link, so the refusal rests on who
  // owns the target, not on a failed open.
  EXPECT_TRUE(r.Error);
  // The message names the resolved target. Using canonical here keeps the expected text right even
  // when the temporary folder is itself reached through a link.
  EXPECT_EQ(r.Error_Text, " The structure cannot be saved in " + link.string() + ":\n Refused to write file: " + link.string() +
                              " (a link to " + fs::canonical(theirs).string() + ", which belongs to another user)");
  EXPECT_EQ(Read_All(theirs), "ATOM A C 0 0 0\n");
}

// ---- Round trips ----

class Round_Trip : public Writer, public ::testing::WithParamInterface<std::string> {};

TEST_P(Round_Trip, TheModelReadBackEqualsTheOneWritten) {
  // A name is looked up in the test data first and then among the viewer's examples, the same two
  // folders that Example_Files lists.
  fs::path file = fs::path(ORVL_TEST_DATA) / "example_vtl" / GetParam();
  if (!fs::exists(file)) file = fs::path(VT_EXAMPLES_DIR) / "vantorel" / GetParam();
  vt::Quaternion q0{};
  vt::Read_Viewer_File(M(), file.string(), &q0);
  // Written takes the orientation from the model, so it must be stored there before the call or
  // the ROTAX line would not be the file's.
  M().View.View_Quaternion = q0;  // the orientation the file gives, as the viewer shows it
  Written("first.vtl");
  vt::Viewer_Type again;  // no view: nothing is compiled
  vt::Quaternion q1{};
  vt::Read_Viewer_File(again, (dir_ / "first.vtl").string(), &q1);
  Expect_Same_Model(M(), again, GetParam());
  // Magnitudes are compared because q and -q are one rotation, and the angle and axis in the text
  // may bring back either.
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(std::abs(q1[k]), std::abs(q0[k]), 1e-4f);
  // Written and read once more, the file stays the same (a group first written as its
  // operators may come back under its symbol the first time).
  ASSERT_FALSE(vt::Write_Viewer_File(again, (dir_ / "second.vtl").string(), q1).Error);
  vt::Viewer_Type third;
  vt::Quaternion q2{};
  vt::Read_Viewer_File(third, (dir_ / "second.vtl").string(), &q2);
  // Both later writes are asserted, since two files that were never written would read as two
  // empty strings and compare equal.
  ASSERT_FALSE(vt::Write_Viewer_File(third, (dir_ / "third.vtl").string(), q2).Error);
  EXPECT_EQ(Read_All(dir_ / "third.vtl"), Read_All(dir_ / "second.vtl"));
}

// Runs while gtest registers the tests, outside any test body: a missing folder throws there and
// no test gets to run.
std::vector<std::string> Example_Files() {
  std::vector<std::string> names;
  // Every entry of this folder becomes a case, whatever its extension; the second folder is
  // filtered to .vtl.
  for (const auto& e : fs::directory_iterator(fs::path(ORVL_TEST_DATA) / "example_vtl")) names.push_back(e.path().filename().string());
  // The examples of the viewer itself: bonds, polyhedra with their edges, moments.
  for (const auto& e : fs::directory_iterator(fs::path(VT_EXAMPLES_DIR) / "vantorel"))
    if (e.path().extension() == ".vtl") names.push_back(e.path().filename().string());
  // A directory is listed in no particular order; sorting keeps the order of the cases the same
  // from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Examples, Round_Trip, ::testing::ValuesIn(Example_Files()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           std::string n = i.param;
                           // Test names in gtest may hold only letters, digits and underscores, so
                           // a-b.vtl becomes a_b_vtl. They must also be unique, so two files whose
                           // names differ only in punctuation cannot both be listed.
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
