// Tests of the structure-plot file: both layouts line by line, the operators and centring
// lines of several lattices, phases without atoms and the split of labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;
using results_test::Read_File;

// Checks the structure-plot file of phase 2 in its two layouts, which Jvi = 1 and Jvi = 2 select.
// Phase() sets up the symmetry, cell and atoms, Written() then calls the writer and returns the
// lines of run2.sch, and the tests compare them with fixed text. Phase() can be called again
// within a test to replace the phase, and the next Written() replaces the file.
class Structure_Plot : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    Clear_Read_State(run.Read);
    run.Model.JOB_CODE = (dir_ / "run").string();
    run.Model.NPHASE = 2;
    run.Model.NATM(1) = 1;  // the atoms of phase 2 follow the one of phase 1
    // This label would appear in the output if the writer started at the first stored atom instead
    // of the first atom of phase 2.
    run.Model.Atom_Data_Set(1).Label = "Xx";
  }
  /// Phase 2 with its symbol, the cell 4 4 6 90 90 90 and the labelled atoms.
  void Phase(const std::string& symbol, const std::vector<std::string>& labels, std::int32_t jvi) {
    auto& d = run.Model.Phase_Data_Set(2);
    d.Name = std::string("Phase with a name that runs on past the seventy characters of the title line") + " tail";
    d.Space_Group_Symbol = symbol;
    d.Items.Jvi = Phase_Files_Of(jvi);
    // Derives the symmetry operators from the symbol; the symbol alone would leave the stored
    // group as it was.
    orvl::Set_SpaceGroup(symbol, d.Space_Group);
    run.Model.Phase_Pattern_Data(2, 1).Pattern_Cell = {4.0f, 4.0f, 6.0f, 90.0f, 90.0f, 90.0f};
    run.Model.NATM(2) = static_cast<std::int32_t>(labels.size());
    for (std::size_t k = 0; k < labels.size(); ++k) {
      // Atom 1 belongs to phase 1, so the atoms of phase 2 begin at 2.
      const std::int32_t g = 2 + static_cast<std::int32_t>(k);
      run.Model.Atom_Data_Set(g).Label = labels[k];
      // x grows by 0.1 per atom, so each atom line can be told from the others.
      run.Model.ATOM_PARAMS(g, Atom_Slot::X).Value = 0.1f * static_cast<float>(k + 1);
      run.Model.ATOM_PARAMS(g, Atom_Slot::Y).Value = 0.25f;
      run.Model.ATOM_PARAMS(g, Atom_Slot::Z).Value = 0.5f;
    }
  }
  // Needs Phase() first. The error check does not stop the test, so the lines are returned even
  // after a failed write.
  std::vector<std::string> Written() {
    WRITE_STRUCTURE_PLOT_FILE(run.Model, run.Messages, run.Read, run.Main, 1, 2);
    EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    return Lines_Of(Read_File(dir_ / "run2.sch"));
  }
};

// This text has 71 characters, so the tests cut it to 70 and the expected title ends in "titl".
const std::string Title70 = "Phase with a name that runs on past the seventy characters of the title";

TEST_F(Structure_Plot, OperatorsCentreAndBodyCentringOfTheFirstLayout) {
  Phase("I 4/m m m", {"Fe1", "O2"}, 1);
  const auto l = Written();
  const auto& g = run.Model.Phase_Data_Set(2).Space_Group;
  // The line count below includes a line for the inversion centre, which holds only for a centric
  // group.
  ASSERT_EQ(g.Centric_Code, 2);
  // Title, remark and cell; two atoms; one line per operator; inversion and body centring; then
  // BOX, ADD and END.
  ASSERT_EQ(l.size(), 3u + 2u + static_cast<std::size_t>(g.Num_Ops) + 2u + 3u);
  EXPECT_EQ(l[0], "TITL " + Title70.substr(0, 70));
  EXPECT_EQ(l[1], "Remark: I 4/m m m           ");
  EXPECT_EQ(l[2], "CELL     4.0000    4.0000    6.0000   90.0000   90.0000   90.0000");
  EXPECT_EQ(l[3], "ATOM Fe1       0.10000   0.25000   0.50000");
  EXPECT_EQ(l[4], "ATOM O2        0.20000   0.25000   0.50000");
  // The identity comes first. Each of the three groups is a translation followed by one row of the
  // rotation matrix.
  EXPECT_EQ(l[5], "SYMM     0.000000   1   0   0    0.000000   0   1   0    0.000000   0   0   1");
  const std::size_t after = 5 + static_cast<std::size_t>(g.Num_Ops);
  EXPECT_EQ(l[after], "DUPL  1-X,1-Y,1-Z");
  EXPECT_EQ(l[after + 1], "DUPL 1/2+X, 1/2+Y, 1/2+Z");
  EXPECT_EQ(l[after + 2], "BOX    0.05  0.05  0.05");
  EXPECT_EQ(l[after + 3], "ADD");
  EXPECT_EQ(l[after + 4], "END");
}

TEST_F(Structure_Plot, CentringLinesByLattice) {
  struct Case {
    std::string symbol;
    std::vector<std::string> lines;
  };
  // One line for each lattice point besides the origin: none for P, one for C or A, two for R,
  // three for F. The shorter texts are padded to the 19 characters of the longest.
  const std::vector<Case> cases{
      {"P 21 21 21", {}},
      {"C 1 2/c 1", {"DUPL 1/2+X, 1/2+Y, Z    "}},
      {"A m m 2", {"DUPL X, 1/2+Y, 1/2+Z    "}},
      {"R -3 m", {"DUPL 1/3+X, 2/3+Y, 2/3+Z", "DUPL 2/3+X, 1/3+Y, 1/3+Z"}},
      {"F m -3 m", {"DUPL X, 1/2+Y, 1/2+Z    ", "DUPL 1/2+X, Y, 1/2+Z    ", "DUPL 1/2+X, 1/2+Y, Z    "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    Phase(c.symbol, {"O1"}, 1);
    std::vector<std::string> dupl;
    // The inversion line also begins with DUPL and is left out, as only the centring is compared
    // here.
    for (const auto& line : Written())
      if (line.rfind("DUPL ", 0) == 0 && line != "DUPL  1-X,1-Y,1-Z") dupl.push_back(line);
    EXPECT_EQ(dupl, c.lines);
  }
}

TEST_F(Structure_Plot, SecondLayoutWithItsOwnLatticeLetterAndSplitLabels) {
  // The labels cover the split into letters and the rest: "Fe12" gives Fe and 12, "Cl" and "OW"
  // have no digit and get 1, and the remainder of "Ba1abc" is cut to "1a".
  Phase("I 4/m m m", {"O1", "Fe12", "Cl", "OW", "Ba1abc"}, 2);
  const auto l = Written();
  const std::vector<std::string> expected{
      "TITL " + Title70.substr(0, 70) + "   I",
      "CELL     4.0000    4.0000    6.0000   90.0000   90.0000   90.0000",
      "SPGR I 4/m m m           ",
      "FORM 4",
      "VIEW 1 0 0",
      "XYZR  -0.2 1.2 -0.2 1.2 -0.20 1.20",
      "OCTA 90 10 2.1 0.1",
      "TETR 109 10 1.7 0.36",
      "SHAD -1 ",
      "BZRR 3.25 !Put here the correct information",
      "PARA 1 1 1 1 1 1 1 3.3",
      "END",
      "O 1     0.10000   0.25000   0.50000",
      "Fe 12   0.20000   0.25000   0.50000",
      "Cl  1   0.30000   0.25000   0.50000",
      "OW  1   0.40000   0.25000   0.50000",
      "Ba 1a   0.50000   0.25000   0.50000",
  };
  EXPECT_EQ(l, expected);
  EXPECT_EQ(run.Model.Atom_Data_Set(4).Label, "Cl");  // the stored label is unchanged
}

TEST_F(Structure_Plot, PhasesWithoutAtoms) {
  Phase("P -1", {}, 1);
  auto l = Written();
  ASSERT_GE(l.size(), 4u);
  // Without atoms the first layout has one empty line where the atom lines would be, and the
  // operators follow it.
  EXPECT_EQ(l[3], "");
  EXPECT_EQ(l[4].rfind("SYMM ", 0), 0u);
  Phase("P -1", {}, 2);
  l = Written();
  // In the second layout the atoms come after END, so without them the twelve fixed lines remain.
  ASSERT_EQ(l.size(), 12u);
  EXPECT_EQ(l.back(), "END");
}

TEST_F(Structure_Plot, AFileThatCannotBeOpenedEndsTheRun) {
  Phase("P -1", {"O1"}, 1);
  run.Model.JOB_CODE = (dir_ / "missing" / "run").string();
  // Called directly, because Written() expects the write to succeed.
  WRITE_STRUCTURE_PLOT_FILE(run.Model, run.Messages, run.Read, run.Main, 1, 2);
  EXPECT_TRUE(run.Read.PCR_Error);
  EXPECT_NE(run.Read.PCR_Error_Text.find("run2.sch"), std::string::npos) << run.Read.PCR_Error_Text;
}

}  // namespace
}  // namespace ks
