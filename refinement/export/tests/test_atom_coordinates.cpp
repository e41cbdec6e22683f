// The atom-coordinate file: the unit-cell content against python3-cctbx expand_to_p1
// (pinned), the lines of the operator images and their names, the reduction into the cell,
// the vector routines, and the failures it reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/export/atom_coordinates.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {
namespace {

/// A file name of this test alone: tests run side by side in separate processes.
std::string Unique_Name(const std::string& stem, const std::string& ext = "") {
  // The test name separates the tests of one program, and the process number separates runs of the
  // same test.
  return stem + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(::getpid()) + ext;
}


// One structure of the reference table: Atoms is the input given to the writer, Sites the full
// cell content expected back. Sites is a multimap because the images of one atom share its label.
struct Reference_Cell {
  std::string Name, Group;
  std::vector<std::pair<std::string, Vector_3>> Atoms;
  std::multimap<std::string, Vector_3> Sites;
};

// Parses keyword lines into a table. Group, atom and site lines go to the structure opened last,
// so a structure line has to precede them; lines with another keyword are passed over.
std::vector<Reference_Cell> Read_Reference() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/atom_coordinates_cctbx.txt");
  EXPECT_TRUE(in.good());
  std::vector<Reference_Cell> table;
  for (std::string line; std::getline(in, line);) {
    std::istringstream w(line);
    std::string key;
    w >> key;
    if (key == "structure") {
      table.emplace_back();
      w >> table.back().Name;
    } else if (key == "group") {
      // Takes the rest of the line after the blanks, so a symbol with spaces such as "P 1 2 1"
      // stays whole.
      std::getline(w >> std::ws, table.back().Group);
    } else if (key == "atom" || key == "site") {
      std::string label;
      Vector_3 x;
      w >> label >> x[0] >> x[1] >> x[2];
      if (key == "atom") table.back().Atoms.emplace_back(label, x);
      else table.back().Sites.emplace(label, x);
    }
  }
  return table;
}

// Fixture around the shared run record: it points the job code at a folder of its own and works on
// phase 1. As the record outlives a test, TearDown puts back the fields that later tests could
// otherwise inherit.
class AtomFile : public testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();

  std::filesystem::path Dir = std::filesystem::temp_directory_path() / Unique_Name("ks_atom_coordinates_");
  void SetUp() override {
    std::filesystem::create_directories(Dir);
    // The job code carries the folder path, which is what sends the output files to Dir.
    run.Model.JOB_CODE = (Dir / "job").string();
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;  // a refined pattern, whose files the run writes
    Clear_Export_Error(run.Export);
    run.Read.PCR_Error = false;
  }
  void TearDown() override {
    std::filesystem::remove_all(Dir);
    run.Model.Phase_Data_Set(1) = Phase_Data_Type{};
    for (std::int32_t a = 1; a <= 4; ++a) run.Model.Atom_Data_Set(a) = Atom_Data_Type{};
    run.Model.NATM(1) = 0;
    run.Model.JOB_CODE.clear();
    Clear_Export_Error(run.Export);
    run.Read.PCR_Error = false;
  }
  /// Phase 1 in `group` with the atoms given, written with Jdi.
  std::vector<std::string> Write(const std::string& group, const std::vector<std::pair<std::string, Vector_3>>& atoms,
                                 std::int32_t jdi) {
    // Builds the phase from scratch, calls the writer and returns the lines of the file it left. A
    // test may call this several times, so nothing of the previous phase may remain.
    auto& pd = run.Model.Phase_Data_Set(1);
    pd = Phase_Data_Type{};
    pd.Space_Group_Symbol = group;
    // The prefix "Hall: " is six characters long; what follows it is passed on as a Hall symbol.
    if (group.rfind("Hall: ", 0) == 0)
      orvl::Set_SpaceGroup(group.substr(6), pd.Space_Group, std::nullopt, std::nullopt, "HAL");
    else
      orvl::Set_SpaceGroup(group, pd.Space_Group);
    EXPECT_FALSE(orvl::Symmetry_Error()) << group;
    // Keeps Cen at 1 or more: a centric code of 0 becomes 1, while 2 stays 2.
    pd.Items.Cen = std::max(pd.Space_Group.Centric_Code, 1);
    pd.Items.Jdi = Phase_Geometry_Of(jdi);
    run.Model.NATM(1) = static_cast<std::int32_t>(atoms.size());
    for (std::size_t m = 0; m < atoms.size(); ++m) {
      // Vector index 0 is atom 1 of the run, which matches the atoms_before of 0 passed to the
      // writer.
      const auto a = static_cast<std::int32_t>(m + 1);
      run.Model.Atom_Data_Set(a).Label = atoms[m].first;
      run.Model.Atom_Data_Set(a).Typ = "O";
      for (std::int32_t q = 1; q <= 3; ++q)
        run.Model.ATOM_PARAMS(a, q).Value = atoms[m].second[static_cast<std::size_t>(q - 1)];
    }
    WRITE_ATOM_COORD_FILE(run, 1, 0);
    // The phase number follows the job code in the file name, so phase 1 gives job1.atm. If the
    // file is not there the stream yields nothing and the result is empty.
    std::ifstream in(Dir / "job1.atm");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

TEST_F(AtomFile, UnitCellContentAgreesWithCctbx) {
  int structures = 0, sites = 0;
  for (const auto& ref : Read_Reference()) {
    const auto lines = Write(ref.Group, ref.Atoms, 2);
    // Three heading lines precede the sites, the third being the space group; the site loop
    // therefore starts at index 3.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2].substr(0, 5), "SPGR ");
    std::multimap<std::string, Vector_3> ours;
    for (std::size_t i = 3; i < lines.size(); ++i) {
      // The name fills the first eight columns, so the coordinates are read from column nine on.
      std::istringstream w(lines[i].substr(8));
      Vector_3 x;
      w >> x[0] >> x[1] >> x[2];
      // Cuts the image number off the name: "Ab_2" is filed under "Ab", the label used in the
      // reference.
      ours.emplace(lines[i].substr(0, lines[i].find('_')), x);
    }
    // The search below finds reference sites that are absent from the output; only this count
    // reveals extra ones.
    EXPECT_EQ(ours.size(), ref.Sites.size()) << ref.Name;
    for (const auto& [label, x] : ref.Sites) {
      const auto range = ours.equal_range(label);
      bool found = false;
      for (auto it = range.first; it != range.second && !found; ++it) {
        bool same = true;
        for (std::size_t k = 0; k < 3; ++k) {
          const float d = std::abs(it->second[k] - x[k]);
          // Compares modulo one cell, as 0.99999 and 0.00000 are nearly the same position: d is
          // 0.99999, but 1 - d is 0.00001 and passes the limit of 0.00002.
          same = same && std::min(d, 1.0f - d) < 2e-5f;
        }
        found = same;
      }
      EXPECT_TRUE(found) << ref.Name << " " << label << " " << x[0] << " " << x[1] << " " << x[2];
      if (found) ++sites;
    }
    ++structures;
  }
  // Fixes the number of structures, so an empty or shortened reference table cannot let the test
  // pass without comparing anything.
  EXPECT_EQ(structures, 5);
  std::printf("unit-cell sites agreeing with cctbx expand_to_p1: %d in %d structures\n", sites, structures);
}

TEST_F(AtomFile, OperatorImagesTheirNamesAndTheCompletion) {
  // x,y,z and -x,y,-z: the second image brought into the cell.
  const auto two = Write("P 1 2 1", {{"Ab", {0.25f, 0.1f, 0.25f}}}, 1);
  // Three heading lines plus one line for each of the two operators.
  ASSERT_EQ(two.size(), 5u);
  EXPECT_EQ(two[0], "TITLE  Atom coordinates of phase no:  1");
  EXPECT_EQ(two[3], "Ab_1      0.25000 0.10000 0.25000");
  // The twofold image (-0.25, 0.1, -0.25) is raised by one cell along x and z, giving 0.75 for
  // both.
  EXPECT_EQ(two[4], "Ab_2      0.75000 0.10000 0.75000");
  // Centre at the origin, reduced set x,y,z: one line, and the inverted one with |Jdi| = 2.
  EXPECT_EQ(Write("P -1", {{"Ab", {0.25f, 0.1f, 0.25f}}}, 1).size(), 4u);
  // The inversion sends y = 0.1 to -0.1, written as 0.9, and the inverted image continues the
  // numbering as Ab_2.
  const auto completed = Write("P -1", {{"Ab", {0.25f, 0.1f, 0.25f}}}, -2);
  ASSERT_EQ(completed.size(), 5u);
  EXPECT_EQ(completed[4], "Ab_2      0.75000 0.90000 0.75000");
  // A coordinate of exactly 1 and one just below 0 are written as 0.
  const auto edge = Write("P 1", {{"Ab", {1.0f, -4e-6f, 0.5f}}}, 1);
  ASSERT_EQ(edge.size(), 4u);
  EXPECT_EQ(edge[3], "Ab_1      0.00000 0.00000 0.50000");
  // Names of a six-character label: only their first eight characters are written.
  std::vector<std::pair<std::string, Vector_3>> atoms = {{"Abcdef", {0.11f, 0.23f, 0.37f}}};
  // A general position in this group has 192 images, 48 operations times 4 lattice points, enough
  // to reach three-digit image numbers.
  const auto many = Write("F m -3 m", atoms, 2);
  ASSERT_EQ(many.size(), 3u + 192u);
  EXPECT_EQ(many[3].substr(0, 9), "Abcdef_1 ");
  EXPECT_EQ(many[3 + 9].substr(0, 9), "Abcdef_1 ");  // the tenth: "Abcdef_10" cut to eight
  // The hundredth image, "Abcdef_100", is also cut after its first digit and so reads the same as
  // the first.
  EXPECT_EQ(many[3 + 99].substr(0, 9), "Abcdef_1 ");
  EXPECT_FALSE(run.Export.Export_Error);
}

TEST_F(AtomFile, MomentsOfTheImagesFollowTheMagneticMatrices) {
  // P 1 2 1, one magnetic atom of set 1: the twofold image takes the matrix and phase of
  // operator 2; a code 0 leaves the image without moment; set 0 keeps the moment unrotated.
  struct Case {
    // Set goes into the atom's Mag item, Code and Phase into the matrix entries of operator 2;
    // Second is the moment line expected for the second image.
    std::int32_t Set, Code;
    float Phase;
    std::string Second;
  };
  // The atom has real moment (1, 2, 3), imaginary part (-0.5, 0, 0) and phase 0.1. In the first
  // case -x,y,-z turns them into (-1, 2, -3) and (0.5, 0, 0), and the phase becomes 0.1 + 0.25 =
  // 0.35. A negative code reverses all the signs of that result.
  const std::vector<Case> cases = {
      {1, 3, 0.25f, "MK_P   1    -1.000    2.000   -3.000    0.500    0.000    0.000  0.35000"},   // -x,y,-z
      {1, -3, 0.0f, "MK_P   1     1.000   -2.000    3.000   -0.500    0.000    0.000  0.10000"},  // -(-x,y,-z)
      {1, 0, 0.0f, "MK_P   1     0.000    0.000    0.000    0.000    0.000    0.000  0.10000"},
      {0, 3, 0.25f, "MK_P   1     1.000    2.000    3.000   -0.500    0.000    0.000  0.10000"},
  };
  for (const auto& c : cases) {
    auto& pd = run.Model.Phase_Data_Set(1);
    pd = Phase_Data_Type{};
    pd.Space_Group_Symbol = "P 1 2 1";
    orvl::Set_SpaceGroup("P 1 2 1", pd.Space_Group);
    pd.Items.Jbt = Kind_Of(1);
    pd.Items.Jdi = Phase_Geometry_Of(-1);
    pd.Items.Cen = 1;
    pd.Items.Nvk = 1;
    // Operator 1 has code 1 in every case, so the line of the first image must stay the same while
    // operator 2 varies.
    pd.Operator_Matrices[0][0][0].I = 1;
    pd.Operator_Matrices[0][1][0].I = c.Code;
    pd.Operator_Matrices[1][1][0].R = c.Phase;
    run.Model.NATM(1) = 1;
    auto& a = run.Model.Atom_Data_Set(1);
    a.Label = "Mn";
    a.Typ = "MMN2";
    a.Items.Mag = c.Set;
    // In slot order: slots 1 to 3 are the position, 6 to 8 the real moment, 9 to 11 the imaginary
    // one and 12 the phase.
    const float par[] = {0.1f, 0.2f, 0.3f, 0.0f, 1.0f, 1.0f, 2.0f, 3.0f, -0.5f, 0.0f, 0.0f, 0.1f};
    for (std::int32_t q = 1; q <= 12; ++q) run.Model.ATOM_PARAMS(1, q).Value = par[q - 1];
    WRITE_ATOM_COORD_FILE(run, 1, 0);
    ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
    std::ifstream in(Dir / "job1.atm");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 10u) << c.Code;
    // Index 7 is the moment line of the first image and index 9 that of the second.
    EXPECT_EQ(lines[7], "MK_P   1     1.000    2.000    3.000   -0.500    0.000    0.000  0.10000") << c.Code;
    EXPECT_EQ(lines[9], c.Second) << c.Set << " " << c.Code;
  }
  // A set beyond the phase's matrices is an error naming the atom.
  run.Model.Atom_Data_Set(1).Items.Mag = 9;
  // The loop has just asserted that the error flag is clear, so a raised flag can come only from
  // this call.
  WRITE_ATOM_COORD_FILE(run, 1, 0);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("Atom Mn"), std::string::npos);
}

TEST_F(AtomFile, FailuresAreReportedAndNothingIsLeftHalfWay) {
  // The phase number is rejected before the phase is used, and the message has to quote it.
  WRITE_ATOM_COORD_FILE(run, 17, 0);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("phase 17"), std::string::npos);
  // Without this reset the flag raised here would still be set at the singular-matrix check and
  // would satisfy it by itself.
  Clear_Export_Error(run.Export);
  // A folder that does not exist: the opener's error names the file.
  run.Model.JOB_CODE = (Dir / "missing" / "job").string();
  Write("P 1", {{"Ab", {0.1f, 0.2f, 0.3f}}}, 1);
  // A failed open is reported through the error state of the read record, not through Export_Error
  // as the other two failures are.
  EXPECT_TRUE(run.Read.PCR_Error);
  EXPECT_NE(run.Read.PCR_Error_Text.find("job1.atm"), std::string::npos);
  run.Read.PCR_Error = false;
  run.Model.JOB_CODE = (Dir / "job").string();
  // A conical phase with a singular cell transformation.
  auto& pd = run.Model.Phase_Data_Set(1);
  pd.Items.Jbt = Kind_Of(5);
  pd.Items.Jdi = Phase_Geometry_Of(1);
  // The second row is twice the first, so the determinant is zero and the matrix has no inverse.
  pd.Cell_Transformation = {{{1, 0, 0}, {2, 0, 0}, {0, 0, 1}}};
  run.Model.NATM(1) = 1;
  WRITE_ATOM_COORD_FILE(run, 1, 0);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("singular"), std::string::npos);
  // The earlier calls wrote no job1.atm in this folder either, so its absence shows that the
  // singular matrix stopped the writer without leaving a file.
  EXPECT_FALSE(std::filesystem::exists(Dir / "job1.atm"));
}

TEST(AtomCoordinateRoutines, VectorsAndTheReductionIntoTheCell) {
  Vector_3 v;
  // Length 2 with both direction angles at 90 degrees in a right-angled cell points along b.
  SPHERICAL_TO_CELL(2.0f, 90.0f, 90.0f, 90.0f, v);
  EXPECT_NEAR(v[0], 0.0f, 1e-6f);
  EXPECT_NEAR(v[1], 2.0f, 1e-6f);
  EXPECT_NEAR(v[2], 0.0f, 1e-6f);
  // With the first angle at 0 the vector lies along a, whatever the cell angle in the last
  // argument; 120 must not change the result.
  SPHERICAL_TO_CELL(1.0f, 0.0f, 90.0f, 120.0f, v);
  EXPECT_NEAR(v[0], 1.0f, 1e-6f);
  // Orthonormal-to-crystal matrix of a cubic cell of edge 4: components along the axes.
  const Matrix_3 A{{{0.25f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.25f}}};
  // Length 3 along c is 0.75 as a fraction of the edge, and times the edge of 4 it is 3 again: the
  // components are lengths along the axes, not fractions.
  SPHERICAL_TO_CRYST(3.0f, 0.0f, 0.0f, A, {4, 4, 4}, v);
  EXPECT_NEAR(v[2], 3.0f, 1e-6f);
  Vector_3 out;
  // The rotation gives (-0.25, 0.1, -0.25) and the translation is added afterwards. The third
  // component stays at -0.25, so this routine does not bring the result into the cell.
  APPLY_OPERATOR({{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0.25f, 0.1f, 0.25f}, out, {0.5f, 0.5f, 0}, 1);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[1], 0.6f);
  EXPECT_FLOAT_EQ(out[2], -0.25f);
  Vector_3 w{1.5f, 1.0f, 0.0f};
  // The origin is subtracted before the matrix acts: (1.5, 1, 0) - (0.5, 0, 0) = (1, 1, 0), which
  // the exchange of the first two axes leaves as it is. Multiplying first would give (0.5, 1.5,
  // 0). The vector is replaced in place.
  TRANSFORM_TO_FRAME({{{0, 1, 0}, {1, 0, 0}, {0, 0, 2}}}, {0.5f, 0, 0}, w);
  EXPECT_FLOAT_EQ(w[0], 1.0f);
  EXPECT_FLOAT_EQ(w[1], 1.0f);
  EXPECT_FLOAT_EQ(w[2], 0.0f);
  // Shift is the whole number of cells added to X: 2.3 needs -2 to become 0.3, and -0.25 needs 1
  // to become 0.75.
  struct Case {
    float X, Expected;
    std::int32_t Shift;
  };
  // Values within 5e-6 of a cell edge count as being on it. So -5e-6 becomes 0 with no shift
  // instead of nearly 1, and 0.999995 becomes 0 with shift -1.
  for (const Case c : {Case{-0.25f, 0.75f, 1}, Case{1.0f, 0.0f, -1}, Case{-5e-6f, 0.0f, 0}, Case{2.3f, 0.3f, -2},
                       Case{0.999995f, 0.0f, -1}, Case{0.0f, 0.0f, 0}}) {
    std::int32_t shift = 0;
    // The call inside this check fills shift, so the check of the shift has to come after it.
    EXPECT_NEAR(Reduce_Into_Cell(c.X, shift), c.Expected, 1e-6f) << c.X;
    EXPECT_EQ(shift, c.Shift) << c.X;
  }
}

}  // namespace
}  // namespace ks
