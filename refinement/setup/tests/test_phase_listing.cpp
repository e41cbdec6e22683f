// test_phase_listing.cpp
// The phase listing of the run set-up: banner and pattern lines, atom table, site
// multiplicities, cell content, density and ATZ (against cctbx and pymatgen values in
// tests/data/phase_listing_reference.txt, made by tools/phase_listing_checks/generate.py),
// the symmetry listing with the reference operations of m-3m and 6/mmm, and the site
// symmetry of atoms on the symmetry file (against cctbx's site point groups).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/setup/phase_listing.hpp"
#include "run_setup_fixture.hpp"
#include "setup_test_support.hpp"

namespace ks {
namespace {

using testing_support::Setup_Test;

// Checks the phase part of the run listing by building a small phase in the shared run record,
// calling one of the listing routines and comparing the text it wrote, or the values it stored,
// with fixed lines or reference data. Phase fills in group, cell, reduced operators and atoms; a
// test then sets the items it is about, since Phase resets them, and reads the output back through
// Listing or Lines_Of. The listing, the summary on unit 8 and the symmetry file on unit 3 are
// separate outputs, reopened whenever a loop needs an empty one. One reference text file serves
// several tests, whose readers pick out their lines by the leading tag.
struct Atom_In {
  std::string label, typ;
  float x, y, z, occ;
  std::int32_t nt = 0;
};

/// Lines of a file of the test folder.
std::vector<std::string> Lines_Of(const std::string& text) {
  // Blank lines are kept as empty strings, which the exact comparisons rely on. A final newline
  // adds no extra element: "a\n\nb\n" gives three lines.
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

/// The number after `key` on the first line holding it (NaN when absent).
double Number_After(const std::vector<std::string>& lines, const std::string& key) {
  // The first matching line wins, so a key must be specific enough. Parsing skips leading blanks
  // and stops after the number; a key followed by no number throws. The NaN for a missing key
  // makes a following EXPECT_NEAR fail, so absence cannot pass as a value.
  for (const auto& l : lines) {
    const auto p = l.find(key);
    if (p != std::string::npos) return std::stod(l.substr(p + key.size()));
  }
  return std::nan("");
}

// Gives each test a fresh listing and summary and puts the run switches it may change back to
// zero, before and after, because the run record outlives the test.
class Phase_Listing : public Setup_Test {
 protected:
  void SetUp() override {
    Prepare(100, 100, 1);
    orvl::Set_Chem_Info();
    run.Model.RUN_ITEMS.Sym = 0;
    run.Model.RUN_ITEMS.Aut = false;
    run.Messages.SEQ_MODE = 0;
    Open_Listing();
    orvl::Open_Unit(8, (dir / "summary.txt").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  }
  void TearDown() override {
    run.Messages.SEQ_MODE = 0;
    run.Model.RUN_ITEMS.Sym = 0;
    run.Model.RUN_ITEMS.Aut = false;
    // The base class comes last, after the switches have been put back.
    Setup_Test::TearDown();
  }

  /// Phase `phase` with group `symbol`, cell and atoms; atoms follow those of earlier phases.
  void Phase(std::int32_t phase, const std::string& symbol, std::array<float, 6> cell, const std::vector<Atom_In>& atoms,
             std::int32_t jbt = 0) {
    // Builds a phase as if it had been read from the control file. Phases must be set in ascending
    // order, because the atoms of this one are placed after the counts already stored for the
    // lower ones. Items are reset first, so anything a caller wants in them has to be assigned
    // after this call.
    Phase_Data_Type& pd = run.Model.Phase_Data_Set(phase);
    pd.Items = Phase_Items_Type{};
    pd.Items.Jbt = Kind_Of(jbt);
    pd.Space_Group_Symbol = symbol;
    orvl::Set_SpaceGroup(symbol, pd.Space_Group);
    orvl::Set_Cell_Metrics({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, pd.Cell, "A");
    // The reduced operator table as the control-file reader keeps it: reference index and
    // translation of each operator of the reduced set.
    const orvl::Space_Group_Type& g = pd.Space_Group;
    const bool hex = g.Hexagonal_Axes;
    std::int32_t kept = 0;
    // Dividing by the number of lattice points leaves out the copies made by centring; the maximum
    // guards against a group whose lattice count is still zero. For P 63/m m c the loop covers the
    // 24 operators of the general position.
    for (std::int32_t j = 1; j <= g.Multiplicity / std::max(g.Num_Lattice, 1); ++j) {
      std::int32_t ind = 0;
      // The search range is 1 to 24 in the cubic table and 25 to 36 in the hexagonal one. A
      // negative index stands for the entry multiplied by -1.
      orvl::Rotation_Indices_In_Reference(g.Sym_Ops[static_cast<std::size_t>(j - 1)].Rotation, hex ? 25 : 1,
                                          hex ? 36 : 24, ind);
      // With a centre of symmetry of this kind the negative partners follow from the positive
      // ones, so just one of each pair is kept.
      if (g.Centric_Code == 2 && ind < 0) continue;
      pd.Operator_Items[0][static_cast<std::size_t>(kept)].I = ind;
      // The components of one translation lie N_EQ apart: the z part of the second operator is at
      // 1 + 2 * N_EQ, the element that the hexagonal listing test sets by hand.
      for (std::size_t m = 0; m < 3; ++m)
        pd.Operator_Vectors[static_cast<std::size_t>(kept) + N_EQ * m].R = g.Sym_Ops[static_cast<std::size_t>(j - 1)].Translation[m];
      ++kept;
    }
    pd.Items.Nsym = kept;
    run.Model.NATM(phase) = static_cast<std::int32_t>(atoms.size());
    std::int32_t off = 0;
    // Atoms of all phases share one numbering from 1. If phase 1 has none, the first atom of phase
    // 2 is atom 1.
    for (std::int32_t k = 1; k < phase; ++k) off += run.Model.NATM(k);
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      const std::int32_t a = off + static_cast<std::int32_t>(i) + 1;
      run.Model.Atom_Data_Set(a) = Atom_Data_Type{};
      run.Model.Atom_Data_Set(a).Label = atoms[i].label;
      run.Model.Atom_Data_Set(a).Typ = atoms[i].typ;
      run.Model.Atom_Data_Set(a).Items.N_t = atoms[i].nt;
      // Clearing every slot removes values and codes left by an earlier test; resetting the atom's
      // own record does not touch this separate array.
      for (std::int32_t s = 1; s <= NAT_P; ++s) run.Model.ATOM_PARAMS(a, s) = Param_Slot_Type{0.0f, 0.0f, 0};
      run.Model.ATOM_PARAMS(a, Atom_Slot::X).Value = atoms[i].x;
      run.Model.ATOM_PARAMS(a, Atom_Slot::Y).Value = atoms[i].y;
      run.Model.ATOM_PARAMS(a, Atom_Slot::Z).Value = atoms[i].z;
      run.Model.ATOM_PARAMS(a, Atom_Slot::Occ).Value = atoms[i].occ;
    }
  }
  std::vector<std::string> Listing() { return Lines_Of(Read("listing.txt")); }
};

// ---------------------------------------------------------------------------
// Cell content against cctbx and pymatgen
// ---------------------------------------------------------------------------

struct Content_Case {
  // A structure whose name is the key to its line in the reference file.
  std::string name, symbol;
  std::array<float, 6> cell;
  std::vector<Atom_In> atoms;
};

const std::vector<Content_Case>& Content_Cases() {
  // Occupations are given as m/M, site over general multiplicity. PbSO4 has 4/8 = 0.5 on the
  // mirror; Ti and Sn share 2/16 = 0.125 as 0.1 and 0.025; MgO is entered at twice 4/192 = 1/48;
  // oxygen in corundum has 0.4 instead of 18/36 = 0.5, which makes it partially occupied. Other
  // tests pick entries 1 and 3 by position, so the order has to stay.
  static const std::vector<Content_Case> cases = {
      {"pbso4", "P n m a", {8.478f, 5.397f, 6.958f, 90, 90, 90},
       {{"Pb", "Pb", 0.1880f, 0.25f, 0.1670f, 0.5f}, {"S", "S", 0.0650f, 0.25f, 0.6840f, 0.5f},
        {"O1", "O", 0.9080f, 0.25f, 0.5950f, 0.5f}, {"O2", "O", 0.1930f, 0.25f, 0.5430f, 0.5f},
        {"O3", "O", 0.0810f, 0.0270f, 0.8090f, 1.0f}}},
      {"rutile_mixed", "P 42/m n m", {4.594f, 4.594f, 2.959f, 90, 90, 90},
       {{"Ti", "Ti", 0, 0, 0, 0.1f}, {"Sn", "Sn", 0, 0, 0, 0.025f}, {"O", "O", 0.305f, 0.305f, 0, 0.25f}}},
      {"mgo_double", "F m -3 m", {4.212f, 4.212f, 4.212f, 90, 90, 90},
       {{"Mg", "Mg", 0, 0, 0, 2.0f / 48}, {"O", "O", 0.5f, 0.5f, 0.5f, 2.0f / 48}}},
      {"magnesium", "P 63/m m c", {3.209f, 3.209f, 5.211f, 90, 90, 120},
       {{"Mg", "Mg", 1.0f / 3, 2.0f / 3, 0.25f, 1.0f / 12}}},
      {"corundum_partial", "R -3 c", {4.759f, 4.759f, 12.991f, 90, 90, 120},
       {{"Al", "Al", 0, 0, 0.3523f, 1.0f / 3}, {"O", "O", 0.3064f, 0, 0.25f, 0.4f}}},
  };
  return cases;
}

// Expected values for one structure; mult and content run parallel to its list of atoms.
struct Content_Reference {
  double scale, density_cctbx, density_pymatgen, mass;
  std::vector<std::int32_t> mult;
  std::vector<double> content;
};

std::map<std::string, Content_Reference> Read_Content_References() {
  std::map<std::string, Content_Reference> refs;
  // A file that cannot be opened yields an empty map, which the size check in the test turns into
  // a failure.
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/phase_listing_reference.txt");
  for (std::string l; std::getline(in, l);) {
    std::istringstream s(l);
    std::string tag, name;
    s >> tag;
    if (tag != "CONTENT") continue;
    Content_Reference r;
    s >> name >> r.scale >> r.density_cctbx >> r.density_pymatgen >> r.mass;
    // After the four fixed numbers come pairs of multiplicity and content, one per atom; the loop
    // ends when the line runs out.
    for (std::int32_t m; s >> m;) {
      double c;
      s >> c;
      r.mult.push_back(m);
      r.content.push_back(c);
    }
    refs[name] = r;
  }
  return refs;
}

TEST_F(Phase_Listing, CellContentDensityAndAtzAgreeWithCctbxAndPymatgen) {
  const auto refs = Read_Content_References();
  // Equal sizes catch a structure added on one side alone; a name that differs makes the lookup
  // below throw.
  ASSERT_EQ(refs.size(), Content_Cases().size());
  for (const auto& c : Content_Cases()) {
    SCOPED_TRACE(c.name);
    Open_Listing();
    Phase(1, c.symbol, c.cell, c.atoms);
    const Content_Reference& r = refs.at(c.name);
    // The call does more than write: it stores the site multiplicities, the occupation scale and
    // ATZ in the model, and these are what the first checks read.
    WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
    const auto lines = Listing();
    for (std::size_t i = 0; i < c.atoms.size(); ++i)
      EXPECT_EQ(run.Model.Atom_Data_Set(static_cast<std::int32_t>(i) + 1).Items.Site_Mult, r.mult[i])
          << c.atoms[i].label;
    // For mgo_double the given 2/48 over m/M = 1/48 is a scale of 2, so the expected ATZ below is
    // four times the cell mass.
    EXPECT_NEAR(run.Model.Phase_Data_Set(1).Items.Occ_Ref, r.scale, 1e-5 * r.scale);
    // ATZ not given: the cell mass times the square of the first-site scale.
    EXPECT_NEAR(run.Model.Phase_Data_Set(1).Items.ATZ, r.scale * r.scale * r.mass, 2e-4 * r.scale * r.scale * r.mass);
    const double d = Number_After(lines, " => The density (volumic mass) of the compound is: ");
    EXPECT_NEAR(d, r.density_cctbx, 2e-4 * r.density_cctbx);
    EXPECT_NEAR(d, r.density_pymatgen, 2e-4 * r.density_pymatgen);
    // The content statement: m times the normalised occupation of each atom, in order.
    std::string content;
    // The statement can wrap over several lines, so lines are joined from the one after the
    // heading up to the next that starts a new " => " item.
    for (std::size_t k = 0; k + 1 < lines.size(); ++k)
      if (lines[k] == " => The chemical content of the unit cell is: ")
        for (std::size_t j = k + 1; j < lines.size() && lines[j].rfind(" => ", 0) != 0; ++j) content += lines[j];
    std::istringstream s(content);
    for (std::size_t i = 0; i < c.atoms.size(); ++i) {
      double v;
      std::string typ, plus;
      ASSERT_TRUE(s >> v >> typ) << content;
      EXPECT_NEAR(v, r.content[i], 2e-4) << c.atoms[i].label;
      EXPECT_EQ(typ, c.atoms[i].typ);
      // A plus sign stands between two atoms and none after the last, so it is consumed for all
      // but that one.
      if (i + 1 < c.atoms.size()) s >> plus;
    }
  }
}

TEST_F(Phase_Listing, OccupationSentenceFollowsTheMeanOccupation) {
  struct Case {
    std::string name, line;
  };
  // In PbSO4 every occupation equals m/M, in mgo_double every one is twice that, and in corundum
  // the ratios 1 and 0.8 differ, so no common factor exists.
  const std::vector<Case> cases = {
      {"pbso4", "    The given occupation factors have been obtained mutiplying m/M by    1.00000"},
      {"mgo_double", "    The given occupation factors have been obtained mutiplying m/M by    2.00000"},
      {"corundum_partial", "    The phase contains sites partially occupied"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    for (const auto& c : Content_Cases())
      if (c.name == k.name) Phase(1, c.symbol, c.cell, c.atoms);
    Open_Listing();
    WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
    const auto lines = Listing();
    EXPECT_EQ(test::Count_Containing(lines, k.line), 1);
    // The two sentences exclude each other: their counts must add up to one whichever was
    // expected.
    EXPECT_EQ(test::Count_Containing(lines, "mutiplying") + test::Count_Containing(lines, "partially occupied"), 1);
  }
}

TEST_F(Phase_Listing, GivenAtzIsKeptFromTwoOutsideTheSequentialMode) {
  struct Case {
    float atz;
    std::int32_t seq;
    bool kept;
  };
  // Entry 3 is magnesium: two atoms of 24.305 in the cell and a scale of 1 give the calculated ATZ
  // of 48.61.
  const auto& mg = Content_Cases()[3];
  // The value 2.0 itself is kept and 1.5 is replaced; with the sequential mode set even 250 is
  // recalculated.
  for (const Case c : {Case{1.5f, 0, false}, Case{2.0f, 0, true}, Case{250.0f, 0, true}, Case{250.0f, 1, false}}) {
    SCOPED_TRACE(c.atz);
    Phase(1, mg.symbol, mg.cell, mg.atoms);
    // Has to follow Phase, which resets the items and with them ATZ.
    run.Model.Phase_Data_Set(1).Items.ATZ = c.atz;
    run.Messages.SEQ_MODE = c.seq;
    Open_Listing();
    WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
    const auto lines = Listing();
    if (c.kept) {
      EXPECT_FLOAT_EQ(run.Model.Phase_Data_Set(1).Items.ATZ, c.atz);
      // A kept value does not suppress the calculated one, which is still listed for comparison.
      EXPECT_NEAR(Number_After(lines, " the program has calculated: "), 48.61, 0.02);
      EXPECT_EQ(test::Count_Containing(lines, "    The value of ATZ given in the input PCR file will be used"), 1);
    } else {
      EXPECT_NEAR(run.Model.Phase_Data_Set(1).Items.ATZ, 48.61, 0.02);
      EXPECT_NEAR(Number_After(lines, " => The suggested value of ATZ is"), 48.61, 0.02);
      EXPECT_EQ(test::Count_Containing(lines, "ouput to the PCR/NEW file"), 1);
    }
  }
}

TEST_F(Phase_Listing, ElementSymbolAndWeightFollowTheAtomKind) {
  struct Case {
    std::string label, typ;
    std::int32_t nt;
    float ff2;
    std::string symbol;
    double mass;  // atomic masses of O, Fe, Ni
  };
  // Kind 0 takes the element from the type text and drops the charge, as in O2-. Type texts such
  // as MFE3 and MULT name no element, and the label supplies it. For kind 4 the coefficient scales
  // the mass when the type is an element, 0.5 * 58.70 = 29.35, but not for MULT. An unknown symbol
  // is listed with mass 0. Symbols are upper case and padded to two characters.
  const std::vector<Case> cases = {
      {"O1", "O2-", 0, 0, "O ", 15.9994}, {"Fe1", "Fe3+", 0, 0, "FE", 55.847},
      {"Fe1", "MFE3", 1, 0, "FE", 55.847}, {"Ni1", "MULT", 4, 0.5f, "NI", 58.70},
      {"Ni1", "NI", 4, 0.5f, "NI", 0.5 * 58.70}, {"Xq", "Xq", 0, 0, "XQ", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typ + " " + std::to_string(c.nt));
    Phase(1, "P 1", {5, 5, 5, 90, 90, 90}, {{c.label, c.typ, 0.1f, 0.2f, 0.3f, 1.0f, c.nt}});
    // Set after Phase, which clears every parameter slot of the atom.
    run.Model.ATOM_PARAMS(1, Atom_Slot::Form_Factor + 2).Value = c.ff2;
    Open_Listing();
    WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
    const auto lines = Listing();
    const std::string key = ",  Chemical element: " + c.symbol + "  Atomic Mass: ";
    // Exactly one match is demanded first, since the number is then taken from the first line
    // found.
    ASSERT_EQ(test::Count_Containing(lines, key), 1);
    EXPECT_NEAR(Number_After(lines, key), c.mass, 0.02);
  }
}

TEST_F(Phase_Listing, PhaseWithoutAtomsListsNoContentAndLeavesTheNextPhaseAlone) {
  run.Model.NPHASE = 2;
  Phase(1, "P m -3 m", {4, 4, 4, 90, 90, 90}, {});
  Phase(2, "P m -3 m", {4, 4, 4, 90, 90, 90}, {{"Cs", "Cs", 0, 0, 0, 1.0f / 48}});
  run.Model.Phase_Data_Set(1).Items.ATZ = 0.0f;
  WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
  const auto lines = Listing();
  EXPECT_EQ(test::Count_Containing(lines, "FIRST GIVEN SITE"), 0);
  EXPECT_EQ(test::Count_Containing(lines, "density"), 0);
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.ATZ, 0.0f);
  // Phase 1 has no atoms, so atom 1 belongs to phase 2. Its multiplicity staying 0 shows that
  // listing phase 1 did not reach into its neighbour's atoms.
  EXPECT_EQ(run.Model.Atom_Data_Set(1).Items.Site_Mult, 0);
}

// With |Jdi| = 2 the multiple-cell matrix comes after the atom table, before the content.
TEST_F(Phase_Listing, MultipleCellMatrixPrecedesTheCellContent) {
  Phase(1, "P m -3 m", {4, 4, 4, 90, 90, 90}, {{"Cs", "Cs", 0, 0, 0, 1.0f / 48}});
  run.Model.Phase_Data_Set(1).Items.Jdi = Phase_Geometry_Of(2);
  run.Model.Phase_Data_Set(1).Cell_Transformation = {{{2, 0, 0}, {0, 2, 0}, {0, 0, 1}}};
  WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
  const auto lines = Listing();
  // The line count serves as the mark for "not found", as no index can equal it. Once a position
  // is set, later matches are ignored.
  std::size_t matrix = lines.size(), content = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (matrix == lines.size() && lines[i].find("Transformation Matrix for Multiple Cell") != std::string::npos) matrix = i;
    if (content == lines.size() && lines[i].find("density") != std::string::npos) content = i;
  }
  ASSERT_LT(matrix, lines.size());
  ASSERT_LT(content, lines.size());
  EXPECT_LT(matrix, content);
  // The first matrix row stands two lines below the heading: three elements, then a fourth column
  // that is zero here.
  EXPECT_EQ(lines[matrix + 2], "     2.0     0.0     0.0     0.00000");
  // Restored by hand because the geometry sits in the shared model.
  run.Model.Phase_Data_Set(1).Items.Jdi = Phase_Geometry_Of(0);
}

TEST_F(Phase_Listing, EmptyFirstSiteLeavesTheContentFinite) {
  // The first site normally sets the scale for the others, so an occupation of zero there must not
  // become a divisor.
  Phase(1, "P m -3 m", {4, 4, 4, 90, 90, 90},
        {{"Cs", "Cs", 0, 0, 0, 0.0f}, {"Cl", "Cl", 0.5f, 0.5f, 0.5f, 1.0f / 48}});
  WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
  const auto lines = Listing();
  const double d = Number_After(lines, " => The density (volumic mass) of the compound is: ");
  EXPECT_TRUE(std::isfinite(d));
  // Cl has m/M = 1/48, so one atom of mass 35.453 sits in a cell of 4^3 = 64 cubic angstroms,
  // which gives a density of about 0.920.
  EXPECT_NEAR(d, 35.453 * 1.66058 / 64.0, 1e-3);
  EXPECT_TRUE(std::isfinite(run.Model.Phase_Data_Set(1).Items.ATZ));
}

TEST_F(Phase_Listing, ProfileMatchingPhaseHasNoContentBlockNorAtomTableWithoutAtoms) {
  // Kind 2 comes without atoms and kind 3 with one, and neither may produce the parameter table or
  // the content block; the symmetry information is still expected once.
  for (std::int32_t jbt : {2, 3}) {
    Phase(1, "P m -3 m", {4, 4, 4, 90, 90, 90}, jbt == 2 ? std::vector<Atom_In>{} :
                                                           std::vector<Atom_In>{{"Cs", "Cs", 0, 0, 0, 1.0f / 48}},
          jbt);
    Open_Listing();
    WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
    const auto lines = Listing();
    EXPECT_EQ(test::Count_Containing(lines, " => Initial parameters ==>"), 0) << jbt;
    EXPECT_EQ(test::Count_Containing(lines, "FIRST GIVEN SITE"), 0) << jbt;
    EXPECT_EQ(test::Count_Containing(lines, " => Symmetry information on space group: P m -3 m"), 1) << jbt;
  }
}

TEST_F(Phase_Listing, MagneticTableHeadingAndSecondLinePrefixFollowTheJob) {
  struct Case {
    std::int32_t jbt, isy, hel;
    std::string heading, prefix;  // heading: its second line, empty for none
  };
  // The sign and size of the phase kind, the symmetry input and the helix model together choose
  // the heading, and the prefix varies with them. Kind 15 has no heading of this form, yet its
  // atoms still get a second line.
  const std::vector<Case> cases = {
      {1, -2, 0, " Atom    Ntyp   R-Mag          x         y         z         B      occ.       C1        C2        C3 ", "       "},
      {1, 0, 0, " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Mxr       Myr       Mzr", " Imm-> "},
      {-1, 0, 2, " Atom    Ntyp   R-Mag          x         y         z         B      occ.       Mr        Mi        Chi", "       "},
      {-1, 0, 0, " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Momr     Phir     Thetr", " Imm-> "},
      {5, 0, 0, " Atom   Ntyp   R-Mag          x         y         z         B      occ.       Mom     Theta     Phase  ", "P9-15->"},
      {15, 0, 0, "", " Imm-> "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jbt);
    Phase(1, "P 1", {5, 5, 5, 90, 90, 90}, {{"Fe1", "MFE3", 0.1f, 0.2f, 0.3f, 1.0f}, {"Fe2", "MFE3", 0.5f, 0.5f, 0.5f, 1.0f}},
          c.jbt);
    // The numeric codes are cast directly so that the table can use the numbers of the input, and
    // they are set after Phase because it resets the items.
    run.Model.Phase_Data_Set(1).Items.Isy = static_cast<Symmetry_Input>(c.isy);
    run.Model.Phase_Data_Set(1).Items.Hel = static_cast<Helix_Model>(c.hel);
    // Parameter 12 is the magnetic phase; a nonzero value on the second atom makes its place at
    // the end of the line visible.
    run.Model.ATOM_PARAMS(2, Atom_Slot::MagPh).Value = 0.25f;  // the magnetic phase is listed last on the second line
    Open_Listing();
    WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
    const auto lines = Listing();
    EXPECT_EQ(test::Count_Containing(lines, " R-Mag "), c.heading.empty() ? 0 : 1);
    if (!c.heading.empty()) {
      EXPECT_EQ(test::Count_Containing(lines, c.heading), 1);
    }
    // The second line of each atom: the prefix, then parameters 9, 10, 11, 13, 14, 15, 12.
    std::vector<std::string> second;
    // Second lines are recognised by shape: a prefix of 7 characters, 21 blanks and seven numbers
    // of 10 columns, 98 characters in all. Changing a field width in the listing means changing
    // these numbers too.
    for (const auto& l : lines)
      if (l.size() == 28 + 70 && l.substr(0, 28) == c.prefix + std::string(21, ' ')) second.push_back(l);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].substr(second[1].size() - 10), "   0.25000");
    EXPECT_EQ(run.Model.Atom_Data_Set(1).Items.Site_Mult, 1);
  }
}

TEST_F(Phase_Listing, RigidBodyAndModulatedTablesListTheirParameterGroups) {
  // Rigid body (Jbt = 4): P1-P8 and P9-P16 with their codes; the site-symmetry blocks are
  // not written for it even with Sym = 1.
  run.Model.RUN_ITEMS.Sym = 1;
  orvl::Open_Unit(3, (dir / "run.sym").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  Phase(1, "P 1", {5, 5, 5, 90, 90, 90}, {{"C1", "C", 0.1f, 0.2f, 0.3f, 1.0f}}, 4);
  // Each slot holds its own index, so the printed row shows directly whether the parameters come
  // in order.
  for (std::int32_t k = 9; k <= 16; ++k) run.Model.ATOM_PARAMS(1, k).Value = static_cast<float>(k);
  WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
  auto lines = Listing();
  EXPECT_EQ(test::Count_Containing(lines, " => The meaning of the following list of 15 (Pi,i=1,15) atomic parameters"), 1);
  EXPECT_EQ(test::Count_Containing(lines, " P9--> " + std::string(25, ' ') +
                                              "   9.00000  10.00000  11.00000  12.00000  13.00000  14.00000  15.00000  16.00000"),
            1);
  // One line of codes belongs to P1-P8 and one to P9-P16.
  EXPECT_EQ(test::Count_Containing(lines, "Codes: "), 2);
  EXPECT_EQ(test::Count_Containing(Lines_Of(Read("run.sym")), "  -> Information on Atom: "), 0);
  // Modulated (|Jbt| = 7): an atom of kind 2 has only the average betas after its codes.
  Phase(1, "P 1", {5, 5, 5, 90, 90, 90}, {{"C1", "C", 0.1f, 0.2f, 0.3f, 1.0f, 2}}, 7);
  // Phase has just reset the items, so the superspace switch has to be set again for the modulated
  // case.
  run.Model.Phase_Data_Set(1).Items.Superspace = 1;
  run.Model.Atom_Data_Set(1).Items.Mag = 2;
  Open_Listing();
  WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
  lines = Listing();
  EXPECT_EQ(test::Count_Containing(lines, " Atom    Ntyp  Max_Qcoeff "), 1);
  EXPECT_EQ(test::Count_Containing(lines, " Beta_0(i,j):"), 1);
  EXPECT_EQ(test::Count_Containing(lines, "MagM0-Moment:"), 0);
  EXPECT_EQ(test::Count_Containing(lines, "FIRST GIVEN SITE"), 0);
  // Its symmetry: the average space group and the report of its superspace group.
  run.Model.Phase_Data_Set(1).Items.Magnetic_Group = -1;
  // The database path does not exist on purpose: the group must come from the keywords alone, here
  // the identity and the inversion acting on four coordinates.
  Set_SSG_From_Keywords("/nonexistent/Databases", {"DIMD 1", "GENR x1,x2,x3,x4,+1", "GENR -x1,-x2,-x3,-x4,+1"},
                        run.Model.Phase_Data_Set(1).Superspace_Group.Group);
  Open_Listing();
  WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
  lines = Listing();
  EXPECT_EQ(test::Count_Containing(lines, "    AVERAGE SPACE GROUP WITH OPERATORS GIVEN IN MODULATED PHASE"), 1);
  EXPECT_EQ(test::Count_Containing(lines, "    SUPERSPACE GROUP OF THE MODULATED PHASE"), 1);
  EXPECT_EQ(test::Count_Containing(lines, "Information on SuperSpace Group: "), 1);
}

TEST_F(Phase_Listing, FormFactorAtomsListTheirCoefficientsAndDensityModel) {
  Phase(1, "P 1", {5, 5, 5, 90, 90, 90}, {{"Cu1", "QUAD", 0.0f, 0.0f, 0.0f, 1.0f, 5}}, 0);
  // Slot 19 is the first number on a form-factor line; the line check below finds 0.90000 directly
  // after the label.
  run.Model.ATOM_PARAMS(1, 19).Value = 0.9f;
  WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
  const auto lines = Listing();
  EXPECT_EQ(test::Count_Containing(lines, "                 Betas: "), 1);
  EXPECT_EQ(test::Count_Containing(lines, "                 Formf:    0.90000"), 1);
  EXPECT_EQ(test::Count_Containing(lines, "                 Formf: "), 2);
  EXPECT_EQ(test::Count_Containing(lines, "   Scattering density from a d-orbital (l=2) "), 1);
}

TEST_F(Phase_Listing, CovalentRadiusComesFromTheTypeOrTheLabel) {
  struct Case {
    std::int32_t jbt, nt;
    std::string label, typ;
    float radius;
  };
  // Radii of the library's element table: O 0.73, Fe 1.17; 1.4 for an unknown symbol.
  const std::vector<Case> cases = {{0, 0, "Fe1", "O", 0.73f}, {0, 1, "Fe1", "O", 1.17f}, {0, 0, "Q1", "Qq", 1.4f},
                                   {2, 0, "Fe1", "O", 0.0f}};
  for (const auto& c : cases) {
    Phase(1, "P 1", {5, 5, 5, 90, 90, 90}, {{c.label, c.typ, 0.1f, 0.2f, 0.3f, 1.0f, c.nt}}, c.jbt);
    float expected = c.radius;
    // For known elements the expected radius is fetched from the library, so the literals in the
    // cases just mark which rows need a lookup. The values 0 and 1.4 are not table entries and are
    // compared as given.
    if (c.radius != 0.0f && c.radius != 1.4f) orvl::Get_Covalent_Radius(c.nt == 1 ? "Fe" : "O", expected);
    WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
    EXPECT_FLOAT_EQ(run.Model.Atom_Data_Set(1).Items.Cov_Radius, expected) << c.label << " " << c.nt;
  }
}

// ---------------------------------------------------------------------------
// Banner and the phase in each pattern
// ---------------------------------------------------------------------------

TEST_F(Phase_Listing, OutputFileNoteFollowsJvi) {
  struct Case {
    std::int32_t more, jvi;
    std::string note;
  };
  // The note needs More set and a file kind that has a text; kind 3 has none, and More = 0
  // silences kind 1.
  const std::vector<Case> cases = {
      {1, 1, " => Schakal File (*.sch) is output for phase:  1"},
      {1, 2, " => STRUPLO File (*.sch) is output for phase:  1"},
      {1, -12, " => Clusters of overlapped reflections is output for phase:  1"},
      {1, 3, ""}, {0, 1, ""},
  };
  for (const auto& c : cases) {
    run.Model.Phase_Data_Set(1).Items.More = c.more;
    run.Model.Phase_Data_Set(1).Items.Jvi = Phase_Files_Of(c.jvi);
    run.Model.Phase_Data_Set(1).Name = "Lead sulphate";
    Open_Listing();
    // Reopening with Replace empties the summary, so the size checks see the output of this case
    // alone.
    orvl::Open_Unit(8, (dir / "summary.txt").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    WRITE_PHASE_BANNER(run.Model, 1);
    const auto lines = Listing();
    const auto summary = Lines_Of(Read("summary.txt"));
    // The banner is a rule, the phase line and another rule. A note makes a fourth line and is
    // repeated in the summary as its sole line.
    ASSERT_EQ(lines.size(), c.note.empty() ? 3u : 4u) << c.jvi;
    EXPECT_EQ(lines[0], " " + std::string(80, '-'));
    EXPECT_EQ(lines[1], " => Phase  No.  1      Lead sulphate");
    if (!c.note.empty()) {
      EXPECT_EQ(lines[3], c.note);
      ASSERT_EQ(summary.size(), 1u);
      EXPECT_EQ(summary[0], c.note);
    } else {
      EXPECT_TRUE(summary.empty());
    }
  }
}

TEST_F(Phase_Listing, PatternLinesShowDifferentJobProfileAndOrientation) {
  struct Case {
    std::int32_t job, jtyp, npr_pattern, npr_phase;
    std::vector<std::string> expected;
  };
  const std::string po = " => Preferred orientation vector:   0.0000  0.0000  1.0000";
  const std::string model = " => Crystal Structure Refinement";
  // Job and profile are mentioned just where the phase differs from its pattern. Phase job 1 in a
  // pattern of job 0 adds the neutron line; phase job 2 in a pattern of job 1 reports the
  // difference without it. Shape 7 against 5 adds the profile line.
  const std::vector<Case> cases = {
      {0, 0, 5, 5, {" =>-------> Pattern#  1", model, po}},
      {0, 1, 5, 5,
       {" =>-------> Pattern#  1", " => Different job for phase:   1", "    Neutron diffraction data", model, po}},
      {1, 2, 5, 5, {" =>-------> Pattern#  1", " => Different job for phase:   1", model, po}},
      {0, 0, 5, 7,
       {" =>-------> Pattern#  1", model, " => The  7th profile function was selected for phase no.   1", po}},
  };
  // The phase's own kind and its data kind in the pattern start from their defaults: an
  // earlier test of this program may have left a profile-matching or intensity phase.
  run.Model.Phase_Data_Set(1).Items = Phase_Items_Type{};
  run.Model.Phase_Pattern_Data(1, 1).Items = {};
  for (const auto& c : cases) {
    run.Model.Pattern_Data_Set(1).Items.Job = static_cast<Data_Job>(c.job);
    run.Model.Pattern_Data_Set(1).Items.Npr = Shape_Of(c.npr_pattern);
    run.Model.Phase_Pattern_Data(1, 1).Items.Jtyp = static_cast<ks::Data_Job>(c.jtyp);
    run.Model.Phase_Pattern_Data(1, 1).Items.Npr = Shape_Of(c.npr_phase);
    run.Model.Phase_Pattern_Data(1, 1).PO_Axis[0] = {0, 0, 1, 0};
    Open_Listing();
    WRITE_PHASE_IN_PATTERN(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Main, 1, 1);
    // The full listing is compared, so an unexpected extra line fails as much as a missing one.
    EXPECT_EQ(Listing(), c.expected) << c.jtyp << " " << c.npr_phase;
  }
}

TEST_F(Phase_Listing, MagneticDomainsAreListedWithOneOrTwoPopulations) {
  for (bool chiral : {false, true}) {
    run.Model.Phase_Data_Set(1).Items.Magdom_Set = 1;
    Magdom_Record_Type& d = run.Model.MAGDOM_PARAMS(1);
    // Clears the record left by the first pass of the loop, so the rotation of domain 1 is zero
    // again.
    d = Magdom_Record_Type{};
    d.N_Domains = 2;
    d.Chiral = chiral;
    d.Rotation[1] = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    // The first index of the populations is the chirality, the second the domain. Domain 2
    // therefore shows 0.4 alone or, with chirality, 0.4 and 0.5; the second code was never set and
    // prints as 0.00.
    d.Population[0] = {0.6f, 0.4f};
    d.Population[1] = {0.5f, 0.5f};
    d.Code[0] = {11.0f, -11.0f};
    run.Model.Pattern_Data_Set(1).Items.Job = Data_Job::Neutrons;
    run.Model.Phase_Pattern_Data(1, 1).Items.Jtyp = ks::Data_Job::Neutrons;
    Open_Listing();
    orvl::Open_Unit(8, (dir / "summary.txt").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    LIST_PHASE_PATTERN_HEADER(run.Model, run.Messages, run.Read, run.Main, 1, 1);
    const auto lines = Listing();
    const auto summary = Lines_Of(Read("summary.txt"));
    EXPECT_EQ(summary.back(), " => Magnetic Domains read for phase:  1");
    EXPECT_EQ(test::Count_Containing(lines, "    Chirality domains are included for this phase"), chiral ? 1 : 0);
    if (chiral) {
      EXPECT_EQ(test::Count_Containing(lines, "      Matrix of Magnetic Domain #:  2 -> Populations:   0.4000  0.5000  Codes:  -11.00    0.00"), 1);
    } else {
      EXPECT_EQ(test::Count_Containing(lines, "      Matrix of Magnetic Domain #:  2 -> Population:   0.4000  Code:  -11.00"), 1);
    }
    EXPECT_EQ(test::Count_Containing(lines, std::string(20, ' ') + "  -1   0   0"), 1);
    EXPECT_EQ(test::Count_Containing(lines, std::string(20, ' ') + "   0   0   1"), 1);
    // Domain 1 kept its zero matrix, which accounts for exactly three rows of zeros.
    EXPECT_EQ(test::Count_Containing(lines, std::string(20, ' ') + "   0   0   0"), 3);
  }
}

// ---------------------------------------------------------------------------
// Structural-model texts and layered structures
// ---------------------------------------------------------------------------

TEST_F(Phase_Listing, StructuralModelTextsFollowTheDataAndTheJob) {
  struct Case {
    std::int32_t jbt, irf, layer;
    std::vector<std::string> listing, summary;
  };
  const std::string ii = " => Integrated intensities or Flipping Ratios as observations for phase:  1";
  const std::string pf = "    Partial Structure Factors, Fp=A+iB, read from file";
  const std::string lc = " => Layered structure along c: z-coordinates in Angstroms trasformed to fractional ";
  // The texts depend on the phase kind, on the kind of reflection list and on the layer axis. A
  // list of 4 or -4 announces integrated intensities, and -4 also the partial structure factors.
  // Kind 2 gets no refinement line. The summary repeats the texts with the phase number added.
  const std::vector<Case> cases = {
      {0, 0, 0, {" => Crystal Structure Refinement"}, {" => Crystal Structure Refinement for phase:  1"}},
      {0, 4, 0, {ii, " => Crystal Structure Refinement"}, {ii, " => Crystal Structure Refinement for phase:  1"}},
      {2, -4, 0, {ii, pf}, {ii, pf}},
      {2, 0, 3, {lc}, {lc + "for phase:  1"}},
      {0, 0, 1,
       {" => Crystal Structure Refinement",
        " => Layered structure along a: x-coordinates in Angstroms trasformed to fractional "},
       {" => Crystal Structure Refinement for phase:  1",
        " => Layered structure along a: x-coordinates in Angstroms trasformed to fractional for phase:  1"}},
      {-4, 0, 0,
       {" => Structural model: Rigid-Body refinement", " ==>  Rigid Body constraints for phase   1",
        "==>   General Rigid-Body-constraints/TLS Subroutine for Rietveld Refinements   <=="},
       {" => Rigid-Body refinement for phase:  1"}},
      {6, 0, 0, {" => Structural model: Refinement in terms of amplitudes of symmetry modes"},
       {" => Structural model: Refinement in terms of amplitudes of symmetry modes for phase:  1"}},
      // The structural and magnetic modes and the magnetic jobs follow with their model banners.
      {-6, 0, 0,
       {" => Structural & Magnetic model: Refinement in terms of amplitudes of structural/magnetic symmetry modes"},
       {" => Structural & Magnetic model: Refinement in terms of amplitudes of structural/magnetic symmetry modes for "
        "phase: 1"}},
      {1, 0, 0, {" => Magnetic Structure Refinement"}, {" => Magnetic Structure Refinement for phase: 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.jbt) + " " + std::to_string(c.irf) + " " + std::to_string(c.layer));
    run.Model.Phase_Data_Set(1).Items = Phase_Items_Type{};
    run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(c.jbt);
    run.Model.Phase_Data_Set(1).Items.Layer_Type = c.layer;
    // Starts from a value other than the one that integrated intensities force, so that both the
    // change and its absence show.
    run.Model.Phase_Data_Set(1).Items.Str = Size_Strain::Laue_Strain;
    run.Model.Phase_Pattern_Data(1, 1).Items = {};
    run.Model.Phase_Pattern_Data(1, 1).Items.Irf = static_cast<Reflection_List>(c.irf);
    Open_Listing();
    orvl::Open_Unit(8, (dir / "summary.txt").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    LIST_STRUCTURAL_MODEL(run.Model, 1, 1);
    auto lines = Listing();
    // The rigid-body block ends with the credit and manual lines.
    if (Model_Of(Kind_Of(c.jbt)) == Phase_Kind::Rigid_Body) {
      ASSERT_EQ(lines.size(), 6u);
      EXPECT_EQ(lines[4], "                 See Kestrane Manual for more informations");
      EXPECT_EQ(lines[5], "                 =========================================");
      lines.resize(3);
    }
    EXPECT_EQ(lines, c.listing);
    EXPECT_EQ(Lines_Of(Read("summary.txt")), c.summary);
    // Integrated intensities as observations leave the phase free of strain.
    EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.Str, std::abs(c.irf) == 4 ? Size_Strain::Models : Size_Strain::Laue_Strain);
  }
}

TEST(Orthonormal_Frame, GivesARightHandedFrameOrFlagsDegenerateVectors) {
  orvl::Real_Vector_3 u{2.0f, 0.0f, 0.0f}, v{1.0f, 3.0f, 0.0f}, w{};
  // Starting from -1 proves that success is written as 0 and not merely left alone.
  std::int32_t ierr = -1;
  // Works in place: u is normalised, v loses its part along u, and w completes the frame. Here v =
  // (1, 3, 0) loses (1, 0, 0) and becomes (0, 1, 0).
  ORTHONORMAL_FRAME(u, v, w, ierr);
  EXPECT_EQ(ierr, 0);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(u[i], (std::array<float, 3>{1, 0, 0})[i], 1e-6f);
    EXPECT_NEAR(v[i], (std::array<float, 3>{0, 1, 0})[i], 1e-6f);
    EXPECT_NEAR(w[i], (std::array<float, 3>{0, 0, 1})[i], 1e-6f);
  }
  // A skew pair: unit, orthogonal, and w = u x v.
  u = {1.0f, 1.0f, 0.0f}, v = {0.0f, 1.0f, 1.0f};
  // Checked by properties instead of literals; the frame is about (0.707, 0.707, 0), (-0.408,
  // 0.408, 0.816) and (0.577, -0.577, 0.577).
  ORTHONORMAL_FRAME(u, v, w, ierr);
  EXPECT_EQ(ierr, 0);
  const auto dot = [](const orvl::Real_Vector_3& a, const orvl::Real_Vector_3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  };
  EXPECT_NEAR(dot(u, u), 1.0f, 1e-6f);
  EXPECT_NEAR(dot(v, v), 1.0f, 1e-6f);
  EXPECT_NEAR(dot(u, v), 0.0f, 1e-6f);
  const orvl::Real_Vector_3 x = orvl::Cross_ProductR(u, v);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(x[i], w[i], 1e-6f);
  // Parallel vectors, or a null u.
  u = {0.0f, 0.0f, 3.0f}, v = {0.0f, 0.0f, -1.0f};
  ORTHONORMAL_FRAME(u, v, w, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_NEAR(u[2], 1.0f, 1e-6f);  // normalised before the test of u x v
  u = {0.0f, 0.0f, 0.0f};
  // A null u is flagged by itself, whatever v holds after the previous call.
  ORTHONORMAL_FRAME(u, v, w, ierr);
  EXPECT_EQ(ierr, 1);
}

// The texts come in each pattern between the job lines and the magnetic domains.
TEST_F(Phase_Listing, StructuralModelComesAfterTheJobLinesOfEachPattern) {
  run.Model.Phase_Data_Set(1).Items = Phase_Items_Type{};
  run.Model.Phase_Data_Set(1).Items.Layer_Type = 3;
  run.Model.Phase_Pattern_Data(1, 1).Items = {};
  // X-rays in the pattern against neutrons in the phase force the job lines, which gives the
  // structural texts something to follow.
  run.Model.Pattern_Data_Set(1).Items.Job = Data_Job::X_Rays;
  run.Model.Phase_Pattern_Data(1, 1).Items.Jtyp = ks::Data_Job::Neutrons;
  Open_Listing();
  LIST_PHASE_PATTERN_HEADER(run.Model, run.Messages, run.Read, run.Main, 1, 1);
  EXPECT_EQ(Listing(), (std::vector<std::string>{" =>-------> Pattern#  1", " => Different job for phase:   1",
                                                 "    Neutron diffraction data", " => Crystal Structure Refinement",
                                                 " => Layered structure along c: z-coordinates in Angstroms trasformed "
                                                 "to fractional "}));
}

// Along its stacking axis a layered phase is read in angstroms and refined in fractions of
// the cell edge: the conversion is made once, by the phase listing, whatever the job; a
// rigid-body phase converts only the origins of its bodies, held by the atoms numbered 1.
TEST_F(Phase_Listing, LayeredCoordinatesBecomeFractionsOfTheCellEdge) {
  struct Case {
    std::int32_t jbt, axis;
    std::string label;
    std::int32_t slot;
    float given, converted;
  };
  const std::vector<Case> cases = {
      {0, 3, "O1", Atom_Slot::Z, 5.0f, 0.25f},    // c = 20
      {0, 1, "O1", Atom_Slot::X, 2.5f, 0.5f},     // a = 5
      {1, 2, "Fe1", Atom_Slot::Y, 4.0f, 0.4f},    // b = 10, magnetic
      {2, 3, "O1", Atom_Slot::Z, 10.0f, 0.5f},    // profile matching with atoms
      {5, 3, "Fe1", Atom_Slot::Z, 15.0f, 0.75f},  // conical magnetic, no content block
      {4, 3, "C1", 14, 5.0f, 0.25f},              // rigid body: Z0 of body 1
      {4, 3, "Fe1", 14, 5.0f, 0.25f},
      {4, 3, "C2", 14, 5.0f, 5.0f},
      {4, 3, "C1", Atom_Slot::Z, 5.0f, 5.0f},
      {0, 0, "O1", Atom_Slot::Z, 0.3f, 0.3f},     // not layered
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.jbt) + " " + c.label + " " + std::to_string(c.slot));
    // The three edges differ, so dividing by the wrong one shows: 5 angstroms along c give 5 / 20
    // = 0.25, while b would give 0.5.
    Phase(1, "P 1", {5, 10, 20, 90, 90, 90}, {{c.label, "O", 0.1f, 0.1f, 0.1f, 1.0f}}, c.jbt);
    // The axis is set after Phase has reset the items; 1, 2 and 3 stand for a, b and c.
    run.Model.Phase_Data_Set(1).Items.Layer_Type = c.axis;
    run.Model.ATOM_PARAMS(1, c.slot).Value = c.given;
    Open_Listing();
    WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
    EXPECT_NEAR(run.Model.ATOM_PARAMS(1, c.slot).Value, c.converted, 1e-6f);
  }
}

// The content block works on the converted coordinates: an atom 5 angstroms up the c axis
// of 20 angstroms lies on a general position of P -1 (taken as a fraction, 5 would put it on
// the inversion centre at the origin).
TEST_F(Phase_Listing, CellContentOfALayeredPhaseUsesTheFractions) {
  Phase(1, "P -1", {4, 4, 20, 90, 90, 90}, {{"Fe", "Fe", 0, 0, 5.0f, 1.0f}});
  run.Model.Phase_Data_Set(1).Items.Layer_Type = 3;
  WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Z).Value, 0.25f);
  // A quarter of the way up c lies off the inversion centres, so the multiplicity is 2; with m/M =
  // 2/2 = 1 the cell holds two Fe atoms.
  EXPECT_EQ(run.Model.Atom_Data_Set(1).Items.Site_Mult, 2);
  EXPECT_EQ(test::Count_Containing(Listing(), "   2.0000 Fe  "), 1);
}

// ---------------------------------------------------------------------------
// Soft constraints
// ---------------------------------------------------------------------------

/// A phase with two distance, one angle and one moment constraint.
void Constraint_Phase() {
  ks::Run_Type& run = ks::test::Test_Run();
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  // The writer goes by these counts and not by the contents of the arrays, so they must match the
  // number of entries filled in below.
  d.Items.Dis = 2;
  d.Items.Ang = 1;
  d.Items.Mom = 1;
  d.Soft_Distance[0] = {{"Fe1", "O2"}, 1, {0.0f, 0.0f, 0.0f}, 2.01f, 0.005f, {}};
  d.Soft_Distance[1] = {{"Fe1", "O2"}, -25, {1.0f, -0.5f, 0.25f}, 1.95f, 0.02f, {}};
  // An angle carries two operators, one for the second atom and one for the third; the first atom
  // is taken as given.
  d.Soft_Angle[0] = {{"O1", "Fe1", "O2"}, {-1, 36}, {{{0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 0.0f}}}, 90.5f, 0.5f, {}};
  d.Soft_Moment[0] = {"Fe1", 4.25f, 0.1f};
}

TEST_F(Phase_Listing, SoftConstraintsAreListedInFullAndInBrief) {
  // The reset has to come before Constraint_Phase, or it would wipe the counts that function
  // stores in the items.
  run.Model.Phase_Data_Set(1).Items = Phase_Items_Type{};
  Constraint_Phase();
  WRITE_PHASE_CONSTRAINTS(run.Model, 1);
  const std::vector<std::string> listing = {
      "",
      " => Constraints on distances for phase  1",
      "",
      "    Distance between Fe1 and O2 is   2.01000 with standard error:   0.00500",
      " -> The following operation will be applied to the second atom:",
      "    ITnum  Rotation part       Associated Translation",
      "     ( 1) ( x, y, z) + {  0.0000  0.0000  0.0000}",
      "    Distance between Fe1 and O2 is   1.95000 with standard error:   0.02000",
      " -> The following operation will be applied to the second atom:",
      "    ITnum  Rotation part       Associated Translation",
      "     (13) (-x  ,  -y,-z) + {  1.0000 -0.5000  0.2500}",
      "",
      " => Constraints on angles for phase  1",
      "",
      "    Angle between atoms O1, Fe1 and O2 is  90.50000 with standard error:   0.50000",
      " -> The following operation will be applied to the second and third atoms:",
      "    ITnum  Rotation part       Associated Translation",
      "     (25) (-x,-y,-z) + {  0.0000  0.0000  1.0000}",
      "     (12) ( x  , x-y,-z) + {  0.5000  0.5000  0.0000}",
      " => Constraints on magnetic moments for phase  1",
      "    Moment of Fe1 is   4.250 with standard error:   0.10000",
      "",
  };
  EXPECT_EQ(Listing(), listing);
  // The summary drops the blank separators and the operator lines and refers to the output file
  // for them. The moment lines have no operators and appear in full.
  const std::vector<std::string> summary = {
      " => Constraints on distances for phase  1",
      "    Distance between Fe1 and O2 is   2.01000 with standard error:   0.00500",
      "    Distance between Fe1 and O2 is   1.95000 with standard error:   0.02000",
      "    (See output file *.OUT for symmetry details)",
      " => Constraints on angles for phase  1",
      "    Angle between atoms O1, Fe1 and O2 is  90.50000 with standard error:   0.50000",
      "    (See output file *.OUT for symmetry details)",
      " => Constraints on magnetic moments for phase  1",
      "    Moment of Fe1 is   4.250 with standard error:   0.10000",
      "",
  };
  EXPECT_EQ(Lines_Of(Read("summary.txt")), summary);
}

TEST_F(Phase_Listing, ConstraintOperatorCodesSelectTheCubicOrHexagonalEntry) {
  struct Case {
    std::int32_t code;
    std::string line;
  };
  // Codes up to 24 name a cubic entry and 25 to 36 a hexagonal one. The sign selects the inverted
  // partner: -1 gives 1 + 24 = 25, while 36 gives 36 - 24 = 12 and -36 gives 12 + 12 = 24.
  const std::vector<Case> cases = {
      {1, "     ( 1) ( x, y, z) + {"},       {-1, "     (25) (-x,-y,-z) + {"},
      {24, "     (24) (-z,-y,-x) + {"},      {-24, "     (48) ( z, y, x) + {"},
      {25, "     ( 1) ( x  ,   y, z) + {"},  {-25, "     (13) (-x  ,  -y,-z) + {"},
      {36, "     (12) ( x  , x-y,-z) + {"},  {-36, "     (24) (-x  ,-x+y, z) + {"},
  };
  for (const auto& c : cases) {
    run.Model.Phase_Data_Set(1).Items = Phase_Items_Type{};
    run.Model.Phase_Data_Set(1).Items.Dis = 1;
    run.Model.Phase_Data_Set(1).Soft_Distance[0] = {{"A", "B"}, c.code, {}, 1.0f, 0.1f, {}};
    Open_Listing();
    WRITE_PHASE_CONSTRAINTS(run.Model, 1);
    const auto lines = Listing();
    // One distance takes seven lines: blank, heading, blank, distance, two lines introducing the
    // operator, and the operator itself at index 6.
    ASSERT_EQ(lines.size(), 7u) << c.code;
    EXPECT_EQ(lines[6].substr(0, c.line.size()), c.line) << c.code;
  }
}

TEST_F(Phase_Listing, EachKindOfConstraintIsListedOnItsOwn) {
  struct Case {
    std::int32_t dis, ang, mom;
    std::vector<std::string> heads;
  };
  const std::vector<Case> cases = {
      {0, 1, 0, {" => Constraints on angles for phase  1"}},
      {0, 0, 1, {" => Constraints on magnetic moments for phase  1"}},
      {1, 0, 0, {" => Constraints on distances for phase  1"}},
      {0, 0, 0, {}},
  };
  for (const auto& c : cases) {
    run.Model.Phase_Data_Set(1).Items = Phase_Items_Type{};
    // Fills every kind first and then overrides the counts, so entries without a count are present
    // in the arrays and must be ignored.
    Constraint_Phase();
    run.Model.Phase_Data_Set(1).Items.Dis = c.dis;
    run.Model.Phase_Data_Set(1).Items.Ang = c.ang;
    run.Model.Phase_Data_Set(1).Items.Mom = c.mom;
    Open_Listing();
    orvl::Open_Unit(8, (dir / "summary.txt").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    WRITE_PHASE_CONSTRAINTS(run.Model, 1);
    const auto lines = Listing(), summary = Lines_Of(Read("summary.txt"));
    std::vector<std::string> heads;
    for (const auto& l : lines)
      if (l.rfind(" => Constraints on ", 0) == 0) heads.push_back(l);
    EXPECT_EQ(heads, c.heads) << c.dis << c.ang << c.mom;
    // A moment constraint alone reads the same in both listings.
    if (c.mom == 1) {
      EXPECT_EQ(lines, summary);
    }
  }
}

// ---------------------------------------------------------------------------
// Symmetry listing and the reference operations
// ---------------------------------------------------------------------------

TEST_F(Phase_Listing, SymmetryListingOfAHexagonalGroupUsesTheSixFoldTable) {
  Phase(1, "P 63/m m c", {3.2f, 3.2f, 5.2f, 90, 90, 120}, {});
  // The reduced operator table the control-file reader keeps: reference index and translation.
  Phase_Data_Type& pd = run.Model.Phase_Data_Set(1);
  // Replaces the operators that Phase derived by two, which keeps the expected listing short.
  pd.Items.Nsym = 2;
  pd.Operator_Items[0][0].I = 25;
  pd.Operator_Items[0][1].I = 28;  // the two-fold along z
  // Element 1 + 2 * N_EQ is the z translation of the second operator, printed as 0.5000 in its
  // line.
  pd.Operator_Vectors[1 + 2 * N_EQ].R = 0.5f;
  LIST_PHASE_SYMMETRY(run.Model, run.Messages, 1, 7);
  const auto lines = Listing();
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], " => Symmetry information on space group: P 63/m m c");
  EXPECT_EQ(lines[1], " -> The multiplicity of the general position is:  24");
  EXPECT_EQ(lines[3], " -> Lattice type  P: { 000 }");
  EXPECT_EQ(lines[5], "  No.  IT   Symmetry symbol    Rotation part     Associated Translation");
  EXPECT_EQ(lines[6], "   1: ( 1)   1            --> ( Dx   ,    Dy, Dz) + {  0.0000  0.0000  0.0000}");
  // Index 28 is shown as entry 4, since the hexagonal table starts at 25.
  EXPECT_EQ(lines[7], "   2: ( 4)   2 ( 0, 0, z) --> (-Dx   ,   -Dy, Dz) + {  0.0000  0.0000  0.5000}");
  // Laue class and centring come from the group itself and are stored as a side effect of the
  // listing.
  EXPECT_EQ(Code_Number(pd.Items.Laue), orvl::Laue_Class_Number("6/mmm"));
  EXPECT_EQ(pd.Items.Cen, 2);
}

TEST_F(Phase_Listing, OperatorsReadFromFileWithHexagonalIndexBelow25AreNotListed) {
  Phase_Data_Type& pd = run.Model.Phase_Data_Set(1);
  pd.Items.Isy = Symmetry_Input::Operators;
  pd.Items.Laue = Laue_Class::Hexagonal_High;
  pd.Items.Cen = 1;
  pd.Items.Nsym = 2;
  // A hexagonal class has no operator with an index below 25, so this one is passed over. The
  // other is still numbered 2, because the number follows the position in the table: 26 - 12 = 14
  // is its entry.
  pd.Operator_Items[0][0].I = 24;
  pd.Operator_Items[0][1].I = -26;  // -1 times the three-fold: entry 14
  LIST_PHASE_SYMMETRY(run.Model, run.Messages, 1, 7);
  const auto lines = Listing();
  EXPECT_EQ(lines[3], " -> The structure is treated as non-centrosymmetric");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5].substr(0, 28), "   2: (14) -3+ ( 0, 0, z) --");
}

TEST_F(Phase_Listing, IllegalSpaceGroupEndsTheRun) {
  run.Model.Phase_Data_Set(1).Items = Phase_Items_Type{};
  run.Model.Phase_Data_Set(1).Space_Group_Symbol = "Q 9 9";
  // Leaves the phase with a reset group, so there is no valid symmetry to list whatever the symbol
  // says.
  orvl::Reset_Space_Group(run.Model.Phase_Data_Set(1).Space_Group);
  EXPECT_TRUE(test::Stops([&] { LIST_PHASE_SYMMETRY(run.Model, run.Messages, 1, 7); }));
}

struct Reference_Row {
  // Rotation type such as 3+ or m, and the axis as three integers separated by commas, or a dash
  // where there is none.
  std::string type, axis;
};

std::map<std::string, std::vector<Reference_Row>> Read_Reference_Operations() {
  std::map<std::string, std::vector<Reference_Row>> rows;
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/phase_listing_reference.txt");
  for (std::string l; std::getline(in, l);) {
    std::istringstream s(l);
    std::string tag;
    int k;
    Reference_Row r;
    s >> tag;
    if (tag != "CUBIC" && tag != "HEX") continue;
    // The running number is read but not used: rows are appended in file order, so the file must
    // list the operations in the order of the library's tables.
    s >> k >> r.type >> r.axis;
    rows[tag].push_back(r);
  }
  return rows;
}

/// Direction of an axis text "( x,-x, 0)" or "( x,2x, 0)" (letters x, y, z stand for one
/// free coordinate).
std::array<int, 3> Direction(const std::string& text) {
  // Turns the text into integers: "( x,-x, 0)" gives (1, -1, 0) and "( x,2x, 0)" gives (1, 2, 0).
  // Length does not matter, as the caller tests just for parallel axes and their sense.
  std::array<int, 3> d{};
  std::string body = text.substr(text.find('(') + 1);
  body = body.substr(0, body.find(')'));
  std::istringstream s(body);
  std::string c;
  for (int k = 0; k < 3 && std::getline(s, c, ','); ++k) {
    c.erase(std::remove(c.begin(), c.end(), ' '), c.end());
    const int sign = c.find('-') != std::string::npos ? -1 : 1;
    const int factor = c.find('2') != std::string::npos ? 2 : 1;
    // A component without a letter is constant along the line and contributes 0 to the direction.
    d[static_cast<std::size_t>(k)] = c.find_first_of("xyz") != std::string::npos ? sign * factor : 0;
  }
  return d;
}

TEST(Reference_Operations, SymbolsOfTheCubicAndHexagonalHolohedriesAgreeWithCctbx) {
  const auto rows = Read_Reference_Operations();
  ASSERT_EQ(rows.at("CUBIC").size(), 48u);
  ASSERT_EQ(rows.at("HEX").size(), 24u);
  int agreed = 0;
  for (int e = 1; e <= 72; ++e) {
    // Entries 1 to 48 are the cubic operations and 49 to 72 the hexagonal ones; the symbols share
    // one table, while the Jones texts have one table each.
    const bool hex = e > 48;
    const Reference_Row& r = hex ? rows.at("HEX")[static_cast<std::size_t>(e - 49)] : rows.at("CUBIC")[static_cast<std::size_t>(e - 1)];
    const std::string symbol(orvl::Ref_Element_Symbols[static_cast<std::size_t>(e - 1)]);
    SCOPED_TRACE(std::to_string(e) + " " + symbol);
    std::istringstream s(symbol);
    std::string type;
    s >> type;
    // The rotation of the entry's Jones text has the type cctbx gives to IT's operator.
    const std::string jones = hex ? std::string(orvl::Ref_Jones_Hex[static_cast<std::size_t>(e - 49)])
                                  : std::string(orvl::Ref_Jones_Cubic[static_cast<std::size_t>(e - 1)]);
    // Drops the enclosing brackets, and the next line the blanks, to get the plain x,y,z form that
    // the parser is given.
    std::string xyz = jones.substr(1, jones.size() - 2);
    xyz.erase(std::remove(xyz.begin(), xyz.end(), ' '), xyz.end());
    orvl::Int_Matrix_3x3 R{};
    orvl::Read_Sym_Op_Text(xyz, 1, R);
    const int rt = orvl::Rotation_Type(R);
    // The search for the sense starts at position 1 so that the minus of an inversion axis
    // survives: "-3+" becomes "-3" and "3-" becomes "3".
    const std::string cctbx_base = r.type.substr(0, r.type.find_first_of("+-", 1));
    // A rotation type of -2 is a mirror, which the reference writes as m.
    EXPECT_EQ(rt == -2 ? std::string("m") : std::to_string(rt), cctbx_base);
    // Operations without an axis, such as the identity, are compared by type alone.
    if (r.axis == "-") {
      EXPECT_EQ(type, r.type);
      ++agreed;
      continue;
    }
    std::array<int, 3> ev{};
    std::sscanf(r.axis.c_str(), "%d,%d,%d", &ev[0], &ev[1], &ev[2]);
    const std::array<int, 3> dir = Direction(symbol);
    if (type == "m") {
      EXPECT_EQ(r.type, "m");
      // Every point of the plane is fixed by the mirror; cctbx's axis is reversed by it.
      for (int k = 0; k < 3; ++k) EXPECT_EQ(R[k][0] * ev[0] + R[k][1] * ev[1] + R[k][2] * ev[2], -ev[k]);
      ++agreed;
      continue;
    }
    // Parallel axes; the sense flips when the axis is reversed.
    const int dot = dir[0] * ev[0] + dir[1] * ev[1] + dir[2] * ev[2];
    const std::array<int, 3> cross{dir[1] * ev[2] - dir[2] * ev[1], dir[2] * ev[0] - dir[0] * ev[2],
                                   dir[0] * ev[1] - dir[1] * ev[0]};
    EXPECT_EQ(cross, (std::array<int, 3>{0, 0, 0}));
    std::string expected = r.type;
    // A turn 3+ seen from the other end of its axis is 3-, so the expected sense is flipped. Types
    // without a sense, such as 2, stay as they are.
    if (dot < 0 && (expected.back() == '+' || expected.back() == '-'))
      expected.back() = expected.back() == '+' ? '-' : '+';
    EXPECT_EQ(type, expected);
    if (type == expected && cross == std::array<int, 3>{0, 0, 0}) ++agreed;
  }
  EXPECT_EQ(agreed, 72);
}

// ---------------------------------------------------------------------------
// Site symmetry on the symmetry file
// ---------------------------------------------------------------------------

struct Site_Reference {
  // One atomic position with its multiplicity, the order of its site group and the types of the
  // operators that leave it in place.
  std::string symbol;
  std::array<float, 3> x;
  std::int32_t mult, order;
  std::vector<std::string> types;
};

std::vector<Site_Reference> Read_Sites() {
  std::vector<Site_Reference> v;
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/phase_listing_reference.txt");
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("SITE ", 0) != 0) continue;
    Site_Reference r;
    // Bars separate the fields because the group symbol itself contains blanks; the symbol starts
    // after the five characters of the tag.
    const auto b1 = l.find('|'), b2 = l.find('|', b1 + 1);
    r.symbol = l.substr(5, b1 - 5);
    std::istringstream p(l.substr(b1 + 1, b2 - b1 - 1));
    p >> r.x[0] >> r.x[1] >> r.x[2];
    std::istringstream q(l.substr(b2 + 1));
    std::string pg;
    // The point-group name is read just to step over it; the operator types fill the rest of the
    // line.
    q >> r.mult >> r.order >> pg;
    for (std::string t; q >> t;) r.types.push_back(t);
    v.push_back(r);
  }
  return v;
}

TEST_F(Phase_Listing, SiteSymmetryBlocksAgreeWithCctbxSitePointGroups) {
  const auto sites = Read_Sites();
  ASSERT_EQ(sites.size(), 16u);
  int agreed = 0;
  for (const auto& s : sites) {
    SCOPED_TRACE(s.symbol + " " + std::to_string(s.x[0]) + " " + std::to_string(s.x[1]) + " " + std::to_string(s.x[2]));
    // Rhombohedral groups and those with a six-fold axis in their symbol need hexagonal axes,
    // hence the 120 degree cell.
    const bool hex = s.symbol[0] == 'R' || s.symbol.find(" 6") != std::string::npos;
    Phase(1, s.symbol, hex ? std::array<float, 6>{5, 5, 7, 90, 90, 120} : std::array<float, 6>{5, 6, 7, 90, 90, 90},
          {{"A1", "Fe", s.x[0], s.x[1], s.x[2], 1.0f}});
    // The tolerance is global to the library. It has to cover both the multiplicity and the
    // site-symmetry listing, and is then reset so that later tests do not inherit it.
    orvl::Set_Tolerance_sp(0.001f);
    // The listing is called on its own here, so the multiplicity that WRITE_PHASE_DATA would have
    // stored is set by hand.
    run.Model.Atom_Data_Set(1).Items.Site_Mult =
        orvl::Site_Multiplicity({s.x[0], s.x[1], s.x[2]}, run.Model.Phase_Data_Set(1).Space_Group);
    // The symmetry file is still open from the previous site and must be closed before it is
    // opened again.
    orvl::Close_Unit(3);
    orvl::Open_Unit(3, (dir / "run.sym").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    LIST_SITE_SYMMETRY(run.Model, 1, 1, 3);
    orvl::Reset_Tolerance_sp();
    const auto lines = Lines_Of(Read("run.sym"));
    EXPECT_EQ(run.Model.Atom_Data_Set(1).Items.Site_Mult, s.mult);
    // The identity is not listed as an operator but is part of the reference, so the collection
    // starts with it.
    std::vector<std::string> types{"1"};
    std::int32_t orbit = 0;
    for (const auto& l : lines) {
      if (l.rfind("     Operator ", 0) == 0) {
        ASSERT_GT(l.size(), 49u);
        // The operator type is the first word after column 49 of its line; a change in that line's
        // layout has to be followed here.
        std::istringstream t(l.substr(49));
        std::string type;
        t >> type;
        types.push_back(type);
      }
      // Lines that start with the label and a bracket are the atoms of the orbit, so their number
      // must equal the multiplicity.
      if (l.rfind("         A1(", 0) == 0) ++orbit;
    }
    // The two programs need not list the operators in the same order, so both lists are sorted;
    // repeated types still count.
    std::sort(types.begin(), types.end());
    auto expected = s.types;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(types, expected);
    EXPECT_EQ(orbit, s.mult);
    EXPECT_EQ(test::Count_Containing(lines, "general position (no constraints"), s.order == 1 ? 1 : 0);
    if (types == expected && orbit == s.mult) ++agreed;
  }
  EXPECT_EQ(agreed, 16);
}

TEST_F(Phase_Listing, SiteSymmetryShowsAutomaticCodesOnlyWhenAsked) {
  for (bool aut : {false, true}) {
    run.Model.RUN_ITEMS.Aut = aut;
    Phase(1, "P m -3 m", {4, 4, 4, 90, 90, 90}, {{"Cs", "Cs", 0, 0, 0, 1.0f / 48}});
    // Phase clears the codes, so they are set on every pass.
    run.Model.ATOM_PARAMS(1, Atom_Slot::Beta11).Code = 31.0f;
    run.Model.ATOM_PARAMS(1, Atom_Slot::Beta22).Code = 31.0f;
    run.Model.ATOM_PARAMS(1, Atom_Slot::Beta33).Code = 31.0f;
    orvl::Close_Unit(3);
    orvl::Open_Unit(3, (dir / "run.sym").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    LIST_SITE_SYMMETRY(run.Model, 1, 1, 3);
    const auto lines = Lines_Of(Read("run.sym"));
    // The origin of P m -3 m is fixed by all 48 operators. The identity is not written, which
    // leaves 47 lines, and the numbering counts it, so the last is number 48.
    EXPECT_EQ(test::Count_Containing(lines, "     Operator "), 47);
    EXPECT_EQ(test::Count_Containing(lines, "     Operator 48:"), 1);
    // Two lines carry the mark when automatic codes are on; with the switch off it is absent even
    // though the codes are nonzero.
    EXPECT_EQ(test::Count_Containing(lines, "(Automatic Constraints)"), aut ? 2 : 0);
    if (aut) {
      EXPECT_EQ(test::Count_Containing(lines, "     Codes for anisotropic betas (Automatic Constraints):       31.00       31.00       31.00        0.00"), 1);
    }
  }
}

// ---------------------------------------------------------------------------
// The whole data section of a phase, character for character
// ---------------------------------------------------------------------------

TEST_F(Phase_Listing, DataSectionOfAMixedSitePhaseIsPinned) {
  // Entry 1 is the rutile structure with Ti and Sn on one site.
  const auto& c = Content_Cases()[1];
  Phase(1, c.symbol, c.cell, c.atoms);
  run.Model.ATOM_PARAMS(1, Atom_Slot::Biso).Value = 0.5f;
  run.Model.ATOM_PARAMS(1, Atom_Slot::X).Code = 0.0f;
  run.Model.ATOM_PARAMS(3, Atom_Slot::X).Code = 11.0f;
  run.Model.RUN_ITEMS.Sym = 1;
  orvl::Open_Unit(3, (dir / "run.sym").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
  WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
  const auto lines = Listing();
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/rutile_mixed_data_section.txt");
  std::vector<std::string> pinned;
  for (std::string l; std::getline(in, l);) pinned.push_back(l);
  // The section from the data line to the density; the space-group report between is the
  // library's own and is tested there.
  auto report = std::find(lines.begin(), lines.end(), "        Information on Space Group: ");
  ASSERT_NE(report, lines.end());
  auto table = std::find(lines.begin(), lines.end(), " => Initial parameters ==>");
  // Both markers must exist before the iterator arithmetic below.
  ASSERT_NE(table, lines.end());
  // Stops two lines short of the space-group report, and the next line resumes one line before the
  // parameter table, so the pinned file holds the section without the report.
  std::vector<std::string> got(lines.begin(), report - 2);
  got.insert(got.end(), table - 1, lines.end());
  // With this variable set the pinned file is rewritten from the current output. The old contents
  // were read beforehand, so this run still compares with them, and the new text counts from the
  // next run on.
  if (std::getenv("KS_WRITE_PINNED") != nullptr) {
    std::ofstream o(std::string(ORVL_TEST_DATA) + "/rutile_mixed_data_section.txt");
    for (const auto& l : got) o << l << '\n';
  }
  EXPECT_EQ(got, pinned);
  const auto sym = Lines_Of(Read("run.sym"));
  EXPECT_EQ(test::Count_Containing(sym, "            SYMMETRY INFORMATION ON PHASE: 1"), 1);
  EXPECT_EQ(test::Count_Containing(sym, "  -> Information on Atom: "), 3);
  EXPECT_EQ(test::Count_Containing(sym, "     --> Complete orbit of the atom: O"), 1);
  // With Sym = 0 the symmetry file gets nothing, though it is open.
  run.Model.RUN_ITEMS.Sym = 0;
  // The unit is still open from above, so the switch alone has to keep the output away; the file
  // must read exactly as before.
  WRITE_PHASE_DATA(run.Model, run.Messages, run.Read, run.Setup, 1);
  EXPECT_EQ(Lines_Of(Read("run.sym")), sym);
}

}  // namespace
}  // namespace ks
